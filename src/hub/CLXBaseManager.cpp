#include "hub/CLXBaseManager.h"

#include "CloudAPI/transfer/DownLoader.h"
#include "CloudAPI/transfer/DriveToDrive.h"
#include "CloudAPI/transfer/TransferPaths.h"
#include "CloudAPI/transfer/UpLoader.h"
#include "core/DateHelper.h"
#include "core/ImageDecodingLimit.h"
#include "core/ProviderDescriptor.h"
#include "core/TempHelper.h"
#include "core/UsageTracker.h"
#include "core/db/CLXDriveImageSqltie.h"
#include "platform/AppPaths.h"

#include <QSet>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimeZone>

#include <spdlog/spdlog.h>

namespace {

QString joinPath(const QString& folder, const QString& name)
{
    QString base = folder;
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    return base + u'/' + name;
}

void onMain(DispatchBlock block)
{
    if (Dispatch::isMainThread())
        block();
    else
        Dispatch::dispatchMain(std::move(block));
}

// Image bytes of a thumbnail reply: content handed over as bytes, or reply bytes
// that were neither JSON nor text.
std::optional<QByteArray> rawBytes(const std::shared_ptr<DriveAPIResponse>& response)
{
    if (!response)
        return std::nullopt;
    const QVariant& content = response->content();
    if (content.metaType().id() == QMetaType::QByteArray)
        return content.toByteArray();
    if (!content.isValid() && response->responseData().metaType().id() == QMetaType::QByteArray) {
        const QByteArray bytes = response->responseData().toByteArray();
        if (!bytes.isEmpty())
            return bytes;
    }
    return std::nullopt;
}

QString driveTypeOf(const std::shared_ptr<BaseDrive>& drive)
{
    return drive ? drive->driveType() : QString();
}

} // namespace

CLXBaseManager::CLXBaseManager() = default;
CLXBaseManager::~CLXBaseManager() = default;

void CLXBaseManager::initWithDrive(const std::shared_ptr<BaseDrive>& drive)
{
    setBaseDrive(drive);
}

void CLXBaseManager::setBaseDrive(const std::shared_ptr<BaseDrive>& drive)
{
    const QString folder = drive ? TempHelper::getPhotoSqliteConfigPath(drive->driveID()) : QString();
    {
        std::lock_guard lock(m_mutex);
        m_baseDrive = drive;
        m_photoSqlitePath = folder;
        m_storePhotoPath = folder;
    }
    if (drive)
        drive->setDelegate(std::static_pointer_cast<BaseDriveDelegate>(shared_from_this()));
}

std::shared_ptr<BaseDrive> CLXBaseManager::baseDrive() const
{
    std::lock_guard lock(m_mutex);
    return m_baseDrive.lock();
}

std::shared_ptr<CLXDriveDelegate> CLXBaseManager::delegate() const
{
    std::lock_guard lock(m_mutex);
    return m_delegete.lock();
}

void CLXBaseManager::setDelegate(const std::weak_ptr<CLXDriveDelegate>& delegate)
{
    std::lock_guard lock(m_mutex);
    m_delegete = delegate;
}

std::shared_ptr<CLXDriveDelegate> CLXBaseManager::thumDelegate() const
{
    std::lock_guard lock(m_mutex);
    return m_thumDelegate.lock();
}

void CLXBaseManager::setThumDelegate(const std::weak_ptr<CLXDriveDelegate>& delegate)
{
    std::lock_guard lock(m_mutex);
    m_thumDelegate = delegate;
}

std::shared_ptr<CLXBaseManagerSearchDelegate> CLXBaseManager::searchDelegete() const
{
    std::lock_guard lock(m_mutex);
    return m_searchDelegete.lock();
}

void CLXBaseManager::setSearchDelegete(const std::weak_ptr<CLXBaseManagerSearchDelegate>& delegate)
{
    std::lock_guard lock(m_mutex);
    m_searchDelegete = delegate;
}

QString CLXBaseManager::photoSqlitePath() const
{
    std::lock_guard lock(m_mutex);
    return m_photoSqlitePath;
}

QString CLXBaseManager::storePhotoPath() const
{
    std::lock_guard lock(m_mutex);
    return m_storePhotoPath;
}

std::shared_ptr<CLXDriveImageSqltie> CLXBaseManager::driveSqlite() const
{
    std::lock_guard lock(m_mutex);
    return m_driveSqlite;
}

// ---- Provider operations

void CLXBaseManager::loadData() {}
void CLXBaseManager::recursiveDirectoryContentsDics(const QString& folder, bool isLoadThumImg)
{
    std::weak_ptr<CLXDriveDelegate> receiver;
    {
        std::lock_guard lock(m_mutex);
        receiver = m_delegete;
    }
    recursiveDirectoryContentsDicsFor(folder, isLoadThumImg, receiver);
}
void CLXBaseManager::recursiveDirectoryContentsDicsFor(const QString& folder, bool isLoadThumImg,
                                                       const std::weak_ptr<CLXDriveDelegate>& receiver)
{
}
void CLXBaseManager::getAccount() {}
void CLXBaseManager::createDriveEntity(const CLXDriveModelPtr& row, const QVariantMap& resDic) {}
void CLXBaseManager::setOperateDimensions() const
{
    const auto drive = baseDrive();
    UsageTracker::customDimension({{QStringLiteral("chooseLanguage"), TempHelper::currentSelectionLanguage()},
                                   {QStringLiteral("driveType"), drive ? drive->driveType() : QString()}});
}

// Every drive deletes through its own batches; the reports are the same for all.
void CLXBaseManager::deleteDriveItem(const QVariantList& items)
{
    setOperateDimensions();
    const auto drive = baseDrive();
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->deleteFilesOrFolders(
        items,
        [weak, items](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto self = weak.lock())
                self->notifyLoadDriveComplete(items, DriveEvent::Delete);
        },
        [weak](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto self = weak.lock())
                self->notifyLoadDriveDataFail({}, DriveEvent::Delete);
        });
}
void CLXBaseManager::reName(const QString& newName, const QVariantList& idOrPathArray, const CLXDriveModelPtr& entity)
{
}
void CLXBaseManager::createFolder(const QString& name, const QString& parent, const CLXDriveModelPtr& entity) {}
void CLXBaseManager::moveToNewParent(const QString& target, const QVariantList& idOrPaths) {}

// ---- Reports

void CLXBaseManager::notifyLoadDriveComplete(const QVariantList& list, DriveEvent event)
{
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    onMain([weak, list, event] {
        if (auto self = weak.lock()) {
            if (auto delegate = self->delegate())
                delegate->loadDriveComplete(list, event);
        }
    });
}

void CLXBaseManager::notifyLoadDriveDataFail(const QVariantList& list, DriveEvent event)
{
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    onMain([weak, list, event] {
        if (auto self = weak.lock()) {
            if (auto delegate = self->delegate())
                delegate->loadDriveDataFail(list, event);
        }
    });
}

void CLXBaseManager::notifyListingComplete(const std::weak_ptr<CLXDriveDelegate>& receiver,
                                          const CLXDriveModelList& rows)
{
    onMain([receiver, rows] {
        if (auto target = receiver.lock())
            target->loadDriveRowsComplete(rows, DriveEvent::FolderListing);
    });
}

void CLXBaseManager::notifyListingFail(const std::weak_ptr<CLXDriveDelegate>& receiver)
{
    onMain([receiver] {
        if (auto target = receiver.lock())
            target->loadDriveDataFail({}, DriveEvent::FolderListing);
    });
}

// ---- Listing walk

QVariantList CLXBaseManager::listingEntries(const QVariantMap& page) const
{
    for (const char* key : {"entries", "files", "value", "data"}) {
        const QVariant value = page.value(QLatin1String(key));
        if (value.metaType().id() == QMetaType::QVariantList)
            return value.toList();
    }
    return page.value(QStringLiteral("metadata")).toMap().value(QStringLiteral("contents")).toList();
}

// One folder listing walked page by page; it reports exactly once.
struct CLXBaseManager::ListingWalk {
    std::shared_ptr<CLXDriveModelList> rows;
    std::weak_ptr<CLXDriveDelegate> receiver;
    QString folderID;
    bool isLoadThumImg = false;
    QSet<QString> cursors;  // every page token asked for so far
    int pages = 0;
    int restarts = 0;  // times the service made the listing start over
};

void CLXBaseManager::getListArray(const std::shared_ptr<CLXDriveModelList>& accumulator, const QString& folderID,
                                  const QString& pageIndex, bool isLoadThumImg,
                                  const std::weak_ptr<CLXDriveDelegate>& receiver)
{
    auto walk = std::make_shared<ListingWalk>();
    walk->receiver = receiver;
    walk->rows = accumulator ? accumulator : std::make_shared<CLXDriveModelList>();
    walk->folderID = folderID;
    walk->isLoadThumImg = isLoadThumImg;
    listNextPage(walk, pageIndex);
}

void CLXBaseManager::listNextPage(const std::shared_ptr<ListingWalk>& walk, const QString& pageIndex)
{
    const auto drive = baseDrive();
    if (!drive) {
        notifyListingFail(walk->receiver);
        return;
    }
    walk->cursors.insert(pageIndex);
    walk->pages += 1;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    // A page that failed or is no listing fails the whole listing: a folder is never
    // shown with entries missing.
    auto end = [weak, walk] {
        auto self = weak.lock();
        if (!self)
            return;
        if (!walk->rows->isEmpty())
            spdlog::warn("Listing page {} failed: the listing fails, {} rows dropped", walk->pages, walk->rows->size());
        walk->rows->clear();
        notifyListingFail(walk->receiver);
    };
    auto success = [weak, walk, end](const std::shared_ptr<DriveAPIResponse>& response) {
        auto self = weak.lock();
        if (!self)
            return;
        const QVariant content = response ? response->content() : QVariant();
        if (content.metaType().id() != QMetaType::QVariantMap) {
            spdlog::warn("Listing page without a listing");
            end();
            return;
        }
        const QVariantMap page = content.toMap();
        if (page.value(BaseDrive::kListingRestartedKey).toBool()) {
            // The rows so far belong to a listing the service gave up: never a partial folder.
            constexpr int kMaxRestarts = 3;
            walk->rows->clear();
            walk->cursors.clear();
            if (++walk->restarts > kMaxRestarts) {
                spdlog::warn("Listing started over {} times: given up", walk->restarts);
                end();
                return;
            }
        }
        const auto drive = self->baseDrive();
        const QString driveID = drive ? drive->driveID() : QString();
        for (const QVariant& entry : self->listingEntries(page)) {
            auto row = std::make_shared<CLXDriveModel>();
            row->setDriveID(driveID);
            self->createDriveEntity(row, entry.toMap());
            walk->rows->append(row);
        }
        const QVariant cursor = page.value(QStringLiteral("cursor"));
        const QString next = cursor.isNull() ? QString() : cursor.toString();
        if (!next.isEmpty() && !walk->cursors.contains(next) && walk->pages < kMaxListingPages) {
            self->listNextPage(walk, next);
            return;
        }
        if (!next.isEmpty())
            spdlog::warn("Listing stopped after {} pages: the cursor repeats or the pages never end", walk->pages);
        notifyListingComplete(walk->receiver, CLXDriveModelList(*walk->rows));
    };
    auto fail = [end](const std::shared_ptr<DriveAPIResponse>&) { end(); };
    drive->getList(walk->folderID, QStringLiteral("500"), pageIndex, success, fail);
}

// ---- Copy, search, folder info

void CLXBaseManager::copyToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray)
{
    const auto drive = baseDrive();
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    drive->copyToNewParentIDOrPath(
        target, idOrPathArray,
        [weak](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto self = weak.lock())
                self->notifyLoadDriveComplete({}, DriveEvent::Copy);
        },
        [weak](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto self = weak.lock())
                self->notifyLoadDriveDataFail({}, DriveEvent::Copy);
        });
}

void CLXBaseManager::searchContent(const QString& name, const QString& limit, const QString& pageIndex)
{
    const auto drive = baseDrive();
    // The page answers the receiver that asked for it, whoever asks later.
    std::weak_ptr<CLXBaseManagerSearchDelegate> receiver;
    {
        std::lock_guard lock(m_mutex);
        receiver = m_searchDelegete;
    }
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    if (!drive) {
        Dispatch::dispatchMain([receiver] {
            if (auto target = receiver.lock())
                target->loadDriveDataFail();
        });
        return;
    }
    drive->searchContent(
        name, limit, pageIndex,
        [weak, receiver](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = weak.lock();
            auto target = receiver.lock();
            if (!self || !target)
                return;
            const QVariant content = response ? response->content() : QVariant();
            const QVariantMap reply = content.toMap();
            if (content.metaType().id() != QMetaType::QVariantMap || reply.isEmpty()) {
                target->loadDriveDataFail();
                return;
            }
            const auto drive = self->baseDrive();
            const QString driveID = drive ? drive->driveID() : QString();
            CLXDriveModelList rows;
            for (const QVariant& hit : reply.value(QStringLiteral("data")).toList()) {
                auto row = std::make_shared<CLXDriveModel>();
                row->setDriveID(driveID);
                self->createDriveEntity(row, hit.toMap());
                rows.append(row);
            }
            const QVariant token =
                reply.contains(QStringLiteral("next_page_token")) ? reply.value(QStringLiteral("next_page_token")) : QVariant();
            target->loadDriveComplete(rows, token, self);
        },
        [receiver](const std::shared_ptr<DriveAPIResponse>&) {
            if (auto target = receiver.lock())
                target->loadDriveDataFail();
        });
}

void CLXBaseManager::getFolderInfo(const QString& itemID, bool isFolder)
{
    const auto drive = baseDrive();
    if (!drive)
        return;
    std::weak_ptr<CLXBaseManagerSearchDelegate> receiver;
    {
        std::lock_guard lock(m_mutex);
        receiver = m_searchDelegete;
    }
    drive->getFolderInfo(
        itemID, isFolder,
        [receiver](const std::shared_ptr<DriveAPIResponse>& response) {
            const QVariant content = response ? response->content() : QVariant();
            if (content.metaType().id() != QMetaType::QVariantMap)
                return;
            if (auto target = receiver.lock())
                target->getFolderComplete(QVariantList{content.toMap().value(QStringLiteral("parents"))});
        },
        [](const std::shared_ptr<DriveAPIResponse>&) {});
}

// ---- Dates

QString CLXBaseManager::dateForm2001DateSting(const QString& text) const
{
    static const QString kDash = QStringLiteral("--");
    if (text.size() < 19)
        return kDash;
    QString wall = text.left(19);
    wall.replace(u'T', u' ');
    const auto utc = DateHelper::dateFromString(wall, QStringLiteral("yyyy-MM-dd HH:mm:ss"), DateHelper::fixedTimeZone());
    if (!utc || !utc->isValid())
        return kDash;
    // The local zone's offset at that instant, so that summer times read right too.
    const double local = DateHelper::getTimeStampFrom1970Date(*utc, QTimeZone::systemTimeZone());
    return DateHelper::dateFrom1970ToString(local, 2);
}

// ---- Transfers

QString CLXBaseManager::usageDriveWord(bool isUpload) const
{
    const QString type = driveTypeOf(baseDrive());
    const ProviderDescriptor* row = ProviderRegistry::find(type);
    if (!row)
        return QString();
    return (isUpload ? row->usage.uploads : row->usage.downloads) ? type : QString();
}

void CLXBaseManager::setUsageDimension(bool isUpload) const
{
    const QString word = usageDriveWord(isUpload);
    if (word.isEmpty())
        return;
    UsageTracker::customDimension(
        {{QStringLiteral("chooseLanguage"), TempHelper::currentSelectionLanguage()}, {QStringLiteral("driveType"), word}});
}

void CLXBaseManager::downloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (auto drive = baseDrive())
        drive->downloadItem(item);
}

// Through the drive's queue road: numbered local targets, state 0, then queued.
void CLXBaseManager::downloadItems(const DriveItemList& items)
{
    setUsageDimension(false);
    if (auto drive = baseDrive())
        drive->downloadItems(items);
}

void CLXBaseManager::uploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (auto drive = baseDrive())
        drive->uploadItem(item);
}

void CLXBaseManager::uploadItems(const DriveItemList& items)
{
    setUsageDimension(true);
    if (auto drive = baseDrive())
        drive->uploadItems(items);
}

// The drive's own operations: they know folders, items waiting in its queue, items
// that never started and the downloader that runs each file.
void CLXBaseManager::cancelDownloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (auto drive = baseDrive())
        drive->cancelDownloadItem(item);
}

void CLXBaseManager::pauseDownloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (auto drive = baseDrive())
        drive->pauseDownloadItem(item);
}

void CLXBaseManager::resumeDownloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (auto drive = baseDrive())
        drive->resumeDownloadItem(item);
}

void CLXBaseManager::pauseUploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (auto drive = baseDrive())
        drive->pauseUploadItem(item);
}

void CLXBaseManager::resumeUploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (auto drive = baseDrive())
        drive->resumeUploadItem(item);
}

void CLXBaseManager::pauseAllDownloadItems()
{
    if (auto drive = baseDrive())
        drive->pauseAllDownloadItems();
}

void CLXBaseManager::resumeAllDownloadItems()
{
    if (auto drive = baseDrive())
        drive->resumeAllDownloadItems();
}

void CLXBaseManager::pauseAllUploadItems()
{
    if (auto drive = baseDrive())
        drive->pauseAllUploadItems();
}

void CLXBaseManager::resumeAllUploadItems()
{
    if (auto drive = baseDrive())
        drive->resumeAllUploadItems();
}

void CLXBaseManager::cancelAllDownloadItems()
{
    if (auto drive = baseDrive())
        drive->cancelAllDownloadItems();
}

// User uploads from the last queued to the first; sync uploads go on.
void CLXBaseManager::cancelAllUploadItems()
{
    if (auto drive = baseDrive())
        drive->cancelAllUploadItems();
}

void CLXBaseManager::cancelUploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item)
{
    if (auto drive = baseDrive())
        drive->cancelUploadItem(item);
}

void CLXBaseManager::toDrive(const std::shared_ptr<BaseDrive>& target, const DriveItemList& items)
{
    auto drive = baseDrive();
    if (!drive || !drive->driveTodrive())
        return;
    for (const auto& item : items)
        drive->driveTodrive()->transferFromDrive(drive, target, item);
}

// ---- Thumbnails

QString CLXBaseManager::md5(const QString& text)
{
    return CLXDriveImageSqltie::md5(text);
}

std::shared_ptr<OperationQueue> CLXBaseManager::thumbnailQueue()
{
    static const std::shared_ptr<OperationQueue> queue = OperationQueue::create(QStringLiteral("thumbnails"), 4);
    return queue;
}

void CLXBaseManager::queueThumbnail(const CLXDriveModelPtr& row, qint32 imageSizeEnum)
{
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    thumbnailQueue()->addOperationWithBlock([weak, row, imageSizeEnum] {
        if (auto self = weak.lock())
            self->matchingSqlite(row, imageSizeEnum);
    });
}

void CLXBaseManager::readSqlite()
{
    auto cache = std::make_shared<CLXDriveImageSqltie>(photoSqlitePath());
    cache->selectAccountDatail();
    std::lock_guard lock(m_mutex);
    m_driveSqlite = std::move(cache);
}

QString CLXBaseManager::imageFilePath(const QString& imageName) const
{
    // One component under the drive's folder, whatever the name holds.
    return joinPath(storePhotoPath(), AppPaths::safeComponent(imageName));
}

void CLXBaseManager::matchingSqlite(const CLXDriveModelPtr& row, qint32 imageSizeEnum)
{
    if (!row)
        return;
    const auto drive = baseDrive();
    const QString type = driveTypeOf(drive);
    const FileTypeCode fileType = row->fileTypeEnum();
    const ProviderDescriptor* provider = ProviderRegistry::find(type);
    const ThumbnailRule rule = provider ? provider->thumbnails : ThumbnailRule{};
    const bool image = fileType == FileTypeCode::Image ||
                       (!row->isFolder() && rule.moreImageTypes.contains(QFileInfo(row->fileName()).suffix().toLower()));
    const bool eligible = rule.imagesOnly ? image : fileType != FileTypeCode::Folder;
    if (!eligible) {
        row->setLoadingImage(2);
        return;
    }

    const QString word = CLXDriveImageSqltie::sizeWord(imageSizeEnum);
    const auto cache = driveSqlite();
    std::optional<CLXPhotoSqliteEntity> found;
    if (cache)
        found = cache->entityForFileID(row->itemIDOrPath() + word);
    if (found) {
        const QString path = imageFilePath(found->md5Name);
        if (imageSizeEnum == 1) {
            row->setThumbnilData(found->firstBytesData);
            row->setThumbnilPath(path);
            row->setLoadingImage(2);
        } else if (imageSizeEnum == 2) {
            row->setFirstImageData(found->firstBytesData);
            row->setOtherImageDataPath(path);
            std::weak_ptr<CLXBaseManager> weak = weak_from_this();
            onMain([weak, row] {
                if (auto self = weak.lock()) {
                    if (auto thum = self->thumDelegate())
                        thum->loadThumImageCompleteWithModel(row);
                }
            });
        }
        return;
    }

    if (imageSizeEnum >= 0 && imageSizeEnum <= 2)
        row->setImageSizeEnum(imageSizeEnum);
    const QString reference = rule.byPath ? row->filePath() : row->itemIDOrPath();
    QVariantMap request;
    if (rule.sendsName) {
        request = {{QStringLiteral("fileID"), reference},
                   {QStringLiteral("name"), row->fileName()},
                   {QStringLiteral("size"), word}};
    } else if (rule.usesThumbnailURL && !row->thumbnailURL().isEmpty()) {
        request = {{QStringLiteral("fileID"), row->thumbnailURL()}, {QStringLiteral("size"), word}};
    } else {
        request = {{QStringLiteral("fileID"), reference.isNull() ? QString("") : reference},
                   {QStringLiteral("size"), word}};
    }
    getFileThumbnail(QVariantList{request}, row);
}

void CLXBaseManager::getFileThumbnail(const QVariantList& items, const CLXDriveModelPtr& row)
{
    const auto drive = baseDrive();
    if (!drive || !row)
        return;
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    const ProviderDescriptor* provider = ProviderRegistry::find(drive->driveType());
    if (provider && provider->thumbnails.none) {
        // Nothing would ever answer: the ask fails at once instead of waiting forever.
        onMain([weak, row] {
            if (auto self = weak.lock())
                self->finishThumbnail(row, nullptr, false);
            else
                row->setLoadingImage(2);
        });
        return;
    }
    auto finish = [weak, row](const std::shared_ptr<DriveAPIResponse>& response, bool succeeded) {
        onMain([weak, row, response, succeeded] {
            if (auto self = weak.lock())
                self->finishThumbnail(row, response, succeeded);
            else
                row->setLoadingImage(2);
        });
    };
    drive->getFileThumbnail(
        items, [finish](const std::shared_ptr<DriveAPIResponse>& response) { finish(response, true); },
        [finish](const std::shared_ptr<DriveAPIResponse>& response) { finish(response, false); });
}

void CLXBaseManager::storeImage(const QString& imageName, const QString& fileID, const CLXDriveModelPtr& row,
                                const QByteArray& image)
{
    if (auto cache = driveSqlite()) {
        if (!cache->storeImage(imageName, fileID, row->extension(), row->fileSystemCreatedDate(), image))
            spdlog::warn("thumbnail cache: an image could not be stored");
        return;
    }
    // No cache open yet: the row can still show the image; nothing is indexed.
    if (image.size() <= CLXDriveImageSqltie::kRowBytes)
        return;
    QDir().mkpath(storePhotoPath());
    QSaveFile file(imageFilePath(imageName));
    const QByteArray rest = image.mid(CLXDriveImageSqltie::kRowBytes);
    if (file.open(QIODevice::WriteOnly) && file.write(rest) == rest.size())
        file.commit();
}

void CLXBaseManager::finishThumbnail(const CLXDriveModelPtr& row, const std::shared_ptr<DriveAPIResponse>& response,
                                     bool succeeded)
{
    const std::optional<QByteArray> bytes = succeeded ? rawBytes(response) : std::nullopt;
    if (!bytes) {
        row->setLoadingImage(2);
        if (auto thum = thumDelegate())
            thum->loadThumImageFailWithModel(row);
        return;
    }
    const qint32 size = row->imageSizeEnum();
    const QString word = CLXDriveImageSqltie::sizeWord(size);
    const QString fileID = row->itemIDOrPath() + word;
    // The name comes from the drive's folder and the item, never from the cloud's path.
    const QString imageName = md5(joinPath(storePhotoPath(), fileID)) + word;
    const QString path = imageFilePath(imageName);
    const QByteArray rowBytes = CLXDriveImageSqltie::rowBytesOf(*bytes);

    storeImage(imageName, fileID, row, *bytes);
    if (size == 2) {
        row->setFirstImageData(QByteArray(rowBytes.constData(), rowBytes.size()));
        row->setOtherImageDataPath(path);
        row->setLoadingImage(2);
        if (auto thum = thumDelegate())
            thum->loadThumImageCompleteWithModel(row);
        return;
    }
    if (size == 1) {
        row->setThumbnilData(QByteArray(rowBytes.constData(), rowBytes.size()));
        row->setThumbnilPath(path);
    }
    row->setLoadingImage(2);
}

void CLXBaseManager::matchingSqlite(const CLXDriveModelPtr& row)
{
    if (!row || row->fileTypeEnum() != FileTypeCode::Image)
        return;
    const QString itemID = row->itemIDOrPath();
    if (auto cache = driveSqlite()) {
        if (auto found = cache->entityForFileID(CLXDriveImageSqltie::originalCacheKey(itemID))) {
            row->setFirstImageData(found->firstBytesData);
            row->setOtherImageDataPath(imageFilePath(found->md5Name));
            row->setIsHaveOriginalImage(true);
            std::weak_ptr<CLXBaseManager> weak = weak_from_this();
            onMain([weak, row] {
                if (auto self = weak.lock()) {
                    if (auto thum = self->thumDelegate())
                        thum->loadThumImageCompleteWithModel(row);
                }
            });
            return;
        }
    }

    // The download lands under a name made from the drive's folder and the item (the
    // cloud's file name never names a local file here); the row keeps its own name.
    const QString folder = storePhotoPath();
    const QString originalFileName = row->fileName();
    const QString downloadName = md5(joinPath(folder, itemID)) + QStringLiteral("download");
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    std::weak_ptr<CLXDriveModel> weakRow = row;
    auto token = std::make_shared<std::atomic<DownLoadAndUploadItem::ObservationToken>>(0);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    const auto observation = row->addObserver(
        ItemKey::state, [weak, weakRow, token, finished, originalFileName](DownLoadAndUploadItem&, const QString&,
                                                                              const QVariant& value) {
            const auto state = TransferState(value.toULongLong());
            if (state != TransferState::Downloaded && state != TransferState::DownloadFailed)
                return;
            if (finished->exchange(true))
                return;
            onMain([weak, weakRow, token, state, originalFileName] {
                auto row = weakRow.lock();
                if (!row)
                    return;
                row->removeObserver(token->load());
                if (auto self = weak.lock())
                    self->finishPreview(row, state, originalFileName);
            });
        });
    token->store(observation);
    QDir().mkpath(folder);
    row->setDownloadPath(folder);
    row->setLocalPath(joinPath(folder, downloadName));
    downloadItem(row);
}

void CLXBaseManager::finishPreview(const CLXDriveModelPtr& row, TransferState state, const QString& originalFileName)
{
    const QString folder = storePhotoPath();
    const QString downloaded = row->localPath();
    row->setFileName(originalFileName);
    if (state == TransferState::DownloadFailed) {
        row->setLocalPath(QString());
        if (auto thum = thumDelegate())
            thum->loadThumImageFailWithModel(row);
        return;
    }
    QByteArray image;
    if (TransferPaths::isUnder(downloaded, folder)) {
        // A picture the preview could never decode is not read in at all: the file's
        // size and its header decide first.
        const QString refused = ImageDecodingLimit::refusal(downloaded);
        if (!refused.isEmpty()) {
            spdlog::warn("preview image not kept: {}", refused.toStdString());
        } else {
            QFile file(downloaded);
            if (file.open(QIODevice::ReadOnly))
                image = file.readAll();
            file.close();
        }
        QFile::remove(downloaded);
    }
    if (image.isEmpty()) {
        // Nothing readable came down: no cache row, and the preview fails.
        row->setLocalPath(QString());
        if (auto thum = thumDelegate())
            thum->loadThumImageFailWithModel(row);
        return;
    }
    const QString itemID = row->itemIDOrPath();
    const QString imageName = md5(joinPath(folder, itemID)) + QStringLiteral("original");
    const QByteArray rowBytes = CLXDriveImageSqltie::rowBytesOf(image);
    storeImage(imageName, CLXDriveImageSqltie::originalCacheKey(itemID), row, image);
    if (auto thum = thumDelegate()) {
        row->setFirstImageData(QByteArray(rowBytes.constData(), rowBytes.size()));
        row->setOtherImageDataPath(imageFilePath(imageName));
        row->setIsHaveOriginalImage(true);
        thum->loadThumImageCompleteWithModel(row);
    }
    row->setLocalPath(QString());
}

// ---- Batch relay

void CLXBaseManager::driveBatchAPIRequestWithSuccess(const QVariantMap& report, bool isComplete)
{
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    Dispatch::dispatchMain([weak, report, isComplete] {
        if (auto self = weak.lock()) {
            if (auto delegate = self->delegate())
                delegate->driveBatchRequestWithSuccess(report, isComplete);
        }
    });
}

void CLXBaseManager::driveBatchAPIRequestWithFail(const QVariantMap& report, bool isComplete)
{
    std::weak_ptr<CLXBaseManager> weak = weak_from_this();
    Dispatch::dispatchMain([weak, report, isComplete] {
        if (auto self = weak.lock()) {
            if (auto delegate = self->delegate())
                delegate->driveBatchRequestWithFail(report, isComplete);
        }
    });
}
