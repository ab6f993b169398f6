/*
 * A modal, frameless dialog that signs in to iCloud with an Apple ID and password, then takes a
 * six-box verification code when the account asks for one. signIniCloud checks the fields and
 * rejects an Apple ID that is already linked; startSignIn then reuses a matching hub manager or
 * makes a new one, handing it a ManagerReports object. That object relays the manager's results as
 * signals to the window's slots: a code request switches the stacked page, a failure shows its
 * text on both pages, and success sets m_isSignedIn and closes the window. releaseData runs once,
 * on done or on destruction, cancelling an unfinished attempt and dropping the reports. runModal
 * centres the dialog, runs it and returns whether sign-in succeeded.
 */
#include "ui/icloud/CLXiCloudLoginWindowController.h"

#include "SoftUpdate/CLXLogManager.h"
#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "hub/CLXBaseManager.h"
#include "hub/CLXCloudManager.h"
#include "hub/CLXiCloudSignIn.h"
#include "platform/Bundle.h"
#include "platform/Workspace.h"
#include "ui/controls/CLXBorderView.h"
#include "ui/controls/CLXCustomTextFiled.h"
#include "ui/controls/CLXImageAndColorButton.h"
#include "ui/controls/CLXLoginButton.h"
#include "ui/controls/CLXMyDrawCommonly.h"
#include "ui/controls/CLXWhiteView.h"
#include "ui/controls/DesignFonts.h"
#include "ui/login/CLXCodeTextField.h"
#include "ui/login/CLXSecireTextField.h"

#include "ui/controls/LabelImage.h"
#include "ui_CLXiCloudLoginWindowController.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QPushButton>
#include <QPixmap>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

// Where the failure texts wrap onto a second line.
constexpr qreal kLoginFailWidth = 272;
// Past this width, the verification failure label grows to two lines.
constexpr qreal kVerificationFailWidth = 276;
// Height of one line of failure text, used for both failure texts.
constexpr int kLineHeight = 18;

// One timer hook shared by every window, used by windowShake. It defaults to QTimer::singleShot,
// and setDeferral replaces it.
CLXiCloudLoginWindowController::Deferral& formDeferral()
{
    static CLXiCloudLoginWindowController::Deferral instance = [](int ms, QObject* context,
                                                                   std::function<void()> block) {
        QTimer::singleShot(ms, context, std::move(block));
    };
    return instance;
}

// The form's skin colours, texts and fonts all come from Latin-1 keys.
QColor formSkin(const char* key)
{
    return SkinPalette(QString::fromLatin1(key));
}

QString formText(const char* key)
{
    return LocalizedText(QString::fromLatin1(key));
}

QFont formFont(const char* face, qreal size)
{
    return DesignFonts::font(QString::fromLatin1(face), size);
}

// Measured width of a text in a font, used to decide wrapping and to size the help links.
qreal textWidth(const QString& value, const QFont& font)
{
    return StringHelper::calcuTextBounds(value, font).width();
}

void setFormTextColor(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

// Centred, word-wrapped plain text in the given colour and font.
void setLabel(QLabel* label, const QString& value, const QColor& colour, const QFont& font)
{
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(font);
    setFormTextColor(label, QPalette::WindowText, colour);
    label->setText(value);
}

// Both pages show the same picture.
void setPicture(QLabel* label)
{
    label->setAlignment(Qt::AlignCenter);
    LabelImage::set(label, Bundle::imageNamed(QStringLiteral("allow_icloudsign")));
}

// Sets the placeholder and typed text to separate skin colours, at 14 points.
void setFormPlaceholder(QLineEdit* field, const char* key)
{
    field->setPlaceholderText(formText(key));
    field->setFont(formFont("Helvetica Neue", 14));
    setFormTextColor(field, QPalette::PlaceholderText, formSkin("text_explainColor"));
    setFormTextColor(field, QPalette::Text, formSkin("text_normalColor"));
}

// The sign-in button uses a 16-point title and the code button a 14-point one. Both get the same
// gradients and the same sign-in title.
void setOkButton(CLXLoginButton* button, int titleSize)
{
    button->setIsLogining(false);
    button->setCornerRadius(3);
    button->setIsMeduimSize(true);
    button->setIsLeftRightGridient(true, formSkin("okBtn_normal_leftColor"), formSkin("okBtn_normal_rightColor"),
                                   formSkin("okBtn_enter_leftColor"), formSkin("okBtn_enter_rightColor"),
                                   formSkin("okBtn_down_leftColor"), formSkin("okBtn_down_rightColor"),
                                   formSkin("okBtn_forbiden_leftColor"), formSkin("okBtn_forbiden_rightColor"));
    // The title keeps one colour in all four button states.
    const QColor title = formSkin("btnTitle_hightLight_Color");
    button->setButtonTitle(formText("Login_Signin_Button"), title, title, title, title, titleSize, false);
    button->setSpaceWithText(4);
    button->update();
}

// A link has a transparent fill and outline, so only its text colour changes with the pointer.
void setLink(CLXMyDrawCommonly* link, const char* key)
{
    link->setTitleName(formText(key), 0, 0, formFont("Helvetica Neue", 14));
    link->WithMouseExitedfillColor(Qt::transparent, Qt::transparent, Qt::transparent, Qt::transparent);
    link->WithMouseExitedLineColor(Qt::transparent, Qt::transparent, Qt::transparent, Qt::transparent);
    link->WithMouseExitedtextColor(formSkin("text_click_normalColor"), formSkin("text_click_normalColor"),
                                   formSkin("text_click_downColor"), formSkin("text_click_enterColor"));
    link->setEnabled(true);
    link->update();
}

// Only a secure web address from our own tables is opened.
void openSecureAddress(const QString& address)
{
    const QUrl url(address);
    // Anything else does nothing, such as a plain http address, a relative string or an
    // untranslated key.
    if (url.scheme() == QLatin1String("https") && !url.host().isEmpty())
        Workspace::openURL(url);
}

// Whether the view's text takes more than one line at that width (as the text view
// itself lays it out, so the box and the text agree).
bool wrapsPast(CLXCanClickText* view, qreal width)
{
    QTextDocument* document = view->document();
    // Setting the width and asking for the size forces a fresh layout, so each block's line count
    // below is current.
    document->setTextWidth(width);
    document->documentLayout()->documentSize();
    int lines = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        lines += block.layout() ? block.layout()->lineCount() : 0;
    return lines > 1;
}

void log(const char* line)
{
    CLXLogManager::singleton().writeInfoLog(QString::fromLatin1(line));
}

} // namespace

// The manager holds this weakly: once the window lets go of it, no report arrives.
class CLXiCloudLoginWindowController::ManagerReports : public CLXDriveDelegate {
public:
    // Holds the window it reports to.
    explicit ManagerReports(CLXiCloudLoginWindowController* window) : m_window(window) {}

    void iCloudDriveNeedsTwoCertification() override
    {
        // Emitting the window's signal reaches the slot connected in the constructor.
        if (m_window)
            emit m_window->managerNeedsCode();
    }
    void iCloudLoginSuccessCompleteWithCloudEntity() override
    {
        if (m_window)
            emit m_window->managerSignedIn();
    }
    void driveLogInFail(qint32 code) override
    {
        if (m_window)
            emit m_window->managerFailed(code);
    }
    void withGetSecurity(qint64 status) override
    {
        if (m_window)
            emit m_window->managerSecurityStatus(status);
    }
    void withGetSMSSecurity(qint64 status) override
    {
        if (m_window)
            emit m_window->managerSMSStatus(status);
    }

private:
    // Cleared when the window is deleted, so a report after that is dropped.
    QPointer<CLXiCloudLoginWindowController> m_window;
};

void CLXiCloudLoginWindowController::setDeferral(Deferral value)
{
    // Applies to every window from now on, including one already open.
    formDeferral() = std::move(value);
}

CLXiCloudLoginWindowController::CLXiCloudLoginWindowController(QObject* delegate, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_ui(std::make_unique<Ui::CLXiCloudLoginWindowController>()),
      m_delegate(delegate)
{
    m_ui->setupUi(this);
    setModal(true);
    // Locks the dialog to the size the form was designed at; this must come after setupUi.
    setFixedSize(size());
    // Their order gives tags 1 to 6, left to right.
    m_codeBoxes = {m_ui->doubleVerificaFirstNum, m_ui->doubleVerificaSecondNum, m_ui->doubleVerificaThirdNum,
                   m_ui->doubleVerificaFourthNum, m_ui->doubleVerificaFifthNum, m_ui->doubleVerificaSixthNum};
    // The window owns the only strong reference it makes; managers receive it in startSignIn.
    m_reports = std::make_shared<ManagerReports>(this);
    using W = CLXiCloudLoginWindowController;
    connect(this, &W::managerNeedsCode, this, &W::iCloudDriveNeedsTwoCertification);
    connect(this, &W::managerFailed, this, &W::driveLogInFail);
    connect(this, &W::managerSecurityStatus, this, &W::withGetSecurity);
    connect(this, &W::managerSMSStatus, this, &W::withGetSMSSecurity);
    connect(this, &W::managerSignedIn, this, &W::iCloudLoginSuccessCompleteWithCloudEntity);
    addNotification();
    // Field and button setup comes after the observers, and it ends on the sign-in page.
    awakeFromNib();
}

CLXiCloudLoginWindowController::~CLXiCloudLoginWindowController()
{
    // Does nothing if done or runModal has already released.
    releaseData();
}

bool CLXiCloudLoginWindowController::runModal(QObject* delegate, QWidget* over, bool isRpAccount)
{
    // QPointer because the dialog is a child of `over` and may be deleted with it during exec.
    QPointer<CLXiCloudLoginWindowController> dialog = new CLXiCloudLoginWindowController(delegate, over);
    dialog->setIsRpAccount(isRpAccount);
    // Centres only over a top-level window. For example, a frame of 800×600 at (100,100) and a
    // 400×300 dialog give (300,250).
    if (over && over->isWindow()) {
        const QRect frame = over->frameGeometry();
        dialog->move(frame.x() + (frame.width() - dialog->width()) / 2,
                     frame.y() + (frame.height() - dialog->height()) / 2);
    }
    dialog->exec();
    // The parent may have gone while the window was open, and the window with it.
    if (!dialog)
        return false;
    const bool signedIn = dialog->isSignedIn();
    // Releasing before delete means the destructor's releaseData then does nothing.
    dialog->releaseData();
    delete dialog.data();
    return signedIn;
}

// ---------------------------------------------------------------- parts

QStackedWidget* CLXiCloudLoginWindowController::contentBox() const { return m_ui->contentBox; }
QWidget* CLXiCloudLoginWindowController::iCloudLoginView() const { return m_ui->iCloudLoginView; }
QWidget* CLXiCloudLoginWindowController::iCloudDoubleVerificationView() const
{
    return m_ui->iCloudDoubleVerificationView;
}
CLXCustomTextFiled* CLXiCloudLoginWindowController::accountTextField() const { return m_ui->accountTextField; }
CLXSecireTextField* CLXiCloudLoginWindowController::secireTextField() const { return m_ui->secireTextField; }
CLXImageAndColorButton* CLXiCloudLoginWindowController::accoutChooseBtn() const { return m_ui->accoutChooseBtn; }
CLXBorderView* CLXiCloudLoginWindowController::stateLine1() const { return m_ui->stateLine1; }
CLXBorderView* CLXiCloudLoginWindowController::stateLine2() const { return m_ui->stateLine2; }
CLXLoginButton* CLXiCloudLoginWindowController::loginButton() const { return m_ui->loginButton; }
CLXCanClickText* CLXiCloudLoginWindowController::loginFailTextView() const { return m_ui->loginFailTextView; }
CLXLoginButton* CLXiCloudLoginWindowController::verificationButton() const { return m_ui->verificationButton; }
QLabel* CLXiCloudLoginWindowController::verificationFailLabel() const { return m_ui->verificationFailLabel; }
CLXMyDrawCommonly* CLXiCloudLoginWindowController::verificationBtn() const { return m_ui->verificationBtn; }
QWidget* CLXiCloudLoginWindowController::twoCodeHelpView() const { return m_ui->twoCodeHelpView; }
CLXMyDrawCommonly* CLXiCloudLoginWindowController::resendCodeBtn() const { return m_ui->resendCodeBtn; }
CLXMyDrawCommonly* CLXiCloudLoginWindowController::textMeCodeBtn() const { return m_ui->textMeCodeBtn; }
CLXMyDrawCommonly* CLXiCloudLoginWindowController::helpBtn() const { return m_ui->helpBtn; }
CLXImageAndColorButton* CLXiCloudLoginWindowController::closeButton() const { return m_ui->closeButton; }

CLXCodeTextField* CLXiCloudLoginWindowController::codeBox(int tag) const
{
    // Tags 1–6 map to indexes 0–5. Any other tag gives null, so focusCodeBox(7) does nothing.
    return tag >= 1 && tag <= 6 ? m_codeBoxes[size_t(tag - 1)] : nullptr;
}

// ---------------------------------------------------------------- loading

void CLXiCloudLoginWindowController::awakeFromNib()
{
    log("enter iCloudLogin View");
    m_ui->closeButton->mouseDownImage(
        Bundle::imageNamed(QStringLiteral("close3")), Bundle::imageNamed(QStringLiteral("close2")),
        Bundle::imageNamed(QStringLiteral("close")), Bundle::imageNamed(QStringLiteral("close2")));
    // Each button runs one slot; links and the close button are wired the same way.
    connect(m_ui->closeButton, &QPushButton::clicked, this, &CLXiCloudLoginWindowController::closeWindow);
    connect(m_ui->loginButton, &QPushButton::clicked, this, &CLXiCloudLoginWindowController::signIniCloud);
    connect(m_ui->verificationButton, &QPushButton::clicked, this,
            &CLXiCloudLoginWindowController::doSecondVerification);
    connect(m_ui->verificationBtn, &QPushButton::clicked, this, &CLXiCloudLoginWindowController::chooseOtherMethod);
    connect(m_ui->resendCodeBtn, &QPushButton::clicked, this, &CLXiCloudLoginWindowController::resendBtnDown);
    connect(m_ui->textMeCodeBtn, &QPushButton::clicked, this, &CLXiCloudLoginWindowController::textMeBtnDown);
    connect(m_ui->helpBtn, &QPushButton::clicked, this, &CLXiCloudLoginWindowController::helpBtnDown);
    m_ui->accountAndSecireView->setCornerRadius(3);
    m_ui->accountAndSecireView->setHasCorner(true);
    m_ui->accountAndSecireView->setBorderColor(formSkin("line_windowColor"));
    m_ui->accountAndSecireView->setFillColor(formSkin("mainView_bgColor"));
    m_ui->accountAndSecireView->setIsFillView(false);
    m_ui->midLineView->setIsTextLine(true);
    // Both pages draw a frame in the window's line colour.
    for (CLXWhiteView* page : {m_ui->iCloudLoginView, m_ui->iCloudDoubleVerificationView}) {
        page->setIsDrawFrame(true);
        page->setBorderColor(formSkin("line_windowColor"));
    }
    // Return signs in from the sign-in page; the code boxes send their own Return.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // Only the sign-in button is default, so Return on the sign-in page clicks it.
    m_ui->loginButton->setDefault(true);
    // With the window as delegate, clicking a link in the failure text calls textView.
    m_ui->loginFailTextView->setDelegate(this);
    m_ui->loginFailTextView->setReadOnly(true);
    configLoginView();
    m_ui->contentBox->setCurrentWidget(m_ui->iCloudLoginView);
}

void CLXiCloudLoginWindowController::configLoginView()
{
    setPicture(m_ui->icloudImageView);
    setLabel(m_ui->loginTitle, formText("iCloudLoginControl_TitleMsg"), formSkin("text_normalColor"),
             formFont("Helvetica Neue", 20));
    setLabel(m_ui->loginSubTitle, formText("iCloudLoginControl_DescriptionMsg"), formSkin("text_explainColor"),
             formFont("Helvetica Neue", 12));
    m_ui->loginFailTextView->hide();
    // Marks the account field in the normal colour and hides any failure text.
    showEditStateLineView(true, false, false, true);
    m_ui->accoutChooseBtn->mouseDownImage(
        Bundle::imageNamed(QStringLiteral("sign_arrow3")), Bundle::imageNamed(QStringLiteral("sign_arrow2")),
        Bundle::imageNamed(QStringLiteral("sign_arrow")), Bundle::imageNamed(QStringLiteral("sign_arrow2")));
    // The panel draws the fields' outline; the lines under them show the focus.
    m_ui->accountTextField->setFrame(false);
    m_ui->secireTextField->setFrame(false);
    m_ui->secireTextField->setIsiCloudLogin(true);
    m_ui->secireTextField->setCursorColor(formSkin("text_normalColor"));
    setFormPlaceholder(m_ui->secireTextField, "Login_Signin_UserPassword");
    // The account field's cursor colour is set through its cell.
    m_ui->accountTextField->cell().setCursorColor(formSkin("text_normalColor"));
    setFormPlaceholder(m_ui->accountTextField, "Login_Signin_UserName");
    setOkButton(m_ui->loginButton, 16);
}

void CLXiCloudLoginWindowController::configDoubleVerificationView()
{
    // Tags are reassigned and boxes cleared each time the code page opens, so a new code request
    // starts empty.
    int tag = 1;
    for (CLXCodeTextField* box : m_codeBoxes) {
        box->clear();
        box->setCodeTag(tag++);
        box->setFont(formFont("Helvetica Neue", 22));
        box->setAlignment(Qt::AlignCenter);
        setFormTextColor(box, QPalette::Text, formSkin("text_normalColor"));
    }
    setPicture(m_ui->verificationImageView);
    setLabel(m_ui->verificationTitle, formText("iCloudSecuritLoginControl_TitleMsg"), formSkin("text_normalColor"),
             formFont("Helvetica Neue", 24));
    setLabel(m_ui->verificationFailLabel, QString(), formSkin("signin_error_color"), formFont("Helvetica Neue", 12));
    // Stays hidden until showVerificationFail.
    m_ui->verificationFailLabel->hide();
    setOkButton(m_ui->verificationButton, 14);
    setLink(m_ui->verificationBtn, "iCloudLogin_View_NotReceiveCode");
    setLink(m_ui->resendCodeBtn, "iCloudLogin_View_Resend");
    setLink(m_ui->textMeCodeBtn, "iCloudLogin_View_SendByMessage");
    setLink(m_ui->helpBtn, "iCloudLogin_View_Help");
    // Only the "not received" link shows at first; chooseOtherMethod swaps it for the three-link
    // panel.
    m_ui->verificationBtn->show();
    m_ui->twoCodeHelpView->hide();
}

// ---------------------------------------------------------------- fields and boxes

void CLXiCloudLoginWindowController::addNotification()
{
    // Every handler looks at the sender: only this window's fields and boxes count.
    m_observers.add(CLXCustomTextFiled::InsetTab, [this](const Notification& n) {
        // Tab moves focus between the two fields, and the marking line follows the focus.
        if (n.sender == m_ui->accountTextField) {
            m_ui->secireTextField->setFocus();
            showEditStateLineView(false, true, false, true);
        } else if (n.sender == m_ui->secireTextField) {
            m_ui->accountTextField->setFocus();
            showEditStateLineView(true, false, false, true);
        }
    });
    m_observers.add(CLXCustomTextFiled::TextFiledChange, [this](const Notification& n) {
        if (n.sender == m_ui->accountTextField) {
            // removeSpace: the Apple ID never carries blanks or line breaks at its ends.
            QLineEdit* field = m_ui->accountTextField;
            const QString trimmed = field->text().trimmed();
            if (trimmed != field->text()) {
                // The cursor is clamped to the new length: " a@b" with the cursor at 4 becomes
                // "a@b" with the cursor at 3.
                const int cursor = int(std::min<qsizetype>(field->cursorPosition(), trimmed.size()));
                field->setText(trimmed);
                field->setCursorPosition(cursor);
            }
            showEditStateLineView(true, false, false, true);
        } else if (n.sender == m_ui->secireTextField) {
            // Redraws the password field.
            m_ui->secireTextField->update();
            showEditStateLineView(false, true, false, true);
        }
    });
    m_observers.add(CLXCustomTextFiled::TextFiledMouseDown, [this](const Notification& n) {
        if (n.sender == m_ui->accountTextField)
            showEditStateLineView(true, false, false, true);
        else if (n.sender == m_ui->secireTextField)
            showEditStateLineView(false, true, false, true);
    });
    m_observers.add(CLXCodeTextField::EditCode, [this](const Notification& n) {
        // A sender that is not one of this window's boxes gives 0, so other windows' code boxes
        // are ignored.
        const int tag = ownCodeTag(n.sender);
        if (tag == 0)
            return;
        m_ui->verificationFailLabel->hide();
        // A digit in boxes 1–5 moves on to the next box; box 6 keeps the focus.
        if (tag < 6)
            focusCodeBox(tag + 1);
    });
    m_observers.add(CLXCodeTextField::DeleteCode, [this](const Notification& n) {
        const int tag = ownCodeTag(n.sender);
        if (tag == 0)
            return;
        m_ui->verificationFailLabel->hide();
        // Deleting moves back one box, except from box 1.
        if (tag > 1)
            focusCodeBox(tag - 1);
    });
    m_observers.add(CLXCodeTextField::CodeEnterKey, [this](const Notification& n) {
        // Return in any of the six boxes submits the code.
        if (ownCodeTag(n.sender) != 0)
            doSecondVerification();
    });
}

int CLXiCloudLoginWindowController::ownCodeTag(const void* sender) const
{
    for (size_t i = 0; i < m_codeBoxes.size(); ++i) {
        // A null sender never matches.
        if (sender && m_codeBoxes[i] == sender)
            return int(i) + 1;
    }
    return 0;
}

void CLXiCloudLoginWindowController::focusCodeBox(int tag)
{
    if (CLXCodeTextField* box = codeBox(tag))
        box->setFocus();
}

void CLXiCloudLoginWindowController::showEditStateLineView(bool showAccountLine, bool showSecireLine,
                                                          bool failedState, bool editing)
{
    // Red in the failed state, otherwise the normal link colour.
    const QColor colour = formSkin(failedState ? "signin_error_color" : "text_click_normalColor");
    // Failed shows the failure text; editing alone hides it; with neither, it is left as it is.
    if (failedState)
        m_ui->loginFailTextView->show();
    else if (editing)
        m_ui->loginFailTextView->hide();
    // Re-laid out each time, because the text's height depends on whether it is shown.
    layoutLoginFailText();
    // The account line wins if both are asked for. With neither, both lines hide, as when a
    // sign-in starts.
    CLXBorderView* shown = showAccountLine ? m_ui->stateLine1 : showSecireLine ? m_ui->stateLine2 : nullptr;
    for (CLXBorderView* line : {m_ui->stateLine1, m_ui->stateLine2}) {
        line->setIsFillView(true);
        line->setVisible(line == shown);
        if (line == shown)
            line->setFillColor(colour);
    }
}

void CLXiCloudLoginWindowController::setLoginFailText(const QString& value, const QString& link)
{
    m_ui->loginFailTextView->setNormalString(value, link, QString(), QString(), formSkin("signin_error_color"),
                                             formSkin("text_click_normalColor"), formSkin("text_click_enterColor"),
                                             formSkin("text_click_downColor"), formFont("Helvetica Neue", 12));
    layoutLoginFailText();
}

void CLXiCloudLoginWindowController::layoutLoginFailText()
{
    // A text wider than its line takes two, and the sign-in button moves down to make room.
    CLXCanClickText* fail = m_ui->loginFailTextView;
    // Hidden text counts as one line.
    const bool twoLines = !fail->isHidden() && wrapsPast(fail, kLoginFailWidth);
    // With the panel's bottom at B, the text starts at B+7 and is 22 high, or 42 for two lines.
    // The button then sits at B+35 or B+53.
    const int top = m_ui->accountAndSecireView->geometry().bottom() + 7;
    fail->setGeometry(fail->x(), top, fail->width(), twoLines ? 2 * kLineHeight + 6 : kLineHeight + 4);
    const int extra = twoLines ? kLineHeight : 0;
    m_ui->loginButton->move(m_ui->loginButton->x(), top + 28 + extra);
}

void CLXiCloudLoginWindowController::showVerificationFail(const QString& value)
{
    QLabel* label = m_ui->verificationFailLabel;
    label->setText(value);
    // Longer than 276 gives a 36-high label, otherwise 18.
    const bool twoLines = textWidth(value, label->font()) > kVerificationFailWidth;
    label->setFixedHeight(twoLines ? 2 * kLineHeight : kLineHeight);
    label->show();
}

// ---------------------------------------------------------------- sign-in

void CLXiCloudLoginWindowController::signIniCloud()
{
    log("sign In iCloud");
    // A second click while an attempt runs is ignored.
    if (m_ui->loginButton->isLogining())
        return;
    // Clears both lines and hides the old failure text.
    showEditStateLineView(false, false, false, true);
    // Only the Apple ID is trimmed; the password is sent as typed.
    const QString appleID = m_ui->accountTextField->text().trimmed();
    const QString password = m_ui->secireTextField->text();
    // An empty field shakes the window, shows its tip and marks that field red, without starting
    // anything.
    if (appleID.isEmpty()) {
        windowShake();
        setLoginFailText(formText("Login_UserNameEmptyTips"), QString());
        showEditStateLineView(true, false, true, false);
        log("UserName is Empty");
        return;
    }
    if (password.isEmpty()) {
        windowShake();
        setLoginFailText(formText("Login_PasswordEmptyTips"), QString());
        showEditStateLineView(false, true, true, false);
        log("Password is Empty");
        return;
    }
    // The button turns busy before the duplicate check, so the failure path's endBusy must clear
    // it.
    m_ui->loginButton->loadAnimation();
    m_ui->loginButton->setIsLogining(true);
    m_ui->loginButton->update();
    // An rp account skips the duplicate check.
    if (!m_isRpAccount) {
        // Any linked cloud key equal to the Apple ID (trimmed, ignoring case) fails with 14.
        for (const QString& linked : CLXCloudManager::singleton().cloudManagerDic().keys()) {
            if (isSameAppleID(linked, appleID)) {
                log("account is repeat");
                driveLogInFail(14);
                return;
            }
        }
    }
    startSignIn(appleID, password);
}

void CLXiCloudLoginWindowController::startSignIn(const QString& appleID, const QString& password)
{
    std::shared_ptr<CLXBaseManager> hubManager;
    const auto& managers = CLXCloudManager::singleton().cloudManagerDic();
    for (auto it = managers.cbegin(); it != managers.cend(); ++it) {
        // With several matches the last wins. Outside the rp case signIniCloud has already stopped
        // on any matching key, so a hub manager is reused only there.
        if (isSameAppleID(it.key(), appleID) && dynamic_cast<CLXiCloudSignIn*>(it.value().get()))
            hubManager = it.value();
    }
    // The attempt before this one ends here.
    if (CLXiCloudSignIn* previous = signIn())
        previous->cancelSignIn();
    // Dropped before the new manager is set, so signIn() never returns the old one afterwards.
    m_iCloudDriveManager.reset();
    if (hubManager) {
        log("start iCloud login1");
        m_iCloudDriveManager = hubManager;
        // The reused manager reports to this window through m_reports.
        signIn()->loginiCloudDriveWithUserID(appleID, password, m_reports);
        return;
    }
    log("start iCloud login2");
    m_iCloudDriveManager = CLXCloudManager::makeICloudManager(appleID, password, m_reports);
    // A manager that is null or not a CLXiCloudSignIn is dropped and fails with 16.
    if (!signIn()) {
        m_iCloudDriveManager.reset();
        driveLogInFail(16);
    }
}

CLXiCloudSignIn* CLXiCloudLoginWindowController::signIn() const
{
    // Null when there is no manager or it is not an iCloud sign-in.
    return dynamic_cast<CLXiCloudSignIn*>(m_iCloudDriveManager.get());
}

bool CLXiCloudLoginWindowController::isSameAppleID(const QString& a, const QString& b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// ---------------------------------------------------------------- the code

void CLXiCloudLoginWindowController::iCloudDriveNeedsTwoCertification()
{
    log("enter iCloudDoubleVerification");
    // The sign-in button ends busy, and the code page is reset, shown and focused on box 1.
    endBusy(m_ui->loginButton);
    configDoubleVerificationView();
    m_ui->contentBox->setCurrentWidget(m_ui->iCloudDoubleVerificationView);
    focusCodeBox(1);
}

void CLXiCloudLoginWindowController::doSecondVerification()
{
    // Ignored while a code is being checked.
    if (m_ui->verificationButton->isLogining())
        return;
    m_ui->verificationFailLabel->hide();
    QString code;
    bool complete = true;
    // All six boxes must be filled; the code is joined in tag order.
    for (const CLXCodeTextField* box : m_codeBoxes) {
        complete = complete && !box->text().isEmpty();
        code += box->text();
    }
    if (!complete) {
        windowShake();
        showVerificationFail(formText("faGoogleControl_Description_Tips"));
        return;
    }
    CLXiCloudSignIn* session = signIn();
    // Without a session nothing is sent and the button stays idle.
    if (!session)
        return;
    m_ui->verificationButton->loadAnimation();
    m_ui->verificationButton->setIsLogining(true);
    m_ui->verificationButton->update();
    log("start doubleVerification");
    // The result comes back through the reports, as success or driveLogInFail.
    session->setTwoCodeID(code);
}

void CLXiCloudLoginWindowController::chooseOtherMethod()
{
    m_ui->verificationBtn->hide();
    // The three links side by side in the middle, a short upright line between neighbours.
    QWidget* panel = m_ui->twoCodeHelpView;
    const QFont font = formFont("Helvetica Neue", 14);
    CLXMyDrawCommonly* const links[] = {m_ui->resendCodeBtn, m_ui->textMeCodeBtn, m_ui->helpBtn};
    CLXWhiteView* const separators[] = {m_ui->firstLineView, m_ui->secondLineView};
    int widths[3];
    // Starts at 2 for the two 1-point separators. Each link is its text width plus 16.
    int total = 2;
    for (int i = 0; i < 3; ++i) {
        widths[i] = int(std::ceil(textWidth(links[i]->titleName(), font))) + 16;
        total += widths[i];
    }
    // For example, widths 60, 80 and 50 give a total of 192. In a 300-wide panel they start at 54,
    // with separators at 114 and 195.
    int x = (panel->width() - total) / 2;
    for (int i = 0; i < 3; ++i) {
        links[i]->setGeometry(x, 0, widths[i], panel->height());
        x += widths[i];
        if (i < 2) {
            separators[i]->setBackgroundColor(formSkin("text_click_normalColor"));
            // Each separator is 20 high and centred vertically.
            separators[i]->setGeometry(x, (panel->height() - 20) / 2, 1, 20);
            x += 1;
        }
    }
    panel->show();
}

void CLXiCloudLoginWindowController::resendBtnDown()
{
    m_ui->verificationFailLabel->hide();
    // Without a session this only hides the failure label.
    if (CLXiCloudSignIn* session = signIn())
        session->resendGetSecurity();
}

void CLXiCloudLoginWindowController::textMeBtnDown()
{
    m_ui->verificationFailLabel->hide();
    if (CLXiCloudSignIn* session = signIn())
        session->resendGetSMSSecurity();
}

void CLXiCloudLoginWindowController::helpBtnDown()
{
    openSecureAddress(formText("iCloudGetDoubleVerificationCodeHelp"));
}

// Links disabled here are enabled again by setLink the next time the code page is set up.
void CLXiCloudLoginWindowController::withGetSecurity(qint64 status)
{
    // 202: a new code is on its way; anything else and the link is of no more use.
    if (status != 202)
        m_ui->resendCodeBtn->setEnabled(false);
}

void CLXiCloudLoginWindowController::withGetSMSSecurity(qint64 status)
{
    // The text-message request counts as sent only on 200.
    if (status != 200)
        m_ui->textMeCodeBtn->setEnabled(false);
}

// ---------------------------------------------------------------- outcomes

QString CLXiCloudLoginWindowController::failureText(qint32 code)
{
    // 14 and 16 come from this window's own checks; the other codes come from the manager. Any
    // code not listed gets the general failure text.
    switch (code) {
    case 4: return formText("iCloudLogin_View_Tips2");
    case 10: return formText("iCloud_id_4");
    case 11: return formText("iCloudLogin_View_codeTips3");
    case 12: {
        QString locked = formText("iCloudLogin_View_Account_Locked");
        // The first "%@" becomes the unlock text; without it, the text is used as is.
        const qsizetype at = locked.indexOf(QLatin1String("%@"));
        if (at >= 0)
            locked.replace(at, 2, formText("iCloudLogin_View_Account_UnLockText"));
        return locked;
    }
    case 14: return formText("iCloudLogin_AccountRepeat_Text");
    case 16: return formText("activate_error_unknown");
    default: return formText("iCloudLogin_View_Login_Fail");
    }
}

void CLXiCloudLoginWindowController::endBusy(CLXLoginButton* button)
{
    button->endAnimation();
    button->setIsLogining(false);
    // Resets the title to the sign-in text on either button.
    button->setButtonTitle(formText("Login_Signin_Button"));
    button->update();
}

void CLXiCloudLoginWindowController::driveLogInFail(qint32 code)
{
    // A failure updates both pages, whichever is showing.
    const QString message = failureText(code);
    CLXLogManager::singleton().writeInfoLog(QStringLiteral("login failed : %1").arg(message));
    windowShake();
    endBusy(m_ui->loginButton);
    // The unlock text is passed as the link, so textView can open the unlock page from it.
    setLoginFailText(message, formText("iCloudLogin_View_Account_UnLockText"));
    showEditStateLineView(true, false, true, false);
    endBusy(m_ui->verificationButton);
    showVerificationFail(message);
}

bool CLXiCloudLoginWindowController::textView(CLXCanClickText* view, const QString& link, int)
{
    // Matching is by the link's text; every link click returns true.
    if (view == m_ui->loginFailTextView && link == formText("iCloudLogin_View_Account_UnLockText"))
        openSecureAddress(formText("iCloudLogin_View_Unlock_Accuont_URL"));
    return true;
}

void CLXiCloudLoginWindowController::iCloudLoginSuccessCompleteWithCloudEntity()
{
    log("iCloud login success");
    // Set before closing, so runModal returns true and releaseData leaves the session running.
    m_isSignedIn = true;
    endBusy(m_ui->loginButton);
    endBusy(m_ui->verificationButton);
    closeWindow();
}

void CLXiCloudLoginWindowController::windowShake()
{
    const QRect start = geometry();
    // Small jolts right-down and back; the window rests where it began.
    static constexpr QPoint steps[] = {{4, 4}, {-1, -1}, {4, 4}, {-1, -1}, {4, 4}, {0, 0}};
    // A window deleted before a step fires is not touched.
    QPointer<QWidget> guard(this);
    for (int i = 0; i < 6; ++i) {
        formDeferral()(20 * (i + 1), this, [guard, start, step = steps[i]] {
            if (guard)
                guard->setGeometry(start.translated(step));
        });
    }
}

// ---------------------------------------------------------------- closing

void CLXiCloudLoginWindowController::closeWindow()
{
    // For a shown dialog, closing goes through reject and so through done.
    close();
}

// Overridden so that accept, reject and close all release at once.
void CLXiCloudLoginWindowController::done(int result)
{
    // Closing ends the attempt at once, whatever the opener does next.
    releaseData();
    QDialog::done(result);
}

void CLXiCloudLoginWindowController::releaseData()
{
    // Runs once; later calls from done, runModal or the destructor return here.
    if (m_released)
        return;
    m_released = true;
    // An attempt that did not succeed is cancelled.
    if (CLXiCloudSignIn* session = signIn(); session && !m_isSignedIn)
        session->cancelSignIn();
    m_iCloudDriveManager.reset();
    // With the window's reference gone, the manager's weak hold expires and no more reports
    // arrive.
    m_reports.reset();
    m_observers.removeAll();
    // The typed password does not stay in the field.
    m_ui->secireTextField->clear();
}
