#pragma once
// The signed-in main view: the sidebar on the left, a content box showing one page
// at a time, the lock button, and the answer to an invalid account token.

#include "hub/CLXCloudEntity.h"
#include "platform/NotificationCenter.h"
#include "ui/dialogs/CLXAlertViewController.h"
#include "ui/mainpage/CLXMainPageSlots.h"
#include "ui/transfers/CLXTransferViewController.h"
#include "ui/sidebar/SidebarDelegates.h"
#include "ui/windows/CLXGuideViewController.h"

#include <QMap>
#include <QPointer>
#include <QStackedWidget>
#include <QWidget>

#include <memory>

class AppDelegate;
class CLXBorderRectAndColorView;
class BaseDrive;
class CLXHeadImageButton;
class CLXMainNavigationView;
class CLXMainPageViewController;
class CLXMainViewChrome;
class CLXMenuButton;

class QPushButton;
namespace Ui {
class CLXMainViewController;
}

class CLXMainViewController : public QWidget,
                              public CLXAlertViewDelegate,
                              public CLXMainPageDelegate,
                              public CloudNavigationDelegate {
    Q_OBJECT
public:
    explicit CLXMainViewController(AppDelegate* delegate, QWidget* parent = nullptr);
    ~CLXMainViewController() override;

    // The page keys of cloudViewDic.
    static const QString AddCloudPage; // "Account_AddCloud_Page"
    static const QString MainPage;     // "Account_Main_Page"

    void releaseData();
    void cloudNavigationSwitch(const CLXCloudEntityPtr& entity, QWidget* button = nullptr) override;
    // Tips of the sidebar's and the lock button, drawn by the chrome.
    void showToolTip(QWidget* sender, const QString& toolTip) override;
    void toolTipViewClose() override;
    void addCloudBtn(const std::shared_ptr<BaseDrive>& drive, bool animate);
    void removeCloudofViewController(const QString& driveID);
    void backMainWindow();
    void backMainWindowAlertViewBtnDown() override;
    void lockWindow();
    // The transfer list pane in the content box.
    void showTransferView();

    // CLXMainPageDelegate
    // Presses the sidebar's add button, so the add entry is the one marked.
    bool respondsToGotoAddCloudView() const override { return true; }
    void gotoAddCloudView(bool animate) override;
    // While a search runs or its results stand (state 1), the selected drive button
    // turns grey and takes one more click; the fixed buttons are released.
    void changeSearchingCloudBtnState(int state) override;
    // A found folder opened in its cloud: that cloud's button becomes the selected one.
    void searchingEnterDetailViewWithSelectedBtnDriveID(const QString& driveID) override;
    // Presses the sidebar button of the drive (no button: nothing); also the add-cloud page's.
    bool respondsToGotoBindCloudView() const override { return true; }
    void gotoBindCloudView(const QString& driveID) override;
    // Presses the sidebar's history button.
    bool respondsToGotoHistoryFileView() const override { return true; }
    void gotoHistoryFileView() override;
    // The account button shows the profile's picture once it has one.
    bool respondsToRefreshHeadImage() const override { return true; }
    void refreshHeadImage() override;
    // The first-run guide, made with the view and shown by no operation of its own:
    // a host adds guideViewController() over the main view.
    QWidget* guideView() const override;
    CLXGuideViewController* guideViewController() const { return m_guideViewController; }
    void setGuideViewController(CLXGuideViewController* guide);

    CLXMainNavigationView* navigationView() const { return m_navigationView; }
    QWidget* windowTopBtnView() const { return m_windowTopBtnView; }
    QStackedWidget* contentBox() const { return m_contentBox; }
    QPushButton* lockBtn() const;
    CLXTransferViewController* transferViewController() const { return m_transferViewController; }
    CLXHeadImageButton* headButton() const { return m_headButton; }
    // Tips, more-clouds popover, account menu and the bottom prompt bar.
    CLXMainViewChrome* chrome() const { return m_chrome; }
    CLXAlertViewController* alertViewController() const { return m_alertViewController; }
    const QMap<QString, QPointer<QWidget>>& cloudViewDic() const { return m_cloudViewDic; }
    CLXMainPageViewController* mainPage() const;

    // The rounded panel kept above the view's other children (addRightView); it lets
    // every click through.
    CLXBorderRectAndColorView* rightView() const;
    void setRightView(CLXBorderRectAndColorView* view);
    bool respondsToAddRightView() const override { return true; }
    void addRightView() override;

private:
    void awakeFromNib();
    void addNotification();
    // The view's own texts, from the string table of the current language.
    void retranslate();
    void show(const QString& key, const CLXCloudEntityPtr& entity);
    CLXAlertSuperView* freeAlertHost() const;

    std::unique_ptr<Ui::CLXMainViewController> m_ui;
    AppDelegate* m_delegate;
    QWidget* m_windowTopBtnView = nullptr;
    CLXMainNavigationView* m_navigationView = nullptr;
    QStackedWidget* m_contentBox = nullptr;
    CLXMenuButton* m_lockBtn = nullptr;
    QPointer<CLXTransferViewController> m_transferViewController;
    CLXHeadImageButton* m_headButton = nullptr;
    CLXMainViewChrome* m_chrome = nullptr;
    QPointer<CLXAlertViewController> m_alertViewController;
    QPointer<CLXGuideViewController> m_guideViewController;
    QMap<QString, QPointer<QWidget>> m_cloudViewDic;
    NotificationObservers m_observers;
    bool m_released = false;
    QPointer<CLXBorderRectAndColorView> m_rightView;
};
