#pragma once
// The account server's history of the items the user recently opened: lists a page
// at a time, adds entries and removes entries one item a second. Each removal is
// broadcast ("Delete_History_Successed" / "Delete_History_Errored"); an add is
// reported to the caller's callbacks only.
//
// Add records: {"driveID", "itemIDOrPath", "isFolder", ["albumID"]}.
// Delete records: {"collectionOrShareID": entry id, "itemOrPath": item id or path}.

#include "CloudAPI/account/AccountContentClient.h"

class AccessHistory : public PacedContentClient {
public:
    // Resets successAddCount, then one list request.
    void getListWithPageLimit(qint32 limit, qint32 pageIndex, DriveAPICallback success,
                              DriveAPICallback fail) override;
    // `drive` is not used. Returns at once; one add request per record, paced.
    void addCollectionOrHistory(const std::shared_ptr<BaseDrive>& drive, const QVariantList& idOrPathArray,
                                DriveAPICallback success, DriveAPICallback fail) override;
    // Returns at once; one removal per record, paced.
    void deleteCollectionOrShareID(const QVariantList& records, DriveAPICallback success,
                                   DriveAPICallback fail) override;
    void getDriveListSuccess(DriveAPICallback success, DriveAPICallback fail);

    void batchRequestFinished(const std::shared_ptr<BaseRequest>& request) override;
    void batchRequestFailed(const std::shared_ptr<BaseRequest>& request) override;
};
