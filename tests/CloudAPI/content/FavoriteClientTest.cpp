// The favourites client: paced stars and unstars, each one broadcast.
#include "CloudAPI/account/CollectionFavorite.h"
#include "CloudAPI/account/ContentNotifications.h"
#include "ContentTestSupport.h"

namespace {

QVariantMap star(const QString& driveID, const QString& item, bool isFolder = false)
{
    return {{"driveID", driveID}, {"itemIDOrPath", item}, {"isFolder", isFolder}};
}

} // namespace

TEST_F(ContentTest, FavouriteStarsAreBroadcastWithTheServersRecord)
{
    NotificationLog notes({ContentNotification::AddStarSuccessed, ContentNotification::AddStarErrored});
    auto favorites = makeClient<CollectionFavorite>();
    CallbackLog log;
    auto pause = arrivalPause("/favorite/.+", &log);
    favorites->setPacePause([pause](std::chrono::milliseconds d) { (*pause)(d); });
    favorites->addCollectionOrHistory(nullptr,
                                      {star("drive-dbx", "/cat.jpg"), star("drive-ggl", "folder-1", true),
                                       star("nowhere", "/lost.txt")},
                                      log.success(), log.fail());
    ASSERT_TRUE(waitFor([&] { return log.size() == 3; }));
    {
        std::lock_guard lock(pause->mutex);
        EXPECT_EQ(pause->pauses, std::vector<std::chrono::milliseconds>(3, 1000ms));
    }

    const auto added = notes.named(ContentNotification::AddStarSuccessed);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].userInfo.value("path_id").toString(), "/cat.jpg");
    EXPECT_EQ(added[1].userInfo.value("path_id").toString(), "folder-1");
    EXPECT_FALSE(added[0].userInfo.value("id").toString().isEmpty());
    const auto refused = notes.named(ContentNotification::AddStarErrored);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].userInfo, (QVariantMap{{"itemIDOrPath", "/lost.txt"}}));

    ASSERT_TRUE(waitFor([&] { return !hits().empty(); }));
    // The last item failed: the final line is a failure one.
    EXPECT_EQ(hits()[0].param("ea"), "Starred");
    EXPECT_EQ(hits()[0].param("el"), "Failed---404---No query results for the drive.");
}

TEST_F(ContentTest, FavouriteTwoStarsMakeOneUsageLine)
{
    auto favorites = makeClient<CollectionFavorite>();
    CallbackLog log;
    auto pause = arrivalPause("/favorite/.+", &log);
    favorites->setPacePause([pause](std::chrono::milliseconds d) { (*pause)(d); });
    favorites->addCollectionOrHistory(nullptr, {star("drive-dbx", "/1"), star("drive-dbx", "/2")}, log.success(),
                                      log.fail());
    ASSERT_TRUE(waitFor([&] { return log.size() == 2; }));
    ASSERT_TRUE(waitFor([&] { return hits().size() == 1; }));
    EXPECT_EQ(hits()[0].param("el"), "Success---2---2");
    EXPECT_EQ(account("/favorite/.+").size(), 2u);
}

TEST_F(ContentTest, FavouriteUnstarsNameTheItemNotTheEntry)
{
    const std::string id = seed(fakecloud::ContentService::kFavorite, "/cat.jpg");
    NotificationLog notes({ContentNotification::DeleteStarSuccessed, ContentNotification::DeleteStarErrored});
    auto favorites = makeClient<CollectionFavorite>();
    CallbackLog log;
    auto pause = arrivalPause("/favorite/.+", &log);
    favorites->setPacePause([pause](std::chrono::milliseconds d) { (*pause)(d); });
    favorites->deleteCollectionOrShareID(
        {QVariantMap{{"collectionOrShareID", QString::fromStdString(id)}, {"itemOrPath", "/cat.jpg"},
                     {"itemIDOrPath", "/cat.jpg"}},
         QVariantMap{{"collectionOrShareID", "31337"}, {"itemOrPath", "/dog.jpg"}}},
        log.success(), log.fail());
    ASSERT_TRUE(waitFor([&] { return log.size() == 2; }));
    const auto removed = notes.named(ContentNotification::DeleteStarSuccessed);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].userInfo, (QVariantMap{{"itemIDOrPath", "/cat.jpg"}}));
    const auto failed = notes.named(ContentNotification::DeleteStarErrored);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].userInfo, (QVariantMap{{"itemIDOrPath", "/dog.jpg"}}));
    EXPECT_TRUE(content->entries(kEmail, fakecloud::ContentService::kFavorite).empty());
    EXPECT_TRUE(hits().empty());  // removals send no usage line
}

TEST_F(ContentTest, FavouriteListAsksForTheGivenPage)
{
    seed(fakecloud::ContentService::kFavorite, "/a");
    auto favorites = makeClient<CollectionFavorite>();
    favorites->setSuccessAddCount(4);
    CallbackLog log;
    favorites->getListWithPageLimit(500, 1, log.success(), log.fail());
    EXPECT_EQ(favorites->successAddCount(), 0);
    ASSERT_TRUE(waitFor([&] { return log.size() == 1; }));
    EXPECT_EQ(log.entries[0].response->content().toMap().value("data").toList().size(), 1);
    ASSERT_EQ(account("/favorite").size(), 1u);
    EXPECT_EQ(account("/favorite")[0].query, "limit=500&page=1");
}
