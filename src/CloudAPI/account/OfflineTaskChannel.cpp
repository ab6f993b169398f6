/*
 * Connects the shared task socket to one signed-in session's delegate. openConnectOfflineTask
 * registers three notification observers before it opens anything, and each observer's token is
 * kept in its own field, where 0 means not registered. Registering and removing are both
 * idempotent, so repeated opens and closes never stack or double-remove observers. Every open or
 * message event goes through report(), which checks again that the session is still signed in.
 * When it is not, report() closes the connection instead of reporting.
 */
#include "CloudAPI/account/OfflineTaskChannel.h"

#include "CloudAPI/BaseDrive.h"
#include "CloudAPI/account/WebSocketUtility.h"
#include "core/Endpoints.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kDidOpenType = QStringLiteral("offlineTaskDidOpen");
const QString kProgressType = QStringLiteral("offlineTaskProgressValue");

} // namespace

// Uses the process-wide utility; the two-argument form takes any other utility in its place.
OfflineTaskChannel::OfflineTaskChannel(std::weak_ptr<BaseDrive> session)
    : OfflineTaskChannel(std::move(session), WebSocketUtility::instance())
{
}

OfflineTaskChannel::OfflineTaskChannel(std::weak_ptr<BaseDrive> session, WebSocketUtility& socket)
    : m_session(std::move(session)), m_socket(socket)
{
}

// The observers' blocks capture `this`, so they must be removed before the channel goes. The
// connection itself is left to its other users.
OfflineTaskChannel::~OfflineTaskChannel()
{
    stopObserving(WebSocketUtility::WebSocketDidOpenNote);
    stopObserving(WebSocketUtility::WebSocketDidReceiveMessageNote);
    stopObserving(WebSocketUtility::WebSocketDidCloseNote);
}

QString OfflineTaskChannel::taskServerAddress()
{
    return Endpoints::taskServer();
}

// For example, the id a"b becomes {"id":"a\"b"}, with the quote escaped rather than closing the
// string.
QString OfflineTaskChannel::taskIDMessage(const QString& taskID)
{
    // Through the JSON writer, so that an id can never change the message's shape.
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("id"), taskID}}).toJson(QJsonDocument::Compact));
}

// wasListening must be read before observe() sets the open token. On a first call against an
// already open socket it is false, so the opening is reported once; a second call finds it true
// and reports nothing more.
void OfflineTaskChannel::openConnectOfflineTask()
{
    // Listening comes first and always: a connection may already be there (opened
    // before these listeners), and what it brings must still reach the session.
    const bool wasListening = isObserving(WebSocketUtility::WebSocketDidOpenNote);
    observe(WebSocketUtility::WebSocketDidOpenNote, [this](const Notification&) { WebSocketDidOpen(); });
    observe(WebSocketUtility::WebSocketDidReceiveMessageNote,
            [this](const Notification& note) { WebSocketDidReceiveMsg(note); });
    observe(WebSocketUtility::WebSocketDidCloseNote, [this](const Notification&) { WebSocketDidClose(); });
    // A connecting socket needs no new open, because its coming open notification now has a
    // listener. A closing one also returns here without a new open.
    if (m_socket.getSocket() && m_socket.socketReadyState() != WebSocketUtility::Closed) {
        // Its opening was announced to nobody: report it, so that the task ids are sent.
        if (!wasListening && m_socket.socketReadyState() == WebSocketUtility::Open)
            WebSocketDidOpen();
        return;
    }
    m_socket.WebSocketOpenWithURLString(taskServerAddress());
}

void OfflineTaskChannel::closeConnectOfflineTask()
{
    // Observers go first, so nothing the closing socket still posts reaches the session.
    stopObserving(WebSocketUtility::WebSocketDidOpenNote);
    stopObserving(WebSocketUtility::WebSocketDidReceiveMessageNote);
    stopObserving(WebSocketUtility::WebSocketDidCloseNote);
    m_socket.WebSocketClose();
}

void OfflineTaskChannel::sendMsgOfflineTaskID(const QString& taskID)
{
    // The text goes through the utility's send queue, which drops it while the socket is still
    // connecting. The later open report is what prompts the ids to be sent again.
    m_socket.sendData(taskIDMessage(taskID));
}

void OfflineTaskChannel::WebSocketDidOpen()
{
    report(QVariantMap{{QStringLiteral("DidOpen"), true}}, kDidOpenType);
}

void OfflineTaskChannel::WebSocketDidReceiveMsg(const Notification& notification)
{
    // A notification whose object is empty or not convertible to text is not reported.
    const QString message = notification.object.toString();
    if (message.isEmpty())
        return;
    report(QVariantMap{{QStringLiteral("taskProgressValue"), message}}, kProgressType);
}

void OfflineTaskChannel::WebSocketDidClose()
{
    // The open and message observers stay registered. The next openConnectOfflineTask therefore
    // sees wasListening as true and adds only the close observer again.
    stopObserving(WebSocketUtility::WebSocketDidCloseNote);
}

bool OfflineTaskChannel::isObserving(const QString& name) const
{
    if (name == WebSocketUtility::WebSocketDidOpenNote)
        return m_openToken != 0;
    if (name == WebSocketUtility::WebSocketDidReceiveMessageNote)
        return m_messageToken != 0;
    if (name == WebSocketUtility::WebSocketDidCloseNote)
        return m_closeToken != 0;
    return false;
}

void OfflineTaskChannel::observe(const QString& name, NotificationBlock block)
{
    // Any name that is neither the open nor the message note maps to the close token.
    NotificationCenter::Token* token = name == WebSocketUtility::WebSocketDidOpenNote            ? &m_openToken
                                       : name == WebSocketUtility::WebSocketDidReceiveMessageNote ? &m_messageToken
                                                                                                  : &m_closeToken;
    // An existing registration keeps its first block, so calling open twice does not deliver each
    // event twice.
    if (*token != 0)
        return;
    *token = NotificationCenter::defaultCenter().addObserver(name, std::move(block));
}

void OfflineTaskChannel::stopObserving(const QString& name)
{
    NotificationCenter::Token* token = name == WebSocketUtility::WebSocketDidOpenNote            ? &m_openToken
                                       : name == WebSocketUtility::WebSocketDidReceiveMessageNote ? &m_messageToken
                                                                                                  : &m_closeToken;
    if (*token == 0)
        return;
    NotificationCenter::defaultCenter().removeObserver(*token);
    *token = 0;
}

std::shared_ptr<BaseDrive> OfflineTaskChannel::signedInSession()
{
    // Locking fails once the session object is gone, which is handled like a sign-out.
    auto session = m_session.lock();
    if (session && session->isUserLogin())
        return session;
    // The user signed out (or the session is gone): the task connection goes with them.
    closeConnectOfflineTask();
    return nullptr;
}

void OfflineTaskChannel::report(const QVariantMap& reply, const QString& type)
{
    auto session = signedInSession();
    if (!session)
        return;
    // A session without a delegate swallows the report silently.
    if (auto target = session->delegate())
        target->driveAPIRequestWithSuccessWithType(session, reply, type);
}
