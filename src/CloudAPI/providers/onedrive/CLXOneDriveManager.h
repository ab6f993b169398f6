#pragma once
// The manager screens talk to for one linked OneDrive account: folder listings walked
// page by page into rows (one report with event 13), the account's name and space,
// the five item operations reported under their DriveEvent, search pages (the base's
// page handling with this manager's row mapping) and the search's parent walk.

#include "hub/CLXBaseManager.h"

class OneDrive;

class CLXOneDriveManager : public CLXBaseManager {
public:
    void loadData() override;
    void recursiveDirectoryContentsDics(const QString& folder, bool isLoadThumImg) override;
    void getListArray(const std::shared_ptr<CLXDriveModelList>& accumulator, const QString& folderID,
                      const QString& pageIndex, bool isLoadThumImg);
    // Fills the row from one driveItem record.
    void createDriveEntity(const CLXDriveModelPtr& row, const QVariantMap& resDic) override;
    // Name and space of the account; posts "Refresh_Login_Cloud" once.
    void getAccount() override;

    void reName(const QString& newName, const QVariantList& idOrPathArray, const CLXDriveModelPtr& entity) override;
    void createFolder(const QString& name, const QString& parent, const CLXDriveModelPtr& entity) override;
    void moveToNewParent(const QString& target, const QVariantList& idOrPaths) override;
    void copyToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray) override;

    // One step of the search's parent walk: the item's row (with its parent's id) to
    // the search delegate, or getFolderFail.
    void getFolderInfo(const QString& itemID, bool isFolder) override;
    // Fills the row of the parent walk from a driveItem record.
    void loadSearchClickOneData(const QVariantMap& record, const CLXDriveModelPtr& row);

private:
    std::shared_ptr<OneDrive> oneDrive() const;
};
