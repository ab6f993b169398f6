// What only pCloud does: refusals inside HTTP 200 replies, copies and moves that must
// not replace a file of the same name, pre-signed content links on another host over
// https, searches paged by offset, and the API host of the account's region.
#include "../common/ProviderTestSupport.h"
#include "support/TestBytes.h"
#include "support/TestWait.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "CloudAPI/model/TransferState.h"
#include "providers/pcloud/CLXPCloudManager.h"
#include "providers/pcloud/PCloudAPI.h"
#include "providers/pcloud/PCloudMetadata.h"
#include "providers/pcloud/pCloud.h"
#include "emulator/PCloudService.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <httplib.h>

#include <set>

namespace {

class PCloudQuirk : public ProviderTestEnvironment {
protected:
    void SetUp() override
    {
        ProviderTestEnvironment::SetUp();
        service = fakecloud::PCloudService::install(cloud);
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.addCaCertificates(QSslCertificate::fromData(QByteArray::fromStdString(cloud.secureCertificatePem())));
        QSslConfiguration::setDefaultConfiguration(config);
        driveID = linkDrive("pcloud", token);
        fakecloud::AccountServer* server = account.get();
        const std::string id = driveID;
        service->setTokenValidator([server, id](const std::string& t) { return server->isProviderTokenValid(id, t); });
        drive = std::make_shared<pCloud>();
        prepare(*drive, driveID, token, QDateTime::currentDateTimeUtc().addSecs(3600));
        drive->setDelegate(reports);
        drive->setBatchPause([](std::chrono::milliseconds) {});
        drive->renewFileSync();
    }

    fakecloud::RecordedRequest lastCall(const std::string& method) const
    {
        const auto calls = cloud.requestsTo(fakecloud::PCloudService::apiPath(method));
        return calls.empty() ? fakecloud::RecordedRequest{} : calls.back();
    }

    std::shared_ptr<fakecloud::PCloudService> service;
    std::shared_ptr<pCloud> drive;
    std::shared_ptr<ReportRecorder> reports = std::make_shared<ReportRecorder>();
    std::string driveID;
    const std::string token = "pc-token";
};

// Each in-band verdict of a 200 reply, as the failure callback gets it.
TEST_F(PCloudQuirk, RepliesAreJudgedByTheirResultNotTheirStatus)
{
    const struct {
        const char* body;
        DriveResponseCode code;
        bool notice;
    } cases[] = {
        {R"({"result":2094,"error":"Invalid 'access_token' provided."})", DriveResponseCode::TokenInvalid, true},
        {R"({"result":1000,"error":"Log in required."})", DriveResponseCode::TokenInvalid, true},
        {R"({"result":2000,"error":"Log in failed."})", DriveResponseCode::TokenInvalid, true},
        {R"({"result":2008,"error":"User is over quota."})", DriveResponseCode::StorageQuotaExceeded, false},
        {R"({"result":2004,"error":"File or folder alredy exists."})", DriveResponseCode::ProviderResult2004, false},
        {R"({"result":1004,"error":"No fileid or path provided."})", DriveResponseCode::ProviderResult1004, false},
        {R"({"result":0,"error":"odd"})", DriveResponseCode::Failed, false},
        {R"({"result":5000})", DriveResponseCode::Failed, false},
    };
    for (const auto& c : cases) {
        tokenNotices.clear();
        fakecloud::Fault fault;
        fault.status = 200;
        fault.body = c.body;
        cloud.injectFault("GET", fakecloud::PCloudService::apiPath("listfolder"), fault);
        CallbackRecorder recorder;
        drive->getList("0", "500", "", recorder.success(), recorder.fail());
        ASSERT_TRUE(recorder.waitFor(1)) << c.body;
        EXPECT_FALSE(recorder.last().success) << c.body;
        EXPECT_EQ(recorder.last().response->responseCode(), c.code) << c.body;
        EXPECT_EQ(recorder.last().response->statusCode(), 200) << c.body;
        EXPECT_EQ(tokenNotices.size(), c.notice ? 1u : 0u) << c.body;
    }
    // A token the service no longer accepts: its own 200 + 2094 reply posts the notice.
    account->setProviderToken(driveID, "pc-rotated", QDateTime::currentSecsSinceEpoch() + 3600);
    tokenNotices.clear();
    CallbackRecorder recorder;
    drive->getAccount("0", recorder.success(), recorder.fail());
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(recorder.last().response->responseCode(), DriveResponseCode::TokenInvalid);
    EXPECT_EQ(tokenNotices, std::vector<const void*>{drive.get()});
    EXPECT_EQ(lastCall("userinfo").header("authorization"), "Bearer " + token);
}

TEST_F(PCloudQuirk, CopyNeverReplacesAFileOfTheSameName)
{
    const std::string source = service->addFileWithContent("/A/same.txt", "new bytes");
    const std::string target = service->addFolder("/B");
    const std::string old = service->addFileWithContent("/B/same.txt", "old bytes");
    CallbackRecorder recorder;
    drive->copyToNewParentIDOrPath(QString::fromStdString(target),
                                   {QVariantMap{{"fromItemIDOrPath", QString::fromStdString(source)}, {"isFolder", false}}},
                                   recorder.success(), recorder.fail());
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_FALSE(recorder.last().success);
    EXPECT_EQ(recorder.last().response->responseCode(), DriveResponseCode::ProviderResult2004);
    EXPECT_EQ(lastCall("copyfile").param("noover"), "1");
    EXPECT_EQ(service->fileContent("/B/same.txt"), "old bytes");
    EXPECT_EQ(service->entryAt("/B/same.txt")->id, old);
    ASSERT_EQ(reports->failures.size(), 1u);
    EXPECT_EQ(reports->failures[0].value("deleteItem").toString().toStdString(), source);
    EXPECT_TRUE(reports->successes.empty());
}

TEST_F(PCloudQuirk, RenameAndMoveOntoATakenFileNameAreRefused)
{
    const std::string a = service->addFileWithContent("/R/a.txt", "a");
    service->addFileWithContent("/R/b.txt", "b");
    const std::string c = service->addFileWithContent("/S/b.txt", "c");
    const std::string r = service->entryAt("/R")->id;

    CallbackRecorder rename;
    drive->reName("b.txt", {QVariantMap{{"itemIDOrPath", QString::fromStdString(a)}, {"isFolder", false}}},
                  rename.success(), rename.fail());
    ASSERT_TRUE(rename.waitFor(1));
    EXPECT_FALSE(rename.last().success);
    EXPECT_EQ(rename.last().response->responseCode(), DriveResponseCode::ProviderResult2004);
    EXPECT_TRUE(cloud.requestsTo(fakecloud::PCloudService::apiPath("renamefile")).empty());

    CallbackRecorder move;
    drive->moveToNewParentIDOrPath(QString::fromStdString(r),
                                   {QVariantMap{{"fromItemIDOrPath", QString::fromStdString(c)}, {"isFolder", false}}},
                                   move.success(), move.fail());
    ASSERT_TRUE(move.waitFor(1));
    EXPECT_FALSE(move.last().success);
    ASSERT_EQ(reports->failures.size(), 1u);
    EXPECT_EQ(reports->failures[0].value("deleteItem").toString().toStdString(), c);
    EXPECT_EQ(service->fileContent("/R/b.txt"), "b");
    EXPECT_EQ(service->fileContent("/S/b.txt"), "c");
    EXPECT_EQ(service->fileContent("/R/a.txt"), "a");

    // A free name goes through, named as cleaned.
    CallbackRecorder free;
    drive->reName("  c:d?.txt. ", {QVariantMap{{"itemIDOrPath", QString::fromStdString(a)}, {"isFolder", false}}},
                  free.success(), free.fail());
    ASSERT_TRUE(free.waitFor(1));
    EXPECT_TRUE(free.last().success);
    EXPECT_EQ(lastCall("renamefile").param("toname"), "cd.txt");
    EXPECT_EQ(service->entryAt("/R/cd.txt")->id, a);
}

TEST_F(PCloudQuirk, FolderCopyTakesANumberedNameWhenTheNameIsTaken)
{
    const std::string folder = service->addFolder("/Src/Album");
    service->addFileWithContent("/Src/Album/pic.txt", "pic");
    service->addFolder("/Src/Album/Empty");
    const std::string target = service->addFolder("/Dst");
    service->addFileWithContent("/Dst/Album/kept.txt", "kept");
    CallbackRecorder recorder;
    drive->copyToNewParentIDOrPath(
        QString::fromStdString(target),
        {QVariantMap{{"fromItemIDOrPath", QString::fromStdString(folder)}, {"isFolder", true}, {"fromFolderName", "Album"}}},
        recorder.success(), recorder.fail());
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_TRUE(recorder.last().success);
    EXPECT_EQ(service->fileContent("/Dst/Album (1)/pic.txt"), "pic");
    EXPECT_TRUE(service->entryAt("/Dst/Album (1)/Empty"));
    std::vector<std::string> kept;
    for (const auto& entry : service->children("/Dst/Album"))
        kept.push_back(entry.name);
    EXPECT_EQ(kept, std::vector<std::string>{"kept.txt"});
    ASSERT_EQ(reports->successes.size(), 1u);
    EXPECT_EQ(reports->successes[0].value("deleteItem").toString().toStdString(), folder);
    EXPECT_EQ(reports->successes[0].value("targetID").toString().toStdString(), service->entryAt("/Dst/Album (1)")->id);

    // Into itself: the new copy is not walked again, so the copy ends.
    CallbackRecorder inside;
    drive->copyToNewParentIDOrPath(
        QString::fromStdString(folder),
        {QVariantMap{{"fromItemIDOrPath", QString::fromStdString(folder)}, {"isFolder", true}, {"fromFolderName", "Album"}}},
        inside.success(), inside.fail());
    ASSERT_TRUE(inside.waitFor(1));
    EXPECT_EQ(service->fileContent("/Src/Album/Album/pic.txt"), "pic");
    EXPECT_TRUE(service->entryAt("/Src/Album/Album/Empty"));
    EXPECT_FALSE(service->entryAt("/Src/Album/Album/Album"));
}

TEST_F(PCloudQuirk, AFolderCopyMissingAFolderIsReportedFailed)
{
    const std::string folder = service->addFolder("/Src/Album");
    service->addFileWithContent("/Src/Album/pic.txt", "pic");
    service->addFileWithContent("/Src/Album/Inner/x.txt", "x");
    const std::string target = service->addFolder("/Dst");
    // The copy's own folder is made, the one inside it refused.
    fakecloud::Fault refused{200, R"({"result":2001,"error":"Invalid file/folder name."})"};
    refused.skip = 1;
    cloud.injectFault("*", fakecloud::PCloudService::apiPath("createfolder"), refused);
    drive->copyToNewParentIDOrPath(
        QString::fromStdString(target),
        {QVariantMap{{"fromItemIDOrPath", QString::fromStdString(folder)}, {"isFolder", true}, {"fromFolderName", "Album"}}},
        {}, {});
    ASSERT_TRUE(waitUntil([&] { return !reports->failures.empty(); }));
    EXPECT_EQ(reports->failures[0].value("deleteItem").toString().toStdString(), folder);
    QTest::qWait(50);
    EXPECT_TRUE(reports->successes.empty());
    // What was made stays; no file went into a copy that is not one.
    EXPECT_TRUE(service->entryAt("/Dst/Album"));
    EXPECT_FALSE(service->entryAt("/Dst/Album/pic.txt"));
}

TEST_F(PCloudQuirk, ContentHostsAreReachedOverHttpsWithoutTheToken)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string id = service->addFileWithContent("/Docs/report.txt", "the report");
    auto item = std::make_shared<CLXDriveModel>();
    item->setItemIDOrPath(QString::fromStdString(id));
    item->setFileName("report.txt");
    item->setFileSize(10);
    item->setDownloadPath(dir.path());
    drive->downloadItems({item});
    ASSERT_TRUE(waitUntil([&] { return isFinalTransferState(item->state()); }));
    EXPECT_EQ(item->state(), TransferState::Downloaded);
    QFile file(dir.path() + "/report.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "the report");
    EXPECT_TRUE(item->urlString().startsWith("https://localhost:"));

    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const std::string photo = service->addFileWithContent("/Docs/Photo.PNG", png.toStdString());
    CallbackRecorder thumbnail;
    drive->getFileThumbnail({QVariantMap{{"fileID", qint64(std::stoll(photo))}, {"name", "Photo.PNG"}, {"size", "small"}}},
                            thumbnail.success(), thumbnail.fail());
    ASSERT_TRUE(thumbnail.waitFor(1));
    ASSERT_TRUE(thumbnail.last().success);
    EXPECT_FALSE(QImage::fromData(thumbnail.last().response->content().toByteArray()).isNull());
    EXPECT_EQ(lastCall("getthumblink").param("size"), "64x64");

    // A link refused in band fails its item and frees its place for the next one.
    fakecloud::Fault refused;
    refused.status = 200;
    refused.body = R"({"result":2009,"error":"File not found."})";
    cloud.injectFault("GET", fakecloud::PCloudService::apiPath("getfilelink"), refused);
    auto lost = std::make_shared<CLXDriveModel>();
    lost->setItemIDOrPath(QString::fromStdString(id));
    lost->setFileName("lost.txt");
    lost->setDownloadPath(dir.path());
    auto next = std::make_shared<CLXDriveModel>();
    next->setItemIDOrPath(QString::fromStdString(id));
    next->setFileName("next.txt");
    next->setDownloadPath(dir.path());
    drive->downloadItems({lost, next});
    ASSERT_TRUE(waitUntil([&] { return isFinalTransferState(lost->state()) && isFinalTransferState(next->state()); }));
    // Whichever asked first got the refusal.
    EXPECT_EQ(std::set<TransferState>({lost->state(), next->state()}),
              std::set<TransferState>({TransferState::DownloadFailed, TransferState::Downloaded}));
    EXPECT_TRUE(waitUntil([&] { return drive->activedownloadCount == 0; }));

    const auto content = cloud.requestsTo(std::string(fakecloud::PCloudService::kContentPrefix) + "/.*");
    const auto thumbs = cloud.requestsTo(std::string(fakecloud::PCloudService::kThumbnailPrefix) + "/.*");
    ASSERT_EQ(content.size(), 2u);
    ASSERT_EQ(thumbs.size(), 1u);
    for (const auto& request : {content[0], content[1], thumbs[0]}) {
        EXPECT_TRUE(request.secure) << request.path;
        EXPECT_EQ(request.header("authorization"), "") << request.path;
    }
    for (const auto& request : cloud.requestsTo("/pcloud/.*")) {
        EXPECT_EQ(request.header("authorization"), "Bearer " + token) << request.path;
        EXPECT_EQ(request.param("access_token"), "") << request.path;
    }
}

TEST_F(PCloudQuirk, ANewSearchStartsAtTheFirstHit)
{
    service->setSearchAvailable(true);
    for (int i = 0; i < 7; ++i)
        service->addFileWithContent("/F/note" + std::to_string(i) + ".txt", "x");
    const auto page = [&](const QString& words, const QString& index) {
        CallbackRecorder recorder;
        drive->searchContent(words, "3", index, recorder.success(), recorder.fail());
        EXPECT_TRUE(recorder.waitFor(1));
        return recorder.last().response->content().toMap();
    };
    const QVariantMap first = page("note", "");
    EXPECT_EQ(first.value("data").toList().size(), 3);
    EXPECT_EQ(first.value("next_page_token"), "3");
    EXPECT_EQ(lastCall("search").param("offset"), "");
    // Abandoned after one page: the next search asks from its first hit again.
    const QVariantMap again = page("note", "");
    EXPECT_EQ(lastCall("search").param("offset"), "");
    EXPECT_EQ(again.value("next_page_token"), "3");
    EXPECT_EQ(drive->currentOffset(), 3);
    // Its pages follow their own offsets; the last one gives no token.
    EXPECT_EQ(page("note", "3").value("next_page_token"), "6");
    EXPECT_EQ(lastCall("search").param("offset"), "3");
    const QVariantMap last = page("note", "6");
    EXPECT_EQ(last.value("data").toList().size(), 1);
    EXPECT_FALSE(last.contains("next_page_token"));
    EXPECT_EQ(drive->currentOffset(), 0);
    // A reply without items ends the search with no hits, never silence.
    fakecloud::Fault odd;
    odd.status = 200;
    odd.body = R"({"result":0})";
    cloud.injectFault("GET", fakecloud::PCloudService::apiPath("search"), odd);
    const QVariantMap none = page("note", "");
    EXPECT_FALSE(none.contains("data"));
    EXPECT_FALSE(none.contains("next_page_token"));
}

TEST_F(PCloudQuirk, WithoutTheSearchMethodNamesAreMatchedInTheListing)
{
    // "search" is no documented method: the emulator knows it only when asked to.
    service->addFileWithContent("/A/Trip notes.txt", "x");
    service->addFileWithContent("/A/B/trip plan.txt", "x");
    service->addFileWithContent("/A/B/other.txt", "x");
    service->addFolder("/Trips");
    std::set<QString> found;
    QString token;
    int pages = 0;
    do {
        CallbackRecorder recorder;
        drive->searchContent("TRIP", "2", token, recorder.success(), recorder.fail());
        ASSERT_TRUE(recorder.waitFor(1));
        ASSERT_TRUE(recorder.last().success);
        const QVariantMap page = recorder.last().response->content().toMap();
        for (const QVariant& hit : page.value("data").toList())
            EXPECT_TRUE(found.insert(hit.toMap().value("name").toString()).second);
        token = page.value("next_page_token").toString();
        ++pages;
    } while (!token.isEmpty() && pages < 5);
    EXPECT_EQ(found, (std::set<QString>{"Trip notes.txt", "trip plan.txt", "Trips"}));
    EXPECT_EQ(pages, 2);
    // The refusal was in band and said nothing against the token; asked once, then the listing.
    EXPECT_TRUE(tokenNotices.empty());
    EXPECT_EQ(cloud.requestsTo(fakecloud::PCloudService::apiPath("search")).size(), 1u);
    EXPECT_EQ(lastCall("listfolder").param("recursive"), "1");
    // The service's own answer to a method it does not know is not a login failure.
    httplib::Client client("127.0.0.1", cloud.port());
    const auto unknown = client.Get(fakecloud::PCloudService::apiPath("nosuchmethod").c_str(),
                                    httplib::Headers{{"Authorization", "Bearer " + drive->accessToken().toStdString()}});
    ASSERT_TRUE(unknown);
    const QJsonObject answer = QJsonDocument::fromJson(QByteArray::fromStdString(unknown->body)).object();
    EXPECT_NE(answer.value("result").toInt(), 0);
    EXPECT_NE(answer.value("result").toInt(), 2000);
    EXPECT_NE(answer.value("result").toInt(), 1000);
}

TEST_F(PCloudQuirk, UploadRefusedInBandFailsAndNamesComeFromTheService)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = service->addFolder("/Up");
    service->addFileWithContent("/Up/a.txt", "taken");
    QFile local(dir.path() + "/a.txt");
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.write("fresh");
    local.close();
    const auto upload = [&] {
        auto item = std::make_shared<CLXDriveModel>();
        item->setLocalPath(local.fileName());
        item->setFileName("a.txt");
        item->setUploadParent(QString::fromStdString(folder));
        drive->uploadItems({item});
        EXPECT_TRUE(waitUntil([&] { return isFinalTransferState(item->state()); }));
        return item;
    };
    const auto renamed = upload();
    EXPECT_EQ(renamed->state(), TransferState::Uploaded);
    EXPECT_EQ(renamed->fileName(), "a (1).txt");
    EXPECT_EQ(service->fileContent("/Up/a.txt"), "taken");
    EXPECT_EQ(service->fileContent("/Up/a (1).txt"), "fresh");
    EXPECT_EQ(lastCall("uploadfile").param("renameifexists"), "");  // a form field, not in the address

    // The file part carries the cleaned name, which is what names the file.
    QFile other(dir.path() + "/local-name.bin");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("pdf");
    other.close();
    auto named = std::make_shared<CLXDriveModel>();
    named->setLocalPath(other.fileName());
    named->setFileName("  report:final?.pdf. ");
    named->setUploadParent(QString::fromStdString(folder));
    drive->uploadItems({named});
    ASSERT_TRUE(waitUntil([&] { return isFinalTransferState(named->state()); }));
    EXPECT_EQ(named->state(), TransferState::Uploaded);
    EXPECT_EQ(service->fileContent("/Up/reportfinal.pdf"), "pdf");
    EXPECT_EQ(named->itemIDOrPath().toStdString(), service->entryAt("/Up/reportfinal.pdf")->id);

    fakecloud::Fault refused;
    refused.status = 200;
    refused.body = R"({"result":2005,"error":"Directory does not exist."})";
    cloud.injectFault("POST", fakecloud::PCloudService::apiPath("uploadfile"), refused);
    const auto failed = upload();
    EXPECT_EQ(failed->state(), TransferState::UploadFailed);
}

TEST_F(PCloudQuirk, AnUploadCutOffLeavesNoShortFileAndTheNextOneTakesTheName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = service->addFolder("/Up");
    const std::string bytes = randomBytes(300000, 3);
    QFile local(dir.path() + "/a.bin");
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.write(bytes.data(), qint64(bytes.size()));
    local.close();
    const auto upload = [&] {
        auto item = std::make_shared<CLXDriveModel>();
        item->setLocalPath(local.fileName());
        item->setFileName("a.bin");
        item->setUploadParent(QString::fromStdString(folder));
        drive->uploadItems({item});
        EXPECT_TRUE(waitUntil([&] { return isFinalTransferState(item->state()); }));
        return item;
    };
    // The connection breaks a third of the way in; pCloud would keep that third as
    // "a.bin" unless the upload says nopartial.
    fakecloud::Fault cut;
    cut.cutBodyAfter = 100000;
    cloud.injectFault("POST", fakecloud::PCloudService::apiPath("uploadfile"), cut);
    const auto first = upload();
    cloud.clearFaults();
    EXPECT_NE(first->state(), TransferState::Uploaded);
    EXPECT_EQ(upload()->state(), TransferState::Uploaded);
    // The broken upload reached the service, and asked it to keep nothing.
    const auto calls = cloud.requestsTo(fakecloud::PCloudService::apiPath("uploadfile"));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].header("x-fakecloud-body-cut"), "1");
    EXPECT_EQ(service->fileContent("/Up/a.bin"), bytes);
    EXPECT_FALSE(service->entryAt("/Up/a (1).bin"));
}

TEST_F(PCloudQuirk, TheApiHostFollowsTheAccountsRegion)
{
    // Under the emulator every region is served at the configured address.
    EXPECT_FALSE(drive->setApiHostName("eapi.pcloud.com"));
    EXPECT_EQ(drive->apiHost(), Endpoints::pcloudApi());
    Endpoints::setOverrideBase({});
    auto eu = std::make_shared<pCloud>();
    EXPECT_EQ(eu->apiHost(), "https://api.pcloud.com");
    eu->takeLinkedDriveRecord({{"hostname", "eapi.pcloud.com"}});
    EXPECT_EQ(eu->apiHost(), "https://eapi.pcloud.com");
    EXPECT_TRUE(eu->setApiHostName("1"));
    EXPECT_EQ(eu->apiHost(), "https://api.pcloud.com");
    // The token never goes to a host that is not pCloud's.
    EXPECT_FALSE(eu->setApiHostName("evil.example.com"));
    EXPECT_FALSE(eu->setApiHost("https://api.pcloud.com.evil.example"));
    EXPECT_EQ(eu->apiHost(), "https://api.pcloud.com");
}

// What a screen hears from the manager.
class ListingScreen : public CLXDriveDelegate {
public:
    std::vector<QVariantList> lists;
    void loadDriveComplete(const QVariantList& list, DriveEvent event) override
    {
        if (event == DriveEvent::FolderListing)
            lists.push_back(list);
    }
};

TEST_F(PCloudQuirk, ListingRowsLeaveOutDSStoreAndShowLocalDates)
{
    const std::string folder = service->addFolder("/L/Sub");
    service->addFileWithContent("/L/.DS_Store", "x", "2017-06-01T15:30:00Z");
    service->addFileWithContent("/L/Notes.TXT", "abc", "2017-06-01T15:30:00Z");
    auto manager = CLXBaseManager::create<CLXPCloudManager>(drive);
    auto screen = std::make_shared<ListingScreen>();
    manager->setDelegate(screen);
    manager->recursiveDirectoryContentsDics(QString::fromStdString(service->entryAt("/L")->id), false);
    ASSERT_TRUE(waitUntil([&] { return !screen->lists.empty(); }));
    const CLXDriveModelList rows = DriveResultList::rowsOf(screen->lists[0]);
    ASSERT_EQ(rows.size(), 2);
    const auto sub = rows[0]->isFolder() ? rows[0] : rows[1];
    const auto notes = rows[0]->isFolder() ? rows[1] : rows[0];
    EXPECT_EQ(sub->itemIDOrPath().toStdString(), folder);
    EXPECT_EQ(sub->extension(), "Folder");
    EXPECT_EQ(sub->fileTypeEnum(), FileTypeCode::Folder);
    EXPECT_EQ(notes->displayName(), "Notes");
    EXPECT_EQ(notes->extension(), "txt");
    const QString local = QDateTime(QDate(2017, 6, 1), QTime(15, 30), Qt::UTC).toLocalTime().toString("yyyy-MM-dd HH:mm:ss");
    EXPECT_EQ(notes->lastModifiedDateString(), local);
    EXPECT_EQ(manager->dateForm2001DateSting("not a date"), "");
}

} // namespace

TEST(PCloudRecords, AnIdThatIsNoNumberWeCanHoldMakesTheRecordUnusable)
{
    const struct {
        const char* record;
        const char* id;
    } cases[] = {
        {R"({"isfolder":false,"fileid":12345})", "12345"},
        {R"({"isfolder":true,"folderid":0})", "0"},
        {R"({"isfolder":false,"fileid":9007199254740991})", "9007199254740991"},
        {R"({"isfolder":false,"fileid":"77"})", "77"},
        {R"({"isfolder":false,"fileid":1e300})", ""},
        {R"({"isfolder":false,"fileid":18446744073709551616123})", ""},
        {R"({"isfolder":false,"fileid":-4})", ""},
        {R"({"isfolder":false,"fileid":2.5})", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(PCloudMetadata::fromJson(QJsonDocument::fromJson(c.record).toVariant()).id, c.id);
    }
}
