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
    // The strip is a layer of its own: a clear colour leaves what is below it showing.
    QPainter painter(this);
    painter.fillRect(rect(), m_backgroundColor);
}
