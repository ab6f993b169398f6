#include "ui/shell/MyPopoverBackgroundView.h"

#include "core/SkinPalette.h"

#include <QPainter>

MyPopoverBackgroundView::MyPopoverBackgroundView(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
}

QPainterPath MyPopoverBackgroundView::popoverShape(const QSizeF& size)
{
    const qreal w = size.width();
    const qreal h = size.height();
    QPainterPath body;
    body.addRoundedRect(QRectF(0, 0, w, std::max<qreal>(0, h - arrowHeight)), 3, 3);
    QPainterPath arrow;
    arrow.moveTo(w / 2 - arrowHalfWidth, h - arrowHeight);
    arrow.lineTo(w / 2, h);
    arrow.lineTo(w / 2 + arrowHalfWidth, h - arrowHeight);
    arrow.closeSubpath();
    return body.united(arrow);
}

void MyPopoverBackgroundView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPainterPath shape = popoverShape(QSizeF(size()));
    painter.setClipPath(shape);
    painter.fillPath(shape, SkinPalette(QStringLiteral("mainView_bgColor")));
}
