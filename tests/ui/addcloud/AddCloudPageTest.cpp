// The add-cloud page in the signed-in shell against the emulated account server:
// binding through the emulated browser page, the authorize dialog's views, unlinking
// (accepted and refused), the refresh after closing the dialog, and the list's
// geometry.

#include "support/TestWait.h"
#include "ui/UiTestSupport.h"

#include "CloudAPI/account/LinkedDriveRegistry.h"
#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "core/CLXSoftWareInfo.h"
#include "core/Endpoints.h"
#include "core/StringHelper.h"
#include "core/TempHelper.h"
#include "emulator/AccountServer.h"
#include "emulator/FakeCloud.h"
#include "emulator/ICloudService.h"
#include "hub/iCloudLinkStore.h"
#include "providers/CloudServices.h"
#include "hub/CLXCloudManager.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "ui/addcloud/CLXAddCloudCatalogueView.h"
#include "ui/addcloud/CLXConnectCloudBtn.h"
#include "ui/addcloud/CLXLowAddCloudViewController.h"
#include "ui/controls/CLXBorderRectAndColorView.h"
#include "ui/controls/CLXGridientButton.h"
#include "ui/controls/CLXImageAndColorButton.h"
#include "ui/controls/CLXLoginButton.h"
#include "ui/controls/CLXWhiteView.h"
#include "ui/controls/DesignGeometry.h"
#include "ui/dialogs/CLXAlertViewController.h"
#include "ui/icloud/CLXiCloudLoginWindowController.h"
#include "ui/login/CLXCodeTextField.h"
#include "ui/login/CLXLoginViewController.h"
#include "ui/login/CLXSecireTextField.h"
#include "ui/mainpage/CLXMainPageViewController.h"
#include "ui/shell/AppDelegate.h"
#include "ui/shell/CLXMainViewController.h"
#include "ui/sidebar/CLXDrawOneImageBtn.h"
#include "ui/sidebar/CLXMainNavigationView.h"
#include "ui/windows/CLXNoTitleBarWindow.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTimer>

#include <atomic>
#include <cmath>

namespace {


using uitest::click;

// A button title's width as the dialog measures it.
qreal titleWidth(const CLXGridientButton* button)
{
    return StringHelper::calcuTextBounds(button->buttonTitle(), DesignFonts::font("Helvetica Neue", 12)).width();
}

// Clicks a control whose action runs a modal loop; `during` runs inside that loop.
void clickModal(QWidget* widget, std::function<void()> during)
{
    uitest::moveTo(widget);
    QTimer::singleShot(0, [during = std::move(during)] {
        during();
        // A failed expectation inside must not leave the test waiting on the dialog.
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    QCoreApplication::processEvents();
}

quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class PlainLinkedDrive : public BaseDrive { };

class AddCloudPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CloudServices::registerAll();
        ASSERT_TRUE(cloud.start());
        server = std::make_unique<fakecloud::AccountServer>(cloud);
        icloud = fakecloud::ICloudService::install(cloud);
        Endpoints::setOverrideBase(QString::fromStdString(cloud.baseUrl()));
        const quint16 port = freeLoopbackPort();
        server->setCallbackPort(port);
        CLXCloudManager::singleton().driveManager()->callbackListener().setPort(port);
        Workspace::setRecorder([this](Workspace::Action, const QString& url) {
            ++browserPages;
            server->openInBrowser(url.toStdString());
        });
        for (const QString& word : LinkedDriveRegistry::serviceWords())
            LinkedDriveRegistry::shared().registerFactory(word, [] { return std::make_shared<PlainLinkedDrive>(); });
        for (const char* word : {"dropbox", "google"})
            CLXCloudManager::registerManagerClass<CountingManager>(word);
        server->addUser("ann@example.com", "secret-pw");
        googleID = link("google", "me@google.example");
        accountRequests = 0;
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
        for (const char* word : {"dropbox", "google"})
            CLXCloudManager::unregisterManagerFactory(word);
        Workspace::setRecorder({});
        server->waitForBrowser(std::chrono::seconds(5));
        server.reset();
        cloud.stop();
        Endpoints::setOverrideBase({});
    }

    std::string link(const char* service, const std::string& email)
    {
        fakecloud::AccountServer::LinkedDrive linked;
        linked.service = service;
        linked.name = std::string(service) + " of ann";
        linked.email = email;
        linked.expiresTimestamp = QDateTime::currentSecsSinceEpoch() + 3600;
        return server->addLinkedDrive("ann@example.com", linked);
    }

    // Signs in and opens the add-cloud page.
    CLXLowAddCloudViewController* openPage()
    {
        CLXLoginViewController* login = delegate->loginViewController();
        login->accountTextField->setText("ann@example.com");
        login->secireTextField->setText("secret-pw");
        click(login->signInButton);
        EXPECT_TRUE(waitFor([&] { return delegate->mainViewController() != nullptr; }));
        main = delegate->mainViewController();
        auto* page = qobject_cast<CLXLowAddCloudViewController*>(
            main->cloudViewDic().value(CLXMainViewController::AddCloudPage));
        EXPECT_NE(page, nullptr);
        main->gotoAddCloudView(false);
        EXPECT_EQ(main->contentBox()->currentWidget(), page);
        EXPECT_TRUE(waitFor([&] { return !page->collectionView()->entities().isEmpty(); }));
        return page;
    }

    int tileOf(CLXLowAddCloudViewController* page, const QString& service) const
    {
        const auto entities = page->collectionView()->entities();
        for (int i = 0; i < entities.size(); ++i) {
            if (entities[i]->service() == service)
                return i;
        }
        return -1;
    }

    // The list panel's and the box's design heights.
    static std::pair<int, int> listHeights(CLXLowAddCloudViewController* page)
    {
        return {page->tableViewBorderView()->height(), page->connetedCloudBox()->height()};
    }

    std::vector<QString> sidebarIDs() const
    {
        std::vector<QString> ids;
        for (CLXDrawOneImageBtn* button : main->navigationView()->allBtnArray()) {
            if (const auto entity = button->cloudEntity())
                ids.push_back(entity->driveID());
        }
        return ids;
    }

    // Presses the OK button of the page's two-button alert once it shows.
    static void confirmRemoval(CLXLowAddCloudViewController* page, bool ok)
    {
        CLXAlertViewController* alert = page->alertViewController();
        ASSERT_TRUE(
            waitFor([&] { return alert->promptAlertView4->isVisible() || alert->promptBigAlertView4->isVisible(); }));
        const bool big = alert->promptBigAlertView4->isVisible();
        click(ok ? (big ? alert->promptBigAlertOKBtn4 : alert->promptAlertOKBtn4)
                 : (big ? alert->promptBigAlertCancelBtn4 : alert->promptAlertCancelBtn4));
    }

    struct CountingManager : CLXBaseManager {
        void getAccount() override { ++accountRequests; }
    };
    static inline std::atomic<int> accountRequests{0};

    fakecloud::FakeCloud cloud;
    std::unique_ptr<fakecloud::AccountServer> server;
    std::shared_ptr<fakecloud::ICloudService> icloud;
    std::unique_ptr<AppDelegate> delegate;
    CLXMainViewController* main = nullptr;
    std::string googleID;
    int browserPages = 0;
};

TEST_F(AddCloudPageTest, BindingADropboxDriveThroughTheBrowserAddsItsRowSidebarButtonAndManager)
{
    CLXLowAddCloudViewController* page = openPage();
    ASSERT_EQ(page->numberOfRowsInTableView(), 1);
    EXPECT_EQ(listHeights(page), std::make_pair(100, 80));
    EXPECT_EQ(page->rowView(0)->height(), 80);
    EXPECT_EQ(page->rowView(0)->cloudPerson()->text(), "me@google.example");
    EXPECT_FALSE(page->noDataView()->isVisible());
    // The title sits 9 points above the list panel.
    EXPECT_EQ(DesignGeometry::designFrame(page->connetedCloudTitle()).y(), 100 + 5 + 9);

    const int dropbox = tileOf(page, "dropbox");
    ASSERT_GE(dropbox, 0);
    fakecloud::AccountServer::LinkedDrive next;
    next.service = "dropbox";
    next.name = "Ann's Dropbox";
    next.email = "ann@dropbox.example";
    server->setNextBinding(next);

    QPointer<CLXCloudAuthorizeWindowController> dialog;
    clickModal(page->collectionView()->connectButton(dropbox), [&] {
        ASSERT_TRUE(waitFor([&] { return page->authorizeWindow() && page->authorizeWindow()->isVisible(); }));
        dialog = page->authorizeWindow();
        CLXGridientButton* authorize = dialog->authorizedBtn();
        EXPECT_FALSE(dialog->reauthorizeBtn()->isVisible());
        const qreal w = CLXCloudAuthorizeWindowController::buttonWidth(titleWidth(authorize));
        EXPECT_EQ(authorize->width(), int(std::ceil(w)));
        EXPECT_EQ(authorize->x(), int(std::ceil((dialog->bottomView()->width() - w) * 0.5)));
        click(authorize);
        // The bound drive closes the dialog.
        EXPECT_TRUE(waitFor([&] { return !dialog->isVisible(); }));
    });
    // The modal dialog returned: the bound drive closed it.
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(browserPages, 1);

    ASSERT_EQ(page->numberOfRowsInTableView(), 2);
    const auto linked = server->linkedDrives("ann@example.com");
    ASSERT_EQ(linked.size(), 2u);
    const QString newID = QString::fromStdString(linked.back().id);
    CLXCloudTableCellView* row = page->rowView(1);
    EXPECT_EQ(row->driveID(), newID);
    EXPECT_EQ(row->cloudName()->text(), "Ann's Dropbox");
    EXPECT_EQ(row->cloudPerson()->text(), "ann@dropbox.example");
    EXPECT_EQ(row->cloudTime()->text(), "--"); // its first use fetches a fresh token
    EXPECT_TRUE(CLXCloudManager::singleton().cloudManagerDic().contains(newID));
    ASSERT_TRUE(waitFor([&] { return sidebarIDs().size() == 2; }));
    EXPECT_EQ(sidebarIDs().back(), newID);
    EXPECT_TRUE(waitFor([&] { return listHeights(page) == std::make_pair(180, 160); }));

    // The same drive reported bound again (its token renewed): no second row.
    QVariantMap again{{"id", newID}, {"service", "dropbox"}, {"token", "renewed"}};
    NotificationCenter::defaultCenter().postNotification("Bind_Drive_Successed", nullptr, {}, again);
    EXPECT_EQ(page->numberOfRowsInTableView(), 2);
    EXPECT_EQ(CLXCloudManager::singleton().getBindDrive(newID)->accessToken(), "renewed");

    // A click on the row opens that drive's page.
    click(row);
    EXPECT_EQ(main->contentBox()->currentWidget(), static_cast<QWidget*>(main->mainPage()));
}

TEST_F(AddCloudPageTest, AFailedBindingShowsTheFailureViewAndOnlyTheFirstViewsCloseButtonRereadsTheDrives)
{
    CLXLowAddCloudViewController* page = openPage();
    const int dropbox = tileOf(page, "dropbox");
    fakecloud::Fault refused;
    refused.status = 500;
    cloud.injectFault("GET", "/account/api/drive/bind/dropbox", refused);
    const size_t listsBefore = cloud.requestsTo("/account/api/drive").size();

    clickModal(page->collectionView()->connectButton(dropbox), [&] {
        ASSERT_TRUE(waitFor([&] { return page->authorizeWindow() && page->authorizeWindow()->isVisible(); }));
        CLXCloudAuthorizeWindowController* dialog = page->authorizeWindow();
        click(dialog->authorizedBtn());
        ASSERT_TRUE(waitFor([&] { return dialog->isFailedView(); }));
        EXPECT_TRUE(dialog->reauthorizeBtn()->isVisible());
        // Both buttons as wide as the wider title needs, centred with a 12-point gap.
        CLXGridientButton* cancel = dialog->reauthorizeBtn();
        CLXGridientButton* again = dialog->authorizedBtn();
        const qreal w = CLXCloudAuthorizeWindowController::buttonWidth(std::max(titleWidth(cancel), titleWidth(again)));
        EXPECT_EQ(cancel->width(), int(std::ceil(w)));
        EXPECT_EQ(again->width(), int(std::ceil(w)));
        const int cancelX = int(std::ceil((dialog->contentView()->width() - 2 * w - 12) * 0.5));
        EXPECT_EQ(cancel->x(), cancelX);
        EXPECT_EQ(again->x(), int(std::ceil(cancelX + 12 + w)));
        click(dialog->closeButton()); // the failure view's close button: no refresh
    });
    QTest::qWait(200);
    EXPECT_EQ(cloud.requestsTo("/account/api/drive").size(), listsBefore);
    EXPECT_EQ(page->numberOfRowsInTableView(), 1);

    // A drive linked elsewhere meanwhile: closing the first view re-reads the list and adds it.
    const QString elsewhere = QString::fromStdString(link("dropbox", "other@dropbox.example"));
    clickModal(page->collectionView()->connectButton(dropbox), [&] {
        ASSERT_TRUE(waitFor([&] { return page->authorizeWindow() && page->authorizeWindow()->isVisible(); }));
        EXPECT_FALSE(page->authorizeWindow()->isFailedView()); // a new dialog starts in the first view
        click(page->authorizeWindow()->closeButton());
    });
    ASSERT_TRUE(waitFor([&] { return page->numberOfRowsInTableView() == 2; }));
    EXPECT_EQ(page->rowView(1)->driveID(), elsewhere);
    EXPECT_TRUE(CLXCloudManager::singleton().cloudManagerDic().contains(elsewhere));
    EXPECT_TRUE(waitFor([&] { return sidebarIDs().size() == 2; }));
    EXPECT_EQ(browserPages, 0);
}

TEST_F(AddCloudPageTest, UnlinkingRefusedKeepsTheRowAndAcceptedRemovesRowButtonAndOnlyThatDrivesCache)
{
    const std::string dropboxID = link("dropbox", "me@dropbox.example");
    CLXLowAddCloudViewController* page = openPage();
    ASSERT_EQ(page->numberOfRowsInTableView(), 2);
    const QString google = QString::fromStdString(googleID);
    const QString dropbox = QString::fromStdString(dropboxID);
    // Both drives have a cache folder; something else sits beside them.
    for (const QString& id : {google, dropbox})
        ASSERT_TRUE(QFile(TempHelper::getPhotoSqliteConfigPath(id) + "/thumbs.db").open(QIODevice::WriteOnly));
    const QString beside = TempHelper::getAppOrvaneConfigPath() + "/accounts.db";
    ASSERT_TRUE(QFile(beside).open(QIODevice::WriteOnly));

    auto pressRemove = [&](int row, bool ok) {
        clickModal(page->rowView(row)->deleteBtn(), [&, ok] { confirmRemoval(page, ok); });
    };
    CLXAlertViewController* alert = page->alertViewController();

    // Cancelled: nothing is sent.
    pressRemove(0, false);
    QTest::qWait(100);
    EXPECT_TRUE(cloud.requestsTo("/account/api/drive/" + googleID).empty());

    // Refused by the server: the failure alert, and the row stays.
    fakecloud::Fault refused;
    refused.status = 500;
    cloud.injectFault("DELETE", "/account/api/drive/" + googleID, refused);
    pressRemove(0, true);
    ASSERT_TRUE(
        waitFor([&] { return alert->promptAlertView3->isVisible() || alert->promptBigAlertView3->isVisible(); }));
    EXPECT_EQ(page->numberOfRowsInTableView(), 2);
    EXPECT_EQ(sidebarIDs().size(), 2u);
    click(alert->promptAlertView3->isVisible() ? alert->promptAlertButton3 : alert->promptBigAlertButton3);
    ASSERT_TRUE(
        waitFor([&] { return !alert->promptAlertView3->isVisible() && !alert->promptBigAlertView3->isVisible(); }));

    // Accepted.
    pressRemove(0, true);
    ASSERT_TRUE(waitFor([&] { return page->numberOfRowsInTableView() == 1; }));
    EXPECT_EQ(page->rowView(0)->driveID(), dropbox);
    EXPECT_EQ(sidebarIDs(), std::vector<QString>{dropbox});
    EXPECT_FALSE(CLXCloudManager::singleton().cloudManagerDic().contains(google));
    EXPECT_FALSE(QFileInfo::exists(TempHelper::getAppOrvaneConfigPath() + "/" + google));
    EXPECT_TRUE(QFileInfo::exists(TempHelper::getAppOrvaneConfigPath() + "/" + dropbox + "/thumbs.db"));
    EXPECT_TRUE(QFileInfo::exists(beside));
    EXPECT_TRUE(waitFor([&] { return listHeights(page) == std::make_pair(100, 80); }));

    // The last one: the empty view in a 444-point panel.
    pressRemove(0, true);
    ASSERT_TRUE(waitFor([&] { return page->numberOfRowsInTableView() == 0; }));
    EXPECT_TRUE(waitFor([&] { return listHeights(page) == std::make_pair(444, 424); }));
    EXPECT_TRUE(page->noDataView()->isVisible());
    EXPECT_TRUE(sidebarIDs().empty());
}

TEST_F(AddCloudPageTest, TheRenameButtonShowsUnderThePointerAndStaysInert)
{
    CLXLowAddCloudViewController* page = openPage();
    CLXCloudTableCellView* row = page->rowView(0);
    EXPECT_FALSE(row->editBtn()->isVisible());
    EXPECT_TRUE(row->underLineView()->isVisible());
    uitest::moveTo(row, QPoint(20, 20));
    ASSERT_TRUE(waitFor([&] { return row->isRaised(); }));
    EXPECT_TRUE(row->editBtn()->isVisible());
    EXPECT_FALSE(row->underLineView()->isVisible());
    click(row->editBtn());
    QTest::qWait(100);
    EXPECT_EQ(main->contentBox()->currentWidget(), page);
    EXPECT_TRUE(cloud.requestsTo("/account/api/drive/" + googleID + "/rename").empty());
    uitest::moveAway(delegate->window());
    EXPECT_TRUE(waitFor([&] { return !row->isRaised(); }));
}

TEST_F(AddCloudPageTest, TheICloudTileLinksATwoStepAppleIDThroughTheSignInWindow)
{
    CLXLowAddCloudViewController* page = openPage();
    const QString appleID = "rae@icloud.example";
    icloud->addAccount(appleID.toStdString(), "apple-pw", "Rae Lin", true);
    std::shared_ptr<CLXBaseManager> bound;
    NotificationObservers observers;
    observers.add(CloudHubNotification::BindDriveSuccessed,
                  [&](const Notification& n) { bound = n.object.value<std::shared_ptr<CLXBaseManager>>(); });

    bool walked = false;
    QTimer::singleShot(0, [&] {
        QPointer<CLXiCloudLoginWindowController> window =
            qobject_cast<CLXiCloudLoginWindowController*>(QApplication::activeModalWidget());
        [&] {
            ASSERT_TRUE(window);
            EXPECT_FALSE(window->isRpAccount());
            window->accountTextField()->setFocus();
            QTest::keyClicks(window->accountTextField(), appleID);
            window->secireTextField()->setFocus();
            QTest::keyClicks(window->secireTextField(), "apple-pw");
            click(window->loginButton());
            ASSERT_TRUE(waitFor([&] { return window->contentBox()->currentWidget() == window->iCloudDoubleVerificationView(); }));
            // A digit moves the focus on; Backspace in the first box keeps it there.
            EXPECT_EQ(QApplication::focusWidget(), window->codeBox(1));
            QTest::keyClick(window->codeBox(1), Qt::Key_Backspace);
            EXPECT_EQ(QApplication::focusWidget(), window->codeBox(1));
            window->codeBox(3)->setFocus();
            QTest::keyClick(window->codeBox(3), '4');
            EXPECT_EQ(QApplication::focusWidget(), window->codeBox(4));
            window->codeBox(3)->clear();
            window->codeBox(1)->setFocus();
            for (const char digit : icloud->securityCode(appleID.toStdString()))
                QTest::keyClick(QApplication::focusWidget(), digit);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            ASSERT_TRUE(waitFor([&] { return !window || window->isHidden(); }));
            walked = true;
        }();
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    auto tile = std::make_shared<CLXCloudEntity>();
    tile->setCategoryCloudEnum(CloudCategory::ICloudDrive);
    NotificationCenter::defaultCenter().postNotification("Click_Collection_Event", nullptr, {},
                                                         QVariant::fromValue(tile));
    ASSERT_TRUE(walked);
    EXPECT_EQ(page->authorizeWindow(), nullptr);
    EXPECT_EQ(browserPages, 0);

    // The manager announced the link with itself, and the hub keeps it under the Apple ID.
    ASSERT_TRUE(bound);
    ASSERT_TRUE(bound->baseDrive());
    EXPECT_EQ(bound->baseDrive()->driveID(), appleID);
    EXPECT_EQ(CLXCloudManager::singleton().cloudManagerDic().value(appleID), bound);
    // The link store names the Apple ID; its cookies are in the secret store, not the settings.
    EXPECT_TRUE(iCloudLinkStore::appleIDs("ann@example.com").contains(appleID));
    const auto cookies = iCloudLinkStore::cookies("ann@example.com", appleID);
    ASSERT_TRUE(cookies);
    EXPECT_TRUE(cookies->contains("X-APPLE-WEBAUTH"));
    const QByteArray settings =
        QJsonDocument::fromVariant(UserDefaults::standard().objectForKey("ann@example.com")).toJson();
    EXPECT_FALSE(settings.contains("X-APPLE-WEBAUTH"));
    // The page gains its row and the sidebar its button.
    const auto& rows = page->personCloudAryM();
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const auto& d) { return d->driveID() == appleID; }));
    // The sidebar button comes with its animation.
    EXPECT_TRUE(waitFor([&] {
        const auto ids = sidebarIDs();
        return std::find(ids.begin(), ids.end(), appleID) != ids.end();
    }));
}

} // namespace
