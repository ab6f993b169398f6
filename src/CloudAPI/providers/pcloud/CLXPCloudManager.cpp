/*
 * Maps pCloud's replies onto the shared drive rows and reports each operation's result through the
 * base manager. Listings start at folder "0" with an empty accumulator and page "0". The base's
 * listing entries pass through a filter, so a ".DS_Store" entry never becomes a row.
 * createDriveEntity turns one metadata record into a row and is reused for a copy's result. Every
 * callback that touches the manager holds it only weakly, so a reply that arrives after the
 * manager is gone is dropped without a report.
 */
#include "CloudAPI/providers/pcloud/CLXPCloudManager.h"

#include "CloudAPI/providers/common/ProviderNames.h"
#include "CloudAPI/providers/pcloud/PCloudMetadata.h"
#include "CloudAPI/providers/pcloud/pCloud.h"
#include "core/TempHelper.h"
#include "core/VariantShape.h"
#include "hub/CLXCloudManager.h"

#include <QDateTime>

#include <spdlog/spdlog.h>

namespace {

using VariantShape::isMap;

// Compared exactly and case-sensitively, both in the listing filter and in the row mapping.
const QString kDSStore = QStringLiteral(".DS_Store");

// Gives an empty map for a null response or non-map content, so callers can read keys such as
// "metadata" without checking first; a missing key then reads as an invalid QVariant.
QVariantMap contentMap(const std::shared_ptr<DriveAPIResponse>& response)
{
    return response && isMap(response->content()) ? response->content().toMap() : QVariantMap();
}

} // namespace

// Null when the base drive is missing or is not a pCloud; every operation below then returns at
// once and reports nothing.
std::shared_ptr<pCloud> CLXPCloudManager::pcloudDrive() const
{
    return std::dynamic_pointer_cast<pCloud>(baseDrive());
}

QString CLXPCloudManager::dateForm2001DateSting(const QString& text) const
{
    // Reads an RFC 2822 date: in a UTC+2 zone, "Thu, 01 Jun 2017 15:30:00 +0000" becomes
    // "2017-06-01 17:30:00". Blank or unreadable text gives an empty string, and callers then
    // leave the row's date as it was.
    const QDateTime when = QDateTime::fromString(text.trimmed(), Qt::RFC2822Date);
    if (text.trimmed().isEmpty() || !when.isValid())
        return {};
    return when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// ---------------------------------------------------------------- listing

void CLXPCloudManager::loadData()
{
    readSqlite();
    // Folder id "0" is the root, listed with thumbnails loaded.
    recursiveDirectoryContentsDics(QStringLiteral("0"), true);
}

void CLXPCloudManager::recursiveDirectoryContentsDics(const QString& folder, bool isLoadThumImg)
{
    // Each call starts from a fresh accumulator and page "0", so rows from an earlier listing are
    // never mixed in.
    getListArray(std::make_shared<CLXDriveModelList>(), folder, QStringLiteral("0"), isLoadThumImg);
}

QVariantList CLXPCloudManager::listingEntries(const QVariantMap& page) const
{
    QVariantList entries;
    for (const QVariant& entry : CLXBaseManager::listingEntries(page)) {
        // An entry that is not a map has an empty name here and is kept.
        if (entry.toMap().value(QStringLiteral("name")).toString() != kDSStore)
            entries.append(entry);
    }
    return entries;
}

void CLXPCloudManager::createDriveEntity(const CLXDriveModelPtr& row, const QVariantMap& resDic)
{
    if (!row)
        return;
    const PCloudMetadata record = PCloudMetadata::fromJson(resDic);
    // A ".DS_Store" record still fills a row, but only with its name: no id, type, dates or
    // images.
    if (record.name == kDSStore) {
        row->setFileName(kDSStore);
        row->setDisplayName(kDSStore);
        return;
    }
    // The one id serves as both the item id and the docws id.
    row->setItemIDOrPath(record.id);
    row->setDocwsID(record.id);
    if (!record.path.isEmpty())
        row->setFilePath(record.path);
    // A date overwrites the row's only when it converts, so an unreadable date keeps the earlier
    // value.
    if (const QString created = dateForm2001DateSting(record.created); !created.isEmpty())
        row->setCreatedDateString(created);
    if (const QString modified = dateForm2001DateSting(record.modified); !modified.isEmpty())
        row->setLastModifiedDateString(modified);
    if (!record.name.isEmpty())
        row->setFileName(record.name);
    // A record without a size gets 0.
    row->setFileSize(record.size.value_or(0));
    if (record.isFolder) {
        row->setDisplayName(record.name);
        row->setIsFolder(true);
        row->setExtension(QStringLiteral("Folder"));
        row->setFileTypeEnum(FileTypeCode::Folder);
    } else {
        // For a file named "Report.PDF", the extension becomes "pdf", the display name "Report",
        // and the file type comes from "pdf". A folder keeps its full name and gets the fixed
        // extension "Folder".
        const QString extension = ProviderNames::pathExtension(record.name).toLower();
        row->setDisplayName(ProviderNames::deletingPathExtension(record.name));
        row->setExtension(extension);
        row->setFileTypeEnum(TempHelper::getFileFormatWithExtension(extension));
    }
    row->setIConimage(TempHelper::loadFileImage(row->fileTypeEnum()));
    row->setTransferImage(TempHelper::loadFileTransferImage(row->fileTypeEnum()));
    const auto drive = baseDrive();
    // With no drive, the row gets an empty drive type, and its cloud image is looked up for that
    // empty type.
    const QString type = drive ? drive->driveType() : QString();
    row->setDriveType(type);
    row->setCloudImage(TempHelper::getCloudRowImage(type));
    row->setFolderFileCountStr(QString());
}

// ---------------------------------------------------------------- account

void CLXPCloudManager::getAccount()
{
    const auto drive = pcloudDrive();
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->getAccount(
        QStringLiteral("0"),
        [weak](const std::shared_ptr<DriveAPIResponse>& response) {
            // The static cast holds because the weak pointer came from this very object.
            auto self = std::static_pointer_cast<CLXPCloudManager>(weak.lock());
            const auto drive = self ? self->pcloudDrive() : nullptr;
            // A reply without valid content ends here: nothing is set and no notification is
            // posted.
            if (!drive || !response || !response->content().isValid())
                return;
            const QVariantMap account = contentMap(response);
            // Each value is set only when its key is present, so a partial reply keeps the drive's
            // earlier values. "quota" is the total and "usedquota" the used space.
            if (account.contains(QStringLiteral("email")))
                drive->setDriveEmail(account.value(QStringLiteral("email")).toString());
            if (account.contains(QStringLiteral("quota")))
                drive->setTotalCapacity(account.value(QStringLiteral("quota")).toLongLong());
            if (account.contains(QStringLiteral("usedquota")))
                drive->setUsedCapacity(account.value(QStringLiteral("usedquota")).toLongLong());
            // The drive is both the sender and the posted object.
            self->nc().postNotification(CloudHubNotification::RefreshLoginCloud, drive.get(), {},
                                        QVariant::fromValue(std::static_pointer_cast<BaseDrive>(drive)));
        },
        [](const std::shared_ptr<DriveAPIResponse>& response) {
            // A failure is only logged; screens get no notification.
            spdlog::warn("pCloud account request failed: {}",
                         response ? response->content().toString().toStdString() : std::string());
        });
}

// ---------------------------------------------------------------- item operations

void CLXPCloudManager::reName(const QString& newName, const QVariantList& idOrPathArray,
                              const CLXDriveModelPtr& entity)
{
    // Runs even when the drive is missing and the method then returns.
    setOperateDimensions();
    const auto drive = pcloudDrive();
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->reName(
        newName, idOrPathArray,
        [weak, entity](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<CLXPCloudManager>(weak.lock());
            if (!self)
                return;
            // The entity's name, path and display name are overwritten from the reply's
            // "metadata"; a file's display name drops its extension.
            const PCloudMetadata renamed = PCloudMetadata::fromJson(contentMap(response).value(QStringLiteral("metadata")));
            if (entity) {
                entity->setFileName(renamed.name);
                entity->setFilePath(renamed.path);
                entity->setDisplayName(renamed.isFolder ? renamed.name
                                                        : ProviderNames::deletingPathExtension(renamed.name));
            }
            self->notifyLoadDriveComplete({DriveResultList::fromRow(entity)}, DriveEvent::Rename);
        },
        [weak, entity](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto self = std::static_pointer_cast<CLXPCloudManager>(weak.lock()))
                self->notifyLoadDriveDataFail({DriveResultList::fromRow(entity)}, DriveEvent::Rename);
        });
}

void CLXPCloudManager::createFolder(const QString& name, const QString& parent, const CLXDriveModelPtr& entity)
{
    setOperateDimensions();
    const auto drive = pcloudDrive();
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->createFolder(
        name, parent, false,
        [weak, entity](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<CLXPCloudManager>(weak.lock());
            if (!self)
                return;
            const PCloudMetadata folder = PCloudMetadata::fromJson(contentMap(response).value(QStringLiteral("metadata")));
            if (entity) {
                entity->setFileName(folder.name);
                entity->setDisplayName(folder.name);
                // The new folder's folderid becomes both of its ids, and it is tied to the current
                // drive's id.
                entity->setDocwsID(folder.folderid);
                entity->setItemIDOrPath(folder.folderid);
                entity->setFilePath(folder.path);
                entity->setIsFolder(true);
                if (const auto drive = self->baseDrive())
                    entity->setDriveID(drive->driveID());
                entity->setExtension(QStringLiteral("Folder"));
            }
            self->notifyLoadDriveComplete({DriveResultList::fromRow(entity)}, DriveEvent::NewFolder);
        },
        [weak, entity](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto self = std::static_pointer_cast<CLXPCloudManager>(weak.lock()))
                self->notifyLoadDriveDataFail({DriveResultList::fromRow(entity)}, DriveEvent::NewFolder);
        });
}

void CLXPCloudManager::moveToNewParent(const QString& target, const QVariantList& idOrPaths)
{
    setOperateDimensions();
    const auto drive = pcloudDrive();
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->moveToNewParentIDOrPath(
        target, idOrPaths,
        [weak](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<CLXPCloudManager>(weak.lock());
            // A reply that is not a map ends here with neither a completion nor a failure report.
            if (!self || !response || !isMap(response->content()))
                return;
            const QVariant metadata = contentMap(response).value(QStringLiteral("metadata"));
            QVariantList moved;
            // The id is read from "folderid" when "icon" is "folder" in any case, and from
            // "fileid" otherwise. Metadata without an "icon" still reports a completed move, but
            // with an empty list.
            if (isMap(metadata) && metadata.toMap().contains(QStringLiteral("icon"))) {
                const QVariantMap record = metadata.toMap();
                const bool folder = record.value(QStringLiteral("icon")).toString().toLower() == QLatin1String("folder");
                moved.append(PCloudMetadata::idText(record.value(folder ? QStringLiteral("folderid")
                                                                        : QStringLiteral("fileid"))));
            }
            self->notifyLoadDriveComplete(moved, DriveEvent::Move);
        },
        [weak](const std::shared_ptr<DriveAPIResponse>&) {
            // A failure is reported with an empty list, since the moved items are not known here.
            if (auto self = std::static_pointer_cast<CLXPCloudManager>(weak.lock()))
                self->notifyLoadDriveDataFail({}, DriveEvent::Move);
        });
}

void CLXPCloudManager::copyToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray)
{
    setOperateDimensions();
    const auto drive = pcloudDrive();
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->copyToNewParentIDOrPath(
        target, idOrPathArray,
        [weak](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<CLXPCloudManager>(weak.lock());
            if (!self || !response || !isMap(response->content()))
                return;
            const QVariant metadata = contentMap(response).value(QStringLiteral("metadata"));
            QVariantList copies;
            if (isMap(metadata)) {
                // The copy gets a new row from the same mapping as the listings, and its thumbnail
                // is queued before the row is reported.
                auto row = std::make_shared<CLXDriveModel>();
                self->createDriveEntity(row, metadata.toMap());
                self->queueThumbnail(row, 1);
                copies.append(DriveResultList::fromRow(row));
            }
            self->notifyLoadDriveComplete(copies, DriveEvent::Copy);
        },
        [weak](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto self = std::static_pointer_cast<CLXPCloudManager>(weak.lock()))
                self->notifyLoadDriveDataFail({}, DriveEvent::Copy);
        });
}
