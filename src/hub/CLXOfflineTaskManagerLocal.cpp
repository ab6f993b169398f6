// Local sync tasks: prepared on a background queue (comparison, folder creation),
// then downloaded through the source drive and uploaded through the target drive.

#include "hub/CLXOfflineTaskManager.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "SoftUpdate/CLXLogManager.h"
#include "core/LocalizedText.h"
#include "core/ProviderDescriptor.h"
#include "core/TempHelper.h"
#include "core/UsageTracker.h"
#include "platform/Clock.h"
#include "platform/Crypto.h"
#include "platform/Dispatch.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

#include <cmath>
#include <exception>
#include <map>
#include <mutex>

namespace {

// Conflict policies for files already in the target folder: kRename is used only for
// OneWayCumulativeSync, and every other sync type uses kSkip.
const QString kSkip = QStringLiteral("skip");
const QString kRename = QStringLiteral("rename");

// Local time in a fixed format; it is written to taskCreated, executeTime and completeTime.
QString nowText()
{
    return Clock::now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void logInfo(const QString& line)
{
    CLXLogManager::singleton().writeInfoLog(line);
}

// Returns the text after the last '/', or the whole string when there is no slash; for example
// "/a/b.txt" gives "b.txt" and "/a/" gives an empty string.
QString lastComponent(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

// A drive's own transfer scheduling, seen through the task service's interface.
class DriveSchedulingTransfers : public LocalSyncTransfers {
public:
    // Holds only a weak pointer, so the adapter never keeps a drive alive, and each forwarded call
    // does nothing once the drive is gone.
    explicit DriveSchedulingTransfers(const std::shared_ptr<BaseDrive>& drive) : m_drive(drive) {}
    // Compares raw addresses; transfersOf uses this to tell whether a cached view still belongs to
    // the drive now living at that address.
    bool serves(const BaseDrive* drive) const { return m_drive.lock().get() == drive; }

    void analysisLocalSyncTask(const std::shared_ptr<DownLoadAndUploadItem>& folder) override
    {
        if (auto drive = m_drive.lock())
            drive->analysisLocalSyncTask(folder);
    }
    void downloadItems(const DriveItemList& items) override
    {
        if (auto drive = m_drive.lock())
            drive->downloadItems(items);
    }
    void uploadItems(const DriveItemList& items) override
    {
        if (auto drive = m_drive.lock())
            drive->uploadItems(items);
    }

private:
    std::weak_ptr<BaseDrive> m_drive;
};

// A drive that implements LocalSyncTransfers itself is returned as is. Any other drive gets a
// cached adapter keyed by its raw address and built under a mutex. A null drive gives null.
// Entries are never erased, and a returned pointer stays valid until the slot for the same address
// is rebuilt.
LocalSyncTransfers* transfersOf(const std::shared_ptr<BaseDrive>& drive)
{
    if (!drive)
        return nullptr;
    if (auto* own = dynamic_cast<LocalSyncTransfers*>(drive.get()))
        return own;
    // One view per live drive; a view whose drive has gone is replaced.
    static std::mutex mutex;
    static std::map<const BaseDrive*, std::unique_ptr<DriveSchedulingTransfers>> views;
    std::lock_guard lock(mutex);
    // operator[] creates an empty slot the first time an address is seen.
    auto& view = views[drive.get()];
    // The slot is rebuilt when it is empty, or when its weak drive has expired or points
    // elsewhere, which happens when a new drive reuses a freed address.
    if (!view || !view->serves(drive.get()))
        view = std::make_unique<DriveSchedulingTransfers>(drive);
    return view.get();
}

// Uses the C locale, one decimal and SI units (powers of 1000); for example 1500000 bytes gives
// "1.5 MB".
QString byteCountText(qint64 bytes)
{
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

} // namespace

// Main-thread state of one running local task. m_localRuns owns it, while the background job and
// the item observers hold only weak pointers. Removing the entry therefore drops any work still
// pending. Phase runs Preparing, then Downloading, then Uploading, then Ended, and Ended makes
// later ends and reports no-ops.
struct CLXOfflineTaskManager::LocalRun {
    enum class Phase { Preparing, Downloading, Uploading, Ended };

    CLXOfflineTaskManager* manager = nullptr;
    std::shared_ptr<CLXOfflineTaskEntity> task;
    QString workFolder;
    Phase phase = Phase::Preparing;
    DriveItemList downloads;
    // Item addresses, so each download is counted once even when its final state is reported more
    // than once.
    QSet<const DownLoadAndUploadItem*> downloadsEnded;
    // Counts downloads that ended Downloaded; a task fails only when this stays 0 after all
    // downloads have ended.
    int downloadsSucceeded = 0;
    DriveItemList uploads;
    // Same one-count-per-item rule as downloadsEnded, used to detect when the last upload has
    // ended.
    QSet<const DownLoadAndUploadItem*> uploadsEnded;
};

// Built on the background queue and handed to the main thread by shared pointer. A non-empty
// errorCode means preparation stopped early and nothing will be transferred.
struct CLXOfflineTaskManager::Preparation {
    QString syncType;
    QString sourceService;
    QString targetService;
    DriveItemList transferArr;
    std::shared_ptr<CLXDriveModel> targetItem;
    // Files to download and then upload; each already has its state and size observers attached.
    DriveItemList retArray;
    // Files whose target folder could not be created.
    DriveItemList chainFailed;
    // totalCount and totalSize include the chainFailed files as well, because they are counted
    // before the refused-folder check; negative sizes count as 0.
    qint32 totalCount = 0;
    qint64 totalSize = 0;
    // An early failure: the task ends with these.
    QString errorCode;
    QString failedTextKey;
    QVariantList failedArr;
};

// ---------------------------------------------------------------- helpers

QString CLXOfflineTaskManager::md5(const QString& text)
{
    // Hashes the UTF-8 bytes and returns 32 uppercase hex digits.
    return QString::fromLatin1(Crypto::md5(text.toUtf8()).toHex().toUpper());
}

// Takes the current time in whole microseconds. A process-wide set, guarded by a mutex, makes each
// value used only once: a clash is bumped one microsecond at a time, so two calls that read
// 5000123 give 5000123 and 5000124. The seconds text such as "5.000123" is then hashed. The set
// only grows.
QString CLXOfflineTaskManager::newLocalTaskID()
{
    static std::mutex mutex;
    static QSet<qint64> given;
    qint64 micros = std::llround(Clock::secondsSince1970() * 1e6);
    {
        std::lock_guard lock(mutex);
        while (given.contains(micros))
            ++micros;
        given.insert(micros);
    }
    // As "%f" writes the seconds.
    return md5(QString::asprintf("%lld.%06lld", micros / 1000000, micros % 1000000));
}

// One folder per task under the app temp path, named "sync-" plus the task id; removeWorkingFolder
// deletes only a folder that matches this path.
QString CLXOfflineTaskManager::workingFolder(const QString& taskID)
{
    return QDir(TempHelper::getAppTempPath()).filePath(QStringLiteral("sync-") + taskID);
}

// Avoids a doubled slash: ("/", "a") gives "/a" and ("/a", "b") gives "/a/b".
QString CLXOfflineTaskManager::joinPath(const QString& parent, const QString& name)
{
    if (parent.endsWith(QLatin1Char('/')))
        return parent + name;
    return parent + QLatin1Char('/') + name;
}

// Collapses runs of '/' into one, so "//a///b/" becomes "/a/b/"; a trailing slash is kept and "."
// or ".." are not resolved.
QString CLXOfflineTaskManager::normalizedPath(const QString& path)
{
    QString result;
    result.reserve(path.size());
    for (const QChar c : path) {
        if (c == QLatin1Char('/') && result.endsWith(QLatin1Char('/')))
            continue;
        result.append(c);
    }
    return result;
}

// Linear scan with exact, case-sensitive comparison; null entries are skipped.
bool CLXOfflineTaskManager::filePathIsExist(const QString& path, const DriveItemList& array)
{
    for (const auto& item : array) {
        if (item && item->filePath() == path)
            return true;
    }
    return false;
}

// Returns the path unchanged when no entry has it. Otherwise it inserts "(n)" before the
// extension, using the first free n starting at 1: with "/d/a.txt" and "/d/a(1).txt" taken, it
// gives "/d/a(2).txt". A leading dot is not an extension, so "/d/.rc" gives "/d/.rc(1)". A
// trailing dot is dropped, so "/d/a." gives "/d/a(1)".
QString CLXOfflineTaskManager::getFilePathAlias(const QString& path, const DriveItemList& array)
{
    if (!filePathIsExist(path, array))
        return path;
    const QString name = lastComponent(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const bool hasExtension = dot > 0 && dot < name.size() - 1;
    const QString base = dot > 0 ? path.left(path.size() - (name.size() - dot)) : path;
    const QString extension = hasExtension ? name.mid(dot + 1) : QString();
    // Ends because each n yields a different candidate and the list is finite; it needs at most
    // one try more than the number of entries.
    for (int n = 1;; ++n) {
        const QString candidate = hasExtension ? QStringLiteral("%1(%2).%3").arg(base).arg(n).arg(extension)
                                               : QStringLiteral("%1(%2)").arg(base).arg(n);
        if (!filePathIsExist(candidate, array))
            return candidate;
    }
}

// Reads a newly created folder's ids from a drive reply. The reply's shape comes from the provider
// registry's rule for the drive type, and an unknown type falls back to a top-level "id". It gives
// nullopt when no item id was found, or when the reply carries an "error" key even though an id is
// present.
std::optional<CLXOfflineTaskManager::FolderIDs> CLXOfflineTaskManager::createdFolderIDs(const QString& driveType,
                                                                                        const QVariantMap& reply)
{
    // Null or invalid values give an empty string; numeric values are written as whole-number
    // digits through toLongLong, dropping any fraction; anything else uses toString.
    auto text = [](const QVariant& value) {
        if (!value.isValid() || value.isNull())
            return QString();
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::LongLong ||
            value.typeId() == QMetaType::Int || value.typeId() == QMetaType::ULongLong)
            return QString::number(value.toLongLong());
        return value.toString();
    };
    FolderIDs ids;
    const ProviderDescriptor* row = ProviderRegistry::find(driveType);
    // When no registry row exists, the top-level "id" rule is used.
    switch (row ? row->createdFolder : CreatedFolderRule::ReplyID) {
    case CreatedFolderRule::MetadataPathDisplay: {
        const QVariantMap metadata = reply.value(QStringLiteral("metadata")).toMap();
        ids.itemID = text(metadata.value(QStringLiteral("path_display")));
        ids.docwsID = ids.itemID;
        break;
    }
    case CreatedFolderRule::MetadataFolderID: {
        const QVariantMap metadata = reply.value(QStringLiteral("metadata")).toMap();
        ids.itemID = text(metadata.value(QStringLiteral("folderid")));
        ids.docwsID = ids.itemID;
        break;
    }
    case CreatedFolderRule::FirstFolderIDs: {
        const QVariantList folders = reply.value(QStringLiteral("folders")).toList();
        // An empty "folders" list leaves itemID empty, so the whole call returns nullopt.
        if (!folders.isEmpty()) {
            const QVariantMap first = folders.first().toMap();
            ids.itemID = text(first.value(QStringLiteral("drivewsid")));
            ids.docwsID = text(first.value(QStringLiteral("docwsid")));
        }
        break;
    }
    case CreatedFolderRule::ReplyID:
        ids.itemID = text(reply.value(QStringLiteral("id")));
        ids.docwsID = ids.itemID;
        break;
    }
    if (ids.itemID.isEmpty() || reply.contains(QStringLiteral("error")))
        return std::nullopt;
    return ids;
}

// A CLXDriveModel is preferred when the variant holds a non-null one. Otherwise it falls back to a
// plain transfer item, which may itself be null. Anything else gives nullptr.
std::shared_ptr<DownLoadAndUploadItem> CLXOfflineTaskManager::itemFromVariant(const QVariant& value)
{
    if (value.canConvert<std::shared_ptr<CLXDriveModel>>()) {
        if (auto row = value.value<std::shared_ptr<CLXDriveModel>>())
            return row;
    }
    if (value.canConvert<std::shared_ptr<DownLoadAndUploadItem>>())
        return value.value<std::shared_ptr<DownLoadAndUploadItem>>();
    return nullptr;
}

// Counts every run in m_localRuns, including runs that are still preparing.
int CLXOfflineTaskManager::runningLocalTaskCount() const
{
    return int(m_localRuns.size());
}

// ---------------------------------------------------------------- creating

void CLXOfflineTaskManager::createLocalTask(const QVariantList& request)
{
    // The request holds settings at index 0 and tracking info at index 1; a missing second entry
    // gives an empty map.
    if (request.isEmpty())
        return;
    const QVariantMap settings = request.value(0).toMap();
    const QVariantMap info = request.value(1).toMap();

    auto task = std::make_shared<CLXOfflineTaskEntity>();
    task->firstID = newLocalTaskID();
    task->channel = SyncChannel::Local;
    task->offLineStatusEnum = OfflineTaskStatus::Waiting;
    task->taskName = settings.value(SyncTaskSettingsKey::name).toString();
    task->taskCreated = nowText();
    task->executeTime = task->taskCreated;
    task->taskTrackStart = Clock::now();
    task->sourceDriveID = settings.value(SyncTaskSettingsKey::sourceDriveID).toString();
    task->targetDriveID = settings.value(SyncTaskSettingsKey::targetDriveID).toString();
    task->syncType = settings.value(SyncTaskSettingsKey::syncType).toString();
    // The target folder may arrive as a model or as a plain item. With neither, targetItem stays
    // null, targetPath stays empty, and prepare later ends the task with task.target.nofolder.
    auto target = std::dynamic_pointer_cast<CLXDriveModel>(itemFromVariant(settings.value(SyncTaskSettingsKey::targetPath)));
    if (!target) {
        // A plain transfer item as the target folder: keep its ids in a row.
        if (auto item = itemFromVariant(settings.value(SyncTaskSettingsKey::targetPath))) {
            target = std::make_shared<CLXDriveModel>();
            target->reconstructingModel(*item, QString(), true);
        }
    }
    task->targetItem = target;
    task->targetPath = target ? target->itemIDOrPath() : QString();
    task->taskTrackDict = info;
    task->syncTypeName = info.value(SyncTaskSettingsKey::syncTypeName).toString();

    // The task is registered with the hub before it runs, so it is listed even when the drive
    // lookup below returns early.
    if (auto hub = cloudManager())
        hub->addNewLocalSyncTask(task);

    logInfo(QStringLiteral("executeLocalSyncTask start"));
    // Exceptions are only logged; taskDeliverySuccess below is still reported either way.
    try {
        executeLocalSyncTask(task, settings.value(SyncTaskSettingsKey::sourcePath).toList());
    } catch (const std::exception& error) {
        logInfo(QStringLiteral("executeLocalSyncTask error:%1").arg(QString::fromUtf8(error.what())));
    }
    logInfo(QStringLiteral("executeLocalSyncTask end"));

    if (auto editor = mainPageDelegate())
        editor->taskDeliverySuccess(SyncChannel::Local);
}

void CLXOfflineTaskManager::executeLocalSyncTask(const std::shared_ptr<CLXOfflineTaskEntity>& task,
                                                 const QVariantList& sourceArray)
{
    // Runs on the main thread, where the drives are looked up. The comparison and folder creation
    // then run on the serial queue.
    if (!task)
        return;
    // The drive list belongs to the main thread: the drives are found here, the work
    // runs on the background queue.
    auto hub = cloudManager();
    // When either drive is not bound, no run is created, so this method raises no localTaskError
    // for the task.
    auto source = hub ? hub->getBindDrive(task->sourceDriveID) : nullptr;
    if (!source) {
        logInfo(QStringLiteral("orign cloud dismiss"));
        return;
    }
    auto target = hub->getBindDrive(task->targetDriveID);
    if (!target) {
        logInfo(QStringLiteral("tagert cloud dismiss"));
        return;
    }
    auto run = std::make_shared<LocalRun>();
    run->manager = this;
    run->task = task;
    run->workFolder = workingFolder(task->firstID);
    // The map owns the run, keyed by the task id; cancelLocalTask and endLocalTask remove it.
    m_localRuns.insert(task->firstID, run);

    // Queued closures hold only this weak pointer, so removing the run from the map also cancels
    // work that has not started yet.
    std::weak_ptr<LocalRun> weakRun = run;
    // The queue is created on first use and is serial, so tasks are prepared one after another in
    // the order they were submitted.
    if (!m_preparations)
        m_preparations = SerialQueue::create(QStringLiteral("localSyncPreparation"));
    // The closure keeps strong references to both drives, so they stay alive while preparation
    // runs.
    m_preparations->async([this, task, sourceArray, source, target, weakRun] {
        if (weakRun.expired())
            return;  // cancelled while it waited for the tasks before it
        auto result = prepare(task, sourceArray, source, target, weakRun);
        // The result goes back to the main thread, and downloads start only if the run still
        // exists by then.
        Dispatch::dispatchMain([this, weakRun, result, task] {
            if (auto run = weakRun.lock())
                startDownloads(run, result);
            else  // cancelled while it was prepared
                QDir(workingFolder(task->firstID)).removeRecursively();
        });
    });
}

// ---------------------------------------------------------------- preparing (background)

std::shared_ptr<CLXOfflineTaskManager::Preparation>
CLXOfflineTaskManager::prepare(const std::shared_ptr<CLXOfflineTaskEntity>& task, const QVariantList& sourceArray,
                               const std::shared_ptr<BaseDrive>& source, const std::shared_ptr<BaseDrive>& target,
                               const std::weak_ptr<LocalRun>& run)
{
    // Runs on the background queue; every failure is recorded in the result rather than reported
    // from here.
    auto result = std::make_shared<Preparation>();
    result->sourceService = source->driveType();
    result->targetService = target->driveType();
    const QString firstID = task->firstID;
    const QString syncType = task->syncType;
    result->syncType = syncType;
    result->targetItem = task->targetItem;

    // Clears and recreates the work folder, so files left by an earlier run under the same id do
    // not mix in.
    const QString work = workingFolder(firstID);
    QDir(work).removeRecursively();
    QDir().mkpath(work);

    // Each source is copied into a new CLXDriveModel, with the work folder passed to
    // reconstructingModel. Entries that are not items are skipped.
    for (const QVariant& value : sourceArray) {
        auto item = itemFromVariant(value);
        if (!item)
            continue;
        auto copy = std::make_shared<CLXDriveModel>();
        copy->reconstructingModel(*item, work, true);
        result->transferArr.push_back(copy);
    }
    // The sources are copied first, so startDownloads still records transferArr on the task even
    // when this check fails.
    if (!transfersOf(source) || !transfersOf(target)) {
        result->errorCode = QStringLiteral("task.other.error");
        result->failedTextKey = QStringLiteral("Transfer_Failed_NoItems");
        return result;
    }
    if (!result->targetItem) {
        result->errorCode = QStringLiteral("task.target.nofolder");
        result->failedTextKey = QStringLiteral("Transfer_Failed_NoItems");
        return result;
    }

    // A backup creates "<sourceService>_<task id>" under the chosen folder, and everything is
    // placed inside it. If creating it fails, every source is listed as failed.
    if (syncType == SyncType::OneWayBackup) {
        const QString name = result->sourceService + QLatin1Char('_') + firstID;
        const QVariantMap reply = target->createFolder(name, result->targetItem->itemIDOrPath());
        const auto ids = createdFolderIDs(result->targetService, reply);
        if (!ids) {
            result->errorCode = QStringLiteral("create.folder.error");
            result->failedTextKey = QStringLiteral("sync_creatFolder_failed");
            for (const auto& item : result->transferArr)
                result->failedArr.append(QVariant::fromValue(item));
            return result;
        }
        // Replaces the target with a model of the new folder, built from the reply's ids and the
        // chosen folder's path.
        auto backup = std::make_shared<CLXDriveModel>();
        backup->setFilePath(result->targetItem->filePath() + QLatin1Char('/') + name);
        backup->setFileName(name);
        backup->setItemIDOrPath(ids->itemID);
        backup->setDocwsID(ids->docwsID);
        backup->setIsFolder(true);
        backup->setDriveID(task->targetDriveID);
        result->targetItem = backup;
    }

    logInfo(QStringLiteral("start analyse data"));
    analysisLocalSyncTasks(result->transferArr, source, target, result->targetItem, *result, run);
    return result;
}

void CLXOfflineTaskManager::analysisLocalSyncTasks(const DriveItemList& transferArr,
                                                   const std::shared_ptr<BaseDrive>& source,
                                                   const std::shared_ptr<BaseDrive>& target,
                                                   const std::shared_ptr<CLXDriveModel>& targetItem,
                                                   Preparation& result, const std::weak_ptr<LocalRun>& run)
{
    // The whole conflict and folder logic below depends on the sync type: rename for cumulative
    // sync, skip otherwise, and no target listing for a backup.
    const QString syncType = result.syncType;
    const QString conflict = syncType == SyncType::OneWayCumulativeSync ? kRename : kSkip;
    const bool backup = syncType == SyncType::OneWayBackup;

    // 1. The sources as one work list of relative paths.
    // A tree listed in part would be copied in part and the task reported done: a
    // failed listing fails the task before anything is made or transferred.
    auto listingFailed = [&result, &transferArr](const char* line) {
        logInfo(QString::fromLatin1(line));
        result.errorCode = QStringLiteral("task.other.error");
        result.failedTextKey = QStringLiteral("sync_listFailed");
        for (const auto& item : transferArr)
            result.failedArr.append(QVariant::fromValue(item));
    };
    // Every path in this list is relative to the target folder and starts at "/".
    DriveItemList work;
    for (const auto& item : transferArr) {
        if (item->isFolder()) {
            // The listing-failure flag is static on BaseDrive, so it is cleared just before each
            // listing and read straight after it.
            BaseDrive::setLastListingFailed(false);
            transfersOf(source)->analysisLocalSyncTask(item);
            if (BaseDrive::lastListingFailed())
                return listingFailed("source listing failed");
            const auto children = item->childArray();
            // A listed folder contributes its children rather than itself. A folder with no
            // children is added as itself at the root, so step c creates it in the target.
            if (!children.isEmpty()) {
                for (const auto& child : children)
                    work.push_back(child);
            } else {
                item->setParentPath(QStringLiteral("/"));
                item->setFilePath(QStringLiteral("/") + item->fileName());
                work.push_back(item);
            }
        } else {
            // A source file given directly lands in the root of the target folder.
            item->setParentPath(QStringLiteral("/"));
            work.push_back(item);
        }
    }
    // Both sides are normalized so that doubled slashes cannot make equal paths compare as
    // different.
    for (const auto& item : work) {
        item->setParentPath(normalizedPath(item->parentPath()));
        item->setFilePath(normalizedPath(item->filePath()));
    }

    // 2. What the target already holds.
    DriveItemList existing;
    // A backup's target is the folder just created, which holds nothing, so it is not listed.
    if (!backup) {
        BaseDrive::setLastListingFailed(false);
        target->getTargetAllFile(targetItem->itemIDOrPath(), QStringLiteral("/"), existing, QString(""));
        // Unknown target contents would upload everything again beside what is there.
        if (BaseDrive::lastListingFailed())
            return listingFailed("target listing failed");
    }
    // Same normalization as for the source paths, so the two sides compare equal.
    for (const auto& item : existing) {
        item->setParentPath(normalizedPath(item->parentPath()));
        item->setFilePath(normalizedPath(item->filePath()));
    }

    const QString targetType = result.targetService;
    // Creates the missing folders of `path`; the name of the one the target refused, if any.
    auto buildChain = [&](const std::shared_ptr<DownLoadAndUploadItem>& s, const QString& path) -> QString {
        QString built = QStringLiteral("/");
        QString parentID;
        QString lastItemID;
        QString lastDocID;
        for (const QString& component : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            built = joinPath(built, component);
            std::shared_ptr<DownLoadAndUploadItem> found;
            for (const auto& t : existing) {
                if (t->isFolder() && t->filePath() == built) {
                    found = t;
                    break;
                }
            }
            if (found) {
                parentID = found->itemIDOrPath();
                lastItemID = parentID;
                lastDocID = found->docwsID();
                continue;
            }
            const QVariantMap reply =
                target->createFolder(component, parentID.isEmpty() ? targetItem->itemIDOrPath() : parentID);
            const auto ids = createdFolderIDs(targetType, reply);
            if (!ids) {
                // Its files must not land in a folder above it.
                return component;
            }
            lastItemID = ids->itemID;
            lastDocID = ids->docwsID;
            auto folder = std::make_shared<DownLoadAndUploadItem>();
            folder->setFilePath(built);
            // The parent path is the text before the last '/', but at least "/": "/a/b" gives "/a"
            // and "/a" gives "/".
            folder->setParentPath(built.left(std::max<qsizetype>(1, built.lastIndexOf(QLatin1Char('/')))));
            folder->setFileName(component);
            folder->setItemIDOrPath(ids->itemID);
            folder->setDocwsID(ids->docwsID);
            folder->setIsFolder(true);
            existing.push_back(folder);
            parentID = ids->itemID;
        }
        // A path with no components, such as "/", leaves the upload parent unset;
        // executeUploadTask then falls back to the target folder.
        if (!lastItemID.isEmpty()) {
            s->setUploadDocwsID(lastDocID);
            s->setUploadParent(lastItemID);
        }
        return QString();
    };

    for (const auto& s : work) {
        bool parentMissing = true;
        bool renamed = false;
        bool skipped = false;
        // a. The folder that holds it (or, for a folder, the folder itself).
        for (const auto& t : existing) {
            if (!t->isFolder())
                continue;
            if (s->isFolder()) {
                if (t->filePath() == s->filePath()) {
                    parentMissing = false;
                    break;
                }
            } else if (t->filePath() == s->parentPath()) {
                s->setUploadDocwsID(t->docwsID());
                s->setUploadParent(t->itemIDOrPath());
                parentMissing = false;
            }
        }
        // b. Files of the same folder.
        if (!s->isFolder()) {
            for (const auto& t : existing) {
                if (t->isFolder() || t->parentPath() != s->parentPath())
                    continue;
                if (conflict == kSkip) {
                    parentMissing = false;
                    if (t->fileName() == s->fileName()) {
                        skipped = true;
                        break;
                    }
                } else if (t->fileName() == s->fileName()) {
                    // The alias is checked only against the target's entries; for example, "a.txt"
                    // already present becomes "a(1).txt".
                    s->setFileName(lastComponent(getFilePathAlias(joinPath(s->parentPath(), s->fileName()), existing)));
                    renamed = true;
                    break;
                } else {
                    parentMissing = false;
                }
            }
        }
        if (skipped)
            continue;
        // c. The folders it needs.
        QString refusedFolder;
        // Folders are built only when no evidence of the parent was found. For a root file in an
        // empty target, buildChain("/") creates nothing and returns empty.
        if (!renamed && parentMissing)
            refusedFolder = buildChain(s, s->isFolder() ? s->filePath() : s->parentPath());
        // d. The file item.
        if (s->isFolder())
            continue;
        // The file row carries the upload ids found or created above, so the upload goes into the
        // matching target folder.
        auto file = std::make_shared<CLXDriveModel>();
        file->reconstructingModel(*s, s->downloadPath(), true);
        file->setParentPath(s->parentPath());
        file->setItemDownloadURL(s->itemDownloadURL());
        file->setIsParentPath(s->isParentPath());
        file->setUploadDocwsID(s->uploadDocwsID());
        file->setUploadParent(s->uploadParent());
        // Counted before the refused-folder check, so files that can never transfer still add to
        // the totals.
        result.totalCount += 1;
        result.totalSize += std::max<qint64>(0, file->fileSize());
        // A file whose folder was refused is marked DownloadFailed, so executeUploadTask never
        // uploads it. Its reason names the folder by replacing "%@" in the localized text.
        if (!refusedFolder.isEmpty()) {
            file->setState(TransferState::DownloadFailed);
            file->setSyncErrorLabel(LocalizedText(QStringLiteral("sync_creatFolder_failed")));
            const QString reason = LocalizedText(QStringLiteral("TransferControl_FolderRefusedTxt"));
            file->setFailureReason(QString(reason).replace(QLatin1String("%@"), refusedFolder));
            result.chainFailed.push_back(file);
            continue;
        }
        // Reports go to the main thread; the state is read where the change happened.
        auto tokens = std::make_shared<std::pair<std::atomic<quint64>, std::atomic<quint64>>>(0, 0);
        auto observer = [run, tokens](DownLoadAndUploadItem& item, const QString& keyPath, const QVariant& newValue) {
            // For a state change the new value is the state; for a size change the item's current
            // state is read on the thread where the change happened.
            const quint64 state =
                keyPath == ItemKey::state ? newValue.toULongLong() : static_cast<quint64>(item.state());
            // After the upload ends either way, both observers are removed, so the item sends no
            // more reports.
            if (keyPath == ItemKey::state &&
                (state == quint64(TransferState::Uploaded) || state == quint64(TransferState::UploadFailed))) {
                item.removeObserver(tokens->first.exchange(0));
                item.removeObserver(tokens->second.exchange(0));
            }
            // The shared pointer keeps the item alive until the main thread has handled the
            // report.
            auto shared = item.shared_from_this();
            // Reports for a run that has ended or been cancelled are dropped, because the weak
            // pointer no longer locks.
            Dispatch::dispatchMain([run, shared, keyPath, state] {
                if (auto alive = run.lock())
                    alive->manager->itemChanged(alive, shared, keyPath, state);
            });
        };
        tokens->first = file->addObserver(ItemKey::state, observer);
        tokens->second = file->addObserver(ItemKey::currentSize, observer);
        result.retArray.push_back(file);
    }
}

// ---------------------------------------------------------------- downloads (main thread)

void CLXOfflineTaskManager::startDownloads(const std::shared_ptr<LocalRun>& run,
                                           const std::shared_ptr<Preparation>& result)
{
    // Runs on the main thread. The services, the transferArr and a backup's new folder are
    // recorded on the task even when preparation failed.
    auto task = run->task;
    task->sourceDriveService = result->sourceService;
    task->targetDriveService = result->targetService;
    task->transferArr = result->transferArr;
    if (result->targetItem) {
        task->targetItem = result->targetItem;
        task->targetPath = result->targetItem->itemIDOrPath();
    }
    if (!result->errorCode.isEmpty()) {
        endLocalTask(run, result->errorCode, result->failedTextKey, result->failedArr);
        return;
    }
    task->retArray = result->retArray;
    task->totalCount = result->totalCount;
    task->totalSize = result->totalSize;

    // With no file to transfer, the task fails: as create.folder.error listing the files when
    // every folder was refused, or as task.file.zero when nothing needed syncing.
    if (task->retArray.empty()) {
        if (!result->chainFailed.empty()) {
            QVariantList failed;
            for (const auto& item : result->chainFailed)
                failed.append(QVariant::fromValue(item));
            endLocalTask(run, QStringLiteral("create.folder.error"), QStringLiteral("sync_creatFolder_failed"), failed);
            return;
        }
        logInfo(QStringLiteral("no sync files"));
        endLocalTask(run, QStringLiteral("task.file.zero"), QStringLiteral("FailedMessage_NoItemNeedSync"), {});
        return;
    }

    // The source is looked up again, because it may have been unbound while preparation ran.
    auto hub = cloudManager();
    auto source = hub ? hub->getBindDrive(task->sourceDriveID) : nullptr;
    LocalSyncTransfers* transfers = transfersOf(source);
    if (!transfers) {
        logInfo(QStringLiteral("orign cloud dismiss"));
        endLocalTask(run, QStringLiteral("task.download.error"), QStringLiteral("Transfer_Failed_NoItems"), {});
        return;
    }
    trackStart(*task);
    // Only retArray files are tracked as downloads; refused files are left out, so they never
    // count toward the "every download failed" check.
    run->downloads = result->retArray;
    run->phase = LocalRun::Phase::Downloading;
    // Refused files are appended only to the task's list, after run->downloads was set, and each
    // is reported to the delegate as a failed download (code 2).
    if (!result->chainFailed.empty()) {
        // Files whose folder the target refused are the task's too: the list finds their
        // task by them and counts them failed, with their folder's reason.
        task->retArray.insert(task->retArray.end(), result->chainFailed.begin(), result->chainFailed.end());
        task->errorCode = QStringLiteral("create.folder.error");
        task->failedText = result->chainFailed.front()->failureReason();
        auto target = delegate();
        for (const auto& item : result->chainFailed) {
            if (target)
                target->localTaskProgressSuccess(item, 2, true);
        }
    }
    transfers->downloadItems(result->retArray);
}

void CLXOfflineTaskManager::endLocalTask(const std::shared_ptr<LocalRun>& run, const QString& errorCode,
                                         const QString& failedTextKey, const QVariantList& failedArr)
{
    // Idempotent: the first end wins, and any later call returns at once.
    if (run->phase == LocalRun::Phase::Ended)
        return;
    run->phase = LocalRun::Phase::Ended;
    auto task = run->task;
    task->offLineStatusEnum = OfflineTaskStatus::Failed;
    task->failedText = LocalizedText(failedTextKey);
    task->errorCode = errorCode;
    task->completeTime = nowText();
    // Every end through here counts all of the task's files as failed.
    task->successCount = 0;
    task->failedCount = task->totalCount;
    if (!failedArr.isEmpty())
        task->failedArr = failedArr;
    removeWorkingFolder(*run);
    // Removing the run expires every weak pointer to it, so later item reports and queued
    // preparation are dropped.
    m_localRuns.remove(task->firstID);
    if (auto target = delegate())
        target->localTaskError(task);
}

bool CLXOfflineTaskManager::cancelLocalTask(const QString& taskID)
{
    // Unknown ids and runs already ended return false, because ended runs are no longer in the
    // map.
    const std::shared_ptr<LocalRun> run = m_localRuns.value(taskID);
    if (!run)
        return false;
    // The phase is read before it is overwritten, so the right drive is told to stop; a run still
    // preparing needs no drive call.
    const LocalRun::Phase phase = run->phase;
    run->phase = LocalRun::Phase::Ended;
    m_localRuns.remove(taskID);
    auto hub = cloudManager();
    const auto task = run->task;
    if (hub && phase == LocalRun::Phase::Downloading) {
        if (auto source = hub->getBindDrive(task->sourceDriveID)) {
            // Only items that have not reported an end yet are cancelled.
            for (const auto& item : run->downloads) {
                if (!run->downloadsEnded.contains(item.get()))
                    source->cancelDownloadItem(item);
            }
        }
    } else if (hub && phase == LocalRun::Phase::Uploading) {
        if (auto target = hub->getBindDrive(task->targetDriveID)) {
            for (const auto& item : run->uploads) {
                if (!run->uploadsEnded.contains(item.get()))
                    target->cancelUploadItem(item);
            }
        }
    }
    logInfo(QStringLiteral("local sync task cancelled"));
    // Removes the folder once now; the second pass below catches files written while the drives
    // finish stopping.
    removeWorkingFolder(*run);
    // The drives stop their connections on a later turn: sweep again after them.
    if (!run->workFolder.isEmpty() && run->workFolder == workingFolder(taskID)) {
        const QString folder = run->workFolder;
        Dispatch::dispatchMain([folder] { QDir(folder).removeRecursively(); });
    }
    return true;
}

void CLXOfflineTaskManager::removeWorkingFolder(LocalRun& run)
{
    // Deletes only when the folder equals the per-task path, so a changed or empty workFolder
    // never removes anything else.
    if (!run.workFolder.isEmpty() && run.workFolder == workingFolder(run.task->firstID))
        QDir(run.workFolder).removeRecursively();
}

// ---------------------------------------------------------------- uploads (main thread)

void CLXOfflineTaskManager::executeUploadTask(const std::shared_ptr<CLXOfflineTaskEntity>& task)
{
    if (!task)
        return;
    // A run that exists but is not downloading has already moved on, so this is a no-op. With no
    // run, the upload still goes ahead, just without tracking.
    std::shared_ptr<LocalRun> run = m_localRuns.value(task->firstID);
    if (run && run->phase != LocalRun::Phase::Downloading)
        return;
    auto hub = cloudManager();
    auto target = hub ? hub->getBindDrive(task->targetDriveID) : nullptr;
    if (!target)
        return;
    // A file that never arrived has nothing to upload (the task list takes those out too).
    DriveItemList uploads;
    // Only DownloadFailed items are left out, which includes the files whose target folder was
    // refused.
    for (const auto& item : task->retArray) {
        if (item->state() != TransferState::DownloadFailed)
            uploads.push_back(item);
    }
    // With nothing to upload, or no transfer interface on the target, the run ends with a download
    // error.
    if (uploads.empty() || !transfersOf(target)) {
        // Every download failed: nothing will ever upload.
        if (run)
            endLocalTask(run, QStringLiteral("task.download.error"), QStringLiteral("Transfer_Failed_NoItems"), {});
        return;
    }
    for (const auto& item : uploads) {
        // Whether the item is a folder is read from the downloaded local path on disk.
        const bool isFolder = QFileInfo(item->localPath()).isDir();
        // Items that got no upload ids in preparation, such as root files, go straight into the
        // target folder.
        if (item->uploadDocwsID().isEmpty() && task->targetItem)
            item->setUploadDocwsID(task->targetItem->docwsID());
        if (item->uploadParent().isEmpty() && task->targetItem)
            item->setUploadParent(task->targetItem->itemIDOrPath());
        item->setIsSync(true);
        if (auto row = std::dynamic_pointer_cast<CLXDriveModel>(item)) {
            row->setDriveID(task->targetDriveID);
            row->setDriveType(target->driveType());
        }
        // The upload name is the last component of the downloaded local path.
        item->setFileName(lastComponent(item->localPath()));
        item->setIsFolder(isFolder);
    }
    // The run records the uploads before they start, so their end reports are counted.
    if (run) {
        run->uploads = uploads;
        run->phase = LocalRun::Phase::Uploading;
    }
    transfersOf(target)->uploadItems(uploads);
}

// ---------------------------------------------------------------- item reports (main thread)

void CLXOfflineTaskManager::itemChanged(const std::shared_ptr<LocalRun>& run,
                                        const std::shared_ptr<DownLoadAndUploadItem>& item, const QString& keyPath,
                                        quint64 state)
{
    auto target = delegate();
    const auto transferState = static_cast<TransferState>(state);
    // Size changes become progress reports with code 0; true marks a download and false an upload.
    // Sizes reported in other states are ignored.
    if (keyPath == ItemKey::currentSize) {
        if (target && transferState == TransferState::Downloading)
            target->localTaskProgressSuccess(item, 0, true);
        else if (target && transferState == TransferState::Uploading)
            target->localTaskProgressSuccess(item, 0, false);
        return;
    }
    if (keyPath != ItemKey::state)
        return;
    switch (transferState) {
    case TransferState::Downloaded:
    // A finished download is reported with code 1 for success or 2 for failure; only failures are
    // tracked.
    case TransferState::DownloadFailed: {
        const bool ok = transferState == TransferState::Downloaded;
        if (target)
            target->localTaskProgressSuccess(item, ok ? 1 : 2, true);
        if (!ok)
            trackAfterReport(item, state);
        // Reports outside the download phase, or repeated reports for the same item, change
        // nothing.
        if (run->phase != LocalRun::Phase::Downloading || run->downloadsEnded.contains(item.get()))
            return;
        run->downloadsEnded.insert(item.get());
        run->downloadsSucceeded += ok ? 1 : 0;
        // The task fails only when every download has ended and none succeeded. With 3 downloads,
        // 2 failed and 1 done, it carries on.
        if (run->downloadsEnded.size() >= qsizetype(run->downloads.size()) && run->downloadsSucceeded == 0) {
            QVariantList failed;
            for (const auto& download : run->downloads)
                failed.append(QVariant::fromValue(download));
            endLocalTask(run, QStringLiteral("task.download.error"), QStringLiteral("Transfer_Failed_NoItems"),
                         failed);
        }
        return;
    }
    case TransferState::Uploaded:
    case TransferState::UploadFailed: {
        const bool ok = transferState == TransferState::Uploaded;
        if (target)
            target->localTaskProgressSuccess(item, ok ? 1 : 2, false);
        // Every upload result is tracked, whether it succeeded or failed.
        trackAfterReport(item, state);
        if (run->phase != LocalRun::Phase::Uploading || run->uploadsEnded.contains(item.get()))
            return;
        run->uploadsEnded.insert(item.get());
        // When the last upload ends, the run is closed without a failure status: the work folder
        // and the map entry are removed.
        if (run->uploadsEnded.size() >= qsizetype(run->uploads.size())) {
            // Every upload is over: the downloaded copies are no longer needed.
            run->phase = LocalRun::Phase::Ended;
            removeWorkingFolder(*run);
            m_localRuns.remove(run->task->firstID);
        }
        return;
    }
    default:
        return;
    }
}

// ---------------------------------------------------------------- analytics

void CLXOfflineTaskManager::trackStart(const CLXOfflineTaskEntity& task)
{
    // Sends the start event with value 0 and the label
    // "<sourceType>-<targetType>$$$<syncTypeName>---<task id>".
    const QVariantMap& info = task.taskTrackDict;
    UsageTracker::customDimension(QVariantMap{
        {QStringLiteral("chooseLanguage"), TempHelper::currentSelectionLanguage()},
        {QStringLiteral("driveType"), info.value(SyncTaskSettingsKey::targetType)},
    });
    const QString label = QStringLiteral("%1-%2$$$%3---%4")
                              .arg(info.value(SyncTaskSettingsKey::sourceType).toString(),
                                   info.value(SyncTaskSettingsKey::targetType).toString(), task.syncTypeName,
                                   task.firstID);
    UsageTracker::event(TrackerEventCategory::OnlineSync, TrackerEventAction::LabelPrefix, TrackerLabelKind::Text,
                        label, 0, UsageTracker::getCustomDictionary());
}

// Reads the delegate's last completed task, which need not be the item's own task, and goes on
// only when that task succeeded.
void CLXOfflineTaskManager::trackAfterReport(const std::shared_ptr<DownLoadAndUploadItem>& item, quint64 state)
{
    auto target = delegate();
    if (!target)
        return;
    const OfflineTaskEntityList completed = target->syncCompleteAryM();
    if (completed.empty() || !completed.back())
        return;
    const CLXOfflineTaskEntity& last = *completed.back();
    if (last.offLineStatusEnum != OfflineTaskStatus::Success)
        return;
    const QVariantMap& info = last.taskTrackDict;
    // A successful upload sends a summary event with value 1, or nothing when the task has no
    // tracking info.
    if (state == quint64(TransferState::Uploaded)) {
        if (info.isEmpty())
            return;
        UsageTracker::customDimension(QVariantMap{
            {QStringLiteral("chooseLanguage"), TempHelper::currentSelectionLanguage()},
            {QStringLiteral("driveType"), info.value(SyncTaskSettingsKey::targetType)},
        });
        // Duration in seconds, from the task's start and end times in milliseconds.
        const double seconds = last.taskTrackStart.msecsTo(last.taskTrackEnd) / 1000.0;
        const QString label =
            QStringLiteral("%1-%2$$$%3---Size:%4---Time:%5---SuccessCount:%6---TotalCount:%7---%8")
                .arg(info.value(SyncTaskSettingsKey::sourceType).toString(),
                     info.value(SyncTaskSettingsKey::targetType).toString(), last.syncTypeName,
                     byteCountText(last.totalSize), QString::asprintf("%2f", seconds),
                     QString::number(last.successCount), QString::number(last.totalCount), last.firstID);
        UsageTracker::event(TrackerEventCategory::OnlineSync, TrackerEventAction::LabelPrefix, TrackerLabelKind::Text,
                            label, 1, UsageTracker::getCustomDictionary());
        return;
    }
    // Any other state sends an error event carrying the item's sync error label, even when the
    // tracking info is empty.
    UsageTracker::customDimension(QVariantMap{
        {QStringLiteral("chooseLanguage"), TempHelper::currentSelectionLanguage()},
        {QStringLiteral("driveType"), info.value(SyncTaskSettingsKey::targetType)},
    });
    UsageTracker::event(TrackerEventCategory::OnlineSync, TrackerEventAction::SyncError, TrackerLabelKind::Failed,
                        item->syncErrorLabel(), 1, UsageTracker::getCustomDictionary());
}
