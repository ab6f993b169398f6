// The local callback listener: how a message is read and parsed, and that it listens
// on loopback only while a flow is pending, for that flow's action only.
#include "AccountTestSupport.h"
#include "support/TestWait.h"

#include <QTcpSocket>

namespace {

using Action = BrowserCallbackListener::Action;

struct Received {
    std::vector<std::pair<Action, QVariantMap>> messages;
    std::vector<Action> timeouts;
};

std::shared_ptr<Received> attach(BrowserCallbackListener& listener)
{
    auto received = std::make_shared<Received>();
    listener.setMessageHandler([received](Action action, const QVariantMap& message) {
        received->messages.emplace_back(action, message);
    });
    listener.setTimeoutHandler([received](Action action) { received->timeouts.push_back(action); });
    return received;
}

// Writes the chunks in order from a client socket on the main loop, then closes.
void sendChunks(quint16 port, const std::vector<QByteArray>& chunks, bool close = true)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(socket.waitForConnected(5000));
    for (const QByteArray& chunk : chunks) {
        socket.write(chunk);
        socket.flush();
        QTest::qWait(30);
    }
    if (close) {
        socket.disconnectFromHost();
        if (socket.state() != QAbstractSocket::UnconnectedState)
            socket.waitForDisconnected(2000);
    }
}

} // namespace

TEST(BrowserCallbackParsing, FlatRuleAndJson)
{
    struct Case {
        QByteArray text;
        std::optional<QVariantMap> expected;
    };
    const std::vector<Case> cases{
        // HTTP lines before the object do not matter.
        {"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n{action:user,code:abc123}",
         QVariantMap{{"action", "user"}, {"code", "abc123"}}},
        // A blank after each colon stays part of the value.
        {"{action: user,code: abc}", QVariantMap{{"action", " user"}, {"code", " abc"}}},
        // The flat rule cuts a value at its first colon.
        {"{action:drive,id:7,email:https://x}", QVariantMap{{"action", "drive"}, {"id", "7"}, {"email", "https"}}},
        // Valid JSON keeps its values whole and makes numbers text.
        {R"({"action":"drive","id":7,"email":"https://x","expires_timestamp":1700000000})",
         QVariantMap{{"action", "drive"}, {"id", "7"}, {"email", "https://x"}, {"expires_timestamp", "1700000000"}}},
        {"GET / HTTP/1.1\r\nHost: x\r\n\r\n{code:1}", std::nullopt},       // no "action"
        {"{action:user,code:1,}", std::nullopt},                          // empty pair
        {"{action:user,code}", std::nullopt},                             // pair without ":"
        {QByteArray("{action:user,code:\xff\xfe}"), std::nullopt},        // not UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(BrowserCallbackListener::parseMessage(c.text), c.expected);
    }
    bool malformed = false;
    EXPECT_FALSE(BrowserCallbackListener::parseStringToDictionary("{action:user,}", &malformed));
    EXPECT_TRUE(malformed);

    EXPECT_EQ(BrowserCallbackListener::messageEnd("POST /\r\n\r\n{\"a\":\"}\",\"b\":{\"c\":1}}tail"), 31);
    EXPECT_EQ(BrowserCallbackListener::messageEnd("{\"action\":\"user\""), -1);
    EXPECT_EQ(BrowserCallbackListener::messageEnd("no brace"), -1);
    // An HTTP request's message is its body: a brace in its head does not start it.
    EXPECT_EQ(BrowserCallbackListener::messageEnd("POST / HTTP/1.1\r\nX-A: {\"b\":1}\r\n"), -1);
    EXPECT_EQ(BrowserCallbackListener::messageEnd("POST / HTTP/1.1\r\nX-A: {}\r\n\r\n{\"b\":1}"), 35);
    // Bytes that begin like a request line are a request until its head has ended, and
    // its address never carries the message, whatever its method looks like.
    for (const QByteArray& request : {QByteArray("GET /?{action:user,code:c}"), QByteArray("POST /?{\"action\":\"user\"}&p=1"),
                                      QByteArray("patch /?{action:user,code:c} HTTP/1.1\r\n\r\n"),
                                      QByteArray("\r\nGET /?{action:user,code:c} HTTP/1.1\r\n")}) {
        SCOPED_TRACE(request.toStdString());
        EXPECT_EQ(BrowserCallbackListener::messageEnd(request), -1);
    }
    EXPECT_EQ(BrowserCallbackListener::messageEnd("{action:user,code:c}"), 20);
}

TEST(BrowserCallbackListener, ListensOnLoopbackOnlyWhileAFlowIsPending)
{
    BrowserCallbackListener listener;
    const quint16 port = freeLoopbackPort();
    listener.setPort(port);
    auto received = attach(listener);

    EXPECT_FALSE(listener.isListening());
    EXPECT_FALSE(fakecloud::AccountServer::deliverCallback(port, R"({"action":"user","code":"x"})"));

    const quint64 ticket = listener.waitFor(Action::User);
    ASSERT_NE(ticket, 0u);
    ASSERT_TRUE(listener.isListening());
    // Bound to 127.0.0.1, not to every interface.
    QTcpServer other;
    EXPECT_TRUE(other.listen(QHostAddress("127.0.0.2"), port));
    other.close();

    // The wrong action, an incomplete "user" message and garbage change nothing.
    sendChunks(port, {R"({"action":"drive","id":"d1"})"});
    sendChunks(port, {R"({"action":"user"})"});
    sendChunks(port, {"hello"});
    QTest::qWait(100);
    EXPECT_TRUE(received->messages.empty());
    EXPECT_TRUE(listener.isListening());
    EXPECT_EQ(listener.pendingCount(), 1);

    // The message may come in pieces; it ends at its closing brace.
    sendChunks(port, {"POST / HTTP/1.1\r\n\r\n{\"action\":", "\"user\",\"code\":\"c-1\"}"}, false);
    ASSERT_TRUE(waitUntil([&] { return !received->messages.empty(); }));
    EXPECT_EQ(received->messages[0].first, Action::User);
    EXPECT_EQ(received->messages[0].second.value("code").toString(), "c-1");
    EXPECT_FALSE(listener.isListening());
    EXPECT_EQ(listener.pendingCount(), 0);
}

TEST(BrowserCallbackListener, BoundsTheMessageTimesOutAndCancels)
{
    BrowserCallbackListener listener;
    const quint16 port = freeLoopbackPort();
    listener.setPort(port);
    auto received = attach(listener);

    ASSERT_NE(listener.waitFor(Action::Drive), 0u);
    ASSERT_NE(listener.waitFor(Action::Drive), 0u);
    EXPECT_EQ(listener.pendingCount(Action::Drive), 2);

    // Longer than the buffer without a closing brace: refused.
    sendChunks(port, {"{\"action\":\"drive\",\"id\":\"" + QByteArray(BrowserCallbackListener::kMaxMessageBytes, 'x') + "\"}"});
    QTest::qWait(100);
    EXPECT_TRUE(received->messages.empty());

    // Each message ends one wait; the port stays open for the other.
    sendChunks(port, {R"({"action":"drive","id":"d1"})"});
    ASSERT_TRUE(waitUntil([&] { return received->messages.size() == 1; }));
    EXPECT_TRUE(listener.isListening());
    EXPECT_EQ(listener.pendingCount(), 1);

    listener.cancelAll();
    EXPECT_FALSE(listener.isListening());
    EXPECT_TRUE(received->timeouts.empty());

    listener.setWaitTimeout(200ms);
    ASSERT_NE(listener.waitFor(Action::User), 0u);
    ASSERT_TRUE(waitUntil([&] { return !received->timeouts.empty(); }));
    EXPECT_EQ(received->timeouts[0], Action::User);
    EXPECT_FALSE(listener.isListening());

    // A port held by another program: no wait starts.
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, port));
    EXPECT_EQ(listener.waitFor(Action::User), 0u);
    EXPECT_EQ(listener.pendingCount(), 0);
}

TEST(BrowserCallbackListener, ASignInMessageNeedsItsFlowsStateAndNoPageOfAnotherSiteIsHeard)
{
    BrowserCallbackListener listener;
    const quint16 port = freeLoopbackPort();
    listener.setPort(port);
    listener.setTrustedSite(QUrl("https://www.nubelink.com/signin"));
    // A head that never ends is dropped soon.
    listener.setConnectionTimeout(1s);
    auto received = attach(listener);
    const QString state = "0123456789abcdef0123456789abcdef";
    ASSERT_NE(listener.waitFor(Action::User, state), 0u);

    auto post = [](const QByteArray& headLines, const QByteArray& body) {
        return "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headLines + "Content-Type: text/plain\r\n\r\n" + body;
    };
    const QByteArray own = R"({"action":"user","code":"c-own","state":"0123456789abcdef0123456789abcdef"})";
    const QByteArray refused[] = {
        post({}, R"({"action":"user","code":"c-1","state":"ffffffffffffffffffffffffffffffff"})"),
        post({}, R"({"action":"user","code":"c-1","state":""})"),
        "{action:user,code:c-1,state:0123}",
        // The right state from a page of another site, or of no site.
        post("Origin: https://evil.example\r\n", own),
        post("origin: https://www.nubelink.com.evil.example\r\n", own),
        post("Origin: http://www.nubelink.com\r\n", own),
        post("Origin: https://www.nubelink.com:8443\r\n", own),
        post("Origin: null\r\n", own),
        post("Origin: https://www.nubelink.com\r\nOrigin: https://evil.example\r\n", own),
        "Origin: https://evil.example\r\n" + own,
        // The message inside a header line is no body, and the head goes on to an Origin.
        "POST / HTTP/1.1\r\nX-Note: " + own + "\r\nOrigin: https://evil.example\r\n\r\n",
    };
    for (const QByteArray& request : refused) {
        SCOPED_TRACE(request.toStdString());
        ASSERT_TRUE(sendAndWaitForClose(port, request));
        EXPECT_TRUE(received->messages.empty());
        EXPECT_EQ(listener.pendingCount(Action::User), 1);
    }

    // The account site's own page, with the state it was handed.
    ASSERT_TRUE(sendAndWaitForClose(port, post("Origin: https://www.nubelink.com\r\n", own)));
    ASSERT_EQ(received->messages.size(), 1u);
    EXPECT_EQ(received->messages[0].second.value("code").toString(), "c-own");
    EXPECT_EQ(received->messages[0].second.value("state").toString(), state);

    // A page that does not echo the state is taken (the compatibility road); so is a
    // binding's message, which has none. Another site's page is refused for either.
    ASSERT_NE(listener.waitFor(Action::User, state), 0u);
    ASSERT_NE(listener.waitFor(Action::Drive), 0u);
    ASSERT_TRUE(sendAndWaitForClose(port, post("Origin: https://evil.example\r\n", R"({"action":"drive","id":"d1"})")));
    EXPECT_EQ(received->messages.size(), 1u);
    ASSERT_TRUE(sendAndWaitForClose(port, post("Origin: https://www.nubelink.com:443\r\n", R"({"action":"drive","id":"d1"})")));
    ASSERT_TRUE(sendAndWaitForClose(port, R"({"action":"user","code":"c-old-page"})"));
    ASSERT_EQ(received->messages.size(), 3u);
    EXPECT_EQ(received->messages[1].first, Action::Drive);
    EXPECT_EQ(received->messages[2].second.value("code").toString(), "c-old-page");
    EXPECT_FALSE(listener.isListening());

    // A wait that was handed no state takes no message that carries one.
    ASSERT_NE(listener.waitFor(Action::User), 0u);
    ASSERT_TRUE(sendAndWaitForClose(port, own));
    EXPECT_EQ(received->messages.size(), 3u);
}

TEST(BrowserCallbackListener, AWaitTrustsThePageItOpenedForItsOwnMessageAlone)
{
    BrowserCallbackListener listener;
    const quint16 port = freeLoopbackPort();
    listener.setPort(port);
    listener.setTrustedSite(QUrl("https://www.nubelink.com/signin"));
    auto received = attach(listener);
    auto post = [](const QByteArray& origin, const QByteArray& body) {
        return "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: " + origin + "\r\nContent-Type: text/plain\r\n\r\n" + body;
    };
    const QByteArray signIn = R"({"action":"user","code":"c-1"})";
    const QByteArray binding = R"({"action":"drive","id":"d1"})";
    const QByteArray provider = "https://auth.provider.example:8443";
    ASSERT_NE(listener.waitFor(Action::User, {}, QUrl("https://www.nubelink.com/signin/auth/google")), 0u);
    ASSERT_NE(listener.waitFor(Action::Drive, {}, QUrl(provider + "/bind/box?state=s")), 0u);

    // The binding page's origin hands in no sign-in; another port of its host no binding.
    ASSERT_TRUE(sendAndWaitForClose(port, post(provider, signIn)));
    ASSERT_TRUE(sendAndWaitForClose(port, post("https://auth.provider.example", binding)));
    EXPECT_TRUE(received->messages.empty());
    ASSERT_TRUE(sendAndWaitForClose(port, post(provider, binding)));
    ASSERT_EQ(received->messages.size(), 1u);
    EXPECT_EQ(received->messages[0].first, Action::Drive);

    // Its wait is over: a later one that opened no page trusts the account site alone.
    ASSERT_NE(listener.waitFor(Action::Drive), 0u);
    ASSERT_TRUE(sendAndWaitForClose(port, post(provider, binding)));
    EXPECT_EQ(received->messages.size(), 1u);
    ASSERT_TRUE(sendAndWaitForClose(port, post("https://www.nubelink.com", binding)));
    ASSERT_TRUE(sendAndWaitForClose(port, post("https://www.nubelink.com", signIn)));
    EXPECT_EQ(received->messages.size(), 3u);
    EXPECT_FALSE(listener.isListening());
}
