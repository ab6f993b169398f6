/*
 * Builds the animation objects the interface hands to layers, and pauses, resumes and removes
 * animations on a layer. Each maker goes through made(), which turns off removal on completion,
 * fills forwards and stamps the creation time from the one media clock. basic() then sets key
 * path, values, duration, repeats and timing, and beginAfter() turns a delay into an absolute
 * begin time. The clock and the duration scale live in one function-local static shared by every
 * caller, and tests may swap the clock. The layer helpers read and write a layer's speed, time
 * offset and begin time to freeze and restart its timeline.
 */
#include "ui/controls/CLXAnimation.h"

#include <QElapsedTimer>
#include <QPointF>
#include <QTransform>
#include <QWidget>

#include <cmath>
#include <numbers>

namespace {

// The shared timing state: the running timer, an optional test clock that takes precedence over
// it, and the factor returned by durationScale().
struct Clock {
    QElapsedTimer timer;
    std::function<double()> replacement;
    double scale = 1.0;
    Clock() { timer.start(); }
};

Clock& mediaClock()
{
    // Made on the first call, so the timer counts from the first use of the clock or the scale,
    // not from program start.
    static Clock c;
    return c;
}

// The settings every maker starts from: kept when over, holding the end value.
template <typename T>
std::shared_ptr<T> made()
{
    auto a = std::make_shared<T>();
    a->removedOnCompletion = false;
    a->fillMode = CLXFillMode::Forwards;
    // Stamped here so beginAfter() measures its delay from the moment of making, not from when the
    // animation is added.
    a->createdAt = CLXAnimation::mediaTime();
    return a;
}

// Sets the fields every basic maker shares; an invalid from or to stays invalid, which the header
// defines as the layer's model value.
std::shared_ptr<CLXBasicAnimation> basic(const QString& keyPath, const QVariant& from, const QVariant& to, float d,
                                         float r, CLXTimingFunction timing)
{
    auto a = made<CLXBasicAnimation>();
    a->keyPath = keyPath;
    a->fromValue = from;
    a->toValue = to;
    a->duration = d;
    a->repeatCount = r;
    a->timingFunction = timing;
    return a;
}

void beginAfter(CLXAnimationBase& a, float b)
{
    // Example: made at media time 12.0 with b = 0.5 gives beginTime 12.5; with b = 0 it is 12.0,
    // the moment of making.
    a.beginTime = a.createdAt + static_cast<double>(b);
    // A zero offset still means "start now", not "start when added".
    if (a.beginTime == 0)
        a.beginTime = std::nextafter(0.0, 1.0);
}

// A rotation about the z axis scaled by direction, as a 3-D rotation of that axis
// turns: its sign picks the way, 0 gives no turn.
QTransform rotationTransform(float degree, int direction)
{
    // Example: degree 90 and direction -3 give sign -1, so the turn is −π/2 radians; direction 0
    // leaves t the identity.
    const double sign = direction > 0 ? 1.0 : (direction < 0 ? -1.0 : 0.0);
    QTransform t;
    t.rotateRadians(static_cast<double>(degree) * std::numbers::pi / 180.0 * sign);
    return t;
}

} // namespace

std::shared_ptr<CLXAnimationBase> CLXAnimationGroup::clone() const
{
    auto copy = std::make_shared<CLXAnimationGroup>(*this);
    // Deep copy: each member is cloned so the copy's members are independent of this group's; null
    // members stay null.
    for (auto& member : copy->animations) {
        if (member)
            member = member->clone();
    }
    return copy;
}

double CLXAnimation::mediaTime()
{
    Clock& c = mediaClock();
    // A test clock is returned as is, without the +1 offset.
    if (c.replacement)
        return c.replacement();
    // The +1 keeps the real clock at 1 or more, so a begin time built from it with a non-negative
    // delay is never the 0 that means start when added.
    return static_cast<double>(c.timer.nsecsElapsed()) / 1e9 + 1.0;
}

void CLXAnimation::setMediaClock(std::function<double()> replacement)
{
    mediaClock().replacement = std::move(replacement);
}

double CLXAnimation::durationScale()
{
    return mediaClock().scale;
}

void CLXAnimation::setDurationScale(double scale)
{
    // Negative factors are stored as 0; other values are kept as given.
    mediaClock().scale = scale < 0 ? 0 : scale;
}

std::shared_ptr<CLXBasicAnimation> CLXAnimation::opacityForever_Animation(float d)
{
    // From 0 to 1 and back, forever, so the layer pulses between hidden and shown; timing is left
    // unset.
    auto a = basic(QStringLiteral("opacity"), 0.0, 1.0, d, repeatForever, CLXTimingFunction::Unset);
    a->autoreverses = true;
    return a;
}

std::shared_ptr<CLXBasicAnimation> CLXAnimation::opacityTimes_Animation(float r, float d, float b)
{
    // Fades from 1 to 0, r times, starting b seconds after making.
    auto a = basic(QStringLiteral("opacity"), 1.0, 0.0, d, r, CLXTimingFunction::EaseInEaseOut);
    beginAfter(*a, b);
    return a;
}

std::shared_ptr<CLXBasicAnimation> CLXAnimation::opacityChange_Animation(float r, const QVariant& from,
                                                                         const QVariant& to, float d)
{
    // No beginAfter() here: beginTime stays 0, so it starts when added.
    return basic(QStringLiteral("opacity"), from, to, d, r, CLXTimingFunction::EaseInEaseOut);
}

std::shared_ptr<CLXBasicAnimation> CLXAnimation::moveX(float d, const QVariant& to)
{
    // From is left invalid, so the slide starts at the layer's model value and runs once.
    auto a = basic(QStringLiteral("transform.translation.x"), {}, to, d, 1, CLXTimingFunction::EaseInEaseOut);
    a->autoreverses = false;
    return a;
}

std::shared_ptr<CLXBasicAnimation> CLXAnimation::moveX(float d, const QVariant& to, float r, float b)
{
    auto a = basic(QStringLiteral("transform.translation.x"), {}, to, d, r, CLXTimingFunction::EaseInEaseOut);
    beginAfter(*a, b);
    return a;
}

std::shared_ptr<CLXBasicAnimation> CLXAnimation::moveX(float d, const QVariant& from, const QVariant& to, float r,
                                                       float b)
{
    // Like the four-argument form, but with an explicit start value.
    auto a = basic(QStringLiteral("transform.translation.x"), from, to, d, r, CLXTimingFunction::EaseInEaseOut);
    beginAfter(*a, b);
    return a;
}

std::shared_ptr<CLXBasicAnimation> CLXAnimation::moveY(float d, const QVariant& from, const QVariant& to, float r)
{
    return basic(QStringLiteral("transform.translation.y"), from, to, d, r, CLXTimingFunction::EaseInEaseOut);
}

std::shared_ptr<CLXBasicAnimation> CLXAnimation::moveY(float d, const QVariant& from, const QVariant& to)
{
    auto a =
        basic(QStringLiteral("transform.translation.y"), from, to, d, repeatForever, CLXTimingFunction::EaseInEaseOut);
    // Replaces made()'s forward fill: the from value is held before the start, instead of the end
    // value after it.
    a->fillMode = CLXFillMode::Backwards;
    return a;
}

std::shared_ptr<CLXBasicAnimation> CLXAnimation::moveY(float d, const QVariant& from, const QVariant& to, float r,
                                                       float b, bool isAutoreverses)
{
    // The only y move with linear timing; autoreversing is left to the caller.
    auto a = basic(QStringLiteral("transform.translation.y"), from, to, d, r, CLXTimingFunction::Linear);
    a->autoreverses = isAutoreverses;
    beginAfter(*a, b);
    return a;
}

std::shared_ptr<CLXBasicAnimation> CLXAnimation::scale(const QVariant& scale, const QVariant& orgin, float d, float r,
                                                       float b)
{
    // Runs from orgin to scale on the "transform.scale.z" key, with a delayed start.
    auto a = basic(QStringLiteral("transform.scale.z"), orgin, scale, d, r, CLXTimingFunction::Unset);
    beginAfter(*a, b);
    return a;
}

std::shared_ptr<CLXBasicAnimation> CLXAnimation::scale(const QVariant& scale, const QVariant& orgin, float d, float r)
{
    // Here the value named scale is the start and orgin the end, on the whole "transform.scale"
    // key; it is linear and starts when added.
    auto a = basic(QStringLiteral("transform.scale"), scale, orgin, d, r, CLXTimingFunction::Linear);
    a->autoreverses = false;
    return a;
}

std::shared_ptr<CLXBasicAnimation> CLXAnimation::rotation(float r, const QVariant& to)
{
    // Duration is fixed at 4 seconds; the number stored under the property key sits in values
    // beside toValue and does not change it.
    auto a = basic(QStringLiteral("transform.rotation.z"), {}, to, 4, r, CLXTimingFunction::Unset);
    a->setValue(4.712389f, QStringLiteral("KCBasicAnimationProperty_ToValue"));
    return a;
}

std::shared_ptr<CLXBasicAnimation> CLXAnimation::rotation(float r, const QVariant& to, float d)
{
    // Starts explicitly at 0 rather than at the layer's model value.
    auto a = basic(QStringLiteral("transform.rotation.z"), 0, to, d, r, CLXTimingFunction::EaseInEaseOut);
    a->autoreverses = false;
    return a;
}

std::shared_ptr<CLXBasicAnimation> CLXAnimation::rotation(float d, float degree, int direction, std::int64_t r, float b)
{
    // The angle as a number on the rotation key path, which is what that key animates.
    const double sign = direction > 0 ? 1.0 : (direction < 0 ? -1.0 : 0.0);
    const double angle = static_cast<double>(degree) * std::numbers::pi / 180.0 * sign;
    auto a =
        basic(QStringLiteral("transform.rotation.z"), {}, angle, d, static_cast<float>(r), CLXTimingFunction::Unset);
    // Example: degree 180 and direction 1 give π; with cumulative set each repeat adds another π,
    // so r = 4 turns the layer two full circles.
    a->autoreverses = false;
    a->cumulative = true;
    beginAfter(*a, b);
    return a;
}

std::shared_ptr<CLXBasicAnimation> CLXAnimation::rotation(float d, float degree, int direction, std::int32_t r)
{
    // Animates the whole transform key to one rotation built by rotationTransform(), linearly,
    // from the layer's current value; with cumulative off each repeat restarts instead of adding
    // on.
    auto a = basic(QStringLiteral("transform"), {}, QVariant::fromValue(rotationTransform(degree, direction)), d,
                   static_cast<float>(r), CLXTimingFunction::Linear);
    a->cumulative = false;
    return a;
}

std::shared_ptr<CLXAnimationGroup> CLXAnimation::groupAnimationChips(
    const std::vector<std::shared_ptr<CLXAnimationBase>>& animations, float d, float r, float b)
{
    // The caller's member pointers are copied into the group, so group and caller share the same
    // member animations until clone() separates them.
    auto g = made<CLXAnimationGroup>();
    g->animations = animations;
    g->duration = d;
    g->repeatCount = r;
    beginAfter(*g, b);
    return g;
}

std::shared_ptr<CLXAnimationGroup> CLXAnimation::groupAnimation(
    const std::vector<std::shared_ptr<CLXAnimationBase>>& animations, float d, float r, float b)
{
    auto g = groupAnimationChips(animations, d, r, b);
    // The same group as groupAnimationChips(), run forwards and then backwards on each repeat.
    g->autoreverses = true;
    return g;
}

std::shared_ptr<CLXKeyframeAnimation> CLXAnimation::keyframeAniamtion(QPainterPath& path, double cp1x, double cp1y,
                                                                      double cp2x, double cp2y, float endPointX,
                                                                      float endPointY, CLXLayer* layer)
{
    // layer is ignored: the curve starts at the first control point, and because that point is
    // also the start, the curve leaves toward cp2.
    Q_UNUSED(layer);
    auto a = made<CLXKeyframeAnimation>();
    // Appends to the caller's path, which is changed too; a reused path keeps its earlier segments
    // and gains a new subpath.
    path.moveTo(cp1x, cp1y);
    path.cubicTo(cp1x, cp1y, cp2x, cp2y, endPointX, endPointY);
    a->path = path;
    // Half a second, once, ease-out; the end point is also stored in values under its own key.
    a->duration = 0.5;
    a->repeatCount = 1;
    a->timingFunction = CLXTimingFunction::EaseOut;
    a->setValue(QPointF(endPointX, endPointY), QStringLiteral("KCKeyframeAnimationProperty_EndPosition"));
    return a;
}

std::shared_ptr<CLXKeyframeAnimation> CLXAnimation::keyframeAniamtion(QPainterPath& path, float d, double cp1x,
                                                                      double cp1y, double cp2x, double cp2y,
                                                                      float endPointX, float endPointY, CLXLayer* layer)
{
    auto a = made<CLXKeyframeAnimation>();
    // Starts at the layer's position, or at the origin (0, 0) when layer is null.
    const QPointF start = layer ? layer->valueForKeyPath(QStringLiteral("position")).toPointF() : QPointF();
    path.moveTo(start);
    path.cubicTo(cp1x, cp1y, cp2x, cp2y, endPointX, endPointY);
    a->path = path;
    a->duration = d;
    // Runs forever, there and back along the curve.
    a->repeatCount = repeatForever;
    a->timingFunction = CLXTimingFunction::EaseIn;
    a->autoreverses = true;
    a->setValue(QPointF(endPointX, endPointY), QStringLiteral("KCKeyframeAnimationProperty_EndPosition"));
    return a;
}

std::shared_ptr<CLXTransition> CLXAnimation::pushAnimation(const QVariant& object, float d)
{
    // object is not used; the transition reveals from the left and stops at 40% of its progress.
    Q_UNUSED(object);
    auto t = made<CLXTransition>();
    t->type = QStringLiteral("reveal");
    t->subtype = QStringLiteral("fromLeft");
    t->startProgress = 0;
    t->endProgress = 0.4f;
    t->duration = d;
    t->timingFunction = CLXTimingFunction::EaseInEaseOut;
    return t;
}

std::shared_ptr<CLXTransition> CLXAnimation::verticalAnimationWithdurTimes(float d, bool isFromBottom)
{
    auto t = made<CLXTransition>();
    t->type = QStringLiteral("moveIn");
    t->subtype = isFromBottom ? QStringLiteral("fromBottom") : QStringLiteral("fromTop");
    // Starts 70% through, so only the last 30% of the slide plays over d seconds.
    t->startProgress = 0.7f;
    t->endProgress = 1.0f;
    t->duration = d;
    t->timingFunction = CLXTimingFunction::EaseInEaseOut;
    return t;
}

void CLXAnimation::endAnimation(CLXLayer* layer)
{
    if (layer)
        layer->removeAllAnimations();
}

void CLXAnimation::pauseAnimation(CLXLayer* layer)
{
    if (!layer)
        return;
    // The current local time is saved before speed drops to 0, and stored as the time offset so
    // the frozen frame stays shown and resumeAnimation() can read where the pause happened.
    const double paused = layer->localTime();
    layer->setSpeed(0);
    layer->setTimeOffset(paused);
}

void CLXAnimation::resumeAnimation(CLXLayer* layer)
{
    if (!layer)
        return;
    // Example: paused at local time 10; after speed, offset and begin time are reset the clock
    // reads, say, 15, so beginTime becomes 15 − 10 = 5, the length of the pause.
    const double paused = layer->timeOffset();
    layer->setSpeed(1.0);
    layer->setTimeOffset(0);
    layer->setBeginTime(0);
    // The reset comes first so this reading is not taken with speed 0 or the old offset still
    // applied.
    const double sincePause = layer->localTime() - paused;
    layer->setBeginTime(sincePause);
}

void CLXAnimation::destoryAnimation(CLXLayer* layer)
{
    // A layer without a superlayer is left alone.
    if (layer && layer->superlayer())
        layer->removeFromSuperlayer(); // the returned owner destroys it
}

void CLXAnimation::animationMouseEnteredExitedWithView(QWidget* view, const QVariant& from, const QVariant& to,
                                                       double timeInterval)
{
    CLXLayer* layer = CLXLayer::layerFor(view);
    if (!layer)
        return;
    // Clearing first ends any earlier lift, whatever its key, before the new one is added under
    // "moveY".
    layer->removeAllAnimations();
    // repeatCount 0 runs once; an invalid from or to means the layer's model value.
    auto a = basic(QStringLiteral("transform.translation.y"), from, to, static_cast<float>(timeInterval), 0,
                   CLXTimingFunction::EaseInEaseOut);
    layer->addAnimation(*a, QStringLiteral("moveY"));
}
