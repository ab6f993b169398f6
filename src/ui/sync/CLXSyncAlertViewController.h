#pragma once
// The sync task editor: a dialog laid over the main window's alert host, showing
// one panel at a time.
//  - Step 1 picks the source items (all from one cloud) and one target folder in
//    another cloud: a list of handed-in items, or a source tree of one cloud or of
//    all clouds, beside the target tree. Folders are listed when first opened, each
//    listing kept with its own folder.
//  - Step 2 sets the name, mode, channel, schedule and e-mail notice, for a new task
//    or for a scheduled task being edited.
//  - The task-created panel confirms a delivered task.
// The record handed to the task service is built by SyncTaskRecord from a snapshot
// of the controls, a clock and a time zone.
//
// One editor per page, reused for every opening; the task list makes its own to
// edit a task (showEditTask).

#include "CloudAPI/BaseDrive.h"
#include "hub/CLXBaseManager.h"
#include "hub/OfflineTaskDelegate.h"
#include "ui/controls/CLXCanClickText.h"
#include "ui/controls/CLXSyncOutCellView.h"
#include "ui/controls/CLXTableViewListener.h"
#include "ui/sync/CLXSchedulePickers.h"
#include "ui/sync/CLXSyncAlertDelegate.h"
#include "ui/sync/CLXSyncNormalCell.h"
#include "ui/sync/CLXTimeTextFeild.h"
#include "ui/sync/SyncTaskRecord.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimeZone>
#include <QVariantMap>

#include <functional>
#include <memory>

class CLXAlertSuperView;
class CLXBorderRectAndColorView;
class CLXBorderView;
class CLXCheckButton;
class CLXCircularSeletedBtn;
class CLXCustomPopBtn;
class CLXCustomTableView;
class CLXCustomView;
class CLXFolderListing;
class CLXFolderTreeModel;
class CLXGradientLook;
class CLXGridientButton;
class CLXLoginButton;
class CLXOutlineView;
class CLXScrollView;
class CLXSyncItemView;
class CLXWhiteView;
class QDateEdit;
class QLabel;
class QLineEdit;
namespace Ui {
class CLXSyncAlertViewController;
}

// The dictionary with which the task list opens the settings step on a scheduled
// task: "name", "channel", "taskID", "sync_Type", "execute_time" (local wall-clock
// "yyyy-MM-dd HH:mm:ss" or "--"), "frequency", "isCustom", "targetDriveID".
using SyncTaskEditInfo = QVariantMap;


class CLXSyncAlertViewController : public QObject,
                                   public CLXSyncOutCellDelegate,
                                   public CLXSyncNormalCellDelegate,
                                   public CLXCanClickTextDelegate,
                                   public CLXTimeFieldDelegate,
                                   public CLXSchedulePickerDelegate,
                                   public CLXTableViewSource {
    Q_OBJECT
public:
    explicit CLXSyncAlertViewController(QObject* parent = nullptr);
    ~CLXSyncAlertViewController() override;

    // ---- Opening
    // Step 1 for the items of drive (list mode), or with no items the drive's source
    // tree, or with no drive (or one without a manager) every cloud. delegate: a
    // QObject answering CLXSyncAlertDelegate (and CLXPageDisplayDelegate for the
    // add-cloud link), held weakly.
    void showSyncAlertViewWithBaseManager(const std::shared_ptr<BaseDrive>& drive,
                                          const QList<CLXDriveModelPtr>& items, QWidget* host, QObject* delegate);
    // The settings step of a scheduled task (the task list's edit link): the editor
    // opens in the host with the task's choices; OK changes the task (the answer goes
    // to the task list), Cancel posts "cancel_sync_edit" with the task id.
    void showEditTask(QWidget* host, const SyncTaskEditInfo& info);
    // The settings step; an empty dictionary means a new task.
    void showSyncModeAlertViewWithSuperView(QWidget* host, const QVariantMap& dic);

    // ---- Frame operations
    void setupAlertRect(QWidget* panel);
    void loadAlertView(QWidget* host, QWidget* panel);
    void unloadAlertView(QWidget* panel);
    void setButtonFrameWithOkButton(CLXGradientLook* ok, CLXGradientLook* cancel, QWidget* panel);

    // ---- Trees and list
    void changeDriveState(const CLXDriveModelPtr& model, CLXSyncOutCellView* cellView) override;
    void cellSelectClick(CLXCheckButton* checkButton, CLXSyncOutCellView* cellView) override;
    void deleteSyncSelectedItemWithCurModel(const CLXDriveModelPtr& model) override;
    QWidget* viewForRow(QWidget* view, const QModelIndex& index, QWidget* reusable) override;
    std::unique_ptr<CLXTableRowView> rowViewForRow(QWidget* view, const QModelIndex& index) override;

    // ---- Settings controls
    void changeCheckBoxAndTitleState();
    // The date of the chosen weekday in today's week ("yyyy-MM-d", or today's text).
    QString getNowDateAllWeekArrayWithNowDate(const QString& today) const;
    void pickerDateClick(CLXTimeTextFeild* field) override;
    void pickerTimeClick(CLXTimeTextFeild* field) override;
    void chooseDateNumberWithNumber(const QString& number) override;
    void chooseHourNumberWithNumber(const QString& number) override;
    void chooseMinmutesNumberWithNumber(const QString& number) override;
    void chooseSecondsNumberWithNumber(const QString& number) override;
    bool textView(CLXCanClickText* textView, const QString& link, int charIndex) override;

    // Builds the task-created panel of the channel and slides it in.
    void showCreateSyncTaskComplete(const QString& channel);

    // ---- Task service answers
    void taskDeliverySuccess(const QString& channel);
    void taskDeliveryFailed(const QString& message);

    // The controls as they stand.
    SyncSettingsSnapshot snapshot() const;
    // The clock and zone the record is built with (tests set them).
    void setClock(std::function<QDateTime()> clock, const QTimeZone& zone);
    QDateTime now() const { return m_clock(); }
    QTimeZone zone() const { return m_zone; }

    // ---- Parts (tests and screens look at them)
    QWidget* view() const { return m_root; }
    CLXBorderRectAndColorView* syncAlertView() const { return m_syncAlertView; }
    CLXBorderRectAndColorView* syncSettingAlertView() const { return m_syncSettingAlertView; }
    CLXBorderRectAndColorView* taskCompleteView() const { return m_taskCompleteView; }
    QLabel* sourceGoalLabel() const;
    CLXOutlineView* sourceTree() const { return m_outLineView1; }
    CLXOutlineView* targetTree() const { return m_outLineView2; }
    CLXFolderTreeModel* sourceModel() const { return m_sourceModel; }
    CLXFolderTreeModel* targetModel() const { return m_targetModel; }
    CLXCustomTableView* normalTableView() const { return m_normalTableView; }
    CLXScrollView* listScrollView() const;
    CLXScrollView* sourceScrollView() const;
    CLXScrollView* targetScrollView() const;
    CLXWhiteView* rightNoDataView() const;
    CLXCanClickText* rightNoDataTextView() const;
    CLXCanClickText* helpTextView() const;
    CLXGridientButton* okButton() const;
    CLXGridientButton* cancelButton() const;
    QLineEdit* syncTaskName() const;
    QLabel* syncContentTitle() const;
    CLXSyncItemView* syncItemView(int tag) const;
    QLabel* checkBoxTitle(int tag) const;
    CLXCustomPopBtn* syncModePopBtn() const;
    QLabel* syncModeDescription() const;
    CLXCircularSeletedBtn* imediateLyButton() const;
    CLXCircularSeletedBtn* settingTimeButton() const;
    QLabel* settingTimeText() const;
    QWidget* bottomPopbtnView() const;
    QWidget* bottomSetTimeView() const;
    QWidget* settingTimeBox(int which) const;
    CLXCustomPopBtn* syncSettingPopBtn() const;
    CLXCustomPopBtn* syncWeekPopBtn() const;
    QDateEdit* syncTimePicker1() const;
    CLXTimeTextFeild* hourNumber() const;
    CLXTimeTextFeild* minutesNumber() const;
    CLXTimeTextFeild* secondsNumber() const;
    CLXTimeTextFeild* dateNumber() const;
    CLXCheckButton* bottomCheckBtn() const;
    CLXLoginButton* syncSettingAlertOkBtn() const;
    CLXGridientButton* syncSettingAlertCancelBtn() const;
    QLabel* taskCompleteTitleLabel() const;
    QLabel* taskCompletePromptLabel() const;
    CLXGridientButton* closeBtn() const;
    QWidget* devPopover() const { return m_devPopover; }
    // The date the date field shows, or an invalid date for none.
    QDate onceDate() const;
    void setOnceDate(const QDate& date);

    const QList<CLXDriveModelPtr>& selectedAryM() const { return m_selectedAryM; }
    const QList<CLXDriveModelPtr>& sourceCloudArr() const { return m_sourceCloudArr; }
    const QList<CLXDriveModelPtr>& targetCloudArr() const { return m_targetCloudArr; }
    CLXDriveModelPtr targetItem() const { return m_targetItem; }
    bool isSelectiCoud() const { return m_isSelectiCoud; }
    bool isEditSync() const { return m_isEditSync; }
    bool isLittleView() const { return m_isLittleView; }
    // Folders whose listing is awaited.
    int pendingListings() const { return int(m_listings.size()); }
    bool isOpen() const { return m_open; }

public slots:
    void syncAlertOkBtnClick(QObject* sender = nullptr);
    void syncAlertCancelBtnClick(QObject* sender = nullptr);
    void syncSettingAlertOkBtnClick(QObject* sender = nullptr);
    void syncSettingAlertCancelBtnClick(QObject* sender = nullptr);
    void changeSyncPath(QObject* sender = nullptr);
    void changeSyncMode(QObject* sender = nullptr);
    void changeSyncTime(QObject* sender = nullptr);
    void changeSyncCycle(QObject* sender = nullptr);
    void changeSyncWeek(QObject* sender = nullptr);
    void pickerCalendarClick(QObject* sender = nullptr);
    void doCloseView(QObject* sender = nullptr);

private:
    struct Delivery;
    class SelectedListModel;

    // step 1
    CLXDriveModelPtr makeRoot(const std::shared_ptr<BaseDrive>& drive, bool isTarget) const;
    void styleStepOne();
    void showRightSide();
    void requestListing(const CLXDriveModelPtr& folder, bool isSource);
    void listingArrived(const CLXDriveModelPtr& folder, bool isSource, bool ok, const CLXDriveModelList& rows);
    void sourceClick(const CLXDriveModelPtr& model, int state);
    void targetClick(const CLXDriveModelPtr& model, int state);
    void adjustAllCloudTargets(const CLXDriveModelPtr& model);
    void rebuildTargetData();
    void afterClick();
    void refreshTree(CLXFolderTreeModel* model);
    void attachTo(QWidget* host);
    void setSourceHeading();
    void setUpSettingsStep();
    void setTargetRoots();
    bool isSourceModel(const CLXDriveModelPtr& model) const;
    void expandRootCell();
    // step 2
    void buildPopUps();
    void fillCards();
    void fillCapacity(const QString& targetDriveID);
    void restoreEdit(const QVariantMap& dic);
    void placeBottomRows(bool setTime);
    void resizeSettings(bool setTime, bool fromSyncTime);
    void lockCycleToOnce();
    void putInBox(QWidget* box, QWidget* content);
    void showPopover(QWidget* content, QWidget* anchor);
    void warn(const QString& text);
    int checkedTag(CLXCustomPopBtn* button) const;
    void endBusy();
    // submission
    QString sourceDriveID() const;
    QString targetDriveID() const;
    SyncTaskRecord::Endpoints endpoints(const QString& sourceID, const QString& targetID) const;
    void submitLocal();
    void submitModify();
    void submitCreate();
    void sendAnalytics(const SyncSettingsSnapshot& s, const SyncSchedule& schedule);
    // created view
    void loadCompleteView(const QString& channel);
    CLXSyncAlertDelegate* display() const;

    std::unique_ptr<Ui::CLXSyncAlertViewController> m_ui;
    QPointer<QWidget> m_root;
    QPointer<QWidget> m_mainView;
    QPointer<QObject> m_delegate;
    CLXBorderRectAndColorView* m_syncAlertView = nullptr;
    CLXBorderRectAndColorView* m_syncSettingAlertView = nullptr;
    CLXBorderRectAndColorView* m_taskCompleteView = nullptr;
    CLXOutlineView* m_outLineView1 = nullptr;
    CLXOutlineView* m_outLineView2 = nullptr;
    CLXFolderTreeModel* m_sourceModel = nullptr;
    CLXFolderTreeModel* m_targetModel = nullptr;
    CLXCustomTableView* m_normalTableView = nullptr;
    SelectedListModel* m_listModel = nullptr;
    QPointer<QWidget> m_devPopover;

    std::shared_ptr<BaseDrive> m_baseDrive;
    std::shared_ptr<CLXBaseManager> m_baseManager;
    QList<CLXDriveModelPtr> m_syncArr;
    QList<CLXDriveModelPtr> m_selectedAryM;
    QList<CLXDriveModelPtr> m_sourceCloudArr;
    QList<CLXDriveModelPtr> m_targetCloudArr;
    QList<CLXDriveModelPtr> m_targetCloudTempArr;
    QList<CLXDriveModelPtr> m_targetDataArr;
    CLXDriveModelPtr m_targetItem;
    QHash<const CLXDriveModel*, std::shared_ptr<CLXFolderListing>> m_listings;
    bool m_allClouds = false;
    bool m_openedOnICloud = false;
    bool m_isSelectiCoud = false;
    QVariantMap m_editDic;
    bool m_isEditSync = false;
    bool m_isLittleView = false;
    bool m_open = false;
    // Counts openings: parts of a listing of an earlier opening are dropped.
    quint64 m_opening = 0;
    // A create is awaiting its answer with step 2 on screen.
    bool m_awaitingDelivery = false;
    // The settings step is sliding away after its task was delivered: OK is spent.
    bool m_settingsLeaving = false;
    std::shared_ptr<TaskDeliveryDelegate> m_delivery;
    std::function<QDateTime()> m_clock;
    QTimeZone m_zone;
};
