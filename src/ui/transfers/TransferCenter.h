#pragma once
// The one source of transfer items for the interface. Screens that start an upload
// or a download hand the items here first (addNewUploadAry / addNewDownloadAry), then
// to the cloud's manager. The center keeps three lists (uploads, downloads, finished
// ones of both kinds), follows each running item's state, progress and progress
// text, moves done items to the finished list, writes finished and failed items to
// the per-user transfer history and restores them from it.
//
// Views never observe items themselves: the center tells them what was inserted,
// removed and changed. Changes of running items are gathered and reported together
// on a short timer, so thousands of progressing transfers cost one report a tick.
//
// Main thread only (the engine changes items there).

#include "CloudAPI/model/CLXDriveModel.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>
#include <memory>

class CLXBaseManager;

using TransferItem = std::shared_ptr<CLXDriveModel>;
using TransferItems = QList<TransferItem>;

enum class TransferListKind { Upload = 0, Download = 1, Complete = 2 };

// A cloud's folder view that takes a finished upload into the folder it went to.
class TransferFolderView {
public:
    virtual ~TransferFolderView() = default;
    // depth: the folder depth the upload was started from (the item's curViewCount).
    virtual void addItemToViewArray(qint32 depth, const TransferItem& item) = 0;
};

class TransferCenter : public QObject {
    Q_OBJECT
public:
    // How long changes of running items are gathered before they are reported.
    static constexpr int kChangeIntervalMs = 50;

    explicit TransferCenter(QObject* parent = nullptr);
    ~TransferCenter() override;

    // Fills the lists from the signed-in user's history: failed uploads, failed
    // downloads and finished transfers, newest first. Lists already filled keep
    // their items ahead of the restored ones.
    void readHistory();

    // Intake: each item goes to the end of its list, is observed and shows the
    // waiting text. Nothing starts here; the caller hands the same items to the
    // manager next. No duplicate check.
    void addNewUploadAry(const TransferItems& items);
    void addNewDownloadAry(const TransferItems& items);

    const TransferItems& list(TransferListKind kind) const;
    const TransferItems& upLoadAryM() const { return m_lists[0]; }
    const TransferItems& downLoadAryM() const { return m_lists[1]; }
    const TransferItems& completeAryM() const { return m_lists[2]; }
    // Whether the center follows the item's changes (running or waiting items).
    bool isObserving(const CLXDriveModel* item) const { return m_watches.contains(item); }
    // Whether the history row of the item is this center's to write (it is listed,
    // or ended this turn).
    bool keepsHistoryOf(const CLXDriveModel& row) const;

    // ---- Actions, each reaching the item's drive through its manager
    // Removes a row: an upload or download is cancelled first; every kind loses its
    // history row. A finished row only leaves the list: no file is touched.
    void removeItem(TransferListKind kind, const TransferItem& item);
    // False (and nothing changes) when the source file is gone.
    bool retryUpload(const TransferItem& item);
    void retryDownload(const TransferItem& item);
    void pauseDownload(const TransferItem& item);
    void resumeDownload(const TransferItem& item);
    // Every download but the failed ones. Pausing reports its usage event only when
    // asked (the download tab is shown).
    void pauseAllDownloads(bool reportUsage);
    void resumeAllDownloads();
    // Empties a list: uploads and downloads are cancelled, and every item loses its
    // history row.
    void clearList(TransferListKind kind);

    // The manager that runs an item's transfers: its drive's, through the hub.
    static std::shared_ptr<CLXBaseManager> managerFor(const CLXDriveModel& item);

    // Where a finished upload is shown: the folder view of a cloud, by drive id, or
    // null when that cloud has none open.
    using FolderViewLookup = std::function<TransferFolderView*(const QString& driveID)>;
    void setFolderViewLookup(FolderViewLookup lookup) { m_folderViews = std::move(lookup); }

signals:
    // items now stand at first.. in the list.
    void itemsInserted(TransferListKind kind, int first, const TransferItems& items);
    // count items at first left the list.
    void itemsRemoved(TransferListKind kind, int first, int count);
    // What rows show of these items changed (state, progress or text).
    void itemsChanged(const TransferItems& items);
    // A finished or failed item has its final look; its history row is queued (its
    // fileHistoryID follows once the row is written).
    void itemFinished(const TransferItem& item);

private:
    struct Watch;
    void observe(const TransferItem& item);
    void unobserve(const CLXDriveModel* item);
    void unobserveAll();
    void itemDidChange(CLXDriveModel* item, const QString& keyPath, const QVariant& value);
    void itemDidEnd(const TransferItem& item, TransferState state);
    void saveFinishedItems();
    void finishItem(const TransferItem& item, TransferState state);
    void markChanged(const TransferItem& item);
    void flushChanges();
    void intake(TransferListKind kind, const TransferItems& items, bool isDownLoad);
    void insertAt(TransferListKind kind, int row, const TransferItems& items);
    bool removeFrom(TransferListKind kind, const CLXDriveModel* item);
    void requeue(const TransferItem& item);
    void deleteHistoryRow(const TransferItem& item);

    TransferItems m_lists[3];
    QHash<const CLXDriveModel*, std::shared_ptr<Watch>> m_watches;
    QHash<const CLXDriveModel*, TransferItem> m_changed;
    QTimer m_changeTimer;
    // Items that ended this turn: written to the history together on the next.
    QList<std::pair<TransferItem, TransferState>> m_toSave;
    FolderViewLookup m_folderViews;
};

Q_DECLARE_METATYPE(TransferListKind)
