#pragma once
// The rows of a file list: one shared CLXDriveModel per row, the same objects the
// page, the grid and the transfers hold. A large set of rows arrives in chunks,
// one per turn of the event loop, so a folder of 100,000 entries shows its first
// rows at once and the window keeps answering while the rest comes in. The model
// never loads anything: thumbnails are the page's, asked for the rows on screen.

#include "ui/controls/CLXTableViewListener.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QList>
#include <QSet>

#include <functional>
#include <vector>
#include <memory>

class CLXDriveModel;
using CLXDriveModelPtr = std::shared_ptr<CLXDriveModel>;
Q_DECLARE_METATYPE(CLXDriveModelPtr)

class CLXDriveListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, SizeColumn, DateColumn, ExtensionColumn, ColumnCount };
    enum Role {
        ModelRole = Qt::UserRole + 1, // the row's CLXDriveModelPtr
        ForbiddenRole,                // the row's isForbiddden
        IsFolderRole,
    };

    explicit CLXDriveListModel(QObject* parent = nullptr);
    ~CLXDriveListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

    // Replaces every row: the first chunk at once, the rest on later turns.
    void setRows(const QList<CLXDriveModelPtr>& rows);
    // Adds rows after the last, in chunks like setRows.
    void appendRows(const QList<CLXDriveModelPtr>& rows);
    void insertModel(int row, const CLXDriveModelPtr& model);
    // A few items asked about once for each row of a long list: an open-addressed
    // table of their addresses, far quicker per question than a QSet.
    class ModelSet {
    public:
        explicit ModelSet(const QSet<const CLXDriveModel*>& items);
        bool isEmpty() const { return m_count == 0; }
        bool contains(const CLXDriveModel* item) const
        {
            if (!item || m_count == 0)
                return false;
            for (size_t at = slotOf(item);; at = (at + 1) & m_mask) {
                if (m_slots[at] == item)
                    return true;
                if (!m_slots[at])
                    return false;
            }
        }

    private:
        size_t slotOf(const CLXDriveModel* item) const
        {
            return size_t((quintptr(item) >> 4) * quintptr(0x9E3779B97F4A7C15ull)) >> m_shift & m_mask;
        }
        std::vector<const CLXDriveModel*> m_slots;
        size_t m_mask = 0;
        int m_shift = 0;
        qsizetype m_count = 0;
    };
    // Takes out every row (waiting ones too) holding one of gone, in one pass: a few
    // runs of rows as row removals, many as one layout change. Either way selections
    // and other persistent indexes stay on their rows. Returns the rows taken out.
    int removeModels(const ModelSet& gone);
    // Runs of rows past which one layout change is cheaper than row removals.
    static constexpr int fewRemovalRuns = 8;
    // Inserts every row still waiting, now.
    void finishFilling();
    // Rows given but not inserted yet.
    int pendingCount() const { return static_cast<int>(m_pending.size() - m_pendingStart); }
    bool isFilling() const { return pendingCount() > 0; }

    // The rows shown so far, in row order.
    const QList<CLXDriveModelPtr>& models() const { return m_rows; }
    CLXDriveModelPtr modelAt(int row) const;
    int rowOf(const CLXDriveModel* model) const;
    // Puts every row (those still waiting too) in the order of less, keeping
    // selections and other persistent indexes on their rows.
    void sortRows(const std::function<bool(const CLXDriveModelPtr&, const CLXDriveModelPtr&)>& less);
    // The page changed what a row shows (a thumbnail arrived, a name changed).
    void rowsChanged(int first, int last);

    // Most rows one chunk inserts (the first chunk is smaller, so it shows fast).
    static constexpr int firstChunk = 512;
    static constexpr int largestChunk = 16384;

signals:
    // Every given row is in.
    void filled();

private:
    void insertChunk();
    void scheduleChunk();

    QList<CLXDriveModelPtr> m_rows;
    QList<CLXDriveModelPtr> m_pending;
    qsizetype m_pendingStart = 0;
    int m_chunk = firstChunk;
    bool m_chunkQueued = false;
    quint64 m_generation = 0;
};
