/*
 * Paints a panel: a soft shadow under a filled shape with selectable rounded corners, and an
 * optional 1-point border inside it. One of four shapes is chosen on each paint from the view's
 * flags, and the alert style is checked first.
 */
#include "ui/controls/CLXBorderRectAndColorView.h"

#include "core/SkinPalette.h"
#include "ui/controls/DrawnShadow.h"
#include "ui/controls/PanelPaint.h"

#include <QPainter>

CLXBorderRectAndColorView::CLXBorderRectAndColorView(QWidget* parent) : QWidget(parent) { }

void CLXBorderRectAndColorView::setBackground(const QColor& colour)
{
    m_background = colour;
    update();
}

void CLXBorderRectAndColorView::setLineColor(const QColor& colour)
{
    m_lineColor = colour;
    update();
}

void CLXBorderRectAndColorView::setLuCorner(bool lu, bool lb, bool ru, bool rb, float cornerRadius)
{
    m_luCorner = lu;
    m_lbCorner = lb;
    m_ruCorner = ru;
    m_rbCorner = rb;
    m_cornerRadius = cornerRadius;
}

void CLXBorderRectAndColorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const qreal w = width();
    const qreal h = height();
    // A blur radius of 0 means the default of 4.
    const qreal blur = m_blurRadius == 0 ? 4 : m_blurRadius;
    const PanelPaint::Corners corners{m_luCorner, m_lbCorner, m_ruCorner, m_rbCorner};

    QPainterPath shape;
    QColor shadow;
    QPointF offset;
    // Checked in order: alert wins over the y offset, which wins over the right shadow. Alert
    // ignores the corner flags and uses a 5-point inset on every side with radius 5.
    if (m_isAlertView) {
        // Offset (0, -2) in the design's y-up space: 2 points down.
        shadow = SkinPalette(QStringLiteral("shadow_deepColor"));
        offset = {0, 2};
        shape = PanelPaint::roundedRect(QRectF(5, 5, w - 10, h - 10), 5);
    } else if (m_isOffSetY) {
        shadow = SkinPalette(QStringLiteral("shodow_main_Color"));
        // 3 points are left free below the shape.
        shape = PanelPaint::outline(QRectF(0, 0, w, h - 3), corners, m_cornerRadius);
    } else if (m_rightShadow) {
        shadow = SkinPalette(QStringLiteral("shadow_Color"));
        // 4 points are left free on the left instead of on the right.
        shape = PanelPaint::outline(QRectF(4, 0, w - 4, h), corners, m_cornerRadius);
    } else {
        shadow = SkinPalette(QStringLiteral("shodow_main_Color"));
        shape = PanelPaint::outline(QRectF(0, 0, w - 4, h), corners, m_cornerRadius);
    }
    // The shadow is painted first so the fill covers the part of it inside the shape.
    DrawnShadow::draw(painter, shape, shadow, offset, blur);
    PanelPaint::fill(painter, shape, PanelPaint::orSkin(m_background, "mainView_bgColor"));
    if (m_lineColor.isValid()) {
        // Clipped to the shape, so only the inner half of the 1-point line shows and none of it
        // spills onto the shadow.
        painter.setClipPath(shape, Qt::IntersectClip);
        PanelPaint::stroke(painter, shape, m_lineColor, 1);
    }
}
