#pragma once
// What every linked provider drive (Dropbox, Google Drive, Google Photos, OneDrive,
// Box, pCloud) carries once, shaped by a small table per provider:
//
// Token freshness. A drive's access token comes from the account server, which also
// renews it ("drive/<id>/refresh"). An operation that needs a fresh token hands its
// step to the freshness check: with 60 seconds or more left (by Clock::now()) the step
// runs at once; otherwise a renewal runs on the drive's serial refresh queue first,
// and the step is told the outcome. Which operations go through the check, and what
// each does with each outcome (go on, drop, or post "Refresh Token Invalid"), is the
// provider's row of the provider table. An operation that does not go on still reports:
// its failure callback gets the renewal's failure (code 5 when the account server
// refused it), so a caller never waits for nothing.
//
// Multi-item operations. Delete, copy and move of a list of items: one request per
// item, cut into batches of maxOperationCount() by the drive's one batching routine
// (BaseDrive::splitRequestsIntoBatches: the drive's serial batch queue, one second
// after each handed-over batch, so operations of one drive never interleave).
// Each request's outcome is reported to the delegate on its own (completion flag
// always false); the caller's callbacks run once per batch; the final batch sends
// one usage event that sums up the operation. Deleted items are reported to the
// account server's file-change client.

#include "CloudAPI/BaseDrive.h"
#include "CloudAPI/RetryPolicy.h"
#include "CloudAPI/TransportError.h"
#include "CloudAPI/transfer/DownLoader.h"
#include "core/ProviderDescriptor.h"
#include "core/UsageTracker.h"

#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class BaseDriveAPI;
struct TransferEvents;  // what one direction's transfer analytics name (ProviderDriveTransfers.cpp)

// 1: the token is fresh or was renewed; 2: the account server refused the renewal
// (code 5); 0: any other failure (no account session, transport, other codes).
using TokenRefreshOutcome = RefreshTokenResult;

namespace ProviderFreshness {
// Whether the operation runs through the check on that provider's drive.
bool isGuarded(ProviderKind kind, GuardedOperation operation);
// The reaction to an outcome; Perform for operations that are not guarded.
FreshnessReaction reaction(ProviderKind kind, GuardedOperation operation, TokenRefreshOutcome outcome);
} // namespace ProviderFreshness

// The per-provider data of the shared routines.
struct ProviderPolicy {
    // Writes the token record under the drive id after each renewal.
    bool writesTokenRecord = false;
    // Delete, copy and move run through the freshness check (else they ask isExecute()).
    bool multiItemNeedsFreshTokens = true;
    // A copy report names the folder a file was copied for (the request's parent) when set.
    bool copyReportsParent = false;

    static ProviderPolicy of(ProviderKind kind);
};

enum class MultiItemKind : int { Delete, Copy, Move };

class ProviderDrive : public BaseDrive {
public:
    explicit ProviderDrive(ProviderKind kind);
    ~ProviderDrive() override;

    ProviderKind providerKind() const { return m_kind; }
    // The provider's row of the provider table.
    const ProviderDescriptor* descriptor() const { return m_descriptor; }
    // The row's batch size and quota word.
    qint32 maxOperationCount() const override;
    QString storageQuotaServiceWord() const override;
    const ProviderPolicy& policy() const { return m_policy; }

    // Items the provider accepted since the last final batch of that kind (main thread).
    qint32 successDeleteCount = 0;
    qint32 successCopyCount = 0;
    qint32 successMoveCount = 0;

    // ---- The one send path
    // A finished request as the send path hands it on: this drive's classification of
    // it and its reply as the engine parsed it (invalid when the engine read no JSON).
    struct Reply {
        BaseRequest& request;
        DriveResponseCode code;
        QVariant json;
        // "Refresh Token Invalid" was already posted for this reply (a refused renewal).
        bool refusalNoticed = false;

        int status() const;
        // "<HTTP status>---<errorMessage>", the label of a failure's usage event.
        QString failureLabel() const;
    };
    using ReplyHandler = std::function<void(const Reply& reply)>;
    // Starts the request; once it has ended (main thread) this drive classifies it,
    // sends one usage event of `usage` when one is named (success, or a failure labelled
    // failureLabel()), then runs exactly one of the handlers: `succeeded` for a reply on
    // the engine's success path classified 0, `failed` for every other outcome (its code
    // may be 0 for a reply the engine could not read). Nothing runs once the drive is gone.
    // A reply that says the token expired is not reported: the token is renewed once and
    // the request goes again; a renewal the account server refuses posts "Refresh Token
    // Invalid", and any failed renewal reports the expired reply. A token refused after
    // the drive renewed it (while the request was on its way) goes again once with the
    // new token, without another renewal.
    void send(const std::shared_ptr<BaseRequest>& request, ReplyHandler succeeded, ReplyHandler failed,
              std::optional<TrackerEventAction> usage = std::nullopt);
    // send() with the standard report: `success` gets successResponse(), `fail` the
    // classified failure.
    void sendStandard(const std::shared_ptr<BaseRequest>& request, DriveAPICallback success, DriveAPICallback fail,
                      std::optional<TrackerEventAction> usage = std::nullopt);
    // sendStandard(), but a refused token posts "Refresh Token Invalid" and calls neither callback.
    void sendNoticingRefusal(const std::shared_ptr<BaseRequest>& request, DriveAPICallback success,
                             DriveAPICallback fail, std::optional<TrackerEventAction> usage = std::nullopt);
    // Code 0 and the status, with the parsed reply as content (the raw bytes when the
    // engine read no JSON), so nobody parses the reply again.
    static std::shared_ptr<DriveAPIResponse> successResponse(const Reply& reply);
    static std::shared_ptr<DriveAPIResponse> failureResponse(const Reply& reply);
    // Code 0 and the status with the reply's bytes (a picture) as content.
    static std::shared_ptr<DriveAPIResponse> imageResponse(const Reply& reply);
    // Code 0 and the status with a page the drive reshaped as content.
    static std::shared_ptr<DriveAPIResponse> pageResponse(const QVariantMap& page, const Reply& reply);
    // A search page as its callers read it: the hits of `listKey` under "data" (an empty
    // page has none), `listKey` gone when it held a list, and a next page's token as
    // "next_page_token".
    static void shapeSearchPage(QVariantMap& page, const QString& listKey, const QVariant& hits, const QString& next);
    // The handlers of the standard report, for this drive's own send() (which runs them
    // only while the drive lives): `success` gets successResponse(), `fail` the classified
    // failure; the noticing one also posts "Refresh Token Invalid" (once) for a refused token.
    static ReplyHandler delivering(DriveAPICallback success);
    static ReplyHandler failing(DriveAPICallback fail);
    ReplyHandler failingNoticingRefusal(DriveAPICallback fail);
    // delivering(), after the changed item went to the file-change client.
    ReplyHandler deliveringChange(const QString& itemIDOrPath, bool isFolder, DriveAPICallback success);
    // Which replies of this provider may be sent again; none by default.
    virtual std::shared_ptr<const ProviderRetryPolicy> retryPolicy() const { return nullptr; }
    // A refusal of the access token because it has expired (not because it is wrong):
    // send() then renews the token once through the account server, as the freshness
    // check does, and sends the request again with the new one. None by default.
    virtual bool isExpiredTokenReply(const BaseRequest& request) const { return false; }
    // Whether a download's 401 body says the token has expired, so that a renewal can
    // mend it; any other refusal fails the download as a token fault ("Refresh Token
    // Invalid"). Every 401 by default.
    virtual bool isExpiredTokenRefusal(const QByteArray& body) const { return true; }
    // Gives a request of this drive the provider's retry policy (before it starts).
    void prepareRequest(BaseRequest& request) const;
    // Renews the token once (through the account server, or the provider's own endpoint
    // for a drive signed in here), then runs `then` on the main thread with the outcome;
    // nothing runs once the drive is gone. The caller decides what a refusal does. When
    // the token has changed since `refusedToken` (when given), that renewal counts.
    void renewTokenThen(std::function<void(ProviderDrive& self, TokenRefreshOutcome outcome)> then,
                        const QString& refusedToken = {});

    // ---- Sign-in on this machine (the provider's OAuth in the browser)
    // Reports driveDidLogIn at once with a valid token; otherwise signs in through the
    // browser and reports driveDidLogIn or driveLogInFailWithError.
    void logIn() override;
    // A drive signed in that way renews through the provider's token endpoint instead of
    // the account server (OneDrive); these answer whether and how.
    virtual bool refreshesLocally() const { return false; }
    virtual TokenRefreshOutcome refreshAccessToken() { return TokenRefreshOutcome::NotRefreshed; }
    // What such a renewal ends with: the new access token (valid until `expiry`), the
    // refresh token when one came back (it replaces the old one), the pair kept, and
    // driveDidLogIn reported on the main thread.
    void takeRenewedTokens(const QString& accessToken, const QString& refreshToken, const QDateTime& expiry);

    // ---- Token freshness
    // Seconds of the access token left; 0 without an expiry.
    double tokenSecondsLeft() const;
    // Runs `action` with Refreshed at once on this thread when 60 s or more are left;
    // otherwise queues a renewal on the refresh queue and runs `action` there with its
    // outcome. Every call that finds the token about to expire renews on its own.
    void performActionWithFreshTokens(std::function<void(TokenRefreshOutcome)> action);
    // The check as a guarded operation uses it: `perform` runs (on this thread when the
    // token is fresh, else on the main thread after the renewal) when the table says so;
    // otherwise `fail` gets the renewal's failure on the main thread, after the notice
    // where the table asks for one.
    void performGuardedOperation(GuardedOperation operation, std::function<void()> perform, DriveAPICallback fail);
    // The same with `perform` given this drive as a `Drive`; nothing runs once it is gone.
    template <class Drive>
    void performGuarded(GuardedOperation operation, DriveAPICallback fail, std::function<void(Drive& self)> perform)
    {
        std::weak_ptr<BaseDrive> weak = weak_from_this();
        performGuardedOperation(
            operation,
            [weak, perform = std::move(perform)] {
                if (auto self = std::static_pointer_cast<Drive>(weak.lock()))
                    perform(*self);
            },
            std::move(fail));
    }
    // What an account request starts with: a new file-change client and the
    // multi-item counters cleared.
    void startAccountRequest();

    // ---- New folder and rename as most web providers send them
    using RequestMaker = std::function<std::shared_ptr<BaseDriveAPI>()>;
    // Through the freshness check: a request from `make` for the name, parent and clash
    // flag, sent with the usage event `usage`; a refused token posts "Refresh Token
    // Invalid" instead of failing when `noticeRefusal`.
    void sendCreateFolder(const RequestMaker& make, const QString& name, const QString& parent, bool isRenameFolder,
                          bool noticeRefusal, std::optional<TrackerEventAction> usage, DriveAPICallback success,
                          DriveAPICallback fail);
    // Through the freshness check: renames the first of `idOrPathArray` ({"itemIDOrPath",
    // "isFolder"}) with a request from `make` (told the folder flag when `marksFolder`);
    // a renamed item is reported to the file-change client. Refusals as above.
    void sendRename(const RequestMaker& make, const QString& newName, const QVariantList& idOrPathArray,
                    bool marksFolder, bool noticeRefusal, DriveAPICallback success, DriveAPICallback fail);
    // Renews through the account server and waits for the answer (never on the main
    // thread; bounded by synchronousTimeout()).
    TokenRefreshOutcome refreshTokenWithDrive() override;
    // Does nothing; kept for the wake-up of a waiting thread.
    void refreshTokenWait() {}
    // Sends one renewal; on a reply naming this drive the new token and expiry are kept
    // (and the token record written where the provider keeps one). Any success reply
    // reaches `success` with code 0; a classified failure reaches `fail` with its code.
    void refreshToken(const QString& loginToken, const QString& driveID, DriveAPICallback success,
                      DriveAPICallback fail);

    // ---- Multi-item operations
    // Builds one request per item with `makeRequest` and runs them in batches. An empty
    // list does nothing.
    using ItemRequestMaker = std::function<std::shared_ptr<BaseDriveAPI>(const QVariantMap& item)>;
    // A maker that builds with `make` on this drive as a `Drive`; none once it is gone.
    template <class Drive>
    ItemRequestMaker itemRequestsOf(std::function<std::shared_ptr<BaseDriveAPI>(Drive& self, const QVariantMap& item)> make)
    {
        std::weak_ptr<BaseDrive> weak = weak_from_this();
        return [weak, make = std::move(make)](const QVariantMap& item) -> std::shared_ptr<BaseDriveAPI> {
            auto self = std::static_pointer_cast<Drive>(weak.lock());
            return self ? make(*self, item) : nullptr;
        };
    }
    void runMultiItemOperation(MultiItemKind kind, const QVariantList& items, ItemRequestMaker makeRequest,
                               DriveAPICallback success, DriveAPICallback fail);
    void batchRequestFinished(const std::shared_ptr<BaseRequest>& request) override;
    // A request refused for an expired token (isExpiredTokenReply) is held, unreported,
    // until its batch ends; takeOverBatchEnd then renews the token once and sends the
    // held requests again as a batch of their own, whose outcome is the caller's. A
    // request refused again after that is reported as any failure. A renewal that fails
    // reports the held requests failed; only one the account server refuses posts
    // "Refresh Token Invalid".
    void batchRequestFailed(const std::shared_ptr<BaseRequest>& request) override;
    bool takeOverBatchEnd(const BatchRequest& batch, const DriveAPICallback& success,
                          const DriveAPICallback& fail) override;

    // "delete", "copy", "move".
    static QString typeWord(MultiItemKind kind);

    // ---- File-change reports to the account server
    // What makes a drive's file-change client; without one registered, a FileSync.
    using FileSyncMaker = std::function<std::shared_ptr<BaseDrive>()>;
    static void setFileSyncMaker(FileSyncMaker maker);
    // A new file-change client, as an account operation makes one (also kept in
    // fileSync() when it is a FileSync).
    void renewFileSync();
    std::shared_ptr<BaseDrive> fileSyncClient() const;
    // Sends {"itemIDOrPath", "isFolder"} of one changed item through the client (nothing
    // before the first account operation made one); its outcome is ignored.
    void reportFileChange(const QString& itemIDOrPath, bool isFolder);

    // ---- Transfer queueing and folder transfers
    // A folder is never transferred as a unit: its tree is walked on a folder-analysis
    // queue while it holds one running slot, then one item per file is queued. Every
    // name that comes from a cloud becomes one safe path component, so nothing lands
    // outside the chosen local folder.
    //
    // Queue one item (state 1 / 8; any thread). The start is decided on the main
    // thread: the item starts when a slot of its kind is free and it still waits.
    // Folder items are held and observed until they end.
    void downloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item) override;
    void uploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item) override;
    // State 2: lists the cloud tree (numbered local folders, "Photos" -> "Photos(1)"),
    // then queues the files with downloadItems. A failed top listing or an unusable
    // download folder fails the folder (7); an empty folder ends done at 100 %.
    void downloadFolder(const std::shared_ptr<DownLoadAndUploadItem>& item) override;
    // State 9: creates the remote folders of the local tree one at a time, depth first,
    // then queues the local files with uploadItems. A missing local folder or a top
    // folder that cannot be created fails the upload (14); an empty tree ends done.
    void uploadFolder(const std::shared_ptr<DownLoadAndUploadItem>& item) override;
    // One level of the download walk: `parentPath` is relative to the base folder
    // `filePath` ("/Photos/2019"); appends an item per file, recursing into folders.
    void getAllFile(const QString& folderID, DriveItemList& allChildArray, const QString& parentPath,
                    const QString& filePath, const std::shared_ptr<DownLoadAndUploadItem>& item);
    // The tree of a local sync task: an item per folder (after its contents) and per
    // file. With a base folder `filePath`, the numbered local folders are made too.
    using BaseDrive::getTargetAllFile;
    void getTargetAllFile(const QString& folderID, const QString& parentPath, DriveItemList& allChildArray,
                          const QString& filePath) override;
    // One level of the upload walk: creates the remote folder for `localPath` under
    // `parent` and appends an item per regular file (".DS_Store" names and symbolic
    // links skipped), recursing into folders.
    using BaseDrive::createFolder;
    void createFolder(const QString& localPath, const QString& parent, DriveItemList& allChildArray,
                      const std::shared_ptr<DownLoadAndUploadItem>& item);
    // The listing entries of a whole listing as getList(folder) returns it; each holds
    // only the keys the provider's entry had ("id", "name", "folder", "size", ...).
    virtual QVariantList parseListDic(const QVariantMap& listing);

protected:
    // ---- Folder walks, per provider
    // The entries a walk reads from a whole listing.
    QVariantList listingEntries(const QVariantMap& listing);
    virtual bool isFolderEntry(const QVariantMap& entry) const;
    // The entry's name ("filename" on Google Photos).
    QString entryName(const QVariantMap& entry) const;
    // What the children of a newly created remote folder get as uploadParent; empty when
    // the reply names no new folder. Fills the folder item's id (and path) when empty.
    virtual QString createdFolderReference(const QVariantMap& reply, DownLoadAndUploadItem& folderItem) const;
    // The transfer item of a file entry of a listing.
    virtual std::shared_ptr<DownLoadAndUploadItem> fileItemFromEntry(const QVariantMap& entry) const;
    // One level of each walk (downloadFolder / uploadFolder run them for the top folder).
    // False when the folder fails as a whole. A child that is already failed (7 / 14)
    // when the walk ends counts among the folder's files but is not queued.
    virtual bool walkDownloadFolder(const QString& folderID, DriveItemList& allChildArray, const QString& relative,
                                    const QString& base, const std::shared_ptr<DownLoadAndUploadItem>& item, bool top);
    // The rest of a download walk's level once its listing is in: makes the level's local
    // folder (numbered on a clash), takes its files and walks into its folders.
    bool walkListedFolder(const QVariantMap& listing, DriveItemList& allChildArray, const QString& relative,
                          const QString& base, const std::shared_ptr<DownLoadAndUploadItem>& item);
    // The failed folder item's reason names the folder that failed it (key: a text with
    // "%@"); the first reason set stays, and a cancelled item gets none.
    static void explainFolderFailure(DownLoadAndUploadItem& item, const QString& key, const QString& folderName);
    // The id a download walk lists a folder entry by.
    virtual QString walkFolderID(const QVariantMap& entry) const;
    virtual bool walkUploadFolder(const QString& localPath, const QString& parent, DriveItemList& allChildArray,
                                  const std::shared_ptr<DownLoadAndUploadItem>& item);
    // The entries of a local folder an upload takes, in name order: every directory and
    // regular file except ".DS_Store" names; symbolic links and other kinds are left out.
    struct LocalUploadEntry {
        QString path;
        QString name;
        bool isFolder = false;
        qint64 size = 0;
    };
    static std::vector<LocalUploadEntry> localUploadEntries(const QString& localPath);

    // ---- Downloads of one file by a GET of the service's content address
    // The whole start: the slot and the running states (3), the freshness check (a
    // renewal that fails ends the item failed, 7), then downloadFrom with the address
    // `urlOf` gives (the downloader renews a token refused on the way), the analytics
    // and the end of the task.
    void startContentDownload(const std::shared_ptr<DownLoadAndUploadItem>& item,
                              std::function<QString(const DownLoadAndUploadItem&)> urlOf);
    // Hands the item to the drive's downloader as it stands; without a downloader (no token
    // yet) the item fails at once instead of waiting for ever. A download whose token is
    // refused on the way (401) renews it once and goes on (transferTokenRenewal).
    void handToDownloader(const std::shared_ptr<DownLoadAndUploadItem>& item,
                          DownloadCompletionHandler completionHandler);
    // handToDownloader() with a GET of `url`.
    void downloadFrom(const std::shared_ptr<DownLoadAndUploadItem>& item, const QString& url,
                      DownloadCompletionHandler completionHandler);

    // ---- An expired token in the middle of a transfer
    // Worker thread: renews the token once through the account server unless it changed
    // since `refusedToken` was sent; true when the drive now holds a fresh one. A renewal
    // the account server refuses posts "Refresh Token Invalid".
    bool renewTokenForTransfer(const QString& refusedToken);
    // The downloader's renewal for this drive (renewTokenForTransfer on the refresh queue),
    // for a refusal isExpiredTokenRefusal() reads as an expired token.
    DownLoader::TokenRenewal transferTokenRenewal();
    // Refused for its token (code 5), and the drive has another one since it went: sent
    // again with the current token, it needs no renewal.
    bool refusedReplacedToken(const BaseRequest& request, DriveResponseCode code) const;

    // ---- Ends of transfers, for the providers' start operations
    // The end of a download the downloader ran: its analytics, then the end of the task
    // (nothing once the drive is gone).
    DownloadCompletionHandler endingDownload(const std::shared_ptr<DownLoadAndUploadItem>& item);
    // A download that cannot go on: failed (7) with the text after "---" as its error, its
    // analytics and the end of the task.
    void endDownloadFailed(const std::shared_ptr<DownLoadAndUploadItem>& item, const QString& text);
    // On the main thread: removeDownloadTaskForItem, then startNextDownloadTaskIfAllow.
    void finishDownloadTask(const std::shared_ptr<DownLoadAndUploadItem>& item);
    // Main thread. Runs `start` once the download starts queued before it have run, at
    // least kDownloadStartSpacing after the previous one; an item paused, cancelled or
    // queued again meanwhile gives its slot back instead of starting.
    static constexpr std::chrono::milliseconds kDownloadStartSpacing{200};
    void startPacedDownload(const std::shared_ptr<DownLoadAndUploadItem>& item, std::function<void()> start);
    // A download the provider runs itself, paced: counted as running, through the
    // freshness check, then `begin` in its paced turn (while the drive lives); a token that
    // could not be renewed fails it.
    void startPacedOwnDownload(const std::shared_ptr<DownLoadAndUploadItem>& item, std::function<void()> begin);
    void finishUploadTask(const std::shared_ptr<DownLoadAndUploadItem>& item);
    // A download or an upload the provider runs itself begins: counted as running, the
    // item and its folder in the running state.
    void countRunningDownload(const std::shared_ptr<DownLoadAndUploadItem>& item);
    void countRunningUpload(const std::shared_ptr<DownLoadAndUploadItem>& item);
    // A picture link a drive may fetch without its token: valid, with a host, over https,
    // or over plain http when the provider's API host `apiHost` is plain (a local emulator).
    static bool isFetchableLink(const QUrl& link, const QString& apiHost);
    // The link's scheme, host and port only.
    static QString originOf(const QUrl& link);
    // The edge in pixels of a thumbnail size word: "small" 64, "medium" 128, else `largest`.
    static qint32 thumbnailEdge(const QString& size, qint32 largest = 512);
    // Whether an upload can read the local file at `path`.
    static bool isReadableFile(const QString& path);
    // Hands the local file's bytes to `feed` in order, at most 1 MiB at a time (for a
    // digest); false when it cannot be read whole. Never on the main thread.
    static bool readFileInPieces(const QString& path, const std::function<void(QByteArrayView piece)>& feed);
    // The reply never arrived whole (the connection ended first), whatever its status line said.
    static bool isLostReply(const BaseRequest& request);
    // The start of an upload the provider runs itself: counted as running, then through
    // the freshness check, `start` with the local file's size (while the drive lives). A
    // file that cannot be read (logged under `provider`) or a token that could not be
    // renewed reaches `failed` with the failure text on the main thread instead.
    void startOwnUpload(const std::shared_ptr<DownLoadAndUploadItem>& item, const char* provider,
                        std::function<void(qint64 size)> start, std::function<void(const QString& text)> failed);
    // The end of an upload the provider ran itself (not ended by the uploader): all
    // `size` bytes and done (13), the folder check, the analytics, the history and the
    // end of the task.
    void endUploadSucceeded(const std::shared_ptr<DownLoadAndUploadItem>& item, qint64 size);
    // The same for an upload that failed: failUploadItem, the storage notice when
    // `quota`, the failure analytics unless the user cancelled it, the history and the
    // end of the task.
    void endUploadFailed(const std::shared_ptr<DownLoadAndUploadItem>& item, const QString& text, bool quota);
    // A download that cannot go on before the downloader has it: state 7, the history, and
    // its folder ended once every file of it has (failed when none arrived).
    static void failDownloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item);
    // An upload that cannot go on: state 14 (a cancelled one keeps 12) and the folder check.
    static void failUploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item);
    // A folder whose files have all ended: 13 when any went up, 14 when none did.
    static void checkUploadParent(const std::shared_ptr<DownLoadAndUploadItem>& item);

    // ---- Transfer analytics (category 9 "Upload" / 10 "Download"; a sync item gets
    // a failure text as syncErrorLabel instead)
    void reportDownloadEnd(const std::shared_ptr<DownLoadAndUploadItem>& item,
                           const std::optional<TransportError>& error);
    // `finishForm`: a file of a folder reports only once its folder has ended.
    void reportUploadFailure(const std::shared_ptr<DownLoadAndUploadItem>& item, const QString& text,
                             bool finishForm);
    void reportUploadSuccess(const std::shared_ptr<DownLoadAndUploadItem>& item);
    // Byte counts of the analytics texts.
    static QString byteCountText(qint64 bytes);

    // Which of the three operations a request of a batch belongs to; none for others.
    virtual std::optional<MultiItemKind> multiItemKindOf(const BaseRequest& request) const = 0;
    // multiItemKindOf() by the provider's request classes (a move class may derive from
    // the copy class: it is asked first).
    template <class DeleteRequest, class MoveRequest, class CopyRequest>
    static std::optional<MultiItemKind> multiItemKindAmong(const BaseRequest& request)
    {
        if (dynamic_cast<const DeleteRequest*>(&request))
            return MultiItemKind::Delete;
        if (dynamic_cast<const MoveRequest*>(&request))
            return MultiItemKind::Move;
        if (dynamic_cast<const CopyRequest*>(&request))
            return MultiItemKind::Copy;
        return std::nullopt;
    }
    // The success report of a copied item; none to report nothing at this point.
    virtual std::optional<QVariantMap> copySuccessReport(const BaseDriveAPI& request);
    // The first number of the final-batch label of a successful operation (the item count).
    virtual qint32 multiItemReportTotal(MultiItemKind kind, qint32 itemCount);
    // Clears the counters of the kind when its final batch ends.
    virtual void resetMultiItemCounters(MultiItemKind kind);

    // Posts one usage event of the "Cloud Operate" category.
    static void sendOperateEvent(int action, bool success, const QString& labelText);

private:
    void setTransferDimensions() const;
    // The analytics both directions share; `finishForm` as in reportUploadFailure.
    void reportTransferFailure(const TransferEvents& events, const std::shared_ptr<DownLoadAndUploadItem>& item,
                               const QString& text, bool finishForm);
    void reportTransferSuccess(const TransferEvents& events, const std::shared_ptr<DownLoadAndUploadItem>& item);

    struct RefreshReport {
        TokenRefreshOutcome outcome = TokenRefreshOutcome::NotRefreshed;
        std::shared_ptr<DriveAPIResponse> failure;  // the renewal's failure, when it failed
    };
    RefreshReport refreshTokenReport();
    // Whether the token changed after a call that found it due was queued.
    bool renewedSince(const QString& askedWith) const;
    struct SendState;
    void startSend(const std::shared_ptr<BaseRequest>& request, const std::shared_ptr<SendState>& state);
    void renewAndSendAgain(const std::shared_ptr<BaseRequest>& request, bool onSuccessPath,
                           const std::shared_ptr<SendState>& state);
    void finishSend(BaseRequest& finished, bool onSuccessPath, DriveResponseCode code, const SendState& state);
    void queueBatches(MultiItemKind kind, const QVariantList& items, const ItemRequestMaker& makeRequest,
                      const DriveAPICallback& success, const DriveAPICallback& fail);
    void finishOperation(MultiItemKind kind, qint32 itemCount, bool succeeded,
                         const std::shared_ptr<DriveAPIResponse>& response);
    qint32& counter(MultiItemKind kind);
    void reportBatchItemFailure(const std::shared_ptr<BaseRequest>& request);
    void runPacedDownloadStarts();

    ProviderKind m_kind;
    const ProviderDescriptor* m_descriptor;
    ProviderPolicy m_policy;
    mutable std::mutex m_fileSyncMutex;
    std::shared_ptr<BaseDrive> m_fileSyncClient;
    struct PacedStart {
        std::shared_ptr<DownLoadAndUploadItem> item;
        std::function<void()> start;
    };
    std::deque<PacedStart> m_pacedStarts;
    bool m_pacerWaiting = false;  // a start ran less than kDownloadStartSpacing ago
    // Batch requests refused for an expired token, waiting for their batch's end, and
    // those sent again after the renewal.
    std::mutex m_batchRenewalMutex;
    std::vector<std::shared_ptr<BaseRequest>> m_heldForRenewal;
    std::vector<const BaseRequest*> m_resentAfterRenewal;
};
