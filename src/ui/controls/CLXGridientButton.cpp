/*
 * Draws the dialog push button's title placement and, for the add button, a glyph before the
 * title. When the add button is on, the title no longer comes from plainTitleOrigin; drawGlyph
 * places it after the glyph instead. setIsOpenMenu switches the glyph from a plus to a downward
 * chevron and repaints.
 */
#include "ui/controls/CLXGridientButton.h"

#include "core/SkinPalette.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

CLXGridientButton::CLXGridientButton(QWidget* parent) : CLXGradientLook(parent) { }

void CLXGridientButton::setIsAddButton(bool value)
{
    m_isAddButton = value;
    m_isOpenMenu = false;
}

void CLXGridientButton::setIsOpenMenu(bool value)
{
    m_isOpenMenu = value;
    update();
}

// The title is flush right or centred across, and sits 2 px above vertical centre. Both values are
// rounded up to whole pixels.
QPointF CLXGridientButton::plainTitleOrigin(qreal width, qreal height, qreal tw, qreal th) const
{
    const qreal x = m_isRightAlignment ? std::ceil(width - tw) : std::ceil((width - tw) / 2);
    return {x, std::ceil((height - th) / 2 - 2)};
}

bool CLXGridientButton::drawGlyph(QPainter& painter, const QColor&, qreal tw, qreal th, QRectF& titleRect)
{
    if (!m_isAddButton)
        return false;
    const qreal W = width();
    const qreal H = height();
    // Glyph and title are centred as one block: 12 px of glyph, a 6 px gap, then the title. For
    // example, W = 120 and tw = 60 give g = 21 and a title starting at 39.
    const qreal g = (W - 18 - tw) / 2;
    const qreal c = (H - 2) / 2;
    // The glyph's colour is looked up at every draw.
    const QColor glyph = SkinPalette(QStringLiteral("mainView_bgColor"));
    painter.save();
    if (m_isOpenMenu) {
        QPen pen(glyph);
        pen.setWidthF(2);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The chevron runs from 3 px above the bar's centre line down to 5 px below it and back,
        // so it points down.
        painter.drawPolyline(QPolygonF({QPointF(g, c - 3), QPointF(g + 6, c + 5), QPointF(g + 12, c - 3)}));
    } else {
        QPainterPath plus;
        plus.addRoundedRect(QRectF(g, c, 12, 2), 1, 1);
        plus.addRoundedRect(QRectF(g + 5, (H - 12) / 2, 2, 12), 1, 1);
        // Winding fill keeps the overlap of the two bars filled, so the plus is solid.
        plus.setFillRule(Qt::WindingFill);
        painter.fillPath(plus, glyph);
    }
    painter.restore();
    titleRect = QRectF(g + 18, (H - th) / 2 - 2, tw, th);
    return true;
}
