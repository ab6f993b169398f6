#include "providers/google/GoogleDrive.h"

#include "CloudAPI/DriveResponseClassifier.h"
#include "providers/common/ProviderNames.h"
#include "providers/common/ProviderReply.h"
#include "providers/google/GoogleDriveAPI.h"
#include "providers/google/GoogleDriveMetadata.h"
#include "providers/google/GoogleDriveRetryPolicy.h"
#include "core/UsageTracker.h"
#include "core/VariantShape.h"
#include "platform/Dispatch.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <spdlog/spdlog.h>

namespace {

using VariantShape::isList;
using VariantShape::isMap;

const QString kRoot = QStringLiteral("0");

template <typename Self>
std::shared_ptr<Self> lockAs(const std::weak_ptr<BaseDrive>& weak)
{
    return std::static_pointer_cast<Self>(weak.lock());
}

} // namespace

GoogleDrive::GoogleDrive() : ProviderDrive(ProviderKind::GoogleDrive) {}

GoogleDrive::~GoogleDrive() = default;

std::shared_ptr<const ProviderRetryPolicy> GoogleDrive::retryPolicy() const
{
    return GoogleDriveRetryPolicy::shared();
}

// ---------------------------------------------------------------- reply classification

bool GoogleDrive::isExpiredTokenReply(const BaseRequest& request) const
{
    return request.responseStatusCode() == 401;
}

DriveResponseCode GoogleDrive::checkResponseTypeWithSuccess(BaseRequest& request)
{
    // 308 goes on an upload session; a 2xx counts whatever the transport said.
    const int status = request.responseStatusCode();
    if (status == 308 || (status >= 200 && status <= 299))
        return DriveResponseCode::Success;
    return ProviderReply::classifySuccessPath(request, nullptr);
}

// ---------------------------------------------------------------- account, listing, search

void GoogleDrive::getAccount(const QString& accountID, DriveAPICallback success, DriveAPICallback fail)
{
    startAccountRequest();
    currentFileTotalCount = 0;
    performGuarded<GoogleDrive>(GuardedOperation::GetAccount, fail, [accountID, success, fail](GoogleDrive& self) {
        auto request = std::make_shared<GoogleDriveUserAccountAPI>();
        request->initWithUserAccountID(accountID, self.accessToken());
        // Every failure reaches the caller here, a refused token included.
        self.sendStandard(request, success, fail);
    });
}

void GoogleDrive::pageRequest(const std::shared_ptr<BaseDriveAPI>& request, bool isSearch, DriveAPICallback success,
                              DriveAPICallback fail, ReplyHandler failed, bool restarted)
{
    send(
        request,
        [success, isSearch, restarted](const Reply& reply) {
            QVariantMap page = GoogleDriveReply::object(reply.request);
            if (page.isEmpty()) {
                if (success)
                    success(nullptr);
                return;
            }
            const GoogleDriveListPage parsed = GoogleDriveListPage::fromJson(page);
            if (isSearch)
                shapeSearchPage(page, QStringLiteral("files"), parsed.files, parsed.nextPageToken);
            else if (!parsed.nextPageToken.isEmpty())
                page.insert(QStringLiteral("cursor"), parsed.nextPageToken);
            if (restarted)
                page.insert(kListingRestartedKey, true);
            if (success)
                success(pageResponse(page, reply));
        },
        // A token still refused after a renewal posts "Refresh Token Invalid", as every call does.
        failed ? std::move(failed) : failingNoticingRefusal(fail));
}

void GoogleDrive::getList(const QString& folder, const QString& limit, const QString& pageIndex,
                          DriveAPICallback success, DriveAPICallback fail)
{
    performGuarded<GoogleDrive>(
        GuardedOperation::GetList, fail, [folder, limit, pageIndex, success, fail](GoogleDrive& self) {
            self.listPage(folder, limit.isEmpty() ? QStringLiteral("500") : limit, pageIndex, false, success, fail);
        });
}

void GoogleDrive::listPage(const QString& folder, const QString& limit, const QString& pageIndex, bool restart,
                           DriveAPICallback success, DriveAPICallback fail)
{
    const bool firstPage = restart || pageIndex.isEmpty() || pageIndex == kRoot;
    std::shared_ptr<BaseDriveAPI> request;
    if (firstPage)
        request = std::make_shared<GoogleDriveGetListAPI>();
    else
        request = std::make_shared<GoogleDriveGetListCursorAPI>();
    request->initWithItemIDWithSearchLimitWithSearchPageIndexAccessToken(folder, limit,
                                                                         firstPage ? QString() : pageIndex,
                                                                         accessToken());
    ReplyHandler failed;
    if (!firstPage) {
        // The service refused a page token (a stale one): the listing starts over from
        // its first page, which tells the walk to drop the rows it has.
        std::weak_ptr<BaseDrive> weak = weak_from_this();
        failed = [weak, folder, limit, success, fail](const Reply& reply) {
            auto self = lockAs<GoogleDrive>(weak);
            const auto detail = GoogleDriveReply::errorDetail(reply.request);
            if (self && reply.status() == 400 && detail.location == QLatin1String("pageToken")) {
                spdlog::info("listing: the page token was refused; the listing starts over");
                self->listPage(folder, limit, QString(), true, success, fail);
                return;
            }
            if (self)
                self->failingNoticingRefusal(fail)(reply);
            else if (fail)
                fail(failureResponse(reply));
        };
    }
    pageRequest(request, false, success, fail, std::move(failed), restart);
}

void GoogleDrive::searchContent(const QString& name, const QString& limit, const QString& pageIndex,
                                DriveAPICallback success, DriveAPICallback fail)
{
    performGuarded<GoogleDrive>(
        GuardedOperation::SearchContent, fail, [name, limit, pageIndex, success, fail](GoogleDrive& self) {
            const QString pageSize = limit.isEmpty() || limit == kRoot ? QStringLiteral("500") : limit;
            const QString token = pageIndex.isEmpty() || pageIndex == kRoot ? QString() : pageIndex;
            auto request = std::make_shared<GoogleDriveSearchAPI>();
            request->initWithSearchName(name, pageSize, token, self.accessToken());
            self.pageRequest(request, true, success, fail);
        });
}

void GoogleDrive::getFolderInfo(const QString& itemID, bool, DriveAPICallback success, DriveAPICallback fail)
{
    performGuarded<GoogleDrive>(GuardedOperation::GetFolderInfo, fail, [itemID, success, fail](GoogleDrive& self) {
        auto request = std::make_shared<GoogleDriveGetFolderAPI>();
        request->initWithItemID(itemID, self.accessToken());
        self.sendNoticingRefusal(request, success, fail);
    });
}

QString GoogleDrive::thumbnailPathOf(const QUrl& link, int edge)
{
    // Query-style links (Docs Editors files) name the size in "sz"; picture links end
    // their path in "=s<N>". The rest of the link stays as it came.
    QString path = link.path(QUrl::FullyEncoded);
    QUrlQuery query(link);
    if (query.hasQueryItem(QStringLiteral("sz"))) {
        query.removeAllQueryItems(QStringLiteral("sz"));
        query.addQueryItem(QStringLiteral("sz"), QStringLiteral("s%1").arg(edge));
    } else {
        static const QRegularExpression suffix(QStringLiteral("=s\\d+(-[^/=]*)?$"));
        path.remove(suffix);
        path += QStringLiteral("=s%1").arg(edge);
    }
    const QString text = query.toString(QUrl::FullyEncoded);
    return text.isEmpty() ? path : path + u'?' + text;
}

void GoogleDrive::getFileThumbnail(const QVariantList& items, DriveAPICallback success, DriveAPICallback fail)
{
    if (items.isEmpty())
        return;
    const QVariantMap first = items.first().toMap();
    const QUrl link(first.value(QStringLiteral("fileID")).toString());
    const QString size = first.value(QStringLiteral("size")).toString();
    // The link's own host, over https (plain http only beside a plain local API host).
    if (!isFetchableLink(link, GoogleDriveBaseAPI::apiHost())) {
        if (fail)
            fail(DriveAPIResponse::initWithResponseData(QByteArray("errorUnknown"), DriveResponseCode::Failed, 0));
        return;
    }
    const QString origin = originOf(link);
    const QString path = thumbnailPathOf(link, thumbnailEdge(size));
    // A private file's thumbnail needs the token, which goes only to Google's own hosts.
    const bool sendsToken = GoogleDriveBaseAPI::thumbnailTokenAllowed(link);
    performGuarded<GoogleDrive>(GuardedOperation::GetFileThumbnail, fail, [origin, path, sendsToken, success,
                                                                        fail](GoogleDrive& self) {
        auto request = std::make_shared<GoogleDriveGetFileThumbnailAPI>();
        request->initWithItemIDNewParentIDOrPathNameAccessToken(origin, path, QString(), self.accessToken());
        request->sendsToken = sendsToken;
        // The picture, whichever path the engine took for bytes that are no JSON.
        auto deliver = [success](const Reply& reply, int status) {
            auto response = DriveAPIResponse::initWithResponseData(reply.request.responseData(),
                                                                   DriveResponseCode::Success, status);
            response->setContent(reply.request.responseData());
            if (success)
                success(response);
        };
        self.send(
            request, [deliver](const Reply& reply) { deliver(reply, reply.status()); },
            [deliver, fail](const Reply& reply) {
                if (reply.status() == 200) {
                    deliver(reply, 200);
                    return;
                }
                if (fail)
                    fail(failureResponse(reply));
            });
    });
}

// ---------------------------------------------------------------- item operations

namespace {
// Set while a copy rebuilds a folder on this thread.
thread_local bool t_rebuildingCopiedFolder = false;
} // namespace

void GoogleDrive::createFolder(const QString& name, const QString& parent, bool isRenameFolder,
                               DriveAPICallback success, DriveAPICallback fail)
{
    // Folders a copy rebuilds are no new folder of the user's: the copy has its own event.
    const std::optional<TrackerEventAction> usage =
        t_rebuildingCopiedFolder ? std::nullopt : std::optional(TrackerEventAction::NewFolder);
    sendCreateFolder([] { return std::make_shared<GoogleDriveCreateFolderAPI>(); }, name, parent, isRenameFolder,
                     true, usage, std::move(success), std::move(fail));
}

void GoogleDrive::reName(const QString& newName, const QVariantList& idOrPathArray, DriveAPICallback success,
                         DriveAPICallback fail)
{
    sendRename([] { return std::make_shared<GoogleDriveReNameAPI>(); }, newName, idOrPathArray, false, true,
               std::move(success), std::move(fail));
}

void GoogleDrive::deleteFilesOrFolders(const QVariantList& items, DriveAPICallback success, DriveAPICallback fail)
{
    runMultiItemOperation(
        MultiItemKind::Delete, items,
        itemRequestsOf<GoogleDrive>([](GoogleDrive& self, const QVariantMap& item) -> std::shared_ptr<BaseDriveAPI> {
            auto request = std::make_shared<GoogleDriveDeleteItemAPI>();
            request->initWithItemID(item.value(QStringLiteral("itemIDOrPath")).toString(), self.accessToken());
            return request;
        }),
        std::move(success), std::move(fail));
}

void GoogleDrive::moveToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray,
                                          DriveAPICallback success, DriveAPICallback fail)
{
    runMultiItemOperation(
        MultiItemKind::Move, idOrPathArray,
        itemRequestsOf<GoogleDrive>([target](GoogleDrive& self, const QVariantMap& item) -> std::shared_ptr<BaseDriveAPI> {
            auto request = std::make_shared<GoogleDriveMoveToNewParentAPI>();
            request->initWithItemIDNewParentIDOrPathParentAccessToken(
                item.value(QStringLiteral("fromItemIDOrPath")).toString(), target,
                item.value(QStringLiteral("fromItemParentID")).toString(), self.accessToken());
            return request;
        }),
        std::move(success), std::move(fail));
}

// ---------------------------------------------------------------- copy

void GoogleDrive::copyToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray,
                                          DriveAPICallback success, DriveAPICallback fail)
{
    if (idOrPathArray.isEmpty())
        return;
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    performGuardedOperation(
        GuardedOperation::CopyItems,
        [weak, target, idOrPathArray, success, fail] {
            Dispatch::dispatchGlobal([weak, target, idOrPathArray, success, fail] {
                auto self = lockAs<GoogleDrive>(weak);
                if (!self)
                    return;
                {
                    std::lock_guard lock(self->m_copyMutex);
                    self->m_folderNameDict.clear();
                }
                // One entry per copy request: {"file", "target", "parent"}.
                QVariantList plan;
                bool anyFolderDone = false;
                for (const QVariant& value : idOrPathArray) {
                    const QVariantMap item = value.toMap();
                    const QString id = item.value(QStringLiteral("fromItemIDOrPath")).toString();
                    if (!item.value(QStringLiteral("isFolder")).toBool()) {
                        // The whole name ("fromFolderName" is a file's name without its extension).
                        const QVariant name = item.contains(QStringLiteral("fromName"))
                                                  ? item.value(QStringLiteral("fromName"))
                                                  : item.value(QStringLiteral("fromFolderName"));
                        plan.append(QVariantMap{{QStringLiteral("file"), id},
                                                {QStringLiteral("target"), target},
                                                {QStringLiteral("name"), name}});
                        continue;
                    }
                    {
                        std::lock_guard lock(self->m_copyMutex);
                        self->m_folderName = id;
                    }
                    QVariantList children;
                    const bool complete = self->createNewFolderWithID(
                        target, item.value(QStringLiteral("fromFolderName")).toString(), id, children);
                    QString made;
                    {
                        std::lock_guard lock(self->m_copyMutex);
                        made = self->m_folderNameDict.value(id).toString();
                        if (children.isEmpty() || !complete)
                            self->m_folderNameDict.remove(id);
                    }
                    if (!complete) {
                        // What was rebuilt stays; the item is reported failed, never copied.
                        made.clear();
                        children.clear();
                    }
                    if (!children.isEmpty()) {
                        for (const QVariant& child : children) {
                            const QVariantMap record = child.toMap();
                            plan.append(QVariantMap{{QStringLiteral("file"), record.value(QStringLiteral("file"))},
                                                    {QStringLiteral("target"), record.value(QStringLiteral("target"))},
                                                    {QStringLiteral("name"), record.value(QStringLiteral("name"))},
                                                    {QStringLiteral("parent"), id}});
                        }
                        continue;
                    }
                    anyFolderDone = anyFolderDone || !made.isEmpty();
                    Dispatch::dispatchMain([weak, id, made] {
                        auto drive = lockAs<GoogleDrive>(weak);
                        auto delegate = drive ? drive->delegate() : nullptr;
                        if (!delegate)
                            return;
                        if (made.isEmpty())
                            delegate->driveBatchAPIRequestWithFail(
                                {{QStringLiteral("deleteItem"), id}, {QStringLiteral("type"), typeWord(MultiItemKind::Copy)}},
                                false);
                        else
                            delegate->driveBatchAPIRequestWithSuccess({{QStringLiteral("deleteItem"), id},
                                                                       {QStringLiteral("type"), typeWord(MultiItemKind::Copy)},
                                                                       {QStringLiteral("targetID"), made}},
                                                                      false);
                    });
                }
                if (plan.isEmpty()) {
                    // Only folders without files: nothing for the service to copy.
                    Dispatch::dispatchMain([anyFolderDone, success, fail] {
                        auto response = DriveAPIResponse::initWithResponseData(
                            QVariant(), anyFolderDone ? DriveResponseCode::Success : DriveResponseCode::Failed, 200);
                        if (anyFolderDone && success)
                            success(response);
                        else if (!anyFolderDone && fail)
                            fail(response);
                    });
                    return;
                }
                Dispatch::dispatchMain([weak, plan, success, fail] {
                    auto self = lockAs<GoogleDrive>(weak);
                    if (!self)
                        return;
                    self->currentFileTotalCount += qint32(plan.size());
                    self->runMultiItemOperation(
                        MultiItemKind::Copy, plan,
                        [weak](const QVariantMap& entry) -> std::shared_ptr<BaseDriveAPI> {
                            auto drive = lockAs<GoogleDrive>(weak);
                            if (!drive)
                                return nullptr;
                            auto request = std::make_shared<GoogleDriveCopyItemAPI>();
                            request->initWithItemIDNewParentIDOrPathParentAccessToken(
                                entry.value(QStringLiteral("file")).toString(),
                                entry.value(QStringLiteral("target")).toString(),
                                entry.value(QStringLiteral("parent")).toString(), drive->accessToken());
                            // Without a name Drive calls the copy "Copy of <name>".
                            request->fileName = entry.value(QStringLiteral("name")).toString();
                            return request;
                        },
                        success, fail);
                });
            });
        },
        fail);
}

bool GoogleDrive::createNewFolderWithID(const QString& parentID, const QString& name, const QString& sourceFolderID,
                                        QVariantList& allChildArray)
{
    t_rebuildingCopiedFolder = true;
    const QVariantMap created = BaseDrive::createFolder(name, parentID);
    t_rebuildingCopiedFolder = false;
    const QString newID = GoogleDriveMetadata::fromJson(created).id;
    if (newID.isEmpty())
        return false;
    setLastListingFailed(false);
    const QVariantMap listing = BaseDrive::getList(sourceFolderID);
    if (lastListingFailed())
        return false;
    if (!listing.contains(QStringLiteral("files")))
        return true;  // an empty folder
    {
        std::lock_guard lock(m_copyMutex);
        if (m_folderName == sourceFolderID) {
            if (!m_folderNameDict.contains(sourceFolderID))
                m_folderNameDict.insert(sourceFolderID, newID);
            m_folderName.clear();
        }
    }
    for (const QVariant& value : listing.value(QStringLiteral("files")).toList()) {
        const GoogleDriveMetadata entry = GoogleDriveMetadata::fromJson(value);
        if (entry.id.isEmpty())
            continue;
        // Folders by their type: Google documents have no size but are copied as files.
        if (entry.isFolder()) {
            // A copy that lacks a folder is no copy: the whole selection item fails.
            if (!createNewFolderWithID(newID, entry.name, entry.id, allChildArray))
                return false;
        } else {
            allChildArray.append(QVariantMap{{QStringLiteral("file"), entry.id},
                                             {QStringLiteral("target"), newID},
                                             {QStringLiteral("name"), entry.name}});
        }
    }
    return true;
}

std::optional<MultiItemKind> GoogleDrive::multiItemKindOf(const BaseRequest& request) const
{
    return multiItemKindAmong<GoogleDriveDeleteItemAPI, GoogleDriveMoveToNewParentAPI, GoogleDriveCopyItemAPI>(request);
}

std::optional<QVariantMap> GoogleDrive::copySuccessReport(const BaseDriveAPI& request)
{
    auto report = ProviderDrive::copySuccessReport(request);
    if (!report)
        return report;
    const QString reported = report->value(QStringLiteral("deleteItem")).toString();
    const GoogleDriveMetadata copied = GoogleDriveMetadata::fromJson(GoogleDriveReply::object(request));
    QString targetID = copied.id;
    QString targetName = copied.name;
    {
        std::lock_guard lock(m_copyMutex);
        if (m_folderNameDict.contains(reported)) {
            // A folder's copy: the reply is of one of its files.
            targetID = m_folderNameDict.take(reported).toString();
            targetName.clear();
        }
    }
    if (!targetID.isEmpty())
        report->insert(QStringLiteral("targetID"), targetID);
    if (!targetName.isEmpty())
        report->insert(QStringLiteral("targetName"), targetName);
    return report;
}
