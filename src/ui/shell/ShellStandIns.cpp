#include "ui/shell/ShellStandIns.h"

#include "core/LocalizedText.h"
#include "hub/CLXCloudManager.h"
#include "ui/shell/AppDelegate.h"
#include "ui/shell/CLXMainViewController.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

// ---- Sign-in

CLXLoginViewController::CLXLoginViewController(AppDelegate* delegate, QWidget* parent)
    : QWidget(parent), m_delegate(delegate)
{
    setObjectName(QStringLiteral("CLXLoginViewController"));
    auto* stack = new QStackedLayout(this);

    m_loginForm = new QWidget(this);
    auto* form = new QVBoxLayout(m_loginForm);
    form->setContentsMargins(40, 120, 40, 40);
    auto* title = new QLabel(QStringLiteral("Nubelink"), m_loginForm);
    title->setAlignment(Qt::AlignCenter);
    QFont big = title->font();
    big.setPointSize(20);
    title->setFont(big);
    form->addWidget(title);
    form->addSpacing(30);
    emailField = new QLineEdit(m_loginForm);
    emailField->setObjectName(QStringLiteral("emailField"));
    emailField->setPlaceholderText(LocalizedText(QStringLiteral("Login_Email")));
    form->addWidget(emailField);
    passwordField = new QLineEdit(m_loginForm);
    passwordField->setObjectName(QStringLiteral("passwordField"));
    passwordField->setEchoMode(QLineEdit::Password);
    passwordField->setPlaceholderText(LocalizedText(QStringLiteral("Login_Password")));
    form->addWidget(passwordField);
    errorLabel = new QLabel(m_loginForm);
    errorLabel->setTextFormat(Qt::PlainText);
    errorLabel->setStyleSheet(QStringLiteral("color: #d0021b"));
    form->addWidget(errorLabel);
    loginButton = new QPushButton(LocalizedText(QStringLiteral("Login_SignIn")), m_loginForm);
    loginButton->setObjectName(QStringLiteral("loginButton"));
    loginButton->setDefault(true);
    form->addWidget(loginButton);
    form->addStretch(1);
    stack->addWidget(m_loginForm);

    m_unlockForm = new QWidget(this);
    auto* unlockLayout = new QVBoxLayout(m_unlockForm);
    unlockLayout->setContentsMargins(40, 200, 40, 40);
    unlockField = new QLineEdit(m_unlockForm);
    unlockField->setObjectName(QStringLiteral("unlockField"));
    unlockField->setEchoMode(QLineEdit::Password);
    unlockLayout->addWidget(unlockField);
    unlockButton = new QPushButton(LocalizedText(QStringLiteral("Login_Unlock")), m_unlockForm);
    unlockButton->setObjectName(QStringLiteral("unlockButton"));
    unlockLayout->addWidget(unlockButton);
    unlockLayout->addStretch(1);
    stack->addWidget(m_unlockForm);

    connect(loginButton, &QPushButton::clicked, this, &CLXLoginViewController::signIn);
    connect(passwordField, &QLineEdit::returnPressed, this, &CLXLoginViewController::signIn);
    connect(unlockButton, &QPushButton::clicked, this, &CLXLoginViewController::unlock);
    connect(unlockField, &QLineEdit::returnPressed, this, &CLXLoginViewController::unlock);

    m_observers.add(CloudHubNotification::AccountLoginSuccessed, [this](const Notification&) {
        if (!m_waiting)
            return;
        m_waiting = false;
        loginButton->setEnabled(true);
        if (m_delegate)
            m_delegate->changeWindowFrame(false);
    });
    m_observers.add(CloudHubNotification::AccountLoginErrored, [this](const Notification& note) {
        if (!m_waiting)
            return;
        m_waiting = false;
        loginButton->setEnabled(true);
        errorLabel->setText(note.userInfo.value(QStringLiteral("message")).toString().isEmpty()
                                ? LocalizedText(QStringLiteral("Login_Failed"))
                                : note.userInfo.value(QStringLiteral("message")).toString());
    });
}

void CLXLoginViewController::addLoginViewOrUnlockView(bool isLogin)
{
    auto* stack = static_cast<QStackedLayout*>(layout());
    errorLabel->clear();
    if (isLogin) {
        passwordField->clear();
        stack->setCurrentWidget(m_loginForm);
        return;
    }
    unlockField->clear();
    stack->setCurrentWidget(m_unlockForm);
    unlockField->setFocus();
}

void CLXLoginViewController::signIn()
{
    if (m_waiting || emailField->text().isEmpty() || passwordField->text().isEmpty())
        return;
    m_waiting = true;
    loginButton->setEnabled(false);
    errorLabel->clear();
    CLXCloudManager::singleton().loginAccount(emailField->text().trimmed(), passwordField->text(), false, QString(),
                                              false);
}

void CLXLoginViewController::unlock()
{
    if (unlockField->text() != CLXCloudManager::singleton().curPassword()) {
        errorLabel->setText(LocalizedText(QStringLiteral("Login_Failed")));
        return;
    }
    unlockField->clear();
    if (m_delegate)
        m_delegate->changeWindowFrame(true);
}

// ---- Pages

CLXShellPage::CLXShellPage(const QString& title, QWidget* parent) : QWidget(parent)
{
    setObjectName(title);
    auto* column = new QVBoxLayout(this);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    column->addWidget(m_label);
    m_label->setText(title);
}

void CLXShellPage::cloudDriveDetailSwitch(const CLXCloudEntityPtr& entity)
{
    if (!entity)
        return;
    m_label->setText(entity->name().isEmpty() ? LocalizedText(QStringLiteral("Home_Title")) : entity->name());
}

QString CLXShellPage::shownTitle() const
{
    return m_label->text();
}
