#pragma once
// Index of one drive's thumbnail and preview-image cache: {drive folder}/"DriveImage".
// Each cached image is split: its first 32 bytes live in the index row and the rest
// in a file beside the database, so that neither part alone is a usable image.
// Stores and lookups may run on different threads; the row list has its own lock.

#include <QByteArray>
#include <QList>
#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class SqliteDatabase;

struct CLXPhotoSqliteEntity {
    QString fileID;           // cache key
    QString md5Name;          // name of the file holding the bytes after the first 32
    QByteArray firstBytesData;
};

class CLXDriveImageSqltie {
public:
    // Bytes of an image kept in its index row.
    static constexpr qsizetype kRowBytes = 32;

    explicit CLXDriveImageSqltie(const QString& driveFolder);
    ~CLXDriveImageSqltie();
    CLXDriveImageSqltie(const CLXDriveImageSqltie&) = delete;
    CLXDriveImageSqltie& operator=(const CLXDriveImageSqltie&) = delete;

    const QString& driveFolder() const { return m_folder; }
    const QString& databasePath() const { return m_path; }

    // The caller brackets createAccountTable and insertData with these. The handle
    // belongs to the calling thread, so stores on several threads do not meet.
    bool openDB();
    void closeDB();
    bool createAccountTable();
    // Inserts a row on this thread's open database; only a row that was stored is
    // appended to accountArray.
    void insertData(const QString& imageName, const QString& fileID, const QString& type,
                    const QString& createTime, const QByteArray& imageFirstBytes);
    // Opens, refills accountArray with every row, closes.
    void selectAccountDatail();
    // Opens, deletes the rows of the cache key, closes.
    void deleteSqlite(const QString& fileID);

    // A snapshot of the rows, taken under the list's lock.
    QList<CLXPhotoSqliteEntity> accountArray() const;
    // For callers that search the list and act on the result as one step.
    std::recursive_mutex& accountArrayLock() const { return m_arrayLock; }

    // Cache keys and file names. The size word is "small", "medium" or "large" for
    // 0, 1, 2 and empty otherwise; "original" marks the full-size preview image.
    static QString sizeWord(int imageSizeEnum);
    static QString md5(const QString& text); // 32 upper-case hexadecimal digits
    static QString thumbnailCacheKey(const QString& itemIDOrPath, int imageSizeEnum);
    QString thumbnailImageName(const QString& itemIDOrPath, int imageSizeEnum) const;
    static QString originalCacheKey(const QString& itemIDOrPath);
    QString originalImageName(const QString& itemIDOrPath) const;

    // {drive folder}/{image name}; the name is made one safe path component first.
    QString imageFilePath(const QString& imageName) const;
    static QByteArray rowBytesOf(const QByteArray& image) { return image.left(kRowBytes); }

    // Writes the bytes after the first 32 atomically to the image file, then opens,
    // creates the table, inserts the row and closes. False when nothing was stored
    // (a row whose file could not be written would rebuild a broken image forever).
    bool storeImage(const QString& imageName, const QString& fileID, const QString& type,
                    const QString& createTime, const QByteArray& image);
    // The first row of the key, in read order and then in order of insertion.
    std::optional<CLXPhotoSqliteEntity> entityForFileID(const QString& fileID) const;
    // The row's bytes followed by the whole image file when it exists; empty when the
    // key is not cached.
    QByteArray imageForFileID(const QString& fileID) const;

private:
    SqliteDatabase* threadDatabase() const;
    bool insertRow(const QString& imageName, const QString& fileID, const QString& type,
                   const QString& createTime, const QByteArray& imageFirstBytes);

    QString m_folder;
    QString m_path;
    mutable std::recursive_mutex m_arrayLock;
    QList<CLXPhotoSqliteEntity> m_accountArray;
    mutable std::mutex m_handleLock;
    std::map<std::thread::id, std::unique_ptr<SqliteDatabase>> m_handles;
};
