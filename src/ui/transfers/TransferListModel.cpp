#include "ui/transfers/TransferListModel.h"

TransferListModel::TransferListModel(TransferCenter* center, TransferListKind kind, QObject* parent)
    : QAbstractListModel(parent), m_center(center), m_kind(kind)
{
    if (!center)
        return;
    m_rows = center->list(kind);
    connect(center, &TransferCenter::itemsInserted, this, &TransferListModel::inserted);
    connect(center, &TransferCenter::itemsRemoved, this, &TransferListModel::removed);
    connect(center, &TransferCenter::itemsChanged, this, &TransferListModel::changed);
}

int TransferListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

TransferItem TransferListModel::itemAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row] : nullptr;
}

int TransferListModel::rowOf(const CLXDriveModel* item) const
{
    if (!m_rowOfValid) {
        m_rowOf.clear();
        m_rowOf.reserve(m_rows.size());
        for (int row = 0; row < m_rows.size(); ++row)
            m_rowOf.insert(m_rows[row].get(), row);
        m_rowOfValid = true;
    }
    return m_rowOf.value(item, -1);
}

QVariant TransferListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TransferItem& item = m_rows[index.row()];
    // A file inside a folder transfer shows its folder's progress.
    const auto parent = item->parent();
    switch (role) {
    case Qt::DisplayRole:
        return item->fileName();
    case ItemRole:
        return QVariant::fromValue(item);
    case StateRole:
        return QVariant::fromValue(quint64(item->state()));
    case ProgressRole:
        return parent ? parent->progress() : item->progress();
    case ProgressTextRole:
        return parent ? parent->currentProgressStr() : item->currentProgressStr();
    default:
        return {};
    }
}

void TransferListModel::inserted(TransferListKind kind, int first, const TransferItems& items)
{
    if (kind != m_kind || items.isEmpty())
        return;
    beginInsertRows({}, first, first + int(items.size()) - 1);
    for (int i = 0; i < items.size(); ++i)
        m_rows.insert(first + i, items[i]);
    m_rowOfValid = false;
    endInsertRows();
}

void TransferListModel::removed(TransferListKind kind, int first, int count)
{
    if (kind != m_kind || count <= 0)
        return;
    beginRemoveRows({}, first, first + count - 1);
    m_rows.remove(first, count);
    m_rowOfValid = false;
    endRemoveRows();
}

void TransferListModel::changed(const TransferItems& items)
{
    int low = -1;
    int high = -1;
    for (const TransferItem& item : items) {
        const int row = rowOf(item.get());
        if (row < 0)
            continue;
        low = low < 0 ? row : std::min(low, row);
        high = std::max(high, row);
    }
    if (low >= 0)
        emit dataChanged(index(low), index(high));
}

void TransferListModel::refreshAll()
{
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
}
