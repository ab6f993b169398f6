#include "ui/controls/CLXSelectedButton.h"

#include <QMouseEvent>
#include <QPainter>

CLXSelectedButton::CLXSelectedButton(QWidget* parent) : CLXControlButton(parent)
{
    setTrackingKind(TrackingKind::Fixed);
}

void CLXSelectedButton::setEnterColor(const QColor& enter, const QColor& down, const QColor& exit,
                                      const QColor& select, const QFont& titleFont, const QString& buttonTitle)
{
    m_enterColor = enter;
    m_downColor = down;
    m_exitColor = exit;
    m_selectColor = select;
    m_font = titleFont;
    m_hasFont = true;
    m_buttonTitle = buttonTitle;
}

void CLXSelectedButton::setButtonTitle(const QString& title)
{
    m_buttonTitle = title;
    update();
}

void CLXSelectedButton::mouseEntered()
{
    m_mouseType = MouseState::Entered;
    update();
}

void CLXSelectedButton::mouseExited()
{
    m_mouseType = MouseState::Exited;
    update();
}

void CLXSelectedButton::mouseDown(QMouseEvent*, int)
{
    m_mouseType = MouseState::Down;
    update();
}

void CLXSelectedButton::mouseUp(QMouseEvent* event, int)
{
    m_mouseType = MouseState::Up;
    if (!m_isSelect && isInside(event->position())) {
        m_isSelect = true;
        // Reported only to a target that was given one, and only while enabled.
        if (target() && !action().isEmpty() && isEnabled())
            sendAction();
    }
    update();
}

void CLXSelectedButton::drawContent(QPainter& painter)
{
    if (!m_hasFont)
        return;
    QColor colour;
    if (m_isSelect)
        colour = m_selectColor;
    else if (m_mouseType == MouseState::Entered)
        colour = m_enterColor;
    else if (m_mouseType == MouseState::Down)
        colour = m_downColor;
    else
        colour = m_exitColor;
    if (!colour.isValid())
        return;
    painter.setFont(m_font);
    painter.setPen(colour);
    painter.drawText(QRectF(rect()), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_buttonTitle);
}
