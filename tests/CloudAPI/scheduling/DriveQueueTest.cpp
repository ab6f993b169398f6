// The drive's transfer queues: limits per kind, waiting order, pause, resume, cancel.
#include "SchedulingTestSupport.h"

#include "platform/Dispatch.h"

#include <set>

TEST_F(TransferQueueTest, SevenDownloadsRunFiveAtATimeAndTheRestWaitInOrder)
{
    DriveItemList items;
    for (int i = 0; i < 7; ++i) {
        const std::string path = "/Seven/file" + std::to_string(i) + ".bin";
        service->addFileWithContent(path, randomBytes(3000 + size_t(i), quint32(i)));
        items.push_back(cloudItem(path));
    }
    // Held requests stay open at the fake service, so the held count shows how many transfers run
    // at once.
    service->holdTransfers(true);
    drive->downloadItems(items);
    // All seven are listed at once, running or waiting.
    EXPECT_EQ(drive->downloadArray.size(), 7u);

    ASSERT_TRUE(waitFor([&] { return service->heldTransferCount() == 5; }));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(items[size_t(i)]->state(), TransferState::Downloading) << i;
    EXPECT_EQ(items[5]->state(), TransferState::DownloadWaiting);
    EXPECT_EQ(items[6]->state(), TransferState::DownloadWaiting);
    EXPECT_EQ(drive->activedownloadCount, 5);
    // Returns false with five user downloads running, while the true call reports room, matching
    // the separate sync counter that stands at zero.
    EXPECT_FALSE(drive->isDownloadActivityLessMax(false));
    EXPECT_TRUE(drive->isDownloadActivityLessMax(true));
    // Waits 300 ms so that a sixth request, if one were started, would have time to arrive.
    QTest::qWait(300);
    EXPECT_EQ(service->heldTransferCount(), 5);  // nobody else got through

    service->holdTransfers(false);
    ASSERT_TRUE(waitFor([&] { return countInState(items, TransferState::Downloaded) == 7; }));
    // The peak was exactly five, so the limit was reached but never passed.
    EXPECT_EQ(service->peakConcurrentDownloads(), 5);
    // The waiting ones went out after the first five. The two start as two slots free
    // at about the same moment, so their requests may reach the service either way round.
    const auto paths = downloadedPaths();
    ASSERT_EQ(paths.size(), 7u);
    // Compared as sets because the last two may start in either order.
    EXPECT_EQ((std::set<QString>{paths[5], paths[6]}), (std::set<QString>{"/Seven/file5.bin", "/Seven/file6.bin"}));
    for (int i = 0; i < 7; ++i) {
        const auto& item = items[size_t(i)];
        // Each local path is the download folder plus the cloud file name, and the content must
        // match byte for byte.
        EXPECT_EQ(item->localPath(), downloadDir + "/file" + QString::number(i) + ".bin");
        EXPECT_EQ(readFile(item->localPath()), bytesOf(*service->fileContent("/Seven/file" + std::to_string(i) + ".bin")));
    }
    // The counter and the queue drain only after the completion handling runs, so this waits
    // instead of checking at once.
    ASSERT_TRUE(waitFor([&] { return drive->activedownloadCount == 0 && drive->downloadArray.empty(); }));
}

TEST_F(TransferQueueTest, SyncAndUserDownloadsHaveTheirOwnFiveSlots)
{
    DriveItemList user;
    DriveItemList sync;
    for (int i = 0; i < 6; ++i) {
        const std::string userPath = "/U/u" + std::to_string(i) + ".txt";
        const std::string syncPath = "/S/s" + std::to_string(i) + ".txt";
        service->addFileWithContent(userPath, "user " + std::to_string(i));
        service->addFileWithContent(syncPath, "sync " + std::to_string(i));
        user.push_back(cloudItem(userPath));
        auto item = cloudItem(syncPath);
        // Marking the item as sync puts it in the separate sync queue with its own limit.
        item->setIsSync(true);
        sync.push_back(item);
    }
    service->holdTransfers(true);
    drive->downloadItems(user);
    drive->downloadItems(sync);
    // Ten held requests are five per kind, so each kind has its own limit of five, and the sixth
    // of each waits.
    ASSERT_TRUE(waitFor([&] { return service->heldTransferCount() == 10; }));
    EXPECT_EQ(drive->activedownloadCount, 5);
    EXPECT_EQ(drive->syncActivedownloadCount, 5);
    // All six sync items are listed apart from the user queue.
    EXPECT_EQ(drive->syncdownloadArray.size(), 6u);
    EXPECT_EQ(countInState(user, TransferState::DownloadWaiting), 1);
    EXPECT_EQ(countInState(sync, TransferState::DownloadWaiting), 1);
    EXPECT_EQ(user[5]->state(), TransferState::DownloadWaiting);
    EXPECT_EQ(sync[5]->state(), TransferState::DownloadWaiting);

    service->holdTransfers(false);
    ASSERT_TRUE(waitFor([&] {
        return countInState(user, TransferState::Downloaded) == 6 && countInState(sync, TransferState::Downloaded) == 6;
    }));
    EXPECT_EQ(readFile(sync[3]->localPath()), "sync 3");
    ASSERT_TRUE(waitFor([&] { return drive->activedownloadCount == 0 && drive->syncActivedownloadCount == 0; }));
    // The sync queue empties once every sync download has finished.
    EXPECT_TRUE(drive->syncdownloadArray.empty());
}

TEST_F(TransferQueueTest, LimitPauseResumeAndCancelOfWaitingDownloads)
{
    DriveItemList items;
    for (int i = 0; i < 4; ++i) {
        const std::string path = "/Q/q" + std::to_string(i) + ".txt";
        service->addFileWithContent(path, "content " + std::to_string(i));
        items.push_back(cloudItem(path));
    }
    // The new limit is passed on to the downloader, whose maximum now reads 2.
    drive->setDownloadCount(2);
    EXPECT_EQ(drive->downLoader()->downloadMaxCount(), 2);
    service->holdTransfers(true);
    drive->downloadItems(items);
    // With the limit at 2, only the first two items reach the service and the other two wait.
    ASSERT_TRUE(waitFor([&] { return service->heldTransferCount() == 2; }));
    EXPECT_EQ(drive->activedownloadCount, 2);
    ASSERT_EQ(items[2]->state(), TransferState::DownloadWaiting);
    ASSERT_EQ(items[3]->state(), TransferState::DownloadWaiting);

    // A waiting item that is cancelled leaves the queue; no running slot moves.
    drive->cancelDownloadItem(items[3]);
    // The queue shrinks from four to three while the running count stays at 2.
    EXPECT_EQ(drive->downloadArray.size(), 3u);
    EXPECT_EQ(drive->activedownloadCount, 2);
    ASSERT_TRUE(waitForState(items[3], TransferState::DownloadCancelled));

    // Paused before it started, then resumed: it waits again, listed once.
    drive->pauseDownloadItem(items[2]);
    ASSERT_TRUE(waitForState(items[2], TransferState::DownloadPaused));
    drive->resumeDownloadItem(items[2]);
    EXPECT_EQ(items[2]->state(), TransferState::DownloadWaiting);
    // Processing events lets any queued re-add run, so a count of 1 shows the resume did not list
    // the item twice.
    QCoreApplication::processEvents();
    EXPECT_EQ(std::count(drive->downloadArray.begin(), drive->downloadArray.end(), items[2]), 1);

    service->holdTransfers(false);
    ASSERT_TRUE(waitFor([&] { return countInState(items, TransferState::Downloaded) == 3; }));
    // Resuming did not push the running count past the limit of 2.
    EXPECT_EQ(service->peakConcurrentDownloads(), 2);
    EXPECT_EQ(items[3]->state(), TransferState::DownloadCancelled);
    // The cancelled item never got a local file or a download request.
    EXPECT_FALSE(QFileInfo::exists(downloadDir + "/q3.txt"));
    const auto paths = downloadedPaths();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/Q/q3.txt"), 0);
    ASSERT_TRUE(waitFor([&] { return drive->activedownloadCount == 0 && drive->downloadArray.empty(); }));
}

TEST_F(TransferQueueTest, TwoItemsOfOneNameAreNumberedAgainstEachOther)
{
    service->addFileWithContent("/A/report.pdf", "first");
    service->addFileWithContent("/B/report.pdf", "second");
    service->addFileWithContent("/B/notes", "third");
    service->addFileWithContent("/C/notes", "fourth");
    const DriveItemList items{cloudItem("/A/report.pdf"), cloudItem("/B/report.pdf"), cloudItem("/B/notes"),
                              cloudItem("/C/notes")};
    // Local paths are set when the items are queued, before any file exists. The second item of a
    // name gets "(1)" before its extension, or at the end when it has none.
    drive->downloadItems(items);
    EXPECT_EQ(items[0]->localPath(), downloadDir + "/report.pdf");
    EXPECT_EQ(items[1]->localPath(), downloadDir + "/report(1).pdf");
    EXPECT_EQ(items[2]->localPath(), downloadDir + "/notes");
    EXPECT_EQ(items[3]->localPath(), downloadDir + "/notes(1)");
    ASSERT_TRUE(waitFor([&] { return countInState(items, TransferState::Downloaded) == 4; }));
    EXPECT_EQ(readFile(downloadDir + "/report.pdf"), "first");
    EXPECT_EQ(readFile(downloadDir + "/report(1).pdf"), "second");
    EXPECT_EQ(readFile(downloadDir + "/notes(1)"), "fourth");
}

TEST_F(TransferQueueTest, DiskFullFailsTheItemAndPausesTheOtherUserDownloads)
{
    // 512 KiB files at a 20 ms pace keep the downloads running when the fault hits.
    const size_t size = 512 * 1024;
    DriveItemList items;
    for (int i = 0; i < 3; ++i) {
        const std::string path = "/Full/f" + std::to_string(i) + ".bin";
        service->addFileWithContent(path, randomBytes(size, quint32(40 + i)));
        items.push_back(cloudItem(path));
    }
    service->setDownloadPace(std::chrono::milliseconds(20));
    const QString failing = downloadDir + "/f1.bin";
    // The partial file is the final path with a ".kwp-downloading" suffix.
    const QString firstPartial = downloadDir + "/f0.bin.kwp-downloading";
    // The disk fills once the first file has some bytes, so that it has something to continue from.
    DownLoader::setWriteFaultForTesting([failing, firstPartial](const QString& partialPath) {
        return partialPath.startsWith(failing) && QFileInfo(firstPartial).size() > 0 ? ENOSPC : 0;
    });
    drive->downloadItems(items);

    // Only the item that hit the fault fails, with the ENOSPC code; the other user downloads are
    // paused, not failed, so they can resume.
    ASSERT_TRUE(waitForState(items[1], TransferState::DownloadFailed));
    ASSERT_TRUE(items[1]->error());
    EXPECT_EQ(items[1]->error()->code(), ENOSPC);
    ASSERT_TRUE(waitForState(items[0], TransferState::DownloadPaused));
    ASSERT_TRUE(waitForState(items[2], TransferState::DownloadPaused));
    // Every slot comes back: the paused and the failed requests have ended.
    ASSERT_TRUE(waitFor([&] { return drive->activedownloadCount == 0; }));
    // The partial size is recorded so the resume request can be checked against it.
    const qint64 kept = QFileInfo(firstPartial).size();
    EXPECT_GT(kept, 0);

    // With space again, a resume continues from the partial file.
    DownLoader::setWriteFaultForTesting({});
    service->setDownloadPace(std::chrono::milliseconds(0));
    drive->resumeDownloadItem(items[0]);
    ASSERT_TRUE(waitForState(items[0], TransferState::Downloaded));
    EXPECT_EQ(readFile(downloadDir + "/f0.bin"), bytesOf(*service->fileContent("/Full/f0.bin")));
    const auto requests = cloud.requestsTo(fakecloud::DropboxService::contentPath("2/files/download"));
    ASSERT_FALSE(requests.empty());
    // The resume asks for the rest of the file through a Range header; a kept size of 65536 would
    // give "bytes=65536-".
    EXPECT_EQ(requests.back().header("range"), "bytes=" + std::to_string(kept) + "-");
}

TEST_F(TransferQueueTest, UploadQueueCancelAllPauseAndSyncSlots)
{
    DriveItemList user;
    for (int i = 0; i < 6; ++i) {
        const QString path = localDir + "/up" + QString::number(i) + ".txt";
        writeFile(path, "upload " + std::to_string(i));
        user.push_back(localItem(path, "/Up"));
    }
    const QString syncPath = localDir + "/sync.txt";
    writeFile(syncPath, "sync upload");
    auto syncItem = localItem(syncPath, "/Up");
    syncItem->setIsSync(true);

    service->holdTransfers(true);
    drive->uploadItems(user);
    drive->uploadItems({syncItem});
    // Six held requests are five user uploads (the limit) plus the sync upload in its own slot;
    // the sixth user upload waits.
    ASSERT_TRUE(waitFor([&] { return service->heldTransferCount() == 6; }));
    EXPECT_EQ(drive->activeUploadCount, 5);
    EXPECT_EQ(drive->syncActiveUploadCount, 1);
    EXPECT_EQ(user[5]->state(), TransferState::UploadWaiting);

    // Uploads cannot be paused: nothing changes.
    drive->pauseUploadItem(user[0]);
    drive->pauseAllUploadItems();
    QCoreApplication::processEvents();
    // The item is still Uploading, so the pause calls changed nothing.
    EXPECT_EQ(user[0]->state(), TransferState::Uploading);

    // The order in which the user uploads are cancelled: the last queued first.
    std::vector<int> order;
    std::vector<DownLoadAndUploadItem::ObservationToken> tokens;
    for (int i = 0; i < 6; ++i) {
        // Each observer records its item's index when it first sees UploadCancelled.
        tokens.push_back(user[size_t(i)]->addObserver(ItemKey::state, [&order, i](DownLoadAndUploadItem&, const QString&,
                                                                                   const QVariant& value) {
            if (TransferState(value.toULongLong()) == TransferState::UploadCancelled)
                order.push_back(i);
        }));
    }
    drive->cancelAllUploadItems();
    ASSERT_TRUE(waitFor([&] { return countInState(user, TransferState::UploadCancelled) == 6; }));
    EXPECT_EQ(order, (std::vector<int>{5, 4, 3, 2, 1, 0}));
    // The observers capture the local order vector by reference, so they are removed while it
    // still exists.
    for (int i = 0; i < 6; ++i)
        user[size_t(i)]->removeObserver(tokens[size_t(i)]);
    EXPECT_TRUE(drive->uploadArray.empty());
    // Cancelling all user uploads leaves the sync upload running.
    EXPECT_EQ(syncItem->state(), TransferState::Uploading);

    service->holdTransfers(false);
    ASSERT_TRUE(waitForState(syncItem, TransferState::Uploaded));
    EXPECT_EQ(service->fileContent("/Up/sync.txt"), "sync upload");
    // The cancelled uploads give their slots back once their session replies come in.
    ASSERT_TRUE(waitFor([&] { return drive->activeUploadCount == 0 && drive->syncActiveUploadCount == 0; }));
    // No cancelled upload left a file at the service.
    EXPECT_FALSE(service->entryAt("/Up/up0.txt"));
    EXPECT_EQ(countInState(user, TransferState::UploadCancelled), 6);
}

TEST_F(TransferQueueTest, CopyToAnotherDriveStartsWithThisDrivesDownloadQueue)
{
    service->addFileWithContent("/From/copy.txt", "copied between drives");
    auto target = std::make_shared<Dropbox>();
    // The target is a second drive, set up by the fixture's prepare with an expiry an hour ahead.
    prepare(*target, driveID, "pt-dropbox", QDateTime::currentDateTimeUtc().addSecs(3600));
    auto item = cloudItem("/From/copy.txt");
    item->setUploadParent("/To");
    // Records one copy task that refers weakly to both drives and queues the download half on this
    // drive.
    drive->toDrive(target, item);
    const auto& tasks = drive->driveTodrive()->taskDic();
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks.begin()->sourceDrive.lock(), drive);
    EXPECT_EQ(tasks.begin()->targetDrive.lock(), target);
    EXPECT_EQ(drive->downloadArray.size(), 1u);
    // Waits for the download half to finish, or for any final state, so that a failure ends the
    // wait early.
    ASSERT_TRUE(waitFor([&] { return item->state() == TransferState::Downloaded || isFinalTransferState(item->state()); }));
    EXPECT_EQ(readFile(downloadDir + "/copy.txt"), "copied between drives");
    // The upload half still finds its target after the download address was filled in.
    ASSERT_TRUE(waitFor([&] { return isFinalTransferState(item->state()); }));
    // The copy ends Uploaded, with the downloaded bytes now at the target path.
    EXPECT_EQ(item->state(), TransferState::Uploaded);
    EXPECT_EQ(service->fileContent("/To/copy.txt"), std::optional<std::string>("copied between drives"));
}

TEST_F(TransferQueueTest, CancellingACopyThatWaitsForASlotTakesItOutOfTheQueue)
{
    service->addFileWithContent("/From/busy.txt", "holds the only slot");
    service->addFileWithContent("/From/copy.txt", "never copied");
    auto target = std::make_shared<Dropbox>();
    prepare(*target, driveID, "pt-dropbox", QDateTime::currentDateTimeUtc().addSecs(3600));
    // With a single slot held by busy, the copy's download half has to wait.
    drive->setDownloadCount(1);
    service->holdTransfers(true);
    auto busy = cloudItem("/From/busy.txt");
    drive->downloadItems({busy});
    ASSERT_TRUE(waitFor([&] { return service->heldTransferCount() == 1; }));

    auto copy = cloudItem("/From/copy.txt");
    copy->setUploadParent("/To");
    drive->toDrive(target, copy);
    ASSERT_EQ(drive->downloadArray.size(), 2u);
    EXPECT_EQ(copy->state(), TransferState::DownloadWaiting);

    // Cancelling the waiting copy removes it from the download queue and marks it
    // DownloadCancelled.
    drive->cancelDriveToDriveItem(copy);
    ASSERT_TRUE(waitFor([&] { return copy->state() == TransferState::DownloadCancelled; }));
    EXPECT_EQ(drive->downloadArray.size(), 1u);

    // The freed slot goes to nobody else: the cancelled copy never starts.
    service->holdTransfers(false);
    ASSERT_TRUE(waitForState(busy, TransferState::Downloaded));
    ASSERT_TRUE(waitFor([&] { return drive->downloadArray.empty(); }));
    // Waits 200 ms after the queue empties to show the cancelled copy is never started late.
    QTest::qWait(200);
    EXPECT_EQ(copy->state(), TransferState::DownloadCancelled);
    // Only busy was requested, and nothing reached the target folder.
    EXPECT_EQ(downloadedPaths(), std::vector<QString>{"/From/busy.txt"});
    EXPECT_FALSE(service->entryAt("/To/copy.txt"));
}
