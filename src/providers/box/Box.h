#pragma once
// The drive of a linked Box account through Box API 2.0: account and space, folder
// listing page by page (by marker), search, thumbnails, new folder, rename, and
// delete / copy / move of item lists in batches of ten. Items are named by their Box
// id; the root is "0". Every operation runs through the token freshness check.
// Callbacks run on the main thread.
//
// A folder's page gets Box's "next_marker" as "cursor" while entries remain (offsets
// stop at 10,000); a search page gets the next page's offset as "next_page_token". Thumbnails Box is still
// making (202) are asked again after the reply's "Retry-After", a few times.
//
// Uploads of at most kSimpleUploadLimit bytes go as one multipart form; larger ones
// through a chunked upload session: parts of the session's size, each with its SHA-1,
// then a commit with the whole file's SHA-1. A part lost on the way or answered with a
// server error goes again, a few times; a session that cannot be finished is aborted and
// the upload fails (14).

#include "providers/common/ProviderDrive.h"
#include "CloudAPI/transfer/DownLoader.h"

#include <chrono>

class Box : public ProviderDrive {
public:
    Box();
    // A drive signed in on this machine (logIn) rather than by the account server.
    explicit Box(bool isFromLocalOAuth);
    ~Box() override;

    // ---- Its own token renewal, for a drive signed in on this machine
    bool refreshesLocally() const override { return isFromLocalOAuth(); }
    // Worker thread: 1 at once while the token is valid; otherwise asks Box's token
    // endpoint with the refresh token and keeps the new pair (Box's refresh token works
    // once: the rotated one replaces it).
    TokenRefreshOutcome refreshAccessToken() override;

    // ---- Account, listing, search, thumbnails
    // `accountID` is not sent.
    void getAccount(const QString& accountID, DriveAPICallback success, DriveAPICallback fail);
    using BaseDrive::getList;
    // One page: "0", "" or a null token asks for the first page; any other token is the
    // marker of a "cursor". An empty reply reaches `fail` with no response.
    void getList(const QString& folder, const QString& limit, const QString& pageIndex, DriveAPICallback success,
                 DriveAPICallback fail) override;
    // One file's record.
    void getListItem(const QString& itemID, DriveAPICallback success, DriveAPICallback fail);
    // The item's record (folder or file form by the flag; "0" is the root folder).
    void getFolderInfo(const QString& itemID, bool isFolder, DriveAPICallback success, DriveAPICallback fail) override;
    // One page of hits under "data" (an empty page has none) and, while more remain,
    // the next page's offset as "next_page_token". At most 200 hits a page.
    void searchContent(const QString& name, const QString& limit, const QString& pageIndex, DriveAPICallback success,
                       DriveAPICallback fail) override;
    // The first of {"fileID", "name", "size": "small" | "medium" | other}: the picture as
    // the response's content.
    void getFileThumbnail(const QVariantList& items, DriveAPICallback success, DriveAPICallback fail) override;

    // ---- Item operations
    using BaseDrive::createFolder;
    void createFolder(const QString& name, const QString& parent, bool isRenameFolder, DriveAPICallback success,
                      DriveAPICallback fail) override;
    // Renames the first item ({"itemIDOrPath", "isFolder"}).
    void reName(const QString& newName, const QVariantList& idOrPathArray, DriveAPICallback success,
                DriveAPICallback fail) override;
    // Items: {"itemIDOrPath", "isFolder"}; a folder goes with its contents.
    void deleteFilesOrFolders(const QVariantList& items, DriveAPICallback success, DriveAPICallback fail) override;
    // Items: {"fromItemIDOrPath", "isFolder"}.
    void copyToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray, DriveAPICallback success,
                                 DriveAPICallback fail) override;
    // Items: {"fromItemIDOrPath", "fromName", "isFolder"}.
    void moveToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray, DriveAPICallback success,
                                 DriveAPICallback fail) override;

    DriveResponseCode checkResponseTypeWithSuccess(BaseRequest& request) override;
    // A full account ("storage_limit_exceeded", with 403 or 409) gives 6.
    DriveResponseCode checkResponseTypeWithFailed(BaseRequest& request) override;
    std::shared_ptr<const ProviderRetryPolicy> retryPolicy() const override;
    // Any 401: Box says no more than that the token was refused, and an expired one is
    // the usual cause, so the token is renewed once before the refusal is believed.
    bool isExpiredTokenReply(const BaseRequest& request) const override;

    // ---- File transfers
    // GET "files/{id}/content" through the drive's downloader, which follows the
    // redirect to the download host.
    void startDownloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item) override;
    void startUploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item) override;
    void startDownload(const std::shared_ptr<DownLoadAndUploadItem>& item, DownloadCompletionHandler completionHandler);
    // Entries of "entries": "id", "name", "size" and the "type" under "folder", each
    // only when the record has it.
    QVariantList parseListDic(const QVariantMap& listing) override;

    // Files larger than this go through an upload session (Box takes sessions from here on).
    static constexpr qint64 kSimpleUploadLimit = 20000000;
    // How often a thumbnail still being made, and a commit still being processed, are asked again.
    static constexpr int kMaxThumbnailTries = 3;
    static constexpr int kMaxCommitTries = 10;
    static constexpr int kMaxPartTries = 5;
    // Pages of the destination folder read to find a file whose commit is in doubt.
    static constexpr int kMaxLookupPages = 100;
    // The longest pause a "Retry-After" may ask for (tests shorten it).
    static void setRetryAfterCap(std::chrono::milliseconds cap);

protected:
    std::optional<MultiItemKind> multiItemKindOf(const BaseRequest& request) const override;
    std::optional<QVariantMap> copySuccessReport(const BaseDriveAPI& request) override;

private:
    struct Upload;
    void relocate(bool isCopy, const QString& target, const QVariantList& idOrPathArray, DriveAPICallback success,
                  DriveAPICallback fail);
    void askThumbnail(const std::shared_ptr<BaseDriveAPI>& request, int tries, DriveAPICallback success,
                      DriveAPICallback fail);
    static std::chrono::milliseconds retryPause(int seconds);

    void uploadWhole(const std::shared_ptr<Upload>& upload);
    // A whole-file upload refused with 401: the token is renewed once (a renewal since the
    // refused request went counts) and the file goes again with it; a renewal the account
    // server refuses posts "Refresh Token Invalid"; any failed renewal fails the upload
    // with `refusal`.
    void renewForUpload(const std::shared_ptr<Upload>& upload, const QString& refusal);
    void openSession(const std::shared_ptr<Upload>& upload);
    // One part. A part whose reply was lost or was a server error may be stored: the
    // session's parts are asked, and it goes again (after the shared back-off) only when
    // it is not there, up to kMaxPartTries sends, before the session is given up.
    void sendPart(const std::shared_ptr<Upload>& upload, qint64 index, int attempt = 1);
    void partStored(const std::shared_ptr<Upload>& upload, qint64 index, const QVariantMap& part);
    void findStoredPart(const std::shared_ptr<Upload>& upload, qint64 index, int attempt, const QByteArray& sha1);
    // A commit whose answer was lost goes again; one that may have made the file (lost,
    // a server error, or a refusal after such a send) is settled by the folder: the
    // upload is done when a file of its name, size and SHA-1 stands there, else it fails
    // with `failure`.
    void commitSession(const std::shared_ptr<Upload>& upload, int tries, bool inDoubt);
    void findCommittedFile(const std::shared_ptr<Upload>& upload, const QString& failure, const QString& marker = {},
                           int pages = 1);
    void uploadFinished(const std::shared_ptr<Upload>& upload, const QVariantMap& reply);
    void uploadFailed(const std::shared_ptr<Upload>& upload, const QString& text, bool quota);
};
