#include "CloudAPI/providers/dropbox/CLXDropBoxManager.h"

#include "CloudAPI/providers/ProviderTable.h"
#include "CloudAPI/providers/common/ProviderNames.h"
#include "CloudAPI/providers/dropbox/Dropbox.h"
#include "core/LocalizedText.h"
#include "core/TempHelper.h"
#include "core/UsageTracker.h"
#include "hub/CLXCloudManager.h"
#include "platform/Bundle.h"
#include "core/VariantShape.h"

#include <spdlog/spdlog.h>

namespace {

using VariantShape::isMap;

QVariantMap contentMap(const std::shared_ptr<DriveAPIResponse>& response)
{
    return response && isMap(response->content()) ? response->content().toMap() : QVariantMap();
}

} // namespace

std::shared_ptr<Dropbox> CLXDropBoxManager::dropbox() const
{
    return std::dynamic_pointer_cast<Dropbox>(baseDrive());
}

void CLXDropBoxManager::setOperateDimensions()
{
    UsageTracker::customDimension({{QStringLiteral("chooseLanguage"), TempHelper::currentSelectionLanguage()},
                                   {QStringLiteral("driveType"), ProviderTable::row(ProviderKind::Dropbox)->word}});
}

// ---------------------------------------------------------------- listing

void CLXDropBoxManager::loadData()
{
    readSqlite();
    recursiveDirectoryContentsDics(QStringLiteral("0"), true);
}

void CLXDropBoxManager::recursiveDirectoryContentsDics(const QString& folder, bool isLoadThumImg)
{
    getListArray(std::make_shared<CLXDriveModelList>(), folder, QStringLiteral("0"), isLoadThumImg);
}

void CLXDropBoxManager::getListArray(const std::shared_ptr<CLXDriveModelList>& accumulator, const QString& folderID,
                                     const QString& pageIndex, bool isLoadThumImg)
{
    CLXBaseManager::getListArray(accumulator, folderID, pageIndex, isLoadThumImg);
}

void CLXDropBoxManager::createDriveEntity(const CLXDriveModelPtr& row, const QVariantMap& resDic)
{
    if (!row)
        return;
    row->setCreatedDateString(dateForm2001DateSting(resDic.value(QStringLiteral("server_modified")).toString()));
    row->setLastModifiedDateString(dateForm2001DateSting(resDic.value(QStringLiteral("client_modified")).toString()));

    const QString name = resDic.value(QStringLiteral("name")).toString();
    const bool isFolder = resDic.value(QStringLiteral(".tag")).toString() == QLatin1String("folder");
    row->setFileName(name);
    if (isFolder) {
        row->setDisplayName(name);
        row->setExtension(LocalizedText(QStringLiteral("FileType_Folder")));
        row->setFileTypeEnum(FileTypeCode::Folder);
    } else {
        const QString extension = ProviderNames::pathExtension(name).toLower();
        row->setDisplayName(ProviderNames::deletingPathExtension(name));
        row->setExtension(extension);
        row->setFileTypeEnum(TempHelper::getFileFormatWithExtension(extension));
    }
    row->setFileSize(resDic.value(QStringLiteral("size")).toLongLong());
    row->setItemIDOrPath(resDic.value(QStringLiteral("id")).toString());
    row->setFilePath(resDic.value(QStringLiteral("path_display")).toString());
    if (isFolder)
        row->setIsFolder(true);
    row->setFileSystemCreatedDate(QStringLiteral("--"));
    row->setFileSystemLastDate(QStringLiteral("--"));
    row->setIConimage(TempHelper::loadFileImage(row->fileTypeEnum()));
    row->setTransferImage(TempHelper::loadFileTransferImage(row->fileTypeEnum()));
    const auto drive = baseDrive();
    const QString type = drive ? drive->driveType() : QString();
    row->setDriveType(type);
    row->setCloudImage(TempHelper::getCloudRowImage(type));
    row->setFolderFileCountStr(QString());
}

// ---------------------------------------------------------------- account

void CLXDropBoxManager::postRefreshLoginCloud(const std::shared_ptr<BaseDrive>& drive)
{
    nc().postNotification(CloudHubNotification::RefreshLoginCloud, drive.get(), {},
                          QVariant::fromValue(drive));
}

void CLXDropBoxManager::getAccount()
{
    const auto drive = dropbox();
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->getAccount(
        QStringLiteral("0"),
        [weak](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<CLXDropBoxManager>(weak.lock());
            const auto drive = self ? self->dropbox() : nullptr;
            if (!drive)
                return;
            const QVariantMap account = contentMap(response);
            if (response && response->content().isValid()) {
                if (account.contains(QStringLiteral("name"))) {
                    const QString name =
                        account.value(QStringLiteral("name")).toMap().value(QStringLiteral("display_name")).toString();
                    drive->setDisplayName(TempHelper::getCloudName(drive->driveType(), name));
                    drive->setRelName(name);
                }
                self->postRefreshLoginCloud(drive);
            }
            drive->getSpaceUsage(
                QStringLiteral("0"),
                [weak](const std::shared_ptr<DriveAPIResponse>& space) {
                    auto self = std::static_pointer_cast<CLXDropBoxManager>(weak.lock());
                    const auto drive = self ? self->dropbox() : nullptr;
                    if (!drive || !space || !space->content().isValid())
                        return;
                    const QVariantMap usage = contentMap(space);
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
            spdlog::warn("Dropbox account request failed: {}",
                         response ? response->content().toString().toStdString() : std::string());
        });
}

// ---------------------------------------------------------------- item operations

void CLXDropBoxManager::deleteDriveItem(const QVariantList& items)
{
    setOperateDimensions();
    const auto drive = dropbox();
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->deleteFilesOrFolders(
        items,
        [weak, items](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto self = std::static_pointer_cast<CLXDropBoxManager>(weak.lock()))
                self->notifyLoadDriveComplete(items, DriveEvent::Delete);
        },
        [weak](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto self = std::static_pointer_cast<CLXDropBoxManager>(weak.lock()))
                self->notifyLoadDriveDataFail({}, DriveEvent::Delete);
        });
}

void CLXDropBoxManager::reName(const QString& newName, const QVariantList& idOrPathArray,
                               const CLXDriveModelPtr& entity)
{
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
            if (reply.contains(QStringLiteral("metadata")) && entity) {
                const QVariantMap metadata = reply.value(QStringLiteral("metadata")).toMap();
                const QString name = metadata.value(QStringLiteral("name")).toString();
                entity->setFileName(name);
                entity->setFilePath(metadata.value(QStringLiteral("path_display")).toString());
                const bool isFolder = metadata.value(QStringLiteral(".tag")).toString() == QLatin1String("folder");
                entity->setDisplayName(isFolder ? name : ProviderNames::deletingPathExtension(name));
                list.append(DriveResultList::fromRow(entity));
            }
            self->notifyLoadDriveComplete(list, DriveEvent::Rename);
        },
        [weak, entity](const std::shared_ptr<DriveAPIResponse>&) {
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
            const QVariantMap metadata = contentMap(response).value(QStringLiteral("metadata")).toMap();
            if (entity) {
                const QString folderName = metadata.value(QStringLiteral("name")).toString();
                const QString id = metadata.value(QStringLiteral("id")).toString();
                entity->setFileName(folderName);
                entity->setDisplayName(folderName);
                entity->setDocwsID(id);
                entity->setItemIDOrPath(id);
                entity->setFilePath(metadata.value(QStringLiteral("path_display")).toString());
                if (const auto drive = self->baseDrive())
                    entity->setDriveID(drive->driveID());
                entity->setIsFolder(true);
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
            const QVariantMap reply = contentMap(response);
            QVariantList ids;
            const QVariantList entries = reply.value(QStringLiteral("entries")).toList();
            if (!entries.isEmpty()) {
                for (const QVariant& entry : entries) {
                    const QVariantMap metadata = entry.toMap().value(QStringLiteral("metadata")).toMap();
                    if (metadata.contains(QStringLiteral("id")))
                        ids.append(metadata.value(QStringLiteral("id")));
                }
            } else {
                const QVariantMap metadata = reply.value(QStringLiteral("metadata")).toMap();
                if (metadata.contains(QStringLiteral("id")))
                    ids.append(metadata.value(QStringLiteral("id")));
            }
            self->notifyLoadDriveComplete(ids, DriveEvent::Move);
        },
        [weak](const std::shared_ptr<DriveAPIResponse>&) {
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
            const QVariantList entries = reply.value(QStringLiteral("entries")).toList();
            if (!entries.isEmpty()) {
                for (const QVariant& entry : entries) {
                    auto row = std::make_shared<CLXDriveModel>();
                    self->createDriveEntity(row, entry.toMap().value(QStringLiteral("metadata")).toMap());
                    rows.append(row);
                }
            } else {
                auto row = std::make_shared<CLXDriveModel>();
                self->createDriveEntity(row, reply.value(QStringLiteral("metadata")).toMap());
                rows.append(row);
            }
            self->notifyLoadDriveComplete(DriveResultList::fromRows(rows), DriveEvent::Copy);
        },
        [weak](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto self = std::static_pointer_cast<CLXDropBoxManager>(weak.lock()))
                self->notifyLoadDriveDataFail({}, DriveEvent::Copy);
        });
}
