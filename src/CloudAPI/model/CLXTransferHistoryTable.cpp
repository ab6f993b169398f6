/*
 * Keeps the transfer history in an SQLite table named history, in a file named filehistory under
 * the current account's config folder. Rows record finished or failed downloads and uploads, and
 * readSqliteData loads them back into three lists: failed downloads, failed uploads and completed
 * transfers. There are two ways to write. The synchronous calls open the file, run their statement
 * and close it again. queueSaveItems and queueDelete instead copy a row's values on the main
 * thread into jobs for a serial Writer queue, which groups them by file, runs them in transactions
 * and posts new ids back through applyWritten. Every synchronous call flushes the queue first, so
 * queued writes always land before it.
 */
#include "CloudAPI/model/CLXTransferHistoryTable.h"

#include "core/LocalizedText.h"
#include "core/TempHelper.h"
#include "core/db/SqliteDatabase.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"

#include <QCoreApplication>
#include <QDir>

#include <cmath>
#include <deque>
#include <mutex>
#include <optional>

namespace {

// "if not exists" makes repeated creation harmless. AUTOINCREMENT ids start at 1 and are never
// reused, which is what lets 0 mean "no row".
const QString kCreateTable = QStringLiteral(
    "CREATE TABLE if not exists history (history_id INTEGER PRIMARY KEY AUTOINCREMENT,transfer_name TEXT,"
    "drive_type TEXT,transfer_exportPath TEXT,transfer_time INTEGER,transfer_size INTEGER,"
    "transfer_status INTEGER,transfer_isdown BOOLEAN,transfer_isfolder BOOLEAN,transfer_driveId TEXT,"
    "transfer_itemIDOrPath TEXT,transfer_docwsID TEXT,transfer_zone TEXT,transfer_parent TEXT)");
// Thirteen placeholders, filled in the order rowValues produces.
const QString kInsert = QStringLiteral(
    "insert into history (transfer_name,drive_type,transfer_exportPath,transfer_time,transfer_size,"
    "transfer_status,transfer_isdown,transfer_isfolder,transfer_driveId,transfer_itemIDOrPath,transfer_docwsID,"
    "transfer_zone,transfer_parent) values (?,?,?,?,?,?,?,?,?,?,?,?,?)");
// The same thirteen values, then history_id as the fourteenth; both runUpdate and Writer::runSave
// append it.
const QString kUpdate = QStringLiteral(
    "UPDATE history SET transfer_name = ?,drive_type = ?,transfer_exportPath = ?,transfer_time = ?,"
    "transfer_size = ?,transfer_status = ?,transfer_isdown = ?,transfer_isfolder = ?,transfer_driveId = ?,"
    "transfer_itemIDOrPath = ?,transfer_docwsID = ?,transfer_zone = ?,transfer_parent = ? WHERE history_id = ?");
const QString kDelete = QStringLiteral("DELETE FROM history WHERE history_id = ?");
// Used only to test whether a row with the id exists; the returned columns are ignored.
const QString kLookup = QStringLiteral("select *from history WHERE history_id = ?");
// Read on the same connection right after an insert, and its result is taken as the new row's id.
const QString kNewestId = QStringLiteral("select max(history_id) from history");
// Newest transfers first, which is the order the loaded lists keep.
const QString kRead = QStringLiteral("select *from history ORDER BY transfer_time DESC");

std::mutex g_providerLock;
// Guarded by g_providerLock and set through setCurrentEmailProvider.
std::function<QString()> g_emailProvider;

QString currentEmail()
{
    // The provider is copied under the lock and called after releasing it. That way the provider
    // may itself call setCurrentEmailProvider without blocking on this non-recursive mutex.
    std::function<QString()> provider;
    {
        std::lock_guard guard(g_providerLock);
        provider = g_emailProvider;
    }
    // A null QString when no provider has been set.
    return provider ? provider() : QString();
}

// The values of the insert and update statements, in their order.
QVariantList rowValues(const CLXDriveModel& item)
{
    // Two columns encode the state. Downloaded stores status 1 and isDown 1, DownloadFailed stores
    // 0 and 1, and Uploaded stores 1 and 0. Any other state stores 0 and 0, which itemFromRow
    // reads back as UploadFailed.
    int status = 0;
    int isDown = 0;
    switch (item.state()) {
    case TransferState::Downloaded:
        status = 1;
        isDown = 1;
        break;
    case TransferState::DownloadFailed:
        isDown = 1;
        break;
    case TransferState::Uploaded:
        status = 1;
        break;
    default:
        break;
    }
    // localPath goes to transfer_exportPath and completeInterval to transfer_time.
    return {item.fileName(), item.driveType(), item.localPath(), item.completeInterval(), item.fileSize(),
            status, isDown, item.isFolder() ? 1 : 0, item.driveID(), item.itemIDOrPath(), item.docwsID(),
            item.zone(), item.uploadParent()};
}

QString lowerExtension(const QString& fileName)
{
    // A leading dot does not count. For example, "Photo.JPG" gives "jpg", ".profile" (dot at 0)
    // gives "", "notes" (no dot, -1) gives "", and "a." gives "" because mid starts at the end.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot > 0 ? fileName.mid(dot + 1).toLower() : QString("");
}

std::shared_ptr<CLXDriveModel> itemFromRow(const SqliteResultSet& rs)
{
    auto item = std::make_shared<CLXDriveModel>();
    item->setFileHistoryID(rs.intForColumn(QStringLiteral("history_id")));
    // NULL text columns become empty strings, so loaded rows never carry null text.
    auto text = [&rs](const char* column) {
        const QString value = rs.stringForColumn(QString::fromLatin1(column));
        return value.isNull() ? QString("") : value;
    };
    item->setFileName(text("transfer_name"));
    item->setDriveType(text("drive_type"));
    item->setLocalPath(text("transfer_exportPath"));
    item->setDriveID(text("transfer_driveId"));
    item->setItemIDOrPath(text("transfer_itemIDOrPath"));
    item->setDocwsID(text("transfer_docwsID"));
    item->setZone(text("transfer_zone"));
    item->setUploadParent(text("transfer_parent"));
    // NULL numeric columns leave the row's defaults in place, 0 for time and size and the
    // constructor's folder flag.
    if (!rs.columnIsNull(QStringLiteral("transfer_time")))
        item->setCompleteInterval(rs.longLongIntForColumn(QStringLiteral("transfer_time")));
    if (!rs.columnIsNull(QStringLiteral("transfer_size")))
        item->setFileSize(rs.longLongIntForColumn(QStringLiteral("transfer_size")));
    if (!rs.columnIsNull(QStringLiteral("transfer_isfolder")))
        item->setIsFolder(rs.boolForColumn(QStringLiteral("transfer_isfolder")));

    // The two stored flags map back to the four states written by rowValues.
    const bool succeeded = rs.boolForColumn(QStringLiteral("transfer_status"));
    const bool isDown = rs.boolForColumn(QStringLiteral("transfer_isdown"));
    item->setIsDownLoad(isDown);
    if (isDown)
        item->setState(succeeded ? TransferState::Downloaded : TransferState::DownloadFailed);
    else
        item->setState(succeeded ? TransferState::Uploaded : TransferState::UploadFailed);

    // Folders get a localized label in place of an extension. Files get their lower-case
    // extension, which then picks the type code and both icons.
    FileTypeCode code;
    if (item->isFolder()) {
        code = FileTypeCode::Folder;
        item->setExtension(LocalizedText(QStringLiteral("FileType_Folder")));
    } else {
        item->setExtension(lowerExtension(item->fileName()));
        code = TempHelper::getFileFormatWithExtension(item->extension());
    }
    item->setFileTypeEnum(code);
    item->setIConimage(TempHelper::loadFileImage(code));
    item->setTransferImage(TempHelper::loadFileTransferImage(code));
    return item;
}

qint64 nowInSeconds()
{
    // Rounded down to whole seconds, so 1700000000.9 becomes 1700000000.
    return qint64(std::floor(Clock::secondsSince1970()));
}

} // namespace

// One queued write. The item's address only names it: the writer never touches the
// item, whose values were taken on the main thread.
struct CLXTransferHistoryTable::Job {
    // Forget jobs carry no database work; they only clear entries from the writer's assigned map.
    enum class Kind { Save, Delete, Forget };
    Kind kind = Kind::Save;
    // Given by enqueue in increasing order; the writer reports the last one it ran as
    // doneSequence.
    quint64 sequence = 0;
    // The database file in use when the job was queued, so changing accounts later does not
    // redirect it.
    QString path;
    const CLXDriveModel* key = nullptr;
    qint32 historyID = 0;                  // the item's id when queued
    QVariantList values;                   // Save: the row's values
    QList<const CLXDriveModel*> forgotten; // Forget: items whose ids have reached them
};

struct CLXTransferHistoryTable::Writer {
    // A serial queue, so runPending calls never overlap and jobs run in the order queued.
    std::shared_ptr<SerialQueue> queue = SerialQueue::create(QStringLiteral("historyWriterQueue"));

    std::mutex lock;
    std::deque<Job> pending;                            // guarded by lock
    // True while a runPending is queued and not yet started, so many enqueues share one run.
    bool scheduled = false;                             // guarded by lock
    // Appended by runPending and drained by applyWritten.
    QList<std::pair<const CLXDriveModel*, qint32>> ids; // guarded: new ids for the main thread
    quint64 doneSequence = 0;                           // guarded: the last job run

    // The queue's own: ids given to items that may not hold them yet.
    QHash<const CLXDriveModel*, qint32> assigned;

    void runPending();
    void runSave(SqliteDatabase& db, const Job& job, QList<std::pair<const CLXDriveModel*, qint32>>& newIds);
    // Prefers an id the writer assigned itself over the one the item had when queued. For example,
    // two quick saves of a new item: the first inserts row 7, and the second, queued with id 0,
    // finds 7 here and updates instead of inserting again.
    qint32 idOf(const Job& job) const { return assigned.value(job.key, job.historyID); }
};

// Runs every job queued so far: each run of jobs on one database file in one
// transaction, opened and closed around it.
void CLXTransferHistoryTable::Writer::runPending()
{
    std::deque<Job> jobs;
    {
        std::lock_guard guard(lock);
        // Taking the whole deque and clearing scheduled in one step means a job enqueued during
        // this run schedules a fresh run rather than being missed.
        jobs.swap(pending);
        scheduled = false;
    }
    QList<std::pair<const CLXDriveModel*, qint32>> newIds;
    quint64 last = 0;
    size_t begin = 0;
    // Splits the jobs into runs that share one file; Forget jobs join whatever run they fall in.
    // For example, paths A, A, Forget, B give the runs [A, A, Forget] and [B].
    while (begin < jobs.size()) {
        size_t end = begin;
        std::optional<QString> path;
        bool saves = false;
        for (; end < jobs.size(); ++end) {
            const Job& job = jobs[end];
            if (job.kind == Job::Kind::Forget)
                continue;
            if (path && *path != job.path)
                break;
            path = job.path;
            saves = saves || job.kind == Job::Kind::Save;
        }
        std::unique_ptr<SqliteDatabase> db;
        if (path) {
            db = std::make_unique<SqliteDatabase>(*path);
            // If the file cannot be opened, the run's saves and deletes are dropped, but its
            // Forget jobs still run and its sequences still count as done.
            if (!db->open())
                db.reset();
        }
        bool inTransaction = false;
        if (db) {
            // The table is created only when the run saves; a delete on a file without the table
            // just fails.
            if (saves)
                db->executeUpdate(kCreateTable);
            // If BEGIN fails, statements run one by one without a transaction and no COMMIT is
            // sent.
            inTransaction = db->executeUpdate(QStringLiteral("BEGIN"));
        }
        for (size_t i = begin; i < end; ++i) {
            const Job& job = jobs[i];
            // Jobs are in sequence order, so last ends as the highest sequence run.
            last = job.sequence;
            switch (job.kind) {
            case Job::Kind::Forget:
                for (const CLXDriveModel* key : job.forgotten)
                    assigned.remove(key);
                break;
            case Job::Kind::Save:
                if (db)
                    runSave(*db, job, newIds);
                break;
            case Job::Kind::Delete:
                // Id 0 means the item's save never inserted a row, so there is nothing to delete.
                if (db && idOf(job) != 0)
                    db->executeUpdate(kDelete, {idOf(job)});
                break;
            }
        }
        if (inTransaction)
            db->executeUpdate(QStringLiteral("COMMIT"));
        db.reset();
        begin = end;
    }
    {
        std::lock_guard guard(lock);
        // Appended, not replaced, because the main thread may not yet have taken the previous
        // batch.
        ids += newIds;
        doneSequence = std::max(doneSequence, last);
    }
    // applyWritten must run on the main thread, where m_inFlight lives.
    Dispatch::dispatchMain([] { CLXTransferHistoryTable::singleton().applyWritten(); });
}

void CLXTransferHistoryTable::Writer::runSave(SqliteDatabase& db, const Job& job,
                                              QList<std::pair<const CLXDriveModel*, qint32>>& newIds)
{
    const qint32 id = idOf(job);
    bool found = false;
    {
        // Id 0 or an unknown id finds no row and leads to an insert.
        auto rs = db.executeQuery(kLookup, {id});
        while (rs->next())
            found = true;
    }
    if (found) {
        QVariantList values = job.values;
        values.append(id);
        db.executeUpdate(kUpdate, values);
        return;
    }
    // On a failed insert nothing is recorded, so the item keeps id 0.
    if (!db.executeUpdate(kInsert, job.values))
        return;
    qint32 newId = 0;
    auto rs = db.executeQuery(kNewestId);
    while (rs->next())
        newId = rs->intForColumn(QStringLiteral("max(history_id)"));
    assigned.insert(job.key, newId);
    // Recorded twice: in assigned for later jobs on this queue, and in newIds for the main thread.
    newIds.append({job.key, newId});
}

CLXTransferHistoryTable& CLXTransferHistoryTable::singleton()
{
    static CLXTransferHistoryTable instance;
    return instance;
}

void CLXTransferHistoryTable::setCurrentEmailProvider(std::function<QString()> provider)
{
    std::lock_guard guard(g_providerLock);
    g_emailProvider = std::move(provider);
}

// The quit hook is connected only if an application object exists when the singleton is first
// used.
CLXTransferHistoryTable::CLXTransferHistoryTable() : m_writer(std::make_shared<Writer>())
{
    // Nothing queued is lost when the program ends.
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { singleton().flush(); });
}

void CLXTransferHistoryTable::enqueue(Job job, const std::shared_ptr<CLXDriveModel>& item)
{
    // Numbering runs on the caller's thread, which must be the main thread because m_inFlight is
    // unlocked.
    job.sequence = m_nextSequence++;
    if (item) {
        // Holding the item strongly until its jobs are done keeps its address from being reused by
        // a new item while the writer still uses it as a key. The stored sequence is the item's
        // latest job.
        auto& entry = m_inFlight[item.get()];
        entry.first = item;
        entry.second = job.sequence;
    }
    bool schedule = false;
    {
        std::lock_guard guard(m_writer->lock);
        m_writer->pending.push_back(std::move(job));
        // Only the enqueue that flips scheduled from false to true posts runPending.
        schedule = !std::exchange(m_writer->scheduled, true);
    }
    if (schedule)
        m_writer->queue->async([writer = m_writer] { writer->runPending(); });
}

void CLXTransferHistoryTable::applyWritten()
{
    QList<std::pair<const CLXDriveModel*, qint32>> ids;
    quint64 done = 0;
    {
        std::lock_guard guard(m_writer->lock);
        ids.swap(m_writer->ids);
        done = m_writer->doneSequence;
    }
    // Only items still in flight receive ids; the strong hold in m_inFlight guarantees the key
    // still names the same object.
    for (const auto& [key, id] : std::as_const(ids)) {
        const auto it = m_inFlight.constFind(key);
        if (it != m_inFlight.cend())
            it->first->setFileHistoryID(id);
    }
    // Items whose jobs have all run: they hold their ids now, and the writer may
    // forget them before any later job can name a new item at the same address.
    Job forget;
    forget.kind = Job::Kind::Forget;
    for (auto it = m_inFlight.begin(); it != m_inFlight.end();) {
        // done covers every job up to that sequence, so an item whose latest job is at or below it
        // has no work left.
        if (it->second <= done) {
            forget.forgotten.append(it.key());
            it = m_inFlight.erase(it);
        } else {
            ++it;
        }
    }
    if (!forget.forgotten.isEmpty())
        enqueue(std::move(forget), nullptr);
}

void CLXTransferHistoryTable::queueSaveItems(const QList<std::shared_ptr<CLXDriveModel>>& items)
{
    // One timestamp shared by every item in the batch.
    const qint64 now = nowInSeconds();
    for (const auto& item : items) {
        if (!item)
            continue;
        item->setCompleteInterval(now);
        Job job;
        job.kind = Job::Kind::Save;
        job.path = m_path;
        job.key = item.get();
        job.historyID = item->fileHistoryID();
        // Values are captured now, so later changes to the item do not reach this write.
        job.values = rowValues(*item);
        enqueue(std::move(job), item);
    }
}

void CLXTransferHistoryTable::queueDelete(const std::shared_ptr<CLXDriveModel>& item)
{
    // No id and no save on its way: the item has no row.
    if (!item || (item->fileHistoryID() == 0 && !m_inFlight.contains(item.get())))
        return;
    Job job;
    job.kind = Job::Kind::Delete;
    job.path = m_path;
    job.key = item.get();
    // Falls back to the id the writer assigned when this is 0 but a save is still in flight.
    job.historyID = item->fileHistoryID();
    enqueue(std::move(job), item);
}

void CLXTransferHistoryTable::flush()
{
    // An empty synchronous block on the serial queue returns only after every job queued before it
    // has run. applyWritten then hands out the resulting ids at once.
    m_writer->queue->sync([] {});
    applyWritten();
}

CLXTransferHistoryTable::~CLXTransferHistoryTable() = default;

bool CLXTransferHistoryTable::openDB()
{
    auto db = std::make_unique<SqliteDatabase>(m_path);
    // On failure m_db keeps its previous value; every caller shown returns without using it.
    if (!db->open())
        return false;
    m_db = std::move(db);
    return true;
}

void CLXTransferHistoryTable::closeDB()
{
    m_db.reset();
}

bool CLXTransferHistoryTable::runCreate()
{
    // Requires openDB to have succeeded first.
    return m_db->executeUpdate(kCreateTable);
}

bool CLXTransferHistoryTable::runInsert(CLXDriveModel& item)
{
    if (!m_db->executeUpdate(kInsert, rowValues(item)))
        return false;
    auto rs = m_db->executeQuery(kNewestId);
    // Writes the new id straight into the item; this path does not go through the queue.
    while (rs->next())
        item.setFileHistoryID(rs->intForColumn(QStringLiteral("max(history_id)")));
    return true;
}

bool CLXTransferHistoryTable::runUpdate(const CLXDriveModel& item)
{
    // The row is matched by the item's current fileHistoryID.
    QVariantList values = rowValues(item);
    values.append(item.fileHistoryID());
    return m_db->executeUpdate(kUpdate, values);
}

void CLXTransferHistoryTable::readSqliteData()
{
    // Flushed before the path changes, so pending jobs finish on the file they were queued for.
    flush();
    // Rebuilt from the provider's current email on every call.
    m_path = QDir(TempHelper::getPhotoSqliteConfigPath(currentEmail())).filePath(QStringLiteral("filehistory"));
    // The lists are cleared even if the file then fails to open, which leaves them empty.
    m_upLoadFailAryM.clear();
    m_downLoadFailAryM.clear();
    m_completeAryM.clear();
    if (!openDB())
        return;
    {
        auto rs = m_db->executeQuery(kRead);
        while (rs->next()) {
            std::shared_ptr<CLXDriveModel> item = itemFromRow(*rs);
            // Downloaded and Uploaded, and any other state, go to the completed list.
            switch (item->state()) {
            case TransferState::DownloadFailed:
                m_downLoadFailAryM.append(item);
                break;
            case TransferState::UploadFailed:
                m_upLoadFailAryM.append(item);
                break;
            default:
                m_completeAryM.append(item);
                break;
            }
        }
    }
    closeDB();
}

void CLXTransferHistoryTable::runSave(CLXDriveModel& item)
{
    // Timestamped here, the same as queued saves.
    item.setCompleteInterval(nowInSeconds());
    bool found = false;
    {
        auto rs = m_db->executeQuery(kLookup, {item.fileHistoryID()});
        while (rs->next())
            found = true;
    }
    // Id 0 or a missing row leads to an insert, which sets the item's id.
    if (found)
        runUpdate(item);
    else
        runInsert(item);
}

void CLXTransferHistoryTable::saveItemToSqlite(CLXDriveModel& item)
{
    flush();
    if (!openDB())
        return;
    runCreate();
    runSave(item);
    closeDB();
}

void CLXTransferHistoryTable::saveItemsToSqlite(const QList<std::shared_ptr<CLXDriveModel>>& items)
{
    flush();
    // An empty list returns before the file is touched.
    if (items.isEmpty() || !openDB())
        return;
    runCreate();
    // One transaction for the whole batch; a failed BEGIN runs each save on its own.
    const bool inTransaction = m_db->executeUpdate(QStringLiteral("BEGIN"));
    for (const auto& item : items) {
        if (item)
            runSave(*item);
    }
    if (inTransaction)
        m_db->executeUpdate(QStringLiteral("COMMIT"));
    closeDB();
}

bool CLXTransferHistoryTable::deleteSqlite(qint32 historyID)
{
    flush();
    if (!openDB())
        return false;
    // Returns the statement's success as the database reports it.
    const bool ok = m_db->executeUpdate(kDelete, {historyID});
    closeDB();
    return ok;
}

bool CLXTransferHistoryTable::insertData(CLXDriveModel& item)
{
    flush();
    if (!openDB())
        return false;
    // Inserts without creating the table; createSqliteTable or a save must have run first.
    const bool ok = runInsert(item);
    closeDB();
    return ok;
}

bool CLXTransferHistoryTable::updateSqlite(CLXDriveModel& item)
{
    flush();
    if (!openDB())
        return false;
    // Does not check that the row exists first.
    const bool ok = runUpdate(item);
    closeDB();
    return ok;
}

bool CLXTransferHistoryTable::createSqliteTable()
{
    flush();
    if (!openDB())
        return false;
    // Safe to repeat because of "if not exists".
    const bool ok = runCreate();
    closeDB();
    return ok;
}
