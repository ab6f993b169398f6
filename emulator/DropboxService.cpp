#include "emulator/DropboxService.h"

#include "emulator/ContentHost.h"
#include "emulator/EmulatorJson.h"
#include "emulator/ServicePrefixes.h"

#include <httplib.h>

#include <QBuffer>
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

std::string lower(const std::string& text)
{
    return s(q(text).toLower());
}

std::string parentOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isBelow(const std::string& key, const std::string& ancestor)
{
    return key.size() > ancestor.size() + 1 && key.compare(0, ancestor.size(), ancestor) == 0 &&
           key[ancestor.size()] == '/';
}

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

void replyJson(httplib::Response& res, int status, const QJsonObject& body)
{
    res.status = status;
    res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
}

void replyText(httplib::Response& res, int status, const std::string& text)
{
    res.status = status;
    res.set_content(text, "text/plain; charset=utf-8");
}

// A route error: 409 {"error_summary": "a/b/..", "error": {".tag": a, a: {".tag": b}}}.
void routeError(httplib::Response& res, const QStringList& tags, int status = 409)
{
    QJsonObject error;
    for (qsizetype i = tags.size() - 1; i >= 0; --i) {
        QJsonObject level{{".tag", tags[i]}};
        if (!error.isEmpty())
            level.insert(tags[i], error);
        error = level;
    }
    replyJson(res, status, {{"error_summary", tags.join('/') + "/.."}, {"error", error}});
}

void badRequest(httplib::Response& res, const std::string& function, const std::string& detail)
{
    replyText(res, 400, "Error in call to API function \"" + function + "\": " + detail);
}

// "name (n).ext" for a file, "name (n)" for a folder, as the service renames.
std::string numberedName(const std::string& name, bool isFolder, int n)
{
    const std::string number = " (" + std::to_string(n) + ")";
    if (isFolder)
        return name + number;
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return name + number;
    return name.substr(0, dot) + number + name.substr(dot);
}

} // namespace

struct DropboxService::Impl {
    struct Node {
        DropboxEntry entry;
        uint64_t seq = 0;
        std::shared_ptr<const std::string> content;  // none: generated from the id
    };
    struct Session {
        std::string bytes;
    };
    // Outcome of resolving a path argument.
    struct Resolved {
        bool ok = false;
        bool root = false;
        std::string display;  // "/A/b" ("" for the root)
        std::string key;      // lower-cased display
    };

    std::mutex mutex;
    std::map<std::string, Node> nodes;  // lower-cased path -> node; the root is implicit
    uint64_t nextSeq = 1;
    uint64_t nextId = 1;
    std::set<std::string> tokens;
    std::function<bool(const std::string&)> validator;
    Account account;
    bool storageFull = false;
    std::map<std::string, Session> sessions;
    uint64_t nextSession = 1;
    std::vector<SessionCall> calls;

    // The gate and the counters of the content host (not under `mutex`).
    std::mutex gateMutex;
    std::condition_variable gateChanged;
    bool gateHeld = false;
    bool closing = false;
    int waiting = 0;
    int activeDownloads = 0;
    int peakDownloads = 0;
    std::chrono::milliseconds pace{0};

    void passGate()
    {
        std::unique_lock lock(gateMutex);
        ++waiting;
        gateChanged.wait_for(lock, std::chrono::seconds(30), [this] { return !gateHeld || closing; });
        --waiting;
    }
    void downloadBegan()
    {
        std::lock_guard lock(gateMutex);
        peakDownloads = std::max(peakDownloads, ++activeDownloads);
    }
    void downloadEnded()
    {
        std::lock_guard lock(gateMutex);
        --activeDownloads;
    }

    // ---- tree helpers (mutex held)
    std::string newId()
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "id:dbx%016llx", static_cast<unsigned long long>(nextId++));
        return buffer;
    }

    std::string newRev()
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%015llx", static_cast<unsigned long long>(nextSeq * 7919));
        return buffer;
    }

    Node* find(const std::string& key)
    {
        auto it = nodes.find(key);
        return it == nodes.end() ? nullptr : &it->second;
    }

    Node* findId(const std::string& id)
    {
        for (auto& [key, node] : nodes) {
            if (node.entry.id == id)
                return &node;
        }
        return nullptr;
    }

    bool isFolderKey(const std::string& key)
    {
        if (key.empty())
            return true;
        const Node* node = find(key);
        return node && node->entry.isFolder;
    }

    // "", "/" and "//" are the root; "id:<id>[/rest]" starts at that item; any other
    // value must be an absolute path without an empty component.
    Resolved resolve(const std::string& path, std::string& problem)
    {
        Resolved out;
        if (path.empty() || path == "/" || path == "//") {
            out.ok = out.root = true;
            return out;
        }
        std::string display;
        if (path.rfind("id:", 0) == 0) {
            const size_t slash = path.find('/');
            const std::string id = path.substr(0, slash);
            Node* node = findId(id);
            if (!node) {
                problem = "not_found";
                return out;
            }
            display = node->entry.pathDisplay + (slash == std::string::npos ? std::string() : path.substr(slash));
        } else if (path[0] == '/') {
            display = path;
        } else {
            problem = "pattern";
            return out;
        }
        if (display.back() == '/' || display.find("//") != std::string::npos) {
            problem = "malformed_path";
            return out;
        }
        out.ok = true;
        out.display = display;
        out.key = lower(display);
        return out;
    }

    Node& insert(const std::string& display, bool isFolder, int64_t size, const std::string& modified)
    {
        Node node;
        node.seq = nextSeq++;
        node.entry.id = newId();
        node.entry.name = nameOf(display);
        node.entry.pathDisplay = display;
        node.entry.isFolder = isFolder;
        if (!isFolder) {
            node.entry.size = size;
            node.entry.clientModified = modified;
            node.entry.serverModified = modified;
            node.entry.rev = newRev();
        }
        return nodes[lower(display)] = node;
    }

    // Creates the missing folders above `display`; false when a file stands in the way.
    bool ensureParents(const std::string& display)
    {
        const std::string parent = parentOf(display);
        if (parent.empty())
            return true;
        if (Node* node = find(lower(parent)))
            return node->entry.isFolder;
        if (!ensureParents(parent))
            return false;
        insert(parent, true, 0, {});
        return true;
    }

    std::string freeDisplay(const std::string& display, bool isFolder)
    {
        if (!find(lower(display)))
            return display;
        const std::string parent = parentOf(display);
        const std::string name = nameOf(display);
        for (int n = 1;; ++n) {
            const std::string candidate = parent + "/" + numberedName(name, isFolder, n);
            if (!find(lower(candidate)))
                return candidate;
        }
    }

    std::vector<Node*> childrenOf(const std::string& key)
    {
        std::vector<Node*> out;
        for (auto& [path, node] : nodes) {
            if (parentOf(path) == key)
                out.push_back(&node);
        }
        std::sort(out.begin(), out.end(), [](const Node* a, const Node* b) { return a->seq < b->seq; });
        return out;
    }

    // The node and everything below it, in key order (parents first).
    std::vector<std::string> subtreeKeys(const std::string& key)
    {
        std::vector<std::string> out{key};
        for (auto it = nodes.upper_bound(key); it != nodes.end(); ++it) {
            if (isBelow(it->first, key))
                out.push_back(it->first);
            else if (it->first.compare(0, key.size(), key) != 0)
                break;
        }
        return out;
    }

    static QJsonObject metadata(const DropboxEntry& entry, bool withTag = true)
    {
        QJsonObject object{{"name", q(entry.name)},
                           {"id", q(entry.id)},
                           {"path_lower", q(lower(entry.pathDisplay))},
                           {"path_display", q(entry.pathDisplay)}};
        if (withTag)
            object.insert(".tag", entry.isFolder ? "folder" : "file");
        if (!entry.isFolder) {
            object.insert("client_modified", q(entry.clientModified));
            object.insert("server_modified", q(entry.serverModified));
            object.insert("rev", q(entry.rev));
            object.insert("size", qint64(entry.size));
            object.insert("is_downloadable", true);
        }
        return object;
    }

    bool authorized(const httplib::Request& req, httplib::Response& res)
    {
        const std::string header = req.get_header_value("Authorization");
        const std::string scheme = "Bearer ";
        const std::string token = header.rfind(scheme, 0) == 0 ? header.substr(scheme.size()) : std::string();
        bool ok = false;
        if (!token.empty())
            ok = validator ? validator(token) : tokens.count(token) > 0;
        if (!ok) {
            replyJson(res, 401, {{"error_summary", "invalid_access_token/.."},
                                 {"error", QJsonObject{{".tag", "invalid_access_token"}}}});
        }
        return ok;
    }

    // ---- routes (mutex held)
    void listFolder(const QJsonObject& body, httplib::Response& res);
    void listFolderContinue(const QJsonObject& body, httplib::Response& res);
    void listPage(const std::string& key, size_t offset, int limit, httplib::Response& res);
    void search(const QJsonObject& body, httplib::Response& res);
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
    static std::string generatedBytes(const DropboxEntry& entry, uint64_t offset, size_t length);
};

namespace {

std::string encodeCursor(const std::string& key, size_t offset, int limit)
{
    const QJsonObject object{{"k", q(key)}, {"o", qint64(offset)}, {"l", limit}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toBase64(QByteArray::Base64UrlEncoding |
                                                                         QByteArray::OmitTrailingEquals)
        .toStdString();
}

bool decodeCursor(const std::string& cursor, std::string& key, size_t& offset, int& limit)
{
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(cursor),
                                                        QByteArray::Base64UrlEncoding |
                                                            QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    const QJsonObject object = QJsonDocument::fromJson(*decoded).object();
    if (!object.contains("k") || !object.contains("o") || !object.contains("l"))
        return false;
    key = s(object.value("k").toString());
    offset = size_t(object.value("o").toInteger());
    limit = object.value("l").toInt();
    return true;
}

} // namespace

void DropboxService::Impl::listPage(const std::string& key, size_t offset, int limit, httplib::Response& res)
{
    const std::vector<Node*> all = childrenOf(key);
    QJsonArray entries;
    size_t index = offset;
    for (; index < all.size() && entries.size() < limit; ++index)
        entries.append(metadata(all[index]->entry));
    replyJson(res, 200, {{"entries", entries},
                         {"cursor", q(encodeCursor(key, index, limit))},
                         {"has_more", index < all.size()}});
}

void DropboxService::Impl::listFolder(const QJsonObject& body, httplib::Response& res)
{
    if (!body.contains("path"))
        return badRequest(res, "files/list_folder", "request body: missing required field 'path'");
    const int limit = body.contains("limit") ? body.value("limit").toInt() : 2000;
    if (limit < 1 || limit > 2000)
        return badRequest(res, "files/list_folder", "request body: limit: value out of range");
    std::string problem;
    const Resolved folder = resolve(s(body.value("path").toString()), problem);
    if (!folder.ok) {
        if (problem == "pattern")
            return badRequest(res, "files/list_folder", "request body: path: did not match pattern");
        return routeError(res, {"path", QString::fromStdString(problem)});
    }
    if (!folder.root) {
        const Node* node = find(folder.key);
        if (!node)
            return routeError(res, {"path", "not_found"});
        if (!node->entry.isFolder)
            return routeError(res, {"path", "not_folder"});
    }
    listPage(folder.key, 0, limit, res);
}

void DropboxService::Impl::listFolderContinue(const QJsonObject& body, httplib::Response& res)
{
    std::string key;
    size_t offset = 0;
    int limit = 0;
    if (!decodeCursor(s(body.value("cursor").toString()), key, offset, limit))
        return badRequest(res, "files/list_folder/continue", "Invalid \"cursor\" parameter");
    if (!isFolderKey(key))
        return routeError(res, {"reset"});
    listPage(key, offset, limit, res);
}

void DropboxService::Impl::search(const QJsonObject& body, httplib::Response& res)
{
    const qint64 start = body.value("start").toInteger(0);
    const qint64 maxResults = body.contains("max_results") ? body.value("max_results").toInteger() : 100;
    if (!body.contains("path") || !body.contains("query"))
        return badRequest(res, "files/search", "request body: missing required field");
    if (maxResults < 1 || maxResults > 1000)
        return badRequest(res, "files/search", "request body: max_results: value out of range");
    if (start < 0 || start > 9999)
        return badRequest(res, "files/search", "request body: start: value out of range");
    std::string problem;
    const Resolved scope = resolve(s(body.value("path").toString()), problem);
    if (!scope.ok)
        return routeError(res, {"path", QString::fromStdString(problem)});
    const QStringList words = body.value("query").toString().toLower().split(' ', Qt::SkipEmptyParts);

    std::vector<Node*> hits;
    if (!words.isEmpty()) {
        for (auto& [key, node] : nodes) {
            if (!scope.root && !isBelow(key, scope.key))
                continue;
            const QString name = q(node.entry.name).toLower();
            if (std::all_of(words.begin(), words.end(), [&](const QString& w) { return name.contains(w); }))
                hits.push_back(&node);
        }
        std::sort(hits.begin(), hits.end(), [](const Node* a, const Node* b) { return a->seq < b->seq; });
    }
    QJsonArray matches;
    qint64 index = start;
    for (; index < qint64(hits.size()) && matches.size() < maxResults; ++index) {
        matches.append(QJsonObject{{"match_type", QJsonObject{{".tag", "filename"}}},
                                   {"metadata", metadata(hits[size_t(index)]->entry)}});
    }
    replyJson(res, 200, {{"matches", matches}, {"more", index < qint64(hits.size())}, {"start", index}});
}

void DropboxService::Impl::createFolder(const QJsonObject& body, httplib::Response& res)
{
    std::string problem;
    const Resolved target = resolve(s(body.value("path").toString()), problem);
    if (!target.ok) {
        if (problem == "pattern")
            return badRequest(res, "files/create_folder_v2", "request body: path: did not match pattern");
        return routeError(res, {"path", QString::fromStdString(problem)});
    }
    if (target.root)
        return routeError(res, {"path", "conflict", "folder"});
    std::string display = target.display;
    if (Node* existing = find(target.key)) {
        if (!body.value("autorename").toBool())
            return routeError(res, {"path", "conflict", existing->entry.isFolder ? "folder" : "file"});
        display = freeDisplay(display, true);
    }
    if (!ensureParents(display))
        return routeError(res, {"path", "conflict", "file"});
    const Node& node = insert(display, true, 0, {});
    replyJson(res, 200, {{"metadata", metadata(node.entry, false)}});
}

void DropboxService::Impl::remove(const QJsonObject& body, httplib::Response& res)
{
    std::string problem;
    const Resolved target = resolve(s(body.value("path").toString()), problem);
    if (!target.ok && problem == "pattern")
        return badRequest(res, "files/delete_v2", "request body: path: did not match pattern");
    const Node* node = target.ok && !target.root ? find(target.key) : nullptr;
    if (!node)
        return routeError(res, {"path_lookup", "not_found"});
    const QJsonObject removed = metadata(node->entry);
    for (const std::string& key : subtreeKeys(target.key))
        nodes.erase(key);
    replyJson(res, 200, {{"metadata", removed}});
}

void DropboxService::Impl::relocate(const QJsonObject& body, bool isCopy, httplib::Response& res)
{
    const char* function = isCopy ? "files/copy_v2" : "files/move_v2";
    std::string problem;
    const Resolved from = resolve(s(body.value("from_path").toString()), problem);
    if (!from.ok && problem == "pattern")
        return badRequest(res, function, "request body: from_path: did not match pattern");
    Node* source = from.ok && !from.root ? find(from.key) : nullptr;
    if (!source)
        return routeError(res, {"from_lookup", "not_found"});
    problem.clear();
    const Resolved to = resolve(s(body.value("to_path").toString()), problem);
    if (!to.ok) {
        if (problem == "pattern")
            return badRequest(res, function, "request body: to_path: did not match pattern");
        return routeError(res, {"to", QString::fromStdString(problem)});
    }
    if (to.root)
        return routeError(res, {"to", "conflict", "folder"});
    if (isBelow(to.key, from.key))
        return routeError(res, {"duplicated_or_nested_paths"});
    if (isCopy && storageFull) {
        replyJson(res, 507, {{"error_summary", "insufficient_space/.."},
                             {"error", QJsonObject{{".tag", "insufficient_space"}}}});
        return;
    }

    const bool isFolder = source->entry.isFolder;
    std::string display = to.display;
    const bool sameItem = !isCopy && to.key == from.key;  // a change of case only
    if (!sameItem && find(to.key)) {
        if (!body.value("autorename").toBool())
            return routeError(res, {"to", "conflict", isFolder ? "folder" : "file"});
        display = freeDisplay(display, isFolder);
    }
    if (!ensureParents(display))
        return routeError(res, {"to", "conflict", "file"});

    const std::string newKey = lower(display);
    const std::vector<std::string> keys = subtreeKeys(from.key);
    std::vector<Node> moved;
    for (const std::string& key : keys) {
        Node node = nodes.at(key);
        node.entry.pathDisplay = display + node.entry.pathDisplay.substr(source->entry.pathDisplay.size());
        node.entry.name = nameOf(node.entry.pathDisplay);
        if (isCopy) {
            node.entry.id = newId();
            node.seq = nextSeq++;
            if (!node.entry.isFolder) {
                node.entry.serverModified = nowStamp();
                node.entry.rev = newRev();
            }
        }
        moved.push_back(node);
    }
    if (!isCopy) {
        for (const std::string& key : keys)
            nodes.erase(key);
    }
    for (const Node& node : moved)
        nodes[lower(node.entry.pathDisplay)] = node;
    replyJson(res, 200, {{"metadata", metadata(nodes.at(newKey).entry)}});
}

void DropboxService::Impl::thumbnail(const httplib::Request& req, httplib::Response& res)
{
    const std::string function = "files/get_thumbnail";
    const std::string argument = req.get_header_value("Dropbox-API-Arg");
    if (argument.empty())
        return badRequest(res, function, "Must provide HTTP header \"Dropbox-API-Arg\" or URL parameter \"arg\".");
    // The service takes only ASCII in this header; other characters must come as \u escapes.
    for (const unsigned char c : argument) {
        if (c >= 0x7F || c < 0x20)
            return badRequest(res, function, "HTTP header \"Dropbox-API-Arg\": could not decode input as JSON");
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(argument), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return badRequest(res, function, "HTTP header \"Dropbox-API-Arg\": could not decode input as JSON");
    const QJsonObject arg = document.object();

    const QString format = arg.value("format").toString("jpeg");
    if (format != "jpeg" && format != "png")
        return badRequest(res, function, "HTTP header \"Dropbox-API-Arg\": format: unknown tag");
    static const QStringList sizes = {"w32h32",   "w64h64",   "w128h128", "w256h256",  "w480h320",
                                      "w640h480", "w960h640", "w1024h768", "w2048h1536"};
    const QString size = arg.value("size").toString("w64h64");
    if (!sizes.contains(size))
        return badRequest(res, function, "HTTP header \"Dropbox-API-Arg\": size: unknown tag");

    std::string problem;
    const Resolved target = resolve(s(arg.value("path").toString()), problem);
    if (!target.ok && problem == "pattern")
        return badRequest(res, function, "HTTP header \"Dropbox-API-Arg\": path: did not match pattern");
    const Node* node = target.ok && !target.root ? find(target.key) : nullptr;
    if (!node)
        return routeError(res, {"path", "not_found"});
    if (node->entry.isFolder)
        return routeError(res, {"path", "not_file"});
    static const QStringList imageExtensions = {"jpg", "jpeg", "png", "tiff", "tif", "gif", "bmp", "webp"};
    const QString extension = q(node->entry.name).section('.', -1).toLower();
    if (!q(node->entry.name).contains('.') || !imageExtensions.contains(extension))
        return routeError(res, {"unsupported_extension"});

    const QRegularExpressionMatch dims = QRegularExpression("^w(\\d+)h(\\d+)$").match(size);
    QImage image(dims.captured(1).toInt(), dims.captured(2).toInt(), QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format == "png" ? "PNG" : "JPEG");
    res.status = 200;
    res.set_header("Dropbox-API-Result", asciiJson(metadata(node->entry)));
    res.set_content(bytes.toStdString(), format == "png" ? "image/png" : "image/jpeg");
}

// ---------------------------------------------------------------- content host transfers

namespace {

uint32_t seedOf(const std::string& id)
{
    return uint32_t(std::hash<std::string>{}(id));
}

bool isOctetStream(const httplib::Request& req)
{
    const std::string type = req.get_header_value("Content-Type");
    return type.rfind("application/octet-stream", 0) == 0;
}

} // namespace

std::optional<QJsonObject> DropboxService::Impl::headerArgument(const httplib::Request& req, httplib::Response& res,
                                                                const std::string& function)
{
    const std::string argument = req.get_header_value("Dropbox-API-Arg");
    if (argument.empty()) {
        badRequest(res, function, "Must provide HTTP header \"Dropbox-API-Arg\" or URL parameter \"arg\".");
        return std::nullopt;
    }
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

std::string DropboxService::Impl::generatedBytes(const DropboxEntry& entry, uint64_t offset, size_t length)
{
    std::string bytes(length, '\0');
    contenthost::generate(seedOf(entry.id), offset, bytes.data(), length);
    return bytes;
}

void DropboxService::Impl::download(const httplib::Request& req, httplib::Response& res,
                                    const std::shared_ptr<Impl>& self)
{
    const std::string function = "files/download";
    const auto arg = headerArgument(req, res, function);
    if (!arg)
        return;
    // A download counts from its arrival (waiting at the gate too) to its last byte.
    downloadBegan();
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

    passGate();
    DropboxEntry entry;
    std::shared_ptr<const std::string> content;
    {
        std::lock_guard lock(mutex);
        std::string problem;
        const Resolved target = resolve(s(arg->value("path").toString()), problem);
        if (!target.ok && problem == "pattern")
            return badRequest(res, function, "HTTP header \"Dropbox-API-Arg\": path: did not match pattern");
        const Node* node = target.ok && !target.root ? find(target.key) : nullptr;
        if (!node)
            return routeError(res, {"path", "not_found"});
        if (node->entry.isFolder)
            return routeError(res, {"path", "not_file"});
        entry = node->entry;
        content = node->content;
    }
    const uint64_t size = content ? content->size() : uint64_t(std::max<int64_t>(0, entry.size));
    res.set_header("Dropbox-API-Result", asciiJson(metadata(entry)));
    res.status = 200;
    if (!req.get_header_value("Range").empty()) {
        uint64_t first = 0;
        int64_t last = -1;
        if (!contenthost::parseRange(req.get_header_value("Range"), first, last) || first >= size) {
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(size));
            res.set_content("", "text/plain");
            return;
        }
        // The server library cuts the range out of the whole body and writes Content-Range.
        res.status = 206;
    }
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
    res.set_content_provider(
        size_t(size), "application/octet-stream",
        [entry, content, piecePause](size_t offset, size_t wanted, httplib::DataSink& sink) {
            const size_t n = std::min(wanted, piecePause.count() > 0 ? size_t(16 * 1024) : size_t(256 * 1024));
            if (piecePause.count() > 0)
                std::this_thread::sleep_for(piecePause);
            if (content)
                return sink.write(content->data() + offset, n);
            const std::string bytes = generatedBytes(entry, offset, n);
            return sink.write(bytes.data(), n);
        },
        [self](bool) { self->downloadEnded(); });
}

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
    std::snprintf(buffer, sizeof buffer, "AAAAAAAAS%012llx", static_cast<unsigned long long>(nextSession++));
    const std::string id = buffer;
    sessions[id].bytes = req.body;
    calls.push_back({"start", id, 0, req.body.size()});
    replyJson(res, 200, {{"session_id", q(id)}});
}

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
    passGate();
    std::lock_guard lock(mutex);
    const std::string id = s(cursor.value("session_id").toString());
    const auto session = sessions.find(id);
    if (session == sessions.end())
        return routeError(res, finish ? QStringList{"lookup_failed", "not_found"} : QStringList{"not_found"});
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

    const QJsonObject commit = arg->value("commit").toObject();
    std::string problem;
    const Resolved target = resolve(s(commit.value("path").toString()), problem);
    if (!target.ok) {
        if (problem == "pattern")
            return badRequest(res, function, "HTTP header \"Dropbox-API-Arg\": commit.path: did not match pattern");
        return routeError(res, {"path", "malformed_path"});
    }
    if (target.root)
        return routeError(res, {"path", "conflict", "folder"});
    std::string display = target.display;
    if (Node* existing = find(target.key)) {
        if (!commit.value("autorename").toBool())
            return routeError(res, {"path", "conflict", existing->entry.isFolder ? "folder" : "file"});
        display = freeDisplay(display, false);
    }
    if (!ensureParents(display))
        return routeError(res, {"path", "conflict", "file"});
    auto bytes = std::make_shared<std::string>(std::move(session->second.bytes));
    *bytes += req.body;
    sessions.erase(session);
    const std::string stamp = nowStamp();
    Node& node = insert(display, false, int64_t(bytes->size()), stamp);
    node.content = std::move(bytes);
    calls.push_back({"finish", id, offset, req.body.size()});
    replyJson(res, 200, metadata(node.entry, false));
}

// ---------------------------------------------------------------- public side

DropboxService::DropboxService() : d(std::make_shared<Impl>()) {}

DropboxService::~DropboxService()
{
    // Calls still waiting at the gate answer now.
    std::lock_guard lock(d->gateMutex);
    d->closing = true;
    d->gateChanged.notify_all();
}

std::string DropboxService::apiPath(const std::string& route)
{
    return std::string(prefixes::kDropboxApi) + "/" + route;
}

std::string DropboxService::contentPath(const std::string& route)
{
    return std::string(prefixes::kDropboxContent) + "/" + route;
}

std::shared_ptr<DropboxService> DropboxService::install(FakeCloud& cloud)
{
    std::shared_ptr<DropboxService> service(new DropboxService());
    std::weak_ptr<Impl> weak = service->d;

    using RouteBody = std::function<void(Impl&, const httplib::Request&, httplib::Response&)>;
    auto on = [&](const std::string& path, RouteBody body) {
        cloud.route("POST", path, [weak, body](const httplib::Request& req, httplib::Response& res) {
            auto impl = weak.lock();
            if (!impl) {
                res.status = 503;
                return;
            }
            std::lock_guard lock(impl->mutex);
            if (impl->authorized(req, res))
                body(*impl, req, res);
        });
    };
    // RPC calls: a JSON body ("null" or nothing for calls without arguments).
    auto rpc = [&](const std::string& route, bool needsBody,
                   std::function<void(Impl&, const QJsonObject&, httplib::Response&)> handler) {
        on(apiPath(route), [route, needsBody, handler](Impl& impl, const httplib::Request& req,
                                                       httplib::Response& res) {
            QJsonObject body;
            const bool empty = req.body.empty() || req.body == "null";
            if (needsBody || !empty) {
                QJsonParseError error{};
                const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(req.body), &error);
                if (error.error != QJsonParseError::NoError || (needsBody && !document.isObject()))
                    return badRequest(res, route.substr(2), "request body: could not decode input as JSON");
                body = document.object();
            }
            handler(impl, body, res);
        });
    };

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
    rpc("2/users/get_space_usage", false, [](Impl& impl, const QJsonObject&, httplib::Response& res) {
        QJsonObject reply{{"used", qint64(impl.account.used)}};
        if (impl.account.allocated)
            reply.insert("allocation", QJsonObject{{".tag", "individual"}, {"allocated", qint64(*impl.account.allocated)}});
        replyJson(res, 200, reply);
    });
    rpc("2/files/list_folder", true, [](Impl& impl, const QJsonObject& body, httplib::Response& res) {
        impl.listFolder(body, res);
    });
    rpc("2/files/list_folder/continue", true, [](Impl& impl, const QJsonObject& body, httplib::Response& res) {
        impl.listFolderContinue(body, res);
    });
    rpc("2/files/search", true, [](Impl& impl, const QJsonObject& body, httplib::Response& res) {
        impl.search(body, res);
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
    on(contentPath("2/files/get_thumbnail"),
       [](Impl& impl, const httplib::Request& req, httplib::Response& res) { impl.thumbnail(req, res); });

    // Transfers wait at the gate without holding the service's lock.
    using TransferBody = std::function<void(const std::shared_ptr<Impl>&, const httplib::Request&, httplib::Response&)>;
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

void DropboxService::addAccessToken(const std::string& token)
{
    std::lock_guard lock(d->mutex);
    d->tokens.insert(token);
}

void DropboxService::revokeAccessToken(const std::string& token)
{
    std::lock_guard lock(d->mutex);
    d->tokens.erase(token);
}

void DropboxService::setTokenValidator(std::function<bool(const std::string&)> validator)
{
    std::lock_guard lock(d->mutex);
    d->validator = std::move(validator);
}

void DropboxService::setAccount(const Account& account)
{
    std::lock_guard lock(d->mutex);
    d->account = account;
}

std::string DropboxService::addFolder(const std::string& path)
{
    std::lock_guard lock(d->mutex);
    if (Impl::Node* node = d->find(lower(path)))
        return node->entry.id;
    if (!d->ensureParents(path))
        return {};
    return d->insert(path, true, 0, {}).entry.id;
}

std::string DropboxService::addFile(const std::string& path, int64_t size, const std::string& modified)
{
    std::lock_guard lock(d->mutex);
    if (!d->ensureParents(path))
        return {};
    return d->insert(path, false, size, modified).entry.id;
}

std::optional<DropboxEntry> DropboxService::entryAt(const std::string& path) const
{
    std::lock_guard lock(d->mutex);
    if (const Impl::Node* node = d->find(lower(path)))
        return node->entry;
    return std::nullopt;
}

std::optional<DropboxEntry> DropboxService::entryWithId(const std::string& id) const
{
    std::lock_guard lock(d->mutex);
    if (const Impl::Node* node = d->findId(id))
        return node->entry;
    return std::nullopt;
}

std::vector<DropboxEntry> DropboxService::children(const std::string& folderPath) const
{
    std::lock_guard lock(d->mutex);
    const std::string key = folderPath == "/" ? std::string() : lower(folderPath);
    std::vector<DropboxEntry> out;
    for (const Impl::Node* node : d->childrenOf(key))
        out.push_back(node->entry);
    return out;
}

size_t DropboxService::entryCount() const
{
    std::lock_guard lock(d->mutex);
    return d->nodes.size();
}

std::string DropboxService::addFileWithContent(const std::string& path, const std::string& bytes,
                                              const std::string& modified)
{
    std::lock_guard lock(d->mutex);
    if (!d->ensureParents(path))
        return {};
    Impl::Node& node = d->insert(path, false, int64_t(bytes.size()), modified);
    node.content = std::make_shared<const std::string>(bytes);
    return node.entry.id;
}

std::optional<std::string> DropboxService::fileContent(const std::string& path) const
{
    std::lock_guard lock(d->mutex);
    const Impl::Node* node = d->find(lower(path));
    if (!node || node->entry.isFolder)
        return std::nullopt;
    if (node->content)
        return *node->content;
    return Impl::generatedBytes(node->entry, 0, size_t(std::max<int64_t>(0, node->entry.size)));
}

std::vector<DropboxService::SessionCall> DropboxService::sessionCalls() const
{
    std::lock_guard lock(d->mutex);
    return d->calls;
}

size_t DropboxService::openSessionCount() const
{
    std::lock_guard lock(d->mutex);
    return d->sessions.size();
}

void DropboxService::holdTransfers(bool hold)
{
    std::lock_guard lock(d->gateMutex);
    d->gateHeld = hold;
    d->gateChanged.notify_all();
}

int DropboxService::heldTransferCount() const
{
    std::lock_guard lock(d->gateMutex);
    return d->waiting;
}

void DropboxService::setDownloadPace(std::chrono::milliseconds perPiece)
{
    std::lock_guard lock(d->gateMutex);
    d->pace = perPiece;
}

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

void DropboxService::setStorageFull(bool full)
{
    std::lock_guard lock(d->mutex);
    d->storageFull = full;
}

namespace {

Fault answerFault(int status, int count, std::string body)
{
    Fault fault;
    fault.status = status;
    fault.count = count;
    fault.body = std::move(body);
    return fault;
}

} // namespace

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

Fault DropboxService::storageFullFault(int count)
{
    return answerFault(507, count,
                       R"({"error_summary": "insufficient_space/..", "error": {".tag": "insufficient_space"}})");
}

} // namespace fakecloud
