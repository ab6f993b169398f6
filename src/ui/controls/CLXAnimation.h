#pragma once
// The one place the interface builds its animations. Each maker returns a new,
// fully configured animation; the caller adds it to a layer under a key of its
// choosing (a new animation under the same key replaces the old one). Unless a
// maker says otherwise an animation is kept when it ends and holds its end value
// (fill forwards), so the end value stays on screen until the caller removes it.
//
// All durations pass through one global scale: tests set it to 0, and every
// animation then lands on its end value at once.

#include "ui/controls/CLXLayer.h"

#include <QPainterPath>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <cfloat>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

enum class CLXTimingFunction { Unset, Linear, EaseIn, EaseOut, EaseInEaseOut };
enum class CLXFillMode { Removed, Forwards, Backwards, Both };

// What every animation has: timing and free-form values.
class CLXAnimationBase {
public:
    virtual ~CLXAnimationBase() = default;
    virtual std::shared_ptr<CLXAnimationBase> clone() const = 0;

    double duration = 0;   // seconds of one run
    float repeatCount = 0; // 0 runs once; CLXAnimation::repeatForever never ends
    double beginTime = 0;  // media time to start; 0 starts when added
    bool autoreverses = false;
    CLXFillMode fillMode = CLXFillMode::Removed;
    bool removedOnCompletion = true;
    CLXTimingFunction timingFunction = CLXTimingFunction::Unset;
    double createdAt = 0; // media time the animation was made

    void setValue(const QVariant& value, const QString& key) { values.insert(key, value); }
    QVariant valueForKey(const QString& key) const { return values.value(key); }
    QVariantMap values;
};

// One key path from a value to a value; a missing (invalid) end stands for the
// layer's model value.
class CLXBasicAnimation : public CLXAnimationBase {
public:
    std::shared_ptr<CLXAnimationBase> clone() const override { return std::make_shared<CLXBasicAnimation>(*this); }
    QString keyPath;
    QVariant fromValue;
    QVariant toValue;
    bool cumulative = false;
};

// A position along a path.
class CLXKeyframeAnimation : public CLXAnimationBase {
public:
    std::shared_ptr<CLXAnimationBase> clone() const override { return std::make_shared<CLXKeyframeAnimation>(*this); }
    QString keyPath = QStringLiteral("position");
    QPainterPath path;
};

// Several animations run together on one timeline.
class CLXAnimationGroup : public CLXAnimationBase {
public:
    std::shared_ptr<CLXAnimationBase> clone() const override;
    std::vector<std::shared_ptr<CLXAnimationBase>> animations;
};

// The kind and direction of a change of a layer's content.
class CLXTransition : public CLXAnimationBase {
public:
    std::shared_ptr<CLXAnimationBase> clone() const override { return std::make_shared<CLXTransition>(*this); }
    QString type;    // "reveal", "moveIn"
    QString subtype; // "fromLeft", "fromBottom", "fromTop"
    float startProgress = 0;
    float endProgress = 1;
};

class CLXAnimation {
public:
    CLXAnimation() = delete;

    // The repeat count that never ends: the largest finite float.
    static constexpr float repeatForever = FLT_MAX;

    // The media clock in seconds; its start is arbitrary.
    static double mediaTime();
    // Tests replace the clock to state times exactly; an empty function restores it.
    static void setMediaClock(std::function<double()> clock);

    // Factor applied to every duration and begin offset when an animation is added
    // to a layer: 1 normally, 0 to land on end values at once.
    static double durationScale();
    static void setDurationScale(double scale);

    // Basic animations.
    static std::shared_ptr<CLXBasicAnimation> opacityForever_Animation(float d);
    static std::shared_ptr<CLXBasicAnimation> opacityTimes_Animation(float r, float d, float b);
    static std::shared_ptr<CLXBasicAnimation> opacityChange_Animation(float r, const QVariant& from, const QVariant& to,
                                                                      float d);
    static std::shared_ptr<CLXBasicAnimation> moveX(float d, const QVariant& to);
    static std::shared_ptr<CLXBasicAnimation> moveX(float d, const QVariant& to, float r, float b);
    static std::shared_ptr<CLXBasicAnimation> moveX(float d, const QVariant& from, const QVariant& to, float r,
                                                    float b);
    static std::shared_ptr<CLXBasicAnimation> moveY(float d, const QVariant& from, const QVariant& to, float r);
    static std::shared_ptr<CLXBasicAnimation> moveY(float d, const QVariant& from, const QVariant& to);
    static std::shared_ptr<CLXBasicAnimation> moveY(float d, const QVariant& from, const QVariant& to, float r, float b,
                                                    bool isAutoreverses);
    static std::shared_ptr<CLXBasicAnimation> scale(const QVariant& scale, const QVariant& orgin, float d, float r,
                                                    float b);
    static std::shared_ptr<CLXBasicAnimation> scale(const QVariant& scale, const QVariant& orgin, float d, float r);
    static std::shared_ptr<CLXBasicAnimation> rotation(float r, const QVariant& to);
    static std::shared_ptr<CLXBasicAnimation> rotation(float r, const QVariant& to, float d);
    static std::shared_ptr<CLXBasicAnimation> rotation(float d, float degree, int direction, std::int64_t r, float b);
    static std::shared_ptr<CLXBasicAnimation> rotation(float d, float degree, int direction, std::int32_t r);

    // Groups of animations made by the caller.
    static std::shared_ptr<CLXAnimationGroup> groupAnimationChips(
        const std::vector<std::shared_ptr<CLXAnimationBase>>& animations, float d, float r, float b);
    static std::shared_ptr<CLXAnimationGroup> groupAnimation(
        const std::vector<std::shared_ptr<CLXAnimationBase>>& animations, float d, float r, float b);

    // A position along one cubic curve; the move and the curve are appended to path.
    static std::shared_ptr<CLXKeyframeAnimation> keyframeAniamtion(QPainterPath& path, double cp1x, double cp1y,
                                                                   double cp2x, double cp2y, float endPointX,
                                                                   float endPointY, CLXLayer* layer);
    static std::shared_ptr<CLXKeyframeAnimation> keyframeAniamtion(QPainterPath& path, float d, double cp1x,
                                                                   double cp1y, double cp2x, double cp2y,
                                                                   float endPointX, float endPointY, CLXLayer* layer);

    // Transitions.
    static std::shared_ptr<CLXTransition> pushAnimation(const QVariant& object, float d);
    static std::shared_ptr<CLXTransition> verticalAnimationWithdurTimes(float d, bool isFromBottom);

    // Layer operations.
    static void endAnimation(CLXLayer* layer);
    static void pauseAnimation(CLXLayer* layer);
    static void resumeAnimation(CLXLayer* layer);
    // Removes the layer from its superlayer and destroys it.
    static void destoryAnimation(CLXLayer* layer);

    // The hover lift of a view: a move along y under the key "moveY" on the view's
    // own layer, after removing every animation there.
    static void animationMouseEnteredExitedWithView(QWidget* view, const QVariant& from, const QVariant& to,
                                                    double timeInterval);
};
