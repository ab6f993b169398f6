/*
 * Renews a linked drive's access token through the account server, either with callbacks or by
 * blocking a worker thread. refreshToken sends the request and, when the reply matches, writes the
 * new token and expiry into the drive. refreshTokenWithDrive wraps refreshToken and judges the
 * outcome by whether the drive's token or expiry changed.
 */
#include "CloudAPI/account/LinkedDriveTokenRefresh.h"

#include "CloudAPI/DriveResponseClassifier.h"
#include "CloudAPI/account/AccountServerAPI.h"
#include "platform/Dispatch.h"

#include <QJsonDocument>

namespace LinkedDriveTokenRefresh {

void refreshToken(const std::shared_ptr<BaseDrive>& drive, const QString& loginToken, const QString& driveID,
                  DriveAPICallback success, DriveAPICallback fail)
{
    auto request = std::make_shared<RefreshTokenAPI>();
    request->initWithUserLoginTokenWithDriveID(loginToken, driveID);
    // Held weakly so that the pending request does not keep the drive alive. A drive that is gone
    // by reply time is simply not updated.
    std::weak_ptr<BaseDrive> weak = drive;
    request->startWithCompletionBlockWithSuccess(
        [weak, driveID, success, fail](const std::shared_ptr<BaseRequest>& finished) {
            // The account server's replies are judged by the account server's rules,
            // whatever the provider's own classifier says about its API.
            const DriveResponseCode code = DriveResponseClassifier::checkResponseTypeWithSuccess(*finished);
            if (code != DriveResponseCode::Success) {
                if (fail)
                    fail(DriveResponseClassifier::failureResponse(*finished, code));
                return;
            }
            const QVariant reply = QJsonDocument::fromJson(finished->responseData()).toVariant();
            const QVariantMap object = reply.toMap();
            auto target = weak.lock();
            // The token is stored only when the drive still lives, the reply is a JSON object and
            // its "id" equals driveID. A reply for another id leaves the drive as it was but still
            // reaches success. A missing "expires_timestamp" reads as 0, which gives the epoch's
            // start.
            if (target && reply.metaType().id() == QMetaType::QVariantMap &&
                object.value(QStringLiteral("id")).toString() == driveID) {
                target->setAccessToken(object.value(QStringLiteral("token")).toString());
                target->setExpirationDate(QDateTime::fromSecsSinceEpoch(
                    object.value(QStringLiteral("expires_timestamp")).toLongLong(), Qt::UTC));
            }
            if (success)
                success(DriveAPIResponse::initWithResponseData(finished->responseData(), code,
                                                               finished->responseStatusCode()));
        },
        [fail](const std::shared_ptr<BaseRequest>& failed) {
            const DriveResponseCode code = DriveResponseClassifier::checkResponseTypeWithFailed(*failed);
            if (fail)
                fail(DriveResponseClassifier::failureResponse(*failed, code));
        });
}

RefreshTokenResult refreshTokenWithDrive(const std::shared_ptr<BaseDrive>& drive, std::chrono::milliseconds timeout)
{
    // Blocks until the reply arrives. On the main thread, with no drive, or with no login token,
    // it returns NotRefreshed at once without sending anything.
    if (!drive || Dispatch::isMainThread())
        return RefreshTokenResult::NotRefreshed;
    const QString loginToken = drive->userLoginToken();
    if (loginToken.isEmpty())
        return RefreshTokenResult::NotRefreshed;

    struct Outcome {
        std::mutex mutex;
        RefreshTokenResult result = RefreshTokenResult::NotRefreshed;
        ReplyWait wait;
    };
    // Shared with both callbacks, so that a reply arriving after the time-out still writes into a
    // live object that no one reads.
    auto outcome = std::make_shared<Outcome>();
    // The token and expiry from before the request. Success counts as Refreshed only if either one
    // changed, so a reply for another drive id, or one repeating the same token and expiry, gives
    // NotRefreshed.
    const QString before = drive->accessToken();
    const QDateTime expiryBefore = drive->expirationDate();
    std::weak_ptr<BaseDrive> weak = drive;
    refreshToken(
        drive, loginToken, drive->driveID(),
        [outcome, weak, before, expiryBefore](const std::shared_ptr<DriveAPIResponse>&) {
            auto target = weak.lock();
            const bool stored =
                target && (target->accessToken() != before || target->expirationDate() != expiryBefore);
            {
                std::lock_guard lock(outcome->mutex);
                outcome->result = stored ? RefreshTokenResult::Refreshed : RefreshTokenResult::NotRefreshed;
            }
            outcome->wait.finish();
        },
        [outcome](const std::shared_ptr<DriveAPIResponse>& response) {
            {
                std::lock_guard lock(outcome->mutex);
                // Only an invalid-token failure becomes TokenRefused; every other failure,
                // including a null response, is NotRefreshed.
                outcome->result = response && response->responseCode() == DriveResponseCode::TokenInvalid
                                      ? RefreshTokenResult::TokenRefused
                                      : RefreshTokenResult::NotRefreshed;
            }
            outcome->wait.finish();
        });
    // Any wait result other than Finished, such as a time-out, gives NotRefreshed, whatever the
    // callbacks set later.
    if (outcome->wait.wait(timeout) != ReplyWait::Result::Finished)
        return RefreshTokenResult::NotRefreshed;
    std::lock_guard lock(outcome->mutex);
    return outcome->result;
}

} // namespace LinkedDriveTokenRefresh
