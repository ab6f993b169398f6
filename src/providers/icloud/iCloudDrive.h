#pragma once
// The drive of one Apple ID. It signs in the way the iCloud web site does (Apple ID
// and password, a six-digit code when the account asks for one, then the account
// login that hands out the session cookies and the account's service addresses), or
// again from cookies kept from an earlier sign-in, keeps the web session alive with a
// heartbeat, and lists and changes iCloud Drive items through the drive service.
//
// Every drive keeps its own cookies: the engine stores none, so two Apple IDs signed
// in side by side never see each other's session. Everything runs on the main thread;
// the heartbeat is a main-thread timer.
//
// Transfers go through the common queues. A file comes down in two steps: the
// document service hands out a content address (one such call of the drive at a
// time, on downloadFileQueue), then the downloader fetches it. A file goes up in
// three: an upload address, the content posted there as a multipart form by the
// uploader, and the commit that makes it a file of its folder; the address calls and
// commits of the drive run one at a time on uploadFileQueue, the content posts side
// by side. A folder is walked first (listings, or remote folders made one by one);
// a sub-folder that cannot be listed or made counts as failed files of the folder.
//
// Every sign-in attempt ends in exactly one report to the delegate: driveDidLogIn,
// driveNeedSecurityCode, or driveLogInFailWithResponseCode with one of the codes below.

#include "providers/common/ProviderDrive.h"

#include <QVariantMap>

#include <chrono>
#include <memory>

class QTimer;
class iCloudDriveBaseAPI;

namespace ICloudSignInCode {
inline constexpr qint32 kNoNetwork = 4;
inline constexpr qint32 kCodeRefused = 9;
inline constexpr qint32 kPasswordRefused = 10;
inline constexpr qint32 kWrongCode = 11;
inline constexpr qint32 kAccountLocked = 12;
inline constexpr qint32 kFailed = 16;
} // namespace ICloudSignInCode

class iCloudDrive : public ProviderDrive {
public:
    iCloudDrive();
    ~iCloudDrive() override;

    // ---- Session values (main thread)
    QString appleID() const { return m_appleID; }
    QVariantMap cookie() const { return m_cookie; }
    void setCookie(const QVariantMap& cookie) { m_cookie = cookie; }
    QString dsid() const { return m_dsid; }
    QString userName() const { return m_userName; }
    QString iCloudDriveUrl() const { return m_driveUrl; }
    QString iCloudDriveDocwsUrl() const { return m_docwsUrl; }
    QString pushUrl() const { return m_pushUrl; }
    QString accountUrl() const { return m_accountUrl; }
    QString proxyDest() const { return m_proxyDest; }

    // ---- Sign-in
    void loginAppleID(const QString& appleID, const QString& password, bool rememberMe);
    void accountLogin(const QString& sessionToken, bool rememberMe);
    // Signs in again with a dictionary `cookie` held after an earlier sign-in.
    void loginWithCookie(const QVariantMap& cookie);
    void verifySecurityCode(const QString& code, bool rememberMe);
    void resendGetSecurity();
    void resendGetSMSSecurity();
    // Stops the heartbeat, tells the service (not awaited) and reports driveDidLogOut.
    void logOut() override;

    // The "Cookie" text of a Set-Cookie value: the X-APPLE- cookies that have a value,
    // each as "name=value;".
    static QString cookieText(const QString& setCookie);
    // The cookie text with the cookies of `fresh` put in: a name already there gets the
    // new value in its place, a new name goes at the end.
    static QString mergeCookieText(const QString& current, const QString& fresh);
    // The partition's host label of an account address.
    static QString proxyDestFrom(const QString& accountUrl);

    // The web session has ended (a request of it was answered 421): everyone hears
    // "Refresh Token Invalid" with the Apple ID, once until the drive signs in again;
    // `always` says it again (a listing, whose page waits for that answer).
    void sessionExpired(bool always = false);
    // Called (main thread) each time replies have renewed the session's cookies.
    void setCookieRenewalHandler(std::function<void()> handler) { m_cookiesRenewed = std::move(handler); }

    // ---- Heartbeat: one keep-alive at once, then one per interval, after a fresh sign-in
    bool isHeartbeatRunning() const;
    // Stops the keep-alive without ending the web session (the program account signed out).
    void stopHeartbeat();
    static std::chrono::milliseconds heartbeatInterval();
    static void setHeartbeatInterval(std::chrono::milliseconds interval); // tests

    // ---- Files (drive service). "0" is the root.
    void getSpaceUsage(const QString& id, DriveAPICallback success, DriveAPICallback fail);
    // The whole folder in one reply: a list holding the folder's record with "items".
    using BaseDrive::getList;
    void getList(const QString& folder, const QString& limit, const QString& pageIndex, DriveAPICallback success,
                 DriveAPICallback fail) override;
    using BaseDrive::createFolder;
    void createFolder(const QString& name, const QString& parent, bool isRenameFolder, DriveAPICallback success,
                      DriveAPICallback fail) override;
    // Item dictionaries in the drive service's form ({"drivewsid", "etag", ...}); delete
    // and move send one request per item as one batch, copy one request for all, rename
    // the first dictionary. An empty list ends with one success.
    void deleteFilesOrFolders(const QVariantList& items, DriveAPICallback success, DriveAPICallback fail) override;
    void copyToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray, DriveAPICallback success,
                                 DriveAPICallback fail) override;
    void reName(const QString& newName, const QVariantList& idOrPathArray, DriveAPICallback success,
                DriveAPICallback fail) override;
    void moveToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray, DriveAPICallback success,
                                 DriveAPICallback fail) override;

    // Signs in only through the Apple ID (loginAppleID, loginWithCookie).
    void logIn() override;

    // ---- Transfers
    // The whole listing of a folder for a worker thread: the folder's record, whose
    // "items" hold its children; {"error": reply content} after a failure.
    QVariantMap getList(const QString& folder) override;
    // The records of a listing's "items", each with "id" (its drivewsid) and "name"
    // (with the extension for a file).
    QVariantList parseListDic(const QVariantMap& listing) override;
    void startDownloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item) override;
    void startUploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item) override;

    // ---- Reply classification of the file operations, and the per-item reports
    DriveResponseCode checkResponseTypeWithFailed(BaseRequest& request) override;
    void batchRequestFinished(const std::shared_ptr<BaseRequest>& request) override;
    void batchRequestFailed(const std::shared_ptr<BaseRequest>& request) override;
    static QVariantMap batchReport(const BaseRequest& request);
    // The per-item "status" of a drive-service record when it says the service refused
    // the item ("INVALID", "NOT_FOUND", ...); empty for "OK" or no status.
    static QString refusedStatus(const QVariant& record);

    // A file the downloader keeps paused or failed asks for its content address again:
    // the address expires, and its reply names the file's current version.
    void resumeDownloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item) override;

protected:
    bool isFolderEntry(const QVariantMap& entry) const override;
    std::shared_ptr<DownLoadAndUploadItem> fileItemFromEntry(const QVariantMap& entry) const override;
    bool walkDownloadFolder(const QString& folderID, DriveItemList& allChildArray, const QString& relative,
                            const QString& base, const std::shared_ptr<DownLoadAndUploadItem>& item, bool top) override;
    bool walkUploadFolder(const QString& localPath, const QString& parent, DriveItemList& allChildArray,
                          const std::shared_ptr<DownLoadAndUploadItem>& item) override;
    QString walkFolderID(const QVariantMap& entry) const override;
    std::optional<MultiItemKind> multiItemKindOf(const BaseRequest&) const override { return std::nullopt; }

private:
    using ItemPtr = std::shared_ptr<DownLoadAndUploadItem>;
    // The listing of one folder, waiting on this worker thread; `failure` gets
    // "<status>---<text>" when it failed.
    QVariantMap listFolder(const QString& folder, QString* failure);
    // A new folder of that name under `parent` (renamed by the service on a clash),
    // waiting on this worker thread: its record from "folders", or none with `failure`.
    QVariantMap makeFolder(const QString& name, const QString& parent, QString* failure);
    // What listFolder and makeFolder share: `send` makes one call with the two handlers
    // given and this worker thread waits for its reply, refused on the main thread.
    // `read` takes the record from a success (or sets a failure); a failed reply's
    // "<status>---<body>" and the text `late` (after "0---") for no reply in time go to
    // `failure`.
    using RecordReader = std::function<QVariantMap(const std::shared_ptr<DriveAPIResponse>&, QString& failure)>;
    QVariantMap awaitRecord(const char* call, const std::function<void(DriveAPICallback, DriveAPICallback)>& send,
                            const RecordReader& read, const QString& late, QString* failure);
    // Starts the request on this worker thread and returns once `done` has run on the
    // main thread (`done` is skipped once the drive has gone), so a queue's calls never
    // overlap.
    static void awaitRequest(const std::weak_ptr<BaseDrive>& drive, const std::shared_ptr<BaseRequest>& request,
                             std::chrono::milliseconds timeout, std::function<void(BaseRequest&, bool)> done);
    using ItemStep = void (iCloudDrive::*)(const ItemPtr&, BaseRequest&, bool);
    // A queue operation's wait for one step of an item: holds no reference to the drive
    // while it waits (self is given up), then hands the reply to `read` if the drive lives.
    static void awaitItemStep(std::shared_ptr<iCloudDrive> self, const std::shared_ptr<BaseRequest>& request,
                              const ItemPtr& item, ItemStep read);
    // Queues such a step on `queue`, after every step queued before it.
    void queueItemStep(OperationQueue& queue, const std::shared_ptr<BaseRequest>& request, const ItemPtr& item,
                       ItemStep read);
    // A started download's address call, on the download queue after the calls before it.
    void queueDownloadAddress(const ItemPtr& item);
    // On the main thread: a start the queue gave up (its item paused or cancelled) frees
    // its slot, unless a resume came meanwhile.
    void giveUpDownloadStart(const ItemPtr& item);
    void readDownloadAddress(const ItemPtr& item, BaseRequest& request, bool succeeded);
    void failDownloadAddress(const ItemPtr& item, int status, const QString& description);
    void requestUploadAddress(const ItemPtr& item);
    void readUploadAddress(const ItemPtr& item, BaseRequest& request, bool succeeded);
    void readContentPost(const ItemPtr& item, const QString& documentID, const std::shared_ptr<BaseRequest>& request);
    void commitUpload(const ItemPtr& item, const QString& documentID, const QVariantMap& data);
    void readCommit(const ItemPtr& item, BaseRequest& request, bool succeeded);
    // Whether a commit whose answer did not say it made the file made it all the same:
    // the upload's document in the target folder, by its document id and the file's
    // size. Main thread.
    struct CommitLookup {
        enum class Outcome { Found, Missing, Unknown } outcome = Outcome::Unknown;
        QVariantMap record; // Found: the document's record in the listing
        QString failure;    // Unknown: "<status>---<text>" of the listing
    };
    void findCommittedDocument(const ItemPtr& item, const QString& documentID, qint64 size,
                               std::function<void(const CommitLookup&)> done);
    // The upload is done as the document's record has it.
    void endCommittedUpload(const ItemPtr& item, const QVariantMap& record);
    void readSignInReply(BaseRequest& request, bool succeeded);
    void readVerifyReply(BaseRequest& request, bool succeeded);
    void paseAccountLogin(BaseRequest& request, const std::optional<QVariantMap>& cookie, bool fresh);
    void faiureError(const BaseRequest& request);
    void reportLoginFailure(qint32 code);
    void startHeartbeatPacket();
    void sendHeartbeat();
    void start(const std::shared_ptr<BaseRequest>& request, std::function<void(BaseRequest&, bool)> done);
    // A file operation's request: judged like every drive's, with the cookies its reply sets kept.
    // An expired session (421) is said to everyone unless `reportsExpiry` is off (a
    // listing's caller says it).
    void sendFileRequest(const std::shared_ptr<BaseRequest>& request, DriveAPICallback success, DriveAPICallback fail,
                         bool reportsExpiry = true);
    // sessionExpired() for a reply of that status when it is the expired session's 421.
    void noteExpiry(qint64 status);
    // Cookies a partition reply sets replace the session's ones of the same name, as a
    // browser's jar would; replies from elsewhere are ignored.
    void keepReplyCookies(const BaseRequest& request);
    void runBatch(const DriveRequestList& requests, DriveAPICallback success, DriveAPICallback fail);
    void signInEvent(bool success, const QString& label) const;

    QString m_appleID;
    QString m_password;
    QVariantMap m_cookie;
    QString m_dsid;
    QString m_userName;
    QString m_driveUrl;
    QString m_docwsUrl;
    QString m_pushUrl;
    QString m_accountUrl;
    QString m_proxyDest;
    QString m_clientID;
    QString m_xappleSessionID;
    QString m_scnt;
    std::unique_ptr<QTimer> m_heartbeat;
    bool m_expiryNoticed = false;
    std::function<void()> m_cookiesRenewed;
};
