// The multi-cloud list against the emulator's demo account (a drive of every
// provider): search hits batch by batch, the empty and failure looks, opening
// folder and image hits, the tool bar by mode and selection, sorting, downloads
// grouped by cloud, the history, favourites and trash pages, history removal and
// unstarring, and the detail panel's rows.

#include "ui/folder/CLXItemButtons.h"
#include "ui/controls/CLXToolBarButton.h"
#include "ui/folder/CLXLowCloudItemView.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/folder/CLXFileTableCellView.h"
#include "ui/UiTestSupport.h"
#include "support/TestWait.h"

#include "CloudAPI/BaseDrive.h"
#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "CloudAPI/model/CLXUserHistoryTable.h"
#include "core/Endpoints.h"
#include "core/LocalizedText.h"
#include "core/ProviderDescriptor.h"
#include "core/StringHelper.h"
#include "emulator/Demo.h"
#include "emulator/Emulator.h"
#include "emulator/Providers.h"
#include "hub/CLXCloudManager.h"
#include "hub/CLXCloudManagerContent.h"
#include "hub/CLXSearchManager.h"
#include "platform/UserDefaults.h"
#include "providers/CloudServices.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXPromptView.h"
#include "ui/controls/InputBroadcast.h"
#include "ui/dialogs/CLXAlertSuperView.h"
#include "ui/dialogs/CLXPreviewWindowController.h"
#include "support/ui/CLXMainPageStandIns.h"
#include "ui/mainpage/CLXMainPageViewController.h"
#include "ui/pages/CLXBlankDraggableCollectionView.h"
#include "ui/pages/CLXFileDetailView.h"
#include "ui/pages/CLXPageListModel.h"
#include "ui/pages/CLXSortMenuView.h"
#include "support/ui/CLXTransferStandIn.h"
#include "ui/search/CLXContentPages.h"
#include "ui/search/CLXLowSearchCloudViewController.h"
#include "ui/search/CLXSearchDetailRows.h"

#include <QDir>
#include <QFileDialog>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using List = CLXLowSearchCloudViewController;

namespace {

// Counts the emulator's provider kinds whose registry descriptor is marked as searched. A kind
// with no descriptor counts as zero. This is how many hits an all-cloud search gives for a name
// held by each demo drive.
int searchedDemoDrives()
{
    int searched = 0;
    for (const auto& kind : fakecloud::providerKinds()) {
        const ProviderDescriptor* row = ProviderRegistry::find(QString::fromStdString(kind.serviceWord));
        searched += row && row->searched ? 1 : 0;
    }
    return searched;
}

// Local shorthand for a localized text looked up by a Latin-1 key.
QString tr(const char* key)
{
    return LocalizedText(QString::fromLatin1(key));
}

// An entity with only its category set, enough for cloudDriveDetailSwitch to pick a page.
CLXCloudEntityPtr category(CloudCategory c)
{
    auto entity = std::make_shared<CLXCloudEntity>();
    entity->setCategoryCloudEnum(c);
    return entity;
}

// The item ID joins the drive ID and the name with a slash: row("a.txt", "d1") gives "d1/a.txt",
// so equal names on different drives stay distinct. The size goes into both fileSize and
// sreachSize.
CLXDriveModelPtr row(const QString& name, const QString& driveID, bool folder = false, qint64 size = 0)
{
    auto m = std::make_shared<CLXDriveModel>();
    m->setFileName(name);
    m->setDisplayName(name);
    m->setItemIDOrPath(driveID + QLatin1Char('/') + name);
    m->setDriveID(driveID);
    m->setIsFolder(folder);
    m->setFileSize(size);
    m->setSreachSize(size);
    return m;
}

// File names in list order, for comparing the order of rows after arrival or sorting.
QStringList names(const QList<CLXDriveModelPtr>& rows)
{
    QStringList list;
    for (const auto& r : rows)
        list << r->fileName();
    return list;
}

// Hands rows to a history or favourites list and waits for them to show.
void fill(List& list, const QList<CLXDriveModelPtr>& rows)
{
    // The second argument is true for every fill here.
    list.changeContentViewWithDataArr(rows, true);
    ASSERT_TRUE(waitUntil([&] { return list.dataSourAryM().size() == rows.size(); }));
    // finishFilling runs only after all rows are in the data source, so tests that set a selection
    // call fill first.
    list.listModel()->finishFilling();
}

struct Delegate : CLXMainPageDelegate {
    // Each drive ID the main page asks to enter, in order; the tests clear it before the action
    // they check.
    QStringList entered;
    void searchingEnterDetailViewWithSelectedBtnDriveID(const QString& id) override { entered << id; }
};

class SearchListTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Done once per suite, since the registrations and the input broadcast outlive each test.
        CloudServices::registerAll();
        InputBroadcast::install();
    }

    void SetUp() override
    {
        // The demo is seeded and its history and favourites are emptied before the emulator starts
        // serving.
        user = fakecloud::seedDemo(emulator);
        // The tests seed their own history and favourites.
        emulator.content().clearEntries(user.email, fakecloud::ContentService::kHistory);
        emulator.content().clearEntries(user.email, fakecloud::ContentService::kFavorite);
        ASSERT_TRUE(emulator.start());
        // baseUrl is read only after start, and every endpoint then points at the emulator.
        Endpoints::setOverrideBase(QString::fromStdString(emulator.baseUrl()));
        UserDefaults::standard().setObject("AppleLanguages", QStringList{"en"});
        CLXStandIns::registerFactories();
        CLXLowSearchCloudViewController::registerPageFactories();
        CLXCloudManager& hub = CLXCloudManager::singleton();
        ASSERT_TRUE(uitest::signInThroughHub(QString::fromStdString(user.email), QString::fromStdString(user.password)));
        // Each drive the sign-in brought is saved to the hub before the main page is built, so the
        // page finds all of them.
        for (const auto& drive : hub.driveManager()->driveArray())
            hub.saveCloudManager(drive);
        // Parented to the window widget but deleted in TearDown, before the hub logs out.
        page = new CLXMainPageViewController(&delegate, category(CloudCategory::Home), window.widget());
        hub.setTransferViewController(&transfers);
        page->setGeometry(window.widget()->rect());
        ASSERT_TRUE(window.show());
        // Each test starts on the Home page.
        page->cloudDriveDetailSwitch(category(CloudCategory::Home));
    }

    void TearDown() override
    {
        delete page;
        CLXCloudManager& hub = CLXCloudManager::singleton();
        hub.setTransferViewController(nullptr);
        hub.logoutAccount();
        emulator.stop();
        Endpoints::setOverrideBase({});
        for (CLXPageKind kind : {CLXPageKind::Search, CLXPageKind::History, CLXPageKind::Star, CLXPageKind::Trash})
            CLXMainPageSlots::setPageFactory(kind, {});
    }

    // The first linked drive of that type, or null when none is linked.
    std::shared_ptr<BaseDrive> drive(const QString& type) const
    {
        for (const auto& d : CLXCloudManager::singleton().driveManager()->driveArray()) {
            if (d->driveType() == type)
                return d;
        }
        return nullptr;
    }
    // The entity is filled from the drive by setDriveDefultImage and used as a search scope.
    CLXCloudEntityPtr driveEntity(const QString& type) const
    {
        auto entity = std::make_shared<CLXCloudEntity>();
        CLXCloudEntity::setDriveDefultImage(*drive(type), *entity);
        return entity;
    }
    void search(const QString& text, const QString& scope = {})
    {
        // An empty scope leaves the search view's current selection in place, which means all
        // clouds for a search started from Home.
        if (!scope.isEmpty())
            page->searchView()->setSelectedCloudEntity(driveEntity(scope));
        page->searchView()->searchTextFiled()->setText(text);
        page->startSearch(nullptr);
        // The list waits behind its overlay from the start until the search ends.
        ASSERT_TRUE(results()->isLoading());
        ASSERT_TRUE(waitUntil([&] { return !results()->isLoading() && page->searchView()->searchSate() == 2; }));
    }
    // Null when the search view controller is not a List.
    List* results() const { return qobject_cast<List*>(page->searchViewController()); }
    // Matches the drive ID of the given type and the exact file name; null when no hit does.
    CLXDriveModelPtr hitOf(const QString& type, const QString& name) const
    {
        const auto d = drive(type);
        for (const auto& hit : results()->dataSourAryM()) {
            if (hit->driveID() == d->driveID() && hit->fileName() == name)
                return hit;
        }
        return nullptr;
    }
    // A history entry of the demo account for a file or folder of a drive.
    void seedHistory(int id, const QString& type, const std::string& path, bool folder, const char* created)
    {
        // The emulator builds the record; the id, creation time and size are then overridden, and
        // the size is 1000 times the id, so id 5 gives 5000.
        QJsonObject entry = emulator.content().makeRecord(user.email, drive(type)->driveID().toStdString(), path,
                                                          folder);
        entry.insert("id", id);
        entry.insert("created_at", created);
        entry.insert("size_byte", 1000 * id);
        emulator.content().addEntry(user.email, fakecloud::ContentService::kHistory, entry);
    }
    size_t requestsTo(const std::string& kind)
    {
        return emulator.cloud().requestsTo(std::string(".*/account/api/") + kind).size();
    }

    fakecloud::Emulator emulator;
    fakecloud::DemoUser user;
    uitest::Window window{{1100, 680}};
    Delegate delegate;
    CLXTransferStandIn transfers;
    CLXMainPageViewController* page = nullptr;
};

// ---------------------------------------------------------------- search

TEST_F(SearchListTest, ASearchOverAllCloudsListsOneHitPerCloudAndOpensFolderHits)
{
    // "Plan.txt" exists on every searched demo drive, so the hit count equals
    // searchedDemoDrives().
    search("Plan");
    List* list = results();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(page->detailContent(), list);
    EXPECT_FALSE(list->isLoading());
    EXPECT_EQ(list->content(), List::Content::Grid);
    const QList<CLXDriveModelPtr> hits = list->dataSourAryM();
    ASSERT_EQ(hits.size(), searchedDemoDrives());
    QSet<QString> clouds;
    for (const auto& hit : hits) {
        EXPECT_EQ(hit->fileName(), "Plan.txt");
        clouds << hit->driveID();
    }
    // As many distinct drive IDs as hits means no cloud answered twice.
    EXPECT_EQ(clouds.size(), hits.size());
    // The count line is the localized prefix, the count and the plural key "Item_id_2", joined by
    // spaces.
    EXPECT_EQ(list->resultLable()->text(), QStringLiteral("%1 %2 %3").arg(tr("SearchControl_SearchingResult")).arg(hits.size()).arg(tr("Item_id_2")));
    EXPECT_GT(list->searchEndTime(), 0);

    // A Dropbox folder opens at once from its path; a Google Drive one after the walk up its parents.
    struct Case {
        const char* type;
    };
    for (const Case& c : {Case{"dropbox"}, Case{"google"}}) {
        SCOPED_TRACE(c.type);
        search("Garden", c.type);
        CLXDriveModelPtr folder = hitOf(c.type, "Garden");
        ASSERT_NE(folder, nullptr);
        ASSERT_TRUE(folder->isFolder());
        // Cleared before the double-click, so only the drive entered by this click is counted.
        delegate.entered.clear();
        list->collectionViewDoubleClick(folder);
        const QString id = drive(c.type)->driveID();
        // The Dropbox entry is checked at once because it is synchronous; the Google Drive one is
        // waited for.
        if (QString(c.type) == "dropbox")
            EXPECT_EQ(delegate.entered, QStringList{id});
        else
            ASSERT_TRUE(waitUntil([&] { return delegate.entered == QStringList{id}; }));
        auto* shown = qobject_cast<CLXStandInFolderPage*>(page->detailContent());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->doubleclickCount(), 3); // root, Projects, Garden
    }
}

TEST_F(SearchListTest, TheListFormDrawsEveryHitAfterTheWindowWasRenderedWhileItWasHidden)
{
    // A short window: the hidden list lays out fewer rows than it will show.
    window.widget()->resize(1100, 260);
    // The page is resized with the window so the search list is laid out for the short window.
    page->setGeometry(window.widget()->rect());
    search("Plan");
    List* list = results();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->content(), List::Content::Grid);
    const int hits = int(list->dataSourAryM().size());
    ASSERT_EQ(hits, searchedDemoDrives());

    // The window grows while the list is hidden, then is rendered, as it is whenever a
    // widget with an opacity effect is drawn (the search bar has one): Qt hands the hidden
    // list the resize it kept back, with the list's updates off for that moment.
    window.widget()->resize(1100, 680);
    page->setGeometry(window.widget()->rect());
    // grab renders the whole window while the list is hidden, which is the moment the deferred
    // resize reaches it.
    window.widget()->grab();

    // Switching to the list form is what must draw rows beyond the ones laid out for the short
    // window.
    list->sortMenuItemClick(list->sortMenuView()->item(int(SortMenuTag::List)));
    CLXCustomTableView* table = list->itemTableView();
    // Every row's view must exist and be visible before the pixels are checked.
    ASSERT_TRUE(waitUntil([&] {
        for (int row = 0; row < hits; ++row) {
            QWidget* cell = table->viewAtRow(row);
            if (!cell || !cell->isVisible())
                return false;
        }
        return true;
    }));
    QCoreApplication::processEvents();
    // Each row shows its name: dark text where the row is.
    const QImage shot = window.widget()->grab().toImage();
    for (int row = 0; row < hits; ++row) {
        QWidget* cell = table->viewAtRow(row);
        const QRect band(cell->mapTo(window.widget(), QPoint(0, 0)), cell->size());
        // Counts samples darker than gray level 120, taking every second column of the row's band.
        // More than 20 means text was drawn there.
        int ink = 0;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); x += 2)
                ink += qGray(shot.pixel(x, y)) < 120 ? 1 : 0;
        // Updates left off after the deferred resize would leave the row blank.
        EXPECT_TRUE(cell->updatesEnabled()) << "row " << row;
        EXPECT_GT(ink, 20) << "row " << row;
    }
}

TEST_F(SearchListTest, BatchesAppendInArrivalOrderAndTheEndsShowTheirLooks)
{
    // Built directly on the window widget, outside the main page, so the test feeds the search
    // results itself.
    auto* list = new List(nullptr, OperationTypeEnum::Search, window.widget());
    list->setGeometry(window.widget()->rect());
    list->show();
    // Ends of a search fed through the search service's own delegate channel.
    using Step = std::function<void(List*)>;
    // Each step pushes rows through the search manager's delegate, as the service does; complete
    // marks the last batch.
    auto batch = [](QList<CLXDriveModelPtr> rows, bool complete) {
        return Step([rows, complete](List*) { CLXSearchManager::singleton().delegate()->searchDataComplete(rows, complete); });
    };
    const Step fail = [](List*) { CLXSearchManager::singleton().delegate()->searchDataFail(); };
    const Step cancel = [](List* l) { l->searchCancelled(); };
    struct Case {
        const char* name;
        QList<Step> steps;
        bool loading;
        List::Content content;
        QStringList rows;
        const char* image; // empty look's image when content is NoData
        bool link;
    };
    const auto a = row("a.txt", "d1"), b = row("b.txt", "d2"), c = row("c.txt", "d1");
    // Each case restarts the search and runs its steps in order. The expected look holds only
    // after the last step.
    const QList<Case> cases = {
        {"empty first pages keep the overlay", {batch({}, false), batch({}, false)}, true, List::Content::Grid, {}, "", false},
        {"batches in arrival order", {batch({}, false), batch({b}, false), batch({a, c}, false), batch({}, true)}, false,
         List::Content::Grid, {"b.txt", "a.txt", "c.txt"}, "", false},
        {"no hit at all", {batch({}, false), batch({}, true)}, false, List::Content::NoData, {}, "nodata_search", false},
        {"failure with no hits: no retry link", {batch({}, false), fail}, false, List::Content::NoData, {}, "nodata_failed", false},
        {"failure keeps what arrived", {batch({a}, false), fail}, false, List::Content::Grid, {"a.txt"}, "", false},
        {"a cancel stops the overlay", {batch({}, false), cancel}, false, List::Content::NoData, {}, "nodata_search", false},
        {"a cancel keeps what arrived", {batch({a}, false), cancel}, false, List::Content::Grid, {"a.txt"}, "", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A drive nobody linked: the service asks no cloud, the test answers.
        list->searchName("x", "no-such-drive", "Nowhere", FileTypeCode::All, SearchDateCode::AnyDate);
        EXPECT_TRUE(list->isLoading());
        for (const Step& step : k.steps)
            step(list);
        EXPECT_EQ(list->isLoading(), k.loading);
        EXPECT_EQ(list->content(), k.content);
        EXPECT_EQ(names(list->dataSourAryM()), k.rows);
        // The image and the retry link are only defined for the empty look.
        if (k.content == List::Content::NoData) {
            EXPECT_EQ(list->noDataImageName(), k.image);
            EXPECT_EQ(list->noDataLink().isEmpty(), !k.link);
        }
    }
    // The count line follows the running total.
    list->searchName("x", "no-such-drive", "Nowhere", FileTypeCode::All, SearchDateCode::AnyDate);
    batch({a}, false)(list);
    // One hit uses the singular key "Item_id_1"; two use "Item_id_2".
    EXPECT_EQ(list->resultLable()->text(), tr("SearchControl_SearchingResult") + " 1 " + tr("Item_id_1"));
    batch({b}, false)(list);
    EXPECT_EQ(list->resultLable()->text(), tr("SearchControl_SearchingResult") + " 2 " + tr("Item_id_2"));
    delete list;
}

TEST_F(SearchListTest, ClearingARunningSearchEndsTheOverlay)
{
    // The first hits would end the overlay themselves: a name nothing holds, and the
    // searches sent by POST answer only after the clear (stopping the emulator cuts the wait).
    fakecloud::Fault slow;
    // The requests still reach the emulator, but their answers are held back for far longer than
    // the test runs, for up to 100 requests.
    slow.passThrough = true;
    slow.delay = 600000ms;
    slow.count = 100;
    emulator.cloud().injectFault("POST", ".*search.*", slow);
    page->searchView()->searchTextFiled()->setText("Nothing holds this name");
    page->startSearch(nullptr);
    // Waits for the search view to report state 1, which the search has reached while the POST
    // answers are still held.
    ASSERT_TRUE(waitUntil([&] { return page->searchView()->searchSate() == 1; }));
    ASSERT_TRUE(results()->isLoading());
    // Clearing must end the overlay at once, with no hit having arrived.
    page->clearSearch(nullptr);
    EXPECT_FALSE(results()->isLoading());
}

TEST_F(SearchListTest, AnImageHitOpensThePreviewOverEveryImageHit)
{
    search("Sunrise");
    List* list = results();
    ASSERT_GE(list->dataSourAryM().size(), 2);
    // The last hit is an image; double-clicking it opens the preview.
    list->collectionViewDoubleClick(list->dataSourAryM().last());
    ASSERT_NE(list->preview(), nullptr);
    // The preview's window is closed so it does not outlive the test.
    list->preview()->window()->close();
}

// ---------------------------------------------------------------- tool bar, menus and selection

TEST_F(SearchListTest, TheToolBarFollowsModeSelectionAndClouds)
{
    struct Case {
        OperationTypeEnum mode;
        QList<int> checked; // rows: 0 file of d1, 1 file of d2, 2 folder of d1
        QList<int> toolBar;
        bool clouds;
    };
    // Expected tool bars are compared as whole ordered lists. The codes differ with the mode and
    // with which rows are checked.
    const QList<Case> cases = {
        {OperationTypeEnum::Search, {}, {0, 11}, false},
        {OperationTypeEnum::Search, {0}, {1, 0, 2, 7, 8, 11}, false},
        {OperationTypeEnum::Search, {0, 2}, {0, 2, 7, 11}, false},
        {OperationTypeEnum::Search, {0, 1}, {2, 7, 11}, true},
        {OperationTypeEnum::History, {}, {6, 0, 11}, false},
        {OperationTypeEnum::History, {2}, {6, 1, 0, 2, 7, 8, 9, 11}, false},
        {OperationTypeEnum::History, {0, 2}, {6, 0, 2, 7, 9, 11}, false},
        {OperationTypeEnum::History, {1, 2}, {6, 2, 7, 9, 11}, true},
        {OperationTypeEnum::Favourites, {}, {6, 0, 11}, false},
        {OperationTypeEnum::Favourites, {1}, {6, 1, 0, 7, 8, 21, 11}, false},
        {OperationTypeEnum::Favourites, {0, 2}, {6, 0, 7, 21, 11}, false},
        {OperationTypeEnum::Favourites, {0, 1, 2}, {6, 7, 21, 11}, true},
    };
    for (const Case& c : cases) {
        // The trace shows the mode's number and how many rows are checked.
        SCOPED_TRACE(testing::Message() << int(c.mode) << " " << c.checked.size());
        List list(nullptr, c.mode);
        list.resize(1000, 600);
        fill(list, {row("a.txt", "d1"), row("b.txt", "d2"), row("F", "d1", true)});
        list.collectionView()->setSelectionIndexes(c.checked);
        EXPECT_EQ(list.toolBarArr(), c.toolBar);
        // Multiple clouds hold only when the checked rows span d1 and d2: rows 0 and 2 are both
        // d1, so that set is single-cloud.
        EXPECT_EQ(list.hasMultipleCloud(), c.clouds);
        // Unchecking back to one row makes it a single-cloud set again.
        if (c.clouds) {
            // Keeping only the first checked row leaves one drive.
            list.collectionView()->setSelectionIndexes({c.checked.first()});
            EXPECT_FALSE(list.hasMultipleCloud());
        }
    }

    struct Menu {
        OperationTypeEnum mode;
        bool folder;
        QList<int> entries;
    };
    // The more menu for a single file or folder row in each mode.
    for (const Menu& m : {Menu{OperationTypeEnum::Search, false, {0, 8}}, Menu{OperationTypeEnum::Search, true, {7, 8}},
                          Menu{OperationTypeEnum::History, false, {0, 9, 8}},
                          Menu{OperationTypeEnum::History, true, {7, 9, 8}},
                          Menu{OperationTypeEnum::Favourites, true, {21, 8}}}) {
        List list(nullptr, m.mode);
        list.resize(1000, 600);
        const auto item = row("x", "d1", m.folder);
        fill(list, {item});
        list.itemMore(item, nullptr);
        ASSERT_NE(list.moreMenu(), nullptr);
        EXPECT_EQ(list.moreMenu()->entries(), m.entries);
        // The menu is removed before the next list is built.
        list.removeMoreMenuViewAnimation();
    }
}

TEST_F(SearchListTest, SortingKeepsTheCheckedItemsChecked)
{
    List list(nullptr, OperationTypeEnum::History);
    list.resize(1000, 600);
    // The sizes are c 1, B 3 and a 2, so name and size orders differ.
    fill(list, {row("c", "d1", false, 1), row("B", "d1", false, 3), row("a", "d2", false, 2)});
    list.collectionView()->setSelectionIndexes({0, 2}); // c and a
    const auto checked = [&] {
        QStringList on;
        for (const auto& r : list.dataSourAryM())
            if (r->checkState() == 1)
                on << r->fileName();
        return on;
    };
    list.sortMenuItemClick(list.sortMenuView()->item(int(SortMenuTag::Name)));
    // Uppercase B sorts before lowercase a and c.
    EXPECT_EQ(names(list.dataSourAryM()), (QStringList{"B", "a", "c"})); // case told apart, ascending
    EXPECT_EQ(checked(), (QStringList{"a", "c"}));
    // The selected indexes follow the checked items to their new places: a to 1 and c to 2.
    EXPECT_EQ(list.selectedItems(), (CLXIndexSet{1, 2}));
    // Again: ascending again.
    list.sortMenuItemClick(list.sortMenuView()->item(int(SortMenuTag::Size)));
    // Size is clicked twice; the order that results runs from the smallest size to the largest.
    list.sortMenuItemClick(list.sortMenuView()->item(int(SortMenuTag::Size)));
    EXPECT_EQ(names(list.dataSourAryM()), (QStringList{"c", "a", "B"}));
    EXPECT_EQ(checked(), (QStringList{"c", "a"}));
}

TEST_F(SearchListTest, AnICloudDriveItemsMoveIsOffInTheListAndOnInItsFolder)
{
    List list(nullptr, OperationTypeEnum::History);
    list.resize(1000, 600);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    auto icloud = row("Notes", "ic1", true);
    // Only the drive type makes this an iCloud Drive row.
    icloud->setDriveType("iclouddrive");
    fill(list, {icloud});
    // The tile's tool bar and the row: Move first, drawn off, and a click does nothing.
    list.tileToolView()->showForItem(icloud, list.collectionView()->itemViewRect(0), false);
    ASSERT_EQ(list.tileToolView()->looks().first().action, CLXItemAction::Move);
    EXPECT_FALSE(list.tileToolView()->buttons().first()->isEnabled());
    // View mode 0, whose table cells the next lines check.
    list.showViewMode(0);
    ASSERT_TRUE(waitUntil([&] { return list.itemTableView()->viewAtRow(0) != nullptr; }));
    auto* cell = qobject_cast<CLXFileTableCellView*>(list.itemTableView()->viewAtRow(0));
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->collectionBtn()->isEnabled());
    // Only the move button is off; the sync button stays on.
    EXPECT_TRUE(cell->syncBtn()->isEnabled());
    // In the cloud's own folder view the same row moves.
    CLXFileTableCellView own;
    // A cell built on its own with the same model enables its move button.
    own.setModel(icloud);
    EXPECT_TRUE(own.collectionBtn()->isEnabled());
}

// ---------------------------------------------------------------- download

TEST_F(SearchListTest, ADownloadGoesToEachCloudsOwnManager)
{
    search("Plan");
    const auto dropboxPlan = hitOf("dropbox", "Plan.txt");
    const auto onedrivePlan = hitOf("onedrive", "Plan.txt");
    // A scoped search replaces the list, but the two Plan.txt hits kept from the first search are
    // still used.
    search("Sketch", "dropbox");
    const auto dropboxSketch = hitOf("dropbox", "Sketch.png");
    ASSERT_TRUE(dropboxPlan && onedrivePlan && dropboxSketch);

    QTemporaryDir folder;
    // Three items over two clouds, and all three are counted.
    EXPECT_EQ(results()->downloadGroupedByCloud({dropboxPlan, onedrivePlan, dropboxSketch}, folder.path()), 3);
    ASSERT_EQ(transfers.handOffs().size(), 2);
    QList<qsizetype> sizes;
    for (const auto& handOff : transfers.handOffs()) {
        sizes << qsizetype(handOff.items.size());
        for (const auto& item : handOff.items) {
            auto model = std::dynamic_pointer_cast<CLXDriveModel>(item);
            ASSERT_NE(model, nullptr);
            // Every item of a hand-off belongs to the same drive as its first item.
            EXPECT_EQ(model->driveID(), std::dynamic_pointer_cast<CLXDriveModel>(handOff.items.front())->driveID());
        }
    }
    // Sorted because the order of the hand-offs is not fixed.
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (QList<qsizetype>{1, 2}));
    auto* tip = dynamic_cast<CLXTransferTip*>(page->transferTipView());
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->showString().contains("3"));
    // Both clouds' Plan.txt land, the second one numbered.
    ASSERT_TRUE(waitUntil([&] {
        const QDir dir(folder.path());
        // Both clouds hold "Plan.txt", so the second to land in the same folder is saved as
        // "Plan(1).txt".
        return dir.exists("Plan.txt") && dir.exists("Plan(1).txt") && dir.exists("Sketch.png");
    }));

    // Hits whose clouds all went: no panel.
    auto gone = row("Plan.txt", "unlinked-drive");
    // A hit whose drive is no longer linked offers nothing to download, so no folder panel opens.
    results()->download(CLXActionSender::forItem(gone));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.widget()->window()->findChild<QFileDialog*>(), nullptr);
}

// ---------------------------------------------------------------- history, favourites, trash

TEST_F(SearchListTest, HistoryAndFavouritesPagesAskOnlyWhenTheHubHasNothing)
{
    seedHistory(5, "dropbox", "/Documents/Budget 2024.csv", false, "2026-12-01 10:00:00");
    CLXCloudManager& hub = CLXCloudManager::singleton();
    ASSERT_TRUE(hub.userTable());
    // The hub's history is emptied, so the page must ask the emulator.
    hub.userTable()->fileHisArray().clear();
    const size_t before = requestsTo("history");
    page->cloudDriveDetailSwitch(category(CloudCategory::History));
    auto* history = qobject_cast<CLXHistoryViewController*>(page->detailContent());
    ASSERT_NE(history, nullptr);
    List* list = history->historyViewController();
    // The list shows its overlay until the answer arrives.
    EXPECT_TRUE(list->isLoading());
    ASSERT_TRUE(waitUntil([&] { return list->dataSourAryM().size() == 1; }));
    EXPECT_GT(requestsTo("history"), before);
    EXPECT_EQ(list->resultLable()->text(), tr("Menu_HistoryCloud_Tips"));

    // With entries in the hub a new page asks nothing; a load while it is hidden refreshes it.
    auto* second = new CLXHistoryViewController(nullptr);
    const size_t asked = requestsTo("history");
    QCoreApplication::processEvents();
    EXPECT_EQ(requestsTo("history"), asked);
    EXPECT_TRUE(waitUntil([&] { return second->historyViewController()->dataSourAryM().size() == 1; }));
    // A new entry is seeded, and the page switches to Trash so the history list is hidden when the
    // hub reloads.
    seedHistory(6, "google", "/Documents/Budget 2024.csv", false, "2026-12-02 10:00:00");
    page->cloudDriveDetailSwitch(category(CloudCategory::Trash));
    CloudHubContent::getContentList(hub, ContentKind::History);
    // The hidden list still receives the reload, so it shows both entries.
    ASSERT_TRUE(waitUntil([&] { return list->dataSourAryM().size() == 2; }));
    delete second;

    // Favourites: on return the hub's list shows at once, then it is asked again.
    page->cloudDriveDetailSwitch(category(CloudCategory::Favourites));
    auto* star = qobject_cast<CLXStarViewController*>(page->detailContent());
    ASSERT_NE(star, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !star->starViewController()->isLoading(); }));
    page->cloudDriveDetailSwitch(category(CloudCategory::Home));
    const size_t favourites = requestsTo("favorite");
    page->cloudDriveDetailSwitch(category(CloudCategory::Favourites));
    // On return the list shows the overlay again while favourites are requested anew.
    EXPECT_TRUE(star->starViewController()->isLoading());
    ASSERT_TRUE(waitUntil([&] { return requestsTo("favorite") > favourites; }));

    // The trash page never asks.
    const size_t all = emulator.cloud().requests().size();
    page->cloudDriveDetailSwitch(category(CloudCategory::Trash));
    EXPECT_NE(qobject_cast<CLXTrashViewController*>(page->detailContent()), nullptr);
    // 50 ms leaves room for a request the trash page might send.
    QTest::qWait(50);
    EXPECT_EQ(emulator.cloud().requests().size(), all);
}

TEST_F(SearchListTest, RemovingHistoryEntriesMatchesIdsExactly)
{
    // The IDs 2, 12 and 112 share digits, so only exact matching removes the right entries.
    seedHistory(2, "dropbox", "/Documents/Budget 2024.csv", false, "2026-12-01 10:00:00");
    seedHistory(12, "google", "/Documents/Budget 2024.csv", false, "2026-12-03 10:00:00");
    seedHistory(112, "onedrive", "/Projects", true, "2026-12-02 10:00:00");
    CLXCloudManager::singleton().userTable()->fileHisArray().clear();
    page->cloudDriveDetailSwitch(category(CloudCategory::History));
    auto* history = qobject_cast<CLXHistoryViewController*>(page->detailContent());
    ASSERT_NE(history, nullptr);
    List* list = history->historyViewController();
    ASSERT_TRUE(waitUntil([&] { return list->dataSourAryM().size() == 3 && !list->isLoading(); }));
    QStringList ids;
    for (const auto& r : list->dataSourAryM())
        ids << r->historyID();
    std::sort(ids.begin(), ids.end());
    // The IDs are sorted as strings, so "112" comes before "12" and "2".
    ASSERT_EQ(ids, (QStringList{"112", "12", "2"}));

    // The panel shows an item; the removal turns it into the history summary.
    list->listModel()->finishFilling();
    list->collectionView()->setSelectionIndexes({0});
    list->showDetailView(CLXActionSender::selection());
    ASSERT_TRUE(list->isShow());
    EXPECT_NE(list->currentModel(), nullptr);

    fakecloud::Fault refused;
    refused.status = 500;
    // Only the deletion of entry 12 is refused, with status 500.
    emulator.cloud().injectFault("DELETE", ".*/account/api/history/12", refused);
    list->collectionView()->setSelectionIndexes({0, 1, 2});
    list->doSureDelete(CLXActionSender::selection());
    for (const auto& r : list->dataSourAryM())
        EXPECT_TRUE(r->isForbiddden());
    // One prompt stands for the whole batch.
    ASSERT_EQ(list->promptDic().size(), 1);
    const QPointer<CLXPromptView> prompt = list->promptDic().first().promptModel->promptView;
    // The prompt ends failed once all three have answered.
    ASSERT_TRUE(waitUntil([&] { return prompt && prompt->textString() == tr("deleteFile_Fail_tip_Str"); }));
    ASSERT_TRUE(waitUntil([&] { return list->dataSourAryM().size() == 1 && list->promptDic().isEmpty(); }));
    const CLXDriveModelPtr left = list->dataSourAryM().first();
    // The refused entry stays and is unlocked again.
    EXPECT_EQ(left->historyID(), "12");
    EXPECT_FALSE(left->isForbiddden());
    // The panel's item was removed, so it falls back to the history summary.
    EXPECT_EQ(list->currentModel(), nullptr);
    EXPECT_EQ(list->detailView()->title(), tr("DetailView_Information_History"));

    // The last entry gone: the empty look.
    list->doSureDelete(CLXActionSender::forItem(left));
    ASSERT_TRUE(waitUntil([&] { return list->content() == List::Content::NoData; }));
    EXPECT_EQ(list->noDataString(), tr("NOData_History"));
    // Outside the history nothing is removed.
    List hits(nullptr, OperationTypeEnum::Search);
    // A search list also gets a delete request for its row.
    hits.changeContentViewWithDataArr({row("a", "d1")}, true);
    hits.doSureDelete(CLXActionSender::forItem(hits.dataSourAryM().first()));
    // No prompt means nothing was sent for removal.
    EXPECT_TRUE(hits.promptDic().isEmpty());
}

TEST_F(SearchListTest, UnstarringTheLastFavouriteShowsTheEmptyLook)
{
    search("Plan", "dropbox");
    const auto plan = hitOf("dropbox", "Plan.txt");
    ASSERT_NE(plan, nullptr);
    CLXCloudManager& hub = CLXCloudManager::singleton();
    const qsizetype before = hub.starAry().size();
    // The favourite is added through the hub, and the test waits for the hub's list to grow by
    // one.
    CloudHubContent::addContent(hub, CLXDriveModelList{plan});
    ASSERT_TRUE(waitUntil([&] { return hub.starAry().size() == before + 1; }));
    page->cloudDriveDetailSwitch(category(CloudCategory::Favourites));
    auto* star = qobject_cast<CLXStarViewController*>(page->detailContent());
    ASSERT_NE(star, nullptr);
    List* list = star->starViewController();
    ASSERT_TRUE(waitUntil([&] { return !list->isLoading() && !list->dataSourAryM().isEmpty(); }));
    const QList<CLXDriveModelPtr> all = list->dataSourAryM();
    list->listModel()->finishFilling();
    CLXIndexSet rows;
    // Every row is selected, so the last favourite goes in this single unstar.
    for (int i = 0; i < all.size(); ++i)
        rows << i;
    list->collectionView()->setSelectionIndexes(rows);
    // The qualified call runs CLXBaseViewController's cancelStar even where List overrides it.
    list->CLXBaseViewController::cancelStar(CLXActionSender::selection());
    ASSERT_TRUE(waitUntil([&] { return list->content() == List::Content::NoData; }));
    EXPECT_EQ(list->noDataString(), tr("NOData_StarredShare"));
}

// ---------------------------------------------------------------- detail panel

TEST(SearchDetailRowsTest, ElapsedTimesAndSummaries)
{
    struct Elapsed {
        qint64 start, end;
        const char* text;
    };
    // The elapsed time is end minus start: 3825 − 100 = 3725 s, which is 1 h 2 min 5 s, or
    // "01:02:05". Under an hour it drops the hours ("00:59"). An end of 0, or equal to the start,
    // gives "--".
    for (const Elapsed& e : {Elapsed{100, 159, "00:59"}, Elapsed{100, 3699, "59:59"}, Elapsed{100, 3700, "01:00:00"},
                             Elapsed{100, 3825, "01:02:05"}, Elapsed{100, 0, "--"}, Elapsed{100, 100, "--"}})
        EXPECT_EQ(CLXSearchDetailRows::elapsedText(e.start, e.end), e.text) << e.end;

    CLXSearchSummary search;
    search.mode = 0;
    search.searchStr = "Plan";
    search.searchStartTime = 10;
    search.searchEndTime = 69;
    search.rows = {row("A", "d1", true), row("B", "d2", true), row("c", "d1"), row("d", "d1"), row("e", "d2")};
    // Mode 0 gives the search summary; its values are compared in row order, and the elapsed time
    // 69 − 10 = 59 s shows as "00:59".
    const CLXDetailContent s = CLXSearchDetailRows::forSummary(search);
    QStringList values;
    for (const auto& r : s.rows)
        values << r.value;
    EXPECT_EQ(s.imageName, "other_search");
    EXPECT_EQ(values, (QStringList{"Plan", LocalizedText("SearchControl_Type1"), LocalizedText("SearchControl_Time1"),
                                   "00:59", "5", "3"}));

    CLXSearchSummary history;
    history.mode = 1;
    // An empty history summary has four rows, with "--" where no date exists.
    const CLXDetailContent empty = CLXSearchDetailRows::forSummary(history);
    values.clear();
    for (const auto& r : empty.rows)
        values << r.value;
    EXPECT_EQ(values, (QStringList{"0", "0", "0", "--"}));
    auto folder = row("F", "d1", true);
    folder->setFileTypeEnum(FileTypeCode::Folder);
    folder->setCreatedDateString("2026-12-01 10:00:00");
    auto file = row("f", "d1");
    file->setCreatedDateString("2026-12-05 10:00:00");
    history.mode = 2;
    history.rows = {folder, file};
    // Mode 2 summarises favourites; the date row shows the later of the two rows' creation dates.
    const CLXDetailContent favourites = CLXSearchDetailRows::forSummary(history);
    values.clear();
    for (const auto& r : favourites.rows)
        values << r.value;
    EXPECT_EQ(favourites.imageName, "other_star");
    EXPECT_EQ(values, (QStringList{"2", "1", "1", "2026-12-05 10:00:00"}));

    // An item: no creation date stays "--"; size 0 in sreachSize is "--" whatever fileSize says.
    auto item = row("x.txt", "d1");
    item->setFileSize(500);
    item->setLastModifiedDateString("2026-12-01 10:00:00");
    const CLXDetailContent one = CLXSearchDetailRows::forItem(*item);
    values.clear();
    for (const auto& r : one.rows)
        values << r.value;
    EXPECT_EQ(values, (QStringList{"--", "--", "--", "2026-12-01 10:00:00"}));
    // A search hit carries its size in fileSize.
    EXPECT_EQ(CLXSearchDetailRows::forItem(*item, true).rows.at(1).value, StringHelper::getFileSizeString(500, 2));
}

TEST_F(SearchListTest, ThePanelSlidesInBesideTheListAndFollowsTheSelection)
{
    List list(nullptr, OperationTypeEnum::Search);
    list.resize(1000, 600);
    list.show();
    // Search times 100 to 3825 give the "01:02:05" expected in the summary's fourth row.
    list.setSearchTimes(100, 3825);
    auto folder = row("Plans", "d1", true);
    auto file = row("Plan.txt", "d2", false, 2048);
    file->setExtension("txt");
    file->setLastModifiedDateString("2026-12-01 10:00:00");
    fill(list, {folder, file});
    const int fullWidth = list.contentBox()->width();
    const auto shown = [&] {
        QStringList rows;
        for (int r = 0; r < list.detailView()->rowCount(); ++r)
            if (list.detailView()->rowVisible(r))
                rows << list.detailView()->rowLabel(r) + ' ' + list.detailView()->rowValue(r);
        return rows;
    };

    // Nothing selected: the search summary, sliding in while the list narrows.
    CLXAnimation::setDurationScale(1);
    list.showDetailView(CLXActionSender::selection());
    EXPECT_TRUE(list.isShow());
    EXPECT_LT(list.detailShift(), CLXFileDetailView::panelWidth);
    ASSERT_TRUE(waitUntil([&] { return list.detailShift() == CLXFileDetailView::panelWidth; }));
    CLXAnimation::setDurationScale(0);
    // The list gives up exactly the panel's width, and the panel starts one pixel right of the
    // content box.
    EXPECT_EQ(list.contentBox()->width(), fullWidth - CLXFileDetailView::panelWidth);
    EXPECT_EQ(list.detailView()->geometry().left(), list.contentBox()->geometry().right() + 1);
    EXPECT_EQ(list.detailView()->rowCount(), 6);
    EXPECT_EQ(list.detailView()->title(), tr("DetailView_Information_Search"));
    EXPECT_EQ(shown().size(), 6);
    EXPECT_EQ(shown().at(3), tr("DetailView_Information_Detail8") + ": 01:02:05");

    // The selection fills it with its item (four rows); a second detail action changes nothing.
    list.collectionView()->setSelectionIndexes({1});
    // Passes the new selection to the panel, which shows the chosen item's four rows.
    list.changeCheckButtonState();
    EXPECT_EQ(list.detailView()->title(), "Plan.txt");
    EXPECT_EQ(shown(), (QStringList{tr("DetailView_Information_Detail6") + ": txt",
                                    tr("List_Header_Name_2") + ": " + StringHelper::getFileSizeString(2048, 2),
                                    tr("DetailView_Information_CreateTime") + ": --",
                                    tr("DetailView_Information_ModifyTime") + ": 2026-12-01 10:00:00"}));
    // A second detail action while the panel is open keeps it open at full width.
    list.showDetailView(CLXActionSender::selection());
    EXPECT_TRUE(list.isShow());
    EXPECT_EQ(list.detailShift(), CLXFileDetailView::panelWidth);

    // Only the close button closes it; the list takes the width back.
    QTest::mouseClick(list.detailView()->closeDetailBtn(), Qt::LeftButton);
    EXPECT_FALSE(list.isShow());
    EXPECT_EQ(list.detailShift(), 0);
    EXPECT_FALSE(list.detailView()->isVisible());
    // Closing restores the width the list had before the panel.
    EXPECT_EQ(list.contentBox()->width(), fullWidth);
}

} // namespace
