// The New menu: its entries' wording, icons and separators by tag and home flag,
// the hover colours, the disabled look, the clicks that reach the main page, and
// the panel that keeps the wheel from the page beneath.
#include "../UiTestSupport.h"

#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "ui/controls/CLXAddMenuView.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

using namespace uitest;

namespace {

class MainPage : public QObject {
    Q_OBJECT
public:
    QList<int> clicked;
public slots:
    void menuItemClick(QObject* sender) { clicked << static_cast<CLXAddItem*>(sender)->itemTag(); }
};

int countOf(const QImage& img, const QColor& colour, QRect area, int tolerance)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += near(img.pixelColor(x, y), colour, tolerance) ? 1 : 0;
    return n;
}

} // namespace

TEST(NewMenuLookTest, EachTagHasItsWordingIconAndSeparator)
{
    struct Row {
        int tag;
        bool home;
        const char* key;
        const char* image;
        bool separator;
    };
    const std::vector<Row> rows = {
        {1, false, "TopControl_NewFolder", "new_folder", true},
        {1, true, "TopControl_NewFolder", "new_folder", true},
        {2, false, "TopControl_FileUpload", "new_upload", false},
        {2, true, "TopControl_FileUploadToCloud", "new_cloudfiles", false},
        {3, false, "TopControl_FolderUpload", "new_folderupload", true},
        {3, true, "TopControl_FolderUploadToCloud", "new_cloudfolder", true},
        {4, true, "TopControl_NewSync", "new_sync", false},
        {5, false, "TopControl_NewCloud", "new_cloud", false},
        {0, false, "", "", false},
        {9, true, "", "", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.tag << (r.home ? " home" : ""));
        const CLXAddItem::Look look = CLXAddItem::lookFor(r.tag, r.home);
        EXPECT_EQ(look.labelKey, r.key);
        EXPECT_EQ(look.imageName, r.image);
        EXPECT_EQ(look.separator, r.separator);
        if (*r.image) {
            EXPECT_FALSE(Bundle::imageNamed(r.image).isNull());
        }
        if (*r.key) {
            // Every language has the text.
            for (const char* language : {"en", "ja", "fr", "de", "es", "ar"}) {
                const auto table = Bundle::stringTable(language);
                ASSERT_TRUE(table.has_value());
                EXPECT_FALSE(table->value(r.key).isEmpty()) << language;
            }
        }
    }
}

class NewMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
        // The home page's menu: four entries, tags 2 to 5 from the top, 52 high.
        menu = new CLXAddMenuView(window.widget());
        menu->setGeometry(20, 20, 218, 239);
        for (int i = 0; i < 4; ++i) {
            auto* item = new CLXAddItem(menu);
            item->setGeometry(5, 5 + 52 * i, 208, 52);
            item->setItemTag(2 + i);
            item->setIsHome(true);
            item->setTarget(&page);
            item->setAction("menuItemClick");
            items.push_back(item);
        }
        ASSERT_TRUE(window.show());
    }
    void TearDown() override { UserDefaults::standard().removeObjectForKey("AppleLanguages"); }
    // The label's ink: the label starts at x 57.
    int labelInk(CLXAddItem* item, const QColor& colour)
    {
        return countOf(picture(item), colour, {57, 10, 140, 32}, 50);
    }

    Window window{{300, 300}};
    CLXAddMenuView* menu = nullptr;
    std::vector<CLXAddItem*> items;
    MainPage page;
};

TEST_F(NewMenuTest, EntriesDrawTheirIconLabelAndSeparator)
{
    const QColor text = SkinPalette("text_normalColor");
    const QColor line = SkinPalette("tableView_line_color");
    for (CLXAddItem* item : items) {
        SCOPED_TRACE(item->itemTag());
        const QImage img = picture(item);
        // The icon fills (17, 12, 28, 28): its plate's colour shows there, not beside it.
        EXPECT_TRUE(near(img.pixelColor(19, 26), QColor(0xEE, 0xF4, 0xFD), 6));
        EXPECT_TRUE(near(img.pixelColor(12, 26), Qt::white, 2));
        EXPECT_GT(labelInk(item, text), 10);
        // Label ink begins at x 57.
        int first = -1;
        for (int x = 46; x < 120 && first < 0; ++x)
            for (int y = 10; y < 42; ++y)
                if (near(img.pixelColor(x, y), text, 60)) {
                    first = x;
                    break;
                }
        EXPECT_NEAR(first, 57, 2);
        EXPECT_EQ(near(img.pixelColor(100, 51), line, 3), item->itemTag() == 3);
    }
    // The home wording fits: the label is the to-cloud text, measured at 14 points.
    const QString label = LocalizedText("TopControl_FileUploadToCloud");
    EXPECT_LT(StringHelper::calcuTextBounds(label, DesignFonts::font("Helvetica Neue", 14)).width(), 208 - 57);
}

TEST_F(NewMenuTest, HoverAndPressLightTheEntryAndAReleaseInsideSendsItsTag)
{
    CLXAddItem* files = items[0];
    const QColor enter = SkinPalette("tableView_enter_color");
    const QColor down = SkinPalette("tableView_select_color");
    EXPECT_TRUE(near(pixel(files, {200, 5}), Qt::white, 1));
    moveTo(files);
    EXPECT_EQ(files->mouseType(), MouseState::Entered);
    EXPECT_TRUE(near(pixel(files, {200, 5}), enter, 1));
    press(files);
    EXPECT_TRUE(near(pixel(files, {200, 5}), down, 1));
    release(files);
    EXPECT_EQ(files->mouseType(), MouseState::Up);
    EXPECT_TRUE(near(pixel(files, {200, 5}), Qt::white, 1)); // released: no background
    EXPECT_EQ(page.clicked, QList<int>{2});

    // Moving on lights the next entry and darkens the first.
    moveTo(items[2]);
    EXPECT_EQ(files->mouseType(), MouseState::Exited);
    EXPECT_EQ(items[2]->mouseType(), MouseState::Entered);
    QTest::mouseClick(items[2], Qt::LeftButton);
    EXPECT_EQ(page.clicked, (QList<int>{2, 4}));

    // A double click sends once; a release outside sends nothing and leaves no background.
    doubleClick(items[3]);
    EXPECT_EQ(page.clicked, (QList<int>{2, 4, 5}));
    press(items[1]);
    release(items[1], {300, 26});
    EXPECT_EQ(page.clicked, (QList<int>{2, 4, 5}));
    moveAway(window.widget());
    EXPECT_TRUE(near(pixel(items[1], {200, 5}), Qt::white, 1));
}

TEST_F(NewMenuTest, DisabledEntryIsGreyShowsNoHoverAndSendsNothing)
{
    CLXAddItem* sync = items[2];
    sync->setIsEnabled(false);
    EXPECT_FALSE(sync->isEnabled());
    EXPECT_GT(labelInk(sync, SkinPalette("text_disableColor")), 10);
    EXPECT_EQ(labelInk(sync, SkinPalette("text_normalColor")), 0);
    moveTo(sync);
    EXPECT_EQ(sync->mouseType(), MouseState::Entered); // it still follows the pointer
    EXPECT_TRUE(near(pixel(sync, {200, 5}), Qt::white, 1));
    press(sync);
    EXPECT_EQ(sync->mouseType(), MouseState::Down);
    EXPECT_TRUE(near(pixel(sync, {200, 5}), Qt::white, 1));
    release(sync);
    EXPECT_TRUE(page.clicked.isEmpty());

    sync->setIsEnabled(true);
    QTest::mouseClick(sync, Qt::LeftButton);
    EXPECT_EQ(page.clicked, QList<int>{4});
}

TEST_F(NewMenuTest, PanelIsAShadowedCardThatKeepsTheWheel)
{
    const QImage img = picture(menu);
    EXPECT_TRUE(near(img.pixelColor(2, 120), Qt::white, 60));                          // margin: only the shadow
    EXPECT_LT(img.pixelColor(3, 120).red(), 250);                                      // the shadow darkens it
    EXPECT_TRUE(near(img.pixelColor(100, 225), SkinPalette("mainView_bgColor"), 2)); // the card, below the entries
    EXPECT_EQ(img.pixelColor(0, 0).red(), 255);                                        // corners stay clear

    // A page that scrolls, with the open menu over it: the wheel over the menu
    // does not reach the page.
    QScrollArea area(window.widget());
    auto* content = new QWidget;
    content->resize(280, 2000);
    area.setWidget(content);
    area.setGeometry(0, 0, 300, 300);
    area.show();
    menu->setParent(area.viewport());
    menu->move(20, 20);
    menu->show();
    menu->raise();
    // Sent to an entry, as the pointer over it would; the entry passes it on.
    for (QWidget* target : {static_cast<QWidget*>(items[1]), static_cast<QWidget*>(menu)}) {
        QWheelEvent wheel(QPointF(100, 20), target->mapToGlobal(QPointF(100, 20)), {}, {0, -120}, Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
        EXPECT_EQ(area.verticalScrollBar()->value(), 0);
    }
    // The same wheel beside the menu scrolls the page.
    QWheelEvent wheel(QPointF(280, 280), area.viewport()->mapToGlobal(QPointF(280, 280)), {}, {0, -120}, Qt::NoButton,
                      {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area.viewport(), &wheel);
    EXPECT_GT(area.verticalScrollBar()->value(), 0);
    menu->setParent(window.widget());
}

#include "NewMenuTest.moc"

TEST(NewMenuLanguagesTest, EveryLanguageFitsEachEntryWithItsMargin)
{
    // Each entry is 208 wide in every menu (a long word widens the menu, never its
    // entries): a label must end 8 points before the entry's right edge.
    Window window{{260, 80}};
    auto* item = new CLXAddItem(window.widget());
    item->setGeometry(0, 0, 208, 52);
    ASSERT_TRUE(window.show());
    const struct {
        int tag;
        bool home;
    } entries[] = {{1, false}, {2, false}, {2, true}, {3, false}, {3, true}, {4, true}, {5, false}};
    for (const char* language : {"en", "ja", "fr", "de", "es", "ar"}) {
        UserDefaults::standard().setObject("AppleLanguages", QStringList({language}));
        for (const auto& e : entries) {
            item->setItemTag(e.tag);
            item->setIsHome(e.home);
            const QImage img = picture(item);
            int last = -1;
            for (int x = 57; x < img.width(); ++x)
                for (int y = 8; y < 44; ++y)
                    if (!near(img.pixelColor(x, y), Qt::white, 40))
                        last = x;
            EXPECT_GT(last, 57) << language << " " << e.tag;
            EXPECT_LT(last, 208 - 8) << language << " tag " << e.tag << (e.home ? " (home)" : "") << ": "
                                     << LocalizedText(CLXAddItem::lookFor(e.tag, e.home).labelKey).toStdString();
        }
    }
    UserDefaults::standard().removeObjectForKey("AppleLanguages");
}
