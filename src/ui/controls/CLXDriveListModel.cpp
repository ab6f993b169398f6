/*
 * A flat table model of drive items that shows long lists in chunks. setRows and appendRows put
 * rows in m_pending; insertChunk moves the next m_chunk of them, from m_pendingStart on, into the
 * shown m_rows, and scheduleChunk queues the next chunk for a later event-loop turn until none
 * wait, when filled is emitted. m_generation tells a queued chunk whether the list was replaced
 * meanwhile. Removal, sorting and single inserts act on the shown rows, finishing or editing the
 * waiting ones as needed, and keep persistent indexes on their items.
 */
#include "ui/controls/CLXDriveListModel.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "core/LocalizedText.h"
#include "core/StringHelper.h"

#include <QHash>
#include <QTimer>

#include <algorithm>
#include <bit>
#include <limits>

namespace {

// A chunk should fit well inside one frame.
constexpr qint64 kChunkBudgetMs = 6;

} // namespace

CLXDriveListModel::CLXDriveListModel(QObject* parent) : QAbstractTableModel(parent) { }

CLXDriveListModel::~CLXDriveListModel() = default;

int CLXDriveListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CLXDriveListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

CLXDriveModelPtr CLXDriveListModel::modelAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : nullptr;
}

// A linear scan by pointer identity over shown rows only; a model still waiting gives -1.
int CLXDriveListModel::rowOf(const CLXDriveModel* model) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).get() == model)
            return static_cast<int>(i);
    }
    return -1;
}

QVariant CLXDriveListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CLXDriveModelPtr& m = m_rows.at(index.row());
    if (!m)
        return {};
    switch (role) {
    case ModelRole: return QVariant::fromValue(m);
    case ForbiddenRole: return m->isForbiddden();
    case IsFolderRole: return m->isFolder();
    case Qt::DecorationRole:
        if (index.column() == NameColumn && !m->iConimage().isNull())
            return m->iConimage();
        return {};
    case Qt::ToolTipRole:
    case Qt::DisplayRole:
        switch (index.column()) {
        // Tooltips show the cell's text; a blank display name falls back to the file name.
        case NameColumn: return m->displayName().isEmpty() ? m->fileName() : m->displayName();
        case SizeColumn:
            return m->isFolder() || m->fileSize() <= 0 ? QStringLiteral("--")
                                                       : StringHelper::getFileSizeString(m->fileSize(), 2).trimmed();
        case DateColumn: return m->lastModifiedDateString();
        case ExtensionColumn: return m->extension();
        default: return {};
        }
    default: return {};
    }
}

QVariant CLXDriveListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Section 0 reads the key List_Header_Name_1, so keys run from 1 to ColumnCount.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Name, size, modification date, type.
    return LocalizedText(QStringLiteral("List_Header_Name_%1").arg(section + 1));
}

Qt::ItemFlags CLXDriveListModel::flags(const QModelIndex& index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    const CLXDriveModelPtr& m = m_rows.at(index.row());
    // A forbidden item stays enabled but can be neither selected nor dragged; a null model gets
    // the full flags.
    if (m && m->isForbiddden())
        return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

bool CLXDriveListModel::removeRows(int row, int count, const QModelIndex& parent)
{
    // Only shown rows can be removed here; a range reaching past them fails, so waiting rows are
    // out of reach.
    if (parent.isValid() || row < 0 || count <= 0 || row + count > m_rows.size())
        return false;
    beginRemoveRows({}, row, row + count - 1);
    m_rows.remove(row, count);
    endRemoveRows();
    return true;
}

void CLXDriveListModel::setRows(const QList<CLXDriveModelPtr>& rows)
{
    // Bumping the generation makes a chunk already queued for the old list stand aside.
    ++m_generation;
    m_pending = rows;
    m_pendingStart = 0;
    m_chunk = firstChunk;
    // The first chunk is shown within the reset, so a short list appears whole at once; m_pending
    // keeps the whole list and m_pendingStart marks the first row not shown.
    const qsizetype first = std::min<qsizetype>(rows.size(), firstChunk);
    beginResetModel();
    m_rows = rows.mid(0, first);
    endResetModel();
    m_pendingStart = first;
    if (isFilling())
        scheduleChunk();
    else
        emit filled();
}

void CLXDriveListModel::appendRows(const QList<CLXDriveModelPtr>& rows)
{
    if (rows.isEmpty())
        return;
    if (isFilling()) {
        m_pending.append(rows);
        return;
    }
    // Otherwise a new fill starts at the first chunk size, and insertChunk shows that chunk at
    // once.
    m_pending = rows;
    m_pendingStart = 0;
    m_chunk = firstChunk;
    insertChunk();
}

void CLXDriveListModel::insertModel(int row, const CLXDriveModelPtr& model)
{
    // Rows still waiting come after every row shown; finish them first so the row
    // lands where the caller means.
    if (isFilling() && row > m_rows.size())
        finishFilling();
    // Rows past the end go last and negative rows first; with 50 rows shown and more waiting, row
    // 80 first finishes the fill, then lands at 80 if that many rows exist.
    row = std::clamp(row, 0, static_cast<int>(m_rows.size()));
    beginInsertRows({}, row, row);
    m_rows.insert(row, model);
    endInsertRows();
}

CLXDriveListModel::ModelSet::ModelSet(const QSet<const CLXDriveModel*>& items)
{
    // The table is a power of two, at least 16 and at least four times the item count, so at most
    // a quarter full: 10 items give 16, 32, then 64 slots, mask 63 and shift 58.
    size_t size = 16;
    while (size < size_t(items.size()) * 4)
        size *= 2;
    m_slots.assign(size, nullptr);
    m_mask = size - 1;
    m_shift = 64 - std::countr_zero(size);
    for (const CLXDriveModel* item : items) {
        // Null items and repeats are skipped; a taken slot sends the item to the next one,
        // wrapping by the mask.
        if (!item || contains(item))
            continue;
        size_t at = slotOf(item);
        while (m_slots[at])
            at = (at + 1) & m_mask;
        m_slots[at] = item;
        ++m_count;
    }
}

int CLXDriveListModel::removeModels(const ModelSet& gone)
{
    if (gone.isEmpty())
        return 0;
    auto leaves = [&gone](const CLXDriveModelPtr& m) { return gone.contains(m.get()); };
    int removed = 0;
    if (isFilling()) {
        // Only rows from m_pendingStart on are filtered here, keeping their order; earlier ones
        // are already in m_rows and handled below.
        const auto end = std::remove_if(m_pending.begin() + m_pendingStart, m_pending.end(), leaves);
        removed += static_cast<int>(m_pending.end() - end);
        m_pending.erase(end, m_pending.end());
    }
    // Each shown row's new place (-1: it leaves), and the runs of leaving rows.
    QList<int> newRow(m_rows.size(), -1);
    QList<std::pair<int, int>> runs;
    int kept = 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (!leaves(m_rows.at(i))) {
            newRow[i] = kept++;
        } else if (!runs.isEmpty() && runs.last().second == i - 1) {
            runs.last().second = i;
        } else {
            runs.append({i, i});
        }
    }
    if (runs.isEmpty())
        return removed;
    removed += static_cast<int>(m_rows.size()) - kept;
    if (runs.size() <= fewRemovalRuns) {
        // Runs go from the last back, so earlier runs keep their row numbers.
        for (auto run = runs.crbegin(); run != runs.crend(); ++run) {
            beginRemoveRows({}, run->first, run->second);
            m_rows.remove(run->first, run->second - run->first + 1);
            endRemoveRows();
        }
        return removed;
    }
    // Many scattered rows: one pass, the persistent indexes moved to their rows' new
    // places (those of rows taken out become invalid).
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& old : before) {
        // An index off the old rows, or on a leaving row, maps to an invalid index.
        const int row = old.row() >= 0 && old.row() < newRow.size() ? newRow.at(old.row()) : -1;
        after << (row >= 0 ? createIndex(row, old.column()) : QModelIndex());
    }
    qsizetype to = 0;
    // Kept rows move down in order, so their positions match newRow.
    for (qsizetype from = 0; from < m_rows.size(); ++from) {
        if (newRow.at(from) >= 0) {
            if (to != from)
                m_rows[to] = std::move(m_rows[from]);
            ++to;
        }
    }
    m_rows.resize(to);
    changePersistentIndexList(before, after);
    emit layoutChanged();
    return removed;
}

void CLXDriveListModel::finishFilling()
{
    if (!isFilling())
        return;
    // An unbounded chunk makes insertChunk take every waiting row in one insert and emit filled; a
    // chunk still queued then finds none left.
    m_chunk = std::numeric_limits<int>::max();
    insertChunk();
}

void CLXDriveListModel::sortRows(const std::function<bool(const CLXDriveModelPtr&, const CLXDriveModelPtr&)>& less)
{
    // Waiting rows are shown first so the sort covers the whole list.
    finishFilling();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QList<const CLXDriveModel*> owners;
    owners.reserve(before.size());
    // Owners are read before the rows move; value() gives null for an index off the rows.
    for (const QModelIndex& index : before)
        owners << m_rows.value(index.row()).get();
    // stable_sort keeps items that compare equal in their previous order.
    std::stable_sort(m_rows.begin(), m_rows.end(), less);
    QHash<const CLXDriveModel*, int> rowOfModel;
    rowOfModel.reserve(m_rows.size());
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        rowOfModel.insert(m_rows.at(i).get(), static_cast<int>(i));
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const int row = rowOfModel.value(owners.at(i), -1);
        after << (row >= 0 ? index(row, before.at(i).column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CLXDriveListModel::rowsChanged(int first, int last)
{
    // The range is clamped to the shown rows: (-3, 1000) on 10 rows signals rows 0 to 9 in every
    // column; with no rows nothing is sent.
    first = std::max(first, 0);
    last = std::min(last, static_cast<int>(m_rows.size()) - 1);
    if (first > last)
        return;
    emit dataChanged(index(first, 0), index(last, ColumnCount - 1));
}

void CLXDriveListModel::scheduleChunk()
{
    // At most one chunk is queued at a time; with this as the timer's context, the call is dropped
    // if the model is destroyed.
    if (m_chunkQueued)
        return;
    m_chunkQueued = true;
    const quint64 generation = m_generation;
    QTimer::singleShot(0, this, [this, generation] {
        m_chunkQueued = false;
        // A stale timer does not insert; since setRows could not queue while it was pending, it
        // queues a fresh one for the new list when rows wait.
        if (generation == m_generation)
            insertChunk();
        else if (isFilling())
            scheduleChunk();
    });
}

void CLXDriveListModel::insertChunk()
{
    const qsizetype left = m_pending.size() - m_pendingStart;
    if (left <= 0)
        return;
    // The time measured includes endInsertRows, so the views' own reaction to the new rows counts
    // toward the budget.
    const qsizetype count = std::min<qsizetype>(left, m_chunk);
    QElapsedTimer took;
    took.start();
    const int first = static_cast<int>(m_rows.size());
    beginInsertRows({}, first, first + static_cast<int>(count) - 1);
    m_rows.append(m_pending.mid(m_pendingStart, count));
    endInsertRows();
    m_pendingStart += count;
    // Grow the chunk while inserting stays well inside a frame, shrink it when not.
    const qint64 ms = took.elapsed();
    // With the 6 ms budget, under 3 ms doubles the chunk up to largestChunk, over 6 ms halves it
    // down to no less than firstChunk, and in between it stays.
    if (ms < kChunkBudgetMs / 2)
        m_chunk = static_cast<int>(std::min<qint64>(qint64(m_chunk) * 2, largestChunk));
    else if (ms > kChunkBudgetMs)
        m_chunk = std::max(firstChunk, m_chunk / 2);
    if (isFilling()) {
        scheduleChunk();
    } else {
        // Once all rows are shown the queue is emptied before filled is emitted.
        m_pending.clear();
        m_pendingStart = 0;
        emit filled();
    }
}
