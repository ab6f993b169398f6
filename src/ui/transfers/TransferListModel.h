#pragma once
// The rows of one transfer list (uploads, downloads or finished), read from the
// TransferCenter: rows come and go as the center inserts and removes items, and the
// changes it gathers become one dataChanged over the rows they touch.

#include "ui/controls/CLXDriveListModel.h"
#include "ui/transfers/TransferCenter.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>

class TransferListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        ItemRole = Qt::UserRole + 1, // the row's TransferItem
        StateRole,                   // its TransferState as a number
        ProgressRole,                // percent, of the item or of its folder
        ProgressTextRole,
    };

    TransferListModel(TransferCenter* center, TransferListKind kind, QObject* parent = nullptr);

    TransferListKind kind() const { return m_kind; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    TransferItem itemAt(int row) const;
    int rowOf(const CLXDriveModel* item) const;
    // Every row shows its item afresh (after a change of language).
    void refreshAll();

private:
    void inserted(TransferListKind kind, int first, const TransferItems& items);
    void removed(TransferListKind kind, int first, int count);
    void changed(const TransferItems& items);

    QPointer<TransferCenter> m_center;
    TransferListKind m_kind;
    TransferItems m_rows;
    // Row of each item, rebuilt after the rows moved.
    mutable QHash<const CLXDriveModel*, int> m_rowOf;
    mutable bool m_rowOfValid = false;
};


