/*
 * Paints the widget's whole rectangle as a rounded shape of radius 5, filled with the skin's main
 * view colour and clipped to that shape so the corners stay clear.
 */
#include "ui/controls/CLXFilpedView.h"

#include "core/SkinPalette.h"
#include "ui/controls/PanelPaint.h"

#include <QPainter>

CLXFilpedView::CLXFilpedView(QWidget* parent) : QWidget(parent) { }

void CLXFilpedView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPainterPath shape = PanelPaint::roundedRect(QRectF(rect()), 5);
    painter.setClipPath(shape, Qt::IntersectClip);
    PanelPaint::fill(painter, shape, SkinPalette(QStringLiteral("mainView_bgColor")));
}
