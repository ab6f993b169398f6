// Transfer queueing and folder transfers, as every provider drive carries them.
#include "CloudAPI/providers/common/ProviderDrive.h"

#include "CloudAPI/model/DownLoadAndUploadItem.h"
#include "CloudAPI/transfer/TransferText.h"
#include "core/UsageTracker.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "core/VariantShape.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <spdlog/spdlog.h>

#include <sys/stat.h>

#include <algorithm>

namespace {

using VariantShape::isMap;

using ItemPtr = std::shared_ptr<DownLoadAndUploadItem>;

// Matches by identity (the raw pointer), not by any field, so two distinct items with equal names
// and ids are both kept in a list.
bool listContains(const DriveItemList& list, const DownLoadAndUploadItem* item)
{
    return std::any_of(list.begin(), list.end(), [item](const ItemPtr& entry) { return entry.get() == item; });
}

// A relative folder path ("/A/B") and a name joined by one "/".
QString joinRelative(const QString& relative, const QString& name)
{
    // Example: "/" and "a.txt" give "/a.txt"; "/A" and "a.txt" give "/A/a.txt"; an empty relative
    // gives "/a.txt".
    return relative.endsWith(u'/') ? relative + name : relative + u'/' + name;
}

// The relative path with every component made one safe name ("/" when it has none).
QString safeRelative(const QString& relative)
{
    // Empty components are dropped, so "//A//B/" comes out as "/A/B" once each part has passed
    // through safeComponent; "" and "/" both give "/".
    QStringList parts;
    for (const QString& part : relative.split(u'/', Qt::SkipEmptyParts))
        parts << AppPaths::safeComponent(part);
    return QStringLiteral("/") + parts.join(u'/');
}

// An id that may come as a number (pCloud): its decimal text.
QString idText(const QVariant& value)
{
    // A double or float id goes through qint64 before it becomes text, so 1234567890.0 gives
    // "1234567890" rather than QString::number's default "1.23457e+09"; a fractional part is cut
    // off. Strings and integer types use QVariant's own text.
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(qint64(value.toDouble()));
    default:
        return value.toString();
    }
}

qint64 sumOfSizes(const DriveItemList& items)
{
    // A negative size counts as zero, so an item with an unknown size of -1 does not lower the
    // folder's total.
    qint64 total = 0;
    for (const ItemPtr& item : items)
        total += std::max<qint64>(0, item->fileSize());
    return total;
}

QList<ItemPtr> toList(const DriveItemList& items)
{
    // Copies the shared pointers into the QList that setChildArray takes; both containers point at
    // the same items.
    return QList<ItemPtr>(items.begin(), items.end());
}

// The name's extension, without the dot ("" for none).
QString extensionOf(const QString& name)
{
    // The folder part is stripped first, so "/x.y/file" has no extension.
    const QString file = QFileInfo(name).fileName();
    const qsizetype dot = file.lastIndexOf(u'.');
    // dot > 0 means a leading dot is not an extension: ".profile" gives "", "a.tar.gz" gives "gz".
    return dot > 0 ? file.mid(dot + 1) : QString();
}

double secondsBetween(const QDateTime& from, const QDateTime& to)
{
    // An unset time on either side gives 0 seconds rather than a meaningless difference.
    if (!from.isValid() || !to.isValid())
        return 0;
    // Example: times 2500 ms apart give 2.5; a `to` earlier than `from` gives a negative value.
    return double(from.msecsTo(to)) / 1000.0;
}

} // namespace

// ---------------------------------------------------------------- queuing

void ProviderDrive::downloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (!item)
        return;
    // The state changes at once on the calling thread, before the list work below has run on the
    // main thread.
    item->setState(TransferState::DownloadWaiting);
    // Each lambda holds self, so the drive outlives every block it posts.
    auto self = std::static_pointer_cast<ProviderDrive>(shared_from_this());
    auto enqueue = [self, item] {
        // Sync items and user items have separate queues and separate slot counts.
        DriveItemList& list = item->isSync() ? self->syncdownloadArray : self->downloadArray;
        // Queued again (a resume of an item that never started): listed once.
        if (!listContains(list, item.get()))
            list.push_back(item);
        if (item->isFolder())
            self->holdFolderItem(item);
    };
    auto start = [self, item] {
        // A cancel, a pause or a start through the queue may have come first.
        const DriveItemList& list = item->isSync() ? self->syncdownloadArray : self->downloadArray;
        // start runs at least one main-loop turn after enqueue, so the item is checked again: it
        // must still be waiting and still listed.
        if (item->state() != TransferState::DownloadWaiting || !listContains(list, item.get()))
            return;
        // Without a free slot the item stays listed in DownloadWaiting.
        if (!self->isDownloadActivityLessMax(item->isSync()))
            return;  // waits for startNextDownloadTaskIfAllow
        if (item->isFolder())
            self->downloadFolder(item);
        else
            self->startDownloadItem(item);
    };
    // Even on the main thread the start is posted rather than run, so items queued together in one
    // pass are all listed before any of them starts.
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

void ProviderDrive::uploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (!item)
        return;
    // Mirrors downloadItem with the upload lists, the UploadWaiting state and the upload slot
    // test.
    item->setState(TransferState::UploadWaiting);
    auto self = std::static_pointer_cast<ProviderDrive>(shared_from_this());
    auto enqueue = [self, item] {
        DriveItemList& list = item->isSync() ? self->syncUploadArray : self->uploadArray;
        if (!listContains(list, item.get()))
            list.push_back(item);
        if (item->isFolder())
            self->holdFolderItem(item);
    };
    auto start = [self, item] {
        const DriveItemList& list = item->isSync() ? self->syncUploadArray : self->uploadArray;
        // A cancel, a pause or a start through the queue during the posted turn stops this start.
        if (item->state() != TransferState::UploadWaiting || !listContains(list, item.get()))
            return;
        if (!self->isUploadActivityLessMax(item->isSync()))
            return;
        if (item->isFolder())
            self->uploadFolder(item);
        else
            self->startUploadItem(item);
    };
    if (Dispatch::isMainThread()) {
        enqueue();
        Dispatch::dispatchMain(start);
    } else {
        Dispatch::dispatchMain([enqueue, start] {
            enqueue();
            Dispatch::dispatchMain(start);
        });
    }
}

// ---------------------------------------------------------------- folder download

void ProviderDrive::downloadFolder(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (!item)
        return;
    // The folder holds a slot while it is listed.
    (item->isSync() ? syncActivedownloadCount : activedownloadCount) += 1;
    item->setState(TransferState::DownloadAnalyzing);
    auto self = std::static_pointer_cast<ProviderDrive>(shared_from_this());
    // The remote walk runs on downloadAnalyseFolderQueue, off the main thread; its results come
    // back through dispatchMain.
    downloadAnalyseFolderQueue->addOperationWithBlock([self, item] {
        item->setCurrentStartTime(Clock::now());
        DriveItemList children;
        bool listed = false;
        const QString base = item->downloadPath();
        // An empty or relative download folder skips the walk; listed stays false and
        // finishDownloadFolder marks the folder failed.
        if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
            spdlog::warn("folder download without a usable download folder");
        } else {
            // The walk starts at "/" plus the folder's safe name: folder "Photos" under base
            // "/Users/x/Downloads" starts at "/Photos".
            listed = self->walkDownloadFolder(item->itemIDOrPath(), children,
                                              QStringLiteral("/") + AppPaths::safeComponent(item->fileName()),
                                              QDir::cleanPath(base), item, true);
        }
        DriveItemList sorted = children;
        // The sorted copy decides the order in which files are queued; stable_sort keeps listing
        // order among equal items, while the child array keeps walk order.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const ItemPtr& a, const ItemPtr& b) { return a->compare(*b) < 0; });
        const std::shared_ptr<DownloadAndUploadDelegate> parent = item;
        // Each file learns its folder before the lists reach the main thread, so checkUploadParent
        // and the reports can find it.
        for (const ItemPtr& child : children)
            child->setParent(parent);
        // The folder's size is the sum of its files as listed, not a size reported for the folder
        // itself.
        const qint64 total = sumOfSizes(children);
        Dispatch::dispatchMain([self, item, children, sorted, total, listed] {
            item->setChildArray(toList(children));
            item->setFileSize(total);
            self->finishDownloadFolder(item, sorted, listed);
        });
    });
}

void ProviderDrive::finishDownloadFolder(const std::shared_ptr<DownLoadAndUploadItem>& item,
                                         const DriveItemList& sorted, bool listed)
{
    // Only a folder still analysing takes the listing's outcome; a cancel or other change made
    // meanwhile keeps its state.
    if (item->state() == TransferState::DownloadAnalyzing)
        item->setState(listed ? TransferState::DownloadWaiting : TransferState::DownloadFailed);
    // The folder's own task entry goes before its files are queued.
    removeDownloadTaskForItem(item);
    if (item->state() == TransferState::DownloadWaiting) {
        if (!sorted.empty()) {
            downloadItems(sorted);
        } else {
            // An empty folder that listed well completes at once at 100% and is written to the
            // history.
            item->setProgress(100);
            item->setState(TransferState::Downloaded);
            TransferHistoryWriter::recordFinished(item);
        }
    } else if (item->state() == TransferState::DownloadFailed) {
        TransferHistoryWriter::recordFinished(item);
    }
    // The freed slot goes to the first waiting item, older ones before the new files.
    startNextDownloadTaskIfAllow(item->isSync());
}

void ProviderDrive::getAllFile(const QString& folderID, DriveItemList& allChildArray, const QString& parentPath,
                               const QString& filePath, const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    // A null item does nothing; parentPath is made safe first, and the walk's outcome is dropped,
    // so only allChildArray tells what was found.
    if (item)
        walkDownloadFolder(folderID, allChildArray, safeRelative(parentPath), QDir::cleanPath(filePath), item, true);
}

bool ProviderDrive::walkDownloadFolder(const QString& folderID, DriveItemList& allChildArray, const QString& relative,
                                       const QString& base, const std::shared_ptr<DownLoadAndUploadItem>& item,
                                       bool top)
{
    // A cancel stops the walk at the next folder level.
    if (item->state() == TransferState::DownloadCancelled)
        return true;
    // A provider's own listing may not report its outcome: then it counts as complete.
    setLastListingFailed(false);
    const QVariantMap listing = getList(folderID);
    if (lastListingFailed()) {
        spdlog::warn("folder download: a listing failed");
        // The top folder fails as a whole; below it a folder counts as empty.
        if (top)
            return false;
    }

    const QString target = base + relative;
    // The rest of this level uses the path getFilePathAlias returns; when this is the item's own
    // top folder, the item's local path follows it.
    const QString numbered = getFilePathAlias(target);
    if (item->localPath() == target)
        item->setLocalPath(numbered);
    // A failed mkdir is only logged: the files under it are still listed.
    if (!QDir().mkdir(numbered))
        spdlog::warn("folder download: a local folder could not be made");
    // The relative part comes back by cutting the base: base "/D" and numbered "/D/Photos 1" give
    // "/Photos 1".
    const QString numberedRelative = numbered.mid(base.size());

    for (const QVariant& value : listingEntries(listing)) {
        const QVariantMap entry = value.toMap();
        if (isFolderEntry(entry)) {
            // Subfolders are walked depth first, before the files after them in the listing; their
            // outcome is ignored.
            walkDownloadFolder(idText(entry.value(QStringLiteral("id"))), allChildArray,
                               joinRelative(numberedRelative, AppPaths::safeComponent(entryName(entry))), base, item,
                               false);
            continue;
        }
        ItemPtr child = fileItemFromEntry(entry);
        // Files get the numbered relative path, so they land in the folder actually made.
        child->setParentPath(numberedRelative);
        child->setIsParentPath(true);
        child->setDownloadPath(base);
        allChildArray.push_back(std::move(child));
    }
    return true;
}

std::shared_ptr<DownLoadAndUploadItem> ProviderDrive::fileItemFromEntry(const QVariantMap& entry) const
{
    auto child = std::make_shared<DownLoadAndUploadItem>();
    child->setFileName(entryName(entry));
    // Google Photos entries give no id or size here: the download URL is baseUrl plus "=d" for
    // images and "=dv" for everything else.
    if (providerKind() == ProviderKind::GooglePhotos) {
        const QString mimeType = entry.value(QStringLiteral("mimeType")).toString();
        const QString suffix = mimeType.contains(QStringLiteral("image")) ? QStringLiteral("=d") : QStringLiteral("=dv");
        child->setItemDownloadURL(entry.value(QStringLiteral("baseUrl")).toString() + suffix);
        return child;
    }
    child->setItemIDOrPath(idText(entry.value(QStringLiteral("id"))));
    // A missing size reads as 0.
    child->setFileSize(entry.value(QStringLiteral("size")).toLongLong());
    return child;
}

void ProviderDrive::getTargetAllFile(const QString& folderID, const QString& parentPath, DriveItemList& allChildArray,
                                     const QString& filePath)
{
    // Unlike walkDownloadFolder there is no cancel check or failure flag: a failed listing simply
    // yields no entries.
    const QVariantMap listing = getList(folderID);
    QString relative = parentPath;
    // With an empty filePath no local folders are made and paths keep the remote names; with one,
    // paths are safe names under numbered folders.
    const bool local = !filePath.isEmpty();
    const QString base = local ? QDir::cleanPath(filePath) : QString();
    if (local) {
        relative = safeRelative(parentPath);
        // The root of the tree is the base folder itself: nothing to number there.
        if (relative != QStringLiteral("/")) {
            const QString numbered = getFilePathAlias(base + relative);
            if (!QDir().mkdir(numbered))
                spdlog::warn("sync listing: a local folder could not be made");
            // As in walkDownloadFolder: base "/D" and numbered "/D/A 1" give "/A 1".
            relative = numbered.mid(base.size());
        }
    }
    for (const QVariant& value : listingEntries(listing)) {
        const QVariantMap entry = value.toMap();
        const QString name = entryName(entry);
        // Local paths are built from safe names only.
        const QString pathName = local ? AppPaths::safeComponent(name) : name;
        if (isFolderEntry(entry)) {
            auto folder = std::make_shared<DownLoadAndUploadItem>();
            const QString id = idText(entry.value(QStringLiteral("id")));
            folder->setItemIDOrPath(id);
            folder->setFileName(name);
            folder->setParentPath(relative);
            folder->setIsFolder(true);
            folder->setFilePath(joinRelative(relative, pathName));
            // The folder's path becomes the next level's parentPath, so locally it passes through
            // safeRelative and getFilePathAlias again there.
            getTargetAllFile(id, folder->filePath(), allChildArray, filePath);
            // A folder is added after everything beneath it, so each folder follows its contents
            // in allChildArray.
            allChildArray.push_back(std::move(folder));
            continue;
        }
        ItemPtr file = fileItemFromEntry(entry);
        file->setIsFolder(false);
        file->setParentPath(relative);
        file->setFilePath(joinRelative(relative, pathName));
        // When not local the download path is empty.
        file->setDownloadPath(base);
        file->setIsParentPath(true);
        allChildArray.push_back(std::move(file));
    }
}

// ---------------------------------------------------------------- folder upload

void ProviderDrive::uploadFolder(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (!item)
        return;
    (item->isSync() ? syncActiveUploadCount : activeUploadCount) += 1;
    item->setState(TransferState::UploadAnalyzing);
    auto self = std::static_pointer_cast<ProviderDrive>(shared_from_this());
    uploadAnalyseFolderQueue->addOperationWithBlock([self, item] {
        item->setCurrentStartTime(Clock::now());
        DriveItemList children;
        bool created = false;
        const QString localPath = item->localPath();
        // The local path must name an existing directory; otherwise created stays false and the
        // folder fails.
        if (localPath.isEmpty() || !QFileInfo(localPath).isDir())
            spdlog::warn("folder upload: the local folder is missing");
        else
            created = self->walkUploadFolder(QDir::cleanPath(localPath), item->uploadParent(), children, item);
        const std::shared_ptr<DownloadAndUploadDelegate> parent = item;
        for (const ItemPtr& child : children)
            child->setParent(parent);
        const qint64 total = sumOfSizes(children);
        Dispatch::dispatchMain([self, item, children, total, created] {
            item->setChildArray(toList(children));
            item->setFileSize(total);
            // Files are queued in walk order: by name within each level, depth first.
            self->finishUploadFolder(item, children, created);
        });
    });
}

void ProviderDrive::finishUploadFolder(const std::shared_ptr<DownLoadAndUploadItem>& item,
                                       const DriveItemList& children, bool created)
{
    // Only a folder still analysing takes the walk's outcome.
    if (item->state() == TransferState::UploadAnalyzing)
        item->setState(created ? TransferState::UploadWaiting : TransferState::UploadFailed);
    removeUploadTaskForItem(item);
    if (item->state() == TransferState::UploadWaiting) {
        if (!children.empty()) {
            uploadItems(children);
        } else {
            item->setProgress(100);
            item->setState(TransferState::Uploaded);
            TransferHistoryWriter::recordFinished(item);
        }
    } else if (item->state() == TransferState::UploadFailed) {
        TransferHistoryWriter::recordFinished(item);
    }
    // The folder's slot is handed on to the next waiting upload.
    startNextTaskIfAllow(item->isSync());
}

void ProviderDrive::createFolder(const QString& localPath, const QString& parent, DriveItemList& allChildArray,
                                 const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    // A null item does nothing; the walk's outcome is dropped.
    if (item)
        walkUploadFolder(QDir::cleanPath(localPath), parent, allChildArray, item);
}

bool ProviderDrive::walkUploadFolder(const QString& localPath, const QString& parent, DriveItemList& allChildArray,
                                     const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    // pCloud makes the current level's folder before it looks for a cancel.
    const bool cancelTestFirst = providerKind() != ProviderKind::PCloud;
    // For every provider but pCloud a cancel stops before any remote folder is made at this level.
    if (cancelTestFirst && item->state() == TransferState::UploadCancelled)
        return false;
    // The remote folder takes the last component of the local path as its name.
    const QVariantMap reply = createFolder(QFileInfo(localPath).fileName(), parent);
    // The reference (a Dropbox path, otherwise an id) is the parent for everything below; the
    // first call also fills the item's blank id or path.
    const QString reference = createdFolderReference(reply, *item);
    if (reference.isEmpty()) {
        spdlog::warn("folder upload: a remote folder could not be made");
        // Only the top folder's failure fails the upload; a failed subfolder is skipped along with
        // its contents.
        return false;
    }
    // For pCloud the folder is made, then a cancel ends the level as a success.
    if (!cancelTestFirst && item->state() == TransferState::UploadCancelled)
        return true;

    const QDir dir(localPath);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        // Any name containing ".DS_Store" is skipped, not only an exact match.
        if (name.contains(QStringLiteral(".DS_Store")))
            continue;
        const QString path = entry.absoluteFilePath();
        struct stat info {};
        // lstat: a symbolic link is skipped, whatever it points at.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            walkUploadFolder(path, reference, allChildArray, item);
        } else if (S_ISREG(info.st_mode)) {
            auto child = std::make_shared<DownLoadAndUploadItem>();
            child->setFileName(name);
            child->setLocalPath(path);
            child->setUploadParent(reference);
            // The size is the one lstat read during the walk.
            child->setFileSize(qint64(info.st_size));
            allChildArray.push_back(std::move(child));
        }
    }
    return true;
}

// ---------------------------------------------------------------- per provider

QVariantList ProviderDrive::parseListDic(const QVariantMap&)
{
    // The base listing yields no entries.
    return {};
}

QVariantList ProviderDrive::listingEntries(const QVariantMap& listing)
{
    // Google Photos entries sit under "GooglePhotoitems"; every other provider goes through
    // parseListDic.
    if (providerKind() == ProviderKind::GooglePhotos)
        return listing.value(QStringLiteral("GooglePhotoitems")).toList();
    return parseListDic(listing);
}

bool ProviderDrive::isFolderEntry(const QVariantMap& entry) const
{
    switch (providerKind()) {
    case ProviderKind::Dropbox:
    case ProviderKind::Box:
        // Dropbox and Box mark a folder by a "folder" field whose text is "folder".
        return entry.value(QStringLiteral("folder")).toString() == QStringLiteral("folder");
    case ProviderKind::GoogleDrive:
        return entry.value(QStringLiteral("mimeType")).toString() ==
               QStringLiteral("application/vnd.google-apps.folder");
    case ProviderKind::OneDrive:
        // For OneDrive the key's presence is enough, whatever its value.
        return entry.contains(QStringLiteral("folder"));
    case ProviderKind::PCloud:
        return entry.value(QStringLiteral("isfolder")).toBool();
    case ProviderKind::GooglePhotos:
        return entry.value(QStringLiteral("mimeType")).toString() == QStringLiteral("folder");
    }
    // Any kind not listed above counts as a file.
    return false;
}

QString ProviderDrive::entryName(const QVariantMap& entry) const
{
    return entry.value(providerKind() == ProviderKind::GooglePhotos ? QStringLiteral("filename")
                                                                     : QStringLiteral("name"))
        .toString();
}

// An empty result means the folder was not made; otherwise it is what the children use as their
// parent.
QString ProviderDrive::createdFolderReference(const QVariantMap& reply, DownLoadAndUploadItem& folderItem) const
{
    switch (providerKind()) {
    case ProviderKind::Dropbox: {
        const QVariantMap metadata = reply.value(QStringLiteral("metadata")).toMap();
        const QString path = metadata.value(QStringLiteral("path_display")).toString();
        if (path.isEmpty())
            return {};
        // The item's path and id are filled only when blank, so the top folder's values are not
        // overwritten by deeper levels.
        if (folderItem.filePath().isEmpty())
            folderItem.setFilePath(path);
        if (folderItem.itemIDOrPath().isEmpty())
            folderItem.setItemIDOrPath(metadata.value(QStringLiteral("id")).toString());
        return path;
    }
    case ProviderKind::GoogleDrive:
    case ProviderKind::OneDrive:
    case ProviderKind::Box: {
        const QString id = idText(reply.value(QStringLiteral("id")));
        if (!id.isEmpty() && folderItem.itemIDOrPath().isEmpty())
            folderItem.setItemIDOrPath(id);
        return id;
    }
    case ProviderKind::PCloud: {
        // A pCloud reply with an "error" key fails even if it also has metadata.
        if (reply.isEmpty() || reply.contains(QStringLiteral("error")))
            return {};
        const QVariant metadata = reply.value(QStringLiteral("metadata"));
        // pCloud's folderid may be numeric, hence idText.
        const QString id = isMap(metadata) ? idText(metadata.toMap().value(QStringLiteral("folderid"))) : QString();
        if (!id.isEmpty() && folderItem.itemIDOrPath().isEmpty())
            folderItem.setItemIDOrPath(id);
        return id;
    }
    case ProviderKind::GooglePhotos:
        // No folder can be made for Google Photos, so a folder upload there always fails at the
        // top.
        return {};
    }
    return {};
}

// ---------------------------------------------------------------- ends of transfers

void ProviderDrive::finishDownloadTask(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    // Callable from any thread; the task removal and the next start happen on the main thread.
    auto self = std::static_pointer_cast<ProviderDrive>(shared_from_this());
    Dispatch::dispatchMain([self, item] {
        self->removeDownloadTaskForItem(item);
        self->startNextDownloadTaskIfAllow(item->isSync());
    });
}

void ProviderDrive::finishUploadTask(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    auto self = std::static_pointer_cast<ProviderDrive>(shared_from_this());
    Dispatch::dispatchMain([self, item] {
        self->removeUploadTaskForItem(item);
        self->startNextTaskIfAllow(item->isSync());
    });
}

void ProviderDrive::failUploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    // The caller waits until the state and the history entry are written.
    Dispatch::dispatchMainSync([item] {
        // A cancelled item keeps its cancelled state but is still written to the history.
        if (item->state() != TransferState::UploadCancelled)
            item->setState(TransferState::UploadFailed);
        checkUploadParent(item);
        TransferHistoryWriter::recordFinished(item);
    });
}

void ProviderDrive::checkUploadParent(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    const auto parent = item ? item->parent() : nullptr;
    if (!parent)
        return;
    const auto children = parent->childArray();
    qsizetype done = 0;
    qsizetype failed = 0;
    for (const ItemPtr& child : children) {
        if (child->state() == TransferState::Uploaded)
            ++done;
        else if (child->state() == TransferState::UploadFailed)
            ++failed;
    }
    // The folder closes only once every child is Uploaded or UploadFailed and the folder is not
    // already final; a waiting or cancelled child keeps it open. Example: 2 uploaded and 1 failed
    // give Uploaded; 0 and 3 give UploadFailed.
    if (children.isEmpty() || done + failed != children.size() || isFinalTransferState(parent->state()))
        return;
    // A folder none of whose files went up has failed.
    parent->setState(done == 0 ? TransferState::UploadFailed : TransferState::Uploaded);
    TransferHistoryWriter::recordFinished(parent);
}

// ---------------------------------------------------------------- transfer analytics

QString ProviderDrive::byteCountText(qint64 bytes)
{
    // C locale, one decimal, SI units: 1500000 bytes give "1.5 MB".
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

void ProviderDrive::setTransferDimensions() const
{
    // The language and drive type are set as custom dimensions before each event.
    UsageTracker::customDimension({{QStringLiteral("chooseLanguage"), UsageTracker::getInstance().chooseLanguage()},
                                   {QStringLiteral("driveType"), driveType()}});
}

namespace {

QString folderLabel(const DownloadAndUploadDelegate& folder, TransferState doneState, const QString& sizeText,
                    const QString& speedText)
{
    qsizetype done = 0;
    // The cast allows childArray on a const folder; nothing is changed.
    const auto& children = const_cast<DownloadAndUploadDelegate&>(folder).childArray();
    for (const ItemPtr& child : children)
        done += child->state() == doneState ? 1 : 0;
    // Example: 3 children with 2 in doneState give "SuccessCount:2---TotalCount:3"; the time
    // prints with six decimals, 2.5 s as "2.500000".
    return QStringLiteral("Type:Folder---Size:%1---Time:%2---Speed:%3/s---SuccessCount:%4---TotalCount:%5")
        .arg(sizeText)
        .arg(QString::asprintf("%2f", secondsBetween(folder.currentStartTime(), folder.currentEndTime())))
        .arg(speedText)
        .arg(done)
        .arg(children.size());
}

QString fileLabel(const QString& type, const QString& sizeText, double seconds, const QString& speedText)
{
    // A single file always reports 1 of 1.
    return QStringLiteral("Type:%1---Size:%2---Time:%3---Speed:%4/s---SuccessCount:1---TotalCount:1")
        .arg(type, sizeText, QString::asprintf("%2f", seconds), speedText);
}

} // namespace

void ProviderDrive::reportDownloadEnd(const std::shared_ptr<DownLoadAndUploadItem>& item,
                                      const std::optional<TransportError>& error)
{
    if (!item)
        return;
    const auto parent = item->parent();
    // A folder counts as done only once its state is final.
    const bool parentDone = parent && isFinalTransferState(parent->state());
    if (error) {
        const QString text = QStringLiteral("%1---%2").arg(error->code()).arg(error->localizedDescription());
        // A sync item's error is kept on the item and never sent as an event.
        if (item->isSync()) {
            item->setSyncErrorLabel(text);
            return;
        }
        // A file failing inside a folder that is still running reports nothing; the event waits
        // until the folder is final.
        if (parent && !parentDone)
            return;
        setTransferDimensions();
        UsageTracker::event(TrackerEventCategory::Download,
                            parent ? TrackerEventAction::DownloadFolder : TrackerEventAction::DownloadFile,
                            TrackerLabelKind::Failed, text, 1, UsageTracker::getCustomDictionary());
        return;
    }
    if (item->isSync())
        return;
    if (parent) {
        if (!parentDone)
            return;
        // The folder's end time is set when one of its files is reported after the folder became
        // final.
        parent->setCurrentEndTime(Clock::now());
        setTransferDimensions();
        UsageTracker::event(TrackerEventCategory::Download, TrackerEventAction::DownloadFolder,
                            TrackerLabelKind::Success,
                            folderLabel(*parent, TransferState::Downloaded, byteCountText(parent->fileSize()),
                                        byteCountText(parent->currentMaxSpeed())),
                            1, UsageTracker::getCustomDictionary());
        return;
    }
    // A lone file reports its extension as the type and its own start-to-end seconds.
    item->setCurrentEndTime(Clock::now());
    setTransferDimensions();
    UsageTracker::event(TrackerEventCategory::Download, TrackerEventAction::DownloadFile, TrackerLabelKind::Success,
                        fileLabel(extensionOf(item->fileName()), byteCountText(item->fileSize()),
                                  secondsBetween(item->currentStartTime(), item->currentEndTime()),
                                  byteCountText(item->currentMaxSpeed())),
                        1, UsageTracker::getCustomDictionary());
}

void ProviderDrive::reportUploadFailure(const std::shared_ptr<DownLoadAndUploadItem>& item, const QString& text,
                                        bool finishForm)
{
    if (!item)
        return;
    if (item->isSync()) {
        item->setSyncErrorLabel(text);
        return;
    }
    const auto parent = item->parent();
    // With finishForm a file of an unfinished folder waits; without it the failure is reported at
    // once.
    if (finishForm && parent && !isFinalTransferState(parent->state()))
        return;
    setTransferDimensions();
    UsageTracker::event(TrackerEventCategory::Upload,
                        parent ? TrackerEventAction::UploadFolder : TrackerEventAction::UploadFile,
                        TrackerLabelKind::Failed, text, 1, UsageTracker::getCustomDictionary());
}

void ProviderDrive::reportUploadSuccess(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    // Sync items never report upload success.
    if (!item || item->isSync())
        return;
    const auto parent = item->parent();
    if (parent) {
        if (!isFinalTransferState(parent->state()))
            return;
        parent->setCurrentEndTime(Clock::now());
        setTransferDimensions();
        UsageTracker::event(TrackerEventCategory::Upload, TrackerEventAction::UploadFolder, TrackerLabelKind::Success,
                            folderLabel(*parent, TransferState::Uploaded, byteCountText(parent->fileSize()),
                                        byteCountText(parent->currentMaxSpeed())),
                            1, UsageTracker::getCustomDictionary());
        return;
    }
    // The type is the extension of the local file's path.
    item->setCurrentEndTime(Clock::now());
    setTransferDimensions();
    UsageTracker::event(TrackerEventCategory::Upload, TrackerEventAction::UploadFile, TrackerLabelKind::Success,
                        fileLabel(extensionOf(item->localPath()), byteCountText(item->fileSize()),
                                  secondsBetween(item->currentStartTime(), item->currentEndTime()),
                                  byteCountText(item->currentMaxSpeed())),
                        1, UsageTracker::getCustomDictionary());
}
