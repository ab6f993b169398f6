#pragma once
// Receiver of a drive's reports: sign-in results, account-server results and the
// per-item results of multi-item operations. Every operation is optional: the
// default bodies do nothing, so a receiver overrides only what it listens to.
// Drives hold their delegate weakly.

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

class BaseDrive;

class BaseDriveDelegate {
public:
    virtual ~BaseDriveDelegate() = default;

    // The drive is signed in (account session, iCloud Drive, or logIn with a valid token).
    virtual void driveDidLogIn(const std::shared_ptr<BaseDrive>& drive) {}
    virtual void driveDidLogOut(const std::shared_ptr<BaseDrive>& drive) {}
    // An account-server operation of the session succeeded; `type` is its result type word.
    virtual void driveAPIRequestWithSuccessWithType(const std::shared_ptr<BaseDrive>& drive, const QVariant& reply,
                                                    const QString& type)
    {
    }
    // Such an operation failed; `userInfo` is the request's error information.
    virtual void driveAPIRequestWithFailedWithType(const std::shared_ptr<BaseDrive>& drive,
                                                   const QVariantMap& userInfo, const QString& type)
    {
    }
    // A provider's own sign-in on this machine failed.
    virtual void driveLogInFailWithError(const std::shared_ptr<BaseDrive>& drive, const QString& error) {}
    // An iCloud Drive sign-in failed with this status.
    virtual void driveLogInFailWithResponseCode(const std::shared_ptr<BaseDrive>& drive, qint32 code) {}
    // iCloud Drive asks for a two-factor code.
    virtual void driveNeedSecurityCode(const std::shared_ptr<BaseDrive>& drive) {}
    virtual void driveAccountLocked(const std::shared_ptr<BaseDrive>& drive) {}
    // The request for a code on a trusted device returned this HTTP status.
    virtual void driveWithGetSecurity(const std::shared_ptr<BaseDrive>& drive, qint64 status) {}
    // The request for a code by text message returned this HTTP status.
    virtual void driveWithGetSMSSecurity(const std::shared_ptr<BaseDrive>& drive, qint64 status) {}
    // One item of a multi-item operation succeeded / failed. Report keys: "deleteItem",
    // "type", and for copies "targetID" (and "targetPath"). `isComplete` is always false:
    // the end of the whole operation reaches the caller through its own callbacks.
    virtual void driveBatchAPIRequestWithSuccess(const QVariantMap& report, bool isComplete) {}
    virtual void driveBatchAPIRequestWithFail(const QVariantMap& report, bool isComplete) {}
};
