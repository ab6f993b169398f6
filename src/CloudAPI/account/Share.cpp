/*
 * Builds account-server share requests from the caller's records. Each record becomes one typed
 * request carrying the login token, and one call's requests go to the base client's single or
 * batch send helpers. Link creation adds a decider that sends one usage event, marked as a success
 * or a failure. The batch hooks at the end see finished and failed requests one at a time, and
 * only removals are turned into delegate reports.
 */
#include "CloudAPI/account/Share.h"

#include "CloudAPI/DriveResponseClassifier.h"
#include "CloudAPI/account/AccountServerAPI.h"
#include "core/UsageTracker.h"

namespace {

const QString kItemIDOrPath = QStringLiteral("itemIDOrPath");
const QString kIsFolder = QStringLiteral("isFolder");
const QString kMaxDownload = QStringLiteral("maxDownload");
const QString kShareExpireAt = QStringLiteral("shareExpireAt");
const QString kIsPublicShare = QStringLiteral("isPublicShare");
const QString kIsResetPassword = QStringLiteral("isResetPassword");
const QString kAlbumID = QStringLiteral("albumID");
const QString kCollectionOrShareID = QStringLiteral("collectionOrShareID");

// A record without "albumID" gives an empty string.
QString albumOf(const QVariantMap& record)
{
    return record.contains(kAlbumID) ? record.value(kAlbumID).toString() : QString();
}

// A success sends an empty parameter. A failure sends the parameter built by addShare's decider.
void shareEvent(bool success, const QString& parameter)
{
    UsageTracker::event(TrackerEventCategory::CloudOperate, TrackerEventAction::Share,
                        success ? TrackerLabelKind::Success : TrackerLabelKind::Failed, parameter, 0,
                        UsageTracker::getCustomDictionary());
}

// The dynamic cast filters out every request that is not a removal, so create and change batches
// pass through without reports. A null delegate is skipped as well.
void reportRemoval(const std::shared_ptr<BaseDriveDelegate>& delegate, const std::shared_ptr<BaseRequest>& request,
                   bool succeeded)
{
    auto removal = std::dynamic_pointer_cast<RemoveShareAPI>(request);
    if (!delegate || !removal)
        return;
    const QVariantMap report{{QStringLiteral("deleteItem"), removal->shareID()},
                             {QStringLiteral("type"), QStringLiteral("delete")}};
    if (succeeded)
        delegate->driveBatchAPIRequestWithSuccess(report, false);
    else
        delegate->driveBatchAPIRequestWithFail(report, false);
}

} // namespace

QString Share::tooManyRecipientsMessage()
{
    // With kMaxEmailRecipients at 10, this reads "…at most 10 addresses at once."
    return QStringLiteral("A share link can be e-mailed to at most %1 addresses at once.").arg(kMaxEmailRecipients);
}

void Share::getListWithPageLimit(qint32 limit, qint32 pageIndex, DriveAPICallback success, DriveAPICallback fail)
{
    auto request = std::make_shared<GetShareListAPI>();
    request->initWithItemLimit(limit, pageIndex, userLoginToken());
    sendSingleRequest(request, std::move(success), std::move(fail));
}

void Share::addShare(const std::shared_ptr<BaseDrive>& drive, const QVariantList& idOrPathArray,
                     DriveAPICallback success, DriveAPICallback fail)
{
    // An empty list returns without calling either success or fail.
    if (idOrPathArray.isEmpty())
        return;
    // A null drive sends an empty drive id.
    const QString driveID = drive ? drive->driveID() : QString();
    DriveRequestList requests;
    for (const QVariant& item : idOrPathArray) {
        const QVariantMap record = item.toMap();
        auto request = std::make_shared<AdditionalShareAPI>();
        // Missing keys take the QVariant defaults. A record with only "itemIDOrPath" therefore
        // gets isFolder false, maxDownload 0 and an empty expiry.
        request->initWithDriveID(driveID, record.value(kItemIDOrPath).toString(), record.value(kIsFolder).toBool(),
                                 record.value(kMaxDownload).toInt(), record.value(kShareExpireAt).toString(),
                                 record.value(kIsPublicShare).toBool(), albumOf(record), userLoginToken());
        requests.push_back(request);
    }
    sendBatchRequest(requests, false, std::move(success), std::move(fail),
                     [](BaseRequest& deciding, bool throughSuccessPath, DriveResponseCode code) {
                         if (throughSuccessPath && code == DriveResponseCode::Success) {
                             shareEvent(true, QString());
                             return;
                         }
                         shareEvent(false, QStringLiteral("%1---%2")
                                               .arg(deciding.responseStatusCode())
                                               .arg(DriveResponseClassifier::errorMessage(deciding)));
                     });
}

void Share::modifyShare(const QVariantList& records, DriveAPICallback success, DriveAPICallback fail)
{
    // As with creation, an empty list calls back nothing.
    if (records.isEmpty())
        return;
    DriveRequestList requests;
    for (const QVariant& item : records) {
        const QVariantMap record = item.toMap();
        auto request = std::make_shared<ModifyShareAPI>();
        // Changes are addressed by share id alone, so the drive id is empty and isFolder is false.
        request->initWithDriveID(QString(), record.value(kCollectionOrShareID).toString(), false,
                                 record.value(kMaxDownload).toInt(), record.value(kShareExpireAt).toString(),
                                 record.value(kIsPublicShare).toBool(), record.value(kIsResetPassword).toBool(),
                                 albumOf(record), userLoginToken());
        // {"shareExpireAt": ""} has the key, so it sets an empty expiry. A record without the key
        // sets keepsExpiry and leaves the expiry unchanged.
        request->keepsExpiry = !record.contains(kShareExpireAt);
        requests.push_back(request);
    }
    sendBatchRequest(requests, false, std::move(success), std::move(fail));
}

void Share::deleteCollectionOrShareID(const QVariantList& records, DriveAPICallback success, DriveAPICallback fail)
{
    if (records.isEmpty())
        return;
    DriveRequestList requests;
    for (const QVariant& item : records) {
        auto request = std::make_shared<RemoveShareAPI>();
        // A record without "collectionOrShareID" still sends a request, with an empty share id.
        request->initWithShareID(item.toMap().value(kCollectionOrShareID).toString(), userLoginToken());
        requests.push_back(request);
    }
    // This is the only batch here sent with true. Its requests are the ones the batch hooks below
    // turn into delete reports.
    sendBatchRequest(requests, true, std::move(success), std::move(fail));
}

void Share::sendEmailShare(const QString& shareID, const QStringList& emailAry, DriveAPICallback success,
                           DriveAPICallback fail)
{
    // Ten addresses are sent and eleven are refused. An empty list is not refused here and goes on
    // to the request.
    if (emailAry.size() > kMaxEmailRecipients) {
        // Reported like any other outcome: later, on the main thread.
        Dispatch::dispatchMain([fail] {
            // With no fail callback, the refusal is silent.
            if (fail)
                fail(DriveAPIResponse::initWithResponseData(tooManyRecipientsMessage().toUtf8(),
                                                            DriveResponseCode::Failed, 0));
        });
        return;
    }
    auto request = std::make_shared<SendEmailShareAPI>();
    request->initWithShareID(shareID, emailAry, userLoginToken());
    sendSingleRequest(request, std::move(success), std::move(fail));
}

void Share::batchRequestFinished(const std::shared_ptr<BaseRequest>& request)
{
    // Requests of every batch arrive here, and reportRemoval keeps only the removals.
    reportRemoval(delegate(), request, true);
}

void Share::batchRequestFailed(const std::shared_ptr<BaseRequest>& request)
{
    reportRemoval(delegate(), request, false);
}
