#include "ui/controls/CLXRowViewHost.h"

#include "ui/controls/CLXTableRowView.h"
#include "ui/controls/InputBroadcast.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QItemSelectionModel>
#include <QPainter>
#include <QTimer>

#include <algorithm>

CLXRowViewHost::CLXRowViewHost(QAbstractItemView* view, VisibleRows visibleRows)
    : QObject(view), m_view(view), m_visibleRows(std::move(visibleRows))
{
    InputBroadcast::install();
    m_observers.add(InputBroadcast::globalMouseMove, [this](const Notification& n) {
        const InputEvent input = n.object.value<InputEvent>();
        QWidget* viewport = m_view->viewport();
        if (!viewport->isVisible() || input.window != m_view->window()) {
            pointerLeft();
            return;
        }
        const QPointF point = input.positionIn(viewport);
        if (!QRectF(viewport->rect()).contains(point) || covered(point)) {
            pointerLeft();
            return;
        }
        m_pointer = point;
        hoverAt(point);
    });
}

CLXRowViewHost::~CLXRowViewHost()
{
    for (const auto& c : m_modelConnections)
        disconnect(c);
    m_tracked = nullptr;
    m_entries.clear();
}

void CLXRowViewHost::setSource(QObject* source)
{
    if (m_source == source)
        return;
    m_source = source;
    markAllStale();
    scheduleRelayout();
}

void CLXRowViewHost::modelChanged(QAbstractItemModel* model)
{
    for (const auto& c : m_modelConnections)
        disconnect(c);
    m_modelConnections.clear();
    dropAll();
    m_model = model;
    if (model) {
        auto structural = [this] {
            markAllStale();
            scheduleRelayout();
        };
        auto reset = [this] {
            dropAll();
            scheduleRelayout();
        };
        m_modelConnections << connect(model, &QAbstractItemModel::rowsInserted, this, structural)
                           << connect(model, &QAbstractItemModel::rowsRemoved, this, structural)
                           << connect(model, &QAbstractItemModel::rowsMoved, this, structural)
                           << connect(model, &QAbstractItemModel::layoutChanged, this, structural)
                           << connect(model, &QAbstractItemModel::modelReset, this, reset)
                           << connect(model, &QAbstractItemModel::dataChanged, this,
                                      [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                                          bool any = false;
                                          for (Entry& e : m_entries) {
                                              if (e.index.isValid() && e.index.parent() == topLeft.parent()
                                                  && e.index.row() >= topLeft.row()
                                                  && e.index.row() <= bottomRight.row()) {
                                                  e.stale = true;
                                                  any = true;
                                              }
                                          }
                                          if (any)
                                              scheduleRelayout();
                                      });
    }
    scheduleRelayout();
}

void CLXRowViewHost::scheduleRelayout()
{
    if (m_relayoutQueued)
        return;
    m_relayoutQueued = true;
    QTimer::singleShot(0, this, [this] {
        if (m_relayoutQueued)
            relayout();
    });
}

void CLXRowViewHost::relayout()
{
    m_relayoutQueued = false;
    if (!m_view->model()) {
        dropAll();
        return;
    }
    const QList<VisibleRow> rows = m_visibleRows();

    std::vector<Entry> old = std::move(m_entries);
    m_entries.clear();
    m_entries.reserve(static_cast<size_t>(rows.size()));
    for (const VisibleRow& row : rows) {
        auto it = std::find_if(old.begin(), old.end(),
                               [&](const Entry& e) { return e.rowView && e.index.isValid() && e.index == row.index; });
        Entry entry;
        if (it != old.end()) {
            entry = std::move(*it);
        } else {
            entry.index = row.index;
            entry.rowView = makeRowView(row.index);
            entry.stale = true;
        }
        entry.rowRect = row.rowRect;
        m_entries.push_back(std::move(entry));
    }
    // Rows that left the screen give their cells back before new rows ask for one.
    for (Entry& e : old) {
        if (e.rowView)
            release(e);
    }
    for (size_t i = 0; i < m_entries.size(); ++i)
        fillCell(m_entries[i], rows[static_cast<qsizetype>(i)].cellRect);
    // Rows inserted or removed above a still pointer bring another row under it, and
    // a list shown under it (its first rows arriving) is entered without a move. Only
    // then is the pointer asked where it is: layouts run at every scroll step.
    const bool showsRows = !m_entries.empty() && m_view->viewport()->isVisible();
    const bool justShown = showsRows && !m_showedRows;
    m_showedRows = showsRows;
    if (!m_pointer && justShown) {
        const QPoint global = QCursor::pos();
        QWidget* under = QApplication::widgetAt(global);
        QWidget* viewport = m_view->viewport();
        if (under && (under == viewport || viewport->isAncestorOf(under)))
            m_pointer = viewport->mapFromGlobal(QPointF(global));
    }
    if (m_pointer && covered(*m_pointer))
        pointerLeft();
    else if (m_pointer)
        hoverAt(*m_pointer);
}

void CLXRowViewHost::hoverAt(const QPointF& point)
{
    trackPointer(point);
    // The list's own area reports moves only while its window is key.
    if (m_hoverPass && m_view->window()->isActiveWindow())
        m_hoverPass(point);
}

std::unique_ptr<CLXTableRowView> CLXRowViewHost::makeRowView(const QModelIndex& index)
{
    std::unique_ptr<CLXTableRowView> rowView;
    if (auto* source = dynamic_cast<CLXTableViewSource*>(m_source.data()))
        rowView = source->rowViewForRow(m_view, index);
    if (!rowView)
        rowView = std::make_unique<CLXTableRowView>();
    CLXTableRowView* raw = rowView.get();
    connect(raw, &CLXTableRowView::needsDisplay, this, [this, raw] { repaintRow(raw); });
    return rowView;
}

void CLXRowViewHost::fillCell(Entry& entry, const QRect& cellRect)
{
    auto* source = dynamic_cast<CLXTableViewSource*>(m_source.data());
    if (!source) {
        if (entry.cell) {
            entry.cell->hide();
            m_pool.push_back(entry.cell);
            entry.cell = nullptr;
        }
        entry.rowView->setFirstSubview(nullptr);
        entry.stale = false;
        return;
    }
    if (!entry.cell || entry.stale) {
        QWidget* reusable = entry.cell;
        while (!reusable && !m_pool.empty()) {
            reusable = m_pool.back();
            m_pool.pop_back();
        }
        QWidget* cell = source->viewForRow(m_view, QModelIndex(entry.index), reusable);
        if (reusable && cell != reusable) {
            reusable->hide();
            m_pool.push_back(reusable);
        }
        if (cell && cell->parentWidget() != m_view->viewport())
            adopt(cell);
        entry.cell = cell;
        entry.rowView->setFirstSubview(cell);
        entry.stale = false;
    }
    if (entry.cell) {
        entry.cell->setGeometry(cellRect);
        entry.cell->show();
    }
}

void CLXRowViewHost::adopt(QWidget* cell)
{
    QWidget* viewport = m_view->viewport();
    cell->setParent(viewport);
    // A window being rendered (a grab, a widget drawn through a graphics effect) hands
    // over the resizes it kept back with the receiver's updates off for that moment; a
    // child added meanwhile keeps them off for good and is never drawn. Such a cell is
    // switched on again once that moment is over.
    if (viewport->updatesEnabled())
        return;
    QTimer::singleShot(0, cell, [cell] {
        QWidget* parent = cell->parentWidget();
        if (!cell->updatesEnabled() && parent && parent->updatesEnabled())
            cell->setUpdatesEnabled(true);
    });
}

void CLXRowViewHost::release(Entry& entry)
{
    if (m_tracked == entry.rowView.get())
        m_tracked = nullptr;
    if (entry.cell) {
        // A cell waiting for another row is under no pointer.
        tellCell(entry.cell, false);
        entry.cell->hide();
        m_pool.push_back(entry.cell);
    }
    entry.cell = nullptr;
    entry.rowView.reset();
}

void CLXRowViewHost::markAllStale()
{
    for (Entry& e : m_entries)
        e.stale = true;
}

void CLXRowViewHost::dropAll()
{
    for (Entry& e : m_entries)
        release(e);
    m_entries.clear();
    m_tracked = nullptr;
}

CLXRowViewHost::Entry* CLXRowViewHost::find(const QModelIndex& index)
{
    for (Entry& e : m_entries) {
        if (e.index.isValid() && e.index == index)
            return &e;
    }
    return nullptr;
}

const CLXRowViewHost::Entry* CLXRowViewHost::find(const QModelIndex& index) const
{
    return const_cast<CLXRowViewHost*>(this)->find(index);
}

CLXTableRowView* CLXRowViewHost::existingRowView(const QModelIndex& index) const
{
    const Entry* e = find(index.siblingAtColumn(0));
    return e ? e->rowView.get() : nullptr;
}

QWidget* CLXRowViewHost::existingCellView(const QModelIndex& index) const
{
    const Entry* e = find(index.siblingAtColumn(0));
    return e ? e->cell.data() : nullptr;
}

QList<CLXTableRowView*> CLXRowViewHost::rowViews() const
{
    QList<CLXTableRowView*> views;
    for (const Entry& e : m_entries)
        views << e.rowView.get();
    return views;
}

void CLXRowViewHost::repaintRow(const CLXTableRowView* rowView)
{
    for (const Entry& e : m_entries) {
        if (e.rowView.get() == rowView) {
            m_view->viewport()->update(e.rowRect);
            return;
        }
    }
}

void CLXRowViewHost::paintRows(QPainter& painter, const QRect& exposed)
{
    if (!m_view->model())
        return;
    bool behind = false;
    const QItemSelectionModel* selection = m_view->selectionModel();
    for (const VisibleRow& row : m_visibleRows()) {
        if (!row.rowRect.intersects(exposed))
            continue;
        const Entry* e = find(row.index);
        CLXTableRowView* view = e ? e->rowView.get() : nullptr;
        if (!view) {
            behind = true;
            if (!m_plain)
                m_plain = std::make_unique<CLXTableRowView>();
            view = m_plain.get();
        }
        const QRectF local(QPointF(0, 0), QSizeF(row.rowRect.size()));
        painter.save();
        painter.translate(row.rowRect.topLeft());
        painter.setClipRect(local);
        view->drawBackgroundInRect(painter, local);
        if (selection && selection->isSelected(row.index))
            view->drawSelectionInRect(painter, local);
        painter.restore();
    }
    if (behind)
        scheduleRelayout();
}

void CLXRowViewHost::tellCell(QWidget* cell, bool entered)
{
    if (auto* hover = dynamic_cast<CLXRowHoverCell*>(cell)) {
        if (entered)
            hover->mouseEntered();
        else
            hover->mouseExited();
    }
}

void CLXRowViewHost::hoverPass(const QPointF& point)
{
    CLXTableRowView* over = nullptr;
    // Copies: a row or cell may repaint (or more) while being told.
    std::vector<std::pair<QPointer<CLXTableRowView>, QPointer<QWidget>>> rows;
    std::vector<bool> inside;
    for (const Entry& e : m_entries) {
        rows.emplace_back(e.rowView.get(), e.cell);
        const bool in = QRectF(e.rowRect).contains(point);
        inside.push_back(in);
        if (in)
            over = e.rowView.get();
    }
    m_tracked = over;
    for (size_t i = 0; i < rows.size(); ++i) {
        auto& [rowView, cell] = rows[i];
        if (!rowView)
            continue;
        if (inside[i])
            rowView->mouseEntered();
        else
            rowView->mouseExited();
        if (cell)
            tellCell(cell, inside[i]);
    }
}

void CLXRowViewHost::trackPointer(const QPointF& point)
{
    CLXTableRowView* over = nullptr;
    for (const Entry& e : m_entries) {
        if (QRectF(e.rowRect).contains(point)) {
            over = e.rowView.get();
            break;
        }
    }
    if (over == m_tracked)
        return;
    CLXTableRowView* left = m_tracked;
    m_tracked = over;
    if (left)
        left->mouseExited();
    if (over)
        over->mouseEntered();
}

bool CLXRowViewHost::covered(const QPointF& point) const
{
    // A panel, a sheet or an overlay of the same window over the rows takes the pointer.
    QWidget* viewport = m_view->viewport();
    QWidget* window = viewport->window();
    QWidget* under = window->childAt(viewport->mapTo(window, point.toPoint()));
    return under && under != viewport && !viewport->isAncestorOf(under);
}

void CLXRowViewHost::pointerEntered(const QPointF& point)
{
    // Also sent, without a move, when what covered a still pointer goes away.
    if (!QRectF(m_view->viewport()->rect()).contains(point) || covered(point))
        return;
    m_pointer = point;
    hoverAt(point);
}

void CLXRowViewHost::pointerLeft()
{
    const bool wasOver = m_pointer || m_tracked;
    m_pointer.reset();
    if (CLXTableRowView* left = m_tracked) {
        m_tracked = nullptr;
        left->mouseExited();
    }
    if (!wasOver)
        return;
    // The cells' own hover (their buttons) goes with it. Copies: a cell may repaint while told.
    std::vector<QPointer<QWidget>> cells;
    for (const Entry& e : m_entries)
        cells.emplace_back(e.cell);
    for (const auto& cell : cells) {
        if (cell)
            tellCell(cell, false);
    }
}
