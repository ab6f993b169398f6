#pragma once
// The drive of a linked pCloud account through pCloud's HTTP JSON API: account and
// space, whole-folder listings, search pages, thumbnails, new folder, rename, and
// delete / copy / move of item lists in batches of ten. Items are named by their
// numeric pCloud ids as text; the root folder is "0". Callbacks run on the main thread.
//
// pCloud answers refusals in band: HTTP 200 with {"result": N, "error": "..."}. A reply
// is judged by its "error"/"result" whatever the status: 1000, 2000 and 2094 refuse the
// token (code 5, "Refresh Token Invalid" is posted), "User is over quota." / 2008 is a
// full storage (code 6), 2004 a taken name (7), 1004 (8), anything else a failure (16).
//
// Calls go to the account's API host (the US host unless the account lives on the EU
// one). Nothing is ever replaced silently: a copy sends "noover", and a rename or move
// of a file onto a taken name is refused before it is sent. Downloads and thumbnails
// are fetched over https from the content host a link names, without the token.

#include "providers/common/ProviderDrive.h"
#include "CloudAPI/transfer/DownLoader.h"

#include <QSet>
#include <QStringList>

#include <mutex>
#include <utility>

class PCloudBaseAPI;

class pCloud : public ProviderDrive {
public:
    pCloud();
    ~pCloud() override;

    // The API host, "https://" + a pCloud API host name; only pCloud's own hosts (or,
    // under an emulator, the configured one) are taken, so the token goes nowhere else.
    QString apiHost() const;
    bool setApiHost(const QString& host);
    // The host an account's sign-in named ("api.pcloud.com", "eapi.pcloud.com"), or
    // its location id (1 US, 2 EU): the host every later call goes to.
    bool setApiHostName(const QString& hostName);
    // The record's "hostname" (or "locationid") from the account's sign-in.
    void takeLinkedDriveRecord(const QVariantMap& record) override;

    // ---- Account, listing, search, thumbnails
    void getAccount(const QString& accountID, DriveAPICallback success, DriveAPICallback fail);
    using BaseDrive::getList;
    // The whole folder in one reply (page size and token are not sent; no "cursor").
    void getList(const QString& folder, const QString& limit, const QString& pageIndex, DriveAPICallback success,
                 DriveAPICallback fail) override;
    // One page of hits under "data" and, while hits remain, the next offset as
    // "next_page_token". A first page (empty or "0" token) starts a new search at 0.
    // "search" is no documented method: where the service refuses it, the drive's whole
    // tree (listfolder, recursive) is searched by name instead, from then on.
    void searchContent(const QString& name, const QString& limit, const QString& pageIndex, DriveAPICallback success,
                       DriveAPICallback fail) override;
    // The first of {"fileID", "name", "size"}: the picture's bytes as the content.
    void getFileThumbnail(const QVariantList& items, DriveAPICallback success, DriveAPICallback fail) override;

    // ---- Item operations
    using BaseDrive::createFolder;
    // With isRenameFolder a taken name is retried as "Name (1)", "Name (2)", ...
    void createFolder(const QString& name, const QString& parent, bool isRenameFolder, DriveAPICallback success,
                      DriveAPICallback fail) override;
    void reName(const QString& newName, const QVariantList& idOrPathArray, DriveAPICallback success,
                DriveAPICallback fail) override;
    void deleteFilesOrFolders(const QVariantList& items, DriveAPICallback success, DriveAPICallback fail) override;
    void moveToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray, DriveAPICallback success,
                                 DriveAPICallback fail) override;
    // Files by copyfile; a folder is rebuilt in the target (its tree created, then
    // every file below it copied into its new parent).
    void copyToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray, DriveAPICallback success,
                                 DriveAPICallback fail) override;
    // The rebuild of one folder for a copy, on a worker thread: creates `name` in
    // `parentID` (under the next numbered name while it is taken), lists `sourceID` and
    // recurses into its folders; appends {file id: new parent id} for every file below.
    // Returns the new folder's id, empty when it could not be created; a folder below
    // that failed (not made, or its listing failed) sets m_rebuildIncomplete.
    QString createNewFolderWithID(const QString& parentID, const QString& name, const QString& sourceID,
                                  QVariantList& allChildArray);

    DriveResponseCode checkResponseTypeWithSuccess(BaseRequest& request) override;

    // ---- File transfers
    void startDownloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item) override;
    void startUploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item) override;
    // Entries of "contents" (or "metadata" "contents"): "id", "name", "isfolder", "size".
    QVariantList parseListDic(const QVariantMap& listing) override;

    // ---- Search state
    qint32 total() const;
    qint32 currentOffset() const;

    // A request's in-band verdict, for replies the engine read as JSON.
    static DriveResponseCode classify(BaseRequest& request);

    void batchRequestFinished(const std::shared_ptr<BaseRequest>& request) override;

protected:
    std::optional<MultiItemKind> multiItemKindOf(const BaseRequest& request) const override;
    std::optional<QVariantMap> copySuccessReport(const BaseDriveAPI& request) override;
    qint32 multiItemReportTotal(MultiItemKind kind, qint32 itemCount) override;
    void resetMultiItemCounters(MultiItemKind kind) override;

private:
    // Gives the request this drive's host and token.
    void prepare(PCloudBaseAPI& request) const;
    // send() that posts "Refresh Token Invalid" for a refused token before `failed`.
    void sendChecked(const std::shared_ptr<BaseRequest>& request, ReplyHandler succeeded, ReplyHandler failed,
                     std::optional<TrackerEventAction> usage = std::nullopt);
    // The caller's failure callback of a multi-item operation, with the token notice.
    DriveAPICallback multiItemFailure(DriveAPICallback fail);
    void createFolderAttempt(const QString& name, const QString& parent, bool isRenameFolder, int attempt,
                             DriveAPICallback success, DriveAPICallback fail);
    // The reply's metadata record when the request succeeded (waits; worker thread).
    std::optional<QVariantMap> waitForMetadata(const std::shared_ptr<PCloudBaseAPI>& request);
    // The request's classification and reply (waits; worker thread).
    std::pair<DriveResponseCode, QVariantMap> waitForReply(const std::shared_ptr<PCloudBaseAPI>& request);
    // Names of the entries of a folder (waits; worker thread); none when it cannot be listed.
    std::optional<QStringList> waitForNames(const QString& folderID);
    // Whether the folder already holds an item of that name (waits; worker thread).
    bool nameTaken(const QString& folderID, const QString& name);
    void reportItem(bool succeeded, const QVariantMap& report);
    // The search page of `page` ({"items", "total"}) as searchContent reports it.
    void deliverSearchPage(QVariantMap page, qint32 offset, const Reply& reply, const DriveAPICallback& success);
    // The documented road: names holding the words, from the recursive listing of the root.
    void searchByListing(const QString& name, qint32 pageSize, qint32 offset, DriveAPICallback success,
                         DriveAPICallback fail);
    // The one request of an upload, with the current token; `resent`: the second, after
    // a refusal of the token a renewal had replaced.
    void sendUpload(const std::shared_ptr<DownLoadAndUploadItem>& item, bool resent);
    void uploadFinished(const std::shared_ptr<DownLoadAndUploadItem>& item, const std::shared_ptr<BaseRequest>& request,
                        bool resent);

    mutable std::mutex m_stateMutex;
    QString m_apiHost;
    qint32 m_total = 0;
    qint32 m_currentOffset = 0;
    qint32 m_currentFileTotalCount = 0;
    bool m_searchMissing = false;  // the service refused "search"; names are matched here
    // "<source folder id>=<id of its new copy>" of each rebuilt folder whose first copied
    // file has not been reported yet.
    QStringList m_folderNameArray;
    std::mutex m_copyMutex;  // one copy builds its requests at a time
    QSet<QString> m_rebuiltFolders;  // the folders the current rebuild made (under m_copyMutex)
    bool m_rebuildIncomplete = false;  // a folder of the current rebuild failed (under m_copyMutex)
};
