#pragma once
// What the folder-picking dialogs share about their tree: the rows' cell views,
// and the answer to a click on a row's triangle. A collapsed folder whose
// children are loaded opens at once; one not loaded yet shows the loading wheel
// while the dialog's loader asks the cloud's manager for its children, once; an
// open folder closes. One load runs at a time: clicks meanwhile change nothing.
// When the children arrive the folder opens, or shows no triangle if it has none;
// when the load fails it shows open and empty, and the next clicks close it and
// load again.

#include "ui/controls/CLXDriveListModel.h"
#include "ui/controls/CLXOutlineCellView.h"
#include "ui/controls/CLXTableViewListener.h"

#include <QObject>
#include <QPointer>

#include <functional>

class CLXFolderTreeModel;
class CLXOutlineView;

class CLXFolderTreeController : public QObject, public CLXOutlineCellDelegate, public CLXTableViewSource {
    Q_OBJECT
public:
    // Hands over the children of a folder when they are known (ok false: the load
    // failed). Called once, on the main thread.
    using ChildrenLoaded = std::function<void(bool ok, const QList<CLXDriveModelPtr>& children)>;
    using ChildLoader = std::function<void(const CLXDriveModelPtr& folder, ChildrenLoaded done)>;

    CLXFolderTreeController(CLXOutlineView* view, CLXFolderTreeModel* model, ChildLoader loader,
                            QObject* parent = nullptr);
    ~CLXFolderTreeController() override;

    // The folder whose children are loading, or null.
    CLXDriveModelPtr loadingModel() const { return m_loading; }

    void changeDriveState(const CLXDriveModelPtr& model, CLXOutlineCellView* cellView) override;
    QWidget* viewForRow(QWidget* view, const QModelIndex& index, QWidget* reusable) override;

private:
    void childrenLoaded(const CLXDriveModelPtr& folder, bool ok, const QList<CLXDriveModelPtr>& children);
    void showState(const CLXDriveModelPtr& model, CLXOutlineCellView* cellView);

    QPointer<CLXOutlineView> m_view;
    QPointer<CLXFolderTreeModel> m_model;
    ChildLoader m_loader;
    CLXDriveModelPtr m_loading;
    quint64 m_loadNumber = 0;
};
