// The file-list page base, through a small subclass, on a Dropbox drive of the
// emulator: count bar, one selection for list and grid, sorting, thumbnails for
// the rows on screen only (four at once), uploads by drop, banners and star batches.
#include "../UiTestSupport.h"

#include "providers/CloudServices.h"
#include "providers/common/ProviderTestSupport.h"
#include "core/LocalizedText.h"
#include "core/ProviderDescriptor.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "emulator/DropboxService.h"
#include "hub/CLXCloudManager.h"
#include "platform/UserDefaults.h"
#include "ui/controls/CLXAnalysisEntity.h"
#include "ui/controls/CLXAnalysisViewController.h"
#include "ui/controls/CLXArrowButton.h"
#include "ui/controls/CLXBottomPromptView.h"
#include "ui/controls/CLXCheckButton.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXPromptView.h"
#include "ui/controls/CLXTableHeaderView.h"
#include "ui/dialogs/CLXAlertSuperView.h"
#include "ui/pages/CLXBaseViewController.h"
#include "ui/pages/CLXBlankDraggableCollectionView.h"
#include "ui/pages/CLXPageListModel.h"
#include "support/ui/CLXTransferStandIn.h"
#include "support/TestWait.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The subclass a folder view would be, reduced to what it reports.
class TestPage : public CLXBaseViewController {
public:
    // Passing nullptr makes the page a top-level widget, so the fixture can resize and show it;
    // the fixture owns it through a unique_ptr.
    TestPage() : CLXBaseViewController(nullptr) { }
    // Bumped on every changeCheckButtonState call; the selection test only requires a lower bound,
    // so the exact number of calls per selection change stays free.
    int checkButtonChanges = 0;
    // Every item handed to configDetailViewWith, in call order; repeats are kept, so last() is
    // what the detail panel showed most recently.
    QList<CLXDriveModelPtr> detailShown;
    QList<CLXDriveModelPtr> opened;
    int released = 0;
    void changeCheckButtonState() override { ++checkButtonChanges; }
    void configDetailViewWith(const CLXDriveModelPtr& item) override { detailShown << item; }
    void collectionViewDoubleClick(const CLXDriveModelPtr& item) override { opened << item; }
    QList<std::pair<QStringList, qint64>> needAlert;
    QElapsedTimer clock;
    // Each entry pairs the chosen paths with the milliseconds on clock when the alert was asked
    // for; the open-panel test restarts clock just before choosing, so the second value is the
    // delay after the choice.
    void addItemsNeedAlertView(const QStringList& paths) override { needAlert.append({paths, clock.elapsed()}); }
    // A listing becomes the page's rows, as the folder view does it.
    void loadDriveComplete(const QVariantList& list, DriveEvent event) override
    {
        // Only FolderListing events replace the rows; any other event leaves the current data
        // source as it was. reload() in the download-drag test fills the page this way.
        if (event == DriveEvent::FolderListing)
            setDataSourAryM(DriveResultList::rowsOf(list));
    }

protected:
    // Counts the subclass's share of releaseData; the teardown test expects 1 after two
    // releaseData calls, so the base must call it only once.
    void releasePageData() override { ++released; }
};

// The main page as the page sees it.
class Display : public QObject, public CLXPageDisplayDelegate {
public:
    // mutable because loadAnalysisView is const yet hands out a non-const pointer; the page
    // parents its analysis view to this widget, and the upload test checks that parent.
    mutable QWidget container;
    // One entry per showTransferTipViewWithCount call: the item count and whether it was a
    // download. A drop of three items is expected to give {3, false} and a drag-out of two gives
    // {2, true}.
    QList<std::pair<int, bool>> tips;
    QWidget* loadAnalysisView() const override { return &container; }
    void showTransferTipViewWithCount(int count, bool isDownLoad) override { tips.append({count, isDownLoad}); }
};

// The id is "id:" plus the name, so star notifications can name a row by that string. A folder
// gets the extension "Folder" and a file gets its suffix. The sort test orders rows by size, date
// and extension.
CLXDriveModelPtr row(const QString& name, qint64 size, bool folder = false, const QString& date = {})
{
    auto m = std::make_shared<CLXDriveModel>();
    m->setFileName(name);
    m->setDisplayName(name);
    m->setItemIDOrPath(QStringLiteral("id:") + name);
    m->setFileSize(size);
    m->setIsFolder(folder);
    m->setExtension(folder ? QStringLiteral("Folder") : QFileInfo(name).suffix());
    m->setLastModifiedDateString(date);
    return m;
}

// Only direct children of the content box count, so prompt widgets nested deeper inside other
// views are not taken for banners.
QList<CLXPromptView*> banners(const CLXBaseViewController& page)
{
    return page.contentBox()->findChildren<CLXPromptView*>(Qt::FindDirectChildrenOnly);
}

class PageTest : public ProviderTestEnvironment {
protected:
    void SetUp() override
    {
        // The language is set to English before anything is built, because the count-bar and star
        // texts below are compared with English strings.
        ProviderTestEnvironment::SetUp();
        UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
        CloudServices::registerAll();
        dropbox = fakecloud::DropboxService::install(cloud);
        const std::string id = linkDrive("dropbox", "dbx-token");
        fakecloud::AccountServer* server = account.get();
        // The fake service accepts a token only if the account server still holds it for this
        // linked drive; the raw server pointer stays valid while the fixture's account member
        // lives.
        dropbox->setTokenValidator([server, id](const std::string& t) { return server->isProviderTokenValid(id, t); });
        const ProviderDescriptor* descriptor = ProviderRegistry::find(QStringLiteral("dropbox"));
        drive = descriptor->makeDrive();
        // The token gets an expiry an hour ahead, so a test's requests run on the stored token.
        prepare(*drive, id, "dbx-token", QDateTime::currentDateTimeUtc().addSecs(3600));
        drive->setDriveType(QStringLiteral("dropbox"));
        manager = descriptor->makeManager(drive);

        page = std::make_unique<TestPage>();
        // The manager is created from the drive and attached before any data or display delegate
        // is set.
        page->setBaseManager(manager);
        page->setDisplayDelegate(&display);
        page->resize(900, 600);
        CLXTransferStandIn::shared().clear();
        CLXTransferStandIn::shared().setOnHandOff({});
        CLXCloudManager::singleton().setTransferViewController(&CLXTransferStandIn::shared());
    }
    void TearDown() override
    {
        // Teardown runs in reverse: the transfer controller is detached first, and the page goes
        // before the manager and drive it uses. The hub's star array is emptied because the star
        // test writes into that singleton.
        CLXCloudManager::singleton().setTransferViewController(nullptr);
        page.reset();
        manager.reset();
        drive.reset();
        CLXCloudManager::singleton().starAry().clear();
        UserDefaults::standard().removeObjectForKey("AppleLanguages");
        ProviderTestEnvironment::TearDown();
    }
    // Tests assert this result before clicking or checking geometry, since both need a window that
    // is laid out on screen.
    bool showPage()
    {
        page->show();
        return QTest::qWaitForWindowExposed(page.get());
    }

    std::shared_ptr<fakecloud::DropboxService> dropbox;
    std::shared_ptr<BaseDrive> drive;
    std::shared_ptr<CLXBaseManager> manager;
    // display is declared before page, so any page still alive when the fixture is destroyed goes
    // first, while its display delegate pointer is still valid.
    Display display;
    std::unique_ptr<TestPage> page;
};

// ---------------------------------------------------------------- count bar

TEST_F(PageTest, CountBarTextFollowsTheCounts)
{
    // One count-bar case: total items, how many are folders, how many are selected, the size text,
    // and the text expected back.
    struct Case {
        int total, folders, selected;
        QString size;
        QString expected;
    };
    // The file count is total minus folders. A zero part is left out, singular forms are used for
    // 1, and 0 items gives "No items". Once something is selected, only "k of n items selected" is
    // shown. A size of "--" or "" adds nothing. Any other size is put after ", " with its leading
    // blank dropped and followed by " in all". For example, 4 total, 3 folders, 0 selected and "
    // 178B" give "4 items: 3 folders, 1 file, 178B in all".
    const std::vector<Case> cases = {
        {2, 1, 0, "--", "2 items: 1 folder, 1 file"},
        {3, 0, 0, "", "3 items: 3 files"},
        {0, 0, 0, "", "No items"},
        {5, 2, 1, "--", "1 of 5 items selected"},
        {5, 2, 3, "", "3 of 5 items selected"},
        {4, 2, 0, "", "4 items: 2 folders, 2 files"},
        {3, 2, 0, "", "3 items: 2 folders, 1 file"},
        {3, 1, 0, "", "3 items: 1 folder, 2 files"},
        {1, 1, 0, "", "1 item: 1 folder"},
        {2, 2, 0, "", "2 items: 2 folders"},
        // The size texts as the pages make them, with their leading blank.
        {4, 3, 0, StringHelper::getFileSizeString(178, 2), "4 items: 3 folders, 1 file, 178B in all"},
        {1, 0, 0, StringHelper::getFileSizeString(3 * 1024, 2), "1 item: 1 file, 3.00 KB in all"},
    };
    for (const Case& c : cases) {
        // The streamed counts name the failing case in the failure message.
        EXPECT_EQ(CLXBaseViewController::detailCountText(c.total, c.folders, c.selected, c.size), c.expected)
            << c.total << " " << c.folders << " " << c.selected;
    }

    // Shown: the full width, 34 high at the bottom, in the explanation colour.
    page->showDetailCountViewWithTotalCount(2, 1, 0, QStringLiteral(" 3 KB"));
    CLXBottomPromptView* bar = page->detailCountView();
    EXPECT_TRUE(bar->isVisibleTo(page.get()));
    EXPECT_TRUE(bar->isCountView());
    // The page was resized to 900×600 in SetUp, so a 34-high bar at the bottom sits at y = 600 −
    // 34 = 566 and spans the full width.
    EXPECT_EQ(bar->geometry(), QRect(0, 600 - 34, 900, 34));
    EXPECT_EQ(page->detailCountTitle()->text(), "2 items: 1 folder, 1 file, 3 KB in all");
    EXPECT_EQ(page->detailCountTitle()->palette().color(QPalette::WindowText),
              SkinPalette(QStringLiteral("text_explainColor")));
    page->closeDetailCountView();
    // Closing is awaited rather than checked at once, since the bar only has to become hidden at
    // some later point.
    EXPECT_TRUE(waitUntil([&] { return !bar->isVisibleTo(page.get()); }));
}

// ---------------------------------------------------------------- selection

TEST_F(PageTest, ListAndGridShowOneSelection)
{
    // Five rows with sizes 100 to 500, so rows are told apart by index.
    QList<CLXDriveModelPtr> rows;
    for (int i = 0; i < 5; ++i)
        rows << row(QStringLiteral("file %1.txt").arg(i), 100 * (i + 1));
    page->setDataSourAryM(rows);
    ASSERT_TRUE(showPage());
    // The tester checks the list model's contract throughout the test and aborts it on the first
    // breach.
    QAbstractItemModelTester tester(page->listModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    CLXCustomTableView* list = page->itemTableView();
    CLXBlankDraggableCollectionView* grid = page->collectionView();

    // A click on the third row of the list.
    list->layoutRowViews();
    // layoutRowViews (the call just above) creates the row views before the click. y = 2·rowHeight
    // + 20 falls inside row index 2 as long as a row is taller than 20 pixels.
    const QPoint third(100, 2 * CLXBaseViewController::rowHeight + 20);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third);
    // One click in the list is expected to show the same single index in the grid.
    EXPECT_EQ(page->selectedItems(), CLXIndexSet({2}));
    EXPECT_EQ(grid->selectionIndexes(), CLXIndexSet({2}));
    ASSERT_FALSE(page->detailShown.isEmpty());
    EXPECT_EQ(page->detailShown.last(), rows[2]);
    EXPECT_EQ(page->currentModel(), rows[2]);
    // The clicked row's own cell is kept (none is made for it).
    EXPECT_EQ(page->selectedCell(), list->viewAtRow(2));
    // As the checks below show, the select-all state is -1 for some but not all rows selected, 1
    // for all and 0 for none.
    EXPECT_EQ(page->selectAllBtn()->state(), -1);
    EXPECT_TRUE(page->itemTableViewcanDrag());
    EXPECT_EQ(list->selectedCount(), 1);

    // A double click opens the row's item.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, third);
    // The second click of the double click lands on the same row, so the item opened is rows[2].
    ASSERT_FALSE(page->opened.isEmpty());
    EXPECT_EQ(page->opened.last(), rows[2]);

    // Ctrl-A (Command-A) in the list selects every row.
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    // Ctrl-A on the list is seen through the grid, which shows the list's selection.
    EXPECT_EQ(grid->selectionIndexes(), CLXIndexSet({0, 1, 2, 3, 4}));
    EXPECT_EQ(page->selectAllBtn()->state(), 1);

    // Selecting in the grid is selecting in the list.
    page->setCurSelectView(1);
    // With view 1 current, a selection made in the grid is pushed to the list and to each model's
    // checkState; a row left out goes back to 0.
    grid->setSelectionIndexes({0, 1, 2, 3, 4});
    EXPECT_EQ(list->selectedRowIndexes(), CLXIndexSet({0, 1, 2, 3, 4}));
    EXPECT_EQ(page->selectAllBtn()->state(), 1);
    for (const auto& m : rows)
        EXPECT_EQ(m->checkState(), 1);
    grid->setSelectionIndexes({1, 3});
    EXPECT_EQ(list->selectedRowIndexes(), CLXIndexSet({1, 3}));
    EXPECT_EQ(rows[0]->checkState(), 0);
    EXPECT_EQ(rows[1]->checkState(), 1);
    EXPECT_EQ(page->selectedModels(), QList<CLXDriveModelPtr>({rows[1], rows[3]}));

    grid->setSelectionIndexes({});
    // An empty selection sets select-all to 0 and disables dragging from the list.
    EXPECT_EQ(page->selectAllBtn()->state(), 0);
    EXPECT_FALSE(page->itemTableViewcanDrag());
    EXPECT_GE(page->checkButtonChanges, 4);

    // Out-of-range clicks change nothing but still refresh the detail panel.
    const int shown = page->detailShown.size();
    // Index 99 is out of range for five rows. The selection stays empty, but configDetailViewWith
    // is still called, with the page's current model rows[2].
    page->tableViewSingleClick(list, 99);
    EXPECT_EQ(page->detailShown.size(), shown + 1);
    EXPECT_EQ(page->detailShown.last(), rows[2]);
}

// ---------------------------------------------------------------- sorting

TEST_F(PageTest, EachColumnSortsBothWaysAndTheSelectionFollowsItsItems)
{
    // Four rows chosen so each column gives a different order. The names are b.txt, a folder "A
    // folder", c.pdf and a.doc. The sizes are 3072, 0, 200 and 1024. The dates run from Jan 3
    // through Jan 1 and Jan 2 to Dec 31.
    const auto a = row("b.txt", 3072, false, "2024-01-03 10:00");
    const auto b = row("A folder", 0, true, "2024-01-01 10:00");
    const auto c = row("c.pdf", 200, false, "2024-01-02 10:00");
    const auto d = row("a.doc", 1024, false, "2023-12-31 10:00");
    page->setDataSourAryM({a, b, c, d});
    QAbstractItemModelTester tester(page->listModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(showPage());
    // In the order the rows were given (a, b, c, d), index 2 is c.pdf. The second argument is
    // passed as false.
    page->itemTableView()->selectRowIndexes({2}, false); // c.pdf

    CLXTableHeaderView* header = page->tableViewHeaderView();
    struct Case {
        CLXArrowButton* arrow;
        QList<CLXDriveModelPtr> firstClick, secondClick;
    };
    // Traced ascending orders follow. By name, 'A' (65) sorts before 'a' (97), giving A folder,
    // a.doc, b.txt, c.pdf. By date, Dec 31 comes first, then Jan 1, 2 and 3. By size the order is
    // 0, 200, 1024, 3072. By extension, "Folder" precedes "doc", "pdf" and "txt".
    const std::vector<Case> cases = {
        // Plain character order: capitals first; folders are not kept apart.
        {header->nameArrow(), {b, d, a, c}, {c, a, d, b}},
        {header->timeArrow(), {d, b, c, a}, {a, c, b, d}},
        {header->sizeArrow(), {b, c, d, a}, {a, d, c, b}},
        {header->extensionArrow(), {b, d, c, a}, {a, c, d, b}},
    };
    for (const Case& k : cases) {
        const QString column = k.arrow->objectName();
        QTest::mouseClick(k.arrow, Qt::LeftButton);
        // The direction of the first click is read back from the arrow rather than assumed. The
        // second click has to give the reverse order.
        const bool firstAscending = k.arrow->isAscending();
        EXPECT_EQ(page->dataSourAryM(), firstAscending ? k.firstClick : k.secondClick) << column.toStdString();
        // The list model must hold the same models in the same order as the page's data source
        // after each sort.
        EXPECT_EQ(page->listModel()->models(), page->dataSourAryM());
        QTest::mouseClick(k.arrow, Qt::LeftButton);
        EXPECT_EQ(page->dataSourAryM(), firstAscending ? k.secondClick : k.firstClick) << column.toStdString();
        // The selected item stays selected wherever it went.
        EXPECT_EQ(page->selectedModels(), QList<CLXDriveModelPtr>({c})) << column.toStdString();
    }
}

// ---------------------------------------------------------------- thumbnails

// A file whose reader blocks until the test writes to it: how many loads are
// reading at once is then plain to see.
class Gate {
public:
    // The thumbnail file is a named pipe (mode 0600), so a load that opens it for reading blocks
    // until a writer appears and closes.
    explicit Gate(const QString& path) : m_path(path) { ::mkfifo(QFile::encodeName(path).constData(), 0600); }
    // Destruction closes any held writer with no data written, so a reader still blocked sees end
    // of file instead of hanging.
    ~Gate() { release({}); }
    // True when a load is reading the file now (it is then held until release).
    bool hasReader()
    {
        // A non-blocking write-only open of a pipe fails while no reader has it open, so success
        // means a load is reading now. The descriptor is then kept, and the gate counts as read
        // from until release.
        if (m_fd < 0)
            m_fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK);
        return m_fd >= 0;
    }
    void release(const QByteArray& bytes)
    {
        // With no reader there is nothing to hand bytes to; released() stays false.
        if (!hasReader())
            return;
        // Empty bytes only close the pipe, and the reader then sees end of file.
        if (!bytes.isEmpty())
            [[maybe_unused]] auto n = ::write(m_fd, bytes.constData(), size_t(bytes.size()));
        ::close(m_fd);
        // After m_fd is reset, a later hasReader opens the pipe again, so it reports a fresh
        // reader. The scroll-back check uses this to spot a second read.
        m_fd = -1;
        // Set only after a real hand-over, so readers() skips gates already served.
        m_released = true;
    }
    bool released() const { return m_released; }
    QString path() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
    bool m_released = false;
};

TEST_F(PageTest, ThumbnailsLoadForShownRowsOnlyAtMostFourAtOnce)
{
    QTemporaryDir dir;
    // A 300×200 picture encoded as PNG in memory; its bytes are split between the row and the
    // pipe.
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");

    // Rows whose thumbnail the cache holds: the first 32 bytes in the row, the rest in a file.
    constexpr int count = 60;
    // Sixty rows named "photo 00" to "photo 59", each with the first 32 PNG bytes and a pipe path
    // for the rest, so finishing a thumbnail needs a read of its pipe.
    QList<CLXDriveModelPtr> rows;
    std::vector<std::unique_ptr<Gate>> gates;
    for (int i = 0; i < count; ++i) {
        auto m = row(QStringLiteral("photo %1.png").arg(i, 2, 10, QLatin1Char('0')), 5000);
        m->setLoadingImage(2);
        m->setThumbnilData(png.left(32));
        gates.push_back(std::make_unique<Gate>(dir.filePath(QString::number(i))));
        m->setThumbnilPath(gates.back()->path());
        rows << m;
    }
    ASSERT_TRUE(showPage());
    page->setDataSourAryM(rows);
    // The page's load queue runs at most four operations at once.
    EXPECT_EQ(page->queue()->maxConcurrentOperationCount(), 4);

    const CLXRowRange shown = page->itemTableView()->rowsInVisibleRect();
    // More than four rows must be visible, so the batching is really exercised, and some rows must
    // lie below the visible range, so "never read" means something.
    ASSERT_GT(shown.length, 4u);
    ASSERT_LT(shown.location + shown.length, quint64(count));
    // Counts pipes with a load blocked on them and not yet served. hasReader opens the writer end
    // as a side effect, which keeps that reader held.
    auto readers = [&] {
        int n = 0;
        for (int i = 0; i < count; ++i)
            n += !gates[i]->released() && gates[i]->hasReader() ? 1 : 0;
        return n;
    };
    // The shown rows load four at a time; the others are never read.
    quint64 done = 0;
    // Each pass waits for the expected number of readers, checks no more appear within 100 ms,
    // then serves one reader. For 13 visible rows the expected count is 4 for the first ten
    // passes, then 3, 2 and 1.
    while (done < shown.length) {
        const int expected = int(std::min<quint64>(4, shown.length - done));
        ASSERT_TRUE(waitUntil([&] { return readers() >= expected; })) << done;
        EXPECT_FALSE(QTest::qWaitFor([&] { return readers() > expected; }, 100));
        for (int i = 0; i < count; ++i) {
            if (!gates[i]->released() && gates[i]->hasReader()) {
                // Any load that reads must belong to a visible row.
                EXPECT_TRUE(shown.contains(quint64(i))) << i;
                gates[i]->release(png.mid(32));
                ++done;
                break;
            }
        }
    }
    // Served rows finish loading, and their icons are scaled so the longer side is 126. The
    // 300×200 picture becomes 126×84.
    for (quint64 i = shown.location; i < shown.location + shown.length; ++i) {
        ASSERT_TRUE(waitUntil([&] { return rows[int(i)]->isLoad(); })) << i;
        EXPECT_EQ(std::max(rows[int(i)]->iConimage().width(), rows[int(i)]->iConimage().height()), 126);
    }

    // Scrolling on and back: the new rows are asked for, the loaded ones not again.
    QScrollBar* bar = page->itemTableView()->verticalScrollBar();
    // Scrolling to the end brings unloaded rows into view, so new reads must start, and every held
    // reader must be one of the rows now shown.
    bar->setValue(bar->maximum());
    ASSERT_TRUE(waitUntil([&] { return readers() > 0; }));
    const CLXRowRange end = page->itemTableView()->rowsInVisibleRect();
    for (int i = 0; i < count; ++i) {
        if (!gates[i]->released() && gates[i]->hasReader()) {
            EXPECT_TRUE(end.contains(quint64(i))) << i;
        }
    }
    bar->setValue(0);
    // Back at the top, no pipe of an already loaded row may have a reader again. hasReader reopens
    // after release, so a repeat load would show here.
    QCoreApplication::processEvents();
    for (quint64 i = shown.location; i < shown.location + shown.length; ++i)
        EXPECT_FALSE(QFile::exists(gates[int(i)]->path()) && gates[int(i)]->hasReader()) << i;
    // Let every held load finish before the page goes.
    page->queue()->cancelAllOperations();
    // Loads still blocked on pipes would not end on cancel alone. Releasing every gate on each
    // poll lets them finish until the queue is empty.
    ASSERT_TRUE(waitUntil([&] {
            for (auto& gate : gates)
                gate->release(png.mid(32));
            return page->queue()->operationCount() == 0;
        }));
}

// ---------------------------------------------------------------- uploads

TEST_F(PageTest, ADropCountsThenQueuesUploadsTransferListFirst)
{
    QTemporaryDir local;
    // Writes size bytes of 'x' at a relative path, making parent folders first.
    auto write = [&](const QString& rel, int size) {
        QDir().mkpath(QFileInfo(local.filePath(rel)).path());
        QFile f(local.filePath(rel));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(size, 'x'));
    };
    // Countable items are a.txt (1024), b.bin (3072) and the album's three text files (10 + 20 +
    // 30 = 60). That gives 5 items and 4156 bytes, with .DS_Store and the link left out.
    write("a.txt", 1024);
    write("b.bin", 3072);
    write("album/sub/one.txt", 10);
    write("album/sub/two.txt", 20);
    write("album/three.txt", 30);
    write("album/.DS_Store", 5);
    write("secret.txt", 999);
    // A link inside the chosen folder points outside it: neither counted nor uploaded.
    ASSERT_EQ(::symlink(QFile::encodeName(local.filePath("secret.txt")).constData(),
                        QFile::encodeName(local.filePath("album/link.txt")).constData()),
              0);
    // The dropped items are uploaded into /Inbox, the page's current folder.
    dropbox->addFolder("/Inbox");
    page->setCurrentDriveID(QStringLiteral("/Inbox"));
    ASSERT_TRUE(showPage());

    // At the hand-off the manager has not started anything yet.
    QElapsedTimer clock;
    // The sentinels make a hand-off that never came fail both checks: handedAt stays -1, and 99
    // request counts are not 0.
    qint64 countedAt = -1, handedAt = -1;
    size_t uploadRequestsAtHandOff = 99;
    CLXTransferStandIn::shared().setOnHandOff([&](const CLXTransferStandIn::HandOff&) {
        handedAt = clock.elapsed();
        // Counts upload requests the fake cloud has seen at the moment of hand-off.
        uploadRequestsAtHandOff = cloud.requestsTo(".*/dropbox-content/2/files/upload.*").size();
    });

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(local.filePath("a.txt")), QUrl::fromLocalFile(local.filePath("b.bin")),
                  QUrl::fromLocalFile(local.filePath("album"))});
    clock.start();
    // Row and column -1 mean a drop on the page itself, not onto a row.
    ASSERT_TRUE(page->listModel()->canDropMimeData(&data, Qt::CopyAction, -1, -1, {}));
    ASSERT_TRUE(page->listModel()->dropMimeData(&data, Qt::CopyAction, -1, -1, {}));

    // The analysis row shows in the main page's container while the count runs.
    CLXAnalysisViewController* analysis = page->analysisViewController();
    // The analysis view is placed in the widget that the display delegate returns.
    EXPECT_EQ(analysis->parentWidget(), &display.container);
    ASSERT_EQ(analysis->dataAry().size(), 1);
    const auto entity = analysis->dataAry().first();
    EXPECT_EQ(entity->titleName(), LocalizedText("PrepareItems_Analysising"));
    // countedAt ends up as the time of the last change to the prompt text.
    QObject::connect(entity.get(), &CLXAnalysisEntity::promptNameChanged, [&] { countedAt = clock.elapsed(); });
    // The count recurses into album/sub but takes only regular files, so it settles at 5.
    ASSERT_TRUE(waitUntil([&] { return entity->itemCount() == 5; }));
    EXPECT_EQ(entity->totalSize(), 1024 + 3072 + 60);
    EXPECT_EQ(entity->promptName(),
              CLXBaseViewController::analysisPromptText({1024 + 3072 + 60, 5}));
    EXPECT_TRUE(entity->promptName().contains(QStringLiteral("5 items")));

    ASSERT_TRUE(waitUntil([&] { return handedAt >= 0; }));
    // About a second after the count ended (some slack for a busy main thread).
    EXPECT_GE(handedAt - countedAt, 800);
    EXPECT_EQ(uploadRequestsAtHandOff, 0u);
    ASSERT_EQ(CLXTransferStandIn::shared().handOffs().size(), 1);
    const auto& handOff = CLXTransferStandIn::shared().handOffs().first();
    EXPECT_TRUE(handOff.isUpload);
    // The hand-off carries the three dropped top-level items in drop order, with the folder as one
    // folder item rather than its files.
    ASSERT_EQ(handOff.items.size(), 3u);
    QStringList names;
    for (const auto& item : handOff.items) {
        names << item->fileName();
        EXPECT_EQ(item->uploadParent(), "/Inbox");
    }
    EXPECT_EQ(names, QStringList({"a.txt", "b.bin", "album"}));
    EXPECT_TRUE(handOff.items[2]->isFolder());
    // A single upload tip for three items, and the analysis list is emptied and its container
    // hidden.
    EXPECT_EQ(display.tips, (QList<std::pair<int, bool>>{{3, false}}));
    EXPECT_TRUE(analysis->dataAry().isEmpty());
    EXPECT_FALSE(display.container.isVisible());

    // Then the manager uploads exactly what was chosen.
    ASSERT_TRUE(waitUntil([&] { return dropbox->entryAt("/Inbox/album/sub/two.txt").has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return dropbox->entryAt("/Inbox/b.bin").has_value(); }));
    EXPECT_TRUE(waitUntil([&] { return dropbox->entryAt("/Inbox/album/three.txt").has_value(); }));
    EXPECT_EQ(dropbox->fileContent("/Inbox/a.txt").value_or("").size(), 1024u);
    EXPECT_FALSE(dropbox->entryAt("/Inbox/album/link.txt").has_value());
    EXPECT_FALSE(dropbox->entryAt("/Inbox/album/.DS_Store").has_value());
}

TEST_F(PageTest, OpenPanelsHandOverWhatWasChosen)
{
    QTemporaryDir local;
    QDir().mkpath(local.filePath("album"));
    QFile file(local.filePath("album/in.txt"));
    file.open(QIODevice::WriteOnly);
    file.write("12345");
    file.close();
    ASSERT_TRUE(showPage());
    // The panel is a QFileDialog child of the page, left open without blocking, so it is polled
    // for and driven directly.
    auto panel = [&] { return page->findChild<QFileDialog*>(); };
    auto choose = [&](const QString& path) {
        ASSERT_TRUE(waitUntil([&] { return panel() != nullptr; }));
        // choose opens the path's folder, selects the path and accepts through the meta-object. It
        // then waits for the dialog to go away.
        QFileDialog* dialog = panel();
        dialog->setDirectory(QFileInfo(path).path());
        dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept");
        EXPECT_TRUE(waitUntil([&] { return panel() == nullptr; }));
    };

    // Cancelled: nothing starts.
    page->upload();
    // A rejected panel must start no analysis within 300 ms.
    ASSERT_TRUE(waitUntil([&] { return panel() != nullptr; }));
    panel()->reject();
    EXPECT_FALSE(QTest::qWaitFor([&] { return !page->analysisViewController()->dataAry().isEmpty(); }, 300));

    // Files and folders at once: a folder is taken as chosen, not opened.
    page->upload();
    // Choosing the folder from upload()'s panel hands over that folder as one item, with its local
    // path and folder flag.
    choose(local.filePath("album"));
    ASSERT_TRUE(waitUntil([&] { return CLXTransferStandIn::shared().handOffs().size() == 1; }));
    const auto& items = CLXTransferStandIn::shared().handOffs().first().items;
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->localPath(), local.filePath("album"));
    EXPECT_TRUE(items[0]->isFolder());

    // Pages without an open folder: the upload-target dialog's road, 0.3 s later.
    struct Case {
        bool folders;
        QString path;
    };
    // Each need-alert call records through isFolder whether it picks folders or files. The chosen
    // path then reaches addItemsNeedAlertView at least 250 ms after the choice.
    for (const Case& c : {Case{false, local.filePath("album/in.txt")}, Case{true, local.filePath("album")}}) {
        page->needAlert.clear();
        c.folders ? page->uploadFolderNeedAlertView() : page->uploadFileNeedAlertView();
        EXPECT_EQ(page->isFolder(), c.folders);
        page->clock.start();
        choose(c.path);
        ASSERT_TRUE(waitUntil([&] { return !page->needAlert.isEmpty(); })) << c.folders;
        EXPECT_EQ(page->needAlert.first().first, QStringList{c.path});
        EXPECT_GE(page->needAlert.first().second, 250);
    }
}

TEST_F(PageTest, DropsThatAreNoUploadAreRefused)
{
    ASSERT_TRUE(showPage());
    QMimeData ownRows;
    // Data carrying the page's own drag-out type is refused even when it also holds a local file
    // URL.
    ownRows.setData(CLXPageListModel::dragOutType(), "id:x");
    ownRows.setUrls({QUrl::fromLocalFile("/tmp")});
    EXPECT_FALSE(page->listModel()->canDropMimeData(&ownRows, Qt::CopyAction, -1, -1, {}));
    QMimeData remote;
    // A non-file URL is no local upload, so the drop is refused.
    remote.setUrls({QUrl("https://example.com/a.txt")});
    EXPECT_FALSE(page->listModel()->dropMimeData(&remote, Qt::CopyAction, -1, -1, {}));

    // A Google Photos page takes no local files: the tip, and nothing queued.
    auto photoDrive = ProviderRegistry::find(QStringLiteral("dropbox"))->makeDrive();
    // The drive is made from the dropbox descriptor but its type is set to "googlephoto". The page
    // then gets a manager for it, replacing the fixture's.
    photoDrive->setDriveType(QStringLiteral("googlephoto"));
    page->setBaseManager(CLXBaseManager::create(photoDrive));
    QTemporaryDir local;
    QFile f(local.filePath("p.jpg"));
    f.open(QIODevice::WriteOnly);
    f.write("jpeg");
    f.close();
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(local.filePath("p.jpg"))});
    EXPECT_FALSE(page->listModel()->dropMimeData(&files, Qt::CopyAction, -1, -1, {}));
    // The refusal shows one banner with the not-supported text and prompt kind 1, which the banner
    // test also uses for failures. No analysis entry starts.
    ASSERT_EQ(banners(*page).size(), 1);
    EXPECT_EQ(banners(*page).first()->textString(), LocalizedText("CloudNotSupport_Operation"));
    EXPECT_EQ(banners(*page).first()->promptEnum(), 1);
    EXPECT_TRUE(page->analysisViewController()->dataAry().isEmpty());
}

TEST_F(PageTest, DraggingTwoItemsToAFolderDownloadsThemThere)
{
    dropbox->addFolder("/Inbox");
    // Three files with fixed content, so the download check can compare bytes.
    dropbox->addFileWithContent("/Inbox/one.txt", "first file", "2024-03-01T10:00:00Z");
    dropbox->addFileWithContent("/Inbox/two.txt", "second", "2024-03-01T10:00:00Z");
    dropbox->addFileWithContent("/Inbox/three.txt", "third", "2024-03-01T10:00:00Z");
    page->setCurrentDriveID(QStringLiteral("/Inbox"));
    ASSERT_TRUE(showPage());
    page->reload();
    // reload fetches the listing from the fake service, and loadDriveComplete turns it into three
    // rows.
    ASSERT_TRUE(waitUntil([&] { return page->dataSourAryM().size() == 3; }));
    int one = -1, two = -1;
    // The listing order is not assumed: one and two get their row positions. Other names only
    // assign i to itself.
    for (int i = 0; i < 3; ++i) {
        const QString name = page->dataSourAryM()[i]->fileName();
        (name == "one.txt" ? one : name == "two.txt" ? two : i) = i;
    }
    // Only one.txt and two.txt are selected; three.txt must stay behind.
    page->itemTableView()->selectRowIndexes({one, two}, false);

    QTemporaryDir target;
    size_t filesAtHandOff = 99;
    CLXTransferStandIn::shared().setOnHandOff([&](const CLXTransferStandIn::HandOff&) {
        // Counts files already in the target when the transfer is handed off; 0 means the download
        // starts only after the hand-off.
        filesAtHandOff = QDir(target.path()).entryList(QDir::Files).size();
    });
    // A null "indexSet" is passed, and the two items handed off match the selected rows.
    page->dragCollectionViewOrTableViewToMac({{"url", target.path()}, {"indexSet", QVariant()}});
    ASSERT_EQ(CLXTransferStandIn::shared().handOffs().size(), 1);
    const auto& handOff = CLXTransferStandIn::shared().handOffs().first();
    EXPECT_FALSE(handOff.isUpload);
    ASSERT_EQ(handOff.items.size(), 2u);
    for (const auto& item : handOff.items)
        EXPECT_EQ(item->downloadPath(), target.path());
    EXPECT_EQ(filesAtHandOff, 0u);
    // A single tip for two items, marked as a download.
    EXPECT_EQ(display.tips, (QList<std::pair<int, bool>>{{2, true}}));
    auto content = [&](const QString& name) {
        QFile f(QDir(target.path()).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Both files must arrive with their exact content, and the unselected file must not.
    ASSERT_TRUE(waitUntil([&] { return content("one.txt") == "first file" && content("two.txt") == "second"; }));
    EXPECT_FALSE(QFile::exists(QDir(target.path()).filePath("three.txt")));
}

TEST_F(PageTest, AlertsNeedAFreeHost)
{
    // The main window: its content holds the page and one alert host, busy or free.
    QWidget window;
    // The window's content holds the page and a hidden alert host, which is the setup the page
    // looks for when it shows an alert.
    auto* content = new QWidget(&window);
    page->setParent(content);
    auto* host = new CLXAlertSuperView(content);
    host->hide();
    window.resize(1080, 640);
    content->resize(1080, 640);
    auto* busy = new QWidget(host);
    // While the host has a child widget it is busy. The alert returns 0, and a plain alert adds
    // nothing beside that child.
    EXPECT_EQ(page->showAlertText("Delete?", "Sure?", "No", "Yes"), 0);
    page->showAlertText("Title", "Detail", "OK");
    EXPECT_EQ(host->children().size(), 1);
    delete busy;
    // Once the child is deleted the host is free, so the alert is shown in it.
    page->showAlertText("Title", "Detail", "OK");
    EXPECT_TRUE(host->isVisibleTo(&window));
    EXPECT_FALSE(host->findChildren<QWidget*>().isEmpty());
    // The page is unparented before the window is destroyed; otherwise the window would delete a
    // widget that the fixture's unique_ptr also deletes.
    page->setParent(nullptr);
}

// ---------------------------------------------------------------- banners

TEST_F(PageTest, BannersSlideToTheirPlaceAndLeave)
{
    ASSERT_TRUE(showPage());
    // The resting place depends on the content box's height, read after the page is shown.
    const int cbh = page->contentBox()->height();
    struct Case {
        int view;
        int expectedTop; // Qt coordinates of the resting banner
    };
    // View 0 rests with its top at the content box height minus 40 minus 36; view 1 rests 40 from
    // the top.
    for (const Case c : {Case{0, cbh - 40 - 36}, Case{1, 40}}) {
        page->setCurSelectView(c.view);
        page->loadPromtViewTitle(QStringLiteral("Done"), 0);
        ASSERT_EQ(banners(*page).size(), 1);
        CLXPromptView* shot = banners(*page).first();
        ASSERT_TRUE(waitUntil([&] { return shot->y() == c.expectedTop; })) << c.view;
        EXPECT_EQ(shot->width(), 460);
        // Banners are 460 wide and centred in the 900-wide page: (900 − 460) / 2 = 220.
        EXPECT_EQ(shot->x(), (900 - 460) / 2);
        EXPECT_EQ(shot->promptEnum(), 0);
        EXPECT_EQ(shot->fillColor(), SkinPalette(QStringLiteral("prompt_success_bgView_fillColor")));
        // It leaves by itself about 1.5 s later.
        QPointer<CLXPromptView> gone(shot);
        // The QPointer turns null when the banner deletes itself, which marks its leaving.
        EXPECT_TRUE(waitUntil([&] { return gone.isNull(); })) << c.view;
    }

    // A batch banner: waiting, widened by a longer progress text, completed, gone.
    page->setCurSelectView(0);
    // A batch banner starts in the waiting look, kind 2.
    QPointer<CLXPromptView> batch = page->loadDeletePromtViewTitle(QStringLiteral("Deleting"));
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->promptEnum(), 2);
    EXPECT_EQ(batch->fillColor(), SkinPalette(QStringLiteral("prompt_wait_bgView_fillColor")));
    const QString longText(120, QLatin1Char('W'));
    // The width computed for 120 'W' characters is above the default 460, so the banner must grow
    // and stay centred at (900 − wide) / 2.
    const int wide = CLXBaseViewController::promptWidthForText(longText);
    ASSERT_GT(wide, 460);
    page->showDeleteCompleteStr(longText, false, batch);
    EXPECT_EQ(batch->width(), wide);
    EXPECT_EQ(batch->x(), (900 - wide) / 2);
    EXPECT_EQ(batch->promptEnum(), 2);
    EXPECT_EQ(batch->fillColor(), SkinPalette(QStringLiteral("prompt_success_bgView_fillColor")));
    // With true, the banner switches to kind 0. Its width stays at the wider value even though the
    // text is short.
    page->showDeleteCompleteStr(QStringLiteral("short"), true, batch);
    EXPECT_EQ(batch->width(), wide); // never shrinks
    EXPECT_EQ(batch->promptEnum(), 0);
    EXPECT_TRUE(waitUntil([&] { return batch.isNull(); }));

    // A failed batch: the failure look, then gone.
    QPointer<CLXPromptView> failed = page->loadDeletePromtViewTitle(QStringLiteral("Deleting"));
    // A failed batch switches to kind 1 with the failure fill, then removes itself.
    page->showDeleteFailedStr(QStringLiteral("Failed"), failed);
    EXPECT_EQ(failed->promptEnum(), 1);
    EXPECT_EQ(failed->fillColor(), SkinPalette(QStringLiteral("prompt_fail_bgView_fillColor")));
    EXPECT_TRUE(waitUntil([&] { return failed.isNull(); }));
}

// ---------------------------------------------------------------- star batches

TEST_F(PageTest, StarBatchesCountSuccessesAndFailures)
{
    ASSERT_TRUE(showPage());
    const QList<CLXDriveModelPtr> rows = {row("x.txt", 1), row("y.txt", 2), row("z.txt", 3)};
    page->setDataSourAryM(rows);
    // The batch key joins each row's id followed by the suffix, e.g.
    // "id:x.txt_starid:y.txt_starid:z.txt_star". The entry holds the prompt model and the rows.
    auto startBatch = [&](const QString& suffix) {
        QString key;
        for (const auto& m : rows)
            key += m->itemIDOrPath() + suffix;
        auto model = std::make_shared<CLXBatchPromptModel>();
        model->totalCount = int(rows.size());
        model->promptView = page->loadDeletePromtViewTitle(QStringLiteral("Working"));
        page->promptDic().insert(key, CLXBatchEntry{model, rows, 0, {}});
        return std::make_pair(key, model);
    };
    NotificationCenter& nc = NotificationCenter::defaultCenter();

    // Star: success, failure, success.
    auto [starKey, star] = startBatch(QStringLiteral("_star"));
    // Success notices name the row by "path_id" and carry a history id in "id"; error notices use
    // "itemIDOrPath".
    nc.postNotification(CloudHubNotification::AddStarSuccessed, nullptr,
                        {{"path_id", rows[0]->itemIDOrPath()}, {"id", "h-0"}});
    // One of three done: "Starred 1 of 3 items" in the waiting look, and only the starred row gets
    // the mark and history id.
    EXPECT_EQ(star->promptView->textString(), "Starred 1 of 3 items");
    EXPECT_EQ(star->promptView->promptEnum(), 2);
    EXPECT_TRUE(rows[0]->isStar());
    EXPECT_EQ(rows[0]->historyID(), "h-0");
    EXPECT_FALSE(rows[1]->isStar());
    nc.postNotification(CloudHubNotification::AddStarErrored, nullptr, {{"itemIDOrPath", rows[1]->itemIDOrPath()}});
    // A failure raises failCount but leaves the success text as it was.
    EXPECT_EQ(star->promptView->textString(), "Starred 1 of 3 items");
    EXPECT_EQ(star->failCount, 1);
    nc.postNotification(CloudHubNotification::AddStarSuccessed, nullptr,
                        {{"path_id", rows[2]->itemIDOrPath()}, {"id", "h-2"}});
    EXPECT_EQ(star->promptView->textString(), "Starred 2 of 3 items");
    // The third result completes the batch (2 successes + 1 failure = 3), so the text reads 2 of 3
    // and the look turns to kind 0.
    EXPECT_EQ(star->promptView->promptEnum(), 0);
    EXPECT_TRUE(rows[2]->isStar());
    // The batch stays registered 1.5 s, so the same star does not start again meanwhile.
    EXPECT_TRUE(page->promptDic().contains(starKey));
    // The key is still present right after completion and goes away later.
    EXPECT_TRUE(waitUntil([&] { return !page->promptDic().contains(starKey); }));

    // A result of no running batch changes nothing.
    nc.postNotification(CloudHubNotification::AddStarSuccessed, nullptr, {{"path_id", "id:elsewhere"}, {"id", "h-9"}});
    // A success for a path no batch holds is ignored, and the dictionary stays empty.
    EXPECT_TRUE(page->promptDic().isEmpty());

    // Unstar where every item fails: the failure look and text.
    auto [unstarKey, unstar] = startBatch(QStringLiteral("_cancelStar"));
    // Three failures out of three give the failure text and kind 1, and the batch is dropped
    // later.
    for (const auto& m : rows)
        nc.postNotification(CloudHubNotification::DeleteStarErrored, nullptr, {{"itemIDOrPath", m->itemIDOrPath()}});
    EXPECT_EQ(unstar->failCount, 3);
    EXPECT_EQ(unstar->promptView->textString(), LocalizedText("MainTopTips_cancleStarFailed"));
    EXPECT_EQ(unstar->promptView->promptEnum(), 1);
    EXPECT_TRUE(waitUntil([&] { return !page->promptDic().contains(unstarKey); }));

    // Unstar that succeeds: marks cleared, the success text.
    auto [againKey, again] = startBatch(QStringLiteral("_cancelStar"));
    // All three successes give the success text and clear every row's star mark.
    for (const auto& m : rows)
        nc.postNotification(CloudHubNotification::DeleteStarSuccessed, nullptr, {{"itemIDOrPath", m->itemIDOrPath()}});
    EXPECT_EQ(again->promptView->textString(), LocalizedText("MainTopTips_cancleStarSuccessed"));
    for (const auto& m : rows)
        EXPECT_FALSE(m->isStar());

    // Star marks from the hub's favourites.
    auto favourite = std::make_shared<CLXDriveModel>();
    // The favourite matches rows[1] by id; changeStarSate marks that row and copies its history
    // id, while rows[0], which has no match, stays unstarred.
    favourite->setItemIDOrPath(rows[1]->itemIDOrPath());
    favourite->setHistoryID("fav-1");
    CLXCloudManager::singleton().starAry() = {favourite};
    page->changeStarSate();
    EXPECT_FALSE(rows[0]->isStar());
    EXPECT_TRUE(rows[1]->isStar());
    EXPECT_EQ(rows[1]->historyID(), "fav-1");
}

// ---------------------------------------------------------------- names and teardown

TEST(PageNames, NamesThatCouldReorderOrBreakARowShowEscaped)
{
    struct Case {
        QString name, shown;
    };
    const std::vector<Case> cases = {
        {"report.pdf", "report.pdf"},
        {QString::fromUtf8("invoice\u202Efdp.exe"), "invoice\\u{202E}fdp.exe"},
        {"two\nlines\t.txt", "two\\u{000A}lines\\u{0009}.txt"},
        {QString::fromUtf8("\u2067isolate\u2069"), "\\u{2067}isolate\\u{2069}"},
        {QString::fromUtf8("日本語 ملف.txt"), QString::fromUtf8("日本語 ملف.txt")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CLXPageListModel::shownName(c.name), c.shown) << c.shown.toStdString();
}

TEST_F(PageTest, ReleaseDataRunsTheSubclassPartThenTheBaseOnce)
{
    page->setDataSourAryM({row("x.txt", 1)});
    // The second call must be a no-op: the subclass part ran once, and the manager is dropped.
    page->releaseData();
    page->releaseData();
    EXPECT_EQ(page->released, 1);
    EXPECT_FALSE(page->baseManager());
    // The observers are gone with the base's part.
    auto model = std::make_shared<CLXBatchPromptModel>();
    // The batch is registered after release under a key matching the notice's path id. currutCount
    // stays 0 only because the page no longer observes star notices.
    model->totalCount = 1;
    page->promptDic().insert("id:x.txt_star", CLXBatchEntry{model, {}, 0, {}});
    NotificationCenter::defaultCenter().postNotification(CloudHubNotification::AddStarSuccessed, nullptr,
                                                         {{"path_id", "id:x.txt"}});
    EXPECT_EQ(model->currutCount, 0);
}

} // namespace

TEST_F(PageTest, AfterAWheelScrollTheGridHoversTheTileUnderTheStillPointer)
{
    QList<CLXDriveModelPtr> rows;
    // Eighty rows so the grid is taller than its viewport and can scroll.
    for (int i = 0; i < 80; ++i)
        rows << row(QStringLiteral("file %1.txt").arg(i, 2, 10, QLatin1Char('0')), 100);
    page->setDataSourAryM(rows);
    page->setCurSelectView(1);
    ASSERT_TRUE(showPage());
    CLXBlankDraggableCollectionView* grid = page->collectionView();
    // The grid is current (view 1); the test waits until layout gives the scroll bar a range.
    ASSERT_TRUE(waitUntil([&] { return grid->verticalScrollBar()->maximum() > 0; }));

    // The pointer rests on the first tile.
    const QPoint at(grid->tileWidth / 2, grid->tileHeight / 2);
    // Both the global cursor and a synthetic move put the pointer at the centre of tile 0, so the
    // grid hovers index 0.
    QCursor::setPos(grid->viewport()->mapToGlobal(at));
    QTest::mouseMove(grid->viewport(), at);
    ASSERT_EQ(grid->hoveredIndex(), 0);

    // The wheel scrolls the tiles away; the pointer stays where it was.
    const QPoint global = grid->viewport()->mapToGlobal(at);
    // One wheel notch downward (−120) at the same point; no mouse move follows.
    QWheelEvent wheel(QPointF(at), QPointF(global), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(grid->viewport(), &wheel);
    ASSERT_GT(grid->verticalScrollBar()->value(), 0);
    // After the scroll, a later tile lies under the unchanged pointer, and the grid must hover it
    // without any further mouse event.
    const int beneath = grid->indexForItemAtLocation(at);
    EXPECT_GT(beneath, 0);
    EXPECT_EQ(grid->hoveredIndex(), beneath);
}
