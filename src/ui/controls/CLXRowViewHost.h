#pragma once
// What the list and the tree share about their rows: a row view and, when the
// owner gives one, a cell view for every row on screen and for no other; the row
// views are painted under the cells and told when the pointer crosses them.
// Cell views are widgets on the viewport, laid over their rows; when a row
// scrolls away its cell view waits to be handed to the next row that appears.
//
// The pointer is followed through the application's input broadcast, like a
// tracking area: rows light up under the pointer whichever widget (a cell, a
// label in it, a panel over the list) gets the move.

#include "platform/NotificationCenter.h"
#include "ui/controls/CLXTableViewListener.h"

#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointF>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CLXTableRowView;
class QAbstractItemView;
class QAbstractItemModel;
class QPainter;

class CLXRowViewHost : public QObject {
    Q_OBJECT
public:
    struct VisibleRow {
        QModelIndex index; // first column of the row
        QRect rowRect;     // the whole row, viewport coordinates
        QRect cellRect;    // where its cell view goes
    };
    using VisibleRows = std::function<QList<VisibleRow>()>;

    CLXRowViewHost(QAbstractItemView* view, VisibleRows visibleRows);
    ~CLXRowViewHost() override;

    void setSource(QObject* source);
    QObject* source() const { return m_source; }

    // Follows the model the view shows (call after the view's setModel).
    void modelChanged(QAbstractItemModel* model);

    // Brings the row and cell views in line with the rows on screen now.
    void relayout();
    // The same, on the next turn of the event loop (coalesced).
    void scheduleRelayout();

    // The row view of a row on screen, or null (none is made).
    CLXTableRowView* existingRowView(const QModelIndex& index) const;
    QWidget* existingCellView(const QModelIndex& index) const;
    // The row views on screen, top to bottom.
    QList<CLXTableRowView*> rowViews() const;
    // The cell views waiting for a row.
    int reusableCellCount() const { return static_cast<int>(m_pool.size()); }

    // Paints the backgrounds and selections of the rows that meet the exposed area.
    void paintRows(QPainter& painter, const QRect& exposed);

    // Every row view on screen learns whether the point (viewport coordinates) is
    // over it, and so does its cell view.
    void hoverPass(const QPointF& point);
    // The rows' own tracking: the row under the pointer is entered, the one it left
    // exited. outside: the pointer left the list.
    void trackPointer(const QPointF& point);
    // The pointer came over the list without a move (what covered it went away).
    void pointerEntered(const QPointF& point);
    void pointerLeft();
    // Called on every pointer move over the list while its window is key, with the
    // point in viewport coordinates: the view's hover pass.
    void setHoverPass(std::function<void(const QPointF&)> hoverPass) { m_hoverPass = std::move(hoverPass); }

private:
    struct Entry {
        QPersistentModelIndex index;
        std::unique_ptr<CLXTableRowView> rowView;
        QPointer<QWidget> cell;
        QRect rowRect;
        bool stale = false; // its cell shows what the row held before a change
    };

    Entry* find(const QModelIndex& index);
    const Entry* find(const QModelIndex& index) const;
    std::unique_ptr<CLXTableRowView> makeRowView(const QModelIndex& index);
    void fillCell(Entry& entry, const QRect& cellRect);
    bool covered(const QPointF& point) const;
    void adopt(QWidget* cell);
    void release(Entry& entry);
    void repaintRow(const CLXTableRowView* rowView);
    void markAllStale();
    void dropAll();
    static void tellCell(QWidget* cell, bool entered);
    void hoverAt(const QPointF& point);

    QAbstractItemView* m_view;
    VisibleRows m_visibleRows;
    QPointer<QObject> m_source;
    QPointer<QAbstractItemModel> m_model;
    QList<QMetaObject::Connection> m_modelConnections;
    std::vector<Entry> m_entries;
    std::vector<QPointer<QWidget>> m_pool;
    CLXTableRowView* m_tracked = nullptr;
    // Where the pointer last was over the list (viewport coordinates), while it is
    // there: rows that move under a still pointer take the hover from it.
    std::optional<QPointF> m_pointer;
    // The last layout put rows on screen (the next one is not their first showing).
    bool m_showedRows = false;
    // Paints rows the layout has not reached yet.
    mutable std::unique_ptr<CLXTableRowView> m_plain;
    bool m_relayoutQueued = false;
    std::function<void(const QPointF&)> m_hoverPass;
    NotificationObservers m_observers;
};
