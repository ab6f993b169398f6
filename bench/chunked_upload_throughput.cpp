// Uploads through our request engine versus curl sending the same bytes the same
// way, in the same run, at 100 MiB and 1 GiB, against two servers on loopback:
//   - the emulator's upload endpoints (a whole-body PUT, and a chunked session
//     answered 308 until its last chunk, the shape of the providers' sessions);
//   - nginx's WebDAV PUT (a whole-body PUT, and one PUT a chunk to numbered parts:
//     WebDAV takes no Content-Range). bench/upload_vs_curl.sh installs and starts
//     nginx for this and passes --nginx URL ROOT; without it only the emulator runs.
// Each row gives curl's and our throughput and their ratio, our peak memory, and
// beside them a bare QNetworkAccessManager sending the same requests, asynchronous
// and synchronous: the rates QtNetwork itself reaches, which is why the engine sends
// upload bodies through libcurl. The stored bytes are checked (size and SHA-256)
// after every upload.
//
//   bench_chunked_upload_throughput [--nginx URL ROOT] [--rounds N] [--without-qt]   the comparison
//   bench_chunked_upload_throughput --client KIND MODE URL FILE   one upload
//     KIND: ours | qt | qtsync     MODE: whole | session | parts

#include "TransferBenchSupport.h"

#include "CloudAPI/SocketTuning.h"
#include "CloudAPI/model/DownLoadAndUploadItem.h"
#include "CloudAPI/transfer/ChunkedUpload.h"
#include "CloudAPI/transfer/FileUploadRequest.h"
#include "CloudAPI/transfer/UpLoader.h"
#include "platform/Dispatch.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <dirent.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <future>

namespace {

// Streams a file's bytes into a SHA-256 without holding them.
class Sha256Stream {
public:
    // Owns one EVP digest context from construction to destruction; copying is deleted below
    // because two copies would free the same context twice.
    Sha256Stream() : m_ctx(EVP_MD_CTX_new()) { EVP_DigestInit_ex(m_ctx, EVP_sha256(), nullptr); }
    ~Sha256Stream() { EVP_MD_CTX_free(m_ctx); }
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;
    // Takes the bytes in pieces; the digest equals that of all pieces joined in call order, which
    // lets storedByNginx hash numbered parts file by file.
    void update(const char* data, size_t size) { EVP_DigestUpdate(m_ctx, data, size); }
    // Finalizes the context, so it is called once, after the last update.
    std::string hex()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(m_ctx, digest, &length);
        static const char* digits = "0123456789abcdef";
        std::string out;
        // Each byte becomes two lowercase hex digits, high nibble first: 0x3f gives "3f", so
        // SHA-256's 32 bytes give 64 characters.
        for (unsigned int i = 0; i < length; ++i) {
            out += digits[digest[i] >> 4];
            out += digits[digest[i] & 15];
        }
        return out;
    }

private:
    EVP_MD_CTX* m_ctx;
};

// writeGeneratedFile and generatedDigest both take this seed, so the expected "size sha256"
// matches what the source files hold.
constexpr uint32_t kSeed = 9;
// 8 MiB (8388608 bytes) per chunk in session and parts mode: a 100 MiB file splits into 12 full
// chunks and a last one of 4 MiB, and 1 GiB into exactly 128.
constexpr qint64 kChunk = 8ll << 20;

// ---- Clients (each run is a process of its own)

QString partUrl(const QString& base, qint64 index)
{
    // The index is zero-padded to five digits (index 3 gives "/part-00003"), so the names sort in
    // chunk order, which storedByNginx relies on when it sorts a folder's parts.
    return base + QStringLiteral("/part-%1").arg(index, 5, 10, QLatin1Char('0'));
}

// The emulator's session: POST opens it and names the address the chunks go to.
QString openSession(const QUrl& sessionUrl)
{
    // Both callbacks capture uploadUrl by reference, which holds because exec below does not
    // return until one of them quits the loop; on failure the address stays empty.
    QString uploadUrl;
    auto open = FileUploadRequest::form(sessionUrl, QStringLiteral("bench"));
    open->startWithCompletionBlockWithSuccess(
        [&](const std::shared_ptr<BaseRequest>& request) {
            // A reply that is not JSON or has no "uploadUrl" string also leaves the address empty,
            // which both callers treat as a failed run.
            uploadUrl = QJsonDocument::fromJson(request->responseData()).object().value("uploadUrl").toString();
            QCoreApplication::quit();
        },
        [&](const std::shared_ptr<BaseRequest>&) { QCoreApplication::quit(); });
    QCoreApplication::exec();
    return uploadUrl;
}

// A chunk sent as body bytes the caller read, the way a provider's session
// request carries its chunk (no Content-Range: the part's address says where).
class PartRequest : public BaseRequest {
public:
    // The caller reads the bytes before the request exists, so each part request holds up to one
    // chunk (8 MiB) in memory.
    PartRequest(QString url, QByteArray bytes) : m_url(std::move(url)) { setResumableUploadBodyData(bytes); }
    QString requestUrl() const override { return m_url; }
    RequestMethod requestMethod() const override { return RequestMethod::Put; }
    ResponseSerializerType responseSerializerType() const override { return ResponseSerializerType::HTTP; }

private:
    QString m_url;
};

// Opening the session comes before the memory baseline and the clock, so only the transfer is
// measured; the upload runs on a global dispatch queue while the main loop waits for the quit that
// queue sends back.
int runOurs(const QString& mode, const QString& url, const QString& path)
{
    auto uploader = std::make_shared<UpLoader>(QStringLiteral("bench"));
    auto item = std::make_shared<DownLoadAndUploadItem>();
    item->setLocalPath(path);
    item->setFileName(QStringLiteral("bench.bin"));
    item->setFileSize(qint64(benchsupport::fileSize(path.toStdString())));

    QString uploadUrl = url;
    if (mode == QStringLiteral("session")) {
        uploadUrl = openSession(QUrl(url));
        if (uploadUrl.isEmpty())
            return 1;
    }
    // Peak resident size before the transfer; the client line prints it next to the peak after, so
    // the orchestrator can see the growth.
    const long before = benchsupport::peakRssKiB();
    const double start = benchsupport::nowSeconds();
    double end = 0;
    bool ok = false;
    // Everything is captured by reference; the frame stays alive because exec below does not
    // return before the lambda dispatches its quit.
    Dispatch::dispatchGlobal([&] {
        if (mode == QStringLiteral("whole")) {
            // One request; the caller of a whole-file upload sets the final state itself.
            std::promise<int> status;
            item->setRequestAPI(FileUploadRequest::wholeFile(QUrl(uploadUrl), QStringLiteral("PUT"), path,
                                                             QStringLiteral("bench")));
            uploader->uploadItem(
                item, [&](const std::shared_ptr<BaseRequest>& r) { status.set_value(r->responseStatusCode()); },
                [&](const std::shared_ptr<BaseRequest>&) { status.set_value(-1); });
            // get blocks this worker thread, not the main thread, until one callback fires; any
            // status outside 200–299, or the -1 from the failure callback, makes the run fail.
            const int code = status.get_future().get();
            ok = code >= 200 && code < 300;
        } else {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return;
            // ChunkedUpload::run asks the lambda for one request per chunk, with its offset, its
            // length and the file's total; the run succeeds only when the state it returns is
            // Uploaded.
            const TransferState state =
                ChunkedUpload::run(uploader, item, kChunk, [&](qint64 offset, qint64 length, qint64 total) {
                    // A session request gets the path and the range and reads nothing here; a part
                    // is read from the shared QFile, so the seek must precede the read. Example:
                    // offset 16777216 is part 2 (16777216 / kChunk).
                    if (mode == QStringLiteral("session"))
                        return std::shared_ptr<BaseRequest>(FileUploadRequest::range(
                            QUrl(uploadUrl), QStringLiteral("PUT"), path, offset, length, total,
                            QStringLiteral("bench")));
                    file.seek(offset);
                    return std::shared_ptr<BaseRequest>(
                        std::make_shared<PartRequest>(partUrl(uploadUrl, offset / kChunk), file.read(length)));
                });
            ok = state == TransferState::Uploaded;
        }
        // The end time is taken on the worker before quit is dispatched, so the measured time
        // leaves out the event loop's shutdown.
        end = benchsupport::nowSeconds();
        Dispatch::dispatchMain([] { QCoreApplication::quit(); });
    });
    QCoreApplication::exec();
    benchsupport::printClientLine(ok, end - start, before);
    return ok ? 0 : 1;
}

// The same requests from a bare QNetworkAccessManager on the main thread: no
// engine, no uploader, chunk bytes read just before each request; its connections
// send without delay. `synchronous`
// sends each request as a synchronous one: Qt then reads the body on its own
// HTTP thread (a new thread and connection for every request) instead of handing
// it over from the manager's thread 16 KiB at a time.
int runQt(const QString& mode, const QString& url, const QString& path, bool synchronous)
{
    QNetworkAccessManager manager;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    // A file of zero bytes makes next quit at its first call without sending anything, leaving ok
    // true.
    const qint64 total = file.size();
    QString uploadUrl = url;
    // The bare session open is a POST with an empty body, timed neither for memory nor for
    // seconds, like runOurs's.
    if (mode == QStringLiteral("session")) {
        QNetworkRequest open{QUrl(url)};
        open.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
        QNetworkReply* reply = manager.post(open, QByteArray());
        QObject::connect(reply, &QNetworkReply::finished, [] { QCoreApplication::quit(); });
        QCoreApplication::exec();
        // The reply is read only after finished has quit the nested loop; it is deleted by hand
        // because the manager would otherwise keep it until the function ends.
        uploadUrl = QJsonDocument::fromJson(reply->readAll()).object().value("uploadUrl").toString();
        delete reply;
        if (uploadUrl.isEmpty())
            return 1;
    }
    const long before = benchsupport::peakRssKiB();
    const double start = benchsupport::nowSeconds();
    // Each finished reply overwrites ok, and next stops at the first failure.
    bool ok = true;
    qint64 offset = 0;
    // Sends one request per call and runs again only once that reply has finished, so requests go
    // strictly one after another; it quits the loop when the offset reaches the total or a reply
    // failed.
    std::function<void()> next = [&] {
        if (!ok || offset >= total) {
            QCoreApplication::quit();
            return;
        }
        QNetworkReply* reply = nullptr;
        if (mode == QStringLiteral("whole")) {
            QNetworkRequest request{QUrl(uploadUrl)};
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
            request.setAttribute(QNetworkRequest::SynchronousRequestAttribute, synchronous);
            auto* body = new QFile(path);
            body->open(QIODevice::ReadOnly);
            reply = manager.put(request, body);
            // Parenting the body to the reply frees the file together with the reply; the manager
            // reads from it while sending, so it must outlive the request.
            body->setParent(reply);
            // Setting the offset to the total makes the next call end the loop after this single
            // request.
            offset = total;
        } else {
            // The last chunk is shorter: with a total of 100 MiB and an offset of 96 MiB, length
            // is 4 MiB.
            const qint64 length = std::min(kChunk, total - offset);
            file.seek(offset);
            const QByteArray bytes = file.read(length);
            QNetworkRequest request{QUrl(mode == QStringLiteral("session") ? uploadUrl
                                                                           : partUrl(uploadUrl, offset / kChunk))};
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
            request.setAttribute(QNetworkRequest::SynchronousRequestAttribute, synchronous);
            // The range's end is inclusive: offset 0, length 8388608, total 104857600 gives "bytes
            // 0-8388607/104857600".
            if (mode == QStringLiteral("session"))
                request.setRawHeader("Content-Range", QByteArray("bytes ") + QByteArray::number(offset) + '-' +
                                                          QByteArray::number(offset + length - 1) + '/' +
                                                          QByteArray::number(total));
            reply = manager.put(request, bytes);
            offset += length;
        }
        // The same tuning as the engine's: without it every request's tail waits
        // for the server's delayed acknowledgement.
        QObject::connect(reply, &QNetworkReply::uploadProgress, [port = quint16(QUrl(uploadUrl).port(80))] {
            SocketTuning::disableSendDelayToPort(port);
        });
        auto done = [&, reply] {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // 308 counts as success because the session answers it to every chunk but the last; a
            // reply without a status, as on a connection error, reads as 0 and fails.
            ok = (status >= 200 && status < 300) || status == 308;
            reply->deleteLater();
        };
        // A synchronous request is finished when put returns; next is queued rather than called
        // directly, which would nest one call per chunk (128 for 1 GiB) on the stack.
        if (reply->isFinished()) {
            done();
            QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { next(); }, Qt::QueuedConnection);
        } else {
            // done is captured by value because it holds this request's reply, while next is
            // reached through the enclosing frame.
            QObject::connect(reply, &QNetworkReply::finished, [&, done] {
                done();
                next();
            });
        }
    };
    // Starting the chain from a queued call puts it inside exec, so the quit it ends with reaches
    // a running loop.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { next(); }, Qt::QueuedConnection);
    QCoreApplication::exec();
    // Measured after exec returns, so unlike runOurs this time includes the event loop's exit.
    const double end = benchsupport::nowSeconds();
    benchsupport::printClientLine(ok, end - start, before);
    return ok ? 0 : 1;
}

// The arguments are "--client KIND MODE URL FILE", six in all with the program name; fewer give
// exit code 2. Any kind but "ours" runs the bare Qt client, synchronous only for "qtsync".
int runClient(int argc, char** argv)
{
    if (argc < 6)
        return 2;
    QCoreApplication app(argc, argv);
    const QString kind = QString::fromLocal8Bit(argv[2]);
    const QString mode = QString::fromLocal8Bit(argv[3]);
    const QString url = QString::fromLocal8Bit(argv[4]);
    const QString path = QString::fromLocal8Bit(argv[5]);
    if (kind == QStringLiteral("ours"))
        return runOurs(mode, url, path);
    return runQt(mode, url, path, kind == QStringLiteral("qtsync"));
}

// ---- curl

// The chunks as files of their own (written before the clock starts), so that curl
// sends each from disk as it would any file.
std::vector<std::string> splitIntoChunks(const std::string& file, const std::string& dir)
{
    // Chunk i holds bytes from i * kChunk onward and is named "chunk-i" in dir, so each call
    // overwrites the previous call's files; an empty file gives no chunks.
    std::vector<std::string> chunks;
    std::ifstream in(file, std::ios::binary);
    std::vector<char> buffer(kChunk);
    const uint64_t size = benchsupport::fileSize(file);
    for (uint64_t offset = 0; offset < size; offset += kChunk) {
        const uint64_t n = std::min<uint64_t>(kChunk, size - offset);
        in.read(buffer.data(), std::streamsize(n));
        const std::string chunkPath = dir + "/chunk-" + std::to_string(chunks.size());
        std::ofstream(chunkPath, std::ios::binary).write(buffer.data(), std::streamsize(n));
        chunks.push_back(chunkPath);
    }
    return chunks;
}

std::string openSessionWithCurl(const std::string& sessionUrl)
{
    // "-d" with an empty value sends a POST with an empty body; "-s -S" silences progress but
    // keeps errors, leaving only the JSON reply on standard output.
    const std::string reply = benchsupport::run({"curl", "-s", "-S", "-d", "", sessionUrl});
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(reply)).object();
    return object.value("uploadUrl").toString().toStdString();
}

// One curl process; the chunks go one request each on a kept-alive connection.
// No "Expect: 100-continue" round trip: the emulator does not answer it, and
// our engine does not send it either.
benchsupport::RunResult curl(const std::string& mode, const std::string& url, const std::string& file,
                             const std::string& dir)
{
    benchsupport::RunResult r;
    int code = -1;
    // "-f" turns HTTP errors into a nonzero exit code and "-o /dev/null" drops the reply; the time
    // covers the whole curl process, its start included.
    if (mode == "whole") {
        benchsupport::run({"curl", "-s", "-S", "-f", "-X", "PUT", "-T", file, "-H", "Expect:", "-H",
                           "Content-Type: application/octet-stream", "-o", "/dev/null", url},
                          &r.seconds, &code);
        r.ok = code == 0;
        return r;
    }
    const std::string uploadUrl = mode == "session" ? openSessionWithCurl(url) : url;
    if (uploadUrl.empty())
        return r;
    const uint64_t size = benchsupport::fileSize(file);
    const std::vector<std::string> chunks = splitIntoChunks(file, dir);
    // One config block per chunk, joined by "next", so a single curl process sends every chunk in
    // order. Parts get "fail" so an HTTP error changes the exit code; session blocks do not,
    // leaving the stored-digest check to catch a bad chunk.
    std::string config;
    for (size_t i = 0; i < chunks.size(); ++i) {
        // Same split as splitIntoChunks: for 100 MiB, chunk 12 starts at 100663296 and has 4194304
        // bytes.
        const uint64_t offset = uint64_t(i) * kChunk;
        const uint64_t n = std::min<uint64_t>(kChunk, size - offset);
        if (!config.empty())
            config += "next\n";
        const std::string target =
            mode == "session" ? uploadUrl : partUrl(QString::fromStdString(uploadUrl), qint64(i)).toStdString();
        config += "url = \"" + target + "\"\nupload-file = \"" + chunks[i] + "\"\noutput = \"/dev/null\"\n" +
                  "header = \"Expect:\"\nheader = \"Content-Type: application/octet-stream\"\n";
        if (mode == "session")
            config += "header = \"Content-Range: bytes " + std::to_string(offset) + "-" +
                      std::to_string(offset + n - 1) + "/" + std::to_string(size) + "\"\n";
        else
            config += "fail\n";
    }
    // The chunks and the config are written before run starts its clock, so only curl's own
    // sending is timed.
    const std::string configPath = dir + "/curl.config";
    std::ofstream(configPath) << config;
    benchsupport::run({"curl", "-s", "-S", "-K", configPath}, &r.seconds, &code);
    r.ok = code == 0;
    for (const auto& chunk : chunks)
        std::remove(chunk.c_str());
    std::remove(configPath.c_str());
    return r;
}

// ---- What the servers stored, as "size sha256"

std::string recordedByEmulator(const std::string& base, const std::string& name)
{
    // A missing upload or a reply without "size" gives a size of 0, which never equals the
    // expected line of a non-empty source.
    const std::string reply = benchsupport::run({"curl", "-s", "-S", base + "/bench/upload/" + name});
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(reply)).object();
    return std::to_string(object.value("size").toInteger()) + " " + object.value("sha256").toString().toStdString();
}

// nginx's file, or its numbered parts in order; removed once read.
std::string storedByNginx(const std::string& path)
{
    // A missing path gives "missing"; a folder is read as its parts sorted by name, a file as
    // itself. Names starting with a dot are skipped, "." and ".." among them.
    std::vector<std::string> files;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return "missing";
    if (S_ISDIR(info.st_mode)) {
        if (DIR* dir = opendir(path.c_str())) {
            while (dirent* entry = readdir(dir)) {
                if (entry->d_name[0] != '.')
                    files.push_back(path + "/" + entry->d_name);
            }
            closedir(dir);
        }
        std::sort(files.begin(), files.end());
    } else {
        files.push_back(path);
    }
    Sha256Stream sha;
    uint64_t size = 0;
    std::vector<char> buffer(1 << 20);
    for (const auto& name : files) {
        std::ifstream in(name, std::ios::binary);
        // Reads whole buffers and then the last partial one: a short read fails the stream but
        // still leaves gcount above zero.
        while (in.read(buffer.data(), std::streamsize(buffer.size())) || in.gcount() > 0) {
            sha.update(buffer.data(), size_t(in.gcount()));
            size += uint64_t(in.gcount());
        }
        // Each file is removed once hashed, so the WebDAV root does not grow over the rounds.
        std::remove(name.c_str());
    }
    if (S_ISDIR(info.st_mode))
        rmdir(path.c_str());
    return std::to_string(size) + " " + sha.hex();
}

// ---- The comparison

struct Best {
    // The fastest successful run of each kind for one size; oursPeakKiB is the highest peak over
    // all rounds, failed runs included.
    benchsupport::RunResult curl, ours, qt, qtSync;
    long oursPeakKiB = 0;
    bool allOk = true;
    // Ours against curl within each round (they run one after the other).
    std::vector<double> roundRatios;

    // A seconds of 0 means nothing is kept yet, so the first successful run always replaces it;
    // failed runs never do.
    static void keep(benchsupport::RunResult& best, const benchsupport::RunResult& r)
    {
        if (r.ok && (best.seconds == 0 || r.seconds < best.seconds))
            best = r;
    }
};

// One server and mode to compare on; url and stored both take the same upload name, so a check
// reads exactly what a run sent.
struct Target {
    const char* title;
    std::string mode;                                        // whole | session | parts
    std::function<std::string(const std::string& name)> url;  // where an upload named so goes
    std::function<std::string(const std::string& name)> stored;
};

void printHeader(const char* title)
{
    // The header's columns line up with the row format printed by compare.
    std::printf("\n%s (MiB/s; ratios to curl)\n%-7s %8s %8s %6s %9s %6s %9s %6s %13s  %s\n", title, "size", "curl",
                "ours", "ratio", "Qt async", "ratio", "Qt sync", "ratio", "ours peak",
                "ours/curl by round: median (range)");
}

// peaks holds two entries, so files and sizes are taken to have two each, the small size first, as
// main builds them.
bool compare(const Target& target, const std::vector<std::string>& files, const uint64_t* sizes, int rounds,
             bool withQt, const std::string& dir)
{
    printHeader(target.title);
    bool allOk = true;
    long peaks[2] = {0, 0};
    for (size_t i = 0; i < files.size(); ++i) {
        Best best;
        const std::string expected = std::to_string(sizes[i]) + " " + contenthost::generatedDigest(kSeed, sizes[i]);
        for (int r = 0; r < rounds; ++r) {
            // A tag unique per mode, size and round, prefixed per client below (for example
            // "ours-session-1-0"), so no upload reads another's result.
            const std::string tag = target.mode + "-" + std::to_string(i) + "-" + std::to_string(r);
            // stored is read even after a failed run, so nginx's leftovers are removed; a digest
            // mismatch only turns a successful run into a failed one.
            auto check = [&](benchsupport::RunResult result, const std::string& name, const char* who) {
                const std::string got = target.stored(name);
                if (result.ok && got != expected) {
                    std::fprintf(stderr, "%s: %s stored \"%s\", expected \"%s\"\n", target.title, who, got.c_str(),
                                 expected.c_str());
                    result.ok = false;
                }
                best.allOk = best.allOk && result.ok;
                return result;
            };
            // Within a round the order is curl, ours, then the two Qt clients, each a fresh
            // process.
            const auto curlRun = check(curl(target.mode, target.url("curl-" + tag), files[i], dir), "curl-" + tag,
                                       "curl");
            Best::keep(best.curl, curlRun);
            const auto ours = check(benchsupport::runClient({"--client", "ours", target.mode, target.url("ours-" + tag),
                                                             files[i]}),
                                    "ours-" + tag, "ours");
            Best::keep(best.ours, ours);
            if (curlRun.ok && ours.ok && ours.seconds > 0)
                best.roundRatios.push_back(curlRun.seconds / ours.seconds);
            best.oursPeakKiB = std::max(best.oursPeakKiB, ours.peakKiB);
            for (const std::string kind : {"qt", "qtsync"}) {
                if (!withQt)
                    break;
                Best::keep(kind == "qt" ? best.qt : best.qtSync,
                           check(benchsupport::runClient(
                                     {"--client", kind, target.mode, target.url(kind + "-" + tag), files[i]}),
                                 kind + "-" + tag, kind.c_str()));
            }
        }
        // A kind with no successful run keeps 0 seconds, so its rate and its ratio print as 0.
        const double curlRate = benchsupport::mibPerSecond(sizes[i], best.curl.seconds);
        const double oursRate = benchsupport::mibPerSecond(sizes[i], best.ours.seconds);
        const double qtRate = benchsupport::mibPerSecond(sizes[i], best.qt.seconds);
        const double syncRate = benchsupport::mibPerSecond(sizes[i], best.qtSync.seconds);
        auto ratio = [curlRate](double rate) { return curlRate > 0 ? rate / curlRate : 0.0; };
        std::vector<double> ratios = best.roundRatios;
        std::sort(ratios.begin(), ratios.end());
        // An odd count takes the middle value; an even one averages the two middle ones: {0.8,
        // 0.9, 1.0, 1.1} gives 0.95, and with the default two rounds the median is their mean.
        const double median = ratios.empty() ? 0.0
                              : ratios.size() % 2 ? ratios[ratios.size() / 2]
                                                  : (ratios[ratios.size() / 2 - 1] + ratios[ratios.size() / 2]) / 2;
        std::printf("%-7s %8.1f %8.1f %6.2f %9.1f %6.2f %9.1f %6.2f %9.1f MiB  %.2f (%.2f-%.2f)%s\n",
                    benchsupport::sizeLabel(sizes[i]), curlRate, oursRate, ratio(oursRate), qtRate, ratio(qtRate),
                    syncRate, ratio(syncRate), double(best.oursPeakKiB) / 1024.0, median,
                    ratios.empty() ? 0.0 : ratios.front(), ratios.empty() ? 0.0 : ratios.back(),
                    best.allOk ? "" : "  (SOME RUNS FAILED)");
        // Flushed so each row appears while later targets still run, even when standard output
        // goes to a pipe.
        std::fflush(stdout);
        peaks[i] = best.oursPeakKiB;
        allOk = allOk && best.allOk;
    }
    std::printf("ours: peak memory growth 100 MiB -> 1 GiB: %.1f MiB\n", double(peaks[1] - peaks[0]) / 1024.0);
    return allOk;
}

} // namespace

int main(int argc, char** argv)
{
    // Client processes branch off before anything else, so they never fork an emulator or write
    // source files.
    if (argc > 1 && std::string(argv[1]) == "--client")
        return runClient(argc, argv);
    std::string nginxUrl;
    std::string nginxRoot;
    int rounds = 2;
    bool withQt = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // "--nginx" needs both its values; with fewer arguments left it is ignored. A non-numeric
        // or non-positive "--rounds" becomes 1.
        if (arg == "--nginx" && i + 2 < argc) {
            nginxUrl = argv[++i];
            nginxRoot = argv[++i];
        } else if (arg == "--without-qt") {
            withQt = false;
        } else if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        }
    }

    // The emulator forks here, before this process starts any thread; its extra route reports an
    // upload's recorded size and digest as JSON for recordedByEmulator.
    benchsupport::ServerProcess server([](fakecloud::FakeCloud& cloud, contenthost::ContentHost& host) {
        host.setKeepUploads(false);  // size and digest only
        // The raw pointer stays valid because runChild keeps the host alive until after
        // cloud.stop().
        contenthost::ContentHost* hostPtr = &host;
        cloud.route("GET", "/bench/upload/(.+)", [hostPtr](const httplib::Request& req, httplib::Response& res) {
            const auto record = hostPtr->upload(req.matches[1]);
            QJsonObject object{{"size", qint64(record.size)}, {"sha256", QString::fromStdString(record.sha256)}};
            res.set_content(QJsonDocument(object).toJson().toStdString(), "application/json");
        });
    });
    if (server.port() <= 0) {
        std::fprintf(stderr, "the emulator did not start\n");
        return 1;
    }
    char dirTemplate[] = "/tmp/nubelink-bench-XXXXXX";
    const std::string dir = mkdtemp(dirTemplate) ? dirTemplate : "/tmp";
    // 104857600 and 1073741824 bytes; sizeLabel names them "100MiB" and "1GiB".
    const uint64_t sizes[] = {100ull << 20, 1ull << 30};
    std::vector<std::string> files;
    // The sources are written once, before any timing, and shared by every target and round.
    for (size_t i = 0; i < 2; ++i) {
        files.push_back(dir + "/source-" + std::to_string(i));
        if (!benchsupport::writeGeneratedFile(files.back(), sizes[i], kSeed)) {
            std::fprintf(stderr, "cannot write %s\n", files.back().c_str());
            return 1;
        }
    }

    // kChunk >> 20 prints the chunk size in MiB, 8.
    std::printf("Uploads on loopback, best of %d (curl, ours, bare Qt alternating; the last column pairs ours\n"
                "with the curl run just before it in each round); chunks of %lld MiB, one\n"
                "request each. \"Qt async\": a bare QNetworkAccessManager sending the same requests (with\n"
                "TCP_NODELAY set on its connections);\n"
                "\"Qt sync\": the same, each request synchronous (Qt's HTTP code alone, no hand-over between threads)\n",
                rounds, kChunk >> 20);
    const std::string base = server.base();
    auto emulatorStored = [base](const std::string& name) { return recordedByEmulator(base, name); };
    std::vector<Target> targets{
        {"emulator, one request (PUT /content/upload)", "whole",
         [base](const std::string& name) { return base + "/content/upload/" + name; }, emulatorStored},
        {"emulator, chunked session (Content-Range, 308 until the last)", "session",
         [base](const std::string& name) { return base + "/content/sessions/" + name; }, emulatorStored},
    };
    // In parts mode the upload's name becomes a folder holding part-00000 onward, which
    // storedByNginx hashes in order and then removes.
    if (!nginxUrl.empty()) {
        auto nginxStored = [nginxRoot](const std::string& name) { return storedByNginx(nginxRoot + "/" + name); };
        targets.push_back({"nginx WebDAV, one request (PUT)", "whole",
                           [nginxUrl](const std::string& name) { return nginxUrl + "/" + name; }, nginxStored});
        targets.push_back({"nginx WebDAV, chunks (one PUT a part)", "parts",
                           [nginxUrl](const std::string& name) { return nginxUrl + "/" + name; }, nginxStored});
    } else {
        std::printf("(no nginx: run bench/upload_vs_curl.sh for the nginx rows)\n");
    }
    bool allOk = true;
    // compare is called before the && so every target runs even after an earlier one failed.
    for (const auto& target : targets)
        allOk = compare(target, files, sizes, rounds, withQt, dir) && allOk;
    for (const auto& file : files)
        std::remove(file.c_str());
    rmdir(dir.c_str());
    if (!allOk)
        std::printf("SOME RUNS FAILED\n");
    return allOk ? 0 : 1;
}
