// Moving through a cloud's folders in the folder view against the emulator's
// Dropbox (double clicks into folders, the breadcrumb and its overflow menu, a
// late listing), and the entries of the tool bar and the menus for every drive
// type, with the sort and view pop-up.
#include "../UiTestSupport.h"
#include "support/TestWait.h"
#include "support/ui/CLXTransferStandIn.h"

#include "providers/CloudServices.h"
#include "providers/common/ProviderTestSupport.h"
#include "core/LocalizedText.h"
#include "core/ProviderDescriptor.h"
#include "emulator/DropboxService.h"
#include "hub/CLXCloudManager.h"
#include "platform/UserDefaults.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXTextLinkButton.h"
#include "ui/controls/CLXToolBarButton.h"
#include "ui/controls/CLXToolBarView.h"
#include "ui/controls/InputBroadcast.h"
#include "ui/folder/CLXLowAllCloudViewController.h"
#include "ui/folder/CLXLowCloudItemView.h"
#include "ui/folder/CLXPathMenuView.h"
#include "ui/pages/CLXBlankDraggableCollectionView.h"
#include "ui/pages/CLXMoreMenuView.h"
#include "ui/pages/CLXFileDetailView.h"
#include "ui/pages/CLXSortMenuView.h"

#include "core/StringHelper.h"
#include "ui/controls/DesignFonts.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <cmath>

namespace {

using View = CLXLowAllCloudViewController;

QStringList namesOf(const QList<CLXDriveModelPtr>& rows)
{
    QStringList out;
    for (const auto& m : rows)
        out << m->fileName();
    out.sort();
    return out;
}

// A real click in the middle of a widget.
void click(QWidget* w, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(w, button, {}, w->rect().center());
}

class FolderNavigationTest : public ProviderTestEnvironment {
protected:
    void SetUp() override
    {
        ProviderTestEnvironment::SetUp();
        UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
        CloudServices::registerAll();
        InputBroadcast::install();
        service = fakecloud::DropboxService::install(cloud);
        const std::string id = linkDrive("dropbox", "dropbox-token");
        fakecloud::AccountServer* server = account.get();
        service->setTokenValidator([server, id](const std::string& t) { return server->isProviderTokenValid(id, t); });
        const ProviderDescriptor* descriptor = ProviderRegistry::find("dropbox");
        drive = descriptor->makeDrive();
        prepare(*drive, id, "dropbox-token", QDateTime::currentDateTimeUtc().addSecs(3600));
        drive->setDriveType("dropbox");
        drive->setDisplayName("Dropbox of owner");
        manager = descriptor->makeManager(drive);
        CLXCloudManager::singleton().cloudManagerDic().insert(drive->driveID(), manager);
    }
    void TearDown() override
    {
        view.reset();
        CLXCloudManager::singleton().cloudManagerDic().remove(drive->driveID());
        InputBroadcast::uninstall();
        UserDefaults::standard().removeObjectForKey("AppleLanguages");
        ProviderTestEnvironment::TearDown();
    }

    View* open(int width = 900)
    {
        auto entity = std::make_shared<CLXCloudEntity>();
        entity->setDriveID(drive->driveID());
        view = std::make_unique<View>(nullptr, entity);
        view->resize(width, 600);
        view->show();
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        EXPECT_TRUE(listed());
        return view.get();
    }
    bool listed() const
    {
        return waitUntil([this] { return !view->isLoading() && !view->dataSourAryM().isEmpty(); });
    }
    CLXDriveModelPtr row(const QString& name) const
    {
        for (const auto& m : view->dataSourAryM())
            if (m->fileName() == name)
                return m;
        return nullptr;
    }
    // A real double click on an item's tile.
    void enter(const QString& name)
    {
        const auto item = row(name);
        ASSERT_TRUE(item) << name.toStdString();
        auto* grid = view->collectionView();
        const QRect tile = grid->itemViewRect(int(view->dataSourAryM().indexOf(item)));
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, tile.center());
    }
    bool showsLevel(int level, const QStringList& rows) const
    {
        return waitUntil([&] {
            return view->doubleclickCount() == level && !view->isLoading() && namesOf(view->dataSourAryM()) == rows;
        });
    }
    // The trail's buttons: which are enabled, by level.
    QMap<int, bool> trail() const
    {
        QMap<int, bool> out;
        const auto buttons = view->allPathBtnDic();
        for (auto it = buttons.cbegin(); it != buttons.cend(); ++it)
            out.insert(it.key(), it.value()->isEnabled());
        return out;
    }
    int listingsAsked() const { return int(cloud.requestsTo(fakecloud::DropboxService::apiPath("2/files/list_folder")).size()); }

    std::shared_ptr<fakecloud::ProviderEmulator> service;
    std::shared_ptr<BaseDrive> drive;
    std::shared_ptr<CLXBaseManager> manager;
    std::unique_ptr<View> view;
};

// ---------------------------------------------------------------- breadcrumb

TEST_F(FolderNavigationTest, EnteringTwoLevelsAndComingBackByTheTrailUsesTheCache)
{
    service->addFileWithContent("/Work/Projects/plan.txt", "plan", "2024-03-01T10:00:00Z");
    service->addFileWithContent("/Work/todo.txt", "todo", "2024-03-01T10:00:00Z");
    service->addFileWithContent("/top.txt", "top", "2024-03-01T10:00:00Z");
    open();
    EXPECT_TRUE(view->topLeftView()->isVisible());
    EXPECT_FALSE(view->topLeftView2()->isVisible());
    ASSERT_EQ(trail(), (QMap<int, bool>{{1, false}}));
    EXPECT_EQ(view->allPathBtnDic().value(1)->buttonTitle(), "Dropbox of owner");
    EXPECT_EQ(view->allPathBtnDic().value(1)->x(), 8);

    enter("Work");
    // While the folder loads, the trail and the tool bar are off.
    EXPECT_TRUE(view->isLoading());
    EXPECT_EQ(trail(), (QMap<int, bool>{{1, false}, {2, false}}));
    EXPECT_FALSE(view->toolBarEnabled());
    ASSERT_TRUE(showsLevel(2, {"Projects", "todo.txt"}));
    ASSERT_TRUE(waitUntil([&] { return trail() == QMap<int, bool>{{1, true}, {2, false}}; }));
    enter("Projects");
    ASSERT_TRUE(showsLevel(3, {"plan.txt"}));
    ASSERT_TRUE(waitUntil([&] { return trail() == QMap<int, bool>{{1, true}, {2, true}, {3, false}}; }));
    // Each button starts 12 after the one before; an arrow 18 before each.
    const auto buttons = view->allPathBtnDic();
    EXPECT_EQ(buttons[2]->x(), buttons[1]->geometry().right() + 1 + 12);
    EXPECT_EQ(buttons[3]->x(), buttons[2]->geometry().right() + 1 + 12);
    EXPECT_EQ(view->pathArrows().size(), 2);
    EXPECT_EQ(view->oldPathTextDic().value(3)->fileName(), "Projects");

    // Back to level 2 by its button: the cached list, no new listing.
    const int asked = listingsAsked();
    click(buttons[2]);
    ASSERT_TRUE(showsLevel(2, {"Projects", "todo.txt"}));
    EXPECT_EQ(listingsAsked(), asked);
    EXPECT_EQ(view->tempDic().keys(), QList<int>({1, 2}));
    EXPECT_EQ(view->oldFileidDic().keys(), QList<int>({1, 2}));
    // Deeper levels are forgotten at once; their button and arrow go a moment later.
    ASSERT_TRUE(waitUntil([&] { return view->pathArrows().size() == 1 && trail().size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return trail() == QMap<int, bool>{{1, true}, {2, false}}; }));
    // The level's folder is the one reloading lists.
    view->reload();
    ASSERT_TRUE(showsLevel(2, {"Projects", "todo.txt"}));
    EXPECT_EQ(listingsAsked(), asked + 1);

    // And to the root, where a new folder is listed afresh.
    click(view->allPathBtnDic().value(1));
    ASSERT_TRUE(showsLevel(1, {"Work", "top.txt"}));
    EXPECT_EQ(view->currentDriveID(), "0");
    enter("Work");
    ASSERT_TRUE(showsLevel(2, {"Projects", "todo.txt"}));
    EXPECT_EQ(view->tempDic().keys(), QList<int>({1, 2}));
}

TEST_F(FolderNavigationTest, AFinishedUploadJoinsOnlyTheFolderItWentInto)
{
    service->addFileWithContent("/A/a.txt", "a", "2024-03-01T10:00:00Z");
    service->addFileWithContent("/B/b.txt", "b", "2024-03-01T10:00:00Z");
    // What the page hands to the transfer list: the upload as it will finish.
    CLXTransferStandIn transfers;
    CLXCloudManager::singleton().setTransferViewController(&transfers);
    struct Unset {
        ~Unset() { CLXCloudManager::singleton().setTransferViewController(nullptr); }
    } unset;
    QTemporaryDir local;
    ASSERT_TRUE(local.isValid());
    const QString path = local.filePath("up.txt");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("up");
    }
    open();
    enter("A");
    ASSERT_TRUE(showsLevel(2, {"a.txt"}));
    view->addItemsDelay({path});
    ASSERT_TRUE(waitUntil([&] { return transfers.handOffs().size() == 1; }));
    const auto upload = std::static_pointer_cast<CLXDriveModel>(transfers.handOffs().first().items.front());
    ASSERT_EQ(upload->curViewCount(), 2);
    // The transfer list's word that it finished, while A is shown: it joins A.
    view->addItemToViewArray(upload->curViewCount(), upload);
    EXPECT_EQ(namesOf(view->dataSourAryM()), QStringList({"a.txt", "up.txt"}));

    // Had it finished after the user went back and opened B, at the same depth:
    click(view->allPathBtnDic().value(1));
    ASSERT_TRUE(showsLevel(1, {"A", "B"}));
    enter("B");
    ASSERT_TRUE(showsLevel(2, {"b.txt"}));
    // B is not where it went.
    view->addItemToViewArray(upload->curViewCount(), upload);
    EXPECT_EQ(namesOf(view->dataSourAryM()), QStringList({"b.txt"}));
    EXPECT_EQ(view->tempDic().value(2).size(), 1);

    // Uploads from the upload-target dialog name no level, only their folder: one into the
    // root joins its kept listing while B is shown, one that finishes while the root's
    // tiles are coming back joins them, and the root shows both without a listing.
    auto toRoot = [](const QString& name) {
        auto item = std::make_shared<CLXDriveModel>();
        item->setFileName(name);
        item->setItemIDOrPath("id:" + name);
        item->setUploadParent("0");
        return item;
    };
    view->addItemToViewArray(0, toRoot("early.txt"));
    EXPECT_EQ(namesOf(view->dataSourAryM()), QStringList({"b.txt"}));
    EXPECT_EQ(namesOf(view->tempDic().value(1)), QStringList({"A", "B", "early.txt"}));
    const int listings = listingsAsked();
    click(view->allPathBtnDic().value(1));
    view->addItemToViewArray(0, toRoot("late.txt"));
    EXPECT_TRUE(showsLevel(1, {"A", "B", "early.txt", "late.txt"}));
    EXPECT_EQ(listingsAsked(), listings);
}

TEST_F(FolderNavigationTest, ADeepPathFoldsIntoTheOverflowMenuWhoseRowsGoBack)
{
    const QString a = "Quarterly reports archive 2019", b = "Quarterly reports archive 2020",
                  c = "Quarterly reports archive 2021";
    service->addFileWithContent(("/" + a + "/" + b + "/" + c + "/end.txt").toStdString(), "x", "2024-03-01T10:00:00Z");
    open();
    enter(a);
    ASSERT_TRUE(showsLevel(2, {b}));
    enter(b);
    ASSERT_TRUE(showsLevel(3, {c}));
    // Three levels still fit beside the tool bar.
    EXPECT_TRUE(view->topLeftView()->isVisible());
    // A title wider than 112 points gives a button of 124.
    EXPECT_EQ(view->oldWidthDic().value(2), 124);
    enter(c);
    ASSERT_TRUE(showsLevel(4, {"end.txt"}));
    // The fourth does not: the compact trail with the current title.
    EXPECT_FALSE(view->topLeftView()->isVisible());
    EXPECT_TRUE(view->topLeftView2()->isVisible());
    EXPECT_EQ(view->lastPathBtn()->buttonTitle(), c);
    EXPECT_FALSE(view->lastPathBtn()->isEnabled());

    // The menu button opens one row per level above: the cloud, then the folders.
    QList<bool> enterStates;
    NotificationObservers observers;
    observers.add("Disable_Enter_State", [&](const Notification& n) { enterStates << n.object.toBool(); });
    click(view->pathMenuBtn());
    ASSERT_TRUE(view->isPathMenuOpen());
    CLXPathMenuView* menu = view->pathMenu();
    ASSERT_TRUE(menu && menu->isVisible());
    EXPECT_EQ(menu->size(), QSize(182, 48 * 4 - 28));
    const auto rows = menu->items();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]->pathTitle(), "Dropbox of owner");
    EXPECT_FALSE(rows[0]->pathImage().isNull());
    EXPECT_EQ(rows[1]->pathTitle(), a);
    EXPECT_EQ(rows[2]->pathTitle(), b);
    EXPECT_EQ(rows[0]->geometry(), QRect(5, 10, 172, 48));
    EXPECT_EQ(rows[2]->geometry(), QRect(5, 106, 172, 48));
    // It hangs under its button.
    EXPECT_EQ(menu->y(), view->pathMenuBtn()->mapTo(view.get(), QPoint(0, view->pathMenuBtn()->height())).y());
    // A second press on the button keeps it open; a press elsewhere closes it.
    click(view->pathMenuBtn());
    EXPECT_TRUE(view->isPathMenuOpen());
    click(view->collectionView()->viewport());
    EXPECT_FALSE(view->isPathMenuOpen());
    EXPECT_EQ(enterStates, QList<bool>({true, false}));

    // The row of level 2 goes back there, and the trail fits again.
    click(view->pathMenuBtn());
    const int asked = listingsAsked();
    click(view->pathMenu()->items()[1]);
    ASSERT_TRUE(showsLevel(2, {b}));
    EXPECT_EQ(listingsAsked(), asked);
    EXPECT_FALSE(view->isPathMenuOpen());
    EXPECT_TRUE(view->topLeftView()->isVisible());
    EXPECT_FALSE(view->topLeftView2()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return trail() == QMap<int, bool>{{1, true}, {2, false}}; }));

    // Deep again, then the cloud's row: a new root button at 10, nothing deeper left.
    enter(b);
    ASSERT_TRUE(showsLevel(3, {c}));
    enter(c);
    ASSERT_TRUE(showsLevel(4, {"end.txt"}));
    ASSERT_TRUE(view->topLeftView2()->isVisible());
    click(view->pathMenuBtn());
    click(view->pathMenu()->items()[0]);
    ASSERT_TRUE(showsLevel(1, {a}));
    ASSERT_TRUE(waitUntil([&] { return trail().size() == 1 && view->pathArrows().isEmpty(); }));
    EXPECT_EQ(view->allPathBtnDic().value(1)->x(), 10);
    EXPECT_TRUE(view->topLeftView()->isVisible());
}

TEST_F(FolderNavigationTest, AListingForAFolderTheUserHasLeftIsDropped)
{
    service->addFileWithContent("/Slow/inside slow.txt", "x", "2024-03-01T10:00:00Z");
    service->addFileWithContent("/Quick/inside quick.txt", "x", "2024-03-01T10:00:00Z");
    service->addFileWithContent("/top.txt", "x", "2024-03-01T10:00:00Z");
    open();
    const QStringList root = {"Quick", "Slow", "top.txt"};
    ASSERT_EQ(namesOf(view->dataSourAryM()), root);
    const std::string listRoute = fakecloud::DropboxService::apiPath("2/files/list_folder");

    // The next listing is slow; the user goes back to the root before it answers.
    fakecloud::Fault slow;
    slow.passThrough = true;
    slow.delay = std::chrono::milliseconds(1500);
    cloud.injectFault("POST", listRoute, slow);
    const int before = listingsAsked();
    enter("Slow");
    ASSERT_TRUE(waitUntil([&] { return listingsAsked() == before + 1; }));
    view->pathButtonClick(view->allPathBtnDic().value(1));
    ASSERT_TRUE(showsLevel(1, root));
    // Then into another folder: it waits for the slow answer, which is dropped.
    enter("Quick");
    ASSERT_TRUE(showsLevel(2, {"inside quick.txt"}));
    EXPECT_EQ(listingsAsked(), before + 2);
    EXPECT_EQ(view->tempDic().value(2).size(), 1);
    EXPECT_EQ(view->oldPathTextDic().value(2)->fileName(), "Quick");

    // Late on its own: the root stays shown and no level is made for it.
    ASSERT_TRUE(waitUntil([&] { return view->allPathBtnDic().value(1)->isEnabled(); }));
    click(view->allPathBtnDic().value(1));
    ASSERT_TRUE(showsLevel(1, root));
    cloud.injectFault("POST", listRoute, slow);
    enter("Slow");
    ASSERT_TRUE(waitUntil([&] { return listingsAsked() == before + 3; }));
    view->pathButtonClick(view->allPathBtnDic().value(1));
    ASSERT_TRUE(showsLevel(1, root));
    const QList<CLXDriveModelPtr> shown = view->dataSourAryM();
    ASSERT_TRUE(waitUntil([&] { return view->pendingListings() == 0; }));
    EXPECT_EQ(view->dataSourAryM(), shown);
    EXPECT_EQ(view->doubleclickCount(), 1);
    EXPECT_EQ(view->tempDic().keys(), QList<int>({1}));
    EXPECT_EQ(view->tempDic().value(1), shown);
    EXPECT_FALSE(view->isLoading());
}

// ---------------------------------------------------------------- detail panel

TEST_F(FolderNavigationTest, TheDetailPanelShowsTheChosenItemOrTheCloudAndFollowsTheSelection)
{
    service->addFileWithContent("/A/B/C/deep.txt", "deep", "2024-03-01T10:00:00Z");
    service->addFileWithContent("/photo.jpg", std::string(2048, 'p'), "2024-03-02T10:00:00Z");
    service->addFileWithContent("/zero.txt", "", "2024-03-03T10:00:00Z");
    drive->setTotalCapacity(10LL << 30);
    drive->setUsedCapacity(4LL << 30);
    drive->setDriveEmail("owner@example.com");
    QStringList posted;
    NotificationObservers watch;
    watch.add("Enable_ChangeLanguage", [&](const Notification& n) { posted << n.object.toString(); });
    open();
    ASSERT_EQ(namesOf(view->dataSourAryM()), QStringList({"A", "photo.jpg", "zero.txt"}));
    auto panelRows = [&] {
        QStringList out;
        CLXFileDetailView* panel = view->detailView();
        for (int i = 0; i < panel->rowCount(); ++i) {
            if (panel->rowVisible(i))
                out << panel->rowLabel(i) + " " + panel->rowValue(i);
        }
        return out;
    };
    auto select = [&](const CLXIndexSet& rows) {
        view->collectionView()->setSelectionIndexes(rows);
        view->changeCheckButtonState();
    };
    const auto photo = row("photo.jpg"), zero = row("zero.txt"), folderA = row("A");

    // Nothing selected: the cloud's summary, three rows.
    view->showDetailView(CLXActionSender::selection());
    EXPECT_EQ(posted, QStringList({"close"}));
    EXPECT_TRUE(view->isShow());
    EXPECT_EQ(view->detailShift(), CLXFileDetailView::panelWidth);
    EXPECT_EQ(view->detailView()->title(), "Dropbox of owner");
    EXPECT_EQ(panelRows(), QStringList({"Total space: " + StringHelper::getFileSizeString(10LL << 30, 2),
                                        "Free space: " + StringHelper::getFileSizeString(6LL << 30, 2),
                                        "Account: owner@example.com"}));
    // The list narrowed by the panel's width.
    EXPECT_EQ(view->contentBox()->width(), view->width() - CLXFileDetailView::panelWidth);

    // While open it follows the selection, without moving.
    select({2, 1});
    EXPECT_EQ(view->currentModel(), photo);
    ASSERT_FALSE(photo->lastModifiedDateString().isEmpty());
    const QString created = photo->createdDateString().isEmpty() ? photo->lastModifiedDateString()
                                                                 : photo->createdDateString();
    EXPECT_EQ(panelRows(), QStringList({"Location: /", "Size: " + StringHelper::getFileSizeString(2048, 2),
                                        "Created: " + created, "Modified: " + photo->lastModifiedDateString()}));
    select({});
    EXPECT_EQ(view->currentModel(), nullptr);
    EXPECT_EQ(view->detailShift(), CLXFileDetailView::panelWidth);

    // Any detail action closes an open panel, a more menu's item as well.
    view->showDetailView(CLXActionSender::forItem(zero));
    EXPECT_FALSE(view->isShow());
    EXPECT_EQ(posted, QStringList({"close", "open"}));
    EXPECT_EQ(view->contentBox()->width(), view->width());

    // Several selected: the lowest index. Closed, a more menu's item wins over the selection.
    select({2, 1});
    view->showDetailView(CLXActionSender::selection());
    EXPECT_EQ(view->currentModel(), photo);
    view->hideFileDetailView();
    view->showDetailView(CLXActionSender::forItem(zero));
    EXPECT_EQ(view->currentModel(), zero);
    EXPECT_EQ(panelRows().value(1), "Size: --");
    // A Dropbox folder shows its first row only.
    view->configDetailViewWith(folderA);
    EXPECT_EQ(panelRows(), QStringList({"Type: Folders"}));
    // Dates fall back to the modification date, then to dashes, as does an empty name.
    auto bare = std::make_shared<CLXDriveModel>();
    bare->setFileName("bare.txt");
    bare->setLastModifiedDateString("2024-05-05 10:00:00");
    view->configDetailViewWith(bare);
    EXPECT_EQ(panelRows().mid(2), QStringList({"Created: 2024-05-05 10:00:00", "Modified: 2024-05-05 10:00:00"}));
    bare->setLastModifiedDateString(QString());
    bare->setFileName(QString());
    view->configDetailViewWith(bare);
    EXPECT_EQ(view->detailView()->title(), "--");
    EXPECT_EQ(panelRows().mid(1), QStringList({"Size: --", "Created: --", "Modified: --"}));

    // The close button closes through the same road.
    QTest::mouseClick(view->detailView()->closeDetailBtn(), Qt::LeftButton);
    EXPECT_FALSE(view->isShow());
    EXPECT_EQ(posted.last(), "open");

    // A click on a list row refills even a closed panel.
    view->showViewMode(0);
    ASSERT_TRUE(waitUntil([&] { return view->itemTableView()->viewAtRow(1) != nullptr; }));
    QWidget* cell = view->itemTableView()->viewAtRow(1);
    QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(cell->width() / 2, cell->height() / 2));
    EXPECT_FALSE(view->isShow());
    EXPECT_EQ(view->detailView()->title(), "photo.jpg");

    // Three levels down the location is /A/B/C; entering a folder shows the summary in an open panel.
    view->showViewMode(1);
    view->showDetailView(CLXActionSender::selection());
    enter("A");
    EXPECT_EQ(view->currentModel(), nullptr);
    ASSERT_TRUE(showsLevel(2, {"B"}));
    enter("B");
    ASSERT_TRUE(showsLevel(3, {"C"}));
    enter("C");
    ASSERT_TRUE(showsLevel(4, {"deep.txt"}));
    view->configDetailViewWith(row("deep.txt"));
    EXPECT_EQ(panelRows().value(0), "Location: /A/B/C");
}

TEST_F(FolderNavigationTest, ThePanelSlidesInAndOutAndPostsTheLanguageMenuStateAtTheStart)
{
    service->addFileWithContent("/one.txt", "1", "2024-03-01T10:00:00Z");
    open();
    QStringList posted;
    NotificationObservers watch;
    watch.add("Enable_ChangeLanguage", [&](const Notification& n) {
        posted << n.object.toString() + (view->isShow() ? "+shown" : "+hidden");
    });
    CLXAnimation::setDurationScale(1);
    const auto one = row("one.txt");
    view->configDetailViewWith(nullptr);
    view->showDetailView(CLXActionSender::forItem(one));
    // "close" before the panel counts as shown; it slides in showing its old contents.
    EXPECT_EQ(posted, QStringList({"close+hidden"}));
    EXPECT_TRUE(view->isShow());
    EXPECT_NE(view->detailView()->title(), "one.txt");
    EXPECT_TRUE(waitUntil([&] { return view->detailShift() == CLXFileDetailView::panelWidth; }));
    EXPECT_TRUE(waitUntil([&] { return view->detailView()->title() == "one.txt"; }));
    // "open" as closing starts; shown until the slide has ended.
    view->hideFileDetailView();
    EXPECT_EQ(posted.last(), "open+shown");
    EXPECT_TRUE(view->isShow());
    EXPECT_TRUE(waitUntil([&] { return !view->isShow() && view->detailShift() == 0; }));
    CLXAnimation::setDurationScale(0);
}

TEST(FileDetailView, ValuesStartAfterTheirLabelAndEndAtTheSameEdge)
{
    UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
    CLXFileDetailView panel(6);
    panel.resize(CLXFileDetailView::panelWidth, 500);
    panel.setRow(0, "List_Header_Name_2", "12 KB");
    // A key without a text shows as it stands: a long label.
    panel.setRow(1, "A label far longer than any other", "a value");
    panel.setRowVisible(5, false);
    panel.layoutValues();
    EXPECT_EQ(panel.rowCount(), 6);
    EXPECT_FALSE(panel.rowVisible(5));
    for (int i = 0; i < 2; ++i) {
        QLabel* label = panel.detailLabel(i);
        QLabel* value = panel.detailContent(i);
        const qreal w = StringHelper::calcuTextBounds(label->text(), DesignFonts::font("Helvetica Neue", 12)).width();
        EXPECT_EQ(value->x(), int(std::ceil(label->x() + w + 5))) << i;
        EXPECT_EQ(value->width(), int(std::ceil(209 - w - 5))) << i;
        EXPECT_NEAR(value->x() + value->width(), label->x() + 209, 1) << i;
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(value->textFormat(), Qt::PlainText);
    }
    EXPECT_LT(panel.detailContent(1)->width(), panel.detailContent(0)->width());
    // Names are plain text: markup shows as typed.
    panel.setHeader(QImage(), "<b>bold</b>");
    EXPECT_EQ(panel.detailTitle()->textFormat(), Qt::PlainText);
    UserDefaults::standard().removeObjectForKey("AppleLanguages");
}

TEST_F(FolderNavigationTest, AFolderOpenedFromASearchHitStartsWithItsTrail)
{
    service->addFileWithContent("/Work/Projects/plan.txt", "plan", "2024-03-01T10:00:00Z");
    service->addFileWithContent("/Work/todo.txt", "todo", "2024-03-01T10:00:00Z");
    service->addFileWithContent("/Home/list.txt", "list", "2024-03-01T10:00:00Z");
    // The chain the main page builds from a path: deepest first, the root last.
    auto folder = [](const QString& path, const QString& name) {
        auto m = std::make_shared<CLXDriveModel>();
        m->setFilePath(path);
        m->setFileName(name);
        m->setIsFolder(true);
        return m;
    };
    const CLXDriveModelList chain = {folder("/Work/Projects", "Projects"), folder("/Work", "Work"),
                                     folder("0", "Dropbox of owner")};
    view = std::make_unique<View>(nullptr, drive->driveID(), "/Work/Projects", 3, chain);
    view->resize(900, 600);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    EXPECT_TRUE(view->isLoading());
    ASSERT_TRUE(showsLevel(3, {"plan.txt"})) << view->currentDriveID().toStdString();
    EXPECT_EQ(view->currentDriveID(), "/Work/Projects");
    EXPECT_EQ(view->allPathBtnDic().keys(), QList<int>({1, 2, 3}));
    EXPECT_EQ(view->allPathBtnDic().value(2)->buttonTitle(), "Work");
    EXPECT_TRUE(view->tempDic().value(1).isEmpty());
    EXPECT_TRUE(view->tempDic().value(2).isEmpty());
    EXPECT_EQ(view->oldFileidDic(), (QMap<int, QString>{{1, "0"}, {2, "/Work"}, {3, "/Work/Projects"}}));

    // Going back to a level above lists its folder, whose list was never cached.
    ASSERT_TRUE(waitUntil([&] { return view->allPathBtnDic().value(2)->isEnabled(); }));
    click(view->allPathBtnDic().value(2));
    ASSERT_TRUE(showsLevel(2, {"Projects", "todo.txt"}));
    EXPECT_EQ(view->currentDriveID(), "/Work");
    EXPECT_EQ(view->oldPathTextDic().value(2)->fileName(), "Work");

    // A hit deeper than the folder shown adds its levels; one higher goes back there.
    view->setSearchDoubleClickCount(3);
    view->setParentModels(chain);
    view->SearchCollectionViewDoubleClick(chain.first());
    ASSERT_TRUE(showsLevel(3, {"plan.txt"}));
    EXPECT_EQ(view->allPathBtnDic().keys(), QList<int>({1, 2, 3}));
    view->setSearchDoubleClickCount(1);
    view->setParentModels({chain.last()});
    view->SearchCollectionViewDoubleClick(chain.last());
    ASSERT_TRUE(showsLevel(1, {"Home", "Work"}));
}

// ---------------------------------------------------------------- tool bar and menus

// The action numbers of the tool bar's visible buttons, left to right.
QList<int> shownButtons(CLXToolBarView* bar)
{
    QList<int> out;
    for (CLXToolBarButton* b : bar->rowButtons()) {
        for (const auto& e : CLXToolBarView::entries()) {
            if (bar->button(e.slot) == b)
                out << e.number;
        }
    }
    return out;
}

TEST(FolderToolBar, EntriesFollowTheDriveAndTheSelection)
{
    CloudServices::registerAll();
    InputBroadcast::install();
    const QList<int> none = {6, 0, 14, 15, 8, 11};
    struct Case {
        QString driveType;
        QList<int> nothing, one, severalOfOne, mixed;
        QList<int> fileMenu, folderMenu;
    };
    const QList<int> others[] = {{6, 1, 0, 2, 3, 5, 4, 7, 8, 9, 11}, {6, 0, 2, 5, 4, 7, 9, 11}, {6, 0, 7, 2, 5, 4, 9, 11}};
    const QList<int> fileMenu = {0, 5, 4, 3, 9, 8}, folderMenu = {7, 5, 4, 3, 9, 8};
    const std::vector<Case> cases = {
        {"dropbox", none, others[0], others[1], others[2], fileMenu, folderMenu},
        {"google", none, others[0], others[1], others[2], fileMenu, folderMenu},
        {"onedrive", none, others[0], others[1], others[2], fileMenu, folderMenu},
        {"box", none, others[0], others[1], others[2], fileMenu, folderMenu},
        {"pcloud", none, others[0], others[1], others[2], fileMenu, folderMenu},
        {"iclouddrive", none, {6, 0, 3, 5, 4, 7, 8, 9, 11}, {6, 0, 5, 4, 7, 9, 11}, {6, 0, 7, 5, 4, 9, 11}, fileMenu,
         folderMenu},
        {"googlephoto", {6, 0, 8, 11}, {6, 0, 7, 8, 11}, {6, 0, 7, 11}, {6, 0, 7, 11}, {0, 8}, {7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driveType.toStdString());
        auto drive = ProviderRegistry::find("dropbox")->makeDrive();
        drive->setDriveType(c.driveType);
        View page(nullptr, QString("not linked"));
        page.setBaseManager(ProviderRegistry::find("dropbox")->makeManager(drive));
        page.resize(1000, 600);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        QList<CLXDriveModelPtr> rows;
        for (int i = 0; i < 4; ++i) {
            auto m = std::make_shared<CLXDriveModel>();
            m->setFileName(QStringLiteral("item %1").arg(i));
            m->setDisplayName(m->fileName());
            m->setIsFolder(i < 2);
            m->setDriveType(c.driveType);
            rows << m;
        }
        page.changeContentViewWithDataArr(rows, true);
        ASSERT_TRUE(waitUntil([&] { return page.dataSourAryM().size() == 4 && !page.isLoading(); }));
        page.toolBarButtonIsEnabled(true);
        auto select = [&](const CLXIndexSet& indexes) {
            page.collectionView()->setSelectionIndexes(indexes);
            page.changeCheckButtonState();
        };
        struct Selection {
            CLXIndexSet indexes;
            QList<int> expected;
        };
        for (const Selection& s : std::vector<Selection>{{{}, c.nothing}, {{0}, c.one}, {{2}, c.one}, {{0, 1}, c.severalOfOne},
                                                        {{2, 3}, c.severalOfOne}, {{1, 2}, c.mixed}}) {
            select(s.indexes);
            EXPECT_EQ(page.toolBarArr(), s.expected) << s.indexes.size();
            EXPECT_EQ(shownButtons(page.toolbarView()), s.expected);
        }

        // A right click on a tile makes it the selection and opens the tool bar's
        // entries without the view switch.
        select({});
        auto* grid = page.collectionView();
        const QRect tile = grid->itemViewRect(2);
        QTest::mousePress(grid->viewport(), Qt::RightButton, {}, tile.center());
        QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, tile.center());
        ASSERT_TRUE(waitUntil([&] { return page.rightKeyMenu() != nullptr; }));
        EXPECT_EQ(page.selectedItems(), CLXIndexSet({2}));
        CLXRightKeyMenu* menu = page.rightKeyMenu();
        EXPECT_EQ(menu->size(), QSize(180, 36 * int(c.one.size()) - 12));
        QList<int> shown;
        for (auto* item : menu->items())
            shown << item->actionType();
        EXPECT_EQ(shown, c.one.mid(0, c.one.size() - 1));
        // A row acts on the selection and closes the menu: the detail panel shows it.
        auto* detail = menu->items()[int(c.one.indexOf(8))];
        click(detail);
        EXPECT_EQ(page.rightKeyMenu(), nullptr);
        EXPECT_TRUE(page.isShow());
        EXPECT_EQ(page.currentModel(), rows[2]);
        page.hideFileDetailView();

        // The more menus of a file and a folder, acting on their item alone.
        for (int index : {2, 0}) {
            const auto& item = rows[index];
            page.itemMore(item, nullptr);
            ASSERT_TRUE(page.isOpenMenu());
            const QList<int> expected = item->isFolder() ? c.folderMenu : c.fileMenu;
            EXPECT_EQ(page.moreMenu()->entries(), expected);
            EXPECT_EQ(page.moreMenu()->size(), QSize(180, 40 * int(expected.size()) + 24));
            // Opening a second one while it is open does nothing.
            page.itemMore(rows[3], nullptr);
            EXPECT_EQ(page.moreMenu()->entries(), expected);
            click(page.moreMenu()->items().last());
            EXPECT_FALSE(page.isOpenMenu());
            EXPECT_TRUE(page.isShow());
            EXPECT_EQ(page.currentModel(), item);
            page.hideFileDetailView();
        }
    }
    InputBroadcast::uninstall();
}

TEST(FolderToolBar, TheViewSwitchOpensTheSortPopUp)
{
    CloudServices::registerAll();
    InputBroadcast::install();
    View page(nullptr, QString("not linked"));
    auto drive = ProviderRegistry::find("dropbox")->makeDrive();
    drive->setDriveType("dropbox");
    page.setBaseManager(ProviderRegistry::find("dropbox")->makeManager(drive));
    page.resize(1000, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QList<CLXDriveModelPtr> rows;
    const struct {
        const char* name;
        qint64 size;
        const char* date;
    } seeds[] = {{"b.txt", 300, "2024-01-03"}, {"a.txt", 20, "2024-01-02"}, {"C.txt", 1000, "2024-01-01"}};
    for (const auto& s : seeds) {
        auto m = std::make_shared<CLXDriveModel>();
        m->setFileName(s.name);
        m->setFileSize(s.size);
        m->setLastModifiedDateString(s.date);
        rows << m;
    }
    page.changeContentViewWithDataArr(rows, true);
    ASSERT_TRUE(waitUntil([&] { return page.dataSourAryM().size() == 3 && !page.isLoading(); }));
    page.toolBarButtonIsEnabled(true);
    CLXSortMenuView* popUp = page.sortMenuView();
    EXPECT_TRUE(popUp->item(1)->isSelected());
    for (int tag = 2; tag <= 5; ++tag)
        EXPECT_FALSE(popUp->item(tag)->isSelected());

    QList<bool> enterStates;
    NotificationObservers observers;
    observers.add("Disable_Enter_State", [&](const Notification& n) { enterStates << n.object.toBool(); });
    CLXToolBarButton* viewSwitch = page.toolbarView()->rowButtons().last();
    // The button opens and closes it; its own press does not close it first.
    click(viewSwitch);
    ASSERT_TRUE(page.isSortMenuOpen());
    EXPECT_TRUE(popUp->isVisible());
    EXPECT_TRUE(std::all_of(rows.begin(), rows.end(), [](auto& m) { return m->isForbiddden(); }));
    // It opens under the click, its right edge 8 points past it.
    const QPoint at = viewSwitch->mapTo(&page, viewSwitch->rect().center());
    EXPECT_EQ(popUp->geometry().topLeft(), QPoint(at.x() - 158 + 8, at.y() + 12));
    click(viewSwitch);
    EXPECT_FALSE(page.isSortMenuOpen());
    EXPECT_TRUE(std::none_of(rows.begin(), rows.end(), [](auto& m) { return m->isForbiddden(); }));
    EXPECT_EQ(enterStates, QList<bool>({true, false}));

    // The list row switches to the list; the switch button follows.
    click(viewSwitch);
    click(popUp->item(2));
    EXPECT_FALSE(page.isSortMenuOpen());
    EXPECT_EQ(page.curSelectView(), 0);
    EXPECT_TRUE(popUp->item(2)->isSelected());
    EXPECT_FALSE(popUp->item(1)->isSelected());
    EXPECT_EQ(page.toolbarView()->rowButtons().last()->switchBtnState(), 0);

    // Every sort click flips the direction, whichever key.
    auto order = [&] {
        QStringList out;
        for (const auto& m : page.dataSourAryM())
            out << m->fileName();
        return out;
    };
    const struct {
        int tag;
        QStringList expected;
    } sorts[] = {{4, {"C.txt", "a.txt", "b.txt"}},
                 {4, {"b.txt", "a.txt", "C.txt"}},
                 {5, {"a.txt", "b.txt", "C.txt"}},
                 {3, {"b.txt", "a.txt", "C.txt"}}};
    for (const auto& s : sorts) {
        click(viewSwitch);
        page.collectionView()->setSelectionIndexes({0});
        click(popUp->item(s.tag));
        EXPECT_EQ(order(), s.expected) << s.tag;
        EXPECT_TRUE(page.selectedItems().isEmpty());
        for (int tag = 3; tag <= 5; ++tag)
            EXPECT_EQ(popUp->item(tag)->isSelected(), tag == s.tag);
        EXPECT_TRUE(popUp->item(2)->isSelected());
    }
    // A press anywhere else closes it.
    click(viewSwitch);
    ASSERT_TRUE(page.isSortMenuOpen());
    click(page.topLeftView());
    EXPECT_FALSE(page.isSortMenuOpen());

    // In the list a right click on a row opens the menu of that row; on a busy row nothing.
    auto* list = page.itemTableView();
    const QPoint rowAt = list->visualRect(list->model()->index(1, 0)).center();
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, rowAt);
    QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, rowAt);
    ASSERT_TRUE(waitUntil([&] { return page.rightKeyMenu() != nullptr; }));
    EXPECT_EQ(page.selectedItems(), CLXIndexSet({1}));
    EXPECT_EQ(page.rightKeyMenu()->menuArr(), QList<int>({6, 1, 0, 2, 3, 5, 4, 7, 8, 9, 11}));
    // A press outside the menu closes it.
    click(page.topLeftView());
    EXPECT_EQ(page.rightKeyMenu(), nullptr);
    page.dataSourAryM().at(2)->setIsForbiddden(true);
    const QPoint busyAt = list->visualRect(list->model()->index(2, 0)).center();
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, busyAt);
    QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, busyAt);
    QCoreApplication::processEvents();
    EXPECT_EQ(page.rightKeyMenu(), nullptr);
    InputBroadcast::uninstall();
}

} // namespace
