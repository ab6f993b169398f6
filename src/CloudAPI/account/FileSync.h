#pragma once
// Tells the account server which item of a linked cloud was just deleted or renamed,
// naming the drive by its server id and the item by its id or path. The provider
// drives own one each and call it after a successful delete or rename; its drive id
// and account token come from the drive it is given.
//
// Records: {"itemIDOrPath", "isFolder"}. One PATCH per record, all of one call in
// one batch, batch reporting.

#include "CloudAPI/account/AccountContentClient.h"

class FileSync : public AccountContentClient {
public:
    // PATCH "synchronize/<drive id>".
    void syncDataWithDrive(const std::shared_ptr<BaseDrive>& drive, const QVariantList& idOrPathArray,
                           DriveAPICallback success, DriveAPICallback fail) override;
    // PATCH "check/<drive id>".
    void checkSyncDataWithDrive(const std::shared_ptr<BaseDrive>& drive, const QVariantList& idOrPathArray,
                                DriveAPICallback success, DriveAPICallback fail) override;
};
