/*
 * Draws one of four images chosen by the last mouse state, centred, or the long-press image
 * filling the frame instead, then an optional title. Hover and press change the state only while
 * enabled, and a release inside sends the action.
 */
#include "ui/controls/CLXDrawImageBtn.h"

#include "ui/controls/DesignFonts.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

CLXDrawImageBtn::CLXDrawImageBtn(QWidget* parent) : CLXControlButton(parent)
{
    setTrackingKind(TrackingKind::VisibleRect);
}

void CLXDrawImageBtn::mouseDownImage(const QImage& pressed, const QImage& released, const QImage& normal,
                                     const QImage& hover)
{
    m_mouseDownImage = pressed;
    m_mouseUpImage = released;
    m_mouseExitedImage = normal;
    m_mouseEnteredImage = hover;
}

void CLXDrawImageBtn::setState(MouseState state)
{
    m_buttonType = state;
    update();
}

void CLXDrawImageBtn::mouseEntered()
{
    if (isEnabled())
        setState(MouseState::Entered);
}

void CLXDrawImageBtn::mouseExited()
{
    if (isEnabled())
        setState(MouseState::Exited);
}

void CLXDrawImageBtn::mouseDown(QMouseEvent*, int)
{
    if (isEnabled())
        setState(MouseState::Down);
}

void CLXDrawImageBtn::mouseUp(QMouseEvent* event, int)
{
    if (!isEnabled())
        return;
    setState(MouseState::Up);
    // A release outside the bounds still shows the released image but sends no action, so moving
    // off before release cancels the press.
    if (isInside(event->position()))
        sendAction();
}

void CLXDrawImageBtn::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        setAlphaValue(isEnabled() ? 1.0 : 0.5);
        update();
    }
    CLXControlButton::changeEvent(event);
}

void CLXDrawImageBtn::drawContent(QPainter& painter)
{
    const QRectF r(rect());
    painter.setClipRect(r);
    if (m_longTimeDown) {
        ControlImages::drawFilling(painter, m_longTimeImage, r);
    } else {
        QImage image;
        switch (m_buttonType) {
        case MouseState::Down: image = m_mouseDownImage; break;
        case MouseState::Entered: image = m_mouseEnteredImage; break;
        case MouseState::Up: image = m_mouseUpImage; break;
        case MouseState::Exited:
        // A button never hovered or pressed shows the normal image, as after the pointer leaves.
        case MouseState::None: image = m_mouseExitedImage; break;
        }
        if (!image.isNull()) {
            const QSizeF frame(size());
            // Centring rounds up: a 25-point image in a 40-point frame is placed at ceil(7.5) = 8.
            ControlImages::drawAt(painter, image,
                                  QPointF(std::ceil((frame.width() - image.width()) / 2.0),
                                          std::ceil((frame.height() - image.height()) / 2.0)));
        }
    }

    QColor titleColor;
    // The guide flag wins over isEnble; with neither set no title is drawn.
    if (m_isDFUGuide)
        titleColor = Qt::white;
    else if (m_isEnble)
        titleColor = QColor(24, 183, 165);
    if (!titleColor.isValid())
        return;
    const QString title = text().trimmed();
    const QFont font = DesignFonts::font(QStringLiteral("Helvetica Neue Light"), 28);
    const QSizeF size = DesignFonts::textSize(title, font);
    painter.setFont(font);
    painter.setPen(titleColor);
    // The title is centred by its measured size and lifted one point.
    painter.drawText(QRectF(QPointF((r.width() - size.width()) / 2, (r.height() - size.height()) / 2 - 1), size),
                     Qt::AlignCenter, title);
}
