// Whole-file download through the downloader versus curl, from the same emulator in
// the same run, at 100 MiB and 1 GiB: throughput of each, their ratio, and the
// downloader's peak memory (which must not grow with the file).
//
//   bench_download_throughput            the whole comparison
//   bench_download_throughput --client URL DIR SIZE   one download (used by the above)

#include "TransferBenchSupport.h"

#include "CloudAPI/model/DownLoadAndUploadItem.h"
#include "CloudAPI/transfer/DownLoader.h"

#include <QCoreApplication>

#include <cinttypes>
#include <cstdio>

namespace {

constexpr uint32_t kSeed = 5;

// One download through the downloader; returns the seconds from handing the item
// over to its completion, or a negative value when it failed.
double downloadOnce(const std::shared_ptr<DownLoader>& downloader, const QString& url, const QString& dir,
                    const QString& name, QCoreApplication& app)
{
    auto item = std::make_shared<DownLoadAndUploadItem>();
    item->setUrlString(url);
    item->setItemIDOrPath(name);
    item->setFileName(name);
    item->setDownloadPath(dir);
    // A sync item starts at once; a user item waits 1 s by design before its request
    // goes out. Both stream through the same session and writer.
    item->setIsSync(true);
    const double start = benchsupport::nowSeconds();
    double end = 0;
    bool failed = false;
    downloader->downloadItem(item, [&](const QVariant&, const std::optional<TransportError>& error) {
        end = benchsupport::nowSeconds();
        failed = bool(error);
        QCoreApplication::quit();
    });
    app.exec();
    return failed || item->state() != TransferState::Downloaded ? -1.0 : end - start;
}

int runClient(int argc, char** argv)
{
    if (argc < 5)
        return 2;
    QCoreApplication app(argc, argv);
    const QString url = QString::fromLocal8Bit(argv[2]);
    const QString dir = QString::fromLocal8Bit(argv[3]);
    const uint64_t size = std::strtoull(argv[4], nullptr, 10);
    const std::string target = dir.toStdString() + "/ours.bin";
    std::remove(target.c_str());
    std::remove((target + ".kwp-downloading").c_str());

    auto downloader = std::make_shared<DownLoader>(QStringLiteral("bench"));
    // The first request of a process sets up the network stack; it is not measured.
    const QString warmUrl = url.left(url.lastIndexOf(u'/') + 1) + QStringLiteral("warmup");
    downloadOnce(downloader, warmUrl, dir, QStringLiteral("warmup.bin"), app);
    std::remove((dir.toStdString() + "/warmup.bin").c_str());

    const long before = benchsupport::peakRssKiB();
    const double seconds = downloadOnce(downloader, url, dir, QStringLiteral("ours.bin"), app);
    const bool failed = seconds < 0;
    const bool ok = !failed && benchsupport::fileSize(target) == size && benchsupport::spotCheck(target, size, kSeed);
    std::remove(target.c_str());
    benchsupport::printClientLine(ok, seconds, before);
    return ok ? 0 : 1;
}

benchsupport::RunResult curl(const std::string& url, const std::string& dir, uint64_t size)
{
    const std::string target = dir + "/curl.bin";
    benchsupport::RunResult r;
    int code = -1;
    benchsupport::run({"curl", "-s", "-S", "-o", target, url}, &r.seconds, &code);
    r.ok = code == 0 && benchsupport::fileSize(target) == size;
    std::remove(target.c_str());
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--client")
        return runClient(argc, argv);

    const uint64_t sizes[] = {100ull << 20, 1ull << 30};
    benchsupport::ServerProcess server([&](fakecloud::FakeCloud&, contenthost::ContentHost& host) {
        host.putGeneratedBlob("small", sizes[0], kSeed);
        host.putGeneratedBlob("large", sizes[1], kSeed);
        host.putGeneratedBlob("warmup", 64 * 1024, kSeed);
    });
    if (server.port() <= 0) {
        std::fprintf(stderr, "the emulator did not start\n");
        return 1;
    }
    char dirTemplate[] = "/tmp/nubelink-bench-XXXXXX";
    const std::string dir = mkdtemp(dirTemplate) ? dirTemplate : "/tmp";

    std::printf("download from the emulator on loopback (best of 5 runs each, curl and ours alternating)\n");
    benchsupport::Comparison::printHeader();
    benchsupport::Comparison rows[2];
    bool allOk = true;
    for (int i = 0; i < 2; ++i) {
        const std::string url = server.base() + "/content/files/" + (i == 0 ? "small" : "large");
        for (int round = 0; round < 5; ++round) {
            const auto c = curl(url, dir, sizes[i]);
            const auto o = benchsupport::runClient({"--client", url, dir, std::to_string(sizes[i])});
            allOk = allOk && c.ok && o.ok;
            rows[i].add(c, o);
        }
        rows[i].print(benchsupport::sizeLabel(sizes[i]), sizes[i]);
    }
    rmdir(dir.c_str());
    const double growthMiB = double(rows[1].peakKiB - rows[0].peakKiB) / 1024.0;
    std::printf("peak memory growth 100 MiB -> 1 GiB: %.1f MiB (target: at most 64)\n", growthMiB);
    std::printf("1 GiB throughput ratio ours/curl: %.2f (target: at least 0.80)\n", rows[1].ratio(sizes[1]));
    if (!allOk)
        std::printf("SOME RUNS FAILED\n");
    return allOk ? 0 : 1;
}
