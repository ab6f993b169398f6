// The folder view of an iCloud Drive against the emulated iCloud services: a view
// opened while the Apple ID is still signing in from its kept session waits for it,
// and a view whose session has ended signs in again through the Apple ID window and
// lists once more, through the hub's own manager. The view's authorize dialog opens over it.

#include "ui/UiTestSupport.h"
#include "support/TestWait.h"

#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "core/Endpoints.h"
#include "emulator/AccountServer.h"
#include "emulator/FakeCloud.h"
#include "emulator/ICloudService.h"
#include "hub/CLXCloudManager.h"
#include "hub/CLXiCloudSignIn.h"
#include "hub/iCloudLinkStore.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "providers/CloudServices.h"
#include "ui/addcloud/CLXCloudAuthorizeWindowController.h"
#include "ui/controls/CLXCustomTextFiled.h"
#include "ui/controls/CLXLoginButton.h"
#include "ui/folder/CLXLowAllCloudViewController.h"
#include "ui/icloud/CLXiCloudLoginWindowController.h"
#include "ui/login/CLXSecireTextField.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

namespace {

const QString kEmail = QStringLiteral("ann@example.com");
const QString kAppleID = QStringLiteral("rae@icloud.example");
const QString kApplePassword = QStringLiteral("apple-pw");


class SignInRecorder : public CLXDriveDelegate {
public:
    void iCloudLoginSuccessCompleteWithCloudEntity() override { ++signedIn; }
    int signedIn = 0;
};

class ICloudFolderSignInTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CloudServices::registerAll();
        UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
        ASSERT_TRUE(cloud.start());
        Endpoints::setOverrideBase(QString::fromStdString(cloud.baseUrl()));
        account = std::make_unique<fakecloud::AccountServer>(cloud);
        account->addUser(kEmail.toStdString(), "secret-pw");
        icloud = fakecloud::ICloudService::install(cloud);
        icloud->addAccount(kAppleID.toStdString(), kApplePassword.toStdString(), "Rae Lin", false);
        icloud->addFolder(kAppleID.toStdString(), "/Notes");
        icloud->addFile(kAppleID.toStdString(), "/Notes/todo.txt", "milk");
        icloud->addFile(kAppleID.toStdString(), "/plan.txt", "spring");
    }
    void TearDown() override
    {
        view.reset();
        hub.logoutAccount();
        hub.cloudManagerDic().clear();
        cloud.stop();
        Endpoints::setOverrideBase({});
        UserDefaults::standard().removeObjectForKey("AppleLanguages");
    }

    // Signs the program account in; `then` runs inside the hub's report of it.
    void signInProgramAccount(std::function<void()> then = {})
    {
        NotificationObservers once;
        bool done = false;
        once.add(CloudHubNotification::AccountLoginSuccessed, [&](const Notification&) {
            if (then)
                then();
            done = true;
        });
        hub.loginAccount(kEmail, "secret-pw", false, QString(), false);
        ASSERT_TRUE(waitFor([&] { return done; }));
    }

    // Links the Apple ID once with its password, so the account keeps its session.
    void linkAppleID()
    {
        auto recorder = std::make_shared<SignInRecorder>();
        auto manager = CLXCloudManager::makeICloudManager(kAppleID, kApplePassword, recorder);
        ASSERT_TRUE(manager);
        ASSERT_TRUE(waitFor([&] { return recorder->signedIn == 1; }));
        ASSERT_TRUE(iCloudLinkStore::appleIDs(kEmail).contains(kAppleID));
    }

    void openView()
    {
        auto entity = std::make_shared<CLXCloudEntity>();
        entity->setDriveID(kAppleID);
        view = std::make_unique<CLXLowAllCloudViewController>(nullptr, entity);
        view->resize(900, 600);
        view->show();
    }

    static QStringList names(const CLXLowAllCloudViewController& v)
    {
        QStringList list;
        for (const auto& row : v.dataSourAryM())
            list << row->fileName();
        list.sort();
        return list;
    }

    CLXCloudManager& hub = CLXCloudManager::singleton();
    fakecloud::FakeCloud cloud;
    std::unique_ptr<fakecloud::AccountServer> account;
    std::shared_ptr<fakecloud::ICloudService> icloud;
    std::unique_ptr<CLXLowAllCloudViewController> view;
};

TEST_F(ICloudFolderSignInTest, AViewOpenedWhileItsAppleIDSignsInListsOnlyOnceItHasSignedIn)
{
    signInProgramAccount();
    linkAppleID();
    hub.logoutAccount();
    // The next program sign-in restores the Apple ID from its kept session; the view
    // opens before that sign-in can have answered.
    signInProgramAccount([&] {
        openView();
        EXPECT_EQ(view->pendingListings(), 0);
        EXPECT_TRUE(view->isLoading());
    });
    ASSERT_TRUE(view);
    EXPECT_TRUE(cloud.requestsTo("/icloud-drivews/retrieveItemDetailsInFolders").empty());
    ASSERT_TRUE(waitFor([&] { return !view->dataSourAryM().isEmpty(); }));
    EXPECT_EQ(names(*view), QStringList({"Notes", "plan.txt"}));
    EXPECT_FALSE(cloud.requestsTo("/icloud-setup/setup/ws/1/validate").empty());
}

TEST_F(ICloudFolderSignInTest, AViewWhoseSessionEndedSignsInAgainThroughTheWindowAndListsAgain)
{
    signInProgramAccount();
    linkAppleID();
    hub.logoutAccount();
    signInProgramAccount();
    const std::shared_ptr<CLXBaseManager> hubManager = hub.cloudManagerDic().value(kAppleID);
    ASSERT_TRUE(hubManager);
    ASSERT_TRUE(waitFor([&] { return dynamic_cast<CLXiCloudSignIn*>(hubManager.get())->isloginComplete(); }));
    openView();
    ASSERT_TRUE(waitFor([&] { return !view->dataSourAryM().isEmpty(); }));

    icloud->expireSessions(kAppleID.toStdString());
    view->reload();
    ASSERT_TRUE(waitFor([&] { return view->currentFaileEnum() == 2; }));
    EXPECT_EQ(view->content(), CLXLowAllCloudViewController::Content::NoData);
    EXPECT_FALSE(view->isLoading());

    bool walked = false;
    QTimer::singleShot(0, [&] {
        QPointer<CLXiCloudLoginWindowController> window =
            qobject_cast<CLXiCloudLoginWindowController*>(QApplication::activeModalWidget());
        [&] {
            ASSERT_TRUE(window);
            EXPECT_TRUE(window->isRpAccount());
            // The linked Apple ID is not refused as already linked: it signs in again.
            window->accountTextField()->setText(kAppleID.toUpper());
            window->secireTextField()->setText(kApplePassword);
            window->signIniCloud();
            ASSERT_TRUE(waitFor([&] { return !window || window->isHidden(); }));
            walked = true;
        }();
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    view->textView(view->noDataText(), view->noDataLink(), 0);
    EXPECT_TRUE(walked);
    ASSERT_TRUE(waitFor([&] { return view->content() != CLXLowAllCloudViewController::Content::NoData; }));
    ASSERT_TRUE(waitFor([&] { return !view->dataSourAryM().isEmpty(); }));
    EXPECT_EQ(names(*view), QStringList({"Notes", "plan.txt"}));
    // The hub's manager signed in again, and the account's drive list holds its new drive.
    EXPECT_EQ(hub.cloudManagerDic().value(kAppleID), hubManager);
    const auto& linked = hub.driveManager()->driveArray();
    EXPECT_NE(std::find(linked.begin(), linked.end(), hubManager->baseDrive()), linked.end());
}

} // namespace

TEST_F(ICloudFolderSignInTest, TheAuthorizeDialogOpensCentredOverTheViewsWindowAndReplacesTheEarlierOne)
{
    openView();
    auto entity = std::make_shared<CLXCloudEntity>();
    entity->setCategoryCloudEnum(qint32(CloudCategory::Dropbox));
    QList<QPointer<CLXCloudAuthorizeWindowController>> shown;
    for (int i = 0; i < 2; ++i) {
        QTimer::singleShot(0, [&] {
            auto* modal = qobject_cast<CLXCloudAuthorizeWindowController*>(QApplication::activeModalWidget());
            shown << modal;
            if (!modal)
                return;
            EXPECT_EQ(modal, view->authorizeWindow());
            EXPECT_EQ(modal->geometry().center(), view->frameGeometry().center());
            modal->close();
        });
        view->showAuthorizeWindowWithCloud(entity);
    }
    ASSERT_EQ(shown.size(), 2);
    ASSERT_TRUE(shown[1]);
    EXPECT_NE(shown[0], shown[1]);
    // The first dialog is released once the second one took its place.
    EXPECT_TRUE(waitFor([&] { return !shown[0]; }));
}
