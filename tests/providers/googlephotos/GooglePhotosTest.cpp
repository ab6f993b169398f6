// Google Photos against the emulated Library API: the virtual root, album and media
// pages by "pageToken", thumbnails sized from the base address, downloads with a fresh
// address and no token on the content host, no account call, a library that nothing
// changes, passing server errors sent again, and the library as it is since March 2025.
#include "../common/ProviderTestSupport.h"
#include "support/TestWait.h"

#include "CloudAPI/BaseDriveAPI.h"
#include "CloudAPI/model/CLXDriveModel.h"
#include "CloudAPI/model/TransferState.h"
#include "providers/googlephotos/CLXGooglePhotoManager.h"
#include "providers/googlephotos/GooglePhotos.h"
#include "emulator/GooglePhotosService.h"
#include "hub/CLXDriveDelegate.h"
#include "platform/Dispatch.h"
#include "platform/UserDefaults.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>

namespace {

using RecordingScreen = ManagerScreen;

// Byte k is (k * 31 + i * 7) & 0xff, so two calls with different i differ at every position. For
// example, i = 3 gives byte 1 = 31 + 21 = 52. The result is the same on every run, so a download
// can be compared byte for byte with what the emulator stored.
std::string bytesFor(int i, size_t size = 2000)
{
    std::string out(size, '\0');
    for (size_t k = 0; k < size; ++k)
        out[k] = char((k * 31 + size_t(i) * 7) & 0xff);
    return out;
}

} // namespace

// Each test gets a fresh emulated Photos service on `cloud`, one linked drive, its manager, and a
// screen that records every report the manager sends.
class GooglePhotosTest : public ProviderTestEnvironment {
protected:
    void SetUp() override
    {
        ProviderTestEnvironment::SetUp();
        // The service is installed before the drive is linked, so its routes exist before any
        // request is made.
        service = fakecloud::GooglePhotosService::install(cloud);
        driveID = linkDrive("googlephoto", "pt-photos");
        fakecloud::AccountServer* server = account.get();
        const std::string id = driveID;
        // The emulator accepts only tokens the account server holds for this drive id. A request
        // carrying another drive's token or a stale one is refused. The server pointer and the id
        // are captured by value, so the check does not depend on fixture members being reassigned.
        service->setTokenValidator(
            [server, id](const std::string& token) { return server->isProviderTokenValid(id, token); });
        drive = std::make_shared<GooglePhotos>();
        // The token expiry is set an hour ahead, so it is still valid for the whole test.
        prepare(*drive, driveID, "pt-photos", QDateTime::currentDateTimeUtc().addSecs(3600));
        drive->setDriveType("googlephoto");
        manager = CLXBaseManager::create<CLXGooglePhotoManager>(drive);
        manager->setDelegate(screen);
        // An ASSERT inside SetUp stops the test before its body runs if no temporary directory
        // could be made.
        ASSERT_TRUE(temp.isValid());
    }

    // Counts the reports, starts a listing, and waits for the count to grow. On a timeout it
    // records a failure and returns an empty list, so the caller's size checks fail without a
    // crash. It reads the newest report, which must be a complete folder listing.
    CLXDriveModelList list(const QString& folder)
    {
        const size_t before = screen->reports.size();
        manager->recursiveDirectoryContentsDics(folder, false);
        if (!waitUntil([&] { return screen->reports.size() > before; })) {
            ADD_FAILURE() << "no report for " << folder.toStdString();
            return {};
        }
        const auto& report = screen->reports.back();
        EXPECT_TRUE(report.complete);
        EXPECT_EQ(report.event, DriveEvent::FolderListing);
        return DriveResultList::rowsOf(report.list);
    }

    // The bytes come back as base64 text, so a mismatch prints readably. A file that cannot be
    // opened gives an empty string, which never equals the encoding of non-empty content.
    static QString readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().toBase64()) : QString();
    }

    std::shared_ptr<fakecloud::GooglePhotosService> service;
    std::shared_ptr<GooglePhotos> drive;
    std::shared_ptr<CLXGooglePhotoManager> manager;
    std::shared_ptr<RecordingScreen> screen = std::make_shared<RecordingScreen>();
    std::string driveID;
    QTemporaryDir temp;
};

TEST_F(GooglePhotosTest, RootIsTwoVirtualFoldersAndAlbumsListInPagesOfFifty)
{
    // Sixty albums is more than one page of fifty, so the album listing needs a second request.
    for (int i = 0; i < 60; ++i)
        service->addAlbum("Trip " + std::to_string(2000 + i) + ".summer");
    // Album creation is not counted, so the request checks below see only the listings.
    cloud.clearRequests();

    const CLXDriveModelList root = list("0");
    ASSERT_EQ(root.size(), 2);
    EXPECT_EQ(root[0]->itemIDOrPath(), "photos");
    EXPECT_EQ(root[1]->itemIDOrPath(), "albums");
    EXPECT_TRUE(root[0]->isFolder() && root[1]->isFolder());
    // The root is built without the network: listing it sent no request at all.
    EXPECT_TRUE(cloud.requests().empty());
    // The two folders are named in the user's language, never by their text keys.
    struct Names {
        const char* language;
        QString photos;
        QString albums;
    };
    for (const Names& n : {Names{"en", "Photos", "Albums"}, Names{"de", "Fotos", "Alben"},
                           Names{"ja", QStringLiteral("\u5199\u771F"), QStringLiteral("\u30A2\u30EB\u30D0\u30E0")}}) {
        // The drive reads the language from this key, and the root is listed again for each
        // language.
        UserDefaults::standard().setObject("AppleLanguages", QStringList{n.language});
        const CLXDriveModelList named = list("0");
        ASSERT_EQ(named.size(), 2) << n.language;
        EXPECT_EQ(named[0]->fileName(), n.photos) << n.language;
        EXPECT_EQ(named[1]->fileName(), n.albums) << n.language;
    }
    // The key is removed so later listings, and later tests, fall back to the default language.
    UserDefaults::standard().removeObjectForKey("AppleLanguages");

    const CLXDriveModelList albums = list("albums");
    ASSERT_EQ(albums.size(), 60);
    EXPECT_TRUE(albums[0]->isFolder());
    EXPECT_EQ(albums[0]->fileName(), "Trip 2000.summer");
    // The display name drops the text after the last dot: "Trip 2000.summer" shows as "Trip 2000".
    EXPECT_EQ(albums[0]->displayName(), "Trip 2000");
    EXPECT_EQ(albums[0]->albumID(), albums[0]->itemIDOrPath());
    const auto pages = cloud.requestsTo(fakecloud::GooglePhotosService::apiPath("v1/albums"));
    // Sixty albums at fifty per page gives two requests, one of 50 and one of 10.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].param("pageSize"), "50");
    EXPECT_TRUE(pages[0].param("pageToken").empty());
    // The second page asks with the reply's token under the service's own name.
    EXPECT_FALSE(pages[1].param("pageToken").empty());

    // The whole album list a folder download walks, on a worker thread.
    auto whole = std::make_shared<QVariantMap>();
    // `done` is set on a worker thread and polled on the test thread, hence the atomic.
    std::atomic<bool> done{false};
    Dispatch::dispatchGlobal([this, whole, &done] {
        *whole = drive->getList(QStringLiteral("albums"));
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done.load(); }));
    // The list the drive builds for folder downloads keeps its entries under this key, and it
    // marks albums with the mime type "folder".
    const QVariantList entries = whole->value("GooglePhotoitems").toList();
    ASSERT_EQ(entries.size(), 60);
    EXPECT_EQ(entries[0].toMap().value("mimeType"), "folder");
    EXPECT_EQ(entries[0].toMap().value("filename"), "Trip 2000.summer");
}

TEST_F(GooglePhotosTest, AnAlbumOfTwoHundredFiftyListsInPagesAndEveryRowGetsAThumbnail)
{
    // The album holds 250 images and one video. One more image lies outside it, and it must not
    // appear in the album's listing.
    const std::string album = service->addAlbum("Holiday");
    for (int i = 0; i < 250; ++i)
        service->addMediaItem("IMG_" + std::to_string(i) + ".jpg", "image/jpeg", bytesFor(i, 64), album);
    service->addMediaItem("clip.mp4", "video/mp4", bytesFor(999, 64), album);
    service->addMediaItem("outside.jpg", "image/jpeg", bytesFor(1000, 64));
    cloud.clearRequests();

    const CLXDriveModelList rows = list(QString::fromStdString(album));
    // 250 images plus the video gives 251 rows. The image added without the album is left out.
    ASSERT_EQ(rows.size(), 251);
    const auto searches = cloud.requestsTo(fakecloud::GooglePhotosService::apiPath("v1/mediaItems:search"));
    // Searches ask for 100 items per page, so 251 items take three pages: 100, 100 and 51.
    ASSERT_EQ(searches.size(), 3u);
    for (const auto& request : searches) {
        const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
        EXPECT_EQ(body.value("pageSize").toInt(), 100);
        EXPECT_EQ(body.value("albumId").toString().toStdString(), album);
        // The page token is never sent under the reply's "nextPageToken" name in the request body.
        EXPECT_FALSE(body.contains("nextPageToken"));
    }
    EXPECT_EQ(rows[0]->fileTypeEnum(), FileTypeCode::Image);
    // The download address ends in "=d" for images and "=dv" for videos. The video is the last
    // item added, so it is row 250.
    EXPECT_TRUE(rows[0]->itemDownloadURL().endsWith("=d"));
    EXPECT_EQ(rows[250]->fileTypeEnum(), FileTypeCode::Video);
    EXPECT_TRUE(rows[250]->itemDownloadURL().endsWith("=dv"));

    // Reading the cache first and then matching each row starts the thumbnail loads. The wait
    // below counts a row as done once loadingImage() reports 2.
    manager->readSqlite();
    for (const auto& row : rows)
        manager->matchingSqlite(row, 1);
    ASSERT_TRUE(waitUntil([&] { return std::all_of(rows.begin(), rows.end(), [](const auto& r) { return r->loadingImage() == 2; }); }));
    for (const auto& row : rows)
        EXPECT_FALSE(row->thumbnilData().isEmpty()) << row->fileName().toStdString();
    // Sized images of the content host, which sees no token.
    const auto thumbs = cloud.requestsTo(fakecloud::GooglePhotosService::contentPath("lr/.*=w128-h128"));
    // Each row gets exactly one sized request of 128 by 128.
    EXPECT_EQ(thumbs.size(), rows.size());
    for (const auto& request : thumbs)
        EXPECT_TRUE(request.header("authorization").empty());
}

TEST_F(GooglePhotosTest, ADownloadAfterTheAddressExpiredFetchesAFreshOneAndCompletes)
{
    // The 300000 bytes make the download larger than a tiny payload.
    const std::string bytes = bytesFor(3, 300000);
    service->addMediaItem("late.jpg", "image/jpeg", bytes);
    const CLXDriveModelList rows = list("photos");
    ASSERT_EQ(rows.size(), 1);
    // The address of the listing is past its lifetime when the download starts.
    service->setBaseUrlLifetime(std::chrono::milliseconds(50));
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(waitUntil([&] { return clock.elapsed() > 120; }));
    service->setBaseUrlLifetime(std::chrono::minutes(60));
    const auto row = rows[0];
    row->setDownloadPath(temp.path());
    // Cleared after the listing, so only the download's own requests are counted.
    cloud.clearRequests();

    drive->downloadItems({row});
    ASSERT_TRUE(waitUntil([&] { return row->state() == TransferState::Downloaded; }));
    EXPECT_EQ(readAll(temp.path() + "/late.jpg"), QString::fromLatin1(QByteArray::fromStdString(bytes).toBase64()));
    // Exactly one item lookup fetches the fresh address.
    EXPECT_EQ(cloud.requestsTo(fakecloud::GooglePhotosService::apiPath("v1/mediaItems/[^/]+")).size(), 1u);
    // Exactly one content request is made, with no authorization header.
    const auto content = cloud.requestsTo(fakecloud::GooglePhotosService::contentPath("lr/.*=d"));
    ASSERT_EQ(content.size(), 1u);
    EXPECT_TRUE(content[0].header("authorization").empty());
    // Waits until the drive's active download count has dropped back to zero.
    EXPECT_TRUE(waitUntil([&] { return drive->activedownloadCount == 0; }));
}

TEST_F(GooglePhotosTest, NothingChangesALibraryAndTheRetiredFeedLeavesTheDrive)
{
    const std::string id = service->addMediaItem("a.jpg", "image/jpeg", "x");
    const QVariantList items{QVariantMap{{"itemIDOrPath", QString::fromStdString(id)},
                                         {"fromItemIDOrPath", QString::fromStdString(id)}}};
    cloud.clearRequests();
    CallbackRecorder recorder;
    // There are six calls, and each one has its failure recorded by the time the count below is
    // read.
    drive->createFolder("New", "0", true, recorder.success(), recorder.fail());
    drive->reName("b.jpg", items, recorder.success(), recorder.fail());
    drive->deleteFilesOrFolders(items, recorder.success(), recorder.fail());
    drive->moveToNewParentIDOrPath("x", items, recorder.success(), recorder.fail());
    drive->copyToNewParentIDOrPath("x", items, recorder.success(), recorder.fail());
    drive->searchContent("a", "100", "0", recorder.success(), recorder.fail());
    // Every one answered at once, before any event ran.
    EXPECT_EQ(recorder.failures(), 6);
    auto upload = std::make_shared<CLXDriveModel>();
    // The upload points at a file that was never created under the temporary directory.
    upload->setLocalPath(temp.path() + "/none.jpg");
    upload->setFileName("none.jpg");
    drive->uploadItems({upload});
    ASSERT_TRUE(waitUntil([&] { return upload->state() == TransferState::UploadFailed; }));
    // Neither the calls above nor the upload sent a request to the cloud.
    EXPECT_TRUE(cloud.requests().empty());

    // The name set here must still be there after the account call.
    drive->setDisplayName("Linked name");
    // This local hides the fixture's `account` server for the rest of the test.
    CallbackRecorder account;
    drive->getAccount("0", account.success(), account.fail());
    ASSERT_TRUE(account.waitFor(1));
    // The retired account feed is not asked on every refresh: nothing goes out at all.
    EXPECT_TRUE(account.last().success);
    EXPECT_TRUE(cloud.requests().empty());
    EXPECT_EQ(drive->displayName(), "Linked name");
}

TEST_F(GooglePhotosTest, PassingServerErrorsGoAgainAndARefusalCarriesTheServiceMessage)
{
    // The global backoff is saved before it is changed. `Restore` puts it back when it goes out of
    // scope, even when an ASSERT leaves the test early, so later tests keep the usual timing.
    const auto backoff = BaseDriveAPI::retryBackoff();
    // Short delays keep the retries fast in this test.
    BaseDriveAPI::setRetryBackoff({std::chrono::milliseconds(10), std::chrono::milliseconds(50), 3});
    struct Restore {
        BaseDriveAPI::RetryBackoff backoff;
        ~Restore() { BaseDriveAPI::setRetryBackoff(backoff); }
    } restore{backoff};
    service->addMediaItem("a.jpg", "image/jpeg", "x");
    const std::string route = fakecloud::GooglePhotosService::apiPath("v1/mediaItems");
    const auto rpcFault = [](int status, const char* rpcStatus, int count) {
        fakecloud::Fault fault;
        fault.status = status;
        fault.count = count;
        // Builds a service error body. `%1` becomes the status, and the second `arg` replaces both
        // `%2` marks. For example, 400 with "INVALID_ARGUMENT" gives the message "Photos says
        // INVALID_ARGUMENT".
        fault.body = QStringLiteral(R"({"error": {"code": %1, "message": "Photos says %2", "status": "%2"}})")
                         .arg(status)
                         .arg(rpcStatus)
                         .toStdString();
        return fault;
    };
    const struct {
        int status;
        const char* rpcStatus;
    } passing[] = {{500, "INTERNAL"}, {502, "UNAVAILABLE"}, {503, "UNAVAILABLE"}, {504, "DEADLINE_EXCEEDED"},
                   {429, "RESOURCE_EXHAUSTED"}};
    for (const auto& row : passing) {
        SCOPED_TRACE(row.status);
        cloud.clearRequests();
        // The fault has a count of 2, and three requests are expected: two faulted answers, then
        // one that reaches the library.
        cloud.injectFault("GET", route, rpcFault(row.status, row.rpcStatus, 2));
        CallbackRecorder recorder;
        drive->getList("0", "100", "0", recorder.success(), recorder.fail());
        ASSERT_TRUE(recorder.waitFor(1));
        EXPECT_TRUE(recorder.last().success);
        // Three requests means each of the two failures was sent again exactly once.
        EXPECT_EQ(cloud.requestsTo(route).size(), 3u);
    }

    // A refusal is not sent again, and its text is the service's own message.
    cloud.clearRequests();
    // A count of 1 fails a single request. A second request would succeed, so the count of one
    // request below shows there was no retry.
    cloud.injectFault("GET", route, rpcFault(400, "INVALID_ARGUMENT", 1));
    CallbackRecorder refused;
    drive->getList("0", "100", "0", refused.success(), refused.fail());
    ASSERT_TRUE(refused.waitFor(1));
    ASSERT_FALSE(refused.last().success);
    // The failure's content is the "message" field of the service's error body.
    EXPECT_EQ(refused.last().response->content().toString(), "Photos says INVALID_ARGUMENT");
    EXPECT_EQ(cloud.requestsTo(route).size(), 1u);
}

TEST_F(GooglePhotosTest, OnlyWhatTheApplicationCreatedIsListedAndAnEmptyLibraryIsNoFailure)
{
    const std::string trip = service->addAlbum("Trip");
    const std::string ours = service->addAlbum("Uploaded here");
    service->addMediaItem("taken.jpg", "image/jpeg", "x", trip);
    const std::string mine = service->addMediaItem("mine.jpg", "image/jpeg", "y", ours);
    // From now on the emulator lists only items marked as created by the application. Nothing is
    // marked yet.
    service->setAppCreatedOnly(true);

    // Nothing of the application's yet: an empty library, shown as such.
    EXPECT_TRUE(list("photos").empty());
    EXPECT_TRUE(list("albums").empty());

    // The album and the item inside it are marked, while the "Trip" album and its photo stay
    // hidden.
    service->setAppCreated(ours);
    service->setAppCreated(mine);
    const CLXDriveModelList photos = list("photos");
    ASSERT_EQ(photos.size(), 1);
    EXPECT_EQ(photos[0]->fileName(), "mine.jpg");
    const CLXDriveModelList albums = list("albums");
    ASSERT_EQ(albums.size(), 1);
    EXPECT_EQ(albums[0]->fileName(), "Uploaded here");
    // The marked album lists its one marked photo.
    EXPECT_EQ(list(QString::fromStdString(ours)).size(), 1);
}
