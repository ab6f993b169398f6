#pragma once
// The right-hand side of the signed-in main view: a top bar with the New button,
// the task-list and transfer-list buttons and the search bar, and below it a detail
// box that shows one page at a time. Pages are made on first use and cached by page
// key or drive id. The page also slides the two list panels in and out, shows the
// tips after transfers were queued and the prompt bubbles of every screen, runs the
// search across clouds into its results page, and warns when the network is lost.
//
// Main thread.

#include "hub/CLXCloudEntity.h"
#include "platform/NotificationCenter.h"
#include "ui/mainpage/CLXMainPageSlots.h"
#include "ui/pages/CLXPageTypes.h"
#include "ui/controls/CLXAddMenuView.h"
#include "ui/dialogs/CLXAlertSuperView.h"
#include "ui/search/CLXSearchParamterChooseView.h"
#include "ui/search/CLXSearchView.h"
#include "ui/sync/CLXSyncAlertDelegate.h"

#include <QNetworkInformation>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class BaseDrive;
class CLXAlertViewController;
class CLXBorderRectAndColorView;
class CLXGridientButton;
class CLXImageAndColorButton;
class CLXPromptView;
class QKeyEvent;
class QLineEdit;
struct InputEvent;

class CLXMainPageViewController : public QWidget,
                                  public CLXSearchViewDelegate,
                                  public CLXPageDisplayDelegate,
                                  public CLXSyncAlertDelegate {
    Q_OBJECT
public:
    // The page keys of the page dictionary (a drive's page is kept under its drive id).
    static const QString DetailPage;   // "Account_Detail_Page" (home)
    static const QString HistoryPage;  // "Account_History_Page"
    static const QString SharePage;    // "Account_Share_Page"
    static const QString StarPage;     // "Account_Star_Page"
    static const QString TrashPage;    // "Account_Trash_Page"
    static const QString SearchPage;   // "Account_Search_Page"

    CLXMainPageViewController(CLXMainPageDelegate* delegate, const CLXCloudEntityPtr& entity,
                              QWidget* parent = nullptr);
    ~CLXMainPageViewController() override;

    // ---- Called by the main view
    // Shows the page of a sidebar entry (not add-cloud or more-clouds).
    void cloudDriveDetailSwitch(const CLXCloudEntityPtr& entity);
    CLXPageDictionary& getDriveViewDic() { return m_driveViewDic; }
    // Releases and drops a page (a cloud was unlinked).
    void removePage(const QString& key);
    void releaseData();

    // ---- Called by pages and dialogs (the display delegate)
    void showTransferTipViewWithCount(int count, bool isDownLoad) override;
    void showSyncTransferTipViewWithCount(int count, bool isImediate) override;
    // The tip bubble's close action.
    Q_INVOKABLE void closeTransferTipView(QObject* sender = nullptr);
    void loadPromtViewTitle(const QString& text, int promptEnum) override;
    void goToAddCloudView() override;
    void showSyncAlertView();
    void searchComplete();
    // A found folder: a Dropbox path and its drive id, or the folder's models (the
    // folder first, then its parents) and an empty id.
    void enterSearchedFloderWithPath(const QString& path, const QString& driveID);
    void enterSearchedFloderWithPath(const CLXDriveModelList& models, const QString& driveID);
    static void getModelsWithPath(const QString& path, CLXDriveModelList& models);
    CLXAlertSuperView* loadAnalysisView() const override { return m_loadAnalysisView; }
    void setLoadAnalysisView(CLXAlertSuperView* view);

    // ---- Prompts and counters
    void driveHaveNoSpace(const Notification& notification);
    // flag 0: the bubble leaves by itself after 2 s; otherwise its owner removes it.
    void addTipPromptCustomView(QWidget* view, int isDeleteView);
    void addPromptCustomView(QWidget* view, const QRectF& endFrame, const QRectF& startFrame);
    void doSaveDownloadCount(QObject* sender = nullptr);
    void doSaveUploadCount(QObject* sender = nullptr);

    // ---- Top bar
    void addNewButtonClick(QObject* sender = nullptr);
    void menuItemClick(CLXAddItem* item);
    void removeAddMenuViewAnimation();
    void showOrCloseSyncView();
    void showOrCloseTransferView();

    // ---- Search bar (CLXSearchViewDelegate)
    void pullDownSearchView() override;
    void pullDownSearchParameter(CLXDrawImageBtn* button) override;
    void startSearch(QObject* sender) override;
    void clearSearch(QObject* sender) override;
    void showOrCloseSearchResult(int eyeType) override;
    void chooseSearchParameter(const CLXSearchChoice& choice);
    static void congfigFileTypeAryM(QList<CLXParamterItemPtr>& items);
    static void congfigDateTypeAryM(QList<CLXParamterItemPtr>& items);
    // The linked drives the search can ask, in the account's order.
    static std::vector<std::shared_ptr<BaseDrive>> searchableDrives();

    // ---- Network (the status of the reachability monitor: -1 not determined,
    // 0 not reachable, 1 or 2 reachable)
    void reachabilityStatusChanged(int status);
    static int statusFor(QNetworkInformation::Reachability reachability);

    // ---- Parts
    CLXSearchView* searchView() const { return m_searchView; }
    CLXSearchParamterChooseView* chooseSearchParaterView() const { return m_chooseSearchParaterView; }
    CLXGridientButton* addButton() const { return m_addButton; }
    CLXImageAndColorButton* syncButton() const { return m_syncButton; }
    CLXImageAndColorButton* transferButton() const { return m_transferButton; }
    CLXBorderRectAndColorView* topView() const { return m_topView; }
    QWidget* detailBox() const { return m_detailBox; }
    QWidget* detailContent() const { return m_detailContent; }
    QWidget* contentBox() const { return m_contentBox; }
    QWidget* contentBoxView() const { return m_contentBoxView; }
    QWidget* transferList() const { return m_transferList; }
    QWidget* syncTransferList() const { return m_syncTransferList; }
    QWidget* transferTipView() const { return m_transferTipView; }
    CLXAddMenuView* addMenu() const { return m_addMenu; }
    bool isOpenMenu() const { return m_isOpenMenu; }
    QWidget* currentPage() const { return m_baseViewController; }
    QWidget* searchViewController() const { return m_searchViewController; }
    CLXAlertViewController* alertViewController() const { return m_alertViewController; }
    QLineEdit* downloadCount() const { return m_downloadCount; }
    QLineEdit* uploadCount() const { return m_uploadCount; }
    int currentFileType() const { return m_currentFileType; }
    int currentDateType() const { return m_currentDateType; }
    int pullDownIndex() const { return m_pullDownIndex; }
    // The bar's frame in the page's design coordinates for a mode (0, 1 or 2).
    QRectF searchFrameForType(int searchType) const;
    // The drop-down's closed and open frames under a list's line (1 clouds, 2 types, 3 dates).
    QRectF chooseFrame(int list, int rows) const;
    // Copy (or paste) of the page on show, when it is a cloud's folder page: the window's
    // edit commands and the Ctrl+C / Ctrl+V keys come here.
    void copyOrPasteOnPage(bool paste);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void awakeFromNib();
    void configTopViewContent();
    void layoutParts();
    void resetSearchScope();
    // The bar's cloud choice: the entity, its icon and its name.
    void showSearchScope(const CLXCloudEntityPtr& scope);
    void showPage(QWidget* page);
    void setDetailContent(QWidget* view);
    // Tells the page shown how much of it the list panel covers.
    void tellPageCover();
    void raiseLoadAnalysisView();
    void addRightView();
    void sendAddCloudEvent(const QString& label);
    void openAddCloudPage(const QString& label, bool eventFirst);
    CLXDetailPage* pageInterface(QWidget* page) const;
    QWidget* pageFor(const QString& key, const CLXPageRequest& request);
    void doChangeLanguage();
    void showFolderPage(const CLXDriveModelList& models, const QString& driveID, const QString& parentPath);

    // Mouse-down observers.
    void removeAddMenuView(const InputEvent& event);
    void changeSearchView(const InputEvent& event);
    void closeListPanel(QWidget* panel, const InputEvent& event);
    bool pointIn(const InputEvent& event, QPointF& point) const;

    void animateSearchView(int searchType, std::function<void()> completion);
    void closeChooseView(int list);
    QWidget* lineFor(int list) const;
    void togglePanel(QWidget* panel, bool isSync);
    void slidePanelOut(QWidget* panel, bool isSync);
    void placeTransferTip(int rightInset);

    CLXMainPageDelegate* m_delegate;
    CLXCloudEntityPtr m_curCloudEntity;
    CLXPageDictionary m_driveViewDic;
    QPointer<QWidget> m_baseViewController;
    // The search last started, and the last one that ended (its hits all in, or cancelled).
    quint64 m_searchRun = 0;
    quint64 m_searchEndedRun = 0;
    // The cloud choice of the search last started (the results' scope).
    CLXCloudEntityPtr m_searchScope;
    CLXBorderRectAndColorView* m_topView = nullptr;
    CLXGridientButton* m_addButton = nullptr;
    CLXImageAndColorButton* m_syncButton = nullptr;
    CLXImageAndColorButton* m_transferButton = nullptr;
    QWidget* m_detailView = nullptr;
    QWidget* m_detailBox = nullptr;
    QPointer<QWidget> m_detailContent;
    QWidget* m_contentBox = nullptr;
    QPointer<QWidget> m_contentBoxView;
    CLXSearchView* m_searchView = nullptr;
    CLXSearchParamterChooseView* m_chooseSearchParaterView = nullptr;
    QPointer<QWidget> m_searchViewController;
    int m_currentFileType = 16;
    int m_currentDateType = 4;
    int m_pullDownIndex = 0;
    CLXAlertViewController* m_alertViewController = nullptr;
    QPointer<CLXAlertSuperView> m_loadAnalysisView;
    QPointer<QWidget> m_transferTipView;
    QPointer<CLXAddMenuView> m_addMenu;
    bool m_isOpenMenu = false;
    QPointer<QWidget> m_transferList;
    QPointer<QWidget> m_syncTransferList;
    QLineEdit* m_downloadCount = nullptr;
    QLineEdit* m_uploadCount = nullptr;
    QPointer<QWidget> m_prompt;
    bool m_keyMonitor = false;
    int m_reachability = -1;
    NotificationObservers m_observers;
    bool m_released = false;
};
