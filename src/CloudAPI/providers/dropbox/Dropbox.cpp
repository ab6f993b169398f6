/*
 * Dropbox drive that builds the Dropbox request objects for account, space, listing, search,
 * thumbnails and item operations and sends them with the caller's success and fail callbacks.
 * checkResponseTypeWithSuccess maps status codes and Dropbox error bodies to DriveResponseCode
 * values and stores a readable message under "errorMessage". Listing and search replies are
 * reshaped before delivery so their paging keys take a common form. Delete, copy and move go
 * through the shared multi-item runner with one request per item; multiItemKindOf recognizes those
 * requests by type and copySuccessReport adds the copy's target to the base report.
 */
#include "CloudAPI/providers/dropbox/Dropbox.h"

#include "CloudAPI/DriveResponseClassifier.h"
#include "CloudAPI/providers/common/ProviderNames.h"
#include "CloudAPI/providers/dropbox/DropboxAPI.h"
#include "CloudAPI/providers/dropbox/DropboxMetadata.h"
#include "CloudAPI/providers/dropbox/DropboxRetryPolicy.h"
#include "core/UsageTracker.h"
#include "platform/Dispatch.h"
#include "core/VariantShape.h"


namespace {

using VariantShape::isList;
using VariantShape::isMap;

// Serves as the root folder id, the first page index and, for search, an unset limit.
const QString kRoot = QStringLiteral("0");
const QString kErrorMessage = QStringLiteral("errorMessage");
const QString kErrorUnknown = QStringLiteral("errorUnknown");

// Replaces the request's whole user info with a single "errorMessage" entry, so a later call
// overwrites an earlier one.
void setErrorMessage(BaseRequest& request, const QVariant& message)
{
    request.setUserInfo({{kErrorMessage, message}});
}

} // namespace

Dropbox::Dropbox() : ProviderDrive(ProviderKind::Dropbox) {}

Dropbox::~Dropbox() = default;

// ---------------------------------------------------------------- reply classification

std::shared_ptr<const ProviderRetryPolicy> Dropbox::retryPolicy() const
{
    // Every Dropbox drive returns the same shared policy object.
    return DropboxRetryPolicy::shared();
}

DriveResponseCode Dropbox::checkResponseTypeWithSuccess(BaseRequest& request)
{
    const int status = request.responseStatusCode();
    const auto& error = request.error();
    // Only a transport error in the URL error domain overrides a 2xx status; a 200 with such an
    // error falls through to the checks below.
    const bool transportFailed = error && error->domain() == TransportError::URLErrorDomain;
    if (status >= 200 && status <= 299 && !transportFailed)
        return DriveResponseCode::Success;
    // 462 is treated like 401: both mean an invalid token and are decided before any body is read.
    if (status == 401 || status == 462)
        return DriveResponseCode::TokenInvalid;

    const QByteArray data = request.responseData();
    if (!data.isEmpty()) {
        const QVariantMap json = DropboxReply::object(request);
        // When "errors" is a map, the first element of each non-empty list is stored in turn, so
        // the last such field in key order wins; {"errors":{"a":["x"],"b":["y"]}} leaves "y". The
        // result is FieldErrors even if no list was non-empty.
        if (json.contains(QStringLiteral("errors"))) {
            const QVariant errors = json.value(QStringLiteral("errors"));
            if (!isMap(errors)) {
                setErrorMessage(request, kErrorUnknown);
                return DriveResponseCode::Failed;
            }
            const QVariantMap fields = errors.toMap();
            for (auto it = fields.begin(); it != fields.end(); ++it) {
                const QVariant value = it.value();
                if (isList(value) && !value.toList().isEmpty())
                    setErrorMessage(request, value.toList().first());
            }
            return DriveResponseCode::FieldErrors;
        }
        if (json.contains(QStringLiteral("error"))) {
            const QVariantMap object = json.value(QStringLiteral("error")).toMap();
            // "message" is used only when "code" is present; otherwise the ".tag" value is used,
            // so {"error":{".tag":"path"}} stores "path".
            if (object.contains(QStringLiteral("code"))) {
                if (object.contains(QStringLiteral("message")))
                    setErrorMessage(request, object.value(QStringLiteral("message")));
            } else if (object.contains(QStringLiteral(".tag"))) {
                setErrorMessage(request, object.value(QStringLiteral(".tag")));
            } else {
                setErrorMessage(request, kErrorUnknown);
            }
            return DriveResponseCode::Failed;
        }
        // A body with neither key still fails, with the unknown message.
        setErrorMessage(request, kErrorUnknown);
        return DriveResponseCode::Failed;
    }

    // With no body, the transport error's text becomes the message and its code picks
    // NotConnected, TimedOut (timeout or lost connection) or Failed.
    if (error && !error->localizedDescription().isEmpty()) {
        setErrorMessage(request, error->localizedDescription());
        if (error->isURLError(TransportError::NotConnectedToInternet))
            return DriveResponseCode::NotConnected;
        if (error->isURLError(TransportError::TimedOut) || error->isURLError(TransportError::NetworkConnectionLost))
            return DriveResponseCode::TimedOut;
        return DriveResponseCode::Failed;
    }
    setErrorMessage(request, kErrorUnknown);
    return DriveResponseCode::Failed;
}

// ---------------------------------------------------------------- account and space

void Dropbox::getAccount(const QString& accountID, DriveAPICallback success, DriveAPICallback fail)
{
    // Each account fetch renews the file sync and zeroes the delete, copy and move success
    // counters before the request is made.
    renewFileSync();
    successDeleteCount = 0;
    successCopyCount = 0;
    successMoveCount = 0;
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    // The request is built inside the closure, so the access token is read when the closure runs;
    // fail is handed to the guard as well.
    performGuardedOperation(
        GuardedOperation::GetAccount,
        [weak, accountID, success, fail] {
            auto self = std::static_pointer_cast<Dropbox>(weak.lock());
            if (!self)
                return;
            auto request = std::make_shared<DropboxUserAccountAPI>();
            request->initWithUserAccountID(accountID, self->accessToken());
            self->sendStandard(request, success, fail);
        },
        fail);
}

void Dropbox::getSpaceUsage(const QString& accountID, DriveAPICallback success, DriveAPICallback fail)
{
    // When isExecute() is false neither callback fires; the same holds for every method here that
    // checks it.
    if (!isExecute())
        return;
    auto request = std::make_shared<DropboxUserSpaceUsageAPI>();
    request->initWithUserAccountID(accountID, accessToken());
    sendStandard(request, std::move(success), std::move(fail));
}

// ---------------------------------------------------------------- listing and search

void Dropbox::getList(const QString& folder, const QString& limit, const QString& pageIndex,
                      DriveAPICallback success, DriveAPICallback fail)
{
    if (!isExecute())
        return;
    // An empty or "0" index uses the list request; any other index goes to the cursor request,
    // such as the cursor string from a previous page.
    const bool firstPage = pageIndex.isEmpty() || pageIndex == kRoot;
    std::shared_ptr<BaseDriveAPI> request;
    if (firstPage)
        request = std::make_shared<DropboxGetListAPI>();
    else
        request = std::make_shared<DropboxGetListCursorAPI>();
    request->initWithItemIDWithSearchLimitWithSearchPageIndexAccessToken(folder, limit, pageIndex, accessToken());
    send(
        request,
        [success](const Reply& reply) {
            QVariantMap page = DropboxReply::object(reply.request);
            // An empty reply object is reported as success with a null response, not as a failure.
            if (page.isEmpty()) {
                if (success)
                    success(nullptr);
                return;
            }
            // The last page's cursor would only ask for the same listing again.
            if (!DropboxListPage::fromJson(page).hasMore)
                page.remove(QStringLiteral("cursor"));
            if (success)
                success(DriveAPIResponse::initWithResponseData(page, DriveResponseCode::Success, reply.status()));
        },
        [fail](const Reply& reply) {
            if (fail)
                fail(failureResponse(reply));
        });
}

void Dropbox::searchContent(const QString& name, const QString& limit, const QString& pageIndex,
                            DriveAPICallback success, DriveAPICallback fail)
{
    if (!isExecute())
        return;
    // An empty or "0" limit becomes a page size of 500, and an empty or "0" index becomes an empty
    // start, meaning the first page.
    const QString pageSize = limit.isEmpty() || limit == kRoot ? QStringLiteral("500") : limit;
    const QString start = pageIndex.isEmpty() || pageIndex == kRoot ? QString() : pageIndex;
    auto request = std::make_shared<DropboxSearchAPI>();
    request->initWithSearchName(name, pageSize, start, accessToken());
    send(
        request,
        [success](const Reply& reply) {
            QVariantMap page = DropboxReply::object(reply.request);
            if (page.isEmpty()) {
                if (success)
                    success(nullptr);
                return;
            }
            // Search hits are flattened into "data":
            // {"matches":[{"metadata":M}],"more":true,"start":100} becomes
            // {"data":[M],"more":true,"start":100,"next_page_token":"100"}. Matches without
            // "metadata" are skipped.
            if (page.contains(QStringLiteral("matches")) && isList(page.value(QStringLiteral("matches")))) {
                const QVariantList matches = page.value(QStringLiteral("matches")).toList();
                if (!matches.isEmpty()) {
                    QVariantList data;
                    for (const QVariant& match : matches) {
                        const QVariantMap entry = match.toMap();
                        if (entry.contains(QStringLiteral("metadata")))
                            data.append(entry.value(QStringLiteral("metadata")));
                    }
                    page.insert(QStringLiteral("data"), data);
                }
                // "matches" is removed even when empty, and in that case no "data" key is added.
                page.remove(QStringLiteral("matches"));
            }
            // A boolean true "more" converts to 1, so the start offset is copied as the next page
            // token; without it no token is set and paging stops.
            if (page.contains(QStringLiteral("more")) && page.value(QStringLiteral("more")).toInt() != 0)
                page.insert(QStringLiteral("next_page_token"), page.value(QStringLiteral("start")).toString());
            if (success)
                success(DriveAPIResponse::initWithResponseData(page, DriveResponseCode::Success, reply.status()));
        },
        [fail](const Reply& reply) {
            if (fail)
                fail(failureResponse(reply));
        });
}

void Dropbox::getFileThumbnail(const QVariantList& items, DriveAPICallback success, DriveAPICallback fail)
{
    // Only the first item is fetched; an empty list returns with no callback.
    if (!isExecute() || items.isEmpty())
        return;
    const QVariantMap first = items.first().toMap();
    const QString fileID = first.value(QStringLiteral("fileID")).toString();
    const QString size = first.value(QStringLiteral("size")).toString();
    const QString token = accessToken();
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    // The token and the first item's fields are read before dispatch; the request is then built
    // and sent from the global queue, and only while the drive still exists.
    Dispatch::dispatchGlobal([weak, fileID, size, token, success, fail] {
        auto self = std::static_pointer_cast<Dropbox>(weak.lock());
        if (!self)
            return;
        // "small" asks for 64, "medium" for 128, and any other value, including empty, for 256.
        const qint32 edge = size == QLatin1String("small") ? 64 : size == QLatin1String("medium") ? 128 : 256;
        auto request = std::make_shared<DropboxGetFileThumbnailAPI>();
        request->initWithItemIDWithFileExtensionWithThumbnailSizeAccessToken(
            fileID, ProviderNames::pathExtension(fileID).toLower(), edge, token);
        self->send(
            request,
            [success](const Reply& reply) {
                if (success)
                    success(successResponse(reply));
            },
            [success, fail](const Reply& reply) {
                // The image is no JSON, so a delivered thumbnail arrives on the failure path.
                if (reply.status() == 200) {
                    // The raw image bytes become the content, so success receives a byte array
                    // with code Success and status 200.
                    auto response = DriveAPIResponse::initWithResponseData(QVariant(), DriveResponseCode::Success, 200);
                    response->setContent(reply.request.responseData());
                    if (success)
                        success(response);
                    return;
                }
                if (fail)
                    fail(failureResponse(reply));
            });
    });
}

// ---------------------------------------------------------------- item operations

void Dropbox::createFolder(const QString& name, const QString& parent, bool isRenameFolder, DriveAPICallback success,
                           DriveAPICallback fail)
{
    if (!isExecute())
        return;
    auto request = std::make_shared<DropboxCreateFolderAPI>();
    // The root id "0" is sent as the parent "//"; any other parent is passed through unchanged.
    request->initWithFolderName(name, parent == kRoot ? QStringLiteral("//") : parent, isRenameFolder, accessToken());
    sendStandard(request, std::move(success), std::move(fail), TrackerEventAction::NewFolder);
}

void Dropbox::reName(const QString& newName, const QVariantList& idOrPathArray, DriveAPICallback success,
                     DriveAPICallback fail)
{
    // Only the first entry of the list is renamed; an empty list returns with no callback.
    if (!isExecute() || idOrPathArray.isEmpty())
        return;
    const QVariantMap item = idOrPathArray.first().toMap();
    const QString path = item.value(QStringLiteral("itemIDOrPath")).toString();
    const QString itemID = item.value(QStringLiteral("itemID")).toString();
    const bool isFolder = item.value(QStringLiteral("isFolder")).toBool();
    // The new name replaces the last path component: "/docs/a.txt" renamed to "b.txt" gives
    // "/docs/b.txt". A value with no slash is replaced by the bare new name.
    const QString newPath = path.contains(QLatin1Char('/'))
                                ? ProviderNames::appendingPathComponent(ProviderNames::deletingLastPathComponent(path),
                                                                        newName)
                                : newName;
    auto request = std::make_shared<DropboxMoveToNewParentAPI>();
    // A rename is sent as a move from the old path to the new one, with an empty parent.
    request->initWithItemIDNewParentIDOrPathParentAccessToken(path, newPath, QString(), accessToken());
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    send(
        request,
        [weak, success, itemID, isFolder](const Reply& reply) {
            // The file change is reported before success is called, and only if the drive still
            // exists.
            if (auto self = std::static_pointer_cast<Dropbox>(weak.lock()))
                self->reportFileChange(itemID, isFolder);
            if (success)
                success(successResponse(reply));
        },
        [fail](const Reply& reply) {
            if (fail)
                fail(failureResponse(reply));
        },
        TrackerEventAction::Rename);
}

void Dropbox::deleteFilesOrFolders(const QVariantList& items, DriveAPICallback success, DriveAPICallback fail)
{
    // The token is read once, so every item's delete request uses the same token.
    const QString token = accessToken();
    runMultiItemOperation(
        MultiItemKind::Delete, items,
        [token](const QVariantMap& item) -> std::shared_ptr<BaseDriveAPI> {
            auto request = std::make_shared<DropboxDeleteItemAPI>();
            request->initWithItemID(item.value(QStringLiteral("itemIDOrPath")).toString(), token);
            return request;
        },
        std::move(success), std::move(fail));
}

std::shared_ptr<BaseDriveAPI> Dropbox::relocationRequest(bool isCopy, const QString& target,
                                                         const QVariantMap& item) const
{
    // The item keeps its own name at the target: source "/a/b.txt" with target "/c" is sent to
    // "/c/b.txt".
    const QString source = item.value(QStringLiteral("fromItemIDOrPath")).toString();
    const QString name = ProviderNames::lastPathComponent(source);
    std::shared_ptr<DropboxCopyItemAPI> request;
    // The move request is held through a DropboxCopyItemAPI pointer, which compiles only because
    // the move type derives from the copy type.
    if (isCopy)
        request = std::make_shared<DropboxCopyItemAPI>();
    else
        request = std::make_shared<DropboxMoveToNewParentAPI>();
    // For the root target only the bare name is sent, with "0" as the parent argument.
    if (target == kRoot)
        request->initWithItemIDNewParentIDOrPathParentAccessToken(source, name, kRoot, accessToken());
    else
        request->initWithItemIDNewParentIDOrPathParentAccessToken(
            source, ProviderNames::appendingPathComponent(target, name), QString(), accessToken());
    return request;
}

void Dropbox::copyToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray,
                                      DriveAPICallback success, DriveAPICallback fail)
{
    relocate(true, target, idOrPathArray, std::move(success), std::move(fail));
}

void Dropbox::moveToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray,
                                      DriveAPICallback success, DriveAPICallback fail)
{
    relocate(false, target, idOrPathArray, std::move(success), std::move(fail));
}

void Dropbox::relocate(bool isCopy, const QString& target, const QVariantList& idOrPathArray,
                       DriveAPICallback success, DriveAPICallback fail)
{
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    runMultiItemOperation(
        isCopy ? MultiItemKind::Copy : MultiItemKind::Move, idOrPathArray,
        [weak, isCopy, target](const QVariantMap& item) -> std::shared_ptr<BaseDriveAPI> {
            auto self = std::static_pointer_cast<Dropbox>(weak.lock());
            // If the drive is gone, the factory returns a null request for the item.
            return self ? self->relocationRequest(isCopy, target, item) : nullptr;
        },
        std::move(success), std::move(fail));
}

std::optional<MultiItemKind> Dropbox::multiItemKindOf(const BaseRequest& request) const
{
    // Move is tested before Copy because a move request is also a DropboxCopyItemAPI and would
    // otherwise be classed as a copy.
    if (dynamic_cast<const DropboxDeleteItemAPI*>(&request))
        return MultiItemKind::Delete;
    if (dynamic_cast<const DropboxMoveToNewParentAPI*>(&request))
        return MultiItemKind::Move;
    if (dynamic_cast<const DropboxCopyItemAPI*>(&request))
        return MultiItemKind::Copy;
    return std::nullopt;
}

std::optional<QVariantMap> Dropbox::copySuccessReport(const BaseDriveAPI& request)
{
    // An empty base report is returned unchanged.
    auto report = ProviderDrive::copySuccessReport(request);
    if (!report)
        return report;
    const DropboxMetadata copied = DropboxMetadata::fromReply(DropboxReply::object(request));
    // The target id and path are added only when the reply names a copied item with a non-empty
    // id.
    if (!copied.id.isEmpty()) {
        report->insert(QStringLiteral("targetID"), copied.id);
        report->insert(QStringLiteral("targetPath"), copied.pathDisplay);
    }
    return report;
}
