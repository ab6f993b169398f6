// Search across clouds: fan-out, paging, filters, failures, generations, path walk.

#include "HubTestSupport.h"

#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "SoftUpdate/CLXLogManager.h"
#include "hub/CLXCloudManager.h"
#include "hub/CLXSearchManager.h"
#include "platform/Clock.h"

#include <QTimeZone>

using namespace hubtest;

namespace {

// A manager whose search pages and folder info the test answers by hand.
class StubManager : public CLXBaseManager {
public:
    // One recorded search call. The receiver is the search delegate at the moment of the call,
    // held weakly so answer and fail reach it only while it still exists.
    struct Ask {
        QString name;
        QString limit;
        QString token;
        std::weak_ptr<CLXBaseManagerSearchDelegate> receiver;
    };
    std::vector<Ask> asks;
    std::map<QString, CLXDriveModelPtr> items;  // for the path walk
    QStringList walked;

    // Records the call instead of searching; the test answers it later by index.
    void searchContent(const QString& name, const QString& limit, const QString& pageIndex) override
    {
        asks.push_back({name, limit, pageIndex, searchDelegete()});
    }
    // Replies to the given ask as a manager would. at() throws on an index that was never asked.
    void answer(size_t ask, const CLXDriveModelList& rows, const QVariant& token)
    {
        if (auto receiver = asks.at(ask).receiver.lock())
            receiver->loadDriveComplete(rows, token, shared_from_this());
    }
    void fail(size_t ask)
    {
        if (auto receiver = asks.at(ask).receiver.lock())
            receiver->loadDriveDataFail();
    }
    // Records each id walked and answers on the main queue with the stored row, or a failure when
    // none is stored, so the reply arrives later like a real lookup.
    void getFolderInfo(const QString& itemID, bool) override
    {
        walked << itemID;
        std::weak_ptr<CLXBaseManagerSearchDelegate> receiver = searchDelegete();
        const auto it = items.find(itemID);
        const CLXDriveModelPtr row = it == items.end() ? nullptr : it->second;
        Dispatch::dispatchMain([receiver, row] {
            if (auto target = receiver.lock()) {
                if (row)
                    target->getFolderComplete({DriveResultList::fromRow(row)});
                else
                    target->getFolderFail();
            }
        });
    }
};

// Row with a name, a creation string and a type; by default a text file created 2020-01-01
// 10:00:00.
CLXDriveModelPtr hit(const QString& name, const QString& created = QStringLiteral("2020-01-01 10:00:00"),
                     FileTypeCode type = FileTypeCode::Text)
{
    auto row = std::make_shared<CLXDriveModel>();
    row->setFileName(name);
    row->setCreatedDateString(created);
    row->setFileTypeEnum(type);
    return row;
}

class SearchUnitTest : public ::testing::Test {
protected:
    // Both managers are singletons shared by every test. Clearing the cloud dictionary here and in
    // TearDown keeps other tests' managers out; TearDown also drops the clock override.
    void SetUp() override
    {
        search.setDelegate(delegate);
        hub.cloudManagerDic().clear();
    }
    void TearDown() override
    {
        hub.cloudManagerDic().clear();
        Clock::setOverride({});
    }

    // Registers a stub manager under id in the hub's dictionary. drives holds the drive so it
    // lives as long as the fixture.
    std::shared_ptr<StubManager> addCloud(const QString& id, const QString& type)
    {
        auto drive = std::make_shared<BaseDrive>();
        drive->setDriveID(id);
        drive->setDriveType(type);
        drives.push_back(drive);
        auto manager = CLXBaseManager::create<StubManager>(drive);
        hub.cloudManagerDic().insert(id, manager);
        return manager;
    }

    CLXCloudManager& hub = CLXCloudManager::singleton();
    CLXSearchManager& search = CLXSearchManager::singleton();
    std::shared_ptr<RecordingSearchDelegate> delegate = std::make_shared<RecordingSearchDelegate>();
    std::vector<std::shared_ptr<BaseDrive>> drives;
};

TEST_F(SearchUnitTest, OnlyTheFiveProviderCloudsAreAsked)
{
    auto google = addCloud("a-google", "google");
    auto photos = addCloud("b-photos", "googlephoto");
    auto icloud = addCloud("c-icloud", "iclouddrive");
    // Only the cloud of type "google" is asked, with limit 100 and an empty token. allSearch
    // counts clouds still pending.
    search.searchName("report", QString(), FileTypeCode::All, SearchDateCode::AnyDate);
    ASSERT_EQ(google->asks.size(), 1u);
    EXPECT_EQ(google->asks[0].name, "report");
    EXPECT_EQ(google->asks[0].limit, "100");
    EXPECT_EQ(google->asks[0].token, "");
    EXPECT_TRUE(photos->asks.empty());
    EXPECT_TRUE(icloud->asks.empty());
    EXPECT_EQ(search.allSearch(), 1);

    for (const char* type : {"onedrive", "dropbox", "box", "pcloud"})
        addCloud(QStringLiteral("z-") + type, type);
    search.searchName("x", QString(), FileTypeCode::All, SearchDateCode::AnyDate);
    EXPECT_EQ(search.allSearch(), 5);

    // With no eligible cloud nothing is asked and nothing reported.
    hub.cloudManagerDic().clear();
    addCloud("only-photos", "googlephoto");
    // With no eligible cloud, the count is 0 and the delegate hears nothing.
    search.searchName("x", QString(), FileTypeCode::All, SearchDateCode::AnyDate);
    EXPECT_EQ(search.allSearch(), 0);
    EXPECT_TRUE(delegate->events.isEmpty());
}

TEST_F(SearchUnitTest, ASearchOfOneCloudAsksItsManagerWhateverItsType)
{
    auto photos = addCloud("p1", "googlephoto");
    // A search naming a drive id finds the drive in the drive manager's array, so it is placed
    // there. A named drive is asked even though its type is left out of the fan-out.
    hub.driveManager()->driveArray().push_back(drives.back());
    search.searchName("x", "p1", FileTypeCode::All, SearchDateCode::AnyDate);
    EXPECT_EQ(photos->asks.size(), 1u);
    EXPECT_EQ(search.allSearch(), 1);
    // An unknown drive: nothing happens.
    search.searchName("x", "nope", FileTypeCode::All, SearchDateCode::AnyDate);
    EXPECT_EQ(photos->asks.size(), 1u);
    // Empties the shared array so later tests start without this drive.
    hub.driveManager()->driveArray().clear();
}

TEST_F(SearchUnitTest, PagesFollowTheirTokensUntilTheCloudIsDone)
{
    auto cloud = addCloud("g", "google");
    search.searchName("n", QString(), FileTypeCode::All, SearchDateCode::AnyDate);

    struct Step {
        QVariant token;
        QString nextAsk;  // empty: the cloud is done
    };
    // Numeric token 200 is sent as "200", the string "page-3" as is, and a numeric 0 ends the
    // cloud.
    const Step steps[] = {
        {QVariant(200), "200"},
        {QVariant(QStringLiteral("page-3")), "page-3"},
        {QVariant(qint64(0)), QString()},
    };
    size_t ask = 0;
    for (const Step& step : steps) {
        cloud->answer(ask, {hit("a"), hit("b")}, step.token);
        const bool last = step.nextAsk.isEmpty();
        // Every page is reported, but only the last is complete.
        EXPECT_EQ(delegate->pages.back().isComplete, last);
        EXPECT_EQ(delegate->pages.back().names.size(), 2);
        if (!last) {
            // A page that is not the last makes exactly one further ask, with the token as text
            // and limit 100.
            ASSERT_EQ(cloud->asks.size(), ask + 2);
            EXPECT_EQ(cloud->asks.back().token, step.nextAsk);
            EXPECT_EQ(cloud->asks.back().limit, "100");
            ++ask;
        }
    }
    EXPECT_EQ(cloud->asks.size(), 3u);
    // Three asks and one completion for the whole search.
    EXPECT_EQ(delegate->completions(), 1);

    // No token and an empty text also finish a cloud.
    for (const QVariant& token : {QVariant(), QVariant(QString(""))}) {
        search.searchName("n", QString(), FileTypeCode::All, SearchDateCode::AnyDate);
        cloud->answer(cloud->asks.size() - 1, {}, token);
        EXPECT_TRUE(delegate->pages.back().isComplete);
    }
}

TEST_F(SearchUnitTest, AFailedCloudOnlyCountsDownUnlessItIsTheLast)
{
    auto first = addCloud("a", "google");
    auto second = addCloud("b", "dropbox");

    // The failure first: the other cloud's hits end the search.
    search.searchName("n", QString(), FileTypeCode::All, SearchDateCode::AnyDate);
    // The failure only lowers the pending count. The other cloud's final page then completes the
    // search.
    first->fail(0);
    second->answer(0, {hit("x")}, QVariant());
    EXPECT_EQ(delegate->events, QStringList({"page:1:true"}));

    // The failure last: the hits are not the end, the failure is.
    delegate->events.clear();
    search.searchName("n", QString(), FileTypeCode::All, SearchDateCode::AnyDate);
    // This page is not the end while the first cloud is pending. The first cloud's failure, coming
    // last, is what gets reported.
    second->answer(1, {hit("x")}, QVariant());
    first->fail(1);
    EXPECT_EQ(delegate->events, QStringList({"page:1:false", "fail"}));

    // Both fail: one failure report.
    delegate->events.clear();
    search.searchName("n", QString(), FileTypeCode::All, SearchDateCode::AnyDate);
    // Two failures give a single fail report.
    first->fail(2);
    second->fail(2);
    EXPECT_EQ(delegate->events, QStringList({"fail"}));
}

TEST_F(SearchUnitTest, CancellingStopsFurtherPagesAndFailureCounting)
{
    auto first = addCloud("a", "google");
    auto second = addCloud("b", "box");
    search.searchName("n", QString(), FileTypeCode::All, SearchDateCode::AnyDate);
    // After cancelling, a page still reaches the delegate, but token 100 asks for no next page and
    // a later failure reports nothing.
    search.setIsCancel(true);
    first->answer(0, {hit("x")}, QVariant(100));
    EXPECT_EQ(first->asks.size(), 1u);  // no next page
    EXPECT_EQ(delegate->events, QStringList({"page:1:false"}));
    second->fail(0);
    EXPECT_EQ(delegate->events.size(), 1);
}

TEST_F(SearchUnitTest, PagesOfAnEarlierSearchNeverCountIntoTheCurrentOne)
{
    auto cloud = addCloud("g", "google");
    auto other = addCloud("h", "onedrive");
    search.searchName("old", QString(), FileTypeCode::All, SearchDateCode::AnyDate);
    // The second search replaces the first. Each cloud has been asked twice: ask 0 is the old
    // search, ask 1 the new.
    search.searchName("new", QString(), FileTypeCode::All, SearchDateCode::AnyDate);
    ASSERT_EQ(cloud->asks.size(), 2u);

    // The old search's answers arrive late: dropped, even where they would finish it.
    cloud->answer(0, {hit("old-1")}, QVariant());
    other->fail(0);
    EXPECT_TRUE(delegate->events.isEmpty());
    EXPECT_EQ(search.allSearch(), 2);

    cloud->answer(1, {hit("new-1")}, QVariant());
    other->answer(1, {hit("new-2")}, QVariant());
    EXPECT_EQ(delegate->allNames(), QStringList({"new-1", "new-2"}));
    EXPECT_EQ(delegate->events, QStringList({"page:1:false", "page:1:true"}));
}

TEST_F(SearchUnitTest, DateAndTypeFilters)
{
    // Noon today in the local zone.
    const QDateTime noon(QDate(2021, 6, 15), QTime(12, 0), QTimeZone::systemTimeZone());
    // The clock override fixes "now" at local noon on 2021-06-15, so each date filter is checked
    // against a known day.
    Clock::setOverride([noon] { return noon.toUTC(); });
    auto cloud = addCloud("g", "google");

    struct Case {
        SearchDateCode code;
        const char* created;
        bool kept;
    };
    // Yesterday keeps only 2021-06-14, and Today starts at local midnight. Within7Days starts at
    // 2021-06-08 00:00 and keeps future dates; Within30Days starts on 2021-05-16. "--" fails every
    // date filter except AnyDate, and the unknown code 9 keeps nothing.
    const Case cases[] = {
        {SearchDateCode::Yesterday, "2021-06-14 23:59:00", true},
        {SearchDateCode::Yesterday, "2021-06-15 00:01:00", false},
        {SearchDateCode::Yesterday, "2021-06-13 12:00:00", false},
        {SearchDateCode::Today, "2021-06-15 00:01:00", true},
        {SearchDateCode::Today, "2021-06-14 23:59:00", false},
        {SearchDateCode::Within7Days, "2021-06-08 00:00:00", true},
        {SearchDateCode::Within7Days, "2021-06-07 23:59:59", false},
        {SearchDateCode::Within7Days, "2022-01-01 00:00:00", true},  // in the future
        {SearchDateCode::Within30Days, "2021-05-16 08:00:00", true},
        {SearchDateCode::Within30Days, "2021-05-15 08:00:00", false},
        {SearchDateCode::Within30Days, "--", false},
        {SearchDateCode::AnyDate, "--", true},
        {SearchDateCode(9), "2021-06-15 00:01:00", false},
    };
    for (const Case& c : cases) {
        search.searchName("n", QString(), FileTypeCode::All, c.code);
        cloud->answer(cloud->asks.size() - 1, {hit("h", c.created)}, QVariant());
        EXPECT_EQ(delegate->pages.back().names.size(), c.kept ? 1 : 0)
            << int(c.code) << " " << c.created;
    }
    // Noon three days earlier to noon counts as 3 days.
    EXPECT_EQ(CLXSearchManager::getDaysFrom(noon.addDays(-3), noon), 3);

    // The type filter keeps the page's order.
    search.searchName("n", QString(), FileTypeCode::Image, SearchDateCode::AnyDate);
    // Only the two image rows survive, in their original order.
    cloud->answer(cloud->asks.size() - 1,
                  {hit("a.png", "--", FileTypeCode::Image), hit("b.txt"), hit("c.jpg", "--", FileTypeCode::Image)},
                  QVariant());
    EXPECT_EQ(delegate->pages.back().names, QStringList({"a.png", "c.jpg"}));
}

TEST_F(SearchUnitTest, ThePathWalkGoesUpToTheRoot)
{
    auto cloud = addCloud("g", "google");
    auto row = [](const QString& name, const QString& parent) {
        auto r = hit(name);
        r->setParentID(parent);
        r->setParentIsFolder(true);
        return r;
    };
    // Chain hit -> B -> A -> root, where each step is one getFolderInfo call.
    cloud->items["hit"] = row("hit.txt", "B");
    cloud->items["B"] = row("B", "A");
    cloud->items["A"] = row("A", "root");
    // The walk reports names from the hit upward and stops at root without asking for it.
    search.getFolderInfoFileID("hit", cloud, false);
    ASSERT_TRUE(waitFor([&] { return delegate->paths.size() == 1; }));
    EXPECT_EQ(delegate->paths[0], QStringList({"hit.txt", "B", "A"}));
    EXPECT_EQ(cloud->walked, QStringList({"hit", "B", "A"}));

    // A failed step ends the walk without a report.
    cloud->items.erase("A");
    search.getFolderInfoFileID("hit", cloud, false);
    ASSERT_TRUE(waitFor([&] { return cloud->walked.size() == 6; }));
    // Gives a late report time to arrive; none should.
    QTest::qWait(50);
    EXPECT_EQ(delegate->paths.size(), 1u);
    // The failed step is in the program's log file.
    CLXLogManager& log = CLXLogManager::singleton();
    // Waits for pending log writes so the file read below is complete.
    log.waitUntilWritten();
    QFile file(log.logFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("getFolderFail"));
}

// ---- Against the emulator

class SearchEmulatorTest : public EmulatorFixture {
protected:
    // The emulator fixture starts first, because drives made later talk to it.
    void SetUp() override
    {
        EmulatorFixture::SetUp();
        search.setDelegate(delegate);
        hub.cloudManagerDic().clear();
    }
    void TearDown() override
    {
        hub.cloudManagerDic().clear();
        EmulatorFixture::TearDown();
    }

    // Registers a TestManager over a new emulator drive and returns the drive for the test to
    // fill.
    std::shared_ptr<TestProviderDrive> addCloud(const QString& id, const QString& type)
    {
        auto drive = makeDrive(id, type);
        drives.push_back(drive);
        hub.cloudManagerDic().insert(id, CLXBaseManager::create<TestManager>(drive));
        return drive;
    }

    // Delays the request, then lets the normal route answer it.
    static fakecloud::Fault late(std::chrono::milliseconds delay)
    {
        fakecloud::Fault fault;
        fault.delay = delay;
        fault.passThrough = true;
        return fault;
    }

    CLXCloudManager& hub = CLXCloudManager::singleton();
    CLXSearchManager& search = CLXSearchManager::singleton();
    std::shared_ptr<RecordingSearchDelegate> delegate = std::make_shared<RecordingSearchDelegate>();
    std::vector<std::shared_ptr<BaseDrive>> drives;
};

TEST_F(SearchEmulatorTest, TwoCloudsWhereTheFirstFailsStillEnd)
{
    addCloud("c1", "google");
    addCloud("c2", "onedrive");
    files->addFile("c2", "0", "report-2021.txt", 5);
    files->addFile("c2", "0", "other.txt", 5);

    fakecloud::Fault failure;
    failure.status = 500;
    failure.body = "{}";
    // c1 fails at once while c2 answers after 300 ms. The last answer is c2's hits, so the search
    // completes with no failure.
    cloud.injectFault("GET", "/hubtest/c1/search", failure);
    cloud.injectFault("GET", "/hubtest/c2/search", late(300ms));
    search.searchName("report", QString(), FileTypeCode::All, SearchDateCode::AnyDate);
    ASSERT_TRUE(waitFor([&] { return delegate->completions() == 1; }));
    EXPECT_EQ(delegate->events, QStringList({"page:1:true"}));
    EXPECT_EQ(delegate->fails, 0);

    // Now the failing cloud answers last: its failure is what the screen hears.
    delegate->events.clear();
    delegate->pages.clear();
    // Now c1's failure is also delayed 300 ms and lands after c2's page. That page is therefore
    // not complete, and the failure is reported.
    failure.delay = 300ms;
    cloud.injectFault("GET", "/hubtest/c1/search", failure);
    search.searchName("report", QString(), FileTypeCode::All, SearchDateCode::AnyDate);
    ASSERT_TRUE(waitFor([&] { return delegate->fails == 1; }));
    EXPECT_EQ(delegate->events, QStringList({"page:1:false", "fail"}));
}

TEST_F(SearchEmulatorTest, ResultsOfTwoSearchesNeverMix)
{
    addCloud("c1", "dropbox");
    addCloud("c2", "box");
    // c1 holds 150 alpha and 150 beta-c1 names, and c2 150 beta names, so the beta search should
    // return 300 names.
    for (int i = 0; i < 150; ++i) {
        files->addFile("c1", "0", "alpha-" + std::to_string(i), 1);
        files->addFile("c2", "0", "beta-" + std::to_string(i), 1);
        files->addFile("c1", "0", "beta-c1-" + std::to_string(i), 1);
    }
    // The first search's first pages come late, while the second runs.
    fakecloud::Fault slow = late(400ms);
    // Only the first two search requests are delayed, so the alpha search's first pages come back
    // while the beta search runs.
    slow.count = 2;
    cloud.injectFault("GET", "/hubtest/c[12]/search", slow);
    search.searchName("alpha", QString(), FileTypeCode::All, SearchDateCode::AnyDate);
    // Both alpha requests reach the emulator before the beta search starts, so they are the two
    // delayed ones.
    ASSERT_TRUE(cloud.waitForRequests("/hubtest/c[12]/search", 2, 5s));
    search.searchName("beta", QString(), FileTypeCode::All, SearchDateCode::AnyDate);
    ASSERT_TRUE(waitFor([&] { return delegate->completions() == 1; }));
    // Let the first search's replies arrive.
    ASSERT_TRUE(waitFor([&] { return cloud.requestsTo("/hubtest/c[12]/search").size() >= 2; }));
    // Long enough for the delayed alpha replies to return and be dropped.
    QTest::qWait(700);

    const QStringList names = delegate->allNames();
    EXPECT_EQ(names.size(), 300);
    for (const QString& name : names)
        ASSERT_TRUE(name.startsWith("beta")) << name.toStdString();
    EXPECT_EQ(delegate->completions(), 1);
    EXPECT_EQ(delegate->fails, 0);
    // Nothing is left pending once the beta search has completed.
    EXPECT_EQ(search.allSearch(), 0);
    // The earlier search asked for no further page after it was replaced.
    for (const auto& request : cloud.requestsTo("/hubtest/c[12]/search"))
        EXPECT_TRUE(request.param("q") == "beta" || request.param("page").empty()) << request.param("q");
}

TEST_F(SearchEmulatorTest, PagesOfOneHundredFollowTheProvidersToken)
{
    addCloud("c1", "pcloud");
    for (int i = 0; i < 250; ++i)
        files->addFile("c1", "0", "match-" + std::to_string(i), 1);
    const QString typed = QStringLiteral("match");
    // 250 matches at 100 per page arrive as 100, 100 and 50. The page tokens sent are empty, "100"
    // and "200".
    search.searchName(typed, "", FileTypeCode::All, SearchDateCode::AnyDate);
    ASSERT_TRUE(waitFor([&] { return delegate->completions() == 1; }));
    EXPECT_EQ(delegate->events, QStringList({"page:100:false", "page:100:false", "page:50:true"}));
    const auto requests = cloud.requestsTo("/hubtest/c1/search");
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].param("page"), "");
    EXPECT_EQ(requests[1].param("page"), "100");
    EXPECT_EQ(requests[2].param("page"), "200");
    for (const auto& request : requests)
        EXPECT_EQ(request.param("limit"), "100");
}

} // namespace
