#pragma once
// The client of the account server's sync-task endpoints: lists (waiting, running,
// completed), clearing the completed list, creating, changing, cancelling and
// deleting tasks. One of the account-server clients the signed-in session makes at
// sign-in; it carries the account token in its userLoginToken.
//
// Every operation reports at most once, on the main thread: success with the reply
// body, or failure with the server's error text (the UTF-8 bytes of "errorMessage"),
// the classification code and the HTTP status. A refused account token (code 5)
// posts "User Token Invalid" and calls neither callback. Kinds outside the tables
// and empty record lists send nothing and call neither callback.

#include "CloudAPI/BaseDrive.h"

#include <QString>

// Argument of getStatusList.
enum class OfflineTaskListKind : qint32 {
    Waiting = 0,
    Running = 1,
    Completed = 3,
    ClearCompleted = 5,
};

// Argument of removeOrCancelOfflineTaskID.
enum class OfflineTaskRemoveKind : qint32 {
    Cancel = 2,  // a running task, by its run id
    Remove = 4,  // a scheduled task, by its schedule id
};

// `SyncType` of a sync task: "0" one-way sync, "1" one-way cumulative sync, "2" one-way backup.
namespace SyncType {
inline const QString OneWaySync = QStringLiteral("0");
inline const QString OneWayCumulativeSync = QStringLiteral("1");
inline const QString OneWayBackup = QStringLiteral("2");
} // namespace SyncType

// `SyncChannel` words ("local" tasks never reach the server).
namespace SyncChannel {
inline const QString Fast = QStringLiteral("fast");
inline const QString Default = QStringLiteral("default");
inline const QString Local = QStringLiteral("local");
} // namespace SyncChannel

// `SyncFrequency` words.
namespace SyncFrequency {
inline const QString Once = QStringLiteral("once");
inline const QString Day = QStringLiteral("day");
inline const QString Week = QStringLiteral("week");
inline const QString Month = QStringLiteral("month");
} // namespace SyncFrequency

// The server's words for a SyncType.
struct SyncTaskWords {
    QString type;
    QString mode;
    QString scope;
    QString conflict;

    // "0" one-way/copy/folder/skip, "1" one-way/copy/folder/rename, "2" one-way/backup/folder/skip;
    // empty words for any other value.
    static SyncTaskWords forSyncType(const QString& syncType);
    // The reverse: "0", "1" or "2" for those exact words, "0" for anything else ("social" included).
    static QString syncTypeFor(const QString& conflict, const QString& type, const QString& mode,
                               const QString& scope);
    // "social" replaces the mode of a task created from a source of this type word.
    static bool isSocialSource(const QString& driveType);
};

// Keys of a TaskRequestRecord, the one element of the lists createOfflineTask and
// modifyOfflineTask take.
namespace TaskRequestKey {
inline const QString name = QStringLiteral("name");
inline const QString sourceDriveID = QStringLiteral("source_drive_id");
inline const QString targetDriveID = QStringLiteral("target_drive_id");
inline const QString sourcePath = QStringLiteral("source_path");
inline const QString targetPath = QStringLiteral("target_path");
inline const QString taskID = QStringLiteral("taskID");
inline const QString type = QStringLiteral("type");
inline const QString mode = QStringLiteral("mode");
inline const QString scope = QStringLiteral("scope");
inline const QString conflict = QStringLiteral("conflict");
inline const QString frequency = QStringLiteral("frequency");
inline const QString executeTime = QStringLiteral("execute_time");
inline const QString isCustom = QStringLiteral("isCustom");
inline const QString channel = QStringLiteral("channel");
inline const QString notice = QStringLiteral("notice");
} // namespace TaskRequestKey

class OfflineTask : public BaseDrive {
public:
    OfflineTask() = default;

    // Makes the session build its task client from this class.
    static void registerWithSession();

    // `kind`: an OfflineTaskListKind.
    void getStatusList(qint32 kind, DriveAPICallback success, DriveAPICallback fail) override;
    void createOfflineTask(const QVariantList& records, DriveAPICallback success, DriveAPICallback fail) override;
    void modifyOfflineTask(const QVariantList& records, DriveAPICallback success, DriveAPICallback fail) override;
    // `type`: an OfflineTaskRemoveKind.
    void removeOrCancelOfflineTaskID(const QString& taskID, qint32 type, DriveAPICallback success,
                                     DriveAPICallback fail) override;

private:
    void send(const std::shared_ptr<BaseRequest>& request, DriveAPICallback success, DriveAPICallback fail);
};
