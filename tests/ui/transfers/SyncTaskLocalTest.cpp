// Local tasks run by the task list between two emulated drives: the list is the
// service's first listener, starts the upload phase once every download has ended
// and moves the task to the completed list; cancelling stops the transfers.

#include "ui/UiTestSupport.h"
#include "hub/tasks/LocalSyncTestSupport.h"

#include "core/LocalizedText.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "ui/controls/CLXTextLinkButton.h"
#include "ui/transfers/CLXSyncTransferViewController.h"

#include <QFileInfo>

#include <set>

using namespace tasktest;

namespace {

// The two files differ in both size and byte, so a byte comparison on the target shows which file
// a copy holds and whether it arrived whole.
const std::string kA = std::string(200000, 'a');
const std::string kB = std::string(90000, 'b');

// The fixture's drives and service, with the task list as the service's listener.
struct ListFixture : LocalFixture {
    ListFixture()
    {
        // English is set before the list is made, so the localized texts the tests compare, such
        // as the literal folder failure reason, are the English ones.
        UserDefaults::standard().setObject("AppleLanguages", QStringList{"en"});
        list = std::make_unique<CLXSyncTransferViewController>(&manager);
        // The hub hands new local tasks to the list, as the real hub does.
        hub->onAdded = [this](const std::shared_ptr<CLXOfflineTaskEntity>& added) {
            // Each new task overwrites `task`, so a test that starts two tasks must save the first
            // before starting the second.
            task = added;
            list->addNewLocalSyncTask(added);
        };
        photos = source->addFolder("0", "Photos");
        a = source->addFile(photos, "a.jpg", kA);
        b = source->addFile(photos, "b.jpg", kB);
        dest = target->addFolder("0", "Dest");
    }
    // Each call starts a new task from root "0" with the Photos row into Dest, and the hub hands
    // it to the list through `onAdded`.
    void startPhotos() { start("0", {source->row(photos, "/Photos")}, targetFolder(dest, "/Dest")); }
    bool waitCompleted()
    {
        // Returns false if the completed list stays empty past the bound, so callers wrap it in
        // ASSERT to stop on a hung task.
        return QTest::qWaitFor([&] { return !list->syncCompleteAryM().empty(); }, testWaitBoundMs());
    }

    std::unique_ptr<CLXSyncTransferViewController> list;
    std::string photos, a, b, dest;
};

} // namespace

TEST(SyncTaskLocal, BothPhasesRunAndTheTaskCompletes)
{
    ListFixture f;
    // Progress samples are taken on every poll of the wait below, but only while the count text is
    // a download-phase sentence.
    std::vector<int> downloadPercents;
    // The download phase's count sentences begin like this.
    const QString downloading = LocalizedText("SyncDownloadControl_TransferingTips1").section('%', 0, 0);
    f.startPhotos();
    ASSERT_TRUE(f.task);
    EXPECT_EQ(f.list->syncListAryM().front(), f.task);
    // Right after start, before any transfer, the task shows the analysing text.
    EXPECT_EQ(f.task->progressStr, LocalizedText("SyncFilesControl_Analysising"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // `downloading` is the sentence's text before its first '%' placeholder, so a prefix
            // match detects the phase whatever the counts are.
            if (f.task->countProgressStr.startsWith(downloading))
                downloadPercents.push_back(int(f.task->progress));
            return !f.list->syncCompleteAryM().empty();
        },
        testWaitBoundMs()));
    EXPECT_EQ(f.task->offLineStatusEnum, OfflineTaskStatus::Success);
    EXPECT_EQ(f.task->progress, 100);
    EXPECT_EQ(f.task->successCount, 2);
    EXPECT_EQ(f.task->failedCount, 0);
    EXPECT_TRUE(f.list->syncListAryM().empty());
    EXPECT_EQ(f.list->syncCompleteAryM().back(), f.task);
    EXPECT_FALSE(f.task->completeTime.isEmpty());
    // The download phase must stay within the first half of the bar, leaving 51–100 to the upload
    // phase.
    for (int p : downloadPercents)
        EXPECT_LE(p, 50);
    EXPECT_TRUE(f.target->find(f.dest, "Photos/a.jpg"));
    EXPECT_TRUE(f.target->find(f.dest, "Photos/b.jpg"));
    // The wait for the end comes before counting, so a second upload phase would have time to add
    // duplicate copies beside the first two.
    ASSERT_TRUE(f.waitForEnd());
    // Each file was uploaded once: the upload phase started once.
    EXPECT_EQ(f.target->children(f.target->find(f.dest, "Photos")->id).size(), 2u);
}

TEST(SyncTaskLocal, FailuresEndTheTaskInTheCompletedList)
{
    // Both rows expect Failed with both files counted, whichever phase fails.
    const struct {
        const char* name;
        bool failDownloads;
        OfflineTaskStatus status;
        int failedCount;
    } cases[] = {
        {"every upload fails", false, OfflineTaskStatus::Failed, 2},
        {"every download fails", true, OfflineTaskStatus::Failed, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListFixture f;
        if (c.failDownloads) {
            // Each download fails with its own HTTP status, 500 and 404.
            f.host->setDownloadFault(f.source->blobOf(f.a), contenthost::ContentHost::DownloadFault::failing(500, "{}", 10));
            f.host->setDownloadFault(f.source->blobOf(f.b), contenthost::ContentHost::DownloadFault::failing(404, "{}", 10));
        } else {
            // Every PUT whose path matches the upload pattern answers 500, so downloads succeed
            // and only the upload phase fails.
            f.cloud.injectFault("PUT", ".*/upload/.*", fakecloud::Fault{500, "{}", "application/json", 10});
        }
        f.startPhotos();
        ASSERT_TRUE(f.waitCompleted());
        EXPECT_EQ(f.task->offLineStatusEnum, c.status);
        EXPECT_EQ(f.task->failedCount, c.failedCount);
        // `failedArr` holds one entry per failed file, matching `failedCount`.
        EXPECT_EQ(f.task->failedArr.size(), c.failedCount);
        EXPECT_TRUE(f.list->syncListAryM().empty());
        EXPECT_EQ(f.list->syncCompleteAryM().size(), 1u);
        EXPECT_TRUE(f.waitForEnd());
    }
}

TEST(SyncTaskLocal, CancellingStopsTheTransfersAndAsksNoServer)
{
    ListFixture f;
    // Both downloads are slowed, so the task is still transferring when the cancel arrives.
    f.host->setDownloadFault(f.source->blobOf(f.a),
                             contenthost::ContentHost::DownloadFault::slow(std::chrono::milliseconds(200), 1));
    f.host->setDownloadFault(f.source->blobOf(f.b),
                             contenthost::ContentHost::DownloadFault::slow(std::chrono::milliseconds(200), 1));
    f.startPhotos();
    // The cancel waits until items exist and progress has moved, so there are running transfers to
    // stop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.task->retArray.empty() && f.task->progress > 0; }, testWaitBoundMs()));
    // The items are copied now, so the check below looks at the items that were running at the
    // cancel.
    const auto items = f.task->retArray;
    const QString folder = CLXOfflineTaskManager::workingFolder(f.task->firstID);
    // Requests from loading the list are made and then cleared, so the later check on task
    // requests sees only what follows the cancel.
    f.list->loadSyncData();  // whatever the list asks of the server before the cancel
    f.cloud.clearRequests();

    // The running row's cancel link.
    auto* row = new SyncListCellView;
    row->setOfflineTaskEntity(f.task);
    row->deleteTaskButton->setTag(SyncListCellView::kCancelTag);
    f.list->closeTask(row->deleteTaskButton);
    delete row;

    EXPECT_TRUE(f.list->syncListAryM().empty());
    EXPECT_EQ(f.manager.runningLocalTaskCount(), 0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // An item may have finished downloading before the cancel, so either end state is
            // accepted, as long as no download request for it is still running.
            return std::all_of(items.begin(), items.end(), [&](const auto& item) {
                return (item->state() == TransferState::DownloadCancelled || item->state() == TransferState::Downloaded)
                    && !f.source->downLoader()->hasRunningRequestForItem(item);
            });
        },
        testWaitBoundMs()));
    // Cancelling also removes the task's working folder.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(folder); }, testWaitBoundMs()));
    // A cancelled task is dropped from the lists rather than moved to the completed list.
    EXPECT_TRUE(f.list->syncCompleteAryM().empty());
    EXPECT_TRUE(f.cloud.requestsTo(".*/task.*").empty());
    EXPECT_FALSE(f.target->find(f.dest, "Photos/a.jpg"));
    EXPECT_FALSE(f.target->find(f.dest, "Photos/b.jpg"));
}

TEST(SyncTaskLocal, FilesOfAFolderTheTargetRefusesFailAndTheOthersSync)
{
    ListFixture f;
    const std::string trip = f.source->addFolder(f.photos, "Trip");
    f.source->addFile(trip, "c.jpg", "c.jpg bytes");
    // The target refuses to create any folder named Trip, so only c.jpg, the file under it, can
    // fail.
    f.target->failFolderNamed("Trip");

    f.startPhotos();
    ASSERT_TRUE(f.waitCompleted());
    const auto task = f.task;
    // Partly done: the two others arrived, c.jpg failed with its folder's reason.
    EXPECT_EQ(task->offLineStatusEnum, OfflineTaskStatus::Success);
    // The total includes the file nested in Trip: a.jpg, b.jpg and c.jpg.
    EXPECT_EQ(task->totalCount, 3);
    EXPECT_EQ(task->successCount, 2);
    EXPECT_EQ(task->failedCount, 1);
    ASSERT_EQ(task->failedArr.size(), 1);
    // Failed entries are stored as variants and turned back into items here.
    const auto failed = CLXOfflineTaskManager::itemFromVariant(task->failedArr.front());
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->fileName(), "c.jpg");
    EXPECT_EQ(failed->failureReason(), "The folder “Trip” could not be created");
    // With one failure, the task's failure text is that item's reason.
    EXPECT_EQ(task->failedText, failed->failureReason());
    EXPECT_TRUE(f.list->syncListAryM().empty());

    const auto a = f.target->find(f.dest, "Photos/a.jpg");
    const auto b = f.target->find(f.dest, "Photos/b.jpg");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(f.target->bytesOf(a->id), kA);
    EXPECT_EQ(f.target->bytesOf(b->id), kB);
    EXPECT_EQ(f.target->children(f.target->find(f.dest, "Photos")->id).size(), 2u);
    // Dest holds only Photos, so the refused Trip was not created anywhere else.
    EXPECT_EQ(f.target->children(f.dest).size(), 1u);
    EXPECT_TRUE(f.waitForEnd());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(CLXOfflineTaskManager::workingFolder(task->firstID)); },
                                testWaitBoundMs()));
}

// Two tasks over the same source files into the same folder: each file item of each
// task gets its own end, and neither task makes a second folder beside the first's.
TEST(SyncTaskLocal, TwoTasksOverTheSameFilesBothEnd)
{
    const struct {
        const char* name;
        bool sameInstant;  // both made in one millisecond
    } cases[] = {{"the second while the first downloads", false}, {"both in the same millisecond", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListFixture f;
        std::shared_ptr<CLXOfflineTaskEntity> first;
        if (c.sameInstant) {
            // The clock is frozen, so both tasks are made at the same instant.
            const QDateTime instant = QDateTime::currentDateTimeUtc();
            Clock::setOverride([instant] { return instant; });
            f.startPhotos();
            first = f.task;
            f.startPhotos();
            // The override is cleared before any wait, so later steps see real time.
            Clock::setOverride({});
        } else {
            // The first task's downloads are slow: the second's start while they run.
            f.host->setDownloadFault(f.source->blobOf(f.a),
                                     contenthost::ContentHost::DownloadFault::slow(std::chrono::milliseconds(250), 1));
            f.startPhotos();
            first = f.task;
            // The second task starts only once the first has downloading progress, so the two
            // overlap.
            ASSERT_TRUE(QTest::qWaitFor([&] { return first->progress > 0; }, testWaitBoundMs()));
            f.startPhotos();
        }
        const auto second = f.task;
        ASSERT_NE(first, second);
        // Task ids differ even when the creation times are equal, and so do the working folders
        // derived from them.
        EXPECT_NE(first->firstID, second->firstID);
        EXPECT_NE(CLXOfflineTaskManager::workingFolder(first->firstID),
                  CLXOfflineTaskManager::workingFolder(second->firstID));
        if (!c.sameInstant) {
            // The second task's a.jpg was handed over while the first's still downloaded.
            const auto aOf = [](const CLXOfflineTaskEntity& task) {
                for (const auto& item : task.retArray) {
                    if (item->fileName() == "a.jpg")
                        return item;
                }
                // Returns an empty pointer until the task has an a.jpg item, so the wait below
                // tolerates a second task that has not built its items yet.
                return std::shared_ptr<DownLoadAndUploadItem>();
            };
            ASSERT_TRUE(QTest::qWaitFor([&] { return aOf(*second) && aOf(*second)->state() != TransferState::Idle; },
                                        testWaitBoundMs()));
            // While the second task's a.jpg has left Idle, the first's is still downloading, which
            // shows the two transfers overlap.
            EXPECT_EQ(aOf(*first)->state(), TransferState::Downloading);
        }

        // On a timeout, the message shows both tasks' count texts to tell which one stalled.
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.list->syncCompleteAryM().size() == 2; }, testWaitBoundMs()))
            << "first: " << first->countProgressStr.toStdString()
            << "; second: " << second->countProgressStr.toStdString();
        for (const auto& task : {first, second}) {
            EXPECT_EQ(task->offLineStatusEnum, OfflineTaskStatus::Success);
            EXPECT_EQ(task->successCount, 2);
            EXPECT_EQ(task->failedCount, 0);
        }
        EXPECT_TRUE(f.list->syncListAryM().empty());
        ASSERT_TRUE(f.waitForEnd());
        for (const auto& task : {first, second})
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return !QFileInfo::exists(CLXOfflineTaskManager::workingFolder(task->firstID)); },
                testWaitBoundMs()));

        // One Photos folder, holding only whole copies of the two files.
        const auto destChildren = f.target->children(f.dest);
        ASSERT_EQ(destChildren.size(), 1u);
        EXPECT_EQ(destChildren.front().name, "Photos");
        // Both compared before either uploaded: each task put each file there once (the
        // service keeps same-named files side by side).
        const auto copies = f.target->children(destChildren.front().id);
        std::multiset<std::string> names;
        for (const auto& copy : copies)
            names.insert(copy.name);
        // Two copies of each name, one per task, and no other files.
        EXPECT_EQ(names, (std::multiset<std::string>{"a.jpg", "a.jpg", "b.jpg", "b.jpg"}));
        for (const auto& copy : copies) {
            SCOPED_TRACE(copy.name);
            EXPECT_FALSE(copy.isFolder);
            // Each copy must hold the complete bytes of its source file.
            EXPECT_EQ(f.target->bytesOf(copy.id), copy.name == "a.jpg" ? kA : kB);
        }
        // Once both tasks have ended, the source's downloader has no active downloads left.
        EXPECT_EQ(f.source->downLoader()->syncActivedownloadCount(), 0);
    }
}
