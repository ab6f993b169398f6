/*
 * Builds and runs the signed-in main view: a sidebar column (navigation buttons, avatar, lock
 * button) next to a stacked content box whose pages are kept in m_cloudViewDic under the
 * AddCloudPage and MainPage keys. Sidebar callbacks go to cloudNavigationSwitch, which either
 * opens the chrome's overflow menu or shows a page through show(), which rebuilds a page that has
 * been destroyed. Drive buttons come from the hub's drive list at construction and later through
 * the add-cloud bridge. A "User Token Invalid" notification shows an alert whose button signs out
 * through the delegate. releaseData tears everything down exactly once and also runs from the
 * destructor.
 */
#include "ui/shell/CLXMainViewController.h"

#include "ui_CLXMainViewController.h"

#include "CloudAPI/BaseDrive.h"
#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "SoftUpdate/CLXGlobalException.h"
#include "SoftUpdate/CLXLogManager.h"
#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "core/TempHelper.h"
#include "core/UsageTracker.h"
#include "hub/CLXCloudManager.h"
#include "ui/addcloud/CLXLowAddCloudViewController.h"
#include "ui/controls/CLXBorderRectAndColorView.h"
#include "ui/dialogs/CLXAlertSuperView.h"
#include "ui/mainpage/CLXMainPageViewController.h"
#include "ui/shell/AppDelegate.h"
#include "ui/transfers/CLXTransferTipShadowsView.h"
#include "ui/transfers/CLXSyncTransferViewController.h"
#include "ui/transfers/CLXTransferViewController.h"
#include "ui/sidebar/CLXAccountMenuViews.h"
#include "ui/sidebar/CLXDrawOneImageBtn.h"
#include "ui/sidebar/CLXMainNavigationView.h"
#include "ui/sidebar/CLXMainViewChrome.h"
#include "ui/sidebar/CLXMenuButton.h"
#include "ui/sync/CLXSyncAlertViewController.h"
#include "ui/windows/CLXGuideViewController.h"

#include <QPushButton>
#include <QTimer>

namespace {

// The task list's edit link opens the sync editor's settings step on the task.
class SyncEditorForTasks : public CLXSyncTaskEditor {
public:
    explicit SyncEditorForTasks(QWidget* owner) : m_editor(new CLXSyncAlertViewController(owner)) { }
    void showSyncModeAlertViewWithSuperView(QWidget* superView, const QVariantMap& dic) override
    {
        // The QPointer is null once the editor has been destroyed, and the request is then
        // dropped.
        if (m_editor)
            m_editor->showEditTask(superView, dic);
    }

private:
    QPointer<CLXSyncAlertViewController> m_editor;
};

// What the add-cloud page asks of the main view.
class AddCloudPageBridge : public QObject, public CLXAddCloudPageDelegate {
public:
    // The bridge is a child of the main view, so Qt deletes it along with that view. The raw
    // m_main pointer relies on this, while m_app is a QPointer because the delegate's lifetime is
    // separate.
    AddCloudPageBridge(CLXMainViewController* main, AppDelegate* app) : QObject(main), m_main(main), m_app(app) {}
    void addCloudBtn(const std::shared_ptr<BaseDrive>& drive, bool animate) override { m_main->addCloudBtn(drive, animate); }
    void removeRelationCloudButton(const QString& driveID) override
    {
        // Only the sidebar button goes here; removeCloudofViewController also drops the drive's
        // page from the main page.
        m_main->navigationView()->removeRelationCloudButton(driveID);
    }
    void removeCloudofViewController(const QString& driveID) override { m_main->removeCloudofViewController(driveID); }
    void gotoBindCloudView(const QString& driveID) override { m_main->gotoBindCloudView(driveID); }
    // Alerts raised by the add-cloud page are hosted in the delegate's content view. The result is
    // null once the delegate is gone.
    QWidget* alertContentView() const override { return m_app ? m_app->contentView() : nullptr; }

private:
    CLXMainViewController* m_main;
    QPointer<AppDelegate> m_app;
};

// Each call makes a new bridge and a new page. It runs during construction and again from show()
// if the stored page has been destroyed.
QWidget* makeAddCloudPage(CLXMainViewController* main, AppDelegate* app, QWidget* parent)
{
    return new CLXLowAddCloudViewController(new AddCloudPageBridge(main, app), parent);
}

} // namespace

// Keys into m_cloudViewDic. show() maps any other key to a new main page.
const QString CLXMainViewController::AddCloudPage = QStringLiteral("Account_AddCloud_Page");
const QString CLXMainViewController::MainPage = QStringLiteral("Account_Main_Page");

CLXMainViewController::CLXMainViewController(AppDelegate* delegate, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::CLXMainViewController>()), m_delegate(delegate)
{
    // The form must exist before awakeFromNib reads its widgets. The observers come first, so the
    // language handler can run before the lock button is assigned.
    m_ui->setupUi(this);
    addNotification();
    awakeFromNib();
    // The guide is created with no parent argument, so its disposal is left to
    // setGuideViewController and releaseData.
    m_guideViewController = new CLXGuideViewController;
}

QWidget* CLXMainViewController::guideView() const
{
    return m_guideViewController;
}

void CLXMainViewController::setGuideViewController(CLXGuideViewController* guide)
{
    // The old guide is deleted only if it is a different object and has no parent widget to own
    // it. Passing the current guide again keeps it, and deleteLater defers the deletion to the
    // event loop.
    if (m_guideViewController != guide && m_guideViewController && !m_guideViewController->parentWidget())
        m_guideViewController->deleteLater();
    m_guideViewController = guide;
}

CLXMainViewController::~CLXMainViewController()
{
    // m_released makes this a no-op if releaseData has already been called explicitly.
    releaseData();
}

void CLXMainViewController::addNotification()
{
    m_observers.add(QStringLiteral("User Token Invalid"), [this](const Notification&) { backMainWindow(); });
    m_observers.add(QStringLiteral("change_all_language"), [this](const Notification&) { retranslate(); });
}

void CLXMainViewController::retranslate()
{
    // Null until awakeFromNib assigns the button, because the language observer is registered
    // before that.
    if (m_lockBtn)
        m_lockBtn->setToolTipStr(LocalizedText(QStringLiteral("Menu_LockCloud_Tips")));
}

void CLXMainViewController::awakeFromNib()
{
    CLXLogManager& log = CLXLogManager::singleton();
    log.writeInfoLog(QStringLiteral("enter mainView"));
    CLXGlobalException::install();

    // The form: the 70-point column (window buttons, avatar, sidebar, lock button)
    // and the content box.
    QPalette page = m_ui->sidebarColumn->palette();
    page.setColor(QPalette::Window, SkinPalette(QStringLiteral("mainView_bgColor")));
    m_ui->sidebarColumn->setPalette(page);
    m_windowTopBtnView = m_ui->windowTopBtnView;
    m_headButton = m_ui->headButton;
    m_navigationView = m_ui->navigationView;
    m_navigationView->setDelegate(this);
    m_lockBtn = m_ui->lockBtn;
    m_lockBtn->setNormalImageName(QStringLiteral("menu_lock"), QStringLiteral("menu_lock2"));
    m_lockBtn->setIsUnlockBtn(true);
    m_lockBtn->setDelegate(this);
    // The lock button is hidden when the hub reports isThirdLogin.
    m_lockBtn->setHidden(CLXCloudManager::singleton().isThirdLogin());
    connect(m_lockBtn, &QPushButton::clicked, this, &CLXMainViewController::lockWindow);
    m_contentBox = m_ui->contentBox;
    retranslate();
    // The form gives the panel no area of its own; it stays at the origin with its
    // left corners rounded.
    auto* right = new CLXBorderRectAndColorView(this);
    right->setObjectName(QStringLiteral("rightView"));
    right->setGeometry(0, 0, 0, 0);
    right->setLuCorner(true, true, false, false, 5);
    setRightView(right);

    m_chrome = new CLXMainViewChrome(this, m_delegate);
    m_chrome->configHeadButton(m_headButton);
    connect(m_headButton, &QPushButton::clicked, m_chrome, &CLXMainViewChrome::enterPersonalMainView);
    // The activation prompt needs a drive manager, a login entity, and an entity that is not
    // active. A missing manager or entity shows no prompt.
    if (auto profile = CLXCloudManager::singleton().driveManager()
            ? CLXCloudManager::singleton().driveManager()->loginEntity()
            : nullptr;
        profile && !profile->active()) {
        log.writeInfoLog(QStringLiteral("the account need active"));
        m_chrome->configBottomPromptView();
        m_chrome->showBottomPromptView();
    }

    m_alertViewController = new CLXAlertViewController(this);
    m_alertViewController->setDelegate(this);

    // The add-cloud page is stacked first, but the main page added below becomes the current one.
    QWidget* addCloud = makeAddCloudPage(this, m_delegate, m_contentBox);
    m_contentBox->addWidget(addCloud);
    m_cloudViewDic.insert(AddCloudPage, addCloud);
    log.writeInfoLog(QStringLiteral("MainViewController awakeFromNib"));

    // Category 0 is the one cloudNavigationSwitch sends to MainPage, so this entity stands for the
    // home view.
    auto home = std::make_shared<CLXCloudEntity>();
    home->setCategoryCloudEnum(0);
    // The main page's transfer panel is the transfer list; the page keeps it in the hub.
    CLXMainPageSlots::setTransferListFactory(
        [](CLXMainPageViewController*) -> QWidget* { return new CLXTransferViewController(); });
    // The task button's panel is the task list; its empty state's link opens the editor.
    CLXMainPageSlots::setSyncTransferListFactory([](CLXMainPageViewController* page) -> QWidget* {
        auto* list = new CLXSyncTransferViewController();
        // Holding the page through a QPointer makes the empty-state link do nothing once that page
        // is gone.
        QPointer<CLXMainPageViewController> owner(page);
        list->setShowSyncAlertView([owner] {
            if (owner)
                owner->showSyncAlertView();
        });
        return list;
    });
    CLXSyncTransferViewController::setEditorFactory(
        [](QWidget* owner) -> std::unique_ptr<CLXSyncTaskEditor> { return std::make_unique<SyncEditorForTasks>(owner); });
    // Its tip bubble closes through the page.
    CLXMainPageSlots::setTransferTipFactory([](CLXMainPageViewController* page) -> QWidget* {
        auto* bubble = new CLXTransferTipShadowsView;
        bubble->setObjectName(QStringLiteral("transferTipView"));
        // The bubble closes by invoking the page's closeTransferTipView by name, so renaming that
        // slot breaks closing.
        bubble->setTarget(page);
        bubble->setAction("closeTransferTipView");
        return bubble;
    });
    auto* mainPage = new CLXMainPageViewController(this, home, m_contentBox);
    m_contentBox->addWidget(mainPage);
    m_contentBox->setCurrentWidget(mainPage);
    // Loads the home entity into the new page, as show() does for later switches.
    mainPage->cloudDriveDetailSwitch(home);
    m_cloudViewDic.insert(MainPage, mainPage);

    // One transfer list per sign-in, reachable through the hub before it is shown.
    m_transferViewController = qobject_cast<CLXTransferViewController*>(
        CLXCloudManager::singleton().transferViewController());

    // One manager per linked drive, each asked once for its account details.
    CLXCloudManager& hub = CLXCloudManager::singleton();
    // Each drive is registered in the hub, its manager is asked for account details, and it gets a
    // sidebar button at once, without animation. With no drive manager, no buttons are added.
    if (auto session = hub.driveManager()) {
        const auto drives = session->driveArray();
        for (const auto& drive : drives) {
            hub.saveCloudManager(drive);
            if (auto manager = hub.getCloudManager(drive))
                manager->getAccount();
            addCloudBtn(drive, false);
        }
    }
    log.writeInfoLog(QStringLiteral("MainViewController awakeFromNib LoadCloud"));

    auto profile = hub.driveManager() ? hub.driveManager()->loginEntity() : nullptr;
    // On a first sign-in the alert opens 500 ms later. The timer is tied to this, so it never
    // fires after the view is destroyed.
    if (profile && profile->isFirst()) {
        QTimer::singleShot(500, this, [this] {
            if (m_alertViewController)
                m_alertViewController->showAlertSuperView(freeAlertHost());
        });
    }
}

CLXAlertSuperView* CLXMainViewController::freeAlertHost() const
{
    // With no delegate there is no content view to search, and the result is null.
    return m_delegate ? CLXAlertSuperView::takeFreeHost(m_delegate->contentView()) : nullptr;
}

void CLXMainViewController::releaseData()
{
    if (m_released)
        return;
    // The flag is set before any teardown, so a re-entrant call during teardown returns at once.
    m_released = true;
    m_observers.removeAll();
    // The hub's transfer list is cleared only if it is still the one this view took. A list
    // installed by a newer main view is left alone.
    if (CLXCloudManager::singleton().transferViewController() == m_transferViewController)
        CLXCloudManager::singleton().setTransferViewController(nullptr);
    if (m_chrome)
        m_chrome->releaseData();
    // Later: this may run from inside one of the alert's own buttons.
    if (m_alertViewController)
        m_alertViewController->deleteLater();
    // The guide may be off the screen without a parent; it goes with the view's data.
    if (m_guideViewController)
        m_guideViewController->deleteLater();
    // Known page types release their own data, and other widgets are skipped. The pages are not
    // deleted here; they remain children of the content box after the table is cleared.
    for (const auto& page : std::as_const(m_cloudViewDic)) {
        if (auto* main = qobject_cast<CLXMainPageViewController*>(page))
            main->releaseData();
        else if (auto* addCloud = qobject_cast<CLXLowAddCloudViewController*>(page))
            addCloud->releaseData();
    }
    m_cloudViewDic.clear();
}

void CLXMainViewController::cloudNavigationSwitch(const CLXCloudEntityPtr& entity, QWidget* button)
{
    // A null entity counts as category 0. Category 2 opens the overflow menu without switching
    // pages, 1 shows the add-cloud page, and any other value shows the main page. For example,
    // category 3 goes to MainPage.
    const int category = entity ? entity->categoryCloudEnum() : 0;
    CLXLogManager::singleton().writeInfoLog(QStringLiteral("switch cloud :%1").arg(category));
    if (category == 2) {
        m_chrome->moreCloudBtnDown(entity, button);
        return;
    }
    show(category == 1 ? AddCloudPage : MainPage, entity);
    // The prompt bar stays above whatever page is shown.
    m_chrome->showBottomPromptView();
}

void CLXMainViewController::showToolTip(QWidget* sender, const QString& toolTip)
{
    m_chrome->showToolTip(sender, toolTip);
}

void CLXMainViewController::toolTipViewClose()
{
    m_chrome->toolTipViewClose();
}

QPushButton* CLXMainViewController::lockBtn() const
{
    return m_lockBtn;
}

void CLXMainViewController::show(const QString& key, const CLXCloudEntityPtr& entity)
{
    // A destroyed page reads as null through the QPointer, so it is rebuilt and stored again under
    // the same key.
    QPointer<QWidget> page = m_cloudViewDic.value(key);
    if (!page) {
        // The table holds the add-cloud page and the main page.
        page = key == AddCloudPage ? makeAddCloudPage(this, m_delegate, m_contentBox)
                                   : static_cast<QWidget*>(new CLXMainPageViewController(this, entity, m_contentBox));
        m_contentBox->addWidget(page);
        m_cloudViewDic.insert(key, page);
    }
    m_contentBox->setCurrentWidget(page);
    // Only the main page takes the entity. The add-cloud page ignores it.
    if (auto* main = qobject_cast<CLXMainPageViewController*>(page))
        main->cloudDriveDetailSwitch(entity);
}

void CLXMainViewController::addCloudBtn(const std::shared_ptr<BaseDrive>& drive, bool animate)
{
    // A null drive adds no button.
    if (!drive)
        return;
    auto entity = std::make_shared<CLXCloudEntity>();
    CLXCloudEntity::setDriveDefultImage(*drive, *entity);
    if (!animate) {
        m_navigationView->addRelationCloudButton(entity, false);
        return;
    }
    QPointer<CLXMainNavigationView> sidebar(m_navigationView);
    // An animated add waits 200 ms. The lambda checks the sidebar through a QPointer, and the
    // timer is tied to this.
    QTimer::singleShot(200, this, [sidebar, entity] {
        if (sidebar)
            sidebar->addRelationCloudButton(entity, true);
    });
}

void CLXMainViewController::removeCloudofViewController(const QString& driveID)
{
    m_navigationView->removeRelationCloudButton(driveID);
    // The drive's page is removed only when a main page is stored.
    if (CLXMainPageViewController* main = mainPage())
        main->removePage(driveID);
}

CLXMainPageViewController* CLXMainViewController::mainPage() const
{
    return qobject_cast<CLXMainPageViewController*>(m_cloudViewDic.value(MainPage));
}

void CLXMainViewController::gotoAddCloudView(bool)
{
    // The bool argument is unused. Selecting the add button goes through the same switchView path
    // as a click.
    m_navigationView->switchView(m_navigationView->addBtn());
}

void CLXMainViewController::changeSearchingCloudBtnState(int state)
{
    // State 0 clears the grey re-click look and any other state sets it. Only the bottom-view
    // reset happens when no button is selected.
    const bool grey = state != 0;
    m_navigationView->setBottomViewButton(false);
    // The selected drive button: in the overflow first, then among those shown.
    CLXDrawOneImageBtn* selected = nullptr;
    // Overflow buttons are checked first, and only drive buttons among them count. Among the shown
    // buttons, the first with longTimeDown wins, and only if the overflow had none.
    for (CLXControlButton* hidden : m_navigationView->popBtnArray()) {
        auto* drive = qobject_cast<CLXDrawOneImageBtn*>(hidden);
        if (drive && drive->longTimeDown()) {
            selected = drive;
            break;
        }
    }
    for (CLXDrawOneImageBtn* shown : m_navigationView->showBtnArray()) {
        if (!selected && shown->longTimeDown())
            selected = shown;
    }
    if (!selected)
        return;
    selected->setIsGryReClickBtn(grey);
    if (const CLXCloudEntityPtr entity = selected->cloudEntity())
        entity->setIsGrayReClick(grey);
    selected->setNeedsDisplay();
}

void CLXMainViewController::searchingEnterDetailViewWithSelectedBtnDriveID(const QString& driveID)
{
    // Every shown and overflow button is deselected first, including overflow menu buttons.
    m_navigationView->setBottomViewButton(false);
    QList<CLXDrawOneImageBtn*> drives;
    for (CLXDrawOneImageBtn* shown : m_navigationView->showBtnArray()) {
        shown->setLongTimeDown(false);
        if (const CLXCloudEntityPtr entity = shown->cloudEntity())
            entity->setIsClick(false);
        shown->setNeedsDisplay();
        drives << shown;
    }
    for (CLXControlButton* hidden : m_navigationView->popBtnArray()) {
        CLXCloudEntityPtr entity;
        if (auto* drive = qobject_cast<CLXDrawOneImageBtn*>(hidden)) {
            drive->setLongTimeDown(false);
            entity = drive->cloudEntity();
            drives << drive;
        } else if (auto* menu = qobject_cast<CLXMenuButton*>(hidden)) {
            menu->setIsClick(false);
            entity = menu->cloudEntity();
        }
        if (entity)
            entity->setIsClick(false);
    }
    // Only the first drive button whose entity's driveID matches is selected and un-greyed. An
    // unknown ID leaves every button deselected.
    for (CLXDrawOneImageBtn* drive : std::as_const(drives)) {
        const CLXCloudEntityPtr entity = drive->cloudEntity();
        if (!entity || entity->driveID() != driveID)
            continue;
        drive->setLongTimeDown(true);
        entity->setIsClick(true);
        drive->setIsGryReClickBtn(false);
        entity->setIsGrayReClick(false);
        drive->setNeedsDisplay();
        break;
    }
}

void CLXMainViewController::gotoBindCloudView(const QString& driveID)
{
    // The first button whose entity matches driveID is switched to. With no match nothing happens;
    // the return only ends the loop early.
    for (CLXDrawOneImageBtn* button : m_navigationView->allBtnArray()) {
        const CLXCloudEntityPtr entity = button->cloudEntity();
        if (entity && entity->driveID() == driveID)
            return m_navigationView->switchView(button);
    }
}

void CLXMainViewController::gotoHistoryFileView()
{
    // The history button may be absent, in which case nothing is switched.
    if (m_navigationView->historyBtn())
        m_navigationView->switchView(m_navigationView->historyBtn());
}

void CLXMainViewController::refreshHeadImage()
{
    if (m_chrome)
        m_chrome->refreshHeadImage();
}

void CLXMainViewController::backMainWindow()
{
    // Without a free host or an alert controller, the expired-token notice is dropped without
    // showing anything.
    CLXAlertSuperView* host = freeAlertHost();
    if (!host || !m_alertViewController)
        return;
    // The alert is flagged before it is shown, so its button is handled as the sign-out
    // confirmation.
    m_alertViewController->setIsBackMainView(true);
    m_alertViewController->showAlertTextWithAlertSubTextWithAlertButtonWithSuperView(
        LocalizedText(QStringLiteral("Account_Failure_TextString")), LocalizedText(QStringLiteral("CWTip_FileNotExist")),
        LocalizedText(QStringLiteral("Button_Yes")), host);
}

void CLXMainViewController::backMainWindowAlertViewBtnDown()
{
    // The account is logged out before the view changes. backLoginView(true) is the sign-out path,
    // which returns to the 400 x 580 sign-in view.
    CLXCloudManager::singleton().logoutAccount();
    if (m_delegate)
        m_delegate->backLoginView(true);
}

void CLXMainViewController::showTransferView()
{
    CLXMainPageViewController* page = mainPage();
    // Nothing happens until both the main page and the hub's transfer list exist.
    if (!page || !m_transferViewController)
        return;
    m_contentBox->setCurrentWidget(page);
    // The panel slides in over the page; a second press leaves it there.
    if (!m_transferViewController->isVisible())
        page->showOrCloseTransferView();
}

CLXBorderRectAndColorView* CLXMainViewController::rightView() const
{
    return m_rightView;
}

void CLXMainViewController::setRightView(CLXBorderRectAndColorView* view)
{
    m_rightView = view;
    // The panel sits at the origin with no size and ignores the mouse, so it never takes clicks
    // meant for the widgets under it.
    if (view)
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CLXMainViewController::addRightView()
{
    if (!m_rightView)
        return;
    // The panel is moved back under this view if it was reparented, then raised above its siblings
    // so the rounded corners draw on top.
    if (m_rightView->parentWidget() != this)
        m_rightView->setParent(this);
    m_rightView->show();
    m_rightView->raise();
}

void CLXMainViewController::lockWindow()
{
    // The current language is attached as a custom dimension before the lock event is sent.
    // backLoginView(false) is the lock path, as opposed to sign-out.
    UsageTracker::customDimension({{QStringLiteral("chooseLanguage"), TempHelper::currentSelectionLanguage()}});
    UsageTracker::event(TrackerEventCategory::Lock, TrackerEventAction::Lock, TrackerLabelKind::Success, QString(), 0,
                        UsageTracker::getCustomDictionary());
    if (m_delegate)
        m_delegate->backLoginView(false);
}
