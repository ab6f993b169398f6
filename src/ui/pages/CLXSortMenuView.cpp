#include "ui/pages/CLXSortMenuView.h"

#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "platform/Bundle.h"
#include "ui/controls/DesignFonts.h"
#include "ui/pages/CLXMoreMenuView.h"

#include <QMouseEvent>
#include <QPainter>

CLXSortItem::CLXSortItem(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
}

void CLXSortItem::setItemTag(int tag)
{
    m_itemTag = tag;
    m_mouseType = MouseState::Exited;
}

void CLXSortItem::setIsSelected(bool selected)
{
    m_isSelected = selected;
    update();
}

QString CLXSortItem::title(int tag)
{
    static const char* keys[] = {"Mouse_Right_Menu_17", "Mouse_Right_Menu_18", "Mouse_Right_Menu_19",
                                 "Mouse_Right_Menu_20", "Mouse_Right_Menu_21"};
    if (tag < 1 || tag > 5)
        return {};
    return LocalizedText(QString::fromLatin1(keys[tag - 1]));
}

QRectF CLXSortItem::titleRect() const
{
    const QRectF bounds = StringHelper::calcuTextBounds(title(m_itemTag), DesignFonts::font(QStringLiteral("Helvetica Neue"), 13));
    // Cut at the tail inside the row.
    const qreal w = std::min(bounds.width(), qreal(width() - 30 - 4));
    return QRectF(30, (height() - bounds.height()) / 2, w, bounds.height());
}

void CLXSortItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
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
    if (m_isSelected) {
        const QImage mark = Bundle::imageNamed(QStringLiteral("toolbar_selete"));
        // Two points below the centre (the design's y grows upwards).
        const qreal designY = (height() - mark.height()) / 2.0 - 2;
        painter.drawImage(QPointF(12, height() - designY - mark.height()), mark);
    }
    if (m_itemTag == int(SortMenuTag::List))
        painter.fillRect(QRectF(10, height() - 1, width() - 20, 1), SkinPalette(QStringLiteral("text_lineColor")));
    const QFont font = DesignFonts::font(QStringLiteral("Helvetica Neue"), 13);
    painter.setFont(font);
    painter.setPen(SkinPalette(titleColour));
    const QRectF r = titleRect();
    painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(title(m_itemTag), Qt::ElideRight, r.width() + 1));
}

void CLXSortItem::setState(MouseState state)
{
    m_mouseType = state;
    update();
}

void CLXSortItem::enterEvent(QEnterEvent*)
{
    setState(MouseState::Entered);
}

void CLXSortItem::leaveEvent(QEvent*)
{
    setState(MouseState::Exited);
}

void CLXSortItem::mousePressEvent(QMouseEvent* event)
{
    m_secondClick = false;
    if (event->button() == Qt::LeftButton)
        setState(MouseState::Down);
}

void CLXSortItem::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_secondClick = true;
    if (event->button() == Qt::LeftButton)
        setState(MouseState::Down);
}

void CLXSortItem::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setState(MouseState::Up);
    if (rect().contains(event->position().toPoint()) && !m_secondClick)
        FileMenus::sendAction(m_target, m_action, this);
}

CLXSortMenuView::CLXSortMenuView(QObject* target, const QByteArray& action, QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    resize(menuWidth, menuHeight);
    for (int tag = 1; tag <= 5; ++tag) {
        auto* row = new CLXSortItem(this);
        row->setGeometry(5, 10 + rowHeight * (tag - 1), 148, rowHeight);
        row->setIsSelected(tag == int(SortMenuTag::Grid));
        row->setItemTag(tag);
        row->setTarget(target);
        row->setAction(action);
        m_items.append(row);
    }
}

CLXSortItem* CLXSortMenuView::item(int tag) const
{
    return tag >= 1 && tag <= m_items.size() ? m_items.at(tag - 1) : nullptr;
}

QPoint CLXSortMenuView::placement(const QPoint& click)
{
    return {click.x() - menuWidth + 8, click.y() + 12};
}

void CLXSortMenuView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    FileMenus::paintPanel(this, painter);
}
