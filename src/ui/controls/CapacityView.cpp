/*
 * Paints the bar as a rounded rectangle and, unless percent is exactly 1.0, squares off its right
 * end.
 */
#include "ui/controls/CapacityView.h"

#include <QPainter>

CapacityView::CapacityView(QWidget* parent) : QWidget(parent) { }

CapacityView::CapacityView(const QRect& frame, const QColor& fillColor, float percent, QWidget* parent)
    : QWidget(parent), m_color(fillColor), m_rect(frame), m_percent(percent)
{
    setGeometry(frame);
}

void CapacityView::paintEvent(QPaintEvent*)
{
    if (!m_color.isValid())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    const QRectF r(rect());
    // The rightmost 2 points stay empty.
    painter.drawRoundedRect(QRectF(r.x(), r.y(), r.width() - 2, r.height()), 3, 3);
    // The 4-point patch covers the rounded right corners. At width 100 the bar spans 0 to 98 and
    // the patch spans 94 to 98.
    if (m_percent != 1.0f)
        painter.fillRect(QRectF(r.x() + r.width() - 6, r.y(), 4, r.height()), m_color);
}
