#include "ui/folder/CLXPathMenuView.h"

#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "ui/controls/DesignFonts.h"
#include "ui/pages/CLXMoreMenuView.h"

#include <QMouseEvent>
#include <QPainter>

CLXPathItem::CLXPathItem(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
}

QRectF CLXPathItem::iconRect() const
{
    // The cloud's icon (the root row) is a little larger than a folder's.
    if (m_itemTag == 1)
        return QRectF(9, (height() - 30) / 2.0 - 1, 32, 30);
    return QRectF(10, (height() - 27) / 2.0, 29, 27);
}

QRectF CLXPathItem::titleRect() const
{
    const QRectF bounds = StringHelper::calcuTextBounds(m_pathTitle, DesignFonts::font(QStringLiteral("Helvetica Neue"), 12));
    return QRectF(iconRect().x() + 38, (height() - bounds.height()) / 2, std::min(bounds.width(), maxTitleWidth),
                  bounds.height());
}

void CLXPathItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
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
    if (!m_pathImage.isNull())
        painter.drawImage(iconRect(), m_pathImage);
    const QFont font = DesignFonts::font(QStringLiteral("Helvetica Neue"), 12);
    painter.setFont(font);
    painter.setPen(SkinPalette(titleColour));
    const QRectF r = titleRect();
    painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(m_pathTitle, Qt::ElideRight, r.width() + 1));
}

void CLXPathItem::setState(MouseState state)
{
    m_mouseType = state;
    update();
}

void CLXPathItem::enterEvent(QEnterEvent*)
{
    setState(MouseState::Entered);
}

void CLXPathItem::leaveEvent(QEvent*)
{
    setState(MouseState::Exited);
}

void CLXPathItem::mousePressEvent(QMouseEvent* event)
{
    m_secondClick = false;
    if (event->button() == Qt::LeftButton)
        setState(MouseState::Down);
}

void CLXPathItem::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_secondClick = true;
    if (event->button() == Qt::LeftButton)
        setState(MouseState::Down);
}

void CLXPathItem::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setState(MouseState::Up);
    if (rect().contains(event->position().toPoint()) && !m_secondClick)
        FileMenus::sendAction(m_target, m_action, this);
}

CLXPathMenuView::CLXPathMenuView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

CLXPathItem* CLXPathMenuView::addRow(int level, const QString& title, const QImage& image, QObject* target,
                                     const QByteArray& action)
{
    auto* row = new CLXPathItem(this);
    row->setGeometry(5, 10 + rowHeight * (level - 1), 172, rowHeight);
    row->setItemTag(level);
    row->setPathTitle(title);
    row->setPathImage(image);
    row->setTarget(target);
    row->setAction(action);
    row->show();
    m_items.append(row);
    return row;
}

void CLXPathMenuView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    FileMenus::paintPanel(this, painter);
}
