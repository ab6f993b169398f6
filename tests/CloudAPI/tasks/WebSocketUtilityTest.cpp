// The task WebSocket client against the emulated task server on loopback.

#include "CloudAPI/account/WebSocketUtility.h"
#include "support/TaskSocketTestSupport.h"
#include "emulator/TaskSocketServer.h"
#include "support/TestWait.h"

#include <QPointer>
#include <QTest>
#include <QThread>
#include <QWebSocket>
#include <gtest/gtest.h>

#include <string_view>
#include <thread>

using namespace std::chrono_literals;
using fakecloud::TaskSocketServer;
using tasktest::ManualTimers;
using tasktest::SocketNotes;

namespace {

struct SocketFixture {
    SocketFixture()
    {
        timers = std::make_shared<ManualTimers>();
        utility.setTimerSource(timers);
    }
    WebSocketUtility utility;
    std::shared_ptr<ManualTimers> timers;
    SocketNotes notes;
};

// Listens and opens the fixture's connection to the server.
bool openTo(TaskSocketServer& server, SocketFixture& f)
{
    if (!server.listen())
        return false;
    f.utility.WebSocketOpenWithURLString(server.url());
    return waitUntil([&] { return f.notes.opened == 1; });
}

// Waits until a failure has scheduled one more reconnect.
bool waitForSchedule(const ManualTimers& timers, size_t count)
{
    return waitUntil([&] { return timers.scheduled.size() >= count; });
}

} // namespace

TEST(TaskSocket, OpensWithClientFieldAndPostsOpenOnce)
{
    TaskSocketServer server;
    ASSERT_TRUE(server.listen());
    SocketFixture f;

    f.utility.WebSocketOpenWithURLString(server.url());
    EXPECT_EQ(f.utility.socketReadyState(), WebSocketUtility::Connecting);
    // A second open while a connection object exists does nothing.
    f.utility.WebSocketOpenWithURLString(server.url());
    ASSERT_TRUE(waitUntil([&] { return f.notes.opened == 1; }));

    EXPECT_EQ(f.utility.socketReadyState(), WebSocketUtility::Open);
    EXPECT_EQ(server.handshakes(), 1);
    EXPECT_EQ(server.rejectedHandshakes(), 0);
    EXPECT_EQ(server.clientHeaders(), QStringList{"Rovir Ezoze Vizu/1.1.1"});
    EXPECT_EQ(f.utility.urlString(), server.url());
    EXPECT_TRUE(f.utility.isHeartbeatRunning());
    f.utility.WebSocketOpenWithURLString(server.url());
    QTest::qWait(50);
    EXPECT_EQ(server.handshakes(), 1);
    EXPECT_EQ(f.notes.opened, 1);
}

TEST(TaskSocket, HeartbeatSendsAnEmptyTextEachPeriodWhileOpen)
{
    TaskSocketServer server;
    ASSERT_TRUE(server.listen());
    SocketFixture f;
    EXPECT_EQ(WebSocketUtility::kHeartbeatInterval, 5000ms);

    f.utility.WebSocketOpenWithURLString(server.url());
    ASSERT_TRUE(waitUntil([&] { return f.notes.opened == 1; }));
    ASSERT_EQ(f.timers->timers.size(), 1u);
    EXPECT_EQ(f.timers->timers[0]->interval, 5000ms);

    for (int i = 0; i < 3; ++i)
        f.timers->tick();
    ASSERT_TRUE(waitUntil([&] { return server.heartbeats() == 3; }));
    EXPECT_EQ(server.messages(), QStringList({"", "", ""}));

    // Closing stops the heartbeat.
    f.utility.WebSocketClose();
    EXPECT_FALSE(f.utility.isHeartbeatRunning());
    EXPECT_EQ(f.timers->liveRepeating(), 0);
    EXPECT_EQ(f.utility.getSocket(), nullptr);
}

TEST(TaskSocket, HeartbeatRunsOnTheEventLoopTimerByDefault)
{
    TaskSocketServer server;
    ASSERT_TRUE(server.listen());
    WebSocketUtility utility;  // the system timers
    SocketNotes notes;
    utility.WebSocketOpenWithURLString(server.url());
    ASSERT_TRUE(waitUntil([&] { return notes.opened == 1; }));
    EXPECT_TRUE(utility.isHeartbeatRunning());
    utility.destoryHeartBeat();
    EXPECT_FALSE(utility.isHeartbeatRunning());
}

TEST(TaskSocket, ASlowHandshakeAfterADropConnectsOnTheNextAttempt)
{
    TaskSocketServer server;
    ASSERT_TRUE(server.listen());
    WebSocketUtility utility;  // the event loop's timers: a real 5-second heartbeat
    SocketNotes notes;
    utility.WebSocketOpenWithURLString(server.url());
    ASSERT_TRUE(waitUntil([&] { return notes.opened == 1; }));
    ASSERT_TRUE(utility.isHeartbeatRunning());

    // The server answers handshakes only 6 s after the drop: the heartbeat ticks at
    // least once while the next attempt is still connecting.
    server.delayHandshakes(6s);
    server.dropClients();
    ASSERT_TRUE(waitUntil([&] { return utility.getSocket() && utility.socketReadyState() == WebSocketUtility::Connecting; }));
    const QPointer<QWebSocket> attempt = utility.getSocket();
    ASSERT_TRUE(waitUntil([&] { return notes.opened == 2; }));
    EXPECT_FALSE(attempt.isNull());
    EXPECT_EQ(utility.getSocket(), attempt.data());
    EXPECT_EQ(utility.reconnectDelay(), 2);  // only just open: not yet a good connection
    EXPECT_EQ(server.handshakes(), 2);
    EXPECT_EQ(server.openClients(), 1);
    EXPECT_EQ(server.heartbeats(), 0);  // the tick while connecting sent nothing
}

TEST(TaskSocket, FailuresBackOffThroughSixtyFourSecondsThenStop)
{
    TaskSocketServer server;
    ASSERT_TRUE(server.listen());
    server.refuseConnections();  // the port is known and nothing listens
    SocketFixture f;

    f.utility.WebSocketOpenWithURLString(server.url());
    for (size_t attempt = 1; attempt <= 7; ++attempt) {
        ASSERT_TRUE(waitForSchedule(*f.timers, attempt)) << "attempt " << attempt;
        ASSERT_TRUE(f.timers->fireNext());
    }
    // The seventh reopen fails too: the pause would be 128 s, so nothing follows.
    ASSERT_TRUE(waitUntil([&] { return f.utility.getSocket() == nullptr; }));
    QTest::qWait(100);
    const std::vector<std::chrono::milliseconds> expected{0s, 2s, 4s, 8s, 16s, 32s, 64s};
    EXPECT_EQ(f.timers->scheduled, expected);
    EXPECT_TRUE(f.timers->pending.empty());
    EXPECT_EQ(f.notes.opened, 0);
    EXPECT_EQ(f.notes.closed, 0);

    // A later open still tries once; the pause starts again only once that connection
    // has proved itself (here: it was still open at its first heartbeat).
    ASSERT_TRUE(server.listen());
    f.utility.WebSocketOpenWithURLString(f.utility.urlString());
    ASSERT_TRUE(waitUntil([&] { return f.notes.opened == 1; }));
    EXPECT_EQ(f.utility.reconnectDelay(), 128);
    f.timers->tick();
    EXPECT_EQ(f.utility.reconnectDelay(), 0);
}

TEST(TaskSocket, AServerThatDropsEveryHandshakeIsRetriedWithAGrowingPause)
{
    // The server cuts each connection right after its handshake, or after one text (an
    // error or a progress object): neither proves the connection good.
    for (const QString greeting : {QString(), QStringLiteral(R"({"code":"task.token.expired","id":"r1"})")}) {
        SCOPED_TRACE(greeting.isEmpty() ? "silent" : "one text");
        TaskSocketServer server;
        ASSERT_TRUE(server.listen());
        server.greetEachClient(greeting);
        server.dropAfterHandshake(true);
        SocketFixture f;

        // The reopens are fired as their pauses pass: within the first 10 seconds only
        // a handful of attempts are made.
        f.utility.WebSocketOpenWithURLString(server.url());
        ASSERT_TRUE(f.timers->fireReopensWithin(10s));
        ASSERT_EQ(server.handshakes(), 4);
        EXPECT_EQ(f.notes.opened, 4);  // each attempt was answered, then cut
        ASSERT_TRUE(waitUntil([&] { return f.notes.messages.size() == (greeting.isEmpty() ? 0u : 4u); }));
        for (const QString& message : f.notes.messages)
            EXPECT_EQ(message, greeting);

        // The pause keeps doubling up to the last one tried, and then no more attempts.
        for (;;) {
            ASSERT_TRUE(f.timers->fireNext());
            ASSERT_TRUE(waitUntil([&] { return !f.timers->pending.empty() || server.handshakes() == 8; }));
            if (server.handshakes() == 8)
                break;
        }
        ASSERT_TRUE(waitUntil([&] { return f.utility.getSocket() == nullptr; }));
        QTest::qWait(100);
        const std::vector<std::chrono::milliseconds> expected{0s, 2s, 4s, 8s, 16s, 32s, 64s};
        EXPECT_EQ(f.timers->scheduled, expected);
        EXPECT_TRUE(f.timers->pending.empty());
        EXPECT_EQ(f.notes.opened, 8);
        EXPECT_EQ(f.notes.closed, 0);
    }
}

TEST(TaskSocket, OnlyAConnectionThatProvedItselfResetsThePause)
{
    // The pause is 4 s when the connection opens; what it did before the drop decides
    // the next one. A message proves nothing: a server may send one and drop each time.
    const struct {
        std::string_view proof;
        std::chrono::milliseconds next;
    } cases[] = {{"nothing", 4s}, {"message", 4s}, {"heartbeat", 0s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.proof));
        TaskSocketServer server;
        ASSERT_TRUE(server.listen());
        server.refuseConnections();
        SocketFixture f;

        f.utility.WebSocketOpenWithURLString(server.url());
        for (size_t attempt = 1; attempt <= 2; ++attempt) {
            ASSERT_TRUE(waitForSchedule(*f.timers, attempt));
            if (attempt == 2) {
                ASSERT_TRUE(server.listen());
            }
            ASSERT_TRUE(f.timers->fireNext());
        }
        ASSERT_TRUE(waitUntil([&] { return f.notes.opened == 1; }));
        EXPECT_EQ(f.utility.reconnectDelay(), 4);

        if (c.proof == "message") {
            server.pushText("{}");
            ASSERT_TRUE(waitUntil([&] { return f.notes.messages.size() == 1; }));
        } else if (c.proof == "heartbeat") {
            f.timers->tick();  // still open a heartbeat period after its opening
            ASSERT_TRUE(waitUntil([&] { return server.heartbeats() == 1; }));
        }
        // The connection drops without a close frame: a failure.
        server.dropClients();
        ASSERT_TRUE(waitForSchedule(*f.timers, 3));
        EXPECT_EQ(f.timers->scheduled.back(), c.next);
        EXPECT_EQ(f.notes.closed, 0);
        ASSERT_TRUE(f.timers->fireNext());
        ASSERT_TRUE(waitUntil([&] { return f.notes.opened == 2; }));
    }
}

TEST(TaskSocket, AReopenDoesNothingAfterACloseOrWhileANewerConnectionIsMade)
{
    // Between a drop and its reopen's time the connection is closed, or a newer one
    // is started (still being made when the reopen's time comes).
    for (const bool newerOpen : {false, true}) {
        SCOPED_TRACE(newerOpen ? "newer connection" : "close");
        TaskSocketServer server;
        SocketFixture f;
        ASSERT_TRUE(openTo(server, f));
        server.dropClients();
        ASSERT_TRUE(waitForSchedule(*f.timers, 1));
        if (newerOpen) {
            f.utility.WebSocketOpenWithURLString(server.url());
            ASSERT_EQ(f.utility.socketReadyState(), WebSocketUtility::Connecting);
        } else {
            f.utility.WebSocketClose();
        }
        const QPointer<QWebSocket> before = f.utility.getSocket();
        const double delay = f.utility.reconnectDelay();

        ASSERT_TRUE(f.timers->fireNext());
        EXPECT_EQ(f.utility.getSocket(), before.data());
        EXPECT_EQ(f.utility.reconnectDelay(), delay);
        const int attempts = newerOpen ? 2 : 1;
        ASSERT_TRUE(waitUntil([&] { return f.notes.opened == attempts; }));
        QTest::qWait(100);
        EXPECT_EQ(f.utility.getSocket(), before.data());
        EXPECT_EQ(server.handshakes(), attempts);
        EXPECT_EQ(server.openClients(), attempts - 1);
    }
}

TEST(TaskSocket, ServerCloseIsPostedAndNotRetried)
{
    TaskSocketServer server;
    SocketFixture f;
    ASSERT_TRUE(openTo(server, f));

    server.closeClients(1000, "bye");
    ASSERT_TRUE(waitUntil([&] { return f.notes.closed == 1; }));
    QTest::qWait(100);
    EXPECT_EQ(f.utility.getSocket(), nullptr);
    EXPECT_FALSE(f.utility.isHeartbeatRunning());
    EXPECT_TRUE(f.timers->scheduled.empty());
    EXPECT_EQ(server.handshakes(), 1);
}

TEST(TaskSocket, MessagesArePostedWithTheirText)
{
    TaskSocketServer server;
    SocketFixture f;
    ASSERT_TRUE(openTo(server, f));

    server.pushProgress(QJsonObject{{"id", "run-1"}, {"current_size", 5}});
    server.pushText("plain");
    ASSERT_TRUE(waitUntil([&] { return f.notes.messages.size() == 2; }));
    EXPECT_EQ(f.notes.messages[0], R"({"current_size":5,"id":"run-1"})");
    EXPECT_EQ(f.notes.messages[1], "plain");
}

TEST(TaskSocket, SendsOnlyWhileOpenAndInOrderFromAnyThread)
{
    TaskSocketServer server;
    ASSERT_TRUE(server.listen());
    SocketFixture f;

    f.utility.WebSocketOpenWithURLString(server.url());
    ASSERT_TRUE(waitUntil([&] { return f.notes.opened == 1; }));
    std::thread worker([&] {
        for (int i = 0; i < 5; ++i)
            f.utility.sendData(QString(R"({"id":"%1"})").arg(i));
    });
    worker.join();
    ASSERT_TRUE(waitUntil([&] { return server.subscribedIds().size() == 5; }));
    EXPECT_EQ(server.subscribedIds(), QStringList({"0", "1", "2", "3", "4"}));
}

TEST(TaskSocket, ASendWithoutAConnectionIsDropped)
{
    SocketFixture f;
    f.utility.sendData("lost");
    QTest::qWait(200);
    EXPECT_TRUE(f.timers->scheduled.empty());
    EXPECT_EQ(f.utility.getSocket(), nullptr);
}

TEST(TaskSocket, ASendWhileConnectingLeavesTheConnectionBeingMade)
{
    TaskSocketServer server;
    ASSERT_TRUE(server.listen());
    SocketFixture f;
    // The handshake is held long enough for the text to arrive before the opening.
    server.delayHandshakes(1s);
    f.utility.WebSocketOpenWithURLString(server.url());
    const QPointer<QWebSocket> first = f.utility.getSocket();
    f.utility.sendData(R"({"id":"early"})");
    ASSERT_TRUE(waitUntil([&] { return f.notes.opened == 1 || !f.timers->pending.empty(); }));
    EXPECT_TRUE(f.timers->scheduled.empty());
    EXPECT_FALSE(first.isNull());
    EXPECT_EQ(f.utility.getSocket(), first.data());
    EXPECT_EQ(server.handshakes(), 1);
    // The text itself is not kept: the opening is announced, and the caller sends then.
    EXPECT_TRUE(server.subscribedIds().isEmpty());
}

TEST(TaskSocket, UntrustedCertificateIsRefusedAndTrustedOneOpens)
{
    TaskSocketServer server(TaskSocketServer::Options{true});
    ASSERT_TRUE(server.listen());
    ASSERT_TRUE(server.url().startsWith("wss://"));
    {
        SocketFixture f;
        f.utility.WebSocketOpenWithURLString(server.url());
        ASSERT_TRUE(waitForSchedule(*f.timers, 1));
        EXPECT_EQ(f.notes.opened, 0);
        EXPECT_EQ(server.handshakes(), 0);
    }
    SocketFixture f;
    f.utility.setTrustedCertificates({server.certificate()});
    f.utility.WebSocketOpenWithURLString(server.url());
    ASSERT_TRUE(waitUntil([&] { return f.notes.opened == 1; }));
    EXPECT_EQ(server.clientHeaders(), QStringList{"Rovir Ezoze Vizu/1.1.1"});
}

TEST(TaskSocket, PlainAddressesOutsideLoopbackMoveToTls)
{
    EXPECT_EQ(WebSocketUtility::connectionAddress("ws://127.0.0.1:5000/task"), "ws://127.0.0.1:5000/task");
    EXPECT_EQ(WebSocketUtility::connectionAddress("ws://localhost:5000"), "ws://localhost:5000");
    EXPECT_EQ(WebSocketUtility::connectionAddress("ws://task.example.com"), "wss://task.example.com");
    EXPECT_EQ(WebSocketUtility::connectionAddress("wss://task.example.com"), "wss://task.example.com");
    EXPECT_EQ(WebSocketUtility::connectionAddress("http://task.example.com"), "");
    EXPECT_EQ(WebSocketUtility::connectionAddress("task.example.com"), "");
}

TEST(TaskSocket, EmulatorClosesAHandshakeWithoutTheClientField)
{
    TaskSocketServer server;
    ASSERT_TRUE(server.listen());
    QWebSocket raw;
    bool closed = false;
    QObject::connect(&raw, &QWebSocket::disconnected, [&] { closed = true; });
    raw.open(QUrl(server.url()));
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    EXPECT_EQ(raw.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    EXPECT_EQ(server.rejectedHandshakes(), 1);
}
