#pragma once
// The home page: the first page after signing in. An account header (the user's
// picture and a welcome line), the linked clouds with their space and an add tile,
// and the recent history as tiles with a "more" tile to the whole history. Clicks
// lead to a cloud's page, the add-cloud page or the history; a double click opens a
// folder in its cloud's view or previews the history's images; the four buttons of
// a file tile star or unstar, share, sync and download its entry.
//
// The grids hold what fits: every recount, and every new history entry, puts the
// entries that fit in the file section (plus "more") on the grid.

#include "hub/CLXSearchDelegate.h"
#include "ui/home/CLXHomeFileViewController.h"
#include "ui/mainpage/CLXMainPageSlots.h"
#include "ui/pages/CLXBaseViewController.h"

#include <QPointer>

class CLXBorderRectAndColorView;
class CLXFileHistoryView;
class CLXHomeCloudViewController;
class QLabel;

class CLXHomePageViewController : public CLXBaseViewController,
                                  public CLXHomeFileDelegate {
    Q_OBJECT
public:
    // delegate: the main view (not kept alive by the page).
    explicit CLXHomePageViewController(CLXMainPageDelegate* delegate, QWidget* parent = nullptr);
    ~CLXHomePageViewController() override;

    // Makes the main page build this page for its home entry.
    static void registerPageFactory();

    // ---- Header
    void configAccountInfo();
    // ---- Recounts
    // The cloud grid gets the clouds that fit its width (a width of 0 takes 2).
    void configRecentlyVisitsView() override;
    // The file grid gets the history entries that fit its section, plus "more".
    void configFrequentVisitsView();
    // Asks the hub for the history again; it arrives as "History_Drive_Successed".
    void reloadVisitsView() override;

    // ---- The file grid's requests
    void fileHistoryButtonClick(CLXToolBarButton* button, const CLXDriveModelPtr& entry) override;
    void fileHistoryChanged() override;

    // Asks for a local folder, then downloads the entry there through its cloud's
    // manager (transfer list first, then the transfer tip).
    void download(const CLXActionSender& sender) override;
    using CLXBaseViewController::download;
    // Unstarring a history entry removes its favourite (the hub's row of the same item);
    // starring sends a row of its own, so no result touches the entry's history id.
    void star(const CLXActionSender& sender) override;
    void cancelStar(const CLXActionSender& sender) override;
    using CLXBaseViewController::star;
    using CLXBaseViewController::cancelStar;
    // The parent walk of a double-clicked folder ended: the main page opens it.
    void folderWalkEnded(const CLXDriveModelList& chain);

    // ---- Prompts rise in the file section, to 40 points above its bottom edge
    void addTipPromptCustomView(QWidget* view, bool isDeleteView) override;
    void addPromptCustomView(QWidget* view, const QRect& endFrame, const QRect& startFrame) override;
    void removePromptView(QWidget* view) override;
    // Where a prompt of this size rests and where it comes from, in the file section.
    void homePromptFrames(const QSize& size, QRect* onScreen, QRect* offScreen) const;

    // ---- CLXDetailPage
    void releaseData() override;
    void setDisplayDelegate(CLXMainPageViewController* page) override;
    using CLXBaseViewController::setDisplayDelegate;

    // ---- Parts and state
    CLXBorderRectAndColorView* infoBorderView() const { return m_infoBorderView; }
    QLabel* infoImageView() const { return m_infoImageView; }
    QLabel* infoNameTitle() const { return m_infoNameTitle; }
    QLabel* midViewTitle() const { return m_midViewTitle; }
    QWidget* midBox() const { return m_midBox; }
    QLabel* bottomViewTitle() const { return m_bottomViewTitle; }
    QWidget* bottomBox() const { return m_bottomBox; }
    QLabel* bottomNoDataText() const { return m_bottomNoDataText; }
    CLXHomeCloudViewController* cloudViewController() const { return m_cloudViewController; }
    CLXHomeFileViewController* fileViewController() const { return m_fileViewController; }
    qint32 oldItemCount1() const { return m_oldItemCount1; }
    qint32 oldItemCount2() const { return m_oldItemCount2; }
    // The picture the header shows.
    QImage headImage() const { return m_headImage; }

    // The cloud grid's capacity for a width, and the file grid's for a section size
    // with `count` history entries (the "more" tile's place left out).
    static qint32 cloudCapacity(int width, qint32 driveCount);
    static qint32 fileCapacity(int width, int height, qint32 count);

protected:
    // Where the page's navigation goes; tests answer them.
    // A Dropbox folder by its path.
    virtual void enterFolderByPath(const QString& path, const QString& driveID);
    // A folder of another cloud by its chain (the folder first, then its parents).
    virtual void enterFolderByChain(const CLXDriveModelList& chain);
    // The several-clouds preview of the images, starting at `current`, modal.
    virtual void showPreview(const QList<CLXDriveModelPtr>& images, const CLXDriveModelPtr& current);

    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void releasePageData() override;
    void moreMenuClosed(QWidget* owner) override;

private:
    class SearchBridge;

    void buildView();
    void layoutParts();
    void observeHome();
    void doChangeLanguage();
    void applySectionTitles();
    void showHeadImage(const QImage& image);
    void homeClickCollectionEvent(const Notification& notification);
    void homeFileClickCollectionEvent(const Notification& notification);
    void homeFileDoubleClickCollectionEvent(const Notification& notification);
    void loadFileGrid(qint32 count);

    CLXMainPageDelegate* m_mainView;
    CLXBorderRectAndColorView* m_infoBorderView = nullptr;
    QLabel* m_infoImageView = nullptr;
    QLabel* m_infoNameTitle = nullptr;
    QLabel* m_midViewTitle = nullptr;
    QWidget* m_midBox = nullptr;
    QLabel* m_bottomViewTitle = nullptr;
    QWidget* m_bottomBox = nullptr;
    QLabel* m_bottomNoDataText = nullptr;
    CLXHomeCloudViewController* m_cloudViewController = nullptr;
    CLXHomeFileViewController* m_fileViewController = nullptr;
    qint32 m_oldItemCount1 = -1;
    qint32 m_oldItemCount2 = 0;
    // The history rows the file grid was last loaded from (a new history replaces them).
    QList<CLXDriveModelPtr> m_shownEntries;
    bool m_isChanging = false;
    bool m_isChangingFile = false;
    QPointer<CLXFileItemView> m_fileItemView;
    QPointer<CLXFileHistoryView> m_fileHistoryView;
    QImage m_headImage;
    std::shared_ptr<SearchBridge> m_searchBridge;
    NotificationObservers m_pageObservers;
};
