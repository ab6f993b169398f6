/*
 * Serves a per-drive file-tree web API on the emulator. install builds the service, stores a weak
 * reference to itself and registers routes whose handlers hold only that weak pointer, so a call
 * arriving after the service is gone answers 503. Every handler and every seeding or inspecting
 * method takes m_mutex, and drive() looks records up with that lock already held. File routes go
 * through the authorized wrapper, which finds the drive from the first path group and checks the
 * bearer token against that drive's token map. The refresh route checks the account token instead
 * and adds a fresh access token. The test-side setters change the Drive record that the routes
 * read.
 */
#include "emulator/FakeDriveService.h"

#include "emulator/EmulatorJson.h"

#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdlib>

namespace fakedrive {

namespace {

using fakecloud::FileTree;
using fakecloud::emulatorjson::reply;

// The root's id, handed to each drive's FileTree as rootId. itemOf refuses it and folderOf falls
// back to it.
constexpr const char* kRoot = "0";

// The wire form of one entry. The size goes through qint64 so that QJsonValue can hold the 64-bit
// count.
QJsonObject entryJson(const FileTree::Node& node)
{
    return {{"id", QString::fromStdString(node.id)},
            {"name", QString::fromStdString(node.name)},
            {"parent", QString::fromStdString(node.parent)},
            {"isFolder", node.isFolder},
            {"size", qint64(node.size)}};
}

// Error bodies have the shape {"error": {"message": ...}}.
void replyError(httplib::Response& res, int status, const QString& message)
{
    reply(res, status, {{"error", QJsonObject{{"message", message}}}});
}

// A body that is not a JSON object parses to an empty object. Its lookups then give empty strings
// and false, which the routes treat as a missing name or parent.
QJsonObject bodyJson(const httplib::Request& req)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
}

// Gives the text after a case-sensitive "Bearer " prefix. A missing header or any other scheme
// gives an empty string.
std::string bearer(const httplib::Request& req)
{
    const std::string header = req.get_header_value("Authorization");
    const std::string scheme = "Bearer ";
    // rfind(scheme, 0) == 0 is a prefix test that looks only at position 0.
    return header.rfind(scheme, 0) == 0 ? header.substr(scheme.size()) : std::string();
}

} // namespace

// The service is built with new because its constructor is private. m_self must be set before
// registerRoutes, because the routes copy it; set afterwards, every route would hold an empty weak
// pointer and answer 503.
std::shared_ptr<FakeDriveService> FakeDriveService::install(fakecloud::FakeCloud& cloud, const std::string& prefix)
{
    std::shared_ptr<FakeDriveService> service(new FakeDriveService(cloud, prefix));
    service->m_self = service;
    service->registerRoutes();
    return service;
}

FakeDriveService::FakeDriveService(fakecloud::FakeCloud& cloud, std::string prefix)
    : m_cloud(cloud), m_prefix(std::move(prefix))
{
}

// Built on each call from the emulator's plain base address, not the advertised one.
std::string FakeDriveService::baseUrl() const
{
    return m_cloud.baseUrl() + m_prefix;
}

// Calling this again for a known drive keeps its tree and adds the new access token beside the
// older ones. It also replaces the account token and lifetime. Example: a lifetime of 3600 s makes
// the token valid until now + 3600 s.
void FakeDriveService::addDrive(const std::string& driveID, const std::string& accessToken,
                                const std::string& accountToken, std::chrono::seconds tokenLifetime)
{
    std::lock_guard lock(m_mutex);
    Drive& drive = m_drives[driveID];
    drive.accountToken = accountToken;
    drive.tokenLifetime = tokenLifetime;
    drive.tokens[accessToken] = std::chrono::system_clock::now() + tokenLifetime;
    drive.currentToken = accessToken;
    if (!drive.tree) {
        FileTree::Options options;
        options.rootId = kRoot;
        options.caseInsensitive = false;
        options.clashStyle = FileTree::ClashStyle::AtEnd;
        // Ids are unique across the service's drives.
        options.newId = [this] { return "id" + std::to_string(m_nextID++); };
        drive.tree = std::make_unique<FileTree>(options);
    }
}

// Answers an empty id when the drive or the parent is unknown. There is no clash check here, so
// seeding the same name twice gives two entries.
std::string FakeDriveService::addFolder(const std::string& driveID, const std::string& parentID,
                                        const std::string& name)
{
    std::lock_guard lock(m_mutex);
    Drive* target = drive(driveID);
    if (!target || !target->tree->node(parentID))
        return {};
    return target->tree->addFolder(parentID, name).id;
}

// Only a size is stored, with no bytes. FileTree clamps a negative size to 0.
std::string FakeDriveService::addFile(const std::string& driveID, const std::string& parentID,
                                      const std::string& name, int64_t size)
{
    std::lock_guard lock(m_mutex);
    Drive* target = drive(driveID);
    if (!target || !target->tree->node(parentID))
        return {};
    return target->tree->addFile(parentID, name, size, nullptr, {}).id;
}

FakeEntry FakeDriveService::entryOf(const FileTree::Node& node)
{
    return FakeEntry{node.id, node.name, node.parent, node.isFolder, node.size};
}

// An unknown drive or folder gives an empty list.
std::vector<FakeEntry> FakeDriveService::children(const std::string& driveID, const std::string& parentID) const
{
    std::lock_guard lock(m_mutex);
    std::vector<FakeEntry> result;
    if (const Drive* source = drive(driveID)) {
        for (const FileTree::Node* node : source->tree->children(parentID))
            result.push_back(entryOf(*node));
    }
    return result;
}

// The root is hidden even though it is a node of the tree.
std::optional<FakeEntry> FakeDriveService::entry(const std::string& driveID, const std::string& id) const
{
    std::lock_guard lock(m_mutex);
    if (const Drive* source = drive(driveID)) {
        const FileTree::Node* node = source->tree->node(id);
        if (node && id != kRoot)
            return entryOf(*node);
    }
    return std::nullopt;
}

size_t FakeDriveService::entryCount(const std::string& driveID) const
{
    std::lock_guard lock(m_mutex);
    const Drive* source = drive(driveID);
    // An unknown drive counts 0.
    return source ? source->tree->itemCount() : 0;
}

// Setting each expiry one second in the past makes the `<= now` check in authorized refuse every
// token. currentToken keeps its value, so a test can still read it.
void FakeDriveService::expireAccessTokens(const std::string& driveID)
{
    std::lock_guard lock(m_mutex);
    if (Drive* target = drive(driveID)) {
        for (auto& [token, expiry] : target->tokens)
            expiry = std::chrono::system_clock::now() - std::chrono::seconds(1);
    }
}

std::string FakeDriveService::currentAccessToken(const std::string& driveID) const
{
    std::lock_guard lock(m_mutex);
    const Drive* source = drive(driveID);
    // An unknown drive gives an empty string.
    return source ? source->currentToken : std::string();
}

int FakeDriveService::refreshCount(const std::string& driveID) const
{
    std::lock_guard lock(m_mutex);
    const Drive* source = drive(driveID);
    return source ? source->refreshes : 0;
}

void FakeDriveService::setQuotaFull(const std::string& driveID, bool full)
{
    std::lock_guard lock(m_mutex);
    if (Drive* target = drive(driveID))
        target->quotaFull = full;
}

void FakeDriveService::refuseNewFoldersNamed(const std::string& driveID, const std::string& name)
{
    std::lock_guard lock(m_mutex);
    if (Drive* target = drive(driveID))
        target->refusedFolderNames.insert(name);
}

// Clamped to at least 1, so every listing page can advance. For example, 0 becomes 1.
void FakeDriveService::setMaxPageSize(const std::string& driveID, int size)
{
    std::lock_guard lock(m_mutex);
    if (Drive* target = drive(driveID))
        target->maxPageSize = std::max(1, size);
}

// The pointer points into the std::map and stays valid while other drives are added.
FakeDriveService::Drive* FakeDriveService::drive(const std::string& driveID)
{
    const auto it = m_drives.find(driveID);
    return it == m_drives.end() ? nullptr : &it->second;
}

const FakeDriveService::Drive* FakeDriveService::drive(const std::string& driveID) const
{
    const auto it = m_drives.find(driveID);
    return it == m_drives.end() ? nullptr : &it->second;
}

// Group 1 of each pattern is the drive id; the item routes add group 2 for the item id.
void FakeDriveService::registerRoutes()
{
    const std::weak_ptr<FakeDriveService> weak = m_self;
    const std::string drives = m_prefix + "/drives/([^/]+)";

    // Runs `body` for a known drive whose bearer token is current; answers 401/404 otherwise.
    auto authorized = [weak](auto body) {
        // The wrapper keeps the lock for the whole body, so a route's steps never interleave with
        // the test-side setters or with other requests.
        return [weak, body](const httplib::Request& req, httplib::Response& res) {
            // The handler locks the service on each call, so a handler still registered after the
            // service is destroyed answers 503 instead of touching freed state.
            auto self = weak.lock();
            if (!self) {
                replyError(res, 503, "gone");
                return;
            }
            std::lock_guard lock(self->m_mutex);
            Drive* target = self->drive(req.matches[1].str());
            if (!target) {
                replyError(res, 404, "No such drive.");
                return;
            }
            const auto token = target->tokens.find(bearer(req));
            // A token counts as expired at the very instant of its expiry, not only after it.
            if (token == target->tokens.end() || token->second <= std::chrono::system_clock::now()) {
                replyError(res, 401, "The access token is invalid or has expired.");
                return;
            }
            body(*self, *target, req, res);
        };
    };

    // An item the routes may act on: any but the root.
    auto itemOf = [](Drive& drive, const std::string& id) -> const FileTree::Node* {
        return id == kRoot ? nullptr : drive.tree->node(id);
    };
    // An empty id means the root, so a body without "parent" targets the root. A file id gives
    // null, just as an unknown id does.
    auto folderOf = [](Drive& drive, const std::string& id) -> const FileTree::Node* {
        const FileTree::Node* node = drive.tree->node(id.empty() ? kRoot : id);
        return node && node->isFolder ? node : nullptr;
    };

    m_cloud.route("GET", drives + "/list",
                  authorized([folderOf](FakeDriveService&, Drive& drive, const httplib::Request& req,
                                        httplib::Response& res) {
                      const FileTree::Node* folder =
                          folderOf(drive, req.has_param("folder") ? req.get_param_value("folder") : kRoot);
                      if (!folder) {
                          replyError(res, 404, "No such folder.");
                          return;
                      }
                      // atoi turns non-numeric text into 0. Zero, a negative value or anything
                      // above the drive's largest page becomes that largest page: limit=1000 with
                      // the default 500 gives 500.
                      int limit = req.has_param("limit") ? std::atoi(req.get_param_value("limit").c_str()) : 0;
                      if (limit <= 0 || limit > drive.maxPageSize)
                          limit = drive.maxPageSize;
                      size_t offset = 0;
                      const std::string cursor = req.has_param("cursor") ? req.get_param_value("cursor") : "";
                      if (!cursor.empty()) {
                          // A cursor is "c" followed by an offset into the folder's children.
                          // strtoull reads non-digits after the "c" as 0.
                          if (cursor[0] != 'c') {
                              replyError(res, 400, "Bad cursor.");
                              return;
                          }
                          offset = size_t(std::strtoull(cursor.c_str() + 1, nullptr, 10));
                      }
                      // Children come in creation order. The offsets therefore shift if entries
                      // are added or removed between pages.
                      const std::vector<const FileTree::Node*> all = drive.tree->children(folder->id);
                      QJsonArray page;
                      size_t index = offset;
                      for (; index < all.size() && page.size() < limit; ++index)
                          page.append(entryJson(*all[index]));
                      QJsonObject body{{"entries", page}};
                      // Example: 7 children with limit 3 give pages that end with cursor c3, then
                      // c6, then one entry with no cursor. An offset past the end gives an empty
                      // last page.
                      if (index < all.size())
                          body.insert("cursor", QString::fromStdString("c" + std::to_string(index)));
                      reply(res, 200, body);
                  }));

    // The checks run in this order: a missing name or parent gives 400, a refused name gives 403,
    // a full quota gives an in-band error, and a clash gives 409 unless autorename is set.
    m_cloud.route(
        "POST", drives + "/folders",
        authorized([folderOf](FakeDriveService&, Drive& drive, const httplib::Request& req, httplib::Response& res) {
            const QJsonObject body = bodyJson(req);
            const std::string name = body.value("name").toString().toStdString();
            const FileTree::Node* parent = folderOf(drive, body.value("parent").toString().toStdString());
            if (name.empty() || !parent) {
                replyError(res, 400, "A name and an existing parent folder are needed.");
                return;
            }
            if (drive.refusedFolderNames.count(name)) {
                replyError(res, 403, "You may not create a folder here.");
                return;
            }
            if (drive.quotaFull) {
                // The status stays 200; the failure is only in the body.
                reply(res, 200, {{"result", 2008}, {"error", "Disk quota exceeded."}});
                return;
            }
            std::string finalName = name;
            // Names compare exactly here, because addDrive turned caseInsensitive off.
            if (drive.tree->nameTaken(parent->id, name)) {
                if (!body.value("autorename").toBool()) {
                    replyError(res, 409, "An item with this name already exists.");
                    return;
                }
                // A folder's number goes at the end, so "Docs" becomes "Docs (1)", then "Docs
                // (2)".
                finalName = drive.tree->freeName(parent->id, name, true);
            }
            reply(res, 200, entryJson(drive.tree->addFolder(parent->id, finalName)));
        }));

    m_cloud.route("DELETE", drives + "/items/([^/]+)",
                  authorized([itemOf](FakeDriveService&, Drive& drive, const httplib::Request& req,
                                      httplib::Response& res) {
                      // itemOf refuses the root, so deleting "0" answers 404.
                      const FileTree::Node* item = itemOf(drive, req.matches[2].str());
                      if (!item) {
                          replyError(res, 404, "No such item.");
                          return;
                      }
                      // Removes the whole subtree under a folder.
                      drive.tree->remove(item->id);
                      reply(res, 200, {});
                  }));

    m_cloud.route("POST", drives + "/items/([^/]+)/rename",
                  authorized([itemOf](FakeDriveService&, Drive& drive, const httplib::Request& req,
                                      httplib::Response& res) {
                      // A missing item is reported as 404 before the name is checked.
                      const FileTree::Node* item = itemOf(drive, req.matches[2].str());
                      const std::string name = bodyJson(req).value("name").toString().toStdString();
                      if (!item) {
                          replyError(res, 404, "No such item.");
                          return;
                      }
                      // The item itself is left out of the clash test, so renaming to its current
                      // name succeeds. An empty name is answered 409.
                      if (name.empty() || drive.tree->nameTaken(item->parent, name, item->id)) {
                          replyError(res, 409, "An item with this name already exists.");
                          return;
                      }
                      drive.tree->move(item->id, item->parent, name);
                      // The node is read after the move, so the reply carries the new name.
                      reply(res, 200, entryJson(*item));
                  }));

    m_cloud.route(
        "POST", drives + "/items/([^/]+)/copy",
        authorized([itemOf, folderOf](FakeDriveService&, Drive& drive, const httplib::Request& req,
                                      httplib::Response& res) {
            const FileTree::Node* item = itemOf(drive, req.matches[2].str());
            const FileTree::Node* parent = folderOf(drive, bodyJson(req).value("parent").toString().toStdString());
            if (!item || !parent) {
                replyError(res, 404, "No such item or folder.");
                return;
            }
            if (drive.quotaFull) {
                reply(res, 200, {{"result", 2008}, {"error", "Disk quota exceeded."}});
                return;
            }
            // The check refuses a copy into the folder itself and into any folder below it, since
            // isInside also matches the id itself.
            if (item->isFolder && drive.tree->isInside(parent->id, item->id)) {
                replyError(res, 400, "A folder cannot be copied into itself.");
                return;
            }
            // A copy into the same folder gets a free name. The drive's AtEnd style puts the
            // number after the extension for files as well: "a.txt" becomes "a.txt (1)".
            const std::string name = drive.tree->freeName(parent->id, item->name, item->isFolder);
            reply(res, 200, entryJson(drive.tree->copy(item->id, parent->id, name, {})));
        }));

    m_cloud.route("POST", drives + "/items/([^/]+)/move",
                  authorized([itemOf, folderOf](FakeDriveService&, Drive& drive, const httplib::Request& req,
                                                httplib::Response& res) {
                      const FileTree::Node* item = itemOf(drive, req.matches[2].str());
                      const FileTree::Node* parent =
                          folderOf(drive, bodyJson(req).value("parent").toString().toStdString());
                      if (!item || !parent) {
                          replyError(res, 404, "No such item or folder.");
                          return;
                      }
                      // The same ancestry test as in copy applies, so a folder cannot go under
                      // itself.
                      if (item->isFolder && drive.tree->isInside(parent->id, item->id)) {
                          replyError(res, 400, "A folder cannot be moved into itself.");
                          return;
                      }
                      // The item is left out of the clash test, so a move into its current folder
                      // succeeds and changes nothing.
                      if (drive.tree->nameTaken(parent->id, item->name, item->id)) {
                          replyError(res, 409, "An item with this name already exists.");
                          return;
                      }
                      drive.tree->move(item->id, parent->id, item->name);
                      reply(res, 200, entryJson(*item));
                  }));

    // This route is not wrapped in authorized. It accepts the account token, and an empty account
    // token refuses every caller.
    m_cloud.route("GET", m_prefix + "/account/drive/([^/]+)/refresh",
                  [weak](const httplib::Request& req, httplib::Response& res) {
                      auto self = weak.lock();
                      if (!self) {
                          replyError(res, 503, "gone");
                          return;
                      }
                      std::lock_guard lock(self->m_mutex);
                      const std::string driveID = req.matches[1].str();
                      Drive* target = self->drive(driveID);
                      if (!target) {
                          replyError(res, 404, "No such drive.");
                          return;
                      }
                      if (target->accountToken.empty() || bearer(req) != target->accountToken) {
                          replyError(res, 401, "The sign-in token was refused.");
                          return;
                      }
                      ++target->refreshes;
                      // The counter names each token. Drive "d1" gets "token-d1-1", then
                      // "token-d1-2". Older tokens stay valid until their own expiry.
                      const std::string token = "token-" + driveID + "-" + std::to_string(target->refreshes);
                      const auto expiry = std::chrono::system_clock::now() + target->tokenLifetime;
                      target->tokens[token] = expiry;
                      target->currentToken = token;
                      // system_clock counts from the Unix epoch, so this is Unix seconds.
                      const qint64 seconds =
                          std::chrono::duration_cast<std::chrono::seconds>(expiry.time_since_epoch()).count();
                      reply(res, 200,
                            {{"id", QString::fromStdString(driveID)},
                             {"token", QString::fromStdString(token)},
                             {"expires_timestamp", seconds}});
                  });
}

} // namespace fakedrive
