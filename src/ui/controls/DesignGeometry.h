#pragma once
// The design states frames with the origin at the bottom left and y growing
// upwards (unless a view is flipped); Qt puts the origin at the top left. Layout
// code and tests state the design's numbers and convert them here, once.

#include <QPointF>
#include <QRect>
#include <QRectF>

class QWidget;

namespace DesignGeometry {

// A design frame inside a parent of the given height, in Qt coordinates:
// y' = parentHeight - y - h.
QRectF toQt(const QRectF& designFrame, qreal parentHeight);
inline QRectF toQt(qreal x, qreal y, qreal w, qreal h, qreal parentHeight)
{
    return toQt(QRectF(x, y, w, h), parentHeight);
}
// The same conversion, backwards (it is its own inverse).
QRectF fromQt(const QRectF& qtFrame, qreal parentHeight);
QPointF pointToQt(const QPointF& designPoint, qreal parentHeight);
QPointF pointFromQt(const QPointF& qtPoint, qreal parentHeight);

// Places a child at a design frame inside its parent (whole pixels, as widgets
// need them).
void setDesignFrame(QWidget* child, const QRectF& designFrame);
// The child's frame in the design's coordinates of its parent.
QRectF designFrame(const QWidget* child);

} // namespace DesignGeometry
