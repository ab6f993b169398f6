#pragma once
// The cloud hub: the one object between the screens and everything behind them.
// It owns the signed-in session and is its delegate; every result the session
// reports leaves the hub as a named notification on the default centre. It keeps
// one per-cloud manager per linked drive (keyed by drive id; an iCloud Drive manager
// by its Apple ID), restores the saved iCloud Drive sessions when a sign-in
// completes, builds the add-cloud catalogue and holds the server-kept content lists
// and the references several screens share.
//
// Main thread, except where a member says otherwise.

#include "CloudAPI/BaseDrive.h"
#include "CloudAPI/BaseDriveDelegate.h"
#include "hub/CLXBaseManager.h"
#include "hub/CLXCloudEntity.h"
#include "platform/NotificationCenter.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class LoginAuthorizationDrive;
class CLXUserHistoryTable;

// Names the hub posts (its part of the CloudHubNotification family).
namespace CloudHubNotification {
inline const QString AccountLoginSuccessed = QStringLiteral("Account_Login_Successed");
inline const QString AccountLogoutSuccessed = QStringLiteral("Account_Logout_Successed");
inline const QString AccountCreateSuccessed = QStringLiteral("Account_Create_Successed");
inline const QString AccountCreateErrored = QStringLiteral("Account_Create_Errored");
inline const QString AccountLoginErrored = QStringLiteral("Account_Login_Errored");
inline const QString ThirdAccountLoginSuccessd = QStringLiteral("Third_Account_Login_Successd");
inline const QString ThirdAccountLoginErrored = QStringLiteral("Third_Account_Login_Errored");
inline const QString BindDriveSuccessed = QStringLiteral("Bind_Drive_Successed");
inline const QString BindDriveErrored = QStringLiteral("Bind_Drive_Errored");
inline const QString DeleteDriveSuccessed = QStringLiteral("Delete_Drive_Successed");
inline const QString DeleteDriveErrored = QStringLiteral("Delete_Drive_Errored");
inline const QString RefreshDriveSuccessed = QStringLiteral("Refresh_Drive_successed");
inline const QString RefreshDriveErrored = QStringLiteral("Refresh_Drive_errored");
inline const QString GetUserInfoSuccess = QStringLiteral("getUserInfo_Success");
inline const QString GetUserInfoFailed = QStringLiteral("getUserInfo_Failed");
inline const QString SendEamilSuccess = QStringLiteral("sendEamil_Success");
inline const QString SendEamilFailed = QStringLiteral("sendEamil_Failed");
inline const QString OfflineTaskDidOpen = QStringLiteral("OfflineTask_DidOpen");
inline const QString OfflineTaskPrgressValue = QStringLiteral("OfflineTask_PrgressValue");
inline const QString HistoryDriveSuccessed = QStringLiteral("History_Drive_Successed");
inline const QString HistoryDriveErrored = QStringLiteral("History_Drive_Errored");
inline const QString StarDriveFileSuccessed = QStringLiteral("Star_Drive_File_Successed");
inline const QString StarDriveFileErrored = QStringLiteral("Star_Drive_File_Errored");
inline const QString ShareDriveFileSuccessed = QStringLiteral("Share_Drive_File_Successed");
inline const QString ShareDriveFileErrored = QStringLiteral("Share_Drive_File_Errored");
inline const QString CollectionShareDriveFileSuccessed = QStringLiteral("Collection_Share_Drive_File_Successed");
inline const QString CollectionShareDriveFileErrored = QStringLiteral("Collection_Share_Drive_File_Errored");
inline const QString HomePageHistoryReload = QStringLiteral("HomePage_History_reload");
inline const QString AddShareNotification = QStringLiteral("Add_Share_Notification");
inline const QString ModifyShareNotification = QStringLiteral("Modify_Share_Notification");
inline const QString ShareEmaiNotification = QStringLiteral("Share_Emai_Notification");
inline const QString DeleteShareSuccessed = QStringLiteral("Delete_Share_Successed");
inline const QString DeleteShareErrored = QStringLiteral("Delete_Share_Errored");
inline const QString DeleteCollectonShareSuccessed = QStringLiteral("Delete_CollectonShare_Successed");
inline const QString DeleteCollectonShareErrored = QStringLiteral("Delete_CollectonShare_Errored");
// Posted by others, heard beside the hub's.
inline const QString AddStarSuccessed = QStringLiteral("Add_Star_Successed");
inline const QString AddStarErrored = QStringLiteral("Add_Star_Errored");
inline const QString DeleteStarSuccessed = QStringLiteral("Delete_Star_Successed");
inline const QString DeleteStarErrored = QStringLiteral("Delete_Star_Errored");
inline const QString DeleteHistorySuccessed = QStringLiteral("Delete_History_Successed");
inline const QString DeleteHistoryErrored = QStringLiteral("Delete_History_Errored");
inline const QString RefreshLoginCloud = QStringLiteral("Refresh_Login_Cloud");
} // namespace CloudHubNotification

class CLXCloudManager : public BaseDriveDelegate, public std::enable_shared_from_this<CLXCloudManager> {
public:
    // Makes the manager of a drive type's class (CLXBaseManager::create<M>(drive)).
    using ManagerFactory = std::function<std::shared_ptr<CLXBaseManager>(const std::shared_ptr<BaseDrive>& drive)>;
    // What the hub needs of iCloud Drive: a drive made with its plain initialiser, and
    // the manager made with (Apple ID, password, delegate), which finds its drive
    // through getBindDrive and signs it in again from the saved cookies.
    struct ICloudDriveFactory {
        std::function<std::shared_ptr<BaseDrive>()> makeDrive;
        std::function<std::shared_ptr<CLXBaseManager>(const QString& appleID, const QString& password,
                                                      const std::weak_ptr<CLXDriveDelegate>& delegate)>
            makeManager;
    };
    using UserTableFactory = std::function<std::shared_ptr<CLXUserHistoryTable>()>;

    // The one hub, made on first use (any thread; one object however many ask at once).
    static CLXCloudManager& singleton();

    // ---- Classes behind the hub, registered by their own code (any thread)
    // The manager class of a drive type (replacing its row's). Only drive types whose row
    // of the provider table says the hub makes managers have one; other words are ignored.
    static void registerManagerFactory(const QString& driveType, ManagerFactory factory);
    template <class M>
    static void registerManagerClass(const QString& driveType)
    {
        registerManagerFactory(driveType,
                               [](const std::shared_ptr<BaseDrive>& drive) { return CLXBaseManager::create<M>(drive); });
    }
    static void unregisterManagerFactory(const QString& driveType);
    static void setICloudDriveFactory(ICloudDriveFactory factory);
    // A new iCloud Drive manager that signs the Apple ID in afresh with the password and
    // reports to the delegate; null without iCloud Drive support.
    static std::shared_ptr<CLXBaseManager> makeICloudManager(const QString& appleID, const QString& password,
                                                             const std::weak_ptr<CLXDriveDelegate>& delegate);
    // How a new operation-history object is made (initWithPath: with no path).
    static void setUserTableFactory(UserTableFactory factory);

    // ---- Entry points for the screens
    void getUserInformation();
    void createAccount(const QString& email, const QString& password, const QString& confirmPassword);
    void loginAccount(const QString& email, const QString& password, bool isRemember, const QString& g2fCode,
                      bool isNeedCode);
    // "google", "facebook" or "twitter".
    void loginThirdParty(const QString& serviceWord);
    void logoutAccount();
    void addCloud(const QString& serviceWord);
    void deleteCloud(const std::shared_ptr<BaseDrive>& drive);
    void driveTopIndexWithDrive(const std::shared_ptr<BaseDrive>& drive);
    // The first linked drive with the id, or null.
    std::shared_ptr<BaseDrive> getBindDrive(const QString& driveID) const;
    void refresh();
    void getDriveCategoryList();
    void saveCloudManager(const std::shared_ptr<BaseDrive>& drive);
    // The drive's manager, made first when none is stored; null for a type without one.
    std::shared_ptr<CLXBaseManager> getCloudManager(const std::shared_ptr<BaseDrive>& drive);
    void removeCloudManager(const std::shared_ptr<BaseDrive>& drive);
    // Makes the manager of the drive's type and stores it, replacing any entry; null
    // (and nothing stored) for a type without one.
    std::shared_ptr<CLXBaseManager> createCloudManager(const std::shared_ptr<BaseDrive>& drive);

    // ---- Catalogue
    void getDriveCategorySeccussed(const QVariant& reply);
    void getDriveCategoryErrored();
    void addDefultCloud();
    void setNewCloudEntity(CLXCloudEntity& entity) const;

    // ---- Session reports
    void driveDidLogIn(const std::shared_ptr<BaseDrive>& drive) override;
    void driveDidLogOut(const std::shared_ptr<BaseDrive>& drive) override;
    void driveAPIRequestWithSuccessWithType(const std::shared_ptr<BaseDrive>& drive, const QVariant& reply,
                                            const QString& type) override;
    void driveAPIRequestWithFailedWithType(const std::shared_ptr<BaseDrive>& drive, const QVariantMap& userInfo,
                                           const QString& type) override;
    void driveLogInFailWithError(const std::shared_ptr<BaseDrive>& drive, const QString& error) override;
    void driveLogInFailWithResponseCode(const std::shared_ptr<BaseDrive>& drive, qint32 code) override;
    void driveNeedSecurityCode(const std::shared_ptr<BaseDrive>& drive) override;
    void driveAccountLocked(const std::shared_ptr<BaseDrive>& drive) override;

    // ---- Content-list upkeep (observers of "Add_Star_Successed", "Delete_Star_Successed"
    // and "Delete_History_Successed")
    void addStarRecordsSuccessed(const Notification& notification);
    void cancleStarRecordsSuccessed(const Notification& notification);
    void deleteHistorySuccessed(const Notification& notification);

    // ---- Fields
    std::shared_ptr<LoginAuthorizationDrive> driveManager() const { return m_driveManager; }
    NotificationCenter& nc() const { return NotificationCenter::defaultCenter(); }
    // Any thread.
    QString curEmail() const;
    void setCurEmail(const QString& value);
    QString curPassword() const { return m_curPassword; }
    void setCurPassword(const QString& value) { m_curPassword = value; }
    // Drive id (Apple ID for iCloud Drive) to manager, in id order.
    const QMap<QString, std::shared_ptr<CLXBaseManager>>& cloudManagerDic() const { return m_cloudManagerDic; }
    QMap<QString, std::shared_ptr<CLXBaseManager>>& cloudManagerDic() { return m_cloudManagerDic; }
    const QStringList& categroyAryM() const { return m_categroyAryM; }
    QStringList& categroyAryM() { return m_categroyAryM; }
    const QMap<QString, QList<CLXCloudEntityPtr>>& contentCloudDicM() const { return m_contentCloudDicM; }
    QMap<QString, QList<CLXCloudEntityPtr>>& contentCloudDicM() { return m_contentCloudDicM; }
    CLXDriveModelList& starAry() { return m_starAry; }
    CLXDriveModelList& shareAry() { return m_shareAry; }
    CLXDriveModelList& collectionShareAry() { return m_collectionShareAry; }
    // The two transfer list screens, stored by the main page.
    QObject* transferViewController() const { return m_transferViewController; }
    void setTransferViewController(QObject* value) { m_transferViewController = value; }
    QObject* syncTransferViewController() const { return m_syncTransferViewController; }
    void setSyncTransferViewController(QObject* value) { m_syncTransferViewController = value; }
    std::shared_ptr<CLXUserHistoryTable> userTable() const { return m_userTable; }
    void setUserTable(const std::shared_ptr<CLXUserHistoryTable>& value) { m_userTable = value; }
    bool isLoadingHistory() const { return m_isLoadingHistory; }
    void setIsLoadingHistory(bool value) { m_isLoadingHistory = value; }
    bool isLoadingStar() const { return m_isLoadingStar; }
    void setIsLoadingStar(bool value) { m_isLoadingStar = value; }
    bool isLoginView() const { return m_isLoginView; }
    void setIsLoginView(bool value) { m_isLoginView = value; }
    bool isThirdLogin() const { return m_isThirdLogin; }
    void setIsThirdLogin(bool value) { m_isThirdLogin = value; }
    // The rows of the last history removal; none until the first.
    std::optional<CLXDriveModelList>& deleteHistoryArray() { return m_deleteHistoryArray; }
    // The hub's own lock (share removals).
    std::mutex& hubLock() { return m_hubLock; }

    CLXCloudManager();
    ~CLXCloudManager() override;
    CLXCloudManager(const CLXCloudManager&) = delete;
    CLXCloudManager& operator=(const CLXCloudManager&) = delete;

private:
    void init();
    bool isSession(const std::shared_ptr<BaseDrive>& drive) const;
    void setUsageDimension() const;
    void post(const QString& name, const QVariant& object = {}, const QVariantMap& userInfo = {});
    void restoreICloudDrives(const QString& email);
    std::shared_ptr<CLXUserHistoryTable> makeUserTable() const;

    std::shared_ptr<LoginAuthorizationDrive> m_driveManager;
    mutable std::mutex m_emailMutex;
    QString m_curEmail;
    QString m_curPassword;
    QMap<QString, std::shared_ptr<CLXBaseManager>> m_cloudManagerDic;
    QStringList m_categroyAryM;
    QMap<QString, QList<CLXCloudEntityPtr>> m_contentCloudDicM;
    CLXDriveModelList m_starAry;
    CLXDriveModelList m_shareAry;
    CLXDriveModelList m_collectionShareAry;
    QPointer<QObject> m_transferViewController;
    QPointer<QObject> m_syncTransferViewController;
    std::shared_ptr<CLXUserHistoryTable> m_userTable;
    // What an e-mail sign-in in progress replaced: a failed one puts it back, so no
    // history is kept under an address that never signed in.
    struct AccountBeforeSignIn {
        QString email;
        QString password;
        std::shared_ptr<CLXUserHistoryTable> userTable;
    };
    std::optional<AccountBeforeSignIn> m_beforeSignIn;
    bool m_isLoadingHistory = false;
    bool m_isLoadingStar = false;
    bool m_isLoginView = false;
    bool m_isThirdLogin = false;
    std::optional<CLXDriveModelList> m_deleteHistoryArray;
    std::mutex m_hubLock;
    NotificationObservers m_observers;
};
