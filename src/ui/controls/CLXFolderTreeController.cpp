/*
 * Answers clicks on a folder tree's triangles and hands the tree view its cell widgets. A click
 * reads the folder's showType. An open folder closes. A collapsed folder whose children are loaded
 * opens. Any other collapsed folder becomes the one loading, and the loader is called once for it.
 * When the loader answers, childrenLoaded records the outcome on the folder and puts its children
 * into the CLXFolderTreeModel in parts. After each change of state, showState repaints the
 * folder's row.
 */
#include "ui/controls/CLXFolderTreeController.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "ui/controls/CLXFolderTreeModel.h"
#include "ui/controls/CLXOutlineTriangleView.h"
#include "ui/controls/CLXOutlineView.h"

// A view without this model is given it. The view then asks this controller for its row cells.
CLXFolderTreeController::CLXFolderTreeController(CLXOutlineView* view, CLXFolderTreeModel* model, ChildLoader loader,
                                                 QObject* parent)
    : QObject(parent), m_view(view), m_model(model), m_loader(std::move(loader))
{
    if (view) {
        if (view->model() != model)
            view->setModel(model);
        view->setViewSource(this);
    }
}

CLXFolderTreeController::~CLXFolderTreeController() = default;

// A reusable widget that is not a CLXOutlineCellView is not used, and a new cell is made instead.
// Each cell gets this controller as its delegate and shows the row's shared model, or null when
// there is no model.
QWidget* CLXFolderTreeController::viewForRow(QWidget*, const QModelIndex& index, QWidget* reusable)
{
    auto* cell = qobject_cast<CLXOutlineCellView*>(reusable);
    if (!cell)
        cell = new CLXOutlineCellView;
    cell->setDelegate(this);
    cell->setModel(m_model ? m_model->modelAt(index) : nullptr);
    return cell;
}

// The cell that was clicked is updated at once, but only if it still shows this folder. The cell
// may have been reused for another row in the meantime.
void CLXFolderTreeController::showState(const CLXDriveModelPtr& model, CLXOutlineCellView* cellView)
{
    if (cellView && cellView->model() == model)
        cellView->triangleView()->setShowType(model->showType());
    // Whatever cell shows the folder now follows it too.
    if (m_model)
        m_model->modelChanged(model.get());
}

void CLXFolderTreeController::changeDriveState(const CLXDriveModelPtr& model, CLXOutlineCellView* cellView)
{
    // While any folder is loading, clicks on every row are ignored. This keeps at most one load
    // running.
    if (!model || !m_model || !m_view || m_loading)
        return;
    const QModelIndex index = m_model->indexOf(model.get());
    if (!index.isValid())
        return;
    switch (model->showType()) {
    case CLXOutlineTriangleView::Expanded:
        m_view->collapse(index);
        model->setShowType(CLXOutlineTriangleView::Collapsed);
        break;
    case CLXOutlineTriangleView::Collapsed:
        if (model->hasLoadchid()) {
            m_view->expand(index);
            model->setShowType(CLXOutlineTriangleView::Expanded);
            break;
        }
        // m_loading is set before the loader is called. A loader that answers at once therefore
        // still finds this folder loading.
        model->setShowType(CLXOutlineTriangleView::Loading);
        m_loading = model;
        showState(model, cellView);
        // With no loader, the load counts as failed. The folder shows open and empty.
        if (!m_loader) {
            childrenLoaded(model, false, {});
            return;
        }
        {
            // Each load gets a new number. An answer that arrives late for an earlier load, or
            // after this controller is gone, fails the check and is dropped.
            const quint64 number = ++m_loadNumber;
            QPointer<CLXFolderTreeController> self(this);
            m_loader(model, [self, model, number](bool ok, const QList<CLXDriveModelPtr>& children) {
                if (self && self->m_loadNumber == number && self->m_loading == model)
                    self->childrenLoaded(model, ok, children);
            });
        }
        return;
    default:
        // Loading rows ignore clicks; rows without children have nothing to open.
        return;
    }
    showState(model, cellView);
}

void CLXFolderTreeController::childrenLoaded(const CLXDriveModelPtr& folder, bool ok,
                                             const QList<CLXDriveModelPtr>& children)
{
    // m_loading is cleared first, so clicks work again even if the view or model is gone.
    m_loading = nullptr;
    if (!m_model || !m_view)
        return;
    const QModelIndex index = m_model->indexOf(folder.get());
    if (!ok) {
        // After a failed load the folder shows open with hasLoadchid false. The next click closes
        // it, and the click after that loads again.
        folder->setHasLoadchid(false);
        folder->setShowType(CLXOutlineTriangleView::Expanded);
        if (index.isValid())
            showState(folder, nullptr);
        return;
    }
    // Children the folder held before this load are taken out of the tree. The new listing then
    // replaces them instead of being appended after them.
    folder->setHasLoadchid(true);
    if (index.isValid() && !folder->children().isEmpty())
        m_model->setChildren(index, {});
    // A large folder goes in by parts; it opens with the first and counts as listed from then on.
    QPointer<CLXFolderTreeController> self(this);
    m_model->appendChildrenInParts(
        folder, children, {},
        [self, folder](bool first, bool done) {
            // Only the first and the last part matter here. The folder's state changes once it has
            // rows, and again when the listing ends.
            if (!self || !self->m_model || !self->m_view || !(first || done))
                return;
            const bool empty = folder->children().isEmpty();
            // If the first part added no rows (every row was null or already in the tree), the
            // decision waits for the last part. Only then does an empty folder get NoChildren,
            // which shows no triangle.
            if (empty && !done)
                return;
            folder->setShowType(empty ? CLXOutlineTriangleView::NoChildren : CLXOutlineTriangleView::Expanded);
            const QModelIndex at = self->m_model->indexOf(folder.get());
            if (!at.isValid())
                return;
            if (!empty)
                self->m_view->expand(at);
            self->showState(folder, nullptr);
        },
        [self] { return bool(self); });
}
