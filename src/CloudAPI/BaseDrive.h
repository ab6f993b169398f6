#pragma once
// The abstract drive. Every linked cloud is one object of a provider subclass, and
// every client of the account server is one too; the base gives them one shape:
// identity and tokens, a fixed set of operations that do nothing until a subclass
// supplies them, reply classification, batches of requests, the transfer fields,
// two synchronous operations for worker threads, numbered local names, and a
// weakly held delegate.
//
// Drives are always owned by std::shared_ptr (std::make_shared): batches, refreshes
// and paged listings keep or find the drive through it.
//
// Threads: identity and token fields may be read and written from any thread. The
// drive list and the transfer fields belong to the main thread. Callbacks of drive
// operations run on the main thread.
//
// Subclasses that override one overload of an operation name (getList, createFolder,
// getTargetAllFile) add `using BaseDrive::getList;` (and so on) to keep the others visible.

#include "CloudAPI/BaseDriveDelegate.h"
#include "CloudAPI/BatchRequest.h"
#include "CloudAPI/DriveAPIResponse.h"
#include "platform/Dispatch.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class DownLoader;
class UpLoader;
class DriveToDrive;
class FileSync;
class DownLoadAndUploadItem;

using DriveItemList = std::vector<std::shared_ptr<DownLoadAndUploadItem>>;
using DriveRequestList = std::vector<std::shared_ptr<BaseRequest>>;

// Outcome of a synchronous token refresh.
enum class RefreshTokenResult : int {
    NotRefreshed = 0,  // no new token (also: no sign-in token to ask with)
    Refreshed = 1,     // a new token was stored (or none was needed)
    TokenRefused = 2,  // the refresh request was classified as a refused token
};

// The pending authorisation flow of a provider sign-in made on this machine.
class AuthorizationFlow {
public:
    virtual ~AuthorizationFlow() = default;
    // Hands the redirect address to the flow; true when the flow took it.
    virtual bool resumeWithURL(const QUrl& url) = 0;
};

class BaseDrive : public BatchRequestDelegate, public std::enable_shared_from_this<BaseDrive> {
public:
    BaseDrive();
    // initWithFromLocalOAuth
    explicit BaseDrive(bool isFromLocalOAuth);
    ~BaseDrive() override;
    BaseDrive(const BaseDrive&) = delete;
    BaseDrive& operator=(const BaseDrive&) = delete;

    // ---- Identity and tokens
    QString driveID() const;
    void setDriveID(const QString& value);  // stores only a different value
    QString driveName() const;
    void setDriveName(const QString& value);
    QString displayName() const;
    void setDisplayName(const QString& value);
    QString relName() const;
    void setRelName(const QString& value);
    QString driveEmail() const;
    void setDriveEmail(const QString& value);
    // Service word: the word of a row of the provider table.
    QString driveType() const;
    void setDriveType(const QString& value);
    QString driveTotalCapacity() const;
    void setDriveTotalCapacity(const QString& value);
    QString driveUsedCapacity() const;
    void setDriveUsedCapacity(const QString& value);
    qint64 totalCapacity() const;
    void setTotalCapacity(qint64 value);
    qint64 usedCapacity() const;
    void setUsedCapacity(qint64 value);
    QString userLoginToken() const;
    void setUserLoginToken(const QString& value);  // stores only a different value
    QString accessToken() const;
    // A different value is stored and a new downloader and uploader are made with it
    // (also for an empty value); transfers running on the previous ones go on.
    void setAccessToken(const QString& value);
    QString refreshToken() const;
    void setRefreshToken(const QString& value);
    QDateTime expirationDate() const;
    void setExpirationDate(const QDateTime& value);
    std::shared_ptr<AuthorizationFlow> currentAuthorizationFlow() const;
    void setCurrentAuthorizationFlow(const std::shared_ptr<AuthorizationFlow>& flow);

    std::shared_ptr<BaseDriveDelegate> delegate() const;
    void setDelegate(const std::weak_ptr<BaseDriveDelegate>& delegate);

    std::shared_ptr<DownLoader> downLoader() const;
    std::shared_ptr<UpLoader> upLoader() const;
    std::shared_ptr<DriveToDrive> driveTodrive() const;
    std::shared_ptr<FileSync> fileSync() const;
    void setFileSync(const std::shared_ptr<FileSync>& fileSync);

    bool isFromLocalOAuth() const;
    void setIsFromLocalOAuth(bool value);
    bool isSetTopIndex() const;
    void setIsSetTopIndex(bool value);
    bool isSetBottomIndex() const;
    void setIsSetBottomIndex(bool value);

    // Serial queue "refreshQueue": every token refresh of this drive runs there.
    const std::shared_ptr<SerialQueue>& refreshQueue() const { return m_refreshQueue; }

    bool isLoggedIn() const;          // an access token is set
    bool isAuthorizeExpired() const;  // now is later than expirationDate (never without one)
    bool isAuthValid() const;         // logged in and not expired
    bool isUserLogin() const;         // a sign-in token is set
    void userDidLogout();             // clears the sign-in token

    // Tells the delegate driveDidLogIn when the token is valid; otherwise a provider's own sign-in.
    virtual void logIn();
    // Clears the access token, the drive id and the expiry.
    virtual void logOut();
    // The linked-drive record the session made this drive from: a provider takes the
    // fields of its own it needs (nothing by default).
    virtual void takeLinkedDriveRecord(const QVariantMap& record) {}

    // The token record under `key` (the drive id). Kept in this process's memory only:
    // nothing reads it back to sign a drive in, so a provider token never goes to disk.
    // Providers keep these as they are (never write the token to the settings store).
    virtual void driveSetAccessTokenKey(const QString& key);
    // Reads the record back into accessToken; true when one was found.
    virtual bool driveGetAccessTokenKey(const QString& key);
    // Removes the record, then logs out.
    virtual void driveRemoveAccessTokenKey(const QString& key);

    // Refreshes the access token synchronously (never on the main thread); the base
    // answers NotRefreshed. Providers store the new token, expiry and record on success.
    virtual RefreshTokenResult refreshTokenWithDrive();
    // Whether the drive's operations run; false in the base.
    virtual bool isExecute() const;

    // `event` holds the application event's parameters by keyword; the direct object
    // ("----") is the redirect address handed to currentAuthorizationFlow.
    void handleGetURLEvent(const QVariantMap& event, const QVariantMap& replyEvent);

    // ---- Token refresh offered to providers
    // True when an expiry is set and fewer than 60 seconds of it remain (Clock::now()).
    bool needsTokenRefresh() const;
    // Before an operation: with enough time left, `proceed(Refreshed)` runs at once on
    // this thread. Otherwise refreshTokenWithDrive runs on refreshQueue and `proceed`
    // gets its result on the main thread, after "Refresh Token Invalid" for TokenRefused.
    // Only Refreshed lets the operation go on; the provider reports anything else as a failure.
    void refreshTokenIfNeeded(std::function<void(RefreshTokenResult)> proceed);

    // ---- Operations a subclass supplies; the base calls neither callback
    // One page of a folder listing; the next-page token travels under "cursor". A page
    // that carries kListingRestartedKey (true) is the first page of the listing again
    // (the service dropped the cursor): whoever walks the pages drops what it gathered.
    static inline const QString kListingRestartedKey = QStringLiteral("listing_restarted");
    virtual void getList(const QString& folder, const QString& limit, const QString& pageIndex,
                         DriveAPICallback success, DriveAPICallback fail);
    virtual void getFileThumbnail(const QVariantList& items, DriveAPICallback success, DriveAPICallback fail);
    virtual void getFolderInfo(const QString& itemID, bool isFolder, DriveAPICallback success, DriveAPICallback fail);
    virtual void searchContent(const QString& name, const QString& limit, const QString& pageIndex,
                               DriveAPICallback success, DriveAPICallback fail);
    virtual void deleteFilesOrFolders(const QVariantList& items, DriveAPICallback success, DriveAPICallback fail);
    virtual void copyToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray,
                                         DriveAPICallback success, DriveAPICallback fail);
    virtual void reName(const QString& newName, const QVariantList& idOrPathArray, DriveAPICallback success,
                        DriveAPICallback fail);
    virtual void moveToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray,
                                         DriveAPICallback success, DriveAPICallback fail);
    virtual void createFolder(const QString& name, const QString& parent, bool isRenameFolder,
                              DriveAPICallback success, DriveAPICallback fail);
    // Account-server clients.
    virtual void getListWithPageLimit(qint32 limit, qint32 pageIndex, DriveAPICallback success,
                                      DriveAPICallback fail);
    virtual void deleteCollectionOrShareID(const QVariantList& records, DriveAPICallback success,
                                           DriveAPICallback fail);
    virtual void addCollectionOrHistory(const std::shared_ptr<BaseDrive>& drive, const QVariantList& idOrPathArray,
                                        DriveAPICallback success, DriveAPICallback fail);
    virtual void addShare(const std::shared_ptr<BaseDrive>& drive, const QVariantList& idOrPathArray,
                          DriveAPICallback success, DriveAPICallback fail);
    virtual void modifyShare(const QVariantList& records, DriveAPICallback success, DriveAPICallback fail);
    virtual void addShareToCollection(const QVariantList& records, DriveAPICallback success, DriveAPICallback fail);
    virtual void checkSyncDataWithDrive(const std::shared_ptr<BaseDrive>& drive, const QVariantList& idOrPathArray,
                                        DriveAPICallback success, DriveAPICallback fail);
    virtual void syncDataWithDrive(const std::shared_ptr<BaseDrive>& drive, const QVariantList& idOrPathArray,
                                   DriveAPICallback success, DriveAPICallback fail);
    // `kind`: the task client's list kind / remove kind.
    virtual void getStatusList(qint32 kind, DriveAPICallback success, DriveAPICallback fail);
    virtual void createOfflineTask(const QVariantList& records, DriveAPICallback success, DriveAPICallback fail);
    virtual void modifyOfflineTask(const QVariantList& records, DriveAPICallback success, DriveAPICallback fail);
    virtual void removeOrCancelOfflineTaskID(const QString& taskID, qint32 type, DriveAPICallback success,
                                             DriveAPICallback fail);
    // Transfers (the queuing contract is the provider's).
    virtual void downloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item);
    virtual void uploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item);
    virtual void startDownloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item);
    virtual void downloadFolder(const std::shared_ptr<DownLoadAndUploadItem>& item);
    virtual void startUploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item);
    virtual void uploadFolder(const std::shared_ptr<DownLoadAndUploadItem>& item);
    // Fills `allChildArray` with an item per entry of the folder tree, waiting for each listing.
    virtual void getTargetAllFile(const QString& folderID, const QString& parentPath, DriveItemList& allChildArray,
                                  const QString& filePath);
    virtual void getTargetAllFile(const QString& folderID, const QString& parentPath, DriveItemList& allChildArray);

    // ---- Listing built on getList(folder, limit, pageIndex, ...)
    // Whole listing of a folder for a worker thread: every page merged (parseDict).
    // Returns what was merged before a failure; empty at once on the main thread, on a
    // drive that lacks the paged listing, or after synchronousTimeout().
    virtual QVariantMap getList(const QString& folder);
    // Pages of "500" from the first one, merged into `retDic`.
    void getList(const QString& folder, const std::shared_ptr<QVariantMap>& retDic, DriveAPICallback success,
                 DriveAPICallback fail);
    // Follows "cursor" page by page; `success` gets the last page's reply.
    void getList(const QString& folder, const std::shared_ptr<QVariantMap>& retDic, const QString& limit,
                 const QString& pageIndex, DriveAPICallback success, DriveAPICallback fail);
    // (A cursor seen before, or more than 10,000 pages, ends the walk as if it were the
    // last; a listing that had to start over more than a few times fails.)
    // Appends the entries of one page to the list `retDic` keeps under the page's member.
    static void parseDict(const QVariantMap& page, QVariantMap& retDic);

    // Folder creation for a worker thread, renaming on a clash: the new folder's record,
    // {"error": content} on failure ({} when the failure has no content). Refused at once
    // ({"error": ...}) on the main thread or on a drive that lacks createFolder, and
    // given up after synchronousTimeout().
    QVariantMap createFolder(const QString& name, const QString& parent);

    // How long the synchronous operations wait for the provider (120 s by default).
    std::chrono::milliseconds synchronousTimeout() const;
    void setSynchronousTimeout(std::chrono::milliseconds timeout);

    // ---- Reply classification and broadcasts
    virtual DriveResponseCode checkResponseTypeWithSuccess(BaseRequest& request);
    virtual DriveResponseCode checkResponseTypeWithFailed(BaseRequest& request);
    // "Storage Quota Exceeded" from `drive` with its service word (none for other kinds).
    void responseStorageQuotaExceededWithNotify(const BaseDrive& drive);
    void responseTokenInvalidWithNotify();
    void responseUserTokenInvalidWithNotify();
    // The word under "StorageQuotaExceeded": the quota word of the drive type's row of
    // the provider table; empty for every other drive.
    virtual QString storageQuotaServiceWord() const;

    // Starts one request and reports it the usual way: the drive's classifier judges it
    // and exactly one callback gets a DriveAPIResponse, on the main thread.
    // What a refused account token (code 5) on the failure path does: reported to the
    // caller, or broadcast as "User Token Invalid" instead (account-server clients).
    enum class OnUserTokenRefused { Report, Broadcast };
    void startDriveRequest(const std::shared_ptr<BaseRequest>& request, DriveAPICallback success,
                           DriveAPICallback fail, OnUserTokenRefused refused = OnUserTokenRefused::Report);

    // ---- Batches
    // Starts the requests together (any thread); once all have ended exactly one callback
    // runs on the main thread with the batch's outcome. A full storage found through the
    // success path is broadcast and still reported to `fail`. An empty list does nothing.
    // The drive is each batch's delegate (batchRequestFinished / batchRequestFailed).
    virtual void batchRequestArray(const DriveRequestList& requests, DriveAPICallback sucess, DriveAPICallback fail);
    // A batch whose requests have all ended, before its outcome is judged: true when the
    // drive reports the outcome to `sucess` / `fail` itself (exactly once, later), as a
    // drive that sends refused requests again after renewing its token does.
    virtual bool takeOverBatchEnd(const BatchRequest& batch, const DriveAPICallback& sucess,
                                  const DriveAPICallback& fail)
    {
        return false;
    }
    // Requests per batch: the batch size of the drive type's row, else 10.
    virtual qint32 maxOperationCount() const;
    // The one batching routine of multi-item operations. On the drive's serial batch
    // queue: one request per index (null ones are skipped), grouped by
    // maxOperationCount(); each group goes to batchRequestArray, and the queue pauses one
    // second after each, so a later operation of the same drive starts only once this
    // one has handed over all its groups. The final group reports to `lastSuccess` /
    // `lastFail` when given, the others (and the final one otherwise) to `success` /
    // `fail`. Returns at once; nothing happens for no requests.
    void splitRequestsIntoBatches(qsizetype count, std::function<std::shared_ptr<BaseRequest>(qsizetype)> makeRequest,
                                  DriveAPICallback success, DriveAPICallback fail, DriveAPICallback lastSuccess = {},
                                  DriveAPICallback lastFail = {});
    // The pause between batches, run on the batch queue; a real sleep unless replaced
    // (tests move a clock instead).
    using BatchPause = std::function<void(std::chrono::milliseconds)>;
    void setBatchPause(BatchPause pause);
    // Batches started and not yet reported.
    size_t runningBatchCount() const;

    // ---- Drive list (the account session's list of linked drives; main thread)
    std::vector<std::shared_ptr<BaseDrive>>& driveArray() { return m_driveArray; }
    const std::vector<std::shared_ptr<BaseDrive>>& driveArray() const { return m_driveArray; }
    void setDriveArray(std::vector<std::shared_ptr<BaseDrive>> drives) { m_driveArray = std::move(drives); }
    bool checkIsConstainDrive(const QString& driveID) const;
    // Marks the drive, then moves it to the front / end of driveArray (the others keep their order).
    void getTopIndexWithDrive(const std::shared_ptr<BaseDrive>& drive);
    void getBottomIndexWithDrive(const std::shared_ptr<BaseDrive>& drive);

    // ---- Local file names and types
    // A path no file on disk has: the path itself, else "%@(%d)" / "%@(%d).%@" from 1 up.
    static QString getFilePathAlias(const QString& path);
    // The same numbering, where a path is taken when an item of the list has it as localPath.
    static QString getFilePathAlias(const QString& path, const DriveItemList& array);
    static bool filePathIsExist(const QString& path, const DriveItemList& array);
    // The preferred MIME type for the path's extension, "application/octet-stream" when
    // none is known, empty when no file exists at the path.
    static QString getMIMETypeWithCAPIAtFilePath(const QString& path);
    // The date shifted by the local time zone's offset from UTC at that date.
    static QDateTime getNowDateFromatAnDate(const QDateTime& date);

    // ---- Transfer fields (main thread; the scheduling operations use them)
    qint64 uploadMaxCount = 5;
    qint64 activeUploadCount = 0;
    DriveItemList uploadArray;
    std::shared_ptr<OperationQueue> uploadAnalyseFolderQueue;
    std::shared_ptr<OperationQueue> uploadFileQueue;  // iCloud Drive makes and uses it
    qint64 syncUploadMaxCount = 5;
    qint64 syncActiveUploadCount = 0;
    DriveItemList syncUploadArray;
    qint64 downloadMaxCount = 5;
    qint64 activedownloadCount = 0;
    DriveItemList downloadArray;
    std::shared_ptr<OperationQueue> downloadAnalyseFolderQueue;
    std::shared_ptr<OperationQueue> downloadFileQueue;  // made by providers that need one
    qint64 syncdownloadMaxCount = 5;
    qint64 syncActivedownloadCount = 0;
    DriveItemList syncdownloadArray;
    // Items that hold a running slot of their direction: a folder while it is walked, a
    // file from its start until its completion has given the slot back.
    using SlotHolders = std::map<const DownLoadAndUploadItem*, std::weak_ptr<DownLoadAndUploadItem>>;
    SlotHolders downloadSlotHolders;
    SlotHolders uploadSlotHolders;

    // ---- Transfer scheduling (main thread, unless said otherwise)
    // At most the limit of each kind (user / sync, download / upload) runs at once;
    // further items wait in queuing order. The provider's downloadItem / uploadItem
    // queue one item; its startDownloadItem / startUploadItem and downloadFolder /
    // uploadFolder run it, and its completion calls the remove operation of its kind
    // and then the start-next operation.
    //
    // Each item: state 0, localPath = the target (downloadPath [+ parentPath] +
    // fileName, every component made safe) numbered "%@(%d)" / "%@(%d).%@" against
    // the localPaths of the list, then downloadItem. May be called on any thread.
    void downloadItems(const DriveItemList& items);
    // Each item: state 0, then uploadItem.
    void uploadItems(const DriveItemList& items);
    bool isDownloadActivityLessMax(bool isSync) const;
    bool isUploadActivityLessMax(bool isSync) const;
    // Drops the item from the list of its kind and gives back one running slot.
    void removeDownloadTaskForItem(const std::shared_ptr<DownLoadAndUploadItem>& item);
    void removeUploadTaskForItem(const std::shared_ptr<DownLoadAndUploadItem>& item);
    // Starts waiting items of that kind, in list order, until the limit is reached.
    void startNextDownloadTaskIfAllow(bool isSync);
    void startNextTaskIfAllow(bool isSync);
    // The user limits (the sync limits never change); the download limit also goes
    // to the downloader.
    void setUploadCount(qint64 count);
    void setDownloadCount(qint64 count);

    // Pause, resume and cancel from the transfer lists. A file goes to the downloader
    // that runs it (one made before a token renewal too); a file no downloader knows
    // (waiting in this drive's queue, or never started) is paused, queued anew or
    // cancelled here.
    virtual void pauseDownloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item);
    virtual void resumeDownloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item);
    virtual void cancelDownloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item);
    // Every downloader of this drive; cancel-all also cancels the user downloads that
    // wait in this drive's queue.
    void pauseAllDownloadItems();
    void resumeAllDownloadItems();
    void cancelAllDownloadItems();
    // The downloader running or holding the item (the current one or one made before a
    // token renewal), or null when none knows it.
    std::shared_ptr<DownLoader> downLoaderOf(const std::shared_ptr<DownLoadAndUploadItem>& item) const;
    // The current downloader first, then those a renewal replaced that still run.
    std::vector<std::shared_ptr<DownLoader>> downLoaders() const;
    // Uploads cannot be paused or resumed.
    void pauseUploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item);
    void resumeUploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item);
    void resumeAllUploadItems();
    void pauseAllUploadItems();
    // A waiting upload that the uploader does not know yet ends cancelled (12) too.
    virtual void cancelUploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item);
    // Cancels the user uploads from the last queued to the first.
    void cancelAllUploadItems();

    // The file list of a local sync task's folder item, built synchronously (never
    // on the main thread) with getTargetAllFile below downloadPath.
    void analysisLocalSyncTask(const std::shared_ptr<DownLoadAndUploadItem>& item);

    // A copy of the item into `targetDrive` through this drive's relay.
    void toDrive(const std::shared_ptr<BaseDrive>& targetDrive, const std::shared_ptr<DownLoadAndUploadItem>& item);
    void cancelDriveToDriveItem(const std::shared_ptr<DownLoadAndUploadItem>& item);

    // Queued folder items are held and their state observed until it becomes 6, 7,
    // 13 or 14 (any thread).
    void holdFolderItem(const std::shared_ptr<DownLoadAndUploadItem>& item);
    bool isHoldingFolderItem(const DownLoadAndUploadItem& item) const;
    void observeValueForKeyPath(const QString& keyPath, DownLoadAndUploadItem& object, const QVariant& change);

    // Whether the last synchronous getList(folder) made on the calling thread ended
    // before every page had arrived (a failed page, no reply in time, refused). The
    // recursive listings (getTargetAllFile, analysisLocalSyncTask) leave it set when
    // any listing of the tree failed; a caller clears it before it asks.
    static bool lastListingFailed();
    static void setLastListingFailed(bool failed);

protected:
    // A new downloader and uploader carrying the token; transfers running on the previous
    // ones go on. A drive whose transfers carry no token makes its loaders with an empty one.
    void replaceLoaders(const QString& token);

    // Called by the base's own bodies of getList(folder, limit, pageIndex, ...) and
    // createFolder(name, parent, isRenameFolder, ...): the synchronous operations learn
    // from it that no provider supplies the operation, and return at once.
    static void markOperationNotProvided();

private:
    void releaseBatch(const std::shared_ptr<BatchRequest>& batch);
    struct ListingWalk;
    void listPages(const QString& folder, const std::shared_ptr<QVariantMap>& result, const QString& limit,
                   const QString& pageIndex, const std::shared_ptr<ListingWalk>& walk, DriveAPICallback success,
                   DriveAPICallback fail);
    void pauseBetweenBatches(std::chrono::milliseconds pause);

    mutable std::mutex m_mutex;  // identity, tokens, delegate, loaders, flags, hooks
    QString m_driveID;
    QString m_driveName;
    QString m_displayName;
    QString m_relName;
    QString m_driveEmail;
    QString m_driveType;
    QString m_driveTotalCapacity;
    QString m_driveUsedCapacity;
    qint64 m_totalCapacity = 0;
    qint64 m_usedCapacity = 0;
    QString m_userLoginToken;
    QString m_accessToken;
    QString m_refreshToken;
    QDateTime m_expirationDate;
    std::shared_ptr<AuthorizationFlow> m_currentAuthorizationFlow;
    std::weak_ptr<BaseDriveDelegate> m_delegate;
    std::shared_ptr<DownLoader> m_downLoader;
    // Downloaders replaced by a token renewal, alive while their transfers hold them.
    std::vector<std::weak_ptr<DownLoader>> m_formerDownLoaders;
    std::shared_ptr<UpLoader> m_upLoader;
    std::shared_ptr<DriveToDrive> m_driveTodrive;
    std::shared_ptr<FileSync> m_fileSync;
    bool m_isFromLocalOAuth = false;
    bool m_isSetTopIndex = false;
    bool m_isSetBottomIndex = false;
    std::chrono::milliseconds m_synchronousTimeout{std::chrono::seconds(120)};
    BatchPause m_batchPause;

    std::vector<std::shared_ptr<BaseDrive>> m_driveArray;
    std::shared_ptr<SerialQueue> m_refreshQueue;

    mutable std::mutex m_batchesMutex;
    std::vector<std::shared_ptr<BatchRequest>> m_batches;
    std::shared_ptr<SerialQueue> m_batchQueue;  // "batchQueue": one multi-item operation at a time

    struct FolderHold;
    mutable std::mutex m_holdsMutex;
    std::map<const DownLoadAndUploadItem*, std::shared_ptr<FolderHold>> m_folderHolds;
    void releaseFolderItem(const DownLoadAndUploadItem* item);
    void releaseAllFolderItems();
};
