// The file toolbar: which buttons it shows for a list of action numbers, where,
// with which images, tooltips and actions; and the bundled images of the controls.
#include "../UiTestSupport.h"
#include "support/TestWait.h"

#include "core/LocalizedText.h"
#include "platform/Bundle.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "ui/controls/CLXToolBarButton.h"
#include "ui/controls/CLXToolBarView.h"
#include "ui/controls/DesignGeometry.h"

#include <QMap>
#include <QToolTip>

#include <random>

using namespace uitest;

namespace {

using Slot = CLXToolBarView::Slot;

// Answers every toolbar action, as the file pages do.
class ToolBarPage : public QObject {
    Q_OBJECT
public:
    QStringList calls;
    QList<QObject*> senders;
    void record(const char* name, QObject* sender)
    {
        calls << name;
        senders << sender;
    }
public slots:
    void sync(QObject* s) { record("sync", s); }
    void share(QObject* s) { record("share", s); }
    void star(QObject* s) { record("star", s); }
    void rename(QObject* s) { record("rename", s); }
    void copyItem(QObject* s) { record("copyItem", s); }
    void move(QObject* s) { record("move", s); }
    void reload(QObject* s) { record("reload", s); }
    void download(QObject* s) { record("download", s); }
    void showDetailView(QObject* s) { record("showDetailView", s); }
    void deleteFile(QObject* s) { record("deleteFile", s); }
    void doSwitchView(QObject* s) { record("doSwitchView", s); }
    void createFolder(QObject* s) { record("createFolder", s); }
    void upload(QObject* s) { record("upload", s); }
    void preViewFile(QObject* s) { record("preViewFile", s); }
    void cancelShareLink(QObject* s) { record("cancelShareLink", s); }
    void cancelStar(QObject* s) { record("cancelStar", s); }
};

class ToolBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
        toolbar = new CLXToolBarView(window.widget());
        toolbar->setGeometry(0, 0, 300, 40);
        ASSERT_TRUE(window.show());
    }
    void TearDown() override { UserDefaults::standard().removeObjectForKey("AppleLanguages"); }
    QList<int> rowXs() const
    {
        QList<int> xs;
        for (auto* b : toolbar->rowButtons())
            xs << b->x();
        return xs;
    }

    Window window{{400, 120}};
    CLXToolBarView* toolbar = nullptr;
    ToolBarPage page;
};

} // namespace

TEST_F(ToolBarTest, ShowsTheListedButtonsRightAlignedAndSkipsUnknownNumbers)
{
    toolbar->loadButtons({6, 0, 10, 14, 15, 8, 12, 11}, &page, false);
    const auto row = toolbar->rowButtons();
    ASSERT_EQ(row.size(), 6);
    EXPECT_EQ(rowXs(), QList<int>({70, 106, 142, 178, 214, 250}));
    for (int i = 0; i < row.size(); ++i) {
        // The design's frames: (300 - 36 * (n - i) - 14, (40 - 24) / 2, 36, 24), y from the bottom.
        EXPECT_EQ(DesignGeometry::designFrame(row[i]), QRectF(300 - 36 * (6 - i) - 14, 8, 36, 24));
        EXPECT_EQ(row[i]->tag(), 0);
    }
    EXPECT_EQ(row.first(), toolbar->button(Slot::reload));
    EXPECT_EQ(row.last(), toolbar->button(Slot::switch_));
    EXPECT_EQ(toolbar->button(Slot::refresh), nullptr);
    EXPECT_EQ(toolbar->button(Slot::sort), nullptr);

    toolbar->loadButtons({}, &page, false);
    EXPECT_TRUE(toolbar->rowButtons().isEmpty());
}

TEST_F(ToolBarTest, EveryKnownNumberGetsItsImagesTooltipAndAction)
{
    for (const auto& entry : CLXToolBarView::entries()) {
        SCOPED_TRACE(entry.number);
        page.calls.clear();
        toolbar->loadButtons({entry.number}, &page, false);
        ASSERT_EQ(toolbar->rowButtons().size(), 1);
        CLXToolBarButton* b = toolbar->rowButtons().first();
        EXPECT_EQ(b->x(), 300 - 36 - 14);
        const QString base = entry.slot == Slot::switch_ ? QString("toolbar_sort") : entry.imageBase;
        EXPECT_EQ(b->mouseExitedImage(), Bundle::imageNamed(base));
        EXPECT_EQ(b->mouseEnteredImage(), Bundle::imageNamed(entry.sameImageForAllStates ? base : base + "2"));
        EXPECT_EQ(b->toolTip(), LocalizedText(entry.tooltipKey));
        EXPECT_NE(b->toolTip(), entry.tooltipKey);
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(page.calls, QStringList({QString(entry.action)}));
        EXPECT_EQ(page.senders.last(), b);
    }
}

TEST_F(ToolBarTest, AnyListOfNumbersLaysOutItsKnownButtons)
{
    std::mt19937 random(18);
    std::uniform_int_distribution<int> number(0, 25), length(0, 12);
    for (int round = 0; round < 60; ++round) {
        QList<int> numbers;
        for (int i = length(random); i > 0; --i)
            numbers << number(random);
        const bool grid = round % 2 == 1;
        toolbar->loadButtons(numbers, &page, grid);

        // Every known number takes a place; a slot ends at the last of its places.
        QList<int> known;
        for (int n : numbers)
            if (CLXToolBarView::entryFor(n))
                known << n;
        QMap<CLXToolBarButton*, int> expectedX;
        for (int i = 0; i < known.size(); ++i) {
            CLXToolBarButton* b = toolbar->button(CLXToolBarView::entryFor(known[i])->slot);
            ASSERT_NE(b, nullptr);
            expectedX[b] = 300 - 36 * (static_cast<int>(known.size()) - i) - 14;
        }
        const auto row = toolbar->rowButtons();
        ASSERT_EQ(row.size(), expectedX.size())
            << ::testing::PrintToString(std::vector<int>(numbers.begin(), numbers.end()));
        for (CLXToolBarButton* b : row) {
            EXPECT_EQ(b->x(), expectedX.value(b, -1));
            EXPECT_EQ(b->geometry().size(), QSize(36, 24));
            EXPECT_EQ(b->y(), 8);
        }
        if (CLXToolBarButton* sw = toolbar->button(Slot::switch_); sw && known.contains(11)) {
            EXPECT_EQ(sw->mouseExitedImage(), Bundle::imageNamed(grid ? "toolbar_img" : "toolbar_sort"));
        }
    }
}

TEST_F(ToolBarTest, ButtonsAreKeptPerSlotAndMovedToTheLaterPosition)
{
    toolbar->loadButtons({1, 2}, &page, false);
    CLXToolBarButton* share = toolbar->button(Slot::share);
    toolbar->loadButtons({2, 1, 9, 1}, &page, false);
    EXPECT_EQ(toolbar->button(Slot::share), share);
    // Four places; the share button ends at the last, its first place stays empty.
    EXPECT_EQ(share->x(), 300 - 36 - 14);
    EXPECT_EQ(rowXs(), QList<int>({142, 214, 250}));
}

TEST_F(ToolBarTest, SwitchImagesFollowTheDisplayModeAndTargetsMove)
{
    toolbar->loadButtons({11}, &page, false);
    CLXToolBarButton* sw = toolbar->button(Slot::switch_);
    EXPECT_EQ(sw->mouseExitedImage(), Bundle::imageNamed("toolbar_sort"));
    const QString tip = sw->toolTip();
    toolbar->loadButtons({11}, &page, true);
    EXPECT_EQ(toolbar->button(Slot::switch_), sw);
    EXPECT_EQ(sw->mouseExitedImage(), Bundle::imageNamed("toolbar_img"));
    EXPECT_EQ(sw->mouseDisableImage(), Bundle::imageNamed("toolbar_img4"));
    EXPECT_EQ(sw->toolTip(), tip);
    EXPECT_EQ(sw->action(), "doSwitchView");

    ToolBarPage other;
    toolbar->loadButtons({11, 9}, &other, true);
    QTest::mouseClick(sw, Qt::LeftButton);
    EXPECT_TRUE(page.calls.isEmpty());
    EXPECT_EQ(other.calls, QStringList({"doSwitchView"}));
    EXPECT_EQ(sw->curEventPoint(), QPointF(sw->mapTo(window.widget(), sw->rect().center())));
}

TEST_F(ToolBarTest, EnablingTouchesTheEverydayButtonsOnly)
{
    toolbar->loadButtons({0, 16, 18, 21, 22, 9}, &page, false);
    toolbar->loadButtons({7}, &page, false); // the others leave the row but keep their state
    toolbar->toolBarButtonIsEnabled(false);
    for (Slot s : {Slot::sync, Slot::delete_, Slot::download})
        EXPECT_FALSE(toolbar->button(s)->isEnabled());
    for (Slot s : {Slot::preView, Slot::cancelLink, Slot::cancelStar, Slot::cancelShareColletion})
        EXPECT_TRUE(toolbar->button(s)->isEnabled());

    toolbar->loadButtons({7, 3}, &page, false);
    EXPECT_TRUE(toolbar->button(Slot::rename)->isEnabled()); // made later: enabled
    EXPECT_FALSE(toolbar->button(Slot::download)->isEnabled());
    // A disabled button draws its disabled image and sends nothing.
    CLXToolBarButton* download = toolbar->button(Slot::download);
    EXPECT_EQ(picture(download), [&] {
        QImage img(download->size(), QImage::Format_ARGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.drawImage(QRect(QPoint(), download->size()), Bundle::imageNamed("toolbar_download4"));
        return img;
    }());
    QTest::mouseClick(download, Qt::LeftButton);
    EXPECT_TRUE(page.calls.isEmpty());

    toolbar->toolBarButtonIsEnabled(true);
    EXPECT_TRUE(download->isEnabled());
}

TEST_F(ToolBarTest, KeepsItsDistanceToTheRightEdgeWhenResized)
{
    toolbar->loadButtons({6, 9}, &page, false);
    toolbar->resize(360, 60);
    EXPECT_EQ(rowXs(), QList<int>({274, 310}));
    EXPECT_EQ(toolbar->rowButtons().first()->y(), 28); // keeps its distance to the bottom
}

TEST_F(ToolBarTest, TooltipsFollowTheLanguageAfterTheQueuedUpdate)
{
    toolbar->loadButtons({9}, &page, false);
    CLXToolBarButton* del = toolbar->button(Slot::delete_);
    UserDefaults::standard().setObject("AppleLanguages", QStringList({"de"}));
    NotificationCenter::defaultCenter().postNotification("change_all_language");
    EXPECT_EQ(del->toolTip(), "Delete"); // not yet: queued
    EXPECT_TRUE(waitUntil([&] { return del->toolTip() == "Löschen"; }));
    UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
    NotificationCenter::defaultCenter().postNotification("change_all_language");
    EXPECT_TRUE(waitUntil([&] { return del->toolTip() == "Delete"; }));
}

TEST(ControlImagesTest, EveryNamedImageExistsWithDistinctLooks)
{
    QStringList sets;
    for (const auto& entry : CLXToolBarView::entries()) {
        if (entry.sameImageForAllStates)
            EXPECT_FALSE(Bundle::imageNamed(entry.imageBase).isNull()) << entry.imageBase.toStdString();
        else if (!entry.imageBase.isEmpty())
            sets << entry.imageBase;
    }
    sets << "toolbar_sort"
         << "toolbar_img";
    for (const QString& base : sets) {
        SCOPED_TRACE(base.toStdString());
        QList<QImage> looks;
        for (const char* suffix : {"", "2", "3", "4"}) {
            const QImage image = Bundle::imageNamed(base + suffix);
            ASSERT_FALSE(image.isNull()) << (base + suffix).toStdString();
            EXPECT_EQ(image.size(), QSize(36, 24));
            looks << image.convertToFormat(QImage::Format_ARGB32);
        }
        // Each look differs from every other one in many pixels.
        for (int i = 0; i < looks.size(); ++i)
            for (int j = i + 1; j < looks.size(); ++j) {
                int differing = 0;
                for (int y = 0; y < 24; ++y)
                    for (int x = 0; x < 36; ++x)
                        differing += looks[i].pixel(x, y) != looks[j].pixel(x, y) ? 1 : 0;
                EXPECT_GT(differing, 40) << i << " vs " << j;
            }
    }
    for (const char* name : {"menu_close", "menu_close2", "menu_close3"})
        EXPECT_FALSE(Bundle::imageNamed(name).isNull()) << name;
}

#include "ToolBarViewTest.moc"
