/*
 * Lists, stars and removes starred shares on the account server. Each call builds one request per
 * record and sends them all as one batch. Removal requests then report their own outcome to the
 * delegate one by one through reportRemoval.
 */
#include "CloudAPI/account/CollectionShare.h"

#include "CloudAPI/account/AccountServerAPI.h"

namespace {

// Does nothing for requests that are not share removals, or when no delegate is set, so star
// additions get no per-request report here.
void reportRemoval(const std::shared_ptr<BaseDriveDelegate>& delegate, const std::shared_ptr<BaseRequest>& request,
                   bool succeeded)
{
    auto removal = std::dynamic_pointer_cast<RemoveCollectionShareAPI>(request);
    if (!delegate || !removal)
        return;
    const QVariantMap report{{QStringLiteral("deleteItem"), removal->collectionShareID()},
                             {QStringLiteral("type"), QStringLiteral("delete")}};
    if (succeeded)
        delegate->driveBatchAPIRequestWithSuccess(report, false);
    else
        delegate->driveBatchAPIRequestWithFail(report, false);
}

} // namespace

void CollectionShare::getListWithPageLimit(qint32 limit, qint32 pageIndex, DriveAPICallback success,
                                           DriveAPICallback fail)
{
    auto request = std::make_shared<GetCollectionShareListAPI>();
    request->initWithItemLimit(limit, pageIndex, userLoginToken());
    sendSingleRequest(request, std::move(success), std::move(fail));
}

void CollectionShare::deleteCollectionOrShareID(const QVariantList& records, DriveAPICallback success,
                                                DriveAPICallback fail)
{
    // An empty list returns at once, and neither callback is ever called.
    if (records.isEmpty())
        return;
    DriveRequestList requests;
    for (const QVariant& item : records) {
        auto request = std::make_shared<RemoveCollectionShareAPI>();
        // A record without "collectionOrShareID" gives an empty id, because a missing map key
        // reads as an invalid QVariant whose text is empty.
        request->initWithCollectionShareID(item.toMap().value(QStringLiteral("collectionOrShareID")).toString(),
                                           userLoginToken());
        requests.push_back(request);
    }
    sendBatchRequest(requests, true, std::move(success), std::move(fail));
}

void CollectionShare::addShareToCollection(const QVariantList& records, DriveAPICallback success,
                                           DriveAPICallback fail)
{
    if (records.isEmpty())
        return;
    DriveRequestList requests;
    for (const QVariant& item : records) {
        auto request = std::make_shared<AdditionalCollectionShareAPI>();
        request->initWithShareID(item.toMap().value(QStringLiteral("shareID")).toString(), userLoginToken());
        requests.push_back(request);
    }
    // Sent with false as the batch flag, where removals pass true.
    sendBatchRequest(requests, false, std::move(success), std::move(fail));
}

void CollectionShare::batchRequestFinished(const std::shared_ptr<BaseRequest>& request)
{
    // The two hooks differ only in the success flag they pass to reportRemoval.
    reportRemoval(delegate(), request, true);
}

void CollectionShare::batchRequestFailed(const std::shared_ptr<BaseRequest>& request)
{
    reportRemoval(delegate(), request, false);
}
