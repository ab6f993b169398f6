// The per-cloud manager base: paged listings, thumbnails and preview images from the
// drive's cache, relays, and dates.

#include "HubTestSupport.h"

#include "core/ImageDecodingLimit.h"
#include "core/db/CLXDriveImageSqltie.h"
#include "platform/AppPaths.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QFileInfo>
#include <QThread>

#include <cstdlib>
#include <ctime>

using namespace hubtest;

namespace {

// Fixture over the emulator. It builds managers wired to one recording delegate, and image rows
// for the thumbnail and preview tests.
class ManagerTest : public EmulatorFixture {
protected:
    // Creates the manager through the base class factory and points both its listing delegate and
    // its thumbnail delegate at the shared recorder, so every test reads listing, thumbnail and
    // batch reports from delegate.
    std::shared_ptr<TestManager> managerFor(const std::shared_ptr<BaseDrive>& drive)
    {
        auto manager = CLXBaseManager::create<TestManager>(drive);
        manager->setDelegate(delegate);
        manager->setThumDelegate(delegate);
        return manager;
    }

    // Builds a row that passes the image checks: file type Image, extension png, and a path under
    // /pictures/ built from the name. The id is what the thumbnail request and the cache key are
    // built from, as the tests below show.
    CLXDriveModelPtr imageRow(const QString& id, const QString& name = QStringLiteral("photo.png"))
    {
        auto row = std::make_shared<CLXDriveModel>();
        row->setItemIDOrPath(id);
        row->setFileName(name);
        row->setFilePath(QStringLiteral("/pictures/") + name);
        row->setExtension(QStringLiteral("png"));
        row->setFileTypeEnum(FileTypeCode::Image);
        return row;
    }

    // Replaces the bytes the emulator serves for thumbnails with size bytes cycling through A to
    // Z; size 28 gives A to Z, then A and B. The route mutex is held because the emulator's server
    // threads read the same string.
    void setThumbnail(size_t size)
    {
        std::lock_guard lock(routes->mutex);
        routes->thumbnail.clear();
        for (size_t i = 0; i < size; ++i)
            routes->thumbnail.push_back(char('A' + i % 26));
    }

    // One recorder for the whole fixture; managers made by managerFor report here until a test
    // swaps the delegate.
    std::shared_ptr<RecordingDriveDelegate> delegate = std::make_shared<RecordingDriveDelegate>();
};

// After creation the drive's delegate is the manager itself, compared as raw pointers through its
// BaseDriveDelegate base. The cache folder and the store folder are both the per-drive photo path
// for id d1.
TEST_F(ManagerTest, InitMakesTheManagerTheDrivesDelegateAndUsesItsThumbnailFolder)
{
    auto drive = makeDrive("d1", "onedrive");
    auto manager = managerFor(drive);
    EXPECT_EQ(drive->delegate().get(), static_cast<BaseDriveDelegate*>(manager.get()));
    EXPECT_EQ(manager->baseDrive(), drive);
    EXPECT_EQ(manager->photoSqlitePath(), TempHelper::getPhotoSqliteConfigPath("d1"));
    EXPECT_EQ(manager->storePhotoPath(), manager->photoSqlitePath());
    // No cache database is open until readSqlite is called.
    EXPECT_EQ(manager->driveSqlite(), nullptr);
    // The drive is referred to, not owned.
    std::weak_ptr<BaseDrive> weak = drive;
    // This drops the test's only strong reference, which destroys the drive. The manager then
    // answers baseDrive with null rather than keeping the drive alive.
    drive.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(manager->baseDrive(), nullptr);
}

TEST_F(ManagerTest, ListsAFolderOf1200EntriesPageByPageAndReportsOnce)
{
    auto drive = makeDrive("big", "onedrive");
    for (int i = 0; i < 1200; ++i)
        files->addFile("big", "0", "file" + std::to_string(i) + ".txt", i);
    auto manager = managerFor(drive);

    manager->loadData();
    ASSERT_TRUE(waitFor([&] { return !delegate->reports.empty(); }));
    // Waiting past the first report shows that paging does not deliver partial folders as separate
    // reports.
    QTest::qWait(200);  // no second report follows

    ASSERT_EQ(delegate->reports.size(), 1u);
    const auto& report = delegate->reports.front();
    EXPECT_TRUE(report.complete);
    EXPECT_EQ(report.event, DriveEvent::FolderListing);
    EXPECT_TRUE(report.onMainThread);
    // All 1200 rows arrive in insertion order, each stamped with the drive id.
    const CLXDriveModelList rows = DriveResultList::rowsOf(report.list);
    ASSERT_EQ(rows.size(), 1200);
    EXPECT_EQ(rows.front()->fileName(), "file0.txt");
    EXPECT_EQ(rows.back()->fileName(), "file1199.txt");
    for (const auto& row : rows)
        ASSERT_EQ(row->driveID(), "big");

    // Three pages of "500", each after the previous one's cursor.
    const auto pages = cloud.requestsTo("/fakedrive/drives/big/list");
    // 1200 entries at 500 per page need three requests (500, 500, 200). The first has no cursor,
    // and each later one carries the previous page's cursor.
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].param("limit"), "500");
    EXPECT_EQ(pages[0].param("cursor"), "");
    EXPECT_NE(pages[1].param("cursor"), "");
    EXPECT_NE(pages[2].param("cursor"), pages[1].param("cursor"));
}

TEST_F(ManagerTest, EachListingAnswersTheReceiverThatAskedWhoeverIsTheDelegateLater)
{
    auto drive = makeDrive("d1", "onedrive");
    files->addFile("d1", "0", "top.txt", 1);
    auto manager = managerFor(drive);
    // Two extra receivers: dialog stays alive, while closed is released before any reply can reach
    // it.
    auto dialog = std::make_shared<RecordingDriveDelegate>();
    auto closed = std::make_shared<RecordingDriveDelegate>();

    // The page asks through the delegate of the moment, then a dialog takes the
    // delegate and asks through its own receiver; one that goes away hears nothing.
    manager->recursiveDirectoryContentsDics("0", false);
    // Swapping the delegate after the first request does not redirect that request's answer. The
    // first listing still reports to delegate, as the counts below check.
    manager->setDelegate(dialog);
    manager->recursiveDirectoryContentsDicsFor("0", false, dialog);
    // closed is released right after asking, so its reply has no live receiver. The weak pointer
    // shows the pending request did not keep it alive.
    manager->recursiveDirectoryContentsDicsFor("0", false, closed);
    std::weak_ptr<RecordingDriveDelegate> gone = closed;
    closed.reset();
    ASSERT_TRUE(waitFor([&] { return !delegate->reports.empty() && !dialog->reports.empty(); }));
    QTest::qWait(200);
    EXPECT_TRUE(gone.expired());
    ASSERT_EQ(delegate->reports.size(), 1u);
    ASSERT_EQ(dialog->reports.size(), 1u);
    // Each receiver got exactly one complete report holding the single file top.txt.
    for (const auto* screen : {delegate.get(), dialog.get()}) {
        EXPECT_TRUE(screen->reports.front().complete);
        EXPECT_EQ(DriveResultList::rowsOf(screen->reports.front().list).size(), 1);
    }

    // A failure goes to its asker too.
    manager->setDelegate(delegate);
    // With delegate current again, a listing of a missing folder asked for dialog fails to dialog
    // only, and delegate's count stays at 1.
    manager->recursiveDirectoryContentsDicsFor("missing", false, dialog);
    ASSERT_TRUE(waitFor([&] { return dialog->reports.size() == 2; }));
    EXPECT_FALSE(dialog->reports.back().complete);
    EXPECT_EQ(delegate->reports.size(), 1u);
}

TEST_F(ManagerTest, AFailedLaterPageOrFirstPageFailsTheListing)
{
    auto drive = makeDrive("d1", "onedrive");
    for (int i = 0; i < 700; ++i)
        files->addFile("d1", "0", "f" + std::to_string(i), 1);
    auto manager = managerFor(drive);

    // Status 500 for up to 100 requests; it is injected only for the second, first-page case.
    fakecloud::Fault fault;
    fault.status = 500;
    fault.body = "{}";
    fault.count = 100;
    // The second page fails: the listing fails, not a folder of the first page's rows.
    cloud.route("GET", "/fakedrive/drives/d1/list", [this, first = std::make_shared<bool>(true)](
                                                        const httplib::Request& req, httplib::Response& res) {
        // A request without a cursor gets the first 500 of the 700 entries and the cursor "next".
        // Every request with a cursor is answered 500, so the second page always fails.
        if (!req.has_param("cursor")) {
            QJsonArray entries;
            for (const auto& child : files->children("d1", "0")) {
                if (entries.size() == 500)
                    break;
                entries.append(entryJson(child));
            }
            sendJson(res, QJsonObject{{"entries", entries}, {"cursor", "next"}});
            return;
        }
        res.status = 500;
        sendJson(res, QJsonObject{{"error", "boom"}});
    });
    // Expected: one report, incomplete and with an empty list. The 500 rows of the first page are
    // discarded rather than reported.
    manager->recursiveDirectoryContentsDics("0", false);
    ASSERT_TRUE(waitFor([&] { return !delegate->reports.empty(); }));
    EXPECT_FALSE(delegate->reports.front().complete);
    EXPECT_TRUE(delegate->reports.front().list.isEmpty());
    EXPECT_EQ(delegate->reports.size(), 1u);

    delegate->reports.clear();
    // Now the first request itself fails. The listing still reports under the FolderListing event,
    // incomplete and with no rows.
    cloud.injectFault("GET", "/fakedrive/drives/d1/list", fault);
    manager->recursiveDirectoryContentsDics("0", false);
    ASSERT_TRUE(waitFor([&] { return !delegate->reports.empty(); }));
    EXPECT_FALSE(delegate->reports.front().complete);
    EXPECT_TRUE(delegate->reports.front().list.isEmpty());
    EXPECT_EQ(delegate->reports.front().event, DriveEvent::FolderListing);
}

TEST_F(ManagerTest, ASecondThumbnailLookupIsServedFromTheCache)
{
    auto drive = makeDrive("d1", "onedrive");
    auto manager = managerFor(drive);
    // Opens the drive's cache database so thumbnails can be stored in it and matched against it.
    manager->readSqlite();
    setThumbnail(100);

    auto row = imageRow("item-1");
    // From the thumbnail queue, as the screens do.
    manager->queueThumbnail(row, 1);
    ASSERT_TRUE(waitFor([&] { return row->loadingImage() == 2; }));
    EXPECT_EQ(drive->thumbnailRequests.load(), 1);
    const auto request = cloud.requestsTo("/hubtest/d1/thumb");
    ASSERT_EQ(request.size(), 1u);
    EXPECT_EQ(request[0].param("id"), "item-1");
    EXPECT_EQ(request[0].param("size"), "medium");

    std::string expected;
    {
        std::lock_guard lock(routes->mutex);
        expected = routes->thumbnail;
    }
    // The first 32 bytes stay on the row in memory and the rest go to a file. With 100 bytes that
    // is 32 in thumbnilData and 68 in the file at thumbnilPath.
    EXPECT_EQ(row->thumbnilData(), QByteArray::fromStdString(expected.substr(0, 32)));
    QFile rest(row->thumbnilPath());
    ASSERT_TRUE(rest.open(QIODevice::ReadOnly));
    EXPECT_EQ(rest.readAll(), QByteArray::fromStdString(expected.substr(32)));
    // Named by the drive's folder and the item.
    const QString folder = TempHelper::getPhotoSqliteConfigPath("d1");
    EXPECT_EQ(QFileInfo(row->thumbnilPath()).absolutePath(), QFileInfo(folder).absoluteFilePath());
    // The file name is the md5 of folder + "/" + id + "medium", followed by "medium". It depends
    // only on the drive folder, the item id and the size, never on the file name.
    EXPECT_EQ(QFileInfo(row->thumbnilPath()).fileName(),
              CLXBaseManager::md5(folder + "/item-1medium") + "medium");

    // The same item again: filled at once, no request.
    auto again = imageRow("item-1");
    // A cache hit fills the row before matchingSqlite returns, so no wait is needed.
    manager->matchingSqlite(again, 1);
    EXPECT_EQ(again->loadingImage(), 2);
    EXPECT_EQ(again->thumbnilData(), row->thumbnilData());
    EXPECT_EQ(again->thumbnilPath(), row->thumbnilPath());
    // Leaves time for a stray request to show up before the count is checked.
    QTest::qWait(100);
    EXPECT_EQ(drive->thumbnailRequests.load(), 1);

    // Also after the cache is read again from disk by another manager.
    auto other = managerFor(drive);
    // A second manager reading the database from disk finds the entry the first one stored.
    other->readSqlite();
    auto third = imageRow("item-1");
    other->matchingSqlite(third, 1);
    EXPECT_EQ(third->thumbnilData(), row->thumbnilData());
    EXPECT_EQ(drive->thumbnailRequests.load(), 1);

    // A small-size cache hit changes nothing on the row.
    auto small = imageRow("item-1");
    // Size 0 has no cached entry yet, so this first call fetches one. The second call, on a fresh
    // row, hits the small entry but leaves the row untouched: no data, and loadingImage still 0.
    manager->matchingSqlite(small, 0);
    ASSERT_TRUE(waitFor([&] { return small->loadingImage() == 2; }));
    manager->matchingSqlite(small = imageRow("item-1"), 0);
    EXPECT_TRUE(small->thumbnilData().isEmpty());
    EXPECT_EQ(small->loadingImage(), 0);
}

TEST_F(ManagerTest, ThumbnailSizesAtTheRowLimitAndLargeImages)
{
    auto drive = makeDrive("d1", "google");
    auto manager = managerFor(drive);
    manager->readSqlite();

    // Exactly 32 bytes fit the in-memory part. The path is set but no file is written.
    setThumbnail(32);
    auto whole = imageRow("exact");
    manager->matchingSqlite(whole, 1);
    ASSERT_TRUE(waitFor([&] { return whole->loadingImage() == 2; }));
    EXPECT_EQ(whole->thumbnilData().size(), 32);
    EXPECT_FALSE(whole->thumbnilPath().isEmpty());
    EXPECT_FALSE(QFile::exists(whole->thumbnilPath()));

    // 33 bytes leave 32 on the row and 1 byte in the file.
    setThumbnail(33);
    auto oneMore = imageRow("one-more");
    manager->matchingSqlite(oneMore, 1);
    ASSERT_TRUE(waitFor([&] { return oneMore->loadingImage() == 2; }));
    EXPECT_EQ(QFileInfo(oneMore->thumbnilPath()).size(), 1);

    // A large image fills the preview fields and tells the thumbnail delegate.
    setThumbnail(60);
    auto large = imageRow("large-one");
    manager->matchingSqlite(large, 2);
    ASSERT_TRUE(waitFor([&] { return delegate->thumbComplete == 1; }));
    EXPECT_EQ(large->firstImageData().size(), 32);
    EXPECT_EQ(QFileInfo(large->otherImageDataPath()).size(), 28);
    // The second lookup of large-one reuses the same file. The total of 3 requests (exact,
    // one-more, large-one) shows it fetched nothing.
    auto largeAgain = imageRow("large-one");
    manager->matchingSqlite(largeAgain, 2);
    ASSERT_TRUE(waitFor([&] { return delegate->thumbComplete == 2; }));
    EXPECT_EQ(largeAgain->otherImageDataPath(), large->otherImageDataPath());
    EXPECT_EQ(drive->thumbnailRequests.load(), 3);

    // A Google row with its own thumbnail address asks for that address.
    auto linked = imageRow("with-link");
    // A row carrying its own thumbnail URL sends that URL as the id, and size 0 is sent as
    // "small".
    linked->setThumbnailURL("https://thumbs.example/with-link");
    manager->matchingSqlite(linked, 0);
    ASSERT_TRUE(waitFor([&] { return linked->loadingImage() == 2; }));
    EXPECT_EQ(cloud.requestsTo("/hubtest/d1/thumb").back().param("id"), "https://thumbs.example/with-link");
    EXPECT_EQ(cloud.requestsTo("/hubtest/d1/thumb").back().param("size"), "small");
}

TEST_F(ManagerTest, IneligibleRowsAreMarkedWithoutARequestAndFailuresAreReported)
{
    // Each case gives the drive type, the file type set on the row, and whether a thumbnail
    // request is expected.
    struct Case {
        const char* type;
        FileTypeCode fileType;
        bool asks;
    };
    const Case cases[] = {
        {"dropbox", FileTypeCode::Book, false}, {"google", FileTypeCode::Book, true},
        {"onedrive", FileTypeCode::Folder, false}, {"box", FileTypeCode::Image, true},
        {"pcloud", FileTypeCode::Video, false},
    };
    int expected = 0;
    // Ineligible rows are marked finished (loadingImage 2) during the call, with no request.
    // Eligible rows count a request before matchingSqlite returns, which is why that check comes
    // before the wait.
    for (const Case& c : cases) {
        auto drive = makeDrive(QStringLiteral("drive-") + c.type, c.type);
        auto manager = managerFor(drive);
        auto row = imageRow("doc");
        row->setFileTypeEnum(c.fileType);
        manager->matchingSqlite(row, 1);
        if (!c.asks) {
            EXPECT_EQ(row->loadingImage(), 2) << c.type;
            EXPECT_EQ(drive->thumbnailRequests.load(), 0) << c.type;
            continue;
        }
        ++expected;
        EXPECT_EQ(drive->thumbnailRequests.load(), 1) << c.type;
        ASSERT_TRUE(waitFor([&] { return row->loadingImage() == 2; })) << c.type;
    }
    // The pattern matches every drive's thumb route, so the total equals the number of cases that
    // ask: 2.
    EXPECT_EQ(int(cloud.requestsTo("/hubtest/.*/thumb").size()), expected);

    // Box names the item and its file name; a failed fetch fails the thumbnail.
    const auto boxRequest = cloud.requestsTo("/hubtest/drive-box/thumb");
    // The box case sent exactly one request to its own route.
    ASSERT_EQ(boxRequest.size(), 1u);
    auto drive = makeDrive("failing", "onedrive");
    auto manager = managerFor(drive);
    fakecloud::Fault fault;
    fault.status = 500;
    fault.body = "{}";
    // Every request to this drive's thumb route answers 500. The failure reaches thumbFail, and
    // the row is still marked finished but holds no data.
    cloud.injectFault("GET", "/hubtest/failing/thumb", fault);
    auto row = imageRow("x");
    manager->matchingSqlite(row, 1);
    ASSERT_TRUE(waitFor([&] { return delegate->thumbFail == 1; }));
    EXPECT_EQ(row->loadingImage(), 2);
    EXPECT_TRUE(row->thumbnilData().isEmpty());
}

TEST_F(ManagerTest, CacheFilesAreNamedByDriveAndItemNeverByACloudPath)
{
    auto drive = makeDrive("esc", "onedrive");
    auto manager = managerFor(drive);
    manager->readSqlite();
    setThumbnail(90);
    const QString folder = TempHelper::getPhotoSqliteConfigPath("esc");
    // Where a file would land if the id's ../ parts were used as a path: two levels above the
    // drive folder.
    const QString outside = QDir::cleanPath(folder + "/../../escaped");

    // Both id and name climb out of the folder. The thumbnail still sits in the drive folder
    // because its name is an md5 digest.
    auto row = imageRow("../../escaped", "../../escaped.png");
    manager->matchingSqlite(row, 1);
    ASSERT_TRUE(waitFor([&] { return row->loadingImage() == 2; }));
    EXPECT_EQ(QFileInfo(row->thumbnilPath()).absolutePath(), QFileInfo(folder).absoluteFilePath());
    EXPECT_TRUE(QFile::exists(row->thumbnilPath()));
    EXPECT_FALSE(QFile::exists(outside + "medium"));

    // The preview download lands under a name of its own in the drive's folder and
    // the row keeps the cloud's name.
    auto preview = imageRow("../../escaped", "../../escaped.png");
    // Without a size argument the row goes down the preview path, which reports through
    // thumbComplete.
    manager->matchingSqlite(preview);
    ASSERT_TRUE(waitFor([&] { return delegate->thumbComplete == 1; }));
    EXPECT_EQ(preview->fileName(), "../../escaped.png");
    EXPECT_TRUE(preview->isHaveOriginalImage());
    EXPECT_EQ(QFileInfo(preview->otherImageDataPath()).absolutePath(), QFileInfo(folder).absoluteFilePath());
    EXPECT_FALSE(QFile::exists(outside + ".png"));
    EXPECT_FALSE(QFile::exists(QDir::cleanPath(folder + "/../escaped.png")));
    // Only the cache database file and names ending in medium or original may remain. Any file
    // named after the cloud path would fail here.
    const QStringList left = QDir(folder).entryList(QDir::Files);
    for (const QString& name : left)
        EXPECT_TRUE(name == "DriveImage" || name.endsWith("medium") || name.endsWith("original")) << name.toStdString();
}

TEST_F(ManagerTest, APreviewImageIsDownloadedOnceThenServedFromTheCache)
{
    auto drive = makeDrive("d1", "dropbox");
    auto manager = managerFor(drive);
    manager->readSqlite();
    // The drive's download returns these 80 bytes.
    drive->downloadBytes = QByteArray(80, 'Q');

    auto row = imageRow("photo-1");
    manager->matchingSqlite(row);
    ASSERT_TRUE(waitFor([&] { return delegate->thumbComplete == 1; }));
    EXPECT_EQ(drive->downloads.load(), 1);
    // The 80 bytes split into 32 in memory and 48 in the file. The whole 80 are stored in the
    // database under the id followed by "original", and the row's name and local path stay as the
    // cloud gave them.
    EXPECT_EQ(row->firstImageData(), QByteArray(32, 'Q'));
    EXPECT_EQ(QFileInfo(row->otherImageDataPath()).size(), 48);
    EXPECT_TRUE(row->localPath().isEmpty());
    EXPECT_EQ(row->fileName(), "photo.png");
    EXPECT_EQ(manager->driveSqlite()->imageForFileID("photo-1original"), QByteArray(80, 'Q'));
    // The downloaded file itself is gone.
    const QStringList downloads = QDir(manager->storePhotoPath()).entryList({"*download*"}, QDir::Files);
    EXPECT_TRUE(downloads.isEmpty());

    auto again = imageRow("photo-1");
    // A second lookup sets isHaveOriginalImage right away from the cache. Completion is still
    // delivered later, and the download count stays at 1.
    manager->matchingSqlite(again);
    EXPECT_TRUE(again->isHaveOriginalImage());
    EXPECT_EQ(again->otherImageDataPath(), row->otherImageDataPath());
    ASSERT_TRUE(waitFor([&] { return delegate->thumbComplete == 2; }));
    EXPECT_EQ(drive->downloads.load(), 1);

    // Not an image: nothing happens. A failed download fails the preview, no row.
    auto text = imageRow("notes");
    text->setFileTypeEnum(FileTypeCode::Text);
    // A text row triggers nothing, not even a failure report.
    manager->matchingSqlite(text);
    EXPECT_EQ(drive->downloads.load(), 1);
    // A failing download reports thumbFail and writes no database entry, so a later lookup of
    // photo-2 will try again.
    drive->failDownloads = true;
    auto failing = imageRow("photo-2");
    manager->matchingSqlite(failing);
    ASSERT_TRUE(waitFor([&] { return delegate->thumbFail == 1; }));
    EXPECT_TRUE(failing->localPath().isEmpty());
    EXPECT_FALSE(manager->driveSqlite()->entityForFileID("photo-2original").has_value());
}

TEST_F(ManagerTest, AFullImageOverTheDecodingLimitIsRefusedUnreadAsAFailureAndTriedAgain)
{
    auto drive = makeDrive("d1", "dropbox");
    auto manager = managerFor(drive);
    manager->readSqlite();
    // A grey 2000 x 2000 picture compresses to little yet decodes to 16 MB.
    QByteArray bigPicture;
    {
        QImage image(2000, 2000, QImage::Format_Grayscale8);
        image.fill(128);
        QBuffer buffer(&bigPicture);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&buffer, "PNG"));
    }
    // The PNG must stay under 1 MB so the second case is refused for its pixel count, not its file
    // size.
    ASSERT_LT(bigPicture.size(), 1024 * 1024);
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // The first case is 1 MB plus one byte of raw data, over the limit by size alone.
    const Case cases[] = {
        {"a file larger than the limit", QByteArray(1024 * 1024 + 1, 'Q')},
        {"a header naming too many pixels", bigPicture},
    };
    // The limit is process-wide: the current value is saved so it can be restored, and 1 MB makes
    // both cases fail.
    const int limit = ImageDecodingLimit::megabytes();
    ImageDecodingLimit::setMegabytes(1);
    int fails = 0;
    for (const Case& c : cases) {
        drive->downloadBytes = c.bytes;
        const QString id = QStringLiteral("big-%1").arg(fails);
        auto row = imageRow(id);
        manager->matchingSqlite(row);
        // thumbFail accumulates across cases, so each case waits for one more than the count
        // before it.
        ASSERT_TRUE(waitFor([&] { return delegate->thumbFail == fails + 1; })) << c.what;
        ++fails;
        EXPECT_FALSE(row->isHaveOriginalImage()) << c.what;
        EXPECT_TRUE(row->firstImageData().isEmpty()) << c.what;
        EXPECT_FALSE(manager->driveSqlite()->entityForFileID(id + "original").has_value()) << c.what;
        // A refused image leaves no row data, no database entry and no temporary download file.
        EXPECT_TRUE(QDir(manager->storePhotoPath()).entryList({"*download*"}, QDir::Files).isEmpty()) << c.what;
    }
    EXPECT_EQ(delegate->thumbComplete, 0);
    // Within the limit the same picture is kept, and a retry downloads again.
    ImageDecodingLimit::setMegabytes(limit);
    auto retry = imageRow("big-1");
    manager->matchingSqlite(retry);
    ASSERT_TRUE(waitFor([&] { return delegate->thumbComplete == 1; }));
    EXPECT_TRUE(retry->isHaveOriginalImage());
    EXPECT_EQ(drive->downloads.load(), 3);
}

TEST_F(ManagerTest, BatchReportsReachTheDelegateOnTheMainQueueLater)
{
    auto drive = makeDrive("d1", "onedrive");
    auto manager = managerFor(drive);
    const QVariantMap report{{"deleteItem", "a"}, {"type", "delete"}};
    // The report is delivered later through the main queue, so nothing is recorded when this call
    // returns.
    manager->driveBatchAPIRequestWithSuccess(report, false);
    EXPECT_TRUE(delegate->batchSuccess.empty());  // asynchronously
    // A fail report sent from another thread is also delivered on the main thread, which
    // batchOnMain records.
    std::thread worker([&] { manager->driveBatchAPIRequestWithFail({{"deleteItem", "b"}, {"type", "move"}}, false); });
    worker.join();
    ASSERT_TRUE(waitFor([&] { return delegate->batchSuccess.size() == 1 && delegate->batchFail.size() == 1; }));
    EXPECT_EQ(delegate->batchSuccess[0].first, report);
    EXPECT_EQ(delegate->batchFail[0].first.value("type"), "move");
    EXPECT_TRUE(delegate->batchOnMain);

    // A delete through the drive relays one report per item.
    files->addFile("d1", "0", "x", 1);
    const std::string id = files->children("d1", "0").front().id;
    // Replaces the drive's pause between batch steps with a no-op so the delete runs without
    // waiting.
    drive->setBatchPause([](std::chrono::milliseconds) {});
    // Deleting one item through the drive relays one success through the manager, with deleteItem
    // set to that item's id.
    drive->deleteFilesOrFolders({QVariantMap{{"itemIDOrPath", QString::fromStdString(id)}, {"isFolder", false}}},
                                nullptr, nullptr);
    ASSERT_TRUE(waitFor([&] { return delegate->batchSuccess.size() == 2; }));
    EXPECT_EQ(delegate->batchSuccess[1].first.value("deleteItem").toString().toStdString(), id);
}

TEST_F(ManagerTest, TheBaseCopyReportsEventFourWithAnEmptyList)
{
    auto drive = makeDrive("d1", "onedrive");
    drive->setBatchPause([](std::chrono::milliseconds) {});
    files->addFile("d1", "0", "x", 1);
    const QString id = QString::fromStdString(files->children("d1", "0").front().id);
    auto manager = managerFor(drive);
    // A successful base copy reports the Copy event, complete, with an empty list.
    manager->copyToNewParentIDOrPath("0", {QVariantMap{{"itemIDOrPath", id}, {"isFolder", false}}});
    ASSERT_TRUE(waitFor([&] { return !delegate->reports.empty(); }));
    EXPECT_TRUE(delegate->reports[0].complete);
    EXPECT_EQ(delegate->reports[0].event, DriveEvent::Copy);
    EXPECT_TRUE(delegate->reports[0].list.isEmpty());

    // A missing item makes the copy report incomplete, still under the Copy event.
    manager->copyToNewParentIDOrPath("0", {QVariantMap{{"itemIDOrPath", "missing"}, {"isFolder", false}}});
    ASSERT_TRUE(waitFor([&] { return delegate->reports.size() == 2; }));
    EXPECT_FALSE(delegate->reports[1].complete);
    EXPECT_EQ(delegate->reports[1].event, DriveEvent::Copy);
}

TEST_F(ManagerTest, SearchPagesReachTheReceiverThatAskedWithTheTextAsData)
{
    // Records each page with its token and counts failures.
    struct Receiver : CLXBaseManagerSearchDelegate {
        std::vector<std::pair<CLXDriveModelList, QVariant>> pages;
        int fails = 0;
        void loadDriveComplete(const CLXDriveModelList& rows, const QVariant& token,
                               const std::shared_ptr<CLXBaseManager>&) override
        {
            pages.push_back({rows, token});
        }
        void loadDriveDataFail() override { ++fails; }
    };
    auto drive = makeDrive("d1", "google");
    // Sent unchanged as the q parameter, as checked below. The file named with it is the only
    // match.
    const QString tricky = QStringLiteral("it's \"q\" & name='x' or 1=1 -- %41+b#c/\\");
    files->addFile("d1", "0", (tricky + ".txt").toStdString(), 3);
    for (int i = 0; i < 3; ++i)
        files->addFile("d1", "0", "plain" + std::to_string(i), 3);
    auto manager = managerFor(drive);
    auto receiver = std::make_shared<Receiver>();
    manager->setSearchDelegete(receiver);
    // Limit "100" with an empty page index asks for the first page.
    manager->searchContent(tricky, "100", "");
    ASSERT_TRUE(waitFor([&] { return receiver->pages.size() == 1; }));
    const auto request = cloud.requestsTo("/hubtest/d1/search");
    ASSERT_EQ(request.size(), 1u);
    EXPECT_EQ(QString::fromStdString(request[0].param("q")), tricky);
    ASSERT_EQ(receiver->pages[0].first.size(), 1);
    EXPECT_EQ(receiver->pages[0].first[0]->driveID(), "d1");
    EXPECT_FALSE(receiver->pages[0].second.isValid());  // the last page carries no token

    // A page asked for before another receiver took the manager still goes to the first.
    auto later = std::make_shared<Receiver>();
    // Limit 2 over the three plain files gives a first page of 2 rows with token 2. The receiver
    // is taken when the page is asked for, so swapping the search delegate afterwards does not
    // redirect it.
    manager->searchContent("plain", "2", "");
    manager->setSearchDelegete(later);
    ASSERT_TRUE(waitFor([&] { return receiver->pages.size() == 2; }));
    EXPECT_EQ(receiver->pages[1].first.size(), 2);
    EXPECT_EQ(receiver->pages[1].second.toInt(), 2);
    EXPECT_TRUE(later->pages.empty());

    // An empty reply is a failure.
    cloud.route("GET", "/hubtest/d1/search",
                [](const httplib::Request&, httplib::Response& res) { sendJson(res, QJsonObject{}); });
    // The route now answers with an empty JSON object. That counts as a failure and reaches later,
    // the current receiver.
    manager->searchContent("x", "100", "");
    ASSERT_TRUE(waitFor([&] { return later->fails == 1; }));
}

TEST(ManagerDates, ServerTimesAreShownInLocalTime)
{
    // TZ has to be set before tzset for the C library's local time to use it. The expected strings
    // assume one hour ahead of UTC in winter and two in summer.
    qputenv("TZ", "Europe/Paris");
    tzset();
    CLXBaseManager manager;
    // Fractional seconds and the Z suffix are accepted; 05:06:07 UTC reads 06:06:07 local in
    // March.
    EXPECT_EQ(manager.dateForm2001DateSting("2019-03-04T05:06:07.000000Z"), "2019-03-04 06:06:07");
    // Summer time counts: the local clock read 07:06:07 then.
    EXPECT_EQ(manager.dateForm2001DateSting("2019-07-04T05:06:07Z"), "2019-07-04 07:06:07");
    // A date without a time, an empty string and unparseable text all give "--".
    EXPECT_EQ(manager.dateForm2001DateSting("2019-03-04"), "--");
    EXPECT_EQ(manager.dateForm2001DateSting(""), "--");
    EXPECT_EQ(manager.dateForm2001DateSting("not a date at all!!"), "--");
}

} // namespace
