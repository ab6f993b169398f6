#pragma once
// The per-cloud manager: what every screen talks to for one linked drive. It wraps
// the drive, turns listings into CLXDriveModel rows reported to a CLXDriveDelegate
// with a DriveEvent, forwards transfers, serves thumbnails and preview images from
// the drive's cache, and relays search pages, folder info and batch reports.
//
// The base implements what every provider shares; a provider manager subclasses it
// and supplies the listing, the account, the row mapping and the file operations
// (the operations marked "provider" do nothing here).
//
// Managers are owned through std::shared_ptr: make them with create<Manager>(drive),
// which runs initWithDrive. The drive is referred to, not owned (the account
// session's drive list owns it); delegates are held weakly. Delegate calls run on
// the main thread.

#include "CloudAPI/BaseDrive.h"
#include "CloudAPI/model/CLXDriveModel.h"
#include "hub/CLXDriveDelegate.h"
#include "hub/DriveEvent.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <mutex>

class CLXBaseManager;
class CLXDriveImageSqltie;

// Receiver of a manager's search pages and folder info (the search manager).
class CLXBaseManagerSearchDelegate {
public:
    virtual ~CLXBaseManagerSearchDelegate() = default;

    // One page of hits; the token is the drive's next-page token (text or number),
    // or an invalid QVariant on the last page.
    virtual void loadDriveComplete(const CLXDriveModelList& rows, const QVariant& nextPageToken,
                                   const std::shared_ptr<CLXBaseManager>& manager)
    {
    }
    // A page failed or came back empty.
    virtual void loadDriveDataFail() {}
    // One asked item: a list whose first entry is its row (DriveResultList::rowAt).
    virtual void getFolderComplete(const QVariantList& list) {}
    virtual void getFolderFail() {}
};

class CLXBaseManager : public BaseDriveDelegate, public std::enable_shared_from_this<CLXBaseManager> {
public:
    CLXBaseManager();
    ~CLXBaseManager() override;
    CLXBaseManager(const CLXBaseManager&) = delete;
    CLXBaseManager& operator=(const CLXBaseManager&) = delete;

    // A new manager of class M wrapping the drive.
    template <class M = CLXBaseManager>
    static std::shared_ptr<M> create(const std::shared_ptr<BaseDrive>& drive)
    {
        auto manager = std::make_shared<M>();
        manager->initWithDrive(drive);
        return manager;
    }

    // Keeps the drive, becomes its delegate and takes the drive's thumbnail folder.
    void initWithDrive(const std::shared_ptr<BaseDrive>& drive);

    // ---- Fields
    // Null once the drive has gone.
    std::shared_ptr<BaseDrive> baseDrive() const;
    std::shared_ptr<CLXDriveDelegate> delegate() const;
    void setDelegate(const std::weak_ptr<CLXDriveDelegate>& delegate);
    std::shared_ptr<CLXDriveDelegate> thumDelegate() const;
    void setThumDelegate(const std::weak_ptr<CLXDriveDelegate>& delegate);
    // Providers: capture the receiver when a page is asked for and report to that
    // one, so that a page never reaches a search that started after it was asked.
    std::shared_ptr<CLXBaseManagerSearchDelegate> searchDelegete() const;
    void setSearchDelegete(const std::weak_ptr<CLXBaseManagerSearchDelegate>& delegate);
    NotificationCenter& nc() const { return NotificationCenter::defaultCenter(); }
    QString photoSqlitePath() const;
    QString storePhotoPath() const;
    std::shared_ptr<CLXDriveImageSqltie> driveSqlite() const;

    // ---- Provider operations (empty here)
    virtual void loadData();
    // Lists the folder for the delegate of this moment: the listing reports to that
    // receiver even when another screen becomes the delegate before it arrives.
    void recursiveDirectoryContentsDics(const QString& folder, bool isLoadThumImg);
    // Lists the folder and reports it (DriveEvent::FolderListing) to `receiver` alone,
    // held weakly: several screens may list through one manager at once, and a
    // receiver gone by then hears nothing.
    virtual void recursiveDirectoryContentsDicsFor(const QString& folder, bool isLoadThumImg,
                                                   const std::weak_ptr<CLXDriveDelegate>& receiver);
    virtual void getAccount();
    virtual void createDriveEntity(const CLXDriveModelPtr& row, const QVariantMap& resDic);
    virtual void deleteDriveItem(const QVariantList& items);
    virtual void reName(const QString& newName, const QVariantList& idOrPathArray, const CLXDriveModelPtr& entity);
    virtual void createFolder(const QString& name, const QString& parent, const CLXDriveModelPtr& entity);
    virtual void moveToNewParent(const QString& target, const QVariantList& idOrPaths);

    // ---- Operations with a base behaviour that providers may replace
    // The drive's copy; success and failure report an empty list with event 4.
    virtual void copyToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray);
    // One page of name hits for the search delegate. The text goes to the drive as is.
    virtual void searchContent(const QString& name, const QString& limit, const QString& pageIndex);
    // One item for the search delegate's path walk; failures are silent.
    virtual void getFolderInfo(const QString& itemID, bool isFolder);
    // Each item copied to the target drive through this drive's relay.
    virtual void toDrive(const std::shared_ptr<BaseDrive>& target, const DriveItemList& items);
    virtual void cancelUploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item);
    // Server time (UTC) as the local wall-clock text "yyyy-MM-dd HH:mm:ss"; "--" for
    // a text shorter than 19 characters or one that is not such a time.
    virtual QString dateForm2001DateSting(const QString& text) const;

    // ---- Transfers, forwarded to the drive
    void downloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item);
    void downloadItems(const DriveItemList& items);
    void cancelDownloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item);
    void uploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item);
    void uploadItems(const DriveItemList& items);
    void pauseDownloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item);
    void resumeDownloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item);
    void pauseUploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item);
    void resumeUploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item);
    void pauseAllDownloadItems();
    void resumeAllDownloadItems();
    void pauseAllUploadItems();
    void resumeAllUploadItems();
    void cancelAllDownloadItems();
    void cancelAllUploadItems();

    // ---- Thumbnails and preview images
    // (Re)opens the drive's cache and reads all its rows.
    void readSqlite();
    // Fills the row's thumbnail of the size (0 small, 1 medium, 2 large) from the
    // cache, or asks the drive for it. Any thread (the thumbnail queue).
    void matchingSqlite(const CLXDriveModelPtr& row, qint32 imageSizeEnum);
    // Asks the drive for a thumbnail; stores it and fills the row on the main thread.
    void getFileThumbnail(const QVariantList& items, const CLXDriveModelPtr& row);
    // The full-size image of a photo row, from the cache or downloaded once.
    void matchingSqlite(const CLXDriveModelPtr& row);
    // 32 upper-case hexadecimal digits of the MD5 of the text's UTF-8 bytes.
    static QString md5(const QString& text);
    // The queue screens run thumbnail lookups on: at most four at a time.
    static std::shared_ptr<OperationQueue> thumbnailQueue();
    // matchingSqlite(row, size) on the thumbnail queue.
    void queueThumbnail(const CLXDriveModelPtr& row, qint32 imageSizeEnum);

    // ---- Batch relay (from the drive, any thread; to the delegate on the main queue)
    void driveBatchAPIRequestWithSuccess(const QVariantMap& report, bool isComplete) override;
    void driveBatchAPIRequestWithFail(const QVariantMap& report, bool isComplete) override;

protected:
    // Usage dimensions of an item operation: the chosen language and this drive's service word.
    void setOperateDimensions() const;
    // For a manager whose drive is chosen after creation (iCloud Drive): keeps the
    // drive and becomes its delegate.
    void setBaseDrive(const std::shared_ptr<BaseDrive>& drive);

    // Report to the delegate on the main thread (at once when already there).
    void notifyLoadDriveComplete(const QVariantList& list, DriveEvent event);
    void notifyLoadDriveDataFail(const QVariantList& list, DriveEvent event);
    // A listing's report to the receiver that asked for it, on the main thread.
    static void notifyListingComplete(const std::weak_ptr<CLXDriveDelegate>& receiver, const CLXDriveModelList& rows);
    static void notifyListingFail(const std::weak_ptr<CLXDriveDelegate>& receiver);

    // The usual paged listing walk: pages of "500" from `pageIndex` ("0" for the
    // first page) following "cursor", each entry a row with the drive's id filled by
    // createDriveEntity, then one report to `receiver` with event 13. Any page that fails or is no
    // object (an empty or odd reply) fails the listing (an empty list), whatever came
    // before: never a folder with entries missing. A page the drive marks as a restart
    // drops the rows so far; a cursor seen before, or more than kMaxListingPages pages,
    // ends it with the rows so far as the whole listing.
    void getListArray(const std::shared_ptr<CLXDriveModelList>& accumulator, const QString& folderID,
                      const QString& pageIndex, bool isLoadThumImg, const std::weak_ptr<CLXDriveDelegate>& receiver);
    static constexpr int kMaxListingPages = 10000;
    // The entries of one listing page: the first list among "entries", "files",
    // "value" and "data", or "metadata"/"contents".
    virtual QVariantList listingEntries(const QVariantMap& page) const;

private:
    struct ListingWalk;
    void listNextPage(const std::shared_ptr<ListingWalk>& walk, const QString& pageIndex);

public:

    // The usage word of the drive for a multi-item transfer (empty: none is set).
    QString usageDriveWord(bool isUpload) const;

private:
    void setUsageDimension(bool isUpload) const;
    void finishThumbnail(const CLXDriveModelPtr& row, const std::shared_ptr<DriveAPIResponse>& response,
                         bool succeeded);
    void finishPreview(const CLXDriveModelPtr& row, TransferState state, const QString& originalFileName);
    // Writes the image through the cache (file and row) or, without a cache, the file alone.
    void storeImage(const QString& imageName, const QString& fileID, const CLXDriveModelPtr& row,
                    const QByteArray& image);
    QString imageFilePath(const QString& imageName) const;

    mutable std::mutex m_mutex;
    std::weak_ptr<BaseDrive> m_baseDrive;
    std::weak_ptr<CLXDriveDelegate> m_delegete;
    std::weak_ptr<CLXDriveDelegate> m_thumDelegate;
    std::weak_ptr<CLXBaseManagerSearchDelegate> m_searchDelegete;
    QString m_photoSqlitePath;
    QString m_storePhotoPath;
    std::shared_ptr<CLXDriveImageSqltie> m_driveSqlite;
};
