#pragma once
// Drop shadows for self-painted views. QPainter has none, so the shape is drawn
// into an image, blurred and laid under the shape, as the design's shadows
// (colour, offset, blur radius) describe them.

#include <QColor>
#include <QPainterPath>
#include <QPointF>

class QPainter;

namespace DrawnShadow {

// Draws the shadow that shape casts, before the shape itself is drawn. offset is a
// vector in the painter's current coordinates; blurRadius is the design's blur
// radius (a Gaussian of standard deviation blurRadius / 2). The painter's clip
// applies. A transparent colour draws nothing.
void draw(QPainter& painter, const QPainterPath& shape, const QColor& colour, const QPointF& offset, qreal blurRadius);

} // namespace DrawnShadow
