/*
 * Sends the account server's history requests through the shared client plumbing. List and
 * drive-list calls go out as single requests; adds and removals go through the paced batch path.
 * The two batch hooks run once per request: a finished add raises the success counter that the
 * final add batch reports in its usage event, and each removal posts its own success or failure
 * notice.
 */
#include "CloudAPI/account/AccessHistory.h"

#include "CloudAPI/account/AccountServerAPI.h"
#include "CloudAPI/account/ContentNotifications.h"
#include "platform/NotificationCenter.h"

void AccessHistory::getListWithPageLimit(qint32 limit, qint32 pageIndex, DriveAPICallback success,
                                         DriveAPICallback fail)
{
    // Zeroing the counter here means it only counts adds made after the latest list request.
    setSuccessAddCount(0);
    auto request = std::make_shared<GetHistoryListsAPI>();
    request->initWithItemLimit(limit, pageIndex, userLoginToken());
    sendSingleRequest(request, std::move(success), std::move(fail));
}

void AccessHistory::addCollectionOrHistory(const std::shared_ptr<BaseDrive>&, const QVariantList& idOrPathArray,
                                           DriveAPICallback success, DriveAPICallback fail)
{
    pacedAdd(
        idOrPathArray, [] { return std::make_shared<AdditionalHistoryAPI>(); }, TrackerEventAction::History,
        std::move(success), std::move(fail));
}

void AccessHistory::deleteCollectionOrShareID(const QVariantList& records, DriveAPICallback success,
                                              DriveAPICallback fail)
{
    pacedRemove(
        records, [] { return std::make_shared<RemoveHistoryAPI>(); }, std::move(success), std::move(fail));
}

void AccessHistory::getDriveListSuccess(DriveAPICallback success, DriveAPICallback fail)
{
    auto request = std::make_shared<GetHistoryDriveListAPI>();
    request->initWithUserLoginToken(userLoginToken());
    sendSingleRequest(request, std::move(success), std::move(fail));
}

void AccessHistory::batchRequestFinished(const std::shared_ptr<BaseRequest>& request)
{
    if (std::dynamic_pointer_cast<AdditionalHistoryAPI>(request)) {
        // Counted once per finished add, then read and reset by finishAddBatch when the last batch
        // completes.
        addSuccessfulAdd();
    } else if (std::dynamic_pointer_cast<RemoveHistoryAPI>(request)) {
        // The reply's JSON object travels as the notification's payload. A reply that is not a
        // JSON object sends an empty map instead.
        NotificationCenter::defaultCenter().postNotification(ContentNotification::DeleteHistorySuccessed, nullptr,
                                                             replyObject(*request).value_or(QVariantMap()));
    }
}

void AccessHistory::batchRequestFailed(const std::shared_ptr<BaseRequest>& request)
{
    if (auto removal = std::dynamic_pointer_cast<RemoveHistoryAPI>(request)) {
        // The failed entry is identified by the item id or path the removal was built with,
        // wrapped in a one-element list.
        NotificationCenter::defaultCenter().postNotification(ContentNotification::DeleteHistoryErrored, nullptr, {},
                                                             QVariantList{removal->folderOrfileID()});
    }
}
