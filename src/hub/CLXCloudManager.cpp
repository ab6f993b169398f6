/*
 * Implements the cloud hub: one process-wide object that owns a LoginAuthorizationDrive session,
 * acts as its delegate and turns each session report into a named notification. Screen entry
 * points record a usage dimension and forward to the session. Its replies come back through the
 * delegate methods, which ignore any drive that is not a session and dispatch on the reply's type
 * word. Per-drive managers are built lazily from registered factories and cached by drive id. The
 * iCloud Drive and user-table factories live in a mutex-guarded static, so they can be set from
 * any thread. An e-mail sign-in keeps a snapshot of the previous account so that a failure can
 * roll it back.
 */
#include "hub/CLXCloudManager.h"

#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "CloudAPI/model/CLXClipboard.h"
#include "CloudAPI/model/CLXTransferHistoryTable.h"
#include "core/LocalizedText.h"
#include "core/ProviderDescriptor.h"
#include "core/TempHelper.h"
#include "core/UsageTracker.h"
#include "hub/iCloudLinkStore.h"

#include <spdlog/spdlog.h>

#include <map>

namespace {

// Process-wide store for the two factories that callers register; the one mutex guards both, so a
// reader never sees a half-assigned std::function.
struct Factories {
    std::mutex mutex;
    CLXCloudManager::ICloudDriveFactory iCloud;
    CLXCloudManager::UserTableFactory userTable;
};

// A function-local static is built on first call, so registration works whatever order the
// registering code's statics initialise in.
Factories& factories()
{
    static Factories instance;
    return instance;
}

// A failure value the session left empty is no value at all.
QVariant failureObject(const QVariantMap& userInfo)
{
    return userInfo.isEmpty() ? QVariant() : QVariant(userInfo);
}

} // namespace

CLXCloudManager& CLXCloudManager::singleton()
{
    // Lives until the process ends: never torn down during a run, so the session
    // inside it is never destroyed after the application object.
    static std::shared_ptr<CLXCloudManager>* const instance = [] {
        // The object must already be owned by a shared_ptr before init runs, because init calls
        // shared_from_this and weak_from_this; that is why init is not called from the
        // constructor.
        auto* holder = new std::shared_ptr<CLXCloudManager>(std::make_shared<CLXCloudManager>());
        (*holder)->init();
        return holder;
    }();
    // The static's initialiser runs once even when several threads ask at the same time, so
    // exactly one hub is made.
    return **instance;
}

CLXCloudManager::CLXCloudManager() = default;
CLXCloudManager::~CLXCloudManager() = default;

void CLXCloudManager::init()
{
    m_driveManager = std::make_shared<LoginAuthorizationDrive>();
    // The session keeps the hub as its delegate, and every delegate method below is reached
    // through this pointer.
    m_driveManager->setDelegate(std::static_pointer_cast<BaseDriveDelegate>(shared_from_this()));

    // The lambdas are stored in the hub's own m_observers and in the history table, so they
    // capture a weak reference; a shared one would keep the hub alive through itself.
    std::weak_ptr<CLXCloudManager> weak = weak_from_this();
    m_observers.add(CloudHubNotification::AddStarSuccessed, [weak](const Notification& n) {
        if (auto self = weak.lock())
            self->addStarRecordsSuccessed(n);
    });
    m_observers.add(CloudHubNotification::DeleteStarSuccessed, [weak](const Notification& n) {
        if (auto self = weak.lock())
            self->cancleStarRecordsSuccessed(n);
    });
    m_observers.add(CloudHubNotification::DeleteHistorySuccessed, [weak](const Notification& n) {
        if (auto self = weak.lock())
            self->deleteHistorySuccessed(n);
    });

    // The transfer history files its rows under the signed-in account.
    CLXTransferHistoryTable::setCurrentEmailProvider([weak]() -> QString {
        // If the hub is gone, history rows get an empty address.
        auto self = weak.lock();
        return self ? self->curEmail() : QString();
    });
}

// ---- Registration

void CLXCloudManager::registerManagerFactory(const QString& driveType, ManagerFactory factory)
{
    // A null factory is ignored here; clearing a type goes through unregisterManagerFactory.
    if (factory)
        ProviderRegistry::setManagerFactory(driveType, std::move(factory));
}

void CLXCloudManager::unregisterManagerFactory(const QString& driveType)
{
    ProviderRegistry::setManagerFactory(driveType, nullptr);
}

void CLXCloudManager::setICloudDriveFactory(ICloudDriveFactory factory)
{
    std::lock_guard lock(factories().mutex);
    factories().iCloud = std::move(factory);
}

std::shared_ptr<CLXBaseManager> CLXCloudManager::makeICloudManager(const QString& appleID, const QString& password,
                                                                  const std::weak_ptr<CLXDriveDelegate>& delegate)
{
    // The factory is copied under the lock and called outside it, so a slow or re-entrant factory
    // never holds the mutex.
    ICloudDriveFactory iCloud;
    {
        std::lock_guard lock(factories().mutex);
        iCloud = factories().iCloud;
    }
    // Null when no iCloud Drive factory has been registered.
    return iCloud.makeManager ? iCloud.makeManager(appleID, password, delegate) : nullptr;
}

void CLXCloudManager::setUserTableFactory(UserTableFactory factory)
{
    std::lock_guard lock(factories().mutex);
    factories().userTable = std::move(factory);
}

std::shared_ptr<CLXUserHistoryTable> CLXCloudManager::makeUserTable() const
{
    UserTableFactory make;
    {
        std::lock_guard lock(factories().mutex);
        make = factories().userTable;
    }
    // Null when no user-table factory is set; callers store whatever comes back, null included.
    return make ? make() : nullptr;
}

// ---- Fields

QString CLXCloudManager::curEmail() const
{
    // Locked because the transfer history's email provider may call curEmail from another thread.
    std::lock_guard lock(m_emailMutex);
    return m_curEmail;
}

void CLXCloudManager::setCurEmail(const QString& value)
{
    std::lock_guard lock(m_emailMutex);
    m_curEmail = value;
}

// ---- Helpers

bool CLXCloudManager::isSession(const std::shared_ptr<BaseDrive>& drive) const
{
    // The session is recognised by its dynamic type, so any LoginAuthorizationDrive passes and
    // every other drive's report is dropped.
    return drive && dynamic_cast<LoginAuthorizationDrive*>(drive.get()) != nullptr;
}

void CLXCloudManager::setUsageDimension() const
{
    UsageTracker::customDimension({{QStringLiteral("chooseLanguage"), TempHelper::currentSelectionLanguage()}});
}

void CLXCloudManager::post(const QString& name, const QVariant& object, const QVariantMap& userInfo)
{
    // The sender is null; object and userInfo are passed to observers as given.
    nc().postNotification(name, nullptr, userInfo, object);
}

// ---- Entry points

void CLXCloudManager::getUserInformation()
{
    m_driveManager->userInfo();
}

void CLXCloudManager::createAccount(const QString& email, const QString& password, const QString& confirmPassword)
{
    setUsageDimension();
    m_driveManager->userRegisterWithEmail(email, password, confirmPassword);
}

void CLXCloudManager::loginAccount(const QString& email, const QString& password, bool isRemember,
                                   const QString& g2fCode, bool isNeedCode)
{
    // The snapshot is taken only when none is pending. For example: signed in as A, a sign-in as B
    // starts, then C starts before B replies. The snapshot still holds A, so a failure restores A,
    // not B.
    if (!m_beforeSignIn)
        m_beforeSignIn = AccountBeforeSignIn{curEmail(), m_curPassword, m_userTable};
    setCurEmail(email);
    m_curPassword = password;
    // The old table is released before the new one is built; the snapshot may still hold it for a
    // rollback.
    m_userTable.reset();
    m_userTable = makeUserTable();
    setUsageDimension();
    m_driveManager->userLoginWithEmail(email, password, isRemember, g2fCode, isNeedCode);
}

void CLXCloudManager::loginThirdParty(const QString& serviceWord)
{
    setUsageDimension();
    // m_isLoginView is passed through exactly as the screens last set it.
    m_driveManager->userLoginWithThird(serviceWord, m_isLoginView);
}

void CLXCloudManager::logoutAccount()
{
    // The account's queued transfer-history rows land before it goes.
    CLXTransferHistoryTable::singleton().flush();
    setCurEmail(QString());
    m_curPassword.clear();
    // Dropping the snapshot means a late "login" failure cannot bring back the account that just
    // left.
    m_beforeSignIn.reset();
    m_transferViewController.clear();
    m_syncTransferViewController.clear();
    m_userTable.reset();

    m_isLoadingHistory = false;
    m_isLoadingStar = false;
    m_starAry.clear();
    m_shareAry.clear();
    m_collectionShareAry.clear();
    // Managers are rebuilt on demand by getCloudManager for the next account.
    m_cloudManagerDic.clear();
    m_categroyAryM.clear();
    m_contentCloudDicM.clear();
    // Copied items belong to the account that leaves, and their manager holds its drive
    // and tokens: the next account, even the same one, starts with nothing copied.
    CLXClipboard& clipboard = CLXClipboard::singleton();
    clipboard.setOriAryM({});
    clipboard.setOriBaseManager(nullptr);

    setUsageDimension();
    m_driveManager->userLogout();
}

void CLXCloudManager::addCloud(const QString& serviceWord)
{
    setUsageDimension();
    m_driveManager->driveAuthorizedWithName(serviceWord);
}

void CLXCloudManager::deleteCloud(const std::shared_ptr<BaseDrive>& drive)
{
    setUsageDimension();
    m_driveManager->driveCancelAuthorizedWithName(drive);
}

void CLXCloudManager::driveTopIndexWithDrive(const std::shared_ptr<BaseDrive>& drive)
{
    setUsageDimension();
    m_driveManager->driveTopIndexWithDrive(drive);
}

std::shared_ptr<BaseDrive> CLXCloudManager::getBindDrive(const QString& driveID) const
{
    return m_driveManager->getSaveDrive(driveID);
}

void CLXCloudManager::refresh()
{
    m_driveManager->refreshCurrentUserDrive();
}

void CLXCloudManager::getDriveCategoryList()
{
    m_driveManager->getDriveCategoryList();
}

// ---- Manager table

std::shared_ptr<CLXBaseManager> CLXCloudManager::createCloudManager(const std::shared_ptr<BaseDrive>& drive)
{
    // Null drive, unregistered type, or a factory returning null all give null, and nothing is
    // stored.
    if (!drive)
        return nullptr;
    const QString type = drive->driveType();
    // Only drive types whose row says so have a manager class.
    const ManagerFactory make = ProviderRegistry::managerFactory(type);
    if (!make)
        return nullptr;
    auto manager = make(drive);
    if (manager)
        m_cloudManagerDic.insert(drive->driveID(), manager);
    return manager;
}

void CLXCloudManager::saveCloudManager(const std::shared_ptr<BaseDrive>& drive)
{
    // Unlike createCloudManager, this never replaces an existing entry.
    if (!drive || m_cloudManagerDic.contains(drive->driveID()))
        return;
    createCloudManager(drive);
}

std::shared_ptr<CLXBaseManager> CLXCloudManager::getCloudManager(const std::shared_ptr<BaseDrive>& drive)
{
    if (!drive)
        return nullptr;
    // constFind avoids a detaching copy of the implicitly shared QMap.
    const auto it = m_cloudManagerDic.constFind(drive->driveID());
    if (it != m_cloudManagerDic.constEnd())
        return it.value();
    return createCloudManager(drive);
}

void CLXCloudManager::removeCloudManager(const std::shared_ptr<BaseDrive>& drive)
{
    if (drive)
        m_cloudManagerDic.remove(drive->driveID());
}

// ---- Session reports

void CLXCloudManager::restoreICloudDrives(const QString& email)
{
    const QStringList appleIDs = iCloudLinkStore::appleIDs(email);
    if (appleIDs.isEmpty())
        return;
    ICloudDriveFactory iCloud;
    {
        std::lock_guard lock(factories().mutex);
        iCloud = factories().iCloud;
    }
    // Both functions are needed: one drive per Apple ID, then its manager.
    if (!iCloud.makeDrive || !iCloud.makeManager) {
        spdlog::warn("hub: saved iCloud Drive sessions are not restored (no iCloud Drive support)");
        return;
    }
    for (const QString& appleID : appleIDs) {
        auto drive = iCloud.makeDrive();
        if (!drive)
            continue;
        // Without a provider row, the drive keeps the type and name its factory gave it.
        if (const ProviderDescriptor* row = ProviderRegistry::find(ProviderKind::ICloudDrive)) {
            drive->setDriveType(row->word);
            drive->setDriveName(LocalizedText(row->displayKey));
        }
        // The Apple ID doubles as the drive id, so getCloudManager's lookup by driveID finds the
        // manager inserted below under the same key.
        drive->setDriveID(appleID);
        drive->setDriveEmail(appleID);
        // Before the manager: it finds its drive through getBindDrive.
        m_driveManager->driveArray().push_back(drive);
        // If no manager is made, the drive stays in the session's list with no cache entry;
        // getCloudManager would later try the type's registered factory.
        if (auto manager = iCloud.makeManager(appleID, QString(), std::weak_ptr<CLXDriveDelegate>()))
            m_cloudManagerDic.insert(appleID, manager);
    }
}

void CLXCloudManager::driveDidLogIn(const std::shared_ptr<BaseDrive>& drive)
{
    if (!isSession(drive))
        return;
    // A completed sign-in discards the rollback snapshot.
    m_beforeSignIn.reset();
    const auto entity = m_driveManager->loginEntity();
    const QString email = entity ? entity->email() : QString();
    // With no email from the login entity, nothing is restored and no table is made, but success
    // is still posted.
    if (!email.isEmpty()) {
        restoreICloudDrives(email);
        // Only fills in an empty address, as when no loginAccount call preceded this sign-in;
        // after loginAccount the address and table set there are kept.
        if (curEmail().isEmpty()) {
            setCurEmail(email);
            m_userTable = makeUserTable();
        }
    }
    post(CloudHubNotification::AccountLoginSuccessed);
}

void CLXCloudManager::driveDidLogOut(const std::shared_ptr<BaseDrive>& drive)
{
    if (!isSession(drive))
        return;
    post(CloudHubNotification::AccountLogoutSuccessed);
}

void CLXCloudManager::driveAPIRequestWithSuccessWithType(const std::shared_ptr<BaseDrive>& drive, const QVariant& reply,
                                                         const QString& type)
{
    if (!isSession(drive))
        return;
    namespace N = CloudHubNotification;
    // Unknown type words post nothing; "login" and "setTopIndex" also post nothing here.
    if (type == QLatin1String("register")) {
        post(N::AccountCreateSuccessed);
    } else if (type == QLatin1String("login")) {
        // The completion arrives as driveDidLogIn.
    } else if (type == QLatin1String("thirdLogin")) {
        post(N::ThirdAccountLoginSuccessd, reply);
    } else if (type == QLatin1String("bindDrive")) {
        post(N::BindDriveSuccessed, reply);
    } else if (type == QLatin1String("setTopIndex")) {
    } else if (type == QLatin1String("driveCategory")) {
        getDriveCategorySeccussed(reply);
    } else if (type == QLatin1String("cancelAuth")) {
        post(N::DeleteDriveSuccessed, reply);
    } else if (type == QLatin1String("refreshCloud")) {
        // Only the newAddCloudAry list is forwarded; a missing key gives an empty list.
        const QVariantMap value = reply.toMap();
        post(N::RefreshDriveSuccessed,
             QVariantMap{{QStringLiteral("newAddCloudAry"), value.value(QStringLiteral("newAddCloudAry")).toList()}});
    } else if (type == QLatin1String("offlineTaskProgressValue")) {
        const QVariantMap value = reply.toMap();
        // The progress may arrive as a map or as a bare value. For example, a reply holding the
        // string "42%" converts to an empty map, so the text falls back to "42%".
        const QVariant text = value.contains(QStringLiteral("taskProgressValue"))
                                  ? value.value(QStringLiteral("taskProgressValue"))
                                  : QVariant(reply.toString());
        post(N::OfflineTaskPrgressValue, QVariantMap{{QStringLiteral("taskProgressValue"), text}});
    } else if (type == QLatin1String("offlineTaskDidOpen")) {
        post(N::OfflineTaskDidOpen, QVariantMap{{QStringLiteral("DidOpen"), true}});
    } else if (type == QLatin1String("sendEmail")) {
        post(N::SendEamilSuccess, reply);
    } else if (type == QLatin1String("userInfo")) {
        post(N::GetUserInfoSuccess, reply);
    }
}

void CLXCloudManager::driveAPIRequestWithFailedWithType(const std::shared_ptr<BaseDrive>& drive,
                                                        const QVariantMap& userInfo, const QString& type)
{
    if (!isSession(drive))
        return;
    namespace N = CloudHubNotification;
    if (type == QLatin1String("register")) {
        // These four failures put the failure map in userInfo with a null object. The later ones
        // instead put it in the object, via failureObject.
        post(N::AccountCreateErrored, {}, userInfo);
    } else if (type == QLatin1String("login")) {
        // Rolls back to the account held before this sign-in attempt. The notification is posted
        // afterwards, so observers see the restored address.
        if (m_beforeSignIn) {
            setCurEmail(m_beforeSignIn->email);
            m_curPassword = m_beforeSignIn->password;
            m_userTable = m_beforeSignIn->userTable;
            m_beforeSignIn.reset();
        }
        post(N::AccountLoginErrored, {}, userInfo);
    } else if (type == QLatin1String("thirdLogin")) {
        post(N::ThirdAccountLoginErrored, {}, userInfo);
    } else if (type == QLatin1String("bindDrive")) {
        post(N::BindDriveErrored, {}, userInfo);
    } else if (type == QLatin1String("setTopIndex")) {
    } else if (type == QLatin1String("driveCategory")) {
        // Catalogue failures are handled by the catalogue code, not posted from here.
        getDriveCategoryErrored();
    } else if (type == QLatin1String("cancelAuth")) {
        post(N::DeleteDriveErrored, failureObject(userInfo));
    } else if (type == QLatin1String("refreshCloud")) {
        post(N::RefreshDriveErrored, failureObject(userInfo));
    } else if (type == QLatin1String("sendEmail")) {
        post(N::SendEamilFailed, failureObject(userInfo));
    } else if (type == QLatin1String("userInfo")) {
        post(N::GetUserInfoFailed, failureObject(userInfo));
    }
}

void CLXCloudManager::driveLogInFailWithError(const std::shared_ptr<BaseDrive>& drive, const QString&)
{
    // This and the three reports below only log for the session; they post nothing and change no
    // state.
    if (isSession(drive))
        spdlog::debug("hub: sign-in failed");
}

void CLXCloudManager::driveLogInFailWithResponseCode(const std::shared_ptr<BaseDrive>& drive, qint32 code)
{
    if (isSession(drive))
        spdlog::debug("hub: sign-in failed with code {}", code);
}

void CLXCloudManager::driveNeedSecurityCode(const std::shared_ptr<BaseDrive>& drive)
{
    if (isSession(drive))
        spdlog::debug("hub: a security code is needed");
}

void CLXCloudManager::driveAccountLocked(const std::shared_ptr<BaseDrive>& drive)
{
    if (isSession(drive))
        spdlog::debug("hub: the account is locked");
}
