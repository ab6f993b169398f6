// The folder view's part of delete, move and copy batches: each item's report is
// matched to its batch and counted once, the rows and the cached listings of the
// levels change, the banner counts, and the batch is dropped 1.5 s after its end.
#include "ui/folder/CLXLowAllCloudViewController.h"

#include "core/LocalizedText.h"
#include "core/ProviderDescriptor.h"
#include "providers/common/ProviderNames.h"
#include "ui/controls/CLXPromptView.h"
#include "ui/folder/CLXLowCloudItemView.h"
#include "ui/pages/CLXBlankDraggableCollectionView.h"
#include "ui/pages/CLXFileOperationTables.h"
#include "ui/pages/CLXPageListModel.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

namespace {

// Only these three report types are handled; any other type only schedules a count refresh.
enum class BatchKind { Delete, Move, Copy };

std::optional<BatchKind> batchKindOf(const QString& type)
{
    if (type == QLatin1String("delete"))
        return BatchKind::Delete;
    if (type == QLatin1String("move"))
        return BatchKind::Move;
    if (type == QLatin1String("copy"))
        return BatchKind::Copy;
    return std::nullopt;
}

// Returns a pointer into the list to the first non-null item with this id or path, or nullptr. The
// pointer is valid only while the list is unchanged.
const CLXDriveModelPtr* findByID(const QList<CLXDriveModelPtr>& items, const QString& id)
{
    for (const auto& item : items) {
        if (item && item->itemIDOrPath() == id)
            return &item;
    }
    return nullptr;
}

// The folder depth on the open path whose folder id is target (0: not on the path).
int depthOfFolder(const QMap<int, QString>& folders, const QString& target)
{
    // QMap iterates in key order, so the lowest depth holding the folder id wins.
    for (auto it = folders.cbegin(); it != folders.cend(); ++it) {
        if (it.value() == target)
            return it.key();
    }
    return 0;
}

// Ids, the path and, for a source of kind ICloudDrive, docwsID, zone and etag come from the report
// when present. Everything else (URL, dates, size, type, icons) is taken from the source.
CLXDriveModelPtr copyOfSource(const CLXDriveModel& source, const QVariantMap& report, const QString& targetPath)
{
    auto copy = std::make_shared<CLXDriveModel>();
    // A copy stays on its source's drive: its records (History, reports) name that drive.
    copy->setDriveID(source.driveID());
    if (report.contains(QStringLiteral("targetID")))
        copy->setItemIDOrPath(report.value(QStringLiteral("targetID")).toString());
    // Without a targetPath in the report, the batch's target path is used.
    copy->setFilePath(report.contains(QStringLiteral("targetPath")) ? report.value(QStringLiteral("targetPath")).toString()
                                                                    : targetPath);
    const ProviderDescriptor* row = ProviderRegistry::findDriveType(source.driveType());
    if (row && row->kind == ProviderKind::ICloudDrive) {
        if (report.contains(QStringLiteral("docwsID")))
            copy->setDocwsID(report.value(QStringLiteral("docwsID")).toString());
        if (report.contains(QStringLiteral("zone")))
            copy->setZone(report.value(QStringLiteral("zone")).toString());
        if (report.contains(QStringLiteral("etag")))
            copy->setEtag(report.value(QStringLiteral("etag")).toString());
    }
    copy->setFileLoadURL(source.fileLoadURL());
    copy->setCreatedDateString(source.createdDateString());
    copy->setLastModifiedDateString(source.lastModifiedDateString());
    // The name the service gave the copy (a taken name is numbered), else the source's.
    const QString name = report.value(QStringLiteral("targetName")).toString();
    // If the service reports a name that differs from the source's, the copy gets that file name
    // and a display name derived from it. An empty or equal name keeps both of the source's names.
    if (name.isEmpty() || name == source.fileName()) {
        copy->setDisplayName(source.displayName());
        copy->setFileName(source.fileName());
    } else {
        copy->setFileName(name);
        copy->setDisplayName(ProviderNames::displayName(name, source.isFolder()));
    }
    copy->setFileSystemCreatedDate(source.fileSystemCreatedDate());
    copy->setFileSize(source.fileSize());
    copy->setFileSystemLastDate(source.fileSystemLastDate());
    copy->setIsFolder(source.isFolder());
    copy->setFileTypeEnum(source.fileTypeEnum());
    copy->setExtension(source.extension());
    copy->setIConimage(source.iConimage());
    copy->setTransferImage(source.transferImage());
    copy->setDriveType(source.driveType());
    copy->setCloudImage(source.cloudImage());
    copy->setFolderFileCountStr(source.folderFileCountStr());
    return copy;
}

} // namespace

// Both outcomes go through batchReport; the flag decides whether the item counts as succeeded or
// failed.
void CLXLowAllCloudViewController::driveBatchRequestWithSuccess(const QVariantMap& report, bool isComplete)
{
    batchReport(report, isComplete, true);
}

void CLXLowAllCloudViewController::driveBatchRequestWithFail(const QVariantMap& report, bool isComplete)
{
    batchReport(report, isComplete, false);
}

// Removes at once rather than deferring, from both the data array and the list model, and hides
// the tile tool view. Returns false for a null item or one that is not shown.
bool CLXLowAllCloudViewController::removeVisibleRow(const CLXDriveModelPtr& item)
{
    const qsizetype row = item ? m_dataSourAryM.indexOf(item) : -1;
    if (row < 0)
        return false;
    m_dataSourAryM.removeAt(row);
    listModel()->removeModels(CLXDriveListModel::ModelSet({item.get()}));
    m_tileToolView->hideToolView();
    return true;
}

// Deferred removal, matched by address. The item is also dropped from pending arrivals, so an item
// that arrives and leaves in the same turn ends up in neither.
void CLXLowAllCloudViewController::rowLeaves(const CLXDriveModelPtr& item)
{
    if (!item)
        return;
    m_pendingRows.leaving.insert(item.get());
    m_pendingRows.arriving.removeAll(item);
    schedulePendingRows();
}

// The shown depth is recorded at the first arrival of a pending set. applyPendingRows drops the
// whole set if the shown depth (m_doubleclickCount) has changed since.
void CLXLowAllCloudViewController::rowArrives(const CLXDriveModelPtr& item)
{
    if (m_pendingRows.arriving.isEmpty())
        m_pendingRows.arrivingDepth = m_doubleclickCount;
    m_pendingRows.arriving.append(item);
    schedulePendingRows();
}

// Levels with no cached listing are ignored. Each loss keeps both the batch object and its id, so
// applyLevelChanges can match either.
void CLXLowAllCloudViewController::levelLoses(int depth, const CLXDriveModelPtr& batchItem, const QString& id,
                                              bool moveOrCopy)
{
    if (!m_tempDic.contains(depth))
        return;
    m_pendingRows.levels[depth].append({batchItem, id, moveOrCopy});
    schedulePendingRows();
}

// While a grid fill is pending, its rows stand for what is shown.
const QList<CLXDriveModelPtr>& CLXLowAllCloudViewController::rowsToShow() const
{
    return m_gridFillPending ? m_gridFillRows : m_dataSourAryM;
}

// Leaving rows do not count as shown, and pending arrivals do. Callers use this to avoid adding a
// row twice.
bool CLXLowAllCloudViewController::showsID(const QString& id) const
{
    for (const auto& item : rowsToShow()) {
        if (item && item->itemIDOrPath() == id && !m_pendingRows.leaving.contains(item.get()))
            return true;
    }
    return findByID(m_pendingRows.arriving, id) != nullptr;
}

void CLXLowAllCloudViewController::schedulePendingRows()
{
    // At most one apply is queued; later changes join the pending set until it runs.
    if (m_pendingRows.queued)
        return;
    m_pendingRows.queued = true;
    // Behind the reports already waiting on the main queue; right after an earlier
    // change, once batchFloodMs have passed (a grid lays out every tile at each change).
    const qint64 since = m_rowsApplied.isValid() ? m_rowsApplied.elapsed() : batchFloodMs;
    if (since >= batchFloodMs)
        QMetaObject::invokeMethod(this, [this] { applyPendingRows(); }, Qt::QueuedConnection);
    else
        QTimer::singleShot(int(batchFloodMs - since), this, [this] { applyPendingRows(); });
}

void CLXLowAllCloudViewController::applyLevelChanges(int depth)
{
    // take also clears the level's queued losses. The batch's objects are removed in one pass by
    // address. Then each loss whose object was not found removes the first cached item whose batch
    // key (move/copy or delete key, per loss) equals its id.
    const QList<LevelLoss> losses = m_pendingRows.levels.take(depth);
    if (losses.isEmpty() || !m_tempDic.contains(depth))
        return;
    QList<CLXDriveModelPtr>& cached = m_tempDic[depth];
    // The batch's own items by address (ids are unique within a listing) ...
    QSet<const CLXDriveModel*> own;
    for (const LevelLoss& loss : losses) {
        if (loss.batchItem)
            own.insert(loss.batchItem.get());
    }
    const CLXDriveListModel::ModelSet owned(own);
    QSet<const CLXDriveModel*> found;
    cached.removeIf([&](const CLXDriveModelPtr& m) {
        if (!owned.contains(m.get()))
            return false;
        found.insert(m.get());
        return true;
    });
    // ... and the first carrying the id where the listing holds other objects.
    for (const LevelLoss& loss : losses) {
        if (loss.batchItem && found.contains(loss.batchItem.get()))
            continue;
        for (qsizetype i = 0; i < cached.size(); ++i) {
            if (cached.at(i) && CLXFileOperations::batchItemKey(*cached.at(i), loss.moveOrCopy) == loss.id) {
                cached.removeAt(i);
                break;
            }
        }
    }
}

void CLXLowAllCloudViewController::applyPendingRows()
{
    // Level losses are applied while m_pendingRows still holds them. The set is then swapped out,
    // so changes queued during the apply start a new set.
    for (const int depth : m_pendingRows.levels.keys())
        applyLevelChanges(depth);
    PendingRows pending = std::exchange(m_pendingRows, {});
    bool changed = false;
    if (!pending.leaving.isEmpty()) {
        // Leaving rows are removed from both the pending grid fill and the data array. The list
        // model and tool view are touched only if the data array shrank.
        const CLXDriveListModel::ModelSet leaving(pending.leaving);
        m_gridFillRows.removeIf([&](const CLXDriveModelPtr& m) { return leaving.contains(m.get()); });
        const qsizetype before = m_dataSourAryM.size();
        m_dataSourAryM.removeIf([&](const CLXDriveModelPtr& m) { return leaving.contains(m.get()); });
        if (m_dataSourAryM.size() != before) {
            listModel()->removeModels(leaving);
            m_tileToolView->hideToolView();
            changed = true;
        }
    }
    // Arrivals meant for a folder no longer shown are dropped.
    if (!pending.arriving.isEmpty() && pending.arrivingDepth == m_doubleclickCount) {
        // A listing of the folder that came in meanwhile may hold them already.
        QSet<QString> shownIDs;
        for (const auto& item : rowsToShow()) {
            // Empty ids are not collected, so an arrival with an empty id is always added.
            if (item && !item->itemIDOrPath().isEmpty())
                shownIDs.insert(item->itemIDOrPath());
        }
        QList<CLXDriveModelPtr> arriving;
        for (const auto& item : pending.arriving) {
            if (!shownIDs.contains(item->itemIDOrPath())) {
                // Arrivals come in unchecked.
                item->setCheckState(0);
                arriving.append(item);
            }
        }
        // During a pending grid fill, arrivals join its rows and no view changes here.
        if (!arriving.isEmpty() && m_gridFillPending) {
            m_gridFillRows.append(arriving);
        } else if (!arriving.isEmpty()) {
            // An empty page switches to grid or list, depending on the selected view, before the
            // rows are added.
            if (m_content == Content::NoData)
                setContent(m_curSelectView != 0 ? Content::Grid : Content::List);
            m_dataSourAryM.append(arriving);
            listModel()->appendRows(arriving);
            changed = true;
        }
    }
    if (changed) {
        // m_rowsApplied restarts only on a real change; schedulePendingRows paces itself against
        // it.
        m_rowsApplied.start();
        reloadViews();
    }
}

void CLXLowAllCloudViewController::detailLetsGoOf(const CLXDriveModelPtr& item, bool byMoveCopyKey)
{
    if (!m_isShow || !m_currentModel || !item)
        return;
    // Closes the detail panel when it shows the same item by batch key. This happens only while
    // the page is shown.
    if (CLXFileOperations::batchItemKey(*m_currentModel, byMoveCopyKey)
        == CLXFileOperations::batchItemKey(*item, byMoveCopyKey))
        configDetailViewWith(nullptr);
}

// Finds the batch by the item id and a "_type" suffix, then counts the report once per id. A
// failure restores the item; a success changes rows and cached levels by kind. Either way the
// banner is updated and the batch is closed when done.
void CLXLowAllCloudViewController::batchReport(const QVariantMap& report, bool isComplete, bool success)
{
    const std::optional<BatchKind> kind = batchKindOf(report.value(QStringLiteral("type")).toString());
    if (!kind) {
        scheduleCountRefresh();
        return;
    }
    // Move and copy match items by a different key than delete.
    const bool byMoveCopyKey = *kind != BatchKind::Delete;
    const QString id = report.value(QStringLiteral("deleteItem")).toString();
    const QString suffix = QLatin1Char('_') + report.value(QStringLiteral("type")).toString();
    // An empty key means no batch matched. Then nothing is counted, no level changes, and no
    // banner shows.
    const QString key = batchKeyContaining(id, suffix);

    CLXBatchPromptModelPtr model;
    CLXDriveModelPtr batchItem;
    int depth = 0;
    if (!key.isEmpty()) {
        // clickCount is the depth the batch's items were listed at. batchItem is the batch's own
        // object for the reported item, when one is found.
        const CLXBatchEntry& entry = m_promptDic[key];
        model = entry.promptModel;
        depth = entry.clickCount;
        const int at = entry.indexOfReportedItem(id, byMoveCopyKey);
        batchItem = at >= 0 ? entry.array.at(at) : nullptr;
    }

    // Counting: a report for an item already counted changes no count.
    bool repeat = false;
    if (model) {
        repeat = model->repeatArray.contains(id);
        if (!repeat) {
            model->repeatArray.insert(id);
            if (success)
                ++model->currutCount;
            else
                ++model->failCount;
        }
        qDebug().noquote() << (success ? QStringLiteral("promptModel.currutCount:%1").arg(model->currutCount)
                                       : QStringLiteral("promptModel.failCount:%1").arg(model->failCount));
    }

    // A repeat does not touch the batch's item again.
    const CLXDriveModelPtr found = repeat ? nullptr : batchItem;

    // The batch is done once successes plus failures reach the total. For example, a total of 3
    // with 2 succeeded and 1 failed completes it.
    const bool done = model && model->currutCount + model->failCount >= model->totalCount;
    auto filled = [&](const char* textKey) {
        return formatText(QString::fromLatin1(textKey), {model->currutCount, model->totalCount});
    };

    if (!success) {
        // The failed item is no longer greyed, and it is redrawn if shown.
        if (found) {
            found->setIsForbiddden(false);
            if (m_dataSourAryM.contains(found))
                refreshItems({found});
        }
        if (model && done) {
            // When every item failed, a failure text shows; for move, the " \"%@\" " placeholder
            // is cut out of it. A partial failure shows the completed text with the success count.
            if (model->failCount == model->totalCount) {
                QString text;
                switch (*kind) {
                case BatchKind::Delete: text = LocalizedText(QStringLiteral("deleteFile_Fail_tip_Str")); break;
                case BatchKind::Copy: text = LocalizedText(QStringLiteral("copyFile_Fail_tip_Str")); break;
                case BatchKind::Move:
                    text = LocalizedText(QStringLiteral("CWTitle_MoveSameFolder")).remove(QStringLiteral(" \"%@\" "));
                    break;
                }
                showDeleteFailedStr(text, model->promptView);
            } else {
                const char* completed = *kind == BatchKind::Delete ? "MainTopTips_DeleteFileCompleted"
                                        : *kind == BatchKind::Move ? "MainTopTips_moveCompleted"
                                                                   : "MainTopTips_CopyProgressCompleted";
                showDeleteCompleteStr(filled(completed), true, model->promptView);
            }
            // A failed batch leaves the page as it is but resets the toolbar.
            closeBatch(key, false);
        }
        scheduleCountRefresh();
        return;
    }

    switch (*kind) {
    case BatchKind::Delete: {
        if (found) {
            detailLetsGoOf(found, false);
            rowLeaves(found);
        }
        // The cached listing is updated by id even when the batch's object was not found.
        if (!key.isEmpty())
            levelLoses(depth, batchItem, id, false);
        if (model) {
            if (!done) {
                showDeleteCompleteStr(filled("MainTopTips_DeleteFileProgress"), false, model->promptView);
                // isComplete closes the batch early, leaving the progress text shown.
                if (isComplete)
                    closeBatch(key, true);
            } else {
                showDeleteCompleteStr(filled("MainTopTips_DeleteFileCompleted"), true, model->promptView);
                closeBatch(key, true);
            }
        }
        break;
    }
    case BatchKind::Move: {
        if (found) {
            found->setIsForbiddden(false);
            detailLetsGoOf(found, true);
            rowLeaves(found);
        }
        if (!key.isEmpty())
            levelLoses(depth, batchItem, id, true);
        if (model && found) {
            // Into a folder on the open path: that level gains the item.
            if (const int target = depthOfFolder(m_oldFileidDic, model->targetFileID); target > 0) {
                // A row is added only when the target is the shown level and that level does not
                // already show the id.
                if (target == m_doubleclickCount && !showsID(found->itemIDOrPath()))
                    rowArrives(found);
                // The target level's queued losses are applied first. For a move within a cached
                // level, the item is removed and then re-added below.
                applyLevelChanges(target);
                if (m_tempDic.contains(target) && !findByID(m_tempDic[target], found->itemIDOrPath()))
                    m_tempDic[target].append(found);
            }
        }
        if (model) {
            if (!done) {
                // Picks the singular or plural progress text by the total count.
                showDeleteCompleteStr(filled(model->totalCount < 2 ? "MoveFileProgressTips" : "MoveFileProgressTipsItems"),
                                      false, model->promptView);
            } else {
                showDeleteCompleteStr(filled("MainTopTips_moveCompleted"), true, model->promptView);
                closeBatch(key, true);
            }
        }
        break;
    }
    case BatchKind::Copy: {
        if (found) {
            found->setIsForbiddden(false);
            // The source stays in place and is only un-greyed.
            if (m_dataSourAryM.contains(found))
                refreshItems({found});
            const QString target = model ? model->targetFileID : QString();
            // A null target id, which is always the case without a batch model, skips the copy
            // row.
            const int targetDepth = target.isNull() ? 0 : depthOfFolder(m_oldFileidDic, target);
            if (targetDepth > 0) {
                const CLXDriveModelPtr copy = copyOfSource(*found, report, model ? model->targetPath : QString());
                // A copy into the folder its source is listed in is already shown (by the source's id).
                if (targetDepth == m_doubleclickCount && !showsID(found->itemIDOrPath()))
                    rowArrives(copy);
                applyLevelChanges(targetDepth);
                // The check uses the source's id, so a level that lists the source gets no copy
                // appended.
                if (m_tempDic.contains(targetDepth) && !findByID(m_tempDic[targetDepth], found->itemIDOrPath()))
                    m_tempDic[targetDepth].append(copy);
            }
        }
        if (model) {
            if (!done) {
                showDeleteCompleteStr(filled("MainTopTips_CopyProgressTips"), false, model->promptView);
            } else {
                showDeleteCompleteStr(filled("MainTopTips_CopyProgressCompleted"), true, model->promptView);
                // A finished copy keeps both the toolbar and the page as they are.
                closeBatch(key, false, true);
            }
        }
        break;
    }
    }
    scheduleCountRefresh();
}

void CLXLowAllCloudViewController::scheduleCountRefresh()
{
    // Reports come in floods: the count line (a walk over every row) once per turn,
    // and while they keep coming no more often than every batchFloodMs.
    if (m_countRefreshPending)
        return;
    m_countRefreshPending = true;
    const qint64 since = m_countRefreshed.isValid() ? m_countRefreshed.elapsed() : batchFloodMs;
    QPointer<CLXLowAllCloudViewController> self(this);
    // The guarded pointer is checked in case the page is gone when the timer fires. Pending rows
    // are applied before the count line is redrawn.
    QTimer::singleShot(int(std::max<qint64>(0, batchFloodMs - since)), this, [self] {
        if (!self)
            return;
        self->m_countRefreshPending = false;
        self->m_countRefreshed.start();
        self->applyPendingRows();
        self->configDetailCountView();
    });
}

void CLXLowAllCloudViewController::closeBatch(const QString& key, bool emptyPage, bool keepToolBar)
{
    if (!keepToolBar)
        setToolbarViewWithHasFolder(false, false, false);
    QPointer<CLXLowAllCloudViewController> self(this);
    // The batch is removed only after batchCloseDelayMs, so the finished banner stays up that
    // long. If emptyPage is set and no rows remain, the no-data view is shown. The selection is
    // cleared and the views reloaded in every case.
    QTimer::singleShot(batchCloseDelayMs, this, [self, key, emptyPage] {
        if (!self)
            return;
        self->applyPendingRows();
        self->m_promptDic.remove(key);
        if (emptyPage && self->rowsToShow().isEmpty()) {
            self->configNoDataViewIsNoInternet(int(NoDataForm::Empty));
            self->setContent(Content::NoData);
        }
        self->collectionView()->setSelectionIndexes({});
        self->reloadViews();
    });
}
