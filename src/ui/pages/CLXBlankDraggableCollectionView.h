#pragma once
// The grid of a file page: the page's rows as tiles (icon and name), over the
// list's model and the list's selection, so both show one selection. It reports
// the rows it shows to its listener (thumbnails) and keeps only the rows the
// listener accepts when a selection is set on it.
//
// Tiles sit in rows of equal cells (tileWidth by tileHeight) from the left edge,
// left to right and top to bottom, with no gaps; the geometry below works on that
// arrangement in content coordinates (y down, scroll offset included). Its own
// mouse handling: a click applies the Shift and Ctrl rules, a press held still
// for half a second becomes a drag of the selection, and a press that moves
// earlier draws a rubber band that adds the tiles it covers.

#include "ui/controls/CLXTableViewListener.h"

#include <QListView>
#include <QMap>
#include <QPointer>
#include <QTimer>

#include <functional>

// The rubber band: a translucent dark rectangle with a white outline.
class CLXSelectionFrameView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CLXBlankDraggableCollectionView : public QListView {
    Q_OBJECT
public:
    explicit CLXBlankDraggableCollectionView(QWidget* parent = nullptr);

    // A QObject answering CLXImageRefreshCollectionListener; held weakly.
    void setListener(QObject* listener) { m_listener = listener; }
    QObject* listener() const { return m_listener; }

    CLXIndexSet selectionIndexes() const;
    // Selects these rows (alone), leaving out those the listener does not accept.
    void setSelectionIndexes(const CLXIndexSet& rows);
    // Repaints and reports the rows on screen again.
    void reloadData();
    // The rows on screen now.
    CLXRowRange visibleRows() const;
    // The multi-cloud list's tiles carry their cloud's logo in a badge hanging from
    // the item view's top right corner.
    void setShowsCloudLogo(bool shows);
    bool showsCloudLogo() const { return m_showsCloudLogo; }
    // Where that badge and its logo sit in an item view.
    static QRect cloudBadgeRectIn(const QRect& itemView);
    static QRect cloudLogoRectIn(const QRect& itemView);
    // Called when a drag of tiles ended outside the program.
    void setOnDragEndedOutside(std::function<void()> callback) { m_endedOutside = std::move(callback); }

    // ---- Geometry (content coordinates)
    // The visible part of the content.
    QRect clippedRect() const;
    // The width the tiles are laid out in: the viewport's widest, less a vertical
    // scroll bar's room.
    int layoutWidth() const;
    // The columns the tiles are drawn in (the first row's tiles once they wrap), at
    // least 1: what hit-testing counts too.
    int columnsInGridView() const;
    // (column, row) of a tile, both counted from 1.
    QPoint locationForItemAtIndex(int index) const;
    // The cell under a point, the column clamped to the last one; no row check.
    int boundIndexForItemAtLocation(const QPointF& point) const;
    // The tile under a viewport point, or -1 (6 points at the edges of the
    // three-row band around it count as outside).
    int indexForItemAtLocation(const QPointF& viewportPoint) const;
    // The cell under a point, by the grid's own width.
    int indexAtPoint(const QPointF& point) const;
    QRect frameForItemAtIndex(int index) const;
    // The band of the tile's row, and of the three rows around it.
    QRect frameForRowOfItemAtIndex(int index) const;
    QRect frameForRowsAroundItemAtIndex(int index) const;
    // Where the item view of a tile sits, viewport coordinates.
    QRect itemViewRect(int index) const;
    // Where a tile's name is drawn, viewport coordinates.
    QRect nameRect(int index) const;
    // The name's place inside an item view.
    static QRect nameRectIn(const QRect& itemView);
    // The picture a drag of count items carries: the tiles' picture at a third of its
    // size with a red badge holding the count.
    static QImage dragImageWithCount(const QImage& tiles, int count);

    // ---- Selection by the pointer
    // One click: Ctrl toggles, Shift adds the run from the highest selected
    // tile, a plain click on an unselected tile selects it alone.
    void selectItemAtIndex(int index, Qt::KeyboardModifiers modifiers);
    // Starts or resizes the rubber band (content coordinates).
    void drawSelectionFrameForMousePointerAtLocation(const QPointF& point);
    // Brings the rubber band's tiles into the selection; tiles it selected
    // earlier in this gesture and no longer covers are deselected.
    void selectItemsCoveredBySelectionFrame(const QRectF& frame);
    CLXSelectionFrameView* selectionFrameView() const { return m_selectionFrameView; }
    // The band in content coordinates (empty when none shows).
    QRectF selectionFrame() const { return m_selectionFrame; }
    bool isDragTimerArmed() const { return m_dragTimer.isActive(); }
    // Posted after every press and after a rubber band ends (none: nothing).
    void setSelectionNotificationName(const QString& name) { m_selectionNotification = name; }
    // The tile under the pointer, or -1.
    int hoveredIndex() const { return m_hovered; }

    static constexpr int tileWidth = 200;
    static constexpr int tileHeight = 168;
    static constexpr int thumbLength = 96;
    // The item view inside its cell.
    static constexpr int itemViewX = 18;
    static constexpr int itemViewY = 6;
    static constexpr int itemViewWidth = 164;
    static constexpr int itemViewHeight = 156;
    static constexpr int pressToDragMs = 500;

signals:
    void itemDoubleClicked(int index);
    void itemRightClicked(int index);
    void hoveredIndexChanged(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    void reportVisibleRows(bool always);
    void cancelDragTimer();
    void postSelectionNotification();
    void setHovered(int index);
    void placeSelectionFrameView();
    QPoint contentOffset() const { return {horizontalOffset(), verticalOffset()}; }
    void setRowSelected(int row, bool selected);
    bool isRowSelected(int row) const;

    QTimer m_dragTimer;
    bool m_isMouseDrag = false;
    bool m_mouseHasDragged = false;
    bool m_isDrag = false;
    QPointer<CLXSelectionFrameView> m_selectionFrameView;
    QRectF m_selectionFrame;
    QPointF m_selectionFrameInitialPoint;
    bool m_hasInitialPoint = false;
    // Tiles the current rubber band selected, by index.
    QMap<int, QPersistentModelIndex> m_selectedItemsBySelectionFrame;
    QString m_selectionNotification;
    int m_hovered = -1;

    QPointer<QObject> m_listener;
    CLXRowRange m_reported;
    std::function<void()> m_endedOutside;
    bool m_showsCloudLogo = false;
};
