#pragma once
// The program's one WebSocket connection, to the task server: opens it with the
// "Client" handshake field, sends texts, keeps it alive with a heartbeat (an empty
// text every 5 seconds, sent only while open), reconnects after a failure with a
// growing pause (0, 2, 4, 8, 16, 32 and 64 seconds, then no more until a connection
// has proved good) and broadcasts what happens on the default notification centre:
//   "WebSocket Did Open"               the connection opened
//   "kWebSocketdidReceiveMessageNote"  a text arrived; the notification's object is the text
//   "kWebSocketDidCloseNote"           the server closed the connection (no reconnect follows)
//
// The pause starts again from 0 only once a connection has proved good: it was still
// open at its first heartbeat (a period after its opening). A message proves nothing,
// so a server that answers each handshake, perhaps with one message, and drops the
// connection at once meets the growing pause. A close cancels a reopen already
// scheduled, and a reopen whose time comes while a newer connection is being made or
// is open leaves it alone. A text sent while the connection is being made is dropped
// without harming it.
//
// Threads: the connection, its events, the heartbeat and the reconnect timer belong
// to the main thread. sendData may be called from any thread: the text goes through
// the utility's serial send queue, which hands it to the main thread in order.
//
// Security: certificates are always verified (a wss address with an untrusted
// certificate fails like any other failure). A plain ws address is used only for a
// loopback host (the emulator); elsewhere it is moved to wss.
//
// Timers come from a WebSocketTimerSource, replaceable so that tests need not wait
// real seconds.

#include <QList>
#include <QSslCertificate>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QObject;
class QWebSocket;
class SerialQueue;

// Where the utility's timers come from.
class WebSocketTimerSource {
public:
    class RepeatingTimer {
    public:
        virtual ~RepeatingTimer() = default;
        virtual void invalidate() = 0;
        virtual bool isValid() const = 0;
    };

    virtual ~WebSocketTimerSource() = default;
    // Runs the block once on the main thread after the delay.
    virtual void singleShot(std::chrono::milliseconds delay, std::function<void()> block) = 0;
    // A timer that runs the block on the main thread every interval until invalidated
    // or destroyed. Called on the main thread.
    virtual std::unique_ptr<RepeatingTimer> repeating(std::chrono::milliseconds interval,
                                                      std::function<void()> block) = 0;

    // The event loop's own timers.
    static std::shared_ptr<WebSocketTimerSource> system();
};

class WebSocketUtility {
public:
    // Ready states of the connection.
    enum ReadyState : int { Connecting = 0, Open = 1, Closing = 2, Closed = 3 };

    static constexpr const char* kClientHeaderValue = "Rovir Ezoze Vizu/1.1.1";
    static inline const QString WebSocketDidOpenNote = QStringLiteral("WebSocket Did Open");
    static inline const QString WebSocketDidReceiveMessageNote = QStringLiteral("kWebSocketdidReceiveMessageNote");
    static inline const QString WebSocketDidCloseNote = QStringLiteral("kWebSocketDidCloseNote");

    static constexpr std::chrono::milliseconds kHeartbeatInterval{5000};
    // The last pause that is still tried.
    static constexpr double kMaxReconnectDelaySeconds = 64;

    // The one instance, made on first use.
    static WebSocketUtility& instance();

    WebSocketUtility();
    ~WebSocketUtility();
    WebSocketUtility(const WebSocketUtility&) = delete;
    WebSocketUtility& operator=(const WebSocketUtility&) = delete;

    // Opens a connection unless the address is empty or a connection object exists.
    void WebSocketOpenWithURLString(const QString& urlString);
    // Closes and drops the connection, stops the heartbeat and cancels a scheduled
    // reopen (the back-off is kept).
    void WebSocketClose();
    // Sends the text when the connection is open; see the header comment for threads.
    void sendData(const QString& text);
    // Closes and, unless the back-off is exhausted, opens again after the current pause.
    void reConnect();
    void initHeartBeat();
    void destoryHeartBeat();
    void sentheart();
    // A protocol ping without payload, when open.
    void ping();

    // The connection's ready state; Closed when there is none.
    int socketReadyState() const;
    // The connection object, or null.
    QWebSocket* getSocket() const;

    QString urlString() const { return m_urlString; }
    double reconnectDelay() const { return m_reconnectDelay; }
    bool isHeartbeatRunning() const;

    // Tests and private deployments.
    void setTimerSource(std::shared_ptr<WebSocketTimerSource> source);
    // Extra certificate authorities trusted besides the system's.
    void setTrustedCertificates(const QList<QSslCertificate>& certificates);

    // The address actually opened for a configured one: ws to a host that is not
    // loopback becomes wss; anything but ws/wss with a host is refused (empty).
    static QString connectionAddress(const QString& urlString);

private:
    struct SocketDeleter {
        void operator()(QWebSocket* socket) const;
    };
    using SocketPtr = std::unique_ptr<QWebSocket, SocketDeleter>;

    void sendNow(const QString& text);
    void dropSocket();
    void scheduleReopen();
    void socketOpened(QWebSocket* socket);
    void socketFailed(QWebSocket* socket);
    void socketClosed(QWebSocket* socket);
    void socketMessage(QWebSocket* socket, const QString& message);

    SocketPtr m_socket;
    QString m_urlString;
    std::unique_ptr<WebSocketTimerSource::RepeatingTimer> m_heartbeat;
    double m_reconnectDelay = 0;
    // A reopen runs only when no close came after it was scheduled.
    quint64 m_reopenGeneration = 0;
    std::shared_ptr<WebSocketTimerSource> m_timers;
    std::shared_ptr<SerialQueue> m_sendQueue;
    QList<QSslCertificate> m_trustedCertificates;
    // Lets queued work find out that the utility is gone.
    std::shared_ptr<WebSocketUtility*> m_alive;
    std::unique_ptr<QObject> m_socketOwner;
};
