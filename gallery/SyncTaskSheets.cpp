// The task list: each tab with collapsed and expanded rows, the empty states, the
// animated bar and the failed-items popover.

#include "Gallery.h"

#include "CloudAPI/account/OfflineTask.h"
#include "hub/CLXOfflineTaskEntity.h"
#include "ui/controls/CLXSelectedButton.h"
#include "ui/transfers/CLXAnimateProgressBar.h"
#include "ui/transfers/CLXSyncFailedItemsPopViewtroller.h"
#include "ui/transfers/CLXSyncTransferViewController.h"

#include <QVariantMap>

using namespace gallery;

namespace {

// Builds a task entity with both IDs equal to id, fixed source and target services, sync type "0",
// weekly frequency, and fixed creation, execution and completion times. Callers then change only
// the fields their row needs.
std::shared_ptr<CLXOfflineTaskEntity> task(const QString& id, const QString& name, const QString& channel, bool isShow)
{
    auto e = std::make_shared<CLXOfflineTaskEntity>();
    e->firstID = id;
    e->secondID = id;
    e->taskName = name;
    e->channel = channel;
    e->isShow = isShow;
    e->sourceDriveService = QStringLiteral("dropbox");
    e->targetDriveService = QStringLiteral("google");
    e->syncType = QStringLiteral("0");
    e->frequency = QStringLiteral("week");
    e->taskCreated = QStringLiteral("2026-12-13 09:12:40");
    e->executeTime = QStringLiteral("2026-12-16 08:00:00");
    e->completeTime = QStringLiteral("2026-12-13 09:19:02");
    return e;
}

// tab must be 0, 1 or 2, because it indexes both three-element arrays. It picks the tab button and
// the list kind together: 0 Waiting, 1 Running, 2 Completed.
CLXSyncTransferViewController* pane(int tab, const OfflineTaskEntityList& rows)
{
    auto* list = new CLXSyncTransferViewController;
    list->resize(380, 720);
    CLXSelectedButton* tabs[] = {list->syncTaskBtn, list->syncListBtn, list->syncCompleteBtn};
    list->switchView(tabs[tab]);
    const OfflineTaskListKind kinds[] = {OfflineTaskListKind::Waiting, OfflineTaskListKind::Running,
                                         OfflineTaskListKind::Completed};
    // The rows are delivered with the kind that matches the tab just switched to.
    list->offlineTaskStatusListDataComplete(rows, kinds[tab]);
    return list;
}

QWidget* panes()
{
    auto* page = new Page("Task list", {"scheduled", "running", "completed"});
    // isShow is true for some rows and false for others, so the tabs hold both expanded and
    // collapsed rows.
    auto weekly = task("1", "Weekly photo backup", "fast", false);
    auto daily = task("2", "Documents to Drive", "default", true);
    daily->frequency = QStringLiteral("day");
    auto analysing = task("3", "Holiday pictures", "fast", false);
    auto moving = task("4", "Weekly photo backup", "default", true);
    auto local = task("5", "Dropbox to Drive", "local", true);
    auto done = task("6", "Documents to Drive", "default", false);
    // The three completed rows cover the outcomes: success with 12 items; success with 37 items
    // and 3 failures plus a one-entry failedArr; and Failed with 8 failures and a reason text.
    done->offLineStatusEnum = OfflineTaskStatus::Success;
    done->successCount = 12;
    auto partly = task("7", "Weekly photo backup", "fast", true);
    partly->offLineStatusEnum = OfflineTaskStatus::Success;
    partly->successCount = 37;
    partly->failedCount = 3;
    partly->failedText = QStringLiteral("3 files could not be written to the target.");
    partly->failedArr = {QVariantMap{{"name", "IMG_0042.HEIC"}}};
    auto failed = task("8", "Documents to Drive", "default", true);
    failed->offLineStatusEnum = OfflineTaskStatus::Failed;
    failed->failedCount = 8;
    failed->failedText = QStringLiteral("Not enough space on the target drive.");
    failed->failedArr = {QVariantMap{{"name", "Budget 2024.csv"}}};

    auto* scheduled = pane(0, {weekly, daily});
    auto* running = pane(1, {analysing, moving});
    // The local task enters the running pane through addNewLocalSyncTask instead of the status
    // list, the way a local task is added.
    running->addNewLocalSyncTask(local);
    auto* completed = pane(2, {done, partly, failed});
    page->addRow("Pane", {Page::holder(scheduled, {380, 720}), Page::holder(running, {380, 720}),
                          Page::holder(completed, {380, 720})});
    // Deferred until shown. Task 4 gets server-style progress of 42 of 100 in size and 10 of 24 in
    // count. The local task's fields are written directly, then the list is reloaded with state 1
    // so the new values are drawn.
    page->whenShown([running, moving, local] {
        // Server progress and a local task past its analysis, as the list writes them.
        running->offLineTaskProgressSuccess(QVariantMap{{"id", "4"}, {"current_size", 42}, {"size", 100},
                                                        {"count", 24}, {"current_count", 10}, {"files_count", 1}});
        local->isAnalyzing = false;
        local->progress = 63;
        local->progressStr = QStringLiteral("63");
        local->countProgressStr = QStringLiteral("Uploading: 3 of 6 files");
        running->reloadTableViewWithTaskStateEnum(1);
        Q_UNUSED(moving);
    });
    return page;
}

QWidget* emptyStates()
{
    auto* page = new Page("Task list: empty tabs", {"scheduled", "running", "completed"});
    std::vector<QWidget*> cells;
    // Every tab gets an empty row list, which shows that tab's empty state; the holders are 520
    // high instead of 720.
    for (int tab = 0; tab < 3; ++tab)
        cells.push_back(Page::holder(pane(tab, {}), {380, 520}));
    page->addRow("Empty", cells);
    return page;
}

QWidget* pieces()
{
    auto* page = new Page("Task bar and failed items", {"look"});
    // At 0 the bar keeps its analysing animation image. Any positive value removes that image and
    // shows the plain fill at that value.
    for (const float p : {0.f, 42.f, 100.f}) {
        auto* bar = new CLXAnimateProgressBar;
        bar->resize(240, 6);
        bar->setProgress(p);
        if (p > 0)
            bar->removeAnimationImgView();
        // arg() formats the float with no trailing zeros, so 42.f gives the label "42 %".
        page->addRow(p == 0 ? QStringLiteral("Analysing (light)") : QStringLiteral("%1 %").arg(p),
                     {Page::holder(bar, {240, 6})});
    }
    // Six failed entries, each a map holding only a name key; one name is long, to show how the
    // popover handles overflow.
    QVariantList names;
    for (const char* name : {"IMG_0042.HEIC", "IMG_0043.HEIC", "Holiday video with a very long name.mov",
                             "Budget 2024.csv", "Plan.txt", "Notes.md"})
        names << QVariantMap{{"name", QString::fromLatin1(name)}};
    auto* popover = new CLXSyncFailedItemsPopViewtroller(names);
    // The holder takes its size from the popover's own width and height constants.
    page->addRow("Failed items", {Page::holder(popover, {CLXSyncFailedItemsPopViewtroller::kViewWidth,
                                                         CLXSyncFailedItemsPopViewtroller::kViewHeight})});
    return page;
}

Register panesSheet({"task-list", "Task list", panes});
Register emptySheet({"task-list-empty", "Task list: empty tabs", emptyStates});
Register piecesSheet({"task-pieces", "Task bar and failed items", pieces});

} // namespace
