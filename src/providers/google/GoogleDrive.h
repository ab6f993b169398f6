#pragma once
// The drive of a linked Google Drive account: account and quota, folder listing page
// by page, name search, item records and thumbnails, new folder, rename, delete and
// move in batches, copy (folders re-created, their files copied by the service),
// downloads (Google documents exported), and uploads through resumable sessions.
// Items are named by id; the root is "0". Every operation runs through the token
// freshness check. Callbacks run on the main thread.

#include "providers/common/ProviderDrive.h"
#include "CloudAPI/transfer/DownLoader.h"

#include <mutex>

class GoogleDrive : public ProviderDrive {
public:
    GoogleDrive();
    ~GoogleDrive() override;

    bool isExecute() const override { return true; }

    // ---- Account, listing, search, thumbnails
    void getAccount(const QString& accountID, DriveAPICallback success, DriveAPICallback fail);
    using BaseDrive::getList;
    // One page; the next page's token is also put under "cursor". A page token the
    // service refuses starts the listing over from the first page.
    void getList(const QString& folder, const QString& limit, const QString& pageIndex, DriveAPICallback success,
                 DriveAPICallback fail) override;
    // Hits under "data", the next token under "next_page_token".
    void searchContent(const QString& name, const QString& limit, const QString& pageIndex, DriveAPICallback success,
                       DriveAPICallback fail) override;
    void getFolderInfo(const QString& itemID, bool isFolder, DriveAPICallback success, DriveAPICallback fail) override;
    // The first of {"fileID": thumbnail link, "size"}; the image bytes as content. The
    // link keeps its query, with the size set; the token goes with it only to Google's
    // own hosts over https.
    void getFileThumbnail(const QVariantList& items, DriveAPICallback success, DriveAPICallback fail) override;
    // The path (and query) of a thumbnail link asked at `edge` pixels.
    static QString thumbnailPathOf(const QUrl& link, int edge);

    // ---- Item operations
    using BaseDrive::createFolder;
    void createFolder(const QString& name, const QString& parent, bool isRenameFolder, DriveAPICallback success,
                      DriveAPICallback fail) override;
    void reName(const QString& newName, const QVariantList& idOrPathArray, DriveAPICallback success,
                DriveAPICallback fail) override;
    void deleteFilesOrFolders(const QVariantList& items, DriveAPICallback success, DriveAPICallback fail) override;
    // Items {"fromItemIDOrPath", "fromItemParentID"}.
    void moveToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray, DriveAPICallback success,
                                 DriveAPICallback fail) override;
    // Items {"fromItemIDOrPath", "isFolder", "fromFolderName"}: files are copied by the
    // service; folders are re-created depth first and their files copied into them.
    void copyToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray, DriveAPICallback success,
                                 DriveAPICallback fail) override;
    // Worker thread: creates `name` under `parentID` and re-creates the tree of
    // `sourceFolderID` below it, appending {file id: new folder id} per file found.
    // False when the rebuilt tree is incomplete (a folder not made, a listing failed).
    bool createNewFolderWithID(const QString& parentID, const QString& name, const QString& sourceFolderID,
                               QVariantList& allChildArray);

    DriveResponseCode checkResponseTypeWithSuccess(BaseRequest& request) override;
    std::shared_ptr<const ProviderRetryPolicy> retryPolicy() const override;
    // Any 401 ("Invalid Credentials"): the token is renewed once and the request sent
    // again before a refusal is reported.
    bool isExpiredTokenReply(const BaseRequest& request) const override;

    // ---- File transfers
    void startDownloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item) override;
    void startUploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item) override;
    // The export type of a Google document type; empty for types the service cannot
    // export and for every type outside "application/vnd.google-apps.".
    static QString googleMimeTypeToMimeType(const QString& mimeType);
    static constexpr const char* kGoogleDocumentPrefix = "application/vnd.google-apps.";
    // Whether a type is one of the service's own (exported, never downloaded as it is).
    static bool isGoogleDocumentType(const QString& mimeType);
    // The file extension of an export type ("odt", "ods", "png", "pdf").
    static QString exportExtension(const QString& exportType);
    // Entries of "files": "id", "name", "mimeType", "size", each only when present.
    QVariantList parseListDic(const QVariantMap& listing) override;
    QString createdFolderReference(const QVariantMap& reply, DownLoadAndUploadItem& folderItem) const override;

    static constexpr qint64 kChunkSize = 0xA00000;

    // File copies asked for by the current copy (reset with the account request).
    qint32 currentFileTotalCount = 0;

protected:
    std::optional<MultiItemKind> multiItemKindOf(const BaseRequest& request) const override;
    std::optional<QVariantMap> copySuccessReport(const BaseDriveAPI& request) override;

private:
    // `failed` replaces the standard failure report; a `restarted` page is marked so.
    void pageRequest(const std::shared_ptr<BaseDriveAPI>& request, bool isSearch, DriveAPICallback success,
                     DriveAPICallback fail, ReplyHandler failed = {}, bool restarted = false);
    // One listing page; a refused page token starts the listing over (once per refusal),
    // its first page marked kListingRestartedKey.
    void listPage(const QString& folder, const QString& limit, const QString& pageIndex, bool restart,
                  DriveAPICallback success, DriveAPICallback fail);
    // The start itself, once its turn on the paced download queue has come.
    void beginDownload(const std::shared_ptr<DownLoadAndUploadItem>& item);
    void download(const std::shared_ptr<DownLoadAndUploadItem>& item);
    // Worker thread: the chunks through the shared loop. A server error or a lost reply
    // makes the next request a status query after the shared back-off (never the same
    // chunk blindly); a session answered 404 is replaced by a new one once.
    void uploadWithSession(const std::shared_ptr<DownLoadAndUploadItem>& item, const QString& firstSession);
    // Worker thread: opens a resumable session for the item; its address, or empty.
    QString openUploadSession(const std::shared_ptr<DownLoadAndUploadItem>& item);
    void uploadFailed(const std::shared_ptr<DownLoadAndUploadItem>& item, const QString& text);
    void uploadFinished(const std::shared_ptr<DownLoadAndUploadItem>& item, const QVariantMap& record);

    // The folder being re-created for a selection ("folderName"), and selected folder id
    // -> its new copy until reported ("folderNameDict").
    std::mutex m_copyMutex;
    QString m_folderName;
    QVariantMap m_folderNameDict;
};
