// Local sync tasks between two fake drives: the comparison (skip, rename, backup),
// the folder chain, the two transfer phases, and how a task ends when it cannot run.

#include "LocalSyncTestSupport.h"
#include "core/LocalizedText.h"
#include "platform/Clock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

using namespace tasktest;

namespace {

// Each photo is a short prefix followed by 300000 or 120000 filler bytes, so the two sizes differ
// and totalSize checks can tell which file was counted.
const std::string kPhotoA = std::string("\xFF\xD8 photo a ") + std::string(300000, 'a');
const std::string kPhotoB = std::string("\xFF\xD8 photo b ") + std::string(120000, 'b');
// Differs from every source file, so a test can tell whether an existing target file was
// overwritten.
const std::string kOldA = "the copy already on the target";
const std::string kNotes = "plain notes\n";
const std::string kText = "c.txt contents";

// ASSERT_TRUE here returns only from this helper, not from the calling test. The task's working
// folder, named by firstID, must be gone once the task ends.
void expectEnded(const LocalFixture& f)
{
    ASSERT_TRUE(f.task);
    EXPECT_FALSE(QFileInfo::exists(CLXOfflineTaskManager::workingFolder(f.task->firstID)))
        << "the working folder is left behind";
}

} // namespace

// Sync type "0" skips names already on the target. Only b.jpg is counted, so totalCount is 1 and
// totalSize is the prefix plus 120000 bytes.
TEST(LocalSyncTask, SkipModeLeavesExistingFilesAndFillsTheExistingFolder)
{
    LocalFixture f;
    const std::string photos = f.source->addFolder("0", "Photos");
    f.source->addFile(photos, "a.jpg", kPhotoA);
    f.source->addFile(photos, "b.jpg", kPhotoB);
    const std::string dest = f.target->addFolder("0", "Dest");
    const std::string destPhotos = f.target->addFolder(dest, "Photos");
    const std::string oldA = f.target->addFile(destPhotos, "a.jpg", kOldA);

    f.start("0", {f.source->row(photos, "/Photos")}, f.targetFolder(dest, "/Dest"));
    ASSERT_TRUE(f.waitForEnd());
    ASSERT_EQ(f.hub->added.size(), 1u);
    EXPECT_EQ(f.editor->delivered, QStringList{"local"});
    EXPECT_TRUE(f.list->errors.empty());

    EXPECT_EQ(f.task->channel, "local");
    EXPECT_EQ(f.task->totalCount, 1);
    EXPECT_EQ(f.task->totalSize, qint64(kPhotoB.size()));
    EXPECT_EQ(f.task->sourceDriveService, "fakesource");
    EXPECT_EQ(f.task->targetDriveService, "faketarget");
    // Counts are by singleComplete and direction, as fileReported reads them: one download and one
    // upload ended well, and at least one progress report arrived.
    EXPECT_EQ(f.list->count(1, true), 1);
    EXPECT_EQ(f.list->count(1, false), 1);
    EXPECT_GE(f.list->count(0, true), 1);

    // b.jpg went into the existing Photos folder; no second Photos, a.jpg untouched.
    EXPECT_EQ(f.target->foldersCreated(), 0);
    // Dest still holds a single child: the existing Photos folder was reused, not duplicated.
    ASSERT_EQ(f.target->children(dest).size(), 1u);
    const auto b = f.target->find(dest, "Photos/b.jpg");
    ASSERT_TRUE(b);
    EXPECT_EQ(f.target->bytesOf(b->id), kPhotoB);
    EXPECT_EQ(f.target->children(destPhotos).size(), 2u);
    EXPECT_EQ(f.target->bytesOf(oldA), kOldA);
    expectEnded(f);
}

// With sync type "1", every name that already exists gets the first free "(n)" before its
// extension.
TEST(LocalSyncTask, RenameModeNumbersTheNewCopy)
{
    LocalFixture f;
    const std::string photos = f.source->addFolder("0", "Photos");
    f.source->addFile(photos, "a.jpg", kPhotoA);
    f.source->addFile(photos, "notes", kNotes);
    const std::string dest = f.target->addFolder("0", "Dest");
    const std::string destPhotos = f.target->addFolder(dest, "Photos");
    f.target->addFile(destPhotos, "a.jpg", kOldA);
    f.target->addFile(destPhotos, "a(1).jpg", kOldA);
    f.target->addFile(destPhotos, "notes", kOldA);

    f.start("1", {f.source->row(photos, "/Photos")}, f.targetFolder(dest, "/Dest"));
    ASSERT_TRUE(f.waitForEnd());
    EXPECT_TRUE(f.list->errors.empty());
    // Both files collide on the target, but both are still counted, because renaming sends them
    // rather than skipping them.
    EXPECT_EQ(f.task->totalCount, 2);

    // a.jpg and a(1).jpg are both taken, so the copy becomes a(2).jpg. "notes" has no extension,
    // so its suffix goes at the end.
    const auto renamed = f.target->find(dest, "Photos/a(2).jpg");
    ASSERT_TRUE(renamed);
    EXPECT_EQ(f.target->bytesOf(renamed->id), kPhotoA);
    const auto notes = f.target->find(dest, "Photos/notes(1)");
    ASSERT_TRUE(notes);
    EXPECT_EQ(f.target->bytesOf(notes->id), kNotes);
    // Five children: the three existing files plus the two renamed copies.
    EXPECT_EQ(f.target->children(destPhotos).size(), 5u);
    EXPECT_EQ(f.target->foldersCreated(), 0);
    expectEnded(f);
}

// Sync type "2" does not compare with the target. A fresh folder named "<source type>_<firstID>"
// is made under Dest, and every selected row goes into it.
TEST(LocalSyncTask, BackupModeWritesEverythingIntoAFreshFolder)
{
    LocalFixture f;
    const std::string photos = f.source->addFolder("0", "Photos");
    f.source->addFile(photos, "a.jpg", kPhotoA);
    const std::string sub = f.source->addFolder(photos, "Sub");
    f.source->addFile(sub, "c.txt", kText);
    const std::string loose = f.source->addFile("0", "loose.txt", kNotes);
    const std::string dest = f.target->addFolder("0", "Dest");
    const std::string destPhotos = f.target->addFolder(dest, "Photos");
    f.target->addFile(destPhotos, "a.jpg", kOldA);

    // A loose file at the source root is selected next to a folder, so both kinds of row are
    // tested.
    f.start("2", {f.source->row(photos, "/Photos"), f.source->row(loose)}, f.targetFolder(dest, "/Dest"));
    ASSERT_TRUE(f.waitForEnd());
    EXPECT_TRUE(f.list->errors.empty());
    EXPECT_EQ(f.target->listings(), 0);  // the target is not compared

    const QString backupName = "fakesource_" + f.task->firstID;
    const auto backup = f.target->find(dest, backupName.toStdString());
    ASSERT_TRUE(backup);
    // After the backup folder is made, the task's target id and target path are switched to that
    // folder.
    EXPECT_EQ(f.task->targetPath.toStdString(), backup->id);
    EXPECT_EQ(f.task->targetItem->filePath(), "/Dest/" + backupName);
    const auto a = f.target->find(backup->id, "Photos/a.jpg");
    const auto c = f.target->find(backup->id, "Photos/Sub/c.txt");
    const auto l = f.target->find(backup->id, "loose.txt");
    ASSERT_TRUE(a && c && l);
    EXPECT_EQ(f.target->bytesOf(a->id), kPhotoA);
    EXPECT_EQ(f.target->bytesOf(c->id), kText);
    EXPECT_EQ(f.target->bytesOf(l->id), kNotes);
    // The old Photos folder still holds only its own a.jpg.
    EXPECT_EQ(f.target->children(destPhotos).size(), 1u);  // the old folder is left alone
    expectEnded(f);
}

// Missing folders on the target are made once each, even when they hold several files.
TEST(LocalSyncTask, MissingFoldersAreCreatedOnceAndEmptyFoldersToo)
{
    LocalFixture f;
    const std::string a = f.source->addFolder("0", "A");
    const std::string b = f.source->addFolder(a, "B");
    f.source->addFile(b, "c.txt", kText);
    f.source->addFile(b, "d.txt", kNotes);
    const std::string empty = f.source->addFolder("0", "Empty");
    const std::string dest = f.target->addFolder("0", "Dest");

    f.start("0", {f.source->row(a, "/A"), f.source->row(empty, "/Empty")}, f.targetFolder(dest, "/Dest"));
    ASSERT_TRUE(f.waitForEnd());
    EXPECT_TRUE(f.list->errors.empty());
    EXPECT_EQ(f.task->totalCount, 2);
    // Three folders are made: A, B and Empty. B is made once even though it holds two files, and
    // Empty is copied with no children.
    EXPECT_EQ(f.target->foldersCreated(), 3);  // A, B inside A, Empty
    const auto c = f.target->find(dest, "A/B/c.txt");
    const auto d = f.target->find(dest, "A/B/d.txt");
    ASSERT_TRUE(c && d);
    EXPECT_EQ(f.target->bytesOf(c->id), kText);
    EXPECT_EQ(f.target->bytesOf(d->id), kNotes);
    const auto emptyCopy = f.target->find(dest, "Empty");
    ASSERT_TRUE(emptyCopy);
    EXPECT_TRUE(emptyCopy->isFolder);
    EXPECT_TRUE(f.target->children(emptyCopy->id).empty());
    expectEnded(f);
}

// B is refused with a 403, so only the files below it fail; x.txt in A still lands, and the task
// itself does not fail.
TEST(LocalSyncTask, AFolderThatCannotBeCreatedFailsItsFilesOnly)
{
    LocalFixture f;
    const std::string a = f.source->addFolder("0", "A");
    f.source->addFile(a, "x.txt", kNotes);
    const std::string b = f.source->addFolder(a, "B");
    f.source->addFile(b, "c.txt", kText);
    const std::string dest = f.target->addFolder("0", "Dest");
    f.target->failFolderNamed("B");

    f.start("0", {f.source->row(a, "/A")}, f.targetFolder(dest, "/Dest"));
    ASSERT_TRUE(f.waitForEnd());
    EXPECT_TRUE(f.list->errors.empty());
    EXPECT_EQ(f.task->totalCount, 2);
    ASSERT_EQ(f.list->count(2, true), 1);
    // The single failure report must be c.txt, the only file below the refused folder.
    for (const auto& report : f.list->files) {
        if (report.singleComplete == 2) {
            EXPECT_EQ(report.item->fileName(), "c.txt");
        }
    }
    const auto x = f.target->find(dest, "A/x.txt");
    ASSERT_TRUE(x);
    EXPECT_EQ(f.target->bytesOf(x->id), kNotes);
    // c.txt went nowhere: not into A, not into the task's folder.
    EXPECT_FALSE(f.target->find(dest, "A/c.txt"));
    EXPECT_FALSE(f.target->find(dest, "c.txt"));
    EXPECT_FALSE(f.target->find(dest, "A/B"));
    expectEnded(f);
}

// When even the first folder cannot be made, the whole task fails and nothing is left on the
// target.
TEST(LocalSyncTask, WhenNoFolderCanBeCreatedTheTaskFails)
{
    LocalFixture f;
    const std::string a = f.source->addFolder("0", "A");
    f.source->addFile(a, "x.txt", kNotes);
    const std::string dest = f.target->addFolder("0", "Dest");
    f.target->failFolderNamed("A");

    f.start("0", {f.source->row(a, "/A")}, f.targetFolder(dest, "/Dest"));
    ASSERT_TRUE(f.waitForEnd());
    ASSERT_EQ(f.list->errors.size(), 1u);
    // Failed status, error code and localized text together are how a folder failure shows on the
    // task.
    EXPECT_EQ(f.task->offLineStatusEnum, OfflineTaskStatus::Failed);
    EXPECT_EQ(f.task->errorCode, "create.folder.error");
    EXPECT_EQ(f.task->failedText, LocalizedText("sync_creatFolder_failed"));
    EXPECT_TRUE(f.target->children(dest).empty());
    expectEnded(f);
}

// Everything selected already exists in skip mode, so there is nothing to transfer.
TEST(LocalSyncTask, NothingToTransferEndsAtOnce)
{
    LocalFixture f;
    const std::string photos = f.source->addFolder("0", "Photos");
    f.source->addFile(photos, "a.jpg", kPhotoA);
    const std::string dest = f.target->addFolder("0", "Dest");
    const std::string destPhotos = f.target->addFolder(dest, "Photos");
    f.target->addFile(destPhotos, "a.jpg", kOldA);

    f.start("0", {f.source->row(photos, "/Photos")}, f.targetFolder(dest, "/Dest"));
    ASSERT_TRUE(f.waitForEnd());
    // The task fails with "task.file.zero" before any transfer: no per-file reports, both counts
    // zero, and a completion time is still set.
    ASSERT_EQ(f.list->errors.size(), 1u);
    EXPECT_EQ(f.list->errors[0], f.task);
    EXPECT_EQ(f.task->offLineStatusEnum, OfflineTaskStatus::Failed);
    EXPECT_EQ(f.task->errorCode, "task.file.zero");
    EXPECT_EQ(f.task->failedText, LocalizedText("FailedMessage_NoItemNeedSync"));
    EXPECT_EQ(f.task->successCount, 0);
    EXPECT_EQ(f.task->failedCount, 0);
    EXPECT_NE(f.task->completeTime, "");
    EXPECT_TRUE(f.list->files.empty());
    expectEnded(f);
}

// Both downloads fail, with 500 and 404.
TEST(LocalSyncTask, ATaskWhoseDownloadsAllFailEnds)
{
    LocalFixture f;
    const std::string photos = f.source->addFolder("0", "Photos");
    const std::string a = f.source->addFile(photos, "a.jpg", kPhotoA);
    const std::string b = f.source->addFile(photos, "b.jpg", kPhotoB);
    f.host->setDownloadFault(f.source->blobOf(a), contenthost::ContentHost::DownloadFault::failing(500, "{}", 10));
    f.host->setDownloadFault(f.source->blobOf(b), contenthost::ContentHost::DownloadFault::failing(404, "{}", 10));
    const std::string dest = f.target->addFolder("0", "Dest");

    f.start("0", {f.source->row(photos, "/Photos")}, f.targetFolder(dest, "/Dest"));
    ASSERT_TRUE(f.waitForEnd());
    // fileReported posts executeUploadTask to the main queue once both downloads have ended. The
    // fixed wait lets that call run and fail the task.
    QTest::qWait(100);  // the task list's executeUploadTask after the last failure
    EXPECT_EQ(f.list->count(2, true), 2);
    ASSERT_EQ(f.list->errors.size(), 1u);
    EXPECT_EQ(f.task->offLineStatusEnum, OfflineTaskStatus::Failed);
    EXPECT_EQ(f.task->errorCode, "task.download.error");
    EXPECT_EQ(f.task->failedCount, 2);
    // No report in either direction ended well.
    EXPECT_EQ(f.list->count(1, false) + f.list->count(2, false), 0);
    expectEnded(f);
}

// The failed download is removed from retArray, so only b.jpg is uploaded and the task still ends
// in Success.
TEST(LocalSyncTask, AFailedDownloadIsReportedAndTheRestIsUploaded)
{
    LocalFixture f;
    const std::string photos = f.source->addFolder("0", "Photos");
    const std::string a = f.source->addFile(photos, "a.jpg", kPhotoA);
    f.source->addFile(photos, "b.jpg", kPhotoB);
    f.host->setDownloadFault(f.source->blobOf(a), contenthost::ContentHost::DownloadFault::failing(500, "{}", 10));
    const std::string dest = f.target->addFolder("0", "Dest");

    f.start("0", {f.source->row(photos, "/Photos")}, f.targetFolder(dest, "/Dest"));
    ASSERT_TRUE(f.waitForEnd());
    EXPECT_TRUE(f.list->errors.empty());
    EXPECT_EQ(f.list->count(2, true), 1);
    EXPECT_EQ(f.list->count(1, true), 1);
    EXPECT_EQ(f.list->count(1, false), 1);
    EXPECT_FALSE(f.target->find(dest, "Photos/a.jpg"));
    const auto b = f.target->find(dest, "Photos/b.jpg");
    ASSERT_TRUE(b);
    EXPECT_EQ(f.target->bytesOf(b->id), kPhotoB);
    EXPECT_EQ(f.task->offLineStatusEnum, OfflineTaskStatus::Success);
    expectEnded(f);
}

TEST(LocalSyncTask, ABackupFolderThatCannotBeCreatedFailsTheTask)
{
    LocalFixture f;
    const std::string photos = f.source->addFolder("0", "Photos");
    f.source->addFile(photos, "a.jpg", kPhotoA);
    const std::string dest = f.target->addFolder("0", "Dest");
    // With onFile cleared, fileReported never runs, so no report can end or change the task.
    f.list->onFile = nullptr;
    // Replaces the runner's handler, so it must set `task` itself. It refuses the backup folder's
    // name as soon as firstID is known, before that folder is made.
    f.hub->onAdded = [&](const std::shared_ptr<CLXOfflineTaskEntity>& added) {
        f.task = added;
        f.target->failFolderNamed("fakesource_" + added->firstID);
    };

    f.start("2", {f.source->row(photos, "/Photos")}, f.targetFolder(dest, "/Dest"));
    ASSERT_TRUE(f.waitForEnd());
    ASSERT_EQ(f.list->errors.size(), 1u);
    EXPECT_EQ(f.task->errorCode, "create.folder.error");
    EXPECT_EQ(f.task->failedArr.size(), 1);
    EXPECT_TRUE(f.target->children(dest).empty());
    expectEnded(f);
}

// With the target drive removed, the task is created and delivered but never starts, and no error
// is raised.
TEST(LocalSyncTask, MissingDrivesStopThePreparationSilently)
{
    LocalFixture f;
    f.hub->drives.erase("dst");
    const std::string photos = f.source->addFolder("0", "Photos");
    f.start("0", {f.source->row(photos, "/Photos")}, f.targetFolder("0", ""));
    // A fixed wait, because this task never ends and waitForEnd's condition is not the point here.
    QTest::qWait(100);
    ASSERT_TRUE(f.task);
    EXPECT_EQ(f.manager.runningLocalTaskCount(), 0);
    EXPECT_TRUE(f.list->errors.empty());
    EXPECT_EQ(f.task->offLineStatusEnum, OfflineTaskStatus::Waiting);
    EXPECT_EQ(f.editor->delivered, QStringList{"local"});
}

// With the clock fixed, an id is the digest of "<seconds>.<microseconds>". For example,
// 1554718830123 ms gives "1554718830.123000". The helper tries every microsecond over the next 10
// ms.
TEST(LocalSyncTask, IdsAreDistinctUpperCaseMd5)
{
    // Ids given earlier in the process move later ones on by a microsecond each, so an
    // id is the digest of the time ("%f" seconds) at its instant or a little after.
    const auto digestOfTimeFrom = [](const QString& id, qint64 msecs) {
        for (qint64 micros = msecs * 1000; micros < msecs * 1000 + 10000; ++micros) {
            if (id == CLXOfflineTaskManager::md5(QString::asprintf("%lld.%06lld", micros / 1000000, micros % 1000000)))
                return true;
        }
        return false;
    };
    // Clock::setOverride fixes the time each id is taken from.
    Clock::setOverride([] { return QDateTime::fromMSecsSinceEpoch(1554718830123, QTimeZone::utc()); });
    const QString first = CLXOfflineTaskManager::newLocalTaskID();
    Clock::setOverride([] { return QDateTime::fromMSecsSinceEpoch(1554718830124, QTimeZone::utc()); });
    const QString second = CLXOfflineTaskManager::newLocalTaskID();
    // The same instant again still gives another id.
    const QString again = CLXOfflineTaskManager::newLocalTaskID();
    // Clears the override so later code sees the real clock again.
    Clock::setOverride({});
    // Three distinct ids, even though `second` and `again` come from the same instant.
    EXPECT_EQ(QSet<QString>({first, second, again}).size(), 3);
    for (const QString& id : {first, second, again})
        EXPECT_TRUE(QRegularExpression("^[0-9A-F]{32}$").match(id).hasMatch()) << id.toStdString();
    EXPECT_TRUE(digestOfTimeFrom(first, 1554718830123));
    EXPECT_TRUE(digestOfTimeFrom(second, 1554718830124));
    EXPECT_TRUE(digestOfTimeFrom(again, 1554718830124));
    EXPECT_EQ(CLXOfflineTaskManager::md5("abc"), "900150983CD24FB0D6963F7D28E17F72");
    // Each task's working folder ends in "/tmp/sync-<id>".
    EXPECT_TRUE(CLXOfflineTaskManager::workingFolder(first).endsWith("/tmp/sync-" + first));
}

TEST(LocalSyncTask, NamesPathsAndFolderIdsOfTheComparison)
{
    auto item = [](const QString& path) {
        auto entry = std::make_shared<DownLoadAndUploadItem>();
        entry->setFilePath(path);
        return entry;
    };
    // Taken paths are compared by exact string: "/P/Notes" does not match "/P/notes".
    const DriveItemList taken{item("/P/a.jpg"), item("/P/a(1).jpg"), item("/P/notes"), item("/P/x.tar.gz")};
    EXPECT_EQ(CLXOfflineTaskManager::getFilePathAlias("/P/a.jpg", taken), "/P/a(2).jpg");
    EXPECT_EQ(CLXOfflineTaskManager::getFilePathAlias("/P/notes", taken), "/P/notes(1)");
    // Only the last dot starts the extension, so "x.tar.gz" becomes "x.tar(1).gz". A free name
    // such as b.jpg comes back unchanged.
    EXPECT_EQ(CLXOfflineTaskManager::getFilePathAlias("/P/x.tar.gz", taken), "/P/x.tar(1).gz");
    EXPECT_EQ(CLXOfflineTaskManager::getFilePathAlias("/P/b.jpg", taken), "/P/b.jpg");
    EXPECT_TRUE(CLXOfflineTaskManager::filePathIsExist("/P/notes", taken));
    EXPECT_FALSE(CLXOfflineTaskManager::filePathIsExist("/P/Notes", taken));

    EXPECT_EQ(CLXOfflineTaskManager::joinPath("/", "a"), "/a");
    EXPECT_EQ(CLXOfflineTaskManager::joinPath("/A", "b"), "/A/b");
    // Repeated slashes collapse to one.
    EXPECT_EQ(CLXOfflineTaskManager::normalizedPath("//A//b"), "/A/b");

    using Ids = CLXOfflineTaskManager::FolderIDs;
    // Reads the new folder's ids from a create-folder reply, according to the provider type; most
    // types give the same value for both ids.
    auto ids = [](const QString& type, const char* reply) {
        return CLXOfflineTaskManager::createdFolderIDs(type, QJsonDocument::fromJson(reply).object().toVariantMap());
    };
    auto same = [](const std::optional<Ids>& got, const QString& item, const QString& doc) {
        return got && got->itemID == item && got->docwsID == doc;
    };
    EXPECT_TRUE(same(ids("google", R"({"id":"g1"})"), "g1", "g1"));
    EXPECT_TRUE(same(ids("box", R"({"id":"b1"})"), "b1", "b1"));
    EXPECT_TRUE(same(ids("onedrive", R"({"id":"o1"})"), "o1", "o1"));
    // For dropbox, path_display is both ids, and a reply with only an "id" gives nothing.
    EXPECT_TRUE(same(ids("dropbox", R"({"metadata":{"path_display":"/Dest/A"}})"), "/Dest/A", "/Dest/A"));
    // pcloud's numeric folderid is turned into the string "12345".
    EXPECT_TRUE(same(ids("pcloud", R"({"metadata":{"folderid":12345}})"), "12345", "12345"));
    // iclouddrive takes drivewsid as the item id and docwsid from the first entry of "folders"; an
    // empty array gives nothing.
    EXPECT_TRUE(same(ids("iclouddrive", R"({"folders":[{"drivewsid":"FOLDER::x","docwsid":"D1"}]})"), "FOLDER::x",
                     "D1"));
    EXPECT_TRUE(same(ids("yandex", R"({"id":"y"})"), "y", "y"));
    EXPECT_FALSE(ids("dropbox", R"({"id":"only-id"})"));
    // An error reply gives no ids, even for a type that normally reads "id".
    EXPECT_FALSE(ids("google", R"({"error":{"message":"no"}})"));
    EXPECT_FALSE(ids("iclouddrive", R"({"folders":[]})"));
}
