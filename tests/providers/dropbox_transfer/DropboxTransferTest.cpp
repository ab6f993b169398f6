// The Dropbox drive's downloads and chunked uploads against the emulated content host.
#include "../../CloudAPI/scheduling/SchedulingTestSupport.h"

#include "CloudAPI/transfer/TransferPaths.h"
#include "core/LocalizedText.h"

#include <httplib.h>

#include <unistd.h>

namespace {

// Usage hits of one category.
std::vector<fakecloud::RecordedRequest> hitsOf(const fakecloud::FakeCloud& cloud, const std::string& category)
{
    std::vector<fakecloud::RecordedRequest> out;
    for (const auto& hit : cloud.requestsTo("/analytics/collect")) {
        if (hit.param("ec") == category)
            out.push_back(hit);
    }
    return out;
}

} // namespace

class DropboxTransferTest : public TransferQueueTest {
protected:
    std::vector<fakecloud::DropboxService::SessionCall> callsOf(const std::string& session) const
    {
        std::vector<fakecloud::DropboxService::SessionCall> out;
        for (const auto& call : service->sessionCalls()) {
            if (call.sessionId == session)
                out.push_back(call);
        }
        return out;
    }
    std::vector<QJsonObject> argumentsTo(const std::string& route) const
    {
        std::vector<QJsonObject> out;
        for (const auto& request : cloud.requestsTo(fakecloud::DropboxService::contentPath(route)))
            out.push_back(json(request.header("dropbox-api-arg")));
        return out;
    }
};

TEST_F(DropboxTransferTest, DownloadIsOnePostNamingTheItem)
{
    const std::string bytes = randomBytes(200000, 5);
    const std::string id = service->addFileWithContent("/Docs/report.txt", bytes);
    const std::string odd = "/Docs/\xC3\x9C" "ber \"quoted\".txt";
    service->addFileWithContent(odd, "odd name");

    // By id, as the listing hands it over: sent unchanged.
    auto byID = cloudItem("/Docs/report.txt");
    byID->setItemIDOrPath(QString::fromStdString(id));
    auto byPath = cloudItem(odd);
    drive->downloadItems({byID, byPath});
    ASSERT_TRUE(waitForState(byID, TransferState::Downloaded));
    ASSERT_TRUE(waitForState(byPath, TransferState::Downloaded));
    EXPECT_EQ(readFile(downloadDir + "/report.txt"), bytesOf(bytes));
    EXPECT_EQ(readFile(byPath->localPath()), "odd name");
    EXPECT_EQ(QFileInfo(byPath->localPath()).fileName(), QString::fromUtf8("\xC3\x9C" "ber \"quoted\".txt"));

    const auto requests = cloud.requestsTo(fakecloud::DropboxService::contentPath("2/files/download"));
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.header("authorization"), "Bearer pt-dropbox");
        EXPECT_EQ(request.header("content-type"), "application/octet-stream");
        EXPECT_TRUE(request.header("range").empty());
        // The argument header is ASCII JSON whatever the name holds.
        for (const unsigned char c : request.header("dropbox-api-arg"))
            EXPECT_LT(c, 0x7F);
    }
    std::set<QString> sent;
    for (const auto& request : requests)
        sent.insert(json(request.header("dropbox-api-arg")).value("path").toString());
    EXPECT_EQ(sent, (std::set<QString>{QString::fromStdString(id), QString::fromStdString(odd)}));
    EXPECT_EQ(byID->urlString(), QString::fromStdString(cloud.baseUrl()) + "/dropbox-content/2/files/download");
    EXPECT_EQ(byID->httpMethod(), "POST");

    ASSERT_TRUE(waitFor([&] { return hitsOf(cloud, "Download").size() == 2; }));
    const auto hit = hitsOf(cloud, "Download").front();
    EXPECT_EQ(hit.param("ea"), "Download File");
    EXPECT_EQ(hit.param("el").rfind("Success---Type:txt---Size:", 0), 0u) << hit.param("el");
    EXPECT_EQ(hit.param("cd2"), "dropbox");
    ASSERT_TRUE(waitFor([&] { return drive->activedownloadCount == 0; }));
}

TEST_F(DropboxTransferTest, FolderOfFiftyFilesDownloadsFiveAtATime)
{
    for (int i = 0; i < 50; ++i)
        service->addFileWithContent("/Fifty/f" + std::to_string(i) + ".txt", "file number " + std::to_string(i));
    service->holdTransfers(true);
    auto folder = cloudItem("/Fifty", true);
    drive->downloadItems({folder});
    ASSERT_TRUE(waitFor([&] { return service->heldTransferCount() == 5; }));
    EXPECT_EQ(drive->activedownloadCount, 5);
    EXPECT_EQ(countInState(folder->childArray(), TransferState::Downloading), 5);
    EXPECT_EQ(countInState(folder->childArray(), TransferState::DownloadWaiting), 45);
    EXPECT_EQ(drive->downloadArray.size(), 50u);

    service->holdTransfers(false);
    ASSERT_TRUE(waitForState(folder, TransferState::Downloaded, 90000));
    EXPECT_EQ(service->peakConcurrentDownloads(), 5);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(readFile(downloadDir + "/Fifty/f" + QString::number(i) + ".txt"),
                  QByteArray("file number ") + QByteArray::number(i));
    ASSERT_TRUE(waitFor([&] { return drive->activedownloadCount == 0 && drive->downloadArray.empty(); }));
    ASSERT_TRUE(waitFor([&] { return hitsOf(cloud, "Download").size() == 1; }));
    EXPECT_EQ(hitsOf(cloud, "Download")[0].param("ea"), "Download Folder");
    EXPECT_NE(hitsOf(cloud, "Download")[0].param("el").find("SuccessCount:50---TotalCount:50"), std::string::npos);
}

TEST_F(DropboxTransferTest, ListingEntriesKeepOnlyTheKeysTheServiceGave)
{
    const QVariantMap listing{
        {"entries",
         QVariantList{QVariantMap{{".tag", "folder"}, {"name", "A"}, {"id", "id:1"}, {"path_display", "/A"},
                                  {"path_lower", "/a"}},
                      QVariantMap{{".tag", "file"}, {"name", "b.txt"}, {"id", "id:2"}, {"path_display", "/b.txt"},
                                  {"size", 12}, {"rev", "x"}}}}};
    const QVariantList entries = drive->parseListDic(listing);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].toMap(), (QVariantMap{{"folder", "folder"}, {"name", "A"}, {"id", "id:1"}, {"parent", "/A"}}));
    EXPECT_EQ(entries[1].toMap(), (QVariantMap{{"folder", "file"}, {"name", "b.txt"}, {"id", "id:2"},
                                               {"parent", "/b.txt"}, {"size", 12}}));
    EXPECT_TRUE(drive->parseListDic({}).isEmpty());
}

TEST_F(DropboxTransferTest, UploadSendsTenMebibyteChunksAtTheExactOffsets)
{
    struct Case {
        qint64 size;
        const char* fileName;
        const char* parent;
        const char* committed;
        std::vector<std::pair<const char*, qint64>> chunks;  // route and offset after the start
    };
    const Case cases[] = {
        {25 * MiB, "big.bin", "0", "/big.bin",
         {{"append_v2", 0}, {"append_v2", 10 * MiB}, {"finish", 20 * MiB}}},
        {20 * MiB, "even.bin", "/2020", "/2020/even.bin", {{"append_v2", 0}, {"finish", 10 * MiB}}},
        {10 * MiB, "ten.bin", "/2020", "/2020/ten.bin", {{"finish", 0}}},
        {3, "a:b?.txt", "0", "/ab.txt", {{"finish", 0}}},
        {0, "empty.txt", "/2020", "/2020/empty.txt", {{"finish", 0}}},
    };
    quint32 seed = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        const std::string bytes = randomBytes(size_t(c.size), seed++);
        const QString path = localDir + "/" + QString::number(seed);
        writeFile(path, bytes);
        auto item = localItem(path, c.parent);
        item->setFileName(c.fileName);
        const size_t before = service->sessionCalls().size();
        drive->uploadItems({item});
        ASSERT_TRUE(waitFor([&] { return isFinalTransferState(item->state()); }, 120000));
        ASSERT_EQ(item->state(), TransferState::Uploaded);

        const auto all = service->sessionCalls();
        ASSERT_EQ(all.size(), before + 1 + c.chunks.size());
        const std::string session = all[before].sessionId;
        EXPECT_EQ(all[before].route, "start");
        EXPECT_EQ(all[before].size, 0u);
        qint64 sent = 0;
        for (size_t i = 0; i < c.chunks.size(); ++i) {
            const auto& call = all[before + 1 + i];
            EXPECT_EQ(call.route, c.chunks[i].first);
            EXPECT_EQ(call.sessionId, session);
            EXPECT_EQ(call.offset, c.chunks[i].second);
            EXPECT_EQ(qint64(call.offset), sent);
            sent += qint64(call.size);
            EXPECT_LE(call.size, size_t(10 * MiB));
        }
        EXPECT_EQ(sent, c.size);
        EXPECT_EQ(service->fileContent(c.committed), bytes);
        const auto entry = service->entryAt(c.committed);
        ASSERT_TRUE(entry);
        EXPECT_EQ(item->itemIDOrPath(), QString::fromStdString(entry->id));
        EXPECT_EQ(item->filePath(), QString::fromUtf8(c.committed));
        EXPECT_EQ(item->fileSize(), c.size);
        EXPECT_EQ(item->currentTotalSize(), c.size);
        ASSERT_TRUE(waitFor([&] { return drive->activeUploadCount == 0 && drive->uploadArray.empty(); }));
    }
    EXPECT_EQ(service->openSessionCount(), 0u);
    ASSERT_TRUE(waitFor([&] { return hitsOf(cloud, "Upload").size() == 5; }));
    for (const auto& hit : hitsOf(cloud, "Upload")) {
        EXPECT_EQ(hit.param("ea"), "Upload File");
        EXPECT_EQ(hit.param("el").rfind("Success---", 0), 0u);
    }
}

TEST_F(DropboxTransferTest, UploadsThatCannotGoOnFailAndFreeTheirSlot)
{
    struct Case {
        const char* name;
        qint64 size;
        std::function<void(const QString& path)> prepare;
    };
    const std::string start = fakecloud::DropboxService::contentPath("2/files/upload_session/start");
    const std::string append = fakecloud::DropboxService::contentPath("2/files/upload_session/append_v2");
    std::vector<Case> cases = {
        {"missing file", 10, [](const QString& path) { QFile::remove(path); }},
        {"folder instead of a file", 10,
         [](const QString& path) {
             QFile::remove(path);
             QDir().mkpath(path);
         }},
        // Refusals no retry undoes (a server error is sent again).
        {"start refused", 10,
         [&](const QString&) {
             cloud.injectFault("POST", start, fakecloud::Fault{400, "Error in call to API function", "text/plain"});
         }},
        {"failed append", 10 * MiB + 1,
         [&](const QString&) {
             cloud.injectFault("POST", append, fakecloud::Fault{400, "Error in call to API function", "text/plain"});
         }},
        {"storage full on append", 10 * MiB + 1,
         [&](const QString&) { cloud.injectFault("POST", append, fakecloud::DropboxService::storageFullFault(1)); }},
    };
    if (::geteuid() != 0) {
        cases.push_back({"unreadable file", 10, [](const QString& path) {
                             QFile(path).setPermissions(QFileDevice::Permissions());
                         }});
    }
    // Last: it replaces the service's start call for good.
    cases.push_back({"no session id", 10, [&](const QString&) {
                         cloud.route("POST", start, [](const httplib::Request&, httplib::Response& res) {
                             res.set_content(R"({"unexpected": true})", "application/json");
                         });
                     }});
    std::vector<const void*> quotaNotices;
    observers.add(DriveNotification::StorageQuotaExceeded,
                  [&quotaNotices](const Notification& n) { quotaNotices.push_back(n.sender); });

    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = localDir + "/fail" + QString::number(index++) + ".bin";
        writeFile(path, randomBytes(size_t(c.size), quint32(index)));
        c.prepare(path);
        const size_t finishesBefore = argumentsTo("2/files/upload_session/finish").size();
        auto item = localItem(path, "/Failed");
        drive->uploadItems({item});
        ASSERT_TRUE(waitFor([&] { return isFinalTransferState(item->state()); }));
        EXPECT_EQ(item->state(), TransferState::UploadFailed);
        ASSERT_TRUE(waitFor([&] { return drive->activeUploadCount == 0 && drive->uploadArray.empty(); }));
        QTest::qWait(100);
        EXPECT_EQ(drive->activeUploadCount, 0);
        EXPECT_EQ(argumentsTo("2/files/upload_session/finish").size(), finishesBefore);
        EXPECT_FALSE(service->entryAt("/Failed/" + QFileInfo(path).fileName().toStdString()));
        cloud.clearFaults();
    }
    EXPECT_EQ(quotaNotices.size(), 1u);
    ASSERT_TRUE(waitFor([&] { return hitsOf(cloud, "Upload").size() >= cases.size(); }));
    for (const auto& hit : hitsOf(cloud, "Upload")) {
        EXPECT_EQ(hit.param("ea"), "Upload File");
        EXPECT_EQ(hit.param("el").rfind("Failed---", 0), 0u);
    }
}

TEST_F(DropboxTransferTest, AnUploadOntoATakenNameNamesTheClashOnTheFailedRow)
{
    // Small and chunked: both end with a finish that neither overwrites nor renames.
    const qint64 sizes[] = {12, 10 * MiB + 1};
    int seed = 40;
    for (const qint64 size : sizes) {
        SCOPED_TRACE(size);
        const QString name = QStringLiteral("plan%1.txt").arg(size);
        const std::string taken = "/Taken/" + name.toStdString();
        service->addFileWithContent(taken, "kept");
        const QString path = localDir + u'/' + name;
        writeFile(path, randomBytes(size_t(size), quint32(seed++)));
        auto item = localItem(path, "/Taken");
        drive->uploadItems({item});
        ASSERT_TRUE(waitFor([&] { return isFinalTransferState(item->state()); }));
        EXPECT_EQ(item->state(), TransferState::UploadFailed);
        EXPECT_EQ(item->failureReason(), LocalizedText("TransferControl_NameTakenTxt").replace("%@", name));
        EXPECT_EQ(service->fileContent(taken), "kept");
        ASSERT_TRUE(waitFor([&] { return drive->activeUploadCount == 0; }));
    }
}

TEST_F(DropboxTransferTest, CancelDuringAChunkFreesOneSlot)
{
    drive->setUploadCount(1);
    DriveItemList items;
    const std::string big = randomBytes(size_t(25 * MiB), 77);
    writeFile(localDir + "/big.bin", big);
    items.push_back(localItem(localDir + "/big.bin", "/C"));
    for (int i = 0; i < 2; ++i) {
        const QString path = localDir + "/small" + QString::number(i) + ".txt";
        writeFile(path, "small " + std::to_string(i));
        items.push_back(localItem(path, "/C"));
    }
    // The first append stays in flight long enough to be cancelled.
    fakecloud::Fault slow;
    slow.passThrough = true;
    slow.delay = std::chrono::seconds(5);
    const std::string append = fakecloud::DropboxService::contentPath("2/files/upload_session/append_v2");
    cloud.injectFault("POST", append, slow);

    drive->uploadItems(items);
    ASSERT_TRUE(waitFor([&] { return cloud.requestsTo(append).size() == 1; }));
    EXPECT_EQ(items[0]->state(), TransferState::Uploading);
    EXPECT_EQ(items[1]->state(), TransferState::UploadWaiting);
    EXPECT_EQ(drive->activeUploadCount, 1);
    drive->cancelUploadItem(items[0]);
    EXPECT_EQ(items[0]->state(), TransferState::UploadCancelled);

    // One slot at a time: the waiting uploads run one after the other.
    int mostAtOnce = 0;
    ASSERT_TRUE(waitFor([&] {
        mostAtOnce = std::max(mostAtOnce, countInState(items, TransferState::Uploading));
        return items[1]->state() == TransferState::Uploaded && items[2]->state() == TransferState::Uploaded;
    }));
    EXPECT_EQ(mostAtOnce, 1);
    EXPECT_EQ(items[0]->state(), TransferState::UploadCancelled);
    ASSERT_TRUE(waitFor([&] { return drive->activeUploadCount == 0 && drive->uploadArray.empty(); }));
    EXPECT_EQ(service->fileContent("/C/small1.txt"), "small 1");
    EXPECT_FALSE(service->entryAt("/C/big.bin"));
    // No further chunk of the cancelled file went out.
    EXPECT_EQ(cloud.requestsTo(append).size(), 1u);
    EXPECT_EQ(argumentsTo("2/files/upload_session/finish").size(), 2u);
}

// A busy content host (429, 5xx with Retry-After) is asked again with the drive's retry
// policy; a refusal no retry mends still fails at once.
TEST_F(DropboxTransferTest, ADownloadTheServiceIsTooBusyForIsAskedAgain)
{
    const std::string download = fakecloud::DropboxService::contentPath("2/files/download");
    const std::string bytes = randomBytes(300000, 11);
    service->addFileWithContent("/Busy/file.bin", bytes);
    auto item = cloudItem("/Busy/file.bin");
    cloud.injectFault("POST", download, fakecloud::Fault{.status = 429, .body = R"({"error_summary": "too_many_requests/"})",
                                                         .count = 1, .headers = {{"Retry-After", "0"}}});
    cloud.injectFault("POST", download, fakecloud::Fault{.status = 503, .count = 1, .headers = {{"Retry-After", "0"}}});
    drive->downloadItems({item});
    ASSERT_TRUE(waitForState(item, TransferState::Downloaded));
    EXPECT_EQ(readFile(item->localPath()), bytesOf(bytes));
    EXPECT_EQ(cloud.requestsTo(download).size(), 3u);
    ASSERT_TRUE(waitFor([&] { return drive->activedownloadCount == 0 && drive->downloadArray.empty(); }));

    // Not found is no busy service: one request, and the item fails.
    auto missing = cloudItem("/Busy/none.bin");
    const size_t before = cloud.requestsTo(download).size();
    drive->downloadItems({missing});
    ASSERT_TRUE(waitForState(missing, TransferState::DownloadFailed));
    EXPECT_EQ(cloud.requestsTo(download).size(), before + 1);
}

// The finish of an upload committed the file but its reply never came back: the file's
// record at the target says the upload is done, and nothing is uploaded twice. A file
// that stood there before, of the same name and size, is not taken for the upload: its
// content hash differs.
TEST_F(DropboxTransferTest, AFinishWhoseReplyWasLostEndsDoneWhenTheFileStandsAtItsTarget)
{
    const std::string finish = fakecloud::DropboxService::contentPath("2/files/upload_session/finish");
    struct Case {
        const char* name;
        bool actsFirst;
        bool olderFile;  // a file of the name and size stands at the target already
        TransferState end;
    };
    const Case cases[] = {
        {"committed, reply lost", true, false, TransferState::Uploaded},
        {"never committed, reply lost", false, false, TransferState::UploadFailed},
        {"never committed, an older file of the name and size there", false, true, TransferState::UploadFailed},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = randomBytes(4000, quint32(20 + index));
        const QString name = "lost" + QString::number(index++) + ".bin";
        const std::string target = "/Lost/" + name.toStdString();
        const std::string older = randomBytes(4000, quint32(60 + index));
        if (c.olderFile)
            service->addFileWithContent(target, older);
        writeFile(localDir + "/" + name, bytes);
        // The finish loses its reply, after committing the file or not; a finish that did
        // not commit loses every reply.
        cloud.injectFault("POST", finish, fakecloud::Fault{.count = c.actsFirst ? 1 : 5, .closeWithoutReply = true,
                                                           .afterActing = c.actsFirst});
        auto item = localItem(localDir + "/" + name, "/Lost");
        drive->uploadItems({item});
        ASSERT_TRUE(waitFor([&] { return isFinalTransferState(item->state()); }));
        EXPECT_EQ(item->state(), c.end);
        ASSERT_TRUE(waitFor([&] { return drive->activeUploadCount == 0 && drive->uploadArray.empty(); }));
        const auto entry = service->entryAt(target);
        EXPECT_EQ(bool(entry), c.actsFirst || c.olderFile);
        if (c.actsFirst) {
            EXPECT_EQ(service->fileContent(target), bytes);
        }
        if (c.olderFile) {
            EXPECT_EQ(service->fileContent(target), older);
        }
        EXPECT_FALSE(service->entryAt("/Lost/" + QFileInfo(name).completeBaseName().toStdString() + " (1).bin"));
        cloud.clearFaults();
    }
}

// A gateway that fails after the service made the folder: the new folder is not asked
// for a second time (which would make "name (1)"), and the failure is reported.
TEST_F(DropboxTransferTest, AChangeTheServiceMadeBeforeItsGatewayFailedIsNotSentAgain)
{
    const std::string create = fakecloud::DropboxService::apiPath("2/files/create_folder_v2");
    cloud.injectFault("POST", create, fakecloud::Fault{.status = 502, .body = "Bad Gateway", .contentType = "text/plain",
                                                       .count = 1, .afterActing = true});
    bool failed = false;
    bool succeeded = false;
    drive->createFolder("Made", "", true, [&](const std::shared_ptr<DriveAPIResponse>&) { succeeded = true; },
                        [&](const std::shared_ptr<DriveAPIResponse>&) { failed = true; });
    ASSERT_TRUE(waitFor([&] { return failed || succeeded; }));
    EXPECT_EQ(cloud.requestsTo(create).size(), 1u);
    EXPECT_TRUE(service->entryAt("/Made"));
    EXPECT_FALSE(service->entryAt("/Made (1)"));
}

// Two cloud folders of one name downloaded together into one local folder: each gets a
// local folder of its own (the second numbered), never one shared folder.
TEST_F(DropboxTransferTest, SameNamedFoldersDownloadedTogetherGetFoldersOfTheirOwn)
{
    for (const std::string top : {"/A", "/B", "/C"}) {
        service->addFileWithContent(top + "/Same/only.txt", "from " + top);
        service->addFileWithContent(top + "/Same/" + top.substr(1) + ".txt", top);
    }
    auto a = cloudItem("/A/Same", true);
    auto b = cloudItem("/B/Same", true);
    auto c = cloudItem("/C/Same", true);
    drive->downloadItems({a, b, c});
    for (const auto& folder : {a, b, c})
        ASSERT_TRUE(waitForState(folder, TransferState::Downloaded));
    std::set<QString> folders;
    for (const auto& folder : {a, b, c}) {
        const QString local = folder->localPath();
        folders.insert(local);
        // Each holds its own two files, and only those.
        const QString top = QString::fromStdString(folder->itemIDOrPath().toStdString()).section(u'/', 1, 1);
        EXPECT_EQ(readFile(local + "/only.txt"), ("from /" + top).toUtf8()) << local.toStdString();
        EXPECT_EQ(QDir(local).entryList(QDir::Files).size(), 2) << local.toStdString();
    }
    EXPECT_EQ(folders, (std::set<QString>{downloadDir + "/Same", downloadDir + "/Same(1)", downloadDir + "/Same(2)"}));
}
