// Sheets of the sync task editor: step 1 with mixed checks over every cloud and
// with no target cloud, the settings step of a new task and of a weekly task being
// edited, the schedule pickers, and the three task-created panels.
#include "Gallery.h"

#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "CloudAPI/model/CLXDriveModel.h"
#include "hub/CLXCloudManager.h"
#include "platform/Bundle.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXBorderRectAndColorView.h"
#include "ui/controls/CLXCheckButton.h"
#include "ui/controls/CLXFolderTreeModel.h"
#include "ui/controls/CLXOutlineTriangleView.h"
#include "ui/controls/CLXOutlineView.h"
#include "ui/dialogs/CLXAlertSuperView.h"
#include "ui/controls/CLXSyncOutCellView.h"
#include "ui/sync/CLXSchedulePickers.h"
#include "ui/sync/CLXSyncAlertViewController.h"
#include "ui/sync/CLXSyncItemView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>

namespace {

using namespace gallery;

// Builds a drive whose ID is its type string plus a fixed suffix, so other code can name a drive
// by that string alone. Capacities are byte counts made by shifting 30 bits: 3 << 30 is 3 GiB used
// out of 15 << 30, which is 15 GiB in total.
std::shared_ptr<BaseDrive> sampleDrive(const QString& type, const QString& name)
{
    auto drive = std::make_shared<BaseDrive>();
    drive->setDriveType(type);
    drive->setDriveID(type + "-sync-sample");
    drive->setDisplayName(name);
    drive->setUsedCapacity(3LL << 30);
    drive->setTotalCapacity(15LL << 30);
    return drive;
}

// Replaces the drive manager's whole drive array, so each editor cell starts from the same set no
// matter what an earlier cell linked. With onlyOne the array holds a single drive. Otherwise it
// holds four drives in a fixed order.
void linkSamples(bool onlyOne)
{
    std::vector<std::shared_ptr<BaseDrive>> drives{sampleDrive("dropbox", "Dropbox of Ana")};
    if (!onlyOne) {
        drives.push_back(sampleDrive("google", "Google Drive of Ana"));
        drives.push_back(sampleDrive("box", "Box of Ana"));
        drives.push_back(sampleDrive("googlephoto", "Google Photos of Ana"));
    }
    CLXCloudManager::singleton().driveManager()->setDriveArray(std::move(drives));
}

// Makes one tree row whose path is the name after a slash. Folders get the folder icon and a
// collapsed triangle, so they look expandable. Files get FileTypeCode(1), the default file icon
// and no triangle. The state argument is stored as the row's check state unchanged.
CLXDriveModelPtr row(const QString& name, const QString& driveID, bool folder, int state)
{
    auto m = std::make_shared<CLXDriveModel>();
    m->setFileName(name);
    m->setDisplayName(name);
    m->setItemIDOrPath("/" + name);
    m->setDriveID(driveID);
    m->setIsFolder(folder);
    m->setFileTypeEnum(folder ? FileTypeCode::Folder : FileTypeCode(1));
    m->setIConimage(Bundle::imageNamed(folder ? QStringLiteral("def_folder_mac40") : QStringLiteral("def_defult40")));
    m->setShowType(folder ? CLXOutlineTriangleView::Collapsed : CLXOutlineTriangleView::NoChildren);
    m->setCheckState(state);
    return m;
}

// Opens the children of a root by hand (the gallery has no clouds to list).
void fill(CLXFolderTreeModel* model, CLXOutlineView* tree, const CLXDriveModelPtr& parent,
          const QList<CLXDriveModelPtr>& children)
{
    // indexOf must find parent already in the model. Roots come from the editor, and a nested
    // parent can only be filled after its own parent has been filled.
    const QModelIndex index = model->indexOf(parent.get());
    model->setChildren(index, children);
    // Marks the parent as loaded and its triangle as expanded, so the row's own state agrees with
    // the expand call below.
    parent->setHasLoadchid(true);
    parent->setShowType(CLXOutlineTriangleView::Expanded);
    tree->expand(index);
}

// A window with an alert host holding the editor; `present` opens a panel in it.
QLabel* editorCell(Page* page, QSize size, std::function<void(CLXSyncAlertViewController*, CLXAlertSuperView*)> present)
{
    // The page shows only this label. The editor is built, grabbed and destroyed inside the shown
    // callback, and the label keeps just the pixmap.
    auto* label = new QLabel;
    label->setFixedSize(size);
    page->whenShown([label, size, present] {
        // Animation durations are scaled to zero while the panel is built, so panels settle at
        // their end state. The previous scale is put back after the grab.
        const double scale = CLXAnimation::durationScale();
        CLXAnimation::setDurationScale(0);
        QWidget window;
        window.resize(size);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(232, 234, 238));
        window.setPalette(palette);
        auto* host = new CLXAlertSuperView(&window);
        host->setGeometry(window.rect());
        CLXSyncAlertViewController editor;
        // A fixed clock and the system time zone make every date and time the editor shows the
        // same on each run.
        editor.setClock([] { return QDateTime(QDate(2026, 12, 13), QTime(9, 5, 7)); }, QTimeZone::systemTimeZone());
        window.show();
        present(&editor, host);
        QElapsedTimer timer;
        timer.start();
        // Events are pumped for 300 ms in slices of at most 20 ms, so layout and painting finish
        // before the grab.
        while (timer.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The grab is taken while the window, host and editor still exist. All three are destroyed
        // when the lambda returns.
        label->setPixmap(window.grab());
        CLXAnimation::setDurationScale(scale);
    });
    return label;
}

// Checks a row the way its box does: the editor's rules do the rest.
void click(CLXSyncAlertViewController* e, bool source, const CLXDriveModelPtr& m)
{
    // The source flag chooses the tree and its model together; mixing them would look the row up
    // in the wrong model.
    CLXOutlineView* tree = source ? e->sourceTree() : e->targetTree();
    CLXFolderTreeModel* model = source ? e->sourceModel() : e->targetModel();
    // Row views are laid out first so viewForIndex can find the row's cell. A row with no cell
    // view is skipped without any effect.
    tree->layoutRowViews();
    if (auto* cell = qobject_cast<CLXSyncOutCellView*>(tree->viewForIndex(model->indexOf(m.get())))) {
        // State 1 is set on the check button before cellSelectClick is called with it, the order
        // in which a real click reaches the handler.
        cell->checkButton()->setState(1);
        e->cellSelectClick(cell->checkButton(), cell);
    }
}

void mixedChecks(CLXSyncAlertViewController* e, CLXAlertSuperView* host)
{
    linkSamples(false);
    // No drive and no items are handed in, so the editor opens over the linked clouds with nothing
    // preselected.
    e->showSyncAlertViewWithBaseManager(nullptr, {}, host, nullptr);
    const auto dropbox = e->sourceCloudArr().first();
    const QString id = dropbox->driveID();
    auto photos = row("Photos", id, true, 0);
    auto work = row("Work", id, true, 0);
    auto reports = row("Reports", id, true, 0);
    auto plan = row("plan.pdf", id, false, 0);
    // The source tree becomes: first root > Photos, Work, notes.txt, and Work > Reports, Drafts,
    // plan.pdf. Work is filled second because indexOf needs it already in the model.
    fill(e->sourceModel(), e->sourceTree(), dropbox, {photos, work, row("notes.txt", id, false, 0)});
    fill(e->sourceModel(), e->sourceTree(), work, {reports, row("Drafts", id, true, 0), plan});
    // at(1) takes the second target root, so the target list must hold at least two clouds.
    const auto google = e->targetCloudArr().at(1);
    const QString gid = google->driveID();
    auto backups = row("Backups", gid, true, 0);
    fill(e->targetModel(), e->targetTree(), google, {backups, row("Shared", gid, true, 0)});
    // Photos, Reports and plan.pdf are checked. Work then has two of its three children checked,
    // and the root has one child checked, one partly checked and notes.txt unchecked.
    for (const auto& m : {photos, reports, plan})
        click(e, true, m);
    click(e, false, backups);
}

QWidget* stepOne()
{
    // Two columns with empty headers; every row fills only the first column and passes nullptr for
    // the second.
    auto* page = new Page("Sync editor, step 1 (700 x 540)", {"", ""});
    page->addRow("Every cloud: mixed source checks, one target",
                 {editorCell(page, {700, 540}, mixedChecks), nullptr});
    page->addRow("Items handed in, no other cloud to sync to",
                 {editorCell(page, {700, 540},
                             [](CLXSyncAlertViewController* e, CLXAlertSuperView* host) {
                                 // Only one drive is linked, so the editor has no other cloud to
                                 // offer as a target.
                                 linkSamples(true);
                                 // This is the ID sampleDrive gives the "dropbox" type, so the
                                 // handed-in rows belong to the single linked drive.
                                 const QString id = QStringLiteral("dropbox-sync-sample");
                                 // Three rows are handed in with check state 1; the last one has
                                 // an empty name.
                                 e->showSyncAlertViewWithBaseManager(
                                     CLXCloudManager::singleton().driveManager()->driveArray().front(),
                                     {row("Holiday 2026", id, true, 1), row("budget.xlsx", id, false, 1),
                                      row("", id, false, 1)},
                                     host, nullptr);
                             }),
                  nullptr});
    return page;
}
Register stepOneSheet({"sync_step1", "Sync editor, step 1", stepOne});

QWidget* stepTwo()
{
    auto* page = new Page("Sync editor, settings (700 x 620)", {"", ""});
    page->addRow("New task", {editorCell(page, {700, 620},
                                         [](CLXSyncAlertViewController* e, CLXAlertSuperView* host) {
                                             linkSamples(false);
                                             e->showSyncAlertViewWithBaseManager(nullptr, {}, host, nullptr);
                                             // The settings step is reached by setting up step 1
                                             // first, then hiding its view and showing the mode
                                             // view on the same host.
                                             e->syncAlertView()->hide();
                                             e->showSyncModeAlertViewWithSuperView(host, {});
                                         }),
                              nullptr});
    page->addRow("A weekly fast task being edited",
                 {editorCell(page, {700, 620},
                             [](CLXSyncAlertViewController* e, CLXAlertSuperView* host) {
                                 linkSamples(false);
                                 // The task arrives as a key/value map. Its targetDriveID is the
                                 // ID sampleDrive generates for the "google" type, and frequency
                                 // "week" with an execute time and isCustom true gives the weekly
                                 // schedule the row title names.
                                 e->showEditTask(host, {{"name", "Photos to Google Drive"},
                                                        {"channel", "fast"},
                                                        {"taskID", "T-1"},
                                                        {"sync_Type", "1"},
                                                        {"execute_time", "2026-12-16 07:30:00"},
                                                        {"frequency", "week"},
                                                        {"isCustom", true},
                                                        {"targetDriveID", "google-sync-sample"}});
                             }),
                  nullptr});
    return page;
}
Register stepTwoSheet({"sync_step2", "Sync editor, settings", stepTwo});

QWidget* pickers()
{
    auto* page = new Page("Schedule pickers and channel cards", {"", "", ""});
    // The arguments 7, 5 and 30 give the 07:05:30 that the row title shows.
    auto* time = new CLXTimePickerPopViewController(7, 5, 30);
    // Both month pickers get the same date; only the first day of the week differs.
    auto* sunday = new CLXMonthPickerPopViewController(QDate(2026, 12, 13), Qt::Sunday);
    auto* monday = new CLXMonthPickerPopViewController(QDate(2026, 12, 13), Qt::Monday);
    page->addRow("Time picker at 07:05:30; December, Sunday and Monday first",
                 {Page::holder(time, time->size()), Page::holder(sunday, sunday->size()),
                  Page::holder(monday, monday->size())});
    std::vector<QWidget*> cards;
    // Tags 1, 2 and 3 match, in order, the three cards the row title names. Tag 1 is selected and
    // enabled, tag 2 is selected but disabled, and tag 3 is enabled but not selected.
    for (int tag = 1; tag <= 3; ++tag) {
        auto* card = new CLXSyncItemView;
        card->setViewTag(tag);
        card->setIsSelected(tag != 3);
        card->setIsEnabled(tag != 2);
        cards.push_back(Page::holder(card, {160, 176}));
    }
    page->addRow("Card frames (the editor fills them): fast chosen, default chosen but disabled, local", cards);
    return page;
}
Register pickerSheet({"sync_pickers", "Schedule pickers", pickers});

QWidget* created()
{
    auto* page = new Page("Task created (520 x 360)", {"", "", ""});
    std::vector<QWidget*> cells;
    for (const char* channel : {"default", "fast", "local"}) {
        // The captured pointer refers to a string literal, which still exists when the deferred
        // lambda runs. Each cell repeats the new-task setup, then shows the completion panel for
        // its channel name.
        cells.push_back(editorCell(page, {520, 360}, [channel](CLXSyncAlertViewController* e, CLXAlertSuperView* host) {
            linkSamples(false);
            e->showSyncAlertViewWithBaseManager(nullptr, {}, host, nullptr);
            e->syncAlertView()->hide();
            e->showCreateSyncTaskComplete(QLatin1String(channel));
        }));
    }
    page->addRow("default, fast, local", cells);
    return page;
}
Register createdSheet({"sync_created", "Task created", created});

} // namespace
