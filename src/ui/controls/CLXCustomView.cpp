/*
 * Paints one background chosen by its flags, in order: the sync rules, the preview bar, the pill,
 * then the plain fill. Only setIsCircleView repaints at once.
 */
#include "ui/controls/CLXCustomView.h"

#include "core/SkinPalette.h"
#include "ui/controls/PanelPaint.h"

#include <QPainter>

#include <cmath>

CLXCustomView::CLXCustomView(QWidget* parent) : QWidget(parent) { }

void CLXCustomView::setIsCircleView(bool value)
{
    m_isCircleView = value;
    update();
}

void CLXCustomView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const qreal w = width();
    const qreal h = height();
    const QRectF d(0, 0, w, h);
    // The early returns set the precedence: a view marked both sync and preview paints only the
    // rules.
    if (m_isSyncView) {
        const QColor rule = SkinPalette(QStringLiteral("line_windowColor"));
        PanelPaint::line(painter, {10, 0}, {w - 20, 0}, rule, 2);
        PanelPaint::line(painter, {10, h}, {w - 20, h}, rule, 2);
        return;
    }
    if (m_isPreview) {
        const QPainterPath shape = PanelPaint::roundedRect(d, 3);
        painter.setClipPath(shape, Qt::IntersectClip);
        PanelPaint::fill(painter, shape, SkinPalette(QStringLiteral("preview_bottomView_Color")));
        return;
    }
    QPainterPath shape;
    if (m_isCircleView) {
        // Radii of half the size, rounded up, make the short sides full semicircles: 120 by 30
        // gives radii 60 and 15.
        shape = PanelPaint::roundedRect(d, std::ceil(w / 2), std::ceil(h / 2));
        painter.setClipPath(shape, Qt::IntersectClip);
    } else {
        shape.addRect(d);
    }
    PanelPaint::fill(painter, shape, SkinPalette(QStringLiteral("mainView_bgColor")));
}
