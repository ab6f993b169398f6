// File operations of the folder view against the emulator, with the hub signed in:
// favourite batches, delete with its confirmation, rename and new folder in the
// list and the grid, move and copy into a chosen folder, the clipboard, the sync
// and share preambles, and the request tables for every kind of cloud.
#include "../UiTestSupport.h"
#include "support/TestWait.h"

#include "CloudAPI/model/CLXClipboard.h"
#include "core/LocalizedText.h"
#include "core/ProviderDescriptor.h"
#include "core/TempHelper.h"
#include "emulator/BoxService.h"
#include "emulator/ContentService.h"
#include "emulator/DropboxService.h"
#include "emulator/GoogleDriveService.h"
#include "emulator/ICloudService.h"
#include "emulator/OneDriveService.h"
#include "emulator/PCloudService.h"
#include "hub/CLXCloudManager.h"
#include "hub/CLXCloudManagerContent.h"
#include "hub/CLXDriveDelegate.h"
#include "hub/iCloudLinkStore.h"
#include "platform/UserDefaults.h"
#include "providers/CloudServices.h"
#include "providers/common/ProviderTestSupport.h"
#include "ui/controls/CLXBorderRectAndColorView.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXTextLinkButton.h"
#include "ui/controls/CLXGridientButton.h"
#include "ui/controls/CLXPromptView.h"
#include "ui/dialogs/CLXAlertSuperView.h"
#include "ui/dialogs/CLXAlertViewController.h"
#include "ui/folder/CLXLowAllCloudViewController.h"
#include "ui/pages/CLXBlankDraggableCollectionView.h"
#include "ui/pages/CLXFileOperationTables.h"
#include "ui/sync/CLXSyncAlertViewController.h"
#include "ui/share/CLXShareAlertViewController.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

using namespace CLXFileOperations;

namespace {

// Resolves a localization key to the text the page shows, so expectations compare against the same
// strings the views display under the English language set in SetUp.
QString t(const char* key)
{
    return LocalizedText(QString::fromLatin1(key));
}

// Builds a drive model without a service. A folder shows its whole name and gets the extension
// "Folder". A file shows its complete base name and gets its lowercased suffix, so "Report.PDF"
// gives display name "Report" and extension "pdf".
CLXDriveModelPtr item(const QString& id, const QString& path = {}, const QString& name = {}, bool folder = false,
                      const QString& driveType = {})
{
    auto m = std::make_shared<CLXDriveModel>();
    m->setItemIDOrPath(id);
    m->setFilePath(path);
    m->setFileName(name);
    m->setDisplayName(folder ? name : QFileInfo(name).completeBaseName());
    m->setExtension(folder ? QStringLiteral("Folder") : QFileInfo(name).suffix().toLower());
    m->setIsFolder(folder);
    m->setDriveType(driveType);
    return m;
}

// The folder view with its dialogs' seams answered by the test and its batch
// reports recorded, with the batch's banner text and the number of rows right
// after each.
class TestFolder : public CLXLowAllCloudViewController {
public:
    using CLXLowAllCloudViewController::CLXLowAllCloudViewController;
    // Every success report that reached the page, in arrival order. Held reports are added only
    // when handInHeld passes them on.
    std::vector<QVariantMap> successes;
    std::vector<QVariantMap> failures;
    // One entry per recorded report: the batch's banner text right after the base class handled
    // the report. The entry is empty when no batch matched or the batch had no prompt view.
    QStringList banners;
    // Runs parallel to banners: the row count at the same moment, after pending rows were applied.
    QList<qsizetype> rowCounts;
    // Counts how often the forbidden-character prompt fired, so a test can check that each dropped
    // character prompts once.
    int specialCharPrompts = 0;
    // What the destination dialog answers (null: Cancel).
    CLXDriveModelPtr destination;
    // How many times the destination dialog was asked for, including the times it answers Cancel.
    int dialogs = 0;
    // While set, reports wait here until handInHeld(), as if they came later.
    bool holdReports = false;
    // A queued report with the flags needed to replay it later through the matching override.
    struct Held {
        QVariantMap report;
        bool complete;
        bool success;
    };
    std::vector<Held> held;
    // While holding, the report is only queued and nothing is recorded. Otherwise it is logged,
    // and then the base class handles it inside recorded().
    void driveBatchRequestWithSuccess(const QVariantMap& report, bool complete) override
    {
        if (holdReports) {
            held.push_back({report, complete, true});
            return;
        }
        successes.push_back(report);
        // The base call is wrapped so recorded() can look up the batch's prompt model first, then
        // read the banner and row count after the base class is done.
        recorded(report, [&] { CLXLowAllCloudViewController::driveBatchRequestWithSuccess(report, complete); });
    }
    void driveBatchRequestWithFail(const QVariantMap& report, bool complete) override
    {
        if (holdReports) {
            held.push_back({report, complete, false});
            return;
        }
        failures.push_back(report);
        recorded(report, [&] { CLXLowAllCloudViewController::driveBatchRequestWithFail(report, complete); });
    }
    // Replays the queued reports in the order they arrived, as though they had only come in now.
    void handInHeld()
    {
        // Cleared first so the replayed reports go through the overrides instead of being held
        // again.
        holdReports = false;
        // std::exchange empties held before the replay starts, so the loop walks a detached list
        // even though the overrides run.
        for (const Held& h : std::exchange(held, {})) {
            if (h.success)
                driveBatchRequestWithSuccess(h.report, h.complete);
            else
                driveBatchRequestWithFail(h.report, h.complete);
        }
    }
    // Records the banner and row count that one report leaves behind, around the base handling
    // passed in as handle.
    void recorded(const QVariantMap& report, const std::function<void()>& handle)
    {
        // Finds the report's batch from its deleteItem together with its type prefixed by an
        // underscore. An empty key means no batch matched and the model stays null.
        const QString key = batchKeyContaining(report.value("deleteItem").toString(), "_" + report.value("type").toString());
        // The prompt model is taken before handle() runs, because the base handling may end the
        // batch and drop its entry from promptDic.
        const CLXBatchPromptModelPtr model = key.isEmpty() ? nullptr : promptDic().value(key).promptModel;
        handle();
        // The rows as they stand once this report's turn is over.
        applyPendingRows();
        // The text comes from the model captured earlier, so the final "completed" banner is still
        // read even when that report closed the batch.
        banners << (model && model->promptView ? model->promptView->textString() : QString());
        rowCounts << dataSourAryM().size();
    }
    // Counts the prompt and keeps the base behaviour, so the prompt the user would see still
    // shows.
    void promptNoContainSpecialChar() override
    {
        ++specialCharPrompts;
        CLXLowAllCloudViewController::promptNoContainSpecialChar();
    }
    // Shows no dialog. It answers at once with destination, so the move or copy goes on inside the
    // same call, and a null destination takes the Cancel path.
    void showMoveDestination(const QList<CLXDriveModelPtr>&, bool, CLXAlertSuperView*,
                             std::function<void(const CLXDriveModelPtr&)> done) override
    {
        ++dialogs;
        done(destination);
    }
};

// Told when an Apple ID has signed in.
struct AppleSignIn : CLXDriveDelegate {
    // Set by the delegate callback; the test polls it until the Apple ID sign-in has finished.
    bool done = false;
    void iCloudLoginSuccessCompleteWithCloudEntity() override { done = true; }
};

// One drive linked for a test. word chose the emulator, driveID is the id the hub knows it by,
// service is the emulator itself, and exists checks a path on that emulator.
struct Linked {
    std::string word;
    QString driveID;
    std::shared_ptr<fakecloud::ProviderEmulator> service;
    // Each lambda captures the concrete service's shared pointer, so it can use that type's
    // entryAt.
    std::function<bool(const std::string&)> exists;
};

// Collects the banner texts shown on a page. Only direct children of the content box are searched,
// so prompt views nested deeper are not counted.
QStringList bannerTexts(const CLXBaseViewController& page)
{
    QStringList texts;
    for (auto* view : page.contentBox()->findChildren<CLXPromptView*>(Qt::FindDirectChildrenOnly))
        texts << view->textString();
    return texts;
}

// Per-test environment with English texts, every cloud service registered, one hub account, a
// favourites content service, and a window covered by an alert host where page dialogs appear.
// Tests call signIn first, then open pages, and the fixture owns those pages until TearDown
// deletes them.
class FolderOperationsTest : public ProviderTestEnvironment {
protected:
    void SetUp() override
    {
        // The base environment comes first because it provides the cloud and the account server
        // used below.
        ProviderTestEnvironment::SetUp();
        UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
        CloudServices::registerAll();
        email = "ops@example.com";
        // The hub account that signIn later links drives to and logs into.
        account->addUser(email, "secret-pw");
        // Holds the favourites that starring writes, read back by the star test through entries().
        content = std::make_unique<fakecloud::ContentService>(cloud, *account);
        CloudHubContent::install();
        window.resize(1000, 700);
        // The alert host is a child of the window and covers it entirely. Tests use its isIdle()
        // to tell whether a dialog is showing.
        host = new CLXAlertSuperView(&window);
        host->setGeometry(window.rect());
    }
    void TearDown() override
    {
        // Pages are deleted before logout and before the cloud stops, so no page is left acting on
        // a drive that has gone.
        for (auto* page : pages)
            delete page;
        pages.clear();
        // Clears the clipboard singleton, so a copy made in one test cannot be pasted in the next.
        CLXClipboard::singleton().setOriBaseManager(nullptr);
        CLXClipboard::singleton().setOriAryM({});
        // Logs out only if signIn reached the end; a failed sign-in returns early and leaves this
        // false.
        if (signedIn)
            CLXCloudManager::singleton().logoutAccount();
        // The next test's drives may come back under the same ids.
        for (const auto& l : linked) {
            CLXCloudManager::singleton().cloudManagerDic().remove(l.driveID);
            // The Apple ID link kept for this account and drive is removed too, so the next login
            // does not bring it back.
            iCloudLinkStore::removeAppleID(QString::fromStdString(email), l.driveID);
        }
        content.reset();
        UserDefaults::standard().removeObjectForKey("AppleLanguages");
        ProviderTestEnvironment::TearDown();
        // The cloud stops last, after everything that could still send it a request is gone.
        cloud.stop();
    }

    // Links the clouds on the account server, then signs the hub in.
    void signIn(const std::vector<std::string>& words)
    {
        // Each token validator captures this pointer, so the emulator asks the account server
        // whether a token belongs to that particular linked drive.
        fakecloud::AccountServer* server = account.get();
        for (const std::string& word : words) {
            Linked l;
            l.word = word;
            // The word chooses the emulator. Any word other than the four named here, such as
            // "google", installs Google Drive.
            if (word == "dropbox") {
                auto s = fakecloud::DropboxService::install(cloud);
                l.exists = [s](const std::string& p) { return s->entryAt(p).has_value(); };
                l.service = s;
            } else if (word == "pcloud") {
                auto s = fakecloud::PCloudService::install(cloud);
                l.exists = [s](const std::string& p) { return s->entryAt(p).has_value(); };
                l.service = s;
            } else if (word == "onedrive") {
                auto s = fakecloud::OneDriveService::install(cloud);
                l.exists = [s](const std::string& p) { return s->entryAt(p).has_value(); };
                l.service = s;
            } else if (word == "box") {
                auto s = fakecloud::BoxService::install(cloud);
                l.exists = [s](const std::string& p) { return s->entryAt(p).has_value(); };
                l.service = s;
            } else {
                auto s = fakecloud::GoogleDriveService::install(cloud);
                l.exists = [s](const std::string& p) { return s->entryAt(p).has_value(); };
                l.service = s;
            }
            // Ids of their own: drives of earlier tests leave in-process token records behind.
            static int linkedSoFar = 0;
            fakecloud::AccountServer::LinkedDrive drive;
            // Because the counter is static, ids keep counting across tests in the process: the
            // first run gives "dropbox-1", and a later "box" drive might get "box-4", never
            // repeating an earlier id.
            drive.id = word + "-" + std::to_string(++linkedSoFar);
            drive.service = word;
            drive.name = word + " drive";
            drive.token = word + "-token";
            // The token expires an hour from now, which keeps it valid for the whole test.
            drive.expiresTimestamp = QDateTime::currentSecsSinceEpoch() + 3600;
            // The id the server returns, not drive.id, is used from here on for the validator and
            // for the hub's drive id.
            const std::string id = account->addLinkedDrive(email, drive);
            l.service->setTokenValidator([server, id](const std::string& tk) { return server->isProviderTokenValid(id, tk); });
            l.driveID = QString::fromStdString(id);
            linked.push_back(l);
        }
        // The observer stays registered while watch lives and sets done once the hub reports that
        // login succeeded.
        NotificationObservers watch;
        bool done = false;
        watch.add(CloudHubNotification::AccountLoginSuccessed, [&](const Notification&) { done = true; });
        CLXCloudManager::singleton().loginAccount(QString::fromStdString(email), "secret-pw", false, QString(), false);
        // If login times out, this assertion ends signIn, and signedIn stays false.
        ASSERT_TRUE(waitUntil([&] { return done; }));
        signedIn = true;
        // After login the hub must have bound every linked drive; the word appears in the failure
        // message.
        for (const auto& l : linked)
            ASSERT_TRUE(CLXCloudManager::singleton().getBindDrive(l.driveID)) << l.word;
    }

    // expect: a name the listing must show; a view sent to the sign-in page by another
    // drive's refused token (drives of earlier tests) lists again.
    TestFolder* open(const Linked& l, int view = 0, const QString& expect = {})
    {
        // The fixture owns the page through pages; it is a child of the window.
        auto* page = new TestFolder(nullptr, l.driveID, &window);
        pages.push_back(page);
        // Gives the page the window's full size.
        page->setGeometry(0, 0, 1000, 700);
        // Sets list (0) or grid (1) before the first show. The tests tell the two apart by whether
        // the editor is the grid's name editor.
        page->showViewMode(view);
        // A page made after the window showed is shown by itself.
        page->show();
        // Raised above the new page so dialogs draw on top of it.
        host->raise();
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Waits for the first load to end, whatever it returned.
        EXPECT_TRUE(listed(page));
        // The drive may still be settling its token after the sign-in: a few more tries.
        if (!expect.isEmpty()) {
            // Each poll first checks for the expected name. When the page has stopped loading and
            // shows NoData, it asks for a reload, so a refused first listing is tried again until
            // the name shows or the wait times out.
            EXPECT_TRUE(waitUntil([&] {
                    if (named(page, expect))
                        return true;
                    if (!page->isLoading() && page->content() == CLXLowAllCloudViewController::Content::NoData)
                        page->reload();
                    return false;
                }));
        }
        // Applied again once the listing is in, so the page ends in the requested mode after any
        // reloads above.
        page->showViewMode(view);
        // The list's cells exist once it has been laid out.
        if (view == 0 && !page->dataSourAryM().isEmpty()) {
            // Rows are only usable once row 0 has a cell.
            EXPECT_TRUE(waitUntil([page] { return page->itemTableView()->viewAtRow(0) != nullptr; }));
        }
        return page;
    }

    // Files at the root, then the root's view.
    TestFolder* openWithFiles(const Linked& l, const QStringList& names)
    {
        // Each name becomes a root file with content "x" and a fixed modified time. They are added
        // before open, so the first listing already includes them.
        for (const QString& name : names)
            l.service->addFileWithContent("/" + name.toStdString(), "x", "2024-01-01T00:00:00Z");
        return open(l);
    }

    // True once loading has ended within waitUntil's time limit; false on timeout.
    static bool listed(CLXLowAllCloudViewController* page)
    {
        return waitUntil([page] { return !page->isLoading(); });
    }

    // Returns the first row whose file name matches exactly, skipping null rows; null if there is
    // none. The match is on the full file name, not the display name.
    static CLXDriveModelPtr named(const CLXBaseViewController* page, const QString& name)
    {
        for (const auto& m : page->dataSourAryM()) {
            if (m && m->fileName() == name)
                return m;
        }
        return nullptr;
    }

    // Selects rows by their position in the page's data. Names not listed are ignored, and every
    // row that carries a listed name is selected.
    static void select(CLXBaseViewController* page, const QStringList& names)
    {
        CLXIndexSet rows;
        const auto all = page->dataSourAryM();
        for (int i = 0; i < all.size(); ++i) {
            if (names.contains(all[i]->fileName()))
                rows.append(i);
        }
        // Replaces the current selection with these indexes.
        page->collectionView()->setSelectionIndexes(rows);
    }

    // Opens the inline rename of the row named `name` (a new one opens half a second
    // after the last ended), types `typed` and presses Return.
    static void renameTo(TestFolder* page, const QString& name, const QString& typed,
                         const std::function<void()>& beforeReturn = {})
    {
        // Each poll calls rename again until the page reports an inline edit open, since a call
        // made too soon after the last edit does nothing.
        ASSERT_TRUE(waitUntil([&] {
            page->rename(CLXActionSender::forItem(named(page, name)));
            return page->isRenameing();
        }));
        QLineEdit* field = page->nameField();
        ASSERT_TRUE(field);
        // The text is replaced as a whole rather than typed, so no key events reach the field
        // before Return.
        field->setText(typed);
        // Lets a test arm a timer, such as an alert answer, before Return sends the name.
        if (beforeReturn)
            beforeReturn();
        QTest::keyClick(field, Qt::Key_Return);
    }

    // Answers the page's two-button alert once it shows; its title is kept.
    void answerAlert(CLXBaseViewController* page, bool ok)
    {
        // The last alert has gone from the host.
        EXPECT_TRUE(waitUntil([this] { return host->isIdle(); }));
        // The answer is queued with a zero timer, so it runs the next time events are processed.
        // That is why tests call this before the action that raises the alert.
        QTimer::singleShot(0, page, [this, page, ok] {
            CLXAlertViewController* alert = page->alertViewController();
            // Either the normal or the big variant may show. If neither appears within the wait,
            // nothing is clicked and alertTitle keeps its old value.
            if (!waitUntil([&] { return alert->promptAlertView4->isVisible() || alert->promptBigAlertView4->isVisible(); }))
                return;
            const bool big = alert->promptBigAlertView4->isVisible();
            // Kept so the test can check which question was asked, for example the single-item or
            // several-item delete title.
            alertTitle = (big ? alert->promptBigAlertTitle4 : alert->promptAlertTitle4)->text();
            auto* button = ok ? (big ? alert->promptBigAlertOKBtn4 : alert->promptAlertOKBtn4)
                              : (big ? alert->promptBigAlertCancelBtn4 : alert->promptAlertCancelBtn4);
            // Clicks the chosen button at its centre, as a user would.
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        });
    }

    // The top-level window that holds the pages and the alert host.
    QWidget window;
    CLXAlertSuperView* host = nullptr;
    std::unique_ptr<fakecloud::ContentService> content;
    // Drives in the order signIn linked them; tests index into it, for example linked[1] for a
    // second cloud.
    std::vector<Linked> linked;
    // Pages made by open, deleted in TearDown.
    std::vector<TestFolder*> pages;
    bool signedIn = false;
    // Title of the last alert answered by answerAlert.
    QString alertTitle;
};

} // namespace

// ---------------------------------------------------------------- the tables

TEST(FileOperationTables, RecordsTargetsAndKeysFollowTheKindOfCloud)
{
    // This test has no fixture, so the cloud services are registered here directly.
    CloudServices::registerAll();
    using K = ProviderKind;
    // Two Dropbox items moved to the root.
    const auto a = item("id:a", "/a", "a", false, "dropbox");
    const auto b = item("id:b", "/b", "b", false, "dropbox");
    // The root folder, whose id is "0".
    const auto root = item("0", "", "Dropbox", true);
    EXPECT_EQ(destinationTarget(K::Dropbox, *root), "0");
    // A move key lists each item's id or path followed by an underscore, then "_move": "/a" + "_"
    // + "/b" + "_" + "_move". The OneDrive copy below instead joins "a" and "b" with no separator
    // before "_copy".
    EXPECT_EQ(moveCopyBatchKey({a, b}, true), "/a_/b__move");
    // The Dropbox move record carries only the source path and the folder flag; the target "0" is
    // not part of it.
    EXPECT_EQ(moveRecord(K::Dropbox, *a, "0"), (QVariantMap{{"fromItemIDOrPath", "/a"}, {"isFolder", false}}));
    // Two OneDrive items copied into /Docs/Sub.
    const auto oa = item("a", "/x", "x.txt", false, "onedrive");
    const auto ob = item("b", "/y", "y.txt", false, "onedrive");
    const auto sub = item("sub-id", "/Docs", "Sub", true, "onedrive");
    // On OneDrive the target is the folder's id, while the prompt path joins the parent path and
    // the name: "/Docs" + "/" + "Sub".
    EXPECT_EQ(destinationTarget(K::OneDrive, *sub), "sub-id");
    EXPECT_EQ(promptTargetPath(K::OneDrive, *sub), "/Docs/Sub");
    // A folder whose id is "0" gives "0" whatever its path is.
    EXPECT_EQ(destinationTarget(K::OneDrive, *item("0", "/Docs", "Sub", true)), "0");
    EXPECT_EQ(moveCopyBatchKey({oa, ob}, false), "ab_copy");
    // Box moves send the full name; Google moves the parent; pCloud and Google copies the folder name.
    const auto boxFile = item("77", "", "Report.PDF");
    // Box sends the full name with its case unchanged; for Google the target passed in becomes
    // fromItemParentID.
    EXPECT_EQ(moveRecord(K::Box, *boxFile, "5").value("fromName"), "Report.PDF");
    EXPECT_EQ(moveRecord(K::GoogleDrive, *boxFile, "parent-9").value("fromItemParentID"), "parent-9");
    const auto folder = item("f1", "/f", "Trips", true);
    for (K kind : {K::PCloud, K::GoogleDrive})
        EXPECT_EQ(copyRecord(kind, *folder).value("fromFolderName"), "Trips");
    EXPECT_EQ(copyRecord(K::GoogleDrive, *boxFile).value("fromName"), "Report.PDF");
    // A Box folder copy has no folder name, and an iCloud copy record is empty because iCloud
    // copies by transfer.
    EXPECT_FALSE(copyRecord(K::Box, *folder).contains("fromFolderName"));
    EXPECT_TRUE(copyRecord(K::ICloudDrive, *folder).isEmpty());
    EXPECT_TRUE(copiesByTransfer(K::ICloudDrive));
    const auto icloudItem = item("FILE::z", "", "z.txt");
    icloudItem->setEtag("e1");
    // The iCloud move uses the item's drivewsid as clientId as well, together with its etag.
    EXPECT_EQ(moveRecord(K::ICloudDrive, *icloudItem, "0"),
              (QVariantMap{{"drivewsid", "FILE::z"}, {"etag", "e1"}, {"clientId", "FILE::z"}}));
    EXPECT_EQ(deleteRecord(K::ICloudDrive, *icloudItem), (QVariantMap{{"etag", "e1"}, {"drivewsid", "FILE::z"}}));
    EXPECT_EQ(deleteRecord(K::Box, *folder), (QVariantMap{{"itemIDOrPath", "f1"}, {"isFolder", true}}));
    // The Dropbox rename record does not carry the new name; the iCloud record does, under "name".
    EXPECT_EQ(renameRecord(K::Dropbox, *a, "c"),
              (QVariantMap{{"itemIDOrPath", "/a"}, {"itemID", "id:a"}, {"isFolder", false}}));
    EXPECT_EQ(renameRecord(K::ICloudDrive, *icloudItem, "y.txt").value("name"), "y.txt");
    // Delete keys: one item handed in, and a selection.
    const auto ia = item("a");
    // With true, one item gives id + "_delete". With false, each id is followed by an underscore
    // and then "_delete" is added, so "a" and "b" give "a_b__delete".
    EXPECT_EQ(deleteBatchKey({ia}, true), "a_delete");
    EXPECT_EQ(deleteBatchKey({ia}, false), "a__delete");
    EXPECT_EQ(deleteBatchKey({ia, item("b")}, false), "a_b__delete");
    // Star keys append "_star" to each id, "a_star" + "b_star"; with true, "a" gives
    // "a_cancelStar".
    EXPECT_EQ(starBatchKey({ia, item("b")}, false), "a_starb_star");
    EXPECT_EQ(starBatchKey({ia}, true), "a_cancelStar");
    // Log lines.
    EXPECT_EQ(logLine(K::PCloud, FileOp::Star), "start star PCloud");
    EXPECT_EQ(logLine(K::ICloudDrive, FileOp::Delete), "start delete iCloudDrive");
    EXPECT_EQ(logLine(K::ICloudDrive, FileOp::Share), "");
    EXPECT_EQ(logLine(K::GooglePhotos, FileOp::Move), "");
    EXPECT_EQ(logLine(K::OneDrive, FileOp::Rename), "start reName OneDrive");
}

TEST(FileOperationTables, RenamedFilesKeepTheirExtensionAndNewFoldersAFreeName)
{
    struct Case {
        const char* name;
        bool folder;
        const char* typed;
        const char* sent;
    };
    // The item's own extension is added to a typed file name: "Trip" becomes "Trip.jpg". A
    // trailing ".old" does not stop ".txt" being added, but ".pdf" is kept as typed. Folders and
    // files without an extension are sent exactly as typed.
    for (const Case& c : std::vector<Case>{{"Photo.JPG", false, "Trip", "Trip.jpg"},
                                           {"a.txt", false, "notes.old", "notes.old.txt"},
                                           {"a.txt", false, "b.pdf", "b.pdf"},
                                           {"Docs", true, "Docs.old", "Docs.old"},
                                           {"README", false, "readme2", "readme2"}}) {
        // item() lowercases the suffix, which is why "Photo.JPG" gives "jpg".
        EXPECT_EQ(renameFinalName(*item("x", "", c.name, c.folder), c.typed), c.sent) << c.name << " " << c.typed;
    }
    // The placeholder (last, as in the grid) is not a folder the name clashes with.
    const auto placeholder = item("", "", "", true);
    // The name is set after item(), so the placeholder keeps the folder extension while named like
    // the others.
    placeholder->setFileName("New Folder");
    // A folder "New Folder", a file "New Folder 2", and the placeholder.
    QList<CLXDriveModelPtr> rows{item("1", "", "New Folder", true), item("2", "", "New Folder 2", false), placeholder};
    // The folder takes the base name, so the result is "New Folder 2". It is not refused because a
    // file already has that name, since only folders clash.
    EXPECT_EQ(freeFolderName("New Folder", rows, placeholder.get()), "New Folder 2");
    // With the folder gone, only a file and the placeholder are left, so the base name is free
    // again.
    rows.removeFirst();
    EXPECT_EQ(freeFolderName("New Folder", rows, placeholder.get()), "New Folder");
}

// ---------------------------------------------------------------- favourites

TEST_F(FolderOperationsTest, StarBatchesSendTheUnstarredItemsOnce)
{
    // Each cloud gets its own page with three files of its own.
    signIn({"dropbox", "box", "google"});
    for (const Linked& l : linked) {
        SCOPED_TRACE(l.word);
        TestFolder* page = openWithFiles(l, {"a.txt", "b.txt", "c.txt"});
        const auto a = named(page, "a.txt"), b = named(page, "b.txt"), c = named(page, "c.txt");
        ASSERT_TRUE(a && b && c);
        // c is marked starred only in the page's model; the server does not know about it.
        c->setIsStar(true);
        select(page, {"a.txt", "b.txt", "c.txt"});
        page->star(CLXActionSender::selection());
        // c's id is missing from the key because it is already starred; this matches the format of
        // starBatchKey.
        const QString key = a->itemIDOrPath() + "_star" + b->itemIDOrPath() + "_star";
        ASSERT_TRUE(page->promptDic().contains(key));
        EXPECT_EQ(page->promptDic().value(key).promptModel->totalCount, 2);
        EXPECT_TRUE(bannerTexts(*page).contains(t("MainTopTips_collectTipsItems")));
        // The same batch again while it runs does nothing.
        const qsizetype shown = bannerTexts(*page).size();
        page->star(CLXActionSender::selection());
        EXPECT_EQ(page->promptDic().size(), 1);
        EXPECT_EQ(bannerTexts(*page).size(), shown);
        // Stars are set on the models once the batch has finished.
        ASSERT_TRUE(waitUntil([&] { return a->isStar() && b->isStar(); }));
        QStringList starred;
        // The favourites stored for this account, read back from the content service.
        for (const auto& entry : content->entries(email, fakecloud::ContentService::kFavorite))
            starred << entry.value("path_id").toString();
        EXPECT_TRUE(starred.contains(a->itemIDOrPath()) && starred.contains(b->itemIDOrPath()));
        EXPECT_FALSE(starred.contains(c->itemIDOrPath()));
        // A starred item alone has nothing to add.
        select(page, {"c.txt"});
        page->star(CLXActionSender::selection());
        EXPECT_TRUE(bannerTexts(*page).contains(t("FailedMessage_FavoriteFailed")));
        // Its own star button unstars it.
        page->itemStar(c);
        // The unstar batch is keyed as c's id followed by "_cancelStar".
        ASSERT_TRUE(page->promptDic().contains(c->itemIDOrPath() + "_cancelStar"));
    }
}

// ---------------------------------------------------------------- delete

TEST_F(FolderOperationsTest, DeleteAsksForWhatWillGoThenGreysAndDeletes)
{
    signIn({"dropbox", "box", "google"});
    for (const Linked& l : linked) {
        SCOPED_TRACE(l.word);
        TestFolder* page = openWithFiles(l, {"d1.txt", "d2.txt", "keep.txt"});
        const auto d1 = named(page, "d1.txt"), d2 = named(page, "d2.txt"), keep = named(page, "keep.txt");
        ASSERT_TRUE(d1 && d2 && keep);

        // Cancel deletes nothing.
        select(page, {"d1.txt", "d2.txt"});
        // Queued before deleteFile so that the alert it raises is answered with Cancel.
        answerAlert(page, false);
        page->deleteFile(CLXActionSender::selection());
        // Two selected items get the title for several items.
        EXPECT_EQ(alertTitle, t("CWTitle_DeleteFileItems"));
        EXPECT_TRUE(page->promptDic().isEmpty());
        EXPECT_FALSE(d1->isForbiddden());

        // No free host (a dialog is showing): nothing either.
        auto* busy = new QWidget(host);
        page->deleteFile(CLXActionSender::selection());
        EXPECT_TRUE(page->promptDic().isEmpty());
        // Removing it frees the host for the next alert.
        delete busy;

        // One item from its own menu while two are selected: asked for one.
        alertTitle.clear();
        answerAlert(page, false);
        page->deleteFile(CLXActionSender::forItem(keep));
        // The item handed in wins over the two selected rows, so the single-item title appears.
        EXPECT_EQ(alertTitle, t("CWTitle_DeleteFile"));

        // OK: greyed rows, the banner, the server deletes, the reports reach the page.
        answerAlert(page, true);
        page->deleteFile(CLXActionSender::selection());
        // The rows are greyed as soon as OK is pressed, before the server has answered.
        EXPECT_TRUE(d1->isForbiddden() && d2->isForbiddden());
        EXPECT_FALSE(keep->isForbiddden());
        EXPECT_TRUE(page->selectedItems().isEmpty());
        // The key follows deleteBatchKey for a selection: each id followed by an underscore, then
        // "_delete".
        EXPECT_TRUE(page->promptDic().contains(d1->itemIDOrPath() + "_" + d2->itemIDOrPath() + "__delete"));
        EXPECT_TRUE(bannerTexts(*page).contains(t("MainTopTips_deleteTipsItems")));
        // The view pop-up greys every row while it is open; closing it keeps the deleted ones greyed.
        page->doSwitchView(CLXActionSender::selection());
        page->removeSortMenuViewAnimation();
        EXPECT_TRUE(d1->isForbiddden() && d2->isForbiddden());
        EXPECT_FALSE(keep->isForbiddden());
        // One report arrives per item, whether it succeeded or failed.
        ASSERT_TRUE(waitUntil([&] { return page->successes.size() + page->failures.size() >= 2; }));
        EXPECT_EQ(page->successes.size(), 2u);
        EXPECT_FALSE(l.exists("/d1.txt"));
        EXPECT_FALSE(l.exists("/d2.txt"));
        EXPECT_TRUE(l.exists("/keep.txt"));
    }
}

// ---------------------------------------------------------------- rename and new folder

TEST_F(FolderOperationsTest, RenameEditsInPlaceOnceAndTheServerRenames)
{
    signIn({"dropbox", "box"});
    for (const Linked& l : linked) {
        SCOPED_TRACE(l.word);
        // Both files are added once per cloud. The list pass renames Photo.JPG, so the grid pass
        // renames notes.txt instead.
        l.service->addFileWithContent("/Photo.JPG", "x", "2024-01-01T00:00:00Z");
        l.service->addFileWithContent("/notes.txt", "x", "2024-01-01T00:00:00Z");
        for (int view : {0, 1}) {
            SCOPED_TRACE(view);
            TestFolder* page = open(l, view);
            const QString from = view == 0 ? "Photo.JPG" : "notes.txt";
            const QString to = view == 0 ? "Trip.jpg" : "plans.txt";
            select(page, {from});
            page->rename(CLXActionSender::selection());
            ASSERT_TRUE(page->isRenameing());
            QLineEdit* field = page->nameField();
            ASSERT_TRUE(field);
            // The grid has an editor of its own; the list edits inside its row.
            EXPECT_EQ(field == page->gridNameEditor(), view == 1);
            EXPECT_FALSE(field->isReadOnly());
            EXPECT_TRUE(field->hasFocus());
            // The field shows the name without its extension; the extension is added back when the
            // name is sent.
            EXPECT_EQ(field->text(), QFileInfo(from).completeBaseName());
            // A second start while one is open changes nothing.
            page->rename(CLXActionSender::forItem(named(page, view == 0 ? "notes.txt" : "Photo.JPG")));
            EXPECT_EQ(page->nameField(), field);
            // The first rename is still the one open.
            EXPECT_EQ(page->renameDriveModel()->fileName(), from);
            field->selectAll();
            // Types the new base name with a leading space and two trailing spaces. The server
            // receives "/Trip.jpg", so the spaces are trimmed and the lowercased ".jpg" of
            // Photo.JPG is added back.
            QTest::keyClicks(field, QStringLiteral(" ") + QFileInfo(to).completeBaseName() + QStringLiteral("  "));
            QTest::keyClick(field, Qt::Key_Return);
            // Return closes the editor at once, before the server replies.
            EXPECT_FALSE(page->isRenameing());
            ASSERT_TRUE(waitUntil([&] { return l.exists("/" + to.toStdString()); }));
            EXPECT_FALSE(l.exists("/" + from.toStdString()));
        }
    }
}

TEST_F(FolderOperationsTest, ANewFolderIsNamedInPlaceWithoutForbiddenCharacters)
{
    signIn({"dropbox"});
    const Linked& l = linked.front();
    // This existing folder makes the default name skip to the next number.
    l.service->addFolder("/New Folder");
    // A file so open can wait for a listing that is known to be in.
    l.service->addFileWithContent("/z.txt", "x", "2024-01-01T00:00:00Z");
    // Grid first, then list, each on a new page.
    for (int view : {1, 0}) {
        SCOPED_TRACE(view);
        TestFolder* page = open(l, view, "z.txt");
        // Adds a placeholder row, which gets edited in place.
        page->createFolder(CLXActionSender::selection());
        const auto placeholder = page->newDriveModel();
        ASSERT_TRUE(placeholder);
        // Last tile of the grid, first row of the list.
        const auto rows = page->dataSourAryM();
        EXPECT_EQ(view == 1 ? rows.last() : rows.first(), placeholder);
        ASSERT_TRUE(waitUntil([&] { return page->isCreateFolder(); }));
        QLineEdit* field = page->nameField();
        ASSERT_TRUE(field);
        EXPECT_EQ(field == page->gridNameEditor(), view == 1);
        // The default name skips the folder that exists.
        EXPECT_EQ(field->text(), t("Mouse_Right_Menu_7") + " 2");
        field->selectAll();
        // Prompt count before typing, so only this view's prompts are counted.
        const int before = page->specialCharPrompts;
        // Each string contains two forbidden characters, "/" and ":" or "|" and the quote. Both
        // are dropped as they are typed and each one prompts once.
        QTest::keyClicks(field, view == 1 ? "a/b:c" : "d|e\"f");
        EXPECT_EQ(field->text(), view == 1 ? "abc" : "def");
        EXPECT_EQ(page->specialCharPrompts - before, 2);
        QTest::keyClick(field, Qt::Key_Return);
        const std::string made = view == 1 ? "/abc" : "/def";
        // The folder is created under the name left after the filtering.
        ASSERT_TRUE(waitUntil([&] { return l.exists(made); }));
    }
}

// ---------------------------------------------------------------- move and copy

TEST_F(FolderOperationsTest, MoveAndCopyLandInTheChosenFolderAndCancelChangesNothing)
{
    signIn({"dropbox", "box", "google", "onedrive"});
    for (const Linked& l : linked) {
        SCOPED_TRACE(l.word);
        // A name that reads like percent-encoding beside the name it would decode to:
        // the destination is the folder chosen, never its look-alike.
        const std::string folder = l.word == "onedrive" ? "/Pro%6Aects" : "/Projects";
        l.service->addFolder(folder);
        if (l.word == "onedrive")
            l.service->addFolder("/Projects");
        l.service->addFileWithContent("/m.txt", "x", "2024-01-01T00:00:00Z");
        l.service->addFileWithContent("/c.txt", "x", "2024-01-01T00:00:00Z");
        // Opens the root listing of this cloud.
        TestFolder* page = open(l);
        // The first listing, as it ended: no retry stands in for one the drive refused.
        const QString folderName = QString::fromStdString(folder.substr(1));
        ASSERT_TRUE(waitUntil([&] {
            return (named(page, folderName) && named(page, "m.txt") && named(page, "c.txt"))
                   || page->content() == CLXLowAllCloudViewController::Content::NoData;
        }));
        const auto projects = named(page, folderName);
        // Fails here if the drive refused the first listing and the page showed NoData.
        ASSERT_TRUE(projects);

        select(page, {"m.txt"});
        // A null answer from the destination dialog means Cancel.
        page->destination = nullptr;
        page->move(CLXActionSender::selection());
        // The dialog was asked once, but no batch started and the row is not greyed.
        EXPECT_EQ(page->dialogs, 1);
        EXPECT_TRUE(page->promptDic().isEmpty());
        EXPECT_FALSE(named(page, "m.txt")->isForbiddden());

        page->destination = projects;
        page->move(CLXActionSender::selection());
        // The move greys the row as soon as the folder is chosen.
        EXPECT_TRUE(named(page, "m.txt")->isForbiddden());
        EXPECT_TRUE(bannerTexts(*page).contains(t("MainTopTips_moveTips")));
        // The copy is for one item, from its own menu, into the same chosen folder.
        page->copyItem(CLXActionSender::forItem(named(page, "c.txt")));
        EXPECT_TRUE(bannerTexts(*page).contains(t("MainTopTips_copyTips")));
        // Both reports are in once the service has handled both requests.
        ASSERT_TRUE(waitUntil([&] { return page->successes.size() + page->failures.size() >= 2; }));
        EXPECT_EQ(page->successes.size(), 2u);
        // Google Drive calls a copy sent without its name "Copy of c.txt".
        EXPECT_TRUE(l.exists(folder + "/m.txt"));
        EXPECT_TRUE(l.exists(folder + "/c.txt"));
        // On OneDrive this checks that the look-alike "/Projects" received nothing; on the other
        // clouds the folder is "/Projects", so this check holds trivially.
        EXPECT_FALSE(l.exists("/Projects/m.txt") && folder != "/Projects");
        EXPECT_FALSE(l.exists("/m.txt"));
        // A copy leaves the original in place, while a move takes it away.
        EXPECT_TRUE(l.exists("/c.txt"));
    }
}

TEST_F(FolderOperationsTest, PasteCopiesIntoOtherFoldersOfTheSameCloudOnly)
{
    // A second cloud is linked only to check that pasting into another cloud does nothing.
    signIn({"dropbox", "box"});
    const Linked& l = linked.front();
    // A file at /Photos/Meadow.png, which puts it inside a Photos folder.
    l.service->addFileWithContent("/Photos/Meadow.png", "png", "2024-01-01T00:00:00Z");
    l.service->addFolder("/Documents");
    l.service->addFolder("/Archive");
    TestFolder* page = open(l);
    // Opens a folder by double-clicking its row and waits for its listing.
    auto enter = [&](const QString& name) {
        page->collectionViewDoubleClick(named(page, name));
        ASSERT_TRUE(listed(page));
    };
    // Goes back to the root through the path-button crumb at index 1.
    auto back = [&] {
        page->pathButtonClick(page->allPathBtnDic().value(1));
        ASSERT_TRUE(listed(page));
    };
    enter("Photos");
    select(page, {"Meadow.png"});
    page->copyToPasteboard();
    // The clipboard remembers which drive the copy came from.
    EXPECT_EQ(page->saveCurID(), page->currentDriveID());
    EXPECT_EQ(CLXClipboard::singleton().oriAryM().size(), 1);
    // Where it was copied: nothing.
    page->pasteboardCopyToDetailView();
    EXPECT_TRUE(page->promptDic().isEmpty());
    // Another folder copies; a third copies again.
    back();
    enter("Documents");
    page->pasteboardCopyToDetailView();
    EXPECT_FALSE(page->promptDic().isEmpty());
    // The progress banner starts at 0 of 1.
    EXPECT_TRUE(bannerTexts(*page).contains(CLXBaseViewController::formatText("MainTopTips_CopyProgressTips", {0, 1})));
    ASSERT_TRUE(waitUntil([&] { return l.exists("/Documents/Meadow.png"); }));
    back();
    enter("Archive");
    page->pasteboardCopyToDetailView();
    ASSERT_TRUE(waitUntil([&] { return l.exists("/Archive/Meadow.png"); }));
    // The root copies into "0", without asking the folder view.
    back();
    // Pasting at the root, where the destination is "0".
    page->pasteboardCopyToDetailView();
    ASSERT_TRUE(waitUntil([&] { return l.exists("/Meadow.png"); }));
    // Another cloud: nothing.
    TestFolder* other = open(linked[1]);
    // The page of another cloud ignores the clipboard taken from the first cloud.
    other->pasteboardCopyToDetailView();
    EXPECT_TRUE(other->promptDic().isEmpty());
}

TEST_F(FolderOperationsTest, ACopyTheServiceNamesItsOwnWayJoinsUnderTheServicesNameAndID)
{
    signIn({"onedrive", "google"});
    const Linked onedrive = linked[0];
    const Linked google = linked[1];
    // iCloud Drive, linked with its Apple ID.
    const std::string appleID = "ops@icloud.example";
    auto icloud = fakecloud::ICloudService::install(cloud);
    icloud->addAccount(appleID, "apple-pw", "Ops", false);
    auto signedInApple = std::make_shared<AppleSignIn>();
    // Makes the iCloud manager directly; the delegate is told when the Apple ID has signed in.
    const auto appleManager = CLXCloudManager::makeICloudManager(QString::fromStdString(appleID), "apple-pw", signedInApple);
    ASSERT_TRUE(appleManager);
    ASSERT_TRUE(waitUntil([&] { return signedInApple->done; }));
    // Signed in again, the hub brings the Apple ID back from its kept session.
    CLXCloudManager::singleton().logoutAccount();
    NotificationObservers watch;
    bool again = false;
    watch.add(CloudHubNotification::AccountLoginSuccessed, [&](const Notification&) { again = true; });
    CLXCloudManager::singleton().loginAccount(QString::fromStdString(email), "secret-pw", false, QString(), false);
    // Login must have finished and the Apple ID must be back among the hub's managers.
    ASSERT_TRUE(waitUntil([&] {
        return again && CLXCloudManager::singleton().cloudManagerDic().contains(QString::fromStdString(appleID));
    }));
    // Added to linked so TearDown removes the Apple ID's manager and link, even though it has no
    // word or service.
    Linked apple;
    apple.driveID = QString::fromStdString(appleID);
    linked.push_back(apple);
    // The drivewsid of the iCloud entry at path, or empty if there is no entry.
    const auto appleIDOf = [&](const std::string& path) {
        const auto entry = icloud->entryAt(appleID, path);
        return entry ? QString::fromStdString(entry->drivewsid) : QString();
    };

    struct Case {
        const char* name;
        const Linked* cloud;
        QString source;                             // at the root, copied into /Projects
        std::function<void(const CLXDriveModelPtr&)> meanwhile;  // on the service, before the copy
        QString copyName;                           // what the service calls the copy
        std::function<QString()> copyID;            // the copy's id on the service
    };
    // Filled in only after the Google paste, which is why copyID is a function, called once the
    // copy exists.
    QString googleTripsCopy;
    const Case cases[] = {
        {"OneDrive file renamed on the service since it was listed", &onedrive, "c.txt",
         [&](const CLXDriveModelPtr& row) {
             // Another device renames it: the monitor names the copy only by its id.
             bool renamed = false;
             // Renames through the hub's own OneDrive drive after the copy was taken, so the
             // service holds d.txt while the page and clipboard still have c.txt.
             CLXCloudManager::singleton().cloudManagerDic().value(onedrive.driveID)->baseDrive()->reName(
                 "d.txt", {QVariantMap{{"itemIDOrPath", row->itemIDOrPath()}, {"isFolder", false}}},
                 [&](const auto&) { renamed = true; }, {});
             // A fatal assertion here ends only the lambda; the ASSERT_NO_FATAL_FAILURE around the
             // call stops the case.
             ASSERT_TRUE(waitUntil([&] { return renamed; }));
         },
         "d.txt",
         [&] {
             // The Linked's service is known to be OneDrive, so the reference cast matches.
             const auto copied = dynamic_cast<fakecloud::OneDriveService&>(*onedrive.service).entryAt("/Projects/d.txt");
             return copied ? QString::fromStdString(copied->id) : QString();
         }},
        {"iCloud Drive file whose name is taken", &apple, "c.txt", {}, "c (1).txt", [&] { return appleIDOf("/Projects/c (1).txt"); }},
        {"iCloud Drive folder whose name is taken", &apple, "Trips", {}, "Trips (1)", [&] { return appleIDOf("/Projects/Trips (1)"); }},
        // Google Drive keeps equal names side by side: the copy is the new folder.
        {"Google Drive folder beside one of its name", &google, "Trips", {}, "Trips", [&] { return googleTripsCopy; }},
    };
    // The same four paths go on every service, so /Projects already holds a c.txt and a Trips
    // folder.
    for (const std::string& path : {"/c.txt", "/Trips/t.txt", "/Projects/c.txt", "/Projects/Trips/old.txt"}) {
        onedrive.service->addFileWithContent(path, "x", "2024-01-01T00:00:00Z");
        google.service->addFileWithContent(path, "x", "2024-01-01T00:00:00Z");
        icloud->addFile(appleID, path, "x");
    }
    auto* googleService = dynamic_cast<fakecloud::GoogleDriveService*>(google.service.get());
    ASSERT_NE(googleService, nullptr);
    // The id of the Trips folder already in /Projects, used to tell the new copy apart from it.
    const std::string googleTrips = googleService->entryAt("/Projects/Trips")->id;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Waits for the source row, retrying a refused first listing.
        TestFolder* page = open(*c.cloud, 0, c.source);
        const CLXDriveModelPtr source = named(page, c.source);
        ASSERT_TRUE(source);
        select(page, {c.source});
        page->copyToPasteboard();
        if (c.meanwhile) {
            ASSERT_NO_FATAL_FAILURE(c.meanwhile(source));
        }
        // Opens /Projects, where the paste will land.
        page->collectionViewDoubleClick(named(page, "Projects"));
        ASSERT_TRUE(listed(page));
        // Row count before pasting, so exactly one new row is expected.
        const qsizetype before = page->dataSourAryM().size();
        page->pasteboardCopyToDetailView();
        // The batch has ended and exactly one row was added, with no reload.
        ASSERT_TRUE(waitUntil([&] { return page->promptDic().isEmpty() && page->dataSourAryM().size() == before + 1; }));
        if (c.cloud == &google) {
            const std::string projects = googleService->entryAt("/Projects")->id;
            // Google keeps both folders named Trips; the copy is the child whose id differs from
            // the old one.
            for (const auto& child : googleService->children(projects)) {
                if (child.name == "Trips" && child.id != googleTrips)
                    googleTripsCopy = QString::fromStdString(child.id);
            }
        }
        // Without a refresh: the row is the service's copy, by its name and id.
        const CLXDriveModelPtr copy = page->dataSourAryM().last();
        EXPECT_EQ(copy->fileName(), c.copyName);
        // A folder shows its whole name, while a file drops its extension: "c (1).txt" shows as "c
        // (1)".
        EXPECT_EQ(copy->displayName(), source->isFolder() ? c.copyName : QFileInfo(c.copyName).completeBaseName());
        // Guards against passing because both ids are empty.
        EXPECT_FALSE(c.copyID().isEmpty());
        EXPECT_EQ(copy->itemIDOrPath(), c.copyID());
    }
}

// ---------------------------------------------------------------- sync, share, reload

TEST_F(FolderOperationsTest, SyncOnAnEmptyFolderAnswersWithItsStateAndItemDialogsNeedAFreeHost)
{
    signIn({"dropbox"});
    const Linked& l = linked.front();
    TestFolder* page = open(l);
    // The Dropbox root starts empty, and the no-data state starts at 0.
    ASSERT_TRUE(page->dataSourAryM().isEmpty());
    ASSERT_EQ(page->currentFaileEnum(), 0);
    // Empty: the upload offer; Cancel ends it.
    answerAlert(page, false);
    page->sync(CLXActionSender::selection());
    EXPECT_EQ(alertTitle, t("NOData_Sync"));
    // OK lists again (state 1, no network).
    l.service->addFileWithContent("/s.txt", "x", "2024-01-01T00:00:00Z");
    // Switches the empty state to no-network, which changes the alert sync raises.
    page->configNoDataViewIsNoInternet(1);
    answerAlert(page, true);
    page->sync(CLXActionSender::selection());
    EXPECT_EQ(alertTitle, t("NOInternet_Sync"));
    ASSERT_TRUE(listed(page));
    ASSERT_TRUE(named(page, "s.txt"));
    // The page's sync editor opens for the selection; Cancel frees the host.
    const auto s = named(page, "s.txt");
    select(page, {"s.txt"});
    // With items listed and one selected, sync opens the page's editor instead of an alert.
    page->sync(CLXActionSender::selection());
    auto* editor = page->findChild<CLXSyncAlertViewController*>();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isOpen());
    EXPECT_EQ(editor->selectedAryM(), QList<CLXDriveModelPtr>({s}));
    // Closing the editor frees the host for the next dialog.
    editor->syncAlertCancelBtnClick();
    ASSERT_TRUE(waitUntil([this] { return host->isIdle(); }));
    // An item of a cloud no longer linked: the lose-data alert, no editor.
    const auto lost = item("gone", "/gone", "gone.txt");
    lost->setDriveID("unlinked-drive");
    bool loseData = false;
    // Only watches for the alert to appear; the test clicks it further down, once it has shown.
    QTimer::singleShot(0, page, [page, &loseData] {
        CLXAlertViewController* alert = page->alertViewController();
        loseData = waitUntil([&] { return alert->promptAlertView3->isVisible() || alert->promptBigAlertView3->isVisible(); });
    });
    page->sync(CLXActionSender::forItem(lost));
    // The editor stays closed for an item of an unlinked cloud.
    EXPECT_FALSE(editor->isOpen());
    ASSERT_TRUE(waitUntil([&] { return loseData; }));
    CLXAlertViewController* alert = page->alertViewController();
    // Clicks whichever variant of the alert is visible.
    auto* okButton = alert->promptAlertView3->isVisible() ? alert->promptAlertButton3 : alert->promptBigAlertButton3;
    QTest::mouseClick(okButton, Qt::LeftButton, {}, okButton->rect().center());
    // With a dialog showing, the item buttons' share and sync do nothing.
    ASSERT_TRUE(waitUntil([this] { return host->isIdle(); }));
    // A child on the host stands for a showing dialog, so the item buttons do nothing.
    auto* busy = new QWidget(host);
    page->itemShare(s);
    page->itemSync(s);
    EXPECT_FALSE(editor->isOpen());
    EXPECT_FALSE(page->shareAlertView()->isOpen());
    delete busy;
    page->itemShare(s);
    // With the host free, share opens its dialog, which the next line closes.
    EXPECT_TRUE(page->shareAlertView()->isOpen());
    page->shareAlertView()->unloadAlertView();
}

// ---------------------------------------------------------------- batch results

TEST_F(FolderOperationsTest, BatchResultsCountRowsAwayAndEndTheBatch)
{
    signIn({"dropbox", "pcloud"});
    for (const Linked& l : linked) {
        SCOPED_TRACE(l.word);
        l.service->addFileWithContent("/Del/d1.txt", "1", "2024-01-01T00:00:00Z");
        l.service->addFileWithContent("/Del/d2.txt", "2", "2024-01-01T00:00:00Z");
        l.service->addFileWithContent("/Del/d3.txt", "3", "2024-01-01T00:00:00Z");
        l.service->addFileWithContent("/Mv/x.txt", "x", "2024-01-01T00:00:00Z");
        l.service->addFileWithContent("/Mv/y.txt", "y", "2024-01-01T00:00:00Z");
        l.service->addFileWithContent("/Mv/z.txt", "z", "2024-01-01T00:00:00Z");
        l.service->addFolder("/Mv/Into");
        // Waits for the root listing to show Del.
        TestFolder* page = open(l, 0, "Del");
        // Opens a folder and waits until its listing shows expect.
        auto enter = [&](const QString& name, const QString& expect) {
            page->collectionViewDoubleClick(named(page, name));
            ASSERT_TRUE(waitUntil([&] { return !page->isLoading() && named(page, expect); }));
        };

        // Three deletes: the banner counts, rows leave as reports come, the batch ends 1.5 s later.
        enter("Del", "d1.txt");
        select(page, {"d1.txt", "d2.txt", "d3.txt"});
        // No alert is answered here; this delete starts the batch without asking.
        page->doSureDelete(CLXActionSender::selection());
        // One banner for each of the three reports.
        ASSERT_TRUE(waitUntil([&] { return page->banners.size() >= 3; }));
        // Progress reads 1 of 3 and then 2 of 3, and the last report switches to the completed
        // text, 3 of 3.
        EXPECT_EQ(page->banners, QStringList({CLXBaseViewController::formatText("MainTopTips_DeleteFileProgress", {1, 3}),
                                              CLXBaseViewController::formatText("MainTopTips_DeleteFileProgress", {2, 3}),
                                              CLXBaseViewController::formatText("MainTopTips_DeleteFileCompleted", {3, 3})}));
        // Each report removes its row right away: 2, then 1, then 0.
        EXPECT_EQ(page->rowCounts, QList<qsizetype>({2, 1, 0}));
        // Right after the last report the batch is still registered and the empty state is not
        // shown yet.
        EXPECT_FALSE(page->promptDic().isEmpty());
        EXPECT_NE(page->content(), CLXLowAllCloudViewController::Content::NoData);
        ASSERT_TRUE(waitUntil([&] { return page->promptDic().isEmpty(); }));
        // Once the batch ends, the now-empty folder shows NoData.
        EXPECT_EQ(page->content(), CLXLowAllCloudViewController::Content::NoData);
        EXPECT_FALSE(l.exists("/Del/d1.txt") || l.exists("/Del/d2.txt") || l.exists("/Del/d3.txt"));

        // A move of two whose first request the service refuses: completed, 1 of 2.
        page->pathButtonClick(page->allPathBtnDic().value(1));
        ASSERT_TRUE(waitUntil([&] { return !page->isLoading() && named(page, "Mv"); }));
        enter("Mv", "x.txt");
        // Cleared so only the move's banners and rows are recorded.
        page->banners.clear();
        page->rowCounts.clear();
        const auto x = named(page, "x.txt"), y = named(page, "y.txt");
        const bool dropbox = l.word == "dropbox";
        fakecloud::Fault refused;
        // Dropbox refuses with a 409 conflict; the pCloud emulator answers with status 200 and an
        // error code in the body.
        refused.status = dropbox ? 409 : 200;
        refused.body = dropbox ? R"({"error_summary":"to/conflict/file/..","error":{".tag":"to","to":{".tag":"conflict","conflict":{".tag":"file"}}}})"
                               : R"({"result":2004,"error":"File or folder alredy exists."})";
        // Dropbox moves through move_v2, and pCloud moves files through renamefile.
        cloud.injectFault("*", dropbox ? fakecloud::DropboxService::apiPath("2/files/move_v2")
                                       : fakecloud::PCloudService::apiPath("renamefile"),
                          refused);
        page->destination = named(page, "Into");
        select(page, {"x.txt", "y.txt"});
        page->move(CLXActionSender::selection());
        ASSERT_TRUE(waitUntil([&] { return page->banners.size() >= 2; }));
        cloud.clearFaults();
        // One of the two succeeded, and the batch still ends with the completed text.
        EXPECT_EQ(page->banners.last(), CLXBaseViewController::formatText("MainTopTips_moveCompleted", {1, 2}));
        // One left (the failed one, usable again), the other moved.
        const bool xStayed = page->dataSourAryM().contains(x);
        // Exactly one of the two rows remains.
        EXPECT_NE(xStayed, page->dataSourAryM().contains(y));
        EXPECT_FALSE((xStayed ? x : y)->isForbiddden());
        EXPECT_TRUE(l.exists(xStayed ? "/Mv/Into/y.txt" : "/Mv/Into/x.txt"));
        ASSERT_TRUE(waitUntil([&] { return page->promptDic().isEmpty(); }));

        // The same report again counts nothing and touches no row.
        const qsizetype before = page->dataSourAryM().size();
        const QVariantMap again = page->successes.back();
        page->driveBatchRequestWithSuccess(again, false);
        // No batch matches the repeated report, so no row is removed.
        EXPECT_EQ(page->dataSourAryM().size(), before);

        // A copy that fails whole: the failure banner, the tool bar of no selection.
        page->banners.clear();
        // So many refusals that every request of the copy is refused.
        refused.count = 1000;
        cloud.injectFault("*", dropbox ? fakecloud::DropboxService::apiPath("2/files/copy_v2")
                                       : fakecloud::PCloudService::apiPath("copyfile"),
                          refused);
        select(page, {"z.txt"});
        // Updates the tool bar for the selection of z.txt.
        page->changeCheckButtonState();
        // With a selection, the tool bar differs from the no-selection set, so the later equality
        // check shows a real change.
        ASSERT_NE(page->toolBarArr(), CLXLowAllCloudViewController::toolBarEntries(l.word.c_str(), false, false, false));
        page->copyItem(CLXActionSender::selection());
        ASSERT_TRUE(waitUntil([&] { return !page->banners.isEmpty(); }));
        // A copy that fails entirely ends with the copy failure tip, not a count.
        EXPECT_EQ(page->banners.last(), t("copyFile_Fail_tip_Str"));
        // The failed copy clears the selection's tool bar.
        EXPECT_EQ(page->toolBarArr(), CLXLowAllCloudViewController::toolBarEntries(l.word.c_str(), false, false, false));
        EXPECT_FALSE(named(page, "z.txt")->isForbiddden());
        cloud.clearFaults();
        ASSERT_TRUE(waitUntil([&] { return page->promptDic().isEmpty(); }));

        // A move into the folder then shown lists the item there once.
        page->destination = named(page, "Into");
        // The move is still running when the destination folder is opened.
        page->move(CLXActionSender::forItem(named(page, "z.txt")));
        enter("Into", "z.txt");
        ASSERT_TRUE(waitUntil([&] { return page->promptDic().isEmpty() && named(page, "z.txt"); }));
        // z.txt must show once, not once from the listing and again from the report.
        int listed = 0;
        for (const auto& m : page->dataSourAryM())
            listed += m->fileName() == "z.txt" ? 1 : 0;
        EXPECT_EQ(listed, 1);
    }
}

TEST_F(FolderOperationsTest, ResultsThatComeWhileTheGridFillsReachTheRowsItShows)
{
    signIn({"dropbox", "pcloud"});
    for (const Linked& l : linked) {
        SCOPED_TRACE(l.word);
        l.service->addFileWithContent("/A/gone.txt", "1", "2024-01-01T00:00:00Z");
        l.service->addFileWithContent("/A/out.txt", "2", "2024-01-01T00:00:00Z");
        l.service->addFileWithContent("/A/B/in.txt", "3", "2024-01-01T00:00:00Z");
        l.service->addFileWithContent("/A/B/dup.txt", "4", "2024-01-01T00:00:00Z");
        // Grid view, waiting for A at the root.
        TestFolder* page = open(l, 1, "A");
        // Kept so A can be opened again later from inside B.
        const auto folderA = named(page, "A");
        auto enter = [&](const CLXDriveModelPtr& folder, const QString& expect) {
            page->collectionViewDoubleClick(folder);
            ASSERT_TRUE(waitUntil([&] { return !page->isLoading() && named(page, expect); }));
        };
        enter(folderA, "gone.txt");
        const auto folderB = named(page, "B");

        // In A: a delete and a move out into B; in B: a move and a copy into A.
        page->holdReports = true;
        page->doSureDelete(CLXActionSender::forItem(named(page, "gone.txt")));
        page->destination = folderB;
        page->move(CLXActionSender::forItem(named(page, "out.txt")));
        // The delete and the move out of A have both been answered.
        ASSERT_TRUE(waitUntil([&] { return page->held.size() == 2; }));
        enter(folderB, "in.txt");
        page->destination = folderA;
        // The destination dialog answers A for both the move and the copy.
        page->move(CLXActionSender::forItem(named(page, "in.txt")));
        page->copyItem(CLXActionSender::forItem(named(page, "dup.txt")));
        ASSERT_TRUE(waitUntil([&] { return page->held.size() == 4; }));
        // The server has done all four, while the page has handled none of them yet.
        EXPECT_FALSE(l.exists("/A/gone.txt") || l.exists("/A/out.txt"));
        EXPECT_TRUE(l.exists("/A/in.txt") && l.exists("/A/dup.txt"));

        // Back to A from its crumb: its listing fills the grid after a pause, during
        // which the four reports come in.
        page->pathButtonClick(page->allPathBtnDic().value(2));
        // The grid is empty right after the click, while the listing is still on its way.
        ASSERT_TRUE(page->dataSourAryM().isEmpty());
        // The four reports arrive before A's listing has filled the grid.
        page->handInHeld();
        EXPECT_EQ(page->successes.size(), 4u);
        // Waits until the listing is in and every pending row has been applied.
        ASSERT_TRUE(waitUntil([&] { return named(page, "B") && !page->hasPendingRows(); }));
        QStringList shown;
        for (const auto& m : page->dataSourAryM())
            shown << m->fileName();
        shown.sort();
        // gone.txt and out.txt have left, and in.txt and dup.txt show once each, despite arriving
        // both in the listing and in the reports.
        EXPECT_EQ(shown, QStringList({"B", "dup.txt", "in.txt"}));
        // The grid's model holds the same rows as the page's data.
        EXPECT_EQ(page->listModel()->models(), page->dataSourAryM());
        ASSERT_TRUE(waitUntil([&] { return page->promptDic().isEmpty(); }));
        // After the batches end, A is shown as a grid, not as empty.
        EXPECT_EQ(page->content(), CLXLowAllCloudViewController::Content::Grid);
    }
}

// ---------------------------------------------------------------- rename and new folder checks

TEST_F(FolderOperationsTest, RenamesAreSentWithTheExtensionAndClashesAreRefusedBeforeSending)
{
    signIn({"dropbox"});
    const Linked& l = linked.front();
    l.service->addFileWithContent("/Lake.png", "png", "2024-01-01T00:00:00Z");
    l.service->addFileWithContent("/Photo.jpg", "jpg", "2024-01-01T00:00:00Z");
    l.service->addFileWithContent("/Trip.jpg", "jpg", "2024-01-01T00:00:00Z");
    // Grid view, waiting for Lake.png.
    TestFolder* page = open(l, 1, "Lake.png");
    // The typed "Pond" is sent as Pond.png, since the extension is added back.
    renameTo(page, "Lake.png", "Pond");
    ASSERT_TRUE(waitUntil([&] { return l.exists("/Pond.png"); }));
    EXPECT_FALSE(l.exists("/Pond"));

    // "Trip" would go as Trip.jpg, which is there: an alert, the old name, nothing sent.
    bool alerted = false;
    const auto photo = named(page, "Photo.jpg");
    // Arms the alert answer before Return, so the clash alert gets clicked once it shows.
    renameTo(page, "Photo.jpg", "Trip", [&] {
        QTimer::singleShot(0, page, [&] {
            CLXAlertViewController* alert = page->alertViewController();
            // Waits for the one-button alert, then clicks whichever variant is showing.
            alerted = waitUntil([&] { return alert->promptAlertView3->isVisible() || alert->promptBigAlertView3->isVisible(); });
            auto* ok = alert->promptAlertView3->isVisible() ? alert->promptAlertButton3 : alert->promptBigAlertButton3;
            QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
        });
    });
    // The row keeps its old name and is not greyed, because nothing was sent.
    EXPECT_EQ(photo->displayName(), "Photo");
    EXPECT_FALSE(photo->isForbiddden());
    ASSERT_TRUE(waitUntil([&] { return alerted; }));
    EXPECT_TRUE(l.exists("/Photo.jpg"));
}

TEST_F(FolderOperationsTest, ARefusedRenameAndANumberedCopyShowTheNameAsTheListingMakesIt)
{
    signIn({"dropbox", "pcloud"});
    for (const Linked& l : linked) {
        SCOPED_TRACE(l.word);
        // A folder with a dot in its name, a dotfile, and a plain file.
        l.service->addFolder("/my.photos");
        l.service->addFileWithContent("/.env", "x", "2024-01-01T00:00:00Z");
        l.service->addFileWithContent("/a.txt", "x", "2024-01-01T00:00:00Z");
        TestFolder* page = open(l, 0, "a.txt");
        const bool dropbox = l.word == "dropbox";
        fakecloud::Fault refused;
        // Enough refusals to cover every rename attempt below.
        refused.count = 1000;
        refused.status = dropbox ? 409 : 200;
        refused.body = dropbox ? R"({"error_summary":"to/conflict/file/..","error":{".tag":"to","to":{".tag":"conflict","conflict":{".tag":"file"}}}})"
                               : R"({"result":2004,"error":"File or folder alredy exists."})";
        // Dropbox renames through move_v2, while pCloud uses separate routes for files and
        // folders.
        for (const std::string& route : dropbox ? std::vector<std::string>{fakecloud::DropboxService::apiPath("2/files/move_v2")}
                                                : std::vector<std::string>{fakecloud::PCloudService::apiPath("renamefile"),
                                                                           fakecloud::PCloudService::apiPath("renamefolder")})
            cloud.injectFault("*", route, refused);
        struct Case {
            QString name;
            QString shown;
        };
        // A folder and a dotfile show their whole names, while a.txt shows as "a".
        for (const Case& c : std::vector<Case>{{"my.photos", "my.photos"}, {".env", ".env"}, {"a.txt", "a"}}) {
            SCOPED_TRACE(c.name.toStdString());
            const auto row = named(page, c.name);
            ASSERT_TRUE(row);
            ASSERT_EQ(row->displayName(), c.shown);
            renameTo(page, c.name, "renamed");
            // The row is greyed while the refused rename is in flight.
            ASSERT_TRUE(row->isForbiddden());
            // Ungreyed once the refusal comes back.
            ASSERT_TRUE(waitUntil([&] { return !row->isForbiddden(); }));
            // The shown name is back to what a listing would make of the old name.
            EXPECT_EQ(row->displayName(), c.shown);
            EXPECT_TRUE(l.exists("/" + c.name.toStdString()));
        }
        // Cleared before the next cloud so its requests go through.
        cloud.clearFaults();
    }

    // Dropbox numbers a copy of ".env" pasted beside another as ".env (1)".
    const Linked& l = linked.front();
    l.service->addFileWithContent("/Sub/.env", "y", "2024-01-01T00:00:00Z");
    // Opens the root of Dropbox again, waiting for Sub.
    TestFolder* page = open(l, 0, "Sub");
    page->collectionViewDoubleClick(named(page, "Sub"));
    ASSERT_TRUE(waitUntil([&] { return !page->isLoading() && named(page, ".env"); }));
    select(page, {".env"});
    page->copyToPasteboard();
    // Back to the root, where a .env already exists.
    page->pathButtonClick(page->allPathBtnDic().value(1));
    ASSERT_TRUE(waitUntil([&] { return !page->isLoading() && named(page, "a.txt"); }));
    page->pasteboardCopyToDetailView();
    // Waits for the numbered copy's row and for no pending rows.
    ASSERT_TRUE(waitUntil([&] { return named(page, ".env (1)") && !page->hasPendingRows(); }));
    EXPECT_TRUE(l.exists("/.env (1)"));
    // The numbered dotfile shows its whole name, just as a listing would show it.
    EXPECT_EQ(named(page, ".env (1)")->displayName(), ".env (1)");
}

TEST_F(FolderOperationsTest, ANewFolderNamedLikeAFolderOffersTheNextFreeName)
{
    signIn({"pcloud"});
    const Linked& l = linked.front();
    l.service->addFolder("/Docs");
    // A file, not a folder, so it does not take "Docs 3" away from new folders.
    l.service->addFileWithContent("/Docs 3", "not a folder", "2024-01-01T00:00:00Z");
    TestFolder* page = open(l, 0, "Docs");
    // Starts a new folder, types "Docs " with a trailing space, queues the alert answer, then
    // presses Return.
    auto newFolder = [&](bool ok) {
        page->createFolder(CLXActionSender::selection());
        ASSERT_TRUE(waitUntil([&] { return page->isCreateFolder(); }));
        page->nameField()->setText("Docs ");
        answerAlert(page, ok);
        QTest::keyClick(page->nameField(), Qt::Key_Return);
    };
    newFolder(true);
    // The trailing space is trimmed, "Docs" clashes with the folder, and the alert offers "Docs
    // 2".
    EXPECT_EQ(alertTitle, CLXBaseViewController::formatText("CWTitle_Rename", {"Docs", "Docs 2"}));
    // OK creates the folder under the offered name.
    ASSERT_TRUE(waitUntil([&] { return l.exists("/Docs 2"); }));

    // Cancel: the placeholder goes and nothing is made.
    const qsizetype rows = page->dataSourAryM().size();
    newFolder(false);
    const auto placeholder = page->newDriveModel();
    // Cancel removes the placeholder, leaves the row count as before, and leaves the placeholder
    // not greyed.
    EXPECT_FALSE(page->dataSourAryM().contains(placeholder));
    EXPECT_EQ(page->dataSourAryM().size(), rows);
    EXPECT_FALSE(placeholder->isForbiddden());
}
