/*
 * Turns the manager's delegate callbacks into one Done callback. Only FolderListing events count,
 * and every outcome goes through finish. finish clears m_done before calling it, so any later
 * report does nothing.
 */
#include "ui/dialogs/CLXFolderListing.h"

std::shared_ptr<CLXFolderListing> CLXFolderListing::ask(const std::shared_ptr<CLXBaseManager>& manager,
                                                        const QString& folder, Done done)
{
    if (!manager)
        return nullptr;
    auto listing = std::make_shared<CLXFolderListing>(std::move(done));
    // The listing object itself is passed as the delegate, so the reply reaches only this
    // receiver.
    manager->recursiveDirectoryContentsDicsFor(folder, false, listing);
    return listing;
}

void CLXFolderListing::loadDriveComplete(const QVariantList& list, DriveEvent event)
{
    if (event == DriveEvent::FolderListing)
        finish(true, DriveResultList::rowsOf(list));
}

void CLXFolderListing::loadDriveRowsComplete(const CLXDriveModelList& rows, DriveEvent event)
{
    if (event != DriveEvent::FolderListing)
        return;
    // A copy is made only when a null row is present. Otherwise the rows are passed on as they
    // are.
    if (!rows.contains(nullptr)) {
        finish(true, rows);
        return;
    }
    CLXDriveModelList kept = rows;
    kept.removeAll(nullptr);
    finish(true, kept);
}

void CLXFolderListing::loadDriveDataFail(const QVariantList&, DriveEvent event)
{
    if (event == DriveEvent::FolderListing)
        finish(false, {});
}

void CLXFolderListing::finish(bool ok, const CLXDriveModelList& rows)
{
    // The callback may drop the last reference to this object: take it out first.
    Done done = std::move(m_done);
    // A moved-from std::function is left unspecified, so it is cleared explicitly, making later
    // reports no-ops.
    m_done = nullptr;
    if (done)
        done(ok, rows);
}
