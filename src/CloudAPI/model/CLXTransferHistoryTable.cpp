#include "CloudAPI/model/CLXTransferHistoryTable.h"

#include "core/LocalizedText.h"
#include "core/TempHelper.h"
#include "core/db/SqliteDatabase.h"
#include "platform/Clock.h"

#include <QDir>

#include <cmath>
#include <mutex>

namespace {

const QString kCreateTable = QStringLiteral(
    "CREATE TABLE if not exists history (history_id INTEGER PRIMARY KEY AUTOINCREMENT,transfer_name TEXT,"
    "drive_type TEXT,transfer_exportPath TEXT,transfer_time INTEGER,transfer_size INTEGER,"
    "transfer_status INTEGER,transfer_isdown BOOLEAN,transfer_isfolder BOOLEAN,transfer_driveId TEXT,"
    "transfer_itemIDOrPath TEXT,transfer_docwsID TEXT,transfer_zone TEXT,transfer_parent TEXT)");
const QString kInsert = QStringLiteral(
    "insert into history (transfer_name,drive_type,transfer_exportPath,transfer_time,transfer_size,"
    "transfer_status,transfer_isdown,transfer_isfolder,transfer_driveId,transfer_itemIDOrPath,transfer_docwsID,"
    "transfer_zone,transfer_parent) values (?,?,?,?,?,?,?,?,?,?,?,?,?)");
const QString kUpdate = QStringLiteral(
    "UPDATE history SET transfer_name = ?,drive_type = ?,transfer_exportPath = ?,transfer_time = ?,"
    "transfer_size = ?,transfer_status = ?,transfer_isdown = ?,transfer_isfolder = ?,transfer_driveId = ?,"
    "transfer_itemIDOrPath = ?,transfer_docwsID = ?,transfer_zone = ?,transfer_parent = ? WHERE history_id = ?");
const QString kDelete = QStringLiteral("DELETE FROM history WHERE history_id = ?");
const QString kLookup = QStringLiteral("select *from history WHERE history_id = ?");
const QString kNewestId = QStringLiteral("select max(history_id) from history");
const QString kRead = QStringLiteral("select *from history ORDER BY transfer_time DESC");

std::mutex g_providerLock;
std::function<QString()> g_emailProvider;

QString currentEmail()
{
    std::function<QString()> provider;
    {
        std::lock_guard guard(g_providerLock);
        provider = g_emailProvider;
    }
    return provider ? provider() : QString();
}

// The values of the insert and update statements, in their order.
QVariantList rowValues(const CLXDriveModel& item)
{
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
    return {item.fileName(), item.driveType(), item.localPath(), item.completeInterval(), item.fileSize(),
            status, isDown, item.isFolder() ? 1 : 0, item.driveID(), item.itemIDOrPath(), item.docwsID(),
            item.zone(), item.uploadParent()};
}

QString lowerExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot > 0 ? fileName.mid(dot + 1).toLower() : QString("");
}

std::shared_ptr<CLXDriveModel> itemFromRow(const SqliteResultSet& rs)
{
    auto item = std::make_shared<CLXDriveModel>();
    item->setFileHistoryID(rs.intForColumn(QStringLiteral("history_id")));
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
    if (!rs.columnIsNull(QStringLiteral("transfer_time")))
        item->setCompleteInterval(rs.longLongIntForColumn(QStringLiteral("transfer_time")));
    if (!rs.columnIsNull(QStringLiteral("transfer_size")))
        item->setFileSize(rs.longLongIntForColumn(QStringLiteral("transfer_size")));
    if (!rs.columnIsNull(QStringLiteral("transfer_isfolder")))
        item->setIsFolder(rs.boolForColumn(QStringLiteral("transfer_isfolder")));

    const bool succeeded = rs.boolForColumn(QStringLiteral("transfer_status"));
    const bool isDown = rs.boolForColumn(QStringLiteral("transfer_isdown"));
    item->setIsDownLoad(isDown);
    if (isDown)
        item->setState(succeeded ? TransferState::Downloaded : TransferState::DownloadFailed);
    else
        item->setState(succeeded ? TransferState::Uploaded : TransferState::UploadFailed);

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

} // namespace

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

CLXTransferHistoryTable::CLXTransferHistoryTable() = default;

CLXTransferHistoryTable::~CLXTransferHistoryTable() = default;

bool CLXTransferHistoryTable::openDB()
{
    auto db = std::make_unique<SqliteDatabase>(m_path);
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
    return m_db->executeUpdate(kCreateTable);
}

bool CLXTransferHistoryTable::runInsert(CLXDriveModel& item)
{
    if (!m_db->executeUpdate(kInsert, rowValues(item)))
        return false;
    auto rs = m_db->executeQuery(kNewestId);
    while (rs->next())
        item.setFileHistoryID(rs->intForColumn(QStringLiteral("max(history_id)")));
    return true;
}

bool CLXTransferHistoryTable::runUpdate(const CLXDriveModel& item)
{
    QVariantList values = rowValues(item);
    values.append(item.fileHistoryID());
    return m_db->executeUpdate(kUpdate, values);
}

void CLXTransferHistoryTable::readSqliteData()
{
    m_path = QDir(TempHelper::getPhotoSqliteConfigPath(currentEmail())).filePath(QStringLiteral("filehistory"));
    m_upLoadFailAryM.clear();
    m_downLoadFailAryM.clear();
    m_completeAryM.clear();
    if (!openDB())
        return;
    {
        auto rs = m_db->executeQuery(kRead);
        while (rs->next()) {
            std::shared_ptr<CLXDriveModel> item = itemFromRow(*rs);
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
    item.setCompleteInterval(qint64(std::floor(Clock::secondsSince1970())));
    bool found = false;
    {
        auto rs = m_db->executeQuery(kLookup, {item.fileHistoryID()});
        while (rs->next())
            found = true;
    }
    if (found)
        runUpdate(item);
    else
        runInsert(item);
}

void CLXTransferHistoryTable::saveItemToSqlite(CLXDriveModel& item)
{
    if (!openDB())
        return;
    runCreate();
    runSave(item);
    closeDB();
}

void CLXTransferHistoryTable::saveItemsToSqlite(const QList<std::shared_ptr<CLXDriveModel>>& items)
{
    if (items.isEmpty() || !openDB())
        return;
    runCreate();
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
    if (!openDB())
        return false;
    const bool ok = m_db->executeUpdate(kDelete, {historyID});
    closeDB();
    return ok;
}

bool CLXTransferHistoryTable::insertData(CLXDriveModel& item)
{
    if (!openDB())
        return false;
    const bool ok = runInsert(item);
    closeDB();
    return ok;
}

bool CLXTransferHistoryTable::updateSqlite(CLXDriveModel& item)
{
    if (!openDB())
        return false;
    const bool ok = runUpdate(item);
    closeDB();
    return ok;
}

bool CLXTransferHistoryTable::createSqliteTable()
{
    if (!openDB())
        return false;
    const bool ok = runCreate();
    closeDB();
    return ok;
}
