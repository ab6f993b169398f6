#include "ui/controls/CLXRowSelectionModel.h"

#include <QSignalBlocker>

#include <algorithm>

CLXRowSelectionModel::CLXRowSelectionModel(QAbstractItemModel* model, QObject* parent)
    : QItemSelectionModel(model, parent)
{
}

CLXIndexSet CLXRowSelectionModel::rowsOf(const QItemSelection& selection) const
{
    CLXIndexSet rows;
    const QAbstractItemModel* m = model();
    if (!m)
        return rows;
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.parent().isValid())
            continue;
        for (int row = range.top(); row <= range.bottom(); ++row) {
            if (m->flags(m->index(row, range.left())) & Qt::ItemIsSelectable)
                rows.append(row);
        }
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void CLXRowSelectionModel::tell(const QItemSelection& after)
{
    m_telling = true;
    m_willSelect(rowsOf(after));
    m_telling = false;
}

void CLXRowSelectionModel::select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command)
{
    if (!m_willSelect || m_telling || command == NoUpdate) {
        QItemSelectionModel::select(selection, command);
        return;
    }
    const QItemSelection before = this->selection();
    {
        // Work the change out without telling the views yet.
        const QSignalBlocker quiet(this);
        QItemSelectionModel::select(selection, command);
    }
    if (rowsOf(this->selection()) != rowsOf(before))
        tell(this->selection());
    // What the watcher did in the meantime is part of what the views hear.
    emitSelectionChanged(this->selection(), before);
}
