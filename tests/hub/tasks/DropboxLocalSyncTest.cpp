// Local sync tasks between two real Dropbox drives on the emulator: the listings,
// folder creations, downloads and upload sessions all go through the provider's own
// requests, each drive with its own token.

#include "LocalSyncTestSupport.h"
#include "providers/dropbox/Dropbox.h"
#include "emulator/DropboxService.h"
#include "support/TestBytes.h"


using namespace tasktest;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// Both drives are linked to accounts on one emulated Dropbox: each has its own token,
// the source's files live under "/Source", the target folder is "/Dest".
struct DropboxPair : LocalTaskRunner, EmulatedCloud {
    DropboxPair()
    {
        dropbox = fakecloud::DropboxService::install(cloud);
        source = linked("src", kSourceToken);
        target = linked("dst", kTargetToken);
        hub->drives["src"] = source;
        hub->drives["dst"] = target;
    }

    std::shared_ptr<Dropbox> linked(const QString& driveID, const char* token)
    {
        dropbox->addAccessToken(token);
        auto drive = std::make_shared<Dropbox>();
        drive->setUserLoginToken("account-token");
        drive->setDriveID(driveID);
        drive->setAccessToken(token);
        drive->setExpirationDate(QDateTime::currentDateTimeUtc().addSecs(3600));
        return drive;
    }

    // A row of the file browser for a Dropbox path.
    std::shared_ptr<CLXDriveModel> row(const QString& driveID, const QString& path, bool isFolder) const
    {
        auto item = std::make_shared<CLXDriveModel>();
        item->setItemIDOrPath(path);
        item->setFilePath(path);
        item->setFileName(path.section(u'/', -1));
        item->setIsFolder(isFolder);
        item->setDriveID(driveID);
        item->setDriveType("dropbox");
        if (const auto entry = dropbox->entryAt(path.toStdString()))
            item->setFileSize(entry->size);
        return item;
    }

    std::string contentAt(const std::string& path) const { return dropbox->fileContent(path).value_or("<missing>"); }

    // The bearer tokens the requests to a content route carried.
    std::set<std::string> tokensTo(const std::string& route) const
    {
        std::set<std::string> tokens;
        for (const auto& request : cloud.requestsTo(fakecloud::DropboxService::contentPath(route)))
            tokens.insert(request.header("authorization"));
        return tokens;
    }

    static constexpr const char* kSourceToken = "token-source";
    static constexpr const char* kTargetToken = "token-target";
    std::shared_ptr<fakecloud::DropboxService> dropbox;
    std::shared_ptr<Dropbox> source;
    std::shared_ptr<Dropbox> target;
};

} // namespace

TEST(DropboxLocalSyncTask, RenameModeCopiesAFolderTreeByteForByte)
{
    DropboxPair f;
    const std::string big = randomBytes(size_t(12 * MiB + 321), 3);  // two upload-session chunks
    const std::string photo = randomBytes(300000, 4);
    const std::string text = "c.txt contents";
    f.dropbox->addFileWithContent("/Source/Photos/a.jpg", photo);
    f.dropbox->addFileWithContent("/Source/Photos/big.bin", big);
    f.dropbox->addFileWithContent("/Source/Photos/Sub/c.txt", text);
    f.dropbox->addFileWithContent("/Dest/Photos/a.jpg", "the copy already on the target");

    f.start("1", {f.row("src", "/Source/Photos", true)}, f.row("dst", "/Dest", true));
    ASSERT_TRUE(f.waitForEnd(60000));
    EXPECT_TRUE(f.list->errors.empty());
    ASSERT_TRUE(f.task);
    EXPECT_EQ(f.task->sourceDriveService, "dropbox");
    EXPECT_EQ(f.task->totalCount, 3);
    EXPECT_EQ(f.task->totalSize, qint64(big.size() + photo.size() + text.size()));
    EXPECT_EQ(f.list->count(1, true), 3);
    EXPECT_EQ(f.list->count(1, false), 3);
    EXPECT_EQ(f.task->offLineStatusEnum, OfflineTaskStatus::Success);

    // The existing a.jpg is kept and the new copy numbered; Sub was made on the target.
    EXPECT_EQ(f.contentAt("/Dest/Photos/a.jpg"), "the copy already on the target");
    EXPECT_EQ(f.contentAt("/Dest/Photos/a(1).jpg"), photo);
    EXPECT_EQ(f.contentAt("/Dest/Photos/big.bin"), big);
    EXPECT_EQ(f.contentAt("/Dest/Photos/Sub/c.txt"), text);
    EXPECT_EQ(f.dropbox->children("/Dest/Photos").size(), 4u);
    // The source is untouched.
    EXPECT_EQ(f.dropbox->children("/Source/Photos").size(), 3u);
    EXPECT_EQ(f.contentAt("/Source/Photos/a.jpg"), photo);

    // Each half went through its own drive.
    EXPECT_EQ(f.tokensTo("2/files/download"), std::set<std::string>{"Bearer token-source"});
    EXPECT_EQ(f.tokensTo("2/files/upload_session/start"), std::set<std::string>{"Bearer token-target"});
    EXPECT_EQ(f.tokensTo("2/files/upload_session/finish"), std::set<std::string>{"Bearer token-target"});
    EXPECT_EQ(f.dropbox->openSessionCount(), 0u);
    EXPECT_FALSE(QFileInfo::exists(CLXOfflineTaskManager::workingFolder(f.task->firstID)));
}

TEST(DropboxLocalSyncTask, BackupModeWritesIntoAFreshFolderAndSkipModeSkips)
{
    struct Case {
        QString syncType;
        std::string expectedPath;  // where the new file lands, "" when nowhere
    };
    for (const Case& c : {Case{"0", ""}, Case{"2", "backup"}}) {
        SCOPED_TRACE(c.syncType.toStdString());
        DropboxPair f;
        const std::string photo = randomBytes(150000, 9);
        f.dropbox->addFileWithContent("/Source/Photos/a.jpg", photo);
        f.dropbox->addFileWithContent("/Source/Photos/b.jpg", "b");
        f.dropbox->addFileWithContent("/Dest/Photos/a.jpg", "old a");
        f.dropbox->addFileWithContent("/Dest/Photos/b.jpg", "old b");

        f.start(c.syncType, {f.row("src", "/Source/Photos", true)}, f.row("dst", "/Dest", true));
        ASSERT_TRUE(f.waitForEnd());
        ASSERT_TRUE(f.task);
        // The old copies are never touched.
        EXPECT_EQ(f.contentAt("/Dest/Photos/a.jpg"), "old a");
        EXPECT_EQ(f.contentAt("/Dest/Photos/b.jpg"), "old b");
        if (c.expectedPath.empty()) {
            // Everything is already there: nothing to send, and the task says so.
            ASSERT_EQ(f.list->errors.size(), 1u);
            EXPECT_EQ(f.task->errorCode, "task.file.zero");
            EXPECT_TRUE(f.cloud.requestsTo(fakecloud::DropboxService::contentPath("2/files/download")).empty());
        } else {
            EXPECT_TRUE(f.list->errors.empty());
            const std::string backup = "/Dest/dropbox_" + f.task->firstID.toStdString();
            EXPECT_EQ(f.contentAt(backup + "/Photos/a.jpg"), photo);
            EXPECT_EQ(f.contentAt(backup + "/Photos/b.jpg"), "b");
        }
    }
}
