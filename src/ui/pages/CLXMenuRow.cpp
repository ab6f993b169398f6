#include "ui/pages/CLXMenuRow.h"

#include "core/SkinPalette.h"
#include "ui/controls/DrawnShadow.h"
#include "ui/controls/PanelPaint.h"
#include "ui/controls/TargetAction.h"

#include <QMouseEvent>
#include <QPainter>

namespace FileMenus {

void paintPanel(QWidget* view, QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF panel(5, 5, view->width() - 10, view->height() - 10);
    const QPainterPath shape = PanelPaint::roundedRect(panel, 3);
    DrawnShadow::draw(painter, shape, SkinPalette(QStringLiteral("shadow_deepColor")), QPointF(0, 0), 5);
    PanelPaint::fill(painter, shape, SkinPalette(QStringLiteral("mainView_bgColor")));
}

} // namespace FileMenus

CLXMenuRow::CLXMenuRow(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
}

void CLXMenuRow::setState(MouseState state)
{
    m_mouseType = state;
    update();
}

QString CLXMenuRow::fillForState(QPainter& painter) const
{
    QColor fill = Qt::transparent;
    QString titleColour = QStringLiteral("text_normalColor");
    if (m_mouseType == MouseState::Down) {
        fill = SkinPalette(QStringLiteral("tableView_select_color"));
        titleColour = QStringLiteral("text_click_downColor");
    } else if (m_mouseType == MouseState::Entered || m_mouseType == MouseState::Up) {
        fill = SkinPalette(QStringLiteral("tableView_enter_color"));
        titleColour = QStringLiteral("text_click_enterColor");
    }
    painter.fillRect(rect(), fill);
    return titleColour;
}

void CLXMenuRow::enterEvent(QEnterEvent*)
{
    setState(MouseState::Entered);
}

void CLXMenuRow::leaveEvent(QEvent*)
{
    setState(MouseState::Exited);
}

void CLXMenuRow::mousePressEvent(QMouseEvent* event)
{
    m_secondClick = false;
    if (event->button() == Qt::LeftButton)
        setState(MouseState::Down);
}

void CLXMenuRow::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click: its release sends nothing.
    m_secondClick = true;
    if (event->button() == Qt::LeftButton)
        setState(MouseState::Down);
}

void CLXMenuRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setState(MouseState::Up);
    if (rect().contains(event->position().toPoint()) && !m_secondClick)
        TargetAction::send(m_target, m_action, this);
}

CLXMenuPanel::CLXMenuPanel(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void CLXMenuPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    FileMenus::paintPanel(this, painter);
}
