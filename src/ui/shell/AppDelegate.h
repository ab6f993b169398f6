#pragma once
// The application delegate: owns the one main window and swaps the sign-in view
// (400 x 580) and the signed-in main view (at least 1080 x 640, remembered between
// runs) in and out of it; the menu bar, the silent update check and the clean-up
// at the end of the run.

#include "SoftUpdate/CLXCheckUpdater.h"
#include "platform/NotificationCenter.h"
#include "ui/login/CLXLoginViewController.h"
#include "ui/windows/CLXUpgradeWindowController.h"

#include <QObject>
#include <QPointer>
#include <QSize>

#include <memory>

class CLXMainViewController;
class CLXNoTitleBarWindow;
class QAction;
class QMenu;
class QMenuBar;
class QStackedWidget;
namespace Ui {
class AppDelegate;
}

class AppDelegate : public QObject, public CLXLoginViewDelegate, public CLXUpgradeWindowDelegate {
    Q_OBJECT
public:
    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    static constexpr QSize kLoginSize{400, 580};
    static constexpr QSize kMainMinimum{1080, 640};

    // The launch sequence; the window is shown and sized 0.1 s later.
    void applicationDidFinishLaunching();
    void checkLanguage();
    // After a sign-in (false) or an unlock (true): the main view at the remembered size.
    void changeWindowFrame(bool isUnlock) override;
    // After a sign-out (true) or a lock (false): the sign-in view at 400 x 580.
    void backLoginView(bool isSignOut);
    // Closing the last window ends the application: the closing usage event goes out first.
    bool applicationShouldTerminateAfterLastWindowClosed();
    // Saves the size, stops the network and transfers, removes temporary files.
    void applicationWillTerminate();

    // The menu commands: each dialog runs modally over the main window.
    void aboutWindowMenuClick();
    void chooseLanguageMenuClick();
    void updateWindowMenuClick() { showUpgradeWindow(); }
    void sendLogWindowMenuClick();
    void guideMenuClick();
    // The manual check with its dialog, which shows the result when it comes.
    void showUpgradeWindow();
    // The result of a check (manual or silent).
    void UpdaterStatus(UpdateCheckStatus status, std::shared_ptr<CLXUpdateInfo> info, bool manual);
    // The dialog for a newer build found in the background, or for a pending mandatory update.
    void showUpdatewindowByBackGround(std::shared_ptr<CLXUpdateInfo> info);
    bool checkIfMustUpdate() const;
    // Closes the main window, which ends the application (a mandatory update's dialog asks).
    void closeWindow() override;
    bool hasCheckUpdateBymanual() const { return m_hasCheckUpdateBymanual; }
    CLXUpgradeWindowController* checkUpdateController() const { return m_checkUpdateController; }
    CLXCheckUpdater* checkUpdater() const { return m_checkUpdater.get(); }
    QAction* aboutMenuItem() const { return m_aboutMenuItem; }
    QAction* upgradeMenuItem() const { return m_upgradeMenuItem; }
    QAction* onlineGuideMenuItem() const { return m_onlineGuideMenuItem; }

    CLXNoTitleBarWindow* window() const;
    QStackedWidget* contentBox() const;
    QWidget* contentView() const;
    CLXLoginViewController* loginViewController() const;
    CLXMainViewController* mainViewController() const;
    QMenuBar* menuBar() const;
    QAction* languageMenuItem() const { return m_languageMenuItem; }
    QAction* sendLogMenuItem() const { return m_sendLogMenuItem; }
    QAction* quitMenuItem() const { return m_quitMenuItem; }
    QAction* copyMenuItem() const { return m_copyItem; }
    QAction* pasteMenuItem() const { return m_pastMenuItem; }
    QSize rememberedSize() const { return m_remembered; }
    // The box's size: what the design calls the window's content size.
    QSize contentSize() const;

private:
    void buildWindow();
    void buildMenus();
    // The menu titles, from the string table of the current language.
    void retranslate();
    void setContentSize(QSize size);
    void checkForUpdateOnbackground();
    void startCheck(bool manual);

    std::unique_ptr<Ui::AppDelegate> m_ui;
    QPointer<CLXNoTitleBarWindow> m_window;
    QPointer<QStackedWidget> m_contentBox;
    QPointer<QMenuBar> m_menuBar;
    QPointer<CLXLoginViewController> m_loginViewController;
    QPointer<CLXMainViewController> m_mainViewController;
    QAction *m_aboutMenuItem = nullptr, *m_languageMenuItem = nullptr, *m_upgradeMenuItem = nullptr,
            *m_sendLogMenuItem = nullptr, *m_onlineGuideMenuItem = nullptr, *m_quitMenuItem = nullptr,
            *m_undoMenuItem = nullptr, *m_redoMenuItem = nullptr, *m_cutMenuItem = nullptr,
            *m_copyItem = nullptr, *m_pastMenuItem = nullptr, *m_pastMatchMenuItem = nullptr,
            *m_deleteMenuItem = nullptr;
    QMenu* m_mainMenu = nullptr;
    QMenu* m_editMenu = nullptr;
    QSize m_remembered;
    std::shared_ptr<CLXCheckUpdater> m_checkUpdater;
    std::shared_ptr<CLXCheckUpdaterListener> m_updateListener;
    NotificationObservers m_observers;
    bool m_terminated = false;
    bool m_hasCheckUpdateBymanual = false;
    QPointer<CLXUpgradeWindowController> m_checkUpdateController;
};
