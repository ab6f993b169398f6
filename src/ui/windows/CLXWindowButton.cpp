#include "ui/windows/CLXWindowButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

CLXWindowButton::LookFunction& currentLook()
{
    static CLXWindowButton::LookFunction function = &CLXWindowButton::platformLook;
    return function;
}

struct Colours {
    QColor fill;
    QColor rim;
    QColor symbol;
};

Colours coloursOf(WindowButtonKind kind)
{
    switch (kind) {
    case WindowButtonKind::Close: return {QColor(255, 95, 87), QColor(224, 68, 62), QColor(120, 12, 8)};
    case WindowButtonKind::Miniaturize: return {QColor(254, 188, 46), QColor(222, 160, 32), QColor(140, 82, 0)};
    case WindowButtonKind::Zoom: return {QColor(40, 200, 64), QColor(28, 168, 48), QColor(0, 92, 16)};
    }
    return {};
}

} // namespace

CLXWindowButton::CLXWindowButton(WindowButtonKind kind, QWidget* parent) : CLXControlButton(parent), m_kind(kind)
{
    // Rollover works whether or not the window is active.
    setTrackingKind(TrackingKind::Fixed);
    resize(kWidth, kHeight);
}

WindowButtonLook CLXWindowButton::look() const
{
    return currentLook()(this);
}

WindowButtonLook CLXWindowButton::platformLook(const CLXWindowButton* button)
{
    if (button->isHighlighted())
        return WindowButtonLook::Pressed;
    if (button->isPointerOver())
        return WindowButtonLook::Rollover;
    return WindowButtonLook::Normal;
}

CLXWindowButton::LookFunction CLXWindowButton::lookFunction()
{
    return currentLook();
}

void CLXWindowButton::setLookFunction(LookFunction function)
{
    currentLook() = function ? function : &CLXWindowButton::platformLook;
}

void CLXWindowButton::mouseEntered()
{
    m_pointerOver = true;
    update();
}

void CLXWindowButton::mouseExited()
{
    m_pointerOver = false;
    update();
}

void CLXWindowButton::mouseDown(QMouseEvent*, int)
{
    if (!isEnabled())
        return;
    m_held = true;
    m_pointerInside = true;
    update();
}

void CLXWindowButton::mouseUp(QMouseEvent* event, int)
{
    const bool send = m_held && isEnabled() && isInside(event->position());
    m_held = false;
    m_pointerInside = false;
    update();
    if (send)
        sendAction();
}

bool CLXWindowButton::event(QEvent* event)
{
    if (event->type() == QEvent::MouseMove && m_held) {
        // While held, the pressed look follows whether the pointer is still over it.
        const bool inside = isInside(static_cast<QMouseEvent*>(event)->position());
        if (inside != m_pointerInside) {
            m_pointerInside = inside;
            update();
        }
    }
    return CLXControlButton::event(event);
}

void CLXWindowButton::drawContent(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    const WindowButtonLook current = look();
    const QWidget* top = window();
    const bool active = top && top->isActiveWindow();
    Colours c = coloursOf(m_kind);
    const bool coloured = isEnabled() && (active || current != WindowButtonLook::Normal);
    if (!coloured)
        c = {QColor(221, 221, 221), QColor(200, 200, 200), QColor()};
    if (current == WindowButtonLook::Pressed) {
        c.fill = c.fill.darker(125);
        c.rim = c.rim.darker(125);
    }
    // The disc sits at the bottom of its 16 points, level with a 12-point image
    // button placed beside it at the strip's bottom.
    const QPointF centre(width() / 2.0, height() - 6.0);
    const qreal radius = 6;
    painter.setPen(QPen(c.rim, 0.8));
    painter.setBrush(c.fill);
    painter.drawEllipse(centre, radius - 0.4, radius - 0.4);
    if (current == WindowButtonLook::Normal || !c.symbol.isValid())
        return;
    QPen pen(c.symbol);
    pen.setWidthF(1.3);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const qreal s = 2.6;
    switch (m_kind) {
    case WindowButtonKind::Close:
        painter.drawLine(centre + QPointF(-s, -s), centre + QPointF(s, s));
        painter.drawLine(centre + QPointF(-s, s), centre + QPointF(s, -s));
        break;
    case WindowButtonKind::Miniaturize: painter.drawLine(centre + QPointF(-3.2, 0), centre + QPointF(3.2, 0)); break;
    case WindowButtonKind::Zoom:
        painter.drawLine(centre + QPointF(-3.2, 0), centre + QPointF(3.2, 0));
        painter.drawLine(centre + QPointF(0, -3.2), centre + QPointF(0, 3.2));
        break;
    }
}
