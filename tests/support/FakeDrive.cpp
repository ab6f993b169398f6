/*
 * Test double for a cloud drive. It builds one request object per operation (list, create folder,
 * delete, rename, copy, move, token refresh), and each object supplies its own URL path, JSON
 * argument or headers. FakeDrive puts every public operation behind withFreshToken, so a request
 * is sent only after a successful token refresh. Delete, copy and move fan out through runPerItem
 * into batched per-item requests, and each batch outcome reaches the delegate as a report map.
 * Token refresh runs synchronously by blocking on a ReplyWait until the refresh request calls back
 * or times out.
 */
#include "FakeDrive.h"

#include "CloudAPI/DriveResponseClassifier.h"

#include <QUrl>

namespace {

// Keys read from each entry of the caller's item lists, in runPerItem and reName.
const QString kItemIDOrPath = QStringLiteral("itemIDOrPath");
const QString kIsFolder = QStringLiteral("isFolder");

// Percent-encodes the whole text so an ID holding '/' or spaces stays one URL segment, for example
// "a/b c" becomes "a%2Fb%20c".
QString pathComponent(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// Turns a failed refresh into a response for the caller's fail callback: TokenRefused maps to
// TokenInvalid, and every other non-Refreshed result maps to Failed.
std::shared_ptr<DriveAPIResponse> refreshFailure(RefreshTokenResult result)
{
    const bool refused = result == RefreshTokenResult::TokenRefused;
    return DriveAPIResponse::initWithResponseData(
        refused ? QByteArray("The access token was refused.") : QByteArray("The access token could not be renewed."),
        refused ? DriveResponseCode::TokenInvalid : DriveResponseCode::Failed, 0);
}

} // namespace

// ---------------------------------------------------------------- requests

FakeDriveAPI::FakeDriveAPI(QString serviceBaseUrl, QString driveID, QString accessToken)
    : m_serviceBaseUrl(std::move(serviceBaseUrl))
{
    // The parameter shadows the inherited member, so this-> is needed to assign the member rather
    // than the parameter.
    this->driveID = std::move(driveID);
    accestoken = std::move(accessToken);
}

// Only the drive ID is encoded, and rest is appended verbatim, so callers must encode their own
// segments; driveID "d 1" with rest "x" gives "drives/d%201/x".
QString FakeDriveAPI::drivePath(const QString& rest) const
{
    return QStringLiteral("drives/%1/%2").arg(pathComponent(driveID), rest);
}

// An empty action yields "drives/<drive>/items/<item>", and an action such as "copy" yields
// ".../items/<item>/copy", with the item ID percent-encoded.
QString FakeDriveAPI::itemPath(const QString& action) const
{
    const QString item = QStringLiteral("items/") + pathComponent(folderOrfileID());
    return drivePath(action.isEmpty() ? item : item + QLatin1Char('/') + action);
}

FakeListAPI::FakeListAPI(QString serviceBaseUrl, QString driveID, QString accessToken, const QString& folder,
                         const QString& limit, const QString& cursor)
    : FakeDriveAPI(std::move(serviceBaseUrl), std::move(driveID), std::move(accessToken))
{
    setFolderOrfileID(folder);
    // toInt gives 0 for an empty or non-numeric limit, so requestArgument then leaves the limit
    // out.
    pageLimit = limit.toInt();
    nextPageToken = cursor;
}

QVariant FakeListAPI::requestArgument() const
{
    // The folder is always sent, while limit and cursor are optional; limit "50" with an empty
    // cursor gives {folder, limit: "50"}.
    QVariantMap argument{{QStringLiteral("folder"), folderOrfileID()}};
    if (pageLimit > 0)
        argument.insert(QStringLiteral("limit"), QString::number(pageLimit));
    if (!nextPageToken.isEmpty())
        argument.insert(QStringLiteral("cursor"), nextPageToken);
    return argument;
}

FakeCreateFolderAPI::FakeCreateFolderAPI(QString serviceBaseUrl, QString driveID, QString accessToken,
                                         const QString& name, const QString& parent, bool isRenameFolder)
    : FakeDriveAPI(std::move(serviceBaseUrl), std::move(driveID), std::move(accessToken))
{
    // Relies on accestoken having been set by the FakeDriveAPI base constructor, which the
    // initializer list runs first.
    initWithFolderName(name, parent, isRenameFolder, accestoken);
}

QVariant FakeCreateFolderAPI::requestArgument() const
{
    // autorename is sent as a boolean, not a string, unlike the list limit.
    return QVariantMap{{QStringLiteral("name"), folderName},
                       {QStringLiteral("parent"), parent()},
                       {QStringLiteral("autorename"), isRenameFolder}};
}

FakeDeleteAPI::FakeDeleteAPI(QString serviceBaseUrl, QString driveID, QString accessToken, const QString& itemID,
                             bool isFolder)
    : FakeDriveAPI(std::move(serviceBaseUrl), std::move(driveID), std::move(accessToken))
{
    setFolderOrfileID(itemID);
    setIsFolder(isFolder);
}

FakeRenameAPI::FakeRenameAPI(QString serviceBaseUrl, QString driveID, QString accessToken, const QString& itemID,
                             const QString& newName)
    : FakeDriveAPI(std::move(serviceBaseUrl), std::move(driveID), std::move(accessToken))
{
    setFolderOrfileID(itemID);
    this->newName = newName;
}

QVariant FakeRenameAPI::requestArgument() const
{
    return QVariantMap{{QStringLiteral("name"), newName}};
}

FakeCopyAPI::FakeCopyAPI(QString serviceBaseUrl, QString driveID, QString accessToken, const QString& itemID,
                         bool isFolder, const QString& newParent)
    : FakeDriveAPI(std::move(serviceBaseUrl), std::move(driveID), std::move(accessToken))
{
    setFolderOrfileID(itemID);
    setIsFolder(isFolder);
    newParentIDOrPath = newParent;
}

QVariant FakeCopyAPI::requestArgument() const
{
    return QVariantMap{{QStringLiteral("parent"), newParentIDOrPath}};
}

FakeMoveAPI::FakeMoveAPI(QString serviceBaseUrl, QString driveID, QString accessToken, const QString& itemID,
                         bool isFolder, const QString& newParent)
    : FakeDriveAPI(std::move(serviceBaseUrl), std::move(driveID), std::move(accessToken))
{
    setFolderOrfileID(itemID);
    setIsFolder(isFolder);
    newParentIDOrPath = newParent;
}

QVariant FakeMoveAPI::requestArgument() const
{
    return QVariantMap{{QStringLiteral("parent"), newParentIDOrPath}};
}

// The access token stays empty because this request authenticates with the user login token in its
// Authorization header instead.
FakeRefreshTokenAPI::FakeRefreshTokenAPI(QString serviceBaseUrl, QString driveID, QString userLoginToken)
    : FakeDriveAPI(std::move(serviceBaseUrl), std::move(driveID), QString())
{
    userLogintoken = std::move(userLoginToken);
}

QString FakeRefreshTokenAPI::requestUrl() const
{
    // Built outside drivePath, so the refresh URL has no "drives/" prefix.
    return QStringLiteral("account/drive/%1/refresh").arg(pathComponent(driveID));
}

QMap<QString, QString> FakeRefreshTokenAPI::requestHeaderFieldValueDictionary() const
{
    return {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + userLogintoken}};
}

// ---------------------------------------------------------------- drive

FakeDrive::FakeDrive(QString serviceBaseUrl) : m_serviceBaseUrl(std::move(serviceBaseUrl)) {}

// The operation runs only when the refresh result is Refreshed. Any other result drops the
// operation and calls fail, if one is set, with a response built by refreshFailure.
void FakeDrive::withFreshToken(const DriveAPICallback& fail, std::function<void()> operation)
{
    refreshTokenIfNeeded([fail, operation = std::move(operation)](RefreshTokenResult result) {
        if (result == RefreshTokenResult::Refreshed)
            operation();
        else if (fail)
            fail(refreshFailure(result));
    });
}

void FakeDrive::getList(const QString& folder, const QString& limit, const QString& pageIndex,
                        DriveAPICallback success, DriveAPICallback fail)
{
    // Needs the drive to be owned by a shared_ptr. Capturing self keeps the drive alive until the
    // deferred operation runs.
    auto self = std::static_pointer_cast<FakeDrive>(shared_from_this());
    withFreshToken(fail, [self, folder, limit, pageIndex, success, fail] {
        self->startDriveRequest(std::make_shared<FakeListAPI>(self->m_serviceBaseUrl, self->driveID(),
                                                              self->accessToken(), folder, limit, pageIndex),
                                success, fail);
    });
}

void FakeDrive::createFolder(const QString& name, const QString& parent, bool isRenameFolder,
                             DriveAPICallback success, DriveAPICallback fail)
{
    auto self = std::static_pointer_cast<FakeDrive>(shared_from_this());
    withFreshToken(fail, [self, name, parent, isRenameFolder, success, fail] {
        self->startDriveRequest(std::make_shared<FakeCreateFolderAPI>(self->m_serviceBaseUrl, self->driveID(),
                                                                      self->accessToken(), name, parent,
                                                                      isRenameFolder),
                                success, fail);
    });
}

void FakeDrive::reName(const QString& newName, const QVariantList& idOrPathArray, DriveAPICallback success,
                       DriveAPICallback fail)
{
    // An empty list returns without calling success or fail. Only the first entry is renamed, and
    // the rest are ignored.
    if (idOrPathArray.isEmpty())
        return;
    const QString itemID = idOrPathArray.first().toMap().value(kItemIDOrPath).toString();
    auto self = std::static_pointer_cast<FakeDrive>(shared_from_this());
    withFreshToken(fail, [self, itemID, newName, success, fail] {
        self->startDriveRequest(std::make_shared<FakeRenameAPI>(self->m_serviceBaseUrl, self->driveID(),
                                                                self->accessToken(), itemID, newName),
                                success, fail);
    });
}

// Hands splitRequestsIntoBatches the item count and a factory that builds the request for each
// index from that item's ID and folder flag. An empty list returns silently, with no callbacks.
void FakeDrive::runPerItem(const QVariantList& items,
                           std::function<std::shared_ptr<BaseRequest>(const QString& id, bool isFolder)> make,
                           DriveAPICallback success, DriveAPICallback fail)
{
    if (items.isEmpty())
        return;
    auto self = std::static_pointer_cast<FakeDrive>(shared_from_this());
    // items and make are captured by value, so the caller's list need not outlive the asynchronous
    // refresh.
    withFreshToken(fail, [self, items, make = std::move(make), success, fail] {
        self->splitRequestsIntoBatches(
            items.size(),
            [items, make](qsizetype index) {
                const QVariantMap item = items.at(index).toMap();
                return make(item.value(kItemIDOrPath).toString(), item.value(kIsFolder).toBool());
            },
            success, fail);
    });
}

void FakeDrive::deleteFilesOrFolders(const QVariantList& items, DriveAPICallback success, DriveAPICallback fail)
{
    // The per-item factory holds only a weak pointer and returns nullptr for any item built after
    // the drive is destroyed, while runPerItem's own capture keeps the drive alive until batching
    // starts.
    const std::weak_ptr<BaseDrive> weak = weak_from_this();
    // The base URL is copied so the factory can read it without locking the drive.
    const QString base = m_serviceBaseUrl;
    runPerItem(
        items,
        [weak, base](const QString& id, bool isFolder) -> std::shared_ptr<BaseRequest> {
            auto self = weak.lock();
            if (!self)
                return nullptr;
            return std::make_shared<FakeDeleteAPI>(base, self->driveID(), self->accessToken(), id, isFolder);
        },
        std::move(success), std::move(fail));
}

void FakeDrive::copyToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray,
                                        DriveAPICallback success, DriveAPICallback fail)
{
    const std::weak_ptr<BaseDrive> weak = weak_from_this();
    // Same weak-pointer factory pattern as deleteFilesOrFolders, with the copy target captured by
    // value.
    const QString base = m_serviceBaseUrl;
    runPerItem(
        idOrPathArray,
        [weak, base, target](const QString& id, bool isFolder) -> std::shared_ptr<BaseRequest> {
            auto self = weak.lock();
            if (!self)
                return nullptr;
            return std::make_shared<FakeCopyAPI>(base, self->driveID(), self->accessToken(), id, isFolder, target);
        },
        std::move(success), std::move(fail));
}

void FakeDrive::moveToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray,
                                        DriveAPICallback success, DriveAPICallback fail)
{
    const std::weak_ptr<BaseDrive> weak = weak_from_this();
    // Same weak-pointer factory pattern as deleteFilesOrFolders, with the move target captured by
    // value.
    const QString base = m_serviceBaseUrl;
    runPerItem(
        idOrPathArray,
        [weak, base, target](const QString& id, bool isFolder) -> std::shared_ptr<BaseRequest> {
            auto self = weak.lock();
            if (!self)
                return nullptr;
            return std::make_shared<FakeMoveAPI>(base, self->driveID(), self->accessToken(), id, isFolder, target);
        },
        std::move(success), std::move(fail));
}

// Blocks until the refresh reply arrives, so it refuses to run on the main thread and also returns
// NotRefreshed when there is no login token.
RefreshTokenResult FakeDrive::refreshTokenWithDrive()
{
    const QString accountToken = userLoginToken();
    if (accountToken.isEmpty() || Dispatch::isMainThread())
        return RefreshTokenResult::NotRefreshed;
    auto request = std::make_shared<FakeRefreshTokenAPI>(m_serviceBaseUrl, driveID(), accountToken);
    // wait and result are heap-shared so the callbacks still write to live objects if they fire
    // after this method has timed out and returned.
    auto wait = std::make_shared<ReplyWait>();
    auto result = std::make_shared<RefreshTokenResult>(RefreshTokenResult::NotRefreshed);
    const std::weak_ptr<BaseDrive> weak = weak_from_this();
    startDriveRequest(
        request,
        [weak, wait, result](const std::shared_ptr<DriveAPIResponse>& reply) {
            auto self = weak.lock();
            const QVariantMap content = reply->content().toMap();
            // The new token is accepted only when the reply's id equals the current, non-empty
            // drive ID. Otherwise result stays NotRefreshed, but the wait is still released.
            if (self && !self->driveID().isEmpty() && content.value(QStringLiteral("id")).toString() == self->driveID()) {
                self->setAccessToken(content.value(QStringLiteral("token")).toString());
                self->setExpirationDate(QDateTime::fromSecsSinceEpoch(
                    content.value(QStringLiteral("expires_timestamp")).toLongLong(), Qt::UTC));
                self->driveSetAccessTokenKey(self->driveID());
                *result = RefreshTokenResult::Refreshed;
            }
            wait->finish();
        },
        [wait, result](const std::shared_ptr<DriveAPIResponse>& reply) {
            // Only a TokenInvalid reply becomes TokenRefused. Other failures leave NotRefreshed,
            // which withFreshToken reports as Failed.
            if (reply->responseCode() == DriveResponseCode::TokenInvalid)
                *result = RefreshTokenResult::TokenRefused;
            wait->finish();
        });
    // A timeout or any other non-Finished outcome returns NotRefreshed, even if a late callback
    // later sets result.
    if (wait->wait(synchronousTimeout()) != ReplyWait::Result::Finished)
        return RefreshTokenResult::NotRefreshed;
    return *result;
}

DriveResponseCode FakeDrive::checkResponseTypeWithSuccess(BaseRequest& request)
{
    const int status = request.responseStatusCode();
    const QVariantMap json = request.responseJSONObject().toMap();
    // A 2xx reply with a non-zero "result" is still a failure: status 200 with result 2008 gives
    // StorageQuotaExceeded, and result 5 gives Failed. Replies that are not 2xx, or whose result
    // is 0 or missing, go to the base classification.
    if (status >= 200 && status < 300 && json.value(QStringLiteral("result")).toInt() != 0) {
        const QString message = json.value(QStringLiteral("error")).toString();
        // The error text is exposed as errorMessage, with "errorUnknown" used when the reply has
        // none.
        request.setUserInfo({{QStringLiteral("errorMessage"), message.isEmpty() ? QStringLiteral("errorUnknown") : message}});
        return json.value(QStringLiteral("result")).toInt() == 2008 ? DriveResponseCode::StorageQuotaExceeded
                                                                     : DriveResponseCode::Failed;
    }
    return BaseDrive::checkResponseTypeWithSuccess(request);
}

QVariantMap FakeDrive::report(const std::shared_ptr<BaseRequest>& request, bool succeeded)
{
    QString type;
    // Any request other than delete, copy or move, such as list or rename, leaves type empty.
    if (std::dynamic_pointer_cast<FakeDeleteAPI>(request))
        type = QStringLiteral("delete");
    else if (std::dynamic_pointer_cast<FakeCopyAPI>(request))
        type = QStringLiteral("copy");
    else if (std::dynamic_pointer_cast<FakeMoveAPI>(request))
        type = QStringLiteral("move");
    const auto api = std::dynamic_pointer_cast<BaseDriveAPI>(request);
    // The "deleteItem" key carries the request's item ID for every type, and it is empty when the
    // request is not a BaseDriveAPI.
    QVariantMap result{{QStringLiteral("deleteItem"), api ? api->folderOrfileID() : QString()},
                       {QStringLiteral("type"), type}};
    // targetID is added only for a successful copy whose reply carries a non-empty id.
    if (succeeded && type == QLatin1String("copy")) {
        const QString targetID = request->responseJSONObject().toMap().value(QStringLiteral("id")).toString();
        if (!targetID.isEmpty())
            result.insert(QStringLiteral("targetID"), targetID);
    }
    return result;
}

void FakeDrive::batchRequestFinished(const std::shared_ptr<BaseRequest>& request)
{
    // Null requests are dropped. When there is no delegate, the finished request is not reported
    // anywhere.
    if (!request)
        return;
    if (auto target = delegate())
        target->driveBatchAPIRequestWithSuccess(report(request, true), false);
}

void FakeDrive::batchRequestFailed(const std::shared_ptr<BaseRequest>& request)
{
    if (!request)
        return;
    // Failures use the same report shape as successes, but never include a targetID.
    if (auto target = delegate())
        target->driveBatchAPIRequestWithFail(report(request, false), false);
}
