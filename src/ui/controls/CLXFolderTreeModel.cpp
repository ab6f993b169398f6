/*
 * Keeps a tree of shared CLXDriveModel rows. Each folder's rows are that model's own children
 * list, and the roots are held here. m_parents maps every model in the tree to the folder it lies
 * in, with null for a root. Each QModelIndex stores that parent folder as its internal pointer, so
 * rowModel and indexOf both go through this map, and m_rowHints saves searching long sibling
 * lists. setRoots, setChildren and appendChildren keep the map in step with the children lists.
 * appendChildrenInParts feeds a long listing through appendChildren across turns of the event
 * loop.
 */
#include "ui/controls/CLXFolderTreeModel.h"

#include "CloudAPI/model/CLXDriveModel.h"

#include <QPointer>
#include <QElapsedTimer>
#include <QTimer>

CLXFolderTreeModel::CLXFolderTreeModel(QObject* parent) : QAbstractItemModel(parent) { }

CLXFolderTreeModel::~CLXFolderTreeModel() = default;

const QList<CLXDriveModelPtr>& CLXFolderTreeModel::siblingsOf(const CLXDriveModel* parent) const
{
    // A null parent means the root list. Otherwise the folder's children list is returned;
    // const_cast lets this const helper call children() on a const model.
    return parent ? const_cast<CLXDriveModel*>(parent)->children() : m_roots;
}

QModelIndex CLXFolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (parent.isValid() && parent.column() != 0)
        return {};
    CLXDriveModel* folder = nullptr;
    if (parent.isValid() && !(folder = rowModel(parent)))
        return {};
    if (row >= siblingsOf(folder).size())
        return {};
    // The internal pointer is the parent folder, not the row's own model. All rows of one folder
    // share it.
    return createIndex(row, column, folder);
}

QModelIndex CLXFolderTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || !child.internalPointer())
        return {};
    // The child's internal pointer is its folder, so the parent index is simply that folder's own
    // row.
    return indexOf(static_cast<CLXDriveModel*>(child.internalPointer()));
}

QModelIndex CLXFolderTreeModel::indexOf(const CLXDriveModel* model) const
{
    if (!model)
        return {};
    const auto parent = m_parents.constFind(model);
    if (parent == m_parents.cend())
        return {};
    const auto& siblings = siblingsOf(parent.value());
    // Where the row was last found: large folders are not searched again row by row.
    const qsizetype hint = m_rowHints.value(model, -1);
    // The hint is used only if that slot still holds the model. If rows have moved, the search
    // falls back to a linear scan and stores the new row.
    if (hint >= 0 && hint < siblings.size() && siblings.at(hint).get() == model)
        return createIndex(static_cast<int>(hint), 0, parent.value());
    for (qsizetype i = 0; i < siblings.size(); ++i) {
        if (siblings.at(i).get() == model) {
            m_rowHints.insert(model, i);
            return createIndex(static_cast<int>(i), 0, parent.value());
        }
    }
    return {};
}

CLXDriveModel* CLXFolderTreeModel::rowModel(const QModelIndex& index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::DoNotUseParent))
        return nullptr;
    // An index names its row by the folder it lies in (null for the roots). The
    // folder is looked up before it is read: an index kept past the folder's removal
    // names nothing. A folder's rows are laid out one after another, so the lookup
    // is the same one for all of them.
    auto* folder = static_cast<CLXDriveModel*>(index.internalPointer());
    // For root rows the folder is null, which is never a key in m_parents. That is why only
    // non-null folders are looked up.
    if (folder && !m_parents.contains(folder))
        return nullptr;
    const auto& siblings = siblingsOf(folder);
    return index.row() < siblings.size() ? siblings.at(index.row()).get() : nullptr;
}

int CLXFolderTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    if (!parent.isValid())
        return static_cast<int>(m_roots.size());
    const CLXDriveModel* folder = rowModel(parent);
    // A folder reports only the children loaded so far. An unloaded folder therefore has no rows,
    // and hasChildren below is false for it.
    return folder ? static_cast<int>(siblingsOf(folder).size()) : 0;
}

int CLXFolderTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool CLXFolderTreeModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

CLXDriveModelPtr CLXFolderTreeModel::modelAt(const QModelIndex& index) const
{
    const CLXDriveModel* row = rowModel(index);
    if (!row)
        return nullptr;
    // rowModel has already checked the folder and the row range, so at() here cannot go out of
    // bounds.
    return siblingsOf(static_cast<CLXDriveModel*>(index.internalPointer())).at(index.row());
}

QVariant CLXFolderTreeModel::data(const QModelIndex& index, int role) const
{
    const CLXDriveModelPtr m = modelAt(index);
    if (!m)
        return {};
    switch (role) {
    case Qt::DisplayRole: return m->fileName();
    // A null icon returns an empty QVariant, so the view draws no decoration for that row.
    case Qt::DecorationRole: return m->iConimage().isNull() ? QVariant() : QVariant(m->iConimage());
    case CLXDriveListModel::ModelRole: return QVariant::fromValue(m);
    case CLXDriveListModel::ForbiddenRole: return m->isForbiddden();
    case CLXDriveListModel::IsFolderRole: return m->isFolder();
    default: return {};
    }
}

Qt::ItemFlags CLXFolderTreeModel::flags(const QModelIndex& index) const
{
    const CLXDriveModel* m = rowModel(index);
    if (!m)
        return Qt::NoItemFlags;
    // A forbidden row stays enabled but cannot be selected.
    if (m->isForbiddden())
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// Works depth first, so a folder's whole subtree leaves both maps. Old indexes into that subtree
// then resolve to nothing. The children lists themselves are not changed here.
void CLXFolderTreeModel::forget(const CLXDriveModelPtr& model)
{
    if (!model)
        return;
    for (const auto& child : model->children())
        forget(child);
    m_parents.remove(model.get());
    m_rowHints.remove(model.get());
}

void CLXFolderTreeModel::adopt(CLXDriveModel* folder)
{
    // A model appears once in a tree, so a folder can never hold itself.
    auto& children = folder->children();
    // Null children, and children already somewhere in the tree, are dropped from the folder's own
    // list before they are recorded. This also rules out cycles through ancestors.
    children.removeIf([&](const CLXDriveModelPtr& c) { return !c || m_parents.contains(c.get()); });
    for (const auto& child : children) {
        m_parents.insert(child.get(), folder);
        adopt(child.get());
    }
}

void CLXFolderTreeModel::setRoots(const QList<CLXDriveModelPtr>& roots)
{
    beginResetModel();
    m_parents.clear();
    m_rowHints.clear();
    m_roots.clear();
    for (const auto& root : roots) {
        // A model appears once in a tree.
        if (root && !m_parents.contains(root.get())) {
            // A duplicate root keeps only its first occurrence.
            m_roots << root;
            m_parents.insert(root.get(), nullptr);
        }
    }
    // Children the roots already hold are part of the tree.
    for (const auto& root : m_roots)
        adopt(root.get());
    endResetModel();
}

void CLXFolderTreeModel::setChildren(const QModelIndex& parent, const QList<CLXDriveModelPtr>& children)
{
    const CLXDriveModelPtr folder = modelAt(parent);
    if (!folder)
        return;
    auto& current = folder->children();
    // Rows are removed inside begin/endRemoveRows, and each removed subtree is forgotten. The new
    // children are then inserted as a separate step.
    if (!current.isEmpty()) {
        beginRemoveRows(parent, 0, static_cast<int>(current.size()) - 1);
        for (const auto& child : current)
            forget(child);
        current.clear();
        endRemoveRows();
    }
    appendChildren(parent, children);
}

void CLXFolderTreeModel::appendChildren(const QModelIndex& parent, const QList<CLXDriveModelPtr>& children)
{
    const CLXDriveModelPtr folder = modelAt(parent);
    if (!folder)
        return;
    auto& current = folder->children();
    QList<CLXDriveModelPtr> fresh;
    QSet<const CLXDriveModel*> taken;
    for (const auto& child : children) {
        // A new child is taken only if it is non-null, is not the folder itself, is not already in
        // the tree, and is not repeated in this list. For example, the list [a, null, a, b] adds a
        // and b.
        if (child && child != folder && !m_parents.contains(child.get()) && !taken.contains(child.get())) {
            taken.insert(child.get());
            fresh << child;
        }
    }
    if (fresh.isEmpty())
        return;
    const qsizetype first = current.size();
    beginInsertRows(parent, static_cast<int>(first), static_cast<int>(first + fresh.size() - 1));
    for (qsizetype i = 0; i < fresh.size(); ++i) {
        m_parents.insert(fresh.at(i).get(), folder.get());
        // New rows start with exact hints. For example, a folder with 3 rows that gets 2 more
        // records them at rows 3 and 4.
        m_rowHints.insert(fresh.at(i).get(), first + i);
    }
    current << fresh;
    // Each new child's existing children are adopted after it is recorded. Grandchildren already
    // in the tree are pruned from its list.
    for (const auto& child : fresh)
        adopt(child.get());
    endInsertRows();
}

void CLXFolderTreeModel::appendChildrenInParts(const CLXDriveModelPtr& folder, const QList<CLXDriveModelPtr>& rows,
                                               RowFilter filter, PartDone partDone, std::function<bool()> wanted)
{
    // All parts share this state. offset is the next listed row to look at.
    struct Parts {
        std::weak_ptr<CLXDriveModel> folder;
        QList<CLXDriveModelPtr> rows;
        qsizetype offset = 0;
        RowFilter filter;
        PartDone partDone;
        std::function<bool()> wanted;
    };
    auto parts = std::make_shared<Parts>();
    parts->folder = folder;
    parts->rows = rows;
    parts->filter = std::move(filter);
    parts->partDone = std::move(partDone);
    parts->wanted = std::move(wanted);
    // Each part is held by the timer that runs it, never by itself.
    auto step = std::make_shared<std::function<void()>>();
    QPointer<CLXFolderTreeModel> self(this);
    *step = [self, parts, next = std::weak_ptr<std::function<void()>>(step)] {
        const auto f = parts->folder.lock();
        // The run stops if the model is destroyed, if the folder model has no other owner left, or
        // if wanted returns false. In each case no further part is scheduled.
        if (!self || !f || (parts->wanted && !parts->wanted()))
            return;
        const bool first = parts->offset == 0;
        // For example, 5000 quick rows go in as 0–2000, 2000–4000 and 4000–5000. partDone is
        // called as (true, false), (false, false), (false, true).
        const qsizetype end = std::min<qsizetype>(parts->rows.size(), parts->offset + kRowsPerPart);
        QList<CLXDriveModelPtr> kept;
        kept.reserve(end - parts->offset);
        // A part ends at its row count or its time, whichever comes first: a costly
        // filter makes smaller parts.
        QElapsedTimer clock;
        clock.start();
        for (qsizetype n = 0; parts->offset < end; ++parts->offset, ++n) {
            // The clock is read only once every 64 rows. A slow filter therefore ends a part after
            // roughly 10 ms, with offset left on the first row not yet looked at.
            if (n % 64 == 63 && clock.elapsed() >= kPartBudgetMs)
                break;
            const CLXDriveModelPtr& listed = parts->rows.at(parts->offset);
            if (!listed)
                continue;
            if (CLXDriveModelPtr row = parts->filter ? parts->filter(listed) : listed)
                kept << std::move(row);
        }
        const QModelIndex index = self->indexOf(f.get());
        // A folder in the tree gets its rows with row insertion signals. A folder out of the tree
        // just has them added to its children list.
        if (index.isValid())
            self->appendChildren(index, kept);
        else
            f->children() << kept;
        const bool done = parts->offset >= parts->rows.size();
        if (done)
            parts->rows.clear();
        if (parts->partDone)
            parts->partDone(first, done);
        // partDone may have destroyed this model, so self is checked again before the next part is
        // queued. The timer is tied to self, so it is dropped if the model goes first.
        if (done || !self)
            return;
        QTimer::singleShot(0, self, [again = next.lock()] {
            if (again)
                (*again)();
        });
    };
    (*step)();
}

void CLXFolderTreeModel::modelChanged(const CLXDriveModel* model)
{
    const QModelIndex index = indexOf(model);
    if (index.isValid())
        emit dataChanged(index, index);
}
