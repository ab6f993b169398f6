// The hub's content lists: loading and paging, the service filter, adding and
// removing with the notifications the screens wait for.
#include "HubContentTestSupport.h"

namespace N = CloudHubNotification;

// Exactly 500 seeded favourites fill page 1 at limit 500, so the loader cannot tell it was the
// last page and asks for page 2. That page returns no rows and ends the load, which is why two
// requests are recorded rather than one.
TEST_F(HubContentTest, FavouritesOfExactlyFiveHundredTakeTwoPages)
{
    seedMany(fakecloud::ContentService::kFavorite, 500);
    NotificationLog notes({N::StarDriveFileSuccessed, N::StarDriveFileErrored});
    CloudHubContent::getContentList(hub(), ContentKind::Favorites);
    // getContentList sets the favourites loading flag before any reply arrives, so the flag can be
    // checked right after the call returns.
    EXPECT_TRUE(hub().isLoadingStar());
    // Either outcome notification ends the wait, and a single load posts only one of them, so the
    // first entry decides the result.
    ASSERT_TRUE(waitFor([&] { return !notes.notes.empty(); }));

    EXPECT_EQ(notes.notes[0].name, N::StarDriveFileSuccessed);
    EXPECT_EQ(hub().starAry().size(), 500);
    EXPECT_FALSE(hub().isLoadingStar());
    // Each request the account server saw on the favourites path is recorded with its query
    // string, which shows the paging: pages are counted from 1 with a fixed limit of 500.
    const auto pages = account("/favorite");
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].query, "limit=500&page=1");
    EXPECT_EQ(pages[1].query, "limit=500&page=2");
}

// Pages 1 and 2 succeed with 500 rows each, and page 3 fails. The load still ends in success and
// keeps the 1,000 rows already read. No page after the failed one is asked for, so three requests
// are recorded.
TEST_F(HubContentTest, AFailedLaterPageStillEndsInSuccessWithTheEarlierRows)
{
    // 1,200 favourites whose third page fails.
    const QJsonObject record = content->makeRecord(kEmail, "drive-dbx", "/f.txt", false);
    // This route replaces the seeded favourites endpoint. Every page except page 3 answers a full
    // 500 rows, so without the page 3 failure the loader would keep asking for more pages.
    cloud.route("GET", std::string(kApi) + "/favorite", [record](const httplib::Request& req, httplib::Response& res) {
        if (req.get_param_value("page") == "3") {
            res.status = 500;
            res.set_content(R"({"message":"Server Error"})", "application/json");
            return;
        }
        // The same record is copied 500 times so that each page is full and never looks like the
        // last one.
        QJsonArray data;
        for (int i = 0; i < 500; ++i)
            data.append(record);
        res.set_content(QJsonDocument(QJsonObject{{"data", data}}).toJson().toStdString(), "application/json");
    });
    NotificationLog notes({N::StarDriveFileSuccessed, N::StarDriveFileErrored});
    CloudHubContent::getContentList(hub(), ContentKind::Favorites);
    ASSERT_TRUE(waitFor([&] { return !notes.notes.empty(); }));
    EXPECT_EQ(notes.notes[0].name, N::StarDriveFileSuccessed);
    EXPECT_EQ(hub().starAry().size(), 1000);
    EXPECT_EQ(account("/favorite").size(), 3u);
}

// When the very first page fails, the errored notification is posted, no rows are kept, and the
// loading flag is cleared, so a later favourites load is not blocked.
TEST_F(HubContentTest, AFailedFirstPageReportsFailureAndClearsTheFlag)
{
    cloud.injectFault("GET", std::string(kApi) + "/favorite", statusFault(500, R"({"message":"Server Error"})"));
    NotificationLog notes({N::StarDriveFileSuccessed, N::StarDriveFileErrored});
    CloudHubContent::getContentList(hub(), ContentKind::Favorites);
    ASSERT_TRUE(waitFor([&] { return !notes.notes.empty(); }));
    EXPECT_EQ(notes.notes[0].name, N::StarDriveFileErrored);
    EXPECT_TRUE(hub().starAry().isEmpty());
    EXPECT_FALSE(hub().isLoadingStar());
}

// A second favourites load is dropped while the first is still in flight. Share-link loads have no
// such guard, so both share-link calls run and each appends the two seeded rows, giving 4 share
// rows and 3 rows of favourites.
TEST_F(HubContentTest, OnlyTheFavouritesLoadIsGuardedAgainstASecondOne)
{
    seedMany(fakecloud::ContentService::kFavorite, 3);
    seedMany(fakecloud::ContentService::kShare, 2);
    NotificationLog notes({N::StarDriveFileSuccessed, N::ShareDriveFileSuccessed});
    CloudHubContent::getContentList(hub(), ContentKind::Favorites);
    CloudHubContent::getContentList(hub(), ContentKind::Favorites);  // ignored
    CloudHubContent::getContentList(hub(), ContentKind::ShareLinks);
    CloudHubContent::getContentList(hub(), ContentKind::ShareLinks);  // not guarded: both append
    // Three notifications are expected: one for the single favourites load that ran and one for
    // each of the two share-link loads.
    ASSERT_TRUE(waitFor([&] { return notes.notes.size() == 3; }));
    EXPECT_EQ(notes.named(N::StarDriveFileSuccessed).size(), 1u);
    EXPECT_EQ(account("/favorite").size(), 1u);
    EXPECT_EQ(hub().starAry().size(), 3);
    EXPECT_EQ(hub().shareAry().size(), 4);
}

// Indices 0, 25, …, 475 give 20 records that name another service. These are dropped, which leaves
// 480 favourites. The server still returned a full page of 500 rows, so the loader asks for page 2
// anyway; the filter does not decide when paging stops.
TEST_F(HubContentTest, EntriesOfOtherServicesAreDroppedButTheNextPageIsStillAsked)
{
    for (int i = 0; i < 500; ++i) {
        QJsonObject record = content->makeRecord(kEmail, "drive-dbx", "/p-" + std::to_string(i), false);
        // i % 25 == 0 is true for 20 of the 500 indices.
        if (i % 25 == 0)
            record.insert("drive", QJsonObject{{"service", "iclouddrive"}});
        content->addEntry(kEmail, fakecloud::ContentService::kFavorite, record);
    }
    NotificationLog notes({N::StarDriveFileSuccessed});
    CloudHubContent::getContentList(hub(), ContentKind::Favorites);
    ASSERT_TRUE(waitFor([&] { return !notes.notes.empty(); }));
    EXPECT_EQ(hub().starAry().size(), 480);
    EXPECT_EQ(account("/favorite").size(), 2u);
}

// History is read as a single page with limit 100, and its page numbers start at 0, unlike
// favourites. The rows go into the user table's history array rather than into the hub's own
// arrays.
TEST_F(HubContentTest, HistoryLoadsOnePageIntoTheUserTable)
{
    seed(fakecloud::ContentService::kHistory, "/a/report.PDF");
    seed(fakecloud::ContentService::kHistory, "/a/notes.txt");
    NotificationLog notes({N::HistoryDriveSuccessed, N::HistoryDriveErrored});
    CloudHubContent::getContentList(hub(), ContentKind::History);
    CloudHubContent::getContentList(hub(), ContentKind::History);  // ignored while loading
    ASSERT_TRUE(waitFor([&] { return !notes.notes.empty(); }));
    EXPECT_EQ(notes.notes[0].name, N::HistoryDriveSuccessed);
    EXPECT_FALSE(hub().isLoadingHistory());
    const auto requests = account("/history");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].query, "limit=100&page=0");
    const auto& rows = hub().userTable()->fileHisArray();
    ASSERT_EQ(rows.size(), 2);
    // The display name is the file name without its extension, and the upper-case "PDF" extension
    // still gives the Book kind.
    EXPECT_EQ(rows[0]->itemIDOrPath(), "/a/report.PDF");
    EXPECT_EQ(rows[0]->displayName(), "report");
    EXPECT_EQ(rows[0]->fileTypeEnum(), FileTypeCode::Book);

    // A failed load reports failure and leaves the rows as they were.
    cloud.injectFault("GET", std::string(kApi) + "/history", statusFault(500, "{}"));
    // The earlier successful load cleared the history loading flag, so this call is not ignored.
    // Its failure must leave the two existing rows in place.
    CloudHubContent::getContentList(hub(), ContentKind::History);
    ASSERT_TRUE(waitFor([&] { return notes.notes.size() == 2; }));
    EXPECT_EQ(notes.notes[1].name, N::HistoryDriveErrored);
    EXPECT_EQ(hub().userTable()->fileHisArray().size(), 2);
}

// saveOperationRecords posts the opened item to the history endpoint of its drive. It puts the new
// row in front of the loaded ones and posts HomePageHistoryReload, which this test waits for.
TEST_F(HubContentTest, AnOpenedItemBecomesAHistoryRowAtTheFront)
{
    seed(fakecloud::ContentService::kHistory, "/older.txt");
    NotificationLog loaded({N::HistoryDriveSuccessed});
    CloudHubContent::getContentList(hub(), ContentKind::History);
    ASSERT_TRUE(waitFor([&] { return !loaded.notes.empty(); }));

    NotificationLog reload({N::HomePageHistoryReload});
    auto item = std::make_shared<CLXDriveModel>();
    item->setDriveID("drive-dbx");
    item->setItemIDOrPath("/Docs/plan.docx");
    item->setFileName("plan.docx");
    item->setIsFolder(false);
    hub().userTable()->saveOperationRecords(item);
    ASSERT_TRUE(waitFor([&] { return !reload.notes.empty(); }));

    // The pattern needs at least one character after "/history/", so it matches only the per-drive
    // posts and not the list request to "/history".
    const auto posts = account("/history/.+");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].path, std::string(kApi) + "/history/drive-dbx");
    EXPECT_EQ(bodyOf(posts[0]), (QVariantMap{{"path_id", "/Docs/plan.docx"}, {"is_folder", false}}));
    const auto& rows = hub().userTable()->fileHisArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->itemIDOrPath(), "/Docs/plan.docx");
    // The item was given only a drive id. The row's type is filled in from the drive bound under
    // that id.
    EXPECT_EQ(rows[0]->driveType(), "dropbox");

    // An item without an id or path is not recorded.
    hub().userTable()->saveOperationRecords(std::make_shared<CLXDriveModel>());
    // No notification marks a skipped record. The test therefore sends a later history list
    // request and waits for its reply, and then checks that the number of posts is still one.
    CallbackLog log;
    history()->getListWithPageLimit(1, 0, log.success(), log.fail());
    ASSERT_TRUE(waitFor([&] { return log.size() == 1; }));
    EXPECT_EQ(account("/history/.+").size(), 1u);
}

// Three rows are removed: one the server knows, one whose id it has no entry for, and one with an
// empty id. Only the first two are sent, and each gets an outcome notification. A row leaves the
// table only when the reply names it.
TEST_F(HubContentTest, AHistoryRemovalRemovesOnlyTheRowItsReplyNames)
{
    const std::string a = seed(fakecloud::ContentService::kHistory, "/a.txt");
    seed(fakecloud::ContentService::kHistory, "/b.txt");
    NotificationLog loaded({N::HistoryDriveSuccessed});
    CloudHubContent::getContentList(hub(), ContentKind::History);
    ASSERT_TRUE(waitFor([&] { return !loaded.notes.empty(); }));
    ASSERT_EQ(hub().userTable()->fileHisArray().size(), 2);

    // A row that the server removes, one the server does not know, one never sent.
    auto& rows = hub().userTable()->fileHisArray();
    // The order of rows after the load is not fixed, so the row whose history id equals a's seeded
    // id is the one the server can remove.
    auto removed = rows[1]->historyID().toStdString() == a ? rows[1] : rows[0];
    auto unknown = rows[1]->historyID().toStdString() == a ? rows[0] : rows[1];
    // This replaces the other row's real id with one the server has no entry for, so its removal
    // is refused and the row must stay.
    unknown->setHistoryID("999999");
    auto unsent = row(QString(), "/unsent.txt");
    // The row is appended straight into the table through the returned reference, so it is in the
    // list without ever having been loaded.
    rows.append(unsent);

    NotificationLog notes({N::DeleteHistorySuccessed, N::DeleteHistoryErrored});
    CloudHubContent::deleteContent(hub(), {removed, unsent, unknown}, ContentKind::History);
    ASSERT_TRUE(waitFor([&] { return notes.notes.size() == 2; }));
    EXPECT_EQ(account("/history/.+").size(), 2u);  // the row without an id is not sent

    const auto& left = hub().userTable()->fileHisArray();
    ASSERT_EQ(left.size(), 2);
    EXPECT_TRUE(left.contains(unknown));
    EXPECT_TRUE(left.contains(unsent));
    EXPECT_FALSE(left.contains(removed));
}

// addContent with a list of models stars those items. The new row in starAry carries the server's
// entry id as its historyID, and later removals are addressed by that id.
TEST_F(HubContentTest, StarringAndUnstarringKeepTheStarredRowsUpToDate)
{
    NotificationLog notes({N::AddStarSuccessed, N::DeleteStarSuccessed, N::DeleteStarErrored});
    auto item = std::make_shared<CLXDriveModel>();
    item->setDriveID("drive-dbx");
    item->setItemIDOrPath("/Photos/cat.jpg");
    CloudHubContent::addContent(hub(), CLXDriveModelList{item});
    ASSERT_TRUE(waitFor([&] { return notes.notes.size() == 1; }));
    ASSERT_EQ(hub().starAry().size(), 1);
    const auto starred = hub().starAry()[0];
    EXPECT_EQ(starred->itemIDOrPath(), "/Photos/cat.jpg");
    EXPECT_FALSE(starred->historyID().isEmpty());

    // The removal's failure leaves the row; its success removes it.
    auto stale = row("999999", "/Photos/cat.jpg");
    // The stale row's id is unknown to the server, so the removal fails and the star list keeps
    // its single row.
    CloudHubContent::deleteContent(hub(), {stale}, ContentKind::Favorites);
    ASSERT_TRUE(waitFor([&] { return notes.named(N::DeleteStarErrored).size() == 1; }));
    EXPECT_EQ(hub().starAry().size(), 1);
    CloudHubContent::deleteContent(hub(), {starred}, ContentKind::Favorites);
    ASSERT_TRUE(waitFor([&] { return notes.named(N::DeleteStarSuccessed).size() == 1; }));
    EXPECT_TRUE(hub().starAry().isEmpty());
    const auto deletes = account("/favorite/.+");
    // Three requests matched the pattern, and the last of them is the removal addressed by the
    // starred row's entry id.
    ASSERT_EQ(deletes.size(), 3u);
    EXPECT_EQ(deletes[2].path, std::string(kApi) + "/favorite/" + starred->historyID().toStdString());
}

// addContent with a list of settings and a drive id creates share links. Each call posts one
// AddShareNotification. Its userInfo carries isComplete, the drive id and the item, and its object
// holds the new row on success.
TEST_F(HubContentTest, CreatingAShareLinkAddsARowOrReportsTheRefusal)
{
    NotificationLog notes({N::AddShareNotification});
    const QVariantMap settings{{"itemIDOrPath", "/Docs/a.pdf"}, {"isFolder", false}, {"maxDownload", "0"},
                               {"shareExpireAt", ""},          {"isPublicShare", true}};
    CloudHubContent::addContent(hub(), QVariantList{settings}, "drive-dbx");
    ASSERT_TRUE(waitFor([&] { return notes.notes.size() == 1; }));
    EXPECT_TRUE(notes.notes[0].userInfo.value("isComplete").toBool());
    // The notification's object is a QVariant that wraps the model pointer.
    const auto added = notes.notes[0].object.value<CLXDriveModelPtr>();
    ASSERT_TRUE(added);
    EXPECT_FALSE(added->shareLink().isEmpty());
    EXPECT_EQ(added->driveType(), "dropbox");
    ASSERT_EQ(hub().shareAry().size(), 1);
    // The pointer in shareAry is the same one the notification carried.
    EXPECT_EQ(hub().shareAry()[0], added);

    // The server refuses: no object, isComplete NO, the list unchanged.
    cloud.injectFault("POST", std::string(kApi) + "/share_file/.+",
                      statusFault(422, R"({"errors":{"path_id":["The item cannot be shared."]}})"));
    // The server refuses the same settings with a 422 status, and the share list must not grow.
    CloudHubContent::addContent(hub(), QVariantList{settings}, "drive-dbx");
    ASSERT_TRUE(waitFor([&] { return notes.notes.size() == 2; }));
    EXPECT_FALSE(notes.notes[1].object.isValid());
    EXPECT_FALSE(notes.notes[1].userInfo.value("isComplete").toBool());
    EXPECT_EQ(hub().shareAry().size(), 1);
    // Both outcomes name the drive and the item they are for.
    for (const auto& note : notes.notes) {
        EXPECT_EQ(note.userInfo.value("driveID").toString(), "drive-dbx");
        EXPECT_EQ(note.userInfo.value("itemIDOrPath").toString(), "/Docs/a.pdf");
    }
}

// Three share rows are removed one after another, and the middle id is unknown to the server.
// After each request a removal pause runs. The hook installed here does not return until that
// row's report has been counted, so the reports arrive in request order.
TEST_F(HubContentTest, RemovingShareLinksReportsProgressPerRow)
{
    const std::string first = seed(fakecloud::ContentService::kShare, "/1");
    const std::string third = seed(fakecloud::ContentService::kShare, "/3");
    // Each row waits for the previous row's report, so replies arrive in request order.
    NotificationLog notes({N::DeleteShareSuccessed, N::DeleteShareErrored});
    std::atomic<int> reported{0};
    // This counter is kept apart from the notification log. It is atomic because the pause hook
    // reads it in a loop while notifications increment it.
    NotificationObservers counter;
    counter.add(N::DeleteShareSuccessed, [&](const Notification&) { ++reported; });
    counter.add(N::DeleteShareErrored, [&](const Notification&) { ++reported; });
    std::atomic<int> pauses{0};
    std::vector<std::chrono::milliseconds> durations;
    // The hook stands in for the real pause and records the length it was asked for. Its k-th call
    // returns only once k reports have been counted, or after 10 s, so a missing report cannot
    // hang the test.
    CloudHubContent::setRemovalPause([&](std::chrono::milliseconds d) {
        durations.push_back(d);
        const int wanted = ++pauses;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (reported.load() < wanted && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(2ms);
    });
    CloudHubContent::deleteContent(hub(),
                                   {row(QString::fromStdString(first)), row("424242"), row(QString::fromStdString(third))},
                                   ContentKind::ShareLinks);
    ASSERT_TRUE(waitFor([&] { return notes.notes.size() == 3; }));

    // This is the progress one removal report is expected to carry, as read from the
    // notification's object map.
    struct Expected {
        QString name;
        int current, successful;
        bool complete;
        QString historyId;
    };
    // The counts run as follows: after row 1, current 1 and successes 1; after the refused row 2,
    // current 2 and successes 1; after row 3, current 3 and successes 2, and isComplete becomes
    // true because current reaches the total of 3.
    const std::vector<Expected> expected{
        {N::DeleteShareSuccessed, 1, 1, false, QString::fromStdString(first)},
        {N::DeleteShareErrored, 2, 1, false, "424242"},
        {N::DeleteShareSuccessed, 3, 2, true, QString::fromStdString(third)},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const QVariantMap progress = notes.notes[i].object.toMap();
        EXPECT_EQ(notes.notes[i].name, expected[i].name);
        EXPECT_EQ(progress.value("currentCount").toInt(), expected[i].current);
        EXPECT_EQ(progress.value("successedCount").toInt(), expected[i].successful);
        EXPECT_EQ(progress.value("totalCount").toInt(), 3);
        EXPECT_EQ(progress.value("isComplete").toBool(), expected[i].complete);
        EXPECT_EQ(progress.value("historyId").toString(), expected[i].historyId);
    }
    // There is one 500 ms pause per row, including one after the last row.
    EXPECT_EQ(durations, std::vector<std::chrono::milliseconds>(3, 500ms));
    // Both real shares are gone from the server, and the unknown id never existed there.
    EXPECT_TRUE(content->entries(kEmail, fakecloud::ContentService::kShare).empty());
}

// A row with an empty id is never sent. It is reported as an error that still advances
// currentCount, so the last report reaches the total and sets isComplete, here with 2 of 2 done
// and 0 successes. This holds for share links and for starred shares alike.
TEST_F(HubContentTest, ARowWithoutAServerIdIsReportedAsFailedSoTheRemovalCompletes)
{
    for (ContentKind kind : {ContentKind::ShareLinks, ContentKind::StarredShares}) {
        SCOPED_TRACE(int(kind));
        const bool share = kind == ContentKind::ShareLinks;
        NotificationLog notes(share ? QStringList{N::DeleteShareSuccessed, N::DeleteShareErrored}
                                    : QStringList{N::DeleteCollectonShareSuccessed, N::DeleteCollectonShareErrored});
        // The request count is taken before the call so that the test can check that nothing was
        // sent at all.
        const size_t before = cloud.requests().size();
        CloudHubContent::deleteContent(hub(), {row(QString()), row(QString())}, kind);
        ASSERT_TRUE(waitFor([&] { return notes.notes.size() == 2; }));
        for (const auto& note : notes.notes)
            EXPECT_EQ(note.name, share ? N::DeleteShareErrored : N::DeleteCollectonShareErrored);
        const QVariantMap last = notes.notes[1].object.toMap();
        EXPECT_EQ(last.value("currentCount").toInt(), 2);
        EXPECT_EQ(last.value("successedCount").toInt(), 0);
        EXPECT_TRUE(last.value("isComplete").toBool());
        EXPECT_EQ(cloud.requests().size(), before);  // nothing was sent
    }
}

// A share owned by a second account is starred on the signed-in account. The starred entry gets an
// id of its own, different from the share id, and its removal must be addressed by that entry id.
TEST_F(HubContentTest, StarredSharesLoadAndRemoveByTheirEntryId)
{
    // A link of another user, starred on this account.
    server->addUser("bob@example.com", "pw");
    fakecloud::AccountServer::LinkedDrive box;
    box.id = "drive-box";
    box.service = "box";
    server->addLinkedDrive("bob@example.com", box);
    QJsonObject link = content->makeRecord("bob@example.com", "drive-box", "/Shared/Folder", true);
    link.insert("url", "https://example.com/s/abc");
    const std::string shareID = content->addEntry("bob@example.com", fakecloud::ContentService::kShare, link);
    CallbackLog starred;
    // This is the hub's own starred-share client, obtained through the drive manager, and it adds
    // the share by its share id.
    auto client = hub().driveManager()->collectionShare();
    client->addShareToCollection({QVariantMap{{"shareID", QString::fromStdString(shareID)}}}, starred.success(),
                                 starred.fail());
    ASSERT_TRUE(waitFor([&] { return starred.size() == 1; }));
    ASSERT_TRUE(starred.entries[0].success);

    NotificationLog loaded({N::CollectionShareDriveFileSuccessed});
    CloudHubContent::getContentList(hub(), ContentKind::StarredShares);
    ASSERT_TRUE(waitFor([&] { return !loaded.notes.empty(); }));
    ASSERT_EQ(hub().collectionShareAry().size(), 1);
    const auto entry = hub().collectionShareAry()[0];
    // The service comes from the owner's linked drive, and the name is the last component of the
    // shared path.
    EXPECT_EQ(entry->shareCollectionSerVice(), "box");
    EXPECT_EQ(entry->shareCollectionName(), "Folder");
    EXPECT_TRUE(entry->isFolder());
    EXPECT_EQ(entry->shareLink(), "https://example.com/s/abc");
    // The loaded row's historyID holds the starred entry's id, not the share's id.
    EXPECT_NE(entry->historyID().toStdString(), shareID);

    NotificationLog removed({N::DeleteCollectonShareSuccessed});
    CloudHubContent::deleteContent(hub(), {entry}, ContentKind::StarredShares);
    ASSERT_TRUE(waitFor([&] { return !removed.notes.empty(); }));
    // Only DELETE requests are kept, since the pattern also matches the earlier post that starred
    // the share.
    std::vector<fakecloud::RecordedRequest> deletes;
    for (const auto& request : account("/share_favorite/.+")) {
        if (request.method == "DELETE")
            deletes.push_back(request);
    }
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].path, std::string(kApi) + "/share_favorite/" + entry->historyID().toStdString());
    EXPECT_TRUE(removed.notes[0].object.toMap().value("isComplete").toBool());
}

// modifyShare updates the given model in place once the server accepts the change. The download
// limit is read from the text "10", and the expiry choice is copied. Each sendEmailShare call
// posts one ShareEmaiNotification.
TEST_F(HubContentTest, ChangingAndEmailingAShareLink)
{
    const std::string id = seed(fakecloud::ContentService::kShare, "/doc.pdf");
    auto share = row(QString::fromStdString(id), "/doc.pdf");
    NotificationLog notes({N::ModifyShareNotification, N::ShareEmaiNotification});

    CloudHubContent::modifyShare(hub(),
                                 {QVariantMap{{"collectionOrShareID", QString::fromStdString(id)},
                                              {"maxDownload", "10"},
                                              {"shareExpireAt", "7 days"},
                                              {"isPublicShare", false},
                                              {"isResetPassword", true}}},
                                 share);
    ASSERT_TRUE(waitFor([&] { return notes.notes.size() == 1; }));
    EXPECT_TRUE(notes.notes[0].userInfo.value("isComplete").toBool());
    EXPECT_EQ(share->maxDownload(), 10);
    EXPECT_EQ(share->expireSelectTime(), "7 days");

    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten << QString("p%1@example.com").arg(i);
    CloudHubContent::sendEmailShare(hub(), share, ten);
    ASSERT_TRUE(waitFor([&] { return notes.notes.size() == 2; }));
    EXPECT_TRUE(notes.notes[1].userInfo.value("isComplete").toBool());

    // An eleventh address is refused, never cut silently: nothing is sent.
    CloudHubContent::sendEmailShare(hub(), share, ten + QStringList{"late@example.com"});
    ASSERT_TRUE(waitFor([&] { return notes.notes.size() == 3; }));
    EXPECT_FALSE(notes.notes[2].userInfo.value("isComplete").toBool());
    EXPECT_FALSE(notes.notes[2].userInfo.value("error").toString().isEmpty());
    // The server recorded only the ten-address send.
    EXPECT_EQ(content->emailShares().size(), 1u);
}

// parseDictoryContent turns one server record map into a row model, and it falls back to the hub's
// drive tables when the record has no drive object.
TEST_F(HubContentTest, RecordsBecomeRows)
{
    // Share record: dates in the hub form, nulls giving 0, thumbnails, the drive's type.
    const QVariantMap record{
        {"id", 77},
        {"created_at", "2019-03-04T05:06:07.000000Z"},
        {"updated_at", "2019-03-05T01:02:03Z"},
        {"expire_at", QVariant::fromValue(nullptr)},
        {"drive_id", "drive-dbx"},
        {"is_folder", false},
        {"path_id", "id:abc"},
        {"size_byte", QVariant::fromValue(nullptr)},
        {"max_download", QVariant::fromValue(nullptr)},
        {"thumb", QVariantMap{{"large", "L"}, {"middle", "M"}, {"small", "S"}}},
        {"drive", QVariantMap{{"service", "box"}}},
        {"name", "Budget.xlsx"},
    };
    // The numeric id becomes the text "77". Both timestamps are shown as "yyyy-MM-dd hh:mm:ss"
    // whether or not a fraction is present, while updateAT keeps the raw text. A null expiry gives
    // empty text, a null size gives 0, "large" gives largeLink, the drive's service gives the
    // type, and the name is split at its last dot.
    const auto model = CloudHubContent::parseDictoryContent(hub(), record);
    EXPECT_EQ(model->historyID(), "77");
    EXPECT_EQ(model->createdDateString(), "2019-03-04 05:06:07");
    EXPECT_EQ(model->lastModifiedDateString(), "2019-03-05 01:02:03");
    EXPECT_EQ(model->updateAT(), "2019-03-05T01:02:03Z");
    EXPECT_TRUE(model->expireAT().isEmpty());
    EXPECT_EQ(model->sreachSize(), 0);
    EXPECT_EQ(model->largeLink(), "L");
    EXPECT_EQ(model->driveType(), "box");
    EXPECT_EQ(model->displayName(), "Budget");
    EXPECT_EQ(model->extension(), "xlsx");
    EXPECT_EQ(model->fileTypeEnum(), FileTypeCode::Spreadsheet);
    EXPECT_FALSE(model->cloudImage().isNull());

    // Without "drive", a drive id of the manager table gives the type; another id gives none.
    auto drive = hub().getBindDrive("drive-ggl");
    ASSERT_TRUE(drive);
    hub().cloudManagerDic().insert("drive-ggl", CLXBaseManager::create(drive));
    EXPECT_EQ(CloudHubContent::parseDictoryContent(hub(), {{"drive_id", "drive-ggl"}, {"name", "a"}})->driveType(),
              "google");
    EXPECT_TRUE(CloudHubContent::parseDictoryContent(hub(), {{"drive_id", "nowhere"}})->driveType().isEmpty());
    CLXDriveModelList list;
    // getDetailContent gives 0 for a record whose drive id resolves to no drive.
    EXPECT_EQ(CloudHubContent::getDetailContent(hub(), {QVariantMap{{"drive_id", "nowhere"}}}, list), 0);

    // A folder shows its full name and the folder kind.
    const auto folder = CloudHubContent::parseDictoryContent(hub(), {{"is_folder", true}, {"name", "My.Photos"}});
    EXPECT_EQ(folder->fileTypeEnum(), FileTypeCode::Folder);
    EXPECT_EQ(folder->displayName(), "My.Photos");

    // A changed share keeps its texts as sent.
    CLXDriveModel changed;
    changed.setExpireAT("kept");
    // modifyShareParseDictoryContent copies created_at exactly as sent. A null expire_at leaves
    // the model's existing expiry untouched, and expire_select is copied as is.
    CloudHubContent::modifyShareParseDictoryContent(
        {{"created_at", "2019-03-04T05:06:07Z"}, {"expire_at", QVariant::fromValue(nullptr)}, {"expire_select", "3 days"}},
        changed);
    EXPECT_EQ(changed.createdDateString(), "2019-03-04T05:06:07Z");
    EXPECT_EQ(changed.expireAT(), "kept");
    EXPECT_EQ(changed.expireSelectTime(), "3 days");
}
