// The OneDrive drive against the emulated Microsoft Graph: paging by the service's
// own links, names that need encoding, the copy monitor, pre-authenticated hosts
// that never see the token, and uploads that follow the session's ranges.
#include "OneDriveTestSupport.h"
#include "support/TestWait.h"

#include "providers/onedrive/OneDriveAPI.h"

#include <httplib.h>

#include <QImage>

#include <algorithm>
#include <set>

namespace {

constexpr qint64 MiB = 1024 * 1024;

} // namespace

// The emulator holds 1200 files under /Big, and the page size is 500, so three pages are expected:
// 500, 500 and then 200.
TEST_F(OneDriveTest, FolderOfTwelveHundredItemsPagesByTheServicesLinks)
{
    for (int i = 0; i < 1200; ++i)
        service->addFile("/Big/file" + std::to_string(i) + ".txt", i);
    const QString folder = QString::fromStdString(service->entryAt("/Big")->id);

    // The ids go into a set, so an item returned on two pages counts once and the total falls
    // short of 1200.
    std::set<QString> ids;
    std::vector<QString> cursors;
    // "0" asks for the first page. Each later call passes back the cursor from the previous reply,
    // which is the service's next-page link.
    QString cursor = "0";
    // Five rounds is a ceiling above the three expected pages, so a cursor that never runs empty
    // fails the counts below instead of looping forever.
    for (int page = 0; page < 5; ++page) {
        CallbackRecorder recorder;
        drive->getList(folder, "500", cursor, recorder.success(), recorder.fail());
        ASSERT_TRUE(recorder.waitFor(1));
        ASSERT_TRUE(recorder.last().success);
        const QVariantMap reply = content(recorder);
        for (const QVariant& entry : reply.value("value").toList())
            ids.insert(entry.toMap().value("id").toString());
        cursor = reply.value("cursor").toString();
        // An empty cursor marks the last page. Only non-empty cursors are kept, so three pages
        // yield two cursors.
        if (cursor.isEmpty())
            break;
        cursors.push_back(cursor);
    }
    EXPECT_EQ(ids.size(), 1200u);
    ASSERT_EQ(cursors.size(), 2u);

    // The pattern matches the children listing of any item, so every page request is counted here.
    const auto requests = cloud.requestsTo(fakecloud::OneDriveService::graphPath("me/drive/items/.*/children"));
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].param("$top"), "500");
    // The drive builds the first request from the page size alone; only the requests made from a
    // link carry a skip token.
    EXPECT_FALSE(requests[0].query.find("skiptoken") != std::string::npos);
    for (size_t i = 0; i < cursors.size(); ++i) {
        // The link carries its token percent-encoded, and the next request is that link, unchanged.
        EXPECT_TRUE(cursors[i].contains("%3D")) << cursors[i].toStdString();
        // Request i + 1 is the one sent from cursor i. Comparing against the fully encoded query
        // keeps the token's %3D as it was sent, so a decoded or re-encoded token would not match.
        const QUrl link(cursors[i]);
        EXPECT_EQ(requests[i + 1].query, link.query(QUrl::FullyEncoded).toStdString());
        // A next-page link goes to the Graph host, so, unlike the pre-authenticated hosts, these
        // requests still carry the bearer token.
        EXPECT_EQ(requests[i + 1].header("authorization"), "Bearer pt-onedrive");
    }
}

TEST_F(OneDriveTest, NextPageLinksOffTheGraphHostAreRefused)
{
    CallbackRecorder recorder;
    // The cursor is a full link to another host. The failure callback must fire, and the emulator
    // must record no children request of any kind.
    drive->getList("0", "500", "https://elsewhere.example/v1.0/me/drive/root/children?$skiptoken=x",
                   recorder.success(), recorder.fail());
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_FALSE(recorder.last().success);
    EXPECT_TRUE(cloud.requestsTo(".*children.*").empty());
}

TEST_F(OneDriveTest, FolderInformationOfTheRootIsTheRootItem)
{
    service->addFolder("/Docs");
    CallbackRecorder recorder;
    // The reply must be the root item itself, shown by its "root" facet and a child count of one
    // for /Docs. Exactly one request to me/drive/root means no listing was used to build it.
    drive->getFolderInfo("0", true, recorder.success(), recorder.fail());
    ASSERT_TRUE(recorder.waitFor(1));
    ASSERT_TRUE(recorder.last().success);
    const QVariantMap root = content(recorder);
    EXPECT_TRUE(root.contains("root"));
    EXPECT_EQ(root.value("folder").toMap().value("childCount").toInt(), 1);
    EXPECT_EQ(cloud.requestsTo(fakecloud::OneDriveService::graphPath("me/drive/root")).size(), 1u);
}

TEST_F(OneDriveTest, NameWithQuoteHashAndAccentRoundTripsThroughUploadSearchAndRename)
{
    // The name mixes an apostrophe, a hash, an accented letter given as UTF-8 bytes and a literal
    // "%20". Each must reach the emulator unchanged, so decoding the "%20" or dropping the text
    // after "#" would store a different name.
    const QString name = QString::fromUtf8("it's #1 caf\xC3\xA9%20.txt");
    auto item = localItem("hello", name, "0", 1);
    drive->uploadItems({item});
    // The upload finishes asynchronously, so the test polls until the item reaches a final
    // transfer state.
    ASSERT_TRUE(waitFor([&] { return isFinalTransferState(item->state()); }));
    ASSERT_EQ(item->state(), TransferState::Uploaded);
    const auto uploaded = service->entryAt("/" + name.toStdString());
    ASSERT_TRUE(uploaded);
    EXPECT_EQ(service->fileContent("/" + name.toStdString()), "hello");
    // After the upload, the item holds the service's id in place of its local path, and its file
    // name is unchanged.
    EXPECT_EQ(item->itemIDOrPath(), QString::fromStdString(uploaded->id));
    EXPECT_EQ(item->fileName(), name);

    CallbackRecorder search;
    // The search words leave out the "%20.txt" tail of the name. Exactly one hit is expected,
    // carrying the full name, and the search request asks for $top=500.
    drive->searchContent(QString::fromUtf8("it's #1 caf\xC3\xA9"), "0", "0", search.success(), search.fail());
    ASSERT_TRUE(search.waitFor(1));
    ASSERT_TRUE(search.last().success);
    const QVariantList hits = content(search).value("data").toList();
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits.first().toMap().value("name").toString(), name);
    const auto searches = cloud.requestsTo(".*/search.*");
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].param("$top"), "500");

    const QString renamed = QString::fromUtf8("ren\xC3\xA9's #2.txt");
    CallbackRecorder rename;
    // reName takes the new name and a list of maps, each naming one item by itemIDOrPath and
    // isFolder. The old path must be gone afterwards and the new one present.
    drive->reName(renamed, {QVariantMap{{"itemIDOrPath", QString::fromStdString(uploaded->id)}, {"isFolder", false}}},
                  rename.success(), rename.fail());
    ASSERT_TRUE(rename.waitFor(1));
    ASSERT_TRUE(rename.last().success);
    EXPECT_EQ(content(rename).value("name").toString(), renamed);
    EXPECT_TRUE(service->entryAt("/" + renamed.toStdString()));
    EXPECT_FALSE(service->entryAt("/" + name.toStdString()));
}

TEST_F(OneDriveTest, CopiesEndByTheirMonitor)
{
    // Each case sets up the emulator before the copy. polls sets how many monitor answers stay in
    // progress, fails fails the next copy, redirects ends the monitor with a redirect, and full
    // shrinks the quota.
    struct Case {
        const char* label;
        int polls;
        bool fails;
        bool redirects;
        bool succeeds;
        bool full = false;
    };
    const Case cases[] = {
        {"completed after two polls in progress", 2, false, false, true},
        {"completed by a redirect to the new item", 1, false, true, true},
        {"failed at the monitor", 1, true, false, false},
        {"failed at the monitor for want of room", 1, false, false, false, true},
    };
    // notices counts storage-quota notifications; only the case with full set expects one.
    size_t notices = 0;
    observers.add(DriveNotification::StorageQuotaExceeded, [&](const Notification&) { ++notices; });
    CallbackRecorder accountCall;
    drive->getAccount("0", accountCall.success(), accountCall.fail());
    ASSERT_TRUE(accountCall.waitFor(1));
    service->addFile("/Src/a.txt", 10);
    service->addFile("/Src/b.txt", 20);
    const QString source = QString::fromStdString(service->entryAt("/Src")->id);
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case copies into its own new folder (/Dest0, /Dest1, …), so a copy left by an
        // earlier case cannot satisfy a later case's checks.
        const std::string targetPath = "/Dest" + std::to_string(index++);
        const QString target = QString::fromStdString(service->addFolder(targetPath));
        service->setCopyPolls(c.polls);
        service->failNextCopies(c.fails ? 1 : 0);
        service->setMonitorRedirects(c.redirects);
        // A quota of 1 leaves no room for the two source files of 10 and 20 bytes.
        service->setQuota(c.full ? 1 : 5368709120, 0);
        notices = 0;
        // Requests and reports are cleared for each case, so the counts below see only this copy.
        cloud.clearRequests();
        reports->successes.clear();
        reports->failures.clear();

        CallbackRecorder recorder;
        drive->copyToNewParentIDOrPath(target, {QVariantMap{{"fromItemIDOrPath", source}}}, recorder.success(),
                                       recorder.fail());
        ASSERT_TRUE(recorder.waitFor(1));
        // The call's own callback succeeds even in the failing cases. The copy's outcome arrives
        // later as exactly one success or failure report, which the next wait looks for.
        EXPECT_TRUE(recorder.last().success);
        ASSERT_TRUE(waitFor([&] { return reports->successes.size() + reports->failures.size() == 1; }, testWaitBoundMs()));

        const auto copies = cloud.requestsTo(fakecloud::OneDriveService::graphPath("me/drive/items/.*/copy"));
        ASSERT_EQ(copies.size(), 1u);
        const QJsonObject reference = json(copies[0].body).value("parentReference").toObject();
        EXPECT_EQ(reference.value("id").toString(), target);
        EXPECT_EQ(reference.value("driveId").toString().toStdString(), service->driveId());
        // The monitor is asked once per in-progress answer plus once for the final one. For
        // example, polls = 2 gives three monitor requests, and the redirect case with polls = 1
        // gives two.
        EXPECT_EQ(cloud.requestsTo("/onedrive-monitor/.*").size(), size_t(c.polls + 1));
        if (c.succeeds) {
            ASSERT_EQ(reports->successes.size(), 1u);
            const auto copied = service->entryAt(targetPath + "/Src");
            ASSERT_TRUE(copied);
            // Both kinds of report name the source under deleteItem. A success also gives the new
            // folder's id under targetID, and the copied folder must hold both files.
            EXPECT_EQ(reports->successes[0].value("deleteItem").toString(), source);
            EXPECT_EQ(reports->successes[0].value("targetID").toString(), QString::fromStdString(copied->id));
            EXPECT_EQ(service->children(targetPath + "/Src").size(), 2u);
        } else {
            ASSERT_EQ(reports->failures.size(), 1u);
            EXPECT_EQ(reports->failures[0].value("deleteItem").toString(), source);
            EXPECT_EQ(reports->failures[0].value("type").toString(), "copy");
        }
        EXPECT_EQ(notices, c.full ? 1u : 0u);
    }
    // Across all four cases, no request to a pre-authenticated host, the monitor included, may
    // carry an authorization header.
    for (const auto& request : preAuthenticatedRequests())
        EXPECT_TRUE(request.header("authorization").empty()) << request.path;
}

TEST_F(OneDriveTest, MoveAndCopyToTheRootNameTheRootByItsOwnId)
{
    // addFile returns the new item's id, which names the source of the move and of the copy.
    const QString moved = QString::fromStdString(service->addFile("/Deep/moved.txt", 4));
    const QString copied = QString::fromStdString(service->addFile("/Deep/copied.txt", 5));
    const std::string rootId = service->entryAt("/")->id;

    CallbackRecorder move;
    // "0" names the root. The requests below show that it reaches the service as the root's real
    // id.
    drive->moveToNewParentIDOrPath("0", {QVariantMap{{"fromItemIDOrPath", moved}}}, move.success(), move.fail());
    ASSERT_TRUE(waitFor([&] { return reports->successes.size() + reports->failures.size() == 1; }));
    EXPECT_EQ(reports->successes.size(), 1u);
    EXPECT_TRUE(service->entryAt("/moved.txt"));

    CallbackRecorder copy;
    drive->copyToNewParentIDOrPath("0", {QVariantMap{{"fromItemIDOrPath", copied}}}, copy.success(), copy.fail());
    ASSERT_TRUE(waitFor([&] { return reports->successes.size() + reports->failures.size() == 2; }));
    EXPECT_EQ(reports->successes.size(), 2u);
    EXPECT_TRUE(service->entryAt("/copied.txt"));
    // A copy leaves its source in place, so the file now stands both at the root and in /Deep.
    EXPECT_TRUE(service->entryAt("/Deep/copied.txt"));

    // Both named the root by its id (the copy with the drive's id too); the root was read once.
    const auto patches = cloud.requestsTo(fakecloud::OneDriveService::graphPath("me/drive/items/[^/]+"));
    const auto copies = cloud.requestsTo(fakecloud::OneDriveService::graphPath("me/drive/items/.*/copy"));
    ASSERT_EQ(copies.size(), 1u);
    const QJsonObject copyReference = json(copies[0].body).value("parentReference").toObject();
    EXPECT_EQ(copyReference.value("id").toString().toStdString(), rootId);
    EXPECT_EQ(copyReference.value("driveId").toString().toStdString(), service->driveId());
    // The pattern matches any request to a single item, so the move counts as done by id if any
    // recorded body names the root's id as its parent.
    bool movedByRootId = false;
    for (const auto& patch : patches)
        movedByRootId = movedByRootId ||
                        json(patch.body).value("parentReference").toObject().value("id").toString().toStdString() == rootId;
    EXPECT_TRUE(movedByRootId);
    EXPECT_EQ(cloud.requestsTo(fakecloud::OneDriveService::graphPath("me/drive/root")).size(), 1u);

    // The alias is refused as a destination, as Graph refuses it.
    httplib::Client client("127.0.0.1", cloud.port());
    // This PATCH is sent directly with the drive's token, bypassing the drive class. It shows the
    // emulator answers the "root" alias with 400 and leaves the item where it was.
    const httplib::Headers headers{{"Authorization", "Bearer " + drive->accessToken().toStdString()}};
    const std::string path = fakecloud::OneDriveService::graphPath("me/drive/items/" + copied.toStdString());
    const auto refused = client.Patch(path.c_str(), headers, R"({"parentReference":{"id":"root"}})", "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    EXPECT_TRUE(service->entryAt("/Deep/copied.txt"));
}

TEST_F(OneDriveTest, AMonitorThatNeverEndsIsGivenUp)
{
    // The monitor stays in progress for 1000 polls, so only the drive's own limit can end the
    // copy. With the timing set to 50 ms and 400 ms, a poll count from 2 to 10 leaves room around
    // 400 / 50 = 8.
    OneDrive::setCopyMonitorTiming(std::chrono::milliseconds(50), std::chrono::milliseconds(400));
    service->setCopyPolls(1000);
    const QString source = QString::fromStdString(service->addFile("/a.txt", 3));
    const QString target = QString::fromStdString(service->addFolder("/B"));
    CallbackRecorder recorder;
    drive->copyToNewParentIDOrPath(target, {QVariantMap{{"fromItemIDOrPath", source}}}, recorder.success(),
                                   recorder.fail());
    ASSERT_TRUE(waitFor([&] { return reports->failures.size() == 1; }, testWaitBoundMs()));
    EXPECT_TRUE(reports->successes.empty());
    const size_t polls = cloud.requestsTo("/onedrive-monitor/.*").size();
    EXPECT_GE(polls, 2u);
    EXPECT_LE(polls, 10u);
}

TEST_F(OneDriveTest, ThumbnailComesFromItsAddressWithoutTheToken)
{
    // The content is not an image. The bytes returned must still decode as a 128x128 picture, so
    // they come from the emulator's thumbnail host, not from the file.
    const QString id = QString::fromStdString(service->addFileWithContent("/pic.jpg", "not really a jpeg"));
    CallbackRecorder recorder;
    drive->getFileThumbnail({QVariantMap{{"fileID", id}, {"size", "medium"}}}, recorder.success(), recorder.fail());
    ASSERT_TRUE(recorder.waitFor(1));
    ASSERT_TRUE(recorder.last().success);
    QImage image;
    ASSERT_TRUE(image.loadFromData(recorder.last().response->content().toByteArray()));
    EXPECT_EQ(image.size(), QSize(128, 128));

    const auto sets = cloud.requestsTo(fakecloud::OneDriveService::graphPath("me/drive/items/.*/thumbnails"));
    ASSERT_EQ(sets.size(), 1u);
    // Asking for "medium" produces a request for the custom size "c128x128_crop".
    EXPECT_EQ(sets[0].param("select"), "c128x128_crop");
    const auto pictures = cloud.requestsTo("/onedrive-thumbnails/.*");
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_FALSE(pictures[0].param("s").empty());  // the address's query is kept
    // The thumbnail address is pre-authenticated, so the picture request goes without the token.
    EXPECT_TRUE(pictures[0].header("authorization").empty());

    // The service knows the custom size only in that spelling.
    httplib::Client client("127.0.0.1", cloud.port());
    const httplib::Headers headers{{"Authorization", "Bearer " + drive->accessToken().toStdString()}};
    const std::string path = fakecloud::OneDriveService::graphPath("me/drive/items/" + id.toStdString() + "/thumbnails");
    // The emulator answers 400 to the capitalised "Crop" and 200 to the lowercase form, so the
    // drive's request depends on the exact spelling checked above.
    const auto capital = client.Get((path + "?select=c128x128_Crop").c_str(), headers);
    ASSERT_TRUE(capital);
    EXPECT_EQ(capital->status, 400);
    const auto lower = client.Get((path + "?select=c128x128_crop").c_str(), headers);
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->status, 200);
}

TEST_F(OneDriveTest, DownloadFollowsTheRedirectWithoutTheToken)
{
    const std::string bytes = randomBytes(300000, 3);
    const QString id = QString::fromStdString(service->addFileWithContent("/Docs/report.bin", bytes));
    auto item = std::make_shared<CLXDriveModel>();
    item->setItemIDOrPath(id);
    item->setFileName("report.bin");
    item->setFileSize(qint64(bytes.size()));
    item->setDownloadPath(downloadDir);
    drive->downloadItems({item});
    ASSERT_TRUE(waitFor([&] { return isFinalTransferState(item->state()); }));
    ASSERT_EQ(item->state(), TransferState::Downloaded);
    QFile file(downloadDir + "/report.bin");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray::fromStdString(bytes));

    // The content endpoint gets one authorized request. The drive then follows its redirect to the
    // download host, which must see no authorization header.
    const auto graph = cloud.requestsTo(fakecloud::OneDriveService::graphPath("me/drive/items/.*/content"));
    ASSERT_EQ(graph.size(), 1u);
    EXPECT_EQ(graph[0].header("authorization"), "Bearer pt-onedrive");
    const auto content = cloud.requestsTo("/onedrive-download/.*");
    ASSERT_EQ(content.size(), 1u);
    EXPECT_TRUE(content[0].header("authorization").empty());
    // The download slot may be freed after the state is already final, so the count is awaited
    // separately.
    ASSERT_TRUE(waitFor([&] { return drive->activedownloadCount == 0; }));
}

TEST_F(OneDriveTest, LargeUploadResumesFromTheSessionAfterALostReply)
{
    // 30 MiB sent in 10 MiB fragments gives three fragments, at offsets 0, 10 MiB and 20 MiB.
    const std::string bytes = randomBytes(size_t(30 * MiB), 7);
    auto item = localItem(bytes, "big.bin", "0", 2);
    // The first fragment is stored, but its reply never arrives whole.
    fakecloud::Fault lost;
    // passThrough lets the first fragment reach the service and be stored, dropMidBody cuts off
    // its reply, and count limits the fault to one PUT.
    lost.passThrough = true;
    lost.dropMidBody = true;
    lost.count = 1;
    cloud.injectFault("PUT", "/onedrive-upload/.*", lost);
    drive->uploadItems({item});
    // The bound is raised to 120 s for 30 MiB of data.
    ASSERT_TRUE(waitFor([&] { return isFinalTransferState(item->state()); }, 120000));
    ASSERT_EQ(item->state(), TransferState::Uploaded);
    EXPECT_EQ(service->fileContent("/big.bin"), bytes);

    const auto fragments = service->acceptedFragments();
    // Exactly three fragments are accepted, each 10 MiB long at offset i × 10 MiB, so the stored
    // first fragment was not accepted a second time.
    ASSERT_EQ(fragments.size(), 3u);
    for (size_t i = 0; i < fragments.size(); ++i) {
        EXPECT_EQ(fragments[i].first, qint64(i) * 10 * MiB);
        EXPECT_EQ(fragments[i].second, 10 * MiB);
    }
    // Asked where the session stood instead of sending the fragment blindly again.
    // (Qt may send a dropped request once more on its own, so only the order is checked.)
    const auto sent = cloud.requestsTo("/onedrive-upload/.*");
    const auto status = std::find_if(sent.begin(), sent.end(), [](const auto& r) { return r.method == "GET"; });
    ASSERT_NE(status, sent.end());
    const auto resumed = std::find_if(status, sent.end(), [](const auto& r) { return r.method == "PUT"; });
    ASSERT_NE(resumed, sent.end());
    // The first PUT after the status GET resumes at the second fragment. It starts at 10 × MiB =
    // 10485760, ends at 20 × MiB − 1 = 20971519, and the total is 30 × MiB = 31457280.
    EXPECT_EQ(resumed->header("content-range"), "bytes 10485760-20971519/31457280");
    for (const auto& request : sent) {
        // Upload addresses are pre-authenticated, so no GET or PUT carries a token, and every PUT
        // states its byte range.
        EXPECT_TRUE(request.header("authorization").empty());
        if (request.method == "PUT")
            EXPECT_EQ(request.header("content-range").rfind("bytes ", 0), 0u);
    }
    EXPECT_EQ(item->itemIDOrPath(), QString::fromStdString(service->entryAt("/big.bin")->id));
    ASSERT_TRUE(waitFor([&] { return drive->activeUploadCount == 0; }));
}

// The last fragment makes the file and ends its session: when its answer is lost, is a
// server error or refuses the range as already received (the transport sent it twice),
// the session then answers 404, and the file at the upload's target says whether it
// was made. It is taken for the upload only with the upload's name, size and
// the service's own digest (quickXorHash): an older file of that name and size is not.
// An empty file goes up in one request, which renames on a clash: it is never sent
// blindly again, but settled at the target the same way and sent again only when
// nothing stands there.
TEST_F(OneDriveTest, ALastFragmentWhoseAnswerWasNotHadEndsDoneWhenItsFileStandsAtTheTarget)
{
    // Retries are shortened while quick is in scope, so the eight cases with failing requests
    // finish quickly.
    const ScopedRetryBackoff quick(std::chrono::milliseconds(10), std::chrono::milliseconds(50), 3);
    const struct {
        const char* label;
        int status;  // 0: the answer is lost
        // afterActing decides whether the fault strikes after the service has acted on the
        // request, so the file exists, or before it has.
        bool afterActing;
        bool olderFile;  // a file of the name and size stands at the target already
        TransferState end;
        bool empty = false;  // the file is empty: one PUT to the folder instead of a session
    } cases[] = {
        {"server error after the file was made", 502, true, false, TransferState::Uploaded},
        {"answer lost after the file was made", 0, true, false, TransferState::Uploaded},
        {"server error before the file was made", 502, false, false, TransferState::Uploaded},
        {"range already received after the file was made", 416, true, false, TransferState::Uploaded},
        {"range refused before the file was made", 416, false, false, TransferState::Uploaded},
        {"an older file of the name and size stands there", 502, true, true, TransferState::UploadFailed},
        {"empty file: server error after it was made", 502, true, false, TransferState::Uploaded, true},
        {"empty file: server error before it was made", 502, false, false, TransferState::Uploaded, true},
    };
    // The seed gives each case its own name and contents. The older file uses seed + 100, so it
    // has the same size of 3000 bytes but different bytes.
    quint32 seed = 50;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string bytes = c.empty ? std::string() : randomBytes(3000, seed);
        const std::string older = randomBytes(3000, seed + 100);
        const QString name = QStringLiteral("last%1.bin").arg(seed);
        const std::string target = "/" + name.toStdString();
        // The older file matches the upload in name and size but not in digest. The upload must
        // end UploadFailed and leave the older content in place.
        if (c.olderFile)
            service->addFileWithContent(target, older);
        fakecloud::Fault fault;
        fault.afterActing = c.afterActing;
        if (c.status == 0) {
            // Closing the connection without a reply stands for a lost answer.
            fault.closeWithoutReply = true;
        } else {
            fault.status = c.status;
            fault.body = c.status == 416
                             ? R"({"error":{"code":"invalidRange","message":"The uploaded fragment overlaps with data that has already been received."}})"
                             : R"({"error":{"code":"generalException","message":"Bad Gateway"}})";
        }
        cloud.clearRequests();
        // An empty file goes up by one PUT to the ":/content" path of its name, so the fault
        // targets that path instead of the session host.
        cloud.injectFault("PUT", c.empty ? ".*:/content" : "/onedrive-upload/.*", fault);
        auto item = localItem(bytes, name, "0", seed++);
        drive->uploadItems({item});
        ASSERT_TRUE(waitFor([&] { return isFinalTransferState(item->state()); }));
        EXPECT_EQ(item->state(), c.end);
        if (c.end == TransferState::Uploaded) {
            EXPECT_EQ(service->fileContent(target), bytes);
            EXPECT_EQ(item->itemIDOrPath(), QString::fromStdString(service->entryAt(target)->id));
        } else {
            EXPECT_EQ(service->fileContent(target), older);
        }
        // The file was made once: no second copy beside it.
        const auto root = service->children("/");
        // chopped(4) drops ".bin", so this counts every root entry whose name starts with the
        // upload's base name, including a renamed second copy. One is expected, or two when the
        // older file stands there.
        EXPECT_EQ(std::count_if(root.begin(), root.end(),
                                [&](const auto& entry) { return QString::fromStdString(entry.name).startsWith(name.chopped(4)); }),
                  c.olderFile ? 2 : 1);
        ASSERT_TRUE(waitFor([&] { return drive->activeUploadCount == 0; }));
        // Faults are cleared after each case, so a fault left unused does not strike the next
        // case.
        cloud.clearFaults();
    }
}

TEST_F(OneDriveTest, UploadsThatCannotGoOnFailAndFreeTheirSlot)
{
    struct Case {
        const char* label;
        // arrange changes the emulator just before the case's upload starts.
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"a session reply without uploadUrl",
         [&] {
             // The session reply becomes an empty JSON object, so it holds no upload address to
             // send fragments to.
             cloud.route("POST", ".*/createUploadSession", [](const httplib::Request&, httplib::Response& res) {
                 res.status = 200;
                 res.set_content("{}", "application/json");
             });
         }},
        {"a refused fragment",
         [&] {
             fakecloud::Fault refused;
             refused.status = 400;
             refused.body = R"({"error":{"code":"invalidRequest","message":"no"}})";
             // One fragment is answered 400 with an error body, and the upload must end failed.
             refused.count = 1;
             cloud.injectFault("PUT", "/onedrive-upload/.*", refused);
         }},
        {"a full drive",
         [&] { service->setQuota(1000, 0); }},
    };
    quint32 seed = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.arrange();
        auto item = localItem(randomBytes(5000, seed), QString("f%1.bin").arg(seed), "0", seed);
        ++seed;
        drive->uploadItems({item});
        ASSERT_TRUE(waitFor([&] { return isFinalTransferState(item->state()); }));
        EXPECT_EQ(item->state(), TransferState::UploadFailed);
        // Every failure must also free the upload slot, so activeUploadCount returns to 0.
        ASSERT_TRUE(waitFor([&] { return drive->activeUploadCount == 0; }));
        cloud.clearFaults();
    }
}

TEST_F(OneDriveTest, AFullDriveRefusesTheSessionBeforeAnyByteGoes)
{
    size_t notices = 0;
    observers.add(DriveNotification::StorageQuotaExceeded, [&](const Notification&) { ++notices; });
    service->setQuota(1000, 0);
    auto item = localItem(randomBytes(5000, 40), "tooBig.bin", "0", 40);
    drive->uploadItems({item});
    ASSERT_TRUE(waitFor([&] { return isFinalTransferState(item->state()); }));
    EXPECT_EQ(item->state(), TransferState::UploadFailed);
    const auto sessions = cloud.requestsTo(".*/createUploadSession");
    ASSERT_EQ(sessions.size(), 1u);
    // The session request states the file size of 5000. The service refuses it there: no request
    // reaches the upload host, and exactly one quota notice is raised.
    EXPECT_EQ(json(sessions[0].body).value("item").toObject().value("fileSize").toInteger(), 5000);
    EXPECT_TRUE(cloud.requestsTo("/onedrive-upload/.*").empty());
    EXPECT_EQ(notices, 1u);
    ASSERT_TRUE(waitFor([&] { return drive->activeUploadCount == 0; }));
}

TEST_F(OneDriveTest, AnEmptyFileGoesUpInOnePut)
{
    auto item = localItem("", "empty.txt", "0", 30);
    drive->uploadItems({item});
    ASSERT_TRUE(waitFor([&] { return isFinalTransferState(item->state()); }));
    ASSERT_EQ(item->state(), TransferState::Uploaded);
    EXPECT_EQ(service->fileContent("/empty.txt"), "");
    // An empty file opens no session and is sent by exactly one request to its ":/content" path.
    EXPECT_TRUE(cloud.requestsTo(".*/createUploadSession").empty());
    EXPECT_EQ(cloud.requestsTo(".*:/content").size(), 1u);
}

TEST_F(OneDriveTest, ThrottledCallsGoAgainAfterRetryAfter)
{
    service->addFolder("/Docs");
    // The first listing is answered 429. The drive calls again, so the emulator sees two children
    // requests and the caller receives the one folder.
    service->throttle(1, 429, 0);
    CallbackRecorder recorder;
    drive->getList("0", "500", "0", recorder.success(), recorder.fail());
    ASSERT_TRUE(recorder.waitFor(1));
    ASSERT_TRUE(recorder.last().success);
    EXPECT_EQ(content(recorder).value("value").toList().size(), 1);
    EXPECT_EQ(cloud.requestsTo(fakecloud::OneDriveService::graphPath("me/drive/root/children")).size(), 2u);
}
