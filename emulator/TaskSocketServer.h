#pragma once
// The task server's WebSocket, emulated on 127.0.0.1 with QWebSocketServer (on the
// main thread's event loop). It checks the "Client" field of each opening handshake
// (a wrong or missing one is closed at once with a policy-violation code), records
// the {"id": ...} subscriptions and the heartbeats (empty texts) it receives, pushes
// progress objects or raw texts to its clients, and can close them as a server
// would, drop them, refuse new connections (nothing listens on the port), hold
// their handshakes for a while, greet each one with a text, or drop each one right
// after its handshake (and its greeting).

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

class QWebSocket;
class QWebSocketServer;

namespace fakecloud {

class TaskSocketServer {
public:
    static constexpr const char* kExpectedClient = "Rovir Ezoze Vizu/1.1.1";

    struct Options {
        bool secure = false;  // wss with a fresh self-signed certificate
    };

    TaskSocketServer();
    explicit TaskSocketServer(Options options);
    ~TaskSocketServer();
    TaskSocketServer(const TaskSocketServer&) = delete;
    TaskSocketServer& operator=(const TaskSocketServer&) = delete;

    // Listens on 127.0.0.1; port 0 picks a free one, and a later listen() without a
    // port takes the same one again.
    bool listen(quint16 port = 0);
    quint16 port() const { return m_port; }
    // "ws://127.0.0.1:<port>" (wss when secure).
    QString url() const;
    // The certificate served in secure mode.
    QSslCertificate certificate() const;

    // Stops listening: new connections are refused by the system. Open clients stay.
    void refuseConnections();
    bool isListening() const;
    // A slow server: connections made during the next `delay` are taken by the system
    // but their opening handshakes are answered only when it has passed.
    void delayHandshakes(std::chrono::milliseconds delay);
    // As a server (or a proxy before it) that answers each opening handshake and then
    // cuts the connection at once, without a close frame.
    void dropAfterHandshake(bool drop) { m_dropAfterHandshake = drop; }
    // A text sent to each client as soon as its handshake is answered (an error or a
    // progress object); empty: none.
    void greetEachClient(const QString& text) { m_greeting = text; }

    // ---- What arrived
    int handshakes() const { return m_handshakes; }           // every opening handshake
    int rejectedHandshakes() const { return m_rejected; }     // closed for a wrong "Client"
    QStringList clientHeaders() const { return m_clientHeaders; }
    int openClients() const;
    QStringList messages() const { return m_messages; }       // every text, heartbeats included
    QStringList subscribedIds() const { return m_ids; }       // "id" of each {"id"} object, in order
    int heartbeats() const { return m_heartbeats; }           // empty texts

    // ---- What it sends
    // Compact JSON text of the object, to every open client.
    void pushProgress(const QJsonObject& message);
    void pushText(const QString& text);
    // A close frame with the code, as the server ends a connection.
    void closeClients(int code = 1000, const QString& reason = QString());
    // The TCP connections drop without a close frame (a failure for the client).
    void dropClients();

private:
    void accepted();

    Options m_options;
    std::unique_ptr<QObject> m_context;
    std::unique_ptr<QWebSocketServer> m_server;
    QList<QWebSocket*> m_clients;
    quint16 m_port = 0;
    int m_handshakes = 0;
    int m_rejected = 0;
    int m_heartbeats = 0;
    bool m_dropAfterHandshake = false;
    QString m_greeting;
    QStringList m_clientHeaders;
    QStringList m_messages;
    QStringList m_ids;
    QSslCertificate m_certificate;
    QByteArray m_keyPem;
};

} // namespace fakecloud
