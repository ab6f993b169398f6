// The gradient button and the busy push button: looks by mouse state, actions,
// title and image placement, the add button's glyph and the busy dots.
#include "../UiTestSupport.h"

#include "core/SkinPalette.h"
#include "ui/controls/CLXGridientButton.h"
#include "ui/controls/CLXLoginButton.h"

#include <cmath>

using namespace uitest;

namespace {

// Every state uses the same colour at both gradient ends, so any sampled background pixel should
// read exactly that state's colour.
const QColor kGradientNormal(200, 0, 0);
const QColor kEnter(0, 190, 0);
const QColor kDown(0, 0, 200);
const QColor kForbidden(110, 110, 110);

// The button calls pressed by name through setTarget and setAction, and count records how many
// actions arrived.
class GradientReceiver : public QObject {
    Q_OBJECT
public:
    int count = 0;
public slots:
    void pressed() { ++count; }
};

// Records the tag passed to each delegate call, so the log shows both which callback fired and for
// which button.
class GradientDelegateLog : public MouseEnumDelegate {
public:
    QStringList calls;
    void mouseEnterTag(int tag) override { calls << QString("enter %1").arg(tag); }
    void mouseUpTag(int tag) override { calls << QString("up %1").arg(tag); }
};

// Shared by both fixtures. It gives a left-to-right gradient of one colour per state (normal,
// entered, down, forbidden) and a white 12-point title "OK".
void giveLooks(CLXGradientLook* b)
{
    b->setIsLeftRightGridient(true, kGradientNormal, kGradientNormal, kEnter, kEnter, kDown, kDown, kForbidden, kForbidden);
    b->setButtonTitle("OK", Qt::white, Qt::white, Qt::white, Qt::white, 12, false);
}

// How many pixels of the picture are close to a colour.
int countOf(const QImage& img, const QColor& colour, QRect area = {})
{
    if (area.isNull())
        area = img.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += near(img.pixelColor(x, y), colour, 30) ? 1 : 0;
    return n;
}

// Left-most and right-most columns holding a pixel of the colour.
std::pair<int, int> columnsOf(const QImage& img, const QColor& colour)
{
    int lo = img.width(), hi = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (near(img.pixelColor(x, y), colour, 60)) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
    return {lo, hi};
}

} // namespace

class GradientButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        button = new CLXGridientButton(window.widget());
        button->setGeometry(20, 20, 120, 30);
        // Tag 7 is what the delegate log shows for this button.
        button->setTag(7);
        giveLooks(button);
        button->setDelegate(&delegate);
        button->setTarget(&receiver);
        button->setAction("pressed");
        ASSERT_TRUE(window.show());
    }
    // A point of the background away from the title.
    QColor background() { return pixel(button, {110, 15}); }

    Window window;
    CLXGridientButton* button = nullptr;
    GradientDelegateLog delegate;
    GradientReceiver receiver;
};

TEST_F(GradientButtonTest, WalksItsLooksAndReleasedDrawsNormal)
{
    EXPECT_TRUE(near(background(), kGradientNormal));
    moveTo(button);
    EXPECT_EQ(button->buttonType(), MouseState::Entered);
    EXPECT_TRUE(near(background(), kEnter));
    press(button);
    EXPECT_EQ(button->buttonType(), MouseState::Down);
    EXPECT_TRUE(near(background(), kDown));
    release(button);
    EXPECT_EQ(button->buttonType(), MouseState::Up);
    EXPECT_TRUE(near(background(), kGradientNormal)); // released: normal look although the pointer is over it
    EXPECT_EQ(receiver.count, 1);
    moveAway(window.widget());
    EXPECT_EQ(button->buttonType(), MouseState::Exited);
    // The delegate hears enter once and up twice. The second up comes from leaving, so leaving
    // reports through mouseUpTag and there is no separate exit call.
    EXPECT_EQ(delegate.calls, QStringList({"enter 7", "up 7", "up 7"}));
}

TEST_F(GradientButtonTest, DoubleClickSendsOnceButTheAddButtonSendsTwice)
{
    // A plain button sends once for a double click. As an add button it sends for each click, so
    // the count goes 1 + 2 = 3.
    doubleClick(button);
    EXPECT_EQ(receiver.count, 1);
    button->setIsAddButton(true);
    doubleClick(button);
    EXPECT_EQ(receiver.count, 3);
    press(button);
    // A release outside the button at (200, 100) sends nothing.
    release(button, {200, 100});
    EXPECT_EQ(receiver.count, 3);
}

// While disabled, presses, releases and leaving neither change the state nor send; the state stays
// Entered from before disabling.
TEST_F(GradientButtonTest, DisabledDrawsForbiddenLookAndKeepsItsState)
{
    moveTo(button);
    button->setEnabled(false);
    EXPECT_TRUE(near(background(), kForbidden));
    press(button);
    release(button);
    moveAway(window.widget());
    EXPECT_EQ(button->buttonType(), MouseState::Entered);
    EXPECT_EQ(receiver.count, 0);
    EXPECT_TRUE(near(background(), kForbidden));
}

TEST_F(GradientButtonTest, GradientRunsOpaqueAlongItsDirection)
{
    QColor halfBlue(0, 0, 255, 100);
    // The second colour has alpha 100, yet the far end must read opaque blue.
    button->setIsLeftRightGridient(true, QColor(255, 0, 0), halfBlue, {}, {}, {}, {}, {}, {});
    button->setButtonTitle("", {}, {}, {}, {}, 12, false);
    QImage img = picture(button);
    EXPECT_TRUE(near(img.pixelColor(6, 15), QColor(255, 0, 0), 12));   // first tenth: first colour
    EXPECT_TRUE(near(img.pixelColor(118, 15), QColor(0, 0, 255), 12)); // drawn opaque
    // A left-to-right gradient is constant down each column, so the top and bottom of column 60
    // match.
    EXPECT_TRUE(near(img.pixelColor(60, 2), img.pixelColor(60, 27), 2));

    // With false, the same colours run top to bottom instead.
    button->setIsLeftRightGridient(false, QColor(255, 0, 0), halfBlue, {}, {}, {}, {}, {}, {});
    img = picture(button);
    EXPECT_TRUE(near(img.pixelColor(60, 1), QColor(255, 0, 0), 20));
    EXPECT_TRUE(near(img.pixelColor(60, 29), QColor(0, 0, 255), 20));

    // No normal left colour: no background at all; an absent hover colour is black.
    button->setIsLeftRightGridient(true, {}, halfBlue, {}, {}, {}, {}, {}, {});
    // Without a normal left colour no background is painted, so the white window shows through.
    EXPECT_TRUE(near(pixel(button, {110, 15}), Qt::white));
    moveTo(button);
    EXPECT_TRUE(near(pixel(button, {110, 15}), Qt::black));
}

TEST_F(GradientButtonTest, CornersBorderAndPlainFill)
{
    // Corner radius 0 means 5: the very corner stays unpainted.
    EXPECT_TRUE(near(pixel(button, {0, 0}), Qt::white));
    // Arguments after the flag are the normal, entered, down and forbidden border colours and a
    // width of 2. The entered colour is left empty on purpose.
    button->setButtonBorder(true, QColor(0, 0, 0), {}, QColor(255, 0, 255), kForbidden, 2);
    EXPECT_TRUE(near(pixel(button, {60, 0}), Qt::black, 40));
    moveTo(button); // no hover border colour: the normal one
    EXPECT_TRUE(near(pixel(button, {60, 0}), Qt::black, 40));
    press(button);
    // Pressing switches the top edge to the down border colour.
    EXPECT_TRUE(near(pixel(button, {60, 0}), QColor(255, 0, 255), 40));
    release(button);

    // With no gradient the background is a plain fill. update is needed because the fill colours
    // alone do not repaint.
    button->setIsNoGridient(true);
    button->setNormalFillColor(QColor(250, 250, 0), QColor(0, 250, 250), QColor(250, 0, 250));
    button->update();
    EXPECT_TRUE(near(background(), QColor(250, 250, 0)));
}

TEST_F(GradientButtonTest, TitleBoxRules)
{
    const QColor kTitle(255, 255, 0);
    const QString title = "Save";
    button->setButtonTitle(title, kTitle, kTitle, kTitle, kTitle, 14, false);
    // The title width comes from the button's own measuring at size 14, so the expected positions
    // use the same numbers the painter uses.
    const qreal tw = button->calcuTextBounds(title, 14).width();
    ASSERT_GT(tw, 10);

    // Centred by default.
    auto [lo, hi] = columnsOf(picture(button), kTitle);
    // Centred means x = ceil((120 - tw) / 2); for tw = 30 that is 45.
    EXPECT_NEAR(lo, std::ceil((120 - tw) / 2), 2);

    // Right alignment ends the title at the right edge.
    button->setIsRightAlignment(true);
    button->update();
    std::tie(lo, hi) = columnsOf(picture(button), kTitle);
    // Right alignment starts at ceil(120 - tw), so the last glyph column reaches at least 116.
    EXPECT_NEAR(lo, std::ceil(120 - tw), 2);
    EXPECT_GE(hi, 116);

    // A left image: tx = ceil((W - tw - iw - s) / 2) + iw + s, the image at tx - iw - s - 3.
    button->setIsRightAlignment(false);
    button->setHasLeftImage(true);
    button->setLeftImage(solid(QColor(0, 255, 255), {16, 16}));
    button->setSpaceWithText(4);
    button->update();
    // With iw = 16 and s = 4: tx = ceil((120 - tw - 20) / 2) + 20. The image starts at tx - 16 - 4
    // - 3 = tx - 23, so that column is cyan and the one before it is not.
    const int tx = static_cast<int>(std::ceil((120 - tw - 16 - 4) / 2) + 20);
    const QImage img = picture(button);
    EXPECT_TRUE(near(img.pixelColor(tx - 23, 15), QColor(0, 255, 255)));
    EXPECT_FALSE(near(img.pixelColor(tx - 24, 15), QColor(0, 255, 255)));
    std::tie(lo, hi) = columnsOf(img, kTitle);
    EXPECT_NEAR(lo, tx, 2);

    // A title wider than W - 4 starts at x = 2 and is cut.
    button->setHasLeftImage(false);
    // Forty 'W's are far wider than 120 - 4 = 116, so the title starts at x = 2 and is clipped at
    // the right edge.
    button->setButtonTitle(QString(40, 'W'), kTitle, kTitle, kTitle, kTitle, 14, false);
    std::tie(lo, hi) = columnsOf(picture(button), kTitle);
    EXPECT_NEAR(lo, 2, 2);
    EXPECT_LE(hi, 119);
}

TEST_F(GradientButtonTest, AddButtonDrawsPlusOrChevronInTheSkinColour)
{
    // The glyph colour is read from the skin palette, not from the title colours.
    const QColor glyph = SkinPalette("mainView_bgColor");
    button->setButtonTitle("New", QColor(10, 10, 10), QColor(10, 10, 10), QColor(10, 10, 10), QColor(10, 10, 10), 14,
                           false);
    button->setIsAddButton(true);
    button->update();
    const qreal tw = button->calcuTextBounds("New", 14).width();
    // The title and an 18 px glyph slot are centred together, so the glyph slot starts at g. cx =
    // g + 6 lies inside the plus, and cy = (30 - 2) / 2 = 14.
    const qreal g = (120 - 18 - tw) / 2;
    const int cx = static_cast<int>(g + 6);
    const int cy = static_cast<int>((30 - 2) / 2);
    EXPECT_TRUE(near(pixel(button, {cx, cy}), glyph, 30)) << pixel(button, {cx, cy}).name().toStdString();
    // The vertical bar of the plus.
    EXPECT_TRUE(near(pixel(button, {cx, 10}), glyph, 40));

    button->setIsOpenMenu(true);
    const QImage chevron = picture(button);
    // The open-menu chevron has no vertical bar, so (cx, 10) loses the glyph colour.
    EXPECT_FALSE(near(chevron.pixelColor(cx, 10), glyph, 40)); // no bar any more
    // The chevron must still put more than ten glyph-coloured pixels in a 14 x 10 box around the
    // glyph slot.
    EXPECT_GT(countOf(chevron, glyph, QRect(int(g), cy - 4, 14, 10)), 10);

    // setIsAddButton clears the open menu.
    button->setIsAddButton(true);
    EXPECT_FALSE(button->isOpenMenu());

    // No title colour: neither title nor glyph.
    button->setButtonTitle("New", {}, {}, {}, {}, 14, false);
    EXPECT_EQ(countOf(picture(button), glyph, QRect(int(g), 8, 14, 14)), 0);
}

class LoginButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        button = new CLXLoginButton(window.widget());
        button->setGeometry(10, 10, 200, 40);
        giveLooks(button);
        button->setTarget(&receiver);
        button->setAction("pressed");
        ASSERT_TRUE(window.show());
    }
    // The dots are the sublayers of the button's layer, and their frames are read in sublayer
    // order.
    QList<QRectF> dotFrames() const
    {
        QList<QRectF> frames;
        for (CLXLayer* dot : CLXLayer::layerFor(button)->sublayers())
            frames << dot->frame();
        return frames;
    }

    Window window;
    CLXLoginButton* button = nullptr;
    GradientReceiver receiver;
};

TEST_F(LoginButtonTest, DotsAreCentredByWidth)
{
    button->loadAnimation();
    // The dots are 6 x 6 and 20 apart. The middle one spans 97..103, centred on 100 = 200 / 2, and
    // y = 17 centres them on 20 = 40 / 2. The title is cleared while they show.
    EXPECT_EQ(dotFrames(), QList<QRectF>({{77, 17, 6, 6}, {97, 17, 6, 6}, {117, 17, 6, 6}}));
    EXPECT_TRUE(button->buttonTitle().isEmpty());

    button->resize(120, 40);
    // A second load replaces the dots rather than adding more, and at width 120 the spacing
    // narrows to 14: the middle dot 57..63 is centred on 60.
    button->loadAnimation(); // again: still three dots
    EXPECT_EQ(dotFrames(), QList<QRectF>({{43, 17, 6, 6}, {57, 17, 6, 6}, {71, 17, 6, 6}}));

    // This variant keeps 20 px spacing around the same centre (37, 57, 77) but puts the dots at y
    // = 8.
    button->sendlogViewloadAnimation();
    EXPECT_EQ(dotFrames(), QList<QRectF>({{37, 8, 6, 6}, {57, 8, 6, 6}, {77, 8, 6, 6}}));
}

TEST_F(LoginButtonTest, DotsPulseOneAfterAnother)
{
    button->loadAnimation();
    const CLXLayer* dots[] = {button->oneCircleLayer(), button->twoCircleLayer(), button->threeCircleLayer()};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(dots[i], nullptr);
        const auto* pulse = dynamic_cast<const CLXBasicAnimation*>(dots[i]->animationForKey("1"));
        ASSERT_NE(pulse, nullptr);
        EXPECT_EQ(pulse->keyPath, "transform.scale");
        EXPECT_DOUBLE_EQ(pulse->fromValue.toDouble(), 0.6);
        EXPECT_DOUBLE_EQ(pulse->toValue.toDouble(), 1.4);
        EXPECT_FLOAT_EQ(static_cast<float>(pulse->duration), 0.4f);
        EXPECT_TRUE(pulse->autoreverses);
        EXPECT_EQ(pulse->repeatCount, CLXAnimation::repeatForever);
        // Each dot's begin time is 0.2 s later than the previous one, at 0, 0.2 and 0.4, so the
        // pulses run one after another.
        EXPECT_NEAR(pulse->beginTime - pulse->createdAt, 0.2 * i, 1e-9);
    }
    // White dots show over the button's colour where the title was.
    const QImage img = picture(button);
    // Points 80 and 120 fall inside the first (77..83) and third (117..123) dots. Point 90 lies
    // between dots and shows the normal background.
    EXPECT_TRUE(near(img.pixelColor(80, 20), Qt::white, 20));
    EXPECT_TRUE(near(img.pixelColor(120, 20), Qt::white, 20));
    EXPECT_TRUE(near(img.pixelColor(90, 20), kGradientNormal, 20));

    // Ending the animation drops the dot layers and pointers and repaints the plain background.
    // Calling it again while idle does nothing.
    button->endAnimation();
    EXPECT_EQ(button->oneCircleLayer(), nullptr);
    EXPECT_TRUE(dotFrames().isEmpty());
    EXPECT_TRUE(near(pixel(button, {80, 20}), kGradientNormal, 20));
    button->endAnimation(); // idle: nothing happens
}

TEST_F(LoginButtonTest, BusyButtonStillSendsItsActionOncePerClick)
{
    button->loadAnimation();
    button->setIsLogining(true);
    press(button);
    release(button);
    EXPECT_EQ(receiver.count, 1);
    // Even while busy, a double click adds only one action, so the count goes 1 to 2.
    doubleClick(button);
    EXPECT_EQ(receiver.count, 2);
}

TEST_F(LoginButtonTest, SquareShapeWithNoCorner)
{
    // A corner radius of 8 leaves pixel (0, 0) unpainted. setHasNoCorner fills it with the normal
    // colour instead.
    button->setCornerRadius(8);
    EXPECT_TRUE(near(pixel(button, {0, 0}), Qt::white));
    button->setHasNoCorner(true);
    button->update();
    EXPECT_TRUE(near(pixel(button, {0, 0}), kGradientNormal));
}

#include "GradientButtonsTest.moc"
