#pragma once
// The list every page shows its rows in: a table over a model, with one selection
// model that a grid of the same rows may share.
//
// It reports to its listener (the owning page, held weakly):
//   - a left press on a row: a single click, or a double click for the second
//     press, before the selection changes; presses below the last row do nothing;
//   - a right press on a row at once; the context menu follows 0.1 s later, after
//     the page (or, failing that, the table) has selected the row;
//   - the whole set of rows about to be selected, before the views show it;
//   - which rows came on screen, so that thumbnails are loaded for those alone.
// With isForbbien set, rows whose model is forbidden take no clicks at all.
// Ctrl-A (Command-A) selects every row; no other key does anything here. A drag
// shows the rows with a badge carrying selectedCount.

#include "ui/controls/CLXListItemDelegate.h"
#include "ui/controls/CLXTableViewListener.h"
#include "ui/controls/ClickCounter.h"

#include <QImage>
#include <QPointer>
#include <QTableView>

#include <memory>

class CLXDriveModel;
class CLXRowSelectionModel;
class CLXRowViewHost;
class CLXTableRowView;
class QDrag;

class CLXCustomTableView : public QTableView, public CLXCollectionListener, public CLXScrollHoverTarget {
    Q_OBJECT
public:
    explicit CLXCustomTableView(QWidget* parent = nullptr);
    ~CLXCustomTableView() override;

    // The page: a QObject answering CLXTableViewListener and, for thumbnails,
    // CLXImageRefreshCollectionListener. Held weakly.
    void setListener(QObject* listener);
    QObject* listener() const { return m_listener; }
    // Who gives row views and cell views (CLXTableViewSource); held weakly. Without
    // one, rows are plain and cells are painted by the item delegate.
    void setViewSource(QObject* source);
    QObject* viewSource() const;

    int selectedCount() const { return m_selectedCount; }
    void setSelectedCount(int count) { m_selectedCount = count; }
    bool isForbbien() const { return m_isForbbien; }
    void setIsForbbien(bool forbidden) { m_isForbbien = forbidden; }
    bool refresh() const { return m_refresh; }
    void setRefresh(bool refresh) { m_refresh = refresh; }
    // The rows last reported to the listener.
    CLXRowRange visibleRows() const { return m_visibleRows; }
    // The rows inside the visible area now.
    CLXRowRange rowsInVisibleRect() const;

    // Every row has this height.
    void setRowHeight(int height);
    int uniformRowHeight() const;

    void setModel(QAbstractItemModel* model) override;
    // A CLXRowSelectionModel shared with a grid keeps telling this table's listener.
    void setSelectionModel(QItemSelectionModel* selectionModel) override;
    CLXRowSelectionModel* rowSelectionModel() const;

    // Tells the listener the set, then selects it (added to the selection when
    // extending).
    void selectRowIndexes(const CLXIndexSet& indexes, bool byExtendingSelection);
    CLXIndexSet selectedRowIndexes() const;

    // The visible-rows check: reports a changed range, or the same range once after
    // refresh was set.
    void showVisibleRextPhoto() override;

    // The row at a point of the viewport, or -1 (below the last row, or no rows).
    int rowAtPoint(const QPointF& point) const;
    // Existing views of a row on screen (none is made).
    CLXTableRowView* rowViewAtRow(int row) const;
    QWidget* viewAtRow(int row) const;
    QList<CLXTableRowView*> rowViews() const;
    int reusableCellCount() const;
    // Brings the rows' views in line with the screen now (normally on the next turn).
    void layoutRowViews();

    // The hover pass: every row view on screen (and its cell view) learns whether
    // the point (viewport coordinates) is over it.
    void mouseMovedTo(const QPointF& point);
    void hoverAfterScroll(const QPointF& globalPoint) override;

    // The picture a drag of these rows shows, pressed at eventPoint (viewport
    // coordinates): the rows from 52 points in, 340 wide, with the count badge at
    // the right. hotSpot receives where the press lies in it.
    QImage dragImageForRowsWithIndexes(const CLXIndexSet& rows, const QPoint& eventPoint,
                                       QPoint* hotSpot = nullptr) const;

    QAbstractItemDelegate* itemDelegateForIndex(const QModelIndex& index) const override;

    static constexpr int dragImageWidth = 340;
    static constexpr int dragImageCut = 52;
    static constexpr int rightMenuDelayMs = 100;

protected:
    virtual void mouseDown(QMouseEvent* event, int clickCount);
    virtual void rightMouseDown(QMouseEvent* event);
    // What the platform does on a right press: the context menu (as a context-menu
    // event at the point, viewport coordinates).
    virtual void rightMouseDownPlatform(const QPoint& point, const QPoint& globalPoint);
    // Called with the drag about to run (its picture and data set).
    virtual void dragWillStart(QDrag* drag) { Q_UNUSED(drag); }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    bool refusesRow(int row) const;
    void wireSelectionModel();
    QImage rowsImage(const CLXIndexSet& rows, QRect* area) const;

    QPointer<QObject> m_listener;
    CLXRowViewHost* m_host = nullptr;
    CLXEmptyItemDelegate* m_emptyDelegate = nullptr;
    ClickCounter m_clicks;
    CLXRowRange m_visibleRows;
    int m_selectedCount = 0;
    bool m_isForbbien = false;
    bool m_refresh = false;
    bool m_pressRefused = false;
    bool m_deliveringMenu = false;
    QPoint m_pressPoint;
};
