// What the drive service refuses: renames and moves it answers with a per-item status.
#include "ICloudTestSupport.h"
#include "support/TestWait.h"

#include "hub/DriveEvent.h"

#include <functional>

namespace {

class ICloudRefusals : public ICloudSignedIn {
protected:
    // The row of that name as the manager lists the folder.
    CLXDriveModelPtr row(const QString& folder, const QString& name)
    {
        const auto listing = nextReport([&] { manager->recursiveDirectoryContentsDics(folder, true); });
        for (const auto& row : DriveResultList::rowsOf(listing.list)) {
            if (row->fileName() == name)
                return row;
        }
        ADD_FAILURE() << "no row " << name.toStdString();
        return std::make_shared<CLXDriveModel>();
    }

    static QVariantMap itemDic(const CLXDriveModelPtr& row)
    {
        return {{"drivewsid", row->itemIDOrPath()}, {"etag", row->etag()}, {"clientId", row->itemIDOrPath()}};
    }

    // The first report the screen gets after `action`.
    ScreenRecorder::Report nextReport(const std::function<void()>& action)
    {
        const size_t before = screen->reports.size();
        action();
        EXPECT_TRUE(screen->waitForReports(before + 1));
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
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "/keep" + std::to_string(round++) + ".txt";
        service->addFile(kID, path, "kept");
        const CLXDriveModelPtr kept = row("0", QString::fromStdString(path.substr(1)));
        const QString fileName = kept->fileName();
        const QString displayName = kept->displayName();
        if (c.goneElsewhere) {
            ASSERT_TRUE(service->remove(kID, path));
        }
        QVariantMap dic = itemDic(kept);
        dic.insert("name", c.newName);

        const auto report = nextReport([&] { manager->reName(c.newName, {dic}, kept); });
        EXPECT_FALSE(report.complete);
        EXPECT_EQ(report.event, DriveEvent::Rename);
        EXPECT_EQ(DriveResultList::rowsOf(report.list), CLXDriveModelList{kept});
        EXPECT_EQ(kept->fileName(), fileName);
        EXPECT_EQ(kept->displayName(), displayName);
        EXPECT_EQ(bool(service->entryAt(kID, path)), !c.goneElsewhere);

        // The drive's failure carries the service's reason.
        std::shared_ptr<DriveAPIResponse> failure;
        bool succeeded = false;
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
        const size_t successes = screen->batchSuccesses.size();
        const size_t failures = screen->batchFailures.size();
        const auto report = nextReport([&] { manager->moveToNewParent(q->itemIDOrPath(), dics); });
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
        EXPECT_EQ(report.complete, !c.moved.isEmpty());
        if (report.complete) {
            EXPECT_EQ(report.list, QVariantList(c.moved.begin(), c.moved.end()));
        }
    }
    EXPECT_TRUE(service->entryAt(kID, "/P/Q"));
    EXPECT_FALSE(service->entryAt(kID, "/P/Q/P"));
    EXPECT_TRUE(service->entryAt(kID, "/P/Q/X.txt"));
}

} // namespace
