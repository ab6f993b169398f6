#pragma once
// The signed-in session's side of the task WebSocket: opens the task connection,
// asks for the progress of a task by sending {"id": <task id>}, and turns the
// socket's notifications into success reports to the session's delegate (the hub):
//   opened   -> {"DidOpen": true}, type "offlineTaskDidOpen"
//   message  -> {"taskProgressValue": <text>}, type "offlineTaskProgressValue"
// A server close only ends the close observation; the next open registers it again.
//
// The session owns one channel and forwards openConnectOfflineTask,
// closeConnectOfflineTask and sendMsgOfflineTaskID to it. The connection belongs to
// the signed-in user: sign-out closes it (closeConnectOfflineTask), and an event
// that reaches a session no longer signed in closes it too instead of being reported.
// Main thread only.

#include "platform/NotificationCenter.h"

#include <QString>

#include <memory>

class BaseDrive;
class WebSocketUtility;

class OfflineTaskChannel {
public:
    // `session` is the signed-in session whose delegate receives the reports.
    explicit OfflineTaskChannel(std::weak_ptr<BaseDrive> session);
    OfflineTaskChannel(std::weak_ptr<BaseDrive> session, WebSocketUtility& socket);
    ~OfflineTaskChannel();
    OfflineTaskChannel(const OfflineTaskChannel&) = delete;
    OfflineTaskChannel& operator=(const OfflineTaskChannel&) = delete;

    // Listens to the task connection and opens it unless one exists that is not
    // closed; one already open that this channel was not listening to is reported as
    // opened.
    void openConnectOfflineTask();
    // Stops observing and closes the connection (a scheduled reopen included).
    void closeConnectOfflineTask();
    // Sends {"id": taskID} as compact JSON.
    void sendMsgOfflineTaskID(const QString& taskID);

    // The observers' handlers.
    void WebSocketDidOpen();
    void WebSocketDidReceiveMsg(const Notification& notification);
    void WebSocketDidClose();

    // The address opened: the task server's entry of the endpoints table.
    static QString taskServerAddress();
    // The text sent for one task.
    static QString taskIDMessage(const QString& taskID);

    bool isObserving(const QString& name) const;

private:
    void observe(const QString& name, NotificationBlock block);
    void stopObserving(const QString& name);
    // The session when it is still signed in; otherwise the connection is closed.
    std::shared_ptr<BaseDrive> signedInSession();
    void report(const QVariantMap& reply, const QString& type);

    std::weak_ptr<BaseDrive> m_session;
    WebSocketUtility& m_socket;
    NotificationCenter::Token m_openToken = 0;
    NotificationCenter::Token m_messageToken = 0;
    NotificationCenter::Token m_closeToken = 0;
};
