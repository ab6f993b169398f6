// Whole listings and folder creation for worker threads, and the token refresh
// that runs before a provider operation.
#include "DriveTestSupport.h"

#include "CloudAPI/DriveResponseClassifier.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"

#include <chrono>

using namespace std::chrono_literals;

namespace {

struct ClockGuard {
    explicit ClockGuard(const QDateTime& fixed)
    {
        Clock::setOverride([fixed] { return fixed; });
    }
    ~ClockGuard() { Clock::setOverride({}); }
};

// A provider that accepts the listing and folder calls and never answers them.
class SilentDrive : public BaseDrive {
public:
    using BaseDrive::createFolder;
    using BaseDrive::getList;
    void getList(const QString&, const QString&, const QString&, DriveAPICallback, DriveAPICallback) override {}
    void createFolder(const QString&, const QString&, bool, DriveAPICallback, DriveAPICallback) override {}
};

} // namespace

TEST(DriveListing, ListsATwoPageFolderSynchronouslyFromAWorkerThread)
{
    DriveFixture f;
    f.service->setMaxPageSize("d1", 3);
    for (const char* name : {"a", "b", "c", "d", "e"})
        f.service->addFile("d1", "0", name, 10);
    f.service->addFile("d1", f.service->addFolder("d1", "0", "elsewhere"), "not-listed");

    const QVariantMap listing = onWorker([drive = f.drive] { return drive->getList(QStringLiteral("0")); });

    EXPECT_EQ(entryNames(listing), QStringList({"a", "b", "c", "d", "e", "elsewhere"}));
    const auto calls = f.cloud.requestsTo(f.listPath());
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].param("limit"), "500");
    EXPECT_EQ(calls[0].params.count("cursor"), 0u);
    EXPECT_EQ(calls[1].param("cursor"), "c3");
    EXPECT_EQ(calls[1].param("folder"), "0");
}

TEST(DriveListing, RefreshesTheTokenOnlyWhenFewerThanSixtySecondsRemain)
{
    const struct {
        int secondsLeft;
        bool refreshes;
    } cases[] = {{59, true}, {60, false}, {3600, false}, {-10, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondsLeft);
        DriveFixture f;
        f.service->setMaxPageSize("d1", 1);
        f.service->addFile("d1", "0", "one");
        f.service->addFile("d1", "0", "two");
        const QDateTime now = QDateTime::currentDateTimeUtc();
        ClockGuard clock(now);
        f.drive->setExpirationDate(now.addSecs(c.secondsLeft));
        EXPECT_EQ(f.drive->needsTokenRefresh(), c.refreshes);

        const QVariantMap listing = onWorker([drive = f.drive] { return drive->getList(QStringLiteral("0")); });

        EXPECT_EQ(entryNames(listing), QStringList({"one", "two"}));
        // One refresh at most: the second page finds the renewed token.
        EXPECT_EQ(f.service->refreshCount("d1"), c.refreshes ? 1 : 0);
        const std::string token = c.refreshes ? f.service->currentAccessToken("d1") : "tok0";
        EXPECT_EQ(f.drive->accessToken().toStdString(), token);
        for (const auto& call : f.cloud.requestsTo(f.listPath()))
            EXPECT_EQ(call.header("authorization"), "Bearer " + token);
        if (c.refreshes) {
            EXPECT_GT(f.drive->expirationDate(), now.addSecs(60));
            EXPECT_FALSE(f.drive->needsTokenRefresh());
        }
    }
}

TEST(DriveListing, ExpiredTokenAndRefusedRefreshReportCode5)
{
    DriveFixture f;
    f.service->expireAccessTokens("d1");
    Replies listed;
    f.drive->getList(QStringLiteral("0"), QStringLiteral("500"), QString(), listed.success(), listed.fail());
    ASSERT_TRUE(listed.waitFor(1));
    ASSERT_EQ(listed.failures.size(), 1u);
    EXPECT_EQ(listed.failures[0]->responseCode(), DriveResponseCode::TokenInvalid);
    EXPECT_EQ(listed.failures[0]->statusCode(), 401);

    // A refresh the account side refuses stops the operation and is broadcast.
    int broadcasts = 0;
    NotificationObservers observers;
    observers.add(DriveNotification::RefreshTokenInvalid, [&](const Notification&) { ++broadcasts; }, f.drive.get());
    f.drive->setUserLoginToken(QStringLiteral("wrong-account-token"));
    f.drive->setExpirationDate(QDateTime::currentDateTimeUtc().addSecs(10));
    Replies refused;
    f.drive->getList(QStringLiteral("0"), QStringLiteral("500"), QString(), refused.success(), refused.fail());
    ASSERT_TRUE(refused.waitFor(1));
    ASSERT_EQ(refused.failures.size(), 1u);
    EXPECT_EQ(refused.failures[0]->responseCode(), DriveResponseCode::TokenInvalid);
    EXPECT_EQ(broadcasts, 1);
    EXPECT_EQ(f.cloud.requestsTo(f.listPath()).size(), 1u);  // only the first, refused listing
}

TEST(DriveListing, CreateFolderWaitsRenamesOnAClashAndReportsFailures)
{
    DriveFixture f;
    auto create = [&](const QString& name, const QString& parent) {
        return onWorker([drive = f.drive, name, parent] { return drive->createFolder(name, parent); });
    };

    const QVariantMap first = create(QStringLiteral("Docs"), QStringLiteral("0"));
    const QVariantMap second = create(QStringLiteral("Docs"), QStringLiteral("0"));
    EXPECT_EQ(first.value("name").toString(), "Docs");
    EXPECT_EQ(second.value("name").toString(), "Docs (1)");
    EXPECT_FALSE(second.value("id").toString().isEmpty());
    EXPECT_EQ(f.service->children("d1", "0").size(), 2u);

    const QVariantMap failed = create(QStringLiteral("X"), QStringLiteral("no-such-folder"));
    EXPECT_EQ(failed.value("error").toString(), "A name and an existing parent folder are needed.");
}

TEST(DriveListing, SynchronousCallsOnADriveWithoutTheOperationReturnAtOnce)
{
    auto drive = std::make_shared<BaseDrive>();  // default time-out: 120 s
    const auto started = std::chrono::steady_clock::now();
    const QVariantMap listing = onWorker([drive] { return drive->getList(QStringLiteral("0")); });
    const QVariantMap folder =
        onWorker([drive] { return drive->createFolder(QStringLiteral("New"), QStringLiteral("0")); });
    EXPECT_TRUE(listing.isEmpty());
    EXPECT_EQ(folder.value("error").toString(), "not supported");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
}

TEST(DriveListing, SynchronousCallsGiveUpAfterTheTimeOutAndRefuseTheMainThread)
{
    auto silent = std::make_shared<SilentDrive>();
    silent->setSynchronousTimeout(200ms);
    EXPECT_TRUE(onWorker([silent] { return silent->getList(QStringLiteral("0")); }).isEmpty());
    EXPECT_EQ(onWorker([silent] { return silent->createFolder(QStringLiteral("N"), QStringLiteral("0")); })
                  .value("error")
                  .toString(),
              "timed out");

    // On the main thread the reply could never arrive: nothing is even sent.
    DriveFixture f;
    f.service->addFile("d1", "0", "a");
    EXPECT_TRUE(f.drive->getList(QStringLiteral("0")).isEmpty());
    EXPECT_EQ(f.drive->createFolder(QStringLiteral("N"), QStringLiteral("0")).value("error").toString(),
              "refused on the main thread");
    QTest::qWait(0);
    EXPECT_TRUE(f.cloud.requests().empty());
}

TEST(DriveListing, ParseDictMergesEachProvidersPageShape)
{
    QVariantMap merged;
    BaseDrive::parseDict({{"entries", QVariantList{1, 2}}}, merged);
    BaseDrive::parseDict({{"entries", QVariantList{3}}, {"cursor", "x"}}, merged);
    BaseDrive::parseDict({{"value", QVariantList{"v"}}}, merged);
    BaseDrive::parseDict({{"files", QVariantList{"f"}}}, merged);
    BaseDrive::parseDict({{"metadata", QVariantMap{{"contents", QVariantList{"c"}}}}}, merged);
    BaseDrive::parseDict({{"metadata", QVariantMap{{"name", "no contents"}}}}, merged);
    BaseDrive::parseDict({{"url", "u"}, {"title", "t"}, {"gphoto:id", "g1"}, {"type", "image/png"}}, merged);
    BaseDrive::parseDict({{"somethingElse", 1}}, merged);

    EXPECT_EQ(merged.value("entries").toList(), QVariantList({1, 2, 3}));
    EXPECT_EQ(merged.value("value").toList(), QVariantList({"v"}));
    EXPECT_EQ(merged.value("files").toList(), QVariantList({"f"}));
    EXPECT_EQ(merged.value("contents").toList(), QVariantList({"c"}));
    const QVariantList photos = merged.value("googlePhotoURL").toList();
    ASSERT_EQ(photos.size(), 1);
    EXPECT_EQ(photos[0].toMap(),
              QVariantMap({{"id", "g1"}, {"name", "t"}, {"mimeType", "image/png"}, {"url", "u"}}));
    EXPECT_EQ(merged.size(), 5);
}
