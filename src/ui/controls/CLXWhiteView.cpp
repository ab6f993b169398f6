/*
 * Paints the container's background and its optional rules, frame and border from the flags the
 * header sets. Unset colours fall back to the skin's values. Mouse events are filtered while
 * isMove is set.
 */
#include "ui/controls/CLXWhiteView.h"

#include "ui/controls/PanelPaint.h"

#include <QMouseEvent>
#include <QPainter>

CLXWhiteView::CLXWhiteView(QWidget* parent) : QWidget(parent) { }

void CLXWhiteView::setBackgroundColor(const QColor& colour)
{
    m_backgroundColor = colour;
    update();
}

void CLXWhiteView::setBorderColor(const QColor& colour)
{
    m_borderColor = colour;
    update();
}

void CLXWhiteView::setIsDrawFrame(bool value)
{
    if (value == m_isDrawFrame)
        return;
    m_isDrawFrame = value;
    update();
}

void CLXWhiteView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const qreal w = width();
    const qreal h = height();
    const QRectF d(0, 0, w, h);
    // Everything painted after this is clipped to the rounded shape, so the square frame and the
    // rules are cut at the corners.
    const QPainterPath shape = PanelPaint::roundedRect(d, m_cornerRadius);
    painter.setClipPath(shape, Qt::IntersectClip);
    PanelPaint::fill(painter, shape, PanelPaint::orSkin(m_backgroundColor, "mainView_bgColor"));

    // The lines sit on the clip's edges, so half of each shows.
    const QColor rule = PanelPaint::orSkin(QColor(), "line_windowColor");
    // When both isHaveLine and isBommt are set, the bottom rule is drawn twice, 1 and 2 wide.
    if (m_isHaveLine)
        PanelPaint::line(painter, {0, h}, {w, h}, rule, 1);
    if (m_isUpline)
        PanelPaint::line(painter, {0, 0}, {w, 0}, rule, 2);
    if (m_isBommt)
        PanelPaint::line(painter, {0, h}, {w, h}, rule, 2);
    const QColor border = PanelPaint::orSkin(m_borderColor, "line_windowColor");
    // The frame stroke is centred on the view's edge, so only its inner 1 point shows.
    if (m_isDrawFrame) {
        QPainterPath frame;
        frame.addRect(d);
        PanelPaint::stroke(painter, frame, border, 2);
    }
    if (m_hasCorner) {
        const QPainterPath rounded = PanelPaint::roundedRect(d, m_cornerRadius);
        painter.setClipPath(rounded, Qt::IntersectClip);
        PanelPaint::stroke(painter, rounded, border, 2);
    }
}

void CLXWhiteView::mousePressEvent(QMouseEvent* event)
{
    if (m_isMove) {
        event->accept(); // dropped: neither this view nor the window acts on it
        return;
    }
    // The default handler ignores the press, so it passes on to the parent widgets.
    QWidget::mousePressEvent(event);
}

void CLXWhiteView::enterEvent(QEnterEvent* event)
{
    if (m_isMove) {
        event->accept();
        return;
    }
    QWidget::enterEvent(event);
}

void CLXWhiteView::leaveEvent(QEvent* event)
{
    if (m_isMove) {
        event->accept();
        return;
    }
    QWidget::leaveEvent(event);
}
