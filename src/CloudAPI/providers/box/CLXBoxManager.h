#pragma once
// The manager screens talk to for one linked Box account: folder listings walked page
// by page into rows (one report with event 13), the account's name and space, the five
// item operations reported under their DriveEvent, search pages (the base's page
// handling with this manager's row mapping) and the search's parent walk.
//
// Box writes its times with their offset ("2017-06-01T08:30:00-07:00"); rows show the
// clock time as written.

#include "hub/CLXBaseManager.h"

class Box;

class CLXBoxManager : public CLXBaseManager {
public:
    void loadData() override;
    void recursiveDirectoryContentsDics(const QString& folder, bool isLoadThumImg) override;
    void getListArray(const std::shared_ptr<CLXDriveModelList>& accumulator, const QString& folderID,
                      const QString& pageIndex, bool isLoadThumImg);
    // Fills the row from one Box item record.
    void createDriveEntity(const CLXDriveModelPtr& row, const QVariantMap& resDic) override;
    // Name, login and space of the account; posts "Refresh_Login_Cloud" once.
    void getAccount() override;

    void reName(const QString& newName, const QVariantList& idOrPathArray, const CLXDriveModelPtr& entity) override;
    void createFolder(const QString& name, const QString& parent, const CLXDriveModelPtr& entity) override;
    void moveToNewParent(const QString& target, const QVariantList& idOrPaths) override;
    void copyToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray) override;

    // One step of the search's parent walk: the item's row (with its parent's id and
    // whether that parent is a folder) to the search delegate, or getFolderFail.
    void getFolderInfo(const QString& itemID, bool isFolder) override;
    void loadSearchClickOneData(const QVariantMap& record, const CLXDriveModelPtr& row);

    // The first 19 characters with "T" as a blank; "--" for a shorter text.
    QString dateForm2001DateSting(const QString& text) const override;

private:
    std::shared_ptr<Box> box() const;
};
