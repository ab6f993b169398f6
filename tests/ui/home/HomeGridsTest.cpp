// The home page over a hub state the test lays out (linked drives, history rows,
// favourites): how many tiles each grid holds at each size, the cloud tiles' space
// text and refresh, clicks, double clicks and the "more" tile with simulated input,
// the hover bar and shift, the prompts' place, and which picture addresses are fetched.

#include "ui/UiTestSupport.h"
#include "HomeTestSupport.h"
#include "support/TestWait.h"

#include "CloudAPI/BaseDrive.h"
#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "CloudAPI/model/CLXUserHistoryTable.h"
#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "hub/CLXCloudManager.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "providers/CloudServices.h"
#include "ui/controls/CLXPromptView.h"
#include "ui/controls/CLXToolBarButton.h"
#include "ui/home/CLXAvatarLoader.h"
#include "ui/home/CLXHomeCloudViewController.h"
#include "ui/home/CLXHomeFileViewController.h"
#include "ui/home/CLXHomePageViewController.h"
#include "ui/home/CLXHomeTileCard.h"

#include <QBuffer>
#include <QLabel>
#include <QTemporaryDir>

namespace {

CLXDriveModelPtr historyRow(const QString& id, const QString& name, const QString& service, bool folder = false)
{
    auto row = std::make_shared<CLXDriveModel>();
    CLXUserHistoryTable::setSingleRecord({{"id", "h-" + id},
                                          {"path_id", id},
                                          {"path", "/" + name},
                                          {"name", name},
                                          {"is_folder", folder},
                                          {"drive_id", service + "-1"},
                                          {"created_at", "2026-12-01T10:00:00.000000Z"},
                                          {"drive", QVariantMap{{"service", service}}}},
                                         *row);
    return row;
}

std::shared_ptr<BaseDrive> linkedDrive(const QString& id, const QString& type, const QString& name, const QString& email,
                                       qint64 total, qint64 used)
{
    auto drive = std::make_shared<BaseDrive>();
    drive->setDriveID(id);
    drive->setDriveType(type);
    drive->setDisplayName(name);
    drive->setDriveEmail(email);
    drive->setTotalCapacity(total);
    drive->setUsedCapacity(used);
    return drive;
}

QStringList ids(const QList<CLXDriveModelPtr>& rows)
{
    QStringList out;
    for (const auto& row : rows)
        out << row->itemIDOrPath();
    return out;
}

class HomeGridsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CloudServices::registerAll(); }

    void SetUp() override
    {
        UserDefaults::standard().setObject("AppleLanguages", QStringList{"en"});
        CLXCloudManager& hub = CLXCloudManager::singleton();
        table = std::make_shared<CLXUserHistoryTable>(dir.filePath("history"));
        hub.setUserTable(table);
        hub.starAry().clear();
        hub.driveManager()->driveArray().clear();
        hub.driveManager()->setLoginEntity(std::make_shared<LoginAuthorizationDriveEntity>());
    }
    void TearDown() override
    {
        delete page;
        CLXCloudManager& hub = CLXCloudManager::singleton();
        hub.setUserTable(nullptr);
        hub.starAry().clear();
        hub.driveManager()->driveArray().clear();
        hub.driveManager()->setLoginEntity(nullptr);
        UserDefaults::standard().removeObjectForKey("AppleLanguages");
    }

    void setHistory(int count)
    {
        table->fileHisArray().clear();
        for (int i = 0; i < count; ++i)
            table->fileHisArray().append(historyRow(QString("item-%1").arg(i), QString("File %1.txt").arg(i), "dropbox"));
    }
    void setDrives(int count)
    {
        auto& drives = CLXCloudManager::singleton().driveManager()->driveArray();
        drives.clear();
        for (int i = 0; i < count; ++i)
            drives.push_back(linkedDrive(QString("d%1").arg(i), "dropbox", QString("Drive %1").arg(i),
                                         QString("u%1@example.com").arg(i), 0, 0));
    }
    // The page sized so that the file section is `section` (the cloud section is 32 narrower than the page).
    RecordingHome* openHome(QSize section)
    {
        page = new RecordingHome(&mainView, window.widget());
        window.widget()->resize(section.width() + 32, section.height() + 280);
        page->setGeometry(window.widget()->rect());
        page->show();
        EXPECT_TRUE(window.show());
        EXPECT_EQ(page->fileViewController()->size(), section);
        return page;
    }
    QStringList fileTiles() const { return ids(page->fileViewController()->dataAry()); }
    QStringList cloudTiles() const
    {
        QStringList out;
        for (const auto& e : page->cloudViewController()->dataAry())
            out << e->driveID();
        return out;
    }

    QTemporaryDir dir;
    std::shared_ptr<CLXUserHistoryTable> table;
    uitest::Window window{{1000, 700}};
    RecordingMainView mainView;
    RecordingHome* page = nullptr;
};

// The "more" tile's id (CLXCollectionItemView::moreHistoryID).
const QString more = QStringLiteral("moreHistoryID");

TEST_F(HomeGridsTest, FileGridHoldsTheEntriesThatFitPlusMore)
{
    struct Case {
        int history;
        QSize section;
        int shown;  // history entries on the grid
    };
    const Case cases[] = {
        {1, {900, 400}, 1}, {4, {900, 400}, 4}, {3, {200, 190}, 3}, {4, {180, 100}, 4},
        {10, {900, 400}, 9}, {10, {176 * 3, 182}, 2}, {10, {100, 400}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 entries in %2 x %3").arg(c.history).arg(c.section.width()).arg(c.section.height()).toStdString());
        setHistory(c.history);
        openHome(c.section);
        QStringList expected = ids(table->fileHisArray().mid(0, c.shown));
        expected << more;
        EXPECT_EQ(fileTiles(), expected);
        EXPECT_TRUE(page->bottomBox()->isVisible());
        EXPECT_FALSE(page->bottomNoDataText()->isVisible());
        delete page;
        page = nullptr;
    }
}

TEST_F(HomeGridsTest, NoHistoryShowsOnlyTheNoDataText)
{
    setHistory(0);
    openHome({900, 400});
    EXPECT_FALSE(page->bottomBox()->isVisible());
    EXPECT_TRUE(page->bottomNoDataText()->isVisible());
    EXPECT_EQ(page->bottomNoDataText()->text(), LocalizedText("AccountHomePage_NodataFV"));
    EXPECT_EQ(fileTiles(), QStringList{more});
    // The history arrives: the grid shows it.
    setHistory(2);
    NotificationCenter::defaultCenter().postNotification(CloudHubNotification::HistoryDriveSuccessed);
    EXPECT_EQ(fileTiles(), (QStringList{"item-0", "item-1", more}));
    EXPECT_TRUE(page->bottomBox()->isVisible());
}

TEST_F(HomeGridsTest, RecountsAndNewEntriesKeepTheGridToWhatFits)
{
    setHistory(10);
    openHome({900, 400});
    QStringList nine = ids(table->fileHisArray().mid(0, 9));
    EXPECT_EQ(fileTiles(), nine + QStringList{more});
    // The same count again, by a resize to the same capacity and by a history load.
    page->configFrequentVisitsView();
    NotificationCenter::defaultCenter().postNotification(CloudHubNotification::HistoryDriveSuccessed);
    EXPECT_EQ(fileTiles(), nine + QStringList{more});
    // A new history entry at the front.
    table->fileHisArray().prepend(historyRow("new", "New.txt", "box"));
    NotificationCenter::defaultCenter().postNotification(CloudHubNotification::HomePageHistoryReload);
    nine = ids(table->fileHisArray().mid(0, 9));
    EXPECT_EQ(fileTiles().first(), "new");
    EXPECT_EQ(fileTiles(), nine + QStringList{more});
    // A new history load with new objects for the same items.
    const QStringList before = fileTiles();
    const CLXDriveModelPtr oldFirst = page->fileViewController()->dataAry().first();
    QList<CLXDriveModelPtr> fresh;
    for (const auto& row : table->fileHisArray())
        fresh << historyRow(row->itemIDOrPath(), row->fileName(), "dropbox");
    table->fileHisArray() = fresh;
    NotificationCenter::defaultCenter().postNotification(CloudHubNotification::HistoryDriveSuccessed);
    EXPECT_EQ(fileTiles(), before);
    EXPECT_EQ(page->fileViewController()->dataAry().first(), fresh.first());
    EXPECT_NE(page->fileViewController()->dataAry().first(), oldFirst);
}

TEST_F(HomeGridsTest, CloudGridHoldsTheCloudsThatFitPlusTheAddTile)
{
    struct Case {
        int drives;
        int sectionWidth;
        int shown;
    };
    // A section narrower than one tile shows every cloud (the window never gets that narrow).
    const Case cases[] = {{5, 1000, 2}, {1, 1000, 1}, {5, 0, 2}, {1, 0, 1}, {5, 1400, 4}, {3, 200, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 drives, %2 wide").arg(c.drives).arg(c.sectionWidth).toStdString());
        setDrives(c.drives);
        setHistory(1);
        page = new RecordingHome(&mainView, window.widget());
        window.widget()->resize(c.sectionWidth + 32, 700);
        page->setGeometry(window.widget()->rect());
        page->show();
        ASSERT_TRUE(window.show());
        ASSERT_EQ(page->cloudViewController()->width(), c.sectionWidth);
        QStringList expected;
        for (int i = 0; i < c.shown; ++i)
            expected << QString("d%1").arg(i);
        expected << CLXHomeCloudViewController::addTileID;
        EXPECT_EQ(cloudTiles(), expected);
        delete page;
        page = nullptr;
    }
}

TEST_F(HomeGridsTest, SizeTextNamesUsedAndTotalSpace)
{
    const QString g2 = StringHelper::getFileSizeString(2147483648, 2);
    const QString k2 = StringHelper::getFileSizeString(2048, 2);
    struct Case {
        qint64 total, used;
        QString text;
    };
    const Case cases[] = {{0, 0, "--/--"}, {0, 2048, k2 + "/--"}, {2147483648, 0, "--/" + g2}, {2147483648, 2048, k2 + "/" + g2}};
    for (const Case& c : cases)
        EXPECT_EQ(CLXHomeCloudViewController::sizeText(c.total, c.used), c.text) << c.total << " " << c.used;
}

TEST_F(HomeGridsTest, AccountDetailsRenameAndResizeATileButKeepItsEmail)
{
    auto& drives = CLXCloudManager::singleton().driveManager()->driveArray();
    drives.push_back(linkedDrive("d0", "dropbox", "Drive 0", "", 0, 0));
    drives.push_back(linkedDrive("d1", "box", "Drive 1", "one@example.com", 4096, 2048));
    setHistory(1);
    openHome({1000, 400});
    CLXHomeCloudViewController* grid = page->cloudViewController();
    ASSERT_EQ(grid->dataAry().size(), 3);
    // A drive without an e-mail shows "...".
    EXPECT_EQ(grid->face(0)->emailTextField()->text(), "...");
    EXPECT_EQ(grid->face(0)->sizeTextField()->text(), "--/--");
    EXPECT_FALSE(grid->face(2)->sizeTextField()->isVisible());

    drives[1]->setDisplayName("Renamed");
    drives[1]->setDriveEmail("changed@example.com");
    drives[1]->setTotalCapacity(2147483648);
    drives[1]->setUsedCapacity(0);
    NotificationCenter::defaultCenter().postNotification(CloudHubNotification::RefreshLoginCloud, drives[1].get(), {},
                                                         QVariant::fromValue(drives[1]));
    EXPECT_EQ(grid->face(1)->nameTextField()->text(), "Renamed");
    EXPECT_EQ(grid->face(1)->sizeTextField()->text(), CLXHomeCloudViewController::sizeText(2147483648, 0));
    EXPECT_EQ(grid->face(1)->emailTextField()->text(), "one@example.com");

    // A drive without a tile changes nothing.
    auto stranger = linkedDrive("other", "box", "Stranger", "s@example.com", 1, 1);
    const QString before = grid->face(0)->nameTextField()->text() + grid->face(1)->nameTextField()->text();
    NotificationCenter::defaultCenter().postNotification(CloudHubNotification::RefreshLoginCloud, stranger.get(), {},
                                                         QVariant::fromValue(stranger));
    EXPECT_EQ(grid->face(0)->nameTextField()->text() + grid->face(1)->nameTextField()->text(), before);
}

TEST_F(HomeGridsTest, TileClicksNavigate)
{
    setDrives(2);
    setHistory(3);
    openHome({1000, 400});
    CLXHomeCloudViewController* clouds = page->cloudViewController();
    auto centre = [](QWidget* w) { return w->rect().center(); };
    // The add tile, a cloud tile, a double click on a cloud tile.
    QTest::mouseClick(clouds->card(2), Qt::LeftButton, {}, centre(clouds->card(2)));
    EXPECT_EQ(mainView.addCloud, 1);
    QTest::mouseClick(clouds->card(1), Qt::LeftButton, {}, centre(clouds->card(1)));
    EXPECT_EQ(mainView.bound, QStringList{"d1"});
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    uitest::doubleClick(clouds->card(0), centre(clouds->card(0)));
    EXPECT_EQ(mainView.bound, (QStringList{"d1", "d0"}));

    // "more": a click opens the history, a double click does nothing more.
    CLXHomeFileViewController* files = page->fileViewController();
    const int last = int(files->dataAry().size()) - 1;
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(files->card(last), Qt::LeftButton, {}, centre(files->card(last)));
    EXPECT_EQ(mainView.history, 1);
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    uitest::doubleClick(files->card(last), centre(files->card(last)));
    EXPECT_EQ(mainView.history, 2);
    EXPECT_TRUE(page->paths.isEmpty());
    EXPECT_TRUE(page->previews.isEmpty());
    // A single click on an entry does nothing.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(files->card(0), Qt::LeftButton, {}, centre(files->card(0)));
    EXPECT_EQ(mainView.history, 2);
    EXPECT_TRUE(page->paths.isEmpty());
    EXPECT_EQ(mainView.bound.size(), 2);
}

TEST_F(HomeGridsTest, DoubleClickedImagePreviewsTheHistorysImagesInOrder)
{
    table->fileHisArray() = {historyRow("a", "Notes.txt", "dropbox"), historyRow("b", "Beach.jpg", "box"),
                             historyRow("c", "Photos", "google", true), historyRow("d", "Lake.png", "google"),
                             historyRow("e", "Sunrise.jpg", "dropbox")};
    openHome({1000, 400});
    CLXHomeFileViewController* files = page->fileViewController();
    uitest::doubleClick(files->card(3), files->card(3)->rect().center());
    ASSERT_EQ(page->previews.size(), 1);
    EXPECT_EQ(ids(page->previews[0].first), (QStringList{"b", "d", "e"}));
    EXPECT_EQ(page->previews[0].second->itemIDOrPath(), "d");
    // A document does nothing.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    uitest::doubleClick(files->card(0), files->card(0)->rect().center());
    EXPECT_EQ(page->previews.size(), 1);
    EXPECT_TRUE(page->paths.isEmpty());
}

TEST_F(HomeGridsTest, HoverShowsTheBarAndSinksTheCardButNeverOnMore)
{
    setHistory(2);
    openHome({1000, 400});
    CLXHomeFileViewController* files = page->fileViewController();
    CLXFileItemView* face = files->face(0);
    CLXFileHistoryView* card = files->card(0);
    const QPoint rest = card->pos();
    EXPECT_FALSE(face->isBarShown());
    EXPECT_TRUE(face->subTextField()->isVisible());
    uitest::moveTo(face, face->rect().center());
    EXPECT_TRUE(face->isBarShown());
    EXPECT_FALSE(face->subTextField()->isVisible());
    EXPECT_TRUE(face->button(CLXFileItemView::Download)->isVisible());
    EXPECT_EQ(card->pos(), rest + QPoint(0, CLXHomeTileCard::kHoverShift));
    EXPECT_TRUE(card->strongShadow());
    // The bar's colour where the date was.
    const QColor bar = uitest::pixel(face, {2, face->height() - 10});
    EXPECT_TRUE(uitest::near(bar, SkinPalette(QStringLiteral("AddCloud_bg_AnimationColor")))) << bar.name().toStdString();

    // With the menu flag the card and the bar stay after the pointer left.
    card->setIsOpenMenu(true);
    face->setIsOpenMenu(true);
    uitest::moveAway(window.widget());
    EXPECT_TRUE(face->isBarShown());
    EXPECT_EQ(card->pos(), rest + QPoint(0, CLXHomeTileCard::kHoverShift));
    card->setIsOpenMenu(false);
    face->setIsOpenMenu(false);
    EXPECT_FALSE(face->isBarShown());
    EXPECT_EQ(card->pos(), rest);

    // "more" never shows the bar.
    CLXFileItemView* moreFace = files->face(2);
    uitest::moveTo(moreFace, moreFace->rect().center());
    EXPECT_FALSE(moreFace->isBarShown());
    for (int tag : {CLXFileItemView::Star, CLXFileItemView::Share, CLXFileItemView::Sync, CLXFileItemView::Download})
        EXPECT_FALSE(moreFace->button(tag)->isVisible());

    // A cloud card sinks too and keeps its shadow, stronger under the pointer.
    CLXCloudHistoryView* cloudCard = page->cloudViewController()->card(0);
    const QPoint cloudRest = cloudCard->pos();
    EXPECT_FALSE(cloudCard->strongShadow());
    uitest::moveTo(cloudCard, cloudCard->rect().center());
    EXPECT_EQ(cloudCard->pos(), cloudRest + QPoint(0, CLXHomeTileCard::kHoverShift));
    EXPECT_TRUE(cloudCard->strongShadow());
    uitest::moveAway(window.widget());
    EXPECT_EQ(cloudCard->pos(), cloudRest);
}

TEST_F(HomeGridsTest, StarMarksFollowTheFavouritesAndKeepTheHistoryIds)
{
    setHistory(3);
    openHome({1000, 400});
    CLXCloudManager& hub = CLXCloudManager::singleton();
    auto favourite = historyRow("item-1", "File 1.txt", "dropbox");
    favourite->setHistoryID("fav-77");
    hub.starAry().append(favourite);
    NotificationCenter::defaultCenter().postNotification(CloudHubNotification::StarDriveFileSuccessed);
    CLXHomeFileViewController* files = page->fileViewController();
    EXPECT_FALSE(files->dataAry()[0]->isStar());
    EXPECT_TRUE(files->dataAry()[1]->isStar());
    EXPECT_EQ(files->dataAry()[1]->historyID(), "h-item-1");
    const QImage filled = Bundle::imageNamed("list_starComplete");
    EXPECT_EQ(files->face(1)->button(CLXFileItemView::Star)->mouseExitedImage(), filled);
    EXPECT_EQ(files->face(0)->button(CLXFileItemView::Star)->mouseExitedImage(), Bundle::imageNamed("list_star"));
    hub.starAry().clear();
    NotificationCenter::defaultCenter().postNotification(CloudHubNotification::DeleteStarSuccessed);
    EXPECT_FALSE(files->dataAry()[1]->isStar());
    EXPECT_EQ(files->face(1)->button(CLXFileItemView::Star)->mouseExitedImage(), Bundle::imageNamed("list_star"));
    // Box entries wear the Box badge.
    table->fileHisArray().prepend(historyRow("boxed", "Boxed.txt", "box"));
    NotificationCenter::defaultCenter().postNotification(CloudHubNotification::HomePageHistoryReload);
    EXPECT_EQ(files->dataAry()[0]->cloudImage(), Bundle::imageNamed("other_menubox"));
    EXPECT_EQ(files->dataAry()[0]->cloudBgImage(), Bundle::imageNamed("other_menudown"));
}

TEST_F(HomeGridsTest, PromptsRiseInTheFileSectionFortyPointsAboveItsBottom)
{
    setHistory(2);
    openHome({900, 400});
    page->loadPromtViewTitle("Done", 0);
    auto prompts = page->bottomBox()->findChildren<CLXPromptView*>();
    ASSERT_EQ(prompts.size(), 1);
    CLXPromptView* prompt = prompts.first();
    ASSERT_TRUE(waitUntil([&] { return prompt->y() + prompt->height() == 400 - 40; }));
    EXPECT_EQ(prompt->x(), (900 - prompt->width()) / 2);
    // A one-line result leaves by itself.
    QPointer<CLXPromptView> gone(prompt);
    EXPECT_TRUE(waitUntil([&] { return gone.isNull(); }));
}

TEST_F(HomeGridsTest, HeaderGreetsTheUserAndFetchesOnlySafePictureAddresses)
{
    auto profile = CLXCloudManager::singleton().driveManager()->loginEntity();
    profile->setNickName("Ada");
    profile->setAvatar("http://example.com/picture.png");
    openHome({900, 400});
    EXPECT_EQ(page->infoNameTitle()->text(), CLXBaseViewController::formatText("ActivityProgress_Welcome", {"Ada"}));
    // Not fetched: the default picture, kept in the profile.
    EXPECT_EQ(page->headImage(), Bundle::imageNamed("def_person"));
    EXPECT_EQ(profile->headImage(), Bundle::imageNamed("def_person"));
    EXPECT_EQ(mainView.heads, 0);

    struct Case {
        const char* address;
        bool fetched;
    };
    const Case cases[] = {
        {"https://cdn.example.com/a.png", true}, {"http://127.0.0.1:8080/a.png", true},
        {"http://localhost/a.png", true},        {"http://[::1]:9/a.png", true},
        {"http://example.com/a.png", false},     {"http://10.0.0.1/a.png", false},
        {"file:///etc/passwd", false},           {"ftp://example.com/a.png", false},
        {"https:///nohost.png", false},          {"https://user:pw@example.com/a.png", false},
        {"", false},                             {"not an address", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CLXAvatarLoader::isFetchable(c.address), c.fetched) << c.address;
    // A refused address answers at once with no picture.
    bool answered = false;
    CLXAvatarLoader::load("file:///etc/hosts", page, [&](const QImage& picture) {
        answered = true;
        EXPECT_TRUE(picture.isNull());
    });
    EXPECT_TRUE(answered);

    // Without a nickname the greeting names an unknown user.
    profile->setNickName({});
    page->configAccountInfo();
    EXPECT_EQ(page->infoNameTitle()->text(),
              CLXBaseViewController::formatText("ActivityProgress_Welcome", {LocalizedText("unknown_id")}));
}

TEST_F(HomeGridsTest, PictureDecodingRefusesWhatIsNoPictureOrTooLarge)
{
    QImage square(40, 20, QImage::Format_ARGB32);
    square.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    square.save(&buffer, "PNG");
    const QImage round = CLXAvatarLoader::decodeRound(png);
    ASSERT_FALSE(round.isNull());
    // Clipped to the ellipse that fills it.
    EXPECT_EQ(round.pixelColor(20, 10), QColor(Qt::red));
    EXPECT_EQ(round.pixelColor(0, 0).alpha(), 0);
    EXPECT_TRUE(CLXAvatarLoader::decodeRound("no picture").isNull());
    EXPECT_TRUE(CLXAvatarLoader::decodeRound(QByteArray(CLXAvatarLoader::kMaxBytes + 1, 'x')).isNull());
}

} // namespace
