#pragma once
// The folder view of one linked cloud: lists a folder through the cloud's manager
// and shows it as a grid of tiles or a list of rows, with the count bar, the
// loading overlay and the no-data page (empty folder, failed listing, cloud to
// sign in again). It keeps the items listed at each level of the open path, so
// that going back up (the breadcrumb) needs no new listing.
//
// The breadcrumb, the tool bar, the sort pop-up and the menus are built on the
// hooks near the end (each empty here).

#include "ui/controls/CLXCanClickText.h"
#include "ui/controls/CLXTableViewListener.h"
#include "ui/folder/CLXFileTableCellView.h"
#include "ui/mainpage/CLXMainPageSlots.h"
#include "ui/pages/CLXBaseViewController.h"

#include <QMap>
#include <QTimer>

class CLXLowCloudItemView;
class LoadingView;

// The kind of no-data page.
enum class NoDataForm : int { Empty = 0, Failed = 1, SignIn = 2 };

class CLXLowAllCloudViewController : public CLXBaseViewController,
                                     public CLXDetailPage,
                                     public CLXTableViewSource,
                                     public CLXFileTableCellDelegate,
                                     public CLXCanClickTextDelegate {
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
    void collectionViewRightMouseDownClick(const CLXDriveModelPtr& item) override;

    // ---- State
    int currentFaileEnum() const { return m_currentFaileEnum; }
    // What contentBox shows now.
    enum class Content { Grid, List, NoData };
    Content content() const { return m_content; }
    bool isLoading() const;
    bool isFristEnter() const { return m_isFristEnter; }
    int selectCount() const { return m_selectCount; }
    bool toolBarEnabled() const { return m_toolBarEnabled; }
    const QMap<int, QList<CLXDriveModelPtr>>& tempDic() const { return m_tempDic; }
    const QMap<int, QString>& oldFileidDic() const { return m_oldFileidDic; }
    const QMap<int, QString>& oldDocwsidDic() const { return m_oldDocwsidDic; }
    const QMap<int, CLXDriveModelPtr>& oldPathTextDic() const { return m_oldPathTextDic; }
    int searchDoubleClickCount() const { return m_searchDoubleClickCount; }
    CLXDriveModelList parentModels() const { return m_parentModels; }

    // ---- Views
    QWidget* noDataView() const { return m_noDataView; }
    QLabel* noDataImage() const { return m_noDataImage; }
    CLXCanClickText* noDataText() const { return m_noDataText; }
    LoadingView* loadingAnimationView() const { return m_loadingAnimationView; }
    CLXLowCloudItemView* tileToolView() const { return m_tileToolView; }
    // The no-data page's text and its link, as last filled.
    QString noDataString() const { return m_noDataString; }
    QString noDataLink() const { return m_noDataLink; }

    // Shows the list (0) or the grid (1) with the current items.
    void showViewMode(int view);

    // ---- CLXDetailPage
    void releaseData() override;
    void setDisplayDelegate(CLXMainPageViewController* page) override;
    bool isCloudFolderPage() const override { return true; }
    void changeStarSate() override;
    int doubleclickCount() const override { return m_doubleclickCount; }
    void setSearchDoubleClickCount(int count) override { m_searchDoubleClickCount = count; }
    void setParentModels(const CLXDriveModelList& models) override { m_parentModels = models; }
    void uploadFile(QObject* sender) override;
    void uploadFolder(QObject* sender) override;
    void uploadFileNeedAlertView(QObject* sender) override;
    void uploadFolderNeedAlertView(QObject* sender) override;

    // ---- Rows and their buttons
    QWidget* viewForRow(QWidget* view, const QModelIndex& index, QWidget* reusable) override;
    void cellCheckButtonClick(QWidget* checkButton, int row) override;
    bool respondsToPromptNoContainSpecialChar() const override { return true; }
    void promptNoContainSpecialChar() override { }
    // The tile and row buttons (their effects come with the tool bar and menus).
    void itemAction(CLXItemAction action, const CLXDriveModelPtr& item, QWidget* button) override;

    // ---- The no-data page's links
    bool textView(CLXCanClickText* textView, const QString& link, int charIndex) override;
    // Signs an iCloud Drive account in again (nothing until that window exists).
    void showiCloudLoginWindow() override { }

    // ---- Hooks for the breadcrumb, the tool bar and the sort pop-up
    // The root's button of the breadcrumb, made once by the first root listing.
    virtual void makeRootPathButton(const QString& title) { Q_UNUSED(title); }
    // Every breadcrumb button but the current level's is enabled.
    virtual void enablePathButtons() { }
    virtual void toolBarButtonIsEnabled(bool enabled) { m_toolBarEnabled = enabled; }
    // The folder id of a model as this drive's listing expects it.
    QString listingIDOf(const CLXDriveModel& model) const;

protected:
    void releasePageData() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildView();
    void startListing(const QString& folderID);
    void startLoading();
    void endLoading();
    void setContent(Content content);
    void placeOwnViews();
    void addObservers();
    void refreshLogin(const Notification& notification);
    void icloudDriveAuthority();
    void renameOrNewFolderResult(const QVariantList& list, DriveEvent event, bool success);
    void doChangeLanguage();
    void gridHoverChanged(int index);
    // Pictures asked for with a listing arrive later: the rows on screen are
    // offered again until none of them waits.
    void watchThumbnails();
    void thumbnailWatchTick();
    bool drivesTakeUploads() const;
    QString ownDriveType() const;
    bool isICloudDrive() const;

    bool m_isFristEnter = false;
    // "Refresh Token Invalid" named this drive since the last listing started.
    bool m_signInNeeded = false;
    int m_selectCount = 0;
    bool m_toolBarEnabled = false;
    Content m_content = Content::Grid;
    int m_searchDoubleClickCount = 0;
    CLXDriveModelList m_parentModels;
    QMap<int, QList<CLXDriveModelPtr>> m_tempDic;
    QMap<int, QString> m_oldFileidDic;
    QMap<int, QString> m_oldDocwsidDic;
    QMap<int, CLXDriveModelPtr> m_oldPathTextDic;
    // Keeps the delayed steps of one listing from running after a newer one.
    int m_listingGeneration = 0;
    QTimer* m_thumbnailWatch = nullptr;
    int m_thumbnailWatchTicks = 0;

    QWidget* m_noDataView = nullptr;
    QLabel* m_noDataImage = nullptr;
    CLXCanClickText* m_noDataText = nullptr;
    QWidget* m_loadingBgView = nullptr;
    LoadingView* m_loadingAnimationView = nullptr;
    CLXLowCloudItemView* m_tileToolView = nullptr;
    QString m_noDataString;
    QString m_noDataLink;
};
