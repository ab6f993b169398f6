#pragma once
// The manager screens talk to for one linked pCloud account: whole-folder listings
// into rows (".DS_Store" left out), the account's e-mail and space, the five item
// operations reported under their DriveEvent, and search pages through the base
// manager with this manager's row mapping and its own date conversion.

#include "hub/CLXBaseManager.h"

class pCloud;

class CLXPCloudManager : public CLXBaseManager {
public:
    void loadData() override;
    void recursiveDirectoryContentsDics(const QString& folder, bool isLoadThumImg) override;
    // Fills the row from one metadata record.
    void createDriveEntity(const CLXDriveModelPtr& row, const QVariantMap& resDic) override;
    // E-mail and space of the account; posts "Refresh_Login_Cloud" once.
    void getAccount() override;

    void reName(const QString& newName, const QVariantList& idOrPathArray, const CLXDriveModelPtr& entity) override;
    // A taken name is refused, as the service refuses it.
    void createFolder(const QString& name, const QString& parent, const CLXDriveModelPtr& entity) override;
    void moveToNewParent(const QString& target, const QVariantList& idOrPaths) override;
    void copyToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray) override;

    // "Thu, 01 Jun 2017 15:30:00 +0000" as local "yyyy-MM-dd HH:mm:ss"; empty when it
    // does not read.
    QString dateForm2001DateSting(const QString& text) const override;

protected:
    QVariantList listingEntries(const QVariantMap& page) const override;

private:
    std::shared_ptr<pCloud> pcloudDrive() const;
};
