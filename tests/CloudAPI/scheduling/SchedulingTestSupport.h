/*
 * Builds a gtest fixture over the Dropbox emulator fixture that gives each test its own temporary
 * folder holding separate download and local subfolders, plus helpers that build drive-model rows
 * for cloud and local items, make and read file bytes, and wait on the event loop. SetUp runs the
 * base SetUp first, then creates the folders. The service and cloud objects are read by cloudItem,
 * downloadedPaths and TearDown. TearDown clears the transfer hold and the download write fault
 * before the base TearDown runs.
 */
#pragma once
// A Dropbox drive on the emulator with a fresh local folder: rows for cloud and
// local items as the screens hand them to the drive, and waits on the main loop.

#include "../../providers/dropbox/DropboxTestSupport.h"
#include "support/TestWait.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "CloudAPI/model/DownLoadAndUploadItem.h"
#include "CloudAPI/transfer/DownLoader.h"
#include "CloudAPI/transfer/DriveToDrive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

// Bytes in a mebibyte, so 5 * MiB is 5242880.
inline constexpr qint64 MiB = 1024 * 1024;

using ItemPtr = std::shared_ptr<DownLoadAndUploadItem>;

class TransferQueueTest : public DropboxTest {
protected:
    void SetUp() override
    {
        DropboxTest::SetUp();
        // temp makes its folder when the fixture is built, so a failed creation stops SetUp before
        // paths are built on it.
        ASSERT_TRUE(temp.isValid());
        downloadDir = temp.path() + "/downloads";
        localDir = temp.path() + "/local";
        // Both subfolders sit inside temp and go away with it when the fixture is destroyed.
        QDir().mkpath(downloadDir);
        QDir().mkpath(localDir);
    }
    void TearDown() override
    {
        if (service)
            service->holdTransfers(false);
        // Resets the download write fault hook so a fault one test installs does not reach the
        // next test.
        DownLoader::setWriteFaultForTesting({});
        DropboxTest::TearDown();
    }

    // A row of a cloud file or folder, as the file browser hands it over.
    std::shared_ptr<CLXDriveModel> cloudItem(const std::string& path, bool isFolder = false) const
    {
        auto item = std::make_shared<CLXDriveModel>();
        const QString text = QString::fromStdString(path);
        // The cloud path serves as the item's id; the file name is its last '/' segment, e.g.
        // "/a/b.txt" gives "b.txt".
        item->setItemIDOrPath(text);
        item->setFileName(text.section(u'/', -1));
        item->setIsFolder(isFolder);
        item->setDownloadPath(downloadDir);
        // The size is set only when the emulator has an entry at that path; otherwise the model
        // keeps its own value.
        if (const auto entry = service->entryAt(path))
            item->setFileSize(entry->size);
        return item;
    }

    // A row of a local file or folder to upload into `parent` ("0" for the root).
    static std::shared_ptr<CLXDriveModel> localItem(const QString& path, const QString& parent = "0",
                                                    bool isFolder = false)
    {
        auto item = std::make_shared<CLXDriveModel>();
        item->setLocalPath(path);
        item->setFileName(QFileInfo(path).fileName());
        item->setUploadParent(parent);
        item->setIsFolder(isFolder);
        return item;
    }

    static DriveItemList list(std::initializer_list<ItemPtr> items) { return DriveItemList(items); }

    static std::string randomBytes(size_t size, quint32 seed = 11)
    {
        // A fixed seed makes equal seed and size give identical bytes on every run, so uploads and
        // downloads can be compared byte for byte.
        QRandomGenerator generator(seed);
        std::string bytes(size, '\0');
        for (auto& c : bytes)
            c = char(generator.bounded(256));
        return bytes;
    }

    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        // A file that cannot be opened reads as an empty array, the same as an empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void writeFile(const QString& path, const std::string& bytes)
    {
        // Parent folders are made first, so nested paths such as "a/b/c.bin" can be written.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // ASSERT in a void helper returns only from this helper; the calling test keeps running
        // unless it checks for a fatal failure.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
    }

    // The size is passed explicitly, so embedded zero bytes from randomBytes are kept.
    static QByteArray bytesOf(const std::string& text) { return QByteArray(text.data(), qsizetype(text.size())); }

    static bool waitFor(const std::function<bool()>& condition, int ms = testWaitBoundMs())
    {
        // qWaitFor keeps processing events while it polls and returns false when the bound runs
        // out.
        return QTest::qWaitFor(condition, ms);
    }
    static bool waitForState(const ItemPtr& item, TransferState state, int ms = testWaitBoundMs())
    {
        return QTest::qWaitFor([&] { return item->state() == state; }, ms);
    }
    template <class Items>
    static int countInState(const Items& items, TransferState state)
    {
        return int(std::count_if(items.begin(), items.end(), [state](const auto& item) { return item->state() == state; }));
    }

    // The "path" of every download request, in arrival order.
    std::vector<QString> downloadedPaths() const
    {
        std::vector<QString> out;
        // Takes the "path" field from the JSON in each download request's dropbox-api-arg header.
        for (const auto& request : cloud.requestsTo(fakecloud::DropboxService::contentPath("2/files/download")))
            out.push_back(json(request.header("dropbox-api-arg")).value("path").toString());
        return out;
    }

    // Every file below a folder, as paths relative to it.
    static QStringList filesBelow(const QString& folder)
    {
        QStringList out;
        // Only files are listed, including hidden and system ones, so empty folders add nothing.
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(folder).relativeFilePath(it.next());
        // Sorting makes the result independent of the order in which the directory is walked.
        out.sort();
        return out;
    }

    QTemporaryDir temp;
    QString downloadDir;
    QString localDir;
};
