/*
 * Adapts the generic cloud manager to a Box drive, turning its JSON replies into the rows and
 * notifications the rest of the program expects. Each operation fetches the Box drive, issues the
 * request, and handles the reply in callbacks that hold the manager only weakly. Each callback
 * returns quietly once the manager is gone. Successful replies are parsed through BoxMetadata into
 * CLXDriveModel rows. The result is reported through notifyLoadDriveComplete,
 * notifyLoadDriveDataFail or the search delegate. Timestamps are cut down to a display form by
 * dateForm2001DateSting.
 */
#include "CloudAPI/providers/box/CLXBoxManager.h"

#include "CloudAPI/providers/box/Box.h"
#include "CloudAPI/providers/box/BoxMetadata.h"
#include "CloudAPI/providers/common/ProviderNames.h"
#include "core/TempHelper.h"
#include "core/VariantShape.h"
#include "hub/CLXCloudManager.h"

#include <spdlog/spdlog.h>

namespace {

using VariantShape::isMap;

// Gives an empty map for a missing response or for content that is not a JSON object. Callers can
// then parse the result without checking it first.
QVariantMap contentMap(const std::shared_ptr<DriveAPIResponse>& response)
{
    return response && isMap(response->content()) ? response->content().toMap() : QVariantMap();
}

} // namespace

// Null when there is no drive or the base drive is not a Box drive. Every operation below stops
// early in that case.
std::shared_ptr<Box> CLXBoxManager::box() const
{
    return std::dynamic_pointer_cast<Box>(baseDrive());
}

// Keeps the first 19 characters, which is the date and the seconds-resolution time of an ISO-8601
// stamp. Any fraction or offset is dropped and the 'T' separator becomes a space. Text shorter
// than 19 characters, including an empty one, gives "--".
QString CLXBoxManager::dateForm2001DateSting(const QString& text) const
{
    if (text.size() < 19)
        return QStringLiteral("--");
    QString clock = text.left(19);
    clock.replace(QLatin1Char('T'), QLatin1Char(' '));
    return clock;
}

// ---------------------------------------------------------------- listing

void CLXBoxManager::loadData()
{
    // The local database is read before the network listing starts from folder ID "0" with
    // thumbnails enabled.
    readSqlite();
    recursiveDirectoryContentsDics(QStringLiteral("0"), true);
}

void CLXBoxManager::recursiveDirectoryContentsDics(const QString& folder, bool isLoadThumImg)
{
    // Each call starts a fresh accumulator at page "0", so results from an earlier walk are never
    // mixed in.
    getListArray(std::make_shared<CLXDriveModelList>(), folder, QStringLiteral("0"), isLoadThumImg);
}

void CLXBoxManager::getListArray(const std::shared_ptr<CLXDriveModelList>& accumulator, const QString& folderID,
                                 const QString& pageIndex, bool isLoadThumImg)
{
    // Paging and accumulation are left entirely to the base class.
    CLXBaseManager::getListArray(accumulator, folderID, pageIndex, isLoadThumImg);
}

void CLXBoxManager::createDriveEntity(const CLXDriveModelPtr& row, const QVariantMap& resDic)
{
    if (!row)
        return;
    // Every field below comes from the parsed record. A null row is ignored above, so nothing is
    // parsed for it.
    const BoxMetadata record = BoxMetadata::fromJson(resDic);
    row->setDisplayName(ProviderNames::deletingPathExtension(record.name));
    row->setFileName(record.name);
    row->setItemIDOrPath(record.id);
    // An empty creation time shows "--". The modification time on the next line goes through the
    // same cut, which also yields "--" when it is short.
    row->setCreatedDateString(record.createdAt.isEmpty() ? QStringLiteral("--") : dateForm2001DateSting(record.createdAt));
    row->setLastModifiedDateString(dateForm2001DateSting(record.modifiedAt));
    // A missing size is stored as 0.
    row->setFileSize(record.size.value_or(0));
    row->setIsFolder(record.isFolder());
    if (record.isFolder()) {
        // Replaces the extension-stripped name set above: a folder always shows its full name.
        row->setDisplayName(record.name);
        // Folders get the literal extension "Folder" rather than one taken from the name.
        row->setExtension(QStringLiteral("Folder"));
        row->setFileTypeEnum(FileTypeCode::Folder);
    } else {
        const QString extension = ProviderNames::pathExtension(record.name);
        row->setExtension(extension);
        row->setFileTypeEnum(TempHelper::getFileFormatWithExtension(extension));
    }
    // Must follow the type code set in both branches above, because both images are picked from
    // it.
    row->setIConimage(TempHelper::loadFileImage(row->fileTypeEnum()));
    row->setTransferImage(TempHelper::loadFileTransferImage(row->fileTypeEnum()));
    const auto drive = baseDrive();
    // With no drive, the type is empty and the cloud image is looked up with an empty type.
    const QString type = drive ? drive->driveType() : QString();
    row->setDriveType(type);
    row->setCloudImage(TempHelper::getCloudRowImage(type));
    row->setFolderFileCountStr(QString());
}

// ---------------------------------------------------------------- account

void CLXBoxManager::getAccount()
{
    const auto drive = box();
    if (!drive)
        return;
    // Held weakly so a pending request does not keep the manager alive. The cast in each callback
    // restores this manager's own type from the base pointer.
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->getAccount(
        QStringLiteral("0"),
        [weak](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<CLXBoxManager>(weak.lock());
            const auto drive = self ? self->box() : nullptr;
            // Nothing is updated or posted when the manager or drive is gone, or when the reply is
            // not an object.
            if (!drive || !response || !isMap(response->content()))
                return;
            const QVariantMap account = contentMap(response);
            // Each field is changed only when the reply has its key. A partial reply therefore
            // leaves the other account values as they were.
            if (account.contains(QStringLiteral("name"))) {
                const QString name = account.value(QStringLiteral("name")).toString();
                // The display name is built from the drive type and account name, while relName
                // keeps the raw account name.
                drive->setDisplayName(TempHelper::getCloudName(drive->driveType(), name));
                drive->setRelName(name);
            }
            if (account.contains(QStringLiteral("login")))
                drive->setDriveEmail(account.value(QStringLiteral("login")).toString());
            if (account.contains(QStringLiteral("space_amount")))
                drive->setTotalCapacity(account.value(QStringLiteral("space_amount")).toLongLong());
            if (account.contains(QStringLiteral("space_used")))
                drive->setUsedCapacity(account.value(QStringLiteral("space_used")).toLongLong());
            // The drive is passed both as sender and as payload, wrapped as a BaseDrive pointer so
            // receivers need not know the Box type.
            self->nc().postNotification(CloudHubNotification::RefreshLoginCloud, drive.get(), {},
                                        QVariant::fromValue(std::static_pointer_cast<BaseDrive>(drive)));
        },
        [](const std::shared_ptr<DriveAPIResponse>& response) {
            // A failed account request is only logged. The drive keeps its old values and no
            // notification is posted.
            spdlog::warn("Box account request failed: {}",
                         response ? response->content().toString().toStdString() : std::string());
        });
}

// ---------------------------------------------------------------- item operations

void CLXBoxManager::reName(const QString& newName, const QVariantList& idOrPathArray, const CLXDriveModelPtr& entity)
{
    // Runs before the drive check, so it happens even when the request is never sent.
    setOperateDimensions();
    const auto drive = box();
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->reName(
        newName, idOrPathArray,
        [weak, entity](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<CLXBoxManager>(weak.lock());
            if (!self)
                return;
            // A reply that is not an object becomes an empty map, which is parsed the same way.
            const QVariantMap reply = contentMap(response);
            const BoxMetadata renamed = BoxMetadata::fromJson(reply);
            if (entity) {
                entity->setFileName(renamed.name);
                // The path comes from the reply's "path_display" member, not from BoxMetadata.
                entity->setFilePath(reply.value(QStringLiteral("path_display")).toString());
                entity->setDisplayName(renamed.isFolder() ? renamed.name
                                                          : ProviderNames::deletingPathExtension(renamed.name));
            }
            // Completion is reported with the entity as its only row, whether or not an entity was
            // given.
            self->notifyLoadDriveComplete({DriveResultList::fromRow(entity)}, DriveEvent::Rename);
        },
        [weak, entity](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto self = std::static_pointer_cast<CLXBoxManager>(weak.lock()))
                self->notifyLoadDriveDataFail({DriveResultList::fromRow(entity)}, DriveEvent::Rename);
        });
}

void CLXBoxManager::createFolder(const QString& name, const QString& parent, const CLXDriveModelPtr& entity)
{
    setOperateDimensions();
    const auto drive = box();
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->createFolder(
        name, parent, true,
        [weak, entity](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<CLXBoxManager>(weak.lock());
            if (!self)
                return;
            const QVariantMap reply = contentMap(response);
            const BoxMetadata folder = BoxMetadata::fromJson(reply);
            if (entity) {
                entity->setFileName(folder.name);
                entity->setDisplayName(folder.name);
                // The new folder's ID is written to both docwsID and itemIDOrPath, so later
                // operations can address it either way.
                entity->setDocwsID(folder.id);
                entity->setFilePath(reply.value(QStringLiteral("path_display")).toString());
                entity->setItemIDOrPath(folder.id);
                // The drive ID is set only while the drive still exists. Otherwise the entity
                // keeps whatever it had.
                if (const auto drive = self->baseDrive())
                    entity->setDriveID(drive->driveID());
                entity->setIsFolder(true);
                entity->setExtension(QStringLiteral("Folder"));
            }
            self->notifyLoadDriveComplete({DriveResultList::fromRow(entity)}, DriveEvent::NewFolder);
        },
        [weak, entity](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto self = std::static_pointer_cast<CLXBoxManager>(weak.lock()))
                self->notifyLoadDriveDataFail({DriveResultList::fromRow(entity)}, DriveEvent::NewFolder);
        });
}

void CLXBoxManager::moveToNewParent(const QString& target, const QVariantList& idOrPaths)
{
    setOperateDimensions();
    const auto drive = box();
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->moveToNewParentIDOrPath(
        target, idOrPaths,
        [weak](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<CLXBoxManager>(weak.lock());
            // A reply that is not an object ends here with neither a success nor a failure
            // notification.
            if (!self || !response || !isMap(response->content()))
                return;
            const BoxMetadata moved = BoxMetadata::fromJson(response->content());
            // The reply describes one item, so the list holds at most its ID. It is empty when
            // BoxMetadata finds the record invalid.
            self->notifyLoadDriveComplete(moved.isValid() ? QVariantList{moved.id} : QVariantList(), DriveEvent::Move);
        },
        [weak](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto self = std::static_pointer_cast<CLXBoxManager>(weak.lock()))
                self->notifyLoadDriveDataFail({}, DriveEvent::Move);
        });
}

void CLXBoxManager::copyToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray)
{
    setOperateDimensions();
    const auto drive = box();
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->copyToNewParentIDOrPath(
        target, idOrPathArray,
        [weak](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<CLXBoxManager>(weak.lock());
            if (!self || !response || !isMap(response->content()))
                return;
            // The copy gets a new row built by the same parsing the listing uses. The rows that
            // were copied are left untouched.
            auto row = std::make_shared<CLXDriveModel>();
            self->createDriveEntity(row, response->content().toMap());
            self->notifyLoadDriveComplete({DriveResultList::fromRow(row)}, DriveEvent::Copy);
        },
        [weak](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto self = std::static_pointer_cast<CLXBoxManager>(weak.lock()))
                self->notifyLoadDriveDataFail({}, DriveEvent::Copy);
        });
}

// ---------------------------------------------------------------- search parent walk

void CLXBoxManager::loadSearchClickOneData(const QVariantMap& record, const CLXDriveModelPtr& row)
{
    if (!row)
        return;
    const BoxMetadata item = BoxMetadata::fromJson(record);
    row->setCreatedDateString(dateForm2001DateSting(item.createdAt));
    row->setItemIDOrPath(item.id);
    row->setFileName(item.name);
    // The parent ID is written only when the record has a non-empty one. Otherwise the row keeps
    // any parent ID it already had.
    if (item.hasParent && !item.parentId.isEmpty())
        row->setParentID(item.parentId);
    if (const auto drive = baseDrive())
        row->setDriveID(drive->driveID());
    // True only when the parent's type is exactly "folder".
    row->setParentIsFolder(item.parentType == QLatin1String("folder"));
}

void CLXBoxManager::getFolderInfo(const QString& itemID, bool isFolder)
{
    const auto drive = box();
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->getFolderInfo(
        itemID, isFolder,
        [weak](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<CLXBoxManager>(weak.lock());
            if (!self)
                return;
            // Without a search delegate, the reply is dropped unparsed.
            const auto receiver = self->searchDelegete();
            if (!receiver)
                return;
            auto row = std::make_shared<CLXDriveModel>();
            // A reply that is not an object still produces a row, filled from an empty map.
            self->loadSearchClickOneData(contentMap(response), row);
            receiver->getFolderComplete({DriveResultList::fromRow(row)});
        },
        [weak](const std::shared_ptr<DriveAPIResponse>&) {
            auto self = std::static_pointer_cast<CLXBoxManager>(weak.lock());
            // The failure carries no details. It is skipped when the manager or its search
            // delegate is gone.
            if (const auto receiver = self ? self->searchDelegete() : nullptr)
                receiver->getFolderFail();
        });
}
