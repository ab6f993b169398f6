#pragma once
// The main view's chrome around the sidebar: tip bubbles beside the sidebar's and
// the lock button, the more-clouds popover, the avatar button's account menu with
// sign-out, and the bottom bar that asks an unverified account to confirm its
// e-mail address. The main view owns one and hands it the sidebar's requests.

#include "hub/CLXCloudEntity.h"
#include "platform/NotificationCenter.h"
#include "ui/controls/CLXBottomPromptView.h"
#include "ui/controls/CLXCanClickText.h"
#include "ui/sidebar/CLXAccountMenuViews.h"
#include "ui/sidebar/CLXPopoverViewController.h"
#include "ui/sidebar/CLXToolTipShadowsView.h"

#include <QFont>
#include <QObject>
#include <QPointer>

class AppDelegate;
class CLXAlertSuperView;
class CLXBottomPromptView;
class CLXGridientButton;
class CLXHeadImageButton;
class CLXMainNavigationView;
class CLXMainPageItem;
class CLXMainPageMenuView;
class CLXMainViewController;
class CLXToolTipShadowsView;

class CLXMainViewChrome : public QObject, public CLXPopoverDelegate, public CLXCanClickTextDelegate {
    Q_OBJECT
public:
    CLXMainViewChrome(CLXMainViewController* mainView, AppDelegate* delegate);
    ~CLXMainViewChrome() override;

    // Removes the observers and what the chrome put into the main view; once.
    void releaseData();

    // ---- Tips
    void showToolTip(QWidget* sender, const QString& toolTip);
    void toolTipViewClose();
    // Height of the text wrapped at width with a line spacing of 10.
    static int getHeightLineWithString(const QString& text, qreal width, const QFont& font);
    CLXToolTipShadowsView* toolTopShadowsView() const { return m_toolTopShadowsView; }
    bool isNewAddBtn() const { return m_isNewAddBtn; }

    // ---- More-clouds popover
    void moreCloudBtnDown(const CLXCloudEntityPtr& entity, QWidget* button);
    void chooseDeviceClick(const CLXCloudEntityPtr& entity);
    void choosePopCloudBtnDown(const CLXCloudEntityPtr& entity) override;
    CLXMoreCloudsPopover* devPopover() const { return m_devPopover; }

    // ---- Avatar and account menu
    void configHeadButton(CLXHeadImageButton* headButton);
    void refreshHeadImage();
    void enterPersonalMainView();
    void menuItemClick(CLXMainPageItem* item);
    void removeMainPageMenuViewAnimation();
    CLXHeadImageButton* headButton() const { return m_headButton; }
    CLXMainPageMenuView* mainPageMenuView() const { return m_mainPageMenuView; }
    QList<CLXMainPageItem*> menuItems() const { return m_menuItems; }
    bool isOpenMenu() const { return m_isOpenMenu; }

    // ---- Bottom prompt bar
    // Shown with the bar's geometry when the profile is not active; nothing otherwise.
    void showBottomPromptView();
    void configBottomPromptView();
    void closeBottomPromptView();
    bool textView(CLXCanClickText* textView, const QString& link, int charIndex) override;
    CLXBottomPromptView* bottomPromptView() const { return m_bottomPromptView; }
    CLXCanClickText* bottomTextView() const { return m_bottomTextView; }
    CLXGridientButton* resendButton() const { return m_resendButton; }
    bool isSending() const { return m_isSending; }
    bool hasSendVerifySuccessed() const { return m_hasSendVerifySuccessed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class BarAction { AddEmail, SendEmail, Verify };

    void addNotification();
    QWidget* view() const;
    CLXAlertSuperView* freeAlertHost() const;
    void chooseCloudBtnShowPopBtn(const Notification& notification);
    void removeMainPageMenuView(const Notification& notification);
    void signOut();
    void doChangeLanguage();

    void buildBottomPromptView();
    void applyBarText(const QString& text, const QString& link, bool selectable);
    void layoutBarButton(const QString& title, BarAction action);
    void configBottomSuccessPromptView();
    // The mail went out: the bar's mail-sent form, and the main page says where to.
    void sendEmailSucceeded();
    void resendButtonClicked();
    void bottomPromptViewSendEmail();
    void bottomPromptViewAddEmail();
    void bottomPromptViewVerify();
    void getUserInformation(const Notification& notification);
    void getUserInformationFailed();
    void showCheckedMailBoxAlert();

    QPointer<CLXMainViewController> m_mainView;
    QPointer<AppDelegate> m_delegate;
    NotificationObservers m_observers;
    bool m_released = false;

    QPointer<CLXToolTipShadowsView> m_toolTopShadowsView;
    bool m_isNewAddBtn = false;

    QPointer<CLXMoreCloudsPopover> m_devPopover;

    QPointer<CLXHeadImageButton> m_headButton;
    QPointer<CLXMainPageMenuView> m_mainPageMenuView;
    QList<CLXMainPageItem*> m_menuItems;
    bool m_isOpenMenu = false;

    QPointer<CLXBottomPromptView> m_bottomPromptView;
    CLXCanClickText* m_bottomTextView = nullptr;
    CLXGridientButton* m_resendButton = nullptr;
    BarAction m_barAction = BarAction::SendEmail;
    QString m_bottomAccout;
    bool m_isSending = false;
    bool m_hasSendVerifySuccessed = false;
};
