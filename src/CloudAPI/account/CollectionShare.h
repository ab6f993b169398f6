#pragma once
// The account server's starred shares (share links starred on the user's account):
// lists a page at a time, stars a share and removes starred shares. Every call sends
// its requests at once in one batch and reports one outcome (batch reporting).
//
// Star records: {"shareID"}. Remove records: {"collectionOrShareID": starred entry id}.

#include "CloudAPI/account/AccountContentClient.h"

class CollectionShare : public AccountContentClient {
public:
    void getListWithPageLimit(qint32 limit, qint32 pageIndex, DriveAPICallback success,
                              DriveAPICallback fail) override;
    void deleteCollectionOrShareID(const QVariantList& records, DriveAPICallback success,
                                   DriveAPICallback fail) override;
    void addShareToCollection(const QVariantList& records, DriveAPICallback success, DriveAPICallback fail) override;

    // Removal requests: the delegate hears {"deleteItem": starred entry id, "type": "delete"}.
    void batchRequestFinished(const std::shared_ptr<BaseRequest>& request) override;
    void batchRequestFailed(const std::shared_ptr<BaseRequest>& request) override;
};
