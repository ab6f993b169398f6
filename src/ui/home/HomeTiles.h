#pragma once
// What the home page's two grids share: their labels and the row-by-row placement
// of their tiles.

#include <QList>
#include <QRectF>

#include <algorithm>
#include <QPointF>
#include <QString>

class QLabel;
class QWidget;

namespace HomeTiles {

// A plain-text label in the design's face at `size` points, coloured by a skin key,
// that lets clicks through to the tile.
QLabel* label(QWidget* parent, qreal size, const QString& colourKey, bool centred = false);
// Sets the text, shortened with an ellipsis to the label's width.
void setElided(QLabel* label, const QString& text);
// Places the tiles in rows from the top left, as many per row as the width takes (one at least).
template <class Item>
void arrange(const QList<Item*>& items, int width, int itemWidth, int itemHeight)
{
    const int columns = std::max(1, width / itemWidth);
    for (int i = 0; i < items.size(); ++i)
        items[i]->move((i % columns) * itemWidth, (i / columns) * itemHeight);
}
// The tile whose frame holds the point, or -1.
template <class Item>
int indexAtPoint(const QList<Item*>& items, const QPointF& point)
{
    for (int i = 0; i < items.size(); ++i) {
        if (QRectF(items[i]->geometry()).contains(point))
            return i;
    }
    return -1;
}

} // namespace HomeTiles
