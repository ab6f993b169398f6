/*
 * Connects a linked OneDrive account to the screens. Listings run through the base class's paged
 * walk into rows that createDriveEntity fills; getAccount copies the owner's names and the quota
 * onto the drive and posts RefreshLoginCloud. Rename, new folder, move and copy each report
 * completion or failure under their DriveEvent, and getFolderInfo serves one step of the search
 * manager's parent walk by turning the reply into a row for the search delegate. Every reply
 * handler holds the manager weakly and drops the reply once the manager is gone. Each request
 * method returns without any report when no OneDrive drive is attached.
 */
#include "CloudAPI/providers/onedrive/CLXOneDriveManager.h"

#include "CloudAPI/providers/ProviderTable.h"
#include "CloudAPI/providers/common/ProviderNames.h"
#include "CloudAPI/providers/onedrive/OneDrive.h"
#include "CloudAPI/providers/onedrive/OneDriveMetadata.h"
#include "core/LocalizedText.h"
#include "core/TempHelper.h"
#include "core/UsageTracker.h"
#include "core/VariantShape.h"
#include "hub/CLXCloudManager.h"

#include <spdlog/spdlog.h>

namespace {

using VariantShape::isMap;

QVariantMap contentMap(const std::shared_ptr<DriveAPIResponse>& response)
{
    // Returns an empty map for a null response or non-map content, so callers can read fields
    // without checking the shape first.
    return response && isMap(response->content()) ? response->content().toMap() : QVariantMap();
}

// The folder that holds the item, from its "parentReference".
QString folderPathOf(const OneDriveMetadata& record)
{
    // Without a parentReference the path is empty.
    if (!record.hasParentReference)
        return {};
    // When a parent name is present it replaces the last component of parentPath. Example:
    // "/drive/root:/A/B" with name "C" gives "/drive/root:/A/C". Otherwise parentPath is used as
    // given.
    if (record.parentName)
        return ProviderNames::appendingPathComponent(ProviderNames::deletingLastPathComponent(record.parentPath),
                                                     *record.parentName);
    return record.parentPath;
}

} // namespace

std::shared_ptr<OneDrive> CLXOneDriveManager::oneDrive() const
{
    // The dynamic cast gives null when the attached drive is not a OneDrive, and every method
    // treats that as having no drive.
    return std::dynamic_pointer_cast<OneDrive>(baseDrive());
}

// ---------------------------------------------------------------- listing

void CLXOneDriveManager::loadData()
{
    // Cached rows are read before the listing for folder "0" is requested with thumbnails loaded.
    readSqlite();
    recursiveDirectoryContentsDics(QStringLiteral("0"), true);
}

void CLXOneDriveManager::recursiveDirectoryContentsDics(const QString& folder, bool isLoadThumImg)
{
    // Each walk starts with a fresh accumulator and page index "0", so no rows carry over from an
    // earlier walk.
    getListArray(std::make_shared<CLXDriveModelList>(), folder, QStringLiteral("0"), isLoadThumImg);
}

void CLXOneDriveManager::getListArray(const std::shared_ptr<CLXDriveModelList>& accumulator, const QString& folderID,
                                      const QString& pageIndex, bool isLoadThumImg)
{
    CLXBaseManager::getListArray(accumulator, folderID, pageIndex, isLoadThumImg);
}

void CLXOneDriveManager::createDriveEntity(const CLXDriveModelPtr& row, const QVariantMap& resDic)
{
    if (!row)
        return;
    const OneDriveMetadata record = OneDriveMetadata::fromJson(resDic);
    row->setFilePath(folderPathOf(record));
    // A missing created date shows as "--". The modified date is converted even when it is empty,
    // and a missing size becomes 0.
    row->setCreatedDateString(record.createdDateTime.isEmpty() ? QStringLiteral("--")
                                                               : dateForm2001DateSting(record.createdDateTime));
    row->setLastModifiedDateString(dateForm2001DateSting(record.lastModifiedDateTime));
    row->setFileName(record.name);
    row->setFileSize(record.size.value_or(0));
    row->setItemIDOrPath(record.id);
    // Folders show their full name and their child count, which is 0 when absent. Files drop the
    // extension from the display name, and the lowercased extension picks the type. Example:
    // "Photo.JPG" shows "Photo", keeps extension "JPG" and is typed as "jpg".
    if (record.isFolder) {
        row->setIsFolder(true);
        row->setFolderFileCountStr(QString::number(record.childCount.value_or(0)));
        row->setDisplayName(record.name);
        row->setExtension(LocalizedText(QStringLiteral("FileType_Folder")));
        row->setFileTypeEnum(FileTypeCode::Folder);
    } else {
        const QString extension = ProviderNames::pathExtension(record.name);
        row->setDisplayName(ProviderNames::deletingPathExtension(record.name));
        row->setExtension(extension);
        row->setFileTypeEnum(TempHelper::getFileFormatWithExtension(extension.toLower()));
    }
    // Both icons come from fileTypeEnum, so they must be set after the folder or file branch
    // above.
    row->setIConimage(TempHelper::loadFileImage(row->fileTypeEnum()));
    row->setTransferImage(TempHelper::loadFileTransferImage(row->fileTypeEnum()));
    const auto drive = baseDrive();
    // With no drive attached, the row gets an empty drive type and the cloud image for that empty
    // type.
    const QString type = drive ? drive->driveType() : QString();
    row->setDriveType(type);
    row->setCloudImage(TempHelper::getCloudRowImage(type));
}

// ---------------------------------------------------------------- account

void CLXOneDriveManager::getAccount()
{
    const auto drive = oneDrive();
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->getAccount(
        QStringLiteral("0"),
        [weak](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<CLXOneDriveManager>(weak.lock());
            const auto drive = self ? self->oneDrive() : nullptr;
            // A missing drive, response or content ends the handler without any notification.
            if (!drive || !response || !response->content().isValid())
                return;
            const QVariantMap account = contentMap(response);
            const QVariant owner = account.value(QStringLiteral("owner"));
            // Names are set only when owner.user exists. The display name goes through
            // getCloudName with the drive type, while relName keeps the raw name.
            if (isMap(owner) && owner.toMap().contains(QStringLiteral("user"))) {
                const QString name =
                    owner.toMap().value(QStringLiteral("user")).toMap().value(QStringLiteral("displayName")).toString();
                drive->setDisplayName(TempHelper::getCloudName(drive->driveType(), name));
                drive->setRelName(name);
            }
            const QVariant quota = account.value(QStringLiteral("quota"));
            // A missing "used" or "total" key reads as 0.
            if (isMap(quota)) {
                drive->setUsedCapacity(quota.toMap().value(QStringLiteral("used")).toLongLong());
                drive->setTotalCapacity(quota.toMap().value(QStringLiteral("total")).toLongLong());
            }
            // The notification goes out whenever the content is valid, even if neither owner nor
            // quota was present.
            self->nc().postNotification(CloudHubNotification::RefreshLoginCloud, drive.get(), {},
                                        QVariant::fromValue(std::static_pointer_cast<BaseDrive>(drive)));
        },
        [](const std::shared_ptr<DriveAPIResponse>& response) {
            // A failure is only logged; no notification is posted.
            spdlog::warn("OneDrive account request failed: {}",
                         response ? response->content().toString().toStdString() : std::string());
        });
}

// ---------------------------------------------------------------- item operations

void CLXOneDriveManager::reName(const QString& newName, const QVariantList& idOrPathArray,
                                const CLXDriveModelPtr& entity)
{
    // The operate dimensions are set before the drive check, so they change even when no request
    // is sent.
    setOperateDimensions();
    const auto drive = oneDrive();
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->reName(
        newName, idOrPathArray,
        [weak, entity](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<CLXOneDriveManager>(weak.lock());
            if (!self)
                return;
            const QVariantMap reply = contentMap(response);
            const OneDriveMetadata renamed = OneDriveMetadata::fromJson(reply);
            if (entity) {
                entity->setFileName(renamed.name);
                // path_display is preferred. Otherwise the parent path from parentReference is
                // used, and when neither exists the path is empty.
                QString path = reply.value(QStringLiteral("path_display")).toString();
                if (path.isEmpty() && renamed.hasParentReference)
                    path = renamed.parentPath;
                entity->setFilePath(path);
                entity->setDisplayName(renamed.isFolder ? renamed.name
                                                        : ProviderNames::deletingPathExtension(renamed.name));
            }
            // The same entity is reported whether or not it was updated above.
            self->notifyLoadDriveComplete({DriveResultList::fromRow(entity)}, DriveEvent::Rename);
        },
        [weak, entity](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto self = std::static_pointer_cast<CLXOneDriveManager>(weak.lock()))
                self->notifyLoadDriveDataFail({DriveResultList::fromRow(entity)}, DriveEvent::Rename);
        });
}

void CLXOneDriveManager::createFolder(const QString& name, const QString& parent, const CLXDriveModelPtr& entity)
{
    setOperateDimensions();
    const auto drive = oneDrive();
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->createFolder(
        name, parent, true,
        [weak, entity](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<CLXOneDriveManager>(weak.lock());
            if (!self)
                return;
            const QVariantMap reply = contentMap(response);
            const OneDriveMetadata folder = OneDriveMetadata::fromJson(reply);
            if (entity) {
                entity->setFileName(folder.name);
                entity->setDisplayName(folder.name);
                // The new id goes into both the docws id and the item id. The extension is the
                // literal "Folder", not the localized label that createDriveEntity uses.
                entity->setDocwsID(folder.id);
                QString path = reply.value(QStringLiteral("path_display")).toString();
                if (path.isEmpty() && folder.hasParentReference)
                    path = folder.parentPath;
                entity->setFilePath(path);
                entity->setItemIDOrPath(folder.id);
                if (const auto drive = self->baseDrive())
                    entity->setDriveID(drive->driveID());
                entity->setIsFolder(true);
                entity->setExtension(QStringLiteral("Folder"));
            }
            self->notifyLoadDriveComplete({DriveResultList::fromRow(entity)}, DriveEvent::NewFolder);
        },
        [weak, entity](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto self = std::static_pointer_cast<CLXOneDriveManager>(weak.lock()))
                self->notifyLoadDriveDataFail({DriveResultList::fromRow(entity)}, DriveEvent::NewFolder);
        });
}

void CLXOneDriveManager::moveToNewParent(const QString& target, const QVariantList& idOrPaths)
{
    setOperateDimensions();
    const auto drive = oneDrive();
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->moveToNewParentIDOrPath(
        target, idOrPaths,
        [weak](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<CLXOneDriveManager>(weak.lock());
            // A missing or non-object reply is dropped with no report. A parsed record that fails
            // isValid reports a Move failure with an empty list.
            if (!self || !response || !isMap(response->content()))
                return;
            const OneDriveMetadata moved = OneDriveMetadata::fromJson(response->content());
            if (moved.isValid())
                self->notifyLoadDriveComplete({moved.id}, DriveEvent::Move);
            else
                self->notifyLoadDriveDataFail({}, DriveEvent::Move);
        },
        [weak](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto self = std::static_pointer_cast<CLXOneDriveManager>(weak.lock()))
                self->notifyLoadDriveDataFail({}, DriveEvent::Move);
        });
}

void CLXOneDriveManager::copyToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray)
{
    setOperateDimensions();
    const auto drive = oneDrive();
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->copyToNewParentIDOrPath(
        target, idOrPathArray,
        [weak](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<CLXOneDriveManager>(weak.lock());
            if (!self)
                return;
            const OneDriveMetadata copied = OneDriveMetadata::fromJson(response ? response->content() : QVariant());
            // Unlike move, a missing or non-object reply still reports Copy completion, with an
            // empty id list when the record is not valid.
            self->notifyLoadDriveComplete(copied.isValid() ? QVariantList{copied.id} : QVariantList(), DriveEvent::Copy);
        },
        [weak](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto self = std::static_pointer_cast<CLXOneDriveManager>(weak.lock()))
                self->notifyLoadDriveDataFail({}, DriveEvent::Copy);
        });
}

// ---------------------------------------------------------------- search parent walk

void CLXOneDriveManager::loadSearchClickOneData(const QVariantMap& record, const CLXDriveModelPtr& row)
{
    if (!row)
        return;
    const OneDriveMetadata item = OneDriveMetadata::fromJson(record);
    // Fills only the created date, id, name, parent id and drive id. An empty parentId leaves the
    // row's parent unset.
    row->setCreatedDateString(dateForm2001DateSting(item.createdDateTime));
    row->setItemIDOrPath(item.id);
    row->setFileName(item.name);
    if (!item.parentId.isEmpty())
        row->setParentID(item.parentId);
    if (const auto drive = baseDrive())
        row->setDriveID(drive->driveID());
}

void CLXOneDriveManager::getFolderInfo(const QString& itemID, bool isFolder)
{
    const auto drive = oneDrive();
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->getFolderInfo(
        itemID, isFolder,
        [weak](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<CLXOneDriveManager>(weak.lock());
            if (!self)
                return;
            // With no search delegate there is nothing to report to. An empty record, including a
            // reply that is not an object, ends the walk with getFolderFail.
            const auto receiver = self->searchDelegete();
            const QVariantMap record = contentMap(response);
            if (!receiver)
                return;
            if (record.isEmpty()) {
                receiver->getFolderFail();
                return;
            }
            // Each step gets a new row, handed over as a one-item list.
            auto row = std::make_shared<CLXDriveModel>();
            self->loadSearchClickOneData(record, row);
            receiver->getFolderComplete({DriveResultList::fromRow(row)});
        },
        [weak](const std::shared_ptr<DriveAPIResponse>&) {
            auto self = std::static_pointer_cast<CLXOneDriveManager>(weak.lock());
            // Failure reaches the delegate only while both the manager and its search delegate
            // still exist.
            if (const auto receiver = self ? self->searchDelegete() : nullptr)
                receiver->getFolderFail();
        });
}
