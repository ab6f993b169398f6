/*
 * Runs the application's shell: one frameless window whose content form holds a menu bar and a
 * stacked box, with the box switched between the login page and the main page as the user signs
 * in, locks, unlocks and signs out. Launch settles the language, starts analytics, shows the
 * window centred after a short delay and then starts a silent update check. Check results come
 * back through UpdateListener to UpdaterStatus, which feeds the upgrade dialog or opens one. The
 * content size is read at launch, kept by backLoginView, restored by changeWindowFrame and stored
 * by applicationWillTerminate, which runs once whether reached from shutdown or from the
 * destructor.
 */
#include "ui/shell/AppDelegate.h"

#include "ui_AppDelegate.h"

#include "CloudAPI/BaseDrive.h"
#include "CloudAPI/RequestAgent.h"
#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "SoftUpdate/CLXLogManager.h"
#include "core/CLXSoftWareInfo.h"
#include "core/Endpoints.h"
#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "core/TempHelper.h"
#include "core/UsageTracker.h"
#include "hub/CLXCloudManager.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "ui/dialogs/CLXAlertSuperView.h"
#include "ui/mainpage/CLXMainPageViewController.h"
#include "ui/shell/CLXMainViewController.h"
#include "ui/windows/CLXAboutWindowController.h"
#include "ui/windows/CLXChooseLanguagesWindowController.h"
#include "ui/windows/CLXNoTitleBarWindow.h"
#include "ui/windows/CLXSendLogWindowController.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>

#include <cmath>

namespace {

// The content box's size is stored under these keys at exit and read back at launch as the main
// page's size.
const QString kWindowWidth = QStringLiteral("windowWidth");
const QString kWindowHeight = QStringLiteral("windowHeight");
// The program's analytics property; the setting of this name replaces it.
const QString kTrackingIDKey = QStringLiteral("analyticsTrackingID");
// Used only when the setting under kTrackingIDKey is empty; the constructor makes that choice.
const QString kTrackingID = QStringLiteral("UA-583921746-1");

// Hands a check's result to the application delegate while it exists.
class UpdateListener : public CLXCheckUpdaterListener {
public:
    // Held in a shared_ptr by the delegate and given to each updater it creates, so one listener
    // serves every check of the run.
    explicit UpdateListener(AppDelegate* owner) : m_owner(owner) { }
    void UpdaterStatus(UpdateCheckStatus status, std::shared_ptr<CLXUpdateInfo> info, bool manual) override
    {
        // Logs the status as its number, with " (manual)" appended for checks the user asked for.
        CLXLogManager::singleton().writeInfoLog(
            QStringLiteral("update check: %1%2").arg(int(status)).arg(manual ? " (manual)" : ""));
        // m_owner is a QPointer, so once the delegate is destroyed a late result is only logged
        // and goes no further.
        if (m_owner)
            m_owner->UpdaterStatus(status, std::move(info), manual);
    }

private:
    QPointer<AppDelegate> m_owner;
};

// Asked once at launch; nothing is done with the answer.
class QrCodeRequest : public BaseRequest {
public:
    QString baseUrl() const override { return Endpoints::qrCode(); }
    QString requestUrl() const override { return QStringLiteral("api/wifi/qrcode"); }
    ResponseSerializerType responseSerializerType() const override { return ResponseSerializerType::HTTP; }
};

// The chosen language is set as a custom dimension first, then the event is sent with the
// tracker's custom dictionary.
void sendOpenOrCloseEvent(TrackerEventAction action)
{
    UsageTracker::customDimension({{QStringLiteral("chooseLanguage"), TempHelper::currentSelectionLanguage()}});
    UsageTracker::event(TrackerEventCategory::OpenOrClose, action, TrackerLabelKind::Success, QString(), 0,
                        UsageTracker::getCustomDictionary());
}

// Each side is raised to the minimum on its own: a stored 0 x 0 becomes kMainMinimum, and a size
// wider but shorter than the minimum keeps its width and gains height.
QSize clampedMain(QSize size)
{
    return {std::max(size.width(), AppDelegate::kMainMinimum.width()),
            std::max(size.height(), AppDelegate::kMainMinimum.height())};
}

} // namespace

// buildWindow must come first: it runs setupUi, which fills the form members that buildMenus
// reads, and it creates m_window, to which buildMenus adds actions.
AppDelegate::AppDelegate(QObject* parent) : QObject(parent), m_ui(std::make_unique<Ui::AppDelegate>())
{
    buildWindow();
    buildMenus();
    const QString trackingID = UserDefaults::standard().stringForKey(kTrackingIDKey);
    UsageTracker::setupWithTrackingID(trackingID.isEmpty() ? kTrackingID : trackingID);
    // The send-log item waits for the first sign-in of the run.
    m_sendLogMenuItem->setVisible(false);
}

// applicationWillTerminate returns at once if it already ran on shutdown; the two deletes go
// through QPointers, so an object already destroyed yields null and nothing is deleted twice.
AppDelegate::~AppDelegate()
{
    applicationWillTerminate();
    delete m_checkUpdateController.data();
    delete m_window.data();
}

void AppDelegate::buildWindow()
{
    // Starts at login size at the origin; the launch timer resizes and centres it before showing
    // it.
    m_window = new CLXNoTitleBarWindow(QRect(0, 0, kLoginSize.width(), kLoginSize.height()));
    m_window->setObjectName(QStringLiteral("mainWindow"));
    m_window->setWindowTitle(QStringLiteral("Nubelink"));
    // Closing the window ends the application.
    m_window->setAttribute(Qt::WA_QuitOnClose, true);

    // The form: the menu bar right of the window's own buttons (where the platform
    // has no global menu bar), and below it the box with the alert hosts over it in
    // one cell, the hosts above the box.
    auto* content = new QWidget;
    m_ui->setupUi(content);
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, SkinPalette(QStringLiteral("mainView_bgColor")));
    content->setPalette(palette);
    m_menuBar = m_ui->menuBar;
    m_contentBox = m_ui->contentBox;
    m_window->setContentView(content);
}

CLXNoTitleBarWindow* AppDelegate::window() const
{
    return m_window;
}

QStackedWidget* AppDelegate::contentBox() const
{
    return m_contentBox;
}

CLXLoginViewController* AppDelegate::loginViewController() const
{
    return m_loginViewController;
}

CLXMainViewController* AppDelegate::mainViewController() const
{
    return m_mainViewController;
}

QMenuBar* AppDelegate::menuBar() const
{
    return m_menuBar;
}

QWidget* AppDelegate::contentView() const
{
    // Null until buildWindow has taken the box from the form.
    return m_contentBox ? m_contentBox->parentWidget() : nullptr;
}

void AppDelegate::buildMenus()
{
    Ui::AppDelegate& ui = *m_ui;
    m_mainMenu = ui.mainMenu;
    m_editMenu = ui.editMenu;
    m_aboutMenuItem = ui.aboutMenuItem;
    m_languageMenuItem = ui.languageMenuItem;
    m_upgradeMenuItem = ui.upgradeMenuItem;
    m_sendLogMenuItem = ui.sendLogMenuItem;
    m_onlineGuideMenuItem = ui.onlineGuideMenuItem;
    m_quitMenuItem = ui.quitMenuItem;
    m_undoMenuItem = ui.undoMenuItem;
    m_redoMenuItem = ui.redoMenuItem;
    m_cutMenuItem = ui.cutMenuItem;
    m_copyItem = ui.copyItem;
    m_pastMenuItem = ui.pastMenuItem;
    m_pastMatchMenuItem = ui.pastMatchMenuItem;
    m_deleteMenuItem = ui.deleteMenuItem;

    // Key sequences are given here: a form's shortcut text is read in the
    // platform's native form, where Ctrl would not mean Command.
    m_onlineGuideMenuItem->setShortcut(QKeySequence::HelpContents);
    // Each menu item calls its handler through a lambda bound to this object, so the connection
    // ends when the delegate is destroyed.
    connect(m_aboutMenuItem, &QAction::triggered, this, [this] { aboutWindowMenuClick(); });
    connect(m_languageMenuItem, &QAction::triggered, this, [this] { chooseLanguageMenuClick(); });
    connect(m_upgradeMenuItem, &QAction::triggered, this, [this] { updateWindowMenuClick(); });
    connect(m_sendLogMenuItem, &QAction::triggered, this, [this] { sendLogWindowMenuClick(); });
    connect(m_onlineGuideMenuItem, &QAction::triggered, this, [this] { guideMenuClick(); });
    // Quit only closes the window; with WA_QuitOnClose set in buildWindow, that ends the
    // application.
    m_quitMenuItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(m_quitMenuItem, &QAction::triggered, this, [this] {
        if (m_window)
            m_window->close();
    });

    // The editing commands act on the focused text widget.
    const std::pair<QAction*, std::pair<QKeySequence, const char*>> edits[] = {
        {m_undoMenuItem, {QKeySequence(Qt::CTRL | Qt::Key_Z), "undo"}},
        {m_redoMenuItem, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), "redo"}},
        {m_cutMenuItem, {QKeySequence(Qt::CTRL | Qt::Key_X), "cut"}},
        {m_copyItem, {QKeySequence(Qt::CTRL | Qt::Key_C), "copy"}},
        {m_pastMenuItem, {QKeySequence(Qt::CTRL | Qt::Key_V), "paste"}},
        {m_pastMatchMenuItem, {QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_V), "paste"}},
        {m_deleteMenuItem, {QKeySequence(), "del"}}};
    // clipboard is true for copy and both pastes; paste is false only for copy. Undo, redo, cut
    // and delete therefore carry paste true but never reach the page fallback.
    for (const auto& [action, binding] : edits) {
        action->setShortcut(binding.first);
        const char* slot = binding.second;
        const bool clipboard = action == m_copyItem || action == m_pastMenuItem || action == m_pastMatchMenuItem;
        const bool paste = action != m_copyItem;
        connect(action, &QAction::triggered, this, [this, slot, clipboard, paste] {
            // The focused widget's class is searched for a method named like the command, such as
            // "copy()"; when found on a widget of this window it is invoked by name and the page
            // is not touched.
            QWidget* focus = QApplication::focusWidget();
            // A text widget of this window keeps its own command; elsewhere copy and paste
            // act on the items of the page on show.
            if (focus && focus->window() == m_window && focus->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(
                             (QByteArray(slot) + "()").constData())) >= 0) {
                QMetaObject::invokeMethod(focus, slot);
                return;
            }
            // Otherwise only clipboard commands go on, and only while the main page is the box's
            // current widget; copy passes false and both pastes pass true.
            if (!clipboard || !m_mainViewController || m_contentBox->currentWidget() != m_mainViewController)
                return;
            if (CLXMainPageViewController* page = m_mainViewController->mainPage())
                page->copyOrPasteOnPage(paste);
        });
    }
    // The shortcuts work while the window is active, whatever the menu bar shows.
    m_window->addActions(m_mainMenu->actions());
    m_window->addActions(m_editMenu->actions());
}

void AppDelegate::retranslate()
{
    const std::pair<QAction*, const char*> titles[] = {
        {m_aboutMenuItem, "Menu_About"},     {m_languageMenuItem, "Menu_Language"},
        {m_upgradeMenuItem, "Menu_Updates"}, {m_sendLogMenuItem, "Menu_SendLog"},
        {m_onlineGuideMenuItem, "Menu_Help"}, {m_quitMenuItem, "Menu_Quit"},
        {m_mainMenu->menuAction(), "Menu_Title"}, {m_undoMenuItem, "Menu_Undo"},
        {m_redoMenuItem, "Menu_Redo"},       {m_cutMenuItem, "Menu_Cut"},
        {m_copyItem, "Menu_Copy"},           {m_pastMenuItem, "Menu_Paste"},
        {m_pastMatchMenuItem, "Menu_PasteAndMatchStyle"}, {m_deleteMenuItem, "Menu_Delete"},
        {m_editMenu->menuAction(), "Menu_Edit"}};
    // Titles are read from LocalizedText on every call, so running this after a language change
    // relabels every item and both menu titles.
    for (const auto& [action, key] : titles)
        action->setText(LocalizedText(QLatin1String(key)));
}

void AppDelegate::applicationDidFinishLaunching()
{
    // The answer is never read; only the start of the request matters here.
    std::make_shared<QrCodeRequest>()->start();
    m_observers.add(QStringLiteral("change_all_language"), [this](const Notification&) {
        // Deferred to the next event-loop turn, so the relabelling happens after the
        // notification's other observers have run.
        QTimer::singleShot(0, this, [this] { retranslate(); });
    });
    m_observers.add(QStringLiteral("Enable_ChangeLanguage"), [this](const Notification& note) {
        // Enabled only when the notification's object is the string "open"; any other value
        // disables the item.
        m_languageMenuItem->setEnabled(note.object.toString() == QLatin1String("open"));
    });
    // On the first run the language list becomes English alone, so checkLanguage settles on "en".
    if (CLXSoftWareInfo::singleton().isFirstRun())
        UserDefaults::standard().setObject(QStringLiteral("AppleLanguages"), QStringList{QStringLiteral("en")});
    checkLanguage();
    CLXLogManager::singleton().writeInfoLog(QStringLiteral("Product start"));
    sendOpenOrCloseEvent(TrackerEventAction::Open);
    retranslate();

    m_loginViewController = new CLXLoginViewController(this);
    m_contentBox->addWidget(m_loginViewController);
    m_contentBox->setCurrentWidget(m_loginViewController);

    const UserDefaults& defaults = UserDefaults::standard();
    // Read once at launch and clamped; it is the size changeWindowFrame applies on the first
    // sign-in.
    m_remembered = clampedMain(QSize(int(defaults.integerForKey(kWindowWidth)), int(defaults.integerForKey(kWindowHeight))));

    m_observers.add(CloudHubNotification::AccountLoginSuccessed,
                    [this](const Notification&) { m_sendLogMenuItem->setVisible(true); });

    // setContentSize runs before centring so the window's width and height include the menu bar.
    // Centring uses ceil((screen - window) / 2): a 1920-wide screen and an 800-wide window give x
    // = 560.
    QTimer::singleShot(100, this, [this] {
        if (!m_window)
            return;
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QSize s = screen ? screen->size() : QSize();
        setContentSize(kLoginSize);
        m_window->move(int(std::ceil((s.width() - m_window->width()) / 2.0)),
                       int(std::ceil((s.height() - m_window->height()) / 2.0)));
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    });
    // The silent update check, a little after the window is up.
    QTimer::singleShot(1500, this, [this] { checkForUpdateOnbackground(); });
}

void AppDelegate::checkLanguage()
{
    static const QStringList supported = {"en", "ja", "de", "fr", "es", "ar"};
    QString choice;
    // The first code in the stored list that is supported wins, in list order, not in supported's
    // order.
    for (const QString& code : UserDefaults::standard().objectForKey(QStringLiteral("AppleLanguages")).toStringList()) {
        if (supported.contains(code)) {
            choice = code;
            break;
        }
    }
    // A supported code without its bundled Localizable.json also falls back to English.
    if (choice.isEmpty() || !QFile::exists(QStringLiteral(":/%1.lproj/Localizable.json").arg(choice)))
        choice = QStringLiteral("en");
    // The list is replaced by the one chosen code and written out, so later reads see only that
    // language.
    UserDefaults::standard().setObject(QStringLiteral("AppleLanguages"), QStringList{choice});
    UserDefaults::standard().synchronize();
    static const QMap<QString, LanguageType> types = {{"en", LanguageType(0)}, {"ja", LanguageType(1)},
                                                      {"fr", LanguageType(2)}, {"de", LanguageType(3)},
                                                      {"es", LanguageType(6)}, {"ar", LanguageType(8)}};
    // Every code in supported has an entry here, so the lookup always finds the chosen code.
    CLXSoftWareInfo::singleton().setChooseLanguageType(types.value(choice));
}

QSize AppDelegate::contentSize() const
{
    return m_contentBox ? m_contentBox->size() : QSize();
}

void AppDelegate::setContentSize(QSize size)
{
    // The window is the box plus the menu bar above it (when the menu bar is in it).
    const int extra = (m_menuBar && !m_menuBar->isNativeMenuBar()) ? m_menuBar->sizeHint().height() : 0;
    const QSize windowSize(size.width(), size.height() + extra);
    const QRect old = m_window->geometry();
    // Limits are cleared first, or a fixed login size would block the new geometry; callers set
    // new limits afterwards.
    m_window->setMinimumSize(0, 0);
    m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The centre is kept: going from 400 to 1000 wide moves x by ceil((400 - 1000) / 2) = -300.
    m_window->setGeometry(old.x() + int(std::ceil((old.width() - windowSize.width()) / 2.0)),
                          old.y() + int(std::ceil((old.height() - windowSize.height()) / 2.0)), windowSize.width(),
                          windowSize.height());
    if (m_window->layout())
        m_window->layout()->activate();
    // The content is resized and laid out at once, so the box's height is current when
    // changeWindowFrame and backLoginView read it right after this call.
    if (QWidget* content = m_window->contentView())
        content->resize(m_window->size());
    if (QWidget* content = m_window->contentView(); content && content->layout())
        content->layout()->activate();
}

void AppDelegate::changeWindowFrame(bool isUnlock)
{
    CLXLogManager& log = CLXLogManager::singleton();
    log.writeInfoLog(QStringLiteral("enter mainView:isUnlock == %1").arg(isUnlock ? 1 : 0));
    if (m_window->maxButton()) {
        m_window->maxButton()->setHidden(false);
        m_window->maxButton()->update();
    }
    m_window->setTrackingArea(3);
    const QSize target = clampedMain(m_remembered);
    // An unlock with a main page already present reuses it with its state; a sign-in replaces any
    // old page with a new one, the old one released and deleted after the current event.
    if (!isUnlock || !m_mainViewController) {
        if (m_mainViewController) {
            m_mainViewController->releaseData();
            m_mainViewController->deleteLater();
        }
        m_mainViewController = new CLXMainViewController(this);
        m_contentBox->addWidget(m_mainViewController);
    }
    log.writeInfoLog(QStringLiteral("enter mainView:isUnlock Load MainViewController"));
    m_contentBox->setCurrentWidget(m_mainViewController);
    setContentSize(target);
    // extra is the window height above the box: with a 22-high menu bar in the window, the minimum
    // height becomes kMainMinimum's height plus 22.
    const int extra = m_window->height() - m_contentBox->height();
    m_window->setMinimumSize(kMainMinimum.width(), kMainMinimum.height() + extra);
    if (const QScreen* screen = m_window->screen())
        m_window->setMaximumSize(screen->size().expandedTo(m_window->minimumSize()) + QSize(0, extra));
    if (m_window->maxAndminView() && m_mainViewController->windowTopBtnView()) {
        // The window's minimise/maximise buttons move into the main page's top button area at its
        // corner.
        m_window->maxAndminView()->setParent(m_mainViewController->windowTopBtnView());
        m_window->maxAndminView()->move(0, 0);
        m_window->maxAndminView()->show();
    }
    log.writeInfoLog(QStringLiteral("enter mainView:isUnlock End"));
}

void AppDelegate::backLoginView(bool isSignOut)
{
    // Only sign-out destroys the main page; a lock keeps it in the box for changeWindowFrame(true)
    // to show again.
    if (isSignOut && m_mainViewController) {
        m_mainViewController->releaseData();
        // Released after the current event: the alert button that led here is still in use.
        m_mainViewController->hide();
        m_mainViewController->deleteLater();
        m_mainViewController = nullptr;
    }
    // Taken before the switch to login size, so the next changeWindowFrame restores the size the
    // user last had.
    m_remembered = contentSize();
    if (m_window->maxButton())
        m_window->maxButton()->setHidden(true);
    m_window->setTrackingArea(2);
    m_window->addCloseBtnToContentView();
    m_contentBox->setCurrentWidget(m_loginViewController);
    m_loginViewController->addLoginViewOrUnlockView(isSignOut);
    setContentSize(kLoginSize);
    const int extra = m_window->height() - m_contentBox->height();
    // The login page cannot be resized: its size is fixed, menu bar height included.
    m_window->setFixedSize(kLoginSize.width(), kLoginSize.height() + extra);
}

void AppDelegate::checkForUpdateOnbackground()
{
    startCheck(false);
}

void AppDelegate::startCheck(bool manual)
{
    // The previous updater is dropped before the new one starts, so its results stop with it.
    m_checkUpdater.reset();
    if (!m_updateListener)
        m_updateListener = std::make_shared<UpdateListener>(this);
    m_checkUpdater = std::make_shared<CLXCheckUpdater>(manual);
    m_checkUpdater->setListener(m_updateListener);
    m_checkUpdater->checkUpdate();
}

void AppDelegate::aboutWindowMenuClick()
{
    CLXAuxiliaryWindow::runModal(new CLXAboutWindowController(m_window), m_window);
}

void AppDelegate::chooseLanguageMenuClick()
{
    CLXAuxiliaryWindow::runModal(new CLXChooseLanguagesWindowController(m_window), m_window);
}

void AppDelegate::sendLogWindowMenuClick()
{
    // Placed by its own size, then given 358 x 444 at that origin.
    QPointer<CLXSendLogWindowController> dialog = new CLXSendLogWindowController(m_window);
    dialog->placeOver(m_window);
    dialog->setWindowSize(CLXSendLogWindowController::kLoadSize);
    dialog->exec();
    if (dialog)
        delete dialog.data();
}

void AppDelegate::guideMenuClick()
{
    CLXAboutWindowController::openSecureAddress(LocalizedText(QStringLiteral("guide_url")));
}

void AppDelegate::showUpgradeWindow()
{
    // Set for the rest of the run: from now on a silent check's auto-offered update no longer
    // opens a dialog on its own.
    m_hasCheckUpdateBymanual = true;
    delete m_checkUpdateController.data();
    m_checkUpdateController = new CLXUpgradeWindowController(m_window);
    // The dialog exists before the check starts, so the manual result has somewhere to land.
    m_checkUpdateController->setDelegate(this);
    startCheck(true);
    // The check's download completes in this modal run and its result lands in the dialog.
    QPointer<CLXUpgradeWindowController> dialog = m_checkUpdateController;
    dialog->placeOver(m_window);
    dialog->exec();
}

void AppDelegate::UpdaterStatus(UpdateCheckStatus status, std::shared_ptr<CLXUpdateInfo> info, bool manual)
{
    // Manual results go only to the dialog, and are dropped if none exists.
    if (manual) {
        if (m_checkUpdateController)
            m_checkUpdateController->updaterStatus(int(status), std::move(info));
        return;
    }
    // A silent check's update opens a dialog only when flagged isauto and the user has not checked
    // by hand this run; otherwise a dialog opens only when an update is mandatory, given the info
    // only for ShowUpdate.
    if (status == UpdateCheckStatus::ShowUpdate && !m_hasCheckUpdateBymanual && info && info->isauto) {
        showUpdatewindowByBackGround(std::move(info));
        return;
    }
    if (checkIfMustUpdate())
        showUpdatewindowByBackGround(status == UpdateCheckStatus::ShowUpdate ? std::move(info) : nullptr);
}

void AppDelegate::showUpdatewindowByBackGround(std::shared_ptr<CLXUpdateInfo> info)
{
    // A dialog already in its modal run takes the result in place of a second dialog.
    if (m_checkUpdateController && m_checkUpdateController->isVisible()) {
        if (info)
            m_checkUpdateController->updaterStatus(1, std::move(info));
        return;
    }
    delete m_checkUpdateController.data();
    // With no info the dialog is built without update details.
    m_checkUpdateController =
        info ? new CLXUpgradeWindowController(std::move(info), m_window) : new CLXUpgradeWindowController(m_window);
    m_checkUpdateController->setDelegate(this);
    QPointer<CLXUpgradeWindowController> dialog = m_checkUpdateController;
    dialog->placeOver(m_window);
    dialog->exec();
}

bool AppDelegate::checkIfMustUpdate() const
{
    return CLXSoftWareInfo::singleton().mustUpdate();
}

void AppDelegate::closeWindow()
{
    if (m_window)
        m_window->close();
}

bool AppDelegate::applicationShouldTerminateAfterLastWindowClosed()
{
    sendOpenOrCloseEvent(TrackerEventAction::Close);
    // A moment for the hit to leave before the network stops.
    QThread::msleep(200);
    return true;
}

void AppDelegate::applicationWillTerminate()
{
    // Guards the single run: the destructor calls this again after shutdown has already called it.
    if (m_terminated)
        return;
    m_terminated = true;
    if (m_window) {
        // The box's size is saved, not the window's, since setContentSize takes a content size and
        // adds the menu bar itself.
        const QSize size = m_contentBox ? m_contentBox->size() : m_window->size();
        UserDefaults::standard().setObject(kWindowWidth, size.width());
        UserDefaults::standard().setObject(kWindowHeight, size.height());
        UserDefaults::standard().synchronize();
    }
    m_checkUpdater.reset();
    // Transfers pause (a partial download stays for a later resume), then every
    // request still on the wire is cancelled.
    if (auto session = CLXCloudManager::singleton().driveManager()) {
        // Downloads are paused so partial data can be resumed; uploads are cancelled.
        for (const auto& drive : session->driveArray()) {
            drive->pauseAllDownloadItems();
            drive->cancelAllUploadItems();
        }
    }
    RequestAgent::sharedAgent().cancelAllRequests();
    // The temporary folder goes last, once transfers and requests that may write to it are
    // stopped.
    QDir(TempHelper::getAppTempPath()).removeRecursively();
    CLXLogManager::singleton().writeInfoLog(QStringLiteral("product normal exit!"));
}
