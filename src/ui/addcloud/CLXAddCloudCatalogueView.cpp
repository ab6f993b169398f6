/*
 * Builds a grid of fixed-size tiles, one per cloud entity, and keeps them in rows that reflow
 * whenever the view is resized. setEntities stores the list and calls reloadData. reloadData
 * deletes the previous item views and gives each entity a new one, holding a bordered tile with a
 * picture, a name and a user count, plus a connect button that calls the item's connectCloud.
 * arrange places the items left to right, starting a new row when the next whole item width no
 * longer fits. The grid interface answers from the same lists: content from the entities and
 * indexAtPoint from the item geometries.
 */
#include "ui/addcloud/CLXAddCloudCatalogueView.h"

#include "core/SkinPalette.h"
#include "ui/addcloud/CLXConnectCloudBtn.h"
#include "ui/controls/CLXBorderRectAndColorView.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/LabelImage.h"

#include <QLabel>
#include <QPixmap>

namespace {

// Makes a plain-text, centred label in the given font size and skin colour. The label passes mouse
// events through, so clicks land on the tile beneath it.
QLabel* centredLabel(QWidget* parent, const QString& text, qreal size, const QString& colourKey)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), size));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, SkinPalette(colourKey));
    label->setPalette(palette);
    label->setText(text);
    return label;
}

} // namespace

CLXAddCloudCatalogueView::CLXAddCloudCatalogueView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("collectionView"));
}

void CLXAddCloudCatalogueView::setEntities(const QList<CLXCloudEntityPtr>& entities)
{
    m_entities = entities;
    reloadData();
}

void CLXAddCloudCatalogueView::reloadData()
{
    // Only the item views are deleted here. Each connect button is a child of its item, so it goes
    // with the item, and m_buttons only needs clearing.
    qDeleteAll(m_items);
    m_items.clear();
    m_buttons.clear();
    for (const CLXCloudEntityPtr& entity : std::as_const(m_entities)) {
        auto* item = new CLXCollectionItemView(this);
        item->resize(kItemWidth, kItemHeight);
        auto* tile = new CLXBorderRectAndColorView(item);
        tile->setProperty("tag", CLXCollectionItemView::kTileTag);
        tile->setBackground(SkinPalette(QStringLiteral("mainView_bgColor")));
        tile->setLineColor(SkinPalette(QStringLiteral("line_windowColor")));
        tile->setLuCorner(true, true, true, true, 5);
        // Insets the tile 8 points on each side and 5 at the top and bottom. For a 176×160 item
        // the tile is 160×150.
        tile->setGeometry(8, 5, kItemWidth - 16, kItemHeight - 10);
        auto* picture = new QLabel(tile);
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        picture->setAlignment(Qt::AlignCenter);
        LabelImage::set(picture, entity->image(), QSize(48, 48));
        picture->setGeometry(0, 14, tile->width(), 48);
        auto* name = centredLabel(tile, entity->name(), 14, QStringLiteral("text_normalColor"));
        name->setGeometry(4, 66, tile->width() - 8, 20);
        auto* users = centredLabel(tile, entity->usersNumberStr(), 11, QStringLiteral("text_explainColor"));
        users->setGeometry(4, 86, tile->width() - 8, 16);
        item->setTitleTextField(name);
        item->setNumberTextField(users);
        // A direct child of the item view: the item view finds its entity through it.
        auto* connect = new CLXConnectCloudBtn(item);
        // Centres the 96-point button horizontally: x = (176 − 96) / 2 = 40, and y = 160 − 44 =
        // 116.
        connect->setGeometry((kItemWidth - 96) / 2, kItemHeight - 44, 96, 26);
        // The item is the connection's context, so the connection is cut when reloadData deletes
        // the item.
        QObject::connect(connect, &QPushButton::clicked, item, [item, connect] { item->connectCloud(connect); });
        item->show();
        m_items.append(item);
        m_buttons.append(connect);
    }
    arrange();
}

void CLXAddCloudCatalogueView::arrange()
{
    // At least one column, so a view narrower than one item still stacks its items. For example,
    // width 500 gives 2 columns, and item 3 goes to (176, 160).
    const int columns = std::max(1, width() / kItemWidth);
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i]->move((i % columns) * kItemWidth, (i / columns) * kItemHeight);
}

void CLXAddCloudCatalogueView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

CLXConnectCloudBtn* CLXAddCloudCatalogueView::connectButton(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons[index] : nullptr;
}

QWidget* CLXAddCloudCatalogueView::itemView(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QVariantList CLXAddCloudCatalogueView::content() const
{
    QVariantList list;
    for (const CLXCloudEntityPtr& entity : m_entities)
        list.append(QVariant::fromValue(entity));
    return list;
}

// The point is in this view's coordinates, as item geometry is. A point beyond the last row, or
// right of the last full column, returns −1.
int CLXAddCloudCatalogueView::indexAtPoint(const QPointF& point) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (QRectF(m_items[i]->geometry()).contains(point))
            return i;
    }
    return -1;
}
