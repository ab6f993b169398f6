#include "providers/onedrive/OneDrive.h"

#include "CloudAPI/DriveResponseClassifier.h"
#include "providers/common/OAuthSignIn.h"
#include "providers/common/ProviderReply.h"
#include "providers/onedrive/OneDriveAPI.h"
#include "providers/onedrive/OneDriveMetadata.h"
#include "providers/onedrive/OneDriveRetryPolicy.h"
#include "core/VariantShape.h"
#include "platform/Dispatch.h"

#include <QUrl>

#include <atomic>

#include <spdlog/spdlog.h>

namespace {

using VariantShape::isList;
using VariantShape::isMap;

const QString kRoot = QStringLiteral("0");
const QString kErrorUnknown = QStringLiteral("errorUnknown");

std::atomic<qint64> g_monitorIntervalMs{1000};
std::atomic<qint64> g_monitorTimeoutMs{10 * 60 * 1000};

using ProviderReply::setErrorMessage;

bool isFirstPage(const QString& token)
{
    return token.isEmpty() || token == kRoot;
}

// A failure that never reached the service (a refused page address).
std::shared_ptr<DriveAPIResponse> localFailure(const QString& text)
{
    return DriveAPIResponse::initWithResponseData(text.toUtf8(), DriveResponseCode::Failed, 0);
}

} // namespace

OneDrive::OneDrive() : ProviderDrive(ProviderKind::OneDrive) {}

OneDrive::OneDrive(bool isFromLocalOAuth) : OneDrive()
{
    setIsFromLocalOAuth(isFromLocalOAuth);
}

TokenRefreshOutcome OneDrive::refreshAccessToken()
{
    if (isAuthValid())
        return TokenRefreshOutcome::Refreshed;
    const auto credentials = OAuthSignIn::credentialsFor(QStringLiteral("onedrive"));
    const QString refresh = BaseDrive::refreshToken();
    if (!credentials || refresh.isEmpty() || Dispatch::isMainThread())
        return TokenRefreshOutcome::NotRefreshed;
    auto request = std::make_shared<OneDriveRefreshTokenAPI>();
    request->initWithClientIDRedirectUriClientSecretRefreshToken(credentials->clientId, QString(), QString(), refresh);
    const auto reply = OAuthSignIn::sendAndWait(request, synchronousTimeout());
    const QString access = reply ? reply->value(QStringLiteral("access_token")).toString() : QString();
    if (access.isEmpty())
        return TokenRefreshOutcome::NotRefreshed;
    takeRenewedTokens(access, reply->value(QStringLiteral("refresh_token")).toString(),
                      QDateTime::currentDateTimeUtc().addSecs(3600));
    return TokenRefreshOutcome::Refreshed;
}

OneDrive::~OneDrive() = default;

void OneDrive::setCopyMonitorTiming(std::chrono::milliseconds interval, std::chrono::milliseconds timeout)
{
    g_monitorIntervalMs = interval.count();
    g_monitorTimeoutMs = timeout.count();
}

QString OneDrive::graphDriveID() const
{
    std::lock_guard guard(m_graphDriveMutex);
    return m_graphDriveID;
}

QString OneDrive::rootItemID() const
{
    std::lock_guard guard(m_graphDriveMutex);
    return m_rootItemID;
}

// ---------------------------------------------------------------- reply classification

std::shared_ptr<const ProviderRetryPolicy> OneDrive::retryPolicy() const
{
    return OneDriveRetryPolicy::shared();
}

bool OneDrive::isExpiredTokenReply(const BaseRequest& request) const
{
    return request.responseStatusCode() == 401;
}

DriveResponseCode OneDrive::checkResponseTypeWithSuccess(BaseRequest& request)
{
    // Graph's own shape: {"error": {"code", "message"}}.
    return ProviderReply::classifySuccessPath(request, [](BaseRequest& failed, const QVariantMap& json)
                                                           -> std::optional<DriveResponseCode> {
        const QVariant graphError = json.value(QStringLiteral("error"));
        if (!isMap(graphError))
            return std::nullopt;
        const QVariantMap object = graphError.toMap();
        const QString message = object.value(QStringLiteral("message")).toString();
        setErrorMessage(failed, message.isEmpty() ? kErrorUnknown : message);
        if (failed.responseStatusCode() == 507 ||
            object.value(QStringLiteral("code")).toString() == QLatin1String("quotaLimitReached"))
            return DriveResponseCode::StorageQuotaExceeded;
        return DriveResponseCode::Failed;
    });
}

DriveResponseCode OneDrive::checkResponseTypeWithFailed(BaseRequest& request)
{
    if (request.responseStatusCode() == 507 ||
        OneDriveReply::errorCode(request) == QLatin1String("quotaLimitReached")) {
        const QVariant error = OneDriveReply::object(request).value(QStringLiteral("error"));
        const QString message = isMap(error) ? error.toMap().value(QStringLiteral("message")).toString() : QString();
        setErrorMessage(request, message.isEmpty() ? kErrorUnknown : message);
        return DriveResponseCode::StorageQuotaExceeded;
    }
    return ProviderDrive::checkResponseTypeWithFailed(request);
}

// ---------------------------------------------------------------- account

void OneDrive::getAccount(const QString& accountID, DriveAPICallback success, DriveAPICallback fail)
{
    startAccountRequest();
    performGuarded<OneDrive>(GuardedOperation::GetAccount, fail, [accountID, success, fail](OneDrive& self) {
        auto request = std::make_shared<OneDUserAccountAPI>();
        request->initWithUserAccountID(accountID, self.accessToken());
        self.send(
            request,
            [&self, success](const Reply& reply) {
                const QString id = OneDriveReply::object(reply.request).value(QStringLiteral("id")).toString();
                if (!id.isEmpty()) {
                    std::lock_guard guard(self.m_graphDriveMutex);
                    self.m_graphDriveID = id;
                }
                if (success)
                    success(successResponse(reply));
            },
            // The account's failure always reaches the caller, a refused token included.
            failing(fail));
    });
}

// ---------------------------------------------------------------- listing and search

void OneDrive::listPage(const std::shared_ptr<BaseRequest>& request, bool isSearch, DriveAPICallback success,
                        DriveAPICallback fail)
{
    send(
        request,
        [isSearch, success](const Reply& reply) {
            QVariantMap page = OneDriveReply::object(reply.request);
            if (page.isEmpty()) {
                if (success)
                    success(nullptr);
                return;
            }
            const QString next = OneDriveListPage::fromJson(page).nextLink;
            if (isSearch) {
                shapeSearchPage(page, QStringLiteral("value"), page.value(QStringLiteral("value")), next);
            } else if (!next.isEmpty()) {
                // The whole link: a token cut out of it and put back could lose its encoding.
                page.insert(QStringLiteral("cursor"), next);
            }
            if (success)
                success(pageResponse(page, reply));
        },
        failingNoticingRefusal(fail));
}

void OneDrive::getList(const QString& folder, const QString& limit, const QString& pageIndex, DriveAPICallback success,
                       DriveAPICallback fail)
{
    performGuarded<OneDrive>(GuardedOperation::GetList, fail, [folder, limit, pageIndex, success, fail](OneDrive& self) {
        std::shared_ptr<BaseDriveAPI> request;
        if (isFirstPage(pageIndex)) {
            request = std::make_shared<OneDGetListAPI>();
        } else if (OneDriveBaseAPI::isGraphAddress(pageIndex)) {
            request = std::make_shared<OneDGetListCursorAPI>();
        } else {
            // The token only ever goes to the Graph host.
            spdlog::warn("OneDrive listing: the next page's address is not on the Graph host");
            if (fail)
                Dispatch::dispatchMain([fail] { fail(localFailure(QStringLiteral("errorUnknown"))); });
            return;
        }
        request->initWithItemIDWithSearchLimitWithSearchPageIndexAccessToken(folder, limit, pageIndex,
                                                                             self.accessToken());
        self.listPage(request, false, success, fail);
    });
}

void OneDrive::getFolderInfo(const QString& itemID, bool, DriveAPICallback success, DriveAPICallback fail)
{
    performGuarded<OneDrive>(GuardedOperation::GetFolderInfo, fail, [itemID, success, fail](OneDrive& self) {
        auto request = std::make_shared<OneDGetFolderAPI>();
        request->initWithItemID(itemID, self.accessToken());
        self.sendNoticingRefusal(request, success, fail);
    });
}

void OneDrive::searchContent(const QString& name, const QString& limit, const QString& pageIndex,
                             DriveAPICallback success, DriveAPICallback fail)
{
    performGuarded<OneDrive>(
        GuardedOperation::SearchContent, fail, [name, limit, pageIndex, success, fail](OneDrive& self) {
            const QString pageSize = limit.isEmpty() || limit == kRoot ? QStringLiteral("500") : limit;
            std::shared_ptr<BaseDriveAPI> request;
            if (isFirstPage(pageIndex)) {
                request = std::make_shared<OneDSearchAPI>();
                request->initWithSearchName(name, pageSize, QString(), self.accessToken());
            } else if (OneDriveBaseAPI::isGraphAddress(pageIndex)) {
                request = std::make_shared<OneDGetListCursorAPI>();
                request->initWithSearchName(name, pageSize, pageIndex, self.accessToken());
            } else {
                spdlog::warn("OneDrive search: the next page's address is not on the Graph host");
                if (fail)
                    Dispatch::dispatchMain([fail] { fail(localFailure(QStringLiteral("errorUnknown"))); });
                return;
            }
            self.listPage(request, true, success, fail);
        });
}

void OneDrive::getFileThumbnail(const QVariantList& items, DriveAPICallback success, DriveAPICallback fail)
{
    performGuarded<OneDrive>(GuardedOperation::GetFileThumbnail, fail, [items, success, fail](OneDrive& self) {
        if (items.isEmpty())
            return;
        const QVariantMap first = items.first().toMap();
        const QString fileID = first.value(QStringLiteral("fileID")).toString();
        const qint32 edge = thumbnailEdge(first.value(QStringLiteral("size")).toString());
        auto request = std::make_shared<OneDGetFileThumbnailAPI>();
        request->initWithItemIDWithFileExtensionWithThumbnailSizeAccessToken(fileID, QString(), edge,
                                                                             self.accessToken());
        self.send(
            request,
            [&self, edge, success, fail](const Reply& reply) {
                const QVariantList sets = OneDriveListPage::fromJson(OneDriveReply::object(reply.request)).value;
                if (sets.isEmpty())
                    return;  // no picture for this item
                const QVariantMap entry = OneDriveThumbnailSet::sizeNamed(sets.first().toMap(),
                                                                          OneDGetFileThumbnailAPI::cropName(edge));
                const QString url = entry.value(QStringLiteral("url")).toString();
                if (!OneDrivePreAuthenticatedAPI::isUsableAddress(url)) {
                    if (fail)
                        fail(localFailure(kErrorUnknown));
                    return;
                }
                // The address is pre-authenticated: sent as given, query included, no token.
                auto data = std::make_shared<OneDGetFileThumbnailDataAPI>();
                data->initWithItemIDNewParentIDOrPathNameAccessToken(QUrl(url).host(), url, QString(), QString());
                self.send(
                    data,
                    [success](const Reply& image) {
                        if (success)
                            success(imageResponse(image));
                    },
                    failing(fail));
            },
            self.failingNoticingRefusal(fail));
    });
}

// ---------------------------------------------------------------- item operations

void OneDrive::createFolder(const QString& name, const QString& parent, bool isRenameFolder, DriveAPICallback success,
                            DriveAPICallback fail)
{
    sendCreateFolder([] { return std::make_shared<OneDCreateFolderAPI>(); }, name, parent, isRenameFolder, true,
                     TrackerEventAction::NewFolder, std::move(success), std::move(fail));
}

void OneDrive::reName(const QString& newName, const QVariantList& idOrPathArray, DriveAPICallback success,
                      DriveAPICallback fail)
{
    sendRename([] { return std::make_shared<OneDReNameAPI>(); }, newName, idOrPathArray, false, true,
               std::move(success), std::move(fail));
}

void OneDrive::deleteFilesOrFolders(const QVariantList& items, DriveAPICallback success, DriveAPICallback fail)
{
    runMultiItemOperation(
        MultiItemKind::Delete, items,
        itemRequestsOf<OneDrive>([](OneDrive& self, const QVariantMap& item) -> std::shared_ptr<BaseDriveAPI> {
            auto request = std::make_shared<OneDDeleteItemAPI>();
            request->initWithItemID(item.value(QStringLiteral("itemIDOrPath")).toString(), self.accessToken());
            return request;
        }),
        std::move(success), std::move(fail));
}

void OneDrive::copyToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray,
                                       DriveAPICallback success, DriveAPICallback fail)
{
    relocate(true, target, idOrPathArray, std::move(success), std::move(fail));
}

void OneDrive::moveToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray,
                                       DriveAPICallback success, DriveAPICallback fail)
{
    relocate(false, target, idOrPathArray, std::move(success), std::move(fail));
}

void OneDrive::withRootItemID(std::function<void(OneDrive& self, const QString& rootID)> then, DriveAPICallback fail)
{
    if (const QString known = rootItemID(); !known.isEmpty()) {
        then(*this, known);
        return;
    }
    performGuarded<OneDrive>(GuardedOperation::GetFolderInfo, fail, [then, fail](OneDrive& self) {
        auto request = std::make_shared<OneDGetFolderAPI>();
        request->initWithItemID(kRoot, self.accessToken());
        self.send(
            request,
            [&self, then, fail](const Reply& reply) {
                const OneDriveMetadata root = OneDriveMetadata::fromJson(OneDriveReply::object(reply.request));
                if (!root.isValid()) {
                    if (fail)
                        fail(localFailure(kErrorUnknown));
                    return;
                }
                {
                    std::lock_guard guard(self.m_graphDriveMutex);
                    self.m_rootItemID = root.id;
                    if (self.m_graphDriveID.isEmpty())
                        self.m_graphDriveID = root.parentDriveId;
                }
                then(self, root.id);
            },
            self.failingNoticingRefusal(fail));
    });
}

void OneDrive::relocate(bool isCopy, const QString& target, const QVariantList& idOrPathArray,
                        DriveAPICallback success, DriveAPICallback fail)
{
    if ((target.isEmpty() || target == kRoot) && !idOrPathArray.isEmpty()) {
        withRootItemID(
            [isCopy, idOrPathArray, success, fail](OneDrive& self, const QString& rootID) {
                self.relocate(isCopy, rootID, idOrPathArray, success, fail);
            },
            fail);
        return;
    }
    runMultiItemOperation(
        isCopy ? MultiItemKind::Copy : MultiItemKind::Move, idOrPathArray,
        itemRequestsOf<OneDrive>([isCopy, target](OneDrive& self, const QVariantMap& item) -> std::shared_ptr<BaseDriveAPI> {
            const QString source = item.value(QStringLiteral("fromItemIDOrPath")).toString();
            if (isCopy) {
                auto request = std::make_shared<OneDCopyItemAPI>();
                // The destination is on this drive: its id comes from the drive's own record.
                request->initWithItemIDNewParentIDOrPathNewParentDriveIDAccessToken(source, target,
                                                                                    self.graphDriveID(),
                                                                                    self.accessToken());
                return request;
            }
            auto request = std::make_shared<OneDMoveToNewParentAPI>();
            request->initWithItemIDNewParentIDOrPathParentAccessToken(source, target, QString(), self.accessToken());
            return request;
        }),
        std::move(success), std::move(fail));
}

std::optional<MultiItemKind> OneDrive::multiItemKindOf(const BaseRequest& request) const
{
    return multiItemKindAmong<OneDDeleteItemAPI, OneDMoveToNewParentAPI, OneDCopyItemAPI>(request);
}

std::optional<QVariantMap> OneDrive::copySuccessReport(const BaseDriveAPI& request)
{
    // Accepted, not done: the monitor reports the item once the copy ends.
    const QString location = QString::fromUtf8(request.response()
                                                   ? request.response()->valueForHTTPHeaderField("Location")
                                                   : QByteArray());
    const QString source = request.folderOrfileID();
    if (location.isEmpty()) {
        reportCopy(source, false, QString());
        return std::nullopt;
    }
    copyNewItemStutasCheckLocation(location, source);
    return std::nullopt;
}

void OneDrive::copyNewItemStutasCheckLocation(const QString& location, const QString& sourceID)
{
    pollMonitor(location, sourceID,
                std::chrono::steady_clock::now() + std::chrono::milliseconds(g_monitorTimeoutMs.load()));
}

void OneDrive::reportCopy(const QString& sourceID, bool succeeded, const QString& targetID, const QString& targetName)
{
    auto target = delegate();
    if (!target)
        return;
    QVariantMap report{{QStringLiteral("deleteItem"), sourceID}, {QStringLiteral("type"), typeWord(MultiItemKind::Copy)}};
    if (succeeded) {
        if (!targetID.isEmpty())
            report.insert(QStringLiteral("targetID"), targetID);
        if (!targetName.isEmpty())
            report.insert(QStringLiteral("targetName"), targetName);
        target->driveBatchAPIRequestWithSuccess(report, false);
    } else {
        target->driveBatchAPIRequestWithFail(report, false);
    }
}

void OneDrive::reportCompletedCopy(const QString& sourceID, const QString& targetID)
{
    if (targetID.isEmpty()) {
        reportCopy(sourceID, true, targetID);
        return;
    }
    // The monitor names only the new item: the item itself tells the name the service gave it.
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    getFolderInfo(
        targetID, false,
        [weak, sourceID, targetID](const std::shared_ptr<DriveAPIResponse>& response) {
            const OneDriveMetadata copied = OneDriveMetadata::fromJson(response ? response->content() : QVariant());
            if (auto self = std::static_pointer_cast<OneDrive>(weak.lock()))
                self->reportCopy(sourceID, true, targetID, copied.id == targetID ? copied.name : QString());
        },
        [weak, sourceID, targetID](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto self = std::static_pointer_cast<OneDrive>(weak.lock()))
                self->reportCopy(sourceID, true, targetID);
        });
}

void OneDrive::pollMonitor(const QString& location, const QString& sourceID,
                           std::chrono::steady_clock::time_point deadline)
{
    if (!OneDrivePreAuthenticatedAPI::isUsableAddress(location)) {
        spdlog::warn("OneDrive copy: the monitor address is not usable");
        reportCopy(sourceID, false, QString());
        return;
    }
    auto request = std::make_shared<OneDCopyItemLocationAPI>();
    request->initWithItemIDNewParentIDOrPathNameAccessToken(location, QString(), QString(), QString());
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    // Asks again after the interval while the copy runs and the time-out has not passed.
    auto again = [weak, location, sourceID, deadline] {
        auto self = std::static_pointer_cast<OneDrive>(weak.lock());
        if (!self)
            return;
        const auto interval = std::chrono::milliseconds(g_monitorIntervalMs.load());
        if (std::chrono::steady_clock::now() + interval > deadline) {
            spdlog::warn("OneDrive copy: the monitor did not finish in time");
            self->reportCopy(sourceID, false, QString());
            return;
        }
        Dispatch::dispatchAfter(interval, [weak, location, sourceID, deadline] {
            if (auto drive = std::static_pointer_cast<OneDrive>(weak.lock()))
                drive->pollMonitor(location, sourceID, deadline);
        });
    };
    send(
        request,
        [weak, sourceID, again](const Reply& reply) {
            auto self = std::static_pointer_cast<OneDrive>(weak.lock());
            if (!self)
                return;
            const QVariantMap status = OneDriveReply::object(reply.request);
            const QString state = status.value(QStringLiteral("status")).toString();
            if (state == QLatin1String("completed")) {
                self->reportCompletedCopy(sourceID, status.value(QStringLiteral("resourceId")).toString());
            } else if (state == QLatin1String("failed") || state.isEmpty()) {
                // A copy refused for want of room says so only here, at its monitor.
                if (status.value(QStringLiteral("error")).toMap().value(QStringLiteral("code")).toString() ==
                    QLatin1String("quotaLimitReached"))
                    self->responseStorageQuotaExceededWithNotify(*self);
                self->reportCopy(sourceID, false, QString());
            } else {
                again();  // notStarted, inProgress, waiting, ...
            }
        },
        [weak, sourceID, again](const Reply& reply) {
            auto self = std::static_pointer_cast<OneDrive>(weak.lock());
            if (!self)
                return;
            const int status = reply.status();
            if (status == 303) {
                // Done: the monitor points at the new item.
                const QUrl item(QString::fromUtf8(reply.request.response()
                                                      ? reply.request.response()->valueForHTTPHeaderField("Location")
                                                      : QByteArray()));
                const QString id = QUrl::fromPercentEncoding(item.path().section(QLatin1Char('/'), -1).toUtf8());
                self->reportCompletedCopy(sourceID, id);
                return;
            }
            // A lost reply or a busy service says nothing about the copy: ask again.
            if (status == 0 || status >= 500 || status == 429) {
                again();
                return;
            }
            self->reportCopy(sourceID, false, QString());
        });
}
