#include "providers/box/Box.h"

#include "providers/box/BoxAPI.h"
#include "providers/box/BoxMetadata.h"
#include "providers/box/BoxRetryPolicy.h"
#include "providers/common/OAuthSignIn.h"
#include "providers/common/ProviderReply.h"
#include "core/VariantShape.h"
#include "platform/Dispatch.h"

#include <atomic>

#include <spdlog/spdlog.h>

namespace {

using VariantShape::isList;
using VariantShape::isMap;

const QString kRoot = QStringLiteral("0");
const QString kStorageLimit = QStringLiteral("storage_limit_exceeded");

std::atomic<qint64> g_retryAfterCapMs{30000};

using ProviderReply::setErrorMessage;

bool isFirstPage(const QString& token)
{
    return token.isEmpty() || token == kRoot;
}

std::shared_ptr<DriveAPIResponse> localFailure(const QString& text)
{
    return DriveAPIResponse::initWithResponseData(text.toUtf8(), DriveResponseCode::Failed, 0);
}

} // namespace

Box::Box() : ProviderDrive(ProviderKind::Box) {}

Box::Box(bool isFromLocalOAuth) : Box()
{
    setIsFromLocalOAuth(isFromLocalOAuth);
}

TokenRefreshOutcome Box::refreshAccessToken()
{
    if (isAuthValid())
        return TokenRefreshOutcome::Refreshed;
    const auto settings = OAuthSignIn::settingsFor(ProviderKind::Box);
    const auto credentials = OAuthSignIn::credentialsFor(QStringLiteral("box"));
    if (!settings || !credentials)
        return TokenRefreshOutcome::NotRefreshed;
    const auto tokens =
        OAuthSignIn::renewSynchronously(*settings, *credentials, BaseDrive::refreshToken(), synchronousTimeout());
    if (!tokens)
        return TokenRefreshOutcome::NotRefreshed;
    // The old refresh token is spent: only the rotated one renews next time.
    takeRenewedTokens(tokens->accessToken, tokens->refreshToken,
                      tokens->expirationDate.isValid() ? tokens->expirationDate
                                                       : QDateTime::currentDateTimeUtc().addSecs(3600));
    return TokenRefreshOutcome::Refreshed;
}

Box::~Box() = default;

void Box::setRetryAfterCap(std::chrono::milliseconds cap)
{
    g_retryAfterCapMs = cap.count();
}

std::chrono::milliseconds Box::retryPause(int seconds)
{
    return std::min(std::chrono::milliseconds(qint64(std::max(seconds, 0)) * 1000),
                    std::chrono::milliseconds(g_retryAfterCapMs.load()));
}

// ---------------------------------------------------------------- reply classification

std::shared_ptr<const ProviderRetryPolicy> Box::retryPolicy() const
{
    return BoxRetryPolicy::shared();
}

bool Box::isExpiredTokenReply(const BaseRequest& request) const
{
    return request.responseStatusCode() == 401;
}

DriveResponseCode Box::checkResponseTypeWithSuccess(BaseRequest& request)
{
    // Box's own shape: {"type": "error", "status", "code", "message"}.
    return ProviderReply::classifySuccessPath(request, [](BaseRequest& failed, const QVariantMap& json)
                                                           -> std::optional<DriveResponseCode> {
        const QString code = BoxReply::errorCode(failed);
        if (code.isEmpty())
            return std::nullopt;
        const QString message = json.value(QStringLiteral("message")).toString();
        setErrorMessage(failed, message.isEmpty() ? code : message);
        return code == kStorageLimit ? DriveResponseCode::StorageQuotaExceeded : DriveResponseCode::Failed;
    });
}

DriveResponseCode Box::checkResponseTypeWithFailed(BaseRequest& request)
{
    // A full account refuses a simple upload with 409, other calls with 403.
    if (BoxReply::errorCode(request) == kStorageLimit) {
        const QString message = BoxReply::object(request).value(QStringLiteral("message")).toString();
        setErrorMessage(request, message.isEmpty() ? kStorageLimit : message);
        return DriveResponseCode::StorageQuotaExceeded;
    }
    return ProviderDrive::checkResponseTypeWithFailed(request);
}

// ---------------------------------------------------------------- account

void Box::getAccount(const QString& accountID, DriveAPICallback success, DriveAPICallback fail)
{
    startAccountRequest();
    performGuarded<Box>(GuardedOperation::GetAccount, fail, [accountID, success, fail](Box& self) {
        auto request = std::make_shared<BoxUserAccountAPI>();
        request->initWithUserAccountID(accountID, self.accessToken());
        // The account's failure always reaches the caller, a refused token included.
        self.sendStandard(request, success, fail);
    });
}

// ---------------------------------------------------------------- listing and search

void Box::getList(const QString& folder, const QString& limit, const QString& pageIndex, DriveAPICallback success,
                  DriveAPICallback fail)
{
    performGuarded<Box>(GuardedOperation::GetList, fail, [folder, limit, pageIndex, success, fail](Box& self) {
        std::shared_ptr<BaseDriveAPI> request;
        if (isFirstPage(pageIndex))
            request = std::make_shared<BoxGetListAPI>();
        else
            request = std::make_shared<BoxGetListCursorAPI>();
        request->initWithItemIDWithSearchLimitWithSearchPageIndexAccessToken(folder, limit, pageIndex,
                                                                             self.accessToken());
        self.sendNoticingRefusal(
            request,
            [fail, success](const std::shared_ptr<DriveAPIResponse>& response) {
                QVariantMap page = response && isMap(response->content()) ? response->content().toMap() : QVariantMap();
                if (page.isEmpty()) {
                    if (fail)
                        fail(nullptr);
                    return;
                }
                if (const QString next = BoxPage::fromJson(page).nextMarker; !next.isEmpty())
                    page.insert(QStringLiteral("cursor"), next);
                if (success)
                    success(DriveAPIResponse::initWithResponseData(page, DriveResponseCode::Success,
                                                                   response->statusCode()));
            },
            fail);
    });
}

void Box::getListItem(const QString& itemID, DriveAPICallback success, DriveAPICallback fail)
{
    performGuarded<Box>(GuardedOperation::GetListItem, fail, [itemID, success, fail](Box& self) {
        auto request = std::make_shared<BoxGetListItemAPI>();
        request->initWithItemID(itemID, self.accessToken());
        self.sendNoticingRefusal(request, success, fail);
    });
}

void Box::getFolderInfo(const QString& itemID, bool isFolder, DriveAPICallback success, DriveAPICallback fail)
{
    performGuarded<Box>(GuardedOperation::GetFolderInfo, fail, [itemID, isFolder, success, fail](Box& self) {
        auto request = std::make_shared<BoxGetFolderAPI>();
        request->initWithItemID(itemID, self.accessToken());
        request->setIsFolder(isFolder);
        self.sendNoticingRefusal(request, success, fail);
    });
}

void Box::searchContent(const QString& name, const QString& limit, const QString& pageIndex, DriveAPICallback success,
                        DriveAPICallback fail)
{
    performGuarded<Box>(GuardedOperation::SearchContent, fail, [name, limit, pageIndex, success, fail](Box& self) {
        auto request = std::make_shared<BoxSearchAPI>();
        request->initWithSearchName(name, limit, isFirstPage(pageIndex) ? QString() : pageIndex, self.accessToken());
        self.sendNoticingRefusal(
            request,
            [success](const std::shared_ptr<DriveAPIResponse>& response) {
                QVariantMap page = response && isMap(response->content()) ? response->content().toMap() : QVariantMap();
                if (page.isEmpty()) {
                    if (success)
                        success(nullptr);
                    return;
                }
                const BoxPage parsed = BoxPage::fromJson(page);
                const auto next = parsed.nextOffset();
                shapeSearchPage(page, QStringLiteral("entries"), parsed.entries,
                                next ? QString::number(*next) : QString());
                if (success)
                    success(DriveAPIResponse::initWithResponseData(page, DriveResponseCode::Success,
                                                                   response->statusCode()));
            },
            fail);
    });
}

void Box::getFileThumbnail(const QVariantList& items, DriveAPICallback success, DriveAPICallback fail)
{
    performGuarded<Box>(GuardedOperation::GetFileThumbnail, fail, [items, success, fail](Box& self) {
        if (items.isEmpty())
            return;
        const QVariantMap first = items.first().toMap();
        auto request = std::make_shared<BoxGetFileThumbnailAPI>();
        request->initWithItemIDWithFileExtensionWithThumbnailSizeAccessToken(
            first.value(QStringLiteral("fileID")).toString(),
            BoxGetFileThumbnailAPI::formatFor(first.value(QStringLiteral("name")).toString()),
            BoxGetFileThumbnailAPI::edgeFor(first.value(QStringLiteral("size")).toString()), self.accessToken());
        self.askThumbnail(request, 1, success, fail);
    });
}

void Box::askThumbnail(const std::shared_ptr<BaseDriveAPI>& request, int tries, DriveAPICallback success,
                       DriveAPICallback fail)
{
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    send(
        request,
        [weak, request, tries, success, fail](const Reply& reply) {
            if (reply.status() == 202) {
                // A placeholder while Box makes the picture: ask again when it says, a few times.
                if (tries >= kMaxThumbnailTries) {
                    spdlog::info("Box thumbnail: still not made, given up");
                    if (fail)
                        fail(localFailure(QStringLiteral("thumbnail not ready")));
                    return;
                }
                const auto pause = retryPause(BoxReply::retryAfterSeconds(reply.request, 1));
                Dispatch::dispatchAfter(pause, [weak, request, tries, success, fail] {
                    auto drive = std::static_pointer_cast<Box>(weak.lock());
                    if (!drive)
                        return;
                    request->accestoken = drive->accessToken();
                    request->setUserInfo({});
                    drive->askThumbnail(request, tries + 1, success, fail);
                });
                return;
            }
            if (success)
                success(imageResponse(reply));
        },
        failingNoticingRefusal(fail));
}

// ---------------------------------------------------------------- item operations

void Box::createFolder(const QString& name, const QString& parent, bool isRenameFolder, DriveAPICallback success,
                       DriveAPICallback fail)
{
    sendCreateFolder([] { return std::make_shared<BoxCreateFolderAPI>(); }, name, parent, isRenameFolder, true,
                     TrackerEventAction::NewFolder, std::move(success), std::move(fail));
}

void Box::reName(const QString& newName, const QVariantList& idOrPathArray, DriveAPICallback success,
                 DriveAPICallback fail)
{
    sendRename([] { return std::make_shared<BoxReNameAPI>(); }, newName, idOrPathArray, true, true,
               std::move(success), std::move(fail));
}

void Box::deleteFilesOrFolders(const QVariantList& items, DriveAPICallback success, DriveAPICallback fail)
{
    runMultiItemOperation(
        MultiItemKind::Delete, items,
        itemRequestsOf<Box>([](Box& self, const QVariantMap& item) -> std::shared_ptr<BaseDriveAPI> {
            auto request = std::make_shared<BoxDeleteItemAPI>();
            request->initWithItemIDAccessTokenWithIsFolder(item.value(QStringLiteral("itemIDOrPath")).toString(),
                                                           self.accessToken(),
                                                           item.value(QStringLiteral("isFolder")).toBool());
            return request;
        }),
        std::move(success), std::move(fail));
}

void Box::copyToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray, DriveAPICallback success,
                                  DriveAPICallback fail)
{
    relocate(true, target, idOrPathArray, std::move(success), std::move(fail));
}

void Box::moveToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray, DriveAPICallback success,
                                  DriveAPICallback fail)
{
    relocate(false, target, idOrPathArray, std::move(success), std::move(fail));
}

void Box::relocate(bool isCopy, const QString& target, const QVariantList& idOrPathArray, DriveAPICallback success,
                   DriveAPICallback fail)
{
    runMultiItemOperation(
        isCopy ? MultiItemKind::Copy : MultiItemKind::Move, idOrPathArray,
        itemRequestsOf<Box>([isCopy, target](Box& self, const QVariantMap& item) -> std::shared_ptr<BaseDriveAPI> {
            const QString source = item.value(QStringLiteral("fromItemIDOrPath")).toString();
            std::shared_ptr<BaseDriveAPI> request;
            if (isCopy) {
                request = std::make_shared<BoxCopyItemAPI>();
                request->initWithItemIDNewParentIDOrPathNameAccessToken(source, target, QString(), self.accessToken());
            } else {
                request = std::make_shared<BoxMoveToNewParentAPI>();
                request->initWithItemIDNewParentIDOrPathNameAccessToken(
                    source, target, item.value(QStringLiteral("fromName")).toString(), self.accessToken());
            }
            request->setIsFolder(item.value(QStringLiteral("isFolder")).toBool());
            return request;
        }),
        std::move(success), std::move(fail));
}

std::optional<MultiItemKind> Box::multiItemKindOf(const BaseRequest& request) const
{
    return multiItemKindAmong<BoxDeleteItemAPI, BoxMoveToNewParentAPI, BoxCopyItemAPI>(request);
}

std::optional<QVariantMap> Box::copySuccessReport(const BaseDriveAPI& request)
{
    auto report = ProviderDrive::copySuccessReport(request);
    const BoxMetadata copy = BoxMetadata::fromJson(BoxReply::object(request));
    if (report && copy.isValid()) {
        report->insert(QStringLiteral("targetID"), copy.id);
        report->insert(QStringLiteral("targetName"), copy.name);
    }
    return report;
}
