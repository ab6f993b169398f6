/*
 * Holds one transfer's state and lets other code watch five of its keys. Every field is read and
 * written under m_fieldLock, one field per hold. Observers live in a separate list under
 * m_observerLock and are identified by tokens from a counter shared across items. Setters of
 * observed keys store the value, release the field lock, then notify, so an observer block can
 * call getters and add or remove observers without deadlock. The reserved local download target is
 * released through TransferPaths when the item finishes downloading, is cancelled or is destroyed.
 */
#include "CloudAPI/model/DownLoadAndUploadItem.h"

#include "CloudAPI/transfer/TransferPaths.h"

#include <atomic>

namespace {
// Shared by every item and starting at 1, so each token is unique across items and 0 stays free to
// mean a rejected registration.
std::atomic<quint64> g_nextToken{1};
} // namespace

// Held by shared_ptr so that a delivery which copied it out of the list keeps it alive after
// removeObserver erases it.
struct DownLoadAndUploadItem::Observer {
    ObservationToken token = 0;
    QString keyPath;
    ObserverBlock block;
    // Atomic because removeObserver clears it under m_observerLock while a delivery reads it
    // without that lock.
    std::atomic<bool> active{true};
};

DownLoadAndUploadItem::DownLoadAndUploadItem() = default;

// The local target a queued download held goes with the item.
DownLoadAndUploadItem::~DownLoadAndUploadItem()
{
    // Runs whatever the state, so items destroyed while queued or failed also give back their
    // target.
    TransferPaths::releaseDownloadTarget(this);
}

QString DownLoadAndUploadItem::identifier() const
{
    // Both parts are read under one lock hold, so they come from the same moment; a url "u" and an
    // id "42" give "u_42".
    std::lock_guard guard(m_fieldLock);
    return m_urlString + u'_' + m_itemIDOrPath;
}

std::weak_ordering DownLoadAndUploadItem::compare(const DownLoadAndUploadItem& other) const
{
    // Each size is taken through parentPath(), which locks and unlocks on its own, so comparing
    // two items never holds both field locks at once.
    const qsizetype mine = parentPath().size();
    const qsizetype theirs = other.parentPath().size();
    // Only the length of the parent path counts: shorter paths sort first, and paths of equal
    // length compare equivalent.
    return mine <=> theirs;
}

bool DownLoadAndUploadItem::isObservableKey(const QString& keyPath)
{
    // Only these five keys notify; every other setter changes its field silently.
    return keyPath == ItemKey::state || keyPath == ItemKey::progress || keyPath == ItemKey::currentSize
        || keyPath == ItemKey::speed || keyPath == ItemKey::currentProgressStr;
}

DownLoadAndUploadItem::ObservationToken DownLoadAndUploadItem::addObserver(const QString& keyPath, ObserverBlock block)
{
    // Any other key or an empty block stores nothing and gets 0, a token that matches no observer.
    if (!isObservableKey(keyPath) || !block)
        return 0;
    auto observer = std::make_shared<Observer>();
    // The token is drawn before the lock, so delivery order follows the order of insertion into
    // the list, not token value.
    observer->token = g_nextToken.fetch_add(1);
    observer->keyPath = keyPath;
    observer->block = std::move(block);
    std::lock_guard guard(m_observerLock);
    m_observers.push_back(observer);
    return observer->token;
}

void DownLoadAndUploadItem::removeObserver(ObservationToken token)
{
    std::shared_ptr<Observer> removed;
    {
        std::lock_guard guard(m_observerLock);
        // Tokens are unique, so at most one entry matches and the loop stops there; an unknown
        // token or 0 removes nothing.
        for (auto it = m_observers.begin(); it != m_observers.end(); ++it) {
            if ((*it)->token == token) {
                removed = *it;
                // Cleared before erasing, so a delivery that already holds this observer in its
                // snapshot and checks afterwards skips it.
                removed->active = false;
                m_observers.erase(it);
                break;
            }
        }
    }
    // The block (and whatever it captured) goes here, outside the lock, unless a
    // delivery still holds it.
}

int DownLoadAndUploadItem::observerCount(const QString& keyPath) const
{
    // Unobservable keys always give 0, because addObserver never stores them.
    std::lock_guard guard(m_observerLock);
    int count = 0;
    for (const auto& observer : m_observers)
        count += observer->keyPath == keyPath ? 1 : 0;
    return count;
}

void DownLoadAndUploadItem::didChangeValueForKey(const QString& keyPath, const QVariant& newValue)
{
    // Matching observers are copied out under the lock and called after it is released, so a block
    // may add or remove observers without blocking on m_observerLock.
    std::vector<std::shared_ptr<Observer>> targets;
    {
        std::lock_guard guard(m_observerLock);
        for (const auto& observer : m_observers) {
            if (observer->keyPath == keyPath)
                targets.push_back(observer);
        }
    }
    // With nobody listening, no keep-alive reference is taken.
    if (targets.empty())
        return;
    // An observer may let go of the last reference to this item (a drive drops a
    // finished folder); the item must outlive the delivery.
    const std::shared_ptr<DownLoadAndUploadItem> keepAlive = weak_from_this().lock();
    // Blocks are called in list order, each with the item, the key and the new value.
    for (const auto& observer : targets) {
        // Checked at each delivery, so an observer removed by an earlier block in this same loop
        // is skipped.
        if (observer->active)
            observer->block(*this, keyPath, newValue);
    }
}

std::shared_ptr<DownloadAndUploadDelegate> DownLoadAndUploadItem::parent() const
{
    // m_parent is weak: the item never keeps its delegate alive, and parent() returns null once
    // the delegate is gone.
    std::lock_guard guard(m_fieldLock);
    return m_parent.lock();
}

void DownLoadAndUploadItem::setParent(const std::shared_ptr<DownloadAndUploadDelegate>& parent)
{
    std::lock_guard guard(m_fieldLock);
    m_parent = parent;
}

QList<std::shared_ptr<DownLoadAndUploadItem>>& DownLoadAndUploadItem::childArray()
{
    // Returns the list itself rather than a copy, so callers edit the children in place.
    return m_childArray;
}

void DownLoadAndUploadItem::setChildArray(const QList<std::shared_ptr<DownLoadAndUploadItem>>& childArray)
{
    // Copies the list of pointers; the children themselves are shared with the caller's list.
    m_childArray = childArray;
}

double DownLoadAndUploadItem::progress() const { std::lock_guard guard(m_fieldLock); return m_progress; }
// Observers receive the new value as a double in a QVariant.
void DownLoadAndUploadItem::setProgress(double value)
{
    {
        std::lock_guard guard(m_fieldLock);
        m_progress = value;
    }
    didChangeValueForKey(ItemKey::progress, QVariant::fromValue(value));
}
double DownLoadAndUploadItem::driveTodriveProgress() const { std::lock_guard guard(m_fieldLock); return m_driveTodriveProgress; }
// Unlike setProgress, the drive-to-drive progress is not an observed key and notifies nobody.
void DownLoadAndUploadItem::setDriveTodriveProgress(double value) { std::lock_guard guard(m_fieldLock); m_driveTodriveProgress = value; }
QDateTime DownLoadAndUploadItem::startTime() const { std::lock_guard guard(m_fieldLock); return m_startTime; }
void DownLoadAndUploadItem::setStartTime(const QDateTime& value) { std::lock_guard guard(m_fieldLock); m_startTime = value; }
TransferState DownLoadAndUploadItem::state() const { std::lock_guard guard(m_fieldLock); return m_state; }
// The failure reason lasts only while the state is a failed one: moving to UploadFailed or
// DownloadFailed keeps it, and any other state clears it.
void DownLoadAndUploadItem::setState(TransferState value)
{
    {
        std::lock_guard guard(m_fieldLock);
        m_state = value;
        if (value != TransferState::DownloadFailed && value != TransferState::UploadFailed)
            m_failureReason.clear();
    }
    // A download that is done or cancelled no longer needs its local target: the file
    // is in place (or given up) and another download may use the name.
    if (value == TransferState::Downloaded || value == TransferState::DownloadCancelled)
        TransferPaths::releaseDownloadTarget(this);
    // Observers receive the state as its numeric value in a quint64, not as the enum type.
    didChangeValueForKey(ItemKey::state, QVariant::fromValue(quint64(value)));
}
quint64 DownLoadAndUploadItem::speed() const { std::lock_guard guard(m_fieldLock); return m_speed; }
// Speed and current size notify, but their text forms (speedStr, currentSizeStr) do not and are
// set separately.
void DownLoadAndUploadItem::setSpeed(quint64 value)
{
    {
        std::lock_guard guard(m_fieldLock);
        m_speed = value;
    }
    didChangeValueForKey(ItemKey::speed, QVariant::fromValue(value));
}
QString DownLoadAndUploadItem::speedStr() const { std::lock_guard guard(m_fieldLock); return m_speedStr; }
void DownLoadAndUploadItem::setSpeedStr(const QString& value) { std::lock_guard guard(m_fieldLock); m_speedStr = value; }
quint64 DownLoadAndUploadItem::remainingTime() const { std::lock_guard guard(m_fieldLock); return m_remainingTime; }
void DownLoadAndUploadItem::setRemainingTime(quint64 value) { std::lock_guard guard(m_fieldLock); m_remainingTime = value; }
std::optional<TransportError> DownLoadAndUploadItem::error() const { std::lock_guard guard(m_fieldLock); return m_error; }
void DownLoadAndUploadItem::setError(const std::optional<TransportError>& value) { std::lock_guard guard(m_fieldLock); m_error = value; }
QString DownLoadAndUploadItem::urlString() const { std::lock_guard guard(m_fieldLock); return m_urlString; }
void DownLoadAndUploadItem::setUrlString(const QString& value) { std::lock_guard guard(m_fieldLock); m_urlString = value; }
QVariantMap DownLoadAndUploadItem::headerParam() const { std::lock_guard guard(m_fieldLock); return m_headerParam; }
void DownLoadAndUploadItem::setHeaderParam(const QVariantMap& value) { std::lock_guard guard(m_fieldLock); m_headerParam = value; }
QString DownLoadAndUploadItem::httpMethod() const { std::lock_guard guard(m_fieldLock); return m_httpMethod; }
void DownLoadAndUploadItem::setHttpMethod(const QString& value) { std::lock_guard guard(m_fieldLock); m_httpMethod = value; }
QString DownLoadAndUploadItem::parentPath() const { std::lock_guard guard(m_fieldLock); return m_parentPath; }
void DownLoadAndUploadItem::setParentPath(const QString& value) { std::lock_guard guard(m_fieldLock); m_parentPath = value; }
bool DownLoadAndUploadItem::isParentPath() const { std::lock_guard guard(m_fieldLock); return m_isParentPath; }
void DownLoadAndUploadItem::setIsParentPath(bool value) { std::lock_guard guard(m_fieldLock); m_isParentPath = value; }
qint64 DownLoadAndUploadItem::fileSize() const { std::lock_guard guard(m_fieldLock); return m_fileSize; }
void DownLoadAndUploadItem::setFileSize(qint64 value) { std::lock_guard guard(m_fieldLock); m_fileSize = value; }
qint64 DownLoadAndUploadItem::currentSize() const { std::lock_guard guard(m_fieldLock); return m_currentSize; }
void DownLoadAndUploadItem::setCurrentSize(qint64 value)
{
    {
        std::lock_guard guard(m_fieldLock);
        m_currentSize = value;
    }
    didChangeValueForKey(ItemKey::currentSize, QVariant::fromValue(value));
}
qint64 DownLoadAndUploadItem::currentTotalSize() const { std::lock_guard guard(m_fieldLock); return m_currentTotalSize; }
void DownLoadAndUploadItem::setCurrentTotalSize(qint64 value) { std::lock_guard guard(m_fieldLock); m_currentTotalSize = value; }
qint64 DownLoadAndUploadItem::currentTotalUnitSize() const { std::lock_guard guard(m_fieldLock); return m_currentTotalUnitSize; }
void DownLoadAndUploadItem::setCurrentTotalUnitSize(qint64 value) { std::lock_guard guard(m_fieldLock); m_currentTotalUnitSize = value; }
qint64 DownLoadAndUploadItem::currentMaxSpeed() const { std::lock_guard guard(m_fieldLock); return m_currentMaxSpeed; }
void DownLoadAndUploadItem::setCurrentMaxSpeed(qint64 value) { std::lock_guard guard(m_fieldLock); m_currentMaxSpeed = value; }
QDateTime DownLoadAndUploadItem::currentStartTime() const { std::lock_guard guard(m_fieldLock); return m_currentStartTime; }
void DownLoadAndUploadItem::setCurrentStartTime(const QDateTime& value) { std::lock_guard guard(m_fieldLock); m_currentStartTime = value; }
QDateTime DownLoadAndUploadItem::currentEndTime() const { std::lock_guard guard(m_fieldLock); return m_currentEndTime; }
void DownLoadAndUploadItem::setCurrentEndTime(const QDateTime& value) { std::lock_guard guard(m_fieldLock); m_currentEndTime = value; }
QString DownLoadAndUploadItem::itemIDOrPath() const { std::lock_guard guard(m_fieldLock); return m_itemIDOrPath; }
void DownLoadAndUploadItem::setItemIDOrPath(const QString& value) { std::lock_guard guard(m_fieldLock); m_itemIDOrPath = value; }
QString DownLoadAndUploadItem::itemDownloadURL() const { std::lock_guard guard(m_fieldLock); return m_itemDownloadURL; }
void DownLoadAndUploadItem::setItemDownloadURL(const QString& value) { std::lock_guard guard(m_fieldLock); m_itemDownloadURL = value; }
QString DownLoadAndUploadItem::mimeType() const { std::lock_guard guard(m_fieldLock); return m_mimeType; }
void DownLoadAndUploadItem::setMimeType(const QString& value) { std::lock_guard guard(m_fieldLock); m_mimeType = value; }
QString DownLoadAndUploadItem::docwsID() const { std::lock_guard guard(m_fieldLock); return m_docwsID; }
void DownLoadAndUploadItem::setDocwsID(const QString& value) { std::lock_guard guard(m_fieldLock); m_docwsID = value; }
QString DownLoadAndUploadItem::currentSizeStr() const { std::lock_guard guard(m_fieldLock); return m_currentSizeStr; }
void DownLoadAndUploadItem::setCurrentSizeStr(const QString& value) { std::lock_guard guard(m_fieldLock); m_currentSizeStr = value; }
QString DownLoadAndUploadItem::currentProgressStr() const { std::lock_guard guard(m_fieldLock); return m_currentProgressStr; }
// The progress text is the only text key that notifies.
void DownLoadAndUploadItem::setCurrentProgressStr(const QString& value)
{
    {
        std::lock_guard guard(m_fieldLock);
        m_currentProgressStr = value;
    }
    didChangeValueForKey(ItemKey::currentProgressStr, QVariant::fromValue(value));
}
bool DownLoadAndUploadItem::isFolder() const { std::lock_guard guard(m_fieldLock); return m_isFolder; }
void DownLoadAndUploadItem::setIsFolder(bool value) { std::lock_guard guard(m_fieldLock); m_isFolder = value; }
bool DownLoadAndUploadItem::isBigFile() const { std::lock_guard guard(m_fieldLock); return m_isBigFile; }
void DownLoadAndUploadItem::setIsBigFile(bool value) { std::lock_guard guard(m_fieldLock); m_isBigFile = value; }
bool DownLoadAndUploadItem::isPartUpload() const { std::lock_guard guard(m_fieldLock); return m_isPartUpload; }
void DownLoadAndUploadItem::setIsPartUpload(bool value) { std::lock_guard guard(m_fieldLock); m_isPartUpload = value; }
bool DownLoadAndUploadItem::isConstructingData() const { std::lock_guard guard(m_fieldLock); return m_isConstructingData; }
void DownLoadAndUploadItem::setIsConstructingData(bool value) { std::lock_guard guard(m_fieldLock); m_isConstructingData = value; }
QString DownLoadAndUploadItem::constructingDataDriveName() const { std::lock_guard guard(m_fieldLock); return m_constructingDataDriveName; }
void DownLoadAndUploadItem::setConstructingDataDriveName(const QString& value) { std::lock_guard guard(m_fieldLock); m_constructingDataDriveName = value; }
std::shared_ptr<BaseRequest> DownLoadAndUploadItem::requestAPI() const { std::lock_guard guard(m_fieldLock); return m_requestAPI; }
void DownLoadAndUploadItem::setRequestAPI(const std::shared_ptr<BaseRequest>& value) { std::lock_guard guard(m_fieldLock); m_requestAPI = value; }
QString DownLoadAndUploadItem::localPath() const { std::lock_guard guard(m_fieldLock); return m_localPath; }
void DownLoadAndUploadItem::setLocalPath(const QString& value) { std::lock_guard guard(m_fieldLock); m_localPath = value; }
QString DownLoadAndUploadItem::fileName() const { std::lock_guard guard(m_fieldLock); return m_fileName; }
void DownLoadAndUploadItem::setFileName(const QString& value) { std::lock_guard guard(m_fieldLock); m_fileName = value; }
QString DownLoadAndUploadItem::uploadParent() const { std::lock_guard guard(m_fieldLock); return m_uploadParent; }
void DownLoadAndUploadItem::setUploadParent(const QString& value) { std::lock_guard guard(m_fieldLock); m_uploadParent = value; }
QString DownLoadAndUploadItem::uploadDocwsID() const { std::lock_guard guard(m_fieldLock); return m_uploadDocwsID; }
void DownLoadAndUploadItem::setUploadDocwsID(const QString& value) { std::lock_guard guard(m_fieldLock); m_uploadDocwsID = value; }
QString DownLoadAndUploadItem::thumbnailURL() const { std::lock_guard guard(m_fieldLock); return m_thumbnailURL; }
void DownLoadAndUploadItem::setThumbnailURL(const QString& value) { std::lock_guard guard(m_fieldLock); m_thumbnailURL = value; }
QString DownLoadAndUploadItem::zone() const { std::lock_guard guard(m_fieldLock); return m_zone; }
void DownLoadAndUploadItem::setZone(const QString& value) { std::lock_guard guard(m_fieldLock); m_zone = value; }
QString DownLoadAndUploadItem::etag() const { std::lock_guard guard(m_fieldLock); return m_etag; }
void DownLoadAndUploadItem::setEtag(const QString& value) { std::lock_guard guard(m_fieldLock); m_etag = value; }
QString DownLoadAndUploadItem::displayName() const { std::lock_guard guard(m_fieldLock); return m_displayName; }
void DownLoadAndUploadItem::setDisplayName(const QString& value) { std::lock_guard guard(m_fieldLock); m_displayName = value; }
QString DownLoadAndUploadItem::filePath() const { std::lock_guard guard(m_fieldLock); return m_filePath; }
void DownLoadAndUploadItem::setFilePath(const QString& value) { std::lock_guard guard(m_fieldLock); m_filePath = value; }
QString DownLoadAndUploadItem::createdDateString() const { std::lock_guard guard(m_fieldLock); return m_createdDateString; }
void DownLoadAndUploadItem::setCreatedDateString(const QString& value) { std::lock_guard guard(m_fieldLock); m_createdDateString = value; }
QString DownLoadAndUploadItem::downloadPath() const { std::lock_guard guard(m_fieldLock); return m_downloadPath; }
void DownLoadAndUploadItem::setDownloadPath(const QString& value) { std::lock_guard guard(m_fieldLock); m_downloadPath = value; }
bool DownLoadAndUploadItem::isSync() const { std::lock_guard guard(m_fieldLock); return m_isSync; }
void DownLoadAndUploadItem::setIsSync(bool value) { std::lock_guard guard(m_fieldLock); m_isSync = value; }
QString DownLoadAndUploadItem::syncErrorLabel() const { std::lock_guard guard(m_fieldLock); return m_syncErrorLabel; }
void DownLoadAndUploadItem::setSyncErrorLabel(const QString& value) { std::lock_guard guard(m_fieldLock); m_syncErrorLabel = value; }
QString DownLoadAndUploadItem::fileLoadURL() const { std::lock_guard guard(m_fieldLock); return m_fileLoadURL; }
void DownLoadAndUploadItem::setFileLoadURL(const QString& value) { std::lock_guard guard(m_fieldLock); m_fileLoadURL = value; }

bool DownLoadAndUploadItem::isDownloadable() const { std::lock_guard guard(m_fieldLock); return m_isDownloadable; }
void DownLoadAndUploadItem::setIsDownloadable(bool value) { std::lock_guard guard(m_fieldLock); m_isDownloadable = value; }
bool DownLoadAndUploadItem::isPreSignedAddress() const { std::lock_guard guard(m_fieldLock); return m_isPreSignedAddress; }
void DownLoadAndUploadItem::setIsPreSignedAddress(bool value) { std::lock_guard guard(m_fieldLock); m_isPreSignedAddress = value; }
QString DownLoadAndUploadItem::versionHeader() const { std::lock_guard guard(m_fieldLock); return m_versionHeader; }
QString DownLoadAndUploadItem::versionMember() const { std::lock_guard guard(m_fieldLock); return m_versionMember; }
// Header and member are written in one lock hold, though the two getters read them separately.
void DownLoadAndUploadItem::setVersionSource(const QString& header, const QString& member)
{
    std::lock_guard guard(m_fieldLock);
    m_versionHeader = header;
    m_versionMember = member;
}
QString DownLoadAndUploadItem::knownVersion() const { std::lock_guard guard(m_fieldLock); return m_knownVersion; }
void DownLoadAndUploadItem::setKnownVersion(const QString& version) { std::lock_guard guard(m_fieldLock); m_knownVersion = version; }
QString DownLoadAndUploadItem::failureReason() const { std::lock_guard guard(m_fieldLock); return m_failureReason; }
// Stored as given, with no check of the state, so a reason set now lasts until the next setState
// to a state other than the two failed ones.
void DownLoadAndUploadItem::setFailureReason(const QString& value) { std::lock_guard guard(m_fieldLock); m_failureReason = value; }
