/*
 * Turns a finished drive request into a DriveResponseCode and writes an error text into the
 * request's userInfo under "errorMessage", which errorMessage() and failureResponse() later read
 * back. Two classifiers share that contract. One serves requests that reached their success
 * callback and mostly sorts server errors and the "errors" object. The other serves the failure
 * callback and also reads provider-specific "error", "reason", ".tag" and "code" members. The
 * notify functions post application-wide notifications through NotificationCenter, and the batch
 * functions run a drive-supplied classifier from BatchHooks on one request of a BatchRequest, fire
 * the hooks the result calls for, then call success or fail once.
 */
#include "CloudAPI/DriveResponseClassifier.h"

#include "CloudAPI/BaseRequest.h"
#include "CloudAPI/BatchRequest.h"
#include "platform/NotificationCenter.h"
#include "core/VariantShape.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantList>
#include <QVariantMap>

#include <spdlog/spdlog.h>

namespace {

using VariantShape::isList;
using VariantShape::isMap;

// Key under which every classifier path stores its text in userInfo; errorMessage() reads the same
// key, so both uses must stay equal.
const QString kErrorMessage = QStringLiteral("errorMessage");
// Fallback message stored whenever the reply offers no readable text of its own.
const QString kErrorUnknown = QStringLiteral("errorUnknown");
const QString kMessage = QStringLiteral("message");

// True only for a QString variant; the catch-all at the end of the "error" handling uses it to
// accept a bare text error such as {"error":"denied"}.
bool isText(const QVariant& value)
{
    return value.metaType().id() == QMetaType::QString;
}

// The body's JSON object; a body that is not a JSON object has no members.
QVariantMap jsonObject(const QByteArray& data)
{
    // An empty body skips the parser; a body that fails to parse or parses to an array also yields
    // an empty map, so callers can test members without checking parse errors.
    if (data.isEmpty())
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(data);
    return document.isObject() ? document.object().toVariantMap() : QVariantMap();
}

// The first element of a non-empty list, or nothing.
std::optional<QVariant> firstElement(const QVariant& value)
{
    // Used for the server's field-error lists, where only the first message of each field is kept,
    // e.g. {"name":["taken","too short"]} gives "taken".
    if (!isList(value))
        return std::nullopt;
    const QVariantList list = value.toList();
    if (list.isEmpty())
        return std::nullopt;
    return list.first();
}

// A non-map, a missing key, an invalid value and a JSON null all give the fallback, so
// {"message":null} yields the fallback rather than an empty text.
QVariant memberOr(const QVariant& object, const QString& key, const QVariant& fallback)
{
    if (!isMap(object))
        return fallback;
    const QVariantMap map = object.toMap();
    const auto it = map.find(key);
    if (it == map.end() || !it->isValid() || it->metaType().id() == QMetaType::Nullptr)
        return fallback;
    return *it;
}

// Hands setUserInfo a one-entry map; paths that need more keys, such as statusCode, build their
// own map instead.
void setErrorMessage(BaseRequest& request, const QVariant& message)
{
    request.setUserInfo({{kErrorMessage, message}});
}

// A reply cut short by the transport (its status line arrived, its body did not) is
// never a success, whatever its status says.
bool transportFailed(const BaseRequest& request)
{
    // Only errors of the URL domain count, so another kind of error attached to a 2xx reply does
    // not turn it into a failure here.
    return request.error() && request.error()->domain() == TransportError::URLErrorDomain;
}

bool isServerError(int status)
{
    return status == 500 || status == 502 || status == 504;
}

// Callers reach this only after isServerError, so the default branch stands for 504. Status 500
// reads "500 Server Error" on the failure path and "500 Internal Server Error" on the success
// path.
QString serverErrorText(int status, bool failurePath)
{
    switch (status) {
    case 500: return failurePath ? QStringLiteral("500 Server Error") : QStringLiteral("500 Internal Server Error");
    case 502: return QStringLiteral("502 Bad Gateway");
    default: return QStringLiteral("504 Gateway Time-out");
    }
}

} // namespace

// Order matters: a 2xx from a completed exchange wins first, then 500/502/504, then whatever body
// arrived, and only a request with no body falls back to the transport error's description.
DriveResponseCode DriveResponseClassifier::checkResponseTypeWithSuccess(BaseRequest& request)
{
    const int status = request.responseStatusCode();
    const QByteArray data = request.responseData();

    if (status >= 200 && status <= 299 && !transportFailed(request)) {
        const QVariantMap json = jsonObject(data);
        // A successful reply with a "url" member passes it on as userInfo["bindURL"]; no
        // errorMessage is written in that case.
        if (json.contains(QStringLiteral("url")))
            request.setUserInfo({{QStringLiteral("bindURL"), json.value(QStringLiteral("url"))}});
        return DriveResponseCode::Success;
    }
    if (isServerError(status)) {
        setErrorMessage(request, serverErrorText(status, false));
        return DriveResponseCode::ServerError;
    }

    // Null rather than empty is tested here, so an empty body that is not null enters this branch
    // and ends as Failed with errorUnknown instead of reaching the transport error below.
    if (!data.isNull()) {
        const QVariantMap json = jsonObject(data);
        if (json.contains(QStringLiteral("errors"))) {
            const QVariant errors = json.value(QStringLiteral("errors"));
            // An "errors" member that is not an object, e.g. a list, gives Failed with
            // errorUnknown.
            if (!isMap(errors)) {
                setErrorMessage(request, kErrorUnknown);
                return DriveResponseCode::Failed;
            }
            const QVariantMap fields = errors.toMap();
            // Each field whose value is a non-empty list writes its first entry in turn, so with
            // {"errors":{"email":["bad"],"name":["taken"]}} the last write is "taken", from the
            // key QMap orders last; fields with empty lists write nothing.
            for (auto it = fields.begin(); it != fields.end(); ++it) {
                if (const auto first = firstElement(it.value()))
                    setErrorMessage(request, *first);
            }
            return DriveResponseCode::FieldErrors;
        }
        // An "error" member means a refused token only with status 401 or 462, and its "message"
        // is used when "error" is an object that has one; any other status falls through to the
        // generic failure below.
        if (json.contains(QStringLiteral("error")) && (status == 401 || status == 462)) {
            setErrorMessage(request, memberOr(json.value(QStringLiteral("error")), kMessage, kErrorUnknown));
            return DriveResponseCode::TokenInvalid;
        }
        setErrorMessage(request, kErrorUnknown);
        return DriveResponseCode::Failed;
    }

    const auto& error = request.error();
    // Reached only without a body; an error whose description is empty counts as no error.
    if (error && !error->localizedDescription().isEmpty()) {
        setErrorMessage(request, error->localizedDescription());
        switch (error->code()) {
        case TransportError::NotConnectedToInternet: return DriveResponseCode::NotConnected;
        case TransportError::TimedOut:
        case TransportError::NetworkConnectionLost: return DriveResponseCode::TimedOut;
        default: return DriveResponseCode::Failed;
        }
    }
    setErrorMessage(request, kErrorUnknown);
    return DriveResponseCode::Failed;
}

// Checks 421, the server errors and 507 before reading the body, so those statuses get the same
// code whatever body they carry; the body only changes their message.
DriveResponseCode DriveResponseClassifier::checkResponseTypeWithFailed(BaseRequest& request)
{
    const int status = request.responseStatusCode();
    const QByteArray data = request.responseData();

    if (status >= 200 && status <= 299 && !transportFailed(request))
        return DriveResponseCode::Success;
    if (status == 421) {
        setErrorMessage(request, QStringLiteral("421 Invalid status code"));
        return DriveResponseCode::MisdirectedRequest;
    }
    if (isServerError(status)) {
        // A JSON "message" overrides the fixed text, e.g. a 502 with {"message":"busy"} stores
        // "busy".
        setErrorMessage(request, memberOr(jsonObject(data), kMessage, serverErrorText(status, true)));
        return DriveResponseCode::ServerError;
    }
    if (status == 507) {
        const QVariantMap json = jsonObject(data);
        const QString fallback = QStringLiteral("Insufficient Storage");
        // Example: {"error":{"message":"Quota full"}} stores "Quota full"; an "error" without a
        // usable message, or no "error" at all, stores "Insufficient Storage".
        setErrorMessage(request, json.contains(QStringLiteral("error"))
                                     ? memberOr(json.value(QStringLiteral("error")), kMessage, fallback)
                                     : QVariant(fallback));
        return DriveResponseCode::StorageQuotaExceeded;
    }

    if (!data.isEmpty()) {
        const QVariantMap json = jsonObject(data);
        // Any 401 with a body is a refused token; this return writes no errorMessage, so userInfo
        // keeps whatever it held before.
        if (status == 401)
            return DriveResponseCode::TokenInvalid;

        if (json.contains(QStringLiteral("errors"))) {
            const QVariant errors = json.value(QStringLiteral("errors"));
            if (!isMap(errors)) {
                setErrorMessage(request, kErrorUnknown);
                return DriveResponseCode::Failed;
            }
            const QVariantMap fields = errors.toMap();
            for (auto it = fields.begin(); it != fields.end(); ++it) {
                // Unlike the success path, each write also carries the HTTP status under
                // "statusCode", which batchRequestFailed hands to its fail callback inside the
                // userInfo JSON.
                if (const auto first = firstElement(it.value()))
                    request.setUserInfo({{QStringLiteral("statusCode"), status}, {kErrorMessage, *first}});
            }
            // Field errors are read by status: 462 as a refused token, 402 as a second-step code
            // request, anything else as plain field errors.
            if (status == 462)
                return DriveResponseCode::TokenInvalid;
            if (status == 402)
                return DriveResponseCode::TwoStepCodeRequired;
            return DriveResponseCode::FieldErrors;
        }

        if (json.contains(QStringLiteral("error"))) {
            const QVariant error = json.value(QStringLiteral("error"));
            // Example: 403 with
            // {"error":{"errors":[{"reason":"storageQuotaExceeded","message":"Full"}]}} gives
            // StorageQuotaExceeded with "Full"; any other reason becomes the message of a plain
            // failure.
            if (status == 403) {
                const auto first = firstElement(memberOr(error, QStringLiteral("errors"), {}));
                if (!first) {
                    setErrorMessage(request, kErrorUnknown);
                    return DriveResponseCode::Failed;
                }
                const QVariant reason = memberOr(*first, QStringLiteral("reason"), {});
                // A first entry without "reason" gives Failed and leaves errorMessage unwritten.
                if (!reason.isValid())
                    return DriveResponseCode::Failed;
                if (reason.toString() == QLatin1String("storageQuotaExceeded")) {
                    setErrorMessage(request, memberOr(*first, kMessage, kErrorUnknown));
                    return DriveResponseCode::StorageQuotaExceeded;
                }
                setErrorMessage(request, reason);
                return DriveResponseCode::Failed;
            }
            // Example: 409 with {"error":{"reason":{".tag":"conflict"}}} stores "conflict" and
            // fails; with {"error":{".tag":"insufficient_quota"}} the quota code is returned
            // instead.
            if (status == 409 || status == 429) {
                const QVariant reason = memberOr(error, QStringLiteral("reason"), {});
                if (reason.isValid()) {
                    const QVariant tag = memberOr(reason, QStringLiteral(".tag"), {});
                    // Every tag here is a failure, "too_many_write_operations" included: the
                    // engine has already sent such a request again, and it still was refused.
                    setErrorMessage(request, tag.isValid() ? tag : QVariant(kErrorUnknown));
                    return DriveResponseCode::Failed;
                }
                const QVariant tag = memberOr(error, QStringLiteral(".tag"), {});
                if (tag.isValid()) {
                    setErrorMessage(request, tag);
                    return tag.toString() == QLatin1String("insufficient_quota")
                               ? DriveResponseCode::StorageQuotaExceeded
                               : DriveResponseCode::Failed;
                }
                setErrorMessage(request, memberOr(error, kMessage, kErrorUnknown));
                return DriveResponseCode::Failed;
            }
            if (status == 462) {
                setErrorMessage(request, memberOr(error, kMessage, kErrorUnknown));
                return DriveResponseCode::TokenInvalid;
            }
            // Generic case: an object gives its "message", a bare string is used whole, and any
            // other shape leaves errorMessage unwritten.
            if (isMap(error))
                setErrorMessage(request, memberOr(error, kMessage, kErrorUnknown));
            else if (isText(error))
                setErrorMessage(request, error);
            return DriveResponseCode::Failed;
        }

        // Only 403 looks at the code's value: {"code":"storage_limit_exceeded","message":"Full"}
        // gives StorageQuotaExceeded with "Full", while any other code at 403 becomes the message
        // itself.
        if (json.contains(QStringLiteral("code"))) {
            const QString code = json.value(QStringLiteral("code")).toString();
            if (status == 403) {
                if (code == QLatin1String("storage_limit_exceeded")) {
                    setErrorMessage(request, memberOr(json, kMessage, kErrorUnknown));
                    return DriveResponseCode::StorageQuotaExceeded;
                }
                setErrorMessage(request, code);
                return DriveResponseCode::Failed;
            }
            // Outside 403 the code's value is dropped and only a top-level "message", if present,
            // is stored.
            if (json.contains(kMessage))
                setErrorMessage(request, json.value(kMessage));
            return DriveResponseCode::Failed;
        }

        // A body with none of the known members, including one that is not a JSON object, uses a
        // top-level "message" or errorUnknown.
        setErrorMessage(request, memberOr(json, kMessage, kErrorUnknown));
        return DriveResponseCode::Failed;
    }

    const auto& error = request.error();
    if (error && !error->localizedDescription().isEmpty()) {
        const QString description = error->localizedDescription();
        // Without a body, 401 and 462 are decided by status alone and take the transport
        // description as their message.
        if (status == 401 || status == 462) {
            setErrorMessage(request, description);
            return DriveResponseCode::TokenInvalid;
        }
        switch (error->code()) {
        case TransportError::TimedOut:
        case TransportError::NetworkConnectionLost:
            setErrorMessage(request, description);
            return DriveResponseCode::TimedOut;
        case TransportError::NotConnectedToInternet:
            setErrorMessage(request, description);
            return DriveResponseCode::NotConnected;
        default:
            // Other transport errors are prefixed, so a description "X" is stored as "http X".
            setErrorMessage(request, QStringLiteral("http %1").arg(description));
            return DriveResponseCode::Failed;
        }
    }
    setErrorMessage(request, kErrorUnknown);
    return DriveResponseCode::Failed;
}

void DriveResponseClassifier::responseStorageQuotaExceededWithNotify(const void* drive, const QString& serviceWord)
{
    QVariantMap userInfo;
    // An empty service word posts the notification with an empty userInfo map rather than an entry
    // holding empty text.
    if (!serviceWord.isEmpty())
        userInfo.insert(DriveNotification::StorageQuotaExceededKey, serviceWord);
    NotificationCenter::defaultCenter().postNotification(DriveNotification::StorageQuotaExceeded, drive, userInfo);
}

void DriveResponseClassifier::responseTokenInvalidWithNotify(const void* drive)
{
    NotificationCenter::defaultCenter().postNotification(
        DriveNotification::RefreshTokenInvalid, drive,
        {{DriveNotification::RefreshTokenInvalidKey,
          QStringLiteral("The cloud refused the drive's access token; the drive has to be linked again.")}});
}

void DriveResponseClassifier::responseUserTokenInvalidWithNotify(const void* drive)
{
    NotificationCenter::defaultCenter().postNotification(
        DriveNotification::UserTokenInvalid, drive,
        {{DriveNotification::UserTokenInvalidKey,
          QStringLiteral("The account server refused the sign-in token; the user has to sign in again.")}});
}

// Maps and lists, which come straight from server JSON, become compact JSON text; a missing entry
// gives a null QString.
QString DriveResponseClassifier::errorMessage(const BaseRequest& request)
{
    const QVariant message = request.userInfo().value(kErrorMessage);
    if (!message.isValid())
        return {};
    if (isMap(message) || isList(message))
        return QString::fromUtf8(QJsonDocument::fromVariant(message).toJson(QJsonDocument::Compact));
    return message.toString();
}

std::shared_ptr<DriveAPIResponse> DriveResponseClassifier::failureResponse(const BaseRequest& request,
                                                                           DriveResponseCode code)
{
    // The message goes in as bytes, so DriveAPIResponse parses it as JSON when it can and
    // otherwise keeps it as text.
    return DriveAPIResponse::initWithResponseData(errorMessage(request).toUtf8(), code,
                                                  request.responseStatusCode());
}

void DriveResponseClassifier::batchRequestSucceeded(const BatchRequest& batch, const BatchHooks& hooks,
                                                    const DriveAPICallback& success, const DriveAPICallback& fail)
{
    const auto& requests = batch.requestArray();
    // An empty batch calls neither callback.
    if (requests.empty())
        return;
    BaseRequest& last = *requests.back();
    // The drive's own success classifier, possibly a provider's replacement, judges only the last
    // request.
    const DriveResponseCode code = hooks.checkResponseTypeWithSuccess(last);
    if (code == DriveResponseCode::Success) {
        if (success) {
            // The reply as the engine parsed it, so it is not parsed a second time.
            const QVariant json = last.responseJSONObject();
            // A parsed object or array is passed as is; any other shape falls back to the raw
            // bytes, which DriveAPIResponse then parses itself.
            const bool parsed = VariantShape::isMap(json) || VariantShape::isList(json);
            success(DriveAPIResponse::initWithResponseData(parsed ? json : QVariant(last.responseData()), code,
                                                           last.responseStatusCode()));
        }
        return;
    }
    // A full storage is broadcast, and the caller still hears the batch's end.
    if (code == DriveResponseCode::StorageQuotaExceeded && hooks.responseStorageQuotaExceededWithNotify)
        hooks.responseStorageQuotaExceededWithNotify();
    if (fail)
        fail(failureResponse(last, code));
}

void DriveResponseClassifier::batchRequestFailed(const BatchRequest& batch, const BatchHooks& hooks,
                                                 const DriveAPICallback& success, const DriveAPICallback& fail)
{
    // Without a failedRequest neither callback is called.
    const auto failed = batch.failedRequest();
    if (!failed)
        return;
    // Unlike the success path, a Success here passes responseJSONObject straight through, whatever
    // its shape.
    const DriveResponseCode code = hooks.checkResponseTypeWithFailed(*failed);
    if (code == DriveResponseCode::Success) {
        if (success)
            success(DriveAPIResponse::initWithResponseData(failed->responseJSONObject(), code,
                                                           failed->responseStatusCode()));
        return;
    }
    if (code == DriveResponseCode::StorageQuotaExceeded && hooks.responseStorageQuotaExceededWithNotify)
        hooks.responseStorageQuotaExceededWithNotify();
    // Only this failure path broadcasts a refused token; batchRequestSucceeded never does.
    if (code == DriveResponseCode::TokenInvalid && hooks.responseTokenInvalidWithNotify)
        hooks.responseTokenInvalidWithNotify();
    // The code is logged as its number, e.g. 16 for Failed.
    spdlog::warn("Batch request failed ({}): {}", int(code), errorMessage(*failed).toStdString());
    if (fail) {
        // The fail callback gets the failed request's whole userInfo as indented JSON bytes, so
        // keys such as statusCode travel with the message and DriveAPIResponse parses them back
        // into a map.
        const QByteArray text =
            QJsonDocument(QJsonObject::fromVariantMap(failed->userInfo())).toJson(QJsonDocument::Indented);
        fail(DriveAPIResponse::initWithResponseData(text, code, failed->responseStatusCode()));
    }
}
