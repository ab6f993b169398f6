// The folder view of one cloud against the emulator (Dropbox and Box): listing a
// root into tiles and rows, the no-data pages, the level cache, and the grid's
// geometry and pointer selection, tile tool bars and list rows.
#include "../UiTestSupport.h"
#include "support/TestWait.h"

#include "providers/CloudServices.h"
#include "providers/common/ProviderTestSupport.h"
#include "core/CLXSoftWareInfo.h"
#include "core/LocalizedText.h"
#include "core/ProviderDescriptor.h"
#include "emulator/BoxService.h"
#include "emulator/ProviderEmulator.h"
#include "emulator/DropboxService.h"
#include "hub/CLXCloudManager.h"
#include "platform/UserDefaults.h"
#include "ui/controls/CLXCanClickText.h"
#include "ui/controls/CLXCheckButton.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXToolBarButton.h"
#include "ui/folder/CLXFileTableCellView.h"
#include "ui/folder/CLXLowAllCloudViewController.h"
#include "ui/folder/CLXLowCloudItemView.h"
#include "ui/pages/CLXBlankDraggableCollectionView.h"
#include "ui/pages/CLXFileDetailView.h"
#include "ui/pages/CLXPageListModel.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

namespace {

using Grid = CLXBlankDraggableCollectionView;
constexpr int W = Grid::tileWidth;
constexpr int H = Grid::tileHeight;

std::string pngBytes()
{
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png.toStdString();
}

// One linked cloud of the emulator, its drive and manager registered in the hub.
struct Cloud {
    std::string word;
    std::shared_ptr<fakecloud::ProviderEmulator> service;
    std::shared_ptr<BaseDrive> drive;
    std::shared_ptr<CLXBaseManager> manager;
};

class FolderViewTest : public ProviderTestEnvironment {
protected:
    void SetUp() override
    {
        ProviderTestEnvironment::SetUp();
        UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
        CloudServices::registerAll();
    }
    void TearDown() override
    {
        views.clear();
        for (auto& c : clouds)
            CLXCloudManager::singleton().cloudManagerDic().remove(c.drive->driveID());
        clouds.clear();
        UserDefaults::standard().removeObjectForKey("AppleLanguages");
        ProviderTestEnvironment::TearDown();
    }

    Cloud& link(const std::string& word, std::optional<QDateTime> expiry = QDateTime::currentDateTimeUtc().addSecs(3600))
    {
        Cloud c;
        c.word = word;
        if (word == "dropbox")
            c.service = fakecloud::DropboxService::install(cloud);
        else
            c.service = fakecloud::BoxService::install(cloud);
        const std::string token = word + "-token";
        const std::string id = linkDrive(word, token);
        fakecloud::AccountServer* server = account.get();
        c.service->setTokenValidator([server, id](const std::string& t) { return server->isProviderTokenValid(id, t); });
        const ProviderDescriptor* descriptor = ProviderRegistry::find(QString::fromStdString(word));
        c.drive = descriptor->makeDrive();
        prepare(*c.drive, id, token, expiry);
        c.drive->setDriveType(QString::fromStdString(word));
        c.drive->setDisplayName(QString::fromStdString(word) + " of owner");
        c.manager = descriptor->makeManager(c.drive);
        CLXCloudManager::singleton().cloudManagerDic().insert(c.drive->driveID(), c.manager);
        clouds.push_back(c);
        return clouds.back();
    }

    CLXLowAllCloudViewController* open(const Cloud& c)
    {
        auto entity = std::make_shared<CLXCloudEntity>();
        entity->setDriveID(c.drive->driveID());
        views.push_back(std::make_unique<CLXLowAllCloudViewController>(nullptr, entity));
        CLXLowAllCloudViewController* view = views.back().get();
        view->resize(900, 600);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view));
        return view;
    }

    static bool listed(CLXLowAllCloudViewController* view)
    {
        return waitUntil([view] { return !view->isLoading(); });
    }

    std::vector<Cloud> clouds;
    std::vector<std::unique_ptr<CLXLowAllCloudViewController>> views;
};

// ---------------------------------------------------------------- listing

TEST_F(FolderViewTest, ARootOfThreeItemsShowsThreeTilesAndThreeRowsWithThumbnails)
{
    const std::string png = pngBytes();
    for (const std::string word : {"dropbox", "box"}) {
        SCOPED_TRACE(word);
        Cloud& c = link(word);
        c.service->addFolder("/Photos");
        c.service->addFileWithContent("/notes.txt", "some notes", "2024-03-01T10:00:00Z");
        c.service->addFileWithContent("/beach.png", png, "2024-03-01T10:00:00Z");

        CLXLowAllCloudViewController* view = open(c);
        // It starts behind the loading overlay, at the root.
        EXPECT_TRUE(view->isLoading());
        EXPECT_EQ(view->currentDriveID(), "0");
        EXPECT_EQ(view->doubleclickCount(), 1);
        ASSERT_TRUE(listed(view));
        QAbstractItemModelTester tester(view->listModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);

        // The grid shows three tiles, each at its cell of the row.
        EXPECT_EQ(view->content(), CLXLowAllCloudViewController::Content::Grid);
        Grid* grid = view->collectionView();
        ASSERT_EQ(grid->model()->rowCount(), 3);
        EXPECT_TRUE(grid->isVisibleTo(view));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(grid->visualRect(grid->model()->index(i, 0)).topLeft(),
                      QPoint(i * W, 0))
                << i;
        QStringList names;
        for (const auto& m : view->dataSourAryM())
            names << m->fileName();
        names.sort();
        EXPECT_EQ(names, QStringList({"Photos", "beach.png", "notes.txt"}));
        EXPECT_TRUE(view->toolBarEnabled());
        EXPECT_TRUE(view->isFristEnter());
        EXPECT_EQ(view->tempDic().value(1), view->dataSourAryM());
        EXPECT_EQ(view->oldFileidDic().value(1), "0");
        EXPECT_NE(view->detailCountTitle()->text().indexOf("3 items: 1 folder, 2 files"), -1)
            << view->detailCountTitle()->text().toStdString();

        // The image's thumbnail arrives for its tile.
        CLXDriveModelPtr beach;
        for (const auto& m : view->dataSourAryM())
            if (m->fileName() == "beach.png")
                beach = m;
        ASSERT_TRUE(beach);
        ASSERT_TRUE(waitUntil([&] { return beach->isLoad(); }));
        EXPECT_EQ(std::max(beach->iConimage().width(), beach->iConimage().height()), 126);

        // The list shows three rows with their cells.
        view->showViewMode(0);
        EXPECT_EQ(view->content(), CLXLowAllCloudViewController::Content::List);
        view->itemTableView()->layoutRowViews();
        QCoreApplication::processEvents();
        QList<CLXFileTableCellView*> rows = view->itemTableView()->viewport()->findChildren<CLXFileTableCellView*>();
        rows.erase(std::remove_if(rows.begin(), rows.end(), [](auto* r) { return !r->isVisible(); }), rows.end());
        ASSERT_EQ(rows.size(), 3);
        QStringList rowNames;
        for (auto* r : rows)
            rowNames << r->model()->fileName();
        rowNames.sort();
        EXPECT_EQ(rowNames, names);

        // A click on a row (on its name, as the pointer lands) checks its box alone.
        for (const QString name : {"notes.txt", "Photos"}) {
            SCOPED_TRACE(name.toStdString());
            CLXFileTableCellView* clicked = nullptr;
            for (auto* r : rows)
                clicked = r->model()->fileName() == name ? r : clicked;
            ASSERT_TRUE(clicked);
            const QPoint spot(160, clicked->height() / 2);
            QWidget* target = clicked->childAt(spot) ? clicked->childAt(spot) : clicked;
            QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(clicked, spot));
            QCoreApplication::processEvents();
            for (auto* r : rows)
                EXPECT_EQ(r->checkButton()->state(), r == clicked ? 1 : 0) << r->model()->fileName().toStdString();
        }

        // The folder's type line follows a change of language without a reload.
        const auto folderRowType = [&]() -> QString {
            view->itemTableView()->layoutRowViews();
            for (auto* r : view->itemTableView()->viewport()->findChildren<CLXFileTableCellView*>())
                if (r->isVisible() && r->model() && r->model()->fileName() == "Photos")
                    return r->fileExtension()->text();
            return {};
        };
        EXPECT_EQ(folderRowType(), "Folder");
        UserDefaults::standard().setObject("AppleLanguages", QStringList({"de"}));
        NotificationCenter::defaultCenter().postNotification("change_all_language");
        EXPECT_TRUE(waitUntil([&] { return folderRowType() == "Ordner"; })) << folderRowType().toStdString();
        UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
        NotificationCenter::defaultCenter().postNotification("change_all_language");
        EXPECT_TRUE(waitUntil([&] { return folderRowType() == "Folder"; }));

        // Listing the root again adds no second root button and keeps one cache entry.
        view->reload();
        ASSERT_TRUE(listed(view));
        EXPECT_EQ(view->tempDic().size(), 1);
    }
}

TEST_F(FolderViewTest, EmptyFailedAndSignedOutDrivesShowTheirNoDataPages)
{
    Cloud& dropbox = link("dropbox");
    CLXLowAllCloudViewController* empty = open(dropbox);
    ASSERT_TRUE(listed(empty));
    EXPECT_EQ(empty->content(), CLXLowAllCloudViewController::Content::NoData);
    EXPECT_TRUE(empty->noDataView()->isVisibleTo(empty));
    EXPECT_EQ(empty->currentFaileEnum(), 0);
    EXPECT_EQ(empty->noDataLink(), LocalizedText("NoData_FileAddButton"));
    EXPECT_EQ(empty->noDataString(), LocalizedText("NoData_FileAddButton") + " " + LocalizedText("NoData_FileAdd"));
    EXPECT_NE(empty->detailCountTitle()->text().indexOf("No items"), -1);

    // Japanese puts the link after the text.
    CLXSoftWareInfo& info = CLXSoftWareInfo::singleton();
    const LanguageType before = info.chooseLanguageType();
    info.setChooseLanguageType(LanguageType::Japanese);
    empty->configNoDataViewIsNoInternet(0);
    EXPECT_TRUE(empty->noDataString().endsWith(LocalizedText("NoData_FileAddButton")));
    info.setChooseLanguageType(before);

    // A change of language fills the page again in the same form.
    UserDefaults::standard().setObject("AppleLanguages", QStringList({"de"}));
    NotificationCenter::defaultCenter().postNotification("change_all_language");
    ASSERT_TRUE(waitUntil([&] { return empty->noDataLink() == "Dateien hochladen"; }));
    EXPECT_EQ(empty->currentFaileEnum(), 0);
    UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
    NotificationCenter::defaultCenter().postNotification("change_all_language");
    ASSERT_TRUE(waitUntil([&] { return empty->noDataLink() == LocalizedText("NoData_FileAddButton"); }));

    // A failed listing: the failed page with its retry link, which lists again.
    dropbox.service->addFileWithContent("/a.txt", "a", "2024-03-01T10:00:00Z");
    cloud.injectFault("POST", fakecloud::DropboxService::apiPath("2/files/list_folder"), fakecloud::Fault{409, R"({"error_summary": "path/not_found/..", "error": {".tag": "path", "path": {".tag": "not_found"}}})"});
    empty->reload();
    ASSERT_TRUE(waitUntil([&] { return empty->currentFaileEnum() == 1; }));
    EXPECT_FALSE(empty->isLoading());
    EXPECT_EQ(empty->content(), CLXLowAllCloudViewController::Content::NoData);
    EXPECT_EQ(empty->noDataLink(), LocalizedText("NOData_Failed_Retry"));
    EXPECT_TRUE(empty->textView(empty->noDataText(), empty->noDataLink(), 0));
    ASSERT_TRUE(waitUntil([&] { return empty->dataSourAryM().size() == 1 && !empty->isLoading(); }));
    EXPECT_EQ(empty->content(), CLXLowAllCloudViewController::Content::Grid);

    // A Box drive whose token cannot be renewed: the sign-in page, which the
    // listing failure that follows does not replace; the Dropbox view is untouched.
    account->refuseToken(loginToken);
    Cloud& box = link("box", QDateTime::currentDateTimeUtc().addSecs(-10));
    CLXLowAllCloudViewController* signedOut = open(box);
    ASSERT_TRUE(waitUntil([&] { return signedOut->currentFaileEnum() == 2 && !signedOut->isLoading(); }));
    // The failure report that follows (it enables the tool bar) keeps the page.
    ASSERT_TRUE(waitUntil([&] { return signedOut->toolBarEnabled(); }));
    EXPECT_EQ(signedOut->currentFaileEnum(), 2);
    EXPECT_EQ(signedOut->content(), CLXLowAllCloudViewController::Content::NoData);
    EXPECT_EQ(signedOut->noDataLink(), LocalizedText("NOData_Logon_Again"));
    EXPECT_EQ(empty->content(), CLXLowAllCloudViewController::Content::Grid);
    EXPECT_EQ(empty->currentFaileEnum(), 1);

    // A notice from another Dropbox drive reaches every Dropbox view.
    auto other = ProviderRegistry::find("dropbox")->makeDrive();
    other->setDriveType("dropbox");
    CLXCloudManager::singleton().cloudManagerDic().insert("other", ProviderRegistry::find("dropbox")->makeManager(other));
    NotificationCenter::defaultCenter().postNotification(DriveNotification::RefreshTokenInvalid, other.get());
    EXPECT_EQ(empty->currentFaileEnum(), 2);
    EXPECT_EQ(empty->content(), CLXLowAllCloudViewController::Content::NoData);
    CLXCloudManager::singleton().cloudManagerDic().remove("other");
}

// ---------------------------------------------------------------- the grid

class GridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        page = std::make_unique<CLXLowAllCloudViewController>(nullptr, QString("no such drive"));
        page->resize(4 * W + 50, 600);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        QList<CLXDriveModelPtr> rows;
        for (int i = 0; i < 10; ++i) {
            auto m = std::make_shared<CLXDriveModel>();
            m->setDisplayName(QStringLiteral("item %1").arg(i));
            m->setFileName(m->displayName());
            m->setItemIDOrPath(QStringLiteral("id%1").arg(i));
            m->setIsFolder(i % 3 == 0);
            m->setDriveType("dropbox");
            rows << m;
        }
        page->changeContentViewWithDataArr(rows, true);
        ASSERT_TRUE(waitUntil([&] { return page->dataSourAryM().size() == 10 && !page->isLoading(); }));
        grid = page->collectionView();
    }
    QPoint centre(int index) const
    {
        const QPoint at = grid->locationForItemAtIndex(index);
        return {(at.x() - 1) * W + W / 2, (at.y() - 1) * H + H / 2};
    }
    std::unique_ptr<CLXLowAllCloudViewController> page;
    Grid* grid = nullptr;
};

TEST_F(GridTest, GeometryFollowsRowsOfEqualCells)
{
    ASSERT_EQ(grid->columnsInGridView(), 4);
    struct Loc {
        int index;
        QPoint location;
    };
    for (const Loc& c : std::vector<Loc>{{0, {1, 1}}, {3, {4, 1}}, {4, {1, 2}}, {9, {2, 3}}})
        EXPECT_EQ(grid->locationForItemAtIndex(c.index), c.location) << c.index;
    struct Bound {
        QPointF point;
        int index;
    };
    // The column is clamped to the last; the row is not checked.
    for (const Bound& c : std::vector<Bound>{{{10, 10}, 0},
                                             {{W + 1, H + 1}, 5},
                                             {{10 * W, 10}, 4},
                                             {{10, 5 * H + 3}, 20}})
        EXPECT_EQ(grid->boundIndexForItemAtLocation(c.point), c.index) << c.point.x() << "," << c.point.y();
    struct Hit {
        QPointF point;
        int index;
    };
    // A press within 6 points of the left edge or of the first row's top hits nothing;
    // past the columns or the last item neither.
    for (const Hit& c : std::vector<Hit>{{{W / 2.0, H / 2.0}, 0},
                                         {{3, H / 2.0}, -1},
                                         {{W / 2.0, 3}, -1},
                                         {{4 * W + 10, 20}, -1},
                                         {{3 * W + W / 2.0, 2 * H + 20}, -1},
                                         {{W + W / 2.0, 2 * H + 20}, 9}})
        EXPECT_EQ(grid->indexForItemAtLocation(c.point), c.index) << c.point.x() << "," << c.point.y();
    EXPECT_EQ(grid->frameForRowOfItemAtIndex(5), QRect(0, H, grid->viewport()->width(), H));
    EXPECT_EQ(grid->frameForRowsAroundItemAtIndex(0), QRect(0, 0, grid->viewport()->width(), 3 * H));
    EXPECT_EQ(grid->frameForRowsAroundItemAtIndex(5).y(), 0);
    EXPECT_EQ(grid->frameForRowsAroundItemAtIndex(9).y(), H);
    // Every tile lies in its cell.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(grid->visualRect(grid->model()->index(i, 0)).topLeft(), grid->frameForItemAtIndex(i).topLeft()) << i;
}

// Six items, as a Dropbox folder of the demonstration holds, at widths around a
// column's edge, with and without the detail panel: the tiles are drawn where the
// clicks find them, so a click at each tile's centre selects that tile, and a click
// beside the last tile or past the last column selects nothing.
TEST(GridLayoutTest, EveryTileIsSelectedWhereItIsDrawnAtEveryWidth)
{
    CLXLowAllCloudViewController page(nullptr, QString("no such drive"));
    page.resize(900, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QList<CLXDriveModelPtr> rows;
    for (const char* name : {"Documents", "Photos", "Projects", "Welcome.txt", "bigfile.bin", "notes.md"}) {
        auto m = std::make_shared<CLXDriveModel>();
        m->setFileName(name);
        m->setDisplayName(name);
        m->setItemIDOrPath(QStringLiteral("id:%1").arg(name));
        m->setIsFolder(!QString(name).contains('.'));
        m->setDriveType("dropbox");
        rows << m;
    }
    page.changeContentViewWithDataArr(rows, true);
    ASSERT_TRUE(waitUntil([&] { return page.dataSourAryM().size() == 6 && !page.isLoading(); }));
    Grid* grid = page.collectionView();
    const int scrollBar = grid->verticalScrollBar()->sizeHint().width();
    for (const bool panel : {false, true}) {
        if (panel) {
            page.showDetailView(static_cast<QObject*>(nullptr));
            ASSERT_TRUE(waitUntil([&] { return page.detailShift() == CLXFileDetailView::panelWidth; }));
        }
        const int reserved = panel ? CLXFileDetailView::panelWidth : 0;
        // Widths of the grid: just past four columns (the tiles' four and the scroll bar's
        // room), five columns exactly, and between.
        for (const int gridWidth : {4 * W + 5, 4 * W + scrollBar, 5 * W, 5 * W + scrollBar + 3, 3 * W + W / 2}) {
            SCOPED_TRACE(::testing::Message() << "panel " << panel << ", grid width " << gridWidth);
            page.resize(gridWidth + reserved, 600);
            ASSERT_TRUE(waitUntil([&] { return grid->width() == gridWidth; }));
            const int columns = grid->columnsInGridView();
            for (int i = 0; i < 6; ++i) {
                const QRect drawn = grid->visualRect(grid->model()->index(i, 0));
                EXPECT_EQ(drawn.topLeft(), grid->frameForItemAtIndex(i).topLeft()) << i;
                grid->setSelectionIndexes({});
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, drawn.center());
                EXPECT_EQ(grid->selectionIndexes(), CLXIndexSet({i})) << "tile " << i;
                EXPECT_EQ(page.selectCount(), 1) << "tile " << i;
            }
            // The drawn rows hold as many tiles as the columns say.
            const int lastInFirstRow = std::min(columns, 6) - 1;
            EXPECT_EQ(grid->visualRect(grid->model()->index(lastInFirstRow, 0)).y(), 0);
            if (columns < 6) {
                EXPECT_EQ(grid->visualRect(grid->model()->index(columns, 0)).y(), H);
            }
            // Empty places: right of the last tile of the last row, and past the last column.
            const QRect last = grid->visualRect(grid->model()->index(5, 0));
            std::vector<QPoint> empty;
            if (last.right() + W / 2 < columns * W)
                empty.push_back({last.right() + W / 2, last.center().y()});
            if (columns * W + 3 < grid->viewport()->width())
                empty.push_back({columns * W + 3, H / 2});
            for (const QPoint& at : empty) {
                grid->setSelectionIndexes({0});
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
                EXPECT_TRUE(grid->selectionIndexes().isEmpty()) << at.x() << "," << at.y();
            }
        }
    }
}

TEST_F(GridTest, ClicksFollowTheShiftAndCtrlRules)
{
    struct Step {
        int index;
        Qt::KeyboardModifiers keys;
        CLXIndexSet expected;
    };
    const std::vector<Step> steps = {
        {5, {}, {5}},                                                   // plain: alone
        {2, Qt::ControlModifier, {2, 5}},                               // Ctrl adds
        {5, {}, {2, 5}},                                                // plain on a selected one keeps all
        {5, Qt::ControlModifier | Qt::ShiftModifier, {2}},              // Ctrl(+Shift) removes
        {7, Qt::ShiftModifier, {2, 3, 4, 5, 6, 7}},                     // Shift: from the highest selected
        {0, Qt::ShiftModifier, {0, 1, 2, 3, 4, 5, 6, 7}},               // ... in either direction
    };
    int notices = 0;
    NotificationObservers observers;
    observers.add("Low_Cloud_Right_Click_Collection_Event", [&](const Notification&) { ++notices; });
    for (const Step& s : steps) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, s.keys, centre(s.index));
        EXPECT_EQ(grid->selectionIndexes(), s.expected) << s.index;
    }
    EXPECT_GE(notices, int(steps.size()));
    EXPECT_EQ(page->selectCount(), 8);
    // Shift with nothing selected selects only the clicked tile; a press on empty space clears.
    grid->setSelectionIndexes({});
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(6));
    EXPECT_EQ(grid->selectionIndexes(), CLXIndexSet({6}));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(grid->selectionIndexes().isEmpty());
    // A busy item cannot be selected.
    page->dataSourAryM().at(1)->setIsForbiddden(true);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre(1));
    EXPECT_TRUE(grid->selectionIndexes().isEmpty());
}

TEST_F(GridTest, APressHeldArmsTheDragAndAPressThatMovesDrawsARubberBand)
{
    grid->setSelectionIndexes({9});
    QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(0));
    EXPECT_TRUE(grid->isDragTimerArmed());
    // The band starts where the pointer first moves.
    QMouseEvent start(QEvent::MouseMove, QPointF(centre(0)) + QPointF(2, 2),
                      grid->viewport()->mapToGlobal(QPointF(centre(0)) + QPointF(2, 2)), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(grid->viewport(), &start);
    // Moving before the half second: a rubber band that adds what it covers.
    QMouseEvent move(QEvent::MouseMove, QPointF(centre(5)), grid->viewport()->mapToGlobal(QPointF(centre(5))),
                     Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(grid->viewport(), &move);
    EXPECT_FALSE(grid->isDragTimerArmed());
    EXPECT_EQ(grid->selectionIndexes(), CLXIndexSet({0, 1, 4, 5, 9}));
    ASSERT_TRUE(grid->selectionFrameView());
    QMouseEvent further(QEvent::MouseMove, QPointF(centre(6)), grid->viewport()->mapToGlobal(QPointF(centre(6))),
                        Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(grid->viewport(), &further);
    EXPECT_EQ(grid->selectionIndexes(), CLXIndexSet({0, 1, 2, 4, 5, 6, 9}));
    // Back over fewer tiles: those the band selected go again, item 9 stays.
    QCoreApplication::sendEvent(grid->viewport(), &move);
    EXPECT_EQ(grid->selectionIndexes(), CLXIndexSet({0, 1, 4, 5, 9}));
    // The band stops one point inside the last column.
    QMouseEvent far(QEvent::MouseMove, QPointF(grid->viewport()->width() - 1, 100),
                    grid->viewport()->mapToGlobal(QPointF(grid->viewport()->width() - 1, 100)), Qt::NoButton,
                    Qt::LeftButton, {});
    QCoreApplication::sendEvent(grid->viewport(), &far);
    EXPECT_EQ(grid->selectionFrame().right(), 4 * W - 1);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, centre(3));
    EXPECT_FALSE(grid->selectionFrameView());
    EXPECT_FALSE(grid->isDragTimerArmed());
}

TEST_F(GridTest, TilesAndRowsOfferTheirItemsButtons)
{
    auto item = [](const QString& type, bool folder, bool star) {
        auto m = std::make_shared<CLXDriveModel>();
        m->setDriveType(type);
        m->setIsFolder(folder);
        m->setIsStar(star);
        return m;
    };
    using A = CLXItemAction;
    struct Case {
        CLXDriveModelPtr model;
        bool favourites;
        QList<A> tile;
        QList<int> rowTags;
        QString firstImage;
    };
    const std::vector<Case> cases = {
        {item("googledrive", false, false), false, {A::Star, A::Share, A::Download, A::More}, {1001, 1002, 1005, 1004}, "list_star"},
        {item("googledrive", true, true), false, {A::Star, A::Share, A::Sync, A::More}, {1001, 1002, 1003, 1004}, "list_starComplete"},
        {item("iclouddrive", true, false), false, {A::Move, A::Sync, A::Download, A::More}, {1001, 1002, 1003, 1004}, "list_move"},
        {item("dropbox", true, false), true, {A::Share, A::Sync, A::Download, A::More}, {1002, 1003, 1005, 1004}, "list_share"},
    };
    for (const Case& c : cases) {
        QList<A> tile;
        for (const auto& look : CLXItemButtons::tileButtons(*c.model, c.favourites))
            tile << look.action;
        EXPECT_EQ(tile, c.tile) << c.model->driveType().toStdString();
        QList<int> tags;
        for (const auto& look : CLXItemButtons::rowButtons(*c.model, c.favourites))
            tags << look.tag;
        EXPECT_EQ(tags, c.rowTags) << c.model->driveType().toStdString();
        EXPECT_EQ(CLXItemButtons::rowButtons(*c.model, c.favourites).first().image, c.firstImage);
    }

    // Hovering a tile brings its strip; starring it and hovering again swaps the star.
    const auto first = page->dataSourAryM().at(1);
    QTest::mouseMove(grid->viewport(), centre(1));
    ASSERT_TRUE(waitUntil([&] { return page->tileToolView()->isVisible(); }));
    EXPECT_EQ(page->tileToolView()->model(), first);
    EXPECT_EQ(page->tileToolView()->looks().first().image, "list_star");
    EXPECT_EQ(page->tileToolView()->buttons()[2]->geometry(), QRect(91, 4, 20, 20));
    first->setIsStar(true);
    page->tileToolView()->showForItem(first, grid->itemViewRect(1), false);
    EXPECT_EQ(page->tileToolView()->looks().first().image, "list_starComplete");
    // While a pop-up is open another tile takes no tool bar; leaving still hides it.
    NotificationCenter::defaultCenter().postNotification("Disable_Enter_State", nullptr, {}, QVariant(true));
    QTest::mouseMove(grid->viewport(), centre(2));
    EXPECT_NE(page->tileToolView()->model(), page->dataSourAryM().at(2));
    EXPECT_FALSE(page->tileToolView()->isVisible());
    NotificationCenter::defaultCenter().postNotification("Disable_Enter_State", nullptr, {}, QVariant(false));

    // A row 1200 wide puts size and date at 475 and 640 of 972.
    CLXFileTableCellView row;
    row.setModel(first);
    row.resize(1200, 58);
    row.show();
    EXPECT_EQ(row.fileSize()->x(), 586);
    EXPECT_EQ(row.fileLastTime()->x(), 790);
    EXPECT_EQ(row.fileSize()->text(), "--");
    // Buttons show on hover, stay while the menu is open; a busy row is dimmed and ignores hover.
    EXPECT_FALSE(row.moreBtn()->isVisibleTo(&row));
    row.mouseEntered();
    EXPECT_TRUE(row.moreBtn()->isVisibleTo(&row));
    row.setIsOpenMenu(true);
    row.mouseExited();
    EXPECT_TRUE(row.moreBtn()->isVisibleTo(&row));
    row.setIsOpenMenu(false);
    EXPECT_FALSE(row.moreBtn()->isVisibleTo(&row));
    first->setIsForbiddden(true);
    first->setCheckState(1);
    row.setModel(first);
    row.mouseEntered();
    EXPECT_FALSE(row.moreBtn()->isVisibleTo(&row));
    EXPECT_EQ(row.checkButton()->state(), 0);
    EXPECT_FALSE(row.checkButton()->isEnabled());
}

} // namespace
