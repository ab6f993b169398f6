#include "ui/windows/BackGroundView.h"

#include <QPainter>

BackGroundView::BackGroundView(QWidget* parent) : QWidget(parent) { }

void BackGroundView::setBackgroundColor(const QColor& colour)
{
    if (colour == m_backgroundColor)
        return;
    m_backgroundColor = colour;
    update();
}

void BackGroundView::paintEvent(QPaintEvent*)
{
    if (!m_backgroundColor.isValid())
        return;
    QPainter painter(this);
    // Replaces what is below: a clear colour punches the strip out.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), m_backgroundColor);
}
