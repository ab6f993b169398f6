#include "ui/controls/CLXCheckButton.h"

#include "core/SkinPalette.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXContentLayers.h"

#include <QPainter>
#include <QPainterPath>

CLXCheckButton::CLXCheckButton(QWidget* parent) : CLXControlButton(parent)
{
    CLXLayer::layerFor(this)->setGeometryFlipped(true);
}

CLXCheckButton::~CLXCheckButton() = default;

CLXShapeLayer* CLXCheckButton::checkLayer() const
{
    return m_check.shown() ? m_check.layer : nullptr;
}

CLXShapeLayer* CLXCheckButton::semiLayer() const
{
    return m_semi.shown() ? m_semi.layer : nullptr;
}

void CLXCheckButton::takeOff(Part& part)
{
    if (!part.shown())
        return;
    std::unique_ptr<CLXLayer> off = part.layer->removeFromSuperlayer();
    part.detached.reset(static_cast<CLXShapeLayer*>(off.release()));
}

void CLXCheckButton::putOn(Part& part)
{
    if (!part.detached)
        return;
    part.layer->setFrame(QRectF(rect()));
    CLXLayer::layerFor(this)->addSublayer(part.detached.release());
}

CLXShapeLayer* CLXCheckButton::make(Part& part)
{
    if (!part.layer) {
        part.detached = std::make_unique<CLXShapeLayer>();
        part.layer = part.detached.get();
    }
    return part.layer;
}

void CLXCheckButton::setState(int state)
{
    if (state == 1) {
        m_checkState = 1;
        if (m_check.layer) {
            m_check.layer->removeAllAnimations();
            takeOff(m_check);
        }
        takeOff(m_semi);
        QPainterPath mark;
        mark.moveTo(3.3, 7);
        mark.lineTo(6.3, 10);
        mark.lineTo(11.8, 4);
        CLXShapeLayer* layer = make(m_check);
        layer->setFillColor(Qt::transparent);
        layer->setStrokeColor(SkinPalette(QStringLiteral("text_normalColor")));
        layer->setLineWidth(1.5);
        layer->setPath(mark);
        // The mark draws itself from its left end.
        CLXBasicAnimation draw;
        draw.keyPath = QStringLiteral("strokeEnd");
        draw.fromValue = 0.0;
        draw.toValue = 1.0;
        draw.duration = 0.3;
        draw.createdAt = CLXAnimation::mediaTime();
        layer->addAnimation(draw, QStringLiteral("strokeEnd"));
        putOn(m_check);
    } else if (state == -1) {
        m_checkState = -1;
        if (m_check.layer) {
            m_check.layer->removeAllAnimations();
            takeOff(m_check);
        }
        takeOff(m_semi);
        QPainterPath dash;
        dash.moveTo(4, 7.5);
        dash.lineTo(11.4, 7.5);
        CLXShapeLayer* layer = make(m_semi);
        layer->setFillColor(Qt::transparent);
        layer->setStrokeColor(SkinPalette(QStringLiteral("text_normalColor")));
        layer->setLineWidth(1.5);
        layer->setPath(dash);
        putOn(m_semi);
    } else if (state == 0) {
        m_checkState = 0;
        if (m_check.layer) {
            m_check.layer->removeAllAnimations();
            takeOff(m_check);
        }
        takeOff(m_semi);
    }
    update();
    m_state = state;
}

void CLXCheckButton::mouseDown(QMouseEvent*, int)
{
    if (!isEnabled())
        return;
    setState(m_checkState == 1 ? 0 : 1);
    sendAction();
}

void CLXCheckButton::mouseUp(QMouseEvent*, int) { }

void CLXCheckButton::drawContent(QPainter& painter)
{
    // The outline is clipped to its own shape, so 1 point of the 2-point line
    // shows inside the edge.
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), 3, 3);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setClipPath(outline);
    painter.strokePath(outline, QPen(SkinPalette(QStringLiteral("text_lineColor")), 2));
    painter.restore();
}
