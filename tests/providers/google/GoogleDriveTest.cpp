// Google Drive quirks against the emulated Drive API: escaped search text, listing
// pages, exports of Google documents, resumable uploads that the 308 range steers,
// folder copies that re-create folders, and the storage notice.
#include "../common/ProviderTestSupport.h"
#include "support/TestBytes.h"
#include "support/TestWait.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "CloudAPI/BaseDriveAPI.h"
#include "CloudAPI/transfer/DownLoader.h"
#include "CloudAPI/transfer/TransferText.h"
#include "core/LocalizedText.h"
#include "hub/CLXBaseManager.h"
#include "hub/CLXCloudManager.h"
#include "providers/google/CLXGoogleManager.h"
#include "providers/google/GoogleDrive.h"
#include "providers/google/GoogleDriveAPI.h"
#include "emulator/GoogleDriveService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

namespace {

constexpr qint64 MiB = 1024 * 1024;
// The Google document type; files added with it are exported rather than downloaded, and the
// folder copy test checks that the copy keeps this type instead of becoming a folder.
const char* kDocType = "application/vnd.google-apps.document";

} // namespace

// Each test gets a fresh emulated Drive service on the shared cloud, a linked drive account, a
// GoogleDrive client whose reports go to a recorder, and a temporary directory holding a downloads
// folder.
class GoogleDriveTest : public ProviderTestEnvironment {
protected:
    void SetUp() override
    {
        ProviderTestEnvironment::SetUp();
        // The service is installed before the drive is linked, so the validator set below and
        // every request a test makes reach this instance.
        service = fakecloud::GoogleDriveService::install(cloud);
        driveID = linkDrive("google", "pt-google");
        // The validator captures a raw pointer and a copy of the id, not the fixture, so the
        // account server must stay alive for as long as the service may call it.
        fakecloud::AccountServer* server = account.get();
        const std::string id = driveID;
        // By default a token passes only when the account server holds it valid for this drive;
        // tests that need every call refused replace this with a validator that always returns
        // false.
        service->setTokenValidator(
            [server, id](const std::string& token) { return server->isProviderTokenValid(id, token); });
        drive = std::make_shared<GoogleDrive>();
        // The client's token is given an expiry one hour ahead of now.
        prepare(*drive, driveID, "pt-google", QDateTime::currentDateTimeUtc().addSecs(3600));
        drive->setDelegate(reports);
        drive->renewFileSync();
        // Asserted here, so a temporary directory that could not be made stops the test before any
        // file is written into it.
        ASSERT_TRUE(temp.isValid());
        // Downloads go to a subfolder, so files written by writeLocal at temp's top level never
        // mix with what the drive saves.
        downloadDir = temp.path() + "/downloads";
        QDir().mkpath(downloadDir);
    }

    // Writes the bytes to a file at temp's top level and returns its path. An empty string gives a
    // zero-length file, which the empty-upload test needs. A failed open is recorded as a
    // non-fatal failure, and the path is still returned.
    std::string writeLocal(const QString& name, const std::string& bytes) const
    {
        const QString path = temp.path() + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), qint64(bytes.size()));
        return path.toStdString();
    }
    // Builds an upload item from a local path: the file name is the path's last component, and the
    // upload parent is "0". The listing test shows that "0" as a parent is sent as 'root', so
    // every upload here lands at the top of the drive, e.g. /empty.txt.
    static std::shared_ptr<CLXDriveModel> uploadRow(const std::string& path)
    {
        auto item = std::make_shared<CLXDriveModel>();
        item->setLocalPath(QString::fromStdString(path));
        item->setFileName(QFileInfo(QString::fromStdString(path)).fileName());
        item->setUploadParent("0");
        return item;
    }
    // An item of the service to download into downloadDir.
    std::shared_ptr<CLXDriveModel> downloadRow(const std::string& id, const QString& name,
                                               const QString& mimeType = {}) const
    {
        auto item = std::make_shared<CLXDriveModel>();
        item->setItemIDOrPath(QString::fromStdString(id));
        item->setFileName(name);
        // An empty type is stored as it is. The pause test relies on this so that the drive has to
        // look the file's type up first.
        item->setMimeType(mimeType);
        item->setDownloadPath(downloadDir);
        return item;
    }
    // A folder row is a download row plus the folder flag. It carries no mime type, and its files
    // are saved under downloadDir/<name>, e.g. downloadDir/Reports/Plan.odt.
    std::shared_ptr<CLXDriveModel> folderRow(const std::string& folderID, const QString& name) const
    {
        auto folder = downloadRow(folderID, name);
        folder->setIsFolder(true);
        return folder;
    }
    // Polls within waitUntil's bound and returns false instead of failing, so callers wrap it in
    // ASSERT_TRUE. The capture by reference is valid because waitUntil returns before this frame
    // ends.
    bool waitForState(const std::shared_ptr<DownLoadAndUploadItem>& item, TransferState state) const
    {
        return waitUntil([&] { return item->state() == state; });
    }

    std::shared_ptr<fakecloud::GoogleDriveService> service;
    std::shared_ptr<GoogleDrive> drive;
    // Set as the drive's delegate in SetUp; the copy tests read its successes and failures lists.
    std::shared_ptr<ReportRecorder> reports = std::make_shared<ReportRecorder>();
    std::string driveID;
    // A QTemporaryDir removes itself and everything under it when the fixture is destroyed, so
    // uploads and downloads never outlive a test.
    QTemporaryDir temp;
    QString downloadDir;
};

TEST_F(GoogleDriveTest, SearchTextWithQuotesIsEscapedInsideTheQuery)
{
    // The target name holds an apostrophe and double quotes, the characters that would end or
    // confuse a quoted search literal.
    service->addFileWithContent("/Notes/it's \"x\" and more.txt", "hit");
    service->addFileWithContent("/Notes/other.txt", "miss");
    // Without escaping, this text would close the literal and widen the query.
    service->addFileWithContent("/Notes/it.txt", "miss");

    CallbackRecorder recorder;
    // With these arguments the request still asks for pages of 500 with no page token, as the
    // checks on the sent request below show.
    drive->searchContent("it's \"x\"", "0", "0", recorder.success(), recorder.fail());
    ASSERT_TRUE(recorder.waitFor(1));
    ASSERT_TRUE(recorder.last().success);
    const QVariantList data = recorder.last().response->content().toMap().value("data").toList();
    ASSERT_EQ(data.size(), 1);
    EXPECT_EQ(data[0].toMap().value("name").toString(), "it's \"x\" and more.txt");
    // The hits carry the created time that date filters read.
    EXPECT_FALSE(data[0].toMap().value("createdTime").toString().isEmpty());

    // Exactly one request is expected: the search ran as a single page, and nothing else was sent
    // to the listing path.
    const auto sent = cloud.requestsTo(fakecloud::GoogleDriveService::apiPath("drive/v3/files"));
    ASSERT_EQ(sent.size(), 1u);
    // Worked: the text it's "x" becomes the literal 'it\'s "x"'. The apostrophe gets a backslash,
    // the double quotes pass unchanged, and trashed items are excluded by the same query.
    EXPECT_EQ(sent[0].param("q"), "name contains 'it\\'s \"x\"' and trashed != true");
    EXPECT_EQ(sent[0].param("pageSize"), "500");
    EXPECT_TRUE(sent[0].param("pageToken").empty());

    // A backslash is escaped too, so it cannot swallow the closing quote.
    CallbackRecorder slash;
    // In C++ the text "a\\" is the two characters a and a backslash. Only the call's success is
    // checked; a backslash left unescaped would turn the closing quote into a literal character.
    drive->searchContent("a\\", "10", "", slash.success(), slash.fail());
    ASSERT_TRUE(slash.waitFor(1));
    EXPECT_TRUE(slash.last().success);
}

TEST_F(GoogleDriveTest, ListingPagesFollowTheTokenUnderCursor)
{
    // Five files at the root, so a page size of 3 splits them into pages of 3 and 2.
    for (int i = 0; i < 5; ++i)
        service->addFileWithContent("/f" + std::to_string(i) + ".txt", "x");
    CallbackRecorder first;
    drive->getList("0", "3", "", first.success(), first.fail());
    ASSERT_TRUE(first.waitFor(1));
    const QVariantMap page = first.last().response->content().toMap();
    EXPECT_EQ(page.value("files").toList().size(), 3);
    ASSERT_TRUE(page.contains("cursor"));
    // The drive copies the service's nextPageToken into "cursor", the key callers pass back as the
    // third argument of getList.
    EXPECT_EQ(page.value("cursor"), page.value("nextPageToken"));
    // A parent of "0" is sent as 'root', and trashed items are left out of the listing.
    EXPECT_EQ(cloud.requestsTo(fakecloud::GoogleDriveService::apiPath("drive/v3/files"))[0].param("q"),
              "'root' in parents and trashed != true");

    CallbackRecorder second;
    // Passing the cursor back returns the remaining 2 files. The last page has no cursor key,
    // which is how a caller knows the listing has ended.
    drive->getList("0", "3", page.value("cursor").toString(), second.success(), second.fail());
    ASSERT_TRUE(second.waitFor(1));
    const QVariantMap last = second.last().response->content().toMap();
    EXPECT_EQ(last.value("files").toList().size(), 2);
    EXPECT_FALSE(last.contains("cursor"));
}

TEST_F(GoogleDriveTest, FolderDownloadExportsTheGoogleDocumentInside)
{
    const std::string folderID = service->addFolder("/Reports");
    service->addFileWithContent("/Reports/plain.bin", "raw bytes");
    // Plan is a document whose export returns "exported text", while Survey is a form with no
    // content and no export format.
    service->addGoogleDocument("/Reports/Plan", kDocType, "exported text");
    service->addGoogleDocument("/Reports/Survey", "application/vnd.google-apps.form", "");

    auto folder = folderRow(folderID, "Reports");
    drive->downloadItems({folder});
    // Both conditions are needed: a folder download counts as finished only when nothing is active
    // and the queue is empty, so waiting on one alone could read the files too early.
    ASSERT_TRUE(waitUntil([&] { return drive->activedownloadCount == 0 && drive->downloadArray.empty(); }));

    // The exported document is saved under its export type's extension.
    QFile plan(downloadDir + "/Reports/Plan.odt");
    ASSERT_TRUE(plan.open(QIODevice::ReadOnly));
    EXPECT_EQ(plan.readAll(), "exported text");
    QFile plain(downloadDir + "/Reports/plain.bin");
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    EXPECT_EQ(plain.readAll(), "raw bytes");
    // Exactly one export request, for Plan; the plain file was downloaded as it is, and the form
    // never reached the service.
    const auto exports = cloud.requestsTo(fakecloud::GoogleDriveService::apiPath("drive/v3/files/[^/]+/export"));
    ASSERT_EQ(exports.size(), 1u);
    // The OpenDocument text type chosen for a Google document is what gives the saved file its
    // .odt extension.
    EXPECT_EQ(exports[0].param("mimeType"), "application/vnd.oasis.opendocument.text");
    // A form has no export format: it fails without a request and leaves no file.
    EXPECT_FALSE(QFileInfo::exists(downloadDir + "/Reports/Survey"));
}

// A folder whose last file fails before it reaches the downloader (a form has no export)
// ends failed, once, saying a file is missing; the file that arrived stays, and the
// folder gives its slot back.
TEST_F(GoogleDriveTest, AFolderWhoseLastFileFailsBeforeItsRequestEndsFailedOnce)
{
    // With the limit at one, the folder holds the only slot, so activedownloadCount reaches zero
    // only if the folder gives it back after the failure.
    drive->setDownloadCount(1);
    const std::string folderID = service->addFolder("/Mixed");
    service->addFileWithContent("/Mixed/a.pdf", "pdf bytes");
    service->addGoogleDocument("/Mixed/b form", "application/vnd.google-apps.form", "");

    auto folder = folderRow(folderID, "Mixed");
    std::vector<TransferState> ends;
    // Only final states are recorded, so a second final report, or a success reported before the
    // failure, would show up as an extra entry in ends.
    folder->addObserver(ItemKey::state, [&ends](DownLoadAndUploadItem&, const QString&, const QVariant& value) {
        if (isFinalTransferState(TransferState(value.toULongLong())))
            ends.push_back(TransferState(value.toULongLong()));
    });
    drive->downloadItems({folder});
    ASSERT_TRUE(waitUntil([&] { return isFinalTransferState(folder->state()) && drive->activedownloadCount == 0; }));
    EXPECT_EQ(ends, std::vector<TransferState>{TransferState::DownloadFailed});
    // The expected text is built by TransferText from the same arguments, so the test follows any
    // change of wording and checks only the counts and the flag.
    EXPECT_EQ(folder->failureReason(), TransferText::missingFilesText(1, 2, true));
    const auto children = folder->childArray();
    // Both children stay on the folder: a.pdf first and downloaded, then the form, failed.
    ASSERT_EQ(children.size(), 2);
    EXPECT_EQ(children[0]->fileName(), "a.pdf");
    EXPECT_EQ(children[0]->state(), TransferState::Downloaded);
    EXPECT_EQ(children[1]->state(), TransferState::DownloadFailed);
    QFile arrived(downloadDir + "/Mixed/a.pdf");
    ASSERT_TRUE(arrived.open(QIODevice::ReadOnly));
    EXPECT_EQ(arrived.readAll(), "pdf bytes");
    // The failed folder leaves nothing queued behind it.
    EXPECT_TRUE(drive->downloadArray.empty());
}

// A file paused and resumed while its start is still on its way to the downloader (its
// type lookup answers late) runs once and gives its one slot back: with the limit at
// one, the next file still downloads.
TEST_F(GoogleDriveTest, APauseAndResumeBeforeTheDownloaderHoldsAFileKeepsItsOneSlot)
{
    // Each row adds a file whose content is "bytes of <name>", which the loop at the end compares
    // against what was saved.
    const auto row = [&](const std::string& name, const char* mimeType) {
        return downloadRow(service->addFileWithContent("/" + name, "bytes of " + name), QString::fromStdString(name),
                           QString::fromLatin1(mimeType));
    };
    // Queued by a folder walk, a file comes without its type: the drive asks for it.
    auto first = row("first.bin", "");
    // The second file carries its type, so it needs no lookup before its download starts.
    auto second = row("second.bin", "application/octet-stream");
    // This pattern matches the metadata GET for one file. It does not match the download path,
    // which begins with download/.
    const std::string lookup = fakecloud::GoogleDriveService::apiPath("drive/v3/files/[^/]+");
    // Up to 10 lookups are held back 1.5 s each and then passed through to the service, so the
    // first file's start is still on its way while it is paused and resumed.
    fakecloud::Fault late;
    late.count = 10;
    late.delay = std::chrono::milliseconds(1500);
    late.passThrough = true;
    cloud.injectFault("GET", lookup, late);
    drive->downloadItems({first});
    // Waits until the lookup has been sent, so the pause below arrives while its answer is still
    // late.
    ASSERT_TRUE(waitUntil([&] { return !cloud.requestsTo(lookup).empty(); }));
    drive->pauseDownloadItem(first);
    // Pause and resume change the state at once, with no wait, even though the start has not
    // reached the downloader.
    EXPECT_EQ(first->state(), TransferState::DownloadPaused);
    drive->resumeDownloadItem(first);
    EXPECT_EQ(first->state(), TransferState::Downloading);
    ASSERT_TRUE(waitUntil([&] {
        return first->state() == TransferState::Downloaded && drive->activedownloadCount == 0 &&
               drive->downloadArray.empty();
    }));
    cloud.clearFaults();
    // Only one lookup was made: the resume did not start a second run of the same file.
    EXPECT_EQ(cloud.requestsTo(lookup).size(), 1u);

    // The limit is set to one only after the first file has finished, so the second file can start
    // only if the first gave its one slot back.
    drive->setDownloadCount(1);
    drive->downloadItems({second});
    ASSERT_TRUE(waitUntil([&] {
        return second->state() == TransferState::Downloaded && drive->activedownloadCount == 0 &&
               drive->downloadArray.empty();
    }));
    for (const auto& item : {first, second}) {
        QFile file(downloadDir + "/" + item->fileName());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "bytes of " + item->fileName().toUtf8());
    }
    // Two downloads in all, one per file; the resume did not download the first file twice.
    EXPECT_EQ(cloud.requestsTo(fakecloud::GoogleDriveService::apiPath("download/drive/v3/files/[^/]+")).size(), 2u);
}

// A token refused again after its renewal: a folder download's walk hears of it at once
// and the folder ends failed, with the sign-in notice posted once.
TEST_F(GoogleDriveTest, AFolderDownloadWhoseTokenIsRefusedAfterRenewalEndsFailedAtOnce)
{
    const std::string folderID = service->addFolder("/Locked");
    service->addFileWithContent("/Locked/inside.txt", "inside");
    // Every token is refused from now on, including the one the drive gets by renewing.
    service->setTokenValidator([](const std::string&) { return false; });
    auto folder = folderRow(folderID, "Locked");
    drive->downloadItems({folder});
    ASSERT_TRUE(waitUntil([&] {
        return folder->state() == TransferState::DownloadFailed && drive->activedownloadCount == 0 &&
               drive->downloadArray.empty();
    }));
    // The reason is the localized folder-listing failure text with "%@" replaced by the folder's
    // name, Locked.
    EXPECT_EQ(folder->failureReason(), LocalizedText("TransferControl_FolderListFailedTxt").replace("%@", "Locked"));
    ASSERT_EQ(tokenNotices.size(), 1u);
    // The single notice was posted by this drive, compared by address.
    EXPECT_EQ(tokenNotices[0], static_cast<const void*>(drive.get()));
    EXPECT_FALSE(QFileInfo::exists(downloadDir + "/Locked/inside.txt"));
}

TEST_F(GoogleDriveTest, UploadResumesFromTheRangeAfterAShortAcceptance)
{
    // 40 MiB of random bytes from seed 7, so a byte out of place shows up in the final content
    // check.
    const std::string bytes = randomBytes(size_t(40 * MiB), 7);
    auto item = uploadRow(writeLocal("big.bin", bytes));
    // The first chunk is taken whole; the second only in part.
    service->acceptChunkShort(1, 3 * MiB);
    drive->uploadItems({item});
    ASSERT_TRUE(waitForState(item, TransferState::Uploaded));
    ASSERT_TRUE(waitUntil([&] { return drive->activeUploadCount == 0; }));

    const auto log = service->chunkLog();
    // Worked: chunks of 10 MiB give 0–10 and then 10–13 (short). Resuming at 13 gives 13–23, 23–33
    // and 33–40, so five chunks at least.
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log[0], std::make_pair(int64_t(0), int64_t(10 * MiB)));
    EXPECT_EQ(log[1], std::make_pair(int64_t(10 * MiB), int64_t(3 * MiB)));
    // The next chunk starts where the session's range ended, not at 20 MiB.
    EXPECT_EQ(log[2].first, int64_t(13 * MiB));
    // After the upload the item's itemIDOrPath holds the new file's id, which is used here to find
    // the stored entry.
    const auto stored = service->entryWithId(item->itemIDOrPath().toStdString());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, "big.bin");
    // The whole 40 MiB must match, so no byte range was skipped or sent twice across the short
    // acceptance.
    EXPECT_TRUE(service->fileContent(stored->id) == bytes);
}

TEST_F(GoogleDriveTest, EmptyFileCompletesWithOneZeroLengthRequest)
{
    auto item = uploadRow(writeLocal("empty.txt", ""));
    drive->uploadItems({item});
    ASSERT_TRUE(waitForState(item, TransferState::Uploaded));
    // The same path takes the POST that opens the session and the PUTs that carry the bytes, so
    // only the PUTs are kept below.
    const auto puts = cloud.requestsTo(fakecloud::GoogleDriveService::apiPath("upload/drive/v3/files"));
    std::vector<fakecloud::RecordedRequest> chunks;
    for (const auto& request : puts) {
        if (request.method == "PUT")
            chunks.push_back(request);
    }
    ASSERT_EQ(chunks.size(), 1u);
    // For an empty file the one chunk names no byte range, only a total size of zero, and sends an
    // empty body.
    EXPECT_EQ(chunks[0].header("content-range"), "bytes */0");
    EXPECT_TRUE(chunks[0].body.empty());
    // The chunk request is sent without an authorization header.
    EXPECT_TRUE(chunks[0].header("authorization").empty());
    EXPECT_TRUE(service->entryAt("/empty.txt"));
}

TEST_F(GoogleDriveTest, SessionThatTakesNothingOrNamesAnImpossibleRangeFailsTheUploadAndFreesItsSlot)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> headers;
        size_t maxChunks;
    };
    // 12 MiB is 12582912 bytes, whose last byte index is 12582911. A Range ending at 12582912
    // therefore claims one byte more than the file holds.
    const std::string size = std::to_string(12 * MiB);
    const Case cases[] = {
        // Every chunk answered 308 without a Range: the session keeps nothing.
        {"stalled", {}, 4},
        // A Range past the file's end cannot be right: no further chunk goes.
        {"impossible", {{"Range", "bytes=0-" + size}}, 1},
    };
    for (const Case& c : cases) {
        // Up to 20 PUTs are answered 308 with an empty body, plus the case's headers, which is
        // more than either case is allowed to send.
        fakecloud::Fault fault;
        fault.status = 308;
        fault.body = "";
        fault.contentType = "text/plain";
        fault.headers = c.headers;
        fault.count = 20;
        cloud.injectFault("PUT", fakecloud::GoogleDriveService::apiPath("upload/drive/v3/files"), fault);
        auto item = uploadRow(writeLocal(QString::fromLatin1(c.name) + ".bin", randomBytes(size_t(12 * MiB), 3)));
        drive->uploadItems({item});
        // Each assertion carries the case name, so a failure says which case broke.
        ASSERT_TRUE(waitForState(item, TransferState::UploadFailed)) << c.name;
        ASSERT_TRUE(waitUntil([&] { return drive->activeUploadCount == 0; })) << c.name;
        size_t chunks = 0;
        for (const auto& request : cloud.requestsTo(fakecloud::GoogleDriveService::apiPath("upload/drive/v3/files")))
            chunks += request.method == "PUT" ? 1 : 0;
        EXPECT_GE(chunks, 1u) << c.name;
        EXPECT_LE(chunks, c.maxChunks) << c.name;
        // A failed upload leaves no file behind in the service.
        EXPECT_FALSE(service->entryAt("/" + std::string(c.name) + ".bin")) << c.name;
        // Faults and the request log are cleared between cases, so the next case counts only its
        // own chunks and meets only its own fault.
        cloud.clearFaults();
        cloud.clearRequests();
    }
}

TEST_F(GoogleDriveTest, FolderCopyRecreatesNestedFoldersAndCopiesTheDocument)
{
    const std::string source = service->addFolder("/Project");
    service->addFolder("/Project/Inner");
    service->addFileWithContent("/Project/Inner/data.txt", "inner data");
    service->addGoogleDocument("/Project/Brief", kDocType, "brief");
    service->addFolder("/Target");
    // The target's id is read back from the service entry and passed to the copy as a string.
    const std::string target = service->entryAt("/Target")->id;

    CallbackRecorder recorder;
    // A selection of one folder, given by its id, the folder flag and its name, to be copied under
    // Target.
    drive->copyToNewParentIDOrPath(
        QString::fromStdString(target),
        {QVariantMap{{"fromItemIDOrPath", QString::fromStdString(source)}, {"isFolder", true}, {"fromFolderName", "Project"}}},
        recorder.success(), recorder.fail());
    // A longer bound than the default, because the copy walks the nested folders before it
    // reports.
    ASSERT_TRUE(recorder.waitFor(1, testWaitBoundMs()));
    EXPECT_TRUE(recorder.last().success);

    const auto copy = service->entryAt("/Target/Project");
    ASSERT_TRUE(copy);
    // The copy is a real folder on the service, not a document or an empty file.
    EXPECT_EQ(copy->mimeType, fakecloud::GoogleDriveService::kFolderType);
    const auto inner = service->entryAt("/Target/Project/Inner");
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->mimeType, fakecloud::GoogleDriveService::kFolderType);
    const auto data = service->entryAt("/Target/Project/Inner/data.txt");
    ASSERT_TRUE(data);
    EXPECT_EQ(service->fileContent(data->id), std::optional<std::string>("inner data"));
    // The document stays a document, not an empty folder.
    const auto brief = service->entryAt("/Target/Project/Brief");
    ASSERT_TRUE(brief);
    EXPECT_EQ(brief->mimeType, kDocType);

    // At least two success reports are expected, one per copied file: data.txt and Brief.
    ASSERT_TRUE(waitUntil([&] { return reports->successes.size() >= 2; }));
    // The first finished file names the new folder; every report names the selection.
    EXPECT_EQ(reports->successes[0].value("deleteItem").toString().toStdString(), source);
    // targetID is the id of the new Project folder made under Target.
    EXPECT_EQ(reports->successes[0].value("targetID").toString().toStdString(), copy->id);
}

TEST_F(GoogleDriveTest, AFolderCopyMissingAFolderIsReportedFailed)
{
    const std::string source = service->addFolder("/Project");
    service->addFileWithContent("/Project/top.txt", "top");
    service->addFileWithContent("/Project/Inner/data.txt", "inner data");
    const std::string target = service->addFolder("/Target");
    // The copy's own folder is made, the one inside it refused.
    fakecloud::Fault refused{400, R"({"error": {"code": 400, "message": "Bad Request"}})"};
    refused.skip = 1;
    cloud.injectFault("POST", fakecloud::GoogleDriveService::apiPath("drive/v3/files"), refused);
    CallbackRecorder recorder;
    drive->copyToNewParentIDOrPath(
        QString::fromStdString(target),
        {QVariantMap{{"fromItemIDOrPath", QString::fromStdString(source)}, {"isFolder", true}, {"fromFolderName", "Project"}}},
        recorder.success(), recorder.fail());
    ASSERT_TRUE(recorder.waitFor(1, testWaitBoundMs()));
    // The caller's callback reports failure rather than success.
    EXPECT_FALSE(recorder.last().success);
    ASSERT_TRUE(waitUntil([&] { return !reports->failures.empty(); }));
    EXPECT_EQ(reports->failures[0].value("deleteItem").toString().toStdString(), source);
    // Not a single success was reported, although the top folder was made.
    EXPECT_TRUE(reports->successes.empty());
    // The folder made before the refusal stays, and top.txt was never copied into it.
    EXPECT_TRUE(service->entryAt("/Target/Project"));
    EXPECT_FALSE(service->entryAt("/Target/Project/top.txt"));
}

TEST_F(GoogleDriveTest, ATokenStillRefusedAfterARenewalPostsRefreshTokenInvalidAndFailsEveryCall)
{
    const std::string folder = service->addFolder("/Docs");
    const QString id = QString::fromStdString(folder);
    // The renewal succeeds, but Google accepts no token at all.
    service->setTokenValidator([](const std::string&) { return false; });
    struct Case {
        const char* name;
        std::function<void(DriveAPICallback, DriveAPICallback)> call;
    };
    // One case each for listing, search, folder information, folder creation and rename, all run
    // against the same refusing service.
    const Case cases[] = {
        {"listing", [&](auto ok, auto ko) { drive->getList(id, "500", "", ok, ko); }},
        {"search", [&](auto ok, auto ko) { drive->searchContent("Docs", "100", "", ok, ko); }},
        {"folder information", [&](auto ok, auto ko) { drive->getFolderInfo(id, true, ok, ko); }},
        {"new folder", [&](auto ok, auto ko) { drive->createFolder("New", "0", false, ok, ko); }},
        {"rename", [&](auto ok, auto ko) {
             drive->reName("Renamed", {QVariantMap{{"itemIDOrPath", id}, {"isFolder", true}}}, ok, ko);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, so each call has to post its own single notice.
        tokenNotices.clear();
        CallbackRecorder recorder;
        c.call(recorder.success(), recorder.fail());
        // The notice, once, and the caller's failure: a walk waiting for it ends.
        ASSERT_TRUE(recorder.waitFor(1));
        EXPECT_FALSE(recorder.last().success);
        // The failure reaches the caller with TokenInvalid.
        EXPECT_EQ(recorder.last().response->responseCode(), DriveResponseCode::TokenInvalid);
        ASSERT_EQ(tokenNotices.size(), 1u);
        EXPECT_EQ(tokenNotices[0], static_cast<const void*>(drive.get()));
    }
    // Nothing changed on the service: /Docs is still there, and the folder create left no /New.
    EXPECT_TRUE(service->entryAt("/Docs"));
    EXPECT_FALSE(service->entryAt("/New"));
}

TEST_F(GoogleDriveTest, FullStoragePostsTheStorageNotice)
{
    std::vector<QVariantMap> notices;
    // Collects the userInfo of each storage notice; the wait below needs at least one.
    observers.add(DriveNotification::StorageQuotaExceeded,
                  [&](const Notification& n) { notices.push_back(n.userInfo); });
    service->setStorageFull(true);
    auto item = uploadRow(writeLocal("note.txt", "hello"));
    drive->uploadItems({item});
    ASSERT_TRUE(waitForState(item, TransferState::UploadFailed));
    ASSERT_TRUE(waitUntil([&] { return !notices.empty(); }));
    // The notice names "google", the provider that was linked in SetUp.
    EXPECT_EQ(notices[0].value(DriveNotification::StorageQuotaExceededKey).toString(), "google");
    // The failed upload still gives its slot back.
    ASSERT_TRUE(waitUntil([&] { return drive->activeUploadCount == 0; }));
}

TEST_F(GoogleDriveTest, DownloadStartsRunOneAtATimeAndACancelledWaiterGivesItsSlotBack)
{
    std::vector<std::shared_ptr<CLXDriveModel>> rows;
    for (int i = 0; i < 4; ++i) {
        const QString name = QStringLiteral("file%1.bin").arg(i);
        auto row = std::make_shared<CLXDriveModel>();
        row->setItemIDOrPath(
            QString::fromStdString(service->addFileWithContent("/" + name.toStdString(), "bytes " + std::to_string(i))));
        row->setFileName(name);
        // The type is set, so these downloads start without a lookup.
        row->setMimeType("application/octet-stream");
        row->setDownloadPath(downloadDir);
        rows.push_back(row);
    }
    drive->downloadItems({rows[0], rows[1], rows[2], rows[3]});
    // The last one waits behind three paced starts: cancelling it now means it never starts.
    ASSERT_TRUE(waitUntil([&] { return rows[3]->state() == TransferState::Downloading; }));
    drive->cancelDownloadItem(rows[3]);
    // The cancelled waiter must also leave the queue and the active count, or this wait would
    // never end.
    ASSERT_TRUE(waitUntil([&] { return drive->activedownloadCount == 0 && drive->downloadArray.empty(); }));

    std::vector<QDateTime> starts;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i]->state(), TransferState::Downloaded) << i;
        starts.push_back(rows[i]->currentStartTime());
    }
    // Sorted, because the three starts need not come back in row order.
    std::sort(starts.begin(), starts.end());
    // Each start follows the one before by at least 195 ms, which shows the starts run one at a
    // time and not all at once.
    for (size_t i = 1; i < starts.size(); ++i)
        EXPECT_GE(starts[i - 1].msecsTo(starts[i]), 195) << i;
    EXPECT_EQ(rows[3]->state(), TransferState::DownloadCancelled);
    EXPECT_FALSE(QFileInfo::exists(downloadDir + "/file3.bin"));
    // Three downloads in all: the cancelled file never sent a request.
    EXPECT_EQ(cloud.requestsTo(fakecloud::GoogleDriveService::apiPath("download/drive/v3/files/[^/]+")).size(), 3u);
}

namespace {

// The shared back-off made short for the length of a test.
struct ShortBackoff {
    // The current back-off is saved before the constructor body replaces it, and the destructor
    // restores it, even when an ASSERT ends the test early.
    BaseDriveAPI::RetryBackoff saved = BaseDriveAPI::retryBackoff();
    ShortBackoff() { BaseDriveAPI::setRetryBackoff({std::chrono::milliseconds(10), std::chrono::milliseconds(50), 3}); }
    ~ShortBackoff() { BaseDriveAPI::setRetryBackoff(saved); }
};

// Keeps only the requests of one method, in recorded order; the chunk tests compare PUTs and POSTs
// on the same path.
std::vector<fakecloud::RecordedRequest> onlyMethod(const std::vector<fakecloud::RecordedRequest>& all, const char* method)
{
    std::vector<fakecloud::RecordedRequest> out;
    for (const auto& request : all) {
        if (request.method == method)
            out.push_back(request);
    }
    return out;
}

} // namespace

TEST_F(GoogleDriveTest, ThumbnailsOfPrivateFilesCarryTheTokenAndDocumentLinksKeepTheirQuery)
{
    service->addFileWithContent("/pic.png", "png bytes");
    service->addGoogleDocument("/Plan", kDocType, "text");
    CallbackRecorder listing;
    drive->getList("0", "100", "", listing.success(), listing.fail());
    ASSERT_TRUE(listing.waitFor(1));
    std::map<QString, QString> links;
    for (const QVariant& file : listing.last().response->content().toMap().value("files").toList())
        links[file.toMap().value("name").toString()] = file.toMap().value("thumbnailLink").toString();
    // The document's thumbnail link carries its own query with gd=true and the id, which the
    // request below must keep.
    ASSERT_TRUE(links["Plan"].contains("?gd=true&id="));

    // Thumbnails are served under this path on the emulated cloud.
    const std::string thumbs = "/google-thumbs/.*";
    for (const QString& name : {QStringLiteral("pic.png"), QStringLiteral("Plan")}) {
        SCOPED_TRACE(name.toStdString());
        // Cleared per name, so exactly one thumbnail request is counted for each.
        cloud.clearRequests();
        CallbackRecorder thumb;
        drive->getFileThumbnail({QVariantMap{{"fileID", links[name]}, {"size", "small"}}}, thumb.success(),
                                thumb.fail());
        ASSERT_TRUE(thumb.waitFor(1));
        ASSERT_TRUE(thumb.last().success);
        // The size "small" gives an image 64 pixels wide, the same size the request names as s64.
        EXPECT_TRUE(QImage::fromData(thumb.last().response->content().toByteArray()).width() == 64);
        const auto sent = cloud.requestsTo(thumbs);
        ASSERT_EQ(sent.size(), 1u);
        // The thumbnail request carries the drive's token, pt-google, as a bearer header.
        EXPECT_EQ(sent[0].header("authorization"), "Bearer pt-google");
        if (name == "Plan") {
            // The link's own query, with the size asked for.
            EXPECT_EQ(sent[0].param("gd"), "true");
            EXPECT_EQ(sent[0].param("sz"), "s64");
        } else {
            // For the image link the size goes into the path as "=s64", not into the query.
            EXPECT_NE(sent[0].path.find("=s64"), std::string::npos) << sent[0].path;
        }
    }
}

TEST_F(GoogleDriveTest, TheTokenGoesOnlyToGooglesOwnThumbnailHostsOverHttps)
{
    const struct {
        const char* link;
        bool token;
    } rows[] = {
        {"https://lh3.googleusercontent.com/abc=s220", true},
        {"https://docs.google.com/feeds/vt?gd=true&id=1&sz=s220", true},
        {"https://drive.google.com/thumbnail?id=1", true},
        {"http://lh3.googleusercontent.com/abc=s220", false},
        {"https://googleusercontent.com.example.net/abc=s220", false},
        {"https://evilgoogleusercontent.com/abc", false},
        {"https://lh3.googleusercontent.com:8443/abc=s220", false},
        {"https://user@lh3.googleusercontent.com/abc", false},
        {"https://example.com/abc=s220", false},
    };
    // Worked through the table: only https, an exact Google host and the default port pass. A
    // subdomain lookalike, an extra port, user info in the link or plain http all withhold the
    // token.
    for (const auto& row : rows)
        EXPECT_EQ(GoogleDriveBaseAPI::thumbnailTokenAllowed(QUrl(QString::fromLatin1(row.link))), row.token) << row.link;
    // The configured (emulated) API host itself.
    EXPECT_TRUE(GoogleDriveBaseAPI::thumbnailTokenAllowed(
        QUrl(QString::fromStdString(cloud.baseUrl() + "/google-thumbs/x=s220"))));
}

TEST_F(GoogleDriveTest, ARefusedPageTokenStartsTheListingOverOnceAndNoRowIsLost)
{
    // 1100 files under /Many, so the listing needs several pages.
    for (int i = 0; i < 1100; ++i)
        service->addFileWithContent("/Many/f" + std::to_string(i) + ".txt", "x");
    const std::string folder = service->entryAt("/Many")->id;
    auto manager = CLXBaseManager::create<CLXGoogleManager>(drive);
    auto screen = std::make_shared<ManagerScreen>();
    manager->setDelegate(screen);

    // Exactly one page token is refused, so the restart happens once.
    service->refusePageTokens(1);
    manager->recursiveDirectoryContentsDics(QString::fromStdString(folder), false);
    ASSERT_TRUE(screen->waitFor(1));
    EXPECT_TRUE(screen->reports[0].complete);
    // All 1100 rows, no more: the restart neither lost rows nor kept duplicates from the first
    // pass.
    EXPECT_EQ(DriveResultList::rowsOf(screen->reports[0].list).size(), 1100);
    // Page one, the refused page two, then the listing again from page one.
    const auto pages = cloud.requestsTo(fakecloud::GoogleDriveService::apiPath("drive/v3/files"));
    // Five requests: the first page, the refused second, then the three pages of the listing
    // started again from the top.
    ASSERT_EQ(pages.size(), 5u);
    EXPECT_TRUE(pages[0].param("pageToken").empty());
    EXPECT_FALSE(pages[1].param("pageToken").empty());
    EXPECT_TRUE(pages[2].param("pageToken").empty());

    // Any other failure of a later page fails the listing: never a folder cut short.
    cloud.route("GET", fakecloud::GoogleDriveService::apiPath("drive/v3/files"),
                [](const httplib::Request& req, httplib::Response& res) {
                    if (req.has_param("pageToken")) {
                        res.status = 404;
                        res.set_content(R"({"error": {"code": 404, "message": "File not found: x."}})", "application/json");
                        return;
                    }
                    res.status = 200;
                    res.set_content(R"({"kind": "drive#fileList", "nextPageToken": "pt~500", "files": [)"
                                    R"({"kind": "drive#file", "id": "a", "name": "a.txt", "mimeType": "text/plain"}]})",
                                    "application/json");
                });
    manager->recursiveDirectoryContentsDics(QString::fromStdString(folder), false);
    ASSERT_TRUE(screen->waitFor(2));
    // Incomplete and empty: the row from page one is not handed on as a partial folder.
    EXPECT_FALSE(screen->reports[1].complete);
    EXPECT_TRUE(screen->reports[1].list.isEmpty());
}

TEST_F(GoogleDriveTest, EqualNamesStandSideBySideAndTheListingShowsEach)
{
    // Drive numbers nothing: an upload and a rename onto a taken name make a second item of it.
    const std::string kept = service->addFileWithContent("/a.txt", "first");
    const std::string other = service->addFileWithContent("/b.txt", "other");
    // The local file has the same name as /a.txt already on the service.
    auto item = uploadRow(writeLocal("a.txt", "second"));
    drive->uploadItems({item});
    ASSERT_TRUE(waitForState(item, TransferState::Uploaded));
    CallbackRecorder renamed;
    // Renames b.txt onto the taken name a.txt; the call still succeeds.
    drive->reName("a.txt", {QVariantMap{{"itemIDOrPath", QString::fromStdString(other)}, {"isFolder", false}}},
                  renamed.success(), renamed.fail());
    ASSERT_TRUE(renamed.waitFor(1));
    EXPECT_TRUE(renamed.last().success);

    auto manager = CLXBaseManager::create<CLXGoogleManager>(drive);
    auto screen = std::make_shared<ManagerScreen>();
    manager->setDelegate(screen);
    manager->recursiveDirectoryContentsDics("0", false);
    ASSERT_TRUE(screen->waitFor(1));
    ASSERT_TRUE(screen->reports[0].complete);
    QStringList names;
    QSet<QString> ids;
    for (const auto& row : DriveResultList::rowsOf(screen->reports[0].list)) {
        names << row->fileName();
        ids << row->itemIDOrPath();
    }
    // Three rows named a.txt, and three distinct ids below, so the listing merged none of them.
    EXPECT_EQ(names, QStringList({"a.txt", "a.txt", "a.txt"}));
    EXPECT_EQ(ids, QSet<QString>({QString::fromStdString(kept), QString::fromStdString(other), item->itemIDOrPath()}));
    // Each item kept its own content through the upload and the rename.
    EXPECT_EQ(service->fileContent(kept), "first");
    EXPECT_EQ(service->fileContent(item->itemIDOrPath().toStdString()), "second");
    EXPECT_EQ(service->fileContent(other), "other");
}

TEST_F(GoogleDriveTest, StorageSetsTheWholeAccountsUsageAgainstItsTotal)
{
    // 1.1 MB of Drive files, 4.6 GB in the whole account (mail, photos) of 15 GB.
    service->setQuota(16106127360, 1100000, 4600000000);
    auto manager = CLXBaseManager::create<CLXGoogleManager>(drive);
    manager->getAccount();
    // Waits until the account answer has set a nonzero usage.
    ASSERT_TRUE(waitUntil([&] { return drive->usedCapacity() != 0; }));
    EXPECT_EQ(drive->usedCapacity(), 4600000000);
    EXPECT_EQ(drive->totalCapacity(), 16106127360);
}

TEST_F(GoogleDriveTest, AChunkAnsweredWithAServerErrorAsksTheSessionAndAGoneSessionIsReplacedOnce)
{
    // The short back-off lasts until the end of this test and is then restored.
    ShortBackoff shortBackoff;
    const std::string route = fakecloud::GoogleDriveService::apiPath("upload/drive/v3/files");
    const struct {
        int status;
        const char* reason;
        std::vector<std::string> ranges;  // the chunk requests' Content-Range, in order
        size_t sessions;                  // opened in all
    } rows[] = {
        // Never the same chunk blindly: the session is asked what it holds first.
        {500, "backendError", {"bytes 0-999999/1000000", "bytes */1000000", "bytes 0-999999/1000000"}, 1},
        {503, "backendError", {"bytes 0-999999/1000000", "bytes */1000000", "bytes 0-999999/1000000"}, 1},
        {502, "backendError", {"bytes 0-999999/1000000", "bytes */1000000", "bytes 0-999999/1000000"}, 1},
        // The session is gone: a new one takes the file from its start.
        {404, "notFound", {"bytes 0-999999/1000000", "bytes 0-999999/1000000"}, 2},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.status);
        cloud.clearRequests();
        // The seed follows the status, so each row uploads different bytes.
        const std::string bytes = randomBytes(1000000, unsigned(row.status));
        auto item = uploadRow(writeLocal(QStringLiteral("chunk%1.bin").arg(++n), bytes));
        cloud.injectFault("PUT", route, fakecloud::GoogleDriveService::errorFault(row.status, row.reason, "Backend Error", 1));
        drive->uploadItems({item});
        ASSERT_TRUE(waitForState(item, TransferState::Uploaded));
        // The stored content must equal the bytes sent, whichever path the retry took.
        EXPECT_EQ(service->fileContent(item->itemIDOrPath().toStdString()), std::optional<std::string>(bytes));
        std::vector<std::string> ranges;
        for (const auto& put : onlyMethod(cloud.requestsTo(route), "PUT"))
            ranges.push_back(put.header("content-range"));
        EXPECT_EQ(ranges, row.ranges);
        // The POST count is the number of sessions opened: one when the session survives, two when
        // it is gone.
        EXPECT_EQ(onlyMethod(cloud.requestsTo(route), "POST").size(), row.sessions);
        // The slot is freed before the next row starts its upload.
        ASSERT_TRUE(waitUntil([&] { return drive->activeUploadCount == 0; }));
    }
}

TEST_F(GoogleDriveTest, OnlyTheServicesOwnTypesExportAndAnExportOverTheLimitSaysSo)
{
    const std::string kml = service->addFileWithContent("/route.kml", "<kml/>");
    // An 11 MiB document, over the 10 MB named in the expected error text.
    const std::string big = service->addGoogleDocument("/Big", kDocType, std::string(size_t(11 * MiB), 'x'));
    // A blob whose type merely holds "google" downloads as it is.
    auto blob = downloadRow(kml, "route.kml", "application/vnd.google-earth.kml+xml");
    auto large = downloadRow(big, "Big", kDocType);
    // Both downloads are queued together; one must succeed and the other fail without affecting
    // it.
    drive->downloadItems({blob, large});
    ASSERT_TRUE(waitUntil([&] { return drive->activedownloadCount == 0 && drive->downloadArray.empty(); }));
    EXPECT_EQ(blob->state(), TransferState::Downloaded);
    QFile saved(downloadDir + "/route.kml");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "<kml/>");
    EXPECT_EQ(large->state(), TransferState::DownloadFailed);
    ASSERT_TRUE(large->error());
    // The error text names the limit.
    EXPECT_EQ(large->error()->localizedDescription(), "This document is larger than the service exports (10 MB).");
    // No exported file is left behind for the failed document.
    EXPECT_FALSE(QFileInfo::exists(downloadDir + "/Big.odt"));
    // The document was asked for at least once before the failure.
    EXPECT_TRUE(cloud.requestsTo(fakecloud::GoogleDriveService::apiPath("drive/v3/files/[^/]+/export"))
                    .size() >= 1u);
    // A KML type maps to no export type, so such a file downloads as it is.
    EXPECT_EQ(GoogleDrive::googleMimeTypeToMimeType("application/vnd.google-earth.kml+xml"), "");
    // A spreadsheet maps to an OpenDocument spreadsheet type.
    EXPECT_EQ(GoogleDrive::googleMimeTypeToMimeType("application/vnd.google-apps.spreadsheet"),
              "application/x-vnd.oasis.opendocument.spreadsheet");
}
