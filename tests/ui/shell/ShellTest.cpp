// The alert controller in its hosts, and the application shell against the
// emulated account server: launch, sign-in, lock, an invalid token, sign-out.

#include "support/TestWait.h"
#include "support/ui/CLXMainPageStandIns.h"
#include "ui/UiTestSupport.h"

#include "CloudAPI/account/LinkedDriveRegistry.h"
#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "core/CLXSoftWareInfo.h"
#include "core/Endpoints.h"
#include "core/LocalizedText.h"
#include "core/ProviderDescriptor.h"
#include "core/StringHelper.h"
#include "emulator/AccountServer.h"
#include "emulator/FakeCloud.h"
#include "hub/CLXCloudManager.h"
#include "platform/Bundle.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "ui/controls/CLXBorderRectAndColorView.h"
#include "ui/controls/CLXGridientButton.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/DesignGeometry.h"
#include "ui/dialogs/CLXAlertSuperView.h"
#include "ui/dialogs/CLXAlertViewController.h"
#include "ui/shell/AppDelegate.h"
#include "ui/shell/CLXMainViewController.h"
#include "ui/home/CLXHomeCloudViewController.h"
#include "ui/home/CLXHomePageViewController.h"
#include "ui/home/CLXHomeTileCard.h"
#include "ui/mainpage/CLXMainPageViewController.h"
#include "ui/sidebar/CLXDrawOneImageBtn.h"
#include "ui/controls/CLXLoginButton.h"
#include "ui/login/CLXLoginViewController.h"
#include "ui/login/CLXSecireTextField.h"
#include "ui/sidebar/CLXMainNavigationView.h"
#include "ui/sidebar/CLXMenuButton.h"
#include "ui/sidebar/CLXAccountMenuViews.h"
#include "ui/sidebar/CLXMainViewChrome.h"
#include "ui/windows/CLXAboutWindowController.h"
#include "ui/windows/CLXChooseLanguagesWindowController.h"
#include "ui/windows/CLXNoTitleBarWindow.h"
#include "ui/windows/CLXUpgradeWindowController.h"

#include <httplib.h>

#include <QAction>
#include <QDateTime>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QUuid>

#include <atomic>

namespace {


using uitest::click;

// ---- Alert controller

class AlertTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.widget()->resize(900, 600);
        for (int i = 0; i < 2; ++i) {
            hosts[i] = new CLXAlertSuperView(window.widget());
            hosts[i]->setGeometry(window.widget()->rect());
        }
        ASSERT_TRUE(window.show());
    }
    uitest::Window window{{900, 600}};
    CLXAlertSuperView* hosts[2] = {};
};

struct Recorder : CLXAlertViewDelegate {
    int calls = 0;
    void backMainWindowAlertViewBtnDown() override { ++calls; }
};

TEST_F(AlertTest, AConfirmationAnswersItsButtonAndFreesItsHost)
{
    for (const bool ok : {true, false}) {
        CLXAlertViewController alert;
        CLXAlertSuperView* host = CLXAlertSuperView::takeFreeHost(window.widget());
        ASSERT_NE(host, nullptr);
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(waitFor([&] { return alert.promptAlertView2->isVisible(); }));
            click(ok ? alert.promptAlertOKBtn : alert.promptAlertCancelBtn);
        });
        const int answer = alert.showAlertTextWithCancelButtonWithOKButtonWithSuperView("Sign out?", "No", "Yes", host);
        EXPECT_EQ(answer, ok ? 1 : 0);
        // The panel rests hanging from the host's top edge, centred.
        ASSERT_TRUE(waitFor([&] { return host->isIdle(); }));
        EXPECT_FALSE(alert.promptAlertView2->isVisible());
    }
}

TEST_F(AlertTest, WhileABlockingAlertWaitsOnlyItsWindowTakesInput)
{
    CLXAlertViewController alert;
    CLXAlertSuperView* host = CLXAlertSuperView::takeFreeHost(window.widget());
    ASSERT_NE(host, nullptr);
    QWidget other;
    other.resize(200, 100);
    auto* button = new QPushButton("elsewhere", &other);
    button->resize(120, 30);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    int elsewhereClicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++elsewhereClicks; });
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(waitFor([&] { return alert.promptAlertView2->isVisible(); }));
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
        click(alert.promptAlertOKBtn);
    });
    EXPECT_EQ(alert.showAlertTextWithCancelButtonWithOKButtonWithSuperView("Sign out?", "No", "Yes", host), 1);
    EXPECT_EQ(elsewhereClicks, 0);
    // Answered: the other window takes clicks again.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(elsewhereClicks, 1);
}

TEST_F(AlertTest, TwoAlertsSitInTwoHostsAndAThirdFindsNone)
{
    CLXAlertViewController first, second;
    first.showAlertText("One", "OK", CLXAlertSuperView::takeFreeHost(window.widget()));
    second.showAlertText("Two", "OK", CLXAlertSuperView::takeFreeHost(window.widget()));
    EXPECT_FALSE(hosts[0]->isIdle());
    EXPECT_FALSE(hosts[1]->isIdle());
    EXPECT_EQ(first.view()->parentWidget(), hosts[0]);
    EXPECT_EQ(second.view()->parentWidget(), hosts[1]);
    EXPECT_EQ(CLXAlertSuperView::takeFreeHost(window.widget()), nullptr);
    // No host: a confirmation counts as Cancel.
    CLXAlertViewController third;
    EXPECT_EQ(third.showAlertTextWithCancelButtonWithOKButtonWithSuperView("Three", "No", "Yes", nullptr), 0);

    // Resting place: centred, top 10 points beyond the host's top edge.
    ASSERT_TRUE(waitFor([&] { return first.promptAlertView->y() == -10; }));
    EXPECT_EQ(first.promptAlertView->x(), (900 - first.promptAlertView->width() + 1) / 2);
    click(first.promptAlertButton);
    ASSERT_TRUE(waitFor([&] { return hosts[0]->isIdle(); }));
    EXPECT_EQ(CLXAlertSuperView::takeFreeHost(window.widget()), hosts[0]);
}

TEST_F(AlertTest, OnlyTheDetailAlertWithBackMainViewTellsItsDelegateOnce)
{
    struct Case {
        bool detail;
        bool backMainView;
        int calls;
    } cases[] = {{true, true, 1}, {true, false, 0}, {false, true, 0}};
    for (const Case& c : cases) {
        CLXAlertViewController alert;
        Recorder delegate;
        alert.setDelegate(&delegate);
        alert.setIsBackMainView(c.backMainView);
        CLXAlertSuperView* host = CLXAlertSuperView::takeFreeHost(window.widget());
        ASSERT_NE(host, nullptr);
        CLXGridientButton* button = nullptr;
        if (c.detail) {
            alert.showAlertTextWithAlertSubTextWithAlertButtonWithSuperView("Account", "Detail", "Yes", host);
            button = alert.promptAlertButton3;
        } else {
            alert.showAlertText("Account", "Yes", host);
            button = alert.promptAlertButton;
        }
        ASSERT_TRUE(waitFor([&] { return button->isVisible(); }));
        click(button);
        ASSERT_TRUE(waitFor([&] { return host->isIdle(); }));
        EXPECT_EQ(delegate.calls, c.calls) << c.detail << c.backMainView;
    }
}

// Words of the design's face until the line measures at least `atLeast` points.
QString textMeasuring(qreal atLeast, const char* face, qreal size)
{
    const QFont font = DesignFonts::font(QLatin1String(face), size);
    QString text = QStringLiteral("Remove");
    while (StringHelper::calcuTextBounds(text, font).width() < atLeast)
        text += QStringLiteral(" a");
    return text;
}

// The rectangle a label's text takes from the label's top-left corner.
QRect textRect(const QLabel* label)
{
    return QFontMetrics(label->font())
        .boundingRect(QRect(0, 0, label->width(), 10000), Qt::AlignLeft | (label->wordWrap() ? Qt::TextWordWrap : 0),
                      label->text());
}

TEST_F(AlertTest, TitlesAndDetailsFitTheirFieldsWithoutOverlapOnEveryPanel)
{
    // Title and detail widths (points) at the edges of the one- and two-line
    // layouts; each case names the panel it lands on.
    const char* bold = "Helvetica Neue Bold";
    const char* plain = "Helvetica Neue";
    struct Case {
        qreal title;
        qreal detail; // 0: a title-only alert
        bool big;
    } cases[] = {{260, 0, false}, {500, 0, false},   {260, 200, false}, {500, 200, false},
                 {200, 400, false}, {300, 300, true}, {600, 400, true}, {100, 600, true}};
    for (const Case& c : cases) {
        for (const bool blocking : {false, true}) {
            const QString title = textMeasuring(c.title, bold, 13);
            const QString detail = c.detail > 0 ? textMeasuring(c.detail, plain, 12) : QString();
            CLXAlertViewController alert;
            CLXAlertSuperView* host = CLXAlertSuperView::takeFreeHost(window.widget());
            ASSERT_NE(host, nullptr);
            const bool wide = c.detail > 0;
            QLabel* titleField = !wide ? (blocking ? alert.promptAlertTitle2 : alert.promptAlertTitle)
                                 : c.big ? (blocking ? alert.promptBigAlertTitle4 : alert.promptBigAlertTitle3)
                                         : (blocking ? alert.promptAlertTitle4 : alert.promptAlertTitle3);
            QLabel* detailField = !wide ? nullptr
                                  : c.big ? (blocking ? alert.promptBigAlertSubTitle4 : alert.promptBigAlertSubTitle3)
                                          : (blocking ? alert.promptAlertSubTitle4 : alert.promptAlertSubTitle3);
            auto check = [&] {
                SCOPED_TRACE(QStringLiteral("title %1, detail %2, %3").arg(c.title).arg(c.detail).arg(blocking).toStdString());
                ASSERT_TRUE(titleField->parentWidget()->isVisible());
                const QRect titleText = textRect(titleField);
                EXPECT_LE(titleText.width(), titleField->width());
                EXPECT_LE(titleText.height(), titleField->height());
                if (detailField) {
                    const QRect detailText = textRect(detailField);
                    EXPECT_LE(detailText.width(), detailField->width());
                    EXPECT_LE(detailText.height(), detailField->height());
                    // The detail starts below the title's last line.
                    EXPECT_LE(titleField->y() + titleText.height(), detailField->y());
                }
            };
            if (!blocking) {
                if (wide)
                    alert.showAlertTextWithAlertSubTextWithAlertButtonWithSuperView(title, detail, "OK", host);
                else
                    alert.showAlertText(title, "OK", host);
                check();
                continue;
            }
            QTimer::singleShot(0, [&] {
                check();
                alert.promptAlertViewCancelButtonClick();
                alert.titlePromptAlertViewCancelButtonClick();
                alert.titlePromptBigAlertViewCancelButtonClick();
            });
            if (wide)
                alert.showAlertText(title, detail, "No", "Yes", host);
            else
                alert.showAlertTextWithCancelButtonWithOKButtonWithSuperView(title, "No", "Yes", host);
        }
    }
}

TEST_F(AlertTest, ButtonsAreSizedByTheirWiderTitleAndTheLanguageItemFollowsTheSlides)
{
    QStringList states;
    NotificationObservers observers;
    observers.add("Enable_ChangeLanguage", [&](const Notification& n) { states << n.object.toString(); });
    CLXAlertViewController alert;
    CLXAlertSuperView* host = CLXAlertSuperView::takeFreeHost(window.widget());
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(waitFor([&] { return alert.promptAlertView4->isVisible(); }));
        EXPECT_EQ(states, QStringList{"close"});
        const QRectF ok = DesignGeometry::designFrame(alert.promptAlertOKBtn4);
        const QRectF cancel = DesignGeometry::designFrame(alert.promptAlertCancelBtn4);
        EXPECT_EQ(ok.width(), cancel.width());
        EXPECT_GE(ok.width(), 80);
        EXPECT_EQ(ok.height(), 22);
        // Whole points: the edges may round up by one.
        EXPECT_NEAR(ok.right(), alert.promptAlertView4->width() - 20, 1);
        EXPECT_NEAR(cancel.right(), ok.left() - 15, 1);
        EXPECT_EQ(ok.y(), cancel.y());
        click(alert.promptAlertOKBtn4);
    });
    EXPECT_EQ(alert.showAlertText("Delete", "Delete these files?", "A rather long cancel title", "OK", host), 1);
    EXPECT_EQ(states, (QStringList{"close", "open"}));
}

// ---- The shell

class PlainLinkedDrive : public BaseDrive {};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cloud.start());
        server = std::make_unique<fakecloud::AccountServer>(cloud);
        Endpoints::setOverrideBase(QString::fromStdString(cloud.baseUrl()));
        for (const QString& word : LinkedDriveRegistry::serviceWords()) {
            // Put back when the test ends: the suites after this one link real drives.
            savedFactories.emplace_back(word, ProviderRegistry::driveFactory(word));
            LinkedDriveRegistry::shared().registerFactory(word, [] { return std::make_shared<PlainLinkedDrive>(); });
        }
        CLXCloudManager::registerManagerClass<CountingManager>("dropbox");
        CLXCloudManager::registerManagerClass<CountingManager>("google");
        CLXStandIns::registerFactories();
        server->addUser("ann@example.com", "secret-pw");
        for (const char* service : {"dropbox", "google"}) {
            fakecloud::AccountServer::LinkedDrive linked;
            linked.service = service;
            linked.name = service;
            linked.email = std::string("me@") + service + ".example";
            linked.expiresTimestamp = QDateTime::currentSecsSinceEpoch() + 3600;
            server->addLinkedDrive("ann@example.com", linked);
        }
        accountRequests = 0;
        UserDefaults::standard().setObject("windowWidth", 800);
        UserDefaults::standard().setObject("windowHeight", 500);
        // A later run: the sign-in form shows first.
        CLXSoftWareInfo::singleton().setIsFirstRun(false);
        delegate = std::make_unique<AppDelegate>();
        delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(waitFor([&] { return delegate->window()->isVisible(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(delegate->window()));
    }
    void TearDown() override
    {
        delegate.reset();
        CLXCloudManager::singleton().logoutAccount();
        CLXCloudManager::unregisterManagerFactory("dropbox");
        CLXCloudManager::unregisterManagerFactory("google");
        server.reset();
        cloud.stop();
        Endpoints::setOverrideBase({});
        for (const auto& [word, factory] : savedFactories) {
            if (factory)
                ProviderRegistry::setDriveFactory(word, factory);
        }
    }

    void signIn()
    {
        CLXLoginViewController* login = delegate->loginViewController();
        login->accountTextField->setText("ann@example.com");
        login->secireTextField->setText("secret-pw");
        click(login->signInButton);
        ASSERT_TRUE(waitFor([&] { return delegate->mainViewController() != nullptr; }));
    }

    struct CountingManager : CLXBaseManager {
        void getAccount() override { ++accountRequests; }
    };
    static inline std::atomic<int> accountRequests{0};

    fakecloud::FakeCloud cloud;
    std::unique_ptr<fakecloud::AccountServer> server;
    std::unique_ptr<AppDelegate> delegate;
    std::vector<std::pair<QString, ProviderDescriptor::DriveFactory>> savedFactories;
};

TEST_F(ShellTest, SignInOpensTheMainViewAtTheClampedSizeWithOneAccountRequestPerDrive)
{
    EXPECT_EQ(delegate->contentSize(), QSize(400, 580));
    EXPECT_EQ(delegate->contentBox()->currentWidget(), delegate->loginViewController());
    EXPECT_FALSE(delegate->sendLogMenuItem()->isVisible());

    signIn();
    CLXMainViewController* main = delegate->mainViewController();
    EXPECT_EQ(delegate->contentBox()->currentWidget(), main);
    ASSERT_TRUE(waitFor([&] { return delegate->contentSize() == QSize(1080, 640); }));
    EXPECT_EQ(accountRequests.load(), 2);
    EXPECT_EQ(CLXCloudManager::singleton().cloudManagerDic().size(), 2);
    EXPECT_EQ(main->navigationView()->allBtnArray().size(), 2);
    EXPECT_TRUE(main->cloudViewDic().contains(CLXMainViewController::MainPage));
    EXPECT_TRUE(main->cloudViewDic().contains(CLXMainViewController::AddCloudPage));
    EXPECT_TRUE(delegate->sendLogMenuItem()->isVisible());

    // Lock, then unlock: the same main view comes back.
    QPointer<CLXMainViewController> kept(main);
    auto lockHits = [&] {
        int n = 0;
        for (const auto& hit : cloud.requestsTo("/analytics/collect"))
            n += hit.param("ec") == "Lock" && hit.param("ea") == "Lock" ? 1 : 0;
        return n;
    };
    EXPECT_EQ(lockHits(), 0);
    click(main->lockBtn());
    EXPECT_TRUE(waitFor([&] { return lockHits() == 1; }));
    EXPECT_EQ(delegate->contentSize(), QSize(400, 580));
    EXPECT_EQ(delegate->contentBox()->currentWidget(), delegate->loginViewController());
    CLXLoginViewController* login = delegate->loginViewController();
    login->unlockPasswordTextFiled->setText("secret-pw");
    click(login->unlockBtn);
    EXPECT_EQ(delegate->mainViewController(), kept.data());
    EXPECT_EQ(delegate->contentBox()->currentWidget(), kept.data());
    EXPECT_EQ(delegate->contentSize(), QSize(1080, 640));
    EXPECT_EQ(accountRequests.load(), 2);
}

TEST_F(ShellTest, TheHomePageReachesCloudsAndHistoryThroughTheSidebarAndShowsThePictureOnTheAccountButton)
{
    CLXHomePageViewController::registerPageFactory();
    struct Unregister {
        ~Unregister() { CLXMainPageSlots::setPageFactory(CLXPageKind::Home, nullptr); }
    } unregister;
    signIn();
    CLXMainViewController* main = delegate->mainViewController();
    CLXMainPageViewController* page = main->mainPage();
    ASSERT_TRUE(waitFor([&] { return qobject_cast<CLXHomePageViewController*>(page->currentPage()) != nullptr; }));
    auto* home = qobject_cast<CLXHomePageViewController*>(page->currentPage());

    // A cloud tile presses that cloud's sidebar button, which opens its page.
    CLXDrawOneImageBtn* second = main->navigationView()->allBtnArray().at(1);
    const QString id = second->cloudEntity()->driveID();
    int tile = -1;
    for (int i = 0; i < home->cloudViewController()->dataAry().size(); ++i)
        tile = home->cloudViewController()->dataAry()[i]->driveID() == id ? i : tile;
    ASSERT_GE(tile, 0);
    QWidget* card = home->cloudViewController()->card(tile);
    QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
    EXPECT_TRUE(second->longTimeDown());
    EXPECT_EQ(page->currentPage(), page->getDriveViewDic().value(id));
    // An unknown drive changes nothing.
    main->gotoBindCloudView("no-such-drive");
    EXPECT_EQ(page->currentPage(), page->getDriveViewDic().value(id));

    // The history through the sidebar's history button.
    main->gotoHistoryFileView();
    EXPECT_TRUE(main->navigationView()->historyBtn()->isClick());
    EXPECT_EQ(page->currentPage(), page->getDriveViewDic().value(CLXMainPageViewController::HistoryPage));

    // The profile's picture on the account button.
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    CLXCloudManager::singleton().driveManager()->loginEntity()->setHeadImage(picture);
    main->refreshHeadImage();
    EXPECT_EQ(main->headButton()->headImage(), picture);
}

TEST_F(ShellTest, TheRoundedRightPanelStaysAboveThePagesAndLetsClicksThrough)
{
    signIn();
    CLXMainViewController* main = delegate->mainViewController();
    CLXBorderRectAndColorView* right = main->rightView();
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->parentWidget(), main);
    EXPECT_EQ(right->pos(), QPoint(0, 0));
    EXPECT_TRUE(right->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Whatever was raised meanwhile, the main page's next page puts the panel back on top.
    auto* cover = new QWidget(main);
    cover->show();
    cover->raise();
    EXPECT_EQ(main->children().last(), cover);
    click(main->navigationView()->historyBtn());
    const QObjectList children = main->children();
    EXPECT_GT(children.indexOf(right), children.indexOf(cover));
}

TEST_F(ShellTest, AnInvalidTokenAlertsThenSignsOutEvenDuringABlockingAlert)
{
    for (const bool duringBlocking : {false, true}) {
        signIn();
        QPointer<CLXMainViewController> main(delegate->mainViewController());
        ASSERT_TRUE(waitFor([&] { return delegate->contentSize().width() >= 1080; }));
        QWidget* content = delegate->contentView();
        auto postAndAnswer = [&] {
            NotificationCenter::defaultCenter().postNotification("User Token Invalid");
            CLXAlertViewController* alert = main->alertViewController();
            ASSERT_TRUE(waitFor([&] { return alert->promptAlertButton3->isVisible(); }));
            click(alert->promptAlertButton3);
            ASSERT_TRUE(waitFor([&] { return main.isNull(); }));
            EXPECT_EQ(delegate->contentSize(), QSize(400, 580));
        };
        if (duringBlocking) {
            // Another screen waits for an answer in the first host.
            CLXAlertViewController other;
            QTimer::singleShot(0, [&] {
                postAndAnswer();
                click(other.promptAlertCancelBtn);
            });
            EXPECT_EQ(other.showAlertTextWithCancelButtonWithOKButtonWithSuperView(
                          "Busy", "No", "Yes", CLXAlertSuperView::takeFreeHost(content)),
                      0);
        } else {
            postAndAnswer();
        }
        EXPECT_EQ(delegate->mainViewController(), nullptr);
        EXPECT_EQ(delegate->contentBox()->currentWidget(), delegate->loginViewController());
        EXPECT_EQ(delegate->contentSize(), QSize(400, 580));
        EXPECT_TRUE(CLXCloudManager::singleton().curEmail().isEmpty());
        EXPECT_TRUE(CLXCloudManager::singleton().cloudManagerDic().isEmpty());
    }
}

} // namespace

TEST_F(ShellTest, TheMenusHoldTheirItemsAndALanguageChangeRetitlesThemAndTheLockTip)
{
    auto titles = [](const QList<QAction*>& actions) {
        QStringList texts;
        for (const QAction* action : actions) {
            if (!action->isSeparator() && action->isVisible())
                texts << action->text();
        }
        return texts;
    };
    auto texts = [](std::initializer_list<const char*> keys) {
        QStringList list;
        for (const char* key : keys)
            list << LocalizedText(QLatin1String(key));
        return list;
    };
    const QList<QAction*> menus = delegate->menuBar()->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(titles(menus), texts({"Menu_Title", "Menu_Edit"}));
    // The send-log item waits for a sign-in.
    EXPECT_EQ(titles(menus[0]->menu()->actions()),
              texts({"Menu_About", "Menu_Language", "Menu_Updates", "Menu_Help", "Menu_Quit"}));
    EXPECT_EQ(titles(menus[1]->menu()->actions()), texts({"Menu_Undo", "Menu_Redo", "Menu_Cut", "Menu_Copy",
                                                          "Menu_Paste", "Menu_PasteAndMatchStyle", "Menu_Delete"}));
    EXPECT_EQ(delegate->quitMenuItem()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_TRUE(delegate->window()->actions().contains(delegate->quitMenuItem()));

    // Cut takes the selection of the focused field.
    QLineEdit* field = delegate->loginViewController()->accountTextField;
    field->setText("ann@example.com");
    field->setFocus();
    ASSERT_TRUE(waitFor([&] { return field->hasFocus(); }));
    field->setSelection(0, 4);
    menus[1]->menu()->actions()[3]->trigger();
    EXPECT_EQ(field->text(), "example.com");

    // Another language: the titles and the main view's lock tip are set again from its table.
    signIn();
    auto* lock = qobject_cast<CLXMenuButton*>(delegate->mainViewController()->lockBtn());
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->toolTipStr(), LocalizedText("Menu_LockCloud_Tips"));
    const QString english = delegate->languageMenuItem()->text();
    const QString englishTip = lock->toolTipStr();
    UserDefaults::standard().setObject("AppleLanguages", QStringList{"de"});
    NotificationCenter::defaultCenter().postNotification("change_all_language");
    EXPECT_TRUE(waitFor([&] { return delegate->languageMenuItem()->text() == LocalizedText("Menu_Language"); }));
    EXPECT_NE(delegate->languageMenuItem()->text(), english);
    EXPECT_EQ(lock->toolTipStr(), LocalizedText("Menu_LockCloud_Tips"));
    EXPECT_NE(lock->toolTipStr(), englishTip);
    UserDefaults::standard().setObject("AppleLanguages", QStringList{"en"});
}

TEST_F(ShellTest, LaunchAsksTheQrServiceAndSendsOpenThenClosingSendsClose)
{
    auto hits = [&](const char* action) {
        int n = 0;
        for (const auto& hit : cloud.requestsTo("/analytics/collect"))
            n += hit.param("ec") == "Open Or Close" && hit.param("ea") == action ? 1 : 0;
        return n;
    };
    EXPECT_TRUE(waitFor([&] { return cloud.requestsTo("/qrcode/api/wifi/qrcode").size() == 1; }));
    EXPECT_TRUE(waitFor([&] { return hits("Open") == 1; }));
    EXPECT_EQ(hits("Close"), 0);
    // The hit carries the program's identity, set up at launch.
    for (const auto& hit : cloud.requestsTo("/analytics/collect")) {
        EXPECT_EQ(hit.param("tid"), "UA-583921746-1");
        EXPECT_EQ(hit.param("v"), "1");
        EXPECT_EQ(hit.param("an"), Bundle::bundleName().toStdString());
        EXPECT_EQ(hit.param("av"), Bundle::bundleVersion().toStdString());
        EXPECT_FALSE(hit.param("an").empty());
        EXPECT_EQ(hit.param("cid"), UserDefaults::standard().stringForKey("cid").toStdString());
        EXPECT_EQ(QUuid::fromString(QString::fromStdString(hit.param("cid"))).version(), QUuid::Random);
        EXPECT_TRUE(QString::fromStdString(hit.param("ua")).startsWith("Mozilla/5.0 (Macintosh; Intel Mac OS X "));
        EXPECT_EQ(hit.param("ul"), "en-US");
    }
    EXPECT_TRUE(delegate->applicationShouldTerminateAfterLastWindowClosed());
    EXPECT_TRUE(waitFor([&] { return hits("Close") == 1; }));
}

// ---- The application menu's windows

namespace {

// Runs `work` on the modal window of type W once it is up, while the caller's
// modal run goes on.
template <typename W>
void whenModal(std::function<void(W*)> work)
{
    QTimer::singleShot(0, [work] {
        W* window = nullptr;
        ASSERT_TRUE(waitFor([&] { return (window = qobject_cast<W*>(QApplication::activeModalWidget())) != nullptr; }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        work(window);
    });
}

} // namespace

TEST_F(ShellTest, AboutOpensFromTheMenuAndTheAccountMenuOverTheMainWindow)
{
    signIn();
    ASSERT_TRUE(waitFor([&] { return delegate->contentSize().width() >= 1080; }));
    for (const bool fromAccountMenu : {false, true}) {
        QPointer<CLXAboutWindowController> opened;
        QPoint centre;
        whenModal<CLXAboutWindowController>([&](CLXAboutWindowController* about) {
            opened = about;
            centre = about->geometry().center();
            click(about->closeButton());
        });
        if (fromAccountMenu) {
            CLXMainPageItem item;
            item.setItemTag(int(AccountMenuItemTag::About));
            delegate->mainViewController()->chrome()->menuItemClick(&item);
        } else {
            delegate->aboutMenuItem()->trigger();
        }
        // The run has ended and the window is gone.
        EXPECT_TRUE(opened.isNull());
        const QPoint main = delegate->window()->geometry().center();
        EXPECT_LE((centre - main).manhattanLength(), 2) << fromAccountMenu;
    }
}

TEST_F(ShellTest, TheLanguageMenuSwitchesTheRunningProgramAtOnce)
{
    signIn();
    whenModal<CLXChooseLanguagesWindowController>([](CLXChooseLanguagesWindowController* chooser) {
        click(chooser->tileView("German"));
        click(chooser->saveBtn());
    });
    delegate->languageMenuItem()->trigger();
    EXPECT_EQ(UserDefaults::standard().objectForKey("AppleLanguages").toStringList(), QStringList{"de"});
    EXPECT_EQ(CLXSoftWareInfo::singleton().chooseLanguageType(), LanguageType::German);
    // The menu and the main view take their German texts.
    ASSERT_TRUE(waitFor([&] { return delegate->aboutMenuItem()->text() == "Über Nubelink"; }));

    whenModal<CLXChooseLanguagesWindowController>([](CLXChooseLanguagesWindowController* chooser) {
        EXPECT_TRUE(chooser->tileView("German")->isClicked());
        click(chooser->tileView("English"));
        click(chooser->saveBtn());
    });
    delegate->languageMenuItem()->trigger();
    ASSERT_TRUE(waitFor([&] { return delegate->aboutMenuItem()->text() == "About Nubelink"; }));
    CLXSoftWareInfo::singleton().setChooseLanguageType(LanguageType::English);
}

TEST_F(ShellTest, TheUpdateMenuChecksAndShowsTheResultInItsDialog)
{
    cloud.route("GET", "/update", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>mac</key><dict><key>update</key>"
                        "<dict><key>product</key><dict><key>build</key><string>20400101</string><key>version</key>"
                        "<string>4.0</string></dict><key>text</key><array><dict><key>language</key><string>en"
                        "</string><key>text</key><array><string>Brand new</string></array><key>url</key><string>"
                        "https://www.nubelink.com/get</string></dict></array></dict></dict></dict></plist>",
                        "application/x-plist");
    });
    QStringList seenTexts;
    bool skipShown = false;
    whenModal<CLXUpgradeWindowController>([&](CLXUpgradeWindowController* dialog) {
        ASSERT_TRUE(waitFor([&] { return dialog->btnUpdateNow()->isVisible(); }));
        seenTexts << dialog->updateTextView()->toPlainText();
        skipShown = dialog->btnSkipUpdate()->isVisible();
        click(dialog->btnRemindLater());
    });
    delegate->upgradeMenuItem()->trigger();
    EXPECT_TRUE(delegate->hasCheckUpdateBymanual());
    ASSERT_EQ(seenTexts.size(), 1);
    EXPECT_TRUE(seenTexts[0].contains("4.0"));
    EXPECT_TRUE(seenTexts[0].contains("Brand new"));
    EXPECT_TRUE(skipShown);
    // The dialog is kept, hidden, until the next one.
    ASSERT_TRUE(delegate->checkUpdateController());
    EXPECT_FALSE(delegate->checkUpdateController()->isVisible());

    // A background result after a manual check shows nothing unless an update is mandatory.
    delegate->UpdaterStatus(UpdateCheckStatus::ShowUpdate, std::make_shared<CLXUpdateInfo>(), false);
    EXPECT_FALSE(QApplication::activeModalWidget());
}

TEST_F(ShellTest, AMandatoryUpdatesDialogClosesTheProgramWithItself)
{
    CLXSoftWareInfo::singleton().setMustUpdate(true);
    QPointer<CLXNoTitleBarWindow> main(delegate->window());
    whenModal<CLXUpgradeWindowController>([](CLXUpgradeWindowController* dialog) {
        // The check failed: the waiting text and no buttons.
        EXPECT_EQ(dialog->updateTextView()->toPlainText(), LocalizedText("UpdateWindow_id_9"));
        EXPECT_FALSE(dialog->btnUpdateNow()->isVisible());
        click(dialog->closeButton());
    });
    delegate->UpdaterStatus(UpdateCheckStatus::DownloadFailed, nullptr, false);
    CLXSoftWareInfo::singleton().setMustUpdate(false);
    EXPECT_FALSE(main && main->isVisible());
}
