#pragma once
// Copies an item from one linked drive to another by way of this machine: the
// source drive downloads it through its ordinary download queue, and once the
// download has finished the target drive uploads the downloaded file. The relay
// drives nothing itself; it follows the item's state and progress to switch from
// one half to the other and keeps a combined progress in driveTodriveProgress
// (0-50 while downloading, 50-100 while uploading). Main thread only.

#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>

class BaseDrive;
class DownLoadAndUploadItem;

class DriveToDrive {
public:
    using ItemPtr = std::shared_ptr<DownLoadAndUploadItem>;

    // The two drives of one copy. Held weakly: the drives own their relays.
    struct DriveTask {
        std::weak_ptr<BaseDrive> sourceDrive;
        std::weak_ptr<BaseDrive> targetDrive;
    };

    // The three observation contexts.
    enum class Context { DownloadProgress, UploadProgress, State };

    DriveToDrive();
    ~DriveToDrive();
    DriveToDrive(const DriveToDrive&) = delete;
    DriveToDrive& operator=(const DriveToDrive&) = delete;

    // Starts a copy: remembers the drives, follows the item, and queues its download
    // on the source drive.
    void transferFromDrive(const std::shared_ptr<BaseDrive>& sourceDrive, const std::shared_ptr<BaseDrive>& targetDrive,
                           const ItemPtr& item);
    // Cancels both halves and stops following the item.
    void cancelDriveToDriveItem(const ItemPtr& item);

    // A change of the item's progress or state under one of the contexts.
    void observeValueForKeyPath(const QString& keyPath, DownLoadAndUploadItem& object, const QVariant& change,
                                Context context);
    static void notifyDriveToDriveItem(DownLoadAndUploadItem& item, double progress);

    // Keyed by the item itself: its identifier changes once the provider fills in the
    // download address, and the upload half must still find its target. Entries stay
    // for the relay's lifetime.
    const QHash<const DownLoadAndUploadItem*, DriveTask>& taskDic() const { return m_taskDic; }
    // Whether the relay still follows the item under that context.
    bool isObserving(const DownLoadAndUploadItem& item, Context context) const;

private:
    struct Observation;
    void observe(const ItemPtr& item, Context context);
    void stopObserving(DownLoadAndUploadItem& item, Context context);

    QHash<const DownLoadAndUploadItem*, DriveTask> m_taskDic;
    QHash<const DownLoadAndUploadItem*, std::shared_ptr<Observation>> m_observations;
};
