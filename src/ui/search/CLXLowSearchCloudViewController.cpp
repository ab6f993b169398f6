#include "ui/search/CLXLowSearchCloudViewController.h"

#include "core/FileTypeCode.h"
#include "core/LocalizedText.h"
#include "core/ProviderDescriptor.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "hub/CLXCloudManager.h"
#include "hub/CLXCloudManagerContent.h"
#include "hub/CLXSearchManager.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "ui/controls/CLXCheckButton.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXFilpedView.h"
#include "ui/controls/CLXPromptView.h"
#include "ui/controls/CLXScrollView.h"
#include "ui/controls/CLXTableHeaderView.h"
#include "ui/controls/CLXArrowButton.h"
#include "ui/controls/CLXToolBarButton.h"
#include "ui/controls/CLXToolBarView.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/InputBroadcast.h"
#include "ui/controls/LoadingView.h"
#include "ui/dialogs/CLXPreviewWindowController.h"
#include "ui/folder/CLXLowCloudItemView.h"
#include "ui/mainpage/CLXMainPageViewController.h"
#include "ui/pages/CLXBlankDraggableCollectionView.h"
#include "ui/pages/CLXFilePageParts.h"
#include "ui/pages/CLXPageListModel.h"
#include "ui/pages/CLXSortMenuView.h"
#include "ui/search/CLXContentPages.h"
#include "ui/pages/CLXFileDetailView.h"
#include "ui/search/CLXSearchDetailRows.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QTimer>

#include <map>

using namespace std::chrono_literals;

namespace {

const QString ClickCollectionEvent = QStringLiteral("Low_Search_Cloud_Click_Collection_Event");
const QString RightClickCollectionEvent = QStringLiteral("Low_Search_Cloud_Right_Click_Collection_Event");
const QString ChangeAllLanguage = QStringLiteral("change_all_language");

// A replacing grid shows its rows this long after the overlay was asked to go.
constexpr auto replaceDelay = 350ms;
// A history batch leaves this long after its end.
constexpr auto batchLeaveDelay = 1500ms;
constexpr auto deleteSendDelay = 500ms;

qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

// The item's manager through the hub's look-up of its drive id; null when its cloud went.
std::shared_ptr<CLXBaseManager> managerOfItem(const CLXDriveModel& item)
{
    if (item.driveID().isEmpty())
        return nullptr;
    CLXCloudManager& hub = CLXCloudManager::singleton();
    const auto drive = hub.getBindDrive(item.driveID());
    return drive ? hub.getCloudManager(drive) : nullptr;
}

struct EmptyLook {
    const char* image;
    const char* textKey;
};

EmptyLook emptyLookOf(OperationTypeEnum mode)
{
    switch (mode) {
    case OperationTypeEnum::Search: return {"nodata_search", "NOData_Search"};
    case OperationTypeEnum::History: return {"nodata_history", "NOData_History"};
    case OperationTypeEnum::Favourites: return {"nodata_star", "NOData_StarredShare"};
    case OperationTypeEnum::Shares: return {"nodata_share", "NOData_share"};
    }
    return {"", ""};
}

} // namespace

// ---------------------------------------------------------------- search receiver

class CLXLowSearchCloudViewController::Receiver : public CLXSearchDelegate {
public:
    explicit Receiver(CLXLowSearchCloudViewController* page) : m_page(page) {}
    void searchDataComplete(const CLXDriveModelList& hits, bool isComplete) override
    {
        if (m_page)
            m_page->searchDataComplete(hits, isComplete);
    }
    void searchDataFail() override
    {
        if (m_page)
            m_page->searchDataFail();
    }
    void searchChooseResultsComplete(const CLXDriveModelList& path) override
    {
        if (m_page)
            m_page->searchChooseResultsComplete(path);
    }

private:
    QPointer<CLXLowSearchCloudViewController> m_page;
};

// ---------------------------------------------------------------- creation

CLXLowSearchCloudViewController::CLXLowSearchCloudViewController(QObject* delegate, OperationTypeEnum operationType,
                                                                 QWidget* parent)
    : CLXBaseViewController(delegate, parent), m_operationType(operationType),
      m_receiver(std::make_shared<Receiver>(this))
{
    setObjectName(QStringLiteral("CLXLowSearchCloudViewController"));
    if (m_operationType == OperationTypeEnum::Search)
        CLXSearchManager::singleton().setDelegate(m_receiver);
    buildView();
}

CLXLowSearchCloudViewController::~CLXLowSearchCloudViewController()
{
    releaseData();
}

bool CLXLowSearchCloudViewController::isFavouritesList(const QObject* page)
{
    auto* list = qobject_cast<const CLXLowSearchCloudViewController*>(page);
    return list && list->operationType() == OperationTypeEnum::Favourites;
}

void CLXLowSearchCloudViewController::registerPageFactories()
{
    registerSearchPageFactory();
    CLXContentPages::registerPageFactories();
}

void CLXLowSearchCloudViewController::registerSearchPageFactory()
{
    CLXMainPageSlots::setPageFactory(CLXPageKind::Search, [](const CLXPageRequest&) -> QWidget* {
        auto* page = new CLXLowSearchCloudViewController(nullptr, OperationTypeEnum::Search);
        page->setObjectName(CLXMainPageViewController::SearchPage);
        return page;
    });
}

void CLXLowSearchCloudViewController::buildView()
{
    m_selectCount = 0;
    itemTableView()->setViewSource(this);
    // Only the grid drags out; nothing is dropped on the list.
    itemTableView()->setDragEnabled(false);
    itemTableView()->setAcceptDrops(false);
    collectionView()->setAcceptDrops(false);
    // Items of several clouds: each tile and row says which one it lies in.
    collectionView()->setShowsCloudLogo(true);
    tableViewHeaderView()->setIsSearch(true);

    m_topContentView = new QWidget(this);
    m_resultLable = new QLabel(m_topContentView);
    m_resultLable->setTextFormat(Qt::PlainText);
    QPalette lp = m_resultLable->palette();
    lp.setColor(QPalette::WindowText, SkinPalette(QStringLiteral("text_normalColor")));
    m_resultLable->setPalette(lp);
    m_resultLable->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 13));
    m_toolbarView = new CLXToolBarView(m_topContentView);
    m_sortMenuView = new CLXSortMenuView(this, "sortMenuItemClick", this);
    m_sortMenuView->hide();

    buildFileListParts(this, this, ClickCollectionEvent, RightClickCollectionEvent);
    configNoDataViewIsNoInternet(false);
    m_tileToolView->setFavourites(m_operationType == OperationTypeEnum::Favourites);
    m_tileToolView->setMultiCloud(true);

    setCurSelectView(1);
    setContent(Content::Grid);
    setToolbarViewWithHasFolder(false, false, false, false);
    addObservers();
    m_currentDriveID = QStringLiteral("0");
    m_currentGetListPath = QStringLiteral("0");
    startLoading();
    if (m_operationType == OperationTypeEnum::History)
        m_resultLable->setText(LocalizedText(QStringLiteral("Menu_HistoryCloud_Tips")));
    else if (m_operationType == OperationTypeEnum::Favourites)
        m_resultLable->setText(LocalizedText(QStringLiteral("Menu_FavoriteCloud_Tips")));
    if (m_operationType == OperationTypeEnum::History || m_operationType == OperationTypeEnum::Favourites)
        m_resultLable->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 12));
    m_searchEndTime = 0;
    placeOwnViews();
}

void CLXLowSearchCloudViewController::addObservers()
{
    m_observers.add(CloudHubNotification::DeleteHistorySuccessed,
                    [this](const Notification& n) { deleteHistorySuccessed(n); });
    m_observers.add(CloudHubNotification::DeleteHistoryErrored,
                    [this](const Notification& n) { deleteHistoryErrored(n); });
    m_observers.add(InputBroadcast::globalMouseDown, [this](const Notification& n) { removeSortMenuView(n); });
    m_observers.add(ChangeAllLanguage, [this](const Notification&) {
        QPointer<CLXLowSearchCloudViewController> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->doChangeLanguage();
        });
    });
}

// ---------------------------------------------------------------- teardown

void CLXLowSearchCloudViewController::releaseData()
{
    CLXBaseViewController::releaseData();
}

void CLXLowSearchCloudViewController::releasePageData()
{
    ++m_generation;
    m_noDataText->setDelegate(nullptr);
    m_tileToolView->setTarget(nullptr);
    m_historyBatches.clear();
    m_openMenuItem.reset();
    m_searchStr.clear();
    m_cloudName.clear();
}

void CLXLowSearchCloudViewController::setDisplayDelegate(CLXMainPageViewController* page)
{
    CLXBaseViewController::setDisplayDelegate(page);
}

// ---------------------------------------------------------------- layout

void CLXLowSearchCloudViewController::resizeEvent(QResizeEvent* event)
{
    CLXBaseViewController::resizeEvent(event);
    placeOwnViews();
}

void CLXLowSearchCloudViewController::placeOwnViews()
{
    if (!m_noDataView)
        return;
    const int h = topBarHeightPoints;
    m_topContentView->setGeometry(0, 0, width(), h);
    const int toolbarWidth = std::min(430, std::max(0, width() - 150));
    const int labelX = m_operationType == OperationTypeEnum::History || m_operationType == OperationTypeEnum::Favourites
                           ? 50
                           : 20;
    m_resultLable->setGeometry(labelX, 0, std::max(0, width() - toolbarWidth - labelX), h);
    const QRect bar(width() - toolbarWidth, 0, toolbarWidth, h);
    if (m_toolbarView->geometry() != bar) {
        m_toolbarView->setGeometry(bar);
        m_toolbarView->loadButtons(m_toolBarArr, this, m_curSelectView != 0);
        m_toolbarView->toolBarButtonIsEnabled(m_toolBarEnabled);
    }
    if (!m_isSortMenuOpen)
        m_sortMenuView->move(width() - 169, h);
    placeNoDataAndOverlay();
}

// ---------------------------------------------------------------- loading overlay

void CLXLowSearchCloudViewController::startLoading()
{
    ++m_generation;
    showLoadingOverlay();
}

// ---------------------------------------------------------------- search

CLXSearchManager* CLXLowSearchCloudViewController::searchManager() const
{
    return m_operationType == OperationTypeEnum::Search ? &CLXSearchManager::singleton() : nullptr;
}

void CLXLowSearchCloudViewController::searchName(const QString& name, const QString& cloudDriveID,
                                                 const QString& cloudName, FileTypeCode fileType, SearchDateCode date)
{
    m_searchStr = name;
    m_searchFileType = fileType;
    m_searchDateType = date;
    m_searchStartTime = nowSeconds();
    m_searchEndTime = 0;
    m_searchRunning = true;
    toolBarButtonIsEnabled(false);
    m_currentModel.reset();
    setDataSourAryM({});
    startLoading();
    if (cloudDriveID.isEmpty()) {
        // The service searches the hub's managers: every linked cloud gets its own first,
        // not only those opened so far.
        CLXCloudManager& hub = CLXCloudManager::singleton();
        if (const auto session = hub.driveManager()) {
            for (const auto& drive : session->driveArray())
                hub.getCloudManager(drive);
        }
    }
    CLXSearchManager& manager = CLXSearchManager::singleton();
    manager.setIsCancel(false);
    manager.setDelegate(m_receiver);
    manager.searchName(name, cloudDriveID, fileType, date);
    m_cloudName = cloudName;
    m_resultLable->setText(LocalizedText(QStringLiteral("SearchControl_SearchingResult")));
}

void CLXLowSearchCloudViewController::searchDataComplete(const CLXDriveModelList& hits, bool isComplete)
{
    if (!m_searchRunning)
        return;
    toolBarButtonIsEnabled(true);
    if (isComplete || !hits.isEmpty())
        endLoading();
    changeContentViewWithDataArr(hits, true);
    setResultLine();
    if (isComplete) {
        m_searchRunning = false;
        m_searchEndTime = nowSeconds();
        if (auto* main = qobject_cast<CLXMainPageViewController*>(m_displayDelegate.data()))
            main->searchComplete();
        if (m_dataSourAryM.isEmpty()) {
            configNoDataViewIsNoInternet(false);
            setContent(Content::NoData);
        }
    } else {
        m_currentModel.reset();
        if (!m_dataSourAryM.isEmpty())
            reloadViews();
    }
}

void CLXLowSearchCloudViewController::searchDataFail()
{
    if (!m_searchRunning)
        return;
    m_searchRunning = false;
    toolBarButtonIsEnabled(true);
    endLoading();
    if (auto* main = qobject_cast<CLXMainPageViewController*>(m_displayDelegate.data()))
        main->searchComplete();
    reloadViews();
    if (m_dataSourAryM.isEmpty()) {
        configNoDataViewIsNoInternet(true);
        setContent(Content::NoData);
    }
}

void CLXLowSearchCloudViewController::searchCancelled()
{
    if (!m_searchRunning)
        return;
    // The search manager stops asking; what arrived stays, or the empty look shows.
    m_searchRunning = false;
    toolBarButtonIsEnabled(true);
    endLoading();
    if (m_dataSourAryM.isEmpty()) {
        configNoDataViewIsNoInternet(false);
        setContent(Content::NoData);
    }
    setResultLine();
}

void CLXLowSearchCloudViewController::searchChooseResultsComplete(const CLXDriveModelList& path)
{
    if (auto* main = qobject_cast<CLXMainPageViewController*>(m_displayDelegate.data()))
        main->enterSearchedFloderWithPath(path, QString());
}

QString CLXLowSearchCloudViewController::countLine() const
{
    const QString head = LocalizedText(QStringLiteral("SearchControl_SearchingResult"));
    const qsizetype n = m_dataSourAryM.size();
    if (n <= 0)
        return head;
    return head + QStringLiteral(" %1 %2").arg(n).arg(
                      LocalizedText(n < 2 ? QStringLiteral("Item_id_1") : QStringLiteral("Item_id_2")));
}

void CLXLowSearchCloudViewController::setResultLine()
{
    switch (m_operationType) {
    case OperationTypeEnum::History: m_resultLable->setText(LocalizedText(QStringLiteral("Menu_HistoryCloud_Tips"))); break;
    case OperationTypeEnum::Favourites:
        m_resultLable->setText(LocalizedText(QStringLiteral("Menu_FavoriteCloud_Tips")));
        break;
    default: m_resultLable->setText(countLine()); break;
    }
}

// ---------------------------------------------------------------- content

void CLXLowSearchCloudViewController::appendRows(const QList<CLXDriveModelPtr>& rows)
{
    for (const auto& row : rows) {
        if (row)
            row->setCheckState(0);
    }
    m_dataSourAryM += rows;
    listModel()->appendRows(rows);
}

void CLXLowSearchCloudViewController::commonTail()
{
    collectionView()->setSelectionIndexes({});
    reloadViews();
    if (m_curSelectView != 0)
        collectionView()->reloadData();
    selectAllBtn()->setState(0);
    setToolbarViewWithHasFolder(false, false, false, false);
}

void CLXLowSearchCloudViewController::changeContentViewWithDataArr(const QList<CLXDriveModelPtr>& rows,
                                                                   bool isSuccessed)
{
    const bool replace =
        m_operationType == OperationTypeEnum::History || m_operationType == OperationTypeEnum::Favourites;
    if (!replace) {
        if (!rows.isEmpty() && m_dataSourAryM.isEmpty())
            setContent(m_curSelectView != 0 ? Content::Grid : Content::List);
        appendRows(rows);
        if (m_dataSourAryM.isEmpty())
            return;
        commonTail();
        return;
    }
    const int generation = ++m_generation;
    setDataSourAryM({});
    toolBarButtonIsEnabled(true);
    if (rows.isEmpty()) {
        endLoading();
        selectAllBtn()->setState(0);
        configNoDataViewIsNoInternet(!isSuccessed);
        setContent(Content::NoData);
        setToolbarViewWithHasFolder(false, false, false, false);
        return;
    }
    // The rows are the list's own: the hub's list stays the hub's.
    const QList<CLXDriveModelPtr> copy = rows;
    auto fill = [this, copy] {
        endLoading();
        appendRows(copy);
        CLXBaseViewController::changeStarSate();
        commonTail();
    };
    if (m_curSelectView != 0) {
        setContent(Content::Grid);
        if (isLoading()) {
            QPointer<CLXLowSearchCloudViewController> self(this);
            QTimer::singleShot(replaceDelay, this, [self, generation, fill] {
                if (self && self->m_generation == generation)
                    fill();
            });
            return;
        }
        fill();
        return;
    }
    setContent(Content::List);
    fill();
}

void CLXLowSearchCloudViewController::configNoDataViewIsNoInternet(bool isNoInternet)
{
    m_isNoInternetData = isNoInternet;
    QString text, link;
    if (isNoInternet) {
        m_noDataImageName = QStringLiteral("nodata_failed");
        // A search has nothing to retry: the link stays off there.
        if (m_operationType != OperationTypeEnum::Search)
            link = LocalizedText(QStringLiteral("NOData_Failed_Retry"));
        text = LocalizedText(QStringLiteral("NOData_Failed"));
        if (!link.isEmpty())
            text += QLatin1Char(' ') + link;
    } else {
        const EmptyLook look = emptyLookOf(m_operationType);
        m_noDataImageName = QString::fromLatin1(look.image);
        text = LocalizedText(QString::fromLatin1(look.textKey));
    }
    m_noDataString = text;
    m_noDataLink = link;
    CLXFilePageParts::dressNoData(m_noDataImage, m_noDataText, m_noDataImageName, text, link);
}

bool CLXLowSearchCloudViewController::textView(CLXCanClickText*, const QString& link, int)
{
    if (!link.isEmpty() && link == LocalizedText(QStringLiteral("NOData_Failed_Retry")))
        reload();
    return true;
}

void CLXLowSearchCloudViewController::configDetailCountView()
{
    int folders = 0;
    int selected = 0;
    qint64 selectedSize = 0;
    qint64 totalSize = 0;
    const bool hits = m_operationType == OperationTypeEnum::Search;
    for (const auto& m : m_dataSourAryM) {
        if (!m)
            continue;
        folders += m->isFolder() ? 1 : 0;
        const qint64 size = hits ? m->fileSize() : m->sreachSize();
        if (m->checkState() == 1) {
            ++selected;
            selectedSize += size;
        }
        totalSize += size;
    }
    const qint64 size = (selected > 0 || selectedSize > 0) ? selectedSize : totalSize;
    const QString sizeText = size > 0 ? StringHelper::getFileSizeString(size, 2) : QString();
    showDetailCountViewWithTotalCount(int(m_dataSourAryM.size()), folders, selected, sizeText);
}

void CLXLowSearchCloudViewController::cancelAllStarComplete()
{
    endLoading();
    configNoDataViewIsNoInternet(false);
    setContent(Content::NoData);
    setToolbarViewWithHasFolder(false, false, false, false);
    configDetailCountView();
}

void CLXLowSearchCloudViewController::doChangeLanguage()
{
    for (auto* item : m_sortMenuView->items())
        item->update();
    setResultLine();
    configNoDataViewIsNoInternet(m_isNoInternetData);
    configDetailCountView();
}

// ---------------------------------------------------------------- opening items

void CLXLowSearchCloudViewController::collectionViewDoubleClick(const CLXDriveModelPtr& item)
{
    if (m_isOpenMenu)
        removeMoreMenuViewAnimation();
    if (!item)
        return;
    auto* main = qobject_cast<CLXMainPageViewController*>(m_displayDelegate.data());
    if (item->isFolder()) {
        const auto manager = managerOfItem(*item);
        if (!manager || m_operationType == OperationTypeEnum::Shares || !main)
            return;
        const auto drive = manager->baseDrive();
        const ProviderDescriptor* row = drive ? ProviderRegistry::findDriveType(drive->driveType()) : nullptr;
        if (row && row->kind == ProviderKind::Dropbox) {
            main->enterSearchedFloderWithPath(item->filePath(), item->driveID());
            return;
        }
        CLXSearchManager& search = CLXSearchManager::singleton();
        search.setDelegate(m_receiver);
        search.getFolderInfoFileID(item->itemIDOrPath(), manager, item->isFolder());
        return;
    }
    if (item->fileTypeEnum() != FileTypeCode::Image || m_preview)
        return;
    // Every image of the list, each read through its own cloud.
    m_preview = new CLXPreviewWindowController(CLXPreviewWindowController::imagesOf(m_dataSourAryM), item, this);
    m_preview->showOver(this);
}

CLXPreviewWindowController* CLXLowSearchCloudViewController::preview() const
{
    return m_preview;
}

// ---------------------------------------------------------------- tool bar and selection

QList<int> CLXLowSearchCloudViewController::toolBarEntries(OperationTypeEnum mode, bool hasFolder, bool hasFile,
                                                          bool isMultiple, bool hasMultipleCloud)
{
    enum Kind { Nothing, One, Several, SeveralClouds };
    Kind kind = Nothing;
    if (hasFolder || hasFile) {
        if (!isMultiple && !(hasFolder && hasFile))
            kind = One;
        else
            kind = hasMultipleCloud ? SeveralClouds : Several;
    }
    switch (mode) {
    case OperationTypeEnum::Search:
        switch (kind) {
        case Nothing: return {0, 11};
        case One: return {1, 0, 2, 7, 8, 11};
        case Several: return {0, 2, 7, 11};
        case SeveralClouds: return {2, 7, 11};
        }
        break;
    case OperationTypeEnum::History:
        switch (kind) {
        case Nothing: return {6, 0, 11};
        case One: return {6, 1, 0, 2, 7, 8, 9, 11};
        case Several: return {6, 0, 2, 7, 9, 11};
        case SeveralClouds: return {6, 2, 7, 9, 11};
        }
        break;
    case OperationTypeEnum::Favourites:
    case OperationTypeEnum::Shares:
        switch (kind) {
        case Nothing: return {6, 0, 11};
        case One: return {6, 1, 0, 7, 8, 21, 11};
        case Several: return {6, 0, 7, 21, 11};
        case SeveralClouds: return {6, 7, 21, 11};
        }
        break;
    }
    return {};
}

QList<int> CLXLowSearchCloudViewController::moreMenuEntries(OperationTypeEnum mode, bool isFolder)
{
    switch (mode) {
    case OperationTypeEnum::Search: return isFolder ? QList<int>{7, 8} : QList<int>{0, 8};
    case OperationTypeEnum::History: return isFolder ? QList<int>{7, 9, 8} : QList<int>{0, 9, 8};
    case OperationTypeEnum::Favourites:
    case OperationTypeEnum::Shares: return {21, 8};
    }
    return {};
}

void CLXLowSearchCloudViewController::setToolbarViewWithHasFolder(bool hasFolder, bool hasFile, bool isMultiple,
                                                                  bool hasMultipleCloud)
{
    m_hasMultipleCloud = hasMultipleCloud;
    m_toolBarArr = toolBarEntries(m_operationType, hasFolder, hasFile, isMultiple, hasMultipleCloud);
    m_toolbarView->loadButtons(m_toolBarArr, this, m_curSelectView != 0);
    m_toolbarView->toolBarButtonIsEnabled(m_toolBarEnabled);
    configDetailCountView();
}

bool CLXLowSearchCloudViewController::checkedRowsSpanClouds() const
{
    const CLXDriveModel* first = nullptr;
    for (const auto& m : m_dataSourAryM) {
        if (!m || m->checkState() == 0)
            continue;
        if (!first)
            first = m.get();
        else if (m->driveID() != first->driveID())
            return true;
    }
    return false;
}

void CLXLowSearchCloudViewController::changeCheckButtonState()
{
    const SelectionFacts facts = checksFollowSelection();
    if (m_isShow)
        configDetailViewWith(facts.first);
    setToolbarViewWithHasFolder(facts.hasFolder, facts.hasFile, facts.count > 1, checkedRowsSpanClouds());
}

void CLXLowSearchCloudViewController::singleClickSelect(int state, const CLXDriveModelPtr& model)
{
    selectCheckedRows(state, model);
}

void CLXLowSearchCloudViewController::collectionViewRightMouseDownClick(const CLXDriveModelPtr& item)
{
    rightClickSelect(item);
}

void CLXLowSearchCloudViewController::cancelSelectState(const CLXActionSender&)
{
    clearSelection();
}

bool CLXLowSearchCloudViewController::eventFilter(QObject* watched, QEvent* event)
{
    CLXFilePageParts::rightClickOnRelease(this, watched, event);
    return CLXBaseViewController::eventFilter(watched, event);
}

// ---------------------------------------------------------------- rows

QWidget* CLXLowSearchCloudViewController::viewForRow(QWidget*, const QModelIndex& index, QWidget* reusable)
{
    auto* cell = qobject_cast<CLXFileTableCellView*>(reusable);
    if (!cell)
        cell = new CLXFileTableCellView;
    const int row = index.row();
    cell->setIsSearchTable(true);
    cell->setIsFavourites(m_operationType == OperationTypeEnum::Favourites);
    cell->setCellRow(row);
    cell->setDelegate(this);
    cell->setModel(row >= 0 && row < m_dataSourAryM.size() ? m_dataSourAryM.at(row) : nullptr);
    return cell;
}

void CLXLowSearchCloudViewController::cellCheckButtonClick(QWidget* checkButton, int row)
{
    checkRowFromBox(checkButton, row);
}

void CLXLowSearchCloudViewController::itemAction(CLXItemAction action, const CLXDriveModelPtr& item, QWidget* button)
{
    if (!item)
        return;
    switch (action) {
    case CLXItemAction::Star: itemStar(item); break;
    case CLXItemAction::Share: itemShare(item); break;
    case CLXItemAction::Sync: itemSync(item); break;
    case CLXItemAction::Download: download(CLXActionSender::forItem(item)); break;
    case CLXItemAction::Move: break; // off in this list
    case CLXItemAction::More: moreButtonClicked(item, button); break;
    }
}

// ---------------------------------------------------------------- more menu

QList<int> CLXLowSearchCloudViewController::moreMenuEntriesFor(const CLXDriveModel& item) const
{
    return moreMenuEntries(m_operationType, item.isFolder());
}

void CLXLowSearchCloudViewController::itemMore(const CLXDriveModelPtr& item, QWidget* button)
{
    openTileMoreMenu(item, button);
}

void CLXLowSearchCloudViewController::cellViewMoreBtn(const CLXDriveModelPtr& item, QWidget* button)
{
    openRowMoreMenu(item, button);
}

// ---------------------------------------------------------------- view and sort

void CLXLowSearchCloudViewController::doSwitchView(const CLXActionSender& sender)
{
    openSortMenu(sender);
}

void CLXLowSearchCloudViewController::sortRowsBy(const std::function<bool(const CLXDriveModel&, const CLXDriveModel&)>& less,
                                                 bool ascending)
{
    listModel()->finishFilling();
    // The model moves its selection with the rows; the check marks follow it.
    listModel()->sortRows([&](const CLXDriveModelPtr& a, const CLXDriveModelPtr& b) {
        if (!a || !b)
            return !a && b;
        return ascending ? less(*a, *b) : less(*b, *a);
    });
    m_dataSourAryM = listModel()->models();
    changeCheckButtonState();
    reloadViews();
    itemTableView()->setRefresh(true);
    itemTableView()->showVisibleRextPhoto();
    if (m_curSelectView != 0)
        collectionView()->reloadData();
}

void CLXLowSearchCloudViewController::sortByMenuTag(int tag)
{
    const bool hits = m_operationType == OperationTypeEnum::Search;
    sortRowsBy(
        [tag, hits](const CLXDriveModel& a, const CLXDriveModel& b) {
            switch (SortMenuTag(tag)) {
            case SortMenuTag::Date: return a.lastModifiedDateString() < b.lastModifiedDateString();
            case SortMenuTag::Name: return QString::compare(a.fileName(), b.fileName(), Qt::CaseSensitive) < 0;
            default: return hits ? a.fileSize() < b.fileSize() : a.sreachSize() < b.sreachSize();
            }
        },
        true);
}

void CLXLowSearchCloudViewController::tableViewSortClick(QObject* sender)
{
    auto* arrow = qobject_cast<CLXArrowButton*>(sender);
    if (!arrow)
        return;
    const QString identifier = arrow->objectName();
    tableViewHeaderView()->currentButtonClick(identifier);
    const bool hits = m_operationType == OperationTypeEnum::Search;
    std::function<bool(const CLXDriveModel&, const CLXDriveModel&)> less;
    if (identifier == QLatin1String("name"))
        less = [](const CLXDriveModel& a, const CLXDriveModel& b) { return a.fileName() < b.fileName(); };
    else if (identifier == QLatin1String("date"))
        less = [](const CLXDriveModel& a, const CLXDriveModel& b) { return a.createdDateString() < b.createdDateString(); };
    else if (identifier == QLatin1String("size"))
        less = [hits](const CLXDriveModel& a, const CLXDriveModel& b) {
            return hits ? a.fileSize() < b.fileSize() : a.sreachSize() < b.sreachSize();
        };
    else if (identifier == QLatin1String("source")) {
        // By the cloud's name as the column shows it, looked up once per cloud.
        auto names = std::make_shared<QHash<QString, QString>>();
        less = [names](const CLXDriveModel& a, const CLXDriveModel& b) {
            auto nameOf = [&names](const CLXDriveModel& item) {
                auto it = names->find(item.driveID());
                if (it == names->end())
                    it = names->insert(item.driveID(), CLXFileTableCellView::sourceName(item));
                return *it;
            };
            return nameOf(a) < nameOf(b);
        };
    }
    else
        less = [](const CLXDriveModel& a, const CLXDriveModel& b) { return a.extension() < b.extension(); };
    sortRowsBy(less, arrow->isAscending());
}

// ---------------------------------------------------------------- reload, download

void CLXLowSearchCloudViewController::reload(const CLXActionSender&)
{
    if (m_operationType != OperationTypeEnum::History && m_operationType != OperationTypeEnum::Favourites)
        return;
    startLoading();
    toolBarButtonIsEnabled(false);
    CloudHubContent::getContentList(CLXCloudManager::singleton(), m_operationType == OperationTypeEnum::History
                                                                      ? ContentKind::History
                                                                      : ContentKind::Favorites);
}

std::shared_ptr<CLXBaseManager> CLXLowSearchCloudViewController::managerForItem(const CLXDriveModelPtr& item) const
{
    return item ? managerOfItem(*item) : nullptr;
}

int CLXLowSearchCloudViewController::downloadGroupedByCloud(const QList<CLXDriveModelPtr>& items, const QString& folder)
{
    if (folder.isEmpty())
        return 0;
    std::map<QString, QList<CLXDriveModelPtr>> groups;
    int count = 0;
    for (const auto& item : items) {
        if (!item || !managerOfItem(*item))
            continue;
        groups[item->driveID()] << item;
        ++count;
    }
    if (count == 0)
        return 0;
    for (const auto& [driveID, group] : groups) {
        const auto manager = managerOfItem(*group.first());
        if (!manager)
            continue;
        DriveItemList downloads;
        for (const auto& item : group) {
            auto copy = std::make_shared<CLXDriveModel>();
            copy->reconstructingModel(*item, folder, false);
            downloads.push_back(copy);
        }
        if (auto* receiver = transferReceiver())
            receiver->addNewDownloadAry(downloads);
        manager->setDelegate(driveDelegate());
        manager->downloadItems(downloads);
    }
    if (auto* display = dynamic_cast<CLXPageDisplayDelegate*>(m_displayDelegate.data()))
        display->showTransferTipViewWithCount(count, true);
    return count;
}

void CLXLowSearchCloudViewController::download(const CLXActionSender& sender)
{
    QList<CLXDriveModelPtr> items;
    for (const auto& item : actionItems(sender)) {
        if (item && managerOfItem(*item))
            items << item;
    }
    // Only clouds still linked count; with none the panel is not shown.
    if (items.isEmpty())
        return;
    QPointer<CLXLowSearchCloudViewController> self(this);
    chooseDownloadFolder([self, items](const QString& folder) {
        if (self)
            self->downloadGroupedByCloud(items, folder);
    });
}

void CLXLowSearchCloudViewController::dragCollectionViewOrTableViewToMac(const QVariantMap& info)
{
    downloadGroupedByCloud(selectedModels(), info.value(QStringLiteral("url")).toString());
}

// ---------------------------------------------------------------- history removal

void CLXLowSearchCloudViewController::doSureDelete(const CLXActionSender& sender)
{
    if (m_operationType != OperationTypeEnum::History)
        return;
    const QList<CLXDriveModelPtr> items = actionItems(sender);
    collectionView()->setSelectionIndexes({});
    // An entry without a history id is never sent, so it is neither greyed nor counted.
    QList<CLXDriveModelPtr> entries;
    HistoryBatch batch;
    QString key;
    for (const auto& item : items) {
        if (!item || item->historyID().isEmpty())
            continue;
        item->setIsForbiddden(true);
        entries << item;
        batch.pending << item;
        key += item->historyID() + QLatin1Char('_');
    }
    if (entries.isEmpty())
        return;
    key += QStringLiteral("_delete");
    reloadViews();
    auto model = std::make_shared<CLXBatchPromptModel>();
    model->promptView = loadDeletePromtViewTitle(LocalizedText(QStringLiteral("MainTopTips_deleteTips")));
    model->totalCount = int(entries.size());
    m_promptDic.insert(key, CLXBatchEntry{model, entries, 0, {}});
    m_historyBatches.insert(key, batch);
    Dispatch::dispatchAfter(deleteSendDelay, [entries] {
        CloudHubContent::deleteContent(CLXCloudManager::singleton(), entries, ContentKind::History);
    });
}

void CLXLowSearchCloudViewController::removeRow(const CLXDriveModelPtr& row)
{
    const int index = int(m_dataSourAryM.indexOf(row));
    if (index < 0)
        return;
    listModel()->finishFilling();
    m_dataSourAryM.removeAt(index);
    listModel()->removeRows(index, 1);
    if (m_currentModel == row)
        m_currentModel.reset();
    reloadViews();
    if (m_curSelectView != 0)
        collectionView()->reloadData();
}

QString CLXLowSearchCloudViewController::takeReported(const QString& id, bool byHistoryID, CLXDriveModelPtr* entry)
{
    for (auto it = m_historyBatches.begin(); it != m_historyBatches.end(); ++it) {
        for (qsizetype i = 0; i < it->pending.size(); ++i) {
            const CLXDriveModelPtr& m = it->pending.at(i);
            if ((byHistoryID ? m->historyID() : m->itemIDOrPath()) == id) {
                *entry = it->pending.takeAt(i);
                return it.key();
            }
        }
    }
    return {};
}

void CLXLowSearchCloudViewController::deleteHistorySuccessed(const Notification& notification)
{
    if (m_operationType != OperationTypeEnum::History)
        return;
    const QString id = notification.userInfo.value(QStringLiteral("id")).toString();
    if (id.isEmpty())
        return;
    CLXDriveModelPtr entry;
    const QString key = takeReported(id, true, &entry);
    CLXDriveModelPtr row;
    for (const auto& m : m_dataSourAryM) {
        if (m && m->historyID() == id) {
            row = m;
            break;
        }
    }
    if (row) {
        if (m_isShow && m_currentModel)
            configDetailViewWith(nullptr);
        removeRow(row);
    }
    if (!key.isEmpty() && m_historyBatches.value(key).pending.isEmpty())
        finishHistoryBatch(key);
    int checked = 0;
    for (const auto& m : m_dataSourAryM)
        checked += m && m->checkState() == 1 ? 1 : 0;
    selectAllBtn()->setState(checked == 0 ? 0 : checked == m_dataSourAryM.size() ? 1 : -1);
    configDetailCountView();
}

void CLXLowSearchCloudViewController::deleteHistoryErrored(const Notification& notification)
{
    if (m_operationType != OperationTypeEnum::History)
        return;
    // The account client names the failed entry by its item.
    for (const QVariant& v : notification.object.toList()) {
        const QString id = v.toString();
        if (id.isEmpty())
            continue;
        CLXDriveModelPtr entry;
        const QString key = takeReported(id, false, &entry);
        if (key.isEmpty())
            continue;
        // The entry is free again; it stays listed.
        entry->setIsForbiddden(false);
        m_historyBatches[key].failures += 1;
        if (m_historyBatches.value(key).pending.isEmpty())
            finishHistoryBatch(key);
    }
    reloadViews();
    configDetailCountView();
}

void CLXLowSearchCloudViewController::finishHistoryBatch(const QString& key)
{
    const HistoryBatch batch = m_historyBatches.take(key);
    const CLXBatchEntry entry = m_promptDic.value(key);
    if (entry.promptModel) {
        if (batch.failures > 0)
            showDeleteFailedStr(LocalizedText(QStringLiteral("deleteFile_Fail_tip_Str")), entry.promptModel->promptView);
        else
            showDeleteCompleteStr(LocalizedText(QStringLiteral("deleteFile_Complete_tip_Str")), true,
                                  entry.promptModel->promptView);
    }
    QPointer<CLXLowSearchCloudViewController> self(this);
    Dispatch::dispatchAfter(batchLeaveDelay, [self, key] {
        if (!self)
            return;
        self->m_promptDic.remove(key);
        self->showRowsOrEmpty();
    });
}

void CLXLowSearchCloudViewController::showRowsOrEmpty()
{
    if (m_dataSourAryM.isEmpty()) {
        configNoDataViewIsNoInternet(false);
        setContent(Content::NoData);
        setToolbarViewWithHasFolder(false, false, false, false);
        return;
    }
    setContent(m_curSelectView != 0 ? Content::Grid : Content::List);
    commonTail();
}

// ---------------------------------------------------------------- unstar

void CLXLowSearchCloudViewController::cancleStarRecordsSuccessed(const Notification& notification)
{
    CLXBaseViewController::cancleStarRecordsSuccessed(notification);
    if (m_operationType != OperationTypeEnum::Favourites)
        return;
    const QString id = notification.userInfo.value(QStringLiteral("itemIDOrPath")).toString();
    if (id.isEmpty())
        return;
    for (const auto& m : m_dataSourAryM) {
        if (m && m->itemIDOrPath() == id) {
            m->setIsStar(false);
            removeRow(m);
            break;
        }
    }
    configDetailCountView();
    if (m_dataSourAryM.isEmpty())
        cancelAllStarComplete();
}

// ---------------------------------------------------------------- detail panel

void CLXLowSearchCloudViewController::showDetailView(const CLXActionSender& sender)
{
    // No toggle here: an open panel stays as it is.
    if (m_isShow)
        return;
    openDetailPanel(sender);
}

void CLXLowSearchCloudViewController::configDetailViewWith(const CLXDriveModelPtr& item)
{
    m_currentModel = item;
    if (!m_detailView)
        setDetailShift(m_detailShift);
    CLXSearchSummary summary;
    summary.mode = int(m_operationType);
    summary.searchStr = m_searchStr;
    summary.searchFileType = m_searchFileType;
    summary.searchDateType = m_searchDateType;
    summary.searchStartTime = m_searchStartTime;
    summary.searchEndTime = m_searchEndTime;
    summary.rows = m_dataSourAryM;
    const CLXDetailContent c = item ? CLXSearchDetailRows::forItem(*item, m_operationType == OperationTypeEnum::Search)
                                    : CLXSearchDetailRows::forSummary(summary);
    CLXFileDetailView* panel = m_detailView;
    panel->prepareFill();
    panel->setHeader(c.imageName.isEmpty() ? c.icon : Bundle::imageNamed(c.imageName), c.title);
    for (int row = 0; row < panel->rowCount(); ++row) {
        if (row < c.rows.size())
            panel->setRow(row, c.rows[row].labelKey, c.rows[row].value);
        else
            panel->setRowVisible(row, false);
    }
    panel->layoutValues();
}
