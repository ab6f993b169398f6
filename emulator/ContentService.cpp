/*
 * Emulates an account server's content lists for each user: browsing history, favourites, share
 * links, e-mailed shares and shares starred from other users. Each route is registered on the
 * FakeCloud under the API prefix. A request's path is logged, its bearer token is resolved to an
 * e-mail through the AccountServer, its decoded path segments are counted, and the handler then
 * runs with the mutex held. Entries are JSON objects kept per e-mail and kind, in list order, with
 * server ids numbered upward from 5001 unless a caller supplies one. The public methods let tests
 * seed, read and clear those lists and inspect the e-mails and raw paths recorded.
 */
#include "emulator/ContentService.h"

#include "emulator/EmulatorJson.h"

#include <httplib.h>

#include <QJsonArray>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>

namespace fakecloud {

using namespace emulatorjson;

namespace {

// Current UTC time, with the microseconds always written as ".000000Z"; gmtime_r is the POSIX
// thread-safe form, and 40 bytes leave room for the 27 characters a four-digit year produces.
std::string timestampNow()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000000Z", &tm);
    return text;
}

// An entry's id as text, whether the server made it (a number) or a test gave it.
std::string idText(const QJsonObject& entry)
{
    // A numeric id of 5001 and a string id "5001" give the same text, so lookups by path segment
    // find both; a missing or non-numeric id reads as "0", because toInteger falls back to 0.
    const QJsonValue id = entry.value("id");
    return id.isString() ? id.toString().toStdString() : std::to_string(id.toInteger());
}

// Same format as timestampNow, shifted `seconds` into the future.
std::string timestampAfter(std::time_t seconds)
{
    const std::time_t t = std::time(nullptr) + seconds;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000000Z", &tm);
    return text;
}

// A link's validity as the client names it: the moment it ends ("max": never), or
// nothing for a text the server does not know.
std::optional<QJsonValue> expiryMoment(const QString& select)
{
    // "1 month" counts as 30 days. "max" gives an engaged optional that holds a JSON null, which
    // callers store as "no expiry"; only unknown texts give nullopt.
    constexpr std::time_t day = 24 * 3600;
    if (select == QLatin1String("max"))
        return QJsonValue();
    if (select == QLatin1String("24 hours"))
        return QJsonValue(q(timestampAfter(day)));
    if (select == QLatin1String("3 days"))
        return QJsonValue(q(timestampAfter(3 * day)));
    if (select == QLatin1String("7 days"))
        return QJsonValue(q(timestampAfter(7 * day)));
    if (select == QLatin1String("1 month"))
        return QJsonValue(q(timestampAfter(30 * day)));
    return std::nullopt;
}

// "a/b/c.txt" gives "c.txt", a path without a slash is returned whole, and a trailing slash gives
// an empty name.
std::string lastComponent(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "c.tar.gz" gives "gz"; a name with no dot, or only a leading one such as ".bashrc", gives an
// empty extension.
std::string extensionOf(const std::string& name)
{
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
}

} // namespace

// Owned by ContentService through a shared_ptr. Route lambdas hold only weak_ptrs, so they never
// keep it alive.
struct ContentService::Impl {
    FakeCloud* cloud = nullptr;
    AccountServer* account = nullptr;
    // Guards content, emails, rawPaths, nextId and itemLookup; route handlers run with it held.
    mutable std::mutex mutex;
    // Lists are created on first touch by operator[], so reading an unknown user or kind yields an
    // empty list.
    std::map<std::string, std::map<std::string, std::vector<QJsonObject>>> content;  // email -> kind -> entries
    std::vector<EmailShare> emails;
    std::vector<std::string> rawPaths;
    // Pre-incremented before use, so the first server-made id is 5001.
    int64_t nextId = 5000;
    ItemLookup itemLookup;

    using Segments = std::vector<std::string>;
    using Handler = std::function<void(Impl&, const std::string& email, const Segments& segments,
                                       const httplib::Request&, httplib::Response&)>;

    // The path below the API prefix, split at the slashes the client sent, each piece decoded.
    static Segments segmentsOf(const httplib::Request& req)
    {
        // The query is cut off first. A target outside the API prefix becomes empty and yields one
        // empty segment. Splitting happens before percent-decoding, so an encoded "%2F" stays
        // inside its segment. Because the loop runs while start <= size, a trailing slash adds an
        // empty last segment: "history/" gives {"history", ""}.
        std::string raw = req.target.substr(0, req.target.find('?'));
        const std::string prefix = std::string(AccountServer::kApiPrefix) + "/";
        raw = raw.rfind(prefix, 0) == 0 ? raw.substr(prefix.size()) : std::string();
        Segments segments;
        size_t start = 0;
        while (start <= raw.size()) {
            const size_t slash = raw.find('/', start);
            const std::string piece = raw.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            segments.push_back(QUrl::fromPercentEncoding(QByteArray::fromStdString(piece)).toStdString());
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
        return segments;
    }

    // On a missing "Bearer " header or an unknown token, the 401 is already written and the
    // returned e-mail is empty; callers must stop there.
    std::string authorize(const httplib::Request& req, httplib::Response& res) const
    {
        const std::string header = req.get_header_value("Authorization");
        const std::string prefix = "Bearer ";
        const std::string token = header.rfind(prefix, 0) == 0 ? header.substr(prefix.size()) : std::string();
        const std::string email = token.empty() ? std::string() : account->userOfToken(token);
        if (email.empty())
            reply(res, 401, QJsonObject{{"message", "Unauthenticated."}});
        return email;
    }

    // Linear scan of the user's linked drives by id.
    std::optional<AccountServer::LinkedDrive> driveOf(const std::string& email, const std::string& driveId) const
    {
        for (const auto& drive : account->linkedDrives(email)) {
            if (drive.id == driveId)
                return drive;
        }
        return std::nullopt;
    }

    // Name and path come from the item lookup only when the drive is linked and a lookup is set.
    // Otherwise the name is the last component of pathId and the path is pathId itself. size_byte
    // is filled only for files with known facts. The entry carries no id; addLocked assigns one.
    QJsonObject record(const std::string& email, const std::string& driveId, const std::string& pathId,
                       bool isFolder) const
    {
        const std::string now = timestampNow();
        // The server reads the item in its cloud: an id is never taken for a name.
        const auto drive = driveOf(email, driveId);
        const std::optional<ProviderEmulator::ItemFacts> facts =
            drive && itemLookup ? itemLookup(drive->service, pathId) : std::nullopt;
        const std::string name = facts ? facts->name : lastComponent(pathId);
        const std::string path = facts && !facts->path.empty() ? facts->path : pathId;
        QJsonObject entry{
            {"created_at", q(now)},
            {"updated_at", q(now)},
            {"drive_id", q(driveId)},
            {"is_folder", isFolder},
            {"path", q(path)},
            {"path_id", q(pathId)},
            {"name", q(name)},
            {"size_byte", facts && !isFolder ? QJsonValue(qint64(facts->size)) : QJsonValue()},
            {"user_id", q(email)},
            {"active", true},
            {"deleted_at", QJsonValue()},
            {"thumb", QJsonValue()},
        };
        if (!isFolder)
            entry.insert("file_extension", q(extensionOf(name)));
        if (drive)
            entry.insert("drive", QJsonObject{{"service", q(drive->service)}, {"name", q(drive->name)}});
        return entry;
    }

    // The entry a POST body makes for the drive in the path; none, with the refusal
    // written, for a body without "path_id" or a drive the user has not linked.
    std::optional<QJsonObject> posted(const std::string& email, const std::string& driveId, const QJsonObject& body,
                                      httplib::Response& res) const
    {
        // path_id is checked before the drive, so a body lacking it gets 422 even for an unlinked
        // drive.
        const std::string pathId = body.value("path_id").toString().toStdString();
        if (pathId.empty()) {
            fieldError(res, 422, "path_id", "The path id field is required.");
            return std::nullopt;
        }
        if (!driveOf(email, driveId)) {
            fieldError(res, 404, "drive", "No query results for the drive.");
            return std::nullopt;
        }
        // A body without "is_folder" makes a file entry.
        QJsonObject entry = record(email, driveId, pathId, body.value("is_folder").toBool());
        if (body.contains("album_id"))
            entry.insert("album_id", body.value("album_id"));
        return entry;
    }

    // A caller-given id, string or number, is kept and does not advance nextId. Routes insert at
    // the front so lists read newest first; addEntry appends.
    std::string addLocked(const std::string& email, const std::string& kind, QJsonObject entry, bool atFront)
    {
        if (!entry.contains("id"))
            entry.insert("id", qint64(++nextId));
        const std::string id = idText(entry);
        auto& list = content[email][kind];
        list.insert(atFront ? list.begin() : list.end(), entry);
        return id;
    }

    // The history holds an item once: a new visit takes the earlier entry's place at
    // the front, keeping its id and first visit.
    void takeEarlierVisitLocked(const std::string& email, QJsonObject& entry)
    {
        // All three of drive_id, path_id and album_id must match, so the same file reached through
        // different albums keeps separate entries. Only the first match is erased, and the caller
        // then inserts the merged entry at the front.
        auto& entries = content[email][kHistory];
        const auto earlier = std::find_if(entries.begin(), entries.end(), [&](const QJsonObject& held) {
            return held.value("drive_id") == entry.value("drive_id") && held.value("path_id") == entry.value("path_id")
                   && held.value("album_id") == entry.value("album_id");
        });
        if (earlier == entries.end())
            return;
        entry.insert("id", earlier->value("id"));
        entry.insert("created_at", earlier->value("created_at"));
        entries.erase(earlier);
    }

    // The returned pointer points into the vector and stays valid only until that list is changed.
    QJsonObject* findLocked(const std::string& email, const std::string& kind, const std::string& id)
    {
        for (QJsonObject& entry : content[email][kind]) {
            if (idText(entry) == id)
                return &entry;
        }
        return nullptr;
    }

    // A share link of any user (starring works on the links of others).
    const QJsonObject* findShareLocked(const std::string& id) const
    {
        // Searches the share lists of every user, in e-mail order, and returns the first entry
        // whose id text matches.
        for (const auto& [email, kinds] : content) {
            const auto it = kinds.find(kShare);
            if (it == kinds.end())
                continue;
            for (const QJsonObject& entry : it->second) {
                if (idText(entry) == id)
                    return &entry;
            }
        }
        return nullptr;
    }

    // A missing or non-positive limit or page becomes 1. Example: limit=2, page=3 over 5 entries
    // starts at index 4 and returns one entry. A page past the end returns an empty data array.
    // total is always the full count.
    void list(const std::string& email, const std::string& kind, const httplib::Request& req, httplib::Response& res)
    {
        const auto& entries = content[email][kind];
        const int limit = std::max(1, std::atoi(req.get_param_value("limit").c_str()));
        const int page = std::max(1, std::atoi(req.get_param_value("page").c_str()));
        QJsonArray data;
        for (size_t i = size_t(page - 1) * size_t(limit); i < entries.size() && data.size() < limit; ++i)
            data.append(entries[i]);
        reply(res, 200,
              QJsonObject{{"data", data},
                          {"current_page", page},
                          {"per_page", limit},
                          {"total", qint64(entries.size())}});
    }

    // The reply echoes the removed id in its stored JSON type, number or string.
    void remove(const std::string& email, const std::string& kind, const std::string& id, httplib::Response& res)
    {
        auto& entries = content[email][kind];
        const auto it = std::find_if(entries.begin(), entries.end(),
                                     [&](const QJsonObject& entry) { return idText(entry) == id; });
        if (it == entries.end())
            return fieldError(res, 404, "id", "No query results.");
        const QJsonValue removed = it->value("id");
        entries.erase(it);
        reply(res, 200, QJsonObject{{"id", removed}});
    }

    // pathPattern is appended to the API prefix as the route pattern (".+" matches one id). Once
    // the Impl is gone, the route answers 503. The path is logged before authorization, so
    // rejected requests are recorded too. Authorization comes before the segment count, so a bad
    // token gets 401 even on a malformed path. The mutex is released after logging and taken again
    // for the handler, so handlers must use the Locked helpers and not the public methods, which
    // lock the same non-recursive mutex.
    void on(const std::string& method, const std::string& pathPattern, size_t segmentCount,
            const std::shared_ptr<Impl>& self, Handler handler)
    {
        const std::weak_ptr<Impl> weak = self;
        cloud->route(method, std::string(AccountServer::kApiPrefix) + pathPattern,
                     [weak, segmentCount, handler](const httplib::Request& req, httplib::Response& res) {
                         auto impl = weak.lock();
                         if (!impl) {
                             res.status = 503;
                             return;
                         }
                         const Segments segments = segmentsOf(req);
                         {
                             std::lock_guard lock(impl->mutex);
                             impl->rawPaths.push_back(req.target.substr(0, req.target.find('?')));
                         }
                         const std::string email = impl->authorize(req, res);
                         if (email.empty())
                             return;
                         if (segments.size() != segmentCount)
                             return fieldError(res, 404, "path", "Not found.");
                         std::lock_guard lock(impl->mutex);
                         handler(*impl, email, segments, req, res);
                     });
    }

    void registerRoutes(const std::shared_ptr<Impl>& self);
};

void ContentService::Impl::registerRoutes(const std::shared_ptr<Impl>& self)
{
    // History and favourites.
    for (const std::string kind : {kHistory, kFavorite}) {
        // History and favourites share identical GET, POST and DELETE shapes. For POST, the second
        // segment is the drive id; for DELETE, it is the entry id.
        on("GET", "/" + kind, 1, self,
           [kind](Impl& impl, const std::string& email, const Segments&, const httplib::Request& req,
                  httplib::Response& res) { impl.list(email, kind, req, res); });
        on("POST", "/" + kind + "/.+", 2, self,
           [kind](Impl& impl, const std::string& email, const Segments& segments, const httplib::Request& req,
                  httplib::Response& res) {
               std::optional<QJsonObject> entry = impl.posted(email, segments[1], jsonBody(req), res);
               if (!entry)
                   return;
               if (kind == kHistory)
                   impl.takeEarlierVisitLocked(email, *entry);
               impl.addLocked(email, kind, *entry, true);
               // The front of the list is the entry just inserted, now carrying its id.
               reply(res, 200, impl.content[email][kind].front());
           });
        on("DELETE", "/" + kind + "/.+", 2, self,
           [kind](Impl& impl, const std::string& email, const Segments& segments, const httplib::Request&,
                  httplib::Response& res) { impl.remove(email, kind, segments[1], res); });
    }
    on("GET", "/history/drive_list", 2, self,
       [](Impl& impl, const std::string& email, const Segments&, const httplib::Request&, httplib::Response& res) {
           // Distinct drive ids, in the order they first appear in the newest-first history.
           QJsonArray ids;
           for (const QJsonObject& entry : impl.content[email][kHistory]) {
               if (!ids.contains(entry.value("drive_id")))
                   ids.append(entry.value("drive_id"));
           }
           reply(res, 200, QJsonObject{{"data", ids}});
       });

    // Share links. The e-mail route is registered after the creation route so that it wins.
    on("GET", "/share_file/list", 2, self,
       [](Impl& impl, const std::string& email, const Segments&, const httplib::Request& req,
          httplib::Response& res) { impl.list(email, kShare, req, res); });
    on("POST", "/share_file/.+", 2, self,
       [](Impl& impl, const std::string& email, const Segments& segments, const httplib::Request& req,
          httplib::Response& res) {
           // expiry defaults to a JSON null (no expiry) when "expire_at" is absent. It is
           // validated before the drive check, so a bad expiry gets 422 even for an unlinked
           // drive.
           const QJsonObject body = jsonBody(req);
           std::optional<QJsonValue> expiry = QJsonValue();
           if (body.contains("expire_at")) {
               expiry = expiryMoment(body.value("expire_at").toString());
               if (!expiry)
                   return fieldError(res, 422, "expire_at", "The selected expire at is invalid.");
           }
           std::optional<QJsonObject> entry = impl.posted(email, segments[1], body, res);
           if (!entry)
               return;
           // A missing "public" makes the link private, which gets a random password; a missing
           // "max_download" stores 0.
           const bool isPublic = body.value("public").toBool();
           entry->insert("url", q(impl.cloud->advertisedBaseUrl() + "/s/" + randomHex(10)));
           entry->insert("public", isPublic);
           entry->insert("password", isPublic ? QJsonValue() : QJsonValue(q(randomHex(4))));
           entry->insert("max_download", body.value("max_download").toInt());
           entry->insert("download_number", 0);
           entry->insert("visit", 0);
           entry->insert("expire_at", *expiry);
           // expire_select keeps the client's own text, or null when none was sent.
           entry->insert("expire_select", body.contains("expire_at") ? body.value("expire_at") : QJsonValue());
           impl.addLocked(email, kShare, *entry, true);
           reply(res, 200, impl.content[email][kShare].front());
       });
    on("PATCH", "/share_file/.+", 2, self,
       [](Impl& impl, const std::string& email, const Segments& segments, const httplib::Request& req,
          httplib::Response& res) {
           QJsonObject* share = impl.findLocked(email, kShare, segments[1]);
           if (!share)
               return fieldError(res, 404, "id", "No query results.");
           // An unknown id gets 404 before the body is read.
           const QJsonObject body = jsonBody(req);
           // Without "expire_at" the link keeps its expiry.
           if (body.contains("expire_at")) {
               const QString select = body.value("expire_at").toString();
               const std::optional<QJsonValue> expiry = expiryMoment(select);
               if (!expiry)
                   return fieldError(res, 422, "expire_at", "The selected expire at is invalid.");
               share->insert("expire_at", *expiry);
               share->insert("expire_select", select);
           }
           // A body without "public" reads as false, so such a PATCH makes the link private. A
           // private link keeps its existing password unless it was public or had none.
           // "max_download" is overwritten on every PATCH, becoming 0 when absent.
           const bool wasPublic = share->value("public").toBool();
           const bool isPublic = body.value("public").toBool();
           share->insert("public", isPublic);
           // A link made private gets a password; a public one has none.
           if (!isPublic && (wasPublic || share->value("password").isNull()))
               share->insert("password", q(randomHex(4)));
           if (isPublic)
               share->insert("password", QJsonValue());
           share->insert("max_download", body.value("max_download").toInt());
           if (body.contains("album_id"))
               share->insert("album_id", body.value("album_id"));
           share->insert("updated_at", q(timestampNow()));
           reply(res, 200, *share);
       });
    on("DELETE", "/share_file/.+", 2, self,
       [](Impl& impl, const std::string& email, const Segments& segments, const httplib::Request&,
          httplib::Response& res) { impl.remove(email, kShare, segments[1], res); });
    // Three segments: "share_file", "email", and the id of one of the caller's own links.
    on("POST", "/share_file/email/.+", 3, self,
       [](Impl& impl, const std::string& email, const Segments& segments, const httplib::Request& req,
          httplib::Response& res) {
           if (!impl.findLocked(email, kShare, segments[2]))
               return fieldError(res, 404, "id", "No query results.");
           const QString text = jsonBody(req).value("email").toString();
           if (text.isEmpty())
               return fieldError(res, 422, "email", "The email field is required.");
           // Addresses are split at commas without trimming, so "a@x, b@y" gives "a@x" and " b@y",
           // and empty pieces count toward the limit.
           EmailShare sent{segments[2], {}};
           for (const QString& address : text.split(QLatin1Char(',')))
               sent.recipients.push_back(address.toStdString());
           if (sent.recipients.size() > kMaxEmailRecipients)
               return fieldError(res, 422, "email", "At most ten addresses.");
           impl.emails.push_back(sent);
           reply(res, 200, QJsonObject{{"message", "sent"}});
       });

    // Starred shares: links of others starred on this account.
    on("GET", "/share_favorite/list", 2, self,
       [](Impl& impl, const std::string& email, const Segments&, const httplib::Request& req,
          httplib::Response& res) { impl.list(email, kStarredShare, req, res); });
    on("POST", "/share_favorite/.+", 2, self,
       [](Impl& impl, const std::string& email, const Segments& segments, const httplib::Request&,
          httplib::Response& res) {
           // The star takes a snapshot of the link's fields, so later PATCHes to the share do not
           // show here. is_folder is turned into 1 or 0.
           const QJsonObject* share = impl.findShareLocked(segments[1]);
           if (!share)
               return fieldError(res, 404, "id", "No query results.");
           const std::string now = timestampNow();
           const QJsonObject link{
               {"id", share->value("id")},
               {"url", share->value("url")},
               {"name", share->value("name")},
               {"service", share->value("drive").toObject().value("service")},
               {"is_folder", share->value("is_folder").toBool() ? 1 : 0},
               {"visit", share->value("visit")},
               {"max_download", share->value("max_download")},
               {"expire_at", share->value("expire_at")},
           };
           // The outer entry has no id, so addLocked gives it a fresh number, while the nested
           // share_file keeps the link's id. Stars are appended, not put at the front.
           const QJsonObject entry{{"created_at", q(now)}, {"updated_at", q(now)}, {"share_file", link}};
           const std::string id = impl.addLocked(email, kStarredShare, entry, false);
           // The lookup runs after the insert, so the pointer is still valid when the reply is
           // built.
           reply(res, 200, *impl.findLocked(email, kStarredShare, id));
       });
    on("DELETE", "/share_favorite/.+", 2, self,
       [](Impl& impl, const std::string& email, const Segments& segments, const httplib::Request&,
          httplib::Response& res) { impl.remove(email, kStarredShare, segments[1], res); });
}

// ---------------------------------------------------------------------------

ContentService::ContentService(FakeCloud& cloud, AccountServer& account) : d(std::make_shared<Impl>())
{
    // The pointers must be set before registerRoutes, which hands the route lambdas a weak
    // reference to d.
    d->cloud = &cloud;
    d->account = &account;
    d->registerRoutes(d);
}

ContentService::~ContentService() = default;

void ContentService::setItemLookup(ItemLookup lookup)
{
    std::lock_guard lock(d->mutex);
    // Taken under the mutex because handlers call record, which reads the lookup, while holding
    // it.
    d->itemLookup = std::move(lookup);
}

std::string ContentService::addEntry(const std::string& email, const std::string& kind, QJsonObject entry)
{
    std::lock_guard lock(d->mutex);
    // Appends, unlike the routes; a supplied "id" is kept as given.
    return d->addLocked(email, kind, std::move(entry), false);
}

QJsonObject ContentService::makeRecord(const std::string& email, const std::string& driveId,
                                       const std::string& pathId, bool isFolder) const
{
    // Builds an entry with record without storing it or giving it an id.
    return d->record(email, driveId, pathId, isFolder);
}

std::vector<QJsonObject> ContentService::entries(const std::string& email, const std::string& kind) const
{
    // Returns a copy. Unlike the handlers, it uses find, so it never creates an empty list.
    std::lock_guard lock(d->mutex);
    const auto user = d->content.find(email);
    if (user == d->content.end())
        return {};
    const auto list = user->second.find(kind);
    return list == user->second.end() ? std::vector<QJsonObject>() : list->second;
}

void ContentService::clearEntries(const std::string& email, const std::string& kind)
{
    // Drops the whole list; ids assigned later still continue from nextId.
    std::lock_guard lock(d->mutex);
    if (const auto user = d->content.find(email); user != d->content.end())
        user->second.erase(kind);
}

std::vector<ContentService::FileChangeReport> ContentService::fileChangeReports() const
{
    // Forwarded to the AccountServer and not taken under this service's mutex.
    return d->account->fileChangeRecords();
}

std::vector<ContentService::EmailShare> ContentService::emailShares() const
{
    std::lock_guard lock(d->mutex);
    return d->emails;
}

// Each request that reached one of these routes, including refused ones, with its query removed
// and still percent-encoded.
std::vector<std::string> ContentService::rawPaths() const
{
    std::lock_guard lock(d->mutex);
    return d->rawPaths;
}

} // namespace fakecloud
