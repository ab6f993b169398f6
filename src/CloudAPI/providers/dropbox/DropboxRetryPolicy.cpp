/*
 * Tells the retry engine whether a Dropbox reply is a busy-with-writes refusal that may be sent
 * again, and hands out a single shared instance of the policy.
 */
#include "CloudAPI/providers/dropbox/DropboxRetryPolicy.h"

#include <QJsonDocument>
#include <QJsonObject>

std::shared_ptr<const DropboxRetryPolicy> DropboxRetryPolicy::shared()
{
    // A function-local static is built once, so every caller gets the same instance.
    static const auto policy = std::make_shared<const DropboxRetryPolicy>();
    return policy;
}

bool DropboxRetryPolicy::isTransient(const HTTPURLResponse& response, const QByteArray& body) const
{
    // Any other status is never retried, and its body is not parsed.
    if (response.statusCode != 409 && response.statusCode != 429)
        return false;
    // Read on the network thread before the engine parses the reply for its callbacks.
    const QJsonObject error = QJsonDocument::fromJson(body).object().value(QStringLiteral("error")).toObject();
    const QJsonObject reason = error.value(QStringLiteral("reason")).toObject();
    // A body that is not JSON, or lacks one of the keys, yields empty objects and an empty tag, so
    // the answer is false.
    return reason.value(QStringLiteral(".tag")).toString() == QLatin1String("too_many_write_operations");
}
