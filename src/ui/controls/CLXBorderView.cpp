/*
 * Paints the box in one pass: the same path, rounded or square, is either filled or outlined, so
 * the two modes share one shape and one size.
 */
#include "ui/controls/CLXBorderView.h"

#include "ui/controls/PanelPaint.h"

#include <QPainter>

CLXBorderView::CLXBorderView(QWidget* parent) : QWidget(parent) { }

void CLXBorderView::setFillColor(const QColor& colour)
{
    m_fillColor = colour;
    update();
}

void CLXBorderView::setBorderColor(const QColor& colour)
{
    m_borderColor = colour;
    update();
}

void CLXBorderView::setCornerRadius(float radius)
{
    m_cornerRadius = radius;
    update();
}

void CLXBorderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, m_hasCorner);
    const QRectF d(rect());
    QPainterPath shape;
    if (m_hasCorner) {
        // A radius of 0 rounds by 5. The path is built on the whole widget rectangle, with no
        // inset.
        shape = PanelPaint::roundedRect(d, m_cornerRadius == 0 ? 5 : m_cornerRadius);
    } else {
        shape.addRect(d);
    }
    // The fill mode returns here, so a filled box never gets the outline.
    if (m_isFillView) {
        PanelPaint::fill(painter, shape, m_fillColor);
        return;
    }
    // The outline is clipped to the rounded shape, so the line cannot spill past the curved
    // corners.
    if (m_hasCorner)
        painter.setClipPath(shape, Qt::IntersectClip);
    PanelPaint::stroke(painter, shape, PanelPaint::orSkin(m_borderColor, "text_lineColor"), 1);
}
