#pragma once
// What a per-cloud manager tells the screen that uses it. Every operation is
// optional (the default bodies do nothing). Managers hold their delegates weakly
// and call them on the main thread.
//
// Result lists hold rows (a std::shared_ptr<CLXDriveModel> in a QVariant) for
// listings, renames, new folders and copies; a delete reports the item dictionaries
// it was given and a move the ids of the moved items. DriveResultList converts.

#include "CloudAPI/model/CLXDriveModel.h"
#include "hub/DriveEvent.h"

#include <QList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

using CLXDriveModelPtr = std::shared_ptr<CLXDriveModel>;
using CLXDriveModelList = QList<CLXDriveModelPtr>;

namespace DriveResultList {
inline QVariant fromRow(const CLXDriveModelPtr& row)
{
    return QVariant::fromValue(row);
}
inline QVariantList fromRows(const CLXDriveModelList& rows)
{
    QVariantList list;
    list.reserve(rows.size());
    for (const auto& row : rows)
        list.append(fromRow(row));
    return list;
}
// Null when the entry is not a row.
inline CLXDriveModelPtr rowAt(const QVariant& entry)
{
    return entry.canConvert<CLXDriveModelPtr>() ? entry.value<CLXDriveModelPtr>() : nullptr;
}
// The rows of the list; entries that are not rows are left out.
inline CLXDriveModelList rowsOf(const QVariantList& list)
{
    CLXDriveModelList rows;
    for (const QVariant& entry : list) {
        if (auto row = rowAt(entry))
            rows.append(row);
    }
    return rows;
}
} // namespace DriveResultList

class CLXDriveDelegate {
public:
    virtual ~CLXDriveDelegate() = default;

    virtual void loadDriveDataFail(const QVariantList& list, DriveEvent event) {}
    virtual void loadDriveComplete(const QVariantList& list, DriveEvent event) {}
    // A folder listing's rows as rows: a receiver that reads rows takes them without
    // the list (a folder of 100,000 entries makes 100,000 list entries otherwise).
    virtual void loadDriveRowsComplete(const CLXDriveModelList& rows, DriveEvent event)
    {
        loadDriveComplete(DriveResultList::fromRows(rows), event);
    }
    virtual void iCloudDriveNeedsTwoCertification() {}
    virtual void iCloudLoginSuccessCompleteWithCloudEntity() {}
    virtual void driveLogInFail(qint32 code) {}
    // Sent to the manager's thumDelegate, naming the row whose picture arrived or
    // failed; the plain forms are what a delegate that does not look at the row gets.
    virtual void loadThumImageCompleteWithModel(const CLXDriveModelPtr& row) { loadThumImageComplete(); }
    virtual void loadThumImageFailWithModel(const CLXDriveModelPtr& row) { loadThumImageFail(); }
    virtual void loadThumImageComplete() {}
    virtual void loadThumImageFail() {}
    // One item of a multi-item operation, relayed from the drive.
    virtual void driveBatchRequestWithSuccess(const QVariantMap& report, bool isComplete) {}
    virtual void driveBatchRequestWithFail(const QVariantMap& report, bool isComplete) {}
    virtual void withGetSecurity(qint64 status) {}
    virtual void withGetSMSSecurity(qint64 status) {}
};
