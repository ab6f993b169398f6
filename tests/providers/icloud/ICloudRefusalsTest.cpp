// What the drive service refuses and what an ended web session does to each request:
// renames and moves it answers with a per-item status, and the 421 of an expired
// session on any request of the session.
#include "ICloudTestSupport.h"
#include "support/TestWait.h"

#include "CloudAPI/model/DownLoadAndUploadItem.h"
#include "CloudAPI/model/TransferState.h"
#include "hub/DriveEvent.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace {

class ICloudRefusals : public ICloudSignedIn {
protected:
    // The row of that name as the manager lists the folder.
    CLXDriveModelPtr row(const QString& folder, const QString& name)
    {
        // The listing is recursive. It is the same call the screen makes, so the row is the object
        // the manager keeps.
        const auto listing = nextReport([&] { manager->recursiveDirectoryContentsDics(folder, true); });
        for (const auto& row : DriveResultList::rowsOf(listing.list)) {
            if (row->fileName() == name)
                return row;
        }
        ADD_FAILURE() << "no row " << name.toStdString();
        // When the name is missing, a blank model is returned and a failure is recorded. The
        // caller then goes on and fails on its own checks instead of crashing.
        return std::make_shared<CLXDriveModel>();
    }

    static QVariantMap itemDic(const CLXDriveModelPtr& row)
    {
        // `drivewsid` and `clientId` both carry the row's item id, and the etag is taken from the
        // row as last listed.
        return {{"drivewsid", row->itemIDOrPath()}, {"etag", row->etag()}, {"clientId", row->itemIDOrPath()}};
    }

    // The first report the screen gets after `action`.
    ScreenRecorder::Report nextReport(const std::function<void()>& action)
    {
        // The report at the old count is returned, not the last one. That way, a later report
        // arriving during the wait cannot replace the one `action` caused.
        const size_t before = screen->reports.size();
        action();
        EXPECT_TRUE(screen->waitForReports(before + 1));
        // An empty Report is returned on a timeout, after the EXPECT above has recorded the
        // failure.
        return screen->reports.size() > before ? screen->reports[before] : ScreenRecorder::Report{};
    }
};

TEST_F(ICloudRefusals, ARefusedRenameFailsWithItsReasonAndTheRowKeepsItsName)
{
    const struct {
        const char* name;
        QString newName;
        bool goneElsewhere;
        const char* reason;
    } cases[] = {
        {"a name with a slash", "a/b.txt", false, "INVALID"},
        {"an item deleted elsewhere", "fine.txt", true, "NOT_FOUND"},
    };
    // Each case gets its own file, /keep0.txt then /keep1.txt, so the second case does not find
    // the first case's file.
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "/keep" + std::to_string(round++) + ".txt";
        service->addFile(kID, path, "kept");
        // `substr(1)` drops the leading slash, leaving the name as listed.
        const CLXDriveModelPtr kept = row("0", QString::fromStdString(path.substr(1)));
        const QString fileName = kept->fileName();
        const QString displayName = kept->displayName();
        if (c.goneElsewhere) {
            // The file is removed after the listing, so the row still holds an id the service no
            // longer has.
            ASSERT_TRUE(service->remove(kID, path));
        }
        QVariantMap dic = itemDic(kept);
        dic.insert("name", c.newName);

        // The manager reports the failed rename with the row it was given, and the row's names are
        // left as they were.
        const auto report = nextReport([&] { manager->reName(c.newName, {dic}, kept); });
        EXPECT_FALSE(report.complete);
        EXPECT_EQ(report.event, DriveEvent::Rename);
        EXPECT_EQ(DriveResultList::rowsOf(report.list), CLXDriveModelList{kept});
        EXPECT_EQ(kept->fileName(), fileName);
        EXPECT_EQ(kept->displayName(), displayName);
        // The file is still on the service unless the case removed it.
        EXPECT_EQ(bool(service->entryAt(kID, path)), !c.goneElsewhere);

        // The drive's failure carries the service's reason.
        std::shared_ptr<DriveAPIResponse> failure;
        bool succeeded = false;
        // The same request sent to the drive directly shows the failure's text. The manager report
        // above does not carry it.
        manager->icloudDrive()->reName(
            c.newName, {dic}, [&](const std::shared_ptr<DriveAPIResponse>&) { succeeded = true; },
            [&](const std::shared_ptr<DriveAPIResponse>& r) { failure = r; });
        ASSERT_TRUE(waitUntil([&] { return failure || succeeded; }));
        ASSERT_TRUE(failure);
        EXPECT_EQ(QString::fromUtf8(failure->responseData().toByteArray()), c.reason);
    }
}

TEST_F(ICloudRefusals, OnlyItemsWhoseStatusSaysTheyMovedAreReportedMoved)
{
    // Adding /P/Q makes Q a sub-folder of P, so moving P into Q is refused, while X.txt can move
    // there.
    service->addFolder(kID, "/P/Q");
    service->addFile(kID, "/X.txt", "x");
    const CLXDriveModelPtr p = row("0", "P");
    const CLXDriveModelPtr x = row("0", "X.txt");
    const CLXDriveModelPtr q = row(p->itemIDOrPath(), "Q");
    const struct {
        const char* name;
        CLXDriveModelList items;
        QStringList moved;
        QStringList refused;
    } cases[] = {
        {"a folder into its own sub-folder", {p}, {}, {p->itemIDOrPath()}},
        {"that folder and a file", {p, x}, {x->itemIDOrPath()}, {p->itemIDOrPath()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QVariantList dics;
        for (const auto& item : c.items)
            dics.append(itemDic(item));
        // Batch counts are taken before the move, so only this case's entries are read.
        const size_t successes = screen->batchSuccesses.size();
        const size_t failures = screen->batchFailures.size();
        const auto report = nextReport([&] { manager->moveToNewParent(q->itemIDOrPath(), dics); });
        // Waits for one batch entry per item, whether a success or a failure.
        ASSERT_TRUE(waitUntil([&] {
            return screen->batchSuccesses.size() + screen->batchFailures.size()
                == successes + failures + c.items.size();
        }));

        QStringList movedReports;
        for (size_t i = successes; i < screen->batchSuccesses.size(); ++i)
            movedReports << screen->batchSuccesses[i].value("deleteItem").toString();
        QStringList refusedReports;
        for (size_t i = failures; i < screen->batchFailures.size(); ++i)
            refusedReports << screen->batchFailures[i].value("deleteItem").toString();
        EXPECT_EQ(movedReports, c.moved);
        EXPECT_EQ(refusedReports, c.refused);
        // The end reports what the last item's answer says moved.
        EXPECT_EQ(report.event, DriveEvent::Move);
        // For example, the first case moves nothing, so its end report is not complete. The second
        // case moves X.txt, so its end report is complete and lists only X.txt's id.
        EXPECT_EQ(report.complete, !c.moved.isEmpty());
        if (report.complete) {
            EXPECT_EQ(report.list, QVariantList(c.moved.begin(), c.moved.end()));
        }
    }
    // Afterwards, Q has not received a copy of P, but it does hold X.txt, which was moved by the
    // second case.
    EXPECT_TRUE(service->entryAt(kID, "/P/Q"));
    EXPECT_FALSE(service->entryAt(kID, "/P/Q/P"));
    EXPECT_TRUE(service->entryAt(kID, "/P/Q/X.txt"));
}

// Every request of an ended session asks everyone to sign in again, once for the
// session, and the request itself still ends failed where its caller waits for it.
TEST_F(ICloudRefusals, AnExpiredSessionOnAnyRequestAsksForASignInOnce)
{
    QTemporaryDir local;
    ASSERT_TRUE(local.isValid());
    QFile source(local.filePath("up.txt"));
    // The local source file holds the two bytes "up".
    ASSERT_TRUE(source.open(QIODevice::WriteOnly) && source.write("up") == 2);
    source.close();
    service->addFolder(kID, "/Box");
    service->addFile(kID, "/a.txt", "a");
    service->addFile(kID, "/b.txt", "b");

    using Item = std::shared_ptr<DownLoadAndUploadItem>;
    // Waits until every item has reached the given failed state.
    auto ended = [](const std::vector<Item>& items, TransferState failed) {
        return waitUntil([&] {
            return std::all_of(items.begin(), items.end(), [&](const Item& i) { return i->state() == failed; });
        });
    };
    const struct {
        const char* name;
        // Runs the request on the rows of the root and waits for its failure.
        std::function<void(const CLXDriveModelPtr& a, const CLXDriveModelPtr& b, const CLXDriveModelPtr& box)> run;
    } cases[] = {
        {"rename",
         [&](const CLXDriveModelPtr& a, const CLXDriveModelPtr&, const CLXDriveModelPtr&) {
             QVariantMap dic = itemDic(a);
             dic.insert("name", "renamed.txt");
             const auto report = nextReport([&] { manager->reName("renamed.txt", {dic}, a); });
             EXPECT_FALSE(report.complete);
             EXPECT_EQ(report.event, DriveEvent::Rename);
             EXPECT_EQ(a->fileName(), "a.txt");
         }},
        {"new folder",
         [&](const CLXDriveModelPtr&, const CLXDriveModelPtr&, const CLXDriveModelPtr&) {
             const auto report =
                 nextReport([&] { manager->createFolder("New", "0", std::make_shared<CLXDriveModel>()); });
             EXPECT_FALSE(report.complete);
             EXPECT_EQ(report.event, DriveEvent::NewFolder);
         }},
        {"delete of two items",
         [&](const CLXDriveModelPtr& a, const CLXDriveModelPtr& b, const CLXDriveModelPtr&) {
             const auto report = nextReport([&] { manager->deleteDriveItem({itemDic(a), itemDic(b)}); });
             EXPECT_FALSE(report.complete);
             EXPECT_EQ(report.event, DriveEvent::Delete);
         }},
        {"move",
         [&](const CLXDriveModelPtr& a, const CLXDriveModelPtr&, const CLXDriveModelPtr& box) {
             const auto report = nextReport([&] { manager->moveToNewParent(box->itemIDOrPath(), {itemDic(a)}); });
             EXPECT_FALSE(report.complete);
             EXPECT_EQ(report.event, DriveEvent::Move);
         }},
        {"upload",
         [&](const CLXDriveModelPtr&, const CLXDriveModelPtr&, const CLXDriveModelPtr&) {
             auto item = std::make_shared<DownLoadAndUploadItem>();
             item->setLocalPath(local.filePath("up.txt"));
             item->setFileName("up.txt");
             // "0" is the same folder id the root rows are listed under.
             item->setUploadParent("0");
             item->setUploadDocwsID("0");
             manager->uploadItems({item});
             EXPECT_TRUE(ended({item}, TransferState::UploadFailed));
         }},
        {"download of two files",
         [&](const CLXDriveModelPtr& a, const CLXDriveModelPtr& b, const CLXDriveModelPtr&) {
             std::vector<Item> items;
             for (const auto& row : {a, b}) {
                 auto item = std::make_shared<DownLoadAndUploadItem>();
                 item->setItemIDOrPath(row->itemIDOrPath());
                 item->setDocwsID(row->docwsID());
                 item->setZone(row->zone());
                 item->setFileName(row->fileName());
                 item->setDownloadPath(local.path());
                 items.push_back(item);
             }
             // The manager receives a list built from the vector.
             manager->downloadItems({items.begin(), items.end()});
             EXPECT_TRUE(ended(items, TransferState::DownloadFailed));
             for (const auto& item : items) {
                 ASSERT_TRUE(item->error());
                 // Each failed download keeps the 421 status of the ended session.
                 EXPECT_EQ(item->error()->code(), 421);
             }
         }},
    };
    // Starts at 1 for the sign-in the fixture already made. Each round adds one.
    int signIns = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows are listed fresh while the session is still live, before it is ended.
        const CLXDriveModelPtr a = row("0", "a.txt");
        const CLXDriveModelPtr b = row("0", "b.txt");
        const CLXDriveModelPtr box = row("0", "Box");
        service->expireSessions(kID);
        // Notices are cleared after ending the session, so only those caused by the request are
        // counted.
        tokenNotices.clear();
        // Each request ends once every call of it has been answered: the count is final.
        c.run(a, b, box);
        // Exactly one notice for this drive id, even in the two-item delete and download cases.
        EXPECT_EQ(tokenNotices, std::vector<QVariant>{QString::fromStdString(kID)});
        // Waits until no upload or download is active before signing in again.
        ASSERT_TRUE(waitUntil([&] {
            const auto drive = manager->icloudDrive();
            return drive->activeUploadCount == 0 && drive->activedownloadCount == 0;
        }));
        // A new sign-in for the next request.
        manager->loginiCloudDriveWithUserID(QString::fromStdString(kID), "pw", screen);
        ++signIns;
        // The next round starts only after the screen has seen this new sign-in.
        ASSERT_TRUE(waitUntil([&] { return screen->signedIn == signIns; }));
    }
}

} // namespace
