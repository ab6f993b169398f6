#include "providers/googlephotos/CLXGooglePhotoManager.h"

#include "providers/common/ProviderNames.h"
#include "providers/googlephotos/GooglePhotos.h"
#include "providers/googlephotos/GooglePhotosMetadata.h"
#include "core/LocalizedText.h"
#include "core/TempHelper.h"
#include "core/VariantShape.h"
#include "hub/CLXCloudManager.h"
#include "platform/Dispatch.h"

#include <spdlog/spdlog.h>

namespace {

// Marks the entries of an album page for createDriveEntity.
const QString kAlbumEntryKey = QStringLiteral("__album");

} // namespace

std::shared_ptr<GooglePhotos> CLXGooglePhotoManager::photosDrive() const
{
    return std::dynamic_pointer_cast<GooglePhotos>(baseDrive());
}

void CLXGooglePhotoManager::loadData()
{
    readSqlite();
    recursiveDirectoryContentsDics(QStringLiteral("0"), true);
}

CLXDriveModelPtr CLXGooglePhotoManager::virtualFolder(const QString& id, const QString& name) const
{
    auto row = std::make_shared<CLXDriveModel>();
    const auto drive = baseDrive();
    row->setDriveID(drive ? drive->driveID() : QString());
    row->setDisplayName(name);
    row->setFileName(name);
    row->setItemIDOrPath(id);
    row->setAlbumID(id);
    row->setIsFolder(true);
    row->setFileTypeEnum(FileTypeCode::Folder);
    row->setExtension(LocalizedText(QStringLiteral("FileType_Folder")));
    finishPhotoRowLook(row);
    return row;
}

void CLXGooglePhotoManager::finishPhotoRowLook(const CLXDriveModelPtr& row) const
{
    row->setIConimage(TempHelper::loadFileImage(row->fileTypeEnum()));
    row->setTransferImage(TempHelper::loadFileTransferImage(row->fileTypeEnum()));
    const auto drive = baseDrive();
    const QString type = drive ? drive->driveType() : QString();
    row->setDriveType(type);
    row->setCloudImage(TempHelper::getCloudImage(type));
}

void CLXGooglePhotoManager::recursiveDirectoryContentsDicsFor(const QString& folder, bool isLoadThumImg,
                                                              const std::weak_ptr<CLXDriveDelegate>& receiver)
{
    auto rows = std::make_shared<CLXDriveModelList>();
    if (folder == QLatin1String("0")) {
        const CLXDriveModelList root{
            virtualFolder(QStringLiteral("photos"), LocalizedText(QStringLiteral("GooglePhotos_PhotosAlbum"))),
            virtualFolder(QStringLiteral("albums"), LocalizedText(QStringLiteral("GooglePhotos_Albums")))};
        std::weak_ptr<CLXBaseManager> weak = weak_from_this();
        Dispatch::dispatchAfter(std::chrono::seconds(1), [weak, root, receiver] {
            if (weak.lock())
                notifyListingComplete(receiver, root);
        });
        return;
    }
    // All media is the drive's folder "0".
    getListArray(rows, folder == QLatin1String("photos") ? QStringLiteral("0") : folder, QStringLiteral("0"),
                 isLoadThumImg, receiver);
}

QVariantList CLXGooglePhotoManager::listingEntries(const QVariantMap& page) const
{
    if (page.contains(QStringLiteral("albums"))) {
        QVariantList albums;
        for (const QVariant& value : page.value(QStringLiteral("albums")).toList()) {
            QVariantMap album = value.toMap();
            album.insert(kAlbumEntryKey, true);
            albums.append(album);
        }
        return albums;
    }
    return page.value(QStringLiteral("mediaItems")).toList();
}

void CLXGooglePhotoManager::createDriveEntity(const CLXDriveModelPtr& row, const QVariantMap& resDic)
{
    if (!row)
        return;
    if (resDic.value(kAlbumEntryKey).toBool()) {
        createAlbumEntity(row, resDic);
        return;
    }
    const GooglePhotosMediaItem item = GooglePhotosMediaItem::fromJson(resDic);
    row->setCreatedDateString(item.hasMediaMetadata ? dateForm2001DateSting(item.creationTime) : QString());
    row->setFileName(item.filename);
    row->setDisplayName(ProviderNames::deletingPathExtension(item.filename));
    if (!item.id.isEmpty())
        row->setItemIDOrPath(item.id);
    row->setMimeType(item.mimeType);
    row->setFileTypeEnum(item.isVideo() ? FileTypeCode::Video : FileTypeCode::Image);
    if (!item.baseUrl.isEmpty()) {
        row->setThumbnailURL(item.baseUrl);
        const QString url = GooglePhotosMediaItem::downloadUrl(item.baseUrl, item.isVideo());
        row->setFileLoadURL(url);
        row->setItemDownloadURL(url);
    }
    finishPhotoRowLook(row);
    row->setFolderFileCountStr(QString());
}

void CLXGooglePhotoManager::createAlbumEntity(const CLXDriveModelPtr& row, const QVariantMap& albumJson)
{
    if (!row)
        return;
    const GooglePhotosAlbum album = GooglePhotosAlbum::fromJson(albumJson);
    if (!album.productUrl.isEmpty()) {
        row->setFileLoadURL(album.productUrl);
        row->setItemDownloadURL(album.productUrl);
    }
    row->setFileName(album.title);
    row->setDisplayName(ProviderNames::deletingPathExtension(album.title));
    if (!album.id.isEmpty()) {
        row->setItemIDOrPath(album.id);
        row->setAlbumID(album.id);
    }
    row->setIsFolder(true);
    row->setFileTypeEnum(FileTypeCode::Folder);
    row->setExtension(LocalizedText(QStringLiteral("FileType_Folder")));
    if (!album.coverPhotoBaseUrl.isEmpty())
        row->setThumbnailURL(album.coverPhotoBaseUrl);
    finishPhotoRowLook(row);
    row->setFolderFileCountStr(QString());
}

void CLXGooglePhotoManager::getAccount()
{
    const auto drive = photosDrive();
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->getAccount(
        QStringLiteral("0"),
        [weak](const std::shared_ptr<DriveAPIResponse>&) {
            // Nothing to read of the account: the linked record's name and no figures.
            auto self = std::static_pointer_cast<CLXGooglePhotoManager>(weak.lock());
            const auto drive = self ? self->photosDrive() : nullptr;
            if (!drive)
                return;
            self->nc().postNotification(CloudHubNotification::RefreshLoginCloud, drive.get(), {},
                                        QVariant::fromValue(std::static_pointer_cast<BaseDrive>(drive)));
        },
        [](const std::shared_ptr<DriveAPIResponse>&) {});
}
