// The item view of every grid: which click on which grid posts which notification.

#include "ui/UiTestSupport.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "ui/controls/CLXDriveListModel.h"
#include "ui/mainpage/CLXCollectionItemView.h"

#include <QMouseEvent>

namespace {

// A grid of one item view (tile 20..80 in a 100 x 100 item) over two entries.
class StubGrid : public QWidget, public CLXCollectionGrid {
public:
    // Places the item view at 100..200 by 10..110 in grid coordinates, with its tile at 20..80
    // inside it. The tile ignores the mouse, so a press over it is delivered to the item view, and
    // the tile tag property is the only thing that marks it as the tile. Each entry is a drive
    // model whose ID is the loop's string.
    StubGrid(CLXCollectionPrototype kind, QWidget* parent) : QWidget(parent), kind(kind)
    {
        resize(300, 120);
        item = new CLXCollectionItemView(this);
        item->setGeometry(100, 10, 100, 100);
        tile = new QWidget(item);
        tile->setProperty("tag", CLXCollectionItemView::kTileTag);
        tile->setGeometry(20, 20, 60, 60);
        tile->setAttribute(Qt::WA_TransparentForMouseEvents);
        for (const char* id : {"first", "second"}) {
            auto row = std::make_shared<CLXDriveModel>();
            row->setItemIDOrPath(id);
            entries << QVariant::fromValue(row);
        }
    }
    CLXCollectionPrototype collectionItemKind() const override { return kind; }
    QVariantList content() const override { return entries; }
    // Every point inside the item's rectangle maps to index 1 and every other point to -1, so a
    // hit always lands on the second entry. For example, (150, 60) lies in (100, 10, 100, 100) and
    // gives 1, while (50, 60) gives -1.
    int indexAtPoint(const QPointF& point) const override { return item->geometry().contains(point.toPoint()) ? 1 : -1; }
    // Each call appends its list, so a cleared selection shows up as one empty list.
    void setSelectionIndexes(const QList<int>& indexes) override { selections << indexes; }
    void gridMouseDown(QMouseEvent*) override { ++gridDowns; }
    // The release is answered by posting notify_done; the final true argument is passed to the
    // notification centre unchanged.
    void gridMouseUp(QMouseEvent*) override
    {
        NotificationCenter::defaultCenter().postNotification("notify_done", nullptr, {}, true);
    }

    CLXCollectionPrototype kind;
    CLXCollectionItemView* item = nullptr;
    QWidget* tile = nullptr;
    QVariantList entries;
    // Holds one element per setSelectionIndexes call, in call order.
    QList<QList<int>> selections;
    int gridDowns = 0;
};

// A notification reduced to what the table compares, with defaulted equality so gtest can compare
// whole vectors.
struct Posted {
    QString name;
    QString itemID;  // of the object's model; empty without one
    bool operator==(const Posted&) const = default;
};

// Lets gtest print a mismatched entry as name(id) instead of raw bytes.
void PrintTo(const Posted& p, std::ostream* os)
{
    *os << p.name.toStdString() << "(" << p.itemID.toStdString() << ")";
}

// The margin variants press at a point of the item view outside the tile; the others press the
// middle of the tile.
enum class Act { Click, DoubleClick, RightClick, MarginClick, MarginRightClick };

class CollectionItemViewTest : public ::testing::Test {
protected:
    // Builds a fresh window and grid for each gesture, so no state carries over between table
    // rows. It records every notification whose name contains Collection_Event, in the order
    // posted. It also copies the grid's counters into fields, because the grid is a child of the
    // window and is destroyed when run returns.
    std::vector<Posted> run(CLXCollectionPrototype kind, Act act, const QString& secondID = "second")
    {
        uitest::Window window({320, 140});
        auto* grid = new StubGrid(kind, window.widget());
        // Only the second entry is renamed, because indexAtPoint always resolves a hit to index 1.
        grid->entries[1].value<CLXDriveModelPtr>()->setItemIDOrPath(secondID);
        EXPECT_TRUE(window.show());
        std::vector<Posted> posted;
        NotificationObservers observers;
        // Subscribes under an empty name and filters by substring here, so the table catches each
        // Collection_Event variant without naming it up front.
        observers.add(QString(), [&](const Notification& n) {
            if (n.name.contains("Collection_Event")) {
                // A margin gesture can post with no model attached; the entry then has an empty
                // ID.
                const auto row = qvariant_cast<CLXDriveModelPtr>(n.object);
                posted.push_back({n.name, row ? row->itemIDOrPath() : QString()});
            }
        });
        // Both points are in the item view's coordinates. (50, 50) falls inside the tile's 20..80
        // square, and (5, 5) falls in the margin around it.
        const QPoint tile(50, 50), margin(5, 5);
        QWidget* w = grid->item;
        switch (act) {
        case Act::Click: QTest::mouseClick(w, Qt::LeftButton, {}, tile); break;
        case Act::DoubleClick: uitest::doubleClick(w, tile); break;
        case Act::RightClick: QTest::mouseClick(w, Qt::RightButton, {}, tile); break;
        case Act::MarginClick: QTest::mouseClick(w, Qt::LeftButton, {}, margin); break;
        case Act::MarginRightClick: QTest::mouseClick(w, Qt::RightButton, {}, margin); break;
        }
        // Copied before the window is destroyed at the end of the scope.
        lastSelections = grid->selections;
        lastGridDowns = grid->gridDowns;
        return posted;
    }
    QList<QList<int>> lastSelections;
    int lastGridDowns = 0;
};

TEST_F(CollectionItemViewTest, ClicksFollowTheDecisionTable)
{
    using K = CLXCollectionPrototype;
    const QString cloudClick = "Low_Cloud_Click_Collection_Event", cloudRight = "Low_Cloud_Right_Click_Collection_Event";
    const QString searchClick = "Low_Search_Cloud_Click_Collection_Event",
                  searchRight = "Low_Search_Cloud_Right_Click_Collection_Event";
    struct Case {
        K kind;
        Act act;
        QString secondID;
        std::vector<Posted> posted;
    };
    // Notable rows: a right click on the tile posts nothing, while a left or right click in the
    // margin of a Cloud grid posts the right-click event with no model. On a HomeFile grid, the ID
    // moreHistoryID turns a double click into a plain click event and is the only ID that a single
    // click answers. AddCloud posts nothing for either gesture.
    const std::vector<Case> cases{
        {K::Cloud, Act::Click, "second", {{cloudClick, "second"}}},
        {K::SearchCloud, Act::Click, "second", {{searchClick, "second"}}},
        {K::Cloud, Act::RightClick, "second", {}},
        {K::Cloud, Act::MarginRightClick, "second", {{cloudRight, ""}}},
        {K::SearchCloud, Act::MarginRightClick, "second", {{searchRight, ""}}},
        {K::Home, Act::MarginRightClick, "second", {}},
        {K::Cloud, Act::MarginClick, "second", {{cloudRight, ""}}},
        {K::HomeFile, Act::DoubleClick, "second", {{"Home_File_DoubleClick_Collection_Event", "second"}}},
        {K::HomeFile, Act::DoubleClick, "moreHistoryID", {{"Home_File_Click_Collection_Event", "moreHistoryID"}}},
        {K::HomeFile, Act::Click, "second", {}},
        {K::HomeFile, Act::Click, "moreHistoryID", {{"Home_File_Click_Collection_Event", "moreHistoryID"}}},
        {K::Home, Act::Click, "second", {{"Home_Click_Collection_Event", "second"}}},
        {K::AddCloud, Act::Click, "second", {}},
        {K::AddCloud, Act::DoubleClick, "second", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.kind, c.act, c.secondID), c.posted) << int(c.kind) << " " << int(c.act) << " "
                                                            << c.secondID.toStdString();
    }
    // A margin click clears the selection of any grid; a tile click goes to the grid first.
    run(K::Home, Act::MarginClick);
    // One setSelectionIndexes call, carrying an empty list.
    EXPECT_EQ(lastSelections, QList<QList<int>>{{}});
    run(K::Cloud, Act::Click);
    EXPECT_EQ(lastGridDowns, 1);
}

TEST_F(CollectionItemViewTest, AMarginDragStartsTheRubberBandOnlyBeyondTwoPoints)
{
    uitest::Window window({320, 140});
    auto* grid = new StubGrid(CLXCollectionPrototype::Cloud, window.widget());
    ASSERT_TRUE(window.show());
    int rightClicks = 0;
    NotificationObservers observers;
    observers.add("Low_Cloud_Right_Click_Collection_Event", [&](const Notification&) { ++rightClicks; });
    CLXCollectionItemView* item = grid->item;
    // A left press in the margin at (5, 5) starts tracking but does not yet count as done.
    QTest::mousePress(item, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(item->isTracking());
    EXPECT_FALSE(item->done());
    // One point from the press on each axis, which is not far enough to start the rubber band, so
    // the grid sees no mouse down.
    QMouseEvent small(QEvent::MouseMove, QPointF(6, 6), item->mapToGlobal(QPointF(6, 6)), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(item, &small);
    EXPECT_EQ(grid->gridDowns, 0);
    // Four points right of the press, which is beyond the threshold, so the grid receives exactly
    // one mouse down.
    QMouseEvent far(QEvent::MouseMove, QPointF(9, 5), item->mapToGlobal(QPointF(9, 5)), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(item, &far);
    EXPECT_EQ(grid->gridDowns, 1);
    EXPECT_EQ(rightClicks, 3);  // the press and each drag
    // The release ends tracking and marks the gesture done.
    QTest::mouseRelease(item, Qt::LeftButton, {}, QPoint(9, 5));
    EXPECT_TRUE(item->done());
    EXPECT_FALSE(item->isTracking());
}

// Each case pairs a grid kind with the single notification that connectCloud should post. An empty
// name means that kind posts nothing.
TEST_F(CollectionItemViewTest, TheConnectButtonPostsOnCatalogueAndHomeGridsOnly)
{
    using K = CLXCollectionPrototype;
    for (const auto& [kind, name] : std::vector<std::pair<K, QString>>{
             {K::AddCloud, "Click_Collection_Event"}, {K::Home, "Home_Click_Collection_Event"}, {K::Cloud, ""}}) {
        uitest::Window window({320, 140});
        auto* grid = new StubGrid(kind, window.widget());
        // A plain child of the item view is enough to act as the button passed to connectCloud.
        auto* button = new QWidget(grid->item);
        QStringList posted;
        NotificationObservers observers;
        observers.add(QString(), [&](const Notification& n) {
            if (n.name.contains("Collection_Event"))
                posted << n.name;
        });
        grid->item->connectCloud(button);
        EXPECT_EQ(posted, name.isEmpty() ? QStringList{} : QStringList{name});
    }
}

} // namespace
