// Page operations that need no listing: a copy on a cloud without a copy request
// (download into a folder of its own, upload into the destination, one report per
// item), the clipboard's refusals, the "Refresh" usage event and the download hook.
#include "../UiTestSupport.h"
#include "support/TestWait.h"

#include "CloudAPI/model/CLXClipboard.h"
#include "core/LocalizedText.h"
#include "core/TempHelper.h"
#include "hub/CLXBaseManager.h"
#include "platform/UserDefaults.h"
#include "providers/CloudServices.h"
#include "providers/common/ProviderTestSupport.h"
#include "ui/controls/CLXPromptView.h"
#include "ui/pages/CLXBaseViewController.h"
#include "ui/pages/CLXBlankDraggableCollectionView.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSet>

namespace {

// A drive that keeps the transfers it is handed instead of running them.
class SpyDrive : public BaseDrive {
public:
    // Transfers handed to downloadItem, kept in call order. Nothing runs them, so a transfer's
    // state changes only when the test sets it.
    std::vector<std::shared_ptr<DownLoadAndUploadItem>> downloads;
    std::vector<std::shared_ptr<DownLoadAndUploadItem>> uploads;
    // Recording instead of transferring keeps every later state change under the test's control,
    // so each report can be traced to one setState call.
    void downloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item) override { downloads.push_back(item); }
    void uploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item) override { uploads.push_back(item); }
};

// A page that keeps every batch report it is given, so the tests can count the reports per item
// and compare their maps key by key.
class RecordingPage : public CLXBaseViewController {
public:
    // No parent widget; prepare sizes and shows the page on its own.
    RecordingPage() : CLXBaseViewController(nullptr) { }
    std::vector<QVariantMap> successes;
    std::vector<QVariantMap> failures;
    // The bool argument is ignored; only the report maps are compared.
    void driveBatchRequestWithSuccess(const QVariantMap& report, bool) override { successes.push_back(report); }
    void driveBatchRequestWithFail(const QVariantMap& report, bool) override { failures.push_back(report); }
};

// Derives the docws ID by appending "-doc" to the ID: "FOLDER::dest" gives "FOLDER::dest-doc",
// which the copy test expects on each upload. The display name drops the last suffix, so "a.txt"
// shows as "a".
CLXDriveModelPtr item(const QString& id, const QString& name)
{
    auto m = std::make_shared<CLXDriveModel>();
    m->setItemIDOrPath(id);
    m->setFileName(name);
    m->setDisplayName(QFileInfo(name).completeBaseName());
    m->setDocwsID(id + "-doc");
    return m;
}

// Only prompt views that are direct children of the content box count; a banner nested deeper
// would not appear in the list.
QStringList bannerTexts(const CLXBaseViewController& page)
{
    QStringList texts;
    for (auto* view : page.contentBox()->findChildren<CLXPromptView*>(Qt::FindDirectChildrenOnly))
        texts << view->textString();
    return texts;
}

class PageOperationsTest : public ProviderTestEnvironment {
protected:
    void SetUp() override
    {
        ProviderTestEnvironment::SetUp();
        // English is chosen before any page exists, so the banners' localized texts can be
        // compared with LocalizedText lookups of the same keys.
        UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
        CloudServices::registerAll();
    }
    void TearDown() override
    {
        // The clipboard is a singleton that outlives each test, so its source manager and items
        // are reset here. Otherwise a copy made in one test would still be on the clipboard in the
        // next.
        CLXClipboard::singleton().setOriBaseManager(nullptr);
        CLXClipboard::singleton().setOriAryM({});
        UserDefaults::standard().removeObjectForKey("AppleLanguages");
        ProviderTestEnvironment::TearDown();
    }

    // Each call replaces the fixture's drive with a new SpyDrive, so after a second call `drive`
    // no longer refers to the first page's drive. The IDs follow the type: "iclouddrive" gives
    // "iclouddrive-1".
    std::shared_ptr<CLXBaseManager> managerOf(const QString& driveType)
    {
        drive = std::make_shared<SpyDrive>();
        drive->setDriveType(driveType);
        drive->setDriveID(driveType + "-1");
        drive->setDriveName(driveType + " of owner");
        return CLXBaseManager::create(drive);
    }

    // The page of a cloud of that type, shown with the rows.
    void prepare(RecordingPage& page, const QString& driveType, const QList<CLXDriveModelPtr>& rows)
    {
        // The manager is set before the rows, so the rows arrive on a page that already knows its
        // cloud type.
        page.setBaseManager(managerOf(driveType));
        page.resize(800, 600);
        page.show();
        page.setDataSourAryM(rows);
    }

    // The drive built by the latest managerOf call; the manager holds it too, so downloads and
    // uploads it records can be read here.
    std::shared_ptr<SpyDrive> drive;
};

} // namespace

TEST_F(PageOperationsTest, ACopyByTransferReportsEachItemOnceAndNeverUploadsAFailedDownload)
{
    RecordingPage page;
    const auto a = item("FILE::a", "a.txt"), b = item("FILE::b", "b.txt"), c = item("FILE::c", "c.txt");
    prepare(page, "iclouddrive", {a, b, c});
    const auto destination = item("FOLDER::dest", "Dest");
    destination->setIsFolder(true);

    // A copy on iCloud Drive, a cloud without a copy request: each of the three items goes through
    // a download and an upload.
    page.moveOrCopyToFolder({a, b, c}, CLXBaseViewController::MoveCopyKind::Copy, destination);
    EXPECT_TRUE(a->isForbiddden() && b->isForbiddden() && c->isForbiddden());
    // The prompt key joins the item IDs with no separator and adds "_copy": "FILE::a" + "FILE::b"
    // + "FILE::c" gives "FILE::aFILE::bFILE::c_copy".
    EXPECT_TRUE(page.promptDic().contains("FILE::aFILE::bFILE::c_copy"));
    EXPECT_TRUE(bannerTexts(page).contains(LocalizedText("MainTopTips_copyTipsItems")));
    // Keyed by the item ID, so the later steps can drive each item's transfer by name.
    QMap<QString, CLXDriveModelPtr> transfers;
    QSet<QString> folders;
    for (const auto& t : page.observedCopyTransfers()) {
        transfers.insert(t->itemIDOrPath(), t);
        folders.insert(t->downloadPath());
        // Each downloads into a folder of its own under the application's temporary folder.
        EXPECT_TRUE(QFileInfo(t->downloadPath()).isDir());
        EXPECT_TRUE(t->downloadPath().startsWith(TempHelper::getAppTempPath() + "/copy-"));
        EXPECT_EQ(t->uploadParent(), "FOLDER::dest");
        EXPECT_EQ(t->uploadDocwsID(), "FOLDER::dest-doc");
    }
    ASSERT_EQ(transfers.size(), 3);
    // Three distinct download paths prove that no two items share a folder.
    EXPECT_EQ(folders.size(), 3);
    // The downloads start half a second later, with copies of the items, not the rows.
    ASSERT_TRUE(waitUntil([&] { return drive->downloads.size() == 3; }));
    // The first download is a's transfer, so the downloads start in row order.
    EXPECT_EQ(drive->downloads[0], transfers.value("FILE::a"));

    // a: downloaded, then uploaded into the destination.
    const auto ta = transfers.value("FILE::a");
    // Setting Downloaded starts the upload at once; the assertion below needs no wait.
    ta->setState(TransferState::Downloaded);
    ASSERT_EQ(drive->uploads.size(), 1u);
    EXPECT_EQ(drive->uploads[0], ta);
    // The transfer keeps the source item's ID as its history ID, and the report's deleteItem
    // carries it.
    EXPECT_EQ(ta->historyID(), "FILE::a");
    EXPECT_EQ(ta->driveType(), "iclouddrive");
    // The new IDs are set before Uploaded because the success report is built from the transfer's
    // fields at that moment.
    ta->setItemIDOrPath("FILE::new");
    ta->setDocwsID("new-doc");
    ta->setZone("com.apple.CloudDocs");
    ta->setEtag("e2");
    ta->setState(TransferState::Uploaded);
    // b fails its download; c is cancelled: one failure each, no upload.
    transfers.value("FILE::b")->setState(TransferState::DownloadFailed);
    transfers.value("FILE::c")->setState(TransferState::DownloadCancelled);
    // The reports may come later than the state changes, so the test waits until all three have
    // arrived.
    ASSERT_TRUE(waitUntil([&] { return page.successes.size() + page.failures.size() == 3; }));
    // The report pairs the source ID as deleteItem with the uploaded copy's target ID, docws ID,
    // zone and etag. Its target name comes from the file name "a.txt".
    EXPECT_EQ(page.successes[0], (QVariantMap{{"deleteItem", "FILE::a"}, {"targetID", "FILE::new"}, {"docwsID", "new-doc"},
                                              {"zone", "com.apple.CloudDocs"}, {"etag", "e2"}, {"targetName", "a.txt"},
                                              {"type", "copy"}}));
    ASSERT_EQ(page.failures.size(), 2u);
    EXPECT_EQ(page.failures[0], (QVariantMap{{"deleteItem", "FILE::b"}, {"type", "copy"}}));
    EXPECT_EQ(page.failures[1], (QVariantMap{{"deleteItem", "FILE::c"}, {"type", "copy"}}));
    EXPECT_EQ(drive->uploads.size(), 1u);
    // Finished transfers, whether successful or not, leave the observed list.
    EXPECT_TRUE(page.observedCopyTransfers().isEmpty());
    // Later states of a finished item report nothing more.
    transfers.value("FILE::b")->setState(TransferState::Uploaded);
    QCoreApplication::processEvents();
    // b already reported its failure, so an Uploaded state set afterwards adds no success.
    EXPECT_EQ(page.successes.size(), 1u);

    // A page that goes stops following its transfers.
    page.moveOrCopyToFolder({a}, CLXBaseViewController::MoveCopyKind::Copy, destination);
    const auto pending = page.observedCopyTransfers();
    ASSERT_EQ(pending.size(), 1);
    // A pending transfer has exactly one state observer, the page; releaseData must remove it.
    EXPECT_EQ(pending[0]->observerCount(ItemKey::state), 1);
    page.releaseData();
    EXPECT_EQ(pending[0]->observerCount(ItemKey::state), 0);
}

TEST_F(PageOperationsTest, SocialSourcesRefuseTheClipboardAndReloadSendsItsUsageEvent)
{
    RecordingPage photos;
    prepare(photos, "googlephoto", {item("photo-1", "p.jpg")});
    photos.collectionView()->setSelectionIndexes({0});
    photos.copyToPasteboard();
    EXPECT_TRUE(CLXClipboard::singleton().oriAryM().isEmpty());
    EXPECT_TRUE(bannerTexts(photos).contains(LocalizedText("CloudNotSupport_Operation")));

    RecordingPage pcloud;
    pcloud.setBaseManager(managerOf("pcloud"));
    pcloud.reload();
    ASSERT_TRUE(waitUntil([&] { return !operateHits().empty(); }));
    const auto hit = operateHits().back();
    EXPECT_EQ(hit.param("ea"), "Refresh");
    EXPECT_EQ(hit.param("el"), "Success");
    EXPECT_EQ(hit.param("cd2"), "pcloud");
}

TEST_F(PageOperationsTest, TheDownloadButtonAsksForAFolderOnlyForAnItemThePageShows)
{
    RecordingPage page;
    const auto shown = item("id:s", "s.txt");
    prepare(page, "dropbox", {shown});
    page.itemDownload(item("id:gone", "gone.txt"));
    QCoreApplication::processEvents();
    EXPECT_EQ(page.window()->findChild<QFileDialog*>(), nullptr);
    page.itemDownload(shown);
    QFileDialog* panel = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (panel = page.window()->findChild<QFileDialog*>()) != nullptr; }));
    // Window-modal on the page's window, for folders only.
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    EXPECT_EQ(panel->fileMode(), QFileDialog::Directory);
    panel->reject();
}
