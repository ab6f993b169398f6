#include "providers/pcloud/pCloud.h"

#include "CloudAPI/DriveResponseClassifier.h"
#include "providers/common/ProviderNames.h"
#include "providers/pcloud/PCloudAPI.h"
#include "providers/pcloud/PCloudMetadata.h"
#include "core/Endpoints.h"
#include "core/VariantShape.h"
#include "platform/Dispatch.h"

#include <QUrl>

#include <algorithm>
#include <functional>

#include <spdlog/spdlog.h>

namespace {

using VariantShape::isList;
using VariantShape::isMap;

const QString kRoot = QStringLiteral("0");
const QString kErrorMessage = QStringLiteral("errorMessage");
const QString kOverQuota = QStringLiteral("User is over quota.");
const QString kNameTaken = QStringLiteral("File or folder alredy exists.");

// pCloud's API hosts: the US one and the EU one.
const QStringList kApiHostNames = {QStringLiteral("api.pcloud.com"), QStringLiteral("eapi.pcloud.com")};

// Times a new folder is tried under the next numbered name before it fails.
constexpr int kMaxFolderRenames = 100;

std::shared_ptr<DriveAPIResponse> localFailure(DriveResponseCode code, const QString& text)
{
    return DriveAPIResponse::initWithResponseData(text.toUtf8(), code, 0);
}

bool isFirstPage(const QString& token)
{
    return token.isEmpty() || token == kRoot;
}

// "Name (n)" for the n-th retry of a folder name.
QString numberedFolderName(const QString& name, int n)
{
    return n == 0 ? name : QStringLiteral("%1 (%2)").arg(name).arg(n);
}

QVariantMap replyMap(const BaseRequest& request)
{
    const QVariant json = request.responseJSONObject();
    return isMap(json) ? json.toMap() : QVariantMap();
}

} // namespace

pCloud::pCloud() : ProviderDrive(ProviderKind::PCloud), m_apiHost(Endpoints::pcloudApi()) {}

pCloud::~pCloud() = default;

QString pCloud::apiHost() const
{
    std::lock_guard lock(m_stateMutex);
    return m_apiHost;
}

bool pCloud::setApiHost(const QString& host)
{
    const QUrl url(host);
    const bool configured = QUrl(Endpoints::pcloudApi()).host().compare(url.host(), Qt::CaseInsensitive) == 0;
    const bool known = url.scheme() == QLatin1String("https") && url.path().isEmpty() &&
                       kApiHostNames.contains(url.host().toLower());
    if (!url.isValid() || !(configured || known))
        return false;
    std::lock_guard lock(m_stateMutex);
    m_apiHost = host;
    return true;
}

bool pCloud::setApiHostName(const QString& hostName)
{
    QString name = hostName.trimmed().toLower();
    if (name == QLatin1String("1"))
        name = kApiHostNames.at(0);
    else if (name == QLatin1String("2"))
        name = kApiHostNames.at(1);
    if (!kApiHostNames.contains(name))
        return false;
    // Under a local emulator every region is served at the configured address.
    if (!kApiHostNames.contains(QUrl(Endpoints::pcloudApi()).host().toLower()))
        return false;
    return setApiHost(QStringLiteral("https://") + name);
}

void pCloud::takeLinkedDriveRecord(const QVariantMap& record)
{
    const QString host = record.value(QStringLiteral("hostname")).toString();
    if (!host.isEmpty())
        setApiHostName(host);
    else if (record.contains(QStringLiteral("locationid")))
        setApiHostName(PCloudMetadata::idText(record.value(QStringLiteral("locationid"))));
}

void pCloud::prepare(PCloudBaseAPI& request) const
{
    request.apiHost = apiHost();
    request.accestoken = accessToken();
}

qint32 pCloud::total() const
{
    std::lock_guard lock(m_stateMutex);
    return m_total;
}

qint32 pCloud::currentOffset() const
{
    std::lock_guard lock(m_stateMutex);
    return m_currentOffset;
}

// ---------------------------------------------------------------- reply classification

DriveResponseCode pCloud::classify(BaseRequest& request)
{
    const int status = request.responseStatusCode();
    const PCloudResult verdict = PCloudResult::fromJson(request.responseJSONObject());
    if (!verdict.hasError && verdict.result == 0) {
        if (status == 200 || status == 0)
            return DriveResponseCode::Success;
        if (status == 204 || status == 205 || status == 401)
            return DriveResponseCode::TokenInvalid;
        if (status == 400)
            return DriveResponseCode::BadRequest;
        return status >= 200 && status <= 299 ? DriveResponseCode::Success : DriveResponseCode::Failed;
    }
    // Judged by the service's own verdict, whatever the HTTP status.
    const QString text = verdict.error.isEmpty() ? QStringLiteral("errorUnknown") : verdict.error;
    request.setUserInfo({{kErrorMessage, text}});
    if (verdict.error == kOverQuota || verdict.result == 2008)
        return DriveResponseCode::StorageQuotaExceeded;
    if (verdict.refusesToken())
        return DriveResponseCode::TokenInvalid;
    if (verdict.result == 2004)
        return DriveResponseCode::ProviderResult2004;
    if (verdict.result == 1004)
        return DriveResponseCode::ProviderResult1004;
    return DriveResponseCode::Failed;
}

DriveResponseCode pCloud::checkResponseTypeWithSuccess(BaseRequest& request)
{
    return classify(request);
}

void pCloud::sendChecked(const std::shared_ptr<BaseRequest>& request, ReplyHandler succeeded, ReplyHandler failed,
                         std::optional<TrackerEventAction> usage)
{
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    send(
        request, std::move(succeeded),
        [weak, failed](const Reply& reply) {
            auto self = weak.lock();
            if (!self)
                return;
            if (reply.code == DriveResponseCode::TokenInvalid)
                self->responseTokenInvalidWithNotify();
            if (failed)
                failed(reply);
        },
        usage);
}

DriveAPICallback pCloud::multiItemFailure(DriveAPICallback fail)
{
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    return [weak, fail](const std::shared_ptr<DriveAPIResponse>& response) {
        // A refusal in band (status 200) is not broadcast by the batch; one on the
        // failure path already was.
        if (auto self = weak.lock(); self && response && response->statusCode() == 200 &&
                                     response->responseCode() == DriveResponseCode::TokenInvalid)
            self->responseTokenInvalidWithNotify();
        if (fail)
            fail(response);
    };
}

// ---------------------------------------------------------------- account, listing

void pCloud::getAccount(const QString&, DriveAPICallback success, DriveAPICallback fail)
{
    startAccountRequest();
    {
        std::lock_guard lock(m_stateMutex);
        m_currentFileTotalCount = 0;
    }
    performGuarded<pCloud>(GuardedOperation::GetAccount, fail, [success, fail](pCloud& self) {
        auto request = std::make_shared<pCloudGetUserInfoAPI>();
        self.prepare(*request);
        self.sendChecked(request, delivering(success), failing(fail));
    });
}

void pCloud::getList(const QString& folder, const QString&, const QString&, DriveAPICallback success,
                     DriveAPICallback fail)
{
    performGuarded<pCloud>(GuardedOperation::GetList, fail, [folder, success, fail](pCloud& self) {
        auto request = std::make_shared<pCloudGetListAPI>();
        request->initWithItemID(folder, QString());
        self.prepare(*request);
        self.sendChecked(request, delivering(success), failing(fail));
    });
}

void pCloud::searchContent(const QString& name, const QString& limit, const QString& pageIndex,
                           DriveAPICallback success, DriveAPICallback fail)
{
    const QString pageSize = limit.isEmpty() || limit == kRoot ? QStringLiteral("500") : limit;
    const QString token = isFirstPage(pageIndex) ? QString() : pageIndex;
    if (token.isEmpty()) {
        // A new search counts from its own first hit, whatever an earlier one left.
        std::lock_guard lock(m_stateMutex);
        m_currentOffset = 0;
    }
    performGuarded<pCloud>(GuardedOperation::SearchContent, fail, [name, pageSize, token, success, fail](pCloud& self) {
        const qint32 offset = PCloudBaseAPI::leadingInteger(token);
        const qint32 size = std::max<qint32>(1, PCloudBaseAPI::leadingInteger(pageSize));
        bool missing = false;
        {
            std::lock_guard lock(self.m_stateMutex);
            missing = self.m_searchMissing;
        }
        if (missing) {
            self.searchByListing(name, size, offset, success, fail);
            return;
        }
        auto request = std::make_shared<pCloudSearchAPI>();
        request->initWithSearchName(name, pageSize, token, QString());
        self.prepare(*request);
        pCloud* drive = &self;
        self.sendChecked(
            request,
            [drive, offset, success](const Reply& reply) {
                QVariantMap page = isMap(reply.json) ? reply.json.toMap() : QVariantMap();
                if (page.isEmpty()) {
                    if (success)
                        success(nullptr);
                    return;
                }
                drive->deliverSearchPage(page, offset, reply, success);
            },
            [drive, name, size, offset, success, fail](const Reply& reply) {
                // Refused in band for a reason other than the token or the space: the
                // undocumented method is not there (any more).
                if (reply.status() == 200 && reply.code == DriveResponseCode::Failed) {
                    spdlog::info("pCloud search is not available: matching names in the listing instead");
                    {
                        std::lock_guard lock(drive->m_stateMutex);
                        drive->m_searchMissing = true;
                    }
                    drive->searchByListing(name, size, offset, success, fail);
                    return;
                }
                if (fail)
                    fail(failureResponse(reply));
            });
    });
}

void pCloud::deliverSearchPage(QVariantMap page, qint32 offset, const Reply& reply, const DriveAPICallback& success)
{
    // A reply without a list of items ends the search with no hits.
    const QVariantList items = page.value(QStringLiteral("items")).toList();
    if (!items.isEmpty())
        page.insert(QStringLiteral("data"), items);
    page.remove(QStringLiteral("value"));
    const qint32 next = offset + qint32(items.size());
    {
        std::lock_guard lock(m_stateMutex);
        if (page.contains(QStringLiteral("total")))
            m_total = page.value(QStringLiteral("total")).toInt();
        // The next page follows this one's own offset, so searches never count on from
        // each other; none after the last hit.
        const bool more = !items.isEmpty() && next < m_total;
        m_currentOffset = more ? next : 0;
        if (more)
            page.insert(QStringLiteral("next_page_token"), QString::number(next));
    }
    if (success)
        success(pageResponse(page, reply));
}

void pCloud::searchByListing(const QString& name, qint32 pageSize, qint32 offset, DriveAPICallback success,
                             DriveAPICallback fail)
{
    auto request = std::make_shared<pCloudGetListAPI>();
    request->initWithItemID(kRoot, QString());
    request->recursive = true;
    prepare(*request);
    pCloud* drive = this;
    sendChecked(
        request,
        [drive, name, pageSize, offset, success](const Reply& reply) {
            const QString words = name.trimmed();
            QVariantList hits;
            // Depth first through the tree, each folder's entries in the listing's order.
            std::function<void(const QVariantList&)> walk = [&](const QVariantList& contents) {
                for (const QVariant& value : contents) {
                    QVariantMap entry = value.toMap();
                    const QVariantList below = entry.take(QStringLiteral("contents")).toList();
                    if (!words.isEmpty() &&
                        entry.value(QStringLiteral("name")).toString().contains(words, Qt::CaseInsensitive))
                        hits.append(entry);
                    walk(below);
                }
            };
            walk(PCloudMetadata::fromJson(replyMap(reply.request).value(QStringLiteral("metadata"))).contents);
            const QVariantList items = hits.mid(offset, pageSize);
            drive->deliverSearchPage(QVariantMap{{QStringLiteral("items"), items},
                                                 {QStringLiteral("total"), qint32(hits.size())}},
                                     offset, reply, success);
        },
        failing(fail));
}

void pCloud::getFileThumbnail(const QVariantList& items, DriveAPICallback success, DriveAPICallback fail)
{
    performGuarded<pCloud>(GuardedOperation::GetFileThumbnail, fail, [items, success, fail](pCloud& self) {
        if (items.isEmpty())
            return;
        const QVariantMap first = items.first().toMap();
        const QString fileID = PCloudMetadata::idText(first.value(QStringLiteral("fileID")));
        const qint32 edge = thumbnailEdge(first.value(QStringLiteral("size")).toString());
        auto request = std::make_shared<pCloudGetFileThumbnailLinkAPI>();
        request->initWithItemIDWithFileExtensionWithThumbnailSizeAccessToken(
            fileID, ProviderNames::pathExtension(first.value(QStringLiteral("name")).toString()).toLower(), edge,
            QString());
        self.prepare(*request);
        pCloud* drive = &self;
        self.sendChecked(
            request,
            [drive, success, fail](const Reply& reply) {
                const QVariantMap link = replyMap(reply.request);
                const QString path = link.value(QStringLiteral("path")).toString();
                const QVariantList hosts = link.value(QStringLiteral("hosts")).toList();
                if (path.isEmpty() || hosts.isEmpty())
                    return;  // no picture for this file
                const QString address = pCloudContentAddress(hosts.first().toString(), path);
                if (address.isEmpty()) {
                    if (fail)
                        fail(localFailure(DriveResponseCode::Failed, QStringLiteral("errorUnknown")));
                    return;
                }
                // The link is its own permission: no token goes to the thumbnail host.
                auto image = std::make_shared<pCloudGetFileThumbnailAPI>();
                image->initWithItemIDNewParentIDOrPathNameAccessToken(QString(), address, QString(), QString());
                drive->send(
                    image,
                    [success](const Reply& picture) {
                        if (success)
                            success(imageResponse(picture));
                    },
                    failing(fail));
            },
            failing(fail));
    });
}

// ---------------------------------------------------------------- new folder, rename

void pCloud::createFolder(const QString& name, const QString& parent, bool isRenameFolder, DriveAPICallback success,
                          DriveAPICallback fail)
{
    performGuarded<pCloud>(GuardedOperation::CreateFolder, fail, [name, parent, isRenameFolder, success, fail](pCloud& self) {
        self.createFolderAttempt(name, parent, isRenameFolder, 0, success, fail);
    });
}

void pCloud::createFolderAttempt(const QString& name, const QString& parent, bool isRenameFolder, int attempt,
                                 DriveAPICallback success, DriveAPICallback fail)
{
    auto request = std::make_shared<pCloudCreateFolderAPI>();
    request->initWithFolderName(numberedFolderName(name, attempt), parent, isRenameFolder, QString());
    prepare(*request);
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    sendChecked(
        request,
        [success](const Reply& reply) {
            sendOperateEvent(int(TrackerEventAction::NewFolder), true, QString());
            if (success)
                success(successResponse(reply));
        },
        [weak, name, parent, isRenameFolder, attempt, success, fail](const Reply& reply) {
            auto self = std::static_pointer_cast<pCloud>(weak.lock());
            if (!self)
                return;
            // A taken name under the rename flag: the next numbered name, never a merge.
            if (isRenameFolder && reply.code == DriveResponseCode::ProviderResult2004 &&
                attempt < kMaxFolderRenames) {
                self->createFolderAttempt(name, parent, isRenameFolder, attempt + 1, success, fail);
                return;
            }
            sendOperateEvent(int(TrackerEventAction::NewFolder), false, reply.failureLabel());
            if (fail)
                fail(failureResponse(reply));
        });
}

std::optional<QVariantMap> pCloud::waitForMetadata(const std::shared_ptr<PCloudBaseAPI>& request)
{
    const auto [code, reply] = waitForReply(request);
    const QVariant metadata = reply.value(QStringLiteral("metadata"));
    if (code != DriveResponseCode::Success || !isMap(metadata))
        return std::nullopt;
    return metadata.toMap();
}

std::pair<DriveResponseCode, QVariantMap> pCloud::waitForReply(const std::shared_ptr<PCloudBaseAPI>& request)
{
    if (Dispatch::isMainThread())
        return {DriveResponseCode::Failed, {}};
    prepare(*request);
    prepareRequest(*request);
    auto wait = std::make_shared<ReplyWait>();
    request->startWithCompletionBlockWithSuccess([wait](const std::shared_ptr<BaseRequest>&) { wait->finish(); },
                                                 [wait](const std::shared_ptr<BaseRequest>&) { wait->finish(); });
    if (wait->wait(synchronousTimeout()) != ReplyWait::Result::Finished)
        return {DriveResponseCode::TimedOut, {}};
    const int status = request->responseStatusCode();
    if (status < 200 || status > 299)
        return {DriveResponseCode::Failed, {}};
    return {classify(*request), replyMap(*request)};
}

std::optional<QStringList> pCloud::waitForNames(const QString& folderID)
{
    auto request = std::make_shared<pCloudGetListAPI>();
    request->initWithItemID(folderID, QString());
    const auto folder = waitForMetadata(request);
    if (!folder)
        return std::nullopt;
    QStringList names;
    for (const QVariant& entry : PCloudMetadata::fromJson(*folder).contents)
        names.append(entry.toMap().value(QStringLiteral("name")).toString());
    return names;
}

bool pCloud::nameTaken(const QString& folderID, const QString& name)
{
    const auto names = waitForNames(folderID);
    return names && names->contains(name);
}

void pCloud::reName(const QString& newName, const QVariantList& idOrPathArray, DriveAPICallback success,
                    DriveAPICallback fail)
{
    performGuarded<pCloud>(GuardedOperation::Rename, fail, [newName, idOrPathArray, success, fail](pCloud& self) {
        if (idOrPathArray.isEmpty())
            return;
        std::weak_ptr<BaseDrive> weak = self.weak_from_this();
        const QVariantMap item = idOrPathArray.first().toMap();
        const QString id = item.value(QStringLiteral("itemIDOrPath")).toString();
        const bool isFolder = item.value(QStringLiteral("isFolder")).toBool();
        auto send = [weak, newName, id, isFolder, success, fail] {
            auto drive = std::static_pointer_cast<pCloud>(weak.lock());
            if (!drive)
                return;
            auto request = std::make_shared<pCloudReNameAPI>();
            request->initWithNewName(newName, id, QString());
            request->setIsFolder(isFolder);
            drive->prepare(*request);
            drive->sendChecked(request, drive->deliveringChange(id, isFolder, success), failing(fail),
                               TrackerEventAction::Rename);
        };
        if (isFolder) {
            send();  // the service itself refuses a taken folder name
            return;
        }
        // renamefile onto a taken name would replace that file: look first.
        Dispatch::dispatchGlobal([weak, newName, id, send, fail] {
            auto drive = std::static_pointer_cast<pCloud>(weak.lock());
            if (!drive)
                return;
            auto stat = std::make_shared<pCloudStatAPI>();
            stat->initWithItemID(id, QString());
            const auto file = drive->waitForMetadata(stat);
            const PCloudMetadata record = PCloudMetadata::fromJson(file.value_or(QVariantMap()));
            const QString wanted = ProviderNames::cleanFileName(newName);
            const bool clash = file && wanted != record.name && drive->nameTaken(record.parentfolderid, wanted);
            Dispatch::dispatchMain([clash, send, fail] {
                if (!clash) {
                    send();
                    return;
                }
                sendOperateEvent(int(TrackerEventAction::Rename), false,
                                 QStringLiteral("200---%1").arg(kNameTaken));
                if (fail)
                    fail(localFailure(DriveResponseCode::ProviderResult2004, kNameTaken));
            });
        });
    });
}

// ---------------------------------------------------------------- multi-item operations

void pCloud::reportItem(bool succeeded, const QVariantMap& report)
{
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    Dispatch::dispatchMain([weak, succeeded, report] {
        auto self = weak.lock();
        auto target = self ? self->delegate() : nullptr;
        if (!target)
            return;
        if (succeeded)
            target->driveBatchAPIRequestWithSuccess(report, false);
        else
            target->driveBatchAPIRequestWithFail(report, false);
    });
}

void pCloud::deleteFilesOrFolders(const QVariantList& items, DriveAPICallback success, DriveAPICallback fail)
{
    runMultiItemOperation(
        MultiItemKind::Delete, items,
        itemRequestsOf<pCloud>([](pCloud& self, const QVariantMap& item) -> std::shared_ptr<BaseDriveAPI> {
            auto request = std::make_shared<pCloudDeleteItemAPI>();
            request->initWithItemID(item.value(QStringLiteral("itemIDOrPath")).toString(), QString());
            request->setIsFolder(item.value(QStringLiteral("isFolder")).toBool());
            self.prepare(*request);
            return request;
        }),
        std::move(success), multiItemFailure(std::move(fail)));
}

void pCloud::moveToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray,
                                     DriveAPICallback success, DriveAPICallback fail)
{
    // Built on the batch queue, one item after the other: the destination's names are
    // read once, and a file whose name is taken there is refused instead of sent
    // (renamefile would replace the file of that name).
    struct Check {
        std::optional<QStringList> names;
        bool listed = false;
        qsizetype seen = 0;
        qsizetype built = 0;
    };
    auto check = std::make_shared<Check>();
    const qsizetype count = idOrPathArray.size();
    const DriveAPICallback failed = multiItemFailure(std::move(fail));
    runMultiItemOperation(
        MultiItemKind::Move, idOrPathArray,
        itemRequestsOf<pCloud>([target, check, count, failed](pCloud& self, const QVariantMap& item) -> std::shared_ptr<BaseDriveAPI> {
            const QString id = item.value(QStringLiteral("fromItemIDOrPath")).toString();
            const bool isFolder = item.value(QStringLiteral("isFolder")).toBool();
            ++check->seen;
            bool refused = false;
            if (!isFolder) {
                if (!check->listed) {
                    check->names = self.waitForNames(target.isEmpty() ? kRoot : target);
                    check->listed = true;
                }
                auto stat = std::make_shared<pCloudStatAPI>();
                stat->initWithItemID(id, QString());
                const auto file = self.waitForMetadata(stat);
                const PCloudMetadata record = PCloudMetadata::fromJson(file.value_or(QVariantMap()));
                refused = file && check->names && record.parentfolderid != target &&
                          check->names->contains(record.name);
            }
            if (refused) {
                self.reportItem(false, {{QStringLiteral("deleteItem"), id},
                                         {QStringLiteral("type"), typeWord(MultiItemKind::Move)}});
                if (check->seen == count && check->built == 0 && failed) {
                    Dispatch::dispatchMain([failed] {
                        failed(localFailure(DriveResponseCode::ProviderResult2004, kNameTaken));
                    });
                }
                return nullptr;
            }
            ++check->built;
            auto request = std::make_shared<pCloudMoveToNewParentAPI>();
            request->initWithItemIDNewParentIDOrPathParentAccessToken(id, target, QString(), QString());
            request->setIsFolder(isFolder);
            self.prepare(*request);
            return request;
        }),
        std::move(success), failed);
}

QString pCloud::createNewFolderWithID(const QString& parentID, const QString& name, const QString& sourceID,
                                      QVariantList& allChildArray)
{
    // A taken name is never merged into: the copy goes under the next numbered name.
    QString newID;
    for (int attempt = 0; attempt <= kMaxFolderRenames && newID.isEmpty(); ++attempt) {
        auto request = std::make_shared<pCloudCreateFolderAPI>();
        request->initWithFolderName(numberedFolderName(name, attempt), parentID, true, QString());
        const auto [code, reply] = waitForReply(request);
        if (code == DriveResponseCode::Success)
            newID = PCloudMetadata::fromJson(reply.value(QStringLiteral("metadata"))).folderid;
        else if (code != DriveResponseCode::ProviderResult2004)
            break;
    }
    if (newID.isEmpty())
        return {};
    // A copy made inside its own source is never walked again (it would never end).
    m_rebuiltFolders.insert(newID);
    setLastListingFailed(false);
    const QVariantMap listing = getList(sourceID);
    if (lastListingFailed()) {
        m_rebuildIncomplete = true;
        return newID;
    }
    if (!listing.contains(QStringLiteral("contents")))
        return newID;
    for (const QVariant& value : listing.value(QStringLiteral("contents")).toList()) {
        const PCloudMetadata entry = PCloudMetadata::fromJson(value);
        if (entry.isFolder && m_rebuiltFolders.contains(entry.folderid))
            continue;
        if (entry.isFolder) {
            // A copy that lacks a folder is no copy: the whole selection item fails.
            if (createNewFolderWithID(newID, entry.name, entry.folderid, allChildArray).isEmpty())
                m_rebuildIncomplete = true;
            if (m_rebuildIncomplete)
                return newID;
        } else if (!entry.fileid.isEmpty())
            allChildArray.append(QVariantMap{{entry.fileid, newID}});
    }
    return newID;
}

void pCloud::copyToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray,
                                     DriveAPICallback success, DriveAPICallback fail)
{
    if (idOrPathArray.isEmpty())
        return;
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    const DriveAPICallback failed = multiItemFailure(std::move(fail));
    performGuardedOperation(
        GuardedOperation::CopyItems,
        [weak, target, idOrPathArray, success, failed] {
            Dispatch::dispatchGlobal([weak, target, idOrPathArray, success, failed] {
                auto self = std::static_pointer_cast<pCloud>(weak.lock());
                if (!self)
                    return;
                std::lock_guard building(self->m_copyMutex);
                // Every copyfile request, in order: files as they come, the files below a
                // folder once its tree stands in the target.
                auto requests = std::make_shared<std::vector<std::shared_ptr<BaseDriveAPI>>>();
                auto copyRequest = [&](const QString& fileID, const QString& into, const QString& parent) {
                    auto request = std::make_shared<pCloudCopyItemAPI>();
                    request->initWithItemIDNewParentIDOrPathParentAccessToken(fileID, into, parent, QString());
                    self->prepare(*request);
                    requests->push_back(request);
                };
                for (const QVariant& value : idOrPathArray) {
                    const QVariantMap item = value.toMap();
                    const QString id = item.value(QStringLiteral("fromItemIDOrPath")).toString();
                    if (!item.value(QStringLiteral("isFolder")).toBool()) {
                        copyRequest(id, target, QString());
                        continue;
                    }
                    QVariantList children;
                    self->m_rebuiltFolders.clear();
                    self->m_rebuildIncomplete = false;
                    const QString newID = self->createNewFolderWithID(
                        target.isEmpty() ? kRoot : target, item.value(QStringLiteral("fromFolderName")).toString(), id,
                        children);
                    // What was rebuilt stays; an incomplete tree is reported failed, never copied.
                    const bool made = !newID.isEmpty() && !self->m_rebuildIncomplete;
                    if (children.isEmpty() || !made) {
                        QVariantMap report{{QStringLiteral("deleteItem"), id},
                                           {QStringLiteral("type"), typeWord(MultiItemKind::Copy)}};
                        if (made)
                            report.insert(QStringLiteral("targetID"), newID);
                        self->reportItem(made, report);
                        continue;
                    }
                    {
                        std::lock_guard lock(self->m_stateMutex);
                        self->m_folderNameArray.append(id + QLatin1Char('=') + newID);
                    }
                    for (const QVariant& child : children) {
                        const QVariantMap pair = child.toMap();
                        copyRequest(pair.firstKey(), pair.first().toString(), id);
                    }
                }
                {
                    std::lock_guard lock(self->m_stateMutex);
                    self->m_currentFileTotalCount += qint32(requests->size());
                }
                QVariantList indexes;
                for (size_t i = 0; i < requests->size(); ++i)
                    indexes.append(QVariantMap{{QStringLiteral("index"), qint64(i)}});
                self->runMultiItemOperation(
                    MultiItemKind::Copy, indexes,
                    [requests](const QVariantMap& entry) -> std::shared_ptr<BaseDriveAPI> {
                        return requests->at(size_t(entry.value(QStringLiteral("index")).toLongLong()));
                    },
                    success, failed);
            });
        },
        failed);
}

std::optional<MultiItemKind> pCloud::multiItemKindOf(const BaseRequest& request) const
{
    return multiItemKindAmong<pCloudDeleteItemAPI, pCloudMoveToNewParentAPI, pCloudCopyItemAPI>(request);
}

void pCloud::batchRequestFinished(const std::shared_ptr<BaseRequest>& request)
{
    if (!request)
        return;
    // An answer of status 200 may still be a refusal.
    if (classify(*request) != DriveResponseCode::Success) {
        ProviderDrive::batchRequestFailed(request);
        return;
    }
    ProviderDrive::batchRequestFinished(request);
}

std::optional<QVariantMap> pCloud::copySuccessReport(const BaseDriveAPI& request)
{
    std::optional<QVariantMap> report = ProviderDrive::copySuccessReport(request);
    if (!report)
        return report;
    const PCloudMetadata copied = PCloudMetadata::fromJson(replyMap(request).value(QStringLiteral("metadata")));
    if (request.parent().isEmpty()) {
        if (!copied.fileid.isEmpty()) {
            report->insert(QStringLiteral("targetID"), copied.fileid);
            report->insert(QStringLiteral("targetName"), copied.name);
        }
        return report;
    }
    // A folder's first copied file names the folder's new copy.
    std::lock_guard lock(m_stateMutex);
    const QString prefix = request.parent() + QLatin1Char('=');
    for (qsizetype i = 0; i < m_folderNameArray.size(); ++i) {
        if (m_folderNameArray.at(i).startsWith(prefix)) {
            report->insert(QStringLiteral("targetID"), m_folderNameArray.takeAt(i).mid(prefix.size()));
            break;
        }
    }
    return report;
}

qint32 pCloud::multiItemReportTotal(MultiItemKind kind, qint32 itemCount)
{
    if (kind != MultiItemKind::Copy)
        return itemCount;
    std::lock_guard lock(m_stateMutex);
    return m_currentFileTotalCount;
}

void pCloud::resetMultiItemCounters(MultiItemKind kind)
{
    ProviderDrive::resetMultiItemCounters(kind);
    if (kind == MultiItemKind::Copy) {
        std::lock_guard lock(m_stateMutex);
        m_currentFileTotalCount = 0;
    }
}
