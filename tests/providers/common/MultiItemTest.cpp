// Multi-item operations of a provider with batches of ten, against the emulator's
// simple provider: batching and pacing, per-item reports, the caller's callbacks,
// the one usage event, file-change reports, and the freshness check in front.
#include "ProviderTestSupport.h"
#include "support/TestWait.h"

#include "providers/common/ProviderDrive.h"
#include "support/FakeDrive.h"
#include "emulator/FakeDriveService.h"

#include <condition_variable>
#include <mutex>
#include <thread>


namespace {

class BoxLikeDrive : public ProviderDrive {
public:
    explicit BoxLikeDrive(QString serviceBaseUrl) : ProviderDrive(ProviderKind::Box), m_base(std::move(serviceBaseUrl))
    {
        setDriveType("box");
    }

    void deleteFilesOrFolders(const QVariantList& items, DriveAPICallback success, DriveAPICallback fail) override
    {
        const QString base = m_base, id = driveID(), token = accessToken();
        runMultiItemOperation(
            MultiItemKind::Delete, items,
            [base, id, token](const QVariantMap& item) -> std::shared_ptr<BaseDriveAPI> {
                return std::make_shared<FakeDeleteAPI>(base, id, token, item.value("itemIDOrPath").toString(),
                                                       item.value("isFolder").toBool());
            },
            std::move(success), std::move(fail));
    }

protected:
    std::optional<MultiItemKind> multiItemKindOf(const BaseRequest& request) const override
    {
        if (dynamic_cast<const FakeDeleteAPI*>(&request))
            return MultiItemKind::Delete;
        return std::nullopt;
    }

private:
    QString m_base;
};

class MultiItemTest : public ProviderTestEnvironment {
protected:
    void SetUp() override
    {
        ProviderTestEnvironment::SetUp();
        service = fakedrive::FakeDriveService::install(cloud);
        driveID = linkDrive("box", "pt-box");
        service->addDrive(driveID, "pt-box", loginToken);
        drive = std::make_shared<BoxLikeDrive>(QString::fromStdString(service->baseUrl()));
        prepare(*drive, driveID, "pt-box", QDateTime::currentDateTimeUtc().addSecs(3600));
        drive->setDelegate(reports);
        drive->renewFileSync();
    }

    QVariantList makeItems(int count, bool folders = false)
    {
        QVariantList items;
        for (int i = 0; i < count; ++i) {
            const std::string name = "item" + std::to_string(i);
            const std::string id = folders ? service->addFolder(driveID, "0", name) : service->addFile(driveID, "0", name);
            items.append(QVariantMap{{"itemIDOrPath", QString::fromStdString(id)}, {"isFolder", folders}});
        }
        return items;
    }

    std::shared_ptr<fakedrive::FakeDriveService> service;
    std::shared_ptr<BoxLikeDrive> drive;
    std::shared_ptr<ReportRecorder> reports = std::make_shared<ReportRecorder>();
    std::string driveID;
};

} // namespace

// The pause between batches: each one waits for a permit (or for the gate to open for
// good); counts what it was asked.
struct PauseGate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    int permits = 0;
    std::vector<std::chrono::milliseconds> asked;

    void pass(std::chrono::milliseconds pause)
    {
        std::unique_lock lock(mutex);
        asked.push_back(pause);
        opened.wait(lock, [this] { return open || permits > 0; });
        if (!open)
            --permits;
    }
    void allowOne()
    {
        {
            std::lock_guard lock(mutex);
            ++permits;
        }
        opened.notify_all();
    }
    void openUp()
    {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
    size_t askedCount()
    {
        std::lock_guard lock(mutex);
        return asked.size();
    }
};

TEST_F(MultiItemTest, TwentyFiveItemsGoInBatchesOfTenTenAndFiveWithOneUsageEvent)
{
    // Each pause notes how many requests the service has seen once its group arrived:
    // no group can start before the pause ends, so the counts show the groups whatever
    // the machine's load (arrival gaps do not).
    auto asked = std::make_shared<PauseGate>();
    asked->openUp();
    std::mutex seenMutex;
    std::vector<size_t> seenAtPause;
    drive->setBatchPause([&, asked](std::chrono::milliseconds pause) {
        asked->pass(pause);
        size_t seen = 0;
        {
            std::lock_guard lock(seenMutex);
            seen = seenAtPause.size();
        }
        const size_t groupEnd = std::min<size_t>(10 * (seen + 1), 25);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testWaitBoundMs());
        size_t count = 0;
        while ((count = cloud.requestsTo(".*/items/[^/]+").size()) < groupEnd && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        std::lock_guard lock(seenMutex);
        seenAtPause.push_back(count);
    });
    const QVariantList items = makeItems(25, true);
    CallbackRecorder recorder;
    drive->deleteFilesOrFolders(items, recorder.success(), recorder.fail());
    ASSERT_TRUE(recorder.waitFor(3, testWaitBoundMs()));
    EXPECT_EQ(recorder.successes(), 3);
    ASSERT_TRUE(waitUntil([&] { return operateHits().size() == 1; }));

    ASSERT_EQ(cloud.requestsTo(".*/items/[^/]+").size(), 25u);
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(seenMutex);
        return seenAtPause.size() == 3;
    }));
    {
        std::lock_guard lock(seenMutex);
        EXPECT_EQ(seenAtPause, (std::vector<size_t>{10, 20, 25}));
    }
    EXPECT_EQ(asked->asked, (std::vector<std::chrono::milliseconds>(3, 1000ms)));
    EXPECT_EQ(service->entryCount(driveID), 0u);

    const auto hit = operateHits().front();
    EXPECT_EQ(hit.param("ea"), "Delete");
    EXPECT_EQ(hit.param("el"), "Success---25---25");
    EXPECT_EQ(drive->successDeleteCount, 0);  // cleared by the final batch

    EXPECT_EQ(reports->successes.size(), 25u);
    EXPECT_TRUE(reports->failures.empty());
    EXPECT_TRUE(std::none_of(reports->flags.begin(), reports->flags.end(), [](bool f) { return f; }));
    QStringList reported, sent;
    for (const auto& report : reports->successes) {
        EXPECT_EQ(report.value("type"), "delete");
        reported.append(report.value("deleteItem").toString());
    }
    for (const auto& item : items)
        sent.append(item.toMap().value("itemIDOrPath").toString());
    reported.sort();
    sent.sort();
    EXPECT_EQ(reported, sent);

    ASSERT_TRUE(waitForFileChanges(25));
    const auto changes = fileChanges();
    EXPECT_EQ(changes.front().value("is_folder"), true);
}

TEST_F(MultiItemTest, AFailedItemIsReportedAndTheOthersGoOn)
{
    QVariantList items = makeItems(4);
    items.insert(2, QVariantMap{{"itemIDOrPath", "no-such-item"}, {"isFolder", false}});
    CallbackRecorder recorder;
    drive->deleteFilesOrFolders(items, recorder.success(), recorder.fail());
    ASSERT_TRUE(recorder.waitFor(1));
    ASSERT_TRUE(waitUntil([&] { return reports->successes.size() + reports->failures.size() == 5; }));
    EXPECT_EQ(reports->successes.size(), 4u);
    ASSERT_EQ(reports->failures.size(), 1u);
    EXPECT_EQ(reports->failures[0].value("deleteItem"), "no-such-item");
    EXPECT_EQ(reports->failures[0].value("type"), "delete");
    EXPECT_EQ(service->entryCount(driveID), 0u);
    ASSERT_TRUE(waitUntil([&] { return operateHits().size() == 1; }));
}

TEST_F(MultiItemTest, EmptyListSendsNothingAndReportsNothing)
{
    CallbackRecorder none;
    drive->deleteFilesOrFolders({}, none.success(), none.fail());
    // A real operation behind it shows the empty one has long finished.
    CallbackRecorder recorder;
    drive->deleteFilesOrFolders(makeItems(1), recorder.success(), recorder.fail());
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(none.count(), 0u);
    EXPECT_EQ(cloud.requestsTo(".*/items/[^/]+").size(), 1u);
}

TEST_F(MultiItemTest, ASecondOperationWaitsUntilTheFirstHasHandedOverAllItsBatches)
{
    auto gate = std::make_shared<PauseGate>();
    drive->setBatchPause([gate](std::chrono::milliseconds pause) { gate->pass(pause); });
    struct Opener {
        std::shared_ptr<PauseGate> gate;
        ~Opener() { gate->openUp(); }  // never leaves the batch queue waiting
    } opener{gate};
    const QVariantList first = makeItems(15);
    const QVariantList second = makeItems(3);
    CallbackRecorder firstDone, secondDone;
    drive->deleteFilesOrFolders(first, firstDone.success(), firstDone.fail());
    drive->deleteFilesOrFolders(second, secondDone.success(), secondDone.fail());

    // The first batch is out and the pause after it holds: nothing of the second yet,
    // and the main thread is free meanwhile (the replies of the first batch arrive).
    const auto sent = [&] { return cloud.requestsTo(".*/items/[^/]+").size(); };
    ASSERT_TRUE(firstDone.waitFor(1));
    ASSERT_TRUE(waitUntil([&] { return gate->askedCount() == 1; }));
    QTest::qWait(200);
    EXPECT_EQ(sent(), 10u);

    // The first operation's last batch goes; its pause still keeps the second waiting.
    gate->allowOne();
    ASSERT_TRUE(firstDone.waitFor(2));
    ASSERT_TRUE(waitUntil([&] { return gate->askedCount() == 2; }));
    QTest::qWait(200);
    EXPECT_EQ(sent(), 15u);
    EXPECT_EQ(secondDone.count(), 0u);

    gate->openUp();
    ASSERT_TRUE(secondDone.waitFor(1));
    EXPECT_EQ(sent(), 18u);
    EXPECT_EQ(service->entryCount(driveID), 0u);
}

TEST_F(MultiItemTest, RefusedRenewalPostsTheNoticeAndTheCallerHearsIt)
{
    drive->setExpirationDate(QDateTime::currentDateTimeUtc());
    account->refuseToken(loginToken);
    CallbackRecorder recorder;
    drive->deleteFilesOrFolders(makeItems(2), recorder.success(), recorder.fail());
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(recorder.failures(), 1);
    EXPECT_EQ(recorder.last().response->responseCode(), DriveResponseCode::TokenInvalid);
    EXPECT_EQ(tokenNotices.size(), 1u);
    EXPECT_TRUE(cloud.requestsTo(".*/items/[^/]+").empty());
    EXPECT_EQ(service->entryCount(driveID), 2u);
}
