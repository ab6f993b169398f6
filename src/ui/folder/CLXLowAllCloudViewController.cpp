/*
 * Shows one cloud drive's folders as a grid or a list, with a breadcrumb trail, a tool bar, a
 * count bar and a detail panel. It also handles moving through folders, renaming, creating
 * folders, sorting and taking in uploaded items. Listings go to the drive's manager through
 * requestListing, which keeps only one request out and remembers the latest other. Answers come
 * back in loadDriveComplete and loadDriveDataFail, and takeListingResult pairs each answer with
 * its request first. Per trail level (1 is the root), the view keeps the listing (m_tempDic), the
 * folder id (m_oldFileidDic), the iCloud docws id (m_oldDocwsidDic), the folder model
 * (m_oldPathTextDic), the button width and the button; m_doubleclickCount is the level shown.
 * m_listingGeneration is bumped whenever the shown listing is superseded, so delayed grid fills
 * and overlay ends from an older listing do nothing.
 */
#include "ui/folder/CLXLowAllCloudViewController.h"

#include "ui/dialogs/CLXPreviewWindowController.h"

#include "CloudAPI/BaseDrive.h"
#include "CloudAPI/DriveResponseClassifier.h"
#include "CloudAPI/model/CLXUserHistoryTable.h"
#include "core/CLXSoftWareInfo.h"
#include "core/LocalizedText.h"
#include "core/ProviderDescriptor.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "hub/CLXCloudManager.h"
#include "hub/CLXiCloudSignIn.h"
#include "platform/Bundle.h"
#include "providers/common/ProviderNames.h"
#include "ui/controls/CLXBottomPromptView.h"
#include "ui/controls/CLXCheckButton.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXFilpedView.h"
#include "ui/controls/CLXImageView.h"
#include "ui/controls/CLXTextLinkButton.h"
#include "ui/controls/CLXToolBarButton.h"
#include "ui/controls/CLXToolBarView.h"
#include "ui/controls/InputBroadcast.h"
#include "ui/controls/CLXScrollView.h"
#include "ui/controls/CLXTableHeaderView.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/LoadingView.h"
#include "ui/folder/CLXLowCloudItemView.h"
#include "ui/folder/CLXPathMenuView.h"
#include "ui/folder/CLXSpecialCharPopover.h"
#include "ui/icloud/CLXiCloudLoginWindowController.h"
#include "ui/mainpage/CLXMainPageViewController.h"
#include "ui/pages/CLXBlankDraggableCollectionView.h"
#include "ui/pages/CLXFileDetailView.h"
#include "ui/pages/CLXFileOperationTables.h"
#include "ui/pages/CLXFilePageParts.h"
#include "ui/pages/CLXPageListModel.h"
#include "ui/pages/CLXSortMenuView.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <QTimer>

namespace {

// Event names handed to the shared file-list parts for left and right clicks on the collection.
const QString ClickCollectionEvent = QStringLiteral("Low_Cloud_Click_Collection_Event");
const QString RightClickCollectionEvent = QStringLiteral("Low_Cloud_Right_Click_Collection_Event");
// AuthorityTrust and ChangeAllLanguage are observed in addObservers. DisableEnterState is posted
// with true while the path menu is open and with false when it closes.
const QString AuthorityTrust = QStringLiteral("Authority_trust");
const QString ChangeAllLanguage = QStringLiteral("change_all_language");
const QString DisableEnterState = QStringLiteral("Disable_Enter_State");

// The grid is filled this long after the old items went, and the overlay stays a
// little longer, so the grid is never seen half filled.
constexpr int gridFillDelayMs = 300;
// Counted from the grid fill, so a grid listing ends its overlay 300 + 200 = 500 ms after it
// arrives.
constexpr int overlayEndDelayMs = 200;
// Delay before trail buttons are re-enabled after a listing, and before a path click prunes and
// re-enables the trail.
constexpr int pathButtonsDelayMs = 350;
// The thumbnail watch ticks every 250 ms. With the limit below, it stops after 240 × 250 ms = 60 s
// at most.
constexpr int thumbnailWatchMs = 250;
// Give up on pictures that have not come after this many looks (about a minute).
constexpr int thumbnailWatchLimit = 240;

} // namespace

// ---------------------------------------------------------------- creation

namespace {

// The manager of a linked drive, else the one the hub's table holds under its id.
std::shared_ptr<CLXBaseManager> managerOfDrive(const QString& driveID)
{
    // First tries the manager of the drive bound to driveID, then the manager table under driveID
    // itself. Either can yield null. With no manager, requestListing returns at once and no
    // listing is ever made.
    CLXCloudManager& hub = CLXCloudManager::singleton();
    if (auto manager = hub.getCloudManager(hub.getBindDrive(driveID)))
        return manager;
    return hub.cloudManagerDic().value(driveID);
}

} // namespace

// Opens the drive's root from a cloud entity. A null entity sets no manager, so nothing is listed.
// An iCloud sign-in that has not completed only makes the view the manager's delegate and waits
// instead of listing.
CLXLowAllCloudViewController::CLXLowAllCloudViewController(QObject* delegate, const CLXCloudEntityPtr& entity,
                                                           QWidget* parent)
    : CLXBaseViewController(delegate, parent)
{
    if (entity)
        setBaseManager(CLXCloudManager::singleton().cloudManagerDic().value(entity->driveID()));
    m_doubleclickCount = 1;
    buildView();
    if (waitsForICloudSignIn())
        becomeManagerDelegate();
    else
        requestListing(QStringLiteral("0"));
}

// Opens the root of the drive found by managerOfDrive and lists it at once.
CLXLowAllCloudViewController::CLXLowAllCloudViewController(QObject* delegate, const QString& driveID,
                                                           QWidget* parent)
    : CLXBaseViewController(delegate, parent)
{
    setBaseManager(managerOfDrive(driveID));
    m_doubleclickCount = 1;
    buildView();
    requestListing(QStringLiteral("0"));
}

// Opens a page at a deeper folder. parentModels runs innermost first: first() is the folder to
// show, and the last element belongs to level 1. doubleClickCount is the level of that folder.
CLXLowAllCloudViewController::CLXLowAllCloudViewController(QObject* delegate, const QString& driveID,
                                                           const QString& parentPath, int doubleClickCount,
                                                           const CLXDriveModelList& parentModels, QWidget* parent)
    : CLXBaseViewController(delegate, parent)
{
    setBaseManager(managerOfDrive(driveID));
    m_doubleclickCount = doubleClickCount;
    m_parentModels = parentModels;
    buildView();
    if (m_doubleclickCount >= 2) {
        m_currentDriveID = parentPath;
        const CLXDriveModelPtr folder = parentModels.isEmpty() ? nullptr : parentModels.first();
        // iCloud Drive lists by the folder's docws id; other drives keep "0" as the list path.
        m_currentGetListPath = folder && isICloudDrive() ? folder->docwsID() : QStringLiteral("0");
        m_doubleDriveModel = folder;
    }
    // buildTrailFromChain walks the chain from level 1 down through noteLevelFolder. That walk
    // rewrites m_currentDriveID, and for iCloud Drive m_currentGetListPath, with each existing
    // level's folder in turn. So the listing below asks for the innermost folder's id rather than
    // parentPath, whenever that model exists.
    if (m_doubleclickCount >= 2)
        buildTrailFromChain();
    // The trail holds the chain now; the chain is not kept.
    m_parentModels.clear();
    // Below level 2, buildView has set m_currentDriveID to "0", so this requests the root through
    // loadData.
    requestListing(m_currentDriveID);
}

CLXLowAllCloudViewController::~CLXLowAllCloudViewController()
{
    releaseData();
}

// Registers the factories for two page kinds: a cloud folder page opens the entity's root, and a
// searched-folder page opens the chain constructor at the given level.
void CLXLowAllCloudViewController::registerPageFactories()
{
    CLXMainPageSlots::setPageFactory(CLXPageKind::CloudFolder, [](const CLXPageRequest& request) -> QWidget* {
        return new CLXLowAllCloudViewController(nullptr, request.cloudEntity);
    });
    CLXMainPageSlots::setPageFactory(CLXPageKind::SearchedFolder, [](const CLXPageRequest& request) -> QWidget* {
        return new CLXLowAllCloudViewController(nullptr, request.driveID, request.parentPath,
                                                request.doubleClickCount, request.parentModels);
    });
}

// Callers set m_doubleclickCount before this runs. Below 2 it is forced to 1 and both current ids
// become "0"; at 2 or more the ids are left for the constructor to fill.
void CLXLowAllCloudViewController::buildView()
{
    m_selectCount = 0;
    m_itemTableViewcanDrag = false;
    m_itemTableViewcanDrop = false;
    // The view answers the table's row requests through viewForRow.
    itemTableView()->setViewSource(this);

    buildFileListParts(this, this, ClickCollectionEvent, RightClickCollectionEvent);
    // The empty-folder form of the no-data page is prepared before any listing arrives.
    configNoDataViewIsNoInternet(int(NoDataForm::Empty));

    // The timer exists before anything can call watchThumbnails; releasePageData also stops it
    // unconditionally.
    m_thumbnailWatch = new QTimer(this);
    m_thumbnailWatch->setInterval(thumbnailWatchMs);
    connect(m_thumbnailWatch, &QTimer::timeout, this, &CLXLowAllCloudViewController::thumbnailWatchTick);


    if (m_doubleclickCount < 2)
        m_doubleclickCount = 1;
    buildTopBar();
    setCurSelectView(1);
    setContent(Content::Grid);
    setToolbarViewWithHasFolder(false, false, false);
    toolBarButtonIsEnabled(false);
    addObservers();
    if (m_doubleclickCount < 2) {
        m_currentDriveID = QStringLiteral("0");
        m_currentGetListPath = QStringLiteral("0");
    }
    selectAllBtn()->hide();
    selectAllBtn()->setTarget(this);
    selectAllBtn()->setAction("doSelectAll");
    // Shows the overlay and bumps the generation, so the page stays covered until the first
    // listing or failure ends it.
    startLoading();
    placeOwnViews();
}

void CLXLowAllCloudViewController::addObservers()
{
    // Three separate handlers answer a global mouse down: closing the path menu, closing the sort
    // menu, and ending a name edit. Enter also ends a name edit.
    m_observers.add(DriveNotification::RefreshTokenInvalid, [this](const Notification& n) { refreshLogin(n); });
    m_observers.add(AuthorityTrust, [this](const Notification&) { icloudDriveAuthority(); });
    m_observers.add(InputBroadcast::globalMouseDown, [this](const Notification& n) { removePathMenuView(n); });
    m_observers.add(InputBroadcast::globalMouseDown, [this](const Notification& n) { removeSortMenuView(n); });
    m_observers.add(InputBroadcast::globalMouseDown, [this](const Notification& n) { saveName(n); });
    m_observers.add(InputBroadcast::keyEnter, [this](const Notification& n) { saveEditName(n); });
    // The language refresh runs on the next event-loop turn. The QPointer drops it if the view has
    // been destroyed by then.
    m_observers.add(ChangeAllLanguage, [this](const Notification&) {
        QPointer<CLXLowAllCloudViewController> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->doChangeLanguage();
        });
    });
}

// ---------------------------------------------------------------- teardown

void CLXLowAllCloudViewController::releaseData()
{
    CLXBaseViewController::releaseData();
}

// Bumping the generation first disarms any delayed grid fill and overlay end. All per-level maps,
// the chain, the pending queue and the deferred request are cleared. After this, takeListingResult
// accepts any late answer, since the queue is empty.
void CLXLowAllCloudViewController::releasePageData()
{
    ++m_listingGeneration;
    m_thumbnailWatch->stop();
    closeSpecialCharPopover();
    m_noDataText->setDelegate(nullptr);
    m_tileToolView->setTarget(nullptr);
    m_tempDic.clear();
    m_oldFileidDic.clear();
    m_oldDocwsidDic.clear();
    m_oldPathTextDic.clear();
    m_parentModels.clear();
    m_oldWidthDic.clear();
    m_allPathBtnDic.clear();
    m_pendingListings.clear();
    m_deferredListing.reset();
    // m_pathMenu may already be gone; only a live menu is deleted.
    if (m_pathMenu)
        delete m_pathMenu.data();
    m_doubleDriveModel.reset();
}

// ---------------------------------------------------------------- layout

void CLXLowAllCloudViewController::resizeEvent(QResizeEvent* event)
{
    CLXBaseViewController::resizeEvent(event);
    placeOwnViews();
}

void CLXLowAllCloudViewController::placeOwnViews()
{
    // Until the no-data view exists, resize events lay nothing out, so early resizes during
    // construction are harmless to skip.
    if (!m_noDataView)
        return;
    placeTopBar();
    placeNoDataAndOverlay();
}

// ---------------------------------------------------------------- loading overlay

void CLXLowAllCloudViewController::startLoading()
{
    // A list still waiting to be shown is not the one coming now: it must not end the overlay.
    ++m_listingGeneration;
    showLoadingOverlay();
}

// ---------------------------------------------------------------- listing

void CLXLowAllCloudViewController::startListing(const QString& folderID)
{
    // Unlike requestListing, this also covers the page with the overlay. With no manager it does
    // neither.
    if (!m_baseManager)
        return;
    startLoading();
    requestListing(folderID);
}

// Keeps at most one request out. While one is pending, the new folder id replaces any earlier
// deferred id, so only the latest wish is sent later. Folder "0" goes to loadData; any other id
// goes to recursiveDirectoryContentsDics.
void CLXLowAllCloudViewController::requestListing(const QString& folderID)
{
    if (!m_baseManager)
        return;
    // A request that never answered (a drive that reports nothing) holds no one up for long.
    constexpr qint64 forgottenAfterMs = 120000;
    // Only stale requests at the front are dropped, once asked more than 120 s ago. Example: a
    // stale request asked 130 s ago no longer blocks; one asked 60 s ago still does. A pending
    // request that is not stale is never dropped here.
    while (!m_pendingListings.isEmpty() && m_pendingListings.first().stale
           && m_pendingListings.first().asked.elapsed() > forgottenAfterMs)
        m_pendingListings.removeFirst();
    if (!m_pendingListings.isEmpty()) {
        m_deferredListing = folderID;
        return;
    }
    PendingListing pending;
    pending.folderID = folderID;
    pending.asked.start();
    m_pendingListings.append(pending);
    // The view becomes the manager's delegate before asking, so the answer reaches this view.
    becomeManagerDelegate();
    if (folderID == QLatin1String("0"))
        m_baseManager->loadData();
    else
        m_baseManager->recursiveDirectoryContentsDics(folderID, true);
}

// Pending requests are marked, not removed. Their answers still arrive in order and are each
// consumed and thrown away by takeListingResult. Only the deferred wish is cancelled outright.
void CLXLowAllCloudViewController::forgetPendingListings()
{
    for (auto& pending : m_pendingListings)
        pending.stale = true;
    m_deferredListing.reset();
}

// Pairs each listing answer with the oldest pending request, first in first out. Example: a
// request for folder A is out and the user opens B. A is marked stale and B is deferred. When A
// answers, this returns false, and B is sent on the next event-loop turn.
bool CLXLowAllCloudViewController::takeListingResult()
{
    // A result nobody asked for here (a caller handing rows over) is taken as it is.
    if (m_pendingListings.isEmpty())
        return true;
    const bool stale = m_pendingListings.takeFirst().stale;
    if (m_deferredListing && m_pendingListings.isEmpty()) {
        const QString next = *m_deferredListing;
        m_deferredListing.reset();
        QPointer<CLXLowAllCloudViewController> self(this);
        // The deferred request is sent from the event loop, not from inside the answer's handling.
        QTimer::singleShot(0, this, [self, next] {
            if (self)
                self->requestListing(next);
        });
    }
    return !stale;
}

// Clears the sign-in flag, so a failure now shows the retry form unless a refresh-login notice
// sets it again. The tool bar and every trail button stay disabled until the listing answers or
// fails; queued operations are cancelled before re-listing the current folder.
void CLXLowAllCloudViewController::reload(const CLXActionSender&)
{
    sendReloadUsageEvent();
    m_signInNeeded = false;
    startLoading();
    setToolbarViewWithHasFolder(false, false, false);
    toolBarButtonIsEnabled(false);
    for (const auto& button : m_allPathBtnDic) {
        if (button) {
            button->setEnabled(false);
            button->update();
        }
    }
    queue()->cancelAllOperations();
    requestListing(m_currentDriveID);
}

// Only a manager that is a CLXiCloudSignIn can make the view wait, and only while its sign-in is
// incomplete. A completed sign-in flag is set back to false here, so the next view built on the
// same manager waits again.
bool CLXLowAllCloudViewController::waitsForICloudSignIn()
{
    auto* signIn = dynamic_cast<CLXiCloudSignIn*>(m_baseManager.get());
    if (!signIn)
        return false;
    if (!signIn->isloginComplete())
        return true;
    signIn->setIsloginComplete(false);
    return false;
}

void CLXLowAllCloudViewController::showiCloudLoginWindow()
{
    // The window was the manager's listener while it signed in; the view lists again.
    if (CLXiCloudLoginWindowController::runModal(this, window(), true))
        iCloudLoginSuccessCompleteWithCloudEntity();
}

// Lists the root again with the overlay shown.
void CLXLowAllCloudViewController::iCloudLoginSuccessCompleteWithCloudEntity()
{
    startListing(QStringLiteral("0"));
}

void CLXLowAllCloudViewController::loadDriveComplete(const QVariantList& list, DriveEvent event)
{
    // Rename and new-folder answers come through the same callback and are handed over with
    // success set to true.
    if (event == DriveEvent::Rename || event == DriveEvent::NewFolder) {
        renameOrNewFolderResult(list, event, true);
        return;
    }
    // Other drive events are ignored. A listing whose request was marked stale is dropped by the
    // takeListingResult check below.
    if (event != DriveEvent::FolderListing)
        return;
    // The folder this listing is for is no longer the one shown: a late answer.
    if (!takeListingResult())
        return;
    const QList<CLXDriveModelPtr> rows = DriveResultList::rowsOf(list);
    m_signInNeeded = false;
    toolBarButtonIsEnabled(true);
    changeContentViewWithDataArr(rows, true);
    // The rows are filed under the level shown when the answer arrives, together with that level's
    // ids and folder model.
    const int level = m_doubleclickCount;
    m_tempDic.insert(level, rows);
    if (!m_currentDriveID.isEmpty())
        m_oldFileidDic.insert(level, m_currentDriveID);
    if (!m_currentGetListPath.isEmpty())
        m_oldDocwsidDic.insert(level, m_currentGetListPath);
    if (m_doubleDriveModel)
        m_oldPathTextDic.insert(level, m_doubleDriveModel);
    // The root trail button is made once, on the first root listing, titled with the drive's
    // display name.
    if (!m_doubleDriveModel && level == 1 && !m_isFristEnter) {
        m_isFristEnter = true;
        const auto drive = m_baseManager ? m_baseManager->baseDrive() : nullptr;
        makeRootPathButton(drive ? drive->displayName() : QString());
    }
    // No item is tied to the detail panel after a new listing.
    m_currentModel.reset();
    QPointer<CLXLowAllCloudViewController> self(this);
    // The trail buttons, disabled while listing, come back after 350 ms.
    QTimer::singleShot(pathButtonsDelayMs, this, [self] {
        if (self)
            self->enablePathButtons();
    });
    if (m_content == Content::List)
        selectAllBtn()->show();
}

// Failures of operations other than listing or rename/new folder only refresh the count bar.
void CLXLowAllCloudViewController::loadDriveDataFail(const QVariantList& list, DriveEvent event)
{
    if (event == DriveEvent::Rename || event == DriveEvent::NewFolder) {
        renameOrNewFolderResult(list, event, false);
        return;
    }
    if (event != DriveEvent::FolderListing) {
        configDetailCountView();
        return;
    }
    if (!takeListingResult())
        return;
    // The bump disarms a grid fill still waiting from an earlier listing before the page is
    // emptied.
    ++m_listingGeneration;
    toolBarButtonIsEnabled(true);
    endLoading();
    setDataSourAryM({});
    reloadViews();
    // A drive that must be signed in again fails its listing as well: the page
    // keeps asking for the sign-in, which a retry would not replace.
    configNoDataViewIsNoInternet(int(m_signInNeeded ? NoDataForm::SignIn : NoDataForm::Failed));
    setContent(Content::NoData);
    enablePathButtons();
    configDetailCountView();
}

// Shows rows in the current view kind; the second argument is not used. Empty rows show the
// empty-folder page. In the grid, old rows are cleared at once, and the new rows go in after 300
// ms, only if no newer listing has bumped the generation. The overlay then ends 200 ms later. The
// list is filled at once.
void CLXLowAllCloudViewController::changeContentViewWithDataArr(const QList<CLXDriveModelPtr>& rows, bool)
{
    const int generation = ++m_listingGeneration;
    // Any rows held for an earlier grid fill are dropped. While m_gridFillPending is set,
    // addItemToViewArray appends new items to m_gridFillRows instead of the shown rows.
    m_gridFillPending = false;
    m_gridFillRows.clear();
    if (rows.isEmpty()) {
        endLoading();
        setDataSourAryM({});
        configNoDataViewIsNoInternet(int(NoDataForm::Empty));
        setContent(Content::NoData);
        configDetailCountView();
        return;
    }
    // Any m_curSelectView other than 0 counts as the grid here.
    if (m_curSelectView != 0) {
        if (!m_dataSourAryM.isEmpty())
            setDataSourAryM({});
        setContent(Content::Grid);
        m_gridFillRows = rows;
        m_gridFillPending = true;
        QPointer<CLXLowAllCloudViewController> self(this);
        QTimer::singleShot(gridFillDelayMs, this, [self, generation] {
            if (!self || self->m_listingGeneration != generation)
                return;
            self->m_gridFillPending = false;
            // std::exchange hands the held rows to the view and leaves m_gridFillRows empty in one
            // step.
            self->setDataSourAryM(std::exchange(self->m_gridFillRows, {}));
            self->CLXBaseViewController::changeStarSate();
            self->collectionView()->setSelectionIndexes({});
            self->reloadViews();
            self->changeCheckButtonState();
            self->collectionView()->reloadData();
            self->watchThumbnails();
            QTimer::singleShot(overlayEndDelayMs, self.data(), [self, generation] {
                if (self && self->m_listingGeneration == generation)
                    self->endLoading();
            });
        });
        return;
    }
    setDataSourAryM({});
    setContent(Content::List);
    setDataSourAryM(rows);
    CLXBaseViewController::changeStarSate();
    collectionView()->setSelectionIndexes({});
    reloadViews();
    endLoading();
    changeCheckButtonState();
    itemTableView()->setRefresh(true);
    itemTableView()->showVisibleRextPhoto();
    watchThumbnails();
}

void CLXLowAllCloudViewController::watchThumbnails()
{
    // Each new listing restarts the count toward the 240-tick limit.
    m_thumbnailWatchTicks = 0;
    m_thumbnailWatch->start();
}

// Looks at the visible rows only. A row counts as still waiting when it is not loaded and
// loadingImage() is 1, or loadingImage() is 2 and thumbnail data is present. The watch stops when
// nothing waits, after 240 ticks, or on the no-data page; otherwise it asks for the visible range
// again.
void CLXLowAllCloudViewController::thumbnailWatchTick()
{
    const CLXRowRange range =
        m_content == Content::List ? itemTableView()->rowsInVisibleRect() : collectionView()->visibleRows();
    bool waiting = false;
    // The loop is bounded both by the range end and by the row count, so a visible range reaching
    // past the data is cut off.
    for (quint64 row = range.location; row < range.location + range.length && row < quint64(m_dataSourAryM.size());
         ++row) {
        const auto& m = m_dataSourAryM.at(int(row));
        if (m && !m->isLoad() && (m->loadingImage() == 1 || (m->loadingImage() == 2 && !m->thumbnilData().isEmpty())))
            waiting = true;
    }
    if (!waiting || ++m_thumbnailWatchTicks > thumbnailWatchLimit || m_content == Content::NoData) {
        m_thumbnailWatch->stop();
        return;
    }
    loadingCollectionThumbnilImage(range, range);
}

void CLXLowAllCloudViewController::changeCheckButtonState()
{
    const SelectionFacts facts = checksFollowSelection();
    // isMultiple is true only when more than one item is selected.
    setToolbarViewWithHasFolder(facts.hasFolder, facts.hasFile, facts.count > 1);
    configDetailCountView();
    // An open panel follows the selection (its first item, else the cloud).
    if (m_isShow)
        configDetailViewWith(facts.first);
}

void CLXLowAllCloudViewController::collectionViewRightMouseDownClick(const CLXDriveModelPtr& item)
{
    rightClickSelect(item);
}

// ---------------------------------------------------------------- count bar

void CLXLowAllCloudViewController::configDetailCountView()
{
    // Counts folders and checked rows (checkState 1) and sums sizes. The size text is the
    // selection's when anything is checked, otherwise the whole folder's. Example: rows of 10, 20
    // and 30 MB with the 20 MB row checked give "20 MB"; with none checked, "60 MB". A total of 0
    // gives an empty text.
    int folders = 0;
    int selected = 0;
    qint64 selectedSize = 0;
    qint64 totalSize = 0;
    for (const auto& m : m_dataSourAryM) {
        if (!m)
            continue;
        folders += m->isFolder() ? 1 : 0;
        if (m->checkState() == 1) {
            ++selected;
            selectedSize += m->fileSize();
        }
        totalSize += m->fileSize();
    }
    const qint64 size = (selected > 0 || selectedSize > 0) ? selectedSize : totalSize;
    const QString sizeText = size > 0 ? StringHelper::getFileSizeString(size, 2) : QString();
    showDetailCountViewWithTotalCount(int(m_dataSourAryM.size()), folders, selected, sizeText);
}

// ---------------------------------------------------------------- no-data page

bool CLXLowAllCloudViewController::drivesTakeUploads() const
{
    const ProviderDescriptor* row = ProviderRegistry::findDriveType(ownDriveType());
    // Albums and social sources take no uploads from this page.
    return !(row && (row->hasAlbums || row->socialSource || row->kind == ProviderKind::GooglePhotos));
}

QString CLXLowAllCloudViewController::ownDriveType() const
{
    const auto drive = m_baseManager ? m_baseManager->baseDrive() : nullptr;
    // Empty when there is no manager or no drive, which makes every provider check false.
    return drive ? drive->driveType() : QString();
}

bool CLXLowAllCloudViewController::isICloudDrive() const
{
    const ProviderDescriptor* row = ProviderRegistry::findDriveType(ownDriveType());
    return row && row->kind == ProviderKind::ICloudDrive;
}

void CLXLowAllCloudViewController::configNoDataViewIsNoInternet(int form)
{
    // The form is stored before the switch, so a language change redraws the same form. An unknown
    // value is stored, but the page is not redrawn.
    m_currentFaileEnum = form;
    QString image, text, link;
    switch (NoDataForm(form)) {
    case NoDataForm::Empty:
        image = QStringLiteral("nodata_files");
        if (!drivesTakeUploads()) {
            text = LocalizedText(QStringLiteral("NOData_Title"));
        } else {
            link = LocalizedText(QStringLiteral("NoData_FileAddButton"));
            const QString rest = LocalizedText(QStringLiteral("NoData_FileAdd"));
            // In Japanese the prompt text comes before the link; in every other language the link
            // leads.
            text = CLXSoftWareInfo::singleton().chooseLanguageType() == LanguageType::Japanese
                       ? rest + QLatin1Char(' ') + link
                       : link + QLatin1Char(' ') + rest;
        }
        break;
    case NoDataForm::Failed:
        image = QStringLiteral("nodata_failed");
        link = LocalizedText(QStringLiteral("NOData_Failed_Retry"));
        text = LocalizedText(QStringLiteral("NOData_Failed")) + QLatin1Char(' ') + link;
        break;
    case NoDataForm::SignIn:
        image = QStringLiteral("nodata_wrong");
        link = LocalizedText(QStringLiteral("NOData_Logon_Again"));
        text = LocalizedText(QStringLiteral("NOData_Logon")) + QLatin1Char(' ') + link;
        break;
    default: return; // stored, nothing else changes
    }
    m_noDataString = text;
    m_noDataLink = link;
    CLXFilePageParts::dressNoData(m_noDataImage, m_noDataText, image, text, link);
}

bool CLXLowAllCloudViewController::textView(CLXCanClickText*, const QString& link, int)
{
    // The clicked link is matched against the same localized strings that built m_noDataLink, so
    // each form's link triggers its own action. Always returns true.
    if (link == LocalizedText(QStringLiteral("NoData_FileAddButton"))) {
        upload();
    } else if (link == LocalizedText(QStringLiteral("NOData_Failed_Retry"))) {
        reload();
    } else if (link == LocalizedText(QStringLiteral("NOData_Logon_Again"))) {
        // iCloud Drive signs in through its own modal window; other drives go through the hub's
        // add-cloud flow for this drive type.
        if (isICloudDrive())
            showiCloudLoginWindow();
        else
            CLXCloudManager::singleton().addCloud(ownDriveType());
    }
    return true;
}

// ---------------------------------------------------------------- sign-in problems

void CLXLowAllCloudViewController::showAuthorizeWindowWithCloud(const CLXCloudEntityPtr& entity)
{
    CLXCloudAuthorizeWindowController::runReplacing(m_authorizeWindow, entity, this, window());
}

// A notice posted by a drive reaches every view whose drive has the same type as the sender. The
// sender is looked up first as this view's own drive, then among all managers' drives. A notice
// without a sender but with a string object answers only the view whose drive ID equals that
// string. Either way, the overlay ends.
void CLXLowAllCloudViewController::refreshLogin(const Notification& notification)
{
    const auto own = m_baseManager ? m_baseManager->baseDrive() : nullptr;
    bool answers = false;
    if (notification.sender) {
        // A drive posted it: every view of that provider answers.
        QString senderType;
        if (own && own.get() == notification.sender)
            senderType = own->driveType();
        for (const auto& manager : CLXCloudManager::singleton().cloudManagerDic()) {
            const auto drive = manager ? manager->baseDrive() : nullptr;
            if (senderType.isEmpty() && drive && drive.get() == notification.sender)
                senderType = drive->driveType();
        }
        // Example: two linked drives of one provider. One reports an invalid token, and both views
        // show the sign-in page.
        answers = !senderType.isEmpty() && own && senderType == own->driveType();
    } else if (notification.object.typeId() == QMetaType::QString) {
        answers = own && notification.object.toString() == own->driveID();
    }
    if (answers) {
        // An iCloud Drive listing that ends here reports nothing more.
        m_pendingListings.clear();
        m_deferredListing.reset();
        m_signInNeeded = true;
        ++m_listingGeneration;
        configNoDataViewIsNoInternet(int(NoDataForm::SignIn));
        setContent(Content::NoData);
    }
    endLoading();
}

void CLXLowAllCloudViewController::icloudDriveAuthority()
{
    // The bump disarms delayed grid fills before the empty page and the alert appear.
    ++m_listingGeneration;
    configNoDataViewIsNoInternet(int(NoDataForm::Empty));
    setContent(Content::NoData);
    endLoading();
    showAlertText(LocalizedText(QStringLiteral("iCloudLogin_View_codeTips6_Title")),
                  LocalizedText(QStringLiteral("iCloudLogin_View_codeTips6")), LocalizedText(QStringLiteral("Button_Ok")));
}

// ---------------------------------------------------------------- rename and new folder

void CLXLowAllCloudViewController::renameOrNewFolderResult(const QVariantList& list, DriveEvent event, bool success)
{
    // The item answered for is the first entry. It is ungreyed and stops being awaited whatever
    // the outcome, so setForbiddenMarks no longer keeps it grey.
    const CLXDriveModelPtr item = list.isEmpty() ? nullptr : DriveResultList::rowAt(list.first());
    if (item) {
        item->setIsForbiddden(false);
        m_awaitingAnswer.erase(item);
    }
    toolBarButtonIsEnabled(true);
    // Records the operation only when both the hub's user table and the item exist.
    auto record = [item] {
        if (const auto table = CLXCloudManager::singleton().userTable(); table && item)
            table->saveOperationRecords(item);
    };
    if (event == DriveEvent::Rename) {
        if (success) {
            loadPromtViewTitle(LocalizedText(QStringLiteral("ReName_Complete_tip_Str")), 0);
            if (item && m_dataSourAryM.contains(item))
                refreshItems({item});
            record();
            if (m_content == Content::List)
                selectAllBtn()->show();
        } else {
            // A failed rename restores the shown name from the unchanged file name.
            if (item && !item->fileName().isEmpty()) {
                item->setDisplayName(ProviderNames::displayName(item->fileName(), item->isFolder()));
                refreshItems({item});
            }
            loadPromtViewTitle(LocalizedText(QStringLiteral("ReName_Fail_tip_Str")), 1);
            enablePathButtons();
            configDetailCountView();
        }
        return;
    }
    // The level the folder was made at, when it was given one.
    const int level = item && item->clickNumber().isValid() ? item->clickNumber().toInt() : 0;
    if (success) {
        loadPromtViewTitle(LocalizedText(QStringLiteral("CreateFolder_Complete_tip_Str")), 0);
        // The new folder joins the cached listing of the level it was made at, unless it is
        // already there, so returning to that level shows it.
        if (item && level > 0 && m_tempDic.contains(level) && !m_tempDic[level].contains(item))
            m_tempDic[level].append(item);
        if (item && m_dataSourAryM.contains(item)) {
            setDataSourAryM(m_dataSourAryM);
            reloadViews();
        }
        record();
        if (m_content == Content::List)
            selectAllBtn()->show();
        return;
    }
    if (item && level > 0) {
        m_tempDic[level].removeAll(item);
        // The shown rows change only when the failed folder belongs to the level shown. If that
        // leaves no rows, the page shows the last no-data form again.
        if (level == m_doubleclickCount) {
            if (m_dataSourAryM.contains(item)) {
                QList<CLXDriveModelPtr> rows = m_dataSourAryM;
                rows.removeAll(item);
                setDataSourAryM(rows);
                reloadViews();
            }
            if (m_dataSourAryM.isEmpty()) {
                configNoDataViewIsNoInternet(m_currentFaileEnum);
                setContent(Content::NoData);
            }
        }
    }
    loadPromtViewTitle(LocalizedText(QStringLiteral("CreateFolder_Fail_tip_Str")), 1);
    enablePathButtons();
    configDetailCountView();
}

void CLXLowAllCloudViewController::createFolder(const CLXActionSender& sender)
{
    // The view kind follows curSelectView before the base class starts the folder edit; only the
    // value 1 picks the grid.
    setContent(curSelectView() == 1 ? Content::Grid : Content::List);
    CLXBaseViewController::createFolder(sender);
}

void CLXLowAllCloudViewController::rename(const CLXActionSender& sender)
{
    // A rename asked for within renameReopenMs of the last rename edit ending is ignored.
    if (m_renameEnded.isValid() && m_renameEnded.elapsed() < renameReopenMs)
        return;
    CLXBaseViewController::rename(sender);
}

// The edit always ends first. An empty cleaned name or no change restores the old name. A clash
// with a sibling of the same kind raises an alert and restores the old name. Otherwise the item
// shows a renaming text, is greyed and awaited, and saveRenameModel is called.
void CLXLowAllCloudViewController::execRename(const QString& typed)
{
    const CLXDriveModelPtr item = renameDriveModel();
    const QString old = saveName();
    closeSpecialCharPopover();
    endNameEdit();
    m_renameEnded.start();
    if (!item)
        return;
    item->setIsForbiddden(true);
    const QString name = CLXFileOperations::cleanedName(typed);
    // Captures by reference; it is only called before this function returns.
    auto keepOldName = [&] {
        item->setDisplayName(old);
        item->setIsForbiddden(false);
        refreshItems({item});
    };
    if (name.isEmpty()) {
        keepOldName();
        return;
    }
    // The name the server gets: a file keeps its extension unless the name brings a known one.
    const QString sent = CLXFileOperations::renameFinalName(*item, name);
    // Example: renaming file "a.txt" to "a" keeps the extension, so the final name is "a.txt"
    // again and nothing is sent.
    if (name == old || sent == item->fileName()) {
        toolBarButtonIsEnabled(true);
        keepOldName();
        return;
    }
    for (const auto& other : m_dataSourAryM) {
        // Only items of the same kind clash, so a file and a folder may share a name.
        if (other && other != item && other->isFolder() == item->isFolder() && other->fileName() == sent) {
            showAlertText(LocalizedText(QStringLiteral("CWTitle_Rename_Repeat")),
                          formatText(QStringLiteral("CWTip_Rename_NameRepeat"), {sent}),
                          LocalizedText(QStringLiteral("Button_Ok")));
            toolBarButtonIsEnabled(true);
            keepOldName();
            return;
        }
    }
    item->setDisplayName(LocalizedText(QStringLiteral("RenameFile_INGTips")));
    refreshItems({item});
    m_awaitingAnswer.insert(item);
    saveRenameModel(item, name);
}

void CLXLowAllCloudViewController::execCreateFolder(const QString& typed)
{
    // The placeholder is the folder row the base class added for the edit.
    const CLXDriveModelPtr placeholder = newDriveModel();
    QLineEdit* field = nameField();
    QString name = CLXFileOperations::cleanedName(typed);
    // An empty cleaned name falls back to saveName(), which is also written back into the field.
    if (name.isEmpty()) {
        name = saveName();
        if (field)
            field->setText(name);
    }
    closeSpecialCharPopover();
    endNameEdit();
    // The edit has ended by now even if nothing is created.
    if (!placeholder || !m_baseManager)
        return;
    placeholder->setIsForbiddden(true);
    bool clash = false;
    for (const auto& other : m_dataSourAryM) {
        if (other && other != placeholder && other->isFolder() && other->fileName() == name) {
            clash = true;
            break;
        }
    }
    if (!clash) {
        createFolderIsOk(name);
        return;
    }
    refreshItems({placeholder});
    // On a clash, a free name is offered from the shown rows, excluding the placeholder. An answer
    // of 1, the Ok button, creates the folder under that name; anything else cancels and removes
    // the placeholder.
    const QString free = CLXFileOperations::freeFolderName(name, m_dataSourAryM, placeholder.get());
    const int answer = showAlertText(formatText(QStringLiteral("CWTitle_Rename"), {name, free}),
                                     formatText(QStringLiteral("CWTip_RenameFolder"), {free}),
                                     LocalizedText(QStringLiteral("Button_Cancel")),
                                     LocalizedText(QStringLiteral("Button_Ok")));
    if (answer == 1)
        createFolderIsOk(free);
    else
        createFolderIsOkCancel();
}

void CLXLowAllCloudViewController::createFolderIsOk(const QString& name)
{
    // The placeholder stays greyed with a creating text and is awaited until
    // renameOrNewFolderResult answers. The folder is made inside the folder currently shown,
    // m_currentDriveID.
    const CLXDriveModelPtr placeholder = newDriveModel();
    if (!placeholder || !m_baseManager)
        return;
    placeholder->setIsForbiddden(true);
    placeholder->setDisplayName(LocalizedText(QStringLiteral("CreateFolder_INGTips")));
    refreshItems({placeholder});
    m_awaitingAnswer.insert(placeholder);
    becomeManagerDelegate();
    m_baseManager->createFolder(name, m_currentDriveID, placeholder);
}

void CLXLowAllCloudViewController::createFolderIsOkCancel()
{
    const CLXDriveModelPtr placeholder = newDriveModel();
    // The tool bar comes back and the placeholder row goes. Removing the last row turns the page
    // into the empty-folder form.
    if (placeholder)
        placeholder->setIsForbiddden(false);
    toolBarButtonIsEnabled(true);
    if (placeholder)
        removeVisibleRow(placeholder);
    if (m_dataSourAryM.isEmpty()) {
        configNoDataViewIsNoInternet(int(NoDataForm::Empty));
        setContent(Content::NoData);
    }
    collectionView()->setSelectionIndexes({});
    reloadViews();
    configDetailCountView();
}

void CLXLowAllCloudViewController::saveName(const Notification& notification)
{
    QLineEdit* field = nameField();
    // Acts only while a rename or a new-folder edit is open.
    if (!field || (!isRenameing() && !isCreateFolder()))
        return;
    const InputEvent event = notification.object.value<InputEvent>();
    // A press inside the field goes on editing.
    if (event.isOver(field))
        return;
    saveEditName(notification);
}

void CLXLowAllCloudViewController::saveEditName(const Notification&)
{
    // Called for Enter and for a press outside the field; the open edit decides between rename and
    // new folder.
    QLineEdit* field = nameField();
    if (!field)
        return;
    const QString typed = field->text();
    if (isRenameing())
        execRename(typed);
    else if (isCreateFolder())
        execCreateFolder(typed);
}

void CLXLowAllCloudViewController::promptNoContainSpecialChar()
{
    qDebug("promptNoContainSpecialChar");
    // A visible popover is kept as it is. A hidden one is replaced by a new one shown under the
    // name field.
    if (m_specialPopover && m_specialPopover->isVisible())
        return;
    if (m_specialPopover)
        m_specialPopover->deleteLater();
    m_specialPopover = new CLXSpecialCharPopover(this);
    connect(m_specialPopover, &CLXSpecialCharPopover::fieldClean, this,
            &CLXLowAllCloudViewController::closeSpecialCharPopover);
    m_specialPopover->showUnder(nameField());
}

void CLXLowAllCloudViewController::closeSpecialCharPopover()
{
    // The pointer is nulled right after deleteLater, so a later call neither hides nor deletes it
    // twice.
    if (m_specialPopover) {
        m_specialPopover->hide();
        m_specialPopover->deleteLater();
        m_specialPopover = nullptr;
    }
}

// ---------------------------------------------------------------- paste target

QString CLXLowAllCloudViewController::listingIDOf(const CLXDriveModel& model) const
{
    // Dropbox items are identified by path, others by id or path. This matches how
    // m_currentDriveID is set for Dropbox and for drives other than Google Photos.
    const ProviderDescriptor* row = ProviderRegistry::findDriveType(model.driveType());
    return row && row->kind == ProviderKind::Dropbox ? model.filePath() : model.itemIDOrPath();
}

// Looks through the cached listings of levels that have a recorded folder id, in ascending level
// order. It returns the item whose listing id equals the shown folder's id, that is, the shown
// folder's own model in a parent listing. It returns null when no cached listing holds it.
CLXDriveModelPtr CLXLowAllCloudViewController::getCopyTargetModel()
{
    for (auto it = m_oldFileidDic.cbegin(); it != m_oldFileidDic.cend(); ++it) {
        if (!m_tempDic.contains(it.key()))
            continue;
        for (const auto& m : m_tempDic.value(it.key())) {
            if (m && listingIDOf(*m) == m_currentDriveID)
                return m;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------- language

void CLXLowAllCloudViewController::doChangeLanguage()
{
    // Sort menu rows, the no-data page, the count bar and every row are redrawn in the new
    // language.
    for (CLXSortItem* row : m_sortMenuView->items())
        row->update();
    configNoDataViewIsNoInternet(m_currentFaileEnum);
    configDetailCountView();
    // Rows and tiles write their type lines again in the new language.
    if (listModel()->rowCount() > 0)
        listModel()->rowsChanged(0, listModel()->rowCount() - 1);
    reloadViews();
}

// ---------------------------------------------------------------- main page

void CLXLowAllCloudViewController::setDisplayDelegate(CLXMainPageViewController* page)
{
    CLXBaseViewController::setDisplayDelegate(page);
}

void CLXLowAllCloudViewController::changeStarSate()
{
    CLXBaseViewController::changeStarSate();
    reloadViews();
}


// ---------------------------------------------------------------- rows and tiles

QWidget* CLXLowAllCloudViewController::viewForRow(QWidget*, const QModelIndex& index, QWidget* reusable)
{
    // Reuses a passed cell of the right type and otherwise makes one. A row outside the data gets
    // a null model.
    auto* cell = qobject_cast<CLXFileTableCellView*>(reusable);
    if (!cell)
        cell = new CLXFileTableCellView;
    const int row = index.row();
    cell->setIsSearchTable(false);
    cell->setCellRow(row);
    cell->setDelegate(this);
    cell->setModel(row >= 0 && row < m_dataSourAryM.size() ? m_dataSourAryM.at(row) : nullptr);
    return cell;
}

void CLXLowAllCloudViewController::cellCheckButtonClick(QWidget* checkButton, int row)
{
    checkRowFromBox(checkButton, row);
}

void CLXLowAllCloudViewController::itemAction(CLXItemAction action, const CLXDriveModelPtr& item, QWidget* button)
{
    // A null item does nothing. Move goes through an action sender built for this one item, like
    // the tool bar's move.
    if (!item)
        return;
    const CLXActionSender one = CLXActionSender::forItem(item);
    switch (action) {
    case CLXItemAction::Star: itemStar(item); break;
    case CLXItemAction::Share: itemShare(item); break;
    case CLXItemAction::Sync: itemSync(item); break;
    case CLXItemAction::Download: itemDownload(item); break;
    case CLXItemAction::Move: move(one); break;
    case CLXItemAction::More: moreButtonClicked(item, button); break;
    }
}

// ---------------------------------------------------------------- top bar

namespace {

constexpr int trailFontSize = 12;
// Upper bound of the tool bar's width; the trail takes what is left.
constexpr int toolBarWidthPoints = 430;
constexpr int pathMenuBtnSide = 20;

QFont trailFont()
{
    return DesignFonts::font(QStringLiteral("Helvetica Neue"), trailFontSize);
}

void dressTrailButton(CLXTextLinkButton* button, const QString& title)
{
    button->setButtonWithTitle(title, trailFontSize, SkinPalette(QStringLiteral("text_normalColor")),
                               SkinPalette(QStringLiteral("text_click_normalColor")),
                               SkinPalette(QStringLiteral("text_click_downColor")));
}

bool isKind(const QString& driveType, ProviderKind kind)
{
    const ProviderDescriptor* row = ProviderRegistry::findDriveType(driveType);
    return row && row->kind == kind;
}

} // namespace

void CLXLowAllCloudViewController::buildTopBar()
{
    // The trail has two forms: m_topLeftView holds one button per level, and m_topLeftView2 holds
    // the path menu button, an arrow and the last title. Both start hidden until the first trail
    // button is made.
    m_topContentView = new QWidget(this);
    m_topLeftView = new QWidget(m_topContentView);
    m_topLeftView2 = new QWidget(m_topContentView);
    m_pathMenuBtn = new CLXToolBarButton(m_topLeftView2);
    m_pathMenuBtn->setMouseExitedImg(Bundle::imageNamed(QStringLiteral("list_more")),
                                     Bundle::imageNamed(QStringLiteral("list_more2")),
                                     Bundle::imageNamed(QStringLiteral("list_more3")),
                                     Bundle::imageNamed(QStringLiteral("list_more4")));
    m_pathMenuBtn->setTarget(this);
    m_pathMenuBtn->setAction("pathMenuButtonClick");
    m_arrowImage = new CLXTagImageView(m_topLeftView2);
    m_lastPathBtn = new CLXTextLinkButton(m_topLeftView2);
    m_lastPathBtn->setEnabled(false);
    m_topLeftView->hide();
    m_topLeftView2->hide();
    m_toolbarView = new CLXToolBarView(m_topContentView);
    m_sortMenuView = new CLXSortMenuView(this, "sortMenuItemClick", this);
    m_sortMenuView->hide();
    placeTopBar();
}

void CLXLowAllCloudViewController::placeTopBar()
{
    if (!m_topContentView)
        return;
    const int h = topBarHeightPoints;
    m_topContentView->setGeometry(0, 0, width(), h);
    // Example: a 1000-wide view gives the tool bar 430 and the trail 570; a 500-wide view gives
    // the tool bar 350 and the trail 150. The tool bar's width is never below 0.
    const int toolbarWidth = std::min(toolBarWidthPoints, std::max(0, width() - 150));
    const int trailWidth = std::max(0, width() - toolbarWidth);
    m_topLeftView->setGeometry(0, 0, trailWidth, h);
    m_topLeftView2->setGeometry(0, 0, trailWidth, h);
    m_pathMenuBtn->setGeometry(8, (h - pathMenuBtnSide) / 2, pathMenuBtnSide, pathMenuBtnSide);
    m_arrowImage->setGeometry(8 + pathMenuBtnSide + 6, (h - 11) / 2 - 1, 12, 11);
    const int lastX = m_arrowImage->geometry().right() + 7;
    m_lastPathBtn->setGeometry(lastX, (h - 20) / 2, std::max(0, trailWidth - lastX - 8), 20);
    const QRect bar(width() - toolbarWidth, 0, toolbarWidth, h);
    // Buttons are reloaded only when the bar's geometry actually changed.
    if (m_toolbarView->geometry() != bar) {
        m_toolbarView->setGeometry(bar);
        // The row keeps its right margin whatever the width was before.
        m_toolbarView->loadButtons(m_toolBarArr, this, m_curSelectView != 0);
    }
    const QPoint sortAt(width() - 169, h);
    // An open sort menu keeps its place.
    if (!m_isSortMenuOpen)
        m_sortMenuView->move(sortAt);
}

// ---------------------------------------------------------------- breadcrumb

QMap<int, CLXTextLinkButton*> CLXLowAllCloudViewController::allPathBtnDic() const
{
    // Entries whose button is gone are left out.
    QMap<int, CLXTextLinkButton*> buttons;
    for (auto it = m_allPathBtnDic.cbegin(); it != m_allPathBtnDic.cend(); ++it) {
        if (it.value())
            buttons.insert(it.key(), it.value());
    }
    return buttons;
}

QList<CLXTagImageView*> CLXLowAllCloudViewController::pathArrows() const
{
    // Arrows are direct children of the full trail, tagged with their level.
    return m_topLeftView->findChildren<CLXTagImageView*>(QString(), Qt::FindDirectChildrenOnly);
}

void CLXLowAllCloudViewController::makeRootPathButton(const QString& title)
{
    configSelectPathButtonWithButtonTag(1, title);
}

void CLXLowAllCloudViewController::enablePathButtons()
{
    for (auto it = m_allPathBtnDic.cbegin(); it != m_allPathBtnDic.cend(); ++it) {
        if (!it.value())
            continue;
        // Every trail button except the shown level's is enabled.
        it.value()->setEnabled(it.key() != m_doubleclickCount);
        it.value()->update();
    }
}

// Places the trail button for a level. Its width is the text width, capped at kLimitedWidth, plus
// 12. Its x is 12 per level above 1, plus the widths of lower levels, plus 8. Example: level 3
// with lower widths 60 and 80 and width 50 gives x = 24 + 140 + 8 = 172. The compact form is used
// when 24 + 140 + 50 + 10 = 224 exceeds the trail's width.
void CLXLowAllCloudViewController::configSelectPathButtonWithButtonTag(int level, const QString& title)
{
    const QRectF bounds = StringHelper::calcuTextBounds(title, trailFont());
    const int w = int(std::min<qreal>(bounds.width(), CLXTextLinkButton::kLimitedWidth) + 12);
    const int h = int(bounds.height() + 4);
    // The width is stored before the sum, which counts only the keys below this level.
    m_oldWidthDic.insert(level, w);
    int below = 0;
    for (auto it = m_oldWidthDic.cbegin(); it != m_oldWidthDic.cend() && it.key() < level; ++it)
        below += it.value();

    if (12 * (level - 1) + below + w + 10 > m_topLeftView->width()) {
        m_topLeftView->hide();
        m_topLeftView2->show();
        m_arrowImage->setImage(Bundle::imageNamed(QStringLiteral("arrow_right")));
        dressTrailButton(m_lastPathBtn, title);
        m_lastPathBtn->setEnabled(false);
        m_lastPathBtn->update();
    } else {
        m_topLeftView->show();
        m_topLeftView2->hide();
    }

    auto makeButton = [this, title, w, h](int level, int x) {
        auto* button = new CLXTextLinkButton(m_topLeftView);
        button->setGeometry(x, (m_topLeftView->height() - h) / 2 + 2, w, h);
        dressTrailButton(button, title);
        button->setToolTip(title);
        button->setTag(level);
        button->setTarget(this);
        button->setAction("pathButtonClick");
        button->show();
        m_allPathBtnDic.insert(level, button);
        return button;
    };

    // When the level was chosen from the path menu, only a new disabled root button is made, and
    // only for level 1, at x offset 10. The flag is cleared so the next call builds normally.
    if (m_isClickMenu) {
        m_isClickMenu = false;
        if (level == 1) {
            CLXTextLinkButton* root = makeButton(1, below + 12 * (level - 1) + 10);
            root->setEnabled(false);
            root->update();
        }
        return;
    }
    CLXTextLinkButton* button = makeButton(level, 12 * (level - 1) + below + 8);
    // Arrows sit 18 px left of their button and carry the level, so removeDeeperTrail can delete
    // them with it.
    if (level >= 2) {
        auto* arrow = new CLXTagImageView(m_topLeftView);
        arrow->setImage(Bundle::imageNamed(QStringLiteral("arrow_right")));
        arrow->setViewTag(level);
        arrow->setGeometry(button->x() - 18, (m_topLeftView->height() - 11) / 2 - 1, 12, 11);
        arrow->show();
    }
    for (auto it = m_allPathBtnDic.cbegin(); it != m_allPathBtnDic.cend(); ++it) {
        if (!it.value())
            continue;
        it.value()->setEnabled(it.key() != level);
        it.value()->update();
    }
}

void CLXLowAllCloudViewController::buildTrailFromChain()
{
    // Level 1 takes the chain's last model and level n its first.
    const int n = int(m_parentModels.size());
    for (int level = 1; level <= n; ++level) {
        const CLXDriveModelPtr& model = m_parentModels.at(n - level);
        if (!model)
            continue;
        // A button exists for levels 2 and up, made before the level is noted. The root button is
        // titled with the drive's name, not the folder's.
        if (level >= 2)
            configSelectPathButtonWithButtonTag(level, model->fileName());
        noteLevelFolder(level, *model);
        if (level == 1) {
            m_isFristEnter = true;
            const auto drive = m_baseManager ? m_baseManager->baseDrive() : nullptr;
            configSelectPathButtonWithButtonTag(1, drive ? drive->displayName() : QString());
        } else {
            m_oldPathTextDic.insert(level, model);
        }
    }
}

// Leaves an empty cached listing for the level. pathButtonClick treats that as not cached and
// lists it again, yet it still counts toward the path menu's rows. It also records the level's
// folder id and, for iCloud Drive, its docws id.
void CLXLowAllCloudViewController::noteLevelFolder(int level, const CLXDriveModel& folder)
{
    m_tempDic.insert(level, {});
    if (isKind(ownDriveType(), ProviderKind::Dropbox)) {
        m_currentDriveID = folder.filePath();
    } else {
        m_currentDriveID = folder.itemIDOrPath();
        if (isICloudDrive())
            m_currentGetListPath = folder.docwsID();
    }
    if (!m_currentDriveID.isEmpty())
        m_oldFileidDic.insert(level, m_currentDriveID);
    if (!m_currentGetListPath.isEmpty())
        m_oldDocwsidDic.insert(level, m_currentGetListPath);
}

void CLXLowAllCloudViewController::removeDeeperTrail(int level)
{
    // deleteLater lets the widgets go after the current event; the children list is read only
    // once.
    for (QObject* child : m_topLeftView->children()) {
        if (auto* button = qobject_cast<CLXTextLinkButton*>(child); button && button->tag() > level)
            button->deleteLater();
        else if (auto* arrow = qobject_cast<CLXTagImageView*>(child); arrow && arrow->viewTag() > level)
            arrow->deleteLater();
    }
}

// Drops the per-level listings, widths, ids and buttons above the level, up to the current one.
// m_oldPathTextDic keeps its folder models. Must run before m_doubleclickCount is lowered, since
// that bounds the loop.
void CLXLowAllCloudViewController::forgetLevelsBelow(int level)
{
    for (int deeper = level + 1; deeper <= m_doubleclickCount; ++deeper) {
        m_tempDic.remove(deeper);
        m_oldWidthDic.remove(deeper);
        m_oldFileidDic.remove(deeper);
        m_oldDocwsidDic.remove(deeper);
        m_allPathBtnDic.remove(deeper);
    }
}

// Returns the deepest level, at 1 or above, up to which the chain's folders match the trail shown.
// Example: chain root/A/B and trail root/A/C give 2, since level 3 compares C with B and stops.
// The shown level is compared through m_currentDriveID; lower levels use their recorded ids.
int CLXLowAllCloudViewController::levelsSharedWithChain() const
{
    const bool dropbox = isKind(ownDriveType(), ProviderKind::Dropbox);
    const int n = int(m_parentModels.size());
    int shared = 1;
    for (int level = 2; level <= std::min(n, m_doubleclickCount); ++level) {
        const CLXDriveModelPtr& folder = m_parentModels.value(n - level);
        const QString wanted = !folder ? QString() : dropbox ? folder->filePath() : folder->itemIDOrPath();
        const QString shown = level == m_doubleclickCount ? m_currentDriveID : m_oldFileidDic.value(level);
        // Dropbox paths name a folder whatever their case.
        if (wanted.isEmpty() || shown.compare(wanted, dropbox ? Qt::CaseInsensitive : Qt::CaseSensitive) != 0)
            break;
        shared = level;
    }
    return shared;
}

void CLXLowAllCloudViewController::pathButtonClick(QObject* sender)
{
    m_currentModel.reset();
    int level = 0;
    QString title;
    // A path-menu row marks the choice as coming from the menu, which changes how the trail is
    // rebuilt below; a trail button does not.
    if (auto* row = qobject_cast<CLXPathItem*>(sender)) {
        level = row->itemTag();
        title = row->pathTitle();
        m_isClickMenu = true;
    } else if (auto* button = qobject_cast<CLXTextLinkButton*>(sender)) {
        level = button->tag();
        title = button->buttonTitle();
        m_isClickMenu = false;
    } else {
        return;
    }
    QPointer<CLXLowAllCloudViewController> self(this);
    // Deeper trail widgets are removed after 350 ms, whether or not the level is valid.
    QTimer::singleShot(pathButtonsDelayMs, this, [self, level] {
        if (self)
            self->removeDeeperTrail(level);
    });
    if (level >= 1 && level <= m_doubleclickCount) {
        queue()->cancelAllOperations();
        // Whatever is still being listed below is no longer wanted.
        forgetPendingListings();
        // A cached listing is shown at once without asking the drive. An empty or missing one
        // restores the level's ids, and it is listed again further down.
        const QList<CLXDriveModelPtr> cached = m_tempDic.value(level);
        if (!cached.isEmpty()) {
            endLoading();
            changeContentViewWithDataArr(cached, true);
        } else {
            if (m_oldFileidDic.contains(level))
                m_currentDriveID = m_oldFileidDic.value(level);
            if (m_oldDocwsidDic.contains(level))
                m_currentGetListPath = m_oldDocwsidDic.value(level);
        }
        // Runs before m_doubleclickCount changes, so the levels between the chosen one and the old
        // one are dropped.
        forgetLevelsBelow(level);
        m_doubleclickCount = level;
        // The folder shown is that level's own (none at the root): a listing of it
        // files it under the right level, and uploads record it.
        m_doubleDriveModel = level >= 2 ? m_oldPathTextDic.value(level) : nullptr;
        // reload comes after the level and folder model are set, so its answer is filed under the
        // chosen level.
        if (cached.isEmpty())
            reload();
    }
    if (m_isClickMenu) {
        if (level == 1) {
            // From the menu, the old root is deleted both as the trail's first child and as the
            // stored level-1 button. configSelectPathButtonWithButtonTag then makes a fresh one
            // only for level 1.
            const QObjectList children = m_topLeftView->children();
            if (!children.isEmpty())
                if (auto* oldRoot = qobject_cast<CLXTextLinkButton*>(children.first()))
                    oldRoot->deleteLater();
            // The first subview may not be the root after earlier rebuilds.
            if (CLXTextLinkButton* root = m_allPathBtnDic.value(1))
                root->deleteLater();
        }
        configSelectPathButtonWithButtonTag(level, title);
    }
    if (m_oldFileidDic.contains(level))
        m_currentDriveID = m_oldFileidDic.value(level);
    if (m_oldDocwsidDic.contains(level))
        m_currentGetListPath = m_oldDocwsidDic.value(level);
    // The enabled states are set again after the pruning delay, once deeper buttons are gone.
    QTimer::singleShot(pathButtonsDelayMs, this, [self, level] {
        if (!self)
            return;
        for (auto it = self->m_allPathBtnDic.cbegin(); it != self->m_allPathBtnDic.cend(); ++it) {
            if (!it.value())
                continue;
            it.value()->setEnabled(it.key() != level);
            it.value()->update();
        }
    });
    // Repaints the list's viewport.
    itemTableView()->viewport()->update();
    removePathMenuViewAnimation();
}

void CLXLowAllCloudViewController::pathMenuButtonClick(QObject*)
{
    // Opens at most one menu at a time.
    if (m_isPathMenuOpen)
        return;
    nc.postNotification(DisableEnterState, nullptr, {}, QVariant(true));
    m_isPathMenuOpen = true;
    // With n cached levels, the menu lists levels 1 to n - 1, leaving out the deepest. The root
    // row takes the drive entity's name and image; other rows take the stored folder names.
    const int n = int(m_tempDic.size());
    auto* menu = new CLXPathMenuView(this);
    const QPoint buttonBottom = m_pathMenuBtn->mapTo(this, QPoint(0, m_pathMenuBtn->height()));
    menu->setGeometry(buttonBottom.x() - 4, buttonBottom.y(), CLXPathMenuView::menuWidth,
                      std::max(0, CLXPathMenuView::menuHeight(n)));
    for (int level = 1; level <= n - 1; ++level) {
        if (level == 1) {
            QString name;
            QImage image;
            if (const auto drive = m_baseManager ? m_baseManager->baseDrive() : nullptr) {
                CLXCloudEntity entity;
                CLXCloudEntity::setDriveDefultImage(*drive, entity);
                name = entity.name();
                image = entity.image();
            }
            menu->addRow(1, name, image, this, "pathButtonClick");
        } else {
            const CLXDriveModelPtr folder = m_oldPathTextDic.value(level);
            menu->addRow(level, folder ? folder->fileName() : QString(),
                         Bundle::imageNamed(QStringLiteral("def_folder_mac")), this, "pathButtonClick");
        }
    }
    m_pathMenu = menu;
    menu->show();
    menu->raise();
}

void CLXLowAllCloudViewController::removePathMenuView(const Notification& notification)
{
    const InputEvent event = notification.object.value<InputEvent>();
    // A press on the menu or on its button leaves the menu open.
    if (event.isOver(m_pathMenu) || event.isOver(m_pathMenuBtn))
        return;
    if (m_isPathMenuOpen)
        removePathMenuViewAnimation();
}

void CLXLowAllCloudViewController::removePathMenuViewAnimation()
{
    m_isPathMenuOpen = false;
    nc.postNotification(DisableEnterState, nullptr, {}, QVariant(false));
    if (m_pathMenu) {
        m_pathMenu->hide();
        m_pathMenu->deleteLater();
        m_pathMenu = nullptr;
    }
}

// ---------------------------------------------------------------- moving through folders

void CLXLowAllCloudViewController::collectionViewDoubleClick(const CLXDriveModelPtr& item)
{
    // Queued operations are cancelled on every double click, even on a file or a null item.
    queue()->cancelAllOperations();
    if (!item)
        return;
    if (item->isFolder()) {
        // A greyed folder, one busy with a rename, new folder or batch, cannot be entered.
        if (item->isForbiddden())
            return;
        if (m_isOpenMenu)
            removeMoreMenuViewAnimation();
        startLoading();
        ++m_doubleclickCount;
        m_doubleDriveModel = item;
        if (m_isShow)
            configDetailViewWith(nullptr);
        configSelectPathButtonWithButtonTag(m_doubleclickCount, item->fileName());
        toolBarButtonIsEnabled(false);
        // The trail stays disabled until the listing answers or fails.
        for (const auto& button : m_allPathBtnDic) {
            if (button) {
                button->setEnabled(false);
                button->update();
            }
        }
        // The folder id follows the provider: path for Dropbox, id plus docws id for iCloud Drive,
        // album id for Google Photos, id or path otherwise.
        const QString type = ownDriveType();
        if (isKind(type, ProviderKind::Dropbox)) {
            m_currentDriveID = item->filePath();
        } else if (isKind(type, ProviderKind::ICloudDrive)) {
            m_currentDriveID = item->itemIDOrPath();
            m_currentGetListPath = item->docwsID();
        } else if (isKind(type, ProviderKind::GooglePhotos)) {
            m_currentDriveID = item->albumID();
        } else {
            m_currentDriveID = item->itemIDOrPath();
        }
        // Any listing still out is marked stale, so this request is deferred until that answer
        // arrives and is thrown away.
        forgetPendingListings();
        requestListing(m_currentDriveID);
        setToolbarViewWithHasFolder(false, false, false);
        return;
    }
    // Images open the preview; iCloud Drive images do not.
    if (item->fileTypeEnum() == FileTypeCode::Image && !isKind(item->driveType(), ProviderKind::ICloudDrive))
        preViewFile(CLXActionSender::forItem(item));
}

CLXPreviewWindowController* CLXLowAllCloudViewController::preview() const
{
    return m_preview;
}

void CLXLowAllCloudViewController::preViewFile(const CLXActionSender& sender)
{
    const QList<CLXDriveModelPtr> items = actionItems(sender);
    const CLXDriveModelPtr item = items.isEmpty() ? nullptr : items.first();
    // Only the first action item is previewed, and only images off iCloud Drive. While a preview
    // exists, no second one opens.
    if (!item || item->fileTypeEnum() != FileTypeCode::Image || isKind(item->driveType(), ProviderKind::ICloudDrive))
        return;
    if (m_preview)
        return;
    // The preview gets the images among the shown rows and starts at the chosen item.
    m_preview = new CLXPreviewWindowController(CLXPreviewWindowController::imagesOf(m_dataSourAryM), m_baseManager,
                                               item, this);
    m_preview->showOver(this);
}

void CLXLowAllCloudViewController::SearchCollectionViewDoubleClick(const CLXDriveModelPtr& model)
{
    if (!model || model->isForbiddden())
        return;
    if (m_isOpenMenu)
        removeMoreMenuViewAnimation();
    // m_searchDoubleClickCount is the folder's level in the chain, and m_parentModels is its
    // chain, innermost first.
    const int target = m_searchDoubleClickCount;
    const int n = int(m_parentModels.size());
    const bool dropbox = isKind(ownDriveType(), ProviderKind::Dropbox);
    const bool icloud = isICloudDrive();
    // The page may show another branch: its levels off the folder's path give way to
    // the folder's own, at once, so that the trail, the listing and uploads are the folder's.
    const int current = levelsSharedWithChain();
    // For a folder deeper than the shared levels, the unshared trail is dropped and levels
    // current+1 to n are rebuilt from the chain. Buttons are made only below the target; the
    // target's own button follows.
    if (target > current) {
        forgetLevelsBelow(current);
        removeDeeperTrail(current);
        // The count is lowered right after forgetLevelsBelow has used the old one.
        m_doubleclickCount = current;
        for (int level = current + 1; level <= n; ++level) {
            const CLXDriveModelPtr& folder = m_parentModels.value(n - level);
            if (!folder)
                continue;
            noteLevelFolder(level, *folder);
            m_oldPathTextDic.insert(level, folder);
            if (level < target)
                configSelectPathButtonWithButtonTag(level, folder->fileName());
        }
        startLoading();
        m_doubleclickCount = target;
        m_doubleDriveModel = model;
        configSelectPathButtonWithButtonTag(target, model->fileName());
        m_currentDriveID = dropbox ? model->filePath() : model->itemIDOrPath();
        if (icloud)
            m_currentGetListPath = model->docwsID();
        // The pending request is marked stale first, so a listing still out cannot be filed under
        // the new folder.
        forgetPendingListings();
        requestListing(m_currentDriveID);
        setToolbarViewWithHasFolder(false, false, false);
        return;
    }
    // The folder is the one shown or lies higher: as if its level were chosen.
    const QString title = m_parentModels.isEmpty() || !m_parentModels.first() ? model->fileName()
                                                                                : m_parentModels.first()->fileName();
    if (m_topLeftView2->isVisible()) {
        // The local row or button only carries the level and title into pathButtonClick, which
        // reads them during the call. A row is used when the compact trail is showing, so the
        // trail is rebuilt the menu way.
        CLXPathItem row;
        row.setItemTag(target);
        row.setPathTitle(title);
        pathButtonClick(&row);
    } else {
        CLXTextLinkButton button;
        button.setTag(target);
        button.setButtonTitle(title);
        pathButtonClick(&button);
    }
}

// ---------------------------------------------------------------- tool bar

QList<int> CLXLowAllCloudViewController::toolBarEntries(const QString& driveType, bool hasFolder, bool hasFile,
                                                       bool isMultiple)
{
    // Selection kinds: nothing selected, a single item or one kind only, several of one kind, and
    // folders mixed with files.
    enum Kind { Nothing, One, SeveralOfOne, Mixed };
    Kind kind = Nothing;
    if (hasFolder && hasFile)
        kind = Mixed;
    else if (hasFolder || hasFile)
        kind = isMultiple ? SeveralOfOne : One;
    // iCloud Drive and Google Photos have their own entry lists; Google Photos treats several of
    // one kind like a mixed selection.
    if (isKind(driveType, ProviderKind::ICloudDrive)) {
        switch (kind) {
        case Nothing: return {6, 0, 14, 15, 8, 11};
        case One: return {6, 0, 3, 5, 4, 7, 8, 9, 11};
        case SeveralOfOne: return {6, 0, 5, 4, 7, 9, 11};
        case Mixed: return {6, 0, 7, 5, 4, 9, 11};
        }
    }
    if (isKind(driveType, ProviderKind::GooglePhotos)) {
        switch (kind) {
        case Nothing: return {6, 0, 8, 11};
        case One: return {6, 0, 7, 8, 11};
        case SeveralOfOne:
        case Mixed: return {6, 0, 7, 11};
        }
    }
    switch (kind) {
    case Nothing: return {6, 0, 14, 15, 8, 11};
    case One: return {6, 1, 0, 2, 3, 5, 4, 7, 8, 9, 11};
    case SeveralOfOne: return {6, 0, 2, 5, 4, 7, 9, 11};
    case Mixed: return {6, 0, 7, 2, 5, 4, 9, 11};
    }
    return {};
}

QList<int> CLXLowAllCloudViewController::moreMenuEntries(const QString& driveType, bool isFolder)
{
    // Google Photos gets two entries; other drives get six, with folders and files differing only
    // in the first.
    if (isKind(driveType, ProviderKind::GooglePhotos))
        return isFolder ? QList<int>{7, 8} : QList<int>{0, 8};
    return isFolder ? QList<int>{7, 5, 4, 3, 9, 8} : QList<int>{0, 5, 4, 3, 9, 8};
}

void CLXLowAllCloudViewController::setToolbarViewWithHasFolder(bool hasFolder, bool hasFile, bool isMultiple)
{
    m_toolBarArr = toolBarEntries(ownDriveType(), hasFolder, hasFile, isMultiple);
    // The bar keeps its last enabled state across rebuilds.
    m_toolbarView->loadButtons(m_toolBarArr, this, m_curSelectView != 0);
    m_toolbarView->toolBarButtonIsEnabled(m_toolBarEnabled);
    // With nothing selected, the select-all box is unchecked.
    if (!hasFolder && !hasFile)
        selectAllBtn()->setState(0);
}

void CLXLowAllCloudViewController::cancelSelectState(const CLXActionSender&)
{
    clearSelection();
}

void CLXLowAllCloudViewController::singleClickSelect(int state, const CLXDriveModelPtr& model)
{
    selectCheckedRows(state, model);
    changeCheckButtonState();
}

void CLXLowAllCloudViewController::doSelectAll(QObject* sender)
{
    auto* box = qobject_cast<CLXCheckButton*>(sender);
    if (!box)
        box = selectAllBtn();
    // A box state of 1 or -1 checks every row; any other state unchecks all.
    const bool all = box->state() == 1 || box->state() == -1;
    CLXIndexSet rows;
    for (int row = 0; row < m_dataSourAryM.size(); ++row) {
        const auto& m = m_dataSourAryM.at(row);
        if (!m)
            continue;
        // A busy row stays unchecked.
        m->setCheckState(all ? 1 : 0);
        if (m->checkState() == 1)
            rows.append(row);
    }
    // The selection, the box, the table's count, drag permission and m_selectCount all follow the
    // rows actually checked.
    collectionView()->setSelectionIndexes(rows);
    box->setState(all ? 1 : 0);
    itemTableView()->setSelectedCount(int(rows.size()));
    m_itemTableViewcanDrag = !rows.isEmpty();
    m_selectCount = int(rows.size());
    reloadViews();
    changeCheckButtonState();
}

bool CLXLowAllCloudViewController::eventFilter(QObject* watched, QEvent* event)
{
    // Right-click handling sees every event first; the base class decides whether it is filtered.
    CLXFilePageParts::rightClickOnRelease(this, watched, event);
    return CLXBaseViewController::eventFilter(watched, event);
}

// ---------------------------------------------------------------- more menu

QList<int> CLXLowAllCloudViewController::moreMenuEntriesFor(const CLXDriveModel& item) const
{
    return moreMenuEntries(ownDriveType(), item.isFolder());
}

void CLXLowAllCloudViewController::itemMore(const CLXDriveModelPtr& item, QWidget* button)
{
    openTileMoreMenu(item, button);
}

void CLXLowAllCloudViewController::cellViewMoreBtn(const CLXDriveModelPtr& item, QWidget* button)
{
    openRowMoreMenu(item, button);
}

// ---------------------------------------------------------------- sort and view pop-up

void CLXLowAllCloudViewController::setForbiddenMarks(bool forbidden)
{
    // Items of a running delete, move or copy stay greyed when the pop-up closes.
    QSet<const CLXDriveModel*> busy;
    if (!forbidden) {
        // So do a rename and a new folder until their request answers.
        for (const auto& waiting : m_awaitingAnswer) {
            if (const auto item = waiting.lock())
                busy.insert(item.get());
        }
        for (auto it = m_promptDic.cbegin(); it != m_promptDic.cend(); ++it) {
            // Favourite batches grey nothing.
            if (it.key().endsWith(QLatin1String("_star")) || it.key().endsWith(QLatin1String("_cancelStar")))
                continue;
            for (const auto& item : it->array)
                busy.insert(item.get());
        }
    }
    for (const auto& m : m_dataSourAryM) {
        if (m)
            m->setIsForbiddden(forbidden || (busy.contains(m.get()) && m->isForbiddden()));
    }
    reloadViews();
}

void CLXLowAllCloudViewController::doSwitchView(const CLXActionSender& sender)
{
    openSortMenu(sender);
}

void CLXLowAllCloudViewController::sortByMenuTag(int tag)
{
    // Every call flips the direction, whichever tag is chosen, so picking the same or another
    // entry alternates ascending and descending.
    m_isAscending = !m_isAscending;
    const bool ascending = m_isAscending;
    auto key = [tag](const CLXDriveModelPtr& a, const CLXDriveModelPtr& b) {
        switch (SortMenuTag(tag)) {
        // Dates are compared as text, so the order follows the string format. Names compare
        // case-sensitively, and any other tag sorts by size.
        case SortMenuTag::Date: return a->lastModifiedDateString() < b->lastModifiedDateString();
        case SortMenuTag::Name: return QString::compare(a->fileName(), b->fileName(), Qt::CaseSensitive) < 0;
        default: return a->fileSize() < b->fileSize();
        }
    };
    listModel()->sortRows([&](const CLXDriveModelPtr& a, const CLXDriveModelPtr& b) {
        // Pairs with a null row never count as ordered.
        if (!a || !b)
            return false;
        return ascending ? key(a, b) : key(b, a);
    });
    // The shown rows are taken back from the model in the sorted order.
    m_dataSourAryM = listModel()->models();
    collectionView()->setSelectionIndexes({});
    reloadViews();
    collectionView()->reloadData();
}

// ---------------------------------------------------------------- new items


void CLXLowAllCloudViewController::addItemToViewArray(qint32 level, const CLXDriveModelPtr& model)
{
    // Only the folder the upload went into takes the item, wherever its listing is kept:
    // the level the upload was started from may list another folder by now (the user
    // went back and opened a sibling), and an upload from the upload-target dialog of
    // another page names no level of this one.
    if (model && !(m_tempDic.contains(level) && m_oldFileidDic.value(level) == model->uploadParent())) {
        // Falls back to the first level, in ascending order, whose recorded folder is the upload's
        // parent and whose listing is cached. Example: an upload into X started at level 3, and
        // the user then opened sibling Y at level 3. Level 3 now records Y, no level records X,
        // and nothing is added.
        level = 0;
        for (auto it = m_oldFileidDic.cbegin(); it != m_oldFileidDic.cend(); ++it) {
            if (it.value() == model->uploadParent() && m_tempDic.contains(it.key())) {
                level = it.key();
                break;
            }
        }
    }
    // A listing that came in after the upload ended may hold it already.
    const bool listed = model && level > 0 && !model->itemIDOrPath().isEmpty()
                        && std::any_of(m_tempDic[level].cbegin(), m_tempDic[level].cend(), [&](const CLXDriveModelPtr& m) {
                               return m && m->itemIDOrPath() == model->itemIDOrPath();
                           });
    // The item goes into the level's cached listing. At the shown level it joins either the rows a
    // grid fill still holds or the shown rows. A first row turns the no-data page into the grid or
    // list.
    if (model && level > 0 && !listed) {
        m_tempDic[level].append(model);
        if (level == m_doubleclickCount && m_gridFillPending) {
            m_gridFillRows.append(model);
        } else if (level == m_doubleclickCount) {
            QList<CLXDriveModelPtr> rows = m_dataSourAryM;
            rows.append(model);
            setDataSourAryM(rows);
            reloadViews();
            collectionView()->setSelectionIndexes({});
            if (m_dataSourAryM.size() == 1)
                setContent(m_curSelectView != 0 ? Content::Grid : Content::List);
        }
    }
    // The count bar is refreshed even when nothing was added.
    configDetailCountView();
}
