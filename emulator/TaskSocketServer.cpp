#include "emulator/TaskSocketServer.h"

#include "emulator/SelfSignedCert.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

namespace fakecloud {

TaskSocketServer::TaskSocketServer() : TaskSocketServer(Options{}) {}

TaskSocketServer::TaskSocketServer(Options options) : m_options(options), m_context(std::make_unique<QObject>())
{
    m_server = std::make_unique<QWebSocketServer>(
        QStringLiteral("task"), options.secure ? QWebSocketServer::SecureMode : QWebSocketServer::NonSecureMode);
    if (options.secure) {
        const PemPair pair = makeSelfSignedCertificate();
        m_certificate = QSslCertificate(QByteArray::fromStdString(pair.certPem), QSsl::Pem);
        m_keyPem = QByteArray::fromStdString(pair.keyPem);
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setLocalCertificate(m_certificate);
        ssl.setPrivateKey(QSslKey(m_keyPem, QSsl::Rsa, QSsl::Pem));
        ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server->setSslConfiguration(ssl);
    }
    QObject::connect(m_server.get(), &QWebSocketServer::newConnection, m_context.get(), [this] { accepted(); });
}

TaskSocketServer::~TaskSocketServer()
{
    m_context.reset();
    for (QWebSocket* client : std::as_const(m_clients)) {
        QObject::disconnect(client, nullptr, nullptr, nullptr);
        client->abort();
        delete client;
    }
    m_clients.clear();
    m_server->close();
}

bool TaskSocketServer::listen(quint16 port)
{
    if (m_server->isListening())
        return true;
    if (!m_server->listen(QHostAddress::LocalHost, port ? port : m_port))
        return false;
    m_port = m_server->serverPort();
    return true;
}

QString TaskSocketServer::url() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(m_options.secure ? "wss" : "ws").arg(m_port);
}

QSslCertificate TaskSocketServer::certificate() const
{
    return m_certificate;
}

void TaskSocketServer::refuseConnections()
{
    m_server->close();
}

bool TaskSocketServer::isListening() const
{
    return m_server->isListening();
}

void TaskSocketServer::delayHandshakes(std::chrono::milliseconds delay)
{
    m_server->pauseAccepting();
    QWebSocketServer* server = m_server.get();
    QTimer::singleShot(delay, m_context.get(), [server] { server->resumeAccepting(); });
}

int TaskSocketServer::openClients() const
{
    int count = 0;
    for (QWebSocket* client : m_clients) {
        if (client->state() == QAbstractSocket::ConnectedState)
            ++count;
    }
    return count;
}

void TaskSocketServer::accepted()
{
    while (QWebSocket* client = m_server->nextPendingConnection()) {
        ++m_handshakes;
        const QString header = QString::fromLatin1(client->request().rawHeader("Client"));
        m_clientHeaders.append(header);
        m_clients.append(client);
        QObject::connect(client, &QWebSocket::disconnected, m_context.get(), [this, client] {
            m_clients.removeAll(client);
            client->deleteLater();
        });
        if (header != QLatin1String(kExpectedClient)) {
            ++m_rejected;
            client->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unknown client"));
            continue;
        }
        if (!m_greeting.isEmpty())
            client->sendTextMessage(m_greeting);
        if (m_dropAfterHandshake) {
            // The handshake's answer (and the greeting) goes out first, so that the
            // client sees an opening.
            client->flush();
            client->abort();
            continue;
        }
        QObject::connect(client, &QWebSocket::textMessageReceived, m_context.get(), [this](const QString& text) {
            m_messages.append(text);
            if (text.isEmpty()) {
                ++m_heartbeats;
                return;
            }
            const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
            if (document.isObject() && document.object().contains(QStringLiteral("id"))) {
                const QJsonValue id = document.object().value(QStringLiteral("id"));
                m_ids.append(id.isString() ? id.toString() : QString::number(id.toDouble()));
            }
        });
    }
}

void TaskSocketServer::pushProgress(const QJsonObject& message)
{
    pushText(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void TaskSocketServer::pushText(const QString& text)
{
    for (QWebSocket* client : std::as_const(m_clients)) {
        if (client->state() == QAbstractSocket::ConnectedState)
            client->sendTextMessage(text);
    }
}

void TaskSocketServer::closeClients(int code, const QString& reason)
{
    for (QWebSocket* client : QList<QWebSocket*>(m_clients))
        client->close(QWebSocketProtocol::CloseCode(code), reason);
}

void TaskSocketServer::dropClients()
{
    for (QWebSocket* client : QList<QWebSocket*>(m_clients))
        client->abort();
}

} // namespace fakecloud
