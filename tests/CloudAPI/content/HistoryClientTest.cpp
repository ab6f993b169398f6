// The history client against the emulated account server: the list, the paced adds
// and removals, their broadcasts and the usage line of the final add.
#include "CloudAPI/account/AccessHistory.h"
#include "CloudAPI/account/ContentNotifications.h"
#include "ContentTestSupport.h"

#include <httplib.h>

#include <thread>

namespace {

QVariantMap addRecord(const QString& driveID, const QString& item, bool isFolder = false,
                      std::optional<QString> album = std::nullopt)
{
    QVariantMap record{{"driveID", driveID}, {"itemIDOrPath", item}, {"isFolder", isFolder}};
    if (album)
        record.insert("albumID", *album);
    return record;
}

QVariantMap deleteRecord(const std::string& entryID, const QString& item)
{
    return {{"collectionOrShareID", QString::fromStdString(entryID)}, {"itemOrPath", item}};
}

} // namespace

TEST_F(ContentTest, HistoryListAsksForOnePageWithTheAccountHeaders)
{
    seed(fakecloud::ContentService::kHistory, "/a.txt");
    seed(fakecloud::ContentService::kHistory, "/b.txt");
    auto history = makeClient<AccessHistory>();
    history->setSuccessAddCount(7);
    CallbackLog log;
    history->getListWithPageLimit(100, 0, log.success(), log.fail());
    EXPECT_EQ(history->successAddCount(), 0);  // reset as the list is asked for
    ASSERT_TRUE(waitFor([&] { return log.size() == 1; }));

    ASSERT_TRUE(log.entries[0].success);
    EXPECT_EQ(log.entries[0].response->responseCode(), DriveResponseCode::Success);
    EXPECT_EQ(log.entries[0].response->statusCode(), 200);
    const QVariantList data = log.entries[0].response->content().toMap().value("data").toList();
    ASSERT_EQ(data.size(), 2);
    EXPECT_EQ(data[0].toMap().value("path_id").toString(), "/a.txt");

    const auto requests = account("/history");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].query, "limit=100&page=0");
    EXPECT_EQ(requests[0].header("authorization"), "Bearer " + token.toStdString());
    EXPECT_EQ(requests[0].header("client"), "Vazud Iduvi Rev/1.0.0");
    EXPECT_EQ(requests[0].header("accept"), "application/json");
}

TEST_F(ContentTest, HistoryRefusedTokenPostsUserTokenInvalidAndCallsNothing)
{
    NotificationLog notes({DriveNotification::UserTokenInvalid});
    auto history = makeClient<AccessHistory>();
    history->setUserLoginToken("not-a-token");
    CallbackLog log;
    history->getListWithPageLimit(100, 0, log.success(), log.fail());
    ASSERT_TRUE(waitFor([&] { return notes.notes.size() == 1; }));
    EXPECT_EQ(log.size(), 0u);

    // Any other failure reaches the failure callback with its code and text.
    history->setUserLoginToken(token);
    cloud.injectFault("GET", std::string(kApi) + "/history",
                      statusFault(422, R"({"errors":{"limit":["The limit is too large."]}})"));
    history->getListWithPageLimit(100000, 0, log.success(), log.fail());
    ASSERT_TRUE(waitFor([&] { return log.size() == 1; }));
    EXPECT_FALSE(log.entries[0].success);
    EXPECT_EQ(log.entries[0].response->responseCode(), DriveResponseCode::FieldErrors);
    EXPECT_EQ(log.entries[0].response->statusCode(), 422);
    EXPECT_EQ(log.entries[0].response->content().toString(), "The limit is too large.");
    EXPECT_EQ(notes.notes.size(), 1u);
}

TEST_F(ContentTest, HistoryAddsTravelOneASecondEachInItsOwnBatch)
{
    auto history = makeClient<AccessHistory>();
    CallbackLog log;
    auto pause = arrivalPause("/history/.+", &log);
    history->setPacePause([pause](std::chrono::milliseconds d) { (*pause)(d); });
    history->addCollectionOrHistory(nullptr,
                                    {addRecord("drive-dbx", "/one.txt", false, QString("album-7")),
                                     addRecord("drive-dbx", "/two", true, QString()),
                                     addRecord("drive-ggl", "file-3")},
                                    log.success(), log.fail());
    ASSERT_TRUE(waitFor([&] { return log.size() == 3; }));
    EXPECT_EQ(log.count(true), 3);  // once per item, not once per call

    {
        std::lock_guard lock(pause->mutex);
        EXPECT_EQ(pause->pauses, std::vector<std::chrono::milliseconds>(3, 1000ms));
    }
    const auto posts = account("/history/.+");
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(posts[0].path, std::string(kApi) + "/history/drive-dbx");
    EXPECT_EQ(bodyOf(posts[0]), (QVariantMap{{"path_id", "/one.txt"}, {"is_folder", false}, {"album_id", "album-7"}}));
    EXPECT_EQ(bodyOf(posts[1]), (QVariantMap{{"path_id", "/two"}, {"is_folder", true}}));  // empty album: no key
    EXPECT_EQ(posts[2].path, std::string(kApi) + "/history/drive-ggl");
    EXPECT_EQ(bodyOf(posts[2]), (QVariantMap{{"path_id", "file-3"}, {"is_folder", false}}));
    EXPECT_EQ(content->entries(kEmail, fakecloud::ContentService::kHistory).size(), 3u);

    // One usage line, from the final batch: items and successful adds.
    ASSERT_TRUE(waitFor([&] { return hits().size() == 1; }));
    EXPECT_EQ(hits()[0].param("ec"), "Cloud Operate");
    EXPECT_EQ(hits()[0].param("ea"), "History");
    EXPECT_EQ(hits()[0].param("el"), "Success---3---3");
    EXPECT_EQ(history->successAddCount(), 0);
}

TEST_F(ContentTest, HistoryAFailedAddInTheMiddleStopsNothing)
{
    NotificationLog notes({ContentNotification::DeleteHistoryErrored, ContentNotification::DeleteHistorySuccessed});
    auto history = makeClient<AccessHistory>();
    CallbackLog log;
    auto pause = arrivalPause("/history/.+", &log);
    history->setPacePause([pause](std::chrono::milliseconds d) { (*pause)(d); });
    history->addCollectionOrHistory(nullptr,
                                    {addRecord("drive-dbx", "/1"), addRecord("unknown-drive", "/2"),
                                     addRecord("drive-dbx", "/3")},
                                    log.success(), log.fail());
    ASSERT_TRUE(waitFor([&] { return log.size() == 3; }));
    EXPECT_TRUE(log.entries[0].success);
    EXPECT_FALSE(log.entries[1].success);
    EXPECT_EQ(log.entries[1].response->statusCode(), 404);
    EXPECT_TRUE(log.entries[2].success);
    EXPECT_TRUE(notes.notes.empty());  // a failed add posts nothing

    ASSERT_TRUE(waitFor([&] { return hits().size() == 1; }));
    EXPECT_EQ(hits()[0].param("el"), "Success---3---2");
}

TEST_F(ContentTest, HistoryFinalAddFailureSendsTheFailureUsageLine)
{
    auto history = makeClient<AccessHistory>();
    history->setPacePause([](std::chrono::milliseconds) {});
    CallbackLog log;
    history->addCollectionOrHistory(nullptr, {addRecord("unknown-drive", "/x")}, log.success(), log.fail());
    ASSERT_TRUE(waitFor([&] { return log.size() == 1; }));
    EXPECT_FALSE(log.entries[0].success);
    ASSERT_TRUE(waitFor([&] { return hits().size() == 1; }));
    EXPECT_EQ(hits()[0].param("el"), "Failed---404---No query results for the drive.");
}

TEST_F(ContentTest, HistoryListBetweenAddsResetsTheCounter)
{
    auto history = makeClient<AccessHistory>();
    std::atomic<int> reported{0};
    std::atomic<int> pauses{0};
    // After the first item has been reported, a list request comes in before the second goes.
    history->setPacePause([&](std::chrono::milliseconds) {
        if (pauses.fetch_add(1) != 0)
            return;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (reported.load() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(2ms);
        Dispatch::dispatchMainSync([&] { history->getListWithPageLimit(100, 0, nullptr, nullptr); });
    });
    history->addCollectionOrHistory(nullptr, {addRecord("drive-dbx", "/1"), addRecord("drive-dbx", "/2")},
                                    [&](const auto&) { ++reported; }, nullptr);
    ASSERT_TRUE(waitFor([&] { return reported.load() == 2; }));
    ASSERT_TRUE(waitFor([&] { return hits().size() == 1; }));
    EXPECT_EQ(hits()[0].param("el"), "Success---2---1");
}

TEST_F(ContentTest, HistoryRemovalsAreBroadcastPerEntry)
{
    const std::string kept = seed(fakecloud::ContentService::kHistory, "/kept.txt");
    const std::string gone = seed(fakecloud::ContentService::kHistory, "/gone.txt");
    NotificationLog notes({ContentNotification::DeleteHistoryErrored, ContentNotification::DeleteHistorySuccessed});
    auto history = makeClient<AccessHistory>();
    CallbackLog log;
    auto pause = arrivalPause("/history/.+", &log);
    history->setPacePause([pause](std::chrono::milliseconds d) { (*pause)(d); });
    history->deleteCollectionOrShareID({deleteRecord(gone, "/gone.txt"), deleteRecord("999999", "/missing.txt")},
                                       log.success(), log.fail());
    ASSERT_TRUE(waitFor([&] { return log.size() == 2; }));

    const auto deletes = account("/history/.+");
    ASSERT_EQ(deletes.size(), 2u);
    EXPECT_EQ(deletes[0].method, "DELETE");
    EXPECT_EQ(deletes[0].path, std::string(kApi) + "/history/" + gone);  // the entry id, not the item

    const auto succeeded = notes.named(ContentNotification::DeleteHistorySuccessed);
    ASSERT_EQ(succeeded.size(), 1u);
    EXPECT_EQ(succeeded[0].userInfo.value("id").toString().toStdString(), gone);
    EXPECT_FALSE(succeeded[0].object.isValid());
    const auto failed = notes.named(ContentNotification::DeleteHistoryErrored);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].object.toList(), QVariantList{"/missing.txt"});  // the item, not the entry id
    EXPECT_TRUE(failed[0].userInfo.isEmpty());

    const auto left = content->entries(kEmail, fakecloud::ContentService::kHistory);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].value("path_id").toString(), "/kept.txt");
    (void)kept;
}

TEST_F(ContentTest, HistoryRemovalReplyThatIsNotJsonStillBroadcastsSuccess)
{
    const std::string id = seed(fakecloud::ContentService::kHistory, "/a");
    cloud.route("DELETE", std::string(kApi) + "/history/.+", [](const httplib::Request&, httplib::Response& res) {
        res.status = 204;
    });
    NotificationLog notes({ContentNotification::DeleteHistorySuccessed});
    auto history = makeClient<AccessHistory>();
    history->setPacePause([](std::chrono::milliseconds) {});
    CallbackLog log;
    history->deleteCollectionOrShareID({deleteRecord(id, "/a")}, log.success(), log.fail());
    ASSERT_TRUE(waitFor([&] { return notes.notes.size() == 1; }));
    EXPECT_TRUE(notes.notes[0].userInfo.isEmpty());
}

TEST_F(ContentTest, HistoryCallsOfOneClientRunOneAfterAnother)
{
    const std::string first = seed(fakecloud::ContentService::kHistory, "/old-1");
    const std::string second = seed(fakecloud::ContentService::kHistory, "/old-2");
    auto history = makeClient<AccessHistory>();
    CallbackLog log;
    auto pause = arrivalPause("/history/.+", &log);
    history->setPacePause([pause](std::chrono::milliseconds d) { (*pause)(d); });
    history->addCollectionOrHistory(nullptr, {addRecord("drive-dbx", "/new-1"), addRecord("drive-dbx", "/new-2")},
                                    log.success(), log.fail());
    history->deleteCollectionOrShareID({deleteRecord(first, "/old-1"), deleteRecord(second, "/old-2")},
                                       log.success(), log.fail());
    ASSERT_TRUE(waitFor([&] { return log.size() == 4; }));
    const auto requests = account("/history/.+");
    ASSERT_EQ(requests.size(), 4u);
    // Whichever call takes the client's lock first, the other waits for all of it.
    EXPECT_EQ(requests[0].method, requests[1].method);
    EXPECT_EQ(requests[2].method, requests[3].method);
    EXPECT_NE(requests[0].method, requests[2].method);
}

TEST_F(ContentTest, HistoryEmptyListsSendNothingAndCallNothing)
{
    auto history = makeClient<AccessHistory>();
    history->setPacePause([](std::chrono::milliseconds) {});
    CallbackLog log;
    history->addCollectionOrHistory(nullptr, {}, log.success(), log.fail());
    history->deleteCollectionOrShareID({}, log.success(), log.fail());
    // A list request afterwards is the first and only request the server sees.
    CallbackLog listLog;
    history->getListWithPageLimit(100, 0, listLog.success(), listLog.fail());
    ASSERT_TRUE(waitFor([&] { return listLog.size() == 1; }));
    EXPECT_EQ(cloud.requestsTo(std::string(kApi) + "/.*").size(), 1u);
    EXPECT_EQ(log.size(), 0u);
}

TEST_F(ContentTest, HistoryDriveListIsOneRequest)
{
    seed(fakecloud::ContentService::kHistory, "/a");
    auto history = makeClient<AccessHistory>();
    CallbackLog log;
    history->getDriveListSuccess(log.success(), log.fail());
    ASSERT_TRUE(waitFor([&] { return log.size() == 1; }));
    EXPECT_TRUE(log.entries[0].success);
    EXPECT_EQ(account("/history/drive_list").size(), 1u);
}
