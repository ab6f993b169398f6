#include "ui/controls/CLXLinkButton.h"

#include "core/SkinPalette.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>

CLXLinkButton::CLXLinkButton(QWidget* parent) : CLXControlButton(parent)
{
    m_textColor = SkinPalette(QStringLiteral("text_click_normalColor"));
    rebuildTitle(false);
}

void CLXLinkButton::rebuildTitle(bool underline)
{
    m_underlined = underline;
    m_titleColor = m_textColor;
    update();
}

void CLXLinkButton::setUnderlineLink()
{
    rebuildTitle(true);
}

void CLXLinkButton::setNoUnderlineLink()
{
    rebuildTitle(false);
}

void CLXLinkButton::mouseEntered()
{
    setCursor(Qt::PointingHandCursor);
    setUnderlineLink();
}

void CLXLinkButton::mouseExited()
{
    setCursor(Qt::ArrowCursor);
    setNoUnderlineLink();
}

void CLXLinkButton::mouseDown(QMouseEvent*, int)
{
    if (!isEnabled())
        return;
    // Acts at once; the underline goes on the next turn of the event loop, if the
    // button still exists then.
    QPointer<CLXLinkButton> self(this);
    sendAction();
    if (self)
        QTimer::singleShot(0, self, [self] {
            if (self)
                self->setNoUnderlineLink();
        });
}

void CLXLinkButton::mouseUp(QMouseEvent*, int) { }

void CLXLinkButton::drawContent(QPainter& painter)
{
    const QString title = text();
    if (title.isEmpty() || !m_titleColor.isValid())
        return;
    QFont f = font();
    f.setUnderline(m_underlined);
    painter.setFont(f);
    painter.setPen(m_titleColor);
    painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
}
