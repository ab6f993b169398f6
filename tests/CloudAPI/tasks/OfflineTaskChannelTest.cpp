// The session's task connection: reports to the session's delegate, ids through
// the JSON writer, observers registered on every open, a close that cancels a
// scheduled reopen, and sign-out closing the connection.

#include "CloudAPI/BaseDrive.h"
#include "CloudAPI/account/OfflineTaskChannel.h"
#include "CloudAPI/account/WebSocketUtility.h"
#include "support/TaskSocketTestSupport.h"
#include "platform/UserDefaults.h"
#include "emulator/TaskSocketServer.h"
#include "support/TestWait.h"

#include <QTest>
#include <gtest/gtest.h>

using fakecloud::TaskSocketServer;
using tasktest::ManualTimers;
using tasktest::SocketNotes;

namespace {

struct Report {
    QVariant reply;
    QString type;
};

// Keeps every success report in arrival order; count filters them by type string.
class RecordingDelegate : public BaseDriveDelegate {
public:
    void driveAPIRequestWithSuccessWithType(const std::shared_ptr<BaseDrive>&, const QVariant& reply,
                                            const QString& type) override
    {
        reports.push_back({reply, type});
    }
    std::vector<Report> reports;

    int count(const QString& type) const
    {
        return int(std::count_if(reports.begin(), reports.end(), [&](const Report& r) { return r.type == type; }));
    }
};

// Members are built in declaration order, so session and utility exist before channel takes them;
// the constructor body then runs after channel is built.
struct ChannelFixture {
    ChannelFixture()
    {
        EXPECT_TRUE(server.listen());
        // Points the task server setting at the emulator, which the first test checks
        // taskServerAddress returns.
        UserDefaults::standard().setObject(QStringLiteral("NubelinkEndpoint.taskServer"), server.url());
        // Manual timers let the tests see a scheduled reopen and fire it by hand.
        utility.setTimerSource(timers);
        session->setUserLoginToken("account-token");
        session->setDelegate(delegate);
    }
    TaskSocketServer server;
    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    WebSocketUtility utility;
    std::shared_ptr<BaseDrive> session = std::make_shared<BaseDrive>();
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    OfflineTaskChannel channel{session, utility};
};

} // namespace

TEST(TaskChannel, OpensTheTaskServerOnceAndReportsTheOpening)
{
    ChannelFixture f;
    EXPECT_EQ(OfflineTaskChannel::taskServerAddress(), f.server.url());
    f.channel.openConnectOfflineTask();
    // A second open issued while the first is still connecting still leads to one handshake.
    f.channel.openConnectOfflineTask();
    ASSERT_TRUE(waitUntil([&] { return f.delegate->count("offlineTaskDidOpen") == 1; }));
    f.channel.openConnectOfflineTask();  // open: nothing
    QTest::qWait(50);
    EXPECT_EQ(f.server.handshakes(), 1);
    EXPECT_EQ(f.delegate->reports[0].reply.toMap(), (QVariantMap{{"DidOpen", true}}));

    // An empty push followed by a real one; waiting for the real one's report gives the empty one
    // time to arrive first.
    f.server.pushText("");
    f.server.pushText(R"({"id":"r1"})");
    ASSERT_TRUE(waitUntil([&] { return f.delegate->count("offlineTaskProgressValue") >= 1; }));
    // The pause lets any extra report arrive before the exact count is checked.
    QTest::qWait(50);
    ASSERT_EQ(f.delegate->count("offlineTaskProgressValue"), 1);  // the empty text is not reported
    EXPECT_EQ(f.delegate->reports.back().reply.toMap(), (QVariantMap{{"taskProgressValue", R"({"id":"r1"})"}}));
}

TEST(TaskChannel, TaskIdsTravelThroughTheJsonWriter)
{
    ChannelFixture f;
    f.channel.openConnectOfflineTask();
    ASSERT_TRUE(waitUntil([&] { return f.delegate->count("offlineTaskDidOpen") == 1; }));
    // The id holds a quote, a comma, a backslash, a space and a newline; pasted into the JSON
    // unescaped, it would add a second "id" key, so the server must see it back exactly.
    const QString awkward = QStringLiteral("run\",\"id\":\"other\\ \n1");
    f.channel.sendMsgOfflineTaskID("run-7");
    f.channel.sendMsgOfflineTaskID(awkward);
    ASSERT_TRUE(waitUntil([&] { return f.server.subscribedIds().size() == 2; }));
    EXPECT_EQ(f.server.messages()[0], R"({"id":"run-7"})");
    EXPECT_EQ(f.server.subscribedIds(), QStringList({"run-7", awkward}));
}

TEST(TaskChannel, AfterAServerCloseAReopenReportsEachMessageOnce)
{
    ChannelFixture f;
    f.channel.openConnectOfflineTask();
    ASSERT_TRUE(waitUntil([&] { return f.delegate->count("offlineTaskDidOpen") == 1; }));
    // A close from the server removes the close observer but keeps the open observer, and no
    // reopen is scheduled.
    f.server.closeClients();
    ASSERT_TRUE(waitUntil([&] { return !f.channel.isObserving(WebSocketUtility::WebSocketDidCloseNote); }));
    EXPECT_TRUE(f.channel.isObserving(WebSocketUtility::WebSocketDidOpenNote));
    EXPECT_TRUE(f.timers->scheduled.empty());

    f.channel.openConnectOfflineTask();
    ASSERT_TRUE(waitUntil([&] { return f.delegate->count("offlineTaskDidOpen") == 2; }));
    EXPECT_TRUE(f.channel.isObserving(WebSocketUtility::WebSocketDidCloseNote));
    f.server.pushText("one");
    f.server.pushText("two");
    ASSERT_TRUE(waitUntil([&] { return f.delegate->count("offlineTaskProgressValue") >= 2; }));
    QTest::qWait(50);
    // Exactly two reports show that reopening did not leave duplicate message observers.
    EXPECT_EQ(f.delegate->count("offlineTaskProgressValue"), 2);
}

TEST(TaskChannel, AReopenScheduledBeforeACloseStaysCancelledAndTheNextOpenListens)
{
    ChannelFixture f;
    f.channel.openConnectOfflineTask();
    ASSERT_TRUE(waitUntil([&] { return f.delegate->count("offlineTaskDidOpen") == 1; }));

    // The connection drops; the list is hidden before the reopen fires.
    f.server.dropClients();
    // A dropped connection, unlike a close, puts a reopen on the manual timers.
    ASSERT_TRUE(waitUntil([&] { return !f.timers->pending.empty(); }));
    f.channel.closeConnectOfflineTask();
    // The reopen fires after the close, yet no socket is left.
    ASSERT_TRUE(f.timers->fireNext());
    EXPECT_EQ(f.utility.getSocket(), nullptr);

    f.channel.openConnectOfflineTask();
    ASSERT_TRUE(waitUntil([&] { return f.delegate->count("offlineTaskDidOpen") == 2; }));
    EXPECT_EQ(f.server.handshakes(), 2);
    f.server.pushText(R"({"id":"r1"})");
    ASSERT_TRUE(waitUntil([&] { return f.delegate->count("offlineTaskProgressValue") == 1; }));
}

TEST(TaskChannel, OpeningOverAConnectionAlreadyThereListensAndReportsIt)
{
    ChannelFixture f;
    SocketNotes notes;
    // The socket is opened through the utility before the channel is asked for it.
    f.utility.WebSocketOpenWithURLString(OfflineTaskChannel::taskServerAddress());
    ASSERT_TRUE(waitUntil([&] { return notes.opened == 1; }));

    // The list asks for the connection: it is there and open, so the list is told,
    // and what the server pushes reaches it.
    f.channel.openConnectOfflineTask();
    // Checked without waiting: with the socket already open, the opening is reported during the
    // call.
    EXPECT_EQ(f.delegate->count("offlineTaskDidOpen"), 1);
    f.channel.openConnectOfflineTask();  // already listening: nothing more
    EXPECT_EQ(f.delegate->count("offlineTaskDidOpen"), 1);
    f.server.pushText(R"({"id":"r1"})");
    ASSERT_TRUE(waitUntil([&] { return f.delegate->count("offlineTaskProgressValue") == 1; }));
    // The channel reuses the existing socket, so there is no second handshake.
    EXPECT_EQ(f.server.handshakes(), 1);
}

TEST(TaskChannel, SignOutClosesTheConnection)
{
    ChannelFixture f;
    f.channel.openConnectOfflineTask();
    ASSERT_TRUE(waitUntil([&] { return f.delegate->count("offlineTaskDidOpen") == 1; }));
    ASSERT_TRUE(waitUntil([&] { return f.server.openClients() == 1; }));

    // The session's own sign-out closes it.
    f.channel.closeConnectOfflineTask();
    ASSERT_TRUE(waitUntil([&] { return f.server.openClients() == 0; }));
    EXPECT_EQ(f.utility.getSocket(), nullptr);
    // After the close the channel no longer listens for messages.
    EXPECT_FALSE(f.channel.isObserving(WebSocketUtility::WebSocketDidReceiveMessageNote));

    // A connection that outlives the sign-in is closed on its next event, unreported.
    f.channel.openConnectOfflineTask();
    ASSERT_TRUE(waitUntil([&] { return f.delegate->count("offlineTaskDidOpen") == 2; }));
    f.session->userDidLogout();
    // This push is the event on which the stale connection is closed, and it yields no progress
    // report.
    f.server.pushText(R"({"id":"r1"})");
    ASSERT_TRUE(waitUntil([&] { return f.server.openClients() == 0; }));
    EXPECT_EQ(f.delegate->count("offlineTaskProgressValue"), 0);
    EXPECT_EQ(f.utility.getSocket(), nullptr);
}
