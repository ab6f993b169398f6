/*
 * Puts a folder dialog's outline view into its scroll view and fills it lazily. open installs the
 * roots, a fresh controller, the manager lookup and the keep filter. When the controller needs a
 * folder's children, it calls loadChildren, which starts one CLXFolderListing and filters its
 * answer. Only the latest listing is held in m_listing, so resetting it (on open, dropListing or
 * destruction) discards any answer still due. The object is also the view's row source, handing
 * out cells from the CellMaker and alert-style row views.
 */
#include "ui/dialogs/CLXDialogFolderTree.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "ui/controls/CLXFolderTreeController.h"
#include "ui/controls/CLXFolderTreeModel.h"
#include "ui/controls/CLXOutlineView.h"
#include "ui/controls/CLXScrollView.h"
#include "ui/dialogs/CLXAlertTableRowView.h"
#include "ui/dialogs/CLXFolderListing.h"

CLXDialogFolderTree::CLXDialogFolderTree(CLXScrollView* scrollView, CellMaker cells, QObject* parent)
    : QObject(parent), m_cells(std::move(cells))
{
    // The view becomes the scroll view's document and is also registered as its listener.
    m_view = new CLXOutlineView;
    scrollView->setDocumentView(m_view);
    scrollView->setListener(m_view);
    m_model = new CLXFolderTreeModel(this);
    m_view->setModel(m_model);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setFocusPolicy(Qt::NoFocus);
}

CLXDialogFolderTree::~CLXDialogFolderTree()
{
    m_listing.reset();
}

void CLXDialogFolderTree::open(const QList<CLXDriveModelPtr>& roots, ManagerFor managerFor, KeepFolder keep)
{
    m_listing.reset();
    m_managerFor = std::move(managerFor);
    m_keep = std::move(keep);
    // The old controller is deleted before the new one replaces it, so one opening's loads don't
    // reach the next. Deleting a null pointer does nothing.
    delete m_controller.data();
    m_controller = new CLXFolderTreeController(
        m_view, m_model,
        [this](const CLXDriveModelPtr& folder, CLXFolderTreeController::ChildrenLoaded done) {
            loadChildren(folder, std::move(done));
        },
        this);
    m_view->setViewSource(this);
    m_model->setRoots(roots);
}

void CLXDialogFolderTree::dropListing()
{
    m_listing.reset();
}

bool CLXDialogFolderTree::isLoading() const
{
    return m_controller && m_controller->loadingModel();
}

void CLXDialogFolderTree::changeDriveState(const CLXDriveModelPtr& model, CLXOutlineCellView* cellView)
{
    if (m_controller)
        m_controller->changeDriveState(model, cellView);
}

void CLXDialogFolderTree::loadChildren(const CLXDriveModelPtr& folder,
                                       std::function<void(bool, const QList<CLXDriveModelPtr>&)> done)
{
    // self guards the callback: if the tree is gone when the listing answers, m_listing is left
    // alone but done still runs.
    QPointer<CLXDialogFolderTree> self(this);
    // keep is copied here, so a later open's filter does not apply to this listing's rows.
    const KeepFolder keep = m_keep;
    m_listing = CLXFolderListing::ask(m_managerFor ? m_managerFor(folder) : nullptr, folder->itemIDOrPath(),
                                      [self, folder, keep, done](bool ok, const CLXDriveModelList& rows) {
                                          if (self)
                                              self->m_listing.reset();
                                          if (!ok) {
                                              done(false, {});
                                              return;
                                          }
                                          // Folders only: a file is no destination.
                                          QList<CLXDriveModelPtr> kept;
                                          for (const auto& row : rows) {
                                              // Null rows, non-folders and rows the keep filter
                                              // rejects are dropped. With no filter, every folder
                                              // stays.
                                              if (row && row->fileTypeEnum() == FileTypeCode::Folder
                                                  && (!keep || keep(folder, row)))
                                                  kept << row;
                                          }
                                          done(true, kept);
                                      });
    // ask returns null when there is no manager, and the controller then hears a failure at once.
    if (!m_listing)
        done(false, {});
}

QWidget* CLXDialogFolderTree::viewForRow(QWidget*, const QModelIndex& index, QWidget* reusable)
{
    // Without a CellMaker, no cell is made and the row gets null.
    return m_cells ? m_cells(reusable, m_model->modelAt(index)) : nullptr;
}

std::unique_ptr<CLXTableRowView> CLXDialogFolderTree::rowViewForRow(QWidget*, const QModelIndex&)
{
    return std::make_unique<CLXAlertTableRowView>();
}
