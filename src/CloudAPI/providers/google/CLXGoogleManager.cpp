/*
 * Links the Google drive to the manager layer. Each public method asks the drive for one
 * operation, and the callbacks turn the reply map into CLXDriveModel rows or account fields. The
 * results then go to the search delegate, the notification center, or the manager's complete and
 * fail notices. Callbacks hold the manager only weakly, so a reply that arrives after the manager
 * is gone does nothing. Reply maps are read through GoogleDriveMetadata or directly, with
 * contentMap giving an empty map in place of a missing or non-map reply.
 */
#include "CloudAPI/providers/google/CLXGoogleManager.h"

#include "CloudAPI/providers/ProviderTable.h"
#include "CloudAPI/providers/common/ProviderNames.h"
#include "CloudAPI/providers/google/GoogleDrive.h"
#include "CloudAPI/providers/google/GoogleDriveMetadata.h"
#include "core/LocalizedText.h"
#include "core/TempHelper.h"
#include "core/UsageTracker.h"
#include "core/VariantShape.h"
#include "hub/CLXCloudManager.h"

#include <spdlog/spdlog.h>

namespace {

using VariantShape::isMap;

// Gives an empty map for a null response or non-map content, so callers read empty values instead
// of failing.
QVariantMap contentMap(const std::shared_ptr<DriveAPIResponse>& response)
{
    return response && isMap(response->content()) ? response->content().toMap() : QVariantMap();
}

} // namespace

std::shared_ptr<GoogleDrive> CLXGoogleManager::googleDrive() const
{
    // Null when there is no base drive or it is not a GoogleDrive; every operation below returns
    // early on null.
    return std::dynamic_pointer_cast<GoogleDrive>(baseDrive());
}

void CLXGoogleManager::loadData()
{
    // Reads the local store first, then starts the listing of the root "0" with thumbnails.
    readSqlite();
    recursiveDirectoryContentsDics(QStringLiteral("0"), true);
}

void CLXGoogleManager::recursiveDirectoryContentsDics(const QString& folder, bool isLoadThumImg)
{
    // A fresh empty list collects the rows, and page "0" asks for the first page.
    getListArray(std::make_shared<CLXDriveModelList>(), folder, QStringLiteral("0"), isLoadThumImg);
}

void CLXGoogleManager::createDriveEntity(const CLXDriveModelPtr& row, const QVariantMap& resDic)
{
    if (!row)
        return;
    const GoogleDriveMetadata record = GoogleDriveMetadata::fromJson(resDic);
    row->setMimeType(record.mimeType);
    if (!record.webViewLink.isEmpty())
        row->setFileLoadURL(record.webViewLink);
    if (!record.thumbnailLink.isEmpty())
        row->setThumbnailURL(record.thumbnailLink);
    // Only the first parent is kept as the parent path.
    if (!record.parents.isEmpty())
        row->setParentPath(record.firstParent());
    row->setLastModifiedDateString(dateForm2001DateSting(record.modifiedTime));
    // The created time lets a date-filtered search keep the hit.
    if (!record.createdTime.isEmpty())
        row->setCreatedDateString(dateForm2001DateSting(record.createdTime));
    row->setFileName(record.name);
    // Folders by their type: "folder" anywhere in it.
    const bool isFolder = record.mimeType.contains(QLatin1String("folder"));
    // A missing size is stored as 0.
    row->setFileSize(record.size.value_or(0));
    // The Google id serves as both the item id or path and the docws id.
    row->setItemIDOrPath(record.id);
    row->setDocwsID(record.id);
    row->setIsTrashed(record.trashed);
    row->setIsFolder(isFolder);
    // A folder keeps its full name and the localized folder label. For a file, "Report.PDF" gets
    // display name "Report", extension "pdf", and a type derived from that extension.
    if (isFolder) {
        row->setDisplayName(record.name);
        row->setExtension(LocalizedText(QStringLiteral("FileType_Folder")));
        row->setFileTypeEnum(FileTypeCode::Folder);
    } else {
        const QString extension = ProviderNames::pathExtension(record.name).toLower();
        row->setDisplayName(ProviderNames::deletingPathExtension(record.name));
        row->setExtension(extension);
        row->setFileTypeEnum(TempHelper::getFileFormatWithExtension(extension));
    }
    // Both images depend on fileTypeEnum, so they must come after the branch above has set it.
    row->setIConimage(TempHelper::loadFileImage(row->fileTypeEnum()));
    row->setTransferImage(TempHelper::loadFileTransferImage(row->fileTypeEnum()));
    const auto drive = baseDrive();
    // With no drive, the type and cloud image are derived from an empty string.
    const QString type = drive ? drive->driveType() : QString();
    row->setDriveType(type);
    row->setCloudImage(TempHelper::getCloudRowImage(type));
    row->setFolderFileCountStr(QString());
}

void CLXGoogleManager::loadSearchClickOneData(const QVariantMap& record, const CLXDriveModelPtr& row)
{
    if (!row)
        return;
    const GoogleDriveMetadata parsed = GoogleDriveMetadata::fromJson(record);
    row->setCreatedDateString(dateForm2001DateSting(parsed.createdTime));
    row->setItemIDOrPath(parsed.id);
    row->setFileName(parsed.name);
    // Unlike createDriveEntity, the first parent is stored as the parent ID, not the parent path.
    if (!parsed.parents.isEmpty())
        row->setParentID(parsed.firstParent());
    if (const auto drive = baseDrive())
        row->setDriveID(drive->driveID());
}

void CLXGoogleManager::getFolderInfo(const QString& itemID, bool isFolder)
{
    const auto drive = googleDrive();
    if (!drive)
        return;
    // A weak pointer, so a pending request does not keep the manager alive.
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->getFolderInfo(
        itemID, isFolder,
        [weak](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<CLXGoogleManager>(weak.lock());
            if (!self)
                return;
            auto row = std::make_shared<CLXDriveModel>();
            // A null or non-map reply still delivers a row to the delegate, with empty fields.
            self->loadSearchClickOneData(contentMap(response), row);
            if (auto target = self->searchDelegete())
                target->getFolderComplete({DriveResultList::fromRow(row)});
        },
        [weak](const std::shared_ptr<DriveAPIResponse>&) {
            auto self = std::static_pointer_cast<CLXGoogleManager>(weak.lock());
            // Without a live manager or a delegate, the failure is dropped.
            if (auto target = self ? self->searchDelegete() : nullptr)
                target->getFolderFail();
        });
}

void CLXGoogleManager::getAccount()
{
    const auto drive = googleDrive();
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->getAccount(
        QStringLiteral("0"),
        [weak](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<CLXGoogleManager>(weak.lock());
            const auto drive = self ? self->googleDrive() : nullptr;
            // An empty or invalid reply leaves the account unchanged and posts nothing.
            if (!drive || !response || !response->content().isValid())
                return;
            const QVariantMap account = contentMap(response);
            if (account.contains(QStringLiteral("user"))) {
                const QVariantMap user = account.value(QStringLiteral("user")).toMap();
                if (user.contains(QStringLiteral("displayName"))) {
                    const QString name = user.value(QStringLiteral("displayName")).toString();
                    // The display name goes through getCloudName; the real name is stored as it
                    // came.
                    drive->setDisplayName(TempHelper::getCloudName(drive->driveType(), name));
                    drive->setRelName(name);
                }
                if (user.contains(QStringLiteral("emailAddress")))
                    drive->setDriveEmail(user.value(QStringLiteral("emailAddress")).toString());
            }
            // Each quota is set only when its key is present; a missing key keeps the previous
            // value.
            if (account.contains(QStringLiteral("quotaBytesTotal")))
                drive->setTotalCapacity(account.value(QStringLiteral("quotaBytesTotal")).toLongLong());
            if (account.contains(QStringLiteral("quotaBytesUsed")))
                drive->setUsedCapacity(account.value(QStringLiteral("quotaBytesUsed")).toLongLong());
            // Posted after every valid reply, even one that carried none of the fields above.
            self->nc().postNotification(CloudHubNotification::RefreshLoginCloud, drive.get(), {},
                                        QVariant::fromValue(std::static_pointer_cast<BaseDrive>(drive)));
        },
        [](const std::shared_ptr<DriveAPIResponse>& response) {
            // A failure is only logged; no notification is posted.
            spdlog::warn("Google Drive account request failed: {}",
                         response ? response->content().toString().toStdString() : std::string());
        });
}

void CLXGoogleManager::reName(const QString& newName, const QVariantList& idOrPathArray,
                              const CLXDriveModelPtr& entity)
{
    // Runs before the drive check, so it happens even when the call then returns without a
    // request.
    setOperateDimensions();
    const auto drive = googleDrive();
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->reName(
        newName, idOrPathArray,
        [weak, entity](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<CLXGoogleManager>(weak.lock());
            if (!self)
                return;
            const QVariantMap reply = contentMap(response);
            if (entity) {
                const QString name = reply.value(QStringLiteral("name")).toString();
                // Without a mimeType, or with one containing "folder", the whole name is shown;
                // otherwise "a.txt" shows as "a".
                const bool folderLike = !reply.contains(QStringLiteral("mimeType")) ||
                                        reply.value(QStringLiteral("mimeType")).toString().contains(QLatin1String("folder"));
                entity->setDisplayName(folderLike ? name : ProviderNames::deletingPathExtension(name));
                entity->setFileName(name);
                // Empty when the reply has no "path_display".
                entity->setFilePath(reply.value(QStringLiteral("path_display")).toString());
            }
            self->notifyLoadDriveComplete({DriveResultList::fromRow(entity)}, DriveEvent::Rename);
        },
        [weak, entity](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto self = std::static_pointer_cast<CLXGoogleManager>(weak.lock()))
                self->notifyLoadDriveDataFail({DriveResultList::fromRow(entity)}, DriveEvent::Rename);
        });
}

void CLXGoogleManager::createFolder(const QString& name, const QString& parent, const CLXDriveModelPtr& entity)
{
    setOperateDimensions();
    const auto drive = googleDrive();
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    // The rename flag is always passed as true here.
    drive->createFolder(
        name, parent, true,
        [weak, entity](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<CLXGoogleManager>(weak.lock());
            if (!self)
                return;
            const GoogleDriveMetadata folder = GoogleDriveMetadata::fromJson(contentMap(response));
            if (entity) {
                entity->setFileName(folder.name);
                entity->setDisplayName(folder.name);
                entity->setDocwsID(folder.id);
                entity->setItemIDOrPath(folder.id);
                entity->setIsFolder(true);
                if (const auto drive = self->baseDrive())
                    entity->setDriveID(drive->driveID());
                // A fixed "Folder" text, not the localized label that createDriveEntity uses.
                entity->setExtension(QStringLiteral("Folder"));
            }
            self->notifyLoadDriveComplete({DriveResultList::fromRow(entity)}, DriveEvent::NewFolder);
        },
        [weak, entity](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto self = std::static_pointer_cast<CLXGoogleManager>(weak.lock()))
                self->notifyLoadDriveDataFail({DriveResultList::fromRow(entity)}, DriveEvent::NewFolder);
        });
}

void CLXGoogleManager::reportRelocation(const std::shared_ptr<DriveAPIResponse>& response, DriveEvent event)
{
    // A null or non-map reply reports nothing at all, neither completion nor failure.
    if (!response || !isMap(response->content()))
        return;
    const QString id = contentMap(response).value(QStringLiteral("id")).toString();
    // An empty id reports an empty list; otherwise the list holds that one id.
    notifyLoadDriveComplete(id.isEmpty() ? QVariantList() : QVariantList{id}, event);
}

void CLXGoogleManager::moveToNewParent(const QString& target, const QVariantList& idOrPaths)
{
    setOperateDimensions();
    const auto drive = googleDrive();
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->moveToNewParentIDOrPath(
        target, idOrPaths,
        [weak](const std::shared_ptr<DriveAPIResponse>& response) {
            if (auto self = std::static_pointer_cast<CLXGoogleManager>(weak.lock()))
                self->reportRelocation(response, DriveEvent::Move);
        },
        [weak](const std::shared_ptr<DriveAPIResponse>&) {
            // A failure reports an empty list for the Move event.
            if (auto self = std::static_pointer_cast<CLXGoogleManager>(weak.lock()))
                self->notifyLoadDriveDataFail({}, DriveEvent::Move);
        });
}

void CLXGoogleManager::copyToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray)
{
    setOperateDimensions();
    const auto drive = googleDrive();
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->copyToNewParentIDOrPath(
        target, idOrPathArray,
        [weak](const std::shared_ptr<DriveAPIResponse>& response) {
            if (auto self = std::static_pointer_cast<CLXGoogleManager>(weak.lock()))
                self->reportRelocation(response, DriveEvent::Copy);
        },
        [weak](const std::shared_ptr<DriveAPIResponse>&) {
            // As with a move, a failed copy reports an empty list.
            if (auto self = std::static_pointer_cast<CLXGoogleManager>(weak.lock()))
                self->notifyLoadDriveDataFail({}, DriveEvent::Copy);
        });
}
