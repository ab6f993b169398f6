// The folder view's select-all box (on, off and mixed, busy rows left out) and the
// picture a drag of tiles carries (the tiles at a third of their size, with the count).
#include "../UiTestSupport.h"
#include "support/TestWait.h"

#include "hub/CLXDriveDelegate.h"
#include "platform/UserDefaults.h"
#include "providers/CloudServices.h"
#include "ui/controls/CLXCheckButton.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/folder/CLXLowAllCloudViewController.h"
#include "ui/pages/CLXBlankDraggableCollectionView.h"

namespace {

// Builds row i of the listing: its ID or path is the number as text, its name is "file i.txt", and
// it has drive type "box". Only row 0 is a folder, so any other index in a selection means a file
// is selected.
CLXDriveModelPtr row(int i)
{
    auto m = std::make_shared<CLXDriveModel>();
    m->setItemIDOrPath(QString::number(i));
    m->setFileName(QStringLiteral("file %1.txt").arg(i));
    m->setDisplayName(m->fileName());
    m->setIsFolder(i == 0);
    m->setDriveType(QStringLiteral("box"));
    return m;
}

// Counts pixels that are nearly opaque and strongly red. The drag-picture test uses this count to
// measure how much of the picture the badge covers, and where it sits.
int redPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.alpha() > 200 && c.red() > 200 && c.green() < 60 && c.blue() < 60 ? 1 : 0;
        }
    }
    return n;
}

} // namespace

TEST(FolderSelectAll, TheBoxSelectsEveryRowOrNoneAndTheRowsFollow)
{
    UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
    CloudServices::registerAll();
    QWidget window;
    window.resize(900, 600);
    auto* view = new CLXLowAllCloudViewController(nullptr, QStringLiteral("no-such-drive"), &window);
    view->setGeometry(window.rect());
    view->showViewMode(0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QList<CLXDriveModelPtr> rows;
    for (int i = 0; i < 4; ++i)
        rows << row(i);
    view->loadDriveComplete(DriveResultList::fromRows(CLXDriveModelList(rows.cbegin(), rows.cend())),
                            DriveEvent::FolderListing);
    CLXCheckButton* box = view->selectAllBtn();
    ASSERT_TRUE(box->isVisible());
    // Collects the indexes of rows whose model has check state 1, so the models' own flags can be
    // compared with the view's selection.
    auto checked = [&] {
        CLXIndexSet out;
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i]->checkState() == 1)
                out << i;
        }
        return out;
    };
    // One press of the box per step. `boxState` is the box's state after the press: 0 is off, 1 is
    // on and -1 is mixed.
    struct Step {
        const char* name;
        CLXIndexSet before;  // the selection before the press
        bool busyRow3;
        CLXIndexSet after;
        int boxState;
    };
    for (const Step& s : std::vector<Step>{{"off to on", {}, false, {0, 1, 2, 3}, 1},
                                           {"on to off", {0, 1, 2, 3}, false, {}, 0},
                                           {"mixed to on", {1}, false, {0, 1, 2, 3}, 1},
                                           {"a busy row stays out", {}, true, {0, 1, 2}, 1}}) {
        SCOPED_TRACE(s.name);
        // All steps share the same rows, so the busy flag is set again on every step. This clears
        // it after the last step that sets it.
        rows[3]->setIsForbiddden(s.busyRow3);
        view->collectionView()->setSelectionIndexes(s.before);
        // Recomputes the box from the selection just set. For example, {1} is neither empty nor
        // all four rows, so the box reads -1.
        view->changeCheckButtonState();
        EXPECT_EQ(box->state(), s.before.isEmpty() ? 0 : s.before.size() == 4 ? 1 : -1);
        // A press and a release at the centre make one full click on the box.
        QTest::mousePress(box, Qt::LeftButton, {}, box->rect().center());
        QTest::mouseRelease(box, Qt::LeftButton, {}, box->rect().center());
        EXPECT_EQ(view->selectedItems(), s.after);
        EXPECT_EQ(checked(), s.after);
        EXPECT_EQ(box->state(), s.boxState);
        EXPECT_EQ(view->selectCount(), s.after.size());
        EXPECT_EQ(view->itemTableViewcanDrag(), !s.after.isEmpty());
        // True when the selection holds a file. With the busy-row step, {0, 1, 2} holds both the
        // folder and files, so the tool bar gets folder, file and multiple selection all true.
        const bool hasFile = std::any_of(s.after.cbegin(), s.after.cend(), [](int i) { return i != 0; });
        EXPECT_EQ(view->toolBarArr(),
                  CLXLowAllCloudViewController::toolBarEntries("box", s.after.contains(0), hasFile, s.after.size() > 1));
    }
    delete view;
    UserDefaults::standard().removeObjectForKey("AppleLanguages");
}

TEST(FolderDragImage, ATileDragShowsTheTilesSmallWithTheCount)
{
    QImage tiles(600, 336, QImage::Format_ARGB32_Premultiplied);
    tiles.fill(QColor(30, 120, 200));
    // The picture is the tiles at a third of their size: 600 by 336 gives 200 by 112.
    const QImage three = CLXBlankDraggableCollectionView::dragImageWithCount(tiles, 3);
    EXPECT_EQ(three.size(), QSize(200, 112));
    // The tiles' colour fills the picture, the badge sits at its middle.
    EXPECT_EQ(three.pixelColor(5, 5), QColor(30, 120, 200));
    EXPECT_GT(redPixels(three), 100);
    // The badge reaches into the upper right quarter (x 100 to 199, y 0 to 55) and stays out of
    // the lower left one.
    EXPECT_GT(redPixels(three.copy(100, 0, 100, 56)), 50);
    EXPECT_EQ(redPixels(three.copy(0, 56, 100, 56)), 0);
    // More digits, a wider badge; a count wider than the room grows the picture.
    EXPECT_GT(redPixels(CLXBlankDraggableCollectionView::dragImageWithCount(tiles, 1234)), redPixels(three));
    // A third of 60 is 20, so a width above 20 shows that the picture grew to fit six digits.
    const QImage tiny = CLXBlankDraggableCollectionView::dragImageWithCount(tiles.scaled(60, 60), 100000);
    EXPECT_GT(tiny.width(), 20);
    EXPECT_GT(redPixels(tiny), 50);
}
