#pragma once
// One row of the sync task list: a task run on the task server, or a "local" task
// run on this machine. Plain fields; the task service fills them and the task list
// keeps the rows. Main thread.

#include "CloudAPI/BaseDrive.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

class CLXDriveModel;

enum class OfflineTaskStatus : qint32 {
    Waiting = 0,
    Running = 1,
    Success = 2,
    Failed = 3,  // failed or cancelled
};

class CLXOfflineTaskEntity {
public:
    CLXOfflineTaskEntity() = default;

    // Id of the run on the task server (sent over the task socket, used to cancel);
    // for a local task its own MD5 id.
    QString firstID;
    OfflineTaskStatus offLineStatusEnum = OfflineTaskStatus::Waiting;
    qint32 totalCount = 0;
    // Local wall-clock texts "yyyy-MM-dd HH:mm:ss", or "--".
    QString taskCreated;
    QString executeTime;
    QString completeTime;
    QDateTime taskTrackStart;
    QDateTime taskTrackEnd;
    // LocalSyncTaskInfo of a local task ("sourceType", "targetType", "syncTypeName").
    QVariantMap taskTrackDict;
    // Id of the task itself (the schedule): used to change or delete it.
    QString secondID;
    QString taskName;
    float progress = 0;
    QString progressStr;
    QString sourceDriveID;
    QString targetDriveID;
    QString targetPath;
    QString syncType;
    QString syncTypeName;
    QString frequency;
    QString channel;
    QString failedText;
    // Status 3 from a run the user cancelled (the record's "cancel"), not a failure.
    bool isCancelled = false;
    QString errorCode;
    QString targetDriveService;
    QString sourceDriveService;
    qint64 totalSize = 0;
    // Local task: copies of the selected source items.
    DriveItemList transferArr;
    // Local task: the target folder.
    std::shared_ptr<CLXDriveModel> targetItem;
    // Local task: the file items to download and upload.
    DriveItemList retArray;
    bool isShow = false;
    bool isAnalyzing = true;
    bool isFirstLoad = true;
    qint32 failedCount = 0;
    qint32 successCount = 0;
    // Server: the record's "files"; local: the failed items.
    QVariantList failedArr;
    QString countProgressStr;
};
