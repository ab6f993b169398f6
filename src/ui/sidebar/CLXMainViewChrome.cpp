/*
 * Runs the main window's side UI: the sidebar tooltip bubbles, the more-clouds popover, the
 * avatar's account menu with sign-out, and the bottom bar that asks an unverified account to
 * confirm its e-mail. It is a QObject owned by the main view controller; the constructor
 * subscribes to broadcast notifications, and releaseData drops them along with every open popup. A
 * few flags tie the parts together. m_isOpenMenu blocks tooltips while the account menu is open,
 * and m_isNewAddBtn gives the next tooltip a fixed layout. m_isSending stops a repeat send or
 * verify until a reply arrives, and m_barAction decides what the bar's button does.
 */
#include "ui/sidebar/CLXMainViewChrome.h"

#include "CloudAPI/BaseDrive.h"
#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "CloudAPI/transfer/DownLoader.h"
#include "CloudAPI/transfer/UpLoader.h"
#include "SoftUpdate/CLXLogManager.h"
#include "core/CLXSoftWareInfo.h"
#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "core/TempHelper.h"
#include "core/UsageTracker.h"
#include "hub/CLXCloudManager.h"
#include "hub/CLXOfflineTaskManager.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/Workspace.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXBottomPromptView.h"
#include "ui/controls/CLXGridientButton.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/InputBroadcast.h"
#include "ui/dialogs/CLXAlertSuperView.h"
#include "ui/dialogs/CLXAlertViewController.h"
#include "ui/mainpage/CLXMainPageViewController.h"
#include "ui/shell/AppDelegate.h"
#include "ui/shell/CLXMainViewController.h"
#include "ui/sidebar/CLXAccountMenuViews.h"
#include "ui/sidebar/CLXDrawOneImageBtn.h"
#include "ui/sidebar/CLXMainNavigationView.h"
#include "ui/sidebar/CLXMenuButton.h"
#include "ui/sidebar/CLXToolTipShadowsView.h"
#include "ui/windows/CLXAboutWindowController.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <QTextLayout>

#include <cmath>

namespace {

// Broadcast with the drive button as its object. The handler turns it into a two-line tooltip for
// that button.
const QString kChromeChooseCloud = QStringLiteral("Choose_Cloud_Btn");
const QString kChromeLanguageChanged = QStringLiteral("change_all_language");
// Height of the bottom prompt bar. Its 22-high children sit (34 - 22) / 2 = 6 from its top.
constexpr int kBarHeight = 34;
// The bar is inset this far from the main view's left edge and is made this much narrower than the
// view.
constexpr int kSidebarWidth = 70;

QFont font12()
{
    return DesignFonts::font(QStringLiteral("Helvetica Neue"), 12);
}

// The format with its first "%@" replaced by the value.
QString fillFormat(QString format, const QString& value)
{
    // Only the first "%@" is replaced: "A %@ B %@" with "x" gives "A x B %@". With no "%@", the
    // format comes back unchanged.
    const qsizetype at = format.indexOf(QStringLiteral("%@"));
    if (at >= 0)
        format.replace(at, 2, value);
    return format;
}

// Null while there is no drive-manager session, so callers treat a missing profile as "not signed
// in".
std::shared_ptr<LoginAuthorizationDriveEntity> profile()
{
    const auto session = CLXCloudManager::singleton().driveManager();
    return session ? session->loginEntity() : nullptr;
}

void sendUsage(TrackerEventCategory category, TrackerEventAction action, TrackerLabelKind label = TrackerLabelKind::Success,
               const QString& labelParameters = QString())
{
    // The current language is set as a custom dimension before each event, so every event carries
    // it.
    UsageTracker::customDimension({{QStringLiteral("chooseLanguage"), TempHelper::currentSelectionLanguage()}});
    UsageTracker::event(category, action, label, labelParameters, 0, UsageTracker::getCustomDictionary());
}

// Transfers or a local task that signing out would stop: a drive's queued
// download or upload that has not failed, or a local sync task still running.
bool workInProgress()
{
    // Running local tasks are checked first and end the search at once. The per-drive transfer
    // lists are only walked when there are none.
    if (CLXOfflineTaskManager::singleton().runningLocalTaskCount() > 0)
        return true;
    for (const auto& manager : CLXCloudManager::singleton().cloudManagerDic()) {
        const auto drive = manager ? manager->baseDrive() : nullptr;
        if (!drive)
            continue;
        if (const auto down = drive->downLoader()) {
            for (const auto& item : down->downloadArray()) {
                // Any download that is not marked failed counts, whatever other state it is in.
                // Null items are skipped.
                if (item && item->state() != TransferState::DownloadFailed)
                    return true;
            }
        }
        if (const auto up = drive->upLoader()) {
            for (const auto& item : up->uploadArray()) {
                if (item && item->state() != TransferState::UploadFailed)
                    return true;
            }
        }
    }
    return false;
}

} // namespace

// The main view is the QObject parent, so this object is deleted with it. Notification
// subscriptions start right away.
CLXMainViewChrome::CLXMainViewChrome(CLXMainViewController* mainView, AppDelegate* delegate)
    : QObject(mainView), m_mainView(mainView), m_delegate(delegate)
{
    addNotification();
}

CLXMainViewChrome::~CLXMainViewChrome()
{
    releaseData();
}

void CLXMainViewChrome::addNotification()
{
    namespace N = CloudHubNotification;
    // Every global mouse-down comes here. It may close the account menu, and it always closes the
    // tooltip.
    m_observers.add(InputBroadcast::globalMouseDown, [this](const Notification& n) { removeMainPageMenuView(n); });
    m_observers.add(kChromeChooseCloud, [this](const Notification& n) { chooseCloudBtnShowPopBtn(n); });
    m_observers.add(N::SendEamilSuccess, [this](const Notification&) { sendEmailSucceeded(); });
    // A failed send only clears the guard, so the bar's button can try again.
    m_observers.add(N::SendEamilFailed, [this](const Notification&) { m_isSending = false; });
    m_observers.add(N::GetUserInfoSuccess, [this](const Notification& n) { getUserInformation(n); });
    m_observers.add(N::GetUserInfoFailed, [this](const Notification&) { getUserInformationFailed(); });
    m_observers.add(kChromeLanguageChanged, [this](const Notification&) { doChangeLanguage(); });
}

void CLXMainViewChrome::releaseData()
{
    // The release runs at most once, whether it is called explicitly or from the destructor.
    if (m_released)
        return;
    m_released = true;
    // Observers are removed first, so no handler runs on a half-released object.
    m_observers.removeAll();
    if (view())
        view()->removeEventFilter(this);
    if (m_devPopover)
        m_devPopover->close();
    if (m_mainPageMenuView)
        m_mainPageMenuView->deleteLater();
    toolTipViewClose();
}

QWidget* CLXMainViewChrome::view() const
{
    return m_mainView;
}

CLXAlertSuperView* CLXMainViewChrome::freeAlertHost() const
{
    // Without an app delegate there is no host. Each alert caller then gives up without showing
    // anything.
    return m_delegate ? CLXAlertSuperView::takeFreeHost(m_delegate->contentView()) : nullptr;
}

// ---- Tips

int CLXMainViewChrome::getHeightLineWithString(const QString& text, qreal width, const QFont& font)
{
    // Each paragraph between '\n's is wrapped at the width with QTextLayout, and all wrapped lines
    // are counted. The height is lines × line height plus 10 for each gap between lines. Three
    // lines of 15 give 45 + 20 = 65. Empty text is 0.
    if (text.isEmpty())
        return 0;
    const QFontMetricsF metrics(font);
    int lines = 0;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        layout.beginLayout();
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            ++lines;
        }
        layout.endLayout();
    }
    // The sum is rounded up so the label never clips its last line.
    return int(std::ceil(lines * metrics.height() + (lines - 1) * 10));
}

void CLXMainViewChrome::showToolTip(QWidget* sender, const QString& toolTip)
{
    // No tooltip while the account menu is open, for an empty text, or with no sender or view. Any
    // bubble already shown is closed first, so only one exists at a time.
    if (m_isOpenMenu || toolTip.isEmpty() || !sender || !view())
        return;
    toolTipViewClose();
    QWidget* main = view();
    const QFont font = font12();
    const qreal tw = StringHelper::calcuTextBounds(toolTip, font).width();
    // The sender's origin is mapped into the main view. The bubble is centred vertically on the
    // sender's middle.
    const QPoint origin = sender->mapTo(main, QPoint(0, 0));
    const int centre = origin.y() + sender->height() / 2;

    auto* bubble = new CLXToolTipShadowsView(main);
    auto* field = new QLabel(bubble);
    field->setObjectName(QStringLiteral("toolTipText"));
    bubble->setTextField(field);
    // Drive buttons get a rich-text tip with a title line and explanation lines. All other senders
    // get plain centred text.
    if (qobject_cast<CLXDrawOneImageBtn*>(sender)) {
        const QStringList parts = toolTip.split(QLatin1Char('\n'));
        int a = 0, fieldX = 0, fieldW = 0, bubbleW = 0;
        // After a Choose_Cloud_Btn broadcast the bubble is fixed: 160 wide, with a 130-wide field
        // at x 18. Otherwise it fits the text: a text 100 wide gives a = 120, the field is 120
        // wide at x 10, and the bubble is 140 wide.
        if (m_isNewAddBtn) {
            a = 140;
            fieldX = 18;
            fieldW = 130;
            bubbleW = 160;
        } else {
            a = int(tw + 20);
            fieldX = 10;
            fieldW = a;
            bubbleW = a + 20;
        }
        // Lines are wrapped 10 narrower than a, so 130 for the fixed layout.
        const int h = getHeightLineWithString(toolTip, a - 10, font);
        const int bubbleH = h + 20;
        bubble->resize(bubbleW, bubbleH);
        // The field's top is at bubbleH - 5 - h = 15, which leaves 5 below it inside the h + 20
        // bubble.
        field->setGeometry(fieldX, bubbleH - 5 - h, fieldW, h);
        // Service name over e-mail, in two looks; the texts stay plain.
        const auto span = [](const QString& text, const QString& colourKey, const QFont& f) {
            return QStringLiteral("<span style=\"color:%1; font-family:'%2'; font-size:%3px; font-weight:%4; "
                                  "white-space:pre\">%5</span>")
                .arg(SkinPalette(colourKey).name(), f.family())
                .arg(f.pixelSize())
                .arg(f.bold() ? 700 : 400)
                .arg(text.toHtmlEscaped());
        };
        const QFont medium = DesignFonts::font(QStringLiteral("Helvetica Neue Medium"), 12);
        QStringList lines;
        // The first line uses the medium font and the normal colour. Every later line uses the
        // explain colour and the regular font.
        for (int i = 0; i < parts.size(); ++i)
            lines << span(parts[i], i == 0 ? QStringLiteral("text_normalColor") : QStringLiteral("text_explainColor"),
                          i == 0 ? medium : font);
        field->setTextFormat(Qt::RichText);
        field->setText(lines.join(QStringLiteral("<br>")));
        field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The bubble starts 64 right of the drive button's left edge. (bubbleH + 1) / 2 rounds up,
        // so odd heights sit half a pixel higher.
        bubble->move(origin.x() + 64, centre - (bubbleH + 1) / 2);
        // The flag is cleared here, so only one tooltip after the broadcast uses the fixed layout.
        m_isNewAddBtn = false;
    } else {
        // Plain tip: a text 60 wide gives a = 100, so the bubble is 110 wide and h + 16 tall, with
        // the field wrapped at 100.
        const int a = int(tw + 40);
        const int h = getHeightLineWithString(toolTip, a, font);
        const int bubbleW = a + 10;
        const int bubbleH = h + 16;
        bubble->resize(bubbleW, bubbleH);
        const LanguageType language = CLXSoftWareInfo::singleton().chooseLanguageType();
        // The field's left inset depends on the chosen language: 5 for Japanese, 6 for Arabic, 10
        // for the rest.
        const int fieldX = language == LanguageType::Japanese ? 5 : language == LanguageType::Arabic ? 6 : 10;
        field->setGeometry(fieldX, bubbleH - 5 - h, a, h);
        field->setTextFormat(Qt::PlainText);
        field->setFont(font);
        field->setAlignment(Qt::AlignCenter);
        QPalette palette = field->palette();
        palette.setColor(QPalette::WindowText, SkinPalette(QStringLiteral("text_normalColor")));
        field->setPalette(palette);
        field->setText(toolTip);
        const auto* menu = qobject_cast<CLXMenuButton*>(sender);
        // Menu buttons flagged as unlock buttons put the bubble 30 right of their left edge. Every
        // other sender puts it 60 right.
        const int offset = menu && menu->isUnlockBtn() ? 30 : 60;
        bubble->move(origin.x() + offset, centre - (bubbleH + 1) / 2);
    }
    bubble->show();
    bubble->raise();
    // The bubble is kept so toolTipViewClose can find it.
    m_toolTopShadowsView = bubble;
}

void CLXMainViewChrome::toolTipViewClose()
{
    if (!m_toolTopShadowsView)
        return;
    m_toolTopShadowsView->hide();
    // The bubble is hidden at once and deleted later. Clearing the pointer makes a second close do
    // nothing.
    m_toolTopShadowsView->deleteLater();
    m_toolTopShadowsView = nullptr;
}

void CLXMainViewChrome::chooseCloudBtnShowPopBtn(const Notification& notification)
{
    // The notification is broadcast, so any sender that is not a drive button in this chrome's
    // window is ignored.
    auto* button = qobject_cast<CLXDrawOneImageBtn*>(notification.object.value<QObject*>());
    if (!button || !m_mainView || button->window() != m_mainView->window())
        return;
    // This makes the tip that showToolTip builds next use the fixed 160-wide layout.
    m_isNewAddBtn = true;
    const QString name = button->cloudEntity() ? button->cloudEntity()->name() : QString();
    showToolTip(button, fillFormat(LocalizedText(QStringLiteral("AddCloud_PopoverView_Title")), name));
}

// ---- More-clouds popover

void CLXMainViewChrome::moreCloudBtnDown(const CLXCloudEntityPtr& entity, QWidget* button)
{
    // Nothing happens while a popover is showing. A hidden earlier popover is thrown away, and the
    // list is rebuilt from the entity's clouds each time.
    if (!entity || !view() || (m_devPopover && m_devPopover->isVisible()))
        return;
    if (m_devPopover)
        m_devPopover->deleteLater();
    CLXCloudManager& hub = CLXCloudManager::singleton();
    QList<CLXCloudEntityPtr> entries;
    // Null entries are dropped. Each remaining entry takes its bound drive's display name when
    // that name is not empty, and the name is written into the shared entity.
    for (const CLXCloudEntityPtr& entry : entity->cloudAry()) {
        if (!entry)
            continue;
        // The bound drive is only looked up while a drive-manager session exists.
        const auto drive = hub.driveManager() ? hub.getBindDrive(entry->driveID()) : nullptr;
        if (drive && !drive->displayName().isEmpty())
            entry->setName(drive->displayName());
        entries.append(entry);
    }
    auto* content = new CLXPopoverViewController(entries);
    content->setDelegate(this);
    // Picking an entry in the popover leads to chooseDeviceClick.
    content->setAction([this](const CLXCloudEntityPtr& chosen) { chooseDeviceClick(chosen); });
    m_devPopover = new CLXMoreCloudsPopover(content, view());
    QWidget* anchor = button ? button : view();
    // The popover points at x = width - 10 along the anchor's vertical middle. A 70-wide button
    // gives x 60.
    const QRect bounds = anchor->rect().translated(-10, 0);
    m_devPopover->showAt(anchor->mapToGlobal(QPoint(bounds.right() + 1, bounds.center().y())));
}

// Every selection flag is cleared: the fixed buttons, the shown drive buttons and the overflow
// list. Then only the chosen entity is marked, and the main view switches to it.
void CLXMainViewChrome::chooseDeviceClick(const CLXCloudEntityPtr& entity)
{
    if (m_devPopover)
        m_devPopover->close();
    if (!m_mainView || !entity)
        return;
    CLXMainNavigationView* nav = m_mainView->navigationView();
    nav->setBottomViewButton(false);
    for (CLXDrawOneImageBtn* shown : nav->showBtnArray()) {
        shown->setLongTimeDown(false);
        if (shown->cloudEntity())
            shown->cloudEntity()->setIsClick(false);
        shown->setNeedsDisplay();
    }
    for (CLXControlButton* hidden : nav->popBtnArray()) {
        if (auto* drive = qobject_cast<CLXDrawOneImageBtn*>(hidden)) {
            drive->setLongTimeDown(false);
            if (const auto e = drive->cloudEntity()) {
                e->setIsGrayReClick(false);
                e->setIsClick(false);
                // A hidden drive button whose entity is the chosen one keeps its held-down look.
                if (e == entity)
                    drive->setLongTimeDown(true);
            }
            drive->setNeedsDisplay();
        } else if (auto* menu = qobject_cast<CLXMenuButton*>(hidden)) {
            menu->setIsClick(false);
            if (const auto e = menu->cloudEntity()) {
                e->setIsClick(false);
                // A menu entry in the overflow list (the add entry while the more button stands in
                // its place) is selected when it matches. That choice is also recorded as an
                // add-cloud event.
                if (e == entity) {
                    menu->setIsClick(true);
                    sendUsage(TrackerEventCategory::CloudManage, TrackerEventAction::Add, TrackerLabelKind::Text,
                              QStringLiteral("addcloud"));
                }
            }
            menu->setNeedsDisplay();
        }
    }
    // The chosen entity's flags are set after the loops, because the loops just cleared them if it
    // was listed there.
    entity->setIsClick(true);
    entity->setIsGrayReClick(false);
    m_mainView->cloudNavigationSwitch(entity, nullptr);
}

// The chosen hidden drive first takes the sidebar's top slot. With a session, the hub also moves
// its bound drive to the top of its order; without one, only the button moves.
void CLXMainViewChrome::choosePopCloudBtnDown(const CLXCloudEntityPtr& entity)
{
    if (m_devPopover)
        m_devPopover->close();
    if (!m_mainView || !entity)
        return;
    m_mainView->navigationView()->changeCloudButton(entity);
    CLXCloudManager& hub = CLXCloudManager::singleton();
    if (!hub.driveManager())
        return;
    if (const auto drive = hub.getBindDrive(entity->driveID()))
        hub.driveTopIndexWithDrive(drive);
}

// ---- Avatar and account menu

void CLXMainViewChrome::configHeadButton(CLXHeadImageButton* headButton)
{
    // The button is stored and repainted on every call, but the menu and its items are built only
    // once.
    m_headButton = headButton;
    refreshHeadImage();
    if (m_mainPageMenuView || !view())
        return;
    m_mainPageMenuView = new CLXMainPageMenuView(view());
    m_mainPageMenuView->hide();
    // One item for each tag from Header through SignOut inclusive, so the tag values must run
    // without gaps.
    for (int tag = int(AccountMenuItemTag::Header); tag <= int(AccountMenuItemTag::SignOut); ++tag) {
        auto* item = new CLXMainPageItem(m_mainPageMenuView);
        item->setItemTag(tag);
        item->setObjectName(QStringLiteral("menuItem%1").arg(tag));
        item->setAction([this](CLXMainPageItem* sender) { menuItemClick(sender); });
        m_menuItems.append(item);
    }
}

void CLXMainViewChrome::refreshHeadImage()
{
    if (!m_headButton)
        return;
    m_headButton->setMouseNormalColor(Qt::transparent, SkinPalette(QStringLiteral("mouse_enter_bgColor")),
                                      SkinPalette(QStringLiteral("mouse_down_bgColor")), AccountPages::headImage(),
                                      Bundle::imageNamed(QStringLiteral("menu_personarrow")));
}

void CLXMainViewChrome::enterPersonalMainView()
{
    if (!m_mainPageMenuView || !m_headButton || !view())
        return;
    // A second press while the menu is open closes it.
    if (!m_mainPageMenuView->isHidden()) {
        m_isOpenMenu = false;
        m_mainPageMenuView->hide();
        return;
    }
    // Hangs 2 points below the avatar, left edges aligned.
    const QPoint head = m_headButton->mapTo(view(), QPoint(0, 0));
    m_mainPageMenuView->move(head.x(), head.y() + m_headButton->height() + 2);
    for (CLXMainPageItem* item : std::as_const(m_menuItems)) {
        const QRect d = CLXMainPageItem::designFrameForTag(item->itemTag());
        // Item frames are in y-up design coordinates and are flipped to y-down. With a menu height
        // of 200, a frame at y 20 that is 30 tall is placed at 150.
        item->setGeometry(d.x(), CLXMainPageMenuView::kHeight - d.y() - d.height(), d.width(), d.height());
    }
    m_isOpenMenu = true;
    m_mainPageMenuView->show();
    m_mainPageMenuView->raise();
}

void CLXMainViewChrome::removeMainPageMenuViewAnimation()
{
    m_isOpenMenu = false;
    if (m_mainPageMenuView)
        m_mainPageMenuView->hide();
}

void CLXMainViewChrome::removeMainPageMenuView(const Notification& notification)
{
    // Only input-event notifications can close the menu, and only for a press outside both the
    // panel and the avatar. Presses on the avatar are left to the enterPersonalMainView toggle.
    if (notification.object.canConvert<InputEvent>() && m_mainPageMenuView && m_headButton) {
        const InputEvent event = notification.object.value<InputEvent>();
        const QPointF inPanel = event.positionIn(m_mainPageMenuView);
        const QPointF inHead = event.positionIn(m_headButton);
        if (!QRectF(m_mainPageMenuView->rect()).contains(inPanel) && !QRectF(m_headButton->rect()).contains(inHead)
            && m_isOpenMenu)
            removeMainPageMenuViewAnimation();
    }
    // The tooltip closes on every mouse-down, whatever its position.
    toolTipViewClose();
}

void CLXMainViewChrome::menuItemClick(CLXMainPageItem* item)
{
    // The menu closes before any item's action runs, even when the action then does nothing.
    removeMainPageMenuViewAnimation();
    if (!item || !m_mainView)
        return;
    switch (AccountMenuItemTag(item->itemTag())) {
    // Header: all sidebar selection is cleared, and the main view switches to a fresh entity with
    // category 0.
    case AccountMenuItemTag::Header: {
        CLXMainNavigationView* nav = m_mainView->navigationView();
        nav->setBottomViewButton(false);
        for (CLXDrawOneImageBtn* shown : nav->showBtnArray()) {
            shown->setLongTimeDown(false);
            if (shown->cloudEntity())
                shown->cloudEntity()->setIsClick(false);
            shown->setNeedsDisplay();
        }
        for (CLXControlButton* hidden : nav->popBtnArray()) {
            CLXCloudEntityPtr e;
            if (auto* drive = qobject_cast<CLXDrawOneImageBtn*>(hidden)) {
                drive->setLongTimeDown(false);
                e = drive->cloudEntity();
            } else if (auto* menu = qobject_cast<CLXMenuButton*>(hidden)) {
                menu->setIsClick(false);
                e = menu->cloudEntity();
            }
            if (e)
                e->setIsClick(false);
            hidden->update();
        }
        auto home = std::make_shared<CLXCloudEntity>();
        home->setCategoryCloudEnum(CloudCategory(0));
        m_mainView->cloudNavigationSwitch(home, nullptr);
        break;
    }
    case AccountMenuItemTag::About:
        CLXAuxiliaryWindow::runModal(new CLXAboutWindowController(m_mainView->window()), m_mainView->window());
        break;
    case AccountMenuItemTag::HomePage:
        Workspace::openURL(QUrl(LocalizedText(QStringLiteral("kwp_home"))));
        break;
    case AccountMenuItemTag::Help:
        Workspace::openURL(QUrl(LocalizedText(QStringLiteral("guide_url"))));
        break;
    case AccountMenuItemTag::ChangePassword:
        sendUsage(TrackerEventCategory::AccountManage, TrackerEventAction::ChangePassword);
        AccountPages::openSignedIn(QStringLiteral("accountedit_modifyPassWord_url"));
        break;
    case AccountMenuItemTag::SignOut:
        signOut();
        break;
    }
}

void CLXMainViewChrome::signOut()
{
    // Nothing is asked when no alert host is free or the main view has no alert controller.
    CLXAlertSuperView* host = freeAlertHost();
    if (!host || !m_mainView || !m_mainView->alertViewController())
        return;
    // The main view is watched through the modal alert and the queued step. If it is gone, nothing
    // more is done.
    QPointer<CLXMainViewController> main(m_mainView);
    CLXAlertViewController* alert = main->alertViewController();
    alert->setIsBackMainView(false);
    const QString cancel = LocalizedText(QStringLiteral("Button_No"));
    const QString ok = LocalizedText(QStringLiteral("Button_Yes"));
    const QString title = LocalizedText(QStringLiteral("CWTip_ExitCloud"));
    // When transfers or local tasks are running, the alert adds a second text. Only an answer of 1
    // goes on to sign out.
    const int answer = workInProgress()
        ? alert->showAlertText(title, LocalizedText(QStringLiteral("CWTip_ExitCloud1")), cancel, ok, host)
        : alert->showAlertTextWithCancelButtonWithOKButtonWithSuperView(title, cancel, ok, host);
    if (answer != 1 || !main)
        return;
    // The transfer lists belong to the main thread, so the cancelling runs there;
    // each cancel is queued on the main queue and the sign-out is queued after them.
    for (const auto& manager : CLXCloudManager::singleton().cloudManagerDic()) {
        if (!manager)
            continue;
        manager->cancelAllDownloadItems();
        manager->cancelAllUploadItems();
    }
    // The sign-out itself is queued on the main queue, behind the cancels.
    Dispatch::dispatchMain([main] {
        if (main)
            main->backMainWindowAlertViewBtnDown();
    });
}

// ---- Bottom prompt bar

void CLXMainViewChrome::buildBottomPromptView()
{
    // The bar is built lazily and only once, and it starts hidden until showBottomPromptView.
    if (m_bottomPromptView || !view())
        return;
    m_bottomPromptView = new CLXBottomPromptView(view());
    m_bottomPromptView->hide();
    m_bottomTextView = new CLXCanClickText(m_bottomPromptView);
    m_bottomTextView->setObjectName(QStringLiteral("bottomTextView"));
    m_bottomTextView->setIsSingleLine(true);
    m_bottomTextView->setBgColor(Qt::transparent);
    // The text sits at x 20 and the button at x 240, both vertically centred. layoutBarButton
    // later moves and resizes the button to fit.
    m_bottomTextView->setGeometry(20, (kBarHeight - 22) / 2, 200, 22);
    m_resendButton = new CLXGridientButton(m_bottomPromptView);
    m_resendButton->setObjectName(QStringLiteral("resendButton"));
    m_resendButton->setGeometry(240, (kBarHeight - 22) / 2, 80, 22);
    connect(m_resendButton, &QPushButton::clicked, this, &CLXMainViewChrome::resendButtonClicked);
    // The filter lets the bar follow the main view's resizes.
    view()->installEventFilter(this);
}

bool CLXMainViewChrome::eventFilter(QObject* watched, QEvent* event)
{
    // The bar keeps to the main view's bottom edge.
    if (!m_released && event->type() == QEvent::Resize && watched == view() && m_bottomPromptView
        && !m_bottomPromptView->isHidden())
        m_bottomPromptView->setGeometry(kSidebarWidth, view()->height() - kBarHeight,
                                        view()->width() - kSidebarWidth, kBarHeight);
    // The event is passed on, never consumed.
    return QObject::eventFilter(watched, event);
}

void CLXMainViewChrome::showBottomPromptView()
{
    const auto p = profile();
    // The bar shows only for a signed-in profile that is not active.
    if (!p || p->active() || !view())
        return;
    buildBottomPromptView();
    // The geometry is set here because the filter only tracks the bar while it is visible.
    m_bottomPromptView->setGeometry(kSidebarWidth, view()->height() - kBarHeight, view()->width() - kSidebarWidth,
                                    kBarHeight);
    m_bottomPromptView->show();
    m_bottomPromptView->raise();
}

void CLXMainViewChrome::applyBarText(const QString& text, const QString& link, bool selectable)
{
    const QColor plain = SkinPalette(QStringLiteral("btnTitle_hightLight_Color"));
    m_bottomTextView->setAlignment(Qt::AlignLeft);
    // Only with a link does the text get an underline and this object as its click delegate.
    m_bottomTextView->setHasUnderLine(!link.isEmpty());
    m_bottomTextView->setDelegate(link.isEmpty() ? nullptr : this);
    m_bottomTextView->setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
    m_bottomTextView->setNormalString(text, link, QString(), QString(), plain, plain,
                                      SkinPalette(QStringLiteral("bottomPrompt_enter_color")),
                                      SkinPalette(QStringLiteral("bottomPrompt_down_color")), font12());
    // The text view is sized to its measured width plus 8.
    const int width = int(std::ceil(StringHelper::calcuTextBounds(text, font12()).width())) + 8;
    m_bottomTextView->resize(width, m_bottomTextView->height());
}

void CLXMainViewChrome::layoutBarButton(const QString& title, BarAction action)
{
    const QString text = m_bottomTextView->normalString();
    const qreal tw = StringHelper::calcuTextBounds(text, font12()).width();
    const qreal titleW = StringHelper::calcuTextBounds(title, font12()).width();
    // The button is placed 20 right of the text's end and is as wide as its title plus 30. A
    // 150-wide text at x 20 puts it at 190.
    m_resendButton->setGeometry(int(std::ceil(m_bottomTextView->x() + tw + 20)), m_resendButton->y(),
                                int(std::ceil(titleW + 30)), 22);
    m_resendButton->setIsNoGridient(true);
    m_resendButton->setCornerRadius(3);
    m_resendButton->setNormalFillColor(Qt::transparent, SkinPalette(QStringLiteral("resendBtn_enter_color")),
                                       SkinPalette(QStringLiteral("resendBtn_down_color")));
    const QColor border = SkinPalette(QStringLiteral("btnTitle_hightLight_Color"));
    m_resendButton->setButtonBorder(true, border, border, border, border, 1);
    m_resendButton->setButtonTitle(title, border, SkinPalette(QStringLiteral("bottomPrompt_enter_color")),
                                   SkinPalette(QStringLiteral("bottomPrompt_down_color")), border, 12, false);
    // The stored action decides what resendButtonClicked runs.
    m_barAction = action;
    m_resendButton->update();
}

void CLXMainViewChrome::configBottomPromptView()
{
    // Rebuilding the bar clears the sending guard.
    m_isSending = false;
    buildBottomPromptView();
    const auto p = profile();
    const QString email = p ? p->email() : QString();
    // Without an e-mail, the bar asks for one, and its button opens the add-email page.
    if (email.isEmpty()) {
        applyBarText(LocalizedText(QStringLiteral("HomeView_NoEmail")), QString(), false);
        layoutBarButton(LocalizedText(QStringLiteral("HomeView_AddEmail")), BarAction::AddEmail);
        return;
    }
    // The address is kept so textView can tell a click on it.
    m_bottomAccout = email;
    applyBarText(fillFormat(LocalizedText(QStringLiteral("HomeView_AccountNotActivate")), email), email, true);
    layoutBarButton(LocalizedText(QStringLiteral("HomeView_ResendEmail")), BarAction::SendEmail);
}

void CLXMainViewChrome::configBottomSuccessPromptView()
{
    m_isSending = false;
    // This variant is remembered so a language change rebuilds it instead of the resend one.
    m_hasSendVerifySuccessed = true;
    buildBottomPromptView();
    applyBarText(LocalizedText(QStringLiteral("HomeView_AccountActivateSuccess")), QString(), false);
    layoutBarButton(LocalizedText(QStringLiteral("HomeView_CheckedMailBox")), BarAction::Verify);
}

void CLXMainViewChrome::sendEmailSucceeded()
{
    configBottomSuccessPromptView();
    const auto user = profile();
    CLXMainPageViewController* page = m_mainView ? m_mainView->mainPage() : nullptr;
    // The main page also shows the sent-to address, but only when the profile has an e-mail.
    if (page && user && !user->email().isEmpty())
        page->loadPromtViewTitle(fillFormat(LocalizedText(QStringLiteral("ActivityTask_EmailSended")), user->email()), 0);
}

void CLXMainViewChrome::resendButtonClicked()
{
    switch (m_barAction) {
    case BarAction::AddEmail: bottomPromptViewAddEmail(); break;
    case BarAction::SendEmail: bottomPromptViewSendEmail(); break;
    case BarAction::Verify: bottomPromptViewVerify(); break;
    }
}

void CLXMainViewChrome::bottomPromptViewSendEmail()
{
    // A send already in flight blocks another until a success or failure notification arrives.
    if (m_isSending)
        return;
    CLXLogManager::singleton().writeInfoLog(QStringLiteral("send Active Email"));
    sendUsage(TrackerEventCategory::AccountManage, TrackerEventAction::VerifyEmail);
    if (const auto session = CLXCloudManager::singleton().driveManager())
        session->sendActiveEmail();
    m_isSending = true;
}

void CLXMainViewChrome::bottomPromptViewAddEmail()
{
    AccountPages::openSignedIn(QStringLiteral("email_verify_url"));
}

void CLXMainViewChrome::bottomPromptViewVerify()
{
    // The reply arrives as GetUserInfoSuccess or GetUserInfoFailed and is handled only while this
    // guard is set.
    if (m_isSending)
        return;
    CLXCloudManager::singleton().getUserInformation();
    m_isSending = true;
}

bool CLXMainViewChrome::textView(CLXCanClickText*, const QString& link, int)
{
    // Only a click on the stored address opens the verify page. The method always returns true.
    if (!m_bottomAccout.isEmpty() && link == m_bottomAccout)
        AccountPages::openSignedIn(QStringLiteral("email_verify_url"));
    return true;
}

void CLXMainViewChrome::closeBottomPromptView()
{
    if (!m_bottomPromptView)
        return;
    // 300 ms scaled by the animation setting. With a zero duration or a bar already hidden, the
    // bar simply hides.
    const int ms = int(300 * CLXAnimation::durationScale());
    QPointer<CLXBottomPromptView> bar(m_bottomPromptView);
    if (ms <= 0 || !bar->isVisible()) {
        bar->hide();
        return;
    }
    // The bar slides down by its own height and then hides. The animation is owned by the bar and
    // deleted when it stops; showBottomPromptView resets the position.
    auto* slide = new QPropertyAnimation(bar, "pos", bar);
    slide->setDuration(ms);
    slide->setEndValue(bar->pos() + QPoint(0, bar->height()));
    connect(slide, &QPropertyAnimation::finished, bar, [bar] {
        if (bar)
            bar->hide();
    });
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void CLXMainViewChrome::showCheckedMailBoxAlert()
{
    CLXAlertSuperView* host = freeAlertHost();
    if (!host || !m_mainView || !m_mainView->alertViewController())
        return;
    CLXAlertViewController* alert = m_mainView->alertViewController();
    alert->setIsBackMainView(false);
    alert->showAlertTextWithAlertSubTextWithAlertButtonWithSuperView(
        LocalizedText(QStringLiteral("CWTitle_CheckedMailBox")), LocalizedText(QStringLiteral("CWTip_CheckedMailBox")),
        LocalizedText(QStringLiteral("Button_Yes")), host);
}

void CLXMainViewChrome::getUserInformation(const Notification& notification)
{
    // Replies are handled only for a request this chrome started, and the guard is cleared first.
    if (!m_isSending)
        return;
    m_isSending = false;
    const QVariantMap reply = notification.object.toMap();
    // A reply without "active" is ignored, apart from clearing the guard.
    if (!reply.contains(QStringLiteral("active")))
        return;
    const bool active = reply.value(QStringLiteral("active")).toBool();
    if (const auto p = profile())
        p->setActive(active);
    // An active account makes the bar slide away. Otherwise an alert asks the user to check their
    // mailbox.
    if (active) {
        CLXLogManager::singleton().writeInfoLog(QStringLiteral("Active success"));
        closeBottomPromptView();
        return;
    }
    showCheckedMailBoxAlert();
}

void CLXMainViewChrome::getUserInformationFailed()
{
    if (!m_isSending)
        return;
    m_isSending = false;
    showCheckedMailBoxAlert();
}

void CLXMainViewChrome::doChangeLanguage()
{
    // The rebuild is queued, so a chrome that is deleted before it runs is skipped.
    QPointer<CLXMainViewChrome> self(this);
    Dispatch::dispatchMain([self] {
        if (!self)
            return;
        for (CLXMainPageItem* item : std::as_const(self->m_menuItems))
            item->update();
        if (!self->m_bottomPromptView)
            return;
        // Both config methods reset m_isSending, so its value is saved here and put back after the
        // rebuild.
        const bool sending = self->m_isSending;
        if (self->m_hasSendVerifySuccessed)
            self->configBottomSuccessPromptView();
        else
            self->configBottomPromptView();
        self->m_isSending = sending;
    });
}
