// The four image buttons: their mouse states on enter, press, release and leave,
// their actions, and the image each state draws.
#include "../UiTestSupport.h"

#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "ui/controls/CLXDrawImageBtn.h"
#include "ui/controls/CLXImageAndColorButton.h"
#include "ui/controls/CLXToolBarButton.h"
#include "ui/controls/HoverButton.h"

#include <QSignalSpy>

using namespace uitest;

namespace {

// One colour per image state, so the centre pixel tells which image was drawn.
const QColor kImageNormal(200, 30, 30);
const QColor kHover(30, 160, 40);
const QColor kPressed(30, 60, 200);
const QColor kDisabled(120, 120, 120);
const QColor kReleased(200, 160, 20);

// Receives actions by name, as a screen does.
class ImageReceiver : public QObject {
    Q_OBJECT
public:
    int count = 0;
    // Holds the sender argument of the last action, checked against the button that was clicked.
    QObject* lastSender = nullptr;
public slots:
    void pressed(QObject* sender)
    {
        ++count;
        lastSender = sender;
    }
};

class HoverDelegateLog : public HoverButtonDelegate {
public:
    QStringList calls;
    // A null sender is logged as "(null)", which separates calls made on the button's behalf from
    // calls made with no button.
    void showPopover(HoverButton* sender) override { calls << (sender ? "show" : "show(null)"); }
    void closePopover(HoverButton* sender) override { calls << (sender ? "close" : "close(null)"); }
};

} // namespace

TEST(MouseStateTest, CodesAreTheFourLettersFirstInTheHighByte)
{
    // The Entered value is pinned as a raw 32-bit number, and each state's four-letter code is
    // checked separately.
    EXPECT_EQ(static_cast<std::uint32_t>(MouseState::Entered), 0x6d736574u);
    EXPECT_EQ(mouseStateCode(MouseState::Entered), "mset");
    EXPECT_EQ(mouseStateCode(MouseState::Down), "msdn");
    EXPECT_EQ(mouseStateCode(MouseState::Up), "msup");
    EXPECT_EQ(mouseStateCode(MouseState::Exited), "msot");
    // None has no letters and prints as "0".
    EXPECT_EQ(mouseStateCode(MouseState::None), "0");
}

class HoverButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        button = new HoverButton(window.widget());
        button->setGeometry(20, 20, 40, 40);
        // The arguments are the hover, normal, pressed and disabled images, each 16 x 16 by
        // default, drawn centred in the 40 x 40 button.
        button->setMouseEnteredImage(solid(kHover), solid(kImageNormal), solid(kPressed), solid(kDisabled));
        button->setTarget(&receiver);
        button->setAction("pressed");
        ASSERT_TRUE(window.show());
    }
    QColor centre() { return pixel(button, {20, 20}); }

    Window window;
    HoverButton* button = nullptr;
    ImageReceiver receiver;
};

TEST_F(HoverButtonTest, WalksItsStatusAndImagesThroughAClick)
{
    // Status 1 is normal, 2 hover, 3 pressed and 4 disabled. The action is sent only on release,
    // which returns the status to 1.
    EXPECT_EQ(button->status(), 1);
    EXPECT_TRUE(near(centre(), kImageNormal));
    // Outside the 16x16 image nothing is drawn.
    EXPECT_TRUE(near(pixel(button, {2, 20}), Qt::white));

    moveTo(button);
    EXPECT_EQ(button->status(), 2);
    EXPECT_TRUE(near(centre(), kHover));

    press(button);
    EXPECT_EQ(button->status(), 3);
    EXPECT_TRUE(near(centre(), kPressed));
    EXPECT_EQ(receiver.count, 0);

    release(button);
    // Back to normal although the pointer is still over it.
    EXPECT_EQ(button->status(), 1);
    EXPECT_TRUE(near(centre(), kImageNormal));
    EXPECT_EQ(receiver.count, 1);
    EXPECT_EQ(receiver.lastSender, button);

    moveAway(window.widget());
    EXPECT_EQ(button->status(), 1);
    // Leaving keeps status 1 and sets the exited flag.
    EXPECT_TRUE(button->hasExite());
}

TEST_F(HoverButtonTest, ReleaseOutsideSendsNothingAndDoubleClickSendsTwice)
{
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    press(button);
    // Releasing at (60, 60), outside the 40 x 40 button, sends nothing and still resets the status
    // to 1.
    release(button, {60, 60});
    EXPECT_EQ(receiver.count, 0);
    EXPECT_EQ(button->status(), 1);

    // Any click count sends.
    doubleClick(button);
    // Both the named action and Qt's clicked signal fire for each of the two clicks.
    EXPECT_EQ(receiver.count, 2);
    EXPECT_EQ(clicked.count(), 2);
}

TEST_F(HoverButtonTest, SelectedButtonShowsHoverAndIgnoresClicks)
{
    // A selected button holds status 2 and the hover image through entering, pressing, releasing
    // and leaving, and sends nothing.
    button->setIsSelected(true);
    EXPECT_EQ(button->status(), 2);
    EXPECT_TRUE(near(centre(), kHover));
    moveTo(button);
    press(button);
    EXPECT_EQ(button->status(), 2);
    release(button);
    moveAway(window.widget());
    EXPECT_EQ(button->status(), 2);
    EXPECT_TRUE(near(centre(), kHover));
    EXPECT_EQ(receiver.count, 0);
    // Entering and leaving still pause and resume its layer's animations.
    moveTo(button);
    // Entering sets its layer's speed to 0 and leaving sets it back to 1, even while selected.
    EXPECT_EQ(CLXLayer::layerFor(button)->speed(), 0);
    moveAway(window.widget());
    EXPECT_EQ(CLXLayer::layerFor(button)->speed(), 1);

    button->setIsSelected(false);
    EXPECT_EQ(button->status(), 1);
}

TEST_F(HoverButtonTest, DisabledButtonDrawsNormalImageAtHalfOpacityAndSendsNothing)
{
    button->setEnabled(false);
    EXPECT_EQ(button->status(), 4);
    EXPECT_DOUBLE_EQ(button->alphaValue(), 0.5);
    // The normal image blended half over white, never the disabled image.
    const QColor c = centre();
    // Half opacity over white gives (c + 255) / 2 per channel, here about (227, 142, 142), within
    // a tolerance of 8.
    EXPECT_TRUE(near(c, QColor((kImageNormal.red() + 255) / 2, (kImageNormal.green() + 255) / 2, (kImageNormal.blue() + 255) / 2), 8))
        << c.name().toStdString();

    moveTo(button);
    EXPECT_EQ(button->status(), 4);
    press(button);
    EXPECT_EQ(button->status(), 4);
    release(button);
    EXPECT_EQ(receiver.count, 0);

    // Enabling again applies even when repeated.
    button->setStatus(3);
    button->setEnabled(true);
    EXPECT_EQ(button->status(), 1);
    EXPECT_DOUBLE_EQ(button->alphaValue(), 1.0);
    EXPECT_TRUE(near(centre(), kImageNormal));
}

TEST_F(HoverButtonTest, TagFourStoresTheSpotFlagsEvenWhenDisabled)
{
    // Removing both keys first keeps earlier runs from deciding the result.
    UserDefaults::standard().removeObjectForKey("SkinSpot");
    UserDefaults::standard().removeObjectForKey("VideoSpot");
    press(button);
    release(button);
    // Tags other than 4 write nothing to the user defaults.
    EXPECT_FALSE(UserDefaults::standard().contains("SkinSpot"));

    button->setTag(4);
    button->setEnabled(false);
    press(button);
    release(button);
    // Tag 4 writes both flags on a click even while disabled, though a disabled button sends no
    // action.
    EXPECT_TRUE(UserDefaults::standard().boolForKey("SkinSpot"));
    EXPECT_TRUE(UserDefaults::standard().boolForKey("VideoSpot"));
}

TEST_F(HoverButtonTest, TipZoneAndPressTellTheDelegateOnlyWithHasPopover)
{
    HoverDelegateLog delegate;
    button->setDelegate(&delegate);

    // The tip zone is 28 x 28 at (3, 3), so (10, 10) is inside it. Without setHasPopover the tips
    // turn on but the delegate hears nothing.
    moveTo(button, {10, 10}); // inside the 28x28 zone at (3, 3)
    EXPECT_TRUE(button->isShowTips());
    EXPECT_TRUE(delegate.calls.isEmpty());
    moveAway(window.widget());

    button->setHasPopover(true);
    moveTo(button, {36, 36}); // outside the 28x28 zone, inside the button
    moveTo(button, {10, 10});
    moveTo(button, {12, 12}); // still inside: nothing new
    moveTo(button, {36, 36});
    // Tips off and the pointer left since the last press: shown again, but the
    // delegate hears of it only when the button can take focus.
    press(button, {36, 36});
    release(button, {36, 36});
    EXPECT_TRUE(button->isShowTips());
    moveAway(window.widget());
    button->setFocusPolicy(Qt::ClickFocus);
    moveTo(button, {36, 36});
    press(button, {36, 36});
    release(button, {36, 36});
    // A second press with tips on closes them.
    press(button, {36, 36});
    release(button, {36, 36});
    moveAway(window.widget());
    // The log holds two runs of four calls. In the first, entering outside the zone closes, the
    // zone shows, leaving the zone closes, and the press without focus adds nothing before leaving
    // sends close(null). In the second, entering closes, the focusable press shows, the second
    // press closes, and leaving sends close(null).
    EXPECT_EQ(delegate.calls,
              QStringList({"close", "show", "close", "close(null)", "close", "show", "close", "close(null)"}));
    EXPECT_TRUE(button->hasExite());
    EXPECT_FALSE(button->isShowTips());

    // A wheel turn counts as leaving and is passed on.
    moveTo(button, {10, 10});
    delegate.calls.clear();
    QWheelEvent wheel(QPointF(10, 10), button->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(button, &wheel);
    // The wheel is left unaccepted so it reaches the parent, and it closes the popover as leaving
    // does.
    EXPECT_FALSE(wheel.isAccepted());
    EXPECT_EQ(delegate.calls, QStringList({"close(null)"}));
}

TEST(HoverButtonSetupTest, NewButtonDrawsNothingUntilGivenImages)
{
    Window window;
    auto* button = new HoverButton(window.widget());
    button->setGeometry(0, 0, 30, 30);
    button->setText("title");
    ASSERT_TRUE(window.show());
    // Before any images are set, the status is 0 and nothing is painted.
    EXPECT_EQ(button->status(), 0);
    EXPECT_TRUE(near(pixel(button, {15, 15}), Qt::white));
    // The three-image form sets status 1 and clears the text, so the title no longer draws.
    button->setMouseEnteredImage(solid(kHover), solid(kImageNormal), solid(kPressed));
    EXPECT_EQ(button->status(), 1);
    EXPECT_TRUE(button->text().isEmpty());
    EXPECT_TRUE(near(pixel(button, {15, 15}), kImageNormal));
}

class ToolBarButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        button = new CLXToolBarButton(window.widget());
        button->setGeometry(40, 30, 36, 24);
        // The arguments are the normal, hover, pressed and disabled images, sized to the whole 36
        // x 24 button, so pixel (2, 2) shows the current image.
        button->setMouseExitedImg(solid(kImageNormal, {36, 24}), solid(kHover, {36, 24}), solid(kPressed, {36, 24}),
                                  solid(kDisabled, {36, 24}));
        button->setTarget(&receiver);
        button->setAction("pressed");
        ASSERT_TRUE(window.show());
    }
    QColor look() { return pixel(button, {2, 2}); }

    Window window;
    CLXToolBarButton* button = nullptr;
    ImageReceiver receiver;
};

TEST_F(ToolBarButtonTest, WalksItsMouseStatesAndRecordsTheClickPoint)
{
    // A fresh button has mouse type None, yet it already draws the normal image.
    EXPECT_EQ(button->mouseType(), MouseState::None);
    EXPECT_TRUE(near(look(), kImageNormal));
    moveTo(button);
    EXPECT_EQ(button->mouseType(), MouseState::Entered);
    EXPECT_TRUE(near(look(), kHover));
    press(button, {5, 6});
    EXPECT_EQ(button->mouseType(), MouseState::Down);
    EXPECT_TRUE(near(look(), kPressed));
    release(button, {5, 6});
    EXPECT_EQ(receiver.count, 1);
    // The click point is stored in window coordinates: the button origin (40, 30) plus (5, 6)
    // gives (45, 36).
    EXPECT_EQ(button->curEventPoint(), QPointF(45, 36));
    // After the action it draws its normal image.
    EXPECT_EQ(button->mouseType(), MouseState::Exited);
    EXPECT_TRUE(near(look(), kImageNormal));

    press(button);
    // A release outside sends nothing and leaves the type Up, drawing the hover image until the
    // pointer leaves.
    release(button, {60, 60});
    EXPECT_EQ(button->mouseType(), MouseState::Up);
    EXPECT_TRUE(near(look(), kHover));
    EXPECT_EQ(receiver.count, 1);
    moveAway(window.widget());
    EXPECT_EQ(button->mouseType(), MouseState::Exited);
}

TEST_F(ToolBarButtonTest, DoubleClickSendsOnTheFirstReleaseOnly)
{
    // Only the first release of the pair sends. The recorded point is (40, 30) + (10, 10).
    doubleClick(button, {10, 10});
    EXPECT_EQ(receiver.count, 1);
    EXPECT_EQ(button->curEventPoint(), QPointF(50, 40));
}

TEST_F(ToolBarButtonTest, DisabledButtonTracksButDrawsDisabledAndSendsNothing)
{
    // Disabled, the button still tracks entered, down and up, but it always draws the disabled
    // image and never sends.
    button->setEnabled(false);
    EXPECT_TRUE(near(look(), kDisabled));
    moveTo(button);
    EXPECT_EQ(button->mouseType(), MouseState::Entered);
    press(button);
    EXPECT_EQ(button->mouseType(), MouseState::Down);
    EXPECT_TRUE(near(look(), kDisabled));
    release(button);
    EXPECT_EQ(button->mouseType(), MouseState::Up);
    EXPECT_EQ(receiver.count, 0);
}

TEST_F(ToolBarButtonTest, KeepsTrackingItsFirstBoundsAfterGrowing)
{
    // The tracking area stays at the first 36 x 24 bounds after growing to 80 wide, so x = 60 is
    // outside it and x = 20 is inside.
    button->resize(80, 24);
    EXPECT_EQ(button->trackingRect(), QRectF(0, 0, 36, 24));
    moveTo(button, {60, 10});
    EXPECT_NE(button->mouseType(), MouseState::Entered);
    moveTo(button, {20, 10});
    EXPECT_EQ(button->mouseType(), MouseState::Entered);
    moveTo(button, {60, 10});
    EXPECT_EQ(button->mouseType(), MouseState::Exited);
}

TEST_F(ToolBarButtonTest, SwitchStateChoosesTheImageSet)
{
    // State 0 uses the toolbar_sort set, and states 1 and 2 both use toolbar_img. The suffixes 2,
    // 3 and 4 name the hover, down and disabled images.
    for (int state : {0, 1, 2}) {
        button->setSwitchBtnState(state);
        const QString base = state == 0 ? "toolbar_sort" : "toolbar_img";
        EXPECT_EQ(button->mouseExitedImage(), Bundle::imageNamed(base)) << state;
        EXPECT_EQ(button->mouseEnteredImage(), Bundle::imageNamed(base + "2")) << state;
        EXPECT_EQ(button->mouseDownImage(), Bundle::imageNamed(base + "3")) << state;
        EXPECT_EQ(button->mouseDisableImage(), Bundle::imageNamed(base + "4")) << state;
        // Guards against both sides being null images, which would make the equality checks pass
        // on missing resources.
        EXPECT_FALSE(button->mouseExitedImage().isNull());
    }
}

class DrawImageBtnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        button = new CLXDrawImageBtn(window.widget());
        button->setGeometry(20, 20, 41, 41);
        // The arguments are the pressed, released, normal and hover images, each 20 x 20 in a 41 x
        // 41 button.
        button->mouseDownImage(solid(kPressed, {20, 20}), solid(kReleased, {20, 20}), solid(kImageNormal, {20, 20}),
                               solid(kHover, {20, 20}));
        button->setTarget(&receiver);
        button->setAction("pressed");
        ASSERT_TRUE(window.show());
    }
    Window window;
    CLXDrawImageBtn* button = nullptr;
    ImageReceiver receiver;
};

TEST_F(DrawImageBtnTest, WalksItsStatesWithTheReleasedImage)
{
    // Natural size, origin rounded up: (ceil(10.5), ceil(10.5)) = (11, 11).
    EXPECT_TRUE(near(pixel(button, {11, 11}), kImageNormal));
    EXPECT_TRUE(near(pixel(button, {10, 10}), Qt::white));
    moveTo(button);
    EXPECT_EQ(button->buttonType(), MouseState::Entered);
    EXPECT_TRUE(near(pixel(button, {20, 20}), kHover));
    press(button);
    EXPECT_TRUE(near(pixel(button, {20, 20}), kPressed));
    release(button);
    EXPECT_EQ(button->buttonType(), MouseState::Up);
    // After the release, with the pointer still inside, the type is Up and the separate released
    // image shows.
    EXPECT_TRUE(near(pixel(button, {20, 20}), kReleased));
    EXPECT_EQ(receiver.count, 1);
    moveAway(window.widget());
    EXPECT_TRUE(near(pixel(button, {20, 20}), kImageNormal));
    doubleClick(button);
    // A double click sends once per click, so the count goes 1 + 2 = 3.
    EXPECT_EQ(receiver.count, 3);
}

TEST_F(DrawImageBtnTest, DisabledIgnoresEverythingAndLongPressImageWins)
{
    button->setEnabled(false);
    EXPECT_DOUBLE_EQ(button->alphaValue(), 0.5);
    moveTo(button);
    press(button);
    release(button);
    // While disabled, even entering does not move the type off None.
    EXPECT_EQ(button->buttonType(), MouseState::None);
    EXPECT_EQ(receiver.count, 0);
    button->setEnabled(true);
    EXPECT_DOUBLE_EQ(button->alphaValue(), 1.0);

    button->setLongTimeImage(solid(kDisabled, {4, 4}));
    button->setLongTimeDown(true);
    button->update();
    // The 4 x 4 long-press image covers both (1, 1) and the centre, so it is stretched over the
    // whole button and takes the place of the other images.
    EXPECT_TRUE(near(pixel(button, {1, 1}), kDisabled));
    EXPECT_TRUE(near(pixel(button, {20, 20}), kDisabled));
}

TEST_F(DrawImageBtnTest, TitleIsDrawnWhiteOrTealOnlyWithItsFlags)
{
    button->setGeometry(0, 0, 200, 60);
    // A black image over the whole 200 x 60 button makes white or teal title pixels countable.
    button->mouseDownImage({}, {}, solid(Qt::black, {200, 60}), {});
    button->setText("  Go \n");
    // This local counter scans the whole picture at a tolerance of 20, which hides the namespace
    // helper of the same name.
    auto countOf = [&](const QColor& colour) {
        const QImage img = picture(button);
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += near(img.pixelColor(x, y), colour, 20) ? 1 : 0;
        return n;
    };
    const QColor teal(24, 183, 165);
    // Without either flag the title is not drawn at all.
    EXPECT_EQ(countOf(Qt::white), 0);
    button->setIsEnble(true);
    button->update();
    EXPECT_GT(countOf(teal), 20);
    // setIsDFUGuide switches the title from teal to white.
    button->setIsDFUGuide(true);
    button->update();
    EXPECT_GT(countOf(Qt::white), 20);
    EXPECT_EQ(countOf(teal), 0);
}

class ImageAndColorButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        button = new CLXImageAndColorButton(window.widget());
        button->setGeometry(20, 20, 40, 40);
        // The arguments are the pressed, released, normal and hover images, each 16 x 16 in the 40
        // x 40 button.
        button->mouseDownImage(solid(kPressed), solid(kReleased), solid(kImageNormal), solid(kHover));
        button->setTarget(&receiver);
        button->setAction("pressed");
        ASSERT_TRUE(window.show());
    }
    Window window;
    CLXImageAndColorButton* button = nullptr;
    ImageReceiver receiver;
};

TEST_F(ImageAndColorButtonTest, WalksItsButtonTypesAndDrawsTheBarOnlyWhilePressed)
{
    // The button types run 0 at first, 2 entered, 3 pressed, 4 released and 1 exited.
    EXPECT_EQ(button->buttonType(), 0);
    EXPECT_TRUE(near(pixel(button, {20, 20}), kImageNormal));
    // Column 39 is where the pressed bar would go, outside the centred image.
    EXPECT_TRUE(near(pixel(button, {39, 20}), Qt::white));
    moveTo(button);
    EXPECT_EQ(button->buttonType(), 2);
    EXPECT_TRUE(near(pixel(button, {20, 20}), kHover));
    press(button);
    EXPECT_EQ(button->buttonType(), 3);
    EXPECT_TRUE(near(pixel(button, {20, 20}), kPressed));
    // No line colours given: no bar.
    EXPECT_TRUE(near(pixel(button, {39, 20}), Qt::white));
    release(button);
    EXPECT_EQ(button->buttonType(), 4);
    EXPECT_TRUE(near(pixel(button, {20, 20}), kHover)); // released draws the hover image
    EXPECT_EQ(receiver.count, 1);
    moveAway(window.widget());
    EXPECT_EQ(button->buttonType(), 1);

    // Only the third line colour shows while pressed.
    button->setLineNormalColor(Qt::black, Qt::black, QColor(255, 0, 255));
    moveTo(button);
    press(button);
    EXPECT_TRUE(near(pixel(button, {39, 5}), QColor(255, 0, 255)));
    // The bar covers columns 38 and 39 down to the bottom row, and column 37 stays white. It
    // disappears on release.
    EXPECT_TRUE(near(pixel(button, {38, 39}), QColor(255, 0, 255)));
    EXPECT_TRUE(near(pixel(button, {37, 5}), Qt::white));
    release(button);
    EXPECT_TRUE(near(pixel(button, {39, 5}), Qt::white));
}

TEST_F(ImageAndColorButtonTest, EnabledChangeResetsTypeAndDisabledIgnoresEvents)
{
    moveTo(button);
    button->setEnabled(false);
    // Disabling while hovered resets the type to 1. Later presses and releases leave it there and
    // send nothing.
    EXPECT_EQ(button->buttonType(), 1);
    EXPECT_DOUBLE_EQ(button->alphaValue(), 0.5);
    press(button);
    release(button);
    EXPECT_EQ(button->buttonType(), 1);
    EXPECT_EQ(receiver.count, 0);
}

TEST_F(ImageAndColorButtonTest, OddSpaceRoundsTheImageTowardsTheDesignTop)
{
    // y-up: origin y = ceil((41 - 16) / 2) = 13 from the bottom, so rows 12..27 from the top.
    button->resize(40, 41);
    EXPECT_TRUE(near(pixel(button, {20, 12}), kImageNormal));
    EXPECT_TRUE(near(pixel(button, {20, 27}), kImageNormal));
    // From the top, the image spans 41 - 13 - 16 = 12 through 27, so rows 11 and 28 are just
    // outside it.
    EXPECT_TRUE(near(pixel(button, {20, 28}), Qt::white));
    EXPECT_TRUE(near(pixel(button, {20, 11}), Qt::white));
}

#include "ImageButtonsTest.moc"
