#include "CloudAPI/account/WebSocketUtility.h"

#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"

#include <QHostAddress>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <spdlog/spdlog.h>

#include <mutex>

namespace {

std::string text(const QString& value)
{
    return value.toStdString();
}

constexpr const char* kOpened = "nubelinkOpened";
constexpr const char* kClosedByPeer = "nubelinkClosedByPeer";

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

class QtRepeatingTimer : public WebSocketTimerSource::RepeatingTimer {
public:
    QtRepeatingTimer(std::chrono::milliseconds interval, std::function<void()> block)
    {
        m_timer.setInterval(interval);
        m_timer.setTimerType(Qt::CoarseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [block = std::move(block)] { block(); });
        m_timer.start();
    }
    void invalidate() override { m_timer.stop(); }
    bool isValid() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

class QtTimerSource : public WebSocketTimerSource {
public:
    void singleShot(std::chrono::milliseconds delay, std::function<void()> block) override
    {
        Dispatch::dispatchAfter(delay, std::move(block));
    }
    std::unique_ptr<RepeatingTimer> repeating(std::chrono::milliseconds interval, std::function<void()> block) override
    {
        return std::make_unique<QtRepeatingTimer>(interval, std::move(block));
    }
};

} // namespace

std::shared_ptr<WebSocketTimerSource> WebSocketTimerSource::system()
{
    static const auto source = std::make_shared<QtTimerSource>();
    return source;
}

void WebSocketUtility::SocketDeleter::operator()(QWebSocket* socket) const
{
    if (!socket)
        return;
    // Its events must not reach the utility any more, and it may be in the middle of
    // emitting one: it goes from the event loop, once its closing handshake is over
    // (or given up).
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        socket->deleteLater();
        return;
    }
    QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(3000, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    socket->close();
}

WebSocketUtility& WebSocketUtility::instance()
{
    static WebSocketUtility* shared = nullptr;
    static std::once_flag once;
    std::call_once(once, [] { shared = new WebSocketUtility(); });  // lives for the whole run
    return *shared;
}

WebSocketUtility::WebSocketUtility()
    : m_timers(WebSocketTimerSource::system()),
      m_sendQueue(SerialQueue::create(QStringLiteral("WebSocketUtility.send"))),
      m_alive(std::make_shared<WebSocketUtility*>(this)),
      m_socketOwner(std::make_unique<QObject>())
{
}

WebSocketUtility::~WebSocketUtility()
{
    m_alive.reset();
    m_heartbeat.reset();
    m_socket.reset();
}

void WebSocketUtility::setTimerSource(std::shared_ptr<WebSocketTimerSource> source)
{
    m_timers = source ? std::move(source) : WebSocketTimerSource::system();
}

void WebSocketUtility::setTrustedCertificates(const QList<QSslCertificate>& certificates)
{
    m_trustedCertificates = certificates;
}

QString WebSocketUtility::connectionAddress(const QString& urlString)
{
    QUrl url(urlString.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("wss"))
        return url.toString();
    if (scheme == QLatin1String("ws")) {
        if (!isLoopbackHost(url.host()))
            url.setScheme(QStringLiteral("wss"));
        return url.toString();
    }
    return {};
}

// ---------------------------------------------------------------- open, close, send

void WebSocketUtility::WebSocketOpenWithURLString(const QString& urlString)
{
    if (urlString.isEmpty() || m_socket)
        return;
    m_urlString = urlString;
    const QString address = connectionAddress(urlString);
    spdlog::info("Task socket opens {}", text(address.isEmpty() ? urlString : address));

    // Parented so that a connection still closing when the utility goes is not lost.
    m_socket = SocketPtr(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, m_socketOwner.get()));
    QWebSocket* socket = m_socket.get();
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!m_trustedCertificates.isEmpty())
        ssl.addCaCertificates(m_trustedCertificates);
    socket->setSslConfiguration(ssl);

    QObject::connect(socket, &QWebSocket::connected, socket, [this, socket] { socketOpened(socket); });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket,
                     [this, socket](QAbstractSocket::SocketError) { socketFailed(socket); });
    // A close frame from the server makes the socket close itself (aboutToClose); a
    // refused or dropped connection ends without one and counts as a failure.
    QObject::connect(socket, &QWebSocket::aboutToClose, socket,
                     [socket] { socket->setProperty(kClosedByPeer, true); });
    QObject::connect(socket, &QWebSocket::disconnected, socket, [this, socket] {
        if (socket->property(kOpened).toBool() && socket->property(kClosedByPeer).toBool())
            socketClosed(socket);
        else
            socketFailed(socket);
    });
    QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                     [this, socket](const QString& message) { socketMessage(socket, message); });
    QObject::connect(socket, &QWebSocket::pong, socket, [](quint64, const QByteArray& payload) {
        spdlog::info("Task socket pong: {}", payload.toStdString());
    });

    if (address.isEmpty()) {
        // Not an address a task connection may use: fail like an unreachable server.
        QTimer::singleShot(0, socket, [this, socket] { socketFailed(socket); });
        return;
    }
    QNetworkRequest request{QUrl(address)};
    request.setRawHeader("Client", kClientHeaderValue);
    socket->open(request);
}

void WebSocketUtility::WebSocketClose()
{
    // A reopen scheduled before the close must not bring the connection back for
    // whoever closed it.
    ++m_reopenGeneration;
    if (!m_socket)
        return;
    m_socket.reset();
    destoryHeartBeat();
}

void WebSocketUtility::dropSocket()
{
    m_socket.reset();
}

void WebSocketUtility::sendData(const QString& text)
{
    std::weak_ptr<WebSocketUtility*> alive = m_alive;
    m_sendQueue->async([alive, text] {
        Dispatch::dispatchMain([alive, text] {
            if (auto self = alive.lock())
                (*self)->sendNow(text);
        });
    });
}

void WebSocketUtility::sendNow(const QString& text)
{
    if (!m_socket) {
        spdlog::info("Task socket: no network connection");
        spdlog::info("Task socket: nothing was sent");
        return;
    }
    switch (socketReadyState()) {
    case Open:
        m_socket->sendTextMessage(text);
        return;
    case Connecting:
        // Tearing the connection down here would throw away every first connection:
        // the opening is announced, and the callers send their ids again then.
        spdlog::info("Task socket is still connecting; nothing was sent");
        return;
    default:
        spdlog::info("Task socket is closing or closed; connecting again");
        reConnect();
        return;
    }
}

void WebSocketUtility::reConnect()
{
    WebSocketClose();
    if (m_reconnectDelay > kMaxReconnectDelaySeconds)
        return;
    scheduleReopen();
}

void WebSocketUtility::scheduleReopen()
{
    const auto delay = std::chrono::milliseconds(qint64(m_reconnectDelay * 1000));
    std::weak_ptr<WebSocketUtility*> alive = m_alive;
    m_timers->singleShot(delay, [alive, generation = m_reopenGeneration] {
        auto self = alive.lock();
        if (!self)
            return;
        WebSocketUtility& utility = **self;
        if (generation != utility.m_reopenGeneration)
            return;  // closed since
        const int state = utility.socketReadyState();
        if (state == Connecting || state == Open)
            return;  // a newer connection is under way
        utility.dropSocket();
        utility.WebSocketOpenWithURLString(utility.m_urlString);
        spdlog::info("Task socket reconnects");
        utility.m_reconnectDelay = utility.m_reconnectDelay == 0 ? 2 : utility.m_reconnectDelay * 2;
    });
}

// ---------------------------------------------------------------- heartbeat

void WebSocketUtility::initHeartBeat()
{
    if (!Dispatch::isMainThread()) {
        std::weak_ptr<WebSocketUtility*> alive = m_alive;
        Dispatch::dispatchMain([alive] {
            if (auto self = alive.lock())
                (*self)->initHeartBeat();
        });
        return;
    }
    destoryHeartBeat();
    std::weak_ptr<WebSocketUtility*> alive = m_alive;
    m_heartbeat = m_timers->repeating(kHeartbeatInterval, [alive] {
        if (auto self = alive.lock())
            (*self)->sentheart();
    });
}

void WebSocketUtility::destoryHeartBeat()
{
    if (!Dispatch::isMainThread()) {
        std::weak_ptr<WebSocketUtility*> alive = m_alive;
        Dispatch::dispatchMain([alive] {
            if (auto self = alive.lock())
                (*self)->destoryHeartBeat();
        });
        return;
    }
    if (m_heartbeat && m_heartbeat->isValid())
        m_heartbeat->invalidate();
    m_heartbeat.reset();
}

bool WebSocketUtility::isHeartbeatRunning() const
{
    return m_heartbeat && m_heartbeat->isValid();
}

void WebSocketUtility::sentheart()
{
    // The heartbeat only keeps an open connection alive. A tick while a connection is
    // still being made (a slow handshake) or after a failure sends nothing and, unlike
    // a send of the caller's, never tears that connection down.
    std::weak_ptr<WebSocketUtility*> alive = m_alive;
    auto beat = [alive] {
        auto self = alive.lock();
        if (!self || (*self)->socketReadyState() != Open)
            return;
        // The opening restarted the heartbeat: a connection still open at a tick has
        // stayed up a whole period and counts as good.
        (*self)->m_reconnectDelay = 0;
        (*self)->m_socket->sendTextMessage(QString(""));
    };
    if (Dispatch::isMainThread())
        beat();
    else
        Dispatch::dispatchMain(beat);
}

void WebSocketUtility::ping()
{
    if (socketReadyState() == Open)
        m_socket->ping();
}

// ---------------------------------------------------------------- state

int WebSocketUtility::socketReadyState() const
{
    if (!m_socket)
        return Closed;
    switch (m_socket->state()) {
    case QAbstractSocket::ConnectedState:
        return Open;
    case QAbstractSocket::ClosingState:
        return Closing;
    case QAbstractSocket::UnconnectedState:
        return Closed;
    default:
        return Connecting;
    }
}

QWebSocket* WebSocketUtility::getSocket() const
{
    return m_socket.get();
}

// ---------------------------------------------------------------- events

void WebSocketUtility::socketOpened(QWebSocket* socket)
{
    socket->setProperty(kOpened, true);
    // The pause is not reset yet: a server (or proxy) that answers the handshake and
    // then drops the connection would otherwise be reconnected to at once, for ever.
    // The connection counts as good once it is still open a heartbeat period later.
    initHeartBeat();
    if (socket != m_socket.get())
        return;
    spdlog::info("Task socket opened");
    NotificationCenter::defaultCenter().postNotification(WebSocketDidOpenNote);
}

void WebSocketUtility::socketFailed(QWebSocket* socket)
{
    if (socket != m_socket.get())
        return;
    spdlog::warn("Task socket failed: {}", text(socket->errorString()));
    // The heartbeat goes on until the next open replaces it; its texts are dropped meanwhile.
    dropSocket();
    reConnect();
}

void WebSocketUtility::socketClosed(QWebSocket* socket)
{
    if (socket != m_socket.get())
        return;
    const int code = int(socket->closeCode());
    const bool clean = socket->closeCode() != QWebSocketProtocol::CloseCodeAbnormalDisconnection;
    spdlog::info("Task socket closed by the server: code {}, reason \"{}\", clean {}", code,
                 text(socket->closeReason()), clean);
    WebSocketClose();
    NotificationCenter::defaultCenter().postNotification(WebSocketDidCloseNote);
}

void WebSocketUtility::socketMessage(QWebSocket* socket, const QString& message)
{
    if (socket != m_socket.get())
        return;
    // A message proves nothing about the connection: a server may send one (an error, a
    // progress object) on each connection and drop it. Only the heartbeat resets the pause.
    spdlog::debug("Task socket message of {} characters", message.size());
    NotificationCenter::defaultCenter().postNotification(WebSocketDidReceiveMessageNote, nullptr, {},
                                                         QVariant(message));
}
