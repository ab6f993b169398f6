#pragma once
// The local service emulator: one HTTP(S) server on loopback that speaks the
// account server's and the providers' web APIs closely enough for the client to
// run end to end. Routes are registered per service; every request is recorded;
// faults can be injected per route.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace fakecloud {

struct RecordedRequest {
    std::string method;
    std::string path;                                   // without the query
    std::string query;                                  // raw query text, as sent
    std::multimap<std::string, std::string> params;     // decoded query (and form) parameters
    std::multimap<std::string, std::string> headers;    // names in lower case
    std::string body;
    std::chrono::steady_clock::time_point arrival;
    bool secure = false;  // arrived through the secure door (TLS)

    std::string header(const std::string& lowerName) const;
    std::string param(const std::string& name) const;
};

// A latch for Fault::gate: the calls the fault takes wait there until it opens (or the
// emulator stops; at most 30 s), then go on as the fault says.
class FaultGate {
public:
    void open();
    // Calls waiting at the gate now.
    int waiting() const;
    // The handler's side: blocks until the gate opens or the bound runs out.
    void pass();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_waiting = 0;
};

// What a route answers instead of its handler, for the next `count` matching calls.
// A dropped body is the fault's status and body (64 KiB of filler when the body is
// empty), or with passThrough the real handler's answer (streamed ones too), cut at
// half its length.
// Qt resends a request once when a kept-alive connection closes before any reply,
// so a closeWithoutReply meant to reach a Qt client as an error needs count >= 2.
struct Fault {
    int status = 500;
    std::string body;
    std::string contentType = "application/json";
    int count = 1;
    std::chrono::milliseconds delay{0};  // wait before answering (a time-out test)
    bool dropMidBody = false;            // send headers and half a body, then close
    bool closeWithoutReply = false;      // close the connection before any reply (a transport failure)
    bool passThrough = false;            // only delay, then run the real handler
    int skip = 0;                        // matching calls let through untouched before the fault
    // A multipart POST whose file content breaks off after this many bytes, as a
    // connection lost mid-upload: the route still sees the form as it arrived (with
    // kBodyCutHeader set), and the connection closes without a reply. -1: off.
    int64_t cutBodyAfter = -1;
    // The real handler runs first (the service acted), then the fault's answer goes out
    // in place of its own, or nothing at all with closeWithoutReply (a reply lost on
    // the way back, a gateway failing after the service committed).
    bool afterActing = false;
    std::vector<std::pair<std::string, std::string>> headers = {};  // sent with the fault's own answer
    // Held at this latch first (before the delay), e.g. a reply kept back until the client
    // has done something else.
    std::shared_ptr<FaultGate> gate = {};
};

// Set on a multipart POST: the names of its parts in the order they came, joined by ",".
inline constexpr const char* kMultipartOrderHeader = "X-Fakecloud-Part-Order";
// Set on a multipart POST whose body broke off (Fault::cutBodyAfter): a service that
// keeps what arrived of an upload sees it; the client gets no reply.
inline constexpr const char* kBodyCutHeader = "X-Fakecloud-Body-Cut";

// Handlers run on the server's worker threads, several at once. `req.matches`
// holds the groups of the route's own pattern.
using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

class FakeCloud {
public:
    struct Options {
        bool https = false;
        std::string certPem;  // PEM text; a fresh self-signed pair is made when empty
        std::string keyPem;
        // Off for a long-running emulator: every request (uploads too) would be kept.
        bool recordRequests = true;
    };

    FakeCloud();
    explicit FakeCloud(Options options);
    ~FakeCloud();
    FakeCloud(const FakeCloud&) = delete;
    FakeCloud& operator=(const FakeCloud&) = delete;

    // Listens on 127.0.0.1; port 0 picks a free one. Returns when accepting.
    bool start(int port = 0);
    void stop();
    int port() const;
    std::string baseUrl() const;  // "http://127.0.0.1:<port>" (https when so started)
    // The base that services put into the addresses they hand out, when the emulator
    // is reached through another port (a front door); empty restores baseUrl().
    void setAdvertisedBaseUrl(const std::string& base);
    std::string advertisedBaseUrl() const;
    // The PEM certificate served in HTTPS mode (empty before start or in HTTP mode).
    std::string certificatePem() const;

    // A second listener over TLS on another port of 127.0.0.1 that serves the same
    // routes, faults and records, for hosts a service names as https ones while the
    // rest stays plain. Its self-signed certificate (one per process) names 127.0.0.1
    // and localhost and is trusted by no client that has not been given it. Started
    // once; stopped by stop().
    bool startSecureDoor();
    int securePort() const;  // -1 when not started
    // "https://localhost:<port>": another origin than baseUrl(), as a content host is.
    std::string secureBaseUrl() const;
    std::string secureCertificatePem() const;

    // method "GET", "POST", ... or "*"; pattern is a regular expression over the path.
    // The latest registration that matches wins, so a test can replace a built-in route.
    void route(const std::string& method, const std::string& pathPattern, Handler handler);
    void injectFault(const std::string& method, const std::string& pathPattern, Fault fault);
    void clearFaults();

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requestsTo(const std::string& pathPattern) const;
    void clearRequests();
    // Blocks the calling thread until `count` requests matched the pattern or the time ran out.
    bool waitForRequests(const std::string& pathPattern, size_t count, std::chrono::milliseconds timeout) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace fakecloud
