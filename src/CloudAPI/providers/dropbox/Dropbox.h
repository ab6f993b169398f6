#pragma once
// The drive of a linked Dropbox account: account and space, folder listing page by
// page, name search, thumbnails, new folder, rename, and delete / copy / move of
// item lists in batches of two. Folders and files are named by path ("/A/b.txt") or
// by id ("id:..."); the root is "0". Only the account request runs through the
// token freshness check; every other operation sends the token the drive holds.
// Callbacks run on the main thread.

#include "CloudAPI/providers/common/ProviderDrive.h"
#include "CloudAPI/transfer/DownLoader.h"

class Dropbox : public ProviderDrive {
public:
    Dropbox();
    ~Dropbox() override;

    // Always true: no Dropbox operation is held back.
    bool isExecute() const override { return true; }

    // ---- Account, listing, search, thumbnails
    // `accountID` is not sent (callers pass "0").
    void getAccount(const QString& accountID, DriveAPICallback success, DriveAPICallback fail);
    void getSpaceUsage(const QString& accountID, DriveAPICallback success, DriveAPICallback fail);
    using BaseDrive::getList;
    // One page: "0", "" or a null token asks for the first page, any other token is a
    // cursor. The page's "cursor" is dropped once "has_more" is false; an empty reply
    // reaches `success` with no response.
    void getList(const QString& folder, const QString& limit, const QString& pageIndex, DriveAPICallback success,
                 DriveAPICallback fail) override;
    // One page of name hits in the whole account; hits come under "data" and, while more
    // exist, the next start offset as text under "next_page_token".
    void searchContent(const QString& name, const QString& limit, const QString& pageIndex, DriveAPICallback success,
                       DriveAPICallback fail) override;
    // The first of {"fileID": path, "size": "small" | "medium" | other}; the image bytes
    // reach `success` as the response's content.
    void getFileThumbnail(const QVariantList& items, DriveAPICallback success, DriveAPICallback fail) override;

    // ---- Item operations
    using BaseDrive::createFolder;
    void createFolder(const QString& name, const QString& parent, bool isRenameFolder, DriveAPICallback success,
                      DriveAPICallback fail) override;
    // Renames the first item ({"itemIDOrPath": path, "itemID": id, "isFolder"}).
    void reName(const QString& newName, const QVariantList& idOrPathArray, DriveAPICallback success,
                DriveAPICallback fail) override;
    // Items: {"itemIDOrPath"}.
    void deleteFilesOrFolders(const QVariantList& items, DriveAPICallback success, DriveAPICallback fail) override;
    // Items: {"fromItemIDOrPath"}; the target is "0" or a folder path (or id-based path).
    void copyToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray, DriveAPICallback success,
                                 DriveAPICallback fail) override;
    void moveToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray, DriveAPICallback success,
                                 DriveAPICallback fail) override;

    DriveResponseCode checkResponseTypeWithSuccess(BaseRequest& request) override;
    // Busy-with-writes refusals go again after the pause they name.
    std::shared_ptr<const ProviderRetryPolicy> retryPolicy() const override;

    // ---- File transfers
    // One POST to the content host's "2/files/download" through the drive's downloader.
    void startDownloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item) override;
    // An upload session: start, then the file in chunks of 10 MiB (append at each
    // offset, the last piece with finish, which names the destination). An upload that
    // cannot start (missing or unreadable file, no session id) fails and frees its slot.
    void startUploadItem(const std::shared_ptr<DownLoadAndUploadItem>& item) override;
    // Fills the item's address, method and header fields and hands it to the downloader.
    void startDownload(const std::shared_ptr<DownLoadAndUploadItem>& item, DownloadCompletionHandler completionHandler);
    // Entries of "entries": "id", "name", "folder" (the ".tag"), "parent" ("path_display"),
    // "size", each only when the entry has it.
    QVariantList parseListDic(const QVariantMap& listing) override;
    // The new folder's path ("metadata" "path_display"); fills the item's path and id when empty.
    QString createdFolderReference(const QVariantMap& reply, DownLoadAndUploadItem& folderItem) const override;

    // 10 MiB.
    static constexpr qint64 kChunkSize = 0xA00000;

protected:
    std::optional<MultiItemKind> multiItemKindOf(const BaseRequest& request) const override;
    std::optional<QVariantMap> copySuccessReport(const BaseDriveAPI& request) override;

private:
    void uploadWithSession(const std::shared_ptr<DownLoadAndUploadItem>& item, const QString& sessionID,
                           const QString& token);
    void chunkSucceeded(const std::shared_ptr<DownLoadAndUploadItem>& item, const std::shared_ptr<BaseRequest>& request);
    void chunkFailed(const std::shared_ptr<DownLoadAndUploadItem>& item, const std::shared_ptr<BaseRequest>& request);
    // Fails an upload that never reached its chunks and frees its slot.
    void uploadCouldNotStart(const std::shared_ptr<DownLoadAndUploadItem>& item, const QString& text);

    QVariantList relocationItems(const QString& target, const QVariantList& items) const;
    std::shared_ptr<BaseDriveAPI> relocationRequest(bool isCopy, const QString& target, const QVariantMap& item) const;
    // Copy or move of every listed item into `target`.
    void relocate(bool isCopy, const QString& target, const QVariantList& idOrPathArray, DriveAPICallback success,
                  DriveAPICallback fail);
};
