// Transient server errors against each provider's emulator: a 500, 502, 503 or 504 goes
// again after the pause the service named (or the shared back-off) and then succeeds;
// one that persists fails once the retries are spent, and is never taken for a refused
// token. After a gateway failure that may follow the service's own change, only calls
// whose repeat changes nothing more go again.
#include "ProviderTestSupport.h"
#include "support/TestBytes.h"
#include "support/TestWait.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "core/ProviderDescriptor.h"
#include "emulator/BoxService.h"
#include "emulator/DropboxService.h"
#include "emulator/GoogleDriveService.h"
#include "emulator/GooglePhotosService.h"
#include "emulator/OneDriveService.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace {

struct ProviderRow {
    const char* word;
    std::function<std::shared_ptr<fakecloud::ProviderEmulator>(fakecloud::FakeCloud&)> install;
    std::string listingRoute;  // the request a first listing page sends
};

std::vector<ProviderRow> providerRows()
{
    using namespace fakecloud;
    return {
        {"dropbox", [](FakeCloud& c) { return DropboxService::install(c); },
         DropboxService::apiPath("2/files/list_folder")},
        {"google", [](FakeCloud& c) { return GoogleDriveService::install(c); },
         GoogleDriveService::apiPath("drive/v3/files")},
        {"googlephoto", [](FakeCloud& c) { return GooglePhotosService::install(c); },
         GooglePhotosService::apiPath("v1/mediaItems")},
        {"onedrive", [](FakeCloud& c) { return OneDriveService::install(c); },
         OneDriveService::graphPath("me/drive/root/children")},
        {"box", [](FakeCloud& c) { return BoxService::install(c); }, BoxService::apiPath("folders/0/items")},
    };
}

class ServerErrorTest : public ProviderTestEnvironment {
protected:

    // A drive of the row's provider, linked through the account server, with its emulator installed.
    std::shared_ptr<BaseDrive> driveOf(const ProviderRow& row)
    {
        const ProviderDescriptor* descriptor = ProviderRegistry::find(QString::fromLatin1(row.word));
        EXPECT_TRUE(descriptor && descriptor->makeDrive);
        if (!descriptor || !descriptor->makeDrive)
            return nullptr;
        const std::string token = std::string("pt-") + row.word;
        const std::string id = linkDrive(row.word, token);
        emulators.push_back(row.install(cloud));
        fakecloud::AccountServer* server = account.get();
        emulators.back()->setTokenValidator(
            [server, id](const std::string& given) { return server->isProviderTokenValid(id, given); });
        auto drive = descriptor->makeDrive();
        prepare(*drive, id, token, QDateTime::currentDateTimeUtc().addSecs(3600));
        drive->setDriveType(QString::fromLatin1(row.word));
        return drive;
    }

    // The provider row of that service word.
    static ProviderRow rowOf(const std::string& word)
    {
        for (const ProviderRow& row : providerRows()) {
            if (word == row.word)
                return row;
        }
        ADD_FAILURE() << "no provider " << word;
        return {};
    }

    // Short growing pauses; a pause the service names (at most 5 s) is kept.
    const ScopedRetryBackoff quick{std::chrono::milliseconds(20), std::chrono::seconds(5), 2};
    std::vector<std::shared_ptr<fakecloud::ProviderEmulator>> emulators;
};

} // namespace

TEST_F(ServerErrorTest, TransientServerErrorsGoAgainAndPersistentOnesFailWithoutATokenNotice)
{
    const struct {
        int status;
        int faults;         // answers of the fault before the service answers normally
        bool retryAfter;    // the fault names a pause of one second
        bool succeeds;
        size_t requests;    // requests the listing sent in all
    } cases[] = {
        {500, 1, false, true, 2},  {502, 1, false, true, 2},  {503, 1, true, true, 2},  {504, 1, false, true, 2},
        {500, 10, false, false, 3}, {502, 10, false, false, 3}, {503, 10, false, false, 3}, {504, 10, false, false, 3},
    };
    for (const ProviderRow& row : providerRows()) {
        auto drive = driveOf(row);
        ASSERT_TRUE(drive);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(row.word) + " " + std::to_string(c.status) + " x" + std::to_string(c.faults));
            cloud.clearFaults();
            cloud.clearRequests();
            fakecloud::Fault fault;
            fault.status = c.status;
            fault.count = c.faults;
            fault.body = R"({"error":{"code":"serverBusy","message":"try again"}})";
            if (c.retryAfter)
                fault.headers = {{"Retry-After", "1"}};
            cloud.injectFault("*", row.listingRoute, fault);
            const size_t noticesBefore = tokenNotices.size();

            CallbackRecorder recorder;
            drive->getList("0", "50", "0", recorder.success(), recorder.fail());
            ASSERT_TRUE(recorder.waitFor(1, testWaitBoundMs()));
            EXPECT_EQ(recorder.last().success, c.succeeds);
            const auto sent = cloud.requestsTo(row.listingRoute);
            ASSERT_EQ(sent.size(), c.requests);
            if (c.retryAfter) {
                EXPECT_GE(sent[1].arrival - sent[0].arrival, std::chrono::milliseconds(900));
            }
            if (!c.succeeds) {
                ASSERT_TRUE(recorder.last().response);
                EXPECT_NE(recorder.last().response->responseCode(), DriveResponseCode::TokenInvalid);
            }
            // A busy service says nothing about the token: no renewal, no notice.
            EXPECT_EQ(tokenNotices.size(), noticesBefore);
            EXPECT_TRUE(refreshRequests().empty());
        }
    }
}

namespace {

// A gateway failure behind which the service did act.
fakecloud::Fault gatewayFailureAfterActing()
{
    fakecloud::Fault fault;
    fault.status = 502;
    fault.body = "Bad Gateway";
    fault.contentType = "text/plain";
    fault.afterActing = true;
    return fault;
}

// Google Drive's answer to a chunk of a session it no longer has.
fakecloud::Fault goneSession()
{
    fakecloud::Fault fault;
    fault.status = 404;
    fault.body = R"({"error":{"code":404,"message":"Not Found"}})";
    return fault;
}

size_t countOf(const std::vector<fakecloud::RecordedRequest>& requests, const std::string& method)
{
    return size_t(std::count_if(requests.begin(), requests.end(),
                                [&](const fakecloud::RecordedRequest& r) { return r.method == method; }));
}

} // namespace

// A rename sets the same name twice, a delete that then finds nothing was done by its first
// send, and a read sent as POST reads again: each goes again after a gateway failure behind
// which the service acted, and the operation succeeds.
TEST_F(ServerErrorTest, CallsWhoseRepeatChangesNothingMoreGoAgainAfterTheServiceActed)
{
    using fakecloud::BoxService;
    using fakecloud::GoogleDriveService;
    using fakecloud::GooglePhotosService;
    using fakecloud::OneDriveService;
    enum class Call { Rename, Delete, AlbumPage };
    const struct {
        const char* word;
        Call call;
        const char* method;
        std::string (*route)(const std::string& id);
    } cases[] = {
        {"google", Call::Rename, "PATCH", [](const std::string& id) { return GoogleDriveService::apiPath("drive/v3/files/" + id); }},
        {"onedrive", Call::Rename, "PATCH", [](const std::string& id) { return OneDriveService::graphPath("me/drive/items/" + id); }},
        {"google", Call::Delete, "DELETE", [](const std::string& id) { return GoogleDriveService::apiPath("drive/v3/files/" + id); }},
        {"onedrive", Call::Delete, "DELETE", [](const std::string& id) { return OneDriveService::graphPath("me/drive/items/" + id); }},
        {"box", Call::Delete, "DELETE", [](const std::string& id) { return BoxService::apiPath("files/" + id); }},
        {"googlephoto", Call::AlbumPage, "POST", [](const std::string&) { return GooglePhotosService::apiPath("v1/mediaItems:search"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.word) + " " + c.method);
        auto drive = driveOf(rowOf(c.word));
        ASSERT_TRUE(drive);
        const auto& service = emulators.back();
        const std::string album = c.call == Call::AlbumPage ? service->addFolder("/Trip") : std::string();
        const std::string id = service->addFileWithContent("/Trip/a.jpg", "picture", "2019-05-06T07:08:09Z");
        ASSERT_FALSE(id.empty());
        const std::string route = c.route(id);
        cloud.clearRequests();
        cloud.injectFault(c.method, route, gatewayFailureAfterActing());

        CallbackRecorder recorder;
        const QVariantList items{QVariantMap{{"itemIDOrPath", QString::fromStdString(id)}, {"isFolder", false}}};
        switch (c.call) {
        case Call::Rename:
            drive->reName("renamed.jpg", items, recorder.success(), recorder.fail());
            break;
        case Call::Delete:
            drive->deleteFilesOrFolders(items, recorder.success(), recorder.fail());
            break;
        case Call::AlbumPage:
            drive->getList(QString::fromStdString(album), "50", "0", recorder.success(), recorder.fail());
            break;
        }
        ASSERT_TRUE(recorder.waitFor(1, testWaitBoundMs()));
        EXPECT_TRUE(recorder.last().success);
        EXPECT_EQ(countOf(cloud.requestsTo(route), c.method), 2u);
        const auto facts = service->describeItem(id);
        if (c.call == Call::Rename) {
            ASSERT_TRUE(facts);
            EXPECT_EQ(facts->name, "renamed.jpg");
        }
        if (c.call == Call::Delete) {
            EXPECT_FALSE(facts);
        }
        cloud.clearFaults();
    }
}

// A new folder is a change a repeat would make twice: after a gateway failure behind
// which the service made it, it is reported failed and not asked for again.
TEST_F(ServerErrorTest, ANewFolderIsNotAskedForAgainAfterAGatewayFailure)
{
    const struct {
        const char* word;
        std::string route;
    } cases[] = {
        {"google", fakecloud::GoogleDriveService::apiPath("drive/v3/files")},
        {"onedrive", fakecloud::OneDriveService::graphPath("me/drive/(root|items/[^/]+)/children")},
        {"box", fakecloud::BoxService::apiPath("folders")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        auto drive = driveOf(rowOf(c.word));
        ASSERT_TRUE(drive);
        cloud.clearRequests();
        cloud.injectFault("POST", c.route, gatewayFailureAfterActing());
        CallbackRecorder recorder;
        drive->createFolder("Made", "0", false, recorder.success(), recorder.fail());
        ASSERT_TRUE(recorder.waitFor(1, testWaitBoundMs()));
        EXPECT_FALSE(recorder.last().success);
        EXPECT_EQ(countOf(cloud.requestsTo(c.route), "POST"), 1u);
        cloud.clearFaults();
    }
}

// An upload session is a staging place that makes no file by itself: its opening goes
// again after a gateway failure (the service's session made before it is left to
// expire), and so does Google Drive's opening of a new session when the first is gone.
TEST_F(ServerErrorTest, AnUploadSessionIsOpenedAgainAfterAGatewayFailure)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const struct {
        const char* label;
        const char* word;
        std::string sessionRoute;
        size_t size;
        std::optional<std::pair<std::string, fakecloud::Fault>> before;  // a fault that comes first
        int skippedOpenings;  // openings the gateway failure lets through
        size_t openings;
    } cases[] = {
        {"google", "google", fakecloud::GoogleDriveService::apiPath("upload/drive/v3/files"), 3000, std::nullopt, 0, 2},
        {"google, the session gone", "google", fakecloud::GoogleDriveService::apiPath("upload/drive/v3/files"), 3000,
         std::make_pair(std::string("PUT"), goneSession()),
         1, 3},
        {"onedrive", "onedrive", fakecloud::OneDriveService::graphPath("me/drive/.*/createUploadSession"), 3000,
         std::nullopt, 0, 2},
        {"box", "box", fakecloud::BoxService::uploadPath("files/upload_sessions"), 20000001, std::nullopt, 0, 2},
    };
    quint32 seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto drive = driveOf(rowOf(c.word));
        ASSERT_TRUE(drive);
        const auto& service = emulators.back();
        const std::string bytes = randomBytes(c.size, seed++);
        const QString name = QStringLiteral("up%1.bin").arg(seed);
        QFile file(temp.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), qint64(bytes.size()));
        file.close();
        auto item = std::make_shared<CLXDriveModel>();
        item->setLocalPath(file.fileName());
        item->setFileName(name);
        item->setUploadParent("0");

        cloud.clearRequests();
        if (c.before)
            cloud.injectFault(c.before->first, c.sessionRoute, c.before->second);
        fakecloud::Fault fault = gatewayFailureAfterActing();
        fault.skip = c.skippedOpenings;
        cloud.injectFault("POST", c.sessionRoute, fault);
        drive->uploadItems({item});
        ASSERT_TRUE(waitUntil([&] { return isFinalTransferState(item->state()); }));
        EXPECT_EQ(item->state(), TransferState::Uploaded);
        EXPECT_EQ(countOf(cloud.requestsTo(c.sessionRoute), "POST"), c.openings);
        const auto stored = service->describeItem(item->itemIDOrPath().toStdString());
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->size, int64_t(c.size));
        ASSERT_TRUE(waitUntil([&] { return drive->activeUploadCount == 0; }));
        cloud.clearFaults();
    }
}
