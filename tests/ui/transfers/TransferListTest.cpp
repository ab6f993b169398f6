// The transfer list against a signed-in hub and an emulated Dropbox: items handed
// in reach their rows, the drive takes them to their ends, the lists, the history
// and the folder view follow, and the row and bottom-bar actions reach the drive.

#include "ui/UiTestSupport.h"
#include "support/MessageCapture.h"
#include "support/TestWait.h"

#include "CloudAPI/BaseDrive.h"
#include "CloudAPI/model/CLXTransferHistoryTable.h"
#include "CloudAPI/transfer/DownLoader.h"
#include "CloudAPI/transfer/TransferPaths.h"
#include "providers/CloudServices.h"
#include "core/Endpoints.h"
#include "core/StringHelper.h"
#include "core/TempHelper.h"
#include "core/db/SqliteDatabase.h"
#include "core/LocalizedText.h"
#include "emulator/AccountServer.h"
#include "emulator/DropboxService.h"
#include "emulator/FakeCloud.h"
#include "hub/CLXCloudManager.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXSelectedButton.h"
#include "ui/controls/CLXWhiteView.h"
#include "ui/controls/HoverButton.h"
#include "ui/dialogs/CLXAlertSuperView.h"
#include "ui/dialogs/CLXAlertViewController.h"
#include "ui/mainpage/CLXMainPageViewController.h"
#include "ui/shell/CLXMainViewController.h"
#include "ui/controls/DesignFonts.h"
#include "ui/transfers/CLXTransferProgressView.h"
#include "ui/transfers/CLXTransferTipShadowsView.h"
#include "ui/transfers/CLXTransferViewController.h"
#include "ui/transfers/TransferListModel.h"
#include "ui/transfers/TransferTableCellViews.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QLabel>
#include <QPainter>
#include <QTextDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <map>
#include <thread>
#include <set>

namespace {

// A user of its own for each test, so each starts with an empty transfer history.
QString freshEmail()
{
    static int n = 0;
    return QStringLiteral("tina%1@example.com").arg(++n);
}


using uitest::click;

// English while it lives; the language it found is put back.
struct English {
    // The member initializer runs before the constructor body, so the language list in force is
    // read before English replaces it. An invalid QVariant means no list was set at all, and the
    // destructor uses that to tell the two cases apart.
    QVariant found = UserDefaults::standard().objectForKey("AppleLanguages");
    English() { UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"})); }
    ~English()
    {
        // With a saved list, it is written back as it was. With none, the key is removed, so no
        // English list is left behind for later tests.
        if (found.isValid())
            UserDefaults::standard().setObject("AppleLanguages", found);
        else
            UserDefaults::standard().removeObjectForKey("AppleLanguages");
    }
};

// Stands in for a drive's folder view and records each add call with its depth instead of drawing
// anything. The fixture's lookup hands it out for its own drive only. Tests read calls to count
// and inspect what the controller asked a folder view to show.
struct FolderViewSpy : TransferFolderView {
    // One entry per addItemToViewArray call, kept in call order.
    std::vector<std::pair<qint32, TransferItem>> calls;
    void addItemToViewArray(qint32 depth, const TransferItem& item) override { calls.emplace_back(depth, item); }
};

// Each test gets a running emulated cloud, an account server with a fresh user and one linked
// Dropbox drive, and a hub sign-in. It also gets a downloads folder under a temporary directory
// and a transfer controller in a 900x640 window. Tests drive rows through real clicks and wait for
// the drive's results.
class TransferListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Services are registered and the emulator started before its address becomes the endpoint
        // base. Requests made through Endpoints then reach the emulator; TearDown clears the
        // override again.
        CloudServices::registerAll();
        ASSERT_TRUE(cloud.start());
        Endpoints::setOverrideBase(QString::fromStdString(cloud.baseUrl()));
        // The account server is built on the running emulator and is given a fresh user. A user no
        // earlier test touched starts with an empty transfer history.
        account = std::make_unique<fakecloud::AccountServer>(cloud);
        email = freshEmail().toStdString();
        account->addUser(email, "secret-pw");
        dropbox = fakecloud::DropboxService::install(cloud);
        fakecloud::AccountServer::LinkedDrive linked;
        linked.service = "dropbox";
        linked.name = "Tina's Dropbox";
        linked.token = "pt-tina";
        // An expiry one hour ahead keeps the linked token valid for as long as a test runs, unless
        // a test forces a renewal itself.
        linked.expiresTimestamp = QDateTime::currentSecsSinceEpoch() + 3600;
        // addLinkedDrive returns the id the hub and the emulator know this drive by. Items, the
        // manager lookup and the folder-view lookup all key on it.
        driveID = QString::fromStdString(account->addLinkedDrive(email, linked));
        // The validator captures a raw server pointer and a std::string copy of the id, not the
        // fixture. The emulated Dropbox accepts a token only while the account server deems it
        // valid for this drive.
        fakecloud::AccountServer* server = account.get();
        const std::string id = driveID.toStdString();
        dropbox->setTokenValidator(
            [server, id](const std::string& token) { return server->isProviderTokenValid(id, token); });

        // The drive lookup is asserted only after the hub sign-in. A failed sign-in stops the test
        // here rather than in the middle of a transfer.
        ASSERT_TRUE(uitest::signInThroughHub(QString::fromStdString(email), "secret-pw"));
        ASSERT_TRUE(CLXCloudManager::singleton().getBindDrive(driveID));
        ASSERT_TRUE(temp.isValid());
        // Every cloudItem downloads into this folder. Several tests list it to prove no partial or
        // extra file was left.
        downloads = temp.path() + "/downloads";
        QDir().mkpath(downloads);
        // Every path the workspace is asked to act on is appended to revealed instead of reaching
        // the desktop. The find button's target can then be compared directly; TearDown installs
        // an empty recorder.
        Workspace::setRecorder([this](Workspace::Action, const QString& path) { revealed << path; });

        window.widget()->resize(900, 640);
        // The alert host spans the window. Tests read its isIdle() to learn whether an alert is
        // up. makeController raises it above each new controller and hides it until an alert
        // appears.
        host = new CLXAlertSuperView(window.widget());
        host->setGeometry(window.widget()->rect());
        makeController();
        ASSERT_TRUE(window.show());
    }
    void TearDown() override
    {
        // The controller goes first, while the drive and cloud still exist. Releasing held
        // transfers then lets parked requests finish before logout. The cloud stops and the
        // endpoint override is cleared only after that.
        delete controller.data();
        dropbox->holdTransfers(false);
        Workspace::setRecorder({});
        CLXCloudManager::singleton().logoutAccount();
        cloud.stop();
        Endpoints::setOverrideBase({});
    }

    // Builds a fresh controller over the window. SetUp calls it, and tests call it after deleting
    // the old one to stand for a new sign-in's list, whose rows then come from the saved history
    // rather than from live items.
    void makeController()
    {
        controller = new CLXTransferViewController(window.widget());
        controller->setGeometry(0, 0, 900, 640);
        // The lookup returns the spy only for this fixture's drive id and nullptr for any other.
        // Folder-view calls for an unknown drive therefore reach nothing.
        controller->setFolderViewLookup([this](const QString& id) -> TransferFolderView* {
            return id == driveID ? &folderView : nullptr;
        });
        controller->show();
        // Raising then hiding keeps the alert host stacked above the new controller while out of
        // sight. An alert shown later covers the pane.
        host->raise();
        host->hide();
    }

    // Any item of this fixture's drive serves to find its manager. "/x" need not exist in the
    // emulator; cloudItem then just leaves the size unset.
    std::shared_ptr<CLXBaseManager> manager() const
    {
        return TransferCenter::managerFor(*cloudItem("/x"));
    }

    // Builds a download item for an emulator path that lands in the downloads folder. The file
    // name is the last path section: "/Docs/report.pdf" gives "report.pdf", and "/Big" gives
    // "Big".
    TransferItem cloudItem(const std::string& path, bool isFolder = false) const
    {
        auto item = std::make_shared<CLXDriveModel>();
        const QString text = QString::fromStdString(path);
        item->setItemIDOrPath(text);
        item->setFileName(text.section(u'/', -1));
        item->setIsFolder(isFolder);
        item->setDownloadPath(downloads);
        item->setDriveID(driveID);
        item->setDriveType("dropbox");
        // The size is read only if the file exists when the item is built. An item made for a file
        // the test adds later, such as a failure retried afterwards, keeps no size.
        if (const auto entry = dropbox->entryAt(path))
            item->setFileSize(entry->size);
        return item;
    }

    // Writes the bytes to a file of that name in the temporary directory, replacing any earlier
    // one, and returns an upload item for it. The file is closed when the QFile leaves scope, so
    // its bytes are on disk before the item is handed to a drive.
    TransferItem localItem(const QString& name, const QByteArray& bytes, const QString& parent = "/Up")
    {
        const QString path = temp.path() + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        auto item = std::make_shared<CLXDriveModel>();
        item->setLocalPath(path);
        item->setFileName(name);
        // With the default parent, "notes.txt" lands at "/Up/notes.txt" on the emulated Dropbox;
        // tests read it back there.
        item->setUploadParent(parent);
        item->setDriveID(driveID);
        item->setDriveType("dropbox");
        // The first test expects the folder-view call for this upload at depth 2. That is this
        // value carried through to addItemToViewArray.
        item->setCurViewCount(2);
        return item;
    }

    // Clicks a tab by its constant. Subtracting kUploadTab gives a zero-based index into the
    // upload, download, complete buttons. The controller's transferType() must then report that
    // same index, or the test stops.
    void showTab(int tag)
    {
        CLXSelectedButton* tabs[] = {controller->upLoadBtn, controller->downLoadBtn, controller->completeBtn};
        click(tabs[tag - CLXTransferViewController::kUploadTab]);
        ASSERT_EQ(controller->transferType(), tag - CLXTransferViewController::kUploadTab);
    }

    // The row of an item in the shown list, with the pointer over it.
    TransferTableCellView* hoveredRow(const TransferItem& item)
    {
        // The wait is bounded by testWaitBoundMs(). The returned cell is nullptr if no row for the
        // item appeared in time, and every caller asserts on that.
        TransferTableCellView* cell = nullptr;
        EXPECT_TRUE(waitFor([&] {
            // Each poll lays out the shown table's row views before asking for the item's cell. A
            // row added since the last layout can then be found.
            controller->table(TransferListKind(controller->transferType()))->layoutRowViews();
            cell = controller->cellFor(item.get());
            return cell != nullptr;
        }, testWaitBoundMs()));
        if (cell) {
            // From outside the list, so the row sees the pointer arrive.
            uitest::moveTo(controller->bottomTitle);
            // Moving to the row's centre after a point outside the table gives it an enter event.
            // A pointer already resting on it would not.
            uitest::moveTo(cell, {cell->width() / 2, cell->height() / 2});
        }
        return cell;
    }

    // Rereads the database before each search, so rows written since the last read are seen. It
    // looks through the failed uploads, the failed downloads and the finished list, and is true
    // when any row carries the id.
    static bool historyHas(qint32 id)
    {
        CLXTransferHistoryTable& history = CLXTransferHistoryTable::singleton();
        history.readSqliteData();
        for (const auto* list : {&history.upLoadFailAryM(), &history.downLoadFailAryM(), &history.completeAryM()}) {
            for (const auto& row : *list)
                if (row->fileHistoryID() == id)
                    return true;
        }
        return false;
    }

    // Members are destroyed in reverse order. The controller pointer and the window go before the
    // temporary directory, the account server and the emulator, and the emulator is torn down
    // last.
    fakecloud::FakeCloud cloud;
    std::unique_ptr<fakecloud::AccountServer> account;
    std::shared_ptr<fakecloud::DropboxService> dropbox;
    std::string email;
    QString driveID;
    QTemporaryDir temp;
    QString downloads;
    // Paths passed to the workspace recorder, in the order they were asked for.
    QStringList revealed;
    FolderViewSpy folderView;
    uitest::Window window{{900, 640}};
    CLXAlertSuperView* host = nullptr;
    // A QPointer turns null once the controller is deleted, whether by TearDown, by a test
    // rebuilding it, or with its parent window. delete controller.data() on an already deleted
    // controller then deletes nothing.
    QPointer<CLXTransferViewController> controller;
};

TEST_F(TransferListTest, ItemsReachTheirRowsAndFollowTheDriveToTheirEndsAndBackFromTheHistory)
{
    // A 200000-byte file that exists. "/Docs/gone.pdf" is not added until later, so its download
    // fails.
    dropbox->addFileWithContent("/Docs/report.pdf", std::string(200000, 'r'));
    auto done = cloudItem("/Docs/report.pdf");
    auto missing = cloudItem("/Docs/gone.pdf");
    auto upload = localItem("notes.txt", "notes for later");

    // What a screen does: the list first, then the manager.
    dropbox->holdTransfers(true);
    controller->addNewDownloadAry(TransferItems{done, missing});
    controller->addNewUploadAry(TransferItems{upload});
    // Adding an item to the controller gives it the waiting text and marks its direction before
    // any manager call. A download and an upload differ in isDownLoad().
    EXPECT_EQ(done->currentProgressStr(), LocalizedText("transfer_waiting"));
    EXPECT_TRUE(done->isDownLoad());
    EXPECT_FALSE(upload->isDownLoad());
    EXPECT_NE(done->guid(), missing->guid());
    // The manager receives the same shared items the controller lists. Their state changes reach
    // the rows without copying.
    manager()->downloadItems({done, missing});
    manager()->uploadItems({upload});
    EXPECT_EQ(controller->model(TransferListKind::Upload)->rowCount(), 1);
    EXPECT_EQ(controller->model(TransferListKind::Download)->rowCount(), 2);
    // The upload tab shows its one row.
    auto* upRow = qobject_cast<TransferUpTableCellView*>(hoveredRow(upload));
    ASSERT_NE(upRow, nullptr);
    EXPECT_EQ(upRow->titleField->text(), "notes.txt");
    // With the upload tab shown, the bottom title carries the count of its one row: "%lu" in the
    // localized text becomes "1".
    EXPECT_EQ(controller->bottomTitle->text(), LocalizedText("TransferControl_CompleteCountTxt").replace("%lu", "1"));

    dropbox->holdTransfers(false);
    ASSERT_TRUE(waitFor([&] { return done->state() == TransferState::Downloaded; }));
    // A download of a path the emulator lacks ends DownloadFailed rather than waiting.
    ASSERT_TRUE(waitFor([&] { return missing->state() == TransferState::DownloadFailed; }));
    ASSERT_TRUE(waitFor([&] { return upload->state() == TransferState::Uploaded; }));
    // History rows are written off the main thread; their ids come back afterwards.
    ASSERT_TRUE(waitFor([&] {
        // All three items must have a history id and exactly one folder-view call must exist
        // before the lists are read. Reading earlier could see rows not yet moved.
        return folderView.calls.size() == 1 && missing->fileHistoryID() != 0 && done->fileHistoryID() != 0
            && upload->fileHistoryID() != 0;
    }));
    // Lets queued list updates reach the controller on the main thread before its arrays are
    // compared.
    QCoreApplication::processEvents();

    // Done items lead the finished list, newest first; the failed one stays.
    EXPECT_EQ(controller->downLoadAryM(), TransferItems{missing});
    EXPECT_TRUE(controller->upLoadAryM().isEmpty());
    // Both the finished download and the finished upload are in the finished list. Their order is
    // not fixed here, so membership is checked instead of positions.
    ASSERT_EQ(controller->completeAryM().size(), 2);
    EXPECT_TRUE(controller->completeAryM().contains(done) && controller->completeAryM().contains(upload));
    // An ended item, finished or failed, is no longer observed by the center, has a history row,
    // and has an empty progress text.
    for (const auto& item : {done, missing, upload}) {
        EXPECT_FALSE(controller->transferCenter()->isObserving(item.get()));
        EXPECT_NE(item->fileHistoryID(), 0);
        EXPECT_TRUE(item->currentProgressStr().isEmpty());
    }
    // The one folder-view call: the upload, ready to stand in its folder's list.
    EXPECT_EQ(folderView.calls[0].first, 2);
    EXPECT_EQ(folderView.calls[0].second, upload);
    // Once uploaded, "notes.txt" splits into display name "notes" and extension "txt". The
    // emulated Dropbox holds the exact bytes that were written locally.
    EXPECT_EQ(upload->displayName(), "notes");
    EXPECT_EQ(upload->extension(), "txt");
    EXPECT_EQ(dropbox->fileContent("/Up/notes.txt"), "notes for later");

    showTab(CLXTransferViewController::kDownloadTab);
    auto* failedRow = qobject_cast<TransferDownTableCellView*>(hoveredRow(missing));
    ASSERT_NE(failedRow, nullptr);
    // A failed row under the pointer shows its failure text and its retry button; the progress
    // ring is hidden.
    EXPECT_TRUE(failedRow->downloadFaildField->isVisible());
    EXPECT_TRUE(failedRow->reDownLoad->isVisible());
    EXPECT_FALSE(failedRow->progressView->isVisible());

    // A new sign-in's list: the failed and finished items come back from the history.
    delete controller.data();
    makeController();
    EXPECT_TRUE(controller->upLoadAryM().isEmpty());
    ASSERT_EQ(controller->downLoadAryM().size(), 1);
    EXPECT_EQ(controller->downLoadAryM()[0]->fileHistoryID(), missing->fileHistoryID());
    EXPECT_EQ(controller->downLoadAryM()[0]->state(), TransferState::DownloadFailed);
    QList<TransferState> finished;
    for (const auto& item : controller->completeAryM())
        finished << item->state();
    // Sorting makes the check independent of the order the history returns the two finished rows
    // in.
    std::sort(finished.begin(), finished.end());
    EXPECT_EQ(finished, (QList<TransferState>{TransferState::Downloaded, TransferState::Uploaded}));
    // A restored failure is not observed until it is retried.
    EXPECT_FALSE(controller->transferCenter()->isObserving(controller->downLoadAryM()[0].get()));

    // The restored failure retried once its file exists lands in the folder it was
    // to go to (the drive numbers a name an earlier run held).
    const TransferItem restoredFailure = controller->downLoadAryM()[0];
    const QString target = missing->localPath();
    // Adding the file now gives the retry something to fetch. Its content, "found again", is what
    // must land on disk.
    dropbox->addFileWithContent("/Docs/gone.pdf", "found again");
    showTab(CLXTransferViewController::kDownloadTab);
    auto* retryRow = qobject_cast<TransferDownTableCellView*>(hoveredRow(restoredFailure));
    ASSERT_NE(retryRow, nullptr);
    ASSERT_TRUE(waitFor([&] { return retryRow->reDownLoad->isVisible(); }));
    click(retryRow->reDownLoad);
    ASSERT_TRUE(waitFor([&] { return restoredFailure->state() == TransferState::Downloaded; }));
    ASSERT_TRUE(waitFor([&] { return controller->completeAryM().size() == 3; }));
    // Only the folders are compared: the file name may be numbered against a name already taken,
    // while the folder must be the same.
    EXPECT_EQ(QFileInfo(restoredFailure->localPath()).path(), QFileInfo(target).path());
    QFile landed(restoredFailure->localPath());
    ASSERT_TRUE(landed.open(QIODevice::ReadOnly));
    EXPECT_EQ(landed.readAll(), "found again");

    // The finished download is revealed; a finished upload has no find button.
    showTab(CLXTransferViewController::kCompleteTab);
    TransferItem restoredDone;
    // The finished download is found by file name because the rebuilt list holds restored objects,
    // not `done` itself.
    for (const auto& item : controller->completeAryM())
        if (item->fileName() == "report.pdf")
            restoredDone = item;
    auto* doneRow = qobject_cast<TransferCompleteTableCellView*>(hoveredRow(restoredDone));
    ASSERT_NE(doneRow, nullptr);
    ASSERT_TRUE(doneRow->findButton->isVisible());
    click(doneRow->findButton);
    // The restored row reveals the same local path the original download wrote. Exactly one reveal
    // happened.
    EXPECT_EQ(revealed, QStringList{done->localPath()});
}

TEST_F(TransferListTest, PauseResumeCancelAndRetryReachTheDrive)
{
    // Two 2000000-byte files slowed by the emulator's pace stay running long enough for the row's
    // buttons to be clicked. "/Big/three.bin" does not exist yet, so `later` fails.
    constexpr int kSize = 2000000;
    dropbox->addFileWithContent("/Big/one.bin", std::string(kSize, '1'));
    dropbox->addFileWithContent("/Big/two.bin", std::string(kSize, '2'));
    auto one = cloudItem("/Big/one.bin");
    auto two = cloudItem("/Big/two.bin");
    auto later = cloudItem("/Big/three.bin");
    dropbox->setDownloadPace(std::chrono::milliseconds(20));
    controller->addNewDownloadAry(TransferItems{one, two, later});
    manager()->downloadItems({one, two, later});
    showTab(CLXTransferViewController::kDownloadTab);
    ASSERT_TRUE(waitFor([&] { return one->state() == TransferState::Downloading; }));

    // Pause and continue from the row's own buttons.
    auto* row = qobject_cast<TransferDownTableCellView*>(hoveredRow(one));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->pauseButton->isVisible());
    // A running download under the pointer shows its pause button in place of the progress ring.
    EXPECT_FALSE(row->progressView->isVisible());
    click(row->pauseButton);
    ASSERT_TRUE(waitFor([&] { return one->state() == TransferState::DownloadPaused; }));
    ASSERT_TRUE(waitFor([&] { return row->contiuneDownLoadButton->isVisible(); }));
    click(row->contiuneDownLoadButton);
    // Either state is accepted: at this pace the resumed download may already have finished when
    // the poll first looks.
    ASSERT_TRUE(waitFor([&] { return one->state() == TransferState::Downloading || one->state() == TransferState::Downloaded; }));

    // Removing a running download cancels it and drops the row at once.
    auto* second = hoveredRow(two);
    ASSERT_NE(second, nullptr);
    click(second->closeButton);
    // The row leaves the list at the click, before the drive reports the cancel. The state is
    // therefore awaited only after this check.
    EXPECT_FALSE(controller->downLoadAryM().contains(two));
    ASSERT_TRUE(waitFor([&] { return two->state() == TransferState::DownloadCancelled; }));
    // Each action told the usage service, with the drive's type.
    ASSERT_TRUE(waitFor([&] {
        QStringList actions;
        // Each usage hit is read by its parameters: ec for the category, ea for the action and cd2
        // for the drive type. Only Dropbox download hits count.
        for (const auto& hit : cloud.requestsTo("/analytics/collect")) {
            if (hit.param("ec") == "Download" && hit.param("cd2") == "dropbox")
                actions << QString::fromStdString(hit.param("ea"));
        }
        // Exactly two Pause hits and one Cancel hit are awaited for the pause, the resume and the
        // removal made above.
        return actions.count("Pause") == 2 && actions.count("Cancel") == 1;
    }, testWaitBoundMs()));
    // With the pace back to zero `one` finishes quickly, and its file must have all 2000000 bytes.
    dropbox->setDownloadPace(std::chrono::milliseconds(0));
    ASSERT_TRUE(waitFor([&] { return one->state() == TransferState::Downloaded; }));
    EXPECT_EQ(QFileInfo(one->localPath()).size(), kSize);

    // A failed download retried once its file exists finishes, keeping its history row.
    ASSERT_TRUE(waitFor([&] { return later->state() == TransferState::DownloadFailed && later->fileHistoryID() != 0; }));
    // Kept to prove the retry updates the same history row rather than writing a new one.
    const qint32 row3 = later->fileHistoryID();
    dropbox->addFileWithContent("/Big/three.bin", "three");
    auto* failed = qobject_cast<TransferDownTableCellView*>(hoveredRow(later));
    ASSERT_NE(failed, nullptr);
    ASSERT_TRUE(waitFor([&] { return failed->reDownLoad->isVisible(); }));
    click(failed->reDownLoad);
    // The click makes the center observe the item again at once, before any byte arrives.
    EXPECT_TRUE(controller->transferCenter()->isObserving(later.get()));
    ASSERT_TRUE(waitFor([&] { return later->state() == TransferState::Downloaded; }));
    ASSERT_TRUE(waitFor([&] { return controller->completeAryM().contains(later); }));
    // Lets the queued history write and list move reach the main thread before the id is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(later->fileHistoryID(), row3);

    // An upload whose source went away: the alert, and the row stays failed.
    auto up = localItem("draft.txt", "draft");
    // A full storage makes the first upload fail. The source is then moved away, so the retry
    // meets a missing file instead of a full drive.
    dropbox->setStorageFull(true);
    controller->addNewUploadAry(TransferItems{up});
    manager()->uploadItems({up});
    ASSERT_TRUE(waitFor([&] { return up->state() == TransferState::UploadFailed; }));
    dropbox->setStorageFull(false);
    QFile::rename(up->localPath(), up->localPath() + ".moved");
    showTab(CLXTransferViewController::kUploadTab);
    auto* upRow = qobject_cast<TransferUpTableCellView*>(hoveredRow(up));
    ASSERT_NE(upRow, nullptr);
    ASSERT_TRUE(waitFor([&] { return upRow->reUpLoad->isVisible(); }));
    click(upRow->reUpLoad);
    // The retry of a missing source shows an alert on the host, and the item stays failed instead
    // of being sent.
    ASSERT_TRUE(waitFor([&] { return !host->isIdle(); }, testWaitBoundMs()));
    EXPECT_EQ(up->state(), TransferState::UploadFailed);
    QFile::rename(up->localPath() + ".moved", up->localPath());
    // The pointer is moved onto the row again, so it shows its retry button for the second click.
    uitest::moveTo(upRow, {upRow->width() / 2, upRow->height() / 2});
    click(upRow->reUpLoad);
    ASSERT_TRUE(waitFor([&] { return up->state() == TransferState::Uploaded; }));
    EXPECT_EQ(dropbox->fileContent("/Up/draft.txt"), "draft");
}

TEST(TransferRowText, EachStateShowsItsProgressText)
{
    const QString waiting = LocalizedText("transfer_waiting");
    // Builds the running text for a whole percent by putting the number in place of "%@".
    const auto tip = [](int percent) { return LocalizedText("TransferControl_TransferingProgressTips").replace("%@", QString::number(percent)); };
    // Each case sets a state, the text the engine last wrote and a progress, and gives the text
    // the row must show.
    struct Case {
        TransferState state;
        QString engineText;
        double progress;
        QString shown;
    } const cases[] = {
        {TransferState::DownloadWaiting, waiting, 0, waiting},
        {TransferState::UploadWaiting, waiting, 0, waiting},
        // Bytes arrive below the first whole percent: the engine has not written yet.
        {TransferState::Downloading, waiting, 0.2, tip(0)},
        {TransferState::Uploading, waiting, 3.7, tip(3)},
        {TransferState::Downloading, tip(42), 42.5, tip(42)},
        {TransferState::DownloadPaused, tip(42), 42.5, LocalizedText("transfer_paused")},
        // Running again after a pause that the engine had not followed with a new percent.
        {TransferState::Downloading, LocalizedText("transfer_paused"), 42.5, tip(42)},
        {TransferState::DownloadFailed, tip(42), 42.5, tip(42)},
        {TransferState::Downloaded, QString(), 0, QString()},
    };
    for (const Case& c : cases) {
        auto item = std::make_shared<CLXDriveModel>();
        item->setState(c.state);
        item->setCurrentProgressStr(c.engineText);
        item->setProgress(c.progress);
        // The state's number is streamed so a failing case can be told from the others.
        EXPECT_EQ(CLXTransferViewController::progressText(*item), c.shown) << int(c.state);
    }
}

TEST_F(TransferListTest, EveryFinishedTransferIsDrawnWithItsNameSizeAndCloud)
{
    // Transfers that end one by one while the empty finished list is shown, while the
    // pane is closed, while another tab is shown, then while the finished list is shown.
    dropbox->addFileWithContent("/F/first.pdf", std::string(3000, 'a'));
    dropbox->addFileWithContent("/F/third.pdf", std::string(5000, 'c'));
    // Two uploads and two downloads of distinct sizes, so each finished row's size text differs.
    const TransferItems ups{localItem("second.txt", QByteArray(4000, 'b')), localItem("fourth.txt", QByteArray(6000, 'd'))};
    const TransferItems downs{cloudItem("/F/first.pdf"), cloudItem("/F/third.pdf")};
    // Each transfer is put in the list before the manager runs it, as a screen does. The wait
    // needs both the finished list and a history id, so each ends fully before the next one
    // starts.
    const auto finish = [&](const TransferItem& item, bool upload) {
        if (upload) {
            controller->addNewUploadAry(TransferItems{item});
            manager()->uploadItems({item});
        } else {
            controller->addNewDownloadAry(TransferItems{item});
            manager()->downloadItems({item});
        }
        ASSERT_TRUE(waitFor([&] { return controller->completeAryM().contains(item) && item->fileHistoryID() != 0; }));
    };
    // The first finished row appears under a pointer that rests where the empty
    // list's picture was: it is entered without a move.
    showTab(CLXTransferViewController::kCompleteTab);
    ASSERT_TRUE(controller->completeAryM().isEmpty());
    CLXCustomTableView* doneTable = controller->table(TransferListKind::Complete);
    // The pointer is placed in the pane's middle at a height inside the empty finished table. No
    // move follows before the first row appears under it.
    uitest::moveTo(controller, {controller->width() / 2, doneTable->mapTo(controller, QPoint(0, 38)).y()});
    finish(downs[0], false);
    {
        TransferTableCellView* first = nullptr;
        EXPECT_TRUE(waitFor([&] {
            first = controller->cellFor(downs[0].get());
            return first && first->isPointerOver();
        }));
    }
    // The second transfer ends while the pane is hidden and the third while the upload tab is
    // shown. The finished list must be right however the pane stood.
    showTab(CLXTransferViewController::kUploadTab);
    controller->hide();
    finish(ups[0], true);
    controller->show();
    showTab(CLXTransferViewController::kUploadTab);
    finish(downs[1], false);
    showTab(CLXTransferViewController::kCompleteTab);
    // The pointer rests on the top row while the last one ends and takes its place:
    // the hover moves to the row now under the pointer.
    TransferTableCellView* wasTop = hoveredRow(controller->completeAryM().first());
    ASSERT_NE(wasTop, nullptr);
    ASSERT_TRUE(wasTop->isPointerOver());
    finish(ups[1], true);
    QCoreApplication::processEvents();
    ASSERT_EQ(controller->completeAryM().size(), 4);
    {
        CLXCustomTableView* done = controller->table(TransferListKind::Complete);
        TransferTableCellView* top = nullptr;
        ASSERT_TRUE(waitFor([&] {
            top = controller->cellFor(ups[1].get());
            // The new top row must both report the pointer over it and be the hovered row view at
            // index 0.
            return top && top->isPointerOver() && done->rowViewAtRow(0) && done->rowViewAtRow(0)->isHovered();
        }));
        // The former top row, now pushed to index 1, has lost the hover and hides its close
        // button.
        EXPECT_FALSE(wasTop->isPointerOver());
        EXPECT_FALSE(done->rowViewAtRow(1)->isHovered());
        EXPECT_TRUE(top->closeButton->isVisible());
        EXPECT_FALSE(wasTop->closeButton->isVisible());
    }
    // With four finished rows the finished tab's title uses this text with "%lu" replaced by "4".
    EXPECT_EQ(controller->bottomTitle->text(), LocalizedText("TransferControl_CompleteCountTxt1").replace("%lu", "4"));

    CLXCustomTableView* table = controller->table(TransferListKind::Complete);
    std::set<int> tops;
    // Each finished row is checked while hovered, so the hover look is shown to keep the name,
    // size, day and cloud icon.
    for (const TransferItem& item : controller->completeAryM()) {
        SCOPED_TRACE(item->fileName().toStdString());
        // Under the pointer too: the look it takes there keeps the row's texts.
        auto* row = qobject_cast<TransferCompleteTableCellView*>(hoveredRow(item));
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(waitFor([&] { return row->isVisible(); }));
        EXPECT_EQ(row->getDriveModel(), item);
        EXPECT_EQ(row->titleField->text(), item->fileName());
        EXPECT_TRUE(row->titleField->isVisible());
        EXPECT_EQ(row->sizeField->text(), StringHelper::getFileSizeString(item->fileSize(), 2));
        EXPECT_EQ(row->timeFiled->text(), LocalizedText("Date_Today"));
        EXPECT_FALSE(row->cloudiCon->pixmap().isNull());
        const int top = row->mapTo(table->viewport(), QPoint(0, 0)).y();
        // A row's top inside the viewport equals the table's position for the item's index, so the
        // rows stand in list order.
        EXPECT_EQ(top, table->rowViewportPosition(controller->completeAryM().indexOf(item)));
        tops.insert(top);
        // Ink where the name is drawn.
        const QImage picture = uitest::picture(row);
        int ink = 0;
        const QRect name = row->titleField->geometry();
        for (int y = name.top(); y <= name.bottom(); ++y)
            for (int x = name.left(); x < std::min(name.right(), name.left() + 60); ++x)
                ink += qGray(picture.pixel(x, y)) < 128 ? 1 : 0;
        EXPECT_GT(ink, 10);
    }
    // Four distinct tops: no two rows were drawn at the same height.
    EXPECT_EQ(tops.size(), 4u);
}

TEST_F(TransferListTest, TabsFitTheirTitlesInEveryLanguageAndALanguageChangeRewritesTheRows)
{
    dropbox->addFileWithContent("/L/day.txt", "day");
    auto done = cloudItem("/L/day.txt");
    controller->addNewDownloadAry(TransferItems{done});
    manager()->downloadItems({done});
    // Ends only once the item is in the finished list and has a history row, so the row shown
    // below is its finished row.
    ASSERT_TRUE(waitFor([&] { return controller->completeAryM().contains(done) && done->fileHistoryID() != 0; }));
    showTab(CLXTransferViewController::kCompleteTab);
    auto* row = qobject_cast<TransferCompleteTableCellView*>(hoveredRow(done));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->timeFiled->text(), LocalizedText("Date_Today"));

    // A tab's title is drawn whole inside its button: no ink at either end.
    const auto inkAtEnds = [](CLXSelectedButton* tab) {
        const QImage img = uitest::picture(tab);
        int ink = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x : {0, 1, 2, img.width() - 3, img.width() - 2, img.width() - 1})
                ink += qGray(img.pixel(x, y)) < 160 ? 1 : 0;
        return ink;
    };
    // The list ends with English again, so the language found afterwards is English.
    for (const char* language : {"en", "ja", "fr", "de", "es", "ar", "en"}) {
        SCOPED_TRACE(language);
        UserDefaults::standard().setObject("AppleLanguages", QStringList({language}));
        NotificationCenter::defaultCenter().postNotification("change_all_language");
        // The complete tab's title matching the current localized text shows the change reached
        // the pane before anything is measured.
        ASSERT_TRUE(waitFor([&] { return controller->completeBtn->buttonTitle() == LocalizedText("TransferControl_Transfer3"); }));
        int right = 0;
        for (CLXSelectedButton* tab : {controller->upLoadBtn, controller->downLoadBtn, controller->completeBtn}) {
            EXPECT_EQ(inkAtEnds(tab), 0) << tab->buttonTitle().toStdString();
            // Each tab starts at or after the right end of the one before it, so no two tabs
            // overlap.
            EXPECT_GE(tab->x(), right);
            right = tab->x() + tab->width();
        }
        // The underline lies under the shown tab, as wide as it.
        EXPECT_EQ(controller->moveLineView->x(), controller->completeBtn->x());
        EXPECT_EQ(controller->moveLineView->width(), controller->completeBtn->width());
        // The finished row's day is written again in the language shown.
        EXPECT_TRUE(waitFor([&] {
            auto* cell = qobject_cast<TransferCompleteTableCellView*>(controller->cellFor(done.get()));
            return cell && cell->timeFiled->text() == LocalizedText("Date_Today");
        }));
    }
}

TEST_F(TransferListTest, ACancelledDownloadLeavesNoPartialFileWhereAPauseKeepsOne)
{
    constexpr int kSize = 2000000;
    dropbox->addFileWithContent("/Big/paused.bin", std::string(kSize, 'p'));
    dropbox->addFileWithContent("/Big/running.bin", std::string(kSize, 'r'));
    auto paused = cloudItem("/Big/paused.bin");
    auto running = cloudItem("/Big/running.bin");
    // Both files are slowed so the pause, resume and removal happen while bytes are still
    // arriving.
    dropbox->setDownloadPace(std::chrono::milliseconds(20));
    controller->addNewDownloadAry(TransferItems{paused, running});
    manager()->downloadItems({paused, running});
    showTab(CLXTransferViewController::kDownloadTab);
    // Files left behind by a download carry one of these two suffixes; hidden files are included.
    const auto leftovers = [this] {
        return QDir(downloads).entryList({"*.kwp-downloading", "*.kwp-resume"}, QDir::Files | QDir::Hidden);
    };
    const auto partialOf = [this](const TransferItem& item) {
        return QDir(downloads).filePath(item->fileName() + ".kwp-downloading");
    };
    // Both downloads must have written bytes to their partial files before any button is pressed,
    // so there is something to keep or remove.
    ASSERT_TRUE(waitFor([&] { return QFileInfo(partialOf(paused)).size() > 0 && QFileInfo(partialOf(running)).size() > 0; }));
    // Nothing reads a download's reply once a pause or a cancel has closed it.
    MessageCapture console;

    // Pause, resume and pause again from the row: the partial file stays for the resume.
    // The row says what the download does: its percent while bytes arrive, "Paused".
    auto* row = qobject_cast<TransferDownTableCellView*>(hoveredRow(paused));
    ASSERT_NE(row, nullptr);
    // Takes the text before "%@". The check then holds for any percent the row happens to show.
    const QString percentWord = LocalizedText("TransferControl_TransferingProgressTips").section("%@", 0, 0);
    EXPECT_TRUE(waitFor([&] { return row->progessField->text().startsWith(percentWord); }))
        << row->progessField->text().toStdString();
    click(row->pauseButton);
    ASSERT_TRUE(waitFor([&] { return paused->state() == TransferState::DownloadPaused; }));
    EXPECT_TRUE(waitFor([&] { return row->progessField->text() == LocalizedText("transfer_paused"); }))
        << row->progessField->text().toStdString();
    ASSERT_TRUE(waitFor([&] { return row->contiuneDownLoadButton->isVisible(); }));
    click(row->contiuneDownLoadButton);
    ASSERT_TRUE(waitFor([&] { return paused->state() == TransferState::Downloading; }));
    ASSERT_TRUE(waitFor([&] { return row->pauseButton->isVisible(); }));
    click(row->pauseButton);
    ASSERT_TRUE(waitFor([&] { return paused->state() == TransferState::DownloadPaused; }));
    QCoreApplication::processEvents();
    // After the second pause the partial file is still on disk, for the next resume to continue.
    EXPECT_TRUE(QFileInfo::exists(partialOf(paused)));

    // Removing the paused row, and a running one, cancels them: nothing is left.
    click(row->closeButton);
    ASSERT_TRUE(waitFor([&] { return paused->state() == TransferState::DownloadCancelled; }));
    auto* second = hoveredRow(running);
    ASSERT_NE(second, nullptr);
    click(second->closeButton);
    ASSERT_TRUE(waitFor([&] { return running->state() == TransferState::DownloadCancelled; }));
    // Both patterns match nothing, and then the folder holds no files at all, hidden ones
    // included.
    EXPECT_TRUE(waitFor([&] { return leftovers().isEmpty(); })) << leftovers().join(", ").toStdString();
    EXPECT_TRUE(QDir(downloads).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << QDir(downloads).entryList(QDir::Files | QDir::Hidden).join(", ").toStdString();
    EXPECT_EQ(MessageCapture::linesWith("device not open").join("\n").toStdString(), "");
    // The pace is reset so the emulator serves the next test at full speed.
    dropbox->setDownloadPace(std::chrono::milliseconds(0));
}

TEST_F(TransferListTest, AFailedRowShowsTheDrivesReasonWhenItGaveOne)
{
    // The reason and the generic failure text are read below in English.
    UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
    auto clash = localItem("plan.txt", "plan");
    auto plain = localItem("other.txt", "other");
    controller->addNewUploadAry(TransferItems{clash, plain});
    const QString reason = LocalizedText("TransferControl_NameTakenTxt").replace("%@", "plan.txt");
    // The localized text puts the name between curly quotes, checked whole here.
    EXPECT_EQ(reason, QString::fromUtf8("\u201cplan.txt\u201d already exists in this folder"));
    // States and the reason are set directly, without a drive. Only `clash` has a reason; `plain`
    // must fall back to the generic failed text.
    clash->setState(TransferState::UploadFailed);
    clash->setFailureReason(reason);
    plain->setState(TransferState::UploadFailed);
    showTab(CLXTransferViewController::kUploadTab);
    auto* clashRow = qobject_cast<TransferUpTableCellView*>(hoveredRow(clash));
    auto* plainRow = qobject_cast<TransferUpTableCellView*>(hoveredRow(plain));
    ASSERT_NE(clashRow, nullptr);
    ASSERT_NE(plainRow, nullptr);
    ASSERT_TRUE(waitFor([&] { return clashRow->downloadFaildField->text() == reason; }));
    EXPECT_TRUE(clashRow->downloadFaildField->isVisible());
    EXPECT_EQ(plainRow->downloadFaildField->text(), LocalizedText("TransferControl_TransferingFailedTxt"));
    // The day follows the longer text instead of running over it.
    EXPECT_GE(clashRow->timeField->x(), clashRow->downloadFaildField->x() +
                                            DesignFonts::textSize(reason, clashRow->downloadFaildField->font()).width());

    // In a pane as narrow as the window gives it, the reason is shortened and the day
    // still follows it, both before the direction mark; the whole reason is the tip.
    controller->resize(380, controller->height());
    ASSERT_TRUE(waitFor([&] { return clashRow->width() < 400 && clashRow->downloadFaildField->text() != reason; }));
    // The shortened reason ends with an ellipsis, U+2026, while the full reason moves to the
    // tooltip.
    EXPECT_TRUE(clashRow->downloadFaildField->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(clashRow->downloadFaildField->toolTip(), reason);
    EXPECT_GE(clashRow->timeField->x(), clashRow->downloadFaildField->geometry().right());
    // The day's right edge stays at or left of the direction image.
    EXPECT_LE(clashRow->timeField->geometry().right(), clashRow->downOrUpImage->x());
    EXPECT_EQ(plainRow->downloadFaildField->text(), LocalizedText("TransferControl_TransferingFailedTxt"));
}

TEST_F(TransferListTest, ClearAllAsksFirstAndClearsOnlyTheListShown)
{
    dropbox->addFileWithContent("/C/kept.txt", "kept");
    auto kept = cloudItem("/C/kept.txt");
    // "/C/none.txt" is never added to the emulator, so this download fails and stays in the
    // download list.
    auto failed = cloudItem("/C/none.txt");
    controller->addNewDownloadAry(TransferItems{kept, failed});
    manager()->downloadItems({kept, failed});
    ASSERT_TRUE(waitFor([&] { return kept->fileHistoryID() != 0 && failed->fileHistoryID() != 0; }));
    QCoreApplication::processEvents();
    // The finished list holds only the download that succeeded.
    ASSERT_EQ(controller->completeAryM(), TransferItems{kept});

    // A short window high on the screen: the question has room below it on screen,
    // none below the window's lower edge, where the bottom bar sits.
    window.widget()->setGeometry(0, 0, 900, 320);
    controller->setGeometry(0, 0, 900, 320);
    showTab(CLXTransferViewController::kDownloadTab);
    EXPECT_TRUE(controller->pauseBtn->isVisible());
    click(controller->deleteBtn);
    ASSERT_TRUE(controller->devPopover() && controller->devPopover()->isShown());
    const QRect question = controller->devPopover()->frameGeometry();
    const QRect inWindow(window.widget()->mapToGlobal(QPoint(0, 0)), window.widget()->size());
    // The popover's frame lies inside the window's global rectangle. The failing message gives its
    // top, its height and the window's height.
    EXPECT_TRUE(inWindow.contains(question)) << question.y() << "+" << question.height() << " in " << inWindow.height();
    EXPECT_LE(question.bottom(), controller->deleteBtn->mapToGlobal(QPoint(0, 0)).y());
    // A second click closes it; No closes it and changes nothing.
    click(controller->deleteBtn);
    EXPECT_FALSE(controller->devPopover()->isShown());
    click(controller->deleteBtn);
    ASSERT_TRUE(controller->devPopover()->isShown());
    // Cancel closes the question and leaves the one failed row in place.
    click(controller->devPopover()->contentViewController()->cancelBtn);
    EXPECT_FALSE(controller->devPopover()->isShown());
    EXPECT_EQ(controller->downLoadAryM().size(), 1);

    click(controller->deleteBtn);
    // OK clears the shown download list at once. The empty-list box then shows and the count reads
    // "0".
    click(controller->devPopover()->contentViewController()->okBtn);
    EXPECT_FALSE(controller->devPopover()->isShown());
    EXPECT_TRUE(controller->downLoadAryM().isEmpty());
    EXPECT_TRUE(controller->nodataBox->isVisible());
    EXPECT_EQ(controller->bottomTitle->text(), LocalizedText("TransferControl_CompleteCountTxt").replace("%lu", "0"));
    // The finished list and its history row are untouched.
    EXPECT_EQ(controller->completeAryM(), TransferItems{kept});
    // Clearing removed the failed item's history row. The finished item's row and its file on disk
    // remain.
    EXPECT_FALSE(historyHas(failed->fileHistoryID()));
    EXPECT_TRUE(historyHas(kept->fileHistoryID()));
    EXPECT_TRUE(QFileInfo::exists(kept->localPath()));
}

// Many transfers end together and the list is rebuilt, or the user signs out, before
// their history rows could reach the disk: every row is there afterwards, and a row
// removed before its id reached the item stays removed.
TEST_F(TransferListTest, RowsOfTransfersThatJustEndedSurviveARebuildAndASignOut)
{
    // 300 items per batch. The three batches below give the database 3 × 300 = 900 rows to keep,
    // less one removed.
    constexpr int kCount = 300;
    int serial = 0;
    // Builds one batch with no drive involved and marks each item uploaded directly. The
    // static-free serial keeps names unique across batches: f1–f300, then f301–f600, then
    // f601–f900.
    auto endTogether = [&] {
        TransferItems items;
        for (int i = 0; i < kCount; ++i) {
            auto item = std::make_shared<CLXDriveModel>();
            item->setFileName(QStringLiteral("f%1.txt").arg(++serial));
            item->setDriveID(driveID);
            item->setDriveType("dropbox");
            // Sizes 0 to 299, so every row is distinct in size as well as in name.
            item->setFileSize(i);
            items << item;
        }
        controller->addNewUploadAry(items);
        for (const auto& item : items)
            item->setState(TransferState::Uploaded);
        return items;
    };
    // Sorted names, so lists can be compared whatever order they come back in.
    auto names = [](const TransferItems& items) {
        QStringList list;
        for (const auto& item : items)
            list << item->fileName();
        list.sort();
        return list;
    };

    // Rebuilt in the very turn they ended.
    TransferItems first = endTogether();
    // The controller is rebuilt before the event loop runs even once after the states changed.
    // Rows still in flight must reach the history anyway.
    delete controller.data();
    makeController();
    EXPECT_EQ(names(controller->completeAryM()), names(first));
    for (const auto& item : controller->completeAryM())
        EXPECT_NE(item->fileHistoryID(), 0);

    // Rebuilt one turn later, their rows queued; one of them removed at once.
    TransferItems second = endTogether();
    // One turn passes, so this batch's history writes are queued but not necessarily done.
    QCoreApplication::processEvents();
    // takeFirst also drops the removed item from `second`. The expected list `first + second`
    // therefore holds 599 names.
    const TransferItem removed = second.takeFirst();
    controller->transferCenter()->removeItem(TransferListKind::Complete, removed);
    delete controller.data();
    makeController();
    EXPECT_EQ(names(controller->completeAryM()), names(first + second));

    // Signed out in the turn they ended: the file holds every row at once.
    TransferItems third = endTogether();
    QCoreApplication::processEvents();
    // Signing out in the same turn the third batch ended must still write all of its rows.
    CLXCloudManager::singleton().logoutAccount();
    SqliteDatabase db(TempHelper::getPhotoSqliteConfigPath(QString::fromStdString(email)) + "/filehistory");
    ASSERT_TRUE(db.open());
    // Counts all rows and the distinct names in the history table of this user's database.
    auto rs = db.executeQuery("select count(*) as n, count(distinct transfer_name) as names from history");
    ASSERT_TRUE(rs->next());
    // 3 × 300 − 1 = 899 rows and 899 distinct names: every row written once, and only the removed
    // one missing.
    EXPECT_EQ(rs->intForColumn("n"), 3 * kCount - 1);
    EXPECT_EQ(rs->intForColumn("names"), 3 * kCount - 1);
}

TEST_F(TransferListTest, TheMainViewKeepsOnePaneInTheHubAndShowsIt)
{
    auto main = std::make_unique<CLXMainViewController>(nullptr);
    // The main view creates its transfer pane, and the hub reports that same pane as long as the
    // main view holds it.
    CLXTransferViewController* pane = main->transferViewController();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(CLXTransferViewController::fromHub(), pane);
    // It is the main page's transfer panel: it slides in over the page.
    QWidget* view = main.get();
    view->resize(1080, 640);
    view->show();
    main->showTransferView();
    // Showing transfers keeps the main page as the content box's current widget, with the pane
    // placed inside the page.
    EXPECT_EQ(main->contentBox()->currentWidget(), static_cast<QWidget*>(main->mainPage()));
    EXPECT_TRUE(waitUntil([&] { return pane->isVisible(); }));
    EXPECT_TRUE(main->mainPage()->isAncestorOf(pane));
    // After releaseData the hub no longer returns a pane.
    main->releaseData();
    EXPECT_EQ(CLXTransferViewController::fromHub(), nullptr);
}

// ---- Without a drive

TEST(TransferCenterTest, ChangesAreGatheredIntoOneReportAndTheModelFollowsTheLists)
{
    // Usage hits of the actions get an address without a host, so none is sent.
    Endpoints::setOverrideBase("http:");
    // A center and a download-list model on it, with no drive. Items are plain CLXDriveModel
    // objects driven by setters.
    TransferCenter center;
    TransferListModel model(&center, TransferListKind::Download);
    // The model tester checks every change the model reports for consistency and reports problems
    // as warnings rather than aborting.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy changed(&center, &TransferCenter::itemsChanged);
    QSignalSpy rows(&model, &QAbstractItemModel::dataChanged);
    TransferItems items;
    // 200 default items.
    for (int i = 0; i < 200; ++i)
        items << std::make_shared<CLXDriveModel>();
    center.addNewDownloadAry(items);
    EXPECT_EQ(model.rowCount(), 200);
    // 20 steps for each of 200 items make 4000 progress changes in one turn. None is reported
    // synchronously; they arrive later as a single report.
    for (int step = 1; step <= 20; ++step)
        for (const auto& item : items)
            item->setProgress(step);
    EXPECT_EQ(changed.count(), 0);
    ASSERT_TRUE(changed.wait(testWaitBoundMs()));
    EXPECT_EQ(changed.count(), 1);
    // The one report carries all 200 changed items. The model emits one dataChanged covering rows
    // 0 to 199.
    EXPECT_EQ(changed[0][0].value<TransferItems>().size(), 200);
    ASSERT_EQ(rows.count(), 1);
    EXPECT_EQ(rows[0][0].toModelIndex().row(), 0);
    EXPECT_EQ(rows[0][1].toModelIndex().row(), 199);
    // The row reads the latest progress, 20, not an earlier step.
    EXPECT_EQ(model.index(5).data(TransferListModel::ProgressRole).toDouble(), 20);

    // A cancel changes no list; a failure keeps the row; a removal drops it.
    items[0]->setState(TransferState::DownloadCancelled);
    items[1]->setState(TransferState::DownloadFailed);
    EXPECT_EQ(model.rowCount(), 200);
    EXPECT_FALSE(center.isObserving(items[1].get()));
    // Removing items[2] drops one row, so row 2 now holds items[3].
    center.removeItem(TransferListKind::Download, items[2]);
    EXPECT_EQ(model.rowCount(), 199);
    EXPECT_EQ(model.itemAt(2), items[3]);
    center.clearList(TransferListKind::Download);
    EXPECT_EQ(model.rowCount(), 0);
    // Clearing the list leaves no state observer on its items.
    EXPECT_EQ(items[5]->observerCount(ItemKey::state), 0);
    Endpoints::setOverrideBase({});
}

TEST(TransferRowTest, TheRingFillsClockwiseFromTheTopAndStopsShortOfClosing)
{
    const struct {
        double progress;
        // Each 25 percent takes π/2 off 2.5π: 0 gives 2.5π, 25 gives 2π and 50 gives 1.5π. At 100
        // the angle stops π/1000 short of π/2, so the arc never closes. 150 is treated as 100, and
        // progress() never exceeds 100.
        double angle;
    } cases[] = {{0, 2.5 * M_PI}, {25, 2 * M_PI}, {50, 1.5 * M_PI}, {100, M_PI / 2 + M_PI / 1000},
                 {150, M_PI / 2 + M_PI / 1000}};
    CLXTransferProgressView ring;
    for (const auto& c : cases) {
        ring.setProgress(c.progress);
        EXPECT_NEAR(ring.fillPathAngle(), c.angle, 1e-9) << c.progress;
        EXPECT_LE(ring.progress(), 100);
    }
    // A quarter: the arc colour at three o'clock's side of the top right, none at the left.
    ring.setProgress(25);
    // With a quarter filled, one pixel near the top right is expected in the arc colour and one at
    // the left side light.
    const QImage picture = uitest::picture(&ring);
    const QColor arc = picture.pixelColor(19, 5);
    const QColor empty = picture.pixelColor(4, 19);
    EXPECT_LT(arc.red(), 120) << arc.name().toStdString();
    EXPECT_GT(empty.red(), 200) << empty.name().toStdString();
}

TEST(TransferRowTest, RowsShowTheButtonsOfTheirStateUnderThePointer)
{
    struct Case {
        TransferState state;
        bool over;
        bool pause, resume, retry, ring, failure;
    };
    // Each case sets a state and whether the pointer is over the row, and lists which of pause,
    // resume, retry, ring and failure text must show. The close button follows the pointer alone.
    const Case cases[] = {
        {TransferState::DownloadFailed, true, false, false, true, false, true},
        {TransferState::DownloadFailed, false, false, false, false, false, true},
        {TransferState::DownloadPaused, true, false, true, false, false, false},
        {TransferState::DownloadPaused, false, false, false, false, false, false},
        {TransferState::Downloading, true, true, false, false, false, false},
        {TransferState::DownloadWaiting, false, false, false, false, true, false},
    };
    // A bare row in a small window, without controller or drive.
    uitest::Window window({700, 100});
    auto* row = new TransferDownTableCellView(window.widget());
    ASSERT_TRUE(window.show());
    auto item = std::make_shared<CLXDriveModel>();
    row->setDriveModel(item);
    for (const Case& c : cases) {
        item->setState(c.state);
        // applyLook sets the hovered or resting look directly, in place of moving the pointer.
        row->applyLook(c.over);
        // The state's number labels each failure.
        const int state = int(c.state);
        EXPECT_EQ(row->closeButton->isVisible(), c.over) << state;
        EXPECT_EQ(row->pauseButton->isVisible(), c.pause) << state;
        EXPECT_EQ(row->contiuneDownLoadButton->isVisible(), c.resume) << state;
        EXPECT_EQ(row->reDownLoad->isVisible(), c.retry) << state;
        EXPECT_EQ(row->progressView->isVisible(), c.ring) << state;
        EXPECT_EQ(row->downloadFaildField->isVisible(), c.failure) << state;
    }
    // Uploads have no pause: a running one offers only removal; a finished upload no find.
    auto* up = new TransferUpTableCellView(window.widget());
    auto* done = new TransferCompleteTableCellView(window.widget());
    up->show();
    done->show();
    up->setDriveModel(item);
    done->setDriveModel(item);
    item->setState(TransferState::Uploading);
    up->applyLook(true);
    // A running upload under the pointer shows its close button but no retry.
    EXPECT_TRUE(up->closeButton->isVisible());
    EXPECT_FALSE(up->reUpLoad->isVisible());
    item->setState(TransferState::Uploaded);
    done->applyLook(true);
    EXPECT_TRUE(done->closeButton->isVisible());
    // A finished upload under the pointer offers removal but no find button.
    EXPECT_FALSE(done->findButton->isVisible());
}

} // namespace

TEST_F(TransferListTest, TheMainPageShowsTheTipBubbleWithTheCountAndItsCloseButtonClosesIt)
{
    // The expected bubble text below is the English one. The key is removed again at the end of
    // the test.
    UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
    auto main = std::make_unique<CLXMainViewController>(nullptr);
    QWidget* view = main.get();
    view->resize(1080, 640);
    view->show();
    CLXMainPageViewController* page = main->mainPage();
    auto* bubble = qobject_cast<CLXTransferTipShadowsView*>(page->transferTipView());
    ASSERT_NE(bubble, nullptr);
    // Shows the bubble for three added items.
    page->showTransferTipViewWithCount(3, true);
    EXPECT_TRUE(bubble->isVisible());
    EXPECT_EQ(bubble->parentWidget(), static_cast<QWidget*>(page));
    EXPECT_TRUE(bubble->showString().contains('3')) << bubble->showString().toStdString();
    // geometry().right() is the last pixel column, so adding 1 gives the edge's x, checked against
    // the page width less 12.
    EXPECT_EQ(bubble->geometry().right() + 1, page->width() - 12);
    EXPECT_EQ(bubble->showString(), "3 items added to downloads");
    // sendAction runs the close button's action as a click would, and the bubble hides.
    bubble->closeBtn()->sendAction();
    EXPECT_FALSE(bubble->isVisible());
    main->releaseData();
    UserDefaults::standard().removeObjectForKey("AppleLanguages");
}

TEST(TransferPaneTest, AtANarrowWidthTheEmptyTextWrapsInsideThePaneAndTheCornersAreRound)
{
    // The English text, whatever an earlier test left set.
    const English english;
    auto pane = std::make_unique<CLXTransferViewController>();
    pane->resize(420, 560);
    pane->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
    // The empty-list text's box stays within the pane's width at 420 pixels.
    const QRect sub = pane->noDataSubTextView->geometry();
    EXPECT_GE(sub.left(), 0);
    EXPECT_LE(sub.right(), pane->width() - 1);
    // The whole text shows, on more than one line.
    const int line = QFontMetrics(DesignFonts::font(QStringLiteral("Helvetica Neue"), 12)).height();
    EXPECT_GE(sub.height(), 2 * line);
    EXPECT_GE(sub.height(), pane->noDataSubTextView->document()->size().height());

    // Drawn over red: the four corner pixels stay red, the body does not.
    for (QWidget* rounded : {static_cast<QWidget*>(pane.get()), pane->noDataView}) {
        // Only children are drawn, with no background flag. Pixels the widget leaves unpainted
        // keep the red fill, which is what the corner checks rely on.
        QImage image(rounded->size(), QImage::Format_ARGB32);
        image.fill(Qt::red);
        QPainter painter(&image);
        rounded->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.end();
        const int w = image.width();
        const int h = image.height();
        for (const QPoint p : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
            EXPECT_EQ(image.pixelColor(p), QColor(Qt::red)) << rounded->objectName().toStdString() << p.x() << "," << p.y();
        // A pixel near the bottom middle must be painted, so the red at the corners is not just an
        // undrawn widget.
        EXPECT_NE(image.pixelColor(w / 2, h - 3), QColor(Qt::red)) << rounded->objectName().toStdString();
    }
}

TEST(TransferRowTest, TheCompletedRowKeepsItsDayOffTheSizeLineAtEveryWidth)
{
    // The row is laid out at four widths, from narrow to wide.
    for (const int width : {360, 440, 560, 900}) {
        SCOPED_TRACE(width);
        TransferCompleteTableCellView row;
        row.resize(width, TransferTableCellView::kRowHeight);
        row.timeFiled->setText(LocalizedText(QStringLiteral("Date_Yesterday")));
        row.sizeField->setText(QStringLiteral("123.45 MB"));
        // The fields are laid out explicitly after setting texts, so the geometry read next is
        // current.
        row.layoutFields();
        const QRect time = row.timeFiled->geometry();
        const QRect size = row.sizeField->geometry();
        EXPECT_FALSE(time.intersects(size));
        // The day's box is wide enough for its whole text, and it ends at or before the direction
        // image.
        EXPECT_GE(time.width(), QFontMetrics(row.timeFiled->font()).horizontalAdvance(row.timeFiled->text()));
        EXPECT_LE(time.right(), row.downOrUpImage->x());
        // The size text must fit whole only from 440 pixels on. Below that width only the
        // non-overlap checks apply.
        if (width >= 440) {
            EXPECT_GE(size.width(), QFontMetrics(row.sizeField->font()).horizontalAdvance(row.sizeField->text()));
        }
        // Nothing is drawn over the title's line.
        EXPECT_FALSE(time.intersects(row.titleField->geometry()));
    }
}

// The list's controls on a drive that runs one transfer of each kind at a time: each row
// reaches the drive's own operations, which know folders, the items waiting in its queue
// and those that never started. Every case ends with the drive idle.
class TransferControlTest : public TransferListTest {
protected:
    // One 1000000-byte file per name, large enough that a slowed download is still running when a
    // button is clicked.
    static constexpr int kFileSize = 1000000;

    void SetUp() override
    {
        TransferListTest::SetUp();
        // The drive the manager runs on. One download and one upload at a time means every item
        // after the first waits in the drive's queue.
        drive = manager()->baseDrive();
        ASSERT_TRUE(drive);
        drive->setDownloadCount(1);
        drive->setUploadCount(1);
    }

    // File i of addFiles holds kFileSize copies of the character '0' + i: "2.bin" holds only '2'.
    // Checks below read the expected byte from the file name's first character.
    static std::string bytesOf(char fill) { return std::string(kFileSize, fill); }

    // Files "<folder>/1.bin" .. "<folder>/<count>.bin", each of its own bytes.
    void addFiles(const std::string& folder, int count)
    {
        for (int i = 1; i <= count; ++i)
            dropbox->addFileWithContent(folder + "/" + std::to_string(i) + ".bin", bytesOf(char('0' + i)));
    }

    // Every downloader of the drive is checked besides the drive's own queues and counters.
    // Downloads can go on running on a loader other than the current one.
    bool driveIdle() const
    {
        for (const auto& loader : drive->downLoaders()) {
            if (loader->activedownloadCount() != 0)
                return false;
        }
        return drive->downloadArray.empty() && drive->uploadArray.empty() && drive->activedownloadCount == 0 &&
               drive->activeUploadCount == 0;
    }

    // Gives an empty array when the file cannot be opened, so a missing file never matches
    // expected content.
    static QByteArray contentOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::shared_ptr<BaseDrive> drive;
};

TEST_F(TransferControlTest, EveryRowAndBulkControlReachesTheDrivesQueue)
{
    // A folder of three files downloading slowly, shown on its tab once bytes of its
    // first file arrived.
    const auto downloadingFolder = [&](const std::string& path) {
        addFiles(path, 3);
        auto folder = cloudItem(path, true);
        dropbox->setDownloadPace(std::chrono::milliseconds(20));
        controller->addNewDownloadAry(TransferItems{folder});
        manager()->downloadItems({folder});
        showTab(CLXTransferViewController::kDownloadTab);
        EXPECT_TRUE(waitFor([&] {
            const auto children = folder->childArray();
            return !children.isEmpty() && children[0]->currentSize() > 0;
        }));
        return folder;
    };
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    // The cases run one after another in the same fixture. Each ends with the drive idle, so the
    // next starts from an empty queue.
    const Case cases[] = {
        {"a waiting upload removed never reaches the service",
         [&] {
             // With one upload at a time and transfers held, `first` takes the slot and `second`
             // waits.
             auto first = localItem("first.txt", QByteArray(kFileSize, 'f'));
             auto second = localItem("second.txt", "second");
             dropbox->holdTransfers(true);
             controller->addNewUploadAry(TransferItems{first, second});
             manager()->uploadItems({first, second});
             showTab(CLXTransferViewController::kUploadTab);
             ASSERT_TRUE(waitFor([&] {
                 return first->state() == TransferState::Uploading && second->state() == TransferState::UploadWaiting;
             }));
             auto* row = hoveredRow(second);
             ASSERT_NE(row, nullptr);
             click(row->closeButton);
             // The removed row leaves the list at the click, while `first` is still running.
             EXPECT_FALSE(controller->upLoadAryM().contains(second));
             dropbox->holdTransfers(false);
             ASSERT_TRUE(waitFor([&] { return first->state() == TransferState::Uploaded && driveIdle(); }));
             EXPECT_EQ(second->state(), TransferState::UploadCancelled);
             // The removed upload ends cancelled and never reaches the service.
             EXPECT_FALSE(dropbox->entryAt("/Up/second.txt"));
         }},
        {"a folder row cancelled mid-way: no file arrives after the cancel",
         [&] {
             auto folder = downloadingFolder("/Fc");
             auto* row = hoveredRow(folder);
             ASSERT_NE(row, nullptr);
             click(row->closeButton);
             // Dropping the pace lets the drive drain whatever was in flight quickly, so the
             // checks run on a settled queue.
             dropbox->setDownloadPace(std::chrono::milliseconds(0));
             ASSERT_TRUE(waitFor([&] { return driveIdle(); }));
             for (const auto& child : folder->childArray()) {
                 EXPECT_EQ(child->state(), TransferState::DownloadCancelled) << child->fileName().toStdString();
                 // No child file exists in the folder's target, including ones that had been
                 // queued.
                 EXPECT_FALSE(QFileInfo::exists(downloads + "/Fc/" + child->fileName()))
                     << child->fileName().toStdString();
             }
         }},
        {"a folder row paused stops every file of it, and resumed ends complete",
         [&] {
             auto folder = downloadingFolder("/Fp");
             auto* row = qobject_cast<TransferDownTableCellView*>(hoveredRow(folder));
             ASSERT_NE(row, nullptr);
             ASSERT_TRUE(row->pauseButton->isVisible());
             click(row->pauseButton);
             // Every file stops: the running one and those still waiting in the queue.
             ASSERT_TRUE(waitFor([&] {
                 for (const auto& child : folder->childArray()) {
                     // A child counts as stopped when paused or already downloaded. The first file
                     // may have finished before the pause reached it.
                     if (child->state() != TransferState::DownloadPaused && child->state() != TransferState::Downloaded)
                         return false;
                 }
                 // The wait accepts a fully idle drive or one with no running download, since
                 // paused items may still sit in its queue.
                 return driveIdle() || drive->activedownloadCount == 0;
             }));
             EXPECT_EQ(folder->state(), TransferState::DownloadPaused);
             dropbox->setDownloadPace(std::chrono::milliseconds(0));
             // The row is looked up and hovered again after the pause, then its resume button is
             // awaited.
             row = qobject_cast<TransferDownTableCellView*>(hoveredRow(folder));
             ASSERT_NE(row, nullptr);
             ASSERT_TRUE(waitFor([&] { return row->contiuneDownLoadButton->isVisible(); }));
             click(row->contiuneDownLoadButton);
             ASSERT_TRUE(waitFor([&] { return folder->state() == TransferState::Downloaded && driveIdle(); }));
             for (const auto& child : folder->childArray()) {
                 EXPECT_EQ(child->state(), TransferState::Downloaded);
                 // Each child's content must be its own bytes: "1.bin" holds only '1'.
                 EXPECT_TRUE(contentOf(child->localPath()).toStdString() ==
                             bytesOf(child->fileName().front().toLatin1()))
                     << child->fileName().toStdString();
             }
         }},
        {"pause all then resume all, with items still queued: all complete",
         [&] {
             addFiles("/Pa", 3);
             TransferItems items{cloudItem("/Pa/1.bin"), cloudItem("/Pa/2.bin"), cloudItem("/Pa/3.bin")};
             dropbox->setDownloadPace(std::chrono::milliseconds(20));
             controller->addNewDownloadAry(items);
             // The drive takes the items as a range copy of the list.
             manager()->downloadItems({items.begin(), items.end()});
             showTab(CLXTransferViewController::kDownloadTab);
             ASSERT_TRUE(waitFor([&] { return items[0]->currentSize() > 0; }));
             // The bulk button pauses all three while the second and third are still queued behind
             // the first.
             click(controller->pauseBtn);
             ASSERT_TRUE(waitFor([&] {
                 return std::all_of(items.begin(), items.end(), [](const TransferItem& item) {
                     return item->state() == TransferState::DownloadPaused;
                 });
             }));
             dropbox->setDownloadPace(std::chrono::milliseconds(0));
             // A second click on the same button resumes all.
             click(controller->pauseBtn);
             ASSERT_TRUE(waitFor([&] {
                 return driveIdle() && std::all_of(items.begin(), items.end(), [](const TransferItem& item) {
                            return isFinalTransferState(item->state());
                        });
             }));
             for (int i = 0; i < 3; ++i) {
                 EXPECT_EQ(items[i]->state(), TransferState::Downloaded) << i;
                 // Item i was built from "(i + 1).bin", so it must hold '1' + i throughout.
                 EXPECT_TRUE(contentOf(items[i]->localPath()).toStdString() == bytesOf(char('1' + i))) << i;
             }
         }},
        {"clearing the lists stops the running and the waiting transfers",
         [&] {
             addFiles("/Cl", 3);
             TransferItems downs{cloudItem("/Cl/1.bin"), cloudItem("/Cl/2.bin"), cloudItem("/Cl/3.bin")};
             // A folder of their own: the files of the cases before have the same names.
             for (const auto& item : downs)
                 item->setDownloadPath(downloads + "/clear");
             TransferItems ups{localItem("c1.txt", "one"), localItem("c2.txt", "two"), localItem("c3.txt", "three")};
             dropbox->holdTransfers(true);
             controller->addNewDownloadAry(downs);
             controller->addNewUploadAry(ups);
             manager()->downloadItems({downs.begin(), downs.end()});
             manager()->uploadItems({ups.begin(), ups.end()});
             ASSERT_TRUE(waitFor([&] {
                 return downs[0]->state() == TransferState::Downloading && ups[0]->state() == TransferState::Uploading;
             }));
             // The delete button and its OK are used once on each tab, clearing both lists.
             for (const int tab : {CLXTransferViewController::kDownloadTab, CLXTransferViewController::kUploadTab}) {
                 showTab(tab);
                 click(controller->deleteBtn);
                 ASSERT_TRUE(controller->devPopover() && controller->devPopover()->isShown());
                 click(controller->devPopover()->contentViewController()->okBtn);
             }
             EXPECT_TRUE(controller->downLoadAryM().isEmpty());
             EXPECT_TRUE(controller->upLoadAryM().isEmpty());
             dropbox->holdTransfers(false);
             ASSERT_TRUE(waitFor([&] { return driveIdle(); }));
             for (int i = 0; i < 3; ++i) {
                 EXPECT_EQ(downs[i]->state(), TransferState::DownloadCancelled) << i;
                 EXPECT_FALSE(QFileInfo::exists(downs[i]->localPath())) << i;
                 EXPECT_EQ(ups[i]->state(), TransferState::UploadCancelled) << i;
                 // No cancelled upload reached the service, and no cancelled download left a file.
                 EXPECT_FALSE(dropbox->entryAt("/Up/" + ups[i]->fileName().toStdString())) << i;
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
        // An ASSERT inside a case lambda returns only from the lambda. This check stops the test
        // after a fatal failure instead of running the next case.
        if (HasFatalFailure())
            return;
        // The drive must be idle before the next case starts.
        ASSERT_TRUE(waitFor([&] { return driveIdle(); }));
    }
}

// A token renewal replaces the drive's downloader while downloads run on the old one:
// their rows still pause, resume and cancel them, and no second request ever writes
// the same partial file.
TEST_F(TransferControlTest, PauseResumeAndCancelReachDownloadsStartedBeforeATokenRenewal)
{
    // Up to five downloads at a time, so both files run together on the same downloader.
    drive->setDownloadCount(5);
    // Long enough at this pace to outlast the renewal.
    const std::string slowBytes(4000000, 's');
    dropbox->addFileWithContent("/R/slow.bin", slowBytes);
    dropbox->addFileWithContent("/R/other.bin", std::string(4000000, 'o'));
    auto slow = cloudItem("/R/slow.bin");
    auto other = cloudItem("/R/other.bin");
    dropbox->setDownloadPace(std::chrono::milliseconds(20));
    controller->addNewDownloadAry(TransferItems{slow, other});
    manager()->downloadItems({slow, other});
    ASSERT_TRUE(waitFor([&] { return slow->currentSize() > 0 && other->currentSize() > 0; }));

    // The renewal the drive makes near its token's expiry.
    const auto before = drive->downLoader();
    std::atomic<bool> renewed{false};
    // The renewal runs on a thread of its own, as the drive's own renewal would, and is joined
    // once done.
    std::thread renewal([&] {
        drive->refreshTokenWithDrive();
        renewed = true;
    });
    ASSERT_TRUE(waitFor([&] { return renewed.load(); }));
    renewal.join();
    ASSERT_NE(drive->downLoader(), before);
    ASSERT_EQ(slow->state(), TransferState::Downloading);

    showTab(CLXTransferViewController::kDownloadTab);
    auto* row = qobject_cast<TransferDownTableCellView*>(hoveredRow(slow));
    ASSERT_NE(row, nullptr);
    click(row->pauseButton);
    // downLoaderOf finds the loader that holds this item, old or new. The pause counts only when
    // no request for the item is still running there.
    ASSERT_TRUE(waitFor([&] {
        const auto loader = drive->downLoaderOf(slow);
        return slow->state() == TransferState::DownloadPaused && !(loader && loader->hasRunningRequestForItem(slow));
    }));
    // The partial file's size at the pause. The resume must continue from exactly this many bytes.
    const qint64 pausedAt = QFileInfo(slow->localPath() + TransferPaths::partialSuffix).size();
    EXPECT_GT(pausedAt, 0);

    // The other one, cancelled from its row, stops too.
    auto* otherRow = hoveredRow(other);
    ASSERT_NE(otherRow, nullptr);
    click(otherRow->closeButton);
    dropbox->setDownloadPace(std::chrono::milliseconds(0));
    ASSERT_TRUE(waitFor([&] {
        const auto loader = drive->downLoaderOf(other);
        return other->state() == TransferState::DownloadCancelled && !(loader && loader->hasRunningRequestForItem(other));
    }));
    // The cancelled download leaves no finished file.
    EXPECT_FALSE(QFileInfo::exists(other->localPath()));
    // Nothing more reached the paused file meanwhile.
    EXPECT_FALSE(QFileInfo::exists(slow->localPath()));
    // The paused download has no finished file, and its partial file kept the size it had at the
    // pause.
    EXPECT_EQ(QFileInfo(slow->localPath() + TransferPaths::partialSuffix).size(), pausedAt);

    row = qobject_cast<TransferDownTableCellView*>(hoveredRow(slow));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(waitFor([&] { return row->contiuneDownLoadButton->isVisible(); }));
    click(row->contiuneDownLoadButton);
    ASSERT_TRUE(waitFor([&] { return slow->state() == TransferState::Downloaded && driveIdle(); }));
    // The resumed file holds all 4000000 bytes.
    EXPECT_TRUE(contentOf(slow->localPath()).toStdString() == slowBytes);
    // The resume continued the partial file with the new token.
    const auto gets = cloud.requestsTo(".*/2/files/download");
    ASSERT_FALSE(gets.empty());
    // The last download request asks for the rest from the paused size: a partial of 500000 bytes
    // gives "bytes=500000-".
    EXPECT_EQ(gets.back().header("range"), "bytes=" + std::to_string(pausedAt) + "-");
}

// The pause-all button names what it would do for the rows as they stand, however they
// came to be paused or running: "Resume all" only while downloads are paused and none
// runs or waits, "Pause all" otherwise (an empty list too).
TEST_F(TransferControlTest, ThePauseAllButtonFollowsTheRows)
{
    // Sets English for the button titles compared below and restores the language at the end.
    const English english;
    // Five at a time, so the second download runs beside the first instead of waiting.
    drive->setDownloadCount(5);
    addFiles("/Ft", 3);
    auto first = cloudItem("/Ft/1.bin");
    auto second = cloudItem("/Ft/2.bin");
    const QString pauseAll = LocalizedText("TransferControl_StopAllTransferingTxt");
    const QString resumeAll = LocalizedText("TransferControl_StartAllTransferingTxt");
    // Waits until the bulk button shows the given title.
    const auto footerReads = [&](const QString& title) {
        return waitFor([&] { return controller->pauseBtn->buttonTitle() == title; });
    };
    // Hovers the item's row and returns its resume button when paused or its pause button
    // otherwise. It gives nullptr if the button never shows.
    const auto rowButton = [&](const TransferItem& item, bool paused) -> HoverButton* {
        auto* row = qobject_cast<TransferDownTableCellView*>(hoveredRow(item));
        if (!row)
            return nullptr;
        HoverButton* button = paused ? row->contiuneDownLoadButton : row->pauseButton;
        return waitFor([&] { return button->isVisible(); }) ? button : nullptr;
    };
    // Waits until the item reaches the given state.
    const auto reaches = [](const TransferItem& item, TransferState state) {
        return waitFor([&] { return item->state() == state; });
    };

    dropbox->setDownloadPace(std::chrono::milliseconds(20));
    controller->addNewDownloadAry(TransferItems{first});
    manager()->downloadItems({first});
    showTab(CLXTransferViewController::kDownloadTab);
    ASSERT_TRUE(waitFor([&] { return first->currentSize() > 0; }));
    // While a download runs, the button offers to pause all.
    EXPECT_EQ(controller->pauseBtn->buttonTitle(), pauseAll);

    // Paused by the button, resumed by the row: the button offers to pause again.
    click(controller->pauseBtn);
    ASSERT_TRUE(reaches(first, TransferState::DownloadPaused));
    EXPECT_TRUE(footerReads(resumeAll));
    // The resume comes from the row, not from the bulk button, yet the title follows.
    HoverButton* button = rowButton(first, true);
    ASSERT_NE(button, nullptr);
    click(button);
    ASSERT_TRUE(reaches(first, TransferState::Downloading));
    EXPECT_TRUE(footerReads(pauseAll));

    // Paused by the row: the button offers to resume.
    button = rowButton(first, false);
    ASSERT_NE(button, nullptr);
    click(button);
    ASSERT_TRUE(reaches(first, TransferState::DownloadPaused));
    EXPECT_TRUE(footerReads(resumeAll));

    // A new download beside a paused one runs: pressing pauses it too, and pressing
    // again resumes both.
    controller->addNewDownloadAry(TransferItems{second});
    manager()->downloadItems({second});
    // The new download runs even though the first one stays paused, so the title turns back to
    // pausing all.
    ASSERT_TRUE(reaches(second, TransferState::Downloading));
    EXPECT_TRUE(footerReads(pauseAll));
    click(controller->pauseBtn);
    ASSERT_TRUE(reaches(second, TransferState::DownloadPaused));
    EXPECT_EQ(first->state(), TransferState::DownloadPaused);
    EXPECT_TRUE(footerReads(resumeAll));
    // With both paused, one press resumes both.
    click(controller->pauseBtn);
    ASSERT_TRUE(reaches(first, TransferState::Downloading));
    ASSERT_TRUE(reaches(second, TransferState::Downloading));
    EXPECT_TRUE(footerReads(pauseAll));

    // Paused, then removed: with the list empty nothing is left to resume, and a later
    // download runs under "Pause all".
    click(controller->pauseBtn);
    ASSERT_TRUE(reaches(first, TransferState::DownloadPaused));
    ASSERT_TRUE(reaches(second, TransferState::DownloadPaused));
    EXPECT_TRUE(footerReads(resumeAll));
    // Both rows are removed while paused.
    for (const auto& item : {first, second}) {
        auto* row = hoveredRow(item);
        ASSERT_NE(row, nullptr);
        click(row->closeButton);
    }
    EXPECT_TRUE(controller->downLoadAryM().isEmpty());
    // An empty list has nothing to resume, so the title reads pause all.
    EXPECT_TRUE(footerReads(pauseAll));
    dropbox->setDownloadPace(std::chrono::milliseconds(0));
    auto third = cloudItem("/Ft/3.bin");
    controller->addNewDownloadAry(TransferItems{third});
    manager()->downloadItems({third});
    ASSERT_TRUE(reaches(third, TransferState::Downloaded));
    ASSERT_TRUE(waitFor([&] { return controller->downLoadAryM().isEmpty() && driveIdle(); }));
    // After a later download ends and leaves the list, the title still reads pause all.
    EXPECT_EQ(controller->pauseBtn->buttonTitle(), pauseAll);
    EXPECT_TRUE(contentOf(third->localPath()).toStdString() == bytesOf('3'));
}

// A row restored from the history whose cloud is no longer linked: a retry leaves it
// failed, with its reason, instead of waiting for ever.
TEST_F(TransferListTest, RetryingARowWhoseCloudIsGoneLeavesItFailed)
{
    auto download = cloudItem("/Gone/file.bin");
    // A drive id the hub does not know. The retries below find no manager for either item.
    download->setDriveID(QStringLiteral("no-such-drive"));
    download->setState(TransferState::DownloadFailed);
    // The failure is given an error before the retry, so the test can see that the retry keeps it.
    download->setError(TransportError(TransportError::URLErrorDomain, -1, QStringLiteral("not found")));
    auto upload = localItem("gone.txt", "gone");
    upload->setDriveID(QStringLiteral("no-such-drive"));
    upload->setState(TransferState::UploadFailed);
    controller->addNewDownloadAry(TransferItems{download});
    controller->addNewUploadAry(TransferItems{upload});

    controller->transferCenter()->retryDownload(download);
    // retryUpload reports true, yet the upload stays failed.
    EXPECT_TRUE(controller->transferCenter()->retryUpload(upload));
    QCoreApplication::processEvents();
    EXPECT_EQ(download->state(), TransferState::DownloadFailed);
    ASSERT_TRUE(download->error());
    // The download keeps its error, whose description is the one set above.
    EXPECT_EQ(download->error()->localizedDescription(), "not found");
    EXPECT_EQ(upload->state(), TransferState::UploadFailed);
}

// A folder paused and resumed while its listing is still out, at the default limit of
// five, from its row and from the pause-all button: it is walked once, into one folder,
// and ends complete.
TEST_F(TransferListTest, AFolderPausedAndResumedWhileItIsListedIsWalkedOnceAndEnds)
{
    // Two files at the top and two in "Sub". The walk needs two listings and then four downloads.
    const std::map<std::string, std::string> files{
        {"a.txt", "alpha"}, {"b.txt", "bravo"}, {"Sub/c.txt", "charlie"}, {"Sub/d.txt", "delta"}};
    for (const auto& [path, bytes] : files)
        dropbox->addFileWithContent("/Big/" + path, bytes);
    // Every listing page answers late: the row is paused and resumed while the walk waits.
    fakecloud::Fault slowListing;
    // Up to 1000 listing requests are each delayed by 1.5 seconds. The delayed pages still
    // complete the walk, as the checks below show.
    slowListing.count = 1000;
    slowListing.delay = std::chrono::milliseconds(1500);
    slowListing.passThrough = true;
    cloud.injectFault("POST", ".*/2/files/list_folder.*", slowListing);
    // The drive's counters and queue are read directly to know when it is idle.
    const auto drive = manager()->baseDrive();

    // Each case pauses and resumes the folder in its own way while the first listing is out.
    struct Case {
        const char* name;
        std::function<void(const TransferItem& folder)> pauseAndResume;
    };
    const Case cases[] = {
        {"the row's buttons",
         [&](const TransferItem& folder) {
             auto* row = qobject_cast<TransferDownTableCellView*>(hoveredRow(folder));
             ASSERT_NE(row, nullptr);
             ASSERT_TRUE(waitFor([&] { return row->pauseButton->isVisible(); }));
             click(row->pauseButton);
             ASSERT_EQ(folder->state(), TransferState::DownloadPaused);
             ASSERT_TRUE(waitFor([&] { return row->contiuneDownLoadButton->isVisible(); }));
             click(row->contiuneDownLoadButton);
         }},
        {"pause all, then resume all",
         [&](const TransferItem& folder) {
             click(controller->pauseBtn);
             ASSERT_EQ(folder->state(), TransferState::DownloadPaused);
             click(controller->pauseBtn);
         }},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case downloads into a folder of its own, "round1" then "round2".
        const QString into = downloads + "/round" + QString::number(++round);
        QDir().mkpath(into);
        auto folder = cloudItem("/Big", true);
        folder->setDownloadPath(into);
        // Recorded requests are cleared, so the counts below cover this case alone.
        cloud.clearRequests();
        controller->addNewDownloadAry(TransferItems{folder});
        manager()->downloadItems({folder});
        showTab(CLXTransferViewController::kDownloadTab);
        ASSERT_TRUE(waitFor([&] { return !cloud.requestsTo(".*/2/files/list_folder").empty(); }));
        // The first listing request is out and the folder is in its walk.
        ASSERT_EQ(folder->state(), TransferState::DownloadAnalyzing);
        c.pauseAndResume(folder);
        if (HasFatalFailure())
            return;
        // Still in its walk: it waits for the walk's end, which queues its files.
        EXPECT_TRUE(folder->childArray().isEmpty());
        // After pause and resume during the walk, the folder waits with no children. Only the
        // walk's end queues its files.
        EXPECT_EQ(folder->state(), TransferState::DownloadWaiting);

        ASSERT_TRUE(waitFor([&] {
            return folder->state() == TransferState::Downloaded && controller->completeAryM().contains(folder) &&
                   drive->activedownloadCount == 0 && drive->downloadArray.empty();
        }));
        // The target holds one folder named "Big" and nothing else, so the walk made no second
        // copy.
        EXPECT_EQ(QDir(into).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Big"});
        for (const auto& [path, bytes] : files) {
            QFile file(into + "/Big/" + QString::fromStdString(path));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path;
            EXPECT_EQ(file.readAll().toStdString(), bytes) << path;
        }
        // One walk: the folder and its sub-folder listed once each.
        EXPECT_EQ(cloud.requestsTo(".*/2/files/list_folder").size(), 2u);
        EXPECT_EQ(cloud.requestsTo(".*/2/files/download").size(), files.size());
        EXPECT_TRUE(waitFor([&] { return folder->fileHistoryID() != 0; }));
    }
}

// A folder one of whose two files the service refuses ends failed, saying how many are
// missing, with the other file in place; its row's Retry sends only the refused file
// again (the walk is not repeated) and the folder then reaches the finished list. The
// same for a folder upload.
TEST_F(TransferListTest, AFolderWithARefusedFileEndsFailedAndItsRetrySendsOnlyThatFile)
{
    // English for the reasons read below.
    const English english;
    // A 409 answer with a Dropbox-style error body refusing the name. The checks below expect it
    // to hit one request only.
    const auto refusedOnce = [] {
        fakecloud::Fault refused;
        refused.status = 409;
        refused.body = R"({"error_summary": "path/disallowed_name/..", )"
                       R"("error": {".tag": "path", "path": {".tag": "disallowed_name"}}})";
        return refused;
    };
    const auto drive = manager()->baseDrive();
    // Idle in both directions: no active downloads or uploads and nothing queued.
    const auto idle = [&] {
        return drive->activedownloadCount == 0 && drive->downloadArray.empty() && drive->activeUploadCount == 0 &&
               drive->uploadArray.empty();
    };
    // Gives "<missing>" for a file that cannot be read, so an absent file never equals any
    // expected content.
    const auto contentOf = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    };
    // Expects exactly one child in the failed state and returns it.
    const auto failedChild = [](const TransferItem& folder, TransferState failed) {
        std::shared_ptr<DownLoadAndUploadItem> found;
        int count = 0;
        for (const auto& child : folder->childArray()) {
            if (child->state() == failed) {
                found = child;
                ++count;
            }
        }
        EXPECT_EQ(count, 1);
        return found;
    };

    // Download.
    dropbox->addFileWithContent("/Two/one.txt", "first file");
    dropbox->addFileWithContent("/Two/two.txt", "second file");
    cloud.injectFault("POST", ".*/2/files/download", refusedOnce());
    auto folder = cloudItem("/Two", true);
    controller->addNewDownloadAry(TransferItems{folder});
    manager()->downloadItems({folder});
    ASSERT_TRUE(waitFor([&] { return folder->state() == TransferState::DownloadFailed && idle(); }));
    // One of the two files was refused, and the reason says so in English.
    EXPECT_EQ(folder->failureReason(), "1 of 2 files could not be downloaded");
    const auto refusedDownload = failedChild(folder, TransferState::DownloadFailed);
    ASSERT_TRUE(refusedDownload);
    // Which file was refused is not fixed, so each child is checked by whether it is the refused
    // one.
    for (const auto& child : folder->childArray()) {
        const QString path = downloads + "/Two/" + child->fileName();
        if (child == refusedDownload)
            EXPECT_FALSE(QFileInfo::exists(path));
        else
            EXPECT_EQ(contentOf(path), child->fileName() == "one.txt" ? "first file" : "second file");
    }
    showTab(CLXTransferViewController::kDownloadTab);
    auto* row = qobject_cast<TransferDownTableCellView*>(hoveredRow(folder));
    ASSERT_NE(row, nullptr);
    // The failed row shows the folder's own reason.
    ASSERT_TRUE(waitFor([&] { return row->downloadFaildField->text() == folder->failureReason(); }));
    EXPECT_FALSE(controller->completeAryM().contains(folder));

    // Recorded requests are cleared, so only the retry's requests are counted.
    cloud.clearRequests();
    ASSERT_TRUE(waitFor([&] { return row->reDownLoad->isVisible(); }));
    click(row->reDownLoad);
    ASSERT_TRUE(waitFor([&] {
        return folder->state() == TransferState::Downloaded && controller->completeAryM().contains(folder) && idle();
    }));
    EXPECT_TRUE(folder->failureReason().isEmpty());
    EXPECT_EQ(contentOf(downloads + "/Two/one.txt"), "first file");
    EXPECT_EQ(contentOf(downloads + "/Two/two.txt"), "second file");
    // The downloads folder holds only "Two": the retry wrote into the same folder.
    EXPECT_EQ(QDir(downloads).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Two"});
    // No listing was made, so the walk was not repeated. Exactly one download went out, and its
    // API argument header names the refused child's path.
    EXPECT_TRUE(cloud.requestsTo(".*/2/files/list_folder.*").empty());
    const auto again = cloud.requestsTo(".*/2/files/download");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NE(again[0].header("dropbox-api-arg").find(refusedDownload->itemIDOrPath().toStdString()), std::string::npos)
        << again[0].header("dropbox-api-arg");

    // Upload.
    const QString local = temp.path() + "/Pair";
    ASSERT_TRUE(QDir().mkpath(local));
    for (const char* name : {"left.txt", "right.txt"}) {
        QFile file(local + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("bytes of ") + name);
    }
    // The fault is put on finishing an upload session, so one file's upload is refused at its end.
    cloud.injectFault("POST", ".*/2/files/upload_session/finish", refusedOnce());
    auto up = std::make_shared<CLXDriveModel>();
    up->setIsFolder(true);
    up->setLocalPath(local);
    up->setFileName("Pair");
    up->setUploadParent("/Up");
    up->setDriveID(driveID);
    up->setDriveType("dropbox");
    controller->addNewUploadAry(TransferItems{up});
    manager()->uploadItems({up});
    ASSERT_TRUE(waitFor([&] { return up->state() == TransferState::UploadFailed && idle(); }));
    EXPECT_EQ(up->failureReason(), "1 of 2 files could not be uploaded");
    const auto refusedUpload = failedChild(up, TransferState::UploadFailed);
    ASSERT_TRUE(refusedUpload);
    // The refused file is not on the service.
    EXPECT_FALSE(dropbox->entryAt("/Up/Pair/" + refusedUpload->fileName().toStdString()));
    showTab(CLXTransferViewController::kUploadTab);
    auto* upRow = qobject_cast<TransferUpTableCellView*>(hoveredRow(up));
    ASSERT_NE(upRow, nullptr);
    ASSERT_TRUE(waitFor([&] { return upRow->downloadFaildField->text() == up->failureReason(); }));

    cloud.clearRequests();
    ASSERT_TRUE(waitFor([&] { return upRow->reUpLoad->isVisible(); }));
    click(upRow->reUpLoad);
    ASSERT_TRUE(waitFor([&] {
        return up->state() == TransferState::Uploaded && controller->completeAryM().contains(up) && idle();
    }));
    for (const char* name : {"left.txt", "right.txt"})
        EXPECT_EQ(dropbox->fileContent(std::string("/Up/Pair/") + name), std::string("bytes of ") + name) << name;
    // Only the refused file went again; no folder was made anew.
    EXPECT_TRUE(cloud.requestsTo(".*/2/files/create_folder_v2").empty());
    EXPECT_EQ(cloud.requestsTo(".*/2/files/upload_session/finish").size(), 1u);
}
