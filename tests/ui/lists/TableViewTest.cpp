// The list: the order in which clicks reach the page, refusals, Ctrl-A, the
// visible-rows reports, hover, cell views on screen only, and the drag picture.
#include "ListTestSupport.h"
#include "support/TestWait.h"

#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "platform/NotificationCenter.h"
#include "ui/controls/CLXRowSelectionModel.h"
#include "ui/controls/CLXScrollView.h"
#include "ui/controls/CLXTableRowView.h"
#include "ui/controls/DesignFonts.h"

#include <QDrag>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>

using namespace uitest;
using namespace listtest;

namespace {

// A list that keeps the picture of the drag it starts.
class DraggingTable : public CLXCustomTableView {
public:
    QImage dragPicture;
    QPoint dragHotSpot;
    int drags = 0;

protected:
    void dragWillStart(QDrag* drag) override
    {
        ++drags;
        dragPicture = drag->pixmap().toImage();
        dragHotSpot = drag->hotSpot();
    }
};

// A cell that counts the hover it is told about.
class HoverCell : public QWidget, public CLXRowHoverCell {
public:
    explicit HoverCell(QWidget* parent = nullptr) : QWidget(parent)
    {
        label = new QLabel(this);
        label->setGeometry(10, 0, 200, 30);
    }
    void mouseEntered() override { hovered = true; }
    void mouseExited() override { hovered = false; }
    QLabel* label;
    bool hovered = false;
};

// Gives cell views (and transfer rows when asked), counting the cells it makes.
class Source : public QObject, public CLXTableViewSource {
public:
    int made = 0;
    bool transferRows = false;
    std::unique_ptr<CLXTableRowView> rowViewForRow(QWidget*, const QModelIndex&) override
    {
        auto row = std::make_unique<CLXTableRowView>();
        row->setIsTransferView(transferRows);
        return row;
    }
    QWidget* viewForRow(QWidget*, const QModelIndex& index, QWidget* reusable) override
    {
        auto* cell = dynamic_cast<HoverCell*>(reusable);
        if (!cell) {
            cell = new HoverCell;
            ++made;
        }
        cell->label->setText(index.data().toString());
        return cell;
    }
};

class TableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scroll = new CLXScrollView(window.widget());
        scroll->setGeometry(0, 0, 400, 300);
        table = new DraggingTable;
        scroll->setDocumentView(table);
        scroll->setListener(table);
        model = new CLXDriveListModel(table);
        table->setModel(model);
        table->setContextMenuPolicy(Qt::CustomContextMenu);
        page.table = table;
        table->setListener(&page);
        QObject::connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, table,
                         [this] { page.log << "views"; });
    }

    void fill(int count, const std::set<int>& forbidden = {})
    {
        page.models = makeRows(count, forbidden);
        model->setRows(page.models);
        model->finishFilling();
        table->layoutRowViews();
    }

    QPoint rowPoint(int row) const { return {100, table->rowViewportPosition(row) + 15}; }
    QWidget* viewport() const { return table->viewport(); }
    void click(int row) { QTest::mouseClick(viewport(), Qt::LeftButton, {}, rowPoint(row)); }
    void rightPress(QPoint pos)
    {
        QTest::mousePress(viewport(), Qt::RightButton, {}, pos);
        QTest::mouseRelease(viewport(), Qt::RightButton, {}, pos);
    }

    Window window{{400, 300}};
    CLXScrollView* scroll = nullptr;
    DraggingTable* table = nullptr;
    CLXDriveListModel* model = nullptr;
    Page page;
};

} // namespace

TEST_F(TableTest, ClicksReachThePageBeforeTheSelectionAndTheViews)
{
    fill(20);
    ASSERT_TRUE(window.show());
    page.log.clear();

    click(3);
    EXPECT_EQ(page.log, QStringList({"single 3", "select [3]", "views"}));
    EXPECT_EQ(table->selectedRowIndexes(), CLXIndexSet({3}));

    page.log.clear();
    doubleClick(viewport(), rowPoint(5));
    EXPECT_EQ(page.log, QStringList({"single 5", "select [5]", "views", "double 5 selected"}));
    EXPECT_EQ(table->selectedRowIndexes(), CLXIndexSet({5}));

    // Shift extends; the page hears the whole set that results.
    page.log.clear();
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ShiftModifier, rowPoint(7));
    EXPECT_EQ(page.log, QStringList({"single 7", "select [5,6,7]", "views"}));
}

TEST_F(TableTest, PressesBelowTheLastRowDoNothing)
{
    fill(5);
    ASSERT_TRUE(window.show());
    table->selectRowIndexes({1}, false);
    QSignalSpy menus(table, &QWidget::customContextMenuRequested);
    page.log.clear();

    const QPoint below(100, 5 * 30 + 40);
    ASSERT_EQ(table->rowAtPoint(below), -1);
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, below);
    doubleClick(viewport(), below);
    rightPress(below);
    // A rubber band from below the rows selects nothing either.
    QTest::mousePress(viewport(), Qt::LeftButton, {}, below);
    QTest::mouseMove(viewport(), rowPoint(2));
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, rowPoint(2));
    EXPECT_TRUE(page.log.isEmpty()) << page.log.join(" | ").toStdString();
    EXPECT_EQ(table->selectedRowIndexes(), CLXIndexSet({1}));

    // Only the menu of a press on a row ever comes.
    rightPress(rowPoint(1));
    ASSERT_TRUE(waitUntil([&] { return menus.count() > 0; }));
    QTest::qWait(0);
    ASSERT_EQ(menus.count(), 1);
    EXPECT_EQ(menus.first().first().toPoint(), rowPoint(1));
}

TEST_F(TableTest, RightPressTellsThePageSelectsTheRowAndThenBringsTheMenu)
{
    fill(10);
    ASSERT_TRUE(window.show());
    QSignalSpy menus(table, &QWidget::customContextMenuRequested);
    table->selectRowIndexes({1, 2}, false);
    page.log.clear();

    // On a selected row the selection stays.
    rightPress(rowPoint(2));
    EXPECT_EQ(page.log, QStringList({"right 2 selected"}));
    EXPECT_EQ(table->selectedRowIndexes(), CLXIndexSet({1, 2}));
    EXPECT_EQ(menus.count(), 0); // later, not during the press
    ASSERT_TRUE(waitUntil([&] { return menus.count() == 1; }));

    // On another row it is selected alone before the menu.
    page.log.clear();
    rightPress(rowPoint(6));
    EXPECT_EQ(page.log, QStringList({"right 6", "select [6]", "views"}));
    EXPECT_EQ(menus.count(), 1);
    ASSERT_TRUE(waitUntil([&] { return menus.count() == 2; }));
    EXPECT_EQ(menus.last().first().toPoint(), rowPoint(6));

    // A page that selects the row itself is not overruled or repeated.
    page.selectOnRightPress = true;
    page.log.clear();
    rightPress(rowPoint(8));
    EXPECT_EQ(page.log, QStringList({"right 8", "select [8]", "views"}));
    ASSERT_TRUE(waitUntil([&] { return menus.count() == 3; }));
    EXPECT_EQ(table->selectedRowIndexes(), CLXIndexSet({8}));
}

TEST_F(TableTest, ForbiddenRowsTakeNoClicksAndAreNeverSelected)
{
    fill(10, {2, 4});
    table->setIsForbbien(true);
    ASSERT_TRUE(window.show());
    QSignalSpy menus(table, &QWidget::customContextMenuRequested);
    page.log.clear();

    click(2);
    doubleClick(viewport(), rowPoint(4));
    rightPress(rowPoint(2));
    EXPECT_TRUE(page.log.isEmpty()) << page.log.join(" | ").toStdString();
    EXPECT_TRUE(table->selectedRowIndexes().isEmpty());

    click(3);
    EXPECT_EQ(page.log, QStringList({"single 3", "select [3]", "views"}));

    // Select-all and a drag over the rows pass the forbidden ones by.
    page.log.clear();
    table->setFocus();
    QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(page.log, QStringList({"select [0,1,3,5,6,7,8,9]", "views"}));
    table->selectRowIndexes({1, 2, 3}, false);
    EXPECT_EQ(table->selectedRowIndexes(), CLXIndexSet({1, 3}));

    // Rows the page's list does not cover, or an empty list, refuse every click.
    page.models = page.models.mid(0, 6);
    page.log.clear();
    click(7);
    EXPECT_TRUE(page.log.isEmpty());
    page.models.clear();
    click(1);
    rightPress(rowPoint(1));
    EXPECT_TRUE(page.log.isEmpty());

    // Without the check the page hears every click, but a forbidden row still
    // cannot be selected.
    table->setIsForbbien(false);
    table->selectRowIndexes({}, false);
    page.log.clear();
    click(2);
    EXPECT_EQ(page.log, QStringList({"single 2"}));
    EXPECT_TRUE(table->selectedRowIndexes().isEmpty());
    rightPress(rowPoint(2));
    EXPECT_EQ(page.log.last(), "right 2");
    ASSERT_TRUE(waitUntil([&] { return menus.count() == 1; }));
}

TEST_F(TableTest, CtrlASelectsEveryRowAndNoOtherKeyDoesAnything)
{
    fill(30);
    ASSERT_TRUE(window.show());
    click(4);
    table->setFocus();
    ASSERT_TRUE(waitUntil([&] { return table->hasFocus(); }));
    page.log.clear();

    for (int key : {int(Qt::Key_A), int(Qt::Key_Down), int(Qt::Key_Up), int(Qt::Key_End), int(Qt::Key_Return),
                    int(Qt::Key_F), int(Qt::Key_Space)})
        QTest::keyClick(table, Qt::Key(key));
    QTest::keyClick(table, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(table, Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(page.log.isEmpty()) << page.log.join(" | ").toStdString();
    EXPECT_EQ(table->selectedRowIndexes(), CLXIndexSet({4}));
    EXPECT_EQ(table->currentIndex().row(), 4);

    QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
    CLXIndexSet all;
    for (int i = 0; i < 30; ++i)
        all << i;
    EXPECT_EQ(page.log, QStringList({"select " + rowsText(all), "views"}));
    EXPECT_EQ(table->selectedRowIndexes(), all);
    // Shift does not matter; everything is selected already, so nothing is said.
    page.log.clear();
    QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(page.log.isEmpty());
}

TEST_F(TableTest, VisibleRowsAreReportedWhenTheyChangeOrOnceAfterARefresh)
{
    fill(100);
    ASSERT_TRUE(window.show());
    const CLXRowRange first{0, 10};
    // The first report after the rows appear starts from nothing.
    ASSERT_FALSE(page.ranges.isEmpty());
    EXPECT_EQ(page.ranges.first(), std::make_pair(CLXRowRange{0, 0}, first));
    EXPECT_EQ(table->visibleRows(), first);
    page.ranges.clear();

    table->showVisibleRextPhoto();
    EXPECT_TRUE(page.ranges.isEmpty());
    table->setRefresh(true);
    table->showVisibleRextPhoto();
    EXPECT_EQ(page.ranges, (QList<std::pair<CLXRowRange, CLXRowRange>>{{first, first}}));
    EXPECT_FALSE(table->refresh());
    table->showVisibleRextPhoto();
    EXPECT_EQ(page.ranges.size(), 1);

    // The wheel over the list (through its scroll view) reports the new rows.
    page.ranges.clear();
    wheel(viewport(), rowPoint(2), -1);
    const CLXRowRange scrolled = table->rowsInVisibleRect();
    ASSERT_GT(scrolled.location, 0u);
    EXPECT_EQ(scrolled.length, scrolled.location * 30 % 30 == 0 && table->verticalScrollBar()->value() % 30 == 0
                                   ? 10u
                                   : 11u);
    ASSERT_FALSE(page.ranges.isEmpty());
    EXPECT_EQ(page.ranges.first(), std::make_pair(first, scrolled));
    EXPECT_EQ(page.ranges.last().second, scrolled);

    // So does dragging the scroll bar to the end; a refresh left set survives a change.
    page.ranges.clear();
    table->setRefresh(true);
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
    EXPECT_EQ(page.ranges.size(), 1);
    EXPECT_EQ(page.ranges.last().second, (CLXRowRange{90, 10}));
    EXPECT_TRUE(table->refresh());

    // Fewer rows than the view holds: only those.
    fill(4);
    table->setRefresh(true);
    table->showVisibleRextPhoto();
    EXPECT_EQ(page.ranges.last().second, (CLXRowRange{0, 4}));
    fill(0);
    table->showVisibleRextPhoto();
    EXPECT_EQ(page.ranges.last().second, (CLXRowRange{0, 0}));
}

TEST_F(TableTest, OnlyRowsOnScreenAreAskedForTheirIcons)
{
    // A model that notes which rows were asked for what they show.
    class Watched : public CLXDriveListModel {
    public:
        using CLXDriveListModel::CLXDriveListModel;
        mutable std::set<int> asked;
        QVariant data(const QModelIndex& index, int role) const override
        {
            if (role == Qt::DecorationRole)
                asked.insert(index.row());
            return CLXDriveListModel::data(index, role);
        }
    };
    auto* watched = new Watched(table);
    table->setModel(watched);
    QObject::connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, table,
                     [this] { page.log << "views"; });
    watched->setRows(makeRows(5000));
    watched->finishFilling();
    ASSERT_TRUE(window.show());
    QTest::qWait(0);
    ASSERT_FALSE(watched->asked.empty());
    EXPECT_LE(*watched->asked.rbegin(), 10);

    watched->asked.clear();
    table->verticalScrollBar()->setValue(30 * 2500);
    waitUntil([&] { return !watched->asked.empty(); });
    ASSERT_FALSE(watched->asked.empty());
    EXPECT_GE(*watched->asked.begin(), 2500);
    EXPECT_LE(*watched->asked.rbegin(), 2510);
}

TEST_F(TableTest, HoverFollowsThePointerAndTheRowsThatScrollUnderIt)
{
    fill(100);
    ASSERT_TRUE(window.show());
    const QColor enter = SkinPalette("tableView_enter_color");
    const QColor plain = SkinPalette("mainView_bgColor");
    const QColor selected = SkinPalette("tableView_select_color");
    ASSERT_NE(enter, plain);

    moveTo(viewport(), rowPoint(2));
    ASSERT_NE(table->rowViewAtRow(2), nullptr);
    EXPECT_EQ(table->rowViewAtRow(2)->buttonType(), MouseState::Entered);
    EXPECT_TRUE(near(pixel(viewport(), {380, rowPoint(2).y()}), enter, 2));
    EXPECT_TRUE(near(pixel(viewport(), {380, rowPoint(4).y()}), plain, 2));
    moveTo(viewport(), rowPoint(4));
    EXPECT_EQ(table->rowViewAtRow(2)->buttonType(), MouseState::Exited);
    EXPECT_EQ(table->rowViewAtRow(4)->buttonType(), MouseState::Entered);
    EXPECT_TRUE(near(pixel(viewport(), {380, rowPoint(2).y()}), plain, 2));

    // Selected under the pointer: the selection colour wins.
    click(4);
    EXPECT_TRUE(near(pixel(viewport(), {380, rowPoint(4).y()}), selected, 2));

    // The wheel moves rows under a still pointer: the new one lights up.
    const QPoint still = rowPoint(4);
    const int before = table->rowAtPoint(still);
    wheel(viewport(), still, -1);
    const int now = table->rowAtPoint(still);
    ASSERT_NE(now, before);
    EXPECT_EQ(table->rowViewAtRow(now)->buttonType(), MouseState::Entered);
    if (CLXTableRowView* left = table->rowViewAtRow(before))
        EXPECT_EQ(left->buttonType(), MouseState::Exited);
    for (CLXTableRowView* row : table->rowViews())
        EXPECT_EQ(row->isHovered(), row == table->rowViewAtRow(now));

    // Leaving the list clears the hover.
    moveTo(window.widget(), {390, 290});
    QTest::mouseMove(scroll, {-20, -20});
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(viewport(), &leave);
    for (CLXTableRowView* row : table->rowViews())
        EXPECT_FALSE(row->isHovered());

    // What covered a still pointer goes away (an overlay, a dialog): the row under it
    // lights up without a move.
    table->verticalScrollBar()->setValue(0);
    QWidget cover(window.widget());
    cover.setGeometry(window.widget()->rect());
    cover.show();
    moveTo(&cover, viewport()->mapTo(window.widget(), rowPoint(3)));
    for (CLXTableRowView* row : table->rowViews())
        EXPECT_FALSE(row->isHovered());
    cover.hide();
    QCoreApplication::processEvents();
    ASSERT_NE(table->rowViewAtRow(3), nullptr);
    EXPECT_EQ(table->rowViewAtRow(3)->buttonType(), MouseState::Entered);
}

TEST_F(TableTest, MenusOverTheListsStopRowsLightingUpButNotTransferRows)
{
    Source source;
    table->setViewSource(&source);
    fill(20);
    ASSERT_TRUE(window.show());
    moveTo(viewport(), rowPoint(1));
    ASSERT_TRUE(table->rowViewAtRow(1)->isHovered());

    NotificationCenter::defaultCenter().postNotification("Disable_Enter_State", nullptr, {}, true);
    moveTo(viewport(), rowPoint(3));
    EXPECT_FALSE(table->rowViewAtRow(3)->isHovered());
    EXPECT_FALSE(table->rowViewAtRow(1)->isHovered());
    // The cell itself is still told where the pointer is.
    EXPECT_TRUE(static_cast<HoverCell*>(table->viewAtRow(3))->hovered);
    EXPECT_FALSE(static_cast<HoverCell*>(table->viewAtRow(1))->hovered);

    source.transferRows = true;
    table->setViewSource(nullptr);
    table->setViewSource(&source);
    fill(20);
    moveTo(viewport(), rowPoint(5));
    EXPECT_TRUE(table->rowViewAtRow(5)->isTransferView());
    EXPECT_TRUE(table->rowViewAtRow(5)->isHovered());

    NotificationCenter::defaultCenter().postNotification("Disable_Enter_State", nullptr, {}, false);
    source.transferRows = false;
    fill(20);
    moveTo(viewport(), rowPoint(6));
    EXPECT_TRUE(table->rowViewAtRow(6)->isHovered());

    // Straight from a row to outside the list: the row and its cell (its buttons) let go.
    scroll->setGeometry(0, 0, 400, 150);
    table->layoutRowViews();
    moveTo(viewport(), rowPoint(2));
    ASSERT_TRUE(static_cast<HoverCell*>(table->viewAtRow(2))->hovered);
    moveTo(window.widget(), {200, 250});
    EXPECT_FALSE(table->rowViewAtRow(2)->isHovered());
    EXPECT_FALSE(static_cast<HoverCell*>(table->viewAtRow(2))->hovered);
}

TEST_F(TableTest, CellViewsExistForRowsOnScreenOnlyAndAreHandedOn)
{
    Source source;
    table->setViewSource(&source);
    fill(1000);
    ASSERT_TRUE(window.show());
    table->layoutRowViews();
    EXPECT_EQ(source.made, 10);
    for (int row = 0; row < 10; ++row) {
        auto* cell = dynamic_cast<HoverCell*>(table->viewAtRow(row));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->label->text(), QString("file %1.txt").arg(row));
        EXPECT_EQ(cell->geometry(), QRect(0, row * 30, viewport()->width(), 30));
    }
    EXPECT_EQ(table->viewAtRow(10), nullptr);

    // Scrolling far hands the same cells to the rows that come, filled for them.
    table->verticalScrollBar()->setValue(500 * 30);
    EXPECT_EQ(source.made, 10);
    EXPECT_EQ(table->viewAtRow(0), nullptr);
    auto* cell = dynamic_cast<HoverCell*>(table->viewAtRow(503));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->label->text(), "file 503.txt");
    EXPECT_EQ(table->rowViews().size(), 10);

    // A press on a cell still selects its row.
    page.log.clear();
    QTest::mouseClick(cell->label, Qt::LeftButton, {}, {20, 10});
    EXPECT_EQ(page.log, QStringList({"single 503", "select [503]", "views"}));

    // A change of a shown row refills its cell.
    page.models[503]->setDisplayName("renamed");
    model->rowsChanged(503, 503);
    table->layoutRowViews();
    EXPECT_EQ(cell->label->text(), "renamed");
}

TEST_F(TableTest, ADragShowsTheRowsWithTheCountBadge)
{
    fill(10);
    table->setDragEnabled(true);
    ASSERT_TRUE(window.show());
    table->selectRowIndexes({1, 2}, false);
    table->setSelectedCount(12);

    QPoint hotSpot;
    const QImage picture = table->dragImageForRowsWithIndexes({1, 2}, rowPoint(1), &hotSpot);
    ASSERT_EQ(picture.size(), QSize(340, 2 * 30 - 2));
    EXPECT_EQ(hotSpot, QPoint(rowPoint(1).x() - 52, 15));

    // The badge ends 52 points before the right edge (the cut), centred; beyond it
    // the picture is clear.
    const QSizeF text = DesignFonts::textSize("12", DesignFonts::font("Helvetica Neue Bold", 12));
    const int middle = 30 - 1;
    const QColor badge = SkinPalette("tableView_drag_bgColor");
    EXPECT_EQ(picture.pixelColor(300, middle).alpha(), 0);
    EXPECT_EQ(picture.pixelColor(339, middle).alpha(), 0);
    int left = 288, right = -1;
    for (int x = 287; x > 200; --x) {
        const QColor c = picture.pixelColor(x, middle);
        if (near(c, badge, 30) && c.alpha() > 200) {
            right = std::max(right, x);
            left = x;
        }
    }
    ASSERT_GT(right, 0);
    EXPECT_NEAR(right, 287, 2);
    EXPECT_NEAR(right - left + 1, text.width() + 8, 3);
    // White figures inside the badge.
    bool white = false;
    for (int x = left; x <= right; ++x)
        for (int y = middle - 4; y <= middle + 4; ++y)
            white = white || (picture.pixelColor(x, y).lightness() > 230 && picture.pixelColor(x, y).alpha() > 200);
    EXPECT_TRUE(white);

    // The badge carries the count the page set, not the number of rows.
    table->setSelectedCount(7);
    const QImage seven = table->dragImageForRowsWithIndexes({1, 2}, rowPoint(1));
    int sevenLeft = 288;
    for (int x = 287; x > 200; --x)
        if (near(seven.pixelColor(x, middle), badge, 30) && seven.pixelColor(x, middle).alpha() > 200)
            sevenLeft = x;
    EXPECT_GT(sevenLeft, left);

    // A real drag from a selected row shows that picture.
    table->setSelectedCount(12);
    QTest::mousePress(viewport(), Qt::LeftButton, {}, rowPoint(1));
    QPoint to = rowPoint(1) + QPoint(0, QApplication::startDragDistance() + 20);
    // The first move arms the drag, the next one past the distance starts it.
    for (const QPoint& at : {rowPoint(1) + QPoint(0, 1), to}) {
        QMouseEvent move(QEvent::MouseMove, at, viewport()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(viewport(), &move);
    }
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, to);
    ASSERT_EQ(table->drags, 1);
    EXPECT_EQ(table->dragPicture, picture.convertToFormat(table->dragPicture.format()));
    EXPECT_EQ(table->dragHotSpot, hotSpot);
}

TEST_F(TableTest, TheSelectionIsSharedWithAnotherViewAndStillTellsThePage)
{
    fill(10);
    ASSERT_TRUE(window.show());
    QTableView grid(window.widget());
    grid.setModel(model);
    grid.setSelectionModel(table->selectionModel());
    page.log.clear();
    grid.selectionModel()->select(model->index(6, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(page.log, QStringList({"select [6]", "views"}));
    EXPECT_EQ(table->selectedRowIndexes(), CLXIndexSet({6}));
    table->selectionModel()->clear();
    EXPECT_EQ(page.log.mid(2), QStringList({"select []", "views"}));
    EXPECT_FALSE(table->selectionModel()->hasSelection());
}

TEST(DriveListModel, FillsInChunksAndKeepsTheModelRules)
{
    CLXDriveListModel model;
    ModelCheck check(&model);
    QSignalSpy filled(&model, &CLXDriveListModel::filled);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    const auto rows = makeRows(20000, {5});

    model.setRows(rows);
    EXPECT_EQ(model.rowCount(), CLXDriveListModel::firstChunk);
    EXPECT_TRUE(model.isFilling());
    model.appendRows(makeRows(3));
    ASSERT_TRUE(waitUntil([&] { return filled.count() == 1; }));
    EXPECT_EQ(model.rowCount(), 20003);
    EXPECT_GT(inserted.count(), 1);
    for (int i = 0; i < 20000; i += 997)
        EXPECT_EQ(model.modelAt(i), rows[i]);
    EXPECT_EQ(model.index(19999, 0).data().toString(), "file 19999.txt");
    EXPECT_EQ(model.index(20000, 0).data().toString(), "file 0.txt");
    EXPECT_EQ(model.index(1, CLXDriveListModel::SizeColumn).data().toString(),
              StringHelper::getFileSizeString(2048, 2).trimmed());
    EXPECT_EQ(model.index(5, 0).data(CLXDriveListModel::ModelRole).value<CLXDriveModelPtr>(), rows[5]);
    EXPECT_FALSE(model.flags(model.index(5, 0)) & Qt::ItemIsSelectable);
    EXPECT_TRUE(model.flags(model.index(6, 0)) & Qt::ItemIsSelectable);

    // Setting new rows mid-fill drops the rest of the old ones.
    model.setRows(makeRows(3000));
    model.setRows(makeRows(700));
    ASSERT_TRUE(waitUntil([&] { return !model.isFilling(); }));
    QTest::qWait(0);
    EXPECT_EQ(model.rowCount(), 700);

    auto extra = makeRows(1).first();
    model.insertModel(3, extra);
    EXPECT_EQ(model.rowOf(extra.get()), 3);
    EXPECT_TRUE(model.removeRows(0, 2));
    EXPECT_EQ(model.rowOf(extra.get()), 1);
    EXPECT_FALSE(model.removeRows(600, 200));
    model.setRows({});
    EXPECT_EQ(model.rowCount(), 0);
}
