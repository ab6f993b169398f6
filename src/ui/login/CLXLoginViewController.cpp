/*
 * Drives the cloud account window: one stacked box of panels for sign-in, sign-up, browser sign-in
 * progress and failure, sign-up success, and a shared panel that is either the app lock or
 * six-digit code entry. Buttons and field notifications from the shared observer list feed checks
 * that mark a row's line and error label, and valid input goes to the CLXCloudManager singleton.
 * Its success and error notifications come back to the result handlers, which reset the busy
 * buttons and choose the next panel. The flags m_viewModle (sign-up form current), m_isTwoAfc (the
 * shared panel shows code boxes) and m_isOtherLogin (a browser sign-in is running) carry state
 * between these calls, and m_isLoginView decides whether the global Enter key signs in. Remembered
 * accounts live in m_accounttable and are written after each direct sign-in.
 */
#include "ui/login/CLXLoginViewController.h"

#include "ui_CLXLoginViewController.h"

#include "SoftUpdate/CLXLogManager.h"
#include "core/CLXSoftWareInfo.h"
#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "core/StringExtension.h"
#include "core/StringHelper.h"
#include "core/TempHelper.h"
#include "core/UsageTracker.h"
#include "core/db/CLXCreateAccountTable.h"
#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "hub/CLXCloudManager.h"
#include "hub/CLXCloudManagerContent.h"
#include "platform/Bundle.h"
#include "platform/Clock.h"
#include "ui/controls/AccountPages.h"
#include "ui/controls/DesignFonts.h"
#include "ui/login/CLXChooseAccountView.h"
#include "ui/controls/LabelImage.h"

#include <QPixmap>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>

namespace {

// One replaceable delay shared by every instance: a function-local static built on first use
// around QTimer::singleShot, which drops the call if its context object is destroyed first.
// setDeferral can swap it, and later() always goes through whatever is installed.
CLXLoginViewController::Deferral& deferral()
{
    static CLXLoginViewController::Deferral block = [](int ms, QObject* context, std::function<void()> run) {
        QTimer::singleShot(ms, context, std::move(run));
    };
    return block;
}

// Used by windowShake, removeChooseAccountView and createAccountSuccessed, so replacing the
// deferral changes the timing of all three.
void later(int ms, QObject* context, std::function<void()> run)
{
    deferral()(ms, context, std::move(run));
}

QColor skin(const char* key)
{
    return SkinPalette(QLatin1String(key));
}

QString text(const char* key)
{
    return LocalizedText(QLatin1String(key));
}

QFont designFont(const char* name, qreal size)
{
    return DesignFonts::font(QLatin1String(name), size);
}

// The palette is copied, changed in one role and set back, so the widget's other roles stay as
// they were.
void setTextColor(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette p = widget->palette();
    p.setColor(role, colour);
    widget->setPalette(p);
}

// A label dressed with one style over its whole text.
void setStyled(QLabel* label, const QString& value, const QFont& font, float lineSpacing, Qt::Alignment alignment,
               const QColor& colour)
{
    // StringHelper returns the text together with the font, alignment and colour to apply;
    // vertical centring is added to whatever alignment comes back, and word wrap is always on.
    const StyledText styled =
        StringHelper::setTextWordStyleWithFontWithLineSpacingWithAlignmentWithColor(value, font, lineSpacing, alignment, colour);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(styled.font);
    label->setAlignment(styled.alignment | Qt::AlignVCenter);
    setTextColor(label, QPalette::WindowText, styled.foreground);
    label->setText(styled.text);
}

void setPlainLabel(QLabel* label, const QString& value, const QColor& colour, const QFont& font, Qt::Alignment alignment)
{
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    label->setAlignment(alignment | Qt::AlignVCenter);
    setTextColor(label, QPalette::WindowText, colour);
    label->setText(value);
}

// A row's line is a square-cornered CLXWhiteView whose background colour is its state;
// setLineUnlessError reads that colour back to tell an error row from the rest.
void setLine(CLXWhiteView* line, const QColor& colour)
{
    line->setHasCorner(false);
    line->setCornerRadius(0);
    line->setBackgroundColor(colour);
}

void setPlaceholder(QLineEdit* field, const char* key)
{
    field->setPlaceholderText(text(key));
    field->setFont(designFont("Helvetica Neue", 14));
    setTextColor(field, QPalette::PlaceholderText, skin("text_explainColor"));
}

void setFieldCursor(CLXCustomTextFiled* field)
{
    field->cell().setCursorColor(skin("text_normalColor"));
}

// Error labels start empty and hidden; rejectRow and editEnd fill and show them, clearRow hides
// them without clearing the text.
void setErrorLabel(QLabel* label)
{
    label->clear();
    label->setTextFormat(Qt::PlainText);
    label->setFont(designFont("Helvetica Neue", 12));
    setTextColor(label, QPalette::WindowText, skin("signin_error_color"));
    label->hide();
}

// The title uses the same highlight colour for all four button states; the busy flag is not
// touched here and is set by the submit paths.
void setPrimaryButton(CLXLoginButton* button, const char* titleKey)
{
    button->setIsMeduimSize(true);
    button->setIsLeftRightGridient(true, skin("okBtn_normal_leftColor"), skin("okBtn_normal_rightColor"),
                                   skin("okBtn_enter_leftColor"), skin("okBtn_enter_rightColor"),
                                   skin("okBtn_down_leftColor"), skin("okBtn_down_rightColor"),
                                   skin("okBtn_forbiden_leftColor"), skin("okBtn_forbiden_rightColor"));
    const QColor title = skin("btnTitle_hightLight_Color");
    button->setButtonTitle(text(titleKey), title, title, title, title, 14, false);
    button->setSpaceWithText(4);
    button->update();
}

void setOutlinedButton(CLXGridientButton* button, const char* titleKey)
{
    button->setIsLeftRightGridient(true, skin("cancelBtn_normal_FillColor"), skin("cancelBtn_normal_FillColor"),
                                   skin("cancelBtn_enter_leftColor"), skin("cancelBtn_enter_rightColor"),
                                   skin("cancelBtn_down_leftColor"), skin("cancelBtn_down_rightColor"),
                                   skin("cancelBtn_forbiden_FillColor"), skin("cancelBtn_forbiden_FillColor"));
    button->setButtonBorder(true, skin("otherLogin_btn_borderColor"), Qt::transparent, Qt::transparent,
                            skin("cancelBtn_forbiden_borderColor"), 2);
    const QColor light = skin("btnTitle_hightLight_Color");
    button->setButtonTitle(text(titleKey), skin("otherLogin_btn_borderColor"), light, light, light, 16, false);
    button->update();
}

// Up to three parts of the plain text become links in the click colours; an empty link string adds
// no link. This object is the delegate, so textView receives every click.
void setLinkLine(CLXCanClickText* view, const QString& plain, const QString& link1, const QString& link2,
                 const QString& link3, const QColor& normal, const QFont& font, CLXCanClickTextDelegate* delegate)
{
    view->setAlignment(Qt::AlignCenter);
    view->setNormalString(plain, link1, link2, link3, normal, skin("text_click_normalColor"),
                          skin("text_click_enterColor"), skin("text_click_downColor"), font);
    view->setDelegate(delegate);
}

// The branded title: light 26, with the first registered sign raised and smaller.
void setBrandedTitle(QLabel* label, const QString& value)
{
    const QColor colour = skin("text_normalColor");
    const QFont font = designFont("Helvetica Neue Light", 26);
    // Only the first registered sign is raised: 'Name® Pro' becomes 'Name', a 14-pixel superscript
    // sign and ' Pro', and any later sign stays in the escaped tail. Without one the title is
    // plain text with 5 points of line spacing.
    const qsizetype sign = value.indexOf(QChar(0x00AE));
    if (sign < 0) {
        setStyled(label, value, font, 5, Qt::AlignCenter, colour);
        return;
    }
    // Our own text from the string table, escaped, as rich text for the raised sign.
    const QString html = QStringLiteral("<span style=\"font-family:'%1'; font-size:26px; color:%2\">%3"
                                        "<span style=\"font-size:14px; vertical-align:super\">&#174;</span>%4</span>")
                             .arg(font.family(), colour.name(), value.left(sign).toHtmlEscaped(),
                                  value.mid(sign + 1).toHtmlEscaped());
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(false);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setText(html);
}

// A localised format whose "%@" take the arguments in turn.
QString formatted(QString format, const QStringList& arguments)
{
    // Example: format '%@ and %@' with {'A', 'B'} gives 'A and B'. The search resumes after the
    // inserted argument, so an argument that contains %@ is not filled in again; spare arguments
    // are ignored and unmatched markers stay in the text.
    qsizetype from = 0;
    for (const QString& argument : arguments) {
        const qsizetype at = format.indexOf(QLatin1String("%@"), from);
        if (at < 0)
            break;
        format.replace(at, 2, argument);
        from = at + argument.size();
    }
    return format;
}

} // namespace

// An empty block puts the QTimer default back instead of leaving an empty std::function, which
// later() would call and which would then throw bad_function_call.
void CLXLoginViewController::setDeferral(Deferral block)
{
    deferral() = block ? std::move(block) : [](int ms, QObject* context, std::function<void()> run) {
        QTimer::singleShot(ms, context, std::move(run));
    };
}

// Builds the generated form, copies its widgets into the named members the rest of the class uses,
// fixes the window at 400 by 580 and wires the buttons. Notifications are subscribed before
// awakeFromNib styles everything and picks the first panel, and m_accounttable must exist before
// awakeFromNib, which reads it at once.
CLXLoginViewController::CLXLoginViewController(CLXLoginViewDelegate* delegate, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::CLXLoginViewController>()), m_delegate(delegate)
{
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("CLXLoginViewController"));
    contentBox = m_ui->contentBox;
    loginView = m_ui->loginView;
    loginTitle = m_ui->loginTitle;
    accountAndSecireView = m_ui->accountAndSecireView;
    accountTextField = m_ui->accountTextField;
    accoutChooseBtn = m_ui->accoutChooseBtn;
    oneLineView = m_ui->oneLineView;
    loginAccountErrorLable = m_ui->loginAccountErrorLable;
    secireTextField = m_ui->secireTextField;
    twoLineView = m_ui->twoLineView;
    loginPwdErrorLable = m_ui->loginPwdErrorLable;
    checkButton = m_ui->checkButton;
    rememberTextField = m_ui->rememberTextField;
    forgetButton = m_ui->forgetButton;
    signInButton = m_ui->signInButton;
    threeLineView = m_ui->threeLineView;
    otherPromptView = m_ui->otherPromptView;
    otherPromptTextField = m_ui->otherPromptTextField;
    chooseAccountView = m_ui->chooseAccountView;
    chooseAccountScrollView = m_ui->chooseAccountScrollView;
    rigistrationView = m_ui->rigistrationView;
    rigistrationTitle = m_ui->rigistrationTitle;
    rigistrationSubTitle = m_ui->rigistrationSubTitle;
    rigAccountTextField = m_ui->rigAccountTextField;
    rigOneLineView = m_ui->rigOneLineView;
    accountError = m_ui->accountError;
    rigSecireTextField = m_ui->rigSecireTextField;
    rigPwdSecireTextField = m_ui->rigPwdSecireTextField;
    rigSecireDisplayTextBtn = m_ui->rigSecireDisplayTextBtn;
    rigTwoLineView = m_ui->rigTwoLineView;
    passWordError = m_ui->passWordError;
    rigConfirmSecireTextField = m_ui->rigConfirmSecireTextField;
    rigPwdConfirmSecireTextField = m_ui->rigPwdConfirmSecireTextField;
    rigConfirmSecireDisplayTextBtn = m_ui->rigConfirmSecireDisplayTextBtn;
    rigThreeLineView = m_ui->rigThreeLineView;
    passwordVerificationError = m_ui->passwordVerificationError;
    createButton = m_ui->createButton;
    rigWarningTextView = m_ui->rigWarningTextView;
    rigFourLineView = m_ui->rigFourLineView;
    rigOtherPromptView = m_ui->rigOtherPromptView;
    rigOtherPromptTextField = m_ui->rigOtherPromptTextField;
    otherLoginView = m_ui->otherLoginView;
    otherLoginAnimationView = m_ui->otherLoginAnimationView;
    otherLoginViewText = m_ui->otherLoginViewText;
    otherLoginCancelButton = m_ui->otherLoginCancelButton;
    otherLoginFailedView = m_ui->otherLoginFailedView;
    otherFailedImageView = m_ui->otherFailedImageView;
    otherFailedText = m_ui->otherFailedText;
    otherLoginFailedButton = m_ui->otherLoginFailedButton;
    verifySuccessView = m_ui->verifySuccessView;
    verifySuccessAnimationView = m_ui->verifySuccessAnimationView;
    verifySuccessTitle = m_ui->verifySuccessTitle;
    verifySuccessSubTitle = m_ui->verifySuccessSubTitle;
    unlockView = m_ui->unlockView;
    backBtn = m_ui->backBtn;
    unlockImageView = m_ui->unlockImageView;
    titleTextField = m_ui->titleTextField;
    promptTextField = m_ui->promptTextField;
    inputBox = m_ui->inputBox;
    doubleVerificationView = m_ui->doubleVerificationView;
    doubleVerificaFirstNum = m_ui->doubleVerificaFirstNum;
    doubleVerificaFirstLine = m_ui->doubleVerificaFirstLine;
    doubleVerificaSecondNum = m_ui->doubleVerificaSecondNum;
    doubleVerificaSecondLine = m_ui->doubleVerificaSecondLine;
    doubleVerificaThirdNum = m_ui->doubleVerificaThirdNum;
    doubleVerificaThirdLine = m_ui->doubleVerificaThirdLine;
    doubleVerificaFourthNum = m_ui->doubleVerificaFourthNum;
    doubleVerificaFourthLine = m_ui->doubleVerificaFourthLine;
    doubleVerificaFifthNum = m_ui->doubleVerificaFifthNum;
    doubleVerificaFifthLine = m_ui->doubleVerificaFifthLine;
    doubleVerificaSixthNum = m_ui->doubleVerificaSixthNum;
    doubleVerificaSixthLine = m_ui->doubleVerificaSixthLine;
    unlockInputView = m_ui->unlockInputView;
    unlockPasswordTextFiled = m_ui->unlockPasswordTextFiled;
    unlockLineView = m_ui->unlockLineView;
    unlockErrorTextField = m_ui->unlockErrorTextField;
    unlockBtn = m_ui->unlockBtn;
    notReceiveCode = m_ui->notReceiveCode;
    bottomView = m_ui->bottomView;
    googleBtn = m_ui->googleBtn;
    facebookBtn = m_ui->facebookBtn;
    tiwtterBtn = m_ui->tiwtterBtn;
    botTextView = m_ui->botTextView;
    setFixedSize(400, 580);
    // The panels take the whole screen from the start: the stylings place things by their width.
    contentBox->setGeometry(rect());
    // Every page of the box, not only the current one, gets the rectangle; with a 120-point prompt
    // setOtherPrompt then places its holder at x = (400 - 120 - 80) / 2 = 100.
    for (int i = 0; i < contentBox->count(); ++i)
        contentBox->widget(i)->setGeometry(rect());
    // Only these four line edits lose Qt's frame and the macOS focus rectangle.
    for (QLineEdit* field : {static_cast<QLineEdit*>(accountTextField), static_cast<QLineEdit*>(rigAccountTextField),
                             static_cast<QLineEdit*>(rigPwdSecireTextField),
                             static_cast<QLineEdit*>(rigPwdConfirmSecireTextField)}) {
        field->setFrame(false);
        field->setAttribute(Qt::WA_MacShowFocusRect, false);
    }
    setAutoFillBackground(true);
    setTextColor(this, QPalette::Window, skin("mainView_bgColor"));

    connect(signInButton, &QPushButton::clicked, this, &CLXLoginViewController::signInCloud);
    connect(createButton, &QPushButton::clicked, this, &CLXLoginViewController::createAccount);
    connect(forgetButton, &QPushButton::clicked, this, &CLXLoginViewController::forgetPassword);
    connect(rigSecireDisplayTextBtn, &QPushButton::clicked, this, &CLXLoginViewController::rigSecireDisplayTextBtnDown);
    connect(rigConfirmSecireDisplayTextBtn, &QPushButton::clicked, this,
            &CLXLoginViewController::rigConfirmSecireDisplayText);
    connect(googleBtn, &QPushButton::clicked, this, &CLXLoginViewController::googleLogin);
    connect(facebookBtn, &QPushButton::clicked, this, &CLXLoginViewController::facebookLogin);
    connect(tiwtterBtn, &QPushButton::clicked, this, &CLXLoginViewController::tiwtterLogin);
    connect(otherLoginCancelButton, &QPushButton::clicked, this,
            &CLXLoginViewController::otherLoginViewCancelButtonClick);
    connect(otherLoginFailedButton, &QPushButton::clicked, this,
            &CLXLoginViewController::otherLoginFailedViewBackToMainView);
    connect(unlockBtn, &QPushButton::clicked, this, &CLXLoginViewController::doSecondOrUnlockVerification);
    connect(backBtn, &QPushButton::clicked, this, &CLXLoginViewController::backLoginView);
    connect(accoutChooseBtn, &QPushButton::clicked, this, &CLXLoginViewController::showHistoryAccount);
    // Return in the lock password submits like the button.
    connect(unlockPasswordTextFiled, &QLineEdit::returnPressed, this, [this] {
        // In code mode Return in a digit box arrives as CodeEnterKey instead, so this handler
        // submits only in lock mode; doSecondOrUnlockVerification also returns at once unless
        // unlockView is the current panel.
        if (!m_isTwoAfc)
            doSecondOrUnlockVerification();
    });

    m_accounttable = std::make_unique<CLXCreateAccountTable>();
    // Subscription comes before awakeFromNib; the destructor removes every observer before the
    // widgets are torn down.
    addNotification();
    awakeFromNib();
}

CLXLoginViewController::~CLXLoginViewController()
{
    // Observers go first so no notification reaches this object while its members are destroyed;
    // the four clickable-text views then drop their delegate, which is this object.
    m_observers.removeAll();
    for (CLXCanClickText* view : {botTextView, rigWarningTextView, otherFailedText, notReceiveCode})
        view->setDelegate(nullptr);
}

// Lines written before awakeFromNib stores the log manager in m_logHandle are dropped.
void CLXLoginViewController::log(const QString& line) const
{
    if (m_logHandle)
        m_logHandle->writeInfoLog(line);
}

void CLXLoginViewController::addNotification()
{
    // The fields post themselves (a QObject) as the sender; only compared here.
    auto field = [](const Notification& n) { return static_cast<const QObject*>(n.sender); };
    m_observers.add(QStringLiteral("change_all_language"), [this](const Notification&) { doChangeLanguage(); });
    m_observers.add(CloudHubNotification::AccountLoginSuccessed, [this](const Notification&) { loginAccountSuccessed(); });
    m_observers.add(CloudHubNotification::AccountLoginErrored,
                    [this](const Notification& n) { loginAccountErrored(n.userInfo); });
    // Both logout notifications are subscribed with empty handlers and change nothing on this
    // screen.
    m_observers.add(CloudHubNotification::AccountLogoutSuccessed, [](const Notification&) {});
    m_observers.add(QStringLiteral("Account_Logout_Errored"), [](const Notification&) {});
    m_observers.add(CloudHubNotification::AccountCreateSuccessed, [this](const Notification&) { createAccountSuccessed(); });
    m_observers.add(CloudHubNotification::AccountCreateErrored,
                    [this](const Notification& n) { createAccountErrored(n.userInfo); });
    m_observers.add(CLXCustomTextFiled::InsetTab, [this, field](const Notification& n) { insertTab(field(n)); });
    m_observers.add(CLXCustomTextFiled::EditEnd, [this, field](const Notification& n) { editEnd(field(n)); });
    m_observers.add(CLXCustomTextFiled::TextFiledChange, [this, field](const Notification& n) { textFieldChange(field(n)); });
    m_observers.add(QStringLiteral("Global_MouseDown"), [this](const Notification&) { removeChooseAccountView(); });
    m_observers.add(CLXCustomTextFiled::TextFiledMouseDown,
                    [this, field](const Notification& n) { textfiledMouseDown(field(n)); });
    // Other windows have digit fields too (the Apple ID sign-in): only this screen's own move its focus.
    m_observers.add(CLXCodeTextField::EditCode, [this, field](const Notification& n) {
        // The box number is read from the object map; a missing key gives 0, which moveCodeFocus
        // rejects, and a sender that is not one of this screen's six boxes is ignored there too.
        // Edit moves focus forward, Delete back.
        moveCodeFocus(field(n), n.object.toMap().value(QStringLiteral("codeTag")).toInt(), 1);
    });
    m_observers.add(CLXCodeTextField::DeleteCode, [this, field](const Notification& n) {
        moveCodeFocus(field(n), n.object.toMap().value(QStringLiteral("codeTag")).toInt(), -1);
    });
    m_observers.add(CLXCodeTextField::CodeEnterKey, [this, field](const Notification& n) {
        // Enter from a digit box submits only when it is one of this screen's boxes.
        if (isOwnCodeField(field(n)))
            doSecondOrUnlockVerification();
    });
    // Key_Enter is global; enterKeyclick decides whether it signs in.
    m_observers.add(QStringLiteral("Key_Enter"), [this](const Notification&) { enterKeyclick(); });
    m_observers.add(CloudHubNotification::ThirdAccountLoginSuccessd,
                    [this](const Notification&) { thirdAccountStartLogin(); });
    m_observers.add(CloudHubNotification::ThirdAccountLoginErrored,
                    [this](const Notification&) { loginThirdAccountErrored(); });
}

// Runs once from the constructor: reloads the account table, takes the log handle, clears the busy
// state and applies every styling before choosing the form. On a first run (m_viewModle true) the
// sign-up form shows; otherwise the sign-in form, prefilled from the first entry of the account
// array, whose remember flag sets the check box. With no remembered accounts the arrow button that
// opens the list is hidden.
void CLXLoginViewController::awakeFromNib()
{
    m_accounttable->selectAccountDatail();
    m_isOtherLogin = false;
    m_logHandle = &CLXLogManager::singleton();
    signInButton->setIsLogining(false);
    m_viewModle = CLXSoftWareInfo::singleton().isFirstRun();

    setNormalControlStaye();
    setRegistraTionContolStaye();
    setBottomViewStyle();
    setThirdAccountLoginViewStyle();
    setVerifySuccessViewStyle();
    chooseAccountView->hide();

    // The strip of browser sign-in buttons is a single widget, reparented onto whichever form is
    // current.
    QWidget* form = m_viewModle ? rigistrationView : loginView;
    moveBottomViewTo(form);
    showPanel(form);
    m_isLoginView = !m_viewModle;

    const QList<CLXAccountEntity>& accounts = m_accounttable->accountArray();
    if (accounts.isEmpty()) {
        accoutChooseBtn->hide();
        return;
    }
    const CLXAccountEntity& newest = accounts.first();
    accountTextField->setText(newest.account);
    secireTextField->setText(newest.password);
    checkButton->setState(newest.isReminder ? 1 : 0);
}

QWidget* CLXLoginViewController::currentPanel() const
{
    return contentBox->currentWidget();
}

void CLXLoginViewController::showPanel(QWidget* panel)
{
    contentBox->setCurrentWidget(panel);
}

// Example: with the fixed 400 by 580 size and a 300 by 60 strip it moves to (50, 504); this
// widget's size stands for the form's because every page was given the full rectangle. Reparenting
// hides a widget in Qt, hence the show().
void CLXLoginViewController::moveBottomViewTo(QWidget* form)
{
    // Centred, 16 points above the form's bottom edge.
    bottomView->setParent(form);
    bottomView->move((width() - bottomView->width()) / 2, height() - 16 - bottomView->height());
    bottomView->show();
}

bool CLXLoginViewController::isSwitchLineSelectable() const
{
    return !botTextView->testAttribute(Qt::WA_TransparentForMouseEvents);
}

// The switch link is made unclickable by letting mouse events pass through it; each request in
// flight turns this off and its result handler turns it back on.
void CLXLoginViewController::setSwitchLineSelectable(bool selectable)
{
    botTextView->setAttribute(Qt::WA_TransparentForMouseEvents, !selectable);
}

void CLXLoginViewController::setSwitchLine()
{
    // In sign-up mode the line offers the way to sign in, and the reverse; textView recognises the
    // click by comparing the link with these same localised strings, so the keys here and there
    // must match.
    const QString link = text(m_viewModle ? "Login_Signup_SwitchButton_LoginTxt" : "Login_Signup_SwitchButton_RegistryTxt");
    const QString lead = text(m_viewModle ? "Login_Signup_SwitchButton" : "Login_Signin_SwitchButton");
    setLinkLine(botTextView, lead + QLatin1Char(' ') + link, link, QString(), QString(), skin("text_normalColor"),
                designFont("Helvetica Neue", 12), this);
}

// ---- Stylings

void CLXLoginViewController::setNormalControlStaye()
{
    // The remember box starts cleared; awakeFromNib sets it again from a remembered account.
    checkButton->setState(0);
    for (CLXWhiteView* line : {oneLineView, twoLineView, threeLineView})
        setLine(line, skin("line_windowColor"));
    setBrandedTitle(loginTitle, text("SoftwareName"));
    setPrimaryButton(signInButton, "Login_Signin_Button");

    setForgetButton();
    setOtherPrompt(otherPromptView, otherPromptTextField);

    setFieldCursor(secireTextField);
    setPlaceholder(secireTextField, "Login_Signin_UserPassword");
    setTextColor(accountTextField, QPalette::Text, skin("text_normalColor"));
    setFieldCursor(accountTextField);
    setPlaceholder(accountTextField, "Login_Signup_Email");
    setStyled(rememberTextField, text("Login_Signin_Remember"), designFont("Helvetica Neue", 12), 0, Qt::AlignLeft,
              skin("text_normalColor"));
    accoutChooseBtn->mouseDownImage(Bundle::imageNamed(QStringLiteral("sign_arrow3")),
                                    Bundle::imageNamed(QStringLiteral("sign_arrow2")),
                                    Bundle::imageNamed(QStringLiteral("sign_arrow")),
                                    Bundle::imageNamed(QStringLiteral("sign_arrow2")));
    setErrorLabel(loginAccountErrorLable);
    setErrorLabel(loginPwdErrorLable);
}

void CLXLoginViewController::setRegistraTionContolStaye()
{
    for (CLXWhiteView* line : {rigOneLineView, rigTwoLineView, rigThreeLineView, rigFourLineView})
        setLine(line, skin("line_windowColor"));
    setBrandedTitle(rigistrationTitle, text("registerAccount_Title"));
    setStyled(rigistrationSubTitle, text("Login_Signup_Title"), designFont("Helvetica Neue", 14), 5, Qt::AlignCenter,
              skin("text_explainColor"));
    setPrimaryButton(createButton, "Login_Signup_Button");
    for (auto [field, key] : {std::pair<CLXCustomTextFiled*, const char*>{rigConfirmSecireTextField,
                                                                          "Login_Signin_UserConfirmPassword"},
                              {rigSecireTextField, "Login_Signin_UserPassword"},
                              {rigPwdSecireTextField, "Login_Signin_UserPassword"},
                              {rigPwdConfirmSecireTextField, "Login_Signin_UserConfirmPassword"}}) {
        setFieldCursor(field);
        setPlaceholder(field, key);
        setTextColor(field, QPalette::Text, skin("text_normalColor"));
    }
    setTextColor(rigAccountTextField, QPalette::Text, skin("text_normalColor"));
    setFieldCursor(rigAccountTextField);
    setPlaceholder(rigAccountTextField, "Login_Signup_Email");

    setOtherPrompt(rigOtherPromptView, rigOtherPromptTextField);

    for (QLabel* label : {accountError, passWordError, passwordVerificationError})
        setErrorLabel(label);
    // The secure twins show first; each eye button swaps its pair's visibility, and
    // textFieldChange keeps the pair's texts equal.
    rigPwdSecireTextField->hide();
    rigPwdConfirmSecireTextField->hide();
    for (HoverButton* eye : {rigSecireDisplayTextBtn, rigConfirmSecireDisplayTextBtn})
        eye->setMouseEnteredImage(Bundle::imageNamed(QStringLiteral("mod_icon_psd_eye_hover")),
                                  Bundle::imageNamed(QStringLiteral("mod_icon_psd_eye")),
                                  Bundle::imageNamed(QStringLiteral("mod_icon_psd_eye_hover")));

    setConsentStatement();
}

// The privacy sentence is one format with three %@ holes, and the same three strings are passed as
// the links so textView can tell them apart.
void CLXLoginViewController::setConsentStatement()
{
    const QString p1 = text("Login_Signin_Privacy1"), p2 = text("Login_Signin_Privacy2"),
                  p3 = text("Login_Signin_Privacy3");
    setLinkLine(rigWarningTextView, formatted(text("Login_Signin_Privacy"), {p1, p2, p3}), p1, p2, p3,
                skin("text_explainColor"), designFont("Helvetica Neue", 12), this);
}

void CLXLoginViewController::setForgetButton()
{
    forgetButton->setNormalFillColor(Qt::transparent, Qt::transparent, Qt::transparent);
    forgetButton->setIsRightAlignment(true);
    forgetButton->setButtonTitle(text("Login_Signin_PassForgot"), skin("text_click_normalColor"),
                                 skin("text_click_enterColor"), skin("text_click_downColor"),
                                 skin("text_click_normalColor"), 12, false);
    forgetButton->setSpaceWithText(4);
    forgetButton->setIsNoGridient(true);
    forgetButton->update();
}

void CLXLoginViewController::setOtherPrompt(CLXWhiteView* holder, QLabel* label)
{
    // Both prompt holders centre on the sign-up form's width.
    const QString prompt = text("Login_Signin_OtherAuthorization");
    // The holder is the text width plus 80 points of margin, centred on the form: a 120-point
    // prompt gives a 200-point holder at x = round((400 - 200) / 2) = 100, and the label fills it
    // from its left edge.
    const qreal w = StringHelper::calcuTextBounds(prompt, designFont("Helvetica Neue", 12)).width();
    holder->setBackgroundColor(skin("mainView_bgColor"));
    holder->setGeometry(int(std::lround((rigistrationView->width() - w - 80) * 0.5)), holder->y(),
                        int(std::ceil(w + 80)), holder->height());
    setStyled(label, prompt, designFont("Helvetica Neue", 12), 0, Qt::AlignCenter, skin("text_explainColor"));
    label->setGeometry(0, 0, int(std::ceil(w + 80)), label->height());
}

// The lock and code modes share notReceiveCode; each puts its own text here, and textView acts on
// whichever text was clicked.
void CLXLoginViewController::setHelpLine(const char* key)
{
    const QString help = text(key);
    setLinkLine(notReceiveCode, help, help, QString(), QString(), skin("text_click_normalColor"),
                designFont("Helvetica Neue", 12), this);
}

void CLXLoginViewController::setBottomViewStyle()
{
    googleBtn->setButtonTitle(text("AddCloud_google"), Bundle::imageNamed(QStringLiteral("sign_google1")));
    facebookBtn->setButtonTitle(text("AddCloud_faceBook"), Bundle::imageNamed(QStringLiteral("sign_facebook1")));
    tiwtterBtn->setButtonTitle(text("AddCloud_twitter"), Bundle::imageNamed(QStringLiteral("sign_twiter1")));
    for (QWidget* button : {googleBtn, facebookBtn, tiwtterBtn})
        button->update();
    botTextView->setToolTip(QString());
    setSwitchLine();
    setSwitchLineSelectable(true);
}

void CLXLoginViewController::setThirdAccountLoginViewStyle()
{
    setPlainLabel(otherLoginViewText, text("LoginView_ThirdPartLogining"), skin("text_explainColor"),
                  designFont("Helvetica Neue", 14), Qt::AlignCenter);
    setOutlinedButton(otherLoginCancelButton, "Button_Cancel");
    otherFailedImageView->setAlignment(Qt::AlignCenter);
    LabelImage::set(otherFailedImageView, Bundle::imageNamed(QStringLiteral("sign_loadingfailed")));
    const QString retry = text("LoginView_ThirdPartLoginFailed1");
    setLinkLine(otherFailedText, text("LoginView_ThirdPartLoginFailed") + QLatin1Char(' ') + retry, retry, QString(),
                QString(), skin("text_explainColor"), designFont("Helvetica Neue", 16), this);
    otherFailedText->setReadOnly(true);
    setOutlinedButton(otherLoginFailedButton, "LoginView_ThirdPartUseOtherAccount");
}

void CLXLoginViewController::setVerifySuccessViewStyle()
{
    setPlainLabel(verifySuccessTitle, text("Login_Signin_SuccrssTitle"), skin("text_normalColor"),
                  designFont("Helvetica Neue Light", 22), Qt::AlignCenter);
    setPlainLabel(verifySuccessSubTitle, text("Login_Signin_SuccrssTips"), skin("text_explainColor"),
                  designFont("Helvetica Neue", 14), Qt::AlignCenter);
}

// Turns the shared unlock panel into code entry: m_isTwoAfc is set so reapplyTexts and the result
// handlers know the mode, every digit box is emptied and numbered 1 to 6 in order, which
// moveCodeFocus relies on, and the back button is shown. endAnimation clears any busy look left on
// the button before it is restyled.
void CLXLoginViewController::setSecondVerificationContolStyle()
{
    m_isTwoAfc = true;
    int tag = 1;
    for (CLXCodeTextField* digit : {doubleVerificaFirstNum, doubleVerificaSecondNum, doubleVerificaThirdNum,
                                    doubleVerificaFourthNum, doubleVerificaFifthNum, doubleVerificaSixthNum}) {
        digit->clear();
        digit->setCodeTag(tag++);
        digit->setFont(designFont("Helvetica Neue", 22));
    }
    backBtn->show();
    backBtn->setButtonWithTitle(text("Login_AuthCode_BackBtn"), skin("text_explainColor"), skin("text_click_enterColor"),
                                skin("text_click_downColor"));
    backBtn->setMouseExitedImg(Bundle::imageNamed(QStringLiteral("sign_back1")),
                               Bundle::imageNamed(QStringLiteral("sign_back2")),
                               Bundle::imageNamed(QStringLiteral("sign_back3")));
    unlockImageView->setAlignment(Qt::AlignCenter);
    LabelImage::set(unlockImageView, Bundle::imageNamed(QStringLiteral("sign_secondpass")));
    setStyled(titleTextField, text("faGoogleControl_Title_Tips"), designFont("Helvetica Neue Light", 26), 0,
              Qt::AlignCenter, skin("text_normalColor"));
    setStyled(promptTextField, text("faGoogleControl_Description_Tips"), designFont("Helvetica Neue Light", 14), 2,
              Qt::AlignCenter, skin("text_explainColor"));
    unlockBtn->endAnimation();
    setPrimaryButton(unlockBtn, "faGoogleControl_BtnContent_Tips");
    setTextColor(unlockErrorTextField, QPalette::WindowText, skin("signin_error_color"));
    unlockErrorTextField->setFont(designFont("Helvetica Neue", 12));
    unlockErrorTextField->setAlignment(Qt::AlignCenter);
    unlockErrorTextField->hide();
    setHelpLine("iCloudLogin_View_NotReceiveCode");
}

// Lock mode of the same panel: m_isTwoAfc cleared, no back button, the help line pointing at the
// forgotten-password link, and the password field and its line reset. The error label is hidden in
// both modes.
void CLXLoginViewController::setUnlockViewContolStyle()
{
    m_isTwoAfc = false;
    backBtn->hide();
    setHelpLine("Login_Signin_PassForgot");
    unlockImageView->setAlignment(Qt::AlignCenter);
    LabelImage::set(unlockImageView, Bundle::imageNamed(QStringLiteral("sign_softlock")));
    setStyled(titleTextField, text("Lock_View_Title"), designFont("Helvetica Neue Light", 26), 0, Qt::AlignCenter,
              skin("text_normalColor"));
    setStyled(promptTextField, text("Lock_View_Title2"), designFont("Helvetica Neue Light", 14), 2, Qt::AlignCenter,
              skin("text_explainColor"));
    setPrimaryButton(unlockBtn, "Lock_View_Button");
    unlockPasswordTextFiled->clear();
    setTextColor(unlockPasswordTextFiled, QPalette::Text, skin("text_normalColor"));
    setFieldCursor(unlockPasswordTextFiled);
    setPlaceholder(unlockPasswordTextFiled, "Login_Signin_UserPassword");
    setLine(unlockLineView, skin("line_windowColor"));
    setTextColor(unlockErrorTextField, QPalette::WindowText, skin("signin_error_color"));
    unlockErrorTextField->setFont(designFont("Helvetica Neue", 12));
    unlockErrorTextField->setAlignment(Qt::AlignCenter);
    unlockErrorTextField->hide();
}

// ---- Panels and the Enter key

void CLXLoginViewController::addLoginViewOrUnlockView(bool isLogin)
{
    // The lock styling is applied on every entry because code mode overwrites the shared title,
    // prompt, image and button.
    if (!isLogin) {
        setUnlockViewContolStyle();
        inputBox->setCurrentWidget(unlockInputView);
        showPanel(unlockView);
        m_isLoginView = false;
        unlockPasswordTextFiled->setFocus();
        return;
    }
    // Returning to sign-in drops code mode and sign-up mode, puts the strip back on the sign-in
    // form and clears both row errors; the password stays only when remember is checked.
    m_isTwoAfc = false;
    m_viewModle = false;
    setSwitchLine();
    moveBottomViewTo(loginView);
    showPanel(loginView);
    m_isLoginView = true;
    setLine(oneLineView, skin("line_windowColor"));
    setLine(twoLineView, skin("line_windowColor"));
    loginAccountErrorLable->clear();
    loginPwdErrorLable->clear();
    if (checkButton->state() != 1)
        secireTextField->clear();
}

void CLXLoginViewController::backLoginView()
{
    addLoginViewOrUnlockView(true);
}

// Both sign-in fields must hold text and the sign-in form must be in front; any other panel
// ignores the global Enter.
void CLXLoginViewController::enterKeyclick()
{
    if (accountTextField->text().isEmpty() || secireTextField->text().isEmpty())
        return;
    if (m_isLoginView)
        signInCloud();
}

// Used after a browser sign-in ends or fails: the form shown follows m_viewModle, so sign-up mode
// returns to sign-up and otherwise to sign-in.
void CLXLoginViewController::backToCurrentForm()
{
    showPanel(m_viewModle ? rigistrationView : loginView);
    m_isLoginView = !m_viewModle;
}

// Six steps 20 ms apart apply absolute offsets from the starting geometry, not cumulative ones:
// +4,+4 at 20 ms, -1,-1 at 40 ms, alternating until the sixth at 120 ms puts the window back at
// its start. A step that fires after the window is gone does nothing.
void CLXLoginViewController::windowShake()
{
    QWidget* top = window();
    const QRect start = top->geometry();
    // Small jolts right-down and back, then the window rests where it began.
    static constexpr QPoint steps[] = {{4, 4}, {-1, -1}, {4, 4}, {-1, -1}, {4, 4}, {0, 0}};
    QPointer<QWidget> guard(top);
    for (int i = 0; i < 6; ++i) {
        later(20 * (i + 1), top, [guard, start, step = steps[i]] {
            if (guard)
                guard->setGeometry(start.translated(step));
        });
    }
}

void CLXLoginViewController::doChangeLanguage()
{
    // Later on the main queue, also when posted there; a screen gone by then is skipped.
    QPointer<CLXLoginViewController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->reapplyTexts();
        },
        Qt::QueuedConnection);
}

// Only texts change here: the panel shown, typed contents and line colours stay as they are.
void CLXLoginViewController::reapplyTexts()
{
    setBrandedTitle(loginTitle, text("SoftwareName"));
    // Titles only: a busy button keeps its dots and shows the new title when it ends.
    signInButton->setButtonTitle(text("Login_Signin_Button"));
    signInButton->update();
    forgetButton->setButtonTitle(text("Login_Signin_PassForgot"));
    forgetButton->update();
    setForgetButton();
    setOtherPrompt(otherPromptView, otherPromptTextField);
    setPlaceholder(secireTextField, "Login_Signin_UserPassword");
    setPlaceholder(accountTextField, "Login_Signup_Email");
    setStyled(rememberTextField, text("Login_Signin_Remember"), designFont("Helvetica Neue", 12), 0, Qt::AlignLeft,
              skin("text_normalColor"));

    setBrandedTitle(rigistrationTitle, text("registerAccount_Title"));
    setStyled(rigistrationSubTitle, text("Login_Signup_Title"), designFont("Helvetica Neue", 14), 5, Qt::AlignCenter,
              skin("text_explainColor"));
    createButton->setButtonTitle(text("Login_Signup_Button"));
    createButton->update();
    for (QLineEdit* field : {static_cast<QLineEdit*>(rigConfirmSecireTextField), static_cast<QLineEdit*>(rigPwdConfirmSecireTextField)})
        setPlaceholder(field, "Login_Signin_UserConfirmPassword");
    for (QLineEdit* field : {static_cast<QLineEdit*>(rigSecireTextField), static_cast<QLineEdit*>(rigPwdSecireTextField)})
        setPlaceholder(field, "Login_Signin_UserPassword");
    setPlaceholder(rigAccountTextField, "Login_Signup_Email");
    setOtherPrompt(rigOtherPromptView, rigOtherPromptTextField);
    setConsentStatement();
    setSwitchLine();

    // The code panel follows the change; the lock panel keeps its texts until it is
    // entered again, so it never turns into the code page. A shown error stays as it is.
    if (m_isTwoAfc) {
        setStyled(titleTextField, text("faGoogleControl_Title_Tips"), designFont("Helvetica Neue Light", 26), 0,
                  Qt::AlignCenter, skin("text_normalColor"));
        setStyled(promptTextField, text("faGoogleControl_Description_Tips"), designFont("Helvetica Neue Light", 14), 2,
                  Qt::AlignCenter, skin("text_explainColor"));
        unlockBtn->setButtonTitle(text("faGoogleControl_BtnContent_Tips"));
        unlockBtn->update();
        setHelpLine("iCloudLogin_View_NotReceiveCode");
    }
    setPlaceholder(unlockPasswordTextFiled, "Login_Signin_UserPassword");
}

// Delegate callback for all four clickable-text views. Links are told apart by their localised
// text, and only the switch line also by its view, so the first matching branch wins. Leaving
// sign-up recolours the sign-in rows' lines from their error labels and the reverse on the way in.
// The return value is always true.
bool CLXLoginViewController::textView(CLXCanClickText* view, const QString& link, int)
{
    if (view == botTextView && link == text("Login_Signup_SwitchButton_LoginTxt")) {
        m_viewModle = false;
        setSwitchLine();
        resetLineFromLabel(accountError, rigOneLineView);
        resetLineFromLabel(passWordError, rigTwoLineView);
        resetLineFromLabel(passwordVerificationError, rigThreeLineView);
        moveBottomViewTo(loginView);
        showPanel(loginView);
        m_isLoginView = true;
    } else if (view == botTextView && link == text("Login_Signup_SwitchButton_RegistryTxt")) {
        m_viewModle = true;
        setSwitchLine();
        resetLineFromLabel(loginAccountErrorLable, oneLineView);
        resetLineFromLabel(loginPwdErrorLable, twoLineView);
        moveBottomViewTo(rigistrationView);
        showPanel(rigistrationView);
        m_isLoginView = false;
    } else if (link == text("iCloudLogin_View_NotReceiveCode")) {
        AccountPages::openSignedIn(QStringLiteral("accountedit_modifyPassWord_url"));
    } else if (link == text("LoginView_ThirdPartLoginFailed1")) {
        CLXCloudManager::singleton().loginThirdParty(m_thirdName);
    } else if (link == text("Login_Signin_Privacy1")) {
        AccountPages::openPlain(QStringLiteral("TermsofUse_Url"));
    } else if (link == text("Login_Signin_Privacy2")) {
        AccountPages::openPlain(QStringLiteral("PrivacyPolicy_Url"));
    } else if (link == text("Login_Signin_Privacy3")) {
        AccountPages::openPlain(QStringLiteral("CookiesPolicy_Url"));
    } else if (link == text("Login_Signin_PassForgot")) {
        forgetPassword();
    }
    return true;
}

// The forgot click is recorded with the current language as a custom dimension before the page
// opens; the help line in lock mode comes here too.
void CLXLoginViewController::forgetPassword()
{
    UsageTracker::customDimension({{QStringLiteral("chooseLanguage"), TempHelper::currentSelectionLanguage()}});
    UsageTracker::event(TrackerEventCategory::Forgot, TrackerEventAction::ClickForgot, TrackerLabelKind::Text, QString(),
                        0, UsageTracker::getCustomDictionary());
    AccountPages::openPlain(QStringLiteral("account_forgetUrl"));
}

// ---- Sign-in through the browser

void CLXLoginViewController::startThirdLogin(const QString& name)
{
    log(QStringLiteral("third %1 login").arg(name == QLatin1String("twitter") ? QStringLiteral("tiwtter") : name));
    CLXCloudManager& hub = CLXCloudManager::singleton();
    // The hub is told whether sign-in or sign-up started the browser sign-in; m_thirdName keeps
    // the provider for the failure panel's retry link.
    hub.setIsLoginView(!m_viewModle);
    hub.loginThirdParty(name);
    m_thirdName = name;
}

void CLXLoginViewController::googleLogin()
{
    startThirdLogin(QStringLiteral("google"));
}

void CLXLoginViewController::facebookLogin()
{
    startThirdLogin(QStringLiteral("facebook"));
}

void CLXLoginViewController::tiwtterLogin()
{
    startThirdLogin(QStringLiteral("twitter"));
}

// The panel switch is queued and skipped if the screen is gone by then, while the flag,
// m_isLoginView and the animation change at once.
void CLXLoginViewController::thirdAccountStartLogin()
{
    log(QStringLiteral("third Account Start Login"));
    m_isOtherLogin = true;
    QPointer<CLXLoginViewController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->showPanel(self->otherLoginView);
        },
        Qt::QueuedConnection);
    m_isLoginView = false;
    otherLoginAnimationView->startAnimation();
}

// m_isLoginView stays false, so Enter does nothing on the failure panel.
void CLXLoginViewController::loginThirdAccountErrored()
{
    log(QStringLiteral("login Third Errored"));
    m_isOtherLogin = false;
    otherLoginAnimationView->endAnimation();
    showPanel(otherLoginFailedView);
    m_isLoginView = false;
}

void CLXLoginViewController::otherLoginViewCancelButtonClick()
{
    // The session turns the running sign-in into a sign-out when it ends.
    const auto session = CLXCloudManager::singleton().driveManager();
    // Without a session there is nothing to cancel; a session already marked third-login has a
    // cancel pending, so a second press does nothing.
    if (!session || session->isThirdLogin())
        return;
    session->setIsThirdLogin(true);
    m_isOtherLogin = false;
    otherLoginAnimationView->endAnimation();
    backToCurrentForm();
}

void CLXLoginViewController::otherLoginFailedViewBackToMainView()
{
    m_isOtherLogin = false;
    backToCurrentForm();
}

// ---- Remembered accounts

CLXChooseAccountView* CLXLoginViewController::chooseAccountList() const
{
    // Null whenever the holder is hidden, even if a list object still exists.
    return chooseAccountView->isHidden() ? nullptr : m_chooseList.data();
}

void CLXLoginViewController::showHistoryAccount()
{
    // The table is reloaded before each showing, so rows removed or saved since appear as they now
    // are.
    m_accounttable->selectAccountDatail();
    showAccountList(m_accounttable->accountArray());
}

void CLXLoginViewController::showAccountList(const QList<CLXAccountEntity>& accounts)
{
    // An empty table shows nothing and leaves any earlier list as it was.
    if (accounts.isEmpty())
        return;
    const int count = int(accounts.size());
    // The list is its full height; the holder stops at 170 points once there are more than four
    // rows and the rest scrolls. With three rows both are 3 × kRowHeight + 10 high.
    const int listHeight = CLXChooseAccountView::kRowHeight * count + 10;
    const int holderHeight = count > 4 ? 170 : listHeight;
    const int holderWidth = chooseAccountView->width();

    // A new list is built on each showing and QScrollArea::setWidget makes the area own it; the
    // QPointer guards keep its callbacks from reaching a destroyed screen.
    auto* list = new CLXChooseAccountView;
    list->resize(holderWidth - 10, listHeight);
    QPointer<CLXLoginViewController> self(this);
    list->setAction([self](const CLXAccountEntity& entity) {
        if (self)
            self->chooseAccount(entity);
    });
    list->setRemoveAction([self](const CLXAccountEntity& entity) {
        if (self)
            self->removeAccount(entity);
    });
    list->setAccountAryM(accounts);
    // A plain scroll area carries the list; the frame around it draws the slim scrollers.
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(false);
    area->viewport()->setAutoFillBackground(false);
    area->setWidget(list);
    // m_chooseList tracks the newest list so a pending hide from removeChooseAccountView can tell
    // whether it still belongs to the list shown.
    m_chooseList = list;

    // Its top edge 2 points above the bottom of the e-mail row's line.
    const int top = accountAndSecireView->y() + oneLineView->geometry().bottom() + 1 - 2;
    // Example: accountAndSecireView at y 200 and a line whose geometry is y 40, height 1 give
    // bottom() 40, so top = 200 + 41 - 2 = 239; the holder starts 5 points left of the row and the
    // scroll view is inset 5 points on each side.
    chooseAccountView->setParent(loginView);
    chooseAccountView->setGeometry(accountAndSecireView->x() - 5, top, holderWidth, holderHeight);
    chooseAccountScrollView->setGeometry(5, 0, holderWidth - 10, holderHeight);
    chooseAccountScrollView->setDocumentView(area);
    chooseAccountView->show();
    chooseAccountView->raise();
}

// Called on every global mouse press. The hide waits 200 ms and is skipped if the screen is gone,
// the list was destroyed or a newer list took its place, so a press that just opened a fresh list
// does not close it.
void CLXLoginViewController::removeChooseAccountView()
{
    if (chooseAccountView->isHidden())
        return;
    // A press on an entry is handled before the list goes.
    QPointer<CLXChooseAccountView> shown = m_chooseList;
    QPointer<CLXLoginViewController> self(this);
    later(200, this, [self, shown] {
        if (self && shown && self->m_chooseList == shown)
            self->chooseAccountView->hide();
    });
}

// Picking an entry fills both fields from it, moves focus to the password and clears any sign-in
// errors.
void CLXLoginViewController::chooseAccount(const CLXAccountEntity& entity)
{
    chooseAccountView->hide();
    checkButton->setState(entity.isReminder ? 1 : 0);
    accountTextField->setText(entity.account);
    secireTextField->setText(entity.password);
    secireTextField->setFocus();
    setLine(oneLineView, skin("line_windowColor"));
    setLine(twoLineView, skin("line_windowColor"));
    loginAccountErrorLable->clear();
    loginPwdErrorLable->clear();
}

void CLXLoginViewController::removeAccount(const CLXAccountEntity& entity)
{
    // Its remembered password goes with the row.
    m_accounttable->deleteSqlite(entity.account);
    // After the delete the table is reloaded; the fields then show the first remaining entry, or
    // are emptied and the arrow hidden when none remain.
    m_accounttable->selectAccountDatail();
    const QList<CLXAccountEntity>& accounts = m_accounttable->accountArray();
    if (accounts.isEmpty()) {
        accoutChooseBtn->hide();
        accountTextField->clear();
        secireTextField->clear();
        return;
    }
    const CLXAccountEntity& newest = accounts.first();
    accountTextField->setText(newest.account);
    secireTextField->setText(newest.password);
    checkButton->setState(newest.isReminder ? 1 : 0);
    secireTextField->setFocus();
}

// ---- Rows

void CLXLoginViewController::rejectRow(QLabel* errorLabel, CLXWhiteView* line, const QString& message)
{
    // The shared failure look of a row: shake, message under it, line in the error colour.
    // clearRow undoes the label and line but leaves the old text in the label.
    windowShake();
    errorLabel->setText(message);
    errorLabel->show();
    setLine(line, skin("signin_error_color"));
}

void CLXLoginViewController::clearRow(QLabel* errorLabel, CLXWhiteView* line)
{
    errorLabel->hide();
    setLine(line, skin("line_windowColor"));
}

void CLXLoginViewController::resetLineFromLabel(QLabel* errorLabel, CLXWhiteView* line)
{
    // A line turns red only if its label is both visible and non-empty; otherwise it gets the
    // normal colour.
    const bool error = !errorLabel->isHidden() && !errorLabel->text().isEmpty();
    setLine(line, skin(error ? "signin_error_color" : "line_windowColor"));
}

// Returns a string-table key, not a message, and an empty string when the address passes. Checks
// run empty, then format, then length, so the first failure wins; the length key is the same for
// both forms. An empty emptyKey lets an empty address pass, as tabCheck uses it.
QString CLXLoginViewController::emailCheck(const QString& email, const QString& emptyKey, const QString& invalidKey)
{
    if (email.isEmpty())
        return emptyKey;
    if (!StringHelper::checkEmailIsRight(email))
        return invalidKey;
    if (!StringHelper::checkEmailIslengthMore(email))
        return QStringLiteral("Login_NameLenghtMaxTips");
    return {};
}

// Length counts UTF-16 units: 1 to 5 is too short and 33 or more too long, so 6 to 32 pass.
// Example: a 5-character password gets Login_LenghtTips, a 6-character one passes.
QString CLXLoginViewController::passwordCheck(const QString& password)
{
    if (password.isEmpty())
        return QStringLiteral("Login_PasswordEmptyTips");
    if (password.size() <= 5)
        return QStringLiteral("Login_LenghtTips");
    if (password.size() >= 33)
        return QStringLiteral("Login_PassLenghtMaxTips");
    return {};
}

QString CLXLoginViewController::removeSpace(const QString& value)
{
    // Only whitespace at both ends goes; spaces inside the address stay.
    return value.trimmed();
}

QList<CLXLoginViewController::Row> CLXLoginViewController::currentRows() const
{
    // The rows field notifications are matched against, picked by m_viewModle. The lock row is
    // listed only with the sign-in rows, so in sign-up mode a press in the lock field finds no
    // row. Each row lists the field tabCheck reads first, then any plain twin.
    if (m_viewModle)
        return {{RowKind::SignUpEmail, {rigAccountTextField}, rigOneLineView, accountError},
                {RowKind::SignUpPassword, {rigSecireTextField, rigPwdSecireTextField}, rigTwoLineView, passWordError},
                {RowKind::SignUpConfirmation, {rigConfirmSecireTextField, rigPwdConfirmSecireTextField}, rigThreeLineView,
                 passwordVerificationError}};
    return {{RowKind::SignInEmail, {accountTextField}, oneLineView, loginAccountErrorLable},
            {RowKind::SignInPassword, {secireTextField}, twoLineView, loginPwdErrorLable},
            {RowKind::Lock, {unlockPasswordTextFiled}, unlockLineView, unlockErrorTextField}};
}

void CLXLoginViewController::setLineUnlessError(CLXWhiteView* line, const char* colourKey)
{
    // A row in error keeps its colour until it is typed in or submitted again.
    if (line->backgroundColor() != skin("signin_error_color"))
        setLine(line, skin(colourKey));
}

// A press gives the pressed row's line the focus colour unless it shows an error.
void CLXLoginViewController::textfiledMouseDown(const QObject* field)
{
    const QList<Row> rows = currentRows();
    const auto clicked = std::find_if(rows.begin(), rows.end(), [field](const Row& row) {
        return std::find(row.fields.begin(), row.fields.end(), field) != row.fields.end();
    });
    if (clicked == rows.end())
        return;
    setLineUnlessError(clicked->line, "text_click_normalColor");
    // The lock row stands alone; the form's other rows lose the focus colour.
    if (clicked->kind == RowKind::Lock)
        return;
    for (const Row& row : rows) {
        if (row.kind != RowKind::Lock && row.line != clicked->line)
            setLineUnlessError(row.line, "line_windowColor");
    }
}

void CLXLoginViewController::textFieldChange(const QObject* field)
{
    // typedIn clears a row's error as soon as the user types and gives its line the focus colour.
    const auto typedIn = [this](QLabel* label, CLXWhiteView* line) {
        label->hide();
        setLine(line, skin("text_click_normalColor"));
    };
    // The two twins of each sign-up password hold the same text.
    const std::pair<QLineEdit*, QLineEdit*> twins[] = {{rigSecireTextField, rigPwdSecireTextField},
                                                        {rigConfirmSecireTextField, rigPwdConfirmSecireTextField}};
    // An edit in either twin is copied to the other; if the copy reports a change of its own, the
    // texts are already equal and nothing more is copied.
    for (auto [secure, plain] : twins) {
        if (field == secure && plain->text() != secure->text())
            plain->setText(secure->text());
        else if (field == plain && secure->text() != plain->text())
            secure->setText(plain->text());
    }
    if (field == rigAccountTextField) {
        typedIn(accountError, rigOneLineView);
    } else if (field == rigSecireTextField || field == rigPwdSecireTextField) {
        typedIn(passWordError, rigTwoLineView);
    } else if (field == rigConfirmSecireTextField || field == rigPwdConfirmSecireTextField) {
        typedIn(passwordVerificationError, rigThreeLineView);
    } else if (field == accountTextField) {
        // The sign-in address loses blanks at both ends as it is typed; the caret stays put.
        const QString typed = accountTextField->text();
        const QString trimmed = removeSpace(typed);
        if (trimmed != typed) {
            // Example: '  ab ' with the caret after 'b' (4) has 2 leading blanks, so the caret
            // goes to 2 in 'ab'; the clamp keeps a caret that sat in the trailing blanks inside
            // the shorter text.
            qsizetype lead = 0;
            while (lead < typed.size() && typed.at(lead).isSpace())
                ++lead;
            const int caret = int(std::clamp<qsizetype>(accountTextField->cursorPosition() - lead, 0, trimmed.size()));
            accountTextField->setText(trimmed);
            accountTextField->setCursorPosition(caret);
        }
        typedIn(loginAccountErrorLable, oneLineView);
    } else if (field == secireTextField) {
        secireTextField->update();
        typedIn(loginPwdErrorLable, twoLineView);
    } else if (field == unlockPasswordTextFiled) {
        typedIn(unlockErrorTextField, unlockLineView);
    }
}

// Sign-in Tab alternates between its two fields; sign-up cycles address, password, confirmation
// and back. m_isRigSecireMode and m_isConfirmSecireMode, flipped by the eye buttons, say which
// twin shows. The lock field and any other sender get nullptr, and Tab then does nothing.
QLineEdit* CLXLoginViewController::tabTarget(const QObject* field) const
{
    // Either twin of a sign-up password counts as its row; Tab goes to the visible twin.
    QLineEdit* const password = m_isRigSecireMode ? static_cast<QLineEdit*>(rigPwdSecireTextField) : rigSecireTextField;
    QLineEdit* const confirmation =
        m_isConfirmSecireMode ? static_cast<QLineEdit*>(rigPwdConfirmSecireTextField) : rigConfirmSecireTextField;
    if (field == accountTextField)
        return secireTextField;
    if (field == secireTextField)
        return accountTextField;
    if (field == rigAccountTextField)
        return password;
    if (field == rigSecireTextField || field == rigPwdSecireTextField)
        return confirmation;
    if (field == rigConfirmSecireTextField || field == rigPwdConfirmSecireTextField)
        return rigAccountTextField;
    return nullptr;
}

void CLXLoginViewController::insertTab(const QObject* field)
{
    if (QLineEdit* next = tabTarget(field))
        next->setFocus(Qt::TabFocusReason);
}

// A gentler check for a row that loses focus: empty fields pass so an untouched row is not
// flagged, which is why the email empty key is blank. The result is a localised message or empty,
// and the lock row is never checked.
QString CLXLoginViewController::tabCheck(const Row& row) const
{
    const QString value = row.fields.first()->text();
    switch (row.kind) {
    case RowKind::SignInEmail:
    case RowKind::SignUpEmail: {
        if (value.isEmpty())
            return {};
        const bool signIn = row.kind == RowKind::SignInEmail;
        const QString key =
            emailCheck(value, QString(), signIn ? QStringLiteral("Login_UserNameValidTips") : QStringLiteral("Login_EmailValidTips"));
        return key.isEmpty() ? QString() : LocalizedText(key);
    }
    case RowKind::SignInPassword:
    case RowKind::SignUpPassword: {
        // The hidden twin holds the same text as the plain one.
        if (value.isEmpty())
            return {};
        const QString key = passwordCheck(value);
        return key.isEmpty() ? QString() : LocalizedText(key);
    }
    case RowKind::SignUpConfirmation: {
        // The confirmation is compared with the secure password field, which its twin keeps equal;
        // both empty count as a match here.
        const QString password = rigSecireTextField->text();
        if (value == password)
            return {};
        return text("Login_PasswordComfirmErrorTips");
    }
    case RowKind::Lock: break;
    }
    return {};
}

// Ignored while an eye button swaps twins. Otherwise every form line but the lock's is recoloured:
// the row Tab would move to gets the focus colour, the rest the normal one, red lines untouched.
// Then the row being left gets its message and red line if it fails.
void CLXLoginViewController::editEnd(const QObject* field)
{
    if (m_isClickSecireMode)
        return;
    const QList<Row> rows = currentRows();
    const auto left = std::find_if(rows.begin(), rows.end(), [field](const Row& row) {
        return row.kind != RowKind::Lock && std::find(row.fields.begin(), row.fields.end(), field) != row.fields.end();
    });
    if (left == rows.end())
        return;
    const QLineEdit* next = tabTarget(field);
    for (const Row& row : rows) {
        if (row.kind == RowKind::Lock)
            continue;
        const bool isNext = std::find(row.fields.begin(), row.fields.end(), next) != row.fields.end();
        setLineUnlessError(row.line, isNext ? "text_click_normalColor" : "line_windowColor");
    }
    // The row left is checked as on submit, without the shake.
    if (const QString failure = tabCheck(*left); !failure.isEmpty()) {
        left->label->setText(failure);
        left->label->show();
        setLine(left->line, skin("signin_error_color"));
    }
    if (!m_viewModle) {
        oneLineView->update();
        twoLineView->update();
    }
}

// A null sender, or a digit box of another window, is not one of this screen's.
bool CLXLoginViewController::isOwnCodeField(const QObject* sender) const
{
    const QList<CLXCodeTextField*> fields = codeFields();
    return sender && std::find(fields.begin(), fields.end(), sender) != fields.end();
}

QList<CLXCodeTextField*> CLXLoginViewController::codeFields() const
{
    return {doubleVerificaFirstNum, doubleVerificaSecondNum, doubleVerificaThirdNum,
            doubleVerificaFourthNum, doubleVerificaFifthNum, doubleVerificaSixthNum};
}

// Example: an edit in box 3 gives next = 3 - 1 + 1 = 3, the fourth box; a delete in box 1 gives -1
// and an edit in box 6 gives 6, both outside 0 to 5, so focus stays.
void CLXLoginViewController::moveCodeFocus(const QObject* sender, int tag, int step)
{
    if (!isOwnCodeField(sender))
        return;
    const QList<CLXCodeTextField*> digits = codeFields();
    const int next = tag - 1 + step;
    if (tag >= 1 && tag <= 6 && next >= 0 && next < 6)
        digits[next]->setFocus();
}

// ---- Submitting

void CLXLoginViewController::signInCloud()
{
    // A second click while the request runs is ignored; the result handlers clear isLogining.
    if (signInButton->isLogining())
        return;
    log(QStringLiteral("sign In Cloud"));
    clearRow(loginAccountErrorLable, oneLineView);
    clearRow(loginPwdErrorLable, twoLineView);
    const QString email = accountTextField->text();
    const QString password = secireTextField->text();
    // Only the first failing row is reported: an invalid address returns before the password is
    // checked.
    if (const QString key = emailCheck(email, QStringLiteral("Login_UserNameEmptyTips"),
                                       QStringLiteral("Login_UserNameValidTips"));
        !key.isEmpty()) {
        rejectRow(loginAccountErrorLable, oneLineView, LocalizedText(key));
        return;
    }
    if (const QString key = passwordCheck(password); !key.isEmpty()) {
        rejectRow(loginPwdErrorLable, twoLineView, LocalizedText(key));
        return;
    }
    log(QStringLiteral("sign In Cloud is logining"));
    signInButton->loadAnimation();
    signInButton->setIsLogining(true);
    signInButton->update();
    // The last two arguments are the code, empty here, and false for a first-step sign-in;
    // doSecondOrUnlockVerification sends the same fields again with the code and true.
    CLXCloudManager::singleton().loginAccount(email, password, checkButton->state() == 1, QString(), false);
    setSwitchLineSelectable(false);
}

// Same order of checks as sign-in with the sign-up messages, plus an exact confirmation match; the
// secure twins are read, their plain twins holding the same text.
void CLXLoginViewController::createAccount()
{
    log(QStringLiteral("create Account"));
    clearRow(accountError, rigOneLineView);
    clearRow(passWordError, rigTwoLineView);
    clearRow(passwordVerificationError, rigThreeLineView);
    const QString email = rigAccountTextField->text();
    const QString password = rigSecireTextField->text();
    const QString confirmation = rigConfirmSecireTextField->text();
    if (const QString key = emailCheck(email, QStringLiteral("Login_EmailEmptyTips"), QStringLiteral("Login_EmailValidTips"));
        !key.isEmpty()) {
        rejectRow(accountError, rigOneLineView, LocalizedText(key));
        return;
    }
    if (const QString key = passwordCheck(password); !key.isEmpty()) {
        rejectRow(passWordError, rigTwoLineView, LocalizedText(key));
        return;
    }
    if (confirmation != password) {
        rejectRow(passwordVerificationError, rigThreeLineView, text("Login_PasswordComfirmErrorTips"));
        return;
    }
    createButton->loadAnimation();
    setSwitchLineSelectable(false);
    createButton->update();
    log(QStringLiteral("create Account is creating"));
    CLXCloudManager::singleton().createAccount(email, password, confirmation);
}

void CLXLoginViewController::rigSecireDisplayTextBtnDown()
{
    // m_isClickSecireMode brackets the swap so editEnd skips an EditEnd that arrives while the
    // focused twin is being hidden.
    m_isClickSecireMode = true;
    m_isRigSecireMode = !m_isRigSecireMode;
    rigSecireTextField->setVisible(!m_isRigSecireMode);
    rigPwdSecireTextField->setVisible(m_isRigSecireMode);
    m_isClickSecireMode = false;
}

void CLXLoginViewController::rigConfirmSecireDisplayText()
{
    m_isClickSecireMode = true;
    m_isConfirmSecireMode = !m_isConfirmSecireMode;
    rigConfirmSecireTextField->setVisible(!m_isConfirmSecireMode);
    rigPwdConfirmSecireTextField->setVisible(m_isConfirmSecireMode);
    m_isClickSecireMode = false;
}

// The code panel has no single line under its boxes, so only lock mode turns unlockLineView red.
void CLXLoginViewController::rejectUnlock(const char* key)
{
    windowShake();
    unlockErrorTextField->setText(text(key));
    unlockErrorTextField->show();
    if (!m_isTwoAfc)
        setLine(unlockLineView, skin("signin_error_color"));
}

// Serves the shared panel's button, Return in the lock field and the digit boxes' Enter. Nothing
// happens unless unlockView is the current panel.
void CLXLoginViewController::doSecondOrUnlockVerification()
{
    if (currentPanel() != unlockView)
        return;
    unlockErrorTextField->hide();
    if (!m_isTwoAfc) {
        // The lock panel: compared with this run's sign-in password, never sent nor logged.
        const QString typed = unlockPasswordTextFiled->text();
        // Lock mode has no short-length rule; only an empty text or 33 characters or more are
        // refused before the comparison.
        if (typed.isEmpty())
            return rejectUnlock("Login_PasswordEmptyTips");
        if (typed.size() >= 33)
            return rejectUnlock("Login_PassLenghtMaxTips");
        log(QStringLiteral("unlock login"));
        if (typed != CLXCloudManager::singleton().curPassword())
            return rejectUnlock("Lock_View_ErrorTips");
        unlockPasswordTextFiled->clear();
        m_isLoginView = false;
        // A correct password tells the delegate with true; a completed sign-in later calls it with
        // false.
        if (m_delegate)
            m_delegate->changeWindowFrame(true);
        return;
    }
    log(QStringLiteral("isTwoAfc login"));
    QString code;
    // Boxes are read in tag order 1 to 6, so boxes holding 4, 0, 2, 9, 1, 7 give the code
    // '402917'; the first bad box stops the loop and shows the description tip.
    for (const QLineEdit* digit : codeFields()) {
        // One decimal digit per box: a same-length replacement can slip anything else in.
        const QString value = digit->text();
        if (value.size() != 1 || value.at(0) < QLatin1Char('0') || value.at(0) > QLatin1Char('9'))
            return rejectUnlock("faGoogleControl_Description_Tips");
        code += value;
    }
    // One code request at a time: a second one would build the main view twice.
    if (unlockBtn->isLogining())
        return;
    unlockBtn->loadAnimation();
    unlockBtn->setIsLogining(true);
    unlockBtn->update();
    setSwitchLineSelectable(false);
    // The sign-in fields still hold the address and password that drew the 402, and the remember
    // flag is passed again.
    CLXCloudManager::singleton().loginAccount(accountTextField->text(), secireTextField->text(),
                                              checkButton->state() == 1, code, true);
}

// ---- Results

void CLXLoginViewController::loginAccountSuccessed()
{
    // Runs for every successful sign-in, whichever route started it, so the flags pick the busy
    // button to reset: browser sign-in first, then code mode, then sign-up, then plain sign-in.
    // Every route ends by requesting the history list, leaving code mode and telling the delegate
    // with false.
    log(QStringLiteral("login Account Successed"));
    if (m_isOtherLogin) {
        // The browser sign-in writes no remembered account and offers no lock.
        log(QStringLiteral("third login Successed"));
        m_isOtherLogin = false;
        CLXCloudManager::singleton().setIsThirdLogin(true);
        otherLoginAnimationView->endAnimation();
        backToCurrentForm();
    } else {
        // A direct sign-in marks the hub as not third-party, whichever form it came from.
        CLXCloudManager::singleton().setIsThirdLogin(false);
        if (m_isTwoAfc) {
            log(QStringLiteral("isTwoAfc login Successed"));
            unlockBtn->endAnimation();
            unlockBtn->setIsLogining(false);
            unlockBtn->setButtonTitle(text("faGoogleControl_BtnContent_Tips"));
            unlockBtn->update();
            setSwitchLineSelectable(true);
        } else if (m_viewModle) {
            log(QStringLiteral("rigisterView login Successed"));
            m_viewModle = false;
            createButton->endAnimation();
            createButton->setButtonTitle(text("Login_Signup_Button"));
            createButton->update();
            setSwitchLineSelectable(true);
            accountTextField->setText(rigAccountTextField->text());
            // The new address and, only when remember is checked, the password are copied into the
            // sign-in form so saveAccountToSqlite writes them; the sign-up fields are emptied
            // afterwards.
            secireTextField->setText(checkButton->state() == 1 ? rigPwdSecireTextField->text() : QString());
            for (QLineEdit* field : {static_cast<QLineEdit*>(rigAccountTextField), static_cast<QLineEdit*>(rigSecireTextField),
                                     static_cast<QLineEdit*>(rigPwdSecireTextField),
                                     static_cast<QLineEdit*>(rigConfirmSecireTextField),
                                     static_cast<QLineEdit*>(rigPwdConfirmSecireTextField)})
                field->clear();
            setLine(oneLineView, skin("line_windowColor"));
            setLine(twoLineView, skin("line_windowColor"));
        } else {
            log(QStringLiteral("normal login Successed"));
            signInButton->endAnimation();
            signInButton->setIsLogining(false);
            signInButton->setButtonTitle(text("Login_Signin_Button"));
            signInButton->update();
            setSwitchLineSelectable(true);
            setLine(oneLineView, skin("line_windowColor"));
            setLine(twoLineView, skin("line_windowColor"));
        }
        // Written before the password field may be emptied: the remembered row needs it.
        saveAccountToSqlite();
        if (checkButton->state() != 1)
            secireTextField->clear();
    }
    // History is requested on every successful route, browser sign-in included.
    CloudHubContent::getContentList(CLXCloudManager::singleton(), ContentKind::History);
    m_isTwoAfc = false;
    m_isLoginView = false;
    if (m_delegate)
        m_delegate->changeWindowFrame(false);
}

// Resets whichever button was busy, picked by the same flags as success. A failed sign-in after
// sign-up moves the typed address and password into the sign-in form, empties sign-up and switches
// to sign-in. Then userInfo decides the message: none when empty, the code error in code mode, the
// code panel on status 402, otherwise its errorMessage under the password row.
void CLXLoginViewController::loginAccountErrored(const QVariantMap& userInfo)
{
    log(QStringLiteral("login Account Errored"));
    if (m_isTwoAfc) {
        log(QStringLiteral("TwoAfc login Errored"));
        unlockBtn->endAnimation();
        unlockBtn->setIsLogining(false);
        unlockBtn->setButtonTitle(text("faGoogleControl_BtnContent_Tips"));
        unlockBtn->update();
        setSwitchLineSelectable(true);
    } else if (m_viewModle) {
        log(QStringLiteral("rigisterView login Errored"));
        createButton->endAnimation();
        createButton->setButtonTitle(text("Login_Signup_Button"));
        createButton->update();
        setSwitchLineSelectable(true);
        accountTextField->setText(rigAccountTextField->text());
        secireTextField->setText(rigPwdSecireTextField->text());
        for (QLineEdit* field : {static_cast<QLineEdit*>(rigAccountTextField), static_cast<QLineEdit*>(rigSecireTextField),
                                 static_cast<QLineEdit*>(rigPwdSecireTextField),
                                 static_cast<QLineEdit*>(rigConfirmSecireTextField),
                                 static_cast<QLineEdit*>(rigPwdConfirmSecireTextField)})
            field->clear();
        m_viewModle = false;
        setSwitchLine();
        moveBottomViewTo(loginView);
        showPanel(loginView);
        m_isLoginView = true;
    } else {
        log(QStringLiteral("normal login Errored"));
        signInButton->endAnimation();
        signInButton->setIsLogining(false);
        signInButton->setButtonTitle(text("Login_Signin_Button"));
        signInButton->update();
        setSwitchLineSelectable(true);
    }

    if (userInfo.isEmpty())
        return;
    // Code mode is tested before the status, so a 402 while the code boxes are already up shows
    // the code error instead of reopening them.
    if (m_isTwoAfc) {
        windowShake();
        unlockErrorTextField->setText(text("Login_AuthCode_ErrorTips"));
        unlockErrorTextField->show();
        return;
    }
    // Status 402 asks for a second step: the shared panel switches to code entry with focus in the
    // first box.
    if (userInfo.contains(QStringLiteral("statusCode")) && userInfo.value(QStringLiteral("statusCode")).toInt() == 402) {
        log(QStringLiteral("enter SecondVerification"));
        setSecondVerificationContolStyle();
        inputBox->setCurrentWidget(doubleVerificationView);
        showPanel(unlockView);
        m_isLoginView = false;
        doubleVerificaFirstNum->setFocus();
        return;
    }
    const QString message = userInfo.value(QStringLiteral("errorMessage")).toString();
    log(QStringLiteral("login error :%1").arg(message));
    rejectRow(loginPwdErrorLable, twoLineView, message);
}

// Shows the success panel, then signs in with the new account 2 seconds later;
// loginAccountSuccessed, still in sign-up mode, then moves the values into the sign-in form.
void CLXLoginViewController::createAccountSuccessed()
{
    log(QStringLiteral("create Account Successed"));
    createButton->endAnimation();
    createButton->setButtonTitle(text("Login_Signup_Button"));
    createButton->update();
    setSwitchLineSelectable(true);
    for (CLXWhiteView* line : {rigOneLineView, rigTwoLineView, rigThreeLineView})
        setLine(line, skin("line_windowColor"));
    showPanel(verifySuccessView);
    verifySuccessAnimationView->startAniamtion();
    QPointer<CLXLoginViewController> self(this);
    later(2000, this, [self] {
        if (!self)
            return;
        self->log(QStringLiteral("create Account Successed start login"));
        // The plain twin is read here; textFieldChange keeps it equal to the secure field. The
        // call is skipped if the screen is gone by then.
        CLXCloudManager::singleton().loginAccount(self->rigAccountTextField->text(), self->rigPwdSecireTextField->text(),
                                                  self->checkButton->state() == 1, QString(), false);
    });
}

// The button is reset and the window shakes even without details; a message goes under the
// confirmation row, the last row of the form.
void CLXLoginViewController::createAccountErrored(const QVariantMap& userInfo)
{
    log(QStringLiteral("create Account Errored"));
    createButton->endAnimation();
    createButton->setButtonTitle(text("Login_Signup_Button"));
    createButton->update();
    setSwitchLineSelectable(true);
    windowShake();
    if (userInfo.isEmpty())
        return;
    const QString message = userInfo.value(QStringLiteral("errorMessage")).toString();
    passwordVerificationError->setText(message);
    passwordVerificationError->show();
    setLine(rigThreeLineView, skin("signin_error_color"));
    log(QStringLiteral("create Account Errored:%1").arg(message));
}

// Writes or updates the remembered row for the trimmed address; known is true when any loaded
// entry has that address. With remember on and a password, the password is stored sealed and the
// reminder flag set; otherwise the row is written with an empty password and the flag false. The
// timestamp is seconds since the epoch.
void CLXLoginViewController::saveAccountToSqlite()
{
    const QString account = removeSpace(accountTextField->text());
    const QString password = secireTextField->text();
    bool known = false;
    for (const CLXAccountEntity& entity : m_accounttable->accountArray())
        known = known || entity.account == account;
    const qint64 now = Clock::now().toSecsSinceEpoch();
    if (!password.isEmpty() && checkButton->state() == 1) {
        const std::optional<QString> sealed = StringExtension::AES256EncryptWithKey(password, account);
        // A missing or empty sealed result writes nothing and skips the reload below.
        if (!sealed || sealed->isEmpty())
            return;
        if (known)
            m_accounttable->updateSqlite(account, *sealed, now, true);
        else
            m_accounttable->createSqlite(account, *sealed, now, true);
    } else if (known) {
        m_accounttable->updateSqlite(account, QString(), now, false);
    } else {
        m_accounttable->createSqlite(account, QString(), now, false);
    }
    // The reload after the write lets the arrow button show once the table has any row.
    m_accounttable->selectAccountDatail();
    if (!m_accounttable->accountArray().isEmpty())
        accoutChooseBtn->show();
}
