#pragma once
// The two listeners of the task service, the codes they receive, the progress
// messages of server tasks, and what the service needs of the cloud hub.
//
// Listeners are held weakly; every operation is optional (default bodies do nothing).

#include "CloudAPI/BaseDrive.h"
#include "CloudAPI/account/OfflineTask.h"
#include "hub/CLXOfflineTaskEntity.h"

#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

class DownLoadAndUploadItem;

using OfflineTaskEntityList = std::vector<std::shared_ptr<CLXOfflineTaskEntity>>;

// First argument of the change callbacks.
enum class OfflineTaskChangeKind : qint32 {
    Modify = 9,          // modifyOfflineTask
    RemoveOrCancel = 10, // removeOrCancelOfflineTaskID
};

// The "code" word of a progress message.
enum class OfflineTaskErrorCode : qint32 {
    TokenExpired = 0,       // "task.token.expired"
    SpaceInsufficient = 1,  // "task.space.insufficient"
    UploadError = 3,        // "task.upload.error"
    DownloadError = 4,      // "task.download.error"
    OtherError = 5,         // "task.other.error"
    FileZero = 6,           // "task.file.zero"
    TargetNoFolder = 7,     // "task.target.nofolder"
    TwowayMore2 = 8,        // "task.twoway.more2"
};

// The code of an error word; nothing for a word outside the table.
std::optional<OfflineTaskErrorCode> offlineTaskErrorCodeForWord(const QString& word);

// A TaskProgressMessage the task server pushes for one run: "id", "current_size",
// "size", "count", "current_count", "files_count", "code".
namespace TaskProgressMessage {
// The message with its numbers made sane: each count a whole number of at least 0,
// "current_size" at most "size" and "current_count" at most "count". Other keys stay.
QVariantMap sanitized(const QVariantMap& message);
// Whole per cent done, 0 to 100 ("current_size" x 100 / "size"; 0 without a size).
int percent(const QVariantMap& message);
} // namespace TaskProgressMessage

// The sync task list.
class OfflineTaskDelegate {
public:
    virtual ~OfflineTaskDelegate() = default;

    virtual void offlineTaskStatusListDataComplete(const OfflineTaskEntityList& list, OfflineTaskListKind kind) {}
    // Loading or reading a list failed; also after a failed create, with Waiting.
    virtual void offlineTaskStatusListDataFailOfflineStatus(OfflineTaskListKind kind) {}
    virtual void modifyOfflineTaskSuccess(OfflineTaskChangeKind kind, const QString& taskID) {}
    virtual void modifyOfflineTaskError(OfflineTaskChangeKind kind, const QString& taskID) {}
    // The task socket is open: the list sends the firstID of each running server task.
    virtual void openServiceSuccess() {}
    virtual void offLineTaskProgressSuccess(const QVariantMap& message) {}
    virtual void offLineTaskModifyAndProgressError(OfflineTaskErrorCode code, const QVariantMap& message) {}
    // A file of a local task: 0 progress, 1 finished, 2 failed; isDownload in the download phase.
    virtual void localTaskProgressSuccess(const std::shared_ptr<DownLoadAndUploadItem>& item, qint32 singleComplete,
                                          bool isDownload)
    {
    }
    // A local task ended before (or instead of) its transfers.
    virtual void localTaskError(const std::shared_ptr<CLXOfflineTaskEntity>& task) {}
    // The completed tasks, newest last.
    virtual OfflineTaskEntityList syncCompleteAryM() const { return {}; }
};

// The sync task list as the hub keeps it (CLXCloudManager::syncTransferViewController):
// the screen implements it, so the hub's side reaches it without knowing screens.
class LocalSyncTaskList {
public:
    virtual ~LocalSyncTaskList() = default;
    // A local task was made; it starts right after (main thread).
    virtual void addNewLocalSyncTask(const std::shared_ptr<CLXOfflineTaskEntity>& task) = 0;
};

// The sync task editor.
class TaskDeliveryDelegate {
public:
    virtual ~TaskDeliveryDelegate() = default;
    // With the task's channel word ("fast", "default", or "local").
    virtual void taskDeliverySuccess(const QString& channel) {}
    // With a text to show.
    virtual void taskDeliveryFailed(const QString& message) {}
};

// What the task service needs of the cloud hub. The hub implements it and hands
// itself to CLXOfflineTaskManager::setHub.
class OfflineTaskHub {
public:
    virtual ~OfflineTaskHub() = default;
    // The signed-in session's task client (driveManager.offlineTask); null when signed out.
    virtual std::shared_ptr<BaseDrive> offlineTask() = 0;
    // A linked drive by id (getBindDrive); null when none.
    virtual std::shared_ptr<BaseDrive> getBindDrive(const QString& driveID) = 0;
    // Hands a new local task to the sync task list (syncTransferViewController.addNewLocalSyncTask).
    virtual void addNewLocalSyncTask(const std::shared_ptr<CLXOfflineTaskEntity>& task) = 0;
};

// The transfer side of a drive that local sync tasks use. Drives gain these with
// transfer scheduling; a drive offers them to the task service by deriving from
// this class as well.
class LocalSyncTransfers {
public:
    virtual ~LocalSyncTransfers() = default;
    // Lists a source folder and everything below it into the folder item's childArray
    // (relative parentPath / filePath under "/" + the folder's name; download paths
    // under the folder item's downloadPath). Waits for the listings; worker thread.
    virtual void analysisLocalSyncTask(const std::shared_ptr<DownLoadAndUploadItem>& folder) = 0;
    // Queue transfers; main thread.
    virtual void downloadItems(const DriveItemList& items) = 0;
    virtual void uploadItems(const DriveItemList& items) = 0;
};
