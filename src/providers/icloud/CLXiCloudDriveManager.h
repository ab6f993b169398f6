#pragma once
// The manager of one linked Apple ID. It starts the drive's sign-in (afresh with a
// password from the sign-in window, or again with the cookies kept for the Apple ID
// when the program account signs in), relays the two-step code exchange, keeps the
// Apple ID's cookies in the link store after a password sign-in, and turns listings
// and item changes into rows and DriveEvent reports like every other manager.

#include "hub/CLXBaseManager.h"
#include "hub/CLXiCloudSignIn.h"

class iCloudDrive;

namespace ICloudNotification {
inline const QString AuthorityTrust = QStringLiteral("Authority_trust");
} // namespace ICloudNotification

class CLXiCloudDriveManager : public CLXBaseManager, public CLXiCloudSignIn {
public:
    CLXiCloudDriveManager();
    // The keep-alive of a drive nobody manages any more stops.
    ~CLXiCloudDriveManager() override;

    // initWithUserID:WithPassID:WithDelegate: a password signs in afresh; an empty one
    // signs the hub's linked drive of that Apple ID in again from the stored cookies.
    static std::shared_ptr<CLXiCloudDriveManager> initWithUserID(const QString& appleID, const QString& password,
                                                                 const std::weak_ptr<CLXDriveDelegate>& delegate);
    // A new password sign-in on this manager, with a new drive.
    // The drive it served before stays aside until the new one has signed in.
    void loginiCloudDriveWithUserID(const QString& appleID, const QString& password,
                                    const std::weak_ptr<CLXDriveDelegate>& delegate) override;

    QString userID() const override { return m_userID; }
    std::shared_ptr<iCloudDrive> icloudDrive() const { return m_drive; }
    bool isloginComplete() const override { return m_isloginComplete; }
    void setIsloginComplete(bool value) override { m_isloginComplete = value; }
    bool isHaveCookie() const { return m_isHaveCookie; }

    // ---- From the screen
    void setTwoCodeID(const QString& code) override;
    void resendGetSecurity() override;
    void resendGetSMSSecurity() override;
    // The password sign-in's drive goes (with whatever it still awaits); the drive
    // served before it comes back. Nothing after a sign-in that succeeded.
    void cancelSignIn() override;

    // ---- From the drive
    void driveDidLogIn(const std::shared_ptr<BaseDrive>& drive) override;
    void driveLogInFailWithResponseCode(const std::shared_ptr<BaseDrive>& drive, qint32 code) override;
    void driveNeedSecurityCode(const std::shared_ptr<BaseDrive>& drive) override;
    void driveWithGetSecurity(const std::shared_ptr<BaseDrive>& drive, qint64 status) override;
    void driveWithGetSMSSecurity(const std::shared_ptr<BaseDrive>& drive, qint64 status) override;

    // ---- Manager operations
    void loadData() override;
    void recursiveDirectoryContentsDicsFor(const QString& folder, bool isLoadThumImg,
                                           const std::weak_ptr<CLXDriveDelegate>& receiver) override;
    void getAccount() override;
    void createDriveEntity(const CLXDriveModelPtr& row, const QVariantMap& resDic) override;
    void deleteDriveItem(const QVariantList& items) override;
    void reName(const QString& newName, const QVariantList& idOrPathArray, const CLXDriveModelPtr& entity) override;
    void createFolder(const QString& name, const QString& parent, const CLXDriveModelPtr& entity) override;
    void moveToNewParent(const QString& target, const QVariantList& idOrPaths) override;
    // "2019-08-13T08:41:37Z" as "2019-08-13 08:41:37 "; a stamp with an offset as local
    // time; "--" for anything shorter than a date and a time.
    QString dateForm2001DateSting(const QString& text) const override;

    // Forgets nothing of the link store; tells the drive the session ended.
    void userDidLogout();

    // The program account the link store is kept under.
    static QString accountEmail();
    // The cookie dictionary as the link store keeps it, and back.
    static QByteArray cookieBytes(const QVariantMap& cookie);
    static QVariantMap cookieFromBytes(const QByteArray& bytes);

private:
    void adoptDrive(const std::shared_ptr<iCloudDrive>& drive);
    void startFreshSignIn(const QString& appleID, const QString& password,
                          const std::weak_ptr<CLXDriveDelegate>& delegate);
    void postRefreshTokenInvalid(const QVariant& object);
    void storeCookies();
    // Cookies that later replies renewed replace the kept ones of a linked Apple ID.
    void keepRenewedCookies(const std::shared_ptr<iCloudDrive>& drive);
    void replacePreviousDrive();

    QString m_userID;
    std::shared_ptr<iCloudDrive> m_drive;
    // While a password sign-in runs on a manager that served a drive already.
    std::shared_ptr<iCloudDrive> m_previousDrive;
    bool m_previousHaveCookie = false;
    bool m_passwordSignInRunning = false;
    bool m_isHaveCookie = false;
    bool m_isloginComplete = false;
    bool m_isRpLoadData = false;
    // The program account's sign-out stops the keep-alive.
    NotificationObservers m_observers;
};
