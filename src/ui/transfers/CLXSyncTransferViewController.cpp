/*
 * Runs the sync transfer pane with three tabs: scheduled, running and completed. Each tab has its
 * own entity list in m_lists, a SyncTaskListModel that reads that list, and a table inside its own
 * scroll view. The task service calls back through ServiceListener: status replies are merged into
 * the list of their kind, server progress messages update running rows, and local tasks are
 * counted per item in a LocalRun through download and then upload, until they move to the
 * completed list. Row updates are batched: markChanged gathers changed entities and a single-shot
 * timer tells the running model which rows to redraw. m_syncType is the tab on show and decides
 * whether the loading view, the no-data view or a table is visible.
 */
#include "ui/transfers/CLXSyncTransferViewController.h"

#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "CloudAPI/model/DownLoadAndUploadItem.h"
#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "core/TempHelper.h"
#include "core/UsageTracker.h"
#include "hub/CLXCloudManager.h"
#include "hub/CLXOfflineTaskManager.h"
#include "platform/Bundle.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXArrowButton.h"
#include "ui/controls/CLXBorderRectAndColorView.h"
#include "ui/controls/CLXCirclLoadingView.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXScrollView.h"
#include "ui/controls/CLXSelectedButton.h"
#include "ui/controls/CLXTextLinkButton.h"
#include "ui/controls/CLXWhiteView.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/DesignGeometry.h"
#include "ui/controls/LoadingView.h"
#include "ui/dialogs/CLXAlertSuperView.h"
#include "ui/dialogs/CLXAlertTableRowView.h"
#include "ui/transfers/CLXAnimateProgressBar.h"
#include "ui/transfers/CLXSyncFailedItemsPopViewtroller.h"
#include "ui/transfers/ListPaneParts.h"
#include "ui/transfers/SyncTaskListModel.h"
#include "ui/transfers/SyncTaskText.h"
#include "ui/controls/LabelImage.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Names of the two notifications the constructor observes: a language change relabels the pane,
// and an ended edit restores a row's links.
const QString kLanguageChanged = QStringLiteral("change_all_language");
const QString kCancelSyncEdit = QStringLiteral("cancel_sync_edit");

// A function-local static, so the factory given to setEditorFactory is shared by every pane. It
// stays empty until set, and while empty editTask does nothing.
CLXSyncTransferViewController::EditorFactory& editorFactory()
{
    static CLXSyncTransferViewController::EditorFactory factory;
    return factory;
}

QFont bodyFont(qreal size = 12)
{
    return DesignFonts::font(QStringLiteral("Helvetica Neue"), size);
}

// Tab index to list kind: 0 waiting (the scheduled tab), 1 running, 2 completed. requestList
// indexes this array directly, so a tab must be 0..2.
const OfflineTaskListKind kKinds[3] = {OfflineTaskListKind::Waiting, OfflineTaskListKind::Running,
                                       OfflineTaskListKind::Completed};

// Linear search by firstID that skips null entries and returns the first match, or -1 when none
// matches.
qsizetype indexOfID(const OfflineTaskEntityList& list, const QString& id)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] && list[i]->firstID == id)
            return qsizetype(i);
    }
    return -1;
}

// Any channel other than fast or local, the empty one included, gets the default image.
QString channelImage(const QString& channel)
{
    if (channel == SyncChannel::Fast)
        return QStringLiteral("sync_channel_fast");
    if (channel == SyncChannel::Local)
        return QStringLiteral("sync_channel_local");
    return QStringLiteral("sync_channel_default");
}

// The control's pointer-away look, as a leaving pointer gives it.
void pointerLeft(QWidget* control)
{
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(control, &leave);
}

} // namespace

// The list's side of a local task: items counted once per phase, the running sum
// of the items' whole percentages, and whether the upload phase was started.
struct CLXSyncTransferViewController::LocalRun {
    // Items of the task that still count. localOwnerOf fills it at the task's first report, and a
    // failed item is removed from it.
    QSet<const DownLoadAndUploadItem*> live;
    // Each item's last counted whole percent, so a new report adds only the difference to sum.
    QHash<const DownLoadAndUploadItem*, int> percent;
    qint64 sum = 0;
    // Index 0 is the download phase and 1 the upload phase; an item ends at most once per phase,
    // so repeated success or failure reports are counted once.
    QSet<const DownLoadAndUploadItem*> ended[2];
    // Set when the download phase completes and the upload is handed to the service; it blocks a
    // second upload start and marks upload reports as the ones that finish the task.
    bool uploadStarted = false;
};

// The pane as the task service's first listener. The service holds it weakly; the
// pane owns it.
class CLXSyncTransferViewController::ServiceListener : public OfflineTaskDelegate {
public:
    // Each override forwards only while the pane exists; the QPointer reads null once the pane is
    // destroyed, so late callbacks are dropped.
    explicit ServiceListener(CLXSyncTransferViewController* list) : m_list(list) {}
    void offlineTaskStatusListDataComplete(const OfflineTaskEntityList& list, OfflineTaskListKind kind) override
    {
        if (m_list)
            m_list->offlineTaskStatusListDataComplete(list, kind);
    }
    void offlineTaskStatusListDataFailOfflineStatus(OfflineTaskListKind kind) override
    {
        if (m_list)
            m_list->offlineTaskStatusListDataFailOfflineStatus(kind);
    }
    void modifyOfflineTaskSuccess(OfflineTaskChangeKind kind, const QString& taskID) override
    {
        if (m_list)
            m_list->modifyOfflineTaskSuccess(kind, taskID);
    }
    void modifyOfflineTaskError(OfflineTaskChangeKind kind, const QString& taskID) override
    {
        if (m_list)
            m_list->modifyOfflineTaskError(kind, taskID);
    }
    void openServiceSuccess() override
    {
        if (m_list)
            m_list->openServiceSuccess();
    }
    void offLineTaskProgressSuccess(const QVariantMap& message) override
    {
        if (m_list)
            m_list->offLineTaskProgressSuccess(message);
    }
    void offLineTaskModifyAndProgressError(OfflineTaskErrorCode code, const QVariantMap& message) override
    {
        if (m_list)
            m_list->offLineTaskModifyAndProgressError(code, message);
    }
    void localTaskProgressSuccess(const std::shared_ptr<DownLoadAndUploadItem>& item, qint32 singleComplete,
                                  bool isDownload) override
    {
        if (m_list)
            m_list->localTaskProgressSuccess(item, singleComplete, isDownload);
    }
    // May come from a background queue: the pane is reached on the main thread.
    void localTaskError(const std::shared_ptr<CLXOfflineTaskEntity>& task) override
    {
        // The pointer is copied before queueing, and the queued call checks it again on the main
        // thread, because the pane may be destroyed in between.
        QPointer<CLXSyncTransferViewController> list = m_list;
        Dispatch::dispatchMain([list, task] {
            if (list)
                list->localTaskError(task);
        });
    }
    OfflineTaskEntityList syncCompleteAryM() const override
    {
        // When the pane is gone the service gets an empty list.
        return m_list ? m_list->syncCompleteAryM() : OfflineTaskEntityList{};
    }

private:
    // Read on the main thread only (localTaskError copies it before it leaves).
    QPointer<CLXSyncTransferViewController> m_list;
};

// Replaces the factory for every pane; an editor that a pane already holds in m_syncAlertView is
// kept.
void CLXSyncTransferViewController::setEditorFactory(EditorFactory factory)
{
    editorFactory() = std::move(factory);
}

CLXSyncTransferViewController::CLXSyncTransferViewController(CLXOfflineTaskManager* service, QWidget* parent)
    : QWidget(parent), m_offlineTaskManager(service ? service : &CLXOfflineTaskManager::singleton())
{
    setObjectName(QStringLiteral("CLXSyncTransferViewController"));
    resize(380, 600);

    // The frame's tabs come in scheduled, running, completed order, matching the tab indexes of
    // kKinds and m_lists.
    const ListPaneParts::Frame frame = ListPaneParts::makeFrame(this);
    bgView = frame.bgView;
    syncTaskBtn = frame.tabs[0];
    syncListBtn = frame.tabs[1];
    syncCompleteBtn = frame.tabs[2];
    lineView = frame.lineView;
    moveLineView = frame.moveLineView;
    contentBox = frame.contentBox;
    bottomView = new CLXWhiteView(this);
    bottomView->setBackgroundColor(SkinPalette(QStringLiteral("mainView_bgColor")));
    bottomLineView = new CLXWhiteView(bottomView);
    deleteBtn = new CLXSelectedButton(bottomView);
    bottomView->hide();
    circleLoadingView = new CLXCirclLoadingView(this);
    circleLoadingView->hide();

    for (int tab = 0; tab < 3; ++tab) {
        // Each model holds a pointer to its list in m_lists, so a table changes only when that
        // list changes and the model is reloaded.
        m_models[tab] = new SyncTaskListModel(&m_lists[tab], this);
        m_scrollViews[tab] = new CLXScrollView(contentBox);
        // Rows start at the collapsed height; reloadTable later sets each row's real height.
        m_tables[tab] = ListPaneParts::makeTable(m_scrollViews[tab], m_models[tab], SyncTaskRowView::kCollapsedHeight, this);
        m_tables[tab]->setSelectionMode(QAbstractItemView::NoSelection);
    }

    const ListPaneParts::NoData noData = ListPaneParts::makeNoData(this, this);
    nodataBox = noData.nodataBox;
    nodataBox->hide();
    noDataView = noData.noDataView;
    noDataView->hide();
    noDataImgView = noData.image;
    noDataTitle = noData.title;
    noDataSubTextView = noData.subText;
    auto* loadingBg = new CLXWhiteView(nodataBox);
    loadingBg->setObjectName(QStringLiteral("loadingBgView"));
    loadingBg->setBackgroundColor(SkinPalette(QStringLiteral("mainView_bgColor")));
    loadingBg->hide();
    loadingBgView = loadingBg;
    loadingView = new LoadingView(loadingBgView);

    configBtnAndTextFiled();

    // The pane is the service's first listener from now on.
    m_listener = std::make_shared<ServiceListener>(this);
    // m_listener is kept so that the destructor can compare it and unset the delegate only if no
    // other listener has replaced it.
    m_offlineTaskManager->setDelegate(m_listener);
    // The pane starts on the scheduled tab, which configBtnAndTextFiled also marks as selected.
    m_syncType = 0;

    // Single-shot: markChanged starts the timer only when it is idle, so a burst of changes within
    // kChangeIntervalMs gives one flush.
    m_changeTimer.setSingleShot(true);
    m_changeTimer.setInterval(kChangeIntervalMs);
    connect(&m_changeTimer, &QTimer::timeout, this, &CLXSyncTransferViewController::flushChanges);

    QPointer<CLXSyncTransferViewController> self(this);
    // A language change is queued to the main thread and skipped if the pane has been destroyed by
    // then.
    m_observers.add(kLanguageChanged, [self](const Notification&) {
        Dispatch::dispatchMain([self] {
            if (self)
                self->doChangeLanguage();
        });
    });
    // An ended edit is handled at once, without queueing; the notification's object is the task
    // id.
    m_observers.add(kCancelSyncEdit, [self](const Notification& n) {
        if (!self)
            return;
        // The edit ended without a change: the row shows its links again.
        const QString taskID = n.object.toString();
        self->m_editing.remove(taskID);
        if (SyncTaskCellView* cell = self->scheduledCellFor(taskID))
            cell->setTaskButtonHidden(false);
    });
    // Layout runs last, once every view it places exists.
    layoutViews();
}

CLXSyncTransferViewController::~CLXSyncTransferViewController()
{
    // The observers are removed first, so no notification reaches a pane that is being destroyed.
    m_observers.removeAll();
    if (m_offlineTaskManager->delegate() == m_listener)
        m_offlineTaskManager->setDelegate({});
    if (m_devPopover)
        delete m_devPopover.data();
}

void CLXSyncTransferViewController::configBtnAndTextFiled()
{
    // The tags route the buttons: kScheduledTab..kCompletedTab go to switchView, which turns them
    // back into tab numbers, and kDeleteTag goes to deleteAll.
    ListPaneParts::configButtons(this, {
        {syncTaskBtn, "TransferControl_Sync1", 14, kScheduledTab, "switchView"},
        {syncListBtn, "TransferControl_Sync2", 14, kRunningTab, "switchView"},
        {syncCompleteBtn, "TransferControl_Sync3", 14, kCompletedTab, "switchView"},
        {deleteBtn, "TransferControl_CleanAllCompleteTxt", 12, kDeleteTag, "deleteAll"},
    });
    moveLineView->setCornerRadius(0);
    moveLineView->setBackgroundColor(SkinPalette(QStringLiteral("text_click_normalColor")));
    bottomLineView->setBackgroundColor(SkinPalette(QStringLiteral("line_windowColor")));
    lineView->setBackgroundColor(SkinPalette(QStringLiteral("line_windowColor")));
    noDataTitle->setText(LocalizedText(QStringLiteral("NoData_Transfer_title")));
    ListPaneParts::setLabelColour(noDataTitle, QStringLiteral("text_normalColor"));
    applyNoDataSubText();
    // The scheduled tab starts selected, matching m_syncType 0.
    syncTaskBtn->setIsSelect(true);
    syncTaskBtn->update();
}

void CLXSyncTransferViewController::applyNoDataSubText()
{
    ListPaneParts::applyNoDataSubText(noDataSubTextView);
}

void CLXSyncTransferViewController::doChangeLanguage()
{
    syncTaskBtn->setButtonTitle(LocalizedText(QStringLiteral("TransferControl_Sync1")));
    syncListBtn->setButtonTitle(LocalizedText(QStringLiteral("TransferControl_Sync2")));
    syncCompleteBtn->setButtonTitle(LocalizedText(QStringLiteral("TransferControl_Sync3")));
    noDataTitle->setText(LocalizedText(QStringLiteral("NoData_Transfer_title")));
    applyNoDataSubText();
    deleteBtn->setButtonTitle(LocalizedText(QStringLiteral("TransferControl_CleanAllCompleteTxt")));
    // The tabs take the widths of their new titles.
    layoutViews();
    update();
}

// ---------------------------------------------------------------- layout

void CLXSyncTransferViewController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutViews();
}

void CLXSyncTransferViewController::layoutViews()
{
    const int w = width();
    const int h = height();
    bgView->setGeometry(rect());
    ListPaneParts::layoutTabs({syncTaskBtn, syncListBtn, syncCompleteBtn}, 20, 8, 44, 100);
    // The underline follows the shown tab: m_syncType 1 is running, 2 is completed, and anything
    // else is scheduled.
    const CLXSelectedButton* shown = m_syncType == 1 ? syncListBtn : m_syncType == 2 ? syncCompleteBtn : syncTaskBtn;
    moveLineView->setGeometry(shown->x(), 52, shown->width(), 2);
    lineView->setGeometry(0, 54, w, 1);
    bottomView->setGeometry(0, h - kBottomHeight, w, kBottomHeight);
    bottomLineView->setGeometry(0, 0, w, 1);
    // The clear button is its title's whole width plus 20, in the language shown.
    const int deleteWidth = int(StringHelper::calcuTextBounds(deleteBtn->buttonTitle(), bodyFont()).width()) + 20;
    // The button is right-aligned with an 8-point margin. Example: width 380 and a 60-wide title
    // give a button 80 wide at x = ceil(380 - 80 - 8) = 292.
    deleteBtn->setGeometry(int(std::ceil(w - deleteWidth - 8.0)), 8, deleteWidth, 24);
    circleLoadingView->setGeometry((w - 60) / 2, kTopHeight, 60, 40);
    // The no-data box covers everything below the top bar, and its height is never negative.
    nodataBox->setGeometry(0, kTopHeight, w, std::max(0, h - kTopHeight));
    noDataView->setGeometry(nodataBox->rect());
    loadingBgView->setGeometry(nodataBox->rect());
    loadingView->setGeometry((w - 40) / 2, (nodataBox->height() - 40) / 2, 40, 40);
    const int middle = nodataBox->height() / 2;
    // The image, the title and the sub-text are placed around the box's middle: for a box 500 tall
    // the middle is 250, so the image spans 120..230 and the title starts at 240.
    noDataImgView->setGeometry(0, middle - 130, w, 110);
    noDataTitle->setGeometry(0, middle - 10, w, 24);
    noDataSubTextView->setGeometry(20, middle + 20, std::max(40, w - 40), 60);
    // Every layout uses the loaded frame, so any Reloading offset is undone.
    setContentBoxFrame(m_syncType, Frame::Loaded);
}

void CLXSyncTransferViewController::setContentBoxFrame(int tab, Frame frame)
{
    // The design rectangles are converted with the background's height H. The completed tab's box
    // is shorter by the bottom bar's height B, and Reloading sets each box 40 lower in design y
    // than the loaded one. Any frame other than Reloading, RowChanged included, gives the loaded
    // rectangle; the width is at least 10.
    const qreal H = bgView->height();
    const qreal B = bottomView->height();
    const qreal w = std::max(10, width() - 10);
    QRectF design;
    if (tab == 2)
        design = frame == Frame::Reloading ? QRectF(5, 0, w, H - 60 - B) : QRectF(5, 40, w, H - 60 - B);
    else
        design = frame == Frame::Reloading ? QRectF(5, -40, w, H - 60) : QRectF(5, 0, w, H - 60);
    contentBox->setGeometry(DesignGeometry::toQt(design, H).toRect());
    // All three scroll views share the box; only their visibility chooses the one shown.
    for (CLXScrollView* scroll : m_scrollViews)
        scroll->setGeometry(contentBox->rect());
}

void CLXSyncTransferViewController::setContentBoxView(QWidget* view)
{
    // A null view hides every scroll view but leaves the box as it was.
    for (CLXScrollView* scroll : m_scrollViews)
        scroll->setVisible(scroll == view);
    m_contentBoxView = view;
    if (view)
        contentBox->show();
    // The bottom bar is raised so that it stays above the content box.
    if (bottomView->isVisible())
        bottomView->raise();
}

void CLXSyncTransferViewController::setNodataContent(QWidget* view)
{
    // A null view hides the whole no-data box; otherwise the chosen child is shown and the box is
    // brought to the front.
    noDataView->setVisible(view == noDataView);
    loadingBgView->setVisible(view == loadingBgView);
    m_nodataContent = view;
    nodataBox->setVisible(view != nullptr);
    if (view)
        nodataBox->raise();
}

void CLXSyncTransferViewController::showNoData(const QString& image)
{
    noDataImageName = image;
    LabelImage::set(noDataImgView, Bundle::imageNamed(image));
    setNodataContent(noDataView);
}

void CLXSyncTransferViewController::showLoadingState()
{
    setNodataContent(loadingBgView);
    loadingView->startAnimation();
}

void CLXSyncTransferViewController::stopLoadingIndicators()
{
    // The loading view is stopped and hidden only when it is the one shown; the circle indicator
    // is always stopped.
    if (m_nodataContent == loadingBgView) {
        loadingView->endAnimation();
        setNodataContent(nullptr);
    }
    circleLoadingView->endAnimation();
    circleLoadingView->hide();
}

// ---------------------------------------------------------------- loading and merging

int CLXSyncTransferViewController::tabOfKind(OfflineTaskListKind kind)
{
    switch (kind) {
    case OfflineTaskListKind::Waiting: return 0;
    case OfflineTaskListKind::Running: return 1;
    case OfflineTaskListKind::Completed: return 2;
    default: return -1;
    }
}

void CLXSyncTransferViewController::requestList(int tab)
{
    // The tab counts as loading until its reply or its failure arrives; switchView sends no second
    // request meanwhile.
    m_isLoading[tab] = true;
    m_offlineTaskManager->getStatusList(kKinds[tab]);
}

void CLXSyncTransferViewController::loadSyncData()
{
    const int tab = m_syncType;
    requestList(tab);
    // An empty list shows the full-area loading view; otherwise the rows stay visible, with the
    // circle indicator over them.
    if (m_lists[tab].empty()) {
        showLoadingState();
    } else {
        circleLoadingView->show();
        circleLoadingView->raise();
        circleLoadingView->startAnimation();
        setContentBoxFrame(tab, Frame::Reloading);
    }
}

bool CLXSyncTransferViewController::isDevPopoverShown() const
{
    return m_devPopover && m_devPopover->isShown();
}

void CLXSyncTransferViewController::sendToTaskServer(const QString& taskID)
{
    if (auto session = CLXCloudManager::singleton().driveManager())
        session->sendMsgOfflineTaskID(taskID);
}

void CLXSyncTransferViewController::offlineTaskStatusListDataComplete(const OfflineTaskEntityList& reply,
                                                                      OfflineTaskListKind kind)
{
    // A reply of a kind without a tab, such as ClearCompleted, changes no list but still stops the
    // indicators and lays out the shown tab.
    const int tab = tabOfKind(kind);
    if (tab >= 0) {
        OfflineTaskEntityList& rows = m_lists[tab];
        // Rows the server no longer lists go, except local ones (the server never knows them).
        std::erase_if(rows, [&](const std::shared_ptr<CLXOfflineTaskEntity>& row) {
            return row->channel != SyncChannel::Local && indexOfID(reply, row->firstID) < 0;
        });
        bool anyServerTask = false;
        QStringList newServerRuns;
        for (const auto& entity : reply) {
            if (!entity)
                continue;
            const qsizetype at = indexOfID(rows, entity->firstID);
            // Scheduled: each reply entity replaces its old row and goes to the end. Example:
            // local row L and reply [A, B] give [L, A, B], whatever order A and B had before.
            if (tab == 0) {
                if (at >= 0)
                    rows.erase(rows.begin() + at);
                rows.push_back(entity);
            } else if (tab == 1) {
                if (at >= 0)
                    continue;
                if (entity->channel != SyncChannel::Local)
                    newServerRuns << entity->firstID;
                rows.insert(rows.begin(), entity);
                entity->progressStr = LocalizedText(QStringLiteral("SyncFilesControl_Analysising"));
            } else if (at < 0) {
                rows.push_back(entity);
            }
        }
        if (tab == 1) {
            for (const auto& row : rows)
                anyServerTask = anyServerTask || row->channel != SyncChannel::Local;
            // The connection first, then the new runs: over an open connection their ids
            // go out now; while it is still being made they are dropped, and its opening
            // has every running id sent (openServiceSuccess).
            if (anyServerTask) {
                if (auto session = CLXCloudManager::singleton().driveManager())
                    session->openConnectOfflineTask();
            }
            for (const QString& id : std::as_const(newServerRuns))
                sendToTaskServer(id);
        }
        m_isLoading[tab] = false;
        // The list changed under its table whichever tab shows.
        reloadTable(tab);
    }
    // The indicators stop and the shown tab is laid out even when the reply fits no tab.
    stopLoadingIndicators();
    layoutCurrentTab();
}

void CLXSyncTransferViewController::layoutCurrentTab()
{
    const int tab = m_syncType;
    setContentBoxFrame(tab, Frame::Loaded);
    // The bottom bar, which holds the clear button, shows only on the completed tab and only when
    // it has rows.
    if (!m_lists[tab].empty()) {
        bottomView->setVisible(tab == 2);
        setNodataContent(nullptr);
        setContentBoxView(m_scrollViews[tab]);
        reloadTable(tab);
    } else {
        showNoData(tab == 1 ? QStringLiteral("nodata_syncing") : QStringLiteral("nodata_nosync"));
    }
}

void CLXSyncTransferViewController::offlineTaskStatusListDataFailOfflineStatus(OfflineTaskListKind kind)
{
    // A failure keeps any rows already shown; only an empty list turns to the no-data image.
    stopLoadingIndicators();
    const int tab = tabOfKind(kind);
    if (tab < 0)
        return;
    m_isLoading[tab] = false;
    setContentBoxFrame(tab, Frame::Loaded);
    if (m_lists[tab].empty())
        showNoData(tab == 1 ? QStringLiteral("nodata_syncing") : QStringLiteral("nodata_nosync"));
}

void CLXSyncTransferViewController::reloadTable(int tab)
{
    // After the model reloads, each row's height is compared first, so only rows whose height
    // changed are resized.
    m_models[tab]->reload();
    for (int row = 0; row < int(m_lists[tab].size()); ++row) {
        const int h = heightOfRow(tab, m_lists[tab][size_t(row)].get());
        if (m_tables[tab]->rowHeight(row) != h)
            m_tables[tab]->verticalHeader()->resizeSection(row, h);
    }
}

void CLXSyncTransferViewController::reloadRunningRow(const CLXOfflineTaskEntity& entity)
{
    // The row takes its height past the analysis; the other rows keep their views.
    for (size_t row = 0; row < m_lists[1].size(); ++row) {
        if (m_lists[1][row].get() != &entity)
            continue;
        const int h = heightOfRow(1, &entity);
        if (m_tables[1]->rowHeight(int(row)) != h)
            m_tables[1]->verticalHeader()->resizeSection(int(row), h);
        m_models[1]->rowChanged(int(row));
    }
}

void CLXSyncTransferViewController::reloadTableViewWithTaskStateEnum(int tab)
{
    // A tab outside 0..2 is ignored.
    if (tab >= 0 && tab < 3)
        reloadTable(tab);
}

// ---------------------------------------------------------------- tabs

void CLXSyncTransferViewController::switchView(QObject* sender)
{
    auto* chosen = qobject_cast<CLXSelectedButton*>(sender);
    const int tag = chosen ? chosen->tag() : 0;
    // A sender that is not a tab button, or whose tag lies outside the tab range, keeps the
    // current tab.
    const int tab = tag >= kScheduledTab && tag <= kCompletedTab ? tag - kScheduledTab : m_syncType;
    CLXSelectedButton* buttons[] = {syncTaskBtn, syncListBtn, syncCompleteBtn};
    for (int i = 0; i < 3; ++i) {
        buttons[i]->setIsSelect(i == tab);
        // The buttons not chosen get a Leave event, so none of them keeps its hover look.
        if (i != tab)
            pointerLeft(buttons[i]);
        buttons[i]->update();
    }
    // No second request is sent while the tab's list is still loading.
    if (!m_isLoading[tab])
        requestList(tab);
    m_syncType = tab;
    // The underline slides to the chosen tab and rests exactly there.
    ListPaneParts::slideUnderline(this, moveLineView, QPoint(buttons[tab]->x(), moveLineView->y()), buttons[tab]->width());
    // Rows from an earlier load show at once under the circle indicator; the reply then goes
    // through offlineTaskStatusListDataComplete and layoutCurrentTab.
    if (!m_lists[tab].empty()) {
        circleLoadingView->show();
        circleLoadingView->raise();
        circleLoadingView->startAnimation();
        setContentBoxFrame(tab, Frame::Reloading);
        bottomView->setVisible(tab == 2);
        setNodataContent(nullptr);
        setContentBoxView(m_scrollViews[tab]);
    } else {
        // The no-data image is chosen now, although the loading view covers it until the reply
        // arrives.
        noDataImageName = tab == 1 ? QStringLiteral("nodata_syncing") : QStringLiteral("nodata_nosync");
        LabelImage::set(noDataImgView, Bundle::imageNamed(noDataImageName));
        showLoadingState();
    }
}

// ---------------------------------------------------------------- rows

int CLXSyncTransferViewController::heightOfRow(int tab, const CLXOfflineTaskEntity* entity)
{
    // A null entity, or one whose isShow is false, gets the collapsed height. Expanded rows are
    // 206 when scheduled, 215 while running and still analysed, 240 while running once progress is
    // known, and completed 256 with failures and a failure text, 232 otherwise.
    if (!entity || !entity->isShow)
        return SyncTaskRowView::kCollapsedHeight;
    switch (tab) {
    case 0: return 206;
    case 1: return entity->isAnalyzing ? 215 : 240;
    case 2: return entity->failedCount > 0 && !entity->failedText.isEmpty() ? 256 : 232;
    default: return SyncTaskRowView::kCollapsedHeight;
    }
}

std::unique_ptr<CLXTableRowView> CLXSyncTransferViewController::rowViewForRow(QWidget*, const QModelIndex&)
{
    // Every row gets a new CLXAlertTableRowView with no selection highlight.
    auto row = std::make_unique<CLXAlertTableRowView>();
    row->setIdentifier(QStringLiteral("rowView"));
    row->setSelectionHighlightStyle(CLXTableRowView::SelectionHighlightStyle::None);
    return row;
}

QWidget* CLXSyncTransferViewController::viewForRow(QWidget* view, const QModelIndex& index, QWidget* reusable)
{
    int tab = -1;
    // Finds which of the three tables asks; a view that is none of them gets no cell.
    for (int t = 0; t < 3; ++t)
        tab = m_tables[t] == view ? t : tab;
    if (tab < 0)
        return nullptr;
    SyncTaskRowView* cell = qobject_cast<SyncTaskRowView*>(reusable);
    // A reused cell serves only a row of its own tab; otherwise a new cell of the tab's kind is
    // made, with its buttons wired to this pane's slots by name.
    if (!cell || int(cell->tab()) != tab) {
        switch (tab) {
        case 0: {
            auto* scheduled = new SyncTaskCellView;
            scheduled->editTaskButton->setTarget(this);
            scheduled->editTaskButton->setAction("editTask");
            scheduled->deleteTaskButton->setTarget(this);
            scheduled->deleteTaskButton->setAction("closeTask");
            cell = scheduled;
            break;
        }
        case 1: {
            auto* running = new SyncListCellView;
            // The cancel tag lets closeTask tell a running row's cancel from a scheduled row's
            // delete.
            running->deleteTaskButton->setTag(SyncListCellView::kCancelTag);
            running->deleteTaskButton->setTarget(this);
            running->deleteTaskButton->setAction("closeTask");
            cell = running;
            break;
        }
        default: {
            auto* completed = new SyncCompleteCellView;
            completed->failedButton->setTarget(this);
            completed->failedButton->setAction("showSyncFailedItemView");
            cell = completed;
            break;
        }
        }
    }
    cell->setDelegate(this);
    // The entity comes from the model by row; a missing entity leaves the cell unfilled.
    const auto entity = m_models[tab]->entityAt(index.row());
    if (entity)
        fillRow(cell, tab, entity);
    return cell;
}

void CLXSyncTransferViewController::configCloudName(CLXStyledTextField* field, const QString& normalStr,
                                                    const QString& colorStr)
{
    // Only the colorStr part, located by rangeOf, gets the link colour; an empty colorStr gives no
    // coloured range.
    QList<CLXStyledTextField::Range> ranges;
    if (!colorStr.isEmpty())
        ranges.append(CLXStyledTextField::rangeOf(normalStr, colorStr, SkinPalette(QStringLiteral("text_click_enterColor"))));
    field->setStyledText(normalStr, bodyFont(), SkinPalette(QStringLiteral("text_explainColor")), Qt::AlignLeft, 5,
                         ranges);
}

void CLXSyncTransferViewController::fillCloudName(CLXStyledTextField* name, QLabel* image, const QString& driveID,
                                                  const QString& service)
{
    const auto drive = CLXCloudManager::singleton().getBindDrive(driveID);
    const QString cloud = TempHelper::getCloudName(service);
    // A bound drive shows the cloud name, " - ", and then its relName, or else its email when
    // relName is empty, with the cloud name coloured. An unbound drive of a known cloud shows only
    // the cloud name. With neither, the field and the icon keep what the reused cell last showed.
    if (drive) {
        QString text = cloud;
        if (!drive->relName().isEmpty())
            text = cloud + QStringLiteral(" - ") + drive->relName();
        else if (!drive->driveEmail().isEmpty())
            text = cloud + QStringLiteral(" - ") + drive->driveEmail();
        configCloudName(name, text, cloud);
    } else if (!cloud.isEmpty()) {
        configCloudName(name, cloud, cloud);
    }
    const QImage icon = TempHelper::getCloudImage(service);
    if (!icon.isNull())
        LabelImage::set(image, icon);
}

void CLXSyncTransferViewController::fillRow(SyncTaskRowView* cell, int tab,
                                            const std::shared_ptr<CLXOfflineTaskEntity>& entity)
{
    const CLXOfflineTaskEntity& task = *entity;
    // The cell's row is found again by firstID in the tab's list.
    cell->setCellRow(indexOfID(m_lists[tab], task.firstID));
    cell->setOfflineTaskEntity(entity);
    fillCloudName(cell->sourceName, cell->sourceImage, task.sourceDriveID, task.sourceDriveService);
    fillCloudName(cell->targetName, cell->targetImage, task.targetDriveID, task.targetDriveService);
    // Mode: OneWaySync gives 1, "1" gives 2, "2" gives 3, anything else 0. On the running tab a 0
    // leaves the label as it was; the other tabs fall back to the mode 1 title.
    const int mode = task.syncType == SyncType::OneWaySync ? 1 : task.syncType == QStringLiteral("1") ? 2
        : task.syncType == QStringLiteral("2")                                                       ? 3
                                                                                                     : 0;
    if (mode > 0)
        cell->modeName->setText(LocalizedText(QStringLiteral("SyncFileTaskControl_Mode%1_Title").arg(mode)));
    else if (tab != 1)
        cell->modeName->setText(LocalizedText(QStringLiteral("SyncFileTaskControl_Mode1_Title")));
    // Channel 1 is fast, 3 is local, and anything else is 2.
    const int channel = task.channel == SyncChannel::Fast ? 1 : task.channel == SyncChannel::Local ? 3 : 2;
    cell->pathName->setText(LocalizedText(QStringLiteral("SyncFileTaskControl_PaseModeTitle%1").arg(channel)));
    LabelImage::set(cell->icon, Bundle::imageNamed(channelImage(tab == 0 ? SyncChannel::Fast : task.channel)));

    if (auto* scheduled = qobject_cast<SyncTaskCellView*>(cell)) {
        // An empty name shows the localised default title, and an empty execute time shows "--".
        scheduled->titleField->setText(task.taskName.isEmpty() ? LocalizedText(QStringLiteral("SyncFileTaskControl_TaskName"))
                                                               : task.taskName);
        scheduled->timeField->setText(task.executeTime.isEmpty() ? QStringLiteral("--") : task.executeTime);
        // Day, week and month have their own keys; any other frequency, "once" included, shows the
        // custom title.
        const QString key = task.frequency == SyncFrequency::Day ? QStringLiteral("SyncFileTaskControl_TimeDay")
            : task.frequency == QStringLiteral("week")            ? QStringLiteral("SyncFileTaskControl_TimeWeek")
            : task.frequency == QStringLiteral("month")           ? QStringLiteral("SyncFileTaskControl_TimeMouth")
                                                                  : QStringLiteral("SyncFileTaskControl_TimeCustom");
        scheduled->frequencyName->setText(LocalizedText(key));
        // A row that is being edited shows the editing text and hides its buttons; any other row
        // shows its buttons.
        const bool editing = m_editing.contains(task.firstID);
        if (editing)
            scheduled->actionText->setText(LocalizedText(QStringLiteral("SyncControl_Editing")));
        scheduled->setTaskButtonHidden(editing);
    } else if (auto* running = qobject_cast<SyncListCellView*>(cell)) {
        running->startTime->setText(task.taskCreated);
        if (!task.taskName.isEmpty())
            running->titleField->setText(task.taskName);
        // What the bindings would show: the task's progress and texts, never another's.
        running->progressBar->setProgress(task.progress);
        running->setProgressFieldStr(task.progressStr);
        running->setCountProgressContent(task.countProgressStr);
    } else if (auto* completed = qobject_cast<SyncCompleteCellView*>(cell)) {
        fillCompleted(completed, task);
    }
    cell->placeValuesAfterCaptions();
    cell->update();
}

void CLXSyncTransferViewController::fillCompleted(SyncCompleteCellView* cell, const CLXOfflineTaskEntity& task)
{
    const QColor success = SkinPalette(QStringLiteral("prompt_success_title_Color"));
    const QColor error = SkinPalette(QStringLiteral("signin_error_color"));
    const auto colour = [](QLabel* label, const QColor& c) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, c);
        label->setPalette(palette);
    };
    cell->startTime->setText(task.taskCreated.isEmpty() ? task.executeTime : task.taskCreated);
    cell->endTime->setText(task.completeTime);
    if (!task.taskName.isEmpty())
        cell->titleField->setText(task.taskName);
    if (!task.taskCreated.isEmpty()) {
        colour(cell->timeField, SkinPalette(QStringLiteral("text_explainColor")));
        cell->timeField->setText(task.taskCreated);
    }
    // The links are hidden first, so a reused cell never keeps those of another task.
    cell->completeText->hide();
    cell->failedButton->hide();
    cell->completeText1->hide();
    cell->completeResultFiled->show();
    // The links appear only when the row is expanded (isShow).
    const auto showLinks = [&] {
        if (task.isShow) {
            cell->completeText->show();
            cell->failedButton->show();
            cell->completeText1->show();
        }
    };
    // The failed-items button sits 5 points after the sentence's measured width, and the second
    // text follows right after the button. Example: a 120-wide sentence at x = 20 puts the button
    // at 145.
    const auto placeLink = [&](const QString& sentence) {
        cell->setCompleteTextContent(sentence);
        const qreal w = StringHelper::calcuTextBounds(sentence, bodyFont()).width();
        cell->failedButton->move(int(std::ceil(cell->completeText->x() + w + 5)), cell->completeText->y());
        cell->completeText1->move(int(std::ceil(cell->failedButton->x() + cell->failedButton->width())),
                                  cell->completeText->y());
    };
    // Three cases: success without failures, success with failures, and any other status.
    if (task.offLineStatusEnum == OfflineTaskStatus::Success && task.failedCount < 1) {
        colour(cell->completeResultFiled, success);
        // One item gives the plain completion text; two or more give the text with the count.
        const QString text = task.successCount < 2
            ? LocalizedText(QStringLiteral("SyncControl_TransferCompleteTips"))
            : SyncTaskText::formatKey(QStringLiteral("SyncControl_TransferCompleteTipsItems"), {task.successCount});
        cell->completeResultFiled->setText(text);
        colour(cell->timeField, success);
        cell->timeField->setText(text);
    } else if (task.offLineStatusEnum == OfflineTaskStatus::Success) {
        showLinks();
        colour(cell->completeResultFiled, error);
        // With no server text the result label is hidden, and a partial-success sentence shows in
        // the success colour.
        if (task.failedText.isEmpty()) {
            cell->completeResultFiled->hide();
            colour(cell->timeField, success);
            cell->timeField->setText(SyncTaskText::format(
                QStringLiteral("%@ %d %@ ) "),
                {LocalizedText(QStringLiteral("SyncControl_TransferPartCompleteTips")), task.successCount,
                 LocalizedText(QStringLiteral("SyncControl_TransferTips2"))}));
        } else {
            cell->completeResultFiled->setText(task.failedText);
            colour(cell->timeField, error);
            cell->timeField->setText(task.failedText);
        }
        placeLink(SyncTaskText::format(QStringLiteral("%@ %d %@ %d "),
                                       {LocalizedText(QStringLiteral("SyncControl_TransferPartCompleteTips")),
                                        task.successCount,
                                        LocalizedText(QStringLiteral("SyncControl_TransferCompleteTips2")),
                                        task.failedCount}));
    } else {
        // A cancelled run without a text of the server's says that it was cancelled.
        const QString reason = task.failedText.isEmpty() && task.isCancelled
            ? LocalizedText(QStringLiteral("SyncControl_TaskCancelledTips"))
            : task.failedText;
        if (!reason.isEmpty()) {
            colour(cell->timeField, error);
            cell->timeField->setText(reason);
        }
        colour(cell->completeResultFiled, error);
        // The result label is hidden when there is no reason to show.
        cell->completeResultFiled->setHidden(reason.isEmpty());
        cell->completeResultFiled->setText(reason);
        // The failed-items link appears only when the task kept a list of failed items.
        if (!task.failedArr.isEmpty()) {
            showLinks();
            placeLink(SyncTaskText::format(QStringLiteral("%@ %d"),
                                           {LocalizedText(QStringLiteral("SyncControl_TransferCompleteTips1")),
                                            task.failedCount}));
        }
    }
    cell->placeResultLines();
}

SyncTaskRowView* CLXSyncTransferViewController::cellFor(int tab, const CLXOfflineTaskEntity* entity) const
{
    // Rows are matched by pointer identity; the result is null when the entity is not listed or
    // its row has no view.
    for (size_t row = 0; row < m_lists[tab].size(); ++row) {
        if (m_lists[tab][row].get() == entity)
            return qobject_cast<SyncTaskRowView*>(m_tables[tab]->viewAtRow(int(row)));
    }
    return nullptr;
}

SyncTaskCellView* CLXSyncTransferViewController::scheduledCellFor(const QString& taskID) const
{
    // Scheduled rows are found by firstID; an unlisted id gives null.
    const qsizetype at = indexOfID(m_lists[0], taskID);
    return at < 0 ? nullptr : qobject_cast<SyncTaskCellView*>(m_tables[0]->viewAtRow(int(at)));
}

void CLXSyncTransferViewController::markChanged(const std::shared_ptr<CLXOfflineTaskEntity>& entity)
{
    // Keyed by the raw pointer and holding the shared pointer, so repeated marks merge and the
    // entity lives until the flush.
    m_changed.insert(entity.get(), entity);
    // The timer is started only when idle, so a flush comes at most kChangeIntervalMs after the
    // first change of a burst, and later changes do not put it off.
    if (!m_changeTimer.isActive())
        m_changeTimer.start();
}

void CLXSyncTransferViewController::flushChanges()
{
    // The pending set is swapped out, so changes made during the flush wait for the next one.
    const auto changed = std::exchange(m_changed, {});
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        // Only running rows are redrawn, and an entity that is no longer listed is skipped.
        for (size_t row = 0; row < m_lists[1].size(); ++row) {
            if (m_lists[1][row].get() == it.key())
                m_models[1]->rowChanged(int(row));
        }
    }
}

// ---------------------------------------------------------------- server tasks

void CLXSyncTransferViewController::openServiceSuccess()
{
    // Once the connection is open, every running server task's id is sent; local rows are skipped.
    for (const auto& row : m_lists[1]) {
        if (row->channel != SyncChannel::Local)
            sendToTaskServer(row->firstID);
    }
}

void CLXSyncTransferViewController::offLineTaskProgressSuccess(const QVariantMap& message)
{
    const qsizetype at = indexOfID(m_lists[1], message.value(QStringLiteral("id")).toString());
    // A message whose id is not in the running list is ignored.
    if (at < 0)
        return;
    const auto entity = m_lists[1][size_t(at)];
    const qint64 currentSize = message.value(QStringLiteral("current_size")).toLongLong();
    const qint64 size = message.value(QStringLiteral("size")).toLongLong();
    const qint64 count = message.value(QStringLiteral("count")).toLongLong();
    const qint64 currentCount = message.value(QStringLiteral("current_count")).toLongLong();
    const qint64 filesCount = message.value(QStringLiteral("files_count")).toLongLong();
    // Missing fields read as 0, and a size below 1 is ignored before the division.
    if (size < 1)
        return;
    // Truncated whole percent. Example: 512 of 2048 gives 25, and 1999 of 2000 gives 99.
    const int percent = int(currentSize * 100.0 / double(size));
    entity->progress = float(percent);
    entity->progressStr = QString::number(percent);
    // Any count above 0 ends the analysis, which changes the row's height.
    if (count > 0)
        entity->isAnalyzing = false;
    QString sentence;
    // The singular key is used when count is below 2. With files_count 0 the sentence takes the
    // current and total counts; otherwise it also takes current_count minus files_count and
    // files_count, each followed by its localised word.
    if (filesCount < 1) {
        sentence = SyncTaskText::formatKey(count < 2 ? QStringLiteral("SyncControl_TransferingTips")
                                                     : QStringLiteral("SyncControl_TransferingTips1"),
                                           {currentCount, count});
    } else {
        sentence = SyncTaskText::formatKey(
            count < 2 ? QStringLiteral("SyncControl_TransferingFailedTips")
                      : QStringLiteral("SyncControl_TransferingFailedTips1"),
            {currentCount, count, currentCount - filesCount, LocalizedText(QStringLiteral("SyncControl_TransferTips2")),
             filesCount, LocalizedText(QStringLiteral("SyncControl_TransferTips4"))});
    }
    // Only the first report resizes the row.
    if (entity->isFirstLoad) {
        entity->isFirstLoad = false;
        reloadRunningRow(*entity);
    }
    entity->countProgressStr = sentence;
    // The task ends only when current_size equals size exactly.
    if (currentSize == size) {
        // Finished: listed as completed once that list is loaded again.
        removeRunningRow(entity, QStringLiteral("nodata_syncing"));
        return;
    }
    markChanged(entity);
}

void CLXSyncTransferViewController::removeRunningRow(const std::shared_ptr<CLXOfflineTaskEntity>& entity,
                                                     const QString& emptyImage)
{
    // Clears everything kept for the row: its count text, its place in the list, its local run and
    // any change still pending, so the flush never touches it.
    entity->countProgressStr.clear();
    std::erase(m_lists[1], entity);
    m_localRuns.remove(entity.get());
    m_changed.remove(entity.get());
    reloadTable(1);
    // The no-data view appears only when the running tab is on show.
    if (m_lists[1].empty() && m_syncType == 1) {
        m_scrollViews[1]->hide();
        showNoData(emptyImage);
    }
}

void CLXSyncTransferViewController::offLineTaskModifyAndProgressError(OfflineTaskErrorCode, const QVariantMap& message)
{
    // The error code is not used; a message without a listed id changes nothing.
    if (message.isEmpty())
        return;
    const qsizetype at = indexOfID(m_lists[1], message.value(QStringLiteral("id")).toString());
    if (at >= 0)
        removeRunningRow(m_lists[1][size_t(at)], QStringLiteral("nodata_syncing"));
}

void CLXSyncTransferViewController::modifyOfflineTaskSuccess(OfflineTaskChangeKind kind, const QString& taskID)
{
    // Success first ends the editing state exactly as an error does.
    modifyOfflineTaskError(kind, taskID);
    // The row shows the old name and time until the list is read again.
    if (kind == OfflineTaskChangeKind::Modify)
        requestList(0);
}

void CLXSyncTransferViewController::modifyOfflineTaskError(OfflineTaskChangeKind kind, const QString& taskID)
{
    // Only Modify changes touch the editing state.
    if (kind != OfflineTaskChangeKind::Modify)
        return;
    m_editing.remove(taskID);
    if (SyncTaskCellView* cell = scheduledCellFor(taskID))
        cell->setTaskButtonHidden(false);
}

// ---------------------------------------------------------------- local tasks

void CLXSyncTransferViewController::addNewLocalSyncTask(const std::shared_ptr<CLXOfflineTaskEntity>& task)
{
    if (!task)
        return;
    // Like new server runs, the task goes to the front with the analysing text. Its LocalRun
    // starts empty; localOwnerOf fills it at the first report.
    m_lists[1].insert(m_lists[1].begin(), task);
    task->progressStr = LocalizedText(QStringLiteral("SyncFilesControl_Analysising"));
    m_localRuns.insert(task.get(), std::make_shared<LocalRun>());
    reloadTable(1);
    if (m_syncType == 1) {
        setContentBoxFrame(1, Frame::RowChanged);
        // The first running row replaces the no-data view.
        if (m_lists[1].size() == 1) {
            setNodataContent(nullptr);
            setContentBoxView(m_scrollViews[1]);
        }
    }
}

std::shared_ptr<CLXOfflineTaskEntity> CLXSyncTransferViewController::localOwnerOf(const DownLoadAndUploadItem* item)
{
    // Owners are held weakly, so an item whose task is gone gives null.
    if (auto owner = m_itemOwners.value(item).lock())
        return owner;
    // The service fills a task's items after it was added: index them at their first report.
    for (const auto& row : m_lists[1]) {
        auto it = m_localRuns.find(row.get());
        // Only running rows that have a LocalRun, an empty live set and listed items are indexed.
        if (it == m_localRuns.end() || !(*it)->live.isEmpty() || row->retArray.empty())
            continue;
        for (const auto& file : row->retArray) {
            (*it)->live.insert(file.get());
            m_itemOwners.insert(file.get(), row);
        }
    }
    return m_itemOwners.value(item).lock();
}

void CLXSyncTransferViewController::localTaskProgressSuccess(const std::shared_ptr<DownLoadAndUploadItem>& item,
                                                             qint32 singleComplete, bool isDownload)
{
    if (!item)
        return;
    const auto entity = localOwnerOf(item.get());
    const std::shared_ptr<LocalRun> run = entity ? m_localRuns.value(entity.get()) : nullptr;
    // Gone: cancelled, or the item left the task after its download failed.
    if (!run || !run->live.contains(item.get()) || indexOfID(m_lists[1], entity->firstID) < 0)
        return;
    CLXOfflineTaskEntity& task = *entity;
    // Each phase has its own ended set, so an item can end once in the download and once again in
    // the upload.
    QSet<const DownLoadAndUploadItem*>& ended = run->ended[isDownload ? 0 : 1];
    // A failure (2) is counted once per phase: the item leaves retArray and the live set, and its
    // counted percent is taken out of sum.
    if (singleComplete == 2 && !ended.contains(item.get())) {
        ended.insert(item.get());
        task.failedCount += 1;
        task.failedArr.append(QVariant::fromValue(item));
        std::erase(task.retArray, item);
        run->live.remove(item.get());
        run->sum -= run->percent.take(item.get());
    } else if (singleComplete == 1 && !ended.contains(item.get())) {
        ended.insert(item.get());
        task.successCount += 1;
    } else if (singleComplete == 0) {
        // The sum of whole percentages, kept as items change.
        const int now = int(std::clamp(item->progress(), 0.0, 100.0));
        int& counted = run->percent[item.get()];
        run->sum += now - counted;
        counted = now;
        // Each phase covers half the bar. Example: totalCount 4 and four download items at 50%
        // give sum 200, 200 / 8 = 25; the same upload reports give 75. The max guards against a
        // zero total.
        const int p = int(run->sum / (2 * std::max(1, task.totalCount))) + (isDownload ? 0 : 50);
        // Only 1..99 is shown; 100 is set by finishLocalTask.
        if (p >= 1 && p <= 99) {
            task.progress = float(p);
            task.progressStr = QString::number(p);
            task.isAnalyzing = false;
            if (task.isFirstLoad) {
                task.isFirstLoad = false;
                reloadRunningRow(task);
            }
        }
    }
    const int done = task.failedCount + task.successCount;
    const QString phase = isDownload ? QStringLiteral("SyncDownloadControl") : QStringLiteral("SyncUploadControl");
    // The key is chosen by phase, and the singular form by a total below 2.
    if (task.failedCount <= 0) {
        task.countProgressStr = SyncTaskText::formatKey(
            phase + (task.totalCount < 2 ? QStringLiteral("_TransferingTips") : QStringLiteral("_TransferingTips1")),
            {done, task.totalCount});
    } else {
        task.countProgressStr = SyncTaskText::formatKey(
            phase + (task.totalCount <= 1 ? QStringLiteral("_TransferingFailedTips")
                                          : QStringLiteral("_TransferingFailedTips1")),
            {done, task.totalCount, task.successCount, LocalizedText(QStringLiteral("SyncControl_TransferTips2")),
             task.failedCount, LocalizedText(QStringLiteral("SyncControl_TransferTips4"))});
    }
    markChanged(entity);
    // Nothing more happens until every item of the phase has ended, either way.
    if (done != task.totalCount)
        return;
    // At the end of the download the upload starts once, with progress, percents, the sum and the
    // success count reset; failedCount carries over.
    if (isDownload && !run->uploadStarted) {
        run->uploadStarted = true;
        for (const auto& file : task.retArray)
            file->setProgress(0);
        run->percent.clear();
        run->sum = 0;
        task.successCount = 0;
        m_offlineTaskManager->executeUploadTask(entity);
    } else if (!isDownload && run->uploadStarted) {
        finishLocalTask(entity);
    }
}

void CLXSyncTransferViewController::finishLocalTask(const std::shared_ptr<CLXOfflineTaskEntity>& entity)
{
    CLXOfflineTaskEntity& task = *entity;
    task.progress = 100;
    task.progressStr = QStringLiteral("100");
    task.isAnalyzing = false;
    task.isFirstLoad = false;
    // A task with no successful item counts as failed.
    task.offLineStatusEnum = task.successCount < 1 ? OfflineTaskStatus::Failed : OfflineTaskStatus::Success;
    task.completeTime = Clock::now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    task.taskTrackEnd = Clock::now();
    // The task goes to the end of the completed list; it leaves the running list only if it is
    // still listed there.
    m_lists[2].push_back(entity);
    if (indexOfID(m_lists[1], task.firstID) >= 0)
        removeRunningRow(entity, QStringLiteral("nodata_nosync"));
    reloadTable(2);
    if (m_syncType == 2)
        layoutCurrentTab();
}

void CLXSyncTransferViewController::localTaskError(const std::shared_ptr<CLXOfflineTaskEntity>& task)
{
    if (!task)
        return;
    // The task is added to the completed list only once, however often the error comes.
    if (std::find(m_lists[2].begin(), m_lists[2].end(), task) == m_lists[2].end())
        m_lists[2].push_back(task);
    if (indexOfID(m_lists[1], task->firstID) >= 0)
        removeRunningRow(task, QStringLiteral("nodata_nosync"));
    m_localRuns.remove(task.get());
    reloadTable(1);
    reloadTable(2);
    if (m_syncType == 2)
        layoutCurrentTab();
}

// ---------------------------------------------------------------- row actions

std::shared_ptr<CLXOfflineTaskEntity> CLXSyncTransferViewController::entityOf(QObject* sender)
{
    auto* button = qobject_cast<QWidget*>(sender);
    // The button's direct parent must be the row view; otherwise there is no entity.
    auto* row = button ? qobject_cast<SyncTaskRowView*>(button->parentWidget()) : nullptr;
    return row ? row->getOfflineTaskEntity() : nullptr;
}

void CLXSyncTransferViewController::closeTask(QObject* sender)
{
    const auto entity = entityOf(sender);
    auto* button = qobject_cast<CLXControlButton*>(sender);
    if (!entity || !button)
        return;
    // Deleting a scheduled task sends secondID, while a cancel sends firstID.
    if (button->tag() == SyncTaskCellView::kDeleteTag) {
        m_offlineTaskManager->removeOrCancelOfflineTaskID(entity->secondID, OfflineTaskRemoveKind::Remove);
        std::erase(m_lists[0], entity);
        reloadTable(0);
        // An emptied list shows the no-data view; otherwise the box takes its normal frame and the
        // bottom bar hides.
        if (m_lists[0].empty()) {
            showNoData(QStringLiteral("nodata_nosync"));
        } else {
            setContentBoxFrame(0, Frame::RowChanged);
            bottomView->hide();
        }
        return;
    }
    if (button->tag() != SyncListCellView::kCancelTag)
        return;
    const QString channel = entity->channel;
    // Only the three known channels are tracked, local ones under the online-sync category.
    if (channel == SyncChannel::Fast || channel == SyncChannel::Default || channel == SyncChannel::Local) {
        UsageTracker::customDimension(
            {{QStringLiteral("chooseLanguage"), TempHelper::currentSelectionLanguage()}});
        UsageTracker::event(channel == SyncChannel::Local ? TrackerEventCategory::OnlineSync
                                                          : TrackerEventCategory::OfflineSync,
                            TrackerEventAction::Cancel, TrackerLabelKind::Success, QString(), 1,
                            UsageTracker::getCustomDictionary());
    }
    // A local task runs here: its transfers stop and the task server, which never
    // knew it, is not asked.
    if (channel == SyncChannel::Local)
        m_offlineTaskManager->cancelLocalTask(entity->firstID);
    else
        m_offlineTaskManager->removeOrCancelOfflineTaskID(entity->firstID, OfflineTaskRemoveKind::Cancel);
    removeRunningRow(entity, QStringLiteral("nodata_syncing"));
    if (!m_lists[1].empty()) {
        setContentBoxFrame(1, Frame::RowChanged);
        bottomView->hide();
    }
}

void CLXSyncTransferViewController::editTask(QObject* sender)
{
    const auto entity = entityOf(sender);
    // The sender's parent must be a scheduled cell.
    auto* row = qobject_cast<SyncTaskCellView*>(sender ? qobject_cast<QWidget*>(sender)->parentWidget() : nullptr);
    if (!entity || !row || !editorFactory())
        return;
    m_editing.insert(entity->firstID);
    row->actionText->setText(LocalizedText(QStringLiteral("SyncControl_Editing")));
    row->setTaskButtonHidden(true);
    CLXAlertSuperView* host = nullptr;
    // Walks up the ancestors and takes the first free host found.
    for (QWidget* w = parentWidget(); w && !host; w = w->parentWidget())
        host = CLXAlertSuperView::takeFreeHost(w);
    // One editor, kept for later edits; each opening starts its edit afresh.
    if (!m_syncAlertView)
        m_syncAlertView = editorFactory()(this);
    if (!host || !m_syncAlertView)
        return;
    // isCustom is true for any non-null execute time, an empty but non-null string included.
    const QVariantMap dic{
        {QStringLiteral("name"), entity->taskName},
        {QStringLiteral("channel"), entity->channel},
        {QStringLiteral("taskID"), entity->firstID},
        {QStringLiteral("sync_Type"), entity->syncType},
        {QStringLiteral("execute_time"), entity->executeTime},
        {QStringLiteral("frequency"), entity->frequency},
        {QStringLiteral("isCustom"), !entity->executeTime.isNull()},
        {QStringLiteral("targetDriveID"), entity->targetDriveID},
    };
    m_syncAlertView->showSyncModeAlertViewWithSuperView(host, dic);
}

void CLXSyncTransferViewController::showPopover(QWidget* content, QWidget* anchor)
{
    // A second request while a popover is shown only closes it, and the new content is deleted.
    if (m_devPopover && m_devPopover->isShown()) {
        m_devPopover->close();
        delete content;
        return;
    }
    if (m_devPopover)
        delete m_devPopover.data();
    // Without content a plain CLXTransferPopover is made; the clear-all button uses this.
    m_devPopover = content ? new CLXTransferPopover(content, this) : new CLXTransferPopover(this);
    // A content controller, when present, answers through this pane.
    if (auto* question = m_devPopover->contentViewController())
        question->setDelegate(this);
    m_devPopover->showRelativeToRect(anchor);
}

void CLXSyncTransferViewController::deleteAll(QObject*)
{
    // The clear button loses its selected and hover look before the popover opens.
    deleteBtn->setIsSelect(false);
    pointerLeft(deleteBtn);
    deleteBtn->update();
    showPopover(nullptr, deleteBtn);
}

void CLXSyncTransferViewController::showSyncFailedItemView(QObject* sender)
{
    const auto entity = entityOf(sender);
    auto* anchor = qobject_cast<QWidget*>(sender);
    if (!entity || !anchor)
        return;
    // A click while a popover is shown closes that popover.
    if (m_devPopover && m_devPopover->isShown())
        return showPopover(nullptr, anchor);
    showPopover(new CLXSyncFailedItemsPopViewtroller(entity->failedArr), anchor);
}

void CLXSyncTransferViewController::sureToDeleteAllTask(QObject*)
{
    stopLoadingIndicators();
    // The clear is asked for through getStatusList; its reply kind has no tab, so it changes no
    // list. The completed list is emptied here without waiting.
    m_offlineTaskManager->getStatusList(OfflineTaskListKind::ClearCompleted);
    m_lists[2].clear();
    reloadTable(2);
    showNoData(QStringLiteral("nodata_nosync"));
    if (m_devPopover)
        m_devPopover->close();
}

void CLXSyncTransferViewController::cancelToDeleteAllTask(QObject*)
{
    if (m_devPopover)
        m_devPopover->close();
}

bool CLXSyncTransferViewController::textView(CLXCanClickText*, const QString& link, int)
{
    // Only the create link calls the callback, and only when one is set; every link reports as
    // handled.
    if (link == LocalizedText(QStringLiteral("NoData_SyncCreate")) && m_showSyncAlertView)
        m_showSyncAlertView();
    return true;
}
