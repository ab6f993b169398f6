#include "ui/controls/CLXMyDrawCommonly.h"

#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/PanelPaint.h"

#include <QMouseEvent>
#include <QPainter>

CLXMyDrawCommonly::CLXMyDrawCommonly(QWidget* parent) : CLXControlButton(parent)
{
    m_font = DesignFonts::font(QStringLiteral("Helvetica Neue"), 13);
}

void CLXMyDrawCommonly::setTitleName(const QString& title, float roundRect, int lineWidth, const QFont& font)
{
    m_titleName = title;
    m_darwRoundedRect = roundRect;
    m_lineWidth = lineWidth;
    m_font = font;
}

void CLXMyDrawCommonly::WithMouseExitedtextColor(const QColor& exited, const QColor& up, const QColor& down,
                                                 const QColor& entered)
{
    m_mouseExitedtextColor = exited;
    m_mouseUptextColor = up;
    m_mouseDowntextColor = down;
    m_mouseEnteredtextColor = entered;
}

void CLXMyDrawCommonly::WithMouseExitedLineColor(const QColor& exited, const QColor& up, const QColor& down,
                                                 const QColor& entered)
{
    m_mouseExitedLineColor = exited;
    m_mouseUpLineColor = up;
    m_mouseDownLineColor = down;
    m_mouseEnteredLineColor = entered;
}

void CLXMyDrawCommonly::WithMouseExitedfillColor(const QColor& exited, const QColor& up, const QColor& down,
                                                 const QColor& entered)
{
    m_mouseExitedfillColor = exited;
    m_mouseUpfillColor = up;
    m_mouseDownfillColor = down;
    m_mouseEnteredfillColor = entered;
}

void CLXMyDrawCommonly::mouseEntered()
{
    if (!isEnabled())
        return;
    m_buttonType = MouseState::Entered;
    update();
}

void CLXMyDrawCommonly::mouseExited()
{
    if (!isEnabled())
        return;
    m_buttonType = MouseState::Exited;
    update();
}

void CLXMyDrawCommonly::mouseDown(QMouseEvent*, int)
{
    if (!isEnabled())
        return;
    m_buttonType = MouseState::Down;
    update();
}

void CLXMyDrawCommonly::mouseUp(QMouseEvent* event, int)
{
    if (!isEnabled())
        return;
    m_buttonType = MouseState::Up;
    update();
    if (isInside(event->position()))
        sendAction();
}

void CLXMyDrawCommonly::drawContent(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r(rect());
    painter.fillRect(r, PanelPaint::orSkin(m_backgroundColor, "mainView_bgColor"));

    const QPainterPath shape = PanelPaint::roundedRect(r, m_darwRoundedRect);
    painter.setClipPath(shape, Qt::IntersectClip);
    QColor fill, line;
    switch (m_buttonType) {
    case MouseState::Down:
        m_textColor = m_mouseDowntextColor;
        fill = m_mouseDownfillColor;
        line = m_mouseDownLineColor;
        break;
    case MouseState::Entered:
        m_textColor = m_mouseEnteredtextColor;
        fill = m_mouseEnteredfillColor;
        line = m_mouseEnteredLineColor;
        break;
    case MouseState::Up:
        m_textColor = m_mouseUptextColor;
        fill = m_mouseUpfillColor;
        line = m_mouseUpLineColor;
        break;
    default:
        m_textColor = m_mouseExitedtextColor;
        fill = m_mouseExitedfillColor;
        line = m_mouseExitedLineColor;
        break;
    }
    PanelPaint::fill(painter, shape, fill);
    // Being clipped to the shape, only the inner half of the outline shows.
    PanelPaint::stroke(painter, shape, line, m_lineWidth);

    const QString title = m_titleName.trimmed();
    if (title.isEmpty() || !m_textColor.isValid())
        return;
    const QSizeF size = StringHelper::calcuTextBounds(title, m_font).size();
    const QRectF titleRect((r.width() - size.width()) / 2, (r.height() - size.height()) / 2 - 2, size.width(),
                           size.height());
    painter.setFont(m_font);
    painter.setPen(m_textColor);
    painter.drawText(titleRect, Qt::AlignHCenter | Qt::AlignTop, title);
}
