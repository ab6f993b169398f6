// A token the service refuses (401) on each road of a drive: the token is renewed once
// through the account server and the call, transfer or batch goes again; only when the
// account server refuses the renewal is "Refresh Token Invalid" posted.
#include "ProviderTestSupport.h"
#include "support/TestWait.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "CloudAPI/model/TransferState.h"
#include "core/ProviderDescriptor.h"
#include "emulator/BoxService.h"
#include "emulator/DropboxService.h"
#include "emulator/OneDriveService.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace {

struct ProviderRow {
    const char* word;
    std::shared_ptr<fakecloud::TreeAdapter> (*install)(fakecloud::FakeCloud&);
};

const ProviderRow kProviders[] = {
    {"onedrive", [](fakecloud::FakeCloud& c) -> std::shared_ptr<fakecloud::TreeAdapter> {
         return fakecloud::OneDriveService::install(c);
     }},
    {"box", [](fakecloud::FakeCloud& c) -> std::shared_ptr<fakecloud::TreeAdapter> {
         return fakecloud::BoxService::install(c);
     }},
};

enum class Road { Request, Download };

class ExpiredTokenTest : public ProviderTestEnvironment {
protected:
    // A drive of the provider whose token the service no longer takes (renewed elsewhere).
    std::shared_ptr<BaseDrive> driveWithStaleToken(const ProviderRow& row, fakecloud::ProviderEmulator& emulator)
    {
        const std::string token = std::string("pt-stale-") + row.word;
        const std::string id = linkDrive(row.word, token);
        fakecloud::AccountServer* server = account.get();
        emulator.setTokenValidator(
            [server, id](const std::string& given) { return server->isProviderTokenValid(id, given); });
        loginToken = account->issueToken(email);
        auto drive = ProviderRegistry::find(QString::fromLatin1(row.word))->makeDrive();
        prepare(*drive, id, token, QDateTime::currentDateTimeUtc().addSecs(3600));
        drive->setDriveType(QString::fromLatin1(row.word));
        account->setProviderToken(id, "pt-elsewhere-" + id, QDateTime::currentSecsSinceEpoch() + 3600);
        return drive;
    }

    QTemporaryDir temp;
};

} // namespace

TEST_F(ExpiredTokenTest, RefusedTokenIsRenewedOnceBeforeTheNotice)
{
    ASSERT_TRUE(temp.isValid());
    const struct {
        Road road;
        bool renewalRefused;
        bool succeeds;
    } cases[] = {
        {Road::Request, false, true},
        {Road::Request, true, false},
        {Road::Download, false, true},
        {Road::Download, true, false},
    };
    int index = 0;
    for (const ProviderRow& row : kProviders) {
        auto emulator = row.install(cloud);
        for (const auto& c : cases) {
            const std::string label = std::string(row.word) + (c.road == Road::Request ? " request" : " download") +
                                      (c.renewalRefused ? ", renewal refused" : ", renewed");
            SCOPED_TRACE(label);
            const std::string name = "file" + std::to_string(index++) + ".txt";
            const std::string fileId = emulator->addFileWithContent("/" + name, "some bytes");
            auto drive = driveWithStaleToken(row, *emulator);
            if (c.renewalRefused)
                account->refuseToken(loginToken);
            const size_t noticesBefore = tokenNotices.size();

            bool succeeded = false;
            if (c.road == Road::Request) {
                CallbackRecorder recorder;
                drive->getList("0", "50", "0", recorder.success(), recorder.fail());
                // A refused renewal is the drive's notice and the caller's failure.
                ASSERT_TRUE(recorder.waitFor(1, testWaitBoundMs()));
                succeeded = recorder.last().success;
            } else {
                const QString folder = temp.path() + "/" + QString::number(index);
                auto item = std::make_shared<CLXDriveModel>();
                item->setItemIDOrPath(QString::fromStdString(fileId));
                item->setFileName(QString::fromStdString(name));
                item->setFileSize(10);
                item->setDownloadPath(folder);
                ASSERT_TRUE(QDir().mkpath(folder));
                drive->downloadItems({item});
                if (c.renewalRefused) {
                    ASSERT_TRUE(waitUntil([&] {
                            return tokenNotices.size() > noticesBefore &&
                                   item->state() == TransferState::DownloadFailed;
                        }));
                } else {
                    ASSERT_TRUE(waitUntil([&] { return item->state() == TransferState::Downloaded; }));
                    QFile file(folder + "/" + QString::fromStdString(name));
                    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                    EXPECT_EQ(file.readAll(), "some bytes");
                    succeeded = true;
                }
            }
            EXPECT_EQ(succeeded, c.succeeds);
            EXPECT_EQ(tokenNotices.size() - noticesBefore, c.renewalRefused ? 1u : 0u);
            // A renewal's token record would be found by a later test's drive of the same id.
            drive->driveRemoveAccessTokenKey(drive->driveID());
        }
    }
}

TEST_F(ExpiredTokenTest, ABatchRenewsOnceAndSendsTheRefusedRequestsAgain)
{
    enum class Kind { Delete, Move, Copy };
    const struct {
        Kind kind;
        bool renewalRefused;
    } cases[] = {
        {Kind::Delete, false}, {Kind::Move, false}, {Kind::Copy, false},
        {Kind::Delete, true},  {Kind::Move, true},
    };
    constexpr int kItems = 3;
    int index = 0;
    for (const ProviderRow& row : kProviders) {
        auto emulator = row.install(cloud);
        for (const auto& c : cases) {
            const char* words[] = {"delete", "move", "copy"};
            SCOPED_TRACE(std::string(row.word) + " " + words[int(c.kind)] +
                         (c.renewalRefused ? ", renewal refused" : ", renewed"));
            const std::string folder = "/batch" + std::to_string(index++);
            const std::string target = emulator->addFolder(folder + "/Target");
            QVariantList items;
            for (int i = 0; i < kItems; ++i) {
                const std::string name = "f" + std::to_string(i) + ".txt";
                const QString id = QString::fromStdString(emulator->addFileWithContent(folder + "/" + name, "bytes"));
                items << QVariantMap{{"itemIDOrPath", id},
                                     {"fromItemIDOrPath", id},
                                     {"fromName", QString::fromStdString(name)},
                                     {"isFolder", false}};
            }
            auto drive = driveWithStaleToken(row, *emulator);
            auto reports = std::make_shared<ReportRecorder>();
            drive->setDelegate(reports);
            if (c.renewalRefused)
                account->refuseToken(loginToken);
            const size_t noticesBefore = tokenNotices.size();
            const int refreshesBefore = account->refreshCount(drive->driveID().toStdString());
            cloud.clearRequests();

            CallbackRecorder recorder;
            const QString to = QString::fromStdString(target);
            if (c.kind == Kind::Delete)
                drive->deleteFilesOrFolders(items, recorder.success(), recorder.fail());
            else if (c.kind == Kind::Move)
                drive->moveToNewParentIDOrPath(to, items, recorder.success(), recorder.fail());
            else
                drive->copyToNewParentIDOrPath(to, items, recorder.success(), recorder.fail());
            ASSERT_TRUE(recorder.waitFor(1, testWaitBoundMs()));
            const auto landed = [&](int i) {
                return emulator->entryAt(folder + "/Target/f" + std::to_string(i) + ".txt").has_value();
            };
            const auto stayed = [&](int i) {
                return emulator->entryAt(folder + "/f" + std::to_string(i) + ".txt").has_value();
            };
            if (c.renewalRefused) {
                EXPECT_FALSE(recorder.last().success);
                EXPECT_EQ(recorder.last().response->responseCode(), DriveResponseCode::TokenInvalid);
                ASSERT_TRUE(waitUntil([&] { return reports->failures.size() == size_t(kItems); }));
                EXPECT_TRUE(reports->successes.empty());
                for (int i = 0; i < kItems; ++i)
                    EXPECT_TRUE(stayed(i) && !landed(i)) << i;
                // The refused renewal was asked once, for the whole batch.
                EXPECT_EQ(tokenNotices.size() - noticesBefore, 1u);
            } else {
                EXPECT_TRUE(recorder.last().success);
                // A copy may end in the background.
                ASSERT_TRUE(waitUntil([&] {
                    for (int i = 0; i < kItems; ++i) {
                        const bool done = c.kind == Kind::Delete ? !stayed(i)
                                          : c.kind == Kind::Move ? landed(i) && !stayed(i)
                                                                 : landed(i) && stayed(i);
                        if (!done)
                            return false;
                    }
                    return true;
                }));
                // OneDrive's copy is reported when its monitor ends, not by the batch.
                if (c.kind != Kind::Copy || std::string(row.word) != "onedrive")
                    EXPECT_EQ(reports->successes.size(), size_t(kItems));
                EXPECT_TRUE(reports->failures.empty());
                EXPECT_EQ(tokenNotices.size(), noticesBefore);
                EXPECT_EQ(account->refreshCount(drive->driveID().toStdString()), refreshesBefore + 1);
                // Each item's request went twice: refused, then with the new token.
                const auto token = drive->accessToken().toStdString();
                size_t withNewToken = 0;
                for (const auto& request : cloud.requests())
                    withNewToken += request.header("authorization") == "Bearer " + token ? 1 : 0;
                EXPECT_GE(withNewToken, size_t(kItems));
            }
            drive->driveRemoveAccessTokenKey(drive->driveID());
        }
    }
}

TEST_F(ExpiredTokenTest, ADropboxDownloadRenewsOnlyWhenTheRefusalSaysTheTokenExpired)
{
    ASSERT_TRUE(temp.isValid());
    auto service = fakecloud::DropboxService::install(cloud);
    service->addFileWithContent("/d.txt", "dropbox bytes");
    const struct {
        const char* label;
        bool expired;  // else the token is wrong ("invalid_access_token")
    } cases[] = {{"invalid_access_token", false}, {"expired_access_token", true}};  // expiring lasts
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto drive = driveWithStaleToken({"dropbox", nullptr}, *service);
        if (c.expired)
            service->expireAccessToken(drive->accessToken().toStdString());
        const size_t noticesBefore = tokenNotices.size();
        const int refreshesBefore = account->refreshCount(drive->driveID().toStdString());
        const QString folder = temp.path() + "/dropbox" + QString::number(index++);
        ASSERT_TRUE(QDir().mkpath(folder));
        auto item = std::make_shared<CLXDriveModel>();
        item->setItemIDOrPath("/d.txt");
        item->setFileName("d.txt");
        item->setFileSize(13);
        item->setDownloadPath(folder);
        drive->downloadItems({item});
        ASSERT_TRUE(waitUntil([&] { return isFinalTransferState(item->state()); }));
        if (c.expired) {
            EXPECT_EQ(item->state(), TransferState::Downloaded);
            QFile file(folder + "/d.txt");
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), "dropbox bytes");
            EXPECT_EQ(account->refreshCount(drive->driveID().toStdString()), refreshesBefore + 1);
            EXPECT_EQ(tokenNotices.size(), noticesBefore);
        } else {
            // A wrong token is a token fault: no renewal, the notice, no file.
            EXPECT_EQ(item->state(), TransferState::DownloadFailed);
            ASSERT_TRUE(waitUntil([&] { return tokenNotices.size() == noticesBefore + 1; }));
            EXPECT_EQ(account->refreshCount(drive->driveID().toStdString()), refreshesBefore);
            EXPECT_FALSE(QFile::exists(folder + "/d.txt"));
        }
        drive->driveRemoveAccessTokenKey(drive->driveID());
    }
}
