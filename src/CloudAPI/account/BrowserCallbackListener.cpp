/*
 * Runs a loopback TCP listener that waits for a browser page to post one message back, for either
 * the sign-in ("user") or the drive flow. waitFor opens the listener on demand and records a
 * pending wait with a ticket, a timer, the sign-in state and the page's origin; the listener
 * closes once no waits remain. Each accepted connection is buffered up to kMaxMessageBytes under
 * its own timer until an HTTP head and a balanced JSON object, or a bare object, is complete.
 * deliver then checks the Origin headers, parses the message, matches it to a pending wait by
 * action, required value, origin and state, removes that wait and calls m_messageHandler. Expired
 * waits call m_timeoutHandler instead.
 */
#include "CloudAPI/account/BrowserCallbackListener.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

// The buffer gathers bytes across readyRead signals, and the timer limits how long the connection
// may stay open without completing a message.
struct BrowserCallbackListener::Connection {
    QTcpSocket* socket = nullptr;  // child of the listener, deleted later
    QByteArray buffer;
    QTimer* timer = nullptr;  // child of the listener
};

namespace {

// Turns every JSON value into text, so the map holds only strings. 42.0 gives "42", 1.5 gives
// "1.5" and 1e20 gives "1e+20". Null or undefined gives an empty string, and arrays or objects
// give compact JSON.
QString textOf(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // The 9e15 bound stays below 2^53, where every integer a double holds is exact, so the
        // qint64 cast prints the true value.
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 9.0e15)
            return QString::number(qint64(number));
        return QString::number(number, 'g', 17);
    }
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default: return {};
    }
}

// A message is only usable with the value its flow needs.
bool isComplete(BrowserCallbackListener::Action action, const QVariantMap& message)
{
    // A sign-in message needs a non-empty "code", and a drive message needs a non-empty "id".
    const QString key = action == BrowserCallbackListener::Action::User ? QStringLiteral("code") : QStringLiteral("id");
    return !message.value(key).toString().isEmpty();
}

const QString kStateKey = QStringLiteral("state");

// A character of an HTTP token (a method), in ASCII whatever the locale.
bool isTokenChar(char c)
{
    // OR with 0x20 folds only the ASCII capitals onto a-z, so 'G' becomes 'g'. Other bytes,
    // including those above 0x7F, which are negative as char, stay outside that range.
    const char lower = char(c | 0x20);
    return (c >= '0' && c <= '9') || (lower >= 'a' && lower <= 'z') || QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

} // namespace

BrowserCallbackListener::BrowserCallbackListener(QObject* parent) : QObject(parent) {}

BrowserCallbackListener::~BrowserCallbackListener()
{
    // Waits still pending are dropped without calling either handler.
    cancelAll();
}

QString BrowserCallbackListener::actionWord(Action action)
{
    return action == Action::User ? QStringLiteral("user") : QStringLiteral("drive");
}

bool BrowserCallbackListener::isListening() const
{
    return m_server && m_server->isListening();
}

int BrowserCallbackListener::pendingCount(Action action) const
{
    int count = 0;
    for (const Pending& pending : m_pending)
        count += pending.action == action ? 1 : 0;
    return count;
}

// Returns 0 when the port cannot be opened. Only a sign-in keeps its state, and the page's origin
// is normalized by originOf so it can be compared with the Origin headers later.
quint64 BrowserCallbackListener::waitFor(Action expected, const QString& state, const QUrl& page)
{
    if (!ensureListening())
        return 0;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    // The timer is captured so that expire can find its wait; the timer is removed through
    // discard, never deleted at once.
    connect(timer, &QTimer::timeout, this, [this, timer] { expire(timer); });
    timer->start(m_waitTimeout);
    const quint64 ticket = m_nextTicket++;
    m_pending.push_back({expected, ticket, timer, expected == Action::User ? state : QString(), originOf(page)});
    return ticket;
}

// A ticket already delivered, expired or cancelled is ignored. Removing the last wait closes the
// listener.
void BrowserCallbackListener::cancelWait(quint64 ticket)
{
    auto it = std::find_if(m_pending.begin(), m_pending.end(),
                           [ticket](const Pending& pending) { return pending.ticket == ticket; });
    if (it == m_pending.end())
        return;
    discard(it->timer);
    m_pending.erase(it);
    stopListeningIfIdle();
}

void BrowserCallbackListener::discard(QTimer* timer)
{
    // A timer may be running its own signal here: delete it once that has returned.
    timer->stop();
    timer->deleteLater();
}

// Unlike stopListeningIfIdle, this closes everything even while waits are pending.
void BrowserCallbackListener::cancelAll()
{
    for (const Pending& pending : m_pending)
        discard(pending.timer);
    m_pending.clear();
    // dropConnection erases the front entry on each call, so the loop shrinks the list to empty;
    // iterating the list directly would be invalidated.
    while (!m_connections.empty())
        dropConnection(m_connections.front()->socket);
    if (m_server) {
        m_server->close();
        m_server->deleteLater();
        m_server = nullptr;
    }
}

// The server is created once and reused. If listening fails, it is deleted so that the next call
// tries again from scratch.
bool BrowserCallbackListener::ensureListening()
{
    if (isListening())
        return true;
    if (!m_server) {
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::newConnection, this, &BrowserCallbackListener::acceptConnections);
    }
    // Loopback only: nothing off this machine may reach the callback.
    if (!m_server->listen(QHostAddress::LocalHost, m_port)) {
        spdlog::warn("Browser callback: cannot listen on 127.0.0.1:{}: {}", m_port,
                     m_server->errorString().toStdString());
        m_server->deleteLater();
        m_server = nullptr;
        return false;
    }
    return true;
}

void BrowserCallbackListener::stopListeningIfIdle()
{
    if (!m_pending.empty())
        return;
    while (!m_connections.empty())
        dropConnection(m_connections.front()->socket);
    if (m_server) {
        m_server->close();
        m_server->deleteLater();
        m_server = nullptr;
    }
}

// Drains every queued connection. A socket that arrives while nothing is pending is aborted at
// once; the others get a timer that drops them after m_connectionTimeout.
void BrowserCallbackListener::acceptConnections()
{
    if (!m_server)
        return;
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        if (m_pending.empty()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->socket = socket;
        connection->timer = new QTimer(this);
        connection->timer->setSingleShot(true);
        connect(connection->timer, &QTimer::timeout, this, [this, socket] { dropConnection(socket); });
        connection->timer->start(m_connectionTimeout);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Bytes that arrived with the close still count.
            readFrom(socket);
            dropConnection(socket);
        });
        m_connections.push_back(std::move(connection));
        // Bytes buffered before the readyRead connection was made are read now rather than waiting
        // for more data.
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

// The read is capped at the room left, so the buffer never grows past kMaxMessageBytes. A full
// buffer with no complete message is dropped. Bytes after the message end are discarded, and no
// reply is written. The connection is dropped before deliver runs, so the handler never sees this
// socket.
void BrowserCallbackListener::readFrom(QTcpSocket* socket)
{
    auto it = std::find_if(m_connections.begin(), m_connections.end(),
                           [socket](const auto& connection) { return connection->socket == socket; });
    if (it == m_connections.end())
        return;
    Connection& connection = **it;
    const qint64 room = kMaxMessageBytes - connection.buffer.size();
    connection.buffer += socket->read(room);
    const qsizetype end = messageEnd(connection.buffer);
    if (end < 0) {
        if (connection.buffer.size() >= kMaxMessageBytes) {
            spdlog::warn("Browser callback: message longer than {} bytes refused", kMaxMessageBytes);
            dropConnection(socket);
        }
        return;
    }
    const QByteArray message = connection.buffer.left(end);
    dropConnection(socket);
    deliver(message);
}

// An unknown socket is a no-op, which makes repeated calls harmless. Disconnecting first keeps
// abort()'s disconnected signal from re-entering readFrom and this method.
void BrowserCallbackListener::dropConnection(QTcpSocket* socket)
{
    auto it = std::find_if(m_connections.begin(), m_connections.end(),
                           [socket](const auto& connection) { return connection->socket == socket; });
    if (it == m_connections.end())
        return;
    std::unique_ptr<Connection> connection = std::move(*it);
    m_connections.erase(it);
    discard(connection->timer);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void BrowserCallbackListener::deliver(const QByteArray& bytes)
{
    // messageEnd succeeds only when bodyStart is at least 0, so start is the body offset, or 0 for
    // a bare JSON message. In the bare case, the text before the first '{' is searched for
    // headers.
    const qsizetype start = std::max<qsizetype>(bodyStart(bytes), 0);
    const QStringList origins = originsNamedIn(bytes.left(start > 0 ? start : bytes.indexOf('{')));
    // Every Origin header must pass for at least one pending wait. A message with no Origin header
    // yields an empty list and passes.
    if (std::none_of(m_pending.begin(), m_pending.end(), [&](const Pending& pending) { return trusts(pending, origins); })) {
        spdlog::warn("Browser callback: a request from a page of another site refused");
        return;
    }
    const std::optional<QVariantMap> message = parseMessage(bytes.mid(start));
    if (!message) {
        spdlog::warn("Browser callback: unreadable message ignored");
        return;
    }
    const QString word = message->value(QStringLiteral("action")).toString();
    std::optional<Action> action;
    if (word == actionWord(Action::User))
        action = Action::User;
    else if (word == actionWord(Action::Drive))
        action = Action::Drive;
    // An action word other than "user" or "drive" finds no wait.
    const auto it = action ? takerOf(*action, *message, origins) : m_pending.end();
    if (it == m_pending.end()) {
        if (action == Action::User && message->contains(kStateKey))
            spdlog::warn("Browser callback: a sign-in message whose state no pending sign-in issued refused");
        else
            spdlog::warn("Browser callback: message that no pending flow expects ignored");
        return;
    }
    // Accepted because takerOf lets a sign-in message without a state match any sign-in wait that
    // passes the origin check.
    if (action == Action::User && !it->state.isEmpty() && !message->contains(kStateKey))
        spdlog::info("Browser callback: a sign-in message without a state taken (its page does not echo one)");
    // The wait is removed, and the listener may close, before the handler runs, so the handler can
    // call waitFor again.
    discard(it->timer);
    m_pending.erase(it);
    stopListeningIfIdle();
    if (m_messageHandler)
        m_messageHandler(*action, *message);
}

// The list keeps insertion order, so when two waits of the same action both qualify, the older one
// is taken.
std::list<BrowserCallbackListener::Pending>::iterator
BrowserCallbackListener::takerOf(Action action, const QVariantMap& message, const QStringList& origins)
{
    if (!isComplete(action, message))
        return m_pending.end();
    // Only a sign-in hands the page a state; a message that echoes one must echo its flow's.
    const bool carriesState = action == Action::User && message.contains(kStateKey);
    const QString state = message.value(kStateKey).toString();
    return std::find_if(m_pending.begin(), m_pending.end(), [&](const Pending& pending) {
        return pending.action == action && trusts(pending, origins) &&
               (!carriesState || (!pending.state.isEmpty() && pending.state == state));
    });
}

// The header name is matched without regard to case. "Origin: null" has no host and so gives an
// empty origin, which trusts() rejects. Repeated Origin headers are all collected.
QStringList BrowserCallbackListener::originsNamedIn(const QByteArray& head)
{
    // A browser names the page's site in "Origin"; one that names no site reads as empty.
    QStringList origins;
    for (const QByteArray& raw : head.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.toLower().startsWith("origin:"))
            origins << originOf(QUrl(QString::fromLatin1(line.mid(7).trimmed())));
    }
    return origins;
}

bool BrowserCallbackListener::trusts(const Pending& pending, const QStringList& origins) const
{
    // A request without an "Origin" is no page of another site.
    return std::all_of(origins.begin(), origins.end(), [&](const QString& origin) {
        // Both sides are normalized by originOf, so the case of the scheme or host and an implicit
        // or explicit default port do not matter.
        return !origin.isEmpty() && (origin == m_trustedOrigin || origin == pending.pageOrigin);
    });
}

QString BrowserCallbackListener::originOf(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    const int port = url.port(scheme == QLatin1String("https") ? 443 : 80);
    return QStringLiteral("%1://%2:%3").arg(scheme, url.host().toLower()).arg(port);
}

// A timer that belongs to no wait, because its wait was already delivered or cancelled, does
// nothing.
void BrowserCallbackListener::expire(QTimer* timer)
{
    auto it = std::find_if(m_pending.begin(), m_pending.end(),
                           [timer](const Pending& pending) { return pending.timer == timer; });
    if (it == m_pending.end())
        return;
    const Action action = it->action;
    discard(it->timer);
    m_pending.erase(it);
    stopListeningIfIdle();
    spdlog::info("Browser callback: wait for a \"{}\" message timed out", actionWord(action).toStdString());
    if (m_timeoutHandler)
        m_timeoutHandler(action);
}

// Returns 0 when the bytes do not begin with a token and a space (a bare JSON message, since '{'
// is no token character). It returns the offset after the first empty line for both LF-LF and
// CRLF-CRLF endings, and -1 while that line has not arrived. For "POST / HTTP/1.1\r\n\r\n{...}",
// it returns the index of the '{'.
qsizetype BrowserCallbackListener::bodyStart(const QByteArray& bytes)
{
    // A request begins with its method, a token, and a blank (after any empty lines); an
    // unfinished first line that does so is already a request, whose address is no
    // message however long it grows.
    qsizetype lineStart = 0;
    while (lineStart < bytes.size() && (bytes.at(lineStart) == '\r' || bytes.at(lineStart) == '\n'))
        ++lineStart;
    qsizetype methodEnd = lineStart;
    while (methodEnd < bytes.size() && isTokenChar(bytes.at(methodEnd)))
        ++methodEnd;
    if (methodEnd == lineStart || bytes.mid(methodEnd, 1) != " ")
        return 0;
    // The head of an HTTP request ends at its first empty line.
    for (qsizetype end = bytes.indexOf('\n', lineStart); end >= 0; end = bytes.indexOf('\n', end + 1)) {
        if (bytes.mid(end + 1, 1) == "\n")
            return end + 2;
        if (bytes.mid(end + 1, 2) == "\r\n")
            return end + 3;
    }
    return -1;
}

// Counts braces from the first '{' after the head, skipping braces inside strings and honouring
// backslash escapes. For {"a":"}"}, only the last '}' closes the object. It returns -1 until the
// head and the whole object have arrived.
qsizetype BrowserCallbackListener::messageEnd(const QByteArray& bytes)
{
    const qsizetype body = bodyStart(bytes);
    const qsizetype start = body < 0 ? -1 : bytes.indexOf('{', body);
    if (start < 0)
        return -1;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (qsizetype i = start; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '{')
            ++depth;
        else if (c == '}' && --depth == 0)
            return i + 1;
    }
    return -1;
}

// Invalid UTF-8 is refused outright. Strict JSON is tried first, and a valid object without
// "action" is refused with no fallback. Text that is not a JSON object falls back to the loose
// parser.
std::optional<QVariantMap> BrowserCallbackListener::parseMessage(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;

    const qsizetype start = bytes.indexOf('{');
    if (start >= 0) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(bytes.mid(start), &error);
        if (error.error == QJsonParseError::NoError && document.isObject()) {
            const QJsonObject object = document.object();
            if (!object.contains(QStringLiteral("action")))
                return std::nullopt;
            QVariantMap map;
            for (auto it = object.begin(); it != object.end(); ++it)
                map.insert(it.key(), textOf(it.value()));
            return map;
        }
    }
    return parseStringToDictionary(text);
}

// Takes the text after the last '{', drops every '}', splits on ',' then ':', and strips quotes.
// Spaces are kept, and a value keeps only the text before its own first colon. An empty pair, such
// as one from a trailing comma, or a pair without ':' makes the whole parse fail and sets
// *malformed.
std::optional<QVariantMap> BrowserCallbackListener::parseStringToDictionary(const QString& text, bool* malformed)
{
    if (malformed)
        *malformed = false;
    if (!text.contains(QLatin1String("action")))
        return std::nullopt;
    QString piece = text.split(QLatin1Char('{')).last();
    piece.remove(QLatin1Char('}'));
    QVariantMap map;
    for (const QString& pair : piece.split(QLatin1Char(','))) {
        const QStringList parts = pair.split(QLatin1Char(':'));
        if (pair.isEmpty() || parts.size() < 2) {
            if (malformed)
                *malformed = true;
            return std::nullopt;
        }
        QString key = parts.at(0);
        QString value = parts.at(1);
        map.insert(key.remove(QLatin1Char('"')), value.remove(QLatin1Char('"')));
    }
    return map;
}
