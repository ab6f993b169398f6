#pragma once
// The drive of a linked Dropbox account: account and space, folder listing page by
// page, name search, thumbnails, new folder, rename, and delete / copy / move of
// item lists in batches of two. Folders and files are named by path ("/A/b.txt") or
// by id ("id:..."); the root is "0". Only the account request runs through the
// token freshness check; every other operation sends the token the drive holds.
// Callbacks run on the main thread.

#include "providers/common/ProviderDrive.h"
#include "CloudAPI/transfer/DownLoader.h"

#include <QHash>
#include <QStringList>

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
    // reaches `success` with no response. A cursor the service reset starts the
    // listing of `folder` again: its first page comes marked kListingRestartedKey.
    void getList(const QString& folder, const QString& limit, const QString& pageIndex, DriveAPICallback success,
                 DriveAPICallback fail) override;
    // One page of name hits in the whole account ("search_v2"; a page token other than
    // "", "0" or none is the cursor of "search/continue_v2"); hits come under "data" and,
    // while more exist, the cursor of the next page under "next_page_token".
    void searchContent(const QString& name, const QString& limit, const QString& pageIndex, DriveAPICallback success,
                       DriveAPICallback fail) override;
    // The first of {"fileID": path, "size": "small" | "medium" | other}; the image bytes
    // reach `success` as the response's content.
    void getFileThumbnail(const QVariantList& items, DriveAPICallback success, DriveAPICallback fail) override;

    // ---- Item operations
    using BaseDrive::createFolder;
    void createFolder(const QString& name, const QString& parent, bool isRenameFolder, DriveAPICallback success,
                      DriveAPICallback fail) override;
    // Renames the first item ({"itemIDOrPath": path or id, "itemID": id, "isFolder"}); an
    // item named by id is renamed beside its path (get_metadata first). A change
    // of case only goes through a temporary name, as the service refuses a move onto the
    // item's own path.
    void reName(const QString& newName, const QVariantList& idOrPathArray, DriveAPICallback success,
                DriveAPICallback fail) override;
    // Items: {"itemIDOrPath"}.
    void deleteFilesOrFolders(const QVariantList& items, DriveAPICallback success, DriveAPICallback fail) override;
    // Items: {"fromItemIDOrPath"} (a path or an id); the target is "0", a folder path or a
    // folder id. Ids are resolved to their paths first: "to_path" is always a path.
    void copyToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray, DriveAPICallback success,
                                 DriveAPICallback fail) override;
    void moveToNewParentIDOrPath(const QString& target, const QVariantList& idOrPathArray, DriveAPICallback success,
                                 DriveAPICallback fail) override;

    DriveResponseCode checkResponseTypeWithSuccess(BaseRequest& request) override;
    // The shared classification, and a full account wherever Dropbox nests it: 409
    // {".tag": "path", "path": {".tag": "insufficient_space"}} (new folder, upload
    // finish), "to"/"from_write" insufficient_space and insufficient_quota (copy, move)
    // give 6 with the tag as the message.
    DriveResponseCode checkResponseTypeWithFailed(BaseRequest& request) override;
    // Rate limits and busy-with-writes refusals go again after the pause they name.
    std::shared_ptr<const ProviderRetryPolicy> retryPolicy() const override;
    // 401 {"error": {".tag": "expired_access_token"}}; "invalid_access_token" is not.
    bool isExpiredTokenReply(const BaseRequest& request) const override;
    // The same reading of a refused download's body.
    bool isExpiredTokenRefusal(const QByteArray& body) const override;

    // The path of an item or folder named by path or id: a path (or the root, "//")
    // as it is, at once; "id:<id>[/rest]" through the item's record (get_metadata),
    // later on the main thread. The service takes a path only where a new folder goes.
    void resolvePath(const QString& reference, std::function<void(const QString& path)> resolved,
                     DriveAPICallback fail);

    // ---- File transfers
    // One POST to the content host's "2/files/download" through the drive's downloader.
    // A resumed download continues only the revision it started ("rev" of the
    // "Dropbox-API-Result" reply header); another revision starts over from zero.
    void startDownloadItem(const std::shared_ptr<DownLoadAndUploadItem>& item) override;
    // An upload session: start, then the file in chunks of 10 MiB (append at each
    // offset, the last piece with finish, which names the destination). An upload that
    // cannot start (missing or unreadable file, no session id) fails and frees its slot.
    // A destination folder named by id is turned into its path first. A chunk whose reply
    // was lost is sent once more; a chunk refused with incorrect_offset goes on from the
    // "correct_offset" the service names.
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
    void startUploadSession(const std::shared_ptr<DownLoadAndUploadItem>& item, const QString& token);
    // Continues a listing whose cursor the service reset from its first page.
    void restartListing(const QString& folder, const QString& limit, DriveAPICallback success, DriveAPICallback fail);
    // The rename of the item at `path` (a path, never an id).
    void renameAt(const QString& path, const QString& newName, const QString& itemID, bool isFolder,
                  DriveAPICallback success, DriveAPICallback fail);
    void renameThroughTemporary(const QString& path, const QString& newPath, const QString& itemID, bool isFolder,
                                DriveAPICallback success, DriveAPICallback fail);
    void chunkSucceeded(const std::shared_ptr<DownLoadAndUploadItem>& item, const std::shared_ptr<BaseRequest>& request);
    void chunkFailed(const std::shared_ptr<DownLoadAndUploadItem>& item, const std::shared_ptr<BaseRequest>& request);
    // Fails an upload that never reached its chunks and frees its slot.
    void uploadCouldNotStart(const std::shared_ptr<DownLoadAndUploadItem>& item, const QString& text);
    // After a finish whose reply was lost (worker thread): done when the file stands at
    // its target with the uploaded size, else failed.
    void settleFinishInDoubt(const std::shared_ptr<DownLoadAndUploadItem>& item);

    QVariantList relocationItems(const QString& target, const QVariantList& items) const;
    // The paths of id references (one get_metadata each, all at once), on the main thread
    // once every answer is in; a reference that could not be resolved is missing.
    void resolvePaths(const QStringList& references, std::function<void(const QHash<QString, QString>& paths)> resolved);
    // `paths` holds the paths of the id references among the source and the target.
    std::shared_ptr<BaseDriveAPI> relocationRequest(bool isCopy, const QString& target, const QVariantMap& item,
                                                    const QHash<QString, QString>& paths) const;
    // Copy or move of every listed item into `target`.
    void relocate(bool isCopy, const QString& target, const QVariantList& idOrPathArray, DriveAPICallback success,
                  DriveAPICallback fail);
};
