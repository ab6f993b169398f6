#include "ui/controls/CLXTextLinkButton.h"

#include "core/StringHelper.h"
#include "ui/controls/DesignFonts.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

CLXTextLinkButton::CLXTextLinkButton(QWidget* parent) : CLXControlButton(parent)
{
    setTrackingKind(TrackingKind::Fixed);
}

void CLXTextLinkButton::setButtonWithTitle(const QString& title, float fontSize, const QColor& titleColor,
                                           const QColor& titleEnterColor, const QColor& titleDownColor)
{
    m_buttonTitle = title;
    m_fontSize = fontSize;
    m_titleColor = titleColor;
    m_titleEnterColor = titleEnterColor;
    m_titleDownColor = titleDownColor;
}

void CLXTextLinkButton::setUnLimitWidth(bool value)
{
    m_unLimitWidth = value;
    update();
}

void CLXTextLinkButton::mouseEntered()
{
    m_mouseType = MouseState::Entered;
    update();
}

void CLXTextLinkButton::mouseExited()
{
    m_mouseType = MouseState::Exited;
    update();
}

void CLXTextLinkButton::mouseDown(QMouseEvent*, int)
{
    m_mouseType = MouseState::Down;
    update();
}

void CLXTextLinkButton::mouseUp(QMouseEvent* event, int)
{
    m_mouseType = MouseState::Up;
    update();
    // The push button's own click: a release inside an enabled button, any count.
    if (isEnabled() && isInside(event->position()))
        sendAction();
}

void CLXTextLinkButton::drawContent(QPainter& painter)
{
    m_titleRect = {};
    if (m_buttonTitle.isEmpty())
        return;
    QColor colour = m_titleColor;
    if (isEnabled()) {
        if (m_mouseType == MouseState::Down)
            colour = m_titleDownColor;
        else if (m_mouseType == MouseState::Entered)
            colour = m_titleEnterColor;
    }
    QFont font = DesignFonts::font(QStringLiteral("Helvetica Neue"), m_fontSize);
    const QSizeF size = StringHelper::calcuTextBounds(m_buttonTitle, font).size();
    qreal tw = size.width();
    const qreal th = size.height();
    QString shown = m_buttonTitle;
    if (m_hasUnderLine) {
        font.setUnderline(true);
    } else if (!m_unLimitWidth && tw > kLimitedWidth) {
        tw = kLimitedWidth;
    }
    const QRectF target(0, std::ceil((height() - th) / 2), std::ceil(tw), th);
    if (!m_hasUnderLine)
        shown = QFontMetricsF(font).elidedText(m_buttonTitle, Qt::ElideMiddle, target.width());
    m_titleRect = target;
    if (!colour.isValid())
        return;
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(target, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, shown);
}
