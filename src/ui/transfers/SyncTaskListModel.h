#pragma once
// The rows of one task list (scheduled, running or completed): the list the task
// pane keeps, shown as it is. The pane tells the model when the list changed
// (reload) or when what one row shows changed (rowChanged).

#include "hub/OfflineTaskDelegate.h"

#include <QAbstractListModel>

class SyncTaskListModel : public QAbstractListModel {
    Q_OBJECT
public:
    SyncTaskListModel(const OfflineTaskEntityList* rows, QObject* parent = nullptr)
        : QAbstractListModel(parent), m_rows(rows), m_count(int(rows->size()))
    {
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_count; }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override
    {
        if (!index.isValid() || index.row() >= m_count || role != Qt::DisplayRole)
            return {};
        const auto& entity = (*m_rows)[size_t(index.row())];
        return entity ? entity->taskName : QString();
    }
    std::shared_ptr<CLXOfflineTaskEntity> entityAt(int row) const
    {
        return row >= 0 && row < m_count && size_t(row) < m_rows->size() ? (*m_rows)[size_t(row)] : nullptr;
    }
    // The list changed: rows are read again.
    void reload()
    {
        beginResetModel();
        m_count = int(m_rows->size());
        endResetModel();
    }
    void rowChanged(int row)
    {
        if (row >= 0 && row < m_count)
            emit dataChanged(index(row), index(row));
    }

private:
    const OfflineTaskEntityList* m_rows;
    int m_count = 0;
};
