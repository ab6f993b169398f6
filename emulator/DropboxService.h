#pragma once
// The Dropbox API v2 as the emulator speaks it, on a fakecloud::FakeCloud under its
// service prefixes ("/dropbox-api" for the API host, "/dropbox-content" for the
// content host). One account with one FileTree: this adapter only maps the API onto it.
//
// Routes (all POST, all need "Authorization: Bearer <token>" with an accepted token):
//   API host     2/users/get_current_account, 2/users/get_space_usage, 2/files/get_metadata,
//                2/files/list_folder, 2/files/list_folder/continue, 2/files/search_v2,
//                2/files/search/continue_v2, 2/files/create_folder_v2, 2/files/delete_v2,
//                2/files/copy_v2, 2/files/move_v2 (2/files/search is retired: 400)
//   content host 2/files/get_thumbnail (argument in "Dropbox-API-Arg", the image as the body),
//                2/files/download (the file's bytes; "Range: bytes=a-" / "a-b" answered 206;
//                the file's record, "rev" included, in "Dropbox-API-Result"),
//                2/files/upload_session/start, 2/files/upload_session/append_v2,
//                2/files/upload_session/finish (each offset must be the bytes the session
//                holds: 409 incorrect_offset with "correct_offset" otherwise; finish commits
//                the file at "commit" "path" by its "mode": "add" (409 path/conflict/file when
//                taken and autorename is off), "overwrite", or "update" of the revision it names)
//
// Reply shapes follow the service's documentation: metadata records with ".tag",
// "name", "id", "path_lower", "path_display" (files add "size", "client_modified",
// "server_modified", "rev", "is_downloadable"); route errors as 409 {"error_summary",
// "error": {".tag": ...}}; a refused token as 401 {"error": {".tag":
// "invalid_access_token"}} (an expired one "expired_access_token"); a malformed call as
// 400 with a plain-text explanation (a "Dropbox-API-Arg" that is not ASCII-only JSON
// included).
//
// Paths as the service takes them: the root is the empty text, and only where an
// argument may name it (a listing, a search scope; "/" there is a 400 asking for the
// empty text); a trailing "/" or an empty component ("//") is path/malformed_path.
// Paths compare case-insensitively; a name that ends in white space is malformed_path.
// An RPC call with arguments needs "Content-Type: application/json" (400 otherwise). "id:<id>" names an item and "id:<id>/rest" a path
// below it, except in a new folder's path, which must be a path ("id:..." is a 400).
// A move onto the item's own path, a change of case only included, is refused as
// to/conflict. With autorename a taken name becomes "name (1).ext", "name (2).ext", ...
// as the service renames. Missing parent folders of a new folder or a copy/move target
// are created. A listing cursor names its folder and place, so it survives renames and
// removals; thumbnails are the stored picture fitted into the asked size (generated
// bytes get a plain tile).
//
// Faults: FakeCloud::injectFault with the helpers below (429 too_many_write_operations,
// 429 rate limits, 409 storage full), or the switches: a full account (copies 409
// insufficient_quota, new folders and upload finishes 409 path/insufficient_space),
// write contention (the next writes answer each route's own busy shape), expired
// tokens, invalidated listing cursors ("reset"), files that must be exported
// ("is_downloadable" false; a download is 409 unsupported_file), and new content for a
// file under the same id (a new "rev"), as when it changes between two downloads.

#include "emulator/FakeCloud.h"
#include "emulator/TreeAdapter.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fakecloud {

struct DropboxEntry {
    std::string id;           // "id:..."
    std::string name;
    std::string pathDisplay;  // "/A/b.txt"
    bool isFolder = false;
    int64_t size = 0;
    std::string clientModified;  // files: "2016-03-04T09:15:00Z"
    std::string serverModified;
    std::string rev;
};

class DropboxService : public TokenAdapter {
public:
    // Registers the routes on `cloud` and returns the service whose state they share.
    static std::shared_ptr<DropboxService> install(FakeCloud& cloud);

    // Path patterns of the routes, for FakeCloud::requestsTo and injectFault.
    static std::string apiPath(const std::string& route);      // "/dropbox-api/2/files/..."
    static std::string contentPath(const std::string& route);  // "/dropbox-content/2/files/..."

    // ---- Tokens: an accepted token (TokenAdapter::addAccessToken), or a validator that
    // decides instead (for example AccountServer::isProviderTokenValid of the linked drive).
    void revokeAccessToken(const std::string& token);

    // ---- Account
    struct Account {
        std::string accountId = "dbid:AAH4f99T0taONIb-OurWxbNQ6ywGRopQngc";
        std::string displayName = "Franz Ferdinand";
        std::string email = "franz@example.com";
        int64_t used = 314159265;
        std::optional<int64_t> allocated = int64_t(10000000000);  // none: no "allocation" in the reply
        // A member of a team: "allocation" is the team's pool ({".tag": "team"}) with the
        // member's own cap (0: none); `used` stays the member's own usage.
        struct Team {
            int64_t used = 0;
            int64_t allocated = 0;
            int64_t memberCap = 0;
        };
        std::optional<Team> team;
    };
    void setAccount(const Account& account);
    void setOwner(const std::string& displayName, const std::string& email) override;
    // By "id:..." or by path, as the service takes either.
    std::optional<ItemFacts> describeItem(const std::string& idOrPath) const override;

    // ---- Tree (paths start with "/"; missing parents are created)
    std::string addFolder(const std::string& path) override;
    std::string addFile(const std::string& path, int64_t size = 0,
                        const std::string& modified = "2016-03-04T09:15:00Z");
    std::optional<DropboxEntry> entryAt(const std::string& path) const;
    std::optional<DropboxEntry> entryWithId(const std::string& id) const;
    // Direct children in creation order ("/" for the root).
    std::vector<DropboxEntry> children(const std::string& folderPath) const;
    size_t entryCount() const;  // the root not counted

    // ---- File contents
    // A file holding these bytes (missing parents are created).
    std::string addFileWithContent(const std::string& path, const std::string& bytes,
                                   const std::string& modified = "2016-03-04T09:15:00Z") override;
    // The bytes of a file: those given or uploaded, else bytes generated from its id.
    std::optional<std::string> fileContent(const std::string& path) const;

    // ---- Upload sessions
    struct SessionCall {
        std::string route;      // "start", "append_v2", "finish"
        std::string sessionId;  // the session named (or made, for start)
        int64_t offset = 0;     // the cursor's offset (0 for start)
        size_t size = 0;        // bytes in the body
    };
    // Every session call that was answered 200, in order.
    std::vector<SessionCall> sessionCalls() const;
    size_t openSessionCount() const;

    // ---- Pace of the content host
    // While held, downloads and session calls wait (at most 30 s) before they answer.
    void holdTransfers(bool hold);
    int heldTransferCount() const;
    // Downloads stream in 16 KiB pieces with this pause between them (0: no pause).
    void setDownloadPace(std::chrono::milliseconds perPiece);
    // Downloads being answered now, and the most there ever were at once.
    int activeDownloadCount() const;
    int peakConcurrentDownloads() const;

    // ---- Faults
    // While set, the account is full: copies answer 409 insufficient_quota, new folders
    // and upload finishes 409 path/insufficient_space.
    void setStorageFull(bool full);
    // The next `calls` writes (new folder, delete, copy, move, upload finish) answer the
    // route's lock-contention refusal: delete and finish {".tag":
    // "too_many_write_operations"}, a new folder path/too_many_write_operations, copy and
    // move from_write/too_many_write_operations.
    void setWriteContention(int calls);
    // Further use of the token is answered 401 expired_access_token.
    void expireAccessToken(const std::string& token);
    // Every listing cursor handed out so far is answered 409 reset from now on.
    void invalidateListingCursors();
    // A file that must be exported: "is_downloadable" false, and its download is refused.
    void setDownloadable(const std::string& path, bool downloadable);
    // New bytes for the file at `path` under its id: a new revision ("rev" returned).
    std::string updateFileContent(const std::string& path, const std::string& bytes);
    // 429 {"error": {"reason": {".tag": "too_many_write_operations"}}} for the next `count`
    // calls, with "Retry-After: 1".
    static Fault writeContentionFault(int count);
    // 429 {"error": {"reason": {".tag": "too_many_requests"}}} for the next `count` calls,
    // with "Retry-After: 1".
    static Fault rateLimitFault(int count);
    // 429 with a plain-text body (as the service may answer a rate limit) and the pause.
    static Fault plainRateLimitFault(int count, int retryAfterSeconds);
    // 409 path/insufficient_space for the next `count` calls.
    static Fault storageFullFault(int count);

    ~DropboxService() override;

private:
    DropboxService();
    struct Impl;
    std::shared_ptr<Impl> d;
};

} // namespace fakecloud
