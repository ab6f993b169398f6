#pragma once
// The folder view of one linked cloud: lists a folder through the cloud's manager
// and shows it as a grid of tiles or a list of rows, with the count bar, the
// loading overlay and the no-data page (empty folder, failed listing, cloud to
// sign in again). It keeps the items listed at each level of the open path, so
// that going back up (the breadcrumb) needs no new listing.
//
// Above the content: the breadcrumb (one button per level from the root, or,
// when it no longer fits, a compact trail whose menu button opens the overflow
// menu of the levels above) and the tool bar of the selection. A double click
// enters a folder; a listing that arrives after the user left its folder is
// dropped.

#include "ui/addcloud/CLXCloudAuthorizeWindowController.h"
#include "ui/controls/CLXCanClickText.h"
#include "ui/controls/CLXTableViewListener.h"
#include "ui/folder/CLXFileTableCellView.h"
#include "ui/folder/CLXSpecialCharPopover.h"
#include "ui/mainpage/CLXMainPageSlots.h"
#include "ui/pages/CLXBaseViewController.h"
#include "ui/transfers/TransferCenter.h"

#include <QElapsedTimer>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVariantAnimation>

#include <memory>
#include <optional>
#include <set>

class CLXLowCloudItemView;
class CLXPreviewWindowController;
#include "ui/folder/CLXPathMenuView.h"
class CLXSortMenuView;
class CLXFileDetailView;
class CLXTagImageView;
class CLXTextLinkButton;
#include "ui/controls/CLXToolBarButton.h"
class CLXToolBarView;
class LoadingView;

// The kind of no-data page.
enum class NoDataForm : int { Empty = 0, Failed = 1, SignIn = 2 };

class CLXLowAllCloudViewController : public CLXBaseViewController,
                                     public CLXTableViewSource,
                                     public CLXFileTableCellDelegate,
                                     public CLXCanClickTextDelegate,
                                     public CLXCloudAuthorizeDelegate,
                                     public TransferFolderView {
    Q_OBJECT
public:
    // A linked cloud's view, starting at its root (the main page's).
    CLXLowAllCloudViewController(QObject* delegate, const CLXCloudEntityPtr& entity, QWidget* parent = nullptr);
    // The view of a drive, starting at its root.
    CLXLowAllCloudViewController(QObject* delegate, const QString& driveID, QWidget* parent = nullptr);
    // A folder opened from a search hit: the folder's id, its level (root 1) and
    // the chain of folder models from it up to the root.
    CLXLowAllCloudViewController(QObject* delegate, const QString& driveID, const QString& parentPath,
                                 int doubleClickCount, const CLXDriveModelList& parentModels,
                                 QWidget* parent = nullptr);
    ~CLXLowAllCloudViewController() override;

    // Makes the main page build these views for clouds and for folders of search hits.
    static void registerPageFactories();

    // ---- Listing results
    void loadDriveComplete(const QVariantList& list, DriveEvent event) override;
    void loadDriveDataFail(const QVariantList& list, DriveEvent event) override;
    void iCloudLoginSuccessCompleteWithCloudEntity() override;
    void changeContentViewWithDataArr(const QList<CLXDriveModelPtr>& rows, bool isSuccessed) override;
    void configDetailCountView() override;
    void configNoDataViewIsNoInternet(int form);
    CLXDriveModelPtr getCopyTargetModel() override;
    void changeCheckButtonState() override;
    // Lists the open folder again, behind the loading overlay.
    void reload(const CLXActionSender& sender = {}) override;
    // Shows the grid or the list (not the no-data page) before the placeholder goes in.
    void createFolder(const CLXActionSender& sender) override;
    bool answersEmptyFolderSync() const override { return true; }
    // Ending an inline edit (Return, Enter, or a press outside the field): the typed
    // name is cleaned and checked before anything is sent.
    void execRename(const QString& typed) override;
    void execCreateFolder(const QString& typed) override;
    // No new rename opens within 0.5 s of the last one's end (the click that ended it).
    void rename(const CLXActionSender& sender) override;
    using CLXBaseViewController::rename;
    static constexpr int renameReopenMs = 500;
    // The new folder under a free name the user accepted, or the placeholder goes.
    void createFolderIsOk(const QString& name);
    void createFolderIsOkCancel();
    // A press anywhere: outside the edited field it ends the edit.
    void saveName(const Notification& notification);
    using CLXBaseViewController::saveName;
    // Enter ends the edit.
    void saveEditName(const Notification& notification);
    // The popover about characters a name cannot hold (one at a time).
    void promptNoContainSpecialChar() override;
    void closeSpecialCharPopover() override;
    CLXSpecialCharPopover* specialPopover() const { return m_specialPopover; }
    void copyToPasteboard() override { CLXBaseViewController::copyToPasteboard(); }
    void pasteboardCopyToDetailView() override { CLXBaseViewController::pasteboardCopyToDetailView(); }
    void collectionViewRightMouseDownClick(const CLXDriveModelPtr& item) override;

    // ---- Results of delete, move and copy batches (one report per item)
    void driveBatchRequestWithSuccess(const QVariantMap& report, bool isComplete) override;
    void driveBatchRequestWithFail(const QVariantMap& report, bool isComplete) override;
    // How long after its last report a batch is dropped.
    static constexpr int batchCloseDelayMs = 1500;
    // The rows reports of this turn take out or add, applied now (else at the turn's
    // end, and while reports flood no more often than every batchFloodMs).
    void applyPendingRows();
    bool hasPendingRows() const { return m_pendingRows.queued; }
    static constexpr qint64 batchFloodMs = 100;

    // ---- Detail panel (the base's, four rows): an item's location, size and dates, or
    // the cloud's space. The detail action toggles it.
    void showDetailView(const CLXActionSender& sender) override;
    using CLXBaseViewController::showDetailView;
    // Fills the panel for the item, or with the cloud's summary for none.
    void configDetailViewWith(const CLXDriveModelPtr& item) override;
    // Where the listed folder lies: "/" at the root, "/A/B/C" three levels down.
    QString detailLocationPath() const;

    // ---- State
    int currentFaileEnum() const { return m_currentFaileEnum; }
    bool isFristEnter() const { return m_isFristEnter; }
    const QMap<int, QList<CLXDriveModelPtr>>& tempDic() const { return m_tempDic; }
    const QMap<int, QString>& oldFileidDic() const { return m_oldFileidDic; }
    const QMap<int, QString>& oldDocwsidDic() const { return m_oldDocwsidDic; }
    const QMap<int, CLXDriveModelPtr>& oldPathTextDic() const { return m_oldPathTextDic; }
    int searchDoubleClickCount() const { return m_searchDoubleClickCount; }
    CLXDriveModelList parentModels() const { return m_parentModels; }

    // ---- Views
    // The no-data page's text and its link, as last filled.
    QString noDataString() const { return m_noDataString; }
    QString noDataLink() const { return m_noDataLink; }

    // ---- CLXDetailPage
    void releaseData() override;
    void setDisplayDelegate(CLXMainPageViewController* page) override;
    bool isCloudFolderPage() const override { return true; }
    void changeStarSate() override;
    int doubleclickCount() const override { return m_doubleclickCount; }
    void setSearchDoubleClickCount(int count) override { m_searchDoubleClickCount = count; }
    void setParentModels(const CLXDriveModelList& models) override { m_parentModels = models; }

    // ---- Rows and their buttons
    QWidget* viewForRow(QWidget* view, const QModelIndex& index, QWidget* reusable) override;
    void cellCheckButtonClick(QWidget* checkButton, int row) override;
    bool respondsToPromptNoContainSpecialChar() const override { return true; }
    // The tile and row buttons (their effects come with the tool bar and menus).
    void itemAction(CLXItemAction action, const CLXDriveModelPtr& item, QWidget* button) override;

    // ---- The no-data page's links
    bool textView(CLXCanClickText* textView, const QString& link, int charIndex) override;
    // Signs the view's iCloud Drive account in again through the Apple ID sign-in
    // window, and lists the root once it has signed in.
    void showiCloudLoginWindow() override;
    // Opens the authorize dialog of a cloud, centred over the main window, and runs it
    // modally; a new one replaces the one opened before.
    void showAuthorizeWindowWithCloud(const CLXCloudEntityPtr& entity);
    CLXCloudAuthorizeWindowController* authorizeWindow() const { return m_authorizeWindow; }

    // ---- Breadcrumb
    // The root's button of the breadcrumb, made once by the first root listing.
    virtual void makeRootPathButton(const QString& title);
    // Every breadcrumb button but the current level's is enabled.
    virtual void enablePathButtons();
    // Adds the trail button of a level (after an overflow-menu choice: rebuilds
    // the root's) and picks the full or the compact trail.
    void configSelectPathButtonWithButtonTag(int level, const QString& title);
    void removePathMenuViewAnimation();
    // Listings asked for and not answered yet.
    int pendingListings() const { return int(m_pendingListings.size()); }
    QWidget* topContentView() const { return m_topContentView; }
    QWidget* topLeftView() const { return m_topLeftView; }
    QWidget* topLeftView2() const { return m_topLeftView2; }
    CLXToolBarButton* pathMenuBtn() const { return m_pathMenuBtn; }
    CLXTextLinkButton* lastPathBtn() const { return m_lastPathBtn; }
    CLXPathMenuView* pathMenu() const { return m_pathMenu; }
    bool isPathMenuOpen() const { return m_isPathMenuOpen; }
    const QMap<int, int>& oldWidthDic() const { return m_oldWidthDic; }
    // The trail's buttons by level.
    QMap<int, CLXTextLinkButton*> allPathBtnDic() const;
    // The separator arrows in the full trail.
    QList<CLXTagImageView*> pathArrows() const;

    // ---- Moving through folders
    void collectionViewDoubleClick(const CLXDriveModelPtr& item) override;
    // Opens the preview of the item among the folder's images, with the page's manager.
    void preViewFile(const CLXActionSender& sender) override;
    using CLXBaseViewController::preViewFile;
    // The preview open from this page, if any.
    CLXPreviewWindowController* preview() const;
    void SearchCollectionViewDoubleClick(const CLXDriveModelPtr& model) override;
    // The folder id of a model as this drive's listing expects it.
    QString listingIDOf(const CLXDriveModel& model) const;

    // ---- Tool bar and menus
    void setToolbarViewWithHasFolder(bool hasFolder, bool hasFile, bool isMultiple);
    // The tool bar's entries for a drive type and a kind of selection.
    static QList<int> toolBarEntries(const QString& driveType, bool hasFolder, bool hasFile, bool isMultiple);
    // The more menu's entries for an item of a drive type.
    static QList<int> moreMenuEntries(const QString& driveType, bool isFolder);
    void cancelSelectState(const CLXActionSender& sender) override;
    void singleClickSelect(int state, const CLXDriveModelPtr& model);
    void itemMore(const CLXDriveModelPtr& item, QWidget* button) override;
    void cellViewMoreBtn(const CLXDriveModelPtr& item, QWidget* button) override;
    // An upload into a level of the path finished.
    void addItemToViewArray(qint32 level, const CLXDriveModelPtr& model) override;
    void sync(QObject* sender) override { CLXBaseViewController::sync(sender); }
    void createFolder(QObject* sender) override { CLXBaseViewController::createFolder(sender); }
    using CLXBaseViewController::createFolder;
    using CLXBaseViewController::sync;

    // ---- Sort and view pop-up
    void doSwitchView(const CLXActionSender& sender) override;

public slots:
    // The select-all box (on or mixed: every row; off: none).
    void doSelectAll(QObject* sender);
    void pathButtonClick(QObject* sender);
    void pathMenuButtonClick(QObject* sender);

protected:
    void releasePageData() override;
    void resizeEvent(QResizeEvent* event) override;
    int topBarHeight() const override { return topBarHeightPoints; }
    QList<int> moreMenuEntriesFor(const CLXDriveModel& item) const override;
    void sortMenuShown(bool open) override { setForbiddenMarks(open); }
    void sortByMenuTag(int tag) override;
    void detailShiftChanged() override { placeOwnViews(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    static constexpr int topBarHeightPoints = 48;

private:
    void buildView();
    void buildTopBar();
    void placeTopBar();
    void buildTrailFromChain();
    // Makes a level's folder the current one and keeps its ids for that level; its list
    // is fetched when the level is shown.
    void noteLevelFolder(int level, const CLXDriveModel& folder);
    void setForbiddenMarks(bool forbidden);
    void removePathMenuView(const Notification& notification);
    void removeDeeperTrail(int level);
    // Drops the kept lists, ids and trail buttons of the levels below this one.
    void forgetLevelsBelow(int level);
    // How many levels from the root the trail shares with the chain of a folder opened
    // from a list of several clouds (the root at least).
    int levelsSharedWithChain() const;
    // Every listing goes through here: one at a time, so that each result
    // answers the oldest request still out; a request made while another is out
    // waits for it.
    void requestListing(const QString& folderID);
    // The user left the folders of the listings still out: their results are dropped.
    void forgetPendingListings();
    // Whether a listing result answers a request the user still waits for.
    bool takeListingResult();
    void startListing(const QString& folderID);
    void startLoading();
    void placeOwnViews();
    void addObservers();
    void refreshLogin(const Notification& notification);
    void icloudDriveAuthority();
    void renameOrNewFolderResult(const QVariantList& list, DriveEvent event, bool success);
    void batchReport(const QVariantMap& report, bool isComplete, bool success);
    void scheduleCountRefresh();
    // Ends a batch: the tool bar of no selection (unless keepToolBar) and, 1.5 s later,
    // the entry goes; emptyPage shows the no-data page if no row is left then.
    void closeBatch(const QString& key, bool emptyPage, bool keepToolBar = false);
    // Rows leave and arrive through the model in place, so selection and scrolling stay.
    bool removeVisibleRow(const CLXDriveModelPtr& item);
    // Reports come in floods: their rows leave and arrive together once per turn, one
    // pass over each list (the shown rows, the model's and a level's cached listing).
    void rowLeaves(const CLXDriveModelPtr& item);
    void rowArrives(const CLXDriveModelPtr& item);
    void levelLoses(int depth, const CLXDriveModelPtr& batchItem, const QString& id, bool moveOrCopy);
    void applyLevelChanges(int depth);
    void schedulePendingRows();
    // Whether the shown rows hold an item of that id once this turn's changes are in.
    bool showsID(const QString& id) const;
    // The rows the page shows: during the grid's fill delay, those it is about to show.
    const QList<CLXDriveModelPtr>& rowsToShow() const;
    // The detail panel lets go of an item that left (shows the cloud's summary).
    void detailLetsGoOf(const CLXDriveModelPtr& item, bool byMoveCopyKey);
    void doChangeLanguage();
    // Pictures asked for with a listing arrive later: the rows on screen are
    // offered again until none of them waits.
    void watchThumbnails();
    void thumbnailWatchTick();
    bool drivesTakeUploads() const;
    QString ownDriveType() const;
    bool isICloudDrive() const;
    // An iCloud Drive manager whose Apple ID has not finished signing in: the view
    // lists nothing until the manager reports the sign-in. A finished one is consumed.
    bool waitsForICloudSignIn();

    bool m_isFristEnter = false;
    QPointer<CLXSpecialCharPopover> m_specialPopover;
    bool m_countRefreshPending = false;
    QElapsedTimer m_countRefreshed;
    struct LevelLoss {
        CLXDriveModelPtr batchItem;
        QString id;
        bool moveOrCopy = false;
    };
    struct PendingRows {
        QSet<const CLXDriveModel*> leaving;
        QList<CLXDriveModelPtr> arriving;
        int arrivingDepth = 0;
        QMap<int, QList<LevelLoss>> levels;
        bool queued = false;
    };
    PendingRows m_pendingRows;
    QElapsedTimer m_rowsApplied;
    QElapsedTimer m_renameEnded;
    // "Refresh Token Invalid" named this drive since the last listing started.
    bool m_signInNeeded = false;
    int m_searchDoubleClickCount = 0;
    CLXDriveModelList m_parentModels;
    QMap<int, QList<CLXDriveModelPtr>> m_tempDic;
    // Items whose rename or new folder was sent and has not answered yet: they keep
    // their busy mark whatever else clears the marks.
    std::set<std::weak_ptr<CLXDriveModel>, std::owner_less<std::weak_ptr<CLXDriveModel>>> m_awaitingAnswer;
    QMap<int, QString> m_oldFileidDic;
    QMap<int, QString> m_oldDocwsidDic;
    QMap<int, CLXDriveModelPtr> m_oldPathTextDic;
    // Keeps the delayed steps of one listing from running after a newer one.
    int m_listingGeneration = 0;
    // The rows a grid shows once its short fill delay has passed; uploads that finish
    // and batch results that come meanwhile change them.
    QList<CLXDriveModelPtr> m_gridFillRows;
    bool m_gridFillPending = false;
    QTimer* m_thumbnailWatch = nullptr;
    int m_thumbnailWatchTicks = 0;

    struct PendingListing {
        QString folderID;
        bool stale = false;
        QElapsedTimer asked;
    };
    QList<PendingListing> m_pendingListings;
    std::optional<QString> m_deferredListing;
    QPointer<CLXPreviewWindowController> m_preview;

    QWidget* m_topContentView = nullptr;
    QWidget* m_topLeftView = nullptr;
    QWidget* m_topLeftView2 = nullptr;
    CLXToolBarButton* m_pathMenuBtn = nullptr;
    CLXTagImageView* m_arrowImage = nullptr;
    CLXTextLinkButton* m_lastPathBtn = nullptr;
    QMap<int, int> m_oldWidthDic;
    QMap<int, QPointer<CLXTextLinkButton>> m_allPathBtnDic;
    bool m_isClickMenu = false;
    bool m_isPathMenuOpen = false;
    QPointer<CLXPathMenuView> m_pathMenu;
    bool m_isAscending = false;
    QPointer<CLXCloudAuthorizeWindowController> m_authorizeWindow;

    QString m_noDataString;
    QString m_noDataLink;
};
