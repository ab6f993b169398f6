#include "ui/login/CLXSignInAnimations.h"

#include "core/SkinPalette.h"
#include "platform/Bundle.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXContentLayers.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTimer>

#include <cfloat>
#include <cmath>

namespace {

constexpr qreal kLogoSide = 116;

QSizeF pointSize(const QImage& image)
{
    return image.isNull() ? QSizeF() : QSizeF(image.size()) / image.devicePixelRatio();
}

quint32 randomNumber()
{
    return QRandomGenerator::global()->generate();
}

} // namespace

// ---- Waiting picture of a browser sign-in

CLXOtherLoginAnimationView::CLXOtherLoginAnimationView(QWidget* parent) : QWidget(parent)
{
    CLXLayer* own = CLXLayer::layerFor(this);
    m_logoImageLayer = new CLXImageLayer;
    m_logoImageLayer->setContents(Bundle::imageNamed(QStringLiteral("sign_loading2")));
    m_circleImageLayer = new CLXImageLayer;
    m_circleImageLayer->setContents(Bundle::imageNamed(QStringLiteral("sign_loading")));
    own->addSublayer(m_logoImageLayer);
    own->addSublayer(m_circleImageLayer);
    place();
}

CLXOtherLoginAnimationView::~CLXOtherLoginAnimationView()
{
    // Dots taken off by endAnimation are ours; the others go with the view's layer.
    for (CLXImageLayer* dot : m_dots)
        if (dot && !dot->superlayer())
            delete dot;
}

void CLXOtherLoginAnimationView::place()
{
    const QRectF frame((width() - kLogoSide) * 0.5, (height() - kLogoSide) * 0.5, kLogoSide, kLogoSide);
    m_logoImageLayer->setFrame(frame);
    m_circleImageLayer->setFrame(frame);
}

void CLXOtherLoginAnimationView::resizeEvent(QResizeEvent* event)
{
    place();
    QWidget::resizeEvent(event);
}

QList<CLXImageLayer*> CLXOtherLoginAnimationView::dotLayers() const
{
    QList<CLXImageLayer*> shown;
    for (CLXImageLayer* dot : m_dots)
        if (dot && dot->superlayer())
            shown.append(dot);
    return shown;
}

void CLXOtherLoginAnimationView::startAnimation()
{
    m_circleImageLayer->removeAllAnimations();
    CLXBasicAnimation turn;
    turn.keyPath = QStringLiteral("transform.rotation.z");
    turn.toValue = -6.283185307179586;
    turn.duration = 1.0;
    turn.repeatCount = FLT_MAX;
    turn.removedOnCompletion = false;
    turn.fillMode = CLXFillMode::Forwards;
    m_circleImageLayer->addAnimation(turn, QStringLiteral("animation1"));

    CLXLayer* own = CLXLayer::layerFor(this);
    const qreal w = width(), h = height();
    const int count = int(randomNumber() % 6) + 5;
    for (int i = 0; i < count; ++i) {
        if (CLXImageLayer* old = m_dots[i]) {
            if (old->superlayer())
                old->removeFromSuperlayer();
            else
                delete old;
        }
        auto* dot = new CLXImageLayer;
        m_dots[i] = dot;
        const QImage image = Bundle::imageNamed(QStringLiteral("sign_cir%1").arg(randomNumber() % 5 + 1));
        dot->setContents(image);
        const QSizeF size = pointSize(image);
        dot->setFrame(QRectF(-20, -20, size.width(), size.height()));
        own->addSublayer(dot);

        const double cy = randomNumber() % 101 + 30;
        const double ey = randomNumber() % 117 + 22;
        const double cx = randomNumber() % 41;
        const double ex = randomNumber() % 41;
        const double startY = (h - 6) * 0.5;
        const float begin = float((i + 1) * 0.3);
        // Even dots fly right, odd ones left.
        if (i % 2 == 0)
            keyframeAniamtion(w * 0.5 + 58, startY, 300 + cx, cy, float(360 + ex), float(ey), begin, dot);
        else
            keyframeAniamtion(w * 0.5 - 52, startY, 60 + cx, cy, float(5 + ex), float(ey), begin, dot);
    }
}

void CLXOtherLoginAnimationView::keyframeAniamtion(double cp1x, double cp1y, double cp2x, double cp2y,
                                                   float endPointX, float endPointY, float beginTime, CLXLayer* layer)
{
    const float endless = 9.223372036854776e18f;
    auto path = std::make_shared<CLXKeyframeAnimation>();
    path->path.moveTo(cp1x, cp1y);
    path->path.cubicTo(cp1x, cp1y, cp2x, cp2y, endPointX, endPointY);
    path->duration = 3.0;
    path->timingFunction = CLXTimingFunction::EaseOut;
    path->fillMode = CLXFillMode::Forwards;
    path->removedOnCompletion = false;
    path->repeatCount = endless;
    path->setValue(QPointF(endPointX, endPointY), QStringLiteral("KCKeyframeAnimationProperty_EndPosition"));

    auto fade = std::make_shared<CLXBasicAnimation>();
    fade->keyPath = QStringLiteral("opacity");
    fade->fromValue = 1.0;
    fade->toValue = 0.0;
    fade->duration = 3.0;
    fade->fillMode = CLXFillMode::Forwards;
    fade->removedOnCompletion = false;
    fade->repeatCount = endless;

    CLXAnimationGroup group;
    group.animations = {path, fade};
    group.duration = 3.0;
    group.fillMode = CLXFillMode::Forwards;
    group.removedOnCompletion = false;
    group.repeatCount = endless;
    group.beginTime = CLXAnimation::mediaTime() + beginTime;
    layer->addAnimation(group, QString());
}

void CLXOtherLoginAnimationView::endAnimation()
{
    m_circleImageLayer->removeAllAnimations();
    CLXLayer::layerFor(this)->removeAllAnimations();
    for (CLXImageLayer*& dot : m_dots) {
        if (!dot)
            continue;
        dot->removeAllAnimations();
        // Kept (detached) until the next start or the end of the view.
        if (dot->superlayer())
            dot->removeFromSuperlayer().release();
    }
}

void CLXOtherLoginAnimationView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    CLXLayer::layerFor(this)->paintSublayers(painter);
}

// ---- Check mark

CLXVerifySuccessAnimationView::CLXVerifySuccessAnimationView(QWidget* parent) : QWidget(parent)
{
    CLXLayer::layerFor(this);
}

CLXVerifySuccessAnimationView::~CLXVerifySuccessAnimationView()
{
    for (CLXShapeLayer* layer : {m_checkLayer, m_circleLayer})
        if (layer && !layer->superlayer())
            delete layer;
}

namespace {

void strokeIn(CLXShapeLayer* layer, double seconds, CLXTimingFunction timing)
{
    CLXBasicAnimation draw;
    draw.keyPath = QStringLiteral("strokeEnd");
    draw.fromValue = 0.0;
    draw.toValue = 1.0;
    draw.duration = seconds;
    draw.timingFunction = timing;
    layer->addAnimation(draw, QStringLiteral("strokeEnd"));
}

CLXShapeLayer* dressed(CLXShapeLayer* layer, const QPainterPath& path, const QRectF& frame)
{
    layer->setFrame(frame);
    layer->setFillColor(Qt::transparent);
    layer->setStrokeColor(SkinPalette(QStringLiteral("verify_success_checkColor")));
    layer->setLineWidth(5);
    layer->setPath(path);
    return layer;
}

} // namespace

void CLXVerifySuccessAnimationView::startAniamtion()
{
    ++m_generation;
    CLXLayer* own = CLXLayer::layerFor(this);
    // Whatever an earlier start drew goes first; the layers are reused.
    for (CLXShapeLayer* layer : {m_checkLayer, m_circleLayer}) {
        if (layer && layer->superlayer()) {
            layer->removeAllAnimations();
            layer->removeFromSuperlayer().release();
        }
    }
    const qreal x = std::ceil((width() - 100) * 0.5), y = std::ceil((height() - 100) * 0.5);
    QPainterPath ring;
    ring.addRoundedRect(QRectF(x, y, 100, 100), 50, 50);
    if (!m_circleLayer)
        m_circleLayer = new CLXShapeLayer;
    dressed(m_circleLayer, ring, rect());
    strokeIn(m_circleLayer, 0.5, CLXTimingFunction::Unset);
    own->addSublayer(m_circleLayer);

    QPointer<CLXVerifySuccessAnimationView> self(this);
    const int generation = m_generation;
    QTimer::singleShot(int(std::lround(500 * CLXAnimation::durationScale())), this, [self, generation] {
        if (self && self->m_generation == generation)
            self->drawCheck();
    });
    update();
}

void CLXVerifySuccessAnimationView::drawCheck()
{
    const int x = int(std::ceil((width() - 100) * 0.5)), y = int(std::ceil((height() - 100) * 0.5));
    QPainterPath check;
    check.moveTo(x + 22, y + 48);
    check.lineTo(x + 45, y + 25);
    check.lineTo(x + 78, y + 66);
    check.moveTo(x + 78, y + 66);
    if (!m_checkLayer)
        m_checkLayer = new CLXShapeLayer;
    dressed(m_checkLayer, check, rect());
    strokeIn(m_checkLayer, 1.0, CLXTimingFunction::EaseInEaseOut);
    CLXLayer::layerFor(this)->addSublayer(m_checkLayer);
    update();
}

void CLXVerifySuccessAnimationView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    CLXLayer::layerFor(this)->paintSublayers(painter);
}

// ---- Animated image button

CLXLoginAnimationButton::CLXLoginAnimationButton(QWidget* parent) : CLXControlButton(parent) {}

void CLXLoginAnimationButton::setImageName(const QString& name)
{
    const QImage image = Bundle::imageNamed(name);
    const QSizeF size = pointSize(image);
    m_subLayer = new CLXImageLayer;
    m_subLayer->setContents(image);
    m_subLayer->setFrame(QRectF((width() - size.width()) * 0.5, (height() - size.height()) * 0.5, size.width(),
                                size.height()));
    CLXLayer::layerFor(this)->addSublayer(m_subLayer);
    setState(MouseState::Exited);
}

void CLXLoginAnimationButton::setState(MouseState state)
{
    m_mouseState = state;
    update();
    if (!m_subLayer)
        return;
    // The scale of the state starts when the state changes (a repaint must not restart it).
    m_subLayer->removeAllAnimations();
    switch (state) {
    case MouseState::Entered:
        m_subLayer->addAnimation(*CLXAnimation::scale(0.8, 1, 0.2f, 0), QStringLiteral("enter"));
        break;
    case MouseState::Down:
        m_subLayer->addAnimation(*CLXAnimation::scale(1.0, 0.6, 0.2f, 0), QStringLiteral("down"));
        break;
    case MouseState::Up: {
        auto grow = CLXAnimation::scale(0.6, 1.2, 0.2f, 0);
        auto settle = CLXAnimation::scale(1.2, 1, 0.2f, 0);
        settle->beginTime = 0.2;
        CLXAnimationGroup bounce;
        bounce.animations = {grow, settle};
        bounce.duration = 0.4;
        bounce.removedOnCompletion = false;
        bounce.fillMode = CLXFillMode::Forwards;
        m_subLayer->addAnimation(bounce, QStringLiteral("up"));
        break;
    }
    default:
        m_subLayer->addAnimation(*CLXAnimation::scale(1, 0.8, 0.2f, 0), QStringLiteral("out"));
        break;
    }
}

void CLXLoginAnimationButton::mouseEntered()
{
    if (isEnabled())
        setState(MouseState::Entered);
}

void CLXLoginAnimationButton::mouseExited()
{
    if (isEnabled())
        setState(MouseState::Exited);
}

void CLXLoginAnimationButton::mouseDown(QMouseEvent*, int)
{
    if (isEnabled())
        setState(MouseState::Down);
}

void CLXLoginAnimationButton::mouseUp(QMouseEvent* event, int clickCount)
{
    if (!isEnabled())
        return;
    setState(MouseState::Up);
    if (isInside(event->position()) && clickCount == 1)
        sendAction();
}

void CLXLoginAnimationButton::drawContent(QPainter&)
{
    // The image layer is all it shows.
}
