// How the main view's pages look after what a user does on them, signed in to the
// emulator's demo account: rows after the view switch, the clouds the share lists
// name, the preview's pictures, the sidebar and search bar when the eye brings the
// results back, the task list and the count line in German.
#include "MainViewFixture.h"

#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "hub/CLXOfflineTaskEntity.h"
#include "ui/controls/CLXBottomPromptView.h"
#include "ui/controls/CLXImageAndColorButton.h"
#include "ui/controls/DesignFonts.h"
#include "core/ProviderDescriptor.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXSelectedButton.h"
#include "ui/controls/CLXToolBarButton.h"
#include "ui/controls/CLXToolBarView.h"
#include "ui/controls/CLXIKimageView.h"
#include "ui/dialogs/CLXPreviewWindowController.h"
#include "ui/folder/CLXFileTableCellView.h"
#include "ui/pages/CLXBlankDraggableCollectionView.h"
#include "ui/pages/CLXSortMenuView.h"
#include "ui/search/CLXSearchParamterChooseView.h"
#include "ui/share/CLXShareRightTableCellView.h"
#include "ui/sidebar/CLXMenuButton.h"
#include "ui/transfers/CLXSyncTransferViewController.h"
#include "ui/transfers/SyncTaskCellViews.h"

#include <QLineEdit>

namespace {

using mainviewtest::MainViewFixture;
using uitest::click;

class MainViewLooksTest : public MainViewFixture {
protected:
    // Dark pixels (text) of the picture inside the widget's rectangle.
    static int ink(const QImage& shot, QWidget* window, QWidget* widget)
    {
        const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
        int dark = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                dark += qGray(shot.pixel(x, y)) < 120 ? 1 : 0;
        return dark;
    }
    // A double click on the tile of the item of that name.
    static void openTile(CLXLowAllCloudViewController* folder, const QString& name)
    {
        int row = -1;
        for (int i = 0; i < folder->dataSourAryM().size(); ++i) {
            if (folder->dataSourAryM().at(i)->fileName() == name)
                row = i;
        }
        ASSERT_GE(row, 0) << name.toStdString();
        CLXBlankDraggableCollectionView* grid = folder->collectionView();
        uitest::doubleClick(grid->viewport(), grid->visualRect(grid->model()->index(row, 0)).center());
    }
    // The size of what the image view draws over its background.
    static QSize drawnPicture(CLXIKimageView* view)
    {
        const QImage shot = view->grab().toImage();
        const QRgb ground = shot.pixel(1, 1);
        QRect drawn;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixel(x, y) != ground)
                    drawn |= QRect(x, y, 1, 1);
        return drawn.size();
    }
};

TEST_F(MainViewLooksTest, RowsShownByTheViewSwitchAreDrawnInFullColour)
{
    CLXLowAllCloudViewController* folder = openCloud("dropbox");
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(folder->content(), CLXBaseViewController::Content::Grid);
    const int rows = int(folder->dataSourAryM().size());
    ASSERT_GE(rows, 3);

    // The view pop-up greys the items while it is open; its list entry switches the view.
    click(folder->toolbarView()->button(CLXToolBarView::Slot::switch_));
    ASSERT_TRUE(folder->isSortMenuOpen());
    click(folder->sortMenuView()->item(int(SortMenuTag::List)));
    ASSERT_FALSE(folder->isSortMenuOpen());
    ASSERT_EQ(folder->content(), CLXBaseViewController::Content::List);
    CLXCustomTableView* table = folder->itemTableView();
    ASSERT_TRUE(waitUntil([&] {
        for (int row = 0; row < rows; ++row) {
            QWidget* cell = table->viewAtRow(row);
            if (!cell || !cell->isVisible())
                return false;
        }
        return true;
    }));
    // The pointer leaves the rows without crossing them.
    QCursor::setPos(window.widget()->mapToGlobal(QPoint(window.widget()->width() - 2, window.widget()->height() - 2)));
    QCoreApplication::processEvents();

    // Each row's name is drawn in the text colour, not faded.
    const QImage shot = uitest::picture(window.widget());
    for (int row = 0; row < rows; ++row) {
        auto* cell = qobject_cast<CLXFileTableCellView*>(table->viewAtRow(row));
        ASSERT_NE(cell, nullptr);
        EXPECT_GT(ink(shot, window.widget(), cell->fileName()), 20) << cell->fileName()->text().toStdString();
    }
}

TEST_F(MainViewLooksTest, BothShareListsNameTheSourceCloudAsTheProviderTableDoes)
{
    click(sidebar()->shareBtn());
    auto* shares = qobject_cast<CLXShareViewController*>(page()->detailContent());
    ASSERT_NE(shares, nullptr);
    ASSERT_TRUE(waitUntil([&] {
        return shares->loadShareEnum() == CLXShareViewController::Loaded
               && shares->loadCollectionShareEnum() == CLXShareViewController::Loaded;
    }));
    // The cloud's name in the table, in the language shown.
    auto tableName = [](const QString& word) {
        const ProviderDescriptor* row = ProviderRegistry::find(word);
        return row ? LocalizedText(row->displayKey) : QString();
    };
    auto shownNames = [&] {
        QStringList names;
        shares->rightTableView()->layoutRowViews();
        for (int row = 0; row < shares->currentList().size(); ++row) {
            CLXShareRightTableCellView* cell = shares->cellAt(row);
            names << (cell ? cell->cloudName()->text() : QStringLiteral("<no row>"));
        }
        return names.join(" | ").toStdString();
    };
    // My shares: the linked drives' names.
    QStringList own;
    for (const auto& item : shares->currentList())
        own << CLXCloudManager::singleton().getBindDrive(item->driveID())->driveName();
    ASSERT_FALSE(own.isEmpty());
    EXPECT_EQ(shownNames(), own.join(" | ").toStdString());

    // Starred shares of other people's clouds: the table's names of their service words.
    click(shares->myCollectionBtn());
    QStringList starred;
    for (const auto& item : shares->currentList())
        starred << tableName(item->shareCollectionSerVice());
    ASSERT_EQ(starred.join(" | ").toStdString(), "Google Drive | OneDrive");
    EXPECT_EQ(shownNames(), starred.join(" | ").toStdString());
}

TEST_F(MainViewLooksTest, EveryPictureOfThePreviewOpensUprightWhateverTheOneBeforeWasTurnedTo)
{
    CLXLowAllCloudViewController* folder = openCloud("dropbox");
    ASSERT_NE(folder, nullptr);
    openTile(folder, "Photos");
    ASSERT_TRUE(waitUntil([&] {
        return !folder->isLoading() && folder->dataSourAryM().size() >= 2
               && folder->dataSourAryM().front()->filePath().startsWith("/Photos/");
    }));
    openTile(folder, "Sunrise.jpg");
    CLXPreviewWindowController* preview = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (preview = folder->preview()) && !preview->isLoading(); }));
    ASSERT_EQ(preview->curEntity()->fileName(), "Sunrise.jpg");
    const QSize sunrise = drawnPicture(preview->imageView());
    ASSERT_GT(sunrise.width(), sunrise.height());

    // Turned a quarter, Sunrise stands on its side.
    click(preview->roteButton());
    const QSize turned = drawnPicture(preview->imageView());
    EXPECT_LT(turned.width(), turned.height());
    // Its full image keeps the turn.
    click(preview->hdButton());
    ASSERT_TRUE(waitUntil([&] { return !preview->isLoading() && preview->curEntity()->isHaveOriginalImage(); }));
    EXPECT_EQ(preview->imageView()->rotationAngle(), -M_PI / 2);

    // The next picture, Meadow (wider than tall), opens upright.
    click(preview->rightButton());
    ASSERT_TRUE(waitUntil([&] { return preview->curEntity()->fileName() == "Meadow.png" && !preview->isLoading(); }));
    EXPECT_EQ(preview->imageView()->rotationAngle(), 0.0);
    const QSize meadow = drawnPicture(preview->imageView());
    EXPECT_GT(meadow.width(), meadow.height()) << meadow.width() << "x" << meadow.height();
    // Closed, it goes (it is modal).
    preview->closeWindow();
    EXPECT_TRUE(waitUntil([&] { return !folder->preview(); }));
}

TEST_F(MainViewLooksTest, TheEyeBringsBackTheResultsWithTheGreyCloudAndTheScopeTheyHad)
{
    CLXDrawOneImageBtn* dropbox = driveButton("dropbox");
    ASSERT_TRUE(openCloud("dropbox"));
    CLXSearchView* bar = page()->searchView();
    // Every cloud: the all-clouds row of the bar's cloud choice.
    click(bar->pullDownBtn());
    click(bar->namePullDownBtn());
    CLXSearchPullDownItem* everyCloud = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (CLXSearchPullDownItem* row : page()->chooseSearchParaterView()->rows()) {
            if (row->isVisible() && row->cloudEntity() && row->cloudEntity()->driveID().isEmpty())
                everyCloud = row;
        }
        return everyCloud != nullptr;
    }));
    click(everyCloud);
    const CLXCloudEntityPtr scope = bar->selectedCloudEntity();
    ASSERT_TRUE(scope && scope->driveID().isEmpty());
    search("Plan");
    ASSERT_GE(results()->dataSourAryM().size(), 2);

    // The grey of the sidebar's cloud, as drawn beside its icon.
    auto disc = [&] { return uitest::pixel(window.widget(), dropbox->mapTo(window.widget(), QPoint(3, dropbox->height() / 2))); };
    const QColor grey = SkinPalette(QStringLiteral("tableView_loseFocus_color"));
    const QColor blue = SkinPalette(QStringLiteral("tableView_select_color"));
    ASSERT_TRUE(dropbox->isGryReClickBtn());
    ASSERT_TRUE(uitest::near(disc(), grey, 2)) << disc().name().toStdString();

    // A click on the grey cloud shows its page, blue, with its own scope.
    click(dropbox);
    ASSERT_NE(page()->detailContent(), static_cast<QWidget*>(results()));
    ASSERT_TRUE(uitest::near(disc(), blue, 2)) << disc().name().toStdString();
    ASSERT_EQ(bar->selectedCloudEntity()->driveID(), drive("dropbox")->driveID());

    // The eye brings the results back as they were: the cloud grey, the scope every cloud.
    click(bar->eyeBtn());
    ASSERT_EQ(page()->detailContent(), static_cast<QWidget*>(results()));
    EXPECT_TRUE(dropbox->isGryReClickBtn());
    EXPECT_TRUE(dropbox->cloudEntity()->isGrayReClick());
    EXPECT_TRUE(uitest::near(disc(), grey, 2)) << disc().name().toStdString();
    EXPECT_TRUE(bar->selectedCloudEntity() == scope);
    EXPECT_TRUE(bar->cloudImage() == scope->image());
    EXPECT_EQ(bar->selectedNameTextFiled()->text().toStdString(), scope->name().toStdString());

    // And once more away and back.
    click(bar->eyeBtn());
    click(bar->eyeBtn());
    EXPECT_TRUE(dropbox->isGryReClickBtn());
    EXPECT_TRUE(bar->selectedCloudEntity() == scope);
}

TEST_F(MainViewLooksTest, InGermanTheTaskListAndTheCountLineShowTheirWholeTextsAndTheServersWords)
{
    CLXLowAllCloudViewController* folder = openCloud("dropbox");
    ASSERT_NE(folder, nullptr);
    // A folder whose count line is long in German.
    openTile(folder, "Photos");
    ASSERT_TRUE(waitUntil([&] {
        return !folder->isLoading() && !folder->dataSourAryM().isEmpty()
               && folder->dataSourAryM().front()->filePath().startsWith("/Photos/");
    }));
    // The language chosen while the program runs.
    chooseLanguage("de", LanguageType::German);
    ASSERT_TRUE(waitUntil([&] { return folder->detailCountTitle()->text().contains("Objekte"); }));

    click(page()->syncButton());
    auto* tasks = qobject_cast<CLXSyncTransferViewController*>(page()->syncTransferList());
    ASSERT_NE(tasks, nullptr);
    ASSERT_TRUE(waitUntil([&] { return tasks->isVisible() && !tasks->isLoadTask(); }));
    click(tasks->syncCompleteBtn);
    ASSERT_TRUE(waitUntil([&] { return !tasks->isLoadcomplete() && tasks->syncCompleteAryM().size() == 3; }));
    QCoreApplication::processEvents();

    // The failure texts come from the server in the language the program asks in.
    QStringList failures;
    for (const auto& task : tasks->syncCompleteAryM()) {
        if (!task->failedText.isEmpty())
            failures << task->failedText;
    }
    EXPECT_EQ(failures.join(" | ").toStdString(),
              "3 Dateien nicht ins Ziel geschrieben. | Zu wenig Speicherplatz auf dem Ziel.");
    for (const auto& task : tasks->syncCompleteAryM()) {
        if (task->failedText.isEmpty())
            continue;
        auto* row = qobject_cast<SyncCompleteCellView*>(tasks->cellFor(2, task.get()));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->timeField->text(), task->failedText);
        EXPECT_LE(StringHelper::calcuTextBounds(task->failedText, row->timeField->font()).width(), row->timeField->width());
    }

    // "Alle löschen" is drawn whole on one line: the ink of its first line spans the title.
    CLXSelectedButton* clear = tasks->deleteBtn;
    ASSERT_EQ(clear->buttonTitle(), QString::fromUtf8("Alle löschen"));
    const QImage title = uitest::picture(clear);
    int left = title.width();
    int right = -1;
    for (int y = 0; y < std::min(title.height(), 16); ++y)
        for (int x = 0; x < title.width(); ++x)
            if (qGray(title.pixel(x, y)) < 160) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    const qreal whole = StringHelper::calcuTextBounds(clear->buttonTitle(), DesignFonts::font("Helvetica Neue", 12)).width();
    EXPECT_GE(right - left + 1, whole - 4) << "ink " << left << ".." << right << " of " << title.width();

    // The folder page's count line ends where the task list begins, its text whole.
    CLXBottomPromptView* bar = folder->detailCountView();
    const int panelLeft = page()->contentBox()->mapTo(window.widget(), QPoint(0, 0)).x();
    EXPECT_LE(bar->mapTo(window.widget(), QPoint(bar->width(), 0)).x(), panelLeft);
    QLabel* line = folder->detailCountTitle();
    const qreal lineWidth = StringHelper::calcuTextBounds(line->text(), line->font()).width();
    EXPECT_LE(lineWidth, line->width()) << line->text().toStdString();
    // As drawn: the ink of the line left of the panel spans the whole text.
    const QImage shot = uitest::picture(window.widget());
    const QRect band(line->mapTo(window.widget(), QPoint(0, 0)), line->size());
    int first = shot.width();
    int last = -1;
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x < std::min(band.right() + 1, panelLeft); ++x)
            if (qGray(shot.pixel(x, y)) < 200) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    EXPECT_GE(last - first + 1, lineWidth - 4) << line->text().toStdString();

    // Closed again, the line has the page's width.
    click(page()->syncButton());
    ASSERT_TRUE(waitUntil([&] { return !page()->contentBox()->isVisible(); }));
    EXPECT_EQ(bar->width(), folder->width());
}

} // namespace
