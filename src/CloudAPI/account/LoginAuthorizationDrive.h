#pragma once
// The signed-in session with the account server: sign-up, sign-in (with a two-step
// code when the server asks for one), sign-in through the account web site in the
// browser, the profile, the activation e-mail and sign-out; the linked drives made
// from the server's list, binding a new cloud through the browser, unlinking,
// renaming, moving a cloud to the top, the signed-in redirect address and feedback.
// Every result reaches the delegate once, as an AccountResultType word.
//
// The account token lives in memory only, from a sign-in (or sign-up) to sign-out.
// Main thread only.

#include "CloudAPI/BaseDrive.h"
#include "CloudAPI/account/BrowserCallbackListener.h"

#include <QImage>

#include <array>

class CLXDriveModel;

// The type words of the session's reports.
namespace AccountResultType {
inline const QString Register = QStringLiteral("register");
inline const QString Login = QStringLiteral("login");
inline const QString ThirdLogin = QStringLiteral("thirdLogin");
inline const QString UserInfo = QStringLiteral("userInfo");
inline const QString SendEmail = QStringLiteral("sendEmail");
inline const QString BindDrive = QStringLiteral("bindDrive");
inline const QString CancelAuth = QStringLiteral("cancelAuth");
inline const QString RenameAuth = QStringLiteral("renameAuth");
inline const QString SetTopIndex = QStringLiteral("setTopIndex");
inline const QString DriveCategory = QStringLiteral("driveCategory");
inline const QString RefreshCloud = QStringLiteral("refreshCloud");
inline const QString SendLog = QStringLiteral("sendLog");
inline const QString OfflineTaskDidOpen = QStringLiteral("offlineTaskDidOpen");
inline const QString OfflineTaskProgressValue = QStringLiteral("offlineTaskProgressValue");
} // namespace AccountResultType

// The signed-in user's profile.
class LoginAuthorizationDriveEntity {
public:
    QString nickName() const { return m_nickName; }
    void setNickName(const QString& value) { m_nickName = value; }
    QString firstName() const { return m_firstName; }
    void setFirstName(const QString& value) { m_firstName = value; }
    QString lastName() const { return m_lastName; }
    void setLastName(const QString& value) { m_lastName = value; }
    QString avatar() const { return m_avatar; }
    void setAvatar(const QString& value) { m_avatar = value; }
    QString language() const { return m_language; }
    void setLanguage(const QString& value) { m_language = value; }
    QString email() const { return m_email; }
    void setEmail(const QString& value) { m_email = value; }
    QString phone() const { return m_phone; }
    void setPhone(const QString& value) { m_phone = value; }
    QString country() const { return m_country; }
    void setCountry(const QString& value) { m_country = value; }
    QString region() const { return m_region; }
    void setRegion(const QString& value) { m_region = value; }
    QString city() const { return m_city; }
    void setCity(const QString& value) { m_city = value; }
    bool active() const { return m_active; }
    void setActive(bool value) { m_active = value; }
    bool disable() const { return m_disable; }
    void setDisable(bool value) { m_disable = value; }
    bool isFirst() const { return m_isFirst; }
    void setIsFirst(bool value) { m_isFirst = value; }
    QImage headImage() const { return m_headImage; }
    void setHeadImage(const QImage& value) { m_headImage = value; }

private:
    QString m_nickName;
    QString m_firstName;
    QString m_lastName;
    QString m_avatar;
    QString m_language;
    QString m_email;
    QString m_phone;
    QString m_country;
    QString m_region;
    QString m_city;
    bool m_active = false;
    bool m_disable = false;
    bool m_isFirst = false;
    QImage m_headImage;
};

class OfflineTaskChannel;

class LoginAuthorizationDrive : public BaseDrive {
public:
    // The account-server clients the session makes at sign-in.
    enum class AccountClient { CollectionFavorite, AccessHistory, Share, CollectionShare, OfflineTask };
    using AccountClientFactory = std::function<std::shared_ptr<BaseDrive>()>;
    // Each client class registers its factory; until then a plain BaseDrive stands in.
    static void setAccountClientFactory(AccountClient client, AccountClientFactory factory);

    LoginAuthorizationDrive();
    ~LoginAuthorizationDrive() override;

    // ---- Account (sign-up, sign-in, profile, sign-out)
    void userRegisterWithEmail(const QString& email, const QString& password, const QString& confirmPassword);
    void userLoginWithEmail(const QString& email, const QString& password, bool isRemember, const QString& g2fCode,
                            bool isNeedCode);
    // Browser sign-in on the account web site with a "google", "facebook" or "twitter" account.
    void userLoginWithThird(const QString& thirdPartyName, bool isLogin);
    // Completes a browser sign-in with the one-time code of its callback message.
    void userLoginWithCode(const QString& code);
    void userInfo();
    void sendActiveEmail();
    void userLogout();
    // Replaces loginEntity with a new profile read from a UserProfileRecord.
    void initLoginEntity(const QVariantMap& record);

    std::shared_ptr<LoginAuthorizationDriveEntity> loginEntity() const { return m_loginEntity; }
    void setLoginEntity(const std::shared_ptr<LoginAuthorizationDriveEntity>& entity) { m_loginEntity = entity; }
    std::shared_ptr<BaseDrive> collectionFavorite() const { return client(AccountClient::CollectionFavorite); }
    std::shared_ptr<BaseDrive> accessHistory() const { return client(AccountClient::AccessHistory); }
    std::shared_ptr<BaseDrive> share() const { return client(AccountClient::Share); }
    std::shared_ptr<BaseDrive> collectionShare() const { return client(AccountClient::CollectionShare); }
    std::shared_ptr<BaseDrive> offlineTask() const { return client(AccountClient::OfflineTask); }
    bool isThirdLogin() const { return m_isThirdLogin; }
    void setIsThirdLogin(bool value) { m_isThirdLogin = value; }
    bool isLoginModule() const { return m_isLoginModule; }
    void setIsLoginModule(bool value) { m_isLoginModule = value; }
    QString thirdPartyName() const { return m_thirdPartyName; }
    void setThirdPartyName(const QString& value) { m_thirdPartyName = value; }

    // ---- Linked drives
    // Makes (or, for a known id, updates the access token of) the drive of one
    // LinkedDriveRecord; true when a drive with that id was already listed.
    bool createDrive(const QVariantMap& record);
    void getAssociatedDriveIDWithToken(const QString& token, DriveAPICallback success, DriveAPICallback fail);
    void getCurrentUserDrive();
    void refreshCurrentUserDrive();
    void getDriveCategoryList();
    void driveAuthorizedWithName(const QString& serviceWord);
    void driveCancelAuthorizedWithName(const std::shared_ptr<BaseDrive>& drive);
    void driveRenameAuthorizedWithName(const std::shared_ptr<BaseDrive>& drive, const QString& newName);
    void driveTopIndexWithDrive(const std::shared_ptr<BaseDrive>& drive);
    std::shared_ptr<BaseDrive> getSaveDrive(const QString& driveID) const;
    void initDriveStatus(const std::shared_ptr<BaseDrive>& drive);
    // Drops an unlinked drive, and whatever this machine kept of its tokens.
    void freeDrive(const std::shared_ptr<BaseDrive>& drive);
    // The record's "expires_timestamp" (number or text, seconds since 1970; missing or null is 0).
    static QDateTime timestampToDate(const QVariantMap& record);
    void userAutoLoginRedirectURL(const QString& url, DriveAPICallback success, DriveAPICallback fail);
    using ProgressCallback = std::function<void(RequestProgress& progress)>;
    // Feedback: each call reports once, to its own callbacks, never to the delegate.
    // Without an account token, or when the server refuses the token (which is also
    // broadcast), the failure callback is called.
    void sendLogWithUploadFile(const std::shared_ptr<CLXDriveModel>& item, const QString& uploadType,
                               DriveAPICallback success, ProgressCallback progress, DriveAPICallback fail);
    void sendLogWithTitle(const QString& title, const QString& description, const QStringList& fileArray,
                          DriveAPICallback success, DriveAPICallback fail);

    // ---- Browser callback
    // Starts a wait for the message of a browser flow the user started; false when the
    // listening port could not be taken.
    bool waitBindingDrive(BrowserCallbackListener::Action expected);
    static std::optional<QVariantMap> parseStringToDictionary(const QString& text)
    {
        return BrowserCallbackListener::parseStringToDictionary(text);
    }
    // The listener serves every pending flow at once, so no wait is ever owed another.
    BrowserCallbackListener& callbackListener() { return *m_listener; }

    // Requests of the session that have not reported yet.
    int runningRequestCount() const { return int(m_running.size()); }

    // ---- Task socket (progress of server-run sync tasks); closed at sign-out.
    void openConnectOfflineTask();
    void closeConnectOfflineTask();
    void sendMsgOfflineTaskID(const QString& taskID);

private:
    using RequestHandler = std::function<void(LoginAuthorizationDrive& self, BaseRequest& request)>;
    // Starts an account request whose outcome matters only to the present session:
    // a reply that arrives after sign-out is dropped.
    void send(const std::shared_ptr<BaseRequest>& request, RequestHandler onSuccess, RequestHandler onFailure);
    void sendMultipart(const std::shared_ptr<BaseRequest>& request, ConstructingBodyBlock body,
                       RequestProgressBlock progress, RequestHandler onSuccess, RequestHandler onFailure);
    RequestCompletionBlock completion(RequestHandler handler);
    // How a request reports to the delegate: its result word, the usage event its
    // failures count under, whether it is a sign-in.
    struct Reporting;
    // A reply the server refused is counted and reported as a failure; any other goes to `accepted`.
    static RequestHandler replyHandler(const Reporting& how, RequestHandler accepted);
    // A failed exchange is counted, then reported, or broadcast when the account token was refused
    // (sign-in reports that too).
    static RequestHandler failureHandler(const Reporting& how);
    void sendReporting(const std::shared_ptr<BaseRequest>& request, const Reporting& how, RequestHandler accepted);
    void sendReportingAs(const std::shared_ptr<BaseRequest>& request, const QString& type);
    // Asks the server for the account's linked drives; an outcome reaches the session only while it lives.
    using LinkedDrivesHandler =
        std::function<void(LoginAuthorizationDrive& self, const std::shared_ptr<DriveAPIResponse>& response)>;
    void listLinkedDrives(LinkedDrivesHandler onList, LinkedDrivesHandler onFailure);
    void stopRunningRequests();

    void reportSuccess(const QString& type, const QVariant& reply);
    void reportFailure(const QString& type, const QVariantMap& userInfo);
    std::shared_ptr<LoginAuthorizationDrive> self();

    // Takes the account token and profile of a sign-in reply; false when it has no token.
    bool adoptSignIn(const QVariantMap& reply);
    // Adopts an accepted sign-in reply and loads the rest; one without a token fails under `type`.
    void acceptSignIn(const QString& type, BaseRequest& finished);
    void completeSignIn();
    void finishSignIn();
    void makeAccountClients();
    std::shared_ptr<BaseDrive> client(AccountClient which) const
    {
        return m_clients[static_cast<size_t>(which)];
    }

    // The listener's ticket of the wait it started, 0 when nothing waits. A sign-in's
    // page is handed `state`, and its message is taken only with that state.
    quint64 openInBrowser(const QUrl& url, BrowserCallbackListener::Action expected, const QString& failureType,
                          const QString& state = {});
    void endBrowserSignInWait();
    // Clears the cancel flag a sign-in that has not ended yet left, dropping that sign-in.
    void abandonCancelledSignIn();
    void callbackArrived(BrowserCallbackListener::Action action, const QVariantMap& message);
    void callbackTimedOut(BrowserCallbackListener::Action action);
    void confirmBinding(const QVariantMap& message);

    std::shared_ptr<LoginAuthorizationDriveEntity> m_loginEntity;
    std::array<std::shared_ptr<BaseDrive>, 5> m_clients;
    bool m_isThirdLogin = false;
    bool m_isLoginModule = false;
    // The wait of the browser sign-in started last.
    quint64 m_browserSignInTicket = 0;
    QString m_thirdPartyName;
    std::unique_ptr<BrowserCallbackListener> m_listener;
    std::unique_ptr<OfflineTaskChannel> m_taskChannel;
    // Raised by sign-out: replies of requests sent before it are dropped.
    quint64 m_generation = 0;
    std::vector<std::shared_ptr<BaseRequest>> m_running;
};
