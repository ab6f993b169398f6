#pragma once
// The drive of a linked OneDrive account through Microsoft Graph v1.0: account and
// space, folder listing page by page, search, thumbnails, new folder, rename, and
// delete / copy / move of item lists in batches of ten. Items are named by their
// Graph id; the root is "0". Every operation runs through the token freshness check.
// Callbacks run on the main thread.
//
// A copy is accepted with the address of a monitor, which is asked once a second
// until it reports the copy completed (success report with "targetID"), failed, or
// the monitor time-out passes (failure reports). Pages are followed by the
// "@odata.nextLink" the service gave, unchanged. The token goes only to the Graph
// host: thumbnails, monitors, downloads and upload fragments use the service's
// pre-authenticated addresses.

#include "providers/common/ProviderDrive.h"
#include "CloudAPI/transfer/DownLoader.h"

#include <chrono>

class OneDrive : public ProviderDrive {
public:
    OneDrive();
    // A drive signed in on this machine (logIn) rather than by the account server.
    explicit OneDrive(bool isFromLocalOAuth);
    ~OneDrive() override;

    // ---- Its own token renewal, for a drive signed in on this machine
    bool refreshesLocally() const override { return isFromLocalOAuth(); }
    // Worker thread: 1 at once while the token is valid; otherwise asks the token endpoint
    // with the refresh token and keeps the new pair (the refresh token rotates).
    TokenRefreshOutcome refreshAccessToken() override;

    // ---- Account, listing, search, thumbnails
    // `accountID` is not sent. Keeps the drive's Graph id from the reply.
    void getAccount(const QString& accountID, DriveAPICallback success, DriveAPICallback fail);
    using BaseDrive::getList;
    // One page: "0", "" or a null token asks for the first page; any other token is the
    // "@odata.nextLink" of the page before (refused unless it lies on the Graph host).
    // The reply gets that link as "cursor" while more pages remain; an empty reply
    // reaches `success` with no response.
    void getList(const QString& folder, const QString& limit, const QString& pageIndex, DriveAPICallback success,
                 DriveAPICallback fail) override;
    // The item's record; for "0" the root item itself.
    void getFolderInfo(const QString& itemID, bool isFolder, DriveAPICallback success, DriveAPICallback fail) override;
    // One page of hits of the whole drive under "data" (an empty page has none) and,
    // while more remain, the next page's link as "next_page_token".
    void searchContent(const QString& name, const QString& limit, const QString& pageIndex, DriveAPICallback success,
                       DriveAPICallback fail) override;
    // The first of {"fileID", "size": "small" | "medium" | "large" | other}: the square
    // crop's picture as the response's content (other sizes ask for 512 pixels).
    void getFileThumbnail(const QVariantList& items, DriveAPICallback success, DriveAPICallback fail) override;

    // ---- Item operations
    using BaseDrive::createFolder;
    void createFolder(const QString& name, const QString& parent, bool isRenameFolder, DriveAPICallback success,
                      DriveAPICallback fail) override;
    // Renames the first item ({"itemIDOrPath": id, "isFolder"}).
    void reName(const QString& newName, const QVariantList& idOrPathArray, DriveAPICallback success,
                DriveAPICallback fail) override;
    // Items: {"itemIDOrPath"}.
    void deleteFilesOrFolders(const QVariantList& items, DriveAPICallback success, DriveAPICallback fail) override;
    // Items: {"fromItemIDOrPath"}; the target is "0" (the root), a folder id, or a
    // folder path as Graph writes it ("/drive/root:/A"). Graph takes no "root" alias in a
    // destination: the root goes by its own id, read once per account ("me/drive/root").
    void copyToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray, DriveAPICallback success,
                                 DriveAPICallback fail) override;
    void moveToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray, DriveAPICallback success,
                                 DriveAPICallback fail) override;
    // One poll of a copy's monitor; polls again while the copy runs (bounded).
    void copyNewItemStutasCheckLocation(const QString& location, const QString& sourceID);

    DriveResponseCode checkResponseTypeWithSuccess(BaseRequest& request) override;
    // 507 and "quotaLimitReached" give 6.
    DriveResponseCode checkResponseTypeWithFailed(BaseRequest& request) override;
    // Throttling (429) and transient server errors (5xx) go again after "Retry-After".
    std::shared_ptr<const ProviderRetryPolicy> retryPolicy() const override;
    // Any 401: Graph says no more than that the token was refused, and an expired one is
    // the usual cause, so the token is renewed once before the refusal is believed.
    bool isExpiredTokenReply(const BaseRequest& request) const override;

    // ---- File transfers
    // GET "me/drive/items/{id}/content" through the drive's downloader, which follows
    // the redirect to the pre-authenticated address without the token.
    void startDownloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item) override;
    // An upload session, sent in fragments of 10 MiB that follow the session's
    // "nextExpectedRanges" (a lost reply is resumed from the session's state); an empty
    // file goes up in one PUT. An upload that cannot go on fails (14) and frees its slot.
    void startUploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item) override;
    void startDownload(const std::shared_ptr<DownLoadAndUploadItem>& item, DownloadCompletionHandler completionHandler);
    // Entries of "value": "id", "name", "folder" (1), "parent" (the folder path below the
    // root, decoded), "size", each only when the record has it.
    QVariantList parseListDic(const QVariantMap& listing) override;

    // The Graph id of this drive ("id" of "me/drive"), once the account was read.
    QString graphDriveID() const;
    // The Graph id of the drive's root folder, once it was read.
    QString rootItemID() const;

    // 10 MiB: a multiple of the 320 KiB the service wants fragments in.
    static constexpr qint64 kChunkSize = 0xA00000;
    // Times of the copy monitor (tests shorten them).
    static void setCopyMonitorTiming(std::chrono::milliseconds interval, std::chrono::milliseconds timeout);
    // Times a lost fragment reply is resumed before the upload fails.
    static constexpr int kMaxResumes = 5;

protected:
    std::optional<MultiItemKind> multiItemKindOf(const BaseRequest& request) const override;
    std::optional<QVariantMap> copySuccessReport(const BaseDriveAPI& request) override;

private:
    struct Upload;
    void relocate(bool isCopy, const QString& target, const QVariantList& idOrPathArray, DriveAPICallback success,
                  DriveAPICallback fail);
    // Runs `then` with the root's id: at once when known, else after reading the root item.
    void withRootItemID(std::function<void(OneDrive& self, const QString& rootID)> then, DriveAPICallback fail);
    void pollMonitor(const QString& location, const QString& sourceID, std::chrono::steady_clock::time_point deadline);
    void reportCopy(const QString& sourceID, bool succeeded, const QString& targetID, const QString& targetName = {});
    // A reply that may hide a request the service carried out: none came, or a server
    // error other than a full drive.
    static bool mayHaveActed(const BaseRequest& request, int status);
    // A copy the monitor reported done, under the name the service gave it.
    void reportCompletedCopy(const QString& sourceID, const QString& targetID);
    void listPage(const std::shared_ptr<BaseRequest>& request, bool isSearch, DriveAPICallback success,
                  DriveAPICallback fail);

    void uploadEmptyFile(const std::shared_ptr<Upload>& upload);
    void sendFragment(const std::shared_ptr<Upload>& upload, qint64 offset);
    // Asks the session which bytes it holds and goes on from there. When the last
    // fragment's answer was lost and the session is gone (404), that fragment may have
    // made the file: findUploadedFile settles it.
    void resumeUpload(const std::shared_ptr<Upload>& upload);
    // The upload is done when the file at its target has its name, size and the service's
    // own digest of the local file (quickXorHash, else sha1Hash); else it fails with
    // `failure`, or, when nothing at all stands there and `absent` is given, runs that.
    void findUploadedFile(const std::shared_ptr<Upload>& upload, const QString& failure,
                          std::function<void()> absent = {});
    void uploadFinished(const std::shared_ptr<Upload>& upload, const QVariantMap& record);
    void uploadFailed(const std::shared_ptr<Upload>& upload, const QString& text, bool quota);

    mutable std::mutex m_graphDriveMutex;
    QString m_graphDriveID;
    QString m_rootItemID;
};
