/*
 * Runs the home page, which has three parts: a header card with the user's avatar and a welcome
 * line, a middle box of cloud tiles, and a bottom box holding the file-history grid (or a no-data
 * line when the history is empty). Notifications posted by the tiles and the hub reach the page
 * through observers registered in the constructor. Resizing, showing and history notifications
 * recount how many tiles fit and reload a section only when its count or contents changed. Tile
 * clicks are routed to the main view or the main page. Star and unstar go through copied favourite
 * rows. Prompts slide up inside the bottom box.
 */
#include "ui/home/CLXHomePageViewController.h"

#include "CloudAPI/BaseDrive.h"
#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "CloudAPI/model/CLXUserHistoryTable.h"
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
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXBorderRectAndColorView.h"
#include "ui/controls/CLXBottomPromptView.h"
#include "ui/controls/CLXControlButton.h"
#include "ui/controls/CLXDriveListModel.h"
#include "ui/controls/CLXToolBarButton.h"
#include "ui/controls/DesignFonts.h"
#include "ui/dialogs/CLXPreviewWindowController.h"
#include "ui/home/CLXAvatarLoader.h"
#include "ui/home/CLXHomeCloudViewController.h"
#include "ui/home/CLXHomeTileCard.h"
#include "ui/mainpage/CLXMainPageViewController.h"

#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QShowEvent>

using namespace std::chrono_literals;

namespace {

// Names of the notifications this page observes; the last two match the ones the file grid posts.
const QString HomeClickCollectionEvent = QStringLiteral("Home_Click_Collection_Event");
const QString HomeFileClickCollectionEvent = QStringLiteral("Home_File_Click_Collection_Event");
const QString HomeFileDoubleClickCollectionEvent = QStringLiteral("Home_File_DoubleClick_Collection_Event");

// Where the parts stand (Qt coordinates in the page).
constexpr int kMargin = 16;
// Vertical positions are absolute page y values, so the sections stack at fixed heights and only
// the bottom box grows with the page.
constexpr int kHeaderTop = 12;
constexpr int kHeaderHeight = 88;
constexpr int kAvatarSide = 56;
constexpr int kMidTitleTop = 108;
constexpr int kMidBoxTop = 130;
constexpr int kMidBoxHeight = 112;
constexpr int kBottomTitleTop = 250;
constexpr int kBottomBoxTop = 272;
// Gap between a prompt's lower edge and the bottom of the bottom box while the prompt is on
// screen.
constexpr int kPromptRest = 40;
// Slide time of a prompt before the global animation scale is applied.
constexpr int kPromptMs = 500;

// Looks up the localized text for a Latin-1 key.
QString lt(const char* key)
{
    return LocalizedText(QString::fromLatin1(key));
}

// Both section titles share this plain-text 13 pt label, drawn in the disabled text colour.
QLabel* sectionTitle(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 13));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, SkinPalette(QStringLiteral("text_disableColor")));
    label->setPalette(palette);
    return label;
}

// Changes only the label's text colour, taken from the skin palette entry for the key.
void colour(QLabel* label, const QString& key)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, SkinPalette(key));
    label->setPalette(palette);
}

// Scales an animation time; for example, 500 ms at a scale of 0.5 gives 250, and the result is
// truncated toward zero.
int scaledMs(int ms)
{
    return int(ms * CLXAnimation::durationScale());
}

// A row of the favourites list for an entry: the same item, without the entry's own
// history id, so that nothing said of the favourite reaches the history entry.
CLXDriveModelPtr favouriteRowFor(const CLXDriveModel& entry)
{
    // Only these seven fields are copied; every other field, the history id among them, keeps a
    // new model's default.
    auto row = std::make_shared<CLXDriveModel>();
    row->setItemIDOrPath(entry.itemIDOrPath());
    row->setIsFolder(entry.isFolder());
    row->setDriveID(entry.driveID());
    row->setDriveType(entry.driveType());
    row->setAlbumID(entry.albumID());
    row->setFileName(entry.fileName());
    row->setFilePath(entry.filePath());
    return row;
}

} // namespace

// The search manager's answer about a folder's parents.
class CLXHomePageViewController::SearchBridge : public CLXSearchDelegate {
public:
    // The page is held through a QPointer, so an answer that arrives after the page is destroyed
    // is dropped.
    explicit SearchBridge(CLXHomePageViewController* page) : m_page(page) {}
    void searchChooseResultsComplete(const CLXDriveModelList& path) override
    {
        if (m_page)
            m_page->folderWalkEnded(path);
    }

private:
    QPointer<CLXHomePageViewController> m_page;
};

// The bridge exists before anything can hand it to the search manager, and the parts are built
// before the observers are added, so no handler runs against missing widgets.
CLXHomePageViewController::CLXHomePageViewController(CLXMainPageDelegate* delegate, QWidget* parent)
    : CLXBaseViewController(nullptr, parent), m_mainView(delegate)
{
    m_searchBridge = std::make_shared<SearchBridge>(this);
    buildView();
    observeHome();
}

CLXHomePageViewController::~CLXHomePageViewController()
{
    // Only the base class's release runs here.
    releaseData();
}

void CLXHomePageViewController::registerPageFactory()
{
    // Each Home request builds a fresh page with the request's delegate and no parent.
    CLXMainPageSlots::setPageFactory(CLXPageKind::Home, [](const CLXPageRequest& request) -> QWidget* {
        return new CLXHomePageViewController(request.delegate);
    });
}

// ---------------------------------------------------------------- building

void CLXHomePageViewController::buildView()
{
    // The base's list, grid and count bar are not the home page's.
    contentBox()->hide();
    detailCountView()->hide();

    // Header card: avatar label and welcome line, both children of the card so their geometry is
    // card-relative.
    m_infoBorderView = new CLXBorderRectAndColorView(this);
    m_infoBorderView->setIsAlertView(true);
    m_infoBorderView->setBackground(SkinPalette(QStringLiteral("mainView_bgColor")));
    m_infoImageView = new QLabel(m_infoBorderView);
    m_infoImageView->setObjectName(QStringLiteral("infoImageView"));
    m_infoNameTitle = new QLabel(m_infoBorderView);
    m_infoNameTitle->setTextFormat(Qt::PlainText);
    m_infoNameTitle->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 20));

    m_midViewTitle = sectionTitle(this);
    m_midBox = new QWidget(this);
    m_midBox->setObjectName(QStringLiteral("midBox"));
    m_bottomViewTitle = sectionTitle(this);
    m_bottomBox = new QWidget(this);
    m_bottomBox->setObjectName(QStringLiteral("bottomBox"));
    // The no-data line is a child of the page, not of the bottom box, so it can show while the box
    // is hidden.
    m_bottomNoDataText = new QLabel(this);
    m_bottomNoDataText->setTextFormat(Qt::PlainText);
    m_bottomNoDataText->setAlignment(Qt::AlignCenter);
    m_bottomNoDataText->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 14));
    m_bottomNoDataText->hide();

    // -1 forces the first cloud recount to load even when it computes 0. The file grid's 0 is
    // paired with an empty-grid check in configFrequentVisitsView, which forces its first load.
    m_oldItemCount1 = -1;
    m_oldItemCount2 = 0;
    applySectionTitles();
    configAccountInfo();
    // The section controllers are created before layoutParts sizes them, and the two recounts run
    // last because their capacities come from those sizes.
    m_cloudViewController = new CLXHomeCloudViewController(m_midBox);
    m_fileViewController = new CLXHomeFileViewController(this, m_bottomBox);
    layoutParts();
    configRecentlyVisitsView();
    configFrequentVisitsView();
}

void CLXHomePageViewController::applySectionTitles()
{
    m_midViewTitle->setText(lt("AccountHomePage_RV"));
    m_bottomViewTitle->setText(lt("AccountHomePage_FV"));
}

// Places every part from the current size. For example, at 800×600, inner is 768, the avatar sits
// at y (88-56)/2 = 16, and the bottom box is 600-272-8 = 320 high. Negative widths or heights are
// clamped to 0.
void CLXHomePageViewController::layoutParts()
{
    const int w = width();
    const int inner = std::max(0, w - 2 * kMargin);
    m_infoBorderView->setGeometry(kMargin, kHeaderTop, inner, kHeaderHeight);
    m_infoImageView->setGeometry(20, (kHeaderHeight - kAvatarSide) / 2, kAvatarSide, kAvatarSide);
    m_infoNameTitle->move(20 + kAvatarSide + 16, (kHeaderHeight - m_infoNameTitle->height()) / 2);
    m_midViewTitle->setGeometry(kMargin + 8, kMidTitleTop, std::max(0, inner - 8), 20);
    m_midBox->setGeometry(kMargin, kMidBoxTop, inner, kMidBoxHeight);
    // Each section controller fills its box, so its width and height are the box's.
    m_cloudViewController->setGeometry(m_midBox->rect());
    m_bottomViewTitle->setGeometry(kMargin + 8, kBottomTitleTop, std::max(0, inner - 8), 20);
    m_bottomBox->setGeometry(kMargin, kBottomBoxTop, inner, std::max(0, height() - kBottomBoxTop - 8));
    m_fileViewController->setGeometry(m_bottomBox->rect());
    m_bottomNoDataText->setGeometry(kMargin, kBottomBoxTop + 40, inner, 24);
}

void CLXHomePageViewController::observeHome()
{
    // Both history success and history error recount the file grid, so it reflects whatever the
    // hub's table holds afterwards.
    m_pageObservers.add(HomeClickCollectionEvent, [this](const Notification& n) { homeClickCollectionEvent(n); });
    m_pageObservers.add(HomeFileClickCollectionEvent,
                        [this](const Notification& n) { homeFileClickCollectionEvent(n); });
    m_pageObservers.add(HomeFileDoubleClickCollectionEvent,
                        [this](const Notification& n) { homeFileDoubleClickCollectionEvent(n); });
    m_pageObservers.add(CloudHubNotification::HistoryDriveSuccessed,
                        [this](const Notification&) { configFrequentVisitsView(); });
    m_pageObservers.add(CloudHubNotification::HistoryDriveErrored,
                        [this](const Notification&) { configFrequentVisitsView(); });
    // A language change is handled on the main queue, and the QPointer drops it if the page is
    // gone by then.
    QPointer<CLXHomePageViewController> self(this);
    m_pageObservers.add(QStringLiteral("change_all_language"), [self](const Notification&) {
        Dispatch::dispatchMain([self] {
            if (self)
                self->doChangeLanguage();
        });
    });
}

// Rebuilds the welcome line and section titles; the file recount re-sets the no-data text when the
// history is empty.
void CLXHomePageViewController::doChangeLanguage()
{
    configAccountInfo();
    applySectionTitles();
    configFrequentVisitsView();
}

// Stops all observers. The search manager's delegate is cleared only if it is still this page's
// bridge, so a delegate set by another page stays. The remembered tile pointers are dropped as
// well.
void CLXHomePageViewController::releasePageData()
{
    m_pageObservers.removeAll();
    if (auto current = CLXSearchManager::singleton().delegate(); current == m_searchBridge)
        CLXSearchManager::singleton().setDelegate({});
    m_fileItemView = nullptr;
    m_fileHistoryView = nullptr;
}

void CLXHomePageViewController::releaseData()
{
    CLXBaseViewController::releaseData();
}

// Only forwards to the base class.
void CLXHomePageViewController::setDisplayDelegate(CLXMainPageViewController* page)
{
    CLXBaseViewController::setDisplayDelegate(page);
}


// ---------------------------------------------------------------- header

void CLXHomePageViewController::showHeadImage(const QImage& image)
{
    // Keeps the source image and draws it into a 56-point square at the label's device pixel
    // ratio; at a ratio of 2, the pixmap is 112×112 pixels shown at 56×56.
    m_headImage = image;
    const qreal ratio = m_infoImageView->devicePixelRatioF();
    QPixmap pixmap(QSize(kAvatarSide, kAvatarSide) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    ControlImages::drawFilling(painter, image, QRectF(0, 0, kAvatarSide, kAvatarSide));
    painter.end();
    m_infoImageView->setPixmap(pixmap);
}

void CLXHomePageViewController::configAccountInfo()
{
    // The default avatar is shown first, so the header is never empty while a remote picture loads
    // or when there is no profile.
    const QImage person = Bundle::imageNamed(QStringLiteral("def_person"));
    showHeadImage(person);
    auto session = CLXCloudManager::singleton().driveManager();
    const auto profile = session ? session->loginEntity() : nullptr;
    if (profile) {
        if (!profile->headImage().isNull()) {
            showHeadImage(profile->headImage());
        } else if (profile->avatar().trimmed().isEmpty()) {
            // With no avatar address, the profile stores the default picture, which is already on
            // screen.
            profile->setHeadImage(person);
        } else {
            // The picture comes from the server's address: fetched only in the safe form.
            QPointer<CLXHomePageViewController> self(this);
            std::weak_ptr<LoginAuthorizationDriveEntity> weakProfile = profile;
            // The callback may outlive both page and profile. With no profile it does nothing. A
            // null picture stores the default on the profile and leaves the page as is. Otherwise
            // the picture is stored on the profile even if the page is gone, and only a live page
            // refreshes the main view and its own header.
            CLXAvatarLoader::load(profile->avatar(), this, [self, weakProfile, person](const QImage& round) {
                auto entity = weakProfile.lock();
                if (!entity)
                    return;
                if (round.isNull()) {
                    entity->setHeadImage(person);
                    return;
                }
                entity->setHeadImage(round);
                if (!self)
                    return;
                if (self->m_mainView && self->m_mainView->respondsToRefreshHeadImage())
                    self->m_mainView->refreshHeadImage();
                self->showHeadImage(round);
            });
        }
    }
    const QString nick = profile ? profile->nickName() : QString();
    // An empty or missing nickname puts the localized unknown-id text into the welcome format
    // instead.
    m_infoNameTitle->setText(
        formatText(QStringLiteral("ActivityProgress_Welcome"), {StringHelper::stringIsNilOrEmpty(nick) ? lt("unknown_id") : nick}));
    colour(m_infoNameTitle, QStringLiteral("text_normalColor"));
    const qreal textWidth = StringHelper::calcuTextBounds(m_infoNameTitle->text(),
                                                          DesignFonts::font(QStringLiteral("Helvetica Neue"), 20))
                                .width();
    // The label is sized to the measured text plus 4 and is 28 high, centred in the 88-high card
    // at y (88-28)/2 = 30.
    m_infoNameTitle->resize(int(textWidth) + 4, 28);
    m_infoNameTitle->move(20 + kAvatarSide + 16, (kHeaderHeight - 28) / 2);
}

// ---------------------------------------------------------------- recounts

qint32 CLXHomePageViewController::cloudCapacity(int width, qint32 driveCount)
{
    // Width 0 (not laid out yet) gives 2; otherwise one item width is held back. For example, a
    // width of 4.5 item widths gives 4-1 = 3, so five drives show 3 and two drives show 2.
    qint32 count = width == 0 ? 2 : width / CLXHomeCloudViewController::kItemWidth - 1;
    // Compared as unsigned: a section too narrow for one cloud shows every cloud.
    if (quint32(driveCount) < quint32(count))
        count = driveCount;
    // A width under one item gives -1, which becomes 0xFFFFFFFF when unsigned, so any drive count
    // is smaller and the result is the drive count.
    return count;
}

qint32 CLXHomePageViewController::fileCapacity(int width, int height, qint32 count)
{
    // Four or fewer history entries are all shown, whatever the space.
    if (count <= 4)
        return count;
    const qint32 columns = width == 0 ? 5 : width / CLXHomeFileViewController::kItemWidth;
    const qint32 rows = height == 0 ? 1 : height / CLXHomeFileViewController::kItemHeight;
    // One slot is left for the "more" tile. For example, 900×400 gives 5 columns × 2 rows - 1 = 9
    // entries; before layout, 5 × 1 - 1 = 4. A box shorter than one tile gives 0 rows and -1,
    // which the grid treats as no entries.
    return columns * rows - 1;
}

void CLXHomePageViewController::configRecentlyVisitsView()
{
    // m_isChanging guards against re-entry while loadDataAry runs.
    if (m_isChanging || !m_cloudViewController)
        return;
    m_isChanging = true;
    auto session = CLXCloudManager::singleton().driveManager();
    const qint32 drives = session ? qint32(session->driveArray().size()) : 0;
    const qint32 count = cloudCapacity(m_cloudViewController->width(), drives);
    // The cloud grid reloads only when the number that fits changes, not when the drives
    // themselves change at the same count.
    if (count != m_oldItemCount1) {
        m_cloudViewController->loadDataAry(count);
        m_oldItemCount1 = count;
    }
    m_isChanging = false;
}

void CLXHomePageViewController::loadFileGrid(qint32 count)
{
    m_fileViewController->loadDataAry(count);
    m_shownEntries = m_fileViewController->dataAry();
    // Relies on loadDataAry always ending its list with the "more" entry; what is left is exactly
    // the entries shown.
    m_shownEntries.removeLast();  // the "more" entry
    m_oldItemCount2 = count;
}

void CLXHomePageViewController::configFrequentVisitsView()
{
    if (m_isChangingFile || !m_fileViewController)
        return;
    // A missing table counts as an empty history.
    const auto table = CLXCloudManager::singleton().userTable();
    const QList<CLXDriveModelPtr> history = table ? table->fileHisArray() : QList<CLXDriveModelPtr>();
    const qint32 total = qint32(history.size());
    if (total == 0) {
        // Only the no-data text; the grid keeps just its "more" tile, hidden.
        if (!m_shownEntries.isEmpty() || m_fileViewController->dataAry().isEmpty())
            loadFileGrid(0);
        m_bottomBox->hide();
        m_bottomNoDataText->setText(lt("AccountHomePage_NodataFV"));
        colour(m_bottomNoDataText, QStringLiteral("text_disableColor"));
        m_bottomNoDataText->show();
        return;
    }
    // The guard is set only on the non-empty path, where the grid may resize and call back in.
    m_isChangingFile = true;
    m_bottomBox->show();
    m_bottomNoDataText->hide();
    const qint32 count =
        fileCapacity(m_fileViewController->width(), m_fileViewController->height(), total);
    // The grid reloads when its number changes and when the entries that fit changed
    // (a new history, a new entry at the front).
    const QList<CLXDriveModelPtr> fitting = history.mid(0, std::max(0, count));
    // QList equality compares the shared pointers, not item contents, so a history rebuilt with
    // new models reloads even when it lists the same items.
    if (count != m_oldItemCount2 || fitting != m_shownEntries || m_fileViewController->dataAry().isEmpty())
        loadFileGrid(count);
    m_isChangingFile = false;
}

void CLXHomePageViewController::reloadVisitsView()
{
    // Asks the hub to fetch history content. The page recounts its grid whenever the hub posts
    // HistoryDriveSuccessed or HistoryDriveErrored.
    CloudHubContent::getContentList(CLXCloudManager::singleton(), ContentKind::History);
}

void CLXHomePageViewController::fileHistoryChanged()
{
    // Called by the grid when a new history entry is recorded.
    configFrequentVisitsView();
}

void CLXHomePageViewController::resizeEvent(QResizeEvent* event)
{
    CLXBaseViewController::resizeEvent(event);
    layoutParts();
    // A hidden page only relays out; showEvent recounts once it becomes visible.
    if (isVisible()) {
        configRecentlyVisitsView();
        configFrequentVisitsView();
    }
}

void CLXHomePageViewController::showEvent(QShowEvent* event)
{
    CLXBaseViewController::showEvent(event);
    layoutParts();
    configRecentlyVisitsView();
    configFrequentVisitsView();
}

// ---------------------------------------------------------------- clicks

void CLXHomePageViewController::homeClickCollectionEvent(const Notification& notification)
{
    // The notification carries a cloud entity. The add tile's id opens the add-cloud view after a
    // usage event; any other id opens that drive's bind view. Each step needs both a main view and
    // its matching capability.
    const auto entity = qvariant_cast<CLXCloudEntityPtr>(notification.object);
    if (!entity || !m_mainView)
        return;
    if (entity->driveID() == CLXHomeCloudViewController::addTileID) {
        if (!m_mainView->respondsToGotoAddCloudView())
            return;
        UsageTracker::customDimension({{QStringLiteral("chooseLanguage"), TempHelper::currentSelectionLanguage()}});
        UsageTracker::event(TrackerEventCategory::CloudManage, TrackerEventAction::Add, TrackerLabelKind::Text,
                            QStringLiteral("mycloud"), 0, UsageTracker::getCustomDictionary());
        m_mainView->gotoAddCloudView(false);
    } else if (m_mainView->respondsToGotoBindCloudView()) {
        m_mainView->gotoBindCloudView(entity->driveID());
    }
}

void CLXHomePageViewController::homeFileClickCollectionEvent(const Notification& notification)
{
    // The object must be a non-null drive model, but it is otherwise unused: any such click opens
    // the whole history.
    if (!qvariant_cast<CLXDriveModelPtr>(notification.object))
        return;
    if (m_mainView && m_mainView->respondsToGotoHistoryFileView())
        m_mainView->gotoHistoryFileView();
}

void CLXHomePageViewController::homeFileDoubleClickCollectionEvent(const Notification& notification)
{
    const auto entry = qvariant_cast<CLXDriveModelPtr>(notification.object);
    if (!entry)
        return;
    // An open "more" menu is closed before anything is opened.
    if (isOpenMenu())
        removeMoreMenuViewAnimation();
    CLXCloudManager& hub = CLXCloudManager::singleton();
    if (entry->isFolder()) {
        // Folders need the cloud manager of the entry's bound drive; without one the click does
        // nothing.
        const auto manager = hub.getCloudManager(hub.getBindDrive(entry->driveID()));
        if (!manager)
            return;
        const auto drive = manager->baseDrive();
        const ProviderDescriptor* row = drive ? ProviderRegistry::find(drive->driveType()) : nullptr;
        // Dropbox folders are entered directly by path. Other providers first ask the search
        // manager for the folder's parent chain, which arrives through SearchBridge in
        // folderWalkEnded.
        if (row && row->kind == ProviderKind::Dropbox) {
            enterFolderByPath(entry->filePath(), entry->driveID());
            return;
        }
        CLXSearchManager& search = CLXSearchManager::singleton();
        // The bridge stays the search delegate until releasePageData removes it.
        search.setDelegate(m_searchBridge);
        search.getFolderInfoFileID(entry->itemIDOrPath(), manager, entry->isFolder());
        return;
    }
    // Among files, only type code 1 opens.
    if (entry->fileTypeEnum() != FileTypeCode(1))
        return;
    // The preview list is every history entry with the same type code, in history order, and the
    // clicked entry is the current one.
    QList<CLXDriveModelPtr> images;
    if (const auto table = hub.userTable()) {
        for (const CLXDriveModelPtr& row : table->fileHisArray()) {
            if (row && row->fileTypeEnum() == FileTypeCode(1))
                images.append(row);
        }
    }
    showPreview(images, entry);
}

void CLXHomePageViewController::folderWalkEnded(const CLXDriveModelList& chain)
{
    // An empty chain is ignored.
    if (!chain.isEmpty())
        enterFolderByChain(chain);
}

void CLXHomePageViewController::enterFolderByPath(const QString& path, const QString& driveID)
{
    // Both entry paths work only when the display delegate is the main page. The chain form passes
    // an empty drive id.
    if (auto* page = qobject_cast<CLXMainPageViewController*>(displayDelegate()))
        page->enterSearchedFloderWithPath(path, driveID);
}

void CLXHomePageViewController::enterFolderByChain(const CLXDriveModelList& chain)
{
    if (auto* page = qobject_cast<CLXMainPageViewController*>(displayDelegate()))
        page->enterSearchedFloderWithPath(chain, QString());
}

void CLXHomePageViewController::showPreview(const QList<CLXDriveModelPtr>& images, const CLXDriveModelPtr& current)
{
    // The controller deletes itself when its window closes.
    auto* preview = new CLXPreviewWindowController(images, current);
    preview->showOver(window());
}

// ---------------------------------------------------------------- tile buttons

void CLXHomePageViewController::fileHistoryButtonClick(CLXToolBarButton* button, const CLXDriveModelPtr& entry)
{
    if (!button)
        return;
    // The tile face and its card are remembered before the entry check, so moreMenuClosed can
    // later reset their menu flags even for a tile without an entry.
    m_fileItemView = qobject_cast<CLXFileItemView*>(button->parentWidget());
    m_fileHistoryView = m_fileItemView ? qobject_cast<CLXFileHistoryView*>(m_fileItemView->parentWidget()) : nullptr;
    if (!entry)
        return;
    switch (button->tag()) {
    case CLXFileItemView::Star:
        // The star button toggles on the entry's current mark.
        if (entry->isStar())
            cancelStar(CLXActionSender::forItem(entry));
        else
            star(CLXActionSender::forItem(entry));
        break;
    case CLXFileItemView::Share: itemShare(entry); break;
    case CLXFileItemView::Sync: itemSync(entry); break;
    case CLXFileItemView::Download: itemDownload(entry); break;
    default: break;
    }
}

void CLXHomePageViewController::star(const CLXActionSender& sender)
{
    // Item senders are replaced by a favourite row copy, so the base class's star work never
    // touches the history entry's id. Other senders pass through unchanged.
    if (!sender.isItem())
        return CLXBaseViewController::star(sender);
    CLXBaseViewController::star(CLXActionSender::forItem(favouriteRowFor(*sender.item)));
}

void CLXHomePageViewController::cancelStar(const CLXActionSender& sender)
{
    if (!sender.isItem())
        return CLXBaseViewController::cancelStar(sender);
    // The favourite to remove is the hub's row of the same item, with its own id.
    const CLXDriveModelList& stars = CLXCloudManager::singleton().starAry();
    // The first favourite with the same itemIDOrPath is removed; with no match, a fresh copy of
    // the entry is passed instead.
    const auto found = std::find_if(stars.cbegin(), stars.cend(), [&](const CLXDriveModelPtr& row) {
        return row && row->itemIDOrPath() == sender.item->itemIDOrPath();
    });
    CLXBaseViewController::cancelStar(
        CLXActionSender::forItem(found != stars.cend() ? *found : favouriteRowFor(*sender.item)));
}

void CLXHomePageViewController::download(const CLXActionSender& sender)
{
    const CLXDriveModelPtr entry = sender.item;
    if (!entry)
        return;
    QPointer<CLXHomePageViewController> self(this);
    // The folder is chosen asynchronously, and an empty folder means nothing happens. The copy is
    // rebuilt for the chosen folder and queued with the transfer receiver. The tip shows a count
    // of 1, and the manager's delegate is set before the download starts.
    chooseDownloadFolder([self, entry](const QString& folder) {
        if (!self || folder.isEmpty())
            return;
        CLXCloudManager& hub = CLXCloudManager::singleton();
        const auto manager = hub.getCloudManager(hub.getBindDrive(entry->driveID()));
        if (!manager)
            return;
        auto copy = std::make_shared<CLXDriveModel>();
        copy->reconstructingModel(*entry, folder, false);
        const DriveItemList downloads{copy};
        if (auto* receiver = transferReceiver())
            receiver->addNewDownloadAry(downloads);
        if (auto* display = dynamic_cast<CLXPageDisplayDelegate*>(self->displayDelegate()))
            display->showTransferTipViewWithCount(1, true);
        manager->setDelegate(self->driveDelegate());
        manager->downloadItems(downloads);
    });
}

// ---------------------------------------------------------------- prompts

void CLXHomePageViewController::homePromptFrames(const QSize& size, QRect* onScreen, QRect* offScreen) const
{
    // Frames are in bottom-box coordinates. For example, a 700×320 box and a 300×40 prompt give x
    // 200, an on-screen y of 320-40-40 = 240, and an off-screen y of 320, just below the box's
    // edge. Either output may be null.
    const int x = (m_bottomBox->width() - size.width()) / 2;
    if (onScreen)
        *onScreen = QRect(QPoint(x, m_bottomBox->height() - kPromptRest - size.height()), size);
    if (offScreen)
        *offScreen = QRect(QPoint(x, m_bottomBox->height()), size);
}

void CLXHomePageViewController::addTipPromptCustomView(QWidget* view, bool isDeleteView)
{
    if (!view)
        return;
    QRect end, start;
    homePromptFrames(view->size(), &end, &start);
    addPromptCustomView(view, end, start);
    // A one-line result leaves by itself after a moment; a batch's prompt when its batch ends.
    if (!isDeleteView) {
        QPointer<QWidget> target(view);
        QPointer<CLXHomePageViewController> self(this);
        Dispatch::dispatchAfter(1s, [self, target] {
            if (self && target)
                self->removePromptView(target);
        });
    }
}

void CLXHomePageViewController::addPromptCustomView(QWidget* view, const QRect& endFrame, const QRect& startFrame)
{
    // Reparenting into the bottom box makes the frames box-relative. The animation is parented to
    // the view and deleted when it stops.
    view->setParent(m_bottomBox);
    view->setGeometry(startFrame);
    view->show();
    view->raise();
    auto* animation = new QPropertyAnimation(view, "geometry", view);
    animation->setDuration(scaledMs(kPromptMs));
    animation->setStartValue(startFrame);
    animation->setEndValue(endFrame);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void CLXHomePageViewController::removePromptView(QWidget* view)
{
    if (!view)
        return;
    QRect end, start;
    homePromptFrames(view->size(), &end, &start);
    view->raise();
    // The slide-out always starts from the on-screen frame, wherever the view currently is.
    auto* animation = new QPropertyAnimation(view, "geometry", view);
    animation->setDuration(scaledMs(kPromptMs));
    animation->setStartValue(end);
    animation->setEndValue(start);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    QPointer<QWidget> target(view);
    // Deletion waits 1 s, past the 500 ms slide at a scale of 1, and is skipped if the view is
    // already gone.
    Dispatch::dispatchAfter(1s, [target] {
        if (target)
            target->deleteLater();
    });
}

void CLXHomePageViewController::moreMenuClosed(QWidget*)
{
    // Resets only the tile last remembered by fileHistoryButtonClick; both pointers are null after
    // releasePageData.
    if (m_fileItemView)
        m_fileItemView->setIsOpenMenu(false);
    if (m_fileHistoryView)
        m_fileHistoryView->setIsOpenMenu(false);
}
