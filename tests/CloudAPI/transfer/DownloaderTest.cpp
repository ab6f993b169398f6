// The downloader against the emulator's content host over loopback.

#include "TransferTestSupport.h"
#include "support/TestWait.h"

#include "CloudAPI/model/CLXTransferHistoryTable.h"
#include "CloudAPI/transfer/TransferPaths.h"
#include "CloudAPI/transfer/TransferText.h"
#include "core/LocalizedText.h"

#include <httplib.h>

#include <QFileInfo>

#include <sys/resource.h>

#include <atomic>

#include <cerrno>
#include <csignal>

using namespace transfertest;
using namespace std::chrono_literals;
using Fault = contenthost::ContentHost::DownloadFault;

namespace {

// Shared record of what one download's completion handler saw: how many times it ran and the error
// of its latest call. Tests check `calls` to prove the handler ran exactly once, and `error` to
// see how the download ended.
struct CompletionLog {
    int calls = 0;
    std::optional<TransportError> error;
};

// Builds a completion handler that counts each call into `log` and keeps the error it was given.
// The lambda holds the shared_ptr by value, so the log stays alive for as long as the downloader
// keeps a copy of the handler. Each call also expects an empty response variant: a download
// reports its result through the item and the error, not through the response.
DownloadCompletionHandler logInto(const std::shared_ptr<CompletionLog>& log)
{
    return [log](const QVariant& response, const std::optional<TransportError>& error) {
        EXPECT_FALSE(response.isValid());
        ++log->calls;
        log->error = error;
    };
}

} // namespace

// Adds nothing of its own: `host`, `cloud`, `downloader`, `downloadDir`, `folder` and helpers such
// as `fileItem`, `downloadsOf` and `waitForState` all come from TransferTest.
class DownloaderTest : public TransferTest {};

// A plain 700 KiB download. The item must end Downloaded, the handler must run once with no error,
// and the bytes must reach the final name by way of the ".kwp-downloading" partial.
TEST_F(DownloaderTest, StreamsWholeFileWithTokenAndMovesItIntoPlace)
{
    const std::string body = randomBytes(700 * 1024);
    host->putBlob("a.bin", body);
    auto item = fileItem("a.bin");
    // The caller's own Authorization checks that the downloader puts its token in place of it.
    // X-Extra checks that the caller's other headers are still sent.
    item->setHeaderParam({{"Authorization", "Bearer someone-else"}, {"X-Extra", "1"}});
    auto log = std::make_shared<CompletionLog>();

    downloader->downloadItem(item, logInto(log));
    ASSERT_TRUE(waitForState(item, TransferState::Downloaded));
    ASSERT_TRUE(waitUntil([&] { return log->calls == 1; }));
    EXPECT_FALSE(log->error);

    const QString target = downloadDir + "/a.bin";
    EXPECT_EQ(readFile(target), toBytes(body));
    // Only the final file may remain. A leftover partial would mean the bytes were copied into
    // place rather than the partial being moved.
    EXPECT_FALSE(QFileInfo::exists(target + ".kwp-downloading"));
    EXPECT_EQ(item->localPath(), target);
    EXPECT_EQ(item->fileName(), "a.bin");
    EXPECT_EQ(item->fileSize(), qint64(body.size()));
    EXPECT_EQ(item->currentSize(), qint64(body.size()));
    EXPECT_DOUBLE_EQ(item->progress(), 100.0);
    // A finished item leaves both the download list and the active count, so they go back to empty
    // and zero.
    EXPECT_TRUE(downloader->downloadArray().isEmpty());
    EXPECT_EQ(downloader->activedownloadCount(), 0);

    const auto requests = downloadsOf("a.bin");
    ASSERT_EQ(requests.size(), 1u);
    // Header lookups here use lower-case names, and an empty value means the request had no such
    // header.
    EXPECT_EQ(requests[0].header("authorization"), "Bearer tok-123");  // ours replaces the caller's
    EXPECT_EQ(requests[0].header("x-extra"), "1");
    // With no partial file on disk, the first request asks for the whole file, so no Range header
    // is sent.
    EXPECT_EQ(requests[0].header("range"), "");
}

// 300 bytes of the file's head are already in the partial. The download must ask for "bytes=300-",
// report 300 as its first size and finish with all 1,300 bytes.
TEST_F(DownloaderTest, PartialOf300BytesResumesWithRangeAndEndsByteIdentical)
{
    const std::string body = randomBytes(1300);
    host->putBlob("r.bin", body);
    auto item = fileItem("r.bin");
    writeFile(downloadDir + "/r.bin.kwp-downloading", toBytes(body.substr(0, 300)));

    std::vector<qint64> sizes;
    // Records every currentSize change, so the test can see that the first value reported is the
    // partial's length rather than zero.
    item->addObserver(ItemKey::currentSize,
                      [&](DownLoadAndUploadItem&, const QString&, const QVariant& v) { sizes.push_back(v.toLongLong()); });
    downloader->downloadItem(item);
    ASSERT_TRUE(waitForState(item, TransferState::Downloaded));

    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.front(), 300);
    EXPECT_EQ(item->fileSize(), 1300);  // 1,000 expected plus the 300 already here
    const auto requests = downloadsOf("r.bin");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("range"), "bytes=300-");
    // The result is the 300 kept bytes followed by the 1,000 fetched ones, and must equal the blob
    // exactly.
    EXPECT_EQ(sha256(readFile(downloadDir + "/r.bin")), sha256(toBytes(body)));
}

// The resume record's etag contains NUL, CR and LF characters, which cannot go into a header
// value. The resume must still continue from byte 300, send no If-Range, and delete the record.
TEST_F(DownloaderTest, UnreadableResumeRecordResumesWithoutIfRange)
{
    const std::string body = randomBytes(1300, 9);
    host->putBlob("g.bin", body);
    writeFile(downloadDir + "/g.bin.kwp-downloading", toBytes(body.substr(0, 300)));
    // The resume record sits beside the partial, named after the target plus ".kwp-resume", and
    // holds JSON with "etag" and "size".
    writeFile(downloadDir + "/g.bin.kwp-resume", "{\"etag\": \"\\u0000\\r\\nX: 1\", \"size\": 1300}");
    auto item = fileItem("g.bin");
    downloader->downloadItem(item);
    ASSERT_TRUE(waitForState(item, TransferState::Downloaded));
    EXPECT_EQ(sha256(readFile(downloadDir + "/g.bin")), sha256(toBytes(body)));
    const auto requests = downloadsOf("g.bin");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("range"), "bytes=300-");
    EXPECT_EQ(requests[0].header("if-range"), "");
    // A record that cannot be used is removed rather than kept for a later resume.
    EXPECT_FALSE(QFileInfo::exists(downloadDir + "/g.bin.kwp-resume"));
}

// How the server answers a resume, and what the file must end as.
struct ResumeCase {
    // Also the label that PrintTo shows when a case fails.
    const char* name;
    int partialSize;      // bytes of the partial file before the download
    // When true, the partial is partialSize 'z' bytes rather than the file's head. Only a restart
    // from zero can then produce the right file.
    bool partialIsGarbage;
    bool ignoreRange;     // the host answers 200 with the whole body
    bool wrongStart;      // the host answers 206 starting at 0
    // 1 when the first answer is used as it is; 2 when the downloader has to drop it and ask again
    // without a range.
    int expectedRequests;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const ResumeCase& c, std::ostream* out)
{
    *out << c.name;
}

// Runs one resume scenario per ResumeCase from the list below.
class ResumeAnswerTest : public TransferTest, public ::testing::WithParamInterface<ResumeCase> {};

// Each case writes a partial, downloads, and then requires the final file to equal the 4,000-byte
// blob and currentSize to be 4,000, whatever the server answered to the Range.
TEST_P(ResumeAnswerTest, OnlyAMatchingPartialAnswerIsAppended)
{
    const ResumeCase& c = GetParam();
    const std::string body = randomBytes(4000, 11);
    host->putBlob("f.bin", body);
    host->setIgnoreRange(c.ignoreRange);
    // This route takes the place of the host's own route for this file for the rest of the test.
    if (c.wrongStart) {
        // A server that answers every range from the first byte.
        cloud.route("GET", "/content/files/f.bin", [body](const httplib::Request& req, httplib::Response& res) {
            // Clearing the parsed ranges keeps httplib from cutting the body by the request's
            // Range itself, so the reply goes out exactly as built here.
            const_cast<httplib::Request&>(req).ranges.clear();
            res.status = 206;
            // For the 4,000-byte blob this sends "bytes 0-3999/4000", a start of 0 although the
            // request asked to start at 1000.
            res.set_header("Content-Range", "bytes 0-" + std::to_string(body.size() - 1) + "/" +
                                                std::to_string(body.size()));
            res.set_content(body, "application/octet-stream");
        });
    }
    // A 'z'-filled partial can only pass if the downloader throws it away. A real head of the blob
    // passes when the downloader appends to it.
    const QByteArray partial = c.partialIsGarbage ? QByteArray(c.partialSize, 'z')
                                                  : toBytes(body.substr(0, size_t(c.partialSize)));
    writeFile(downloadDir + "/f.bin.kwp-downloading", partial);

    auto item = fileItem("f.bin");
    downloader->downloadItem(item);
    ASSERT_TRUE(waitForState(item, TransferState::Downloaded)) << c.name;
    EXPECT_EQ(sha256(readFile(downloadDir + "/f.bin")), sha256(toBytes(body))) << c.name;
    EXPECT_EQ(item->currentSize(), qint64(body.size())) << c.name;
    EXPECT_EQ(int(downloadsOf("f.bin").size()), c.expectedRequests) << c.name;
}

// Worked cases for a 4,000-byte blob. First: a good 1,000-byte head, continued with one 206.
// Second: a 200 with the whole body replaces the 'z' partial in one request. Third: a 5,000-byte
// partial asks for "bytes=5000-", which lies past the end; the partial goes and a second request
// fetches everything. Fourth: a 206 that starts at 0 instead of 1000 is refused, so a second
// request follows. Tests are named by their index.
INSTANTIATE_TEST_SUITE_P(
    Answers, ResumeAnswerTest,
    ::testing::Values(ResumeCase{"206 at the partial's size", 1000, false, false, false, 1},
                      ResumeCase{"200 to a Range restarts from zero", 1000, true, true, false, 1},
                      ResumeCase{"416 drops the partial and restarts", 5000, true, false, false, 2},
                      ResumeCase{"206 at another offset restarts", 1000, true, false, true, 2}),
    [](const auto& info) { return std::to_string(info.index); });

// A download cut off, its file replaced on the server, then resumed.
struct ChangedFileCase {
    // Also the label PrintTo prints for the case.
    const char* name;
    // Size of the blob that takes the old one's place before the resume.
    size_t newSize;
    bool ignoreIfRange;  // an older server: the range is served whatever If-Range says
    bool sendETag;       // without it, Last-Modified is the validator
    // 1 when the server sees from If-Range that the version changed and sends the whole new file.
    // 2 when a 206 of the new file has to be refused and a second request without a range follows.
    size_t expectedResumeRequests;
};

void PrintTo(const ChangedFileCase& c, std::ostream* out)
{
    *out << c.name;
}

class ChangedFileResumeTest : public TransferTest, public ::testing::WithParamInterface<ChangedFileCase> {};

// A 256 KiB blob whose connection drops after 64 KiB leaves a failed item with a partial and a
// resume record. The blob is then replaced, and the resume must end byte-identical to the new
// blob, with both side files gone.
TEST_P(ChangedFileResumeTest, EndsByteIdenticalToTheNewFile)
{
    const ChangedFileCase& c = GetParam();
    const std::string before = randomBytes(256 * 1024, 21);
    const std::string after = randomBytes(c.newSize, 22);
    host->setSendETag(c.sendETag);
    host->setIgnoreIfRange(c.ignoreIfRange);
    host->putBlob("c.bin", before);
    host->setDownloadFault("c.bin", Fault::dropping(64 * 1024));
    auto item = fileItem("c.bin");
    // With the listing's size set, the item expects 262,144 bytes at the start, which is the old
    // blob's size.
    item->setFileSize(qint64(before.size()));  // as the listing gave it

    downloader->downloadItem(item);
    ASSERT_TRUE(waitForState(item, TransferState::DownloadFailed));
    // The partial's length is where the resume's Range must begin.
    const qint64 kept = QFileInfo(downloadDir + "/c.bin.kwp-downloading").size();
    ASSERT_GT(kept, 0);
    ASSERT_TRUE(QFileInfo::exists(downloadDir + "/c.bin.kwp-resume"));
    // Qt may send a dropped request twice; what counts is what the resume sends.
    const auto first = downloadsOf("c.bin");
    // Forgets the first run's requests, so `downloadsOf` below sees only what the resume sends.
    cloud.clearRequests();

    host->putBlob("c.bin", after);
    downloader->resumeDownloadItem(item);
    ASSERT_TRUE(waitForState(item, TransferState::Downloaded));
    EXPECT_EQ(sha256(readFile(downloadDir + "/c.bin")), sha256(toBytes(after)));
    EXPECT_EQ(item->fileSize(), qint64(after.size()));
    EXPECT_EQ(item->currentSize(), qint64(after.size()));
    EXPECT_FALSE(QFileInfo::exists(downloadDir + "/c.bin.kwp-downloading"));
    EXPECT_FALSE(QFileInfo::exists(downloadDir + "/c.bin.kwp-resume"));

    ASSERT_FALSE(first.empty());
    // The first run had nothing to validate yet, so it sent no If-Range.
    EXPECT_EQ(first[0].header("if-range"), "");
    const auto requests = downloadsOf("c.bin");
    ASSERT_EQ(requests.size(), c.expectedResumeRequests);
    EXPECT_EQ(requests[0].header("range"), "bytes=" + std::to_string(kept) + "-");
    // The resume names the version its partial came from.
    const std::string validator = requests[0].header("if-range");
    // The emulator's ETag has the form "v1-<size>": for the old 262,144-byte blob the expected
    // value is "\"v1-262144\"". Without an ETag the validator is an HTTP date, which always ends
    // in " GMT".
    if (c.sendETag)
        EXPECT_EQ(validator, "\"v1-" + std::to_string(before.size()) + "\"");
    else
        EXPECT_EQ(validator.substr(validator.size() - 4), " GMT") << validator;
    // A 206 of the new file is refused: the last request starts over without a range.
    EXPECT_EQ(requests.back().header("range"), c.expectedResumeRequests > 1 ? "" : "bytes=" + std::to_string(kept) + "-");
}

// If the server honours If-Range, it answers the changed validator with a full 200: one request.
// If it ignores If-Range, it sends a 206 of new bytes that must not be appended to the old head,
// so the downloader restarts: two requests. The dates-only cases use Last-Modified as the
// validator instead of an ETag.
INSTANTIATE_TEST_SUITE_P(
    Replacements, ChangedFileResumeTest,
    ::testing::Values(ChangedFileCase{"same size, If-Range honoured", 256 * 1024, false, true, 1},
                      ChangedFileCase{"other size, If-Range honoured", 300 * 1024, false, true, 1},
                      ChangedFileCase{"same size, If-Range ignored", 256 * 1024, true, true, 2},
                      ChangedFileCase{"other size, If-Range ignored", 200 * 1024, true, true, 2},
                      ChangedFileCase{"same size, dates only, If-Range honoured", 256 * 1024, false, false, 1},
                      ChangedFileCase{"same size, dates only, If-Range ignored", 256 * 1024, true, false, 2}),
    [](const auto& info) { return std::to_string(info.index); });

// If the file has not changed, one resume request is enough, and it carries the ETag saved from
// the first run. A server that ignores If-Range sends the right bytes anyway.
TEST_F(DownloaderTest, UnchangedFileResumesWithIfRangeAndOneRequest)
{
    const std::string body = randomBytes(256 * 1024, 23);
    host->putBlob("u.bin", body);
    host->setIgnoreIfRange(true);  // even an older server continues an unchanged file
    // The first run drops after 64 KiB of the 256 KiB blob, leaving a partial to resume from.
    host->setDownloadFault("u.bin", Fault::dropping(64 * 1024));
    auto item = fileItem("u.bin");
    downloader->downloadItem(item);
    ASSERT_TRUE(waitForState(item, TransferState::DownloadFailed));
    const qint64 kept = QFileInfo(downloadDir + "/u.bin.kwp-downloading").size();
    cloud.clearRequests();

    downloader->resumeDownloadItem(item);
    ASSERT_TRUE(waitForState(item, TransferState::Downloaded));
    EXPECT_EQ(sha256(readFile(downloadDir + "/u.bin")), sha256(toBytes(body)));
    const auto requests = resumesOf("u.bin");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("range"), "bytes=" + std::to_string(kept) + "-");
    EXPECT_EQ(requests[0].header("if-range"), "\"v1-" + std::to_string(body.size()) + "\"");
}

// What a server answers to "Range: bytes=1000-" of a 4,000-byte file; a request
// without Range gets the whole file with 200.
struct ContentRangeCase {
    const char* name;
    // Sent exactly as written, so both well-formed and malformed headers reach the downloader.
    std::string contentRange;
    size_t bodyFrom;      // the 206 body is bytes [bodyFrom, bodyTo) of the file
    size_t bodyTo;
    qint64 listingSize;   // the item's size before the download; 0 for none
    bool appended;        // the 206 continues the partial (else a restart from zero)
};

void PrintTo(const ContentRangeCase& c, std::ostream* out)
{
    *out << c.name;
}

class ContentRangeTest : public TransferTest, public ::testing::WithParamInterface<ContentRangeCase> {};

// Every case starts from a 1,000-byte partial of 'z' bytes. If the 206 is taken, the result is
// those 1,000 bytes plus body bytes 1000 to 3999, after one request. If it is refused, a second
// request without a range must bring the whole real file.
TEST_P(ContentRangeTest, OnlyAStrictlyWellFormedRangeIsAppended)
{
    const ContentRangeCase& c = GetParam();
    const std::string body = randomBytes(4000, 31);
    // This route ignores the host. A request without Range gets the whole body with 200; any Range
    // gets a 206 with the case's Content-Range and the slice [bodyFrom, bodyTo).
    cloud.route("GET", "/content/files/cr.bin", [body, c](const httplib::Request& req, httplib::Response& res) {
        const_cast<httplib::Request&>(req).ranges.clear();
        if (!req.has_header("Range")) {
            res.status = 200;
            res.set_content(body, "application/octet-stream");
            return;
        }
        res.status = 206;
        res.set_header("Content-Range", c.contentRange);
        res.set_content(body.substr(c.bodyFrom, c.bodyTo - c.bodyFrom), "application/octet-stream");
    });
    // A partial that is not the file's head: appending to it could never give the file.
    writeFile(downloadDir + "/cr.bin.kwp-downloading", QByteArray(1000, 'z'));
    auto item = fileItem("cr.bin");
    // A listing size gives the downloader a length to compare with the total in Content-Range.
    if (c.listingSize > 0)
        item->setFileSize(c.listingSize);

    downloader->downloadItem(item);
    ASSERT_TRUE(waitForState(item, TransferState::Downloaded));
    const QByteArray result = readFile(downloadDir + "/cr.bin");
    const auto requests = downloadsOf("cr.bin");
    if (c.appended) {
        // Appended: the 'z' head followed by body bytes 1000 to 3999, 4,000 bytes in all. The
        // result is accepted because the header checked out, not because the bytes match.
        EXPECT_EQ(result, QByteArray(1000, 'z') + toBytes(body.substr(1000)));
        EXPECT_EQ(requests.size(), 1u);
    } else {
        EXPECT_EQ(sha256(result), sha256(toBytes(body)));
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].header("range"), "");
    }
}

// Some worked refusals. "3999/3999": the last position must be below the length. "body shorter":
// the header promises 3,000 bytes but only 1,000 (bytes 1000–1999) arrive. "length unlike the
// listing": a total of 5000 against a listed 4000. "unknown length against a listing": "*" is
// accepted only when no listing size is set. The unit name may be in capitals.
INSTANTIATE_TEST_SUITE_P(
    Answers, ContentRangeTest,
    ::testing::Values(ContentRangeCase{"well formed", "bytes 1000-3999/4000", 1000, 4000, 0, true},
                      ContentRangeCase{"unit in capitals", "BYTES 1000-3999/4000", 1000, 4000, 0, true},
                      ContentRangeCase{"unknown length", "bytes 1000-3999/*", 1000, 4000, 0, true},
                      ContentRangeCase{"length as listed", "bytes 1000-3999/4000", 1000, 4000, 4000, true},
                      ContentRangeCase{"no last position", "bytes 1000-", 1000, 4000, 0, false},
                      ContentRangeCase{"no length", "bytes 1000-3999", 1000, 4000, 0, false},
                      ContentRangeCase{"last before first", "bytes 1000-50/4000", 1000, 4000, 0, false},
                      ContentRangeCase{"last at the length", "bytes 1000-3999/3999", 1000, 4000, 0, false},
                      ContentRangeCase{"trailing text", "bytes 1000-3999/4000 extra", 1000, 4000, 0, false},
                      ContentRangeCase{"other unit", "octets 1000-3999/4000", 1000, 4000, 0, false},
                      ContentRangeCase{"equals sign", "bytes=1000-3999/4000", 1000, 4000, 0, false},
                      ContentRangeCase{"signed position", "bytes +1000-3999/4000", 1000, 4000, 0, false},
                      ContentRangeCase{"unsatisfied form", "bytes */4000", 1000, 4000, 0, false},
                      ContentRangeCase{"another start", "bytes 999-3999/4000", 999, 4000, 0, false},
                      ContentRangeCase{"body shorter than the range", "bytes 1000-3999/4000", 1000, 2000, 0, false},
                      ContentRangeCase{"length unlike the listing", "bytes 1000-4999/5000", 1000, 4000, 4000, false},
                      ContentRangeCase{"unknown length against a listing", "bytes 1000-3999/*", 1000, 4000, 4000,
                                       false}),
    [](const auto& info) { return std::to_string(info.index); });

// A server that answers each range with at most 1,000 bytes. The first 206 ("bytes
// 1000-1999/4000") ends before the file does, so the item fails, but the good bytes are kept and a
// later resume continues from there.
TEST_F(DownloaderTest, RangeEndingBeforeTheFileLeavesAResumablePartial)
{
    const std::string body = randomBytes(4000, 41);
    // Shared and atomic because the route runs on the server's thread while the test switches it
    // off.
    auto shortRanges = std::make_shared<std::atomic<bool>>(true);
    cloud.route("GET", "/content/files/s.bin", [body, shortRanges](const httplib::Request& req, httplib::Response& res) {
        const_cast<httplib::Request&>(req).ranges.clear();
        // `last` stays -1 when the Range has no end position, as in "bytes=1000-".
        uint64_t first = 0;
        int64_t last = -1;
        // No usable Range means the whole body with 200.
        if (!contenthost::parseRange(req.get_header_value("Range"), first, last)) {
            res.status = 200;
            res.set_content(body, "application/octet-stream");
            return;
        }
        // At most 1,000 bytes per answer while short ranges are on.
        const size_t end = *shortRanges ? std::min<size_t>(first + 1000, body.size()) : body.size();
        res.status = 206;
        res.set_header("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(end - 1) + "/" +
                                            std::to_string(body.size()));
        res.set_content(body.substr(first, end - first), "application/octet-stream");
    });
    writeFile(downloadDir + "/s.bin.kwp-downloading", toBytes(body.substr(0, 1000)));
    auto item = fileItem("s.bin");

    downloader->downloadItem(item);
    ASSERT_TRUE(waitForState(item, TransferState::DownloadFailed));
    ASSERT_TRUE(item->error());
    EXPECT_TRUE(item->error()->isURLError(TransportError::NetworkConnectionLost));
    EXPECT_FALSE(QFileInfo::exists(downloadDir + "/s.bin"));
    // The partial grew from 1,000 to 2,000 bytes: the accepted short 206 was appended, even though
    // the file was not finished.
    EXPECT_EQ(readFile(downloadDir + "/s.bin.kwp-downloading"), toBytes(body.substr(0, 2000)));

    *shortRanges = false;
    downloader->resumeDownloadItem(item);
    ASSERT_TRUE(waitForState(item, TransferState::Downloaded));
    EXPECT_EQ(sha256(readFile(downloadDir + "/s.bin")), sha256(toBytes(body)));
    // With short answers off, the resume continues right after the 2,000 kept bytes.
    EXPECT_EQ(downloadsOf("s.bin").back().header("range"), "bytes=2000-");
}

// A 500 with a JSON body must never be written as file content. An existing partial keeps its 300
// bytes unchanged, and without a partial no file at all appears.
TEST_F(DownloaderTest, NonSuccessReplyNeverBecomesAFileAndLeavesThePartialAlone)
{
    const std::string body = randomBytes(2000);
    host->putBlob("e.bin", body);
    host->setDownloadFault("e.bin", Fault::failing(500, R"({"error":"boom"})", 2));
    const QByteArray partial = toBytes(body.substr(0, 300));
    writeFile(downloadDir + "/e.bin.kwp-downloading", partial);

    auto resumed = fileItem("e.bin");
    auto log = std::make_shared<CompletionLog>();
    downloader->downloadItem(resumed, logInto(log));
    ASSERT_TRUE(waitForState(resumed, TransferState::DownloadFailed));
    ASSERT_TRUE(waitUntil([&] { return log->calls == 1; }));
    ASSERT_TRUE(log->error);
    // A non-success status is reported in its own domain, with the HTTP status as the error code.
    EXPECT_EQ(log->error->domain(), DownLoader::HTTPStatusErrorDomain);
    EXPECT_EQ(log->error->code(), 500);
    ASSERT_TRUE(resumed->error());
    EXPECT_EQ(resumed->error()->code(), 500);
    EXPECT_EQ(readFile(downloadDir + "/e.bin.kwp-downloading"), partial);
    EXPECT_FALSE(QFileInfo::exists(downloadDir + "/e.bin"));
    EXPECT_EQ(downloader->downloadArray().size(), 1);  // a failed item stays listed

    // Without a partial file nothing at all is created.
    QFile::remove(downloadDir + "/e.bin.kwp-downloading");
    auto fresh = fileItem("e.bin");
    downloader->downloadItem(fresh);
    ASSERT_TRUE(waitForState(fresh, TransferState::DownloadFailed));
    // QDir::Hidden makes the check see dot-named files too, so no leftover of any kind is missed.
    EXPECT_TRUE(QDir(downloadDir).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The connection drops after 100 KiB of a 512 KiB blob. The failure must leave a partial that is a
// true head of the file, and one resume must finish it.
TEST_F(DownloaderTest, ConnectionDroppedMidBodyLeavesAResumablePartial)
{
    const std::string body = randomBytes(512 * 1024, 3);
    host->putBlob("d.bin", body);
    host->setDownloadFault("d.bin", Fault::dropping(100 * 1024));
    auto item = fileItem("d.bin");

    downloader->downloadItem(item);
    ASSERT_TRUE(waitForState(item, TransferState::DownloadFailed));
    ASSERT_TRUE(item->error());
    // A dropped connection is a transport error, not an HTTP status.
    EXPECT_EQ(item->error()->domain(), TransportError::URLErrorDomain);
    const QByteArray partial = readFile(downloadDir + "/d.bin.kwp-downloading");
    ASSERT_GT(partial.size(), 0);
    // The partial holds at most the 102,400 bytes sent before the drop, and whatever it holds must
    // match the blob's start.
    ASSERT_LE(partial.size(), 100 * 1024);
    EXPECT_EQ(partial, toBytes(body.substr(0, size_t(partial.size()))));
    // Qt may send the dropped request twice; the resume is one request.
    cloud.clearRequests();

    downloader->resumeDownloadItem(item);
    ASSERT_TRUE(waitForState(item, TransferState::Downloaded));
    EXPECT_EQ(sha256(readFile(downloadDir + "/d.bin")), sha256(toBytes(body)));
    const auto requests = resumesOf("d.bin");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("range"), "bytes=" + std::to_string(partial.size()) + "-");
}

// A name that already exists gets "(n)" before its extension, or at the end if it has none. The
// number is the next free one, so a second report.pdf gets (2) once (1) is taken.
TEST_F(DownloaderTest, NameClashGetsTheNextFreeNumber)
{
    host->putBlob("report.pdf", "pdf-bytes");
    host->putBlob("notes", "notes-bytes");
    writeFile(downloadDir + "/report.pdf", "old");
    writeFile(downloadDir + "/notes", "old");

    auto first = fileItem("report.pdf");
    downloader->downloadItem(first);
    ASSERT_TRUE(waitForState(first, TransferState::Downloaded));
    EXPECT_EQ(first->fileName(), "report(1).pdf");
    EXPECT_EQ(first->localPath(), downloadDir + "/report(1).pdf");
    EXPECT_EQ(readFile(downloadDir + "/report(1).pdf"), "pdf-bytes");
    // The file that was already there is never overwritten.
    EXPECT_EQ(readFile(downloadDir + "/report.pdf"), "old");

    auto second = fileItem("report.pdf");
    // Gives the second item of report.pdf a different id or path from the first.
    second->setItemIDOrPath("report-again");
    auto third = fileItem("notes");
    downloader->downloadItems({second, third});
    ASSERT_TRUE(waitForState(second, TransferState::Downloaded));
    ASSERT_TRUE(waitForState(third, TransferState::Downloaded));
    EXPECT_EQ(second->fileName(), "report(2).pdf");
    EXPECT_EQ(third->fileName(), "notes(1)");
}

// Neither a cloud name nor a parent path may put bytes outside downloadDir, whether through "..",
// a whole local path, or a symlinked subfolder.
TEST_F(DownloaderTest, CloudNamesNeverLeaveTheChosenFolder)
{
    host->putBlob("x", "payload");
    const QString outside = folder.path() + "/escape";

    // A name with a separator is one safe name inside the folder.
    auto named = fileItem("x", "../escape");
    // "../.." as the parent path would climb out of downloadDir, yet the item must still land
    // inside it.
    named->setParentPath("../..");
    named->setIsParentPath(true);
    downloader->downloadItem(named);
    ASSERT_TRUE(waitForState(named, TransferState::Downloaded));
    EXPECT_TRUE(TransferPaths::isUnder(named->localPath(), downloadDir)) << qPrintable(named->localPath());
    EXPECT_FALSE(QFileInfo::exists(outside));

    // A whole path that climbs out is refused before anything is sent.
    auto climbing = fileItem("x");
    // A local path that climbs out of downloadDir fails with TargetPathErrorDomain, and no request
    // is sent for it.
    climbing->setLocalPath(downloadDir + "/../escape");
    auto log = std::make_shared<CompletionLog>();
    downloader->downloadItem(climbing, logInto(log));
    ASSERT_TRUE(waitForState(climbing, TransferState::DownloadFailed));
    ASSERT_TRUE(log->error);
    EXPECT_EQ(log->error->domain(), DownLoader::TargetPathErrorDomain);

    // A subfolder that is a link to elsewhere is refused too.
    const QString elsewhere = folder.path() + "/elsewhere";
    QDir().mkpath(elsewhere);
    // "sub" is a symlink inside downloadDir pointing to a folder outside it.
    ASSERT_TRUE(QFile::link(elsewhere, downloadDir + "/sub"));
    auto linked = fileItem("x", "inside-link");
    linked->setParentPath("sub");
    linked->setIsParentPath(true);
    downloader->downloadItem(linked);
    ASSERT_TRUE(waitForState(linked, TransferState::DownloadFailed));
    // So is a folder below it, and none is made at the link's end.
    auto below = fileItem("x", "below-link");
    below->setParentPath("sub/made");
    below->setIsParentPath(true);
    downloader->downloadItem(below);
    ASSERT_TRUE(waitForState(below, TransferState::DownloadFailed));

    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_FALSE(QFileInfo::exists(outside + ".kwp-downloading"));
    // Nothing was written at the link's target: neither a file nor the "made" folder.
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    // Only the first item reached the server. All three refusals happened before any request.
    EXPECT_EQ(downloadsOf("x").size(), 1u);
}

// A zero-byte blob still produces a real, empty file, and its progress counts as 100 even though
// the size is 0.
TEST_F(DownloaderTest, EmptyFileDownloads)
{
    host->putBlob("empty.txt", "");
    auto item = fileItem("empty.txt");
    downloader->downloadItem(item);
    ASSERT_TRUE(waitForState(item, TransferState::Downloaded));
    const QFileInfo info(downloadDir + "/empty.txt");
    EXPECT_TRUE(info.isFile());
    EXPECT_EQ(info.size(), 0);
    EXPECT_EQ(item->fileSize(), 0);
    EXPECT_DOUBLE_EQ(item->progress(), 100.0);
}

// The downloader's token follows a redirect only to the same origin. A redirect to another origin
// drops it, and drops the caller's Authorization too.
TEST_F(DownloaderTest, TokenStaysWithItsOriginAcrossRedirects)
{
    host->putBlob("t.bin", "target-bytes");
    const std::string sameOrigin = host->fileUrl("t.bin");
    // "localhost" is another origin than "127.0.0.1", though the same emulator.
    const std::string otherOrigin = "http://localhost:" + std::to_string(cloud.port()) + "/content/files/t.bin";
    // A 302 to the same origin: the redirected request still carries the token.
    cloud.route("GET", "/hop/same", [sameOrigin](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(sameOrigin, 302);
    });
    // A 307 to another origin: the redirected request must carry no Authorization at all.
    cloud.route("GET", "/hop/other", [otherOrigin](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(otherOrigin, 307);
    });

    auto same = fileItem("t.bin", "same.bin");
    same->setUrlString(QString::fromStdString(cloud.baseUrl() + "/hop/same"));
    downloader->downloadItem(same);
    ASSERT_TRUE(waitForState(same, TransferState::Downloaded));
    auto requests = downloadsOf("t.bin");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("authorization"), "Bearer tok-123");

    cloud.clearRequests();
    auto other = fileItem("t.bin", "other.bin");
    other->setUrlString(QString::fromStdString(cloud.baseUrl() + "/hop/other"));
    // The caller's own Authorization must not cross origins either.
    other->setHeaderParam({{"Authorization", "Bearer leaked"}});
    downloader->downloadItem(other);
    ASSERT_TRUE(waitForState(other, TransferState::Downloaded));
    requests = downloadsOf("t.bin");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("authorization"), "");
    // The first hop, still at the original origin, did carry the downloader's token.
    EXPECT_EQ(cloud.requestsTo("/hop/other").at(0).header("authorization"), "Bearer tok-123");
    EXPECT_EQ(readFile(downloadDir + "/other.bin"), "target-bytes");
}

// A write that fails with ENOSPC fails its own item with that error and pauses the other running
// downloads. After the fault is removed, resuming all of them finishes all three, the failed one
// included.
TEST_F(DownloaderTest, DiskFullFailsThatItemAndPausesTheOthers)
{
    // The others stream slowly enough to be still running when the full disk is met,
    // however busy the machine.
    for (const char* name : {"one", "two", "full"}) {
        host->putBlob(name, randomBytes(256 * 1024, quint32(name[0])));
        // "full" gets the shorter delay (15 ms against 100 ms for the others), so it reaches its
        // write fault while the others are still streaming.
        host->setDownloadFault(name, Fault::slow(name == std::string("full") ? 15ms : 100ms));
    }
    // The disk fills once the others have begun their partial files, so a busy machine
    // that answers them late cannot leave them nothing to keep.
    const QString dir = downloadDir;
    // The hook receives each partial's path before a write and returns an errno to inject, or 0
    // for none.
    DownLoader::setWriteFaultForTesting([dir](const QString& partial) {
        const bool othersBegun =
            QFileInfo::exists(dir + "/one.kwp-downloading") && QFileInfo::exists(dir + "/two.kwp-downloading");
        // Only "full"'s partial fails, and only once both other partials exist.
        return partial.endsWith("/full.kwp-downloading") && othersBegun ? ENOSPC : 0;
    });
    auto one = fileItem("one");
    auto two = fileItem("two");
    auto full = fileItem("full");
    // "full" is handed over first.
    downloader->downloadItems({full, one, two});

    ASSERT_TRUE(waitForState(full, TransferState::DownloadFailed));
    ASSERT_TRUE(full->error());
    EXPECT_EQ(full->error()->domain(), DownLoader::POSIXErrorDomain);
    EXPECT_EQ(full->error()->code(), ENOSPC);
    ASSERT_TRUE(waitForState(one, TransferState::DownloadPaused));
    ASSERT_TRUE(waitForState(two, TransferState::DownloadPaused));
    ASSERT_TRUE(waitUntil([&] { return downloader->activedownloadCount() == 0; }));
    EXPECT_EQ(full->state(), TransferState::DownloadFailed);  // its own pause does not touch it
    EXPECT_TRUE(QFileInfo::exists(downloadDir + "/one.kwp-downloading"));
    EXPECT_FALSE(QFileInfo::exists(downloadDir + "/one"));

    // The hook is set on the class, so it is cleared here; otherwise it would also act on the
    // resume and on later tests.
    DownLoader::setWriteFaultForTesting({});
    const qint64 kept = QFileInfo(downloadDir + "/one.kwp-downloading").size();
    downloader->resumeAllDownloadItems();
    ASSERT_TRUE(waitForState(one, TransferState::Downloaded));
    ASSERT_TRUE(waitForState(two, TransferState::Downloaded));
    ASSERT_TRUE(waitForState(full, TransferState::Downloaded));
    // `one`'s blob was made with seed name[0], which is 'o', so the same call rebuilds its
    // expected bytes.
    EXPECT_EQ(readFile(downloadDir + "/one"), toBytes(randomBytes(256 * 1024, quint32('o'))));
    // A partial of zero bytes leaves no range to check.
    if (kept > 0) {
        EXPECT_EQ(downloadsOf("one").back().header("range"), "bytes=" + std::to_string(kept) + "-");
    }
}

// A real write failure: with a 64 KiB file-size limit the partial cannot grow past 65,536 bytes,
// and the item must fail with EFBIG, no final file and no active download left.
TEST_F(DownloaderTest, FailedWriteFailsTheItemWithItsError)
{
    // A real failed write: the file-size limit of this process stops the partial file.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    host->putBlob("big.bin", randomBytes(512 * 1024));
    auto item = fileItem("big.bin");
    auto log = std::make_shared<CompletionLog>();
    downloader->downloadItem(item, logInto(log));
    const bool failed = waitForState(item, TransferState::DownloadFailed);
    // The limit is restored before any assertion, so a failing ASSERT cannot leave the limit in
    // place for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);

    ASSERT_TRUE(failed);
    ASSERT_TRUE(waitUntil([&] { return log->calls == 1; }));
    ASSERT_TRUE(item->error());
    EXPECT_EQ(item->error()->domain(), DownLoader::POSIXErrorDomain);
    EXPECT_EQ(item->error()->code(), EFBIG);
    EXPECT_FALSE(QFileInfo::exists(downloadDir + "/big.bin"));
    EXPECT_EQ(downloader->activedownloadCount(), 0);
}

// Deleting the partial while it is being written makes the final move fail. The item fails with
// ENOENT and no final file appears.
TEST_F(DownloaderTest, FailedMoveIntoPlaceFailsTheItem)
{
    host->putBlob("m.bin", randomBytes(256 * 1024));
    // Slow enough to be still writing when the test takes the file away.
    host->setDownloadFault("m.bin", Fault::slow(100ms));
    auto item = fileItem("m.bin");
    downloader->downloadItem(item);
    // The partial file vanishes while it is written: the move cannot happen.
    ASSERT_TRUE(waitUntil([&] { return item->currentSize() > 0; }));
    ASSERT_TRUE(QFile::remove(downloadDir + "/m.bin.kwp-downloading"));

    ASSERT_TRUE(waitForState(item, TransferState::DownloadFailed));
    ASSERT_TRUE(item->error());
    EXPECT_EQ(item->error()->domain(), DownLoader::POSIXErrorDomain);
    EXPECT_EQ(item->error()->code(), ENOENT);
    EXPECT_FALSE(QFileInfo::exists(downloadDir + "/m.bin"));
}

// A folder ends Downloaded only when every child arrived; otherwise it ends DownloadFailed with a
// reason that counts the missing children, for example 1 of 3 in the first case.
TEST_F(DownloaderTest, AFolderEndsDoneOnlyWhenEveryFileArrivedElseFailedCountingTheMissing)
{
    host->putBlob("ok1", "1");
    host->putBlob("ok2", "22");
    host->putBlob("ok3", "333");
    struct Case {
        std::vector<std::string> children;
        TransferState expected;
        QString reason;
    };
    const Case cases[] = {
        {{"ok1", "missing-a", "ok2"}, TransferState::DownloadFailed, TransferText::missingFilesText(1, 3, true)},
        {{"missing-b", "missing-c"}, TransferState::DownloadFailed, TransferText::missingFilesText(2, 2, true)},
        {{"ok3"}, TransferState::Downloaded, QString()},
    };
    int round = 0;
    for (const Case& c : cases) {
        auto folderItem = std::make_shared<DownLoadAndUploadItem>();
        folderItem->setIsFolder(true);
        QList<std::shared_ptr<DownLoadAndUploadItem>> children;
        for (const auto& name : c.children) {
            // The round number in each local name keeps files from earlier rounds from causing
            // "(n)" renames.
            auto child = fileItem(name, QString::fromStdString(name + "-" + std::to_string(round)));
            child->setParent(folderItem);
            children << child;
        }
        folderItem->setChildArray(children);
        downloader->downloadItems(children);
        // The folder's final state follows from its children once all of them have ended.
        ASSERT_TRUE(waitForState(folderItem, c.expected)) << round;
        EXPECT_EQ(folderItem->failureReason(), c.reason) << round;
        for (const auto& child : children)
            EXPECT_TRUE(isFinalTransferState(child->state()));
        ++round;
    }
}

// Pausing cancels the running request, and its handler gets a Cancelled error. Resuming continues
// from the kept bytes without calling the handler again, and cancelling the finished item resets
// it but keeps the file.
TEST_F(DownloaderTest, PauseResumeAndCancel)
{
    const std::string body = randomBytes(400 * 1024, 5);
    host->putBlob("p.bin", body);
    // Slow enough to be still running when the test pauses it.
    host->setDownloadFault("p.bin", Fault::slow(50ms));
    auto item = fileItem("p.bin");
    auto log = std::make_shared<CompletionLog>();
    downloader->downloadItem(item, logInto(log));
    ASSERT_TRUE(waitUntil([&] { return item->currentSize() > 0; }));

    downloader->pauseDownloadItem(item);
    ASSERT_TRUE(waitForState(item, TransferState::DownloadPaused));
    // A paused item reports no speed.
    EXPECT_EQ(item->speed(), 0u);
    // The cancelled request still completes, as a cancellation.
    ASSERT_TRUE(waitUntil([&] { return log->calls == 1; }));
    ASSERT_TRUE(log->error);
    EXPECT_TRUE(log->error->isURLError(TransportError::Cancelled));
    EXPECT_EQ(item->state(), TransferState::DownloadPaused);
    EXPECT_EQ(downloader->activedownloadCount(), 0);
    // The pause kept what had arrived so far, and the resume must start exactly there.
    const qint64 kept = QFileInfo(downloadDir + "/p.bin.kwp-downloading").size();
    EXPECT_GT(kept, 0);

    downloader->resumeDownloadItem(item);
    ASSERT_TRUE(waitForState(item, TransferState::Downloaded));
    EXPECT_EQ(sha256(readFile(downloadDir + "/p.bin")), sha256(toBytes(body)));
    EXPECT_EQ(downloadsOf("p.bin").back().header("range"), "bytes=" + std::to_string(kept) + "-");
    EXPECT_EQ(log->calls, 1);  // a resume runs without the callback

    // Cancelling a finished item: state 5, progress 0, the file stays.
    downloader->cancelDownloadItem(item);
    ASSERT_TRUE(waitForState(item, TransferState::DownloadCancelled));
    EXPECT_DOUBLE_EQ(item->progress(), 0.0);
    EXPECT_TRUE(QFileInfo::exists(downloadDir + "/p.bin"));
}

// A pause keeps both the partial and the resume record. A cancel removes both, whether the item is
// paused or still receiving bytes.
TEST_F(DownloaderTest, ACancelRemovesThePartialFileAndItsResumeRecordWhereAPauseKeepsThem)
{
    host->setSendETag(true);
    const std::string body = randomBytes(400 * 1024, 6);
    for (const char* name : {"paused.bin", "running.bin"}) {
        host->putBlob(name, body);
        // Every request of the file is slow, the resumed ones too.
        host->setDownloadFault(name, Fault::slow(20ms, 10));
    }
    // Lists which of the two side files still exist for a download name.
    const auto left = [this](const QString& name) {
        QStringList found;
        for (const QString suffix : {".kwp-downloading", ".kwp-resume"})
            if (QFileInfo::exists(downloadDir + "/" + name + suffix))
                found << name + suffix;
        return found;
    };

    // Paused, resumed and paused again: both files stay for the next resume; a cancel
    // of the paused item removes them.
    auto paused = fileItem("paused.bin");
    downloader->downloadItem(paused);
    ASSERT_TRUE(waitUntil([&] { return paused->currentSize() > 0; }));
    downloader->pauseDownloadItem(paused);
    ASSERT_TRUE(waitForState(paused, TransferState::DownloadPaused));
    downloader->resumeDownloadItem(paused);
    ASSERT_TRUE(waitForState(paused, TransferState::Downloading));
    const qint64 before = paused->currentSize();
    ASSERT_TRUE(waitUntil([&] { return paused->currentSize() > before; }));
    downloader->pauseDownloadItem(paused);
    ASSERT_TRUE(waitForState(paused, TransferState::DownloadPaused));
    // Waiting until nothing is active makes sure the paused request has stopped before the files
    // are counted.
    ASSERT_TRUE(waitUntil([&] { return downloader->activedownloadCount() == 0; }));
    // Both the partial and the resume record are there for the next resume.
    EXPECT_EQ(left("paused.bin").size(), 2) << left("paused.bin").join(", ").toStdString();
    downloader->cancelDownloadItem(paused);
    ASSERT_TRUE(waitForState(paused, TransferState::DownloadCancelled));
    // Removal may follow the state change, so the test waits for it.
    EXPECT_TRUE(waitUntil([&] { return left("paused.bin").isEmpty(); })) << left("paused.bin").join(", ").toStdString();

    // A cancel while bytes arrive: the files go once the request has stopped writing.
    auto running = fileItem("running.bin");
    downloader->downloadItem(running);
    ASSERT_TRUE(waitUntil([&] { return running->currentSize() > 0 && !left("running.bin").isEmpty(); }));
    downloader->cancelDownloadItem(running);
    ASSERT_TRUE(waitForState(running, TransferState::DownloadCancelled));
    ASSERT_TRUE(waitUntil([&] { return downloader->activedownloadCount() == 0; }));
    EXPECT_TRUE(waitUntil([&] { return left("running.bin").isEmpty(); })) << left("running.bin").join(", ").toStdString();
    EXPECT_FALSE(QFileInfo::exists(downloadDir + "/running.bin"));
}

// Handing the same item over twice lists it twice but runs one request and calls the handler once.
// Both entries leave the list when it finishes.
TEST_F(DownloaderTest, SameItemHandedOverTwiceRunsOneRequest)
{
    host->putBlob("twice.bin", randomBytes(64 * 1024));
    auto item = fileItem("twice.bin");
    auto log = std::make_shared<CompletionLog>();
    downloader->downloadItem(item, logInto(log));
    downloader->downloadItem(item, logInto(log));
    ASSERT_TRUE(waitUntil([&] { return downloader->downloadArray().size() == 2; }));
    EXPECT_EQ(downloader->activedownloadCount(), 1);
    ASSERT_TRUE(waitForState(item, TransferState::Downloaded));
    EXPECT_TRUE(downloader->downloadArray().isEmpty());
    EXPECT_EQ(downloadsOf("twice.bin").size(), 1u);
    EXPECT_EQ(log->calls, 1);
}

// Two items of one cloud file (two sync tasks, or one file queued twice into two
// folders): each runs its own request and ends with its own completion, and a pause
// of one leaves the other running.
TEST_F(DownloaderTest, TwoItemsOfOneFileEachGetTheirOwnEnd)
{
    // Runs once with user items and once with sync items, since each kind has its own list and its
    // own active count.
    for (const bool isSync : {false, true}) {
        SCOPED_TRACE(isSync ? "sync items" : "user items");
        const std::string name = isSync ? "shared-sync.bin" : "shared.bin";
        const std::string bytes = randomBytes(256 * 1024);
        host->putBlob(name, bytes);
        // The first item's reply is slow: the second is handed over while it runs.
        host->setDownloadFault(name, Fault::slow(150ms, 1));
        auto first = fileItem(name);
        auto second = fileItem(name);
        const QString otherDir = downloadDir + (isSync ? "/other-sync" : "/other");
        QDir().mkpath(otherDir);
        // The second item goes to another folder, so both can end with the same file name and no
        // "(n)".
        second->setDownloadPath(otherDir);
        for (const auto& item : {first, second})
            item->setIsSync(isSync);
        // Same identifier, and still two requests: an item is not matched to a running request by
        // identifier alone.
        ASSERT_EQ(first->identifier(), second->identifier());
        auto firstLog = std::make_shared<CompletionLog>();
        auto secondLog = std::make_shared<CompletionLog>();

        downloader->downloadItem(first, logInto(firstLog));
        ASSERT_TRUE(waitUntil([&] { return first->currentSize() > 0; }));
        downloader->downloadItem(second, logInto(secondLog));
        // Waits until the second item's own request is running, so the pause below has a live
        // request to cancel.
        ASSERT_TRUE(waitUntil([&] { return downloader->hasRunningRequestForItem(second); }));
        // Both requests count in the list for the items' kind.
        EXPECT_EQ(isSync ? downloader->syncActivedownloadCount() : downloader->activedownloadCount(), 2);

        // Pausing the second touches only its own request.
        downloader->pauseDownloadItem(second);
        ASSERT_TRUE(waitUntil([&] { return secondLog->calls == 1; }));
        EXPECT_EQ(second->state(), TransferState::DownloadPaused);
        EXPECT_TRUE(downloader->hasRunningRequestForItem(first));
        EXPECT_EQ(first->state(), TransferState::Downloading);
        downloader->resumeDownloadItem(second);

        ASSERT_TRUE(waitForState(first, TransferState::Downloaded));
        ASSERT_TRUE(waitForState(second, TransferState::Downloaded));
        EXPECT_TRUE(waitUntil([&] { return firstLog->calls == 1; }));
        EXPECT_FALSE(firstLog->error);
        EXPECT_EQ(readFile(downloadDir + "/" + QString::fromStdString(name)), QByteArray::fromStdString(bytes));
        EXPECT_EQ(readFile(otherDir + "/" + QString::fromStdString(name)), QByteArray::fromStdString(bytes));
        EXPECT_EQ(downloader->activedownloadCount(), 0);
        EXPECT_EQ(downloader->syncActivedownloadCount(), 0);
        EXPECT_TRUE(downloader->downloadArray().isEmpty());
        EXPECT_TRUE(downloader->syncDownloadArray().isEmpty());
    }
}

// Each finished item gets a history id, and its row lands in the completed list or the failed
// list, never in both.
TEST_F(DownloaderTest, FinishedRowsGoToTheTransferHistory)
{
    CLXTransferHistoryTable& history = CLXTransferHistoryTable::singleton();
    history.readSqliteData();
    host->putBlob("h.bin", "history");
    auto done = fileItem("h.bin");
    auto failed = fileItem("no-such-blob");
    downloader->downloadItems({done, failed});
    ASSERT_TRUE(waitForState(done, TransferState::Downloaded));
    ASSERT_TRUE(waitForState(failed, TransferState::DownloadFailed));
    // A history id above zero shows the row was written.
    ASSERT_TRUE(waitUntil([&] { return done->fileHistoryID() > 0 && failed->fileHistoryID() > 0; }));

    history.readSqliteData();
    // The history is the process's: rows that earlier tests finished are there too.
    auto rowsOf = [](const QList<std::shared_ptr<CLXDriveModel>>& rows, qint32 historyID) {
        QList<std::shared_ptr<CLXDriveModel>> found;
        for (const auto& row : rows) {
            if (row->fileHistoryID() == historyID)
                found.append(row);
        }
        return found;
    };
    const auto completed = rowsOf(history.completeAryM(), done->fileHistoryID());
    ASSERT_EQ(completed.size(), 1);
    EXPECT_EQ(completed.first()->fileName(), "h.bin");
    EXPECT_EQ(completed.first()->state(), TransferState::Downloaded);
    EXPECT_TRUE(rowsOf(history.downLoadFailAryM(), done->fileHistoryID()).isEmpty());
    const auto refused = rowsOf(history.downLoadFailAryM(), failed->fileHistoryID());
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused.first()->fileName(), "no-such-blob");
    EXPECT_TRUE(rowsOf(history.completeAryM(), failed->fileHistoryID()).isEmpty());
}

// Sizes below 1024 print as a space, the number and the unit with no gap, so 500 gives " 500B".
// 1,048,576 bytes is still 1024.00 KB; one more byte, 1,048,577, gives 1.00 MB. 1,536 bytes with
// one decimal gives 1.5 KB.
TEST(DownloaderTextTest, SizeTextsUseTheDownloadersOwnFormat)
{
    const QString b = LocalizedText("Unit_B");
    const QString kb = LocalizedText("Unit_KB");
    const QString mb = LocalizedText("Unit_MB");
    EXPECT_EQ(DownLoader::getFileSizeString(500, 2), " 500" + b);
    EXPECT_EQ(DownLoader::getFileSizeString(-1, 2), " -1" + b);
    EXPECT_EQ(DownLoader::getFileSizeString(1048576, 2), "1024.00 " + kb);
    EXPECT_EQ(DownLoader::getFileSizeString(1048577, 2), "1.00 " + mb);
    EXPECT_EQ(DownLoader::getFileSizeString(1536, 1), "1.5 " + kb);
    EXPECT_EQ(DownLoader::Rounding(2.0, 4, "GB"), "2.0000 GB");
}

// A sync item goes into the sync list, not the user list, and finishing it does not settle its
// folder.
TEST_F(DownloaderTest, SyncItemsUseTheirOwnListAndNoFolderCheck)
{
    host->putBlob("s.bin", "sync-bytes");
    auto folderItem = std::make_shared<DownLoadAndUploadItem>();
    folderItem->setIsFolder(true);
    auto item = fileItem("s.bin");
    item->setIsSync(true);
    item->setParent(folderItem);
    folderItem->setChildArray({item});
    auto log = std::make_shared<CompletionLog>();
    downloader->downloadItem(item, logInto(log));
    ASSERT_TRUE(waitUntil([&] { return downloader->syncDownloadArray().size() == 1; }));
    EXPECT_TRUE(downloader->downloadArray().isEmpty());
    ASSERT_TRUE(waitForState(item, TransferState::Downloaded));
    ASSERT_TRUE(waitUntil([&] { return log->calls == 1; }));
    EXPECT_TRUE(downloader->syncDownloadArray().isEmpty());
    EXPECT_EQ(downloader->syncActivedownloadCount(), 0);
    // The folder is marked running at the start; a sync task settles it, not the downloader.
    EXPECT_EQ(folderItem->state(), TransferState::Downloading);
    // The folder's size is not summed from its sync child either.
    EXPECT_EQ(folderItem->currentSize(), 0);
    EXPECT_EQ(readFile(downloadDir + "/s.bin"), "sync-bytes");
}
