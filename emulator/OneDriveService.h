#pragma once
// Microsoft Graph v1.0's /me/drive as the emulator speaks it, on a fakecloud::FakeCloud
// under the Graph prefix ("/graph" stands for ".../v1.0"). One drive with one FileTree:
// this adapter only maps the API onto it.
//
// Graph routes (all need "Authorization: Bearer <token>" with an accepted token):
//   GET    me/drive                                   the drive: "id", "owner", "quota"
//   GET    me/drive/root, me/drive/items/{id}         one driveItem
//   GET    me/drive/root/children, items/{id}/children  "$top" (1..999, default 200) and
//          "$skiptoken"; "@odata.nextLink" while more remain (the token percent-encoded)
//   POST   .../children                               new folder {"name", "folder": {}} with
//          "@microsoft.graph.conflictBehavior" "fail" (default, 409 nameAlreadyExists),
//          "rename" or "replace"; 201 with the item
//   GET    me/drive/root/search(q='...')               names holding the words; "'" is
//          written "''" inside the literal (a lone one is 400); "$top", "$skiptoken"
//   GET    items/{id}/thumbnails[?select=cWxH_crop]    {"value": [{"id": "0", size: {"url"...}}]};
//          image files only (others: an empty "value")
//   PATCH  items/{id}                                  {"name"} and/or {"parentReference":
//          {"id"}} ("path" is 400 invalidRequest); 409 nameAlreadyExists on a taken name;
//          the "root" alias as a parentReference id (move or copy) is 400 invalidRequest
//   POST   items/{id}/copy                             {"parentReference": {"driveId", "id"},
//          "name"?}: 202 with "Location" of a monitor
//   DELETE items/{id}                                  204
//   GET    items/{id}/content                          302 to a pre-authenticated address
//   PUT    items/{parent}:/{name}:/content             a small file in one body (201)
//   POST   items/{parent}:/{name}:/createUploadSession (also root:/{name}:/...)
//          {"uploadUrl", "expirationDateTime", "nextExpectedRanges": ["0-"]}; an "item"
//          "fileSize" larger than the free space is 507 quotaLimitReached
//
// Pre-authenticated hosts (handed out on "localhost" rather than "127.0.0.1", so they
// are another origin than the Graph host, as the real ones are; no Authorization):
//   GET    /onedrive-thumbnails/{id}/{size}?s=...      the picture
//   GET    /onedrive-monitor/{job}                     202 {"status": "inProgress"}, then
//          200 {"status": "completed", "resourceId"} (or 303 to the new item), or
//          {"status": "failed", "error": {...}}
//   GET    /onedrive-download/{id}?tempauth=...        the bytes; "Range" answered 206
//   PUT    /onedrive-upload/{session}                  "Content-Range: bytes a-b/total";
//          fragments in multiples of 320 KiB but the last, each starting at the next
//          expected byte (416 otherwise); 202 {"nextExpectedRanges"} until the last,
//          then 201 with the item (507 quotaLimitReached when it does not fit);
//          a request carrying Authorization is refused 401
//   GET    /onedrive-upload/{session}                  {"nextExpectedRanges"} (resuming)
//   DELETE /onedrive-upload/{session}                  204
//
// Errors have Graph's shape {"error": {"code", "message"}}; throttle() answers the next
// Graph calls 429 or 503 with "Retry-After".

#include "emulator/FakeCloud.h"
#include "emulator/FileTree.h"
#include "emulator/TreeAdapter.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fakecloud {

using OneDriveEntry = FileTree::Entry;

class OneDriveService : public TreeAdapter {
public:
    static std::shared_ptr<OneDriveService> install(FakeCloud& cloud);
    ~OneDriveService() override;

    // Path patterns, for FakeCloud::requestsTo and injectFault.
    static std::string graphPath(const std::string& route);  // "/graph/me/drive/..."
    static constexpr const char* kThumbnailPrefix = "/onedrive-thumbnails";
    static constexpr const char* kMonitorPrefix = "/onedrive-monitor";
    static constexpr const char* kDownloadPrefix = "/onedrive-download";
    static constexpr const char* kUploadPrefix = "/onedrive-upload";

    // Tokens, space (uploads and copies past it answer 507) and the files by path:
    // TreeAdapter's calls.
    void setOwner(const std::string& displayName, const std::string& email) override;
    std::string driveId() const;  // lower-case, as "parentReference" "driveId" gives it

    std::string addFile(const std::string& path, int64_t size);
    std::optional<OneDriveEntry> entryWithId(const std::string& id) const;

    // Copy monitors answer "inProgress" this many times before the end (default 1).
    void setCopyPolls(int polls);
    // The next `count` copies end "failed" at their monitor.
    void failNextCopies(int count);
    // A completed monitor answers 303 to the new item instead of 200.
    void setMonitorRedirects(bool redirect);
    // The next `count` Graph calls answer `status` (429 or 503) with "Retry-After".
    void throttle(int count, int status, int retryAfterSeconds);
    // Fragments received by upload sessions (accepted ones), in order: first byte, length.
    std::vector<std::pair<int64_t, int64_t>> acceptedFragments() const;

private:
    OneDriveService();
    struct Impl;
    std::shared_ptr<Impl> d;
};

} // namespace fakecloud
