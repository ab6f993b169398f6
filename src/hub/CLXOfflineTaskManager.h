#pragma once
// The task service: the one object through which the screens work with sync tasks.
// Server tasks: loads the three task lists into CLXOfflineTaskEntity rows, creates,
// changes, cancels and deletes tasks through the session's task client, and relays
// the task server's progress messages. "local" tasks: compares the sources with the
// target folder, creates the missing folders, downloads the files into a working
// folder through the source drive and uploads them through the target drive,
// reporting each file to the task list.
//
// The hub is reached through OfflineTaskHub (set with setHub); drives offer their
// transfers through LocalSyncTransfers. Main thread, except where said.

#include "hub/OfflineTaskDelegate.h"
#include "platform/NotificationCenter.h"

#include <QHash>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <mutex>

class CLXDriveModel;
class SerialQueue;

// The hub's task notifications, which the service listens to.
namespace OfflineTaskNotification {
// object: {"DidOpen": true}
inline const QString DidOpen = QStringLiteral("OfflineTask_DidOpen");
// object: {"taskProgressValue": <message text>}
inline const QString ProgressValue = QStringLiteral("OfflineTask_PrgressValue");
} // namespace OfflineTaskNotification

// Keys of the editor's SyncTaskSettings and LocalSyncTaskInfo records.
namespace SyncTaskSettingsKey {
inline const QString sourceDriveID = QStringLiteral("source_drive_id");
inline const QString targetDriveID = QStringLiteral("target_drive_id");
inline const QString sourcePath = QStringLiteral("source_path");
inline const QString targetPath = QStringLiteral("target_path");
inline const QString syncType = QStringLiteral("sync_Type");
inline const QString executeTime = QStringLiteral("execute_time");
inline const QString frequency = QStringLiteral("frequency");
inline const QString name = QStringLiteral("name");
inline const QString isCustom = QStringLiteral("isCustom");
inline const QString channel = QStringLiteral("channel");
inline const QString notice = QStringLiteral("notice");
inline const QString taskID = QStringLiteral("taskID");
inline const QString sourceType = QStringLiteral("sourceType");
inline const QString targetType = QStringLiteral("targetType");
inline const QString syncTypeName = QStringLiteral("syncTypeName");
} // namespace SyncTaskSettingsKey

class CLXOfflineTaskManager {
public:
    // The one manager, made on first use.
    static CLXOfflineTaskManager& singleton();

    // Observes the hub's two task notifications until destroyed.
    CLXOfflineTaskManager();
    ~CLXOfflineTaskManager();
    CLXOfflineTaskManager(const CLXOfflineTaskManager&) = delete;
    CLXOfflineTaskManager& operator=(const CLXOfflineTaskManager&) = delete;

    // The hub (held weakly).
    void setHub(const std::shared_ptr<OfflineTaskHub>& hub);
    std::shared_ptr<OfflineTaskHub> cloudManager() const;

    std::shared_ptr<OfflineTaskDelegate> delegate() const;
    void setDelegate(const std::weak_ptr<OfflineTaskDelegate>& delegate);
    std::shared_ptr<TaskDeliveryDelegate> mainPageDelegate() const;
    void setMainPageDelegate(const std::weak_ptr<TaskDeliveryDelegate>& delegate);

    // ---- Server tasks
    void getStatusList(OfflineTaskListKind kind);
    // [SyncTaskSettings]
    void createOfflineTask(const QVariantList& settings);
    // [SyncTaskSettings of a change]
    void modifyOfflineTask(const QVariantList& settings);
    // Cancel (by firstID) or delete (by secondID).
    void removeOrCancelOfflineTaskID(const QString& taskID, OfflineTaskRemoveKind type);
    void offLineTaskDidOpen(const Notification& notification);
    void offLineTaskProgress(const Notification& notification);

    // A ServerTaskRecord as a row.
    static std::shared_ptr<CLXOfflineTaskEntity> entityFromRecord(const QVariantMap& record);
    // A server time (UTC, "yyyy-MM-ddTHH:mm:ss...") as local wall-clock text; "--" when
    // missing, null, shorter than 19 characters or unreadable.
    static QString dateForm2001DateSting(const QVariant& time);

    // ---- Local tasks
    // [SyncTaskSettings of a local task, LocalSyncTaskInfo]. "source_path" holds the
    // selected items and "target_path" the target folder, each a QVariant holding a
    // std::shared_ptr<CLXDriveModel> (or std::shared_ptr<DownLoadAndUploadItem>).
    void createLocalTask(const QVariantList& request);
    // Prepares the task on a background queue, then starts its downloads.
    void executeLocalSyncTask(const std::shared_ptr<CLXOfflineTaskEntity>& task, const QVariantList& sourceArray);
    // Starts the upload phase (the task list calls it once every download has ended).
    void executeUploadTask(const std::shared_ptr<CLXOfflineTaskEntity>& task);

    // The first free name among the items' filePath values: the path itself, else
    // "%@(%d)" / "%@(%d).%@" from 1 up.
    static QString getFilePathAlias(const QString& path, const DriveItemList& array);
    static bool filePathIsExist(const QString& path, const DriveItemList& array);
    // MD5 of the UTF-8 bytes, 32 upper-case hexadecimal digits.
    static QString md5(const QString& text);
    // A fresh local task id: md5 of the current Unix time as "%f" (six decimals). An
    // instant already given out moves on by a microsecond, so two tasks made in the
    // same instant never share an id or a working folder.
    static QString newLocalTaskID();
    // <application temp folder>/sync-<id>
    static QString workingFolder(const QString& taskID);
    // The ids of a folder the target drive created, read by the drive's type word;
    // nothing when the reply has none.
    struct FolderIDs {
        QString itemID;
        QString docwsID;
    };
    static std::optional<FolderIDs> createdFolderIDs(const QString& driveType, const QVariantMap& reply);
    // Joins relative task paths with single slashes ("/" + "a" is "/a").
    static QString joinPath(const QString& parent, const QString& name);
    // A relative task path with repeated slashes folded ("//A//b" is "/A/b").
    static QString normalizedPath(const QString& path);

    // Stops a local task the user cancelled: its transfers are cancelled through their
    // drives, its working folder goes and it reports nothing more. The task server
    // never knew it, so nothing is sent. False when no such task runs.
    bool cancelLocalTask(const QString& taskID);

    // Local tasks still followed (not ended); main thread.
    int runningLocalTaskCount() const;

    // An item carried in a settings record.
    static std::shared_ptr<DownLoadAndUploadItem> itemFromVariant(const QVariant& value);

private:
    struct LocalRun;
    struct Preparation;

    void deliverFailedCreate(const std::shared_ptr<DriveAPIResponse>& response);

    // Background half of a local task.
    static std::shared_ptr<Preparation> prepare(const std::shared_ptr<CLXOfflineTaskEntity>& task,
                                                const QVariantList& sourceArray,
                                                const std::shared_ptr<BaseDrive>& source,
                                                const std::shared_ptr<BaseDrive>& target,
                                                const std::weak_ptr<LocalRun>& run);
    static void analysisLocalSyncTasks(const DriveItemList& transferArr, const std::shared_ptr<BaseDrive>& source,
                                       const std::shared_ptr<BaseDrive>& target,
                                       const std::shared_ptr<CLXDriveModel>& targetItem, Preparation& result,
                                       const std::weak_ptr<LocalRun>& run);
    // Main-thread half: applies the preparation and starts the downloads.
    void startDownloads(const std::shared_ptr<LocalRun>& run, const std::shared_ptr<Preparation>& result);
    void endLocalTask(const std::shared_ptr<LocalRun>& run, const QString& errorCode, const QString& failedTextKey,
                      const QVariantList& failedArr);
    void itemChanged(const std::shared_ptr<LocalRun>& run, const std::shared_ptr<DownLoadAndUploadItem>& item,
                     const QString& keyPath, quint64 state);
    void removeWorkingFolder(LocalRun& run);
    static void trackStart(const CLXOfflineTaskEntity& task);
    void trackAfterReport(const std::shared_ptr<DownLoadAndUploadItem>& item, quint64 state);

    mutable std::mutex m_mutex;
    std::weak_ptr<OfflineTaskHub> m_hub;
    std::weak_ptr<OfflineTaskDelegate> m_delegate;
    std::weak_ptr<TaskDeliveryDelegate> m_mainPageDelegate;
    NotificationObservers m_observers;
    QHash<QString, std::shared_ptr<LocalRun>> m_localRuns;
    // Local tasks are prepared one after another: a task compares the target with what
    // the tasks before it made there (their folders), never while they make it.
    std::shared_ptr<SerialQueue> m_preparations;
};
