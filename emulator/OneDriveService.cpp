#include "emulator/OneDriveService.h"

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
#include <QUrl>

#include <map>
#include <mutex>
#include <set>

namespace fakecloud {

namespace {

using emulatorjson::q;
using emulatorjson::s;

constexpr const char* kDriveId = "b2f4c6e8a1d3c5e7";
constexpr const char* kDriveIdUpper = "B2F4C6E8A1D3C5E7";
constexpr int64_t kFragmentUnit = 320 * 1024;

std::string nowStamp()
{
    return s(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")));
}

void graphError(httplib::Response& res, int status, const QString& code, const QString& message)
{
    emulatorjson::reply(res, status, QJsonObject{{"error", QJsonObject{{"code", code}, {"message", message}}}});
}

// The path as Graph writes it in "parentReference": "/drive/root:" and the names
// below, percent-encoded.
QString graphItemPath(const std::string& path)
{
    QString out = QStringLiteral("/drive/root:");
    for (const QString& part : q(path).split('/', Qt::SkipEmptyParts))
        out += '/' + QString::fromLatin1(QUrl::toPercentEncoding(part));
    return out;
}

bool isImageName(const std::string& name)
{
    static const QStringList extensions = {"jpg", "jpeg", "png", "gif", "bmp", "heic", "tif", "tiff", "webp"};
    const QString text = q(name);
    return text.contains('.') && extensions.contains(text.section('.', -1).toLower());
}

// Names Graph refuses.
bool validName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name) {
        if (std::string_view("\"*:<>?/\\|").find(c) != std::string_view::npos || (unsigned char)c < 0x20)
            return false;
    }
    return true;
}

} // namespace

struct OneDriveService::Impl : AdapterState {
    struct Session {
        FileTree::Id parent;
        std::string name;
        std::string conflict;
        int64_t total = -1;
        std::string bytes;
    };
    struct Job {
        int pollsLeft = 0;
        bool fails = false;
        std::string resourceId;
        std::string error;
    };

    uint64_t nextId = 102;
    std::string ownerName = "Ada Lovelace";
    std::string ownerEmail = "ada@example.com";
    std::map<std::string, std::string> downloadGrants;  // tempauth -> item id
    std::map<std::string, std::string> thumbnailGrants;  // signature -> item id
    std::map<std::string, Session> sessions;
    std::map<std::string, Job> jobs;
    std::vector<std::pair<int64_t, int64_t>> fragments;
    int copyPolls = 1;
    int failingCopies = 0;
    bool monitorRedirects = false;
    int throttleCount = 0;
    int throttleStatus = 429;
    int throttleSeconds = 1;
    FakeCloud* cloud = nullptr;

    Impl()
        : AdapterState(FileTree::Options{std::string(kDriveIdUpper) + "!101", true,
                                         FileTree::ClashStyle::BeforeExtension,
                                         [this] { return std::string(kDriveIdUpper) + "!" + std::to_string(nextId++); }},
                       5368709120)
    {
    }

    std::string graphBase() const { return cloud->advertisedBaseUrl() + prefixes::kGraphApi; }
    // The pre-authenticated hosts: the same server under another host name.
    std::string otherOrigin() const { return otherOriginOf(*cloud); }

    bool authorized(const httplib::Request& req, httplib::Response& res)
    {
        const bool ok = acceptsToken(bearerToken(req));
        if (!ok)
            graphError(res, 401, "InvalidAuthenticationToken", "Access token is empty or invalid.");
        return ok;
    }

    bool throttled(httplib::Response& res)
    {
        if (throttleCount <= 0)
            return false;
        --throttleCount;
        res.set_header("Retry-After", std::to_string(throttleSeconds));
        if (throttleStatus == 503)
            graphError(res, 503, "serviceNotAvailable", "The service is temporarily unavailable.");
        else
            graphError(res, 429, "activityLimitReached", "The app or user has been throttled.");
        return true;
    }

    QJsonObject item(const FileTree::Node& node) const
    {
        QJsonObject object{{"id", q(node.id)},
                           {"name", node.id == tree.rootId() ? QStringLiteral("root") : q(node.name)},
                           {"createdDateTime", q(node.clientModified.empty() ? "2019-01-02T03:04:05Z" : node.clientModified)},
                           {"lastModifiedDateTime",
                            q(node.serverModified.empty() ? "2019-01-02T03:04:05Z" : node.serverModified)},
                           {"size", qint64(node.isFolder ? 0 : node.size)}};
        QJsonObject reference{{"driveId", kDriveId}, {"driveType", "personal"}};
        if (node.id == tree.rootId()) {
            object.insert("root", QJsonObject());
        } else {
            const FileTree::Node* parent = tree.node(node.parent);
            reference.insert("id", q(node.parent));
            reference.insert("path", graphItemPath(tree.pathOf(node.parent)));
            if (parent && parent->id != tree.rootId())
                reference.insert("name", q(parent->name));
        }
        object.insert("parentReference", reference);
        if (node.isFolder) {
            object.insert("folder", QJsonObject{{"childCount", qint64(tree.children(node.id).size())}});
        } else {
            // A personal drive's files carry both digests; Graph writes the SHA-1 in upper case.
            const QJsonObject hashes{
                {"quickXorHash", q(digests::of(tree, node, digests::Kind::QuickXorBase64))},
                {"sha1Hash", q(digests::of(tree, node, digests::Kind::Sha1Hex)).toUpper()}};
            object.insert("file", QJsonObject{{"mimeType", "application/octet-stream"}, {"hashes", hashes}});
            if (isImageName(node.name))
                object.insert("image", QJsonObject());
        }
        return object;
    }

    const FileTree::Node* itemOr404(const std::string& id, httplib::Response& res) const
    {
        const FileTree::Node* node = tree.node(id == "root" ? tree.rootId() : id);
        if (!node)
            graphError(res, 404, "itemNotFound", "The resource could not be found.");
        return node;
    }

    // A parentReference names its folder by "id"; a "driveId" must be this drive's.
    const FileTree::Node* referencedFolder(const QJsonObject& reference, httplib::Response& res) const
    {
        const QString drive = reference.value("driveId").toString();
        if (!drive.isEmpty() && drive.toLower() != kDriveId) {
            graphError(res, 404, "itemNotFound", "The drive named by parentReference does not exist.");
            return nullptr;
        }
        const FileTree::Node* node = nullptr;
        if (reference.value("id").toString().compare("root", Qt::CaseInsensitive) == 0) {
            // Graph takes the root only by its real id here, never by the alias.
            graphError(res, 400, "invalidRequest", "The root alias cannot be used in parentReference.");
            return nullptr;
        }
        // v1.0 documents the destination by "id" only; the older "path" form is refused.
        if (reference.contains("id") && !reference.contains("path"))
            node = tree.node(s(reference.value("id").toString()));
        else {
            graphError(res, 400, "invalidRequest", "parentReference needs an id.");
            return nullptr;
        }
        if (!node || !node->isFolder) {
            graphError(res, 404, "itemNotFound", "The parent item could not be found.");
            return nullptr;
        }
        return node;
    }

    // "$top" of a page: 1..999, 200 when absent; 0 when malformed.
    static int topOf(const httplib::Request& req)
    {
        if (!req.has_param("$top"))
            return 200;
        bool ok = false;
        const int top = q(req.get_param_value("$top")).toInt(&ok);
        return ok && top >= 1 && top <= 999 ? top : 0;
    }

    static std::string encodeToken(const std::string& text)
    {
        // Base64 with its padding, which the link must carry percent-encoded.
        std::string padded = text + "|";
        while (padded.size() % 3 == 0)
            padded += "|";
        return QByteArray::fromStdString(padded).toBase64().toStdString();
    }
    static std::optional<std::string> decodeToken(const std::string& token)
    {
        const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(token),
                                                             QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        std::string text = decoded.decoded.toStdString();
        const size_t bar = text.find('|');
        if (bar == std::string::npos)
            return std::nullopt;
        return text.substr(0, bar);
    }

    std::string nextLink(const std::string& route, int top, const std::string& token) const
    {
        return graphBase() + route + "?$top=" + std::to_string(top) +
               "&$skiptoken=" + QUrl::toPercentEncoding(q(encodeToken(token))).toStdString();
    }

    void listChildren(const std::string& id, const std::string& route, const httplib::Request& req,
                      httplib::Response& res)
    {
        const FileTree::Node* folder = itemOr404(id, res);
        if (!folder)
            return;
        const int top = topOf(req);
        if (top == 0)
            return graphError(res, 400, "invalidRequest", "Invalid $top value.");
        uint64_t after = 0;
        if (req.has_param("$skiptoken")) {
            const auto text = decodeToken(req.get_param_value("$skiptoken"));
            const auto cursor = text ? FileTree::Cursor::decode(*text) : std::nullopt;
            if (!cursor || cursor->folder != folder->id)
                return graphError(res, 400, "invalidRequest", "Invalid skip token.");
            after = cursor->after;
        }
        const FileTree::Page page = tree.page(folder->id, after, size_t(top));
        QJsonArray value;
        for (const FileTree::Node* node : page.entries)
            value.append(item(*node));
        QJsonObject body{{"value", value}};
        if (page.more)
            body.insert("@odata.nextLink",
                        q(nextLink(route, top, FileTree::Cursor{folder->id, page.last, top}.encode())));
        emulatorjson::reply(res, 200, body);
    }

    void search(const std::string& literal, const httplib::Request& req, httplib::Response& res)
    {
        // Inside the OData literal a quote is written twice.
        std::string words;
        for (size_t i = 0; i < literal.size(); ++i) {
            if (literal[i] == '\'') {
                if (i + 1 < literal.size() && literal[i + 1] == '\'') {
                    words += '\'';
                    ++i;
                    continue;
                }
                return graphError(res, 400, "invalidRequest", "Syntax error in the search literal.");
            }
            words += literal[i];
        }
        const int top = topOf(req);
        if (top == 0)
            return graphError(res, 400, "invalidRequest", "Invalid $top value.");
        size_t skip = 0;
        if (req.has_param("$skiptoken")) {
            const auto text = decodeToken(req.get_param_value("$skiptoken"));
            bool ok = false;
            skip = text ? q(*text).toULongLong(&ok) : 0;
            if (!ok)
                return graphError(res, 400, "invalidRequest", "Invalid skip token.");
        }
        const QString wanted = q(words).toCaseFolded();
        std::vector<const FileTree::Node*> hits;
        for (const FileTree::Node* node : tree.descendants(tree.rootId()))
            if (!wanted.isEmpty() && q(node->name).toCaseFolded().contains(wanted))
                hits.push_back(node);
        QJsonArray value;
        for (size_t i = skip; i < hits.size() && i < skip + size_t(top); ++i)
            value.append(item(*hits[i]));
        QJsonObject body{{"value", value}};
        if (skip + size_t(top) < hits.size()) {
            const std::string route = "/me/drive/root/search(q='" +
                                      QUrl::toPercentEncoding(q(literal)).toStdString() + "')";
            body.insert("@odata.nextLink", q(nextLink(route, top, std::to_string(skip + size_t(top)))));
        }
        emulatorjson::reply(res, 200, body);
    }

    void thumbnails(const std::string& id, const httplib::Request& req, httplib::Response& res)
    {
        const FileTree::Node* node = itemOr404(id, res);
        if (!node)
            return;
        QJsonArray value;
        if (!node->isFolder && isImageName(node->name)) {
            QStringList sizes = {"small", "medium", "large"};
            if (req.has_param("select")) {
                sizes = q(req.get_param_value("select")).split(',', Qt::SkipEmptyParts);
                // Custom sizes are "c{w}x{h}" with "_crop" in lower case; Graph refuses any other spelling.
                static const QRegularExpression custom("^c\\d+x\\d+(_crop)?$");
                for (const QString& size : sizes)
                    if (!custom.match(size).hasMatch() && size != "small" && size != "medium" && size != "large")
                        return graphError(res, 400, "invalidRequest",
                                          "Unsupported options were provided in the thumbnail descriptor.");
            }
            QJsonObject set{{"id", "0"}};
            for (const QString& size : sizes) {
                const std::string signature = emulatorjson::randomHex(24);
                thumbnailGrants[signature] = node->id;
                const int edge = size == "small" ? 96 : size == "medium" ? 176 : size == "large" ? 800
                                                                                                 : size.section('x', 0, 0).mid(1).toInt();
                set.insert(size, QJsonObject{{"width", edge},
                                             {"height", edge},
                                             {"url", q(otherOrigin() + kThumbnailPrefix + "/" + node->id + "/" +
                                                       s(size) + "?s=" + signature)}});
            }
            value.append(set);
        }
        emulatorjson::reply(res, 200, QJsonObject{{"value", value}});
    }

    // A name in `folder` by the conflict behaviour; empty after answering an error.
    std::string placeName(const FileTree::Id& folder, const std::string& name, bool isFolder,
                          const QString& conflict, httplib::Response& res)
    {
        if (!validName(name)) {
            graphError(res, 400, "invalidRequest", "The name contains characters that are not allowed.");
            return {};
        }
        if (const FileTree::Node* taken = tree.child(folder, name)) {
            if (conflict == "rename")
                return tree.freeName(folder, name, isFolder);
            if (conflict == "replace") {
                tree.remove(taken->id);
                return name;
            }
            graphError(res, 409, "nameAlreadyExists", "The specified item name already exists.");
            return {};
        }
        return name;
    }

    void createFolder(const std::string& id, const httplib::Request& req, httplib::Response& res)
    {
        const FileTree::Node* parent = itemOr404(id, res);
        if (!parent)
            return;
        const QJsonObject body = emulatorjson::jsonBody(req);
        if (!body.value("folder").isObject() || !body.value("name").isString())
            return graphError(res, 400, "invalidRequest", "A folder needs \"name\" and \"folder\".");
        const QString conflict = body.value("@microsoft.graph.conflictBehavior").toString("fail");
        const std::string name = placeName(parent->id, s(body.value("name").toString()), true, conflict, res);
        if (name.empty())
            return;
        emulatorjson::reply(res, 201, item(tree.addFolder(parent->id, name)));
    }

    void patch(const std::string& id, const httplib::Request& req, httplib::Response& res)
    {
        const FileTree::Node* node = itemOr404(id, res);
        if (!node)
            return;
        if (node->id == tree.rootId())
            return graphError(res, 403, "accessDenied", "The root cannot be changed.");
        const QJsonObject body = emulatorjson::jsonBody(req);
        FileTree::Id parent = node->parent;
        if (body.contains("parentReference")) {
            const FileTree::Node* folder = referencedFolder(body.value("parentReference").toObject(), res);
            if (!folder)
                return;
            if (tree.isInside(folder->id, node->id))
                return graphError(res, 400, "invalidRequest", "An item cannot move into itself.");
            parent = folder->id;
        }
        std::string name = body.contains("name") ? s(body.value("name").toString()) : node->name;
        if (!validName(name))
            return graphError(res, 400, "invalidRequest", "The name contains characters that are not allowed.");
        if (tree.nameTaken(parent, name, node->id))
            return graphError(res, 409, "nameAlreadyExists", "The specified item name already exists.");
        const FileTree::Id itemId = node->id;
        tree.move(itemId, parent, name);
        emulatorjson::reply(res, 200, item(*tree.node(itemId)));
    }

    void copy(const std::string& id, const httplib::Request& req, httplib::Response& res)
    {
        const FileTree::Node* node = itemOr404(id, res);
        if (!node)
            return;
        const QJsonObject body = emulatorjson::jsonBody(req);
        if (!body.value("parentReference").isObject())
            return graphError(res, 400, "invalidRequest", "A copy needs parentReference.");
        const FileTree::Node* folder = referencedFolder(body.value("parentReference").toObject(), res);
        if (!folder)
            return;
        if (tree.isInside(folder->id, node->id))
            return graphError(res, 400, "invalidRequest", "An item cannot be copied into itself.");
        const std::string jobId = emulatorjson::randomHex(20);
        Job job;
        job.pollsLeft = copyPolls;
        const std::string name = body.contains("name") ? s(body.value("name").toString()) : node->name;
        int64_t size = 0;
        for (const FileTree::Node* below : tree.descendants(node->id))
            size += below->isFolder ? 0 : below->size;
        size += node->isFolder ? 0 : node->size;
        if (failingCopies > 0) {
            --failingCopies;
            job.fails = true;
            job.error = "generalException";
        } else if (tree.nameTaken(folder->id, name)) {
            job.fails = true;
            job.error = "nameAlreadyExists";
        } else if (used() + size > quotaTotal) {
            job.fails = true;
            job.error = "quotaLimitReached";
        } else {
            job.resourceId = tree.copy(node->id, folder->id, name, nowStamp()).id;
        }
        jobs[jobId] = job;
        res.status = 202;
        res.set_header("Location", otherOrigin() + kMonitorPrefix + "/" + jobId);
    }

    void monitor(const std::string& jobId, httplib::Response& res)
    {
        auto it = jobs.find(jobId);
        if (it == jobs.end())
            return graphError(res, 404, "itemNotFound", "The monitor does not exist.");
        Job& job = it->second;
        if (job.pollsLeft > 0) {
            --job.pollsLeft;
            return emulatorjson::reply(res, 202, QJsonObject{{"operation", "ItemCopy"},
                                                             {"percentageComplete", 50.0},
                                                             {"status", "inProgress"}});
        }
        if (job.fails) {
            return emulatorjson::reply(
                res, 200,
                QJsonObject{{"operation", "ItemCopy"},
                            {"status", "failed"},
                            {"error", QJsonObject{{"code", q(job.error)}, {"message", "The copy failed."}}}});
        }
        if (monitorRedirects) {
            res.status = 303;
            res.set_header("Location", graphBase() + "/drives/" + kDriveId + "/items/" + job.resourceId);
            return;
        }
        emulatorjson::reply(res, 200, QJsonObject{{"operation", "ItemCopy"},
                                                  {"percentageComplete", 100.0},
                                                  {"resourceId", q(job.resourceId)},
                                                  {"status", "completed"}});
    }

    void content(const std::string& id, httplib::Response& res)
    {
        const FileTree::Node* node = itemOr404(id, res);
        if (!node)
            return;
        if (node->isFolder)
            return graphError(res, 400, "invalidRequest", "A folder has no content.");
        const std::string grant = emulatorjson::randomHex(32);
        downloadGrants[grant] = node->id;
        res.status = 302;
        res.set_header("Location", otherOrigin() + kDownloadPrefix + "/" + node->id + "?tempauth=" + grant);
    }

    void download(const std::string& id, const httplib::Request& req, httplib::Response& res)
    {
        auto grant = downloadGrants.find(req.get_param_value("tempauth"));
        if (grant == downloadGrants.end() || grant->second != id || req.has_header("Authorization"))
            return graphError(res, 401, "unauthenticated", "The pre-authenticated address was refused.");
        const FileTree::Node* node = tree.node(id);
        if (!node)
            return graphError(res, 404, "itemNotFound", "The resource could not be found.");
        replyWithContent(tree, *node, req, res);
    }

    void thumbnailImage(const std::string& id, const std::string& size, const httplib::Request& req,
                        httplib::Response& res)
    {
        auto grant = thumbnailGrants.find(req.get_param_value("s"));
        if (grant == thumbnailGrants.end() || grant->second != id)
            return graphError(res, 401, "unauthenticated", "The thumbnail address was refused.");
        const QString word = q(size);
        const int edge = word == "small" ? 96 : word == "medium" ? 176 : word == "large" ? 800
                                                                                      : word.section('x', 0, 0).mid(1).toInt();
        QImage image(std::max(1, edge), std::max(1, edge), QImage::Format_RGB32);
        image.fill(QColor(0, 120, 212));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        res.status = 200;
        res.set_content(bytes.toStdString(), "image/png");
    }

    // A new file at the end of an upload; empty after answering an error.
    void commitFile(const FileTree::Id& parent, const std::string& name, const std::string& conflict,
                    std::string bytes, httplib::Response& res)
    {
        if (used() + int64_t(bytes.size()) > quotaTotal)
            return graphError(res, 507, "quotaLimitReached", "Insufficient Space Available");
        const std::string placed = placeName(parent, name, false, q(conflict), res);
        if (placed.empty())
            return;
        const int64_t size = int64_t(bytes.size());
        const FileTree::Node& made =
            tree.addFile(parent, placed, size, std::make_shared<const std::string>(std::move(bytes)), nowStamp());
        emulatorjson::reply(res, 201, item(made));
    }

    // "{parent}:/{name}:" of a path-addressed call; the folder must exist.
    const FileTree::Node* uploadParent(const std::string& id, httplib::Response& res) const
    {
        return itemOr404(id, res);
    }

    void createSession(const std::string& parentId, const std::string& name, const httplib::Request& req,
                       httplib::Response& res)
    {
        const FileTree::Node* parent = uploadParent(parentId, res);
        if (!parent)
            return;
        if (!parent->isFolder)
            return graphError(res, 400, "invalidRequest", "The parent is not a folder.");
        if (!validName(name))
            return graphError(res, 400, "invalidRequest", "The name contains characters that are not allowed.");
        const QJsonObject body = emulatorjson::jsonBody(req);
        // A size named up front is checked against the free space before any byte goes.
        const QJsonValue fileSize = body.value("item").toObject().value("fileSize");
        if (fileSize.isDouble() && used() + int64_t(fileSize.toDouble()) > quotaTotal)
            return graphError(res, 507, "quotaLimitReached", "Insufficient Space Available");
        Session session;
        session.parent = parent->id;
        session.name = name;
        session.conflict = s(body.value("item").toObject().value("@microsoft.graph.conflictBehavior").toString("fail"));
        if (session.conflict == "fail" && tree.child(parent->id, name))
            return graphError(res, 409, "nameAlreadyExists", "The specified item name already exists.");
        const std::string id = emulatorjson::randomHex(32);
        sessions[id] = session;
        emulatorjson::reply(res, 200, QJsonObject{{"uploadUrl", q(otherOrigin() + kUploadPrefix + "/" + id)},
                                                  {"expirationDateTime", "2099-01-01T00:00:00Z"},
                                                  {"nextExpectedRanges", QJsonArray{"0-"}}});
    }

    void sessionStatus(const std::string& id, httplib::Response& res)
    {
        auto it = sessions.find(id);
        if (it == sessions.end())
            return graphError(res, 404, "itemNotFound", "The upload session does not exist.");
        emulatorjson::reply(res, 200,
                            QJsonObject{{"expirationDateTime", "2099-01-01T00:00:00Z"},
                                        {"nextExpectedRanges", QJsonArray{QString::number(it->second.bytes.size()) + "-"}}});
    }

    void fragment(const std::string& id, const httplib::Request& req, httplib::Response& res)
    {
        if (req.has_header("Authorization"))
            return graphError(res, 401, "unauthenticated", "Upload fragments carry no Authorization.");
        auto it = sessions.find(id);
        if (it == sessions.end())
            return graphError(res, 404, "itemNotFound", "The upload session does not exist.");
        Session& session = it->second;
        static const QRegularExpression rangePattern("^bytes (\\d+)-(\\d+)/(\\d+)$");
        const QRegularExpressionMatch m = rangePattern.match(q(req.get_header_value("Content-Range")));
        if (!m.hasMatch())
            return graphError(res, 400, "invalidRequest", "Content-Range is missing or malformed.");
        const int64_t first = m.captured(1).toLongLong();
        const int64_t last = m.captured(2).toLongLong();
        const int64_t total = m.captured(3).toLongLong();
        const int64_t length = last - first + 1;
        if (last < first || last >= total || int64_t(req.body.size()) != length)
            return graphError(res, 400, "invalidRequest", "The fragment does not match its Content-Range.");
        if (session.total >= 0 && session.total != total)
            return graphError(res, 400, "invalidRequest", "The declared size changed.");
        if (last + 1 != total && length % kFragmentUnit != 0)
            return graphError(res, 400, "invalidRange", "Fragments must be a multiple of 320 KiB.");
        if (first != int64_t(session.bytes.size()))
            return graphError(res, 416, "invalidRange",
                              "The uploaded fragment overlaps with data that has already been received.");
        session.total = total;
        session.bytes += req.body;
        fragments.emplace_back(first, length);
        if (int64_t(session.bytes.size()) < total) {
            return emulatorjson::reply(
                res, 202,
                QJsonObject{{"expirationDateTime", "2099-01-01T00:00:00Z"},
                            {"nextExpectedRanges", QJsonArray{QString::number(session.bytes.size()) + "-"}}});
        }
        Session done = std::move(session);
        sessions.erase(it);
        commitFile(done.parent, done.name, done.conflict, std::move(done.bytes), res);
    }
};

OneDriveService::OneDriveService()
    : TreeAdapter(std::make_shared<Impl>()), d(std::static_pointer_cast<Impl>(state()))
{
}
OneDriveService::~OneDriveService() = default;

std::string OneDriveService::graphPath(const std::string& route)
{
    return std::string(prefixes::kGraphApi) + "/" + route;
}

std::shared_ptr<OneDriveService> OneDriveService::install(FakeCloud& cloud)
{
    std::shared_ptr<OneDriveService> service(new OneDriveService());
    service->d->cloud = &cloud;
    std::weak_ptr<Impl> weak = service->d;
    const std::string g = prefixes::kGraphApi;

    using Body = std::function<void(Impl&, const httplib::Request&, httplib::Response&)>;
    // Graph calls: throttling, then the token.
    auto graph = [&](const std::string& method, const std::string& pattern, Body body) {
        routeOnState<Impl>(
            cloud, method, g + pattern, weak,
            [](Impl& impl, const httplib::Request& req, httplib::Response& res) {
                return !impl.throttled(res) && impl.authorized(req, res);
            },
            body);
    };
    // Pre-authenticated hosts: the address itself is the permission.
    auto open = [&](const std::string& method, const std::string& pattern, Body body) {
        routeOnState<Impl>(cloud, method, pattern, weak, nullptr, body);
    };
    auto group = [](const httplib::Request& req, size_t i) { return std::string(req.matches[i]); };

    graph("GET", "/me/drive", [](Impl& impl, const httplib::Request&, httplib::Response& res) {
        const int64_t used = impl.used();
        emulatorjson::reply(
            res, 200,
            QJsonObject{{"id", kDriveId},
                        {"driveType", "personal"},
                        {"owner", QJsonObject{{"user", QJsonObject{{"displayName", q(impl.ownerName)},
                                                                   {"id", kDriveId}}}}},
                        {"quota", QJsonObject{{"total", qint64(impl.quotaTotal)},
                                              {"used", qint64(used)},
                                              {"remaining", qint64(std::max<int64_t>(0, impl.quotaTotal - used))},
                                              {"deleted", 0},
                                              {"state", "normal"}}}});
    });
    graph("GET", "/me/drive/(root|items/([^/:]+))", [group](Impl& impl, const httplib::Request& req,
                                                          httplib::Response& res) {
        const std::string id = group(req, 1) == "root" ? "root" : group(req, 2);
        if (const FileTree::Node* node = impl.itemOr404(id, res))
            emulatorjson::reply(res, 200, impl.item(*node));
    });
    // An item by its path below a folder: "items/{id}:/A/b.txt" or "root:/A/b.txt" (the
    // closing ":" optional).
    graph("GET", "/me/drive/(?:items/([^/:]+)|(root)):/([^:]+):?",
          [group](Impl& impl, const httplib::Request& req, httplib::Response& res) {
              const FileTree::Node* folder = impl.itemOr404(group(req, 2).empty() ? group(req, 1) : "root", res);
              if (!folder)
                  return;
              const FileTree::Node* node = impl.tree.resolve(group(req, 3), folder->id);
              if (!node)
                  return graphError(res, 404, "itemNotFound", "The resource could not be found.");
              emulatorjson::reply(res, 200, impl.item(*node));
          });
    graph("GET", "/me/drive/(root|items/([^/:]+))/children",
          [group](Impl& impl, const httplib::Request& req, httplib::Response& res) {
              const std::string id = group(req, 1) == "root" ? "root" : group(req, 2);
              const std::string route = group(req, 1) == "root"
                                            ? "/me/drive/root/children"
                                            : "/me/drive/items/" + QUrl::toPercentEncoding(q(id)).toStdString() + "/children";
              impl.listChildren(id, route, req, res);
          });
    graph("POST", "/me/drive/(root|items/([^/:]+))/children",
          [group](Impl& impl, const httplib::Request& req, httplib::Response& res) {
              impl.createFolder(group(req, 1) == "root" ? "root" : group(req, 2), req, res);
          });
    graph("GET", "/me/drive/root/search\\(q='(.*)'\\)",
          [group](Impl& impl, const httplib::Request& req, httplib::Response& res) {
              impl.search(group(req, 1), req, res);
          });
    graph("GET", "/me/drive/items/([^/:]+)/thumbnails",
          [group](Impl& impl, const httplib::Request& req, httplib::Response& res) {
              impl.thumbnails(group(req, 1), req, res);
          });
    graph("PATCH", "/me/drive/items/([^/:]+)", [group](Impl& impl, const httplib::Request& req,
                                                       httplib::Response& res) { impl.patch(group(req, 1), req, res); });
    graph("DELETE", "/me/drive/items/([^/:]+)", [group](Impl& impl, const httplib::Request& req,
                                                        httplib::Response& res) {
        const FileTree::Node* node = impl.itemOr404(group(req, 1), res);
        if (!node)
            return;
        if (node->id == impl.tree.rootId())
            return graphError(res, 403, "accessDenied", "The root cannot be deleted.");
        impl.tree.remove(node->id);
        res.status = 204;
    });
    graph("POST", "/me/drive/items/([^/:]+)/copy",
          [group](Impl& impl, const httplib::Request& req, httplib::Response& res) { impl.copy(group(req, 1), req, res); });
    graph("GET", "/me/drive/items/([^/:]+)/content",
          [group](Impl& impl, const httplib::Request& req, httplib::Response& res) { impl.content(group(req, 1), res); });
    graph("PUT", "/me/drive/(?:items/([^/:]+)|(root)):/([^/]+):/content",
          [group](Impl& impl, const httplib::Request& req, httplib::Response& res) {
              const std::string parent = group(req, 2).empty() ? group(req, 1) : "root";
              const FileTree::Node* folder = impl.uploadParent(parent, res);
              if (!folder)
                  return;
              const std::string conflict = req.has_param("@microsoft.graph.conflictBehavior")
                                               ? req.get_param_value("@microsoft.graph.conflictBehavior")
                                               : "replace";
              impl.commitFile(folder->id, group(req, 3), conflict, req.body, res);
          });
    graph("POST", "/me/drive/(?:items/([^/:]+)|(root)):/([^/]+):/createUploadSession",
          [group](Impl& impl, const httplib::Request& req, httplib::Response& res) {
              const std::string parent = group(req, 2).empty() ? group(req, 1) : "root";
              impl.createSession(parent, group(req, 3), req, res);
          });

    open("GET", std::string(kThumbnailPrefix) + "/([^/]+)/([^/]+)",
         [group](Impl& impl, const httplib::Request& req, httplib::Response& res) {
             impl.thumbnailImage(group(req, 1), group(req, 2), req, res);
         });
    open("GET", std::string(kMonitorPrefix) + "/([^/]+)",
         [group](Impl& impl, const httplib::Request& req, httplib::Response& res) { impl.monitor(group(req, 1), res); });
    open("GET", std::string(kDownloadPrefix) + "/([^/]+)",
         [group](Impl& impl, const httplib::Request& req, httplib::Response& res) {
             impl.download(group(req, 1), req, res);
         });
    open("PUT", std::string(kUploadPrefix) + "/([^/]+)",
         [group](Impl& impl, const httplib::Request& req, httplib::Response& res) { impl.fragment(group(req, 1), req, res); });
    open("GET", std::string(kUploadPrefix) + "/([^/]+)",
         [group](Impl& impl, const httplib::Request& req, httplib::Response& res) { impl.sessionStatus(group(req, 1), res); });
    open("DELETE", std::string(kUploadPrefix) + "/([^/]+)",
         [group](Impl& impl, const httplib::Request& req, httplib::Response& res) {
             impl.sessions.erase(group(req, 1));
             res.status = 204;
         });
    return service;
}

void OneDriveService::setOwner(const std::string& displayName, const std::string& email)
{
    std::lock_guard lock(d->mutex);
    d->ownerName = displayName;
    d->ownerEmail = email;
}

std::string OneDriveService::driveId() const
{
    return kDriveId;
}

std::string OneDriveService::addFile(const std::string& path, int64_t size)
{
    std::lock_guard lock(d->mutex);
    return d->tree.addFileAt(path, size, nullptr, "2019-05-06T07:08:09Z");
}

std::optional<OneDriveEntry> OneDriveService::entryWithId(const std::string& id) const
{
    std::lock_guard lock(d->mutex);
    return d->tree.entryWithId(id);
}

void OneDriveService::setCopyPolls(int polls)
{
    std::lock_guard lock(d->mutex);
    d->copyPolls = polls;
}

void OneDriveService::failNextCopies(int count)
{
    std::lock_guard lock(d->mutex);
    d->failingCopies = count;
}

void OneDriveService::setMonitorRedirects(bool redirect)
{
    std::lock_guard lock(d->mutex);
    d->monitorRedirects = redirect;
}

void OneDriveService::throttle(int count, int status, int retryAfterSeconds)
{
    std::lock_guard lock(d->mutex);
    d->throttleCount = count;
    d->throttleStatus = status;
    d->throttleSeconds = retryAfterSeconds;
}

std::vector<std::pair<int64_t, int64_t>> OneDriveService::acceptedFragments() const
{
    std::lock_guard lock(d->mutex);
    return d->fragments;
}

} // namespace fakecloud
