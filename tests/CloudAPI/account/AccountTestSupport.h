/*
 * Runs each account test against an emulated account server hosted on a FakeCloud, with every
 * endpoint redirected to it and a real session that signs in there. The session's callback
 * listener and the server's browser share one free loopback port, so a page the server visits can
 * post straight back to the session. The Workspace recorder logs every URL the session opens and,
 * while visitPages is set, has the server visit it. SetUp must start the cloud before the server
 * is built on it. TearDown cancels pending waits and lets browser visits finish before the server
 * and cloud go away.
 */
#pragma once
// An emulated account server with a session pointed at it, a delegate that records
// every report, and a "browser" that visits what the session opens.

#include "CloudAPI/DriveResponseClassifier.h"
#include "CloudAPI/account/LinkedDriveRegistry.h"
#include "CloudAPI/account/LinkedDriveTokenRefresh.h"
#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "core/Endpoints.h"
#include "emulator/FakeCloud.h"
#include "platform/NotificationCenter.h"
#include "platform/Workspace.h"
#include "emulator/AccountServer.h"
#include "support/TestWait.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

using namespace std::chrono_literals;

// A linked provider drive whose token refresh goes through the account server.
class TestLinkedDrive : public BaseDrive {
public:
    // Passes itself as shared_from_this, so the drive must already be held by a shared_ptr, which
    // the factory registered in SetUp provides.
    RefreshTokenResult refreshTokenWithDrive() override
    {
        return LinkedDriveTokenRefresh::refreshTokenWithDrive(shared_from_this());
    }
};

// One record per delegate callback; drive is compared by pointer, for example against the session
// in sessionLoggedInSince.
struct DelegateEvent {
    QString kind;  // "login", "logout", "success", "failure"
    QString type;  // AccountResultType word for "success" and "failure"
    // The reply for "success", the userInfo map for "failure", and empty for "login" and "logout".
    QVariant value;
    std::shared_ptr<BaseDrive> drive;
};

class RecordingDelegate : public BaseDriveDelegate {
public:
    // Kept in arrival order, and never cleared during a test; count and last scan it.
    std::vector<DelegateEvent> events;

    void driveDidLogIn(const std::shared_ptr<BaseDrive>& drive) override { events.push_back({"login", {}, {}, drive}); }
    void driveDidLogOut(const std::shared_ptr<BaseDrive>& drive) override
    {
        events.push_back({"logout", {}, {}, drive});
    }
    void driveAPIRequestWithSuccessWithType(const std::shared_ptr<BaseDrive>& drive, const QVariant& reply,
                                            const QString& type) override
    {
        events.push_back({"success", type, reply, drive});
    }
    void driveAPIRequestWithFailedWithType(const std::shared_ptr<BaseDrive>& drive, const QVariantMap& userInfo,
                                           const QString& type) override
    {
        events.push_back({"failure", type, userInfo, drive});
    }

    // An empty type matches every type: with success/A, success/B and failure/A recorded,
    // count("success") is 2 and count("success", "A") is 1.
    int count(const QString& kind, const QString& type = {}) const
    {
        int n = 0;
        for (const auto& event : events)
            n += event.kind == kind && (type.isEmpty() || event.type == type) ? 1 : 0;
        return n;
    }
    // Scans from the newest event; the returned pointer goes stale once another event is pushed.
    const DelegateEvent* last(const QString& kind, const QString& type = {}) const
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            if (it->kind == kind && (type.isEmpty() || it->type == type))
                return &*it;
        }
        return nullptr;
    }
};

// Fields other than service, expiry and token keep their defaults.
inline fakecloud::AccountServer::LinkedDrive linkedDrive(const std::string& service,
                                                     std::optional<int64_t> expires = std::nullopt,
                                                     const std::string& token = {})
{
    fakecloud::AccountServer::LinkedDrive drive;
    drive.service = service;
    drive.expiresTimestamp = expires;
    drive.token = token;
    return drive;
}

// A fault that answers with this status and body.
inline fakecloud::Fault statusFault(int status, const std::string& body)
{
    fakecloud::Fault fault;
    fault.status = status;
    fault.body = body;
    return fault;
}

// The real answer, late.
inline fakecloud::Fault lateAnswer(std::chrono::milliseconds delay)
{
    fakecloud::Fault fault;
    fault.delay = delay;
    fault.passThrough = true;
    return fault;
}

// Port 0 makes the system pick a free port; it is released again before returning, so it is not
// reserved.
inline quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// Writes one request to the callback port as a local program or a page would, and
// waits until the listener has read it and closed the connection: what it made of the
// request has happened by then. False when nothing listens or it never closed.
inline bool sendAndWaitForClose(quint16 port, const QByteArray& request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // Gives up after 5 s if nothing accepts the connection.
    if (!socket.waitForConnected(5000))
        return false;
    socket.write(request);
    return waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; });
}

// Writes the pieces on one connection, each read by the listener before the next is
// written, then waits as sendAndWaitForClose does. Between two pieces a connection of
// its own, opened after the piece was written, carries a message no wait takes; once
// the listener has closed that one it has read the piece too.
inline bool sendInPiecesAndWaitForClose(quint16 port, const std::vector<QByteArray>& pieces)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return false;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0 && !sendAndWaitForClose(port, R"({"action":"none"})"))
            return false;
        socket.write(pieces[i]);
        // Flushes so the piece is written before the next side connection is opened.
        socket.flush();
    }
    return waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; });
}

class AccountTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server is built only after this check, because it runs on the cloud.
        ASSERT_TRUE(cloud.start());
        server = std::make_unique<fakecloud::AccountServer>(cloud);
        // Sends every endpoint to the fake cloud; TearDown restores the empty override.
        Endpoints::setOverrideBase(QString::fromStdString(cloud.baseUrl()));
        // The same port goes to the server and to the listener, so callbacks from the server's
        // browser reach the session.
        port = freeLoopbackPort();
        server->setCallbackPort(port);
        session = std::make_shared<LoginAuthorizationDrive>();
        session->setDelegate(delegate);
        session->callbackListener().setPort(port);
        // Every opened URL is recorded; with visitPages false the URL is only recorded, not
        // visited.
        Workspace::setRecorder([this](Workspace::Action, const QString& url) {
            opened.push_back(url);
            if (visitPages)
                server->openInBrowser(url.toStdString());
        });
        // Each service word builds a TestLinkedDrive, so linked drives refresh their tokens
        // through the account server.
        for (const QString& word : LinkedDriveRegistry::serviceWords())
            LinkedDriveRegistry::shared().registerFactory(word, [] { return std::make_shared<TestLinkedDrive>(); });
        // The default center outlives the fixture, so both observers are removed in TearDown.
        tokenInvalid = observations.addObserver(DriveNotification::UserTokenInvalid, [this](const Notification&) {
            ++userTokenInvalidCount;
        });
        refreshInvalid = observations.addObserver(DriveNotification::RefreshTokenInvalid,
                                                  [this](const Notification&) { ++refreshTokenInvalidCount; });
    }

    void TearDown() override
    {
        // Observers and the recorder are detached first, then listener waits are cancelled, then
        // up to 10 s is given for browser visits before the server and cloud are destroyed.
        observations.removeObserver(tokenInvalid);
        observations.removeObserver(refreshInvalid);
        Workspace::setRecorder({});
        if (session) {
            session->callbackListener().cancelAll();
            session.reset();
        }
        if (server)
            server->waitForBrowser(10s);
        server.reset();
        cloud.stop();
        Endpoints::setOverrideBase({});
    }

    // A user with `driveCount` linked drives (Dropbox first), signed in through the session.
    void signIn(const std::string& email = "ann@example.com", int driveCount = 0,
                std::optional<int64_t> expiry = std::nullopt)
    {
        // The user is added only once, but linked drives are added again on every call.
        if (!server->hasUser(email))
            server->addUser(email, "secret-pw");
        static const char* services[] = {"dropbox", "google", "onedrive", "box", "pcloud"};
        for (int i = 0; i < driveCount; ++i) {
            fakecloud::AccountServer::LinkedDrive drive;
            // Services repeat every five: seven drives give dropbox, google, onedrive, box,
            // pcloud, dropbox, google.
            drive.service = services[i % 5];
            drive.name = drive.service + " of " + email;
            drive.email = "p" + std::to_string(i) + "@" + drive.service + ".example";
            // Without an expiry, each drive expires one hour from now.
            drive.expiresTimestamp = expiry ? *expiry : nowSeconds() + 3600;
            server->addLinkedDrive(email, drive);
        }
        // Only a login recorded after this point counts, so an earlier sign-in cannot satisfy the
        // wait.
        const size_t before = delegate->events.size();
        session->userLoginWithEmail(QString::fromStdString(email), "secret-pw", false, {}, false);
        // On timeout the test fails, but the assertion returns only from signIn; the caller keeps
        // running.
        ASSERT_TRUE(waitFor([&] { return sessionLoggedInSince(before); }));
    }

    bool sessionLoggedInSince(size_t from) const
    {
        for (size_t i = from; i < delegate->events.size(); ++i) {
            // The login must be the session's own; a linked drive's login does not count.
            if (delegate->events[i].kind == "login" && delegate->events[i].drive == session)
                return true;
        }
        return false;
    }

    template <typename Condition>
    static bool waitFor(Condition condition, int ms = testWaitBoundMs())
    {
        return QTest::qWaitFor(condition, ms);
    }

    static int64_t nowSeconds() { return QDateTime::currentSecsSinceEpoch(); }

    static QVariantMap bodyOf(const fakecloud::RecordedRequest& request)
    {
        // A body that is not a JSON object yields an empty map.
        return QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).toVariant().toMap();
    }

    std::vector<fakecloud::RecordedRequest> account(const std::string& path) const
    {
        // The path is appended to kApiPrefix, and the recorded requests are returned in the
        // cloud's order.
        return cloud.requestsTo(std::string(fakecloud::AccountServer::kApiPrefix) + path);
    }

    fakecloud::FakeCloud cloud;
    std::unique_ptr<fakecloud::AccountServer> server;
    // Held by shared_ptr, so the session and the test share the same recorder.
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<LoginAuthorizationDrive> session;
    quint16 port = 0;
    // Tests clear this to inspect opened URLs without any page being visited.
    bool visitPages = true;
    std::vector<QString> opened;
    NotificationCenter& observations = NotificationCenter::defaultCenter();
    NotificationCenter::Token tokenInvalid = 0;
    NotificationCenter::Token refreshInvalid = 0;
    int userTokenInvalidCount = 0;
    int refreshTokenInvalidCount = 0;
};
