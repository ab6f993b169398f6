#include "ui/sidebar/CLXToolTipShadowsView.h"

#include "core/SkinPalette.h"
#include "ui/controls/DrawnShadow.h"

#include <QPainter>
#include <QPainterPath>

CLXToolTipShadowsView::CLXToolTipShadowsView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CLXToolTipShadowsView"));
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

CLXToolTipShadowsView::CLXToolTipShadowsView(const QRect& frame, const QString& text, QWidget* parent)
    : CLXToolTipShadowsView(parent)
{
    setGeometry(frame);
    m_textString = text;
}

void CLXToolTipShadowsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const qreal h = height();
    // The body inset 5 points for the shadow, and the arrow at the middle of its
    // left edge, tip 4 points out.
    QPainterPath path;
    path.addRect(QRectF(5, 5, width() - 10, height() - 10));
    QPainterPath arrow;
    arrow.moveTo(6, h / 2 - 5);
    arrow.lineTo(6, h / 2 + 5);
    arrow.lineTo(1, h / 2);
    arrow.closeSubpath();
    path = path.united(arrow);
    DrawnShadow::draw(painter, path, SkinPalette(QStringLiteral("shadow_deepColor")), QPointF(0, 0.2), 2);
    painter.strokePath(path, QPen(SkinPalette(QStringLiteral("line_windowColor")), 1));
    painter.fillPath(path, SkinPalette(QStringLiteral("mainView_bgColor")));
}
