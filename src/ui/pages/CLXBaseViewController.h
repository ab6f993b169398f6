#pragma once
// The abstract page behind every file list of the main window (a cloud's folder,
// search hits, history and favourites, shares, the home page). It holds the
// page's rows and shows them as a list and as a grid over one model and one
// selection, with the count bar, column sorting, thumbnails for the rows on
// screen (at most four loads at once), drag and drop to and from the file
// manager, uploads of local files and folders, and the banners that report file
// operations, star and unstar batches included.
//
// Subclasses build their own views in their constructors after this one and
// fill the hooks below; every hook has an empty (or plain) default. The page
// answers the main page's page interface (CLXDetailPage) itself, so the New menu's
// uploads and sync task and the task list's link reach every page the same way.
// Teardown:
// releaseData() runs releasePageData() (the subclass's part) and then always the
// base's part; owners call it before they drop a page, and the destructor runs
// the base's part if nobody did.
//
// Main thread only, except the thumbnail loads, which run on the page's queue
// and hand each picture back to the main thread.

#include "hub/CLXBaseManager.h"
#include "hub/CLXDriveDelegate.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "ui/controls/CLXAnalysisViewController.h"
#include "ui/controls/CLXTableViewListener.h"
#include "core/ProviderDescriptor.h"
#include "ui/mainpage/CLXMainPageSlots.h"
#include "ui/pages/CLXMoreMenuView.h"
#include "ui/pages/CLXPageTypes.h"

#include <QHash>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>

class CLXAlertSuperView;
class CLXAlertViewController;
class CLXMoveAlertViewController;
class CLXUploadAlertViewController;
class CLXShareAlertViewController;
class CLXBlankDraggableCollectionView;
class CLXBottomPromptView;
class CLXCanClickText;
class CLXCanClickTextDelegate;
class CLXCheckButton;
class CLXCustomTableView;
class CLXFileDetailView;
class CLXItemActionTarget;
class CLXLowCloudItemView;
class CLXPageListModel;
class CLXPromptView;
class CLXScrollView;
class CLXSearchManager;
class CLXSortMenuView;
class CLXToolBarView;
class CLXTableHeaderView;
class LoadingView;
class QLabel;

class QMimeData;
class QVariantAnimation;

class CLXBaseViewController : public QWidget,
                              public CLXDetailPage,
                              public CLXTableViewListener,
                              public CLXImageRefreshCollectionListener {
    Q_OBJECT
public:
    // delegate: the object that created the page (not kept alive by it).
    explicit CLXBaseViewController(QObject* delegate, QWidget* parent = nullptr);
    ~CLXBaseViewController() override;

    // Drops what the page holds and every observer: the subclass's part first
    // (releasePageData), then the base's. Safe to call more than once.
    void releaseData() override;
    // The count bar ends where a list panel over the page begins.
    void setCoveredRight(int width) override;

    // ---- Properties
    QObject* delegate() const { return m_delegate; }
    void setDelegate(QObject* delegate) { m_delegate = delegate; }
    // The main page; answers CLXPageDisplayDelegate. Not kept alive by the page.
    QObject* displayDelegate() const { return m_displayDelegate; }
    void setDisplayDelegate(QObject* displayDelegate) { m_displayDelegate = displayDelegate; }
    // The main page hands itself over when it makes the page.
    void setDisplayDelegate(CLXMainPageViewController* page) override;
    std::shared_ptr<CLXBaseManager> baseManager() const { return m_baseManager; }
    void setBaseManager(const std::shared_ptr<CLXBaseManager>& manager) { m_baseManager = manager; }
    // The rows, in display order: row i of the list and tile i of the grid.
    QList<CLXDriveModelPtr> dataSourAryM() const override { return m_dataSourAryM; }
    // Replaces every row (a large set arrives in the views chunk by chunk).
    void setDataSourAryM(const QList<CLXDriveModelPtr>& rows);
    int doubleclickCount() const override { return m_doubleclickCount; }
    void setDoubleclickCount(int count) { m_doubleclickCount = count; }
    CLXAnalysisViewController* analysisViewController() const { return m_analysisViewController; }

    QString currentDriveID() const { return m_currentDriveID; }
    void setCurrentDriveID(const QString& id) { m_currentDriveID = id; }
    QString currentGetListPath() const { return m_currentGetListPath; }
    void setCurrentGetListPath(const QString& id) { m_currentGetListPath = id; }
    CLXDriveModelPtr doubleDriveModel() const { return m_doubleDriveModel; }
    void setDoubleDriveModel(const CLXDriveModelPtr& model) { m_doubleDriveModel = model; }
    CLXDriveModelPtr currentModel() const { return m_currentModel; }
    // The list cell of the row clicked last (none once that row view went).
    QWidget* selectedCell() const { return m_selectedCell; }
    // 0 the list is shown, 1 the grid.
    int curSelectView() const { return m_curSelectView; }
    void setCurSelectView(int view);
    bool itemTableViewcanDrag() const { return m_itemTableViewcanDrag; }
    bool itemTableViewcanDrop() const { return m_itemTableViewcanDrop; }

    // ---- Views (subclasses place and dress them)
    CLXCustomTableView* itemTableView() const { return m_itemTableView; }
    CLXBlankDraggableCollectionView* collectionView() const { return m_collectionView; }
    CLXPageListModel* listModel() const { return m_listModel; }
    CLXTableHeaderView* tableViewHeaderView() const { return m_tableViewHeaderView; }
    CLXScrollView* tableViewScrollView() const { return m_tableViewScrollView; }
    QWidget* contentBox() const { return m_contentBox; }
    QWidget* loadingBox() const { return m_loadingBox; }
    CLXCheckButton* selectAllBtn() const { return m_selectAllBtn; }
    CLXBottomPromptView* detailCountView() const { return m_detailCountView; }
    QLabel* detailCountTitle() const;

    // ---- Selection: the grid's selection is the page's, whichever view shows
    CLXIndexSet selectedItems() const;
    QList<CLXDriveModelPtr> selectedModels() const;

    // ---- Count bar
    void showDetailCountViewWithTotalCount(int total, int folders, int selected, const QString& sizeText);
    void closeDetailCountView();
    // The bar's text for these counts (without showing it).
    static QString detailCountText(int total, int folders, int selected, const QString& sizeText);

    // ---- Thumbnails
    std::shared_ptr<OperationQueue> queue() const { return m_queue; }
    void loadImage(const CLXDriveModelPtr& model);

    // ---- Drag and drop
    // Whether a drag may be dropped on the page, and taking it.
    virtual bool tableViewValidateDrop(const QMimeData* data) const;
    bool tableViewAcceptDrop(const QMimeData* data);
    // The local files and folders dropped on the page go into the open folder.
    void dropToCollectionViewOrTableViewWithAry(const QStringList& paths);
    // Downloads the selection into info["url"] (a local folder).
    virtual void dragCollectionViewOrTableViewToMac(const QVariantMap& info);
    // A drag of the selection ended outside the program: the file manager cannot
    // name a folder to Qt, so a folder is asked for and the download goes there.
    void dragEndedOutside();

    // ---- Uploads from the computer
    // Open panels (files and folders, files, folders); the chosen paths go to
    // addItemsDelay 0.1 s after the panel closes. The sender is not looked at.
    void upload(const CLXActionSender& sender = {});
    void uploadFile(QObject* sender = nullptr) override;
    void uploadFolder(QObject* sender = nullptr) override;
    // Pages without an open folder: the chosen paths go, 0.3 s after the panel,
    // to addItemsNeedAlertView (the upload-target dialog picks the folders).
    void uploadFileNeedAlertView(QObject* sender = nullptr) override;
    void uploadFolderNeedAlertView(QObject* sender = nullptr) override;
    // Whether the last of those two asked for folders.
    bool isFolder() const { return m_isFolder; }
    // Counts the paths in the background, then (1 s after the count) hands one
    // upload row per path to the transfer list first and to the manager second.
    void addItemsDelay(const QStringList& paths);
    // Files and folders counted under a folder (links and devices are not).
    struct FolderCount {
        qint64 totalSize = 0;
        qint32 itemCount = 0;
    };
    // Adds the folder's regular files to count, depth first; callable on any
    // thread. onFile runs after each counted file.
    static void recursionComputingFolderContent(FolderCount& count, const QString& folder,
                                                const std::function<void(const FolderCount&)>& onFile = {});
    // The progress line of an analysis row for these counts.
    static QString analysisPromptText(const FolderCount& count);
    // A new analysis row with dashes for its counts.
    static std::shared_ptr<CLXAnalysisEntity> makeAnalysisEntity();
    // One upload row per chosen path that still exists (a link is not followed), with
    // its name, local path, kind, type, picture and size but no target; files and
    // the regular files under folders are counted into the entity, whose texts
    // change on the main thread at most every 50 ms and once at the end. Runs on the
    // calling thread (a background queue).
    static DriveItemList prepareUploadRows(const QStringList& paths, const std::weak_ptr<CLXAnalysisEntity>& entity);
    // Puts the entry on the analysis list in the main page's container, showing both.
    void showAnalysisEntity(const std::shared_ptr<CLXAnalysisEntity>& entity);
    // Takes it off; the list and its container go when it is empty.
    void removeAnalysisEntity(const std::shared_ptr<CLXAnalysisEntity>& entity);

    // ---- Dialogs of the page (made once with the page, dropped by releaseData)
    CLXMoveAlertViewController* moveAlertView() const { return m_moveAlertView; }
    CLXUploadAlertViewController* uploadAlertView() const { return m_uploadAlertView; }
    // The page's share dialog, made at its first use and reused for every opening.
    CLXShareAlertViewController* shareAlertView();
    // The first idle alert host of the main window, raised and shown; null when none.
    CLXAlertSuperView* freeAlertHost() const;
    // Asks the move and copy dialog for a folder of this page's cloud to put the items
    // in (isMove picks its title). `chosen` runs once: with the folder, or with null on
    // Cancel or when no alert host is free.
    void chooseDestination(bool isMove, const QList<CLXDriveModelPtr>& items,
                           std::function<void(const CLXDriveModelPtr& target)> chosen);

    // ---- Alerts (already localised texts; a free alert host in the main window)
    void showAlertText(const QString& title, const QString& detail, const QString& button);
    int showAlertText(const QString& title, const QString& detail, const QString& cancel, const QString& ok);

    // ---- Banners
    CLXPromptView* loadDeletePromtViewTitle(const QString& title);
    void showDeleteCompleteStr(const QString& text, bool isComplete, CLXPromptView* view);
    void showDeleteFailedStr(const QString& text, CLXPromptView* view);
    void loadPromtViewTitle(const QString& text, int promptEnum);
    void showNotSupportTip();
    // The width of a banner for a text: max(floor(w + 60), 460).
    static int promptWidthForText(const QString& text);
    // Where a banner rests (on) and where it comes from (off), content-box coordinates.
    void promptFrames(const QSize& viewSize, QRect* onScreen, QRect* offScreen) const;

    // ---- Batches (star, unstar, delete, move, copy, paste)
    QMap<QString, CLXBatchEntry>& promptDic() { return m_promptDic; }
    // The running batch of a kind (its key's suffix: "_star", "_cancelStar", "_delete",
    // "_move", "_copy") whose items hold exactly this id, in the form the kind's reports
    // use; empty when none. An id that is only part of another (f12 in f123) never matches.
    QString batchKeyContaining(const QString& itemID, const QString& suffix) const;
    // Sets the star marks of the rows from the hub's favourites.
    void changeStarSate() override;

    // The transfer list (the hub's), or null while there is none.
    static CLXTransferReceiver* transferReceiver();
    // The page's receiver of its manager's reports; make it the manager's delegate
    // before an operation whose results the page expects.
    std::shared_ptr<CLXDriveDelegate> driveDelegate() const { return m_driveDelegate; }
    void becomeManagerDelegate();

    // ---- File actions
    // The one switch behind tool-bar buttons, menu rows and item menus: an item
    // sender means that item, any other the selection.
    void performFileAction(FileActionType type, const CLXActionSender& sender);
    // The items an action acts on.
    QList<CLXDriveModelPtr> actionItems(const CLXActionSender& sender) const;
    // The sync task editor for the items (an empty folder view answers with its state).
    virtual void sync(const CLXActionSender& sender);
    // The share dialog for the first item.
    virtual void share(const CLXActionSender& sender);
    // Favourite batches: an item handed in alone, else the selection (star: the
    // unstarred part of it).
    virtual void star(const CLXActionSender& sender);
    virtual void cancelStar(const CLXActionSender& sender);
    // Starts the inline edit of one item's name (list cell, or an editor over the tile).
    virtual void rename(const CLXActionSender& sender);
    // The destination dialog, then the move or copy into the folder chosen.
    virtual void copyItem(const CLXActionSender& sender);
    virtual void move(const CLXActionSender& sender);
    using QWidget::move;
    // Asks for confirmation of what will be deleted, then doSureDelete.
    virtual void deleteFile(const CLXActionSender& sender);
    // Deletes without asking: greys the items, a waiting banner, the manager 0.5 s later.
    virtual void doSureDelete(const CLXActionSender& sender);
    // Adds the new-folder placeholder (last in the grid, first in the list) and opens
    // its name for editing 0.1 s later.
    virtual void createFolder(const CLXActionSender& sender);
    void setCreateFolderIsEditing();
    // Sends the rename of the item with the name accepted.
    void saveRenameModel(const CLXDriveModelPtr& item, const QString& name);
    // Ends an inline edit: the field is read-only again, the tile's editor goes.
    void endNameEdit();
    bool isRenameing() const { return m_isRenameing; }
    bool isCreateFolder() const { return m_isCreateFolder; }
    CLXDriveModelPtr renameDriveModel() const { return m_renameDriveModel; }
    CLXDriveModelPtr newDriveModel() const { return m_newDriveModel; }
    QString saveName() const { return m_saveName; }
    // The field being edited (a list cell's, or the grid's editor), and the grid's editor.
    QLineEdit* nameField() const { return m_nameField; }
    QLineEdit* gridNameEditor() const { return m_gridNameEditor; }

    // The road after the destination dialog: the items go into the folder. A paste
    // builds what a copy does, with its own banner and no log lines.
    enum class MoveCopyKind { Move, Copy, Paste };
    void moveOrCopyToFolder(const QList<CLXDriveModelPtr>& items, MoveCopyKind kind, const CLXDriveModelPtr& folder);
    // The transfer items of copies by transfer still followed.
    QList<CLXDriveModelPtr> observedCopyTransfers() const;

    // ---- Clipboard (Ctrl+C, Ctrl+V; within one linked cloud)
    void copyToPasteboard() override;
    void pasteboardCopyToDetailView() override;
    // The folder the clipboard's items were copied from.
    QString saveCurID() const { return m_saveCurID; }

    // ---- Item buttons
    void itemStar(const CLXDriveModelPtr& item);
    void itemShare(const CLXDriveModelPtr& item);
    void itemSync(const CLXDriveModelPtr& item);
    void itemDownload(const CLXDriveModelPtr& item);

    // Asks for a local folder, then downloads the items there.
    virtual void download(const CLXActionSender& sender);
    // Downloads the items into a local folder.
    void downloadItems(const QList<CLXDriveModelPtr>& items, const QString& folder, bool logged = false);

    // ---- Menus
    // The tool bar's entries for the selection; the right-click menu shows them
    // without the last one.
    QList<int> toolBarArr() const { return m_toolBarArr; }
    // A right click released at a global point: the right-click menu there.
    virtual void rightMouseUp(const QPoint& globalPos);
    void showRightKeyMenuWithBtnArr(const QList<int>& entries, const QRect& frame);
    void removeRightKeyMenuViewAnimation();
    CLXRightKeyMenu* rightKeyMenu() const { return m_rightKeyMenu; }
    // Closes the open more menu (if any) and tells its item.
    void removeMoreMenuViewAnimation();
    bool isOpenMenu() const { return m_isOpenMenu; }
    CLXMoreMenuView* moreMenu() const { return m_moreMenu; }

    // ---- Hooks (empty, or the plain behaviour, here)
    virtual void changeContentViewWithDataArr(const QList<CLXDriveModelPtr>& rows, bool isSuccessed) { }
    // Computes the counts and shows them (showDetailCountViewWithTotalCount).
    virtual void configDetailCountView() { }
    virtual void addNotification() { }
    virtual void cancelShareLink(const CLXActionSender& sender) { }
    // Lists the open folder again (with thumbnails) through the manager.
    virtual void reload(const CLXActionSender& sender = {});
    // Opens the upload-target dialog for the paths in a free alert host.
    virtual void addItemsNeedAlertView(const QStringList& paths);
    virtual void searchChooseResultsComplete(const QVariantList& results) { }
    virtual void preViewFile(const CLXActionSender& sender) { }
    virtual CLXDriveModelPtr getCopyTargetModel() { return nullptr; }
    virtual void showDetailView(const CLXActionSender& sender) { }
    virtual void doSwitchView(const CLXActionSender& sender) { }
    // Shows the list (0) or the grid (1) with the current items (file lists).
    virtual void showViewMode(int view);
    virtual void itemMore(const CLXDriveModelPtr& item, QWidget* button) { }
    virtual void changeCheckButtonState() { }
    virtual void collectionViewDoubleClick(const CLXDriveModelPtr& item) { }
    virtual void collectionViewRightMouseDownClick(const CLXDriveModelPtr& item) { }
    virtual void configDetailViewWith(const CLXDriveModelPtr& item) { }
    virtual void cancelSelectState(const CLXActionSender& sender) { }
    virtual void cellViewMoreBtn(const CLXDriveModelPtr& item, QWidget* button) { }
    virtual void cellCheckButtonClick(QWidget* checkButton, int row) { }
    virtual void loadDriveComplete(const QVariantList& list, DriveEvent event) { }
    virtual void loadDriveDataFail(const QVariantList& list, DriveEvent event) { }
    virtual void driveBatchRequestWithSuccess(const QVariantMap& report, bool isComplete) { }
    virtual void driveBatchRequestWithFail(const QVariantMap& report, bool isComplete) { }
    virtual void promptNoContainSpecialChar() { }
    virtual void closeSpecialCharPopover() { }
    virtual void showiCloudLoginWindow() { }
    // The iCloud Drive manager signed its account in: the page may list now.
    virtual void iCloudLoginSuccessCompleteWithCloudEntity() { }
    virtual void cancelAllStarComplete() { }
    CLXAlertViewController* alertViewController() const { return m_alertViewController; }
    // A localised format ("%d", "%@") filled with the values in order.
    static QString formatText(const QString& key, const QVariantList& values);
    // The manager of an item's cloud (thumbnails, downloads): the page's own here.
    virtual std::shared_ptr<CLXBaseManager> managerForItem(const CLXDriveModelPtr& item) const
    {
        return m_baseManager;
    }
    // Where the dialogs open (the sync task editor, the share dialog and the move
    // and copy destination dialog); a banner names the operation until the first two
    // exist. done gets the folder chosen, or null for Cancel.
    virtual void openSyncEditor(const std::shared_ptr<BaseDrive>& drive, const QList<CLXDriveModelPtr>& items,
                                CLXAlertSuperView* host);
    virtual void openShareDialog(const CLXDriveModelPtr& item, CLXAlertSuperView* host);
    virtual void showMoveDestination(const QList<CLXDriveModelPtr>& items, bool isMove, CLXAlertSuperView* host,
                                     std::function<void(const CLXDriveModelPtr&)> done);
    // Whether sync on an empty page answers with the page's empty state (folder views).
    virtual bool answersEmptyFolderSync() const { return false; }
    // Return in an inline name edit (the folder view finishes them).
    virtual void execRename(const QString& typed) { }
    virtual void execCreateFolder(const QString& typed) { }
    // Banner placement; the share list and the home page place theirs otherwise.
    virtual void addTipPromptCustomView(QWidget* view, bool isDeleteView);
    virtual void addPromptCustomView(QWidget* view, const QRect& endFrame, const QRect& startFrame);
    virtual void removePromptView(QWidget* view);

    // ---- List and grid reports
    void tableViewSingleClick(CLXCustomTableView* tableView, qint64 row) override;
    void tableViewDoubleClick(CLXCustomTableView* tableView, qint64 row) override;
    void tableViewRightDownrow(CLXCustomTableView* tableView, qint64 row) override;
    void selectRowIndexes(const CLXIndexSet& indexes) override;
    void loadingCollectionThumbnilImage(CLXRowRange oldRange, CLXRowRange newRange) override;

    // ---- Favourite results (the four observers)
    virtual void addStarRecordsSuccessed(const Notification& notification);
    virtual void addStarRecordsFailed(const Notification& notification);
    virtual void cancleStarRecordsSuccessed(const Notification& notification);
    virtual void cancleStarRecordsFailed(const Notification& notification);

    // ---- The file lists' shared parts (the folder view and the multi-cloud list):
    // a tool bar, the sort and view pop-up, the grid's hover tools, more menus
    // and the detail panel. Pages without them leave the views null.
    CLXToolBarView* toolbarView() const { return m_toolbarView; }
    QWidget* noDataView() const { return m_noDataView; }
    QLabel* noDataImage() const { return m_noDataImage; }
    CLXCanClickText* noDataText() const { return m_noDataText; }
    LoadingView* loadingAnimationView() const { return m_loadingAnimationView; }
    // The loading overlay is up.
    bool isLoading() const;
    // What the content box shows now.
    enum class Content { Grid, List, NoData };
    Content content() const { return m_content; }
    // The shown list (the page itself while it shows no items) takes the keyboard.
    void giveKeyboardToList();
    virtual void toolBarButtonIsEnabled(bool enabled);
    bool toolBarEnabled() const { return m_toolBarEnabled; }
    CLXLowCloudItemView* tileToolView() const { return m_tileToolView; }
    int selectCount() const { return m_selectCount; }
    CLXSortMenuView* sortMenuView() const { return m_sortMenuView; }
    bool isSortMenuOpen() const { return m_isSortMenuOpen; }
    void removeSortMenuViewAnimation();

    // The detail panel (right-hand side): it slides in and out in 0.3 s while the
    // content beside it narrows; the page fills its rows in configDetailViewWith.
    CLXFileDetailView* detailView() const { return m_detailView; }
    // Open or opening (until a closing slide has ended).
    bool isShow() const { return m_isShow; }
    // How far the panel has come in (0 parked, its width when open).
    int detailShift() const { return m_detailShift; }
    void hideFileDetailView(QObject* sender = nullptr);
    static constexpr int detailSlideMs = 300;

    static constexpr int rowHeight = 58;
    static constexpr int countBarHeight = 34;
    static constexpr int promptHeight = 36;
    static constexpr int thumbnailLength = 126;
    static constexpr int thumbnailJobs = 4;

public slots:
    // The list header's arrow buttons: sorts by the clicked column.
    virtual void tableViewSortClick(QObject* sender);

    // The tool bar's buttons (sender: the button, so the selection). sync and
    // createFolder are also the New menu's (the entry as sender).
    void sync(QObject* sender) override;
    void share(QObject* sender);
    void star(QObject* sender);
    void rename(QObject* sender);
    void copyItem(QObject* sender);
    void move(QObject* sender);
    void reload(QObject* sender);
    void download(QObject* sender);
    void showDetailView(QObject* sender);
    void deleteFile(QObject* sender);
    void doSwitchView(QObject* sender);
    void createFolder(QObject* sender) override;
    void upload(QObject* sender);
    void preViewFile(QObject* sender);
    void cancelShareLink(QObject* sender);
    void cancelStar(QObject* sender);
    // A row of the right-click menu (a CLXMoreItem).
    void rightKeyMenuClick(QObject* row);
    // A row of an item's more menu: its action on that item.
    void menuItemClick(QObject* row);
    // A row of the sort and view pop-up.
    void sortMenuItemClick(QObject* row);

protected:
    // Asks for a local folder to download into; `chosen` gets the folder picked.
    void chooseDownloadFolder(std::function<void(const QString& folder)> chosen);
    // The subclass's part of releaseData (observers it added, what it holds).
    virtual void releasePageData() { }
    // The height kept free above the content box (the subclass's top bar).
    virtual int topBarHeight() const { return 0; }
    // The width kept free right of the content (the subclass's side panel, as shown now).
    virtual int rightReservedWidth() const { return m_detailShift; }
    // The count bar's width: the page's, but for what lies over its right side.
    int countBarWidth() const;
    // Lays the content out again (after the reserved parts changed).
    void placeViews();
    // The item view or row whose more menu just closed (a tile's or a row's mark goes).
    virtual void moreMenuClosed(QWidget* owner);
    // Shows the more menu (already filled) for an item view or row.
    void openMoreMenu(CLXMoreMenuView* menu, QWidget* owner);

    // ---- The file lists' shared handling (see toolbarView)
    // Makes the no-data page, the loading overlay and the grid's hover tools; the
    // grid's double and right clicks reach the page, right clicks open the right-click
    // menu on release, and the selection follows the grid's clicks (the page's own
    // notification names) and the pop-ups' hover lock.
    void buildFileListParts(CLXCanClickTextDelegate* noDataDelegate, CLXItemActionTarget* tileTarget,
                            const QString& clickEvent, const QString& rightClickEvent);
    // The no-data page and the overlay over the content box, above the count bar.
    void placeNoDataAndOverlay();
    void showLoadingOverlay();
    void endLoading();
    void setContent(Content content);
    // Whether the list form shows the select-all box.
    virtual bool listHasSelectAll() const { return true; }
    // The check marks follow the selection; the select-all box and the count follow.
    struct SelectionFacts {
        int count = 0;
        bool hasFolder = false;
        bool hasFile = false;
        CLXDriveModelPtr first; // the lowest selected row's item
    };
    SelectionFacts checksFollowSelection();
    // The rows whose check mark is on become the selection (the item's mark set first).
    void selectCheckedRows(int state, const CLXDriveModelPtr& model);
    // A right click on an item outside the selection selects that item alone.
    void rightClickSelect(const CLXDriveModelPtr& item);
    void clearSelection();
    // A list row's check box.
    void checkRowFromBox(QWidget* checkButton, int row);
    // The grid's hover tools over the hovered tile (none: hidden unless their menu is open).
    void gridHoverChanged(int index);
    // A tile's or a row's more button: the item's more menu beside it.
    void moreButtonClicked(const CLXDriveModelPtr& item, QWidget* button);
    void openTileMoreMenu(const CLXDriveModelPtr& item, QWidget* button);
    // The row becomes the only selected one, then its more menu opens.
    void openRowMoreMenu(const CLXDriveModelPtr& item, QWidget* button);
    virtual QList<int> moreMenuEntriesFor(const CLXDriveModel& item) const { return {}; }
    // The sort and view pop-up below the view switch, and its closing on a click elsewhere.
    void openSortMenu(const CLXActionSender& sender);
    void removeSortMenuView(const Notification& notification);
    // The pop-up opened or closed.
    virtual void sortMenuShown(bool open) { }
    // Sorts the rows for a name, date or size row of the pop-up.
    virtual void sortByMenuTag(int tag) { }
    // The pop-up's view rows and the switch button show the mode.
    void markViewMode(int view);
    // Opens the panel on the sender's item, else the lowest selected one, else none;
    // filled once it stands. opening runs once the panel counts as shown.
    void openDetailPanel(const CLXActionSender& sender, const std::function<void()>& opening = {});
    // How many rows the page's panel has (made at its first use).
    virtual int detailRowCount() const { return 4; }
    // The page's own views follow the panel's shift.
    virtual void detailShiftChanged() { }
    // Places the panel that far in (made on first use).
    void setDetailShift(int shift);
    // Stops the rows' hover look etc.; the grid and the list repaint.
    void reloadViews();
    // The "Refresh" usage event of a listing asked for by the user.
    void sendReloadUsageEvent() const;
    // Repaints the items' rows and tiles, the list's cells built anew.
    void refreshItems(const QList<CLXDriveModelPtr>& items);
    // The kind and drive type of the page's cloud.
    ProviderKind pageKind() const;
    QString pageDriveType() const;
    void resizeEvent(QResizeEvent* event) override;

    // Shared with the subclasses (the design's fields).
    NotificationCenter& nc;
    NotificationObservers m_observers;
    QPointer<QObject> m_delegate;
    QPointer<QObject> m_displayDelegate;
    std::shared_ptr<CLXBaseManager> m_baseManager;
    QList<CLXDriveModelPtr> m_dataSourAryM;
    int m_doubleclickCount = 0;
    QString m_currentDriveID = QStringLiteral("0");
    QString m_currentGetListPath = QStringLiteral("0");
    CLXDriveModelPtr m_doubleDriveModel;
    CLXDriveModelPtr m_currentModel;
    QPointer<QWidget> m_selectedCell;
    int m_curSelectView = 0;
    int m_currentFaileEnum = 0;
    bool m_isFolder = false;
    bool m_itemTableViewcanDrag = false;
    bool m_itemTableViewcanDrop = false;
    QMap<QString, CLXBatchEntry> m_promptDic;
    QList<int> m_toolBarArr;
    bool m_isOpenMenu = false;
    QPointer<CLXMoreMenuView> m_moreMenu;
    QPointer<QWidget> m_openMenuOwner;
    QPointer<CLXRightKeyMenu> m_rightKeyMenu;
    // The file lists' shared parts.
    CLXToolBarView* m_toolbarView = nullptr;
    bool m_toolBarEnabled = false;
    CLXSortMenuView* m_sortMenuView = nullptr;
    bool m_isSortMenuOpen = false;
    QPointer<QWidget> m_switchButton;
    CLXLowCloudItemView* m_tileToolView = nullptr;
    QWidget* m_noDataView = nullptr;
    QLabel* m_noDataImage = nullptr;
    CLXCanClickText* m_noDataText = nullptr;
    QWidget* m_loadingBgView = nullptr;
    LoadingView* m_loadingAnimationView = nullptr;
    int m_selectCount = 0;
    Content m_content = Content::Grid;
    // The item whose more menu is open.
    CLXDriveModelPtr m_openMenuItem;
    bool m_isShow = false;
    CLXFileDetailView* m_detailView = nullptr;
    int m_detailShift = 0;
    int m_coveredRight = 0;
    QPointer<QVariantAnimation> m_detailAnimation;

private:
    class DriveDelegateBridge;
    struct Analysis;

    void slideOut(QWidget* view);
    void handOffUploads(const std::shared_ptr<Analysis>& analysis);
    void placeAnalysisList(QWidget* container);
    void loadImage(const CLXDriveModelPtr& model, int rowHint);
    void thumbnailArrived(const CLXDriveModelPtr& model, int rowHint);
    void askForPaths(int kind, const std::function<void(const QStringList&)>& chosen);
    void finishStarBatch(const QString& key, bool cancel, bool failure);
    // The rows, tiles and the hovered tile's strip show the items' star marks.
    void showStarMarks(const QList<CLXDriveModelPtr>& items);
    void releaseBaseData();
    void clearGridSelection();
    void startStarBatch(const QList<CLXDriveModelPtr>& items, bool cancel);
    QLineEdit* openGridNameEditor(int index, const QString& name);
    void closeGridNameEditor();
    void beginNameEdit(QLineEdit* field);
    void nameEditReturned(const QString& typed);
    void startMoveOrCopy(const CLXActionSender& sender, bool isMove);
    CLXDriveModelPtr makeCopyTransferItem(const CLXDriveModel& item) const;
    void observeCopyTransfer(const CLXDriveModelPtr& transfer, const QString& sourceID);
    void stopObservingCopyTransfer(quint64 token);
    void openMoreMenuFor(const CLXDriveModelPtr& item, QWidget* button, QWidget* owner, bool grid);
    void slideDetailPanel(int to, std::function<void()> done);

    CLXPageListModel* m_listModel = nullptr;
    CLXCustomTableView* m_itemTableView = nullptr;
    CLXScrollView* m_tableViewScrollView = nullptr;
    CLXBlankDraggableCollectionView* m_collectionView = nullptr;
    CLXTableHeaderView* m_tableViewHeaderView = nullptr;
    QWidget* m_contentBox = nullptr;
    QWidget* m_loadingBox = nullptr;
    CLXCheckButton* m_selectAllBtn = nullptr;
    CLXBottomPromptView* m_detailCountView = nullptr;
    QPointer<CLXAnalysisViewController> m_analysisViewController;
    CLXAlertViewController* m_alertViewController = nullptr;
    CLXMoveAlertViewController* m_moveAlertView = nullptr;
    CLXUploadAlertViewController* m_uploadAlertView = nullptr;
    CLXShareAlertViewController* m_shareAlertView = nullptr;
    std::shared_ptr<OperationQueue> m_queue;
    // The load each row has queued or running, so a row is never loaded twice at once.
    QHash<const CLXDriveModel*, std::weak_ptr<Operation>> m_thumbnailOps;
    std::shared_ptr<CLXDriveDelegate> m_driveDelegate;
    bool m_released = false;
    // Inline name edits.
    bool m_isRenameing = false;
    bool m_isCreateFolder = false;
    CLXDriveModelPtr m_renameDriveModel;
    CLXDriveModelPtr m_newDriveModel;
    QString m_saveName;
    QPointer<QLineEdit> m_nameField;
    QString m_nameFieldStyle;
    QPointer<QLineEdit> m_gridNameEditor;
    QMetaObject::Connection m_nameEditReturn;
    QString m_saveCurID;
    // Copies by transfer: the followed transfer items by observation token.
    QHash<quint64, CLXDriveModelPtr> m_copyObservations;
};
