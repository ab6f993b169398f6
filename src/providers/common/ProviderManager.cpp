/*
 * Forwards rename, folder creation, move, copy and folder lookup requests to the current base
 * drive and reports each outcome to the listeners. The operations share one pattern: fetch
 * baseDrive(), return silently when there is none, then start the drive call with success and
 * failure callbacks. The callbacks hold only a weak pointer, so a reply that arrives after the
 * manager is gone is dropped. Successful replies are parsed through contentMap() into an item,
 * written onto the caller's row, and sent out as a one-row result. The static helpers at the end
 * set a row's name, extension and type, and finishRowLook() derives its images and drive type.
 */
#include "providers/common/ProviderManager.h"

#include "CloudAPI/BaseDrive.h"
#include "providers/common/ProviderNames.h"
#include "core/TempHelper.h"
#include "core/VariantShape.h"
#include "hub/CLXCloudManager.h"

#include <spdlog/spdlog.h>

// A null response and content that is not a map both give an empty map, so every caller can parse
// failures and real replies the same way.
QVariantMap ProviderManager::contentMap(const std::shared_ptr<DriveAPIResponse>& response)
{
    return response && VariantShape::isMap(response->content()) ? response->content().toMap() : QVariantMap();
}

void ProviderManager::loadData()
{
    // The stored records are read before the recursive listing starts from folder id "0" with
    // thumbnails enabled.
    readSqlite();
    recursiveDirectoryContentsDics(QStringLiteral("0"), true);
}

void ProviderManager::recursiveDirectoryContentsDicsFor(const QString& folder, bool isLoadThumImg,
                                                        const std::weak_ptr<CLXDriveDelegate>& receiver)
{
    // A fresh empty list is the accumulator, so this listing never mixes with rows from another
    // one.
    getListArray(std::make_shared<CLXDriveModelList>(), folder, QStringLiteral("0"), isLoadThumImg, receiver);
}

void ProviderManager::reName(const QString& newName, const QVariantList& idOrPathArray,
                             const CLXDriveModelPtr& entity)
{
    setOperateDimensions();
    const auto drive = baseDrive();
    if (!drive)
        return;
    // Capturing a weak pointer keeps a pending request from extending the manager's lifetime.
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->reName(
        newName, idOrPathArray,
        [weak, entity](const std::shared_ptr<DriveAPIResponse>& response) {
            // weak_from_this() yields the base type, so the cast assumes the object really is a
            // ProviderManager.
            auto self = std::static_pointer_cast<ProviderManager>(weak.lock());
            if (!self)
                return;
            const auto renamed = self->renamedItem(contentMap(response));
            // A reply that cannot be parsed into an item is reported as a completed rename with no
            // rows, not as a failure.
            if (!renamed) {
                self->notifyLoadDriveComplete({}, DriveEvent::Rename);
                return;
            }
            // A null entity is allowed; the completion is still sent, wrapping the null row.
            if (entity) {
                entity->setFileName(renamed->name);
                entity->setFilePath(renamed->path);
                // The display name is built from the new name and the folder flag, rather than
                // copied raw.
                entity->setDisplayName(ProviderNames::displayName(renamed->name, renamed->isFolder));
            }
            self->notifyLoadDriveComplete({DriveResultList::fromRow(entity)}, DriveEvent::Rename);
        },
        [weak, entity](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto self = std::static_pointer_cast<ProviderManager>(weak.lock()))
                self->notifyLoadDriveDataFail({DriveResultList::fromRow(entity)}, DriveEvent::Rename);
        });
}

void ProviderManager::createFolder(const QString& name, const QString& parent, const CLXDriveModelPtr& entity)
{
    setOperateDimensions();
    const auto drive = baseDrive();
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->createFolder(
        name, parent, createFolderRenamesOnClash(),
        [weak, entity](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<ProviderManager>(weak.lock());
            if (!self)
                return;
            // The parsed folder is used as-is, so an empty reply leaves the row with empty name,
            // id and path.
            const ItemReply folder = self->createdFolder(contentMap(response));
            if (entity) {
                entity->setFileName(folder.name);
                entity->setDisplayName(folder.name);
                // The same id fills both the docws id and the id-or-path field.
                entity->setDocwsID(folder.id);
                entity->setItemIDOrPath(folder.id);
                entity->setFilePath(folder.path);
                if (const auto drive = self->baseDrive())
                    entity->setDriveID(drive->driveID());
                entity->setIsFolder(true);
                entity->setExtension(QStringLiteral("Folder"));
                // finishRowLook() picks icons by file type, so it must run after the type is set
                // to Folder.
                entity->setFileTypeEnum(FileTypeCode::Folder);
                // Its drive type too: paste, upload and the row's buttons find a folder by it.
                self->finishRowLook(entity);
            }
            self->notifyLoadDriveComplete({DriveResultList::fromRow(entity)}, DriveEvent::NewFolder);
        },
        [weak, entity](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto self = std::static_pointer_cast<ProviderManager>(weak.lock()))
                self->notifyLoadDriveDataFail({DriveResultList::fromRow(entity)}, DriveEvent::NewFolder);
        });
}

void ProviderManager::moveToNewParent(const QString& target, const QVariantList& idOrPaths)
{
    setOperateDimensions();
    const auto drive = baseDrive();
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->moveToNewParentIDOrPath(
        target, idOrPaths,
        [weak](const std::shared_ptr<DriveAPIResponse>& response) {
            if (auto self = std::static_pointer_cast<ProviderManager>(weak.lock()))
                self->reportRelocation(DriveEvent::Move, response);
        },
        [weak](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto self = std::static_pointer_cast<ProviderManager>(weak.lock()))
                self->notifyLoadDriveDataFail({}, DriveEvent::Move);
        });
}

void ProviderManager::copyToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray)
{
    setOperateDimensions();
    const auto drive = baseDrive();
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->copyToNewParentIDOrPath(
        target, idOrPathArray,
        [weak](const std::shared_ptr<DriveAPIResponse>& response) {
            if (auto self = std::static_pointer_cast<ProviderManager>(weak.lock()))
                self->reportRelocation(DriveEvent::Copy, response);
        },
        [weak](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto self = std::static_pointer_cast<ProviderManager>(weak.lock()))
                self->notifyLoadDriveDataFail({}, DriveEvent::Copy);
        });
}

void ProviderManager::getFolderInfo(const QString& itemID, bool isFolder)
{
    const auto drive = baseDrive();
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->getFolderInfo(
        itemID, isFolder,
        [weak](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<ProviderManager>(weak.lock());
            // Without a search delegate there is nobody to inform, so the reply is discarded.
            const auto receiver = self ? self->searchDelegete() : nullptr;
            if (!receiver)
                return;
            const QVariantMap record = contentMap(response);
            // An empty record counts as a failure only when emptyFolderInfoFails() says so;
            // otherwise a blank row is built and reported.
            if (record.isEmpty() && self->emptyFolderInfoFails()) {
                receiver->getFolderFail();
                return;
            }
            auto row = std::make_shared<CLXDriveModel>();
            self->loadSearchClickOneData(record, row);
            receiver->getFolderComplete({DriveResultList::fromRow(row)});
        },
        [weak](const std::shared_ptr<DriveAPIResponse>&) {
            // searchDelegete() is reachable on the base type, so this path needs no cast.
            auto self = weak.lock();
            if (const auto receiver = self ? self->searchDelegete() : nullptr)
                receiver->getFolderFail();
        });
}

void ProviderManager::setAccountName(const QString& name) const
{
    if (const auto drive = baseDrive()) {
        // The shown name combines the drive type with the account name, while the relName keeps
        // the account name unchanged.
        drive->setDisplayName(TempHelper::getCloudName(drive->driveType(), name));
        drive->setRelName(name);
    }
}

void ProviderManager::postRefreshLoginCloud() const
{
    // The drive is passed both as the sender and as the notification's value.
    if (const auto drive = baseDrive())
        nc().postNotification(CloudHubNotification::RefreshLoginCloud, drive.get(), {}, QVariant::fromValue(drive));
}

void ProviderManager::finishRowLook(const CLXDriveModelPtr& row) const
{
    row->setIConimage(TempHelper::loadFileImage(row->fileTypeEnum()));
    row->setTransferImage(TempHelper::loadFileTransferImage(row->fileTypeEnum()));
    const auto drive = baseDrive();
    // With no drive the row gets an empty drive type, and its cloud image is looked up for that
    // empty type.
    const QString type = drive ? drive->driveType() : QString();
    row->setDriveType(type);
    row->setCloudImage(TempHelper::getCloudRowImage(type));
}

void ProviderManager::logAccountFailure(const char* provider, const std::shared_ptr<DriveAPIResponse>& response)
{
    // A null response logs an empty message text rather than being skipped.
    spdlog::warn("{} account request failed: {}", provider,
                 response ? response->content().toString().toStdString() : std::string());
}

void ProviderManager::setFolderLook(const CLXDriveModelPtr& row, const QString& name, const QString& kindWord)
{
    row->setDisplayName(name);
    // For folders the given kind word takes the place of a file extension.
    row->setExtension(kindWord);
    row->setFileTypeEnum(FileTypeCode::Folder);
}

void ProviderManager::setFileLook(const CLXDriveModelPtr& row, const QString& name, const QString& extension)
{
    // The display name drops the extension, and the file type is derived from the extension alone,
    // so a wrong extension gives a wrong type.
    row->setDisplayName(ProviderNames::deletingPathExtension(name));
    row->setExtension(extension);
    row->setFileTypeEnum(TempHelper::getFileFormatWithExtension(extension));
}
