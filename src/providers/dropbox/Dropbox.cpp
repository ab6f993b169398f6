#include "providers/dropbox/Dropbox.h"

#include "CloudAPI/DriveResponseClassifier.h"
#include "providers/common/ProviderNames.h"
#include "providers/common/ProviderReply.h"
#include "providers/dropbox/DropboxAPI.h"
#include "providers/dropbox/DropboxMetadata.h"
#include "providers/dropbox/DropboxRetryPolicy.h"
#include "core/UsageTracker.h"
#include "platform/Dispatch.h"
#include "core/VariantShape.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <spdlog/spdlog.h>

namespace {

using VariantShape::isList;
using VariantShape::isMap;

const QString kRoot = QStringLiteral("0");
const QString kErrorUnknown = QStringLiteral("errorUnknown");

using ProviderReply::setErrorMessage;

// The route error of a finished request ({} when it has none).
QJsonObject routeErrorOf(const BaseRequest& request)
{
    return QJsonObject::fromVariantMap(DropboxReply::object(request).value(QStringLiteral("error")).toMap());
}

bool namesExpiredToken(const QJsonObject& routeError)
{
    return routeError.value(QStringLiteral(".tag")).toString() == QLatin1String("expired_access_token");
}

} // namespace

Dropbox::Dropbox() : ProviderDrive(ProviderKind::Dropbox) {}

Dropbox::~Dropbox() = default;

// ---------------------------------------------------------------- reply classification

std::shared_ptr<const ProviderRetryPolicy> Dropbox::retryPolicy() const
{
    return DropboxRetryPolicy::shared();
}

bool Dropbox::isExpiredTokenReply(const BaseRequest& request) const
{
    return request.responseStatusCode() == 401 && namesExpiredToken(routeErrorOf(request));
}

bool Dropbox::isExpiredTokenRefusal(const QByteArray& body) const
{
    return namesExpiredToken(QJsonDocument::fromJson(body).object().value(QStringLiteral("error")).toObject());
}

DriveResponseCode Dropbox::checkResponseTypeWithFailed(BaseRequest& request)
{
    const DriveResponseCode code = ProviderDrive::checkResponseTypeWithFailed(request);
    if (request.responseStatusCode() != 409)
        return code;
    const QJsonObject error = routeErrorOf(request);
    for (const char* tag : {"insufficient_space", "insufficient_quota"}) {
        if (DropboxRouteError::carries(error, QLatin1String(tag))) {
            setErrorMessage(request, QString::fromLatin1(tag));
            return DriveResponseCode::StorageQuotaExceeded;
        }
    }
    return code;
}

DriveResponseCode Dropbox::checkResponseTypeWithSuccess(BaseRequest& request)
{
    // Dropbox's own shape: {"error": {"code", "message"} or {".tag"}}.
    return ProviderReply::classifySuccessPath(request, [](BaseRequest& failed, const QVariantMap& json)
                                                           -> std::optional<DriveResponseCode> {
        // An "errors" that is no object is no error shape of its own.
        if (json.contains(QStringLiteral("errors")) || !json.contains(QStringLiteral("error")))
            return std::nullopt;
        const QVariantMap object = json.value(QStringLiteral("error")).toMap();
        if (object.contains(QStringLiteral("code"))) {
            if (object.contains(QStringLiteral("message")))
                setErrorMessage(failed, object.value(QStringLiteral("message")));
        } else if (object.contains(QStringLiteral(".tag"))) {
            setErrorMessage(failed, object.value(QStringLiteral(".tag")));
        } else {
            setErrorMessage(failed, kErrorUnknown);
        }
        return DriveResponseCode::Failed;
    });
}

// ---------------------------------------------------------------- account and space

void Dropbox::getAccount(const QString& accountID, DriveAPICallback success, DriveAPICallback fail)
{
    startAccountRequest();
    performGuarded<Dropbox>(GuardedOperation::GetAccount, fail, [accountID, success, fail](Dropbox& self) {
        auto request = std::make_shared<DropboxUserAccountAPI>();
        request->initWithUserAccountID(accountID, self.accessToken());
        self.sendStandard(request, success, fail);
    });
}

void Dropbox::getSpaceUsage(const QString& accountID, DriveAPICallback success, DriveAPICallback fail)
{
    if (!isExecute())
        return;
    auto request = std::make_shared<DropboxUserSpaceUsageAPI>();
    request->initWithUserAccountID(accountID, accessToken());
    sendStandard(request, std::move(success), std::move(fail));
}

// ---------------------------------------------------------------- listing and search

namespace {

// A listing page as its caller gets it: the last page's cursor would only ask for the
// same listing again, so it goes once "has_more" is false.
void deliverListPage(const ProviderDrive::Reply& reply, const DriveAPICallback& success, bool restarted)
{
    QVariantMap page = DropboxReply::object(reply.request);
    if (page.isEmpty()) {
        if (success)
            success(nullptr);
        return;
    }
    if (!DropboxListPage::fromJson(page).hasMore)
        page.remove(QStringLiteral("cursor"));
    if (restarted)
        page.insert(BaseDrive::kListingRestartedKey, true);
    if (success)
        success(DriveAPIResponse::initWithResponseData(page, DriveResponseCode::Success, reply.status()));
}

} // namespace

void Dropbox::getList(const QString& folder, const QString& limit, const QString& pageIndex,
                      DriveAPICallback success, DriveAPICallback fail)
{
    if (!isExecute())
        return;
    const bool firstPage = pageIndex.isEmpty() || pageIndex == kRoot;
    std::shared_ptr<BaseDriveAPI> request;
    if (firstPage)
        request = std::make_shared<DropboxGetListAPI>();
    else
        request = std::make_shared<DropboxGetListCursorAPI>();
    request->initWithItemIDWithSearchLimitWithSearchPageIndexAccessToken(folder, limit, pageIndex, accessToken());
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    send(
        request, [success](const Reply& reply) { deliverListPage(reply, success, false); },
        [weak, folder, limit, firstPage, success, fail](const Reply& reply) {
            // The service dropped the cursor: the rows so far may no longer be the folder.
            const bool reset = !firstPage && reply.status() == 409 &&
                               routeErrorOf(reply.request).value(QStringLiteral(".tag")).toString() ==
                                   QLatin1String("reset");
            if (reset) {
                if (auto self = std::static_pointer_cast<Dropbox>(weak.lock())) {
                    spdlog::info("listing: the cursor was reset; the listing starts over");
                    self->restartListing(folder, limit, success, fail);
                    return;
                }
            }
            if (fail)
                fail(failureResponse(reply));
        });
}

void Dropbox::restartListing(const QString& folder, const QString& limit, DriveAPICallback success,
                             DriveAPICallback fail)
{
    auto request = std::make_shared<DropboxGetListAPI>();
    request->initWithItemIDWithSearchLimitWithSearchPageIndexAccessToken(folder, limit, QString(), accessToken());
    send(
        request, [success](const Reply& reply) { deliverListPage(reply, success, true); },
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
    const QString pageSize = limit.isEmpty() || limit == kRoot ? QStringLiteral("500") : limit;
    const bool firstPage = pageIndex.isEmpty() || pageIndex == kRoot;
    std::shared_ptr<BaseDriveAPI> request;
    if (firstPage)
        request = std::make_shared<DropboxSearchAPI>();
    else
        request = std::make_shared<DropboxSearchContinueAPI>();
    request->initWithSearchName(name, pageSize, firstPage ? QString() : pageIndex, accessToken());
    send(
        request,
        [success](const Reply& reply) {
            QVariantMap page = DropboxReply::object(reply.request);
            if (page.isEmpty()) {
                if (success)
                    success(nullptr);
                return;
            }
            const DropboxSearchPage hits = DropboxSearchPage::fromJson(page);
            page.remove(QStringLiteral("matches"));
            if (!hits.records.isEmpty())
                page.insert(QStringLiteral("data"), hits.records);
            // The caller hands the token back unchanged: it is the next page's cursor.
            if (hits.hasMore && !hits.cursor.isEmpty())
                page.insert(QStringLiteral("next_page_token"), hits.cursor);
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
    if (!isExecute() || items.isEmpty())
        return;
    const QVariantMap first = items.first().toMap();
    const QString fileID = first.value(QStringLiteral("fileID")).toString();
    const QString size = first.value(QStringLiteral("size")).toString();
    const QString token = accessToken();
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    Dispatch::dispatchGlobal([weak, fileID, size, token, success, fail] {
        auto self = std::static_pointer_cast<Dropbox>(weak.lock());
        if (!self)
            return;
        const qint32 edge = thumbnailEdge(size, 256);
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

void Dropbox::resolvePath(const QString& reference, std::function<void(const QString& path)> resolved,
                          DriveAPICallback fail)
{
    if (DropboxPaths::isRoot(reference)) {
        if (resolved)
            resolved(QStringLiteral("//"));
        return;
    }
    if (!DropboxPaths::isIdReference(reference)) {
        if (resolved)
            resolved(reference);
        return;
    }
    const qsizetype slash = reference.indexOf(u'/');
    const QString id = slash < 0 ? reference : reference.left(slash);
    const QString below = slash < 0 ? QString() : reference.mid(slash);
    auto request = std::make_shared<DropboxGetMetadataAPI>();
    request->initWithItemID(id, accessToken());
    send(
        request,
        [resolved, fail, below](const Reply& reply) {
            const DropboxMetadata record = DropboxMetadata::fromJson(DropboxReply::object(reply.request));
            if (record.pathDisplay.isEmpty()) {
                if (fail) {
                    fail(DriveAPIResponse::initWithResponseData(QByteArray("errorUnknown"), DriveResponseCode::Failed,
                                                                reply.status()));
                }
                return;
            }
            if (resolved)
                resolved(record.pathDisplay + below);
        },
        [fail](const Reply& reply) {
            if (fail)
                fail(failureResponse(reply));
        });
}

void Dropbox::createFolder(const QString& name, const QString& parent, bool isRenameFolder, DriveAPICallback success,
                           DriveAPICallback fail)
{
    if (!isExecute())
        return;
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    // A full account concerns every screen, wherever the folder was asked for.
    DriveAPICallback failed = [weak, fail](const std::shared_ptr<DriveAPIResponse>& response) {
        auto self = std::static_pointer_cast<Dropbox>(weak.lock());
        if (self && response && response->responseCode() == DriveResponseCode::StorageQuotaExceeded)
            self->responseStorageQuotaExceededWithNotify(*self);
        if (fail)
            fail(response);
    };
    // The service takes a new folder's path only: a parent named by id goes by its path.
    resolvePath(
        parent,
        [weak, name, isRenameFolder, success, failed](const QString& parentPath) {
            auto self = std::static_pointer_cast<Dropbox>(weak.lock());
            if (!self)
                return;
            auto request = std::make_shared<DropboxCreateFolderAPI>();
            request->initWithFolderName(name, parentPath, isRenameFolder, self->accessToken());
            self->sendStandard(request, success, failed, TrackerEventAction::NewFolder);
        },
        [failed](const std::shared_ptr<DriveAPIResponse>& response) {
            sendOperateEvent(int(TrackerEventAction::NewFolder), false,
                             QStringLiteral("%1---%2")
                                 .arg(response ? response->statusCode() : 0)
                                 .arg(response ? response->content().toString() : QString()));
            failed(response);
        });
}

void Dropbox::reName(const QString& newName, const QVariantList& idOrPathArray, DriveAPICallback success,
                     DriveAPICallback fail)
{
    if (!isExecute() || idOrPathArray.isEmpty())
        return;
    const QVariantMap item = idOrPathArray.first().toMap();
    const QString reference = item.value(QStringLiteral("itemIDOrPath")).toString();
    const QString itemID = item.value(QStringLiteral("itemID")).toString();
    const bool isFolder = item.value(QStringLiteral("isFolder")).toBool();
    // The new path is built beside the item's own path: a row named by id goes by its path.
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    resolvePath(
        reference,
        [weak, newName, itemID, isFolder, success, fail](const QString& path) {
            if (auto self = std::static_pointer_cast<Dropbox>(weak.lock()))
                self->renameAt(path, newName, itemID, isFolder, success, fail);
        },
        [fail](const std::shared_ptr<DriveAPIResponse>& response) {
            sendOperateEvent(int(TrackerEventAction::Rename), false,
                             QStringLiteral("%1---%2")
                                 .arg(response ? response->statusCode() : 0)
                                 .arg(response ? response->content().toString() : QString()));
            if (fail)
                fail(response);
        });
}

void Dropbox::renameAt(const QString& path, const QString& newName, const QString& itemID, bool isFolder,
                       DriveAPICallback success, DriveAPICallback fail)
{
    const QString newPath = path.contains(QLatin1Char('/'))
                                ? ProviderNames::appendingPathComponent(ProviderNames::deletingLastPathComponent(path),
                                                                        newName)
                                : newName;
    auto request = std::make_shared<DropboxMoveToNewParentAPI>();
    request->initWithItemIDNewParentIDOrPathParentAccessToken(path, newPath, QString(), accessToken());
    const QString destination = request->toPath();
    if (destination != path && destination.compare(path, Qt::CaseInsensitive) == 0) {
        renameThroughTemporary(path, destination, itemID, isFolder, std::move(success), std::move(fail));
        return;
    }
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    send(
        request,
        [weak, success, itemID, isFolder](const Reply& reply) {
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

void Dropbox::renameThroughTemporary(const QString& path, const QString& newPath, const QString& itemID,
                                     bool isFolder, DriveAPICallback success, DriveAPICallback fail)
{
    // Beside the item, under a name nobody picks; the service numbers it should it be taken.
    const QString temporary = ProviderNames::appendingPathComponent(
        ProviderNames::deletingLastPathComponent(path),
        ProviderNames::lastPathComponent(newPath) + QStringLiteral("-renaming-") +
            QUuid::createUuid().toString(QUuid::Id128).left(12));
    auto first = std::make_shared<DropboxMoveToNewParentAPI>();
    first->initWithItemIDNewParentIDOrPathParentAccessToken(path, temporary, QString(), accessToken());
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    send(
        first,
        [weak, path, newPath, itemID, isFolder, success, fail](const Reply& reply) {
            auto self = std::static_pointer_cast<Dropbox>(weak.lock());
            if (!self)
                return;
            const QString parked = DropboxMetadata::fromReply(DropboxReply::object(reply.request)).pathDisplay;
            auto second = std::make_shared<DropboxMoveToNewParentAPI>();
            second->initWithItemIDNewParentIDOrPathParentAccessToken(parked, newPath, QString(), self->accessToken());
            self->send(
                second,
                [weak, success, itemID, isFolder](const Reply& done) {
                    if (auto drive = std::static_pointer_cast<Dropbox>(weak.lock()))
                        drive->reportFileChange(itemID, isFolder);
                    if (success)
                        success(successResponse(done));
                },
                [weak, parked, path, fail](const Reply& refused) {
                    // The item goes back under its old name rather than stay parked.
                    if (auto drive = std::static_pointer_cast<Dropbox>(weak.lock())) {
                        auto back = std::make_shared<DropboxMoveToNewParentAPI>();
                        back->initWithItemIDNewParentIDOrPathParentAccessToken(parked, path, QString(),
                                                                               drive->accessToken());
                        drive->send(back, {}, [](const Reply&) { spdlog::warn("rename: the item stays parked"); });
                    }
                    if (fail)
                        fail(failureResponse(refused));
                },
                TrackerEventAction::Rename);
        },
        [fail](const Reply& reply) {
            sendOperateEvent(int(TrackerEventAction::Rename), false, reply.failureLabel());
            if (fail)
                fail(failureResponse(reply));
        });
}

void Dropbox::deleteFilesOrFolders(const QVariantList& items, DriveAPICallback success, DriveAPICallback fail)
{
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

void Dropbox::resolvePaths(const QStringList& references,
                           std::function<void(const QHash<QString, QString>& paths)> resolved)
{
    struct Pending {
        QHash<QString, QString> paths;
        qsizetype left = 0;
    };
    QStringList unique = references;
    unique.removeDuplicates();
    auto pending = std::make_shared<Pending>();
    pending->left = unique.size();
    if (unique.isEmpty()) {
        if (resolved)
            resolved({});
        return;
    }
    for (const QString& reference : unique) {
        auto one = [pending, resolved] {
            if (--pending->left == 0 && resolved)
                resolved(pending->paths);
        };
        // A reference that cannot be resolved stays as it is; its own request then fails.
        resolvePath(
            reference,
            [pending, reference, one](const QString& path) {
                pending->paths.insert(reference, path);
                one();
            },
            [one](const std::shared_ptr<DriveAPIResponse>&) { one(); });
    }
}

std::shared_ptr<BaseDriveAPI> Dropbox::relocationRequest(bool isCopy, const QString& target, const QVariantMap& item,
                                                         const QHash<QString, QString>& paths) const
{
    // The source goes as the row names it (an id is a valid "from_path"); its name and
    // the target folder come from their paths, as "to_path" must be a path.
    const QString source = item.value(QStringLiteral("fromItemIDOrPath")).toString();
    const QString name = ProviderNames::lastPathComponent(paths.value(source, source));
    const QString targetPath = paths.value(target, target);
    std::shared_ptr<DropboxCopyItemAPI> request;
    if (isCopy)
        request = std::make_shared<DropboxCopyItemAPI>();
    else
        request = std::make_shared<DropboxMoveToNewParentAPI>();
    if (DropboxPaths::isRoot(targetPath))
        request->initWithItemIDNewParentIDOrPathParentAccessToken(source, name, kRoot, accessToken());
    else
        request->initWithItemIDNewParentIDOrPathParentAccessToken(
            source, ProviderNames::appendingPathComponent(targetPath, name), QString(), accessToken());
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
    const MultiItemKind kind = isCopy ? MultiItemKind::Copy : MultiItemKind::Move;
    QStringList ids;
    if (DropboxPaths::isIdReference(target))
        ids.append(target);
    for (const QVariant& value : idOrPathArray) {
        const QString source = value.toMap().value(QStringLiteral("fromItemIDOrPath")).toString();
        if (DropboxPaths::isIdReference(source))
            ids.append(source);
    }
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    resolvePaths(ids, [weak, kind, isCopy, target, idOrPathArray, success, fail](const QHash<QString, QString>& paths) {
        auto self = std::static_pointer_cast<Dropbox>(weak.lock());
        if (!self)
            return;
        self->runMultiItemOperation(kind, idOrPathArray,
                                    self->itemRequestsOf<Dropbox>(
                                        [isCopy, target, paths](Dropbox& drive, const QVariantMap& item) {
                                            return drive.relocationRequest(isCopy, target, item, paths);
                                        }),
                                    success, fail);
    });
}

std::optional<MultiItemKind> Dropbox::multiItemKindOf(const BaseRequest& request) const
{
    return multiItemKindAmong<DropboxDeleteItemAPI, DropboxMoveToNewParentAPI, DropboxCopyItemAPI>(request);
}

std::optional<QVariantMap> Dropbox::copySuccessReport(const BaseDriveAPI& request)
{
    auto report = ProviderDrive::copySuccessReport(request);
    if (!report)
        return report;
    const DropboxMetadata copied = DropboxMetadata::fromReply(DropboxReply::object(request));
    if (!copied.id.isEmpty()) {
        report->insert(QStringLiteral("targetID"), copied.id);
        report->insert(QStringLiteral("targetPath"), copied.pathDisplay);
        // A name taken in the target folder is numbered: the copy goes by the service's name.
        report->insert(QStringLiteral("targetName"), copied.name);
    }
    return report;
}
