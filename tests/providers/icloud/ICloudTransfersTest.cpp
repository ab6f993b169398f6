// iCloud Drive downloads and uploads against the emulator's document service: the
// address, content and commit steps, folder walks, the one-at-a-time web calls, and
// what each failing step leaves behind.
#include "ICloudTestSupport.h"
#include "support/TestWait.h"

#include "CloudAPI/model/DownLoadAndUploadItem.h"
#include "CloudAPI/model/TransferState.h"
#include "core/LocalizedText.h"
#include "platform/Dispatch.h"
#include "support/TestBytes.h"

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace {

using Item = std::shared_ptr<DownLoadAndUploadItem>;
using fakecloud::ICloudService;

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString& path, const std::string& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

QString docOf(const std::string& drivewsid)
{
    return QString::fromStdString(drivewsid).section(QStringLiteral("::"), -1);
}

bool ended(const Item& item)
{
    const auto s = item->state();
    return s == TransferState::Downloaded || s == TransferState::DownloadFailed || s == TransferState::Uploaded
        || s == TransferState::UploadFailed;
}

class ICloudTransfers : public ICloudSignedIn {
protected:
    void SetUp() override
    {
        ICloudSignedIn::SetUp();
        if (HasFatalFailure())
            return;
        drive = manager->icloudDrive();
        ASSERT_TRUE(local.isValid());
    }

    // A file of the drive as a transfer item, as the folder view hands it over.
    Item fileItem(const std::string& path, bool isSync = true)
    {
        const auto entry = service->entryAt(kID, path);
        auto item = std::make_shared<DownLoadAndUploadItem>();
        item->setItemIDOrPath(QString::fromStdString(entry ? entry->drivewsid : std::string()));
        item->setDocwsID(docOf(entry ? entry->drivewsid : std::string()));
        item->setZone(QStringLiteral("com.apple.CloudDocs"));
        item->setFileName(QString::fromStdString(entry ? entry->name : std::string()));
        item->setFileSize(entry ? entry->size : 0);
        item->setDownloadPath(local.path());
        item->setIsSync(isSync);
        return item;
    }

    Item folderItem(const std::string& path)
    {
        const auto entry = service->entryAt(kID, path);
        auto item = std::make_shared<DownLoadAndUploadItem>();
        item->setIsFolder(true);
        item->setItemIDOrPath(QString::fromStdString(entry ? entry->drivewsid : "FOLDER::com.apple.CloudDocs::GONE"));
        item->setFileName(QString::fromStdString(entry ? entry->name : path.substr(1)));
        item->setDownloadPath(local.path());
        return item;
    }

    Item uploadItem(const QString& localPath, bool isFolder, bool isSync = true)
    {
        auto item = std::make_shared<DownLoadAndUploadItem>();
        item->setLocalPath(localPath);
        item->setFileName(QFileInfo(localPath).fileName());
        item->setIsFolder(isFolder);
        item->setUploadParent(QStringLiteral("0"));
        item->setUploadDocwsID(QStringLiteral("0"));
        item->setIsSync(isSync);
        return item;
    }

    static bool waitEnded(const std::vector<Item>& items, int ms = testWaitBoundMs())
    {
        return QTest::qWaitFor([&] { return std::all_of(items.begin(), items.end(), ended); }, ms);
    }

    // Replaces the drive service's listing with records given per folder drivewsid;
    // an id not given is answered as the service answers an unknown one.
    void serveListings(std::map<std::string, QJsonArray> items)
    {
        cloud.route("POST", std::string(ICloudService::kDrivePrefix) + "/retrieveItemDetailsInFolders",
                    [items](const httplib::Request& req, httplib::Response& res) {
                        const QJsonArray asked = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).array();
                        const std::string id = asked.first().toObject().value("drivewsid").toString().toStdString();
                        QJsonObject record{{"drivewsid", QString::fromStdString(id)}};
                        if (const auto it = items.find(id); it != items.end()) {
                            record.insert("type", "FOLDER");
                            record.insert("items", it->second);
                        } else {
                            record.insert("status", "ID_INVALID");
                        }
                        res.set_content(QJsonDocument(QJsonArray{record}).toJson().toStdString(), "application/json");
                    });
    }

    std::shared_ptr<iCloudDrive> drive;
    QTemporaryDir local;
};

TEST_F(ICloudTransfers, DataAndPackageFilesArriveByteForByteWithoutCookiesOnTheContentHost)
{
    const std::string report = randomBytes(300 * 1024 + 7, 1);
    const std::string deck = randomBytes(70 * 1024, 2);
    service->addFile(kID, "/Docs/report.pdf", report);
    service->addPackage(kID, "/Docs/Deck.key", deck);
    const Item file = fileItem("/Docs/report.pdf");
    const Item package = fileItem("/Docs/Deck.key");
    drive->downloadItems({file, package});
    ASSERT_TRUE(waitEnded({file, package}));

    EXPECT_EQ(file->state(), TransferState::Downloaded);
    EXPECT_EQ(package->state(), TransferState::Downloaded);
    EXPECT_EQ(readAll(local.filePath("report.pdf")), QByteArray::fromStdString(report));
    EXPECT_EQ(readAll(local.filePath("Deck.key")), QByteArray::fromStdString(deck));
    const auto content = cloud.requestsTo(std::string(ICloudService::kContentPrefix) + "/.*");
    ASSERT_GE(content.size(), 2u);
    for (const auto& request : content)
        EXPECT_TRUE(request.header("cookie").empty() && request.header("authorization").empty());
    EXPECT_TRUE(waitUntil([&] { return drive->syncActivedownloadCount == 0; }));
}

TEST_F(ICloudTransfers, ADownloadCutShortResumesFromItsPartialFileWithRange)
{
    const std::string bytes = randomBytes(400 * 1024, 9);
    service->addFile(kID, "/big.bin", bytes);
    const std::string content = std::string(ICloudService::kContentPrefix) + "/.*";
    cloud.injectFault("GET", content, fakecloud::Fault{.count = 1, .dropMidBody = true, .passThrough = true});
    const Item item = fileItem("/big.bin");
    drive->downloadItems({item});
    ASSERT_TRUE(waitEnded({item}));
    ASSERT_EQ(item->state(), TransferState::DownloadFailed);

    drive->resumeDownloadItem(item);
    ASSERT_TRUE(waitUntil([&] { return item->state() == TransferState::Downloaded; }));
    EXPECT_EQ(readAll(local.filePath("big.bin")), QByteArray::fromStdString(bytes));
    // The one that finished asked only for what the partial file lacked.
    const auto gets = cloud.requestsTo(content);
    ASSERT_GE(gets.size(), 2u);
    EXPECT_EQ(gets.back().header("range").rfind("bytes=", 0), 0u);
    EXPECT_NE(gets.back().header("range"), "bytes=0-");
}

// A file replaced on the service between a cut download and its next attempt: the
// content host names no version, so the partial file of the old bytes is dropped and
// the file comes down whole, whichever way the row goes on.
TEST_F(ICloudTransfers, ADownloadGoingOnAfterTheFileChangedStartsOverOnTheNewVersion)
{
    const std::string content = std::string(ICloudService::kContentPrefix) + "/.*";
    const struct {
        const char* name;
        std::function<void(const Item&)> goOn;
    } roads[] = {
        {"retried from its failed row",
         [&](const Item& item) {
             item->setState(TransferState::Idle);
             manager->downloadItem(item);
         }},
        {"resumed", [&](const Item& item) { manager->resumeDownloadItem(item); }},
    };
    quint32 seed = 40;
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        const std::string path = "/changed" + std::to_string(seed) + ".bin";
        const std::string before = randomBytes(400 * 1024, seed++);
        const std::string after = randomBytes(400 * 1024, seed++);
        service->addFile(kID, path, before);
        cloud.clearFaults();
        cloud.injectFault("GET", content,
                          fakecloud::Fault{.body = {}, .count = 1, .dropMidBody = true, .passThrough = true});
        const Item item = fileItem(path, false);
        manager->downloadItems({item});
        ASSERT_TRUE(waitEnded({item}));
        ASSERT_EQ(item->state(), TransferState::DownloadFailed);
        const qint64 partial = QFileInfo(item->localPath() + ".kwp-downloading").size();
        ASSERT_GT(partial, 0);
        ASSERT_LT(partial, qint64(before.size()));

        ASSERT_TRUE(service->replaceFile(kID, path, after));
        road.goOn(item);
        ASSERT_TRUE(waitUntil([&] { return ended(item) && item->state() != TransferState::DownloadFailed; }));
        EXPECT_EQ(item->state(), TransferState::Downloaded);
        EXPECT_EQ(readAll(item->localPath()), QByteArray::fromStdString(after));
        EXPECT_FALSE(QFileInfo::exists(item->localPath() + ".kwp-downloading"));
    }
}

// A paused file whose start gives up on the drive's worker while a resume comes in:
// the resume is not lost between the two, and the file arrives whole.
TEST_F(ICloudTransfers, AResumeWhileAPausedFileGivesUpItsStartStillDownloadsIt)
{
    const std::string firstBytes = randomBytes(200 * 1024, 61);
    const std::string secondBytes = randomBytes(200 * 1024, 62);
    service->addFile(kID, "/first.bin", firstBytes);
    service->addFile(kID, "/second.bin", secondBytes);
    const Item first = fileItem("/first.bin", false);
    const Item second = fileItem("/second.bin", false);

    // The first file's address call is held, so the second's start waits behind it on
    // the worker; the second is paused meanwhile.
    service->holdDocumentCalls(true);
    manager->downloadItems({first, second});
    ASSERT_TRUE(waitUntil([&] {
        return second->state() == TransferState::Downloading && drive->downloadFileQueue->operationCount() == 2;
    }));
    manager->pauseDownloadItem(second);
    ASSERT_EQ(second->state(), TransferState::DownloadPaused);

    // Once the first has its address, the worker moves to the second and gives up its
    // start. The resume reaches the main thread after that and before anything else.
    bool resumed = false;
    const auto token = first->addObserver(
        ItemKey::state, [&](DownLoadAndUploadItem&, const QString&, const QVariant& value) {
            if (resumed || TransferState(value.toULongLong()) != TransferState::DownloadWaiting)
                return;
            resumed = true;
            Semaphore workerIdle;
            std::thread watcher([&] {
                drive->downloadFileQueue->waitUntilAllOperationsAreFinished();
                workerIdle.signal();
            });
            EXPECT_TRUE(workerIdle.wait(std::chrono::milliseconds(testWaitBoundMs())));
            watcher.join();
            manager->resumeDownloadItem(second);
        });
    const auto unobserve = qScopeGuard([&] { first->removeObserver(token); });
    service->holdDocumentCalls(false);

    ASSERT_TRUE(waitUntil([&] { return ended(first) && ended(second); }));
    EXPECT_TRUE(resumed);
    EXPECT_EQ(first->state(), TransferState::Downloaded);
    EXPECT_EQ(second->state(), TransferState::Downloaded);
    EXPECT_EQ(readAll(first->localPath()), QByteArray::fromStdString(firstBytes));
    EXPECT_EQ(readAll(second->localPath()), QByteArray::fromStdString(secondBytes));
    EXPECT_TRUE(waitUntil([&] { return drive->activedownloadCount == 0 && drive->downloadArray.empty(); }));
}

TEST_F(ICloudTransfers, NestedFolderWithANameClashLandsNumberedWithEveryChildIdentical)
{
    const std::map<std::string, std::string> files{{"/Photos/a.jpg", randomBytes(40000, 3)},
                                                   {"/Photos/2019/b.jpg", randomBytes(52000, 4)},
                                                   {"/Photos/2019/deep/c", randomBytes(900, 5)}};
    for (const auto& [path, bytes] : files)
        service->addFile(kID, path, bytes);
    ASSERT_TRUE(QDir(local.path()).mkdir("Photos"));
    const Item folder = folderItem("/Photos");
    drive->downloadItems({folder});
    ASSERT_TRUE(waitEnded({folder}));

    EXPECT_EQ(folder->state(), TransferState::Downloaded);
    EXPECT_EQ(folder->localPath(), local.filePath("Photos(1)"));
    EXPECT_EQ(folder->childArray().size(), 3);
    for (const auto& [path, bytes] : files)
        EXPECT_EQ(readAll(local.filePath(QString::fromStdString("Photos(1)" + path.substr(7)))),
                  QByteArray::fromStdString(bytes))
            << path;
    EXPECT_TRUE(QDir(local.filePath("Photos")).isEmpty());

    // Into a download folder whose own path holds the folder's name: the download
    // folder leaves the relative paths once, from the front.
    const Item again = folderItem("/Photos");
    again->setDownloadPath(local.filePath("Photos"));
    drive->downloadItems({again});
    ASSERT_TRUE(waitEnded({again}));
    EXPECT_EQ(again->state(), TransferState::Downloaded);
    for (const auto& [path, bytes] : files)
        EXPECT_EQ(readAll(local.filePath(QString::fromStdString("Photos" + path))), QByteArray::fromStdString(bytes))
            << path;
}

TEST_F(ICloudTransfers, EmptyFolderEndsDoneAtFullProgress)
{
    service->addFolder(kID, "/Empty");
    const Item folder = folderItem("/Empty");
    drive->downloadItems({folder});
    ASSERT_TRUE(waitEnded({folder}));
    EXPECT_EQ(folder->state(), TransferState::Downloaded);
    EXPECT_EQ(folder->progress(), 100.0);
    EXPECT_TRUE(QFileInfo(local.filePath("Empty")).isDir());
}

TEST_F(ICloudTransfers, AFailedListingAtAnyDepthFailsTheFolder)
{
    // The top listing refused: the folder fails with the reply's status in its error.
    service->addFile(kID, "/Shot/a.txt", "a");
    cloud.injectFault("POST", std::string(ICloudService::kDrivePrefix) + "/retrieveItemDetailsInFolders",
                      fakecloud::Fault{.status = 500, .body = R"({"message":"listing down"})"});
    const Item refused = folderItem("/Shot");
    drive->downloadItems({refused});
    ASSERT_TRUE(waitEnded({refused}));
    EXPECT_EQ(refused->state(), TransferState::DownloadFailed);
    ASSERT_TRUE(refused->error().has_value());
    EXPECT_EQ(refused->error()->code(), 500);

    // A sub-folder the service no longer knows: the folder fails naming it, never done
    // with that part missing.
    const std::string real = service->addFile(kID, "/Other/real.txt", "real bytes");
    const QJsonObject realRecord{{"drivewsid", QString::fromStdString(real)},
                                 {"docwsid", docOf(real)},
                                 {"zone", "com.apple.CloudDocs"},
                                 {"type", "FILE"},
                                 {"name", "real"},
                                 {"extension", "txt"},
                                 {"size", 10}};
    const QJsonObject gone{{"drivewsid", "FOLDER::com.apple.CloudDocs::GONE"}, {"type", "FOLDER"}, {"name", "Lost"}};
    serveListings({{"FOLDER::com.apple.CloudDocs::MIXED", QJsonArray{realRecord, gone}},
                   {"FOLDER::com.apple.CloudDocs::ONLYGONE", QJsonArray{gone}}});
    auto mixed = folderItem("/Mixed");
    mixed->setItemIDOrPath("FOLDER::com.apple.CloudDocs::MIXED");
    auto onlyGone = folderItem("/OnlyGone");
    onlyGone->setItemIDOrPath("FOLDER::com.apple.CloudDocs::ONLYGONE");
    drive->downloadItems({mixed, onlyGone});
    ASSERT_TRUE(waitEnded({mixed, onlyGone}));

    for (const Item& folder : {mixed, onlyGone}) {
        EXPECT_EQ(folder->state(), TransferState::DownloadFailed);
        EXPECT_EQ(folder->failureReason(), LocalizedText("TransferControl_FolderListFailedTxt").replace("%@", "Lost"));
        EXPECT_LT(folder->progress(), 100.0);
    }
}

TEST_F(ICloudTransfers, NamesFromTheServiceStayInsideTheChosenFolder)
{
    const std::string real = service->addFile(kID, "/x.txt", "inside");
    auto record = [&](const char* name, const char* extension) {
        return QJsonObject{{"drivewsid", QString::fromStdString(real)},
                           {"docwsid", docOf(real)},
                           {"zone", "com.apple.CloudDocs"},
                           {"type", "FILE"},
                           {"name", name},
                           {"extension", extension},
                           {"size", 6}};
    };
    serveListings(
        {{"FOLDER::com.apple.CloudDocs::TOP",
          QJsonArray{
              record("../../escape", "txt"), record("a", "/../../b"),
              QJsonObject{{"drivewsid", "FOLDER::com.apple.CloudDocs::UP"}, {"type", "FOLDER"}, {"name", ".."}}}},
         {"FOLDER::com.apple.CloudDocs::UP", QJsonArray{record("..", "")}}});
    QDir(local.path()).mkdir("chosen");
    auto folder = folderItem("/Top");
    folder->setItemIDOrPath("FOLDER::com.apple.CloudDocs::TOP");
    folder->setFileName("../Top");
    folder->setDownloadPath(local.filePath("chosen"));
    drive->downloadItems({folder});
    ASSERT_TRUE(waitEnded({folder}));

    EXPECT_EQ(folder->state(), TransferState::Downloaded);
    ASSERT_EQ(folder->childArray().size(), 3);
    for (const auto& child : folder->childArray()) {
        EXPECT_EQ(child->state(), TransferState::Downloaded);
        EXPECT_TRUE(child->localPath().startsWith(local.filePath("chosen") + "/")) << child->localPath().toStdString();
        EXPECT_FALSE(child->localPath().contains("/../")) << child->localPath().toStdString();
    }
    // Only the chosen folder was written into.
    EXPECT_EQ(QDir(local.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"chosen"});
}

TEST_F(ICloudTransfers, SyncWalkOfTheRootListsFilesWithTheirDocumentIdsAndFoldersAfterTheirContents)
{
    const std::string readme = service->addFile(kID, "/README", "bare");
    service->addFile(kID, "/Music/song.mp3", "la la");
    DriveItemList walked;
    std::atomic<bool> done{false};
    Dispatch::dispatchGlobal([&] {
        drive->getTargetAllFile(QStringLiteral("0"), QStringLiteral("/"), walked, QString());
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done.load(); }));

    std::vector<std::pair<QString, bool>> order;
    for (const auto& entry : walked)
        order.emplace_back(entry->filePath(), entry->isFolder());
    EXPECT_EQ(
        order,
        (std::vector<std::pair<QString, bool>>{{"/README", false}, {"/Music/song.mp3", false}, {"/Music", true}}));
    EXPECT_EQ(walked[0]->fileName(), "README");
    EXPECT_EQ(walked[0]->docwsID(), docOf(readme));
    EXPECT_EQ(walked[0]->zone(), "com.apple.CloudDocs");
    EXPECT_EQ(walked[1]->fileName(), "song.mp3");
    EXPECT_EQ(walked[2]->itemIDOrPath(), QString::fromStdString(service->entryAt(kID, "/Music")->drivewsid));
}

TEST_F(ICloudTransfers, RootFileAndFolderTreeGoUpSkippingDSStore)
{
    const std::string rootBytes = randomBytes(120000, 6);
    const std::string aBytes = randomBytes(33000, 7);
    const std::string bBytes = randomBytes(5, 8);
    ASSERT_TRUE(writeFile(local.filePath("r.txt"), rootBytes));
    ASSERT_TRUE(writeFile(local.filePath("Trip/a.txt"), aBytes));
    ASSERT_TRUE(writeFile(local.filePath("Trip/.DS_Store"), "finder"));
    ASSERT_TRUE(writeFile(local.filePath("Trip/notes.DS_Store.txt"), "finder too"));
    ASSERT_TRUE(writeFile(local.filePath("Trip/sub/b.bin"), bBytes));
    const Item file = uploadItem(local.filePath("r.txt"), false);
    const Item folder = uploadItem(local.filePath("Trip"), true, false);
    drive->uploadItems({file, folder});
    ASSERT_TRUE(waitEnded({file, folder}));

    EXPECT_EQ(file->state(), TransferState::Uploaded);
    EXPECT_TRUE(file->itemIDOrPath().startsWith("FILE::com.apple.CloudDocs::"));
    EXPECT_EQ(service->contentAt(kID, "/r.txt"), rootBytes);
    EXPECT_EQ(folder->state(), TransferState::Uploaded);
    EXPECT_EQ(folder->childArray().size(), 2);
    EXPECT_EQ(service->contentAt(kID, "/Trip/a.txt"), aBytes);
    EXPECT_EQ(service->contentAt(kID, "/Trip/sub/b.bin"), bBytes);
    EXPECT_FALSE(service->entryAt(kID, "/Trip/.DS_Store"));
    EXPECT_FALSE(service->entryAt(kID, "/Trip/notes.DS_Store.txt"));
    // The commit of the root file names the root by its document id.
    bool rootCommit = false;
    for (const auto& request : cloud.requestsTo(std::string(ICloudService::kDocumentPrefix) + "/.*/update/documents")) {
        const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
        const QJsonObject path = body.value("path").toObject();
        rootCommit = rootCommit || (path.value("path") == "r.txt" && path.value("starting_document_id") == "root");
    }
    EXPECT_TRUE(rootCommit);
}

TEST_F(ICloudTransfers, AddressCallsAndCommitsOfTheDriveNeverOverlap)
{
    service->setDocumentCallPause(std::chrono::milliseconds(120));
    std::vector<Item> downloads;
    std::vector<Item> uploads;
    for (int i = 0; i < 4; ++i) {
        const std::string name = "/d" + std::to_string(i) + ".bin";
        service->addFile(kID, name, randomBytes(20000, quint32(10 + i)));
        downloads.push_back(fileItem(name));
        const QString source = local.filePath(QStringLiteral("up/u%1.bin").arg(i));
        ASSERT_TRUE(writeFile(source, randomBytes(20000, quint32(20 + i))));
        uploads.push_back(uploadItem(source, false));
    }
    drive->downloadItems({downloads.begin(), downloads.end()});
    drive->uploadItems({uploads.begin(), uploads.end()});
    std::vector<Item> all = downloads;
    all.insert(all.end(), uploads.begin(), uploads.end());
    ASSERT_TRUE(waitEnded(all, 60000));
    for (const auto& item : downloads)
        EXPECT_EQ(item->state(), TransferState::Downloaded);
    for (const auto& item : uploads)
        EXPECT_EQ(item->state(), TransferState::Uploaded);
    EXPECT_EQ(service->peakConcurrent(ICloudService::DocumentCall::DownloadAddress), 1);
    EXPECT_EQ(service->peakConcurrent(ICloudService::DocumentCall::UploadAddressOrCommit), 1);
}

TEST_F(ICloudTransfers, UploadCancelledWhileItWaitsForItsAddressPostsNothing)
{
    service->setDocumentCallPause(std::chrono::milliseconds(300));
    ASSERT_TRUE(writeFile(local.filePath("kept.txt"), "kept"));
    ASSERT_TRUE(writeFile(local.filePath("dropped.txt"), "dropped"));
    const Item kept = uploadItem(local.filePath("kept.txt"), false, false);
    const Item dropped = uploadItem(local.filePath("dropped.txt"), false, false);
    drive->uploadItems({kept, dropped});
    ASSERT_TRUE(waitUntil([&] { return dropped->state() == TransferState::Uploading; }));
    drive->cancelUploadItem(dropped);
    ASSERT_TRUE(waitEnded({kept}));
    ASSERT_TRUE(waitUntil([&] { return drive->activeUploadCount == 0; }));

    EXPECT_EQ(kept->state(), TransferState::Uploaded);
    EXPECT_EQ(dropped->state(), TransferState::UploadCancelled);
    EXPECT_FALSE(service->entryAt(kID, "/dropped.txt"));
    EXPECT_EQ(cloud.requestsTo(std::string(ICloudService::kUploadPrefix) + "/.*").size(), 1u);
    EXPECT_TRUE(drive->uploadArray.empty());
}

TEST_F(ICloudTransfers, EachFailingStepFailsItsItemAndFreesItsSlot)
{
    const std::string docs = ICloudService::kDocumentPrefix;
    const struct {
        const char* name;
        bool upload;
        const char* method;
        std::string route;
        fakecloud::Fault fault;
    } cases[] = {
        {"download address without a token",
         false,
         "GET",
         docs + "/ws/.*/download/by_id",
         {.status = 200, .body = R"({"document_id":"x","double_etag":"1"})"}},
        {"download address refused", false, "GET", docs + "/ws/.*/download/by_id", {.status = 421, .body = "{}"}},
        {"content host refused",
         false,
         "GET",
         std::string(ICloudService::kContentPrefix) + "/.*",
         {.status = 404, .body = "gone", .contentType = "text/plain"}},
        {"upload address empty", true, "POST", docs + "/ws/.*/upload/web", {.status = 200, .body = "[]"}},
        {"content post refused",
         true,
         "POST",
         std::string(ICloudService::kUploadPrefix) + "/.*",
         {.status = 500, .body = "{}"}},
        {"commit result empty",
         true,
         "POST",
         docs + "/ws/.*/update/documents",
         {.status = 200, .body = R"({"results":[]})"}},
        {"commit refused", true, "POST", docs + "/ws/.*/update/documents", {.status = 500, .body = "{}"}},
    };
    service->addFile(kID, "/f.bin", randomBytes(3000, 30));
    ASSERT_TRUE(writeFile(local.filePath("src/f.bin"), randomBytes(3000, 31)));
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cloud.clearFaults();
        cloud.injectFault(c.method, c.route, c.fault);
        QDir(local.filePath("in")).removeRecursively();
        Item item;
        if (c.upload) {
            // A new name each round: an earlier round may have stored the file.
            const QString source = local.filePath(QStringLiteral("src/f%1.bin").arg(round++));
            QFile::copy(local.filePath("src/f.bin"), source);
            item = uploadItem(source, false);
            drive->uploadItems({item});
        } else {
            item = fileItem("/f.bin");
            item->setDownloadPath(local.filePath("in"));
            QDir().mkpath(local.filePath("in"));
            drive->downloadItems({item});
        }
        ASSERT_TRUE(waitEnded({item}));
        EXPECT_EQ(item->state(), c.upload ? TransferState::UploadFailed : TransferState::DownloadFailed);
        EXPECT_FALSE(item->syncErrorLabel().isEmpty());
        ASSERT_TRUE(waitUntil([&] { return drive->syncActiveUploadCount == 0 && drive->syncActivedownloadCount == 0; }));
        EXPECT_TRUE(drive->syncUploadArray.empty() && drive->syncdownloadArray.empty());
    }
    cloud.clearFaults();

    // A file gone before its turn fails without a call.
    const Item vanished = uploadItem(local.filePath("src/never-there.bin"), false);
    drive->uploadItems({vanished});
    ASSERT_TRUE(waitEnded({vanished}));
    EXPECT_EQ(vanished->state(), TransferState::UploadFailed);
    ASSERT_TRUE(waitUntil([&] { return drive->syncActiveUploadCount == 0; }));
}

// A commit whose answer is lost (or is an error) after the service made the file: the
// file in its folder says how the upload ended, and a retry never stores a second copy.
TEST_F(ICloudTransfers, ACommitWithoutItsAnswerEndsAsTheFolderHoldsTheFileAndARetryStoresOneCopy)
{
    const std::string commit = std::string(ICloudService::kDocumentPrefix) + "/ws/.*/update/documents";
    const std::string listing = std::string(ICloudService::kDrivePrefix) + "/retrieveItemDetailsInFolders";
    const std::string address = std::string(ICloudService::kDocumentPrefix) + "/ws/.*/upload/web";
    // Qt sends a request once more when its connection closes before any answer: a lost
    // answer is lost for both.
    const fakecloud::Fault lostAfterActing{.body = {}, .count = 2, .closeWithoutReply = true, .afterActing = true};
    const struct {
        const char* name;
        fakecloud::Fault commitFault;
        bool listingFails;
        TransferState first; // a failed one is retried from its row
    } cases[] = {
        {"answer lost after the commit", lostAfterActing, false, TransferState::Uploaded},
        {"a gateway's 502 after the commit",
         {.status = 502, .body = "Bad Gateway", .contentType = "text/plain", .afterActing = true},
         false,
         TransferState::Uploaded},
        {"answer lost, nothing committed",
         {.body = {}, .count = 2, .closeWithoutReply = true},
         false,
         TransferState::UploadFailed},
        {"answer lost after the commit, and the folder not listed", lostAfterActing, true, TransferState::UploadFailed},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cloud.clearFaults();
        const std::string name = "doc" + std::to_string(round) + ".bin";
        const std::string bytes = randomBytes(9000, quint32(60 + round++));
        ASSERT_TRUE(writeFile(local.filePath(QString::fromStdString("up/" + name)), bytes));
        cloud.injectFault("POST", commit, c.commitFault);
        if (c.listingFails)
            cloud.injectFault("POST", listing, fakecloud::Fault{.status = 500, .body = "{}"});
        const Item item = uploadItem(local.filePath(QString::fromStdString("up/" + name)), false, false);
        manager->uploadItems({item});
        ASSERT_TRUE(waitEnded({item}));
        EXPECT_EQ(item->state(), c.first);

        if (item->state() == TransferState::UploadFailed) {
            cloud.clearFaults();
            const size_t addresses = cloud.requestsTo(address).size();
            item->setState(TransferState::Idle);
            manager->uploadItem(item);
            ASSERT_TRUE(waitEnded({item}));
            EXPECT_EQ(item->state(), TransferState::Uploaded);
            // A file that had arrived is found, not sent again.
            if (c.listingFails) {
                EXPECT_EQ(cloud.requestsTo(address).size(), addresses);
            }
        }
        EXPECT_EQ(service->contentAt(kID, "/" + name), bytes);
        int copies = 0;
        for (const auto& entry : service->children(kID, "/"))
            copies += entry.name.rfind(name.substr(0, name.size() - 4), 0) == 0 ? 1 : 0;
        EXPECT_EQ(copies, 1);
        EXPECT_EQ(item->itemIDOrPath().toStdString(), service->entryAt(kID, "/" + name)->drivewsid);
        ASSERT_TRUE(waitUntil([&] { return drive->activeUploadCount == 0 && drive->uploadArray.empty(); }));
    }
}

TEST_F(ICloudTransfers, FolderCreationFailuresFailTheUploadOrCountTheirFiles)
{
    // The top folder refused: the upload fails and nothing is sent.
    ASSERT_TRUE(writeFile(local.filePath("Refused/a.txt"), "a"));
    cloud.injectFault("POST", std::string(ICloudService::kDrivePrefix) + "/createFolders",
                      fakecloud::Fault{.status = 500, .body = R"({"message":"down"})"});
    const Item refused = uploadItem(local.filePath("Refused"), true, false);
    drive->uploadItems({refused});
    ASSERT_TRUE(waitEnded({refused}));
    EXPECT_EQ(refused->state(), TransferState::UploadFailed);
    ASSERT_TRUE(refused->error().has_value());
    EXPECT_EQ(refused->error()->code(), 500);
    EXPECT_TRUE(cloud.requestsTo(std::string(ICloudService::kDocumentPrefix) + "/.*").empty());
    cloud.clearFaults();

    // A sub-folder the service refuses (a control character in its name): the folder
    // fails as a whole, naming it, and never ends done with those files missing.
    const QString bad = QStringLiteral("bad\x01name");
    ASSERT_TRUE(writeFile(local.filePath("Mixed/ok.txt"), "fine"));
    ASSERT_TRUE(writeFile(local.filePath("Mixed/" + bad + "/lost.txt"), "lost"));
    ASSERT_TRUE(writeFile(local.filePath("AllBad/" + bad + "/lost.txt"), "lost"));
    const Item mixed = uploadItem(local.filePath("Mixed"), true, false);
    const Item allBad = uploadItem(local.filePath("AllBad"), true, false);
    drive->uploadItems({mixed, allBad});
    ASSERT_TRUE(waitEnded({mixed, allBad}));
    for (const Item& folder : {mixed, allBad}) {
        EXPECT_EQ(folder->state(), TransferState::UploadFailed);
        EXPECT_EQ(folder->failureReason(), LocalizedText("TransferControl_FolderRefusedTxt").replace("%@", bad));
    }
    EXPECT_FALSE(service->contentAt(kID, "/Mixed/ok.txt"));
    EXPECT_LT(allBad->progress(), 100.0);
}

} // namespace
