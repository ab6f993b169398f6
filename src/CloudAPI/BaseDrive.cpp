/*
 * Keeps one cloud drive's identity, tokens and capacities behind m_mutex, and gives the drive
 * operations empty default bodies for the concrete drive to replace. On top of those it builds the
 * shared machinery: a paged listing walk that follows cursors and merges each page through
 * parseDict, and synchronous getList and createFolder wrappers that block a worker thread on a
 * ReplyWait until the asynchronous callbacks finish. It also starts requests and classifies their
 * replies, and splits long request lists into batches that run one after another on a serial
 * queue. A new access token rebuilds the down and up loaders. Token refresh runs on its own serial
 * queue and reports back on the main thread.
 */
#include "CloudAPI/BaseDrive.h"

#include "CloudAPI/DriveResponseClassifier.h"
#include "CloudAPI/model/DownLoadAndUploadItem.h"
#include "CloudAPI/transfer/DownLoader.h"
#include "CloudAPI/transfer/DriveToDrive.h"
#include "CloudAPI/transfer/UpLoader.h"
#include "core/ProviderDescriptor.h"
#include "platform/Clock.h"
#include "core/VariantShape.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QObject>
#include <QSet>
#include <QThread>
#include <QTimeZone>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <optional>
#include <thread>
#include <type_traits>

namespace {

using VariantShape::isList;
using VariantShape::isMap;

const QString kCursor = QStringLiteral("cursor");
const QString kError = QStringLiteral("error");
const QString kAccessTokenRecordKey = QStringLiteral("accessToken");

// Engine objects that are QObjects live on the main thread, whatever thread made them
// (a token refresh runs on the refresh queue).
template <class T, class... Args>
std::shared_ptr<T> makeEngineObject(Args&&... args)
{
    auto object = std::make_shared<T>(std::forward<Args>(args)...);
    if constexpr (std::is_base_of_v<QObject, T>) {
        QCoreApplication* app = QCoreApplication::instance();
        // An object is moved only when an application exists and the object was made on another
        // thread. Objects that are not QObjects are returned as made.
        if (app && object->thread() != app->thread())
            object->moveToThread(app->thread());
    }
    return object;
}

// Token records live in this process only: nothing ever reads one back to sign a
// drive in, so writing provider tokens to disk would only expose them.
class TokenRecords {
public:
    // A function-local static, so the single record store is built on first use.
    static TokenRecords& shared()
    {
        static TokenRecords records;
        return records;
    }
    void set(const QString& key, const QVariantMap& record)
    {
        std::lock_guard lock(m_mutex);
        // A second set under the same key replaces the earlier record.
        m_records[key] = record;
    }
    std::optional<QVariantMap> get(const QString& key) const
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_records.find(key);
        if (it == m_records.end())
            return std::nullopt;
        // The record is returned by value, so the caller never holds a reference into the locked
        // map.
        return it->second;
    }
    void remove(const QString& key)
    {
        std::lock_guard lock(m_mutex);
        m_records.erase(key);
    }

private:
    // mutable, so the const get can still lock it.
    mutable std::mutex m_mutex;
    std::map<QString, QVariantMap> m_records;
};

// Counts, per thread, the calls that reached the base's empty body of an operation
// that the synchronous wrappers depend on.
thread_local quint64 t_notProvidedCalls = 0;

// Appends the elements of entries after whatever the key already holds, so pages build up in the
// order they arrive.
void appendList(QVariantMap& retDic, const QString& key, const QVariant& entries)
{
    QVariantList list = retDic.value(key).toList();
    list.append(entries.toList());
    retDic.insert(key, list);
}

// The path split into the part before its extension and the extension (without the
// dot); a leading dot of the last component does not start an extension.
std::pair<QString, QString> splitExtension(const QString& path)
{
    // Examples: "dir/a.tar.gz" gives ("dir/a.tar", "gz"). "dir/.profile" has its dot at slash + 1,
    // and "dir.v2/file" has its dot before the slash; both are returned whole with no extension.
    // With no slash, slash is -1, so a dot at index 0 or no dot at all also gives no extension.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash + 1)
        return {path, QString()};
    return {path.left(dot), path.mid(dot + 1)};
}

template <class Taken>
QString numberedFreePath(const QString& path, Taken isTaken)
{
    // A free path comes back unchanged. Otherwise the loop counts up from 1 until isTaken reports
    // a free name. For example, with photo.jpg and photo(1).jpg taken, the result is photo(2).jpg,
    // and a path with no extension gets just the number, as notes(1).
    if (!isTaken(path))
        return path;
    const auto [stem, extension] = splitExtension(path);
    for (int n = 1;; ++n) {
        const QString candidate = extension.isEmpty()
                                      ? QStringLiteral("%1(%2)").arg(stem).arg(n)
                                      : QStringLiteral("%1(%2).%3").arg(stem).arg(n).arg(extension);
        if (!isTaken(candidate))
            return candidate;
    }
}

} // namespace

// ---------------------------------------------------------------- creation

BaseDrive::BaseDrive()
    : uploadAnalyseFolderQueue(OperationQueue::create(QStringLiteral("uploadAnalyseFolderQueue"), 5)),
      downloadAnalyseFolderQueue(OperationQueue::create(QStringLiteral("downloadAnalyseFolderQueue"), 5)),
      m_driveTodrive(makeEngineObject<DriveToDrive>()),
      m_refreshQueue(SerialQueue::create(QStringLiteral("refreshQueue"))),
      m_batchQueue(SerialQueue::create(QStringLiteral("batchQueue")))
{
}

// Delegates to the default constructor, so the queues and the drive-to-drive object exist before
// the flag is set.
BaseDrive::BaseDrive(bool isFromLocalOAuth) : BaseDrive()
{
    m_isFromLocalOAuth = isFromLocalOAuth;
}

BaseDrive::~BaseDrive()
{
    releaseAllFolderItems();
}

// ---------------------------------------------------------------- identity and tokens

#define NUBELINK_DRIVE_FIELD(Type, getter, setter, member) \
    Type BaseDrive::getter() const                          \
    {                                                       \
        std::lock_guard lock(m_mutex);                      \
        return member;                                      \
    }                                                       \
    void BaseDrive::setter(const Type& value)               \
    {                                                       \
        std::lock_guard lock(m_mutex);                      \
        member = value;                                     \
    }

// Each use expands to a getter that returns a copy of the member under m_mutex and a setter that
// assigns it under the same lock.
NUBELINK_DRIVE_FIELD(QString, driveName, setDriveName, m_driveName)
NUBELINK_DRIVE_FIELD(QString, displayName, setDisplayName, m_displayName)
NUBELINK_DRIVE_FIELD(QString, relName, setRelName, m_relName)
NUBELINK_DRIVE_FIELD(QString, driveEmail, setDriveEmail, m_driveEmail)
NUBELINK_DRIVE_FIELD(QString, driveType, setDriveType, m_driveType)
NUBELINK_DRIVE_FIELD(QString, driveTotalCapacity, setDriveTotalCapacity, m_driveTotalCapacity)
NUBELINK_DRIVE_FIELD(QString, driveUsedCapacity, setDriveUsedCapacity, m_driveUsedCapacity)
NUBELINK_DRIVE_FIELD(QString, refreshToken, setRefreshToken, m_refreshToken)
NUBELINK_DRIVE_FIELD(QDateTime, expirationDate, setExpirationDate, m_expirationDate)

#undef NUBELINK_DRIVE_FIELD

QString BaseDrive::driveID() const
{
    std::lock_guard lock(m_mutex);
    return m_driveID;
}

void BaseDrive::setDriveID(const QString& value)
{
    std::lock_guard lock(m_mutex);
    if (m_driveID != value)
        m_driveID = value;
}

qint64 BaseDrive::totalCapacity() const
{
    std::lock_guard lock(m_mutex);
    return m_totalCapacity;
}

void BaseDrive::setTotalCapacity(qint64 value)
{
    std::lock_guard lock(m_mutex);
    m_totalCapacity = value;
}

qint64 BaseDrive::usedCapacity() const
{
    std::lock_guard lock(m_mutex);
    return m_usedCapacity;
}

void BaseDrive::setUsedCapacity(qint64 value)
{
    std::lock_guard lock(m_mutex);
    m_usedCapacity = value;
}

QString BaseDrive::userLoginToken() const
{
    std::lock_guard lock(m_mutex);
    return m_userLoginToken;
}

void BaseDrive::setUserLoginToken(const QString& value)
{
    std::lock_guard lock(m_mutex);
    if (m_userLoginToken != value)
        m_userLoginToken = value;
}

QString BaseDrive::accessToken() const
{
    std::lock_guard lock(m_mutex);
    return m_accessToken;
}

void BaseDrive::setAccessToken(const QString& value)
{
    {
        std::lock_guard lock(m_mutex);
        // Setting the same token returns early, so the loaders are rebuilt only on a real change.
        // The lock is released before replaceLoaders, which takes m_mutex itself and would
        // otherwise deadlock on the non-recursive mutex.
        if (m_accessToken == value)
            return;
        m_accessToken = value;
    }
    replaceLoaders(value);
}

void BaseDrive::replaceLoaders(const QString& token)
{
    // Made outside the lock: a loader's constructor may well ask the drive for something.
    auto downLoader = makeEngineObject<DownLoader>(token);
    auto upLoader = makeEngineObject<UpLoader>(token);
    // The old loaders are held in locals so that, if they are the last references, they are
    // destroyed only after the lock is released.
    std::shared_ptr<DownLoader> oldDownLoader;
    std::shared_ptr<UpLoader> oldUpLoader;
    {
        std::lock_guard lock(m_mutex);
        // std::exchange installs the new loader and hands back the one it replaced.
        oldDownLoader = std::exchange(m_downLoader, std::move(downLoader));
        oldUpLoader = std::exchange(m_upLoader, std::move(upLoader));
        // Its running downloads still answer their pause, resume and cancel through it,
        // and what it starts again carries the new token.
        std::erase_if(m_formerDownLoaders, [](const std::weak_ptr<DownLoader>& former) { return former.expired(); });
        if (oldDownLoader)
            m_formerDownLoaders.push_back(oldDownLoader);
        // Every former loader that is still alive receives the new token too.
        for (const auto& former : m_formerDownLoaders) {
            if (auto loader = former.lock())
                loader->setAccessToken(token);
        }
    }
    // The previous loaders live on for as long as their running transfers hold them; they
    // belong to the main thread, so that is where this drive lets go of them.
    if (!Dispatch::isMainThread() && QCoreApplication::instance())
        Dispatch::dispatchMain([oldDownLoader = std::move(oldDownLoader), oldUpLoader = std::move(oldUpLoader)] {});
}

std::shared_ptr<AuthorizationFlow> BaseDrive::currentAuthorizationFlow() const
{
    std::lock_guard lock(m_mutex);
    return m_currentAuthorizationFlow;
}

void BaseDrive::setCurrentAuthorizationFlow(const std::shared_ptr<AuthorizationFlow>& flow)
{
    std::lock_guard lock(m_mutex);
    m_currentAuthorizationFlow = flow;
}

std::shared_ptr<BaseDriveDelegate> BaseDrive::delegate() const
{
    std::lock_guard lock(m_mutex);
    // Null once the delegate has been destroyed, since only a weak reference is kept.
    return m_delegate.lock();
}

void BaseDrive::setDelegate(const std::weak_ptr<BaseDriveDelegate>& delegate)
{
    std::lock_guard lock(m_mutex);
    m_delegate = delegate;
}

std::shared_ptr<DownLoader> BaseDrive::downLoader() const
{
    std::lock_guard lock(m_mutex);
    return m_downLoader;
}

std::shared_ptr<UpLoader> BaseDrive::upLoader() const
{
    std::lock_guard lock(m_mutex);
    return m_upLoader;
}

std::shared_ptr<DriveToDrive> BaseDrive::driveTodrive() const
{
    std::lock_guard lock(m_mutex);
    return m_driveTodrive;
}

std::shared_ptr<FileSync> BaseDrive::fileSync() const
{
    std::lock_guard lock(m_mutex);
    return m_fileSync;
}

void BaseDrive::setFileSync(const std::shared_ptr<FileSync>& fileSync)
{
    std::lock_guard lock(m_mutex);
    m_fileSync = fileSync;
}

bool BaseDrive::isFromLocalOAuth() const
{
    std::lock_guard lock(m_mutex);
    return m_isFromLocalOAuth;
}

void BaseDrive::setIsFromLocalOAuth(bool value)
{
    std::lock_guard lock(m_mutex);
    m_isFromLocalOAuth = value;
}

bool BaseDrive::isSetTopIndex() const
{
    std::lock_guard lock(m_mutex);
    return m_isSetTopIndex;
}

void BaseDrive::setIsSetTopIndex(bool value)
{
    std::lock_guard lock(m_mutex);
    m_isSetTopIndex = value;
}

bool BaseDrive::isSetBottomIndex() const
{
    std::lock_guard lock(m_mutex);
    return m_isSetBottomIndex;
}

void BaseDrive::setIsSetBottomIndex(bool value)
{
    std::lock_guard lock(m_mutex);
    m_isSetBottomIndex = value;
}

bool BaseDrive::isLoggedIn() const
{
    // Depends only on a non-empty access token. An expired token still counts as logged in here.
    return !accessToken().isEmpty();
}

bool BaseDrive::isAuthorizeExpired() const
{
    const QDateTime expiry = expirationDate();
    // A token without an expiry is taken as one that does not expire.
    return expiry.isValid() && Clock::now() > expiry;
}

bool BaseDrive::isAuthValid() const
{
    return isLoggedIn() && !isAuthorizeExpired();
}

bool BaseDrive::isUserLogin() const
{
    return !userLoginToken().isEmpty();
}

void BaseDrive::userDidLogout()
{
    std::lock_guard lock(m_mutex);
    m_userLoginToken.clear();
}

void BaseDrive::logIn()
{
    // The delegate is told only when the token is present and not expired. With no delegate,
    // nothing happens.
    if (!isAuthValid())
        return;
    if (auto target = delegate())
        target->driveDidLogIn(shared_from_this());
}

void BaseDrive::logOut()
{
    // An empty token goes through setAccessToken, so the loaders are rebuilt with an empty token
    // unless it was already empty. The user login token is left as it is.
    setAccessToken(QString());
    {
        std::lock_guard lock(m_mutex);
        m_driveID.clear();
        m_expirationDate = QDateTime();
    }
}

void BaseDrive::driveSetAccessTokenKey(const QString& key)
{
    // An empty key is ignored. Otherwise the current access token is stored as it is, even when it
    // is empty.
    if (key.isEmpty())
        return;
    TokenRecords::shared().set(key, {{kAccessTokenRecordKey, accessToken()}});
}

bool BaseDrive::driveGetAccessTokenKey(const QString& key)
{
    // A missing record or an empty stored token returns false and leaves the drive unchanged. A
    // found token goes through setAccessToken, which rebuilds the loaders.
    const auto record = TokenRecords::shared().get(key);
    if (!record)
        return false;
    const QString token = record->value(kAccessTokenRecordKey).toString();
    if (token.isEmpty())
        return false;
    setAccessToken(token);
    return true;
}

void BaseDrive::driveRemoveAccessTokenKey(const QString& key)
{
    // Drops the stored record and then logs out, even when no record was stored under the key.
    TokenRecords::shared().remove(key);
    logOut();
}

RefreshTokenResult BaseDrive::refreshTokenWithDrive()
{
    // The base renews nothing and reports NotRefreshed.
    return RefreshTokenResult::NotRefreshed;
}

bool BaseDrive::isExecute() const
{
    return false;
}

void BaseDrive::handleGetURLEvent(const QVariantMap& event, const QVariantMap& replyEvent)
{
    // The URL text is read from the "----" entry of the event. With no authorization flow under
    // way, the event is dropped.
    const QString text = event.value(QStringLiteral("----")).toString();
    const QUrl url(text);
    if (auto flow = currentAuthorizationFlow())
        flow->resumeWithURL(url);
}

// ---------------------------------------------------------------- token refresh

bool BaseDrive::needsTokenRefresh() const
{
    const QDateTime expiry = expirationDate();
    if (!expiry.isValid())
        return false;
    // True when the expiry is less than 60 s away or already past, since msecsTo is then negative.
    // For example, an expiry 30 s ahead gives 30000 < 60000.
    return Clock::now().msecsTo(expiry) < 60 * 1000;
}

void BaseDrive::refreshTokenIfNeeded(std::function<void(RefreshTokenResult)> proceed)
{
    // When no refresh is needed, proceed runs right away on the caller's thread. Otherwise it runs
    // later, on the main thread.
    if (!needsTokenRefresh()) {
        if (proceed)
            proceed(RefreshTokenResult::Refreshed);
        return;
    }
    auto self = shared_from_this();
    // self, captured here, keeps the drive alive until the refresh has reported back. The serial
    // queue runs one refresh at a time.
    m_refreshQueue->async([self, proceed = std::move(proceed)] {
        // An operation queued behind another refresh finds the token already renewed.
        const RefreshTokenResult result =
            self->needsTokenRefresh() ? self->refreshTokenWithDrive() : RefreshTokenResult::Refreshed;
        Dispatch::dispatchMain([self, proceed, result] {
            // A refused token is announced before proceed runs, so proceed sees the notice already
            // sent.
            if (result == RefreshTokenResult::TokenRefused)
                self->responseTokenInvalidWithNotify();
            if (proceed)
                proceed(result);
        });
    });
}

// ---------------------------------------------------------------- operations a subclass supplies

void BaseDrive::markOperationNotProvided()
{
    // The base bodies run synchronously inside the call. A wrapper that compares the counter on
    // its own thread before and after the call can therefore tell that the drive supplied no
    // listing or folder creation.
    ++t_notProvidedCalls;
}

// Of the base's empty operation bodies, only this one and the five-argument createFolder count
// themselves. The others do nothing and call neither callback.
void BaseDrive::getList(const QString&, const QString&, const QString&, DriveAPICallback, DriveAPICallback)
{
    markOperationNotProvided();
}

void BaseDrive::getFileThumbnail(const QVariantList&, DriveAPICallback, DriveAPICallback) {}
void BaseDrive::getFolderInfo(const QString&, bool, DriveAPICallback, DriveAPICallback) {}
void BaseDrive::searchContent(const QString&, const QString&, const QString&, DriveAPICallback, DriveAPICallback) {}
void BaseDrive::deleteFilesOrFolders(const QVariantList&, DriveAPICallback, DriveAPICallback) {}
void BaseDrive::copyToNewParentIDOrPath(const QString&, const QVariantList&, DriveAPICallback, DriveAPICallback) {}
void BaseDrive::reName(const QString&, const QVariantList&, DriveAPICallback, DriveAPICallback) {}
void BaseDrive::moveToNewParentIDOrPath(const QString&, const QVariantList&, DriveAPICallback, DriveAPICallback) {}

void BaseDrive::createFolder(const QString&, const QString&, bool, DriveAPICallback, DriveAPICallback)
{
    markOperationNotProvided();
}

void BaseDrive::getListWithPageLimit(qint32, qint32, DriveAPICallback, DriveAPICallback) {}
void BaseDrive::deleteCollectionOrShareID(const QVariantList&, DriveAPICallback, DriveAPICallback) {}
void BaseDrive::addCollectionOrHistory(const std::shared_ptr<BaseDrive>&, const QVariantList&, DriveAPICallback,
                                       DriveAPICallback)
{
}
void BaseDrive::addShare(const std::shared_ptr<BaseDrive>&, const QVariantList&, DriveAPICallback, DriveAPICallback) {}
void BaseDrive::modifyShare(const QVariantList&, DriveAPICallback, DriveAPICallback) {}
void BaseDrive::addShareToCollection(const QVariantList&, DriveAPICallback, DriveAPICallback) {}
void BaseDrive::checkSyncDataWithDrive(const std::shared_ptr<BaseDrive>&, const QVariantList&, DriveAPICallback,
                                       DriveAPICallback)
{
}
void BaseDrive::syncDataWithDrive(const std::shared_ptr<BaseDrive>&, const QVariantList&, DriveAPICallback,
                                  DriveAPICallback)
{
}
void BaseDrive::getStatusList(qint32, DriveAPICallback, DriveAPICallback) {}
void BaseDrive::createOfflineTask(const QVariantList&, DriveAPICallback, DriveAPICallback) {}
void BaseDrive::modifyOfflineTask(const QVariantList&, DriveAPICallback, DriveAPICallback) {}
void BaseDrive::removeOrCancelOfflineTaskID(const QString&, qint32, DriveAPICallback, DriveAPICallback) {}

// The transfer entry points are empty here too. They start nothing and report nothing.
void BaseDrive::downloadItem(const std::shared_ptr<DownLoadAndUploadItem>&) {}
void BaseDrive::uploadItem(const std::shared_ptr<DownLoadAndUploadItem>&) {}
void BaseDrive::startDownloadItem(const std::shared_ptr<DownLoadAndUploadItem>&) {}
void BaseDrive::downloadFolder(const std::shared_ptr<DownLoadAndUploadItem>&) {}
void BaseDrive::startUploadItem(const std::shared_ptr<DownLoadAndUploadItem>&) {}
void BaseDrive::uploadFolder(const std::shared_ptr<DownLoadAndUploadItem>&) {}
// Both overloads leave the given list untouched.
void BaseDrive::getTargetAllFile(const QString&, const QString&, DriveItemList&, const QString&) {}
void BaseDrive::getTargetAllFile(const QString&, const QString&, DriveItemList&) {}

// ---------------------------------------------------------------- listing

QVariantMap BaseDrive::getList(const QString& folder)
{
    // Set first, so every early return below leaves the flag true. Only a finished wait replaces
    // it with the real outcome.
    setLastListingFailed(true);
    if (Dispatch::isMainThread()) {
        // The reply is delivered on the main thread: waiting here would never end.
        spdlog::error("getList: refused on the main thread");
        return {};
    }
    // Shared pointers let the callbacks, which may still run after a timed-out return, keep the
    // result, the wait and the failure flag alive.
    auto retDic = std::make_shared<QVariantMap>();
    auto wait = std::make_shared<ReplyWait>();
    auto failed = std::make_shared<std::atomic<bool>>(false);
    const quint64 before = t_notProvidedCalls;
    // This reaches the paged walk through the four- and six-argument overloads, with a limit of
    // "500" and the first page. The walk calls the five-argument getList, whose base body bumps
    // the counter.
    getList(
        folder, retDic, [wait](const std::shared_ptr<DriveAPIResponse>&) { wait->finish(); },
        [wait, failed](const std::shared_ptr<DriveAPIResponse>& reply) {
            spdlog::warn("getList failed ({})", reply ? int(reply->responseCode()) : -1);
            failed->store(true);
            wait->finish();
        });
    if (t_notProvidedCalls != before) {
        spdlog::warn("getList: the drive lists no folders");
        return {};
    }
    switch (wait->wait(synchronousTimeout())) {
    case ReplyWait::Result::Finished:
        // A listing that failed partway returns whatever pages were merged before the failure,
        // possibly none, with the flag left true.
        setLastListingFailed(failed->load());
        // Written by the callbacks before they finished the wait; nothing writes it after.
        return *retDic;
    case ReplyWait::Result::TimedOut:
        spdlog::warn("getList: no reply in time");
        return {};
    case ReplyWait::Result::RefusedOnMainThread:
        return {};
    }
    return {};
}

void BaseDrive::getList(const QString& folder, const std::shared_ptr<QVariantMap>& retDic, DriveAPICallback success,
                        DriveAPICallback fail)
{
    // An empty page index asks for the first page.
    getList(folder, retDic, QStringLiteral("500"), QString(), std::move(success), std::move(fail));
}

// One walk through a listing's pages.
struct BaseDrive::ListingWalk {
    // The page tokens asked for so far: a service that hands back a cursor it gave
    // before (or whose pages never end) would otherwise be asked again for ever.
    QSet<QString> cursors;
    // Counts how often the service restarted the listing. The fourth restart ends the walk as a
    // failure.
    int restarts = 0;
};

void BaseDrive::getList(const QString& folder, const std::shared_ptr<QVariantMap>& retDic, const QString& limit,
                        const QString& pageIndex, DriveAPICallback success, DriveAPICallback fail)
{
    // A null retDic is replaced by a fresh map, so parseDict always has a target.
    listPages(folder, retDic ? retDic : std::make_shared<QVariantMap>(), limit, pageIndex,
              std::make_shared<ListingWalk>(), std::move(success), std::move(fail));
}

void BaseDrive::listPages(const QString& folder, const std::shared_ptr<QVariantMap>& result, const QString& limit,
                          const QString& pageIndex, const std::shared_ptr<ListingWalk>& walk,
                          DriveAPICallback success, DriveAPICallback fail)
{
    constexpr qsizetype kMaxPages = 10000;
    constexpr int kMaxRestarts = 3;
    // The cursor is recorded before its page is asked for, so a reply that hands back the same
    // cursor stops the walk. The first page records the empty index.
    walk->cursors.insert(pageIndex);
    auto self = shared_from_this();
    // Copied, not moved: the page handler below keeps its own for the later pages.
    const DriveAPICallback failure = fail;
    getList(
        folder, limit, pageIndex,
        [self, folder, result, limit, walk, success, fail](const std::shared_ptr<DriveAPIResponse>& reply) {
            // A null reply or content that is neither a map nor a list merges nothing and leaves
            // no cursor, so the walk ends as a success.
            const QVariant content = reply ? reply->content() : QVariant();
            QVariantMap page;
            bool hasPage = false;
            if (isMap(content)) {
                page = content.toMap();
                if (page.value(kListingRestartedKey).toBool()) {
                    // The pages so far belong to a listing the service gave up.
                    result->clear();
                    walk->cursors.clear();
                    // The restart count only grows. With kMaxRestarts at 3, the fourth restart
                    // fails with "errorUnknown", code Failed and status 0, and success is never
                    // called.
                    if (++walk->restarts > kMaxRestarts) {
                        spdlog::warn("Listing started over {} times: given up", walk->restarts);
                        if (fail)
                            fail(DriveAPIResponse::initWithResponseData(QByteArray("errorUnknown"),
                                                                        DriveResponseCode::Failed, 0));
                        return;
                    }
                    // After a restart the marker is removed, so the page merges like a fresh first
                    // page.
                    page.remove(kListingRestartedKey);
                }
                parseDict(page, *result);
                hasPage = true;
            } else if (isList(content)) {
                // Every element of a list is merged, but the cursor is read from the last element
                // only.
                for (const QVariant& element : content.toList()) {
                    page = element.toMap();
                    parseDict(page, *result);
                    hasPage = true;
                }
            }
            // A present but empty cursor would ask for the first page again, for ever.
            const QString cursor = hasPage ? page.value(kCursor).toString() : QString();
            // The walk goes on only for a non-empty cursor not seen before, and while fewer than
            // kMaxPages (10000) cursors have been recorded.
            if (!cursor.isEmpty() && !walk->cursors.contains(cursor) && walk->cursors.size() < kMaxPages) {
                self->listPages(folder, result, limit, cursor, walk, success, fail);
                return;
            }
            if (!cursor.isEmpty())
                spdlog::warn("Listing stopped after {} pages: the cursor repeats or the pages never end",
                             walk->cursors.size());
            // success receives the last page's reply, not the merged map, which is left in result.
            if (success)
                success(reply);
        },
        failure);
}

void BaseDrive::parseDict(const QVariantMap& page, QVariantMap& retDic)
{
    // Keys are tried in a fixed order and only the first one found is merged. A page with both
    // "entries" and "files" merges only its entries, and a page with none of these keys adds
    // nothing.
    if (page.contains(QStringLiteral("entries"))) {
        appendList(retDic, QStringLiteral("entries"), page.value(QStringLiteral("entries")));
    } else if (page.contains(QStringLiteral("value"))) {
        appendList(retDic, QStringLiteral("value"), page.value(QStringLiteral("value")));
    } else if (page.contains(QStringLiteral("mediaItems"))) {
        appendList(retDic, QStringLiteral("mediaItems"), page.value(QStringLiteral("mediaItems")));
    } else if (page.contains(QStringLiteral("albums"))) {
        appendList(retDic, QStringLiteral("albums"), page.value(QStringLiteral("albums")));
    } else if (page.contains(QStringLiteral("files"))) {
        appendList(retDic, QStringLiteral("files"), page.value(QStringLiteral("files")));
    } else if (page.contains(QStringLiteral("metadata"))) {
        const QVariantMap metadata = page.value(QStringLiteral("metadata")).toMap();
        if (metadata.contains(QStringLiteral("contents")))
            appendList(retDic, QStringLiteral("contents"), metadata.value(QStringLiteral("contents")));
    } else if (page.contains(QStringLiteral("url"))) {
        // The source keys are renamed, and only those present are copied. For example, {"title":
        // "a", "url": "u"} becomes {"name": "a", "url": "u"} in the list under "googlePhotoURL".
        QVariantMap record;
        const std::pair<const char*, const char*> fields[] = {{"id", "gphoto:id"},
                                                             {"name", "title"},
                                                             {"size", "gphoto:size"},
                                                             {"mimeType", "type"},
                                                             {"url", "url"}};
        for (const auto& [to, from] : fields) {
            const QString source = QString::fromLatin1(from);
            if (page.contains(source))
                record.insert(QString::fromLatin1(to), page.value(source));
        }
        QVariantList list = retDic.value(QStringLiteral("googlePhotoURL")).toList();
        list.append(record);
        retDic.insert(QStringLiteral("googlePhotoURL"), list);
    }
}

QVariantMap BaseDrive::createFolder(const QString& name, const QString& parent)
{
    if (Dispatch::isMainThread()) {
        spdlog::error("createFolder: refused on the main thread");
        // The main-thread refusal is reported as an error map, not an empty one.
        return {{kError, QStringLiteral("refused on the main thread")}};
    }
    auto result = std::make_shared<QVariantMap>();
    auto wait = std::make_shared<ReplyWait>();
    const quint64 before = t_notProvidedCalls;
    createFolder(
        name, parent, true,
        [wait, result](const std::shared_ptr<DriveAPIResponse>& reply) {
            // A null reply on success leaves the result an empty map.
            if (reply)
                *result = reply->content().toMap();
            wait->finish();
        },
        [wait, result](const std::shared_ptr<DriveAPIResponse>& reply) {
            spdlog::warn("createFolder failed ({})", reply ? int(reply->responseCode()) : -1);
            const QVariant content = reply ? reply->content() : QVariant();
            // The error is recorded only when the reply has valid, non-null content. Otherwise the
            // returned map stays empty.
            if (content.isValid() && !content.isNull())
                *result = {{kError, content}};
            wait->finish();
        });
    if (t_notProvidedCalls != before) {
        spdlog::warn("createFolder: the drive creates no folders");
        return {{kError, QStringLiteral("not supported")}};
    }
    switch (wait->wait(synchronousTimeout())) {
    case ReplyWait::Result::Finished:
        return *result;
    case ReplyWait::Result::TimedOut:
        spdlog::warn("createFolder: no reply in time");
        return {{kError, QStringLiteral("timed out")}};
    case ReplyWait::Result::RefusedOnMainThread:
        break;
    }
    // Reached only when the wait itself refused to block on the main thread.
    return {{kError, QStringLiteral("refused on the main thread")}};
}

std::chrono::milliseconds BaseDrive::synchronousTimeout() const
{
    std::lock_guard lock(m_mutex);
    return m_synchronousTimeout;
}

void BaseDrive::setSynchronousTimeout(std::chrono::milliseconds timeout)
{
    std::lock_guard lock(m_mutex);
    m_synchronousTimeout = timeout;
}

// ---------------------------------------------------------------- classification

DriveResponseCode BaseDrive::checkResponseTypeWithSuccess(BaseRequest& request)
{
    return DriveResponseClassifier::checkResponseTypeWithSuccess(request);
}

DriveResponseCode BaseDrive::checkResponseTypeWithFailed(BaseRequest& request)
{
    return DriveResponseClassifier::checkResponseTypeWithFailed(request);
}

QString BaseDrive::storageQuotaServiceWord() const
{
    // A drive type missing from ProviderRegistry gives an empty word.
    const ProviderDescriptor* row = ProviderRegistry::find(driveType());
    return row ? row->quotaWord : QString();
}

void BaseDrive::responseStorageQuotaExceededWithNotify(const BaseDrive& drive)
{
    DriveResponseClassifier::responseStorageQuotaExceededWithNotify(&drive, drive.storageQuotaServiceWord());
}

void BaseDrive::responseTokenInvalidWithNotify()
{
    DriveResponseClassifier::responseTokenInvalidWithNotify(this);
}

void BaseDrive::responseUserTokenInvalidWithNotify()
{
    DriveResponseClassifier::responseUserTokenInvalidWithNotify(this);
}

void BaseDrive::startDriveRequest(const std::shared_ptr<BaseRequest>& request, DriveAPICallback success,
                                  DriveAPICallback fail, OnUserTokenRefused refused)
{
    // A null request is dropped without calling either callback.
    if (!request)
        return;
    // The completion handlers hold the drive weakly. A drive destroyed before its request ends
    // calls neither callback.
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    request->startWithCompletionBlockWithSuccess(
        [weak, success, fail](const std::shared_ptr<BaseRequest>& finished) {
            auto self = weak.lock();
            if (!self)
                return;
            // A request that finished is still classified, and any code other than Success is
            // passed to fail.
            const DriveResponseCode code = self->checkResponseTypeWithSuccess(*finished);
            if (code == DriveResponseCode::Success) {
                if (success)
                    success(DriveAPIResponse::initWithResponseData(finished->responseData(), code,
                                                                   finished->responseStatusCode()));
            } else if (fail) {
                fail(DriveResponseClassifier::failureResponse(*finished, code));
            }
        },
        [weak, fail, refused](const std::shared_ptr<BaseRequest>& failed) {
            auto self = weak.lock();
            if (!self)
                return;
            const DriveResponseCode code = self->checkResponseTypeWithFailed(*failed);
            // A refused user token, when set to Broadcast, is announced instead of reported, and
            // fail is not called.
            if (code == DriveResponseCode::TokenInvalid && refused == OnUserTokenRefused::Broadcast) {
                self->responseUserTokenInvalidWithNotify();
                return;
            }
            if (fail)
                fail(DriveResponseClassifier::failureResponse(*failed, code));
        });
}

// ---------------------------------------------------------------- batches

void BaseDrive::batchRequestArray(const DriveRequestList& requests, DriveAPICallback sucess, DriveAPICallback fail)
{
    // An empty list starts nothing and calls no callback.
    if (requests.empty())
        return;
    auto batch = BatchRequest::initWithRequestArray(requests);
    // When the batch cannot be built, the failure is only logged and neither callback runs.
    if (!batch) {
        spdlog::error("batchRequestArray: a request cannot join a batch");
        return;
    }
    auto self = shared_from_this();
    // The drive itself acts as the batch's delegate, held weakly.
    batch->setDelegate(std::weak_ptr<BatchRequestDelegate>(std::static_pointer_cast<BatchRequestDelegate>(self)));
    {
        std::lock_guard lock(m_batchesMutex);
        // The strong reference in m_batches keeps the batch alive while it runs. Each completion
        // handler removes it through releaseBatch, and runningBatchCount counts what remains.
        m_batches.push_back(batch);
    }
    const std::weak_ptr<BaseDrive> weak = self;
    // The hooks hold a raw pointer. They are built inside each handler from the locked drive,
    // which stays held while the classifier uses them.
    auto hooksOf = [](const std::shared_ptr<BaseDrive>& drive) {
        DriveResponseClassifier::BatchHooks hooks;
        BaseDrive* raw = drive.get();
        hooks.checkResponseTypeWithSuccess = [raw](BaseRequest& r) { return raw->checkResponseTypeWithSuccess(r); };
        hooks.checkResponseTypeWithFailed = [raw](BaseRequest& r) { return raw->checkResponseTypeWithFailed(r); };
        hooks.responseStorageQuotaExceededWithNotify = [raw] { raw->responseStorageQuotaExceededWithNotify(*raw); };
        hooks.responseTokenInvalidWithNotify = [raw] { raw->responseTokenInvalidWithNotify(); };
        return hooks;
    };
    batch->startWithCompletionBlockWithSuccess(
        [weak, hooksOf, sucess, fail](const std::shared_ptr<BatchRequest>& finished) {
            auto drive = weak.lock();
            if (!drive)
                return;
            // When takeOverBatchEnd returns true, the drive has handled the end itself and the
            // classifier is skipped. The batch is released in both cases.
            if (!drive->takeOverBatchEnd(*finished, sucess, fail))
                DriveResponseClassifier::batchRequestSucceeded(*finished, hooksOf(drive), sucess, fail);
            drive->releaseBatch(finished);
        },
        [weak, hooksOf, sucess, fail](const std::shared_ptr<BatchRequest>& finished) {
            auto drive = weak.lock();
            if (!drive)
                return;
            if (!drive->takeOverBatchEnd(*finished, sucess, fail))
                DriveResponseClassifier::batchRequestFailed(*finished, hooksOf(drive), sucess, fail);
            drive->releaseBatch(finished);
        });
}

void BaseDrive::releaseBatch(const std::shared_ptr<BatchRequest>& batch)
{
    std::lock_guard lock(m_batchesMutex);
    // Erase-remove drops every entry equal to this batch.
    m_batches.erase(std::remove(m_batches.begin(), m_batches.end(), batch), m_batches.end());
}

size_t BaseDrive::runningBatchCount() const
{
    std::lock_guard lock(m_batchesMutex);
    return m_batches.size();
}

qint32 BaseDrive::maxOperationCount() const
{
    const ProviderDescriptor* row = ProviderRegistry::find(driveType());
    // A drive type missing from the registry gets batches of 10.
    return row ? row->batchSize : 10;
}

void BaseDrive::setBatchPause(BatchPause pause)
{
    std::lock_guard lock(m_mutex);
    m_batchPause = std::move(pause);
}

void BaseDrive::pauseBetweenBatches(std::chrono::milliseconds pause)
{
    // The hook is copied under the lock and called after it is released, so a hook that sleeps
    // does not hold m_mutex.
    BatchPause hook;
    {
        std::lock_guard lock(m_mutex);
        hook = m_batchPause;
    }
    if (hook)
        hook(pause);
    else
        std::this_thread::sleep_for(pause);
}

void BaseDrive::splitRequestsIntoBatches(qsizetype count,
                                         std::function<std::shared_ptr<BaseRequest>(qsizetype)> makeRequest,
                                         DriveAPICallback success, DriveAPICallback fail, DriveAPICallback lastSuccess,
                                         DriveAPICallback lastFail)
{
    // A count of zero or less, or no factory, starts nothing.
    if (count <= 0 || !makeRequest)
        return;
    auto self = shared_from_this();
    // The serial queue keeps two operations of one drive from interleaving their batches.
    m_batchQueue->async([self, count, makeRequest = std::move(makeRequest), success = std::move(success),
                         fail = std::move(fail), lastSuccess = std::move(lastSuccess), lastFail = std::move(lastFail)] {
        DriveRequestList requests;
        for (qsizetype index = 0; index < count; ++index) {
            // Null requests from the factory are skipped, so there may be fewer requests than
            // count. If all are null, no batch runs and no callback is called.
            if (auto request = makeRequest(index))
                requests.push_back(std::move(request));
        }
        // The batch size is kept at 1 or more. For example, 23 requests with batches of 10 give
        // [0,10), [10,20) and [20,23). Only that last batch gets lastSuccess and lastFail, when
        // they are set.
        const size_t perBatch = size_t(std::max<qint32>(1, self->maxOperationCount()));
        for (size_t start = 0; start < requests.size(); start += perBatch) {
            const size_t end = std::min(requests.size(), start + perBatch);
            const DriveRequestList group(requests.begin() + qsizetype(start), requests.begin() + qsizetype(end));
            const bool last = end == requests.size();
            self->batchRequestArray(group, last && lastSuccess ? lastSuccess : success,
                                    last && lastFail ? lastFail : fail);
            // The one-second pause follows every batch, the last one included. It runs on the
            // serial queue, so the drive's next split waits behind it.
            self->pauseBetweenBatches(std::chrono::seconds(1));
        }
    });
}

// ---------------------------------------------------------------- drive list

bool BaseDrive::checkIsConstainDrive(const QString& driveID) const
{
    // Matches by driveID and skips null entries.
    return std::any_of(m_driveArray.begin(), m_driveArray.end(),
                       [&](const std::shared_ptr<BaseDrive>& drive) { return drive && drive->driveID() == driveID; });
}

void BaseDrive::getTopIndexWithDrive(const std::shared_ptr<BaseDrive>& drive)
{
    if (!drive)
        return;
    // The flag is set even when the drive is not in the list or is already first.
    drive->setIsSetTopIndex(true);
    const auto it = std::find(m_driveArray.begin(), m_driveArray.end(), drive);
    if (it == m_driveArray.end() || it == m_driveArray.begin())
        return;
    // Moves the drive to the front and keeps the others in order. For example, [A,B,C,D] with C
    // gives [C,A,B,D].
    std::rotate(m_driveArray.begin(), it, std::next(it));
}

void BaseDrive::getBottomIndexWithDrive(const std::shared_ptr<BaseDrive>& drive)
{
    if (!drive)
        return;
    drive->setIsSetBottomIndex(true);
    const auto it = std::find(m_driveArray.begin(), m_driveArray.end(), drive);
    if (it == m_driveArray.end() || std::next(it) == m_driveArray.end())
        return;
    // Moves the drive to the end and keeps the others in order. For example, [A,B,C,D] with B
    // gives [A,C,D,B].
    std::rotate(it, std::next(it), m_driveArray.end());
}

// ---------------------------------------------------------------- local names and types

QString BaseDrive::getFilePathAlias(const QString& path)
{
    // A name counts as taken when a file or folder already exists at it on disk.
    return numberedFreePath(path, [](const QString& candidate) { return QFileInfo::exists(candidate); });
}

QString BaseDrive::getFilePathAlias(const QString& path, const DriveItemList& array)
{
    return numberedFreePath(path, [&array](const QString& candidate) { return filePathIsExist(candidate, array); });
}

bool BaseDrive::filePathIsExist(const QString& path, const DriveItemList& array)
{
    return std::any_of(array.begin(), array.end(), [&](const std::shared_ptr<DownLoadAndUploadItem>& item) {
        if (!item)
            return false;
        // An item with an empty local path never matches.
        const QString localPath = item->localPath();
        return !localPath.isEmpty() && localPath == path;
    });
}

QString BaseDrive::getMIMETypeWithCAPIAtFilePath(const QString& path)
{
    // An empty or missing path gives an empty string. The type is taken from the extension alone,
    // and an unknown extension falls back to application/octet-stream.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return QStringLiteral("application/octet-stream");
    return type.name();
}

QDateTime BaseDrive::getNowDateFromatAnDate(const QDateTime& date)
{
    if (!date.isValid())
        return {};
    // The time is converted to UTC and then shifted by the system zone's offset at that instant.
    // The result stays marked as UTC but reads as local wall-clock time; for example, 12:00 UTC in
    // a +02:00 zone gives 14:00. An invalid date gives an invalid result.
    const QDateTime utc = date.toUTC();
    return utc.addSecs(QTimeZone::systemTimeZone().offsetFromUtc(utc));
}
