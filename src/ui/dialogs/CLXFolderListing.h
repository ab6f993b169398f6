#pragma once
// One folder listing that a dialog's tree asks of a cloud's manager. The manager
// reports to this receiver alone, whoever is its delegate by then; the dialog keeps
// the receiver while it waits, and dropping it drops the answer (a dialog answered,
// closed or opened again hears nothing late).

#include "hub/CLXBaseManager.h"
#include "hub/CLXDriveDelegate.h"

#include <functional>
#include <memory>

class CLXFolderListing : public CLXDriveDelegate {
public:
    // ok false: the listing failed. Called at most once, on the main thread.
    using Done = std::function<void(bool ok, const CLXDriveModelList& rows)>;

    // Asks the manager for the folder's entries (no thumbnails); null without a manager.
    static std::shared_ptr<CLXFolderListing> ask(const std::shared_ptr<CLXBaseManager>& manager,
                                                 const QString& folder, Done done);

    explicit CLXFolderListing(Done done) : m_done(std::move(done)) { }

    void loadDriveComplete(const QVariantList& list, DriveEvent event) override;
    void loadDriveRowsComplete(const CLXDriveModelList& rows, DriveEvent event) override;
    void loadDriveDataFail(const QVariantList& list, DriveEvent event) override;

private:
    void finish(bool ok, const CLXDriveModelList& rows);

    Done m_done;
};
