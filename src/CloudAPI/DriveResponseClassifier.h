#pragma once
// How a drive judges a finished request: a DriveResponseCode plus an error text
// written into the request's userInfo under "errorMessage"; the three broadcasts
// that concern the whole application; and the outcome of a batch of drive requests.
// BaseDrive's classifier operations forward here (providers replace the success one).

#include "CloudAPI/DriveAPIResponse.h"

#include <QString>

#include <functional>

class BaseRequest;
class BatchRequest;

namespace DriveNotification {
inline const QString StorageQuotaExceeded = QStringLiteral("Storage Quota Exceeded");
inline const QString RefreshTokenInvalid = QStringLiteral("Refresh Token Invalid");
inline const QString UserTokenInvalid = QStringLiteral("User Token Invalid");
// User-information keys (without the spaces of the names).
inline const QString StorageQuotaExceededKey = QStringLiteral("StorageQuotaExceeded");
inline const QString RefreshTokenInvalidKey = QStringLiteral("RefreshTokenInvalid");
inline const QString UserTokenInvalidKey = QStringLiteral("UserTokenInvalid");
} // namespace DriveNotification

class DriveResponseClassifier {
public:
    // For a request that reached its success callback. A 2xx status counts as success
    // only for a completed exchange: a reply cut short by the transport is a failure.
    static DriveResponseCode checkResponseTypeWithSuccess(BaseRequest& request);
    // For a request that reached its failure callback. A cloud's "too many write
    // operations" reply (409/429), which the engine has already retried, is a failure (16).
    static DriveResponseCode checkResponseTypeWithFailed(BaseRequest& request);

    // "Storage Quota Exceeded" from the drive, with {"StorageQuotaExceeded": serviceWord}
    // when the drive type's row of the provider table has a quota word.
    static void responseStorageQuotaExceededWithNotify(const void* drive, const QString& serviceWord);
    static void responseTokenInvalidWithNotify(const void* drive);
    static void responseUserTokenInvalidWithNotify(const void* drive);

    // userInfo["errorMessage"] as text (JSON text when the server sent a non-text value).
    static QString errorMessage(const BaseRequest& request);
    // A failure record: the UTF-8 bytes of the error message, the code and the status.
    static std::shared_ptr<DriveAPIResponse> failureResponse(const BaseRequest& request, DriveResponseCode code);

    // What a drive supplies to judge a batch: its (possibly replaced) classifiers and
    // its two broadcasts.
    struct BatchHooks {
        std::function<DriveResponseCode(BaseRequest&)> checkResponseTypeWithSuccess =
            &DriveResponseClassifier::checkResponseTypeWithSuccess;
        std::function<DriveResponseCode(BaseRequest&)> checkResponseTypeWithFailed =
            &DriveResponseClassifier::checkResponseTypeWithFailed;
        std::function<void()> responseStorageQuotaExceededWithNotify;
        std::function<void()> responseTokenInvalidWithNotify;
    };
    // Batch success callback: the last request of the list decides. A full storage
    // is broadcast and still reported to `fail`, so the caller always completes.
    static void batchRequestSucceeded(const BatchRequest& batch, const BatchHooks& hooks,
                                      const DriveAPICallback& success, const DriveAPICallback& fail);
    // Batch failure callback: the batch's failedRequest decides.
    static void batchRequestFailed(const BatchRequest& batch, const BatchHooks& hooks,
                                   const DriveAPICallback& success, const DriveAPICallback& fail);
};
