/*
 * Runs a cloud drive page: one list model feeds both a table and a grid that share a selection
 * model, and the page keeps the count bar, thumbnails, drag and drop, uploads, downloads, banners,
 * star batches and menus around them. setDataSourAryM installs the rows and clears every check
 * mark. The selection is written into the models' check states, and the sort and the menus act on
 * those rows. Thumbnails load on a queue and come back through Dispatch::dispatchMain. Uploads
 * show an analysis row, count files on a background pass, then go one second later to the transfer
 * list and the manager. Star results arrive as notifications and advance the batches in
 * m_promptDic; releaseData, or the destructor, tears all of this down once.
 */
#include "ui/pages/CLXBaseViewController.h"

#include "CloudAPI/model/CLXUserHistoryTable.h"
#include "SoftUpdate/CLXLogManager.h"
#include "core/LocalizedText.h"
#include "core/ProviderDescriptor.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "core/TempHelper.h"
#include "hub/CLXCloudManager.h"
#include "platform/Bundle.h"
#include "ui/controls/CLXAnalysisEntity.h"
#include "ui/controls/CLXAnalysisViewController.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXArrowButton.h"
#include "ui/controls/CLXBottomPromptView.h"
#include "ui/controls/CLXCheckButton.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXOpenPanel.h"
#include "ui/controls/CLXPromptView.h"
#include "ui/controls/CLXScrollView.h"
#include "ui/controls/CLXTableHeaderView.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/InputBroadcast.h"
#include "ui/dialogs/CLXAlertSuperView.h"
#include "ui/dialogs/CLXAlertViewController.h"
#include "ui/dialogs/CLXMoveAlertViewController.h"
#include "ui/dialogs/CLXUploadAlertViewController.h"
#include "ui/folder/CLXFileTableCellView.h"
#include "ui/folder/CLXLowCloudItemView.h"
#include "ui/mainpage/CLXMainPageViewController.h"
#include "ui/share/CLXShareAlertViewController.h"
#include "ui/pages/CLXBlankDraggableCollectionView.h"
#include "ui/pages/CLXFileDetailView.h"
#include "ui/pages/CLXFileOperationTables.h"
#include "ui/pages/CLXMoreMenuView.h"
#include "ui/pages/CLXPageListModel.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QDrag>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPropertyAnimation>
#include <QScreen>
#include <QUrl>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>

using namespace std::chrono_literals;

namespace {

// Fills a format of the string tables ("%d", "%ld", "%@", "%%") with the values in order.
QString fillFormat(const QString& format, const QVariantList& values)
{
    // next counts the specifiers used so far. Each one takes the value at that position, so "%d of
    // %ld" with {2, 5} gives "2 of 5". A "%%" gives "%", and a '%' that ends the format is copied
    // as it is.
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // Plain characters, and a '%' with nothing after it, go to the output unchanged.
        if (c != u'%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        qsizetype j = i + 1;
        if (format.at(j) == u'%') {
            out += u'%';
            i = j;
            continue;
        }
        // Length letters, digits and '$' are skipped, so "%ld" and "%1$@" both reach their
        // conversion letter. The digits do not choose a value: values are still taken in order.
        while (j < format.size() && (format.at(j) == u'l' || format.at(j).isDigit() || format.at(j) == u'$'))
            ++j;
        if (j < format.size() && (format.at(j) == u'd' || format.at(j) == u'@' || format.at(j) == u'i'
                                  || format.at(j) == u'u')) {
            // A specifier with no value left yields empty text, and next still moves on.
            out += next < values.size() ? values.at(next).toString() : QString();
            ++next;
            i = j;
            continue;
        }
        // With any other conversion letter, only the '%' is written here. i is not advanced, so
        // the scanned characters are copied by the following passes: "%s" stays "%s".
        out += c;
    }
    return out;
}

// Looks the key up in the string tables, then fills its specifiers from values in order.
QString text(const char* key, const QVariantList& values = {})
{
    return fillFormat(LocalizedText(QString::fromLatin1(key)), values);
}

// Scales a duration by the animation factor and rounds to the nearest millisecond: 300 ms at a
// factor of 0.5 gives 150.
int scaledMs(int ms)
{
    return int(std::lround(ms * CLXAnimation::durationScale()));
}

// Returns the first widget under the window that has a direct child whose class is exactly
// CLXAlertSuperView. A subclass does not match, because the meta objects are compared directly. If
// none is found, the window itself is returned when such a child sits directly on it; otherwise
// the result is null.
QWidget* mainContentView(const QWidget* page)
{
    const QWidget* top = page->window();
    if (!top)
        return nullptr;
    // The main window's content: the widget that holds the alert hosts.
    for (QWidget* child : top->findChildren<QWidget*>()) {
        for (QObject* grandChild : child->children()) {
            if (grandChild->metaObject() == &CLXAlertSuperView::staticMetaObject)
                return child;
        }
    }
    for (QObject* child : top->children()) {
        if (child->metaObject() == &CLXAlertSuperView::staticMetaObject)
            return const_cast<QWidget*>(top);
    }
    return nullptr;
}

// askForPaths takes this as a plain int. Only FilesAndFolders asks the open panel to take a chosen
// folder as a whole.
enum PanelKind { FilesAndFolders, FilesOnly, FoldersOnly };

// An open panel. Picking files and folders at once: a chosen folder is taken as
// it is instead of being opened.
// The page's list: tells the page when a drag of its rows ended outside the program.
class PageTableView : public CLXCustomTableView {
public:
    // Set by the page. It is called after a drag of rows that neither a drop target inside the
    // program accepted nor ended over one of its windows.
    std::function<void()> endedOutside;

protected:
    // Keeps the drag so startDrag can read its target once the base call has returned.
    void dragWillStart(QDrag* drag) override { m_drag = drag; }
    void startDrag(Qt::DropActions supportedActions) override
    {
        // The lines below read the drag's outcome, so they run only after the base call returns.
        CLXCustomTableView::startDrag(supportedActions);
        // The drag counts as inside the program if a target took it, or if the cursor is over a
        // top-level window of the application. When the drag object is already gone, only the
        // cursor test is left.
        const bool inProgram = (m_drag && m_drag->target()) || QApplication::topLevelAt(QCursor::pos());
        // Cleared so that a later drag never reads this one's target.
        m_drag = nullptr;
        if (!inProgram && endedOutside)
            endedOutside();
    }

private:
    // Guarded, so a deleted drag reads as null instead of a dead pointer.
    QPointer<QDrag> m_drag;
};

} // namespace

// ---------------------------------------------------------------- the manager's reports

class CLXBaseViewController::DriveDelegateBridge : public CLXDriveDelegate {
public:
    // Forwards the manager's reports to the page. The page is held by QPointer, so reports that
    // arrive after the page is destroyed are dropped.
    explicit DriveDelegateBridge(CLXBaseViewController* page) : m_page(page) { }
    void loadDriveDataFail(const QVariantList& list, DriveEvent event) override
    {
        if (m_page)
            m_page->loadDriveDataFail(list, event);
    }
    void loadDriveComplete(const QVariantList& list, DriveEvent event) override
    {
        if (m_page)
            m_page->loadDriveComplete(list, event);
    }
    void iCloudLoginSuccessCompleteWithCloudEntity() override
    {
        if (m_page)
            m_page->iCloudLoginSuccessCompleteWithCloudEntity();
    }
    void driveBatchRequestWithSuccess(const QVariantMap& report, bool isComplete) override
    {
        if (m_page)
            m_page->driveBatchRequestWithSuccess(report, isComplete);
    }
    void driveBatchRequestWithFail(const QVariantMap& report, bool isComplete) override
    {
        if (m_page)
            m_page->driveBatchRequestWithFail(report, isComplete);
    }

private:
    // Cleared by Qt when the page is destroyed, which is what each forwarding method checks.
    QPointer<CLXBaseViewController> m_page;
};

// One upload being prepared: its row in the analysis list (kept alive by the list,
// touched on the main thread only) and the rows the background pass makes.
struct CLXBaseViewController::Analysis {
    // Weak, so the analysis row may leave the list before the background pass ends. Each update
    // then finds nothing and is skipped.
    std::weak_ptr<CLXAnalysisEntity> entity;
    // Filled by prepareUploadRows on the background thread, then moved out on the main thread in
    // handOffUploads.
    DriveItemList uploads;
};

// ---------------------------------------------------------------- creation and teardown

CLXBaseViewController::CLXBaseViewController(QObject* delegate, QWidget* parent)
    : QWidget(parent), nc(NotificationCenter::defaultCenter()), m_delegate(delegate)
{
    // The hub observes the favourite results before any page does.
    CLXCloudManager::singleton();
    // The bridge is made once here. The manager is only pointed at it in becomeManagerDelegate,
    // just before each upload or download.
    m_driveDelegate = std::make_shared<DriveDelegateBridge>(this);

    m_contentBox = new QWidget(this);
    m_tableViewHeaderView = new CLXTableHeaderView(m_contentBox);
    // The header's sort arrows call tableViewSortClick, which is named by its string.
    m_tableViewHeaderView->setTarget(this);
    m_tableViewHeaderView->setAction("tableViewSortClick");
    m_selectAllBtn = new CLXCheckButton(m_contentBox);

    // The list and the grid read the same model, so a sort or a new set of rows reaches both
    // views.
    m_listModel = new CLXPageListModel(this);
    m_tableViewScrollView = new CLXScrollView(m_contentBox);
    auto* table = new PageTableView;
    m_itemTableView = table;
    m_tableViewScrollView->setDocumentView(m_itemTableView);
    m_tableViewScrollView->setListener(m_itemTableView);
    // The table reads its rows from the shared model.
    m_itemTableView->setModel(m_listModel);
    m_itemTableView->setListener(this);
    m_itemTableView->setIsForbbien(true);
    // Fixed row height for every list row.
    m_itemTableView->setRowHeight(rowHeight);
    m_itemTableView->setDragEnabled(true);
    m_itemTableView->setAcceptDrops(true);
    m_itemTableView->setDragDropMode(QAbstractItemView::DragDrop);
    // Drops default to copying; a drop of local files becomes an upload through
    // tableViewAcceptDrop.
    m_itemTableView->setDefaultDropAction(Qt::CopyAction);
    m_itemTableView->setDropIndicatorShown(false);

    m_collectionView = new CLXBlankDraggableCollectionView(m_contentBox);
    m_collectionView->setModel(m_listModel);
    // The grid uses the table's selection model, so a selection made in one view is still there
    // after switching views.
    m_collectionView->setSelectionModel(m_itemTableView->selectionModel());
    m_collectionView->setListener(this);
    m_collectionView->hide();
    // Both views report a drag that ended outside through the same guarded callback, so a report
    // that comes after the page is gone does nothing.
    QPointer<CLXBaseViewController> self(this);
    auto outside = [self] {
        if (self)
            self->dragEndedOutside();
    };
    table->endedOutside = outside;
    m_collectionView->setOnDragEndedOutside(outside);

    m_loadingBox = new QWidget(m_contentBox);
    m_loadingBox->hide();
    // Made without a parent and then placed on the page. showDetailCountViewWithTotalCount parents
    // it again each time it is shown.
    m_detailCountView = new CLXBottomPromptView;
    m_detailCountView->setParent(this);
    m_detailCountView->hide();

    // Made without a parent; showAnalysisEntity places it into the main page's container when the
    // first upload is analysed.
    m_analysisViewController = new CLXAnalysisViewController;
    m_alertViewController = new CLXAlertViewController(this);
    m_moveAlertView = new CLXMoveAlertViewController(this);
    m_uploadAlertView = new CLXUploadAlertViewController(this);

    // The handlers capture a raw this. releaseBaseData removes every observer, and the destructor
    // makes sure it has run before the page goes.
    m_observers.add(CloudHubNotification::AddStarSuccessed, [this](const Notification& n) { addStarRecordsSuccessed(n); });
    m_observers.add(CloudHubNotification::AddStarErrored, [this](const Notification& n) { addStarRecordsFailed(n); });
    m_observers.add(CloudHubNotification::DeleteStarSuccessed,
                    [this](const Notification& n) { cancleStarRecordsSuccessed(n); });
    m_observers.add(CloudHubNotification::DeleteStarErrored,
                    [this](const Notification& n) { cancleStarRecordsFailed(n); });

    // The menus close when the pointer leaves them, on a scroll and on a press elsewhere.
    m_observers.add(InputBroadcast::globalMouseMove, [this](const Notification& n) {
        // Only matters while the more menu is open. The menu closes once the pointer is over
        // neither the menu nor the widget that opened it.
        if (!m_isOpenMenu || !m_moreMenu)
            return;
        const InputEvent event = n.object.value<InputEvent>();
        if (!event.isOver(m_moreMenu) && !event.isOver(m_openMenuOwner))
            removeMoreMenuViewAnimation();
    });
    // A scroll closes the more menu (when open) and the right-click menu.
    m_observers.add(InputBroadcast::globalMouseScrollWheel, [this](const Notification&) {
        if (m_isOpenMenu)
            removeMoreMenuViewAnimation();
        removeRightKeyMenuViewAnimation();
    });
    // A press is tested in the right-click menu's own coordinates. A press inside the menu keeps
    // it open; any other press closes it.
    m_observers.add(InputBroadcast::globalMouseDown, [this](const Notification& n) {
        if (!m_rightKeyMenu)
            return;
        const QPoint at = n.object.value<InputEvent>().globalPosition.toPoint();
        if (!m_rightKeyMenu->rect().contains(m_rightKeyMenu->mapFromGlobal(at)))
            removeRightKeyMenuViewAnimation();
    });

    // Thumbnails load on their own queue. setDataSourAryM and every new visible range cancel what
    // is queued on it.
    m_queue = OperationQueue::create(QStringLiteral("page thumbnails"), thumbnailJobs);
    // Lays out the child views for the page's current size.
    placeViews();
}

CLXBaseViewController::~CLXBaseViewController()
{
    // releaseData may already have torn the page down. m_released keeps the teardown from running
    // twice.
    if (!m_released)
        releaseBaseData();
    // The analysis list may sit in the main page's container; it is the page's.
    delete m_analysisViewController.data();
}

void CLXBaseViewController::setDisplayDelegate(CLXMainPageViewController* page)
{
    setDisplayDelegate(static_cast<QObject*>(page));
}

// Runs once. The page's own data is released first, then the shared parts in releaseBaseData.
void CLXBaseViewController::releaseData()
{
    if (m_released)
        return;
    releasePageData();
    releaseBaseData();
}

void CLXBaseViewController::releaseBaseData()
{
    // Set first, so the destructor will not release a second time.
    m_released = true;
    // Observers go first, so no star or input report reaches a page that is half torn down.
    m_observers.removeAll();
    delete m_moveAlertView;
    m_moveAlertView = nullptr;
    delete m_uploadAlertView;
    m_uploadAlertView = nullptr;
    delete m_shareAlertView;
    m_shareAlertView = nullptr;
    // Copies by transfer stop reporting to a page that goes.
    for (auto it = m_copyObservations.cbegin(); it != m_copyObservations.cend(); ++it)
        it.value()->removeObserver(it.key());
    m_copyObservations.clear();
    // A rename in progress is ended before its model is reset below.
    endNameEdit();
    m_renameDriveModel.reset();
    m_newDriveModel.reset();
    removeRightKeyMenuViewAnimation();
    // The more menu is deleted at once here, not later. m_isOpenMenu is cleared without the enable
    // notification that removeMoreMenuViewAnimation posts.
    if (m_moreMenu)
        delete m_moreMenu.data();
    m_isOpenMenu = false;
    // Queued thumbnail loads are dropped. A load already running reaches the page only through its
    // guarded pointer.
    if (m_queue)
        m_queue->cancelAllOperations();
    m_currentModel.reset();
    m_baseManager.reset();
    m_doubleDriveModel.reset();
    // Pending star batches are forgotten. Their delayed removals check the page before touching
    // the map.
    m_promptDic.clear();
}

// ---------------------------------------------------------------- layout

void CLXBaseViewController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeViews();
}

void CLXBaseViewController::placeViews()
{
    // Clamped so the content box never gets a negative height: with a page 30 high and a 50 high
    // top bar, top is 30 and the content box is 0 high.
    const int top = std::min(topBarHeight(), height());
    // A side panel of the subclass takes the right-hand part.
    const int w = std::max(0, width() - rightReservedWidth());
    m_contentBox->setGeometry(0, top, w, height() - top);
    const int boxHeight = m_contentBox->height();
    const int header = CLXTableHeaderView::headerHeight;
    m_tableViewHeaderView->setGeometry(0, 0, w, header);
    // A 16 by 16 box, 12 from the left and centred in the header: a 32 high header puts it at y 8.
    m_selectAllBtn->setGeometry(12, (header - 16) / 2, 16, 16);
    // The list sits below the header and leaves the count bar's height free at the bottom; its
    // height is never below 0.
    const QRect body(0, header, w, std::max(0, boxHeight - header - countBarHeight));
    m_tableViewScrollView->setGeometry(body);
    // The list's columns start where the header's titles do.
    const auto starts = m_tableViewHeaderView->columnStarts();
    // Each column is as wide as the gap between two successive title starts. With starts[1..3] at
    // 300, 400 and 520, the name column is 300 wide, size is 100 and date is 120.
    m_itemTableView->setColumnWidth(CLXDriveListModel::NameColumn, int(starts[1]));
    m_itemTableView->setColumnWidth(CLXDriveListModel::SizeColumn, int(starts[2] - starts[1]));
    m_itemTableView->setColumnWidth(CLXDriveListModel::DateColumn, int(starts[3] - starts[2]));
    // The grid starts at the top of the content box, because the header is hidden in grid mode.
    m_collectionView->setGeometry(0, 0, w, std::max(0, boxHeight - countBarHeight));
    m_loadingBox->setGeometry(body);
    // The bar is placed only while it is the page's child.
    if (m_detailCountView->parentWidget() == this)
        m_detailCountView->setGeometry(0, height() - countBarHeight, countBarWidth(), countBarHeight);
    // m_detailShift is how far the panel has slid in from the right edge. On a 1000 wide page a
    // shift of 300 puts it at x 700, and 0 leaves it just outside the page.
    if (m_detailView)
        m_detailView->setGeometry(width() - m_detailShift, top, CLXFileDetailView::panelWidth, height() - top);
}

void CLXBaseViewController::setCurSelectView(int view)
{
    // 0 is the list; any other value is the grid.
    m_curSelectView = view;
    const bool grid = view != 0;
    m_collectionView->setVisible(grid);
    m_tableViewScrollView->setVisible(!grid);
    m_tableViewHeaderView->setVisible(!grid);
    m_selectAllBtn->setVisible(!grid);
    // The grid reloads when shown; the list is marked for refresh and loads the images of its
    // visible rows.
    if (grid)
        m_collectionView->reloadData();
    else {
        m_itemTableView->setRefresh(true);
        m_itemTableView->showVisibleRextPhoto();
    }
}

QLabel* CLXBaseViewController::detailCountTitle() const
{
    // The count bar's text label, which showDetailCountViewWithTotalCount fills.
    return m_detailCountView->titleField();
}

void CLXBaseViewController::setDataSourAryM(const QList<CLXDriveModelPtr>& rows)
{
    // Queued loads belong to the old rows. The handles, keyed by model address, are cleared with
    // them.
    m_queue->cancelAllOperations();
    m_thumbnailOps.clear();
    m_dataSourAryM = rows;
    m_listModel->setRows(rows);
    for (const auto& m : rows) {
        // Every new row starts unchecked. The empty selection below then resets the check button,
        // the selected count and the drag flags.
        if (m)
            m->setCheckState(0);
    }
    selectRowIndexes({});
    m_itemTableView->setRefresh(true);
    m_itemTableView->showVisibleRextPhoto();
    // The grid is reloaded only when it is the view on show.
    if (m_curSelectView != 0)
        m_collectionView->reloadData();
}

// Only visible cells are touched; cells made later read their model's state when they are built.
void CLXBaseViewController::reloadViews()
{
    // The rows show their items' marks (the selection set them) and greyed looks (a
    // pop-up or an operation set them), whatever they were when the rows were filled.
    for (auto* row : m_itemTableView->viewport()->findChildren<CLXFileTableCellView*>()) {
        if (row->isVisible())
            row->showModelState();
    }
    // Both viewports repaint so the list and the grid show the new marks.
    m_itemTableView->viewport()->update();
    m_collectionView->viewport()->update();
}

// ---------------------------------------------------------------- list reports and selection

void CLXBaseViewController::tableViewSingleClick(CLXCustomTableView* tableView, qint64 row)
{
    // The row's existing cell; none is made for it.
    m_selectedCell = tableView && row >= 0 && row <= INT_MAX ? tableView->viewAtRow(int(row)) : nullptr;
    // An out-of-range row keeps the previous current model, and the detail view is still updated
    // with it.
    if (row >= 0 && row < m_dataSourAryM.size())
        m_currentModel = m_dataSourAryM.at(row);
    // The detail view follows the clicked row's model.
    configDetailViewWith(m_currentModel);
}

void CLXBaseViewController::tableViewDoubleClick(CLXCustomTableView*, qint64 row)
{
    // Goes through the grid's double-click handler, so both views act the same on a double click.
    if (row >= 0 && row < m_dataSourAryM.size())
        collectionViewDoubleClick(m_dataSourAryM.at(row));
}

void CLXBaseViewController::tableViewRightDownrow(CLXCustomTableView* tableView, qint64 row)
{
    // Rows out of range are ignored. Otherwise only the clicked row is selected, and it then
    // becomes the current row as on a single click.
    if (row < 0 || row >= m_dataSourAryM.size())
        return;
    m_itemTableView->selectRowIndexes({int(row)}, false);
    tableViewSingleClick(tableView, row);
}

void CLXBaseViewController::selectRowIndexes(const CLXIndexSet& indexes)
{
    // Worked case with 5 rows and indexes {1, 3}: rows 1 and 3 are checked and n is 2. A duplicate
    // index counts once, and indexes below 0 or past the last row mark nothing.
    int n = 0;
    qsizetype at = 0;
    // indexes is ascending: one pass marks every row.
    for (qsizetype j = 0; j < m_dataSourAryM.size(); ++j) {
        while (at < indexes.size() && indexes.at(at) < j)
            ++at;
        const bool selected = at < indexes.size() && indexes.at(at) == j;
        if (const auto& m = m_dataSourAryM.at(j)) {
            // Only rows whose state differs are written.
            if (m->checkState() != (selected ? 1 : 0))
                m->setCheckState(selected ? 1 : 0);
        }
        n += selected ? 1 : 0;
    }
    // Dragging out and dropping are allowed only while at least one row is selected.
    m_itemTableViewcanDrag = m_itemTableViewcanDrop = n >= 1;
    // The check button shows 1 when all rows are selected, -1 when some are and 0 when none are.
    if (n >= 1)
        m_selectAllBtn->setState(n == m_dataSourAryM.size() ? 1 : -1);
    else
        m_selectAllBtn->setState(0);
    // The table learns the count, and the views and check buttons follow.
    m_itemTableView->setSelectedCount(n);
    reloadViews();
    changeCheckButtonState();
}

CLXIndexSet CLXBaseViewController::selectedItems() const
{
    // The grid's selection is used, and it is shared with the table.
    CLXIndexSet rows = m_collectionView->selectionIndexes();
    // Rows at or past the row count are dropped, so selectedModels can index m_dataSourAryM
    // directly.
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int r) { return r >= m_dataSourAryM.size(); }),
               rows.end());
    return rows;
}

QList<CLXDriveModelPtr> CLXBaseViewController::selectedModels() const
{
    QList<CLXDriveModelPtr> models;
    // The models come back in the order of the selection's indexes.
    for (int row : selectedItems())
        models << m_dataSourAryM.at(row);
    return models;
}

// ---------------------------------------------------------------- sorting

void CLXBaseViewController::tableViewSortClick(QObject* sender)
{
    // Only a click on an arrow button sorts.
    auto* arrow = qobject_cast<CLXArrowButton*>(sender);
    if (!arrow)
        return;
    const QString identifier = arrow->objectName();
    // The header moves its arrow marks to the clicked column.
    m_tableViewHeaderView->currentButtonClick(identifier);
    const bool ascending = arrow->isAscending();
    enum class Key { Name, Date, Size, Extension, Other } key = Key::Other;
    // The arrow's object name picks the key; "size" and "fileSize" sort the same way.
    if (identifier == QLatin1String("name"))
        key = Key::Name;
    else if (identifier == QLatin1String("date"))
        key = Key::Date;
    else if (identifier == QLatin1String("size") || identifier == QLatin1String("fileSize"))
        key = Key::Size;
    else if (identifier == QLatin1String("extension"))
        key = Key::Extension;
    if (key == Key::Other)
        return; // a column of a subclass (the search list's source) is the subclass's to sort
    // A null model sorts before any real one, and two nulls are equal. A descending sort swaps the
    // arguments, so nulls go last.
    auto less = [key](const CLXDriveModelPtr& a, const CLXDriveModelPtr& b) {
        if (!a || !b)
            return !a && b;
        switch (key) {
        // Case-sensitive, so "Zeta" comes before "alpha".
        case Key::Name: return QString::compare(a->fileName(), b->fileName(), Qt::CaseSensitive) < 0;
        // Dates compare as their text, so the order follows the form of that text.
        case Key::Date: return a->lastModifiedDateString() < b->lastModifiedDateString();
        case Key::Size: return a->fileSize() < b->fileSize();
        case Key::Extension: return a->extension() < b->extension();
        case Key::Other: break;
        }
        return false;
    };
    m_listModel->sortRows([&](const CLXDriveModelPtr& a, const CLXDriveModelPtr& b) {
        return ascending ? less(a, b) : less(b, a);
    });
    // The page's array is read back from the model, so row numbers agree again in both.
    m_dataSourAryM = m_listModel->models();
    reloadViews();
    m_itemTableView->setRefresh(true);
    m_itemTableView->showVisibleRextPhoto();
}

// ---------------------------------------------------------------- count bar

QString CLXBaseViewController::detailCountText(int total, int folders, int selected, const QString& sizeText)
{
    // Files are the items that are not folders.
    const int files = total - folders;
    QString line;
    // A selection takes precedence over the folder and file breakdown. Otherwise, with total 5 and
    // folders 2, files is 3 and the line is ToolBar_FolderFile4 with {5, 2, 3}.
    if (selected == 1)
        line = text("ToolBar_Count4", {1, total});
    else if (selected >= 2)
        line = text("ToolBar_Count5", {selected, total});
    else if (folders == 1 && files == 1)
        line = text("ToolBar_FolderFile1", {total, 1, 1});
    else if (folders >= 2 && files == 1)
        line = text("ToolBar_FolderFile2", {total, folders, 1});
    else if (folders == 1 && files >= 2)
        line = text("ToolBar_FolderFile3", {total, 1, files});
    else if (folders >= 2 && files >= 2)
        line = text("ToolBar_FolderFile4", {total, folders, files});
    else if (folders == 1 && files == 0)
        line = text("ToolBar_Folder1", {total, 1});
    else if (folders >= 2 && files == 0)
        line = text("ToolBar_Folder2", {total, folders});
    else if (folders == 0 && files == 1)
        line = text("ToolBar_File1", {total, 1});
    else if (folders == 0 && files >= 2)
        line = text("ToolBar_File2", {total, files});
    else
        line = text("NoData_NoItem");
    // A size that is empty or "--" is left off the line.
    if (!sizeText.isEmpty() && sizeText != QLatin1String("--"))
        line += text("ToolBar_TotalSize", {sizeText});
    return line;
}

void CLXBaseViewController::showDetailCountViewWithTotalCount(int total, int folders, int selected,
                                                              const QString& sizeText)
{
    QLabel* title = detailCountTitle();
    title->setText(detailCountText(total, folders, selected, sizeText));
    // The label's text colour comes from the skin.
    QPalette p = title->palette();
    p.setColor(QPalette::WindowText, SkinPalette(QStringLiteral("text_explainColor")));
    title->setPalette(p);
    m_detailCountView->setIsCountView(true);
    // Detaching and attaching the bar again puts it back on the page even when it was parented
    // elsewhere. Setting a parent hides a widget, so it is shown and raised again afterwards.
    m_detailCountView->setParent(nullptr);
    m_detailCountView->setParent(this);
    m_detailCountView->setGeometry(0, height() - countBarHeight, countBarWidth(), countBarHeight);
    m_detailCountView->show();
    m_detailCountView->raise();
}

int CLXBaseViewController::countBarWidth() const
{
    // Its line stays whole beside the transfer or task list instead of running under it.
    return std::max(0, width() - std::max(rightReservedWidth(), m_coveredRight));
}

void CLXBaseViewController::setCoveredRight(int width)
{
    // Nothing to do when the covered width is unchanged.
    if (m_coveredRight == width)
        return;
    m_coveredRight = width;
    // The new width applies at once only while the bar is on the page.
    if (m_detailCountView->parentWidget() == this)
        m_detailCountView->setGeometry(0, height() - countBarHeight, countBarWidth(), countBarHeight);
}

void CLXBaseViewController::closeDetailCountView()
{
    // Guarded, because the bar may be gone before the animation ends.
    QPointer<CLXBottomPromptView> bar = m_detailCountView;
    const QRect from = bar->geometry();
    // The bar slides down by its own height and is hidden at the end. The next show sets its
    // geometry again.
    const QRect to = from.translated(0, from.height());
    // The animation is the bar's child and deletes itself when it stops.
    auto* animation = new QPropertyAnimation(bar, "geometry", bar);
    animation->setDuration(scaledMs(300));
    animation->setStartValue(from);
    animation->setEndValue(to);
    connect(animation, &QPropertyAnimation::finished, bar, [bar] {
        if (bar)
            bar->hide();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// ---------------------------------------------------------------- thumbnails

void CLXBaseViewController::loadingCollectionThumbnilImage(CLXRowRange, CLXRowRange newRange)
{
    // The old range is not needed: the queue drops everything it had, and only the new range is
    // loaded.
    if (m_dataSourAryM.isEmpty())
        return;
    m_queue->cancelAllOperations();
    // The end is clamped to the row count: with 100 rows, location 95 and length 10, rows 95 to 99
    // load.
    const qint64 end = std::min<qint64>(m_dataSourAryM.size(), qint64(newRange.location + newRange.length));
    for (qint64 row = qint64(newRange.location); row < end; ++row) {
        const auto& m = m_dataSourAryM.at(row);
        // Rows that already have their image are skipped.
        if (m && !m->isLoad())
            loadImage(m, int(row));
    }
}

void CLXBaseViewController::loadImage(const CLXDriveModelPtr& model)
{
    // -1 means no row hint; thumbnailArrived then looks the row up.
    loadImage(model, -1);
}

void CLXBaseViewController::loadImage(const CLXDriveModelPtr& model, int rowHint)
{
    if (!model)
        return;
    // A load for this model that is queued or running is not started a second time.
    if (const auto running = m_thumbnailOps.value(model.get()).lock();
        running && !running->isCancelled() && !running->isFinished())
        return;
    QPointer<CLXBaseViewController> self(this);
    // The manager is held by the block, so it stays alive through the load even if the page lets
    // go of it.
    const std::shared_ptr<CLXBaseManager> manager = managerForItem(model);
    m_thumbnailOps[model.get()] = m_queue->addOperationWithBlock([self, manager, model, rowHint] {
        // loadingImage 0: nothing has been asked. The block marks it 1 and reads the local store,
        // and goes on only if that leaves it at 2. 2: the data is already there.
        switch (model->loadingImage()) {
        case 0:
            if (!manager)
                return;
            model->setLoadingImage(1);
            manager->matchingSqlite(model, 1);
            if (model->loadingImage() != 2)
                return;
            break;
        case 2: break;
        default: return; // a request is under way
        }
        // The image is the thumbnail bytes followed by the contents of the file at thumbnilPath,
        // when that file exists.
        QByteArray bytes = model->thumbnilData();
        if (bytes.isEmpty())
            return;
        const QString rest = model->thumbnilPath();
        if (!rest.isEmpty() && QFileInfo::exists(rest)) {
            QFile file(rest);
            if (file.open(QIODevice::ReadOnly))
                bytes += file.readAll();
        }
        QImage picture;
        if (!picture.loadFromData(bytes))
            return;
        QImage scaled;
        // scalingImage returns encoded bytes, which are decoded again into the shown image.
        if (!scaled.loadFromData(TempHelper::scalingImage(picture, thumbnailLength)))
            return;
        // The model is updated on the main thread even when the page is gone; the row is refreshed
        // only if the page still exists.
        Dispatch::dispatchMain([self, model, scaled, rowHint] {
            model->setIConimage(scaled);
            model->setIsLoad(true);
            if (self)
                self->thumbnailArrived(model, rowHint);
        });
    });
}

void CLXBaseViewController::thumbnailArrived(const CLXDriveModelPtr& model, int rowHint)
{
    int row = rowHint;
    // The hint is trusted only while it still points at this model. After a sort moved the model
    // from row 4 to row 9, rowOf finds 9.
    if (row < 0 || row >= m_listModel->models().size() || m_listModel->models().at(row) != model)
        row = m_listModel->rowOf(model.get());
    // A model no longer in the list, where rowOf gives -1, refreshes nothing.
    if (row >= 0)
        m_listModel->rowsChanged(row, row);
}

// ---------------------------------------------------------------- drag and drop

bool CLXBaseViewController::tableViewValidateDrop(const QMimeData* data) const
{
    // A drag out of a file page is no upload.
    if (!data || data->hasFormat(CLXPageListModel::dragOutType()))
        return false;
    // Only drags that carry URLs can be dropped.
    return data->hasUrls();
}

bool CLXBaseViewController::tableViewAcceptDrop(const QMimeData* data)
{
    if (!tableViewValidateDrop(data))
        return false;
    // Only local files are uploaded; other URLs are dropped, and a drop with none left is refused.
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    if (paths.isEmpty())
        return false;
    // Without a manager or drive there is no provider, and the drop is accepted.
    const auto drive = m_baseManager ? m_baseManager->baseDrive() : nullptr;
    const ProviderDescriptor* provider = drive ? ProviderRegistry::find(drive->driveType()) : nullptr;
    // Social sources (Google Photos, Facebook) take no local files.
    if (provider && provider->socialSource) {
        showNotSupportTip();
        return false;
    }
    dropToCollectionViewOrTableViewWithAry(paths);
    return true;
}

void CLXBaseViewController::dropToCollectionViewOrTableViewWithAry(const QStringList& paths)
{
    // A drop uploads its paths the same way a chosen set of paths does.
    addItemsDelay(paths);
}

void CLXBaseViewController::dragCollectionViewOrTableViewToMac(const QVariantMap& info)
{
    // info's "url" holds the chosen folder; the selected rows are downloaded into it.
    downloadItems(selectedModels(), info.value(QStringLiteral("url")).toString());
}

void CLXBaseViewController::dragEndedOutside()
{
    // A drag counts only while rows are selected, as selectRowIndexes records.
    if (!m_itemTableViewcanDrag)
        return;
    QPointer<CLXBaseViewController> self(this);
    // The download runs 100 ms after the folder is chosen, and only if the page still exists.
    chooseDownloadFolder([self](const QString& folder) {
        Dispatch::dispatchAfter(100ms, [self, folder] {
            if (self)
                self->dragCollectionViewOrTableViewToMac({{QStringLiteral("url"), folder}});
        });
    });
}

void CLXBaseViewController::chooseDownloadFolder(std::function<void(const QString& folder)> chosen)
{
    QPointer<CLXBaseViewController> self(this);
    // A folder-only dialog that opens at the home folder and deletes itself when closed. On a
    // cancel, chosen is never called.
    auto* panel = new QFileDialog(window(), QString(), QDir::homePath());
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly, true);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    connect(panel, &QFileDialog::fileSelected, this, [self, chosen](const QString& folder) {
        if (self)
            chosen(folder);
    });
    panel->open();
}

// ---------------------------------------------------------------- uploads

CLXTransferReceiver* CLXBaseViewController::transferReceiver()
{
    // Null when the manager's transfer view is not a receiver; callers check for it.
    return dynamic_cast<CLXTransferReceiver*>(CLXCloudManager::singleton().transferViewController());
}

void CLXBaseViewController::becomeManagerDelegate()
{
    // After this the manager's reports reach the page through the bridge. It is called before each
    // upload and download.
    if (m_baseManager)
        m_baseManager->setDelegate(m_driveDelegate);
}

void CLXBaseViewController::askForPaths(int kind, const std::function<void(const QStringList&)>& chosen)
{
    QPointer<CLXBaseViewController> self(this);
    // The second argument is true only for FilesAndFolders.
    auto* panel = new CLXOpenPanel(window(), kind == FilesAndFolders);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    switch (kind) {
    case FoldersOnly:
        panel->setFileMode(QFileDialog::Directory);
        panel->setOption(QFileDialog::ShowDirsOnly, true);
        break;
    // FilesAndFolders and FilesOnly both pick existing files here.
    default: panel->setFileMode(QFileDialog::ExistingFiles); break;
    }
    connect(panel, &QDialog::accepted, this, [self, panel, chosen] {
        const QStringList paths = panel->selectedFiles();
        // An empty choice, or a page that is gone, calls nothing.
        if (self && !paths.isEmpty())
            chosen(paths);
    });
    panel->open();
}

void CLXBaseViewController::upload(const CLXActionSender&)
{
    QPointer<CLXBaseViewController> self(this);
    // Files and folders go to addItemsDelay 100 ms after the panel closes with a choice.
    askForPaths(FilesAndFolders, [self](const QStringList& paths) {
        Dispatch::dispatchAfter(100ms, [self, paths] {
            if (self)
                self->addItemsDelay(paths);
        });
    });
}

void CLXBaseViewController::uploadFile(QObject*)
{
    QPointer<CLXBaseViewController> self(this);
    askForPaths(FilesOnly, [self](const QStringList& paths) {
        Dispatch::dispatchAfter(100ms, [self, paths] {
            if (self)
                self->addItemsDelay(paths);
        });
    });
}

void CLXBaseViewController::uploadFolder(QObject*)
{
    QPointer<CLXBaseViewController> self(this);
    askForPaths(FoldersOnly, [self](const QStringList& paths) {
        Dispatch::dispatchAfter(100ms, [self, paths] {
            if (self)
                self->addItemsDelay(paths);
        });
    });
}

void CLXBaseViewController::uploadFileNeedAlertView(QObject*)
{
    // Set before the panel, so the upload dialog shown later knows whether folders were asked for.
    m_isFolder = false;
    QPointer<CLXBaseViewController> self(this);
    askForPaths(FilesOnly, [self](const QStringList& paths) {
        // These paths go to the upload dialog 300 ms after the choice, not straight to the upload.
        Dispatch::dispatchAfter(300ms, [self, paths] {
            if (self)
                self->addItemsNeedAlertView(paths);
        });
    });
}

void CLXBaseViewController::uploadFolderNeedAlertView(QObject*)
{
    m_isFolder = true;
    QPointer<CLXBaseViewController> self(this);
    askForPaths(FoldersOnly, [self](const QStringList& paths) {
        Dispatch::dispatchAfter(300ms, [self, paths] {
            if (self)
                self->addItemsNeedAlertView(paths);
        });
    });
}

QString CLXBaseViewController::analysisPromptText(const FolderCount& count)
{
    // Counts below 2, 0 included, use the Item_id_1 word.
    const QString countText = QStringLiteral("%1 %2").arg(count.itemCount).arg(
        LocalizedText(count.itemCount < 2 ? QStringLiteral("Item_id_1") : QStringLiteral("Item_id_2")));
    const QString sizeText = StringHelper::getFileSizeString(count.totalSize, 2);
    // Joined as: parsing text, the count with its word, the total-size title, then the size.
    return QStringLiteral("%1 %2, %3 %4")
        .arg(LocalizedText(QStringLiteral("PrepareItems_Parsing")), countText,
             LocalizedText(QStringLiteral("PrepareItems_TotalSize")), sizeText);
}

void CLXBaseViewController::recursionComputingFolderContent(FolderCount& count, const QString& folder,
                                                             const std::function<void(const FolderCount&)>& onFile)
{
    const QDir dir(folder);
    // Hidden and system entries are listed too; "." and ".." are not.
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : names) {
        // Any name containing ".DS_Store" is skipped, not only an exact match.
        if (name.contains(QStringLiteral(".DS_Store")))
            continue;
        const QString path = dir.filePath(name);
        struct stat info {};
        // lstat: a link is neither followed nor counted.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            continue;
        // Folders add nothing themselves; only regular files are counted. Other kinds, such as
        // links or sockets, are ignored.
        if (S_ISDIR(info.st_mode)) {
            recursionComputingFolderContent(count, path, onFile);
        } else if (S_ISREG(info.st_mode)) {
            count.totalSize += info.st_size;
            count.itemCount += 1;
            // onFile sees the running totals after each file.
            if (onFile)
                onFile(count);
        }
    }
}

void CLXBaseViewController::placeAnalysisList(QWidget* container)
{
    if (!container)
        return;
    // Top right of the container with a 20 margin: an 800 wide container and a 300 wide list give
    // x 480 and y 20.
    m_analysisViewController->move(container->width() - m_analysisViewController->width() - 20, 20);
}

std::shared_ptr<CLXAnalysisEntity> CLXBaseViewController::makeAnalysisEntity()
{
    auto entity = std::make_shared<CLXAnalysisEntity>();
    entity->setTitleName(LocalizedText(QStringLiteral("PrepareItems_Analysising")));
    // "-" stands in for the count and size until the background pass posts the first totals.
    entity->setPromptName(QStringLiteral("%1 %2, %3 %4")
                              .arg(LocalizedText(QStringLiteral("PrepareItems_Parsing")), QStringLiteral("-"),
                                   LocalizedText(QStringLiteral("PrepareItems_TotalSize")), QStringLiteral("-")));
    return entity;
}

void CLXBaseViewController::showAnalysisEntity(const std::shared_ptr<CLXAnalysisEntity>& entity)
{
    // The container comes from the display delegate, when it provides one.
    auto* display = dynamic_cast<CLXPageDisplayDelegate*>(m_displayDelegate.data());
    QWidget* container = display ? display->loadAnalysisView() : nullptr;
    // The list is placed into the container only the first time; later entities join the list that
    // is already there.
    if (container && !m_analysisViewController->parentWidget()) {
        container->raise();
        container->show();
        m_analysisViewController->setParent(container);
        m_analysisViewController->show();
    }
    // The entity is added to the list even when no container was found.
    m_analysisViewController->loadDataItem(entity);
    placeAnalysisList(container);
}

void CLXBaseViewController::removeAnalysisEntity(const std::shared_ptr<CLXAnalysisEntity>& entity)
{
    if (entity)
        m_analysisViewController->removeDataItem(entity);
    // The list is placed again even when entity is null.
    QWidget* container = m_analysisViewController->parentWidget();
    placeAnalysisList(container);
    // Once the last row is gone, the list is hidden and detached, and its container is hidden too.
    if (m_analysisViewController->dataAry().isEmpty() && container) {
        m_analysisViewController->hide();
        m_analysisViewController->setParent(nullptr);
        container->hide();
    }
}

DriveItemList CLXBaseViewController::prepareUploadRows(const QStringList& paths,
                                                       const std::weak_ptr<CLXAnalysisEntity>& entity)
{
    // Totals run across all paths together. The rows hold only the chosen paths themselves, not
    // the files inside the folders.
    FolderCount count;
    // The texts change at most every 50 ms: a folder of many files never floods the main queue.
    constexpr qint64 kProgressEveryMs = 50;
    QElapsedTimer sincePosted;
    // Each update goes to the main thread and is skipped once the analysis row is gone.
    auto post = [entity](const FolderCount& now) {
        Dispatch::dispatchMain([entity, now] {
            if (auto row = entity.lock()) {
                row->setItemCount(now.itemCount);
                row->setTotalSize(now.totalSize);
                row->setPromptName(analysisPromptText(now));
            }
        });
    };
    // The first update posts at once, later ones only 50 ms after the previous one. The final post
    // after the loop always carries the full totals.
    auto progress = [&](const FolderCount& now) {
        if (sincePosted.isValid() && sincePosted.elapsed() < kProgressEveryMs)
            return;
        sincePosted.start();
        post(now);
    };
    DriveItemList rows;
    const QImage folderImage = Bundle::imageNamed(QStringLiteral("def_folder_mac40"));
    for (const QString& path : paths) {
        struct stat info {};
        // A chosen link is not followed either: nothing outside the choice goes up.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0
            || !(S_ISDIR(info.st_mode) || S_ISREG(info.st_mode)))
            continue;
        const bool folder = S_ISDIR(info.st_mode);
        auto model = std::make_shared<CLXDriveModel>();
        model->setFileName(QFileInfo(path).fileName());
        model->setLocalPath(path);
        model->setIsFolder(folder);
        if (folder) {
            model->setTransferImage(folderImage);
        } else {
            // A file's type comes from its extension and picks its transfer image.
            const FileTypeCode code = TempHelper::getFileFormatWithExtension(QFileInfo(path).suffix());
            model->setFileTypeEnum(code);
            model->setTransferImage(TempHelper::loadFileTransferImage(code));
        }
        // For a folder this is the size of the folder entry itself, not of its contents.
        model->setFileSize(info.st_size);
        rows.push_back(model);
        if (folder) {
            recursionComputingFolderContent(count, path, progress);
        } else {
            count.totalSize += info.st_size;
            count.itemCount += 1;
            progress(count);
        }
    }
    post(count);
    return rows;
}

void CLXBaseViewController::addItemsDelay(const QStringList& paths)
{
    // The analysis outlives this call: the background block and the delayed hand-off both hold it.
    auto analysis = std::make_shared<Analysis>();
    const auto entity = makeAnalysisEntity();
    analysis->entity = entity;
    showAnalysisEntity(entity);

    // What the background pass needs, read here on the main thread.
    struct Target {
        QString parent, docwsID, driveID, driveType;
        int depth = 0;
    } target;
    target.parent = m_currentDriveID;
    target.docwsID = m_currentGetListPath;
    target.depth = m_doubleclickCount;
    if (const auto drive = m_baseManager ? m_baseManager->baseDrive() : nullptr) {
        target.driveID = drive->driveID();
        target.driveType = drive->driveType();
    }
    QPointer<CLXBaseViewController> self(this);
    const std::weak_ptr<CLXAnalysisEntity> weakEntity = entity;
    Dispatch::dispatchGlobal([self, analysis, weakEntity, paths, target] {
        analysis->uploads = prepareUploadRows(paths, weakEntity);
        for (const auto& item : analysis->uploads) {
            // Every row from prepareUploadRows was made as a CLXDriveModel.
            auto model = std::static_pointer_cast<CLXDriveModel>(item);
            model->setUploadParent(target.parent);
            model->setUploadDocwsID(target.docwsID);
            model->setDriveID(target.driveID);
            model->setDriveType(target.driveType);
            model->setCurViewCount(target.depth);
        }
        // The hand-off comes one second after the background pass ends, back on the main thread,
        // and only if the page still exists.
        Dispatch::dispatchAfter(1s, [self, analysis] {
            if (self)
                self->handOffUploads(analysis);
        });
    });
}

void CLXBaseViewController::handOffUploads(const std::shared_ptr<Analysis>& analysis)
{
    // The analysis row leaves even when nothing is to be uploaded.
    removeAnalysisEntity(analysis->entity.lock());
    // The rows are moved out, so the shared analysis no longer holds them.
    const DriveItemList uploads = std::move(analysis->uploads);
    if (uploads.empty())
        return;
    // The transfer list first, so it shows the rows before the manager starts them.
    if (auto* receiver = transferReceiver())
        receiver->addNewUploadAry(uploads);
    if (auto* display = dynamic_cast<CLXPageDisplayDelegate*>(m_displayDelegate.data()))
        display->showTransferTipViewWithCount(int(uploads.size()), false);
    // When m_doubleDriveModel is set, it is saved to the user's history table.
    if (m_doubleDriveModel) {
        if (auto table = CLXCloudManager::singleton().userTable())
            table->saveOperationRecords(m_doubleDriveModel);
    }
    if (!m_baseManager)
        return;
    if (const auto drive = m_baseManager->baseDrive()) {
        if (const ProviderDescriptor* provider = ProviderRegistry::find(drive->driveType())) {
            QString name;
            switch (provider->kind) {
            // Only these five kinds write a log line; other providers are not logged.
            case ProviderKind::GoogleDrive: name = QStringLiteral("GoogleDrive"); break;
            case ProviderKind::OneDrive: name = QStringLiteral("OneDrive"); break;
            case ProviderKind::Dropbox: name = QStringLiteral("Dropbox"); break;
            case ProviderKind::Box: name = QStringLiteral("Box"); break;
            case ProviderKind::PCloud: name = QStringLiteral("PCloud"); break;
            default: break;
            }
            if (!name.isEmpty())
                CLXLogManager::singleton().writeInfoLog(QStringLiteral("start upload ") + name);
        }
    }
    becomeManagerDelegate();
    // The manager is pointed at the page before the upload starts.
    m_baseManager->uploadItems(uploads);
}

// ---------------------------------------------------------------- dialogs

CLXAlertSuperView* CLXBaseViewController::freeAlertHost() const
{
    // Null when the main content view has no free host.
    return CLXAlertSuperView::takeFreeHost(mainContentView(this));
}

void CLXBaseViewController::addItemsNeedAlertView(const QStringList& paths)
{
    // Nothing happens with no paths, once the upload dialog is released, or when no host is free.
    if (paths.isEmpty() || !m_uploadAlertView)
        return;
    CLXAlertSuperView* host = freeAlertHost();
    if (!host)
        return;
    m_uploadAlertView->showUploadAlertViewWithSuperView(host, paths, m_isFolder, m_displayDelegate, this);
}

void CLXBaseViewController::chooseDestination(bool isMove, const QList<CLXDriveModelPtr>& items,
                                              std::function<void(const CLXDriveModelPtr& target)> chosen)
{
    CLXAlertSuperView* host = m_moveAlertView ? freeAlertHost() : nullptr;
    // With no dialog or no free host, chosen still gets an answer, with null.
    if (!host) {
        if (chosen)
            chosen(nullptr);
        return;
    }
    showMoveDestination(items, isMove, host, std::move(chosen));
}

// ---------------------------------------------------------------- alerts
QString CLXBaseViewController::formatText(const QString& key, const QVariantList& values)
{
    // Same filling as text(), for a key given as a QString.
    return fillFormat(LocalizedText(key), values);
}

void CLXBaseViewController::showAlertText(const QString& title, const QString& detail, const QString& button)
{
    // The alert is dropped when no host is free.
    CLXAlertSuperView* host = CLXAlertSuperView::takeFreeHost(mainContentView(this));
    if (!host)
        return;
    m_alertViewController->showAlertTextWithAlertSubTextWithAlertButtonWithSuperView(title, detail, button, host);
}

int CLXBaseViewController::showAlertText(const QString& title, const QString& detail, const QString& cancel,
                                         const QString& ok)
{
    CLXAlertSuperView* host = CLXAlertSuperView::takeFreeHost(mainContentView(this));
    // 0 when no host is free; otherwise the alert controller's answer.
    if (!host)
        return 0;
    return m_alertViewController->showAlertText(title, detail, cancel, ok, host);
}

// ---------------------------------------------------------------- banners

int CLXBaseViewController::promptWidthForText(const QString& title)
{
    const QRectF bounds = StringHelper::calcuTextBounds(title, DesignFonts::font(QStringLiteral("Helvetica Neue"), 12));
    // The banner is 60 wider than its text but never below 460: text 500 wide gives 560, and text
    // 300 wide gives 460.
    return std::max(int(std::floor(bounds.width() + 60)), 460);
}

void CLXBaseViewController::promptFrames(const QSize& viewSize, QRect* onScreen, QRect* offScreen) const
{
    // Design coordinates: origin at the content box's bottom left, y upwards.
    const int cbw = m_contentBox->width();
    const int cbh = m_contentBox->height();
    const int x0 = int((cbw - viewSize.width()) * 0.5);
    QRect startDesign, endDesign;
    // In the list the banner rises from below the bottom edge to 40 above it; in the grid it drops
    // from above the top to 40 below it.
    if (m_curSelectView == 0) {
        startDesign = QRect(x0, -viewSize.height(), viewSize.width(), viewSize.height());
        endDesign = QRect(x0, 40, viewSize.width(), viewSize.height());
    } else {
        startDesign = QRect(x0, cbh, viewSize.width(), viewSize.height());
        endDesign = QRect(x0, cbh - viewSize.height() - 40, viewSize.width(), viewSize.height());
    }
    // Flips y to Qt's top-down frame. With a box 600 high and a banner 40 high, the list's start
    // is at y 600 and its end at 520; the grid's start is at y -40 and its end at 40.
    auto toQt = [cbh](const QRect& r) { return QRect(r.x(), cbh - r.y() - r.height(), r.width(), r.height()); };
    if (onScreen)
        *onScreen = toQt(endDesign);
    if (offScreen)
        *offScreen = toQt(startDesign);
}

void CLXBaseViewController::addTipPromptCustomView(QWidget* view, bool isDeleteView)
{
    QRect end, start;
    // promptFrames fills the on-screen frame first, so end comes before start.
    promptFrames(view->size(), &end, &start);
    addPromptCustomView(view, end, start);
    // A banner made for deletions stays up until its operation ends. Any other banner slides out
    // one second after it was added.
    if (!isDeleteView) {
        QPointer<QWidget> target(view);
        QPointer<CLXBaseViewController> self(this);
        Dispatch::dispatchAfter(1s, [self, target] {
            if (self && target)
                self->slideOut(target);
        });
    }
}

void CLXBaseViewController::addPromptCustomView(QWidget* view, const QRect& endFrame, const QRect& startFrame)
{
    // Banners live on the content box, so their frames are in its coordinates.
    view->setParent(m_contentBox);
    view->setGeometry(startFrame);
    view->show();
    view->raise();
    // The animation is the view's child and deletes itself when it stops.
    auto* animation = new QPropertyAnimation(view, "geometry", view);
    animation->setDuration(scaledMs(500));
    animation->setStartValue(startFrame);
    animation->setEndValue(endFrame);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void CLXBaseViewController::slideOut(QWidget* view)
{
    QRect on, off;
    promptFrames(view->size(), &on, &off);
    auto* animation = new QPropertyAnimation(view, "geometry", view);
    animation->setDuration(scaledMs(500));
    animation->setStartValue(on);
    animation->setEndValue(off);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    QPointer<QWidget> target(view);
    // After the 500 ms slide, the banner is hidden and deleted.
    Dispatch::dispatchAfter(500ms, [target] {
        if (target) {
            target->hide();
            target->deleteLater();
        }
    });
}

void CLXBaseViewController::removePromptView(QWidget* view)
{
    QPointer<QWidget> target(view);
    QPointer<CLXBaseViewController> self(this);
    // The banner stays one more second before it slides out.
    Dispatch::dispatchAfter(1s, [self, target] {
        if (self && target)
            self->slideOut(target);
    });
}

namespace {

enum class Look { Waiting, Progress, Completed, Failed };

void dress(CLXPromptView* view, Look look, const QString& title)
{
    // Failed uses the fail colours and Waiting the wait colours. Progress and Completed both use
    // the success colours.
    const bool failed = look == Look::Failed;
    const bool waiting = look == Look::Waiting;
    const QString fill = failed ? QStringLiteral("prompt_fail_bgView_fillColor")
                         : waiting ? QStringLiteral("prompt_wait_bgView_fillColor")
                                   : QStringLiteral("prompt_success_bgView_fillColor");
    const QString border = failed ? QStringLiteral("prompt_fail_bgView_borderColor")
                           : waiting ? QStringLiteral("prompt_wait_bgView_borderColor")
                                     : QStringLiteral("prompt_success_bgView_borderColor");
    view->setFillColor(SkinPalette(fill), SkinPalette(border));
    switch (look) {
    case Look::Waiting: view->setImage(Bundle::imageNamed(QStringLiteral("detail_loading")), true); break;
    // Progress keeps whatever image the banner already has.
    case Look::Progress: break;
    case Look::Completed: view->setImage(Bundle::imageNamed(QStringLiteral("alert_complete")), false); break;
    case Look::Failed: view->setImage(Bundle::imageNamed(QStringLiteral("alert_note")), false); break;
    }
    // Completed is type 0, Failed 1, and Waiting and Progress 2.
    const int type = look == Look::Completed ? 0 : failed ? 1 : 2;
    view->setTitleString(title, type);
    view->update();
}

} // namespace

CLXPromptView* CLXBaseViewController::loadDeletePromtViewTitle(const QString& title)
{
    // The banner stays up until showDeleteCompleteStr with isComplete, or showDeleteFailedStr,
    // removes it. The caller keeps it to update it.
    auto* view = new CLXPromptView;
    view->resize(promptWidthForText(title), promptHeight);
    dress(view, Look::Waiting, title);
    addTipPromptCustomView(view, true);
    return view;
}

void CLXBaseViewController::showDeleteCompleteStr(const QString& title, bool isComplete, CLXPromptView* view)
{
    if (!view)
        return;
    const int w = promptWidthForText(title);
    // The banner grows to fit a longer text and is centred again; it never shrinks.
    if (view->width() < w)
        view->setGeometry(int((m_contentBox->width() - w) * 0.5), view->y(), w, view->height());
    dress(view, isComplete ? Look::Completed : Look::Progress, title);
    // A finished banner leaves after one second plus its slide.
    if (isComplete)
        removePromptView(view);
}

void CLXBaseViewController::showDeleteFailedStr(const QString& title, CLXPromptView* view)
{
    if (!view)
        return;
    const int w = promptWidthForText(title);
    // The banner is widened in place; its x stays.
    if (w > view->width())
        view->resize(w, promptHeight);
    dress(view, Look::Failed, title);
    removePromptView(view);
}

void CLXBaseViewController::loadPromtViewTitle(const QString& title, int promptEnum)
{
    auto* view = new CLXPromptView;
    view->resize(promptWidthForText(title), promptHeight);
    view->setFillColor(SkinPalette(QStringLiteral("prompt_success_bgView_fillColor")),
                       SkinPalette(QStringLiteral("prompt_success_bgView_borderColor")));
    // 0 shows the complete image and 1 the note image; any other value shows none. The colours are
    // always the success ones.
    if (promptEnum == 0)
        view->setImage(Bundle::imageNamed(QStringLiteral("alert_complete")), false);
    else if (promptEnum == 1)
        view->setImage(Bundle::imageNamed(QStringLiteral("alert_note")), false);
    view->setTitleString(title, promptEnum);
    addTipPromptCustomView(view, false);
}

void CLXBaseViewController::showNotSupportTip()
{
    // A note banner that slides out by itself.
    loadPromtViewTitle(LocalizedText(QStringLiteral("CloudNotSupport_Operation")), 1);
}

// ---------------------------------------------------------------- star batches

QString CLXBaseViewController::batchKeyContaining(const QString& itemID, const QString& suffix) const
{
    if (itemID.isEmpty())
        return {};
    // Batches whose key ends in "_move" or "_copy" are searched in another way, set by the second
    // argument.
    const bool byMoveCopyKey = suffix == QLatin1String("_move") || suffix == QLatin1String("_copy");
    // The first key in the hash's order that ends with suffix and holds the item is returned; no
    // match gives an empty key.
    for (auto it = m_promptDic.cbegin(); it != m_promptDic.cend(); ++it) {
        if (it.key().endsWith(suffix) && it->indexOfReportedItem(itemID, byMoveCopyKey) >= 0)
            return it.key();
    }
    return {};
}

void CLXBaseViewController::finishStarBatch(const QString& key, bool cancel, bool failure)
{
    auto it = m_promptDic.find(key);
    if (it == m_promptDic.end() || !it->promptModel)
        return;
    const CLXBatchPromptModelPtr model = it->promptModel;
    // The progress text shows successes out of the total.
    const char* progressKey = cancel ? "MainTopTips_DeleteFavoriteProgressTips" : "MainTopTips_CollectFileProgressTips";
    const QString progress = text(progressKey, {model->currutCount, model->totalCount});
    // Total 5 with 3 done and 1 failed is still outstanding: a success shows "3 of 5" on the
    // banner, while a failure changes nothing.
    if (model->failCount + model->currutCount < model->totalCount) {
        // Failures only count while results are outstanding.
        if (!failure)
            showDeleteCompleteStr(progress, false, model->promptView);
        return;
    }
    // Once every result is in and all of them failed, the fail text shows. Otherwise, 3 done of 5
    // shows the progress text as finished, and 5 of 5 shows the success text.
    if (failure && model->failCount == model->totalCount) {
        showDeleteFailedStr(text(cancel ? "MainTopTips_cancleStarFailed" : "MainTopTips_starFailed"), model->promptView);
    } else {
        const QString done = model->currutCount < model->totalCount
                                 ? progress
                                 : text(cancel ? "MainTopTips_cancleStarSuccessed" : "MainTopTips_starSuccessed");
        showDeleteCompleteStr(done, true, model->promptView);
    }
    QPointer<CLXBaseViewController> self(this);
    // The entry is removed after 1.5 s, matching the banner's one second wait plus its 500 ms
    // slide.
    Dispatch::dispatchAfter(1500ms, [self, key] {
        if (self)
            self->m_promptDic.remove(key);
    });
}

void CLXBaseViewController::addStarRecordsSuccessed(const Notification& notification)
{
    // The success report carries its item under "path_id".
    const QString id = notification.userInfo.value(QStringLiteral("path_id")).toString();
    if (id.isEmpty())
        return;
    const QString key = batchKeyContaining(id, QStringLiteral("_star"));
    if (key.isEmpty())
        return;
    CLXBatchEntry& entry = m_promptDic[key];
    if (entry.promptModel)
        entry.promptModel->currutCount += 1;
    if (!entry.array.isEmpty()) {
        // Every item of the batch is checked again against the hub's starred list. A match takes
        // the star's history ID; no match clears the mark.
        const CLXDriveModelList& stars = CLXCloudManager::singleton().starAry();
        for (const auto& item : entry.array) {
            if (!item)
                continue;
            const auto found = std::find_if(stars.cbegin(), stars.cend(), [&](const CLXDriveModelPtr& star) {
                return star && star->itemIDOrPath() == item->itemIDOrPath();
            });
            if (found != stars.cend()) {
                item->setHistoryID((*found)->historyID());
                item->setIsStar(true);
            } else {
                item->setIsStar(false);
            }
        }
        // The whole batch's rows are refreshed, not just the one reported.
        showStarMarks(entry.array);
    }
    finishStarBatch(key, false, false);
}

void CLXBaseViewController::addStarRecordsFailed(const Notification& notification)
{
    const QString id = notification.userInfo.value(QStringLiteral("itemIDOrPath")).toString();
    if (id.isEmpty())
        return;
    const QString key = batchKeyContaining(id, QStringLiteral("_star"));
    if (key.isEmpty())
        return;
    // The key came from the map, so this finds the existing entry.
    if (const auto& model = m_promptDic[key].promptModel)
        model->failCount += 1;
    finishStarBatch(key, false, true);
}

void CLXBaseViewController::cancleStarRecordsSuccessed(const Notification& notification)
{
    const QString id = notification.userInfo.value(QStringLiteral("itemIDOrPath")).toString();
    if (id.isEmpty())
        return;
    const QString key = batchKeyContaining(id, QStringLiteral("_cancelStar"));
    // With no batch for the item, array stays empty. showStarMarks still runs, so the tile tool
    // follows the new state.
    QList<CLXDriveModelPtr> array;
    if (!key.isEmpty()) {
        CLXBatchEntry& entry = m_promptDic[key];
        array = entry.array;
        if (entry.promptModel)
            entry.promptModel->currutCount += 1;
    }
    QList<CLXDriveModelPtr> unstarred;
    // Only the batch's rows with the reported ID lose their star.
    for (const auto& item : array) {
        if (item && item->itemIDOrPath() == id) {
            item->setIsStar(false);
            unstarred << item;
        }
    }
    showStarMarks(unstarred);
    if (!key.isEmpty())
        finishStarBatch(key, true, false);
}

void CLXBaseViewController::cancleStarRecordsFailed(const Notification& notification)
{
    const QString id = notification.userInfo.value(QStringLiteral("itemIDOrPath")).toString();
    if (id.isEmpty())
        return;
    const QString key = batchKeyContaining(id, QStringLiteral("_cancelStar"));
    if (key.isEmpty())
        return;
    // Counts the failure against the batch before finishing it.
    if (const auto& model = m_promptDic[key].promptModel)
        model->failCount += 1;
    finishStarBatch(key, true, true);
}

void CLXBaseViewController::changeStarSate()
{
    const CLXDriveModelList& stars = CLXCloudManager::singleton().starAry();
    // Indexed by item ID or path; when two stars share a key, the first is kept.
    QHash<QString, CLXDriveModelPtr> byID;
    for (const auto& star : stars) {
        if (star && !byID.contains(star->itemIDOrPath()))
            byID.insert(star->itemIDOrPath(), star);
    }
    QList<CLXDriveModelPtr> changed;
    for (const auto& item : m_dataSourAryM) {
        if (!item)
            continue;
        const CLXDriveModelPtr found = byID.value(item->itemIDOrPath());
        // A history ID already set on the row is kept.
        if (found && StringHelper::stringIsNilOrEmpty(item->historyID()))
            item->setHistoryID(found->historyID());
        // Only rows whose star state changed are collected and refreshed.
        if (item->isStar() != bool(found)) {
            item->setIsStar(bool(found));
            changed << item;
        }
    }
    showStarMarks(changed);
}

void CLXBaseViewController::showStarMarks(const QList<CLXDriveModelPtr>& items)
{
    // A row's buttons take their looks when its cell is made: the changed rows' cells
    // are made anew, or a star answered while the page stays would never show.
    refreshItems(items);
    if (m_tileToolView)
        m_tileToolView->followStar();
}

// ---------------------------------------------------------------- file actions

QList<CLXDriveModelPtr> CLXBaseViewController::actionItems(const CLXActionSender& sender) const
{
    // A row's own button acts on that row; anything else acts on the selection.
    if (sender.isItem())
        return {sender.item};
    return selectedModels();
}

void CLXBaseViewController::performFileAction(FileActionType type, const CLXActionSender& sender)
{
    // Each type goes to the same-named action that takes the sender. CancelLink and
    // RemoveStarredShare share one action, and Edit and CopyLink do nothing here.
    switch (type) {
    case FileActionType::Sync: sync(sender); break;
    case FileActionType::Share: share(sender); break;
    case FileActionType::Star: star(sender); break;
    case FileActionType::Rename: rename(sender); break;
    case FileActionType::Copy: copyItem(sender); break;
    case FileActionType::Move: move(sender); break;
    case FileActionType::Refresh: reload(sender); break;
    case FileActionType::Download: download(sender); break;
    case FileActionType::Detail: showDetailView(sender); break;
    case FileActionType::Delete: deleteFile(sender); break;
    case FileActionType::ViewSwitch: doSwitchView(sender); break;
    case FileActionType::NewFolder: createFolder(sender); break;
    case FileActionType::Upload: upload(sender); break;
    case FileActionType::Preview: preViewFile(sender); break;
    case FileActionType::CancelLink:
    case FileActionType::RemoveStarredShare: cancelShareLink(sender); break;
    case FileActionType::Unstar: cancelStar(sender); break;
    case FileActionType::Edit:
    case FileActionType::CopyLink: break;
    }
}

void CLXBaseViewController::downloadItems(const QList<CLXDriveModelPtr>& items, const QString& folder, bool logged)
{
    // Nothing happens without a manager or a folder.
    if (!m_baseManager || folder.isEmpty())
        return;
    DriveItemList downloads;
    for (const auto& item : items) {
        if (!item)
            continue;
        // Each transfer row is a new model built from the page's row and the folder, so the page's
        // rows are not the transfer's rows.
        auto copy = std::make_shared<CLXDriveModel>();
        copy->reconstructingModel(*item, folder, false);
        downloads.push_back(copy);
    }
    if (downloads.empty())
        return;
    // The transfer list gets the rows first, then the tip, then the manager becomes the page's and
    // starts them.
    if (auto* receiver = transferReceiver())
        receiver->addNewDownloadAry(downloads);
    if (auto* display = dynamic_cast<CLXPageDisplayDelegate*>(m_displayDelegate.data()))
        display->showTransferTipViewWithCount(int(downloads.size()), true);
    becomeManagerDelegate();
    // A log line is written only when asked for and when this page kind has one.
    if (logged) {
        const QString line = CLXFileOperations::logLine(pageKind(), CLXFileOperations::FileOp::Download);
        if (!line.isEmpty())
            CLXLogManager::singleton().writeInfoLog(line);
    }
    m_baseManager->downloadItems(downloads);
}

// Each slot wraps its sender as a selection and goes through performFileAction.
void CLXBaseViewController::sync(QObject* s) { performFileAction(FileActionType::Sync, CLXActionSender::selection(s)); }
void CLXBaseViewController::share(QObject* s) { performFileAction(FileActionType::Share, CLXActionSender::selection(s)); }
void CLXBaseViewController::star(QObject* s) { performFileAction(FileActionType::Star, CLXActionSender::selection(s)); }
void CLXBaseViewController::rename(QObject* s) { performFileAction(FileActionType::Rename, CLXActionSender::selection(s)); }
void CLXBaseViewController::copyItem(QObject* s) { performFileAction(FileActionType::Copy, CLXActionSender::selection(s)); }
void CLXBaseViewController::move(QObject* s) { performFileAction(FileActionType::Move, CLXActionSender::selection(s)); }
void CLXBaseViewController::reload(QObject* s) { performFileAction(FileActionType::Refresh, CLXActionSender::selection(s)); }
void CLXBaseViewController::download(QObject* s) { performFileAction(FileActionType::Download, CLXActionSender::selection(s)); }
void CLXBaseViewController::showDetailView(QObject* s) { performFileAction(FileActionType::Detail, CLXActionSender::selection(s)); }
void CLXBaseViewController::deleteFile(QObject* s) { performFileAction(FileActionType::Delete, CLXActionSender::selection(s)); }
void CLXBaseViewController::doSwitchView(QObject* s) { performFileAction(FileActionType::ViewSwitch, CLXActionSender::selection(s)); }
void CLXBaseViewController::createFolder(QObject* s) { performFileAction(FileActionType::NewFolder, CLXActionSender::selection(s)); }
void CLXBaseViewController::upload(QObject* s) { performFileAction(FileActionType::Upload, CLXActionSender::selection(s)); }
void CLXBaseViewController::preViewFile(QObject* s) { performFileAction(FileActionType::Preview, CLXActionSender::selection(s)); }
void CLXBaseViewController::cancelShareLink(QObject* s) { performFileAction(FileActionType::CancelLink, CLXActionSender::selection(s)); }
void CLXBaseViewController::cancelStar(QObject* s) { performFileAction(FileActionType::Unstar, CLXActionSender::selection(s)); }

// ---------------------------------------------------------------- menus

void CLXBaseViewController::rightMouseUp(const QPoint& globalPos)
{
    // No menu entries means no menu.
    if (m_toolBarArr.isEmpty())
        return;
    // The checks on the rows apply only to the list; in the grid the menu always opens.
    if (m_curSelectView == 0) {
        // The list: nothing on an empty list, nor on a greyed row (busy in an operation).
        if (m_dataSourAryM.isEmpty())
            return;
        const int row = m_itemTableView->indexAt(m_itemTableView->viewport()->mapFromGlobal(globalPos)).row();
        if (row >= 0 && row < m_dataSourAryM.size() && m_dataSourAryM.at(row) && m_dataSourAryM.at(row)->isForbiddden())
            return;
    }
    // The menu is fitted to the screen under the pointer, else the page's screen, else a 65536
    // square.
    const QScreen* screen = QGuiApplication::screenAt(globalPos);
    if (!screen)
        screen = this->screen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1 << 16, 1 << 16);
    showRightKeyMenuWithBtnArr(m_toolBarArr, CLXRightKeyMenu::frameFor(globalPos, int(m_toolBarArr.size()), area));
}

void CLXBaseViewController::showRightKeyMenuWithBtnArr(const QList<int>& entries, const QRect& frame)
{
    // Only one menu is open at a time: the more menu and any old right-click menu close first.
    if (m_isOpenMenu)
        removeMoreMenuViewAnimation();
    removeRightKeyMenuViewAnimation();
    auto* menu = new CLXRightKeyMenu(this, entries);
    m_rightKeyMenu = menu;
    menu->setGeometry(frame);
    menu->show();
    menu->raise();
    menu->activateWindow();
}

void CLXBaseViewController::removeRightKeyMenuViewAnimation()
{
    if (CLXRightKeyMenu* menu = m_rightKeyMenu) {
        // The pointer is cleared before deletion, so a second call finds nothing to remove.
        m_rightKeyMenu = nullptr;
        menu->hide();
        menu->deleteLater();
    }
}

void CLXBaseViewController::rightKeyMenuClick(QObject* row)
{
    auto* item = qobject_cast<CLXMoreItem*>(row);
    // The menu closes before the action runs, whichever entry was clicked.
    removeRightKeyMenuViewAnimation();
    if (!item)
        return;
    switch (FileActionType(item->actionType())) {
    case FileActionType::Sync:
    case FileActionType::Share:
    case FileActionType::Star:
    case FileActionType::Rename:
    case FileActionType::Copy:
    case FileActionType::Move:
    case FileActionType::Refresh:
    case FileActionType::Download:
    case FileActionType::Detail:
    case FileActionType::Delete:
    case FileActionType::NewFolder:
    case FileActionType::Upload:
    case FileActionType::Unstar:
        // Only the listed actions run from this menu; any other entry only closes it.
        performFileAction(FileActionType(item->actionType()), CLXActionSender::selection(row));
        break;
    default: break;
    }
}

void CLXBaseViewController::openMoreMenu(CLXMoreMenuView* menu, QWidget* owner)
{
    m_moreMenu = menu;
    m_openMenuOwner = owner;
    m_isOpenMenu = true;
    menu->setParent(this);
    menu->show();
    menu->raise();
    // While the more menu is open, the enter state is disabled; closing it posts false again.
    nc.postNotification(QStringLiteral("Disable_Enter_State"), nullptr, {}, QVariant(true));
}

void CLXBaseViewController::removeMoreMenuViewAnimation()
{
    // The owner is read before it is cleared, so moreMenuClosed learns which widget opened the
    // menu.
    QWidget* owner = m_openMenuOwner;
    m_openMenuOwner = nullptr;
    m_isOpenMenu = false;
    if (m_moreMenu) {
        m_moreMenu->hide();
        m_moreMenu->deleteLater();
        m_moreMenu = nullptr;
    }
    // Posted even when no menu was open.
    nc.postNotification(QStringLiteral("Disable_Enter_State"), nullptr, {}, QVariant(false));
    moreMenuClosed(owner);
}
