// The small views: picture views (one drags its window), the overlay that
// swallows input, the name-characters popover content, and the popover root view
// with the page-coloured popover shape beneath it.
#include "../UiTestSupport.h"

#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "platform/UserDefaults.h"
#include "ui/controls/CLXImageView.h"
#include "ui/controls/CLXScreenClickView.h"
#include "ui/controls/CLXSpecialSymbolPopoverController.h"
#include "ui/controls/PopoverRootView.h"
#include "ui/shell/MyPopoverBackgroundView.h"

#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QWindow>

using namespace uitest;

namespace {

// A page under the overlay that counts what reaches it.
class SmallViewsPage : public QWidget {
public:
    explicit SmallViewsPage(QWidget* parent) : QWidget(parent) { setAcceptDrops(true); }
    int drags = 0;
    int drops = 0;
    int contextMenus = 0;

protected:
    void dragEnterEvent(QDragEnterEvent* e) override
    {
        ++drags;
        e->acceptProposedAction();
    }
    void dropEvent(QDropEvent* e) override
    {
        ++drops;
        e->acceptProposedAction();
    }
    void contextMenuEvent(QContextMenuEvent*) override { ++contextMenus; }
};

class RootOn : public PopoverRootView {
public:
    RootOn(const QString& minor, QWidget* parent) : PopoverRootView(parent), m_minor(minor) { }

protected:
    QString systemMinorVersion() const override { return m_minor; }

private:
    QString m_minor;
};

int backgroundsIn(QWidget* frame)
{
    return static_cast<int>(frame->findChildren<MyPopoverBackgroundView*>(Qt::FindDirectChildrenOnly).size());
}

} // namespace

TEST(ImageViewsTest, PicturesFitAndOnlyTheMovingKindDragsAWindowThatMovesByItsBackground)
{
    QImage wide(40, 20, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    for (bool movable : {true, false}) {
        SCOPED_TRACE(movable);
        Window window({200, 120});
        window.widget()->setProperty(CLXImageView::movableByWindowBackgroundProperty, movable);
        auto* image = new CLXImageView(window.widget());
        image->setGeometry(10, 10, 20, 20);
        image->setImage(wide);
        auto* tagged = new CLXTagImageView(window.widget());
        tagged->setGeometry(50, 10, 60, 30);
        tagged->setImage(wide);
        tagged->setViewTag(3);
        ASSERT_TRUE(window.show());
        EXPECT_TRUE(image->mouseDownCanMoveWindow());
        EXPECT_EQ(tagged->viewTag(), 3);
        // Scaled down to fit and centred; never scaled up.
        QImage img = picture(image);
        EXPECT_TRUE(near(img.pixelColor(10, 10), Qt::red, 4));
        EXPECT_TRUE(near(img.pixelColor(10, 2), Qt::white, 4));
        img = picture(tagged);
        EXPECT_TRUE(near(img.pixelColor(30, 15), Qt::red, 4));
        EXPECT_TRUE(near(img.pixelColor(5, 15), Qt::white, 4));

        const QPoint start = window.widget()->pos();
        QTest::mousePress(image, Qt::LeftButton, {}, {5, 5});
        QTest::mouseMove(image, {35, 25});
        QTest::mouseRelease(image, Qt::LeftButton, {}, {35, 25});
        EXPECT_EQ(window.widget()->pos(), movable ? start + QPoint(30, 20) : start);
        // The tag view never moves the window.
        const QPoint before = window.widget()->pos();
        QTest::mousePress(tagged, Qt::LeftButton, {}, {5, 5});
        QTest::mouseMove(tagged, {35, 25});
        QTest::mouseRelease(tagged, Qt::LeftButton, {}, {35, 25});
        EXPECT_EQ(window.widget()->pos(), before);
    }
}

class ScreenClickViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        page = new SmallViewsPage(window.widget());
        page->setGeometry(0, 0, 300, 200);
        page->setContextMenuPolicy(Qt::DefaultContextMenu);
        button = new QPushButton("Beneath", page);
        button->setGeometry(20, 20, 100, 30);
        overlay = new CLXScreenClickView(page);
        overlay->setGeometry(0, 0, 300, 200);
        ASSERT_TRUE(window.show());
    }
    Window window{{300, 200}};
    SmallViewsPage* page = nullptr;
    QPushButton* button = nullptr;
    CLXScreenClickView* overlay = nullptr;
};

TEST_F(ScreenClickViewTest, ClicksRightClicksAndFileDragsStopAtTheOverlay)
{
    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::mouseClick(window.widget()->windowHandle(), Qt::LeftButton, {}, {60, 35});
    QTest::mouseClick(window.widget()->windowHandle(), Qt::RightButton, {}, {60, 35});
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(60, 35), overlay->mapToGlobal(QPoint(60, 35)));
    QApplication::sendEvent(overlay, &menu);
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(page->contextMenus, 0);

    // A file dragged over it: taken by the overlay, refused there, never offered beneath.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/report.pdf")});
    QDragEnterEvent enter(QPoint(60, 35), Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, {});
    QApplication::sendEvent(overlay, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::IgnoreAction);
    QDragMoveEvent move(QPoint(70, 40), Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, {});
    QApplication::sendEvent(overlay, &move);
    EXPECT_FALSE(move.isAccepted());
    EXPECT_EQ(page->drags, 0);
    EXPECT_EQ(page->drops, 0);

    // Without the overlay the same input reaches the page and its button.
    overlay->hide();
    QTest::mouseClick(window.widget()->windowHandle(), Qt::LeftButton, {}, {60, 35});
    EXPECT_EQ(clicked.count(), 1);
    QTest::mouseClick(window.widget()->windowHandle(), Qt::RightButton, {}, {200, 150});
    EXPECT_EQ(page->contextMenus, 1);
}

TEST_F(ScreenClickViewTest, PaintsItsColourAndItsImageStretchedOverIt)
{
    // Neither: nothing of its own, what is beneath shows.
    EXPECT_TRUE(near(pixel(window.widget(), {250, 150}), Qt::white, 2));
    overlay->setBackGroundColor(QColor(0, 0, 0, 128));
    EXPECT_TRUE(near(pixel(window.widget(), {250, 150}), QColor(127, 127, 127), 3));
    // An image whose left half is clear, stretched over the colour.
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    image.setPixelColor(1, 0, Qt::red);
    image.setPixelColor(1, 1, Qt::red);
    overlay->setBackGroundColor(Qt::blue);
    overlay->setBackgroundImage(image);
    const QImage img = picture(window.widget());
    EXPECT_TRUE(near(img.pixelColor(30, 100), Qt::blue, 3));
    EXPECT_TRUE(near(img.pixelColor(270, 100), Qt::red, 3));
}

TEST(SpecialSymbolPopoverTest, ShowsTheMessageAsPlainTextInTheTextColour)
{
    UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
    CLXSpecialSymbolPopoverController content;
    QObject owner;
    content.setDelegate(&owner);
    EXPECT_EQ(content.delegate(), &owner);
    QLabel* title = content.mainTitle();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), LocalizedText("TP_NameNotSuppore"));
    EXPECT_TRUE(title->text().contains("< >"));
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_EQ(title->palette().color(QPalette::WindowText), SkinPalette("text_normalColor"));
    UserDefaults::standard().setObject("AppleLanguages", QStringList({"fr"}));
    content.retranslate();
    EXPECT_EQ(title->text(), LocalizedText("TP_NameNotSuppore"));
    EXPECT_TRUE(title->text().startsWith("Un nom"));
    UserDefaults::standard().removeObjectForKey("AppleLanguages");
}

TEST(PopoverRootViewTest, FillsWithThePageColourAndAddsTheShapeBeneathOnNewerSystems)
{
    struct Case {
        const char* minor;
        int backgrounds;
    };
    for (const Case& c : {Case{"9", 0}, Case{"10", 1}, Case{"13", 1}}) {
        SCOPED_TRACE(c.minor);
        Window frame({220, 120});
        auto* root = new RootOn(c.minor, frame.widget());
        root->setGeometry(0, 0, 220, 109);
        ASSERT_TRUE(frame.show());
        EXPECT_EQ(backgroundsIn(frame.widget()), c.backgrounds);
        EXPECT_TRUE(near(pixel(frame.widget(), {100, 50}), SkinPalette("mainView_bgColor_down"), 1));
        if (c.backgrounds == 0)
            continue;
        auto* shape = frame.widget()->findChild<MyPopoverBackgroundView*>();
        // Beneath everything, as large as the frame, and following it.
        EXPECT_EQ(frame.widget()->children().indexOf(shape), 0);
        EXPECT_EQ(shape->geometry(), frame.widget()->rect());
        frame.widget()->resize(260, 140);
        EXPECT_EQ(shape->geometry(), QRect(0, 0, 260, 140));

        // Moving to another window adds one there too.
        Window other({200, 100});
        ASSERT_TRUE(other.show());
        root->setParent(other.widget());
        root->show();
        EXPECT_EQ(backgroundsIn(other.widget()), 1);
        EXPECT_EQ(backgroundsIn(frame.widget()), 1);
    }
}

TEST(PopoverBackgroundTest, ShapeIsARoundedBodyWithAnArrowDownToTheMiddle)
{
    const QPainterPath shape = MyPopoverBackgroundView::popoverShape({200, 100});
    EXPECT_TRUE(shape.contains(QPointF(100, 99.5)));  // the arrow's tip
    EXPECT_TRUE(shape.contains(QPointF(100, 90)));
    EXPECT_FALSE(shape.contains(QPointF(85, 95)));    // beside the arrow, below the body
    EXPECT_TRUE(shape.contains(QPointF(88, 88.5)));   // the arrow's base runs 13 either side
    EXPECT_FALSE(shape.contains(QPointF(0.3, 0.3)));  // a rounded corner
    EXPECT_TRUE(shape.contains(QPointF(5, 5)));

    Window window({200, 100});
    QPalette dark = window.widget()->palette();
    dark.setColor(QPalette::Window, QColor(20, 20, 20));
    window.widget()->setPalette(dark);
    auto* view = new MyPopoverBackgroundView(QRect(0, 0, 200, 100), window.widget());
    ASSERT_TRUE(window.show());
    const QImage img = picture(view);
    const QColor page = SkinPalette("mainView_bgColor");
    EXPECT_TRUE(near(img.pixelColor(100, 50), page, 2));
    EXPECT_TRUE(near(img.pixelColor(100, 96), page, 30));
    EXPECT_TRUE(near(img.pixelColor(20, 95), QColor(20, 20, 20), 2));
}
