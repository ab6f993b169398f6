// The animation factory and the layers it animates, on a clock the tests set.
#include "../UiTestSupport.h"

#include <QWidget>

#include <cmath>

using namespace uitest;

namespace {

// A media clock the test moves by hand, and real durations while it runs.
class ClockedTest : public ::testing::Test {
protected:
    // Animations read time only from now, so values move only when a test adds to it; scale 1
    // keeps durations as given.
    void SetUp() override
    {
        CLXAnimation::setMediaClock([this] { return now; });
        CLXAnimation::setDurationScale(1);
    }
    void TearDown() override
    {
        CLXAnimation::setMediaClock({});
        // Scale 0 is restored for the tests without this fixture, where an added animation shows
        // its end value at once.
        CLXAnimation::setDurationScale(0);
    }
    // Reads what is on screen, not the layer's model value.
    double value(const CLXLayer& layer, const char* key) const { return layer.presentationValue(key).toDouble(); }
    double now = 100;
};

} // namespace

TEST(AnimationFactoryTest, MakersConfigureTheirAnimations)
{
    // The configuration each maker is expected to produce.
    struct Row {
        const char* name;
        std::shared_ptr<CLXBasicAnimation> a;
        QString keyPath;
        QVariant from, to;
        float repeat;
        CLXTimingFunction timing;
        bool autoreverses;
        CLXFillMode fill;
    };
    // An invalid QVariant stands for makers that leave fromValue unset, such as two-argument
    // moveX.
    const QVariant none;
    const Row rows[] = {
        {"opacityForever", CLXAnimation::opacityForever_Animation(0.5f), "opacity", 0.0, 1.0,
         CLXAnimation::repeatForever, CLXTimingFunction::Unset, true, CLXFillMode::Forwards},
        {"opacityTimes", CLXAnimation::opacityTimes_Animation(3, 1, 0), "opacity", 1.0, 0.0, 3,
         CLXTimingFunction::EaseInEaseOut, false, CLXFillMode::Forwards},
        {"moveX", CLXAnimation::moveX(1, 5), "transform.translation.x", none, 5, 1, CLXTimingFunction::EaseInEaseOut,
         false, CLXFillMode::Forwards},
        {"moveY forever", CLXAnimation::moveY(1, 2, 8), "transform.translation.y", 2, 8, CLXAnimation::repeatForever,
         CLXTimingFunction::EaseInEaseOut, false, CLXFillMode::Backwards},
        {"moveY autoreverse", CLXAnimation::moveY(1, 2, 8, 4, 0, true), "transform.translation.y", 2, 8, 4,
         CLXTimingFunction::Linear, true, CLXFillMode::Forwards},
        {"scale shrinking", CLXAnimation::scale(1.0, 0.5, 1, 1), "transform.scale", 1.0, 0.5, 1,
         CLXTimingFunction::Linear, false, CLXFillMode::Forwards},
        {"scale growing", CLXAnimation::scale(1.0, 0.5, 1, 1, 0), "transform.scale.z", 0.5, 1.0, 1,
         CLXTimingFunction::Unset, false, CLXFillMode::Forwards},
        {"rotation by value", CLXAnimation::rotation(2, 3.0, 1.5f), "transform.rotation.z", 0, 3.0, 2,
         CLXTimingFunction::EaseInEaseOut, false, CLXFillMode::Forwards},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.a->keyPath, r.keyPath);
        // fromValue is compared only when the row sets one, and no maker removes its animation on
        // completion.
        EXPECT_EQ(r.a->fromValue.isValid(), r.from.isValid());
        if (r.from.isValid()) {
            EXPECT_DOUBLE_EQ(r.a->fromValue.toDouble(), r.from.toDouble());
        }
        EXPECT_DOUBLE_EQ(r.a->toValue.toDouble(), r.to.toDouble());
        EXPECT_EQ(r.a->repeatCount, r.repeat);
        EXPECT_EQ(r.a->timingFunction, r.timing);
        EXPECT_EQ(r.a->autoreverses, r.autoreverses);
        EXPECT_EQ(r.a->fillMode, r.fill);
        EXPECT_FALSE(r.a->removedOnCompletion);
    }
    // repeatForever is the largest finite float.
    EXPECT_EQ(CLXAnimation::repeatForever, 3.4028235e38f);
    auto spin = CLXAnimation::rotation(1, 2.0);
    EXPECT_DOUBLE_EQ(spin->duration, 4);
    EXPECT_FLOAT_EQ(spin->valueForKey("KCBasicAnimationProperty_ToValue").toFloat(), 4.712389f);

    // With an int32 fourth argument the maker animates the whole transform; its angle, -π/2, is
    // read back through atan2 of the matrix's rotation terms.
    auto turn = CLXAnimation::rotation(1.0f, 90.0f, -1, std::int32_t(1));
    EXPECT_EQ(turn->keyPath, "transform");
    const QTransform t = turn->toValue.value<QTransform>();
    EXPECT_NEAR(std::atan2(t.m12(), t.m11()), -M_PI / 2, 1e-6);
}

TEST(AnimationFactoryTest, KeyframeMakersAppendTheCurveAndKeepTheEndPoint)
{
    QPainterPath path;
    auto a = CLXAnimation::keyframeAniamtion(path, 0, 0, 10, 20, 30.0f, 40.0f, nullptr);
    // The empty path gains a move and one cubic curve, which counts as three elements: four in
    // all.
    EXPECT_EQ(path.elementCount(), 4); // move + one cubic (three elements)
    EXPECT_EQ(a->path.currentPosition(), QPointF(30, 40));
    // The end point is kept both as the path's current position and under a property key.
    EXPECT_EQ(a->valueForKey("KCKeyframeAnimationProperty_EndPosition").toPointF(), QPointF(30, 40));
    EXPECT_DOUBLE_EQ(a->duration, 0.5);
    EXPECT_EQ(a->timingFunction, CLXTimingFunction::EaseOut);

    CLXLayer layer;
    layer.setFrame(QRectF(0, 0, 10, 10));
    QPainterPath second;
    // When a layer is given, the path starts at the layer's position, the centre of its 10×10
    // frame at (5, 5); this maker also autoreverses and repeats forever.
    auto b = CLXAnimation::keyframeAniamtion(second, 2.0f, 0, 0, 10, 20, 30.0f, 40.0f, &layer);
    EXPECT_EQ(b->path.elementAt(0), QPointF(5, 5)); // starts at the layer's position
    EXPECT_TRUE(b->autoreverses);
    EXPECT_EQ(b->repeatCount, CLXAnimation::repeatForever);

    // Both transitions reveal; the push ends at 0.4 of its progress, and the vertical one, from
    // the top, starts at 0.7.
    auto push = CLXAnimation::pushAnimation({}, 0.3f);
    EXPECT_EQ(push->type, "reveal");
    EXPECT_EQ(push->subtype, "fromLeft");
    EXPECT_FLOAT_EQ(push->endProgress, 0.4f);
    auto vertical = CLXAnimation::verticalAnimationWithdurTimes(0.3f, false);
    EXPECT_EQ(vertical->subtype, "fromTop");
    EXPECT_FLOAT_EQ(vertical->startProgress, 0.7f);
}

TEST(AnimationLayerTest, SameKeyReplacesAndInstantScaleLandsOnTheEndValue)
{
    CLXLayer layer;
    // Without the clock fixture the end value shows at once.
    layer.addAnimation(*CLXAnimation::moveX(1, 40), "slide");
    EXPECT_DOUBLE_EQ(layer.presentationValue("transform.translation.x").toDouble(), 40);
    // Adding under the same key replaces the animation, so one key remains and the new end value
    // shows.
    layer.addAnimation(*CLXAnimation::moveX(1, -15), "slide");
    EXPECT_EQ(layer.animationKeys(), QStringList({"slide"}));
    EXPECT_DOUBLE_EQ(layer.presentationValue("transform.translation.x").toDouble(), -15);
    // The end value stays while the animation stays; removing it shows the model value.
    layer.tick();
    EXPECT_DOUBLE_EQ(layer.presentationValue("transform.translation.x").toDouble(), -15);
    layer.addAnimation(*CLXAnimation::opacityChange_Animation(1, 1.0, 0.25, 1), "fade");
    EXPECT_DOUBLE_EQ(layer.presentationOpacity(), 0.25);
    // All animations are removed, so the model values show again: translation 0 and opacity 1.
    CLXAnimation::endAnimation(&layer);
    EXPECT_DOUBLE_EQ(layer.presentationValue("transform.translation.x").toDouble(), 0);
    EXPECT_DOUBLE_EQ(layer.presentationOpacity(), 1);
    EXPECT_TRUE(layer.animationKeys().isEmpty());
}

TEST_F(ClockedTest, ValuesFollowTheClockWithTimingAndRepeats)
{
    CLXLayer layer;
    // Linear over 2 s, so after 1 s the value is 1.0 + (0.5 − 1.0) × 0.5 = 0.75.
    layer.addAnimation(*CLXAnimation::scale(1.0, 0.5, 2, 0), "shrink"); // linear 1.0 -> 0.5 over 2 s
    now += 1;
    EXPECT_DOUBLE_EQ(value(layer, "transform.scale"), 0.75);
    now += 5;
    EXPECT_DOUBLE_EQ(value(layer, "transform.scale"), 0.5); // held at the end

    CLXLayer pulse;
    // 0 to 1 in 0.5 s and back again: 0.5 at 0.25 s, 1 at 0.5 s, and 0.5 again at 0.75 s on the
    // way back.
    pulse.addAnimation(*CLXAnimation::opacityForever_Animation(0.5f), "pulse");
    now += 0.25;
    EXPECT_NEAR(value(pulse, "opacity"), 0.5, 1e-9);
    now += 0.25;
    EXPECT_NEAR(value(pulse, "opacity"), 1.0, 1e-9);
    now += 0.25;
    EXPECT_NEAR(value(pulse, "opacity"), 0.5, 1e-9); // on its way back
    now += 1000;
    // A repeat-forever animation is still running after 1000 s.
    EXPECT_TRUE(pulse.isAnimating());

    // Ease in, ease out is slow at both ends.
    CLXLayer eased;
    // Ease in and out over 1 s: under 5 after 0.1 s and close to 50 at the midpoint.
    eased.addAnimation(*CLXAnimation::moveY(1, 0, 100, 0), "y");
    now += 0.1;
    EXPECT_LT(value(eased, "transform.translation.y"), 5);
    now += 0.4;
    EXPECT_NEAR(value(eased, "transform.translation.y"), 50, 0.5);
    now += 10;
    EXPECT_DOUBLE_EQ(value(eased, "transform.translation.y"), 100); // repeat 0 runs once, then holds
    EXPECT_FALSE(eased.isAnimating());

    // Cumulative rotation keeps turning from where each run ended.
    CLXLayer spinner;
    // Turns 90° per 1 s run, three runs, each carrying on from the last, so after 1.5 s the angle
    // is 1.5 × π/2.
    spinner.addAnimation(*CLXAnimation::rotation(1.0f, 90.0f, 1, std::int64_t(3), 0.0f), "spin");
    now += 1.5;
    EXPECT_NEAR(value(spinner, "transform.rotation.z"), M_PI / 2 * 1.5, 1e-9);
}

TEST_F(ClockedTest, BeginOffsetCountsFromCreation)
{
    // Created at 100, begins 0.4 s later at 100.4; it is added at 100.3 and read at 100.35, before
    // it begins, so the model value 0 shows; at 100.9 it is 0.5 s into a 1 s run from 0 to 10,
    // which gives 5.
    auto late = CLXAnimation::moveX(1, 0, 10, 1, 0.4f); // made now, starts 0.4 s later
    now += 0.3;
    CLXLayer layer;
    layer.addAnimation(*late, "x");
    now += 0.05; // 0.35 s after creation: not started, no backwards fill
    EXPECT_DOUBLE_EQ(value(layer, "transform.translation.x"), 0);
    now += 0.55; // 0.5 s into the run
    EXPECT_NEAR(value(layer, "transform.translation.x"), 5, 1e-6);
}

TEST_F(ClockedTest, PauseFreezesAndResumeContinuesWithoutAJump)
{
    CLXLayer layer;
    // Linear from 1 to 0 over 10 s, so 0.8 after 2 s.
    layer.addAnimation(*CLXAnimation::scale(1.0, 0.0, 10, 0), "s"); // 1 -> 0 over 10 s
    now += 2;
    EXPECT_NEAR(value(layer, "transform.scale"), 0.8, 1e-9);
    // Pausing sets the layer's speed to 0; the value stays 0.8 through 5 more seconds and the
    // layer does not count as animating.
    CLXAnimation::pauseAnimation(&layer);
    EXPECT_DOUBLE_EQ(layer.speed(), 0);
    now += 5;
    EXPECT_NEAR(value(layer, "transform.scale"), 0.8, 1e-9);
    EXPECT_FALSE(layer.isAnimating());
    // Resuming leaves out the paused time: 0.8 at once, and 0.7 one second later rather than a
    // jump ahead.
    CLXAnimation::resumeAnimation(&layer);
    EXPECT_NEAR(value(layer, "transform.scale"), 0.8, 1e-9);
    now += 1;
    EXPECT_NEAR(value(layer, "transform.scale"), 0.7, 1e-9);
}

TEST_F(ClockedTest, HoverLiftRestartsFromItsFromValueOrTheRestingValue)
{
    Window window;
    auto* tile = new QWidget(window.widget());
    tile->setGeometry(50, 50, 40, 40);
    ASSERT_TRUE(window.show());

    // Entering adds a moveY from the resting value to 3 over 0.3 s.
    CLXAnimation::animationMouseEnteredExitedWithView(tile, {}, 3, 0.3);
    CLXLayer* layer = CLXLayer::layerFor(tile);
    EXPECT_EQ(layer->animationKeys(), QStringList({"moveY"}));
    now += 0.3;
    EXPECT_NEAR(value(*layer, "transform.translation.y"), 3, 1e-9);
    // The tick writes the value to the widget; a y-up lift of 3 is 3 pixels toward the top, so y
    // goes from 50 to 47.
    layer->tick();
    EXPECT_EQ(tile->pos(), QPoint(50, 47)); // up by 3 in y-up terms

    // Leaving: from 3 back to the resting value 0.
    CLXAnimation::animationMouseEnteredExitedWithView(tile, 3, {}, 0.3);
    EXPECT_DOUBLE_EQ(value(*layer, "transform.translation.y"), 3);
    now += 0.15;
    // Entering again mid-way starts from the resting value, not from where it was.
    CLXAnimation::animationMouseEnteredExitedWithView(tile, {}, 3, 0.3);
    EXPECT_DOUBLE_EQ(value(*layer, "transform.translation.y"), 0);
    now += 1;
    layer->tick();
    EXPECT_EQ(tile->pos(), QPoint(50, 47));
    // Removing the animations puts the widget back at its own position.
    layer->removeAllAnimations();
    EXPECT_EQ(tile->pos(), QPoint(50, 50));
}

TEST_F(ClockedTest, GroupsRunTheirMembersOnOneTimeline)
{
    CLXLayer layer;
    // Both members run over 1 s inside a group that autoreverses: the scale is 0.5 at 0.5 s and a
    // quarter of the way back, 0.25, at 1.25 s.
    auto group = CLXAnimation::groupAnimation(
        {CLXAnimation::scale(1.0, 0.0, 1, 1), CLXAnimation::opacityChange_Animation(1, 0.0, 1.0, 1)}, 1, 1, 0);
    layer.addAnimation(*group, "g");
    now += 0.5;
    EXPECT_NEAR(value(layer, "transform.scale"), 0.5, 1e-9);
    now += 0.75; // autoreversed group: a quarter of the way back
    EXPECT_NEAR(value(layer, "transform.scale"), 0.25, 1e-9);
}

namespace {

// A black view that draws its layer's sublayers, as the self-drawn controls do.
class LayerView : public QWidget {
public:
    using QWidget::QWidget;
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        // existingLayerFor creates no layer, so a view without one paints plain black.
        if (const CLXLayer* layer = CLXLayer::existingLayerFor(this))
            layer->paintSublayers(painter);
    }
};

} // namespace

TEST(AnimationLayerTest, ViewLayerOpacityAndSublayersReachThePicture)
{
    Window window;
    auto* view = new LayerView(window.widget());
    view->setGeometry(0, 0, 60, 60);
    ASSERT_TRUE(window.show());

    CLXLayer* layer = CLXLayer::layerFor(view);
    // Each call returns the same layer for the same widget.
    EXPECT_EQ(CLXLayer::layerFor(view), layer);
    layer->addAnimation(*CLXAnimation::opacityChange_Animation(1, 1.0, 0.5, 1), "fade");
    // Opacity 0.5 at once mixes the black view with what lies beneath it into mid grey.
    const QColor half = pixel(window.widget(), {30, 30});
    EXPECT_TRUE(near(half, QColor(128, 128, 128), 8)) << half.name().toStdString();
    layer->removeAllAnimations();
    EXPECT_TRUE(near(pixel(window.widget(), {30, 30}), Qt::black));

    // A sublayer in y-up geometry, scaled about its centre.
    auto* dot = new CLXLayer;
    // In y-up terms y 10 to 20 of the 60-high view are rows 40 to 49 counted from the top, so (15,
    // 45) is red and (15, 35) is black.
    dot->setFrame(QRectF(10, 10, 10, 10)); // bottom-left origin: rows 40..49 from the top
    dot->setBackgroundColor(Qt::red);
    layer->addSublayer(dot);
    QImage img = picture(window.widget());
    EXPECT_TRUE(near(img.pixelColor(15, 45), Qt::red));
    EXPECT_TRUE(near(img.pixelColor(15, 35), Qt::black));
    // Doubling the size about the centre (15, 45) gives a 20×20 square over rows 35 to 54: row 37
    // is red and row 33 stays black.
    dot->addAnimation(*CLXAnimation::scale(2.0, 2.0, 1, 1), "grow");
    img = picture(window.widget());
    EXPECT_TRUE(near(img.pixelColor(15, 37), Qt::red)); // 20 x 20 around (15, 45)
    EXPECT_TRUE(near(img.pixelColor(15, 33), Qt::black));

    // This removes the dot from its parent's sublayers, and its pixels turn black again.
    CLXAnimation::destoryAnimation(dot);
    EXPECT_TRUE(layer->sublayers().isEmpty());
    EXPECT_TRUE(near(pixel(window.widget(), {15, 45}), Qt::black));
}
