#pragma once
// What the account-server emulators share: JSON bodies in and out, the server's
// field-error shape and random tokens.

#include <httplib.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRandomGenerator>
#include <QString>

#include <string>

namespace fakecloud::emulatorjson {

inline QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

inline std::string s(const QString& text)
{
    return text.toStdString();
}

// Tokens, codes and ids that the emulator hands out: from the system's random source,
// since a running demonstration serves them to whatever can reach its port.
inline std::string randomHex(size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string out(length, '0');
    for (char& c : out)
        c = digits[QRandomGenerator::system()->bounded(16)];
    return out;
}

// A JSON object as the reply body.
inline void reply(httplib::Response& res, int status, const QJsonObject& body)
{
    res.status = status;
    res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
}

inline void replyArray(httplib::Response& res, int status, const QJsonArray& body)
{
    res.status = status;
    res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
}

// {"errors": {field: [message]}}
inline void fieldError(httplib::Response& res, int status, const std::string& field, const std::string& message)
{
    reply(res, status, QJsonObject{{"errors", QJsonObject{{q(field), QJsonArray{q(message)}}}}});
}

// The request body as a JSON object; anything else is an empty one.
inline QJsonObject jsonBody(const httplib::Request& req)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(req.body));
    return document.isObject() ? document.object() : QJsonObject();
}

} // namespace fakecloud::emulatorjson
