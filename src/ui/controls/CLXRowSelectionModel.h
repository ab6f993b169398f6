#pragma once
// The selection of a list, shareable with the grid that shows the same rows.
// Before any change of the selected rows reaches the views, the one who watches
// (the list, which tells its page) learns the whole set of rows that results.
// Rows the model marks not selectable never count as selected.

#include "ui/controls/CLXTableViewListener.h"

#include <QItemSelectionModel>

#include <functional>

class CLXRowSelectionModel : public QItemSelectionModel {
    Q_OBJECT
public:
    explicit CLXRowSelectionModel(QAbstractItemModel* model, QObject* parent = nullptr);

    using WillSelect = std::function<void(const CLXIndexSet& rows)>;
    void setWillSelect(WillSelect willSelect) { m_willSelect = std::move(willSelect); }

    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override;
    using QItemSelectionModel::select;

    // The selectable rows (top level) a selection covers, ascending.
    CLXIndexSet rowsOf(const QItemSelection& selection) const;
    CLXIndexSet selectedRowSet() const { return rowsOf(selection()); }

private:
    void tell(const QItemSelection& after);

    WillSelect m_willSelect;
    bool m_telling = false;
};
