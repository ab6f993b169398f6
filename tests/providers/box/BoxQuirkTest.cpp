// Box against its emulator: chunked upload sessions checked part by part, the order of
// the multipart upload's parts, and thumbnails Box is still making.
#include "../common/ProviderTestSupport.h"
#include "support/TestWait.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "CloudAPI/model/DownLoadAndUploadItem.h"
#include "core/LocalizedText.h"
#include "platform/UserDefaults.h"
#include "providers/box/Box.h"
#include "providers/box/CLXBoxManager.h"
#include "emulator/BoxService.h"
#include "support/TestBytes.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <httplib.h>

#include <algorithm>
#include <atomic>

namespace {

class BoxTest : public ProviderTestEnvironment {
protected:
    void SetUp() override
    {
        ProviderTestEnvironment::SetUp();
        service = fakecloud::BoxService::install(cloud);
        driveID = linkDrive("box", "pt-box");
        fakecloud::AccountServer* server = account.get();
        const std::string id = driveID;
        service->setTokenValidator(
            [server, id](const std::string& token) { return server->isProviderTokenValid(id, token); });
        drive = std::make_shared<Box>();
        prepare(*drive, driveID, "pt-box", QDateTime::currentDateTimeUtc().addSecs(3600));
        drive->setDriveType("box");
        drive->renewFileSync();
        Box::setRetryAfterCap(std::chrono::milliseconds(50));
        ASSERT_TRUE(temp.isValid());
    }
    void TearDown() override
    {
        Box::setRetryAfterCap(std::chrono::seconds(30));
        ProviderTestEnvironment::TearDown();
    }

    std::shared_ptr<CLXDriveModel> localItem(const std::string& bytes, const QString& name)
    {
        const QString path = temp.path() + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), qint64(bytes.size()));
        file.close();
        auto item = std::make_shared<CLXDriveModel>();
        item->setLocalPath(path);
        item->setFileName(name);
        item->setUploadParent("0");
        return item;
    }
    static bool ended(const std::shared_ptr<DownLoadAndUploadItem>& item)
    {
        return QTest::qWaitFor([&] { return isFinalTransferState(item->state()); }, 120000);
    }
    // An uploaded file's row as the browser hands it to a download into `folder`.
    static std::shared_ptr<CLXDriveModel> downloadRow(const std::shared_ptr<CLXDriveModel>& uploaded,
                                                      const QString& folder)
    {
        auto row = std::make_shared<CLXDriveModel>();
        row->setItemIDOrPath(uploaded->itemIDOrPath());
        row->setFileName(uploaded->fileName());
        row->setFileSize(uploaded->fileSize());
        row->setDownloadPath(folder);
        return row;
    }

    std::shared_ptr<fakecloud::BoxService> service;
    std::shared_ptr<Box> drive;
    std::string driveID;
    QTemporaryDir temp;
};

} // namespace

TEST_F(BoxTest, LargeUploadGoesThroughACheckedSession)
{
    const std::string bytes = randomBytes(60 * 1024 * 1024, 3);
    // The first commit finds Box still putting the parts together.
    service->makeCommitsPending(1);
    auto item = localItem(bytes, "big.bin");
    drive->uploadItems({item});
    ASSERT_TRUE(ended(item));
    EXPECT_EQ(item->state(), TransferState::Uploaded);
    const auto stored = service->fileContent("/big.bin");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(*stored == bytes);
    EXPECT_EQ(item->itemIDOrPath().toStdString(), service->entryAt("/big.bin")->id);

    const auto log = service->sessionLog();
    ASSERT_EQ(log.parts.size(), 8u);  // 60 MiB in parts of 8 MiB
    for (size_t i = 0; i < log.parts.size(); ++i) {
        EXPECT_EQ(log.parts[i].first, int64_t(i) * fakecloud::BoxService::kPartSize);
        EXPECT_EQ(log.parts[i].second, i + 1 < log.parts.size() ? fakecloud::BoxService::kPartSize : 4 * 1024 * 1024);
    }
    EXPECT_EQ(log.committed, 1);
    EXPECT_EQ(log.refusedDigests, 0);
    EXPECT_EQ(log.aborted, 0);
    // The session named the file with its extension; the commit was asked twice.
    const auto sessions = cloud.requestsTo(fakecloud::BoxService::uploadPath("files/upload_sessions"));
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_NE(sessions[0].body.find("\"file_name\":\"big.bin\""), std::string::npos);
    EXPECT_EQ(cloud.requestsTo(fakecloud::BoxService::uploadPath("files/upload_sessions/[^/]+/commit")).size(), 2u);
    EXPECT_TRUE(cloud.requestsTo(fakecloud::BoxService::uploadPath("files/content")).empty());
}

TEST_F(BoxTest, DownloadOfAFreshUploadWaitsUntilBoxHasItReady)
{
    const QString folder = temp.path() + "/dl";
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::string content = "uploaded a moment ago";
    const std::string route = fakecloud::BoxService::apiPath("files/[^/]+/content");
    // Ready after two answers of "not yet": the third call gets the file.
    service->makeFreshDownloadsPending(2);
    auto fresh = localItem(content, "fresh.txt");
    drive->uploadItems({fresh});
    ASSERT_TRUE(ended(fresh));
    ASSERT_EQ(fresh->state(), TransferState::Uploaded);
    auto row = downloadRow(fresh, folder);
    cloud.clearRequests();
    drive->downloadItems({row});
    ASSERT_TRUE(ended(row));
    EXPECT_EQ(row->state(), TransferState::Downloaded);
    QFile got(folder + "/fresh.txt");
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll().toStdString(), content);
    const auto asked = cloud.requestsTo(route);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_GE(asked[1].arrival - asked[0].arrival, std::chrono::milliseconds(900));

    // Never ready: a few waits, then a failure, and no empty file in its place.
    service->makeFreshDownloadsPending(50);
    auto never = localItem(content, "never.txt");
    drive->uploadItems({never});
    ASSERT_TRUE(ended(never));
    ASSERT_EQ(never->state(), TransferState::Uploaded);
    auto missing = downloadRow(never, folder);
    cloud.clearRequests();
    drive->downloadItems({missing});
    ASSERT_TRUE(ended(missing));
    EXPECT_EQ(missing->state(), TransferState::DownloadFailed);
    EXPECT_EQ(cloud.requestsTo(route).size(), 4u);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"fresh.txt"});
}

TEST_F(BoxTest, FolderPastTenThousandItemsPagesByMarker)
{
    const int count = 11001;
    service->addFolder("/Big");
    for (int i = 0; i < count; ++i)
        service->addFileWithContent("/Big/f" + std::to_string(i) + ".txt", "x");
    const QString folder = QString::fromStdString(service->entryAt("/Big")->id);
    cloud.clearRequests();

    QSet<QString> seen;
    QString cursor = "0";
    int pages = 0;
    do {
        CallbackRecorder recorder;
        drive->getList(folder, "1000", cursor, recorder.success(), recorder.fail());
        ASSERT_TRUE(recorder.waitFor(1, testWaitBoundMs()));
        ASSERT_TRUE(recorder.last().success) << "page " << pages;
        const QVariantMap page = recorder.last().response->content().toMap();
        for (const QVariant& entry : page.value("entries").toList())
            seen.insert(entry.toMap().value("id").toString());
        cursor = page.value("cursor").toString();
        ++pages;
    } while (!cursor.isEmpty() && pages < 20);
    EXPECT_EQ(seen.size(), count);
    EXPECT_EQ(pages, 12);
    for (const auto& request : cloud.requestsTo(fakecloud::BoxService::apiPath("folders/[^/]+/items"))) {
        EXPECT_EQ(request.param("usemarker"), "true");
        EXPECT_TRUE(request.param("offset").empty());
    }

    // Offsets stop where Box stops them.
    httplib::Client client("127.0.0.1", cloud.port());
    const httplib::Headers headers{{"Authorization", "Bearer " + drive->accessToken().toStdString()}};
    const std::string path = fakecloud::BoxService::apiPath("folders/" + folder.toStdString() + "/items");
    const auto far = client.Get((path + "?limit=1000&offset=11000").c_str(), headers);
    ASSERT_TRUE(far);
    EXPECT_EQ(far->status, 400);
}

// Parts are immutable: a part whose answer was lost or that a server error answered may
// be stored, so the session's parts are asked before it goes again, and a stored one is
// never sent twice. One that keeps failing gives the session up.
TEST_F(BoxTest, PartLostOrRefusedGoesAgainAndOneThatKeepsFailingAbortsTheSession)
{
    const ScopedRetryBackoff quick(std::chrono::milliseconds(10), std::chrono::milliseconds(50), 3);
    const std::string partRoute = fakecloud::BoxService::uploadPath("files/upload_sessions/[^/]+");
    const std::string listRoute = fakecloud::BoxService::uploadPath("files/upload_sessions/[^/]+/parts");
    const struct {
        const char* label;
        bool lostReply;  // the part arrives and is stored, its answer is cut off
        bool afterActing;
        int count;
        bool uploaded;
        size_t puts;  // part sends in all (the file has three parts)
    } cases[] = {
        {"answer lost once", true, false, 1, true, 3},
        {"server error once", false, false, 1, true, 4},
        {"server error after the part was stored", false, true, 1, true, 3},
        {"server error every time", false, false, 100, false, size_t(Box::kMaxPartTries)},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string bytes = randomBytes(20000001, 4 + index);
        const QString name = QStringLiteral("edge%1.bin").arg(index++);
        const int abortedBefore = service->sessionLog().aborted;
        cloud.clearFaults();
        cloud.clearRequests();
        fakecloud::Fault fault;
        fault.count = c.count;
        if (c.lostReply) {
            fault.passThrough = true;
            fault.dropMidBody = true;
        } else {
            fault.status = c.afterActing ? 502 : 500;
            fault.afterActing = c.afterActing;
            fault.body = R"({"type":"error","status":500,"code":"internal_server_error","message":"Internal Server Error"})";
        }
        cloud.injectFault("PUT", partRoute, fault);
        auto item = localItem(bytes, name);
        drive->uploadItems({item});
        ASSERT_TRUE(ended(item));
        const auto stored = service->fileContent("/" + name.toStdString());
        const auto sent = cloud.requestsTo(partRoute);
        EXPECT_EQ(size_t(std::count_if(sent.begin(), sent.end(), [](const auto& r) { return r.method == "PUT"; })),
                  c.puts);
        // Each failed send asked the session first, but the last of a part that keeps failing.
        EXPECT_EQ(cloud.requestsTo(listRoute).size(), c.uploaded ? 1u : size_t(Box::kMaxPartTries - 1));
        if (c.uploaded) {
            EXPECT_EQ(item->state(), TransferState::Uploaded);
            ASSERT_TRUE(stored);
            EXPECT_TRUE(*stored == bytes);
            EXPECT_EQ(service->sessionLog().aborted, abortedBefore);
        } else {
            EXPECT_EQ(item->state(), TransferState::UploadFailed);
            ASSERT_TRUE(waitUntil([&] { return service->sessionLog().aborted == abortedBefore + 1; }));
            EXPECT_FALSE(stored);
        }
        EXPECT_EQ(service->sessionLog().refusedDigests, 0);
        ASSERT_TRUE(waitUntil([&] { return drive->activeUploadCount == 0; }));
    }
}

// As Box does, the emulator never takes a part twice: a range a stored part covers is
// refused (416 "range_overlaps_existing_part"), the same bytes included, and the session
// lists the parts it holds.
TEST_F(BoxTest, TheServiceRefusesAStoredRangeAndListsItsParts)
{
    httplib::Client client("127.0.0.1", cloud.port());
    const httplib::Headers headers{{"Authorization", "Bearer " + drive->accessToken().toStdString()}};
    const auto opened = client.Post(fakecloud::BoxService::uploadPath("files/upload_sessions").c_str(), headers,
                                    R"({"folder_id":"0","file_size":20000001,"file_name":"parts.bin"})",
                                    "application/json");
    ASSERT_TRUE(opened);
    ASSERT_EQ(opened->status, 201);
    const QString session = QJsonDocument::fromJson(QByteArray::fromStdString(opened->body)).object().value("id").toString();
    const std::string part = fakecloud::BoxService::uploadPath("files/upload_sessions/" + session.toStdString());
    const std::string bytes = randomBytes(size_t(fakecloud::BoxService::kPartSize), 30);
    const QByteArray sha1 = QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha1);
    httplib::Headers partHeaders = headers;
    partHeaders.emplace("Content-Range", "bytes 0-" + std::to_string(bytes.size() - 1) + "/20000001");
    partHeaders.emplace("Digest", "sha=" + sha1.toBase64().toStdString());
    const auto first = client.Put(part.c_str(), partHeaders, bytes, "application/octet-stream");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    const auto again = client.Put(part.c_str(), partHeaders, bytes, "application/octet-stream");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 416);
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(again->body)).object().value("code").toString(),
              "range_overlaps_existing_part");

    const auto listed = client.Get((part + "/parts").c_str(), headers);
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->status, 200);
    const QJsonObject page = QJsonDocument::fromJson(QByteArray::fromStdString(listed->body)).object();
    const QJsonArray entries = page.value("entries").toArray();
    ASSERT_EQ(entries.size(), 1);
    const QJsonObject stored = entries[0].toObject();
    EXPECT_EQ(stored.value("offset").toInteger(), 0);
    EXPECT_EQ(stored.value("size").toInteger(), fakecloud::BoxService::kPartSize);
    EXPECT_EQ(stored.value("sha1").toString(), QString::fromLatin1(sha1.toHex()));
    EXPECT_EQ(stored.value("part_id").toString(),
              QJsonDocument::fromJson(QByteArray::fromStdString(first->body)).object().value("part").toObject().value("part_id").toString());
    EXPECT_EQ(page.value("total_count").toInteger(), 1);
}

// The commit is the step that makes the file. A server error or a lost answer is asked
// again (Box keeps one file of a name, so a second commit cannot make a second file),
// never answered by giving the session and its parts up; when the repeat finds the
// session gone, the folder says whether the file stands there with the upload's size and
// SHA-1.
TEST_F(BoxTest, ACommitWhoseAnswerWasNotHadGoesAgainAndTheFolderSettlesIt)
{
    const ScopedRetryBackoff quick(std::chrono::milliseconds(10), std::chrono::milliseconds(50), 3);
    const std::string commitRoute = fakecloud::BoxService::uploadPath("files/upload_sessions/[^/]+/commit");
    const std::string lookupRoute = fakecloud::BoxService::apiPath("folders/0/items");
    const struct {
        const char* label;
        int status;  // 0: the answer is lost
        bool afterActing;
        int count;
        bool uploaded;
        size_t commits;
        bool lookedUp;
    } cases[] = {
        {"server error before the file was made", 502, false, 1, true, 2, false},
        {"server error after the file was made", 502, true, 1, true, 2, true},
        {"answer lost after the file was made", 0, true, 1, true, 2, true},
        {"server error every time", 502, false, 100, false, 4, true},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string bytes = randomBytes(20000001, 40 + index);
        const QString name = QStringLiteral("commit%1.bin").arg(index++);
        const int abortedBefore = service->sessionLog().aborted;
        const int committedBefore = service->sessionLog().committed;
        cloud.clearFaults();
        cloud.clearRequests();
        fakecloud::Fault fault;
        fault.count = c.count;
        fault.afterActing = c.afterActing;
        if (c.status == 0) {
            fault.closeWithoutReply = true;
        } else {
            fault.status = c.status;
            fault.body = "Bad Gateway";
            fault.contentType = "text/plain";
        }
        cloud.injectFault("POST", commitRoute, fault);
        auto item = localItem(bytes, name);
        drive->uploadItems({item});
        ASSERT_TRUE(ended(item));
        const auto stored = service->fileContent("/" + name.toStdString());
        EXPECT_EQ(cloud.requestsTo(commitRoute).size(), c.commits);
        EXPECT_EQ(!cloud.requestsTo(lookupRoute).empty(), c.lookedUp);
        if (c.uploaded) {
            EXPECT_EQ(item->state(), TransferState::Uploaded);
            ASSERT_TRUE(stored);
            EXPECT_TRUE(*stored == bytes);
            EXPECT_EQ(item->itemIDOrPath().toStdString(), service->entryAt("/" + name.toStdString())->id);
            EXPECT_EQ(service->sessionLog().committed, committedBefore + 1);
            EXPECT_EQ(service->sessionLog().aborted, abortedBefore);
            EXPECT_TRUE(item->failureReason().isEmpty());
        } else {
            EXPECT_EQ(item->state(), TransferState::UploadFailed);
            EXPECT_FALSE(stored);
            ASSERT_TRUE(waitUntil([&] { return service->sessionLog().aborted == abortedBefore + 1; }));
        }
        ASSERT_TRUE(waitUntil([&] { return drive->activeUploadCount == 0; }));
    }

    // A file of the name and size that is not the upload is never taken for it: another
    // file takes the name while the commit fails behind a gateway every time.
    const std::string otherBytes = randomBytes(20000001, 99);
    std::atomic<bool> taken{false};
    cloud.clearFaults();
    cloud.route("POST", commitRoute, [&](const httplib::Request&, httplib::Response& res) {
        if (!taken.exchange(true))
            service->addFileWithContent("/other.bin", otherBytes);
        res.status = 502;
        res.set_content("Bad Gateway", "text/plain");
    });
    const int abortedBefore = service->sessionLog().aborted;
    auto item = localItem(randomBytes(20000001, 98), "other.bin");
    drive->uploadItems({item});
    ASSERT_TRUE(ended(item));
    EXPECT_EQ(item->state(), TransferState::UploadFailed);
    EXPECT_TRUE(service->fileContent("/other.bin") == otherBytes);
    ASSERT_TRUE(waitUntil([&] { return service->sessionLog().aborted == abortedBefore + 1; }));
    ASSERT_TRUE(waitUntil([&] { return drive->activeUploadCount == 0; }));
}
TEST_F(BoxTest, UploadOntoATakenNameFailsSayingWhichNameIsTaken)
{
    // Box keeps one item of a name (without regard to case) and answers another with 409.
    UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
    const struct {
        const char* label;
        qint64 size;  // past Box::kSimpleUploadLimit the name is checked when the session opens
        const char* taken;
        const char* name;
    } cases[] = {
        {"simple upload", 12, "/report.txt", "Report.TXT"},
        {"upload session", Box::kSimpleUploadLimit + 1, "/big.bin", "big.bin"},
    };
    int seed = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        service->addFileWithContent(c.taken, "kept");
        cloud.clearRequests();
        auto item = localItem(randomBytes(size_t(c.size), seed++), c.name);
        drive->uploadItems({item});
        ASSERT_TRUE(ended(item));
        EXPECT_EQ(item->state(), TransferState::UploadFailed);
        EXPECT_EQ(item->failureReason(),
                  LocalizedText("TransferControl_NameTakenTxt").replace("%@", QString::fromLatin1(c.name)));
        EXPECT_TRUE(item->failureReason().contains(QString::fromLatin1(c.name)));
        EXPECT_EQ(service->fileContent(c.taken), "kept");
        EXPECT_EQ(service->sessionLog().aborted, 0);
        ASSERT_TRUE(waitUntil([&] { return drive->activeUploadCount == 0; }));
        // A new attempt starts without the old reason.
        item->setState(TransferState::UploadWaiting);
        EXPECT_TRUE(item->failureReason().isEmpty());
    }
    // A full account is refused with 409 too, and that says nothing of names.
    service->setQuota(100, 100);
    auto full = localItem("no room", "room.txt");
    drive->uploadItems({full});
    ASSERT_TRUE(ended(full));
    EXPECT_EQ(full->state(), TransferState::UploadFailed);
    EXPECT_TRUE(full->failureReason().isEmpty());
}

TEST_F(BoxTest, SmallUploadSendsAttributesFirstAndTheServiceRefusesTheOtherOrder)
{
    auto item = localItem("twenty bytes of text", "note.txt");
    drive->uploadItems({item});
    ASSERT_TRUE(ended(item));
    EXPECT_EQ(item->state(), TransferState::Uploaded);
    EXPECT_EQ(service->fileContent("/note.txt"), "twenty bytes of text");
    const auto sent = cloud.requestsTo(fakecloud::BoxService::uploadPath("files/content"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("x-fakecloud-part-order"), "attributes,file");

    // The same form with the file first, as a careless client would send it.
    httplib::Client client("127.0.0.1", cloud.port());
    const httplib::Headers headers{{"Authorization", "Bearer " + drive->accessToken().toStdString()}};
    const std::string attributes = R"({"name":"other.txt","parent":{"id":"0"}})";
    const std::string path = fakecloud::BoxService::uploadPath("files/content");
    const httplib::MultipartFormDataItems wrong{{"file", "bytes", "other.txt", "text/plain"},
                                                {"attributes", attributes, "", ""}};
    const auto refused = client.Post(path.c_str(), headers, wrong);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    EXPECT_NE(refused->body.find("metadata_after_file_contents"), std::string::npos);
    EXPECT_FALSE(service->entryAt("/other.txt"));
    const httplib::MultipartFormDataItems right{{"attributes", attributes, "", ""},
                                                {"file", "bytes", "other.txt", "text/plain"}};
    const auto accepted = client.Post(path.c_str(), headers, right);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->status, 201);
    EXPECT_EQ(service->fileContent("/other.txt"), "bytes");
}

// A small upload that finds the service busy (it did not act) goes again as every
// other call does.
TEST_F(BoxTest, SmallUploadGoesAgainWhenTheServiceIsBusy)
{
    const std::string content = fakecloud::BoxService::uploadPath("files/content");
    int index = 0;
    for (const int status : {429, 503}) {
        SCOPED_TRACE(status);
        const std::string name = "busy" + std::to_string(index++) + ".txt";
        cloud.injectFault("POST", content,
                          fakecloud::Fault{.status = status, .count = 1, .headers = {{"Retry-After", "0"}}});
        const size_t before = cloud.requestsTo(content).size();
        auto item = localItem("busy service", QString::fromStdString(name));
        drive->uploadItems({item});
        ASSERT_TRUE(ended(item));
        EXPECT_EQ(item->state(), TransferState::Uploaded);
        EXPECT_EQ(service->fileContent("/" + name), "busy service");
        EXPECT_EQ(cloud.requestsTo(content).size(), before + 2);
    }
}

TEST_F(BoxTest, ThumbnailStillBeingMadeShowsOnceItIs)
{
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const std::string id = service->addFileWithContent("/shot.png", png.toStdString());
    service->makeThumbnailsPending(1);

    auto manager = CLXBaseManager::create<CLXBoxManager>(drive);
    auto row = std::make_shared<CLXDriveModel>();
    manager->createDriveEntity(row, {{"type", "file"}, {"id", QString::fromStdString(id)}, {"name", "shot.png"}});
    manager->matchingSqlite(row, 1);
    ASSERT_TRUE(waitUntil([&] { return row->loadingImage() == 2; }));
    const QImage thumbnail = QImage::fromData(row->thumbnilData() + [&] {
        QFile rest(row->thumbnilPath());
        return rest.open(QIODevice::ReadOnly) ? rest.readAll() : QByteArray();
    }());
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_EQ(thumbnail.width(), 128);  // png sizes: the smallest of at least 128
    const auto asked = cloud.requestsTo(fakecloud::BoxService::apiPath("files/[^/]+/thumbnail\\.png"));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].param("min_width"), "128");

    // Still not made after every try: no thumbnail, and the row stops waiting.
    service->makeThumbnailsPending(Box::kMaxThumbnailTries);
    auto other = std::make_shared<CLXDriveModel>();
    manager->createDriveEntity(other, {{"type", "file"}, {"id", QString::fromStdString(id)}, {"name", "shot.png"}});
    manager->matchingSqlite(other, 2);
    ASSERT_TRUE(waitUntil([&] { return other->loadingImage() == 2; }));
    EXPECT_TRUE(other->firstImageData().isEmpty());
}

TEST_F(BoxTest, LargeThumbnailsAskOnlySizesBoxMakes)
{
    QImage picture(600, 600, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const struct {
        const char* name;
        const char* format;
        int edge;
    } cases[] = {{"big.png", "PNG", 256}, {"big.jpg", "JPEG", 320}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, c.format);
        const std::string id = service->addFileWithContent(std::string("/") + c.name, bytes.toStdString());
        CallbackRecorder recorder;
        drive->getFileThumbnail({QVariantMap{{"fileID", QString::fromStdString(id)}, {"name", c.name}, {"size", "large"}}},
                                recorder.success(), recorder.fail());
        ASSERT_TRUE(recorder.waitFor(1, testWaitBoundMs()));
        ASSERT_TRUE(recorder.last().success);
        QImage thumbnail;
        ASSERT_TRUE(thumbnail.loadFromData(recorder.last().response->content().toByteArray()));
        EXPECT_EQ(thumbnail.width(), c.edge);
    }
    // Box refuses a png larger than it makes.
    httplib::Client client("127.0.0.1", cloud.port());
    const httplib::Headers headers{{"Authorization", "Bearer " + drive->accessToken().toStdString()}};
    const std::string path = fakecloud::BoxService::apiPath("files/" + service->entryAt("/big.png")->id + "/thumbnail.png");
    const auto refused = client.Get((path + "?min_width=320&min_height=320").c_str(), headers);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    EXPECT_NE(refused->body.find("requested_preview_unavailable"), std::string::npos);
}

TEST_F(BoxTest, ListedTimesAreReadByTheirOffset)
{
    const std::string id = service->addFileWithContent("/west.txt", "w", "2018-04-24T17:00:44-07:00");
    CallbackRecorder recorder;
    drive->getList("0", "100", "0", recorder.success(), recorder.fail());
    ASSERT_TRUE(recorder.waitFor(1, testWaitBoundMs()));
    ASSERT_TRUE(recorder.last().success);
    const QVariantList entries = recorder.last().response->content().toMap().value("entries").toList();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].toMap().value("modified_at"), "2018-04-24T17:00:44-07:00");
    auto manager = CLXBaseManager::create<CLXBoxManager>(drive);
    auto row = std::make_shared<CLXDriveModel>();
    manager->createDriveEntity(row, entries[0].toMap());
    const QDateTime instant(QDate(2018, 4, 25), QTime(0, 0, 44), Qt::UTC);
    EXPECT_EQ(row->lastModifiedDateString(), instant.toLocalTime().toString("yyyy-MM-dd HH:mm:ss"));
}

TEST_F(BoxTest, RateLimitedCallGoesAgainAfterRetryAfter)
{
    service->addFolder("/Only");
    service->throttle(1, 1);
    CallbackRecorder recorder;
    drive->getList("0", "500", "0", recorder.success(), recorder.fail());
    ASSERT_TRUE(recorder.waitFor(1, testWaitBoundMs()));
    ASSERT_TRUE(recorder.last().success);
    const QVariantList entries = recorder.last().response->content().toMap().value("entries").toList();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].toMap().value("name"), "Only");
    const auto asked = cloud.requestsTo(fakecloud::BoxService::apiPath("folders/0/items"));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_GE(asked[1].arrival - asked[0].arrival, std::chrono::milliseconds(900));
}

namespace {

class ParentWalk : public CLXBaseManagerSearchDelegate {
public:
    std::vector<CLXDriveModelPtr> rows;
    int failures = 0;
    void getFolderComplete(const QVariantList& list) override { rows.push_back(DriveResultList::rowAt(list.value(0))); }
    void getFolderFail() override { ++failures; }
};

} // namespace

TEST_F(BoxTest, ManagerReadsTheAccountAndWalksASearchHitsParents)
{
    service->setOwner("Ada Box", "ada@box.example");
    service->setQuota(5000000, 1234);
    service->addFileWithContent("/Trips/2019/plan.txt", "12345");
    auto manager = CLXBaseManager::create<CLXBoxManager>(drive);
    manager->getAccount();
    ASSERT_TRUE(waitUntil([&] { return drive->totalCapacity() == 5000000; }));
    EXPECT_EQ(drive->relName(), "Ada Box");
    EXPECT_EQ(drive->driveEmail(), "ada@box.example");
    EXPECT_EQ(drive->usedCapacity(), 1234 + 5);

    // From the file up: each step names its parent, and the root ends the walk.
    auto walk = std::make_shared<ParentWalk>();
    manager->setSearchDelegete(walk);
    manager->getFolderInfo(QString::fromStdString(service->entryAt("/Trips/2019/plan.txt")->id), false);
    ASSERT_TRUE(waitUntil([&] { return walk->rows.size() == 1; }));
    const auto file = walk->rows[0];
    EXPECT_EQ(file->fileName(), "plan.txt");
    EXPECT_EQ(file->parentID().toStdString(), service->entryAt("/Trips/2019")->id);
    EXPECT_TRUE(file->parentIsFolder());
    EXPECT_EQ(file->driveID().toStdString(), driveID);
    manager->getFolderInfo(file->parentID(), file->parentIsFolder());
    ASSERT_TRUE(waitUntil([&] { return walk->rows.size() == 2; }));
    EXPECT_EQ(walk->rows[1]->fileName(), "2019");
    EXPECT_EQ(walk->rows[1]->parentID().toStdString(), service->entryAt("/Trips")->id);
    manager->getFolderInfo("0", true);
    ASSERT_TRUE(waitUntil([&] { return walk->rows.size() == 3; }));
    EXPECT_EQ(walk->rows[2]->itemIDOrPath(), "0");
    EXPECT_TRUE(walk->rows[2]->parentID().isEmpty());

    manager->getFolderInfo("999999", false);
    ASSERT_TRUE(waitUntil([&] { return walk->failures == 1; }));
}

TEST_F(BoxTest, CancelledSessionIsGivenUp)
{
    auto item = localItem(randomBytes(40 * 1024 * 1024, 5), "stop.bin");
    drive->uploadItems({item});
    ASSERT_TRUE(waitUntil([&] { return !service->sessionLog().parts.empty(); }));
    drive->cancelUploadItem(item);
    ASSERT_TRUE(waitUntil([&] { return service->sessionLog().aborted == 1; }));
    EXPECT_EQ(item->state(), TransferState::UploadCancelled);
    EXPECT_FALSE(service->entryAt("/stop.bin"));
    EXPECT_LT(service->sessionLog().parts.size(), 5u);
    EXPECT_TRUE(cloud.requestsTo(fakecloud::BoxService::uploadPath("files/upload_sessions/[^/]+/commit")).empty());
    ASSERT_TRUE(waitUntil([&] { return drive->activeUploadCount == 0; }));
}
