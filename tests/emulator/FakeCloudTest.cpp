// The emulator itself, seen by a plain HTTP client: what it records, how its
// faults behave, and that its HTTPS certificate is not trusted by default.
#include "emulator/FakeCloud.h"

#include <httplib.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

using namespace std::chrono_literals;
using fakecloud::FakeCloud;
using fakecloud::Fault;

namespace {

httplib::Client clientFor(const FakeCloud& cloud)
{
    httplib::Client client("127.0.0.1", cloud.port());
    client.set_read_timeout(10, 0);
    return client;
}

} // namespace

TEST(FakeCloud, RecordsEveryRequestAndAnswersUnknownPathsWithJson404)
{
    FakeCloud cloud;
    ASSERT_TRUE(cloud.start());
    cloud.route("GET", "/files/([0-9]+)", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("{\"id\":\"" + req.matches[1].str() + "\"}", "application/json");
    });
    auto client = clientFor(cloud);

    auto listed = client.Get("/files/42?name=a%20b&x=%26&x=2", {{"X-Custom-Header", "v1"}});
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->status, 200);
    EXPECT_EQ(listed->body, "{\"id\":\"42\"}");

    auto posted = client.Post("/form", "k=v%3D1&empty=", "application/x-www-form-urlencoded");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 404);
    EXPECT_EQ(posted->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(posted->body, "{\"error\":\"not_found\",\"method\":\"POST\",\"path\":\"/form\"}");

    ASSERT_TRUE(cloud.waitForRequests(".*", 2, 5s));
    const auto recorded = cloud.requests();
    ASSERT_EQ(recorded.size(), 2u);
    const auto& get = recorded[0];
    EXPECT_EQ(get.method, "GET");
    EXPECT_EQ(get.path, "/files/42");
    EXPECT_EQ(get.query, "name=a%20b&x=%26&x=2");
    EXPECT_EQ(get.param("name"), "a b");
    EXPECT_EQ(get.params.count("x"), 2u);
    EXPECT_EQ(get.header("x-custom-header"), "v1");
    EXPECT_LE(get.arrival, recorded[1].arrival);

    const auto& post = recorded[1];
    EXPECT_EQ(post.body, "k=v%3D1&empty=");
    EXPECT_EQ(post.param("k"), "v=1");
    EXPECT_EQ(post.header("content-type"), "application/x-www-form-urlencoded");

    EXPECT_EQ(cloud.requestsTo("/files/.*").size(), 1u);
    cloud.clearRequests();
    EXPECT_TRUE(cloud.requests().empty());
    EXPECT_FALSE(cloud.waitForRequests(".*", 1, 50ms));
}

TEST(FakeCloud, FaultAnswersForTheNextNCallsThenTheRouteAnswersAgain)
{
    FakeCloud cloud;
    ASSERT_TRUE(cloud.start());
    cloud.route("*", "/quota", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    Fault full;
    full.status = 507;
    full.body = "{\"error\":\"insufficient_storage\"}";
    full.count = 2;
    cloud.injectFault("POST", "/quota", full);
    auto client = clientFor(cloud);

    // Another method on the same path is not touched by the fault.
    auto get = client.Get("/quota");
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 200);

    for (int i = 0; i < 2; ++i) {
        auto r = client.Post("/quota", "", "text/plain");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 507);
        EXPECT_EQ(r->body, full.body);
    }
    auto after = client.Post("/quota", "", "text/plain");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200);
    EXPECT_EQ(after->body, "ok");
    // Faulted calls are recorded like any other.
    EXPECT_EQ(cloud.requestsTo("/quota").size(), 4u);
}

TEST(FakeCloud, DelayThenPassThroughRunsTheRealHandlerLater)
{
    FakeCloud cloud;
    ASSERT_TRUE(cloud.start());
    cloud.route("GET", "/slow", [](const httplib::Request&, httplib::Response& res) { res.set_content("late", "text/plain"); });
    Fault slow;
    slow.delay = 300ms;
    slow.passThrough = true;
    cloud.injectFault("GET", "/slow", slow);
    auto client = clientFor(cloud);

    const auto before = std::chrono::steady_clock::now();
    auto r = client.Get("/slow");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "late");
    EXPECT_GE(std::chrono::steady_clock::now() - before, 300ms);

    // A client that gives up first sees a time-out; the request was still recorded on arrival.
    slow.passThrough = false;
    slow.delay = 3s;
    cloud.injectFault("GET", "/slow", slow);
    client.set_read_timeout(0, 200 * 1000);
    auto timedOut = client.Get("/slow");
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(cloud.requestsTo("/slow").size(), 2u);
}

TEST(FakeCloud, DroppedBodyAndClosedConnectionAreTransportErrors)
{
    FakeCloud cloud;
    ASSERT_TRUE(cloud.start());
    const std::string whole(10000, 'd');
    cloud.route("GET", "/download", [whole](const httplib::Request&, httplib::Response& res) {
        res.set_content(whole, "application/octet-stream");
    });
    auto client = clientFor(cloud);

    // Mid-body drop of the real handler's answer: the announced length never arrives.
    Fault drop;
    drop.dropMidBody = true;
    drop.passThrough = true;
    cloud.injectFault("GET", "/download", drop);
    std::string received;
    auto dropped = client.Get("/download", [&](const char* data, size_t len) {
        received.append(data, len);
        return true;
    });
    EXPECT_FALSE(dropped);
    EXPECT_EQ(received.size(), whole.size() / 2);

    Fault gone;
    gone.closeWithoutReply = true;
    cloud.injectFault("GET", "/download", gone);
    auto closed = client.Get("/download");
    EXPECT_FALSE(closed);

    auto normal = client.Get("/download");
    ASSERT_TRUE(normal);
    EXPECT_EQ(normal->body, whole);
    EXPECT_EQ(cloud.requestsTo("/download").size(), 3u);

    // A streamed answer is cut the same way.
    cloud.route("GET", "/stream", [whole](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(whole.size(), "application/octet-stream",
                                 [whole](size_t offset, size_t length, httplib::DataSink& sink) {
                                     return sink.write(whole.data() + offset, std::min<size_t>(length, 1000));
                                 });
    });
    cloud.injectFault("GET", "/stream", drop);
    received.clear();
    auto streamed = client.Get("/stream", [&](const char* data, size_t len) {
        received.append(data, len);
        return true;
    });
    EXPECT_FALSE(streamed);
    EXPECT_EQ(received.size(), whole.size() / 2);
}

TEST(FakeCloud, AnalyticsCollectorsAnswerEmpty200)
{
    FakeCloud cloud;
    ASSERT_TRUE(cloud.start());
    auto client = clientFor(cloud);
    for (const char* path : {"/collect?v=1&t=event", "/analytics/collect?v=1"}) {
        auto r = client.Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 200);
        EXPECT_TRUE(r->body.empty());
    }
    EXPECT_EQ(cloud.requestsTo("/analytics/collect").at(0).param("v"), "1");
}

TEST(FakeCloud, HttpsCertificateIsRefusedUnlessTrustedExplicitly)
{
    FakeCloud::Options options;
    options.https = true;
    FakeCloud cloud(options);
    ASSERT_TRUE(cloud.start());
    EXPECT_EQ(cloud.baseUrl().rfind("https://127.0.0.1:", 0), 0u);
    cloud.route("GET", "/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hi", "text/plain"); });

    httplib::SSLClient strict("127.0.0.1", cloud.port());
    strict.enable_server_certificate_verification(true);
    auto refused = strict.Get("/hello");
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.error(), httplib::Error::SSLServerVerification);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string caPath = dir.filePath("ca.pem").toStdString();
    std::ofstream(caPath) << cloud.certificatePem();
    httplib::SSLClient trusting("127.0.0.1", cloud.port());
    trusting.set_ca_cert_path(caPath.c_str());
    trusting.enable_server_certificate_verification(true);
    auto accepted = trusting.Get("/hello");
    ASSERT_TRUE(accepted) << httplib::to_string(accepted.error());
    EXPECT_EQ(accepted->body, "hi");
}
