/*
 * Stars and unstars items on the account server and lists the starred ones. Adds and removals go
 * through the paced sending of the base class. Each finished or failed request comes back to the
 * two batch hooks, which broadcast its outcome on the default notification center.
 */
#include "CloudAPI/account/CollectionFavorite.h"

#include "CloudAPI/account/AccountServerAPI.h"
#include "CloudAPI/account/ContentNotifications.h"
#include "platform/NotificationCenter.h"

namespace {

// Posts with no sender object, and with user info holding only the request's item id or path.
void postItem(const QString& name, const BaseDriveAPI& request)
{
    NotificationCenter::defaultCenter().postNotification(
        name, nullptr, {{ContentNotification::ItemIDOrPathKey, request.folderOrfileID()}});
}

} // namespace

void CollectionFavorite::getListWithPageLimit(qint32 limit, qint32 pageIndex, DriveAPICallback success,
                                              DriveAPICallback fail)
{
    // Clears the count of successful adds that batchRequestFinished raises once for each item
    // starred.
    setSuccessAddCount(0);
    auto request = std::make_shared<GetCollectionListsAPI>();
    request->initWithItemLimit(limit, pageIndex, userLoginToken());
    sendSingleRequest(request, std::move(success), std::move(fail));
}

void CollectionFavorite::addCollectionOrHistory(const std::shared_ptr<BaseDrive>&, const QVariantList& idOrPathArray,
                                                DriveAPICallback success, DriveAPICallback fail)
{
    pacedAdd(
        idOrPathArray, [] { return std::make_shared<AdditionalCollectionAPI>(); }, TrackerEventAction::Starred,
        std::move(success), std::move(fail));
}

void CollectionFavorite::deleteCollectionOrShareID(const QVariantList& records, DriveAPICallback success,
                                                   DriveAPICallback fail)
{
    pacedRemove(
        records, [] { return std::make_shared<RemoveCollectionAPI>(); }, std::move(success), std::move(fail));
}

void CollectionFavorite::batchRequestFinished(const std::shared_ptr<BaseRequest>& request)
{
    // Only the two request types are handled, and any other request reaching either hook is
    // ignored. A successful add posts the reply's object as user info, or an empty map when
    // replyObject yields none.
    if (std::dynamic_pointer_cast<AdditionalCollectionAPI>(request)) {
        NotificationCenter::defaultCenter().postNotification(ContentNotification::AddStarSuccessed, nullptr,
                                                             replyObject(*request).value_or(QVariantMap()));
        addSuccessfulAdd();
    } else if (auto removal = std::dynamic_pointer_cast<RemoveCollectionAPI>(request)) {
        postItem(ContentNotification::DeleteStarSuccessed, *removal);
    }
}

void CollectionFavorite::batchRequestFailed(const std::shared_ptr<BaseRequest>& request)
{
    // Failed adds and failed removals both report only the item id or path, because no reply
    // object is read here.
    if (auto add = std::dynamic_pointer_cast<AdditionalCollectionAPI>(request))
        postItem(ContentNotification::AddStarErrored, *add);
    else if (auto removal = std::dynamic_pointer_cast<RemoveCollectionAPI>(request))
        postItem(ContentNotification::DeleteStarErrored, *removal);
}
