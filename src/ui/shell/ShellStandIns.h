#pragma once
// The least of the sign-in view, the main page and the add-cloud page
// that lets the window run until their own screens arrive.

#include "hub/CLXCloudEntity.h"
#include "platform/NotificationCenter.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class AppDelegate;
class CLXMainViewController;

// Sign-in form and unlock form.
class CLXLoginViewController : public QWidget {
    Q_OBJECT
public:
    explicit CLXLoginViewController(AppDelegate* delegate, QWidget* parent = nullptr);
    // true: the sign-in form; false: the unlock form with its password field focused.
    void addLoginViewOrUnlockView(bool isLogin);

    QLineEdit* emailField = nullptr;
    QLineEdit* passwordField = nullptr;
    QPushButton* loginButton = nullptr;
    QLineEdit* unlockField = nullptr;
    QPushButton* unlockButton = nullptr;
    QLabel* errorLabel = nullptr;

private:
    void signIn();
    void unlock();

    AppDelegate* m_delegate;
    QWidget* m_loginForm = nullptr;
    QWidget* m_unlockForm = nullptr;
    bool m_waiting = false;
    NotificationObservers m_observers;
};

// A page in the main view's content box.
class CLXShellPage : public QWidget {
    Q_OBJECT
public:
    explicit CLXShellPage(const QString& title, QWidget* parent = nullptr);
    void cloudDriveDetailSwitch(const CLXCloudEntityPtr& entity);
    void releaseData() {}
    QString shownTitle() const;

private:
    QLabel* m_label = nullptr;
};
