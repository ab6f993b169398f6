/*
 * Checks the per-user transfer history. Finished items are saved to a SQLite file chosen by the
 * current email, and are read back into three lists, newest first: completed, failed downloads and
 * failed uploads. Rows can be deleted by id, saved in batches or queued for later writing. Each
 * test first calls historyFor, which points the one shared table at an email, and then
 * readSqliteData, which fixes the database path that later saves use. Saves set an item's row id
 * and time, and openDescriptorsOn checks that the file is closed again after each operation.
 */
#include "CloudAPI/model/CLXTransferHistoryTable.h"
#include "core/LocalizedText.h"
#include "core/TempHelper.h"
#include "core/db/SqliteDatabase.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// The provider lambda captures nothing and reads this global on every call, so a later historyFor
// changes the user that the same singleton sees.
QString g_email = "ann@example.com";

// Assigns the email before installing the provider and returns the shared table; tests call
// readSqliteData right after, so the new user takes effect before any save.
CLXTransferHistoryTable& historyFor(const QString& email)
{
    g_email = email;
    CLXTransferHistoryTable::setCurrentEmailProvider([] { return g_email; });
    return CLXTransferHistoryTable::singleton();
}

// Fills every column the table stores (size 1234, drive type and id, a cloud path of "/" plus the
// name, and a local path), so that a round trip can compare each field.
std::shared_ptr<CLXDriveModel> finished(const QString& name, TransferState state)
{
    auto item = std::make_shared<CLXDriveModel>();
    item->setFileName(name);
    item->setDriveType("dropbox");
    item->setDriveID("drive-1");
    item->setItemIDOrPath("/" + name);
    item->setLocalPath("/home/ann/" + name);
    item->setFileSize(1234);
    item->setState(state);
    return item;
}

// Pins Clock to fixed UTC seconds so completeInterval can be compared exactly; tests that use it
// reset the override with an empty function before they end.
void setNow(qint64 seconds)
{
    Clock::setOverride([seconds] { return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC); });
}

// Counts the entries of /proc/self/fd (Linux) whose link targets resolve to the same canonical
// path; 0 means no descriptor in this process holds the database open.
int openDescriptorsOn(const QString& path)
{
    int count = 0;
    const QString target = QFileInfo(path).canonicalFilePath();
    for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        count += QFileInfo(fd.symLinkTarget()).canonicalFilePath() == target ? 1 : 0;
    return count;
}

} // namespace

TEST(CLXTransferHistoryTable, FirstSaveCreatesTheRowLaterSavesUpdateIt)
{
    auto& history = historyFor("ann@example.com");
    // For a fresh user this only fixes the path, a file named filehistory in that email's photo
    // SQLite config folder; the lists start empty.
    history.readSqliteData();
    const QString expected = QDir(TempHelper::getPhotoSqliteConfigPath("ann@example.com")).filePath("filehistory");
    EXPECT_EQ(history.databasePath(), expected);
    EXPECT_TRUE(history.completeAryM().isEmpty());

    auto item = finished("report.pdf", TransferState::Downloaded);
    setNow(1'600'000'000);
    // Stamps completeInterval from Clock (1'600'000'000 here) and writes the new row id, 1, back
    // into the item.
    history.saveItemToSqlite(*item);
    EXPECT_TRUE(QFileInfo::exists(expected));
    EXPECT_EQ(item->fileHistoryID(), 1);
    EXPECT_EQ(item->completeInterval(), 1'600'000'000);
    // A count of zero shows that the table opens the database for one operation and closes it
    // again.
    EXPECT_EQ(openDescriptorsOn(expected), 0); // closed after the operation
    {
        // An open connection is counted, which shows that the zero above is a real result and not
        // a counter that never matches.
        SqliteDatabase probe(expected);
        ASSERT_TRUE(probe.open());
        EXPECT_GE(openDescriptorsOn(expected), 1); // the probe itself is seen
    }

    // The second save, 100 seconds later, keeps id 1, so it updates the existing row. The re-read
    // shows time 1'600'000'100 and shows the row moved from the completed list to the
    // failed-download list.
    setNow(1'600'000'100);
    item->setState(TransferState::DownloadFailed);
    history.saveItemToSqlite(*item);
    EXPECT_EQ(item->fileHistoryID(), 1);

    history.readSqliteData();
    EXPECT_TRUE(history.completeAryM().isEmpty());
    ASSERT_EQ(history.downLoadFailAryM().size(), 1);
    const auto& row = history.downLoadFailAryM().first();
    EXPECT_EQ(row->fileHistoryID(), 1);
    EXPECT_EQ(row->completeInterval(), 1'600'000'100);
    EXPECT_EQ(row->state(), TransferState::DownloadFailed);
    EXPECT_TRUE(row->isDownLoad());
    EXPECT_EQ(row->fileName(), "report.pdf");
    EXPECT_EQ(row->driveType(), "dropbox");
    EXPECT_EQ(row->driveID(), "drive-1");
    EXPECT_EQ(row->itemIDOrPath(), "/report.pdf");
    EXPECT_EQ(row->localPath(), "/home/ann/report.pdf");
    EXPECT_EQ(row->fileSize(), 1234);
    // The extension and type are worked out from the stored name: "pdf" maps to Book.
    EXPECT_EQ(row->extension(), "pdf");
    EXPECT_EQ(row->fileTypeEnum(), FileTypeCode::Book);
    EXPECT_EQ(openDescriptorsOn(expected), 0);
    // Resets the clock so later tests in the process see real time.
    Clock::setOverride({});
}

// Rows are saved at times 100 to 600, and each list must come back in descending time order.
TEST(CLXTransferHistoryTable, StatesSortIntoTheThreeListsNewestFirst)
{
    auto& history = historyFor("sorter@example.com");
    history.readSqliteData();
    const struct {
        const char* name;
        TransferState state;
        qint64 when;
    } rows[] = {{"a.jpg", TransferState::Downloaded, 100},  {"b.jpg", TransferState::DownloadFailed, 200},
                {"c.jpg", TransferState::Uploaded, 300},    {"d.jpg", TransferState::UploadFailed, 400},
                {"e.jpg", TransferState::UploadCancelled, 500}, {"f.JPG", TransferState::Downloaded, 600}};
    // Each row gets its own time through setNow, so the newest-first order is fully determined:
    // f(600), c(300), a(100) in the completed list.
    for (const auto& r : rows) {
        setNow(r.when);
        history.saveItemToSqlite(*finished(r.name, r.state));
    }
    Clock::setOverride({});
    history.readSqliteData();

    auto names = [](const QList<std::shared_ptr<CLXDriveModel>>& list) {
        QStringList out;
        for (const auto& item : list)
            out << item->fileName();
        return out;
    };
    // f.JPG comes first and is read back with the lowercase extension "jpg" and the Image type.
    EXPECT_EQ(names(history.completeAryM()), (QStringList{"f.JPG", "c.jpg", "a.jpg"}));
    EXPECT_EQ(names(history.downLoadFailAryM()), QStringList{"b.jpg"});
    // Any other state is stored as a failed upload.
    EXPECT_EQ(names(history.upLoadFailAryM()), (QStringList{"e.jpg", "d.jpg"}));
    // Index 1 is c.jpg, a completed upload, so isDownLoad is false although it shares the list
    // with downloads.
    EXPECT_EQ(history.completeAryM()[1]->state(), TransferState::Uploaded);
    EXPECT_FALSE(history.completeAryM()[1]->isDownLoad());
    EXPECT_EQ(history.completeAryM()[0]->extension(), "jpg");
    EXPECT_EQ(history.completeAryM()[0]->fileTypeEnum(), FileTypeCode::Image);
    // e.jpg was saved as UploadCancelled but reads back as UploadFailed.
    EXPECT_EQ(history.upLoadFailAryM()[0]->state(), TransferState::UploadFailed);
}

// A user with nothing saved has no table; reading gives three empty lists and deleting still
// reports success.
TEST(CLXTransferHistoryTable, NoFileOrNoTableReadsEmpty)
{
    auto& history = historyFor("nobody@example.com");
    history.readSqliteData();
    EXPECT_TRUE(history.upLoadFailAryM().isEmpty());
    EXPECT_TRUE(history.downLoadFailAryM().isEmpty());
    EXPECT_TRUE(history.completeAryM().isEmpty());
    EXPECT_TRUE(history.deleteSqlite(1)); // no table: nothing to delete, and no error line
}

TEST(CLXTransferHistoryTable, NullColumnsAndFoldersReadBack)
{
    auto& history = historyFor("raw@example.com");
    history.readSqliteData();
    // Creates the history table so that the raw inserts below have a target; readSqliteData above
    // already fixed the path.
    ASSERT_TRUE(history.createSqliteTable());
    {
        SqliteDatabase db(history.databasePath());
        ASSERT_TRUE(db.open());
        // Only name, time and status are given. With status 1, a NULL transfer_isdown reads as
        // Uploaded, while the second row, with transfer_isdown 1, reads as Downloaded.
        ASSERT_TRUE(db.executeUpdate("insert into history (transfer_name,transfer_time,transfer_status) values (?,?,?)",
                                     {"nulls.txt", 20, 1}));
        ASSERT_TRUE(db.executeUpdate("insert into history (transfer_name,transfer_time,transfer_status,"
                                     "transfer_isdown,transfer_isfolder) values (?,?,?,?,?)",
                                     {"Holiday", 10, 1, 1, 1}));
    }
    // Time 20 sorts before time 10, so nulls.txt is index 0 and the folder is index 1.
    history.readSqliteData();
    ASSERT_EQ(history.completeAryM().size(), 2);
    const auto& upload = history.completeAryM()[0];
    EXPECT_EQ(upload->state(), TransferState::Uploaded); // transfer_isdown NULL counts as 0
    EXPECT_FALSE(upload->isDownLoad());
    // A NULL text column comes back as an empty but non-null string, and a NULL size comes back as
    // 0.
    EXPECT_EQ(upload->driveType(), "");
    EXPECT_FALSE(upload->driveType().isNull());
    EXPECT_EQ(upload->fileSize(), 0);
    EXPECT_EQ(upload->fileTypeEnum(), FileTypeCode::Text);

    const auto& folder = history.completeAryM()[1];
    EXPECT_EQ(folder->state(), TransferState::Downloaded);
    EXPECT_TRUE(folder->isFolder());
    EXPECT_EQ(folder->fileTypeEnum(), FileTypeCode::Folder);
    // A folder gets the localized folder label as its extension instead of a file suffix.
    EXPECT_EQ(folder->extension(), LocalizedText("FileType_Folder"));
}

TEST(CLXTransferHistoryTable, QuotedNamesRoundTripAndDeleteById)
{
    auto& history = historyFor("quotes@example.com");
    history.readSqliteData();
    // The name holds quotes, a parenthesis, semicolons and SQL words. It must come back character
    // for character, and later saves must still find the table.
    const QString tricky = "Bob's file'); DROP TABLE history; --.txt";
    auto item = finished(tricky, TransferState::Uploaded);
    item->setUploadParent("it's/here");
    history.saveItemToSqlite(*item);
    auto other = finished("other.txt", TransferState::Uploaded);
    history.saveItemToSqlite(*other);
    // The second save gets id 2, which shows the table survived the first save unchanged.
    EXPECT_EQ(other->fileHistoryID(), 2);

    history.readSqliteData();
    ASSERT_EQ(history.completeAryM().size(), 2);
    QStringList names;
    for (const auto& row : history.completeAryM())
        names << row->fileName();
    EXPECT_TRUE(names.contains(tricky));

    // Deletes by row id only, leaving the other row in place.
    EXPECT_TRUE(history.deleteSqlite(item->fileHistoryID()));
    history.readSqliteData();
    ASSERT_EQ(history.completeAryM().size(), 1);
    EXPECT_EQ(history.completeAryM()[0]->fileName(), "other.txt");
}

TEST(CLXTransferHistoryTable, EachUserHasItsOwnFileInsideTheConfigurationFolder)
{
    auto& history = historyFor("ann@example.com");
    history.readSqliteData();
    history.saveItemToSqlite(*finished("ann.txt", TransferState::Downloaded));

    // The same singleton, re-read for another user, shows empty lists, and the next save goes to
    // that user's own file.
    historyFor("bob@example.com").readSqliteData();
    EXPECT_TRUE(history.completeAryM().isEmpty());
    history.saveItemToSqlite(*finished("bob.txt", TransferState::Downloaded));

    // Back on the first user, only that user's single row is present.
    historyFor("ann@example.com").readSqliteData();
    ASSERT_EQ(history.completeAryM().size(), 1);
    EXPECT_EQ(history.completeAryM()[0]->fileName(), "ann.txt");

    const QString config = QFileInfo(TempHelper::getAppOrvaneConfigPath()).canonicalFilePath();
    // Emails with slashes or dot segments must still produce a file whose folder sits directly
    // inside the config folder, so each email becomes a single folder name.
    for (const QString& email : {QString("../../escape"), QString("a/b@example.com"), QString("..")}) {
        SCOPED_TRACE(email.toStdString());
        historyFor(email).readSqliteData();
        history.saveItemToSqlite(*finished("x.txt", TransferState::Downloaded));
        const QFileInfo file(history.databasePath());
        ASSERT_TRUE(file.exists());
        EXPECT_EQ(QFileInfo(file.canonicalPath()).canonicalPath(), config);
    }
}

TEST(CLXTransferHistoryTable, SavesBeforeAnyReadStayInMemory)
{
    // The singleton is used without historyFor; when this test runs alone in its process, nothing
    // has set a path yet.
    auto& history = CLXTransferHistoryTable::singleton();
    // Only a process whose history was never read shows this (the suite runs each test alone).
    if (!history.databasePath().isEmpty())
        GTEST_SKIP() << "the history was read earlier in this process";
    // Snapshots the config folder so the check below can show that a save made before any read
    // creates no file there.
    const QStringList before = QDir(TempHelper::getAppOrvaneConfigPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    auto item = finished("early.txt", TransferState::Downloaded);
    history.saveItemToSqlite(*item);
    // The item still gets id 1, though nothing was written to disk.
    EXPECT_EQ(item->fileHistoryID(), 1);
    EXPECT_EQ(QDir(TempHelper::getAppOrvaneConfigPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

TEST(CLXTransferHistoryTable, FailedInsertLeavesTheIdUnchanged)
{
    auto& history = historyFor("broken@example.com");
    history.readSqliteData();
    {
        SqliteDatabase db(history.databasePath());
        ASSERT_TRUE(db.open());
        // A history table with only an id column already exists, so the full insert fails. The
        // item keeps id 0 and nothing reads back.
        ASSERT_TRUE(db.executeUpdate("CREATE TABLE history (history_id INTEGER PRIMARY KEY)"));
    }
    auto item = finished("a.txt", TransferState::Downloaded);
    history.saveItemToSqlite(*item);
    EXPECT_EQ(item->fileHistoryID(), 0);
    history.readSqliteData();
    EXPECT_TRUE(history.completeAryM().isEmpty());
}

TEST(CLXTransferHistoryTable, TransferListSavesItemsItSeesFinish)
{
    auto& history = historyFor("list@example.com");
    history.readSqliteData();
    auto item = finished("watched.mp4", TransferState::Idle);
    // The observer saves only on a final state, so the Waiting and Downloading steps write nothing
    // and the item ends with a single row, id 1.
    item->addObserver(ItemKey::state, [&history](DownLoadAndUploadItem& changed, auto&, auto&) {
        if (isFinalTransferState(changed.state()))
            history.saveItemToSqlite(static_cast<CLXDriveModel&>(changed));
    });
    for (auto state : {TransferState::DownloadWaiting, TransferState::Downloading, TransferState::Downloaded})
        item->setState(state);
    EXPECT_EQ(item->fileHistoryID(), 1);
    history.readSqliteData();
    ASSERT_EQ(history.completeAryM().size(), 1);
    // The .mp4 name is classed as Video.
    EXPECT_EQ(history.completeAryM()[0]->fileTypeEnum(), FileTypeCode::Video);
}

TEST(CLXTransferHistoryTable, SeveralItemsAreSavedTogetherAsTheyWouldBeOneByOne)
{
    auto& history = historyFor("batch@example.com");
    history.readSqliteData();
    auto first = finished("a.txt", TransferState::Downloaded);
    auto second = finished("b.txt", TransferState::UploadFailed);
    setNow(1'700'000'000);
    // One call saves both items in list order, giving ids 1 and 2 and the same clock time, and
    // leaves no descriptor open.
    history.saveItemsToSqlite({first, second});
    EXPECT_EQ(first->fileHistoryID(), 1);
    EXPECT_EQ(second->fileHistoryID(), 2);
    EXPECT_EQ(second->completeInterval(), 1'700'000'000);
    EXPECT_EQ(openDescriptorsOn(history.databasePath()), 0);

    // A retried item keeps its row; a new one gets the next.
    second->setState(TransferState::Uploaded);
    auto third = finished("c.txt", TransferState::DownloadFailed);
    // The second item already has id 2, so it is updated; the third is new and gets 3. The re-read
    // has a.txt and b.txt completed, c.txt as a failed download and no failed uploads.
    history.saveItemsToSqlite({second, third});
    EXPECT_EQ(second->fileHistoryID(), 2);
    EXPECT_EQ(third->fileHistoryID(), 3);
    history.readSqliteData();
    EXPECT_EQ(history.completeAryM().size(), 2);
    EXPECT_EQ(history.downLoadFailAryM().size(), 1);
    EXPECT_TRUE(history.upLoadFailAryM().isEmpty());
    Clock::setOverride({});
}

TEST(CLXTransferHistoryTable, QueuedWritesLandInOrderInTheFileOfTheirUser)
{
    auto& history = historyFor("queue-a@example.com");
    history.readSqliteData();
    auto kept = finished("kept.txt", TransferState::DownloadFailed);
    auto dropped = finished("dropped.txt", TransferState::DownloadFailed);
    // The writes are queued, so the delete and the second save below are queued before any id has
    // been assigned.
    history.queueSaveItems({kept, dropped});
    // Both before the first save's ids can have reached the items: the delete finds
    // the dropped row, and the retried item updates its row instead of adding one.
    history.queueDelete(dropped);
    kept->setState(TransferState::Downloaded);
    history.queueSaveItems({kept});

    // Another user's list is read next: the queued rows stay with their own user.
    historyFor("queue-b@example.com").readSqliteData();
    EXPECT_TRUE(history.completeAryM().isEmpty());
    EXPECT_TRUE(history.downLoadFailAryM().isEmpty());
    // When the other user's read returns, the queued writes are expected to have run: kept has id
    // 1 and the first user's file is closed.
    EXPECT_EQ(kept->fileHistoryID(), 1);
    EXPECT_EQ(openDescriptorsOn(QDir(TempHelper::getPhotoSqliteConfigPath("queue-a@example.com")).filePath("filehistory")), 0);

    // The delete removed dropped's row, and kept's row was updated in place to Downloaded, still
    // with id 1.
    historyFor("queue-a@example.com").readSqliteData();
    ASSERT_EQ(history.completeAryM().size(), 1);
    EXPECT_EQ(history.completeAryM()[0]->fileName(), "kept.txt");
    EXPECT_EQ(history.completeAryM()[0]->fileHistoryID(), 1);
    EXPECT_TRUE(history.downLoadFailAryM().isEmpty());
}
