/*
 * Provides two fake provider drives and a task runner for local sync tests. SyncTestDrive keeps
 * names, ids and sizes on the emulator's FakeDriveService and the bytes on its ContentHost, and
 * m_blobs links each file id to its blob. It lists folders recursively, downloads through
 * downLoader() and uploads through upLoader(), adding each finished upload to the service as a new
 * file. LocalTaskRunner wires a CLXOfflineTaskManager to a TestHub, TaskList and Editor and plays
 * the task list's part between the download and upload phases. A test builds a fixture, seeds
 * contents, then calls start() and waitForEnd() in that order.
 */
#pragma once
// Two fake provider drives with file contents, for local sync tasks: trees on the
// emulator's fake drive service, bytes on its content host, recursive listings,
// downloads through the drive's downloader and uploads through its uploader (the
// part transfer scheduling will give every drive).

#include "CloudAPI/model/CLXDriveModel.h"
#include "CloudAPI/transfer/DownLoader.h"
#include "CloudAPI/transfer/FileUploadRequest.h"
#include "CloudAPI/transfer/UpLoader.h"
#include "TaskServiceTestSupport.h"
#include "emulator/ContentHost.h"
#include "emulator/DropboxService.h"
#include "emulator/FakeCloud.h"
#include "emulator/FakeDriveService.h"
#include "support/FakeDrive.h"
#include "support/TestWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <map>
#include <mutex>
#include <set>

namespace tasktest {

// Bytes live in the host under blob names: "<driveID>-<fileID>" for seeded files and
// "<driveID>-up-<n>" for uploads. A file id with no m_blobs entry has no content.
class SyncTestDrive : public FakeDrive, public LocalSyncTransfers {
public:
    SyncTestDrive(std::shared_ptr<fakedrive::FakeDriveService> service,
                  std::shared_ptr<contenthost::ContentHost> host, const QString& driveID, const QString& type)
        : FakeDrive(QString::fromStdString(service->baseUrl())), m_service(std::move(service)), m_host(std::move(host))
    {
        // The service accepts this drive under "token-<driveID>" (for example "token-src") plus
        // the shared "account-token", and the same values are set on the drive so its requests
        // match.
        const std::string token = "token-" + driveID.toStdString();
        m_service->addDrive(driveID.toStdString(), token, "account-token");
        setDriveID(driveID);
        setDriveType(type);
        setAccessToken(QString::fromStdString(token));
        setUserLoginToken("account-token");
    }

    using BaseDrive::createFolder;
    using BaseDrive::getTargetAllFile;

    // ---- Contents
    std::string id() const { return driveID().toStdString(); }
    // Returns the new folder's id as the service assigns it; "0" is used as the root parent
    // throughout the tests.
    std::string addFolder(const std::string& parent, const std::string& name)
    {
        return m_service->addFolder(id(), parent, name);
    }
    std::string addFile(const std::string& parent, const std::string& name, const std::string& bytes)
    {
        // The service records only the name and size; the bytes go to the host, and m_blobs is
        // written under the mutex because upload callbacks also write it.
        const std::string fileID = m_service->addFile(id(), parent, name, int64_t(bytes.size()));
        const std::string blob = id() + "-" + fileID;
        m_host->putBlob(blob, bytes);
        std::lock_guard lock(m_mutex);
        m_blobs[fileID] = blob;
        return fileID;
    }
    // The bytes of a file; empty when it has none.
    std::string bytesOf(const std::string& fileID) const
    {
        // A file id without a blob gives an empty string, so an unknown file and an empty file
        // look the same here.
        std::lock_guard lock(m_mutex);
        auto it = m_blobs.find(fileID);
        return it == m_blobs.end() ? std::string() : m_host->blobBytes(it->second);
    }
    std::string blobOf(const std::string& fileID) const
    {
        std::lock_guard lock(m_mutex);
        auto it = m_blobs.find(fileID);
        return it == m_blobs.end() ? std::string() : it->second;
    }
    // The entry at a path of names below `folder` ("Photos/a.jpg"), if any.
    std::optional<fakedrive::FakeEntry> find(const std::string& folder, const std::string& path) const
    {
        std::string parent = folder;
        std::optional<fakedrive::FakeEntry> found;
        for (const QString& name : QString::fromStdString(path).split('/', Qt::SkipEmptyParts)) {
            found.reset();
            for (const auto& child : m_service->children(id(), parent)) {
                if (child.name == name.toStdString()) {
                    found = child;
                    break;
                }
            }
            if (!found)
                return std::nullopt;
            parent = found->id;
        }
        return found;
    }
    std::vector<fakedrive::FakeEntry> children(const std::string& folder) const
    {
        return m_service->children(id(), folder);
    }
    // A selection row of the drive (what the user picked in the editor).
    std::shared_ptr<CLXDriveModel> row(const std::string& entryID, const QString& filePath = {}) const
    {
        // If the entry id is unknown, the row carries only ids and drive data. Files get a
        // download URL from their blob, and the path is whatever the caller passes (empty by
        // default).
        const auto entry = m_service->entry(id(), entryID);
        auto item = std::make_shared<CLXDriveModel>();
        item->setItemIDOrPath(QString::fromStdString(entryID));
        item->setDriveID(driveID());
        item->setDriveType(driveType());
        if (entry) {
            item->setFileName(QString::fromStdString(entry->name));
            item->setIsFolder(entry->isFolder);
            item->setFileSize(entry->size);
            if (!entry->isFolder)
                item->setUrlString(QString::fromStdString(m_host->fileUrl(blobOf(entryID))));
        }
        item->setFilePath(filePath);
        return item;
    }

    // Folder names the service refuses to create (403).
    void failFolderNamed(const QString& name)
    {
        // m_failNames keeps refused folders out of foldersCreated, while the service does the
        // refusing.
        m_failNames.insert(name);
        m_service->refuseNewFoldersNamed(id(), name.toStdString());
    }
    // Counts createFolder calls whose name is not refused. It is taken before the reply arrives,
    // so it counts attempts that were expected to succeed.
    int foldersCreated() const { return m_foldersCreated; }
    int listings() const { return m_listings; }

    // ---- The provider's recursive listing
    void getTargetAllFile(const QString& folderID, const QString& parentPath, DriveItemList& all,
                          const QString& filePath) override
    {
        // Counted on every call, recursive ones included, so listings() == 0 shows the target was
        // never listed.
        ++m_listings;
        const QVariantMap listing = BaseDrive::getList(folderID);
        if (!filePath.isEmpty())
            QDir().mkpath(filePath);
        for (const QVariant& value : listing.value("entries").toList()) {
            const QVariantMap entry = value.toMap();
            auto item = std::make_shared<DownLoadAndUploadItem>();
            const QString name = entry.value("name").toString();
            item->setIsFolder(entry.value("isFolder").toBool());
            item->setItemIDOrPath(entry.value("id").toString());
            // The entry's id serves as both the item id and the docws id.
            item->setDocwsID(entry.value("id").toString());
            item->setFileName(name);
            item->setParentPath(parentPath);
            // As the providers form it: the parent path, "/" and the name.
            item->setFilePath(parentPath + "/" + name);
            if (!item->isFolder()) {
                item->setFileSize(entry.value("size").toLongLong());
                // downloadPath is the local folder and isParentPath is true, so downloadItems
                // appends parentPath to it when it builds the local path.
                item->setDownloadPath(filePath);
                item->setIsParentPath(true);
                item->setUrlString(
                    QString::fromStdString(m_host->fileUrl(blobOf(entry.value("id").toString().toStdString()))));
                item->setHttpMethod("GET");
            }
            // Depth-first: a folder is pushed before its contents, so every folder precedes its
            // children in `all`.
            all.push_back(item);
            if (item->isFolder())
                getTargetAllFile(item->itemIDOrPath(), item->filePath(),
                                 all, filePath.isEmpty() ? QString() : filePath + "/" + name);
        }
    }
    void getTargetAllFile(const QString& folderID, const QString& parentPath, DriveItemList& all) override
    {
        // Without a local folder, nothing is created on disk and files get an empty downloadPath.
        getTargetAllFile(folderID, parentPath, all, QString());
    }

    void createFolder(const QString& name, const QString& parent, bool isRenameFolder, DriveAPICallback success,
                      DriveAPICallback fail) override
    {
        if (!m_failNames.count(name))
            ++m_foldersCreated;
        // The outcome arrives only through the success or fail callback.
        FakeDrive::createFolder(name, parent, isRenameFolder, std::move(success), std::move(fail));
    }

    // ---- Transfers
    void analysisLocalSyncTask(const std::shared_ptr<DownLoadAndUploadItem>& folder) override
    {
        DriveItemList children;
        // The root "0" is listed with "/" as its parent path; any other folder is listed with
        // "/<its name>".
        const QString relative = folder->itemIDOrPath() == "0" ? QString("/") : "/" + folder->fileName();
        getTargetAllFile(folder->itemIDOrPath(), relative, children, folder->downloadPath());
        QList<std::shared_ptr<DownLoadAndUploadItem>> list(children.begin(), children.end());
        qint64 size = 0;
        for (const auto& child : children)
            size += child->fileSize();
        folder->setChildArray(list);
        folder->setFileSize(size);
        // The folder's size is the sum of every listed child's fileSize; folders count as whatever
        // size their listing reports.
        folder->setLocalPath(folder->downloadPath() + "/" + folder->fileName());
    }

    void downloadItems(const DriveItemList& items) override
    {
        for (const auto& item : items) {
            item->setState(TransferState::Idle);
            // The local path is downloadPath plus parentPath plus name, cleaned. For example,
            // "/tmp/sync-X" + "/Photos" + "/a.jpg" gives "/tmp/sync-X/Photos/a.jpg". It is then
            // passed through getFilePathAlias against the batch.
            QString folder = item->downloadPath();
            if (item->isParentPath() && !item->parentPath().isEmpty())
                folder += item->parentPath();
            item->setLocalPath(BaseDrive::getFilePathAlias(QDir::cleanPath(folder + "/" + item->fileName()), items));
            downLoader()->downloadItem(item);
        }
    }

    void uploadItems(const DriveItemList& items) override
    {
        for (const auto& item : items) {
            item->setState(TransferState::Idle);
            // m_uploads increases per item, so each upload gets its own blob name.
            const std::string blob = id() + "-up-" + std::to_string(++m_uploads);
            // The whole local file is sent with PUT to the host's upload URL, using the drive's
            // access token.
            auto request = FileUploadRequest::wholeFile(QUrl(QString::fromStdString(m_host->uploadUrl(blob))), "PUT",
                                                        item->localPath(), accessToken());
            item->setRequestAPI(request);
            std::weak_ptr<DownLoadAndUploadItem> weak = item;
            upLoader()->uploadItem(
                item,
                [this, weak, blob](const std::shared_ptr<BaseRequest>&) {
                    // The weak pointer keeps the callback from holding the item; if the item is
                    // already gone, nothing is recorded.
                    auto done = weak.lock();
                    if (!done)
                        return;
                    // An item without an uploadParent lands in the root "0". The size recorded is
                    // what the host received.
                    const std::string parent =
                        done->uploadParent().isEmpty() ? std::string("0") : done->uploadParent().toStdString();
                    const std::string fileID = m_service->addFile(id(), parent, done->fileName().toStdString(),
                                                                  int64_t(m_host->upload(blob).size));
                    {
                        std::lock_guard lock(m_mutex);
                        m_blobs[fileID] = blob;
                    }
                    // A plain request leaves the final state to the provider.
                    UpLoader::notifyUploadItemWithUploadState(done, quint64(TransferState::Uploaded));
                },
                [weak](const std::shared_ptr<BaseRequest>&) {
                    // A failed upload is reported as UploadFailed; no file is added to the
                    // service.
                    if (auto failed = weak.lock())
                        UpLoader::notifyUploadItemWithUploadState(failed, quint64(TransferState::UploadFailed));
                });
        }
    }

private:
    std::shared_ptr<fakedrive::FakeDriveService> m_service;
    std::shared_ptr<contenthost::ContentHost> m_host;
    // mutable so const readers such as bytesOf and blobOf can lock it.
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_blobs;
    std::set<QString> m_failNames;
    std::atomic<int> m_foldersCreated{0};
    std::atomic<int> m_listings{0};
    int m_uploads = 0;
};

// The emulator started, and every service address pointing at it while it lives.
struct EmulatedCloud {
    // The cloud member is constructed before this body runs, and every endpoint points at it until
    // the destructor clears the override.
    EmulatedCloud()
    {
        EXPECT_TRUE(cloud.start());
        Endpoints::setOverrideBase(QString::fromStdString(cloud.baseUrl()));
    }
    ~EmulatedCloud() { Endpoints::setOverrideBase({}); }

    fakecloud::FakeCloud cloud;
};

// A provider's own drive, linked as the account server would hand it over.
template <class Drive>
std::shared_ptr<Drive> linkedDrive(const QString& driveID, const char* token)
{
    auto drive = std::make_shared<Drive>();
    drive->setUserLoginToken("account-token");
    drive->setDriveID(driveID);
    drive->setAccessToken(token);
    // The expiry is set one hour ahead of the current UTC time.
    drive->setExpirationDate(QDateTime::currentDateTimeUtc().addSecs(3600));
    return drive;
}

// A Dropbox row as the file browser maps it: the item's id, its path and name.
inline std::shared_ptr<CLXDriveModel> dropboxRow(const fakecloud::DropboxService& dropbox, const QString& driveID,
                                                 const QString& driveType, const std::string& path, bool isFolder)
{
    // A missing path records a test failure but still returns a row, with an empty id and no size.
    const auto entry = dropbox.entryAt(path);
    EXPECT_TRUE(entry);
    auto item = std::make_shared<CLXDriveModel>();
    item->setItemIDOrPath(QString::fromStdString(entry ? entry->id : std::string()));
    item->setFilePath(QString::fromStdString(path));
    // The name is the last path segment, for example "/Source/Photos" gives "Photos".
    item->setFileName(QString::fromStdString(path).section(u'/', -1));
    item->setIsFolder(isFolder);
    item->setDriveID(driveID);
    item->setDriveType(driveType);
    if (entry)
        item->setFileSize(entry->size);
    return item;
}

// The task service with a task list that plays its part: it takes failed downloads
// out of the task, starts the upload phase when every download has ended, and marks
// the task done when every upload has. The drives are whatever the hub is given.
struct LocalTaskRunner {
    LocalTaskRunner()
    {
        // The first task the hub adds becomes `task`; the tests read everything about the run from
        // it.
        hub->onAdded = [this](const std::shared_ptr<CLXOfflineTaskEntity>& added) { task = added; };
        manager.setHub(hub);
        manager.setDelegate(list);
        manager.setMainPageDelegate(editor);
        list->onFile = [this](const FileReport& report) { fileReported(report); };
    }

    // Reports with singleComplete 0 are in progress and are ignored, as are reports that arrive
    // before the task is known. 1 means the transfer ended well and 2 means it failed.
    void fileReported(const FileReport& report)
    {
        if (report.singleComplete == 0 || !task)
            return;
        if (report.isDownload) {
            ++downloadsEnded;
            // A failed download is taken out of retArray so the upload phase skips it. For
            // example, with totalCount 2 and one failure, one upload is left.
            if (report.singleComplete == 2) {
                auto& items = task->retArray;
                items.erase(std::remove(items.begin(), items.end(), report.item), items.end());
            }
            // Compared with equality, so the upload phase is started once, from the main queue
            // rather than inside the report callback.
            if (downloadsEnded == task->totalCount) {
                auto current = task;
                Dispatch::dispatchMain([this, current] { manager.executeUploadTask(current); });
            }
            return;
        }
        ++uploadsEnded;
        // The comparison is against retArray after removals. If every download failed, retArray is
        // empty and no upload report ever arrives to mark the task done.
        if (uploadsEnded == qsizetype(task->retArray.size())) {
            task->offLineStatusEnum = OfflineTaskStatus::Success;
            task->taskTrackEnd = QDateTime::currentDateTimeUtc();
            list->completed.push_back(task);
        }
    }

    // Starts a task of the given type from the rows selected on the drive "src" into
    // `targetFolder` of the drive "dst".
    void start(const QString& syncType, const std::vector<std::shared_ptr<CLXDriveModel>>& selection,
               const std::shared_ptr<CLXDriveModel>& targetFolder)
    {
        QVariantList sources;
        for (const auto& row : selection)
            sources.append(QVariant::fromValue(row));
        // Source and target are always the hub's "src" and "dst". An empty execute_time and the
        // "local" channel are passed as given.
        const QVariantMap settings{{"source_drive_id", "src"},     {"channel", "local"},
                                   {"target_drive_id", "dst"},     {"source_path", sources},
                                   {"target_path", QVariant::fromValue(targetFolder)},
                                   {"sync_Type", syncType},        {"execute_time", ""},
                                   {"name", "Local " + syncType}};
        const auto typeOf = [this](const QString& id) {
            const auto drive = hub->getBindDrive(id);
            // A drive missing from the hub gives an empty type, as in the test with "dst" erased.
            return drive ? drive->driveType() : QString();
        };
        const QVariantMap info{{"sourceType", typeOf("src")}, {"targetType", typeOf("dst")},
                               {"syncTypeName", "Mode " + syncType}};
        manager.createLocalTask({settings, info});
    }

    // Until the task is over: done, or ended with an error.
    bool waitForEnd(int timeoutMs = testWaitBoundMs())
    {
        // Ends when the task exists and the manager runs no local task, whether it succeeded or
        // failed.
        const bool ended =
            QTest::qWaitFor([&] { return task && manager.runningLocalTaskCount() == 0; }, timeoutMs);
        if (!ended && task) {
            // What the task was doing when the wait gave up.
            for (const auto& item : task->retArray)
                ADD_FAILURE() << item->fileName().toStdString() << " state " << quint64(item->state()) << " at "
                              << item->localPath().toStdString();
            ADD_FAILURE() << "reports " << list->files.size() << ", total " << task->totalCount;
        }
        return ended;
    }

    std::shared_ptr<TestHub> hub = std::make_shared<TestHub>();
    std::shared_ptr<TaskList> list = std::make_shared<TaskList>();
    std::shared_ptr<Editor> editor = std::make_shared<Editor>();
    CLXOfflineTaskManager manager;
    std::shared_ptr<CLXOfflineTaskEntity> task;
    // Counted across the whole run; compared with the task's totalCount.
    qint32 downloadsEnded = 0;
    qsizetype uploadsEnded = 0;
};

// Two fake linked drives on the emulator.
struct LocalFixture : LocalTaskRunner {
    LocalFixture(const QString& sourceType = "fakesource", const QString& targetType = "faketarget")
    {
        // The fixture has its own FakeCloud, and both drives share one service and one host. They
        // differ only by id ("src"/"dst") and type.
        EXPECT_TRUE(cloud.start());
        service = fakedrive::FakeDriveService::install(cloud);
        host = contenthost::registerContentHost(cloud);
        // The types become the tasks' sourceDriveService and targetDriveService values, and the
        // source type prefixes the backup folder's name.
        source = std::make_shared<SyncTestDrive>(service, host, "src", sourceType);
        target = std::make_shared<SyncTestDrive>(service, host, "dst", targetType);
        hub->drives["src"] = source;
        hub->drives["dst"] = target;
    }

    std::shared_ptr<CLXDriveModel> targetFolder(const std::string& folderID, const QString& path)
    {
        auto folder = target->row(folderID, path);
        // Forced to true, because row() leaves isFolder unset when the id (such as the root "0")
        // has no entry.
        folder->setIsFolder(true);
        return folder;
    }

    fakecloud::FakeCloud cloud;
    std::shared_ptr<fakedrive::FakeDriveService> service;
    std::shared_ptr<contenthost::ContentHost> host;
    std::shared_ptr<SyncTestDrive> source;
    std::shared_ptr<SyncTestDrive> target;
};

} // namespace tasktest
