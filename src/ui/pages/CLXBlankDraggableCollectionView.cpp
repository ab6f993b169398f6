/*
 * Shows drive items as an icon-mode grid of fixed-size tiles and handles selection, hover,
 * rubber-band selection and press-and-hold dragging itself instead of leaving them to the list
 * view. A private delegate paints each tile from the row's drive model, reading hover and
 * cloud-logo settings back from the grid. Geometry helpers turn points into item indexes and back
 * with plain tile arithmetic, using 1-based column and row locations. Mouse handlers feed these
 * helpers and the selection model, and a listener can veto selecting rows and is told which row
 * range is visible so it can load thumbnails.
 */
#include "ui/pages/CLXBlankDraggableCollectionView.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "core/SkinPalette.h"
#include "core/TempHelper.h"
#include "platform/Bundle.h"
#include "platform/BundleImage.h"
#include "platform/NotificationCenter.h"
#include "ui/controls/CLXDriveListModel.h"
#include "ui/controls/DesignFonts.h"
#include "ui/pages/CLXPageListModel.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QCursor>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTimer>

#include <cmath>

// Paints one drive item per cell: selection fill and border, picture, middle-elided name,
// extension, and an optional cloud badge.
class CLXGridItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Every index gets the same cell size, matching the grid size set in the constructor, so the
    // list view's layout agrees with the tile arithmetic in the geometry helpers.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return {CLXBlankDraggableCollectionView::tileWidth, CLXBlankDraggableCollectionView::tileHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // A row without a drive model draws nothing, not even its selection.
        const auto model = index.data(CLXDriveListModel::ModelRole).value<CLXDriveModelPtr>();
        if (!model)
            return;
        // When the delegate paints for some other widget the cast yields null, and then there is
        // no hover ring and no cloud logo.
        auto* grid = qobject_cast<const CLXBlankDraggableCollectionView*>(option.widget);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        // The item view sits at a fixed offset in its cell.
        const QRectF tile(option.rect.x() + CLXBlankDraggableCollectionView::itemViewX,
                          option.rect.y() + CLXBlankDraggableCollectionView::itemViewY,
                          CLXBlankDraggableCollectionView::itemViewWidth,
                          CLXBlankDraggableCollectionView::itemViewHeight);
        const bool selected = option.state & QStyle::State_Selected;
        // Forbidden items never show the hover ring.
        const bool hovered = grid && grid->hoveredIndex() == index.row() && !model->isForbiddden();
        QPainterPath path;
        // The half-point inset puts the 1-point pen on pixel centres so the border stays inside
        // the tile.
        path.addRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        if (selected)
            painter->fillPath(path, SkinPalette(QStringLiteral("Collection_selectedColor")));
        // Selected: the selection border; under the pointer: the window line colour.
        const QColor border = selected  ? SkinPalette(QStringLiteral("Collection_borderColor"))
                              : hovered ? SkinPalette(QStringLiteral("line_windowColor"))
                                        : QColor();
        if (border.isValid()) {
            painter->setPen(QPen(border, 1));
            painter->drawPath(path);
        }
        // A busy item is drawn at half opacity.
        painter->setOpacity(model->isForbiddden() ? 0.5 : 1.0);
        const int side = CLXBlankDraggableCollectionView::thumbLength;
        // A thumbLength square, centred horizontally and 8 points below the tile top; nameRectIn
        // assumes the same 8-point offset.
        const QRectF picture(tile.center().x() - side / 2.0, tile.top() + 8, side, side);
        QImage image = model->iConimage();
        if (image.isNull()) {
            image = model->isFolder() ? Bundle::imageNamed(QStringLiteral("def_folder_mac"))
                                      : TempHelper::loadFileTransferImage(model->fileTypeEnum());
        }
        if (!image.isNull()) {
            // Scaled to fit the square with its aspect ratio kept and centred: a 200 by 100 image
            // in a 64 square becomes 64 by 32, placed 16 points down.
            const QSizeF size = QSizeF(image.size()).scaled(picture.size(), Qt::KeepAspectRatio);
            const QRectF target(picture.center().x() - size.width() / 2, picture.center().y() - size.height() / 2,
                                size.width(), size.height());
            painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
            Bundle::drawImage(*painter, target, image);
        }
        const QFont font = DesignFonts::font(QStringLiteral("Helvetica Neue"), 12);
        painter->setFont(font);
        painter->setPen(SkinPalette(QStringLiteral("text_normalColor")));
        // Computed by the same helper that nameRect() uses, so the painted name and the rectangle
        // callers get for a row match.
        const QRectF text(CLXBlankDraggableCollectionView::nameRectIn(tile.toRect()));
        const QString name = QFontMetricsF(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle,
                                                            text.width());
        painter->drawText(text, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, name);
        // The extension under the name.
        const QFont small = DesignFonts::font(QStringLiteral("Helvetica Neue"), 11);
        painter->setFont(small);
        painter->setPen(SkinPalette(QStringLiteral("text_explainColor")));
        const QRectF ext(text.left(), text.bottom() + 2, text.width(), 16);
        painter->drawText(ext, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                          QFontMetricsF(small).elidedText(CLXPageListModel::shownExtension(*model), Qt::ElideRight,
                                                          ext.width()));
        if (grid && grid->showsCloudLogo()) {
            // The item's cloud: its logo on a badge (the home tiles' badge unless the
            // row brings its own background).
            QImage badge = model->cloudBgImage();
            if (badge.isNull())
                badge = Bundle::imageNamed(QStringLiteral("other_menudown"));
            QImage logo = model->cloudImage();
            if (logo.isNull())
                logo = TempHelper::getCloudRowImage(model->driveType());
            painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
            // The badge is drawn before the logo so the logo lies on top; both rectangles come
            // from the tile.
            Bundle::drawImage(*painter, CLXBlankDraggableCollectionView::cloudBadgeRectIn(tile.toRect()), badge);
            Bundle::drawImage(*painter, CLXBlankDraggableCollectionView::cloudLogoRectIn(tile.toRect()), logo);
        }
        // Undoes the opacity, pen, font and render hints so the next cell starts clean.
        painter->restore();
    }
};

// ---------------------------------------------------------------- the rubber band

void CLXSelectionFrameView::paintEvent(QPaintEvent*)
{
    // The half-point offset and one-point shrink keep the white outline inside the widget over a
    // 15% black fill.
    QPainter painter(this);
    const QRectF r(0.5, 0.5, std::floor(width()) - 1, std::floor(height()) - 1);
    painter.fillRect(r, QColor(0, 0, 0, int(0.15 * 255)));
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(r);
}

// ---------------------------------------------------------------- the grid

CLXBlankDraggableCollectionView::CLXBlankDraggableCollectionView(QWidget* parent) : QListView(parent)
{
    // Static, wrapping left-to-right icon layout with a fixed grid size and no spacing: each tile
    // takes exactly tileWidth by tileHeight, which the geometry helpers depend on.
    setViewMode(IconMode);
    setMovement(Static);
    setResizeMode(Adjust);
    setFlow(LeftToRight);
    setWrapping(true);
    setUniformItemSizes(true);
    setGridSize({tileWidth, tileHeight});
    setSpacing(0);
    // Needed so move events without a button arrive and the hover can follow the pointer.
    setMouseTracking(true);
    // Started on a press over a tile and stopped by any move, release or double click; when it
    // fires, m_isDrag makes mouseMoveEvent skip the rubber band until release.
    m_dragTimer.setSingleShot(true);
    m_dragTimer.setInterval(pressToDragMs);
    connect(&m_dragTimer, &QTimer::timeout, this, [this] {
        // Held still for half a second: the platform's drag of the selection.
        m_isDrag = true;
        // A Ctrl-click that removed the last selected tile leaves nothing to drag.
        if (!selectionIndexes().isEmpty())
            startDrag(Qt::CopyAction);
    });
    setSelectionMode(ExtendedSelection);
    setEditTriggers(NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setDragDropMode(DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    setDropIndicatorShown(false);
    setItemDelegate(new CLXGridItemDelegate(this));
    // The delegate draws selection itself; a transparent highlight keeps any style highlight taken
    // from this palette from showing.
    QPalette p = palette();
    p.setColor(QPalette::Highlight, Qt::transparent);
    setPalette(p);
}

// Rows are sorted ascending, so last() is the highest selected row, not the most recently clicked
// one. Empty when there is no selection model.
CLXIndexSet CLXBlankDraggableCollectionView::selectionIndexes() const
{
    CLXIndexSet rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Replaces the whole selection; rows out of range or refused by the listener's itemCanSelected are
// dropped, and an empty set clears the selection.
void CLXBlankDraggableCollectionView::setSelectionIndexes(const CLXIndexSet& rows)
{
    if (!selectionModel() || !model())
        return;
    auto* l = dynamic_cast<CLXImageRefreshCollectionListener*>(m_listener.data());
    QItemSelection wanted;
    // At least one column so the row span below stays valid for a model reporting zero columns.
    const int columns = std::max(1, model()->columnCount());
    for (int row : rows) {
        if (row < 0 || row >= model()->rowCount() || (l && !l->itemCanSelected(row)))
            continue;
        wanted.select(model()->index(row, 0), model()->index(row, columns - 1));
    }
    selectionModel()->select(wanted, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

CLXRowRange CLXBlankDraggableCollectionView::visibleRows() const
{
    const QAbstractItemModel* m = model();
    if (!m || m->rowCount() == 0 || !isVisible())
        return {};
    // Flushes any pending layout so columnsInGridView reads the current item positions.
    const_cast<CLXBlankDraggableCollectionView*>(this)->executeDelayedItemsLayout();
    // Tiles sit in rows of equal height: the first and last tile rows that show.
    const int perRow = columnsInGridView();
    const int top = verticalOffset();
    const int firstLine = std::max(0, top / tileHeight);
    const int lastLine = (top + viewport()->height() - 1) / tileHeight;
    // In 64 bits so line times columns cannot overflow int.
    const qint64 first = qint64(firstLine) * perRow;
    const qint64 end = std::min<qint64>(m->rowCount(), qint64(lastLine + 1) * perRow);
    if (first >= end)
        return {};
    return {quint64(first), quint64(end - first)};
}

// Tells the listener the previous and new range, only when the range changed unless always is set;
// m_reported is updated even with no listener.
void CLXBlankDraggableCollectionView::reportVisibleRows(bool always)
{
    const CLXRowRange now = visibleRows();
    if (!always && now == m_reported)
        return;
    const CLXRowRange old = m_reported;
    m_reported = now;
    if (auto* l = dynamic_cast<CLXImageRefreshCollectionListener*>(m_listener.data()))
        l->loadingCollectionThumbnilImage(old, now);
}

// Reports even an unchanged range so the listener reloads thumbnails after the data changed.
void CLXBlankDraggableCollectionView::reloadData()
{
    viewport()->update();
    reportVisibleRows(true);
}

void CLXBlankDraggableCollectionView::scrollContentsBy(int dx, int dy)
{
    // The rubber band is kept in content coordinates, so its widget is moved back over the same
    // tiles after each scroll.
    QListView::scrollContentsBy(dx, dy);
    placeSelectionFrameView();
    // The tiles moved under a pointer that stayed still: the hover goes to the tile now
    // beneath it (no move event comes).
    if (m_hovered >= 0 || viewport()->underMouse()) {
        const QPoint pointer = viewport()->mapFromGlobal(QCursor::pos());
        setHovered(viewport()->rect().contains(pointer) ? indexForItemAtLocation(pointer) : -1);
    }
    // Horizontal scrolling never changes which tile rows show.
    if (dy != 0)
        reportVisibleRows(false);
}

void CLXBlankDraggableCollectionView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // The list view would lay the tiles out again a tenth of a second later; until then a
    // click would be tested against columns that are not drawn yet.
    if (event->size().width() != event->oldSize().width())
        executeDelayedItemsLayout();
    // A taller or shorter viewport can show another range of rows.
    reportVisibleRows(false);
}

void CLXBlankDraggableCollectionView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    QListView::rowsInserted(parent, start, end);
    // Rows arriving while the grid is short of a screenful fill it.
    QTimer::singleShot(0, this, [this] { reportVisibleRows(false); });
}

// Builds the drag picture: the grab at a third of its size with a red rounded count badge. Example
// at ratio 1: a 300 by 150 grab gives a 100 by 50 picture, corner at (50, 25); a count measuring
// 14 by 16 makes a 22 by 24 badge, the picture stays 100 by 50, and the badge top is 50 - 25 - 24
// = 1.
QImage CLXBlankDraggableCollectionView::dragImageWithCount(const QImage& tiles, int count)
{
    // A null grab gives ratio 1 and the tile size, so only the badge is drawn. The image is sized
    // in device pixels times the ratio so it stays sharp on high-density screens.
    const qreal ratio = tiles.isNull() ? 1.0 : tiles.devicePixelRatio();
    const QSizeF full = tiles.isNull() ? QSizeF(tileWidth, tileHeight) : QSizeF(tiles.size()) / ratio;
    // At least one point each way so a tiny grab cannot give an empty picture.
    const QSizeF small(std::max(1.0, full.width() / 3), std::max(1.0, full.height() / 3));
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPointSizeF(12);
    const QString text = QString::number(count);
    const QSizeF textSize = QFontMetricsF(font).size(Qt::TextSingleLine, text);
    const QSizeF badgeSize(textSize.width() + 8, textSize.height() + 8);
    // The badge's lower left corner at the middle of the small picture; it grows the
    // picture where the count is wider than the room beside it.
    const QPointF corner(full.width() / 6, full.height() / 6);
    const QSizeF size(std::max(small.width(), corner.x() + badgeSize.width() + 1),
                      std::max(small.height(), badgeSize.height() + 1));
    QImage out((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The picture sits at the bottom when the badge made the image taller than it.
    const qreal top = size.height() - small.height();
    if (!tiles.isNull())
        painter.drawImage(QRectF(QPointF(0, top), small), tiles);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF badge(corner.x(), std::max(0.0, top + small.height() - corner.y() - badgeSize.height()),
                       badgeSize.width(), badgeSize.height());
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(QColor(255, 0, 0));
    // Radii of half the width and height give the badge fully round ends.
    painter.drawRoundedRect(badge, badge.width() / 2, badge.height() / 2);
    painter.setFont(font);
    painter.drawText(badge, Qt::AlignCenter, text);
    painter.end();
    return out;
}

// Replaces the list view's drag: mime data comes from the model for the selected indexes, and the
// picture is built from what shows of the selected tiles.
void CLXBlankDraggableCollectionView::startDrag(Qt::DropActions supportedActions)
{
    const QModelIndexList indexes = selectedIndexes();
    if (indexes.isEmpty() || !model())
        return;
    QMimeData* data = model()->mimeData(indexes);
    if (!data)
        return;
    // QPointer lets the code tell whether the drag object still exists after exec() returns before
    // touching it.
    QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(data);
    // The selected tiles on screen, a third of their size, with the count.
    QRect tiles;
    for (const QModelIndex& index : indexes)
        tiles = tiles.united(visualRect(index).intersected(viewport()->rect()));
    // With no selected tile visible, the first selected tile's rectangle is grabbed even though it
    // lies outside the viewport.
    if (tiles.isEmpty())
        tiles = visualRect(indexes.first());
    const QImage shown = viewport()->grab(tiles).toImage();
    // The badge counts selected rows, not selectedIndexes(), which can hold several columns per
    // row.
    const QImage picture = dragImageWithCount(shown, int(selectionIndexes().size()));
    drag->setPixmap(QPixmap::fromImage(picture));
    drag->setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));
    drag->exec(supportedActions, Qt::CopyAction);
    // The drop counts as inside the program if the drag reports a target or the pointer ended over
    // one of the application's top-level windows; otherwise the m_endedOutside callback runs, when
    // one is set.
    const bool inProgram = (drag && drag->target()) || QApplication::topLevelAt(QCursor::pos());
    if (drag)
        drag->deleteLater();
    if (!inProgram && m_endedOutside)
        m_endedOutside();
}

// ---------------------------------------------------------------- geometry

QRect CLXBlankDraggableCollectionView::clippedRect() const
{
    // The viewport's area in content coordinates.
    return QRect(contentOffset(), viewport()->size());
}

int CLXBlankDraggableCollectionView::layoutWidth() const
{
    // The list view lays its tiles out in the widest viewport less room for a vertical
    // scroll bar that may come, whether one shows or not: hit-testing takes that width too.
    int width = maximumViewportSize().width();
    const QScrollBar* bar = verticalScrollBar();
    // Overlay scroll bars take no room; with a frame only around the contents, the frame's two
    // sides come off as well. The result never goes below zero.
    if (verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded
        && !style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarOverlap, nullptr, bar)) {
        int frame = 0;
        if (style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, this)) {
            QStyleOption option;
            option.initFrom(this);
            frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option) * 2;
        }
        width -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar) + frame;
    }
    return std::max(0, width);
}

// With more than one row of tiles the column count is the index of the first tile lower than tile
// 0, found by binary search, which needs positions that only move down as the index grows.
// Example: 10 tiles, 4 per row: tiles 0 to 3 share a top, so the search over 1 to 9 ends at 4.
int CLXBlankDraggableCollectionView::columnsInGridView() const
{
    const QAbstractItemModel* m = model();
    const int count = m ? m->rowCount() : 0;
    if (count > 1) {
        // The columns the list view drew: the tiles of its first row, when it wrapped.
        const_cast<CLXBlankDraggableCollectionView*>(this)->executeDelayedItemsLayout();
        const int firstTop = rectForIndex(m->index(0, 0)).y();
        if (rectForIndex(m->index(count - 1, 0)).y() != firstTop) {
            int low = 1, high = count - 1;
            while (low < high) {
                const int middle = low + (high - low) / 2;
                if (rectForIndex(m->index(middle, 0)).y() != firstTop)
                    high = middle;
                else
                    low = middle + 1;
            }
            return low;
        }
    }
    // One row or none: as many as its width holds (a tile that would reach the last
    // point is wrapped).
    return std::max(1, (layoutWidth() - 1) / tileWidth);
}

// Returns a 1-based (column, row). Example with 4 columns: index 9 gives row 3 and column 9 - 8 +
// 1 = 2.
QPoint CLXBlankDraggableCollectionView::locationForItemAtIndex(int index) const
{
    const int columns = columnsInGridView();
    const int row = index / columns + 1;
    return {index - (row - 1) * columns + 1, row};
}

// Maps a content point to an index with x capped at the grid's right edge; y is not capped, so the
// result can pass the row count and callers clamp it.
int CLXBlankDraggableCollectionView::boundIndexForItemAtLocation(const QPointF& point) const
{
    const int columns = columnsInGridView();
    const int column = int(std::floor(std::min<qreal>(point.x(), columns * tileWidth) / tileWidth));
    return column + int(std::floor(point.y() / tileHeight)) * columns;
}

// No bounds checks: the result can be negative or past the last row.
int CLXBlankDraggableCollectionView::indexAtPoint(const QPointF& point) const
{
    const int c = columnsInGridView();
    return int(std::floor(point.y() / tileHeight)) * c + int(std::floor(point.x() / tileWidth));
}

QRect CLXBlankDraggableCollectionView::frameForItemAtIndex(int index) const
{
    const QPoint at = locationForItemAtIndex(index);
    // Content coordinates, from the 1-based location.
    return {(at.x() - 1) * tileWidth, (at.y() - 1) * tileHeight, tileWidth, tileHeight};
}

QRect CLXBlankDraggableCollectionView::frameForRowOfItemAtIndex(int index) const
{
    const QRect item = frameForItemAtIndex(index);
    // Spans at least the viewport's width, wider when the grid itself is wider.
    return {0, item.y(), std::max(viewport()->width(), columnsInGridView() * tileWidth), item.height()};
}

// Three tile rows centred on the item's row, starting no higher than 0 and no taller than the
// content or the viewport, whichever is higher.
QRect CLXBlankDraggableCollectionView::frameForRowsAroundItemAtIndex(int index) const
{
    const QRect row = frameForRowOfItemAtIndex(index);
    const int rows = model() ? (model()->rowCount() + columnsInGridView() - 1) / columnsInGridView() : 0;
    const int boundsHeight = std::max(viewport()->height(), rows * tileHeight);
    return {0, std::max(row.y() - row.height(), 0), row.width(), std::min(3 * row.height(), boundsHeight)};
}

// Returns -1 for points left of or above the content, right of the last column, past the last
// tile, or within 6 points of the edges of the band around the row. For tiles in the first row
// that band starts at 0, so the top 6 points of the content hit nothing.
int CLXBlankDraggableCollectionView::indexForItemAtLocation(const QPointF& viewportPoint) const
{
    const QPointF p = viewportPoint + contentOffset();
    const int columns = columnsInGridView();
    if (p.x() > columns * tileWidth || p.x() < 0 || p.y() < 0)
        return -1;
    const int index = int(std::floor(p.x() / tileWidth)) + int(std::floor(p.y() / tileHeight)) * columns;
    if (!model() || index >= model()->rowCount())
        return -1;
    const QRectF band = QRectF(frameForRowsAroundItemAtIndex(index)).adjusted(6, 6, -6, -6);
    return band.contains(p) ? index : -1;
}

QRect CLXBlankDraggableCollectionView::itemViewRect(int index) const
{
    // Viewport coordinates of the item view: the content frame less the scroll offset, plus the
    // item view's fixed offset in its cell.
    return QRect(frameForItemAtIndex(index).topLeft() - contentOffset() + QPoint(itemViewX, itemViewY),
                 QSize(itemViewWidth, itemViewHeight));
}

// ---------------------------------------------------------------- selection by the pointer

bool CLXBlankDraggableCollectionView::isRowSelected(int row) const
{
    return selectionModel() && model() && selectionModel()->isRowSelected(row, QModelIndex());
}

// Out-of-range rows are ignored; selecting asks the listener's itemCanSelected, while deselecting
// is always allowed.
void CLXBlankDraggableCollectionView::setRowSelected(int row, bool selected)
{
    if (!selectionModel() || !model() || row < 0 || row >= model()->rowCount())
        return;
    if (selected) {
        auto* l = dynamic_cast<CLXImageRefreshCollectionListener*>(m_listener.data());
        if (l && !l->itemCanSelected(row))
            return;
    }
    selectionModel()->select(model()->index(row, 0), (selected ? QItemSelectionModel::Select
                                                               : QItemSelectionModel::Deselect)
                                                          | QItemSelectionModel::Rows);
}

// Only in extended selection mode. Ctrl toggles the tile. Shift adds every selectable, not yet
// selected tile between the highest selected row and the clicked one and removes nothing: with {2,
// 7} selected, Shift-clicking 4 adds 4, 5 and 6.
void CLXBlankDraggableCollectionView::selectItemAtIndex(int index, Qt::KeyboardModifiers modifiers)
{
    if (index < 0 || !model() || index >= model()->rowCount() || selectionMode() != ExtendedSelection)
        return;
    const bool already = isRowSelected(index);
    if (modifiers & Qt::ControlModifier) {
        setRowSelected(index, !already);
        return;
    }
    if (modifiers & Qt::ShiftModifier) {
        const CLXIndexSet selected = selectionIndexes();
        if (selected.isEmpty()) {
            setRowSelected(index, true);
            return;
        }
        const int anchor = selected.last();
        QItemSelection run;
        const int from = std::min(anchor, index);
        const int to = std::max(anchor, index);
        auto* l = dynamic_cast<CLXImageRefreshCollectionListener*>(m_listener.data());
        for (int i = from; i <= to; ++i) {
            if (!isRowSelected(i) && (!l || l->itemCanSelected(i)))
                run.select(model()->index(i, 0), model()->index(i, 0));
        }
        selectionModel()->select(run, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        return;
    }
    // A plain click on a selected tile keeps the selection, so that it can be dragged.
    if (!already)
        setSelectionIndexes({index});
}

void CLXBlankDraggableCollectionView::placeSelectionFrameView()
{
    // The frame is stored in content coordinates and shown in viewport coordinates.
    if (m_selectionFrameView)
        m_selectionFrameView->setGeometry(m_selectionFrame.toRect().translated(-contentOffset()));
}

// The first call creates the band and records its anchor; later calls span from the anchor to the
// pointer. Left and top stay at or below 0 is not allowed: with anchor x 50 and pointer x -10,
// left is 0 and width 50. The right edge stays one point inside the grid, and the bottom stays
// within the content height.
void CLXBlankDraggableCollectionView::drawSelectionFrameForMousePointerAtLocation(const QPointF& point)
{
    if (!m_selectionFrameView) {
        m_selectionFrameInitialPoint = point;
        m_hasInitialPoint = true;
        m_selectionFrame = QRectF(point, QSizeF(0, 0));
        m_selectionFrameView = new CLXSelectionFrameView(viewport());
        // Transparent for mouse events so moves and the release keep reaching the grid, not the
        // band.
        m_selectionFrameView->setAttribute(Qt::WA_TransparentForMouseEvents);
        placeSelectionFrameView();
        m_selectionFrameView->show();
        return;
    }
    const QPointF& i = m_selectionFrameInitialPoint;
    const int rows = model() ? (model()->rowCount() + columnsInGridView() - 1) / columnsInGridView() : 0;
    const QRectF f(0, 0, viewport()->width(), std::max(viewport()->height(), rows * tileHeight));
    const qreal limit = columnsInGridView() * tileWidth;
    const qreal left = std::max(f.x(), std::ceil(std::min(point.x(), i.x())));
    qreal w = point.x() > i.x() ? point.x() - i.x() : i.x() - left;
    const qreal top = std::max(f.y(), std::ceil(std::min(point.y(), i.y())));
    // Example: a 400-point grid with left at 300 and width 150 gives width 99.
    if (left + w >= limit)
        w = limit - left - 1;
    const qreal h0 = point.y() > i.y() ? point.y() - i.y() : i.y() - top;
    const qreal h = top + h0 > f.y() + f.height() ? f.y() + f.height() - top : h0;
    m_selectionFrame = QRectF(left, top, std::max<qreal>(0, w), std::max<qreal>(0, h));
    placeSelectionFrameView();
}

// Maps the band's corners, inset 6 points, to 1-based locations and selects the covered block.
// Every covered tile is recorded, including ones selected before the drag, so shrinking the band
// off them deselects them too. An entry whose persistent index moved to another row is kept and
// not deselected.
void CLXBlankDraggableCollectionView::selectItemsCoveredBySelectionFrame(const QRectF& r)
{
    if (!model())
        return;
    const int columns = columnsInGridView();
    const QPoint first = locationForItemAtIndex(boundIndexForItemAtLocation({r.x() + 6, r.y() + 6}));
    const QPoint last = locationForItemAtIndex(
        boundIndexForItemAtLocation({r.x() + r.width() - 6, r.y() + r.height() - 6}));
    int c1 = first.x(), r1 = first.y(), c2 = last.x(), r2 = last.y();
    // Tiles this band selected earlier and no longer covers go back.
    for (auto it = m_selectedItemsBySelectionFrame.begin(); it != m_selectedItemsBySelectionFrame.end();) {
        const QPoint at = locationForItemAtIndex(it.key());
        const bool inside = at.x() >= c1 && at.x() <= c2 && at.y() >= r1 && at.y() <= r2;
        if (!inside && it.value().isValid() && it.value().row() == it.key() && isRowSelected(it.key())) {
            setRowSelected(it.key(), false);
            it = m_selectedItemsBySelectionFrame.erase(it);
        } else {
            ++it;
        }
    }
    const int count = model()->rowCount();
    const int rows = (count + columns - 1) / columns;
    // The clamps keep the block inside the grid; index < count below skips the empty cells of the
    // last row.
    r1 = std::min(r1, rows);
    r2 = std::min(r2, rows);
    c1 = std::min(c1, columns);
    c2 = std::min(c2, columns);
    // Tiles that left the band are already deselected above even when the band is empty.
    if (r1 > r2 || r.width() <= 0 || r.height() <= 0)
        return;
    for (int row = r1; row <= r2; ++row) {
        for (int column = c1; column <= c2; ++column) {
            const int index = (row - 1) * columns + column - 1;
            if (index < count) {
                m_selectedItemsBySelectionFrame.insert(index, QPersistentModelIndex(model()->index(index, 0)));
                if (!isRowSelected(index))
                    setRowSelected(index, true);
            }
        }
    }
}

void CLXBlankDraggableCollectionView::cancelDragTimer()
{
    m_dragTimer.stop();
}

void CLXBlankDraggableCollectionView::postSelectionNotification()
{
    // An empty name posts nothing.
    if (!m_selectionNotification.isEmpty())
        NotificationCenter::defaultCenter().postNotification(m_selectionNotification);
}

// Repaints only the old and new tiles, then emits the change even when the new index is -1.
void CLXBlankDraggableCollectionView::setHovered(int index)
{
    if (index == m_hovered)
        return;
    const int old = m_hovered;
    m_hovered = index;
    if (model()) {
        if (old >= 0 && old < model()->rowCount())
            viewport()->update(visualRect(model()->index(old, 0)));
        if (index >= 0)
            viewport()->update(visualRect(model()->index(index, 0)));
    }
    emit hoveredIndexChanged(index);
}

// ---------------------------------------------------------------- mouse

void CLXBlankDraggableCollectionView::mousePressEvent(QMouseEvent* event)
{
    // The list view's press handling is not called: selection, rubber band and drag all start
    // here.
    setFocus(Qt::MouseFocusReason);
    const int index = indexForItemAtLocation(event->position());
    // Right clicks report the tile without touching the selection.
    if (event->button() == Qt::RightButton) {
        if (index >= 0)
            emit itemRightClicked(index);
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    m_isDrag = false;
    if (index < 0) {
        // A press on empty space clears the selection.
        setSelectionIndexes({});
    } else {
        selectItemAtIndex(index, event->modifiers());
        cancelDragTimer();
        // Restarted so each press over a tile gets the full hold time.
        m_dragTimer.start();
    }
    event->accept();
    postSelectionNotification();
    // Posted on every left press, whether or not the selection changed.
    NotificationCenter::defaultCenter().postNotification(QStringLiteral("notify_done"), nullptr, {});
}

// Without the left button only the hover follows the pointer. With it, any move event stops the
// drag timer, so the press-and-hold drag starts only if no move arrives before the timer fires;
// after it fired, moves draw no band.
void CLXBlankDraggableCollectionView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        setHovered(indexForItemAtLocation(event->position()));
        return;
    }
    m_isMouseDrag = true;
    cancelDragTimer();
    event->accept();
    if (selectionMode() != ExtendedSelection || m_isDrag)
        return;
    // Past the visible part: scroll towards the pointer.
    const int y = int(event->position().y());
    // Scrolls by the distance the pointer lies outside the viewport: a pointer 20 points above it
    // scrolls up 20.
    if (y < 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + y);
    else if (y > viewport()->height())
        verticalScrollBar()->setValue(verticalScrollBar()->value() + y - viewport()->height());
    m_mouseHasDragged = true;
    // Passed in content coordinates so the band stays on the same tiles while scrolling.
    drawSelectionFrameForMousePointerAtLocation(event->position() + contentOffset());
    selectItemsCoveredBySelectionFrame(m_selectionFrame);
}

void CLXBlankDraggableCollectionView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    m_isMouseDrag = false;
    cancelDragTimer();
    m_isDrag = false;
    if (selectionMode() == ExtendedSelection && m_mouseHasDragged) {
        m_mouseHasDragged = false;
        // The QPointer turns null once the band is deleted, so the next drag creates a new one
        // from a new anchor.
        delete m_selectionFrameView.data();
        m_selectionFrame = {};
        m_hasInitialPoint = false;
        m_selectedItemsBySelectionFrame.clear();
        // Plain clicks already posted on press; only a band drag posts here.
        postSelectionNotification();
    }
}

void CLXBlankDraggableCollectionView::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // Keeps the second press of a double click from starting a drag.
    cancelDragTimer();
    const int index = indexForItemAtLocation(event->position());
    if (index >= 0)
        emit itemDoubleClicked(index);
}

void CLXBlankDraggableCollectionView::leaveEvent(QEvent* event)
{
    QListView::leaveEvent(event);
    // Clears the hover ring when the pointer leaves the grid.
    setHovered(-1);
}

QRect CLXBlankDraggableCollectionView::nameRectIn(const QRect& itemView)
{
    // Under the picture (8 points from the top, thumbLength high), 6 points in from the sides.
    return QRect(itemView.left() + 6, itemView.top() + 8 + thumbLength + 6, itemView.width() - 12, 18);
}

QRect CLXBlankDraggableCollectionView::cloudBadgeRectIn(const QRect& itemView)
{
    // 28 by 32 at the top, its right edge 8 points in from the item view's right edge.
    return QRect(itemView.right() + 1 - 36, itemView.top(), 28, 32);
}

QRect CLXBlankDraggableCollectionView::cloudLogoRectIn(const QRect& itemView)
{
    const QRect badge = cloudBadgeRectIn(itemView);
    // A 16-point square, 6 points inside the badge's top-left corner.
    return QRect(badge.x() + 6, badge.y() + 6, 16, 16);
}

void CLXBlankDraggableCollectionView::setShowsCloudLogo(bool shows)
{
    // Repaints the whole viewport only when the setting changes.
    if (m_showsCloudLogo == shows)
        return;
    m_showsCloudLogo = shows;
    viewport()->update();
}

QRect CLXBlankDraggableCollectionView::nameRect(int index) const
{
    // In viewport coordinates, from the same formula the delegate uses for drawing the name.
    return nameRectIn(itemViewRect(index));
}
