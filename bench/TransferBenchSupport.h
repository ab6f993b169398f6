#pragma once
// Shared pieces of the whole-transfer benchmarks: the emulator with a content host
// in a child process of its own (so that its memory never counts as the client's),
// runs of curl and of this program as a client, wall-clock timing and peak memory.
//
// The orchestrator forks the emulator before it starts any thread; every client
// run is a fresh process, so that its peak resident size belongs to that run alone.

#include "CloudAPI/model/DownLoadAndUploadItem.h"
#include "CloudAPI/model/TransferState.h"
#include "emulator/ContentHost.h"
#include "emulator/FakeCloud.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QString>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace benchsupport {

inline double nowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

inline std::string selfPath()
{
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

// The emulator in a child process; it serves until this object goes.
class ServerProcess {
public:
    using Setup = std::function<void(fakecloud::FakeCloud&, contenthost::ContentHost&)>;

    explicit ServerProcess(const Setup& setup)
    {
        int portPipe[2];
        int controlPipe[2];
        if (pipe(portPipe) != 0 || pipe(controlPipe) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            close(portPipe[0]);
            close(controlPipe[1]);
            runChild(setup, portPipe[1], controlPipe[0]);
            _exit(0);
        }
        close(portPipe[1]);
        close(controlPipe[0]);
        m_control = controlPipe[1];
        int port = 0;
        if (read(portPipe[0], &port, sizeof port) == sizeof port)
            m_port = port;
        close(portPipe[0]);
    }

    ~ServerProcess()
    {
        if (m_control >= 0)
            close(m_control);  // the child stops when its end reads EOF
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
    }

    int port() const { return m_port; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    static void runChild(const Setup& setup, int portFd, int controlFd)
    {
        fakecloud::FakeCloud cloud;
        auto host = contenthost::registerContentHost(cloud);
        setup(cloud, *host);
        int port = cloud.start() ? cloud.port() : 0;
        (void)!write(portFd, &port, sizeof port);
        close(portFd);
        // Recorded requests (with their bodies) would pile up over a run.
        std::atomic<bool> done{false};
        std::thread sweeper([&] {
            while (!done) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                cloud.clearRequests();
            }
        });
        char byte;
        while (read(controlFd, &byte, 1) > 0) {
        }
        done = true;
        sweeper.join();
        cloud.stop();
    }

    pid_t m_pid = -1;
    int m_control = -1;
    int m_port = 0;
};

// Runs a program, returns its standard output; `seconds` gets the wall-clock time.
inline std::string run(const std::vector<std::string>& args, double* seconds = nullptr, int* exitCode = nullptr)
{
    int out[2];
    if (pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const double start = nowSeconds();
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string output;
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, size_t(n));
    close(out[0]);
    int status = -1;
    if (spawned == 0)
        waitpid(pid, &status, 0);
    if (seconds)
        *seconds = nowSeconds() - start;
    if (exitCode)
        *exitCode = spawned == 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

// Writes `size` bytes of generated content (the content host's generator) to a file.
inline bool writeGeneratedFile(const std::string& path, uint64_t size, uint32_t seed)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::vector<char> buffer(8 << 20);
    for (uint64_t offset = 0; offset < size;) {
        const size_t n = size_t(std::min<uint64_t>(buffer.size(), size - offset));
        contenthost::generate(seed, offset, buffer.data(), n);
        if (std::fwrite(buffer.data(), 1, n, file) != n) {
            std::fclose(file);
            return false;
        }
        offset += n;
    }
    return std::fclose(file) == 0;
}

// Compares a file with generated content at a few places (start, middle, end).
inline bool spotCheck(const std::string& path, uint64_t size, uint32_t seed)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const size_t window = 1 << 16;
    std::vector<char> got(window), want(window);
    for (uint64_t at : {uint64_t(0), size / 2, size > window ? size - window : 0}) {
        const size_t n = size_t(std::min<uint64_t>(window, size - at));
        in.seekg(std::streamoff(at));
        in.read(got.data(), std::streamsize(n));
        contenthost::generate(seed, at, want.data(), n);
        if (size_t(in.gcount()) != n || std::memcmp(got.data(), want.data(), n) != 0)
            return false;
    }
    return true;
}

inline uint64_t fileSize(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? uint64_t(info.st_size) : 0;
}

inline double mibPerSecond(uint64_t bytes, double seconds)
{
    return seconds > 0 ? double(bytes) / (1024.0 * 1024.0) / seconds : 0;
}

// One measured transfer: its time, the client's peak memory, and whether the bytes
// arrived whole.
struct RunResult {
    double seconds = 0;
    long peakKiB = 0;
    bool ok = false;
};

// What a client run of the benchmark prints: "ok seconds startKiB peakKiB".
inline void printClientLine(bool ok, double seconds, long startKiB)
{
    std::printf("%d %.6f %ld %ld\n", ok ? 1 : 0, seconds, startKiB, peakRssKiB());
}

// Runs this program as a client with these arguments and reads its line.
inline RunResult runClient(const std::vector<std::string>& args)
{
    std::vector<std::string> command{selfPath()};
    command.insert(command.end(), args.begin(), args.end());
    const std::string out = run(command);
    RunResult r;
    int ok = 0;
    long startKiB = 0;
    if (std::sscanf(out.c_str(), "%d %lf %ld %ld", &ok, &r.seconds, &startKiB, &r.peakKiB) == 4)
        r.ok = ok == 1;
    return r;
}

// curl's and our best times over the rounds of one size, and our highest peak.
struct Comparison {
    RunResult curl;
    RunResult ours;
    long peakKiB = 0;

    void add(const RunResult& c, const RunResult& o)
    {
        keepBest(curl, c);
        keepBest(ours, o);
        peakKiB = std::max(peakKiB, o.peakKiB);
    }
    double ratio(uint64_t bytes) const
    {
        const double curlRate = mibPerSecond(bytes, curl.seconds);
        return curlRate > 0 ? mibPerSecond(bytes, ours.seconds) / curlRate : 0.0;
    }
    static void printHeader()
    {
        std::printf("%-8s %12s %12s %7s %14s\n", "size", "curl MiB/s", "ours MiB/s", "ratio", "ours peak MiB");
    }
    void print(const char* label, uint64_t bytes) const
    {
        std::printf("%-8s %12.1f %12.1f %7.2f %14.1f\n", label, mibPerSecond(bytes, curl.seconds),
                    mibPerSecond(bytes, ours.seconds), ratio(bytes), double(peakKiB) / 1024.0);
    }

private:
    static void keepBest(RunResult& best, const RunResult& r)
    {
        if (r.ok && (best.seconds == 0 || r.seconds < best.seconds))
            best = r;
    }
};

inline const char* sizeLabel(uint64_t bytes)
{
    return bytes >= (1ull << 30) ? "1GiB" : "100MiB";
}

// ---------------------------------------------------------------- a provider's comparison
// The shape of a provider's download and upload comparison against curl: the
// orchestrator serves a source file per size and a warm-up file, and runs this
// program as a client (`--download BASE DIR PATH SIZE`, `--upload BASE FILE NAME`)
// for each measured transfer.

// The served file of the i-th size.
inline std::string sourcePath(size_t i)
{
    return i == 0 ? "/bench/small.bin" : "/bench/large.bin";
}

// Hands `add(path, bytes)` the generated content of each size's source and of the
// warm-up file "/bench/warmup.bin".
template <size_t N, class Add>
void addSources(uint32_t seed, const uint64_t (&sizes)[N], Add add)
{
    for (size_t i = 0; i < N; ++i) {
        std::string bytes(sizes[i], '\0');
        contenthost::generate(seed, 0, bytes.data(), bytes.size());
        add(sourcePath(i), bytes);
    }
    std::string warm(64 * 1024, '\0');
    contenthost::generate(seed, 0, warm.data(), warm.size());
    add(std::string("/bench/warmup.bin"), warm);
}

// Whether this process runs as a client.
inline bool isClientRun(int argc, char** argv)
{
    return argc > 1 && (std::string(argv[1]) == "--download" || std::string(argv[1]) == "--upload");
}

// Runs the event loop until `done` holds or `seconds` pass; whether it holds.
inline bool runUntil(QCoreApplication& app, const std::function<bool()>& done, double seconds)
{
    const double start = nowSeconds();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done() || nowSeconds() - start > seconds)
            app.quit();
    });
    poll.start(2);
    app.exec();
    return done();
}

// The seconds the item's transfer took, or a negative value when it failed.
inline double runUntilEnded(const std::shared_ptr<DownLoadAndUploadItem>& item, TransferState success,
                            TransferState failure, QCoreApplication& app)
{
    const double start = nowSeconds();
    runUntil(
        app, [&] { return item->state() == success || item->state() == failure; }, 3600);
    const double seconds = nowSeconds() - start;
    return item->state() == success ? seconds : -1.0;
}

// The client's one measured transfer, as its arguments ask, after a warm-up download
// (the first request of a process sets up the network stack; it is not measured).
// `download(path, dir)` and `upload(file, name)` give the seconds, negative on failure.
// Prints the client line; the exit code.
inline int measureClientTransfer(char** argv, uint32_t seed,
                                 const std::function<double(const QString& path, const QString& dir)>& download,
                                 const std::function<double(const QString& file, const QString& name)>& upload)
{
    char dirTemplate[] = "/tmp/nubelink-bench-client-XXXXXX";
    const QString workDir = QString::fromLocal8Bit(mkdtemp(dirTemplate) ? dirTemplate : "/tmp");
    download(QStringLiteral("/bench/warmup.bin"), workDir);
    std::remove((workDir.toStdString() + "/warmup.bin").c_str());

    const long before = peakRssKiB();
    double seconds = -1;
    bool ok = false;
    if (std::string(argv[1]) == "--download") {
        const QString path = QString::fromLocal8Bit(argv[4]);
        const uint64_t size = std::strtoull(argv[5], nullptr, 10);
        seconds = download(path, QString::fromLocal8Bit(argv[3]));
        const std::string target = std::string(argv[3]) + "/" + path.section(u'/', -1).toStdString();
        ok = seconds >= 0 && fileSize(target) == size && spotCheck(target, size, seed);
        std::remove(target.c_str());
    } else {
        seconds = upload(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
        ok = seconds >= 0;
    }
    rmdir(workDir.toLocal8Bit().constData());
    printClientLine(ok, seconds, before);
    return ok ? 0 : 1;
}

// The download comparison of every size: `rounds` rounds in which `round(i)` runs curl
// and ours on the i-th source and returns both results. Prints a row a size.
template <size_t N, class Round>
bool compareDownloads(const uint64_t (&sizes)[N], int rounds, Comparison (&rows)[N], Round round)
{
    bool allOk = true;
    for (size_t i = 0; i < N; ++i) {
        for (int r = 0; r < rounds; ++r) {
            const auto [c, o] = round(i);
            allOk = allOk && c.ok && o.ok;
            rows[i].add(c, o);
        }
        rows[i].print(sizeLabel(sizes[i]), sizes[i]);
    }
    return allOk;
}

// Serves "GET /bench/digest/NAME": "size sha256" of what `content(NAME)` finds
// (anything that tests true and dereferences to the bytes), else "".
template <class Content>
void addDigestRoute(fakecloud::FakeCloud& cloud, Content content)
{
    cloud.route("GET", "/bench/digest/(.+)", [content](const httplib::Request& req, httplib::Response& res) {
        const auto found = content(std::string(req.matches[1]));
        res.set_content(found ? std::to_string(found->size()) + " " + contenthost::sha256Hex(*found) : "",
                        "text/plain");
    });
}

// The whole comparison against a started emulator over two sizes: downloads of the
// served sources (best of 3), then uploads of generated files (best of 2), curl and
// ours alternating, each under its title. `curlDownload(path, dir, size)` and
// `curlUpload(file, name, dir)` run curl; `stored(name, expected)` tells whether the
// emulator holds an upload as expected and removes it. Ends with the growth of our
// peak memory from the small size to the large one; the exit code.
template <class CurlDownload, class CurlUpload, class Stored>
int compareTransfers(const ServerProcess& server, const uint64_t (&sizes)[2], uint32_t seed,
                     const std::string& downloadTitle, const std::string& uploadTitle, CurlDownload curlDownload,
                     CurlUpload curlUpload, Stored stored)
{
    if (server.port() <= 0) {
        std::fprintf(stderr, "the emulator did not start\n");
        return 1;
    }
    char dirTemplate[] = "/tmp/nubelink-bench-XXXXXX";
    const std::string dir = mkdtemp(dirTemplate) ? dirTemplate : "/tmp";

    std::printf("%s\n", downloadTitle.c_str());
    Comparison::printHeader();
    Comparison downloads[2];
    bool allOk = compareDownloads(sizes, 3, downloads, [&](size_t i) {
        const std::string path = sourcePath(i);
        const auto c = curlDownload(path, dir, sizes[i]);
        const auto o = runClient({"--download", server.base(), dir, path, std::to_string(sizes[i])});
        return std::pair{c, o};
    });

    std::printf("\n%s\n", uploadTitle.c_str());
    Comparison::printHeader();
    Comparison uploads[2];
    allOk = compareUploads(dir, sizes, seed, 2, uploads,
                           [&](const std::string& file, const std::string& expected, const std::string& tag) {
                               auto c = curlUpload(file, "curl-" + tag + ".bin", dir);
                               c.ok = c.ok && stored("curl-" + tag + ".bin", expected);
                               auto o = runClient({"--upload", server.base(), file, "ours-" + tag + ".bin"});
                               o.ok = o.ok && stored("ours-" + tag + ".bin", expected);
                               return std::pair{c, o};
                           })
        && allOk;
    rmdir(dir.c_str());
    std::printf("\npeak memory growth 100 MiB -> 1 GiB: download %.1f MiB, upload %.1f MiB\n",
                double(downloads[1].peakKiB - downloads[0].peakKiB) / 1024.0,
                double(uploads[1].peakKiB - uploads[0].peakKiB) / 1024.0);
    if (!allOk)
        std::printf("SOME RUNS FAILED\n");
    return allOk ? 0 : 1;
}

// The upload comparison of every size: a generated source file, then `rounds` rounds
// in which `round(file, expected, tag)` runs curl and ours and returns both results,
// each ok only when the emulator holds `expected` ("size sha256"). Prints a row a size.
template <size_t N, class Round>
bool compareUploads(const std::string& dir, const uint64_t (&sizes)[N], uint32_t seed, int rounds,
                    Comparison (&rows)[N], Round round)
{
    bool allOk = true;
    for (size_t i = 0; i < N; ++i) {
        const std::string file = dir + "/source-" + std::to_string(i);
        if (!writeGeneratedFile(file, sizes[i], seed)) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return false;
        }
        const std::string expected = std::to_string(sizes[i]) + " " + contenthost::generatedDigest(seed, sizes[i]);
        for (int r = 0; r < rounds; ++r) {
            const auto [c, o] = round(file, expected, std::to_string(i) + "-" + std::to_string(r));
            allOk = allOk && c.ok && o.ok;
            rows[i].add(c, o);
        }
        std::remove(file.c_str());
        rows[i].print(sizeLabel(sizes[i]), sizes[i]);
    }
    return allOk;
}

} // namespace benchsupport
