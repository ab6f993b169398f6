// Transfers against a Dropbox as strict as the real service, and the road the screens
// take through the manager: downloads that resolve to one local name, a full account,
// a chunk whose reply was lost, a file that changed between two attempts, files that
// must be exported, and destinations named by id.
#include "../../CloudAPI/scheduling/SchedulingTestSupport.h"

#include "providers/dropbox/CLXDropBoxManager.h"
#include "CloudAPI/transfer/TransferPaths.h"
#include "CloudAPI/transfer/TransferText.h"

class DropboxRealTransferTest : public TransferQueueTest {
protected:
    std::vector<QJsonObject> argumentsTo(const std::string& route) const
    {
        std::vector<QJsonObject> out;
        for (const auto& request : cloud.requestsTo(fakecloud::DropboxService::contentPath(route)))
            out.push_back(json(request.header("dropbox-api-arg")));
        return out;
    }
    std::vector<fakecloud::RecordedRequest> downloads() const
    {
        return cloud.requestsTo(fakecloud::DropboxService::contentPath("2/files/download"));
    }
};

TEST_F(DropboxRealTransferTest, TwoFilesOfOneNameFromTwoFoldersArriveSideBySideThroughTheManager)
{
    const std::string first = randomBytes(300000, 21);
    const std::string second = randomBytes(300000, 22);
    const std::string third = randomBytes(1000, 23);
    service->addFileWithContent("/Q1/report.pdf", first);
    service->addFileWithContent("/Q2/report.pdf", second);
    service->addFileWithContent("/Q3/report.pdf", third);
    auto manager = CLXBaseManager::create<CLXDropBoxManager>(drive);

    // Both are in flight at once: neither may grow the other's partial file.
    service->holdTransfers(true);
    auto a = cloudItem("/Q1/report.pdf");
    auto b = cloudItem("/Q2/report.pdf");
    manager->downloadItems({a});
    manager->downloadItems({b});
    // The queue road names the targets at once, before anything is sent.
    EXPECT_EQ(a->localPath(), downloadDir + "/report.pdf");
    EXPECT_EQ(b->localPath(), downloadDir + "/report(1).pdf");
    EXPECT_EQ(b->state(), TransferState::DownloadWaiting);
    // A third handed to the drive's single-item call is numbered when it starts.
    auto c = cloudItem("/Q3/report.pdf");
    manager->downloadItem(c);
    ASSERT_TRUE(waitFor([&] { return service->heldTransferCount() == 3; }));
    EXPECT_EQ(c->localPath(), downloadDir + "/report(2).pdf");
    service->holdTransfers(false);

    for (const auto& item : {a, b, c})
        ASSERT_TRUE(waitForState(item, TransferState::Downloaded));
    EXPECT_EQ(readFile(downloadDir + "/report.pdf"), bytesOf(first));
    EXPECT_EQ(readFile(downloadDir + "/report(1).pdf"), bytesOf(second));
    EXPECT_EQ(readFile(downloadDir + "/report(2).pdf"), bytesOf(third));
    EXPECT_EQ(filesBelow(downloadDir), (QStringList{"report(1).pdf", "report(2).pdf", "report.pdf"}));

    // Done, the names are free again: a new download of the first lands beside them.
    EXPECT_TRUE(TransferPaths::heldDownloadTarget(a.get()).isEmpty());
    auto again = cloudItem("/Q1/report.pdf");
    manager->downloadItems({again});
    EXPECT_EQ(again->localPath(), downloadDir + "/report.pdf");
    ASSERT_TRUE(waitForState(again, TransferState::Downloaded));
    EXPECT_EQ(again->localPath(), downloadDir + "/report(3).pdf");
    EXPECT_EQ(readFile(again->localPath()), bytesOf(first));
}

TEST_F(DropboxRealTransferTest, TheManagersUploadsGoThroughTheDrivesQueue)
{
    const QString path = localDir + "/notes.txt";
    writeFile(path, "notes for the queue");
    auto manager = CLXBaseManager::create<CLXDropBoxManager>(drive);
    auto item = localItem(path, "/Up");
    item->setState(TransferState::UploadFailed);  // a row tried before starts afresh
    std::vector<TransferState> states;
    item->addObserver(ItemKey::state, [&states](DownLoadAndUploadItem&, const QString&, const QVariant& value) {
        states.push_back(TransferState(value.toULongLong()));
    });
    manager->uploadItems({item});
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front(), TransferState::Idle);
    EXPECT_EQ(drive->uploadArray.size(), 1u);
    ASSERT_TRUE(waitForState(item, TransferState::Uploaded));
    EXPECT_EQ(service->fileContent("/Up/notes.txt"), "notes for the queue");
    EXPECT_NE(std::find(states.begin(), states.end(), TransferState::UploadWaiting), states.end());
}

TEST_F(DropboxRealTransferTest, UploadsIntoAFullAccountOrAFolderNamedById)
{
    std::vector<const void*> notices;
    observers.add(DriveNotification::StorageQuotaExceeded,
                  [&notices](const Notification& n) { notices.push_back(n.sender); });
    const QString path = localDir + "/photo.jpg";
    writeFile(path, randomBytes(5000, 31));

    service->setStorageFull(true);
    auto full = localItem(path, "/Photos");
    drive->uploadItems({full});
    ASSERT_TRUE(waitForState(full, TransferState::UploadFailed));
    ASSERT_TRUE(waitFor([&] { return notices.size() == 1; }));
    EXPECT_EQ(notices[0], static_cast<const void*>(drive.get()));
    EXPECT_FALSE(service->entryAt("/Photos/photo.jpg"));
    service->setStorageFull(false);

    // The commit names a path, whatever the destination was called by.
    const std::string folder = service->addFolder("/Albums/2024");
    auto byId = localItem(path, QString::fromStdString(folder));
    drive->uploadItems({byId});
    ASSERT_TRUE(waitForState(byId, TransferState::Uploaded));
    EXPECT_EQ(readFile(path), bytesOf(*service->fileContent("/Albums/2024/photo.jpg")));
    EXPECT_EQ(argumentsTo("2/files/upload_session/finish").back().value("commit").toObject().value("path"),
              "/Albums/2024/photo.jpg");
    EXPECT_EQ(byId->filePath(), "/Albums/2024/photo.jpg");
    EXPECT_EQ(notices.size(), 1u);
}

TEST_F(DropboxRealTransferTest, AnUploadGoesOnAfterTheReplyOfAChunkWasLost)
{
    const std::string bytes = randomBytes(size_t(10 * MiB + 777), 41);
    const QString path = localDir + "/big.bin";
    writeFile(path, bytes);
    // The service takes the first chunk; its reply is cut on the way back.
    fakecloud::Fault lost;
    lost.passThrough = true;
    lost.dropMidBody = true;
    cloud.injectFault("POST", fakecloud::DropboxService::contentPath("2/files/upload_session/append_v2"), lost);
    auto item = localItem(path, "/Big");
    drive->uploadItems({item});
    ASSERT_TRUE(waitForState(item, TransferState::Uploaded, 60000));
    EXPECT_EQ(service->fileContent("/Big/big.bin"), bytes);

    // Sent once more, the chunk meets incorrect_offset; the finish goes from correct_offset.
    const auto appends = argumentsTo("2/files/upload_session/append_v2");
    ASSERT_EQ(appends.size(), 2u);
    EXPECT_EQ(appends[0].value("cursor").toObject().value("offset").toInteger(), 0);
    EXPECT_EQ(appends[1].value("cursor").toObject().value("offset").toInteger(), 0);
    const auto finishes = argumentsTo("2/files/upload_session/finish");
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_EQ(finishes[0].value("cursor").toObject().value("offset").toInteger(), 10 * MiB);
    EXPECT_EQ(service->openSessionCount(), 0u);
    ASSERT_TRUE(waitFor([&] { return drive->activeUploadCount == 0; }));
}

TEST_F(DropboxRealTransferTest, AResumedDownloadOfAChangedFileStartsOverFromZero)
{
    const size_t size = 600 * 1024;
    const std::string before = randomBytes(size, 51);
    const std::string after = randomBytes(size, 52);  // the same size: only the revision tells
    service->addFileWithContent("/Changing/data.bin", before);
    service->setDownloadPace(std::chrono::milliseconds(15));
    auto item = cloudItem("/Changing/data.bin");
    drive->downloadItems({item});
    ASSERT_TRUE(waitFor([&] { return item->currentSize() > 64 * 1024; }));
    drive->pauseDownloadItem(item);
    ASSERT_TRUE(waitForState(item, TransferState::DownloadPaused));
    ASSERT_TRUE(waitFor([&] { return drive->activedownloadCount == 0; }));
    const qint64 partial = QFileInfo(downloadDir + "/data.bin.kwp-downloading").size();
    ASSERT_GT(partial, 0);
    ASSERT_LT(partial, qint64(size));

    service->updateFileContent("/Changing/data.bin", after);
    service->setDownloadPace(std::chrono::milliseconds(0));
    drive->resumeDownloadItem(item);
    ASSERT_TRUE(waitForState(item, TransferState::Downloaded));
    EXPECT_EQ(readFile(downloadDir + "/data.bin"), bytesOf(after));

    const auto requests = downloads();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(requests[0].header("range").empty());
    EXPECT_EQ(requests[1].header("range"), "bytes=" + std::to_string(partial) + "-");
    EXPECT_TRUE(requests[2].header("range").empty());
    EXPECT_FALSE(QFileInfo::exists(downloadDir + "/data.bin.kwp-resume"));
}

TEST_F(DropboxRealTransferTest, FilesThatMustBeExportedFailAtOnceWithoutARequest)
{
    service->addFileWithContent("/Export/doc.gdoc", "exported only");
    service->addFileWithContent("/Export/plain.txt", "plain");
    service->setDownloadable("/Export/doc.gdoc", false);

    // A folder download: the file that cannot come fails, the other arrives, and the
    // folder ends failed with the file it misses counted.
    auto folder = cloudItem("/Export", true);
    drive->downloadItems({folder});
    ASSERT_TRUE(waitForState(folder, TransferState::DownloadFailed));
    EXPECT_EQ(folder->failureReason(), TransferText::missingFilesText(1, 2, true));
    ASSERT_EQ(folder->childArray().size(), 2);
    std::shared_ptr<DownLoadAndUploadItem> exported;
    for (const auto& child : folder->childArray()) {
        if (child->fileName() == "doc.gdoc")
            exported = child;
    }
    ASSERT_TRUE(exported);
    EXPECT_EQ(exported->state(), TransferState::DownloadFailed);
    ASSERT_TRUE(exported->error());
    EXPECT_EQ(exported->error()->domain(), DownLoader::NotDownloadableErrorDomain);
    EXPECT_EQ(readFile(downloadDir + "/Export/plain.txt"), "plain");
    EXPECT_FALSE(QFileInfo::exists(downloadDir + "/Export/doc.gdoc"));
    EXPECT_EQ(downloadedPaths().size(), 1u);
    ASSERT_TRUE(waitFor([&] { return drive->activedownloadCount == 0 && drive->downloadArray.empty(); }));

    // A row of the listing says so too.
    auto manager = CLXBaseManager::create<CLXDropBoxManager>(drive);
    auto row = std::make_shared<CLXDriveModel>();
    manager->createDriveEntity(row, QVariantMap{{".tag", "file"}, {"name", "doc.gdoc"}, {"is_downloadable", false}});
    EXPECT_FALSE(row->isDownloadable());
    auto plain = std::make_shared<CLXDriveModel>();
    manager->createDriveEntity(plain, QVariantMap{{".tag", "file"}, {"name", "plain.txt"}});
    EXPECT_TRUE(plain->isDownloadable());
}
