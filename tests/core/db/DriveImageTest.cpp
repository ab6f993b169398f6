#include "core/TempHelper.h"
#include "core/db/CLXDriveImageSqltie.h"
#include "core/db/SqliteDatabase.h"
#include "platform/Crypto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

QByteArray imageOf(int size)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(char(i * 7 + 1));
    return bytes;
}

int fileCount(const QString& folder)
{
    return int(QDir(folder).entryList(QDir::Files).size());
}

} // namespace

TEST(CLXDriveImageSqltie, SplitsAtThirtyTwoBytes)
{
    const QString folder = TempHelper::getPhotoSqliteConfigPath("drive-1");
    CLXDriveImageSqltie cache(folder);
    EXPECT_EQ(cache.databasePath(), folder + "/DriveImage");

    const QByteArray big = imageOf(33);
    const QString bigName = cache.thumbnailImageName("P33", 1);
    ASSERT_TRUE(cache.storeImage(bigName, CLXDriveImageSqltie::thumbnailCacheKey("P33", 1), "png", "2020", big));
    QFile bigFile(cache.imageFilePath(bigName));
    ASSERT_TRUE(bigFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(bigFile.readAll(), big.mid(32));

    const QByteArray small = imageOf(32);
    const QString smallName = cache.thumbnailImageName("P32", 1);
    ASSERT_TRUE(cache.storeImage(smallName, "P32medium", "png", "2020", small));
    EXPECT_FALSE(QFileInfo::exists(cache.imageFilePath(smallName)));

    // The index holds the first bytes; read back afresh from disk.
    CLXDriveImageSqltie reread(folder);
    reread.selectAccountDatail();
    const auto rows = reread.accountArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].fileID, "P33medium");
    EXPECT_EQ(rows[0].md5Name, bigName);
    EXPECT_EQ(rows[0].firstBytesData, big.left(32));
    EXPECT_EQ(rows[1].firstBytesData, small);
    EXPECT_EQ(reread.imageForFileID("P33medium"), big);
    EXPECT_EQ(reread.imageForFileID("P32medium"), small);
    EXPECT_TRUE(reread.imageForFileID("unknown").isEmpty());

    // A deleted image file leaves only the row's bytes.
    ASSERT_TRUE(QFile::remove(cache.imageFilePath(bigName)));
    EXPECT_EQ(reread.imageForFileID("P33medium"), big.left(32));
}

TEST(CLXDriveImageSqltie, KeysAndNamesPerSize)
{
    const QString folder = TempHelper::getPhotoSqliteConfigPath("drive-2");
    CLXDriveImageSqltie cache(folder);
    EXPECT_EQ(CLXDriveImageSqltie::sizeWord(0), "small");
    EXPECT_EQ(CLXDriveImageSqltie::sizeWord(1), "medium");
    EXPECT_EQ(CLXDriveImageSqltie::sizeWord(2), "large");
    EXPECT_EQ(CLXDriveImageSqltie::sizeWord(7), "");

    const QString expected =
        QString::fromLatin1(Crypto::md5((folder + "/Pmedium").toUtf8()).toHex().toUpper()) + "medium";
    EXPECT_EQ(cache.thumbnailImageName("P", 1), expected);
    EXPECT_EQ(CLXDriveImageSqltie::originalCacheKey("P"), "Poriginal");
    EXPECT_EQ(cache.originalImageName("P"),
              QString::fromLatin1(Crypto::md5((folder + "/P").toUtf8()).toHex().toUpper()) + "original");

    for (int size : {0, 1}) {
        ASSERT_TRUE(cache.storeImage(cache.thumbnailImageName("P", size),
                                     CLXDriveImageSqltie::thumbnailCacheKey("P", size), "jpg", "", imageOf(40)));
    }
    const auto rows = cache.accountArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].fileID, "Psmall");
    EXPECT_EQ(rows[1].fileID, "Pmedium");
    EXPECT_TRUE(rows[0].md5Name.endsWith("small"));
    EXPECT_TRUE(rows[1].md5Name.endsWith("medium"));
    EXPECT_EQ(rows[0].md5Name.size(), 32 + 5);
    EXPECT_TRUE(QFileInfo::exists(folder + "/" + rows[0].md5Name));
    EXPECT_TRUE(QFileInfo::exists(folder + "/" + rows[1].md5Name));
}

TEST(CLXDriveImageSqltie, NoDatabaseReadsEmptyAndFirstStoreCreatesIt)
{
    const QString folder = TempHelper::getPhotoSqliteConfigPath("drive-3");
    CLXDriveImageSqltie cache(folder);
    cache.selectAccountDatail();
    EXPECT_TRUE(cache.accountArray().isEmpty());

    ASSERT_TRUE(cache.openDB());
    ASSERT_TRUE(cache.createAccountTable());
    cache.insertData("name", "key", "png", "created", QByteArray("abc"));
    cache.closeDB();
    ASSERT_EQ(cache.accountArray().size(), 1);

    // Without an open database nothing is stored or listed.
    cache.insertData("name2", "key2", "png", "created", QByteArray("abc"));
    EXPECT_EQ(cache.accountArray().size(), 1);

    CLXDriveImageSqltie reread(folder);
    reread.selectAccountDatail();
    ASSERT_EQ(reread.accountArray().size(), 1);
    EXPECT_EQ(reread.accountArray()[0].firstBytesData, QByteArray("abc"));

    // Repeated keys keep both rows; lookups take the first.
    ASSERT_TRUE(reread.storeImage("other", "key", "png", "", QByteArray("xyz")));
    EXPECT_EQ(reread.entityForFileID("key")->md5Name, "name");
    reread.deleteSqlite("key");
    reread.selectAccountDatail();
    EXPECT_TRUE(reread.accountArray().isEmpty());
}

TEST(CLXDriveImageSqltie, ImageFilesNeverLeaveTheDriveFolder)
{
    const QString folder = TempHelper::getPhotoSqliteConfigPath("drive-4");
    const QString parent = QFileInfo(folder).absolutePath();
    const int parentFiles = fileCount(parent);
    CLXDriveImageSqltie cache(folder);

    for (const QString& name : {QString("../escape"), QString(".."), QString("a/b"), QString("")}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = cache.imageFilePath(name);
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(folder).absoluteFilePath());
        ASSERT_TRUE(cache.storeImage(name, "k" + name, "png", "", imageOf(40)));
        EXPECT_EQ(cache.imageForFileID("k" + name), imageOf(40));
    }
    EXPECT_EQ(fileCount(parent), parentFiles);

    // A hostile name that reached the index is confined the same way on read.
    {
        SqliteDatabase db(cache.databasePath());
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(db.executeUpdate("insert into DriveImage (image_name,file_id,first_bytes_data) values (?,?,?)",
                                     {"../../secret", "evil", QByteArray("12")}));
    }
    QFile outside(parent + "/secret");
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("leak");
    outside.close();
    cache.selectAccountDatail();
    EXPECT_EQ(cache.imageForFileID("evil"), QByteArray("12"));
}

TEST(CLXDriveImageSqltie, UnwritableImageFileStoresNoRow)
{
    const QString folder = TempHelper::getPhotoSqliteConfigPath("drive-5");
    CLXDriveImageSqltie cache(folder);
    const QString name = cache.thumbnailImageName("P", 2);
    ASSERT_TRUE(QDir().mkpath(cache.imageFilePath(name))); // a folder sits where the file goes
    EXPECT_FALSE(cache.storeImage(name, "Plarge", "png", "", imageOf(100)));
    EXPECT_FALSE(cache.entityForFileID("Plarge"));
}

TEST(CLXDriveImageSqltie, ConcurrentStoresAllLand)
{
    const QString folder = TempHelper::getPhotoSqliteConfigPath("drive-6");
    CLXDriveImageSqltie cache(folder);
    constexpr int kThreads = 4;
    constexpr int kEach = 10;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&cache, t] {
            for (int i = 0; i < kEach; ++i) {
                const QString id = QString("id-%1-%2").arg(t).arg(i);
                cache.storeImage(cache.thumbnailImageName(id, 1), id + "medium", "png", "", imageOf(40 + i));
                (void)cache.entityForFileID(id + "medium");
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(cache.accountArray().size(), kThreads * kEach);

    CLXDriveImageSqltie reread(folder);
    reread.selectAccountDatail();
    ASSERT_EQ(reread.accountArray().size(), kThreads * kEach);
    EXPECT_EQ(reread.imageForFileID("id-3-9medium"), imageOf(49));
}
