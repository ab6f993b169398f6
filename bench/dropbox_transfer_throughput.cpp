// Dropbox file transfers through the Dropbox drive (queue, downloader, upload session
// in 10 MiB chunks) versus curl making the same Dropbox calls to the same emulator in
// the same run, at 100 MiB and 1 GiB: throughput of each, their ratio, and the
// drive's peak memory. Then Google Drive's resumable upload session (10 MiB chunks)
// the same way.
//
//   bench_dropbox_transfer_throughput                     the whole comparison
//   bench_dropbox_transfer_throughput --download BASE DIR PATH SIZE   one download
//   bench_dropbox_transfer_throughput --upload BASE FILE NAME          one upload
//   bench_dropbox_transfer_throughput --upload-google BASE FILE NAME   one Google Drive upload

#include "TransferBenchSupport.h"
#include "emulator/DropboxService.h"
#include "emulator/GoogleDriveService.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "CloudAPI/providers/dropbox/Dropbox.h"
#include "CloudAPI/providers/google/GoogleDrive.h"
#include "core/Endpoints.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cstdio>

namespace {

constexpr uint32_t kSeed = 13;
constexpr uint64_t kChunk = 10ull << 20;  // the drive's session chunk
constexpr const char* kToken = "bench-token";
const uint64_t kSizes[] = {100ull << 20, 1ull << 30};

std::string sourcePath(int i)
{
    return i == 0 ? "/bench/small.bin" : "/bench/large.bin";
}

// ---------------------------------------------------------------- client side

template <class Drive>
std::shared_ptr<Drive> linkedDrive(const QString& base)
{
    Endpoints::setOverrideBase(base);
    auto drive = std::make_shared<Drive>();
    drive->setDriveID(QStringLiteral("bench"));
    drive->setUserLoginToken(QStringLiteral("bench-account"));
    drive->setAccessToken(QString::fromLatin1(kToken));
    drive->setExpirationDate(QDateTime::currentDateTimeUtc().addSecs(3600));
    return drive;
}

// Runs the event loop until the item's transfer ends; the seconds it took, or a
// negative value when it failed.
double runUntilEnded(const std::shared_ptr<DownLoadAndUploadItem>& item, TransferState success,
                     TransferState failure, QCoreApplication& app)
{
    const double start = benchsupport::nowSeconds();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (item->state() == success || item->state() == failure)
            app.quit();
    });
    poll.start(2);
    app.exec();
    const double seconds = benchsupport::nowSeconds() - start;
    return item->state() == success ? seconds : -1.0;
}

double downloadOnce(Dropbox& drive, const QString& path, const QString& dir, QCoreApplication& app)
{
    auto item = std::make_shared<CLXDriveModel>();
    item->setItemIDOrPath(path);
    item->setFileName(path.section(u'/', -1));
    item->setDownloadPath(dir);
    // A sync item starts at once; a user item waits 1 s by design before it goes out.
    item->setIsSync(true);
    drive.downloadItems({item});
    return runUntilEnded(item, TransferState::Downloaded, TransferState::DownloadFailed, app);
}

// One measured transfer after a warm-up download (the first request of a process sets
// up the network stack; it is not measured).
int runClient(int argc, char** argv)
{
    const bool download = std::string(argv[1]) == "--download";
    if (argc < (download ? 6 : 5))
        return 2;
    QCoreApplication app(argc, argv);
    const bool google = std::string(argv[1]) == "--upload-google";
    auto drive = linkedDrive<Dropbox>(QString::fromLocal8Bit(argv[2]));
    char dirTemplate[] = "/tmp/nubelink-bench-client-XXXXXX";
    const QString workDir = QString::fromLocal8Bit(mkdtemp(dirTemplate) ? dirTemplate : "/tmp");
    downloadOnce(*drive, QStringLiteral("/bench/warmup.bin"), workDir, app);
    std::remove((workDir.toStdString() + "/warmup.bin").c_str());

    const long before = benchsupport::peakRssKiB();
    double seconds = -1;
    bool ok = false;
    if (download) {
        const QString path = QString::fromLocal8Bit(argv[4]);
        const uint64_t size = std::strtoull(argv[5], nullptr, 10);
        seconds = downloadOnce(*drive, path, QString::fromLocal8Bit(argv[3]), app);
        const std::string target = std::string(argv[3]) + "/" + path.section(u'/', -1).toStdString();
        ok = seconds >= 0 && benchsupport::fileSize(target) == size && benchsupport::spotCheck(target, size, kSeed);
        std::remove(target.c_str());
    } else {
        auto item = std::make_shared<CLXDriveModel>();
        item->setLocalPath(QString::fromLocal8Bit(argv[3]));
        item->setFileName(QString::fromLocal8Bit(argv[4]));
        item->setUploadParent(google ? QStringLiteral("0") : QStringLiteral("/bench"));
        item->setIsSync(true);
        std::shared_ptr<BaseDrive> uploading = drive;
        if (google)
            uploading = linkedDrive<GoogleDrive>(QString::fromLocal8Bit(argv[2]));
        uploading->uploadItems({item});
        seconds = runUntilEnded(item, TransferState::Uploaded, TransferState::UploadFailed, app);
        ok = seconds >= 0;
    }
    rmdir(workDir.toLocal8Bit().constData());
    benchsupport::printClientLine(ok, seconds, before);
    return ok ? 0 : 1;
}

// ---------------------------------------------------------------- orchestrator side

std::string argumentHeader(const QJsonObject& argument)
{
    return "Dropbox-API-Arg: " + QJsonDocument(argument).toJson(QJsonDocument::Compact).toStdString();
}

std::vector<std::string> dropboxCall(const std::string& url, const QJsonObject& argument)
{
    return {"curl", "-s", "-S", "-X", "POST", "-H", std::string("Authorization: Bearer ") + kToken,
            "-H", argumentHeader(argument), "-H", "Content-Type: application/octet-stream", url};
}

benchsupport::RunResult curlDownload(const std::string& base, const std::string& path, const std::string& dir, uint64_t size)
{
    const std::string target = dir + "/curl.bin";
    auto command = dropboxCall(base + "/dropbox-content/2/files/download", {{"path", QString::fromStdString(path)}});
    command.insert(command.end() - 1, {"--data-binary", "", "-o", target});
    benchsupport::RunResult r;
    int code = -1;
    benchsupport::run(command, &r.seconds, &code);
    r.ok = code == 0 && benchsupport::fileSize(target) == size && benchsupport::spotCheck(target, size, kSeed);
    std::remove(target.c_str());
    return r;
}

// The same session calls: start, one append per 10 MiB chunk but the last, finish
// with the last; the appends and the finish on one kept-alive connection.
benchsupport::RunResult curlUpload(const std::string& base, const std::string& file, const std::string& name, const std::string& dir)
{
    benchsupport::RunResult r;
    const uint64_t size = benchsupport::fileSize(file);
    std::vector<std::string> chunks;
    std::string config;
    std::ifstream in(file, std::ios::binary);
    std::vector<char> buffer(kChunk);
    const std::string sessionMark = "@SESSION@";
    for (uint64_t offset = 0; offset < size || chunks.empty(); offset += kChunk) {
        const uint64_t n = std::min<uint64_t>(kChunk, size - offset);
        in.read(buffer.data(), std::streamsize(n));
        const std::string chunkPath = dir + "/chunk-" + std::to_string(chunks.size());
        std::ofstream(chunkPath, std::ios::binary).write(buffer.data(), std::streamsize(n));
        chunks.push_back(chunkPath);
        const bool last = offset + n >= size;
        QJsonObject argument{{"cursor", QJsonObject{{"session_id", QString::fromStdString(sessionMark)},
                                                    {"offset", qint64(offset)}}}};
        if (last)
            argument.insert("commit", QJsonObject{{"path", QString::fromStdString("/bench/" + name)}});
        else
            argument.insert("close", false);
        // The header holds quotes: the config file escapes them.
        QString header = QString::fromStdString(argumentHeader(argument));
        header.replace("\"", "\\\"");
        if (!config.empty())
            config += "next\n";
        config += "url = \"" + base + "/dropbox-content/2/files/upload_session/" + (last ? "finish" : "append_v2") +
                  "\"\nrequest = \"POST\"\ndata-binary = \"@" + chunkPath + "\"\noutput = \"/dev/null\"\n" +
                  "header = \"Expect:\"\nheader = \"Authorization: Bearer " + kToken + "\"\n" +
                  "header = \"Content-Type: application/octet-stream\"\nheader = \"" + header.toStdString() + "\"\n";
        if (last)
            break;
    }
    const auto clean = [&] {
        for (const auto& chunk : chunks)
            std::remove(chunk.c_str());
    };

    double startSeconds = 0;
    auto start = dropboxCall(base + "/dropbox-content/2/files/upload_session/start", {{"close", false}});
    start.insert(start.end() - 1, {"--data-binary", ""});
    const std::string reply = benchsupport::run(start, &startSeconds);
    const std::string session =
        QJsonDocument::fromJson(QByteArray::fromStdString(reply)).object().value("session_id").toString().toStdString();
    if (session.empty()) {
        clean();
        return r;
    }
    for (size_t at = config.find(sessionMark); at != std::string::npos; at = config.find(sessionMark, at))
        config.replace(at, sessionMark.size(), session);
    const std::string configPath = dir + "/curl.config";
    std::ofstream(configPath) << config;
    int code = -1;
    benchsupport::run({"curl", "-s", "-S", "-K", configPath}, &r.seconds, &code);
    r.seconds += startSeconds;
    r.ok = code == 0;
    clean();
    std::remove(configPath.c_str());
    return r;
}

// Google Drive's resumable session: the session request, then one PUT per 10 MiB
// chunk with its Content-Range (no Authorization), on one kept-alive connection.
benchsupport::RunResult curlGoogleUpload(const std::string& base, const std::string& file, const std::string& name,
                                         const std::string& dir)
{
    benchsupport::RunResult r;
    const uint64_t size = benchsupport::fileSize(file);
    double startSeconds = 0;
    const std::string headers = benchsupport::run(
        {"curl", "-s", "-S", "-D", "-", "-o", "/dev/null", "-X", "POST", "-H",
         std::string("Authorization: Bearer ") + kToken, "-H", "Content-Type: application/json", "--data-binary",
         "{\"name\":\"" + name + "\",\"parents\":[\"root\"]}", base + "/google/upload/drive/v3/files?uploadType=resumable"},
        &startSeconds);
    std::string location;
    for (const QString& line : QString::fromStdString(headers).split(QStringLiteral("\r\n"))) {
        if (line.startsWith(QStringLiteral("location:"), Qt::CaseInsensitive))
            location = line.mid(9).trimmed().toStdString();
    }
    if (location.empty())
        return r;
    std::vector<std::string> chunks;
    std::string config;
    std::ifstream in(file, std::ios::binary);
    std::vector<char> buffer(kChunk);
    for (uint64_t offset = 0; offset < size; offset += kChunk) {
        const uint64_t n = std::min<uint64_t>(kChunk, size - offset);
        in.read(buffer.data(), std::streamsize(n));
        const std::string chunkPath = dir + "/chunk-" + std::to_string(chunks.size());
        std::ofstream(chunkPath, std::ios::binary).write(buffer.data(), std::streamsize(n));
        chunks.push_back(chunkPath);
        if (!config.empty())
            config += "next\n";
        config += "url = \"" + location + "\"\nrequest = \"PUT\"\ndata-binary = \"@" + chunkPath +
                  "\"\noutput = \"/dev/null\"\nheader = \"Expect:\"\n" +
                  "header = \"Content-Type: application/octet-stream\"\nheader = \"Content-Range: bytes " +
                  std::to_string(offset) + "-" + std::to_string(offset + n - 1) + "/" + std::to_string(size) + "\"\n";
    }
    const std::string configPath = dir + "/curl.config";
    std::ofstream(configPath) << config;
    int code = -1;
    benchsupport::run({"curl", "-s", "-S", "-K", configPath}, &r.seconds, &code);
    r.seconds += startSeconds;
    r.ok = code == 0;
    for (const auto& chunk : chunks)
        std::remove(chunk.c_str());
    std::remove(configPath.c_str());
    return r;
}

// The same for a file at Google Drive's root.
bool googleStoredAndRemoved(const std::string& base, const std::string& name, const std::string& expected)
{
    const std::string answer = benchsupport::run({"curl", "-s", "-S", base + "/bench/google-digest/" + name});
    const size_t cut = answer.find('\n');
    if (cut == std::string::npos)
        return false;
    benchsupport::run({"curl", "-s", "-S", "-o", "/dev/null", "-X", "DELETE", "-H",
                       std::string("Authorization: Bearer ") + kToken,
                       base + "/google/drive/v3/files/" + answer.substr(cut + 1)});
    return answer.substr(0, cut) == expected;
}

// Whether the emulator holds the expected bytes at /bench/NAME; the file is removed
// afterwards so that the emulator's memory stays flat over the rounds.
bool storedAndRemoved(const std::string& base, const std::string& name, const std::string& expected)
{
    const std::string digest = benchsupport::run({"curl", "-s", "-S", base + "/bench/digest/" + name});
    benchsupport::run({"curl", "-s", "-S", "-o", "/dev/null", "-H", std::string("Authorization: Bearer ") + kToken,
                       "-H", "Content-Type: application/json", "-d", "{\"path\":\"/bench/" + name + "\"}",
                       base + "/dropbox-api/2/files/delete_v2"});
    return digest == expected;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && (std::string(argv[1]) == "--download" || std::string(argv[1]) == "--upload" ||
                     std::string(argv[1]) == "--upload-google"))
        return runClient(argc, argv);

    benchsupport::ServerProcess server([](fakecloud::FakeCloud& cloud, contenthost::ContentHost&) {
        // The routes hold the service weakly: it lives as long as the child.
        static std::shared_ptr<fakecloud::DropboxService> dropbox;
        dropbox = fakecloud::DropboxService::install(cloud);
        dropbox->addAccessToken(kToken);
        for (int i = 0; i < 2; ++i) {
            std::string bytes(kSizes[i], '\0');
            contenthost::generate(kSeed, 0, bytes.data(), bytes.size());
            dropbox->addFileWithContent(sourcePath(i), bytes);
        }
        std::string warm(64 * 1024, '\0');
        contenthost::generate(kSeed, 0, warm.data(), warm.size());
        dropbox->addFileWithContent("/bench/warmup.bin", warm);
        auto* service = dropbox.get();
        cloud.route("GET", "/bench/digest/(.+)", [service](const httplib::Request& req, httplib::Response& res) {
            const auto content = service->fileContent("/bench/" + std::string(req.matches[1]));
            res.set_content(content ? std::to_string(content->size()) + " " + contenthost::sha256Hex(*content) : "",
                            "text/plain");
        });
        static std::shared_ptr<fakecloud::GoogleDriveService> google;
        google = fakecloud::GoogleDriveService::install(cloud);
        google->addAccessToken(kToken);
        auto* drive = google.get();
        // "<size> <sha256>\n<id>" of the file at the root.
        cloud.route("GET", "/bench/google-digest/(.+)", [drive](const httplib::Request& req, httplib::Response& res) {
            const auto entry = drive->entryAt("/" + std::string(req.matches[1]));
            const auto content = entry ? drive->fileContent(entry->id) : std::nullopt;
            res.set_content(content ? std::to_string(content->size()) + " " + contenthost::sha256Hex(*content) + "\n" +
                                          entry->id
                                    : "",
                            "text/plain");
        });
    });
    if (server.port() <= 0) {
        std::fprintf(stderr, "the emulator did not start\n");
        return 1;
    }
    char dirTemplate[] = "/tmp/nubelink-bench-XXXXXX";
    const std::string dir = mkdtemp(dirTemplate) ? dirTemplate : "/tmp";
    bool allOk = true;

    std::printf("Dropbox download from the emulator on loopback (best of 3, curl and ours alternating)\n");
    benchsupport::Comparison::printHeader();
    benchsupport::Comparison downloads[2];
    for (int i = 0; i < 2; ++i) {
        for (int round = 0; round < 3; ++round) {
            const auto c = curlDownload(server.base(), sourcePath(i), dir, kSizes[i]);
            const auto o = benchsupport::runClient(
                {"--download", server.base(), dir, sourcePath(i), std::to_string(kSizes[i])});
            allOk = allOk && c.ok && o.ok;
            downloads[i].add(c, o);
        }
        downloads[i].print(benchsupport::sizeLabel(kSizes[i]), kSizes[i]);
    }

    std::printf("\nDropbox upload session (%llu MiB chunks) to the emulator on loopback (best of 2, curl and ours alternating)\n",
                (unsigned long long)(kChunk >> 20));
    benchsupport::Comparison::printHeader();
    benchsupport::Comparison uploads[2];
    allOk = benchsupport::compareUploads(
                dir, kSizes, kSeed, 2, uploads,
                [&](const std::string& file, const std::string& expected, const std::string& tag) {
                    auto c = curlUpload(server.base(), file, "curl-" + tag + ".bin", dir);
                    c.ok = c.ok && storedAndRemoved(server.base(), "curl-" + tag + ".bin", expected);
                    auto o = benchsupport::runClient({"--upload", server.base(), file, "ours-" + tag + ".bin"});
                    o.ok = o.ok && storedAndRemoved(server.base(), "ours-" + tag + ".bin", expected);
                    return std::pair{c, o};
                }) &&
            allOk;

    std::printf("\nGoogle Drive upload session (%llu MiB chunks) to the emulator on loopback (best of 2, curl and ours alternating)\n",
                (unsigned long long)(kChunk >> 20));
    benchsupport::Comparison::printHeader();
    benchsupport::Comparison googleUploads[2];
    allOk = benchsupport::compareUploads(
                dir, kSizes, kSeed, 2, googleUploads,
                [&](const std::string& file, const std::string& expected, const std::string& tag) {
                    auto c = curlGoogleUpload(server.base(), file, "curl-" + tag + ".bin", dir);
                    c.ok = c.ok && googleStoredAndRemoved(server.base(), "curl-" + tag + ".bin", expected);
                    auto o = benchsupport::runClient({"--upload-google", server.base(), file, "ours-" + tag + ".bin"});
                    o.ok = o.ok && googleStoredAndRemoved(server.base(), "ours-" + tag + ".bin", expected);
                    return std::pair{c, o};
                }) &&
            allOk;
    rmdir(dir.c_str());
    std::printf("\npeak memory growth 100 MiB -> 1 GiB: download %.1f MiB, upload %.1f MiB, Google Drive upload %.1f MiB\n",
                double(downloads[1].peakKiB - downloads[0].peakKiB) / 1024.0,
                double(uploads[1].peakKiB - uploads[0].peakKiB) / 1024.0,
                double(googleUploads[1].peakKiB - googleUploads[0].peakKiB) / 1024.0);
    if (!allOk)
        std::printf("SOME RUNS FAILED\n");
    return allOk ? 0 : 1;
}
