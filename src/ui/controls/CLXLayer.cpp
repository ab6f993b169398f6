#include "ui/controls/CLXLayer.h"

#include "ui/controls/CLXAnimation.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

const QString kViewLayerName = QStringLiteral("CLXViewLayer");

// --- timing ---------------------------------------------------------------

// y of the cubic timing curve (0,0) (x1,y1) (x2,y2) (1,1) at x.
double cubicTiming(double x1, double y1, double x2, double y2, double x)
{
    auto bez = [](double a, double b, double t) {
        const double u = 1 - t;
        return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
    };
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 40; ++i) {
        const double v = bez(x1, x2, t);
        if (std::abs(v - x) < 1e-7)
            break;
        if (v < x)
            lo = t;
        else
            hi = t;
        t = (lo + hi) / 2;
    }
    return bez(y1, y2, t);
}

double applyTiming(CLXTimingFunction function, double p)
{
    switch (function) {
    case CLXTimingFunction::EaseIn: return cubicTiming(0.42, 0, 1, 1, p);
    case CLXTimingFunction::EaseOut: return cubicTiming(0, 0, 0.58, 1, p);
    case CLXTimingFunction::EaseInEaseOut: return cubicTiming(0.42, 0, 0.58, 1, p);
    case CLXTimingFunction::Unset:
    case CLXTimingFunction::Linear: break;
    }
    return p;
}

bool fillsForwards(CLXFillMode mode)
{
    return mode == CLXFillMode::Forwards || mode == CLXFillMode::Both;
}

bool fillsBackwards(CLXFillMode mode)
{
    return mode == CLXFillMode::Backwards || mode == CLXFillMode::Both;
}

bool isForever(float repeatCount)
{
    return repeatCount >= CLXAnimation::repeatForever || std::isinf(repeatCount);
}

struct Phase {
    double progress = 0; // after the timing function
    double rawTime = 0;  // time inside the current run, before timing (for groups)
    double cycle = 0;    // completed repeats (for cumulative values)
};

double runDuration(const CLXAnimationBase& a, double scale)
{
    return std::max(0.0, a.duration * scale);
}

// Whether the animation has run its course at elapsed seconds after its start.
bool isOver(const CLXAnimationBase& a, double elapsed, double scale)
{
    const double d = runDuration(a, scale);
    if (d <= 0)
        return elapsed >= 0;
    if (isForever(a.repeatCount))
        return false;
    const double repeats = a.repeatCount <= 0 ? 1.0 : a.repeatCount;
    return elapsed >= d * repeats * (a.autoreverses ? 2 : 1);
}

std::optional<Phase> phaseAt(const CLXAnimationBase& a, double elapsed, double scale)
{
    const double d = runDuration(a, scale);
    if (elapsed < 0) {
        if (!fillsBackwards(a.fillMode))
            return std::nullopt;
        return Phase{applyTiming(a.timingFunction, 0), 0, 0};
    }
    if (isOver(a, elapsed, scale)) {
        if (!fillsForwards(a.fillMode) || a.removedOnCompletion)
            return std::nullopt;
        if (isForever(a.repeatCount))
            return Phase{applyTiming(a.timingFunction, a.autoreverses ? 0 : 1), a.autoreverses ? 0 : d, 0};
        const double repeats = a.repeatCount <= 0 ? 1.0 : a.repeatCount;
        const double whole = std::floor(repeats);
        const double part = repeats - whole;
        // Where the last (possibly partial) cycle stops.
        double p = 1.0;
        double cycle = whole - 1;
        if (part > 0) {
            cycle = whole;
            p = a.autoreverses ? (part * 2 <= 1 ? part * 2 : 2 - part * 2) : part;
        } else if (a.autoreverses) {
            p = 0; // an autoreversed run ends where it began
        }
        return Phase{applyTiming(a.timingFunction, p), p * d, cycle};
    }
    const double runs = a.autoreverses ? 2 : 1;
    const double cycleLength = d * runs;
    const double cycle = std::floor(elapsed / cycleLength);
    const double inCycle = elapsed - cycle * cycleLength;
    double p = inCycle / d;
    if (p > 1)
        p = 2 - p;
    return Phase{applyTiming(a.timingFunction, p), p * d, cycle};
}

// --- values ---------------------------------------------------------------

bool isPointKey(const QString& keyPath)
{
    return keyPath == QLatin1String("position");
}

bool isTransformKey(const QString& keyPath)
{
    return keyPath == QLatin1String("transform");
}

QString canonicalKey(const QString& keyPath)
{
    if (keyPath == QLatin1String("transform.rotation"))
        return QStringLiteral("transform.rotation.z");
    return keyPath;
}

struct Decomposed {
    double angle = 0, scaleX = 1, scaleY = 1, dx = 0, dy = 0;
};

Decomposed decompose(const QTransform& t)
{
    Decomposed d;
    d.angle = std::atan2(t.m12(), t.m11());
    d.scaleX = std::hypot(t.m11(), t.m12());
    d.scaleY = std::hypot(t.m21(), t.m22());
    d.dx = t.dx();
    d.dy = t.dy();
    return d;
}

QTransform compose(const Decomposed& d)
{
    QTransform t;
    t.translate(d.dx, d.dy);
    t.rotateRadians(d.angle);
    t.scale(d.scaleX, d.scaleY);
    return t;
}

QVariant interpolate(const QString& keyPath, const QVariant& from, const QVariant& to, double p, double cycle,
                     bool cumulative)
{
    const double n = cumulative ? cycle : 0;
    if (isPointKey(keyPath)) {
        const QPointF a = from.toPointF(), b = to.toPointF();
        return a + (b - a) * p + (b - a) * n;
    }
    if (isTransformKey(keyPath)) {
        const Decomposed a = decompose(from.value<QTransform>()), b = decompose(to.value<QTransform>());
        Decomposed r;
        auto mix = [&](double x, double y) { return x + (y - x) * p + (y - x) * n; };
        r.angle = mix(a.angle, b.angle);
        r.scaleX = mix(a.scaleX, b.scaleX);
        r.scaleY = mix(a.scaleY, b.scaleY);
        r.dx = mix(a.dx, b.dx);
        r.dy = mix(a.dy, b.dy);
        return compose(r);
    }
    const double a = from.toDouble(), b = to.toDouble();
    return a + (b - a) * p + (b - a) * n;
}

double beginOffsetOf(const CLXAnimationBase& a)
{
    return a.beginTime != 0 ? a.beginTime - a.createdAt : 0;
}

// --- the clock that redraws while something moves -------------------------

class LayerClock : public QAbstractAnimation {
public:
    explicit LayerClock(QObject* parent) : QAbstractAnimation(parent) { }
    int duration() const override { return -1; }

    static LayerClock* instance(bool create = true)
    {
        static QPointer<LayerClock> clock;
        if (!clock && create && QCoreApplication::instance())
            clock = new LayerClock(QCoreApplication::instance());
        return clock;
    }

    void add(CLXLayer* layer)
    {
        if (!m_layers.contains(layer))
            m_layers.append(layer);
        if (state() != Running)
            start();
    }
    void remove(CLXLayer* layer) { m_layers.removeAll(layer); }

protected:
    void updateCurrentTime(int) override
    {
        const QList<QPointer<CLXLayer>> layers = m_layers;
        for (const auto& layer : layers) {
            if (!layer)
                continue;
            layer->tick();
        }
        m_layers.removeIf([](const QPointer<CLXLayer>& l) { return !l || !l->isAnimating(); });
        if (m_layers.isEmpty())
            stop();
    }

private:
    QList<QPointer<CLXLayer>> m_layers;
};

} // namespace

// --- CLXLayer ---------------------------------------------------------------

CLXLayer::CLXLayer(QObject* parent) : QObject(parent) { }

CLXLayer::~CLXLayer()
{
    if (auto* clock = LayerClock::instance(false))
        clock->remove(this);
    // Sublayers go first, while this layer is still whole.
    const QList<CLXLayer*> children = m_sublayers;
    m_sublayers.clear();
    for (CLXLayer* child : children) {
        child->m_superlayer = nullptr;
        delete child;
    }
    if (m_superlayer) {
        m_superlayer->m_sublayers.removeAll(this);
        m_superlayer->notifyChanged();
    }
}

CLXLayer* CLXLayer::layerFor(QWidget* view)
{
    if (!view)
        return nullptr;
    if (CLXLayer* existing = existingLayerFor(view))
        return existing;
    auto* layer = new CLXLayer(view);
    layer->setObjectName(kViewLayerName);
    layer->m_frame = QRectF(QPointF(), QSizeF(view->size()));
    connect(layer, &CLXLayer::changed, view, qOverload<>(&QWidget::update));
    return layer;
}

CLXLayer* CLXLayer::existingLayerFor(const QWidget* view)
{
    return view ? view->findChild<CLXLayer*>(kViewLayerName, Qt::FindDirectChildrenOnly) : nullptr;
}

QWidget* CLXLayer::hostView() const
{
    const CLXLayer* root = this;
    while (root->m_superlayer)
        root = root->m_superlayer;
    return qobject_cast<QWidget*>(root->parent());
}

void CLXLayer::setFrame(const QRectF& frame)
{
    m_frame = frame;
    notifyChanged();
}

bool CLXLayer::isGeometryFlipped() const
{
    const CLXLayer* root = this;
    while (root->m_superlayer)
        root = root->m_superlayer;
    return root->m_geometryFlipped;
}

void CLXLayer::setGeometryFlipped(bool flipped)
{
    m_geometryFlipped = flipped;
    notifyChanged();
}

void CLXLayer::setBackgroundColor(const QColor& color)
{
    m_backgroundColor = color;
    notifyChanged();
}

void CLXLayer::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    notifyChanged();
}

void CLXLayer::setHidden(bool hidden)
{
    m_hidden = hidden;
    notifyChanged();
}

void CLXLayer::setNeedsDisplay()
{
    notifyChanged();
}

qreal CLXLayer::opacity() const
{
    return modelValue(QStringLiteral("opacity")).toDouble();
}

void CLXLayer::setOpacity(qreal opacity)
{
    setValueForKeyPath(QStringLiteral("opacity"), opacity);
}

QVariant CLXLayer::valueForKeyPath(const QString& keyPath) const
{
    return modelValue(canonicalKey(keyPath));
}

void CLXLayer::setValueForKeyPath(const QString& keyPath, const QVariant& value)
{
    m_values.insert(canonicalKey(keyPath), value);
    notifyChanged();
}

QVariant CLXLayer::modelValue(const QString& keyPath) const
{
    auto it = m_values.find(keyPath);
    if (it != m_values.end())
        return *it;
    if (keyPath == QLatin1String("opacity") || keyPath.startsWith(QLatin1String("transform.scale")))
        return 1.0;
    if (keyPath.startsWith(QLatin1String("transform.translation"))
        || keyPath.startsWith(QLatin1String("transform.rotation")))
        return 0.0;
    if (isTransformKey(keyPath))
        return QTransform();
    if (isPointKey(keyPath))
        return m_frame.center();
    return {};
}

void CLXLayer::applyAnimations(QHash<QString, QVariant>& values, double localTime) const
{
    // One animation (or a group member) at elapsed seconds after its start.
    std::function<void(const CLXAnimationBase&, double, double)> apply = [&](const CLXAnimationBase& a, double elapsed,
                                                                             double scale) {
        const std::optional<Phase> phase = phaseAt(a, elapsed, scale);
        if (!phase)
            return;
        if (const auto* basic = dynamic_cast<const CLXBasicAnimation*>(&a)) {
            const QString key = canonicalKey(basic->keyPath);
            const QVariant model = modelValue(key);
            const QVariant from = basic->fromValue.isValid() ? basic->fromValue : model;
            const QVariant to = basic->toValue.isValid() ? basic->toValue : model;
            values.insert(key, interpolate(key, from, to, phase->progress, phase->cycle, basic->cumulative));
        } else if (const auto* keyframe = dynamic_cast<const CLXKeyframeAnimation*>(&a)) {
            if (!keyframe->path.isEmpty())
                values.insert(canonicalKey(keyframe->keyPath), keyframe->path.pointAtPercent(phase->progress));
        } else if (const auto* group = dynamic_cast<const CLXAnimationGroup*>(&a)) {
            for (const auto& member : group->animations) {
                if (member)
                    apply(*member, phase->rawTime - beginOffsetOf(*member) * scale, scale);
            }
        }
    };
    for (const Running& r : m_running)
        apply(*r.animation, localTime - r.start, r.scale);
}

QVariant CLXLayer::presentationValue(const QString& keyPath) const
{
    const QString key = canonicalKey(keyPath);
    QHash<QString, QVariant> values;
    applyAnimations(values, localTime());
    return values.contains(key) ? values.value(key) : modelValue(key);
}

qreal CLXLayer::presentationOpacity() const
{
    return presentationValue(QStringLiteral("opacity")).toDouble();
}

void CLXLayer::addSublayer(CLXLayer* layer)
{
    if (!layer || layer == this)
        return;
    if (layer->m_superlayer)
        layer->m_superlayer->m_sublayers.removeAll(layer);
    layer->setParent(this);
    layer->m_superlayer = this;
    m_sublayers.append(layer);
    if (layer->isAnimating())
        layer->startClock();
    notifyChanged();
}

std::unique_ptr<CLXLayer> CLXLayer::removeFromSuperlayer()
{
    CLXLayer* super = m_superlayer;
    if (!super)
        return nullptr;
    super->m_sublayers.removeAll(this);
    m_superlayer = nullptr;
    setParent(nullptr);
    super->notifyChanged();
    return std::unique_ptr<CLXLayer>(this);
}

void CLXLayer::addAnimation(const CLXAnimationBase& animation, const QString& key)
{
    Running running;
    running.key = key;
    running.animation = animation.clone();
    running.scale = CLXAnimation::durationScale();
    const double now = localTime();
    // A begin time counts from when the animation was made, scaled like its duration.
    running.start = animation.beginTime != 0
        ? convertTimeFromMedia(animation.createdAt + beginOffsetOf(animation) * running.scale)
        : now;
    if (!key.isEmpty())
        m_running.removeIf([&key](const Running& r) { return r.key == key; });
    m_running.append(std::move(running));
    notifyChanged();
    startClock();
}

const CLXAnimationBase* CLXLayer::animationForKey(const QString& key) const
{
    for (const Running& r : m_running) {
        if (r.key == key)
            return r.animation.get();
    }
    return nullptr;
}

QStringList CLXLayer::animationKeys() const
{
    QStringList keys;
    for (const Running& r : m_running) {
        if (!r.key.isEmpty())
            keys.append(r.key);
    }
    return keys;
}

void CLXLayer::removeAnimationForKey(const QString& key)
{
    if (m_running.removeIf([&key](const Running& r) { return r.key == key; }) > 0)
        notifyChanged();
}

void CLXLayer::removeAllAnimations()
{
    if (m_running.isEmpty())
        return;
    m_running.clear();
    notifyChanged();
}

void CLXLayer::setSpeed(double speed)
{
    m_speed = speed;
    notifyChanged();
    startClock();
}

void CLXLayer::setTimeOffset(double offset)
{
    m_timeOffset = offset;
    notifyChanged();
}

void CLXLayer::setBeginTime(double time)
{
    m_beginTime = time;
    notifyChanged();
    startClock();
}

double CLXLayer::convertTimeFromMedia(double mediaTime) const
{
    const double parentTime = m_superlayer ? m_superlayer->convertTimeFromMedia(mediaTime) : mediaTime;
    return (parentTime - m_beginTime) * m_speed + m_timeOffset;
}

double CLXLayer::localTime() const
{
    return convertTimeFromMedia(CLXAnimation::mediaTime());
}

bool CLXLayer::isAnimating() const
{
    bool frozen = false;
    for (const CLXLayer* l = this; l; l = l->m_superlayer)
        frozen = frozen || l->m_speed == 0;
    if (!frozen) {
        const double now = localTime();
        for (const Running& r : m_running) {
            if (!isOver(*r.animation, now - r.start, r.scale))
                return true;
        }
    }
    for (const CLXLayer* child : m_sublayers) {
        if (child->isAnimating())
            return true;
    }
    return false;
}

void CLXLayer::tick()
{
    const double now = localTime();
    m_running.removeIf([&](const Running& r) {
        return r.animation->removedOnCompletion && isOver(*r.animation, now - r.start, r.scale);
    });
    for (CLXLayer* child : m_sublayers)
        child->tick();
    if (!m_superlayer)
        notifyChanged();
}

void CLXLayer::startClock()
{
    CLXLayer* root = rootLayer();
    if (auto* clock = LayerClock::instance(); clock && root->isAnimating())
        clock->add(root);
}

CLXLayer* CLXLayer::rootLayer()
{
    CLXLayer* root = this;
    while (root->m_superlayer)
        root = root->m_superlayer;
    return root;
}

void CLXLayer::notifyChanged()
{
    CLXLayer* root = rootLayer();
    root->applyToView();
    emit root->changed();
}

void CLXLayer::applyToView()
{
    auto* view = qobject_cast<QWidget*>(parent());
    if (!view || m_superlayer)
        return;
    QHash<QString, QVariant> values;
    applyAnimations(values, localTime());
    auto value = [&](const QString& key) { return values.contains(key) ? values.value(key) : modelValue(key); };

    const qreal alpha = std::clamp(value(QStringLiteral("opacity")).toDouble(), 0.0, 1.0);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
    if (alpha < 1.0) {
        if (!effect) {
            effect = new QGraphicsOpacityEffect(view);
            view->setGraphicsEffect(effect);
        }
        effect->setOpacity(alpha);
    } else if (effect) {
        view->setGraphicsEffect(nullptr);
    }

    // The translation moves the view within its parent (y grows upwards).
    const qreal tx = value(QStringLiteral("transform.translation.x")).toDouble();
    const qreal ty = value(QStringLiteral("transform.translation.y")).toDouble();
    const QPoint offset(static_cast<int>(std::lround(tx)), static_cast<int>(-std::lround(ty)));
    if (!offset.isNull()) {
        if (!m_hasViewBase) {
            m_hasViewBase = true;
            m_viewBase = view->pos();
        }
        view->move(m_viewBase + offset);
    } else if (m_hasViewBase) {
        m_hasViewBase = false;
        view->move(m_viewBase);
    }
}

QTransform CLXLayer::presentationTransform(qreal parentHeight) const
{
    QHash<QString, QVariant> values;
    applyAnimations(values, localTime());
    auto value = [&](const QString& key) { return values.contains(key) ? values.value(key) : modelValue(key); };
    const bool flipped = isGeometryFlipped();

    QPointF centre = value(QStringLiteral("position")).toPointF();
    if (!flipped)
        centre.setY(parentHeight - centre.y());
    const qreal tx = value(QStringLiteral("transform.translation.x")).toDouble();
    const qreal ty = value(QStringLiteral("transform.translation.y")).toDouble();
    const qreal angle = value(QStringLiteral("transform.rotation.z")).toDouble();
    const qreal scale = value(QStringLiteral("transform.scale")).toDouble();
    QTransform extra = value(QStringLiteral("transform")).value<QTransform>();
    if (!flipped) {
        const QTransform flip = QTransform::fromScale(1, -1);
        extra = flip * extra * flip;
    }

    QTransform t;
    t.translate(centre.x() + tx, centre.y() + (flipped ? ty : -ty));
    t.rotateRadians(flipped ? angle : -angle);
    t.scale(scale, scale);
    return extra * t;
}

void CLXLayer::paintInto(QPainter& painter, qreal parentHeight, bool flipped) const
{
    if (m_hidden)
        return;
    const qreal alpha = presentationOpacity();
    if (alpha <= 0)
        return;
    painter.save();
    painter.setOpacity(painter.opacity() * alpha);
    painter.setTransform(presentationTransform(parentHeight), true);
    const QRectF local(-m_frame.width() / 2, -m_frame.height() / 2, m_frame.width(), m_frame.height());
    if (m_backgroundColor.isValid() && m_backgroundColor.alpha() > 0) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_backgroundColor);
        if (m_cornerRadius > 0)
            painter.drawRoundedRect(local, m_cornerRadius, m_cornerRadius);
        else
            painter.drawRect(local);
    }
    drawContents(painter, local);
    painter.translate(local.topLeft());
    for (const CLXLayer* child : m_sublayers)
        child->paintInto(painter, m_frame.height(), flipped);
    painter.restore();
}

void CLXLayer::paintSublayers(QPainter& painter) const
{
    const QWidget* view = hostView();
    const qreal height = view ? view->height() : m_frame.height();
    const bool flipped = isGeometryFlipped();
    for (const CLXLayer* child : m_sublayers)
        child->paintInto(painter, height, flipped);
}
