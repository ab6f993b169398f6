/*
 * Emulates the Dropbox HTTP API over an in-memory FileTree for tests. RPC routes on the API host
 * read a JSON body, while content routes such as thumbnail, download and the upload session read
 * their argument from the Dropbox-API-Arg header. Impl holds all service state: tree, account,
 * sessions, faults and cursors are guarded by the `mutex` it inherits from TokenState. The
 * transfer gate and download counters have their own `gateMutex`, so a transfer can wait at the
 * gate without blocking other calls. install registers the routes with only a weak pointer to
 * Impl, and the public methods let a test seed files, inject faults and read back what clients
 * did.
 */
#include "emulator/DropboxService.h"

#include "emulator/ContentDigests.h"
#include "emulator/ContentHost.h"
#include "emulator/EmulatorJson.h"
#include "emulator/FileTree.h"
#include "emulator/ServicePrefixes.h"
#include "emulator/TreeAdapter.h"

#include <httplib.h>

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <set>
#include <thread>

namespace fakecloud {

namespace {

using emulatorjson::q;
using emulatorjson::s;

// Id of the tree's root node; parse answers an "id:" argument naming this root as not_found, so
// the root is only reachable as the empty path.
constexpr const char* kRootId = "dbx-root";

// Everything before the last slash: "/A/b" gives "/A", "/A" gives "" (the root), and a text
// without a slash gives "".
std::string parentOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Everything after the last slash: "/A/b.txt" gives "b.txt"; a text without a slash comes back
// whole.
std::string nameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Current UTC time to the second with a trailing Z, the stamp put on copies, uploads and replaced
// content.
std::string nowStamp()
{
    return s(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")));
}

// JSON text with every character above ASCII written as \uXXXX, as a header carries it.
std::string asciiJson(const QJsonObject& object)
{
    const QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    QString out;
    for (const QChar c : text) {
        if (c.unicode() >= 0x7F)
            out += QStringLiteral("\\u%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out.toStdString();
}

// Every JSON reply of this file goes through here, so status and body encoding are set in one
// place.
void replyJson(httplib::Response& res, int status, const QJsonObject& body)
{
    emulatorjson::reply(res, status, body);
}

// Plain-text replies carry 400 argument errors, whose wording is fixed by badRequest.
void replyText(httplib::Response& res, int status, const std::string& text)
{
    res.status = status;
    res.set_content(text, "text/plain; charset=utf-8");
}

// A route error: 409 {"error_summary": "a/b/..", "error": {".tag": a, a: {".tag": b}}}.
void routeError(httplib::Response& res, const QStringList& tags, int status = 409)
{
    // Builds the nesting from the innermost tag outward. For {"path","not_found"}: the last tag
    // gives {".tag":"not_found"}; the first wraps it as {".tag":"path","path":{...}}; the summary
    // is "path/not_found/..". A single tag gives only {".tag": tag}.
    QJsonObject error;
    for (qsizetype i = tags.size() - 1; i >= 0; --i) {
        QJsonObject level{{".tag", tags[i]}};
        if (!error.isEmpty())
            level.insert(tags[i], error);
        error = level;
    }
    replyJson(res, status, {{"error_summary", tags.join('/') + "/.."}, {"error", error}});
}

// Argument errors are 400 plain text naming the function, e.g. files/list_folder, and the faulty
// field.
void badRequest(httplib::Response& res, const std::string& function, const std::string& detail)
{
    replyText(res, 400, "Error in call to API function \"" + function + "\": " + detail);
}

// A union member without a value may come as its tag alone ("overwrite") or as {".tag": ...}.
QString tagOf(const QJsonValue& value, const QString& fallback)
{
    // A missing value, another JSON type, or an object without a string ".tag" all give the
    // fallback, so absent options take their defaults.
    if (value.isString())
        return value.toString();
    if (value.isObject())
        return value.toObject().value(".tag").toString(fallback);
    return fallback;
}

} // namespace

// All state of one emulated service. It is shared between the routes and the public test methods,
// which must hold `mutex` (inherited from TokenState) for everything from `tree` down to `calls`.
struct DropboxService::Impl : TokenState {
    // Bytes an upload session has received so far; finish moves them into the stored file.
    struct Session {
        std::string bytes;
    };
    // A path argument: an absolute path, or an item's "id:" and a path below it.
    struct Target {
        // False until parse accepts the argument; `root` is set only for an empty argument where
        // the root may be named, and then `display` stays empty.
        bool ok = false;
        bool root = false;
        std::string display;  // "/A/b" from the root ("" for the root)
        std::string problem;  // "pattern", "root_slash" (both answered 400), "not_found", "malformed_path"
    };

    // The files and folders; every route resolves paths and ids through it.
    FileTree tree;
    // Counter behind the id generator given to the tree in the constructor; each call formats it
    // as "id:dbx" and 16 hex digits, then advances it.
    uint64_t nextId = 1;
    Account account;
    // When set, create_folder_v2, copy_v2 and upload finish answer insufficient space.
    bool storageFull = false;
    // How many more write calls contended() refuses; each refusal uses one.
    int contentionLeft = 0;
    // Tokens answered as expired; authorized checks this set before asking whether the token is
    // accepted at all.
    std::set<std::string> expiredTokens;
    // Ids of files the download route refuses as unsupported_file; metadata reports them with
    // is_downloadable false. Keyed by id, the mark follows a file through moves and renames.
    std::set<FileTree::Id> notDownloadable;
    // Stamped into every listing cursor; list_folder/continue answers "reset" to a cursor from an
    // older epoch.
    uint64_t cursorEpoch = 1;
    // Open upload sessions by session id; finish erases its entry.
    std::map<std::string, Session> sessions;
    // Counter for session ids; sessionStart formats it into the id and advances it.
    uint64_t nextSession = 1;
    // Record of start, append and finish calls with their offsets and sizes, handed to tests by
    // sessionCalls.
    std::vector<SessionCall> calls;

    // The gate and the counters of the content host (not under `mutex`).
    std::mutex gateMutex;
    // Wakes the callers waiting in passGate when the gate is released or the service is closing.
    std::condition_variable gateChanged;
    // While true, transfers wait in passGate, for at most 30 seconds each.
    bool gateHeld = false;
    // Set by the destructor so every waiting transfer goes on at once.
    bool closing = false;
    // Number of callers inside passGate at this moment, read by heldTransferCount.
    int waiting = 0;
    // Downloads between their arrival and their last byte, waiting at the gate included.
    int activeDownloads = 0;
    // The highest value activeDownloads has reached; it never goes down.
    int peakDownloads = 0;
    // Pause before each piece of a download; zero streams at full speed.
    std::chrono::milliseconds pace{0};

    // The generator lambda captures `this` and advances `nextId`, so ids come only from the tree's
    // own calls while the caller holds `mutex`.
    Impl()
        : tree(FileTree::Options{kRootId, true, FileTree::ClashStyle::BeforeExtension, [this] {
                                     char buffer[32];
                                     std::snprintf(buffer, sizeof buffer, "id:dbx%016llx",
                                                   static_cast<unsigned long long>(nextId++));
                                     return std::string(buffer);
                                 }})
    {
    }

    // The wait ends when the gate opens, when closing is set, or after 30 seconds, so a gate that
    // is never released delays a transfer but does not block it forever. `waiting` counts the
    // caller for the whole wait.
    void passGate()
    {
        std::unique_lock lock(gateMutex);
        ++waiting;
        gateChanged.wait_for(lock, std::chrono::seconds(30), [this] { return !gateHeld || closing; });
        --waiting;
    }
    // Updates the peak with the count after the increment: three downloads in flight give a peak
    // of 3, which stays 3 when one ends.
    void downloadBegan()
    {
        std::lock_guard lock(gateMutex);
        peakDownloads = std::max(peakDownloads, ++activeDownloads);
    }
    // Called once per download, either from download()'s guard or from the content provider's
    // completion callback.
    void downloadEnded()
    {
        std::lock_guard lock(gateMutex);
        --activeDownloads;
    }

    // ---- tree helpers (mutex held)
    static std::string revOf(const FileTree::Node& node)
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%015llx", static_cast<unsigned long long>(node.revision * 7919));
        return buffer;
    }

    // Folders keep the default size, timestamps and rev; only files fill them in.
    DropboxEntry entryOf(const FileTree::Node& node) const
    {
        DropboxEntry entry;
        entry.id = node.id;
        entry.name = node.name;
        entry.pathDisplay = tree.pathOf(node.id);
        entry.isFolder = node.isFolder;
        if (!node.isFolder) {
            entry.size = node.size;
            entry.clientModified = node.clientModified;
            entry.serverModified = node.serverModified;
            entry.rev = revOf(node);
        }
        return entry;
    }

    // Path arguments as the service reads them. The root is the empty text, and only
    // where the argument may name it (a listing, a search scope); "/" there is
    // refused with the service's own hint. "id:<id>" names an item and "id:<id>/rest"
    // a path below it, except where the argument takes a path only (a new folder).
    // A trailing "/" or an empty component is a malformed path.
    enum class PathArg { RootOrPath, Path, PathOnly };
    // Examples: "" answers pattern unless the root may be named; "/" answers root_slash or
    // malformed_path; "id:X/a/b" becomes the path of X followed by "/a/b"; "docs/a" (no leading
    // slash) answers pattern. An "id:" naming nothing, or the root, answers not_found.
    Target parse(const std::string& path, PathArg kind = PathArg::Path) const
    {
        Target out;
        if (path.empty()) {
            if (kind == PathArg::RootOrPath)
                out.ok = out.root = true;
            else
                out.problem = "pattern";
            return out;
        }
        if (path == "/") {
            out.problem = kind == PathArg::RootOrPath ? "root_slash" : "malformed_path";
            return out;
        }
        std::string display;
        if (path.rfind("id:", 0) == 0) {
            if (kind == PathArg::PathOnly) {
                out.problem = "pattern";
                return out;
            }
            // The id runs up to the first slash, so "id:X" alone names the item itself.
            const size_t slash = path.find('/');
            const FileTree::Node* node = tree.node(path.substr(0, slash));
            if (!node || node->id == kRootId) {
                out.problem = "not_found";
                return out;
            }
            display = tree.pathOf(node->id) + (slash == std::string::npos ? std::string() : path.substr(slash));
        } else if (path[0] == '/') {
            display = path;
        } else {
            out.problem = "pattern";
            return out;
        }
        // Checked after resolving ids, so "id:X/" and "/A//b" are both malformed.
        if (display.back() == '/' || display.find("//") != std::string::npos) {
            out.problem = "malformed_path";
            return out;
        }
        // No name may end in white space.
        for (const QString& part : q(display).split(u'/', Qt::SkipEmptyParts)) {
            if (!part.isEmpty() && part.back().isSpace()) {
                out.problem = "malformed_path";
                return out;
            }
        }
        out.ok = true;
        out.display = display;
        return out;
    }

    // Answers a target that names nothing usable: a malformed argument with 400 (where
    // `field` lives: "request body: path", "HTTP header \"Dropbox-API-Arg\": path"), any
    // other problem as the route error `tags` followed by the problem. False when the
    // target is usable.
    static bool refused(const Target& target, httplib::Response& res, const std::string& function,
                        const std::string& field, QStringList tags)
    {
        // Only pattern and root_slash are 400 answers; not_found and malformed_path become route
        // errors, e.g. tags {"path"} give "path/malformed_path/..". `tags` is taken by value so
        // appending does not touch the caller's list.
        if (target.ok)
            return false;
        if (target.problem == "pattern")
            badRequest(res, function, field + ": did not match pattern");
        else if (target.problem == "root_slash")
            badRequest(res, function, field + ": Specify the root folder as an empty string rather than as \"/\".");
        else
            routeError(res, tags << q(target.problem));
        return true;
    }

    // One write refused for lock contention, while the test asks for it.
    bool contended()
    {
        // With setWriteContention(2), the next two writes that reach this check are refused and
        // the third goes through. Each route calls it at its own point, so, for example, a delete
        // of a missing item uses no refusal.
        if (contentionLeft <= 0)
            return false;
        --contentionLeft;
        return true;
    }

    // The item a target names, or null (the root never counts as one).
    const FileTree::Node* existing(const Target& target) const
    {
        // Null for a refused target and for the root, so callers that accept the root check `root`
        // before calling this.
        return target.ok && !target.root ? tree.resolve(target.display) : nullptr;
    }

    // Case-folded and strict: "/a/b" is below "/A", but "/A" is not below itself and "/ab" is not
    // below "/a", because the prefix compared includes the slash.
    bool isBelow(const std::string& display, const std::string& ancestor) const
    {
        const std::string folded = tree.fold(display);
        const std::string prefix = tree.fold(ancestor) + "/";
        return folded.size() > prefix.size() && folded.compare(0, prefix.size(), prefix) == 0;
    }

    // Where an item named by `display` would go: its parent folder (made where
    // missing) and the name to use. No parent when a file stands in the way.
    struct Place {
        // Null when the parent path cannot be made into folders; callers answer that as a conflict
        // with a file.
        const FileTree::Node* parent = nullptr;
        std::string name;
    };
    // ensureFolders makes missing ancestors as a side effect, so callers run their conflict checks
    // before this. With autorename, a taken name (ignoring `self`) is swapped for one the tree
    // reports free.
    Place place(const std::string& display, bool isFolder, bool autorename, const FileTree::Id& self = {})
    {
        Place out;
        out.parent = tree.ensureFolders(parentOf(display));
        out.name = nameOf(display);
        if (out.parent && autorename && tree.nameTaken(out.parent->id, out.name, self))
            out.name = tree.freeName(out.parent->id, out.name, isFolder);
        return out;
    }

    // withTag false gives the shape of the create_folder_v2 and upload-finish replies, which carry
    // no ".tag". path_lower is the tree's case fold of the display path.
    QJsonObject metadata(const FileTree::Node& node, bool withTag = true) const
    {
        const DropboxEntry entry = entryOf(node);
        QJsonObject object{{"name", q(entry.name)},
                           {"id", q(entry.id)},
                           {"path_lower", q(tree.fold(entry.pathDisplay))},
                           {"path_display", q(entry.pathDisplay)}};
        if (withTag)
            object.insert(".tag", entry.isFolder ? "folder" : "file");
        if (!entry.isFolder) {
            object.insert("client_modified", q(entry.clientModified));
            object.insert("server_modified", q(entry.serverModified));
            object.insert("rev", q(entry.rev));
            object.insert("size", qint64(entry.size));
            object.insert("is_downloadable", notDownloadable.count(node.id) == 0);
            object.insert("content_hash", q(digests::of(tree, node, digests::Kind::DropboxContentHash)));
        }
        return object;
    }

    // An expired token is answered as expired even when it would otherwise be accepted; any other
    // unaccepted token, the empty one included, is invalid. Both replies are 401 and stop the
    // route.
    bool authorized(const httplib::Request& req, httplib::Response& res)
    {
        const std::string token = bearerToken(req);
        if (expiredTokens.count(token) > 0) {
            replyJson(res, 401, {{"error_summary", "expired_access_token/.."},
                                 {"error", QJsonObject{{".tag", "expired_access_token"}}}});
            return false;
        }
        const bool ok = acceptsToken(token);
        if (!ok) {
            replyJson(res, 401, {{"error_summary", "invalid_access_token/.."},
                                 {"error", QJsonObject{{".tag", "invalid_access_token"}}}});
        }
        return ok;
    }

    // ---- routes (mutex held)
    void listFolder(const QJsonObject& body, httplib::Response& res);
    void listFolderContinue(const QJsonObject& body, httplib::Response& res);
    void listPage(const FileTree::Id& folder, uint64_t after, int limit, httplib::Response& res);
    void searchV2(const QJsonObject& body, httplib::Response& res);
    void searchContinueV2(const QJsonObject& body, httplib::Response& res);
    void searchPage(const FileTree::Id& scope, const QString& query, qint64 start, qint64 maxResults,
                    httplib::Response& res);
    void createFolder(const QJsonObject& body, httplib::Response& res);
    void remove(const QJsonObject& body, httplib::Response& res);
    void relocate(const QJsonObject& body, bool isCopy, httplib::Response& res);
    void thumbnail(const httplib::Request& req, httplib::Response& res);
    // Content host transfers; they take `mutex` themselves (the gate is passed without it).
    void download(const httplib::Request& req, httplib::Response& res, const std::shared_ptr<Impl>& self);
    void sessionStart(const httplib::Request& req, httplib::Response& res);
    void sessionAppend(const httplib::Request& req, httplib::Response& res, bool finish);

    // The argument of a content call, or a 400 answered when it is missing or malformed.
    static std::optional<QJsonObject> headerArgument(const httplib::Request& req, httplib::Response& res,
                                                     const std::string& function);
};

namespace {

// Listing cursors carry the epoch they were made in; invalidating the cursors starts
// a new one, and an older cursor is answered "reset".
std::string epochCursor(uint64_t epoch, const std::string& inner)
{
    // Prefixes the tree's cursor with the epoch: epoch 3 gives "e3." followed by the inner cursor.
    return "e" + std::to_string(epoch) + "." + inner;
}

// Splits at the first dot and needs at least one character between "e" and it: "e3.abc" gives (3,
// "abc"); "e.abc" or "ex.abc" give nothing. Dots after the first stay in the inner part.
std::optional<std::pair<uint64_t, std::string>> splitEpochCursor(const std::string& text)
{
    const size_t dot = text.find('.');
    if (text.size() < 3 || text[0] != 'e' || dot == std::string::npos || dot < 2)
        return std::nullopt;
    bool ok = false;
    const qulonglong epoch = QString::fromStdString(text.substr(1, dot - 1)).toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return std::make_pair(uint64_t(epoch), text.substr(dot + 1));
}

// A search cursor: the query, its scope, the page size and where the next page starts.
std::string searchCursor(const QString& query, const std::string& scope, qint64 maxResults, qint64 start)
{
    const QJsonObject state{{"q", query}, {"p", q(scope)}, {"m", maxResults}, {"s", start}};
    return QJsonDocument(state).toJson(QJsonDocument::Compact).toBase64(QByteArray::Base64UrlEncoding).toStdString();
}

} // namespace

// The cursor records the last entry of this page and the same limit, so continue resumes right
// after it at the same page size; the current epoch is stamped on it.
void DropboxService::Impl::listPage(const FileTree::Id& folder, uint64_t after, int limit, httplib::Response& res)
{
    const FileTree::Page page = tree.page(folder, after, size_t(limit));
    QJsonArray entries;
    for (const FileTree::Node* node : page.entries)
        entries.append(metadata(*node));
    const FileTree::Cursor cursor{folder, page.last, limit};
    replyJson(res, 200,
              {{"entries", entries}, {"cursor", q(epochCursor(cursorEpoch, cursor.encode()))}, {"has_more", page.more}});
}

// The limit defaults to 2000 and must lie in 1..2000; a limit that is not a whole number reads as
// 0 and is refused. The empty path lists the root; otherwise the target must exist and be a
// folder.
void DropboxService::Impl::listFolder(const QJsonObject& body, httplib::Response& res)
{
    const std::string function = "files/list_folder";
    if (!body.contains("path"))
        return badRequest(res, function, "request body: missing required field 'path'");
    const int limit = body.contains("limit") ? body.value("limit").toInt() : 2000;
    if (limit < 1 || limit > 2000)
        return badRequest(res, function, "request body: limit: value out of range");
    const Target folder = parse(s(body.value("path").toString()), PathArg::RootOrPath);
    if (refused(folder, res, function, "request body: path", {"path"}))
        return;
    FileTree::Id id = tree.rootId();
    if (!folder.root) {
        const FileTree::Node* node = existing(folder);
        if (!node)
            return routeError(res, {"path", "not_found"});
        if (!node->isFolder)
            return routeError(res, {"path", "not_folder"});
        id = node->id;
    }
    listPage(id, 0, limit, res);
}

// A cursor that does not parse is a 400. A cursor from an older epoch, or one whose folder is gone
// or is no longer a folder, answers "reset" so the client lists again from the start.
void DropboxService::Impl::listFolderContinue(const QJsonObject& body, httplib::Response& res)
{
    const auto parts = splitEpochCursor(s(body.value("cursor").toString()));
    const auto cursor = parts ? FileTree::Cursor::decode(parts->second) : std::nullopt;
    if (!cursor || cursor->limit < 1)
        return badRequest(res, "files/list_folder/continue", "Invalid \"cursor\" parameter");
    if (parts->first != cursorEpoch)
        return routeError(res, {"reset"});
    const FileTree::Node* folder = tree.node(cursor->folder);
    if (!folder || !folder->isFolder)
        return routeError(res, {"reset"});
    listPage(folder->id, cursor->after, cursor->limit, res);
}

// Matches names only: the query is lowercased and split on spaces, and each word must occur in the
// lowercased name. "Report pdf" finds "Q1 Report.pdf". An empty or all-space query finds nothing.
void DropboxService::Impl::searchPage(const FileTree::Id& scope, const QString& query, qint64 start,
                                      qint64 maxResults, httplib::Response& res)
{
    const QStringList words = query.toLower().split(' ', Qt::SkipEmptyParts);
    std::vector<const FileTree::Node*> hits;
    if (!words.isEmpty()) {
        for (const FileTree::Node* node : tree.descendants(scope)) {
            const QString name = q(node->name).toLower();
            if (std::all_of(words.begin(), words.end(), [&](const QString& w) { return name.contains(w); }))
                hits.push_back(node);
        }
    }
    // Pages through the hits from `start`: with 250 hits and 100 per page, the pages hold 0..99
    // and 100..199 with cursors at 100 and 200, then 200..249 with has_more false and no cursor.
    QJsonArray matches;
    qint64 index = start;
    for (; index < qint64(hits.size()) && matches.size() < maxResults; ++index) {
        matches.append(QJsonObject{
            {"match_type", QJsonObject{{".tag", "filename"}}},
            {"metadata", QJsonObject{{".tag", "metadata"}, {"metadata", metadata(*hits[size_t(index)])}}}});
    }
    const bool more = index < qint64(hits.size());
    QJsonObject reply{{"matches", matches}, {"has_more", more}};
    if (more)
        reply.insert("cursor", q(searchCursor(query, scope, maxResults, index)));
    replyJson(res, 200, reply);
}

// Checks, in order: query is a string of at most 1000 characters, max_results (default 100) lies
// in 1..1000, and an optional options.path names the root or an existing item. The search then
// starts at 0.
void DropboxService::Impl::searchV2(const QJsonObject& body, httplib::Response& res)
{
    const std::string function = "files/search_v2";
    if (!body.value("query").isString())
        return badRequest(res, function, "request body: missing required field 'query'");
    const QString query = body.value("query").toString();
    if (query.size() > 1000)
        return badRequest(res, function, "request body: query: string too long");
    const QJsonObject options = body.value("options").toObject();
    const qint64 maxResults = options.contains("max_results") ? options.value("max_results").toInteger() : 100;
    if (maxResults < 1 || maxResults > 1000)
        return badRequest(res, function, "request body: options.max_results: value out of range");
    FileTree::Id scopeId = tree.rootId();
    if (options.contains("path")) {
        const Target scope = parse(s(options.value("path").toString()), PathArg::RootOrPath);
        if (refused(scope, res, function, "request body: options.path", {"path"}))
            return;
        if (!scope.root) {
            const FileTree::Node* node = existing(scope);
            if (!node)
                return routeError(res, {"path", "not_found"});
            scopeId = node->id;
        }
    }
    searchPage(scopeId, query, 0, maxResults, res);
}

// Bad base64 or JSON decodes to an empty object, so the checks below catch it: a missing "q", "m"
// below 1, or "s" missing or negative is a 400. The scope is found again by id, so a scope deleted
// since the first page answers path/not_found.
void DropboxService::Impl::searchContinueV2(const QJsonObject& body, httplib::Response& res)
{
    const QByteArray text = body.value("cursor").toString().toUtf8();
    const QJsonObject state = QJsonDocument::fromJson(
                                  QByteArray::fromBase64(text, QByteArray::Base64UrlEncoding)).object();
    const qint64 maxResults = state.value("m").toInteger();
    const qint64 start = state.value("s").toInteger(-1);
    if (text.isEmpty() || !state.value("q").isString() || maxResults < 1 || start < 0)
        return badRequest(res, "files/search/continue_v2", "request body: cursor: invalid cursor");
    const FileTree::Node* scope = tree.node(s(state.value("p").toString()));
    if (!scope)
        return routeError(res, {"path", "not_found"});
    searchPage(scope->id, state.value("q").toString(), start, maxResults, res);
}

// Checks run in a fixed order: argument, contention, full storage, clash. A contention refusal is
// therefore used up even when the path clashes. With autorename a clash gets a free name instead
// of an error.
void DropboxService::Impl::createFolder(const QJsonObject& body, httplib::Response& res)
{
    // The argument is a path: neither an id nor a path below one.
    const Target target = parse(s(body.value("path").toString()), PathArg::PathOnly);
    if (refused(target, res, "files/create_folder_v2", "request body: path", {"path"}))
        return;
    if (contended())
        return routeError(res, {"path", "too_many_write_operations"});
    if (storageFull)
        return routeError(res, {"path", "insufficient_space"});
    const bool autorename = body.value("autorename").toBool();
    if (const FileTree::Node* clash = existing(target); clash && !autorename)
        return routeError(res, {"path", "conflict", clash->isFolder ? "folder" : "file"});
    const Place where = place(target.display, true, autorename);
    if (!where.parent)
        return routeError(res, {"path", "conflict", "file"});
    const FileTree::Node& node = tree.addFolder(where.parent->id, where.name);
    replyJson(res, 200, {{"metadata", metadata(node, false)}});
}

// The item must exist before contention is checked, so a missing path uses no refusal. Its
// metadata is taken before removal because the node is gone afterwards.
void DropboxService::Impl::remove(const QJsonObject& body, httplib::Response& res)
{
    const Target target = parse(s(body.value("path").toString()));
    if (refused(target, res, "files/delete_v2", "request body: path", {"path_lookup"}))
        return;
    const FileTree::Node* node = existing(target);
    if (!node)
        return routeError(res, {"path_lookup", "not_found"});
    if (contended())
        return routeError(res, {"too_many_write_operations"});
    const QJsonObject removed = metadata(*node);
    tree.remove(node->id);
    replyJson(res, 200, {{"metadata", removed}});
}

// Order: the source must exist (the root never does), the destination must parse, then the nested
// check, the same-path move check, contention and, for copies only, full storage. Moving or
// copying "/A" to "/a/B" is refused as nested; a copy onto its own path only conflicts with
// itself, so autorename turns it into a renamed copy.
void DropboxService::Impl::relocate(const QJsonObject& body, bool isCopy, httplib::Response& res)
{
    const char* function = isCopy ? "files/copy_v2" : "files/move_v2";
    const Target from = parse(s(body.value("from_path").toString()));
    if (refused(from, res, function, "request body: from_path", {"from_lookup"}))
        return;
    const FileTree::Node* source = existing(from);
    if (!source)
        return routeError(res, {"from_lookup", "not_found"});
    const Target to = parse(s(body.value("to_path").toString()));
    if (refused(to, res, function, "request body: to_path", {"to"}))
        return;
    const std::string sourcePath = tree.pathOf(source->id);
    if (isBelow(to.display, sourcePath))
        return routeError(res, {"duplicated_or_nested_paths"});
    // A move onto the item's own path, a change of case included, finds the item in
    // its own way.
    if (!isCopy && tree.fold(to.display) == tree.fold(sourcePath))
        return routeError(res, {"to", "conflict", source->isFolder ? "folder" : "file"});
    if (contended())
        return routeError(res, {"from_write", "too_many_write_operations"});
    if (isCopy && storageFull)
        return routeError(res, {"insufficient_quota"});

    // Read out before place() adds folders to the tree, and used from here on instead of `source`.
    const bool isFolder = source->isFolder;
    const FileTree::Id sourceId = source->id;
    const bool autorename = body.value("autorename").toBool();
    if (const FileTree::Node* clash = existing(to); clash && !autorename)
        return routeError(res, {"to", "conflict", clash->isFolder ? "folder" : "file"});
    const Place where = place(to.display, isFolder, autorename);
    if (!where.parent)
        return routeError(res, {"to", "conflict", "file"});
    if (isCopy) {
        const FileTree::Node& made = tree.copy(sourceId, where.parent->id, where.name, nowStamp());
        return replyJson(res, 200, {{"metadata", metadata(made)}});
    }
    tree.move(sourceId, where.parent->id, where.name);
    // A move keeps the item's id, so the reply looks it up again by that id at its new place.
    replyJson(res, 200, {{"metadata", metadata(*tree.node(sourceId))}});
}

// The format, size and mode tags default to jpeg, w64h64 and strict and are checked before the
// path. The file must exist, be a file and have one of the listed image extensions, compared in
// lower case; a name without a dot is unsupported.
void DropboxService::Impl::thumbnail(const httplib::Request& req, httplib::Response& res)
{
    const std::string function = "files/get_thumbnail";
    const auto arg = headerArgument(req, res, function);
    if (!arg)
        return;
    const QString format = tagOf(arg->value("format"), "jpeg");
    if (format != "jpeg" && format != "png")
        return badRequest(res, function, "HTTP header \"Dropbox-API-Arg\": format: unknown tag");
    static const QStringList sizes = {"w32h32",   "w64h64",   "w128h128", "w256h256",  "w480h320",
                                      "w640h480", "w960h640", "w1024h768", "w2048h1536"};
    const QString size = tagOf(arg->value("size"), "w64h64");
    if (!sizes.contains(size))
        return badRequest(res, function, "HTTP header \"Dropbox-API-Arg\": size: unknown tag");
    const QString mode = tagOf(arg->value("mode"), "strict");
    if (mode != "strict" && mode != "bestfit" && mode != "fitone_bestfit")
        return badRequest(res, function, "HTTP header \"Dropbox-API-Arg\": mode: unknown tag");

    const Target target = parse(s(arg->value("path").toString()));
    if (refused(target, res, function, "HTTP header \"Dropbox-API-Arg\": path", {"path"}))
        return;
    const FileTree::Node* node = existing(target);
    if (!node)
        return routeError(res, {"path", "not_found"});
    if (node->isFolder)
        return routeError(res, {"path", "not_file"});
    // The image types the service makes thumbnails of; the output is always the asked format.
    static const QStringList imageExtensions = {"jpg", "jpeg", "png", "tiff", "tif", "gif", "webp", "ppm", "bmp"};
    const QString extension = q(node->name).section('.', -1).toLower();
    if (!q(node->name).contains('.') || !imageExtensions.contains(extension))
        return routeError(res, {"unsupported_extension"});

    // The size tag is one of the listed names, so the pattern always matches: "w640h480" gives a
    // 640x480 box.
    const QRegularExpressionMatch dims = QRegularExpression("^w(\\d+)h(\\d+)$").match(size);
    const QSize box(dims.captured(1).toInt(), dims.captured(2).toInt());
    QImage image;
    if (node->content)
        image.loadFromData(QByteArray::fromStdString(*node->content));
    if (image.isNull()) {
        // Generated bytes are no picture: a plain tile stands in.
        image = QImage(box, QImage::Format_RGB32);
        image.fill(QColor(30, 120, 200));
    } else if (image.width() > box.width() || image.height() > box.height()) {
        // "strict" fits inside the box; the other modes fill it and crop.
        if (mode == "strict") {
            // Fits within the box: a 4000x3000 picture in w256h256 becomes 256x192.
            image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        } else {
            // Fills the box and crops the centre: 4000x3000 in w256h256 scales to 341x256, then
            // 256x256 is cut from x = 42. A picture already within the box is sent at its own
            // size.
            image = image.scaled(box, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            image = image.copy((image.width() - box.width()) / 2, (image.height() - box.height()) / 2,
                               std::min(image.width(), box.width()), std::min(image.height(), box.height()));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The header carries the file's metadata escaped to ASCII, since non-ASCII names cannot go
    // into a header as they are.
    image.save(&buffer, format == "png" ? "PNG" : "JPEG");
    res.status = 200;
    res.set_header("Dropbox-API-Result", asciiJson(metadata(*node)));
    res.set_content(bytes.toStdString(), format == "png" ? "image/png" : "image/jpeg");
}

// ---------------------------------------------------------------- content host transfers

namespace {

// A prefix match, so parameters after the type pass; the comparison is case-sensitive.
bool isOctetStream(const httplib::Request& req)
{
    const std::string type = req.get_header_value("Content-Type");
    return type.rfind("application/octet-stream", 0) == 0;
}

} // namespace

// An empty header is a 400. Every byte must lie in 0x20..0x7E, so raw UTF-8 and control characters
// (a tab included) are refused before parsing; the JSON must be an object.
std::optional<QJsonObject> DropboxService::Impl::headerArgument(const httplib::Request& req, httplib::Response& res,
                                                                const std::string& function)
{
    const std::string argument = req.get_header_value("Dropbox-API-Arg");
    if (argument.empty()) {
        badRequest(res, function, "Must provide HTTP header \"Dropbox-API-Arg\" or URL parameter \"arg\".");
        return std::nullopt;
    }
    // The service takes only ASCII in this header; other characters must come as \u escapes.
    for (const unsigned char c : argument) {
        if (c >= 0x7F || c < 0x20) {
            badRequest(res, function, "HTTP header \"Dropbox-API-Arg\": could not decode input as JSON");
            return std::nullopt;
        }
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(argument), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        badRequest(res, function, "HTTP header \"Dropbox-API-Arg\": could not decode input as JSON");
        return std::nullopt;
    }
    return document.object();
}

// The header is checked before the download is counted, so malformed calls never reach
// activeDownloads.
void DropboxService::Impl::download(const httplib::Request& req, httplib::Response& res,
                                    const std::shared_ptr<Impl>& self)
{
    const std::string function = "files/download";
    const auto arg = headerArgument(req, res, function);
    if (!arg)
        return;
    // A download counts from its arrival (waiting at the gate too) to its last byte.
    downloadBegan();
    // Stays false on every early return, so the guard ends the count there; once the body is
    // handed to the content provider, that provider's completion callback ends it instead, exactly
    // once.
    bool streaming = false;
    struct EndGuard {
        Impl* impl;
        const bool& streaming;
        ~EndGuard()
        {
            if (!streaming)
                impl->downloadEnded();
        }
    } guard{this, streaming};

    // Waits without `mutex`, so a held gate does not stop other routes.
    passGate();
    FileTree::Node node;
    QJsonObject described;
    {
        std::lock_guard lock(mutex);
        const Target target = parse(s(arg->value("path").toString()));
        if (refused(target, res, function, "HTTP header \"Dropbox-API-Arg\": path", {"path"}))
            return;
        const FileTree::Node* found = existing(target);
        if (!found)
            return routeError(res, {"path", "not_found"});
        if (found->isFolder)
            return routeError(res, {"path", "not_file"});
        // Such a file must be exported instead.
        if (notDownloadable.count(found->id) > 0)
            return routeError(res, {"unsupported_file"});
        // A copy of the node, so the provider below can stream after the lock is released without
        // going back to the tree.
        node = *found;
        described = metadata(node);
    }
    const uint64_t size = tree.contentSize(node);
    res.set_header("Dropbox-API-Result", asciiJson(described));
    // A request acceptRange turns down gets an empty body; the metadata header is already set.
    if (!acceptRange(req, res, size)) {
        res.set_content("", "text/plain");
        return;
    }
    // An empty file needs no provider, and returning here leaves the guard to end the count.
    if (size == 0) {
        res.set_content("", "application/octet-stream");
        return;
    }
    std::chrono::milliseconds piecePause;
    {
        std::lock_guard lock(gateMutex);
        piecePause = pace;
    }
    streaming = true;
    // Stored content is sent directly; files seeded without content get bytes generated from their
    // seed at each offset. With a pace, pieces are 16 KiB with a sleep before each, so a 1 MiB
    // file at 50 ms takes 64 pieces and at least 3.2 s; otherwise pieces are 256 KiB. `self` keeps
    // Impl alive until the stream ends.
    res.set_content_provider(
        size_t(size), "application/octet-stream",
        [node, piecePause](size_t offset, size_t wanted, httplib::DataSink& sink) {
            const size_t n = std::min(wanted, piecePause.count() > 0 ? size_t(16 * 1024) : size_t(256 * 1024));
            if (piecePause.count() > 0)
                std::this_thread::sleep_for(piecePause);
            if (node.content)
                return sink.write(node.content->data() + offset, n);
            std::string bytes(n, '\0');
            contenthost::generate(node.seed, offset, bytes.data(), n);
            return sink.write(bytes.data(), n);
        },
        [self](bool) { self->downloadEnded(); });
}

// The header argument is checked but not used; the first request body becomes the session's bytes,
// logged as offset 0.
void DropboxService::Impl::sessionStart(const httplib::Request& req, httplib::Response& res)
{
    const std::string function = "files/upload_session/start";
    if (!isOctetStream(req))
        return badRequest(res, function, "Bad HTTP \"Content-Type\" header. Expecting \"application/octet-stream\".");
    const auto arg = headerArgument(req, res, function);
    if (!arg)
        return;
    passGate();
    std::lock_guard lock(mutex);
    char buffer[48];
    // Counter 1 gives "AAAAAAAAS000000000001".
    std::snprintf(buffer, sizeof buffer, "AAAAAAAAS%012llx", static_cast<unsigned long long>(nextSession++));
    const std::string id = buffer;
    sessions[id].bytes = req.body;
    calls.push_back({"start", id, 0, req.body.size()});
    replyJson(res, 200, {{"session_id", q(id)}});
}

// Content type, header argument, cursor fields and, for finish, the commit mode are all checked
// before the gate. Only the session lookup and later steps run under `mutex`.
void DropboxService::Impl::sessionAppend(const httplib::Request& req, httplib::Response& res, bool finish)
{
    const std::string function = finish ? "files/upload_session/finish" : "files/upload_session/append_v2";
    if (!isOctetStream(req))
        return badRequest(res, function, "Bad HTTP \"Content-Type\" header. Expecting \"application/octet-stream\".");
    const auto arg = headerArgument(req, res, function);
    if (!arg)
        return;
    const QJsonObject cursor = arg->value("cursor").toObject();
    if (!cursor.contains("session_id") || !cursor.contains("offset"))
        return badRequest(res, function, "HTTP header \"Dropbox-API-Arg\": cursor: missing required field");
    const QJsonObject commit = arg->value("commit").toObject();
    const QString mode = tagOf(commit.value("mode"), "add");
    if (finish && mode != "add" && mode != "overwrite" && mode != "update")
        return badRequest(res, function, "HTTP header \"Dropbox-API-Arg\": commit.mode: unknown tag");
    passGate();
    std::lock_guard lock(mutex);
    const std::string id = s(cursor.value("session_id").toString());
    const auto session = sessions.find(id);
    if (session == sessions.end())
        return routeError(res, finish ? QStringList{"lookup_failed", "not_found"} : QStringList{"not_found"});
    // The offset must equal the bytes received so far: after a 4 MiB start, an append at 4194304
    // goes through, while repeating it at 0 answers incorrect_offset with correct_offset 4194304,
    // nested under lookup_failed on finish.
    const int64_t offset = cursor.value("offset").toInteger(-1);
    if (offset != int64_t(session->second.bytes.size())) {
        QJsonObject incorrect{{".tag", "incorrect_offset"}, {"correct_offset", qint64(session->second.bytes.size())}};
        QJsonObject error = incorrect;
        if (finish)
            error = QJsonObject{{".tag", "lookup_failed"}, {"lookup_failed", incorrect}};
        return replyJson(res, 409, {{"error_summary", "incorrect_offset/.."}, {"error", error}});
    }
    if (!finish) {
        session->second.bytes += req.body;
        calls.push_back({"append_v2", id, offset, req.body.size()});
        res.status = 200;
        res.set_content("null", "application/json");
        return;
    }

    // A refusal up to here leaves the session and its bytes in place, so a finish can be retried
    // with a corrected commit.
    const Target target = parse(s(commit.value("path").toString()));
    if (refused(target, res, function, "HTTP header \"Dropbox-API-Arg\": commit.path", {"path"}))
        return;
    if (contended())
        return routeError(res, {"too_many_write_operations"});
    if (storageFull)
        return routeError(res, {"path", "insufficient_space"});
    const bool autorename = commit.value("autorename").toBool();
    const FileTree::Node* clash = existing(target);
    // "overwrite" replaces a file; "update" only the revision it names.
    const bool replaces = clash && !clash->isFolder &&
                          (mode == "overwrite" ||
                           (mode == "update" && commit.value("mode").toObject().value("update").toString() ==
                                                    q(revOf(*clash))));
    if (clash && !replaces && !autorename)
        return routeError(res, {"path", "conflict", clash->isFolder ? "folder" : "file"});
    // The stored content is the session's bytes followed by the finish request's own body.
    auto bytes = std::make_shared<std::string>(std::move(session->second.bytes));
    *bytes += req.body;
    const std::string stamp = nowStamp();
    const FileTree::Node* stored = nullptr;
    if (replaces) {
        // A replacement keeps the file's id and gets a new stamp.
        tree.replaceContent(clash->id, std::move(bytes), stamp);
        stored = clash;
    } else {
        const Place where = place(target.display, false, autorename);
        if (!where.parent)
            return routeError(res, {"path", "conflict", "file"});
        stored = &tree.addFile(where.parent->id, where.name, 0, std::move(bytes), stamp);
    }
    // The session closes only once the file is stored; the log records the finish with its offset
    // and body size.
    sessions.erase(session);
    calls.push_back({"finish", id, offset, req.body.size()});
    replyJson(res, 200, metadata(*stored, false));
}

// ---------------------------------------------------------------- public side

DropboxService::DropboxService() : TokenAdapter(std::make_shared<Impl>()), d(std::static_pointer_cast<Impl>(tokenState())) {}

// Waiting transfers wake at once and go on to their lookup; Impl itself lives on as long as routes
// or streams hold it.
DropboxService::~DropboxService()
{
    // Calls still waiting at the gate answer now.
    std::lock_guard lock(d->gateMutex);
    d->closing = true;
    d->gateChanged.notify_all();
}

// API-host route path: the Dropbox API prefix, a slash, then the route, e.g.
// "2/files/list_folder".
std::string DropboxService::apiPath(const std::string& route)
{
    return std::string(prefixes::kDropboxApi) + "/" + route;
}

// Content-host route path, built the same way on the content prefix.
std::string DropboxService::contentPath(const std::string& route)
{
    return std::string(prefixes::kDropboxContent) + "/" + route;
}

// Routes hold only a weak pointer, so dropping the returned service ends the emulation without
// touching the registered routes.
std::shared_ptr<DropboxService> DropboxService::install(FakeCloud& cloud)
{
    std::shared_ptr<DropboxService> service(new DropboxService());
    std::weak_ptr<Impl> weak = service->d;

    using RouteBody = std::function<void(Impl&, const httplib::Request&, httplib::Response&)>;
    // Registers a POST route that runs the token check before the body, through routeOnState.
    auto on = [&](const std::string& path, RouteBody body) {
        routeOnState<Impl>(
            cloud, "POST", path, weak,
            [](Impl& impl, const httplib::Request& req, httplib::Response& res) { return impl.authorized(req, res); },
            body);
    };
    // RPC calls: a JSON body ("null" or nothing for calls without arguments).
    auto rpc = [&](const std::string& route, bool needsBody,
                   std::function<void(Impl&, const QJsonObject&, httplib::Response&)> handler) {
        // A body that is empty or "null" is parsed only when the route needs one. Otherwise the
        // media type before any ";" must be application/json in any case, and the JSON must parse;
        // routes that need a body also need an object. Errors name the route without its "2/",
        // e.g. "files/list_folder".
        on(apiPath(route), [route, needsBody, handler](Impl& impl, const httplib::Request& req,
                                                       httplib::Response& res) {
            QJsonObject body;
            const bool empty = req.body.empty() || req.body == "null";
            if (needsBody || !empty) {
                // RPC arguments are JSON and say so.
                const std::string type = req.get_header_value("Content-Type");
                if (q(type).section(u';', 0, 0).trimmed().compare("application/json", Qt::CaseInsensitive) != 0)
                    return badRequest(res, route.substr(2),
                                      "Bad HTTP \"Content-Type\" header: \"" + type +
                                          "\".  Expecting one of \"application/json\", "
                                          "\"application/json; charset=utf-8\", \"text/plain; charset=dropbox-cors-hack\".");
                QJsonParseError error{};
                const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(req.body), &error);
                if (error.error != QJsonParseError::NoError || (needsBody && !document.isObject()))
                    return badRequest(res, route.substr(2), "request body: could not decode input as JSON");
                body = document.object();
            }
            handler(impl, body, res);
        });
    };

    // The display name splits at its first space: "Ada Lovelace King" gives given name "Ada",
    // surname "Lovelace King" and abbreviation "AL". A one-word name has an empty surname.
    rpc("2/users/get_current_account", false, [](Impl& impl, const QJsonObject&, httplib::Response& res) {
        const Account& a = impl.account;
        const QString display = q(a.displayName);
        const QString given = display.section(' ', 0, 0);
        const QString surname = display.section(' ', 1);
        replyJson(res, 200,
                  {{"account_id", q(a.accountId)},
                   {"name", QJsonObject{{"given_name", given},
                                        {"surname", surname},
                                        {"familiar_name", given},
                                        {"display_name", display},
                                        {"abbreviated_name", QString(given.left(1) + surname.left(1))}}},
                   {"email", q(a.email)},
                   {"email_verified", true},
                   {"disabled", false},
                   {"country", "US"},
                   {"locale", "en"},
                   {"is_paired", false},
                   {"account_type", QJsonObject{{".tag", "basic"}}},
                   {"root_info", QJsonObject{{".tag", "user"},
                                             {"root_namespace_id", "3235641"},
                                             {"home_namespace_id", "3235641"}}}});
    });
    // A team allocation when a team is set, otherwise an individual one when a quota is set,
    // otherwise no allocation field. A member cap above zero reports the "stop_sync" limit type.
    rpc("2/users/get_space_usage", false, [](Impl& impl, const QJsonObject&, httplib::Response& res) {
        QJsonObject reply{{"used", qint64(impl.account.used)}};
        if (const auto& team = impl.account.team) {
            reply.insert("allocation",
                         QJsonObject{{".tag", "team"},
                                     {"used", qint64(team->used)},
                                     {"allocated", qint64(team->allocated)},
                                     {"user_within_team_space_allocated", qint64(team->memberCap)},
                                     {"user_within_team_space_limit_type",
                                      QJsonObject{{".tag", team->memberCap > 0 ? "stop_sync" : "off"}}},
                                     {"user_within_team_space_used_cached", qint64(impl.account.used)}});
        } else if (impl.account.allocated)
            reply.insert("allocation", QJsonObject{{".tag", "individual"}, {"allocated", qint64(*impl.account.allocated)}});
        replyJson(res, 200, reply);
    });
    rpc("2/files/list_folder", true, [](Impl& impl, const QJsonObject& body, httplib::Response& res) {
        impl.listFolder(body, res);
    });
    rpc("2/files/list_folder/continue", true, [](Impl& impl, const QJsonObject& body, httplib::Response& res) {
        impl.listFolderContinue(body, res);
    });
    // The first search route is retired: the service refuses it.
    on(apiPath("2/files/search"), [](Impl&, const httplib::Request&, httplib::Response& res) {
        badRequest(res, "files/search", "This endpoint has been retired. Use files/search_v2 instead.");
    });
    rpc("2/files/search_v2", true, [](Impl& impl, const QJsonObject& body, httplib::Response& res) {
        impl.searchV2(body, res);
    });
    rpc("2/files/search/continue_v2", true, [](Impl& impl, const QJsonObject& body, httplib::Response& res) {
        impl.searchContinueV2(body, res);
    });
    // Uses the plain path kind, so "" answers a 400 pattern error here.
    rpc("2/files/get_metadata", true, [](Impl& impl, const QJsonObject& body, httplib::Response& res) {
        // The root has no record: its empty path is no argument here.
        const Impl::Target target = impl.parse(s(body.value("path").toString()));
        if (Impl::refused(target, res, "files/get_metadata", "request body: path", {"path"}))
            return;
        const FileTree::Node* node = impl.existing(target);
        if (!node)
            return routeError(res, {"path", "not_found"});
        replyJson(res, 200, impl.metadata(*node));
    });
    rpc("2/files/create_folder_v2", true, [](Impl& impl, const QJsonObject& body, httplib::Response& res) {
        impl.createFolder(body, res);
    });
    rpc("2/files/delete_v2", true, [](Impl& impl, const QJsonObject& body, httplib::Response& res) {
        impl.remove(body, res);
    });
    rpc("2/files/copy_v2", true, [](Impl& impl, const QJsonObject& body, httplib::Response& res) {
        impl.relocate(body, true, res);
    });
    rpc("2/files/move_v2", true, [](Impl& impl, const QJsonObject& body, httplib::Response& res) {
        impl.relocate(body, false, res);
    });
    // Runs under `mutex` like the RPC routes and does not pass the gate.
    on(contentPath("2/files/get_thumbnail"),
       [](Impl& impl, const httplib::Request& req, httplib::Response& res) { impl.thumbnail(req, res); });

    // Transfers wait at the gate without holding the service's lock.
    using TransferBody = std::function<void(const std::shared_ptr<Impl>&, const httplib::Request&, httplib::Response&)>;
    // Checks the token under `mutex`, then releases it before the body so the gate can be waited
    // at without the lock. A route whose service is gone answers 503.
    auto transfer = [&](const std::string& path, TransferBody body) {
        cloud.route("POST", path, [weak, body](const httplib::Request& req, httplib::Response& res) {
            auto impl = weak.lock();
            if (!impl) {
                res.status = 503;
                return;
            }
            {
                std::lock_guard lock(impl->mutex);
                if (!impl->authorized(req, res))
                    return;
            }
            body(impl, req, res);
        });
    };
    transfer(contentPath("2/files/download"),
             [](const std::shared_ptr<Impl>& impl, const httplib::Request& req, httplib::Response& res) {
                 impl->download(req, res, impl);
             });
    transfer(contentPath("2/files/upload_session/start"),
             [](const std::shared_ptr<Impl>& impl, const httplib::Request& req, httplib::Response& res) {
                 impl->sessionStart(req, res);
             });
    transfer(contentPath("2/files/upload_session/append_v2"),
             [](const std::shared_ptr<Impl>& impl, const httplib::Request& req, httplib::Response& res) {
                 impl->sessionAppend(req, res, false);
             });
    transfer(contentPath("2/files/upload_session/finish"),
             [](const std::shared_ptr<Impl>& impl, const httplib::Request& req, httplib::Response& res) {
                 impl->sessionAppend(req, res, true);
             });
    return service;
}

// Removes the token from `tokens`; unlike expireAccessToken, it does not produce the expired
// answer.
void DropboxService::revokeAccessToken(const std::string& token)
{
    std::lock_guard lock(d->mutex);
    d->tokens.erase(token);
}

// Replaces the whole account that get_current_account and get_space_usage report.
void DropboxService::setAccount(const Account& account)
{
    std::lock_guard lock(d->mutex);
    d->account = account;
}

// Changes only the name and email; quota and team stay as set.
void DropboxService::setOwner(const std::string& displayName, const std::string& email)
{
    std::lock_guard lock(d->mutex);
    d->account.displayName = displayName;
    d->account.email = email;
}

// Creates missing folders along the path; "" comes back for the root or when the folders cannot be
// made.
std::string DropboxService::addFolder(const std::string& path)
{
    std::lock_guard lock(d->mutex);
    const FileTree::Node* folder = d->tree.ensureFolders(path);
    return folder && folder->id != d->tree.rootId() ? folder->id : std::string();
}

namespace {

// A seeded file at `path`: a file already there gets the new content.
std::string seedFile(FileTree& tree, const std::string& path, int64_t size,
                     std::shared_ptr<const std::string> content, const std::string& modified)
{
    const FileTree::Node* parent = tree.ensureFolders(parentOf(path));
    const std::string name = nameOf(path);
    if (!parent || name.empty())
        return {};
    if (const FileTree::Node* existing = tree.child(parent->id, name)) {
        if (existing->isFolder)
            return {};
        const std::string id = existing->id;
        tree.remove(id);
    }
    return tree.addFile(parent->id, name, size, std::move(content), modified).id;
}

} // namespace

// No stored content: downloads generate the bytes from the file's seed up to `size`.
std::string DropboxService::addFile(const std::string& path, int64_t size, const std::string& modified)
{
    std::lock_guard lock(d->mutex);
    return seedFile(d->tree, path, size, nullptr, modified);
}

// The size argument is 0; the bytes are stored with the file.
std::string DropboxService::addFileWithContent(const std::string& path, const std::string& bytes,
                                              const std::string& modified)
{
    std::lock_guard lock(d->mutex);
    return seedFile(d->tree, path, 0, std::make_shared<const std::string>(bytes), modified);
}

// The root is never reported as an entry.
std::optional<DropboxEntry> DropboxService::entryAt(const std::string& path) const
{
    std::lock_guard lock(d->mutex);
    const FileTree::Node* node = d->tree.resolve(path);
    if (node && node->id != d->tree.rootId())
        return d->entryOf(*node);
    return std::nullopt;
}

// Dispatches on the "id:" prefix; each lookup takes `mutex` itself, so this takes no lock.
std::optional<ProviderEmulator::ItemFacts> DropboxService::describeItem(const std::string& idOrPath) const
{
    const std::optional<DropboxEntry> entry = idOrPath.rfind("id:", 0) == 0 ? entryWithId(idOrPath) : entryAt(idOrPath);
    if (!entry)
        return std::nullopt;
    return ItemFacts{entry->name, entry->pathDisplay, entry->size, entry->isFolder};
}

std::optional<DropboxEntry> DropboxService::entryWithId(const std::string& id) const
{
    std::lock_guard lock(d->mutex);
    const FileTree::Node* node = d->tree.node(id);
    if (node && node->id != d->tree.rootId())
        return d->entryOf(*node);
    return std::nullopt;
}

// An unknown path gives an empty list.
std::vector<DropboxEntry> DropboxService::children(const std::string& folderPath) const
{
    std::lock_guard lock(d->mutex);
    std::vector<DropboxEntry> out;
    if (const FileTree::Node* folder = d->tree.resolve(folderPath)) {
        for (const FileTree::Node* node : d->tree.children(folder->id))
            out.push_back(d->entryOf(*node));
    }
    return out;
}

size_t DropboxService::entryCount() const
{
    std::lock_guard lock(d->mutex);
    return d->tree.itemCount();
}

// Folders and unknown paths give nothing; otherwise the file's full content, read from offset 0.
std::optional<std::string> DropboxService::fileContent(const std::string& path) const
{
    std::lock_guard lock(d->mutex);
    const FileTree::Node* node = d->tree.resolve(path);
    if (!node || node->isFolder)
        return std::nullopt;
    return d->tree.read(*node, 0, size_t(d->tree.contentSize(*node)));
}

// A copy of the log, so a test can read it while calls go on.
std::vector<DropboxService::SessionCall> DropboxService::sessionCalls() const
{
    std::lock_guard lock(d->mutex);
    return d->calls;
}

// Counts sessions not yet finished, abandoned ones included.
size_t DropboxService::openSessionCount() const
{
    std::lock_guard lock(d->mutex);
    return d->sessions.size();
}

// Holding makes later transfers wait in passGate; releasing wakes those already waiting.
void DropboxService::holdTransfers(bool hold)
{
    std::lock_guard lock(d->gateMutex);
    d->gateHeld = hold;
    d->gateChanged.notify_all();
}

// Counts every caller inside passGate, so with the gate open it may still see a call passing
// straight through.
int DropboxService::heldTransferCount() const
{
    std::lock_guard lock(d->gateMutex);
    return d->waiting;
}

// Read by a download once it is past the gate, so a stream already started keeps its old pace.
void DropboxService::setDownloadPace(std::chrono::milliseconds perPiece)
{
    std::lock_guard lock(d->gateMutex);
    d->pace = perPiece;
}

// Includes downloads still waiting at the gate.
int DropboxService::activeDownloadCount() const
{
    std::lock_guard lock(d->gateMutex);
    return d->activeDownloads;
}

int DropboxService::peakConcurrentDownloads() const
{
    std::lock_guard lock(d->gateMutex);
    return d->peakDownloads;
}

// Affects create_folder_v2, copy_v2 and upload finish; moves and deletes are not refused.
void DropboxService::setStorageFull(bool full)
{
    std::lock_guard lock(d->mutex);
    d->storageFull = full;
}

// The next `calls` writes reaching contended() (create folder, delete, copy, move, upload finish)
// answer too_many_write_operations.
void DropboxService::setWriteContention(int calls)
{
    std::lock_guard lock(d->mutex);
    d->contentionLeft = calls;
}

void DropboxService::expireAccessToken(const std::string& token)
{
    std::lock_guard lock(d->mutex);
    d->expiredTokens.insert(token);
}

// Only listing cursors carry an epoch; search cursors stay valid.
void DropboxService::invalidateListingCursors()
{
    std::lock_guard lock(d->mutex);
    ++d->cursorEpoch;
}

// Missing paths and folders are ignored.
void DropboxService::setDownloadable(const std::string& path, bool downloadable)
{
    std::lock_guard lock(d->mutex);
    const FileTree::Node* node = d->tree.resolve(path);
    if (!node || node->isFolder)
        return;
    if (downloadable)
        d->notDownloadable.erase(node->id);
    else
        d->notDownloadable.insert(node->id);
}

// Returns the new rev, ready for an upload in "update" mode, or "" when the path is not a file.
std::string DropboxService::updateFileContent(const std::string& path, const std::string& bytes)
{
    std::lock_guard lock(d->mutex);
    const FileTree::Node* node = d->tree.resolve(path);
    if (!node || node->isFolder)
        return {};
    d->tree.replaceContent(node->id, std::make_shared<const std::string>(bytes), nowStamp());
    return Impl::revOf(*d->tree.node(node->id));
}

namespace {

// Every 429 gets a Retry-After header of 1 second, matching the retry_after of 1 in the JSON
// bodies below.
Fault answerFault(int status, int count, std::string body)
{
    Fault fault;
    fault.status = status;
    fault.count = count;
    fault.body = std::move(body);
    // A 429 names its pause in the header as well as in "retry_after".
    if (status == 429)
        fault.headers.emplace_back("Retry-After", "1");
    return fault;
}

} // namespace

// Same error body as a write-contention refusal, but sent as 429 rather than the 409 route error
// that contended() produces.
Fault DropboxService::writeContentionFault(int count)
{
    return answerFault(429, count,
                       R"({"error_summary": "too_many_write_operations/..", )"
                       R"("error": {"reason": {".tag": "too_many_write_operations"}, "retry_after": 1}})");
}

Fault DropboxService::rateLimitFault(int count)
{
    return answerFault(429, count,
                       R"({"error_summary": "too_many_requests/..", )"
                       R"("error": {"reason": {".tag": "too_many_requests"}, "retry_after": 1}})");
}

// A 409 with the same nested body that routeError gives for path/insufficient_space.
Fault DropboxService::storageFullFault(int count)
{
    return answerFault(409, count,
                       R"({"error_summary": "path/insufficient_space/..", )"
                       R"("error": {".tag": "path", "path": {".tag": "insufficient_space"}}})");
}

// A text/plain body with the given pause added as a Retry-After header, after the one answerFault
// already adds for a 429.
Fault DropboxService::plainRateLimitFault(int count, int retryAfterSeconds)
{
    Fault fault = answerFault(429, count, "Too many requests");
    fault.contentType = "text/plain; charset=utf-8";
    fault.headers.emplace_back("Retry-After", std::to_string(retryAfterSeconds));
    return fault;
}

} // namespace fakecloud
