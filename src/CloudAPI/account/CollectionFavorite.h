#pragma once
// The account server's favourites (starred items): lists a page at a time, stars and
// unstars one item a second. Every add and removal, successful or not, is broadcast
// ("Add_Star_Successed", "Add_Star_Errored", "Delete_Star_Successed",
// "Delete_Star_Errored"), which keeps the star marks of the screens up to date.
//
// Records as for AccessHistory.

#include "CloudAPI/account/AccountContentClient.h"

class CollectionFavorite : public PacedContentClient {
public:
    void getListWithPageLimit(qint32 limit, qint32 pageIndex, DriveAPICallback success,
                              DriveAPICallback fail) override;
    void addCollectionOrHistory(const std::shared_ptr<BaseDrive>& drive, const QVariantList& idOrPathArray,
                                DriveAPICallback success, DriveAPICallback fail) override;
    void deleteCollectionOrShareID(const QVariantList& records, DriveAPICallback success,
                                   DriveAPICallback fail) override;

    void batchRequestFinished(const std::shared_ptr<BaseRequest>& request) override;
    void batchRequestFailed(const std::shared_ptr<BaseRequest>& request) override;
};
