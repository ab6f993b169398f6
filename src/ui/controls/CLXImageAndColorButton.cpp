#include "ui/controls/CLXImageAndColorButton.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

CLXImageAndColorButton::CLXImageAndColorButton(QWidget* parent) : CLXControlButton(parent)
{
    setTrackingKind(TrackingKind::VisibleRect);
}

void CLXImageAndColorButton::mouseDownImage(const QImage& pressed, const QImage& released, const QImage& normal,
                                            const QImage& hover)
{
    m_mouseDownImage = pressed;
    m_mouseUpImage = released;
    m_mouseExitedImage = normal;
    m_mouseEnteredImage = hover;
}

void CLXImageAndColorButton::setLineNormalColor(const QColor& normal, const QColor& enter, const QColor& down)
{
    m_lineNormalColor = normal;
    m_lineEnterColor = enter;
    m_lineDownColor = down;
}

void CLXImageAndColorButton::setState(int type)
{
    m_buttonType = type;
    update();
}

void CLXImageAndColorButton::mouseEntered()
{
    if (isEnabled())
        setState(2);
}

void CLXImageAndColorButton::mouseExited()
{
    if (isEnabled())
        setState(1);
}

void CLXImageAndColorButton::mouseDown(QMouseEvent*, int)
{
    if (isEnabled())
        setState(3);
}

void CLXImageAndColorButton::mouseUp(QMouseEvent* event, int)
{
    if (!isEnabled())
        return;
    setState(4);
    if (isInside(event->position()))
        sendAction();
}

void CLXImageAndColorButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        m_buttonType = 1;
        setAlphaValue(isEnabled() ? 1.0 : 0.5);
        update();
    }
    CLXControlButton::changeEvent(event);
}

void CLXImageAndColorButton::drawContent(QPainter& painter)
{
    QImage image;
    QColor color;
    qreal bar = 0;
    switch (m_buttonType) {
    case 2:
    case 4:
        image = m_mouseEnteredImage;
        color = m_lineEnterColor;
        break;
    case 3:
        image = m_mouseDownImage;
        color = m_lineDownColor;
        bar = 2;
        break;
    default:
        image = m_mouseExitedImage;
        color = m_lineNormalColor;
        break;
    }
    const QSizeF bounds(size());
    if (!image.isNull()) {
        const qreal x = std::ceil((bounds.width() - image.width()) / 2.0);
        const qreal y = std::ceil((bounds.height() - image.height()) / 2.0);
        ControlImages::drawAt(painter, image, QPointF(x, qtY(y, image.height())));
    }
    if (bar != 0 && color.isValid())
        painter.fillRect(QRectF(bounds.width() - bar, qtY(0, bounds.height()), bar, bounds.height()), color);
}
