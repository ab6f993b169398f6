// Chunked upload through the uploader versus curl sending the same chunks to the
// same emulator in the same run, at 100 MiB and 1 GiB: throughput of each, their
// ratio, and the uploader's peak memory (bounded by a few chunks).
//
//   bench_chunked_upload_throughput            the whole comparison
//   bench_chunked_upload_throughput --client SESSION_URL FILE CHUNK   one upload

#include "TransferBenchSupport.h"

#include "CloudAPI/model/DownLoadAndUploadItem.h"
#include "CloudAPI/transfer/ChunkedUpload.h"
#include "CloudAPI/transfer/FileUploadRequest.h"
#include "CloudAPI/transfer/UpLoader.h"
#include "platform/Dispatch.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

constexpr uint32_t kSeed = 9;
constexpr uint64_t kChunk = 8ull << 20;

int runClient(int argc, char** argv)
{
    if (argc < 5)
        return 2;
    QCoreApplication app(argc, argv);
    const QUrl sessionUrl(QString::fromLocal8Bit(argv[2]));
    const QString path = QString::fromLocal8Bit(argv[3]);
    const qint64 chunk = std::strtoll(argv[4], nullptr, 10);

    QString uploadUrl;
    auto open = FileUploadRequest::form(sessionUrl, QStringLiteral("bench"));
    open->startWithCompletionBlockWithSuccess(
        [&](const std::shared_ptr<BaseRequest>& request) {
            uploadUrl = QJsonDocument::fromJson(request->responseData()).object().value("uploadUrl").toString();
            QCoreApplication::quit();
        },
        [&](const std::shared_ptr<BaseRequest>&) { QCoreApplication::quit(); });
    app.exec();
    if (uploadUrl.isEmpty())
        return 1;

    auto uploader = std::make_shared<UpLoader>(QStringLiteral("bench"));
    auto item = std::make_shared<DownLoadAndUploadItem>();
    item->setLocalPath(path);
    item->setFileName(QStringLiteral("bench.bin"));
    item->setFileSize(qint64(benchsupport::fileSize(path.toStdString())));
    const long before = benchsupport::peakRssKiB();
    const double start = benchsupport::nowSeconds();
    double end = 0;
    TransferState result = TransferState::UploadFailed;
    Dispatch::dispatchGlobal([&] {
        result = ChunkedUpload::run(uploader, item, chunk, [&](qint64 offset, qint64 length, qint64 total) {
            return FileUploadRequest::range(QUrl(uploadUrl), QStringLiteral("PUT"), path, offset, length, total,
                                            QStringLiteral("bench"));
        });
        end = benchsupport::nowSeconds();
        Dispatch::dispatchMain([] { QCoreApplication::quit(); });
    });
    app.exec();
    const bool ok = result == TransferState::Uploaded;
    benchsupport::printClientLine(ok, end - start, before);
    return ok ? 0 : 1;
}

std::string openSessionWithCurl(const std::string& sessionUrl)
{
    const std::string reply = benchsupport::run({"curl", "-s", "-S", "-d", "", sessionUrl});
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(reply)).object();
    return object.value("uploadUrl").toString().toStdString();
}

// The upload the emulator recorded, as "size sha256".
std::string recorded(const std::string& base, const std::string& name)
{
    const std::string reply = benchsupport::run({"curl", "-s", "-S", base + "/bench/upload/" + name});
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(reply)).object();
    return std::to_string(object.value("size").toInteger()) + " " + object.value("sha256").toString().toStdString();
}

// The same chunks, one curl process, one request per chunk on a kept-alive connection.
benchsupport::RunResult curl(const std::string& base, const std::string& name, const std::string& file,
                             const std::string& dir)
{
    benchsupport::RunResult r;
    const uint64_t size = benchsupport::fileSize(file);
    const std::string uploadUrl = openSessionWithCurl(base + "/content/sessions/" + name);
    if (uploadUrl.empty())
        return r;
    std::vector<std::string> chunks;
    std::ifstream in(file, std::ios::binary);
    std::vector<char> buffer(kChunk);
    std::string config;
    for (uint64_t offset = 0; offset < size; offset += kChunk) {
        const uint64_t n = std::min<uint64_t>(kChunk, size - offset);
        in.read(buffer.data(), std::streamsize(n));
        const std::string chunkPath = dir + "/chunk-" + std::to_string(chunks.size());
        std::ofstream(chunkPath, std::ios::binary).write(buffer.data(), std::streamsize(n));
        chunks.push_back(chunkPath);
        if (!config.empty())
            config += "next\n";
        // No "Expect: 100-continue" round trip: the emulator does not answer it.
        config += "url = \"" + uploadUrl + "\"\nupload-file = \"" + chunkPath + "\"\noutput = \"/dev/null\"\n" +
                  "header = \"Expect:\"\n" +
                  "header = \"Content-Range: bytes " + std::to_string(offset) + "-" + std::to_string(offset + n - 1) +
                  "/" + std::to_string(size) + "\"\n";
    }
    const std::string configPath = dir + "/curl.config";
    std::ofstream(configPath) << config;
    int code = -1;
    benchsupport::run({"curl", "-s", "-S", "-K", configPath}, &r.seconds, &code);
    r.ok = code == 0;
    for (const auto& chunk : chunks)
        std::remove(chunk.c_str());
    std::remove(configPath.c_str());
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--client")
        return runClient(argc, argv);

    benchsupport::ServerProcess server([](fakecloud::FakeCloud& cloud, contenthost::ContentHost& host) {
        host.setKeepUploads(false);  // size and digest only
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
    const uint64_t sizes[] = {100ull << 20, 1ull << 30};

    std::printf("chunked upload (%llu MiB chunks, 308 until the last) to the emulator on loopback (best of 2, curl and ours alternating)\n",
                (unsigned long long)(kChunk >> 20));
    benchsupport::Comparison::printHeader();
    benchsupport::Comparison rows[2];
    const bool allOk = benchsupport::compareUploads(
        dir, sizes, kSeed, 2, rows, [&](const std::string& file, const std::string& expected, const std::string& tag) {
            auto c = curl(server.base(), "curl-" + tag, file, dir);
            auto o = benchsupport::runClient(
                {"--client", server.base() + "/content/sessions/ours-" + tag, file, std::to_string(kChunk)});
            c.ok = c.ok && recorded(server.base(), "curl-" + tag) == expected;
            o.ok = o.ok && recorded(server.base(), "ours-" + tag) == expected;
            return std::pair{c, o};
        });
    rmdir(dir.c_str());
    std::printf("peak memory growth 100 MiB -> 1 GiB: %.1f MiB (chunk: %llu MiB)\n",
                double(rows[1].peakKiB - rows[0].peakKiB) / 1024.0, (unsigned long long)(kChunk >> 20));
    if (!allOk)
        std::printf("SOME RUNS FAILED\n");
    return allOk ? 0 : 1;
}
