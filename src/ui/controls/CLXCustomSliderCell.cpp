#include "ui/controls/CLXCustomSliderCell.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

CLXCustomSliderCell::CLXCustomSliderCell(QWidget* parent) : CLXCustomSliderCell(Qt::Horizontal, parent) { }

CLXCustomSliderCell::CLXCustomSliderCell(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

QRectF CLXCustomSliderCell::platformKnobRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return QRectF(style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this));
}

QRectF CLXCustomSliderCell::platformBarRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return QRectF(style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this));
}

QRectF CLXCustomSliderCell::beforeKnobRect(const QRectF& bar) const
{
    const QPointF knob = m_currentKnobRect.center();
    if (orientation() == Qt::Horizontal)
        return {bar.x(), bar.center().y() - 2, knob.x() - bar.x(), 4};
    return {bar.center().x() - 2, bar.y(), 4, knob.y() - bar.y()};
}

QRectF CLXCustomSliderCell::afterKnobRect(const QRectF& bar) const
{
    const QPointF knob = m_currentKnobRect.center();
    if (orientation() == Qt::Horizontal)
        return {knob.x(), bar.y() + (bar.height() - 4) / 2, bar.width() - knob.x(), 4};
    return {bar.x() + (bar.width() - 4) / 2, knob.y(), 4, bar.height() - knob.y()};
}

void CLXCustomSliderCell::drawKnob(QPainter& painter, const QRectF& knob)
{
    m_currentKnobRect = QRectF(knob.center().x() - 10, knob.center().y() - 5, 20, 10);
    painter.fillRect(m_currentKnobRect, Qt::white);
}

void CLXCustomSliderCell::drawBarInside(QPainter& painter, const QRectF& bar)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    for (const QRectF& part : {beforeKnobRect(bar), afterKnobRect(bar)}) {
        if (part.width() <= 0 || part.height() <= 0)
            continue;
        // Fully rounded ends.
        const qreal r = std::min(part.width(), part.height()) / 2;
        painter.drawRoundedRect(part, r, r);
    }
    painter.restore();
}

void CLXCustomSliderCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF knob = platformKnobRect();
    // The knob is placed first so the track splits where the knob is now.
    m_currentKnobRect = QRectF(knob.center().x() - 10, knob.center().y() - 5, 20, 10);
    drawBarInside(painter, platformBarRect());
    drawKnob(painter, knob);
}

void CLXCustomSliderCell::mousePressEvent(QMouseEvent* event)
{
    QSlider::mousePressEvent(event);
    // The whole interior at once, so the track follows a knob that jumped.
    repaint();
}
