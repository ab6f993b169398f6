#include "EngineTestSupport.h"

using fakecloud::FakeCloud;

// A redirect to another origin must never carry the bearer token there.
TEST(EngineRedirect, CrossOriginRedirectIsNotFollowedWithTheToken)
{
    FakeCloud other;
    ASSERT_TRUE(other.start());
    answer(other, "GET", "/landing", 200, "{}");

    FakeCloud cloud;
    ASSERT_TRUE(cloud.start());
    const std::string target = "http://localhost:" + std::to_string(other.port()) + "/landing";
    cloud.route("GET", "/moved", [target](const httplib::Request&, httplib::Response& res) {
        res.status = 307;
        res.set_header("Location", target);
    });
    const std::string sameOrigin = cloud.baseUrl() + "/here";
    cloud.route("GET", "/local-move", [sameOrigin](const httplib::Request&, httplib::Response& res) {
        res.status = 307;
        res.set_header("Location", sameOrigin);
    });
    answer(cloud, "GET", "/here", 200, "{\"ok\":true}");

    auto away = probe(cloud, "moved");
    away->initWithItemID("item", "secret-token");
    auto outcome = runToEnd(away);
    EXPECT_EQ(outcome->successes, 0);
    EXPECT_TRUE(other.requests().empty()) << "the other origin was contacted";

    auto local = probe(cloud, "local-move");
    local->initWithItemID("item", "secret-token");
    EXPECT_EQ(runToEnd(local)->successes, 1) << "a same-origin redirect is still followed";
    auto arrived = cloud.requestsTo("/here");
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0].header("authorization"), "Bearer secret-token");
}
