#pragma once
// The transfer list pane: uploads, downloads and finished transfers under three
// tabs, with a count and the pause-all and clear-all buttons at the bottom. The
// items and what happens to them are the TransferCenter's; this pane shows them,
// turns clicks into the center's actions, and asks before a list is cleared.
//
// One pane per sign-in, made by the main view and kept in the hub, so screens that
// start transfers reach it (and its center) before it was ever shown.

#include "platform/NotificationCenter.h"
#include "ui/controls/CLXCanClickText.h"
#include "ui/controls/CLXTableViewListener.h"
#include "ui/mainpage/CLXMainPageSlots.h"
#include "ui/pages/CLXPageTypes.h"
#include "ui/transfers/CLXTransferPopoverController.h"
#include "ui/transfers/TransferCenter.h"

#include <QPointer>
#include <QWidget>

class CLXAlertViewController;
class CLXBorderRectAndColorView;
class CLXCanClickText;
class CLXCustomTableView;
class CLXScrollView;
class CLXSelectedButton;
class CLXWhiteView;
class QLabel;
class TransferListModel;
class TransferTableCellView;

class CLXTransferViewController : public QWidget,
                                  public CLXTransferReceiver,
                                  public CLXListPanel,
                                  public CLXTableViewSource,
                                  public CLXTransferPopoverDelegate,
                                  public CLXCanClickTextDelegate {
    Q_OBJECT
public:
    // Tags of the tab buttons and the two bottom buttons.
    static constexpr int kUploadTab = 101;
    static constexpr int kDownloadTab = 102;
    static constexpr int kCompleteTab = 103;
    static constexpr int kPauseTag = 104;
    static constexpr int kDeleteTag = 105;
    static constexpr int kBottomBarHeight = 40;
    static constexpr int kTabBarHeight = 44;

    explicit CLXTransferViewController(QWidget* parent = nullptr);
    ~CLXTransferViewController() override;

    // The signed-in user's pane, as the main view stored it in the hub; null before
    // a sign-in. Screens that start transfers hand their items to its center.
    static CLXTransferViewController* fromHub();
    // The progress text a transfer row shows for its item's state: "Paused" for a
    // paused download, the percent once bytes flow, else the engine's own text.
    static QString progressText(const CLXDriveModel& item);

    TransferCenter* transferCenter() const { return m_center; }
    // Intake, as the center's.
    void addNewUploadAry(const TransferItems& items) { m_center->addNewUploadAry(items); }
    void addNewDownloadAry(const TransferItems& items) { m_center->addNewDownloadAry(items); }
    // What a file page hands over before the manager starts the transfers.
    void addNewUploadAry(const DriveItemList& items) override { m_center->addNewUploadAry(rowsOf(items)); }
    void addNewDownloadAry(const DriveItemList& items) override { m_center->addNewDownloadAry(rowsOf(items)); }
    const TransferItems& upLoadAryM() const { return m_center->upLoadAryM(); }
    const TransferItems& downLoadAryM() const { return m_center->downLoadAryM(); }
    const TransferItems& completeAryM() const { return m_center->completeAryM(); }
    // The main page's folder views by drive id (see TransferCenter). The main page
    // hands over its page table, which lives as long as this pane.
    void setAllCloudDic(CLXPageDictionary* pages) override;
    void setFolderViewLookup(TransferCenter::FolderViewLookup lookup) { m_center->setFolderViewLookup(std::move(lookup)); }

    // 0 uploads, 1 downloads, 2 finished.
    int transferType() const { return m_transferType; }
    // Whether the pause-all button offers to resume: downloads are paused and none runs
    // or waits.
    bool hasPauseAll() const { return m_hasPauseAll; }
    CLXTransferPopover* devPopover() const { return m_devPopover; }
    CLXAlertViewController* alertViewController() const { return m_alertViewController; }
    TransferListModel* model(TransferListKind kind) const { return m_models[int(kind)]; }
    CLXCustomTableView* table(TransferListKind kind) const { return m_tables[int(kind)]; }
    // The row view on screen for an item of the shown list, or null.
    TransferTableCellView* cellFor(const CLXDriveModel* item) const;

    CLXBorderRectAndColorView* bgView = nullptr;
    CLXSelectedButton* upLoadBtn = nullptr;
    CLXSelectedButton* downLoadBtn = nullptr;
    CLXSelectedButton* completeBtn = nullptr;
    CLXWhiteView* lineView = nullptr;
    CLXWhiteView* moveLineView = nullptr;
    QWidget* contentBox = nullptr;
    QLabel* bottomTitle = nullptr;
    CLXWhiteView* bottomLineView = nullptr;
    CLXSelectedButton* pauseBtn = nullptr;
    CLXSelectedButton* deleteBtn = nullptr;
    QWidget* nodataBox = nullptr;
    QWidget* noDataView = nullptr;
    QLabel* noDataImgView = nullptr;
    QLabel* noDataTitle = nullptr;
    CLXCanClickText* noDataSubTextView = nullptr;

    // CLXTableViewSource
    std::unique_ptr<CLXTableRowView> rowViewForRow(QWidget* view, const QModelIndex& index) override;
    QWidget* viewForRow(QWidget* view, const QModelIndex& index, QWidget* reusable) override;
    // CLXTransferPopoverDelegate
    void sureToDeleteAllTask(QObject* sender) override;
    void cancelToDeleteAllTask(QObject* sender) override;
    // CLXCanClickTextDelegate: the link is consumed and leads nowhere.
    bool textView(CLXCanClickText* textView, const QString& link, int charIndex) override;

public slots:
    void closeTask(QObject* sender);
    void reUpLoadTask(QObject* sender);
    void reDownLoadTask(QObject* sender);
    void pauseTask(QObject* sender);
    void contiuneDownLoaTask(QObject* sender);
    void findTask(QObject* sender);
    void switchView(QObject* sender);
    void pauseAll(QObject* sender);
    void deleteAll(QObject* sender);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The list shows rows: transfer items that are no rows (none today) are left out.
    static TransferItems rowsOf(const DriveItemList& items)
    {
        TransferItems rows;
        for (const auto& item : items) {
            if (auto row = std::dynamic_pointer_cast<CLXDriveModel>(item))
                rows.append(row);
        }
        return rows;
    }

    void configBtnAndTextFiled();
    void configBottomTitle();
    void scheduleListRefresh();
    void placePauseButton();
    void followDownloadStates();
    void showPauseAllAs(bool resume);
    void refreshTab();
    void doChangeLanguage();
    void layoutViews();
    void showMissingFileAlert();
    void fillRow(TransferTableCellView* cell, const TransferItem& item);
    static TransferItem itemOf(QObject* sender);

    TransferCenter* m_center = nullptr;
    TransferListModel* m_models[3] = {};
    CLXScrollView* m_scrollViews[3] = {};
    CLXCustomTableView* m_tables[3] = {};
    QPointer<CLXTransferPopover> m_devPopover;
    CLXAlertViewController* m_alertViewController = nullptr;
    int m_transferType = 0;
    bool m_hasPauseAll = false;
    bool m_refreshQueued = false;
    NotificationObservers m_observers;
};
