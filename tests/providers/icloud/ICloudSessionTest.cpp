// iCloud Drive end to end against the emulator: the Apple ID sign-in with a two-step
// code, a second Apple ID beside the first, listing and item changes through the
// manager, the link store, and both sessions coming back at the next program sign-in.
#include "ICloudTestSupport.h"
#include "support/TestWait.h"

#include "providers/icloud/ICloudConfig.h"
#include "providers/icloud/iCloudDriveAPI.h"
#include "hub/DriveEvent.h"
#include "hub/iCloudLinkStore.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"
#include "SoftUpdate/CLXLogManager.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

const std::string kAnn = "ann@icloud.example";
const std::string kBob = "bob@icloud.example";

QVariantMap itemDic(const CLXDriveModelPtr& row)
{
    return {{"drivewsid", row->itemIDOrPath()}, {"etag", row->etag()}};
}

CLXDriveModelPtr rowNamed(const ScreenRecorder::Report& report, const QString& name)
{
    for (const auto& row : DriveResultList::rowsOf(report.list)) {
        if (row->fileName() == name)
            return row;
    }
    return nullptr;
}

class ICloudSession : public ICloudEnvironment {
protected:
    // A password sign-in (with the code when the account asks for one) through a new manager.
    std::shared_ptr<CLXiCloudDriveManager> signIn(const std::string& appleID, const std::string& password,
                                                  const std::shared_ptr<ScreenRecorder>& screen)
    {
        auto manager = CLXiCloudDriveManager::initWithUserID(QString::fromStdString(appleID),
                                                             QString::fromStdString(password), screen);
        EXPECT_TRUE(
            waitUntil([&] { return screen->needsCode + screen->signedIn + screen->failures.size() > 0; }));
        if (screen->needsCode == 1 && screen->signedIn == 0) {
            manager->setTwoCodeID(QString::fromStdString(service->securityCode(appleID)));
            EXPECT_TRUE(waitUntil([&] { return screen->signedIn + screen->failures.size() > 0; }));
        }
        return manager;
    }

    // The main thread's loop keeps running meanwhile (timers, replies).
    bool waitForCalls(const std::string& path, size_t count)
    {
        return waitUntil([&] { return cloud.requestsTo(path).size() >= count; });
    }

    ScreenRecorder::Report list(const std::shared_ptr<CLXiCloudDriveManager>& manager,
                                const std::shared_ptr<ScreenRecorder>& screen, const QString& folder)
    {
        const size_t before = screen->reports.size();
        manager->recursiveDirectoryContentsDics(folder, true);
        EXPECT_TRUE(screen->waitForReports(before + 1));
        return screen->reports.size() > before ? screen->reports.back() : ScreenRecorder::Report{};
    }
};

TEST_F(ICloudSession, TwoAppleIDsSignInChangeFilesAndComeBackAfterARestart)
{
    const QString email = QStringLiteral("owner1@example.com");
    signInProgramAccount(email);
    const std::string annDsid = service->addAccount(kAnn, "ann-pw", "Ann Apple", true);
    service->addAccount(kBob, "bob-pw", "Bob Apple", false);
    service->addFolder(kAnn, "/Docs");
    service->addFile(kAnn, "/Docs/plan.txt", "plan");
    service->addFile(kAnn, "/notes.md", "notes");
    service->addFile(kBob, "/bob.txt", "bob");

    // Ann has two-step sign-in: the code is asked for, and the code signs in.
    auto annScreen = std::make_shared<ScreenRecorder>();
    auto ann = signIn(kAnn, "ann-pw", annScreen);
    EXPECT_EQ(annScreen->needsCode, 1);
    ASSERT_EQ(annScreen->signedIn, 1);
    EXPECT_TRUE(annScreen->failures.empty());
    auto annDrive = ann->icloudDrive();
    EXPECT_EQ(annDrive->dsid().toStdString(), annDsid);
    EXPECT_EQ(annDrive->userName(), "Ann Apple");
    const QString annCookie = annDrive->cookie().value("Cookie").toString();
    EXPECT_TRUE(annCookie.startsWith("X-APPLE-WEBAUTH-USER=")) << annCookie.toStdString();
    EXPECT_TRUE(annCookie.contains("X-APPLE-WEBAUTH-TOKEN=v=2:t="));
    EXPECT_FALSE(annCookie.contains("WEBAUTH-LOGIN")); // an empty cookie is left out
    EXPECT_FALSE(annCookie.contains("Path"));
    for (const QString& address :
         {annDrive->iCloudDriveUrl(), annDrive->iCloudDriveDocwsUrl(), annDrive->pushUrl(), annDrive->accountUrl()})
        EXPECT_TRUE(address.startsWith(QString::fromStdString(cloud.baseUrl()))) << address.toStdString();
    EXPECT_TRUE(annDrive->isHeartbeatRunning());
    EXPECT_TRUE(waitForCalls("/refreshWebAuth", 1));
    ASSERT_EQ(bindNotices.size(), 1u);
    EXPECT_EQ(bindNotices[0].value<std::shared_ptr<CLXBaseManager>>(), ann);

    // Bob alongside keeps his own cookies, and Ann's session still works.
    auto bobScreen = std::make_shared<ScreenRecorder>();
    auto bob = signIn(kBob, "bob-pw", bobScreen);
    ASSERT_EQ(bobScreen->signedIn, 1);
    EXPECT_EQ(bobScreen->needsCode, 0);
    EXPECT_NE(bob->icloudDrive()->cookie(), annDrive->cookie());
    // Ann's keep-alive may have renewed her token meanwhile; her cookies still name her.
    EXPECT_TRUE(annDrive->cookie().value("Cookie").toString().startsWith(annCookie.section(';', 0, 0) + ';'));
    EXPECT_EQ(service->liveSessions(kAnn), 1u);

    // The link store: both Apple IDs, their cookies in the secret store only.
    EXPECT_EQ(iCloudLinkStore::appleIDs(email), QStringList({"ann@icloud.example", "bob@icloud.example"}));
    const auto stored = iCloudLinkStore::cookies(email, "ann@icloud.example");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(CLXiCloudDriveManager::cookieFromBytes(*stored), annDrive->cookie());
    for (const QVariant& entry : UserDefaults::standard().objectForKey(email).toList()) {
        for (const QVariant& value : entry.toMap())
            EXPECT_FALSE(value.toString().contains("WEBAUTH"));
    }

    // Folders list as rows.
    auto root = list(ann, annScreen, "0");
    ASSERT_TRUE(root.complete);
    EXPECT_EQ(root.event, DriveEvent::FolderListing);
    auto docs = rowNamed(root, "Docs");
    auto notes = rowNamed(root, "notes.md");
    ASSERT_TRUE(docs && notes);
    EXPECT_TRUE(docs->isFolder());
    EXPECT_EQ(notes->displayName(), "notes");
    EXPECT_EQ(notes->extension(), "md");
    EXPECT_EQ(notes->fileSize(), 5);
    EXPECT_EQ(notes->driveID(), "ann@icloud.example");
    auto inDocs = list(ann, annScreen, docs->itemIDOrPath());
    ASSERT_TRUE(inDocs.complete);
    ASSERT_TRUE(rowNamed(inDocs, "plan.txt"));

    // New folder (14), rename (3), move (5), delete (9).
    auto made = std::make_shared<CLXDriveModel>();
    size_t n = annScreen->reports.size();
    ann->createFolder("Trips", "0", made);
    ASSERT_TRUE(annScreen->waitForReports(n + 1));
    EXPECT_TRUE(annScreen->reports.back().complete);
    EXPECT_EQ(annScreen->reports.back().event, DriveEvent::NewFolder);
    EXPECT_TRUE(made->isFolder());
    EXPECT_TRUE(made->itemIDOrPath().startsWith("FOLDER::com.apple.CloudDocs::"));
    EXPECT_TRUE(service->entryAt(kAnn, "/Trips").has_value());

    n = annScreen->reports.size();
    QVariantMap renamed = itemDic(notes);
    renamed.insert("name", "journal.md");
    ann->reName("journal.md", {renamed}, notes);
    ASSERT_TRUE(annScreen->waitForReports(n + 1));
    EXPECT_TRUE(annScreen->reports.back().complete);
    EXPECT_EQ(annScreen->reports.back().event, DriveEvent::Rename);
    EXPECT_EQ(notes->fileName(), "journal.md");
    EXPECT_EQ(notes->displayName(), "journal");
    EXPECT_TRUE(service->entryAt(kAnn, "/journal.md").has_value());

    n = annScreen->reports.size();
    QVariantMap moving = itemDic(notes);
    moving.insert("clientId", notes->itemIDOrPath());
    ann->moveToNewParent(made->itemIDOrPath(), {moving});
    ASSERT_TRUE(annScreen->waitForReports(n + 1));
    EXPECT_TRUE(annScreen->reports.back().complete);
    EXPECT_EQ(annScreen->reports.back().event, DriveEvent::Move);
    EXPECT_EQ(annScreen->reports.back().list, QVariantList({notes->itemIDOrPath()}));
    EXPECT_TRUE(service->entryAt(kAnn, "/Trips/journal.md").has_value());
    ASSERT_TRUE(waitUntil([&] { return annScreen->batchSuccesses.size() == 1; }));
    EXPECT_EQ(annScreen->batchSuccesses[0].value("type"), "move");

    n = annScreen->reports.size();
    ann->deleteDriveItem({itemDic(docs), itemDic(made)});
    ASSERT_TRUE(annScreen->waitForReports(n + 1));
    EXPECT_TRUE(annScreen->reports.back().complete);
    EXPECT_EQ(annScreen->reports.back().event, DriveEvent::Delete);
    EXPECT_EQ(annScreen->reports.back().list.size(), 1); // the reply of the last request
    ASSERT_TRUE(waitUntil([&] { return annScreen->batchSuccesses.size() == 3; }));
    QStringList deleted;
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(annScreen->batchSuccesses[i].value("type"), "delete");
        deleted << annScreen->batchSuccesses[i].value("deleteItem").toString();
    }
    deleted.sort();
    QStringList expected{docs->itemIDOrPath(), made->itemIDOrPath()};
    expected.sort();
    EXPECT_EQ(deleted, expected);
    EXPECT_TRUE(service->children(kAnn, "/").empty());

    // An empty list still ends with one report.
    n = annScreen->reports.size();
    ann->deleteDriveItem({});
    ASSERT_TRUE(annScreen->waitForReports(n + 1));
    EXPECT_TRUE(annScreen->reports.back().complete);
    EXPECT_TRUE(annScreen->reports.back().list.isEmpty());

    // A restart of the program: both sessions come back from the stored cookies,
    // without a heartbeat and without touching the link store.
    auto bobDrive = bob->icloudDrive();
    ASSERT_TRUE(bobDrive->isHeartbeatRunning());
    bindNotices.clear();  // they hold the managers
    ann.reset();
    EXPECT_FALSE(annDrive->isHeartbeatRunning());
    hub.logoutAccount();
    ASSERT_TRUE(waitUntil([&] { return !bobDrive->isHeartbeatRunning(); }));
    bob.reset();
    signInProgramAccount(email);
    ASSERT_TRUE(hub.cloudManagerDic().contains("ann@icloud.example"));
    ASSERT_TRUE(hub.cloudManagerDic().contains("bob@icloud.example"));
    for (const char* id : {"ann@icloud.example", "bob@icloud.example"}) {
        auto manager = std::dynamic_pointer_cast<CLXiCloudDriveManager>(hub.cloudManagerDic().value(id));
        ASSERT_TRUE(manager);
        ASSERT_TRUE(waitUntil([&] { return manager->isloginComplete(); }));
        EXPECT_EQ(manager->baseDrive(), hub.getBindDrive(id));
        EXPECT_FALSE(manager->icloudDrive()->dsid().isEmpty());
        EXPECT_FALSE(manager->icloudDrive()->isHeartbeatRunning());
        auto screen = std::make_shared<ScreenRecorder>();
        manager->setDelegate(screen);
        auto rows = list(manager, screen, "0");
        EXPECT_TRUE(rows.complete) << id;
        // The account read that follows a cookie sign-in.
        EXPECT_TRUE(waitUntil([&] { return manager->baseDrive()->totalCapacity() == 5368709120; }));
    }
    EXPECT_TRUE(tokenNotices.empty());
    EXPECT_EQ(iCloudLinkStore::appleIDs(email), QStringList({"ann@icloud.example", "bob@icloud.example"}));

    // An expired web session: the listing says so to everyone instead of failing on screen.
    service->expireSessions(kBob);
    auto bobAgain = std::dynamic_pointer_cast<CLXiCloudDriveManager>(hub.cloudManagerDic().value("bob@icloud.example"));
    auto screen = std::make_shared<ScreenRecorder>();
    bobAgain->setDelegate(screen);
    bobAgain->recursiveDirectoryContentsDics("0", true);
    ASSERT_TRUE(waitUntil([&] { return !tokenNotices.empty(); }));
    EXPECT_EQ(tokenNotices[0].toString(), "bob@icloud.example");
    EXPECT_TRUE(screen->reports.empty());

    // Another restart with Bob's session gone: his cookie sign-in fails, everyone hears
    // it, the link store stays, and his next listing failure says the same again.
    hub.logoutAccount();
    tokenNotices.clear();
    signInProgramAccount(email);
    auto bobLate = std::dynamic_pointer_cast<CLXiCloudDriveManager>(hub.cloudManagerDic().value("bob@icloud.example"));
    ASSERT_TRUE(bobLate);
    ASSERT_TRUE(waitUntil([&] { return bobLate->isloginComplete(); }));
    ASSERT_EQ(tokenNotices.size(), 1u);
    EXPECT_EQ(tokenNotices[0].toString(), "bob@icloud.example");
    EXPECT_EQ(iCloudLinkStore::appleIDs(email), QStringList({"ann@icloud.example", "bob@icloud.example"}));
    auto lateScreen = std::make_shared<ScreenRecorder>();
    bobLate->setDelegate(lateScreen);
    bobLate->recursiveDirectoryContentsDics("0", true);
    ASSERT_TRUE(waitUntil([&] { return tokenNotices.size() == 2; }));
    EXPECT_TRUE(lateScreen->reports.empty());
    hub.logoutAccount();
}

// The keep-alive's reply renews the session's token: the link store keeps the renewed
// cookies, so the session comes back after a restart once the old token is refused.
TEST_F(ICloudSession, CookiesRenewedByLaterRepliesAreKeptAndOutliveARestart)
{
    const QString email = QStringLiteral("owner2@example.com");
    signInProgramAccount(email);
    const std::string appleID = "renew@icloud.example";
    service->addAccount(appleID, "pw", "Renew", false);
    auto screen = std::make_shared<ScreenRecorder>();
    auto manager = signIn(appleID, "pw", screen);
    ASSERT_EQ(screen->signedIn, 1);
    auto drive = manager->icloudDrive();
    const QString signedIn = QString::fromUtf8(*iCloudLinkStore::cookies(email, QString::fromStdString(appleID)));
    ASSERT_TRUE(waitUntil([&] {
        const auto stored = iCloudLinkStore::cookies(email, QString::fromStdString(appleID));
        return stored && CLXiCloudDriveManager::cookieFromBytes(*stored) == drive->cookie()
            && QString::fromUtf8(*stored) != signedIn;
    }));
    EXPECT_EQ(iCloudLinkStore::appleIDs(email), QStringList{QString::fromStdString(appleID)});

    // The token the sign-in gave is refused from now on.
    service->endRenewalGrace(appleID);
    bindNotices.clear();
    manager.reset();
    hub.logoutAccount();
    signInProgramAccount(email);
    auto again =
        std::dynamic_pointer_cast<CLXiCloudDriveManager>(hub.cloudManagerDic().value(QString::fromStdString(appleID)));
    ASSERT_TRUE(again);
    ASSERT_TRUE(waitUntil([&] { return again->isloginComplete(); }));
    EXPECT_TRUE(tokenNotices.empty());
    auto rows = std::make_shared<ScreenRecorder>();
    again->setDelegate(rows);
    EXPECT_TRUE(list(again, rows, "0").complete);
    hub.logoutAccount();
}

TEST_F(ICloudSession, EverySignInEndsInOneReport)
{
    service->addAccount("one@icloud.example", "pw", "One", false);
    service->addAccount("two@icloud.example", "pw", "Two", true);
    service->addAccount("locked@icloud.example", "pw", "Locked", false);
    service->setLocked("locked@icloud.example", true);
    const std::string signinPath = std::string("/icloud-auth/appleauth/auth/signin");
    const std::string loginPath = std::string("/icloud-setup/setup/ws/1/accountLogin");
    const struct {
        const char* name;
        std::string appleID;
        std::string password;
        std::string faultPath;
        fakecloud::Fault fault;
        bool wrongCode;
        qint32 code;
    } cases[] = {
        {"wrong password", "one@icloud.example", "nope", {}, {}, false, ICloudSignInCode::kPasswordRefused},
        {"locked", "locked@icloud.example", "pw", {}, {}, false, ICloudSignInCode::kAccountLocked},
        {"wrong code", "two@icloud.example", "pw", {}, {}, true, ICloudSignInCode::kWrongCode},
        {"409 without trust",
         "one@icloud.example",
         "pw",
         signinPath,
         {.status = 409, .body = "{}"},
         false,
         ICloudSignInCode::kFailed},
        {"401 without errors",
         "one@icloud.example",
         "pw",
         signinPath,
         {.status = 401, .body = ""},
         false,
         ICloudSignInCode::kFailed},
        {"200 without token",
         "one@icloud.example",
         "pw",
         signinPath,
         {.status = 200, .body = "{}"},
         false,
         ICloudSignInCode::kFailed},
        {"no webservices",
         "one@icloud.example",
         "pw",
         loginPath,
         {.status = 200, .body = R"({"dsInfo":{"dsid":"1"}})"},
         false,
         ICloudSignInCode::kFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cloud.clearFaults();
        if (!c.faultPath.empty())
            cloud.injectFault("POST", c.faultPath, c.fault);
        auto screen = std::make_shared<ScreenRecorder>();
        auto manager = CLXiCloudDriveManager::initWithUserID(QString::fromStdString(c.appleID),
                                                             QString::fromStdString(c.password), screen);
        if (c.wrongCode) {
            ASSERT_TRUE(waitUntil([&] { return screen->needsCode == 1; }));
            manager->setTwoCodeID(service->securityCode(c.appleID) == "000000" ? "111111" : "000000");
        }
        ASSERT_TRUE(waitUntil([&] { return manager->isloginComplete(); }));
        EXPECT_EQ(screen->failures, std::vector<qint32>{c.code});
        EXPECT_EQ(screen->signedIn, 0);
        EXPECT_FALSE(manager->icloudDrive()->isHeartbeatRunning());
    }
    EXPECT_TRUE(bindNotices.empty());
}

TEST_F(ICloudSession, ACodeSentAgainSignsIn)
{
    service->addAccount("again@icloud.example", "pw", "Again", true);
    auto screen = std::make_shared<ScreenRecorder>();
    auto manager = CLXiCloudDriveManager::initWithUserID("again@icloud.example", "pw", screen);
    ASSERT_TRUE(waitUntil([&] { return screen->needsCode == 1; }));
    manager->resendGetSecurity();
    manager->resendGetSMSSecurity();
    ASSERT_TRUE(
        waitUntil([&] { return !screen->securityStatuses.empty() && !screen->smsStatuses.empty(); }));
    EXPECT_EQ(screen->securityStatuses, std::vector<qint64>{202});
    EXPECT_EQ(screen->smsStatuses, std::vector<qint64>{200});
    const auto sms = cloud.requestsTo("/icloud-auth/appleauth/auth/verify/phone");
    ASSERT_EQ(sms.size(), 1u);
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(sms[0].body)).object().value("mode"), "sms");
    EXPECT_EQ(sms[0].header("x-apple-widget-key"), "c60d2a7e4b19f3805da6e2c97b41f0d8");
    EXPECT_FALSE(sms[0].header("scnt").empty());

    manager->setTwoCodeID(QString::fromStdString(service->securityCode("again@icloud.example")));
    ASSERT_TRUE(waitUntil([&] { return screen->signedIn == 1; }));
    EXPECT_TRUE(screen->failures.empty());
    const auto login = cloud.requestsTo("/icloud-setup/setup/ws/1/accountLogin");
    ASSERT_EQ(login.size(), 1u);
    EXPECT_EQ(login[0].header("refer"), cloud.baseUrl() + "/icloud-web/");
    EXPECT_TRUE(login[0].header("cookie").empty());
    EXPECT_EQ(login[0].param("clientBuildNumber"), "17HHotfix8");
    manager->icloudDrive()->logOut();
}

TEST_F(ICloudSession, HeartbeatRepeatsUntilLogOutAndRestartsOnAFreshSignIn)
{
    iCloudDrive::setHeartbeatInterval(std::chrono::milliseconds(100));
    service->addAccount("beat@icloud.example", "pw", "Beat", false);
    auto screen = std::make_shared<ScreenRecorder>();
    auto manager = signIn("beat@icloud.example", "pw", screen);
    ASSERT_EQ(screen->signedIn, 1);
    auto drive = manager->icloudDrive();
    const std::string push = "/refreshWebAuth";
    ASSERT_TRUE(waitForCalls(push, 3));
    const auto beat = cloud.requestsTo(push).front();
    EXPECT_EQ(beat.param("dsid"), drive->dsid().toStdString());
    EXPECT_EQ(beat.header("content_type"), "text/plain");
    EXPECT_NE(beat.header("cookie").find("X-APPLE-WEBAUTH-TOKEN"), std::string::npos);

    drive->logOut();
    EXPECT_FALSE(drive->isHeartbeatRunning());
    ASSERT_TRUE(waitForCalls("/icloud-web/setup/ws/1/logout", 1));
    EXPECT_EQ(cloud.requestsTo("/icloud-web/setup/ws/1/logout").front().param("dsid"), drive->dsid().toStdString());

    // A new password sign-in on the same manager starts a new heartbeat.
    manager->loginiCloudDriveWithUserID("beat@icloud.example", "pw", screen);
    ASSERT_TRUE(waitUntil([&] { return screen->signedIn == 2; }));
    EXPECT_NE(manager->icloudDrive(), drive);
    EXPECT_TRUE(manager->icloudDrive()->isHeartbeatRunning());
    manager->icloudDrive()->logOut();
}

// What leaves the program: cookies only to the configured domain, reply values
// encoded into addresses, the root's long id, and the cookie text of a reply.
TEST_F(ICloudSession, RequestsCarryCookiesOnlyToTheDomainAndEncodeReplyValues)
{
    UserDefaults::standard().setObject(ICloudConfig::kDomainSetting, "icloud.com");
    const QVariantMap cookie{{"Cookie", "X-APPLE-WEBAUTH-TOKEN=abc;"}};
    const struct {
        const char* driveUrl;
        bool carries;
    } hosts[] = {
        {"https://p31-drivews.icloud.com:443", true},
        {"https://icloud.com", true},
        {"http://p31-drivews.icloud.com", false},
        {"https://icloud.com.evil.example", false},
        {"https://evilicloud.com", false},
        {"http://127.0.0.1:8080", false},
    };
    for (const auto& h : hosts) {
        iCloudDriveDeleteItemsAPI request({}, "1&dsid=2", cookie, h.driveUrl);
        EXPECT_EQ(request.requestHeaderFieldValueDictionary().contains("Cookie"), h.carries) << h.driveUrl;
        EXPECT_EQ(request.requestUrl(), "deleteItems?dsid=1%26dsid%3D2");
    }
    UserDefaults::standard().removeObjectForKey(ICloudConfig::kDomainSetting);

    iCloudDriveGetListAPI root("0", cookie, "https://x.icloud.com");
    EXPECT_EQ(root.requestArgument().toList().constFirst().toMap().value("includeHierarchy"), 1);
    iCloudDriveMoveToNewParentAPI move({}, "0", "1", cookie, "https://x.icloud.com");
    EXPECT_EQ(move.requestArgument().toMap().value("destinationDrivewsId"), "FOLDER::com.apple.CloudDocs::root");

    EXPECT_EQ(iCloudDrive::cookieText("X-APPLE-A=1; Path=/; X-APPLE-B=; other=2; x-apple-c=v=2:t=z"),
              "X-APPLE-A=1;x-apple-c=v=2:t=z;");
    EXPECT_EQ(iCloudDrive::cookieText("HttpOnly\nX-APPLE-D=4;Domain=.icloud.com"), "X-APPLE-D=4;");
    // Text whose upper-casing changes length is cut where the name really starts.
    EXPECT_EQ(iCloudDrive::cookieText(QString::fromUtf8("\xc3\x9fX-APPLE-WEBAUTH-USER=1")), "X-APPLE-WEBAUTH-USER=1;");
    EXPECT_EQ(iCloudDrive::cookieText(QString::fromUtf8("stra\xc3\x9f\xc3\x9f=2; \xef\xac\x80x-Apple-E=5")),
              "x-Apple-E=5;");
    EXPECT_EQ(iCloudDrive::mergeCookieText("X-APPLE-A=1;X-APPLE-B=2;", "X-APPLE-B=3;X-APPLE-C=v=4;"),
              "X-APPLE-A=1;X-APPLE-B=3;X-APPLE-C=v=4;");
}

TEST_F(ICloudSession, SignInStepsAndListingFailuresReachTheLogFileWithoutSecrets)
{
    // The feedback report carries the log folder: what happened there must be in the file.
    CLXLogManager& log = CLXLogManager::singleton();
    const QString start = QStringLiteral("icloud log check %1").arg(QDateTime::currentMSecsSinceEpoch());
    log.writeErrorLog(start);
    const std::string appleID = "log@icloud.example";
    service->addAccount(appleID, "Pw-in-the-clear-7", "Log", true);
    auto screen = std::make_shared<ScreenRecorder>();
    auto manager = CLXiCloudDriveManager::initWithUserID(QString::fromStdString(appleID), "Pw-in-the-clear-7", screen);
    ASSERT_TRUE(waitUntil([&] { return screen->needsCode == 1; }));
    const QString code = QString::fromStdString(service->securityCode(appleID));
    manager->setTwoCodeID(code);
    ASSERT_TRUE(waitUntil([&] { return screen->signedIn == 1; }));
    const QString cookie = manager->icloudDrive()->cookie().value("Cookie").toString();
    fakecloud::Fault refused;
    refused.status = 500;
    refused.body = "{}";
    cloud.injectFault("POST", std::string(fakecloud::ICloudService::kDrivePrefix) + "/retrieveItemDetailsInFolders",
                      refused);
    EXPECT_FALSE(list(manager, screen, "0").complete);
    log.writeErrorLog("icloud log check end");

    QFile file(log.logFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    const QString ours = text.mid(text.lastIndexOf(start));
    ASSERT_TRUE(ours.startsWith(start));
    for (const char* line : {"start to login icloud", "iCloud login responscode:409", "verify SecurityCode:204",
                             "login icloud with sessiontoken start",
                             "login icloud with sessiontoken send request Successed", "login icloud Code:200",
                             "login icloud Successed", "icloud driveDidLogIn==", "get data start",
                             "get data failed22:"})
        EXPECT_TRUE(ours.contains(QStringLiteral("  ") + line)) << line;
    EXPECT_FALSE(ours.contains("Pw-in-the-clear-7"));
    ASSERT_FALSE(code.isEmpty());
    EXPECT_FALSE(ours.contains(code));
    const QString token = QRegularExpression("X-APPLE-WEBAUTH-TOKEN=v=2:t=([^;]+)").match(cookie).captured(1);
    ASSERT_FALSE(token.isEmpty());
    EXPECT_FALSE(ours.contains(token));
}

} // namespace
