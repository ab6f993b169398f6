/*
 * Relays a copy between two drives by watching one item: transferFromDrive records the source and
 * target drives, starts following the item's download progress and state, and asks the source
 * drive to download it. Each later change reaches observeValueForKeyPath. Progress is turned into
 * the combined driveTodriveProgress, and the Downloaded state hands the item to the target drive
 * for upload. m_observations holds one entry per item, with an observer token for each context.
 * stopObserving drops the entry once all three tokens are zero, and the destructor removes every
 * observer still registered.
 */
#include "CloudAPI/transfer/DriveToDrive.h"

#include "CloudAPI/BaseDrive.h"
#include "CloudAPI/model/DownLoadAndUploadItem.h"
#include "CloudAPI/transfer/DownLoader.h"
#include "CloudAPI/transfer/UpLoader.h"

// The item is held weakly so that following it never keeps it alive; a token of zero means that
// context is not followed.
struct DriveToDrive::Observation {
    std::weak_ptr<DownLoadAndUploadItem> item;
    DownLoadAndUploadItem::ObservationToken downloadProgress = 0;
    DownLoadAndUploadItem::ObservationToken uploadProgress = 0;
    DownLoadAndUploadItem::ObservationToken state = 0;

    // Returns a reference so that callers can store or clear a token in place; State falls through
    // to the state token.
    DownLoadAndUploadItem::ObservationToken& token(Context context)
    {
        switch (context) {
        case Context::DownloadProgress: return downloadProgress;
        case Context::UploadProgress: return uploadProgress;
        case Context::State: break;
        }
        return state;
    }
    // This is the point at which stopObserving erases the item's entry.
    bool empty() const { return !downloadProgress && !uploadProgress && !state; }
};

DriveToDrive::DriveToDrive() = default;

DriveToDrive::~DriveToDrive()
{
    // Observers call into this relay: none may outlive it.
    for (const auto& observation : std::as_const(m_observations)) {
        // An item already destroyed has no observers left to remove.
        if (auto item = observation->item.lock()) {
            for (auto token : {observation->downloadProgress, observation->uploadProgress, observation->state}) {
                if (token)
                    item->removeObserver(token);
            }
        }
    }
}

void DriveToDrive::observe(const ItemPtr& item, Context context)
{
    // operator[] inserts a null entry on first use, which is filled in just below.
    auto& observation = m_observations[item.get()];
    if (!observation) {
        observation = std::make_shared<Observation>();
        observation->item = item;
    }
    auto& token = observation->token(context);
    // A context already followed is not added twice, so each change reaches the relay once per
    // context.
    if (token)
        return;
    // Both progress contexts watch the same progress key and are told apart only by the context
    // captured in the callback.
    const QString keyPath = context == Context::State ? ItemKey::state : ItemKey::progress;
    // The callback captures this as a raw pointer, which is why the destructor must remove every
    // observer.
    token = item->addObserver(keyPath, [this, context](DownLoadAndUploadItem& object, const QString& path,
                                                       const QVariant& value) {
        observeValueForKeyPath(path, object, value, context);
    });
}

void DriveToDrive::stopObserving(DownLoadAndUploadItem& item, Context context)
{
    auto found = m_observations.find(&item);
    if (found == m_observations.end())
        return;
    // A local copy keeps the Observation alive while its token is cleared and its entry may be
    // erased.
    const std::shared_ptr<Observation> observation = found.value();
    auto& token = observation->token(context);
    if (token) {
        item.removeObserver(token);
        token = 0;
    }
    if (observation->empty())
        m_observations.erase(m_observations.find(&item));
}

bool DriveToDrive::isObserving(const DownLoadAndUploadItem& item, Context context) const
{
    // value() yields a null pointer for an unknown item, so such an item reports false.
    const auto observation = m_observations.value(&item);
    return observation && observation->token(context) != 0;
}

void DriveToDrive::transferFromDrive(const std::shared_ptr<BaseDrive>& sourceDrive,
                                     const std::shared_ptr<BaseDrive>& targetDrive, const ItemPtr& item)
{
    // With any null argument nothing is recorded and nothing starts.
    if (!sourceDrive || !targetDrive || !item)
        return;
    // Calling this again for the same item replaces the drives recorded for it.
    m_taskDic.insert(item.get(), DriveTask{sourceDrive, targetDrive});
    observe(item, Context::DownloadProgress);
    observe(item, Context::State);
    sourceDrive->downloadItem(item);
}

void DriveToDrive::cancelDriveToDriveItem(const ItemPtr& item)
{
    if (!item)
        return;
    // For an unknown item this is a default DriveTask whose empty weak pointers fail to lock, so
    // neither drive is called.
    const DriveTask task = m_taskDic.value(item.get());
    // Through the drives, so that a half still waiting for a slot leaves its queue too;
    // whichever half is not running has nothing to cancel.
    if (auto source = task.sourceDrive.lock())
        source->cancelDownloadItem(item);
    if (auto target = task.targetDrive.lock())
        target->cancelUploadItem(item);
    stopObserving(*item, Context::DownloadProgress);
    stopObserving(*item, Context::UploadProgress);
    stopObserving(*item, Context::State);
}

void DriveToDrive::notifyDriveToDriveItem(DownLoadAndUploadItem& item, double progress)
{
    item.setDriveTodriveProgress(progress);
}

void DriveToDrive::observeValueForKeyPath(const QString& keyPath, DownLoadAndUploadItem& object,
                                          const QVariant& change, Context context)
{
    if (context == Context::DownloadProgress && keyPath == ItemKey::progress) {
        // For example, a download at 60 gives 30.
        notifyDriveToDriveItem(object, change.toDouble() * 0.5);
        return;
    }
    if (context == Context::UploadProgress && keyPath == ItemKey::progress) {
        // For example, an upload at 40 gives 70.
        notifyDriveToDriveItem(object, 50.0 + change.toDouble() * 0.5);
        return;
    }
    if (context != Context::State || keyPath != ItemKey::state)
        return;

    switch (TransferState(change.toULongLong())) {
    case TransferState::Downloaded: {
        // The upload needs a shared pointer; an item not owned by one is left as it is.
        const ItemPtr item = object.weak_from_this().lock();
        if (!item)
            break;
        observe(item, Context::UploadProgress);
        stopObserving(object, Context::DownloadProgress);
        if (auto target = m_taskDic.value(&object).targetDrive.lock()) {
            target->uploadItem(item);
        } else {
            stopObserving(object, Context::UploadProgress);
            stopObserving(object, Context::State);
        }
        break;
    }
    case TransferState::Uploaded:
    case TransferState::UploadFailed:
        stopObserving(object, Context::UploadProgress);
        stopObserving(object, Context::State);
        break;
    case TransferState::DownloadFailed:
        stopObserving(object, Context::DownloadProgress);
        // A folder keeps its state observer, so a later Downloaded still starts its upload.
        if (!object.isFolder())
            stopObserving(object, Context::State);
        break;
    default:
        break;
    }
}
