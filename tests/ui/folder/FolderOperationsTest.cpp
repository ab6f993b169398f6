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
#include "emulator/PCloudService.h"
#include "hub/CLXCloudManager.h"
#include "hub/CLXCloudManagerContent.h"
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
#include "ui/share/CLXShareAlertViewController.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

using namespace CLXFileOperations;

namespace {

QString t(const char* key)
{
    return LocalizedText(QString::fromLatin1(key));
}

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
// reports recorded (counting them is the folder view operations' part).
class TestFolder : public CLXLowAllCloudViewController {
public:
    using CLXLowAllCloudViewController::CLXLowAllCloudViewController;
    std::vector<QVariantMap> successes;
    std::vector<QVariantMap> failures;
    int specialCharPrompts = 0;
    // What the destination dialog answers (null: Cancel).
    CLXDriveModelPtr destination;
    int dialogs = 0;
    void driveBatchRequestWithSuccess(const QVariantMap& report, bool) override { successes.push_back(report); }
    void driveBatchRequestWithFail(const QVariantMap& report, bool) override { failures.push_back(report); }
    void promptNoContainSpecialChar() override { ++specialCharPrompts; }
    void showMoveDestination(const QList<CLXDriveModelPtr>&, bool, CLXAlertSuperView*,
                             std::function<void(const CLXDriveModelPtr&)> done) override
    {
        ++dialogs;
        done(destination);
    }
};

struct Linked {
    std::string word;
    QString driveID;
    std::shared_ptr<fakecloud::ProviderEmulator> service;
    std::function<bool(const std::string&)> exists;
};

QStringList bannerTexts(const CLXBaseViewController& page)
{
    QStringList texts;
    for (auto* view : page.contentBox()->findChildren<CLXPromptView*>(Qt::FindDirectChildrenOnly))
        texts << view->textString();
    return texts;
}

class FolderOperationsTest : public ProviderTestEnvironment {
protected:
    void SetUp() override
    {
        ProviderTestEnvironment::SetUp();
        UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
        CloudServices::registerAll();
        email = "ops@example.com";
        account->addUser(email, "secret-pw");
        content = std::make_unique<fakecloud::ContentService>(cloud, *account);
        CloudHubContent::install();
        window.resize(1000, 700);
        host = new CLXAlertSuperView(&window);
        host->setGeometry(window.rect());
    }
    void TearDown() override
    {
        for (auto* page : pages)
            delete page;
        pages.clear();
        CLXClipboard::singleton().setOriBaseManager(nullptr);
        CLXClipboard::singleton().setOriAryM({});
        if (signedIn)
            CLXCloudManager::singleton().logoutAccount();
        // The next test's drives may come back under the same ids.
        for (const auto& l : linked)
            CLXCloudManager::singleton().cloudManagerDic().remove(l.driveID);
        content.reset();
        UserDefaults::standard().removeObjectForKey("AppleLanguages");
        ProviderTestEnvironment::TearDown();
        cloud.stop();
    }

    // Links the clouds on the account server, then signs the hub in.
    void signIn(const std::vector<std::string>& words)
    {
        fakecloud::AccountServer* server = account.get();
        for (const std::string& word : words) {
            Linked l;
            l.word = word;
            if (word == "dropbox") {
                auto s = fakecloud::DropboxService::install(cloud);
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
            drive.id = word + "-" + std::to_string(++linkedSoFar);
            drive.service = word;
            drive.name = word + " drive";
            drive.token = word + "-token";
            drive.expiresTimestamp = QDateTime::currentSecsSinceEpoch() + 3600;
            const std::string id = account->addLinkedDrive(email, drive);
            l.service->setTokenValidator([server, id](const std::string& tk) { return server->isProviderTokenValid(id, tk); });
            l.driveID = QString::fromStdString(id);
            linked.push_back(l);
        }
        NotificationObservers watch;
        bool done = false;
        watch.add(CloudHubNotification::AccountLoginSuccessed, [&](const Notification&) { done = true; });
        CLXCloudManager::singleton().loginAccount(QString::fromStdString(email), "secret-pw", false, QString(), false);
        ASSERT_TRUE(waitUntil([&] { return done; }));
        signedIn = true;
        for (const auto& l : linked)
            ASSERT_TRUE(CLXCloudManager::singleton().getBindDrive(l.driveID)) << l.word;
    }

    // expect: a name the listing must show; a view sent to the sign-in page by another
    // drive's refused token (drives of earlier tests) lists again.
    TestFolder* open(const Linked& l, int view = 0, const QString& expect = {})
    {
        auto* page = new TestFolder(nullptr, l.driveID, &window);
        pages.push_back(page);
        page->setGeometry(0, 0, 1000, 700);
        page->showViewMode(view);
        host->raise();
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(listed(page));
        // The drive may still be settling its token after the sign-in: a few more tries.
        if (!expect.isEmpty()) {
            EXPECT_TRUE(waitUntil([&] {
                    if (named(page, expect))
                        return true;
                    if (!page->isLoading() && page->content() == CLXLowAllCloudViewController::Content::NoData)
                        page->reload();
                    return false;
                }));
        }
        page->showViewMode(view);
        // The list's cells exist once it has been laid out.
        if (view == 0 && !page->dataSourAryM().isEmpty())
            EXPECT_TRUE(waitUntil([page] { return page->itemTableView()->viewAtRow(0) != nullptr; }));
        return page;
    }

    // Files at the root, then the root's view.
    TestFolder* openWithFiles(const Linked& l, const QStringList& names)
    {
        for (const QString& name : names)
            l.service->addFileWithContent("/" + name.toStdString(), "x", "2024-01-01T00:00:00Z");
        return open(l);
    }

    static bool listed(CLXLowAllCloudViewController* page)
    {
        return waitUntil([page] { return !page->isLoading(); });
    }

    static CLXDriveModelPtr named(const CLXBaseViewController* page, const QString& name)
    {
        for (const auto& m : page->dataSourAryM()) {
            if (m && m->fileName() == name)
                return m;
        }
        return nullptr;
    }

    static void select(CLXBaseViewController* page, const QStringList& names)
    {
        CLXIndexSet rows;
        const auto all = page->dataSourAryM();
        for (int i = 0; i < all.size(); ++i) {
            if (names.contains(all[i]->fileName()))
                rows.append(i);
        }
        page->collectionView()->setSelectionIndexes(rows);
    }

    // Answers the page's two-button alert once it shows; its title is kept.
    void answerAlert(CLXBaseViewController* page, bool ok)
    {
        // The last alert has gone from the host.
        EXPECT_TRUE(waitUntil([this] { return host->isIdle(); }));
        QTimer::singleShot(0, page, [this, page, ok] {
            CLXAlertViewController* alert = page->alertViewController();
            if (!waitUntil([&] { return alert->promptAlertView4->isVisible() || alert->promptBigAlertView4->isVisible(); }))
                return;
            const bool big = alert->promptBigAlertView4->isVisible();
            alertTitle = (big ? alert->promptBigAlertTitle4 : alert->promptAlertTitle4)->text();
            auto* button = ok ? (big ? alert->promptBigAlertOKBtn4 : alert->promptAlertOKBtn4)
                              : (big ? alert->promptBigAlertCancelBtn4 : alert->promptAlertCancelBtn4);
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        });
    }

    QWidget window;
    CLXAlertSuperView* host = nullptr;
    std::unique_ptr<fakecloud::ContentService> content;
    std::vector<Linked> linked;
    std::vector<TestFolder*> pages;
    bool signedIn = false;
    QString alertTitle;
};

} // namespace

// ---------------------------------------------------------------- the tables

TEST(FileOperationTables, RecordsTargetsAndKeysFollowTheKindOfCloud)
{
    CloudServices::registerAll();
    using K = ProviderKind;
    // Two Dropbox items moved to the root.
    const auto a = item("id:a", "/a", "a", false, "dropbox");
    const auto b = item("id:b", "/b", "b", false, "dropbox");
    const auto root = item("0", "", "Dropbox", true);
    EXPECT_EQ(destinationTarget(K::Dropbox, *root), "0");
    EXPECT_EQ(moveCopyBatchKey({a, b}, true), "/a_/b__move");
    EXPECT_EQ(moveRecord(K::Dropbox, *a, "0"), (QVariantMap{{"fromItemIDOrPath", "/a"}, {"isFolder", false}}));
    // Two OneDrive items copied into /Docs/Sub.
    const auto oa = item("a", "/x", "x.txt", false, "onedrive");
    const auto ob = item("b", "/y", "y.txt", false, "onedrive");
    const auto sub = item("sub-id", "/Docs", "Sub", true, "onedrive");
    EXPECT_EQ(destinationTarget(K::OneDrive, *sub), "/Docs/Sub");
    EXPECT_EQ(promptTargetPath(K::OneDrive, *sub), "/Docs/Sub");
    EXPECT_EQ(destinationTarget(K::OneDrive, *item("0", "/Docs", "Sub", true)), "0");
    EXPECT_EQ(moveCopyBatchKey({oa, ob}, false), "ab_copy");
    // Box moves send the full name; Google moves the parent; pCloud and Google copies the folder name.
    const auto boxFile = item("77", "", "Report.PDF");
    EXPECT_EQ(moveRecord(K::Box, *boxFile, "5").value("fromName"), "Report.PDF");
    EXPECT_EQ(moveRecord(K::GoogleDrive, *boxFile, "parent-9").value("fromItemParentID"), "parent-9");
    const auto folder = item("f1", "/f", "Trips", true);
    for (K kind : {K::PCloud, K::GoogleDrive})
        EXPECT_EQ(copyRecord(kind, *folder).value("fromFolderName"), "Trips");
    EXPECT_FALSE(copyRecord(K::Box, *folder).contains("fromFolderName"));
    EXPECT_TRUE(copyRecord(K::ICloudDrive, *folder).isEmpty());
    EXPECT_TRUE(copiesByTransfer(K::ICloudDrive));
    const auto icloudItem = item("FILE::z", "", "z.txt");
    icloudItem->setEtag("e1");
    EXPECT_EQ(moveRecord(K::ICloudDrive, *icloudItem, "0"),
              (QVariantMap{{"drivewsid", "FILE::z"}, {"etag", "e1"}, {"clientId", "FILE::z"}}));
    EXPECT_EQ(deleteRecord(K::ICloudDrive, *icloudItem), (QVariantMap{{"etag", "e1"}, {"drivewsid", "FILE::z"}}));
    EXPECT_EQ(deleteRecord(K::Box, *folder), (QVariantMap{{"itemIDOrPath", "f1"}, {"isFolder", true}}));
    EXPECT_EQ(renameRecord(K::Dropbox, *a, "c"),
              (QVariantMap{{"itemIDOrPath", "/a"}, {"itemID", "id:a"}, {"isFolder", false}}));
    EXPECT_EQ(renameRecord(K::ICloudDrive, *icloudItem, "y.txt").value("name"), "y.txt");
    // Delete keys: one item handed in, and a selection.
    const auto ia = item("a");
    EXPECT_EQ(deleteBatchKey({ia}, true), "a_delete");
    EXPECT_EQ(deleteBatchKey({ia}, false), "a__delete");
    EXPECT_EQ(deleteBatchKey({ia, item("b")}, false), "a_b__delete");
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
    for (const Case& c : std::vector<Case>{{"Photo.JPG", false, "Trip", "Trip.jpg"},
                                           {"a.txt", false, "notes.old", "notes.old.txt"},
                                           {"a.txt", false, "b.pdf", "b.pdf"},
                                           {"Docs", true, "Docs.old", "Docs.old"},
                                           {"README", false, "readme2", "readme2"}}) {
        EXPECT_EQ(renameFinalName(*item("x", "", c.name, c.folder), c.typed), c.sent) << c.name << " " << c.typed;
    }
    // The placeholder (last, as in the grid) is not a folder the name clashes with.
    const auto placeholder = item("", "", "", true);
    placeholder->setFileName("New Folder");
    QList<CLXDriveModelPtr> rows{item("1", "", "New Folder", true), item("2", "", "New Folder 2", false), placeholder};
    EXPECT_EQ(freeFolderName("New Folder", rows, placeholder.get()), "New Folder 2");
    rows.removeFirst();
    EXPECT_EQ(freeFolderName("New Folder", rows, placeholder.get()), "New Folder");
}

// ---------------------------------------------------------------- favourites

TEST_F(FolderOperationsTest, StarBatchesSendTheUnstarredItemsOnce)
{
    signIn({"dropbox", "box", "google"});
    for (const Linked& l : linked) {
        SCOPED_TRACE(l.word);
        TestFolder* page = openWithFiles(l, {"a.txt", "b.txt", "c.txt"});
        const auto a = named(page, "a.txt"), b = named(page, "b.txt"), c = named(page, "c.txt");
        ASSERT_TRUE(a && b && c);
        c->setIsStar(true);
        select(page, {"a.txt", "b.txt", "c.txt"});
        page->star(CLXActionSender::selection());
        const QString key = a->itemIDOrPath() + "_star" + b->itemIDOrPath() + "_star";
        ASSERT_TRUE(page->promptDic().contains(key));
        EXPECT_EQ(page->promptDic().value(key).promptModel->totalCount, 2);
        EXPECT_TRUE(bannerTexts(*page).contains(t("MainTopTips_collectTipsItems")));
        // The same batch again while it runs does nothing.
        const qsizetype shown = bannerTexts(*page).size();
        page->star(CLXActionSender::selection());
        EXPECT_EQ(page->promptDic().size(), 1);
        EXPECT_EQ(bannerTexts(*page).size(), shown);
        ASSERT_TRUE(waitUntil([&] { return a->isStar() && b->isStar(); }));
        QStringList starred;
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
        answerAlert(page, false);
        page->deleteFile(CLXActionSender::selection());
        EXPECT_EQ(alertTitle, t("CWTitle_DeleteFileItems"));
        EXPECT_TRUE(page->promptDic().isEmpty());
        EXPECT_FALSE(d1->isForbiddden());

        // No free host (a dialog is showing): nothing either.
        auto* busy = new QWidget(host);
        page->deleteFile(CLXActionSender::selection());
        EXPECT_TRUE(page->promptDic().isEmpty());
        delete busy;

        // One item from its own menu while two are selected: asked for one.
        alertTitle.clear();
        answerAlert(page, false);
        page->deleteFile(CLXActionSender::forItem(keep));
        EXPECT_EQ(alertTitle, t("CWTitle_DeleteFile"));

        // OK: greyed rows, the banner, the server deletes, the reports reach the page.
        answerAlert(page, true);
        page->deleteFile(CLXActionSender::selection());
        EXPECT_TRUE(d1->isForbiddden() && d2->isForbiddden());
        EXPECT_FALSE(keep->isForbiddden());
        EXPECT_TRUE(page->selectedItems().isEmpty());
        EXPECT_TRUE(page->promptDic().contains(d1->itemIDOrPath() + "_" + d2->itemIDOrPath() + "__delete"));
        EXPECT_TRUE(bannerTexts(*page).contains(t("MainTopTips_deleteTipsItems")));
        // The view pop-up greys every row while it is open; closing it keeps the deleted ones greyed.
        page->doSwitchView(CLXActionSender::selection());
        page->removeSortMenuViewAnimation();
        EXPECT_TRUE(d1->isForbiddden() && d2->isForbiddden());
        EXPECT_FALSE(keep->isForbiddden());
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
            EXPECT_EQ(field == page->gridNameEditor(), view == 1);
            EXPECT_FALSE(field->isReadOnly());
            EXPECT_TRUE(field->hasFocus());
            EXPECT_EQ(field->text(), QFileInfo(from).completeBaseName());
            // A second start while one is open changes nothing.
            page->rename(CLXActionSender::forItem(named(page, view == 0 ? "notes.txt" : "Photo.JPG")));
            EXPECT_EQ(page->nameField(), field);
            EXPECT_EQ(page->renameDriveModel()->fileName(), from);
            field->selectAll();
            QTest::keyClicks(field, QStringLiteral(" ") + QFileInfo(to).completeBaseName() + QStringLiteral("  "));
            QTest::keyClick(field, Qt::Key_Return);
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
    l.service->addFolder("/New Folder");
    l.service->addFileWithContent("/z.txt", "x", "2024-01-01T00:00:00Z");
    for (int view : {1, 0}) {
        SCOPED_TRACE(view);
        TestFolder* page = open(l, view, "z.txt");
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
        const int before = page->specialCharPrompts;
        QTest::keyClicks(field, view == 1 ? "a/b:c" : "d|e\"f");
        EXPECT_EQ(field->text(), view == 1 ? "abc" : "def");
        EXPECT_EQ(page->specialCharPrompts - before, 2);
        QTest::keyClick(field, Qt::Key_Return);
        const std::string made = view == 1 ? "/abc" : "/def";
        ASSERT_TRUE(waitUntil([&] { return l.exists(made); }));
    }
}

// ---------------------------------------------------------------- move and copy

TEST_F(FolderOperationsTest, MoveAndCopyLandInTheChosenFolderAndCancelChangesNothing)
{
    signIn({"dropbox", "box", "google"});
    for (const Linked& l : linked) {
        SCOPED_TRACE(l.word);
        l.service->addFolder("/Projects");
        l.service->addFileWithContent("/m.txt", "x", "2024-01-01T00:00:00Z");
        l.service->addFileWithContent("/c.txt", "x", "2024-01-01T00:00:00Z");
        TestFolder* page = open(l);
        const auto projects = named(page, "Projects");
        ASSERT_TRUE(projects);

        select(page, {"m.txt"});
        page->destination = nullptr;
        page->move(CLXActionSender::selection());
        EXPECT_EQ(page->dialogs, 1);
        EXPECT_TRUE(page->promptDic().isEmpty());
        EXPECT_FALSE(named(page, "m.txt")->isForbiddden());

        page->destination = projects;
        page->move(CLXActionSender::selection());
        EXPECT_TRUE(named(page, "m.txt")->isForbiddden());
        EXPECT_TRUE(bannerTexts(*page).contains(t("MainTopTips_moveTips")));
        page->copyItem(CLXActionSender::forItem(named(page, "c.txt")));
        EXPECT_TRUE(bannerTexts(*page).contains(t("MainTopTips_copyTips")));
        ASSERT_TRUE(waitUntil([&] { return l.exists("/Projects/m.txt") && l.exists("/Projects/c.txt"); }));
        EXPECT_FALSE(l.exists("/m.txt"));
        EXPECT_TRUE(l.exists("/c.txt"));
        ASSERT_TRUE(waitUntil([&] { return page->successes.size() >= 2; }));
    }
}

TEST_F(FolderOperationsTest, PasteCopiesIntoOtherFoldersOfTheSameCloudOnly)
{
    signIn({"dropbox", "box"});
    const Linked& l = linked.front();
    l.service->addFileWithContent("/Photos/Meadow.png", "png", "2024-01-01T00:00:00Z");
    l.service->addFolder("/Documents");
    l.service->addFolder("/Archive");
    TestFolder* page = open(l);
    auto enter = [&](const QString& name) {
        page->collectionViewDoubleClick(named(page, name));
        ASSERT_TRUE(listed(page));
    };
    auto back = [&] {
        page->pathButtonClick(page->allPathBtnDic().value(1));
        ASSERT_TRUE(listed(page));
    };
    enter("Photos");
    select(page, {"Meadow.png"});
    page->copyToPasteboard();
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
    EXPECT_TRUE(bannerTexts(*page).contains(CLXBaseViewController::formatText("MainTopTips_CopyProgressTips", {0, 1})));
    ASSERT_TRUE(waitUntil([&] { return l.exists("/Documents/Meadow.png"); }));
    back();
    enter("Archive");
    page->pasteboardCopyToDetailView();
    ASSERT_TRUE(waitUntil([&] { return l.exists("/Archive/Meadow.png"); }));
    // The root copies into "0", without asking the folder view.
    back();
    page->pasteboardCopyToDetailView();
    ASSERT_TRUE(waitUntil([&] { return l.exists("/Meadow.png"); }));
    // Another cloud: nothing.
    TestFolder* other = open(linked[1]);
    other->pasteboardCopyToDetailView();
    EXPECT_TRUE(other->promptDic().isEmpty());
}

// ---------------------------------------------------------------- sync, share, reload

TEST_F(FolderOperationsTest, SyncOnAnEmptyFolderAnswersWithItsStateAndItemDialogsNeedAFreeHost)
{
    signIn({"dropbox"});
    const Linked& l = linked.front();
    TestFolder* page = open(l);
    ASSERT_TRUE(page->dataSourAryM().isEmpty());
    ASSERT_EQ(page->currentFaileEnum(), 0);
    // Empty: the upload offer; Cancel ends it.
    answerAlert(page, false);
    page->sync(CLXActionSender::selection());
    EXPECT_EQ(alertTitle, t("NOData_Sync"));
    // OK lists again (state 1, no network).
    l.service->addFileWithContent("/s.txt", "x", "2024-01-01T00:00:00Z");
    page->configNoDataViewIsNoInternet(1);
    answerAlert(page, true);
    page->sync(CLXActionSender::selection());
    EXPECT_EQ(alertTitle, t("NOInternet_Sync"));
    ASSERT_TRUE(listed(page));
    ASSERT_TRUE(named(page, "s.txt"));
    // The editor opens (its banner until it exists) for the selection.
    const auto s = named(page, "s.txt");
    select(page, {"s.txt"});
    page->sync(CLXActionSender::selection());
    EXPECT_EQ(page->lastStandIn(), int(FileActionType::Sync));
    EXPECT_EQ(page->lastStandInItems(), QList<CLXDriveModelPtr>({s}));
    // An item of a cloud no longer linked: the lose-data alert, no editor.
    const auto lost = item("gone", "/gone", "gone.txt");
    lost->setDriveID("unlinked-drive");
    bool loseData = false;
    QTimer::singleShot(0, page, [page, &loseData] {
        CLXAlertViewController* alert = page->alertViewController();
        loseData = waitUntil([&] { return alert->promptAlertView3->isVisible() || alert->promptBigAlertView3->isVisible(); });
    });
    const int before = page->lastStandIn();
    const qsizetype stored = page->lastStandInItems().size();
    page->sync(CLXActionSender::forItem(lost));
    EXPECT_EQ(page->lastStandIn(), before);
    EXPECT_EQ(page->lastStandInItems().size(), stored);
    ASSERT_TRUE(waitUntil([&] { return loseData; }));
    CLXAlertViewController* alert = page->alertViewController();
    auto* okButton = alert->promptAlertView3->isVisible() ? alert->promptAlertButton3 : alert->promptBigAlertButton3;
    QTest::mouseClick(okButton, Qt::LeftButton, {}, okButton->rect().center());
    // With a dialog showing, the item buttons' share and sync do nothing.
    ASSERT_TRUE(waitUntil([this] { return host->isIdle(); }));
    auto* busy = new QWidget(host);
    page->itemShare(s);
    page->itemSync(s);
    EXPECT_EQ(page->lastStandIn(), int(FileActionType::Sync));
    EXPECT_FALSE(page->shareAlertView()->isOpen());
    delete busy;
    page->itemShare(s);
    EXPECT_TRUE(page->shareAlertView()->isOpen());
    page->shareAlertView()->unloadAlertView();
}
