#include "ui/controls/CLXArrowButton.h"

#include "core/SkinPalette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

CLXArrowButton::CLXArrowButton(QWidget* parent) : CLXControlButton(parent)
{
    // The area over the first bounds, active whatever window is key.
    setTrackingKind(TrackingKind::Fixed);
}

void CLXArrowButton::setIsAscending(bool ascending)
{
    m_isAscending = ascending;
    update();
}

void CLXArrowButton::setIsHightLight(bool highLight)
{
    m_isHightLight = highLight;
    update();
}

void CLXArrowButton::setSpaceX(float space)
{
    m_spac = std::ceil(space);
    update();
}

void CLXArrowButton::setMouseType(MouseState state)
{
    m_mouseType = state;
    update();
}

void CLXArrowButton::mouseEntered()
{
    setMouseType(MouseState::Entered);
}

void CLXArrowButton::mouseExited()
{
    setMouseType(MouseState::Exited);
}

void CLXArrowButton::mouseDown(QMouseEvent*, int)
{
    setMouseType(MouseState::Down);
}

void CLXArrowButton::mouseUp(QMouseEvent* event, int)
{
    setMouseType(MouseState::Up);
    if (isInside(event->position())) {
        setIsAscending(!m_isAscending);
        sendAction();
    }
}

void CLXArrowButton::drawContent(QPainter& painter)
{
    const qreal s = m_spac;
    QPainterPath path;
    if (m_isAscending) {
        path.moveTo(s + 4, 24);
        path.lineTo(s + 8, 19);
        path.lineTo(s + 12, 24);
    } else {
        path.moveTo(s + 4, 19);
        path.lineTo(s + 8, 24);
        path.lineTo(s + 12, 19);
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(SkinPalette(m_isHightLight ? QStringLiteral("mainView_bgColor")
                                                   : QStringLiteral("text_normalColor")),
                        1));
    painter.drawPath(path);
}
