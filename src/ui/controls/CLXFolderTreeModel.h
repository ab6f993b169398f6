#pragma once
// The folders of one cloud as a tree: each row is a shared CLXDriveModel, its
// children the ones loaded so far (the model's own children list). Children are
// added only when the dialog has loaded them; a folder row's showType is the
// state its triangle shows.

#include "ui/controls/CLXDriveListModel.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QSet>

class CLXFolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit CLXFolderTreeModel(QObject* parent = nullptr);
    ~CLXFolderTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void setRoots(const QList<CLXDriveModelPtr>& roots);
    const QList<CLXDriveModelPtr>& roots() const { return m_roots; }
    // Replaces the children of a folder row (also in the folder model).
    void setChildren(const QModelIndex& parent, const QList<CLXDriveModelPtr>& children);

    // Adds children after the ones a folder row has (a large listing in parts).
    void appendChildren(const QModelIndex& parent, const QList<CLXDriveModelPtr>& children);

    CLXDriveModelPtr modelAt(const QModelIndex& index) const;
    // The row of a folder model in the tree, or an invalid index.
    QModelIndex indexOf(const CLXDriveModel* model) const;
    // The row's model changed what it shows (its state, its name).
    void modelChanged(const CLXDriveModel* model);

private:
    const QList<CLXDriveModelPtr>& siblingsOf(const CLXDriveModel* parent) const;
    void forget(const CLXDriveModelPtr& model);
    void adopt(CLXDriveModel* folder);

    QList<CLXDriveModelPtr> m_roots;
    // Every model in the tree and the folder it lies in (null for a root).
    QHash<const CLXDriveModel*, CLXDriveModel*> m_parents;
    // The row each model was last seen at among its siblings (checked before use).
    mutable QHash<const CLXDriveModel*, qsizetype> m_rowHints;
};
