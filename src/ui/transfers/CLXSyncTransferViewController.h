#pragma once
// The task list pane: the user's sync tasks under three tabs (scheduled, running,
// completed). It is the task service's first listener (through an adapter it
// owns), merges the lists the service loads, follows server tasks over the task
// socket and runs local tasks through both phases, and turns row clicks into
// cancel, delete, edit and clear. Only this pane writes a task's progress texts;
// rows show them when the pane refreshes the row (changes gathered on a short timer).
//
// One pane per sign-in, made by the main view and kept in the hub.

#include "hub/OfflineTaskDelegate.h"
#include "platform/NotificationCenter.h"
#include "ui/controls/CLXCanClickText.h"
#include "ui/controls/CLXTableViewListener.h"
#include "ui/mainpage/CLXMainPageSlots.h"
#include "ui/transfers/CLXTransferPopoverController.h"
#include "ui/transfers/SyncTaskCellViews.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class CLXBorderRectAndColorView;
class CLXCirclLoadingView;
class CLXCustomTableView;
class CLXOfflineTaskManager;
class CLXScrollView;
class CLXSelectedButton;
class CLXWhiteView;
class DownLoadAndUploadItem;
class LoadingView;
class QLabel;
class SyncTaskListModel;

// The sync task editor as the task list uses it: the settings step opened on a
// scheduled task, with a SyncTaskEditInfo ("name", "channel", "taskID",
// "sync_Type", "execute_time", "frequency", "isCustom", "targetDriveID").
class CLXSyncTaskEditor {
public:
    virtual ~CLXSyncTaskEditor() = default;
    virtual void showSyncModeAlertViewWithSuperView(QWidget* superView, const QVariantMap& dic) = 0;
};

class CLXSyncTransferViewController : public QWidget,
                                      public CLXListPanel,
                                      public CLXTableViewSource,
                                      public CLXTransferPopoverDelegate,
                                      public CLXCanClickTextDelegate,
                                      public SyncTaskRowDelegate,
                                      public LocalSyncTaskList {
    Q_OBJECT
public:
    static constexpr int kScheduledTab = 101;
    static constexpr int kRunningTab = 102;
    static constexpr int kCompletedTab = 103;
    static constexpr int kDeleteTag = 105;
    static constexpr int kBottomHeight = 40;
    static constexpr int kTopHeight = 60;
    // How long progress changes are gathered before rows show them.
    static constexpr int kChangeIntervalMs = 50;

    // The editor the list opens for edits, made on first use (the shell sets the
    // factory; without one, edits are not offered).
    using EditorFactory = std::function<std::unique_ptr<CLXSyncTaskEditor>(QWidget* owner)>;
    static void setEditorFactory(EditorFactory factory);

    explicit CLXSyncTransferViewController(CLXOfflineTaskManager* service = nullptr, QWidget* parent = nullptr);
    ~CLXSyncTransferViewController() override;

    // The empty state's link: the main page opens the editor for a new task.
    void setShowSyncAlertView(std::function<void()> show) { m_showSyncAlertView = std::move(show); }

    // ---- CLXListPanel
    void loadSyncData() override;
    bool isDevPopoverShown() const override;

    // ---- Lists
    const OfflineTaskEntityList& syncTaskAryM() const { return m_lists[0]; }
    const OfflineTaskEntityList& syncListAryM() const { return m_lists[1]; }
    const OfflineTaskEntityList& syncCompleteAryM() const { return m_lists[2]; }
    const OfflineTaskEntityList& list(int tab) const { return m_lists[tab]; }
    int syncType() const { return m_syncType; }
    bool isLoadTask() const { return m_isLoading[0]; }
    bool isLoadList() const { return m_isLoading[1]; }
    bool isLoadcomplete() const { return m_isLoading[2]; }
    CLXTransferPopover* devPopover() const { return m_devPopover; }
    CLXCustomTableView* table(int tab) const { return m_tables[tab]; }
    CLXScrollView* scrollView(int tab) const { return m_scrollViews[tab]; }
    SyncTaskListModel* model(int tab) const { return m_models[tab]; }
    CLXSyncTaskEditor* syncAlertView() const { return m_syncAlertView.get(); }
    // What nodataBox and contentBox hold now (null: nothing).
    QWidget* nodataContent() const { return m_nodataContent; }
    QWidget* contentBoxView() const { return m_contentBoxView; }
    // The row view on screen for a task of a tab, or null.
    SyncTaskRowView* cellFor(int tab, const CLXOfflineTaskEntity* entity) const;
    // Row height of a task on a tab (62 collapsed).
    static int heightOfRow(int tab, const CLXOfflineTaskEntity* entity);

    // ---- Task service (main thread; localTaskError from anywhere)
    void offlineTaskStatusListDataComplete(const OfflineTaskEntityList& list, OfflineTaskListKind kind);
    void offlineTaskStatusListDataFailOfflineStatus(OfflineTaskListKind kind);
    void openServiceSuccess();
    void offLineTaskProgressSuccess(const QVariantMap& message);
    void offLineTaskModifyAndProgressError(OfflineTaskErrorCode code, const QVariantMap& message);
    void modifyOfflineTaskSuccess(OfflineTaskChangeKind kind, const QString& taskID);
    void modifyOfflineTaskError(OfflineTaskChangeKind kind, const QString& taskID);
    void addNewLocalSyncTask(const std::shared_ptr<CLXOfflineTaskEntity>& task) override;
    void localTaskProgressSuccess(const std::shared_ptr<DownLoadAndUploadItem>& item, qint32 singleComplete,
                                  bool isDownload);
    void localTaskError(const std::shared_ptr<CLXOfflineTaskEntity>& task);

    // ---- Rows
    void reloadTableViewWithTaskStateEnum(int tab) override;
    std::unique_ptr<CLXTableRowView> rowViewForRow(QWidget* view, const QModelIndex& index) override;
    QWidget* viewForRow(QWidget* view, const QModelIndex& index, QWidget* reusable) override;
    // Styles a cloud-name field: the display name part in the link colour.
    static void configCloudName(CLXStyledTextField* field, const QString& normalStr, const QString& colorStr);

    // ---- Popovers and the empty state's link
    void sureToDeleteAllTask(QObject* sender) override;
    void cancelToDeleteAllTask(QObject* sender) override;
    bool textView(CLXCanClickText* textView, const QString& link, int charIndex) override;

    CLXBorderRectAndColorView* bgView = nullptr;
    CLXSelectedButton* syncTaskBtn = nullptr;
    CLXSelectedButton* syncListBtn = nullptr;
    CLXSelectedButton* syncCompleteBtn = nullptr;
    CLXWhiteView* lineView = nullptr;
    CLXWhiteView* bottomLineView = nullptr;
    CLXWhiteView* moveLineView = nullptr;
    QWidget* contentBox = nullptr;
    CLXWhiteView* bottomView = nullptr;
    CLXSelectedButton* deleteBtn = nullptr;
    CLXCirclLoadingView* circleLoadingView = nullptr;
    QWidget* nodataBox = nullptr;
    QWidget* noDataView = nullptr;
    QLabel* noDataImgView = nullptr;
    QString noDataImageName;
    QLabel* noDataTitle = nullptr;
    CLXCanClickText* noDataSubTextView = nullptr;
    QWidget* loadingBgView = nullptr;
    LoadingView* loadingView = nullptr;

public slots:
    void switchView(QObject* sender);
    void closeTask(QObject* sender);
    void editTask(QObject* sender);
    void showSyncFailedItemView(QObject* sender);
    void deleteAll(QObject* sender);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct LocalRun;
    class ServiceListener;

    void configBtnAndTextFiled();
    void applyNoDataSubText();
    void doChangeLanguage();
    void layoutViews();
    // Content frames in the design's coordinates of bgView.
    enum class Frame { Reloading, Loaded, RowChanged };
    void setContentBoxFrame(int tab, Frame frame);
    void setContentBoxView(QWidget* view);
    void setNodataContent(QWidget* view);
    void showNoData(const QString& image);
    void showLoadingState();
    void stopLoadingIndicators();
    void layoutCurrentTab();
    void requestList(int tab);
    void reloadTable(int tab);
    void reloadRunningRow(const CLXOfflineTaskEntity& entity);
    void removeRunningRow(const std::shared_ptr<CLXOfflineTaskEntity>& entity, const QString& emptyImage);
    void markChanged(const std::shared_ptr<CLXOfflineTaskEntity>& entity);
    void flushChanges();
    void fillRow(SyncTaskRowView* cell, int tab, const std::shared_ptr<CLXOfflineTaskEntity>& entity);
    void fillCloudName(CLXStyledTextField* name, QLabel* image, const QString& driveID, const QString& service);
    void fillCompleted(SyncCompleteCellView* cell, const CLXOfflineTaskEntity& entity);
    void finishLocalTask(const std::shared_ptr<CLXOfflineTaskEntity>& entity);
    std::shared_ptr<CLXOfflineTaskEntity> localOwnerOf(const DownLoadAndUploadItem* item);
    void showPopover(QWidget* content, QWidget* anchor);
    void sendToTaskServer(const QString& taskID);
    static int tabOfKind(OfflineTaskListKind kind);
    static std::shared_ptr<CLXOfflineTaskEntity> entityOf(QObject* sender);
    SyncTaskCellView* scheduledCellFor(const QString& taskID) const;

    CLXOfflineTaskManager* m_offlineTaskManager = nullptr;
    std::shared_ptr<ServiceListener> m_listener;
    OfflineTaskEntityList m_lists[3];
    SyncTaskListModel* m_models[3] = {};
    CLXScrollView* m_scrollViews[3] = {};
    CLXCustomTableView* m_tables[3] = {};
    int m_syncType = 0;
    bool m_isLoading[3] = {};
    QPointer<CLXTransferPopover> m_devPopover;
    std::unique_ptr<CLXSyncTaskEditor> m_syncAlertView;
    std::function<void()> m_showSyncAlertView;
    QPointer<QWidget> m_nodataContent;
    QPointer<QWidget> m_contentBoxView;
    QSet<QString> m_editing;
    QHash<const CLXOfflineTaskEntity*, std::shared_ptr<LocalRun>> m_localRuns;
    QHash<const DownLoadAndUploadItem*, std::weak_ptr<CLXOfflineTaskEntity>> m_itemOwners;
    QHash<const CLXOfflineTaskEntity*, std::weak_ptr<CLXOfflineTaskEntity>> m_changed;
    QTimer m_changeTimer;
    NotificationObservers m_observers;
};
