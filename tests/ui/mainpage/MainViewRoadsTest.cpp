// Roads through the program's own pieces, signed in to the emulator's demonstration
// account in the real main view, with the pages the program registers: a move
// through the destination dialog, an upload through the upload-target dialog, the
// shares page from the sidebar, the task list with the hub's hand-off and the
// editor the program opens, and a drag that ends outside the program.
#include "../UiTestSupport.h"
#include "support/TestWait.h"

#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "CloudAPI/model/CLXClipboard.h"
#include "core/CLXSoftWareInfo.h"
#include "core/Endpoints.h"
#include "core/LocalizedText.h"
#include "emulator/AccountServer.h"
#include "emulator/ContentService.h"
#include "emulator/Demo.h"
#include "emulator/DropboxService.h"
#include "emulator/Emulator.h"
#include "emulator/FakeCloud.h"
#include "emulator/GoogleDriveService.h"
#include "emulator/TaskService.h"
#include "hub/CLXCloudManager.h"
#include "hub/CLXOfflineTaskManager.h"
#include "hub/OfflineTaskDelegate.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "providers/CloudServices.h"
#include "ui/controls/CLXBorderRectAndColorView.h"
#include "ui/controls/CLXCanClickText.h"
#include "ui/controls/CLXCheckButton.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXFolderTreeModel.h"
#include "ui/controls/CLXGridientButton.h"
#include "ui/controls/CLXImageAndColorButton.h"
#include "ui/controls/CLXOutlineView.h"
#include "ui/controls/CLXPromptView.h"
#include "ui/controls/CLXToolBarButton.h"
#include "ui/controls/CLXSyncOutCellView.h"
#include "ui/controls/CLXTextLinkButton.h"
#include "ui/controls/InputBroadcast.h"
#include "ui/dialogs/CLXAlertViewController.h"
#include "ui/dialogs/CLXMoveAlertViewController.h"
#include "ui/dialogs/CLXUploadAlertViewController.h"
#include "ui/folder/CLXFileTableCellView.h"
#include "ui/folder/CLXLowAllCloudViewController.h"
#include "ui/folder/CLXLowCloudItemView.h"
#include "ui/login/CLXLoginViewController.h"
#include "ui/login/CLXSecireTextField.h"
#include "ui/controls/CLXCustomTextFiled.h"
#include "ui/controls/CLXLoginButton.h"
#include "ui/mainpage/CLXMainPageViewController.h"
#include "ui/pages/CLXBlankDraggableCollectionView.h"
#include "ui/search/CLXContentPages.h"
#include "ui/search/CLXLowSearchCloudViewController.h"
#include "ui/search/CLXSearchView.h"
#include "ui/share/CLXShareViewController.h"
#include "ui/shell/AppDelegate.h"
#include "ui/shell/CLXMainViewController.h"
#include "ui/shell/ProgramPages.h"
#include "ui/sidebar/CLXAccountMenuViews.h"
#include "ui/sidebar/CLXMainNavigationView.h"
#include "ui/sidebar/CLXMainViewChrome.h"
#include "ui/sidebar/CLXMenuButton.h"
#include "ui/sync/CLXSyncAlertViewController.h"
#include "ui/sync/CLXSyncItemView.h"
#include "ui/controls/CLXCircularSeletedBtn.h"
#include "ui/transfers/CLXSyncTransferViewController.h"
#include "ui/transfers/CLXTransferViewController.h"
#include "ui/transfers/SyncTaskCellViews.h"
#include "ui/windows/CLXNoTitleBarWindow.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

using uitest::click;

// Walks the rows in order and returns the first non-null one whose fileName matches exactly, so
// with duplicate names the earliest wins; an empty list or no match gives null. Callers pass the
// result to indexOf, where a missing name turns into -1.
CLXDriveModelPtr named(const QList<CLXDriveModelPtr>& rows, const QString& name)
{
    for (const auto& m : rows) {
        if (m && m->fileName() == name)
            return m;
    }
    return nullptr;
}

// The row of a dialog's tree named `name` (breadth first), or null.
CLXDriveModelPtr node(CLXFolderTreeModel* model, const std::function<bool(const CLXDriveModel&)>& wanted)
{
    // The queue starts with the invalid index, which stands for the tree's root, and is searched
    // breadth first, so a match near the top wins over a deeper one with the same trait. The match
    // is decided by the `wanted` predicate, not by a name.
    QList<QModelIndex> queue{QModelIndex()};
    while (!queue.isEmpty()) {
        const QModelIndex parent = queue.takeFirst();
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QModelIndex index = model->index(r, 0, parent);
            // A row with no model is never a match but is still queued, so the rows under it are
            // searched too.
            const auto m = model->modelAt(index);
            if (m && wanted(*m))
                return m;
            // Every row that is not a match is queued whatever its kind; rows that report no
            // children add nothing to the walk.
            queue << index;
        }
    }
    return nullptr;
}

// Each test gets a new emulator seeded with the demonstration account, a launched AppDelegate and
// a signed-in main view. TearDown undoes these in order: the delegate first, then the shared
// account, then the emulator and the overrides.
class MainViewRoadsTest : public ::testing::Test {
protected:
    // Runs once, before the first SetUp, so every test's delegate finds the cloud services already
    // registered.
    static void SetUpTestSuite() { CloudServices::registerAll(); }

    void SetUp() override
    {
        // Installed before anything else and uninstalled last in TearDown, so it brackets the
        // whole life of the delegate.
        InputBroadcast::install();
        // The pages as the program registers them at start.
        ProgramPages::registerPageFactories();
        // Keeps the returned demonstration user; signIn types its email and password.
        user = fakecloud::seedDemo(emulator);
        // No newer build: its modal dialog would hold the tests up.
        fakecloud::Fault noUpdate;
        noUpdate.status = 404;
        noUpdate.count = 1000;
        // The fault is injected before the emulator starts, so the very first update request
        // already gets the 404. The count lets repeated checks hit it too.
        emulator.cloud().injectFault("GET", "/update.*", noUpdate);
        ASSERT_TRUE(emulator.start());
        // This needs start() first, because baseUrl is only known once the emulator runs; every
        // endpoint of the program then resolves against the emulator.
        Endpoints::setOverrideBase(QString::fromStdString(emulator.baseUrl()));
        // English is forced so that the LocalizedText keys the tests compare against resolve to
        // the texts the page shows.
        UserDefaults::standard().setObject("AppleLanguages", QStringList{"en"});
        // The width of 1080 is what signIn waits for before any test measures tile or row
        // positions.
        UserDefaults::standard().setObject("windowWidth", 1080);
        UserDefaults::standard().setObject("windowHeight", 640);
        // This is set before the delegate launches, so launching reads it.
        CLXSoftWareInfo::singleton().setIsFirstRun(false);
        delegate = std::make_unique<AppDelegate>();
        delegate->applicationDidFinishLaunching();
        // The window must be both visible and exposed before synthetic clicks are sent to its
        // widgets.
        ASSERT_TRUE(waitUntil([&] { return delegate->window()->isVisible(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(delegate->window()));
        // signIn's ASSERTs leave only signIn itself. Wrapping the call makes SetUp stop too, so a
        // test never runs without a main view.
        ASSERT_NO_FATAL_FAILURE(signIn());
    }
    // The sign-in view's fields and button, then the main view.
    void signIn()
    {
        CLXLoginViewController* login = delegate->loginViewController();
        // Passing true asks for the sign-in view. The fields are then filled by setText rather
        // than typed, and only the button goes through a real click.
        login->addLoginViewOrUnlockView(true);
        login->accountTextField->setText(QString::fromStdString(user.email));
        login->secireTextField->setText(QString::fromStdString(user.password));
        click(login->signInButton);
        // The main view controller exists only once the emulator has answered the sign-in, so it
        // is polled instead of read right away.
        ASSERT_TRUE(waitUntil([&] { return delegate->mainViewController() != nullptr; }));
        main = delegate->mainViewController();
        page = main->mainPage();
        ASSERT_NE(page, nullptr);
        // This waits for the content to reach the width stored in the defaults, so later
        // visualRect and viewport positions come from the final layout.
        ASSERT_TRUE(waitUntil([&] { return delegate->contentSize().width() >= 1080; }));
    }
    void TearDown() override
    {
        // The delegate and its windows go first. The shared cloud manager is signed out after that
        // because the singleton outlives the fixture, and only then is the emulator stopped.
        delegate.reset();
        CLXCloudManager::singleton().logoutAccount();
        emulator.stop();
        // An empty base clears the override set in SetUp.
        Endpoints::setOverrideBase({});
        InputBroadcast::uninstall();
        // Only the language key is removed; the window size keys set in SetUp stay in the
        // defaults.
        UserDefaults::standard().removeObjectForKey("AppleLanguages");
    }

    QString driveOf(const QString& type) const
    {
        // Scans the manager's drives for the first one of this type and returns its drive ID. It
        // returns an empty string when the account has no drive of that type.
        for (const auto& d : CLXCloudManager::singleton().driveManager()->driveArray()) {
            if (d->driveType() == type)
                return d->driveID();
        }
        return {};
    }
    fakecloud::DropboxService* dropbox()
    {
        // The dynamic_cast gives null if the "dropbox" provider is not a DropboxService; callers
        // use the result without checking.
        return dynamic_cast<fakecloud::DropboxService*>(emulator.provider("dropbox"));
    }
    // Whether the cloud of this type holds the path.
    bool exists(const QString& type, const std::string& path)
    {
        // Only the two type strings "dropbox" and "google" can give true; any other type gives
        // false.
        if (type == "dropbox")
            return dropbox()->entryAt(path).has_value();
        auto* google = dynamic_cast<fakecloud::GoogleDriveService*>(emulator.provider("google"));
        // The google provider is cast before the type is checked, but its entry is only looked up
        // when the type is "google", because of the && short-circuit.
        return type == "google" && google->entryAt(path).has_value();
    }
    // A cloud's folder view through its sidebar button, listed.
    CLXLowAllCloudViewController* openCloud(const QString& type)
    {
        // Opens the folder page by drive ID. EXPECT is used instead of ASSERT because gtest's
        // ASSERT macros can only be used in functions that return void.
        main->gotoBindCloudView(driveOf(type));
        auto* folder = qobject_cast<CLXLowAllCloudViewController*>(page->currentPage());
        EXPECT_NE(folder, nullptr);
        if (folder) {
            // The first listing after the sign-in lists the folder, with no retry.
            EXPECT_TRUE(waitUntil([&] {
                // The NoData branch ends the wait early when the listing finished empty, so the
                // check below fails at once with the shown no-data text instead of after a
                // timeout.
                return named(folder->dataSourAryM(), "Welcome.txt") ||
                       (!folder->isLoading() && folder->content() == CLXLowAllCloudViewController::Content::NoData);
            }));
            EXPECT_TRUE(named(folder->dataSourAryM(), "Welcome.txt"))
                << folder->noDataText()->shownText().toStdString();
        }
        return folder;
    }
    CLXLowAllCloudViewController* openDropbox() { return openCloud("dropbox"); }
    // A click on the item's tile, as a user picks it before Edit > Copy (the grid takes
    // the keyboard focus from any text field).
    static void clickTile(CLXLowAllCloudViewController* folder, const QString& name)
    {
        // Example: if Welcome.txt is third in the data source, row is 2. A missing name gives
        // indexOf(null) = -1, which the next ASSERT rejects.
        const int row = int(folder->dataSourAryM().indexOf(named(folder->dataSourAryM(), name)));
        ASSERT_GE(row, 0) << name.toStdString();
        CLXBlankDraggableCollectionView* grid = folder->collectionView();
        // The grid's model can lag behind the data source, so the wait needs at least row+1 rows
        // before visualRect is asked for that index.
        ASSERT_TRUE(waitUntil([&] { return grid->model()->rowCount() > row; }));
        click(grid->viewport(), grid->visualRect(grid->model()->index(row, 0)).center());
        // Exactly this one index must be selected. Callers wrap the helper in
        // ASSERT_NO_FATAL_FAILURE so that this failure stops them too.
        ASSERT_EQ(folder->collectionView()->selectionIndexes(), CLXIndexSet({row}));
    }
    // A click on the grid where it shows no tile: nothing selected, the grid in focus.
    static void clickGridSpace(CLXLowAllCloudViewController* folder)
    {
        CLXBlankDraggableCollectionView* grid = folder->collectionView();
        // The click lands 4 pixels inside the viewport's bottom-right corner, which the tests
        // treat as empty grid space in these listings.
        click(grid->viewport(), QPoint(grid->viewport()->width() - 4, grid->viewport()->height() - 4));
        ASSERT_TRUE(folder->collectionView()->selectionIndexes().isEmpty());
    }
    // Double click on a folder of the page, then its listing.
    static void enter(CLXLowAllCloudViewController* folder, const QString& name)
    {
        // Records the depth before entering. Example: at the root doubleclickCount is 1, so
        // entering Documents waits for 2 and for the listing to finish loading.
        const int depth = folder->doubleclickCount();
        ASSERT_TRUE(named(folder->dataSourAryM(), name)) << name.toStdString();
        // The double-click handler is called directly with the row's model, without a pointer
        // event.
        folder->collectionViewDoubleClick(named(folder->dataSourAryM(), name));
        ASSERT_TRUE(waitUntil([&] { return folder->doubleclickCount() == depth + 1 && !folder->isLoading(); }));
    }
    // New folder, named in place; the row once the service has answered.
    static CLXDriveModelPtr makeFolder(CLXLowAllCloudViewController* folder, const QString& name)
    {
        // The page's own New Folder action. The wait needs both the create state and the in-place
        // name field before typing.
        folder->createFolder(CLXActionSender::selection());
        EXPECT_TRUE(waitUntil([&] { return folder->isCreateFolder() && folder->nameField(); }));
        QLineEdit* field = folder->nameField();
        // If the field never showed up, the EXPECT above has already failed and null is returned;
        // callers assert on the result.
        if (!field)
            return nullptr;
        // Selecting all first makes the typed name replace whatever text the field already holds,
        // and Return commits it.
        field->selectAll();
        QTest::keyClicks(field, name);
        QTest::keyClick(field, Qt::Key_Return);
        CLXDriveModelPtr made;
        // A row with the name that is still marked forbidden does not count as made; the loop
        // keeps polling until the row is no longer forbidden.
        EXPECT_TRUE(waitUntil([&] {
            made = named(folder->dataSourAryM(), name);
            return made && !made->isForbiddden();
        }));
        return made;
    }
    // The texts of the banners the page shows.
    static QStringList bannerTexts(const CLXBaseViewController* view)
    {
        QStringList texts;
        // Only direct children of the content box are taken, so prompt views nested deeper inside
        // it are not counted.
        for (auto* banner : view->contentBox()->findChildren<CLXPromptView*>(Qt::FindDirectChildrenOnly))
            texts << banner->textString();
        return texts;
    }
    // Answers the open panel of the window with a file of the test's folder.
    void chooseLocalFile(const QString& name)
    {
        QFileDialog* panel = nullptr;
        // The open panel is looked up among the window's children on each poll, and it is only
        // taken once it is visible.
        ASSERT_TRUE(waitUntil([&] { return (panel = delegate->window()->findChild<QFileDialog*>()) && panel->isVisible(); }));
        // The panel is pointed at the test's temporary folder, the name is typed into its
        // "fileNameEdit" line edit, and accept is invoked by name through the meta-object system.
        panel->setDirectory(local.path());
        auto* field = panel->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(field, nullptr);
        QTest::keyClicks(field, name);
        QMetaObject::invokeMethod(panel, "accept");
    }
    // From History, New > Upload Files to Cloud, to the root of the cloud of this type.
    void uploadFromHistory(const QString& name, const QString& type)
    {
        main->gotoHistoryFileView();
        auto* history = qobject_cast<CLXBaseViewController*>(page->currentPage());
        ASSERT_NE(history, nullptr);
        // The page shown must be the same object the main page keeps under HistoryPage.
        EXPECT_EQ(page->getDriveViewDic().value(CLXMainPageViewController::HistoryPage), history);
        // The file is written before the flow starts, so it already exists when the open panel is
        // answered.
        localFile(name);
        // With no sender, the flow opens the panel first and then the target dialog; the next
        // steps follow that order.
        history->uploadFileNeedAlertView(nullptr);
        // The open panel, then the dialog over the window.
        chooseLocalFile(name);
        CLXUploadAlertViewController* dialog = nullptr;
        // Waits until the dialog is open and its tree has finished loading before searching the
        // tree.
        ASSERT_TRUE(waitUntil([&] { return (dialog = history->uploadAlertView()) && dialog->isOpen() && !dialog->isLoading(); }));
        // The target is the tree row whose driveID is the drive of this type, which is the cloud's
        // root row.
        const auto target = node(dialog->treeModel(), [&](const CLXDriveModel& m) { return m.driveID() == driveOf(type); });
        ASSERT_NE(target, nullptr);
        // Rows are laid out first so that viewForIndex can return a cell for the target's index.
        dialog->outLineView()->layoutRowViews();
        auto* cell = qobject_cast<CLXSyncOutCellView*>(dialog->outLineView()->viewForIndex(dialog->treeModel()->indexOf(target.get())));
        ASSERT_NE(cell, nullptr);
        // The target's check button is ticked before OK is clicked, so the dialog has a
        // destination when it is confirmed.
        click(cell->checkButton());
        click(dialog->okButton());
    }
    // The task list from its button, once its scheduled tasks are listed.
    CLXSyncTransferViewController* showTaskList()
    {
        click(page->syncButton());
        auto* tasks = qobject_cast<CLXSyncTransferViewController*>(page->syncTransferList());
        EXPECT_NE(tasks, nullptr);
        // Waits for the list to be visible, done loading and holding at least one scheduled task.
        // If tasks is null the wait is skipped by short-circuit, and null is returned after a
        // failed EXPECT.
        if (!tasks || !waitUntil([&] { return tasks->isVisible() && !tasks->isLoadTask() && !tasks->syncTaskAryM().empty(); }))
            return nullptr;
        return tasks;
    }
    // The sync editor a scheduled task's edit link opens, on its settings.
    static CLXSyncAlertViewController* editScheduled(CLXSyncTransferViewController* tasks, const CLXOfflineTaskEntity* task)
    {
        SyncTaskCellView* row = nullptr;
        const bool shown = waitUntil([&] {
            // Rows are laid out again on every poll, because the task's cell in table 0 may only
            // exist after a layout pass.
            tasks->table(0)->layoutRowViews();
            row = qobject_cast<SyncTaskCellView*>(tasks->cellFor(0, task));
            return row != nullptr;
        });
        EXPECT_TRUE(shown);
        if (!shown)
            return nullptr;
        // The editor is then searched among the task list's children. Both its view and its
        // settings view must be visible before it is returned.
        click(row->editTaskButton);
        CLXSyncAlertViewController* editor = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            editor = tasks->findChild<CLXSyncAlertViewController*>();
            return editor && editor->view() && editor->view()->isVisible() && editor->syncSettingAlertView()->isVisible();
        }));
        return editor;
    }
    // The program's transfer list has finished the upload of this name.
    bool uploadFinished(const QString& name)
    {
        CLXTransferViewController* transfers = main->transferViewController();
        // With no transfer view controller, the loop runs over an empty TransferItems and the
        // result is false. Only the completed list is read, so an upload still running does not
        // count.
        for (const auto& item : transfers ? transfers->completeAryM() : TransferItems{}) {
            if (item && item->fileName() == name)
                return true;
        }
        return false;
    }
    static void select(CLXBaseViewController* view, const QString& name)
    {
        // Sets the selection directly, with no click, so the keyboard focus does not move. The
        // name is expected to be listed.
        view->collectionView()->setSelectionIndexes(
            {int(view->dataSourAryM().indexOf(named(view->dataSourAryM(), name)))});
    }
    // A file in a folder of its own, to upload.
    QString localFile(const QString& name)
    {
        // Writes the four bytes "road" into the temporary folder. The QFile closes when it goes
        // out of scope, so the content is on disk by the time the path is used.
        const QString path = local.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("road");
        return path;
    }

    // Members are destroyed in reverse order, so the temporary folder is removed before the
    // emulator is destroyed; the delegate has already been reset in TearDown by then.
    fakecloud::Emulator emulator;
    fakecloud::DemoUser user;
    std::unique_ptr<AppDelegate> delegate;
    CLXMainViewController* main = nullptr;
    CLXMainPageViewController* page = nullptr;
    // The temporary folder is made when the fixture is constructed and removed with it; it is the
    // source for uploads and the target for downloads.
    QTemporaryDir local;
};

} // namespace

TEST_F(MainViewRoadsTest, AMoveGoesThroughTheDestinationDialogToTheCloud)
{
    CLXLowAllCloudViewController* folder = openDropbox();
    ASSERT_NE(folder, nullptr);
    // Welcome.txt is selected in code, and the Move action is then started for that selection.
    select(folder, "Welcome.txt");
    folder->move(CLXActionSender::selection());
    CLXMoveAlertViewController* dialog = folder->moveAlertView();
    ASSERT_NE(dialog, nullptr);
    // Waits until the dialog's root row has loaded its children, because Projects is one of those
    // children.
    ASSERT_TRUE(waitUntil([&] { return dialog->rootItem() && dialog->rootItem()->hasLoadchid(); }));
    const auto projects = node(dialog->treeModel(), [](const CLXDriveModel& m) { return m.fileName() == "Projects"; });
    ASSERT_NE(projects, nullptr);
    // The Projects row is selected through the outline's selection model, replacing any earlier
    // selection.
    dialog->outLineView()->selectionModel()->select(dialog->treeModel()->indexOf(projects.get()),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The test requires OK to be enabled once a destination is selected.
    ASSERT_TRUE(dialog->okBtn()->isEnabled());
    click(dialog->okBtn());
    // The manager moved it on the server, and the row left the list.
    ASSERT_TRUE(waitUntil([&] { return dropbox()->entryAt("/Projects/Welcome.txt").has_value(); }));
    EXPECT_FALSE(dropbox()->entryAt("/Welcome.txt").has_value());
    EXPECT_TRUE(waitUntil([&] { return !named(folder->dataSourAryM(), "Welcome.txt"); }));
}

TEST_F(MainViewRoadsTest, AnUploadFromHistoryGoesThroughTheTargetDialogToTheTransferList)
{
    ASSERT_NO_FATAL_FAILURE(uploadFromHistory("road.txt", "dropbox"));
    // The program's transfer list has it, and it reaches the cloud.
    CLXTransferViewController* transfers = main->transferViewController();
    ASSERT_NE(transfers, nullptr);
    // Looks in both the uploading and the completed lists, since a small upload may already have
    // finished by the time it is polled.
    auto listed = [&] {
        for (const auto* rows : {&transfers->upLoadAryM(), &transfers->completeAryM()}) {
            for (const auto& item : *rows) {
                if (item && item->fileName() == "road.txt")
                    return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(waitUntil(listed));
    // Being listed in the transfer list is not enough; the file must also reach the root of the
    // dropbox cloud.
    EXPECT_TRUE(waitUntil([&] { return dropbox()->entryAt("/road.txt").has_value(); }));
}

TEST_F(MainViewRoadsTest, TheSharesButtonOpensTheRegisteredSharesPageWithTheAccountsShares)
{
    click(main->navigationView()->shareBtn());
    auto* shares = qobject_cast<CLXShareViewController*>(page->currentPage());
    ASSERT_NE(shares, nullptr);
    // The page shown must be the one the main page keeps under SharePage, so the registered
    // factory built it.
    EXPECT_EQ(page->getDriveViewDic().value(CLXMainPageViewController::SharePage), shares);
    EXPECT_TRUE(shares->isVisible());
    // The wait needs at least one of the demonstration account's shares to be listed.
    ASSERT_TRUE(waitUntil([&] { return !shares->myShareAryM().isEmpty(); }));
    // Again: the same page.
    click(main->navigationView()->historyBtn());
    click(main->navigationView()->shareBtn());
    EXPECT_EQ(page->currentPage(), shares);
}

TEST_F(MainViewRoadsTest, TheTaskListTakesTheHubsLocalTaskAndItsEditLinkOpensTheEditor)
{
    CLXSyncTransferViewController* tasks = showTaskList();
    ASSERT_NE(tasks, nullptr);
    // The singleton manager must hold the same task list the page shows.
    EXPECT_EQ(CLXCloudManager::singleton().syncTransferViewController(), tasks);

    // A local task reaches the list through the task service's hub.
    auto local = std::make_shared<CLXOfflineTaskEntity>();
    local->firstID = "local-road";
    local->secondID = "local-road";
    local->channel = SyncChannel::Local;
    local->taskName = "Road";
    auto hub = CLXOfflineTaskManager::singleton().cloudManager();
    ASSERT_NE(hub, nullptr);
    // No wait follows, so the hub must hand the task to the list synchronously. The front entry
    // must be the same shared pointer, not a copy.
    hub->addNewLocalSyncTask(local);
    ASSERT_FALSE(tasks->syncListAryM().empty());
    EXPECT_EQ(tasks->syncListAryM().front(), local);

    // A scheduled task's edit link opens the program's sync editor on it.
    EXPECT_NE(editScheduled(tasks, tasks->syncTaskAryM().front().get()), nullptr);
}

TEST_F(MainViewRoadsTest, ARowDraggedOutOfTheProgramIsDownloadedIntoTheChosenFolder)
{
    CLXLowAllCloudViewController* folder = openDropbox();
    ASSERT_NE(folder, nullptr);
    // View mode 0 is the list table; the drag starts from the table's row, not from a grid tile.
    folder->showViewMode(0);
    CLXCustomTableView* table = folder->itemTableView();
    ASSERT_TRUE(waitUntil([&] { return table->viewAtRow(0) != nullptr; }));
    const int row = int(folder->dataSourAryM().indexOf(named(folder->dataSourAryM(), "Welcome.txt")));
    const QPoint from = table->visualRect(table->model()->index(row, 0)).center();
    // The end point sits the drag distance plus 20 pixels below the start. Example: with a drag
    // distance of 10, the pointer ends 30 pixels lower, which is enough to start a drag.
    const QPoint to = from + QPoint(0, QApplication::startDragDistance() + 20);
    // The pointer ends over no window of the program.
    QCursor::setPos(-100, -100);
    QTest::mousePress(table->viewport(), Qt::LeftButton, {}, from);
    // Two moves with the left button held, one pixel and then the full distance, carry the press
    // into a drag before the release.
    for (const QPoint& at : {from + QPoint(0, 1), to}) {
        QMouseEvent move(QEvent::MouseMove, at, table->viewport()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(table->viewport(), &move);
    }
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, to);

    // The folder chooser, then the download into the chosen folder.
    QFileDialog* chooser = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (chooser = delegate->window()->findChild<QFileDialog*>()) && chooser->isVisible(); }));
    // The chooser must be in directory mode, because the drag out asks where to save the file, not
    // which file to use.
    EXPECT_EQ(chooser->fileMode(), QFileDialog::Directory);
    chooser->setDirectory(local.path());
    // The name field is cleared so that accept takes the chosen directory itself.
    if (auto* name = chooser->findChild<QLineEdit*>("fileNameEdit"))
        name->clear();
    QMetaObject::invokeMethod(chooser, "accept");
    CLXTransferViewController* transfers = main->transferViewController();
    ASSERT_NE(transfers, nullptr);
    ASSERT_TRUE(waitUntil([&] {
        // The download counts whether it is still running or already done; the check after it
        // requires the file in the temporary folder.
        for (const auto* rows : {&transfers->downLoadAryM(), &transfers->completeAryM()}) {
            for (const auto& item : *rows) {
                if (item && item->fileName() == "Welcome.txt")
                    return true;
            }
        }
        return false;
    }));
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(local.filePath("Welcome.txt")); }));
}

// ---- Results that need no refresh

TEST_F(MainViewRoadsTest, AFolderMadeHereTakesAPasteAFolderAndAnUploadAtOnce)
{
    // Both clouds run the same path. The trace names the cloud whenever a check fails.
    for (const QString type : {"dropbox", "google"}) {
        SCOPED_TRACE(type.toStdString());
        CLXLowAllCloudViewController* folder = openCloud(type);
        ASSERT_NE(folder, nullptr);
        // Edit > Copy on a file of the root.
        ASSERT_NO_FATAL_FAILURE(clickTile(folder, "Welcome.txt"));
        delegate->copyMenuItem()->trigger();
        // Copy must leave exactly one item on the program's own clipboard.
        ASSERT_EQ(CLXClipboard::singleton().oriAryM().size(), 1);
        const CLXDriveModelPtr fresh = makeFolder(folder, "Fresh");
        ASSERT_NE(fresh, nullptr);
        // The name field gives the keyboard to no other field (Edit > Paste stays the page's).
        EXPECT_NE(QApplication::focusWidget(), page->searchView()->searchTextFiled());
        ASSERT_TRUE(waitUntil([&] { return exists(type, "/Fresh"); }));

        // Into the new folder: Edit > Paste copies the file there, and its row comes.
        ASSERT_NO_FATAL_FAILURE(enter(folder, "Fresh"));
        // Clicking empty grid space clears the selection, so no tile is selected when Paste runs.
        ASSERT_NO_FATAL_FAILURE(clickGridSpace(folder));
        delegate->pasteMenuItem()->trigger();
        // The folder that was just entered must be accepted as a paste target, so the no-target
        // banner must not appear.
        EXPECT_FALSE(bannerTexts(folder).contains(LocalizedText("Paste_NoTarget")));
        EXPECT_TRUE(waitUntil([&] { return exists(type, "/Fresh/Welcome.txt"); }));
        EXPECT_TRUE(waitUntil([&] { return named(folder->dataSourAryM(), "Welcome.txt") != nullptr; }));

        // A folder in it, and an upload into it, without a refresh.
        ASSERT_NE(makeFolder(folder, "Inner"), nullptr);
        EXPECT_TRUE(waitUntil([&] { return exists(type, "/Fresh/Inner"); }));
        localFile("seed.txt");
        // The page's Upload opens the open panel, which chooseLocalFile answers. The file must
        // land inside Fresh and its row must show without a reload.
        folder->uploadFile();
        ASSERT_NO_FATAL_FAILURE(chooseLocalFile("seed.txt"));
        EXPECT_TRUE(waitUntil([&] { return exists(type, "/Fresh/seed.txt"); }));
        EXPECT_TRUE(waitUntil([&] { return named(folder->dataSourAryM(), "seed.txt") != nullptr; }));
    }
}

TEST_F(MainViewRoadsTest, APasteThatCannotBeDoneSaysWhy)
{
    CLXLowAllCloudViewController* folder = openDropbox();
    ASSERT_NE(folder, nullptr);
    // Each case gives a label, a path that ends on the page to paste into, and the LocalizedText
    // key of the banner that paste must raise.
    struct Case {
        const char* name;
        std::function<CLXLowAllCloudViewController*()> road;  // the page pasted into
        const char* reason;
    };
    const Case cases[] = {
        {"nothing copied",
         [&] {
             // With no tile selected, Copy has nothing to copy.
             clickGridSpace(folder);
             delegate->copyMenuItem()->trigger();
             return folder;
         },
         "Paste_NothingCopied"},
        {"the folder it came from",
         [&] {
             // Welcome.txt is copied from the root and then pasted back into that same root.
             clickTile(folder, "Welcome.txt");
             delegate->copyMenuItem()->trigger();
             return folder;
         },
         "Paste_SameFolder"},
        {"another cloud",
         [&] {
             // The previous case may have left another page showing, so the dropbox folder page is
             // shown again before its tile is clicked.
             main->gotoBindCloudView(driveOf("dropbox"));
             clickTile(folder, "Welcome.txt");
             delegate->copyMenuItem()->trigger();
             // Copied on the dropbox page, then pasted into the google page. A null page is
             // returned as it is, and the loop asserts on it.
             CLXLowAllCloudViewController* google = openCloud("google");
             if (google)
                 clickGridSpace(google);
             return google;
         },
         "Paste_OtherCloud"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLXLowAllCloudViewController* target = c.road();
        ASSERT_NE(target, nullptr);
        // The case's path must have left its target page as the current page, or the banner check
        // would read the wrong page.
        ASSERT_EQ(page->currentPage(), target);
        delegate->pasteMenuItem()->trigger();
        EXPECT_TRUE(bannerTexts(target).contains(LocalizedText(c.reason))) << bannerTexts(target).join("|").toStdString();
        // A paste that is refused must leave no entry in the page's promptDic.
        EXPECT_TRUE(target->promptDic().isEmpty());
    }
}

TEST_F(MainViewRoadsTest, AFolderThatOpensEmptyKeepsTheKeyboardForItsPaste)
{
    // The empty folder is added on the server before the first listing, so it appears among the
    // root's rows.
    dropbox()->addFolder("/Empty");
    CLXLowAllCloudViewController* folder = openDropbox();
    ASSERT_NE(folder, nullptr);
    ASSERT_NO_FATAL_FAILURE(clickTile(folder, "Welcome.txt"));
    delegate->copyMenuItem()->trigger();
    ASSERT_EQ(CLXClipboard::singleton().oriAryM().size(), 1);

    // Into the empty folder with a double click on its tile.
    CLXBlankDraggableCollectionView* grid = folder->collectionView();
    const int row = int(folder->dataSourAryM().indexOf(named(folder->dataSourAryM(), "Empty")));
    ASSERT_GE(row, 0);
    // This time a real pointer double-click on the tile is sent, instead of calling the handler
    // directly as enter does.
    uitest::doubleClick(grid->viewport(), grid->visualRect(grid->model()->index(row, 0)).center());
    ASSERT_TRUE(waitUntil([&] {
        // A count of 2 means one level below the root; NoData confirms that the folder opened
        // empty.
        return folder->doubleclickCount() == 2 && !folder->isLoading()
               && folder->content() == CLXLowAllCloudViewController::Content::NoData;
    }));
    // The page holds the keyboard, not the search field.
    QLineEdit* searchField = page->searchView()->searchTextFiled();
    QWidget* focus = QApplication::focusWidget();
    EXPECT_NE(focus, searchField);
    // The focus must be the folder page or inside it; on failure the focused widget's class name,
    // or "none", is printed.
    EXPECT_TRUE(focus == folder || folder->isAncestorOf(focus)) << (focus ? focus->metaObject()->className() : "none");

    // Edit > Paste copies the file into it.
    delegate->pasteMenuItem()->trigger();
    EXPECT_TRUE(waitUntil([&] { return exists("dropbox", "/Empty/Welcome.txt"); }));
    // The paste is done once the page's promptDic is empty again.
    EXPECT_TRUE(waitUntil([&] { return folder->promptDic().isEmpty(); }));

    // Ctrl+V copies it again and types no text anywhere.
    QGuiApplication::clipboard()->setText("stray text");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    // The second paste lands next to the first one, so the service names it "Welcome (1).txt".
    EXPECT_TRUE(waitUntil([&] { return exists("dropbox", "/Empty/Welcome (1).txt"); }));
    EXPECT_EQ(searchField->text().toStdString(), "");
}

TEST_F(MainViewRoadsTest, ItemsCopiedBeforeASignOutAreNotOfferedAfterTheNextSignIn)
{
    CLXLowAllCloudViewController* folder = openDropbox();
    ASSERT_NE(folder, nullptr);
    ASSERT_NO_FATAL_FAILURE(clickTile(folder, "Welcome.txt"));
    delegate->copyMenuItem()->trigger();
    ASSERT_EQ(CLXClipboard::singleton().oriAryM().size(), 1);

    // Sign out from the account menu, answered Yes.
    CLXAlertViewController* alert = main->alertViewController();
    click(main->headButton());
    // The head button must open the account menu. Sign-out is expected as the menu's last row, and
    // the test checks its tag.
    ASSERT_TRUE(main->chrome()->isOpenMenu());
    CLXMainPageItem* signOutRow = main->chrome()->menuItems().last();
    ASSERT_EQ(signOutRow->itemTag(), int(AccountMenuItemTag::SignOut));
    uitest::moveTo(signOutRow);
    // The Yes answer is queued before the click, so it runs from whichever event loop is spinning
    // once the confirmation is shown, and then clicks OK.
    QTimer::singleShot(0, [&] {
        if (waitUntil([&] { return alert->promptAlertView2->isVisible(); }))
            click(alert->promptAlertOKBtn);
    });
    QTest::mouseClick(signOutRow, Qt::LeftButton, {}, signOutRow->rect().center());
    // The sign-out is complete once the delegate no longer has a main view controller.
    ASSERT_TRUE(waitUntil([&] { return delegate->mainViewController() == nullptr; }));

    // The same account and Dropbox again: a paste into another folder has nothing to paste.
    ASSERT_NO_FATAL_FAILURE(signIn());
    folder = openDropbox();
    ASSERT_NE(folder, nullptr);
    // The paste goes into Documents, not the root, so a Paste_SameFolder refusal cannot mask
    // whether the copied items are still offered.
    ASSERT_NO_FATAL_FAILURE(enter(folder, "Documents"));
    ASSERT_NO_FATAL_FAILURE(clickGridSpace(folder));
    delegate->pasteMenuItem()->trigger();
    EXPECT_TRUE(bannerTexts(folder).contains(LocalizedText("Paste_NothingCopied"))) << bannerTexts(folder).join("|").toStdString();
    EXPECT_TRUE(folder->promptDic().isEmpty());
}

TEST_F(MainViewRoadsTest, APastedCopyTheServiceRenamesTakesItsName)
{
    // A file with the same name already sits in Documents, so pasting Welcome.txt there makes the
    // service rename the copy.
    dropbox()->addFileWithContent("/Documents/Welcome.txt", "older", "2024-01-01T00:00:00Z");
    CLXLowAllCloudViewController* folder = openDropbox();
    ASSERT_NE(folder, nullptr);
    ASSERT_NO_FATAL_FAILURE(clickTile(folder, "Welcome.txt"));
    delegate->copyMenuItem()->trigger();
    ASSERT_NO_FATAL_FAILURE(enter(folder, "Documents"));
    // Counts the rows before the paste. The wait then expects exactly one more row and no pending
    // prompt.
    const qsizetype before = folder->dataSourAryM().size();
    ASSERT_NO_FATAL_FAILURE(clickGridSpace(folder));
    delegate->pasteMenuItem()->trigger();
    ASSERT_TRUE(waitUntil([&] { return folder->dataSourAryM().size() == before + 1 && folder->promptDic().isEmpty(); }));
    const auto copy = dropbox()->entryAt("/Documents/Welcome (1).txt");
    ASSERT_TRUE(copy.has_value());
    // The new row is the service's copy: its name and id.
    const CLXDriveModelPtr row = folder->dataSourAryM().last();
    EXPECT_EQ(row->fileName(), "Welcome (1).txt");
    // The display name is the file name without its extension.
    EXPECT_EQ(row->displayName(), "Welcome (1)");
    EXPECT_EQ(row->itemIDOrPath(), QString::fromStdString(copy->id));
    EXPECT_EQ(row->filePath(), "/Documents/Welcome (1).txt");
    QStringList names;
    for (const auto& m : folder->dataSourAryM())
        names << m->fileName();
    // Only the pre-existing Welcome.txt keeps that name; the pasted copy must not also show under
    // it.
    EXPECT_EQ(names.count("Welcome.txt"), 1);
}

TEST_F(MainViewRoadsTest, ARenamedPastedRowIsReportedUnderItsDriveAndTheCopysID)
{
    CLXLowAllCloudViewController* folder = openDropbox();
    ASSERT_NE(folder, nullptr);
    ASSERT_NO_FATAL_FAILURE(clickTile(folder, "Welcome.txt"));
    delegate->copyMenuItem()->trigger();
    ASSERT_NE(makeFolder(folder, "Fresh"), nullptr);
    ASSERT_TRUE(waitUntil([&] { return exists("dropbox", "/Fresh"); }));
    ASSERT_NO_FATAL_FAILURE(enter(folder, "Fresh"));
    ASSERT_NO_FATAL_FAILURE(clickGridSpace(folder));
    delegate->pasteMenuItem()->trigger();
    ASSERT_TRUE(waitUntil([&] {
        const auto row = named(folder->dataSourAryM(), "Welcome.txt");
        return row && !row->isForbiddden() && folder->promptDic().isEmpty();
    }));
    const auto copy = dropbox()->entryAt("/Fresh/Welcome.txt");
    ASSERT_TRUE(copy.has_value());

    // The pasted row renamed in place: the account server hears of the change, and History
    // records it, under its drive and the copy's id.
    const std::string reports = std::string(fakecloud::AccountServer::kApiPrefix) + "/synchronize/.*";
    // Requests are cleared first, so only reports caused by the rename below are counted.
    emulator.cloud().clearRequests();
    ASSERT_TRUE(waitUntil([&] {
        // Rename is asked for again on each poll until the page enters its rename state, for the
        // row that the paste created.
        folder->rename(CLXActionSender::forItem(named(folder->dataSourAryM(), "Welcome.txt")));
        return folder->isRenameing();
    }));
    QLineEdit* field = folder->nameField();
    ASSERT_NE(field, nullptr);
    field->setText("Greeting");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return exists("dropbox", "/Fresh/Greeting.txt") && named(folder->dataSourAryM(), "Greeting.txt"); }));
    ASSERT_TRUE(waitUntil([&] { return !emulator.cloud().requestsTo(reports).empty(); }));
    const auto sent = emulator.cloud().requestsTo(reports);
    // Exactly one report, sent to the dropbox drive's path, carrying the copy's id and marked as a
    // file.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front().path, std::string(fakecloud::AccountServer::kApiPrefix) + "/synchronize/" + driveOf("dropbox").toStdString());
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(sent.front().body)).object();
    EXPECT_EQ(body.value("path_id").toString().toStdString(), copy->id);
    EXPECT_FALSE(body.value("is_folder").toBool());
    EXPECT_EQ(named(folder->dataSourAryM(), "Greeting.txt")->itemIDOrPath().toStdString(), copy->id);
    // Finds the History entry whose path_id is the copy's id; it gives an empty object while there
    // is none, and the wait polls on that.
    auto recorded = [&] {
        for (const QJsonObject& entry : emulator.content().entries(user.email, fakecloud::ContentService::kHistory)) {
            if (entry.value("path_id").toString().toStdString() == copy->id)
                return entry;
        }
        return QJsonObject();
    };
    ASSERT_TRUE(waitUntil([&] { return !recorded().isEmpty(); }));
    EXPECT_EQ(recorded().value("drive_id").toString(), driveOf("dropbox"));
    EXPECT_EQ(recorded().value("name").toString(), "Greeting.txt");
    EXPECT_FALSE(recorded().value("is_folder").toBool());
}

TEST_F(MainViewRoadsTest, HistoryKeepsOneEntryForAFolderUploadedIntoAgain)
{
    // Every history entry the hub has been answered for, counted as the replies come.
    int recorded = 0;
    NotificationObservers watch;
    watch.add(CloudHubNotification::HomePageHistoryReload, [&](const Notification&) { ++recorded; });
    CLXLowAllCloudViewController* folder = openDropbox();
    ASSERT_NE(folder, nullptr);
    // A new folder, then a file uploaded into it; then one into Documents, which the
    // history already lists.
    ASSERT_NE(makeFolder(folder, "P"), nullptr);
    ASSERT_TRUE(waitUntil([&] { return dropbox()->entryAt("/P").has_value(); }));
    for (const QString name : {"P", "Documents"}) {
        SCOPED_TRACE(name.toStdString());
        // Returns to the root through trail button 1 unless the page is already there. After
        // makeFolder it already is, so the first pass skips this.
        if (folder->doubleclickCount() != 1)
            folder->pathButtonClick(folder->allPathBtnDic().value(1));
        ASSERT_TRUE(waitUntil([&] { return named(folder->dataSourAryM(), name) && !folder->isLoading(); }));
        ASSERT_NO_FATAL_FAILURE(enter(folder, name));
        const QString file = name + ".txt";
        localFile(file);
        folder->uploadFile();
        ASSERT_NO_FATAL_FAILURE(chooseLocalFile(file));
        // Each upload is given time to finish before the next folder is entered, so the two
        // uploads do not overlap.
        ASSERT_TRUE(waitUntil([&] { return uploadFinished(file); }));
    }
    // The folder made, and each folder uploaded into: three entries sent and answered.
    const std::string added = std::string(fakecloud::AccountServer::kApiPrefix) + "/history/" + driveOf("dropbox").toStdString();
    ASSERT_TRUE(waitUntil([&] {
        const auto paths = emulator.content().rawPaths();
        // Three history requests: creating P, then one upload into P and one into Documents. The
        // hub must also have been answered three times.
        return std::count(paths.begin(), paths.end(), added) == 3 && recorded == 3;
    }));

    main->gotoHistoryFileView();
    auto* history = qobject_cast<CLXContentListPage*>(page->currentPage());
    ASSERT_NE(history, nullptr);
    auto shown = [&](const QString& name) {
        int count = 0;
        for (const auto& row : history->listViewController()->dataSourAryM())
            count += row && row->driveType() == "dropbox" && row->fileName() == name;
        return count;
    };
    // What the hub holds, and then the server's list once more.
    for (const char* road : {"the hub's list", "the server's list"}) {
        SCOPED_TRACE(road);
        ASSERT_TRUE(waitUntil([&] { return shown("P") > 0 && !CLXCloudManager::singleton().isLoadingHistory(); }));
        // Exactly one row each for P and Documents, although Documents was already in the history
        // before the upload.
        EXPECT_EQ(shown("P"), 1);
        EXPECT_EQ(shown("Documents"), 1);
        history->reloadData();
    }
}

TEST_F(MainViewRoadsTest, AStarFromAnItemsOwnButtonShowsOnItAtOnce)
{
    CLXLowAllCloudViewController* folder = openDropbox();
    ASSERT_NE(folder, nullptr);
    ASSERT_NO_FATAL_FAILURE(enter(folder, "Photos"));
    const QImage hollow = Bundle::imageNamed("list_star");
    const QImage filled = Bundle::imageNamed("list_starComplete");
    // An item counts as starred when the hub's star array holds an entry with the same
    // itemIDOrPath.
    auto starred = [](const CLXDriveModelPtr& item) {
        for (const auto& star : CLXCloudManager::singleton().starAry()) {
            if (star && star->itemIDOrPath() == item->itemIDOrPath())
                return true;
        }
        return false;
    };
    struct Case {
        const char* name;
        int view;
        const char* file;
    };
    // View 0 is the list, where the star is in the row's cell; view 1 is the grid, where it is the
    // first button of the tile tool strip.
    for (const Case& c : {Case{"list row", 0, "Meadow.png"}, Case{"grid tile", 1, "Sunrise.jpg"}}) {
        SCOPED_TRACE(c.name);
        folder->showViewMode(c.view);
        const CLXDriveModelPtr item = named(folder->dataSourAryM(), c.file);
        ASSERT_NE(item, nullptr);
        const int row = int(folder->dataSourAryM().indexOf(item));
        // The star button of the item under the pointer, as the page now shows it.
        auto starButton = [&]() -> CLXToolBarButton* {
            if (c.view == 0) {
                CLXCustomTableView* table = folder->itemTableView();
                table->layoutRowViews();
                auto* cell = qobject_cast<CLXFileTableCellView*>(table->viewAtRow(row));
                return cell ? cell->collectionBtn() : nullptr;
            }
            CLXLowCloudItemView* strip = folder->tileToolView();
            return strip->isVisible() && strip->model() == item ? strip->buttons().first() : nullptr;
        };
        // The pointer rests over the item, whose buttons show.
        if (c.view == 0) {
            CLXCustomTableView* table = folder->itemTableView();
            ASSERT_TRUE(waitUntil([&] { return table->viewAtRow(row) != nullptr; }));
            uitest::moveTo(table->viewport(), table->visualRect(table->model()->index(row, 0)).center());
        } else {
            CLXBlankDraggableCollectionView* grid = folder->collectionView();
            ASSERT_TRUE(waitUntil([&] { return grid->model()->rowCount() > row; }));
            uitest::moveTo(grid->viewport(), grid->visualRect(grid->model()->index(row, 0)).center());
        }
        CLXToolBarButton* button = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (button = starButton()) && button->isVisible(); }));
        // Before any click, the button's image must match the hub's current state: filled when
        // starred, hollow otherwise.
        ASSERT_EQ(button->mouseExitedImage(), starred(item) ? filled : hollow);

        // Twice from the same button (the demonstration starred Sunrise.jpg, not Meadow.png):
        // each change shows once the hub has its answer.
        for (int round = 0; round < 2; ++round) {
            // Each round flips the state. Example: Meadow.png starts unstarred, so round 0 stars
            // it and round 1 removes the star; Sunrise.jpg goes the other way.
            const bool star = !starred(item);
            SCOPED_TRACE(star);
            click(button, button->rect().center());
            ASSERT_TRUE(waitUntil([&] { return starred(item) == star && folder->promptDic().isEmpty(); }));
            // The button is fetched again after the change instead of reusing the clicked one, so
            // the check reads the button the page now shows.
            button = starButton();
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->mouseExitedImage(), star ? filled : hollow);
        }
    }
}

TEST_F(MainViewRoadsTest, AnUploadFromTheTargetDialogJoinsItsFoldersCachedListingOnly)
{
    // The root is listed and kept; the page shows a folder below it.
    CLXLowAllCloudViewController* folder = openDropbox();
    ASSERT_NE(folder, nullptr);
    // Entering Documents makes the shown folder differ from the root, which is where the upload
    // goes.
    ASSERT_NO_FATAL_FAILURE(enter(folder, "Documents"));

    ASSERT_NO_FATAL_FAILURE(uploadFromHistory("road.txt", "dropbox"));
    ASSERT_TRUE(waitUntil([&] { return dropbox()->entryAt("/road.txt").has_value() && uploadFinished("road.txt"); }));
    // The kept listing of the root takes it; the folder shown, another, does not.
    EXPECT_TRUE(waitUntil([&] { return named(folder->tempDic().value(1), "road.txt") != nullptr; }));
    EXPECT_FALSE(named(folder->dataSourAryM(), "road.txt"));
    EXPECT_FALSE(named(folder->tempDic().value(2), "road.txt"));

    // Back on the cloud, up to the root through the trail: the kept listing has it.
    main->gotoBindCloudView(driveOf("dropbox"));
    ASSERT_EQ(page->currentPage(), folder);
    // Trail button 1 goes back to the root at once (depth 1), and the row must then come from the
    // kept listing without a reload.
    folder->pathButtonClick(folder->allPathBtnDic().value(1));
    ASSERT_EQ(folder->doubleclickCount(), 1);
    EXPECT_TRUE(waitUntil([&] {
        return named(folder->dataSourAryM(), "Welcome.txt") && named(folder->dataSourAryM(), "road.txt");
    }));
}

TEST_F(MainViewRoadsTest, EditingAScheduledTaskKeepsItScheduledAndOffersNoRunNow)
{
    CLXSyncTransferViewController* tasks = showTaskList();
    ASSERT_NE(tasks, nullptr);
    std::shared_ptr<CLXOfflineTaskEntity> weekly;
    // Picks the demonstration's weekly task by name; if several share the name, the last one wins.
    for (const auto& task : tasks->syncTaskAryM()) {
        if (task->taskName == "Weekly photo backup")
            weekly = task;
    }
    ASSERT_NE(weekly, nullptr);
    CLXSyncAlertViewController* editor = editScheduled(tasks, weekly.get());
    ASSERT_NE(editor, nullptr);
    // An existing schedule opens with the scheduled-time option selected.
    EXPECT_TRUE(editor->settingTimeButton()->isSelected());
    // Now is not there to choose: neither by itself nor through a channel that runs at once.
    EXPECT_FALSE(editor->imediateLyButton()->isEnabled());
    // Clicking the disabled run-now button must not select it.
    QTest::mouseClick(editor->imediateLyButton(), Qt::LeftButton);
    EXPECT_FALSE(editor->imediateLyButton()->isSelected());
    // Channel 2 may be selected, but it must not switch the editor to run-now.
    QTest::mouseClick(editor->syncItemView(2), Qt::LeftButton);
    EXPECT_TRUE(editor->syncItemView(2)->isSelected());
    EXPECT_FALSE(editor->imediateLyButton()->isSelected());
    // Going back to channel 1 keeps the scheduled-time option selected.
    QTest::mouseClick(editor->syncItemView(1), Qt::LeftButton);
    EXPECT_TRUE(editor->settingTimeButton()->isSelected());

    // Done: the change keeps the schedule, on the server and in the list.
    emulator.tasks().clearCalls();
    QTest::mouseClick(editor->syncSettingAlertOkBtn(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !emulator.tasks().callsWith("PATCH").empty(); }));
    const auto patch = emulator.tasks().callsWith("PATCH").front();
    // The PATCH keeps the weekly frequency and sends a time; the stored schedule for the task's
    // secondID must still be weekly and waiting.
    EXPECT_EQ(patch.body.value("frequency").toString(), "week");
    EXPECT_FALSE(patch.body.value("execute_time").toString().isEmpty());
    const auto schedule = emulator.tasks().schedule(weekly->secondID.toStdString());
    ASSERT_TRUE(schedule.has_value());
    EXPECT_EQ(schedule->value("frequency").toString(), "week");
    EXPECT_EQ(schedule->value("status").toString(), "waiting");
}
