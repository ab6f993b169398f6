#pragma once
// What the folder dialogs' trees share: an outline of dialog rows laid into the
// dialog's scroll view over a folder model, the controller that opens folders, and
// the one listing the tree waits for. A folder is listed through the manager the
// dialog names for it; only folders the dialog keeps go in (a large folder by
// parts). Each opening starts afresh; dropping the listing (a new opening, an
// answer) drops its answer.

#include "hub/CLXBaseManager.h"
#include "ui/controls/CLXTableViewListener.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class CLXFolderListing;
class CLXFolderTreeController;
class CLXFolderTreeModel;
class CLXOutlineCellView;
class CLXOutlineView;
class CLXScrollView;

class CLXDialogFolderTree : public QObject, public CLXTableViewSource {
    Q_OBJECT
public:
    // The cell of a row: reusable when given, set to the model.
    using CellMaker = std::function<QWidget*(QWidget* reusable, const CLXDriveModelPtr& model)>;
    // The manager that lists a folder (null: the listing fails).
    using ManagerFor = std::function<std::shared_ptr<CLXBaseManager>(const CLXDriveModelPtr& folder)>;
    // Whether a listed folder shows under the folder listed.
    using KeepFolder = std::function<bool(const CLXDriveModelPtr& folder, const CLXDriveModelPtr& listed)>;

    CLXDialogFolderTree(CLXScrollView* scrollView, CellMaker cells, QObject* parent);
    ~CLXDialogFolderTree() override;

    // A cell of that class, the dialog its delegate.
    template <class Cell>
    static QWidget* cell(QWidget* reusable, const CLXDriveModelPtr& model, QObject* delegate)
    {
        auto* view = qobject_cast<Cell*>(reusable);
        if (!view)
            view = new Cell;
        view->setDelegate(delegate);
        view->setModel(model);
        return view;
    }

    // A new opening: these roots, nothing waited for.
    void open(const QList<CLXDriveModelPtr>& roots, ManagerFor managerFor, KeepFolder keep);
    // The listing waited for answers no one.
    void dropListing();
    // A click on a row's triangle (the controller's rules).
    void changeDriveState(const CLXDriveModelPtr& model, CLXOutlineCellView* cellView);
    bool isLoading() const;

    CLXOutlineView* view() const { return m_view; }
    CLXFolderTreeModel* model() const { return m_model; }

    QWidget* viewForRow(QWidget* view, const QModelIndex& index, QWidget* reusable) override;
    std::unique_ptr<CLXTableRowView> rowViewForRow(QWidget* view, const QModelIndex& index) override;

private:
    void loadChildren(const CLXDriveModelPtr& folder, std::function<void(bool, const QList<CLXDriveModelPtr>&)> done);

    CLXOutlineView* m_view = nullptr;
    CLXFolderTreeModel* m_model = nullptr;
    QPointer<CLXFolderTreeController> m_controller;
    CellMaker m_cells;
    ManagerFor m_managerFor;
    KeepFolder m_keep;
    std::shared_ptr<CLXFolderListing> m_listing;
};
