// The drive's transfer queues: which items wait, how many run, and what starts next.
#include "CloudAPI/BaseDrive.h"

#include "CloudAPI/TransferDirection.h"
#include "CloudAPI/model/DownLoadAndUploadItem.h"
#include "CloudAPI/transfer/DownLoader.h"
#include "CloudAPI/transfer/TransferPaths.h"
#include "CloudAPI/transfer/DriveToDrive.h"
#include "CloudAPI/transfer/UpLoader.h"
#include "platform/AppPaths.h"

#include <QDir>

#include <spdlog/spdlog.h>

#include <algorithm>

namespace {

using ItemPtr = std::shared_ptr<DownLoadAndUploadItem>;

thread_local bool t_lastListingFailed = false;

bool listContains(const DriveItemList& list, const DownLoadAndUploadItem* item)
{
    return std::any_of(list.begin(), list.end(), [item](const ItemPtr& entry) { return entry.get() == item; });
}

void removeFromList(DriveItemList& list, const DownLoadAndUploadItem* item)
{
    list.erase(std::remove_if(list.begin(), list.end(), [item](const ItemPtr& entry) { return entry.get() == item; }),
               list.end());
}

// downloadPath, then parentPath when it takes part, then fileName; every component
// that came from the cloud is made one safe name, so the target stays below
// downloadPath. Empty without a download folder (the downloader then refuses it).
QString downloadTargetOf(const DownLoadAndUploadItem& item)
{
    const QString folder = item.downloadPath();
    if (folder.isEmpty())
        return {};
    QStringList parts;
    const QString parentPath = item.parentPath();
    if (!parentPath.isEmpty() && item.isParentPath()) {
        for (const QString& part : parentPath.split(u'/', Qt::SkipEmptyParts))
            parts << AppPaths::safeComponent(part);
    }
    parts << AppPaths::safeComponent(item.fileName());
    return QDir::cleanPath(folder + u'/' + parts.join(u'/'));
}

const char* kindName(bool isSync)
{
    return isSync ? "sync" : "user";
}

void freeSlot(BaseDrive& drive, const TransferDirection& direction, const ItemPtr& item)
{
    if (!item)
        return;
    const bool isSync = item->isSync();
    DriveItemList& list = direction.list(drive, isSync);
    removeFromList(list, item.get());
    direction.forgetSlot(drive, item.get());
    qint64& count = direction.active(drive, isSync);
    // Never below zero: a negative count would let more than the limit run.
    count = std::max<qint64>(0, count - 1);
    spdlog::debug("{} slot freed ({}): {} running of {}, {} listed", direction.word, kindName(isSync), count,
                  direction.limit(drive, isSync), list.size());
}

void startWaiting(BaseDrive& drive, const TransferDirection& direction, bool isSync)
{
    // A copy: starting an item may change the list.
    const DriveItemList waiting = direction.list(drive, isSync);
    for (const ItemPtr& item : waiting) {
        if (!direction.hasFreeSlot(drive, item->isSync()))
            break;
        // A folder resumed during its walk waits too, but its walk still runs.
        if (item->state() != direction.waiting || direction.holdsSlot(drive, item))
            continue;
        spdlog::debug("starting waiting {} ({})", direction.word, kindName(item->isSync()));
        direction.run(drive, item);
    }
}

// A file through `cancelFile`; a folder's files one by one, then the folder itself.
// Then out of the queue; a running transfer gives its slot back when it completes.
template <typename CancelFile>
void cancelAndUnqueue(BaseDrive& drive, const TransferDirection& direction, const ItemPtr& item,
                      const CancelFile& cancelFile)
{
    if (item->isFolder()) {
        const auto children = item->childArray();
        for (const ItemPtr& child : children)
            cancelFile(child);
        item->setState(direction.cancelled);
    } else {
        cancelFile(item);
    }

    DriveItemList& list = direction.list(drive, item->isSync());
    if (item->isFolder() && !listContains(list, item.get())) {
        // A folder that already left the queue: its queued files go.
        const auto children = item->childArray();
        for (const ItemPtr& child : children)
            removeFromList(list, child.get());
    } else {
        removeFromList(list, item.get());
    }
}

} // namespace

// ---------------------------------------------------------------- queuing

void BaseDrive::downloadItems(const DriveItemList& items)
{
    for (const ItemPtr& item : items) {
        if (!item)
            continue;
        item->setState(TransferState::Idle);
        const QString target = downloadTargetOf(*item);
        // Numbered against the list itself (two items of one name get name and name(1))
        // and against every download queued before, on any drive: the target and its
        // partial file are this item's from now on. The item's own target from an
        // earlier run is no clash: a retry continues there.
        item->setLocalPath(QString());
        item->setLocalPath(target.isEmpty() ? QString()
                                            : TransferPaths::holdDownloadTarget(target, item.get(),
                                                                                [&items](const QString& candidate) {
                                                                                    return filePathIsExist(candidate,
                                                                                                           items);
                                                                                }));
        downloadItem(item);
    }
}

void BaseDrive::uploadItems(const DriveItemList& items)
{
    for (const ItemPtr& item : items) {
        if (!item)
            continue;
        item->setState(TransferState::Idle);
        uploadItem(item);
    }
}

bool BaseDrive::isDownloadActivityLessMax(bool isSync) const
{
    return kDownloadDirection.hasFreeSlot(*this, isSync);
}

bool BaseDrive::isUploadActivityLessMax(bool isSync) const
{
    return kUploadDirection.hasFreeSlot(*this, isSync);
}

void BaseDrive::removeDownloadTaskForItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    freeSlot(*this, kDownloadDirection, item);
}

void BaseDrive::removeUploadTaskForItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    freeSlot(*this, kUploadDirection, item);
}

void BaseDrive::startNextDownloadTaskIfAllow(bool isSync)
{
    startWaiting(*this, kDownloadDirection, isSync);
}

void BaseDrive::startNextTaskIfAllow(bool isSync)
{
    startWaiting(*this, kUploadDirection, isSync);
}

void BaseDrive::setUploadCount(qint64 count)
{
    uploadMaxCount = count;
}

void BaseDrive::setDownloadCount(qint64 count)
{
    downloadMaxCount = count;
    if (auto loader = downLoader())
        loader->setDownloadMaxCount(count);
}

// ---------------------------------------------------------------- pause, resume, cancel

std::vector<std::shared_ptr<DownLoader>> BaseDrive::downLoaders() const
{
    std::vector<std::shared_ptr<DownLoader>> loaders;
    std::lock_guard lock(m_mutex);
    if (m_downLoader)
        loaders.push_back(m_downLoader);
    for (const auto& former : m_formerDownLoaders) {
        if (auto loader = former.lock())
            loaders.push_back(loader);
    }
    return loaders;
}

std::shared_ptr<DownLoader> BaseDrive::downLoaderOf(const std::shared_ptr<DownLoadAndUploadItem>& item) const
{
    if (!item)
        return nullptr;
    const auto loaders = downLoaders();
    // The one whose request runs first: a renewal may have left the item in two lists.
    for (const auto& loader : loaders) {
        if (loader->hasRunningRequestForItem(item))
            return loader;
    }
    for (const auto& loader : loaders) {
        if (loader->holdsItem(item))
            return loader;
    }
    return nullptr;
}

void BaseDrive::pauseDownloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (!item)
        return;
    if (item->isFolder()) {
        if (isFinalTransferState(item->state()))
            return;
        item->setState(TransferState::DownloadPaused);
        const auto children = item->childArray();
        for (const ItemPtr& child : children)
            pauseDownloadItem(child);
        return;
    }
    if (auto loader = downLoaderOf(item)) {
        loader->pauseDownloadItem(item);
        return;
    }
    // Waiting in this drive's queue, or on its way to a downloader: it stays queued and
    // is passed over until it is resumed.
    const TransferState state = item->state();
    if (state == TransferState::DownloadWaiting || state == TransferState::Downloading) {
        item->setSpeed(0);
        item->setState(TransferState::DownloadPaused);
    }
}

void BaseDrive::resumeDownloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (!item)
        return;
    if (item->isFolder()) {
        const auto children = item->childArray();
        if (children.isEmpty()) {
            // Still in its walk: it only waits again, and the walk's end queues its files.
            // Paused before its walk began: it is queued for its walk.
            if (kDownloadDirection.holdsSlot(*this, item))
                item->setState(TransferState::DownloadWaiting);
            else
                downloadItem(item);
            return;
        }
        item->setState(TransferState::DownloadWaiting);
        for (const ItemPtr& child : children)
            resumeDownloadItem(child);
        return;
    }
    if (auto loader = downLoaderOf(item)) {
        loader->resumeDownloadItem(item);
        return;
    }
    if (kDownloadDirection.holdsSlot(*this, item)) {
        // Its start is still on its way to a downloader (a start pacing, a type lookup, a
        // token renewal): it goes on, and its completion gives the one slot back.
        if (item->state() == TransferState::DownloadPaused) {
            if (auto parent = item->parent())
                parent->setState(TransferState::Downloading);
            item->setState(TransferState::Downloading);
        }
        return;
    }
    // No downloader knows it (it never started, or the one that ran it is gone): it
    // waits for a slot like a new item and continues from its partial file.
    const TransferState state = item->state();
    if (state == TransferState::DownloadPaused || state == TransferState::DownloadFailed ||
        state == TransferState::Idle)
        downloadItem(item);
}

void BaseDrive::cancelDownloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (!item)
        return;
    auto cancelFile = [this](const ItemPtr& file) {
        // A file that has ended keeps its end.
        if (isFinalTransferState(file->state()))
            return;
        if (auto loader = downLoaderOf(file)) {
            loader->cancelDownloadItem(file);
        } else {
            file->setState(TransferState::DownloadCancelled);
            file->setProgress(0);
        }
    };
    if (item->isFolder())
        item->setState(TransferState::Idle);
    cancelAndUnqueue(*this, kDownloadDirection, item, cancelFile);
}

void BaseDrive::pauseAllDownloadItems()
{
    for (const auto& loader : downLoaders())
        loader->pauseAllDownloadItems();
}

void BaseDrive::resumeAllDownloadItems()
{
    for (const auto& loader : downLoaders())
        loader->resumeAllDownloadItems();
}

void BaseDrive::cancelAllDownloadItems()
{
    // The user downloads this drive queued, the last first; then whatever a downloader
    // still runs for them.
    const DriveItemList queued = downloadArray;
    for (auto it = queued.rbegin(); it != queued.rend(); ++it)
        cancelDownloadItem(*it);
    for (const auto& loader : downLoaders())
        loader->cancelAllDownloadItems();
}

void BaseDrive::pauseUploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (auto loader = upLoader())
        loader->pauseUploadItem(item);
}

void BaseDrive::resumeUploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (auto loader = upLoader())
        loader->resumeUploadItem(item);
}

void BaseDrive::resumeAllUploadItems()
{
    if (auto loader = upLoader())
        loader->resumeAllUploadItems();
}

void BaseDrive::pauseAllUploadItems()
{
    if (auto loader = upLoader())
        loader->pauseAllDownloadItems();
}

void BaseDrive::cancelUploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (!item)
        return;
    auto loader = upLoader();
    auto cancelFile = [&loader](const ItemPtr& file) {
        // The uploader cancels only running requests; an upload still waiting for a
        // slot is dropped from the queue below and must not go on showing "waiting".
        if (file->state() == TransferState::UploadWaiting)
            file->setState(TransferState::UploadCancelled);
        else if (loader)
            loader->cancelUploadItem(file);
    };
    cancelAndUnqueue(*this, kUploadDirection, item, cancelFile);
}

void BaseDrive::cancelAllUploadItems()
{
    const DriveItemList queued = uploadArray;
    for (auto it = queued.rbegin(); it != queued.rend(); ++it)
        cancelUploadItem(*it);
}

// ---------------------------------------------------------------- other entry points

void BaseDrive::analysisLocalSyncTask(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (!item)
        return;
    const QString folderID = item->itemIDOrPath();
    const QString relative =
        folderID == QStringLiteral("0") ? QStringLiteral("/") : QStringLiteral("/") + item->fileName();
    DriveItemList children;
    getTargetAllFile(folderID, relative, children, item->downloadPath());

    QList<ItemPtr> childArray;
    qint64 total = 0;
    for (const ItemPtr& child : children) {
        childArray.append(child);
        total += child->fileSize();
    }
    item->setChildArray(childArray);
    item->setFileSize(total);
    const QString folder = item->downloadPath();
    item->setLocalPath(folder.isEmpty() ? QString()
                                        : QDir::cleanPath(folder + u'/' + AppPaths::safeComponent(item->fileName())));
}

void BaseDrive::toDrive(const std::shared_ptr<BaseDrive>& targetDrive, const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (auto relay = driveTodrive())
        relay->transferFromDrive(shared_from_this(), targetDrive, item);
}

void BaseDrive::cancelDriveToDriveItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (auto relay = driveTodrive())
        relay->cancelDriveToDriveItem(item);
}

// ---------------------------------------------------------------- queued folders

struct BaseDrive::FolderHold {
    std::shared_ptr<DownLoadAndUploadItem> item;
    DownLoadAndUploadItem::ObservationToken token = 0;
};

void BaseDrive::holdFolderItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (!item)
        return;
    auto hold = std::make_shared<FolderHold>();
    hold->item = item;
    {
        std::lock_guard lock(m_holdsMutex);
        if (!m_folderHolds.emplace(item.get(), hold).second)
            return;
    }
    // Registered outside the lock: a delivery may come back here to release the item.
    const std::weak_ptr<BaseDrive> weak = weak_from_this();
    const auto token = item->addObserver(ItemKey::state, [weak](DownLoadAndUploadItem& object,
                                                                const QString& keyPath, const QVariant& change) {
        if (auto self = weak.lock())
            self->observeValueForKeyPath(keyPath, object, change);
    });
    bool stillHeld = false;
    {
        std::lock_guard lock(m_holdsMutex);
        hold->token = token;
        const auto it = m_folderHolds.find(item.get());
        stillHeld = it != m_folderHolds.end() && it->second == hold;
    }
    if (!stillHeld)
        item->removeObserver(token);
}

bool BaseDrive::isHoldingFolderItem(const DownLoadAndUploadItem& item) const
{
    std::lock_guard lock(m_holdsMutex);
    return m_folderHolds.count(&item) > 0;
}

void BaseDrive::observeValueForKeyPath(const QString& keyPath, DownLoadAndUploadItem& object, const QVariant& change)
{
    if (keyPath != ItemKey::state)
        return;
    if (isFinalTransferState(TransferState(change.toULongLong())))
        releaseFolderItem(&object);
}

void BaseDrive::releaseFolderItem(const DownLoadAndUploadItem* item)
{
    std::shared_ptr<FolderHold> hold;
    DownLoadAndUploadItem::ObservationToken token = 0;
    {
        std::lock_guard lock(m_holdsMutex);
        const auto it = m_folderHolds.find(item);
        if (it == m_folderHolds.end())
            return;
        hold = std::move(it->second);
        token = hold->token;
        m_folderHolds.erase(it);
    }
    // The item outlives a delivery in progress even when this was the last reference.
    if (token)
        hold->item->removeObserver(token);
}

void BaseDrive::releaseAllFolderItems()
{
    std::map<const DownLoadAndUploadItem*, std::shared_ptr<FolderHold>> holds;
    {
        std::lock_guard lock(m_holdsMutex);
        holds.swap(m_folderHolds);
    }
    for (auto& [key, hold] : holds) {
        if (hold->token)
            hold->item->removeObserver(hold->token);
    }
}

// ---------------------------------------------------------------- listing outcome

bool BaseDrive::lastListingFailed()
{
    return t_lastListingFailed;
}

void BaseDrive::setLastListingFailed(bool failed)
{
    t_lastListingFailed = failed;
}
