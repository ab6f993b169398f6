#include "providers/icloud/iCloudDrive.h"

#include "CloudAPI/DriveResponseClassifier.h"
#include "CloudAPI/model/DownLoadAndUploadItem.h"
#include "CloudAPI/model/TransferState.h"
#include "providers/common/ProviderNames.h"
#include "providers/common/ProviderReply.h"
#include "SoftUpdate/CLXLogManager.h"
#include "providers/icloud/ICloudConfig.h"
#include "providers/icloud/iCloudDriveAPI.h"
#include "CloudAPI/transfer/DownLoader.h"
#include "CloudAPI/transfer/UpLoader.h"
#include "core/UsageTracker.h"
#include "core/VariantShape.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <spdlog/spdlog.h>

#include <atomic>

namespace {

using VariantShape::isList;
using VariantShape::isMap;

std::atomic<long long> g_heartbeatMs{100000};

const QString kErrorUnknown = QStringLiteral("errorUnknown");
const QString kErrorMessage = QStringLiteral("errorMessage");

QString header(const BaseRequest& request, const char* name)
{
    for (const auto& field : request.responseHeaders()) {
        if (field.first.compare(QByteArray(name), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(field.second);
    }
    return {};
}

// Every Set-Cookie field of the reply, one per line; empty without one.
QString setCookieText(const BaseRequest& request, bool* present = nullptr)
{
    QString text;
    bool found = false;
    for (const auto& field : request.responseHeaders()) {
        if (field.first.compare("Set-Cookie", Qt::CaseInsensitive) != 0)
            continue;
        text += (found ? QStringLiteral("\n") : QString()) + QString::fromUtf8(field.second);
        found = true;
    }
    if (present)
        *present = found;
    return text;
}

// The reply body as a JSON value; invalid when it is empty or no JSON.
QVariant bodyJson(const BaseRequest& request)
{
    const QVariant parsed = request.responseJSONObject();
    if (isMap(parsed) || isList(parsed))
        return parsed;
    if (request.responseData().isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(request.responseData(), &error);
    return error.error == QJsonParseError::NoError ? document.toVariant() : QVariant();
}

QString errorDescription(const BaseRequest& request)
{
    return request.error() ? request.error()->localizedDescription() : QString();
}

// Sign-in steps and listings go to the application's log, which the feedback report
// carries; a line never holds the Apple ID's password, a code or a token.
void writeLog(const QString& line)
{
    CLXLogManager::singleton().writeInfoLog(line);
}

// "<status>---<error description>"
QString failureText(const BaseRequest& request)
{
    return QStringLiteral("%1---%2").arg(request.responseStatusCode()).arg(errorDescription(request));
}

QVariantMap firstServiceError(const QVariant& body, const QString& key)
{
    if (!isMap(body))
        return {};
    const QVariant list = body.toMap().value(key);
    if (!isList(list) || list.toList().isEmpty() || !isMap(list.toList().constFirst()))
        return {};
    return list.toList().constFirst().toMap();
}

void setText(BaseRequest& request, const QString& text)
{
    ProviderReply::setErrorMessage(request, text);
}

std::shared_ptr<DriveAPIResponse> emptySuccess()
{
    return DriveAPIResponse::initWithResponseData(QVariantMap(), DriveResponseCode::Success, 0);
}

} // namespace

iCloudDrive::iCloudDrive() : ProviderDrive(ProviderKind::ICloudDrive)
{
    setDriveType(QStringLiteral("iclouddrive"));
    // Its transfers carry no bearer token, so its loaders come without one.
    replaceLoaders(QString());
    if (uploadAnalyseFolderQueue)
        uploadAnalyseFolderQueue->setMaxConcurrentOperationCount(3);
    uploadFileQueue = OperationQueue::create(QStringLiteral("uploadFileQueue"), 1);
    downloadFileQueue = OperationQueue::create(QStringLiteral("downloadFileQueue"), 1);
}

iCloudDrive::~iCloudDrive()
{
    // The timer belongs to the main thread; the drive may end elsewhere.
    if (m_heartbeat && m_heartbeat->thread() != QThread::currentThread())
        m_heartbeat.release()->deleteLater();
}

// ---------------------------------------------------------------- requests

void iCloudDrive::start(const std::shared_ptr<BaseRequest>& request, std::function<void(BaseRequest&, bool)> done)
{
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    request->startWithCompletionBlockWithSuccess(
        [weak, done](const std::shared_ptr<BaseRequest>& finished) {
            if (auto self = weak.lock())
                done(*finished, true);
        },
        [weak, done](const std::shared_ptr<BaseRequest>& failed) {
            if (auto self = weak.lock())
                done(*failed, false);
        });
}

void iCloudDrive::signInEvent(bool success, const QString& label) const
{
    // The Apple ID is never a label.
    UsageTracker::event(TrackerEventCategory::CloudManage, TrackerEventAction::ICloudSignIn,
                        success ? TrackerLabelKind::Success : TrackerLabelKind::Failed, label, 0,
                        UsageTracker::getCustomDictionary());
}

void iCloudDrive::reportLoginFailure(qint32 code)
{
    spdlog::info("icloud sign-in reports code {}", code);
    if (auto owner = delegate())
        owner->driveLogInFailWithResponseCode(shared_from_this(), code);
}

void iCloudDrive::faiureError(const BaseRequest& request)
{
    const bool offline = request.error() && request.error()->code() == TransportError::NotConnectedToInternet;
    reportLoginFailure(offline ? ICloudSignInCode::kNoNetwork : ICloudSignInCode::kFailed);
}

// ---------------------------------------------------------------- sign-in

void iCloudDrive::logIn()
{
    BaseDrive::logIn();
}

void iCloudDrive::loginAppleID(const QString& appleID, const QString& password, bool rememberMe)
{
    writeLog(QStringLiteral("start to login icloud"));
    m_appleID = appleID;
    m_password = password;
    auto request = std::make_shared<iCloudDriveAuthSigninAPI>(appleID, password, rememberMe);
    start(request, [this, rememberMe](BaseRequest& r, bool ok) {
        m_password.clear();
        const int status = r.responseStatusCode();
        writeLog(QStringLiteral("iCloud login responscode:%1").arg(status));
        if (ok)
            writeLog(QStringLiteral("login icloud responscode:%1").arg(status));
        if ((ok && status == 200) || (!ok && status == 412)) {
            const QString token = header(r, "X-Apple-Session-Token");
            if (token.isEmpty()) {
                signInEvent(false, failureText(r));
                reportLoginFailure(ICloudSignInCode::kFailed);
                return;
            }
            accountLogin(token, rememberMe);
            return;
        }
        readSignInReply(r, ok);
    });
}

void iCloudDrive::readSignInReply(BaseRequest& r, bool ok)
{
    const int status = r.responseStatusCode();
    if (ok) {
        signInEvent(false, failureText(r));
        reportLoginFailure(ICloudSignInCode::kFailed);
        return;
    }
    if (status == 409) {
        signInEvent(false, failureText(r));
        const bool trusted =
            header(r, "X-Apple-TwoSV-Trust-Eligible").compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
        const QString sessionID = header(r, "X-Apple-ID-Session-Id");
        const QString scnt = header(r, "scnt");
        if (!trusted || sessionID.isEmpty() || scnt.isEmpty()) {
            reportLoginFailure(ICloudSignInCode::kFailed);
            return;
        }
        m_xappleSessionID = sessionID;
        m_scnt = scnt;
        if (auto owner = delegate())
            owner->driveNeedSecurityCode(shared_from_this());
        return;
    }
    if (status == 401 || status == 403) {
        const QVariant body = bodyJson(r);
        const QVariantMap entry = firstServiceError(body, QStringLiteral("serviceErrors"));
        if (entry.isEmpty()) {
            if (!r.responseData().isEmpty() && !isMap(body))
                writeLog(failureText(r));
            signInEvent(false, failureText(r));
            reportLoginFailure(ICloudSignInCode::kFailed);
            return;
        }
        const QString code = entry.value(QStringLiteral("code")).toString();
        const QString message = entry.value(QStringLiteral("message")).toString();
        if (!message.isEmpty())
            writeLog(QStringLiteral("%1---%2").arg(status).arg(message));
        signInEvent(false, message.isEmpty() ? QString() : QStringLiteral("%1---%2").arg(status).arg(message));
        if (status == 401 && code == QStringLiteral("-20101"))
            reportLoginFailure(ICloudSignInCode::kPasswordRefused);
        else if (status == 403 && code == QStringLiteral("-20209"))
            reportLoginFailure(ICloudSignInCode::kAccountLocked);
        else
            reportLoginFailure(ICloudSignInCode::kFailed);
        return;
    }
    signInEvent(false, failureText(r));
    writeLog(failureText(r));
    faiureError(r);
}

void iCloudDrive::accountLogin(const QString& sessionToken, bool rememberMe)
{
    m_clientID = BaseDriveAPI::createGUID();
    writeLog(QStringLiteral("login icloud with sessiontoken start"));
    auto request = std::make_shared<iCloudDriveAccountLoginAPI>(sessionToken, m_clientID, rememberMe);
    start(request, [this](BaseRequest& r, bool ok) {
        if (!ok) {
            signInEvent(false, failureText(r));
            writeLog(QStringLiteral("login icloud with sessiontoken send request failed"));
            faiureError(r);
            return;
        }
        signInEvent(true, QString());
        writeLog(QStringLiteral("login icloud with sessiontoken send request Successed"));
        paseAccountLogin(r, std::nullopt, true);
    });
}

void iCloudDrive::loginWithCookie(const QVariantMap& cookie)
{
    auto request = std::make_shared<iCloudDriveValidateAPI>(cookie);
    start(request, [this, cookie](BaseRequest& r, bool ok) {
        if (!ok) {
            faiureError(r);
            return;
        }
        paseAccountLogin(r, cookie, false);
    });
}

void iCloudDrive::paseAccountLogin(BaseRequest& r, const std::optional<QVariantMap>& cookie, bool fresh)
{
    writeLog(QStringLiteral("login icloud Code:%1").arg(r.responseStatusCode()));
    if (r.responseStatusCode() != 200) {
        writeLog(QStringLiteral("login icloud failed"));
        reportLoginFailure(ICloudSignInCode::kFailed);
        return;
    }
    m_cookie.clear();
    if (cookie) {
        m_cookie = *cookie;
    } else {
        bool present = false;
        const QString setCookie = setCookieText(r, &present);
        if (present)
            m_cookie.insert(QStringLiteral("Cookie"), cookieText(setCookie));
    }
    const QVariant body = bodyJson(r);
    const QVariantMap reply = isMap(body) ? body.toMap() : QVariantMap();
    if (isMap(reply.value(QStringLiteral("dsInfo")))) {
        const QVariantMap info = reply.value(QStringLiteral("dsInfo")).toMap();
        m_userName = info.value(QStringLiteral("fullName")).toString();
        m_dsid = info.value(QStringLiteral("dsid")).toString();
    }
    if (!isMap(reply.value(QStringLiteral("webservices")))) {
        reportLoginFailure(ICloudSignInCode::kFailed);
        return;
    }
    const QVariantMap services = reply.value(QStringLiteral("webservices")).toMap();
    auto urlOf = [&services](const char* name) {
        const QVariant entry = services.value(QString::fromLatin1(name));
        return isMap(entry) ? entry.toMap().value(QStringLiteral("url")).toString() : QString();
    };
    m_driveUrl = urlOf("drivews");
    m_docwsUrl = urlOf("docws");
    m_pushUrl = urlOf("push");
    m_accountUrl = urlOf("account");
    m_proxyDest = proxyDestFrom(m_accountUrl);
    writeLog(QStringLiteral("login icloud Successed"));
    m_expiryNoticed = false;
    if (auto owner = delegate())
        owner->driveDidLogIn(shared_from_this());
    if (fresh)
        startHeartbeatPacket();
}

QString iCloudDrive::cookieText(const QString& setCookie)
{
    QString text;
    const QString marker = QStringLiteral("X-APPLE-");
    for (const QString& piece : setCookie.split(QRegularExpression(QStringLiteral("[;\n]")))) {
        // Found in the text itself: an upper-casing that changes the length ("ß" to "SS")
        // would move the cut.
        const qsizetype at = piece.indexOf(marker, 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        const QString part = piece.mid(at).trimmed();
        const QStringList halves = part.split(u'=');
        if (halves.size() < 2 || halves.at(1).isEmpty())
            continue;
        text += part + u';';
    }
    return text;
}

QString iCloudDrive::mergeCookieText(const QString& current, const QString& fresh)
{
    QStringList pieces = current.split(u';', Qt::SkipEmptyParts);
    for (const QString& cookie : fresh.split(u';', Qt::SkipEmptyParts)) {
        const QString name = cookie.section(u'=', 0, 0);
        bool replaced = false;
        for (QString& piece : pieces) {
            if (piece.section(u'=', 0, 0).compare(name, Qt::CaseInsensitive) == 0) {
                piece = cookie;
                replaced = true;
            }
        }
        if (!replaced)
            pieces.append(cookie);
    }
    QString text;
    for (const QString& piece : pieces)
        text += piece + u';';
    return text;
}

void iCloudDrive::keepReplyCookies(const BaseRequest& request)
{
    const auto* api = dynamic_cast<const iCloudDriveBaseAPI*>(&request);
    if (!api || m_cookie.isEmpty() || !ICloudConfig::cookieAllowed(api->resolvedUrl()))
        return;
    const QString fresh = cookieText(setCookieText(request));
    if (fresh.isEmpty())
        return;
    const QString current = m_cookie.value(QStringLiteral("Cookie")).toString();
    const QString merged = mergeCookieText(current, fresh);
    if (merged == current)
        return;
    m_cookie.insert(QStringLiteral("Cookie"), merged);
    // The owner keeps them, so a renewed session outlives a restart.
    if (m_cookiesRenewed)
        m_cookiesRenewed();
}

void iCloudDrive::sessionExpired(bool always)
{
    if (m_expiryNoticed && !always)
        return;
    m_expiryNoticed = true;
    writeLog(QStringLiteral("icloud session expired"));
    // No sender: the views match the object (the Apple ID) against their own drive.
    NotificationCenter::defaultCenter().postNotification(DriveNotification::RefreshTokenInvalid, nullptr, {},
                                                         driveID());
}

void iCloudDrive::noteExpiry(qint64 status)
{
    if (status == 421)
        sessionExpired();
}

QString iCloudDrive::refusedStatus(const QVariant& record)
{
    const QVariant status = isMap(record) ? record.toMap().value(QStringLiteral("status")) : QVariant();
    if (!status.isValid() || status.isNull())
        return {};
    const QString text = status.toString();
    return text == QStringLiteral("OK") ? QString() : (text.isEmpty() ? QStringLiteral("refused") : text);
}

void iCloudDrive::sendFileRequest(const std::shared_ptr<BaseRequest>& request, DriveAPICallback success,
                                  DriveAPICallback fail, bool reportsExpiry)
{
    start(request, [this, success, fail, reportsExpiry](BaseRequest& r, bool ok) {
        keepReplyCookies(r);
        if (!ok && reportsExpiry)
            noteExpiry(r.responseStatusCode());
        if (ok) {
            const DriveResponseCode code = checkResponseTypeWithSuccess(r);
            if (code == DriveResponseCode::Success) {
                if (success)
                    success(DriveAPIResponse::initWithResponseData(r.responseData(), code, r.responseStatusCode()));
            } else if (fail) {
                fail(DriveResponseClassifier::failureResponse(r, code));
            }
            return;
        }
        const DriveResponseCode code = checkResponseTypeWithFailed(r);
        if (fail)
            fail(DriveResponseClassifier::failureResponse(r, code));
    });
}

QString iCloudDrive::proxyDestFrom(const QString& accountUrl)
{
    QString dest = accountUrl;
    dest.remove(QStringLiteral("https://"));
    dest.remove(QStringLiteral(".") + ICloudConfig::domainSuffix() + QStringLiteral(":443"));
    return dest;
}

void iCloudDrive::verifySecurityCode(const QString& code, bool rememberMe)
{
    auto request = std::make_shared<iCloudDriveVerifySecurityCodeAPI>(code, m_xappleSessionID, m_scnt);
    start(request, [this, rememberMe](BaseRequest& r, bool ok) {
        writeLog(QStringLiteral("verify SecurityCode:%1").arg(r.responseStatusCode()));
        const int status = r.responseStatusCode();
        if (ok && status == 204) {
            const QString token = header(r, "X-Apple-Session-Token");
            if (token.isEmpty())
                reportLoginFailure(ICloudSignInCode::kFailed);
            else
                accountLogin(token, rememberMe);
            return;
        }
        if (status == 401) {
            reportLoginFailure(ICloudSignInCode::kCodeRefused);
        } else if (status == 400) {
            const QVariantMap entry = firstServiceError(bodyJson(r), QStringLiteral("service_errors"));
            reportLoginFailure(entry.value(QStringLiteral("code")).toString() == QStringLiteral("-21669")
                                   ? ICloudSignInCode::kWrongCode
                                   : ICloudSignInCode::kFailed);
        } else if (status == 0) {
            faiureError(r);
        } else {
            reportLoginFailure(ICloudSignInCode::kFailed);
        }
    });
}

void iCloudDrive::resendGetSecurity()
{
    auto request = std::make_shared<iCloudDriveGetSecuritycodeAPI>(m_xappleSessionID, m_scnt);
    start(request, [this](BaseRequest& r, bool) {
        if (auto owner = delegate())
            owner->driveWithGetSecurity(shared_from_this(), r.responseStatusCode());
    });
}

void iCloudDrive::resendGetSMSSecurity()
{
    auto request = std::make_shared<iCloudDriveGetSMSSecuritycodeAPI>(m_xappleSessionID, m_scnt);
    start(request, [this](BaseRequest& r, bool) {
        if (auto owner = delegate())
            owner->driveWithGetSMSSecurity(shared_from_this(), r.responseStatusCode());
    });
}

// ---------------------------------------------------------------- heartbeat and logout

std::chrono::milliseconds iCloudDrive::heartbeatInterval()
{
    return std::chrono::milliseconds(g_heartbeatMs.load());
}

void iCloudDrive::setHeartbeatInterval(std::chrono::milliseconds interval)
{
    g_heartbeatMs = interval.count();
}

bool iCloudDrive::isHeartbeatRunning() const
{
    return m_heartbeat && m_heartbeat->isActive();
}

void iCloudDrive::startHeartbeatPacket()
{
    if (!m_heartbeat) {
        m_heartbeat = std::make_unique<QTimer>();
        std::weak_ptr<BaseDrive> weak = weak_from_this();
        QObject::connect(m_heartbeat.get(), &QTimer::timeout, m_heartbeat.get(), [weak] {
            if (auto self = std::static_pointer_cast<iCloudDrive>(weak.lock()))
                self->sendHeartbeat();
        });
    }
    m_heartbeat->start(int(heartbeatInterval().count()));
    sendHeartbeat();
}

void iCloudDrive::sendHeartbeat()
{
    if (m_pushUrl.isEmpty())
        return;
    // The reply is not looked at.
    start(std::make_shared<iCloudDriveHeartbeatAPI>(m_pushUrl, m_dsid, m_cookie),
          [this](BaseRequest& r, bool) { keepReplyCookies(r); });
}

void iCloudDrive::stopHeartbeat()
{
    if (!m_heartbeat)
        return;
    if (m_heartbeat->thread() == QThread::currentThread())
        m_heartbeat->stop();
    else
        QMetaObject::invokeMethod(m_heartbeat.get(), &QTimer::stop, Qt::QueuedConnection);
}

void iCloudDrive::logOut()
{
    stopHeartbeat();
    start(std::make_shared<iCloudDriveLogoutAPI>(m_proxyDest, m_dsid, m_cookie), [](BaseRequest&, bool) {});
    if (auto owner = delegate())
        owner->driveDidLogOut(shared_from_this());
}

// ---------------------------------------------------------------- files

void iCloudDrive::getSpaceUsage(const QString&, DriveAPICallback success, DriveAPICallback fail)
{
    sendFileRequest(std::make_shared<iCloudDriveUsedStorageAPI>(m_dsid, m_cookie), success, fail);
}

void iCloudDrive::getList(const QString& folder, const QString&, const QString&, DriveAPICallback success,
                          DriveAPICallback fail)
{
    sendFileRequest(std::make_shared<iCloudDriveGetListAPI>(folder, m_cookie, m_driveUrl), success, fail, false);
}

void iCloudDrive::createFolder(const QString& name, const QString& parent, bool isRenameFolder,
                               DriveAPICallback success, DriveAPICallback fail)
{
    sendFileRequest(
        std::make_shared<iCloudDriveCreateFolderAPI>(name, parent, isRenameFolder, m_dsid, m_cookie, m_driveUrl),
        success, fail);
}

void iCloudDrive::deleteFilesOrFolders(const QVariantList& items, DriveAPICallback success, DriveAPICallback fail)
{
    if (items.isEmpty()) {
        if (success)
            success(emptySuccess());
        return;
    }
    DriveRequestList requests;
    for (const QVariant& item : items) {
        const QVariantMap dic = item.toMap();
        auto request = std::make_shared<iCloudDriveDeleteItemsAPI>(QVariantList{dic}, m_dsid, m_cookie, m_driveUrl);
        request->setFolderOrfileID(dic.value(QStringLiteral("drivewsid")).toString());
        requests.push_back(request);
    }
    runBatch(requests, success, fail);
}

void iCloudDrive::moveToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray,
                                          DriveAPICallback success, DriveAPICallback fail)
{
    if (idOrPathArray.isEmpty()) {
        if (success)
            success(emptySuccess());
        return;
    }
    DriveRequestList requests;
    for (const QVariant& item : idOrPathArray) {
        const QVariantMap dic = item.toMap();
        auto request =
            std::make_shared<iCloudDriveMoveToNewParentAPI>(QVariantList{dic}, target, m_dsid, m_cookie, m_driveUrl);
        request->setFolderOrfileID(dic.value(QStringLiteral("drivewsid")).toString());
        requests.push_back(request);
    }
    runBatch(requests, success, fail);
}

void iCloudDrive::copyToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray,
                                          DriveAPICallback success, DriveAPICallback fail)
{
    if (idOrPathArray.isEmpty()) {
        if (success)
            success(emptySuccess());
        return;
    }
    sendFileRequest(std::make_shared<iCloudDriveCopyItemAPI>(idOrPathArray, target, m_dsid, m_cookie, m_driveUrl),
                    success, fail);
}

void iCloudDrive::reName(const QString&, const QVariantList& idOrPathArray, DriveAPICallback success,
                         DriveAPICallback fail)
{
    if (idOrPathArray.isEmpty()) {
        if (success)
            success(emptySuccess());
        return;
    }
    // The service answers a refused rename with 200 and the item's status: a failure
    // whose text is that status.
    auto judged = [success, fail](const std::shared_ptr<DriveAPIResponse>& response) {
        const QVariant content = response ? response->content() : QVariant();
        const QVariantList items =
            isMap(content) ? content.toMap().value(QStringLiteral("items")).toList() : QVariantList();
        const QString refused = items.isEmpty() ? QString() : refusedStatus(items.constFirst());
        if (refused.isEmpty()) {
            if (success)
                success(response);
        } else if (fail) {
            fail(DriveAPIResponse::initWithResponseData(refused.toUtf8(), DriveResponseCode::Failed,
                                                        response->statusCode()));
        }
    };
    sendFileRequest(
        std::make_shared<iCloudDriveRenameAPI>(idOrPathArray.constFirst().toMap(), m_dsid, m_cookie, m_driveUrl),
        judged, fail);
}

void iCloudDrive::runBatch(const DriveRequestList& requests, DriveAPICallback success, DriveAPICallback fail)
{
    // A refused session is broadcast by the batch ("Refresh Token Invalid"); the caller hears nothing then.
    batchRequestArray(requests, success, [fail](const std::shared_ptr<DriveAPIResponse>& response) {
        if (response && response->responseCode() == DriveResponseCode::TokenInvalid)
            return;
        if (fail)
            fail(response);
    });
}

// ---------------------------------------------------------------- classification

DriveResponseCode iCloudDrive::checkResponseTypeWithFailed(BaseRequest& request)
{
    using C = DriveResponseCode;
    const int status = request.responseStatusCode();
    if (status >= 200 && status <= 299)
        return C::Success;
    if (status == 402)
        return C::TwoStepCodeRequired;
    if (status == 421) {
        setText(request, QStringLiteral("421 Invalid status code"));
        return C::MisdirectedRequest;
    }
    const QVariant body = bodyJson(request);
    const QVariantMap object = isMap(body) ? body.toMap() : QVariantMap();
    if (status == 500 || status == 502 || status == 504) {
        if (object.contains(QStringLiteral("message")))
            setText(request, object.value(QStringLiteral("message")).toString());
        else
            setText(request,
                    status == 500       ? QStringLiteral("500 Server Error")
                        : status == 502 ? QStringLiteral("502 Bad Gateway")
                                        : QStringLiteral("504 Gateway Time-out"));
        return C::ServerError;
    }
    if (request.responseData().isEmpty()) {
        const auto& error = request.error();
        const QString description = errorDescription(request);
        if (!description.isEmpty()) {
            setText(request, description);
            if (status == 401 || status == 462)
                return C::TokenInvalid;
            const int code = error ? error->code() : 0;
            if (code == TransportError::TimedOut || code == TransportError::NetworkConnectionLost)
                return C::TimedOut;
            if (code == TransportError::NotConnectedToInternet)
                return C::NotConnected;
            setText(request, QStringLiteral("http %1").arg(code));
            return C::Failed;
        }
        setText(request, kErrorUnknown);
        return C::Failed;
    }
    if (status == 401)
        return C::TokenInvalid;
    if (object.contains(QStringLiteral("errors"))) {
        const QVariant errors = object.value(QStringLiteral("errors"));
        if (!isMap(errors)) {
            setText(request, kErrorUnknown);
            return C::Failed;
        }
        const QVariantMap fields = errors.toMap();
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            const QVariantList messages = it.value().toList();
            if (!messages.isEmpty())
                request.setUserInfo({{QStringLiteral("statusCode"), status}, {kErrorMessage, messages.constFirst()}});
        }
        return status == 462 ? C::TokenInvalid : C::FieldErrors;
    }
    if (object.contains(QStringLiteral("error"))) {
        const QVariant errorValue = object.value(QStringLiteral("error"));
        const QVariantMap error = isMap(errorValue) ? errorValue.toMap() : QVariantMap();
        if (status == 403) {
            const QVariantList list = error.value(QStringLiteral("errors")).toList();
            if (!error.contains(QStringLiteral("errors")) || list.isEmpty()) {
                setText(request, kErrorUnknown);
                return C::Failed;
            }
            const QVariantMap first = list.constFirst().toMap();
            if (!first.contains(QStringLiteral("reason")))
                return C::Failed;
            const QString reason = first.value(QStringLiteral("reason")).toString();
            if (reason == QStringLiteral("storageQuotaExceeded")) {
                setText(request,
                        first.contains(QStringLiteral("message")) ? first.value(QStringLiteral("message")).toString()
                                                                  : kErrorUnknown);
                return first.contains(QStringLiteral("message")) ? C::StorageQuotaExceeded : C::Failed;
            }
            setText(request, reason);
            return C::Failed;
        }
        if (status == 409 || status == 429) {
            if (error.contains(QStringLiteral("reason"))) {
                const QVariantMap reason = error.value(QStringLiteral("reason")).toMap();
                if (!reason.contains(QStringLiteral(".tag"))) {
                    setText(request, kErrorUnknown);
                    return C::Failed;
                }
                const QString tag = reason.value(QStringLiteral(".tag")).toString();
                setText(request, tag);
                return tag == QStringLiteral("too_many_write_operations") ? C::Success : C::Failed;
            }
            if (error.contains(QStringLiteral(".tag"))) {
                const QString tag = error.value(QStringLiteral(".tag")).toString();
                setText(request, tag);
                return tag == QStringLiteral("insufficient_quota") ? C::StorageQuotaExceeded : C::Failed;
            }
            setText(request, kErrorUnknown);
            return C::Failed;
        }
        if (status == 462) {
            setText(request,
                    error.contains(QStringLiteral("message")) ? error.value(QStringLiteral("message")).toString()
                                                              : kErrorUnknown);
            return C::TokenInvalid;
        }
        setText(request, kErrorUnknown);
        return C::Failed;
    }
    if (object.contains(QStringLiteral("code"))) {
        const QString code = object.value(QStringLiteral("code")).toString();
        if (status == 403) {
            if (code == QStringLiteral("storage_limit_exceeded") && object.contains(QStringLiteral("message"))) {
                setText(request, object.value(QStringLiteral("message")).toString());
                return C::StorageQuotaExceeded;
            }
            setText(request, code == QStringLiteral("storage_limit_exceeded") ? kErrorUnknown : code);
            return C::Failed;
        }
        if (object.contains(QStringLiteral("message"))) {
            const QVariant message = object.value(QStringLiteral("message"));
            setText(request, message.isNull() ? kErrorUnknown : message.toString());
        }
        return C::Failed;
    }
    setText(request, kErrorUnknown);
    return C::Failed;
}

QVariantMap iCloudDrive::batchReport(const BaseRequest& request)
{
    const auto* api = dynamic_cast<const BaseDriveAPI*>(&request);
    QString type;
    if (dynamic_cast<const iCloudDriveDeleteItemsAPI*>(&request))
        type = QStringLiteral("delete");
    else if (dynamic_cast<const iCloudDriveMoveToNewParentAPI*>(&request)
             && !dynamic_cast<const iCloudDriveCopyItemAPI*>(&request))
        type = QStringLiteral("move");
    return {{QStringLiteral("deleteItem"), api ? api->folderOrfileID() : QString()}, {QStringLiteral("type"), type}};
}

void iCloudDrive::batchRequestFinished(const std::shared_ptr<BaseRequest>& request)
{
    if (!request)
        return;
    keepReplyCookies(*request);
    auto owner = delegate();
    if (!owner)
        return;
    const QVariantMap report = batchReport(*request);
    // A move the service refused (into the item itself, an item gone) answers 200 with
    // the item's status: it did not move.
    if (report.value(QStringLiteral("type")) == QStringLiteral("move")) {
        const QVariant body = bodyJson(*request);
        for (const QVariant& record :
             isMap(body) ? body.toMap().value(QStringLiteral("items")).toList() : QVariantList()) {
            if (!refusedStatus(record).isEmpty()) {
                owner->driveBatchAPIRequestWithFail(report, false);
                return;
            }
        }
    }
    owner->driveBatchAPIRequestWithSuccess(report, false);
}

void iCloudDrive::batchRequestFailed(const std::shared_ptr<BaseRequest>& request)
{
    if (request) {
        keepReplyCookies(*request);
        noteExpiry(request->responseStatusCode());
    }
    if (auto owner = delegate(); owner && request)
        owner->driveBatchAPIRequestWithFail(batchReport(*request), false);
}

// ---------------------------------------------------------------- listings for the walks

QVariantMap iCloudDrive::awaitRecord(const char* call,
                                     const std::function<void(DriveAPICallback, DriveAPICallback)>& send,
                                     const RecordReader& read, const QString& late, QString* failure)
{
    if (Dispatch::isMainThread()) {
        spdlog::error("icloud {}: refused on the main thread", call);
        if (failure)
            *failure = QStringLiteral("0---refused on the main thread");
        return {};
    }
    struct Outcome {
        QVariantMap record;
        QString failure;
    };
    auto outcome = std::make_shared<Outcome>();
    auto wait = std::make_shared<ReplyWait>();
    send(
        [outcome, wait, read](const std::shared_ptr<DriveAPIResponse>& reply) {
            outcome->record = read(reply, outcome->failure);
            wait->finish();
        },
        [outcome, wait, call](const std::shared_ptr<DriveAPIResponse>& reply) {
            const QString text = reply ? QString::fromUtf8(reply->responseData().toByteArray()) : QString();
            writeLog(QStringLiteral("%1 failed:%2 ").arg(QString::fromLatin1(call), text));
            outcome->failure = QStringLiteral("%1---%2").arg(reply ? reply->statusCode() : 0).arg(text);
            wait->finish();
        });
    if (wait->wait(synchronousTimeout()) != ReplyWait::Result::Finished) {
        if (failure)
            *failure = QStringLiteral("0---") + late;
        return {};
    }
    if (failure)
        *failure = outcome->failure;
    return outcome->record;
}

QVariantMap iCloudDrive::listFolder(const QString& folder, QString* failure)
{
    return awaitRecord(
        "get list",
        [this, folder](DriveAPICallback success, DriveAPICallback fail) {
            getList(folder, QString(), QString(), std::move(success),
                    [this, fail](const std::shared_ptr<DriveAPIResponse>& reply) {
                        noteExpiry(reply ? reply->statusCode() : 0);
                        fail(reply);
                    });
        },
        [](const std::shared_ptr<DriveAPIResponse>& reply, QString& failed) {
            writeLog(QStringLiteral("get list successed"));
            const QVariant content = reply ? reply->content() : QVariant();
            const QVariantList list = isList(content) ? content.toList() : QVariantList();
            const QVariantMap first = list.isEmpty() ? QVariantMap() : list.constFirst().toMap();
            // A folder the service does not know comes back as a record with a status only.
            if (!list.isEmpty() && !first.contains(QStringLiteral("items")) && first.contains(QStringLiteral("status"))) {
                failed = QStringLiteral("%1---%2")
                             .arg(reply->statusCode())
                             .arg(first.value(QStringLiteral("status")).toString());
                return QVariantMap();
            }
            return first;
        },
        QStringLiteral("The listing got no reply in time."), failure);
}

QVariantMap iCloudDrive::makeFolder(const QString& name, const QString& parent, QString* failure)
{
    return awaitRecord(
        "create folder",
        [this, name, parent](DriveAPICallback success, DriveAPICallback fail) {
            createFolder(name, parent, true, std::move(success), std::move(fail));
        },
        [](const std::shared_ptr<DriveAPIResponse>& reply, QString&) {
            const QVariantMap content = reply ? reply->content().toMap() : QVariantMap();
            const QVariantList folders = content.value(QStringLiteral("folders")).toList();
            return folders.isEmpty() ? QVariantMap() : folders.constFirst().toMap();
        },
        QStringLiteral("The folder creation got no reply in time."), failure);
}

QVariantMap iCloudDrive::getList(const QString& folder)
{
    QString failure;
    const QVariantMap record = listFolder(folder, &failure);
    setLastListingFailed(!failure.isEmpty());
    if (!failure.isEmpty())
        return {{QStringLiteral("error"), failure}};
    return record;
}

QVariantList iCloudDrive::parseListDic(const QVariantMap& listing)
{
    QVariantList entries;
    for (const QVariant& value : listing.value(QStringLiteral("items")).toList()) {
        if (!isMap(value))
            continue;
        QVariantMap entry = value.toMap();
        entry.insert(QStringLiteral("id"), entry.value(QStringLiteral("drivewsid")));
        const QString extension = entry.value(QStringLiteral("extension")).toString();
        if (!isFolderEntry(entry) && !extension.isEmpty())
            entry.insert(QStringLiteral("name"),
                         entry.value(QStringLiteral("name")).toString() + QLatin1Char('.') + extension);
        entries.append(entry);
    }
    return entries;
}

bool iCloudDrive::isFolderEntry(const QVariantMap& entry) const
{
    return entry.value(QStringLiteral("type")).toString() == QStringLiteral("FOLDER");
}

std::shared_ptr<DownLoadAndUploadItem> iCloudDrive::fileItemFromEntry(const QVariantMap& entry) const
{
    auto child = std::make_shared<DownLoadAndUploadItem>();
    child->setFileName(entry.value(QStringLiteral("name")).toString());
    child->setItemIDOrPath(entry.value(QStringLiteral("drivewsid")).toString());
    child->setDocwsID(entry.value(QStringLiteral("docwsid")).toString());
    child->setZone(entry.value(QStringLiteral("zone")).toString());
    child->setEtag(entry.value(QStringLiteral("etag")).toString());
    child->setFileSize(entry.value(QStringLiteral("size")).toLongLong());
    return child;
}

namespace {

// "<status>---<text>" kept on an item that did not make it: its error, and for an
// item of a local sync task its label too.
void noteFailure(DownLoadAndUploadItem& item, const QString& text)
{
    const int status = text.section(QStringLiteral("---"), 0, 0).toInt();
    item.setError(TransportError(DownLoader::HTTPStatusErrorDomain, status, text.section(QStringLiteral("---"), 1)));
    if (item.isSync())
        item.setSyncErrorLabel(text);
}

} // namespace

bool iCloudDrive::walkDownloadFolder(const QString& folderID, DriveItemList& allChildArray, const QString& relative,
                                     const QString& base, const std::shared_ptr<DownLoadAndUploadItem>& item, bool top)
{
    // A cancel stops the walk at the next folder level.
    if (item->state() == TransferState::DownloadCancelled)
        return true;
    QString failure;
    const QVariantMap listing = listFolder(folderID, &failure);
    if (!failure.isEmpty()) {
        // What a folder holds is unknown: the download would end done with it missing,
        // so it fails as a whole (the walk above names the folder).
        spdlog::warn("icloud folder download: a listing failed{}", top ? "" : " below the top");
        noteFailure(*item, failure);
        return false;
    }
    return walkListedFolder(listing, allChildArray, relative, base, item);
}

QString iCloudDrive::walkFolderID(const QVariantMap& entry) const
{
    return entry.value(QStringLiteral("drivewsid")).toString();
}

bool iCloudDrive::walkUploadFolder(const QString& localPath, const QString& parent, DriveItemList& allChildArray,
                                   const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (item->state() == TransferState::UploadCancelled)
        return false;
    QString text;
    const QVariantMap made = makeFolder(QFileInfo(localPath).fileName(), parent, &text);
    const QString drivewsid = made.value(QStringLiteral("drivewsid")).toString();
    if (drivewsid.isEmpty()) {
        spdlog::warn("icloud folder upload: a remote folder could not be made");
        if (text.isEmpty())
            text = QStringLiteral("200---The reply names no new folder.");
        // Its files cannot go up: the folder would end done without them, so it fails
        // as a whole, naming the folder the service refused.
        noteFailure(*item, text);
        explainFolderFailure(*item, QStringLiteral("TransferControl_FolderRefusedTxt"), QFileInfo(localPath).fileName());
        return false;
    }
    const QString docwsid = made.value(QStringLiteral("docwsid")).toString();
    const QString etag = made.value(QStringLiteral("etag")).toString();
    if (item->itemIDOrPath().isEmpty()) {
        const QString name = made.value(QStringLiteral("name")).toString();
        item->setDisplayName(name);
        item->setFileName(name);
        item->setItemIDOrPath(drivewsid);
        item->setEtag(etag);
        item->setUploadDocwsID(docwsid);
    }
    for (const LocalUploadEntry& entry : localUploadEntries(localPath)) {
        if (entry.isFolder) {
            if (!walkUploadFolder(entry.path, drivewsid, allChildArray, item))
                return false;
            continue;
        }
        auto child = std::make_shared<DownLoadAndUploadItem>();
        child->setFileName(entry.name);
        child->setDisplayName(entry.name);
        child->setLocalPath(entry.path);
        child->setUploadParent(drivewsid);
        child->setUploadDocwsID(docwsid);
        child->setEtag(etag);
        child->setFileSize(entry.size);
        allChildArray.push_back(std::move(child));
    }
    return true;
}

// ---------------------------------------------------------------- file steps

void iCloudDrive::awaitRequest(const std::weak_ptr<BaseDrive>& weak, const std::shared_ptr<BaseRequest>& request,
                               std::chrono::milliseconds timeout, std::function<void(BaseRequest&, bool)> done)
{
    auto wait = std::make_shared<ReplyWait>();
    auto finish = [weak, done, wait](const std::shared_ptr<BaseRequest>& finished, bool succeeded) {
        if (weak.lock() && finished)
            done(*finished, succeeded);
        wait->finish();
    };
    request->startWithCompletionBlockWithSuccess([finish](const std::shared_ptr<BaseRequest>& r) { finish(r, true); },
                                                 [finish](const std::shared_ptr<BaseRequest>& r) { finish(r, false); });
    // Every request ends within the engine's own time-out; the bound only guards against a lost reply.
    if (wait->wait(timeout) != ReplyWait::Result::Finished)
        spdlog::warn("icloud transfer step: no reply in time");
}

void iCloudDrive::awaitItemStep(std::shared_ptr<iCloudDrive> self, const std::shared_ptr<BaseRequest>& request,
                                const ItemPtr& item, ItemStep read)
{
    const std::weak_ptr<BaseDrive> weak = self;
    // The wait holds no reference: the drive may go meanwhile.
    const auto timeout = self->synchronousTimeout();
    self.reset();
    awaitRequest(weak, request, timeout, [weak, item, read](BaseRequest& r, bool ok) {
        if (auto drive = std::static_pointer_cast<iCloudDrive>(weak.lock()))
            (drive.get()->*read)(item, r, ok);
    });
}

void iCloudDrive::queueItemStep(OperationQueue& queue, const std::shared_ptr<BaseRequest>& request,
                                const ItemPtr& item, ItemStep read)
{
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    queue.addOperationWithBlock([weak, item, request, read] {
        if (auto self = std::static_pointer_cast<iCloudDrive>(weak.lock()))
            awaitItemStep(std::move(self), request, item, read);
    });
}

void iCloudDrive::startDownloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (!item)
        return;
    countRunningDownload(item);
    queueDownloadAddress(item);
}

void iCloudDrive::queueDownloadAddress(const ItemPtr& item)
{
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    const QString docwsUrl = m_docwsUrl;
    const QVariantMap cookies = m_cookie;
    downloadFileQueue->addOperationWithBlock([weak, item, docwsUrl, cookies] {
        auto self = std::static_pointer_cast<iCloudDrive>(weak.lock());
        if (!self)
            return;
        // Paused or cancelled while it waited here: nothing starts. Whether its slot goes
        // is settled on the main thread, where a resume looks at the slot too.
        if (item->state() != TransferState::Downloading) {
            Dispatch::dispatchMain([weak, item] {
                if (auto drive = std::static_pointer_cast<iCloudDrive>(weak.lock()))
                    drive->giveUpDownloadStart(item);
            });
            return;
        }
        item->setCurrentStartTime(Clock::now());
        const QString zone = item->zone().isEmpty() ? ICloudIDs::kZone : item->zone();
        auto request = std::make_shared<iCloudDriveDownloadOneAPI>(item->docwsID(), zone, docwsUrl, cookies);
        awaitItemStep(std::move(self), request, item, &iCloudDrive::readDownloadAddress);
    });
}

void iCloudDrive::giveUpDownloadStart(const ItemPtr& item)
{
    // Resumed since the worker looked: the resume found it holding its slot and let it
    // go on, so it asks for its address now.
    if (item->state() == TransferState::Downloading)
        queueDownloadAddress(item);
    else
        finishDownloadTask(item);
}

void iCloudDrive::readDownloadAddress(const ItemPtr& item, BaseRequest& r, bool ok)
{
    keepReplyCookies(r);
    if (item->state() != TransferState::Downloading) {
        // Paused or cancelled meanwhile: no address is kept, so a resume asks again.
        finishDownloadTask(item);
        return;
    }
    const int status = r.responseStatusCode();
    if (!ok || status != 200 || r.responseData().isEmpty()) {
        noteExpiry(status);
        spdlog::info("icloud download address failed: {}", r.responseString().toStdString());
        failDownloadAddress(item, status, errorDescription(r));
        return;
    }
    const QVariant body = bodyJson(r);
    const QVariantMap reply = isMap(body) ? body.toMap() : QVariantMap();
    QVariant token = reply.value(QStringLiteral("data_token"));
    if (!isMap(token))
        token = reply.value(QStringLiteral("package_token"));
    const QString url = isMap(token) ? token.toMap().value(QStringLiteral("url")).toString() : QString();
    if (url.isEmpty()) {
        failDownloadAddress(item, status, QStringLiteral("The reply names no download address."));
        return;
    }
    // The content host names no version of what it serves: the version the bytes belong
    // to is the document's etag this reply gives (else the listing's), so a partial file
    // of another version starts over instead of being continued.
    const QString version = reply.value(QStringLiteral("double_etag")).toString();
    item->setKnownVersion(version.isEmpty() ? item->etag() : version);
    // A signed address of the content host: no cookie and no token go there.
    item->setIsPreSignedAddress(true);
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    downloadFrom(item, url, [weak, item](const QVariant&, const std::optional<TransportError>& error) {
        auto self = std::static_pointer_cast<iCloudDrive>(weak.lock());
        if (!self)
            return;
        self->reportDownloadEnd(item, error);
        self->finishDownloadTask(item);
    });
}

void iCloudDrive::failDownloadAddress(const ItemPtr& item, int status, const QString& description)
{
    const TransportError error(DownLoader::HTTPStatusErrorDomain, status, description);
    item->setError(error);
    failDownloadItem(item);
    reportDownloadEnd(item, error);
    finishDownloadTask(item);
}

void iCloudDrive::resumeDownloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (item && !item->isFolder()) {
        const TransferState state = item->state();
        const auto loader = downLoaderOf(item);
        if (loader && !loader->hasRunningRequestForItem(item)
            && (state == TransferState::DownloadPaused || state == TransferState::DownloadFailed)) {
            downloadItem(item);
            return;
        }
    }
    BaseDrive::resumeDownloadItem(item);
}

void iCloudDrive::startUploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (!item)
        return;
    countRunningUpload(item);
    // An earlier commit of this upload went unanswered and nothing could tell whether it
    // made the file: it is looked for first, so that a retry never stores a second copy.
    const QString earlier = item->itemIDOrPath().isEmpty() ? item->docwsID() : QString();
    if (earlier.isEmpty()) {
        requestUploadAddress(item);
        return;
    }
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    findCommittedDocument(item, earlier, QFileInfo(item->localPath()).size(), [weak, item](const CommitLookup& found) {
        auto self = std::static_pointer_cast<iCloudDrive>(weak.lock());
        if (!self)
            return;
        switch (found.outcome) {
        case CommitLookup::Outcome::Found:
            self->endCommittedUpload(item, found.record);
            return;
        case CommitLookup::Outcome::Unknown:
            self->endUploadFailed(item, found.failure, false);
            return;
        case CommitLookup::Outcome::Missing:
            item->setDocwsID(QString());
            self->requestUploadAddress(item);
            return;
        }
    });
}

void iCloudDrive::requestUploadAddress(const ItemPtr& item)
{
    const QFileInfo file(item->localPath());
    if (!file.isFile()) {
        endUploadFailed(item, QStringLiteral("0---The file to upload is no longer there."), false);
        return;
    }
    // The size the file system gives now is what goes up.
    item->setFileSize(file.size());
    item->setCurrentStartTime(Clock::now());
    const QString mimeType = getMIMETypeWithCAPIAtFilePath(item->localPath());
    auto request = std::make_shared<iCloudDriveUploadOneAPI>(m_docwsUrl, item->fileName(), mimeType,
                                                             quint64(file.size()), m_cookie);
    queueItemStep(*uploadFileQueue, request, item, &iCloudDrive::readUploadAddress);
}

void iCloudDrive::readUploadAddress(const ItemPtr& item, BaseRequest& r, bool ok)
{
    keepReplyCookies(r);
    if (!ok)
        noteExpiry(r.responseStatusCode());
    const QVariant body = ok && r.responseStatusCode() == 200 ? bodyJson(r) : QVariant();
    const QVariantList list = isList(body) ? body.toList() : QVariantList();
    const QVariantMap first = list.isEmpty() ? QVariantMap() : list.constFirst().toMap();
    const QString documentID = first.value(QStringLiteral("document_id")).toString();
    const QString url = first.value(QStringLiteral("url")).toString();
    if (documentID.isEmpty() || url.isEmpty()) {
        const QString description = errorDescription(r);
        endUploadFailed(
            item,
            QStringLiteral("%1---%2")
                .arg(r.responseStatusCode())
                .arg(description.isEmpty() ? QStringLiteral("The reply names no upload address.") : description),
            false);
        return;
    }
    if (item->state() == TransferState::UploadCancelled) {
        // Cancelled while it waited for its address: nothing is posted.
        finishUploadTask(item);
        return;
    }
    auto loader = upLoader();
    if (!loader || !QFileInfo(item->localPath()).isFile()) {
        endUploadFailed(item, QStringLiteral("0---The file to upload is no longer there."), false);
        return;
    }
    item->setRequestAPI(std::make_shared<iCloudDriveUploadTwoAPI>(url));
    item->setIsConstructingData(true);
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    loader->uploadmutilPartItem(
        item,
        [weak, item, documentID](const std::shared_ptr<BaseRequest>& finished) {
            if (auto self = std::static_pointer_cast<iCloudDrive>(weak.lock()))
                self->readContentPost(item, documentID, finished);
        },
        [weak, item](const std::shared_ptr<BaseRequest>& finished) {
            auto self = std::static_pointer_cast<iCloudDrive>(weak.lock());
            if (!self)
                return;
            self->endUploadFailed(item, finished ? failureText(*finished) : QStringLiteral("0---"), false);
        });
}

void iCloudDrive::readContentPost(const ItemPtr& item, const QString& documentID,
                                  const std::shared_ptr<BaseRequest>& request)
{
    if (!request || request->responseStatusCode() != 200) {
        endUploadFailed(item, request ? failureText(*request) : QStringLiteral("0---"), false);
        return;
    }
    const QVariant body = bodyJson(*request);
    const QVariant described = isMap(body) ? body.toMap().value(QStringLiteral("singleFile")) : QVariant();
    // The commit names the content with the service's own words for these three.
    static const QMap<QString, QString> renamed{
        {QStringLiteral("fileChecksum"), QStringLiteral("signature")},
        {QStringLiteral("wrappingKey"), QStringLiteral("wrapping_key")},
        {QStringLiteral("referenceChecksum"), QStringLiteral("reference_signature")}};
    QVariantMap data;
    const QVariantMap single = isMap(described) ? described.toMap() : QVariantMap();
    for (auto it = single.begin(); it != single.end(); ++it)
        data.insert(renamed.value(it.key(), it.key()), it.value());
    commitUpload(item, documentID, data);
}

void iCloudDrive::commitUpload(const ItemPtr& item, const QString& documentID, const QVariantMap& data)
{
    // The folder's document id; an item that names its folder only by drivewsid takes
    // the id that ends it.
    QString folder = item->uploadDocwsID();
    if (folder.isEmpty()) {
        const QString parent = item->uploadParent();
        folder = parent == QStringLiteral("0") ? parent : parent.section(QStringLiteral("::"), -1);
    }
    auto request =
        std::make_shared<iCloudDriveUploadThreeAPI>(m_docwsUrl, data, item->fileName(), folder, documentID, m_cookie);
    // After every address call and commit queued before it.
    queueItemStep(*uploadFileQueue, request, item, &iCloudDrive::readCommit);
}

void iCloudDrive::readCommit(const ItemPtr& item, BaseRequest& r, bool ok)
{
    keepReplyCookies(r);
    if (!ok) {
        const int status = r.responseStatusCode();
        noteExpiry(status);
        const DriveResponseCode code = checkResponseTypeWithFailed(r);
        const QString text = failureText(r);
        const auto* commit = dynamic_cast<const iCloudDriveUploadThreeAPI*>(&r);
        if (!commit || status == 421 || code == DriveResponseCode::StorageQuotaExceeded) {
            endUploadFailed(item, text, code == DriveResponseCode::StorageQuotaExceeded);
            return;
        }
        // No answer, a failure on the way back (a gateway's 5xx), or the answer to a
        // commit the transport sent again: the service may have made the file all the
        // same. Until a look-up tells, the item names the document it may be.
        item->setDocwsID(commit->documentID);
        std::weak_ptr<BaseDrive> weak = weak_from_this();
        findCommittedDocument(item, commit->documentID, item->fileSize(),
                              [weak, item, text](const CommitLookup& found) {
                                  auto self = std::static_pointer_cast<iCloudDrive>(weak.lock());
                                  if (!self)
                                      return;
                                  if (found.outcome == CommitLookup::Outcome::Found) {
                                      self->endCommittedUpload(item, found.record);
                                      return;
                                  }
                                  // It never arrived: a retry sends it anew.
                                  if (found.outcome == CommitLookup::Outcome::Missing)
                                      item->setDocwsID(QString());
                                  self->endUploadFailed(item, text, false);
                              });
        return;
    }
    const QVariant body = bodyJson(r);
    const QVariantList results = isMap(body) ? body.toMap().value(QStringLiteral("results")).toList() : QVariantList();
    if (results.isEmpty()) {
        // Nothing says the file was made: it was not.
        endUploadFailed(item, QStringLiteral("%1---The service stored no file.").arg(r.responseStatusCode()), false);
        return;
    }
    const QVariantMap first = results.constFirst().toMap();
    if (first.contains(QStringLiteral("document"))) {
        const QVariantMap document = first.value(QStringLiteral("document")).toMap();
        const QString id = document.value(QStringLiteral("document_id")).toString();
        const bool isFile = document.value(QStringLiteral("type")).toString() == QStringLiteral("FILE");
        item->setItemIDOrPath((isFile ? QStringLiteral("FILE::") : QStringLiteral("FOLDER::")) + ICloudIDs::kZone
                              + QStringLiteral("::") + id);
        item->setDocwsID(id);
        item->setZone(ICloudIDs::kZone);
        if (isFile)
            item->setEtag(document.value(QStringLiteral("etag")).toString());
        // A name taken in the folder is numbered: the file goes by the service's name.
        const QString name = document.value(QStringLiteral("name")).toString();
        if (isFile && !name.isEmpty()) {
            item->setFileName(name);
            item->setDisplayName(ProviderNames::deletingPathExtension(name));
        }
    }
    endUploadSucceeded(item, item->fileSize());
}

void iCloudDrive::findCommittedDocument(const ItemPtr& item, const QString& documentID, qint64 size,
                                        std::function<void(const CommitLookup&)> done)
{
    // The folder the commit named: by its drivewsid, else by its document id.
    QString folder = item->uploadParent();
    if (folder.isEmpty()) {
        const QString document = item->uploadDocwsID();
        folder = document.isEmpty() || document == QStringLiteral("0") || document == ICloudIDs::kRootDocumentID
                     ? QStringLiteral("0")
                     : QStringLiteral("FOLDER::") + ICloudIDs::kZone + QStringLiteral("::") + document;
    }
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    getList(
        folder, QString(), QString(),
        [done, documentID, size](const std::shared_ptr<DriveAPIResponse>& reply) {
            const QVariant content = reply ? reply->content() : QVariant();
            const QVariantList list = isList(content) ? content.toList() : QVariantList();
            const QVariantMap listing = list.isEmpty() ? QVariantMap() : list.constFirst().toMap();
            CommitLookup found;
            found.outcome = CommitLookup::Outcome::Missing;
            for (const QVariant& value : listing.value(QStringLiteral("items")).toList()) {
                const QVariantMap record = value.toMap();
                if (record.value(QStringLiteral("docwsid")).toString() == documentID
                    && record.value(QStringLiteral("size")).toLongLong() == size) {
                    found.outcome = CommitLookup::Outcome::Found;
                    found.record = record;
                    break;
                }
            }
            done(found);
        },
        [weak, done](const std::shared_ptr<DriveAPIResponse>& reply) {
            const qint64 status = reply ? reply->statusCode() : 0;
            if (auto self = std::static_pointer_cast<iCloudDrive>(weak.lock()))
                self->noteExpiry(status);
            CommitLookup unknown;
            unknown.failure = QStringLiteral("%1---%2").arg(status).arg(
                QStringLiteral("The folder could not be listed to tell whether the file arrived."));
            done(unknown);
        });
}

void iCloudDrive::endCommittedUpload(const ItemPtr& item, const QVariantMap& record)
{
    const QString zone = record.value(QStringLiteral("zone")).toString();
    item->setItemIDOrPath(record.value(QStringLiteral("drivewsid")).toString());
    item->setDocwsID(record.value(QStringLiteral("docwsid")).toString());
    item->setZone(zone.isEmpty() ? ICloudIDs::kZone : zone);
    item->setEtag(record.value(QStringLiteral("etag")).toString());
    endUploadSucceeded(item, item->fileSize());
}
