// The drawn text and link buttons: looks by mouse state, where their titles go,
// how they click, and the sort chevron.
#include "../UiTestSupport.h"
#include "support/TestWait.h"

#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "ui/controls/CLXArrowButton.h"
#include "ui/controls/CLXLinkButton.h"
#include "ui/controls/CLXMyDrawCommonly.h"
#include "ui/controls/CLXSelectedButton.h"
#include "ui/controls/CLXTextLinkButton.h"
#include "ui/controls/DesignFonts.h"

#include <cmath>

using namespace uitest;

namespace {

// Five far-apart colours, one for each mouse state plus the text, so a sampled pixel or an ink box
// shows which state the widget drew.
const QColor kExited(200, 0, 0);
const QColor kUp(0, 170, 0);
const QColor kDown(0, 0, 210);
const QColor kEntered(220, 200, 0);
const QColor kText(10, 10, 10);

// Counts every action it gets. sorted also records the sender's direction at the moment of the
// call, which is how the arrow test shows the flip comes before the action.
class TextButtonReceiver : public QObject {
    Q_OBJECT
public:
    int count = 0;
    QList<bool> ascending;
public slots:
    void pressed() { ++count; }
    void sorted(QObject* sender)
    {
        ++count;
        // The cast assumes the sender is a CLXArrowButton; only the arrow test connects this slot.
        ascending << static_cast<CLXArrowButton*>(sender)->isAscending();
    }
};

// Columns and rows holding pixels near a colour: {left, top, right, bottom}, or
// an invalid rectangle.
QRect extentOf(const QImage& img, const QColor& colour, int tolerance = 90)
{
    // The box starts inverted, with left past the right edge and right at -1, so the first
    // matching pixel sets all four bounds. Matches only at (3,5) and (7,2) give the box from (3,2)
    // to (7,5); with no match r stays -1 and an invalid QRect is returned.
    int l = img.width(), t = img.height(), r = -1, b = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (near(img.pixelColor(x, y), colour, tolerance)) {
                l = std::min(l, x);
                r = std::max(r, x);
                t = std::min(t, y);
                b = std::max(b, y);
            }
    // A QRect built from two corners includes both, so its width is r - l + 1.
    return r < 0 ? QRect() : QRect(QPoint(l, t), QPoint(r, b));
}

} // namespace

class MyDrawCommonlyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        button = new CLXMyDrawCommonly(window.widget());
        button->setGeometry(20, 20, 120, 40);
        // An empty title leaves a plain fill, so a sampled pixel shows only the state colour.
        button->setTitleName("", 0, 0, DesignFonts::font("Helvetica Neue", 14));
        // The order is exited, up, down, entered, as the state checks in the first test show.
        button->WithMouseExitedfillColor(kExited, kUp, kDown, kEntered);
        button->setTarget(&receiver);
        button->setAction("pressed");
        ASSERT_TRUE(window.show());
    }
    // (5,5) lies inside the face and away from any title, so it reads the fill alone.
    QColor fill() { return pixel(button, {5, 5}); }

    Window window;
    CLXMyDrawCommonly* button = nullptr;
    TextButtonReceiver receiver;
};

TEST_F(MyDrawCommonlyTest, TakesEachStatesColoursAndActsOnAReleaseInside)
{
    // Before any pointer event the state is None, yet the button is drawn in the exited colour.
    EXPECT_EQ(button->buttonType(), MouseState::None);
    EXPECT_TRUE(near(fill(), kExited)); // never set draws like exited
    moveTo(button);
    EXPECT_EQ(button->buttonType(), MouseState::Entered);
    EXPECT_TRUE(near(fill(), kEntered));
    press(button);
    EXPECT_TRUE(near(fill(), kDown));
    release(button);
    EXPECT_EQ(button->buttonType(), MouseState::Up);
    EXPECT_TRUE(near(fill(), kUp));
    EXPECT_EQ(receiver.count, 1);
    // Every click counts, a double click twice; a release outside not at all.
    doubleClick(button);
    EXPECT_EQ(receiver.count, 3);
    press(button);
    // (300,5) lies outside the 120-pixel-wide button, so this release must not act.
    release(button, {300, 5});
    EXPECT_EQ(receiver.count, 3);
    moveAway(window.widget());
    EXPECT_EQ(button->buttonType(), MouseState::Exited);
    EXPECT_TRUE(near(fill(), kExited));
}

TEST_F(MyDrawCommonlyTest, IgnoresThePointerWhileDisabled)
{
    button->setEnabled(false);
    moveTo(button);
    press(button);
    release(button);
    // Disabled, the state never leaves None and no action is sent.
    EXPECT_EQ(button->buttonType(), MouseState::None);
    EXPECT_EQ(receiver.count, 0);
    EXPECT_TRUE(near(fill(), kExited));
}

TEST_F(MyDrawCommonlyTest, TrimmedTitleCentredTwoPointsAboveTheMiddle)
{
    const QFont font = DesignFonts::font("Helvetica Neue", 14);
    const QColor white(255, 255, 255);
    button->WithMouseExitedfillColor(white, white, white, white);
    button->WithMouseExitedtextColor(kText, kText, kText, kText);
    button->setTitleName("Help", 0, 0, font);
    button->update();
    const QImage plain = picture(button);
    // Spaces and a newline around the title must give the same pixels as plain "Help", which shows
    // the title is trimmed before it is drawn.
    button->setTitleName("  Help \n", 0, 0, font);
    button->update();
    EXPECT_EQ(picture(button), plain);
    EXPECT_EQ(button->textColor(), kText);

    // The title's box is ((W - tw) / 2, (H - th) / 2 - 2): the same title drawn
    // there by hand inks the same pixels.
    const QSizeF size = StringHelper::calcuTextBounds("Help", font).size();
    // If "Help" measured 30 by 17, the box would start at x (120 - 30) / 2 = 45 and y (40 - 17) /
    // 2 - 2 = 9.5.
    const QRectF box((120 - size.width()) / 2, (40 - size.height()) / 2 - 2, size.width(), size.height());
    QImage expected(120, 40, QImage::Format_ARGB32);
    expected.fill(white);
    {
        QPainter p(&expected);
        p.setFont(font);
        p.setPen(kText);
        p.drawText(box, Qt::AlignHCenter | Qt::AlignTop, "Help");
    }
    // Comparing ink boxes rather than whole images lets the two drawings differ in edge shading
    // while the title's position is still fixed exactly.
    const QRect ink = extentOf(plain, kText);
    ASSERT_TRUE(ink.isValid());
    EXPECT_EQ(ink, extentOf(expected, kText));
    // The ink's centre column must lie within 3 pixels of 60, half of the 120-pixel width.
    EXPECT_NEAR((ink.left() + ink.right()) / 2.0, 60, 3);
}

TEST_F(MyDrawCommonlyTest, RoundedShapeOverItsBackgroundWithAnInnerOutline)
{
    const QColor square(0, 200, 200);
    button->setBackgroundColor(square);
    button->setTitleName("", 8, 2, DesignFonts::font("Helvetica Neue", 14));
    button->WithMouseExitedLineColor(kDown, kDown, kDown, kDown);
    // (0,0) lies outside the rounded corner and shows the square. (0,20) on the left edge and
    // (60,0) on the top edge lie on the outline. (60,20), the centre, shows the exited fill.
    const QImage img = picture(button);
    EXPECT_TRUE(near(img.pixelColor(0, 0), square));  // the square behind the rounded corner
    EXPECT_TRUE(near(img.pixelColor(0, 20), kDown));  // the inner half of the outline
    EXPECT_TRUE(near(img.pixelColor(60, 0), kDown));
    EXPECT_TRUE(near(img.pixelColor(60, 20), kExited));

    // Unset, the square behind is the skin's background.
    button->setBackgroundColor(QColor());
    // An invalid QColor clears the colour that was set above.
    EXPECT_TRUE(near(picture(button).pixelColor(0, 0), SkinPalette("mainView_bgColor")));
}

class TextLinkButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        button = new CLXTextLinkButton(window.widget());
        // The button is 360 by 30 inside a 400 by 100 window.
        button->setGeometry(10, 20, 360, 30);
        button->setTarget(&receiver);
        button->setAction("pressed");
        ASSERT_TRUE(window.show());
    }
    Window window{{400, 100}};
    CLXTextLinkButton* button = nullptr;
    TextButtonReceiver receiver;
};

TEST_F(TextLinkButtonTest, LongTitleIsCutInTheMiddleTo112UnlessUnderlinedOrUnlimited)
{
    const QString title = "Documents/Projects/Archive/Photographs";
    button->setButtonWithTitle(title, 13, kText, kEntered, kDown);
    const qreal tw = StringHelper::calcuTextBounds(title, DesignFonts::font("Helvetica Neue", 13)).width();
    // The title must be wider than 140, so that a cut at 112 can be seen and uncut ink can reach
    // past 130.
    ASSERT_GT(tw, 140);

    QImage img = picture(button);
    // With neither underline nor unlimited width, the title box is capped at 112, starts at x 0,
    // and the ink stays inside it.
    EXPECT_EQ(button->titleRect().width(), 112);
    EXPECT_EQ(button->titleRect().x(), 0);
    QRect ink = extentOf(img, kText);
    EXPECT_LE(ink.right(), 112);

    button->setHasUnderLine(true);
    button->update();
    img = picture(button);
    // When underlined, the box takes the measured width rounded up; a width of 187.3 would become
    // 188.
    EXPECT_EQ(button->titleRect().width(), std::ceil(tw));
    EXPECT_GT(extentOf(img, kText).right(), 130);

    button->setHasUnderLine(false);
    button->setUnLimitWidth(true);
    img = picture(button);
    EXPECT_EQ(button->titleRect().width(), std::ceil(tw));
    EXPECT_GT(extentOf(img, kText).right(), 130);
    // Vertically centred, rounded up.
    EXPECT_EQ(button->titleRect().y(), std::ceil((30 - button->titleRect().height()) / 2));
}

TEST_F(TextLinkButtonTest, ColourFollowsThePointerButNotWhileDisabled)
{
    button->setButtonWithTitle("Open", 14, kExited, kEntered, kDown);
    // The tolerance of 40, tighter than the default, limits each check to ink of the one colour
    // asked for.
    auto inkIn = [&](const QColor& c) { return extentOf(picture(button), c, 40).isValid(); };
    EXPECT_TRUE(inkIn(kExited));
    // (10,15) is near the left end and at mid-height, inside where the short title is drawn.
    moveTo(button, {10, 15});
    EXPECT_EQ(button->mouseType(), MouseState::Entered);
    EXPECT_TRUE(inkIn(kEntered));
    press(button, {10, 15});
    EXPECT_TRUE(inkIn(kDown));
    release(button, {10, 15});
    EXPECT_EQ(receiver.count, 1);
    EXPECT_TRUE(inkIn(kExited)); // released: the normal colour

    button->setEnabled(false);
    press(button, {10, 15});
    // Disabled, the state still records Down, but the drawing keeps the normal colour and no
    // action fires.
    EXPECT_EQ(button->mouseType(), MouseState::Down);
    EXPECT_TRUE(inkIn(kExited));
    EXPECT_FALSE(inkIn(kDown));
    release(button, {10, 15});
    EXPECT_EQ(receiver.count, 1);

    // No title: nothing at all.
    button->setButtonTitle(QString());
    button->update();
    // With the title cleared, no ink in the normal colour remains.
    EXPECT_FALSE(inkIn(kExited));
}

TEST(LinkButtonTest, UnderlinesOnHoverAndActsOnThePress)
{
    Window window;
    auto* button = new CLXLinkButton(window.widget());
    button->setGeometry(20, 20, 200, 24);
    button->setText("Forgot password?");
    TextButtonReceiver receiver;
    button->setTarget(&receiver);
    button->setAction("pressed");
    ASSERT_TRUE(window.show());
    // The default text colour comes from the skin palette.
    EXPECT_EQ(button->textColor(), SkinPalette("text_click_normalColor"));
    const QImage plain = picture(button);
    EXPECT_TRUE(extentOf(plain, button->textColor(), 60).isValid());

    moveTo(button);
    EXPECT_TRUE(button->isUnderlined());
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    // Hovering underlines the text, so the picture differs from the plain one.
    EXPECT_NE(picture(button), plain);

    // The press acts at once; dragging away and releasing outside changes nothing.
    press(button);
    // The count rises on the press itself, before any release.
    EXPECT_EQ(receiver.count, 1);
    // (400,150) lies outside the 200 by 24 button.
    QTest::mouseMove(button, {400, 150});
    release(button, {400, 150});
    EXPECT_EQ(receiver.count, 1);
    // The underline goes on the next turn of the event loop.
    EXPECT_TRUE(waitUntil([&] { return !button->isUnderlined(); }));

    moveAway(window.widget());
    EXPECT_EQ(button->cursor().shape(), Qt::ArrowCursor);
    // After the pointer leaves, the cursor is the arrow again and the picture matches the first
    // one exactly.
    EXPECT_EQ(picture(button), plain);

    // A new colour shows at the next rebuild.
    button->setTextColor(kExited);
    // setTextColor alone leaves the picture unchanged; only setNoUnderlineLink redraws it in the
    // new colour.
    EXPECT_EQ(picture(button), plain);
    button->setNoUnderlineLink();
    EXPECT_TRUE(extentOf(picture(button), kExited, 60).isValid());

    button->setEnabled(false);
    press(button);
    release(button);
    // Disabled, a press no longer acts, so the count stays at 1.
    EXPECT_EQ(receiver.count, 1);
}

TEST(SelectedButtonTest, OnlyAClickOnAnUnselectedButtonReports)
{
    Window window;
    auto* button = new CLXSelectedButton(window.widget());
    button->setGeometry(20, 20, 100, 24);
    TextButtonReceiver receiver;
    ASSERT_TRUE(window.show());
    // No font yet: nothing is drawn.
    button->setButtonTitle("Files");
    // Without a font the title is stored but nothing is drawn.
    EXPECT_FALSE(extentOf(picture(button), kText, 60).isValid());

    // From the checks that follow, the order is hover colour, pressed colour, normal text colour,
    // selected colour, then font and title.
    button->setEnterColor(kEntered, kDown, kText, kExited, DesignFonts::font("Helvetica Neue", 14), "Files");
    EXPECT_TRUE(extentOf(picture(button), kText, 60).isValid());
    moveTo(button);
    EXPECT_TRUE(extentOf(picture(button), kEntered, 40).isValid());
    press(button);
    EXPECT_TRUE(extentOf(picture(button), kDown, 40).isValid());
    // Without a target a click still selects.
    release(button);
    EXPECT_TRUE(button->isSelect());
    EXPECT_TRUE(extentOf(picture(button), kExited, 40).isValid());

    button->setTarget(&receiver);
    button->setAction("pressed");
    QTest::mouseClick(button, Qt::LeftButton);
    // A click on a button that is already selected sends no action.
    EXPECT_EQ(receiver.count, 0); // already selected

    button->setIsSelect(false);
    press(button);
    // A release outside neither selects the button nor reports.
    release(button, {300, 5}); // outside
    EXPECT_FALSE(button->isSelect());
    // With no position given, QTest::mouseClick presses and releases at the widget's centre.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(button->isSelect());
    EXPECT_EQ(receiver.count, 1);

    // Disabled: it still selects, but reports nothing.
    button->setIsSelect(false);
    button->setEnabled(false);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(button->isSelect());
    EXPECT_EQ(receiver.count, 1);
}

TEST(ArrowButtonTest, FlipsBeforeItsActionAndDrawsItsChevron)
{
    Window window;
    // The window is painted mid-grey, so the chevron is drawn over a fixed backdrop.
    QPalette grey = window.widget()->palette();
    grey.setColor(QPalette::Window, QColor(128, 128, 128));
    window.widget()->setPalette(grey);
    auto* arrow = new CLXArrowButton(window.widget());
    // The arrow is 14 wide and 38 high; the chevron's expected box is 4 to 12 across and 19 to 24
    // down.
    arrow->setGeometry(20, 10, 14, 38);
    TextButtonReceiver receiver;
    arrow->setTarget(&receiver);
    arrow->setAction("sorted");
    ASSERT_TRUE(window.show());
    const QColor ink = SkinPalette("text_normalColor");

    // Descending: the tip at y 24, the arms up at y 19.
    QRect chevron = extentOf(picture(arrow), ink, 40);
    ASSERT_TRUE(chevron.isValid());
    EXPECT_NEAR(chevron.left(), 4, 1);
    EXPECT_NEAR(chevron.right(), 12, 1);
    EXPECT_NEAR(chevron.top(), 19, 1);
    EXPECT_NEAR(chevron.bottom(), 24, 1);
    const QImage down = picture(arrow);

    QTest::mouseClick(arrow, Qt::LeftButton);
    // The slot reads isAscending while the action runs, and it already reads true, so the
    // direction flips before the action is sent.
    EXPECT_EQ(receiver.ascending, QList<bool>({true}));
    const QImage up = picture(arrow);
    EXPECT_NE(up, down);
    // Flipped, the chevron fills the same box, only turned over.
    EXPECT_EQ(extentOf(up, ink, 40), chevron); // same box, turned over
    // The tip: ascending has ink at the top middle, descending at the bottom middle.
    EXPECT_TRUE(near(up.pixelColor(8, 19), ink, 90) || near(up.pixelColor(8, 20), ink, 90));
    EXPECT_TRUE(near(down.pixelColor(8, 23), ink, 90) || near(down.pixelColor(8, 24), ink, 90));

    // Released outside: no flip, no action.
    press(arrow);
    release(arrow, {200, 100});
    // The direction is still ascending from the first click, and the count has not moved.
    EXPECT_TRUE(arrow->isAscending());
    EXPECT_EQ(receiver.count, 1);

    // Blending in: the chevron takes the background colour; a click still flips.
    arrow->setIsHightLight(true);
    const QImage blended = picture(arrow);
    // With highlight on, no pixel is in the normal ink; the chevron is drawn in the skin's
    // background colour instead.
    EXPECT_FALSE(extentOf(blended, ink, 40).isValid());
    EXPECT_TRUE(extentOf(blended, SkinPalette("mainView_bgColor"), 40).isValid());
    QTest::mouseClick(arrow, Qt::LeftButton);
    // The flip still runs before the action, so the second recorded direction is false.
    EXPECT_EQ(receiver.ascending, QList<bool>({true, false}));

    // The offset is rounded up.
    arrow->setIsHightLight(false);
    arrow->setSpaceX(1.2f);
    EXPECT_EQ(arrow->spac(), 2);
    // 1.2 rounds up to 2, and the chevron's left edge moves from about 4 to about 6.
    EXPECT_NEAR(extentOf(picture(arrow), ink, 40).left(), 6, 1);
}

#include "DrawnTextButtonsTest.moc"
