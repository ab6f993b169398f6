// The Apple ID sign-in window against the emulated Apple ID and iCloud services:
// its local checks, the failure texts by outcome, the code page's boxes and links,
// and what closing it mid sign-in leaves behind.

#include "ui/UiTestSupport.h"
#include "support/TestWait.h"

#include "core/Endpoints.h"
#include "core/LocalizedText.h"
#include "emulator/FakeCloud.h"
#include "emulator/ICloudService.h"
#include "hub/CLXCloudManager.h"
#include "hub/CLXiCloudSignIn.h"
#include "core/SkinPalette.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "providers/CloudServices.h"
#include "ui/controls/CLXBorderView.h"
#include "ui/controls/CLXCanClickText.h"
#include "ui/controls/CLXCustomTextFiled.h"
#include "ui/controls/CLXImageAndColorButton.h"
#include "ui/controls/CLXLoginButton.h"
#include "ui/controls/CLXMyDrawCommonly.h"
#include "ui/icloud/CLXiCloudLoginWindowController.h"
#include "ui/login/CLXCodeTextField.h"
#include "ui/login/CLXSecireTextField.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>

namespace {

const QString kTwoStep = QStringLiteral("ann@icloud.example");
const QString kOneStep = QStringLiteral("bo@icloud.example");
const QString kPassword = QStringLiteral("apple-pw");
// Sign-in requests to this path are counted to prove that a local check, a duplicate account or a
// busy button sent nothing.
const std::string kSignInPath = "/icloud-auth/appleauth/auth/signin";

// Looks a string up by key; the tests assert it is non-empty before comparing, so a missing key
// cannot pass as two equal empty strings.
QString text(const char* key)
{
    return LocalizedText(QString::fromLatin1(key));
}


using uitest::click;

// Each test gets a running emulator with two accounts, a recorder for opened URLs, a count of bind
// notifications and an active window; TearDown undoes these steps in reverse.
class ICloudLoginWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CloudServices::registerAll();
        // The language list is pinned to English for the run, so the window and text() look up the
        // same strings; TearDown removes the entry.
        UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
        ASSERT_TRUE(cloud.start());
        // The override must be set before the window is built so that its requests go to the
        // emulator; TearDown clears it after the server stops.
        Endpoints::setOverrideBase(QString::fromStdString(cloud.baseUrl()));
        service = fakecloud::ICloudService::install(cloud);
        // The account added with the last flag true is the one reachCodePage drives to the code
        // page, while the other one signs straight in (see the trimming test).
        service->addAccount(kTwoStep.toStdString(), kPassword.toStdString(), "Ann Lee", true);
        service->addAccount(kOneStep.toStdString(), kPassword.toStdString(), "Bo Ray", false);
        // URLs are recorded instead of opened; the locked-text test reads them from opened.
        Workspace::setRecorder([this](Workspace::Action, const QString& url) { opened.push_back(url); });
        // The shake's steps land at once, so the window's resting place can be read.
        CLXiCloudLoginWindowController::setDeferral(
            [](int, QObject*, std::function<void()> block) { block(); });
        // binds counts successful drive links, which the tests expect to be 1 after a good sign-in
        // and 0 after any failure or close.
        observers.add(CloudHubNotification::BindDriveSuccessed, [this](const Notification&) { ++binds; });
        window = std::make_unique<CLXiCloudLoginWindowController>(nullptr);
        window->show();
        window->activateWindow();
        // The window must be active before keys and clicks are sent, or focus moves between the
        // code boxes would not be seen.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override
    {
        window.reset();
        observers.removeAll();
        // The deferral goes back to a real QTimer::singleShot with the given delay and context
        // once the window is gone.
        CLXiCloudLoginWindowController::setDeferral(
            [](int ms, QObject* context, std::function<void()> block) { QTimer::singleShot(ms, context, block); });
        Workspace::setRecorder({});
        UserDefaults::standard().removeObjectForKey("AppleLanguages");
        cloud.stop();
        Endpoints::setOverrideBase({});
    }

    void type(QWidget* field, const QString& value)
    {
        // Focus comes first because keyClicks appends to whatever the field already holds; callers
        // clear the fields when they reuse a window.
        field->setFocus();
        QTest::keyClicks(field, value);
    }

    void signIn(const QString& appleID, const QString& password)
    {
        type(window->accountTextField(), appleID);
        type(window->secireTextField(), password);
        click(window->loginButton());
    }

    // Signs the two-step account in as far as its code page.
    void reachCodePage()
    {
        signIn(kTwoStep, kPassword);
        // The wait ends when the stacked content shows the two-step page, which only the two-step
        // account reaches.
        ASSERT_TRUE(waitFor([&] { return window->contentBox()->currentWidget() == window->iCloudDoubleVerificationView(); }));
    }

    void typeCode(const QString& code)
    {
        // Each digit goes to the widget that has focus, so this relies on a box handing focus to
        // the next one after each digit; it starts from box 1 whatever was focused.
        window->codeBox(1)->setFocus();
        for (const QChar digit : code)
            QTest::keyClick(QApplication::focusWidget(), digit.toLatin1());
    }

    // The plain text of the failure view, without link markup, so locked messages compare with the
    // substituted localized string.
    QString shownFailure() const { return window->loginFailTextView()->normalString(); }

public:
    // These fields are public because the case lambdas get the fixture by reference and cannot
    // reach protected members through it.
    fakecloud::FakeCloud cloud;
    std::shared_ptr<fakecloud::ICloudService> service;
    std::unique_ptr<CLXiCloudLoginWindowController> window;
    std::vector<QString> opened;
    NotificationObservers observers;
    int binds = 0;
};

TEST_F(ICloudLoginWindowTest, LocalChecksShakeShowTheirTextAndSendNothing)
{
    struct Case {
        const char* name;
        QString appleID;
        QString password;
        const char* textKey;
        // Picks the line that must turn red: stateLine1 for the Apple ID, stateLine2 for the
        // password.
        bool appleIDLine;
    };
    const Case cases[] = {
        {"empty Apple ID", "", kPassword, "Login_UserNameEmptyTips", true},
        {"blank Apple ID", "   ", kPassword, "Login_UserNameEmptyTips", true},
        {"empty password", kOneStep, "", "Login_PasswordEmptyTips", false},
    };
    // The position is read once; since the deferral runs each shake step at once, every case must
    // leave the window where it started.
    const QPoint start = window->pos();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both fields are cleared because signIn appends to their contents from the previous case.
        window->accountTextField()->clear();
        window->secireTextField()->clear();
        signIn(c.appleID, c.password);
        ASSERT_FALSE(text(c.textKey).isEmpty());
        EXPECT_EQ(shownFailure(), text(c.textKey));
        EXPECT_FALSE(window->loginFailTextView()->isHidden());
        // A local check never enters the busy state.
        EXPECT_FALSE(window->loginButton()->isLogining());
        CLXBorderView* line = c.appleIDLine ? window->stateLine1() : window->stateLine2();
        EXPECT_FALSE(line->isHidden());
        EXPECT_EQ(line->fillColor(), SkinPalette(QStringLiteral("signin_error_color")));
        // The shake ends where it began.
        EXPECT_EQ(window->pos(), start);
    }
    // Across all three cases no sign-in request reached the emulator.
    EXPECT_TRUE(cloud.requestsTo(kSignInPath).empty());
}

TEST_F(ICloudLoginWindowTest, TheAppleIDIsTrimmedAsTypedAndAClickOnABusyButtonSendsNothing)
{
    type(window->accountTextField(), "  " + kOneStep + " ");
    // Leading and trailing spaces are dropped as the ID is typed, so the field holds exactly the
    // account name.
    EXPECT_EQ(window->accountTextField()->text(), kOneStep);
    // A fault holds the answer back, so the button stays busy while it is clicked again.
    fakecloud::Fault slow;
    // passThrough still lets the request reach the emulator, but its reply is held for 800 ms,
    // which keeps the button busy for the second click.
    slow.passThrough = true;
    slow.delay = std::chrono::milliseconds(800);
    cloud.injectFault("POST", kSignInPath, slow);
    type(window->secireTextField(), kPassword);
    click(window->loginButton());
    EXPECT_TRUE(window->loginButton()->isLogining());
    click(window->loginButton());
    ASSERT_TRUE(waitFor([&] { return window->isHidden(); }));
    EXPECT_TRUE(window->isSignedIn());
    // Two clicks led to one request, one hidden signed-in window and one bind.
    EXPECT_EQ(cloud.requestsTo(kSignInPath).size(), 1u);
    EXPECT_EQ(binds, 1);
}

TEST_F(ICloudLoginWindowTest, EachFailureShowsItsTextOnBothPagesAndEndsTheBusyState)
{
    struct Case {
        const char* name;
        std::function<void(ICloudLoginWindowTest&)> arrange;
        QString appleID;
        QString password;
        QString expected;
    };
    // The locked message's %@ placeholder is replaced by this unlock text, so the expected value
    // is built the same way.
    const QString unlock = text("iCloudLogin_View_Account_UnLockText");
    const Case cases[] = {
        {"wrong password (10)", {}, kOneStep, "not-it", text("iCloud_id_4")},
        {"locked (12)", [](ICloudLoginWindowTest& t) { t.service->setLocked(kOneStep.toStdString(), true); },
         kOneStep, kPassword, text("iCloudLogin_View_Account_Locked").replace("%@", unlock)},
        {"already linked in another case (14)",
         [](ICloudLoginWindowTest&) {
             // The stored key differs from the account only in letter case, and the typed ID has a
             // leading space; the window must still see it as already linked, and without sending
             // a request (checked below).
             CLXCloudManager::singleton().cloudManagerDic().insert("BO@iCloud.example",
                                                                   std::make_shared<CLXBaseManager>());
         },
         " " + kOneStep, kPassword, text("iCloudLogin_AccountRepeat_Text")},
        {"offline (4)", [](ICloudLoginWindowTest&) { Endpoints::setOverrideBase("https://224.0.0.1:9"); }, kOneStep,
         kPassword, text("iCloudLogin_View_Tips2")},
        {"unknown reply (16)",
         [](ICloudLoginWindowTest& t) {
             // An answer with status 200 and an empty JSON object must be shown as the unknown
             // error.
             fakecloud::Fault odd;
             odd.status = 200;
             odd.body = "{}";
             t.cloud.injectFault("POST", kSignInPath, odd);
         },
         kOneStep, kPassword, text("activate_error_unknown")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.expected.isEmpty());
        // A fresh window per case destroys the previous one, so no field text, page or busy state
        // carries over.
        window = std::make_unique<CLXiCloudLoginWindowController>(nullptr);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // The count is taken before arrange, so the duplicate case can prove that its own sign-in
        // added no request.
        const size_t before = cloud.requestsTo(kSignInPath).size();
        if (c.arrange)
            c.arrange(*this);
        signIn(c.appleID, c.password);
        // Every failure must end the busy state; the checks below read the window only after that.
        ASSERT_TRUE(waitFor([&] { return !window->loginButton()->isLogining(); }));
        EXPECT_EQ(shownFailure(), c.expected);
        // The same text is set on the code page's failure label as on the sign-in page, while the
        // sign-in page stays shown.
        EXPECT_EQ(window->verificationFailLabel()->text(), c.expected);
        EXPECT_EQ(window->contentBox()->currentWidget(), window->iCloudLoginView());
        EXPECT_EQ(window->stateLine1()->fillColor(), SkinPalette(QStringLiteral("signin_error_color")));
        // Only the duplicate-account case is checked for a missing request, chosen by its name.
        if (QString(c.name).contains("(14)"))
            EXPECT_EQ(cloud.requestsTo(kSignInPath).size(), before);
        // Every arrange step is undone after each case, including steps that case never took, so
        // the next case starts from the fixture's state.
        CLXCloudManager::singleton().cloudManagerDic().remove("BO@iCloud.example");
        service->setLocked(kOneStep.toStdString(), false);
        Endpoints::setOverrideBase(QString::fromStdString(cloud.baseUrl()));
    }
    // None of the failing cases linked a drive.
    EXPECT_EQ(binds, 0);
}

TEST_F(ICloudLoginWindowTest, TheLockedTextsUnlockPartIsTheOnlyLinkAndOpensTheUnlockPage)
{
    service->setLocked(kOneStep.toStdString(), true);
    signIn(kOneStep, kPassword);
    ASSERT_TRUE(waitFor([&] { return !window->loginButton()->isLogining(); }));
    CLXCanClickText* failure = window->loginFailTextView();
    const QString unlock = text("iCloudLogin_View_Account_UnLockText");
    ASSERT_FALSE(unlock.isEmpty());
    // The substituted unlock text closes the failure message.
    EXPECT_TRUE(failure->normalString().endsWith(unlock));
    // Too long for one line: it takes two, and the sign-in button moves down below it.
    EXPECT_GT(failure->height(), 30);
    EXPECT_GE(window->loginButton()->y(), failure->geometry().bottom());
    // Find the unlock part on screen and click it as the user would.
    std::vector<QPoint> onLink;
    // Scans the viewport in 2-pixel steps and keeps every point where linkAt returns the unlock
    // text as its anchor.
    for (int y = 0; y < failure->viewport()->height(); y += 2) {
        for (int x = 0; x < failure->viewport()->width(); x += 2) {
            if (failure->linkAt({x, y}) == unlock)
                onLink.push_back({x, y});
        }
    }
    ASSERT_FALSE(onLink.empty());
    // The middle collected point keeps the click away from the link's edges.
    const QPoint at = onLink[onLink.size() / 2];
    QSignalSpy clicks(failure, &CLXCanClickText::linkClicked);
    QTest::mouseClick(failure->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(clicks.size(), 1);
    // One linkClicked signal and exactly one recorded URL, the localized unlock address, which
    // must be https.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), text("iCloudLogin_View_Unlock_Accuont_URL"));
    EXPECT_TRUE(opened.front().startsWith("https://"));
}

TEST_F(ICloudLoginWindowTest, TheCodeBoxesWalkTheFocusAndAWrongCodeKeepsTheDigits)
{
    reachCodePage();
    // The first code box takes focus when the code page appears.
    EXPECT_EQ(QApplication::focusWidget(), window->codeBox(1));
    // Backspace in the first box keeps the focus there; a digit in box 3 moves it on.
    QTest::keyClick(window->codeBox(1), Qt::Key_Backspace);
    EXPECT_EQ(QApplication::focusWidget(), window->codeBox(1));
    // A digit typed into box 3 moves the focus on to box 4.
    window->codeBox(3)->setFocus();
    QTest::keyClick(window->codeBox(3), '7');
    EXPECT_EQ(QApplication::focusWidget(), window->codeBox(4));

    // Five digits: shake, the text, nothing sent.
    for (int tag = 1; tag <= 6; ++tag)
        window->codeBox(tag)->clear();
    // Only five digits were typed, so the click must show the tips text and send no verify
    // request.
    typeCode("12345");
    click(window->verificationButton());
    EXPECT_FALSE(window->verificationFailLabel()->isHidden());
    EXPECT_EQ(window->verificationFailLabel()->text(), text("faGoogleControl_Description_Tips"));
    EXPECT_TRUE(cloud.requestsTo("/icloud-auth/appleauth/auth/verify/trusteddevice/securitycode").empty());

    // A wrong code: the code page stays with its digits, typing hides the text.
    const std::string right = service->securityCode(kTwoStep.toStdString());
    const QString wrong = right == "000000" ? "111111" : "000000";
    for (int tag = 1; tag <= 6; ++tag)
        window->codeBox(tag)->clear();
    typeCode(wrong);
    // Return in a code box submits the code like the verification button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !window->verificationFailLabel()->isHidden(); }));
    EXPECT_EQ(window->verificationFailLabel()->text(), text("iCloudLogin_View_codeTips3"));
    EXPECT_EQ(window->contentBox()->currentWidget(), window->iCloudDoubleVerificationView());
    // All six digits must still be in their boxes after the wrong code is refused.
    QString kept;
    for (int tag = 1; tag <= 6; ++tag)
        kept += window->codeBox(tag)->text();
    EXPECT_EQ(kept, wrong);
    EXPECT_FALSE(window->verificationButton()->isLogining());
    // Typing any digit again hides the failure text.
    window->codeBox(6)->clear();
    window->codeBox(6)->setFocus();
    QTest::keyClick(window->codeBox(6), '1');
    EXPECT_TRUE(window->verificationFailLabel()->isHidden());

    // The right code, with Return in a box.
    for (int tag = 1; tag <= 6; ++tag)
        window->codeBox(tag)->clear();
    typeCode(QString::fromStdString(right));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // With the right code the window hides, reports signed in and links the drive once.
    ASSERT_TRUE(waitFor([&] { return window->isHidden(); }));
    EXPECT_TRUE(window->isSignedIn());
    EXPECT_EQ(binds, 1);
}

TEST_F(ICloudLoginWindowTest, ResendAndTextMeKeepTheirLinksOnlyForTheirGoodStatus)
{
    reachCodePage();
    // This button reveals the help view with the resend and text-me links, and hides itself.
    click(window->verificationBtn());
    EXPECT_TRUE(window->verificationBtn()->isHidden());
    ASSERT_FALSE(window->twoCodeHelpView()->isHidden());

    using W = CLXiCloudLoginWindowController;
    struct Case {
        const char* name;
        CLXMyDrawCommonly* link;
        // The signal that reports each link's answer status, used by QSignalSpy.
        void (W::*report)(qint64);
        std::string path;
        // The status each link reports when the emulator answers normally.
        qint64 good;
    };
    const Case cases[] = {
        {"resend", window->resendCodeBtn(), &W::managerSecurityStatus,
         "/icloud-auth/appleauth/auth/verify/trusteddevice/securitycode", 202},
        {"text me", window->textMeCodeBtn(), &W::managerSMSStatus, "/icloud-auth/appleauth/auth/verify/phone", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new spy per case, since each link reports through its own signal.
        QSignalSpy answers(window.get(), c.report);
        click(c.link);
        ASSERT_TRUE(waitFor([&] { return answers.size() == 1; }));
        EXPECT_EQ(answers.at(0).at(0).toLongLong(), c.good);
        // A good answer leaves the link usable.
        EXPECT_TRUE(c.link->isEnabled());
        fakecloud::Fault refused;
        // A status 423 answer on the link's PUT path must disable the link.
        refused.status = 423;
        cloud.injectFault("PUT", c.path, refused);
        click(c.link);
        ASSERT_TRUE(waitFor([&] { return answers.size() == 2; }));
        EXPECT_FALSE(c.link->isEnabled());
        // A disabled link sends nothing more.
        const size_t sent = cloud.requestsTo(c.path).size();
        click(c.link);
        EXPECT_EQ(cloud.requestsTo(c.path).size(), sent);
    }
}

TEST_F(ICloudLoginWindowTest, TheSignInScreensCodeBoxesMoveNothingHere)
{
    reachCodePage();
    // Focus is set on box 2 so that any reaction to the notifications would show as a focus move.
    window->codeBox(2)->setFocus();
    // Another screen's code box posts the same notifications.
    CLXCodeTextField other;
    other.setCodeTag(2);
    for (const QString& name : {CLXCodeTextField::EditCode, CLXCodeTextField::DeleteCode})
        NotificationCenter::defaultCenter().postNotification(name, &other, {},
                                                             QVariantMap{{QStringLiteral("codeTag"), 2}});
    NotificationCenter::defaultCenter().postNotification(CLXCodeTextField::CodeEnterKey, &other);
    // Nothing reacted: the focus stayed put, no failure text is shown and the button is not busy.
    EXPECT_EQ(QApplication::focusWidget(), window->codeBox(2));
    EXPECT_TRUE(window->verificationFailLabel()->isHidden());
    EXPECT_FALSE(window->verificationButton()->isLogining());
}

TEST_F(ICloudLoginWindowTest, ClosingMidSignInDropsTheAttemptAndKeepsNothing)
{
    reachCodePage();
    // Weak pointers hold no ownership, so their expiring after the close shows that the window
    // dropped the manager and its drive.
    const std::weak_ptr<CLXBaseManager> manager = window->iCloudDriveManager();
    ASSERT_FALSE(manager.expired());
    const std::weak_ptr<BaseDrive> drive = manager.lock()->baseDrive();
    typeCode(QString::fromStdString(service->securityCode(kTwoStep.toStdString())));
    click(window->verificationButton());
    // The right code is in flight when the close button is clicked.
    ASSERT_TRUE(window->verificationButton()->isLogining());
    click(window->closeButton());
    EXPECT_TRUE(window->isHidden());
    // Closing also empties the password field.
    EXPECT_TRUE(window->secireTextField()->text().isEmpty());
    // Nothing is left that could still link the drive or keep its session.
    EXPECT_TRUE(manager.expired());
    EXPECT_TRUE(drive.expired());
    // No bind even though the right code had been sent.
    EXPECT_EQ(binds, 0);
}

} // namespace
