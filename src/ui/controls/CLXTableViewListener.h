#pragma once
// The interfaces through which the lists, trees and grids report to the page that
// owns them. Every operation has an empty default, so a page answers only what it
// needs; the controls hold the page weakly (a QObject they cast to these
// interfaces at each call), so a page that has gone away is simply not called.

#include "ui/controls/CLXTableRowView.h"

#include <QList>
#include <QPointF>
#include <QtGlobal>

#include <memory>

class CLXCustomTableView;
class CLXDriveModel;
class CLXTableRowView;
class QModelIndex;
class QWidget;

// A run of rows: the first row and how many.
struct CLXRowRange {
    quint64 location = 0;
    quint64 length = 0;

    bool operator==(const CLXRowRange&) const = default;
    bool contains(quint64 row) const { return row >= location && row - location < length; }
};

// Row numbers in ascending order, each once.
using CLXIndexSet = QList<int>;

class CLXTableViewListener {
public:
    virtual ~CLXTableViewListener() = default;

    // A press on a row: the first press of a click, and again the first of a double click.
    virtual void tableViewSingleClick(CLXCustomTableView* tableView, qint64 row) { }
    // The second press of a double click.
    virtual void tableViewDoubleClick(CLXCustomTableView* tableView, qint64 row) { }
    // A right press on a row.
    virtual void tableViewRightDownrow(CLXCustomTableView* tableView, qint64 row) { }
    // The rows about to be selected (the whole selection that results).
    virtual void selectRowIndexes(const CLXIndexSet& indexes) { }
    // The page's row models, one per row in row order; asked when the table refuses
    // clicks on forbidden rows.
    virtual QList<std::shared_ptr<CLXDriveModel>> dataSourAryM() const { return {}; }
};

class CLXImageRefreshCollectionListener {
public:
    virtual ~CLXImageRefreshCollectionListener() = default;

    // The rows on screen changed from oldRange to newRange (or the owner asked for a
    // fresh report): load what the new rows need.
    virtual void loadingCollectionThumbnilImage(CLXRowRange oldRange, CLXRowRange newRange) { }
    virtual bool itemCanSelected(qint64 row) { return true; }
};

class CLXCollectionListener {
public:
    virtual ~CLXCollectionListener() = default;

    // Checks which rows or items are on screen and reports a change.
    virtual void showVisibleRextPhoto() { }
};

// A list or grid inside a CLXScrollView: after a scroll-wheel turn the rows or
// items now under the still pointer (global coordinates) take the hover look.
class CLXScrollHoverTarget {
public:
    virtual ~CLXScrollHoverTarget() = default;
    virtual void hoverAfterScroll(const QPointF& globalPoint) = 0;
};

// What a list or tree asks its owner for the rows it shows. Row views and cell
// views exist only for rows on screen; a view that scrolls away is offered again
// for another row.
class CLXTableViewSource {
public:
    virtual ~CLXTableViewSource() = default;

    // The row view for the row of index (its first column), or null for a plain one.
    virtual std::unique_ptr<CLXTableRowView> rowViewForRow(QWidget* view, const QModelIndex& index)
    {
        return nullptr;
    }
    // The cell view for the row of index, or null to paint the row with the item
    // delegate. reusable is a cell view an earlier row had, or null; return it filled
    // for this row, or a new one. The list takes ownership of what it gets.
    virtual QWidget* viewForRow(QWidget* view, const QModelIndex& index, QWidget* reusable) { return nullptr; }
};
