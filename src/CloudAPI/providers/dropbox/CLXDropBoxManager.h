#pragma once
// The manager screens talk to for one linked Dropbox account: folder listings walked
// page by page into rows (one report with event 13), the account's names and space,
// the five item operations reported under their DriveEvent, and search pages for the
// search manager (the base's page handling, with this manager's row mapping).

#include "hub/CLXBaseManager.h"

class Dropbox;

class CLXDropBoxManager : public CLXBaseManager {
public:
    void loadData() override;
    void recursiveDirectoryContentsDics(const QString& folder, bool isLoadThumImg) override;
    // One page (of "500") at `pageIndex` ("0" for the first) into `accumulator`.
    void getListArray(const std::shared_ptr<CLXDriveModelList>& accumulator, const QString& folderID,
                      const QString& pageIndex, bool isLoadThumImg);
    // Fills the row from one Dropbox metadata record.
    void createDriveEntity(const CLXDriveModelPtr& row, const QVariantMap& resDic) override;
    // Names and space of the account; posts "Refresh_Login_Cloud" after each change.
    void getAccount() override;

    void reName(const QString& newName, const QVariantList& idOrPathArray, const CLXDriveModelPtr& entity) override;
    void createFolder(const QString& name, const QString& parent, const CLXDriveModelPtr& entity) override;
    void moveToNewParent(const QString& target, const QVariantList& idOrPaths) override;
    void copyToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray) override;

private:
    std::shared_ptr<Dropbox> dropbox() const;
    void postRefreshLoginCloud(const std::shared_ptr<BaseDrive>& drive);
};
