/*
 * Draws a sort chevron whose tip points up or down, and flips that direction when a press is
 * released inside the button.
 */
#include "ui/controls/CLXArrowButton.h"

#include "core/SkinPalette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

CLXArrowButton::CLXArrowButton(QWidget* parent) : CLXControlButton(parent)
{
    setTrackingKind(TrackingKind::Fixed);
}

void CLXArrowButton::setIsAscending(bool value)
{
    m_isAscending = value;
    update();
}

void CLXArrowButton::setIsHightLight(bool value)
{
    m_isHightLight = value;
    update();
}

void CLXArrowButton::setSpaceX(float space)
{
    // Rounded up: 2.3 becomes 3, so the chevron sits on whole points.
    m_spac = std::ceil(space);
    update();
}

void CLXArrowButton::mouseEntered()
{
    m_mouseType = MouseState::Entered;
    update();
}

void CLXArrowButton::mouseExited()
{
    m_mouseType = MouseState::Exited;
    update();
}

void CLXArrowButton::mouseDown(QMouseEvent*, int)
{
    m_mouseType = MouseState::Down;
    update();
}

void CLXArrowButton::mouseUp(QMouseEvent* event, int)
{
    m_mouseType = MouseState::Up;
    update();
    // A release outside only restores the Up state; inside, the direction flips and redraws before
    // sendAction(), so the action sees the new direction.
    if (isInside(event->position())) {
        setIsAscending(!m_isAscending);
        sendAction();
    }
}

void CLXArrowButton::drawContent(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    const qreal s = m_spac;
    QPainterPath path;
    // Ascending puts the tip at (s+8, 19) above the ends at y 24, and descending mirrors it: 8
    // points wide, 5 high. With s = 3 it spans x 7 to 15.
    if (m_isAscending) {
        path.moveTo(s + 4, 24);
        path.lineTo(s + 8, 19);
        path.lineTo(s + 12, 24);
    } else {
        path.moveTo(s + 4, 19);
        path.lineTo(s + 8, 24);
        path.lineTo(s + 12, 19);
    }
    const QColor colour = SkinPalette(m_isHightLight ? QStringLiteral("mainView_bgColor")
                                                     : QStringLiteral("text_normalColor"));
    QPen pen(colour);
    pen.setWidthF(1);
    painter.strokePath(path, pen);
}
