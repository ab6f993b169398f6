#pragma once
// The manager screens talk to for one linked Google Drive account: listings walked
// page by page into rows, the account's names and quota, the five item operations
// under their DriveEvent, and the search manager's parent walk (getFolderInfo).

#include "hub/CLXBaseManager.h"

class GoogleDrive;

class CLXGoogleManager : public CLXBaseManager {
public:
    void loadData() override;
    void recursiveDirectoryContentsDics(const QString& folder, bool isLoadThumImg) override;
    // Fills the row from one Drive file record.
    void createDriveEntity(const CLXDriveModelPtr& row, const QVariantMap& resDic) override;
    void getAccount() override;

    void reName(const QString& newName, const QVariantList& idOrPathArray, const CLXDriveModelPtr& entity) override;
    void createFolder(const QString& name, const QString& parent, const CLXDriveModelPtr& entity) override;
    void moveToNewParent(const QString& target, const QVariantList& idOrPaths) override;
    void copyToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray) override;

    // One step of the search manager's walk up the parents.
    void getFolderInfo(const QString& itemID, bool isFolder) override;
    // Fills a row from a record for that walk: created date, id, name, first parent.
    void loadSearchClickOneData(const QVariantMap& record, const CLXDriveModelPtr& row);

private:
    std::shared_ptr<GoogleDrive> googleDrive() const;
    // The "id"s of a move or copy reply; no report when the reply is no object.
    void reportRelocation(const std::shared_ptr<DriveAPIResponse>& response, DriveEvent event);
};
