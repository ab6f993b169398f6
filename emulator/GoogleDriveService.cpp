/*
 * Serves a file-drive JSON API over HTTP on top of a FileTree, keeping per-item extras for the
 * MIME type and creation time that the tree does not hold. install() points the Impl at the
 * FakeCloud and registers each route through routeOnState. Each route's admit step checks the
 * bearer token and refuses unknown names in a fields parameter before the route body runs; the
 * thumbnail routes are registered directly and lock the Impl themselves. Listing parses q with
 * QueryParser into clauses that must all hold, pages the matching descendants with pt~ tokens and
 * trims replies with FieldMask. Uploads build resumable sessions whose chunks accumulate until the
 * declared total is reached, and then complete() adds the file. The public setters and seeding
 * methods take the same mutex and let a caller seed content, quotas, refusals and short chunk
 * acceptance.
 */
#include "emulator/GoogleDriveService.h"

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

#include <map>
#include <mutex>
#include <set>

namespace fakecloud {

namespace {

using emulatorjson::q;
using emulatorjson::s;

// Fixed id of the root folder. Requests may also say root, which find() maps to this id.
constexpr const char* kRootId = "0AGdRootFolderUk9PVA";
// Prefix of native editor types. Such files have no downloadable bytes and can only be exported.
constexpr const char* kGooglePrefix = "application/vnd.google-apps.";
// Largest content, in bytes (10 MiB), that exportFile will serve.
constexpr int64_t kExportLimit = 10 * 1024 * 1024;
// Mask used when a list request has no fields parameter.
constexpr const char* kDefaultListFields = "kind,nextPageToken,incompleteSearch,files(kind,id,name,mimeType)";

// UTC time with milliseconds and a Z suffix, the form used for createdTime and modifiedTime.
std::string nowStamp()
{
    return s(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")));
}

// Writes the nested error body: a top-level code and message plus one errors entry. The domain is
// usageLimits only for a 403 whose reason contains RateLimit, and global otherwise. Location
// fields are added only when a location is given, with locationType header for authError and
// parameter for any other reason.
void googleError(httplib::Response& res, int status, const QString& reason, const QString& message,
                 const QString& location = {})
{
    QJsonObject detail{{"domain", status == 403 && reason.contains("RateLimit") ? "usageLimits" : "global"},
                       {"reason", reason},
                       {"message", message}};
    if (!location.isEmpty()) {
        detail.insert("locationType", reason == "authError" ? "header" : "parameter");
        detail.insert("location", location);
    }
    emulatorjson::reply(res, status,
                        {{"error", QJsonObject{{"code", status},
                                               {"message", message},
                                               {"errors", QJsonArray{detail}}}}});
}

void notFound(httplib::Response& res, const std::string& id)
{
    const QString message = QStringLiteral("File not found: %1.").arg(q(id));
    googleError(res, 404, "notFound", message, "fileId");
}

// Tests the lower-cased name against the table in order, e.g. Photo.JPEG gives image/jpeg. A name
// with no listed ending gives application/octet-stream.
std::string mimeTypeForName(const std::string& name)
{
    const QString lower = q(name).toLower();
    static const std::pair<const char*, const char*> table[] = {
        {".txt", "text/plain"},       {".jpg", "image/jpeg"},      {".jpeg", "image/jpeg"},
        {".png", "image/png"},        {".gif", "image/gif"},       {".pdf", "application/pdf"},
        {".mp4", "video/mp4"},        {".mp3", "audio/mpeg"},      {".zip", "application/zip"},
        {".html", "text/html"},       {".csv", "text/csv"},        {".json", "application/json"},
    };
    for (const auto& [ext, type] : table) {
        if (lower.endsWith(QLatin1String(ext)))
            return type;
    }
    return "application/octet-stream";
}

// The export formats the service offers per native type.
const std::map<std::string, std::set<std::string>>& exportFormats()
{
    static const std::map<std::string, std::set<std::string>> formats{
        {"application/vnd.google-apps.document",
         {"application/vnd.oasis.opendocument.text", "application/pdf", "text/plain", "text/html", "application/rtf",
          "application/epub+zip", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"}},
        {"application/vnd.google-apps.spreadsheet",
         {"application/x-vnd.oasis.opendocument.spreadsheet", "application/vnd.oasis.opendocument.spreadsheet",
          "application/pdf", "text/csv", "text/tab-separated-values",
          "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"}},
        {"application/vnd.google-apps.drawing", {"image/png", "image/jpeg", "image/svg+xml", "application/pdf"}},
        {"application/vnd.google-apps.presentation",
         {"application/pdf", "text/plain", "application/vnd.oasis.opendocument.presentation",
          "application/vnd.openxmlformats-officedocument.presentationml.presentation"}},
    };
    return formats;
}

// The parsed "q": every clause must hold.
struct Query {
    struct Clause {
        enum Kind { InParents, NameContains, NameEquals, MimeEquals, MimeNotEquals, Trashed } kind;
        std::string value;
        bool flag = false;  // Trashed: the wanted value
    };
    std::vector<Clause> clauses;
};

// Reads q in one pass as clauses joined by the word and; there is no or, not or parentheses. Any
// text it does not recognise makes parse() return nullopt, which list() turns into a 400.
class QueryParser {
public:
    explicit QueryParser(const std::string& text) : m_text(text) {}

    std::optional<Query> parse()
    {
        Query query;
        skipBlanks();
        // An empty or all-blank q yields a query with no clauses, and that query matches every
        // item.
        if (atEnd())
            return query;
        for (;;) {
            auto clause = parseClause();
            if (!clause)
                return std::nullopt;
            query.clauses.push_back(*clause);
            skipBlanks();
            if (atEnd())
                return query;
            // Only and can join clauses, so name = 'a' or name = 'b' fails here.
            if (!word("and"))
                return std::nullopt;
        }
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    void skipBlanks()
    {
        while (!atEnd() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t'))
            ++m_pos;
    }
    // Skips blanks, then matches and consumes w. When w ends in a letter or digit it must not be
    // followed by one, so trashed does not match the start of trashedX; symbols such as = and !=
    // need no boundary.
    bool word(const std::string& w)
    {
        skipBlanks();
        if (m_text.compare(m_pos, w.size(), w) != 0)
            return false;
        const size_t end = m_pos + w.size();
        if (end < m_text.size() && std::isalnum(static_cast<unsigned char>(m_text[end])) && std::isalnum(
                                                                                                 static_cast<unsigned char>(w.back())))
            return false;
        m_pos = end;
        return true;
    }
    // '...' with \' and \\ escapes.
    std::optional<std::string> literal()
    {
        skipBlanks();
        if (atEnd() || m_text[m_pos] != '\'')
            return std::nullopt;
        ++m_pos;
        std::string out;
        while (!atEnd()) {
            const char c = m_text[m_pos++];
            if (c == '\\') {
                // A backslash at the very end leaves the literal unclosed, so it fails.
                if (atEnd())
                    return std::nullopt;
                // A backslash keeps whatever character follows it, not only a quote or another
                // backslash.
                out += m_text[m_pos++];
            } else if (c == '\'') {
                return out;
            } else {
                out += c;
            }
        }
        // The text ended before a closing quote.
        return std::nullopt;
    }
    // Chooses the clause by its first token. A quoted literal begins 'id' in parents. name takes
    // contains or =, while mimeType and trashed take = or !=. trashed needs the bare word true or
    // false.
    std::optional<Query::Clause> parseClause()
    {
        skipBlanks();
        if (!atEnd() && m_text[m_pos] == '\'') {
            auto id = literal();
            if (!id || !word("in") || !word("parents"))
                return std::nullopt;
            return Query::Clause{Query::Clause::InParents, *id};
        }
        if (word("name")) {
            if (word("contains")) {
                auto v = literal();
                return v ? std::optional(Query::Clause{Query::Clause::NameContains, *v}) : std::nullopt;
            }
            if (word("=")) {
                auto v = literal();
                return v ? std::optional(Query::Clause{Query::Clause::NameEquals, *v}) : std::nullopt;
            }
            return std::nullopt;
        }
        if (word("mimeType")) {
            const bool negated = word("!=");
            if (!negated && !word("="))
                return std::nullopt;
            auto v = literal();
            if (!v)
                return std::nullopt;
            return Query::Clause{negated ? Query::Clause::MimeNotEquals : Query::Clause::MimeEquals, *v};
        }
        if (word("trashed")) {
            const bool negated = word("!=");
            if (!negated && !word("="))
                return std::nullopt;
            bool value;
            if (word("true"))
                value = true;
            else if (word("false"))
                value = false;
            else
                return std::nullopt;
            Query::Clause clause{Query::Clause::Trashed, {}};
            // A != is folded into the wanted value, so trashed != true stores false, the same as
            // trashed = false.
            clause.flag = negated ? !value : value;
            return clause;
        }
        return std::nullopt;
    }

    // Holds a reference to the caller's text, so the text must outlive the parser; list() parses a
    // local within one expression.
    const std::string& m_text;
    size_t m_pos = 0;
};

// The File resource's documented fields: selecting any other one is a 400.
const std::set<std::string>& fileFields()
{
    static const std::set<std::string> names{
        "kind", "id", "name", "mimeType", "description", "starred", "trashed", "explicitlyTrashed", "trashedTime",
        "trashingUser", "parents", "properties", "appProperties", "spaces", "version", "webContentLink",
        "webViewLink", "iconLink", "hasThumbnail", "thumbnailLink", "thumbnailVersion", "viewedByMe",
        "viewedByMeTime", "createdTime", "modifiedTime", "modifiedByMeTime", "modifiedByMe", "sharedWithMeTime",
        "sharingUser", "owners", "teamDriveId", "driveId", "lastModifyingUser", "shared", "ownedByMe",
        "capabilities", "viewersCanCopyContent", "copyRequiresWriterPermission", "writersCanShare", "permissions",
        "permissionIds", "hasAugmentedPermissions", "folderColorRgb", "originalFilename", "fullFileExtension",
        "fileExtension", "md5Checksum", "sha1Checksum", "sha256Checksum", "size", "quotaBytesUsed",
        "headRevisionId", "contentHints", "imageMediaMetadata", "videoMediaMetadata", "isAppAuthorized",
        "exportLinks", "shortcutDetails", "contentRestrictions", "resourceKey", "linkShareMetadata", "labelInfo"};
    return names;
}

// "kind,nextPageToken,files(id,name)" -> the top-level names and the names inside files(...);
// "*" anywhere selects everything at that level.
struct FieldMask {
    bool all = false;
    std::set<std::string> top;
    bool filesAll = false;
    std::set<std::string> files;

    // Splits on commas outside parentheses and drops blanks there. A name followed by (...) is
    // kept in top, and only for files are the comma-separated names inside stored in files. For
    // example 'kind, files(id,*)' gives top {kind, files}, files {id} and filesAll true.
    static FieldMask parse(const std::string& text)
    {
        FieldMask mask;
        size_t i = 0;
        std::string token;
        auto flush = [&] {
            if (token == "*")
                mask.all = true;
            else if (!token.empty())
                mask.top.insert(token);
            token.clear();
        };
        while (i < text.size()) {
            const char c = text[i];
            if (c == '(') {
                const size_t close = text.find(')', i);
                const std::string inner = text.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
                if (token == "files") {
                    for (const QString& f : q(inner).split(',', Qt::SkipEmptyParts)) {
                        if (f.trimmed() == "*")
                            mask.filesAll = true;
                        else
                            mask.files.insert(s(f.trimmed()));
                    }
                }
                // The name before the parentheses is kept whole, so capabilities(canEdit) selects
                // all of capabilities.
                mask.top.insert(token);
                token.clear();
                // An unclosed ( takes the rest of the text as its inside.
                i = close == std::string::npos ? text.size() : close + 1;
                continue;
            }
            if (c == ',')
                flush();
            else if (c != ' ')
                token += c;
            ++i;
        }
        flush();
        // A bare files with no inner list selects every field of each file.
        if (mask.top.count("files") && mask.files.empty())
            mask.filesAll = true;
        return mask;
    }

    // The first selected name the resource does not have (`listing`: a files list, whose
    // own fields are kind, nextPageToken, incompleteSearch and files); none when all are known.
    std::optional<std::string> unknownField(bool listing) const
    {
        static const std::set<std::string> listFields{"kind", "nextPageToken", "incompleteSearch", "files"};
        for (const std::string& name : top) {
            // Only the part before a / is checked, so capabilities/canEdit passes because
            // capabilities is a known field. Sets iterate in sorted order, so the name reported is
            // the first one alphabetically.
            const std::string base = name.substr(0, name.find('/'));
            if (listing ? !listFields.count(base) : !fileFields().count(base))
                return name;
        }
        for (const std::string& name : files) {
            if (!fileFields().count(name.substr(0, name.find('/'))))
                return "files(" + name + ")";
        }
        return std::nullopt;
    }

    // Copies only the listed keys the object has; listed names it lacks are skipped without error.
    // When all is true the object comes back unchanged.
    static QJsonObject select(const QJsonObject& object, bool all, const std::set<std::string>& names)
    {
        if (all)
            return object;
        QJsonObject out;
        for (const std::string& name : names) {
            if (object.contains(q(name)))
                out.insert(q(name), object.value(q(name)));
        }
        return out;
    }
};

} // namespace

// Drive state. It derives from TokenState, whose mutex the setters, the seeding methods and the
// thumbnail handler lock before touching these members.
struct GoogleDriveService::Impl : TokenState {
    // Per-id data the tree does not hold. An empty mimeType means the type is derived from the
    // node.
    struct Extra {
        std::string mimeType;
        std::string createdTime;
    };
    // One resumable upload. The name, parent and type are fixed when it opens, and bytes grows
    // with each chunk. Once done, fileId lets later requests on the session return the same file.
    struct Session {
        std::string name;
        std::string parent;
        std::string mimeType;
        std::string bytes;
        bool done = false;
        std::string fileId;
    };

    FileTree tree;
    uint64_t nextId = 1;
    std::map<std::string, Extra> extras;
    std::string displayName = "Ada Lovelace";
    std::string email = "ada@example.com";
    int64_t quotaTotal = 16106127360;
    int64_t quotaUsed = 1073741824;
    int64_t quotaUsedAggregate = 0;  // beyond quotaUsed when larger
    bool publicThumbnails = false;
    std::set<std::string> publicFiles;
    // Number of coming requests with a pageToken to refuse with 400. Each such request uses up
    // one.
    int refusedPageTokens = 0;
    bool storageFull = false;
    // Byte limit for one chunk, or -1 for none. It applies when the chunk log holds exactly
    // shortAcceptAt entries and is cleared after one use.
    int64_t shortAccept = -1;
    size_t shortAcceptAt = 0;
    std::map<std::string, Session> sessions;
    uint64_t nextSession = 1;
    // Accepted chunks across all sessions, each as (first offset, bytes kept).
    std::vector<std::pair<int64_t, int64_t>> chunks;
    // Not owned. It supplies the advertised base URL for Location headers and thumbnail links;
    // without it the URLs start empty.
    FakeCloud* cloud = nullptr;

    // The tree gets the fixed root id and an id generator that prints nextId as 12 hex digits
    // between fixed text. For example nextId 26 gives 1Gd00000000001aXyZ, so ids never repeat
    // within one service.
    Impl()
        : tree(FileTree::Options{kRootId, false, FileTree::ClashStyle::BeforeExtension, [this] {
                                     char buffer[40];
                                     std::snprintf(buffer, sizeof buffer, "1Gd%012llxXyZ",
                                                   static_cast<unsigned long long>(nextId++));
                                     return std::string(buffer);
                                 }})
    {
        // The root gets extras up front, so it reports the folder type and a fixed creation time.
        extras[kRootId] = {kFolderType, "2015-01-01T00:00:00.000Z"};
    }

    std::string base() const { return cloud ? cloud->advertisedBaseUrl() : std::string(); }

    // On a refused token, writes a 401 authError whose location is the Authorization header.
    bool authorized(const httplib::Request& req, httplib::Response& res)
    {
        const std::string token = bearerToken(req);
        const bool ok = acceptsToken(token);
        if (!ok)
            googleError(res, 401, "authError", "Invalid Credentials", "Authorization");
        return ok;
    }

    // "root" is the root's alias.
    const FileTree::Node* find(const std::string& id) const
    {
        return tree.node(id == "root" ? tree.rootId() : id);
    }

    // A non-empty type in extras wins. Otherwise folders get the folder type and files a type from
    // their name.
    std::string mimeOf(const FileTree::Node& node) const
    {
        auto it = extras.find(node.id);
        if (it != extras.end() && !it->second.mimeType.empty())
            return it->second.mimeType;
        return node.isFolder ? kFolderType : mimeTypeForName(node.name);
    }
    static bool isNative(const std::string& mime) { return mime.rfind(kGooglePrefix, 0) == 0; }

    // Builds the full resource before any mask is applied. trashed and starred are always false
    // and the root is named My Drive. modifiedTime falls back to the creation time for folders and
    // for files with no server stamp.
    QJsonObject resource(const FileTree::Node& node) const
    {
        const std::string mime = mimeOf(node);
        QJsonObject object{{"kind", "drive#file"},
                           {"id", q(node.id)},
                           {"name", node.id == tree.rootId() ? QStringLiteral("My Drive") : q(node.name)},
                           {"mimeType", q(mime)},
                           {"trashed", false},
                           {"starred", false}};
        if (!node.parent.empty())
            object.insert("parents", QJsonArray{q(node.parent)});
        auto it = extras.find(node.id);
        const std::string created = it != extras.end() ? it->second.createdTime : std::string();
        object.insert("createdTime", q(created));
        object.insert("modifiedTime", q(node.isFolder || node.serverModified.empty() ? created : node.serverModified));
        object.insert("webViewLink", node.isFolder ? QStringLiteral("https://drive.google.com/drive/folders/%1").arg(q(node.id))
                                                   : QStringLiteral("https://drive.google.com/file/d/%1/view").arg(q(node.id)));
        if (!node.isFolder && !isNative(mime)) {
            // int64 values travel as text in Drive's JSON.
            object.insert("size", QString::number(tree.contentSize(node)));
            object.insert("md5Checksum", QString());
        }
        // Pictures have a path-style link, Docs Editors files a query-style one.
        if (!node.isFolder && mime.rfind("image/", 0) == 0)
            object.insert("thumbnailLink", q(base() + prefixes::kGoogleThumbnails + "/" + node.id + "=s220"));
        else if (!node.isFolder && isNative(mime))
            object.insert("thumbnailLink", q(base() + prefixes::kGoogleThumbnails + "/feeds/vt?gd=true&id=" + node.id +
                                             "&v=3&s=AMedNnoAAAAA&sz=s220"));
        return object;
    }

    // Masks a single file with the top-level names only, so a files(...) part in fields has no
    // effect here. Without fields the reply is kind, id, name and mimeType.
    QJsonObject fileReply(const FileTree::Node& node, const httplib::Request& req) const
    {
        const std::string fields = req.has_param("fields") ? req.get_param_value("fields") : "kind,id,name,mimeType";
        const FieldMask mask = FieldMask::parse(fields);
        return FieldMask::select(resource(node), mask.all, mask.top);
    }

    // Overwrites any earlier extras with the type and the current time. It returns the id so
    // callers can pass it straight back.
    std::string stampCreated(const FileTree::Node& node, const std::string& mime)
    {
        extras[node.id] = {mime, nowStamp()};
        return node.id;
    }

    // A folder given in a request's "parents"; the root when none is given.
    const FileTree::Node* parentFolder(const QJsonValue& parents, httplib::Response& res)
    {
        std::string id = "root";
        // Only the first listed parent is used. A missing, non-array or empty parents means the
        // root; an unknown id gives 404 and a file id gives 400.
        if (parents.isArray() && !parents.toArray().isEmpty())
            id = s(parents.toArray().first().toString());
        const FileTree::Node* folder = find(id);
        if (!folder) {
            notFound(res, id);
            return nullptr;
        }
        if (!folder->isFolder) {
            googleError(res, 400, "invalid", "The specified parent is not a folder.", "parents");
            return nullptr;
        }
        return folder;
    }

    // "name contains" as the service matches it: the text starts the name or one of its
    // words ("HelloWorld" matches "Hello", not "World"), case-insensitively.
    static bool containsWordPrefix(const QString& name, const QString& text)
    {
        // Tries every case-insensitive occurrence, not only the first. For example "my-notes" with
        // "notes" matches at index 3 because '-' is neither a letter nor a digit.
        for (qsizetype at = name.indexOf(text, 0, Qt::CaseInsensitive); at >= 0;
             at = name.indexOf(text, at + 1, Qt::CaseInsensitive)) {
            if (at == 0 || !name.at(at - 1).isLetterOrNumber())
                return true;
        }
        return false;
    }

    // Returns false at the first clause that fails, so a query with no clauses matches everything.
    bool matches(const FileTree::Node& node, const Query& query) const
    {
        for (const auto& clause : query.clauses) {
            switch (clause.kind) {
            case Query::Clause::InParents: {
                const FileTree::Node* folder = find(clause.value);
                // An unknown folder id matches nothing instead of failing the request.
                if (!folder || node.parent != folder->id)
                    return false;
                break;
            }
            case Query::Clause::NameContains:
                if (!containsWordPrefix(q(node.name), q(clause.value)))
                    return false;
                break;
            case Query::Clause::NameEquals:
                if (node.name != clause.value)
                    return false;
                break;
            case Query::Clause::MimeEquals:
                if (mimeOf(node) != clause.value)
                    return false;
                break;
            case Query::Clause::MimeNotEquals:
                if (mimeOf(node) == clause.value)
                    return false;
                break;
            case Query::Clause::Trashed:
                if (clause.flag)
                    return false;  // nothing is in the trash here
                break;
            }
        }
        return true;
    }

    // Checks q, pageSize (1 to 1000, default 100) and pageToken before scanning. It then walks
    // every descendant of the root and keeps the matches in the tree's order. The token is pt~
    // plus the index of the next item: 250 hits at page size 100 give pt~100, then pt~200, then a
    // last page with no token.
    void list(const httplib::Request& req, httplib::Response& res)
    {
        const std::string text = req.get_param_value("q");
        auto query = QueryParser(text).parse();
        if (!query)
            return googleError(res, 400, "invalid", "Invalid Value", "q");
        int pageSize = 100;
        if (req.has_param("pageSize")) {
            bool ok = false;
            pageSize = q(req.get_param_value("pageSize")).toInt(&ok);
            if (!ok || pageSize < 1 || pageSize > 1000)
                return googleError(res, 400, "invalid",
                                   QStringLiteral("Invalid value '%1'. Values must be within the range: [1, 1000]")
                                       .arg(q(req.get_param_value("pageSize"))),
                                   "pageSize");
        }
        size_t start = 0;
        if (req.has_param("pageToken")) {
            const std::string token = req.get_param_value("pageToken");
            // While refusedPageTokens is positive, every token is refused, even a well-formed one,
            // and the counter drops by one.
            bool ok = token.rfind("pt~", 0) == 0 && refusedPageTokens == 0;
            if (refusedPageTokens > 0)
                --refusedPageTokens;
            if (ok)
                start = q(token.substr(3)).toULongLong(&ok);
            if (!ok)
                return googleError(res, 400, "invalid", "Invalid Value", "pageToken");
        }
        std::vector<const FileTree::Node*> hits;
        for (const FileTree::Node* node : tree.descendants(tree.rootId())) {
            if (matches(*node, *query))
                hits.push_back(node);
        }
        const std::string fields = req.has_param("fields") ? req.get_param_value("fields") : kDefaultListFields;
        const FieldMask mask = FieldMask::parse(fields);
        QJsonArray files;
        // A start past the last hit yields an empty page, not an error.
        const size_t end = std::min(hits.size(), start + size_t(pageSize));
        for (size_t i = start; i < end; ++i)
            files.append(FieldMask::select(resource(*hits[i]), mask.filesAll, mask.files));
        QJsonObject page{{"kind", "drive#fileList"}, {"incompleteSearch", false}, {"files", files}};
        if (end < hits.size())
            page.insert("nextPageToken", QStringLiteral("pt~%1").arg(end));
        emulatorjson::reply(res, 200, FieldMask::select(page, mask.all, mask.top));
    }

    void sendBytes(const FileTree::Node& node, const httplib::Request& req, httplib::Response& res)
    {
        const uint64_t size = tree.contentSize(node);
        if (!acceptRange(req, res, size))
            return;
        // The provider runs after this handler returns, so it works from a copy of the node rather
        // than from the tree.
        const FileTree::Node copy = node;
        // Zero-length content is sent as an empty body instead of through a provider.
        if (size == 0) {
            res.set_content("", q(mimeOf(node)).toStdString());
            return;
        }
        res.set_content_provider(size_t(size), mimeOf(node), [copy, this](size_t offset, size_t wanted, httplib::DataSink& sink) {
            // Serves at most 256 KiB per call, and httplib calls again with a later offset. Stored
            // bytes come from content; without stored bytes they are generated from the node's
            // seed at that offset.
            const size_t n = std::min(wanted, size_t(256 * 1024));
            if (copy.content)
                return sink.write(copy.content->data() + offset, n);
            std::string bytes(n, '\0');
            contenthost::generate(copy.seed, offset, bytes.data(), n);
            return sink.write(bytes.data(), n);
        });
    }

    // Folders and native editor files get 403 fileNotDownloadable, which points at the alt
    // parameter.
    void media(const FileTree::Node& node, const httplib::Request& req, httplib::Response& res)
    {
        if (node.isFolder || isNative(mimeOf(node)))
            return googleError(res, 403, "fileNotDownloadable",
                               "Only files with binary content can be downloaded. Use Export with Docs Editors files.",
                               "alt");
        sendBytes(node, req, res);
    }

    // Checks run in this order: mimeType given (400), source is a native non-folder item (403),
    // the target type is listed for the source (400), and size within kExportLimit (403). The
    // stored bytes are then returned whole, labelled with the requested type and not converted.
    void exportFile(const FileTree::Node& node, const httplib::Request& req, httplib::Response& res)
    {
        const std::string mime = mimeOf(node);
        if (!req.has_param("mimeType"))
            return googleError(res, 400, "required", "Required parameter: mimeType", "mimeType");
        auto formats = exportFormats().find(mime);
        if (!isNative(mime) || node.isFolder)
            return googleError(res, 403, "fileNotExportable", "Export only supports Docs Editors files.");
        if (formats == exportFormats().end() || !formats->second.count(req.get_param_value("mimeType")))
            return googleError(res, 400, "badRequest", "The requested conversion is not supported.", "convertTo");
        if (int64_t(tree.contentSize(node)) > kExportLimit)
            return googleError(res, 403, "exportSizeLimitExceeded", "This file is too large to be exported.");
        res.status = 200;
        res.set_content(tree.read(node, 0, tree.contentSize(node)), req.get_param_value("mimeType"));
    }

    // Makes a folder when mimeType is the folder type and an empty file otherwise. A missing name
    // becomes Untitled. When storageFull is set only files are refused, and a type that is not
    // given is derived from the name.
    void create(const httplib::Request& req, httplib::Response& res)
    {
        const QJsonObject body = emulatorjson::jsonBody(req);
        const FileTree::Node* folder = parentFolder(body.value("parents"), res);
        if (!folder)
            return;
        const std::string mime = s(body.value("mimeType").toString());
        const std::string wanted = body.contains("name") ? s(body.value("name").toString()) : "Untitled";
        const bool isFolder = mime == kFolderType;
        if (storageFull && !isFolder)
            return quotaError(res);
        // Drive keeps any number of items of one name side by side.
        const std::string& name = wanted;
        const FileTree::Node& node = isFolder ? tree.addFolder(folder->id, name)
                                              : tree.addFile(folder->id, name, 0, std::make_shared<const std::string>(), nowStamp());
        stampCreated(node, mime.empty() ? (isFolder ? kFolderType : mimeTypeForName(name)) : mime);
        emulatorjson::reply(res, 200, fileReply(node, req));
    }

    void quotaError(httplib::Response& res)
    {
        googleError(res, 403, "storageQuotaExceeded", "The user's Drive storage quota has been exceeded.");
    }

    // addParents must name a folder that is not inside the item. Because an item has one parent,
    // removeParents must then name its current parent. A name given in the body must be non-empty.
    // The tree is moved with one call, and only when the parent or the name changed.
    void update(const std::string& id, const httplib::Request& req, httplib::Response& res)
    {
        const FileTree::Node* node = find(id);
        if (!node || node->id == tree.rootId())
            return notFound(res, id);
        const QJsonObject body = emulatorjson::jsonBody(req);
        std::string parent = node->parent;
        if (req.has_param("addParents")) {
            const FileTree::Node* target = find(req.get_param_value("addParents"));
            if (!target)
                return notFound(res, req.get_param_value("addParents"));
            if (!target->isFolder || tree.isInside(target->id, node->id))
                return googleError(res, 400, "invalid", "The specified parent is not valid.", "addParents");
            // Items have one parent: adding one must remove the current one.
            const FileTree::Node* removed =
                req.has_param("removeParents") ? find(req.get_param_value("removeParents")) : nullptr;
            if (!removed || removed->id != node->parent)
                return googleError(res, 403, "cannotAddParent",
                                   "Increasing the number of parents is not allowed.");
            parent = target->id;
        }
        std::string name = node->name;
        if (body.contains("name")) {
            name = s(body.value("name").toString());
            if (name.empty())
                return googleError(res, 400, "invalid", "Invalid Value", "name");
        }
        if (parent != node->parent || name != node->name)
            tree.move(node->id, parent, name);
        emulatorjson::reply(res, 200, fileReply(*find(id), req));
    }

    // Only files can be copied. The copy lands in the given parents or else beside the original,
    // keeps the original's type and gets a fresh creation stamp.
    void copy(const std::string& id, const httplib::Request& req, httplib::Response& res)
    {
        const FileTree::Node* node = find(id);
        if (!node)
            return notFound(res, id);
        if (node->isFolder)
            return googleError(res, 403, "fileNotCopyable", "The file cannot be copied: folders cannot be copied.");
        if (storageFull)
            return quotaError(res);
        const QJsonObject body = emulatorjson::jsonBody(req);
        const FileTree::Node* folder = body.contains("parents") ? parentFolder(body.value("parents"), res) : find(node->parent);
        if (!folder)
            return;
        // Drive names a copy without a "name" "Copy of <name>".
        const std::string wanted = body.contains("name") ? s(body.value("name").toString()) : "Copy of " + node->name;
        const std::string mime = mimeOf(*node);
        const FileTree::Node& made = tree.copy(node->id, folder->id, wanted, nowStamp());
        stampCreated(made, mime);
        emulatorjson::reply(res, 200, fileReply(made, req));
    }

    // Only uploadType=resumable is served. The session is recorded before the reply, and its
    // address goes back in a Location header under the advertised base URL; the client then PUTs
    // chunks to that address.
    void openSession(const httplib::Request& req, httplib::Response& res)
    {
        if (req.get_param_value("uploadType") != "resumable")
            return googleError(res, 400, "invalid", "Invalid upload type.", "uploadType");
        const QJsonObject body = emulatorjson::jsonBody(req);
        const FileTree::Node* folder = parentFolder(body.value("parents"), res);
        if (!folder)
            return;
        if (storageFull)
            return quotaError(res);
        // The session id is AUp, 24 random hex characters and an increasing number, so ids are
        // unique within the service.
        const std::string upload = "AUp" + emulatorjson::randomHex(24) + std::to_string(nextSession++);
        Session session;
        session.name = body.contains("name") ? s(body.value("name").toString()) : "Untitled";
        session.parent = folder->id;
        session.mimeType = s(body.value("mimeType").toString());
        sessions[upload] = session;
        res.status = 200;
        res.set_header("Location", base() + prefixes::kGoogleApi +
                                       "/upload/drive/v3/files?uploadType=resumable&upload_id=" + upload);
        res.set_content("", "text/plain");
    }

    // Answers 308 with the held bytes as an inclusive range, e.g. 524288 bytes held gives
    // bytes=0-524287. When nothing is held the Range header is left out.
    void rangeReply(httplib::Response& res, const Session& session)
    {
        res.status = 308;
        if (!session.bytes.empty())
            res.set_header("Range", "bytes=0-" + std::to_string(session.bytes.size() - 1));
        res.set_content("", "text/plain");
    }

    void chunk(const httplib::Request& req, httplib::Response& res)
    {
        auto it = sessions.find(req.get_param_value("upload_id"));
        if (it == sessions.end())
            return googleError(res, 404, "notFound", "Upload session not found.");
        Session& session = it->second;
        if (session.done) {
            res.status = 200;
            emulatorjson::reply(res, 200, fileReply(*tree.node(session.fileId), req));
            return;
        }
        static const QRegularExpression pattern(QStringLiteral("^bytes (\\*|(\\d+)-(\\d+))/(\\d+|\\*)$"));
        const auto m = pattern.match(q(req.get_header_value("Content-Range")));
        if (!m.hasMatch() && !req.get_header_value("Content-Range").empty())
            return googleError(res, 400, "badContent", "Failed to parse Content-Range header.");
        // A missing Content-Range counts as a status query with an unknown total.
        const bool query = !m.hasMatch() || m.captured(1) == "*";
        const bool totalKnown = m.hasMatch() && m.captured(4) != "*";
        const int64_t total = totalKnown ? m.captured(4).toLongLong() : -1;
        if (query) {
            if (!req.body.empty())
                return googleError(res, 400, "badContent", "Failed to parse Content-Range header.");
            if (totalKnown && int64_t(session.bytes.size()) == total)
                return complete(session, req, res);
            return rangeReply(res, session);
        }
        const int64_t first = m.captured(2).toLongLong();
        const int64_t last = m.captured(3).toLongLong();
        // For example bytes 0-262143/1000000 needs a body of exactly 262144 bytes.
        if (last < first || int64_t(req.body.size()) != last - first + 1 || (totalKnown && last >= total))
            return googleError(res, 400, "badContent", "Content-Range does not match the request body.");
        // Every chunk but the last is a multiple of 256 KiB.
        const bool final = totalKnown && last + 1 == total;
        if (!final && req.body.size() % (256 * 1024) != 0)
            return googleError(res, 400, "badContent", "Chunk size must be a multiple of 256 KiB, except the last one.");
        if (first != int64_t(session.bytes.size()))
            return rangeReply(res, session);  // the client resends from what we hold
        int64_t take = int64_t(req.body.size());
        // Keeps only take bytes of this chunk, so the next 308 reports the shorter range and the
        // client must resend the rest.
        if (shortAccept >= 0 && chunks.size() == shortAcceptAt) {
            take = std::min(take, shortAccept);
            shortAccept = -1;
        }
        // The log records what was kept, not what was sent.
        chunks.emplace_back(first, take);
        session.bytes.append(req.body, 0, size_t(take));
        if (totalKnown && int64_t(session.bytes.size()) == total)
            return complete(session, req, res);
        rangeReply(res, session);
    }

    // Adds the file under the session's parent with the gathered bytes and the session's type, or
    // a type derived from the name. It then marks the session done with the new id. If the parent
    // is gone, the session is erased and 404 returned.
    void complete(Session& session, const httplib::Request& req, httplib::Response& res)
    {
        const FileTree::Node* folder = tree.node(session.parent);
        if (!folder) {
            sessions.erase(req.get_param_value("upload_id"));
            return googleError(res, 404, "notFound", "The parent folder was removed.");
        }
        const FileTree::Node& node = tree.addFile(folder->id, session.name,
                                                  int64_t(session.bytes.size()),
                                                  std::make_shared<const std::string>(std::move(session.bytes)),
                                                  nowStamp());
        stampCreated(node, session.mimeType.empty() ? mimeTypeForName(node.name) : session.mimeType);
        session.bytes.clear();
        session.done = true;
        session.fileId = node.id;
        emulatorjson::reply(res, 200, fileReply(node, req));
    }

    GoogleDriveEntry entryOf(const FileTree::Node& node) const
    {
        return {node.id, node.name, mimeOf(node), node.parent, int64_t(tree.contentSize(node))};
    }
};

// The Impl is handed to TokenAdapter as its token state, and d is the same object cast back, so
// the token checks and the drive state share one mutex.
GoogleDriveService::GoogleDriveService()
    : TokenAdapter(std::make_shared<Impl>()), d(std::static_pointer_cast<Impl>(tokenState()))
{
}
GoogleDriveService::~GoogleDriveService() = default;

std::string GoogleDriveService::apiPath(const std::string& route)
{
    return std::string(prefixes::kGoogleApi) + "/" + route;
}

// Builds the same error body a live reply would carry and wraps it, with the status and count, in
// a Fault.
Fault GoogleDriveService::errorFault(int status, const std::string& reason, const std::string& message, int count)
{
    httplib::Response res;
    googleError(res, status, q(reason), q(message));
    Fault fault;
    fault.status = status;
    fault.body = res.body;
    fault.count = count;
    return fault;
}

std::shared_ptr<GoogleDriveService> GoogleDriveService::install(FakeCloud& cloud)
{
    std::shared_ptr<GoogleDriveService> service(new GoogleDriveService());
    service->d->cloud = &cloud;
    // Handlers capture this weak pointer, not the shared one. The thumbnail handler returns
    // without a reply once it can no longer lock it.
    std::weak_ptr<Impl> weak = service->d;
    using Body = std::function<void(Impl&, const httplib::Request&, httplib::Response&)>;
    // Registers one route whose admit step runs before the body. It checks the token when
    // needsToken is set, then, for v3 and upload v3 routes, the fields names. Those names are
    // checked as list-level fields only for GET drive/v3/files.
    auto on = [&](const std::string& method, const std::string& route, bool needsToken, Body body) {
        std::function<bool(Impl&, const httplib::Request&, httplib::Response&)> admit;
        // A field the resource does not have in "fields" is refused before anything else.
        const bool listing = route == "drive/v3/files" && method == "GET";
        const bool v3 = route.rfind("drive/v3/", 0) == 0 || route.rfind("upload/drive/v3/", 0) == 0;
        admit = [needsToken, listing, v3](Impl& impl, const httplib::Request& req, httplib::Response& res) {
            if (needsToken && !impl.authorized(req, res))
                return false;
            if (v3 && req.has_param("fields")) {
                if (const auto unknown = FieldMask::parse(req.get_param_value("fields")).unknownField(listing)) {
                    const QString message = QStringLiteral("Invalid field selection %1").arg(q(*unknown));
                    googleError(res, 400, "invalidParameter", message, "fields");
                    return false;
                }
            }
            return true;
        };
        routeOnState<Impl>(cloud, method, apiPath(route), weak, admit, body);
    };
    // Captures one path segment as req.matches[1]: any run of characters without a slash.
    const std::string id = "([^/]+)";
    // Quotas are sent as decimal strings, and the owner details come from setOwner.
    on("GET", "drive/v2/about", true, [](Impl& impl, const httplib::Request&, httplib::Response& res) {
        emulatorjson::reply(res, 200,
                            {{"kind", "drive#about"},
                             {"name", q(impl.displayName)},
                             {"user", QJsonObject{{"kind", "drive#user"},
                                                  {"displayName", q(impl.displayName)},
                                                  {"emailAddress", q(impl.email)},
                                                  {"isAuthenticatedUser", true}}},
                             {"quotaBytesTotal", QString::number(impl.quotaTotal)},
                             {"quotaBytesUsed", QString::number(impl.quotaUsed)},
                             // Drive's files are one part of what the account stores (mail, photos).
                             {"quotaBytesUsedAggregate", QString::number(std::max(impl.quotaUsed, impl.quotaUsedAggregate))},
                             {"quotaBytesUsedInTrash", "0"},
                             {"quotaType", "LIMITED"},
                             {"rootFolderId", kRootId}});
    });
    on("GET", "drive/v3/files", true, [](Impl& impl, const httplib::Request& req, httplib::Response& res) { impl.list(req, res); });
    on("POST", "drive/v3/files", true, [](Impl& impl, const httplib::Request& req, httplib::Response& res) { impl.create(req, res); });
    // alt=media downloads the bytes; anything else returns the masked resource.
    on("GET", "drive/v3/files/" + id, true, [](Impl& impl, const httplib::Request& req, httplib::Response& res) {
        const FileTree::Node* node = impl.find(req.matches[1]);
        if (!node)
            return notFound(res, req.matches[1]);
        if (req.get_param_value("alt") == "media")
            return impl.media(*node, req, res);
        emulatorjson::reply(res, 200, impl.fileReply(*node, req));
    });
    // This route serves only alt=media; any other alt is a 400.
    on("GET", "download/drive/v3/files/" + id, true, [](Impl& impl, const httplib::Request& req, httplib::Response& res) {
        const FileTree::Node* node = impl.find(req.matches[1]);
        if (!node)
            return notFound(res, req.matches[1]);
        if (req.get_param_value("alt") != "media")
            return googleError(res, 400, "invalid", "Invalid Value", "alt");
        impl.media(*node, req, res);
    });
    on("GET", "drive/v3/files/" + id + "/export", true, [](Impl& impl, const httplib::Request& req, httplib::Response& res) {
        const FileTree::Node* node = impl.find(req.matches[1]);
        if (!node)
            return notFound(res, req.matches[1]);
        impl.exportFile(*node, req, res);
    });
    on("PATCH", "drive/v3/files/" + id, true, [](Impl& impl, const httplib::Request& req, httplib::Response& res) {
        impl.update(req.matches[1], req, res);
    });
    on("POST", "drive/v3/files/" + id + "/copy", true, [](Impl& impl, const httplib::Request& req, httplib::Response& res) {
        impl.copy(req.matches[1], req, res);
    });
    // The root, named either by its id or as root, is refused as not found.
    on("DELETE", "drive/v3/files/" + id, true, [](Impl& impl, const httplib::Request& req, httplib::Response& res) {
        const FileTree::Node* node = impl.find(req.matches[1]);
        if (!node || node->id == impl.tree.rootId())
            return notFound(res, req.matches[1]);
        impl.tree.remove(node->id);
        res.status = 204;
    });
    on("POST", "upload/drive/v3/files", true, [](Impl& impl, const httplib::Request& req, httplib::Response& res) {
        impl.openSession(req, res);
    });
    // The session address itself authorises its chunks.
    on("PUT", "upload/drive/v3/files", false, [](Impl& impl, const httplib::Request& req, httplib::Response& res) {
        impl.chunk(req, res);
    });
    // The picture of a thumbnail link: a file that is not shared publicly needs the
    // owner's token, as the service asks for a credentialed request.
    auto thumbnail = [weak](const std::string& id, int size, const httplib::Request& req, httplib::Response& res) {
        auto impl = weak.lock();
        if (!impl)
            return;
        {
            std::lock_guard lock(impl->mutex);
            if (!impl->find(id)) {
                res.status = 404;
                return;
            }
            const bool open = impl->publicThumbnails || impl->publicFiles.count(id) > 0;
            if (!open && !impl->acceptsToken(bearerToken(req))) {
                res.status = 403;
                res.set_content("Forbidden", "text/plain");
                return;
            }
        }
        // The size is clamped to 16 through 1600 pixels. The picture is a square of one colour,
        // encoded as PNG.
        const int edge = std::clamp(size, 16, 1600);
        QImage image(edge, edge, QImage::Format_RGB32);
        image.fill(QColor(66, 133, 244));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        res.status = 200;
        res.set_content(png.toStdString(), "image/png");
    };
    // Path-style link: an id up to '=' and then s plus a size, e.g. /abc=s220 gives a 220-pixel
    // square.
    cloud.route("GET", std::string(prefixes::kGoogleThumbnails) + "/([^/=]+)=s(\\d+)",
                [thumbnail](const httplib::Request& req, httplib::Response& res) {
                    thumbnail(req.matches[1], std::stoi(req.matches[2]), req, res);
                });
    cloud.route("GET", std::string(prefixes::kGoogleThumbnails) + "/feeds/vt",
                [thumbnail](const httplib::Request& req, httplib::Response& res) {
                    // The query-style link needs gd=true, an id, and sz of s followed by one to
                    // four digits; otherwise it answers 400.
                    static const QRegularExpression size(QStringLiteral("^s(\\d{1,4})$"));
                    const auto m = size.match(q(req.get_param_value("sz")));
                    if (req.get_param_value("gd") != "true" || !req.has_param("id") || !m.hasMatch()) {
                        res.status = 400;
                        return;
                    }
                    thumbnail(req.get_param_value("id"), m.captured(1).toInt(), req, res);
                });
    return service;
}

void GoogleDriveService::setOwner(const std::string& displayName, const std::string& email)
{
    std::lock_guard lock(d->mutex);
    d->displayName = displayName;
    d->email = email;
}

void GoogleDriveService::setQuota(int64_t total, int64_t used, int64_t usedAggregate)
{
    std::lock_guard lock(d->mutex);
    d->quotaTotal = total;
    d->quotaUsed = used;
    d->quotaUsedAggregate = usedAggregate;
}

void GoogleDriveService::setPublic(const std::string& id)
{
    std::lock_guard lock(d->mutex);
    d->publicFiles.insert(id);
}

void GoogleDriveService::setThumbnailsPublic(bool open)
{
    std::lock_guard lock(d->mutex);
    d->publicThumbnails = open;
}

void GoogleDriveService::refusePageTokens(int count)
{
    std::lock_guard lock(d->mutex);
    d->refusedPageTokens = count;
}

std::string GoogleDriveService::rootId() const
{
    return kRootId;
}

namespace {
// a/b/c gives a/b, and a name with no slash gives empty, meaning the root.
std::string parentPathOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}
std::string leafOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
} // namespace

// Creates any missing folders along the path. It then stamps each folder, from the end up to the
// root, that has no extras yet, so folders that already existed keep their creation time. It
// returns empty when the tree refuses the path.
std::string GoogleDriveService::addFolder(const std::string& path)
{
    std::lock_guard lock(d->mutex);
    const FileTree::Node* node = d->tree.ensureFolders(path);
    if (!node)
        return {};
    // Walks parent links up the tree and stops at the root or at a missing parent.
    for (const FileTree::Node* n = node; n && n->id != d->tree.rootId(); n = d->tree.node(n->parent)) {
        if (!d->extras.count(n->id))
            d->stampCreated(*n, kFolderType);
    }
    return node->id;
}

// Unlike the HTTP create, this refuses a leaf name that already exists in the folder and returns
// an empty id.
std::string GoogleDriveService::addFileWithContent(const std::string& path, const std::string& bytes,
                                                   const std::string& modified)
{
    const std::string parent = parentPathOf(path);
    // addFolder takes the mutex itself, so it runs before this method locks.
    if (!parent.empty() && addFolder(parent).empty())
        return {};
    std::lock_guard lock(d->mutex);
    const FileTree::Node* folder = d->tree.resolve(parent);
    if (!folder || d->tree.child(folder->id, leafOf(path)))
        return {};
    const FileTree::Node& node = d->tree.addFile(folder->id, leafOf(path), int64_t(bytes.size()),
                                                 std::make_shared<const std::string>(bytes), modified);
    return d->stampCreated(node, mimeTypeForName(node.name));
}

std::string GoogleDriveService::addFile(const std::string& path, int64_t size)
{
    const std::string parent = parentPathOf(path);
    if (!parent.empty() && addFolder(parent).empty())
        return {};
    std::lock_guard lock(d->mutex);
    const FileTree::Node* folder = d->tree.resolve(parent);
    if (!folder || d->tree.child(folder->id, leafOf(path)))
        return {};
    // No bytes are stored, so sendBytes generates the content from the node's seed.
    const FileTree::Node& node = d->tree.addFile(folder->id, leafOf(path), size, nullptr, "2016-03-04T09:15:00.000Z");
    return d->stampCreated(node, mimeTypeForName(node.name));
}

// Stores the export bytes as the content, then overrides the type so the item reads as a native
// editor file whose export returns those bytes. An empty id from the add is passed through
// unchanged.
std::string GoogleDriveService::addGoogleDocument(const std::string& path, const std::string& mimeType,
                                                  const std::string& exportBytes)
{
    const std::string id = addFileWithContent(path, exportBytes);
    std::lock_guard lock(d->mutex);
    if (!id.empty())
        d->extras[id].mimeType = mimeType;
    return id;
}

std::optional<GoogleDriveEntry> GoogleDriveService::entryAt(const std::string& path) const
{
    std::lock_guard lock(d->mutex);
    const FileTree::Node* node = d->tree.resolve(path);
    return node ? std::optional(d->entryOf(*node)) : std::nullopt;
}

std::optional<ProviderEmulator::ItemFacts> GoogleDriveService::describeItem(const std::string& id) const
{
    const std::optional<GoogleDriveEntry> entry = entryWithId(id);
    if (!entry)
        return std::nullopt;
    return ItemFacts{entry->name, {}, entry->size, entry->mimeType == kFolderType};
}

std::optional<GoogleDriveEntry> GoogleDriveService::entryWithId(const std::string& id) const
{
    std::lock_guard lock(d->mutex);
    const FileTree::Node* node = d->find(id);
    return node ? std::optional(d->entryOf(*node)) : std::nullopt;
}

// An unknown folder id gives an empty list, just as a folder with no children does.
std::vector<GoogleDriveEntry> GoogleDriveService::children(const std::string& folderId) const
{
    std::lock_guard lock(d->mutex);
    std::vector<GoogleDriveEntry> out;
    const FileTree::Node* folder = d->find(folderId);
    if (!folder)
        return out;
    for (const FileTree::Node* node : d->tree.children(folder->id))
        out.push_back(d->entryOf(*node));
    return out;
}

// Folders and unknown ids give nullopt. A file without stored bytes reads from the tree like any
// other.
std::optional<std::string> GoogleDriveService::fileContent(const std::string& id) const
{
    std::lock_guard lock(d->mutex);
    const FileTree::Node* node = d->find(id);
    if (!node || node->isFolder)
        return std::nullopt;
    return d->tree.read(*node, 0, d->tree.contentSize(*node));
}

void GoogleDriveService::setStorageFull(bool full)
{
    std::lock_guard lock(d->mutex);
    d->storageFull = full;
}

// Sets a one-time limit on the chunk at that index in the chunk log; chunk() applies it and then
// clears it.
void GoogleDriveService::acceptChunkShort(size_t chunkNumber, int64_t bytes)
{
    std::lock_guard lock(d->mutex);
    d->shortAccept = bytes;
    d->shortAcceptAt = chunkNumber;
}

std::vector<std::pair<int64_t, int64_t>> GoogleDriveService::chunkLog() const
{
    std::lock_guard lock(d->mutex);
    return d->chunks;
}

} // namespace fakecloud
