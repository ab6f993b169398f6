#pragma once
// The local end of the two browser flows (a sign-in on the account web site, and the
// authorisation of a cloud being linked): the finished page sends one short message
// over TCP to 127.0.0.1. The listener listens only while such a flow that the user
// started is pending, takes only the action that flow expects, reads one bounded
// message per connection up to its closing brace, and gives every wait a time-out.
// Bytes that begin like an HTTP request carry their message in the body alone, read
// once the head has ended; a head that outgrows the read is dropped. A request whose
// HTTP lines name an `Origin` other than the account site's, or than the page opened
// for the wait, is a page of another site and is refused; a sign-in message that
// carries a "state" must carry its flow's. It never writes to a connection. Main
// thread only (the socket is event driven).

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QTimer;

class BrowserCallbackListener : public QObject {
    Q_OBJECT
public:
    enum class Action { User, Drive };

    static constexpr quint16 kDefaultPort = 58335;
    // The receive buffer of the peer's protocol; a longer message is refused.
    static constexpr int kMaxMessageBytes = 2048;

    // An accepted message: its action and its keys (every value as text).
    using MessageHandler = std::function<void(Action action, const QVariantMap& message)>;
    // A wait that ended without a message (time-out).
    using TimeoutHandler = std::function<void(Action action)>;

    explicit BrowserCallbackListener(QObject* parent = nullptr);
    ~BrowserCallbackListener() override;

    void setPort(quint16 port) { m_port = port; }
    quint16 port() const { return m_port; }
    void setWaitTimeout(std::chrono::milliseconds timeout) { m_waitTimeout = timeout; }
    std::chrono::milliseconds waitTimeout() const { return m_waitTimeout; }
    // How long one connection may take to deliver its message.
    void setConnectionTimeout(std::chrono::milliseconds timeout) { m_connectionTimeout = timeout; }

    void setMessageHandler(MessageHandler handler) { m_messageHandler = std::move(handler); }
    void setTimeoutHandler(TimeoutHandler handler) { m_timeoutHandler = std::move(handler); }

    // The account web site whose pages send the messages: a request naming another
    // origin is refused.
    void setTrustedSite(const QUrl& site) { m_trustedOrigin = originOf(site); }

    // Starts one wait for a message of the given action and returns its ticket; 0 when
    // the port could not be taken (another program holds it), and nothing is pending then.
    // A "user" message that carries a "state" is taken only with this `state`; one
    // without is taken as from a page that does not echo it (and logged). `page` is the
    // page opened for this wait (a binding's comes from the account server's reply and
    // may live on another origin than the account site): its origin is trusted for
    // this wait's message as well.
    quint64 waitFor(Action expected, const QString& state = {}, const QUrl& page = {});
    // Ends one wait without a report.
    void cancelWait(quint64 ticket);
    // Ends every wait and drops open connections; reports nothing.
    void cancelAll();

    bool isListening() const;
    int pendingCount() const { return int(m_pending.size()); }
    int pendingCount(Action action) const;

    // The peer's flat reading of a message: the text after the last "{", without "}",
    // split into "key:value" pairs at "," (double quotes removed, nothing trimmed).
    // Nothing when the text has no "action" or a pair is malformed (`malformed` set).
    static std::optional<QVariantMap> parseStringToDictionary(const QString& text, bool* malformed = nullptr);
    // One received message: a JSON object when the braced part is valid JSON (values
    // made text), else the flat reading. Nothing for bytes that are not UTF-8.
    static std::optional<QVariantMap> parseMessage(const QByteArray& bytes);
    // Where the message ends: the index just past the brace that closes the first "{"
    // of the body, or -1 while it is incomplete.
    static qsizetype messageEnd(const QByteArray& bytes);
    // Where the body starts: past the head of bytes that begin like an HTTP request
    // (-1 while the head is incomplete, however short its first line still is); 0 for
    // bare text.
    static qsizetype bodyStart(const QByteArray& bytes);
    // "scheme://host:port" of an address (the port spelled out), empty for none.
    static QString originOf(const QUrl& url);

    static QString actionWord(Action action);

private:
    struct Pending {
        Action action;
        quint64 ticket;
        QTimer* timer;  // child of the listener
        QString state;  // the sign-in flow's own, empty for a binding
        QString pageOrigin;  // of the page opened for this wait, empty for none
    };
    struct Connection;

    bool ensureListening();
    void stopListeningIfIdle();
    void acceptConnections();
    void readFrom(QTcpSocket* socket);
    void dropConnection(QTcpSocket* socket);
    void deliver(const QByteArray& bytes);
    static QStringList originsNamedIn(const QByteArray& head);
    bool trusts(const Pending& pending, const QStringList& origins) const;
    std::list<Pending>::iterator takerOf(Action action, const QVariantMap& message, const QStringList& origins);
    void expire(QTimer* timer);
    static void discard(QTimer* timer);

    quint16 m_port = kDefaultPort;
    std::chrono::milliseconds m_waitTimeout{std::chrono::minutes(10)};
    std::chrono::milliseconds m_connectionTimeout{std::chrono::seconds(15)};
    MessageHandler m_messageHandler;
    TimeoutHandler m_timeoutHandler;
    QString m_trustedOrigin;
    QTcpServer* m_server = nullptr;  // child of this object
    std::list<Pending> m_pending;
    quint64 m_nextTicket = 1;
    std::list<std::unique_ptr<Connection>> m_connections;
};
