/*
 * Paints the connect button as a rounded rectangle filled with the skin's click colour, then draws
 * the localised caption in 12-point Helvetica Neue inside the box that captionRect works out. The
 * caption is skipped when the skin gives no valid caption colour. It is elided at the right when
 * it is wider than its box.
 */
#include "ui/addcloud/CLXConnectCloudBtn.h"

#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "ui/controls/DesignFonts.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

CLXConnectCloudBtn::CLXConnectCloudBtn(QWidget* parent) : QPushButton(parent)
{
    setObjectName(QStringLiteral("CLXConnectCloudBtn"));
    setCursor(Qt::PointingHandCursor);
}

QRectF CLXConnectCloudBtn::calcuTextBounds(const QString& text, qreal fontSize)
{
    if (text.isNull())
        return {};
    return QRectF(QPointF(0, 0),
                  DesignFonts::textSize(text, DesignFonts::font(QStringLiteral("Helvetica Neue"), fontSize)));
}

// A caption narrower than the button less 4 pixels is centred, with its top raised by half of an
// extra 5 before rounding up. For example, width 100, height 30 and a 40×14 text give (30, 6, 40,
// 30). A wider caption starts 2 pixels in and spans width−4, so the painter elides it.
QRectF CLXConnectCloudBtn::captionRect(qreal width, qreal height, const QSizeF& textSize)
{
    const qreal tw = textSize.width();
    const qreal th = textSize.height();
    if (tw < width - 4)
        return QRectF(std::ceil((width - tw) * 0.5), std::ceil((height - th - 5) * 0.5), tw, height);
    return QRectF(2, std::ceil((height - th) * 0.5), width - 4, height);
}

void CLXConnectCloudBtn::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QString caption = LocalizedText(QStringLiteral("AddCloud_New_Connect"));
    const QColor captionColour = SkinPalette(QStringLiteral("btnTitle_hightLight_Color"));
    const QFont font = DesignFonts::font(QStringLiteral("Helvetica Neue"), 12);
    const QRectF text = captionRect(width(), height(), calcuTextBounds(caption, 12).size());
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 5, 5);
    painter.fillPath(path, SkinPalette(QStringLiteral("text_click_normalColor")));
    if (captionColour.isValid()) {
        painter.setFont(font);
        painter.setPen(captionColour);
        // The button is a flipped view: y is the gap above the caption.
        const QRectF box(text.x(), text.y(), text.width(), calcuTextBounds(caption, 12).height());
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         painter.fontMetrics().elidedText(caption, Qt::ElideRight, int(text.width())));
    }
}
