#pragma once
// Collects the developer-console lines (qDebug, qWarning and Qt's own) while alive.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>

class MessageCapture {
public:
    MessageCapture()
    {
        std::lock_guard guard(s_lock);
        s_lines.clear();
        m_previous = qInstallMessageHandler(&MessageCapture::handler);
    }
    ~MessageCapture() { qInstallMessageHandler(m_previous); }
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    static QStringList lines()
    {
        std::lock_guard guard(s_lock);
        return s_lines;
    }
    // The lines that hold the text.
    static QStringList linesWith(const QString& text) { return lines().filter(text); }

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        std::lock_guard guard(s_lock);
        s_lines.append(text);
    }
    static inline std::mutex s_lock;
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};
