/*
 * Serves a Box-style REST API over an in-memory FileTree held in Impl. It covers item metadata,
 * folder listing by offset or marker, search, folder creation, rename, move, copy, delete,
 * thumbnails, downloads, and both single-request and chunked uploads. install registers every
 * route: API and upload routes first spend a throttle credit, then check the bearer token, then
 * call one Impl method that writes the reply. Control methods set counters that handlers count
 * down to answer 429 or 202. A chunked upload runs openSession, part per range, optionally
 * listParts, then commit; a download runs content, which redirects with a grant, then download.
 */
#include "emulator/BoxService.h"

#include "emulator/ContentDigests.h"
#include "emulator/ContentHost.h"
#include "emulator/EmulatorJson.h"
#include "emulator/FileTree.h"
#include "emulator/ServicePrefixes.h"
#include "emulator/TreeAdapter.h"

#include <httplib.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <map>
#include <mutex>
#include <set>

namespace fakecloud {

namespace {

using emulatorjson::q;
using emulatorjson::s;

// Writes a Box-shaped error body with the given status and code plus a random request_id;
// context_info is added only when context has entries, as with the conflicts list of a 409 name
// clash.
void boxError(httplib::Response& res, int status, const QString& code, const QString& message,
              const QJsonObject& context = {})
{
    QJsonObject body{{"type", "error"},
                     {"status", status},
                     {"code", code},
                     {"message", message},
                     {"help_url", "https://developer.box.com/guides/api-calls/permissions-and-errors/common-errors/"},
                     {"request_id", q(emulatorjson::randomHex(12))}};
    if (!context.isEmpty())
        body.insert("context_info", context);
    emulatorjson::reply(res, status, body);
}

// Box writes times with their offset.
QString boxTime(const std::string& stamp)
{
    // An empty stamp falls back to a fixed time; a trailing Z is then swapped for the -00:00
    // offset, so a stamp ending "05Z" comes out ending "05-00:00".
    QString text = q(stamp.empty() ? "2019-01-02T03:04:05Z" : stamp);
    if (text.endsWith('Z'))
        text = text.left(text.size() - 1) + "-00:00";
    return text;
}

std::string nowStamp()
{
    // UTC to the second with a trailing Z, the form boxTime later rewrites into an offset.
    return s(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")));
}

// Names Box refuses: empty, "." and "..", slashes, more than 255 characters, or
// blanks at either end.
bool validName(const std::string& name)
{
    const QString text = q(name);
    // The trimmed() test catches whitespace at either end: " notes.txt" differs from its trimmed
    // form and is refused. The 255 limit counts UTF-16 code units of the QString.
    if (text.isEmpty() || text == "." || text == ".." || text.size() > 255 || text.trimmed() != text)
        return false;
    // Forward and back slashes are both refused anywhere in the name, not only at the ends.
    return !text.contains('/') && !text.contains('\\');
}

QByteArray sha1(const std::string& bytes)
{
    // The raw 20-byte SHA-1 rather than hex, so it compares directly with the base64-decoded
    // Digest header.
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha1);
}

// "sha=<base64>" of a Digest header; empty when it names none.
QByteArray digestOf(const std::string& header)
{
    const QString text = q(header).trimmed();
    // The prefix test ignores case, so "SHA=..." is accepted as well. Any other value, including a
    // missing header, gives an empty array, which part and commit treat as a refused digest.
    if (!text.startsWith("sha=", Qt::CaseInsensitive))
        return {};
    return QByteArray::fromBase64(text.mid(4).toLatin1());
}

} // namespace

// All state of one service: the tree and quota from AdapterState, upload sessions, download
// grants, the counters that force throttled or pending replies, and the log. The public setters of
// BoxService take mutex before changing it.
struct BoxService::Impl : AdapterState {
    // One chunked upload: target folder, name and declared size, plus parts keyed by their
    // starting offset and a second map from each random part id back to that offset. part inserts
    // into both together, so every offset in partIds has a stored part.
    struct Session {
        FileTree::Id parent;
        std::string name;
        int64_t size = 0;
        std::map<int64_t, std::string> parts;      // offset -> bytes
        std::map<std::string, int64_t> partIds;    // part_id -> offset
    };

    // Box refuses offset paging past this many entries; marker paging goes on.
    static constexpr int64_t kMaxOffset = 10000;

    // Feeds the id generator handed to FileTree, so created items get the ids "1001", "1002" and
    // so on in creation order.
    uint64_t nextId = 1001;
    std::string ownerName = "Aaron Levie";
    std::string ownerEmail = "ceo@example.com";
    // Filled by content and checked by download; a grant is accepted only for the file id it was
    // issued for.
    std::map<std::string, std::string> downloadGrants;  // grant -> file id
    std::map<std::string, Session> sessions;
    SessionLog log;
    // Number of upcoming thumbnail requests for decodable images that answer 202 instead of an
    // image, one per request.
    int pendingThumbnails = 0;
    // Number of upcoming commits that pass every part and digest check and still answer 202,
    // leaving the session open.
    int pendingCommits = 0;
    // Copied into unreadyDownloads for every file that store makes while it is above zero.
    int freshDownloadWaits = 0;
    std::map<FileTree::Id, int> unreadyDownloads;  // file id -> content calls still answered 202
    // Number of upcoming API and upload calls that answer 429; throttleSeconds goes into their
    // Retry-After header.
    int throttleCount = 0;
    int throttleSeconds = 1;
    FakeCloud* cloud = nullptr;

    // The id lambda reads nextId through this, so each new item takes the counter's value at the
    // moment it is made.
    Impl()
        : AdapterState(FileTree::Options{"0", true, FileTree::ClashStyle::BeforeExtension,
                                         [this] { return std::to_string(nextId++); }},
                       10737418240)
    {
    }

    // The download host: the same server under another host name.
    std::string otherOrigin() const { return otherOriginOf(*cloud); }

    // Checks the bearer token with acceptsToken; on refusal it has already written a 401 with a
    // WWW-Authenticate challenge, so callers only need to stop.
    bool authorized(const httplib::Request& req, httplib::Response& res)
    {
        const bool ok = acceptsToken(bearerToken(req));
        if (!ok) {
            res.set_header("WWW-Authenticate", "Bearer realm=\"Service\", error=\"invalid_token\"");
            boxError(res, 401, "unauthorized", "Unauthorized");
        }
        return ok;
    }

    bool throttled(httplib::Response& res)
    {
        // Each throttled call spends one credit: throttle(2, 5) makes the next two calls answer
        // 429 with Retry-After 5, after which calls pass again.
        if (throttleCount <= 0)
            return false;
        --throttleCount;
        res.set_header("Retry-After", std::to_string(throttleSeconds));
        boxError(res, 429, "rate_limit_exceeded", "Request rate limit exceeded, please try again later");
        return true;
    }

    // "fields" of the request: none means the standard set.
    static std::optional<QSet<QString>> fieldsOf(const httplib::Request& req)
    {
        // Without the parameter every field is kept. "fields=size,parent" keeps those two besides
        // the type, id, etag and name that mini always adds, and "fields=" gives an empty set that
        // keeps only those four.
        if (!req.has_param("fields"))
            return std::nullopt;
        const QStringList list = q(req.get_param_value("fields")).split(',', Qt::SkipEmptyParts);
        return QSet<QString>(list.begin(), list.end());
    }

    // The compact form used for items and their parents; etag is the node's revision, and the root
    // is always named "All Files" whatever its stored name.
    QJsonObject mini(const FileTree::Node& node) const
    {
        return QJsonObject{{"type", node.isFolder ? "folder" : "file"},
                           {"id", q(node.id)},
                           {"etag", QString::number(node.revision)},
                           {"name", node.id == tree.rootId() ? QStringLiteral("All Files") : q(node.name)}};
    }

    int64_t sizeOf(const FileTree::Node& node) const
    {
        // A folder's size is the sum of every file below it at any depth; folders themselves add
        // nothing, so an empty folder is 0 and the root reports all stored bytes.
        if (!node.isFolder)
            return node.size;
        int64_t total = 0;
        for (const FileTree::Node* below : tree.descendants(node.id))
            total += below->isFolder ? 0 : below->size;
        return total;
    }

    QJsonObject record(const FileTree::Node& node, const std::optional<QSet<QString>>& fields = std::nullopt) const
    {
        QJsonObject object = mini(node);
        // With no fields list, wants is true for every field.
        const auto wants = [&](const char* field) { return !fields || fields->contains(QLatin1String(field)); };
        if (wants("size"))
            object.insert("size", qint64(sizeOf(node)));
        if (!node.isFolder && wants("sha1"))
            object.insert("sha1", q(digests::of(tree, node, digests::Kind::Sha1Hex)));
        if (wants("created_at"))
            object.insert("created_at", node.id == tree.rootId() ? QJsonValue() : QJsonValue(boxTime(node.clientModified)));
        if (wants("modified_at"))
            object.insert("modified_at",
                          node.id == tree.rootId() ? QJsonValue() : QJsonValue(boxTime(node.serverModified)));
        if (wants("parent")) {
            // The root has an empty parent and gets null; a parent id that no longer resolves also
            // gives null.
            const FileTree::Node* parent = node.parent.empty() ? nullptr : tree.node(node.parent);
            object.insert("parent", parent ? QJsonValue(mini(*parent)) : QJsonValue());
        }
        return object;
    }

    // The item behind "folders/{id}" or "files/{id}": the kind must match.
    const FileTree::Node* itemOr404(const std::string& kind, const std::string& id, httplib::Response& res) const
    {
        const FileTree::Node* node = tree.node(id);
        // A file id requested under "folders" or a folder id under "files" answers 404, the same
        // as an unknown id.
        if (!node || node->isFolder != (kind == "folders")) {
            boxError(res, 404, "not_found", "Not Found");
            return nullptr;
        }
        return node;
    }

    const FileTree::Node* parentFolder(const QJsonValue& reference, httplib::Response& res) const
    {
        // The reference is an object such as {"id": "1001"}; a missing object, a missing id, an
        // unknown id or a file id all answer 404.
        const QString id = reference.toObject().value("id").toString();
        const FileTree::Node* node = id.isEmpty() ? nullptr : tree.node(s(id));
        if (!node || !node->isFolder) {
            boxError(res, 404, "not_found", "The parent folder was not found.");
            return nullptr;
        }
        return node;
    }

    // A free name in the folder, or an answer of 409 naming the item in the way.
    bool nameFree(const FileTree::Id& folder, const std::string& name, httplib::Response& res,
                  const FileTree::Id& except = {}) const
    {
        // except lets an item keep its own name: update passes the item's id, so renaming to the
        // current name is not a clash.
        if (!tree.nameTaken(folder, name, except))
            return true;
        QJsonArray conflicts;
        // The conflict entry is listed only when tree.child finds the holder; a file holder also
        // carries its sha1.
        if (const FileTree::Node* taken = tree.child(folder, name)) {
            QJsonObject conflict = mini(*taken);
            if (!taken->isFolder)
                conflict.insert("sha1", q(digests::of(tree, *taken, digests::Kind::Sha1Hex)));
            conflicts.append(conflict);
        }
        boxError(res, 409, "item_name_in_use", "Item with the same name already exists",
                 QJsonObject{{"conflicts", conflicts}});
        return false;
    }

    // "limit" and "offset" of a page; false after answering 400.
    static bool pageOf(const httplib::Request& req, int defaultLimit, int maxLimit, int maxOffset, int& limit,
                       int64_t& offset, httplib::Response& res)
    {
        bool ok = true;
        // ok stays true when limit is absent; a non-number, 0 or anything above maxLimit is 400.
        limit = req.has_param("limit") ? q(req.get_param_value("limit")).toInt(&ok) : defaultLimit;
        if (!ok || limit < 1 || limit > maxLimit) {
            boxError(res, 400, "bad_request", "Invalid value for limit.");
            return false;
        }
        offset = req.has_param("offset") ? q(req.get_param_value("offset")).toLongLong(&ok) : 0;
        // With maxOffset 10000, offset 10000 passes and 10001 is refused; a maxOffset of 0 or less
        // turns the cap off. The limit is checked first, so a bad limit masks a bad offset.
        if (!ok || offset < 0 || (maxOffset > 0 && offset > maxOffset)) {
            boxError(res, 400, "bad_request", "Invalid value for offset.");
            return false;
        }
        return true;
    }

    void items(const std::string& id, const httplib::Request& req, httplib::Response& res)
    {
        const FileTree::Node* folder = itemOr404("folders", id, res);
        if (!folder)
            return;
        const auto fields = fieldsOf(req);
        // The reply advertises type-then-name order, while the entries come in the order
        // tree.children returns them.
        const std::vector<const FileTree::Node*> children = tree.children(folder->id);
        // Only the exact value "true" switches to marker paging, which reads no offset and so is
        // not bound by kMaxOffset.
        if (req.get_param_value("usemarker") == "true")
            return markerPage(children, fields, req, res);
        int limit = 0;
        int64_t offset = 0;
        if (!pageOf(req, 100, 1000, kMaxOffset, limit, offset, res))
            return;
        QJsonArray entries;
        // With 250 children, offset 200 and limit 100 give entries 200 to 249 and total_count 250;
        // an offset past the end gives an empty page, not an error.
        for (int64_t i = offset; i < int64_t(children.size()) && i < offset + limit; ++i)
            entries.append(record(*children[size_t(i)], fields));
        emulatorjson::reply(res, 200,
                            QJsonObject{{"total_count", qint64(children.size())},
                                        {"entries", entries},
                                        {"offset", qint64(offset)},
                                        {"limit", limit},
                                        {"order", QJsonArray{QJsonObject{{"by", "type"}, {"direction", "ASC"}},
                                                             QJsonObject{{"by", "name"}, {"direction", "ASC"}}}}});
    }

    // A page by marker: the marker is opaque to the client; here it names the next entry.
    void markerPage(const std::vector<const FileTree::Node*>& children, const std::optional<QSet<QString>>& fields,
                    const httplib::Request& req, httplib::Response& res)
    {
        bool ok = true;
        // Same limit rules as pageOf; no offset is read on this path.
        const int limit = req.has_param("limit") ? q(req.get_param_value("limit")).toInt(&ok) : 100;
        if (!ok || limit < 1 || limit > 1000)
            return boxError(res, 400, "bad_request", "Invalid value for limit.");
        int64_t first = 0;
        if (req.has_param("marker")) {
            // The marker is base64url text of "entry:" followed by an index. Anything that does
            // not decode to that prefix becomes -1 and is refused; an index equal to the child
            // count is allowed and yields an empty page.
            const QByteArray decoded = QByteArray::fromBase64(QByteArray::fromStdString(req.get_param_value("marker")),
                                                              QByteArray::Base64UrlEncoding);
            first = decoded.startsWith("entry:") ? decoded.mid(6).toLongLong(&ok) : -1;
            if (!ok || first < 0 || first > int64_t(children.size()))
                return boxError(res, 400, "invalid_parameter", "Invalid value for marker.");
        }
        QJsonArray entries;
        for (int64_t i = first; i < int64_t(children.size()) && i < first + limit; ++i)
            entries.append(record(*children[size_t(i)], fields));
        // With 250 children and limit 100, the first page starts at index 0 and its next_marker
        // holds entry:100. From entry:200 the next index would be 300, which is not below 250, so
        // next_marker is null and the listing ends.
        const int64_t next = first + limit;
        const QJsonValue marker = next < int64_t(children.size())
                                      ? QJsonValue(QString::fromLatin1(("entry:" + QByteArray::number(next))
                                                                           .toBase64(QByteArray::Base64UrlEncoding)))
                                      : QJsonValue(QJsonValue::Null);
        emulatorjson::reply(res, 200,
                            QJsonObject{{"entries", entries},
                                        {"limit", limit},
                                        {"next_marker", marker},
                                        {"order", QJsonArray{QJsonObject{{"by", "type"}, {"direction", "ASC"}},
                                                             QJsonObject{{"by", "name"}, {"direction", "ASC"}}}}});
    }

    void search(const httplib::Request& req, httplib::Response& res)
    {
        // A blank or whitespace-only query is refused before the paging parameters are read.
        const QString query = q(req.get_param_value("query")).trimmed();
        if (query.isEmpty())
            return boxError(res, 400, "bad_request", "A search needs a query.");
        int limit = 0;
        int64_t offset = 0;
        if (!pageOf(req, 30, 200, kMaxOffset, limit, offset, res))
            return;
        const auto fields = fieldsOf(req);
        std::vector<const FileTree::Node*> hits;
        // Matches as a case-insensitive substring of the name, over files and folders at any depth
        // below the root: "rep" finds "Report.pdf" and "prep". total_count is the hit count before
        // paging.
        for (const FileTree::Node* node : tree.descendants(tree.rootId()))
            if (q(node->name).toCaseFolded().contains(query.toCaseFolded()))
                hits.push_back(node);
        QJsonArray entries;
        for (int64_t i = offset; i < int64_t(hits.size()) && i < offset + limit; ++i)
            entries.append(record(*hits[size_t(i)], fields));
        emulatorjson::reply(res, 200,
                            QJsonObject{{"total_count", qint64(hits.size())},
                                        {"limit", limit},
                                        {"offset", qint64(offset)},
                                        {"type", "search_results_items"},
                                        {"entries", entries}});
    }

    void createFolder(const httplib::Request& req, httplib::Response& res)
    {
        const QJsonObject body = emulatorjson::jsonBody(req);
        // The order of checks sets the status: missing fields 400, bad name 400, unknown parent
        // 404, name in use 409, otherwise 201 with the new folder's full record.
        if (!body.value("name").isString() || !body.value("parent").isObject())
            return boxError(res, 400, "bad_request", "A folder needs \"name\" and \"parent\".");
        const std::string name = s(body.value("name").toString());
        if (!validName(name))
            return boxError(res, 400, "item_name_invalid", "Item name invalid");
        const FileTree::Node* parent = parentFolder(body.value("parent"), res);
        if (!parent || !nameFree(parent->id, name, res))
            return;
        emulatorjson::reply(res, 201, record(tree.addFolder(parent->id, name)));
    }

    void update(const std::string& kind, const std::string& id, const httplib::Request& req, httplib::Response& res)
    {
        const FileTree::Node* node = itemOr404(kind, id, res);
        if (!node)
            return;
        // The root is refused before the body is read.
        if (node->id == tree.rootId())
            return boxError(res, 403, "access_denied_insufficient_permissions", "The root cannot be changed.");
        const QJsonObject body = emulatorjson::jsonBody(req);
        // Starts from the current parent and name, so a body with only "name" renames in place and
        // one with only "parent" moves the item under its present name.
        FileTree::Id parent = node->parent;
        if (body.contains("parent")) {
            const FileTree::Node* folder = parentFolder(body.value("parent"), res);
            if (!folder)
                return;
            // Refuses a target folder that tree.isInside reports as lying within the item, which
            // keeps a folder from becoming its own ancestor.
            if (tree.isInside(folder->id, node->id))
                return boxError(res, 400, "bad_request", "An item cannot be moved into itself.");
            parent = folder->id;
        }
        // A "name" that is present but not a string becomes empty and is refused by validName.
        const std::string name = body.contains("name") ? s(body.value("name").toString()) : node->name;
        if (!validName(name))
            return boxError(res, 400, "item_name_invalid", "Item name invalid");
        if (!nameFree(parent, name, res, node->id))
            return;
        // The id is copied before the move and the node is looked up again afterwards, so the
        // reply reflects the tree after moving.
        const FileTree::Id itemId = node->id;
        tree.move(itemId, parent, name);
        emulatorjson::reply(res, 200, record(*tree.node(itemId)));
    }

    void copy(const std::string& kind, const std::string& id, const httplib::Request& req, httplib::Response& res)
    {
        const FileTree::Node* node = itemOr404(kind, id, res);
        if (!node)
            return;
        const QJsonObject body = emulatorjson::jsonBody(req);
        if (!body.value("parent").isObject())
            return boxError(res, 400, "bad_request", "A copy needs \"parent\".");
        const FileTree::Node* folder = parentFolder(body.value("parent"), res);
        if (!folder)
            return;
        // Same containment test as update, so a folder cannot be copied into itself or anything
        // below it.
        if (tree.isInside(folder->id, node->id))
            return boxError(res, 400, "bad_request", "An item cannot be copied into itself.");
        const std::string name = body.contains("name") ? s(body.value("name").toString()) : node->name;
        if (!validName(name))
            return boxError(res, 400, "item_name_invalid", "Item name invalid");
        // The item's whole size must fit the remaining quota, counting every file below it for a
        // folder; this is checked before the name, and the copy is stamped with the current time.
        if (!fits(sizeOf(*node)))
            return boxError(res, 403, "storage_limit_exceeded", "Account storage limit reached");
        if (!nameFree(folder->id, name, res))
            return;
        emulatorjson::reply(res, 201, record(tree.copy(node->id, folder->id, name, nowStamp())));
    }

    void remove(const std::string& kind, const std::string& id, const httplib::Request& req, httplib::Response& res)
    {
        const FileTree::Node* node = itemOr404(kind, id, res);
        if (!node)
            return;
        if (node->id == tree.rootId())
            return boxError(res, 403, "access_denied_insufficient_permissions", "The root cannot be deleted.");
        // A folder with children is deleted only with recursive=true; an empty folder or a file
        // needs no flag. Success is 204 with no body.
        if (node->isFolder && !tree.children(node->id).empty() && req.get_param_value("recursive") != "true")
            return boxError(res, 400, "folder_not_empty", "Cannot delete - folder not empty");
        tree.remove(node->id);
        res.status = 204;
    }

    void thumbnail(const std::string& id, const std::string& format, const httplib::Request& req,
                   httplib::Response& res)
    {
        const FileTree::Node* node = itemOr404("files", id, res);
        if (!node)
            return;
        if (format != "png" && format != "jpg")
            return boxError(res, 400, "bad_request", "Thumbnails are made as png or jpg.");
        // wanted ends as the largest min_ value asked for, at least 32; max_ values are only
        // range-checked and do not change the size chosen.
        int wanted = 32;
        for (const char* name : {"min_height", "min_width", "max_height", "max_width"}) {
            if (!req.has_param(name))
                continue;
            bool ok = false;
            const int value = q(req.get_param_value(name)).toInt(&ok);
            // png is made up to 256 pixels, jpg up to 320.
            if (!ok || value < 32 || value > (format == "png" ? 256 : 320))
                return boxError(res, 400, "requested_preview_unavailable", "The requested size is not available.");
            if (QLatin1String(name).startsWith(QLatin1String("min_")))
                wanted = std::max(wanted, value);
        }
        // The whole file is read and decoded. Anything Qt cannot load as an image answers 404, and
        // since this comes before the pending countdown, such requests never spend a pending
        // credit.
        const QImage picture = QImage::fromData(QByteArray::fromStdString(tree.read(*node, 0, size_t(node->size))));
        if (picture.isNull())
            return boxError(res, 404, "preview_cannot_be_generated", "A thumbnail cannot be made of this file.");
        // While pendingThumbnails is positive, each decodable request answers 202 with Retry-After
        // 1 and a fixed Location, spending one credit.
        if (pendingThumbnails > 0) {
            --pendingThumbnails;
            res.status = 202;
            res.set_header("Retry-After", "1");
            res.set_header("Location", "https://cdn01.boxcdn.net/_assets/thumbs/27x30/image/JPEG-ec8tS4.png");
            return;
        }
        const std::vector<int> sizes = format == "png" ? std::vector<int>{32, 64, 128, 256}
                                                       : std::vector<int>{32, 160, 320};
        // Picks the smallest preset at least as large as wanted: png with min_width=100 gives 128,
        // and jpg with min_height=200 gives 320. Because values are capped at the largest preset,
        // a match is always found.
        int edge = sizes.back();
        for (int size : sizes) {
            if (size >= wanted) {
                edge = size;
                break;
            }
        }
        // Scales into an edge-by-edge box keeping the aspect ratio, so a 400x200 picture with edge
        // 128 becomes 128x64.
        const QImage scaled = picture.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        scaled.save(&buffer, format == "png" ? "PNG" : "JPEG");
        res.status = 200;
        res.set_content(bytes.toStdString(), format == "png" ? "image/png" : "image/jpeg");
    }

    void content(const std::string& id, httplib::Response& res)
    {
        const FileTree::Node* node = itemOr404("files", id, res);
        if (!node)
            return;
        // After makeFreshDownloadsPending(2), a new file answers 202 twice: the count goes from 2
        // to 1, then from 1 to 0 and the entry is erased, and the third call gets the redirect.
        if (auto unready = unreadyDownloads.find(node->id); unready != unreadyDownloads.end()) {
            // A file uploaded moments ago: Box has not made it ready for download yet.
            if (--unready->second <= 0)
                unreadyDownloads.erase(unready);
            res.status = 202;
            res.set_header("Retry-After", "1");
            return;
        }
        // Each ready call mints a new random grant and answers 302 to the other host with the
        // grant in the query; download accepts it only for this file id.
        const std::string grant = emulatorjson::randomHex(32);
        downloadGrants[grant] = node->id;
        res.status = 302;
        res.set_header("Location", otherOrigin() + kDownloadPrefix + "/" + node->id + "?grant=" + grant);
    }

    void download(const std::string& id, const httplib::Request& req, httplib::Response& res)
    {
        auto grant = downloadGrants.find(req.get_param_value("grant"));
        // A missing grant, an unknown grant or a grant for another file is 403 before the tree is
        // consulted; a file deleted after its grant was issued gives 404.
        if (grant == downloadGrants.end() || grant->second != id)
            return boxError(res, 403, "access_denied", "The download address was refused.");
        const FileTree::Node* node = tree.node(id);
        if (!node)
            return boxError(res, 404, "not_found", "Not Found");
        replyWithContent(tree, *node, req, res);
    }

    // A new file in the folder; the reply is {"total_count": 1, "entries": [file]}.
    void store(const FileTree::Id& parent, const std::string& name, std::string bytes, httplib::Response& res)
    {
        // The size is taken before the bytes are moved into the shared buffer handed to the tree.
        const int64_t size = int64_t(bytes.size());
        const FileTree::Node& made =
            tree.addFile(parent, name, size, std::make_shared<const std::string>(std::move(bytes)), nowStamp());
        // A file made while freshDownloadWaits is set starts with that many 202 answers from
        // content.
        if (freshDownloadWaits > 0)
            unreadyDownloads[made.id] = freshDownloadWaits;
        emulatorjson::reply(res, 201, QJsonObject{{"total_count", 1}, {"entries", QJsonArray{record(made)}}});
    }

    void simpleUpload(const httplib::Request& req, httplib::Response& res)
    {
        // The header lists the multipart part names in arrival order, such as "attributes,file";
        // both must appear and attributes must come first, or the call is 400.
        const QStringList order = q(req.get_header_value(kMultipartOrderHeader)).split(',', Qt::SkipEmptyParts);
        const qsizetype attributesAt = order.indexOf("attributes");
        const qsizetype fileAt = order.indexOf("file");
        if (attributesAt < 0 || fileAt < 0)
            return boxError(res, 400, "bad_request", "An upload needs the parts \"attributes\" and \"file\".");
        if (fileAt < attributesAt)
            return boxError(res, 400, "metadata_after_file_contents",
                            "Metadata (attributes) must be sent before the file contents.");
        // Attributes that do not parse give an empty object, so the name is empty and the call
        // ends with item_name_invalid.
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray::fromStdString(req.get_file_value("attributes").content));
        const QJsonObject attributes = document.object();
        const std::string name = s(attributes.value("name").toString());
        if (!validName(name))
            return boxError(res, 400, "item_name_invalid", "Item name invalid");
        const FileTree::Node* parent = parentFolder(attributes.value("parent"), res);
        if (!parent)
            return;
        std::string bytes = req.get_file_value("file").content;
        // The storage check comes before the name check, so a file too large for the quota is
        // refused even if its name is also taken.
        if (!fits(int64_t(bytes.size())))
            return boxError(res, 409, "storage_limit_exceeded", "Account storage limit reached");
        if (!nameFree(parent->id, name, res))
            return;
        store(parent->id, name, std::move(bytes), res);
    }

    void openSession(const httplib::Request& req, httplib::Response& res)
    {
        const QJsonObject body = emulatorjson::jsonBody(req);
        // A missing or non-numeric file_size becomes -1, which kSessionMinimum refuses.
        const int64_t size = qint64(body.value("file_size").toDouble(-1));
        const std::string name = s(body.value("file_name").toString());
        if (!validName(name))
            return boxError(res, 400, "item_name_invalid", "Item name invalid");
        if (size < kSessionMinimum)
            return boxError(res, 400, "file_size_too_small", "File size is less than minimum allowed for this API");
        // folder_id is wrapped as {"id": ...} so that parentFolder does the lookup and the 404.
        const FileTree::Node* parent = parentFolder(QJsonObject{{"id", body.value("folder_id")}}, res);
        if (!parent)
            return;
        // Quota and name are checked here and again at commit, since the tree can change while
        // parts are uploaded.
        if (!fits(size))
            return boxError(res, 403, "storage_limit_exceeded", "Account storage limit reached");
        if (!nameFree(parent->id, name, res))
            return;
        // The random id keys sessions and forms every session endpoint on the upload host.
        const std::string id = emulatorjson::randomHex(32);
        sessions[id] = Session{parent->id, name, size, {}, {}};
        const std::string base = cloud->advertisedBaseUrl() + prefixes::kBoxUpload + "/files/upload_sessions/" + id;
        // total_parts is the ceiling of size over kPartSize: a size of twice kPartSize plus one
        // byte gives 3 parts.
        emulatorjson::reply(res, 201,
                            QJsonObject{{"id", q(id)},
                                        {"type", "upload_session"},
                                        {"session_expires_at", "2099-01-01T00:00:00Z"},
                                        {"part_size", qint64(kPartSize)},
                                        {"total_parts", qint64((size + kPartSize - 1) / kPartSize)},
                                        {"num_parts_processed", 0},
                                        {"session_endpoints", QJsonObject{{"upload_part", q(base)},
                                                                          {"commit", q(base + "/commit")},
                                                                          {"abort", q(base)},
                                                                          {"list_parts", q(base + "/parts")},
                                                                          {"status", q(base)}}}});
    }

    void part(const std::string& id, const httplib::Request& req, httplib::Response& res)
    {
        auto it = sessions.find(id);
        if (it == sessions.end())
            return boxError(res, 404, "not_found", "The upload session does not exist.");
        Session& session = it->second;
        // Content-Range must be exactly "bytes first-last/total": "bytes 0-99/1000" gives first 0,
        // last 99 and length 100.
        static const QRegularExpression rangePattern("^bytes (\\d+)-(\\d+)/(\\d+)$");
        const QRegularExpressionMatch m = rangePattern.match(q(req.get_header_value("Content-Range")));
        if (!m.hasMatch())
            return boxError(res, 400, "bad_request", "Content-Range is missing or malformed.");
        const int64_t first = m.captured(1).toLongLong();
        const int64_t last = m.captured(2).toLongLong();
        const int64_t total = m.captured(3).toLongLong();
        const int64_t length = last - first + 1;
        // total must equal the declared session size, the range must lie inside it, and the body
        // length must equal the range length; any mismatch is 416.
        if (total != session.size || last < first || last >= total || int64_t(req.body.size()) != length)
            return boxError(res, 416, "range_not_satisfiable", "The part does not match its Content-Range.");
        // Parts start on multiples of kPartSize and are exactly kPartSize long, except the last,
        // which must end at the file's end.
        if (first % kPartSize != 0 || (length != kPartSize && last + 1 != total))
            return boxError(res, 416, "range_not_satisfiable", "Parts must be of the session's part size.");
        const QByteArray digest = digestOf(req.get_header_value("Digest"));
        // The Digest header must carry the base64 SHA-1 of this body; a missing or wrong digest is
        // 412 and counted in log.refusedDigests.
        if (digest.isEmpty() || digest != sha1(req.body)) {
            ++log.refusedDigests;
            return boxError(res, 412, "sha1_mismatch", "The part's digest does not match its bytes.");
        }
        // Parts are never replaced: a range that a stored part covers is refused, even
        // with the same bytes.
        const auto after = session.parts.upper_bound(last);
        // upper_bound(last) finds the first part starting after this range, so the part before it
        // is the last one starting at or before last; the ranges overlap exactly when that part
        // ends past first.
        if (after != session.parts.begin()) {
            const auto before = std::prev(after);
            if (before->first + int64_t(before->second.size()) > first)
                return boxError(res, 416, "range_overlaps_existing_part",
                                 "The part's range overlaps a part already uploaded.");
        }
        // Stored under its offset, with a new random upper-case part id mapped back to it; the log
        // records the offset and length of each accepted part.
        session.parts[first] = req.body;
        const std::string partId = QByteArray::fromStdString(emulatorjson::randomHex(8)).toUpper().toStdString();
        session.partIds[partId] = first;
        log.parts.emplace_back(first, length);
        emulatorjson::reply(res, 200,
                            QJsonObject{{"part", QJsonObject{{"part_id", q(partId)},
                                                             {"offset", qint64(first)},
                                                             {"size", qint64(length)},
                                                             {"sha1", QString::fromLatin1(sha1(req.body).toHex())}}}});
    }

    // The parts a session holds, by offset, a page at a time ("offset", "limit" at most 1000).
    void listParts(const std::string& id, const httplib::Request& req, httplib::Response& res)
    {
        auto it = sessions.find(id);
        if (it == sessions.end())
            return boxError(res, 404, "not_found", "The upload session does not exist.");
        int limit = 0;
        int64_t offset = 0;
        if (!pageOf(req, 1000, 1000, int(kMaxOffset), limit, offset, res))
            return;
        const Session& session = it->second;
        // Inverts partIds so each stored part's id can be found by its offset.
        std::map<int64_t, std::string> idsByOffset;
        for (const auto& [partId, at] : session.partIds)
            idsByOffset[at] = partId;
        QJsonArray entries;
        int64_t index = 0;
        // Walks the parts in offset order, skipping the first offset of them and adding no more
        // once limit entries are listed; total_count is every part held.
        for (const auto& [at, bytes] : session.parts) {
            if (index++ < offset || entries.size() >= limit)
                continue;
            entries.append(QJsonObject{{"part_id", q(idsByOffset[at])},
                                       {"offset", qint64(at)},
                                       {"size", qint64(bytes.size())},
                                       {"sha1", QString::fromLatin1(sha1(bytes).toHex())}});
        }
        emulatorjson::reply(res, 200,
                            QJsonObject{{"total_count", qint64(session.parts.size())},
                                        {"limit", limit},
                                        {"offset", qint64(offset)},
                                        {"order", QJsonArray{QJsonObject{{"by", "type"}, {"direction", "ASC"}}}},
                                        {"entries", entries}});
    }

    void commit(const std::string& id, const httplib::Request& req, httplib::Response& res)
    {
        auto it = sessions.find(id);
        if (it == sessions.end())
            return boxError(res, 404, "not_found", "The upload session does not exist.");
        Session& session = it->second;
        const QJsonArray parts = emulatorjson::jsonBody(req).value("parts").toArray();
        // The parts named must be the parts held, in order, covering the whole file.
        int64_t expected = 0;
        // expected is the offset the next named part must start at: each entry must be a known
        // part id mapped to expected, with a matching "offset", and expected then moves past that
        // part's bytes.
        std::string bytes;
        for (const QJsonValue& value : parts) {
            const QJsonObject part = value.toObject();
            const auto known = session.partIds.find(s(part.value("part_id").toString()));
            if (known == session.partIds.end() || known->second != expected ||
                qint64(part.value("offset").toDouble(-1)) != expected)
                return boxError(res, 400, "bad_request", "The parts do not match the parts uploaded.");
            bytes += session.parts[expected];
            expected += int64_t(session.parts[expected].size());
        }
        // The named parts must reach exactly the declared size; a missing tail is 400.
        if (expected != session.size)
            return boxError(res, 400, "bad_request", "The parts do not cover the whole file.");
        // This Digest covers the whole assembled file, not a single part.
        const QByteArray digest = digestOf(req.get_header_value("Digest"));
        if (digest.isEmpty() || digest != sha1(bytes)) {
            ++log.refusedDigests;
            return boxError(res, 412, "sha1_mismatch", "The file's digest does not match its parts.");
        }
        // A pending commit answers 202 after every check on the parts and leaves the session
        // intact, so the client can repeat the same commit.
        if (pendingCommits > 0) {
            --pendingCommits;
            res.status = 202;
            res.set_header("Retry-After", "1");
            return;
        }
        if (!fits(session.size))
            return boxError(res, 403, "storage_limit_exceeded", "Account storage limit reached");
        if (!nameFree(session.parent, session.name, res))
            return;
        // The session is moved out and erased before store, so its id answers 404 to any later
        // call.
        ++log.committed;
        Session done = std::move(session);
        sessions.erase(it);
        store(done.parent, done.name, std::move(bytes), res);
    }
};

// d is the same Impl that TreeAdapter holds, cast back to its concrete type for the handlers and
// setters.
BoxService::BoxService() : TreeAdapter(std::make_shared<Impl>()), d(std::static_pointer_cast<Impl>(state())) {}
BoxService::~BoxService() = default;

std::string BoxService::apiPath(const std::string& route)
{
    // apiPath("folders/0") gives the API prefix followed by "/folders/0".
    return std::string(prefixes::kBoxApi) + "/" + route;
}

std::string BoxService::uploadPath(const std::string& route)
{
    return std::string(prefixes::kBoxUpload) + "/" + route;
}

std::shared_ptr<BoxService> BoxService::install(FakeCloud& cloud)
{
    std::shared_ptr<BoxService> service(new BoxService());
    service->d->cloud = &cloud;
    // The routes keep only this weak reference, so they do not own the Impl.
    std::weak_ptr<Impl> weak = service->d;

    using Body = std::function<void(Impl&, const httplib::Request&, httplib::Response&)>;
    // Calls of the API and upload hosts: the rate limit, then the token.
    auto api = [&](const std::string& method, const std::string& pattern, Body body) {
        routeOnState<Impl>(
            cloud, method, pattern, weak,
            [](Impl& impl, const httplib::Request& req, httplib::Response& res) {
                // Throttling runs first, so a throttled call answers 429 and spends a credit even
                // without a valid token; the route proceeds only when both checks pass.
                return !impl.throttled(res) && impl.authorized(req, res);
            },
            body);
    };
    // Returns the i-th capture of the route pattern that matched the request.
    auto group = [](const httplib::Request& req, size_t i) { return std::string(req.matches[i]); };
    const std::string a = prefixes::kBoxApi;
    const std::string u = prefixes::kBoxUpload;

    api("GET", a + "/users/me", [](Impl& impl, const httplib::Request&, httplib::Response& res) {
        // Reports the owner set by setOwner and the quota total and use from the adapter state;
        // the user id and maximum upload size are fixed.
        emulatorjson::reply(res, 200,
                            QJsonObject{{"type", "user"},
                                        {"id", "11446498"},
                                        {"name", q(impl.ownerName)},
                                        {"login", q(impl.ownerEmail)},
                                        {"space_amount", qint64(impl.quotaTotal)},
                                        {"space_used", qint64(impl.used())},
                                        {"max_upload_size", qint64(2147483648)}});
    });
    // [^/]+ cannot span a slash, so ".../folders/0/items" is left to the items route.
    api("GET", a + "/(folders|files)/([^/]+)", [group](Impl& impl, const httplib::Request& req, httplib::Response& res) {
        if (const FileTree::Node* node = impl.itemOr404(group(req, 1), group(req, 2), res))
            emulatorjson::reply(res, 200, impl.record(*node, Impl::fieldsOf(req)));
    });
    api("GET", a + "/folders/([^/]+)/items", [group](Impl& impl, const httplib::Request& req, httplib::Response& res) {
        impl.items(group(req, 1), req, res);
    });
    api("GET", a + "/search", [](Impl& impl, const httplib::Request& req, httplib::Response& res) { impl.search(req, res); });
    api("POST", a + "/folders", [](Impl& impl, const httplib::Request& req, httplib::Response& res) {
        impl.createFolder(req, res);
    });
    api("PUT", a + "/(folders|files)/([^/]+)", [group](Impl& impl, const httplib::Request& req, httplib::Response& res) {
        impl.update(group(req, 1), group(req, 2), req, res);
    });
    api("POST", a + "/(folders|files)/([^/]+)/copy",
        [group](Impl& impl, const httplib::Request& req, httplib::Response& res) {
            impl.copy(group(req, 1), group(req, 2), req, res);
        });
    api("DELETE", a + "/(folders|files)/([^/]+)",
        [group](Impl& impl, const httplib::Request& req, httplib::Response& res) {
            impl.remove(group(req, 1), group(req, 2), req, res);
        });
    api("GET", a + "/files/([^/]+)/thumbnail\\.([A-Za-z]+)",
        [group](Impl& impl, const httplib::Request& req, httplib::Response& res) {
            impl.thumbnail(group(req, 1), group(req, 2), req, res);
        });
    api("GET", a + "/files/([^/]+)/content", [group](Impl& impl, const httplib::Request& req, httplib::Response& res) {
        impl.content(group(req, 1), res);
    });

    api("POST", u + "/files/content", [](Impl& impl, const httplib::Request& req, httplib::Response& res) {
        impl.simpleUpload(req, res);
    });
    api("POST", u + "/files/upload_sessions", [](Impl& impl, const httplib::Request& req, httplib::Response& res) {
        impl.openSession(req, res);
    });
    api("PUT", u + "/files/upload_sessions/([^/]+)",
        [group](Impl& impl, const httplib::Request& req, httplib::Response& res) { impl.part(group(req, 1), req, res); });
    api("GET", u + "/files/upload_sessions/([^/]+)/parts",
        [group](Impl& impl, const httplib::Request& req, httplib::Response& res) {
            impl.listParts(group(req, 1), req, res);
        });
    api("POST", u + "/files/upload_sessions/([^/]+)/commit",
        [group](Impl& impl, const httplib::Request& req, httplib::Response& res) { impl.commit(group(req, 1), req, res); });
    api("DELETE", u + "/files/upload_sessions/([^/]+)",
        [group](Impl& impl, const httplib::Request& req, httplib::Response& res) {
            // Aborting an unknown session is 404; otherwise the session and its parts are dropped,
            // log.aborted grows and the reply is 204.
            if (impl.sessions.erase(group(req, 1)) == 0)
                return boxError(res, 404, "not_found", "The upload session does not exist.");
            ++impl.log.aborted;
            res.status = 204;
        });

    // The download host: the address itself is the permission.
    routeOnState<Impl>(cloud, "GET", std::string(kDownloadPrefix) + "/([^/]+)", weak, nullptr,
                       [group](Impl& impl, const httplib::Request& req, httplib::Response& res) {
                           impl.download(group(req, 1), req, res);
                       });
    return service;
}

void BoxService::setOwner(const std::string& displayName, const std::string& email)
{
    // Takes the lock so a change does not interleave with a handler reading the owner.
    std::lock_guard lock(d->mutex);
    d->ownerName = displayName;
    d->ownerEmail = email;
}

void BoxService::makeThumbnailsPending(int count)
{
    std::lock_guard lock(d->mutex);
    // Replaces any remaining count rather than adding to it; the same holds for the other control
    // setters.
    d->pendingThumbnails = count;
}

void BoxService::makeFreshDownloadsPending(int answers)
{
    std::lock_guard lock(d->mutex);
    d->freshDownloadWaits = answers;
}

void BoxService::makeCommitsPending(int count)
{
    std::lock_guard lock(d->mutex);
    d->pendingCommits = count;
}

void BoxService::throttle(int count, int retryAfterSeconds)
{
    std::lock_guard lock(d->mutex);
    // Each of the next count API or upload calls answers 429 with Retry-After retryAfterSeconds.
    d->throttleCount = count;
    d->throttleSeconds = retryAfterSeconds;
}

BoxService::SessionLog BoxService::sessionLog() const
{
    std::lock_guard lock(d->mutex);
    // Returns a copy taken under the lock, so the caller can read it while requests go on.
    return d->log;
}

} // namespace fakecloud
