/*
 * Turns a linked Dropbox account into rows and notifications for the screens. Listing is handed to
 * the base manager's page walk, which calls back into createDriveEntity to map each Dropbox
 * metadata record onto a row. Account, rename, folder, move and copy requests go to the Dropbox
 * drive object. Their callbacks hold only a weak reference to the manager, so a reply that arrives
 * after the manager is gone is dropped. Each item operation first calls setOperateDimensions, then
 * reports through notifyLoadDriveComplete or notifyLoadDriveDataFail tagged with its DriveEvent.
 */
#include "CloudAPI/providers/dropbox/CLXDropBoxManager.h"

#include "CloudAPI/providers/ProviderTable.h"
#include "CloudAPI/providers/common/ProviderNames.h"
#include "CloudAPI/providers/dropbox/Dropbox.h"
#include "CloudAPI/providers/dropbox/DropboxMetadata.h"
#include "core/LocalizedText.h"
#include "core/TempHelper.h"
#include "core/UsageTracker.h"
#include "hub/CLXCloudManager.h"
#include "platform/Bundle.h"
#include "core/VariantShape.h"

#include <spdlog/spdlog.h>

namespace {

using VariantShape::isMap;

// Yields an empty map when the response is null or its content is not a map, so callers can look
// up keys without checking shape; a list body, for example, gives an empty map and every value()
// lookup on it returns an invalid QVariant.
QVariantMap contentMap(const std::shared_ptr<DriveAPIResponse>& response)
{
    return response && isMap(response->content()) ? response->content().toMap() : QVariantMap();
}

} // namespace

// Null when there is no base drive or it is not a Dropbox; every method below that needs it
// returns early on null without sending any notification.
std::shared_ptr<Dropbox> CLXDropBoxManager::dropbox() const
{
    return std::dynamic_pointer_cast<Dropbox>(baseDrive());
}

// ---------------------------------------------------------------- listing

void CLXDropBoxManager::loadData()
{
    // readSqlite runs before the walk starts; the walk begins at the root id "0" with thumbnails
    // requested.
    readSqlite();
    recursiveDirectoryContentsDics(QStringLiteral("0"), true);
}

void CLXDropBoxManager::recursiveDirectoryContentsDics(const QString& folder, bool isLoadThumImg)
{
    // Each walk gets a fresh accumulator, so rows from an earlier listing are never mixed in; "0"
    // asks for the first page.
    getListArray(std::make_shared<CLXDriveModelList>(), folder, QStringLiteral("0"), isLoadThumImg);
}

void CLXDropBoxManager::getListArray(const std::shared_ptr<CLXDriveModelList>& accumulator, const QString& folderID,
                                     const QString& pageIndex, bool isLoadThumImg)
{
    // Only forwards to the base class's paging; the Dropbox-specific part is the row mapping in
    // createDriveEntity.
    CLXBaseManager::getListArray(accumulator, folderID, pageIndex, isLoadThumImg);
}

void CLXDropBoxManager::createDriveEntity(const CLXDriveModelPtr& row, const QVariantMap& resDic)
{
    // A null row is ignored rather than filled.
    if (!row)
        return;
    const DropboxMetadata record = DropboxMetadata::fromJson(resDic);
    // The created date comes from the server-modified time and the last-modified date from the
    // client-modified time, both converted by dateForm2001DateSting.
    row->setCreatedDateString(dateForm2001DateSting(record.serverModified));
    row->setLastModifiedDateString(dateForm2001DateSting(record.clientModified));

    const QString name = record.name;
    const bool isFolder = record.isFolder();
    row->setFileName(name);
    if (isFolder) {
        row->setDisplayName(name);
        row->setExtension(LocalizedText(QStringLiteral("FileType_Folder")));
        row->setFileTypeEnum(FileTypeCode::Folder);
    } else {
        // The extension is lower-cased before it is stored and before it picks the file type code,
        // so "PDF" and "pdf" map to the same type and icons.
        const QString extension = ProviderNames::pathExtension(name).toLower();
        row->setDisplayName(ProviderNames::deletingPathExtension(name));
        row->setExtension(extension);
        row->setFileTypeEnum(TempHelper::getFileFormatWithExtension(extension));
    }
    // A record without a size, such as a folder's, is stored with size 0.
    row->setFileSize(record.size.value_or(0));
    // Shown like any file; its download fails at once with the reason.
    row->setIsDownloadable(record.isDownloadable);
    // The Dropbox item id, not its path, becomes itemIDOrPath; the display path goes to filePath.
    row->setItemIDOrPath(record.id);
    row->setFilePath(record.pathDisplay);
    // The folder flag is only set here, never cleared, so a file row keeps whatever value it
    // already had.
    if (isFolder)
        row->setIsFolder(true);
    // No file-system dates are taken from the record; both get the placeholder.
    row->setFileSystemCreatedDate(QStringLiteral("--"));
    row->setFileSystemLastDate(QStringLiteral("--"));
    // Icons depend on the type code set in the folder/file branch above, so these lines must stay
    // after it.
    row->setIConimage(TempHelper::loadFileImage(row->fileTypeEnum()));
    row->setTransferImage(TempHelper::loadFileTransferImage(row->fileTypeEnum()));
    const auto drive = baseDrive();
    // Without a base drive the drive type is empty, and the cloud image is looked up with that
    // empty type.
    const QString type = drive ? drive->driveType() : QString();
    row->setDriveType(type);
    row->setCloudImage(TempHelper::getCloudRowImage(type));
    row->setFolderFileCountStr(QString());
}

// ---------------------------------------------------------------- account

void CLXDropBoxManager::postRefreshLoginCloud(const std::shared_ptr<BaseDrive>& drive)
{
    // The drive is passed both as the notification's raw object pointer and as a shared_ptr
    // payload, so a listener can hold it.
    nc().postNotification(CloudHubNotification::RefreshLoginCloud, drive.get(), {},
                          QVariant::fromValue(drive));
}

void CLXDropBoxManager::getAccount()
{
    const auto drive = dropbox();
    if (!drive)
        return;
    // The weak reference keeps pending account requests from holding the manager alive.
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->getAccount(
        QStringLiteral("0"),
        [weak](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<CLXDropBoxManager>(weak.lock());
            const auto drive = self ? self->dropbox() : nullptr;
            if (!drive)
                return;
            const QVariantMap account = contentMap(response);
            // A refresh is posted for any valid reply, even one without "name"; names change only
            // when that key exists, e.g. {"name":{"display_name":"Team"}} sets relName to "Team"
            // and the display name from getCloudName.
            if (response && response->content().isValid()) {
                if (account.contains(QStringLiteral("name"))) {
                    const QString name =
                        account.value(QStringLiteral("name")).toMap().value(QStringLiteral("display_name")).toString();
                    drive->setDisplayName(TempHelper::getCloudName(drive->driveType(), name));
                    drive->setRelName(name);
                }
                self->postRefreshLoginCloud(drive);
            }
            // Space usage is requested after every successful account reply, valid content or not,
            // so a second refresh may follow the first.
            drive->getSpaceUsage(
                QStringLiteral("0"),
                [weak](const std::shared_ptr<DriveAPIResponse>& space) {
                    auto self = std::static_pointer_cast<CLXDropBoxManager>(weak.lock());
                    const auto drive = self ? self->dropbox() : nullptr;
                    if (!drive || !space || !space->content().isValid())
                        return;
                    const QVariantMap usage = contentMap(space);
                    // Total capacity is updated only when "allocation" is present; used capacity
                    // is always written and becomes 0 when "used" is missing.
                    if (usage.contains(QStringLiteral("allocation"))) {
                        drive->setTotalCapacity(usage.value(QStringLiteral("allocation"))
                                                    .toMap()
                                                    .value(QStringLiteral("allocated"))
                                                    .toLongLong());
                    }
                    drive->setUsedCapacity(usage.value(QStringLiteral("used")).toLongLong());
                    self->postRefreshLoginCloud(drive);
                },
                [](const std::shared_ptr<DriveAPIResponse>&) {});
        },
        [](const std::shared_ptr<DriveAPIResponse>& response) {
            // Only account failures are logged; a failed space request goes to the empty handler
            // above and is ignored.
            spdlog::warn("Dropbox account request failed: {}",
                         response ? response->content().toString().toStdString() : std::string());
        });
}

// ---------------------------------------------------------------- item operations

void CLXDropBoxManager::reName(const QString& newName, const QVariantList& idOrPathArray,
                               const CLXDriveModelPtr& entity)
{
    // Runs before the drive check, so it happens even when no Dropbox drive is linked.
    setOperateDimensions();
    const auto drive = dropbox();
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->reName(
        newName, idOrPathArray,
        [weak, entity](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<CLXDropBoxManager>(weak.lock());
            if (!self)
                return;
            const QVariantMap reply = contentMap(response);
            QVariantList list;
            // The row is updated only when the reply carries "metadata" and a row was passed;
            // otherwise Rename is still reported complete, with an empty list.
            if (reply.contains(QStringLiteral("metadata")) && entity) {
                const DropboxMetadata renamed = DropboxMetadata::fromReply(reply);
                entity->setFileName(renamed.name);
                entity->setFilePath(renamed.pathDisplay);
                // Folders show their full new name, files the name without its extension.
                entity->setDisplayName(renamed.isFolder() ? renamed.name
                                                          : ProviderNames::deletingPathExtension(renamed.name));
                list.append(DriveResultList::fromRow(entity));
            }
            self->notifyLoadDriveComplete(list, DriveEvent::Rename);
        },
        [weak, entity](const std::shared_ptr<DriveAPIResponse>&) {
            // On failure the row is reported as it was passed in.
            if (auto self = std::static_pointer_cast<CLXDropBoxManager>(weak.lock()))
                self->notifyLoadDriveDataFail({DriveResultList::fromRow(entity)}, DriveEvent::Rename);
        });
}

void CLXDropBoxManager::createFolder(const QString& name, const QString& parent, const CLXDriveModelPtr& entity)
{
    setOperateDimensions();
    const auto drive = dropbox();
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->createFolder(
        name, parent, true,
        [weak, entity](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<CLXDropBoxManager>(weak.lock());
            if (!self)
                return;
            const DropboxMetadata folder = DropboxMetadata::fromReply(contentMap(response));
            if (entity) {
                entity->setFileName(folder.name);
                entity->setDisplayName(folder.name);
                // The new folder's id is stored as both docwsID and itemIDOrPath.
                entity->setDocwsID(folder.id);
                entity->setItemIDOrPath(folder.id);
                entity->setFilePath(folder.pathDisplay);
                if (const auto drive = self->baseDrive())
                    entity->setDriveID(drive->driveID());
                entity->setIsFolder(true);
                // The extension is the plain text "Folder" here, not a LocalizedText lookup.
                entity->setExtension(QStringLiteral("Folder"));
            }
            self->notifyLoadDriveComplete({DriveResultList::fromRow(entity)}, DriveEvent::NewFolder);
        },
        [weak, entity](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto self = std::static_pointer_cast<CLXDropBoxManager>(weak.lock()))
                self->notifyLoadDriveDataFail({DriveResultList::fromRow(entity)}, DriveEvent::NewFolder);
        });
}

void CLXDropBoxManager::moveToNewParent(const QString& target, const QVariantList& idOrPaths)
{
    setOperateDimensions();
    const auto drive = dropbox();
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->moveToNewParentIDOrPath(
        target, idOrPaths,
        [weak](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<CLXDropBoxManager>(weak.lock());
            if (!self)
                return;
            QVariantList ids;
            // Only relocated records with a non-empty id are collected, so the Move notification
            // carries ids rather than rows.
            for (const DropboxMetadata& moved : DropboxMetadata::recordsOfRelocation(contentMap(response))) {
                if (!moved.id.isEmpty())
                    ids.append(moved.id);
            }
            self->notifyLoadDriveComplete(ids, DriveEvent::Move);
        },
        [weak](const std::shared_ptr<DriveAPIResponse>&) {
            // A failed move reports an empty list, naming no item.
            if (auto self = std::static_pointer_cast<CLXDropBoxManager>(weak.lock()))
                self->notifyLoadDriveDataFail({}, DriveEvent::Move);
        });
}

void CLXDropBoxManager::copyToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray)
{
    setOperateDimensions();
    const auto drive = dropbox();
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->copyToNewParentIDOrPath(
        target, idOrPathArray,
        [weak](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<CLXDropBoxManager>(weak.lock());
            if (!self)
                return;
            const QVariantMap reply = contentMap(response);
            CLXDriveModelList rows;
            // The reply is either a batch whose "entries" each wrap their own "metadata", or a
            // single result with one top-level "metadata"; an absent or empty entries list selects
            // the single form.
            const QVariantList entries = reply.value(QStringLiteral("entries")).toList();
            const QVariantList records = entries.isEmpty() ? QVariantList{reply.value(QStringLiteral("metadata"))}
                                                           : entries;
            for (const QVariant& record : records) {
                // Each copy gets a fresh row filled by createDriveEntity, so copied items carry
                // the same fields as listed ones.
                auto row = std::make_shared<CLXDriveModel>();
                const QVariant metadata = entries.isEmpty() ? record : record.toMap().value(QStringLiteral("metadata"));
                self->createDriveEntity(row, metadata.toMap());
                rows.append(row);
            }
            self->notifyLoadDriveComplete(DriveResultList::fromRows(rows), DriveEvent::Copy);
        },
        [weak](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto self = std::static_pointer_cast<CLXDropBoxManager>(weak.lock()))
                self->notifyLoadDriveDataFail({}, DriveEvent::Copy);
        });
}
