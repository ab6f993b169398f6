/*
 * Path builders and painting helpers the panels share. The builders clamp radii to what the
 * rectangle can hold. The painting helpers draw nothing for an invalid colour or, in the stroking
 * ones, a zero width.
 */
#include "ui/controls/PanelPaint.h"

#include "core/SkinPalette.h"

#include <QPainter>

#include <algorithm>

namespace PanelPaint {

QPainterPath roundedRect(const QRectF& rect, qreal rx, qreal ry)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    // Each radius is clamped to half its side; for example, a 20 by 10 rect with radius 8 gives rx
    // 8 and ry 5.
    rx = std::clamp<qreal>(rx, 0, rect.width() / 2);
    ry = std::clamp<qreal>(ry, 0, rect.height() / 2);
    // A zero radius on either axis gives a plain rectangle.
    if (rx <= 0 || ry <= 0)
        path.addRect(rect);
    else
        path.addRoundedRect(rect, rx, ry, Qt::AbsoluteSize);
    return path;
}

QPainterPath outline(const QRectF& rect, Corners corners, qreal radius)
{
    // One radius for all corners, limited by the shorter side; for example, 40 by 10 with radius 8
    // gives 5.
    const qreal r = std::clamp<qreal>(radius, 0, std::min(rect.width(), rect.height()) / 2);
    const qreal l = rect.left(), t = rect.top(), rt = rect.right(), b = rect.bottom();
    const qreal d = 2 * r;
    QPainterPath path;
    // A rounded bottom-left starts above its corner, so the closing arc ends back at this point.
    path.moveTo(l, corners.bottomLeft ? b - r : b);
    if (corners.topLeft) {
        path.lineTo(l, t + r);
        // Angles are in degrees counter-clockwise from three o'clock; the negative sweep goes
        // clockwise on screen, here from the left side to the top.
        path.arcTo(QRectF(l, t, d, d), 180, -90);
    } else {
        path.lineTo(l, t);
    }
    if (corners.topRight) {
        path.lineTo(rt - r, t);
        path.arcTo(QRectF(rt - d, t, d, d), 90, -90);
    } else {
        path.lineTo(rt, t);
    }
    if (corners.bottomRight) {
        path.lineTo(rt, b - r);
        path.arcTo(QRectF(rt - d, b - d, d, d), 0, -90);
    } else {
        path.lineTo(rt, b);
    }
    if (corners.bottomLeft) {
        path.lineTo(l + r, b);
        path.arcTo(QRectF(l, b - d, d, d), 270, -90);
    } else {
        path.lineTo(l, b);
    }
    path.closeSubpath();
    return path;
}

void fill(QPainter& painter, const QPainterPath& path, const QColor& colour)
{
    if (colour.isValid())
        painter.fillPath(path, colour);
}

void stroke(QPainter& painter, const QPainterPath& path, const QColor& colour, qreal width)
{
    if (!colour.isValid() || width <= 0)
        return;
    QPen pen(colour);
    pen.setWidthF(width);
    // Miter joins keep the square corners sharp.
    pen.setJoinStyle(Qt::MiterJoin);
    painter.strokePath(path, pen);
}

void line(QPainter& painter, const QPointF& from, const QPointF& to, const QColor& colour, qreal width)
{
    QPainterPath path(from);
    path.lineTo(to);
    QPen pen(colour);
    pen.setWidthF(width);
    // Flat caps make the line end exactly at both points.
    pen.setCapStyle(Qt::FlatCap);
    if (colour.isValid() && width > 0)
        painter.strokePath(path, pen);
}

QColor orSkin(const QColor& assigned, const char* key)
{
    return assigned.isValid() ? assigned : SkinPalette(QString::fromLatin1(key));
}

} // namespace PanelPaint
