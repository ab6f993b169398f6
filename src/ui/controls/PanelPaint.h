#pragma once
// Drawing steps the panels share. Every panel draws in its whole area with y
// growing downwards (Qt's coordinates); the design's y-up numbers are converted
// where each panel states them.

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace PanelPaint {

// Which corners of an outline are rounded.
struct Corners {
    bool topLeft = false;
    bool bottomLeft = false;
    bool topRight = false;
    bool bottomRight = false;
};

// A rounded rectangle with separate horizontal and vertical radii, even-odd filled.
QPainterPath roundedRect(const QRectF& rect, qreal rx, qreal ry);
inline QPainterPath roundedRect(const QRectF& rect, qreal radius)
{
    return roundedRect(rect, radius, radius);
}
// The outline of rect with quarter circles of radius r at the chosen corners,
// starting at the bottom left and going up the left side, along the top, down the
// right side and back along the bottom.
QPainterPath outline(const QRectF& rect, Corners corners, qreal radius);

// Fills a path; an invalid colour draws nothing.
void fill(QPainter& painter, const QPainterPath& path, const QColor& colour);
// Strokes a path; an invalid colour draws nothing.
void stroke(QPainter& painter, const QPainterPath& path, const QColor& colour, qreal width);
// A straight line; an invalid colour draws nothing.
void line(QPainter& painter, const QPointF& from, const QPointF& to, const QColor& colour, qreal width);

// The colour the owner set, else the skin colour under key.
QColor orSkin(const QColor& assigned, const char* key);

} // namespace PanelPaint
