/*
 * Runs a scripted demonstration scene, picked by an environment variable, and ends it with a PNG
 * grab of the whole primary screen and an application exit code. start checks the name against a
 * fixed list and, for most scenes, starts a timer that keeps hiding update offers. Half a second
 * later it creates one scene object, parented to the AppDelegate, and it also arms a 60-second
 * timer that ends the run as failed. Each scene signs in or opens a menu window, then polls on a
 * QTimer until the widgets it waits for reach the wanted state, and then calls finish. FolderScene
 * re-runs an optional SceneMoment at every tick until it returns true, and runs an optional
 * one-shot Moment after painting.
 */
#include "ui/shell/DemoScene.h"

#include "ui/share/CLXShareAlertViewController.h"
#include "core/CloudCategory.h"

#include "CloudAPI/BaseDrive.h"
#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "SoftUpdate/CLXLogManager.h"
#include "core/ProviderDescriptor.h"
#include "hub/CLXCloudEntity.h"
#include "hub/CLXCloudManager.h"
#include "hub/CLXDriveDelegate.h"
#include "platform/NotificationCenter.h"
#include "core/ProviderDescriptor.h"
#include "ui/controls/CLXBorderRectAndColorView.h"
#include "ui/controls/CLXCheckButton.h"
#include "ui/controls/CLXFolderTreeModel.h"
#include "ui/controls/CLXOutlineView.h"
#include "ui/controls/CLXGridientButton.h"
#include "ui/controls/CLXSelectedButton.h"
#include "ui/controls/CLXSyncOutCellView.h"
#include "ui/controls/CLXTextLinkButton.h"
#include "ui/dialogs/CLXAlertSuperView.h"
#include "ui/dialogs/CLXMoveAlertViewController.h"
#include "ui/dialogs/CLXPreviewWindowController.h"
#include "ui/dialogs/CLXUploadAlertViewController.h"
#include "ui/folder/CLXLowAllCloudViewController.h"
#include "ui/home/CLXHomeFileViewController.h"
#include "ui/home/CLXHomePageViewController.h"
#include "ui/home/CLXHomeTileCard.h"
#include "ui/mainpage/CLXMainPageViewController.h"
#include "ui/search/CLXSearchView.h"
#include "ui/shell/AppDelegate.h"
#include "ui/shell/CLXMainViewController.h"
#include "ui/mainpage/CLXMainPageViewController.h"
#include "ui/transfers/CLXSyncTransferViewController.h"
#include "ui/transfers/SyncTaskCellViews.h"
#include "ui/transfers/CLXTransferViewController.h"
#include "ui/pages/CLXBlankDraggableCollectionView.h"
#include "ui/pages/CLXSortMenuView.h"
#include "ui/search/CLXLowSearchCloudViewController.h"
#include "ui/sidebar/CLXDrawOneImageBtn.h"
#include "ui/sidebar/CLXMainNavigationView.h"
#include "ui/sidebar/CLXMenuButton.h"
#include "ui/windows/CLXSendLogWindowController.h"
#include "ui/windows/CLXUpgradeWindowController.h"
#include "ui/sync/CLXSyncAlertViewController.h"
#include "ui/sync/SyncDemoMoments.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

void log(const QString& line)
{
    // Every line gets the same prefix, so the scene's steps can be picked out of the shared info
    // log.
    CLXLogManager::singleton().writeInfoLog(QStringLiteral("demo scene: ") + line);
}

// Hides the update offers on screen; true when there was one.
bool hideUpdateOffers()
{
    // Walks the descendants of every top-level window and hides each visible
    // CLXUpgradeWindowController it finds, so offers in several windows all go in one call.
    bool hidden = false;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (auto* offer : top->findChildren<CLXUpgradeWindowController*>()) {
            if (offer->isVisible()) {
                offer->hide();
                hidden = true;
            }
        }
    }
    return hidden;
}

void finish(const QString& screenshotPath, bool ok)
{
    // With no screenshot path there is nothing to write and nothing exits, so every scene's finish
    // call, and the 60-second timer, are no-ops in that case.
    if (screenshotPath.isEmpty())
        return;
    // An update offer that came at the last moment: hidden, then pictured once the
    // window beneath is drawn.
    if (ok && DemoScene::requested() != QLatin1String("update-dialog") && hideUpdateOffers()) {
        // finish calls itself again after 500 ms with ok true, and keeps doing so until a pass
        // finds no visible offer; only then is the screen grabbed. A run already failed (ok false)
        // skips this and exits at once.
        QTimer::singleShot(500, qApp, [screenshotPath] { finish(screenshotPath, true); });
        return;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    // grabWindow(0) takes the whole primary screen, not just the application window. ok false, a
    // missing screen or a failed save all leave saved false.
    const bool saved = ok && screen && screen->grabWindow(0).save(screenshotPath, "PNG");
    log(saved ? QStringLiteral("screenshot written") : QStringLiteral("screenshot failed"));
    // Exit code 0 only when the PNG was written; a scene that reported failure, or a failed grab,
    // gives 1.
    QCoreApplication::exit(saved ? 0 : 1);
}

// Signs the demonstration's user in; a refused sign-in ends the run without a picture.
void signInDemoUser(NotificationObservers& observers, const QString& screenshotPath)
{
    // The error observer is registered before loginAccount is called, so an error reported during
    // that call is still caught; it goes into the caller's observer set.
    observers.add(CloudHubNotification::AccountLoginErrored, [screenshotPath](const Notification&) {
        log(QStringLiteral("sign-in failed"));
        finish(screenshotPath, false);
    });
    // The email and password come from two environment variables; the three trailing arguments are
    // passed as false, an empty string and false.
    CLXCloudManager::singleton().loginAccount(qEnvironmentVariable("NUBELINK_DEMO_EMAIL"),
                                              qEnvironmentVariable("NUBELINK_DEMO_PASSWORD"), false, QString(), false);
}

// Lists the drive's top folder and starts downloading its first folder.
class TransferScene : public QObject, public CLXDriveDelegate {
public:
    // untilDone: pictured once the download has finished, in the completed list.
    // after: "paused" pictures the download paused from its row; "cancelled" pauses,
    // resumes and removes it, and pictures the list once its partial files are gone.
    TransferScene(AppDelegate& delegate, QString screenshotPath, bool untilDone = false, QString after = {})
        : QObject(&delegate), m_delegate(&delegate), m_screenshotPath(std::move(screenshotPath)),
          m_after(std::move(after)), m_untilDone(untilDone)
    {
        // signedIn is hooked before signInDemoUser starts the login, so a success reported
        // straight away is not missed.
        m_observers.add(CloudHubNotification::AccountLoginSuccessed, [this](const Notification&) { signedIn(); });
        signInDemoUser(m_observers, m_screenshotPath);
    }

    // Called from the RefreshLoginCloud handler in signedIn with a one-row listing that holds the
    // hand-built /Photos folder. It takes the first folder row; a missing transfer view, folder or
    // manager fails the run.
    void loadDriveComplete(const QVariantList& list, DriveEvent) override
    {
        CLXMainViewController* main = m_delegate ? m_delegate->mainViewController() : nullptr;
        CLXTransferViewController* transfers = main ? main->transferViewController() : nullptr;
        CLXDriveModelPtr folder;
        // Only the first folder row is kept; the !folder test skips every later one.
        for (const auto& row : DriveResultList::rowsOf(list)) {
            if (row->isFolder() && !folder)
                folder = row;
        }
        if (!transfers || !folder || !m_manager) {
            log(QStringLiteral("nothing to download"));
            finish(m_screenshotPath, false);
            return;
        }
        // Every transfer scene downloads into the same fixed folder under the system temp
        // directory.
        folder->setDownloadPath(QDir::temp().filePath(QStringLiteral("nubelink-demo-downloads")));
        if (!m_after.isEmpty())
            QDir(folder->downloadPath()).removeRecursively();  // the scene's own folder: no earlier run's files
        // mkpath recreates the folder after the wipe, and does nothing when it is already there.
        QDir().mkpath(folder->downloadPath());
        // The row must carry the drive's ID and type before the transfer list and the manager see
        // it.
        folder->setDriveID(m_manager->baseDrive()->driveID());
        folder->setDriveType(m_manager->baseDrive()->driveType());
        // What a page does: the transfer list first, then the manager.
        transfers->addNewDownloadAry(TransferItems{folder});
        m_manager->downloadItems({folder});
        // The transfer pane comes up on its download tab, so the picture shows the running item.
        main->showTransferView();
        transfers->switchView(transfers->downLoadBtn);
        // Stored before the poll starts: the timer, stepAfter and leftovers all read it, and the
        // RefreshLoginCloud handler checks it so a download starts only once.
        m_folder = folder;
        QTimer* poll = new QTimer(this);
        // 100 ms poll owned by the scene; it is stopped, not deleted, once the run has an outcome.
        poll->start(100);
        connect(poll, &QTimer::timeout, this, [this, poll] {
            // Each state change is logged once, not at every tick.
            if (m_folder->state() != m_lastState) {
                m_lastState = m_folder->state();
                log(QStringLiteral("folder state %1").arg(quint64(m_lastState)));
            }
            // A failed download ends the run at once with exit code 1.
            if (m_folder->state() == TransferState::DownloadFailed) {
                poll->stop();
                finish(m_screenshotPath, false);
                return;
            }
            // Done before it could be caught under way: the completed list shows it.
            if (m_folder->state() == TransferState::Downloaded) {
                CLXMainViewController* shown = m_delegate ? m_delegate->mainViewController() : nullptr;
                CLXTransferViewController* list = shown ? shown->transferViewController() : nullptr;
                // switchView runs at each tick until transferType() reports 2.
                if (list && list->transferType() != 2)
                    list->switchView(list->completeBtn);
                // Five ticks after the state first reads Downloaded, about half a second, pass
                // before the grab.
                if (++m_ticks < 5)
                    return;
                poll->stop();
                finish(m_screenshotPath, true);
                return;
            }
            // For the paused or cancelled scripts the poll only drives stepAfter, which returns
            // true once it has called finish.
            if (!m_after.isEmpty()) {
                if (stepAfter())
                    poll->stop();
                return;
            }
            // With the trace variable set, every tick logs the progress and its text.
            if (qEnvironmentVariableIsSet("NUBELINK_DEMO_TRACE"))
                log(QStringLiteral("folder at %1% (%2)").arg(m_folder->progress()).arg(m_folder->currentProgressStr()));
            // Well under way, and painted.
            if (m_untilDone || m_folder->progress() < 20 || ++m_ticks < 3)
                return;
            // Because of short-circuiting, m_ticks counts only ticks at 20% or more. For the plain
            // transfers scene the grab comes on the third such tick, about 0.3 s after progress
            // first reaches 20%. transfers-done never gets here and ends through the Downloaded
            // branch.
            poll->stop();
            log(QStringLiteral("folder download at %1%").arg(int(m_folder->progress())));
            finish(m_screenshotPath, m_folder->state() != TransferState::DownloadFailed);
        });
    }

    void loadDriveDataFail(const QVariantList&, DriveEvent event) override
    {
        // Each failed listing is logged with its event number.
        log(QStringLiteral("listing failed (event %1)").arg(int(event)));
        // The drive may still be settling after the sign-in: a few more tries.
        if (++m_tries < 10 && m_manager) {
            QTimer::singleShot(500, this, [this] { m_manager->recursiveDirectoryContentsDics(QStringLiteral("0"), false); });
            return;
        }
        finish(m_screenshotPath, false);
    }

private:
    // The partial files and resume records left in the download folder.
    int leftovers() const
    {
        // Counts files in the download folder and all its subfolders, hidden ones included, whose
        // names end in either suffix; the cancelled script waits for this to reach zero.
        int n = 0;
        QDirIterator it(m_folder->downloadPath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString name = it.next();
            n += name.endsWith(QLatin1String(".kwp-downloading")) || name.endsWith(QLatin1String(".kwp-resume")) ? 1 : 0;
        }
        return n;
    }

    // Pause (and for "cancelled" resume and remove) from the list's own roads; true
    // once pictured.
    bool stepAfter()
    {
        CLXMainViewController* main = m_delegate ? m_delegate->mainViewController() : nullptr;
        CLXTransferViewController* transfers = main ? main->transferViewController() : nullptr;
        if (!transfers)
            return false;
        // Pause, resume and remove go through the TransferCenter the list itself uses, as the row
        // buttons would.
        TransferCenter* center = transfers->transferCenter();
        const TransferState state = m_folder->state();
        switch (m_stage) {
        case 0:
            // Waits for the download to be running and at least 5% in before pausing it.
            if (state == TransferState::Downloading && m_folder->progress() >= 5) {
                center->pauseDownload(m_folder);
                m_stage = 1;
            }
            return false;
        case 1:
            // Nothing more happens until the pause has taken effect.
            if (state != TransferState::DownloadPaused)
                return false;
            if (m_after == QLatin1String("paused")) {
                // For paused, five ticks in the paused state, about half a second, pass before the
                // picture.
                if (++m_ticks < 5)
                    return false;
                log(QStringLiteral("paused at %1%, %2 partial files").arg(int(m_folder->progress())).arg(leftovers()));
                finish(m_screenshotPath, true);
                return true;
            }
            // For cancelled the download is resumed at once; m_ticks is still zero here because
            // the paused branch never ran.
            center->resumeDownload(m_folder);
            m_stage = 2;
            return false;
        case 2:
            // Eight ticks in the Downloading state after the resume (0.8 s) before the item is
            // removed.
            if (state != TransferState::Downloading || ++m_ticks < 8)
                return false;
            log(QStringLiteral("removing the download at %1%, %2 partial files").arg(int(m_folder->progress())).arg(leftovers()));
            center->removeItem(TransferListKind::Download, m_folder);
            // Reset so that the wait for leftovers has its own count.
            m_ticks = 0;
            m_stage = 3;
            return false;
        default:
            // Waits until the partial files are gone or 50 more ticks, about five seconds, have
            // passed. The run passes only when none are left.
            if (leftovers() > 0 && ++m_ticks < 50)
                return false;
            log(QStringLiteral("cancelled: state %1, %2 partial files left").arg(quint64(state)).arg(leftovers()));
            finish(m_screenshotPath, leftovers() == 0);
            return true;
        }
    }

    void signedIn()
    {
        if (!m_delegate)
            return;
        // The frame change comes first; a missing session, or one with no drives, fails the run.
        m_delegate->changeWindowFrame(false);
        CLXCloudManager& hub = CLXCloudManager::singleton();
        const auto session = hub.driveManager();
        if (!session || session->driveArray().empty()) {
            finish(m_screenshotPath, false);
            return;
        }
        // The Dropbox drive when there is one (the demonstration paces its downloads).
        std::shared_ptr<BaseDrive> drive = session->driveArray().front();
        // Starts from the first drive and replaces it with each drive of ProviderKind::Dropbox, so
        // the last such drive wins when there are several.
        for (const auto& candidate : session->driveArray()) {
            const ProviderDescriptor* row = ProviderRegistry::findDriveType(candidate->driveType());
            if (row && row->kind == ProviderKind::Dropbox)
                drive = candidate;
        }
        // The hub's manager for the chosen drive; without one the run fails.
        m_manager = hub.getCloudManager(drive);
        if (!m_manager) {
            finish(m_screenshotPath, false);
            return;
        }
        // Once the drive's account call is through, its token is the one the sign-in settled on.
        const void* expected = drive.get();
        m_observers.add(CloudHubNotification::RefreshLoginCloud, [this, expected](const Notification& note) {
            // A set m_folder means the download has already started, so later refreshes do
            // nothing.
            if (note.sender != expected || m_folder)
                return;
            // The demonstration's photo folder.
            auto folder = std::make_shared<CLXDriveModel>();
            folder->setItemIDOrPath(QStringLiteral("/Photos"));
            folder->setFileName(QStringLiteral("Photos"));
            folder->setIsFolder(true);
            loadDriveComplete(DriveResultList::fromRows({folder}), DriveEvent::FolderListing);
        });
    }

    QPointer<AppDelegate> m_delegate;
    QString m_screenshotPath;
    NotificationObservers m_observers;
    // The chosen drive's manager; loadDriveComplete and the listing retries need it.
    std::shared_ptr<CLXBaseManager> m_manager;
    std::shared_ptr<CLXDriveDelegate> m_self;
    // The row being downloaded; the poll and stepAfter read its state and progress.
    CLXDriveModelPtr m_folder;
    // Empty for a plain download, or "paused" or "cancelled" (the scene name without its prefix)
    // for a stepAfter script.
    QString m_after;
    // stepAfter's position: 0 waits to pause, 1 waits for the pause, 2 waits after the resume, and
    // 3 waits for the files to clear.
    int m_stage = 0;
    // Shared by the Downloaded wait, the plain wait and stepAfter's stages; stage 2 resets it
    // before stage 3.
    int m_ticks = 0;
    int m_tries = 0;
    // Last logged state, so a change is logged only once.
    TransferState m_lastState = TransferState::Idle;
    // true for transfers-done, which waits for Downloaded rather than for 20%.
    bool m_untilDone = false;
};

// A step run on the folder view once its folder shows, again at each tick until it
// says its moment is on screen.
using SceneMoment = std::function<bool(CLXLowAllCloudViewController* view)>;

// Signs in and shows the first cloud's folder view in grid or list form, after
// entering the folders of enter one after another (double clicks), then waits for
// the moment, if any.
class FolderScene : public QObject {
public:
    // Run once the view is painted, before the picture.
    using Moment = std::function<void(CLXMainViewController*, CLXLowAllCloudViewController*)>;

    // Owned by the delegate as its QObject parent. enter is used front to back, one folder per
    // tick.
    FolderScene(AppDelegate& delegate, QString screenshotPath, bool list, QStringList enter = {},
                SceneMoment moment = {}, Moment once = {})
        : QObject(&delegate), m_delegate(&delegate), m_screenshotPath(std::move(screenshotPath)), m_list(list),
          m_enter(std::move(enter)), m_moment(std::move(moment)), m_once(std::move(once))
    {
        // Only the failure path of the sign-in is hooked; success shows up to the 200 ms poll as a
        // main view that now exists.
        signInDemoUser(m_observers, m_screenshotPath);
        auto* poll = new QTimer(this);
        poll->start(200);
        connect(poll, &QTimer::timeout, this, [this, poll] {
            CLXMainViewController* main = m_delegate ? m_delegate->mainViewController() : nullptr;
            // chooseFirstCloud is retried at each tick until it finds a drive with a manager;
            // m_chosen then stops it.
            if (main && !m_chosen)
                chooseFirstCloud(main);
            // findChild searches the main view's whole subtree and returns the first folder view
            // it meets.
            CLXLowAllCloudViewController* view =
                main ? main->findChild<CLXLowAllCloudViewController*>() : nullptr;
            // The step may have put another page over the folder view: only time counts then.
            if (m_onceDone) {
                // After the one-shot step m_ticks starts again at 10 and the grab comes at 40: 30
                // more ticks, six seconds at 200 ms, whatever is on screen.
                if (++m_ticks < 40)
                    return;
                poll->stop();
                finish(m_screenshotPath, true);
                return;
            }
            // Nothing happens until the folder view exists, is visible and has finished loading.
            if (!view || !view->isVisible() || view->isLoading())
                return;
            // The drive may still be settling after the sign-in: a few more tries.
            if (view->content() == CLXLowAllCloudViewController::Content::NoData && view->currentFaileEnum() == 1
                && ++m_tries < 10) {
                // An empty view with currentFaileEnum 1 is reloaded, at most nine times; after
                // that the tick carries on with whatever is shown.
                log(QStringLiteral("listing failed, trying again"));
                view->reload();
                return;
            }
            // Each name is entered with a double click on its row, and the tick ends there, so the
            // next tick sees the new folder once it has loaded. A name with no matching folder
            // fails the run.
            if (!m_enter.isEmpty()) {
                for (const auto& row : view->dataSourAryM()) {
                    if (row && row->isFolder() && row->fileName() == m_enter.first()) {
                        log(QStringLiteral("entering ") + m_enter.first());
                        m_enter.removeFirst();
                        view->collectionViewDoubleClick(row);
                        return;
                    }
                }
                log(QStringLiteral("no folder ") + m_enter.first());
                poll->stop();
                finish(m_screenshotPath, false);
                return;
            }
            // List scenes switch a grid view with showViewMode(0); a view already out of the grid
            // form is left as it is.
            if (m_list && view->content() == CLXLowAllCloudViewController::Content::Grid)
                view->showViewMode(0);
            // A moment that returns false keeps the scene waiting, and m_ticks does not move
            // meanwhile.
            if (m_moment && !m_moment(view))
                return;
            // Painted, with the thumbnails that came.
            if (++m_ticks < 10)
                return;
            // On the tenth counted tick, two seconds, the one-shot step runs. It is cleared so it
            // never runs twice, and from then on only time counts.
            if (m_once) {
                m_once(main, view);
                m_once = {};
                m_onceDone = true;
                m_ticks = 10;
                return;
            }
            poll->stop();
            // With no one-shot step, the run passes only when the folder view shows something
            // other than NoData.
            finish(m_screenshotPath, view->content() != CLXLowAllCloudViewController::Content::NoData);
        });
    }

private:
    // What a click on the cloud's sidebar button does.
    void chooseFirstCloud(CLXMainViewController* main)
    {
        // Builds a fresh entity for the first drive and hands it to cloudNavigationSwitch. While
        // there is no drive, or no manager for it, it returns with m_chosen still false, so the
        // next tick tries again.
        CLXCloudManager& hub = CLXCloudManager::singleton();
        const auto session = hub.driveManager();
        if (!session || session->driveArray().empty())
            return;
        std::shared_ptr<BaseDrive> drive = session->driveArray().front();
        if (!hub.getCloudManager(drive))
            return;
        auto entity = std::make_shared<CLXCloudEntity>();
        CLXCloudEntity::setDriveDefultImage(*drive, *entity);
        m_chosen = true;
        main->cloudNavigationSwitch(entity);
    }

    QPointer<AppDelegate> m_delegate;
    QString m_screenshotPath;
    bool m_list = false;
    QStringList m_enter;
    // Checked at every tick until it first returns true; it may keep state of its own in captured
    // shared pointers.
    SceneMoment m_moment;
    // Cleared after its one run; m_onceDone then switches the poll to the timed wait.
    Moment m_once;
    bool m_onceDone = false;
    bool m_chosen = false;
    NotificationObservers m_observers;
    int m_tries = 0;
    int m_ticks = 0;
};

// Linear search by exact file name, skipping null rows; the first match wins, and nullptr means
// there was none.
CLXDriveModelPtr rowNamed(const QList<CLXDriveModelPtr>& rows, const QString& name)
{
    for (const auto& row : rows) {
        if (row && row->fileName() == name)
            return row;
    }
    return nullptr;
}

// The preview of "Sunrise.jpg", loaded.
// The task pane opened on a tab, once that tab's list has come.
SceneMoment taskMoment(int tab)
{
    // step lives behind a shared_ptr, so its count survives between ticks and is shared by every
    // copy of the closure.
    auto step = std::make_shared<int>(0);
    return [tab, step](CLXLowAllCloudViewController* view) {
        // The main page is looked up from the folder view's window at each call. With no page or
        // no sync list the moment counts as on screen.
        auto* page = view->window()->findChild<CLXMainPageViewController*>();
        auto* list = page ? qobject_cast<CLXSyncTransferViewController*>(page->syncTransferList()) : nullptr;
        if (!list)
            return true;
        // The first call opens the sync pane and switches tabs: 0, 1 and 2 pick syncTaskBtn,
        // syncListBtn and syncCompleteBtn, which start uses for tasks-scheduled, tasks-running and
        // tasks-completed.
        if ((*step)++ == 0) {
            page->showOrCloseSyncView();
            CLXSelectedButton* tabs[] = {list->syncTaskBtn, list->syncListBtn, list->syncCompleteBtn};
            list->switchView(tabs[tab]);
            return false;
        }
        // Loaded, and for the running tab a few progress steps in.
        const bool loaded = !list->isLoadTask() && !list->isLoadList() && !list->isLoadcomplete();
        // Only tab 1 needs a task at 10% or more; the other tabs count as moving at once.
        const bool moving = tab != 1
            || std::any_of(list->syncListAryM().begin(), list->syncListAryM().end(),
                           [](const auto& task) { return task->progress >= 10; });
        // step is post-incremented, so step > 6 first holds on the seventh call: at least six
        // ticks pass after the tab switch, even when every list has already loaded.
        return loaded && moving && *step > 6;
    };
}

// A local task made in the sync editor from the first cloud's folder to a Google Drive
// folder, run on this computer and shown in the completed tab once it has ended.
SceneMoment localTaskMoment()
{
    // created and shown persist across ticks; shown is a taskMoment(2) closure with its own step
    // count, which only starts once the task exists.
    auto created = std::make_shared<bool>(false);
    auto shown = taskMoment(2);
    return [created, shown](CLXLowAllCloudViewController* view) {
        if (!*created) {
            // SyncDemoMoments drives the editor until the local task is created; until then every
            // call returns false.
            if (!SyncDemoMoments::moment(view, SyncDemoMoments::Stage::LocalCreated))
                return false;
            *created = true;
            // Only an editor that is a direct child of the folder view is closed.
            if (auto* editor = view->findChild<CLXSyncAlertViewController*>(QString(), Qt::FindDirectChildrenOnly))
                editor->doCloseView();
            return false;
        }
        if (!shown(view))
            return false;
        auto* page = view->window()->findChild<CLXMainPageViewController*>();
        auto* list = page ? qobject_cast<CLXSyncTransferViewController*>(page->syncTransferList()) : nullptr;
        // Pictured only once the completed list holds a task whose channel is "local".
        return list && std::any_of(list->syncCompleteAryM().begin(), list->syncCompleteAryM().end(),
                                   [](const auto& task) { return task->channel == QLatin1String("local"); });
    };
}

// The weekly task renamed through the task list's Edit and the sync editor's settings
// step, pictured once the scheduled list shows the new name.
SceneMoment renameTaskMoment()
{
    // Static, so the inner lambda can compare against it without capturing it.
    static const QString kRenamed = QStringLiteral("Weekly photo backup, Mondays");
    auto stage = std::make_shared<int>(0);
    auto shown = taskMoment(0);
    return [stage, shown](CLXLowAllCloudViewController* view) {
        auto* page = view->window()->findChild<CLXMainPageViewController*>();
        auto* list = page ? qobject_cast<CLXSyncTransferViewController*>(page->syncTransferList()) : nullptr;
        if (!list)
            return true;
        switch (*stage) {
        case 0:
            // Stage 0 waits on taskMoment(0), the scheduled tab, loaded and settled.
            if (shown(view))
                *stage = 1;
            return false;
        case 1:
            // Each task whose name starts with "Weekly" and has a row gets its Edit pressed; with
            // no such row the search repeats at the next tick.
            for (const auto& task : list->syncTaskAryM()) {
                if (!task->taskName.startsWith(QLatin1String("Weekly")))
                    continue;
                if (auto* row = qobject_cast<SyncTaskCellView*>(list->cellFor(0, task.get()))) {
                    list->editTask(row->editTaskButton);
                    *stage = 2;
                }
            }
            return false;
        case 2:
            for (auto* editor : view->window()->findChildren<CLXSyncAlertViewController*>()) {
                // Waits for an editor in edit mode showing its settings step, then sets the new
                // name and confirms as the OK button would.
                if (editor->isEditSync() && editor->syncSettingAlertView()->isVisible()) {
                    editor->syncTaskName()->setText(kRenamed);
                    editor->syncSettingAlertOkBtnClick();
                    *stage = 3;
                }
            }
            return false;
        default:
            // Once the reloaded list shows the new name, ++*stage has to pass 6; from stage 3 that
            // happens on the fourth such call.
            return !list->isLoadTask()
                && std::any_of(list->syncTaskAryM().begin(), list->syncTaskAryM().end(),
                               [](const auto& task) { return task->taskName == kRenamed; })
                && ++*stage > 6;
        }
    };
}

// The running weekly backup cancelled from its row a few files in, then pictured in
// the completed tab, opened, as the task server lists it.
SceneMoment cancelledTaskMoment()
{
    // Stages: 0 running tab settled, 1 cancel, 2 switch to the completed tab, 3 open the cancelled
    // task, then a short wait.
    auto stage = std::make_shared<int>(0);
    auto running = taskMoment(1);
    // The cancelled task's firstID, kept so that it can be found again in the completed list.
    auto cancelledID = std::make_shared<QString>();
    return [stage, running, cancelledID](CLXLowAllCloudViewController* view) {
        auto* page = view->window()->findChild<CLXMainPageViewController*>();
        auto* list = page ? qobject_cast<CLXSyncTransferViewController*>(page->syncTransferList()) : nullptr;
        if (!list)
            return true;
        switch (*stage) {
        case 0:
            if (running(view))
                *stage = 1;
            return false;
        case 1:
            // The first running task at 20% or more that has a row gets its delete button pressed
            // through closeTask.
            for (const auto& task : list->syncListAryM()) {
                if (task->progress < 20)
                    continue;
                if (auto* row = qobject_cast<SyncListCellView*>(list->cellFor(1, task.get()))) {
                    log(QStringLiteral("cancelling \"%1\" at %2%").arg(task->taskName).arg(int(task->progress)));
                    *cancelledID = task->firstID;
                    list->closeTask(row->deleteTaskButton);
                    *stage = 2;
                    return false;
                }
            }
            return false;
        case 2:
            // The completed tab is opened on the call after the cancel.
            list->switchView(list->syncCompleteBtn);
            *stage = 3;
            return false;
        case 3:
            for (const auto& task : list->syncCompleteAryM()) {
                // Waits until the completed list has loaded and holds the cancelled task; then
                // isShow is set on it and reloadTableViewWithTaskStateEnum(2) is called.
                if (task->firstID != *cancelledID || list->isLoadcomplete())
                    continue;
                task->isShow = true;
                list->reloadTableViewWithTaskStateEnum(2);
                *stage = 4;
            }
            return false;
        default:
            // From stage 4, ++*stage first passes 8 on the fifth call, about a second after the
            // reload.
            return ++*stage > 8;
        }
    };
}

bool previewMoment(CLXLowAllCloudViewController* view)
{
    // While no preview is open, Sunrise.jpg is double-clicked at each call; if it is not in the
    // list the moment keeps waiting.
    if (!view->preview()) {
        if (const auto sunrise = rowNamed(view->dataSourAryM(), QStringLiteral("Sunrise.jpg")))
            view->collectionViewDoubleClick(sunrise);
        return false;
    }
    // True once the preview has finished loading.
    return !view->preview()->isLoading();
}

// The move dialog for the top file, with "Photos" open and chosen.
bool moveMoment(CLXLowAllCloudViewController* view)
{
    // No dialog object yet means keep waiting.
    CLXMoveAlertViewController* dialog = view->moveAlertView();
    if (!dialog)
        return false;
    if (!dialog->isOpen()) {
        // Only the first non-folder row is moved; with no file the list stays empty.
        QList<CLXDriveModelPtr> moved;
        for (const auto& row : view->dataSourAryM()) {
            if (row && !row->isFolder()) {
                moved << row;
                break;
            }
        }
        // The completion callback does nothing, since the scene only needs the dialog on screen.
        view->chooseDestination(true, moved, [](const CLXDriveModelPtr&) {});
        return false;
    }
    const auto root = dialog->rootItem();
    // Waits until the dialog's root has loaded its children.
    if (!root || !root->hasLoadchid())
        return false;
    const auto photos = rowNamed(root->children(), QStringLiteral("Photos"));
    // With no Photos folder at the top, the dialog is pictured as it stands.
    if (!photos)
        return true;
    if (!photos->hasLoadchid()) {
        // Photos is expanded through changeDriveState only when no load is running; later calls
        // wait for its children.
        if (!dialog->isLoading())
            dialog->changeDriveState(photos, nullptr);
        return false;
    }
    // ClearAndSelect with Rows leaves Photos as the only selected destination.
    dialog->outLineView()->selectionModel()->select(dialog->treeModel()->indexOf(photos.get()),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

// The upload dialog for a local file, with the Dropbox and Google Drive top rows ticked.
bool uploadMoment(CLXLowAllCloudViewController* view)
{
    CLXUploadAlertViewController* dialog = view->uploadAlertView();
    if (!dialog)
        return false;
    if (!dialog->isOpen()) {
        // The dialog needs a free alert host; without one, the next tick tries again.
        CLXAlertSuperView* host = view->freeAlertHost();
        if (!host)
            return false;
        // A fixed path under temp; this function only passes the path and does not create the
        // file.
        const QString file = QDir::temp().filePath(QStringLiteral("nubelink-demo-upload.txt"));
        dialog->showUploadAlertViewWithSuperView(host, {file}, false, view->displayDelegate(), view);
        return false;
    }
    // Any selection means the ticking below has taken effect.
    if (!dialog->selectedAryM().isEmpty())
        return true;
    for (const auto& top : dialog->targetCloudArr()) {
        const auto drive = CLXCloudManager::singleton().getBindDrive(top->driveID());
        const ProviderDescriptor* row = drive ? ProviderRegistry::find(drive->driveType()) : nullptr;
        // Only top targets whose bound drive is ProviderKind::Dropbox or ProviderKind::GoogleDrive
        // are ticked.
        if (!row || (row->kind != ProviderKind::Dropbox && row->kind != ProviderKind::GoogleDrive))
            continue;
        dialog->outLineView()->layoutRowViews();
        auto* cell = qobject_cast<CLXSyncOutCellView*>(
            dialog->outLineView()->viewForIndex(dialog->treeModel()->indexOf(top.get())));
        if (!cell)
            continue;
        // The check box is set to state 1, and the dialog is told as a click would tell it, so its
        // selection list fills.
        cell->checkButton()->setState(1);
        dialog->cellSelectClick(cell->checkButton(), cell);
    }
    // False even after ticking; the next tick returns true once selectedAryM is non-empty.
    return false;
}
// Runs one of the application menu's windows and pictures it once `ready` holds:
// the update dialog with the demonstration's newer build, or the feedback window
// after a report with the log archive and one file went out.
class MenuWindowScene : public QObject {
public:
    // Parented to the delegate. The 200 ms poll starts before the window opens, so tick sees the
    // window however it arrives.
    MenuWindowScene(AppDelegate& delegate, QString screenshotPath, bool feedback)
        : QObject(&delegate), m_delegate(&delegate), m_screenshotPath(std::move(screenshotPath)), m_feedback(feedback)
    {
        auto* poll = new QTimer(this);
        poll->start(200);
        connect(poll, &QTimer::timeout, this, [this, poll] {
            if (tick())
                poll->stop();
        });
        // The update path needs no sign-in: the menu action is queued through a zero-delay timer.
        if (!feedback) {
            QTimer::singleShot(0, this, [this] {
                if (m_delegate)
                    m_delegate->updateWindowMenuClick();
            });
            return;
        }
        // The feedback path opens the log window only after a successful sign-in, again through a
        // zero-delay timer, so it runs after the notification has been handled.
        m_observers.add(CloudHubNotification::AccountLoginSuccessed, [this](const Notification&) {
            QTimer::singleShot(0, this, [this] {
                if (m_delegate)
                    m_delegate->sendLogWindowMenuClick();
            });
        });
        // No login-error observer is added here, so a refused sign-in ends only through start's
        // 60-second timer.
        CLXCloudManager::singleton().loginAccount(qEnvironmentVariable("NUBELINK_DEMO_EMAIL"),
                                                  qEnvironmentVariable("NUBELINK_DEMO_PASSWORD"), false, QString(),
                                                  false);
    }

private:
    // True once the picture is taken.
    bool tick()
    {
        // Each tick looks only at the active modal widget, so only the dialog on top counts.
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<CLXUpgradeWindowController*>(modal)) {
            // The launch's own check may find the newer build while the feedback scene runs.
            if (m_feedback) {
                // In the feedback scene an update dialog is dismissed with Remind later and the
                // tick waits.
                dialog->onRemindLater();
                return false;
            }
            // Five ticks, one second, after Update now becomes visible, the dialog is pictured.
            if (!dialog->btnUpdateNow()->isVisible() || ++m_ticks < 5)
                return false;
            finish(m_screenshotPath, true);
            return true;
        }
        auto* window = qobject_cast<CLXSendLogWindowController*>(modal);
        // Nothing is filled in until the window's archive step is done.
        if (!window || !window->archiveStepDone())
            return false;
        if (!m_sent) {
            m_sent = true;
            // A one-line notes file under temp serves as the attachment; if the open fails, the
            // path is still added.
            const QString path = QDir::temp().filePath(QStringLiteral("nubelink-demo-notes.txt"));
            QFile notes(path);
            if (notes.open(QIODevice::WriteOnly))
                notes.write("The list of a renamed folder kept its old name until a refresh.\n");
            notes.close();
            // Attachment, title and body are set as a user would set them, then the report is
            // sent; m_sent keeps this to a single send.
            window->addItemsDelay({path});
            window->inputTitleStr()->setText(QStringLiteral("A renamed folder keeps its old name"));
            window->inputSubTiltleStr()->setPlainText(
                QStringLiteral("After renaming a folder, the list showed the old name until I refreshed it."));
            window->sendLog();
            log(QStringLiteral("feedback sent with %1 attachments").arg(window->dataSource().size()));
            return false;
        }
        // Eight ticks, 1.6 seconds, after the success view shows, the window is pictured.
        if (!window->successView()->isVisible() || ++m_ticks < 8)
            return false;
        finish(m_screenshotPath, true);
        return true;
    }

    QPointer<AppDelegate> m_delegate;
    QString m_screenshotPath;
    NotificationObservers m_observers;
    bool m_feedback = false;
    bool m_sent = false;
    int m_ticks = 0;
};

// Signs in and waits for the home page with its history tiles and the user's
// picture; with `bar`, the first file tile shows its bar as under the pointer.
class HomeScene : public QObject {
public:
    HomeScene(AppDelegate& delegate, QString screenshotPath, bool bar)
        : QObject(&delegate), m_delegate(&delegate), m_screenshotPath(std::move(screenshotPath)), m_bar(bar)
    {
        signInDemoUser(m_observers, m_screenshotPath);
        auto* poll = new QTimer(this);
        poll->start(200);
        connect(poll, &QTimer::timeout, this, [this, poll] {
            // The launch's own update check may find the newer build meanwhile.
            if (auto* update = qobject_cast<CLXUpgradeWindowController*>(QApplication::activeModalWidget()))
                update->onRemindLater();
            CLXMainViewController* main = m_delegate ? m_delegate->mainViewController() : nullptr;
            auto* home = main ? main->findChild<CLXHomePageViewController*>() : nullptr;
            // Waits for a visible home page whose file list holds at least two entries.
            if (!home || !home->isVisible() || home->fileViewController()->dataAry().size() < 2)
                return;
            // The picture and the clouds' space come in a moment later.
            if (++m_ticks < 15)
                return;
            // After fifteen counted ticks, three seconds, the grab would come. With bar set, the
            // fifteenth tick only sends the enter events, and the grab follows on the sixteenth.
            if (m_bar && m_ticks == 15) {
                CLXHomeFileViewController* files = home->fileViewController();
                // An enter event at the centre of both the first card and its face, sent directly,
                // so the bar shows without a real pointer.
                for (QWidget* target : {static_cast<QWidget*>(files->card(0)), static_cast<QWidget*>(files->face(0))}) {
                    const QPointF at = QRectF(target->rect()).center();
                    QEnterEvent enter(at, at, target->mapToGlobal(at));
                    QCoreApplication::sendEvent(target, &enter);
                }
                return;
            }
            poll->stop();
            log(QStringLiteral("home page shown"));
            finish(m_screenshotPath, true);
        });
    }

private:
    QPointer<AppDelegate> m_delegate;
    QString m_screenshotPath;
    bool m_bar;
    int m_ticks = 0;
    NotificationObservers m_observers;
};

} // namespace

QString DemoScene::requested()
{
    // Empty when the variable is unset, which is not in start's list, so start returns false.
    return qEnvironmentVariable("NUBELINK_DEMO_SCENE");
}

// Shares the first file of the folder; on screen once its link shows.
bool shareMoment(CLXLowAllCloudViewController* view)
{
    CLXShareAlertViewController* dialog = view->shareAlertView();
    // The first call selects the first non-folder row and shares the selection; after that the
    // moment waits for the dialog.
    if (!dialog->isOpen()) {
        for (int row = 0; row < view->dataSourAryM().size(); ++row) {
            if (!view->dataSourAryM().at(row)->isFolder()) {
                view->collectionView()->setSelectionIndexes({row});
                view->share(CLXActionSender::selection());
                break;
            }
        }
        return false;
    }
    // On screen once the dialog's content is Link.
    return dialog->content() == CLXShareAlertViewController::Content::Link;
}

bool DemoScene::start(AppDelegate& delegate, const QString& screenshotPath)
{
    // An unknown scene returns false and leaves the application to run normally; a known one is
    // scheduled and true is returned at once.
    const QString scene = requested();
    static const QStringList known{"transfers",     "transfers-empty", "transfers-done", "folder-grid", "folder-list",
                                   "folder-deep",   "folder-menu",     "more-clouds", "preview",
                                   "move-dialog",   "upload-dialog",   "folder-busy", "update-dialog",
                                   "feedback-sent", "home",           "home-bar",      "sync-step1",
                                   "sync-settings", "sync-created",   "search",        "history",
                                   "folder-detail", "share-dialog",   "shares",        "tasks-scheduled",
                                   "tasks-running", "tasks-completed", "tasks-local", "tasks-rename",
                                   "tasks-cancelled", "transfers-cancelled", "transfers-paused", "new-menu",
                                   "search-detail",   "search-list",     "search-sidebar", "history-new"};
    if (!known.contains(scene))
        return false;
    // The demonstration publishes a newer build: its offer, shown at launch, would cover
    // every picture but its own.
    if (scene != QLatin1String("update-dialog") && scene != QLatin1String("feedback-sent")) {
        // A 100 ms timer owned by the delegate keeps hiding update offers for the rest of the run.
        // update-dialog needs its offer, and feedback-sent dismisses it itself in tick.
        auto* hider = new QTimer(&delegate);
        QObject::connect(hider, &QTimer::timeout, &delegate, [] { hideUpdateOffers(); });
        hider->start(100);
    }
    // Once the sign-in view is up.
    QPointer<AppDelegate> kept(&delegate);
    QTimer::singleShot(500, &delegate, [kept, screenshotPath, scene] {
        if (!kept)
            return;
        // Each scene is created with new and owned by the delegate as its QObject parent. For
        // transfers-paused and transfers-cancelled, mid drops the transfers- prefix, leaving
        // TransferScene's after.
        if (scene == QStringLiteral("transfers") || scene == QStringLiteral("transfers-done"))
            new TransferScene(*kept, screenshotPath, scene == QStringLiteral("transfers-done"));
        else if (scene == QStringLiteral("transfers-paused") || scene == QStringLiteral("transfers-cancelled"))
            new TransferScene(*kept, screenshotPath, false, scene.mid(QStringLiteral("transfers-").size()));
        else if (scene == QStringLiteral("home") || scene == QStringLiteral("home-bar"))
            new HomeScene(*kept, screenshotPath, scene == QStringLiteral("home-bar"));
        else if (scene == QStringLiteral("transfers-empty"))
            new FolderScene(*kept, screenshotPath, false, {}, {}, [](CLXMainViewController* main, CLXLowAllCloudViewController*) {
                // The transfer pane shown over the first cloud's folder view, with nothing
                // downloading.
                main->showTransferView();
            });
        else if (scene == QStringLiteral("folder-menu"))
            new FolderScene(*kept, screenshotPath, false, {}, {}, [](CLXMainViewController*, CLXLowAllCloudViewController* view) {
                // A right click on the first tile.
                QWidget* viewport = view->collectionView()->viewport();
                const QPointF at(CLXBlankDraggableCollectionView::tileWidth / 2.0, 60);
                // Press and release go straight to the viewport, so the view handles them as a
                // right click without a real pointer.
                QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::RightButton,
                                  Qt::RightButton, Qt::NoModifier);
                QCoreApplication::sendEvent(viewport, &press);
                QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::RightButton,
                                    Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(viewport, &release);
            });
        else if (scene == QStringLiteral("new-menu"))
            new FolderScene(*kept, screenshotPath, false, {}, {}, [](CLXMainViewController* main, CLXLowAllCloudViewController*) {
                // The New menu, opened as its button would open it, with no sender.
                if (CLXMainPageViewController* page = main->mainPage())
                    page->addNewButtonClick(nullptr);
            });
        else if (scene == QStringLiteral("more-clouds"))
            new FolderScene(*kept, screenshotPath, false, {}, {}, [](CLXMainViewController* main, CLXLowAllCloudViewController*) {
                // The sidebar's more button acts as if clicked, opening its popover.
                main->navigationView()->moreBtn()->sendAction();
            });
        else if (scene == QStringLiteral("preview"))
            new FolderScene(*kept, screenshotPath, false, {QStringLiteral("Photos")}, previewMoment);
        else if (scene == QStringLiteral("move-dialog"))
            new FolderScene(*kept, screenshotPath, true, {}, moveMoment);
        else if (scene == QStringLiteral("upload-dialog"))
            new FolderScene(*kept, screenshotPath, true, {}, uploadMoment);
        else if (scene == QStringLiteral("folder-busy"))
            new FolderScene(*kept, screenshotPath, true, {QStringLiteral("Documents")}, {},
                            [screenshotPath](CLXMainViewController*, CLXLowAllCloudViewController* view) {
                                // Two files deleted: greyed under the waiting banner, pictured
                                // before the requests leave (half a second after the choice).
                                CLXIndexSet files;
                                // At most the first two non-folder rows of Documents are selected.
                                for (int row = 0; row < view->dataSourAryM().size() && files.size() < 2; ++row) {
                                    if (!view->dataSourAryM().at(row)->isFolder())
                                        files.append(row);
                                }
                                view->collectionView()->setSelectionIndexes(files);
                                view->doSureDelete(CLXActionSender::selection());
                                // The finish timer uses the view as its context, so it never fires
                                // if the view is destroyed first.
                                QTimer::singleShot(250, view, [screenshotPath] { finish(screenshotPath, true); });
                            });
        else if (scene.startsWith(QStringLiteral("sync-"))) {
            // sync-step1 and sync-settings get their own stages; any other sync- name,
            // sync-created included, gets Created.
            const auto stage = scene == QStringLiteral("sync-step1")      ? SyncDemoMoments::Stage::StepOne
                               : scene == QStringLiteral("sync-settings") ? SyncDemoMoments::Stage::Settings
                                                                          : SyncDemoMoments::Stage::Created;
            new FolderScene(*kept, screenshotPath, true, {},
                            [stage](CLXLowAllCloudViewController* view) { return SyncDemoMoments::moment(view, stage); });
        } else if (scene == QStringLiteral("folder-detail"))
            new FolderScene(*kept, screenshotPath, true, {QStringLiteral("Photos"), QStringLiteral("Holiday")}, {},
                            [](CLXMainViewController*, CLXLowAllCloudViewController* view) {
                                // The panel on "Beach.jpg" while "Lake.png" is being renamed.
                                CLXDriveModelPtr beach, lake;
                                // Both names are looked for in the Holiday folder; one that is
                                // missing is left out.
                                for (const auto& row : view->dataSourAryM()) {
                                    if (row->fileName() == QLatin1String("Beach.jpg"))
                                        beach = row;
                                    else if (row->fileName() == QLatin1String("Lake.png"))
                                        lake = row;
                                }
                                if (beach)
                                    view->showDetailView(CLXActionSender::forItem(beach));
                                if (lake) {
                                    // The rename field gets the new text but is not confirmed, so
                                    // the picture shows the edit in progress.
                                    view->rename(CLXActionSender::forItem(lake));
                                    if (QLineEdit* field = view->nameField())
                                        field->setText(QStringLiteral("Pond"));
                                }
                            });
        else if (scene == QStringLiteral("share-dialog"))
            new FolderScene(*kept, screenshotPath, false, {}, shareMoment);
        else if (scene == QStringLiteral("shares"))
            new FolderScene(*kept, screenshotPath, false, {}, {}, [](CLXMainViewController* main, CLXLowAllCloudViewController*) {
                // What a click on the sidebar's Shares entry does.
                auto entity = std::make_shared<CLXCloudEntity>();
                // Only the category is set; the entity has no drive behind it.
                entity->setCategoryCloudEnum(qint32(CloudCategory::Shares));
                main->cloudNavigationSwitch(entity);
            });
        else if (scene == QStringLiteral("update-dialog") || scene == QStringLiteral("feedback-sent"))
            new MenuWindowScene(*kept, screenshotPath, scene == QStringLiteral("feedback-sent"));
        else if (scene == QStringLiteral("search") || scene == QStringLiteral("search-detail")
                 || scene == QStringLiteral("search-list"))
            // "Plan" over all clouds: a hit from every searchable drive.
            new FolderScene(*kept, screenshotPath, false, {}, {}, [scene](CLXMainViewController* main, CLXLowAllCloudViewController*) {
                // An empty entity is switched to first, then the query is typed into the search
                // field and the search is started.
                if (CLXMainPageViewController* page = main->mainPage()) {
                    // From the home page the search covers every cloud.
                    page->cloudDriveDetailSwitch(std::make_shared<CLXCloudEntity>());
                    page->searchView()->searchTextFiled()->setText(QStringLiteral("Plan"));
                    page->startSearch(nullptr);
                    if (scene == QStringLiteral("search-list")) {
                        // Once the hits are in: the list form, through the view pop-up's row.
                        QPointer<CLXMainPageViewController> kept(page);
                        // Three seconds after the search starts, the List row of the sort menu is
                        // clicked; the QPointer skips this if the page has gone.
                        QTimer::singleShot(3000, page, [kept] {
                            auto* list = kept ? qobject_cast<CLXLowSearchCloudViewController*>(kept->searchViewController())
                                              : nullptr;
                            if (list)
                                list->sortMenuItemClick(list->sortMenuView()->item(int(SortMenuTag::List)));
                        });
                    }
                    // search and search-list stop here; only search-detail goes on.
                    if (scene != QStringLiteral("search-detail"))
                        return;
                    // Once the hits are in: the panel with the search's summary.
                    QPointer<CLXMainPageViewController> kept(page);
                    QTimer::singleShot(3000, page, [kept] {
                        if (!kept)
                            return;
                        // The detail panel opens on the current selection of the search view.
                        if (auto* list = qobject_cast<CLXBaseViewController*>(kept->searchViewController()))
                            list->showDetailView(CLXActionSender::selection());
                    });
                }
            });
        else if (scene == QStringLiteral("search-sidebar"))
            new FolderScene(*kept, screenshotPath, false, {}, {}, [](CLXMainViewController* main, CLXLowAllCloudViewController*) {
                // The first cloud's sidebar button pressed, then a search in that cloud.
                CLXMainNavigationView* sidebar = main->navigationView();
                // The first shown sidebar button, if there is one, is pressed through switchView;
                // the search then runs in that cloud.
                if (!sidebar->showBtnArray().isEmpty())
                    sidebar->switchView(sidebar->showBtnArray().first());
                if (CLXMainPageViewController* page = main->mainPage()) {
                    page->searchView()->searchTextFiled()->setText(QStringLiteral("Plan"));
                    page->startSearch(nullptr);
                }
            });
        else if (scene == QStringLiteral("history-new"))
            new FolderScene(*kept, screenshotPath, true, {}, {}, [](CLXMainViewController* main, CLXLowAllCloudViewController*) {
                // The sidebar's history button, then the New menu once the list stands.
                main->navigationView()->switchView(main->navigationView()->historyBtn());
                if (CLXMainPageViewController* page = main->mainPage()) {
                    QPointer<CLXMainPageViewController> kept(page);
                    // Three seconds later the New menu opens, unless a menu is already open.
                    QTimer::singleShot(3000, page, [kept] {
                        if (kept && !kept->isOpenMenu())
                            kept->addNewButtonClick();
                    });
                }
            });
        else if (scene == QStringLiteral("history"))
            new FolderScene(*kept, screenshotPath, true, {}, {}, [](CLXMainViewController* main, CLXLowAllCloudViewController*) {
                if (CLXMainPageViewController* page = main->mainPage()) {
                    auto history = std::make_shared<CLXCloudEntity>();
                    // Switched to through the main page with a category-only entity, not through
                    // the sidebar.
                    history->setCategoryCloudEnum(CloudCategory::History);
                    page->cloudDriveDetailSwitch(history);
                }
            });
        else if (scene == QStringLiteral("tasks-local"))
            new FolderScene(*kept, screenshotPath, true, {}, localTaskMoment());
        else if (scene == QStringLiteral("tasks-rename"))
            new FolderScene(*kept, screenshotPath, true, {}, renameTaskMoment());
        else if (scene == QStringLiteral("tasks-cancelled"))
            new FolderScene(*kept, screenshotPath, true, {}, cancelledTaskMoment());
        else if (scene.startsWith(QStringLiteral("tasks-")))
            new FolderScene(*kept, screenshotPath, true, {},
                            taskMoment(scene == QStringLiteral("tasks-running") ? 1 : scene == QStringLiteral("tasks-completed") ? 2 : 0));
        else if (scene == QStringLiteral("folder-deep"))
            // Down to the third level of the demonstration's folders: root, Photos, Holiday.
            new FolderScene(*kept, screenshotPath, false, {QStringLiteral("Photos"), QStringLiteral("Holiday")});
        else
            new FolderScene(*kept, screenshotPath, scene == QStringLiteral("folder-list"));
    });
    // A scene that never arrives still ends the run.
    if (!screenshotPath.isEmpty())
        QTimer::singleShot(60000, &delegate, [screenshotPath] { finish(screenshotPath, false); });
    // start returns before any scene exists; the scene and the 60-second timer run from the event
    // loop, and the timer finishes with ok false, so exit code 1 if it fires first.
    return true;
}
