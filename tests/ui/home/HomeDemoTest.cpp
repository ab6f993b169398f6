// The home page signed in to the emulator's demonstration account: its history and
// favourites, the profile picture, the tile buttons (star and unstar, download) and
// the double clicks that open folders, all against the emulated services.

#include "ui/UiTestSupport.h"
#include "HomeTestSupport.h"
#include "support/TestWait.h"

#include "CloudAPI/BaseDrive.h"
#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "CloudAPI/model/CLXUserHistoryTable.h"
#include "core/Endpoints.h"
#include "core/LocalizedText.h"
#include "emulator/BoxService.h"
#include "emulator/Demo.h"
#include "emulator/DemoHistory.h"
#include "emulator/Emulator.h"
#include "hub/CLXCloudManager.h"
#include "hub/CLXCloudManagerContent.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "providers/CloudServices.h"
#include "ui/controls/CLXToolBarButton.h"
#include "ui/home/CLXHomeCloudViewController.h"
#include "ui/home/CLXHomeFileViewController.h"
#include "ui/home/CLXHomePageViewController.h"
#include "ui/home/CLXHomeTileCard.h"
#include "ui/pages/CLXPageTypes.h"

#include <httplib.h>

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QSet>
#include <QTemporaryDir>

namespace {

// The transfer list and the main page as far as a download reaches them, in call order.
struct Calls {
    // Entries are appended in the order the receivers are called, so the download test can compare
    // the whole sequence, "transfer list" before "tip 1 download".
    QStringList log;
    // Replaced, not appended to, on each addNewDownloadAry call, so it holds only the latest
    // batch.
    DriveItemList downloads;
};

// SetUp hands this to the hub as its transfer controller, so downloads started from the home page
// reach the shared Calls record.
class Transfers : public QObject, public CLXTransferReceiver {
public:
    // The Calls pointer is not owned; the fixture declares calls before transfers and display, so
    // it is built before them and destroyed after them.
    explicit Transfers(Calls* calls) : m_calls(calls) {}
    void addNewUploadAry(const DriveItemList&) override { m_calls->log << "upload"; }
    void addNewDownloadAry(const DriveItemList& items) override
    {
        m_calls->log << "transfer list";
        m_calls->downloads = items;
    }

private:
    Calls* m_calls;
};

class Display : public QObject, public CLXPageDisplayDelegate {
public:
    explicit Display(Calls* calls) : m_calls(calls) {}
    // Formats the count and direction into one log entry, for example count 1 with isDownLoad true
    // gives "tip 1 download".
    void showTransferTipViewWithCount(int count, bool isDownLoad) override
    {
        m_calls->log << QString("tip %1 %2").arg(count).arg(isDownLoad ? "download" : "upload");
    }

private:
    Calls* m_calls;
};

// Each test starts signed in to the seeded demo account, with history and favourites already
// fetched; the home page itself opens only when a test calls openHome.
class HomeDemoTest : public ::testing::Test {
protected:
    // Providers are registered once for the whole suite rather than before every test.
    static void SetUpTestSuite() { CloudServices::registerAll(); }

    void SetUp() override
    {
        user = fakecloud::seedDemo(emulator);
        ASSERT_TRUE(emulator.start());
        Endpoints::setOverrideBase(QString::fromStdString(emulator.baseUrl()));
        UserDefaults::standard().setObject("AppleLanguages", QStringList{"en"});
        CLXCloudManager& hub = CLXCloudManager::singleton();
        bool signedIn = false, history = false, stars = false;
        NotificationObservers observers;
        // The observers are added before loginAccount is called, so an answer that arrives quickly
        // still sets its flag.
        observers.add(CloudHubNotification::AccountLoginSuccessed, [&](const Notification&) { signedIn = true; });
        observers.add(CloudHubNotification::HistoryDriveSuccessed, [&](const Notification&) { history = true; });
        observers.add(CloudHubNotification::StarDriveFileSuccessed, [&](const Notification&) { stars = true; });
        hub.loginAccount(QString::fromStdString(user.email), QString::fromStdString(user.password), false, {}, false);
        ASSERT_TRUE(waitUntil([&] { return signedIn; }));
        // A manager is saved for every drive the account lists before the history and favourites
        // requests go out.
        for (const auto& drive : hub.driveManager()->driveArray())
            hub.saveCloudManager(drive);
        CloudHubContent::getContentList(hub, ContentKind::History);
        CloudHubContent::getContentList(hub, ContentKind::Favorites);
        // Both lists must have reported before any test runs, because the tests read history() and
        // starAry() straight away.
        ASSERT_TRUE(waitUntil([&] { return history && stars; }));
        hub.setTransferViewController(&transfers);
    }

    void TearDown() override
    {
        // page may still be null if the test never opened the home page; deleting a null pointer
        // does nothing.
        delete page;
        CLXCloudManager& hub = CLXCloudManager::singleton();
        // The hub's transfer controller is cleared before logout, since transfers is a fixture
        // member that is about to be destroyed.
        hub.setTransferViewController(nullptr);
        hub.logoutAccount();
        emulator.stop();
        Endpoints::setOverrideBase({});
        UserDefaults::standard().removeObjectForKey("AppleLanguages");
    }

    // EXPECT is used instead of ASSERT because gtest's ASSERT macros only work in functions that
    // return void.
    RecordingHome* openHome()
    {
        // The page is parented to the test window and filled to its rect; the fixture owns it
        // through the raw pointer and frees it in TearDown.
        page = new RecordingHome(&mainView, window.widget());
        page->setDisplayDelegate(&display);
        page->setGeometry(window.widget()->rect());
        page->show();
        EXPECT_TRUE(window.show());
        return page;
    }
    const QList<CLXDriveModelPtr>& history() const { return CLXCloudManager::singleton().userTable()->fileHisArray(); }
    // Searches the home page's file tiles by display name and returns -1 when none matches, which
    // the tests reject with ASSERT_GE.
    int indexOf(const QString& name) const
    {
        const auto& rows = page->fileViewController()->dataAry();
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i]->fileName() == name)
                return i;
        }
        return -1;
    }
    // The demo's favourites on the server, by item.
    QSet<QString> serverFavourites()
    {
        QSet<QString> items;
        // Favourites on the server are identified by their "path_id" field, which the star test
        // compares against itemIDOrPath.
        for (const QJsonObject& entry : emulator.content().entries(user.email, fakecloud::ContentService::kFavorite))
            items << entry.value("path_id").toString();
        return items;
    }
    // The pointer moves over the tile before the button is looked up, and the button must be
    // visible before the click; a failed ASSERT returns from this helper without clicking.
    void pressButton(int tile, int tag)
    {
        CLXFileItemView* face = page->fileViewController()->face(tile);
        uitest::moveTo(face, face->rect().center());
        CLXToolBarButton* button = face->button(tag);
        ASSERT_TRUE(button->isVisible());
        uitest::moveTo(button, button->rect().center());
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    fakecloud::Emulator emulator;
    fakecloud::DemoUser user;
    // A 1240 by 860 window gives the file and cloud sections the width and height that
    // fileCapacity is computed from.
    uitest::Window window{{1240, 860}};
    RecordingMainView mainView;
    Calls calls;
    Transfers transfers{&calls};
    Display display{&calls};
    RecordingHome* page = nullptr;
};

TEST_F(HomeDemoTest, DemoHistoryFavouritesAndPictureShowOnTheHomePage)
{
    // About a dozen entries over Dropbox, Google Drive and Box, files with their size, over several days.
    ASSERT_GE(history().size(), 10);
    QSet<QString> services, days;
    for (const auto& row : history()) {
        services << row->driveType();
        // The first ten characters of the created-date string are taken as its day, so entries on
        // the same day count once.
        days << row->createdDateString().left(10);
        if (!row->isFolder()) {
            // Folders are skipped, since only files are expected to carry a size.
            EXPECT_GT(row->sreachSize(), 0) << row->fileName().toStdString();
        }
    }
    EXPECT_EQ(services, (QSet<QString>{"dropbox", "google", "box"}));
    EXPECT_GE(days.size(), 5);
    EXPECT_EQ(CLXCloudManager::singleton().starAry().size(), 2);

    openHome();
    // The picture arrives from the emulator, round, and the account button is told.
    ASSERT_TRUE(waitUntil([&] { return mainView.heads == 1; }));
    // A round picture is transparent in its corner (alpha 0) and opaque at its centre (alpha 255).
    const QImage head = page->headImage();
    EXPECT_NE(head, Bundle::imageNamed("def_person"));
    EXPECT_EQ(head.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(head.pixelColor(head.width() / 2, head.height() / 2).alpha(), 255);
    EXPECT_EQ(CLXCloudManager::singleton().driveManager()->loginEntity()->headImage(), head);
    EXPECT_EQ(page->infoNameTitle()->text(), CLXBaseViewController::formatText("ActivityProgress_Welcome", {"Demo"}));

    // As many entries as the section takes, then "more".
    const auto& tiles = page->fileViewController()->dataAry();
    // For example, if the section fits 8 tiles and history holds 12 entries, the page shows 8
    // entries plus the "more" tile, 9 in all.
    const int fit = CLXHomePageViewController::fileCapacity(page->fileViewController()->width(),
                                                            page->fileViewController()->height(), int(history().size()));
    ASSERT_GT(fit, 4);
    ASSERT_EQ(tiles.size(), std::min(fit, int(history().size())) + 1);
    EXPECT_EQ(tiles.last()->itemIDOrPath(), CLXCollectionItemView::moreHistoryID);
    int starred = 0;
    for (const auto& row : tiles)
        starred += row->isStar() ? 1 : 0;
    EXPECT_EQ(starred, 2);
    // Every linked cloud the width takes, then the add tile; a cloud's space shows once
    // its account details arrive.
    const auto& clouds = page->cloudViewController()->dataAry();
    ASSERT_GE(clouds.size(), 2);
    EXPECT_EQ(clouds.last()->driveID(), CLXHomeCloudViewController::addTileID);
    CLXCloudManager& hub = CLXCloudManager::singleton();
    const auto first = hub.getBindDrive(clouds.first()->driveID());
    ASSERT_TRUE(first);
    // The account request fills in capacity; until its answer arrives the first cloud's size text
    // reads "--/--".
    hub.getCloudManager(first)->getAccount();
    EXPECT_TRUE(waitUntil([&] { return page->cloudViewController()->face(0)->sizeTextField()->text() != "--/--"; }));
    EXPECT_EQ(page->cloudViewController()->face(0)->sizeTextField()->text(),
              CLXHomeCloudViewController::sizeText(first->totalCapacity(), first->usedCapacity()));
}

TEST_F(HomeDemoTest, StarAndUnstarChangeTheServersFavouritesAndKeepHistoryIds)
{
    openHome();
    const int budget = indexOf("Budget 2024.csv");
    const int sunrise = indexOf("Sunrise.jpg");
    ASSERT_GE(budget, 0);
    ASSERT_GE(sunrise, 0);
    // The rows are kept as pointers so the same model objects can be checked after the button
    // presses change them.
    const CLXDriveModelPtr budgetRow = page->fileViewController()->dataAry()[budget];
    const CLXDriveModelPtr sunriseRow = page->fileViewController()->dataAry()[sunrise];
    const QString budgetHistoryID = budgetRow->historyID();
    const QString sunriseHistoryID = sunriseRow->historyID();
    ASSERT_FALSE(budgetRow->isStar());
    ASSERT_TRUE(sunriseRow->isStar());
    ASSERT_TRUE(serverFavourites().contains(sunriseRow->itemIDOrPath()));

    pressButton(budget, CLXFileItemView::Star);
    // The server's favourites are waited for first, then the row's local flag, since the two need
    // not update at the same moment.
    ASSERT_TRUE(waitUntil([&] { return serverFavourites().contains(budgetRow->itemIDOrPath()); }));
    EXPECT_TRUE(waitUntil([&] { return budgetRow->isStar(); }));
    EXPECT_EQ(page->fileViewController()->face(budget)->button(CLXFileItemView::Star)->mouseExitedImage(),
              Bundle::imageNamed("list_starComplete"));
    // Starring must keep the row's history ID, so the entry still matches its history record.
    EXPECT_EQ(budgetRow->historyID(), budgetHistoryID);

    pressButton(sunrise, CLXFileItemView::Star);
    ASSERT_TRUE(waitUntil([&] { return !serverFavourites().contains(sunriseRow->itemIDOrPath()); }));
    EXPECT_TRUE(waitUntil([&] { return !sunriseRow->isStar(); }));
    EXPECT_EQ(page->fileViewController()->face(sunrise)->button(CLXFileItemView::Star)->mouseExitedImage(),
              Bundle::imageNamed("list_star"));
    EXPECT_EQ(sunriseRow->historyID(), sunriseHistoryID);
    // The history itself is untouched on the server.
    EXPECT_EQ(emulator.content().entries(user.email, fakecloud::ContentService::kHistory).size(), size_t(history().size()));
}

TEST_F(HomeDemoTest, DownloadAsksForAFolderAndQueuesTheEntryThere)
{
    openHome();
    const int budget = indexOf("Budget 2024.csv");
    ASSERT_GE(budget, 0);
    pressButton(budget, CLXFileItemView::Download);
    QFileDialog* panel = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The folder dialog is looked up as a child of the test window, and the wait ends only
        // once it is also visible.
        panel = window.widget()->findChild<QFileDialog*>();
        return panel && panel->isVisible();
    }));
    // A folder is chosen, never a file.
    EXPECT_EQ(panel->fileMode(), QFileDialog::Directory);
    QTemporaryDir folder;
    // Emitting fileSelected with the temporary folder's path acts as the user's choice; the dialog
    // is then closed.
    emit panel->fileSelected(folder.path());
    panel->close();

    // Two log entries are awaited because both the transfer list and the tip must have been called
    // before the order can be checked.
    ASSERT_TRUE(waitUntil([&] { return calls.log.size() >= 2; }));
    EXPECT_EQ(calls.log, (QStringList{"transfer list", "tip 1 download"}));
    ASSERT_EQ(calls.downloads.size(), size_t(1));
    // The download counts as done only once a non-empty file with the entry's name appears in the
    // chosen folder.
    EXPECT_TRUE(waitUntil([&] { return QFileInfo(folder.filePath("Budget 2024.csv")).size() > 0; }));
}

TEST_F(HomeDemoTest, DoubleClickedFoldersOpenByPathOrAfterTheParentWalk)
{
    openHome();
    CLXHomeFileViewController* files = page->fileViewController();
    const int documents = indexOf("Documents");
    const int holiday = indexOf("Holiday");
    ASSERT_GE(documents, 0);
    ASSERT_GE(holiday, 0);
    const CLXDriveModelPtr dropboxFolder = files->dataAry()[documents];
    ASSERT_EQ(dropboxFolder->driveType(), "dropbox");
    // A Dropbox folder opens at once by its path and drive ID, without a parent chain.
    uitest::doubleClick(files->card(documents), files->card(documents)->rect().center());
    ASSERT_EQ(page->paths.size(), 1);
    EXPECT_EQ(page->paths[0], qMakePair(QString("/Documents"), dropboxFolder->driveID()));
    EXPECT_TRUE(page->chains.isEmpty());

    // Waiting past the double-click interval keeps the next clicks from being merged with the
    // earlier double click.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const CLXDriveModelPtr boxFolder = files->dataAry()[holiday];
    ASSERT_EQ(boxFolder->driveType(), "box");
    uitest::doubleClick(files->card(holiday), files->card(holiday)->rect().center());
    // For the Box folder nothing is recorded straight after the double click; the chain arrives
    // only when the parent walk ends.
    EXPECT_TRUE(page->chains.isEmpty());  // only once the walk ended
    ASSERT_TRUE(waitUntil([&] { return !page->chains.isEmpty(); }));
    const CLXDriveModelList chain = page->chains[0];
    ASSERT_GE(chain.size(), 2);
    // The chain starts with the clicked folder, and its next entry is the parent named "Photos".
    EXPECT_EQ(chain.first()->itemIDOrPath(), boxFolder->itemIDOrPath());
    EXPECT_EQ(chain[1]->fileName(), "Photos");
    // The single recorded path is still the Dropbox one, so the Box folder did not open by path.
    EXPECT_EQ(page->paths.size(), 1);
}

TEST_F(HomeDemoTest, APictureLargerThanTheCapIsDroppedAndTheDefaultStays)
{
    // 3 * 1024 * 1024 gives a 3,145,728-byte body, served as a PNG from the emulator's route.
    const std::string big(3 * 1024 * 1024, 'x');
    emulator.cloud().route("GET", "/pictures/big.png", [big](const httplib::Request&, httplib::Response& res) {
        res.set_content(big, "image/png");
    });
    auto profile = CLXCloudManager::singleton().driveManager()->loginEntity();
    // The picture is cleared first, so a non-null picture in the wait below means loading has
    // finished.
    profile->setHeadImage({});
    profile->setAvatar(QString::fromStdString(emulator.baseUrl()) + "/pictures/big.png");
    openHome();
    ASSERT_TRUE(waitUntil([&] { return !profile->headImage().isNull(); }));
    EXPECT_EQ(profile->headImage(), Bundle::imageNamed("def_person"));
    EXPECT_EQ(page->headImage(), Bundle::imageNamed("def_person"));
    // Since the oversized picture is dropped, the main view is never told of a new picture.
    EXPECT_EQ(mainView.heads, 0);
    // The picture is requested exactly once, with no retry after it is rejected.
    EXPECT_EQ(emulator.cloud().requestsTo("/pictures/big.png").size(), size_t(1));
}

TEST_F(HomeDemoTest, TheAddTileSendsItsUsageEventAndOpensTheAddCloudPage)
{
    openHome();
    // Counts analytics hits whose "ec" is "Cloud Manage" and whose "ea" is "Add", so only the add
    // tile's event is counted.
    auto addHits = [&] {
        int n = 0;
        for (const auto& hit : emulator.cloud().requestsTo("/analytics/collect"))
            n += hit.param("ec") == "Cloud Manage" && hit.param("ea") == "Add" ? 1 : 0;
        return n;
    };
    CLXHomeCloudViewController* clouds = page->cloudViewController();
    // The add tile is always the last cloud tile, which the next line checks.
    const int add = int(clouds->dataAry().size()) - 1;
    ASSERT_EQ(clouds->dataAry()[add]->driveID(), CLXHomeCloudViewController::addTileID);
    // A single click is enough for the add tile, unlike the folder tiles, which need a double
    // click.
    QTest::mouseClick(clouds->card(add), Qt::LeftButton, {}, clouds->card(add)->rect().center());
    EXPECT_EQ(mainView.addCloud, 1);
    EXPECT_TRUE(waitUntil([&] { return addHits() == 1; }));
}

} // namespace
