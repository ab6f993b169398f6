/*
 * Holds the upload, download and finished lists and follows each running item through observer
 * tokens on its state, progress and progress text. Changes are gathered by item and sent as one
 * itemsChanged when a single-shot timer fires. When an item reaches a final state, it stops being
 * observed and is queued for the history table; a completed upload or download also moves to the
 * top of the finished list. One dispatched turn later the ended items are written together, and a
 * turn after that each gets its finished look and an itemFinished signal. A registry of live
 * centers tells the history writer which rows some center keeps.
 */
#include "ui/transfers/TransferCenter.h"

#include "CloudAPI/model/CLXTransferHistoryTable.h"
#include "CloudAPI/model/CLXUserHistoryTable.h"
#include "CloudAPI/transfer/TransferText.h"
#include "core/LocalizedText.h"
#include "core/ProviderDescriptor.h"
#include "core/StringExtension.h"
#include "core/TempHelper.h"
#include "core/UsageTracker.h"
#include "hub/CLXCloudManager.h"
#include "platform/Dispatch.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPointer>

// Holding the item by shared pointer lets its observers be removed even after the lists drop it.
// tokens holds the state, progress and progress-text registrations, in that order.
struct TransferCenter::Watch {
    std::shared_ptr<CLXDriveModel> item;
    DownLoadAndUploadItem::ObservationToken tokens[3] = {};
};

namespace {

// Relies on the enum values 0, 1 and 2 matching the positions in m_lists.
int index(TransferListKind kind)
{
    return static_cast<int>(kind);
}

// The centers alive now (one per sign-in; more in tests). The engine leaves the
// history of their items to them.
QList<const TransferCenter*>& centers()
{
    static QList<const TransferCenter*> list;
    return list;
}

// The usage event of a list action, with the drive type as a dimension when the
// provider table counts that kind of transfer for the drive.
void reportUsage(TrackerEventCategory category, TrackerEventAction action, const CLXDriveModel* item)
{
    const bool isUpload = category == TrackerEventCategory::Upload;
    QString word;
    if (item) {
        const auto drive = CLXCloudManager::singleton().getBindDrive(item->driveID());
        // The bound drive's type comes first; the item's own type is used when its drive is no
        // longer bound.
        const QString type = drive ? drive->driveType() : item->driveType();
        if (const ProviderDescriptor* row = ProviderRegistry::find(type))
            word = (isUpload ? row->usage.uploads : row->usage.downloads) ? type : QString();
    }
    // The dimension is set only when a type qualifies. With no item, no provider row, or a
    // provider that does not count this direction, it stays unset, and the event still goes out
    // with what getCustomDictionary returns.
    if (!word.isEmpty()) {
        UsageTracker::customDimension({{QStringLiteral("chooseLanguage"), TempHelper::currentSelectionLanguage()},
                                       {QStringLiteral("driveType"), word}});
    }
    UsageTracker::event(category, action, TrackerLabelKind::Success, QString(), 0, UsageTracker::getCustomDictionary());
}

} // namespace

TransferCenter::TransferCenter(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<TransferListKind>();
    // Single-shot: markChanged starts it only when it is idle, so a burst of changes is reported
    // once per interval.
    m_changeTimer.setSingleShot(true);
    m_changeTimer.setInterval(kChangeIntervalMs);
    connect(&m_changeTimer, &QTimer::timeout, this, &TransferCenter::flushChanges);
    // Only the first center installs the callback. It walks the registry each time it is called,
    // so centers created later are covered too, and the last center's destructor removes it.
    if (centers().isEmpty()) {
        TransferHistoryWriter::setKeptElsewhere([](const CLXDriveModel& row) {
            for (const TransferCenter* center : std::as_const(centers())) {
                if (center->keepsHistoryOf(row))
                    return true;
            }
            return false;
        });
    }
    centers().append(this);
}

bool TransferCenter::keepsHistoryOf(const CLXDriveModel& row) const
{
    // Matching is by address. Items waiting to be saved are checked as well as the lists, since
    // such an item may already have been removed from its list.
    for (const auto& [item, state] : m_toSave) {
        if (item.get() == &row)
            return true;
    }
    for (const TransferItems& list : m_lists) {
        for (const TransferItem& item : list) {
            if (item.get() == &row)
                return true;
        }
    }
    return false;
}

TransferCenter::~TransferCenter()
{
    centers().removeAll(this);
    if (centers().isEmpty())
        TransferHistoryWriter::setKeptElsewhere({});
    // Items may outlive the center in the drives' queues: none may call it again.
    unobserveAll();
    // Ended items whose history turn has not come yet still get their rows, and
    // every queued row lands before the list goes (a sign-out, the program's end).
    TransferItems unsaved;
    // Without this these rows would be lost, because the dispatched saveFinishedItems finds the
    // center gone and does nothing.
    for (const auto& [item, state] : std::as_const(m_toSave))
        unsaved << item;
    CLXTransferHistoryTable& history = CLXTransferHistoryTable::singleton();
    history.queueSaveItems(unsaved);
    history.flush();
}

const TransferItems& TransferCenter::list(TransferListKind kind) const
{
    return m_lists[index(kind)];
}

void TransferCenter::readHistory()
{
    CLXTransferHistoryTable& history = CLXTransferHistoryTable::singleton();
    history.readSqliteData();
    // Restored rows are appended after what each list already holds; indices 0, 1 and 2 stand for
    // upload, download and complete.
    insertAt(TransferListKind::Upload, int(m_lists[0].size()), history.upLoadFailAryM());
    insertAt(TransferListKind::Download, int(m_lists[1].size()), history.downLoadFailAryM());
    insertAt(TransferListKind::Complete, int(m_lists[2].size()), history.completeAryM());
}

// ---- Intake

void TransferCenter::addNewUploadAry(const TransferItems& items)
{
    intake(TransferListKind::Upload, items, false);
}

void TransferCenter::addNewDownloadAry(const TransferItems& items)
{
    intake(TransferListKind::Download, items, true);
}

void TransferCenter::intake(TransferListKind kind, const TransferItems& items, bool isDownLoad)
{
    TransferItems taken;
    taken.reserve(items.size());
    // Null entries are skipped. Each kept item is observed before its fields are set, and it gets
    // a new GUID even if it already had one.
    for (const TransferItem& item : items) {
        if (!item)
            continue;
        observe(item);
        item->setIsDownLoad(isDownLoad);
        item->setGuid(StringExtension::generateGUID());
        item->setCurrentProgressStr(LocalizedText(QStringLiteral("transfer_waiting")));
        taken << item;
    }
    // The whole batch goes to the end in one call, so views get a single itemsInserted for it; an
    // empty batch emits nothing.
    insertAt(kind, int(m_lists[index(kind)].size()), taken);
}

void TransferCenter::insertAt(TransferListKind kind, int row, const TransferItems& items)
{
    if (items.isEmpty())
        return;
    TransferItems& list = m_lists[index(kind)];
    // Example: inserting at row 7 into a list of 3 puts the items at rows 3, 4 and so on, in their
    // given order.
    row = std::clamp(row, 0, int(list.size()));
    for (int i = 0; i < items.size(); ++i)
        list.insert(row + i, items[i]);
    emit itemsInserted(kind, row, items);
}

bool TransferCenter::removeFrom(TransferListKind kind, const CLXDriveModel* item)
{
    TransferItems& list = m_lists[index(kind)];
    // Only the first row holding that address is removed. m_changed drops the item too, so the
    // next flush does not report a row that is gone.
    for (int row = 0; row < list.size(); ++row) {
        if (list[row].get() == item) {
            list.removeAt(row);
            m_changed.remove(item);
            emit itemsRemoved(kind, row, 1);
            return true;
        }
    }
    return false;
}

// ---- Observation

void TransferCenter::observe(const TransferItem& item)
{
    // Observing is idempotent per item address, so requeue may call it for an item that is already
    // watched.
    if (m_watches.contains(item.get()))
        return;
    auto watch = std::make_shared<Watch>();
    watch->item = item;
    QPointer<TransferCenter> self(this);
    auto block = [self](DownLoadAndUploadItem& changed, const QString& keyPath, const QVariant& value) {
        auto* model = static_cast<CLXDriveModel*>(&changed);
        if (Dispatch::isMainThread()) {
            if (self)
                self->itemDidChange(model, keyPath, value);
            return;
        }
        // The engine changes items on the main thread; anything else is carried there.
        auto kept = std::static_pointer_cast<CLXDriveModel>(changed.shared_from_this());
        Dispatch::dispatchMain([self, kept, keyPath, value] {
            if (self && self->isObserving(kept.get()))
                self->itemDidChange(kept.get(), keyPath, value);
        });
    };
    watch->tokens[0] = item->addObserver(ItemKey::state, block);
    watch->tokens[1] = item->addObserver(ItemKey::progress, block);
    watch->tokens[2] = item->addObserver(ItemKey::currentProgressStr, block);
    m_watches.insert(item.get(), watch);
}

void TransferCenter::unobserve(const CLXDriveModel* item)
{
    const auto watch = m_watches.take(item);
    if (!watch)
        return;
    for (const auto token : watch->tokens)
        watch->item->removeObserver(token);
}

void TransferCenter::unobserveAll()
{
    // The keys are copied first because unobserve removes entries from the hash being walked.
    const auto keys = m_watches.keys();
    for (const CLXDriveModel* item : keys)
        unobserve(item);
}

void TransferCenter::itemDidChange(CLXDriveModel* item, const QString& keyPath, const QVariant& value)
{
    const auto watch = m_watches.value(item);
    if (!watch)
        return;
    // The watch's shared pointer is used so that m_changed holds an owning reference and not the
    // raw pointer passed by the observer.
    const TransferItem kept = watch->item;
    markChanged(kept);
    if (keyPath != ItemKey::state)
        return;
    const auto state = TransferState(value.toULongLong());
    if (isFinalTransferState(state))
        itemDidEnd(kept, state);
}

void TransferCenter::markChanged(const TransferItem& item)
{
    // Keyed by address, so repeated changes of one item within an interval collapse into one
    // entry. For example, 1000 progress updates spread over 20 items within 50 ms give one
    // itemsChanged carrying 20 items.
    m_changed.insert(item.get(), item);
    if (!m_changeTimer.isActive())
        m_changeTimer.start();
}

void TransferCenter::flushChanges()
{
    if (m_changed.isEmpty())
        return;
    // QHash yields its values in no set order, so the reported items do not follow list order.
    TransferItems items = m_changed.values();
    m_changed.clear();
    emit itemsChanged(items);
}

// ---- State tracking

void TransferCenter::itemDidEnd(const TransferItem& item, TransferState state)
{
    // The history row is queued on the next turn (with every other item that ended
    // meanwhile, written off the main thread in one transaction), and the finishing
    // step follows.
    if (m_toSave.isEmpty()) {
        // The save is scheduled only for the first item that ends since the last save; later ones
        // simply join m_toSave.
        QPointer<TransferCenter> self(this);
        Dispatch::dispatchMain([self] {
            if (self)
                self->saveFinishedItems();
        });
    }
    m_toSave.append({item, state});
    // Only completed items move; a failed item stays in its upload or download list. A download
    // missing from the Download list is not added to Complete, but its operation record is still
    // saved.
    if (state == TransferState::Downloaded) {
        if (removeFrom(TransferListKind::Download, item.get()))
            insertAt(TransferListKind::Complete, 0, {item});
        if (const auto userTable = CLXCloudManager::singleton().userTable())
            userTable->saveOperationRecords(item);
    } else if (state == TransferState::Uploaded) {
        if (removeFrom(TransferListKind::Upload, item.get()))
            insertAt(TransferListKind::Complete, 0, {item});
    }
    // Observation stops after the move; requeue starts it again when the item is retried.
    unobserve(item.get());
}

void TransferCenter::saveFinishedItems()
{
    // exchange empties m_toSave first, so an item ending during this call schedules a fresh save
    // and does not join a batch already taken.
    const auto ended = std::exchange(m_toSave, {});
    TransferItems items;
    for (const auto& [item, state] : ended)
        items << item;
    CLXTransferHistoryTable::singleton().queueSaveItems(items);
    QPointer<TransferCenter> self(this);
    // Finishing waits one more turn, after the rows are queued. ended is captured by value, which
    // keeps its items alive until then.
    Dispatch::dispatchMain([self, ended] {
        if (!self)
            return;
        for (const auto& [item, state] : ended)
            self->finishItem(item, state);
    });
}

void TransferCenter::finishItem(const TransferItem& item, TransferState state)
{
    // Progress text and value are cleared on the item and on its parent, if any, so neither row
    // keeps showing a running transfer.
    item->setCurrentProgressStr(QStringLiteral(""));
    item->setProgress(0);
    if (auto parent = item->parent()) {
        parent->setCurrentProgressStr(QStringLiteral(""));
        parent->setProgress(0);
    }
    // This cleared look reaches views with the next timer flush, after itemFinished has already
    // been emitted below.
    markChanged(item);
    if (state == TransferState::Uploaded) {
        // Ready to stand in the cloud's own file list.
        const QString name = item->fileName();
        if (!name.isEmpty()) {
            item->setDisplayName(HistoryNames::deletingPathExtension(name));
            item->setExtension(HistoryNames::pathExtension(name).toLower());
        }
        // For a folder, the type and the "Folder" extension replace what the name gave; other
        // items take their type from the lower-cased extension.
        if (item->isFolder()) {
            item->setFileTypeEnum(FileTypeCode::Folder);
            item->setExtension(QStringLiteral("Folder"));
        } else {
            item->setFileTypeEnum(TempHelper::getFileFormatWithExtension(item->extension()));
        }
        // A date that is already set is kept; otherwise the current local time is written in
        // yyyy-MM-dd HH:mm:ss form.
        if (item->createdDateString().isEmpty())
            item->setCreatedDateString(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        item->setIConimage(TempHelper::loadFileImage(item->fileTypeEnum()));
        const auto manager = managerFor(*item);
        const auto drive = manager ? manager->baseDrive() : nullptr;
        // The upload reaches a folder view only when a lookup was set, the drive is still bound,
        // and the lookup returns a view for its id.
        if (drive && m_folderViews) {
            if (TransferFolderView* view = m_folderViews(drive->driveID()))
                view->addItemToViewArray(item->curViewCount(), item);
        }
    }
    emit itemFinished(item);
}

// ---- Actions

std::shared_ptr<CLXBaseManager> TransferCenter::managerFor(const CLXDriveModel& item)
{
    CLXCloudManager& hub = CLXCloudManager::singleton();
    const auto drive = hub.getBindDrive(item.driveID());
    // Null when the item's drive is no longer bound; each action below checks this before calling
    // the manager.
    return drive ? hub.getCloudManager(drive) : nullptr;
}

void TransferCenter::deleteHistoryRow(const TransferItem& item)
{
    // Queued behind the item's own save, whose id may not have reached it yet.
    CLXTransferHistoryTable::singleton().queueDelete(item);
}

void TransferCenter::removeItem(TransferListKind kind, const TransferItem& item)
{
    if (!item)
        return;
    // A finished row gets no usage event and no cancel: only its history row is deleted and it
    // leaves the list.
    if (kind == TransferListKind::Complete) {
        deleteHistoryRow(item);
        removeFrom(kind, item.get());
        return;
    }
    const bool upload = kind == TransferListKind::Upload;
    reportUsage(upload ? TrackerEventCategory::Upload : TrackerEventCategory::Download, TrackerEventAction::Cancel,
                item.get());
    if (const auto manager = managerFor(*item)) {
        if (upload)
            manager->cancelUploadItem(item);
        else
            manager->cancelDownloadItem(item);
    }
    // The row is unobserved and removed even when no manager was found, so the items of an
    // unlinked cloud can still be cleared.
    unobserve(item.get());
    deleteHistoryRow(item);
    removeFrom(kind, item.get());
}

void TransferCenter::requeue(const TransferItem& item)
{
    // Observation starts again because itemDidEnd stopped it when the item failed. The state goes
    // back to Idle and the row is reported as changed.
    observe(item);
    item->setCurrentProgressStr(LocalizedText(QStringLiteral("transfer_waiting")));
    item->setState(TransferState::Idle);
    markChanged(item);
}

bool TransferCenter::retryUpload(const TransferItem& item)
{
    if (!item)
        return false;
    reportUsage(TrackerEventCategory::Upload, TrackerEventAction::Retry, item.get());
    // The usage event was already sent, so a retry whose source file is gone is still counted.
    if (!QFileInfo::exists(item->localPath()))
        return false;
    // A row whose cloud is no longer linked stays failed, with its reason.
    const auto manager = managerFor(*item);
    if (!manager)
        return true;
    requeue(item);
    manager->uploadItem(item);
    return true;
}

void TransferCenter::retryDownload(const TransferItem& item)
{
    if (!item)
        return;
    reportUsage(TrackerEventCategory::Download, TrackerEventAction::Retry, item.get());
    // A row restored from the history knows only where its file was to go.
    if (item->downloadPath().isEmpty() && !item->localPath().isEmpty())
        item->setDownloadPath(QFileInfo(item->localPath()).absolutePath());
    // A row whose cloud is no longer linked stays failed, with its reason.
    const auto manager = managerFor(*item);
    if (!manager)
        return;
    requeue(item);
    manager->downloadItem(item);
}

void TransferCenter::pauseDownload(const TransferItem& item)
{
    if (!item)
        return;
    reportUsage(TrackerEventCategory::Download, TrackerEventAction::Pause, item.get());
    if (const auto manager = managerFor(*item))
        manager->pauseDownloadItem(item);
}

void TransferCenter::resumeDownload(const TransferItem& item)
{
    if (!item)
        return;
    reportUsage(TrackerEventCategory::Download, TrackerEventAction::Pause, item.get());
    if (const auto manager = managerFor(*item))
        manager->resumeDownloadItem(item);
}

void TransferCenter::pauseAllDownloads(bool reportUsageEvent)
{
    // A copy is walked, so changes made to the list while the managers pause items cannot disturb
    // the loop. The first item supplies the drive type for the usage event.
    const TransferItems items = m_lists[1];
    if (reportUsageEvent)
        reportUsage(TrackerEventCategory::Download, TrackerEventAction::AllPause,
                    items.isEmpty() ? nullptr : items.first().get());
    for (const TransferItem& item : items) {
        // Failed downloads are skipped; every other state, including already paused ones, is
        // handed to the manager.
        if (item->state() == TransferState::DownloadFailed)
            continue;
        if (const auto manager = managerFor(*item))
            manager->pauseDownloadItem(item);
    }
}

void TransferCenter::resumeAllDownloads()
{
    const TransferItems items = m_lists[1];
    for (const TransferItem& item : items) {
        if (item->state() == TransferState::DownloadFailed)
            continue;
        if (const auto manager = managerFor(*item))
            manager->resumeDownloadItem(item);
    }
}

void TransferCenter::clearList(TransferListKind kind)
{
    TransferItems& list = m_lists[index(kind)];
    const TransferItems items = list;
    // Finished rows get no cancel and no usage event; like every other row, they only lose their
    // history rows below.
    if (kind != TransferListKind::Complete) {
        const bool upload = kind == TransferListKind::Upload;
        reportUsage(upload ? TrackerEventCategory::Upload : TrackerEventCategory::Download,
                    TrackerEventAction::AllCancel, items.isEmpty() ? nullptr : items.first().get());
        for (const TransferItem& item : items) {
            if (const auto manager = managerFor(*item)) {
                if (upload)
                    manager->cancelUploadItem(item);
                else
                    manager->cancelDownloadItem(item);
            }
            unobserve(item.get());
        }
    }
    for (const TransferItem& item : items) {
        deleteHistoryRow(item);
        m_changed.remove(item.get());
    }
    // The list is emptied at once, and views get one itemsRemoved covering every row from 0. An
    // empty list emits nothing.
    list.clear();
    if (!items.isEmpty())
        emit itemsRemoved(kind, 0, int(items.size()));
}
