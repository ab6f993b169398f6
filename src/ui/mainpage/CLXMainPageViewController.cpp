/*
 * Runs the account main page: a top bar with add, sync and transfer buttons, a detail area that
 * shows one cached page at a time, a right-hand box into which the transfer and sync list panels
 * slide, and a bottom search bar with three sizes and a drop-down chooser. Pages come from
 * CLXMainPageSlots::makePage and are cached in m_driveViewDic under a fixed key or a drive ID.
 * m_baseViewController holds the page that a search returns to, while m_detailContent holds
 * whatever is on screen. Global mouse-down notifications close the menu, the panels and the
 * chooser, and collapse the bar when a click lands outside them. The counters m_searchRun and
 * m_searchEndedRun stop a late animation completion from reopening a search that has already
 * ended.
 */
#include "ui/mainpage/CLXMainPageViewController.h"

#include "CloudAPI/BaseDrive.h"
#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "SoftUpdate/CLXLogManager.h"
#include "core/LocalizedText.h"
#include "core/ProviderDescriptor.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "core/TempHelper.h"
#include "core/UsageTracker.h"
#include "hub/CLXCloudManager.h"
#include "hub/CLXCloudManagerContent.h"
#include "hub/CLXSearchManager.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "ui/controls/CLXAddMenuView.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXBorderRectAndColorView.h"
#include "ui/controls/CLXDrawImageBtn.h"
#include "ui/controls/CLXGridientButton.h"
#include "ui/controls/CLXImageAndColorButton.h"
#include "ui/controls/CLXLayer.h"
#include "ui/controls/CLXPromptView.h"
#include "ui/controls/CLXWhiteView.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/DesignGeometry.h"
#include "ui/controls/InputBroadcast.h"
#include "ui/dialogs/CLXAlertSuperView.h"
#include "ui/dialogs/CLXAlertViewController.h"
#include "ui/pages/CLXBaseViewController.h"
#include "ui/sync/CLXSyncAlertViewController.h"
#include "ui/controls/LabelImage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QTimer>

#include <cmath>

// Keys of the fixed pages in m_driveViewDic. Cloud folder pages are keyed by their drive ID in the
// same map, so these strings and drive IDs share one key space.
const QString CLXMainPageViewController::DetailPage = QStringLiteral("Account_Detail_Page");
const QString CLXMainPageViewController::HistoryPage = QStringLiteral("Account_History_Page");
const QString CLXMainPageViewController::SharePage = QStringLiteral("Account_Share_Page");
const QString CLXMainPageViewController::StarPage = QStringLiteral("Account_Star_Page");
const QString CLXMainPageViewController::TrashPage = QStringLiteral("Account_Trash_Page");
const QString CLXMainPageViewController::SearchPage = QStringLiteral("Account_Search_Page");

namespace {

// The top bar's height. The detail view and the content box both start this far down and fill the
// rest of the page's height.
constexpr int kTopBarHeight = 58;
// The widest the right-hand panel box gets. On a page narrower than this, the box takes the full
// page width, starting at x 0.
constexpr int kContentBoxWidth = 380;
// The bar resizes in the animator's default time; its completion sets the final state.
constexpr int kSearchAnimationMs = 250;

// Moves a view to a frame over `ms` (scaled like every animation), replacing a move
// still running; the completion runs on a later turn of the main loop.
void animateFrame(QWidget* view, const QRect& to, int ms, std::function<void()> completion)
{
    // Each view has at most one move tagged "frameAnimation" as a direct child. The old move loses
    // its name so that a second call in the same turn, before deleteLater runs, cannot find the
    // dying object. It is disconnected so that the replaced move's completion never runs.
    if (auto* old = view->findChild<QPropertyAnimation*>(QStringLiteral("frameAnimation"),
                                                           Qt::FindDirectChildrenOnly)) {
        old->setObjectName(QString());
        old->disconnect();
        old->stop();
        old->deleteLater();
    }
    // A duration of 250 ms with a scale of 0 rounds to 0: the view jumps to the frame at once. The
    // completion is still deferred to a later turn, so callers see the same ordering as with an
    // animated move. The view is the timer's context, so the completion is dropped if the view is
    // destroyed.
    const int scaled = int(std::lround(ms * CLXAnimation::durationScale()));
    if (scaled <= 0) {
        view->setGeometry(to);
        QTimer::singleShot(0, view, [completion] {
            if (completion)
                completion();
        });
        return;
    }
    // No start value is set, so the move starts from the view's current geometry. Because the view
    // is the parent, the animation is destroyed with the view if it never finishes.
    auto* animation = new QPropertyAnimation(view, "geometry", view);
    animation->setObjectName(QStringLiteral("frameAnimation"));
    animation->setDuration(scaled);
    animation->setEndValue(to);
    // The animation deletes itself once it reaches its end. The completion runs in the same slot,
    // so it sees the view at its final frame.
    QObject::connect(animation, &QPropertyAnimation::finished, view, [animation, completion] {
        animation->deleteLater();
        if (completion)
            completion();
    });
    animation->start();
}

// Runs `block` on the main loop after `seconds` of animation time (scaled).
void afterAnimation(QObject* context, double seconds, std::function<void()> block)
{
    // Seconds become scaled milliseconds: 0.6 s at scale 1 gives 600 ms, and a negative result is
    // clamped to 0. The block is dropped if the context dies first.
    const int ms = int(std::lround(seconds * 1000 * CLXAnimation::durationScale()));
    QTimer::singleShot(std::max(0, ms), context, std::move(block));
}

// The window's view that holds the dialog hosts, walking up from a page.
QWidget* alertHostParent(QWidget* from)
{
    // The page's own upload-analysis host is no dialog host: start above the page.
    for (QWidget* w = from ? from->parentWidget() : nullptr; w; w = w->parentWidget()) {
        // The test is an exact metaObject match, so a subclass of CLXAlertSuperView does not
        // count. The first ancestor with such a direct child wins. A null start, or no match up to
        // the top-level widget, yields nullptr.
        for (QObject* child : w->children()) {
            if (child->metaObject() == &CLXAlertSuperView::staticMetaObject)
                return w;
        }
    }
    return nullptr;
}

void postDisableEnterState(bool value)
{
    // Posts true when the add menu or a list panel opens and false when it closes. The value
    // travels as the notification's object.
    NotificationCenter::defaultCenter().postNotification(QStringLiteral("Disable_Enter_State"), nullptr, {},
                                                         QVariant(value));
}

// Converts a design-space frame, measured against parentHeight, into Qt geometry. In design space
// y runs up from the parent's bottom: searchFrameForType's height()-h-10 puts the bar's top 10
// points below the page's top.
QRect qtFrame(const QRectF& design, qreal parentHeight)
{
    return DesignGeometry::toQt(design, parentHeight).toRect();
}

std::shared_ptr<CLXCloudEntity> allCloudsEntity()
{
    // An entity with an empty drive ID stands for "all clouds". doChangeLanguage relies on that
    // empty ID to re-localise this entity's name.
    auto all = std::make_shared<CLXCloudEntity>();
    all->setName(LocalizedText(QStringLiteral("SearchControl_AllCloud")));
    all->setImage(Bundle::imageNamed(QStringLiteral("search_all")));
    all->setDriveID(QString());
    return all;
}

QString fileTypeKey(int code)
{
    // Maps the stored file-type code to its label key. It is the inverse of the table in
    // congfigFileTypeAryM. An unknown code gives an empty key, and doChangeLanguage then leaves
    // the field's text as it is.
    switch (code) {
    case 16: return QStringLiteral("SearchControl_Type1");
    case 1: return QStringLiteral("SearchControl_Type4");
    case 2: return QStringLiteral("SearchControl_Type6");
    case 3: return QStringLiteral("SearchControl_Type2");
    case 4: return QStringLiteral("SearchControl_Type3");
    case 12: return QStringLiteral("SearchControl_Type5");
    default: return {};
    }
}

QString dateTypeKey(int code)
{
    // Maps the stored date code to its label key, as the inverse of congfigDateTypeAryM's table.
    // An unknown code gives an empty key.
    switch (code) {
    case 0: return QStringLiteral("SearchControl_Time5");
    case 1: return QStringLiteral("SearchControl_Time4");
    case 2: return QStringLiteral("SearchControl_Time3");
    case 3: return QStringLiteral("SearchControl_Time2");
    case 4: return QStringLiteral("SearchControl_Time1");
    default: return {};
    }
}

// A localised format: each "%@" or "%d" takes the next argument.
QString formatText(const QString& format, const QStringList& arguments)
{
    // Example: the format "%d files in %@" with the arguments ["3", "Docs"] gives "3 files in
    // Docs". A placeholder with no argument left becomes empty, extra arguments are ignored, and a
    // '%' followed by any other character is copied as it is.
    QString out;
    int next = 0;
    for (int i = 0; i < format.size(); ++i) {
        if (format[i] == QLatin1Char('%') && i + 1 < format.size()
            && (format[i + 1] == QLatin1Char('@') || format[i + 1] == QLatin1Char('d'))) {
            out += next < arguments.size() ? arguments[next++] : QString();
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

// The integer the text starts with (after blanks and a sign); 0 without digits.
int leadingInt(const QString& text)
{
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');
    qint64 value = 0;
    // Accumulation stops once the value reaches one million, so at most one more digit is appended
    // and the magnitude stays below ten million, which fits in an int. Examples: " 12ab" gives 12,
    // "-5" gives -5, and "abc" or "" gives 0.
    while (i < t.size() && t[i].isDigit() && value < 1000000)
        value = value * 10 + t[i++].digitValue();
    return int(negative ? -value : value);
}

} // namespace

// ---- Construction and teardown

CLXMainPageViewController::CLXMainPageViewController(CLXMainPageDelegate* delegate, const CLXCloudEntityPtr& entity,
                                                     QWidget* parent)
    : QWidget(parent), m_delegate(delegate), m_curCloudEntity(entity)
{
    // The object name and the skin background colour are set before any child is built. The start
    // size of 860×640 is what layoutParts and the search frames first work from.
    setObjectName(QStringLiteral("CLXMainPageViewController"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, SkinPalette(QStringLiteral("mainView_bgColor")));
    setPalette(palette);
    resize(860, 640);
    // Each mouse press anywhere in the application goes to four handlers. Each one checks for
    // itself whether the press lies in this page's window and outside the element it manages, and
    // only then closes that element.
    m_observers.add(InputBroadcast::globalMouseDown, [this](const Notification& n) {
        const InputEvent event = n.object.value<InputEvent>();
        removeAddMenuView(event);
        changeSearchView(event);
        closeListPanel(m_transferList, event);
        closeListPanel(m_syncTransferList, event);
    });
    m_observers.add(QStringLiteral("Storage Quota Exceeded"), [this](const Notification& n) { driveHaveNoSpace(n); });
    // A language change is handled on a later turn of the main loop. The QPointer makes the call a
    // no-op if the page has been destroyed in the meantime.
    m_observers.add(QStringLiteral("change_all_language"), [this](const Notification&) {
        QPointer<CLXMainPageViewController> self(this);
        Dispatch::dispatchMain([self] {
            if (self)
                self->doChangeLanguage();
        });
    });
    // Builds every child widget, registers the list panels with the hub, and installs the key
    // filter. Every other method relies on the widgets it creates.
    awakeFromNib();
}

CLXMainPageViewController::~CLXMainPageViewController()
{
    // releaseData is guarded by m_released, so calling it here is harmless even if an owner
    // already did.
    releaseData();
    // The list panels outlive their slide-outs parentless; they go with the page.
    for (const QPointer<QWidget>& panel : {m_transferList, m_syncTransferList, m_transferTipView,
                                           QPointer<QWidget>(m_chooseSearchParaterView)}) {
        // A panel that is attached to the content box is a child widget and dies with the page. A
        // detached one has no parent and would otherwise live on, so it is deleted here. The
        // QPointers skip any panel that is already gone.
        if (panel && !panel->parent())
            delete panel.data();
    }
}

void CLXMainPageViewController::releaseData()
{
    // Runs its body only once, whether it is reached through the destructor or an earlier explicit
    // call.
    if (m_released)
        return;
    m_released = true;
    if (m_keyMonitor) {
        // Undoes the application-wide filter installed at the end of awakeFromNib. Without this,
        // key presses would keep reaching a page that is being torn down.
        qApp->removeEventFilter(this);
        m_keyMonitor = false;
    }
    if (m_addMenu)
        m_addMenu->deleteLater();
    m_addMenu = nullptr;
    m_curCloudEntity.reset();
    m_searchViewController = nullptr;
    // Each cached page gets its own releaseData before the map is cleared. The page widgets
    // themselves remain children of m_detailBox and are destroyed with it.
    for (const QPointer<QWidget>& page : std::as_const(m_driveViewDic)) {
        if (CLXDetailPage* detail = pageInterface(page))
            detail->releaseData();
    }
    m_driveViewDic.clear();
    // Drops every notification observer, so no mouse, quota or language notification reaches the
    // page after release.
    m_observers.removeAll();
}

void CLXMainPageViewController::awakeFromNib()
{
    m_topView = new CLXBorderRectAndColorView(this);
    m_topView->setObjectName(QStringLiteral("topView"));
    m_addButton = new CLXGridientButton(m_topView);
    m_addButton->setObjectName(QStringLiteral("addButton"));
    m_syncButton = new CLXImageAndColorButton(m_topView);
    m_syncButton->setObjectName(QStringLiteral("syncButton"));
    m_transferButton = new CLXImageAndColorButton(m_topView);
    m_transferButton->setObjectName(QStringLiteral("transferButton"));
    m_detailView = new QWidget(this);
    m_detailView->setObjectName(QStringLiteral("detailView"));
    m_detailBox = new QWidget(m_detailView);
    m_detailBox->setObjectName(QStringLiteral("detailBox"));
    m_contentBox = new QWidget(this);
    m_contentBox->setObjectName(QStringLiteral("contentBox"));
    m_contentBox->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_contentBox->hide();
    // The two counters live only in the form; no code shows them.
    m_downloadCount = new QLineEdit(this);
    m_downloadCount->setObjectName(QStringLiteral("downloadCount"));
    m_downloadCount->hide();
    m_uploadCount = new QLineEdit(this);
    m_uploadCount->setObjectName(QStringLiteral("uploadCount"));
    m_uploadCount->hide();
    // The upload-analysis host is a child of this page. layoutParts sizes it to the detail view,
    // and raiseLoadAnalysisView keeps it above newly shown pages and panels.
    m_loadAnalysisView = new CLXAlertSuperView(this);
    m_loadAnalysisView->setObjectName(QStringLiteral("loadAnalysisView"));
    m_searchView = new CLXSearchView(this);
    // The chooser is built and then detached. Throughout the page, a non-null parentWidget() on
    // this chooser means "open", and the code detaches it again when it closes.
    m_chooseSearchParaterView = new CLXSearchParamterChooseView(this);
    m_chooseSearchParaterView->hide();
    m_chooseSearchParaterView->setParent(nullptr);

    // 1-2
    configTopViewContent();
    m_searchView->setDelegate(this);
    m_alertViewController = new CLXAlertViewController(this);

    // 3
    layoutParts();
    m_searchView->setGeometry(qtFrame(searchFrameForType(0), height()));
    m_searchView->setSearchType(0);
    m_searchView->raise();
    m_chooseSearchParaterView->action = [this](const CLXSearchChoice& choice) { chooseSearchParameter(choice); };

    // 4
    resetSearchScope();
    // The defaults 16 and 4 are the codes of the first row of each chooser table, matching the
    // Type1 and Time1 labels set just below.
    m_currentFileType = 16;
    m_currentDateType = 4;
    m_searchView->selectedTypeTextFiled()->setText(LocalizedText(QStringLiteral("SearchControl_Type1")));
    m_searchView->selectedTimeTextFiled()->setText(LocalizedText(QStringLiteral("SearchControl_Time1")));
    m_searchView->update();

    // 5
    m_topView->setIsOffSetY(true);
    // Styling for the top bar's border, corner and offset. update() repaints it with the new
    // settings.
    m_topView->setOffsetY(4);
    m_topView->setLuCorner(false, false, true, false, 5);
    m_topView->update();

    // 6
    CLXCloudManager& hub = CLXCloudManager::singleton();
    // The transfer panel is handed to the hub, and it also gets a pointer to the live page cache
    // rather than a copy. The pointer stays valid as long as this page lives.
    m_transferList = CLXMainPageSlots::makeTransferList(this);
    hub.setTransferViewController(m_transferList);
    if (auto* panel = dynamic_cast<CLXListPanel*>(m_transferList.data()))
        panel->setAllCloudDic(&m_driveViewDic);
    m_syncTransferList = CLXMainPageSlots::makeSyncTransferList(this);
    hub.setSyncTransferViewController(m_syncTransferList);

    // 7
    m_transferTipView = CLXMainPageSlots::makeTransferTip(this);
    if (m_transferTipView) {
        m_transferTipView->setParent(nullptr);
        m_transferTipView->hide();
    }

    // 8
    if (QNetworkInformation::loadDefaultBackend()) {
        if (QNetworkInformation* info = QNetworkInformation::instance()) {
            connect(info, &QNetworkInformation::reachabilityChanged, this,
                    [this](QNetworkInformation::Reachability r) { reachabilityStatusChanged(statusFor(r)); });
            // The first status, once the page stands in its window.
            QPointer<CLXMainPageViewController> self(this);
            Dispatch::dispatchMain([self] {
                if (self && QNetworkInformation::instance())
                    self->reachabilityStatusChanged(statusFor(QNetworkInformation::instance()->reachability()));
            });
        }
    }

    // 9
    CloudHubContent::getContentList(hub, ContentKind::Favorites);

    // 10
    qApp->installEventFilter(this);
    m_keyMonitor = true;
}

void CLXMainPageViewController::configTopViewContent()
{
    // c looks a colour up by its skin key. The add button takes four left/right gradient pairs,
    // one for each button state named in the keys.
    auto c = [](const char* key) { return SkinPalette(QString::fromLatin1(key)); };
    m_addButton->setIsAddButton(true);
    m_addButton->setIsLeftRightGridient(true, c("okBtn_normal_leftColor"), c("okBtn_normal_rightColor"),
                                        c("okBtn_enter_leftColor"), c("okBtn_enter_rightColor"),
                                        c("okBtn_down_leftColor"), c("okBtn_down_rightColor"),
                                        c("okBtn_forbiden_leftColor"), c("okBtn_forbiden_rightColor"));
    const QColor title = c("btnTitle_hightLight_Color");
    m_addButton->setButtonTitle(LocalizedText(QStringLiteral("TopControl_Add")), title, title, title, title, 14, false);
    m_addButton->setSpaceWithText(4);
    connect(m_addButton, &QPushButton::clicked, this, [this] { addNewButtonClick(m_addButton); });
    m_addButton->update();
    // Builds the four images for a mouse-down button as base+"3", base+"2", base, base+"2". The
    // "2" variant fills both the second and the fourth slot.
    auto images = [](const QString& base) {
        return std::array<QImage, 4>{Bundle::imageNamed(base + "3"), Bundle::imageNamed(base + "2"),
                                     Bundle::imageNamed(base), Bundle::imageNamed(base + "2")};
    };
    const auto sync = images(QStringLiteral("menu_sync"));
    m_syncButton->mouseDownImage(sync[0], sync[1], sync[2], sync[3]);
    connect(m_syncButton, &QPushButton::clicked, this, &CLXMainPageViewController::showOrCloseSyncView);
    const auto transfer = images(QStringLiteral("menu_transfer"));
    m_transferButton->mouseDownImage(transfer[0], transfer[1], transfer[2], transfer[3]);
    connect(m_transferButton, &QPushButton::clicked, this, &CLXMainPageViewController::showOrCloseTransferView);
}

void CLXMainPageViewController::resizeEvent(QResizeEvent*)
{
    // layoutParts resizes the fixed parts first. The bar then keeps its current size, which may be
    // mid-animation, and is only re-placed.
    layoutParts();
    // The bar stays centred with its top 10 points below the page's top.
    if (m_searchView) {
        QRect frame = qtFrame(searchFrameForType(m_searchView->searchType()), height());
        frame.setSize(m_searchView->size());
        // The bar is re-centred on its current width: a page 860 wide and a bar 288 wide give x =
        // ceil(572 / 2) = 286.
        frame.moveLeft(int(std::ceil((width() - m_searchView->width()) / 2.0)));
        m_searchView->setGeometry(frame);
    }
    // Only while the tip is shown on the page does it follow the right edge. It is re-placed with
    // the inset stored by placeTransferTip.
    if (m_transferTipView && m_transferTipView->parentWidget() == this)
        m_transferTipView->move(int(std::ceil(width() - m_transferTipView->width() - m_transferTipView->property("rightInset").toInt())),
                                m_transferTipView->y());
}

void CLXMainPageViewController::layoutParts()
{
    // Lays out every fixed part from the page's current size. resizeEvent and awakeFromNib call
    // it.
    const int w = width();
    const int h = height();
    m_topView->setGeometry(0, 0, w, kTopBarHeight);
    const qreal topH = kTopBarHeight;
    // The button frames are design rects inside the top bar, so they are converted against the
    // bar's height rather than the page's.
    m_addButton->setGeometry(qtFrame(QRectF(20, 14, 96, 30), topH));
    // The sync and transfer buttons sit 96 and 56 points from the right edge: on a page 860 wide
    // they land at x 764 and x 804.
    m_syncButton->setGeometry(qtFrame(QRectF(w - 96, 14, 30, 30), topH));
    m_transferButton->setGeometry(qtFrame(QRectF(w - 56, 14, 30, 30), topH));
    m_detailView->setGeometry(0, kTopBarHeight, w, std::max(0, h - kTopBarHeight));
    m_detailBox->setGeometry(m_detailView->rect());
    if (m_detailContent)
        m_detailContent->setGeometry(m_detailBox->rect());
    const int boxWidth = std::min(kContentBoxWidth, w);
    // The panel box hugs the right edge: a page 860 wide gives a box at x 480 that is 380 wide,
    // and a page 300 wide gives a box 300 wide at x 0.
    m_contentBox->setGeometry(w - boxWidth, kTopBarHeight, boxWidth, std::max(0, h - kTopBarHeight));
    if (m_contentBoxView && m_contentBoxView->parentWidget() == m_contentBox)
        m_contentBoxView->setGeometry(0, 0, m_contentBox->width(), m_contentBox->height());
    // The analysis host covers exactly the detail view's area.
    if (m_loadAnalysisView)
        m_loadAnalysisView->setGeometry(m_detailView->geometry());
    // The box size may have changed, so the shown page is told again how much of its right side
    // lies under the box.
    tellPageCover();
}

// ---- Page switch

std::vector<std::shared_ptr<BaseDrive>> CLXMainPageViewController::searchableDrives()
{
    // With no drive session the list is empty. Otherwise it holds each non-null drive whose
    // provider row is flagged as searchable, in the session's order.
    std::vector<std::shared_ptr<BaseDrive>> drives;
    auto session = CLXCloudManager::singleton().driveManager();
    if (!session)
        return drives;
    for (const auto& drive : session->driveArray()) {
        const ProviderDescriptor* row = drive ? ProviderRegistry::find(drive->driveType()) : nullptr;
        if (row && row->searched)
            drives.push_back(drive);
    }
    return drives;
}

void CLXMainPageViewController::resetSearchScope()
{
    const auto drives = searchableDrives();
    CLXCloudEntityPtr scope;
    // Exactly one searchable drive makes that drive the bar's scope. Zero drives, or two or more,
    // fall back to the "all clouds" entity.
    if (drives.size() == 1) {
        scope = std::make_shared<CLXCloudEntity>();
        CLXCloudEntity::setDriveDefultImage(*drives.front(), *scope);
    } else {
        scope = allCloudsEntity();
    }
    showSearchScope(scope);
}

void CLXMainPageViewController::showSearchScope(const CLXCloudEntityPtr& scope)
{
    m_searchView->setSelectedCloudEntity(scope);
    m_searchView->setCloudImage(scope->image());
    LabelImage::set(m_searchView->cloudImageView(), scope->image(), QSize(20, 20));
    // A scope with an empty name leaves the name field's previous text in place, while the image
    // is still replaced.
    if (!scope->name().isEmpty())
        m_searchView->selectedNameTextFiled()->setText(scope->name());
    m_searchView->update();
}

CLXDetailPage* CLXMainPageViewController::pageInterface(QWidget* page) const
{
    return dynamic_cast<CLXDetailPage*>(page);
}

QWidget* CLXMainPageViewController::pageFor(const QString& key, const CLXPageRequest& request)
{
    // Builds the page through CLXMainPageSlots. A null page is passed back to the caller and
    // nothing is cached.
    QWidget* page = CLXMainPageSlots::makePage(request);
    if (!page)
        return nullptr;
    // New pages start hidden inside the detail box. Only setDetailContent shows one.
    page->setParent(m_detailBox);
    page->hide();
    // Every page but the trash reaches back through the main page.
    if (request.kind != CLXPageKind::Trash) {
        if (CLXDetailPage* detail = pageInterface(page))
            detail->setDisplayDelegate(this);
    }
    // Caches the page under the key, so later switches to the same key reuse it instead of
    // building a new one.
    m_driveViewDic.insert(key, page);
    return page;
}

void CLXMainPageViewController::cloudDriveDetailSwitch(const CLXCloudEntityPtr& entity)
{
    if (!entity)
        return;
    // Each switch first resets the bar's scope. For a cloud's folder page the scope is then
    // narrowed to that cloud further down.
    resetSearchScope();
    const int category = entity->categoryCloudEnum();
    CLXPageRequest request;
    request.delegate = m_delegate;
    QString key;
    // Categories 0, 3, 4, 5 and 6 open the fixed home, history, share, star and trash pages. Any
    // other category opens a cloud folder page keyed by the entity's drive ID.
    switch (category) {
    case 0: key = DetailPage; request.kind = CLXPageKind::Home; break;
    case 3: key = HistoryPage; request.kind = CLXPageKind::History; break;
    case 4: key = SharePage; request.kind = CLXPageKind::Share; break;
    case 5: key = StarPage; request.kind = CLXPageKind::Star; break;
    case 6: key = TrashPage; request.kind = CLXPageKind::Trash; break;
    default:
        key = entity->driveID();
        request.kind = CLXPageKind::CloudFolder;
        request.cloudEntity = entity;
        break;
    }
    // A cached page is refreshed according to its kind rather than rebuilt. The trash page gets no
    // refresh.
    QWidget* page = m_driveViewDic.value(key);
    if (!page) {
        page = pageFor(key, request);
    } else if (CLXDetailPage* detail = pageInterface(page)) {
        switch (request.kind) {
        case CLXPageKind::Home: {
            QPointer<QWidget> kept(page);
            // Refreshes the home page's recent visits 100 ms later. The QPointer skips the refresh
            // if the page was removed in the meantime.
            QTimer::singleShot(100, this, [this, kept] {
                if (CLXDetailPage* home = pageInterface(kept)) {
                    home->configRecentlyVisitsView();
                    home->reloadVisitsView();
                }
            });
            break;
        }
        case CLXPageKind::History: detail->reloadData(); break;
        case CLXPageKind::Star:
            detail->loadFileStarRecordsSuccessed();
            detail->reloadData();
            break;
        case CLXPageKind::CloudFolder: detail->changeStarSate(); break;
        default: break;
        }
    }
    if (request.kind == CLXPageKind::CloudFolder) {
        // setHasLimit is set only for one category in CloudCategory. addNewButtonClick then leaves
        // only the items tagged 4 and 5 enabled.
        m_addButton->setHasLimit(category == int(CloudCategory::GooglePhotos));
        showSearchScope(entity);
    }
    showPage(page);
    // Records the page that clearSearch and showOrCloseSearchResult return to when search results
    // are put away.
    m_baseViewController = page;
    raiseLoadAnalysisView();
    addRightView();
}

void CLXMainPageViewController::showPage(QWidget* page)
{
    m_addButton->show();
    setDetailContent(page);
    if (m_delegate)
        m_delegate->showBottomPromptView();
    // While the bar's search state is between 1 and 3, the search button gives way to the eye
    // button in eye state 1, which lets showOrCloseSearchResult bring the results back.
    const int state = m_searchView->searchSate();
    if (state >= 1 && state <= 3) {
        m_searchView->searchBtn()->hide();
        m_searchView->setEyeState(1);
        m_searchView->eyeBtn()->show();
    }
}

void CLXMainPageViewController::setDetailContent(QWidget* view)
{
    // Showing the page that is already shown changes nothing, not even the cover width.
    if (m_detailContent == view)
        return;
    if (m_detailContent) {
        m_detailContent->hide();
        // The page that is leaving is told that nothing covers it any more, since only the shown
        // page follows the box.
        if (CLXDetailPage* left = pageInterface(m_detailContent))
            left->setCoveredRight(0);
    }
    m_detailContent = view;
    if (view) {
        view->setParent(m_detailBox);
        view->setGeometry(m_detailBox->rect());
        view->show();
        // Lowered below its siblings in the detail box, so prompts that addPromptCustomView puts
        // there stay on top.
        view->lower();
        // A cloud's folder page takes the keyboard for its items (Edit > Paste among them),
        // not the search field the hidden page passed it to.
        auto* list = qobject_cast<CLXBaseViewController*>(view);
        if (CLXDetailPage* page = pageInterface(view); list && page && page->isCloudFolderPage())
            list->giveKeyboardToList();
    }
    tellPageCover();
}

void CLXMainPageViewController::tellPageCover()
{
    // The panel's box lies over the right end of the detail box, which the page fills.
    if (CLXDetailPage* page = pageInterface(m_detailContent))
        page->setCoveredRight(m_contentBox->isVisibleTo(this) ? m_contentBox->width() : 0);
}

void CLXMainPageViewController::raiseLoadAnalysisView()
{
    // Keeps the analysis host above whatever page or panel was last raised or shown.
    if (m_loadAnalysisView)
        m_loadAnalysisView->raise();
}

void CLXMainPageViewController::setLoadAnalysisView(CLXAlertSuperView* view)
{
    m_loadAnalysisView = view;
}

void CLXMainPageViewController::addRightView()
{
    // The delegate is asked whether it handles the call before it is called.
    if (m_delegate && m_delegate->respondsToAddRightView())
        m_delegate->addRightView();
}

void CLXMainPageViewController::removePage(const QString& key)
{
    // take() removes the entry from the cache first, so the key can be built afresh later. Both
    // page pointers are cleared if they point at this page, and deleteLater frees it on a later
    // turn.
    QPointer<QWidget> page = m_driveViewDic.take(key);
    if (!page)
        return;
    if (CLXDetailPage* detail = pageInterface(page))
        detail->releaseData();
    if (m_baseViewController == page)
        m_baseViewController = nullptr;
    if (m_detailContent == page)
        m_detailContent = nullptr;
    page->hide();
    page->deleteLater();
}

void CLXMainPageViewController::doChangeLanguage()
{
    m_addButton->setButtonTitle(LocalizedText(QStringLiteral("TopControl_Add")));
    m_addButton->update();
    // Only the "all clouds" scope, recognised by its empty drive ID, is re-localised. A scope
    // naming one cloud keeps that cloud's name.
    if (auto scope = m_searchView->selectedCloudEntity(); scope && scope->driveID().isEmpty())
        m_searchView->selectedNameTextFiled()->setText(LocalizedText(QStringLiteral("SearchControl_AllCloud")));
    if (const QString key = fileTypeKey(m_currentFileType); !key.isEmpty())
        m_searchView->selectedTypeTextFiled()->setText(LocalizedText(key));
    if (const QString key = dateTypeKey(m_currentDateType); !key.isEmpty())
        m_searchView->selectedTimeTextFiled()->setText(LocalizedText(key));
}

// ---- Key monitor and network

bool CLXMainPageViewController::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl+C and Ctrl+V with no other modifier copy and paste on a cloud's folder
    // page; the key still reaches its target.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QWidget::eventFilter(watched, event);
    // The cast is valid because only KeyPress events get this far.
    auto* key = static_cast<QKeyEvent*>(event);
    // A key press travels from the focus widget up through its parents: act once, at
    // the widget it is meant for.
    auto* target = static_cast<QWidget*>(watched);
    QWidget* focus = QApplication::focusWidget();
    // With no focus widget, the window counts as the target. A press in a line edit therefore acts
    // once at that line edit and not again at each of its parents.
    if (target != (focus ? focus : target->window()))
        return QWidget::eventFilter(watched, event);
    // Exact equality means Ctrl+Shift+C does not count. Auto-repeats are skipped, and only presses
    // in this page's window count. The event is never consumed.
    const bool plainControl = key->modifiers() == Qt::ControlModifier;
    if (plainControl && !key->isAutoRepeat() && (key->key() == Qt::Key_C || key->key() == Qt::Key_V)
        && static_cast<QWidget*>(watched)->window() == window()) {
        copyOrPasteOnPage(key->key() == Qt::Key_V);
    }
    return QWidget::eventFilter(watched, event);
}

void CLXMainPageViewController::copyOrPasteOnPage(bool paste)
{
    // Acts on m_baseViewController, not on the shown content, so the last page opened from a cloud
    // gets the keys even while search results are on screen. Any page other than a cloud's folder
    // page is ignored.
    CLXDetailPage* page = pageInterface(m_baseViewController);
    if (!page || !page->isCloudFolderPage())
        return;
    if (paste)
        page->pasteboardCopyToDetailView();
    else
        page->copyToPasteboard();
}

int CLXMainPageViewController::statusFor(QNetworkInformation::Reachability reachability)
{
    // Disconnected maps to 0 and every connected level maps to 2. Unknown, and any value not
    // listed, gives -1.
    switch (reachability) {
    case QNetworkInformation::Reachability::Disconnected: return 0;
    case QNetworkInformation::Reachability::Online:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Local: return 2;
    case QNetworkInformation::Reachability::Unknown: break;
    }
    return -1;
}

void CLXMainPageViewController::reachabilityStatusChanged(int status)
{
    // The monitor reports changes; a repeated status is no change.
    const int previous = m_reachability;
    // The status is stored before deciding whether to alert, so the next change is compared with
    // this one.
    m_reachability = status;
    // Unknown (no monitor can tell) is not offline: it would alert at every start.
    if (status != 0 || previous == 0) {
        CLXLogManager::singleton().writeInfoLog(QStringLiteral("network status %1").arg(status));
        return;
    }
    // With no free dialog host, the offline alert is skipped.
    CLXAlertSuperView* host = CLXAlertSuperView::takeFreeHost(alertHostParent(this));
    if (!host)
        return;
    m_alertViewController->showAlertText(LocalizedText(QStringLiteral("MainTopTips_softoffLine")),
                                         LocalizedText(QStringLiteral("Button_Yes")), host);
}

// ---- New menu

void CLXMainPageViewController::addNewButtonClick(QObject*)
{
    // A second click on the add button closes an open menu instead of building another one.
    if (m_isOpenMenu) {
        removeAddMenuViewAnimation();
        return;
    }
    m_addButton->setIsOpenMenu(true);
    CLXDetailPage* page = pageInterface(m_baseViewController);
    const bool folderPage = page && page->isCloudFolderPage();
    auto* menu = new CLXAddMenuView(this);
    menu->setObjectName(QStringLiteral("addMenu"));
    const QRectF button = DesignGeometry::designFrame(m_addButton);
    const qreal topY = DesignGeometry::designFrame(m_topView).y();
    // On a cloud's folder page the menu holds five items tagged 1 to 5, at design y 222 down to 14
    // in 52-point steps. Elsewhere it holds four items tagged 2 to 5.
    if (folderPage) {
        menu->resize(218, 291);
        const int ys[] = {222, 170, 118, 66, 14};
        for (int i = 0; i < 5; ++i) {
            auto* item = new CLXAddItem(menu);
            DesignGeometry::setDesignFrame(item, QRectF(5, ys[i], 208, 52));
            item->setItemTag(i + 1);
            item->setIsHome(false);
            // Without the limit every item is enabled. With the limit, only tags 4 and 5 are.
            item->setIsEnabled(!m_addButton->hasLimit() || i + 1 >= 4);
            connect(item, &QPushButton::clicked, this, [this, item] { menuItemClick(item); });
        }
        // In design space the menu's top is button.y + topY - 288 + 291, which is 3 points above
        // the button's design y plus the bar's y. The four-item menu below lands at the same +3.
        DesignGeometry::setDesignFrame(menu, QRectF(button.x() - 4, button.y() + topY - 288, 218, 291));
    } else {
        const qreal textWidth = StringHelper::calcuTextBounds(LocalizedText(QStringLiteral("TopControl_FileUploadToCloud")),
                                                              DesignFonts::font(QStringLiteral("Helvetica Neue"), 14))
                                    .width();
        // The four-item menu widens to fit its longest label: a text 130 wide gives 232, and 116
        // or less keeps 218.
        const int menuWidth = textWidth > 116 ? int(textWidth) + 102 : 218;
        menu->resize(menuWidth, 239);
        const int ys[] = {170, 118, 66, 14};
        for (int i = 0; i < 4; ++i) {
            auto* item = new CLXAddItem(menu);
            DesignGeometry::setDesignFrame(item, QRectF(5, ys[i], 208, 52));
            item->setItemTag(i + 2);
            item->setIsHome(true);
            connect(item, &QPushButton::clicked, this, [this, item] { menuItemClick(item); });
        }
        DesignGeometry::setDesignFrame(menu, QRectF(button.x() - 4, button.y() + topY - 236, menuWidth, 239));
    }
    m_isOpenMenu = true;
    m_addMenu = menu;
    CLXLayer::layerFor(menu)->addAnimation(*CLXAnimation::opacityChange_Animation(0, 0.0, 1.0, 0.5),
                                           QStringLiteral("animation"));
    menu->show();
    menu->raise();
    // Posts true while the menu is open. removeAddMenuViewAnimation posts false when it closes.
    postDisableEnterState(true);
}

void CLXMainPageViewController::removeAddMenuViewAnimation()
{
    QPointer<CLXMainPageViewController> self(this);
    // Closing runs on a later turn. menuItemClick calls this first and then still uses its item,
    // so the menu and its items stay alive until that handler returns.
    Dispatch::dispatchMain([self] {
        if (!self)
            return;
        self->m_addButton->setIsOpenMenu(false);
        self->m_addButton->update();
        self->m_isOpenMenu = false;
        if (self->m_addMenu) {
            self->m_addMenu->hide();
            self->m_addMenu->deleteLater();
        }
        self->m_addMenu = nullptr;
        postDisableEnterState(false);
    });
}

bool CLXMainPageViewController::pointIn(const InputEvent& event, QPointF& point) const
{
    // Ignores presses in other windows or with no window. Otherwise it maps the press into this
    // page's coordinates.
    if (!event.window || event.window != window())
        return false;
    point = mapFrom(event.window, event.windowPosition);
    return true;
}

void CLXMainPageViewController::removeAddMenuView(const InputEvent& event)
{
    QPointF p;
    if (!pointIn(event, p) || !m_isOpenMenu)
        return;
    // Presses on the menu itself are left to its items. Presses on the add button are left to the
    // button's click, which would otherwise close the menu and reopen it in one press.
    if (m_addMenu && m_addMenu->geometry().contains(p.toPoint()))
        return;
    if (QRect(m_addButton->mapTo(this, QPoint(0, 0)), m_addButton->size()).contains(p.toPoint()))
        return;
    removeAddMenuViewAnimation();
}

void CLXMainPageViewController::sendAddCloudEvent(const QString& label)
{
    // Attaches the current selection language as a custom dimension before sending the add event
    // under the given label.
    UsageTracker::customDimension({{QStringLiteral("chooseLanguage"), TempHelper::currentSelectionLanguage()}});
    UsageTracker::event(TrackerEventCategory::CloudManage, TrackerEventAction::Add, TrackerLabelKind::Text, label, 0,
                        UsageTracker::getCustomDictionary());
}

void CLXMainPageViewController::openAddCloudPage(const QString& label, bool eventFirst)
{
    // eventFirst chooses whether the tracker event goes before or after the delegate opens the
    // add-cloud page.
    if (eventFirst)
        sendAddCloudEvent(label);
    if (m_delegate)
        m_delegate->gotoAddCloudView(false);
    if (!eventFirst)
        sendAddCloudEvent(label);
}

void CLXMainPageViewController::menuItemClick(CLXAddItem* item)
{
    // The menu closes on a later turn, so the item can still be read here.
    removeAddMenuViewAnimation();
    const int tag = item->itemTag();
    auto session = CLXCloudManager::singleton().driveManager();
    const bool noCloud = !session || session->driveArray().empty();
    const bool canAdd = m_delegate && m_delegate->respondsToGotoAddCloudView();
    CLXDetailPage* page = pageInterface(m_baseViewController);
    const bool folderPage = page && page->isCloudFolderPage();
    // Tag 1 creates a folder, tags 2 and 3 upload a file or a folder, tag 4 syncs, and tag 5 opens
    // the add-cloud page. With no cloud bound and a delegate that can add one, tags 2 to 4 open
    // the add-cloud page instead.
    switch (tag) {
    case 1:
        if (page)
            page->createFolder(item);
        break;
    case 2:
    case 3:
        if (noCloud && canAdd) {
            openAddCloudPage(QStringLiteral("newcloud"), false);
        } else if (page) {
            // A cloud's folder page uploads directly. Any other page uses the variant that first
            // asks through an alert.
            if (folderPage)
                tag == 2 ? page->uploadFile(item) : page->uploadFolder(item);
            else
                tag == 2 ? page->uploadFileNeedAlertView(item) : page->uploadFolderNeedAlertView(item);
        }
        break;
    case 4:
        if (noCloud && canAdd)
            openAddCloudPage(QStringLiteral("newcloud"), false);
        else if (page)
            page->sync(item);
        break;
    // Tag 5 always sends its event before the add-cloud page opens.
    case 5: openAddCloudPage(QStringLiteral("newcloud"), true); break;
    default: break;
    }
}

void CLXMainPageViewController::goToAddCloudView()
{
    // Uses the "synccloud" label and sends the event before the page opens.
    if (m_delegate && m_delegate->respondsToGotoAddCloudView())
        openAddCloudPage(QStringLiteral("synccloud"), true);
}

void CLXMainPageViewController::showSyncAlertView()
{
    // A file page opens its own editor; the other pages (home among them) open one
    // over every cloud.
    if (qobject_cast<CLXBaseViewController*>(m_baseViewController.data())) {
        if (CLXDetailPage* page = pageInterface(m_baseViewController))
            page->sync(nullptr);
        return;
    }
    CLXAlertSuperView* host = CLXAlertSuperView::takeFreeHost(alertHostParent(this));
    if (!host)
        return;
    // One editor is built the first time and then reused, as a direct child of this page.
    auto* editor = findChild<CLXSyncAlertViewController*>(QString(), Qt::FindDirectChildrenOnly);
    if (!editor)
        editor = new CLXSyncAlertViewController(this);
    editor->showSyncAlertViewWithBaseManager(nullptr, {}, host, this);
}

// ---- List panels

void CLXMainPageViewController::showOrCloseSyncView()
{
    togglePanel(m_syncTransferList, true);
}

void CLXMainPageViewController::showOrCloseTransferView()
{
    togglePanel(m_transferList, false);
}

void CLXMainPageViewController::togglePanel(QWidget* panel, bool isSync)
{
    if (!panel)
        return;
    // A panel with a parent is open, so this press closes it. Closing the sync panel also ends the
    // drive session's offline connect task.
    if (panel->parentWidget()) {
        postDisableEnterState(false);
        if (isSync) {
            if (auto session = CLXCloudManager::singleton().driveManager())
                session->closeConnectOfflineTask();
        }
        slidePanelOut(panel, isSync);
        return;
    }
    postDisableEnterState(true);
    if (isSync) {
        if (auto* list = dynamic_cast<CLXListPanel*>(panel))
            list->loadSyncData();
    }
    CLXLayer* layer = CLXLayer::layerFor(panel);
    layer->removeAllAnimations();
    // The slide generation is bumped so that a slide-out still pending from an earlier close finds
    // a newer generation and leaves the reopened panel alone.
    panel->setProperty("slideGeneration", panel->property("slideGeneration").toInt() + 1);
    m_contentBox->show();
    m_contentBox->raise();
    tellPageCover();
    // A swap happens when another panel is still in the box. That panel is detached at once with
    // no animation, and the new panel appears without sliding in.
    const bool swap = m_contentBoxView && m_contentBoxView != panel && m_contentBoxView->parentWidget() == m_contentBox;
    if (swap) {
        QWidget* other = m_contentBoxView;
        CLXLayer::layerFor(other)->removeAllAnimations();
        other->hide();
        other->setParent(nullptr);
    }
    m_contentBoxView = panel;
    panel->setParent(m_contentBox);
    panel->setGeometry(0, 0, m_contentBox->width(), m_contentBox->height());
    panel->show();
    raiseLoadAnalysisView();
    if (swap)
        return;
    // Slides in from x = panel width to 0 over 0.6 s. Once that time has passed, move(0, 0) sets
    // the final position, provided the panel is still attached.
    layer->addAnimation(*CLXAnimation::moveX(0.6f, QVariant(float(panel->width())), QVariant(0.0f), 1, 0),
                        QStringLiteral("1"));
    QPointer<QWidget> kept(panel);
    afterAnimation(this, 0.6, [kept] {
        if (kept && kept->parentWidget())
            kept->move(0, 0);
    });
}

void CLXMainPageViewController::slidePanelOut(QWidget* panel, bool)
{
    CLXLayer* layer = CLXLayer::layerFor(panel);
    layer->removeAllAnimations();
    layer->addAnimation(*CLXAnimation::moveX(0.5f, QVariant(float(panel->width())), 1, 0), QStringLiteral("1"));
    // A reopening meanwhile makes this slide-out stale.
    const int generation = panel->property("slideGeneration").toInt() + 1;
    panel->setProperty("slideGeneration", generation);
    QPointer<QWidget> kept(panel);
    QPointer<CLXMainPageViewController> self(this);
    afterAnimation(this, 0.5, [self, kept, generation] {
        if (!self || !kept || kept->property("slideGeneration").toInt() != generation)
            return;
        kept->hide();
        kept->setParent(nullptr);
        // The box is hidden only if this panel is still its view. A panel that was swapped in
        // keeps the box shown.
        if (self->m_contentBoxView == kept) {
            self->m_contentBox->hide();
            self->tellPageCover();
        }
    });
}

void CLXMainPageViewController::closeListPanel(QWidget* panel, const InputEvent& event)
{
    QPointF p;
    // Runs for both panels on every press. A panel that is closed has no parent and returns here.
    if (!panel || !panel->parentWidget() || !pointIn(event, p))
        return;
    const QPoint point = p.toPoint();
    auto rectOf = [this](QWidget* w) { return QRect(w->mapTo(this, QPoint(0, 0)), w->size()); };
    // Presses inside the box, or on the two toolbar buttons, are left alone; the buttons toggle
    // their panels themselves.
    if (m_contentBox->geometry().contains(point) || rectOf(m_transferButton).contains(point)
        || rectOf(m_syncButton).contains(point))
        return;
    // While the panel's dev popover is shown, outside presses leave the panel open.
    if (auto* list = dynamic_cast<CLXListPanel*>(panel); list && list->isDevPopoverShown())
        return;
    const bool isSync = panel == m_syncTransferList;
    if (isSync) {
        if (auto session = CLXCloudManager::singleton().driveManager())
            session->closeConnectOfflineTask();
    }
    slidePanelOut(panel, isSync);
    postDisableEnterState(false);
}

// ---- Tips and prompts

void CLXMainPageViewController::placeTransferTip(int rightInset)
{
    QWidget* tip = m_transferTipView;
    // The inset is stored so that resizeEvent can keep the tip at the same distance from the right
    // edge.
    tip->setProperty("rightInset", rightInset);
    tip->setParent(this);
    // Its top 50 points below the page's top, its right edge rightInset from the page's.
    tip->move(int(std::ceil(width() - tip->width() - rightInset)), 50);
    tip->show();
    tip->stackUnder(m_searchView);
    QPointer<CLXMainPageViewController> self(this);
    // Closes the tip 2.5 s later, unless the page has been destroyed by then.
    Dispatch::dispatchAfter(std::chrono::milliseconds(2500), [self] {
        if (self)
            self->closeTransferTipView();
    });
}

void CLXMainPageViewController::showTransferTipViewWithCount(int count, bool isDownLoad)
{
    auto* tip = dynamic_cast<CLXTransferTip*>(m_transferTipView.data());
    if (!tip)
        return;
    QString key = isDownLoad ? QStringLiteral("TransferControl_DownLoadTips") : QStringLiteral("TransferControl_UpLoadTips");
    // A count of 2 or more selects the key with a "1" suffix: 1 gives "…UpLoadTips", and 3 gives
    // "…UpLoadTips1" filled with "3".
    if (count >= 2)
        key += QLatin1Char('1');
    tip->setShowString(formatText(LocalizedText(key), {QString::number(count)}));
    placeTransferTip(12);
}

void CLXMainPageViewController::showSyncTransferTipViewWithCount(int count, bool)
{
    auto* tip = dynamic_cast<CLXTransferTip*>(m_transferTipView.data());
    if (!tip)
        return;
    // Like the transfer tip, but the tip is placed 52 points from the right edge instead of 12.
    const QString key = count < 2 ? QStringLiteral("TransferControl_syncTips") : QStringLiteral("TransferControl_syncTips1");
    tip->setShowString(formatText(LocalizedText(key), {QString::number(count)}));
    placeTransferTip(52);
}

void CLXMainPageViewController::closeTransferTipView(QObject*)
{
    if (m_transferTipView) {
        m_transferTipView->hide();
        m_transferTipView->setParent(nullptr);
    }
}

void CLXMainPageViewController::loadPromtViewTitle(const QString& text, int promptEnum)
{
    const qreal textWidth = StringHelper::calcuTextBounds(text, DesignFonts::font(QStringLiteral("Helvetica Neue"), 12)).width();
    // The prompt is at least 460 wide and otherwise text width + 60: a text 500 wide gives 560.
    const int width = std::max(460, int(textWidth + 60));
    auto* prompt = new CLXPromptView;
    prompt->resize(width, 36);
    prompt->setFillColor(SkinPalette(QStringLiteral("prompt_success_bgView_fillColor")),
                         SkinPalette(QStringLiteral("prompt_success_bgView_borderColor")));
    // Enum 1 shows the note image and 0 the complete image. Any other value shows no image.
    if (promptEnum == 1)
        prompt->setImage(Bundle::imageNamed(QStringLiteral("alert_note")), false);
    else if (promptEnum == 0)
        prompt->setImage(Bundle::imageNamed(QStringLiteral("alert_complete")), false);
    prompt->setTitleString(text, promptEnum);
    addTipPromptCustomView(prompt, 0);
    m_prompt = prompt;
    QPointer<CLXMainPageViewController> self(this);
    // m_prompt is cleared after 2 s, the same delay after which addTipPromptCustomView starts
    // sliding the prompt away.
    Dispatch::dispatchAfter(std::chrono::milliseconds(2000), [self] {
        if (self)
            self->m_prompt = nullptr;
    });
}

void CLXMainPageViewController::driveHaveNoSpace(const Notification& notification)
{
    QString message;
    const QString word = notification.userInfo.value(QStringLiteral("StorageQuotaExceeded")).toString();
    // The userInfo word is matched against each provider row's quota word, and the first match
    // names the drive in the message. With no match the message stays empty and the bubble still
    // appears, 460 wide.
    if (!word.isEmpty()) {
        for (const ProviderDescriptor& row : ProviderRegistry::rows()) {
            if (!row.quotaWord.isEmpty() && row.quotaWord == word) {
                const QString name = LocalizedText(row.displayKey);
                message = formatText(LocalizedText(QStringLiteral("Drive_Have_No_Space")), {name});
                break;
            }
        }
    }
    const qreal textWidth =
        StringHelper::calcuTextBounds(message, DesignFonts::font(QStringLiteral("Helvetica Neue"), 12)).width();
    const int width = std::max(460, int(textWidth + 60));
    auto* bubble = new CLXPromptView;
    bubble->setObjectName(QStringLiteral("storageFullPrompt"));
    bubble->resize(width, 36);
    bubble->setFillColor(SkinPalette(QStringLiteral("prompt_success_bgView_fillColor")),
                         SkinPalette(QStringLiteral("prompt_success_bgView_borderColor")));
    bubble->setImage(Bundle::imageNamed(QStringLiteral("alert_note")), false);
    bubble->setTitleString(message, PromptType::Fail);
    addTipPromptCustomView(bubble, 0);
}

void CLXMainPageViewController::addTipPromptCustomView(QWidget* view, int isDeleteView)
{
    // The view is moved far off-screen before it is reparented, so it does not flash at its old
    // position.
    view->move(-400, -300);
    auto frames = [this](QWidget* v, qreal fromY, qreal toY) {
        // Centres the view in the detail box: a box 800 wide and a view 460 wide give x = 170.
        const qreal x = (m_detailBox->width() - v->width()) / 2.0;
        return std::make_pair(QRectF(x, fromY, v->width(), v->height()), QRectF(x, toY, v->width(), v->height()));
    };
    // Slides in from design y -40 to 40.
    const auto [start, end] = frames(view, -40, 40);
    addPromptCustomView(view, end, start);
    // A non-zero isDeleteView keeps the view on screen. Otherwise it slides back from 40 to -40
    // after 2 s and is deleted 500 ms later, once that move has finished.
    if (isDeleteView != 0)
        return;
    QPointer<QWidget> kept(view);
    QPointer<CLXMainPageViewController> self(this);
    Dispatch::dispatchAfter(std::chrono::milliseconds(2000), [self, kept, frames] {
        if (!self || !kept)
            return;
        const auto [from, to] = frames(kept, 40, -40);
        kept->setGeometry(qtFrame(from, self->m_detailBox->height()));
        animateFrame(kept, qtFrame(to, self->m_detailBox->height()), 500, nullptr);
        Dispatch::dispatchAfter(std::chrono::milliseconds(500), [kept] {
            if (kept)
                kept->deleteLater();
        });
    });
}

void CLXMainPageViewController::addPromptCustomView(QWidget* view, const QRectF& endFrame, const QRectF& startFrame)
{
    // Parented to the detail box and raised there, above the page, which setDetailContent lowers.
    view->setParent(m_detailBox);
    view->setGeometry(qtFrame(startFrame, m_detailBox->height()));
    view->show();
    view->raise();
    animateFrame(view, qtFrame(endFrame, m_detailBox->height()), 500, nullptr);
}

void CLXMainPageViewController::doSaveDownloadCount(QObject*)
{
    // Example: "5 " gives 5. Text that gives a number below 1, such as "0" or "abc", changes
    // nothing.
    const int n = leadingInt(m_downloadCount->text());
    if (n < 1)
        return;
    // The count is applied to the drive of every cloud manager. Null managers and null drives are
    // skipped.
    for (const auto& manager : CLXCloudManager::singleton().cloudManagerDic()) {
        if (auto drive = manager ? manager->baseDrive() : nullptr)
            drive->setDownloadCount(n);
    }
}

void CLXMainPageViewController::doSaveUploadCount(QObject*)
{
    const int n = leadingInt(m_uploadCount->text());
    if (n < 1)
        return;
    for (const auto& manager : CLXCloudManager::singleton().cloudManagerDic()) {
        if (auto drive = manager ? manager->baseDrive() : nullptr)
            drive->setUploadCount(n);
    }
}

// ---- Search bar

QRectF CLXMainPageViewController::searchFrameForType(int searchType) const
{
    // Size 0 is 288×38, size 1 is 480×38, and size 2 is 480×186. Example on a page of 860×640 at
    // size 2: x = ceil(190) = 190 and y = ceil(640 - 186 - 10) = 444.
    const qreal w = searchType == 0 ? 288 : 480;
    const qreal h = searchType == 2 ? 186 : 38;
    return QRectF(std::ceil((width() - w) / 2), std::ceil(height() - h - 10), w, h);
}

QWidget* CLXMainPageViewController::lineFor(int list) const
{
    // Chooser lists 1 to 3 sit under the bar's second to fourth line views. Any other index has no
    // line.
    switch (list) {
    case 1: return m_searchView->secondLineView();
    case 2: return m_searchView->thirdLineView();
    case 3: return m_searchView->fourthLineView();
    default: return nullptr;
    }
}

QRectF CLXMainPageViewController::chooseFrame(int list, int rows) const
{
    QWidget* line = lineFor(list);
    if (!line)
        return {};
    const QRectF bar = DesignGeometry::designFrame(m_searchView);
    const QRectF lineFrame = DesignGeometry::designFrame(line);
    const qreal x = bar.x() + lineFrame.x() - 5;
    // Zero rows give a strip 1 point high at the line. n rows give n·30 + 5, so 6 rows give 185,
    // ending at the line's design y.
    if (rows <= 0)
        return QRectF(x, bar.y() + lineFrame.y() - 1, 346, 1);
    const qreal h = rows * 30 + 5;
    return QRectF(x, bar.y() + lineFrame.y() - h, 346, h);
}

void CLXMainPageViewController::animateSearchView(int searchType, std::function<void()> completion)
{
    // Moves the bar to the frame for the given size. The completion is what stores the new size in
    // the bar.
    animateFrame(m_searchView, qtFrame(searchFrameForType(searchType), height()), kSearchAnimationMs,
                 std::move(completion));
}

void CLXMainPageViewController::changeSearchView(const InputEvent& event)
{
    QPointF p;
    if (!pointIn(event, p))
        return;
    const QPoint point = p.toPoint();
    const bool inBar = m_searchView->geometry().contains(point);
    const bool panelOpen = m_chooseSearchParaterView->parentWidget() != nullptr;
    const bool inPanel = panelOpen && m_chooseSearchParaterView->geometry().contains(point);
    // With no searchable drive, the bar only sends the user to the add-cloud page. A press in the
    // bar does that, unless the delegate's guide view is shown.
    if (searchableDrives().empty()) {
        QWidget* guide = m_delegate ? m_delegate->guideView() : nullptr;
        const bool guideShown = guide && guide->parentWidget() && guide->isVisible();
        if (!guideShown && inBar) {
            sendAddCloudEvent(QStringLiteral("searchcloud"));
            if (m_delegate)
                m_delegate->gotoAddCloudView(false);
        }
        return;
    }
    QPointer<CLXMainPageViewController> self(this);
    if (inBar || inPanel) {
        const QRect arrow(m_searchView->pullDownBtn()->mapTo(this, QPoint(0, 0)), m_searchView->pullDownBtn()->size());
        // Presses on the pull-down arrow are left to its button.
        if (inBar && arrow.contains(point))
            return;
        // A press in the collapsed bar, or in the chooser, grows the bar from size 0 to size 1.
        if (m_searchView->searchType() == 0) {
            animateSearchView(1, [self] {
                if (self)
                    self->m_searchView->setSearchType(1);
            });
        }
    } else {
        const bool empty = m_searchView->searchTextFiled()->text().isEmpty();
        // A press outside the bar while its text is empty collapses it to size 0 and closes the
        // chooser. With text entered, only the tall size 2 shrinks back to 1.
        if (empty && m_searchView->searchType() != 0) {
            m_chooseSearchParaterView->hide();
            m_chooseSearchParaterView->setParent(nullptr);
            animateSearchView(0, [self] {
                if (!self)
                    return;
                // Sets the exact frame again once the move ends, in case the page was resized
                // while it ran.
                self->m_searchView->setGeometry(qtFrame(self->searchFrameForType(0), self->height()));
                self->m_searchView->searchTextFiled()->clearFocus();
                self->m_searchView->setSearchType(0);
            });
        } else if (!empty && m_searchView->searchType() == 2) {
            m_chooseSearchParaterView->hide();
            m_chooseSearchParaterView->setParent(nullptr);
            animateSearchView(1, [self] {
                if (self)
                    self->m_searchView->setSearchType(1);
            });
        }
    }
    // A press in the bar but outside an open chooser closes the chooser.
    if (inBar && !inPanel && m_chooseSearchParaterView->parentWidget())
        closeChooseView(m_pullDownIndex);
}

void CLXMainPageViewController::pullDownSearchView()
{
    QPointer<CLXMainPageViewController> self(this);
    // Toggles between the tall size 2 and size 1. Both completions set the exact frame once the
    // move ends, in case of a resize meanwhile.
    if (m_searchView->searchType() == 2) {
        animateSearchView(1, [self] {
            if (!self)
                return;
            self->m_searchView->setGeometry(qtFrame(self->searchFrameForType(1), self->height()));
            self->m_searchView->setSearchType(1);
        });
        return;
    }
    m_searchView->raise();
    animateSearchView(2, [self] {
        if (!self)
            return;
        self->m_searchView->setGeometry(qtFrame(self->searchFrameForType(2), self->height()));
        self->m_searchView->setSearchType(2);
    });
}

void CLXMainPageViewController::congfigFileTypeAryM(QList<CLXParamterItemPtr>& items)
{
    // The row order here is the order shown in the chooser. The codes match fileTypeKey.
    const std::pair<const char*, int> rows[] = {{"SearchControl_Type1", 16}, {"SearchControl_Type2", 3},
                                                {"SearchControl_Type3", 4},  {"SearchControl_Type4", 1},
                                                {"SearchControl_Type5", 12}, {"SearchControl_Type6", 2}};
    for (const auto& [key, code] : rows) {
        auto item = std::make_shared<CLXParamterItem>();
        item->setTitle(LocalizedText(QString::fromLatin1(key)));
        item->setFileType(code);
        items.append(item);
    }
}

void CLXMainPageViewController::congfigDateTypeAryM(QList<CLXParamterItemPtr>& items)
{
    // Rows run from the Time1 code 4 down to the Time5 code 0, matching dateTypeKey.
    const std::pair<const char*, int> rows[] = {{"SearchControl_Time1", 4},
                                                {"SearchControl_Time2", 3},
                                                {"SearchControl_Time3", 2},
                                                {"SearchControl_Time4", 1},
                                                {"SearchControl_Time5", 0}};
    for (const auto& [key, code] : rows) {
        auto item = std::make_shared<CLXParamterItem>();
        item->setTitle(LocalizedText(QString::fromLatin1(key)));
        item->setDateType(code);
        items.append(item);
    }
}

void CLXMainPageViewController::pullDownSearchParameter(CLXDrawImageBtn* button)
{
    // A second press while the chooser is open closes it.
    if (m_chooseSearchParaterView->parentWidget()) {
        closeChooseView(m_pullDownIndex);
        return;
    }
    int rows = 0;
    switch (button ? button->tag() : 0) {
    case 1: {
        m_pullDownIndex = 1;
        const auto drives = searchableDrives();
        m_chooseSearchParaterView->setChooseCloudAry(drives);
        // The cloud list has 1 row with fewer than 2 drives and n + 1 rows otherwise: 3 drives
        // give 4 rows.
        rows = drives.size() < 2 ? 1 : int(drives.size()) + 1;
        break;
    }
    case 2: {
        m_pullDownIndex = 2;
        QList<CLXParamterItemPtr> items;
        congfigFileTypeAryM(items);
        m_chooseSearchParaterView->setchooseStyleOrTimeAry(items);
        rows = int(items.size());
        break;
    }
    case 3: {
        m_pullDownIndex = 3;
        QList<CLXParamterItemPtr> items;
        congfigDateTypeAryM(items);
        m_chooseSearchParaterView->setchooseStyleOrTimeAry(items);
        rows = int(items.size());
        break;
    }
    default: return;
    }
    m_chooseSearchParaterView->setParent(this);
    // The chooser opens from a collapsed strip at the line and grows to its full height. The
    // completion snaps the chooser to the open position if it is still attached.
    m_chooseSearchParaterView->setGeometry(qtFrame(chooseFrame(m_pullDownIndex, 0), height()));
    m_chooseSearchParaterView->show();
    m_chooseSearchParaterView->raise();
    const QRect open = qtFrame(chooseFrame(m_pullDownIndex, rows), height());
    QPointer<CLXMainPageViewController> self(this);
    animateFrame(m_chooseSearchParaterView, open, kSearchAnimationMs, [self, open] {
        if (self && self->m_chooseSearchParaterView->parentWidget())
            self->m_chooseSearchParaterView->move(open.topLeft());
    });
}

void CLXMainPageViewController::closeChooseView(int list)
{
    // An index outside 1 to 3, or a chooser that is already detached, is ignored. Otherwise the
    // chooser shrinks to its collapsed strip and is detached.
    if (list < 1 || list > 3 || !m_chooseSearchParaterView->parentWidget())
        return;
    QRect closed = qtFrame(chooseFrame(list, 0), height());
    QPointer<CLXSearchParamterChooseView> panel(m_chooseSearchParaterView);
    animateFrame(m_chooseSearchParaterView, closed, kSearchAnimationMs, [panel] {
        if (panel) {
            panel->hide();
            panel->setParent(nullptr);
        }
    });
}

void CLXMainPageViewController::chooseSearchParameter(const CLXSearchChoice& choice)
{
    // m_pullDownIndex records which list was opened last. Index 3, and any other value, are
    // handled as the date list.
    switch (m_pullDownIndex) {
    case 1:
        if (choice.cloudEntity) {
            showSearchScope(choice.cloudEntity);
        }
        closeChooseView(1);
        break;
    case 2:
        if (choice.paramterItem) {
            m_searchView->selectedTypeTextFiled()->setText(choice.paramterItem->title());
            m_currentFileType = choice.paramterItem->fileType();
        }
        closeChooseView(2);
        break;
    default:
        if (choice.paramterItem) {
            m_searchView->selectedTimeTextFiled()->setText(choice.paramterItem->title());
            m_currentDateType = choice.paramterItem->dateType();
        }
        closeChooseView(3);
        break;
    }
}

// ---- Search run

void CLXMainPageViewController::startSearch(QObject*)
{
    m_chooseSearchParaterView->hide();
    m_chooseSearchParaterView->setParent(nullptr);
    QPointer<CLXMainPageViewController> self(this);
    // Each start takes a new run number.
    const quint64 run = ++m_searchRun;
    animateSearchView(1, [self, run] {
        if (!self)
            return;
        self->m_searchView->setGeometry(qtFrame(self->searchFrameForType(1), self->height()));
        self->m_searchView->setSearchType(1);
        // Hits may all have come while the bar was growing: a search that has ended
        // stays ended.
        if (self->m_searchEndedRun != run)
            self->m_searchView->setSearchSate(1);
    });
    // The results page is built once and reused under SearchPage.
    QWidget* results = m_driveViewDic.value(SearchPage);
    if (!results) {
        CLXPageRequest request;
        request.kind = CLXPageKind::Search;
        request.delegate = m_delegate;
        results = pageFor(SearchPage, request);
    }
    m_searchViewController = results;
    m_addButton->hide();
    setDetailContent(results);
    const CLXCloudEntityPtr scope = m_searchView->selectedCloudEntity();
    // The scope is kept so that showOrCloseSearchResult can restore it after a page switch has
    // reset the bar.
    m_searchScope = scope;
    if (CLXDetailPage* page = pageInterface(results)) {
        // The "all clouds" scope passes an empty drive ID.
        page->searchName(m_searchView->searchTextFiled()->text(), scope ? scope->driveID() : QString(),
                         scope ? scope->name() : QString(), FileTypeCode(m_currentFileType),
                         SearchDateCode(m_currentDateType));
    }
    m_searchView->setEyeState(0);
    if (m_delegate) {
        m_delegate->changeSearchingCloudBtnState(1);
        m_delegate->showBottomPromptView();
    }
    raiseLoadAnalysisView();
    addRightView();
}

void CLXMainPageViewController::clearSearch(QObject*)
{
    const int state = m_searchView->searchSate();
    // State 2 (ended) leaves the results: the bar goes to state 0 and the base page returns. State
    // 1, or a run that has not ended, is cancelled and marked ended, and the bar goes to state 2.
    if (state == 2) {
        m_searchView->setSearchSate(0);
        m_addButton->show();
        setDetailContent(m_baseViewController);
        if (m_delegate) {
            m_delegate->changeSearchingCloudBtnState(0);
            m_delegate->showBottomPromptView();
        }
    } else if (state == 1 || m_searchEndedRun != m_searchRun) {
        m_searchEndedRun = m_searchRun;
        if (CLXDetailPage* page = pageInterface(m_searchViewController)) {
            if (CLXSearchManager* manager = page->searchManager())
                manager->setIsCancel(true);
            page->searchCancelled();
        }
        m_searchView->setSearchSate(2);
        if (m_delegate) {
            m_delegate->changeSearchingCloudBtnState(1);
            m_delegate->showBottomPromptView();
        }
    } else if (m_delegate) {
        m_delegate->showBottomPromptView();
    }
}

void CLXMainPageViewController::showOrCloseSearchResult(int eyeType)
{
    // A non-zero eye type shows the base page, and 0 shows the results.
    if (eyeType != 0) {
        m_addButton->show();
        setDetailContent(m_baseViewController);
    } else {
        m_addButton->hide();
        setDetailContent(m_searchViewController);
        raiseLoadAnalysisView();
        addRightView();
        // As while the results were up: the selected cloud grey behind them (a click on it
        // or a page shown from it took that away) and the bar's choice the search had.
        if (m_delegate)
            m_delegate->changeSearchingCloudBtnState(1);
        if (m_searchScope)
            showSearchScope(m_searchScope);
    }
    if (m_delegate)
        m_delegate->showBottomPromptView();
    // Once a search has ended, the bar shows the search button while the results are on screen and
    // the eye button while another page is.
    if (m_searchView->searchSate() == 2) {
        const bool shown = m_searchViewController && m_detailContent == m_searchViewController;
        if (shown) {
            m_searchView->setEyeState(0);
            m_searchView->eyeBtn()->hide();
            m_searchView->searchBtn()->show();
        } else {
            m_searchView->eyeBtn()->show();
            m_searchView->setEyeState(1);
            m_searchView->searchBtn()->hide();
        }
    }
}

void CLXMainPageViewController::searchComplete()
{
    // Marks the current run as ended, so that a bar completion still running from startSearch
    // keeps state 2.
    m_searchEndedRun = m_searchRun;
    m_searchView->setSearchSate(2);
    m_searchView->stopLight();
    const bool shown = m_searchViewController && m_detailContent == m_searchViewController;
    if (shown) {
        m_searchView->eyeBtn()->hide();
        m_searchView->searchBtn()->show();
    } else {
        m_searchView->eyeBtn()->show();
        m_searchView->setEyeState(1);
        m_searchView->searchBtn()->hide();
    }
}

namespace {

// The first level of a folder chain: the cloud's root, under the drive's name.
CLXDriveModelPtr rootLevel(const QString& driveName)
{
    // The path "0" marks the root level.
    auto root = std::make_shared<CLXDriveModel>();
    root->setFilePath(QStringLiteral("0"));
    root->setFileName(driveName);
    return root;
}

} // namespace

void CLXMainPageViewController::getModelsWithPath(const QString& path, CLXDriveModelList& models)
{
    QString rest = path;
    // A path shorter than 2 characters adds nothing.
    if (rest.size() < 2)
        return;
    // Deepest level first: "/a/b" gives "/a/b" named b, then "/a" named a, and then the rest is
    // "", which stops the loop. "ab" gives one level, "ab".
    while (rest.size() > 1) {
        auto model = std::make_shared<CLXDriveModel>();
        model->setFilePath(rest);
        const int slash = rest.lastIndexOf(QLatin1Char('/'));
        model->setFileName(slash >= 0 ? rest.mid(slash + 1) : rest);
        models.append(model);
        rest = slash >= 0 ? rest.left(slash) : QString();
    }
}

void CLXMainPageViewController::enterSearchedFloderWithPath(const QString& path, const QString& driveID)
{
    CLXDriveModelList models;
    getModelsWithPath(path, models);
    const auto drive = CLXCloudManager::singleton().getBindDrive(driveID);
    // The root is appended last, so the front is the deepest folder. A path too short to add
    // levels leaves the root at the front, with the path "0".
    models.append(rootLevel(drive ? drive->driveName() : QString()));
    showFolderPage(models, driveID, models.front()->filePath());
}

void CLXMainPageViewController::enterSearchedFloderWithPath(const CLXDriveModelList& path, const QString&)
{
    if (path.isEmpty())
        return;
    CLXDriveModelList models = path;
    CLXCloudManager& hub = CLXCloudManager::singleton();
    QString driveID;
    QString driveName;
    // Drive ID and name come from the bound drive's manager. If any look-up fails both stay empty.
    if (auto drive = hub.getBindDrive(models.front()->driveID())) {
        if (auto manager = hub.getCloudManager(drive)) {
            if (auto wrapped = manager->baseDrive()) {
                driveID = wrapped->driveID();
                driveName = wrapped->driveName();
            }
        }
    }
    // The parent walk ends below a root the service names by an alias ("0", "root"):
    // that root is the chain's first level all the same, as for a path.
    if (const QString top = models.back() ? models.back()->parentID() : QString();
        top == QLatin1String("0") || top == QLatin1String("root")) {
        auto root = rootLevel(driveName);
        root->setItemIDOrPath(root->filePath());
        models.append(root);
    }
    // The deepest level's ID or path is used as the parent path of the new page.
    showFolderPage(models, driveID, models.front()->itemIDOrPath());
}

void CLXMainPageViewController::showFolderPage(const CLXDriveModelList& models, const QString& driveID,
                                               const QString& parentPath)
{
    // Only folders open, and a parent is a folder: every level says so, whatever the
    // look-up that found it filled in (the page's records of it rely on that).
    for (const CLXDriveModelPtr& level : models) {
        if (level)
            level->setIsFolder(true);
    }
    // The key is the drive ID, so a cloud's page already opened by cloudDriveDetailSwitch is
    // reused and taken down the chain. Otherwise a new searched-folder page is built with the
    // chain.
    QWidget* page = m_driveViewDic.value(driveID);
    if (page) {
        if (CLXDetailPage* detail = pageInterface(page)) {
            // The page compares the chain with the folders it shows: the same depth can
            // be another folder.
            detail->setSearchDoubleClickCount(int(models.size()));
            detail->setParentModels(models);
            detail->SearchCollectionViewDoubleClick(models.front());
        }
    } else {
        CLXPageRequest request;
        request.kind = CLXPageKind::SearchedFolder;
        request.delegate = m_delegate;
        request.driveID = driveID;
        request.parentPath = parentPath;
        request.doubleClickCount = int(models.size());
        request.parentModels = models;
        page = pageFor(driveID, request);
    }
    const int state = m_searchView->searchSate();
    // While a search is running or has ended, the bar offers the eye button to get back to the
    // results.
    if (state == 1 || state == 2) {
        m_searchView->searchBtn()->hide();
        m_searchView->setEyeState(1);
        m_searchView->eyeBtn()->show();
    }
    if (m_delegate)
        m_delegate->searchingEnterDetailViewWithSelectedBtnDriveID(driveID);
    m_addButton->show();
    setDetailContent(page);
    if (m_delegate)
        m_delegate->showBottomPromptView();
}
