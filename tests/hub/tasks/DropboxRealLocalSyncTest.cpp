// Local sync tasks into a Dropbox that takes new folders by path only: the rows come
// from the file browser, which names Dropbox items by id, so every folder the task
// makes below the target (and the backup folder itself) goes by the parent's path.

#include "LocalSyncTestSupport.h"
#include "providers/dropbox/Dropbox.h"
#include "emulator/DropboxService.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace tasktest;

namespace {

struct DropboxById : LocalTaskRunner, EmulatedCloud {
    DropboxById()
    {
        dropbox = fakecloud::DropboxService::install(cloud);
        hub->drives["src"] = linked("src", "token-source");
        hub->drives["dst"] = linked("dst", "token-target");
    }

    std::shared_ptr<Dropbox> linked(const QString& driveID, const char* token)
    {
        dropbox->addAccessToken(token);
        return linkedDrive<Dropbox>(driveID, token);
    }

    std::shared_ptr<CLXDriveModel> row(const QString& driveID, const std::string& path, bool isFolder) const
    {
        return dropboxRow(*dropbox, driveID, "dropbox", path, isFolder);
    }

    // The "path" of every new folder asked for.
    std::vector<QString> folderPaths() const
    {
        std::vector<QString> out;
        for (const auto& request : cloud.requestsTo(fakecloud::DropboxService::apiPath("2/files/create_folder_v2")))
            out.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object().value("path").toString());
        return out;
    }

    std::shared_ptr<fakecloud::DropboxService> dropbox;
};

} // namespace

TEST(DropboxRealLocalSyncTask, MissingSubFoldersAndBackupFoldersAreMadeByPath)
{
    struct Case {
        QString syncType;
        std::string base;  // where the copies land below the target
    };
    for (const Case& c : {Case{"1", "/Dest"}, Case{"2", ""}}) {
        SCOPED_TRACE(c.syncType.toStdString());
        DropboxById f;
        f.dropbox->addFileWithContent("/Source/Photos/a.jpg", "photo a");
        f.dropbox->addFileWithContent("/Source/Photos/Sub/Deeper/c.txt", "deep text");
        f.dropbox->addFolder("/Dest/Photos");  // present; Sub and Deeper are not

        f.start(c.syncType, {f.row("src", "/Source/Photos", true)}, f.row("dst", "/Dest", true));
        ASSERT_TRUE(f.waitForEnd(60000));
        ASSERT_TRUE(f.task);
        EXPECT_TRUE(f.list->errors.empty());
        const std::string base =
            c.base.empty() ? "/Dest/dropbox_" + f.task->firstID.toStdString() : c.base;
        EXPECT_EQ(f.dropbox->fileContent(base + "/Photos/a.jpg"), "photo a");
        EXPECT_EQ(f.dropbox->fileContent(base + "/Photos/Sub/Deeper/c.txt"), "deep text");
        for (const QString& path : f.folderPaths()) {
            EXPECT_TRUE(path.startsWith("/Dest/")) << path.toStdString();
            EXPECT_FALSE(path.contains("id:")) << path.toStdString();
        }
        EXPECT_FALSE(f.folderPaths().empty());
    }
}
