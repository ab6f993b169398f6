#pragma once
// The manager screens talk to for one linked Google Photos library: its root as two
// virtual folders (all media, the albums), listings walked page by page into rows,
// and the account's names and quota where the service still gives them.

#include "hub/CLXBaseManager.h"

class GooglePhotos;

class CLXGooglePhotoManager : public CLXBaseManager {
public:
    void loadData() override;
    // "0": the two virtual folders, reported a second later with no request; "photos":
    // all media; "albums": the album list; anything else: that album's media.
    void recursiveDirectoryContentsDicsFor(const QString& folder, bool isLoadThumImg,
                                           const std::weak_ptr<CLXDriveDelegate>& receiver) override;
    // A media item, or an album of an album page.
    void createDriveEntity(const CLXDriveModelPtr& row, const QVariantMap& resDic) override;
    void createAlbumEntity(const CLXDriveModelPtr& row, const QVariantMap& album);
    void getAccount() override;

protected:
    QVariantList listingEntries(const QVariantMap& page) const override;

private:
    std::shared_ptr<GooglePhotos> photosDrive() const;
    CLXDriveModelPtr virtualFolder(const QString& id, const QString& name) const;
    // Icons of the row's type, the drive's type and its cloud image.
    void finishPhotoRowLook(const CLXDriveModelPtr& row) const;
};
