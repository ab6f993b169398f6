/*
 * Maps a SyncType to the server's four task words and back, and sends the account server's
 * sync-task requests. Each operation picks or fills one request class, gives it the account token
 * from userLoginToken, and passes it to send, which starts it through BaseDrive. The session
 * builds this class as its task client only once registerWithSession has installed the factory;
 * until then it holds a plain BaseDrive.
 */
#include "CloudAPI/account/OfflineTask.h"

#include "CloudAPI/DriveResponseClassifier.h"
#include "CloudAPI/account/AccountServerAPI.h"
#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "core/ProviderDescriptor.h"

// ---------------------------------------------------------------- the value table

SyncTaskWords SyncTaskWords::forSyncType(const QString& syncType)
{
    // The four words follow the struct's field order: type, mode, scope, conflict. So "1" gives
    // type "one-way", mode "copy", scope "folder" and conflict "rename".
    if (syncType == SyncType::OneWaySync)
        return {QStringLiteral("one-way"), QStringLiteral("copy"), QStringLiteral("folder"), QStringLiteral("skip")};
    if (syncType == SyncType::OneWayCumulativeSync)
        return {QStringLiteral("one-way"), QStringLiteral("copy"), QStringLiteral("folder"),
                QStringLiteral("rename")};
    if (syncType == SyncType::OneWayBackup)
        return {QStringLiteral("one-way"), QStringLiteral("backup"), QStringLiteral("folder"),
                QStringLiteral("skip")};
    // Any other value, the empty string included, gets four empty words.
    return {QString(""), QString(""), QString(""), QString("")};
}

QString SyncTaskWords::syncTypeFor(const QString& conflict, const QString& type, const QString& mode,
                                   const QString& scope)
{
    // Each row is built and compared on all four words in turn; the first exact match wins. Note
    // that the parameters here start with conflict, not type. For example, conflict "rename", type
    // "one-way", mode "copy" and scope "folder" match on the second pass and give "1".
    for (const QString& syncType : {SyncType::OneWaySync, SyncType::OneWayCumulativeSync, SyncType::OneWayBackup}) {
        const SyncTaskWords words = forSyncType(syncType);
        if (words.conflict == conflict && words.type == type && words.mode == mode && words.scope == scope)
            return syncType;
    }
    // Nothing matched, for example a "social" mode, so the result falls back to one-way sync. Four
    // empty words also land here, because no row is empty.
    return SyncType::OneWaySync;
}

bool SyncTaskWords::isSocialSource(const QString& driveType)
{
    // A type word the registry does not know gives null and counts as not social.
    const ProviderDescriptor* row = ProviderRegistry::find(driveType);
    return row && row->socialSource;
}

// ---------------------------------------------------------------- the client

void OfflineTask::registerWithSession()
{
    // The session calls this factory for each client it builds, and every call returns a new
    // OfflineTask.
    LoginAuthorizationDrive::setAccountClientFactory(LoginAuthorizationDrive::AccountClient::OfflineTask,
                                                     [] { return std::make_shared<OfflineTask>(); });
}

void OfflineTask::getStatusList(qint32 kind, DriveAPICallback success, DriveAPICallback fail)
{
    std::shared_ptr<AccountServerAPI> request;
    // Values between the listed kinds, such as 2 or 4, reach the default branch.
    switch (static_cast<OfflineTaskListKind>(kind)) {
    case OfflineTaskListKind::Waiting:
        request = std::make_shared<GetOfflineTaskWaitingListAPI>();
        break;
    case OfflineTaskListKind::Running:
        request = std::make_shared<GetOfflineTaskRunningListAPI>();
        break;
    case OfflineTaskListKind::Completed:
        request = std::make_shared<GetOfflineTaskCompletedListAPI>();
        break;
    case OfflineTaskListKind::ClearCompleted:
        request = std::make_shared<ClearOfflineTaskAPI>();
        break;
    default:
        return;
    }
    // All four list requests take only the account token.
    request->initWithUserLoginToken(userLoginToken());
    send(request, std::move(success), std::move(fail));
}

void OfflineTask::createOfflineTask(const QVariantList& records, DriveAPICallback success, DriveAPICallback fail)
{
    if (records.isEmpty())
        return;
    // Only the first record is read, and any further elements are ignored. A missing key becomes
    // empty text, an empty list or false, and is still sent.
    const QVariantMap record = records.first().toMap();
    auto request = std::make_shared<CreateOfflineTaskAPI>();
    request->initWithOfflineTaskName(
        record.value(TaskRequestKey::name).toString(), record.value(TaskRequestKey::sourceDriveID).toString(),
        record.value(TaskRequestKey::targetDriveID).toString(), record.value(TaskRequestKey::sourcePath).toList(),
        record.value(TaskRequestKey::targetPath).toString(), record.value(TaskRequestKey::type).toString(),
        record.value(TaskRequestKey::mode).toString(), record.value(TaskRequestKey::scope).toString(),
        record.value(TaskRequestKey::conflict).toString(), record.value(TaskRequestKey::frequency).toString(),
        record.value(TaskRequestKey::executeTime).toString(), record.value(TaskRequestKey::isCustom).toBool(),
        record.value(TaskRequestKey::channel).toString(), record.value(TaskRequestKey::notice).toBool(),
        userLoginToken());
    send(request, std::move(success), std::move(fail));
}

void OfflineTask::modifyOfflineTask(const QVariantList& records, DriveAPICallback success, DriveAPICallback fail)
{
    if (records.isEmpty())
        return;
    const QVariantMap record = records.first().toMap();
    auto request = std::make_shared<ModifyOfflineTaskAPI>();
    // Unlike creation, a change names the task by its id and sends no drives or paths.
    request->initWithOfflineTaskName(
        record.value(TaskRequestKey::name).toString(), record.value(TaskRequestKey::taskID).toString(),
        record.value(TaskRequestKey::type).toString(), record.value(TaskRequestKey::mode).toString(),
        record.value(TaskRequestKey::scope).toString(), record.value(TaskRequestKey::conflict).toString(),
        record.value(TaskRequestKey::frequency).toString(), record.value(TaskRequestKey::executeTime).toString(),
        record.value(TaskRequestKey::isCustom).toBool(), record.value(TaskRequestKey::channel).toString(),
        record.value(TaskRequestKey::notice).toBool(), userLoginToken());
    send(request, std::move(success), std::move(fail));
}

void OfflineTask::removeOrCancelOfflineTaskID(const QString& taskID, qint32 type, DriveAPICallback success,
                                              DriveAPICallback fail)
{
    std::shared_ptr<AccountServerAPI> request;
    // The values 2 and 4 are not the list kinds of getStatusList. Any other value returns without
    // sending.
    switch (static_cast<OfflineTaskRemoveKind>(type)) {
    case OfflineTaskRemoveKind::Cancel:
        request = std::make_shared<CancelOfflineTaskAPI>();
        break;
    case OfflineTaskRemoveKind::Remove:
        request = std::make_shared<RemoveOfflineTaskAPI>();
        break;
    default:
        return;
    }
    request->initWithOfflineTaskID(taskID, userLoginToken());
    send(request, std::move(success), std::move(fail));
}

void OfflineTask::send(const std::shared_ptr<BaseRequest>& request, DriveAPICallback success, DriveAPICallback fail)
{
    // With Broadcast, a refused account token is posted to everyone, not handed to this call's
    // failure callback.
    startDriveRequest(request, std::move(success), std::move(fail), OnUserTokenRefused::Broadcast);
}
