/*
 * Implements the server-task half of the task service: it turns the task server's records into
 * CLXOfflineTaskEntity rows, sends create, change and cancel or delete requests through the hub's
 * task client, and turns the task socket's progress messages into delegate calls. The hub, the
 * task-list delegate and the editor's delivery delegate are held weakly behind one mutex. Each
 * reply callback fetches its delegate again when the reply arrives, so a screen that has gone away
 * gets nothing. Numbers in progress messages are made whole and capped before any receiver sees
 * them, and error words outside the known table are dropped.
 */
#include "hub/CLXOfflineTaskManager.h"

#include "core/DateHelper.h"
#include "core/LocalizedText.h"
#include "core/TempHelper.h"

#include <QTimeZone>

#include <cmath>
#include <limits>

namespace {

// The key of a list reply's records; a reply object without it counts as a failed load.
const QString kDataKey = QStringLiteral("data");

// An absent or null value reads as an empty text, so a missing field never turns into a stray
// word.
QString textOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    return value.toString();
}

// Any word not listed, the empty word included, means Waiting; "cancel" shares Failed, and
// entityFromRecord tells the two apart with isCancelled.
OfflineTaskStatus statusForWord(const QString& word)
{
    if (word == QLatin1String("running"))
        return OfflineTaskStatus::Running;
    if (word == QLatin1String("success"))
        return OfflineTaskStatus::Success;
    if (word == QLatin1String("failed") || word == QLatin1String("cancel"))
        return OfflineTaskStatus::Failed;
    return OfflineTaskStatus::Waiting;
}

// Fills the schedule fields of a row from a schedule object (a run's "task", or a
// waiting record itself).
void readSchedule(CLXOfflineTaskEntity& entity, const QVariantMap& schedule)
{
    // Each field is overwritten; a missing key leaves it empty.
    entity.taskName = textOf(schedule.value(QStringLiteral("name")));
    entity.secondID = textOf(schedule.value(QStringLiteral("id")));
    entity.sourceDriveID = textOf(schedule.value(QStringLiteral("source_drive_id")));
    entity.targetDriveID = textOf(schedule.value(QStringLiteral("target_drive_id")));
    // A missing or unreadable execute time becomes "--".
    entity.executeTime = CLXOfflineTaskManager::dateForm2001DateSting(schedule.value(QStringLiteral("execute_time")));
    entity.syncType = SyncTaskWords::syncTypeFor(
        textOf(schedule.value(QStringLiteral("conflict"))), textOf(schedule.value(QStringLiteral("type"))),
        textOf(schedule.value(QStringLiteral("mode"))), textOf(schedule.value(QStringLiteral("scope"))));
    entity.targetPath = textOf(schedule.value(QStringLiteral("target_path")));
    entity.frequency = textOf(schedule.value(QStringLiteral("frequency")));
    const QVariant source = schedule.value(QStringLiteral("source_drive"));
    // The service words are set only when the drive is an object, so for a fresh row they
    // otherwise stay empty.
    if (source.typeId() == QMetaType::QVariantMap)
        entity.sourceDriveService = textOf(source.toMap().value(QStringLiteral("service")));
    const QVariant target = schedule.value(QStringLiteral("target_drive"));
    if (target.typeId() == QMetaType::QVariantMap)
        entity.targetDriveService = textOf(target.toMap().value(QStringLiteral("service")));
}

// Clamps a JSON number or numeric text to a whole count of at least 0. Non-numbers, NaN,
// infinities, zero and negatives give 0, and fractions are cut, so 12.9 gives 12. From 9.0e18 up
// it saturates at the qint64 maximum, because converting a double beyond qint64's range is
// undefined behaviour.
qint64 wholeNumber(const QVariant& value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number) || number <= 0)
        return 0;
    if (number >= 9.0e18)
        return std::numeric_limits<qint64>::max();
    return qint64(number);
}

} // namespace

// ---------------------------------------------------------------- codes and messages

std::optional<OfflineTaskErrorCode> offlineTaskErrorCodeForWord(const QString& word)
{
    // Built once on first call. A word missing from the table gives nullopt, and
    // offLineTaskProgress then drops the message.
    static const QHash<QString, OfflineTaskErrorCode> table{
        {QStringLiteral("task.token.expired"), OfflineTaskErrorCode::TokenExpired},
        {QStringLiteral("task.space.insufficient"), OfflineTaskErrorCode::SpaceInsufficient},
        {QStringLiteral("task.upload.error"), OfflineTaskErrorCode::UploadError},
        {QStringLiteral("task.download.error"), OfflineTaskErrorCode::DownloadError},
        {QStringLiteral("task.other.error"), OfflineTaskErrorCode::OtherError},
        {QStringLiteral("task.file.zero"), OfflineTaskErrorCode::FileZero},
        {QStringLiteral("task.target.nofolder"), OfflineTaskErrorCode::TargetNoFolder},
        {QStringLiteral("task.twoway.more2"), OfflineTaskErrorCode::TwowayMore2},
    };
    auto it = table.find(word);
    if (it == table.end())
        return std::nullopt;
    return *it;
}

// Works on a copy. Each of the five keys that is present is first rewritten as a whole number,
// then a part is capped at its whole only when both are present. For example, {"current_size":
// "150.7", "size": 100} becomes current_size 150, then min(150, 100) = 100.
QVariantMap TaskProgressMessage::sanitized(const QVariantMap& message)
{
    QVariantMap result = message;
    for (const char* key : {"current_size", "size", "count", "current_count", "files_count"}) {
        const QString name = QString::fromLatin1(key);
        if (result.contains(name))
            result.insert(name, wholeNumber(result.value(name)));
    }
    auto capAt = [&](const QString& part, const QString& whole) {
        if (result.contains(part) && result.contains(whole))
            result.insert(part, std::min(result.value(part).toLongLong(), result.value(whole).toLongLong()));
    };
    capAt(QStringLiteral("current_size"), QStringLiteral("size"));
    capAt(QStringLiteral("current_count"), QStringLiteral("count"));
    capAt(QStringLiteral("files_count"), QStringLiteral("count"));
    return result;
}

// Gives 0 when the size is missing or zero. Done is capped at the size, so the result stays within
// 0 to 100, and long double keeps done * 100 from overflowing for huge sizes. For example, size
// 200 and current_size 50 give 25.
int TaskProgressMessage::percent(const QVariantMap& message)
{
    const qint64 size = wholeNumber(message.value(QStringLiteral("size")));
    if (size <= 0)
        return 0;
    const qint64 done = std::min(wholeNumber(message.value(QStringLiteral("current_size"))), size);
    return int((long double)done * 100 / size);
}

// ---------------------------------------------------------------- the manager

CLXOfflineTaskManager& CLXOfflineTaskManager::singleton()
{
    // call_once builds the manager exactly once, even when the first calls race. It is never
    // deleted, so its observers stay registered for the whole process.
    static CLXOfflineTaskManager* shared = nullptr;
    static std::once_flag once;
    std::call_once(once, [] { shared = new CLXOfflineTaskManager(); });  // lives for the whole run
    return *shared;
}

CLXOfflineTaskManager::CLXOfflineTaskManager()
{
    // Both observers capture this, which is why the destructor has to remove them before the
    // object goes.
    m_observers.add(OfflineTaskNotification::ProgressValue,
                    [this](const Notification& note) { offLineTaskProgress(note); });
    m_observers.add(OfflineTaskNotification::DidOpen, [this](const Notification& note) { offLineTaskDidOpen(note); });
}

CLXOfflineTaskManager::~CLXOfflineTaskManager()
{
    m_observers.removeAll();
}

void CLXOfflineTaskManager::setHub(const std::shared_ptr<OfflineTaskHub>& hub)
{
    // The mutex guards all three weak pointers; each getter returns a strong pointer, or null once
    // the object has been destroyed.
    std::lock_guard lock(m_mutex);
    m_hub = hub;
}

std::shared_ptr<OfflineTaskHub> CLXOfflineTaskManager::cloudManager() const
{
    std::lock_guard lock(m_mutex);
    return m_hub.lock();
}

std::shared_ptr<OfflineTaskDelegate> CLXOfflineTaskManager::delegate() const
{
    std::lock_guard lock(m_mutex);
    return m_delegate.lock();
}

void CLXOfflineTaskManager::setDelegate(const std::weak_ptr<OfflineTaskDelegate>& delegate)
{
    std::lock_guard lock(m_mutex);
    m_delegate = delegate;
}

std::shared_ptr<TaskDeliveryDelegate> CLXOfflineTaskManager::mainPageDelegate() const
{
    std::lock_guard lock(m_mutex);
    return m_mainPageDelegate.lock();
}

void CLXOfflineTaskManager::setMainPageDelegate(const std::weak_ptr<TaskDeliveryDelegate>& delegate)
{
    std::lock_guard lock(m_mutex);
    m_mainPageDelegate = delegate;
}

// ---------------------------------------------------------------- lists

QString CLXOfflineTaskManager::dateForm2001DateSting(const QVariant& time)
{
    // Reads the first 19 characters, with the 'T' replaced by a space, so fractional seconds and a
    // zone suffix are ignored. The text is parsed in DateHelper's fixed zone and shown in the
    // local zone.
    const QString dash = QStringLiteral("--");
    if (!time.isValid() || time.isNull())
        return dash;
    QString text = time.toString();
    if (text.size() < 19)
        return dash;
    text = text.left(19).replace(QLatin1Char('T'), QLatin1Char(' '));
    const auto date = DateHelper::dateFromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"),
                                                 DateHelper::fixedTimeZone());
    if (!date || !date->isValid())
        return dash;
    return date->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

std::shared_ptr<CLXOfflineTaskEntity> CLXOfflineTaskManager::entityFromRecord(const QVariantMap& record)
{
    // Records that lack a field leave that field empty, zero or "--".
    auto entity = std::make_shared<CLXOfflineTaskEntity>();
    entity->firstID = textOf(record.value(QStringLiteral("id")));
    entity->channel = textOf(record.value(QStringLiteral("channel")));
    const QString status = textOf(record.value(QStringLiteral("status")));
    entity->offLineStatusEnum = statusForWord(status);
    // Status "cancel" is stored as Failed, and this flag marks it as a cancellation rather than a
    // failure.
    entity->isCancelled = status == QLatin1String("cancel");
    entity->totalSize = record.value(QStringLiteral("size")).toLongLong();
    entity->failedText = textOf(record.value(QStringLiteral("code_text")));
    entity->totalCount = record.value(QStringLiteral("count")).toInt();
    entity->failedCount = record.value(QStringLiteral("files_count")).toInt();
    entity->errorCode = textOf(record.value(QStringLiteral("code")));
    entity->taskCreated = dateForm2001DateSting(record.value(QStringLiteral("created_at")));
    entity->completeTime = dateForm2001DateSting(record.value(QStringLiteral("updated_at")));
    // Derived rather than read: count 10 and files_count 3 give 7.
    entity->successCount = entity->totalCount - entity->failedCount;
    entity->failedArr = record.value(QStringLiteral("files")).toList();
    const QVariant task = record.value(QStringLiteral("task"));
    // A run record nests its schedule under "task"; anything else is taken to be a waiting record.
    if (task.typeId() == QMetaType::QVariantMap) {
        readSchedule(*entity, task.toMap());
    } else {
        // A waiting record is the schedule itself: both ids are its id.
        readSchedule(*entity, record);
        // Both ids are the same, so cancel (firstID) and delete (secondID) both reach this
        // schedule.
        entity->secondID = entity->firstID;
        entity->taskCreated = dateForm2001DateSting(record.value(QStringLiteral("created_at")));
        entity->completeTime = dateForm2001DateSting(record.value(QStringLiteral("updated_at")));
    }
    return entity;
}

// Without a hub or a task client the call returns without reporting anything to the delegate.
void CLXOfflineTaskManager::getStatusList(OfflineTaskListKind kind)
{
    auto hub = cloudManager();
    auto client = hub ? hub->offlineTask() : nullptr;
    if (!client)
        return;
    client->getStatusList(
        static_cast<qint32>(kind),
        [this, kind](const std::shared_ptr<DriveAPIResponse>& response) {
            auto target = delegate();
            if (!target)
                return;
            const QVariant content = response->content();
            // A reply that is not an object holding "data" is reported as a failed load of this
            // kind.
            if (content.typeId() != QMetaType::QVariantMap || !content.toMap().contains(kDataKey)) {
                target->offlineTaskStatusListDataFailOfflineStatus(kind);
                return;
            }
            OfflineTaskEntityList entities;
            // Non-object entries are skipped. A "data" that is not a list yields no rows, which is
            // still reported as complete.
            for (const QVariant& record : content.toMap().value(kDataKey).toList()) {
                if (record.typeId() == QMetaType::QVariantMap)
                    entities.push_back(entityFromRecord(record.toMap()));
            }
            target->offlineTaskStatusListDataComplete(entities, kind);
        },
        [this, kind](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto target = delegate())
                target->offlineTaskStatusListDataFailOfflineStatus(kind);
        });
}

// ---------------------------------------------------------------- create, change, remove

void CLXOfflineTaskManager::createOfflineTask(const QVariantList& settings)
{
    // Only the first settings record is read; an empty list sends nothing.
    if (settings.isEmpty())
        return;
    const QVariantMap record = settings.first().toMap();
    const QString sourceDriveID = record.value(SyncTaskSettingsKey::sourceDriveID).toString();
    SyncTaskWords words = SyncTaskWords::forSyncType(record.value(SyncTaskSettingsKey::syncType).toString());
    auto hub = cloudManager();
    if (!hub)
        return;
    // A source drive of a social type overrides the mode that the sync type gave.
    if (auto source = hub->getBindDrive(sourceDriveID); source && SyncTaskWords::isSocialSource(source->driveType()))
        words.mode = QStringLiteral("social");
    // Captured so the editor learns which channel the new task was delivered on.
    const QString channel = record.value(SyncTaskSettingsKey::channel).toString();
    const QVariantMap request{
        {TaskRequestKey::name, record.value(SyncTaskSettingsKey::name).toString()},
        {TaskRequestKey::sourceDriveID, sourceDriveID},
        {TaskRequestKey::targetDriveID, record.value(SyncTaskSettingsKey::targetDriveID).toString()},
        {TaskRequestKey::sourcePath, record.value(SyncTaskSettingsKey::sourcePath).toList()},
        {TaskRequestKey::targetPath, record.value(SyncTaskSettingsKey::targetPath).toString()},
        {TaskRequestKey::type, words.type},
        {TaskRequestKey::mode, words.mode},
        {TaskRequestKey::scope, words.scope},
        {TaskRequestKey::conflict, words.conflict},
        {TaskRequestKey::frequency, record.value(SyncTaskSettingsKey::frequency).toString()},
        {TaskRequestKey::executeTime, record.value(SyncTaskSettingsKey::executeTime).toString()},
        {TaskRequestKey::isCustom, record.value(SyncTaskSettingsKey::isCustom).toBool()},
        {TaskRequestKey::channel, channel},
        {TaskRequestKey::notice, record.value(SyncTaskSettingsKey::notice).toBool()},
    };
    // Without a client nothing is sent and no one is told.
    auto client = hub->offlineTask();
    if (!client)
        return;
    client->createOfflineTask(
        {request},
        [this, channel](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto editor = mainPageDelegate())
                editor->taskDeliverySuccess(channel);
        },
        [this](const std::shared_ptr<DriveAPIResponse>& response) { deliverFailedCreate(response); });
}

// A non-empty text reply is shown as it is; any other reply shows the localized
// "Transfer_Failed_NoItems" message. The task list is also told that its waiting list failed.
void CLXOfflineTaskManager::deliverFailedCreate(const std::shared_ptr<DriveAPIResponse>& response)
{
    if (auto editor = mainPageDelegate()) {
        const QVariant content = response ? response->content() : QVariant();
        const bool isText = content.typeId() == QMetaType::QString && !content.toString().isEmpty();
        editor->taskDeliveryFailed(isText ? content.toString() : LocalizedText(QStringLiteral("Transfer_Failed_NoItems")));
    }
    if (auto target = delegate())
        target->offlineTaskStatusListDataFailOfflineStatus(OfflineTaskListKind::Waiting);
}

// Unlike creation, the mode here comes straight from the sync type, with no check of the source
// drive, and no drive ids are sent.
void CLXOfflineTaskManager::modifyOfflineTask(const QVariantList& settings)
{
    if (settings.isEmpty())
        return;
    const QVariantMap record = settings.first().toMap();
    const SyncTaskWords words = SyncTaskWords::forSyncType(record.value(SyncTaskSettingsKey::syncType).toString());
    // Captured so that both outcomes name the task that was changed.
    const QString taskID = record.value(SyncTaskSettingsKey::taskID).toString();
    const QVariantMap request{
        {TaskRequestKey::name, record.value(SyncTaskSettingsKey::name).toString()},
        {TaskRequestKey::taskID, taskID},
        {TaskRequestKey::type, words.type},
        {TaskRequestKey::mode, words.mode},
        {TaskRequestKey::scope, words.scope},
        {TaskRequestKey::conflict, words.conflict},
        {TaskRequestKey::frequency, record.value(SyncTaskSettingsKey::frequency).toString()},
        {TaskRequestKey::executeTime, record.value(SyncTaskSettingsKey::executeTime).toString()},
        {TaskRequestKey::isCustom, record.value(SyncTaskSettingsKey::isCustom).toBool()},
        {TaskRequestKey::channel, record.value(SyncTaskSettingsKey::channel).toString()},
        {TaskRequestKey::notice, record.value(SyncTaskSettingsKey::notice).toBool()},
    };
    auto hub = cloudManager();
    auto client = hub ? hub->offlineTask() : nullptr;
    if (!client)
        return;
    client->modifyOfflineTask(
        {request},
        [this, taskID](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto target = delegate())
                target->modifyOfflineTaskSuccess(OfflineTaskChangeKind::Modify, taskID);
        },
        [this, taskID](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto target = delegate())
                target->modifyOfflineTaskError(OfflineTaskChangeKind::Modify, taskID);
        });
}

// The kind is sent as its integer value; both outcomes are reported as RemoveOrCancel along with
// the id.
void CLXOfflineTaskManager::removeOrCancelOfflineTaskID(const QString& taskID, OfflineTaskRemoveKind type)
{
    auto hub = cloudManager();
    auto client = hub ? hub->offlineTask() : nullptr;
    if (!client)
        return;
    client->removeOrCancelOfflineTaskID(
        taskID, static_cast<qint32>(type),
        [this, taskID](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto target = delegate())
                target->modifyOfflineTaskSuccess(OfflineTaskChangeKind::RemoveOrCancel, taskID);
        },
        [this, taskID](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto target = delegate())
                target->modifyOfflineTaskError(OfflineTaskChangeKind::RemoveOrCancel, taskID);
        });
}

// ---------------------------------------------------------------- socket relays

void CLXOfflineTaskManager::offLineTaskDidOpen(const Notification&)
{
    if (auto target = delegate())
        target->openServiceSuccess();
}

// Relays one socket message. Each message is sanitized before it is read, and ends up as either a
// progress report or a known error.
void CLXOfflineTaskManager::offLineTaskProgress(const Notification& notification)
{
    // The message text sits under "taskProgressValue" in the notification's object; a missing or
    // empty text is ignored.
    const QString text = notification.object.toMap().value(QStringLiteral("taskProgressValue")).toString();
    if (text.isEmpty())
        return;
    // Only a JSON object is a progress message; anything else from the peer is dropped.
    const std::optional<QVariantMap> parsed = TempHelper::dictionaryWithJsonString(text);
    if (!parsed)
        return;
    const QVariantMap message = TaskProgressMessage::sanitized(*parsed);
    const QVariant code = message.value(QStringLiteral("code"));
    const QString word = textOf(code);
    auto target = delegate();
    // No code, a JSON null code, or the literal text "null" means an ordinary progress report.
    if (word.isEmpty() || word == QLatin1String("null")) {
        if (target)
            target->offLineTaskProgressSuccess(message);
        return;
    }
    // An unknown error word reaches neither delegate call.
    const auto errorCode = offlineTaskErrorCodeForWord(word);
    if (!errorCode)
        return;
    if (target)
        target->offLineTaskModifyAndProgressError(*errorCode, message);
}
