// The toast and the busy indicators: the toast's three kinds and its spinning
// icon, the busy picture's ring, the pulsing dots, the analysing emblem, the
// progress bar's fill and lights; and the two capacity bars.
#include "../UiTestSupport.h"

#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "ui/controls/CLXAnalysisView.h"
#include "ui/controls/CLXCirclLoadingView.h"
#include "ui/controls/CLXContentLayers.h"
#include "ui/controls/CLXProgressView.h"
#include "ui/controls/CLXPromptView.h"
#include "ui/controls/CapacityView.h"
#include "ui/controls/LoadingView.h"
#include "ui/controls/ProgressView.h"

#include <QElapsedTimer>

#include <cfloat>
#include <cmath>
#include <numbers>

using namespace uitest;

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Real durations on a clock the test moves by hand.
class Clocked {
public:
    Clocked()
    {
        CLXAnimation::setMediaClock([this] { return now; });
        CLXAnimation::setDurationScale(1);
    }
    ~Clocked()
    {
        CLXAnimation::setMediaClock({});
        CLXAnimation::setDurationScale(0);
    }
    double now = 500;
};

// The left-most column holding a pixel near the colour, or -1.
int firstColumnOf(const QImage& img, const QColor& colour, int tolerance = 50)
{
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (near(img.pixelColor(x, y), colour, tolerance))
                return x;
    return -1;
}

// An icon whose upper half is red and lower half blue.
QImage halves()
{
    QImage img(14, 14, QImage::Format_ARGB32);
    img.fill(Qt::blue);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 14; ++x)
            img.setPixelColor(x, y, Qt::red);
    return img;
}

QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

} // namespace

// --- toast --------------------------------------------------------------------------

class PromptViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        toast = new CLXPromptView(window.widget());
        toast->setGeometry(20, 20, 460, 40);
        toast->setFillColor(kFill, kBorder);
        ASSERT_TRUE(window.show());
    }
    const QColor kFill{240, 250, 245};
    const QColor kBorder{20, 160, 90};
    Window window{{500, 100}};
    CLXPromptView* toast = nullptr;
};

TEST_F(PromptViewTest, DrawsEachKindInItsColourWithIconAndTextCentredTogether)
{
    const QString text = "Your files were moved";
    const qreal tw = StringHelper::calcuTextBounds(text, DesignFonts::font("Helvetica Neue", 12)).width();
    toast->setImage(solid(Qt::magenta, {14, 14}), false);
    struct Kind {
        int type;
        const char* key;
    };
    const std::vector<Kind> kinds = {{0, "prompt_success_title_Color"}, {1, "prompt_fail_title_Color"},
                                     {2, "prompt_wait_title_Color"},    {5, "prompt_wait_title_Color"},
                                     {-1, "prompt_wait_title_Color"}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.type);
        toast->setTitleString(text, k.type);
        EXPECT_EQ(CLXPromptView::titleColorKey(k.type), k.key);
        const QImage img = picture(toast);
        // A 460-point toast puts its icon at (432 - tw) / 2 and its text 28 points on.
        const qreal iconX = (432 - tw) / 2;
        EXPECT_EQ(toast->loadImageLayer()->frame(), QRectF(iconX, 12, 14, 14));
        EXPECT_TRUE(near(img.pixelColor(static_cast<int>(iconX) + 7, 40 - 12 - 7), Qt::magenta, 10));
        const int textX = firstColumnOf(img.copy(static_cast<int>(iconX) + 16, 0, 460, 40), SkinPalette(k.key), 60);
        ASSERT_GE(textX, 0);
        EXPECT_NEAR(textX + static_cast<int>(iconX) + 16, iconX + 28, 2.5);
        // The other kinds' colours do not show.
        for (const Kind& other : kinds) {
            if (QString(other.key) != k.key) {
                EXPECT_EQ(firstColumnOf(img.copy(static_cast<int>(iconX) + 16, 0, 460, 40), SkinPalette(other.key), 12),
                          -1);
            }
        }
        // The panel: its fill inside and the inner half of its line along the edge.
        EXPECT_TRUE(near(img.pixelColor(4, 20), kFill, 4));
        EXPECT_TRUE(near(img.pixelColor(230, 0), mix(kFill, kBorder, 0.5), 40));
    }
}

TEST_F(PromptViewTest, WaitingIconTurnsOnceASecondUntilSetAgainWithoutLoading)
{
    Clocked clock;
    toast->setTitleString("Preparing", 2);
    toast->setImage(halves(), true);
    CLXImageLayer* icon = toast->loadImageLayer();
    const auto* spin = dynamic_cast<const CLXBasicAnimation*>(icon->animationForKey("rotationZ"));
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->keyPath, "transform.rotation.z");
    EXPECT_DOUBLE_EQ(spin->fromValue.toDouble(), kTwoPi);
    EXPECT_FALSE(spin->toValue.isValid());
    EXPECT_EQ(spin->duration, 1);
    EXPECT_EQ(spin->repeatCount, FLT_MAX);
    EXPECT_EQ(spin->timingFunction, CLXTimingFunction::Linear);
    EXPECT_FALSE(spin->removedOnCompletion);

    auto angle = [icon] { return icon->presentationValue("transform.rotation.z").toDouble(); };
    clock.now += 0.25;
    EXPECT_NEAR(angle(), kTwoPi * 0.75, 1e-9);
    clock.now += 10.5; // many turns later, still turning
    EXPECT_NEAR(angle(), kTwoPi * 0.25, 1e-6);
    // A quarter turn from rest: the red half is at a side, not at the top.
    QImage img = picture(toast);
    const QRectF frame = icon->frame();
    const int cx = static_cast<int>(frame.center().x());
    const int cy = 40 - static_cast<int>(frame.center().y());
    EXPECT_TRUE(near(img.pixelColor(cx, cy - 5), mix(Qt::red, Qt::blue, 0.5), 140));
    const bool redLeft = near(img.pixelColor(cx - 5, cy), Qt::red, 60);
    const bool redRight = near(img.pixelColor(cx + 5, cy), Qt::red, 60);
    EXPECT_NE(redLeft, redRight);

    // Set again without loading: no turning, at rest with red on top.
    toast->setImage(halves(), false);
    EXPECT_TRUE(icon->animationKeys().isEmpty());
    EXPECT_EQ(angle(), 0);
    img = picture(toast);
    EXPECT_TRUE(near(img.pixelColor(cx, cy - 5), Qt::red, 30));
    EXPECT_TRUE(near(img.pixelColor(cx, cy + 5), Qt::blue, 30));
}

// --- busy picture, dots, analysing emblem ---------------------------------------------

TEST(BusyIndicatorsTest, BusyPictureCentresItsImagesAndTurnsItsRing)
{
    Clocked clock;
    Window window({400, 300});
    auto* busy = new LoadingView(window.widget());
    busy->setGeometry(0, 0, 300, 200);
    ASSERT_TRUE(window.show());
    for (CLXImageLayer* layer : {busy->layer1(), busy->layer2(), busy->layer3()})
        ASSERT_FALSE(layer->contents().isNull());
    auto centred = [](const CLXImageLayer* l, qreal dx, qreal dy) {
        const QSizeF s = l->contents().size();
        return QRectF(std::ceil((300 - s.width()) / 2 + dx), std::ceil((200 - s.height()) / 2 + dy), s.width(),
                      s.height());
    };
    EXPECT_EQ(busy->layer1()->frame(), centred(busy->layer1(), 0, 0));
    EXPECT_EQ(busy->layer2()->frame(), centred(busy->layer2(), 0, 0));
    EXPECT_EQ(busy->layer3()->frame(), centred(busy->layer3(), 2, -36));
    EXPECT_TRUE(busy->layer3()->animationKeys().isEmpty());

    busy->startAnimation();
    busy->startAnimation();
    EXPECT_EQ(busy->layer3()->animationKeys(), QStringList({"1"}));
    const auto* turn = dynamic_cast<const CLXBasicAnimation*>(busy->layer3()->animationForKey("1"));
    EXPECT_DOUBLE_EQ(turn->toValue.toDouble(), -kTwoPi);
    EXPECT_EQ(turn->timingFunction, CLXTimingFunction::Linear);
    EXPECT_FLOAT_EQ(turn->repeatCount, 9.223372e18f);
    clock.now += 0.25;
    EXPECT_NEAR(busy->layer3()->presentationValue("transform.rotation.z").toDouble(), -kTwoPi / 4, 1e-9);
    busy->endAnimation();
    EXPECT_TRUE(busy->layer3()->animationKeys().isEmpty());
    EXPECT_EQ(busy->layer3()->presentationValue("transform.rotation.z").toDouble(), 0);
}

TEST(BusyIndicatorsTest, ThreeDotsPulseInTurnAndRestartCleanly)
{
    Clocked clock;
    Window window({300, 100});
    auto* dots = new CLXCirclLoadingView(window.widget());
    dots->setGeometry(0, 0, 200, 40);
    ASSERT_TRUE(window.show());
    CLXLayer* layers[] = {dots->oneCircleLayer(), dots->twoCircleLayer(), dots->threeCircleLayer()};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(layers[i]->frame(), QRectF((200 - 46) / 2.0 + 20 * i, 17, 6, 6));
    const QImage img = picture(dots);
    // y 17 from the bottom: rows 17 to 22 from the top of a 40-point view.
    EXPECT_TRUE(near(img.pixelColor(77 + 3, 40 - 17 - 3), SkinPalette("text_click_enterColor"), 30));

    dots->startAnimation();
    dots->startAnimation();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(layers[i]->animationKeys(), QStringList({"1"}));
        const auto* pulse = dynamic_cast<const CLXBasicAnimation*>(layers[i]->animationForKey("1"));
        EXPECT_EQ(pulse->keyPath, "transform.scale");
        EXPECT_DOUBLE_EQ(pulse->fromValue.toDouble(), 0.6);
        EXPECT_DOUBLE_EQ(pulse->toValue.toDouble(), 1.4);
        EXPECT_FLOAT_EQ(pulse->duration, 0.4);
        EXPECT_TRUE(pulse->autoreverses);
        EXPECT_EQ(pulse->repeatCount, FLT_MAX);
    }
    // 0.1 s in: the first dot is growing, the others wait for their turn.
    clock.now += 0.1;
    auto scale = [](CLXLayer* l) { return l->presentationValue("transform.scale").toDouble(); };
    EXPECT_NEAR(scale(layers[0]), 0.8, 1e-6);
    EXPECT_DOUBLE_EQ(scale(layers[1]), 1.0);
    clock.now += 0.2; // 0.3 s: second dot 0.1 s into its pulse
    EXPECT_NEAR(scale(layers[1]), 0.8, 1e-6);
    EXPECT_DOUBLE_EQ(scale(layers[2]), 1.0);
    clock.now += 0.2; // 0.5 s: the first is on its way back
    EXPECT_NEAR(scale(layers[0]), 1.2, 1e-6);
    EXPECT_NEAR(scale(layers[2]), 0.8, 1e-6);

    dots->endAnimation();
    for (CLXLayer* l : layers)
        EXPECT_TRUE(l->animationKeys().isEmpty());
}

TEST(BusyIndicatorsTest, AnalysingEmblemBuildsOnItsFirstShowingAndTurns)
{
    Window window({200, 200});
    auto* emblem = new CLXAnalysisView(window.widget());
    emblem->setGeometry(10, 10, 100, 80);
    EXPECT_EQ(emblem->layer1(), nullptr);
    ASSERT_TRUE(window.show());
    ASSERT_NE(emblem->layer1(), nullptr);
    ASSERT_NE(emblem->layer2(), nullptr);
    // The ring under the emblem, both centred.
    const QList<CLXLayer*> order = CLXLayer::layerFor(emblem)->sublayers();
    EXPECT_EQ(order, (QList<CLXLayer*>{emblem->layer1(), emblem->layer2()}));
    for (CLXImageLayer* l : {emblem->layer1(), emblem->layer2()}) {
        const QSizeF s = l->contents().size();
        EXPECT_EQ(l->frame(), QRectF(std::ceil((100 - s.width()) / 2), std::ceil((80 - s.height()) / 2), s.width(),
                                     s.height()));
    }
    const auto* turn = dynamic_cast<const CLXBasicAnimation*>(emblem->layer1()->animationForKey("1"));
    ASSERT_NE(turn, nullptr);
    EXPECT_DOUBLE_EQ(turn->toValue.toDouble(), -kTwoPi);
    EXPECT_TRUE(emblem->layer2()->animationKeys().isEmpty());
    // Showing again builds nothing more.
    emblem->hide();
    emblem->show();
    EXPECT_EQ(CLXLayer::layerFor(emblem)->sublayers().size(), 2);
}

// --- progress bar ------------------------------------------------------------------------

class ProgressViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bar = new ProgressView(window.widget());
        bar->setGeometry(10, 10, 200, 6);
        bar->setLeftFillColor(kLeft);
        bar->setRightFillColor(kRight);
        ASSERT_TRUE(window.show());
    }
    QColor at(int x) { return pixel(bar, {x, 3}); }
    const QColor kLeft{255, 0, 0};
    const QColor kRight{0, 0, 255};
    Window window{{300, 60}};
    ProgressView* bar = nullptr;
};

TEST_F(ProgressViewTest, TrackAloneAtZeroAndTheGradientUpToTheValue)
{
    const QColor track = SkinPalette("progress_bgColor");
    EXPECT_EQ(bar->barHeight(), 6);
    for (int x : {10, 100, 190})
        EXPECT_TRUE(near(at(x), track, 3)) << x;

    bar->setDoubleValue(50);
    EXPECT_EQ(bar->value(), 50);
    // The gradient covers the left half: the first fifth in the left colour,
    // the end of the fill near the right one, the track after it.
    EXPECT_TRUE(near(at(10), kLeft, 10));
    EXPECT_TRUE(near(at(96), kRight, 40));
    EXPECT_GT(at(60).blue(), at(30).blue());
    EXPECT_TRUE(near(at(150), track, 3));

    // A fill image shows over the fill, and not while the waiting light runs.
    bar->setFillimage(solid(Qt::green, {200, 6}));
    EXPECT_TRUE(near(at(50), Qt::green, 10));
    EXPECT_TRUE(near(at(150), track, 3));
}

TEST_F(ProgressViewTest, LightsFillTheBarAndSweepAcrossItUntilEnded)
{
    Clocked clock;
    bar->setDoubleValue(20);
    bar->setFillimage(solid(Qt::green, {200, 6}));
    bar->startWati();
    EXPECT_TRUE(bar->iswait());
    EXPECT_EQ(bar->doubleValue(), 100);
    bar->startWati();
    CLXLayer* own = CLXLayer::layerFor(bar);
    EXPECT_EQ(own->sublayers(), QList<CLXLayer*>{bar->lightLayer()});
    const auto* sweep = dynamic_cast<const CLXBasicAnimation*>(bar->lightLayer()->animationForKey("move-layer"));
    ASSERT_NE(sweep, nullptr);
    EXPECT_EQ(sweep->duration, 4);
    EXPECT_FALSE(sweep->autoreverses);
    // The 100-point light starts just left of the bar and ends just right of it:
    // its middle runs from -50 to width + 150.
    EXPECT_EQ(sweep->fromValue.toPointF(), QPointF(-50, 3));
    EXPECT_EQ(sweep->toValue.toPointF(), QPointF(350, 3));
    clock.now += 2;
    EXPECT_EQ(bar->lightLayer()->presentationValue("position").toPointF(), QPointF(150, 3));
    // While waiting the fill image is not drawn: the gradient shows.
    EXPECT_FALSE(near(at(5), Qt::green, 60));

    bar->startFinishWait();
    EXPECT_TRUE(bar->isTansferFinishWait());
    EXPECT_EQ(own->sublayers().size(), 2);
    EXPECT_TRUE(near(at(5), Qt::green, 60)); // drawn again for the finishing light

    bar->endWait();
    bar->endFinishWait();
    EXPECT_FALSE(bar->iswait());
    EXPECT_FALSE(bar->isTansferFinishWait());
    EXPECT_TRUE(own->sublayers().isEmpty());
    EXPECT_TRUE(bar->lightLayer()->animationKeys().isEmpty());
    EXPECT_TRUE(near(at(100), Qt::green, 10));
    // A light can run again after it ended.
    bar->startWati();
    EXPECT_EQ(own->sublayers().size(), 1);
}

// --- capacity bars --------------------------------------------------------------------------

class CapacityBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bar = new CLXProgressView(window.widget());
        bar->setGeometry(0, 10, 200, 8);
        ASSERT_TRUE(window.show());
    }
    Window window{{240, 40}};
    CLXProgressView* bar = nullptr;
};

TEST_F(CapacityBarTest, FillFollowsTheUsedShareWithAGradientOverTheWholeWidth)
{
    const QColor track = SkinPalette("progress_bgColor");
    const QColor left = SkinPalette(CLXProgressView::leftColorKey);
    const QColor right = SkinPalette(CLXProgressView::rightColorKey);
    ASSERT_TRUE(left.isValid() && right.isValid());
    struct Case {
        double progress;
        std::vector<int> filled; // columns showing strip x's colour
        std::vector<int> empty;  // columns showing the track
    };
    const std::vector<Case> cases = {
        {0, {}, {5, 100, 195}},
        {-20, {}, {5, 100, 195}},
        {50, {5, 50, 99}, {110, 150, 195}},
        {100, {5, 100, 196}, {}},
        {250, {5, 100, 196}, {}}, // over-full shows full
        {1e12, {5, 100, 196}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        QElapsedTimer took;
        took.start();
        bar->setProgress(c.progress);
        const QImage img = picture(bar);
        EXPECT_LT(took.elapsed(), 2000);
        for (int x : c.filled)
            EXPECT_TRUE(near(img.pixelColor(x, 4), mix(left, right, x / 200.0), 3)) << x;
        for (int x : c.empty)
            EXPECT_TRUE(near(img.pixelColor(x, 4), track, 3)) << x;
    }
    EXPECT_EQ(bar->progress(), 1e12);
}

TEST(CapacityViewTest, OneColourBarWithASquareRightEndUnlessFull)
{
    Window window({200, 60});
    const QColor colour(30, 160, 90);
    struct Case {
        float percent;
        bool squareEnd;
    };
    const std::vector<Case> cases = {{1.0f, false}, {0.5f, true}, {0.99f, true}, {0.0f, true}};
    std::vector<CapacityView*> bars;
    for (size_t i = 0; i < cases.size(); ++i)
        bars.push_back(new CapacityView(QRect(10, 5 + 12 * int(i), 100, 10), colour, cases[i].percent, window.widget()));
    auto* bare = new CapacityView(window.widget());
    bare->setGeometry(120, 5, 60, 10);
    ASSERT_TRUE(window.show());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].percent);
        CapacityView* b = bars[i];
        EXPECT_EQ(b->frameRect(), QRect(10, 5 + 12 * int(i), 100, 10));
        const QImage img = picture(b);
        EXPECT_TRUE(near(img.pixelColor(50, 5), colour, 3));
        EXPECT_TRUE(near(img.pixelColor(99, 5), Qt::white, 3)); // the rightmost 2 points stay empty
        EXPECT_TRUE(near(img.pixelColor(0, 0), Qt::white, 60));  // the left end is always round
        EXPECT_EQ(near(img.pixelColor(97, 0), colour, 3), cases[i].squareEnd);
    }
    // Without a colour the bar draws nothing.
    const QImage img = picture(bare);
    EXPECT_TRUE(near(img.pixelColor(30, 5), Qt::white, 0));
}
