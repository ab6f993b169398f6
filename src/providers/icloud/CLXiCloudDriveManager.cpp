#include "providers/icloud/CLXiCloudDriveManager.h"

#include "CloudAPI/DriveResponseClassifier.h"
#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "providers/common/ProviderNames.h"
#include "providers/icloud/iCloudDrive.h"
#include "core/LocalizedText.h"
#include "core/TempHelper.h"
#include "core/UsageTracker.h"
#include "core/VariantShape.h"
#include "SoftUpdate/CLXLogManager.h"
#include "hub/CLXCloudManager.h"
#include "hub/iCloudLinkStore.h"
#include "platform/UserDefaults.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

#include <spdlog/spdlog.h>

namespace {

using VariantShape::isList;
using VariantShape::isMap;

const QString kDriveType = QStringLiteral("iclouddrive");

// Sign-in and listing steps go to the application's log (the feedback report carries it).
void writeLog(const QString& line)
{
    CLXLogManager::singleton().writeInfoLog(line);
}

void setSignInDimensions()
{
    UsageTracker::customDimension({{QStringLiteral("chooseLanguage"), TempHelper::currentSelectionLanguage()},
                                   {QStringLiteral("driveType"), kDriveType}});
}

std::shared_ptr<iCloudDrive> newDrive(const QString& appleID)
{
    auto drive = std::make_shared<iCloudDrive>();
    drive->setDriveType(kDriveType);
    drive->setDriveName(LocalizedText(QStringLiteral("AddCloud_iCloudDrive")));
    drive->setDriveID(appleID);
    return drive;
}

QVariantMap contentMap(const std::shared_ptr<DriveAPIResponse>& response)
{
    return response && isMap(response->content()) ? response->content().toMap() : QVariantMap();
}

} // namespace

// ---------------------------------------------------------------- creation and sign-in

CLXiCloudDriveManager::CLXiCloudDriveManager()
{
    m_observers.add(CloudHubNotification::AccountLogoutSuccessed, [this](const Notification&) {
        if (m_drive)
            m_drive->stopHeartbeat();
    });
}

CLXiCloudDriveManager::~CLXiCloudDriveManager()
{
    m_observers.removeAll();
    if (m_drive)
        m_drive->stopHeartbeat();
}

std::shared_ptr<CLXiCloudDriveManager> CLXiCloudDriveManager::initWithUserID(
    const QString& appleID, const QString& password, const std::weak_ptr<CLXDriveDelegate>& delegate)
{
    auto manager = std::make_shared<CLXiCloudDriveManager>();
    manager->m_userID = appleID;
    if (!password.isEmpty()) {
        manager->startFreshSignIn(appleID, password, delegate);
        return manager;
    }
    // Signed in again from the cookies kept for this Apple ID under the program account.
    auto drive = std::dynamic_pointer_cast<iCloudDrive>(CLXCloudManager::singleton().getBindDrive(appleID));
    if (!drive)
        drive = newDrive(appleID);
    drive->setDriveName(LocalizedText(QStringLiteral("AddCloud_iCloudDrive")));
    manager->adoptDrive(drive);
    manager->m_isHaveCookie = true;
    const auto stored = iCloudLinkStore::cookies(accountEmail(), appleID);
    setSignInDimensions();
    drive->loginWithCookie(stored ? cookieFromBytes(*stored) : QVariantMap());
    return manager;
}

void CLXiCloudDriveManager::loginiCloudDriveWithUserID(const QString& appleID, const QString& password,
                                                       const std::weak_ptr<CLXDriveDelegate>& delegate)
{
    if (m_drive && !m_previousDrive) {
        m_previousDrive = m_drive;
        m_previousHaveCookie = m_isHaveCookie;
    }
    m_isHaveCookie = false;
    // The sign-in goes under the Apple ID this manager serves, spelt as it serves it
    // (the window may have it typed in another case).
    startFreshSignIn(m_userID.isEmpty() ? appleID : m_userID, password, delegate);
}

void CLXiCloudDriveManager::cancelSignIn()
{
    if (!m_passwordSignInRunning)
        return;
    m_passwordSignInRunning = false;
    setDelegate({});
    if (m_drive)
        m_drive->stopHeartbeat();
    // Its requests hold the drive weakly: once it goes, none of them reports again.
    m_drive.reset();
    if (m_previousDrive) {
        adoptDrive(std::exchange(m_previousDrive, nullptr));
        m_isHaveCookie = m_previousHaveCookie;
    } else {
        setBaseDrive(nullptr);
    }
    m_isloginComplete = true;
}

void CLXiCloudDriveManager::startFreshSignIn(const QString& appleID, const QString& password,
                                             const std::weak_ptr<CLXDriveDelegate>& delegate)
{
    auto drive = newDrive(appleID);
    adoptDrive(drive);
    setDelegate(delegate);
    setSignInDimensions();
    m_isloginComplete = false;
    m_passwordSignInRunning = true;
    drive->loginAppleID(m_userID, password, true);
}

void CLXiCloudDriveManager::adoptDrive(const std::shared_ptr<iCloudDrive>& drive)
{
    m_drive = drive;
    setBaseDrive(drive);
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    std::weak_ptr<iCloudDrive> weakDrive = drive;
    drive->setCookieRenewalHandler([weak, weakDrive] {
        auto self = std::static_pointer_cast<CLXiCloudDriveManager>(weak.lock());
        if (auto renewed = weakDrive.lock(); self && renewed)
            self->keepRenewedCookies(renewed);
    });
}

QString CLXiCloudDriveManager::accountEmail()
{
    const auto session = CLXCloudManager::singleton().driveManager();
    const auto entity = session ? session->loginEntity() : nullptr;
    return entity ? entity->email() : QString();
}

QByteArray CLXiCloudDriveManager::cookieBytes(const QVariantMap& cookie)
{
    return QJsonDocument(QJsonObject::fromVariantMap(cookie)).toJson(QJsonDocument::Compact);
}

QVariantMap CLXiCloudDriveManager::cookieFromBytes(const QByteArray& bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    return document.isObject() ? document.object().toVariantMap() : QVariantMap();
}

void CLXiCloudDriveManager::storeCookies()
{
    const QString email = accountEmail();
    if (email.isEmpty() || !m_drive) {
        spdlog::warn("icloud: no program account to keep the session under");
        return;
    }
    if (!iCloudLinkStore::saveCookies(email, m_userID, cookieBytes(m_drive->cookie())))
        spdlog::warn("icloud: the session could not be kept");
}

void CLXiCloudDriveManager::keepRenewedCookies(const std::shared_ptr<iCloudDrive>& drive)
{
    // Only the session this manager serves, and only for an Apple ID still linked (a
    // password sign-in keeps its own cookies once it has succeeded).
    const QString email = accountEmail();
    if (drive != m_drive || email.isEmpty() || !iCloudLinkStore::appleIDs(email).contains(m_userID))
        return;
    if (!iCloudLinkStore::saveCookies(email, m_userID, cookieBytes(drive->cookie())))
        spdlog::warn("icloud: the renewed session could not be kept");
}

void CLXiCloudDriveManager::postRefreshTokenInvalid(const QVariant& object)
{
    // No sender: the views match the object (the Apple ID) against their own drive.
    nc().postNotification(DriveNotification::RefreshTokenInvalid, nullptr, {}, object);
}

// ---------------------------------------------------------------- relays

void CLXiCloudDriveManager::driveDidLogIn(const std::shared_ptr<BaseDrive>& drive)
{
    if (drive != m_drive)
        return;
    writeLog(QStringLiteral("icloud driveDidLogIn=="));
    m_isloginComplete = true;
    if (m_isHaveCookie) {
        writeLog(QStringLiteral("icloud start getAccount"));
        getAccount();
        writeLog(QStringLiteral("icloud end getAccount"));
        if (auto screen = delegate())
            screen->iCloudLoginSuccessCompleteWithCloudEntity();
        return;
    }
    m_passwordSignInRunning = false;
    replacePreviousDrive();
    // Kept before anyone hears of the link, so a listener that restarts the session finds it.
    storeCookies();
    nc().postNotification(CloudHubNotification::BindDriveSuccessed, this, {},
                          QVariant::fromValue(std::static_pointer_cast<CLXBaseManager>(shared_from_this())));
    m_isHaveCookie = false;
    if (auto screen = delegate())
        screen->iCloudLoginSuccessCompleteWithCloudEntity();
}

void CLXiCloudDriveManager::replacePreviousDrive()
{
    const auto previous = std::exchange(m_previousDrive, nullptr);
    const auto session = CLXCloudManager::singleton().driveManager();
    if (!previous)
        return;
    previous->stopHeartbeat();
    if (!session || !m_drive)
        return;
    // The account's drive list holds the signed-in drive from now on, named as before.
    for (auto& linked : session->driveArray()) {
        if (linked != previous)
            continue;
        m_drive->setDriveType(previous->driveType());
        m_drive->setDriveEmail(previous->driveEmail());
        m_drive->setDisplayName(previous->displayName());
        m_drive->setRelName(previous->relName());
        m_drive->setTotalCapacity(previous->totalCapacity());
        m_drive->setUsedCapacity(previous->usedCapacity());
        linked = m_drive;
    }
}

void CLXiCloudDriveManager::driveLogInFailWithResponseCode(const std::shared_ptr<BaseDrive>& drive, qint32 code)
{
    if (drive != m_drive)
        return;
    m_isloginComplete = true;
    if (m_isHaveCookie) {
        m_isRpLoadData = true;
        postRefreshTokenInvalid(drive->driveID());
        return;
    }
    if (code == int(DriveResponseCode::TokenInvalid)) {
        postRefreshTokenInvalid(QVariant::fromValue(std::static_pointer_cast<CLXBaseManager>(shared_from_this())));
        return;
    }
    if (auto screen = delegate())
        screen->driveLogInFail(code);
}

void CLXiCloudDriveManager::driveNeedSecurityCode(const std::shared_ptr<BaseDrive>& drive)
{
    if (drive != m_drive)
        return;
    if (auto screen = delegate())
        screen->iCloudDriveNeedsTwoCertification();
}

void CLXiCloudDriveManager::driveWithGetSecurity(const std::shared_ptr<BaseDrive>& drive, qint64 status)
{
    if (auto screen = delegate(); screen && drive == m_drive)
        screen->withGetSecurity(status);
}

void CLXiCloudDriveManager::driveWithGetSMSSecurity(const std::shared_ptr<BaseDrive>& drive, qint64 status)
{
    if (auto screen = delegate(); screen && drive == m_drive)
        screen->withGetSMSSecurity(status);
}

void CLXiCloudDriveManager::setTwoCodeID(const QString& code)
{
    if (m_drive)
        m_drive->verifySecurityCode(code, false);
}

void CLXiCloudDriveManager::resendGetSecurity()
{
    if (m_drive)
        m_drive->resendGetSecurity();
}

void CLXiCloudDriveManager::resendGetSMSSecurity()
{
    if (m_drive)
        m_drive->resendGetSMSSecurity();
}

void CLXiCloudDriveManager::userDidLogout()
{
    UserDefaults::standard().removeObjectForKey(m_userID);
    if (m_drive)
        m_drive->userDidLogout();
}

// ---------------------------------------------------------------- listing

void CLXiCloudDriveManager::loadData()
{
    recursiveDirectoryContentsDics(QStringLiteral("0"), true);
}

void CLXiCloudDriveManager::recursiveDirectoryContentsDicsFor(const QString& folder, bool,
                                                              const std::weak_ptr<CLXDriveDelegate>& receiver)
{
    if (!m_drive)
        return;
    writeLog(QStringLiteral("get data start"));
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    m_drive->getList(
        folder, QString(), QString(),
        [weak, receiver](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<CLXiCloudDriveManager>(weak.lock());
            if (!self)
                return;
            const QVariant content = response ? response->content() : QVariant();
            if (!isList(content)) {
                writeLog(QStringLiteral("get data failed111"));
                notifyListingFail(receiver);
                return;
            }
            writeLog(QStringLiteral("get data succssed"));
            CLXDriveModelList rows;
            const QVariantList folders = content.toList();
            const QVariantMap first = folders.isEmpty() ? QVariantMap() : folders.constFirst().toMap();
            for (const QVariant& record : first.value(QStringLiteral("items")).toList()) {
                if (!isMap(record))
                    continue;
                auto row = std::make_shared<CLXDriveModel>();
                self->createDriveEntity(row, record.toMap());
                row->setDriveID(self->m_drive ? self->m_drive->driveID() : QString());
                rows.append(row);
            }
            notifyListingComplete(receiver, rows);
        },
        [weak, receiver](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<CLXiCloudDriveManager>(weak.lock());
            if (!self)
                return;
            const auto code = response ? response->responseCode() : DriveResponseCode::Failed;
            writeLog(QStringLiteral("get data failed22:%1").arg(int(code)));
            if (code == DriveResponseCode::MisdirectedRequest || self->m_isRpLoadData) {
                self->m_isRpLoadData = false;
                // Said every time: the page waits for this answer.
                if (code == DriveResponseCode::MisdirectedRequest && self->m_drive)
                    self->m_drive->sessionExpired(true);
                else
                    self->postRefreshTokenInvalid(self->m_drive ? self->m_drive->driveID() : self->m_userID);
                return;
            }
            if (code == DriveResponseCode::TwoStepCodeRequired)
                self->nc().postNotification(ICloudNotification::AuthorityTrust, self.get());
            notifyListingFail(receiver);
        });
}

void CLXiCloudDriveManager::createDriveEntity(const CLXDriveModelPtr& row, const QVariantMap& record)
{
    if (!row)
        return;
    row->setCreatedDateString(dateForm2001DateSting(record.value(QStringLiteral("dateChanged")).toString()));
    row->setLastModifiedDateString(dateForm2001DateSting(record.value(QStringLiteral("dateModified")).toString()));
    row->setDocwsID(record.value(QStringLiteral("docwsid")).toString());
    row->setZone(record.value(QStringLiteral("zone")).toString());
    row->setEtag(record.value(QStringLiteral("etag")).toString());
    row->setItemIDOrPath(record.value(QStringLiteral("drivewsid")).toString());
    row->setFileSize(record.value(QStringLiteral("size")).toLongLong());
    QString extension = record.value(QStringLiteral("extension")).toString();
    if (extension == QStringLiteral("(null)"))
        extension.clear();
    extension = extension.toLower();
    const QString name = record.value(QStringLiteral("name")).toString();
    const bool folder =
        record.value(QStringLiteral("type")).toString().compare(QStringLiteral("folder"), Qt::CaseInsensitive) == 0;
    if (folder) {
        row->setFileName(name);
        row->setDisplayName(name);
        row->setIsFolder(true);
        row->setFileTypeEnum(FileTypeCode::Folder);
        row->setExtension(LocalizedText(QStringLiteral("FileType_Folder")));
    } else {
        // The service keeps a file's extension apart from its name.
        const QString full =
            extension.isEmpty() ? name : name + u'.' + record.value(QStringLiteral("extension")).toString();
        row->setFileName(full);
        row->setDisplayName(ProviderNames::deletingPathExtension(full));
        row->setExtension(extension);
        row->setFileTypeEnum(TempHelper::getFileFormatWithExtension(extension));
    }
    row->setIConimage(TempHelper::loadFileImage(row->fileTypeEnum()));
    row->setTransferImage(TempHelper::loadFileTransferImage(row->fileTypeEnum()));
    row->setDriveType(kDriveType);
    row->setCloudImage(TempHelper::getCloudRowImage(kDriveType));
    row->setFolderFileCountStr(QString());
}

QString CLXiCloudDriveManager::dateForm2001DateSting(const QString& text) const
{
    if (text.size() < 19)
        return QStringLiteral("--");
    // The usual form ("...Z") is UTC: shown in local time, as every other cloud's dates.
    if (text.size() <= 21)
        return CLXBaseManager::dateForm2001DateSting(text);
    writeLog(QStringLiteral("dateString length:%1").arg(text.size()));
    // An offset ("+hh:mm" or "-hh:mm") is applied with its sign and minutes, then shown in local time.
    const QDateTime when = QDateTime::fromString(text, Qt::ISODate);
    if (!when.isValid())
        return QStringLiteral("--");
    return when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// ---------------------------------------------------------------- account

void CLXiCloudDriveManager::getAccount()
{
    if (!m_drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    m_drive->getSpaceUsage(
        QStringLiteral("0"),
        [weak](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<CLXiCloudDriveManager>(weak.lock());
            const auto drive = self ? self->m_drive : nullptr;
            const QVariantMap content = contentMap(response);
            if (!drive || content.isEmpty())
                return;
            const QVariantMap usage = content.value(QStringLiteral("storageUsageInfo")).toMap();
            drive->setDisplayName(TempHelper::getCloudName(drive->driveType(), drive->userName()));
            drive->setRelName(drive->userName().isEmpty() ? drive->driveName() : drive->userName());
            if (usage.contains(QStringLiteral("totalStorageInBytes")))
                drive->setTotalCapacity(usage.value(QStringLiteral("totalStorageInBytes")).toLongLong());
            if (usage.contains(QStringLiteral("usedStorageInBytes")))
                drive->setUsedCapacity(usage.value(QStringLiteral("usedStorageInBytes")).toLongLong());
            drive->setDriveEmail(self->m_userID);
            self->nc().postNotification(CloudHubNotification::RefreshLoginCloud, drive.get(), {},
                                        QVariant::fromValue(std::static_pointer_cast<BaseDrive>(drive)));
        },
        [weak](const std::shared_ptr<DriveAPIResponse>&) {
            auto self = std::static_pointer_cast<CLXiCloudDriveManager>(weak.lock());
            if (self && self->m_drive)
                self->m_drive->setDisplayName(self->m_drive->driveName());
        });
}

// ---------------------------------------------------------------- item changes

void CLXiCloudDriveManager::deleteDriveItem(const QVariantList& items)
{
    if (!m_drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    m_drive->deleteFilesOrFolders(
        items,
        [weak](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<CLXiCloudDriveManager>(weak.lock());
            if (!self)
                return;
            if (!response || !isMap(response->content())) {
                self->notifyLoadDriveDataFail({}, DriveEvent::Delete);
                return;
            }
            QVariantList deleted;
            for (const QVariant& record : contentMap(response).value(QStringLiteral("items")).toList()) {
                const QVariantMap item = record.toMap();
                if (item.contains(QStringLiteral("drivewsid"))
                    && item.value(QStringLiteral("status")).toString() == QStringLiteral("OK"))
                    deleted.append(
                        QVariantMap{{QStringLiteral("itemIDOrPath"), item.value(QStringLiteral("drivewsid"))}});
            }
            self->notifyLoadDriveComplete(deleted, DriveEvent::Delete);
        },
        [weak](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto self = std::static_pointer_cast<CLXiCloudDriveManager>(weak.lock()))
                self->notifyLoadDriveDataFail({}, DriveEvent::Delete);
        });
}

void CLXiCloudDriveManager::reName(const QString& newName, const QVariantList& idOrPathArray,
                                   const CLXDriveModelPtr& entity)
{
    if (!m_drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    const QVariantList list{DriveResultList::fromRow(entity)};
    m_drive->reName(
        newName, idOrPathArray,
        [weak, entity, list](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<CLXiCloudDriveManager>(weak.lock());
            if (!self)
                return;
            const QVariantList items = contentMap(response).value(QStringLiteral("items")).toList();
            if (items.isEmpty() || !isMap(items.constFirst())) {
                // Nothing says what the item is called now.
                self->notifyLoadDriveDataFail(list, DriveEvent::Rename);
                return;
            }
            const QVariantMap record = items.constFirst().toMap();
            if (entity) {
                // A file's reply keeps its extension apart from its name.
                QString name = record.value(QStringLiteral("name")).toString();
                const QString extension = record.value(QStringLiteral("extension")).toString();
                if (!entity->isFolder() && !extension.isEmpty())
                    name += u'.' + extension;
                entity->setFileName(name);
                entity->setDisplayName(ProviderNames::displayName(name, entity->isFolder()));
                entity->setFilePath(record.value(QStringLiteral("path_display")).toString());
                if (record.contains(QStringLiteral("etag")))
                    entity->setEtag(record.value(QStringLiteral("etag")).toString());
            }
            self->notifyLoadDriveComplete(list, DriveEvent::Rename);
        },
        [weak, list](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<CLXiCloudDriveManager>(weak.lock());
            if (!self)
                return;
            // The row keeps its name; the reason (the service's status or error text) goes to the log.
            writeLog(QStringLiteral("rename failed:%1---%2")
                         .arg(response ? response->statusCode() : 0)
                         .arg(response ? QString::fromUtf8(response->responseData().toByteArray()) : QString()));
            self->notifyLoadDriveDataFail(list, DriveEvent::Rename);
        });
}

void CLXiCloudDriveManager::createFolder(const QString& name, const QString& parent, const CLXDriveModelPtr& entity)
{
    if (!m_drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    const QVariantList list{DriveResultList::fromRow(entity)};
    m_drive->createFolder(
        name, parent, true,
        [weak, entity, list](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<CLXiCloudDriveManager>(weak.lock());
            if (!self)
                return;
            const QVariantList folders = contentMap(response).value(QStringLiteral("folders")).toList();
            if (!folders.isEmpty() && isMap(folders.constFirst()) && entity) {
                self->createDriveEntity(entity, folders.constFirst().toMap());
                // As a listed row: the folder's drive is known at once.
                entity->setDriveID(self->m_drive ? self->m_drive->driveID() : QString());
            }
            self->notifyLoadDriveComplete(list, DriveEvent::NewFolder);
        },
        [weak, list](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto self = std::static_pointer_cast<CLXiCloudDriveManager>(weak.lock()))
                self->notifyLoadDriveDataFail(list, DriveEvent::NewFolder);
        });
}

void CLXiCloudDriveManager::moveToNewParent(const QString& target, const QVariantList& idOrPaths)
{
    if (!m_drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    m_drive->moveToNewParentIDOrPath(
        target, idOrPaths,
        [weak](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = std::static_pointer_cast<CLXiCloudDriveManager>(weak.lock());
            if (!self)
                return;
            // Only items whose status says they moved; a refused one stays where it was
            // (its own report has said so).
            QVariantList moved;
            bool refused = false;
            for (const QVariant& record : contentMap(response).value(QStringLiteral("items")).toList()) {
                if (!iCloudDrive::refusedStatus(record).isEmpty()) {
                    refused = true;
                    continue;
                }
                const QString id = record.toMap().value(QStringLiteral("drivewsid")).toString();
                if (!id.isEmpty())
                    moved.append(id);
            }
            if (moved.isEmpty() && refused)
                self->notifyLoadDriveDataFail({}, DriveEvent::Move);
            else
                self->notifyLoadDriveComplete(moved, DriveEvent::Move);
        },
        [weak](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto self = std::static_pointer_cast<CLXiCloudDriveManager>(weak.lock()))
                self->notifyLoadDriveDataFail({}, DriveEvent::Move);
        });
}
