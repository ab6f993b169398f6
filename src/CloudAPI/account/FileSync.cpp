/*
 * Reports deletes and renames of linked-cloud items to the account server. Both public calls build
 * one request per record with changeReports, differing only in the request type, and send them all
 * in one batch.
 */
#include "CloudAPI/account/FileSync.h"

#include "CloudAPI/account/AccountServerAPI.h"

namespace {

template <class API>
DriveRequestList changeReports(const BaseDrive& drive, const QVariantList& records)
{
    DriveRequestList requests;
    for (const QVariant& item : records) {
        const QVariantMap record = item.toMap();
        auto request = std::make_shared<API>();
        // A missing "isFolder" reads as false and a missing "itemIDOrPath" as empty text. The
        // fourth argument is always passed empty.
        request->initWithDriveID(drive.driveID(), record.value(QStringLiteral("itemIDOrPath")).toString(),
                                 record.value(QStringLiteral("isFolder")).toBool(), QString(),
                                 drive.userLoginToken());
        requests.push_back(request);
    }
    return requests;
}

} // namespace

void FileSync::syncDataWithDrive(const std::shared_ptr<BaseDrive>& drive, const QVariantList& idOrPathArray,
                                 DriveAPICallback success, DriveAPICallback fail)
{
    // A null drive or an empty list returns without calling either callback.
    if (!drive || idOrPathArray.isEmpty())
        return;
    sendBatchRequest(changeReports<FileSyncDataAPI>(*drive, idOrPathArray), true, std::move(success),
                     std::move(fail));
}

void FileSync::checkSyncDataWithDrive(const std::shared_ptr<BaseDrive>& drive, const QVariantList& idOrPathArray,
                                      DriveAPICallback success, DriveAPICallback fail)
{
    if (!drive || idOrPathArray.isEmpty())
        return;
    sendBatchRequest(changeReports<FileSyncDataCheckAPI>(*drive, idOrPathArray), true, std::move(success),
                     std::move(fail));
}
