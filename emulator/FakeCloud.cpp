/*
 * Runs a loopback HTTP or HTTPS server that sends every request through one dispatcher. The
 * dispatcher records the request and may apply a queued fault, such as a delay, a gate, a status,
 * a dropped connection or a half body. It then runs the most recently registered route whose
 * method and path regex match, or replies with a 404 JSON body. Routes, faults and recorded
 * requests share one mutex, so a test can add routes, inject faults and wait for requests while
 * worker threads serve. stop() wakes delayed faults and gates, shuts open connections and joins
 * the listener. startSecureDoor() adds a second TLS server that feeds the same dispatcher.
 */
#include "emulator/FakeCloud.h"

#include "emulator/SelfSignedCert.h"
#include "emulator/ServicePrefixes.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <openssl/bio.h>
#include <openssl/pem.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <optional>
#include <thread>

namespace fakecloud {

namespace {

std::string lower(std::string text)
{
    // The cast through unsigned char keeps tolower defined for bytes above 127. Recorded header
    // names are lowercased here so they can be looked up in one case.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

bool methodMatches(const std::string& wanted, const std::string& actual)
{
    // "*" matches any method, and GET also catches HEAD. So wanted "GET" with actual "HEAD" is
    // true, but wanted "HEAD" with actual "GET" is false.
    return wanted == "*" || wanted == actual || (actual == "HEAD" && wanted == "GET");
}

std::string notFoundBody(const httplib::Request& req)
{
    // For example, an unmatched GET /x gives {"error":"not_found","method":"GET","path":"/x"}.
    QJsonObject body{{"error", "not_found"},
                     {"method", QString::fromStdString(req.method)},
                     {"path", QString::fromStdString(req.path)}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
}

uint16_t portOf(const sockaddr_storage& addr)
{
    // Only IPv4 ports are read; any other family yields 0.
    return addr.ss_family == AF_INET ? ntohs(reinterpret_cast<const sockaddr_in&>(addr).sin_port) : 0;
}

// httplib does not hand connections to handlers, so the server's end of one is
// found by its ports: its own port is the server's, its peer's port the client's
// (0: any client). shutdown() (not close) leaves the descriptor valid for httplib,
// whose later reads and writes then fail and whose close stays correct.
void shutdownConnections(int serverPort, int clientPort)
{
    // Scans descriptors below the soft open-file limit, capped at 65536. When the limit is
    // unreadable or infinite, it scans below 4096.
    rlimit limit{};
    int maxFd = 4096;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        maxFd = int(std::min<rlim_t>(limit.rlim_cur, 65536));
    for (int fd = 0; fd < maxFd; ++fd) {
        sockaddr_storage local{};
        socklen_t len = sizeof local;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0 || portOf(local) != serverPort)
            continue;
        sockaddr_storage peer{};
        len = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0)
            continue;  // the listening socket
        if (clientPort != 0 && portOf(peer) != clientPort)
            continue;
        ::shutdown(fd, SHUT_RDWR);
        // With a client port only the first matching connection is shut. With 0, every accepted
        // connection on the server port is.
        if (clientPort != 0)
            return;
    }
}

// Content-Length announces the whole body, half of it goes out, then the
// provider's failure makes httplib close the connection.
void answerWithHalfBody(httplib::Response& res, std::string body, const std::string& contentType)
{
    // An empty body becomes 64 KiB of 'x', so there is something to split.
    if (body.empty())
        body.assign(64 * 1024, 'x');
    // The provider lambda outlives this call, so the body lives in shared ownership rather than on
    // the stack.
    auto shared = std::make_shared<std::string>(std::move(body));
    res.body.clear();
    res.set_content_provider(shared->size(), contentType,
                             [shared](size_t, size_t, httplib::DataSink& sink) {
                                 // A 1000-byte body announces 1000 bytes and sends 500. Returning
                                 // false ends the stream there.
                                 sink.write(shared->data(), shared->size() / 2);
                                 return false;
                             });
}

// Owns the parsed certificate and key and frees both on scope exit, including after a partial
// parse.
struct PemObjects {
    X509* cert = nullptr;
    EVP_PKEY* key = nullptr;
    ~PemObjects()
    {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

// True only when both texts parse; a BIO that failed to allocate leaves its object null, which
// fails the check.
bool parsePem(const std::string& certPem, const std::string& keyPem, PemObjects& out)
{
    BIO* certBio = BIO_new_mem_buf(certPem.data(), int(certPem.size()));
    BIO* keyBio = BIO_new_mem_buf(keyPem.data(), int(keyPem.size()));
    if (certBio)
        out.cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
    if (keyBio)
        out.key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    BIO_free(certBio);
    BIO_free(keyBio);
    return out.cert && out.key;
}

struct RouteEntry {
    std::string method;
    std::regex pattern;
    Handler handler;
};

struct FaultEntry {
    std::string method;
    std::regex pattern;
    Fault fault;
    // Starts at the fault's count and is decremented on each use that acts.
    int remaining;
};

} // namespace

std::string RecordedRequest::header(const std::string& lowerName) const
{
    // Expects a lowercase name, since record() stores names lowercased. A missing header or
    // parameter gives an empty string, the same as an empty value.
    auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
}

std::string RecordedRequest::param(const std::string& name) const
{
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

struct FakeCloud::Impl {
    Options options;
    std::unique_ptr<httplib::Server> server;
    std::thread listener;
    // -1 until start() binds and again after stop().
    std::atomic<int> port{-1};
    std::string certPem;
    std::string advertisedBase;  // under `mutex`
    std::unique_ptr<httplib::Server> secureServer;
    std::thread secureListener;
    std::atomic<int> securePort{-1};
    std::string secureCertPem;

    mutable std::mutex mutex;  // routes, faults, requests
    mutable std::condition_variable recorded;
    std::vector<RouteEntry> routes;
    std::vector<FaultEntry> faults;
    std::vector<RecordedRequest> requests;
    // Weak references, so a gate's owner decides its lifetime; stop() opens only those still
    // alive.
    std::vector<std::weak_ptr<FaultGate>> gates;  // opened by stop()

    // Lets stop() cut short the delays of faults in progress.
    std::mutex stopMutex;
    std::condition_variable stopSignal;
    bool stopping = false;

    void dispatch(const httplib::Request& req, httplib::Response& res);
    void record(const httplib::Request& req);
    std::optional<Fault> takeFault(const httplib::Request& req, bool bodyCut = false);
    bool runRoute(const httplib::Request& req, httplib::Response& res);
    void wait(std::chrono::milliseconds delay);
};

void FakeCloud::Impl::record(const httplib::Request& req)
{
    // With recording off, waitForRequests() can only succeed for a count of 0.
    if (!options.recordRequests)
        return;
    RecordedRequest rec;
    rec.method = req.method;
    rec.path = req.path;
    const auto mark = req.target.find('?');
    if (mark != std::string::npos)
        rec.query = req.target.substr(mark + 1);
    rec.params.insert(req.params.begin(), req.params.end());
    for (const auto& [name, value] : req.headers)
        rec.headers.emplace(lower(name), value);
    rec.body = req.body;
    rec.arrival = std::chrono::steady_clock::now();
    // True only for requests that arrived on the secure door's port.
    rec.secure = securePort.load() > 0 && req.local_port == securePort.load();
    {
        std::lock_guard lock(mutex);
        requests.push_back(std::move(rec));
    }
    // Notified after the lock is released so that waitForRequests() wakes and can take it at once.
    recorded.notify_all();
}

std::optional<Fault> FakeCloud::Impl::takeFault(const httplib::Request& req, bool bodyCut)
{
    std::lock_guard lock(mutex);
    // Faults are tried in injection order, and only the first match counts. A matching fault still
    // skipping returns nullopt without looking at later faults.
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        if (!methodMatches(it->method, req.method) || !std::regex_match(req.path, it->pattern))
            continue;
        // Body cuts are taken while the body is read, the others once it is in.
        if ((it->fault.cutBodyAfter >= 0) != bodyCut)
            continue;
        // With skip 2, the first two matching requests go through untouched and the third meets
        // the fault.
        if (it->fault.skip > 0) {
            --it->fault.skip;
            return std::nullopt;
        }
        Fault fault = it->fault;
        // With count 3, the fault acts three times and is erased on the third. A count of 0 or
        // less still acts once.
        if (--it->remaining <= 0)
            faults.erase(it);
        return fault;
    }
    return std::nullopt;
}

bool FakeCloud::Impl::runRoute(const httplib::Request& req, httplib::Response& res)
{
    Handler handler;
    std::regex pattern;
    {
        std::lock_guard lock(mutex);
        // The scan runs from newest to oldest, so a later route() call overrides an earlier route
        // with the same reach, including the defaults set in the constructor.
        for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
            if (methodMatches(it->method, req.method) && std::regex_match(req.path, it->pattern)) {
                handler = it->handler;
                pattern = it->pattern;
                break;
            }
        }
    }
    // The handler is copied and called outside the lock, so a handler may itself call route() or
    // injectFault().
    if (!handler)
        return false;
    // httplib's request object is mutable underneath; the groups must refer to req.path itself.
    auto& mutableReq = const_cast<httplib::Request&>(req);
    // The match results hold iterators into the string they matched, so matching a copy of the
    // path would leave the handler with dangling groups.
    std::regex_match(mutableReq.path, mutableReq.matches, pattern);
    // Handlers that set no status answer 200.
    res.status = 200;
    handler(req, res);
    return true;
}

void FakeCloud::Impl::wait(std::chrono::milliseconds delay)
{
    std::unique_lock lock(stopMutex);
    // Returns early once stop() sets stopping; otherwise it waits the full delay.
    stopSignal.wait_for(lock, delay, [this] { return stopping; });
}

void FakeCloud::Impl::dispatch(const httplib::Request& req, httplib::Response& res)
{
    // Recorded before the rewrite below, so recorded headers show what the client actually sent.
    record(req);
    // Brotli at the library's quality takes longer than everything else a reply does;
    // gzip and deflate stay on offer, as real services answer.
    auto& mutableReq = const_cast<httplib::Request&>(req);
    for (auto range = mutableReq.headers.equal_range("Accept-Encoding"); range.first != range.second; ++range.first) {
        QStringList kept;
        for (const QString& coding : QString::fromStdString(range.first->second).split(u',', Qt::SkipEmptyParts)) {
            // "gzip, br;q=1, deflate" becomes "gzip, deflate"; a header offering only br becomes
            // empty.
            if (coding.trimmed().section(u';', 0, 0).trimmed().compare(u"br", Qt::CaseInsensitive) != 0)
                kept.append(coding.trimmed());
        }
        range.first->second = kept.join(QStringLiteral(", ")).toStdString();
    }

    const std::optional<Fault> fault = takeFault(req);
    if (fault) {
        // The gate blocks before the delay starts.
        if (fault->gate)
            fault->gate->pass();
        if (fault->delay.count() > 0)
            wait(fault->delay);
        // The route runs against a discarded response, so its side effects happen but the fault's
        // reply is the one sent.
        if (fault->afterActing) {
            httplib::Response acted;
            runRoute(req, acted);
        }
        if (fault->closeWithoutReply) {
            // Writes on the shut socket fail, so the 500 status never reaches the client.
            shutdownConnections(req.local_port, req.remote_port);
            res.status = 500;
            return;
        }
        // A pass-through fault contributes only its gate, delay and possibly dropMidBody; the
        // route answers.
        if (!fault->passThrough) {
            res.status = fault->status;
            for (const auto& [name, value] : fault->headers)
                res.set_header(name, value);
            if (fault->dropMidBody)
                answerWithHalfBody(res, fault->body, fault->contentType);
            else
                res.set_content(fault->body, fault->contentType);
            return;
        }
    }

    if (!runRoute(req, res)) {
        res.status = 404;
        res.set_content(notFoundBody(req), "application/json");
    }
    // A fixed route body is halved, keeping the route's Content-Type and falling back to the
    // fault's.
    if (fault && fault->dropMidBody && !res.content_provider_) {
        std::string contentType = res.get_header_value("Content-Type");
        answerWithHalfBody(res, res.body, contentType.empty() ? fault->contentType : contentType);
    } else if (fault && fault->dropMidBody && res.content_length_ > 0) {
        // A streamed answer stops at half its length, and the connection closes.
        const size_t cut = std::max<size_t>(1, res.content_length_ / 2);
        res.content_provider_ = [inner = std::move(res.content_provider_), cut](size_t offset, size_t length,
                                                                                 httplib::DataSink& sink) {
            return offset < cut && inner(offset, std::min(length, cut - offset), sink);
        };
    }
}

void FaultGate::open()
{
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
    }
    // Once open, the gate stays open, and later pass() calls return at once.
    m_changed.notify_all();
}

int FaultGate::waiting() const
{
    std::lock_guard lock(m_mutex);
    // Counts threads blocked in pass(), so a test can see that a request has reached the gate.
    return m_waiting;
}

void FaultGate::pass()
{
    std::unique_lock lock(m_mutex);
    ++m_waiting;
    // Waits at most 30 seconds and then lets the request continue even if the gate is still
    // closed.
    m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_open; });
    --m_waiting;
}

FakeCloud::FakeCloud() : FakeCloud(Options{}) {}

FakeCloud::FakeCloud(Options options) : d(std::make_unique<Impl>())
{
    d->options = std::move(options);
    // The analytics collector: hits are only recorded.
    const Handler collect = [](const httplib::Request&, httplib::Response& res) { res.status = 200; };
    // These defaults come first, so any route a caller registers for the same path replaces them.
    route("GET", "/collect", collect);
    route("GET", "/analytics/collect", collect);
    // The QR-code service the program asks once at launch; its answer is not used.
    route("GET", std::string(prefixes::kQrCode) + "/api/wifi/qrcode",
          [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
}

FakeCloud::~FakeCloud()
{
    stop();
}

bool FakeCloud::start(int port)
{
    // A running cloud refuses a second start.
    if (d->server)
        return false;
    static std::once_flag ignorePipe;
    // A client that hangs up mid-reply must not kill the process hosting the emulator.
    std::call_once(ignorePipe, [] { std::signal(SIGPIPE, SIG_IGN); });

    if (d->options.https) {
        PemPair pair{d->options.certPem, d->options.keyPem};
        // If either PEM text is missing, a freshly generated self-signed pair replaces both.
        if (pair.certPem.empty() || pair.keyPem.empty())
            pair = makeSelfSignedCertificate();
        PemObjects objects;
        if (!parsePem(pair.certPem, pair.keyPem, objects))
            return false;
        // SSL_CTX_use_* take their own references, so the objects are freed here.
        d->server = std::make_unique<httplib::SSLServer>(objects.cert, objects.key);
        d->certPem = pair.certPem;
    } else {
        d->server = std::make_unique<httplib::Server>();
    }
    if (!d->server->is_valid()) {
        d->server.reset();
        return false;
    }

    // Each connection is served on a pool of up to 32 worker threads.
    d->server->new_task_queue = [] { return new httplib::ThreadPool(32); };
    d->server->set_tcp_nodelay(true);
    // The raw Impl pointer stays valid because stop(), called from the destructor, destroys the
    // server before d goes.
    auto handler = [impl = d.get()](const httplib::Request& req, httplib::Response& res) { impl->dispatch(req, res); };
    d->server->Get(".*", handler);
    // POST bodies are read here so that a multipart form's parts keep their order
    // (kMultipartOrderHeader); httplib alone keeps them only by name.
    d->server->Post(".*", [impl = d.get()](const httplib::Request& req, httplib::Response& res,
                                           const httplib::ContentReader& reader) {
        auto& mutableReq = const_cast<httplib::Request&>(req);
        bool read = false;
        if (req.is_multipart_form_data()) {
            std::string order;
            auto current = mutableReq.files.end();
            // Body-cut faults are looked up only here, once per multipart request. Other POST
            // bodies and the secure door never cut.
            const std::optional<Fault> cut = impl->takeFault(req, true);
            int64_t received = 0;
            bool cutShort = false;
            read = reader(
                [&](const httplib::MultipartFormData& part) {
                    current = mutableReq.files.emplace(part.name, part);
                    // The files map keeps every part, so duplicate names appear in the order
                    // header each time they arrive, as in "a,b,a".
                    order += (order.empty() ? "" : ",") + part.name;
                    return true;
                },
                [&](const char* data, size_t length) {
                    // With cutBodyAfter 100, 80 bytes received and a 50-byte chunk, 20 bytes reach
                    // the current part and reading stops.
                    if (cut && received + int64_t(length) > cut->cutBodyAfter) {
                        if (current != mutableReq.files.end())
                            current->second.content.append(data, size_t(cut->cutBodyAfter - received));
                        cutShort = true;
                        return false;
                    }
                    received += int64_t(length);
                    if (current != mutableReq.files.end())
                        current->second.content.append(data, length);
                    return true;
                });
            mutableReq.set_header(kMultipartOrderHeader, order);
            // The truncated request is still dispatched, so it is recorded and routes see
            // kBodyCutHeader. Its connection is then shut, so the client sees a broken upload.
            if (cutShort) {
                mutableReq.set_header(kBodyCutHeader, "1");
                impl->dispatch(req, res);
                shutdownConnections(req.local_port, req.remote_port);
                return;
            }
        } else {
            read = reader([&](const char* data, size_t length) {
                mutableReq.body.append(data, length);
                return true;
            });
            // As httplib does when it reads the body itself.
            if (read && req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
                httplib::detail::parse_query_text(req.body, mutableReq.params);
        }
        // A body that failed to read is neither recorded nor routed.
        if (read)
            impl->dispatch(req, res);
    });
    d->server->Put(".*", handler);
    d->server->Patch(".*", handler);
    d->server->Delete(".*", handler);
    d->server->Options(".*", handler);

    int bound = -1;
    // Port 0 asks the system for a free port.
    if (port == 0)
        bound = d->server->bind_to_any_port("127.0.0.1");
    else if (d->server->bind_to_port("127.0.0.1", port))
        bound = port;
    if (bound <= 0) {
        // Dropping the server lets start() be tried again.
        d->server.reset();
        return false;
    }
    {
        std::lock_guard lock(d->stopMutex);
        // A restarted cloud must not inherit the stopping flag, or every fault delay would end at
        // once.
        d->stopping = false;
    }
    d->port = bound;
    d->listener = std::thread([server = d->server.get()] { server->listen_after_bind(); });

    // The socket already listens after the bind; this only waits for the accept loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every millisecond for up to 10 seconds.
    while (!d->server->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!d->server->is_running()) {
        stop();
        return false;
    }
    return true;
}

bool FakeCloud::startSecureDoor()
{
    if (d->secureServer)
        return false;
    // One certificate for every secure door of the process, so that a client told to
    // trust it once trusts each door.
    static const PemPair pair = makeSelfSignedCertificate();
    PemObjects objects;
    if (!parsePem(pair.certPem, pair.keyPem, objects))
        return false;
    auto server = std::make_unique<httplib::SSLServer>(objects.cert, objects.key);
    if (!server->is_valid())
        return false;
    // 16 workers. POST goes to the plain handler here, so secure requests carry no multipart order
    // header, and OPTIONS has no route.
    server->new_task_queue = [] { return new httplib::ThreadPool(16); };
    server->set_tcp_nodelay(true);
    auto handler = [impl = d.get()](const httplib::Request& req, httplib::Response& res) { impl->dispatch(req, res); };
    server->Get(".*", handler);
    server->Post(".*", handler);
    server->Put(".*", handler);
    server->Patch(".*", handler);
    server->Delete(".*", handler);
    // The secure door always takes a free port.
    const int bound = server->bind_to_any_port("127.0.0.1");
    if (bound <= 0)
        return false;
    d->secureCertPem = pair.certPem;
    d->securePort = bound;
    d->secureServer = std::move(server);
    d->secureListener = std::thread([server = d->secureServer.get()] { server->listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!d->secureServer->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return d->secureServer->is_running();
}

int FakeCloud::securePort() const
{
    return d->securePort;
}

std::string FakeCloud::secureBaseUrl() const
{
    // Uses the host name localhost, not the IP. Before the door starts, or after stop(), the port
    // reads -1.
    return "https://localhost:" + std::to_string(d->securePort.load());
}

std::string FakeCloud::secureCertificatePem() const
{
    return d->secureCertPem;
}

void FakeCloud::stop()
{
    // The secure door is torn down even when the main server is not running.
    if (d->secureServer) {
        d->secureServer->stop();
        shutdownConnections(d->securePort, 0);
        if (d->secureListener.joinable())
            d->secureListener.join();
        d->secureServer.reset();
        d->securePort = -1;
    }
    if (!d->server)
        return;
    {
        std::lock_guard lock(d->stopMutex);
        d->stopping = true;
    }
    // Wakes any fault delay that is waiting in wait().
    d->stopSignal.notify_all();
    std::vector<std::weak_ptr<FaultGate>> gates;
    {
        std::lock_guard lock(d->mutex);
        // The gates are swapped out under the mutex and opened outside it, since a woken request
        // may take the mutex again.
        gates.swap(d->gates);
    }
    for (const auto& weak : gates) {
        if (auto gate = weak.lock())
            gate->open();
    }
    // Stopping the accept loop first means no new connections arrive while existing ones are shut.
    d->server->stop();
    // Idle keep-alive connections would hold the worker threads for seconds.
    shutdownConnections(d->port, 0);
    if (d->listener.joinable())
        d->listener.join();
    d->server.reset();
    // baseUrl() reports port -1 from here until the next start.
    d->port = -1;
}

int FakeCloud::port() const
{
    return d->port;
}

std::string FakeCloud::baseUrl() const
{
    // Always the cloud's own port, which can differ from the advertised address.
    return std::string(d->options.https ? "https" : "http") + "://127.0.0.1:" + std::to_string(d->port.load());
}

void FakeCloud::setAdvertisedBaseUrl(const std::string& base)
{
    std::lock_guard lock(d->mutex);
    d->advertisedBase = base;
}

std::string FakeCloud::advertisedBaseUrl() const
{
    {
        std::lock_guard lock(d->mutex);
        if (!d->advertisedBase.empty())
            return d->advertisedBase;
    }
    // The advertised address wins when one is set, for example a front door's; otherwise the
    // cloud's own address is used.
    return baseUrl();
}

std::string FakeCloud::certificatePem() const
{
    return d->certPem;
}

void FakeCloud::route(const std::string& method, const std::string& pathPattern, Handler handler)
{
    std::lock_guard lock(d->mutex);
    // An invalid pattern throws std::regex_error and no route is added.
    d->routes.push_back({method, std::regex(pathPattern), std::move(handler)});
}

void FakeCloud::injectFault(const std::string& method, const std::string& pathPattern, Fault fault)
{
    std::lock_guard lock(d->mutex);
    // The count is read before the fault is moved into the entry.
    const int count = fault.count;
    if (fault.gate)
        d->gates.push_back(fault.gate);
    d->faults.push_back({method, std::regex(pathPattern), std::move(fault), count});
}

void FakeCloud::clearFaults()
{
    std::lock_guard lock(d->mutex);
    // Gates already handed over stay listed, so stop() still opens them.
    d->faults.clear();
}

std::vector<RecordedRequest> FakeCloud::requests() const
{
    std::lock_guard lock(d->mutex);
    // Returns a copy, so callers can read it without holding the lock.
    return d->requests;
}

std::vector<RecordedRequest> FakeCloud::requestsTo(const std::string& pathPattern) const
{
    const std::regex pattern(pathPattern);
    std::vector<RecordedRequest> out;
    std::lock_guard lock(d->mutex);
    for (const auto& rec : d->requests) {
        if (std::regex_match(rec.path, pattern))
            out.push_back(rec);
    }
    return out;
}

void FakeCloud::clearRequests()
{
    std::lock_guard lock(d->mutex);
    d->requests.clear();
}

bool FakeCloud::waitForRequests(const std::string& pathPattern, size_t count, std::chrono::milliseconds timeout) const
{
    const std::regex pattern(pathPattern);
    std::unique_lock lock(d->mutex);
    // Counts every recorded request that matches, including those recorded before the call.
    // Returns false on timeout and true at once for a count of 0.
    return d->recorded.wait_for(lock, timeout, [&] {
        return size_t(std::count_if(d->requests.begin(), d->requests.end(),
                                    [&](const RecordedRequest& rec) { return std::regex_match(rec.path, pattern); })) >=
               count;
    });
}

} // namespace fakecloud
