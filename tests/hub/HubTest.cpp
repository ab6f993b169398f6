// The cloud hub: sign-in with restored iCloud Drive sessions, the manager table, the
// result-word table, sign-out, the catalogue and the store of linked Apple IDs.

#include "HubTestSupport.h"

#include "CloudAPI/account/LinkedDriveRegistry.h"
#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "CloudAPI/model/CLXTransferHistoryTable.h"
#include "core/Endpoints.h"
#include "core/LocalizedText.h"
#include "hub/CLXCloudManager.h"
#include "hub/iCloudLinkStore.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"
#include "emulator/AccountServer.h"

#include <QFile>

using namespace hubtest;

namespace {

namespace N = CloudHubNotification;

class PlainLinkedDrive : public BaseDrive {};
class FakeICloudDrive : public BaseDrive {};

// What the iCloud Drive manager does when the hub restores it: its drive is the one
// the hub listed for the Apple ID, and it reads the saved cookies of that Apple ID.
class FakeICloudManager : public CLXBaseManager {
public:
    void restore(const QString& appleID)
    {
        this->appleID = appleID;
        CLXCloudManager& hub = CLXCloudManager::singleton();
        const QString email = hub.driveManager()->loginEntity() ? hub.driveManager()->loginEntity()->email() : QString();
        setBaseDrive(hub.getBindDrive(appleID));
        cookies = iCloudLinkStore::cookies(email, appleID).value_or(QByteArray());
    }
    QString appleID;
    QByteArray cookies;
};

std::atomic<int> userTablesMade{0};

void installFakes()
{
    CLXCloudManager::setICloudDriveFactory(
        {[] { return std::make_shared<FakeICloudDrive>(); },
         [](const QString& appleID, const QString& password, const std::weak_ptr<CLXDriveDelegate>&) {
             EXPECT_TRUE(password.isEmpty());
             auto manager = std::make_shared<FakeICloudManager>();
             manager->restore(appleID);
             return std::static_pointer_cast<CLXBaseManager>(manager);
         }});
    CLXCloudManager::setUserTableFactory([] {
        ++userTablesMade;
        return std::shared_ptr<CLXUserHistoryTable>();
    });
    for (const char* type : {"onedrive", "dropbox", "box", "google", "pcloud", "yandex", "googlephoto", "facebook"})
        CLXCloudManager::registerManagerClass<TestManager>(type);
}

std::shared_ptr<BaseDrive> drive(const QString& id, const QString& type)
{
    auto d = std::make_shared<BaseDrive>();
    d->setDriveID(id);
    d->setDriveType(type);
    return d;
}

// ---- Sign-in against the emulated account server

class HubSignInTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cloud.start());
        server = std::make_unique<fakecloud::AccountServer>(cloud);
        Endpoints::setOverrideBase(QString::fromStdString(cloud.baseUrl()));
        for (const QString& word : LinkedDriveRegistry::serviceWords())
            LinkedDriveRegistry::shared().registerFactory(word, [] { return std::make_shared<PlainLinkedDrive>(); });
        installFakes();
    }
    void TearDown() override
    {
        server.reset();
        cloud.stop();
        Endpoints::setOverrideBase({});
    }

    void addUserWithDrives(const std::string& email)
    {
        server->addUser(email, "secret-pw");
        for (const char* service : {"dropbox", "google"}) {
            fakecloud::AccountServer::LinkedDrive linked;
            linked.service = service;
            linked.name = service;
            linked.email = std::string("me@") + service + ".example";
            linked.expiresTimestamp = QDateTime::currentSecsSinceEpoch() + 3600;
            server->addLinkedDrive(email, linked);
        }
    }

    fakecloud::FakeCloud cloud;
    std::unique_ptr<fakecloud::AccountServer> server;
    CLXCloudManager& hub = CLXCloudManager::singleton();
};

TEST_F(HubSignInTest, SignInRestoresTwoAppleIDsThenPostsLoginOnce)
{
    const QString email = QStringLiteral("ann@example.com");
    addUserWithDrives(email.toStdString());
    ASSERT_TRUE(iCloudLinkStore::saveCookies(email, "apple-one@icloud.example", "cookie-one"));
    ASSERT_TRUE(iCloudLinkStore::saveCookies(email, "apple-two@icloud.example", "cookie-two"));

    NotificationRecorder notes;
    hub.loginAccount(email, "secret-pw", false, QString(), false);
    EXPECT_EQ(hub.curEmail(), email);
    EXPECT_EQ(hub.curPassword(), "secret-pw");
    EXPECT_EQ(userTablesMade.load(), 1);
    ASSERT_TRUE(waitFor([&] { return notes.count(N::AccountLoginSuccessed) == 1; }));
    QTest::qWait(200);
    EXPECT_EQ(notes.count(N::AccountLoginSuccessed), 1);
    const Notification* login = notes.last(N::AccountLoginSuccessed);
    EXPECT_FALSE(login->object.isValid());
    EXPECT_TRUE(login->userInfo.isEmpty());

    // Two iCloud Drive drives joined the linked drives, each with its manager.
    QStringList icloudIDs;
    for (const auto& linked : hub.driveManager()->driveArray()) {
        if (linked->driveType() != "iclouddrive")
            continue;
        icloudIDs << linked->driveID();
        EXPECT_NE(dynamic_cast<FakeICloudDrive*>(linked.get()), nullptr);
        EXPECT_EQ(linked->driveEmail(), linked->driveID());
        EXPECT_EQ(linked->driveName(), LocalizedText("Cloud_DisplayName_iCloud"));
    }
    EXPECT_EQ(icloudIDs, QStringList({"apple-one@icloud.example", "apple-two@icloud.example"}));
    for (const QString& appleID : icloudIDs) {
        auto manager = std::dynamic_pointer_cast<FakeICloudManager>(hub.cloudManagerDic().value(appleID));
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->baseDrive(), hub.getBindDrive(appleID));
        EXPECT_EQ(manager->cookies, appleID == "apple-one@icloud.example" ? "cookie-one" : "cookie-two");
    }
    // The e-mail typed stays; the history object is not replaced a second time.
    EXPECT_EQ(hub.curEmail(), email);
    EXPECT_EQ(userTablesMade.load(), 1);
    // The catalogue came with the sign-in.
    EXPECT_TRUE(hub.categroyAryM().endsWith("mycloud"));
    EXPECT_FALSE(hub.contentCloudDicM().isEmpty());

    // One manager per linked drive.
    for (const auto& linked : hub.driveManager()->driveArray()) {
        if (linked->driveType() == "iclouddrive")
            continue;
        auto first = hub.getCloudManager(linked);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(hub.getCloudManager(linked), first);
        EXPECT_EQ(first->baseDrive(), linked);
    }
    EXPECT_EQ(hub.cloudManagerDic().size(), 4);

    // The transfer history files under the signed-in account.
    CLXTransferHistoryTable::singleton().readSqliteData();
    EXPECT_EQ(CLXTransferHistoryTable::singleton().databasePath(),
              TempHelper::getPhotoSqliteConfigPath(email) + "/filehistory");
}

TEST_F(HubSignInTest, AFailedSignInPostsTheErrorAndLeavesNoAccountBehind)
{
    hub.logoutAccount(); // an earlier test's account leaves first
    server->addUser("bob@example.com", "right");
    addUserWithDrives("web@example.com");
    NotificationRecorder notes;
    hub.loginAccount("bob@example.com", "wrong", false, QString(), false);
    ASSERT_TRUE(waitFor([&] { return notes.count(N::AccountLoginErrored) == 1; }));
    EXPECT_FALSE(notes.last(N::AccountLoginErrored)->userInfo.isEmpty());
    EXPECT_EQ(notes.count(N::AccountLoginSuccessed), 0);
    EXPECT_TRUE(hub.curEmail().isEmpty());
    EXPECT_TRUE(hub.curPassword().isEmpty());

    // A browser sign-in of another account afterwards keeps its history under its own address.
    const int tables = userTablesMade.load();
    hub.driveManager()->userLoginWithCode(QString::fromStdString(server->issueLoginCode("web@example.com")));
    ASSERT_TRUE(waitFor([&] { return notes.count(N::AccountLoginSuccessed) == 1; }));
    EXPECT_EQ(hub.curEmail(), "web@example.com");
    EXPECT_EQ(userTablesMade.load(), tables + 1);
    CLXTransferHistoryTable::singleton().readSqliteData();
    EXPECT_EQ(CLXTransferHistoryTable::singleton().databasePath(),
              TempHelper::getPhotoSqliteConfigPath("web@example.com") + "/filehistory");
    hub.logoutAccount();
}

TEST_F(HubSignInTest, SignOutEmptiesTheHubButKeepsTheScreensFlags)
{
    addUserWithDrives("cat@example.com");
    NotificationRecorder notes;
    hub.loginAccount("cat@example.com", "secret-pw", false, QString(), false);
    ASSERT_TRUE(waitFor([&] { return notes.count(N::AccountLoginSuccessed) == 1; }));
    for (const auto& linked : hub.driveManager()->driveArray())
        hub.saveCloudManager(linked);
    ASSERT_FALSE(hub.cloudManagerDic().isEmpty());
    hub.setIsThirdLogin(true);
    hub.setIsLoadingStar(true);
    hub.starAry().append(std::make_shared<CLXDriveModel>());

    hub.logoutAccount();
    EXPECT_EQ(notes.count(N::AccountLogoutSuccessed), 1);
    EXPECT_TRUE(hub.cloudManagerDic().isEmpty());
    EXPECT_TRUE(hub.categroyAryM().isEmpty());
    EXPECT_TRUE(hub.contentCloudDicM().isEmpty());
    EXPECT_TRUE(hub.starAry().isEmpty());
    EXPECT_TRUE(hub.curEmail().isEmpty());
    EXPECT_TRUE(hub.curPassword().isEmpty());
    EXPECT_FALSE(hub.isLoadingStar());
    EXPECT_TRUE(hub.isThirdLogin());
    EXPECT_TRUE(hub.driveManager()->driveArray().empty());
}

// ---- Without a server

class HubTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installFakes();
        hub.cloudManagerDic().clear();
        hub.categroyAryM().clear();
        hub.contentCloudDicM().clear();
    }
    std::shared_ptr<LoginAuthorizationDrive> session() { return hub.driveManager(); }

    CLXCloudManager& hub = CLXCloudManager::singleton();
};

TEST_F(HubTest, ManagersAreMadeOncePerDriveAndOnlyForTypesThatHaveOne)
{
    int made = 0;
    CLXCloudManager::registerManagerFactory("dropbox", [&made](const std::shared_ptr<BaseDrive>& d) {
        ++made;
        return std::static_pointer_cast<CLXBaseManager>(CLXBaseManager::create<TestManager>(d));
    });
    auto dropbox = drive("db-1", "dropbox");
    auto manager = hub.getCloudManager(dropbox);
    ASSERT_NE(manager, nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<TestManager>(manager), nullptr);
    EXPECT_EQ(hub.cloudManagerDic().value("db-1"), manager);
    EXPECT_EQ(hub.getCloudManager(dropbox), manager);
    hub.saveCloudManager(dropbox);
    EXPECT_EQ(made, 1);

    auto other = drive("db-2", "dropbox");
    hub.saveCloudManager(other);
    hub.saveCloudManager(other);
    EXPECT_EQ(made, 2);

    // A fresh manager replaces the entry.
    auto replaced = hub.createCloudManager(dropbox);
    EXPECT_NE(replaced, manager);
    EXPECT_EQ(hub.cloudManagerDic().value("db-1"), replaced);

    for (const char* type : {"iclouddrive", "twitter", ""}) {
        EXPECT_EQ(hub.getCloudManager(drive(QStringLiteral("x-") + type, type)), nullptr) << type;
    }
    EXPECT_EQ(hub.cloudManagerDic().size(), 2);
    // A word outside the table never gets a manager class.
    CLXCloudManager::registerManagerClass<TestManager>("iclouddrive");
    EXPECT_EQ(hub.getCloudManager(drive("icloud-1", "iclouddrive")), nullptr);

    hub.removeCloudManager(dropbox);
    EXPECT_FALSE(hub.cloudManagerDic().contains("db-1"));
    hub.removeCloudManager(dropbox);
    EXPECT_EQ(hub.cloudManagerDic().size(), 1);
}

TEST_F(HubTest, SessionResultsBecomeTheirNotifications)
{
    struct Case {
        const char* word;
        bool success;
        const char* posted;  // nullptr: nothing
        bool valueAsObject;
        bool valueAsUserInfo;
    };
    const Case cases[] = {
        {"register", true, "Account_Create_Successed", false, false},
        {"register", false, "Account_Create_Errored", false, true},
        {"login", true, nullptr, false, false},
        {"login", false, "Account_Login_Errored", false, true},
        {"thirdLogin", true, "Third_Account_Login_Successd", true, false},
        {"thirdLogin", false, "Third_Account_Login_Errored", false, true},
        {"bindDrive", true, "Bind_Drive_Successed", true, false},
        {"bindDrive", false, "Bind_Drive_Errored", false, true},
        {"setTopIndex", true, nullptr, false, false},
        {"setTopIndex", false, nullptr, false, false},
        {"cancelAuth", true, "Delete_Drive_Successed", true, false},
        {"cancelAuth", false, "Delete_Drive_Errored", true, false},
        {"sendEmail", true, "sendEamil_Success", true, false},
        {"sendEmail", false, "sendEamil_Failed", true, false},
        {"userInfo", true, "getUserInfo_Success", true, false},
        {"userInfo", false, "getUserInfo_Failed", true, false},
        {"sendLog", true, nullptr, false, false},
        {"sendLog", false, nullptr, false, false},
        {"renameAuth", true, nullptr, false, false},
        {"renameAuth", false, nullptr, false, false},
    };
    const QVariantMap value{{"errorMessage", "something"}, {"id", "42"}};
    for (const Case& c : cases) {
        NotificationRecorder notes;
        if (c.success)
            hub.driveAPIRequestWithSuccessWithType(session(), value, c.word);
        else
            hub.driveAPIRequestWithFailedWithType(session(), value, c.word);
        if (!c.posted) {
            EXPECT_TRUE(notes.notes.empty()) << c.word;
            continue;
        }
        ASSERT_EQ(notes.notes.size(), 1u) << c.word << c.success;
        const Notification& n = notes.notes.front();
        EXPECT_EQ(n.name, c.posted);
        EXPECT_EQ(n.object.isValid() ? n.object.toMap() : QVariantMap(), c.valueAsObject ? value : QVariantMap())
            << c.posted;
        EXPECT_EQ(n.userInfo, c.valueAsUserInfo ? value : QVariantMap()) << c.posted;
    }

    // The session's own shapes.
    NotificationRecorder notes;
    hub.driveAPIRequestWithSuccessWithType(session(), QVariantMap{{"newAddCloudAry", QVariantList{"d9"}}}, "refreshCloud");
    hub.driveAPIRequestWithFailedWithType(session(), {}, "refreshCloud");
    hub.driveAPIRequestWithSuccessWithType(session(), QString("42%"), "offlineTaskProgressValue");
    hub.driveAPIRequestWithSuccessWithType(session(), QVariant(), "offlineTaskDidOpen");
    ASSERT_EQ(notes.notes.size(), 4u);
    EXPECT_EQ(notes.notes[0].name, "Refresh_Drive_successed");
    EXPECT_EQ(notes.notes[0].object.toMap().value("newAddCloudAry").toList(), QVariantList{"d9"});
    EXPECT_EQ(notes.notes[1].name, "Refresh_Drive_errored");
    EXPECT_FALSE(notes.notes[1].object.isValid());
    EXPECT_EQ(notes.notes[2].name, "OfflineTask_PrgressValue");
    EXPECT_EQ(notes.notes[2].object.toMap().value("taskProgressValue"), "42%");
    EXPECT_EQ(notes.notes[3].name, "OfflineTask_DidOpen");
    EXPECT_EQ(notes.notes[3].object.toMap().value("DidOpen"), true);

    // Reports of any other drive are dropped.
    auto other = drive("p", "dropbox");
    hub.driveAPIRequestWithSuccessWithType(other, value, "register");
    hub.driveAPIRequestWithFailedWithType(other, value, "login");
    hub.driveDidLogIn(other);
    hub.driveDidLogOut(other);
    EXPECT_EQ(notes.notes.size(), 4u);
}

TEST_F(HubTest, BrowserSignInTakesTheProfilesEmailAndAnEmptyOneSkipsTheRestore)
{
    iCloudLinkStore::saveCookies("web@example.com", "apple@icloud.example", "c");
    hub.setCurEmail(QString());
    const int tables = userTablesMade.load();
    auto profile = std::make_shared<LoginAuthorizationDriveEntity>();
    profile->setEmail("web@example.com");
    session()->setLoginEntity(profile);
    NotificationRecorder notes;
    hub.driveDidLogIn(session());
    EXPECT_EQ(hub.curEmail(), "web@example.com");
    EXPECT_EQ(userTablesMade.load(), tables + 1);
    EXPECT_TRUE(hub.cloudManagerDic().contains("apple@icloud.example"));
    EXPECT_EQ(notes.count(N::AccountLoginSuccessed), 1);

    // A profile without an e-mail: no restore, no e-mail, still one notification.
    hub.cloudManagerDic().clear();
    hub.setCurEmail(QString());
    session()->setLoginEntity(std::make_shared<LoginAuthorizationDriveEntity>());
    hub.driveDidLogIn(session());
    EXPECT_TRUE(hub.curEmail().isEmpty());
    EXPECT_TRUE(hub.cloudManagerDic().isEmpty());
    EXPECT_EQ(userTablesMade.load(), tables + 1);
    EXPECT_EQ(notes.count(N::AccountLoginSuccessed), 2);
}

TEST_F(HubTest, TheCatalogueKeepsAdmittedServicesOfNonEmptyCategories)
{
    const QVariantMap reply{
        {"popular", QVariantList{QVariantMap{{"service", "dropbox"}, {"name", "DB"}, {"users", 120},
                                             {"category", "popular"}, {"popular", 1}},
                                 QVariantMap{{"service", "icloud"}, {"name", "iC"}, {"users", "0"},
                                             {"category", "popular"}, {"popular", 0}}}},
        {"business", QVariantList{QVariantMap{{"service", "sharepoint"}, {"name", "SP"}, {"users", 5}}}},
        {"empty", QVariantList{}},
        {"odd", QString("not a list")},
    };
    hub.getDriveCategorySeccussed(reply);
    EXPECT_EQ(hub.categroyAryM(), QStringList({"popular", "mycloud"}));
    ASSERT_EQ(hub.contentCloudDicM().value("popular").size(), 2);
    const auto dropbox = hub.contentCloudDicM().value("popular")[0];
    EXPECT_EQ(dropbox->categoryCloudEnum(), qint32(CloudCategory::Dropbox));
    EXPECT_EQ(dropbox->name(), LocalizedText("Cloud_DisplayName_DropBox"));
    EXPECT_EQ(dropbox->service(), "dropbox");
    EXPECT_EQ(dropbox->category(), "popular");
    EXPECT_EQ(dropbox->usersNumber(), 120);
    EXPECT_TRUE(dropbox->usersNumberStr().contains("120") || !dropbox->usersNumberStr().contains("%"));
    EXPECT_FALSE(dropbox->isHidden());
    EXPECT_FALSE(dropbox->image().isNull());
    const auto icloud = hub.contentCloudDicM().value("popular")[1];
    EXPECT_EQ(icloud->categoryCloudEnum(), qint32(CloudCategory::ICloudDrive));
    EXPECT_EQ(icloud->name(), LocalizedText("AddCloud_iCloudDrive"));
    EXPECT_TRUE(icloud->isHidden());
    EXPECT_FALSE(hub.contentCloudDicM().contains("business"));
}

TEST_F(HubTest, TheDefaultCatalogueStandsInForAFailedOrEmptyList)
{
    for (int round = 0; round < 3; ++round) {
        hub.categroyAryM().clear();
        hub.contentCloudDicM().clear();
        if (round == 0)
            hub.driveAPIRequestWithFailedWithType(session(), {}, "driveCategory");
        else if (round == 1)
            hub.driveAPIRequestWithSuccessWithType(session(), QVariantMap{{"popular", QVariantList{}}}, "driveCategory");
        else
            hub.getDriveCategorySeccussed(QVariant());
        EXPECT_EQ(hub.categroyAryM(), QStringList({"personal", "popular", "mycloud"})) << round;
        const auto personal = hub.contentCloudDicM().value("personal");
        const auto popular = hub.contentCloudDicM().value("popular");
        ASSERT_EQ(personal.size(), 6);
        ASSERT_EQ(popular.size(), 3);
        QStringList services;
        for (const auto& entry : personal)
            services << entry->service();
        EXPECT_EQ(services, QStringList({"pcloud", "box", "dropbox", "google", "onedrive", "icloud"}));
        EXPECT_EQ(personal[5]->categoryCloudEnum(), qint32(CloudCategory::ICloudDrive));
        EXPECT_EQ(personal[0]->popular(), 0);
        EXPECT_EQ(personal[2]->popular(), 1);
        EXPECT_TRUE(personal[0]->isHidden());
        EXPECT_EQ(popular[0]->service(), "dropbox");
        EXPECT_TRUE(popular[0]->usersNumberStr().isEmpty());
    }
}

TEST_F(HubTest, SidebarEntriesAreFilledFromTheirDrive)
{
    auto yandex = drive("y1", "yandex");
    yandex->setDriveEmail("me@yandex.example");
    yandex->setDisplayName("Yandex Disk me");
    yandex->setTotalCapacity(1000);
    CLXCloudEntity entity;
    CLXCloudEntity::setDriveDefultImage(*yandex, entity);
    EXPECT_EQ(entity.categoryCloudEnum(), qint32(CloudCategory::Yandex));
    EXPECT_EQ(entity.image(), TempHelper::getCloudImage("googlephoto"));
    EXPECT_EQ(entity.email(), "me@yandex.example");
    EXPECT_EQ(entity.name(), "Yandex Disk me");
    EXPECT_EQ(entity.totalSize(), 1000);
    EXPECT_EQ(entity.driveID(), "y1");

    CLXCloudEntity unknown;
    unknown.setCategoryCloudEnum(CloudCategory::Trash);
    CLXCloudEntity::setDriveDefultImage(*drive("s1", "sumsung"), unknown);
    EXPECT_EQ(unknown.categoryCloudEnum(), qint32(CloudCategory::Trash));
    EXPECT_TRUE(unknown.image().isNull());
    EXPECT_EQ(unknown.driveID(), "s1");
}

TEST(ICloudLinkStoreTest, AppleIDsGoToTheDefaultsAndCookiesToTheSecretStore)
{
    // An account no other test links Apple IDs to.
    const QString email = "links@example.com";
    ASSERT_TRUE(iCloudLinkStore::saveCookies(email, "a@icloud.example", "SECRET-COOKIE-A"));
    ASSERT_TRUE(iCloudLinkStore::saveCookies(email, "b@icloud.example", "SECRET-COOKIE-B"));
    ASSERT_TRUE(iCloudLinkStore::saveCookies(email, "a@icloud.example", "SECRET-COOKIE-A2"));
    EXPECT_EQ(iCloudLinkStore::appleIDs(email), QStringList({"a@icloud.example", "b@icloud.example"}));
    EXPECT_EQ(iCloudLinkStore::cookies(email, "a@icloud.example"), QByteArray("SECRET-COOKIE-A2"));
    EXPECT_FALSE(iCloudLinkStore::cookies(email, "c@icloud.example").has_value());
    EXPECT_FALSE(iCloudLinkStore::cookies("other@example.com", "a@icloud.example").has_value());

    // The defaults hold a list of one-key dictionaries under the e-mail, and no cookie.
    const QVariantList stored = UserDefaults::standard().objectForKey(email).toList();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].toMap().keys(), QStringList({"a@icloud.example"}));
    UserDefaults::standard().synchronize();
    QFile defaults(UserDefaults::standard().fileName());
    ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
    const QByteArray text = defaults.readAll();
    EXPECT_TRUE(text.contains("a@icloud.example"));
    EXPECT_FALSE(text.contains("SECRET-COOKIE"));
    EXPECT_EQ(SecretStore::secret(iCloudLinkStore::secretKey(email, "b@icloud.example")), QByteArray("SECRET-COOKIE-B"));

    iCloudLinkStore::removeAppleID(email, "a@icloud.example");
    EXPECT_EQ(iCloudLinkStore::appleIDs(email), QStringList({"b@icloud.example"}));
    EXPECT_FALSE(SecretStore::secret(iCloudLinkStore::secretKey(email, "a@icloud.example")).has_value());
}

} // namespace
