#pragma once
// The provider token refresh through the account server that every linked provider
// drive shares: GET "drive/<id>/refresh" with the account token. A provider's
// refreshToken(...) and refreshTokenWithDrive() call these, then keep what is their own
// (for some, the token record under the drive id).

#include "CloudAPI/BaseDrive.h"

#include <chrono>

namespace LinkedDriveTokenRefresh {

// Sends the refresh for `driveID` with the account token. On a reply object whose "id"
// is the drive's id, the drive takes "token" as its access token and
// "expires_timestamp" (seconds since 1970) as its expiry. `success` gets code 0 (its
// content is the reply); a classified failure reaches `fail` with its code (5: the
// account token was refused). Callbacks run on the main thread.
void refreshToken(const std::shared_ptr<BaseDrive>& drive, const QString& loginToken, const QString& driveID,
                  DriveAPICallback success, DriveAPICallback fail);

// The same for a worker thread, waiting for the reply: Refreshed when a new token was
// stored, TokenRefused for code 5, NotRefreshed otherwise (also without an account
// token, on the main thread, or after `timeout`).
RefreshTokenResult refreshTokenWithDrive(const std::shared_ptr<BaseDrive>& drive,
                                         std::chrono::milliseconds timeout = std::chrono::seconds(90));

} // namespace LinkedDriveTokenRefresh
