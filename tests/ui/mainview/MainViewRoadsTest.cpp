// The program's main view, main page and pages (the factories main() registers)
// signed in to the emulator's demo account: the New menu and the task list's link on
// the list pages, the cloud each found item lies in (list and grid), and the sidebar
// during a search and on the way to the add-cloud page.

#include "MainViewFixture.h"

#include "CloudAPI/BaseDrive.h"
#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "core/Endpoints.h"
#include "core/LocalizedText.h"
#include "core/TempHelper.h"
#include "emulator/AccountServer.h"
#include "emulator/Demo.h"
#include "emulator/Emulator.h"
#include "emulator/ContentService.h"
#include "emulator/DropboxService.h"
#include "emulator/GoogleDriveService.h"
#include "emulator/Providers.h"
#include "emulator/TreeAdapter.h"
#include "hub/CLXCloudManager.h"
#include "platform/BundleImage.h"
#include "platform/UserDefaults.h"
#include "providers/CloudServices.h"
#include "ui/controls/CLXAddMenuView.h"
#include "ui/controls/CLXArrowButton.h"
#include "ui/controls/CLXCanClickText.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXDrawImageBtn.h"
#include "ui/controls/CLXGridientButton.h"
#include "ui/controls/CLXTableHeaderView.h"
#include "ui/controls/CLXTextLinkButton.h"
#include "ui/controls/InputBroadcast.h"
#include "ui/dialogs/CLXAlertSuperView.h"
#include "ui/dialogs/CLXUploadAlertViewController.h"
#include "ui/folder/CLXFileTableCellView.h"
#include "ui/folder/CLXLowAllCloudViewController.h"
#include "ui/home/CLXHomeCloudViewController.h"
#include "ui/home/CLXHomePageViewController.h"
#include "ui/home/CLXHomeTileCard.h"
#include "ui/mainpage/CLXMainPageViewController.h"
#include "ui/pages/CLXBlankDraggableCollectionView.h"
#include "ui/pages/CLXSortMenuView.h"
#include "ui/search/CLXContentPages.h"
#include "ui/search/CLXLowSearchCloudViewController.h"
#include "ui/search/CLXSearchView.h"
#include "ui/share/CLXShareViewController.h"
#include "ui/shell/CLXMainViewController.h"
#include "ui/sidebar/CLXDrawOneImageBtn.h"
#include "ui/sidebar/CLXMainNavigationView.h"
#include "ui/sidebar/CLXMenuButton.h"
#include "ui/sync/CLXSyncAlertViewController.h"
#include "ui/transfers/CLXSyncTransferViewController.h"

#include <QFile>
#include <QFileDialog>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStackedWidget>
#include <QTemporaryDir>

namespace {

using uitest::click;

// The name the demo gives a provider's linked drive.
QString demoName(const QString& driveType)
{
    for (const auto& kind : fakecloud::providerKinds()) {
        if (QString::fromStdString(kind.serviceWord) == driveType)
            return QString::fromStdString(kind.displayName);
    }
    return {};
}

// Where a tile's item view is drawn, viewport coordinates: its cell as the grid lays
// it out, at the item view's offset.
QRect itemViewOf(CLXBlankDraggableCollectionView* grid, int row)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    return QRect(cell.x() + CLXBlankDraggableCollectionView::itemViewX,
                 cell.y() + CLXBlankDraggableCollectionView::itemViewY, CLXBlankDraggableCollectionView::itemViewWidth,
                 CLXBlankDraggableCollectionView::itemViewHeight);
}

// A cloud's logo as a tile draws it (16 points), on a clear square.
QImage drawnLogo(const QImage& logo)
{
    QImage out(16, 16, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    Bundle::drawImage(painter, QRectF(0, 0, 16, 16), logo);
    painter.end();
    return out;
}

// The share of the logo's opaque pixels that the picture shows with the logo's
// top-left corner at `at`.
double logoMatch(const QImage& picture, QPoint at, const QImage& logo)
{
    int opaque = 0;
    int same = 0;
    for (int y = 0; y < logo.height(); ++y) {
        for (int x = 0; x < logo.width(); ++x) {
            const QColor want = logo.pixelColor(x, y);
            if (want.alpha() < 255)
                continue;
            ++opaque;
            same += uitest::near(picture.pixelColor(at + QPoint(x, y)), want, 24) ? 1 : 0;
        }
    }
    return opaque > 0 ? double(same) / opaque : 0;
}

class MainViewRoadsTest : public mainviewtest::MainViewFixture {
protected:
    // A press of a sidebar button as the pointer makes it (an overflow button is
    // pressed as the more-clouds popover's row does).
    void press(QWidget* button)
    {
        if (button->isVisible())
            click(button);
        else
            sidebar()->switchView(button);
    }
    // The New menu's entry with this tag, chosen.
    void chooseNewEntry(int tag)
    {
        click(page()->addButton());
        ASSERT_TRUE(page()->isOpenMenu());
        for (CLXAddItem* item : page()->addMenu()->findChildren<CLXAddItem*>()) {
            if (item->itemTag() == tag)
                return click(item);
        }
        FAIL() << "no entry " << tag;
    }
    // Answers the open panel of the page with a path.
    void choosePath(const QString& path)
    {
        QFileDialog* panel = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (panel = window.widget()->findChild<QFileDialog*>()) && panel->isVisible(); }));
        // The path typed into the panel's name field, which has the focus.
        auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        panel->setDirectory(QFileInfo(path).path());
        name->setText(path);
        ASSERT_TRUE(waitUntil([&] { return panel->selectedFiles() == QStringList{path}; }))
            << panel->selectedFiles().join(",").toStdString();
        QMetaObject::invokeMethod(panel, "accept");
    }
    bool hostsIdle() const { return hosts[0]->isIdle() && hosts[1]->isIdle(); }
    // The History or Favourites page, shown from its sidebar button.
    CLXLowSearchCloudViewController* showList(CLXMenuButton* button)
    {
        click(button);
        auto* listPage = qobject_cast<CLXContentListPage*>(page()->currentPage());
        return listPage ? listPage->listViewController() : nullptr;
    }
    // The list's entries of a cloud's item, folder or file (by its path, or by its name
    // where the entry carries no path).
    QList<CLXDriveModelPtr> entriesOf(CLXLowSearchCloudViewController* list, const QString& type,
                                      const QString& path) const
    {
        QList<CLXDriveModelPtr> found;
        for (const auto& row : list->dataSourAryM()) {
            if (row->driveID() == drive(type)->driveID()
                && (row->filePath() == path || path.endsWith("/" + row->fileName())))
                found << row;
        }
        return found;
    }
    // A double click on the tile of that folder's entry in the list (read once more from
    // the server when the list does not hold it).
    void openEntry(CLXMenuButton* button, const QString& type, const QString& path)
    {
        CLXLowSearchCloudViewController* list = showList(button);
        ASSERT_NE(list, nullptr);
        auto findHit = [&] {
            const auto entries = entriesOf(list, type, path);
            for (const auto& row : entries) {
                if (row->isFolder())
                    return int(list->dataSourAryM().indexOf(row));
            }
            return -1;
        };
        if (findHit() < 0) {
            list->reload(CLXActionSender{});
            ASSERT_TRUE(waitUntil([&] { return !list->isLoading() && findHit() >= 0; }));
        }
        const int hit = findHit();
        list->showViewMode(1);
        CLXBlankDraggableCollectionView* grid = list->collectionView();
        ASSERT_TRUE(waitUntil([&] { return grid->model()->rowCount() > hit; }));
        grid->scrollTo(grid->model()->index(hit, 0));
        uitest::doubleClick(grid->viewport(), itemViewOf(grid, hit).center());
    }
};

// ---- The New menu and the task list's link

TEST_F(MainViewRoadsTest, OnEveryListPageTheNewMenuAndTheTaskListLinkOpenTheirDialogs)
{
    QTemporaryDir local;
    const QString notes = local.filePath("Notes.txt");
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("buy seeds");
    file.close();

    struct Case {
        const char* name;
        CLXMenuButton* button;
    };
    for (const Case& c : {Case{"history", sidebar()->historyBtn()}, Case{"favourites", sidebar()->starBtn()},
                          Case{"shares", sidebar()->shareBtn()}}) {
        SCOPED_TRACE(c.name);
        press(c.button);
        auto* shown = qobject_cast<CLXBaseViewController*>(page()->currentPage());
        ASSERT_NE(shown, nullptr);
        ASSERT_EQ(page()->detailContent(), static_cast<QWidget*>(shown));

        // Upload files: the open panel, then the upload-target dialog with the file chosen.
        chooseNewEntry(2);
        choosePath(notes);
        CLXUploadAlertViewController* upload = shown->uploadAlertView();
        ASSERT_TRUE(waitUntil([&] { return upload->isOpen(); }));
        EXPECT_EQ(upload->uploadArr(), QStringList{notes});
        EXPECT_FALSE(upload->targetCloudArr().isEmpty());
        click(upload->cancelButton());
        ASSERT_TRUE(waitUntil([&] { return !upload->isOpen() && hostsIdle(); }));

        // New sync task: the sync task editor.
        chooseNewEntry(4);
        auto* editor = shown->findChild<CLXSyncAlertViewController*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(waitUntil([&] { return editor->isOpen(); }));
        click(editor->cancelButton());
        ASSERT_TRUE(waitUntil([&] { return !editor->isOpen() && hostsIdle(); }));

        // The task list's create-a-task link opens the editor too.
        auto* tasks = qobject_cast<CLXSyncTransferViewController*>(page()->syncTransferList());
        ASSERT_NE(tasks, nullptr);
        EXPECT_TRUE(tasks->textView(tasks->noDataSubTextView, LocalizedText("NoData_SyncCreate"), 0));
        ASSERT_TRUE(waitUntil([&] { return editor->isOpen(); }));
        click(editor->cancelButton());
        ASSERT_TRUE(waitUntil([&] { return !editor->isOpen() && hostsIdle(); }));
    }
}

// ---- Which cloud a found item lies in

TEST_F(MainViewRoadsTest, FoundItemsNameTheirCloudInTheSourceColumnAndSortByWhatItShows)
{
    // A drive the user named: its name, not its service word, decides its place
    // (once the drive's account details have come, which name it too).
    const auto box = drive("box");
    ASSERT_TRUE(waitUntil([&] { return box->displayName() != demoName("box"); }));
    box->setDisplayName("Zeta box");
    search("Plan");
    CLXLowSearchCloudViewController* list = results();
    ASSERT_GE(list->dataSourAryM().size(), 2);
    list->sortMenuItemClick(list->sortMenuView()->item(int(SortMenuTag::List)));
    ASSERT_EQ(list->content(), CLXBaseViewController::Content::List);

    // The name each row should show: its linked drive's (the account's name for it, else
    // the linked record's).
    auto expected = [&](const CLXDriveModelPtr& row) {
        for (const auto& d : CLXCloudManager::singleton().driveManager()->driveArray()) {
            if (d->driveID() == row->driveID())
                return d->displayName().isEmpty() ? d->driveName() : d->displayName();
        }
        return QString();
    };
    auto shownNames = [&] {
        QStringList names;
        for (int row = 0; row < list->dataSourAryM().size(); ++row) {
            auto* cell = qobject_cast<CLXFileTableCellView*>(list->itemTableView()->viewAtRow(row));
            if (!cell) {
                list->itemTableView()->scrollTo(list->itemTableView()->model()->index(row, 0));
                QCoreApplication::processEvents();
                cell = qobject_cast<CLXFileTableCellView*>(list->itemTableView()->viewAtRow(row));
            }
            names << (cell ? cell->cloudName()->text() : QString("<no row>"));
        }
        return names;
    };
    QStringList want;
    for (const auto& row : list->dataSourAryM())
        want << expected(row);
    EXPECT_EQ(shownNames(), want);
    EXPECT_GE(QSet<QString>(want.begin(), want.end()).size(), 2);

    // The source column: the logo and the name at 773/972 of the row, no extension.
    auto* first = qobject_cast<CLXFileTableCellView*>(list->itemTableView()->viewAtRow(0));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->sourceView()->isVisible());
    EXPECT_FALSE(first->fileExtension()->isVisible());
    EXPECT_EQ(first->sourceView()->x(), first->width() * 773 / 972);
    EXPECT_FALSE(first->cloudImage()->pixmap().isNull());

    // The source header orders the rows by the names shown, either way.
    CLXArrowButton* source = list->tableViewHeaderView()->extensionArrow();
    ASSERT_EQ(source->objectName(), "source");
    for (int round = 0; round < 2; ++round) {
        click(source);
        QStringList sorted = want;
        std::sort(sorted.begin(), sorted.end());
        if (!source->isAscending())
            std::reverse(sorted.begin(), sorted.end());
        want.clear();
        for (const auto& row : list->dataSourAryM())
            want << expected(row);
        EXPECT_EQ(want, sorted) << round;
        EXPECT_EQ(shownNames(), want) << round;
    }
}

TEST_F(MainViewRoadsTest, FoundTilesCarryTheirCloudsLogoAndFolderTilesDoNot)
{
    search("Plan");
    CLXLowSearchCloudViewController* list = results();
    ASSERT_EQ(list->content(), CLXBaseViewController::Content::Grid);
    CLXBlankDraggableCollectionView* grid = list->collectionView();
    uitest::moveAway(window.widget());
    const QImage tiles = uitest::picture(grid->viewport());
    QSet<QRgb> colours;
    int probed = 0;
    for (int i = 0; i < list->dataSourAryM().size(); ++i) {
        const QRect tile = itemViewOf(grid, i);
        if (!grid->viewport()->rect().contains(tile))
            continue;
        const auto& row = list->dataSourAryM().at(i);
        const QImage logo = drawnLogo(row->cloudImage().isNull() ? TempHelper::getCloudRowImage(row->driveType())
                                                                 : row->cloudImage());
        const QPoint at = CLXBlankDraggableCollectionView::cloudLogoRectIn(tile).topLeft();
        EXPECT_GE(logoMatch(tiles, at, logo), 0.9) << i << " " << row->driveType().toStdString();
        colours << logo.pixelColor(8, 2).rgb();
        ++probed;
    }
    EXPECT_GE(probed, 2);
    // Two clouds' hits look different.
    EXPECT_GE(colours.size(), 2);

    // A cloud's own folder grid has no logo there.
    press(driveButton("dropbox"));
    auto* folder = qobject_cast<CLXLowAllCloudViewController*>(page()->detailContent());
    ASSERT_NE(folder, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !folder->isLoading() && !folder->dataSourAryM().isEmpty(); }));
    const QRect tile = itemViewOf(folder->collectionView(), 0);
    const QImage plain = uitest::picture(folder->collectionView()->viewport());
    EXPECT_LT(logoMatch(plain, CLXBlankDraggableCollectionView::cloudLogoRectIn(tile).topLeft(),
                        drawnLogo(TempHelper::getCloudRowImage("dropbox"))),
              0.2);
}

// ---- The sidebar follows the search and the add-cloud page

TEST_F(MainViewRoadsTest, DuringASearchTheSelectedCloudTurnsGreyAndTakesOneMoreClick)
{
    CLXDrawOneImageBtn* dropbox = driveButton("dropbox");
    ASSERT_NE(dropbox, nullptr);
    press(dropbox);
    ASSERT_TRUE(dropbox->longTimeDown());
    QWidget* dropboxPage = page()->detailContent();
    ASSERT_NE(qobject_cast<CLXLowAllCloudViewController*>(dropboxPage), nullptr);

    // A search: the results take the page; the cloud's button turns grey.
    search("Plan");
    EXPECT_EQ(page()->detailContent(), static_cast<QWidget*>(results()));
    EXPECT_TRUE(dropbox->isGryReClickBtn());
    EXPECT_TRUE(dropbox->cloudEntity()->isGrayReClick());
    EXPECT_TRUE(dropbox->longTimeDown());

    // One more click on it brings its page back over the results.
    press(dropbox);
    EXPECT_EQ(page()->detailContent(), dropboxPage);
    EXPECT_FALSE(dropbox->isGryReClickBtn());
    EXPECT_TRUE(dropbox->longTimeDown());

    // The eye shows the results again; clearing them takes the grey away.
    click(page()->searchView()->eyeBtn());
    ASSERT_EQ(page()->detailContent(), static_cast<QWidget*>(results()));
    page()->searchView()->searchTextFiled()->setText("Garden");
    click(page()->searchView()->searchBtn());
    EXPECT_TRUE(dropbox->isGryReClickBtn());
    ASSERT_TRUE(waitUntil([&] { return page()->searchView()->searchSate() == 2; }));
    page()->clearSearch(nullptr);
    EXPECT_FALSE(dropbox->isGryReClickBtn());
    EXPECT_FALSE(dropbox->cloudEntity()->isGrayReClick());
}

TEST_F(MainViewRoadsTest, OpeningAFoundFolderSelectsItsCloudsButton)
{
    CLXDrawOneImageBtn* dropbox = driveButton("dropbox");
    CLXDrawOneImageBtn* google = driveButton("google");
    ASSERT_TRUE(dropbox && google);
    press(dropbox);
    // Every cloud: the "All Clouds" choice of the bar.
    page()->searchView()->setSelectedCloudEntity(std::make_shared<CLXCloudEntity>());
    search("Garden");
    CLXLowSearchCloudViewController* list = results();
    int hit = -1;
    for (int i = 0; i < list->dataSourAryM().size(); ++i) {
        const auto& row = list->dataSourAryM().at(i);
        if (row->isFolder() && row->driveID() == google->cloudEntity()->driveID())
            hit = i;
    }
    ASSERT_GE(hit, 0);
    CLXBlankDraggableCollectionView* grid = list->collectionView();
    grid->scrollTo(grid->model()->index(hit, 0));
    uitest::doubleClick(grid->viewport(), itemViewOf(grid, hit).center());
    // Google Drive's folder opens after the parent walk: its button is the selected one.
    ASSERT_TRUE(waitUntil([&] { return page()->detailContent() != static_cast<QWidget*>(list); }));
    EXPECT_EQ(page()->detailContent(), page()->getDriveViewDic().value(google->cloudEntity()->driveID()));
    EXPECT_TRUE(google->longTimeDown());
    EXPECT_TRUE(google->cloudEntity()->isClick());
    EXPECT_FALSE(dropbox->longTimeDown());
    EXPECT_FALSE(dropbox->cloudEntity()->isClick());
}

// ---- A folder opened from History or Favourites

TEST_F(MainViewRoadsTest, AFolderOpenedFromHistoryOrFavouritesIsTheOneShownWhereverItsCloudsPageWas)
{
    auto* service = dynamic_cast<fakecloud::DropboxService*>(emulator.provider("dropbox"));
    auto* box = dynamic_cast<fakecloud::TreeAdapter*>(emulator.provider("box"));
    ASSERT_TRUE(service && box);
    // A Dropbox folder two levels down, on both lists besides the demonstration's Documents.
    for (const char* kind : {fakecloud::ContentService::kHistory, fakecloud::ContentService::kFavorite}) {
        const auto garden = service->entryAt("/Projects/Garden");
        ASSERT_TRUE(garden.has_value());
        QJsonObject record = emulator.content().makeRecord(user.email, drive("dropbox")->driveID().toStdString(),
                                                           garden->id, true);
        record.insert("name", "Garden");
        record.insert("path", "/Projects/Garden");
        emulator.content().addEntry(user.email, kind, record);
    }
    QTemporaryDir local;

    CLXLowAllCloudViewController* folder = nullptr;
    // The trail as it shows: the titles of its buttons, left to right.
    auto trail = [&] {
        QList<CLXTextLinkButton*> buttons;
        for (auto* b : folder->topLeftView()->findChildren<CLXTextLinkButton*>(Qt::FindDirectChildrenOnly)) {
            if (b->isVisibleTo(folder->topLeftView()))
                buttons << b;
        }
        std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
        QStringList titles;
        for (auto* b : buttons)
            titles << b->buttonTitle();
        return titles;
    };
    auto names = [&] {
        QStringList shown;
        for (const auto& m : folder->dataSourAryM())
            shown << m->fileName();
        shown.sort();
        return shown;
    };

    // What the service holds at a path: the names in the folder, or whether it is there.
    auto childNames = [&](const QString& type, const std::string& path) {
        QStringList names;
        if (type == "dropbox") {
            for (const auto& entry : service->children(path))
                names << QString::fromStdString(entry.name);
        } else {
            for (const auto& entry : box->children(path))
                names << QString::fromStdString(entry.name);
        }
        names.sort();
        return names;
    };
    auto holds = [&](const QString& type, const std::string& path) {
        return type == "dropbox" ? service->entryAt(path).has_value() : box->entryAt(path).has_value();
    };

    struct Case {
        const char* list;
        const char* cloud;
        QStringList pageAt;  // the folders entered from the root before
        const char* path;    // the folder opened from the list
    };
    const Case cases[] = {
        {"history", "dropbox", {"Photos"}, "/Documents"},
        {"favourites", "dropbox", {"Photos"}, "/Documents"},
        {"history", "dropbox", {"Photos"}, "/Projects/Garden"},
        {"favourites", "dropbox", {"Photos", "Holiday"}, "/Projects/Garden"},
        {"history", "dropbox", {"Photos", "Holiday"}, "/Documents"},
        {"favourites", "dropbox", {"Projects"}, "/Projects/Garden"},
        // Found through the parent walk, which ends below the root.
        {"history", "box", {"Documents"}, "/Photos/Holiday"},
    };
    int uploads = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " " + c.cloud + c.path + " from " + c.pageAt.join("/").toStdString());
        // The cloud's page, from its root down to the folder of the case.
        folder = openCloud(c.cloud);
        ASSERT_NE(folder, nullptr);
        const QString cloudName = drive(c.cloud)->displayName();
        if (folder->doubleclickCount() > 1) {
            folder->pathButtonClick(folder->allPathBtnDic().value(1));
            ASSERT_TRUE(waitUntil([&] { return !folder->isLoading() && trail() == QStringList{cloudName}; }));
        }
        for (const QString& name : c.pageAt) {
            const int depth = folder->doubleclickCount();
            CLXDriveModelPtr entered;
            for (const auto& m : folder->dataSourAryM()) {
                if (m->fileName() == name)
                    entered = m;
            }
            ASSERT_NE(entered, nullptr) << name.toStdString();
            folder->collectionViewDoubleClick(entered);
            ASSERT_TRUE(waitUntil([&] { return folder->doubleclickCount() == depth + 1 && !folder->isLoading(); }));
        }

        // The list, and a double click on the folder's tile.
        const bool favourites = std::string(c.list) == "favourites";
        ASSERT_NO_FATAL_FAILURE(openEntry(favourites ? sidebar()->starBtn() : sidebar()->historyBtn(), c.cloud, c.path));

        // The cloud's page (after the parent walk on Box) lists that folder under its own path.
        ASSERT_TRUE(waitUntil([&] { return page()->detailContent() == static_cast<QWidget*>(folder); }));
        const QStringList levels = QString(c.path).split('/', Qt::SkipEmptyParts);
        const QStringList contents = childNames(c.cloud, c.path);
        ASSERT_FALSE(contents.isEmpty());
        EXPECT_TRUE(waitUntil([&] { return !folder->isLoading() && names() == contents; }))
            << names().join("|").toStdString();
        if (std::string(c.cloud) == "dropbox")
            EXPECT_EQ(folder->currentDriveID().toStdString(), c.path);
        EXPECT_EQ(folder->doubleclickCount(), levels.size() + 1);
        EXPECT_TRUE(waitUntil([&] { return trail() == QStringList{cloudName} + levels; }))
            << trail().join(" > ").toStdString();
        // Its list holds the keyboard (for Edit > Paste), not the search field.
        EXPECT_TRUE(folder->isAncestorOf(QApplication::focusWidget()));

        // An upload goes into it.
        const QString name = QString("up%1.txt").arg(++uploads);
        QFile file(local.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("here");
        file.close();
        folder->addItemsDelay({file.fileName()});
        EXPECT_TRUE(waitUntil([&] { return holds(c.cloud, std::string(c.path) + "/" + name.toStdString()); }));
    }
}

TEST_F(MainViewRoadsTest, AFolderOpenedFromHistoryStaysAFolderThereAfterAnUploadIntoIt)
{
    auto* google = dynamic_cast<fakecloud::GoogleDriveService*>(emulator.provider("google"));
    auto* box = dynamic_cast<fakecloud::TreeAdapter*>(emulator.provider("box"));
    ASSERT_TRUE(google && box);
    auto holds = [&](const QString& type, const std::string& path) {
        return type == "google" ? google->entryAt(path).has_value() : box->entryAt(path).has_value();
    };
    int recorded = 0;
    NotificationObservers watch;
    watch.add(CloudHubNotification::HomePageHistoryReload, [&](const Notification&) { ++recorded; });
    QTemporaryDir local;

    struct Case {
        const char* cloud;
        const char* path;  // two levels down: found through the parent walk
    };
    for (const Case& c : {Case{"google", "/Projects/Garden"}, Case{"box", "/Photos/Holiday"}}) {
        SCOPED_TRACE(std::string(c.cloud) + c.path);
        const QString type = c.cloud;
        const QString name = QString(c.path).section('/', -1);
        ASSERT_NO_FATAL_FAILURE(openEntry(sidebar()->historyBtn(), type, c.path));
        CLXLowAllCloudViewController* folder = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            folder = qobject_cast<CLXLowAllCloudViewController*>(page()->detailContent());
            return folder && folder->doubleclickCount() == 3 && !folder->isLoading();
        }));

        // A file uploaded with the tool bar: the upload records the folder in History.
        const std::string added =
            std::string(fakecloud::AccountServer::kApiPrefix) + "/history/" + drive(type)->driveID().toStdString();
        auto historyAdds = [&] {
            const auto paths = emulator.content().rawPaths();
            return std::count(paths.begin(), paths.end(), added);
        };
        const auto addsBefore = historyAdds();
        const int recordedBefore = recorded;
        const QString file = local.filePath(type + ".txt");
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("into the folder");
        out.close();
        folder->uploadFile();
        ASSERT_NO_FATAL_FAILURE(choosePath(file));
        ASSERT_TRUE(waitUntil([&] { return holds(type, std::string(c.path) + "/" + type.toStdString() + ".txt"); }));
        ASSERT_TRUE(waitUntil([&] { return historyAdds() == addsBefore + 1 && recorded > recordedBefore; }));

        // The hub's list, then the server's: one entry, a folder, that opens.
        for (const char* road : {"the hub's list", "the server's list"}) {
            SCOPED_TRACE(road);
            CLXLowSearchCloudViewController* list = showList(sidebar()->historyBtn());
            ASSERT_NE(list, nullptr);
            if (std::string(road) == "the server's list")
                list->reload(CLXActionSender{});
            ASSERT_TRUE(waitUntil([&] {
                return !list->isLoading() && !CLXCloudManager::singleton().isLoadingHistory()
                       && !entriesOf(list, type, c.path).isEmpty();
            }));
            const auto entries = entriesOf(list, type, c.path);
            ASSERT_EQ(entries.size(), 1);
            EXPECT_TRUE(entries.front()->isFolder());
            EXPECT_EQ(entries.front()->fileTypeEnum(), FileTypeCode(12));
            EXPECT_EQ(entries.front()->fileName(), name);

            ASSERT_NO_FATAL_FAILURE(openEntry(sidebar()->historyBtn(), type, c.path));
            EXPECT_TRUE(waitUntil([&] {
                folder = qobject_cast<CLXLowAllCloudViewController*>(page()->detailContent());
                return folder && folder->doubleclickCount() == 3 && !folder->isLoading()
                       && folder->currentDriveID() == entries.front()->itemIDOrPath();
            }));
        }
    }
}

TEST_F(MainViewRoadsTest, TheAddCloudPageComesThroughTheSidebarsAddEntry)
{
    CLXDrawOneImageBtn* dropbox = driveButton("dropbox");
    ASSERT_NE(dropbox, nullptr);
    QWidget* addCloud = main->cloudViewDic().value(CLXMainViewController::AddCloudPage);
    struct Case {
        const char* road;
        std::function<void()> go;
    };
    const Case cases[] = {
        {"New menu", [&] { chooseNewEntry(5); }},
        {"home add tile",
         [&] {
             auto home = std::make_shared<CLXCloudEntity>();
             home->setCategoryCloudEnum(CloudCategory::Home);
             main->cloudNavigationSwitch(home);
             auto* homePage = qobject_cast<CLXHomePageViewController*>(page()->currentPage());
             ASSERT_NE(homePage, nullptr);
             CLXHomeCloudViewController* clouds = homePage->cloudViewController();
             ASSERT_TRUE(waitUntil([&] {
                 return !clouds->dataAry().isEmpty()
                        && clouds->dataAry().last()->driveID() == CLXHomeCloudViewController::addTileID
                        && clouds->card(int(clouds->dataAry().size()) - 1);
             }));
             QWidget* card = clouds->card(int(clouds->dataAry().size()) - 1);
             QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        press(dropbox);
        ASSERT_TRUE(dropbox->longTimeDown());
        ASSERT_EQ(main->contentBox()->currentWidget(), static_cast<QWidget*>(page()));
        c.go();
        EXPECT_EQ(main->contentBox()->currentWidget(), addCloud);
        EXPECT_TRUE(sidebar()->addBtn()->isClick());
        EXPECT_FALSE(dropbox->longTimeDown());
        // The cloud's button answers again.
        press(dropbox);
        EXPECT_EQ(main->contentBox()->currentWidget(), static_cast<QWidget*>(page()));
        EXPECT_FALSE(sidebar()->addBtn()->isClick());
    }
}

} // namespace
