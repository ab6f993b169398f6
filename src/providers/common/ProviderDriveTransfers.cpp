// Transfer queueing and folder transfers, as every provider drive carries them.
#include "providers/common/ProviderDrive.h"

#include "CloudAPI/TransferDirection.h"
#include "CloudAPI/model/DownLoadAndUploadItem.h"
#include "CloudAPI/transfer/TransferPaths.h"
#include "CloudAPI/transfer/TransferText.h"
#include "CloudAPI/transfer/UpLoader.h"
#include "core/LocalizedText.h"
#include "core/UsageTracker.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "core/VariantShape.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <spdlog/spdlog.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <iterator>

namespace {

using VariantShape::isMap;

using ItemPtr = std::shared_ptr<DownLoadAndUploadItem>;

// True when the list holds this very object, compared by pointer and not by content, so two items
// with equal fields still count as different entries.
bool listContains(const DriveItemList& list, const DownLoadAndUploadItem* item)
{
    return std::any_of(list.begin(), list.end(), [item](const ItemPtr& entry) { return entry.get() == item; });
}

// A relative folder path ("/A/B") and a name joined by one "/".
QString joinRelative(const QString& relative, const QString& name)
{
    // Example: "/A" and "B" give "/A/B", while "/" and "B" give "/B", so the root never gets a
    // doubled slash.
    return relative.endsWith(u'/') ? relative + name : relative + u'/' + name;
}

// The relative path with every component made one safe name ("/" when it has none).
QString safeRelative(const QString& relative)
{
    // Empty parts are dropped, so "a//b/" becomes "/", the safe form of "a", "/", the safe form of
    // "b"; "" or "/" gives "/". Each part goes through AppPaths::safeComponent on its own.
    QStringList parts;
    for (const QString& part : relative.split(u'/', Qt::SkipEmptyParts))
        parts << AppPaths::safeComponent(part);
    return QStringLiteral("/") + parts.join(u'/');
}

// An id that may come as a number (pCloud): its decimal text.
QString idText(const QVariant& value)
{
    // A number that arrives as floating point is cut to a whole qint64 before it is written, so
    // 42.0 gives "42" with no fraction. Strings and other types go through QVariant::toString as
    // they are.
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(qint64(value.toDouble()));
    default:
        return value.toString();
    }
}

// Creates the first free one of path, path(1), path(2), ... in one step each: a folder
// another download made meanwhile is never shared. Empty when none could be made.
QString makeFreeFolder(const QString& path)
{
    // made records whether one of our mkdir calls succeeded. The returned path alone can't tell a
    // folder this call created from a search that stopped on an error.
    bool made = false;
    // The callback answers true only when mkdir found the candidate already there (EEXIST), which
    // sends the search on to the next number. A created folder or any other error answers false.
    // Testing by creating makes the check and the creation one system call.
    const QString chosen = TransferPaths::numberedFreePath(path, [&made](const QString& candidate) {
        if (::mkdir(QFile::encodeName(candidate).constData(), 0755) == 0) {
            made = true;
            return false;
        }
        return errno == EEXIST;
    });
    // A stop on an error other than EEXIST leaves made false and yields the empty string that
    // callers test for.
    return made ? chosen : QString();
}

qint64 sumOfSizes(const DriveItemList& items)
{
    // A negative fileSize counts as zero: sizes 100, -1 and 50 sum to 150.
    qint64 total = 0;
    for (const ItemPtr& item : items)
        total += std::max<qint64>(0, item->fileSize());
    return total;
}

QList<ItemPtr> toList(const DriveItemList& items)
{
    // Copies the shared pointers into the QList type that setChildArray takes; the items
    // themselves are shared between both containers.
    return QList<ItemPtr>(items.begin(), items.end());
}

// The name's extension, without the dot ("" for none).
QString extensionOf(const QString& name)
{
    // Only the last path component is examined, so "dir.v2/readme" yields "" rather than
    // "v2/readme".
    const QString file = QFileInfo(name).fileName();
    const qsizetype dot = file.lastIndexOf(u'.');
    // dot > 0 rules out a leading dot. ".bashrc" gives "", "a.tar.gz" gives "gz" and "name." gives
    // "".
    return dot > 0 ? file.mid(dot + 1) : QString();
}

double secondsBetween(const QDateTime& from, const QDateTime& to)
{
    // A missing start or end time yields 0 seconds rather than a span measured from an invalid
    // time.
    if (!from.isValid() || !to.isValid())
        return 0;
    // Example: 1500 ms between the two times gives 1.5; an end before the start gives a negative
    // value.
    return double(from.msecsTo(to)) / 1000.0;
}

// A folder whose walk is over and every file of which has ended, done or failed.
bool folderHasEnded(const TransferDirection& direction, DownLoadAndUploadItem& item)
{
    if (!item.isFolder())
        return false;
    // A folder with no children (its walk not yet delivered, or nothing found) never counts as
    // ended, so it is queued as usual instead of retried.
    const auto children = item.childArray();
    return !children.isEmpty() && std::all_of(children.begin(), children.end(), [&direction](const ItemPtr& child) {
        return child->state() == direction.done || child->state() == direction.failed;
    });
}

// A folder that ended with files missing, queued again (the row's Retry): its failed
// files go again into the folders the walk made; the walk is not repeated and the
// files that arrived stay. It ends by the folder rule once they have.
void retryFailedFiles(BaseDrive& drive, const TransferDirection& direction, const ItemPtr& item)
{
    // The shared pointer keeps the drive alive until the dispatched block has run.
    const std::shared_ptr<BaseDrive> self = drive.shared_from_this();
    Dispatch::dispatchMain([self, direction, item] {
        DriveItemList failed;
        // Only children in the failed state are sent again; done files keep their state and are
        // not transferred twice.
        const auto children = item->childArray();
        std::copy_if(children.begin(), children.end(), std::back_inserter(failed),
                     [&direction](const ItemPtr& child) { return child->state() == direction.failed; });
        // The folder goes back to waiting and is held again before any file is queued, so the
        // files' ends are counted against a held, waiting folder.
        item->setState(direction.waiting);
        self->holdFolderItem(item);
        // Nothing had failed: the folder is ended through endFolderWhenSettled, and a history row
        // is written only when that reports an end. Otherwise the failed files go through the
        // direction's batch queue operation, the same one finishFolder uses for a walk's files.
        if (failed.empty()) {
            if (TransferText::endFolderWhenSettled(*item, direction.isDownload()))
                TransferHistoryWriter::recordFinished(item);
            return;
        }
        (self.get()->*direction.queueItems)(failed);
    });
}

// Queues one item in its direction; the start is decided on the main thread.
void queueItem(BaseDrive& drive, const TransferDirection& direction, const ItemPtr& item)
{
    // A null item is ignored.
    if (!item)
        return;
    // A folder whose files have all ended is not walked again; only its failed files are retried.
    if (folderHasEnded(direction, *item)) {
        retryFailedFiles(drive, direction, item);
        return;
    }
    // Set at once on the calling thread, so a state read made before the main thread runs enqueue
    // already sees waiting.
    item->setState(direction.waiting);
    const std::shared_ptr<BaseDrive> self = drive.shared_from_this();
    // Runs on the main thread. It adds the item to its direction's list, the sync list or the
    // regular one by isSync, and holds a folder through holdFolderItem.
    auto enqueue = [self, direction, item] {
        DriveItemList& list = direction.list(*self, item->isSync());
        // Queued again (a resume of an item that never started): listed once.
        if (!listContains(list, item.get()))
            list.push_back(item);
        if (item->isFolder())
            self->holdFolderItem(item);
    };
    // Runs on the main thread one pass after enqueue and decides whether the item runs now.
    auto start = [self, direction, item] {
        // A cancel, a pause or a start through the queue may have come first.
        if (item->state() != direction.waiting || !listContains(direction.list(*self, item->isSync()), item.get()) ||
            direction.holdsSlot(*self, item))
            return;
        // No free slot: the item stays listed and waiting.
        if (!direction.hasFreeSlot(*self, item->isSync()))
            return;  // waits for the direction's start-next operation
        // The slot check has passed, so the direction's run operation starts the item.
        direction.run(*self, item);
    };
    // Both branches run enqueue on the main thread and start in a later main-thread pass. Items
    // queued together are therefore all listed before any is checked for a slot. By then start may
    // find its item already run through startNext, or cancelled.
    if (Dispatch::isMainThread()) {
        enqueue();
        Dispatch::dispatchMain(start);
    } else {
        // The lists belong to the main thread.
        Dispatch::dispatchMain([enqueue, start] {
            enqueue();
            Dispatch::dispatchMain(start);
        });
    }
}

// The end of a folder's analysis, on the main thread: `queued` (its files in the order
// they start) go to the queue, or an empty folder ends done at 100 %.
void finishFolder(BaseDrive& drive, const TransferDirection& direction, const ItemPtr& item,
                  const DriveItemList& queued, bool walked)
{
    // Files the walk already found failed are counted, not queued.
    DriveItemList toQueue;
    // Example: queued holds A (waiting), B (failed) and C (waiting), so toQueue is A and C. B
    // stays among the folder's children and counts at the folder's end.
    std::copy_if(queued.begin(), queued.end(), std::back_inserter(toQueue),
                 [&direction](const ItemPtr& child) { return child->state() != direction.failed; });
    // Transitions: a complete walk turns analyzing or waiting into waiting, and an incomplete one
    // turns them into failed. A paused folder whose walk was incomplete also fails. Cancelled
    // folders, and paused folders with a complete walk, keep their state.
    const TransferState state = item->state();
    // Waiting: resumed during its walk, it goes on as if it had never been paused.
    if (state == direction.analyzing || state == direction.waiting)
        item->setState(walked ? direction.waiting : direction.failed);
    else if (!walked && state == TransferState::DownloadPaused)
        item->setState(direction.failed);  // a resume would bring back only what was read
    (drive.*direction.removeTask)(item);
    // Only a waiting folder goes on. A paused or cancelled folder keeps its children set but
    // queues none.
    if (item->state() == direction.waiting) {
        if (!toQueue.empty()) {
            (drive.*direction.queueItems)(toQueue);
        } else if (queued.empty()) {
            // queued is empty, so the walk found no files at all and the folder is done at once.
            item->setProgress(100);
            item->setState(direction.done);
            TransferHistoryWriter::recordFinished(item);
        } else if (TransferText::endFolderWhenSettled(*item, direction.isDownload())) {
            TransferHistoryWriter::recordFinished(item);  // every file failed in the walk
        }
    } else if (item->state() == direction.failed) {
        // A failed walk writes its history row here. A cancelled or paused folder writes none, and
        // startNext below still runs in every case because the slot is free.
        TransferHistoryWriter::recordFinished(item);
    }
    // The freed slot goes to the first waiting item, older ones before the new files.
    (drive.*direction.startNext)(item->isSync());
}

// After a folder's walk (on the analysis queue): the files become the folder's
// children and its size their sum on the main thread, which then ends the analysis.
void deliverFolder(const std::shared_ptr<BaseDrive>& self, const TransferDirection& direction, const ItemPtr& item,
                   const DriveItemList& children, const DriveItemList& queued, bool walked)
{
    // Each child's parent is set on the analysis queue before the main thread sees the children. A
    // file reports its end to this parent through failDownloadItem and checkUploadParent.
    const std::shared_ptr<DownloadAndUploadDelegate> parent = item;
    for (const ItemPtr& child : children)
        child->setParent(parent);
    // Summed off the main thread; negative sizes count as zero.
    const qint64 total = sumOfSizes(children);
    Dispatch::dispatchMain([self, direction, item, children, queued, total, walked] {
        // The folder's list keeps the walk's order. queued may be ordered differently and is used
        // only to queue.
        item->setChildArray(toList(children));
        item->setFileSize(total);
        finishFolder(*self, direction, item, queued, walked);
    });
}

// On the main thread: the item's slot is freed, then the next waiting item starts.
void finishTask(const std::shared_ptr<BaseDrive>& self, const TransferDirection& direction, const ItemPtr& item)
{
    // Its run has ended: from now on a resume queues it anew rather than waiting for it.
    if (Dispatch::isMainThread())
        direction.forgetSlot(*self, item.get());
    // Off the main thread, forgetting the slot waits for this block. Here a retried item forgets
    // its slot and gives back one active count while staying listed; any other item is removed
    // through removeTask.
    Dispatch::dispatchMain([self, direction, item] {
        if (item->state() == direction.waiting) {
            // Queued again between its end and now (a retry): it keeps its place in the
            // list, and only the slot of the run that ended is given back.
            direction.forgetSlot(*self, item.get());
            // Example: with two runs active and this item queued again, one remains active, and
            // the item waits in the list for startNext.
            qint64& active = direction.active(*self, item->isSync());
            // The count never goes below zero.
            if (active > 0)
                --active;
        } else {
            (self.get()->*direction.removeTask)(item);
        }
        (self.get()->*direction.startNext)(item->isSync());
    });
}

} // namespace

// ---------------------------------------------------------------- queuing

void ProviderDrive::downloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    // Queues a file or folder for download. A folder whose files have all ended retries only its
    // failed files.
    queueItem(*this, kDownloadDirection, item);
}

void ProviderDrive::uploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    // Queues a file or folder for upload, on the same terms as downloadItem.
    queueItem(*this, kUploadDirection, item);
}

// ---------------------------------------------------------------- folder download

void ProviderDrive::downloadFolder(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    // A null item is ignored, and no slot is taken for it.
    if (!item)
        return;
    // The folder holds a slot while it is listed.
    kDownloadDirection.takeSlot(*this, item);
    // Set before the walk is queued: walkDownloadFolder checks for a cancel at each level, and
    // finishFolder reads the state after the walk.
    item->setState(TransferState::DownloadAnalyzing);
    auto self = std::static_pointer_cast<ProviderDrive>(shared_from_this());
    // The walk, with its blocking listing calls, runs on the analysis queue. self keeps the drive
    // alive until the walk is delivered.
    downloadAnalyseFolderQueue->addOperationWithBlock([self, item] {
        item->setCurrentStartTime(Clock::now());
        DriveItemList children;
        bool listed = false;
        // A missing or relative download folder leaves listed false, so finishFolder fails the
        // folder.
        const QString base = item->downloadPath();
        if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
            spdlog::warn("folder download without a usable download folder");
        } else {
            // The name queuing gave it (two folders of one name queued together are
            // numbered apart), else its own.
            const QString held = item->localPath();
            // Example: base "/dl" with held path "/dl/Photos(1)" gives top "Photos(1)". A held
            // path in another folder, or none, gives the safe form of the cloud name.
            const QString top = !held.isEmpty() && QFileInfo(held).absolutePath() == QDir::cleanPath(base)
                                    ? QFileInfo(held).fileName()
                                    : AppPaths::safeComponent(item->fileName());
            // The walk starts at "/" plus top, below the cleaned base, as the top level.
            // explainFolderFailure keeps the first reason set, so the top folder is named only
            // when no deeper level named its own failure.
            listed = self->walkDownloadFolder(item->itemIDOrPath(), children, QStringLiteral("/") + top,
                                              QDir::cleanPath(base), item, true);
            if (!listed)
                explainFolderFailure(*item, QStringLiteral("TransferControl_FolderListFailedTxt"), item->fileName());
        }
        // The files are queued shallowest folder first; the folder keeps them as listed.
        DriveItemList sorted = children;
        // The sort is stable, so files that compare equal keep their listing order. sorted is a
        // copy; children keeps the walk's order for the folder's list.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const ItemPtr& a, const ItemPtr& b) { return a->compare(*b) < 0; });
        // children becomes the folder's list, sorted gives the queue order, and listed decides
        // between waiting and failed.
        deliverFolder(self, kDownloadDirection, item, children, sorted, listed);
    });
}

void ProviderDrive::getAllFile(const QString& folderID, DriveItemList& allChildArray, const QString& parentPath,
                               const QString& filePath, const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    // A null item skips the walk. parentPath is made safe first, and the walk's outcome is
    // dropped, so callers see only the filled list.
    if (item)
        walkDownloadFolder(folderID, allChildArray, safeRelative(parentPath), QDir::cleanPath(filePath), item, true);
}

// A cancel returns true so the walk unwinds as if listed. finishFolder then sees the cancelled
// state and neither queues nor fails the folder.
bool ProviderDrive::walkDownloadFolder(const QString& folderID, DriveItemList& allChildArray, const QString& relative,
                                       const QString& base, const std::shared_ptr<DownLoadAndUploadItem>& item,
                                       bool top)
{
    // A cancel stops the walk at the next folder level.
    if (item->state() == TransferState::DownloadCancelled)
        return true;
    // A provider's own listing may not report its outcome: then it counts as complete.
    setLastListingFailed(false);
    // getList reports failure only through the shared flag, which is read right after it.
    const QVariantMap listing = getList(folderID);
    if (lastListingFailed()) {
        // A folder read in part would end done with files missing: the whole download fails.
        spdlog::warn("folder download: a listing failed{}", top ? "" : " below the top");
        // false makes every level of the recursion above return false at once. Files appended so
        // far stay in the list but are not queued.
        return false;
    }
    // The listing is turned into folders made on disk and file items appended to allChildArray.
    return walkListedFolder(listing, allChildArray, relative, base, item);
}

// Example: the listing of subfolder C below B fails. B's walk explains with "C", and the top
// level's later call finds a reason already set and leaves it.
void ProviderDrive::explainFolderFailure(DownLoadAndUploadItem& item, const QString& key, const QString& folderName)
{
    // The deepest folder names the failure: the first reason set stays.
    const TransferState state = item.state();
    // A cancelled transfer gets no failure reason.
    if (state == TransferState::DownloadCancelled || state == TransferState::UploadCancelled ||
        !item.failureReason().isEmpty())
        return;
    // Every "%@" in the localized text is replaced by the folder name.
    item.setFailureReason(LocalizedText(key).replace(QLatin1String("%@"), folderName));
}

QString ProviderDrive::walkFolderID(const QVariantMap& entry) const
{
    // The id a subfolder is listed by; idText turns a numeric id into whole-number text.
    return idText(entry.value(QStringLiteral("id")));
}

bool ProviderDrive::walkListedFolder(const QVariantMap& listing, DriveItemList& allChildArray, const QString& relative,
                                     const QString& base, const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    // Each level's local folder is made before its entries are read. A taken name gets the next
    // free number.
    const QString target = base + relative;
    QString numbered = makeFreeFolder(target);
    if (numbered.isEmpty()) {
        spdlog::warn("folder download: a local folder could not be made");
        // No folder could be made, so getFilePathAlias's path for the target is used and the walk
        // goes on rather than failing.
        numbered = getFilePathAlias(target);
    }
    // The folder item follows the numbering of its own folder: with "/dl/Photos" taken, its
    // localPath becomes "/dl/Photos(1)". Base is then cut from the front only, so base "/dl" and
    // "/dl/Photos(1)" give "/Photos(1)", and subfolder Trip is walked as "/Photos(1)/Trip".
    if (item->localPath() == target)
        item->setLocalPath(numbered);
    // The download folder goes once, from the front: a numbered folder keeps its number below.
    const QString numberedRelative = numbered.mid(base.size());

    // Subfolders are walked depth first as they come, so a subfolder's files are appended before
    // the files listed after it.
    for (const QVariant& value : listingEntries(listing)) {
        const QVariantMap entry = value.toMap();
        if (isFolderEntry(entry)) {
            // Subfolder local names use safeComponent, and each subfolder is walked as a lower
            // level.
            if (!walkDownloadFolder(walkFolderID(entry), allChildArray,
                                    joinRelative(numberedRelative, AppPaths::safeComponent(entryName(entry))), base,
                                    item, false)) {
                // Names the subfolder whose walk failed, unless a deeper level already set a
                // reason.
                explainFolderFailure(*item, QStringLiteral("TransferControl_FolderListFailedTxt"), entryName(entry));
                return false;
            }
            continue;
        }
        // Files are not made on disk here; each records its numbered folder relative to base, and
        // base itself, as its download path.
        ItemPtr child = fileItemFromEntry(entry);
        child->setParentPath(numberedRelative);
        child->setIsParentPath(true);
        child->setDownloadPath(base);
        allChildArray.push_back(std::move(child));
    }
    return true;
}

std::shared_ptr<DownLoadAndUploadItem> ProviderDrive::fileItemFromEntry(const QVariantMap& entry) const
{
    // The item gets its name through entryName, so Google Photos entries use "filename".
    auto child = std::make_shared<DownLoadAndUploadItem>();
    child->setFileName(entryName(entry));
    // A Google Photos entry carries a baseUrl. The download address is built from it, with a
    // suffix chosen by whether mimeType contains "image", and no size is read from the entry.
    if (providerKind() == ProviderKind::GooglePhotos) {
        const QString mimeType = entry.value(QStringLiteral("mimeType")).toString();
        const QString suffix = mimeType.contains(QStringLiteral("image")) ? QStringLiteral("=d") : QStringLiteral("=dv");
        child->setItemDownloadURL(entry.value(QStringLiteral("baseUrl")).toString() + suffix);
        // The address expires: the id lets the download ask for a fresh one.
        child->setItemIDOrPath(idText(entry.value(QStringLiteral("id"))));
        return child;
    }
    // idText keeps numeric ids free of a fraction.
    child->setItemIDOrPath(idText(entry.value(QStringLiteral("id"))));
    // A missing size reads as 0.
    child->setFileSize(entry.value(QStringLiteral("size")).toLongLong());
    // A file the cloud hands out only as an export says so in its entry.
    if (entry.contains(QStringLiteral("downloadable")))
        child->setIsDownloadable(entry.value(QStringLiteral("downloadable")).toBool());
    return child;
}

void ProviderDrive::getTargetAllFile(const QString& folderID, const QString& parentPath, DriveItemList& allChildArray,
                                     const QString& filePath)
{
    // A provider's own listing may not report its outcome: then it counts as complete.
    setLastListingFailed(false);
    // Each level clears and reads the shared flag around its own listing. A failure deeper down is
    // caught by the check after the recursive call below.
    const QVariantMap listing = getList(folderID);
    // Its caller learns from lastListingFailed() that the tree is incomplete, and stops.
    if (lastListingFailed()) {
        spdlog::warn("sync listing: a listing failed");
        return;
    }
    QString relative = parentPath;
    // An empty filePath means no local tree: names stay as the cloud gives them, nothing is made
    // on disk, and file download paths are empty.
    const bool local = !filePath.isEmpty();
    const QString base = local ? QDir::cleanPath(filePath) : QString();
    if (local) {
        // Example: "a//b" becomes "/a/b" in safe form before numbering.
        relative = safeRelative(parentPath);
        // The root of the tree is the base folder itself: nothing to number there.
        if (relative != QStringLiteral("/")) {
            // The folder is made on disk while listing, numbered if its name is taken, so the
            // paths handed to children name folders that exist.
            QString numbered = makeFreeFolder(base + relative);
            if (numbered.isEmpty()) {
                spdlog::warn("sync listing: a local folder could not be made");
                // No folder could be made, so getFilePathAlias's path stands in and listing goes
                // on.
                numbered = getFilePathAlias(base + relative);
            }
            // Base is cut from the front, so the numbered suffix stays part of the relative path.
            relative = numbered.mid(base.size());
        }
    }
    // Entries keep listing order. A folder item follows every item of its subtree.
    for (const QVariant& value : listingEntries(listing)) {
        const QVariantMap entry = value.toMap();
        const QString name = entryName(entry);
        // Local paths are built from safe names only.
        const QString pathName = local ? AppPaths::safeComponent(name) : name;
        // Folder items carry id, cloud name, parent and path, and are listed recursively before
        // being appended.
        if (isFolderEntry(entry)) {
            auto folder = std::make_shared<DownLoadAndUploadItem>();
            const QString id = idText(entry.value(QStringLiteral("id")));
            folder->setItemIDOrPath(id);
            folder->setFileName(name);
            folder->setParentPath(relative);
            folder->setIsFolder(true);
            folder->setFilePath(joinRelative(relative, pathName));
            // The subtree comes first, so each folder follows its contents in allChildArray.
            getTargetAllFile(id, folder->filePath(), allChildArray, filePath);
            // A failure anywhere below returns at once, leaving out this folder and the rest of
            // this level. The flag stays set for the caller.
            if (lastListingFailed())
                return;
            allChildArray.push_back(std::move(folder));
            continue;
        }
        // File items record the relative folder, their own path and the base folder as download
        // path (empty when there is no local tree).
        ItemPtr file = fileItemFromEntry(entry);
        file->setIsFolder(false);
        file->setParentPath(relative);
        file->setFilePath(joinRelative(relative, pathName));
        file->setDownloadPath(base);
        file->setIsParentPath(true);
        allChildArray.push_back(std::move(file));
    }
}

// ---------------------------------------------------------------- folder upload

void ProviderDrive::uploadFolder(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    // A null item is ignored, and no slot is taken for it.
    if (!item)
        return;
    kUploadDirection.takeSlot(*this, item);
    // Set before the walk is queued, so a cancel during the walk is seen by walkUploadFolder.
    item->setState(TransferState::UploadAnalyzing);
    auto self = std::static_pointer_cast<ProviderDrive>(shared_from_this());
    // The walk, with its remote folder creations, runs on the upload analysis queue.
    uploadAnalyseFolderQueue->addOperationWithBlock([self, item] {
        item->setCurrentStartTime(Clock::now());
        DriveItemList children;
        bool created = false;
        const QString localPath = item->localPath();
        // A missing path, or one that is not a directory, fails the folder with no files.
        if (localPath.isEmpty() || !QFileInfo(localPath).isDir())
            spdlog::warn("folder upload: the local folder is missing");
        else
            created = self->walkUploadFolder(QDir::cleanPath(localPath), item->uploadParent(), children, item);
        // The files are queued in the order the walk found them.
        deliverFolder(self, kUploadDirection, item, children, children, created);
    });
}

void ProviderDrive::createFolder(const QString& localPath, const QString& parent, DriveItemList& allChildArray,
                                 const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    // A null item skips the walk. The outcome is dropped; callers see only the filled list.
    if (item)
        walkUploadFolder(QDir::cleanPath(localPath), parent, allChildArray, item);
}

bool ProviderDrive::walkUploadFolder(const QString& localPath, const QString& parent, DriveItemList& allChildArray,
                                     const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    // pCloud makes the current level's folder before it looks for a cancel.
    const bool cancelTestFirst = providerKind() != ProviderKind::PCloud;
    // Outside pCloud, a cancel found before the remote folder is made fails this level, and the
    // false return unwinds every caller.
    if (cancelTestFirst && item->state() == TransferState::UploadCancelled)
        return false;
    const QString name = QFileInfo(localPath).fileName();
    // The remote folder is named after the local one and made under parent. The reply's form
    // depends on the service and is read by createdFolderReference.
    const QVariantMap reply = createFolder(name, parent);
    // The reference is the parent for this level's files and subfolders. An empty one means the
    // folder was not made.
    const QString reference = createdFolderReference(reply, *item);
    if (reference.isEmpty()) {
        // A name the service refuses (OneDrive ":" and "?", Box and Dropbox trailing
        // blanks, ...): the folder's files would silently stay behind.
        spdlog::warn("folder upload: a remote folder could not be made");
        explainFolderFailure(*item, QStringLiteral("TransferControl_FolderRefusedTxt"), name);
        return false;
    }
    // pCloud: a cancel found after the folder exists ends this level as complete, with none of its
    // files.
    if (!cancelTestFirst && item->state() == TransferState::UploadCancelled)
        return true;

    // Entries come in name order. Subfolders are made and walked as met, so their files are
    // appended between this level's files.
    for (const LocalUploadEntry& entry : localUploadEntries(localPath)) {
        if (entry.isFolder) {
            // The folder fails as a whole; what was made so far stays.
            if (!walkUploadFolder(entry.path, reference, allChildArray, item))
                return false;
            continue;
        }
        // Each local regular file becomes an item with its name, path and stat size.
        auto child = std::make_shared<DownLoadAndUploadItem>();
        child->setFileName(entry.name);
        child->setLocalPath(entry.path);
        // The file goes into the remote folder this level made.
        child->setUploadParent(reference);
        child->setFileSize(entry.size);
        allChildArray.push_back(std::move(child));
    }
    return true;
}

std::vector<ProviderDrive::LocalUploadEntry> ProviderDrive::localUploadEntries(const QString& localPath)
{
    std::vector<LocalUploadEntry> out;
    const QDir dir(localPath);
    // Hidden and system entries are included, "." and ".." are not, and entries sort by name.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // The skip below is a substring match, so any name containing ".DS_Store" is left out, not
        // only that exact name.
        const QString name = entry.fileName();
        if (name.contains(QStringLiteral(".DS_Store")))
            continue;
        const QString path = entry.absoluteFilePath();
        struct stat info {};
        // lstat: a symbolic link is skipped, whatever it points at.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            continue;
        // lstat does not follow links. Only directories and regular files pass: links, devices,
        // sockets and pipes are dropped, and a path lstat can't read is skipped without a log.
        if (S_ISDIR(info.st_mode))
            out.push_back({path, name, true, 0});
        else if (S_ISREG(info.st_mode))
            out.push_back({path, name, false, qint64(info.st_size)});
    }
    return out;
}

// ---------------------------------------------------------------- per provider

QVariantList ProviderDrive::parseListDic(const QVariantMap&)
{
    // This form reads nothing from the listing and returns an empty list.
    return {};
}

QVariantList ProviderDrive::listingEntries(const QVariantMap& listing)
{
    // A Google Photos listing keeps its entries under "GooglePhotoitems"; every other kind goes
    // through parseListDic.
    if (providerKind() == ProviderKind::GooglePhotos)
        return listing.value(QStringLiteral("GooglePhotoitems")).toList();
    return parseListDic(listing);
}

bool ProviderDrive::isFolderEntry(const QVariantMap& entry) const
{
    // Each service marks folders its own way. For a kind that only breaks here, no entry is a
    // folder.
    switch (providerKind()) {
    case ProviderKind::Dropbox:
    case ProviderKind::Box:
        // For Dropbox and Box the "folder" field must hold the text "folder".
        return entry.value(QStringLiteral("folder")).toString() == QStringLiteral("folder");
    case ProviderKind::GoogleDrive:
        return entry.value(QStringLiteral("mimeType")).toString() ==
               QStringLiteral("application/vnd.google-apps.folder");
    case ProviderKind::OneDrive:
        // For OneDrive the key's presence is enough, whatever it holds.
        return entry.contains(QStringLiteral("folder"));
    case ProviderKind::PCloud:
        // For pCloud the flag is read as a boolean.
        return entry.value(QStringLiteral("isfolder")).toBool();
    case ProviderKind::GooglePhotos:
        return entry.value(QStringLiteral("mimeType")).toString() == QStringLiteral("folder");
    case ProviderKind::ICloudDrive:
    case ProviderKind::Facebook:
    case ProviderKind::Instagram:
    case ProviderKind::Twitter:
    case ProviderKind::Yandex:
    case ProviderKind::None:
        break;
    }
    return false;
}

QString ProviderDrive::entryName(const QVariantMap& entry) const
{
    // Google Photos entries name themselves under "filename", all others under "name".
    return entry.value(providerKind() == ProviderKind::GooglePhotos ? QStringLiteral("filename")
                                                                     : QStringLiteral("name"))
        .toString();
}

// Returns the id that the next level's folders and files are made under. An empty result makes
// walkUploadFolder fail the folder as refused.
QString ProviderDrive::createdFolderReference(const QVariantMap& reply, DownLoadAndUploadItem& folderItem) const
{
    switch (providerKind()) {
    case ProviderKind::GoogleDrive:
    case ProviderKind::OneDrive:
    case ProviderKind::Box: {
        const QString id = idText(reply.value(QStringLiteral("id")));
        // The item's id is set only while it is empty. The walk makes the top folder first, so
        // that folder's id wins, and deeper folders find the id already set.
        if (!id.isEmpty() && folderItem.itemIDOrPath().isEmpty())
            folderItem.setItemIDOrPath(id);
        return id;
    }
    case ProviderKind::PCloud: {
        // An empty reply, or one carrying "error", means no folder was made.
        if (reply.isEmpty() || reply.contains(QStringLiteral("error")))
            return {};
        const QVariant metadata = reply.value(QStringLiteral("metadata"));
        // The id sits in metadata.folderid. Metadata that is not a map gives none.
        const QString id = isMap(metadata) ? idText(metadata.toMap().value(QStringLiteral("folderid"))) : QString();
        if (!id.isEmpty() && folderItem.itemIDOrPath().isEmpty())
            folderItem.setItemIDOrPath(id);
        return id;
    }
    case ProviderKind::Dropbox:  // its own drive reads its reply
    case ProviderKind::GooglePhotos:
    case ProviderKind::ICloudDrive:
    case ProviderKind::Facebook:
    case ProviderKind::Instagram:
    case ProviderKind::Twitter:
    case ProviderKind::Yandex:
    case ProviderKind::None:
        return {};
    }
    return {};
}

// ---------------------------------------------------------------- ends of transfers

void ProviderDrive::startContentDownload(const std::shared_ptr<DownLoadAndUploadItem>& item,
                                         std::function<QString(const DownLoadAndUploadItem&)> urlOf)
{
    if (!item)
        return;
    // The slot and the Downloading state are taken before the guarded operation, so a token
    // failure still leaves a slot for finishDownloadTask to free.
    countRunningDownload(item);
    // Weak: if the drive is gone when the operation runs, both callbacks do nothing.
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    performGuardedOperation(
        GuardedOperation::StartDownload,
        [weak, item, urlOf] {
            auto self = std::static_pointer_cast<ProviderDrive>(weak.lock());
            if (!self)
                return;
            item->setCurrentStartTime(Clock::now());
            // urlOf is asked only now, once the guard lets the download start. The handler from
            // endingDownload reports the end and frees the slot.
            self->downloadFrom(item, urlOf(*item), self->endingDownload(item));
        },
        [weak, item](const std::shared_ptr<DriveAPIResponse>&) {
            // The token could not be renewed: the download ends instead of holding its slot.
            if (auto self = std::static_pointer_cast<ProviderDrive>(weak.lock()))
                self->endDownloadFailed(item, QStringLiteral("0---The access token could not be renewed."));
        });
}

void ProviderDrive::startPacedOwnDownload(const std::shared_ptr<DownLoadAndUploadItem>& item,
                                          std::function<void()> begin)
{
    // As with startContentDownload, the slot is taken before the guarded operation.
    countRunningDownload(item);
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    performGuardedOperation(
        GuardedOperation::StartDownload,
        [weak, item, begin] {
            if (auto self = std::static_pointer_cast<ProviderDrive>(weak.lock())) {
                // begin joins the pacer's queue and runs only while the drive still exists.
                self->startPacedDownload(item, [weak, begin] {
                    if (auto drive = weak.lock())
                        begin();
                });
            }
        },
        [weak, item](const std::shared_ptr<DriveAPIResponse>&) {
            // Only the text after "---" becomes the error's message.
            if (auto self = std::static_pointer_cast<ProviderDrive>(weak.lock()))
                self->endDownloadFailed(item, QStringLiteral("0---Refresh Token Invalid"));
        });
}

bool ProviderDrive::isFetchableLink(const QUrl& link, const QString& apiHost)
{
    // https always passes. Plain http passes only when apiHost's own scheme is http. Any other
    // scheme, or a link without a host, fails.
    const bool plainAllowed = QUrl(apiHost).scheme() == QLatin1String("http");
    return link.isValid() && !link.host().isEmpty() &&
           (link.scheme() == QLatin1String("https") || (plainAllowed && link.scheme() == QLatin1String("http")));
}

QString ProviderDrive::originOf(const QUrl& link)
{
    return link.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        .toString();
}

qint32 ProviderDrive::thumbnailEdge(const QString& size, qint32 largest)
{
    // Any other size text, such as "large", an unknown word or an empty string, gets largest.
    if (size == QLatin1String("small"))
        return 64;
    if (size == QLatin1String("medium"))
        return 128;
    return largest;
}

DownloadCompletionHandler ProviderDrive::endingDownload(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    // The handler holds the drive weakly, so a download that ends after the drive is gone reports
    // nothing and frees no slot.
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    return [weak, item](const QVariant&, const std::optional<TransportError>& error) {
        auto self = std::static_pointer_cast<ProviderDrive>(weak.lock());
        if (!self)
            return;
        // The end is reported first, then finishDownloadTask frees the slot and starts the next
        // item.
        self->reportDownloadEnd(item, error);
        self->finishDownloadTask(item);
    };
}

void ProviderDrive::endDownloadFailed(const std::shared_ptr<DownLoadAndUploadItem>& item, const QString& text)
{
    // The text carries a code before "---", and only the part after it becomes the message, under
    // code -1. Example: "0---The access token could not be renewed." gives "The access token could
    // not be renewed."
    const TransportError error(TransportError::URLErrorDomain, -1, text.section(QStringLiteral("---"), 1));
    item->setError(error);
    // Its history row, and its folder's end when it was the folder's last file.
    failDownloadItem(item);
    // The report sees the error and, for a file of a folder, waits for the folder's final state.
    reportDownloadEnd(item, error);
    finishDownloadTask(item);
}

void ProviderDrive::downloadFrom(const std::shared_ptr<DownLoadAndUploadItem>& item, const QString& url,
                                 DownloadCompletionHandler completionHandler)
{
    if (!item)
        return;
    // The address and the GET method are set on the item before it is handed over.
    item->setUrlString(url);
    item->setHttpMethod(QStringLiteral("GET"));
    handToDownloader(item, std::move(completionHandler));
}

void ProviderDrive::handToDownloader(const std::shared_ptr<DownLoadAndUploadItem>& item,
                                     DownloadCompletionHandler completionHandler)
{
    // No downloader is available for this drive.
    auto loader = downLoader();
    if (!loader) {
        // The item fails at once and the handler, if given, hears the error. A handler from
        // endingDownload therefore still frees the slot.
        const TransportError error(TransportError::URLErrorDomain, -1013, QStringLiteral("No access token"));
        item->setError(error);
        failDownloadItem(item);
        if (completionHandler)
            completionHandler(QVariant(), error);
        return;
    }
    // Each hand-over attaches the drive's current token renewal and retry policy to the
    // downloader.
    loader->setTokenRenewal(transferTokenRenewal());
    loader->setRetryPolicy(retryPolicy());
    loader->downloadItem(item, std::move(completionHandler));
}

bool ProviderDrive::renewTokenForTransfer(const QString& refusedToken)
{
    // A renewal already happened after this token was refused, so the current token is newer and
    // no second refresh is made.
    if (renewedSince(refusedToken))
        return true;
    spdlog::info("A transfer's token was refused: renewing it once");
    // Runs on the calling thread; transferTokenRenewal calls this from refreshQueue.
    const RefreshReport report = refreshTokenReport();
    // A refused refresh notifies on the main thread. The weak pointer skips the notice if the
    // drive is gone.
    if (report.outcome == TokenRefreshOutcome::TokenRefused) {
        std::weak_ptr<BaseDrive> weak = weak_from_this();
        Dispatch::dispatchMain([weak] {
            if (auto self = weak.lock())
                self->responseTokenInvalidWithNotify();
        });
    }
    // Only Refreshed counts as renewed. Other outcomes fail this renewal without the notice.
    return report.outcome == TokenRefreshOutcome::Refreshed;
}

DownLoader::TokenRenewal ProviderDrive::transferTokenRenewal()
{
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    // done receives the token to retry with, or an empty string to give up. Each path below calls
    // it.
    return [weak](const QString& refusedToken, const QByteArray& refusal,
                  std::function<void(const QString& token)> done) {
        auto self = std::static_pointer_cast<ProviderDrive>(weak.lock());
        if (!self) {
            done(QString());
            return;
        }
        // A renewal is tried when the refusal reads as an expired token, or when the refused token
        // is already stale.
        if (!self->isExpiredTokenRefusal(refusal) && !self->renewedSince(refusedToken)) {
            // A token the service calls wrong, not expired, and still the drive's own: no
            // renewal mends that.
            spdlog::warn("A download's token was refused, not as expired: no renewal");
            self->responseTokenInvalidWithNotify();
            done(QString());
            return;
        }
        // The renewal moves off the downloader's thread onto refreshQueue. done gets the renewed
        // access token, or an empty string.
        self->refreshQueue()->async([self, refusedToken, done] {
            done(self->renewTokenForTransfer(refusedToken) ? self->accessToken() : QString());
        });
    };
}

void ProviderDrive::endUploadSucceeded(const std::shared_ptr<DownLoadAndUploadItem>& item, qint64 size)
{
    // The request is dropped before the final notifications.
    item->setRequestAPI(nullptr);
    UpLoader::notifyUploadItemWithUploadcurrentSize(item, size);
    UpLoader::notifyUploadItemWithUploadProgress(item, 100.0);
    UpLoader::notifyUploadItemWithUploadState(item, quint64(TransferState::Uploaded));
    // The folder check comes before the report, so a folder ended here by endFolderWhenSettled can
    // already count as final when reportUploadSuccess checks its state.
    checkUploadParent(item);
    reportUploadSuccess(item);
    TransferHistoryWriter::recordFinished(item);
    finishUploadTask(item);
}

void ProviderDrive::endUploadFailed(const std::shared_ptr<DownLoadAndUploadItem>& item, const QString& text, bool quota)
{
    item->setRequestAPI(nullptr);
    // Read before failUploadItem, which keeps a cancelled state but marks anything else failed.
    const bool cancelled = item->state() == TransferState::UploadCancelled;
    failUploadItem(item);
    if (quota)
        responseStorageQuotaExceededWithNotify(*this);
    // A cancel is not reported as a failure.
    if (!cancelled)
        reportUploadFailure(item, text, true);
    // The history row is written before the slot is freed and the next upload starts.
    TransferHistoryWriter::recordFinished(item);
    finishUploadTask(item);
}

void ProviderDrive::finishDownloadTask(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    finishTask(shared_from_this(), kDownloadDirection, item);
}

void ProviderDrive::startPacedDownload(const std::shared_ptr<DownLoadAndUploadItem>& item,
                                       std::function<void()> start)
{
    // Starts join a first-in, first-out queue. While a spacing wait is pending, a new start just
    // waits its turn.
    m_pacedStarts.push_back({item, std::move(start)});
    // No wait is pending, so the queue is run now.
    if (!m_pacerWaiting)
        runPacedDownloadStarts();
}

void ProviderDrive::runPacedDownloadStarts()
{
    // Cleared first, so a start queued during this pass waits only if a new wait is set below.
    m_pacerWaiting = false;
    while (!m_pacedStarts.empty()) {
        PacedStart next = std::move(m_pacedStarts.front());
        m_pacedStarts.pop_front();
        // The item's state left Downloading while it waited, for example through a cancel or a
        // pause.
        if (next.item->state() != TransferState::Downloading) {
            // Nothing runs for it: the slot it took goes to the next waiting item.
            finishDownloadTask(next.item);
            continue;
        }
        // One start per pass; the next pass comes kDownloadStartSpacing later. Three items queued
        // together start at 0, at one spacing and at two spacings.
        next.start();
        m_pacerWaiting = true;
        std::weak_ptr<BaseDrive> weak = weak_from_this();
        // Weak, so a drive that is gone stops the pacer.
        Dispatch::dispatchAfter(kDownloadStartSpacing, [weak] {
            if (auto self = std::static_pointer_cast<ProviderDrive>(weak.lock()))
                self->runPacedDownloadStarts();
        });
        return;
    }
}

void ProviderDrive::finishUploadTask(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    finishTask(shared_from_this(), kUploadDirection, item);
}

void ProviderDrive::failDownloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    // Failed is set first, so the folder's settle check counts this file among the ended ones.
    item->setState(TransferState::DownloadFailed);
    TransferHistoryWriter::recordFinished(item);
    const auto parent = item->parent();
    // The folder gets its own history row when this file's end settles it.
    if (parent && TransferText::endFolderWhenSettled(*parent, true))
        TransferHistoryWriter::recordFinished(parent);
}

void ProviderDrive::countRunningDownload(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    // The slot is taken and the file marked Downloading; its folder is also marked Downloading.
    kDownloadDirection.takeSlot(*this, item);
    item->setState(TransferState::Downloading);
    if (auto parent = item->parent())
        parent->setState(TransferState::Downloading);
}

void ProviderDrive::countRunningUpload(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    // The slot is taken and the file marked Uploading; its folder is also marked Uploading.
    kUploadDirection.takeSlot(*this, item);
    item->setState(TransferState::Uploading);
    if (auto parent = item->parent())
        parent->setState(TransferState::Uploading);
}

bool ProviderDrive::isReadableFile(const QString& path)
{
    const QFileInfo info(path);
    // Empty paths, directories and unreadable files fail.
    return !path.isEmpty() && info.isFile() && info.isReadable();
}

bool ProviderDrive::readFileInPieces(const QString& path, const std::function<void(QByteArrayView piece)>& feed)
{
    QFile file(path);
    // An empty path or a file that won't open fails without feeding anything.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    // The size is read once at open, and reading stops when that many bytes have come.
    const qint64 size = file.size();
    qint64 read = 0;
    while (read < size) {
        // Pieces are 1 MiB, so a 2.5 MiB file feeds 1, 1 and 0.5 MiB. An empty file feeds nothing
        // and succeeds.
        const QByteArray piece = file.read(1 << 20);
        // A read that returns nothing before the size is reached fails the whole read.
        if (piece.isEmpty())
            return false;
        feed(piece);
        read += piece.size();
    }
    return read == size;
}

bool ProviderDrive::isLostReply(const BaseRequest& request)
{
    const auto& error = request.error();
    // Status 0 means no reply arrived; a transport error in the URL domain also counts as lost.
    return request.responseStatusCode() == 0 || (error && error->domain() == TransportError::URLErrorDomain);
}

void ProviderDrive::startOwnUpload(const std::shared_ptr<DownLoadAndUploadItem>& item, const char* provider,
                                   std::function<void(qint64 size)> start,
                                   std::function<void(const QString& text)> failed)
{
    // The slot is taken before the guarded operation, so each failure path has a slot to free.
    countRunningUpload(item);
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    performGuardedOperation(
        GuardedOperation::StartUpload,
        [weak, item, provider, start, failed] {
            auto self = weak.lock();
            if (!self)
                return;
            // Checked inside the guard, after its token step.
            if (!isReadableFile(item->localPath())) {
                spdlog::warn("{} upload: the local file cannot be read", provider);
                // The failure callback runs on the main thread.
                Dispatch::dispatchMain([self, failed] { failed(QStringLiteral("0---The file cannot be read.")); });
                return;
            }
            // start gets the file's size as it is at this moment.
            start(QFileInfo(item->localPath()).size());
        },
        [weak, failed](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto self = weak.lock())
                failed(QStringLiteral("0---The access token could not be renewed."));
        });
}

void ProviderDrive::failUploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    // Runs synchronously on the main thread, so the caller waits until the state, the folder check
    // and the history row are done.
    Dispatch::dispatchMainSync([item] {
        if (item->state() != TransferState::UploadCancelled)
            item->setState(TransferState::UploadFailed);
        // The folder's end is checked after this file's state is final.
        checkUploadParent(item);
        TransferHistoryWriter::recordFinished(item);
    });
}

void ProviderDrive::checkUploadParent(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    // A null item or a file without a folder does nothing.
    const auto parent = item ? item->parent() : nullptr;
    if (parent && TransferText::endFolderWhenSettled(*parent, false))
        TransferHistoryWriter::recordFinished(parent);
}

// ---------------------------------------------------------------- transfer analytics

QString ProviderDrive::byteCountText(qint64 bytes)
{
    // C locale with SI units and one decimal: 1500000 bytes gives "1.5 MB".
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

void ProviderDrive::setTransferDimensions() const
{
    // The language and drive type are attached as custom dimensions before each event.
    UsageTracker::customDimension({{QStringLiteral("chooseLanguage"), UsageTracker::getInstance().chooseLanguage()},
                                   {QStringLiteral("driveType"), driveType()}});
}

namespace {

QString folderLabel(const DownloadAndUploadDelegate& folder, TransferState doneState, const QString& sizeText,
                    const QString& speedText)
{
    // Counts children in the direction's done state; failed and unfinished ones don't count.
    qsizetype done = 0;
    const auto& children = const_cast<DownloadAndUploadDelegate&>(folder).childArray();
    for (const ItemPtr& child : children)
        done += child->state() == doneState ? 1 : 0;
    // Fields are separated by "---". Example: three children with two done give SuccessCount:2 and
    // TotalCount:3.
    return QStringLiteral("Type:Folder---Size:%1---Time:%2---Speed:%3/s---SuccessCount:%4---TotalCount:%5")
        .arg(sizeText)
        .arg(QString::asprintf("%2f", secondsBetween(folder.currentStartTime(), folder.currentEndTime())))
        .arg(speedText)
        .arg(done)
        .arg(children.size());
}

QString fileLabel(const QString& type, const QString& sizeText, double seconds, const QString& speedText)
{
    // A single file always reports one success out of one.
    return QStringLiteral("Type:%1---Size:%2---Time:%3---Speed:%4/s---SuccessCount:1---TotalCount:1")
        .arg(type, sizeText, QString::asprintf("%2f", seconds), speedText);
}

} // namespace

// What the analytics of one direction name.
struct TransferEvents {
    // category names the direction. folderAction or fileAction is chosen by whether the file has a
    // parent, and done is the state counted as success in a folder's label.
    TrackerEventCategory category;
    TrackerEventAction folderAction;
    TrackerEventAction fileAction;
    TransferState done;
    // Whose extension gives a file's type: the cloud name or the local path.
    QString (DownLoadAndUploadItem::*typedName)() const;
};

namespace {

// A download's type comes from the cloud name.
const TransferEvents kDownloadEvents{TrackerEventCategory::Download, TrackerEventAction::DownloadFolder,
                                     TrackerEventAction::DownloadFile, TransferState::Downloaded,
                                     &DownLoadAndUploadItem::fileName};
// An upload's type comes from the local path.
const TransferEvents kUploadEvents{TrackerEventCategory::Upload, TrackerEventAction::UploadFolder,
                                   TrackerEventAction::UploadFile, TransferState::Uploaded,
                                   &DownLoadAndUploadItem::localPath};

} // namespace

void ProviderDrive::reportTransferFailure(const TransferEvents& events,
                                          const std::shared_ptr<DownLoadAndUploadItem>& item, const QString& text,
                                          bool finishForm)
{
    // A sync item sends no event; the text becomes only its sync error label.
    if (item->isSync()) {
        item->setSyncErrorLabel(text);
        return;
    }
    const auto parent = item->parent();
    // With finishForm, a file of a folder reports only once the folder's state is final. Without
    // it, each failure reports at once.
    if (finishForm && parent && !isFinalTransferState(parent->state()))
        return;
    setTransferDimensions();
    // A file in a folder reports under the folder action.
    UsageTracker::event(events.category, parent ? events.folderAction : events.fileAction, TrackerLabelKind::Failed,
                        text, 1, UsageTracker::getCustomDictionary());
}

void ProviderDrive::reportTransferSuccess(const TransferEvents& events,
                                          const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (item->isSync())
        return;
    const auto parent = item->parent();
    // A file of a folder reports for the whole folder, once that has ended.
    if (parent) {
        // A file of a folder reports for the folder, once that has ended.
        if (!isFinalTransferState(parent->state()))
            return;
        // The folder's end time is stamped when a reporting file finds it final, and the label's
        // time runs from its start.
        parent->setCurrentEndTime(Clock::now());
        setTransferDimensions();
        UsageTracker::event(events.category, events.folderAction, TrackerLabelKind::Success,
                            folderLabel(*parent, events.done, byteCountText(parent->fileSize()),
                                        byteCountText(parent->currentMaxSpeed())),
                            1, UsageTracker::getCustomDictionary());
        return;
    }
    item->setCurrentEndTime(Clock::now());
    setTransferDimensions();
    // The type is the extension of the name chosen by typedName, so "a.jpg" gives "jpg".
    UsageTracker::event(events.category, events.fileAction, TrackerLabelKind::Success,
                        fileLabel(extensionOf(std::invoke(events.typedName, *item)), byteCountText(item->fileSize()),
                                  secondsBetween(item->currentStartTime(), item->currentEndTime()),
                                  byteCountText(item->currentMaxSpeed())),
                        1, UsageTracker::getCustomDictionary());
}

void ProviderDrive::reportDownloadEnd(const std::shared_ptr<DownLoadAndUploadItem>& item,
                                      const std::optional<TransportError>& error)
{
    if (!item)
        return;
    // The failure text takes the form code, then "---", then the description.
    if (error)
        reportTransferFailure(kDownloadEvents, item,
                              QStringLiteral("%1---%2").arg(error->code()).arg(error->localizedDescription()), true);
    else
        reportTransferSuccess(kDownloadEvents, item);
}

void ProviderDrive::reportUploadFailure(const std::shared_ptr<DownLoadAndUploadItem>& item, const QString& text,
                                        bool finishForm)
{
    if (item)
        reportTransferFailure(kUploadEvents, item, text, finishForm);
}

void ProviderDrive::reportUploadSuccess(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (item)
        reportTransferSuccess(kUploadEvents, item);
}
