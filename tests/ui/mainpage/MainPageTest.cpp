// The main page with the hub signed in to the emulated services (a Dropbox, a Google
// Drive and a OneDrive drive): page switching, the New menu, the list panels, the
// offline alert, prompts and counters, the search bar and the search run.

#include "ui/UiTestSupport.h"
#include "support/TestWait.h"

#include "CloudAPI/BaseDrive.h"
#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "providers/CloudServices.h"
#include "core/Endpoints.h"
#include "core/StringHelper.h"
#include "core/ProviderDescriptor.h"
#include "emulator/Demo.h"
#include "emulator/Emulator.h"
#include "emulator/Providers.h"
#include "hub/CLXCloudManager.h"
#include "hub/CLXSearchManager.h"
#include "platform/UserDefaults.h"
#include "ui/controls/CLXAddMenuView.h"
#include "ui/controls/CLXDrawImageBtn.h"
#include "ui/controls/CLXGridientButton.h"
#include "ui/controls/CLXImageAndColorButton.h"
#include "ui/controls/CLXPromptView.h"
#include "ui/controls/DesignGeometry.h"
#include "ui/controls/InputBroadcast.h"
#include "ui/dialogs/CLXAlertSuperView.h"
#include "ui/dialogs/CLXAlertViewController.h"
#include "support/ui/CLXMainPageStandIns.h"
#include "ui/mainpage/CLXMainPageViewController.h"
#include "ui/folder/CLXLowAllCloudViewController.h"
#include "ui/search/CLXLowSearchCloudViewController.h"
#include "ui/sync/CLXSyncAlertViewController.h"
#include "ui/transfers/CLXTransferViewController.h"

#include <QFile>
#include <QTemporaryDir>

#include <QLabel>
#include <QListWidget>

using namespace std::chrono_literals;

namespace {

// The demo links one drive of every emulated provider; the search asks those the table marks searched.
int searchedDemoDrives()
{
    // A provider kind with no registry row counts as not searched.
    int searched = 0;
    for (const auto& kind : fakecloud::providerKinds()) {
        const ProviderDescriptor* row = ProviderRegistry::find(QString::fromStdString(kind.serviceWord));
        searched += row && row->searched ? 1 : 0;
    }
    return searched;
}


using uitest::click;

// Records what the page asks of its delegate so the tests can compare call counts and arguments.
struct Delegate : CLXMainPageDelegate {
    int addCloud = 0;
    QList<int> searchingStates;
    QStringList entered;
    bool respondsToGotoAddCloudView() const override { return true; }
    void gotoAddCloudView(bool) override { ++addCloud; }
    void changeSearchingCloudBtnState(int state) override { searchingStates << state; }
    void searchingEnterDetailViewWithSelectedBtnDriveID(const QString& id) override { entered << id; }
};

// Builds an entity that carries only a category, enough to select one of the fixed pages.
CLXCloudEntityPtr pageEntity(CloudCategory category)
{
    auto entity = std::make_shared<CLXCloudEntity>();
    entity->setCategoryCloudEnum(category);
    return entity;
}

class MainPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CloudServices::registerAll();
        InputBroadcast::install();
        CLXStandIns::registerFactories();
        CLXLowSearchCloudViewController::registerSearchPageFactory();
    }
    static void TearDownTestSuite() { CLXMainPageSlots::setPageFactory(CLXPageKind::Search, {}); }

    // The emulator must be seeded and started, and the endpoints pointed at it, before the hub
    // signs in. English is set first so the labels match the English strings. Every drive found
    // after sign-in is saved into the hub, and there must be one drive per emulated provider.
    void SetUp() override
    {
        const fakecloud::DemoUser user = fakecloud::seedDemo(emulator);
        ASSERT_TRUE(emulator.start());
        Endpoints::setOverrideBase(QString::fromStdString(emulator.baseUrl()));
        UserDefaults::standard().setObject("AppleLanguages", QStringList{"en"});
        CLXCloudManager& hub = CLXCloudManager::singleton();
        ASSERT_TRUE(uitest::signInThroughHub(QString::fromStdString(user.email), QString::fromStdString(user.password)));
        for (const auto& drive : hub.driveManager()->driveArray())
            hub.saveCloudManager(drive);
        ASSERT_EQ(hub.driveManager()->driveArray().size(), fakecloud::providerKinds().size());

        // The page opens on Home, and the window shows it before the explicit switch to Home.
        page = new CLXMainPageViewController(&delegate, pageEntity(CloudCategory::Home), window.widget());
        page->setGeometry(window.widget()->rect());
        // Two alert hosts cover the window, so one test can watch the second host stay idle while
        // the first shows an alert.
        for (auto*& host : hosts) {
            host = new CLXAlertSuperView(window.widget());
            host->setGeometry(window.widget()->rect());
        }
        ASSERT_TRUE(window.show());
        page->cloudDriveDetailSwitch(pageEntity(CloudCategory::Home));
    }

    // The page is deleted before logout, and the endpoint override is cleared last.
    void TearDown() override
    {
        delete page;
        CLXCloudManager::singleton().logoutAccount();
        emulator.stop();
        Endpoints::setOverrideBase({});
    }

    // Returns the first signed-in drive of that type, or nullptr when there is none.
    std::shared_ptr<BaseDrive> drive(const QString& type) const
    {
        for (const auto& d : CLXCloudManager::singleton().driveManager()->driveArray()) {
            if (d->driveType() == type)
                return d;
        }
        return nullptr;
    }
    CLXCloudEntityPtr driveEntity(const QString& type) const
    {
        auto entity = std::make_shared<CLXCloudEntity>();
        CLXCloudEntity::setDriveDefultImage(*drive(type), *entity);
        return entity;
    }
    // Returns nullptr when the detail content is not of the requested page type.
    template <class Page = CLXStandInPage>
    Page* shown() const
    {
        return qobject_cast<Page*>(page->detailContent());
    }
    // An empty list while no New menu exists.
    QList<CLXAddItem*> menuItems() const
    {
        return page->addMenu() ? page->addMenu()->findChildren<CLXAddItem*>() : QList<CLXAddItem*>{};
    }
    // Types the text into the bar and starts the search by clicking its button.
    void search(const QString& text)
    {
        page->searchView()->searchTextFiled()->setText(text);
        click(page->searchView()->searchBtn());
    }
    CLXLowSearchCloudViewController* results() const
    {
        return qobject_cast<CLXLowSearchCloudViewController*>(page->searchViewController());
    }

    fakecloud::Emulator emulator;
    uitest::Window window{{1000, 640}};
    Delegate delegate;
    CLXMainPageViewController* page = nullptr;
    // Both hosts start null and are filled in SetUp.
    CLXAlertSuperView* hosts[2] = {};
};

TEST_F(MainPageTest, ChoosingADriveShowsItsCachedPageAndTheScopeFollows)
{
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(shown()->objectName(), CLXMainPageViewController::DetailPage);
    // Three searchable drives: the scope is all clouds.
    EXPECT_EQ(page->searchView()->selectedCloudEntity()->driveID(), "");
    EXPECT_EQ(page->searchView()->selectedNameTextFiled()->text(), "All Clouds");

    const auto dropbox = driveEntity("dropbox");
    page->cloudDriveDetailSwitch(dropbox);
    auto* folder = shown<CLXStandInFolderPage>();
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->request().cloudEntity, dropbox);
    EXPECT_EQ(folder->displayDelegate(), page);
    EXPECT_EQ(page->searchView()->selectedCloudEntity(), dropbox);
    EXPECT_EQ(page->getDriveViewDic().value(dropbox->driveID()), folder);

    // Switching to another drive replaces the shown page.
    page->cloudDriveDetailSwitch(driveEntity("google"));
    EXPECT_NE(shown(), folder);
    page->cloudDriveDetailSwitch(pageEntity(CloudCategory::History));
    page->cloudDriveDetailSwitch(pageEntity(CloudCategory::Favourites));
    auto* star = shown();
    page->cloudDriveDetailSwitch(dropbox);
    EXPECT_EQ(shown(), folder);  // made once, refreshed on return
    // Returning to the cached Dropbox page refreshes it once through changeStarSate.
    EXPECT_EQ(folder->calls.count("changeStarSate"), 1);
    page->cloudDriveDetailSwitch(pageEntity(CloudCategory::Favourites));
    EXPECT_EQ(star->calls, (QStringList{"setDisplayDelegate", "loadFileStarRecordsSuccessed", "reloadData"}));
    page->cloudDriveDetailSwitch(pageEntity(CloudCategory::Trash));
    EXPECT_TRUE(shown()->calls.isEmpty());  // the trash has no display delegate
    // Six pages are cached, one per distinct entity shown: Home, Dropbox, Google, History,
    // Favourites and Trash.
    EXPECT_EQ(page->getDriveViewDic().size(), 6);
    // After the trash page the scope is back to all clouds.
    EXPECT_EQ(page->searchView()->selectedCloudEntity()->driveID(), "");

    // Ctrl+C and Ctrl+V reach a folder page only, and go on to the focused widget.
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : window.widget();
    // This first Ctrl+C reaches the trash page and must not be counted on the folder.
    QTest::keyClick(focus, Qt::Key_C, Qt::ControlModifier);
    page->cloudDriveDetailSwitch(dropbox);
    QTest::keyClick(focus, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(focus, Qt::Key_V, Qt::ControlModifier);
    // Ctrl+Shift+V must not count as a second paste, since only one pasteboardCopyToDetailView is
    // expected.
    QTest::keyClick(focus, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(folder->calls.count("copyToPasteboard"), 1);
    EXPECT_EQ(folder->calls.count("pasteboardCopyToDetailView"), 1);
}

TEST_F(MainPageTest, ALanguageChangeRelabelsTheBarButKeepsADrivesName)
{
    CLXSearchView* bar = page->searchView();
    // The first pass checks the all-clouds scope and the second a Dropbox scope; each pass
    // switches to German and back.
    for (const bool driveScope : {false, true}) {
        if (driveScope)
            page->cloudDriveDetailSwitch(driveEntity("dropbox"));
        UserDefaults::standard().setObject("AppleLanguages", QStringList{"de"});
        NotificationCenter::defaultCenter().postNotification("change_all_language");
        // The relabel may arrive later, so the test waits for the New button's German title.
        ASSERT_TRUE(waitFor([&] { return page->addButton()->buttonTitle() == "Neu"; }));
        EXPECT_EQ(bar->selectedTypeTextFiled()->text(), "Alle Typen");
        EXPECT_EQ(bar->selectedTimeTextFiled()->text(), "Beliebig");
        EXPECT_EQ(bar->selectedNameTextFiled()->text(), driveScope ? drive("dropbox")->displayName() : "Alle Clouds");
        UserDefaults::standard().setObject("AppleLanguages", QStringList{"en"});
        NotificationCenter::defaultCenter().postNotification("change_all_language");
        // English is restored before the next pass, so both passes start from the same wording.
        ASSERT_TRUE(waitFor([&] { return page->addButton()->buttonTitle() == "New"; }));
    }
}

TEST_F(MainPageTest, TheNewMenuMatchesThePageKindAndTheGooglePhotosLimit)
{
    struct Case {
        CLXCloudEntityPtr entity;
        QList<int> tags;
        QList<bool> enabled;
        int width;
    };
    // The to-cloud wording widens the menu to its text.
    const qreal text = StringHelper::calcuTextBounds("Upload Files to Cloud", DesignFonts::font("Helvetica Neue", 14)).width();
    // The home width is the text width plus 102 once the text is wider than 116, and 218
    // otherwise. For example, a text width of 130 gives 232. Since 116 plus 102 is 218, the two
    // branches meet at the threshold.
    const int homeWidth = text > 116 ? int(text) + 102 : 218;
    auto photos = pageEntity(CloudCategory::GooglePhotos);
    photos->setDriveID("photos-1");
    // Home and History lack tag 1. Google Photos shows all five tags but enables only 4 and 5.
    const std::vector<Case> cases{
        {pageEntity(CloudCategory::Home), {2, 3, 4, 5}, {true, true, true, true}, homeWidth},
        {driveEntity("dropbox"), {1, 2, 3, 4, 5}, {true, true, true, true, true}, 218},
        {photos, {1, 2, 3, 4, 5}, {false, false, false, true, true}, 218},
        {pageEntity(CloudCategory::History), {2, 3, 4, 5}, {true, true, true, true}, homeWidth},
    };
    for (const Case& c : cases) {
        page->cloudDriveDetailSwitch(c.entity);
        click(page->addButton());
        ASSERT_TRUE(page->isOpenMenu());
        QList<int> tags;
        QList<bool> enabled;
        QList<CLXAddItem*> items = menuItems();
        // Items are sorted by vertical position so tags are read top to bottom, whatever order
        // findChildren returns.
        std::sort(items.begin(), items.end(), [](CLXAddItem* a, CLXAddItem* b) { return a->y() < b->y(); });
        for (CLXAddItem* item : items) {
            tags << item->itemTag();
            enabled << item->isEnabled();
        }
        EXPECT_EQ(tags, c.tags);
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_EQ(page->addMenu()->width(), c.width);
        // Its top edge sits 3 points above the New button's bottom edge.
        const QRect button(page->addButton()->mapTo(page, QPoint()), page->addButton()->size());
        // QRect::bottom is the last row inside the rectangle, so bottom()+1 is the button's bottom
        // edge.
        EXPECT_EQ(page->addMenu()->geometry().top(), button.bottom() + 1 - 3);
        // A click in the menu's margin keeps it; one on the New button closes it.
        click(page->addMenu(), QPoint(2, 2));
        EXPECT_TRUE(page->isOpenMenu());
        click(page->addButton());
        // Closing may be animated, so the test waits until the menu is both closed and gone.
        ASSERT_TRUE(waitFor([&] { return !page->isOpenMenu() && !page->addMenu(); }));
    }

    // Google Photos: a disabled entry does nothing, new sync task reacts.
    page->cloudDriveDetailSwitch(photos);
    auto* photosPage = shown();
    click(page->addButton());
    click(menuItems().at(0));  // new folder, disabled
    EXPECT_TRUE(photosPage->calls.filter("createFolder").isEmpty());
    // Tag 4 is the entry that ends in the page's sync call.
    for (CLXAddItem* item : menuItems()) {
        if (item->itemTag() == 4)
            click(item);
    }
    ASSERT_TRUE(waitFor([&] { return !page->isOpenMenu(); }));
    EXPECT_EQ(photosPage->calls.count("sync"), 1);

    // Home: uploads go through the upload-target dialog; link a new cloud always adds.
    page->cloudDriveDetailSwitch(pageEntity(CloudCategory::Home));
    // Tag 2 is an upload and tag 5 links a new cloud. The menu is reopened before each entry is
    // clicked.
    for (int tag : {2, 5}) {
        click(page->addButton());
        for (CLXAddItem* item : menuItems()) {
            if (item->itemTag() == tag)
                click(item);
        }
        ASSERT_TRUE(waitFor([&] { return !page->isOpenMenu(); }));
    }
    EXPECT_EQ(shown()->calls.count("uploadFileNeedAlertView"), 1);
    EXPECT_EQ(delegate.addCloud, 1);

    // A click elsewhere closes the menu.
    click(page->addButton());
    click(page->detailBox());
    EXPECT_TRUE(waitFor([&] { return !page->isOpenMenu(); }));
}

TEST_F(MainPageTest, PanelsSlideInAndOutAndSwap)
{
    QList<bool> enterStates;
    NotificationObservers observers;
    // Records the flag carried by each Disable_Enter_State notification.
    observers.add("Disable_Enter_State", [&](const Notification& n) { enterStates << n.object.toBool(); });
    QWidget* transfer = page->transferList();
    QWidget* sync = page->syncTransferList();
    ASSERT_NE(transfer, nullptr);
    EXPECT_EQ(CLXCloudManager::singleton().transferViewController(), transfer);
    EXPECT_EQ(CLXCloudManager::singleton().syncTransferViewController(), sync);
    // The transfer panel receives the page's own drive view dictionary by address, not a copy.
    EXPECT_EQ(dynamic_cast<CLXStandInListPanel*>(transfer)->allCloudDic(), &page->getDriveViewDic());

    click(page->transferButton());
    EXPECT_EQ(transfer->parentWidget(), page->contentBox());
    // The panel slides in, so the test waits until it has reached the origin and is visible.
    ASSERT_TRUE(waitFor([&] { return transfer->pos() == QPoint(0, 0) && transfer->isVisible(); }));
    // The task button swaps the panels at once.
    click(page->syncButton());
    EXPECT_EQ(sync->parentWidget(), page->contentBox());
    EXPECT_EQ(transfer->parentWidget(), nullptr);
    EXPECT_EQ(dynamic_cast<CLXStandInListPanel*>(sync)->calls, QStringList{"loadSyncData"});
    // A click inside the panel keeps it; the task button again slides it out.
    click(sync);
    EXPECT_EQ(sync->parentWidget(), page->contentBox());
    click(page->syncButton());
    ASSERT_TRUE(waitFor([&] { return sync->parentWidget() == nullptr; }));
    // True when the transfer panel opens, true again on the swap to sync, and false when sync
    // slides out.
    EXPECT_EQ(enterStates, (QList<bool>{true, true, false}));

    // A click elsewhere closes an open panel.
    click(page->transferButton());
    ASSERT_EQ(transfer->parentWidget(), page->contentBox());
    // (20, 200) is a point in the detail box well below the search bar.
    click(page->detailBox(), QPoint(20, 200));
    ASSERT_TRUE(waitFor([&] { return transfer->parentWidget() == nullptr; }));
    EXPECT_EQ(enterStates.last(), false);
}

TEST_F(MainPageTest, GoingOfflineShowsOneAlert)
{
    CLXAlertViewController* alert = page->alertViewController();
    // Unknown and reachable states alert nobody.
    for (int status : {-1, 1, 2})
        page->reachabilityStatusChanged(status);
    EXPECT_TRUE(hosts[0]->isIdle());
    EXPECT_EQ(CLXMainPageViewController::statusFor(QNetworkInformation::Reachability::Unknown), -1);
    EXPECT_EQ(CLXMainPageViewController::statusFor(QNetworkInformation::Reachability::Disconnected), 0);

    page->reachabilityStatusChanged(0);
    ASSERT_TRUE(waitFor([&] { return alert->promptAlertButton->isVisible(); }));
    EXPECT_FALSE(hosts[0]->isIdle());
    // Still offline, or offline again while the alert shows: no second alert.
    page->reachabilityStatusChanged(0);
    EXPECT_TRUE(hosts[1]->isIdle());
    click(alert->promptAlertButton);
    ASSERT_TRUE(waitFor([&] { return hosts[0]->isIdle(); }));

    // Every host busy with another dialog: nothing is shown.
    CLXAlertViewController other1, other2;
    other1.showAlertText("One", "OK", CLXAlertSuperView::takeFreeHost(window.widget()));
    other2.showAlertText("Two", "OK", CLXAlertSuperView::takeFreeHost(window.widget()));
    page->reachabilityStatusChanged(2);
    page->reachabilityStatusChanged(0);
    EXPECT_FALSE(alert->promptAlertButton->isVisible());
}

TEST_F(MainPageTest, PromptsAndCounters)
{
    const auto post = [](const QVariantMap& info) {
        NotificationCenter::defaultCenter().postNotification("Storage Quota Exceeded", nullptr, info);
    };
    post({{"StorageQuotaExceeded", "dropbox"}});
    // A notification without the StorageQuotaExceeded key still shows a bubble, with empty text.
    post({});
    const auto bubbles = page->detailBox()->findChildren<CLXPromptView*>("storageFullPrompt");
    ASSERT_EQ(bubbles.size(), 2);
    EXPECT_EQ(bubbles[0]->textString(), "Your Dropbox storage is full.");
    EXPECT_EQ(bubbles[1]->textString(), "");
    const QRectF frame = DesignGeometry::designFrame(bubbles[0]);
    EXPECT_EQ(frame.size(), QSizeF(460, 36));
    // The bubble is centred in the detail box, within one point.
    EXPECT_NEAR(frame.x(), (page->detailBox()->width() - 460) / 2.0, 1);
    // It slides down until its design frame's top reaches 40.
    ASSERT_TRUE(waitFor([&] { return DesignGeometry::designFrame(bubbles[0]).y() == 40; }));
    QPointer<CLXPromptView> first(bubbles[0]);
    // The bubble then removes itself within the test wait bound.
    ASSERT_TRUE(waitFor([&] { return first.isNull(); }, testWaitBoundMs()));

    // A long prompt widens beyond 460; only types 0 and 1 have an icon.
    page->loadPromtViewTitle(QString(120, 'x'), 7);
    const auto prompts = page->detailBox()->findChildren<CLXPromptView*>();
    ASSERT_FALSE(prompts.isEmpty());
    EXPECT_GT(prompts.last()->width(), 460);
    EXPECT_EQ(prompts.last()->promptEnum(), 7);

    // Transfer counts: only a positive number changes the drives.
    const auto counts = [] {
        QList<qint64> values;
        for (const auto& manager : CLXCloudManager::singleton().cloudManagerDic())
            values << manager->baseDrive()->downloadMaxCount << manager->baseDrive()->uploadMaxCount;
        return values;
    };
    const QList<qint64> before = counts();
    // Zero, negative, non-numeric and empty inputs leave every limit as it was.
    for (const char* text : {"0", "-2", "abc", ""}) {
        page->downloadCount()->setText(text);
        page->doSaveDownloadCount();
        EXPECT_EQ(counts(), before) << text;
    }
    page->downloadCount()->setText("3");
    page->doSaveDownloadCount();
    // "2 please" is taken as 2, as the expected list shows.
    page->uploadCount()->setText("2 please");
    page->doSaveUploadCount();
    QList<qint64> expected;
    // One pair of 3 and 2 per drive, because each drive contributes two values to the list.
    for (qsizetype i = 0; i < before.size() / 2; ++i)
        expected << 3 << 2;
    EXPECT_EQ(counts(), expected);

    // The transfer tip words its count.
    page->showTransferTipViewWithCount(1, false);
    // One item takes the singular wording and four items the plural.
    EXPECT_EQ(dynamic_cast<CLXTransferTip*>(page->transferTipView())->showString(), "1 item added to uploads");
    page->showTransferTipViewWithCount(4, true);
    EXPECT_EQ(dynamic_cast<CLXTransferTip*>(page->transferTipView())->showString(), "4 items added to downloads");
    // The tip's right edge sits 12 points inside the page's right edge.
    EXPECT_EQ(page->transferTipView()->geometry().right() + 1, page->width() - 12);
}

TEST_F(MainPageTest, TheSearchBarGrowsShrinksAndTakesFilters)
{
    CLXSearchView* bar = page->searchView();
    EXPECT_EQ(bar->size(), QSize(288, 38));
    EXPECT_EQ(bar->y(), 10);
    // The middle of the folded bar opens it to search type 1, 480 wide. The pull-down button then
    // opens type 2, 480 by 186.
    click(bar, QPoint(150, 19));
    ASSERT_TRUE(waitFor([&] { return bar->searchType() == 1; }));
    EXPECT_EQ(bar->width(), 480);
    click(bar->pullDownBtn());
    ASSERT_TRUE(waitFor([&] { return bar->searchType() == 2; }));
    EXPECT_EQ(bar->size(), QSize(480, 186));

    // Lists: two clouds and all clouds above them; types; dates. Another row's button only closes.
    struct Case {
        CLXDrawImageBtn* button;
        int rows;
    } cases[] = {{bar->namePullDownBtn(), searchedDemoDrives() + 1}, {bar->typePullDownBtn(), 6}, {bar->timePullDownBtn(), 5}};
    for (const Case& c : cases) {
        click(c.button);
        // A list is rows times 30 plus 5 tall, so the 6 type rows give 185.
        ASSERT_TRUE(waitFor([&] { return page->chooseSearchParaterView()->height() == c.rows * 30 + 5; }));
        EXPECT_EQ(page->chooseSearchParaterView()->rows().size(), c.rows);
        click(bar->typePullDownBtn());
        ASSERT_TRUE(waitFor([&] { return !page->chooseSearchParaterView()->parentWidget(); }));
    }
    click(bar->typePullDownBtn());
    ASSERT_TRUE(waitFor([&] { return page->chooseSearchParaterView()->rows().size() == 6; }));
    auto* images = page->chooseSearchParaterView()->rows().at(3);  // the fourth row from the bottom
    ASSERT_TRUE(waitFor([&] { return images->isVisible() && images->height() == 30; }));
    click(images);
    EXPECT_EQ(page->currentFileType(), 1);
    EXPECT_EQ(bar->selectedTypeTextFiled()->text(), "Images");
    ASSERT_TRUE(waitFor([&] { return !page->chooseSearchParaterView()->parentWidget(); }));
    EXPECT_EQ(page->searchViewController(), nullptr);  // a choice starts no search

    // A click elsewhere with an empty field folds the bar.
    click(page->detailBox(), QPoint(20, 300));
    ASSERT_TRUE(waitFor([&] { return bar->searchType() == 0; }));
    EXPECT_EQ(bar->size(), QSize(288, 38));

    // With no searchable cloud a click on the bar leads to the add-cloud page instead.
    CLXCloudManager::singleton().driveManager()->driveArray().clear();
    click(bar, QPoint(150, 19));
    EXPECT_EQ(delegate.addCloud, 1);
    // The bar must stay folded for the whole 300 ms wait.
    EXPECT_FALSE(waitFor([&] { return bar->searchType() != 0; }, 300));
}

TEST_F(MainPageTest, ASearchStartsHidesShowsAndClears)
{
    search("Plan");
    ASSERT_NE(results(), nullptr);
    EXPECT_EQ(page->detailContent(), results());
    EXPECT_FALSE(page->addButton()->isVisible());
    EXPECT_TRUE(page->searchView()->eyeBtn()->isVisible());
    // searchSate 2 means the search has finished, and 1 means it is still running.
    ASSERT_TRUE(waitFor([&] { return page->searchView()->searchSate() == 2; }));
    // Every searched demo drive holds one Plan.txt.
    EXPECT_EQ(results()->dataSourAryM().size(), searchedDemoDrives());
    EXPECT_FALSE(page->searchView()->eyeBtn()->isVisible());
    EXPECT_TRUE(page->searchView()->searchBtn()->isVisible());
    EXPECT_EQ(page->searchView()->width(), 480);

    // Another page hides the results behind the eye, which brings them back.
    page->cloudDriveDetailSwitch(pageEntity(CloudCategory::History));
    // eyeType 1 means the results are hidden behind the eye.
    EXPECT_EQ(page->searchView()->eyeType(), 1);
    EXPECT_TRUE(page->searchView()->eyeBtn()->isVisible());
    click(page->searchView()->eyeBtn());
    EXPECT_EQ(page->detailContent(), results());
    EXPECT_FALSE(page->searchView()->eyeBtn()->isVisible());
    click(page->searchView()->clearSearchBtn());
    EXPECT_EQ(page->searchView()->searchSate(), 0);
    EXPECT_EQ(shown()->objectName(), CLXMainPageViewController::HistoryPage);
    EXPECT_TRUE(page->addButton()->isVisible());
    // The eye greys the selected cloud again behind the results; clearing ends that.
    EXPECT_EQ(delegate.searchingStates, (QList<int>{1, 1, 0}));

    // Clearing while a search runs cancels it and keeps what arrived.
    fakecloud::Fault slow;
    slow.passThrough = true;
    slow.delay = 3000ms;
    emulator.cloud().injectFault("POST", ".*search.*", slow);
    search("Budget");
    ASSERT_TRUE(waitFor([&] { return page->searchView()->searchSate() == 1; }));
    click(page->searchView()->clearSearchBtn());
    // Clearing mid-search cancels the search but leaves the state at 2 and the results page in
    // place.
    EXPECT_EQ(page->searchView()->searchSate(), 2);
    EXPECT_TRUE(CLXSearchManager::singleton().isCancel());
    EXPECT_EQ(page->detailContent(), results());
}

TEST_F(MainPageTest, LatePagesOfAnEarlierSearchNeverReachTheResults)
{
    fakecloud::Fault slow;
    slow.passThrough = true;
    slow.delay = 1500ms;
    // Only Dropbox's search is delayed, so the other drives answer the first search at once.
    emulator.cloud().injectFault("POST", "/dropbox-api/2/files/search_v2", slow);
    search("Plan");
    // The slow request must be in flight before the second search starts, or it could not arrive
    // late.
    ASSERT_TRUE(emulator.cloud().waitForRequests("/dropbox-api/2/files/search_v2", 1, 10s));
    page->searchView()->searchTextFiled()->setText("Budget");
    page->startSearch(nullptr);
    ASSERT_TRUE(waitFor([&] { return page->searchView()->searchSate() == 2; }));
    const auto names = [&] {
        QStringList list;
        for (const auto& hit : results()->dataSourAryM())
            list << hit->fileName();
        return list;
    };
    // One Budget 2024.csv per searched drive, and nothing else.
    EXPECT_EQ(names(), QStringList(searchedDemoDrives(), "Budget 2024.csv"));
    // The delayed Dropbox page of "Plan" arrives meanwhile and is dropped.
    EXPECT_FALSE(waitFor([&] { return names().contains("Plan.txt"); }, 2500));
}

TEST_F(MainPageTest, OpeningADropboxHitBuildsItsThreePathModels)
{
    const auto dropbox = drive("dropbox");
    // Scoping the search to Dropbox keeps other drives' hits out of the results.
    page->searchView()->setSelectedCloudEntity(driveEntity("dropbox"));
    search("Garden");
    ASSERT_TRUE(waitFor([&] { return page->searchView()->searchSate() == 2; }));
    int row = -1;
    // The last folder row in the results is the one opened.
    for (int i = 0; i < results()->dataSourAryM().size(); ++i) {
        if (results()->dataSourAryM()[i]->isFolder())
            row = i;
    }
    ASSERT_GE(row, 0);
    results()->collectionViewDoubleClick(results()->dataSourAryM()[row]);
    auto* folder = shown<CLXStandInFolderPage>();
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(page->getDriveViewDic().value(dropbox->driveID()), folder);
    EXPECT_EQ(folder->request().parentPath, "/Projects/Garden");
    // Three path models, one per level: the folder, its parent and the drive root, which has path
    // "0" and the drive's name.
    EXPECT_EQ(folder->doubleclickCount(), 3);
    QStringList paths, names;
    for (const auto& model : folder->parentModels()) {
        paths << model->filePath();
        names << model->fileName();
    }
    EXPECT_EQ(paths, (QStringList{"/Projects/Garden", "/Projects", "0"}));
    EXPECT_EQ(names, (QStringList{"Garden", "Projects", dropbox->driveName()}));
    // The delegate learns which drive was entered, and the results go behind the eye.
    EXPECT_EQ(delegate.entered, QStringList{dropbox->driveID()});
    EXPECT_EQ(page->searchView()->eyeType(), 1);
    EXPECT_TRUE(page->addButton()->isVisible());

    // Again, then another folder: the page gets each chain and compares it with the
    // folders it shows (a folder at the same depth may be another one).
    page->enterSearchedFloderWithPath("/Projects/Garden", dropbox->driveID());
    EXPECT_EQ(folder->calls.count("SearchCollectionViewDoubleClick"), 1);
    page->enterSearchedFloderWithPath("/Photos", dropbox->driveID());
    EXPECT_EQ(folder->calls.count("SearchCollectionViewDoubleClick"), 2);
    // /Photos gives a chain of two: the folder and the drive root.
    EXPECT_EQ(folder->doubleclickCount(), 2);
}

// The main page hands its folder views to the transfer list it made, so an upload
// started from a cloud's folder view shows up there once it finishes.
class MainPageWithPagesTest : public MainPageTest {
protected:
    void SetUp() override
    {
        CLXMainPageSlots::setTransferListFactory(
            [](CLXMainPageViewController*) -> QWidget* { return new CLXTransferViewController(); });
        CLXLowAllCloudViewController::registerPageFactories();
        MainPageTest::SetUp();
    }
    void TearDown() override
    {
        MainPageTest::TearDown();
        CLXStandIns::registerFactories();
        CLXLowSearchCloudViewController::registerSearchPageFactory();
    }
};

TEST_F(MainPageWithPagesTest, AFileUploadedFromAFolderViewAppearsThereWhenItFinishes)
{
    page->cloudDriveDetailSwitch(driveEntity("dropbox"));
    auto* folder = qobject_cast<CLXLowAllCloudViewController*>(page->detailContent());
    ASSERT_TRUE(folder);
    // The folder must have finished loading its listing before the upload starts.
    ASSERT_TRUE(waitFor([&] { return !folder->isLoading() && !folder->dataSourAryM().isEmpty(); }));
    const auto has = [&](const QString& name) {
        for (const auto& row : folder->dataSourAryM())
            if (row->fileName() == name)
                return true;
        return false;
    };
    ASSERT_FALSE(has("arrived.txt"));

    QTemporaryDir dir;
    QFile file(dir.filePath("arrived.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("new bytes");
    file.close();
    // Uploads the temporary file into the shown folder.
    folder->addItemsDelay({file.fileName()});
    // Allows up to a minute for the upload to finish and the row to appear.
    EXPECT_TRUE(waitFor([&] { return has("arrived.txt"); }, 60000));
}

TEST_F(MainPageWithPagesTest, SyncOpensAFilePagesOwnEditorAndElseOneOverEveryCloud)
{
    const auto editorsOf = [](QObject* owner) {
        return owner->findChildren<CLXSyncAlertViewController*>(QString(), Qt::FindDirectChildrenOnly);
    };
    // Home has no editor of its own: the main page opens one over every cloud, made once.
    for (int opening = 0; opening < 2; ++opening) {
        page->showSyncAlertView();
        ASSERT_EQ(editorsOf(page).size(), 1) << opening;
        CLXSyncAlertViewController* all = editorsOf(page).first();
        ASSERT_TRUE(all->isOpen()) << opening;
        const auto& drives = CLXCloudManager::singleton().driveManager()->driveArray();
        EXPECT_EQ(all->sourceCloudArr().size(), qsizetype(drives.size()));
        int takeTasks = 0;
        for (const auto& d : drives) {
            const ProviderDescriptor* row = ProviderRegistry::find(d->driveType());
            // Drives whose descriptor marks them a social source are not sync targets; a drive
            // with no descriptor counts as a target.
            takeTasks += row && row->socialSource ? 0 : 1;
        }
        EXPECT_EQ(all->targetCloudArr().size(), takeTasks);
        all->syncAlertCancelBtnClick(nullptr);
        ASSERT_TRUE(waitFor([&] { return !all->isOpen(); }));
    }

    // A folder page opens its own, on its drive.
    page->cloudDriveDetailSwitch(driveEntity("dropbox"));
    auto* folder = qobject_cast<CLXLowAllCloudViewController*>(page->detailContent());
    ASSERT_TRUE(folder);
    ASSERT_TRUE(waitFor([&] { return !folder->isLoading(); }));
    page->showSyncAlertView();
    // The page's editor still exists but stays closed while the folder page opens its own.
    EXPECT_EQ(editorsOf(page).size(), 1);
    ASSERT_EQ(editorsOf(folder).size(), 1);
    CLXSyncAlertViewController* own = editorsOf(folder).first();
    EXPECT_TRUE(own->isOpen());
    ASSERT_EQ(own->sourceCloudArr().size(), 1);
    EXPECT_EQ(own->sourceCloudArr().first()->driveID(), drive("dropbox")->driveID());
    EXPECT_FALSE(editorsOf(page).first()->isOpen());
    own->syncAlertCancelBtnClick(nullptr);
}

TEST(MainPagePaths, APathYieldsOneModelPerLevelDeepestFirst)
{
    struct Case {
        QString path;
        QStringList paths;
    } cases[] = {{"/a/b", {"/a/b", "/a"}}, {"/", {}}, {"", {}}, {"/x", {"/x"}}};
    for (const Case& c : cases) {
        CLXDriveModelList models;
        CLXMainPageViewController::getModelsWithPath(c.path, models);
        QStringList paths;
        for (const auto& m : models)
            paths << m->filePath();
        EXPECT_EQ(paths, c.paths) << c.path.toStdString();
    }
}

} // namespace
