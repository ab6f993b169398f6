#include "core/db/CLXDriveImageSqltie.h"

#include "core/db/SqliteDatabase.h"
#include "platform/AppPaths.h"
#include "platform/Crypto.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

const QString kCreateTable = QStringLiteral(
    "create table if not exists \"main\".\"DriveImage\" (\"id\" integer primary key autoincrement not null, "
    "\"image_name\" text,\"file_id\" text,\"type\" text,\"create_time\" text,\"first_bytes_data\" BLOB);");
const QString kInsert = QStringLiteral(
    "insert into DriveImage (image_name,file_id,type,create_time,first_bytes_data) values (?,?,?,?,?)");
const QString kSelect = QStringLiteral("select *from DriveImage");
const QString kDelete = QStringLiteral("DELETE FROM DriveImage WHERE file_id = ?");

QString joinPath(const QString& folder, const QString& name)
{
    QString base = folder;
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    return base + u'/' + name;
}

} // namespace

CLXDriveImageSqltie::CLXDriveImageSqltie(const QString& driveFolder)
    : m_folder(driveFolder), m_path(joinPath(driveFolder, QStringLiteral("DriveImage")))
{
}

CLXDriveImageSqltie::~CLXDriveImageSqltie() = default;

SqliteDatabase* CLXDriveImageSqltie::threadDatabase() const
{
    std::lock_guard guard(m_handleLock);
    const auto it = m_handles.find(std::this_thread::get_id());
    return it == m_handles.end() ? nullptr : it->second.get();
}

bool CLXDriveImageSqltie::openDB()
{
    if (threadDatabase())
        return true;
    auto db = std::make_unique<SqliteDatabase>(m_path);
    if (!db->open())
        return false;
    std::lock_guard guard(m_handleLock);
    m_handles[std::this_thread::get_id()] = std::move(db);
    return true;
}

void CLXDriveImageSqltie::closeDB()
{
    std::unique_ptr<SqliteDatabase> db;
    {
        std::lock_guard guard(m_handleLock);
        const auto it = m_handles.find(std::this_thread::get_id());
        if (it == m_handles.end())
            return;
        db = std::move(it->second);
        m_handles.erase(it);
    }
}

bool CLXDriveImageSqltie::createAccountTable()
{
    SqliteDatabase* db = threadDatabase();
    return db && db->executeUpdate(kCreateTable);
}

void CLXDriveImageSqltie::insertData(const QString& imageName, const QString& fileID, const QString& type,
                                     const QString& createTime, const QByteArray& imageFirstBytes)
{
    insertRow(imageName, fileID, type, createTime, imageFirstBytes);
}

bool CLXDriveImageSqltie::insertRow(const QString& imageName, const QString& fileID, const QString& type,
                                    const QString& createTime, const QByteArray& imageFirstBytes)
{
    SqliteDatabase* db = threadDatabase();
    if (!db)
        return false;
    const QByteArray bytes = imageFirstBytes.isNull() ? QByteArray("") : imageFirstBytes;
    if (!db->executeUpdate(kInsert, {imageName, fileID, type, createTime, bytes}))
        return false;
    std::lock_guard guard(m_arrayLock);
    m_accountArray.append(CLXPhotoSqliteEntity{fileID, imageName, QByteArray(bytes.constData(), bytes.size())});
    return true;
}

void CLXDriveImageSqltie::selectAccountDatail()
{
    std::lock_guard guard(m_arrayLock);
    m_accountArray.clear();
    SqliteDatabase db(m_path);
    if (!db.open())
        return;
    auto rs = db.executeQuery(kSelect);
    while (rs->next()) {
        CLXPhotoSqliteEntity entity;
        if (!rs->columnIsNull(QStringLiteral("file_id")))
            entity.fileID = rs->stringForColumn(QStringLiteral("file_id"));
        entity.md5Name = rs->stringForColumn(QStringLiteral("image_name"));
        entity.firstBytesData = rs->dataForColumn(QStringLiteral("first_bytes_data"));
        m_accountArray.append(entity);
    }
}

void CLXDriveImageSqltie::deleteSqlite(const QString& fileID)
{
    SqliteDatabase db(m_path);
    if (!db.open())
        return;
    db.executeUpdate(kDelete, {fileID});
}

QList<CLXPhotoSqliteEntity> CLXDriveImageSqltie::accountArray() const
{
    std::lock_guard guard(m_arrayLock);
    return m_accountArray;
}

QString CLXDriveImageSqltie::sizeWord(int imageSizeEnum)
{
    switch (imageSizeEnum) {
    case 0:
        return QStringLiteral("small");
    case 1:
        return QStringLiteral("medium");
    case 2:
        return QStringLiteral("large");
    default:
        return QString("");
    }
}

QString CLXDriveImageSqltie::md5(const QString& text)
{
    return QString::fromLatin1(Crypto::md5(text.toUtf8()).toHex().toUpper());
}

QString CLXDriveImageSqltie::thumbnailCacheKey(const QString& itemIDOrPath, int imageSizeEnum)
{
    return itemIDOrPath + sizeWord(imageSizeEnum);
}

QString CLXDriveImageSqltie::thumbnailImageName(const QString& itemIDOrPath, int imageSizeEnum) const
{
    return md5(joinPath(m_folder, thumbnailCacheKey(itemIDOrPath, imageSizeEnum))) + sizeWord(imageSizeEnum);
}

QString CLXDriveImageSqltie::originalCacheKey(const QString& itemIDOrPath)
{
    return itemIDOrPath + QStringLiteral("original");
}

QString CLXDriveImageSqltie::originalImageName(const QString& itemIDOrPath) const
{
    return md5(joinPath(m_folder, itemIDOrPath)) + QStringLiteral("original");
}

QString CLXDriveImageSqltie::imageFilePath(const QString& imageName) const
{
    return joinPath(m_folder, AppPaths::safeComponent(imageName));
}

bool CLXDriveImageSqltie::storeImage(const QString& imageName, const QString& fileID, const QString& type,
                                     const QString& createTime, const QByteArray& image)
{
    if (image.size() > kRowBytes) {
        QDir().mkpath(m_folder);
        QSaveFile file(imageFilePath(imageName));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        const QByteArray rest = image.mid(kRowBytes);
        if (file.write(rest) != rest.size() || !file.commit())
            return false;
    }
    if (!openDB())
        return false;
    const bool stored = createAccountTable() && insertRow(imageName, fileID, type, createTime, rowBytesOf(image));
    closeDB();
    return stored;
}

std::optional<CLXPhotoSqliteEntity> CLXDriveImageSqltie::entityForFileID(const QString& fileID) const
{
    std::lock_guard guard(m_arrayLock);
    for (const CLXPhotoSqliteEntity& entity : m_accountArray) {
        if (entity.fileID == fileID)
            return entity;
    }
    return std::nullopt;
}

QByteArray CLXDriveImageSqltie::imageForFileID(const QString& fileID) const
{
    const std::optional<CLXPhotoSqliteEntity> entity = entityForFileID(fileID);
    if (!entity)
        return QByteArray();
    QByteArray image = entity->firstBytesData;
    QFile file(imageFilePath(entity->md5Name));
    if (file.open(QIODevice::ReadOnly))
        image.append(file.readAll());
    return image;
}
