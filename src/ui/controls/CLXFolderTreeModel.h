#pragma once
// The folders of one cloud as a tree: each row is a shared CLXDriveModel, its
// children the ones loaded so far (the model's own children list). Children are
// added only when the dialog has loaded them; a folder row's showType is the
// state its triangle shows.

#include "ui/controls/CLXDriveListModel.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QSet>

#include <functional>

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

    // Rows of a listing put under a folder in one turn of the event loop: at most
    // so many, and no more once the part has taken so long.
    static constexpr qsizetype kRowsPerPart = 2000;
    static constexpr qint64 kPartBudgetMs = 10;
    // The row shown for a listed one, or null to leave it out.
    using RowFilter = std::function<CLXDriveModelPtr(const CLXDriveModelPtr& listed)>;
    // After each part: first and last part of the listing (both for a small one).
    using PartDone = std::function<void(bool first, bool done)>;
    // Puts a listing after a folder's children a part at a time: the first part at
    // once, each further one on a later turn of the event loop, so a large folder
    // keeps the window answering. Each row passes the filter as its part goes in. A
    // folder out of the tree (a root taken away for now) takes its rows all the
    // same. The parts stop when the folder goes or wanted (if given) says no.
    void appendChildrenInParts(const CLXDriveModelPtr& folder, const QList<CLXDriveModelPtr>& rows,
                               RowFilter filter, PartDone partDone, std::function<bool()> wanted = {});

    CLXDriveModelPtr modelAt(const QModelIndex& index) const;
    // The row of a folder model in the tree, or an invalid index.
    QModelIndex indexOf(const CLXDriveModel* model) const;
    // The row's model changed what it shows (its state, its name).
    void modelChanged(const CLXDriveModel* model);

private:
    const QList<CLXDriveModelPtr>& siblingsOf(const CLXDriveModel* parent) const;
    CLXDriveModel* rowModel(const QModelIndex& index) const;
    void forget(const CLXDriveModelPtr& model);
    void adopt(CLXDriveModel* folder);

    QList<CLXDriveModelPtr> m_roots;
    // Every model in the tree and the folder it lies in (null for a root).
    QHash<const CLXDriveModel*, CLXDriveModel*> m_parents;
    // The row each model was last seen at among its siblings (checked before use).
    mutable QHash<const CLXDriveModel*, qsizetype> m_rowHints;
};
