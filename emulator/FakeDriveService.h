#pragma once
// A simple provider web API on the emulator, for FakeDrive: per-drive file trees
// with ids, paged listings, folder creation (renaming on a clash when asked),
// delete, rename, copy and move, and a token refresh on the account side. File
// routes accept only a current, unexpired bearer token and answer 401 otherwise.
//
// Routes under the prefix (default "/fakedrive"):
//   GET    drives/<drive>/list?folder=<id>&limit=<n>&cursor=<token>
//            -> {"entries": [entry...], "cursor": <next page>}; no "cursor" on the last page;
//            pages hold at most min(limit, the drive's largest page) entries
//   POST   drives/<drive>/folders      {"name", "parent", "autorename"} -> entry; 409 on a clash
//   DELETE drives/<drive>/items/<id>    -> {}
//   POST   drives/<drive>/items/<id>/rename {"name"} -> entry
//   POST   drives/<drive>/items/<id>/copy   {"parent"} -> entry of the new copy
//   POST   drives/<drive>/items/<id>/move   {"parent"} -> entry
//   GET    account/drive/<drive>/refresh (bearer: the account token)
//            -> {"id": <drive>, "token": <new access token>, "expires_timestamp": <seconds since 1970>}
// An entry is {"id", "name", "parent", "isFolder", "size"}. The root folder's id is "0".
// With a full quota, folder creation and copies answer 200 {"result": 2008, "error": ...}
// (an in-band error, as some providers report it). A folder name the drive refuses
// (refuseNewFoldersNamed) is answered 403, as a place the account may not write to.

#include "emulator/FakeCloud.h"
#include "emulator/FileTree.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fakedrive {

struct FakeEntry {
    std::string id;
    std::string name;
    std::string parent;
    bool isFolder = false;
    int64_t size = 0;
};

class FakeDriveService {
public:
    // Registers the routes on `cloud` and returns the service whose state they share.
    // The emulator must outlive every call of baseUrl().
    static std::shared_ptr<FakeDriveService> install(fakecloud::FakeCloud& cloud,
                                                     const std::string& prefix = "/fakedrive");

    // The base address requests go to: the emulator's address and the prefix.
    std::string baseUrl() const;
    const std::string& prefix() const { return m_prefix; }

    // A drive with an empty tree. Its file routes accept `accessToken`; its refresh
    // accepts `accountToken` and hands out tokens valid for `tokenLifetime`.
    void addDrive(const std::string& driveID, const std::string& accessToken, const std::string& accountToken,
                  std::chrono::seconds tokenLifetime = std::chrono::hours(1));
    // New entries under `parentID` ("0" is the root); the new id.
    std::string addFolder(const std::string& driveID, const std::string& parentID, const std::string& name);
    std::string addFile(const std::string& driveID, const std::string& parentID, const std::string& name,
                        int64_t size = 0);

    // Children in creation order.
    std::vector<FakeEntry> children(const std::string& driveID, const std::string& parentID) const;
    std::optional<FakeEntry> entry(const std::string& driveID, const std::string& id) const;
    size_t entryCount(const std::string& driveID) const;  // the root not counted

    // Every access token of the drive stops being accepted.
    void expireAccessTokens(const std::string& driveID);
    // The token the last refresh handed out (or the first one).
    std::string currentAccessToken(const std::string& driveID) const;
    int refreshCount(const std::string& driveID) const;
    void setQuotaFull(const std::string& driveID, bool full);
    // New folders of that name are refused with 403.
    void refuseNewFoldersNamed(const std::string& driveID, const std::string& name);
    // The largest page the listing hands out, whatever the client asks for (500 at first).
    void setMaxPageSize(const std::string& driveID, int size);

private:
    struct Drive {
        std::string accountToken;
        std::chrono::seconds tokenLifetime{3600};
        std::map<std::string, std::chrono::system_clock::time_point> tokens;  // token -> expiry
        std::string currentToken;
        std::unique_ptr<fakecloud::FileTree> tree;  // names compare exactly; the root is "0"
        int refreshes = 0;
        bool quotaFull = false;
        int maxPageSize = 500;
        std::set<std::string> refusedFolderNames;
    };

    FakeDriveService(fakecloud::FakeCloud& cloud, std::string prefix);
    void registerRoutes();

    // Called with m_mutex held.
    Drive* drive(const std::string& driveID);
    const Drive* drive(const std::string& driveID) const;
    static FakeEntry entryOf(const fakecloud::FileTree::Node& node);

    fakecloud::FakeCloud& m_cloud;
    std::string m_prefix;
    mutable std::mutex m_mutex;
    std::map<std::string, Drive> m_drives;
    uint64_t m_nextID = 1;
    std::weak_ptr<FakeDriveService> m_self;
};

} // namespace fakedrive
