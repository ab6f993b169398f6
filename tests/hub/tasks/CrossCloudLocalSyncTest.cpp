// A local sync task between two providers' own drives: a Dropbox folder copied into a
// Google Drive folder on this computer, bytes and folder shape kept, and a listing that
// fails on either side failing the task before anything moves.

#include "LocalSyncTestSupport.h"
#include "core/LocalizedText.h"
#include "emulator/DropboxService.h"
#include "emulator/GoogleDriveService.h"
#include "providers/dropbox/Dropbox.h"
#include "providers/google/GoogleDrive.h"

using namespace tasktest;

namespace {

struct DropboxToGoogle : LocalTaskRunner, EmulatedCloud {
    DropboxToGoogle()
    {
        dropbox = fakecloud::DropboxService::install(cloud);
        google = fakecloud::GoogleDriveService::install(cloud);
        dropbox->addAccessToken("token-source");
        google->addAccessToken("token-target");
        hub->drives["src"] = linkedDrive<Dropbox>("src", "token-source");
        hub->drives["dst"] = linkedDrive<GoogleDrive>("dst", "token-target");
    }

    // Rows as the file browser maps them: Dropbox items by id with their path, Google
    // items by id.
    std::shared_ptr<CLXDriveModel> sourceRow(const std::string& path) const
    {
        return dropboxRow(*dropbox, "src", hub->drives["src"]->driveType(), path, true);
    }
    std::shared_ptr<CLXDriveModel> targetRow(const std::string& path) const
    {
        const auto entry = google->entryAt(path);
        EXPECT_TRUE(entry);
        auto item = std::make_shared<CLXDriveModel>();
        item->setItemIDOrPath(QString::fromStdString(entry ? entry->id : std::string()));
        item->setFileName(QString::fromStdString(path).section(u'/', -1));
        item->setIsFolder(true);
        item->setDriveID("dst");
        item->setDriveType(hub->drives["dst"]->driveType());
        return item;
    }
    std::string googleBytes(const std::string& path) const
    {
        const auto entry = google->entryAt(path);
        return entry ? google->fileContent(entry->id).value_or(std::string()) : std::string("<missing>");
    }

    std::shared_ptr<fakecloud::DropboxService> dropbox;
    std::shared_ptr<fakecloud::GoogleDriveService> google;
};

} // namespace

TEST(CrossCloudLocalSyncTask, ADropboxFolderArrivesInGoogleDriveByteForByte)
{
    // Skip mode writes into the target folder; backup mode into a fresh folder there.
    for (const QString& syncType : {QString("0"), QString("2")}) {
        SCOPED_TRACE(syncType.toStdString());
        DropboxToGoogle f;
        f.dropbox->addFileWithContent("/Photos/a.jpg", "photo a");
        f.dropbox->addFileWithContent("/Photos/Trip/b.txt", std::string(300 * 1024, 'b'));
        f.dropbox->addFileWithContent("/Photos/Trip/Deeper/c.txt", "deep text");
        f.google->addFolder("/Backups");

        f.start(syncType, {f.sourceRow("/Photos")}, f.targetRow("/Backups"));
        ASSERT_TRUE(f.waitForEnd());
        ASSERT_TRUE(f.task);
        for (const auto& e : f.list->errors)
            ADD_FAILURE() << e->failedText.toStdString() << " " << e->errorCode.toStdString();
        EXPECT_EQ(f.uploadsEnded, 3);
        const std::string base =
            syncType == "2" ? "/Backups/dropbox_" + f.task->firstID.toStdString() : std::string("/Backups");
        EXPECT_EQ(f.googleBytes(base + "/Photos/a.jpg"), "photo a");
        EXPECT_EQ(f.googleBytes(base + "/Photos/Trip/b.txt"), std::string(300 * 1024, 'b'));
        EXPECT_EQ(f.googleBytes(base + "/Photos/Trip/Deeper/c.txt"), "deep text");
    }
}

TEST(CrossCloudLocalSyncTask, AListingThatFailsOnEitherSideFailsTheTaskBeforeAnythingMoves)
{
    struct Case {
        const char* name;
        bool sourceFails;
    };
    for (const Case& c : {Case{"source listing below the top", true}, Case{"target listing", false}}) {
        SCOPED_TRACE(c.name);
        DropboxToGoogle f;
        f.dropbox->addFileWithContent("/Photos/a.jpg", "photo a");
        f.dropbox->addFileWithContent("/Photos/Trip/b.txt", "trip b");
        f.google->addFolder("/Backups");
        f.google->addFileWithContent("/Backups/Photos/kept.txt", "kept");
        const auto source = f.sourceRow("/Photos");
        const auto target = f.targetRow("/Backups");
        fakecloud::Fault refused{400, "Error in call to API function", "text/plain"};
        refused.count = 50;
        if (c.sourceFails) {
            // /Photos lists, /Photos/Trip does not: half a tree would be copied as a whole one.
            refused.skip = 1;
            f.cloud.injectFault("POST", fakecloud::DropboxService::apiPath("2/files/list_folder(/continue)?"), refused);
        } else {
            // Unknown target contents would upload everything again beside what is there.
            refused.body = R"({"error": {"code": 400, "message": "Bad Request"}})";
            refused.contentType = "application/json";
            f.cloud.injectFault("GET", fakecloud::GoogleDriveService::apiPath("drive/v3/files"), refused);
        }

        f.start("0", {source}, target);
        ASSERT_TRUE(f.waitForEnd());
        ASSERT_EQ(f.list->errors.size(), 1u);
        EXPECT_EQ(f.list->errors[0], f.task);
        EXPECT_EQ(f.task->offLineStatusEnum, OfflineTaskStatus::Failed);
        EXPECT_EQ(f.task->failedText, LocalizedText("sync_listFailed"));
        EXPECT_TRUE(f.list->completed.empty());
        EXPECT_EQ(f.downloadsEnded, 0);
        EXPECT_EQ(f.uploadsEnded, 0);
        // Nothing made, nothing sent, nothing taken away.
        EXPECT_FALSE(f.google->entryAt("/Backups/Photos/a.jpg"));
        EXPECT_FALSE(f.google->entryAt("/Backups/Photos/Trip"));
        EXPECT_EQ(f.googleBytes("/Backups/Photos/kept.txt"), "kept");
        EXPECT_TRUE(f.dropbox->entryAt("/Photos/Trip/b.txt"));
    }
}
