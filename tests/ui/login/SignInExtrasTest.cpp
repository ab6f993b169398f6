// The sign-in screen beyond the plain forms: the two-step code and lock panel, the
// sign-in through the browser, the remembered-account list, the rows' colours while
// the user clicks, tabs and types, a change of language, and the page links.

#include "ui/login/LoginTestSupport.h"
#include "support/TestWait.h"

#include "core/UsageTracker.h"
#include "platform/SecretStore.h"
#include "ui/controls/CLXShadowView.h"
#include "ui/controls/CLXScrollView.h"
#include "ui/controls/CLXCustomTextFiled.h"
#include "ui/controls/CLXGridientButton.h"
#include "ui/login/CLXChooseAccountView.h"
#include "ui/login/CLXOtherLoginbutton.h"
#include "ui/login/CLXSignInAnimations.h"

#include <QScrollArea>
#include <QUrlQuery>

#include <httplib.h>

namespace {

using namespace logintest;

const QColor kNormal() { return SkinPalette("line_windowColor"); }
const QColor kFocus() { return SkinPalette("text_click_normalColor"); }
const QColor kError() { return SkinPalette("signin_error_color"); }

class SignInExtrasTest : public LoginScreenTest {
protected:
    // Signs in with an e-mail and password and waits for the main view.
    void signIn(CLXLoginViewController* s, const QString& email, const QString& password)
    {
        s->accountTextField->setText(email);
        s->secireTextField->setText(password);
        const qsizetype before = delegate.calls.size();
        click(s->signInButton);
        ASSERT_TRUE(waitUntil([&] { return delegate.calls.size() > before; }));
    }
    QList<CLXCodeTextField*> digits(CLXLoginViewController* s) const
    {
        return {s->doubleVerificaFirstNum, s->doubleVerificaSecondNum, s->doubleVerificaThirdNum,
                s->doubleVerificaFourthNum, s->doubleVerificaFifthNum, s->doubleVerificaSixthNum};
    }
    size_t codeSignIns() const { return cloud.requestsTo(".*/auth/login/code$").size(); }
};

TEST_F(SignInExtrasTest, TheCodePanelWalksTheFocusRefusesIncompleteCodesAndSendsTheSixDigitsJoined)
{
    server->addUser("bob@example.com", "secret-pw", "123456");
    CLXLoginViewController* s = open(false);
    s->accountTextField->setText("bob@example.com");
    s->secireTextField->setText("secret-pw");
    click(s->signInButton);
    ASSERT_TRUE(waitUntil([&] { return s->currentPanel() == s->unlockView; }));
    EXPECT_TRUE(g_deferred.empty());
    EXPECT_EQ(QApplication::focusWidget(), s->doubleVerificaFirstNum);

    // Back keeps the address; the next attempt opens the panel again, emptied.
    click(s->backBtn);
    EXPECT_EQ(s->currentPanel(), s->loginView);
    EXPECT_EQ(s->accountTextField->text(), "bob@example.com");
    EXPECT_FALSE(s->isTwoAfc());
    // The remember box is off, so the password is to be typed again.
    EXPECT_TRUE(s->secireTextField->text().isEmpty());
    s->secireTextField->setText("secret-pw");
    click(s->signInButton);
    ASSERT_TRUE(waitUntil([&] { return s->currentPanel() == s->unlockView; }));
    const size_t asked = signInRequests();

    // Each digit moves on; a backspace in an empty box moves back; the first box stays.
    const QList<CLXCodeTextField*> boxes = digits(s);
    for (const char* digit : {"1", "2", "3", "4", "5"})
        QTest::keyClicks(QApplication::focusWidget(), digit);
    EXPECT_EQ(QApplication::focusWidget(), boxes[5]);
    QTest::keyClick(boxes[5], Qt::Key_Backspace);
    EXPECT_EQ(QApplication::focusWidget(), boxes[4]);
    boxes[0]->setFocus();
    QTest::keyClick(boxes[0], Qt::Key_Backspace);
    EXPECT_EQ(QApplication::focusWidget(), boxes[0]);
    boxes[0]->setText("1");
    // Another window's digit boxes never move this screen's focus.
    CLXCodeTextField foreign;
    foreign.setCodeTag(1);
    boxes[2]->setFocus();
    NotificationCenter::defaultCenter().postNotification(CLXCodeTextField::EditCode, &foreign, {},
                                                         QVariantMap{{"codeTag", 1}});
    NotificationCenter::defaultCenter().postNotification(CLXCodeTextField::CodeEnterKey, &foreign);
    EXPECT_EQ(QApplication::focusWidget(), boxes[2]);

    // Five digits, or a letter slipped in by replacing a digit: refused with a shake, nothing sent.
    boxes[2]->selectAll();
    QTest::keyClicks(boxes[2], "a");
    ASSERT_EQ(boxes[2]->text(), "a");
    for (int sixth : {0, 1}) {
        boxes[5]->setText(sixth ? "6" : "");
        click(s->unlockBtn);
        EXPECT_FALSE(s->unlockErrorTextField->isHidden());
        EXPECT_EQ(s->unlockErrorTextField->text(), LocalizedText("faGoogleControl_Description_Tips"));
        EXPECT_EQ(deferredDelays().size(), 6u);
        runDeferred();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(signInRequests(), asked);

    // A wrong code: its text, a shake, the digits as typed.
    boxes[2]->setText("3");
    boxes[5]->setText("7");
    QTest::keyClick(boxes[5], Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !s->unlockErrorTextField->isHidden(); }));
    EXPECT_EQ(s->unlockErrorTextField->text(), LocalizedText("Login_AuthCode_ErrorTips"));
    EXPECT_EQ(boxes[5]->text(), "7");
    EXPECT_EQ(deferredDelays().size(), 6u);
    runDeferred();

    // Return sends the code; a second submit while it runs sends nothing.
    boxes[5]->setText("6");
    QTest::keyClick(boxes[5], Qt::Key_Return);
    click(s->unlockBtn);
    ASSERT_TRUE(waitUntil([&] { return !delegate.calls.isEmpty(); }));
    EXPECT_EQ(delegate.calls, QList<bool>{false});
    EXPECT_EQ(signInRequests(), asked + 2);
    const auto last = cloud.requestsTo(".*/auth/login$").back();
    EXPECT_NE(last.body.find("\"123456\""), std::string::npos);
}

TEST_F(SignInExtrasTest, TheLockPanelComparesWithThisRunsPasswordAndSendsNothing)
{
    CLXLoginViewController* s = open(false);
    signIn(s, "ann@example.com", "secret-pw");
    s->addLoginViewOrUnlockView(false);
    EXPECT_EQ(QApplication::focusWidget(), s->unlockPasswordTextFiled);
    const size_t requests = cloud.requests().size();
    struct Case {
        QString typed;
        const char* key;
    } cases[] = {
        {"", "Login_PasswordEmptyTips"},
        {QString(33, QChar('s')), "Login_PassLenghtMaxTips"},
        {"secret-pX", "Lock_View_ErrorTips"},
        {"s", "Lock_View_ErrorTips"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        s->unlockPasswordTextFiled->setText(c.typed);
        click(s->unlockBtn);
        EXPECT_FALSE(s->unlockErrorTextField->isHidden());
        EXPECT_EQ(s->unlockErrorTextField->text(), LocalizedText(c.key));
        EXPECT_NE(s->unlockErrorTextField->text(), c.key);
        EXPECT_EQ(s->unlockLineView->backgroundColor(), kError());
        EXPECT_EQ(deferredDelays().size(), 6u);
        runDeferred();
    }
    // Typing clears the error; Return in the field unlocks with the right password.
    s->unlockPasswordTextFiled->clear();
    QTest::keyClicks(s->unlockPasswordTextFiled, "secret-pw");
    EXPECT_TRUE(s->unlockErrorTextField->isHidden());
    EXPECT_EQ(s->unlockLineView->backgroundColor(), kFocus());
    QTest::keyClick(s->unlockPasswordTextFiled, Qt::Key_Return);
    EXPECT_EQ(delegate.calls, (QList<bool>{false, true}));
    QCoreApplication::processEvents();
    EXPECT_EQ(cloud.requests().size(), requests);
}

// ---- Sign-in through the browser

TEST_F(SignInExtrasTest, ABrowserSignInShowsTheWaitingPanelThenTheMainViewWithoutLockOrRememberedRow)
{
    server->setBrowserSignInUser("ann@example.com");
    fakecloud::Fault held;
    held.passThrough = true;
    held.delay = std::chrono::milliseconds(1500);
    cloud.injectFault("POST", ".*/auth/login/code$", held);
    CLXLoginViewController* s = open(false);
    click(s->googleBtn);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(QUrl(opened[0]).path().endsWith("/signin/auth/google")) << opened[0].toStdString();
    EXPECT_EQ(QUrlQuery(QUrl(opened[0])).queryItemValue("app"), "drive-mac");
    EXPECT_EQ(QUrlQuery(QUrl(opened[0])).queryItemValue("state").size(), 32);
    EXPECT_EQ(s->thirdName(), "google");
    ASSERT_TRUE(waitUntil([&] { return s->currentPanel() == s->otherLoginView; }));
    EXPECT_TRUE(s->isOtherLogin());
    EXPECT_FALSE(s->otherLoginAnimationView->dotLayers().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !delegate.calls.isEmpty(); }));
    EXPECT_EQ(delegate.calls, QList<bool>{false});
    EXPECT_FALSE(s->isOtherLogin());
    EXPECT_TRUE(s->otherLoginAnimationView->dotLayers().isEmpty());
    EXPECT_TRUE(CLXCloudManager::singleton().isThirdLogin());
    CLXCreateAccountTable table;
    table.selectAccountDatail();
    EXPECT_TRUE(table.accountArray().isEmpty());

    // An e-mail sign-in afterwards offers the lock again.
    CLXCloudManager::singleton().logoutAccount();
    s->addLoginViewOrUnlockView(true);
    signIn(s, "ann@example.com", "secret-pw");
    EXPECT_FALSE(CLXCloudManager::singleton().isThirdLogin());
}

TEST_F(SignInExtrasTest, ARefusedBrowserCodeShowsTheFailurePanelWhoseLinkTriesTheSameServiceAgain)
{
    server->setBrowserSignInUser("ann@example.com");
    fakecloud::Fault refused;
    refused.status = 422;
    refused.body = R"({"message":"The given data was invalid.","errors":{"code":["The code is invalid."]}})";
    cloud.injectFault("POST", ".*/auth/login/code$", refused);
    CLXLoginViewController* s = open(false);
    click(s->facebookBtn);
    ASSERT_TRUE(waitUntil([&] { return s->currentPanel() == s->otherLoginFailedView; }));
    EXPECT_FALSE(s->isOtherLogin());
    EXPECT_TRUE(s->otherLoginAnimationView->dotLayers().isEmpty());
    EXPECT_TRUE(delegate.calls.isEmpty());

    clickLink(s->otherFailedText, LocalizedText("LoginView_ThirdPartLoginFailed1"));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(QUrl(opened[1]).path().endsWith("/signin/auth/facebook"));
    // A new flow, with a state of its own.
    EXPECT_NE(QUrlQuery(QUrl(opened[1])).queryItemValue("state"), QUrlQuery(QUrl(opened[0])).queryItemValue("state"));
    ASSERT_TRUE(waitUntil([&] { return !delegate.calls.isEmpty(); }));

    // Back from a failure returns to the form on show.
    CLXCloudManager::singleton().logoutAccount();
    s->addLoginViewOrUnlockView(true);
    cloud.injectFault("POST", ".*/auth/login/code$", refused);
    click(s->tiwtterBtn);
    ASSERT_TRUE(waitUntil([&] { return s->currentPanel() == s->otherLoginFailedView; }));
    click(s->otherLoginFailedButton);
    EXPECT_EQ(s->currentPanel(), s->loginView);
    EXPECT_TRUE(s->isLoginView());
}

TEST_F(SignInExtrasTest, CancelEndsTheBrowserSignInSignedOutAndTheNextEmailSignInCompletes)
{
    server->setBrowserSignInUser("ann@example.com");
    fakecloud::Fault held;
    held.passThrough = true;
    held.delay = std::chrono::milliseconds(1500);
    cloud.injectFault("POST", ".*/auth/login/code$", held);
    int signOuts = 0;
    NotificationObservers observers;
    observers.add(CloudHubNotification::AccountLogoutSuccessed, [&](const Notification&) { ++signOuts; });
    CLXLoginViewController* s = open(false);
    click(s->googleBtn);
    ASSERT_TRUE(waitUntil([&] { return s->currentPanel() == s->otherLoginView; }));
    click(s->otherLoginCancelButton);
    EXPECT_EQ(s->currentPanel(), s->loginView);
    EXPECT_FALSE(s->isOtherLogin());
    ASSERT_TRUE(waitUntil([&] { return signOuts == 1; }));
    QTest::qWait(50);
    EXPECT_TRUE(delegate.calls.isEmpty());

    // The flag the cancel set is gone, so this sign-in is reported, not turned into a sign-out.
    signIn(s, "ann@example.com", "secret-pw");
    EXPECT_EQ(delegate.calls, QList<bool>{false});

    // A cancel whose code is then refused leaves no flag behind either.
    CLXCloudManager::singleton().logoutAccount();
    s->addLoginViewOrUnlockView(true);
    fakecloud::Fault refused;
    refused.status = 422;
    refused.delay = std::chrono::milliseconds(1500);
    refused.body = R"({"message":"The code is invalid."})";
    cloud.injectFault("POST", ".*/auth/login/code$", refused);
    click(s->googleBtn);
    ASSERT_TRUE(waitUntil([&] { return s->currentPanel() == s->otherLoginView; }));
    click(s->otherLoginCancelButton);
    ASSERT_TRUE(waitUntil([&] { return s->currentPanel() == s->otherLoginFailedView; }));
    click(s->otherLoginFailedButton);
    signIn(s, "ann@example.com", "secret-pw");
    EXPECT_EQ(delegate.calls, (QList<bool>{false, false}));
}

TEST_F(SignInExtrasTest, ASecondClickOnAServiceReplacesTheEarlierWait)
{
    visitPages = false;
    CLXLoginViewController* s = open(false);
    BrowserCallbackListener& listener = CLXCloudManager::singleton().driveManager()->callbackListener();
    click(s->googleBtn);
    click(s->tiwtterBtn);
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(listener.pendingCount(BrowserCallbackListener::Action::User), 1);
    EXPECT_EQ(s->thirdName(), "twitter");
    // An e-mail sign-in ends the wait left behind, without a report.
    int failures = 0;
    NotificationObservers observers;
    observers.add(CloudHubNotification::ThirdAccountLoginErrored, [&](const Notification&) { ++failures; });
    signIn(s, "ann@example.com", "secret-pw");
    EXPECT_EQ(listener.pendingCount(BrowserCallbackListener::Action::User), 0);
    EXPECT_EQ(failures, 0);
}

// ---- Remembered accounts

TEST_F(SignInExtrasTest, TheListIsSizedByItsAccountsAndAPressAnywhereClosesItAFifthOfASecondLater)
{
    const struct {
        int accounts, holderHeight;
    } cases[] = {{2, 90}, {4, 170}, {6, 170}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.accounts);
        forgetAllAccounts();
        {
            CLXCreateAccountTable table;
            for (int i = 0; i < c.accounts; ++i)
                table.createSqlite(QStringLiteral("user%1@example.com").arg(i), QString(), 100 + i, false);
        }
        CLXLoginViewController* s = open(false);
        click(s->accoutChooseBtn);
        CLXChooseAccountView* list = s->chooseAccountList();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(s->chooseAccountView->height(), c.holderHeight);
        EXPECT_EQ(s->chooseAccountView->parentWidget(), s->loginView);
        // Its top edge 2 points above the bottom of the e-mail row's line.
        const QPoint lineBottom = s->oneLineView->mapTo(s->loginView, QPoint(0, s->oneLineView->height()));
        EXPECT_EQ(s->chooseAccountView->y(), lineBottom.y() - 2);
        EXPECT_EQ(list->height(), 40 * c.accounts + 10);
        EXPECT_EQ(list->width(), s->chooseAccountView->width() - 10);
        const QList<CLXAccountItemView*> rows = list->rows();
        ASSERT_EQ(rows.size(), c.accounts);
        for (int i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i]->geometry(), QRect(0, 5 + 40 * i, list->width(), 40));
            EXPECT_EQ(rows[i]->accountEntity().account, QStringLiteral("user%1@example.com").arg(c.accounts - 1 - i));
        }
        // A press elsewhere closes it 0.2 s later.
        NotificationCenter::defaultCenter().postNotification("Global_MouseDown");
        EXPECT_EQ(deferredDelays(), std::vector<int>{200});
        EXPECT_TRUE(s->chooseAccountView->isVisible());
        runDeferred();
        EXPECT_FALSE(s->chooseAccountView->isVisible());
    }
}

TEST_F(SignInExtrasTest, ChoosingFillsTheFormAndForgettingRefillsFromTheNewestAndDropsTheSecret)
{
    {
        CLXCreateAccountTable table;
        table.createSqlite("old@example.com", *StringExtension::AES256EncryptWithKey("old-secret", "old@example.com"), 100, true);
        table.createSqlite("mid@example.com", QString(), 200, false);
        table.createSqlite("new@example.com", *StringExtension::AES256EncryptWithKey("new-secret", "new@example.com"), 300, true);
    }
    CLXLoginViewController* s = open(false);
    ASSERT_EQ(s->accountTextField->text(), "new@example.com");
    s->loginAccountErrorLable->setText("stale");
    s->loginAccountErrorLable->show();
    s->oneLineView->setBackgroundColor(kError());

    // Pressed on the third row and released outside it: still chosen, the list closes at once.
    click(s->accoutChooseBtn);
    CLXAccountItemView* oldRow = s->chooseAccountList()->rows().at(2);
    ASSERT_EQ(oldRow->accountEntity().account, "old@example.com");
    uitest::press(oldRow, QPoint(20, 20));
    EXPECT_EQ(oldRow->buttonType(), MouseState::Down);
    uitest::release(oldRow, QPoint(20, 90));
    EXPECT_FALSE(s->chooseAccountView->isVisible());
    EXPECT_EQ(s->accountTextField->text(), "old@example.com");
    EXPECT_EQ(s->secireTextField->text(), "old-secret");
    EXPECT_EQ(s->checkButton->state(), 1);
    EXPECT_EQ(QApplication::focusWidget(), s->secireTextField);
    EXPECT_EQ(s->oneLineView->backgroundColor(), kNormal());
    EXPECT_TRUE(s->loginAccountErrorLable->text().isEmpty());

    click(s->accoutChooseBtn);
    click(s->chooseAccountList()->rows().at(1));
    EXPECT_EQ(s->accountTextField->text(), "mid@example.com");
    EXPECT_TRUE(s->secireTextField->text().isEmpty());
    EXPECT_EQ(s->checkButton->state(), 0);

    // Forgetting the newest: the next newest fills the form, the secret goes with the row.
    click(s->accoutChooseBtn);
    click(s->chooseAccountList()->rows().at(0)->closeButton());
    EXPECT_EQ(s->accountTextField->text(), "mid@example.com");
    EXPECT_EQ(s->checkButton->state(), 0);
    CLXCreateAccountTable table;
    table.selectAccountDatail();
    ASSERT_EQ(table.accountArray().size(), 2);
    EXPECT_EQ(table.accountArray()[0].account, "mid@example.com");
    // Each opening shows the table as it is now.
    click(s->accoutChooseBtn);
    ASSERT_EQ(s->chooseAccountList()->rows().size(), 2);
    EXPECT_EQ(s->chooseAccountView->height(), 90);
    click(s->chooseAccountList()->rows().at(1)->closeButton());
    EXPECT_EQ(s->accountTextField->text(), "mid@example.com");
    click(s->chooseAccountList()->rows().at(0)->closeButton());
    EXPECT_TRUE(s->accoutChooseBtn->isHidden());
    EXPECT_TRUE(s->accountTextField->text().isEmpty());
    EXPECT_TRUE(s->secireTextField->text().isEmpty());
    table.selectAccountDatail();
    EXPECT_TRUE(table.accountArray().isEmpty());
    EXPECT_FALSE(SecretStore::secret(QStringLiteral("remembered-account:new@example.com")).has_value());
}

// ---- Rows: focus and error colours

TEST_F(SignInExtrasTest, EachRowReactsToPressTabAndTypingWithItsColourAndLabel)
{
    CLXLoginViewController* s = open(false);
    struct Row {
        QLineEdit* field;
        CLXWhiteView* line;
        QLabel* label;
    };
    const Row email{s->accountTextField, s->oneLineView, s->loginAccountErrorLable};
    const Row password{s->secireTextField, s->twoLineView, s->loginPwdErrorLable};
    auto tabFrom = [](QLineEdit* field) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Tab);
    };

    // Press: this row takes the focus colour, the other the normal one.
    uitest::press(email.field, QPoint(5, 5));
    EXPECT_EQ(email.line->backgroundColor(), kFocus());
    EXPECT_EQ(password.line->backgroundColor(), kNormal());
    uitest::release(email.field, QPoint(5, 5));

    // Tab with an empty or a bad value: focus moves on; a bad one shows its text without a shake.
    const struct {
        const Row* from;
        QString value;
        const char* key; // nullptr: no error
    } tabs[] = {
        {&email, "", nullptr},
        {&email, "not-an-address", "Login_UserNameValidTips"},
        {&password, "12345", "Login_LenghtTips"},
        {&password, QString(33, QChar('x')), "Login_PassLenghtMaxTips"},
        {&password, "secret-pw", nullptr},
    };
    for (const auto& t : tabs) {
        SCOPED_TRACE(t.value.toStdString());
        const Row* to = t.from == &email ? &password : &email;
        t.from->label->hide();
        t.from->line->setBackgroundColor(kNormal());
        to->line->setBackgroundColor(kNormal());
        t.from->field->setText(t.value);
        tabFrom(t.from->field);
        EXPECT_EQ(QApplication::focusWidget(), to->field);
        EXPECT_EQ(to->line->backgroundColor(), kFocus());
        EXPECT_EQ(t.from->line->backgroundColor(), t.key ? kError() : kNormal());
        EXPECT_EQ(t.from->label->isHidden(), t.key == nullptr);
        if (t.key)
            EXPECT_EQ(t.from->label->text(), LocalizedText(t.key));
        EXPECT_TRUE(g_deferred.empty());
    }

    // A row in error keeps its colour when pressed or passed by Tab; typing clears it.
    password.field->setText("123");
    tabFrom(password.field);
    ASSERT_EQ(password.line->backgroundColor(), kError());
    uitest::press(password.field, QPoint(5, 5));
    uitest::release(password.field, QPoint(5, 5));
    EXPECT_EQ(password.line->backgroundColor(), kError());
    tabFrom(email.field);
    EXPECT_EQ(password.line->backgroundColor(), kError());
    QTest::keyClicks(password.field, "4");
    EXPECT_EQ(password.line->backgroundColor(), kFocus());
    EXPECT_TRUE(password.label->isHidden());

    // The sign-in address loses outer blanks as typed, the inner ones stay.
    email.field->clear();
    email.field->setFocus();
    QTest::keyClicks(email.field, " ann@example.com ");
    EXPECT_EQ(email.field->text(), "ann@example.com");
    email.field->setCursorPosition(3);
    QTest::keyClicks(email.field, " ");
    EXPECT_EQ(email.field->text(), "ann @example.com");

    // The sign-up form: its address keeps blanks, Tab cycles through the visible twins,
    // a differing confirmation shows its text, two empty ones nothing.
    clickLink(s->botTextView, LocalizedText("Login_Signup_SwitchButton_RegistryTxt"));
    s->rigAccountTextField->setFocus();
    QTest::keyClicks(s->rigAccountTextField, " bo");
    EXPECT_EQ(s->rigAccountTextField->text(), " bo");
    tabFrom(s->rigAccountTextField);
    EXPECT_EQ(QApplication::focusWidget(), s->rigSecireTextField);
    EXPECT_EQ(s->accountError->text(), LocalizedText("Login_EmailValidTips"));
    EXPECT_EQ(s->rigOneLineView->backgroundColor(), kError());
    EXPECT_EQ(s->rigThreeLineView->backgroundColor(), kNormal());
    tabFrom(s->rigSecireTextField);
    EXPECT_EQ(QApplication::focusWidget(), s->rigConfirmSecireTextField);
    EXPECT_TRUE(s->passwordVerificationError->isHidden());
    tabFrom(s->rigConfirmSecireTextField);
    EXPECT_TRUE(s->passwordVerificationError->isHidden());
    EXPECT_EQ(QApplication::focusWidget(), s->rigAccountTextField);
    click(s->rigSecireDisplayTextBtn);
    QTest::keyClicks(s->rigPwdSecireTextField, "brand-new-pw");
    EXPECT_EQ(s->rigSecireTextField->text(), "brand-new-pw");
    s->rigConfirmSecireTextField->setText("brand-new-pX");
    tabFrom(s->rigAccountTextField);
    EXPECT_EQ(QApplication::focusWidget(), s->rigPwdSecireTextField);
    tabFrom(s->rigPwdSecireTextField);
    EXPECT_EQ(QApplication::focusWidget(), s->rigConfirmSecireTextField);
    tabFrom(s->rigConfirmSecireTextField);
    EXPECT_EQ(s->passwordVerificationError->text(), LocalizedText("Login_PasswordComfirmErrorTips"));
    EXPECT_EQ(s->rigThreeLineView->backgroundColor(), kError());
}

// ---- Language

TEST_F(SignInExtrasTest, ALanguageChangeRewordsTheScreenOnShowButKeepsErrorsAndTheLockTexts)
{
    auto change = [](const char* language) {
        UserDefaults::standard().setObject("AppleLanguages", QStringList{language});
        NotificationCenter::defaultCenter().postNotification("change_all_language");
    };
    // The sign-up form stays on show; its switch line and texts are German.
    CLXLoginViewController* s = open(true);
    const QString englishCreate = LocalizedText("Login_Signup_Button");
    const QString englishForgot = LocalizedText("Login_Signin_PassForgot");
    const QString englishUnlock = LocalizedText("Lock_View_Button");
    s->rigAccountTextField->setText("bad@");
    s->createAccount();
    runDeferred();
    const QString englishError = s->accountError->text();
    const int promptWidth = s->otherPromptView->width();
    change("de");
    // Queued: nothing changes while the notification is delivered.
    EXPECT_EQ(s->createButton->buttonTitle(), englishCreate);
    ASSERT_TRUE(waitUntil([&] { return s->createButton->buttonTitle() == LocalizedText("Login_Signup_Button"); }));
    EXPECT_EQ(s->currentPanel(), s->rigistrationView);
    EXPECT_TRUE(s->botTextView->toPlainText().endsWith(LocalizedText("Login_Signup_SwitchButton_LoginTxt")));
    EXPECT_EQ(s->rigAccountTextField->placeholderText(), LocalizedText("Login_Signup_Email"));
    EXPECT_EQ(s->accountError->text(), englishError);
    EXPECT_NE(s->otherPromptView->width(), promptWidth);
    EXPECT_LE(std::abs(2 * s->otherPromptView->x() + s->otherPromptView->width() - s->rigistrationView->width()), 1);

    // Mid sign-in the dots keep running; the new title shows when the attempt ends.
    change("en");
    QCoreApplication::processEvents();
    clickLink(s->botTextView, LocalizedText("Login_Signup_SwitchButton_LoginTxt"));
    fakecloud::Fault held;
    held.passThrough = true;
    held.delay = std::chrono::milliseconds(1500);
    cloud.injectFault("POST", ".*/auth/login$", held);
    s->accountTextField->setText("ann@example.com");
    s->secireTextField->setText("secret-pw");
    click(s->signInButton);
    change("de");
    ASSERT_TRUE(waitUntil([&] { return s->signInButton->buttonTitle() == LocalizedText("Login_Signin_Button"); }));
    EXPECT_TRUE(s->signInButton->isLogining());
    ASSERT_TRUE(waitUntil([&] { return !delegate.calls.isEmpty(); }));

    // The lock panel keeps its own texts: it never turns into the code page.
    change("en");
    QCoreApplication::processEvents();
    s->addLoginViewOrUnlockView(false);
    const QString lockTitle = s->titleTextField->text();
    change("de");
    ASSERT_TRUE(waitUntil([&] { return s->unlockPasswordTextFiled->placeholderText() == LocalizedText("Login_Signin_UserPassword"); }));
    EXPECT_EQ(s->titleTextField->text(), lockTitle);
    EXPECT_EQ(s->notReceiveCode->toPlainText(), englishForgot);
    EXPECT_EQ(s->unlockBtn->buttonTitle(), englishUnlock);
    // Entered again, the lock panel speaks the new language.
    s->addLoginViewOrUnlockView(false);
    EXPECT_EQ(s->titleTextField->text(), LocalizedText("Lock_View_Title"));
    change("en");
    QCoreApplication::processEvents();
}

// ---- Links

TEST_F(SignInExtrasTest, LinksOpenTheirPagesOnTheConfiguredSiteAndForgotPasswordIsCounted)
{
    visitPages = false;
    CLXLoginViewController* s = open(true);
    const QString site = Endpoints::signInPage();
    const struct {
        const char* link;
        QString address;
    } consent[] = {{"Login_Signin_Privacy1", site + "/terms"},
                   {"Login_Signin_Privacy2", site + "/privacy"},
                   {"Login_Signin_Privacy3", site + "/cookies"}};
    for (const auto& c : consent) {
        opened.clear();
        clickLink(s->rigWarningTextView, LocalizedText(c.link));
        EXPECT_EQ(opened, QStringList{c.address});
    }
    // The emulator serves every page the program links to.
    for (const char* path : {"/terms", "/privacy", "/cookies", "/account/password/reset", "/account/password"}) {
        httplib::Client client(cloud.baseUrl());
        const auto reply = client.Get((QUrl(site).path() + path).toStdString());
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200) << path;
    }

    // Forgot password: the page and the usage event 4/12.
    opened.clear();
    clickLink(s->botTextView, LocalizedText("Login_Signup_SwitchButton_LoginTxt"));
    click(s->forgetButton);
    EXPECT_EQ(opened, QStringList{site + "/account/password/reset"});
    EXPECT_TRUE(waitUntil([&] {
            for (const auto& hit : cloud.requestsTo("/analytics/collect"))
                if (hit.param("ec") == "Forgot" && hit.param("ea") == "Click Forgot")
                    return true;
            return false;
        }));

    // The code page's link, with no account token yet, opens the plain address.
    server->addUser("bob@example.com", "secret-pw", "123456");
    s->accountTextField->setText("bob@example.com");
    s->secireTextField->setText("secret-pw");
    click(s->signInButton);
    ASSERT_TRUE(waitUntil([&] { return s->currentPanel() == s->unlockView; }));
    opened.clear();
    clickLink(s->notReceiveCode, LocalizedText("iCloudLogin_View_NotReceiveCode"));
    EXPECT_EQ(opened, QStringList{site + "/account/password"});
    // Signed in, it goes through the signed-in address.
    for (CLXCodeTextField* box : digits(s))
        box->setText(QString::number(box->codeTag()));
    click(s->unlockBtn);
    ASSERT_TRUE(waitUntil([&] { return !delegate.calls.isEmpty(); }));
    opened.clear();
    s->textView(s->notReceiveCode, LocalizedText("iCloudLogin_View_NotReceiveCode"), 0);
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_TRUE(opened[0].startsWith(site + "/auto_login?ticket=")) << opened[0].toStdString();
}

} // namespace
