/*
 * Emulates pCloud's HTTP API on a FakeCloud: install() registers authorized method routes under
 * the pCloud API prefix plus two pre-authenticated GET hosts, one for file content and one for
 * thumbnails. Impl carries the file tree and token state through AdapterState, along with the
 * owner e-mail, two feature switches and two maps from random codes to grants. Errors come back as
 * HTTP 200 with a nonzero "result" code, as pCloud does. getfilelink and getthumblink store a
 * grant under a fresh code and hand out a path on the secure door, which content() and
 * thumbnailImage() later resolve. The public setters change Impl under its mutex.
 */
#include "emulator/PCloudService.h"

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
#include <QJsonObject>
#include <QLocale>
#include <QUrl>

#include <map>
#include <mutex>
#include <set>

namespace fakecloud {

namespace {

using emulatorjson::q;
using emulatorjson::s;

// Errors go out with HTTP status 200 and a nonzero "result" beside the "error" text, so clients
// must read the body rather than the status.
void refuse(httplib::Response& res, int result, const char* error)
{
    emulatorjson::reply(res, 200, QJsonObject{{"result", result}, {"error", QString::fromUtf8(error)}});
}

// What a method the service does not know answers: a code of its own, never one of the
// login codes (which would tell a client its token is gone).
constexpr int kUnknownMethod = 1999;
constexpr const char* kUnknownMethodText = "Invalid API method.";

// Sets "result" to 0 on the caller's body, overwriting any "result" key already in it.
void ok(httplib::Response& res, QJsonObject body)
{
    body.insert("result", 0);
    emulatorjson::reply(res, 200, body);
}

// "Wed, 02 Oct 2013 13:11:53 +0000" from an ISO stamp.
QString pcloudDate(const std::string& iso)
{
    // An empty or unparsable stamp falls back to a fixed moment, so "created" and "modified"
    // always hold a formatted date.
    QDateTime when = QDateTime::fromString(q(iso), Qt::ISODate);
    if (!when.isValid())
        when = QDateTime(QDate(2019, 5, 6), QTime(7, 8, 9), Qt::UTC);
    // The English locale keeps weekday and month names the same whatever the system locale is; the
    // literal "+0000" is only correct because the time is converted to UTC first.
    return QLocale(QLocale::English).toString(when.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss +0000"));
}

// Stamp given to every write here (copies, overwrites, uploads); metadata() later reformats it
// through pcloudDate.
std::string nowStamp()
{
    return s(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
}

// Judged by the name alone: the text after the last dot, lower-cased, so "Photo.JPG" counts, while
// "png" (no dot) and "shot.png.zip" do not.
bool isImageName(const std::string& name)
{
    static const QStringList extensions = {"jpg", "jpeg", "png", "gif", "bmp", "tif", "tiff", "webp"};
    const QString text = q(name);
    return text.contains('.') && extensions.contains(text.section('.', -1).toLower());
}

// Any other byte passes, spaces and UTF-8 sequences included; the unsigned char cast keeps bytes
// above 0x7F, which are negative as signed char, from being taken as control characters.
bool validName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name) {
        if (c == '/' || c == '\\' || (unsigned char)c < 0x20)
            return false;
    }
    return true;
}

// A thumbnail edge the service accepts: within its range and divisible by 4 or 5.
bool validEdge(int edge, int max)
{
    // For example, 120 passes (divisible by both), 18 fails (neither), 15 fails (below 16), and
    // 2050 fails against the width maximum of 2048.
    return edge >= 16 && edge <= max && (edge % 4 == 0 || edge % 5 == 0);
}

} // namespace

// Per-service state behind PCloudService, shared with TreeAdapter; the route handlers reach it
// through a weak pointer set up in install().
struct PCloudService::Impl : AdapterState {
    // What a handed-out code resolves to; only the thumbnail map uses the size and format fields.
    struct Grant {
        FileTree::Id id;
        int width = 0;   // thumbnails only
        int height = 0;
        bool png = false;
    };

    // Counter behind the id generator given to the tree; ids come out as decimal strings, which
    // metadata() relies on when it passes them through std::stoll.
    uint64_t nextId = 1000;
    std::string ownerEmail = "ada@example.com";
    // While false, "search" answers exactly as an unknown method does.
    bool searchAvailable = false;  // undocumented: offered only when a test asks for it
    bool contentOverHttp = false;
    // Keyed by the code put into getfilelink's path. Each lookup goes back through tree.node, so a
    // code whose file has since been deleted answers 410.
    std::map<std::string, Grant> contentGrants;
    // Keyed by getthumblink's code; each grant also keeps the size and format that were asked for
    // when the link was issued.
    std::map<std::string, Grant> thumbnailGrants;
    // Set by install() before any route is registered; hosts() and secureEnough() dereference it.
    FakeCloud* cloud = nullptr;

    // The id lambda captures this, so each node the tree creates takes the next value of nextId.
    Impl()
        : AdapterState(FileTree::Options{"0", false, FileTree::ClashStyle::BeforeExtension,
                                         [this] { return std::to_string(nextId++); }},
                       10737418240)
    {
    }

    // The content hosts: the secure door, by another host name than the API.
    QJsonArray hosts() const
    {
        const std::string base = cloud->secureBaseUrl();
        return QJsonArray{q(base.substr(std::string("https://").size()))};
    }

    bool authorized(const httplib::Request& req, httplib::Response& res)
    {
        // The Authorization header is read first; the access_token query parameter only counts
        // when no bearer token is present.
        std::string token = bearerToken(req);
        if (token.empty())
            token = req.get_param_value("access_token");
        // A missing token answers 1000 and a token acceptsToken() rejects answers 2094; both write
        // their error into res, so callers just stop on false.
        if (token.empty()) {
            refuse(res, 1000, "Log in required.");
            return false;
        }
        if (!acceptsToken(token)) {
            refuse(res, 2094, "Invalid 'access_token' provided.");
            return false;
        }
        return true;
    }

    // With `recursive` every folder below carries its own "contents" too.
    QJsonObject metadata(const FileTree::Node& node, bool withContents, bool recursive = false) const
    {
        // The root is shown with the name and path "/" and gets no "parentfolderid".
        const bool root = node.id == tree.rootId();
        QJsonObject object{{"name", root ? QStringLiteral("/") : q(node.name)},
                           {"isfolder", node.isFolder},
                           {"created", pcloudDate(node.clientModified)},
                           {"modified", pcloudDate(node.serverModified.empty() ? node.clientModified : node.serverModified)},
                           {"path", root ? QStringLiteral("/") : q(tree.pathOf(node.id))},
                           {"ismine", true},
                           {"thumb", !node.isFolder && isImageName(node.name)}};
        // Parent ids are converted to numbers; std::stoll throws on an id that is not numeric.
        if (!root)
            object.insert("parentfolderid", qint64(std::stoll(node.parent)));
        if (node.isFolder) {
            object.insert("folderid", qint64(std::stoll(node.id)));
            // "id" carries a "d" or "f" prefix so a folder and a file with the same number stay
            // distinct within one field.
            object.insert("id", q("d" + node.id));
            object.insert("icon", "folder");
            if (withContents) {
                QJsonArray contents;
                // Children get recursive as both flags, so without recursive only the top folder
                // lists "contents" and its subfolders list none; with it every level nests its
                // own.
                for (const FileTree::Node* child : tree.children(node.id))
                    contents.append(metadata(*child, recursive, recursive));
                object.insert("contents", contents);
            }
        } else {
            object.insert("fileid", qint64(std::stoll(node.id)));
            object.insert("id", q("f" + node.id));
            object.insert("size", qint64(node.size));
            object.insert("icon", isImageName(node.name) ? "image" : "file");
            object.insert("category", isImageName(node.name) ? 1 : 0);
            object.insert("contenttype", "application/octet-stream");
        }
        return object;
    }

    // The item named by the parameter, of the kind asked for; answers the error when missing.
    const FileTree::Node* folderParam(const httplib::Request& req, httplib::Response& res, const char* key = "folderid")
    {
        if (!req.has_param(key)) {
            refuse(res, 1002, "No full path or folderid provided.");
            return nullptr;
        }
        const FileTree::Node* node = tree.node(req.get_param_value(key));
        if (!node || !node->isFolder) {
            refuse(res, 2005, "Directory does not exist.");
            return nullptr;
        }
        return node;
    }
    // Same contract for files: a missing "fileid" answers 1004, and an unknown id or a folder id
    // answers 2009.
    const FileTree::Node* fileParam(const httplib::Request& req, httplib::Response& res)
    {
        if (!req.has_param("fileid")) {
            refuse(res, 1004, "No fileid or path provided.");
            return nullptr;
        }
        const FileTree::Node* node = tree.node(req.get_param_value("fileid"));
        if (!node || node->isFolder) {
            refuse(res, 2009, "File not found.");
            return nullptr;
        }
        return node;
    }

    // A rename or move of a file or folder (renamefile / renamefolder).
    void relocate(const FileTree::Node& node, const httplib::Request& req, httplib::Response& res)
    {
        // Checked before anything else, so the root can be neither renamed nor moved.
        if (node.id == tree.rootId())
            return refuse(res, 2042, "You can not rename or move the root folder.");
        // The parent only changes when "tofolderid" is given; "toname" alone renames in place.
        FileTree::Id parent = node.parent;
        if (req.has_param("tofolderid")) {
            const FileTree::Node* target = folderParam(req, res, "tofolderid");
            if (!target)
                return;
            // Only folders are checked, since a file cannot contain its target; moving a folder
            // into itself or anywhere below it answers 2043.
            if (node.isFolder && tree.isInside(target->id, node.id))
                return refuse(res, 2043, "You can not move a folder into itself.");
            parent = target->id;
        }
        // Without "toname" the current name is kept, so a bare move carries the name along.
        const std::string name = req.has_param("toname") ? req.get_param_value("toname") : node.name;
        if (!validName(name))
            return refuse(res, 2001, "Invalid file/folder name.");
        QJsonObject extra;
        // A clash with the node itself, as when renaming to the same name, is not a conflict; a
        // folder on either side answers 2004.
        if (const FileTree::Node* taken = tree.child(parent, name); taken && taken->id != node.id) {
            if (node.isFolder || taken->isFolder)
                return refuse(res, 2004, "File or folder alredy exists.");
            // A file put onto a file's name replaces it.
            extra.insert("deletedfileid", qint64(std::stoll(taken->id)));
            tree.remove(taken->id);
        }
        // The reply reads the node afresh from the tree after the move, using an id copied
        // beforehand.
        const FileTree::Id id = node.id;
        tree.move(id, parent, name);
        QJsonObject meta = metadata(*tree.node(id), false);
        // Merges "deletedfileid", when set, into the moved item's metadata.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            meta.insert(it.key(), it.value());
        ok(res, QJsonObject{{"metadata", meta}});
    }

    // Checks run in this order: source file, target folder, name, clash, then quota. Each failure
    // writes its own error code and stops.
    void copyFile(const httplib::Request& req, httplib::Response& res)
    {
        const FileTree::Node* node = fileParam(req, res);
        if (!node)
            return;
        const FileTree::Node* target = folderParam(req, res, "tofolderid");
        if (!target)
            return;
        const std::string name = req.has_param("toname") ? req.get_param_value("toname") : node->name;
        if (!validName(name))
            return refuse(res, 2001, "Invalid file/folder name.");
        const FileTree::Node* taken = tree.child(target->id, name);
        // A folder of that name always refuses the copy; a file of that name refuses it only when
        // "noover" is "1".
        if (taken && (taken->isFolder || req.get_param_value("noover") == "1"))
            return refuse(res, 2004, "File or folder alredy exists.");
        // fits() is asked about the full source size, also when the copy overwrites an existing
        // file.
        if (!fits(node->size))
            return refuse(res, 2008, "User is over quota.");
        if (taken) {
            // Without noover the service overwrites the file of that name.
            tree.replaceContent(taken->id, std::make_shared<const std::string>(tree.read(*node, 0, size_t(node->size))),
                                nowStamp());
            return ok(res, QJsonObject{{"metadata", metadata(*tree.node(taken->id), false)}});
        }
        const FileTree::Node& copy = tree.copy(node->id, target->id, name, nowStamp());
        ok(res, QJsonObject{{"metadata", metadata(copy, false)}});
    }

    // "folderid" names the source; the copy always keeps the source folder's name, since no
    // "toname" is read.
    void copyFolder(const httplib::Request& req, httplib::Response& res)
    {
        const FileTree::Node* node = folderParam(req, res);
        if (!node)
            return;
        const FileTree::Node* target = folderParam(req, res, "tofolderid");
        if (!target)
            return;
        // Copying a folder into itself or below it answers 2043 before any size is summed.
        if (tree.isInside(target->id, node->id))
            return refuse(res, 2043, "You can not copy a folder into itself.");
        // Sums only file sizes over the descendants; the quota check comes before the name check,
        // so an over-quota copy answers 2008 even when the name is taken.
        int64_t bytes = 0;
        for (const FileTree::Node* inside : tree.descendants(node->id))
            bytes += inside->isFolder ? 0 : inside->size;
        if (!fits(bytes))
            return refuse(res, 2008, "User is over quota.");
        if (const FileTree::Node* taken = tree.child(target->id, node->name)) {
            // A file of that name always refuses the copy; a folder of that name refuses it only
            // when "noover" is "1".
            if (req.get_param_value("noover") == "1" || !taken->isFolder)
                return refuse(res, 2004, "File or folder alredy exists.");
        }
        const FileTree::Node& copy = tree.copy(node->id, target->id, node->name, nowStamp());
        ok(res, QJsonObject{{"metadata", metadata(copy, true)}});
    }

    // A case-insensitive substring match over the names of root's descendants, paged by offset and
    // limit.
    void search(const httplib::Request& req, httplib::Response& res)
    {
        if (!searchAvailable)
            return refuse(res, kUnknownMethod, kUnknownMethodText);
        // An empty or missing query matches nothing, because of the isEmpty() test below.
        const QString words = q(req.get_param_value("query")).toLower();
        // Negative or unparsable offset and limit become 0; without "limit" up to 1000 items are
        // returned.
        const int offset = std::max(0, q(req.get_param_value("offset")).toInt());
        const int limit = req.has_param("limit") ? std::max(0, q(req.get_param_value("limit")).toInt()) : 1000;
        std::vector<const FileTree::Node*> hits;
        for (const FileTree::Node* node : tree.descendants(tree.rootId())) {
            if (!words.isEmpty() && q(node->name).toLower().contains(words))
                hits.push_back(node);
        }
        QJsonArray items;
        for (size_t i = size_t(offset); i < hits.size() && int(items.size()) < limit; ++i)
            items.append(metadata(*hits[i], false));
        // "total" counts every hit regardless of paging: with 5 hits, offset 3 and limit 10,
        // "items" holds 2 and "total" is 5.
        ok(res, QJsonObject{{"items", items}, {"total", qint64(hits.size())}});
    }

    // The picture of an image file fitted into width x height.
    std::string thumbnail(const FileTree::Node& node, int width, int height, bool png)
    {
        // Decodes the file's full content each time. A file whose bytes are not a picture, though
        // its name passed isImageName, gets a solid placeholder of exactly the requested size.
        QImage image = QImage::fromData(QByteArray::fromStdString(tree.read(node, 0, size_t(node.size))));
        if (image.isNull()) {
            image = QImage(width, height, QImage::Format_RGB32);
            image.fill(QColor(23, 190, 230));
        } else {
            // KeepAspectRatio fits the picture inside the box, so a 400x200 image asked for at
            // 120x120 comes out 120x60.
            image = image.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        // QBuffer writes into bytes; the png flag picks the PNG encoder and otherwise JPEG is
        // used.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, png ? "PNG" : "JPEG");
        return bytes.toStdString();
    }

    // Checks "size" and the file for a thumbnail; fills the grant.
    bool thumbnailRequest(const httplib::Request& req, httplib::Response& res, Grant& grant)
    {
        const FileTree::Node* node = fileParam(req, res);
        if (!node)
            return false;
        // "size" must be "WxH": "120x80" passes, while "120" splits into one part and is refused;
        // width may reach 2048 and height only 1024.
        const QStringList size = q(req.get_param_value("size")).split('x');
        const int width = size.value(0).toInt();
        const int height = size.value(1).toInt();
        if (size.size() != 2 || !validEdge(width, 2048) || !validEdge(height, 1024)) {
            refuse(res, 1015, "Please provide valid thumbnail size.");
            return false;
        }
        if (!isImageName(node->name)) {
            refuse(res, 1014, "Thumb can not be created from this file type.");
            return false;
        }
        // Any "type" other than "png" gives JPEG.
        grant = Grant{node->id, width, height, req.get_param_value("type") == "png"};
        return true;
    }

    // Parts carrying a filename are the files; a part without one is read as a form field.
    void upload(const httplib::Request& req, httplib::Response& res)
    {
        // Parameters come in the query or as form fields before the files.
        auto field = [&req](const std::string& key) {
            if (req.has_param(key))
                return req.get_param_value(key);
            const auto it = req.files.find(key);
            return it != req.files.end() && it->second.filename.empty() ? it->second.content : std::string();
        };
        const std::string folderId = field("folderid");
        if (folderId.empty())
            return refuse(res, 1002, "No full path or folderid provided.");
        const FileTree::Node* folder = tree.node(folderId);
        if (!folder || !folder->isFolder)
            return refuse(res, 2005, "Directory does not exist.");
        // Any non-empty value other than "0" turns renaming on.
        const bool rename = !field("renameifexists").empty() && field("renameifexists") != "0";
        // A connection lost mid-upload: pCloud keeps what arrived under the name unless
        // "nopartial" asks it not to.
        if (req.has_header(kBodyCutHeader) && !field("nopartial").empty() && field("nopartial") != "0")
            return;
        // The sizes of all file parts are summed before any is stored, so a quota failure stores
        // none of them.
        int64_t bytes = 0;
        std::vector<const httplib::MultipartFormData*> parts;
        for (const auto& [name, part] : req.files) {
            if (!part.filename.empty()) {
                parts.push_back(&part);
                bytes += int64_t(part.content.size());
            }
        }
        if (!fits(bytes))
            return refuse(res, 2008, "User is over quota.");
        QJsonArray ids;
        QJsonArray metas;
        for (const httplib::MultipartFormData* part : parts) {
            // Names are checked one part at a time, so an invalid name in a later part stops the
            // request after earlier parts were already stored.
            if (!validName(part->filename))
                return refuse(res, 2001, "Invalid file/folder name.");
            const FileTree::Node* taken = tree.child(folder->id, part->filename);
            if (taken && taken->isFolder && !rename)
                return refuse(res, 2004, "File or folder alredy exists.");
            const FileTree::Node* stored = nullptr;
            // An existing file is overwritten in place and keeps its id unless renaming is on;
            // with renaming on, or when a folder holds the name, freeName picks a new name.
            if (taken && !rename && !taken->isFolder) {
                tree.replaceContent(taken->id, std::make_shared<const std::string>(part->content), nowStamp());
                stored = tree.node(taken->id);
            } else {
                const std::string name = taken ? tree.freeName(folder->id, part->filename, false) : part->filename;
                stored = &tree.addFile(folder->id, name, int64_t(part->content.size()),
                                       std::make_shared<const std::string>(part->content), nowStamp());
            }
            // "fileids" and "metadata" follow the order of the file parts.
            ids.append(qint64(std::stoll(stored->id)));
            metas.append(metadata(*stored, false));
        }
        ok(res, QJsonObject{{"fileids", ids}, {"metadata", metas}});
    }

    // A content or thumbnail host: only over TLS unless allowed otherwise.
    bool secureEnough(const httplib::Request& req, httplib::Response& res) const
    {
        // A request counts as secure when it arrived on the secure door's port;
        // setContentOverHttp(true) lets the plain port through as well.
        if (contentOverHttp || req.local_port == cloud->securePort())
            return true;
        res.status = 403;
        res.set_content("https only", "text/plain");
        return false;
    }

    // Serves a getfilelink code: an unknown code, or one whose file has been deleted, answers 410
    // "link expired"; otherwise replyWithContent answers with the file.
    void content(const std::string& code, const httplib::Request& req, httplib::Response& res)
    {
        if (!secureEnough(req, res))
            return;
        const auto grant = contentGrants.find(code);
        const FileTree::Node* node = grant == contentGrants.end() ? nullptr : tree.node(grant->second.id);
        if (!node) {
            res.status = 410;
            res.set_content("link expired", "text/plain");
            return;
        }
        replyWithContent(tree, *node, req, res);
    }

    // Renders the thumbnail afresh from the file's current bytes, at the size and format stored in
    // the grant; a dead code answers 410 with no body.
    void thumbnailImage(const std::string& code, const httplib::Request& req, httplib::Response& res)
    {
        if (!secureEnough(req, res))
            return;
        const auto grant = thumbnailGrants.find(code);
        const FileTree::Node* node = grant == thumbnailGrants.end() ? nullptr : tree.node(grant->second.id);
        if (!node) {
            res.status = 410;
            return;
        }
        res.status = 200;
        res.set_content(thumbnail(*node, grant->second.width, grant->second.height, grant->second.png),
                        grant->second.png ? "image/png" : "image/jpeg");
    }
};

// TreeAdapter owns the Impl through its shared state; d is the same object cast back to its real
// type.
PCloudService::PCloudService() : TreeAdapter(std::make_shared<Impl>()), d(std::static_pointer_cast<Impl>(state())) {}

PCloudService::~PCloudService() = default;

// Also used with the pattern "[^/]+" for the catch-all route, so method names are
// regular-expression pieces.
std::string PCloudService::apiPath(const std::string& method)
{
    return std::string(prefixes::kPCloudApi) + "/" + method;
}

std::shared_ptr<PCloudService> PCloudService::install(FakeCloud& cloud)
{
    // Built with new because the constructor is private, which std::make_shared cannot reach.
    std::shared_ptr<PCloudService> service(new PCloudService());
    service->d->cloud = &cloud;
    // Content and thumbnail links point at the secure door, so it is started when no secure port
    // is open yet.
    if (cloud.securePort() < 0)
        cloud.startSecureDoor();
    // The routes capture this weak pointer rather than owning the Impl.
    std::weak_ptr<Impl> weak = service->d;

    using Body = std::function<void(Impl&, const httplib::Request&, httplib::Response&)>;
    // Every API method runs authorized() as its guard before the body.
    auto method = [&](const std::string& verb, const std::string& name, Body body) {
        routeOnState<Impl>(
            cloud, verb, apiPath(name), weak,
            [](Impl& impl, const httplib::Request& req, httplib::Response& res) { return impl.authorized(req, res); },
            body);
    };
    // Pre-authenticated GET hosts with no guard: the first capture is the code, and the trailing
    // file name in the path is ignored.
    auto host = [&](const std::string& prefix, std::function<void(Impl&, const std::string&, const httplib::Request&,
                                                                    httplib::Response&)> body) {
        routeOnState<Impl>(cloud, "GET", prefix + "/([^/]+)(/.*)?", weak, nullptr,
                           [body](Impl& impl, const httplib::Request& req, httplib::Response& res) {
                               body(impl, std::string(req.matches[1]), req, res);
                           });
    };

    // Any method not registered below (later registrations win).
    cloud.route("*", apiPath("[^/]+"), [](const httplib::Request&, httplib::Response& res) {
        // Registered before the real methods so that they take precedence over it.
        refuse(res, kUnknownMethod, kUnknownMethodText);
    });
    // "quota" and "usedquota" come from the adapter's total and current use; the other fields are
    // fixed.
    method("GET", "userinfo", [](Impl& impl, const httplib::Request&, httplib::Response& res) {
        ok(res, QJsonObject{{"userid", 18825},
                            {"email", q(impl.ownerEmail)},
                            {"emailverified", true},
                            {"registered", pcloudDate("2016-03-04T09:15:00Z")},
                            {"premium", false},
                            {"quota", qint64(impl.quotaTotal)},
                            {"usedquota", qint64(impl.used())},
                            {"language", "en"}});
    });
    // Only "recursive=1" nests subfolder contents; any other value lists just the top level.
    method("GET", "listfolder", [](Impl& impl, const httplib::Request& req, httplib::Response& res) {
        if (const FileTree::Node* folder = impl.folderParam(req, res))
            ok(res, QJsonObject{{"metadata", impl.metadata(*folder, true, req.get_param_value("recursive") == "1")}});
    });
    method("GET", "createfolder", [](Impl& impl, const httplib::Request& req, httplib::Response& res) {
        const FileTree::Node* parent = impl.folderParam(req, res);
        if (!parent)
            return;
        const std::string name = req.get_param_value("name");
        if (!validName(name))
            return refuse(res, 2001, "Invalid file/folder name.");
        // Any existing child of that name, file or folder, answers 2004; there is no rename option
        // here.
        if (impl.tree.child(parent->id, name))
            return refuse(res, 2004, "File or folder alredy exists.");
        ok(res, QJsonObject{{"metadata", impl.metadata(impl.tree.addFolder(parent->id, name), false)}});
    });
    method("GET", "renamefolder", [](Impl& impl, const httplib::Request& req, httplib::Response& res) {
        if (const FileTree::Node* folder = impl.folderParam(req, res))
            impl.relocate(*folder, req, res);
    });
    method("GET", "renamefile", [](Impl& impl, const httplib::Request& req, httplib::Response& res) {
        if (const FileTree::Node* file = impl.fileParam(req, res))
            impl.relocate(*file, req, res);
    });
    method("GET", "copyfile", [](Impl& impl, const httplib::Request& req, httplib::Response& res) { impl.copyFile(req, res); });
    method("GET", "copyfolder",
           [](Impl& impl, const httplib::Request& req, httplib::Response& res) { impl.copyFolder(req, res); });
    // The metadata is built before remove(), while the node still exists, and is then marked
    // "isdeleted".
    method("GET", "deletefile", [](Impl& impl, const httplib::Request& req, httplib::Response& res) {
        const FileTree::Node* file = impl.fileParam(req, res);
        if (!file)
            return;
        QJsonObject meta = impl.metadata(*file, false);
        meta.insert("isdeleted", true);
        impl.tree.remove(file->id);
        ok(res, QJsonObject{{"metadata", meta}});
    });
    method("GET", "deletefolderrecursive", [](Impl& impl, const httplib::Request& req, httplib::Response& res) {
        const FileTree::Node* folder = impl.folderParam(req, res);
        if (!folder)
            return;
        // The root cannot be deleted this way and answers 2007.
        if (folder->id == impl.tree.rootId())
            return refuse(res, 2007, "Invalid 'folderid' provided.");
        int files = 0;
        // folders starts at 1 for the deleted folder itself, and the loop adds what descendants()
        // returns: one subfolder and two files listed there report 2 files and 2 folders.
        int folders = 1;
        for (const FileTree::Node* inside : impl.tree.descendants(folder->id))
            (inside->isFolder ? folders : files) += 1;
        impl.tree.remove(folder->id);
        ok(res, QJsonObject{{"deletedfiles", files}, {"deletedfolders", folders}});
    });
    method("GET", "stat", [](Impl& impl, const httplib::Request& req, httplib::Response& res) {
        // With "folderid" present the item is looked up as a folder, otherwise as a file.
        const FileTree::Node* node = req.has_param("folderid") ? impl.folderParam(req, res) : impl.fileParam(req, res);
        if (node)
            ok(res, QJsonObject{{"metadata", impl.metadata(*node, false)}});
    });
    method("GET", "search", [](Impl& impl, const httplib::Request& req, httplib::Response& res) { impl.search(req, res); });
    // Stores the validated grant under a new random code and returns a path of prefix, code and
    // the percent-encoded file name, with hosts() and an expiry six hours ahead.
    method("GET", "getthumblink", [](Impl& impl, const httplib::Request& req, httplib::Response& res) {
        Impl::Grant grant;
        if (!impl.thumbnailRequest(req, res, grant))
            return;
        const std::string code = emulatorjson::randomHex(24);
        const std::string name = impl.tree.node(grant.id)->name;
        impl.thumbnailGrants[code] = grant;
        ok(res, QJsonObject{{"path", q(std::string(kThumbnailPrefix) + "/" + code + "/") +
                                         QString::fromLatin1(QUrl::toPercentEncoding(q(name)))},
                            {"hosts", impl.hosts()},
                            {"expires", pcloudDate(s(QDateTime::currentDateTimeUtc().addSecs(6 * 3600).toString(Qt::ISODate)))},
                            {"size", q(std::to_string(grant.width) + "x" + std::to_string(grant.height))}});
    });
    // Same validation as getthumblink, but the picture is returned inline with no link or grant.
    method("GET", "getthumb", [](Impl& impl, const httplib::Request& req, httplib::Response& res) {
        Impl::Grant grant;
        if (!impl.thumbnailRequest(req, res, grant))
            return;
        res.status = 200;
        res.set_content(impl.thumbnail(*impl.tree.node(grant.id), grant.width, grant.height, grant.png),
                        grant.png ? "image/png" : "image/jpeg");
    });
    // Content grants carry only the file id; the path ends in the percent-encoded file name, which
    // the host ignores.
    method("GET", "getfilelink", [](Impl& impl, const httplib::Request& req, httplib::Response& res) {
        const FileTree::Node* file = impl.fileParam(req, res);
        if (!file)
            return;
        const std::string code = emulatorjson::randomHex(32);
        impl.contentGrants[code] = Impl::Grant{file->id};
        ok(res, QJsonObject{{"path", q(std::string(kContentPrefix) + "/" + code + "/") +
                                         QString::fromLatin1(QUrl::toPercentEncoding(q(file->name)))},
                            {"hosts", impl.hosts()},
                            {"expires", pcloudDate(s(QDateTime::currentDateTimeUtc().addSecs(6 * 3600).toString(Qt::ISODate)))}});
    });
    // The only method registered for POST, since uploads arrive as multipart bodies.
    method("POST", "uploadfile", [](Impl& impl, const httplib::Request& req, httplib::Response& res) { impl.upload(req, res); });

    // Both hosts resolve codes against the grant maps filled by getfilelink and getthumblink.
    host(kContentPrefix, [](Impl& impl, const std::string& code, const httplib::Request& req, httplib::Response& res) {
        impl.content(code, req, res);
    });
    host(kThumbnailPrefix, [](Impl& impl, const std::string& code, const httplib::Request& req,
                              httplib::Response& res) { impl.thumbnailImage(code, req, res); });
    return service;
}

// The display name is ignored; only the e-mail is kept, for userinfo.
void PCloudService::setOwner(const std::string&, const std::string& email)
{
    std::lock_guard lock(d->mutex);
    d->ownerEmail = email;
}

// Toggles whether "search" behaves as a real method or as an unknown one.
void PCloudService::setSearchAvailable(bool available)
{
    std::lock_guard lock(d->mutex);
    d->searchAvailable = available;
}

// Allows the content and thumbnail hosts to answer over the plain port as well.
void PCloudService::setContentOverHttp(bool allowed)
{
    std::lock_guard lock(d->mutex);
    d->contentOverHttp = allowed;
}

} // namespace fakecloud
