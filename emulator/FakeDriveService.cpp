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

using fakecloud::emulatorjson::reply;

constexpr const char* kRoot = "0";

QJsonObject entryJson(const FakeEntry& entry)
{
    return {{"id", QString::fromStdString(entry.id)},
            {"name", QString::fromStdString(entry.name)},
            {"parent", QString::fromStdString(entry.parent)},
            {"isFolder", entry.isFolder},
            {"size", qint64(entry.size)}};
}

void replyError(httplib::Response& res, int status, const QString& message)
{
    reply(res, status, {{"error", QJsonObject{{"message", message}}}});
}

QJsonObject bodyJson(const httplib::Request& req)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
}

std::string bearer(const httplib::Request& req)
{
    const std::string header = req.get_header_value("Authorization");
    const std::string scheme = "Bearer ";
    return header.rfind(scheme, 0) == 0 ? header.substr(scheme.size()) : std::string();
}

} // namespace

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

std::string FakeDriveService::baseUrl() const
{
    return m_cloud.baseUrl() + m_prefix;
}

void FakeDriveService::addDrive(const std::string& driveID, const std::string& accessToken,
                                const std::string& accountToken, std::chrono::seconds tokenLifetime)
{
    std::lock_guard lock(m_mutex);
    Drive& drive = m_drives[driveID];
    drive.accountToken = accountToken;
    drive.tokenLifetime = tokenLifetime;
    drive.tokens[accessToken] = std::chrono::system_clock::now() + tokenLifetime;
    drive.currentToken = accessToken;
}

std::string FakeDriveService::addFolder(const std::string& driveID, const std::string& parentID,
                                        const std::string& name)
{
    std::lock_guard lock(m_mutex);
    Drive* target = drive(driveID);
    if (!target)
        return {};
    FakeEntry entry{newID(), name, parentID, true, 0};
    target->entries.push_back(entry);
    return entry.id;
}

std::string FakeDriveService::addFile(const std::string& driveID, const std::string& parentID,
                                      const std::string& name, int64_t size)
{
    std::lock_guard lock(m_mutex);
    Drive* target = drive(driveID);
    if (!target)
        return {};
    FakeEntry entry{newID(), name, parentID, false, size};
    target->entries.push_back(entry);
    return entry.id;
}

std::vector<FakeEntry> FakeDriveService::children(const std::string& driveID, const std::string& parentID) const
{
    std::lock_guard lock(m_mutex);
    std::vector<FakeEntry> result;
    if (const Drive* source = drive(driveID)) {
        for (const auto& entry : source->entries) {
            if (entry.parent == parentID)
                result.push_back(entry);
        }
    }
    return result;
}

std::optional<FakeEntry> FakeDriveService::entry(const std::string& driveID, const std::string& id) const
{
    std::lock_guard lock(m_mutex);
    if (const Drive* source = drive(driveID)) {
        for (const auto& entry : source->entries) {
            if (entry.id == id)
                return entry;
        }
    }
    return std::nullopt;
}

size_t FakeDriveService::entryCount(const std::string& driveID) const
{
    std::lock_guard lock(m_mutex);
    const Drive* source = drive(driveID);
    return source ? source->entries.size() : 0;
}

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

void FakeDriveService::setMaxPageSize(const std::string& driveID, int size)
{
    std::lock_guard lock(m_mutex);
    if (Drive* target = drive(driveID))
        target->maxPageSize = std::max(1, size);
}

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

std::string FakeDriveService::newID()
{
    return "id" + std::to_string(m_nextID++);
}

FakeEntry* FakeDriveService::find(Drive& drive, const std::string& id)
{
    const auto it = std::find_if(drive.entries.begin(), drive.entries.end(),
                                 [&](const FakeEntry& entry) { return entry.id == id; });
    return it == drive.entries.end() ? nullptr : &*it;
}

bool FakeDriveService::isFolderID(const Drive& drive, const std::string& id)
{
    if (id == kRoot)
        return true;
    return std::any_of(drive.entries.begin(), drive.entries.end(),
                       [&](const FakeEntry& entry) { return entry.id == id && entry.isFolder; });
}

bool FakeDriveService::nameTaken(const Drive& drive, const std::string& parent, const std::string& name,
                                 const std::string& exceptID)
{
    return std::any_of(drive.entries.begin(), drive.entries.end(), [&](const FakeEntry& entry) {
        return entry.parent == parent && entry.name == name && entry.id != exceptID;
    });
}

std::string FakeDriveService::freeName(const Drive& drive, const std::string& parent, const std::string& name)
{
    if (!nameTaken(drive, parent, name))
        return name;
    for (int n = 1;; ++n) {
        const std::string candidate = name + " (" + std::to_string(n) + ")";
        if (!nameTaken(drive, parent, candidate))
            return candidate;
    }
}

bool FakeDriveService::isInside(const Drive& drive, const std::string& id, const std::string& ancestor)
{
    std::string current = id;
    while (!current.empty() && current != kRoot) {
        if (current == ancestor)
            return true;
        const auto it = std::find_if(drive.entries.begin(), drive.entries.end(),
                                     [&](const FakeEntry& entry) { return entry.id == current; });
        if (it == drive.entries.end())
            return false;
        current = it->parent;
    }
    return ancestor == kRoot;
}

std::string FakeDriveService::copyTree(Drive& drive, const FakeEntry& source, const std::string& parent,
                                       const std::string& name)
{
    FakeEntry copy{newID(), name, parent, source.isFolder, source.size};
    drive.entries.push_back(copy);
    if (source.isFolder) {
        std::vector<FakeEntry> inner;
        for (const auto& entry : drive.entries) {
            if (entry.parent == source.id)
                inner.push_back(entry);
        }
        for (const auto& child : inner)
            copyTree(drive, child, copy.id, child.name);
    }
    return copy.id;
}

void FakeDriveService::registerRoutes()
{
    const std::weak_ptr<FakeDriveService> weak = m_self;
    const std::string drives = m_prefix + "/drives/([^/]+)";

    // Runs `body` for a known drive whose bearer token is current; answers 401/404 otherwise.
    auto authorized = [weak](auto body) {
        return [weak, body](const httplib::Request& req, httplib::Response& res) {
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
            if (token == target->tokens.end() || token->second <= std::chrono::system_clock::now()) {
                replyError(res, 401, "The access token is invalid or has expired.");
                return;
            }
            body(*self, *target, req, res);
        };
    };

    m_cloud.route("GET", drives + "/list",
                  authorized([](FakeDriveService&, Drive& drive, const httplib::Request& req, httplib::Response& res) {
                      const std::string folder = req.has_param("folder") ? req.get_param_value("folder") : kRoot;
                      if (!isFolderID(drive, folder)) {
                          replyError(res, 404, "No such folder.");
                          return;
                      }
                      int limit = req.has_param("limit") ? std::atoi(req.get_param_value("limit").c_str()) : 0;
                      if (limit <= 0 || limit > drive.maxPageSize)
                          limit = drive.maxPageSize;
                      size_t offset = 0;
                      const std::string cursor = req.has_param("cursor") ? req.get_param_value("cursor") : "";
                      if (!cursor.empty()) {
                          if (cursor[0] != 'c') {
                              replyError(res, 400, "Bad cursor.");
                              return;
                          }
                          offset = size_t(std::strtoull(cursor.c_str() + 1, nullptr, 10));
                      }
                      std::vector<const FakeEntry*> all;
                      for (const auto& entry : drive.entries) {
                          if (entry.parent == folder)
                              all.push_back(&entry);
                      }
                      QJsonArray page;
                      size_t index = offset;
                      for (; index < all.size() && page.size() < limit; ++index)
                          page.append(entryJson(*all[index]));
                      QJsonObject body{{"entries", page}};
                      if (index < all.size())
                          body.insert("cursor", QString::fromStdString("c" + std::to_string(index)));
                      reply(res, 200, body);
                  }));

    m_cloud.route(
        "POST", drives + "/folders",
        authorized([](FakeDriveService& self, Drive& drive, const httplib::Request& req, httplib::Response& res) {
            const QJsonObject body = bodyJson(req);
            const std::string name = body.value("name").toString().toStdString();
            std::string parent = body.value("parent").toString().toStdString();
            if (parent.empty())
                parent = kRoot;
            if (name.empty() || !isFolderID(drive, parent)) {
                replyError(res, 400, "A name and an existing parent folder are needed.");
                return;
            }
            if (drive.quotaFull) {
                reply(res, 200, {{"result", 2008}, {"error", "Disk quota exceeded."}});
                return;
            }
            std::string finalName = name;
            if (nameTaken(drive, parent, name)) {
                if (!body.value("autorename").toBool()) {
                    replyError(res, 409, "An item with this name already exists.");
                    return;
                }
                finalName = freeName(drive, parent, name);
            }
            FakeEntry entry{self.newID(), finalName, parent, true, 0};
            drive.entries.push_back(entry);
            reply(res, 200, entryJson(entry));
        }));

    m_cloud.route("DELETE", drives + "/items/([^/]+)",
                  authorized([](FakeDriveService&, Drive& drive, const httplib::Request& req, httplib::Response& res) {
                      const std::string id = req.matches[2].str();
                      if (!find(drive, id)) {
                          replyError(res, 404, "No such item.");
                          return;
                      }
                      std::vector<std::string> doomed;
                      for (const auto& entry : drive.entries) {
                          if (isInside(drive, entry.id, id))
                              doomed.push_back(entry.id);
                      }
                      std::erase_if(drive.entries, [&](const FakeEntry& entry) {
                          return std::find(doomed.begin(), doomed.end(), entry.id) != doomed.end();
                      });
                      reply(res, 200, {});
                  }));

    m_cloud.route("POST", drives + "/items/([^/]+)/rename",
                  authorized([](FakeDriveService&, Drive& drive, const httplib::Request& req, httplib::Response& res) {
                      FakeEntry* item = find(drive, req.matches[2].str());
                      const std::string name = bodyJson(req).value("name").toString().toStdString();
                      if (!item) {
                          replyError(res, 404, "No such item.");
                          return;
                      }
                      if (name.empty() || nameTaken(drive, item->parent, name, item->id)) {
                          replyError(res, 409, "An item with this name already exists.");
                          return;
                      }
                      item->name = name;
                      reply(res, 200, entryJson(*item));
                  }));

    m_cloud.route(
        "POST", drives + "/items/([^/]+)/copy",
        authorized([](FakeDriveService& self, Drive& drive, const httplib::Request& req, httplib::Response& res) {
            const FakeEntry* item = find(drive, req.matches[2].str());
            std::string parent = bodyJson(req).value("parent").toString().toStdString();
            if (parent.empty())
                parent = kRoot;
            if (!item || !isFolderID(drive, parent)) {
                replyError(res, 404, "No such item or folder.");
                return;
            }
            if (drive.quotaFull) {
                reply(res, 200, {{"result", 2008}, {"error", "Disk quota exceeded."}});
                return;
            }
            if (item->isFolder && isInside(drive, parent, item->id)) {
                replyError(res, 400, "A folder cannot be copied into itself.");
                return;
            }
            const FakeEntry source = *item;
            const std::string id = self.copyTree(drive, source, parent, freeName(drive, parent, source.name));
            reply(res, 200, entryJson(*find(drive, id)));
        }));

    m_cloud.route("POST", drives + "/items/([^/]+)/move",
                  authorized([](FakeDriveService&, Drive& drive, const httplib::Request& req, httplib::Response& res) {
                      FakeEntry* item = find(drive, req.matches[2].str());
                      std::string parent = bodyJson(req).value("parent").toString().toStdString();
                      if (parent.empty())
                          parent = kRoot;
                      if (!item || !isFolderID(drive, parent)) {
                          replyError(res, 404, "No such item or folder.");
                          return;
                      }
                      if (item->isFolder && isInside(drive, parent, item->id)) {
                          replyError(res, 400, "A folder cannot be moved into itself.");
                          return;
                      }
                      if (nameTaken(drive, parent, item->name, item->id)) {
                          replyError(res, 409, "An item with this name already exists.");
                          return;
                      }
                      item->parent = parent;
                      reply(res, 200, entryJson(*item));
                  }));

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
                      const std::string token = "token-" + driveID + "-" + std::to_string(target->refreshes);
                      const auto expiry = std::chrono::system_clock::now() + target->tokenLifetime;
                      target->tokens[token] = expiry;
                      target->currentToken = token;
                      const qint64 seconds =
                          std::chrono::duration_cast<std::chrono::seconds>(expiry.time_since_epoch()).count();
                      reply(res, 200,
                            {{"id", QString::fromStdString(driveID)},
                             {"token", QString::fromStdString(token)},
                             {"expires_timestamp", seconds}});
                  });
}

} // namespace fakedrive
