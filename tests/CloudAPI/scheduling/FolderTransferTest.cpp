// Folder transfers: the download walk with numbered local folders, the upload walk,
// the sync-task listing, and how folders fail.
#include "SchedulingTestSupport.h"

#include "platform/Dispatch.h"

#include <httplib.h>

#include <QJsonArray>

#include <set>

#include <unistd.h>

TEST_F(TransferQueueTest, FolderDownloadLandsInNumberedFolderWithEveryFileIntact)
{
    service->addFileWithContent("/Photos/2019/deep/low.jpg", randomBytes(100, 3));
    service->addFileWithContent("/Photos/2019/mid.jpg", randomBytes(5000, 2));
    service->addFileWithContent("/Photos/top.jpg", randomBytes(70000, 1));
    service->addFileWithContent("/Photos/Holiday.2019/h.txt", "holiday");
    service->addFileWithContent("/Photos/z-last.txt", "");
    // A second top folder whose name has a dot, used to check where the number goes.
    service->addFileWithContent("/Holiday.2019/x.txt", "x");
    // Both names are taken here already.
    QDir().mkpath(downloadDir + "/Photos");
    QDir().mkpath(downloadDir + "/Holiday.2019");
    // One at a time, so the order of the requests is the order of the queue.
    drive->setDownloadCount(1);

    auto folder = cloudItem("/Photos", true);
    auto holiday = cloudItem("/Holiday.2019", true);
    // Both folders are queued together and walked one after the other, since the limit is 1.
    drive->downloadItems({folder, holiday});
    // The local path is still the plain name when queued; numbering happens once the walk creates
    // the folder.
    EXPECT_EQ(folder->localPath(), downloadDir + "/Photos");
    // The drive holds the folder while its walk runs and releases it at the end.
    EXPECT_TRUE(drive->isHoldingFolderItem(*folder));
    ASSERT_TRUE(waitForState(folder, TransferState::Downloaded));
    ASSERT_TRUE(waitForState(holiday, TransferState::Downloaded));

    const QString local = downloadDir + "/Photos(1)";
    EXPECT_EQ(folder->localPath(), local);
    // The number goes before the last dot, as with a file extension, giving Holiday(1).2019.
    EXPECT_EQ(holiday->localPath(), downloadDir + "/Holiday(1).2019");
    EXPECT_EQ(readFile(downloadDir + "/Holiday(1).2019/x.txt"), "x");
    EXPECT_EQ(filesBelow(local), (QStringList{"2019/deep/low.jpg", "2019/mid.jpg", "Holiday.2019/h.txt", "top.jpg",
                                              "z-last.txt"}));
    const std::pair<const char*, const char*> files[] = {{"/Photos/top.jpg", "top.jpg"},
                                                         {"/Photos/2019/mid.jpg", "2019/mid.jpg"},
                                                         {"/Photos/2019/deep/low.jpg", "2019/deep/low.jpg"},
                                                         {"/Photos/Holiday.2019/h.txt", "Holiday.2019/h.txt"},
                                                         {"/Photos/z-last.txt", "z-last.txt"}};
    for (const auto& [cloudPath, relative] : files)
        EXPECT_EQ(readFile(local + "/" + relative), bytesOf(*service->fileContent(cloudPath))) << relative;
    // The pre-existing Photos folder is left empty; nothing was merged into it.
    EXPECT_TRUE(filesBelow(downloadDir + "/Photos").isEmpty());

    // Five children, one for each file; none for the subfolders.
    ASSERT_EQ(folder->childArray().size(), 5);
    // The folder size is the sum of its files: 70000 + 5000 + 100 + 7 + 0 = 75107.
    EXPECT_EQ(folder->fileSize(), 70000 + 5000 + 100 + 7);
    for (const auto& child : folder->childArray())
        EXPECT_EQ(child->parent(), folder);

    // Shallow files first: the top-level files were asked for before the deeper ones.
    std::vector<std::string> order;
    // The recorded download requests hold ids here; each id is mapped back to its cloud path.
    for (const QString& id : downloadedPaths())
        order.push_back(service->entryWithId(id.toStdString())->pathDisplay);
    ASSERT_EQ(order.size(), 6u);
    // The two top-level files may come in either order, but both come before any deeper file.
    const std::set<std::string> firstTwo(order.begin(), order.begin() + 2);
    EXPECT_EQ(firstTwo, (std::set<std::string>{"/Photos/top.jpg", "/Photos/z-last.txt"}));
    // Then by the length of the folder path: 2019, 2019/deep, Holiday.2019.
    EXPECT_EQ(order[2], "/Photos/2019/mid.jpg");
    EXPECT_EQ(order[3], "/Photos/2019/deep/low.jpg");
    EXPECT_EQ(order[4], "/Photos/Holiday.2019/h.txt");
    // The second folder's file comes last, after the first folder's whole walk, because of queue
    // order and the single slot.
    EXPECT_EQ(order[5], "/Holiday.2019/x.txt");
    ASSERT_TRUE(waitFor([&] { return drive->activedownloadCount == 0 && drive->downloadArray.empty(); }));
    EXPECT_FALSE(drive->isHoldingFolderItem(*folder));
}

TEST_F(TransferQueueTest, CloudNamesNeverLeaveTheChosenFolder)
{
    const std::string evil = service->addFileWithContent("/Real/a.txt", "escaped?");
    const std::string dots = service->addFileWithContent("/Real/b.txt", "dots");
    const std::string inner = service->addFileWithContent("/Real/sub/c.txt", "inner");
    const std::string subID = service->entryAt("/Real/sub")->id;
    // A listing whose names try to climb out of the chosen folder.
    const std::string listRoute = fakecloud::DropboxService::apiPath("2/files/list_folder");
    // Replaces the listing route: /Real lists names with ".." segments and a folder named "../..",
    // and any other path lists a name that is an absolute path.
    cloud.route("POST", listRoute, [=](const httplib::Request& req, httplib::Response& res) {
        const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        QJsonArray entries;
        if (body.value("path").toString() == "/Real") {
            entries.append(QJsonObject{{".tag", "file"}, {"name", "../../escape.txt"}, {"id", QString::fromStdString(evil)},
                                       {"path_display", "/Real/a.txt"}, {"size", 8}});
            entries.append(QJsonObject{{".tag", "file"}, {"name", ".."}, {"id", QString::fromStdString(dots)},
                                       {"path_display", "/Real/b.txt"}, {"size", 4}});
            entries.append(QJsonObject{{".tag", "folder"}, {"name", "../.."}, {"id", QString::fromStdString(subID)},
                                       {"path_display", "/Real/sub"}});
        } else {
            entries.append(QJsonObject{{".tag", "file"}, {"name", "/etc/c.txt"}, {"id", QString::fromStdString(inner)},
                                       {"path_display", "/Real/sub/c.txt"}, {"size", 5}});
        }
        res.set_content(QJsonDocument(QJsonObject{{"entries", entries}, {"cursor", "x"}, {"has_more", false}}).toJson().toStdString(),
                        "application/json");
    });

    auto folder = cloudItem("/Real", true);
    // The folder's own name also climbs, so the top local folder is checked too.
    folder->setFileName("../Real");
    drive->downloadItems({folder});
    ASSERT_TRUE(waitFor([&] { return isFinalTransferState(folder->state()); }));
    EXPECT_EQ(folder->state(), TransferState::Downloaded);
    EXPECT_EQ(countInState(folder->childArray(), TransferState::Downloaded), 3);
    // Everything is below the folder's own local folder, itself below the download folder.
    EXPECT_EQ(folder->localPath(), downloadDir + "/.._Real");
    // "../../escape.txt" becomes ".._.._escape.txt", the folder "../.." becomes ".._..", and
    // "/etc/c.txt" becomes "_etc_c.txt"; each name stays a single path part.
    QStringList expected{"downloads/.._Real/.._.._escape.txt", "downloads/.._Real/.._../_etc_c.txt",
                         "downloads/.._Real/___"};
    expected.sort();
    // Listing the whole temp folder shows no file was written outside the downloads folder.
    EXPECT_EQ(filesBelow(temp.path()), expected);
    for (const auto& child : folder->childArray())
        EXPECT_TRUE(child->localPath().startsWith(folder->localPath() + "/")) << child->localPath().toStdString();
    EXPECT_EQ(readFile(downloadDir + "/.._Real/.._.._escape.txt"), "escaped?");
}

TEST_F(TransferQueueTest, EmptyFolderEndsDoneAtHundredPercent)
{
    service->addFolder("/Empty");
    auto folder = cloudItem("/Empty", true);
    drive->downloadItems({folder});
    ASSERT_TRUE(waitForState(folder, TransferState::Downloaded));
    // With no files, progress is set to 100 rather than left at 0.
    EXPECT_DOUBLE_EQ(folder->progress(), 100.0);
    // The local folder is created even though nothing goes into it.
    EXPECT_TRUE(QFileInfo(downloadDir + "/Empty").isDir());
    EXPECT_EQ(drive->activedownloadCount, 0);
    EXPECT_TRUE(drive->downloadArray.empty());
    EXPECT_FALSE(drive->isHoldingFolderItem(*folder));
}

TEST_F(TransferQueueTest, FolderWaitsForASlotAndHoldsOneWhileListed)
{
    DriveItemList files;
    for (int i = 0; i < 5; ++i) {
        const std::string path = "/Busy/b" + std::to_string(i) + ".txt";
        service->addFileWithContent(path, "busy");
        files.push_back(cloudItem(path));
    }
    service->addFileWithContent("/Later/one.txt", "one");
    service->addFileWithContent("/Later/two.txt", "two");
    // Five held user downloads fill every user slot before the folder is queued.
    service->holdTransfers(true);
    drive->downloadItems(files);
    ASSERT_TRUE(waitFor([&] { return service->heldTransferCount() == 5; }));

    auto folder = cloudItem("/Later", true);
    drive->downloadItems({folder});
    // After 200 ms the folder still waits and no listing was requested, so the walk itself needs a
    // free slot.
    QTest::qWait(200);
    EXPECT_EQ(folder->state(), TransferState::DownloadWaiting);
    EXPECT_TRUE(cloud.requestsTo(fakecloud::DropboxService::apiPath("2/files/list_folder")).empty());

    // Slow listings keep the folder in state 2 long enough to see its slot taken.
    fakecloud::Fault slowListing;
    // The real listing is returned, but 1.5 s late.
    slowListing.passThrough = true;
    slowListing.delay = std::chrono::milliseconds(1500);
    cloud.injectFault("POST", fakecloud::DropboxService::apiPath("2/files/list_folder"), slowListing);
    service->holdTransfers(false);
    ASSERT_TRUE(waitForState(folder, TransferState::DownloadAnalyzing));
    // While the folder is being analysed, it takes part in the running count.
    EXPECT_GE(drive->activedownloadCount, 1);
    ASSERT_TRUE(waitForState(folder, TransferState::Downloaded));
    EXPECT_EQ(readFile(folder->localPath() + "/two.txt"), "two");
    // The folder's own files, added on top, still never pushed the peak past five.
    EXPECT_LE(service->peakConcurrentDownloads(), 5);
    ASSERT_TRUE(waitFor([&] { return drive->activedownloadCount == 0 && drive->downloadArray.empty(); }));
}

TEST_F(TransferQueueTest, FailedTopListingFailsTheFolder)
{
    service->addFileWithContent("/Broken/a.txt", "a");
    // A refusal that no retry undoes (a server error would be sent again).
    cloud.injectFault("POST", fakecloud::DropboxService::apiPath("2/files/list_folder"),
                      fakecloud::Fault{409, R"({"error_summary": "path/not_found/..", "error": {".tag": "path"}})"});
    auto folder = cloudItem("/Broken", true);
    drive->downloadItems({folder});
    ASSERT_TRUE(waitFor([&] { return isFinalTransferState(folder->state()); }));
    EXPECT_EQ(folder->state(), TransferState::DownloadFailed);
    EXPECT_LT(folder->progress(), 100.0);
    // A failed top listing creates no local folder and requests no file; the slot and the hold are
    // released.
    EXPECT_FALSE(QFileInfo::exists(downloadDir + "/Broken"));
    EXPECT_TRUE(cloud.requestsTo(fakecloud::DropboxService::contentPath("2/files/download")).empty());
    EXPECT_EQ(drive->activedownloadCount, 0);
    EXPECT_TRUE(drive->downloadArray.empty());
    EXPECT_FALSE(drive->isHoldingFolderItem(*folder));
}

TEST_F(TransferQueueTest, FolderWhoseEveryFileFailedEndsFailed)
{
    service->addFileWithContent("/Gone/a.txt", "a");
    service->addFileWithContent("/Gone/b.txt", "b");
    fakecloud::Fault failing{500, R"({"error_summary": "internal"})"};
    // Every attempt fails: a server error is asked again a few times before a file fails.
    failing.count = 100;
    // Retry-After 0 makes each retry immediate, so the retries end quickly.
    failing.headers = {{"Retry-After", "0"}};
    cloud.injectFault("POST", fakecloud::DropboxService::contentPath("2/files/download"), failing);
    auto folder = cloudItem("/Gone", true);
    drive->downloadItems({folder});
    ASSERT_TRUE(waitFor([&] { return isFinalTransferState(folder->state()); }));
    EXPECT_EQ(folder->state(), TransferState::DownloadFailed);
    // Both children failed, so the folder ends failed too, not Downloaded.
    EXPECT_EQ(countInState(folder->childArray(), TransferState::DownloadFailed), 2);
    ASSERT_TRUE(waitFor([&] { return drive->activedownloadCount == 0; }));
}

TEST_F(TransferQueueTest, CancelDuringListingQueuesNothingAndFreesTheSlot)
{
    service->addFileWithContent("/Slow/sub/a.txt", "a");
    fakecloud::Fault slowListing;
    slowListing.passThrough = true;
    // The 800 ms delay leaves time to cancel while the first listing is still pending.
    slowListing.delay = std::chrono::milliseconds(800);
    cloud.injectFault("POST", fakecloud::DropboxService::apiPath("2/files/list_folder"), slowListing);
    auto folder = cloudItem("/Slow", true);
    drive->downloadItems({folder});
    const std::string listing = fakecloud::DropboxService::apiPath("2/files/list_folder");
    ASSERT_TRUE(waitFor([&] { return cloud.requestsTo(listing).size() == 1; }));
    EXPECT_EQ(folder->state(), TransferState::DownloadAnalyzing);
    EXPECT_EQ(drive->activedownloadCount, 1);
    drive->cancelDownloadItem(folder);
    // The state changes as soon as the cancel call returns; the slot is released later, once the
    // walk stops.
    EXPECT_EQ(folder->state(), TransferState::DownloadCancelled);
    ASSERT_TRUE(waitFor([&] { return drive->activedownloadCount == 0; }));
    QTest::qWait(200);
    // The walk stopped before the subfolder; nothing was queued.
    EXPECT_EQ(cloud.requestsTo(listing).size(), 1u);
    EXPECT_TRUE(drive->downloadArray.empty());
    EXPECT_EQ(folder->state(), TransferState::DownloadCancelled);
}

TEST_F(TransferQueueTest, FolderUploadSkipsDSStoreAndLinksAndCreatesEveryFolder)
{
    const QString top = localDir + "/Trip";
    writeFile(top + "/.DS_Store", "finder");
    // Any name containing .DS_Store is skipped, as this file shows, along with both symlinks
    // below, to a file and to a folder.
    writeFile(top + "/notes.DS_Store.txt", "finder too");
    writeFile(top + "/a.txt", "alpha");
    writeFile(top + "/sub/b.bin", randomBytes(40000, 9));
    writeFile(top + "/sub/.DS_Store", "finder");
    QDir().mkpath(top + "/empty");
    writeFile(localDir + "/outside.txt", "outside");
    ASSERT_EQ(::symlink(QFile::encodeName(localDir + "/outside.txt").constData(),
                        QFile::encodeName(top + "/link.txt").constData()),
              0);
    ASSERT_EQ(::symlink(QFile::encodeName(localDir).constData(), QFile::encodeName(top + "/linkdir").constData()), 0);
    service->addFolder("/Trip");  // taken: the new folder is renamed by the service

    // Queues the local Trip folder as a folder upload.
    auto folder = localItem(top, "0", true);
    drive->uploadItems({folder});
    ASSERT_TRUE(waitForState(folder, TransferState::Uploaded));
    // The item follows the folder the service created under its new name, both by path and by id.
    EXPECT_EQ(folder->filePath(), "/Trip (1)");
    EXPECT_EQ(folder->itemIDOrPath(), QString::fromStdString(service->entryAt("/Trip (1)")->id));
    EXPECT_TRUE(service->entryAt("/Trip (1)/empty"));
    EXPECT_TRUE(service->entryAt("/Trip (1)/sub"));
    EXPECT_EQ(service->fileContent("/Trip (1)/a.txt"), "alpha");
    EXPECT_EQ(service->fileContent("/Trip (1)/sub/b.bin"), randomBytes(40000, 9));
    // Three entries at the top: a.txt and the two real folders; the skipped files and links are
    // missing.
    EXPECT_EQ(service->children("/Trip (1)").size(), 3u);  // a.txt, empty, sub
    EXPECT_EQ(service->children("/Trip (1)/sub").size(), 1u);
    // Only the two uploaded files are children; folders add none, and the size is 5 + 40000.
    EXPECT_EQ(folder->childArray().size(), 2);
    EXPECT_EQ(folder->fileSize(), 5 + 40000);
    ASSERT_TRUE(waitFor([&] { return drive->activeUploadCount == 0 && drive->uploadArray.empty(); }));
    EXPECT_FALSE(drive->isHoldingFolderItem(*folder));
}

TEST_F(TransferQueueTest, FolderUploadsThatCannotStartFail)
{
    struct Case {
        const char* name;
        std::function<void(const QString& top)> prepare;
        TransferState expected;
    };
    // Each case uses its own folder, case0 to case3, and faults are cleared after each one.
    const Case cases[] = {
        {"missing local folder", [](const QString&) {}, TransferState::UploadFailed},
        {"top folder refused",
         [this](const QString& top) {
             writeFile(top + "/a.txt", "a");
             // A 409 on creating the top folder fails the upload before anything is created.
             cloud.injectFault("POST", fakecloud::DropboxService::apiPath("2/files/create_folder_v2"),
                               fakecloud::Fault{409, R"({"error_summary": "path/disallowed_name/..", "error": {".tag": "path"}})"});
         },
         TransferState::UploadFailed},
        {"empty folder", [](const QString& top) { QDir().mkpath(top); }, TransferState::Uploaded},
        {"every file failed",
         [this](const QString& top) {
             writeFile(top + "/a.txt", "a");
             writeFile(top + "/b.txt", "b");
             // A plain-text 400 on session start, given twice, once for each file.
             fakecloud::Fault refused{400, "Error in call to API function \"files/upload_session/start\""};
             refused.contentType = "text/plain";
             refused.count = 2;
             cloud.injectFault("POST", fakecloud::DropboxService::contentPath("2/files/upload_session/start"), refused);
         },
         TransferState::UploadFailed},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString top = localDir + "/case" + QString::number(index++);
        c.prepare(top);
        auto folder = localItem(top, "0", true);
        drive->uploadItems({folder});
        ASSERT_TRUE(waitFor([&] { return isFinalTransferState(folder->state()); }));
        EXPECT_EQ(folder->state(), c.expected);
        // Progress is exactly 100 only for the Uploaded case.
        EXPECT_EQ(folder->progress() == 100.0, c.expected == TransferState::Uploaded);
        ASSERT_TRUE(waitFor([&] { return drive->activeUploadCount == 0 && drive->uploadArray.empty(); }));
        cloud.clearFaults();
    }
    // The empty folder (case2) was created; the refused one (case1) was not.
    EXPECT_TRUE(service->entryAt("/case2"));
    EXPECT_FALSE(service->entryAt("/case1"));
    EXPECT_TRUE(service->sessionCalls().empty());
}

TEST_F(TransferQueueTest, SyncTaskListingBuildsTheTreeAndItsLocalFolders)
{
    service->addFileWithContent("/Sync/a.txt", "aaa");
    service->addFileWithContent("/Sync/sub/b.txt", "bb");
    service->addFolder("/Sync/sub/none");

    auto item = cloudItem("/Sync", true);
    bool done = false;
    // The listing runs off the main thread. The flag is set back on the main thread, where the
    // event loop run by waitFor picks it up.
    Dispatch::dispatchGlobal([&] {
        drive->analysisLocalSyncTask(item);
        Dispatch::dispatchMain([&] { done = true; });
    });
    ASSERT_TRUE(waitFor([&] { return done; }));

    const auto children = item->childArray();
    QStringList order;
    for (const auto& child : children)
        order << child->filePath();
    // Each folder follows its own contents.
    EXPECT_EQ(order, (QStringList{"/Sync/a.txt", "/Sync/sub/b.txt", "/Sync/sub/none", "/Sync/sub"}));
    ASSERT_EQ(children.size(), 4);
    EXPECT_FALSE(children[0]->isFolder());
    EXPECT_EQ(children[0]->parentPath(), "/Sync");
    EXPECT_EQ(children[0]->downloadPath(), downloadDir);
    EXPECT_TRUE(children[0]->isParentPath());
    EXPECT_EQ(children[0]->fileSize(), 3);
    EXPECT_EQ(children[1]->parentPath(), "/Sync/sub");
    EXPECT_TRUE(children[3]->isFolder());
    EXPECT_EQ(children[3]->itemIDOrPath(), QString::fromStdString(service->entryAt("/Sync/sub")->id));
    // The item's size is the sum of its files, 3 + 2 = 5.
    EXPECT_EQ(item->fileSize(), 5);
    EXPECT_EQ(item->localPath(), downloadDir + "/Sync");
    // Local folders are created for the whole tree, including the empty one.
    EXPECT_TRUE(QFileInfo(downloadDir + "/Sync/sub/none").isDir());
}
