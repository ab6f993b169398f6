/*
 * Runs the share page, which has two tabs: own share links (tag 101) and starred shares (tag 102).
 * Each tab has a header and a stacked detail box that shows one of three pages: loading, list or
 * no data. Both lists are requested at construction. Hub notifications then copy the hub's lists
 * into m_myShareAryM and m_myCollectionAryM and show the current tab. The table model points at
 * the current list, and viewForRow fills a reusable cell for each row. Check state lives in the
 * drive models: the header box and tool bar are derived from it. A removal is confirmed, started,
 * tracked as a Removal with a prompt, and finished by handleDeleteResult.
 */
#include "ui/share/CLXShareViewController.h"

#include "core/CLXSoftWareInfo.h"
#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "hub/CLXCloudManager.h"
#include "hub/CLXCloudManagerContent.h"
#include "platform/Bundle.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXArrowButton.h"
#include "ui/controls/CLXCheckButton.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXFilpedView.h"
#include "ui/controls/CLXPromptView.h"
#include "ui/controls/CLXScrollView.h"
#include "ui/controls/CLXSelectedButton.h"
#include "ui/controls/CLXTableHeaderView.h"
#include "ui/controls/CLXToolBarButton.h"
#include "ui/controls/CLXToolBarView.h"
#include "ui/controls/CLXWhiteView.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/LoadingView.h"
#include "ui/dialogs/CLXAlertSuperView.h"
#include "ui/mainpage/CLXMainPageSlots.h"
#include "ui/mainpage/CLXMainPageViewController.h"
#include "ui/pages/CLXBlankDraggableCollectionView.h"
#include "ui/share/CLXShareAlertViewController.h"
#include "ui/share/CLXShareTableHeaderView.h"
#include "ui/controls/LabelImage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Looks up a localized text by a Latin-1 key.
QString lt(const char* key)
{
    return LocalizedText(QString::fromLatin1(key));
}

bool japanese()
{
    return CLXSoftWareInfo::singleton().chooseLanguageType() == LanguageType::Japanese;
}

// The sort key of a row for an arrow's identifier; a missing value sorts first.
QVariant sortKey(const CLXDriveModel& m, const QString& identifier, bool myShares)
{
    if (identifier == QLatin1String("name"))
        return myShares ? QVariant(m.displayName()) : QVariant(m.shareCollectionName());
    if (identifier == QLatin1String("visits"))
        return m.visit();
    // The downloads column sorts on the download limit maxDownload, not on downloadNumber.
    if (identifier == QLatin1String("downLoad"))
        return m.maxDownload();
    if (identifier == QLatin1String("expireTime"))
        return m.expireAT().isEmpty() || m.expireAT() == QLatin1String("--") ? QVariant() : QVariant(m.expireAT());
    if (identifier == QLatin1String("source")) {
        if (!myShares)
            return m.shareCollectionSerVice();
        // Own links: the name of the cloud the row shows.
        CLXCloudManager& hub = CLXCloudManager::singleton();
        const auto drive = hub.getBindDrive(m.driveID());
        return drive ? QVariant(drive->driveName()) : QVariant();
    }
    // An unknown identifier gives every row an invalid key, so the stable sort leaves the order as
    // it was.
    return {};
}

bool lessThan(const QVariant& a, const QVariant& b)
{
    // Invalid keys come before valid ones, and two invalid keys count as equal. For example,
    // invalid vs "x" gives true, and "x" vs invalid gives false.
    if (!a.isValid() || !b.isValid())
        return !a.isValid() && b.isValid();
    // The type of a alone decides how the pair is compared. Strings use QString's ordering, so
    // "Zeta" sorts before "alpha".
    if (a.metaType().id() == QMetaType::QString)
        return a.toString() < b.toString(); // case-sensitive
    // Non-string keys, such as visit counts and limits, compare as 64-bit integers.
    return a.toLongLong() < b.toLongLong();
}

} // namespace

// ---------------------------------------------------------------- rows model

void CLXShareListModel::setRows(const QList<CLXDriveModelPtr>* rows)
{
    // Resetting the model makes the table drop its cached rows. The model does not own the list:
    // it points into one of the controller's two lists.
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

void CLXShareListModel::reload()
{
    // Used when the pointed-to list has changed in place, for example after sorting or removal, so
    // the pointer stays the same.
    beginResetModel();
    endResetModel();
}

int CLXShareListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent has no children. With no list set, it has 0 rows.
    return parent.isValid() || !m_rows ? 0 : int(m_rows->size());
}

QVariant CLXShareListModel::data(const QModelIndex& index, int role) const
{
    if (!m_rows || !index.isValid() || index.row() >= m_rows->size())
        return {};
    // Only ModelRole is answered, with the row's drive model. Cells read everything else from that
    // model.
    if (role == ModelRole)
        return QVariant::fromValue(m_rows->at(index.row()));
    return {};
}

// ---------------------------------------------------------------- building

void CLXShareViewController::registerPageFactory()
{
    CLXMainPageSlots::setPageFactory(CLXPageKind::Share, [](const CLXPageRequest& request) -> QWidget* {
        // The page's delegate comes from the request through a dynamic_cast, so a delegate that is
        // not a QObject arrives as null.
        return new CLXShareViewController(dynamic_cast<QObject*>(request.delegate));
    });
}

CLXShareViewController::CLXShareViewController(QObject* delegate, QWidget* parent)
    : CLXBaseViewController(delegate, parent)
{
    // The base page's own list and grid stay empty and hidden here.
    tableViewHeaderView()->hide();
    selectAllBtn()->hide();
    tableViewScrollView()->hide();
    collectionView()->hide();

    m_myShareBtn = new CLXSelectedButton(this);
    m_myCollectionBtn = new CLXSelectedButton(this);
    m_separationLineView = new CLXWhiteView(this);
    m_topLineView = new CLXWhiteView(this);
    m_toolBarView = new CLXToolBarView(this);

    // The header and the detail box live inside the base page's content box, and placeScreen sizes
    // them from that box.
    m_tableHeaderView = new CLXShareTableHeaderView(contentBox());
    m_tableHeaderView->setIsMyShare(true);
    m_tableHeaderView->setTarget(this);
    m_tableHeaderView->setAction("tableViewSortClick");
    m_tableHeaderView->setSelectAll([this](CLXCheckButton* box) { doSelectAll(box); });

    m_detailBox = new QStackedWidget(contentBox());
    // The loading, list and no-data pages are created without a parent. Adding them to the stacked
    // widget reparents them to it, and showDetail picks between them by widget.
    m_loadingBgView = new CLXFilpedView;
    m_loadingView = new LoadingView(m_loadingBgView);
    m_detailBox->addWidget(m_loadingBgView);
    m_rightScrollView = new CLXScrollView;
    m_rightTableView = new CLXCustomTableView;
    m_rows = new CLXShareListModel(this);
    m_rightTableView->setModel(m_rows);
    // The table's row height matches the cell's fixed height.
    m_rightTableView->setRowHeight(CLXShareRightTableCellView::kHeight);
    // As the view source, this controller builds the row widgets in viewForRow.
    m_rightTableView->setViewSource(this);
    m_rightTableView->setListener(this);
    m_rightTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_rightScrollView->setDocumentView(m_rightTableView);
    m_rightScrollView->setListener(m_rightTableView);
    m_detailBox->addWidget(m_rightScrollView);
    m_noDataView = new CLXFilpedView;
    m_noDataImage = new QLabel(m_noDataView);
    m_noDataImage->setAlignment(Qt::AlignCenter);
    m_noDataText = new CLXCanClickText(m_noDataView);
    m_detailBox->addWidget(m_noDataView);

    // These tags are what switchView tests: 101 means own shares, and anything else means starred
    // shares.
    m_myShareBtn->setTag(101);
    m_myCollectionBtn->setTag(102);
    for (CLXSelectedButton* tab : {m_myShareBtn, m_myCollectionBtn}) {
        tab->setEnterColor(SkinPalette(QStringLiteral("text_click_enterColor")),
                           SkinPalette(QStringLiteral("text_click_downColor")),
                           SkinPalette(QStringLiteral("text_normalColor")),
                           SkinPalette(QStringLiteral("text_click_normalColor")),
                           DesignFonts::font(QStringLiteral("Helvetica Neue"), 12), QString());
        tab->setTarget(this);
        tab->setAction("switchViewClicked");
    }
    m_myShareBtn->setIsSelect(true);
    m_myCollectionBtn->setIsSelect(false);
    m_separationLineView->setBackgroundColor(SkinPalette(QStringLiteral("line_windowColor")));
    m_topLineView->setBackgroundColor(SkinPalette(QStringLiteral("line_windowColor")));
    // The tool bar starts with Refresh only. placeScreen loads it again once it has a width.
    loadToolBar(false);
    retranslate();
    addObservers();
    placeScreen();

    // The rows point at the own list before any data arrives, matching the tab that starts
    // selected.
    m_rows->setRows(&m_myShareAryM);
    showDetail(Detail::Loading);
    // Both lists are requested at once, each marked as Loading, so switching tabs can show a list
    // that has already arrived without a new request.
    loadList(true);
    loadList(false);
}

CLXShareViewController::~CLXShareViewController()
{
    releaseData();
}

void CLXShareViewController::releaseData()
{
    CLXBaseViewController::releaseData();
}

void CLXShareViewController::setDisplayDelegate(CLXMainPageViewController* page)
{
    CLXBaseViewController::setDisplayDelegate(page);
}

void CLXShareViewController::releasePageData()
{
    // The model is pointed at nothing, so it cannot read the cleared lists.
    m_myShareAryM.clear();
    m_myCollectionAryM.clear();
    m_removals.clear();
    m_deleteProptViewDic.clear();
    m_shareOpenMenuCell = nullptr;
    if (m_rows)
        m_rows->setRows(nullptr);
}

void CLXShareViewController::addObservers()
{
    using namespace CloudHubNotification;
    // Each load result names its kind. listLoaded records it and redraws only if it belongs to the
    // shown tab.
    m_observers.add(ShareDriveFileSuccessed, [this](const Notification&) { listLoaded(true, true); });
    m_observers.add(ShareDriveFileErrored, [this](const Notification&) { listLoaded(true, false); });
    m_observers.add(CollectionShareDriveFileSuccessed, [this](const Notification&) { listLoaded(false, true); });
    m_observers.add(CollectionShareDriveFileErrored, [this](const Notification&) { listLoaded(false, false); });
    // A link made since the list was loaded joins it (the hub keeps it in its list).
    m_observers.add(AddShareNotification, [this](const Notification& n) {
        // Only a completed addition updates the list.
        if (n.userInfo.value(QStringLiteral("isComplete")).toBool())
            shareAdded();
    });
    // Delete replies are told apart by tab and by outcome.
    m_observers.add(DeleteShareSuccessed, [this](const Notification& n) { handleDeleteResult(n, true, true); });
    m_observers.add(DeleteShareErrored, [this](const Notification& n) { handleDeleteResult(n, true, false); });
    m_observers.add(DeleteCollectonShareSuccessed, [this](const Notification& n) { handleDeleteResult(n, false, true); });
    m_observers.add(DeleteCollectonShareErrored, [this](const Notification& n) { handleDeleteResult(n, false, false); });
    m_observers.add(QStringLiteral("change_all_language"), [this](const Notification&) {
        QPointer<CLXShareViewController> self(this);
        // The retitling runs on a later event-loop turn. The guard skips it if the page is gone.
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->retranslate();
        });
    });
}

void CLXShareViewController::retranslate()
{
    // Tab titles are re-measured, because widths follow the language. The second tab sits 10
    // pixels after the first, with the separator in the middle of the gap. For example, a first
    // tab 80 wide puts the second at 110 and the line at 105.
    m_myShareBtn->setButtonTitle(lt("ShareDetailControl_MyShareTips"));
    m_myCollectionBtn->setButtonTitle(lt("ShareDetailControl_FavoriteShareTips"));
    const QFont font = DesignFonts::font(QStringLiteral("Helvetica Neue"), 12);
    const auto widthOf = [&font](const QString& text) {
        return int(std::ceil(StringHelper::calcuTextBounds(text, font).width() + 2));
    };
    const int x = 20;
    const int y = (kTopBarHeight - 24) / 2;
    m_myShareBtn->setGeometry(x, y, widthOf(m_myShareBtn->buttonTitle()), 24);
    m_myCollectionBtn->setGeometry(x + m_myShareBtn->width() + 10, y, widthOf(m_myCollectionBtn->buttonTitle()), 24);
    m_separationLineView->setGeometry(x + m_myShareBtn->width() + 5, y + 6, 1, 12);
    m_myShareBtn->update();
    m_myCollectionBtn->update();
}

void CLXShareViewController::placeScreen()
{
    // The tool bar width is kept between 0 and 300 while leaving 260 pixels for the tabs. A width
    // of 500 gives 240, and 800 or more gives 300.
    const int barWidth = std::min(300, std::max(0, width() - 260));
    m_toolBarView->setGeometry(width() - barWidth, (kTopBarHeight - CLXToolBarView::buttonHeight) / 2, barWidth,
                               CLXToolBarView::buttonHeight);
    // The buttons are reloaded, because the tool bar's width may have changed.
    m_toolBarView->loadButtons(m_toolBarArr, this, false);
    m_topLineView->setGeometry(0, kTopBarHeight - 1, width(), 1);
    const QSize box = contentBox()->size();
    m_tableHeaderView->setGeometry(0, 0, box.width(), CLXShareTableHeaderView::kHeight);
    // The detail box fills the content box below the header, and its height is clamped at 0.
    m_detailBox->setGeometry(0, CLXShareTableHeaderView::kHeight, box.width(),
                             std::max(0, box.height() - CLXShareTableHeaderView::kHeight));
    const QSize d = m_detailBox->size();
    m_loadingView->setGeometry((d.width() - 60) / 2, (d.height() - 60) / 2 - 30, 60, 60);
    m_noDataImage->setGeometry((d.width() - 160) / 2, d.height() / 2 - 130, 160, 120);
    m_noDataText->setGeometry(40, d.height() / 2 + 4, std::max(0, d.width() - 80), 26);
    // The single table column spans the detail box's width.
    m_rightTableView->setColumnWidth(0, std::max(0, d.width()));
}

void CLXShareViewController::resizeEvent(QResizeEvent* event)
{
    CLXBaseViewController::resizeEvent(event);
    // Layout is skipped until the constructor has built the detail box.
    if (m_detailBox)
        placeScreen();
}

// ---------------------------------------------------------------- loading

bool CLXShareViewController::isMyShareTab() const
{
    // The selected tab is read from the own-shares tab button itself.
    return m_myShareBtn->isSelect();
}

QList<CLXDriveModelPtr>& CLXShareViewController::currentList()
{
    // Returns a reference: callers sort, check and remove rows in place.
    return isMyShareTab() ? m_myShareAryM : m_myCollectionAryM;
}

void CLXShareViewController::loadList(bool myShares)
{
    (myShares ? m_loadShareEnum : m_loadCollectionShareEnum) = Loading;
    CloudHubContent::getContentList(CLXCloudManager::singleton(),
                                    myShares ? ContentKind::ShareLinks : ContentKind::StarredShares);
}

void CLXShareViewController::listLoaded(bool myShares, bool succeeded)
{
    (myShares ? m_loadShareEnum : m_loadCollectionShareEnum) = succeeded ? Loaded : Failed;
    CLXCloudManager& hub = CLXCloudManager::singleton();
    QList<CLXDriveModelPtr>& copy = myShares ? m_myShareAryM : m_myCollectionAryM;
    copy = myShares ? hub.shareAry() : hub.collectionShareAry();
    // The other tab's result is only stored. It shows when that tab is selected.
    if (myShares != isMyShareTab())
        return;
    showCurrentList();
    // The tool bar follows what is checked in the rows that came.
    changeTableViewHeaderCheckBoxState();
}

void CLXShareViewController::shareAdded()
{
    // While the list loads, the load brings the new link itself.
    if (m_loadShareEnum == Loading)
        return;
    // The whole own list is taken again from the hub, which includes the new link.
    m_myShareAryM = CLXCloudManager::singleton().shareAry();
    if (!isMyShareTab())
        return;
    showCurrentList();
    changeTableViewHeaderCheckBoxState();
}

void CLXShareViewController::showCurrentList()
{
    // Loading shows the spinner. A non-empty list shows even after a failed load. An empty list
    // shows no-data, with a failure picture if the load failed.
    const int state = isMyShareTab() ? m_loadShareEnum : m_loadCollectionShareEnum;
    m_rows->setRows(&currentList());
    if (state == Loading) {
        showDetail(Detail::Loading);
        return;
    }
    if (!currentList().isEmpty()) {
        showDetail(Detail::List);
        return;
    }
    configNoDataViewIsNoInternet(state == Failed);
    showDetail(Detail::NoData);
}

void CLXShareViewController::showDetail(Detail detail)
{
    m_detail = detail;
    switch (detail) {
    case Detail::Loading:
        m_detailBox->setCurrentWidget(m_loadingBgView);
        // Only Loading returns before the end. Every other page stops the spinner.
        m_loadingView->startAnimation();
        return;
    case Detail::List:
        m_detailBox->setCurrentWidget(m_rightScrollView);
        // The list is reloaded every time it is shown, so it follows changed rows.
        reloadTable();
        break;
    case Detail::NoData: m_detailBox->setCurrentWidget(m_noDataView); break;
    }
    m_loadingView->endAnimation();
}

void CLXShareViewController::reloadTable()
{
    m_rows->reload();
    m_rightTableView->layoutRowViews();
}

void CLXShareViewController::configNoDataViewIsNoInternet(bool isNoInternet)
{
    // The retry text is the clickable part of the sentence. textView recognises a click on it by
    // comparing the link with this same text.
    const QString retry = lt("NOData_Failed_Retry");
    LabelImage::set(m_noDataImage,
        Bundle::imageNamed(isNoInternet ? QStringLiteral("nodata_failed") : QStringLiteral("nodata_share")));
    // With no failure, the text has no link, so clicking does nothing.
    m_noDataText->setNormalString(isNoInternet ? lt("NOData_Failed") + QStringLiteral(" ") + retry : lt("NOData_Share"),
                                  isNoInternet ? retry : QString(), QString(), QString(),
                                  SkinPalette(QStringLiteral("text_normalColor")),
                                  SkinPalette(QStringLiteral("text_click_normalColor")),
                                  SkinPalette(QStringLiteral("text_click_enterColor")),
                                  SkinPalette(QStringLiteral("text_click_downColor")),
                                  DesignFonts::font(QStringLiteral("Helvetica Neue"), 14));
    m_noDataText->setAlignment(Qt::AlignHCenter);
    m_noDataText->setDelegate(this);
}

bool CLXShareViewController::textView(CLXCanClickText*, const QString& link, int)
{
    if (link == lt("NOData_Failed_Retry")) {
        // The spinner shows while the current tab's list is requested again. The result comes back
        // through the load notifications.
        showDetail(Detail::Loading);
        CloudHubContent::getContentList(CLXCloudManager::singleton(),
                                        isMyShareTab() ? ContentKind::ShareLinks : ContentKind::StarredShares);
    }
    // The click is always reported as handled.
    return true;
}

void CLXShareViewController::reload(const CLXActionSender&)
{
    loadList(isMyShareTab());
    showDetail(Detail::Loading);
    // The header box is cleared, then immediately recomputed from the rows' check states on the
    // next call.
    m_tableHeaderView->checkBtn()->setState(0);
    changeTableViewHeaderCheckBoxState();
}

void CLXShareViewController::switchViewClicked(QObject* sender)
{
    auto* tab = qobject_cast<CLXSelectedButton*>(sender);
    // A sender that is not a tab button falls back to own shares.
    switchView(tab ? tab->tag() : 101);
}

void CLXShareViewController::switchView(int tag)
{
    const bool mine = tag == 101;
    // The header is switched first, so titles and arrows match the list that follows.
    m_tableHeaderView->setIsMyShare(mine);
    m_myShareBtn->setIsSelect(mine);
    m_myCollectionBtn->setIsSelect(!mine);
    m_myShareBtn->update();
    m_myCollectionBtn->update();
    showCurrentList();
    changeTableViewHeaderCheckBoxState();
}

// ---------------------------------------------------------------- check boxes and tool bar

void CLXShareViewController::loadToolBar(bool withRemoval)
{
    // Refresh is always present. When rows are checked, the removal button matching the tab is
    // added.
    m_toolBarArr = {int(FileActionType::Refresh)};
    if (withRemoval)
        m_toolBarArr << int(isMyShareTab() ? FileActionType::CancelLink : FileActionType::RemoveStarredShare);
    m_toolBarView->loadButtons(m_toolBarArr, this, false);
}

void CLXShareViewController::doSelectAll(CLXCheckButton* box)
{
    // Any non-zero state counts as on, including the partial state −1.
    const bool on = box->state() != 0;
    for (const auto& m : currentList())
        m->setCheckState(on ? 1 : 0);
    // The removal button is shown only when something is checked, so an empty list gets none.
    loadToolBar(on && !currentList().isEmpty());
    // The table is reloaded so every cell's check box picks up the new state.
    reloadTable();
}

void CLXShareViewController::changeTableViewHeaderCheckBoxState()
{
    const auto& list = currentList();
    // The header's state has three values: 0 for none checked, 1 for all checked, −1 for some. For
    // example, 2 of 5 checked gives −1, and an empty list gives 0.
    const qsizetype checked = std::count_if(list.begin(), list.end(), [](const auto& m) { return m->checkState() == 1; });
    const int state = checked == 0 ? 0 : (checked == list.size() ? 1 : -1);
    m_tableHeaderView->checkBtn()->setState(state);
    loadToolBar(checked > 0);
}

void CLXShareViewController::cellCheckButtonClick(QWidget* checkButton, int row)
{
    auto* box = qobject_cast<CLXCheckButton*>(checkButton);
    // The row indexes currentList directly, because the table's rows are that list.
    if (!box || row < 0 || row >= currentList().size())
        return;
    // The box's state after the click becomes the row's check state.
    currentList()[row]->setCheckState(box->state() == 1 ? 1 : 0);
    changeTableViewHeaderCheckBoxState();
}

void CLXShareViewController::shareCellCheckClick(CLXCheckButton* box, qint64 row)
{
    cellCheckButtonClick(box, int(row));
}

// ---------------------------------------------------------------- sort

void CLXShareViewController::tableViewSortClick(QObject* sender)
{
    auto* arrow = qobject_cast<CLXArrowButton*>(sender);
    if (!arrow)
        return;
    const QString identifier = arrow->objectName();
    // The clicked column is marked in the header before sorting.
    m_tableHeaderView->currentButtonClick(identifier);
    const bool mine = isMyShareTab();
    const bool ascending = arrow->isAscending();
    auto& list = currentList();
    // Each row's key once, then the rows in their keys' order.
    std::vector<std::pair<QVariant, CLXDriveModelPtr>> keyed;
    keyed.reserve(size_t(list.size()));
    for (const auto& m : list)
        keyed.emplace_back(sortKey(*m, identifier, mine), m);
    // A stable sort keeps equal keys in their old order. Descending swaps the arguments, which
    // moves invalid keys last instead of first.
    std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
        return ascending ? lessThan(a.first, b.first) : lessThan(b.first, a.first);
    });
    // The sorted rows are written back in place into the same-sized list that the model points at.
    for (qsizetype i = 0; i < list.size(); ++i)
        list[i] = keyed[size_t(i)].second;
    reloadTable();
}

// ---------------------------------------------------------------- rows

QWidget* CLXShareViewController::viewForRow(QWidget*, const QModelIndex& index, QWidget* reusable)
{
    const auto& list = currentList();
    // An out-of-range row gets no widget.
    if (index.row() < 0 || index.row() >= list.size())
        return nullptr;
    // A reused widget that is a share cell is refilled. Anything else gives a new cell.
    auto* cell = qobject_cast<CLXShareRightTableCellView*>(reusable);
    if (!cell)
        cell = new CLXShareRightTableCellView;
    cell->setCellRow(index.row());
    // The tab must be set before setDriveModel, which reads it.
    cell->setIsMyShare(isMyShareTab());
    cell->setDelegate(this);
    cell->setDriveModel(list.at(index.row()));
    return cell;
}

CLXShareRightTableCellView* CLXShareViewController::cellAt(int row) const
{
    return qobject_cast<CLXShareRightTableCellView*>(m_rightTableView->viewAtRow(row));
}

// ---------------------------------------------------------------- more menu

void CLXShareViewController::shareCellMoreClick(const CLXDriveModelPtr& model, CLXToolBarButton* button)
{
    cellViewMoreBtn(model, button);
}

void CLXShareViewController::cellViewMoreBtn(const CLXDriveModelPtr& item, QWidget* button)
{
    // Only one menu may be open at a time. An empty item or button opens nothing.
    if (m_isOpenMenu || !item || !button)
        return;
    // The row whose menu opens is selected, if it is still in the current list.
    const int row = int(currentList().indexOf(item));
    if (row >= 0)
        m_rightTableView->selectRowIndexes({row}, false);
    m_itemModel = item;
    // The more button is a child of its cell, so its parent is the cell the menu belongs to.
    QWidget* cell = button->parentWidget();
    m_shareOpenMenuCell = cell;
    // Own links offer cancel, details and copy. Starred shares offer remove and copy.
    const QList<int> entries = isMyShareTab()
                                   ? QList<int>{int(FileActionType::CancelLink), int(FileActionType::Detail),
                                                int(FileActionType::CopyLink)}
                                   : QList<int>{int(FileActionType::RemoveStarredShare), int(FileActionType::CopyLink)};
    auto* menu = new CLXMoreMenuView;
    menu->setEntries(entries, this, "menuItemClick");
    // The menu's right edge lines up with the button's bottom-right corner, mapped into page
    // coordinates.
    QPoint at = button->mapTo(this, button->rect().bottomRight());
    // Opens upward when the page's bottom leaves no room.
    const QPoint origin = CLXMoreMenuView::placement(QPoint(at.x() - menu->width(), at.y()), int(entries.size()), size());
    menu->move(origin);
    openMoreMenu(menu, cell);
}

void CLXShareViewController::menuItemClick(QObject* sender)
{
    auto* entry = qobject_cast<CLXMoreItem*>(sender);
    // The model is taken before the menu closes, because m_itemModel is reset right after.
    const CLXDriveModelPtr model = m_itemModel;
    if (m_isOpenMenu)
        removeMoreMenuViewAnimation();
    m_itemModel.reset();
    if (!entry || !model)
        return;
    switch (FileActionType(entry->actionType())) {
    case FileActionType::Detail:
        // Without a free alert host nothing opens.
        if (CLXAlertSuperView* host = freeAlertHost())
            shareAlertView()->showShareAlertViewWithSuperView(host, model, true);
        break;
    case FileActionType::CancelLink:
    // Both removals go through the confirming path, with this single row.
    case FileActionType::RemoveStarredShare: cancelShareLink(CLXActionSender::forItem(model)); break;
    case FileActionType::CopyLink: {
        QClipboard* clipboard = QGuiApplication::clipboard();
        // The clipboard is cleared first, so an empty link leaves it empty.
        clipboard->clear();
        if (!model->shareLink().isEmpty())
            clipboard->setText(model->shareLink());
        break;
    }
    default: break;
    }
}

// ---------------------------------------------------------------- banners

void CLXShareViewController::slidePrompt(QWidget* view, const QRect& to, bool thenRemove)
{
    // The duration is 500 ms scaled. For example, a scale of 0.5 gives 250 ms, and a result of 0
    // or less jumps straight to the end.
    const int ms = int(std::lround(500 * CLXAnimation::durationScale()));
    QPointer<QWidget> guard(view);
    // The end step sets the final geometry and, for removals, deletes the view. The guard skips it
    // if the view is already gone.
    const auto done = [guard, to, thenRemove] {
        if (!guard)
            return;
        guard->setGeometry(to);
        if (thenRemove)
            guard->deleteLater();
    };
    if (ms <= 0) {
        done();
        return;
    }
    // The animation is owned by the view and deleted when it stops. The view is also the finished
    // connection's context.
    auto* animation = new QPropertyAnimation(view, "geometry", view);
    animation->setDuration(ms);
    animation->setStartValue(view->geometry());
    animation->setEndValue(to);
    connect(animation, &QPropertyAnimation::finished, view, done);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void CLXShareViewController::addTipPromptCustomView(QWidget* view, bool isDeleteView)
{
    // The prompt is centred horizontally and slides from just above the box down to y 40.
    const QSize box = m_detailBox->size();
    const int x = (box.width() - view->width()) / 2;
    const QRect above(x, -view->height(), view->width(), view->height());
    const QRect shown(x, 40, view->width(), view->height());
    view->setParent(m_detailBox);
    view->setGeometry(above);
    view->show();
    view->raise();
    slidePrompt(view, shown, false);
    // Ordinary prompts leave after 1500 ms. Delete prompts stay up until handleDeleteResult
    // changes them.
    if (!isDeleteView) {
        QPointer<QWidget> guard(view);
        QPointer<CLXShareViewController> self(this);
        QTimer::singleShot(1500, this, [self, guard] {
            if (self && guard)
                self->removePromptView(guard);
        });
    }
}

void CLXShareViewController::removePromptView(QWidget* view)
{
    if (!view)
        return;
    // A prompt that is not inside the detail box is left to the base page.
    if (view->parentWidget() != m_detailBox)
        return CLXBaseViewController::removePromptView(view);
    // Up and out of the box, from where it is now.
    slidePrompt(view, QRect(view->x(), -view->height(), view->width(), view->height()), true);
}

// ---------------------------------------------------------------- removal

void CLXShareViewController::cancelShareLink(const CLXActionSender& sender)
{
    QList<CLXDriveModelPtr> shares;
    // Either the single row from the menu, or every checked row of the current tab.
    if (sender.isItem())
        shares << sender.item;
    else {
        for (const auto& m : currentList()) {
            if (m->checkState() == 1)
                shares << m;
        }
    }
    // Rows the server has no id for cannot be removed.
    shares.erase(std::remove_if(shares.begin(), shares.end(), [](const auto& m) { return !m || m->historyID().isEmpty(); }),
                 shares.end());
    if (shares.isEmpty())
        return;
    // Two or more rows select the plural texts.
    const bool many = shares.size() >= 2;
    QString title, text;
    if (isMyShareTab()) {
        title = lt(many ? "CWTitle_CancelShare1" : "CWTitle_CancelShare");
        text = lt(many ? "CWTip_CancelShare1" : "CWTip_CancelShare");
    } else if (japanese()) {
        title = lt(many ? "CWTitle_cancelCollectionLink1" : "CWTitle_cancelCollectionLink");
        text = lt(many ? "CWTip_cancelCollectionLink1" : "CWTip_cancelCollectionLink");
    } else {
        title = lt(many ? "CWTitle_cancelLinkItems" : "CWTitle_cancelLinkfile");
        text = lt(many ? "CWTip_cancelCollectionLink1" : "CWTip_cancelCollectionLink");
    }
    QPointer<CLXShareViewController> self(this);
    const bool mine = isMyShareTab();
    // A result of 0 is the first button, No. The page is checked again because it may have been
    // deleted while the alert was up.
    if (showAlertText(title, text, lt("Button_No"), lt("Button_Yes")) == 0 || !self)
        return;
    // The tab may have changed while the alert was up; the removal is the asked one's.
    if (mine != isMyShareTab())
        switchView(mine ? 101 : 102);
    doSureCancelLink(shares);
}

void CLXShareViewController::doSureCancelLink(const QList<CLXDriveModelPtr>& shares)
{
    // A Removal records the tab, the ids, and a key made by joining the ids in order. For example,
    // ids "a" and "b" give the key "ab".
    Removal removal;
    removal.isMyShare = isMyShareTab();
    for (const auto& m : shares) {
        removal.ids << m->historyID();
        removal.key += m->historyID();
    }
    CloudHubContent::deleteContent(CLXCloudManager::singleton(), shares,
                                   removal.isMyShare ? ContentKind::ShareLinks : ContentKind::StarredShares);
    const QString title = !removal.isMyShare && japanese() ? lt("MainTopTips_cancelStarredShareTips")
                                                           : lt("MainTopTips_cancleTips");
    removal.prompt = loadDeletePromtViewTitle(title);
    // A prompt already up for the same key, meaning the same ids in the same order, is removed
    // before the new one is stored.
    if (auto old = m_deleteProptViewDic.value(removal.key))
        removePromptView(old);
    m_deleteProptViewDic.insert(removal.key, removal.prompt);
    m_removals.append(removal);
}

void CLXShareViewController::handleDeleteResult(const Notification& notification, bool isMyShare, bool succeeded)
{
    // Only replies whose object is a map are handled.
    if (notification.object.metaType().id() != QMetaType::QVariantMap)
        return;
    const QVariantMap result = notification.object.toMap();
    const QString historyId = result.value(QStringLiteral("historyId")).toString();
    const int successed = result.value(QStringLiteral("successedCount")).toInt();
    const int total = result.value(QStringLiteral("totalCount")).toInt();
    const bool complete = result.value(QStringLiteral("isComplete")).toBool();
    // The removal this reply belongs to: the first under way that names the id exactly.
    int index = -1;
    for (int i = 0; i < m_removals.size(); ++i) {
        if (m_removals[i].isMyShare == isMyShare && m_removals[i].ids.contains(historyId)) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return;
    Removal& removal = m_removals[index];
    // The progress text is formatted with the success count and the total.
    const QString progress =
        formatText(!isMyShare && japanese() ? QStringLiteral("MainTopTips_DeleteStarredShareProgressTips")
                                            : QStringLiteral("MainTopTips_cancleLinkProgressTips"),
                   {successed, total});
    const QString key = removal.key;
    // Held as a QPointer, so a prompt that has already been deleted is skipped.
    QPointer<CLXPromptView> prompt = removal.prompt;
    // Once complete, the record is dropped, and later replies naming these ids match no removal of
    // this tab.
    if (complete)
        m_removals.removeAt(index);
    QPointer<CLXShareViewController> self(this);
    if (succeeded) {
        if (prompt)
            showDeleteCompleteStr(total < 2 ? lt("MainTopTips_cancleLinkSuccessed") : progress, complete, prompt);
        if (complete) {
            // The dictionary entry is dropped 400 ms later, but only if it still holds this prompt
            // and has not been replaced by a newer removal of the same key.
            QTimer::singleShot(400, this, [self, key, prompt] {
                if (self && self->m_deleteProptViewDic.value(key) == prompt)
                    self->m_deleteProptViewDic.remove(key);
            });
        }
        // 200 ms later, the last row with this id leaves the page's list, and every match leaves
        // the hub's list.
        QTimer::singleShot(200, this, [self, historyId, isMyShare] {
            if (!self)
                return;
            QList<CLXDriveModelPtr>& list = isMyShare ? self->m_myShareAryM : self->m_myCollectionAryM;
            for (qsizetype i = list.size() - 1; i >= 0; --i) {
                if (list[i]->historyID() == historyId) {
                    list.removeAt(i);
                    break;
                }
            }
            // The hub's list follows, so that a later visit shows the same rows.
            CLXDriveModelList& hubList = isMyShare ? CLXCloudManager::singleton().shareAry()
                                                   : CLXCloudManager::singleton().collectionShareAry();
            hubList.erase(std::remove_if(hubList.begin(), hubList.end(),
                                         [&](const auto& m) { return m && m->historyID() == historyId; }),
                          hubList.end());
            // For the other tab, only the lists change. Its redraw happens when that tab is shown.
            if (isMyShare != self->isMyShareTab())
                return;
            self->reloadTable();
            if (list.isEmpty()) {
                self->configNoDataViewIsNoInternet(false);
                self->showDetail(Detail::NoData);
            }
            self->changeTableViewHeaderCheckBoxState();
        });
        return;
    }
    // For failures, only the final reply with an id is acted on.
    if (!complete || historyId.isEmpty())
        return;
    // No successes shows the failure text. A partial success shows the progress as a completed
    // result.
    if (successed <= 0) {
        if (prompt)
            showDeleteFailedStr(lt("MainTopTips_cancleLinkFailed"), prompt);
        return;
    }
    if (prompt)
        showDeleteCompleteStr(progress, true, prompt);
    QTimer::singleShot(400, this, [self, key, prompt] {
        if (self && self->m_deleteProptViewDic.value(key) == prompt)
            self->m_deleteProptViewDic.remove(key);
    });
}
