#include "ui/controls/ProgressView.h"

#include "core/SkinPalette.h"
#include "platform/Bundle.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXContentLayers.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

ProgressView::ProgressView(QWidget* parent) : QProgressBar(parent)
{
    setTextVisible(false);
    setUp();
}

void ProgressView::setUp()
{
    m_backgroundColor = SkinPalette(QStringLiteral("progress_bgColor"));
    CLXLayer::layerFor(this)->setGeometryFlipped(true);
    // The lights are made once and held by the view while they are not shown.
    m_lightHeld = makeLight();
    m_lightLayer = m_lightHeld.get();
    m_finishLightHeld = makeLight();
    m_tansferFinishlightLayer = m_finishLightHeld.get();
    m_height = 6;
    setRange(0, 100);
}

ProgressView::~ProgressView() = default;

std::unique_ptr<CLXImageLayer> ProgressView::makeLight()
{
    auto light = std::make_unique<CLXImageLayer>();
    light->setFrame(QRectF(0, 0, 100, 6));
    light->setContents(Bundle::imageNamed(QStringLiteral("download_light")));
    return light;
}

void ProgressView::setDoubleValue(double value)
{
    m_doubleValue = value;
    setValue(static_cast<int>(std::lround(std::clamp(value, 0.0, m_maxValue) * 100 / std::max(1e-9, m_maxValue))));
    update();
}

void ProgressView::setMaxValue(double value)
{
    m_maxValue = value;
    setDoubleValue(m_doubleValue);
}

void ProgressView::setBackgroundColor(const QColor& color)
{
    m_backgroundColor = color;
    update();
}

void ProgressView::setLeftFillColor(const QColor& color)
{
    m_leftFillColor = color;
    update();
}

void ProgressView::setRightFillColor(const QColor& color)
{
    m_rightFillColor = color;
    update();
}

void ProgressView::setBarHeight(double height)
{
    m_height = height;
    update();
}

void ProgressView::setFillimage(const QImage& image)
{
    m_fillimage = image;
    update();
}

void ProgressView::startLight(CLXImageLayer* layer, std::unique_ptr<CLXImageLayer>& held, bool& flag)
{
    // With an anchor at its left edge the light runs from 100 points left of the
    // bar to 100 points past it; "position" here is the light's middle.
    CLXBasicAnimation sweep;
    sweep.keyPath = QStringLiteral("position");
    sweep.fromValue = QPointF(-100 + 50, 3);
    sweep.toValue = QPointF(width() + 100 + 50, 3);
    sweep.duration = 4;
    sweep.repeatCount = 9.223372e18f;
    sweep.autoreverses = false;
    sweep.createdAt = CLXAnimation::mediaTime();
    if (held) {
        flag = true;
        setDoubleValue(100);
        CLXLayer::layerFor(this)->addSublayer(held.release());
    }
    layer->addAnimation(sweep, QStringLiteral("move-layer"));
    update();
}

void ProgressView::endLight(CLXImageLayer* layer, std::unique_ptr<CLXImageLayer>& held, bool& flag)
{
    flag = false;
    if (!held)
        held.reset(static_cast<CLXImageLayer*>(layer->removeFromSuperlayer().release()));
    layer->removeAllAnimations();
    update();
}

void ProgressView::startWati()
{
    startLight(m_lightLayer, m_lightHeld, m_iswait);
}

void ProgressView::endWait()
{
    endLight(m_lightLayer, m_lightHeld, m_iswait);
}

void ProgressView::startFinishWait()
{
    startLight(m_tansferFinishlightLayer, m_finishLightHeld, m_isTansferFinishWait);
}

void ProgressView::endFinishWait()
{
    endLight(m_tansferFinishlightLayer, m_finishLightHeld, m_isTansferFinishWait);
}

void ProgressView::changeSkin(QObject*)
{
    m_backgroundColor = SkinPalette(QStringLiteral("progress_bgColor"));
    const QImage light = Bundle::imageNamed(QStringLiteral("download_light"));
    m_lightLayer->setContents(light);
    m_tansferFinishlightLayer->setContents(light);
    update();
}

void ProgressView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const qreal x = 0;
    const qreal y = 0;
    const qreal w = width();
    const qreal h = m_height;

    QPainterPath track;
    track.addRoundedRect(QRectF(x, y, w, h), 3, 3);
    painter.setClipPath(track);
    painter.fillPath(track, m_backgroundColor);

    const qreal fw = m_maxValue != 0 ? m_doubleValue * w / m_maxValue : 0;
    QPainterPath fill;
    fill.addRoundedRect(QRectF(x, y, fw, h), 3, 3);
    if (m_doubleValue != 0) {
        painter.save();
        painter.setClipPath(fill, Qt::IntersectClip);
        QLinearGradient gradient(QPointF(x, y), QPointF(x + fw, h));
        QColor left = m_leftFillColor;
        left.setAlphaF(1);
        QColor right = m_rightFillColor;
        right.setAlphaF(1);
        gradient.setColorAt(0.2, left);
        gradient.setColorAt(1.0, right);
        gradient.setSpread(QGradient::PadSpread);
        painter.fillRect(QRectF(x, y, std::max<qreal>(fw, 0), h), gradient);
        painter.restore();
    }
    if (!m_fillimage.isNull()) {
        const QRectF part(x, y, fw, h);
        if (!m_iswait)
            painter.drawImage(part, m_fillimage, part);
        if (m_isTansferFinishWait)
            painter.drawImage(part, m_fillimage, part);
    }
    painter.setClipping(false);
    CLXLayer::layerFor(this)->paintSublayers(painter);
}
