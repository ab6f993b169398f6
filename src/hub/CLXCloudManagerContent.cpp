// The hub's server-kept content lists (history, favourites, share links, starred
// shares) and their upkeep from the clients' broadcasts.

#include "hub/CLXCloudManagerContent.h"

#include "CloudAPI/account/ContentClients.h"
#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "CloudAPI/account/Share.h"
#include "core/ProviderDescriptor.h"
#include "core/TempHelper.h"
#include "core/UsageTracker.h"
#include "platform/Dispatch.h"
#include "core/VariantShape.h"

#include <spdlog/spdlog.h>

#include <optional>
#include <thread>

namespace {

using VariantShape::isMap;
using VariantShape::isNull;

// Keeps the hub's server-side content lists: history, favourites, share links and starred shares.
// getContentList loads history into the user table as a single page of 100 records. It loads the
// other three into the hub's lists, 500 records a page, until a short page arrives. The add,
// delete, modify and e-mail functions send requests through the session's content clients. Each
// reply callback holds the hub weakly and does nothing once it is gone, and outcomes reach screens
// as hub notifications. The CLXCloudManager observers at the end of the file keep m_starAry and
// the history lists in step with what the clients broadcast. install registers the client
// factories and the user-table factory, whose addHistory hook leads back into addContent.
const QString kIsComplete = QStringLiteral("isComplete");
constexpr qint32 kHistoryPageLimit = 100;
constexpr qint32 kPagedLimit = 500;

// Guards the removal pause hook, which setRemovalPause can replace while the background removal
// loop reads it.
std::mutex& pauseMutex()
{
    static std::mutex mutex;
    return mutex;
}

CloudHubContent::RemovalPause& removalPause()
{
    static CloudHubContent::RemovalPause pause;
    return pause;
}

void pauseAfterRemoval()
{
    // The hook is copied under the lock and called outside it, so a slow hook does not hold the
    // mutex. With no hook set, the calling thread itself sleeps for half a second.
    CloudHubContent::RemovalPause hook;
    {
        std::lock_guard lock(pauseMutex());
        hook = removalPause();
    }
    const std::chrono::milliseconds half(500);
    if (hook)
        hook(half);
    else
        std::this_thread::sleep_for(half);
}

// Two history rows of one item: the same entry, or the same item of the same drive
// (and album).
bool sameHistoryItem(const CLXDriveModel& a, const CLXDriveModel& b)
{
    // An empty historyID never matches by id. Two rows without ids fall through to the drive, item
    // and album comparison.
    if (!a.historyID().isEmpty() && a.historyID() == b.historyID())
        return true;
    return a.driveID() == b.driveID() && a.itemIDOrPath() == b.itemIDOrPath() && a.albumID() == b.albumID();
}

// Returns nullopt both for an absent key and for a key whose value is null.
std::optional<QVariant> present(const QVariantMap& record, const char* key)
{
    const auto it = record.constFind(QLatin1String(key));
    if (it == record.constEnd() || isNull(*it))
        return std::nullopt;
    return *it;
}

// A whole number whose null (or absence with the key present) counts as 0.
std::optional<qint64> numberOrZero(const QVariantMap& record, const char* key)
{
    // An absent key gives nullopt, which leaves the field untouched. A null value gives 0. So
    // {"visit": null} sets visit to 0, while {} leaves it unchanged.
    if (!record.contains(QLatin1String(key)))
        return std::nullopt;
    const auto value = present(record, key);
    return value ? value->toLongLong() : 0;
}

// The services whose entries the content lists show.
bool isListedService(const QString& word)
{
    // A service missing from the registry counts as not listed.
    const ProviderDescriptor* row = ProviderRegistry::find(word);
    return row && row->inContentLists;
}

// The services for which an action records the drive type as a usage dimension.
void setDriveDimension(const std::shared_ptr<BaseDrive>& drive)
{
    // Nothing is recorded when there is no drive, when its type is unknown, or when the registry
    // turns off content usage for it.
    const ProviderDescriptor* row = drive ? ProviderRegistry::find(drive->driveType()) : nullptr;
    if (!row || !row->usage.content)
        return;
    UsageTracker::customDimension({{QStringLiteral("chooseLanguage"), TempHelper::currentSelectionLanguage()},
                                   {QStringLiteral("driveType"), drive->driveType()}});
}

void post(CLXCloudManager& hub, const QString& name, const QVariant& object = {}, const QVariantMap& userInfo = {})
{
    hub.nc().postNotification(name, nullptr, userInfo, object);
}

std::shared_ptr<BaseDrive> clientOf(CLXCloudManager& hub, ContentKind kind)
{
    // With no drive session there is no client, and every caller treats that as nothing to send.
    const auto session = hub.driveManager();
    if (!session)
        return nullptr;
    switch (kind) {
    case ContentKind::History: return session->accessHistory();
    case ContentKind::Favorites: return session->collectionFavorite();
    case ContentKind::ShareLinks: return session->share();
    case ContentKind::StarredShares: return session->collectionShare();
    }
    return nullptr;
}

CLXDriveModelList* listOf(CLXCloudManager& hub, ContentKind kind)
{
    switch (kind) {
    case ContentKind::Favorites: return &hub.starAry();
    case ContentKind::ShareLinks: return &hub.shareAry();
    case ContentKind::StarredShares: return &hub.collectionShareAry();
    // History has no hub list, because its rows live in the user table. Callers that get null for
    // it return early.
    case ContentKind::History: break;
    }
    return nullptr;
}

QString successNameOf(ContentKind kind)
{
    switch (kind) {
    case ContentKind::History: return CloudHubNotification::HistoryDriveSuccessed;
    case ContentKind::Favorites: return CloudHubNotification::StarDriveFileSuccessed;
    case ContentKind::ShareLinks: return CloudHubNotification::ShareDriveFileSuccessed;
    case ContentKind::StarredShares: return CloudHubNotification::CollectionShareDriveFileSuccessed;
    }
    return {};
}

QString failureNameOf(ContentKind kind)
{
    switch (kind) {
    case ContentKind::History: return CloudHubNotification::HistoryDriveErrored;
    case ContentKind::Favorites: return CloudHubNotification::StarDriveFileErrored;
    case ContentKind::ShareLinks: return CloudHubNotification::ShareDriveFileErrored;
    case ContentKind::StarredShares: return CloudHubNotification::CollectionShareDriveFileErrored;
    }
    return {};
}

std::weak_ptr<CLXCloudManager> weakHub(CLXCloudManager& hub)
{
    // weak_from_this yields an empty pointer unless the hub is owned by a shared_ptr. In that case
    // every callback below would find no hub and do nothing.
    return hub.weak_from_this();
}

// The keys every record shares, in the order of the record table. A null leaves the
// field as it is, except where the table gives 0.
struct ApplyOptions {
    // When set, dates are kept as the server sends them rather than passed through hubDateForm,
    // and the last-modified date is left alone. expire_select is read, and share_file is ignored.
    bool changedShare = false;  // a changed share refreshing an existing row
};

// Keys are applied in a fixed order, so a later key overrides an earlier one. The share_file
// values for expire_at, visit, max_download, url and is_folder replace the top-level ones. A
// record with visit 3 and share_file.visit 7 therefore ends with visit 7.
void applyRecord(const ContentRecord& record, CLXDriveModel& row, ApplyOptions options)
{
    using CloudHubContent::hubDateForm;
    if (auto v = present(record, "id"))
        row.setHistoryID(v->toString());
    if (auto v = present(record, "created_at"))
        row.setCreatedDateString(options.changedShare ? v->toString() : hubDateForm(v->toString()));
    if (auto v = present(record, "updated_at")) {
        if (!options.changedShare)
            row.setLastModifiedDateString(hubDateForm(v->toString()));
        row.setUpdateAT(v->toString());
    }
    if (auto v = present(record, "drive_id"))
        row.setDriveID(v->toString());
    if (auto v = present(record, "is_folder"))
        row.setIsFolder(v->toBool());
    if (auto v = present(record, "path"))
        row.setFilePath(v->toString());
    if (auto v = present(record, "path_id"))
        row.setItemIDOrPath(v->toString());
    // A null size_byte sets the size to 0 rather than leaving it.
    if (auto v = numberOrZero(record, "size_byte"))
        row.setSreachSize(*v);
    if (auto v = present(record, "user_id"))
        row.setUserID(v->toString());
    if (auto v = present(record, "album_id"))
        row.setAlbumID(v->toString());
    if (auto v = present(record, "active"))
        row.setActive(v->toBool());
    if (auto v = present(record, "deleted_at"))
        row.setDeletedAT(v->toString());
    if (auto v = numberOrZero(record, "download_number"))
        row.setDownloadNumber(qint32(*v));
    if (auto v = present(record, "expire_at"))
        row.setExpireAT(options.changedShare ? v->toString() : hubDateForm(v->toString()));
    if (options.changedShare) {
        if (auto v = present(record, "expire_select"))
            row.setExpireSelectTime(v->toString());
    }
    if (auto v = present(record, "url"))
        row.setShareLink(v->toString());
    if (auto v = numberOrZero(record, "max_download"))
        row.setMaxDownload(qint32(*v));
    if (auto v = numberOrZero(record, "visit"))
        row.setVisit(qint32(*v));
    if (!options.changedShare) {
        if (auto v = present(record, "share_file"); v && isMap(*v)) {
            const QVariantMap link = v->toMap();
            if (auto e = present(link, "expire_at"))
                row.setExpireAT(hubDateForm(e->toString()));
            if (auto e = present(link, "visit"))
                row.setVisit(e->toInt());
            if (auto e = present(link, "name"))
                row.setShareCollectionName(e->toString());
            if (auto e = numberOrZero(link, "max_download"))
                row.setMaxDownload(qint32(*e));
            if (auto e = present(link, "service"))
                row.setShareCollectionSerVice(e->toString());
            if (auto e = present(link, "url"))
                row.setShareLink(e->toString());
            if (auto e = present(link, "is_folder"))
                row.setIsFolder(e->toLongLong() != 0 || e->toBool());
        }
    }
    if (auto v = present(record, "password"))
        row.setPassword(v->toString());
    if (auto v = present(record, "thumb"); v && isMap(*v)) {
        const QVariantMap thumb = v->toMap();
        // A size missing from the thumb map gives an empty link. A thumb map therefore always
        // replaces all three links.
        row.setLargeLink(thumb.value(QStringLiteral("large")).toString());
        row.setMiddleLink(thumb.value(QStringLiteral("middle")).toString());
        row.setSmallLink(thumb.value(QStringLiteral("small")).toString());
    }
    // A null drive service leaves the drive type unset. parseDictoryContent fills it from the
    // bound drives only when the record has no "drive" key at all.
    if (auto v = present(record, "drive"); v && isMap(*v)) {
        const QVariant service = v->toMap().value(QStringLiteral("service"));
        if (!isNull(service))
            row.setDriveType(service.toString());
    }
    if (auto v = present(record, "file_extension"))
        row.setExtension(v->toString());
}

// Steps 3 to 6 of a record's conversion: image, name, type and icons.
void finishRecord(const ContentRecord& record, CLXDriveModel& row)
{
    // The file name, the display name and the fallback extension all come from "name". The
    // extension from "name" is used only when file_extension set none.
    if (auto name = present(record, "name")) {
        row.setFileName(name->toString());
        row.setDisplayName(HistoryNames::deletingPathExtension(name->toString()));
        if (row.extension().isEmpty())
            row.setExtension(HistoryNames::pathExtension(name->toString()));
    }
    // Runs after the name and extension are set, so the rest of the row's finishing work sees
    // them.
    CLXUserHistoryTable::finishRow(row);
}

// Progress of one share or starred-share removal call, kept on the main thread.
struct RemovalProgress {
    // Shared by every callback of one deleteContent call. total counts all rows passed in, null
    // ones included.
    int current = 0;
    int successful = 0;
    int total = 0;
};

void reportRemoval(const std::weak_ptr<CLXCloudManager>& weak, ContentKind kind,
                   const std::shared_ptr<RemovalProgress>& progress, bool succeeded, const QString& historyId)
{
    // If the hub is gone, the outcome is not counted at all.
    auto hub = weak.lock();
    if (!hub)
        return;
    // isComplete turns true on the report that brings current up to total, whatever the outcomes.
    // With 3 rows, the third report completes the call even if the first two failed.
    progress->current += 1;
    if (succeeded)
        progress->successful += 1;
    const QVariantMap report{
        {QStringLiteral("currentCount"), progress->current},
        {QStringLiteral("successedCount"), progress->successful},
        {QStringLiteral("totalCount"), progress->total},
        {kIsComplete, progress->current == progress->total},
        {QStringLiteral("historyId"), historyId},
    };
    const bool share = kind == ContentKind::ShareLinks;
    const QString name = succeeded ? (share ? CloudHubNotification::DeleteShareSuccessed
                                            : CloudHubNotification::DeleteCollectonShareSuccessed)
                                   : (share ? CloudHubNotification::DeleteShareErrored
                                            : CloudHubNotification::DeleteCollectonShareErrored);
    post(*hub, name, report);
}

void finishPagedList(CLXCloudManager& hub, ContentKind kind, bool succeeded)
{
    post(hub, succeeded ? successNameOf(kind) : failureNameOf(kind));
    // Only favourites carry a loading flag, and it is cleared on success or failure.
    if (kind == ContentKind::Favorites)
        hub.setIsLoadingStar(false);
}

} // namespace

// ---------------------------------------------------------------------------

QString CloudHubContent::hubDateForm(const QString& text)
{
    return CLXUserHistoryTable::dateForm2001DateSting(text);
}

void CloudHubContent::setRemovalPause(RemovalPause pause)
{
    std::lock_guard lock(pauseMutex());
    removalPause() = std::move(pause);
}

void CloudHubContent::install()
{
    ContentClients::registerFactories();
    // The table gets an empty string as its first argument. Its hooks look up the singleton on
    // each call rather than holding a hub.
    CLXCloudManager::setUserTableFactory([] {
        CLXUserHistoryTable::HubAccess access;
        access.currentEmail = [] { return CLXCloudManager::singleton().curEmail(); };
        access.driveTypeOf = [](const QString& driveID) {
            auto drive = CLXCloudManager::singleton().getBindDrive(driveID);
            return drive ? drive->driveType() : QString();
        };
        access.addHistory = [](const std::vector<CLXFilesHistoryEntity>& entries, const QString& driveID) {
            addContent(CLXCloudManager::singleton(), entries, driveID);
        };
        return std::make_shared<CLXUserHistoryTable>(QString(), access);
    });
}

// ---- Loading

void CloudHubContent::getContentList(CLXCloudManager& hub, ContentKind kind)
{
    if (kind == ContentKind::History) {
        // A second call while history is loading returns without posting any notification.
        if (hub.isLoadingHistory()) {
            spdlog::debug("Loading History");
            return;
        }
        hub.setIsLoadingHistory(true);
        auto client = clientOf(hub, kind);
        // With no client, failure is posted and the loading flag is reset at once.
        if (!client) {
            post(hub, CloudHubNotification::HistoryDriveErrored);
            hub.setIsLoadingHistory(false);
            return;
        }
        const auto weak = weakHub(hub);
        client->getListWithPageLimit(
            kHistoryPageLimit, 0,
            [weak](const std::shared_ptr<DriveAPIResponse>& response) {
                auto self = weak.lock();
                if (!self)
                    return;
                const QVariantMap content = response->content().toMap();
                // A reply with no "data" key passes nullopt, while a present key passes its list.
                // Success is posted even when there is no user table.
                if (auto table = self->userTable()) {
                    if (content.contains(QStringLiteral("data")))
                        table->analysisHistoryRecords(content.value(QStringLiteral("data")).toList());
                    else
                        table->analysisHistoryRecords(std::nullopt);
                }
                post(*self, CloudHubNotification::HistoryDriveSuccessed);
                self->setIsLoadingHistory(false);
            },
            [weak](const std::shared_ptr<DriveAPIResponse>&) {
                auto self = weak.lock();
                if (!self)
                    return;
                post(*self, CloudHubNotification::HistoryDriveErrored);
                self->setIsLoadingHistory(false);
            });
        return;
    }
    CLXDriveModelList* list = listOf(hub, kind);
    if (!list)
        return;
    // Only favourites are guarded against a second load. Share links and starred shares have no
    // loading flag.
    if (kind == ContentKind::Favorites) {
        if (hub.isLoadingStar())
            return;
        hub.setIsLoadingStar(true);
    }
    // The list is emptied and paging starts at page 1, so every page appends to a fresh list.
    // History asks for page 0.
    list->clear();
    getStarListArray(hub, 1, kind);
}

void CloudHubContent::getStarListArray(CLXCloudManager& hub, qint32 pageIndex, ContentKind kind)
{
    auto client = clientOf(hub, kind);
    CLXDriveModelList* list = listOf(hub, kind);
    if (!list)
        return;
    if (!client) {
        // With no client, success is reported only if earlier pages left rows. On page 1, after
        // the clear, this reports failure.
        finishPagedList(hub, kind, !list->isEmpty());
        return;
    }
    const auto weak = weakHub(hub);
    client->getListWithPageLimit(
        kPagedLimit, pageIndex,
        [weak, pageIndex, kind](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = weak.lock();
            if (!self)
                return;
            const QVariantList data = response->content().toMap().value(QStringLiteral("data")).toList();
            if (!data.isEmpty()) {
                // listOf cannot be null here, because getStarListArray returned early for kinds
                // without a list.
                getDetailContent(*self, data, *listOf(*self, kind));
                // A full page may have a next one (counted before the service filter).
                if (data.size() > kPagedLimit - 1) {
                    getStarListArray(*self, pageIndex + 1, kind);
                    return;
                }
            }
            // An empty or missing "data" ends the load as a success.
            finishPagedList(*self, kind, true);
        },
        [weak, kind](const std::shared_ptr<DriveAPIResponse>&) {
            auto self = weak.lock();
            if (!self)
                return;
            // Rows of earlier pages still make a list.
            finishPagedList(*self, kind, !listOf(*self, kind)->isEmpty());
        });
}

// Returns how many rows were appended. Unknown service names are collected across the page and
// logged in one line.
qsizetype CloudHubContent::getDetailContent(CLXCloudManager& hub, const QVariantList& page, CLXDriveModelList& list)
{
    qsizetype appended = 0;
    QStringList unknown;
    for (const QVariant& entry : page) {
        auto row = parseDictoryContent(hub, entry.toMap());
        // The service comes from the drive type, or from share_file's service when the drive type
        // is empty. An entry whose service is not listed is skipped.
        const QString service = row->driveType().isEmpty() ? row->shareCollectionSerVice() : row->driveType();
        if (!isListedService(service)) {
            if (!service.isEmpty() && !ProviderRegistry::find(service) && !unknown.contains(service))
                unknown.append(service.left(40));
            continue;
        }
        list.append(row);
        ++appended;
    }
    if (!unknown.isEmpty())
        spdlog::info("Content entries skipped: unknown services {}", unknown.join(QStringLiteral(", ")).toStdString());
    return appended;
}

CLXDriveModelPtr CloudHubContent::parseDictoryContent(CLXCloudManager& hub, const ContentRecord& record)
{
    auto row = std::make_shared<CLXDriveModel>();
    applyRecord(record, *row, {});
    // The drive type is looked up from the hub's bound drives only when the record lacks a "drive"
    // key. If nothing is bound under that id, the type stays empty and the row is later filtered
    // out.
    if (!record.contains(QStringLiteral("drive")) && record.contains(QStringLiteral("drive_id"))) {
        const QString driveID = record.value(QStringLiteral("drive_id")).toString();
        const auto managers = hub.cloudManagerDic();
        if (const auto it = managers.constFind(driveID); it != managers.constEnd() && *it) {
            if (auto drive = (*it)->baseDrive())
                row->setDriveType(drive->driveType());
        }
    }
    finishRecord(record, *row);
    return row;
}

void CloudHubContent::modifyShareParseDictoryContent(const ContentRecord& record, CLXDriveModel& row)
{
    // Updates the row held in the list in place instead of building a new one.
    applyRecord(record, row, {true});
    finishRecord(record, row);
}

// ---- Adding

void CloudHubContent::addContent(CLXCloudManager& hub, const std::vector<CLXFilesHistoryEntity>& entries,
                                 const QString& driveID)
{
    auto client = clientOf(hub, ContentKind::History);
    // With no client or no entries, nothing is sent and no notification is posted.
    if (!client || entries.empty())
        return;
    const auto drive = hub.getBindDrive(driveID);
    QVariantList records;
    for (const CLXFilesHistoryEntity& entry : entries) {
        // These keys name the request's fields, not the server record keys that applyRecord reads.
        QVariantMap record{{QStringLiteral("itemIDOrPath"), entry.pathID},
                           {QStringLiteral("isFolder"), entry.isFolder},
                           {QStringLiteral("driveID"), driveID}};
        if (!entry.albumID.isEmpty())
            record.insert(QStringLiteral("albumID"), entry.albumID);
        records.append(record);
    }
    const auto weak = weakHub(hub);
    // The drive type is taken now, so that the reply can fill it in when the server's row lacks
    // one.
    const QString driveType = drive ? drive->driveType() : QString();
    client->addCollectionOrHistory(
        nullptr, records,
        [weak, driveType](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = weak.lock();
            if (!self)
                return;
            // A reply that is not a map adds no row, but the home page reload is still posted.
            if (isMap(response->content())) {
                auto row = std::make_shared<CLXDriveModel>();
                CLXUserHistoryTable::setSingleRecord(response->content().toMap(), *row);
                if (row->driveType().isEmpty()) {
                    row->setDriveType(driveType);
                    row->setCloudImage(CLXUserHistoryTable::cloudImageForType(driveType));
                }
                if (auto table = self->userTable()) {
                    // One row per item: a new visit takes the place of the row held for it.
                    table->fileHisArray().removeIf([&row](const CLXDriveModelPtr& held) {
                        return held && sameHistoryItem(*held, *row);
                    });
                    table->fileHisArray().prepend(row);
                }
            }
            post(*self, CloudHubNotification::HomePageHistoryReload);
        },
        [](const std::shared_ptr<DriveAPIResponse>& response) {
            spdlog::debug("History entry not added ({})", int(response->responseCode()));
        });
}

void CloudHubContent::addContent(CLXCloudManager& hub, const CLXDriveModelList& rows)
{
    // Null rows are skipped. An albumID is sent only for providers the registry marks as having
    // albums.
    auto client = clientOf(hub, ContentKind::Favorites);
    if (!client)
        return;
    QVariantList records;
    for (const CLXDriveModelPtr& row : rows) {
        if (!row)
            continue;
        const auto drive = hub.getBindDrive(row->driveID());
        setDriveDimension(drive);
        QVariantMap record{{QStringLiteral("itemIDOrPath"), row->itemIDOrPath()},
                           {QStringLiteral("isFolder"), row->isFolder()},
                           {QStringLiteral("driveID"), row->driveID()}};
        const ProviderDescriptor* provider = drive ? ProviderRegistry::find(drive->driveType()) : nullptr;
        if (provider && provider->hasAlbums && !row->albumID().isEmpty())
            record.insert(QStringLiteral("albumID"), row->albumID());
        records.append(record);
    }
    // The outcome reaches the screens through the favourites client's broadcasts.
    client->addCollectionOrHistory(nullptr, records, [](const std::shared_ptr<DriveAPIResponse>&) {},
                                   [](const std::shared_ptr<DriveAPIResponse>&) {});
}

void CloudHubContent::addContent(CLXCloudManager& hub, const QVariantList& shareSettings, const QString& driveID)
{
    auto client = clientOf(hub, ContentKind::ShareLinks);
    if (!client)
        return;
    const auto drive = hub.getBindDrive(driveID);
    setDriveDimension(drive);
    const auto weak = weakHub(hub);
    // Which item the outcome is for, so that a dialog reused for another item ignores it.
    const QString itemIDOrPath =
        shareSettings.isEmpty() ? QString() : shareSettings.first().toMap().value(QStringLiteral("itemIDOrPath")).toString();
    const QVariantMap about{{QStringLiteral("driveID"), driveID}, {QStringLiteral("itemIDOrPath"), itemIDOrPath}};
    client->addShare(
        drive, shareSettings,
        [weak, about](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = weak.lock();
            if (!self)
                return;
            auto row = parseDictoryContent(*self, response->content().toMap());
            // A new share is appended to shareAry and posted as the notification's object, with
            // isComplete true. A failure posts isComplete false and no object.
            self->shareAry().append(row);
            QVariantMap info = about;
            info.insert(kIsComplete, true);
            post(*self, CloudHubNotification::AddShareNotification, QVariant::fromValue(row), info);
        },
        [weak, about](const std::shared_ptr<DriveAPIResponse>&) {
            QVariantMap info = about;
            info.insert(kIsComplete, false);
            if (auto self = weak.lock())
                post(*self, CloudHubNotification::AddShareNotification, {}, info);
        });
}

// ---- Removing

void CloudHubContent::deleteContent(CLXCloudManager& hub, const CLXDriveModelList& rows, ContentKind kind)
{
    auto client = clientOf(hub, kind);
    if (kind == ContentKind::History) {
        // The rows are kept in deleteHistoryArray so that deleteHistorySuccessed can drop each one
        // as a reply names it. Rows without a historyID are not sent and stay there. Without a
        // client, the array is still set but nothing is sent.
        hub.deleteHistoryArray() = rows;
        QVariantList records;
        for (const CLXDriveModelPtr& row : rows) {
            if (!row || row->historyID().isEmpty())
                continue;
            records.append(QVariantMap{{QStringLiteral("collectionOrShareID"), row->historyID()},
                                       {QStringLiteral("itemOrPath"), row->itemIDOrPath()}});
        }
        if (client)
            client->deleteCollectionOrShareID(records, [](const std::shared_ptr<DriveAPIResponse>&) {},
                                              [](const std::shared_ptr<DriveAPIResponse>&) {});
        return;
    }
    if (kind == ContentKind::Favorites) {
        QVariantList records;
        // Every non-null row is sent by item. The id keys are added only when the row has a
        // historyID.
        for (const CLXDriveModelPtr& row : rows) {
            if (!row)
                continue;
            QVariantMap record{{QStringLiteral("itemIDOrPath"), row->itemIDOrPath()}};
            if (!row->historyID().isEmpty()) {
                record.insert(QStringLiteral("collectionOrShareID"), row->historyID());
                record.insert(QStringLiteral("itemOrPath"), row->itemIDOrPath());
            }
            records.append(record);
        }
        if (client)
            client->deleteCollectionOrShareID(records, [](const std::shared_ptr<DriveAPIResponse>&) {},
                                              [](const std::shared_ptr<DriveAPIResponse>&) {});
        return;
    }

    // Share links and starred shares: one row at a time, each one reported.
    auto progress = std::make_shared<RemovalProgress>();
    progress->total = int(rows.size());
    const auto weak = weakHub(hub);
    Dispatch::dispatchGlobal([weak, rows, kind, client, progress] {
        for (const CLXDriveModelPtr& row : rows) {
            // If the hub goes away mid-loop, the remaining rows are neither sent nor reported, so
            // isComplete never arrives.
            auto self = weak.lock();
            if (!self)
                return;
            // The hub lock is held for the whole iteration, the pause after the request included.
            std::lock_guard lock(self->hubLock());
            const QString historyID = row ? row->historyID() : QString();
            if (historyID.isEmpty() || !client) {
                // Nothing can be sent for it; reported as failed so that the call still completes.
                Dispatch::dispatchMain([weak, kind, progress, historyID] {
                    reportRemoval(weak, kind, progress, false, historyID);
                });
                continue;
            }
            client->deleteCollectionOrShareID(
                {QVariantMap{{QStringLiteral("collectionOrShareID"), historyID}}},
                [weak, kind, progress, historyID](const std::shared_ptr<DriveAPIResponse>& response) {
                    // A success names the id the reply gives, falling back to the row's historyID.
                    QString named = historyID;
                    if (isMap(response->content())) {
                        const QVariant id = response->content().toMap().value(QStringLiteral("id"));
                        if (!isNull(id))
                            named = id.toString();
                    }
                    reportRemoval(weak, kind, progress, true, named);
                },
                [weak, kind, progress, historyID](const std::shared_ptr<DriveAPIResponse>&) {
                    reportRemoval(weak, kind, progress, false, historyID);
                });
            pauseAfterRemoval();
        }
    });
}

// ---- Changing and e-mailing a share

void CloudHubContent::modifyShare(CLXCloudManager& hub, const QVariantList& shareSettings, const CLXDriveModelPtr& row)
{
    auto client = clientOf(hub, ContentKind::ShareLinks);
    if (!client)
        return;
    const auto weak = weakHub(hub);
    client->modifyShare(
        shareSettings,
        [weak, row](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = weak.lock();
            if (!self)
                return;
            if (row)
                modifyShareParseDictoryContent(response->content().toMap(), *row);
            post(*self, CloudHubNotification::ModifyShareNotification, {}, {{kIsComplete, true}});
        },
        [weak](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto self = weak.lock())
                post(*self, CloudHubNotification::ModifyShareNotification, {}, {{kIsComplete, false}});
        });
}

void CloudHubContent::sendEmailShare(CLXCloudManager& hub, const CLXDriveModelPtr& row, const QStringList& emailAry)
{
    // Only a client that is a Share can e-mail. Otherwise, or with no row, nothing is sent and
    // nothing is posted.
    auto client = std::dynamic_pointer_cast<Share>(clientOf(hub, ContentKind::ShareLinks));
    if (!client || !row)
        return;
    const auto weak = weakHub(hub);
    client->sendEmailShare(
        row->historyID(), emailAry,
        [weak](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto self = weak.lock())
                post(*self, CloudHubNotification::ShareEmaiNotification, {}, {{kIsComplete, true}});
        },
        [weak](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = weak.lock();
            if (!self)
                return;
            QVariantMap info{{kIsComplete, false}};
            const QVariant content = response->content();
            // A failure carries the server's text as "error" only when the content is a non-empty
            // string.
            if (content.metaType().id() == QMetaType::QString && !content.toString().isEmpty())
                info.insert(QStringLiteral("error"), content.toString());
            post(*self, CloudHubNotification::ShareEmaiNotification, {}, info);
        });
}

// ---------------------------------------------------------------------------
// List upkeep (the hub's observers)

void CLXCloudManager::addStarRecordsSuccessed(const Notification& notification)
{
    if (notification.userInfo.isEmpty())
        return;
    // Each non-empty notification appends a row. There is no check against rows already in the
    // list.
    m_starAry.append(CloudHubContent::parseDictoryContent(*this, notification.userInfo));
}

void CLXCloudManager::cancleStarRecordsSuccessed(const Notification& notification)
{
    const QString key = QStringLiteral("itemIDOrPath");
    if (!notification.userInfo.contains(key))
        return;
    const QString item = notification.userInfo.value(key).toString();
    // The scan runs from the end, and only the last row for the item is removed per notification.
    for (qsizetype i = m_starAry.size() - 1; i >= 0; --i) {
        if (m_starAry[i] && m_starAry[i]->itemIDOrPath() == item) {
            m_starAry.removeAt(i);
            return;
        }
    }
}

void CLXCloudManager::deleteHistorySuccessed(const Notification& notification)
{
    // Only the entry the reply names is gone: rows that failed or were never sent stay.
    const QVariant id = notification.userInfo.value(QStringLiteral("id"));
    if (isNull(id) || id.toString().isEmpty())
        return;
    const QString removed = id.toString();
    // The named entry is dropped from both the displayed history and the pending deletion list.
    if (m_userTable) {
        m_userTable->fileHisArray().removeIf(
            [&](const CLXDriveModelPtr& row) { return row && row->historyID() == removed; });
    }
    if (m_deleteHistoryArray) {
        m_deleteHistoryArray->removeIf(
            [&](const CLXDriveModelPtr& row) { return row && row->historyID() == removed; });
    }
}
