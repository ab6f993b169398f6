// The sidebar, its popover, tips, the account menu and the prompt bar: alone, and
// in the signed-in main view against the emulated account server.

#include "support/TestWait.h"
#include "ui/UiTestSupport.h"

#include "CloudAPI/account/LinkedDriveRegistry.h"
#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "CloudAPI/model/CLXDriveModel.h"
#include "CloudAPI/transfer/DownLoader.h"
#include "core/Endpoints.h"
#include "core/CLXSoftWareInfo.h"
#include "core/LocalizedText.h"
#include "emulator/AccountServer.h"
#include "emulator/FakeCloud.h"
#include "hub/CLXCloudManager.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "ui/controls/CLXBorderRectAndColorView.h"
#include "ui/controls/CLXBottomPromptView.h"
#include "ui/controls/CLXCustomTextFiled.h"
#include "ui/controls/CLXDrawImageBtn.h"
#include "ui/controls/CLXGridientButton.h"
#include "ui/controls/CLXLoginButton.h"
#include "ui/controls/CLXPromptView.h"
#include "ui/controls/CLXWhiteView.h"
#include "ui/controls/DesignGeometry.h"
#include "ui/controls/InputBroadcast.h"
#include "ui/dialogs/CLXAlertViewController.h"
#include "ui/shell/AppDelegate.h"
#include "ui/shell/CLXMainViewController.h"
#include "ui/login/CLXLoginViewController.h"
#include "ui/login/CLXSecireTextField.h"
#include "ui/mainpage/CLXMainPageViewController.h"
#include "ui/sidebar/CLXAccountMenuViews.h"
#include "ui/sidebar/CLXDrawOneImageBtn.h"
#include "ui/sidebar/CLXMainNavigationView.h"
#include "ui/sidebar/CLXMainViewChrome.h"
#include "ui/sidebar/CLXMenuButton.h"
#include "ui/sidebar/CLXPopoverViewController.h"
#include "ui/sidebar/CLXToolTipShadowsView.h"
#include "ui/windows/CLXNoTitleBarWindow.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <httplib.h>

#include <atomic>
#include <thread>

namespace {


using uitest::click;

// Maps each drive button to its entity's name, in list order, so the visible slots can be compared
// with a plain string list.
QStringList namesOf(const QList<CLXDrawOneImageBtn*>& buttons)
{
    QStringList names;
    for (const CLXDrawOneImageBtn* b : buttons)
        names << b->cloudEntity()->name();
    return names;
}

// Overload for the overflow list, which holds other button kinds as well. Any button that is not a
// CLXDrawOneImageBtn is written as "<add>", so expectations such as {"d", "<add>"} also pin where
// the add button sits.
QStringList namesOf(const QList<CLXControlButton*>& buttons)
{
    QStringList names;
    for (CLXControlButton* b : buttons) {
        if (auto* d = qobject_cast<CLXDrawOneImageBtn*>(b))
            names << d->cloudEntity()->name();
        else
            names << QStringLiteral("<add>");
    }
    return names;
}

// Builds a drive entity whose name is also its drive ID, so removeRelationCloudButton("b") finds
// it by name. Every test entity gets the same category value, 9, and a solid 40x40 image.
CLXCloudEntityPtr entity(const QString& name)
{
    auto e = std::make_shared<CLXCloudEntity>();
    e->setName(name);
    e->setDriveID(name);
    e->setCategoryCloudEnum(CloudCategory(9));
    e->setImage(uitest::solid(Qt::blue, {40, 40}));
    return e;
}

// ---- The sidebar alone

struct Recorder : CloudNavigationDelegate {
    // Each entity handed to cloudNavigationSwitch is appended in call order, so tests can count
    // switches and inspect what each one carried.
    QList<CLXCloudEntityPtr> switched;
    void cloudNavigationSwitch(const CLXCloudEntityPtr& e, QWidget*) override { switched << e; }
};

// Four drives with three visible slots: the first three fill the slots, and the fourth goes to the
// overflow list ahead of the add button.
TEST(SidebarTest, RemovingDrivesRefillsTheSlotsAndGivesTheAddButtonBack)
{
    uitest::Window window({200, 500});
    auto* nav = new CLXMainNavigationView(window.widget());
    // Sidebar width 70 with height 482. Design frames below count y upward, so a larger design y
    // sits higher on screen.
    nav->setGeometry(0, 0, 70, 482);
    ASSERT_TRUE(window.show());
    for (const char* name : {"a", "b", "c", "d"})
        nav->addRelationCloudButton(entity(name), false);
    EXPECT_EQ(namesOf(nav->showBtnArray()), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(namesOf(nav->popBtnArray()), (QStringList{"d", "<add>"}));

    // The middle one goes: c glides up, d grows in at the bottom, the add button returns.
    nav->removeRelationCloudButton("b");
    EXPECT_EQ(namesOf(nav->showBtnArray()), (QStringList{"a", "c", "d"}));
    // Slot i sits at design y 432 - 50 * i. Index 1 gives 382 and index 2 gives 332, so the first
    // slot is the topmost.
    EXPECT_EQ(nav->designFrameOf(nav->showBtnArray()[1]).y(), 382);
    EXPECT_EQ(nav->designFrameOf(nav->showBtnArray()[2]).y(), 332);
    // With only three drives left nothing overflows: the more button hides and the add button
    // stands alone at design y 276, the place the more button held.
    EXPECT_TRUE(nav->popBtnArray().isEmpty());
    EXPECT_TRUE(nav->addBtn()->isVisible());
    EXPECT_FALSE(nav->moreBtn()->isVisible());
    EXPECT_EQ(DesignGeometry::designFrame(nav->addBtn()).y(), 276);

    // Nothing hidden: the fixed block moves up one slot; unknown ids change nothing.
    nav->removeRelationCloudButton("a");
    // Removing or changing an ID the sidebar does not hold must leave both lists and every frame
    // as they were.
    nav->removeRelationCloudButton("nobody");
    nav->changeCloudButton(entity("nobody"));
    EXPECT_EQ(namesOf(nav->showBtnArray()), (QStringList{"c", "d"}));
    EXPECT_EQ(nav->designFrameOf(nav->showBtnArray()[0]).y(), 432);
    EXPECT_EQ(nav->designFrameOf(nav->fixedBtnView()).y(), 54);
    // designFrameOf on the sidebar and the generic DesignGeometry lookup must agree for the fixed
    // block.
    EXPECT_EQ(DesignGeometry::designFrame(nav->fixedBtnView()).y(), 54);
}

TEST(SidebarTest, PressesSelectOneEntryAndTheMoreButtonHandsOverTheOverflow)
{
    uitest::Window window({200, 500});
    auto* nav = new CLXMainNavigationView(window.widget());
    nav->setGeometry(0, 0, 70, 482);
    Recorder recorder;
    // The delegate is set before any button exists, so every press below reaches the recorder.
    nav->setDelegate(&recorder);
    ASSERT_TRUE(window.show());
    for (const char* name : {"a", "b", "c", "d", "e"})
        nav->addRelationCloudButton(entity(name), false);

    // Pressing slot 1 switches to "b", leaves that button in its held-down state and shows its
    // background layer as the selection mark.
    click(nav->showBtnArray()[1]);
    ASSERT_EQ(recorder.switched.size(), 1);
    EXPECT_EQ(recorder.switched[0]->name(), "b");
    EXPECT_TRUE(nav->showBtnArray()[1]->longTimeDown());
    EXPECT_FALSE(nav->showBtnArray()[1]->backgroundLayer()->isHidden());

    // A selected drive ignores a click; the grey state lets one more through.
    click(nav->showBtnArray()[1]);
    EXPECT_EQ(recorder.switched.size(), 1);
    // The grey re-click flag lets exactly one more click through to the delegate, and the press
    // clears it again.
    nav->showBtnArray()[1]->setIsGryReClickBtn(true);
    click(nav->showBtnArray()[1]);
    EXPECT_EQ(recorder.switched.size(), 2);
    EXPECT_FALSE(nav->showBtnArray()[1]->isGryReClickBtn());

    // The share button sends its own entity, with category 4. It takes the selection from the
    // drive button and shows its selected image "menu_share2".
    click(nav->shareBtn());
    ASSERT_EQ(recorder.switched.size(), 3);
    EXPECT_EQ(recorder.switched[2]->categoryCloudEnum(), 4);
    EXPECT_TRUE(nav->shareBtn()->isClick());
    EXPECT_FALSE(nav->showBtnArray()[1]->longTimeDown());
    EXPECT_EQ(nav->shareBtn()->shownImageName(), "menu_share2");

    // The more button sends a category-2 entity whose cloudAry is the overflow, newest first. With
    // five drives that is "e", then "d", then a third entry with category 1.
    click(nav->moreBtn());
    ASSERT_EQ(recorder.switched.size(), 4);
    EXPECT_EQ(recorder.switched[3]->categoryCloudEnum(), 2);
    ASSERT_EQ(recorder.switched[3]->cloudAry().size(), 3);
    EXPECT_EQ(recorder.switched[3]->cloudAry()[0]->name(), "e");
    EXPECT_EQ(recorder.switched[3]->cloudAry()[2]->categoryCloudEnum(), 1);
    EXPECT_TRUE(nav->shareBtn()->isClick()); // the more button selects nothing
}

TEST(SidebarTest, ThePopoverSizesItselfToItsRows)
{
    QList<CLXCloudEntityPtr> three{entity("one"), entity("two"), entity("three")};
    // Three rows give 200x142. The rows are 42 high and stacked without gaps from design y 8, so 8
    // + 3 * 42 + 8 = 142.
    CLXPopoverViewController narrow(three);
    narrow.loadView();
    EXPECT_EQ(narrow.size(), QSize(200, 142));
    ASSERT_EQ(narrow.rows().size(), 3);
    // Design y 92, 50, 8 in a 142-point view.
    EXPECT_EQ(narrow.rows()[0]->y(), 142 - 92 - 42);
    EXPECT_EQ(narrow.rows()[2]->y(), 142 - 8 - 42);

    // A name too long for the row widens the popover to 220, and the shown text is still cut,
    // ending in an ellipsis.
    CLXPopoverViewController wide({entity("A rather long drive name, far over a hundred points")});
    wide.loadView();
    EXPECT_EQ(wide.width(), 220);
    EXPECT_TRUE(wide.rows()[0]->shownName().endsWith(QChar(0x2026)));

    // With no rows only the two 8-point margins remain: 16.
    CLXPopoverViewController empty({});
    empty.loadView();
    EXPECT_EQ(empty.size(), QSize(200, 16));
}

// ---- In the signed-in main view

class PlainLinkedDrive : public BaseDrive {};

class SidebarShellTest : public ::testing::Test {
protected:
    // getAccount does nothing, so the managers registered for these services send no account
    // request of their own.
    struct CountingManager : CLXBaseManager {
        void getAccount() override { }
    };

    void SetUp() override
    {
        // What the program installs at start: pointer events told to the whole program.
        InputBroadcast::install();
        // The fake cloud must be running before the account server attaches to it and before its
        // base URL is handed to Endpoints.
        ASSERT_TRUE(cloud.start());
        server = std::make_unique<fakecloud::AccountServer>(cloud);
        Endpoints::setOverrideBase(QString::fromStdString(cloud.baseUrl()));
        // Every linked-drive service word builds a bare PlainLinkedDrive, so a sign-in never
        // reaches a real service client.
        for (const QString& word : LinkedDriveRegistry::serviceWords())
            LinkedDriveRegistry::shared().registerFactory(word, [] { return std::make_shared<PlainLinkedDrive>(); });
        for (const char* word : {"dropbox", "google"})
            CLXCloudManager::registerManagerClass<CountingManager>(word);
        // Holds a download open until the test lets it go.
        cloud.route("GET", "/slow/.*", [this](const httplib::Request&, httplib::Response& res) {
            // The handler runs on the server's thread and polls released every 10 ms, at most 2000
            // times (about 20 seconds), before answering. That is why released is atomic.
            for (int i = 0; i < 2000 && !released; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content("done", "application/octet-stream");
        });
        // signIn waits until the content is at least this 1080 wide, so the frames the tests check
        // come from the final window size.
        UserDefaults::standard().setObject("windowWidth", 1080);
        UserDefaults::standard().setObject("windowHeight", 640);
        // A later run: the sign-in form shows first.
        CLXSoftWareInfo::singleton().setIsFirstRun(false);
        // isFirstRun is cleared before launch, so the delegate opens the sign-in form, which
        // signIn then fills in.
        delegate = std::make_unique<AppDelegate>();
        delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(waitFor([&] { return delegate->window()->isVisible(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(delegate->window()));
    }
    void TearDown() override
    {
        // Set first, so a held /slow request returns within one 10 ms poll rather than running out
        // its loop.
        released = true;
        delegate.reset();
        CLXCloudManager::singleton().logoutAccount();
        for (const char* word : {"dropbox", "google"})
            CLXCloudManager::unregisterManagerFactory(word);
        server.reset();
        cloud.stop();
        // Undoes the endpoint override and the pointer-event hook that SetUp installed, so the
        // next test starts without them.
        Endpoints::setOverrideBase({});
        InputBroadcast::uninstall();
    }

    // A user with drives "Drive 1" ... "Drive n" (Dropbox and Google Drive in turn).
    std::string addUser(const std::string& email, int drives, bool active = true)
    {
        // Every user gets the same password, the one signIn types. The profile's active flag
        // drives the unverified-account bar.
        server->addUser(email, "secret-pw");
        fakecloud::AccountServer::Profile profile;
        profile.nickname = "Ann";
        profile.active = active;
        server->setProfile(email, profile);
        // Drives are numbered from 1. Odd numbers are Dropbox and even ones Google Drive, so
        // "Drive 1" is always Dropbox.
        for (int i = 1; i <= drives; ++i)
            addDrive(email, i);
        return email;
    }
    std::string addDrive(const std::string& email, int i)
    {
        fakecloud::AccountServer::LinkedDrive linked;
        linked.service = i % 2 ? "dropbox" : "google";
        linked.name = "Drive " + std::to_string(i);
        linked.email = "d" + std::to_string(i) + "@example.com";
        // The drive token expires one hour after now.
        linked.expiresTimestamp = QDateTime::currentSecsSinceEpoch() + 3600;
        // Returns the ID the server gave the drive. Tests match it against sidebar entities and
        // the /top request path.
        return server->addLinkedDrive(email, linked);
    }

    CLXMainViewController* signIn(const std::string& email)
    {
        CLXLoginViewController* login = delegate->loginViewController();
        // Shows the sign-in form itself so the fields below exist. The true argument is passed as
        // the launch flow expects.
        login->addLoginViewOrUnlockView(true);
        login->accountTextField->setText(QString::fromStdString(email));
        login->secireTextField->setText("secret-pw");
        click(login->signInButton);
        // Returns null if the main view never appears, so callers can stop with ASSERT_NE.
        if (!waitFor([&] { return delegate->mainViewController() != nullptr; }))
            return nullptr;
        // Its result is ignored; the wait only lets the window finish growing to the 1080 set in
        // SetUp before frames are read.
        waitFor([&] { return delegate->contentSize().width() >= 1080; });
        return delegate->mainViewController();
    }

    // Logs out through the manager and goes back to the form without the menu's prompt. Looping
    // tests use it to reset between cases.
    void signOutQuietly()
    {
        CLXCloudManager::singleton().logoutAccount();
        delegate->backLoginView(true);
        ASSERT_TRUE(waitFor([&] { return delegate->mainViewController() == nullptr; }));
    }

    // Where a widget sits in the main view.
    static QRect inMain(QWidget* widget, CLXMainViewController* main)
    {
        // The widget's own origin is mapped into the main view's coordinates, so bubble and panel
        // positions can be compared with it.
        return QRect(widget->mapTo(main, QPoint(0, 0)), widget->size());
    }

    fakecloud::FakeCloud cloud;
    std::unique_ptr<fakecloud::AccountServer> server;
    std::unique_ptr<AppDelegate> delegate;
    std::atomic<bool> released{false};
};

TEST_F(SidebarShellTest, SlotsAndOverflowFollowTheLinkedDrives)
{
    struct Case {
        int drives;
        int fixedY;
        QStringList shown;
        QStringList hidden;
    } cases[] = {
        {0, 154, {}, {}},
        {3, 4, {"Drive 1", "Drive 2", "Drive 3"}, {}},
        {5, 4, {"Drive 1", "Drive 2", "Drive 3"}, {"Drive 5", "Drive 4", "<add>"}},
    };
    for (const Case& c : cases) {
        CLXMainViewController* main = signIn(addUser("u" + std::to_string(c.drives) + "@example.com", c.drives));
        ASSERT_NE(main, nullptr) << c.drives;
        CLXMainNavigationView* nav = main->navigationView();
        EXPECT_EQ(namesOf(nav->showBtnArray()), c.shown) << c.drives;
        EXPECT_EQ(namesOf(nav->popBtnArray()), c.hidden) << c.drives;
        // The fixed block sits at 154 with no drives and at 4 with three or more: 154 - 3 * 50 =
        // 4.
        EXPECT_EQ(DesignGeometry::designFrame(nav->fixedBtnView()), QRectF(0, c.fixedY, 70, 328)) << c.drives;
        // Slots are 46 high on a 50-point pitch, leaving a 4-point gap between them.
        for (int i = 0; i < nav->showBtnArray().size(); ++i)
            EXPECT_EQ(DesignGeometry::designFrame(nav->showBtnArray()[i]), QRectF(0, 432 - 50 * i, 70, 46));
        const bool overflow = c.drives > 3;
        EXPECT_EQ(nav->addBtn()->isVisible(), !overflow) << c.drives;
        EXPECT_EQ(nav->moreBtn()->isVisible(), overflow) << c.drives;
        // Only one of add and more is shown, and it takes the same frame at design y 276 just
        // under the line.
        CLXMenuButton* standing = overflow ? nav->moreBtn() : nav->addBtn();
        EXPECT_EQ(DesignGeometry::designFrame(standing), QRectF(0, 276, 70, 46));
        EXPECT_EQ(DesignGeometry::designFrame(nav->lineView()), QRectF(11, 272, 48, 1));
        EXPECT_EQ(DesignGeometry::designFrame(nav->shareBtn()).y(), 217);
        EXPECT_EQ(DesignGeometry::designFrame(nav->starBtn()).y(), 167);
        EXPECT_EQ(DesignGeometry::designFrame(nav->historyBtn()).y(), 117);
        signOutQuietly();
    }
}

TEST_F(SidebarShellTest, AFourthDriveGrowsInAtTheTopAndIsAnnounced)
{
    const std::string email = addUser("ann@example.com", 3);
    CLXMainViewController* main = signIn(email);
    ASSERT_NE(main, nullptr);
    // The fourth drive exists only on the server until the refresh below fetches it.
    const std::string newID = addDrive(email, 4);
    QList<QObject*> announced;
    NotificationObservers observers;
    // Records the object of each "Choose_Cloud_Btn" notification. The test expects it to be the
    // new sidebar button.
    observers.add("Choose_Cloud_Btn", [&](const Notification& n) { announced << n.object.value<QObject*>(); });
    auto session = CLXCloudManager::singleton().driveManager();
    CLXCloudManager::singleton().refresh();
    // The session's drive list must reach four before the sidebar can take the new drive in.
    ASSERT_TRUE(waitFor([&] { return session->driveArray().size() == 4; }));
    // The add-cloud page brings the drive the refresh found into the sidebar (through the
    // main view's addCloudBtn, animated).
    ASSERT_TRUE(waitFor([&] { return announced.size() == 1; }));
    ASSERT_NE(CLXCloudManager::singleton().getBindDrive(QString::fromStdString(newID)), nullptr);

    CLXMainNavigationView* nav = main->navigationView();
    EXPECT_EQ(announced[0], nav->showBtnArray()[0]);
    // The new drive takes the top slot, pushing "Drive 3" out to the head of the overflow, ahead
    // of the add entry.
    EXPECT_EQ(namesOf(nav->showBtnArray()), (QStringList{"Drive 4", "Drive 1", "Drive 2"}));
    EXPECT_EQ(namesOf(nav->popBtnArray()), (QStringList{"Drive 3", "<add>"}));
    EXPECT_TRUE(nav->moreBtn()->isVisible());
    EXPECT_FALSE(nav->addBtn()->isVisible());
    EXPECT_EQ(DesignGeometry::designFrame(nav->fixedBtnView()).y(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(DesignGeometry::designFrame(nav->showBtnArray()[i]).y(), 432 - 50 * i);

    // The announcement: the wide two-line bubble beside the new button.
    CLXToolTipShadowsView* bubble = main->chrome()->toolTopShadowsView();
    ASSERT_NE(bubble, nullptr);
    const QRect button = inMain(nav->showBtnArray()[0], main);
    // The drive bubble starts 64 points right of the button, is 160 wide and is centred on the
    // button within a point.
    EXPECT_EQ(bubble->x(), button.x() + 64);
    EXPECT_EQ(bubble->width(), 160);
    EXPECT_NEAR(bubble->geometry().center().y(), button.center().y(), 1);
    EXPECT_TRUE(bubble->textField()->text().contains("Drive 4"));
    // Once the announcement has shown, the new-button flag is clear again.
    EXPECT_FALSE(main->chrome()->isNewAddBtn());
}

TEST_F(SidebarShellTest, ThePopoverArrowPutsAHiddenDriveFirstAlsoOnTheServer)
{
    const std::string email = addUser("ann@example.com", 5);
    CLXMainViewController* main = signIn(email);
    ASSERT_NE(main, nullptr);
    CLXMainNavigationView* nav = main->navigationView();
    // Five drives, so the more button is the one shown. Clicking it opens the chrome's popover.
    click(nav->moreBtn());
    CLXMoreCloudsPopover* popover = main->chrome()->devPopover();
    ASSERT_NE(popover, nullptr);
    ASSERT_TRUE(waitFor([&] { return popover->isVisible(); }));
    // Rows are "Drive 5", "Drive 4" and the add row. Three rows give the same 142 height as the
    // standalone popover.
    ASSERT_EQ(popover->content()->rows().size(), 3);
    EXPECT_EQ(popover->content()->height(), 142);

    // Hovering a drive row shows its arrow 50 points from the right; the add row has none.
    CLXDeviceItem* row = popover->content()->rows()[1];
    EXPECT_EQ(row->cloudEntity()->name(), "Drive 4");
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // The add row shows no arrow even when hovered.
    QCoreApplication::sendEvent(popover->content()->rows()[2], &enter);
    EXPECT_FALSE(popover->content()->rows()[2]->jumpHeadBtn()->isVisible());
    QCoreApplication::sendEvent(row, &enter);
    ASSERT_TRUE(row->jumpHeadBtn()->isVisible());
    // The arrow sits 50 points from the row's right edge, 10 down, and is 30x20.
    EXPECT_EQ(row->jumpHeadBtn()->geometry(), QRect(row->width() - 50, 10, 30, 20));

    const QString id = row->cloudEntity()->driveID();
    // Clicks at (15, 10), the centre of the 30x20 arrow.
    QTest::mouseClick(row->jumpHeadBtn(), Qt::LeftButton, {}, QPoint(15, 10));
    ASSERT_TRUE(waitFor([&] { return !popover || !popover->isVisible(); }));
    // "Drive 4" takes the top slot, and the displaced "Drive 3" comes first in the overflow, ahead
    // of "Drive 5".
    EXPECT_EQ(namesOf(nav->showBtnArray()), (QStringList{"Drive 4", "Drive 1", "Drive 2"}));
    EXPECT_EQ(namesOf(nav->popBtnArray()), (QStringList{"Drive 3", "Drive 5", "<add>"}));
    EXPECT_EQ(DesignGeometry::designFrame(nav->showBtnArray()[0]).y(), 432);
    // The server's list must also start with the moved drive, and it must have seen exactly one
    // /top request for it.
    ASSERT_TRUE(waitFor([&] {
        const auto drives = server->linkedDrives(email);
        return !drives.empty() && QString::fromStdString(drives.front().id) == id;
    }));
    EXPECT_EQ(cloud.requestsTo(".*/drive/" + id.toStdString() + "/top").size(), 1u);
}

TEST_F(SidebarShellTest, HoveringAButtonShowsItsBubbleBesideIt)
{
    CLXMainViewController* main = signIn(addUser("ann@example.com", 2));
    ASSERT_NE(main, nullptr);
    CLXMainNavigationView* nav = main->navigationView();
    CLXMainViewChrome* chrome = main->chrome();

    CLXDrawOneImageBtn* drive = nav->showBtnArray()[0];
    // The pointer sits on the first slot, "Drive 1", which is Dropbox.
    uitest::moveTo(drive);
    ASSERT_TRUE(waitFor([&] { return chrome->toolTopShadowsView() != nullptr; }));
    CLXToolTipShadowsView* bubble = chrome->toolTopShadowsView();
    const QRect at = inMain(drive, main);
    // Drive bubbles start 64 points right of the button; the history button's bubble starts 60
    // points right.
    EXPECT_EQ(bubble->x(), at.x() + 64);
    EXPECT_NEAR(bubble->geometry().center().y(), at.center().y(), 1);
    // Service name over the account's e-mail.
    const QString text = bubble->textField()->text();
    EXPECT_TRUE(text.contains("Dropbox")) << text.toStdString();
    EXPECT_TRUE(text.contains("d1@example.com"));
    // The service name comes before the account's e-mail in the bubble text.
    EXPECT_LT(text.indexOf("Dropbox"), text.indexOf("d1@example.com"));

    uitest::moveTo(nav->historyBtn());
    // The wait is for a new bubble object, not just any bubble.
    ASSERT_TRUE(waitFor([&] { return chrome->toolTopShadowsView() && chrome->toolTopShadowsView() != bubble; }));
    const QRect history = inMain(nav->historyBtn(), main);
    EXPECT_EQ(chrome->toolTopShadowsView()->x(), history.x() + 60);
    EXPECT_EQ(chrome->toolTopShadowsView()->textField()->text(), nav->historyBtn()->toolTipStr());

    // Off every button: the bubble goes.
    uitest::moveTo(nav, QPoint(35, nav->height() - 2));
    // A point 2 above the sidebar's bottom lies on no button, so the bubble is removed.
    ASSERT_TRUE(waitFor([&] { return chrome->toolTopShadowsView() == nullptr; }));

    // With the account menu open no tip shows.
    click(main->headButton());
    ASSERT_TRUE(chrome->isOpenMenu());
    uitest::moveTo(drive);
    // Lets any pending hover handling run before checking that no bubble appeared while the menu
    // is open.
    QCoreApplication::processEvents();
    EXPECT_EQ(chrome->toolTopShadowsView(), nullptr);
}

TEST_F(SidebarShellTest, TheAccountMenuHangsBelowTheAvatarAndClosesOnAClickElsewhere)
{
    QStringList opened;
    // Addresses the app would open are recorded here instead of being opened.
    Workspace::setRecorder([&](Workspace::Action, const QString& address) { opened << address; });
    CLXMainViewController* main = signIn(addUser("ann@example.com", 1));
    ASSERT_NE(main, nullptr);
    CLXMainViewChrome* chrome = main->chrome();
    click(main->headButton());
    ASSERT_TRUE(chrome->isOpenMenu());
    CLXMainPageMenuView* panel = chrome->mainPageMenuView();
    const QRect head = inMain(main->headButton(), main);
    // The panel is 238x326, lines up with the avatar's left edge and starts 2 points below it.
    // bottom() + 1 is the first row under the avatar.
    EXPECT_EQ(panel->geometry(), QRect(head.x(), head.bottom() + 1 + 2, 238, 326));
    // Item 0 has design y 208 and height 108, so its widget y is 326 - 208 - 108 = 10. Item 5 has
    // design y 8 and height 40, so its widget y is 278.
    EXPECT_EQ(chrome->menuItems()[0]->geometry(), QRect(5, 326 - 208 - 108, 228, 108));
    EXPECT_EQ(chrome->menuItems()[5]->geometry(), QRect(5, 326 - 8 - 40, 228, 40));
    EXPECT_EQ(chrome->menuItems()[0]->nameTextView()->normalString(), "Ann");

    // A press in the shadow margin keeps it; one in the content closes it.
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(2, 100));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(2, 100));
    EXPECT_TRUE(chrome->isOpenMenu());
    click(main->contentBox());
    EXPECT_FALSE(chrome->isOpenMenu());
    EXPECT_FALSE(panel->isVisible());

    // The avatar toggles it; a row acts on a click, and the second click of a double
    // click does nothing more.
    click(main->headButton());
    click(main->headButton());
    EXPECT_FALSE(chrome->isOpenMenu());
    click(main->headButton());
    // Row 3 must open the guide address once even on a double click, and must close the menu.
    uitest::doubleClick(chrome->menuItems()[3]);
    EXPECT_FALSE(chrome->isOpenMenu());
    EXPECT_EQ(opened, QStringList{LocalizedText("guide_url")});
    Workspace::setRecorder({});
}

TEST_F(SidebarShellTest, SignOutAsksMoreWhileADownloadWaitsAndOkCancelsItFirst)
{
    QTemporaryDir downloads;
    // The idle pass runs first and must leave the account signed in; the busy pass signs out.
    for (const bool downloading : {false, true}) {
        CLXMainViewController* main = signIn(addUser(downloading ? "busy@example.com" : "idle@example.com", 1));
        ASSERT_NE(main, nullptr);
        QPointer<CLXMainViewController> guard(main);
        std::shared_ptr<CLXDriveModel> item;
        std::shared_ptr<DownLoader> downloader;
        if (downloading) {
            // The download goes to the /slow route, which holds it in the Downloading state until
            // TearDown releases it.
            auto drive = CLXCloudManager::singleton().driveManager()->driveArray().front();
            item = std::make_shared<CLXDriveModel>();
            item->setUrlString(QString::fromStdString(cloud.baseUrl()) + "/slow/file.bin");
            item->setItemIDOrPath("file.bin");
            item->setFileName("file.bin");
            item->setDownloadPath(downloads.path());
            item->setHttpMethod("GET");
            downloader = drive->downLoader();
            downloader->downloadItem(item);
            ASSERT_TRUE(waitFor([&] { return item->state() == TransferState::Downloading; }));
        }
        CLXAlertViewController* alert = main->alertViewController();
        click(main->headButton());
        ASSERT_TRUE(main->chrome()->isOpenMenu());
        // The sign-out row is expected to be the last item in the menu.
        CLXMainPageItem* signOutRow = main->chrome()->menuItems().last();
        ASSERT_EQ(signOutRow->itemTag(), int(AccountMenuItemTag::SignOut));

        // The idle account is asked the title alone and answers Cancel; the busy one
        // is told its transfers stop and answers OK.
        bool asked = false;
        uitest::moveTo(signOutRow);
        // Queued before the click: the test expects the click to return only after the prompt is
        // answered, so this runs while the prompt waits. asked is checked right after the click.
        QTimer::singleShot(0, [&] {
            // The idle account gets the title-only prompt with Cancel; the busy one gets the
            // prompt that mentions stopping transfers, with OK.
            CLXBorderRectAndColorView* panel = downloading ? alert->promptAlertView4 : alert->promptAlertView2;
            asked = waitFor([&] { return panel->isVisible(); });
            if (downloading)
                EXPECT_EQ(alert->promptAlertSubTitle4->text(), LocalizedText("CWTip_ExitCloud1"));
            click(downloading ? alert->promptAlertOKBtn4 : alert->promptAlertCancelBtn);
        });
        QTest::mouseClick(signOutRow, Qt::LeftButton, {}, signOutRow->rect().center());
        EXPECT_TRUE(asked) << downloading;
        EXPECT_FALSE(main->chrome() && main->chrome()->isOpenMenu());
        // Cancel keeps the same main view, and the loop then signs out without a prompt.
        if (!downloading) {
            QCoreApplication::processEvents();
            EXPECT_EQ(delegate->mainViewController(), main);
            signOutQuietly();
            continue;
        }
        ASSERT_TRUE(waitFor([&] { return delegate->mainViewController() == nullptr; }));
        // OK cancels the pending download before sign-out completes, and no request stays running
        // for it.
        EXPECT_EQ(item->state(), TransferState::DownloadCancelled);
        EXPECT_TRUE(waitFor([&] { return !downloader->hasRunningRequestForItem(item); }));
        EXPECT_EQ(delegate->contentBox()->currentWidget(), delegate->loginViewController());
        EXPECT_TRUE(CLXCloudManager::singleton().cloudManagerDic().isEmpty());
    }
}

TEST_F(SidebarShellTest, TheUnverifiedAccountsBarSendsOneMailOnADoubleClick)
{
    // The profile is inactive, so the main view shows the verification bar.
    CLXMainViewController* main = signIn(addUser("new@example.com", 1, false));
    ASSERT_NE(main, nullptr);
    CLXMainViewChrome* chrome = main->chrome();
    CLXBottomPromptView* bar = chrome->bottomPromptView();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    // The bar is 34 high along the bottom, to the right of the 70-point sidebar.
    EXPECT_EQ(bar->geometry(), QRect(70, main->height() - 34, main->width() - 70, 34));
    EXPECT_TRUE(chrome->bottomTextView()->normalString().contains("new@example.com"));
    // The button follows the text.
    EXPECT_GT(chrome->resendButton()->x(), chrome->bottomTextView()->x() + 20);

    // A page switch keeps the bar on top.
    click(main->navigationView()->historyBtn());
    // After a page switch the bar must still be the last child, so it draws above the new page.
    EXPECT_EQ(main->children().last(), bar);

    // A double click must send only one activation request.
    uitest::doubleClick(chrome->resendButton());
    ASSERT_TRUE(waitFor([&] { return chrome->hasSendVerifySuccessed(); }));
    EXPECT_EQ(cloud.requestsTo(".*/auth/active").size(), 1u);
    EXPECT_EQ(chrome->bottomTextView()->normalString(), LocalizedText("HomeView_AccountActivateSuccess"));
    // The main page says where the mail went.
    QStringList prompts;
    for (auto* prompt : main->mainPage()->findChildren<CLXPromptView*>())
        prompts << prompt->textString();
    // The localized message carries "%@" where the address goes.
    EXPECT_TRUE(prompts.contains(LocalizedText("ActivityTask_EmailSended").replace("%@", "new@example.com")))
        << prompts.join(" | ").toStdString();
}

} // namespace

TEST(SidebarTest, ButtonsAnswerThePointerWhileTheirWindowIsInactive)
{
    // Records each tip text shown and counts each close, so hover handling can be checked without
    // the chrome.
    struct Tips : CLXToolTipDelegate {
        QStringList shown;
        int closed = 0;
        void showToolTip(QWidget*, const QString& text) override { shown << text; }
        void toolTipViewClose() override { ++closed; }
    } tips;
    QWidget window;
    window.resize(200, 120);
    auto* menu = new CLXMenuButton(&window);
    menu->setGeometry(0, 0, 70, 46);
    menu->setNormalImageName(QStringLiteral("menu_history"), QStringLiteral("menu_history2"));
    menu->setToolTipStr(QStringLiteral("History"));
    menu->setDelegate(&tips);
    auto* drive = new CLXDrawOneImageBtn(&window);
    drive->setGeometry(0, 60, 70, 46);
    drive->setToolTipStr(QStringLiteral("Drive"));
    drive->setDelegate(&tips);
    window.show();
    // Another window has the focus.
    QWidget other;
    other.show();
    other.activateWindow();
    // Another window takes the focus, so the buttons' window is inactive for the events below.
    QApplication::setActiveWindow(&other);
    ASSERT_FALSE(window.isActiveWindow());

    int n = 0;
    for (QWidget* button : {static_cast<QWidget*>(menu), static_cast<QWidget*>(drive)}) {
        ++n;
        // The enter event carries a real global position, since tip handling may depend on where
        // the pointer is on screen.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(button, &enter);
        ASSERT_TRUE(waitFor([&] { return tips.shown.size() == n; }));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(button, &leave);
        // Each leave must close the tip once, so the count runs in step with n.
        EXPECT_EQ(tips.closed, n);
    }
    EXPECT_EQ(tips.shown, QStringList({"History", "Drive"}));
}
