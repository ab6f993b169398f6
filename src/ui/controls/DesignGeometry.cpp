/*
 * Converts between bottom-left and top-left origins by mirroring y within the parent's height.
 */
#include "ui/controls/DesignGeometry.h"

#include <QWidget>

namespace DesignGeometry {

QRectF toQt(const QRectF& designFrame, qreal parentHeight)
{
    // In a parent 100 high, a frame at y 10 and 20 high gets y 100 - 10 - 20 = 70. Applying the
    // conversion again gives back 10.
    return {designFrame.x(), parentHeight - designFrame.y() - designFrame.height(), designFrame.width(),
            designFrame.height()};
}

QRectF fromQt(const QRectF& qtFrame, qreal parentHeight)
{
    return toQt(qtFrame, parentHeight);
}

QPointF pointToQt(const QPointF& designPoint, qreal parentHeight)
{
    return {designPoint.x(), parentHeight - designPoint.y()};
}

QPointF pointFromQt(const QPointF& qtPoint, qreal parentHeight)
{
    return pointToQt(qtPoint, parentHeight);
}

void setDesignFrame(QWidget* child, const QRectF& designFrame)
{
    const QWidget* parent = child->parentWidget();
    // Without a parent, the frame's own bottom stands in for the height, so the child lands at y
    // 0.
    const qreal height = parent ? parent->height() : designFrame.bottom();
    child->setGeometry(toQt(designFrame, height).toRect());
}

QRectF designFrame(const QWidget* child)
{
    const QWidget* parent = child->parentWidget();
    // Likewise, a child without a parent reads back with design y 0.
    const qreal height = parent ? parent->height() : child->height() + child->y();
    return fromQt(QRectF(child->geometry()), height);
}

} // namespace DesignGeometry
