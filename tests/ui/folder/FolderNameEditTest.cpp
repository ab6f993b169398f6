// Ending an inline rename or new-folder edit in the folder view: the typed name is
// cleaned and checked (empty, unchanged, taken), a press inside the field goes on
// editing and one outside ends it, and one popover warns of forbidden characters.
#include "../UiTestSupport.h"
#include "support/TestWait.h"

#include "core/LocalizedText.h"
#include "hub/CLXDriveDelegate.h"
#include "platform/UserDefaults.h"
#include "providers/CloudServices.h"
#include "ui/controls/InputBroadcast.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXToolBarButton.h"
#include "ui/controls/CLXToolBarView.h"
#include "ui/folder/CLXLowAllCloudViewController.h"
#include "ui/folder/CLXSpecialCharPopover.h"
#include "ui/pages/CLXBlankDraggableCollectionView.h"
#include "ui/pages/CLXFileOperationTables.h"

#include <QApplication>
#include <QLineEdit>

namespace {

using View = CLXLowAllCloudViewController;

// Builds a standalone row model for a file or, with folder set, a folder. A file's display name
// drops the last suffix and keeps it as the extension: "Photo.jpg" gives "Photo" and "jpg". A
// folder keeps its full name and gets the extension "Folder". The model's id is the name itself.
CLXDriveModelPtr row(const QString& name, bool folder = false)
{
    auto m = std::make_shared<CLXDriveModel>();
    m->setItemIDOrPath(name);
    m->setFileName(name);
    m->setDisplayName(folder ? name : QFileInfo(name).completeBaseName());
    m->setExtension(folder ? QStringLiteral("Folder") : QFileInfo(name).suffix());
    m->setIsFolder(folder);
    m->setDriveType(QStringLiteral("box"));
    return m;
}

// Fixture for these tests: one folder view, built for a drive id no manager is registered under,
// filling a 900x600 window. Each test feeds the view its rows directly.
class FolderNameEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The language is set before the view is built so LocalizedText, as compared in the tests,
        // resolves to English; TearDown removes it again.
        UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
        CloudServices::registerAll();
        InputBroadcast::install();
        window.resize(900, 600);
        view = new View(nullptr, QStringLiteral("no-such-drive"), &window);
        view->setGeometry(window.rect());
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override
    {
        // The view is deleted before InputBroadcast is uninstalled, reversing the order SetUp put
        // them in.
        delete view;
        InputBroadcast::uninstall();
        UserDefaults::standard().removeObjectForKey("AppleLanguages");
    }

    // Switches to the given view mode (1 grid, 0 list) and hands the rows over as a folder
    // listing. It waits until every row is in the data source and loading is over. In list mode it
    // also waits until the table has built a widget for row 0.
    void list(int viewMode, const QList<CLXDriveModelPtr>& rows)
    {
        view->showViewMode(viewMode);
        view->loadDriveComplete(DriveResultList::fromRows(CLXDriveModelList(rows.cbegin(), rows.cend())),
                                DriveEvent::FolderListing);
        ASSERT_TRUE(waitUntil([&] { return view->dataSourAryM().size() == rows.size() && !view->isLoading(); }));
        if (viewMode == 0) {
            ASSERT_TRUE(waitUntil([&] { return view->itemTableView()->viewAtRow(0) != nullptr; }));
        }
    }

    // A new rename opens half a second after the last one ended.
    QLineEdit* startRename(const CLXDriveModelPtr& item)
    {
        // Rename is called again on every poll because a rename only opens half a second after the
        // previous one ended. If waitUntil gives up first, the result is nullptr, which the tests
        // assert against.
        const bool opened = waitUntil([&] {
            view->rename(CLXActionSender::forItem(item));
            return view->isRenameing();
        });
        return opened ? view->nameField() : nullptr;
    }

    // Only visible popovers count, so one that is hidden but still exists counts as closed.
    QList<QWidget*> shownPopovers() const
    {
        QList<QWidget*> out;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<CLXSpecialCharPopover*>(w) && w->isVisible())
                out << w;
        }
        return out;
    }

    QWidget window;
    View* view = nullptr;
};

} // namespace

// Cleaning trims the ends, removes forbidden and control characters, then drops trailing dots.
// Inner spaces and a leading dot survive. " . " trims to "." and loses that dot, giving "". "
// .hidden" only loses its space.
TEST(FolderNameCleaning, TypedNamesAreTrimmedAndLoseForbiddenCharactersAndTrailingDots)
{
    const std::vector<std::pair<QString, QString>> cases{
        {"  Trip  ", "Trip"},       {" . ", ""},         {"\tx\t", "x"},        {"in  ner", "in  ner"},
        {"Sun set..", "Sun set"},   {"a:b*c", "abc"},    {"x.y", "x.y"},        {"..", ""},
        {"a?b|c<d>e\"f\\g/h", "abcdefgh"}, {QString("a\nb\rc") + QChar(0) + QChar(7) + "d", "abcd"},
        {" .hidden", ".hidden"},
    };
    for (const auto& [typed, cleaned] : cases)
        EXPECT_EQ(CLXFileOperations::cleanedName(typed), cleaned) << typed.toStdString();
}

// Typed text is cleaned and the old extension added back before it is compared. "Trip" becomes
// "Trip.jpg", which collides with an existing file. "trip" differs only in case and "Docs" only
// matches a folder, so both are sent.
TEST_F(FolderNameEditTest, ARenameIsCheckedOnTheNameThatWillBeSent)
{
    const auto photo = row("Photo.jpg"), trip = row("Trip.jpg"), docs = row("Docs", true);
    list(1, {photo, trip, docs});
    // A sent rename puts this text in the row's display name while it waits for the answer.
    const QString waiting = LocalizedText(QStringLiteral("RenameFile_INGTips"));
    struct Case {
        QString typed;
        bool sent;
    };
    const std::vector<Case> cases{
        {"   ", false},     // blanks
        {" . ", false},     // a dot
        {"Photo", false},   // unchanged
        {"Photo.jpg", false}, // the same name with its extension
        {"Trip", false},    // sent as Trip.jpg, which is taken
        {"Trip.jpg", false},
        {"trip", true},     // only the case differs
        {"Docs", true},     // a folder of that name is another kind
        {"Sea..", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Every case renames the same row, which the end of the loop has returned to idle.
        QLineEdit* field = startRename(photo);
        ASSERT_TRUE(field);
        field->setText(c.typed);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_FALSE(view->isRenameing());
        // Not at once again.
        view->rename(CLXActionSender::forItem(photo));
        EXPECT_FALSE(view->isRenameing());
        // A sent rename shows the waiting text and marks the row busy (forbidden). One that is not
        // sent puts "Photo" back.
        EXPECT_EQ(photo->displayName(), c.sent ? waiting : QStringLiteral("Photo"));
        EXPECT_EQ(photo->isForbiddden(), c.sent);
        // Back to idle for the next case.
        photo->setDisplayName("Photo");
        photo->setIsForbiddden(false);
    }
}

TEST_F(FolderNameEditTest, ASentRenameStaysBusyThroughTheSortPopUpUntilItsAnswer)
{
    const auto photo = row("Photo.jpg"), trip = row("Trip.jpg");
    list(1, {photo, trip});
    QLineEdit* field = startRename(photo);
    ASSERT_TRUE(field);
    field->setText("Sea");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(photo->isForbiddden());

    // The pop-up greys every row while open; closing it frees only the idle rows.
    CLXToolBarButton* viewSwitch = view->toolbarView()->rowButtons().last();
    // Two clicks on the same button open and close the pop-up. While it is open, even the idle row
    // is forbidden.
    auto openAndClose = [&] {
        QTest::mouseClick(viewSwitch, Qt::LeftButton, {}, viewSwitch->rect().center());
        ASSERT_TRUE(view->isSortMenuOpen());
        EXPECT_TRUE(trip->isForbiddden());
        QTest::mouseClick(viewSwitch, Qt::LeftButton, {}, viewSwitch->rect().center());
        ASSERT_FALSE(view->isSortMenuOpen());
    };
    openAndClose();
    EXPECT_TRUE(photo->isForbiddden());
    EXPECT_FALSE(trip->isForbiddden());

    // The answer frees it, and a later pop-up leaves it free.
    view->loadDriveComplete(DriveResultList::fromRows(CLXDriveModelList{photo}), DriveEvent::Rename);
    EXPECT_FALSE(photo->isForbiddden());
    openAndClose();
    EXPECT_FALSE(photo->isForbiddden());
    EXPECT_FALSE(trip->isForbiddden());
}

TEST_F(FolderNameEditTest, APressInsideTheFieldGoesOnEditingAndOneOutsideEndsIt)
{
    // Runs in the grid (1) and then in the list (0), each time with a fresh listing.
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        const auto a = row("a.txt"), b = row("b.txt");
        list(mode, {a, b});
        QLineEdit* field = startRename(a);
        ASSERT_TRUE(field);
        // A press and release inside the field must not count as a press outside it.
        QTest::mousePress(field, Qt::LeftButton, {}, field->rect().center());
        QTest::mouseRelease(field, Qt::LeftButton, {}, field->rect().center());
        EXPECT_TRUE(view->isRenameing());
        field->setText("c");
        QWidget* elsewhere = mode == 1 ? view->collectionView()->viewport() : view->itemTableView()->viewport();
        // A point 5 from the viewport's bottom-right corner, which the two rows do not reach.
        const QPoint far(elsewhere->width() - 5, elsewhere->height() - 5);
        QTest::mousePress(elsewhere, Qt::LeftButton, {}, far);
        QTest::mouseRelease(elsewhere, Qt::LeftButton, {}, far);
        EXPECT_FALSE(view->isRenameing());
        // The edit ends by sending "c", so the row shows the waiting text as if Return had been
        // pressed.
        EXPECT_EQ(a->displayName(), LocalizedText(QStringLiteral("RenameFile_INGTips")));

        // A new folder's edit ends the same way.
        view->createFolder(CLXActionSender::selection());
        // Polled, since the new folder's edit may not open at once.
        ASSERT_TRUE(waitUntil([&] { return view->isCreateFolder(); }));
        QLineEdit* name = view->nameField();
        ASSERT_TRUE(name);
        QTest::mousePress(name, Qt::LeftButton, {}, name->rect().center());
        QTest::mouseRelease(name, Qt::LeftButton, {}, name->rect().center());
        EXPECT_TRUE(view->isCreateFolder());
        QTest::mousePress(elsewhere, Qt::LeftButton, {}, far - QPoint(3, 3));
        QTest::mouseRelease(elsewhere, Qt::LeftButton, {}, far - QPoint(3, 3));
        EXPECT_FALSE(view->isCreateFolder());
    }
}

TEST_F(FolderNameEditTest, TheForbiddenCharacterPopoverShowsWhileTheTypedTextHoldsOne)
{
    for (const int mode : {1, 0}) {
        SCOPED_TRACE(mode == 1 ? "grid" : "list");
        const auto a = row("a.txt");
        list(mode, {a});
        QLineEdit* field = startRename(a);
        ASSERT_TRUE(field);
        field->selectAll();
        // With the text selected, "x" replaces it and "/" is refused: the text stays "x" and the
        // popover appears.
        QTest::keyClicks(field, "x/");
        EXPECT_EQ(field->text(), "x");
        ASSERT_EQ(shownPopovers().size(), 1);
        CLXSpecialCharPopover* popover = view->specialPopover();
        ASSERT_TRUE(popover);
        EXPECT_EQ(popover->field(), field);
        // The popover's top lies at or below the field's bottom edge, both in global coordinates.
        EXPECT_GE(popover->y(), field->mapToGlobal(QPoint(0, field->height())).y());
        // A second forbidden character: still the one popover, and the field keeps the focus.
        QTest::keyClicks(field, ":");
        // The same popover object is reused rather than a second one made.
        EXPECT_EQ(view->specialPopover(), popover);
        EXPECT_EQ(shownPopovers().size(), 1);
        EXPECT_TRUE(field->hasFocus());
        // The next clean text closes it; a forbidden character shows it again.
        QTest::keyClicks(field, "y");
        EXPECT_EQ(field->text(), "xy");
        EXPECT_TRUE(shownPopovers().isEmpty());
        QTest::keyClicks(field, "*");
        EXPECT_EQ(field->text(), "xy");
        EXPECT_EQ(shownPopovers().size(), 1);
        // An emptied field leaves it shown; the edit's end closes it.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        EXPECT_EQ(shownPopovers().size(), 1);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(shownPopovers().isEmpty());
        EXPECT_FALSE(view->isRenameing());
    }
}
