// The folder tree: children asked for once when a folder opens, the loading wheel
// meanwhile, the triangle's states and clicks, rows and hover like the lists.
#include "ListTestSupport.h"

#include "platform/Bundle.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXFolderTreeController.h"
#include "ui/controls/CLXFolderTreeModel.h"
#include "ui/controls/CLXOutlineCellView.h"
#include "ui/controls/CLXOutlineTriangleView.h"
#include "ui/controls/CLXOutlineView.h"
#include "ui/controls/CLXScrollView.h"
#include "ui/controls/CLXTableRowView.h"

#include <QLabel>

#include <numbers>

using namespace uitest;
using namespace listtest;

namespace {

CLXDriveModelPtr folder(const QString& name)
{
    auto m = std::make_shared<CLXDriveModel>();
    m->setFileName(name);
    m->setIsFolder(true);
    return m;
}

QList<CLXDriveModelPtr> folders(const QString& prefix, int count)
{
    QList<CLXDriveModelPtr> list;
    for (int i = 0; i < count; ++i)
        list << folder(QStringLiteral("%1 %2").arg(prefix).arg(i));
    return list;
}

// The dialog's side: the loads it was asked for, answered when the test says.
struct Loads {
    QList<CLXDriveModelPtr> asked;
    QList<CLXFolderTreeController::ChildrenLoaded> pending;
    CLXFolderTreeController::ChildLoader loader()
    {
        return [this](const CLXDriveModelPtr& f, CLXFolderTreeController::ChildrenLoaded done) {
            asked << f;
            pending << std::move(done);
        };
    }
    void answer(bool ok, const QList<CLXDriveModelPtr>& children)
    {
        ASSERT_FALSE(pending.isEmpty());
        pending.takeFirst()(ok, children);
    }
};

class TreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scroll = new CLXScrollView(window.widget());
        scroll->setGeometry(0, 0, 300, 240);
        tree = new CLXOutlineView;
        scroll->setDocumentView(tree);
        scroll->setListener(tree);
        model = new CLXFolderTreeModel(tree);
        check = std::make_unique<ModelCheck>(model);
        controller = new CLXFolderTreeController(tree, model, loads.loader(), tree);
        roots = folders("root", 3);
        model->setRoots(roots);
        ASSERT_TRUE(window.show());
        tree->layoutRowViews();
    }
    void TearDown() override { check.reset(); }

    CLXOutlineCellView* cell(const CLXDriveModelPtr& m) const
    {
        tree->layoutRowViews();
        return qobject_cast<CLXOutlineCellView*>(tree->viewForIndex(model->indexOf(m.get())));
    }
    void clickTriangle(const CLXDriveModelPtr& m)
    {
        CLXOutlineCellView* c = cell(m);
        ASSERT_NE(c, nullptr);
        QTest::mouseClick(c->triangleView(), Qt::LeftButton);
    }
    bool isExpanded(const CLXDriveModelPtr& m) const { return tree->isExpanded(model->indexOf(m.get())); }

    Window window{{300, 240}};
    CLXScrollView* scroll = nullptr;
    CLXOutlineView* tree = nullptr;
    CLXFolderTreeModel* model = nullptr;
    std::unique_ptr<ModelCheck> check;
    CLXFolderTreeController* controller = nullptr;
    Loads loads;
    QList<CLXDriveModelPtr> roots;
};

} // namespace

TEST_F(TreeTest, AFolderAsksForItsChildrenOnceAndShowsTheWheelMeanwhile)
{
    const auto a = roots[0];
    ASSERT_EQ(a->showType(), 1);
    EXPECT_EQ(cell(a)->triangleView()->showType(), 1);
    EXPECT_EQ(cell(a)->name()->text(), "root 0");

    clickTriangle(a);
    ASSERT_EQ(loads.asked, QList<CLXDriveModelPtr>({a}));
    EXPECT_EQ(a->showType(), 2);
    CLXOutlineTriangleView* triangle = cell(a)->triangleView();
    EXPECT_EQ(triangle->showType(), 2);
    ASSERT_TRUE(triangle->isLoadImageShown());
    const auto* spin = dynamic_cast<const CLXBasicAnimation*>(triangle->loadImageLayer()->animationForKey("rotation"));
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->keyPath, "transform.rotation.z");
    EXPECT_DOUBLE_EQ(spin->toValue.toDouble(), -2 * std::numbers::pi);
    EXPECT_DOUBLE_EQ(spin->duration, 1.5);
    EXPECT_EQ(spin->repeatCount, CLXAnimation::repeatForever);
    EXPECT_FALSE(spin->removedOnCompletion);
    EXPECT_EQ(triangle->loadImageLayer()->frame().size(), QSizeF(Bundle::imageNamed("detail_loading").size()));

    // While it loads, clicks on it and on other folders change nothing.
    clickTriangle(a);
    clickTriangle(roots[1]);
    EXPECT_EQ(loads.asked.size(), 1);
    EXPECT_EQ(roots[1]->showType(), 1);
    EXPECT_FALSE(isExpanded(a));

    const auto children = folders("child", 2);
    loads.answer(true, children);
    EXPECT_EQ(a->showType(), 0);
    EXPECT_TRUE(a->hasLoadchid());
    EXPECT_TRUE(isExpanded(a));
    EXPECT_EQ(model->rowCount(model->indexOf(a.get())), 2);
    EXPECT_EQ(cell(a)->triangleView()->showType(), 0);
    EXPECT_FALSE(cell(a)->triangleView()->isLoadImageShown());
    // The children's rows are indented 12 points and have their own triangles.
    ASSERT_NE(cell(children[1]), nullptr);
    EXPECT_EQ(cell(children[1])->x(), 12);
    EXPECT_EQ(cell(a)->x(), 0);
    EXPECT_EQ(cell(children[1])->triangleView()->showType(), 1);
    EXPECT_EQ(tree->frameOfOutlineCellAtRow(1), QRect());

    // Closing and opening again asks for nothing more.
    clickTriangle(a);
    EXPECT_EQ(a->showType(), 1);
    EXPECT_FALSE(isExpanded(a));
    clickTriangle(a);
    EXPECT_EQ(a->showType(), 0);
    EXPECT_TRUE(isExpanded(a));
    EXPECT_EQ(loads.asked.size(), 1);

    // A child opens the same way, one level deeper.
    clickTriangle(children[0]);
    ASSERT_EQ(loads.asked.size(), 2);
    EXPECT_EQ(loads.asked.last(), children[0]);
    const auto grandchildren = folders("grandchild", 1);
    loads.answer(true, grandchildren);
    ASSERT_NE(cell(grandchildren[0]), nullptr);
    EXPECT_EQ(cell(grandchildren[0])->x(), 24);
}

TEST_F(TreeTest, NoChildrenHideTheTriangleAndAFailedLoadCanBeTriedAgain)
{
    const auto empty = roots[1];
    clickTriangle(empty);
    loads.answer(true, {});
    EXPECT_EQ(empty->showType(), 3);
    EXPECT_EQ(cell(empty)->triangleView()->showType(), 3);
    clickTriangle(empty);
    EXPECT_EQ(loads.asked.size(), 1);

    const auto failing = roots[2];
    clickTriangle(failing);
    loads.answer(false, {});
    EXPECT_EQ(failing->showType(), 0);
    EXPECT_FALSE(failing->hasLoadchid());
    EXPECT_EQ(cell(failing)->triangleView()->showType(), 0);
    clickTriangle(failing);
    EXPECT_EQ(failing->showType(), 1);
    clickTriangle(failing);
    EXPECT_EQ(loads.asked.size(), 3);
    EXPECT_EQ(failing->showType(), 2);

    // An answer that comes after its folder left the tree is dropped.
    model->setRoots(folders("other", 2));
    loads.answer(true, folders("late", 2));
    EXPECT_EQ(controller->loadingModel(), nullptr);
}

TEST_F(TreeTest, RowsAreSelectedByTheirNameNotTheirTriangleAndLightUpUnderThePointer)
{
    CLXOutlineCellView* second = cell(roots[1]);
    QTest::mouseClick(second->triangleView(), Qt::LeftButton);
    loads.answer(true, {});
    EXPECT_FALSE(tree->selectionModel()->hasSelection());
    QTest::mouseClick(second->name(), Qt::LeftButton, {}, {10, 10});
    EXPECT_EQ(tree->selectionModel()->selectedRows(), QModelIndexList({model->indexOf(roots[1].get())}));

    moveTo(tree->viewport(), {150, 28 * 2 + 14});
    const QList<CLXTableRowView*> rows = tree->rowViews();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_FALSE(rows[0]->isHovered());
    EXPECT_FALSE(rows[1]->isHovered());
    EXPECT_TRUE(rows[2]->isHovered());
}

TEST(OutlineCell, TheTriangleReportsClicksUnlessLoadingAndDrawsItsState)
{
    Window window{{200, 40}};
    struct Dialog : QObject, CLXOutlineCellDelegate {
        int calls = 0;
        CLXOutlineCellView* lastCell = nullptr;
        void changeDriveState(const CLXDriveModelPtr&, CLXOutlineCellView* c) override
        {
            ++calls;
            lastCell = c;
        }
    } dialog;
    auto* c = new CLXOutlineCellView(window.widget());
    c->setGeometry(0, 0, 200, 28);
    c->setDelegate(&dialog);
    auto m = folder("Pictures");
    c->setModel(m);
    ASSERT_TRUE(window.show());
    CLXOutlineTriangleView* triangle = c->triangleView();

    // Every state but loading reports, even no-children; a release outside counts.
    for (int state : {1, 0, 3}) {
        triangle->setShowType(state);
        QTest::mouseClick(triangle, Qt::LeftButton);
    }
    QTest::mousePress(triangle, Qt::LeftButton);
    QTest::mouseRelease(triangle, Qt::LeftButton, {}, {150, 20});
    EXPECT_EQ(dialog.calls, 4);
    EXPECT_EQ(dialog.lastCell, c);
    triangle->setShowType(2);
    QTest::mouseClick(triangle, Qt::LeftButton);
    EXPECT_EQ(dialog.calls, 4);

    // The pictures: nothing for no children, two different arrows, the wheel.
    auto look = [&](int state) {
        triangle->setShowType(state);
        return picture(triangle);
    };
    const QImage blank = look(3);
    for (int y = 0; y < blank.height(); ++y)
        for (int x = 0; x < blank.width(); ++x)
            ASSERT_EQ(blank.pixelColor(x, y), QColor(Qt::white));
    const QImage collapsed = look(1), expanded = look(0), loading = look(2);
    EXPECT_NE(collapsed, blank);
    EXPECT_NE(expanded, blank);
    EXPECT_NE(collapsed, expanded);
    EXPECT_NE(loading, blank);
    EXPECT_NE(loading, collapsed);
    EXPECT_TRUE(triangle->isLoadImageShown());
    look(1);
    EXPECT_FALSE(triangle->isLoadImageShown());

    // A new model brings its own state; no delegate makes the triangle inert.
    auto n = folder("Music");
    n->setShowType(0);
    c->setModel(n);
    EXPECT_EQ(triangle->showType(), 0);
    EXPECT_EQ(c->name()->text(), "Music");
    c->setDelegate(nullptr);
    QTest::mouseClick(triangle, Qt::LeftButton);
    EXPECT_EQ(dialog.calls, 4);
}

TEST(FolderTreeModel, KeepsTheModelRulesThroughLoadsAndResets)
{
    CLXFolderTreeModel model;
    ModelCheck check(&model);
    auto roots = folders("r", 3);
    // Children a root already holds belong to the tree; the same model twice does not.
    roots[0]->setChildren(folders("pre", 2) << roots[1]);
    model.setRoots(roots);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.rowCount(model.indexOf(roots[0].get())), 2);
    const auto kids = folders("k", 4);
    model.setChildren(model.indexOf(roots[2].get()), kids);
    EXPECT_EQ(model.parent(model.indexOf(kids[3].get())), model.indexOf(roots[2].get()));
    EXPECT_EQ(model.modelAt(model.index(3, 0, model.indexOf(roots[2].get()))), kids[3]);
    // A folder never holds itself or a model that is elsewhere in the tree.
    model.setChildren(model.indexOf(kids[0].get()), {kids[0], roots[1], kids[1]});
    EXPECT_EQ(model.rowCount(model.indexOf(kids[0].get())), 0);
    model.setChildren(model.indexOf(kids[2].get()), folders("deep", 2));
    const QModelIndex deep = model.index(1, 0, model.indexOf(kids[2].get()));
    EXPECT_EQ(model.data(deep).toString(), "deep 1");
    model.setChildren(model.indexOf(roots[2].get()), folders("again", 1));
    EXPECT_FALSE(model.indexOf(kids[3].get()).isValid());
    // An index kept past its folder's removal names nothing.
    EXPECT_EQ(model.modelAt(deep), nullptr);
    EXPECT_EQ(model.flags(deep), Qt::NoItemFlags);
    EXPECT_EQ(model.rowCount(deep), 0);
    EXPECT_EQ(model.rowCount(model.indexOf(roots[2].get())), 1);
    model.modelChanged(roots[1].get());
    model.setRoots({});
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(FolderTreeModel, ALargeListingGoesInByPartsThroughItsFilterAndStopsWhenNoLongerWanted)
{
    CLXFolderTreeModel model;
    ModelCheck check(&model);
    auto roots = folders("r", 2);
    model.setRoots(roots);
    const int listed = int(CLXFolderTreeModel::kRowsPerPart) * 2 + 500;
    const auto rows = folders("f", listed);
    // Every other row kept, as a copy of its own.
    int firstParts = 0;
    int lastParts = 0;
    model.appendChildrenInParts(
        roots[0], rows,
        [](const CLXDriveModelPtr& row) -> CLXDriveModelPtr {
            if (row->fileName().back().digitValue() % 2)
                return nullptr;
            auto copy = std::make_shared<CLXDriveModel>();
            copy->setFileName(row->fileName());
            return copy;
        },
        [&](bool first, bool done) {
            firstParts += first;
            lastParts += done;
        });
    // The first part goes in at once, the rest on later turns.
    const QModelIndex parent = model.indexOf(roots[0].get());
    EXPECT_EQ(firstParts, 1);
    EXPECT_GT(model.rowCount(parent), 0);
    EXPECT_LE(model.rowCount(parent), CLXFolderTreeModel::kRowsPerPart);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastParts == 1; }, 60000));
    EXPECT_EQ(model.rowCount(parent), listed / 2);
    EXPECT_EQ(model.modelAt(model.index(0, 0, parent))->fileName(), rows[0]->fileName());
    EXPECT_NE(model.modelAt(model.index(0, 0, parent)), rows[0]);

    // Parts stop when the caller no longer wants them, and when the folder goes.
    bool wanted = true;
    int parts = 0;
    model.appendChildrenInParts(roots[1], rows, {}, [&](bool, bool) { ++parts; }, [&] { return wanted; });
    const int firstCount = model.rowCount(model.indexOf(roots[1].get()));
    wanted = false;
    QTest::qWait(50);
    EXPECT_EQ(parts, 1);
    EXPECT_EQ(model.rowCount(model.indexOf(roots[1].get())), firstCount);
    auto gone = folders("gone", 1);
    model.setRoots({gone[0]});
    model.appendChildrenInParts(gone[0], rows, {}, [&](bool, bool) { ++parts; });
    gone.clear();
    model.setRoots({});
    QTest::qWait(50);
    EXPECT_EQ(parts, 2);
}
