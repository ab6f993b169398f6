#include "ui/controls/CLXCircularSeletedBtn.h"

#include "core/SkinPalette.h"
#include "platform/Dispatch.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXLayer.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

CLXCircularSeletedBtn::CLXCircularSeletedBtn(QWidget* parent) : CLXControlButton(parent)
{
    CLXLayer* own = CLXLayer::layerFor(this);
    own->setGeometryFlipped(true);
    m_backgroundLayer = new CLXLayer;
    m_backgroundLayer->setBackgroundColor(SkinPalette(QStringLiteral("syncItem_border_color")));
    m_backgroundLayer->setCornerRadius(4);
    m_backgroundLayer->setFrame(QRectF((width() - 8) / 2.0, (height() - 8) / 2.0, 8, 8));
    m_backgroundLayer->setHidden(true);
    own->addSublayer(m_backgroundLayer);
}

void CLXCircularSeletedBtn::resizeEvent(QResizeEvent* event)
{
    // The dot stays in the middle of the ring.
    m_backgroundLayer->setFrame(QRectF((width() - 8) / 2.0, (height() - 8) / 2.0, 8, 8));
    CLXControlButton::resizeEvent(event);
}

void CLXCircularSeletedBtn::setIsSelected(bool selected)
{
    m_isSelected = selected;
    setNeedsDisplay();
}

void CLXCircularSeletedBtn::setNeedsDisplay()
{
    m_displayPending = true;
    update();
}

void CLXCircularSeletedBtn::mouseDown(QMouseEvent*, int)
{
    if (!isEnabled() || m_isSelected)
        return;
    m_backgroundLayer->removeAllAnimations();
    setNeedsDisplay();
    QPointer<CLXCircularSeletedBtn> self(this);
    Dispatch::dispatchAfter(std::chrono::milliseconds(100), [self] {
        if (!self)
            return;
        auto grow = CLXAnimation::scale(0.0, 1.0, 0.3f, 0);
        grow->autoreverses = false;
        self->m_backgroundLayer->addAnimation(*grow, QStringLiteral("enter"));
        self->m_backgroundLayer->setHidden(false);
    });
}

void CLXCircularSeletedBtn::mouseUp(QMouseEvent* event, int clickCount)
{
    if (isEnabled() && clickCount == 1 && isInside(event->position()))
        sendAction();
}

void CLXCircularSeletedBtn::drawContent(QPainter& painter)
{
    const QColor colour = SkinPalette(m_isSelected ? QStringLiteral("text_click_normalColor")
                                                   : QStringLiteral("cancelBtn_normal_borderColor"));
    // Only a drawing the button asked for brings the dot in line; redraws that the
    // dot's own animation causes leave it as it is.
    if (m_displayPending) {
        m_displayPending = false;
        if (m_backgroundLayer->isHidden() == m_isSelected)
            m_backgroundLayer->setHidden(!m_isSelected);
    }
    QPainterPath ring;
    ring.addEllipse(QRectF(rect()));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setClipPath(ring);
    painter.strokePath(ring, QPen(colour, 2));
    painter.restore();
}
