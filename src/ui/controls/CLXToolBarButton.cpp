#include "ui/controls/CLXToolBarButton.h"

#include "platform/Bundle.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

CLXToolBarButton::CLXToolBarButton(QWidget* parent) : CLXControlButton(parent)
{
    setTrackingKind(TrackingKind::Fixed);
}

void CLXToolBarButton::setMouseExitedImg(const QImage& normal, const QImage& hover, const QImage& pressed,
                                         const QImage& disabled)
{
    m_mouseExitedImage = normal;
    m_mouseEnteredImage = hover;
    m_mouseDownImage = pressed;
    m_mouseDisableImage = disabled;
    update();
}

void CLXToolBarButton::setSwitchBtnState(int state)
{
    m_switchBtnState = state;
    const QString base = state != 0 ? QStringLiteral("toolbar_img") : QStringLiteral("toolbar_sort");
    setMouseExitedImg(Bundle::imageNamed(base), Bundle::imageNamed(base + "2"), Bundle::imageNamed(base + "3"),
                      Bundle::imageNamed(base + "4"));
}

void CLXToolBarButton::setState(MouseState state)
{
    m_mouseType = state;
    update();
}

void CLXToolBarButton::mouseEntered()
{
    setState(MouseState::Entered);
}

void CLXToolBarButton::mouseExited()
{
    setState(MouseState::Exited);
}

void CLXToolBarButton::mouseDown(QMouseEvent*, int)
{
    setState(MouseState::Down);
}

void CLXToolBarButton::mouseUp(QMouseEvent* event, int clickCount)
{
    setState(MouseState::Up);
    if (!isEnabled())
        return;
    if (!isInside(event->position()) || clickCount != 1)
        return;
    m_curEventPoint = event->position() + QPointF(mapTo(window(), QPoint(0, 0)));
    sendAction();
    setState(MouseState::Exited);
}

void CLXToolBarButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    CLXControlButton::changeEvent(event);
}

void CLXToolBarButton::drawContent(QPainter& painter)
{
    QImage image;
    if (!isEnabled()) {
        image = m_mouseDisableImage;
    } else {
        switch (m_mouseType) {
        case MouseState::Down: image = m_mouseDownImage; break;
        case MouseState::Entered:
        case MouseState::Up: image = m_mouseEnteredImage; break;
        default: image = m_mouseExitedImage; break;
        }
    }
    ControlImages::drawFilling(painter, image, QRectF(rect()));
}
