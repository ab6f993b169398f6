#include "emulator/ICloudService.h"

#include "emulator/ContentHost.h"
#include "emulator/EmulatorJson.h"
#include "emulator/FileTree.h"
#include "emulator/ServicePrefixes.h"

#include <httplib.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace fakecloud {

namespace {

using emulatorjson::q;
using emulatorjson::s;

const std::string kZone = "com.apple.CloudDocs";
const std::string kFolderPrefix = "FOLDER::com.apple.CloudDocs::";
const std::string kFilePrefix = "FILE::com.apple.CloudDocs::";

std::string nowStamp()
{
    return s(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
}

std::string newDocumentId()
{
    return s(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

// "report.txt" -> ("report", "txt"); names without a dot keep no extension.
std::pair<std::string, std::string> splitName(const std::string& name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

// A path below the root without its leading "/".
std::string relative(const std::string& path)
{
    return path.rfind('/', 0) == 0 ? path.substr(1) : path;
}

bool validName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name) {
        if (c == '/' || (unsigned char)c < 0x20)
            return false;
    }
    return true;
}

// The value of one cookie in a Cookie header ("a=b; c=d").
std::string cookieValue(const std::string& header, const std::string& name)
{
    size_t at = 0;
    while (at < header.size()) {
        size_t end = header.find(';', at);
        if (end == std::string::npos)
            end = header.size();
        std::string piece = header.substr(at, end - at);
        while (!piece.empty() && piece.front() == ' ')
            piece.erase(0, 1);
        if (piece.rfind(name + "=", 0) == 0)
            return piece.substr(name.size() + 1);
        at = end + 1;
    }
    return {};
}

void serviceError(httplib::Response& res, int status, const char* listKey, const char* code, const char* message)
{
    emulatorjson::reply(res, status,
                        QJsonObject{{q(listKey), QJsonArray{QJsonObject{{"code", code}, {"message", message}}}}});
}

} // namespace

struct ICloudService::Impl {
    struct Account {
        std::string appleID;
        std::string password;
        std::string fullName;
        std::string dsid;
        bool twoStep = false;
        bool locked = false;
        std::string code;
        // A committed upload keeps the document id the upload address handed out.
        std::string nextId;
        FileTree tree{FileTree::Options{"root", true, FileTree::ClashStyle::BeforeExtension, [this] {
                                            return nextId.empty() ? newDocumentId()
                                                                  : std::exchange(nextId, std::string());
                                        }}};
        std::map<FileTree::Id, uint64_t> etags;
        std::set<FileTree::Id> packages;
        // Upload addresses handed out and not yet committed, by document id.
        struct PendingUpload {
            std::string filename;
            int64_t size = 0;
            std::shared_ptr<const std::string> bytes; // once the content has arrived
            std::string checksum;
        };
        std::map<std::string, PendingUpload> uploads;
    };
    // Content and upload addresses: one random token each.
    struct ContentGrant {
        std::string appleID;
        FileTree::Id id;
    };
    struct UploadGrant {
        std::string appleID;
        std::string documentId;
    };
    struct CodeSession {
        std::string appleID;
        std::string scnt;
    };

    mutable std::mutex mutex;
    FakeCloud* cloud = nullptr;
    std::string widgetKey = "c60d2a7e4b19f3805da6e2c97b41f0d8";
    ICloudService::CodeListener codeListener;
    std::map<std::string, std::unique_ptr<Account>> accounts;
    std::map<std::string, CodeSession> codeSessions;  // X-Apple-ID-Session-Id
    std::map<std::string, std::string> sessionTokens; // dsWebAuthToken -> Apple ID
    // A web session goes by the token of its X-APPLE-WEBAUTH-TOKEN cookie; a renewal
    // names it by a new token, and the one it replaced answers until its grace ends.
    struct WebSession {
        std::string appleID;
        uint64_t id = 0;
        bool renewed = false; // a later token names the session now
    };
    std::map<std::string, WebSession> webSessions; // token -> session
    uint64_t nextSessionId = 1;
    uint64_t nextDsid = 8000000001;
    std::map<std::string, ContentGrant> contentGrants;
    std::map<std::string, UploadGrant> uploadGrants;

    // Overlap records of the document-service calls (outside the lock).
    std::atomic<int> running[2]{};
    std::atomic<int> peak[2]{};
    std::atomic<long long> pauseMs{0};
    // While held, document-service calls wait here (outside the lock).
    std::mutex gateMutex;
    std::condition_variable gateChanged;
    bool gateHeld = false;

    Account* account(const std::string& appleID) const
    {
        const auto it = accounts.find(appleID);
        return it == accounts.end() ? nullptr : it->second.get();
    }

    std::string drivewsid(const Account& a, const FileTree::Node& node) const
    {
        if (node.id == a.tree.rootId())
            return kRootDrivewsID;
        return (node.isFolder ? kFolderPrefix : kFilePrefix) + node.id;
    }

    // The tree node a drivewsid names, with the kind it claims.
    const FileTree::Node* nodeOf(const Account& a, const std::string& id) const
    {
        if (id == kRootDrivewsID)
            return a.tree.node(a.tree.rootId());
        bool folder = false;
        std::string doc;
        if (id.rfind(kFolderPrefix, 0) == 0) {
            folder = true;
            doc = id.substr(kFolderPrefix.size());
        } else if (id.rfind(kFilePrefix, 0) == 0) {
            doc = id.substr(kFilePrefix.size());
        } else {
            return nullptr;
        }
        const FileTree::Node* node = a.tree.node(doc);
        return node && node->isFolder == folder && doc != a.tree.rootId() ? node : nullptr;
    }

    std::string etag(Account& a, const FileTree::Id& id)
    {
        return std::to_string(a.etags[id] + 1) + "::" + id.substr(0, 4);
    }

    QJsonObject record(Account& a, const FileTree::Node& node)
    {
        QJsonObject r{{"drivewsid", q(drivewsid(a, node))},
                      {"docwsid", q(node.id)},
                      {"zone", q(kZone)},
                      {"etag", q(etag(a, node.id))},
                      {"type", node.isFolder ? "FOLDER" : "FILE"},
                      {"dateCreated", "2019-08-13T08:41:37Z"}};
        if (node.id == a.tree.rootId()) {
            r.insert("name", "root");
        } else if (node.isFolder) {
            r.insert("name", q(node.name));
        } else {
            const auto [base, extension] = splitName(node.name);
            r.insert("name", q(base));
            if (!extension.empty())
                r.insert("extension", q(extension));
            r.insert("size", qint64(a.tree.contentSize(node)));
            r.insert("dateModified", q(node.clientModified.empty() ? node.serverModified : node.clientModified));
            r.insert("dateChanged", q(node.serverModified));
        }
        if (const FileTree::Node* parent = node.parent.empty() ? nullptr : a.tree.node(node.parent))
            r.insert("parentId", q(drivewsid(a, *parent)));
        return r;
    }

    QJsonObject loginReply(const Account& a) const
    {
        const std::string base = cloud->advertisedBaseUrl();
        auto service = [&base](const char* prefix) {
            return QJsonObject{{"url", q(base + prefix)}, {"status", "active"}};
        };
        return QJsonObject{
            {"dsInfo", QJsonObject{{"dsid", q(a.dsid)}, {"fullName", q(a.fullName)}, {"appleId", q(a.appleID)}}},
            {"webservices",
             QJsonObject{{"drivews", service(kDrivePrefix)},
                         {"docws", service(kDocumentPrefix)},
                         {"push", service(kPushPrefix)},
                         {"account", service(kAccountPrefix)}}}};
    }

    // The account of the request's session cookie; answers 421 (and null) without one.
    Account* sessionAccount(const httplib::Request& req, httplib::Response& res, bool checkDsid)
    {
        const std::string token = webToken(req);
        const auto it = token.empty() ? webSessions.end() : webSessions.find(token);
        Account* a = it == webSessions.end() ? nullptr : account(it->second.appleID);
        if (!a) {
            emulatorjson::reply(res, 421, QJsonObject{{"error", "Missing X-APPLE-WEBAUTH-TOKEN cookie"}});
            return nullptr;
        }
        if (checkDsid && req.get_param_value("dsid") != a->dsid) {
            emulatorjson::reply(res, 400, QJsonObject{{"error", "dsid does not match the session"}});
            return nullptr;
        }
        return a;
    }

    // A new web session of the account: the token its cookie carries.
    std::string openSession(const std::string& appleID)
    {
        const std::string token = emulatorjson::randomHex(32);
        webSessions[token] = {appleID, nextSessionId++, false};
        return token;
    }

    // Ends the session the token names, under every token it had.
    void endSession(const std::string& token)
    {
        const auto it = webSessions.find(token);
        if (it == webSessions.end())
            return;
        const uint64_t id = it->second.id;
        std::erase_if(webSessions, [id](const auto& entry) { return entry.second.id == id; });
    }

    // The session of the request's X-APPLE-WEBAUTH-TOKEN cookie ("v=2:t=<session>").
    static std::string webToken(const httplib::Request& req)
    {
        const std::string value = cookieValue(req.get_header_value("Cookie"), "X-APPLE-WEBAUTH-TOKEN");
        return value.rfind("v=2:t=", 0) == 0 ? value.substr(6) : std::string();
    }

    bool widgetKeyOk(const httplib::Request& req, httplib::Response& res) const
    {
        if (req.get_header_value("X-Apple-Widget-Key") == widgetKey)
            return true;
        emulatorjson::reply(res, 400, QJsonObject{{"error", "Invalid widget key"}});
        return false;
    }

    std::string newCode() const
    {
        std::string code;
        for (int i = 0; i < 6; ++i)
            code += char('0' + QRandomGenerator::system()->bounded(10));
        return code;
    }

    // A new code "reaches" the account's trusted devices: whoever listens sees it.
    void sendCode(Account& a)
    {
        a.code = newCode();
        if (codeListener)
            codeListener(a.appleID, a.code);
    }

    // An error of the document service: {"status": {"status_code", "error_message"}}.
    static void documentError(httplib::Response& res, int status, const std::string& message)
    {
        emulatorjson::reply(
            res, status, QJsonObject{{"status", QJsonObject{{"status_code", status}, {"error_message", q(message)}}}});
    }

    // The zone of a document-service path; only iCloud Drive's own is served.
    static bool zoneOk(const httplib::Request& req, httplib::Response& res)
    {
        if (req.matches.size() > 1 && std::string(req.matches[1]) == kZone)
            return true;
        documentError(res, 404, "Unknown zone");
        return false;
    }

    static std::string opaque()
    {
        return s(QByteArray::fromHex(QByteArray::fromStdString(emulatorjson::randomHex(40))).toBase64());
    }
};

ICloudService::ICloudService() : d(std::make_shared<Impl>()) { }
ICloudService::~ICloudService() = default;

std::shared_ptr<ICloudService> ICloudService::install(FakeCloud& cloud)
{
    std::shared_ptr<ICloudService> service(new ICloudService());
    std::weak_ptr<Impl> weak = service->d;
    service->d->cloud = &cloud;
    const std::string auth = prefixes::kICloudAuth;
    const std::string setup = prefixes::kICloudSetup;
    const std::string web = prefixes::kICloudWeb;
    const std::string drive = kDrivePrefix;

    // Every handler takes the service lock; a handler of a service that has gone answers 503.
    auto locked = [weak](std::function<void(Impl&, const httplib::Request&, httplib::Response&)> body) {
        return [weak, body](const httplib::Request& req, httplib::Response& res) {
            auto impl = weak.lock();
            if (!impl) {
                res.status = 503;
                return;
            }
            std::lock_guard lock(impl->mutex);
            body(*impl, req, res);
        };
    };

    cloud.route("POST", auth + "/appleauth/auth/signin", locked([](Impl& d, const auto& req, auto& res) {
                    if (!d.widgetKeyOk(req, res))
                        return;
                    const QJsonObject body = emulatorjson::jsonBody(req);
                    Impl::Account* a = d.account(s(body.value("accountName").toString()));
                    if (!a || a->password != s(body.value("password").toString())) {
                        serviceError(res, 401, "serviceErrors", "-20101", "Your Apple ID or password was incorrect.");
                        return;
                    }
                    if (a->locked) {
                        serviceError(res, 403, "serviceErrors", "-20209",
                                     "This Apple ID has been locked for security reasons.");
                        return;
                    }
                    if (a->twoStep) {
                        const std::string session = emulatorjson::randomHex(32);
                        const std::string scnt = emulatorjson::randomHex(24);
                        d.codeSessions[session] = {a->appleID, scnt};
                        d.sendCode(*a);
                        res.set_header("X-Apple-ID-Session-Id", session);
                        res.set_header("scnt", scnt);
                        res.set_header("X-Apple-TwoSV-Trust-Eligible", "true");
                        emulatorjson::reply(res, 409, QJsonObject{{"authType", "hsa2"}});
                        return;
                    }
                    const std::string token = emulatorjson::randomHex(40);
                    d.sessionTokens[token] = a->appleID;
                    res.set_header("X-Apple-Session-Token", token);
                    emulatorjson::reply(res, 200, QJsonObject{{"authType", "non-sa"}});
                }));

    // The code session a request names; answers 401 (and null) for an unknown one.
    auto codeSession = [](Impl& d, const httplib::Request& req, httplib::Response& res) -> Impl::Account* {
        const auto it = d.codeSessions.find(req.get_header_value("X-Apple-ID-Session-Id"));
        if (it == d.codeSessions.end() || it->second.scnt != req.get_header_value("scnt")) {
            res.status = 401;
            return nullptr;
        }
        return d.account(it->second.appleID);
    };

    cloud.route("PUT", auth + "/appleauth/auth/verify/trusteddevice/securitycode",
                locked([codeSession](Impl& d, const auto& req, auto& res) {
                    if (!d.widgetKeyOk(req, res))
                        return;
                    if (Impl::Account* a = codeSession(d, req, res)) {
                        d.sendCode(*a);
                        res.status = 202;
                    }
                }));
    cloud.route("PUT", auth + "/appleauth/auth/verify/phone",
                locked([codeSession](Impl& d, const auto& req, auto& res) {
                    if (!d.widgetKeyOk(req, res))
                        return;
                    if (Impl::Account* a = codeSession(d, req, res)) {
                        d.sendCode(*a);
                        emulatorjson::reply(res, 200, QJsonObject{{"trustedPhoneNumber", QJsonObject{{"id", 1}}}});
                    }
                }));
    cloud.route("POST", auth + "/appleauth/auth/verify/trusteddevice/securitycode",
                locked([codeSession](Impl& d, const auto& req, auto& res) {
                    if (!d.widgetKeyOk(req, res))
                        return;
                    Impl::Account* a = codeSession(d, req, res);
                    if (!a)
                        return;
                    const std::string code =
                        s(emulatorjson::jsonBody(req).value("securityCode").toObject().value("code").toString());
                    if (code.empty() || code != a->code) {
                        serviceError(res, 400, "service_errors", "-21669", "Incorrect verification code.");
                        return;
                    }
                    d.codeSessions.erase(req.get_header_value("X-Apple-ID-Session-Id"));
                    a->code.clear();
                    const std::string token = emulatorjson::randomHex(40);
                    d.sessionTokens[token] = a->appleID;
                    res.set_header("X-Apple-Session-Token", token);
                    res.status = 204;
                }));

    cloud.route("POST", setup + "/setup/ws/1/accountLogin", locked([](Impl& d, const auto& req, auto& res) {
                    const std::string token = s(emulatorjson::jsonBody(req).value("dsWebAuthToken").toString());
                    const auto it = d.sessionTokens.find(token);
                    Impl::Account* a = it == d.sessionTokens.end() ? nullptr : d.account(it->second);
                    if (!a) {
                        emulatorjson::reply(res, 421, QJsonObject{{"error", "Invalid session token"}});
                        return;
                    }
                    d.sessionTokens.erase(it);
                    const std::string web = d.openSession(a->appleID);
                    // The token's value holds "=" signs, as the service's does.
                    res.set_header("Set-Cookie",
                                   "X-APPLE-WEBAUTH-USER=\"v=1:s=0:d=" + a->dsid + "\"; Path=/; Secure; HttpOnly");
                    res.set_header("Set-Cookie", "X-APPLE-WEBAUTH-TOKEN=v=2:t=" + web + "; Path=/; Secure; HttpOnly");
                    res.set_header("Set-Cookie", "X-APPLE-WEBAUTH-LOGIN=; Path=/; Secure");
                    res.set_header("Set-Cookie",
                                   "X-APPLE-DS-WEB-SESSION-TOKEN=" + emulatorjson::randomHex(16) + "; Path=/");
                    emulatorjson::reply(res, 200, d.loginReply(*a));
                }));
    cloud.route("POST", setup + "/setup/ws/1/validate", locked([](Impl& d, const auto& req, auto& res) {
                    if (Impl::Account* a = d.sessionAccount(req, res, false))
                        emulatorjson::reply(res, 200, d.loginReply(*a));
                }));
    // The client names this path from the host's root, as the service has it.
    cloud.route("POST", "(" + setup + ")?/setup/ws/1/storageUsageInfo", locked([](Impl& d, const auto& req, auto& res) {
                    Impl::Account* a = d.sessionAccount(req, res, true);
                    if (!a)
                        return;
                    int64_t used = 0;
                    for (const FileTree::Node* node : a->tree.descendants(a->tree.rootId()))
                        used += node->isFolder ? 0 : int64_t(a->tree.contentSize(*node));
                    emulatorjson::reply(res, 200,
                                        QJsonObject{{"storageUsageInfo",
                                                     QJsonObject{{"totalStorageInBytes", qint64(5368709120)},
                                                                 {"usedStorageInBytes", qint64(used)}}}});
                }));
    cloud.route("POST", web + "/setup/ws/1/logout", locked([](Impl& d, const auto& req, auto& res) {
                    d.endSession(Impl::webToken(req));
                    emulatorjson::reply(res, 200, QJsonObject{{"success", true}});
                }));
    // The heartbeat path starts at the push host's root. It renews the session: the
    // reply sets the session's cookie with a new token.
    cloud.route(
        "GET", "(" + std::string(kPushPrefix) + ")?/refreshWebAuth", locked([](Impl& d, const auto& req, auto& res) {
            if (!d.sessionAccount(req, res, true))
                return;
            Impl::WebSession& current = d.webSessions.at(Impl::webToken(req));
            const std::string renewed = emulatorjson::randomHex(32);
            d.webSessions[renewed] = {current.appleID, current.id, false};
            current.renewed = true;
            res.set_header("Set-Cookie", "X-APPLE-WEBAUTH-TOKEN=v=2:t=" + renewed + "; Path=/; Secure; HttpOnly");
            emulatorjson::reply(res, 200, QJsonObject{});
        }));

    cloud.route("POST", drive + "/retrieveItemDetailsInFolders", locked([](Impl& d, const auto& req, auto& res) {
                    Impl::Account* a = d.sessionAccount(req, res, false);
                    if (!a)
                        return;
                    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(req.body));
                    if (!document.isArray()) {
                        emulatorjson::reply(res, 400, QJsonObject{{"error", "Invalid request"}});
                        return;
                    }
                    QJsonArray out;
                    for (const QJsonValue& value : document.array()) {
                        const std::string id = s(value.toObject().value("drivewsid").toString());
                        const FileTree::Node* folder = d.nodeOf(*a, id);
                        if (!folder || !folder->isFolder) {
                            out.append(QJsonObject{{"drivewsid", q(id)}, {"status", "ID_INVALID"}});
                            continue;
                        }
                        QJsonObject r = d.record(*a, *folder);
                        QJsonArray items;
                        for (const FileTree::Node* child : a->tree.children(folder->id))
                            items.append(d.record(*a, *child));
                        r.insert("numberOfItems", items.size());
                        r.insert("items", items);
                        out.append(r);
                    }
                    emulatorjson::replyArray(res, 200, out);
                }));
    cloud.route(
        "POST", drive + "/createFolders", locked([](Impl& d, const auto& req, auto& res) {
            Impl::Account* a = d.sessionAccount(req, res, true);
            if (!a)
                return;
            const QJsonObject body = emulatorjson::jsonBody(req);
            const std::string destination = s(body.value("destinationDrivewsId").toString());
            const FileTree::Node* parent = d.nodeOf(*a, destination);
            if (!parent || !parent->isFolder) {
                emulatorjson::reply(res, 400, QJsonObject{{"error", "Invalid destination"}});
                return;
            }
            QJsonArray folders;
            for (const QJsonValue& value : body.value("folders").toArray()) {
                const std::string name = s(value.toObject().value("name").toString());
                if (!validName(name)) {
                    emulatorjson::reply(res, 400, QJsonObject{{"error", "Invalid name"}});
                    return;
                }
                const FileTree::Node& made = a->tree.addFolder(parent->id, a->tree.freeName(parent->id, name, true));
                QJsonObject r = d.record(*a, made);
                r.insert("clientId", value.toObject().value("clientId"));
                r.insert("status", "OK");
                folders.append(r);
            }
            emulatorjson::reply(res, 200, QJsonObject{{"destinationDrivewsId", q(destination)}, {"folders", folders}});
        }));
    cloud.route("POST", drive + "/deleteItems", locked([](Impl& d, const auto& req, auto& res) {
                    Impl::Account* a = d.sessionAccount(req, res, true);
                    if (!a)
                        return;
                    QJsonArray items;
                    for (const QJsonValue& value : emulatorjson::jsonBody(req).value("items").toArray()) {
                        const std::string id = s(value.toObject().value("drivewsid").toString());
                        const FileTree::Node* node = d.nodeOf(*a, id);
                        if (!node || node->id == a->tree.rootId()) {
                            items.append(QJsonObject{{"drivewsid", q(id)}, {"status", "NOT_FOUND"}});
                            continue;
                        }
                        a->tree.remove(node->id);
                        items.append(QJsonObject{{"drivewsid", q(id)}, {"status", "OK"}});
                    }
                    emulatorjson::reply(res, 200, QJsonObject{{"items", items}});
                }));
    cloud.route("POST", drive + "/renameItems", locked([](Impl& d, const auto& req, auto& res) {
                    Impl::Account* a = d.sessionAccount(req, res, true);
                    if (!a)
                        return;
                    QJsonArray items;
                    for (const QJsonValue& value : emulatorjson::jsonBody(req).value("items").toArray()) {
                        const QJsonObject item = value.toObject();
                        const std::string id = s(item.value("drivewsid").toString());
                        const FileTree::Node* node = d.nodeOf(*a, id);
                        std::string name = s(item.value("name").toString());
                        if (item.contains("extension") && !item.value("extension").toString().isEmpty())
                            name += "." + s(item.value("extension").toString());
                        if (!node || node->id == a->tree.rootId() || !validName(name)) {
                            items.append(QJsonObject{{"drivewsid", q(id)}, {"status", node ? "INVALID" : "NOT_FOUND"}});
                            continue;
                        }
                        const FileTree::Id nodeId = node->id;
                        a->tree.move(nodeId, node->parent, name);
                        ++a->etags[nodeId];
                        QJsonObject r = d.record(*a, *a->tree.node(nodeId));
                        r.insert("status", "OK");
                        items.append(r);
                    }
                    emulatorjson::reply(res, 200, QJsonObject{{"items", items}});
                }));
    cloud.route("POST", drive + "/moveItems", locked([](Impl& d, const auto& req, auto& res) {
                    Impl::Account* a = d.sessionAccount(req, res, true);
                    if (!a)
                        return;
                    const QJsonObject body = emulatorjson::jsonBody(req);
                    const FileTree::Node* target = d.nodeOf(*a, s(body.value("destinationDrivewsId").toString()));
                    if (!target || !target->isFolder) {
                        emulatorjson::reply(res, 400, QJsonObject{{"error", "Invalid destination"}});
                        return;
                    }
                    const FileTree::Id targetId = target->id;
                    QJsonArray items;
                    for (const QJsonValue& value : body.value("items").toArray()) {
                        const std::string id = s(value.toObject().value("drivewsid").toString());
                        const FileTree::Node* node = d.nodeOf(*a, id);
                        if (!node || node->id == a->tree.rootId() || a->tree.isInside(targetId, node->id)) {
                            items.append(QJsonObject{{"drivewsid", q(id)}, {"status", node ? "INVALID" : "NOT_FOUND"}});
                            continue;
                        }
                        const FileTree::Id nodeId = node->id;
                        a->tree.move(nodeId, targetId, a->tree.freeName(targetId, node->name, node->isFolder));
                        ++a->etags[nodeId];
                        QJsonObject r = d.record(*a, *a->tree.node(nodeId));
                        r.insert("status", "OK");
                        items.append(r);
                    }
                    emulatorjson::reply(res, 200, QJsonObject{{"items", items}});
                }));

    const std::string docs = kDocumentPrefix;
    // A document-service call whose overlap with calls of the same kind is recorded.
    auto counted = [weak](DocumentCall call, Handler inner) {
        return [weak, call, inner](const httplib::Request& req, httplib::Response& res) {
            auto impl = weak.lock();
            if (!impl) {
                res.status = 503;
                return;
            }
            const int kind = int(call);
            const int now = ++impl->running[kind];
            int seen = impl->peak[kind].load();
            while (now > seen && !impl->peak[kind].compare_exchange_weak(seen, now)) { }
            if (const long long pause = impl->pauseMs.load(); pause > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(pause));
            {
                std::unique_lock gate(impl->gateMutex);
                impl->gateChanged.wait_for(gate, std::chrono::seconds(30), [&impl] { return !impl->gateHeld; });
            }
            inner(req, res);
            --impl->running[kind];
        };
    };

    cloud.route("GET", docs + "/ws/([^/]+)/download/by_id",
                counted(DocumentCall::DownloadAddress, locked([](Impl& d, const auto& req, auto& res) {
                            Impl::Account* a = d.sessionAccount(req, res, false);
                            if (!a || !Impl::zoneOk(req, res))
                                return;
                            const std::string docId = req.get_param_value("document_id");
                            const FileTree::Node* node = docId.empty() ? nullptr : a->tree.node(docId);
                            if (!node || node->isFolder)
                                return Impl::documentError(res, 404, "Document not found");
                            const std::string token = emulatorjson::randomHex(40);
                            d.contentGrants[token] = {a->appleID, node->id};
                            const QJsonObject grant{
                                {"url", q(d.cloud->advertisedBaseUrl() + kContentPrefix + "/" + token)},
                                {"token", q(Impl::opaque())},
                                {"signature", q(Impl::opaque())},
                                {"wrapping_key", q(Impl::opaque())},
                                {"reference_signature", q(Impl::opaque())}};
                            QJsonObject body{{"document_id", q(node->id)},
                                             {"owner_dsid", q(a->dsid)},
                                             {"double_etag", q(d.etag(*a, node->id) + "::" + d.etag(*a, node->id))}};
                            body.insert(a->packages.count(node->id) ? "package_token" : "data_token", grant);
                            emulatorjson::reply(res, 200, body);
                        })));
    // The content host: the bytes of a granted document; "Range" answered 206.
    cloud.route("GET", std::string(kContentPrefix) + "/([0-9a-f]+)",
                [weak](const httplib::Request& req, httplib::Response& res) {
                    auto impl = weak.lock();
                    if (!impl) {
                        res.status = 503;
                        return;
                    }
                    FileTree::Node node;
                    uint64_t size = 0;
                    {
                        std::lock_guard lock(impl->mutex);
                        const auto grant = impl->contentGrants.find(req.matches[1]);
                        const Impl::Account* a =
                            grant == impl->contentGrants.end() ? nullptr : impl->account(grant->second.appleID);
                        const FileTree::Node* found = a ? a->tree.node(grant->second.id) : nullptr;
                        if (!found) {
                            res.status = 404;
                            res.set_content("Not Found", "text/plain");
                            return;
                        }
                        node = *found;
                        size = a->tree.contentSize(*found);
                    }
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
                        res.status = 206; // the server library cuts the range and writes Content-Range
                    }
                    if (size == 0) {
                        res.set_content("", "application/octet-stream");
                        return;
                    }
                    res.set_content_provider(size_t(size), "application/octet-stream",
                                             [node](size_t offset, size_t wanted, httplib::DataSink& sink) {
                                                 const size_t n = std::min(wanted, size_t(256 * 1024));
                                                 if (node.content)
                                                     return sink.write(node.content->data() + offset, n);
                                                 std::string bytes(n, '\0');
                                                 contenthost::generate(node.seed, offset, bytes.data(), n);
                                                 return sink.write(bytes.data(), n);
                                             });
                });

    cloud.route(
        "POST", docs + "/ws/([^/]+)/upload/web",
        counted(DocumentCall::UploadAddressOrCommit, locked([](Impl& d, const auto& req, auto& res) {
                    Impl::Account* a = d.sessionAccount(req, res, false);
                    if (!a || !Impl::zoneOk(req, res))
                        return;
                    const QJsonObject body = emulatorjson::jsonBody(req);
                    const std::string name = s(body.value("filename").toString());
                    const QVariant sizeValue = body.value("size").toVariant();
                    bool sizeOk = false;
                    const qint64 size = sizeValue.toLongLong(&sizeOk);
                    if (!validName(name) || body.value("type").toString() != "FILE" || !sizeOk || size < 0)
                        return Impl::documentError(res, 400, "Invalid upload request");
                    const std::string docId = newDocumentId();
                    const std::string token = emulatorjson::randomHex(40);
                    a->uploads[docId] = {name, size, nullptr, {}};
                    d.uploadGrants[token] = {a->appleID, docId};
                    emulatorjson::replyArray(
                        res, 200,
                        QJsonArray{QJsonObject{{"document_id", q(docId)},
                                               {"url", q(d.cloud->advertisedBaseUrl() + kUploadPrefix + "/" + token)},
                                               {"owner", q(a->dsid)}}});
                })));
    // The upload address: a multipart form whose file part is the content; used once.
    cloud.route("POST", std::string(kUploadPrefix) + "/([0-9a-f]+)", locked([](Impl& d, const auto& req, auto& res) {
                    const auto grant = d.uploadGrants.find(req.matches[1]);
                    Impl::Account* a = grant == d.uploadGrants.end() ? nullptr : d.account(grant->second.appleID);
                    if (!a || !a->uploads.count(grant->second.documentId))
                        return Impl::documentError(res, 404, "Unknown upload address");
                    const auto pending = a->uploads.find(grant->second.documentId);
                    if (!req.is_multipart_form_data() || req.files.empty())
                        return Impl::documentError(res, 400, "The content must come as a multipart form");
                    auto part = req.files.begin();
                    for (auto it = req.files.begin(); it != req.files.end(); ++it) {
                        if (!it->second.filename.empty()) {
                            part = it;
                            break;
                        }
                    }
                    // The form is not needed after this: its bytes move into the upload.
                    auto& content = const_cast<httplib::MultipartFormData&>(part->second).content;
                    pending->second.bytes = std::make_shared<const std::string>(std::move(content));
                    pending->second.checksum = Impl::opaque();
                    const qint64 size = qint64(pending->second.bytes->size());
                    d.uploadGrants.erase(grant);
                    emulatorjson::reply(res, 200,
                                        QJsonObject{{"singleFile",
                                                     QJsonObject{{"referenceChecksum", q(Impl::opaque())},
                                                                 {"size", size},
                                                                 {"fileChecksum", q(pending->second.checksum)},
                                                                 {"wrappingKey", q(Impl::opaque())},
                                                                 {"receipt", q(emulatorjson::randomHex(16))}}}});
                }));
    cloud.route(
        "POST", docs + "/ws/([^/]+)/update/documents",
        counted(DocumentCall::UploadAddressOrCommit, locked([](Impl& d, const auto& req, auto& res) {
                    Impl::Account* a = d.sessionAccount(req, res, false);
                    if (!a || !Impl::zoneOk(req, res))
                        return;
                    const QJsonObject body = emulatorjson::jsonBody(req);
                    if (body.value("command").toString() != "add_file")
                        return Impl::documentError(res, 400, "Unknown command");
                    const std::string docId = s(body.value("document_id").toString());
                    const auto pending = a->uploads.find(docId);
                    if (pending == a->uploads.end())
                        return Impl::documentError(res, 404, "Unknown document");
                    const QJsonObject data = body.value("data").toObject();
                    if (!pending->second.bytes || s(data.value("signature").toString()) != pending->second.checksum)
                        return Impl::documentError(res, 400, "No content with that signature");
                    const QJsonObject path = body.value("path").toObject();
                    const FileTree::Node* folder = a->tree.node(s(path.value("starting_document_id").toString()));
                    if (!folder || !folder->isFolder)
                        return Impl::documentError(res, 404, "Unknown folder");
                    std::string name = s(path.value("path").toString());
                    if (!validName(name))
                        return Impl::documentError(res, 400, "Invalid name");
                    if (a->tree.nameTaken(folder->id, name)) {
                        if (body.value("allow_conflict").toVariant().toInt() != 1
                            && !body.value("allow_conflict").toBool())
                            return Impl::documentError(res, 409, "An item of that name exists");
                        name = a->tree.freeName(folder->id, name, false);
                    }
                    const FileTree::Id parentId = folder->id;
                    a->nextId = docId;
                    const FileTree::Node& made = a->tree.addFile(parentId, name, int64_t(pending->second.bytes->size()),
                                                                 pending->second.bytes, nowStamp());
                    a->nextId.clear();
                    a->uploads.erase(pending);
                    const QJsonObject ok{{"status_code", 200}, {"error_message", ""}};
                    const QJsonObject document{{"document_id", q(made.id)},
                                               {"etag", q(d.etag(*a, made.id))},
                                               {"parent_id", q(parentId)},
                                               {"name", q(made.name)},
                                               {"type", "FILE"},
                                               {"size", qint64(made.size)},
                                               {"zone", q(kZone)},
                                               {"deleted", false}};
                    emulatorjson::reply(res, 200,
                                        QJsonObject{{"status", ok},
                                                    {"results",
                                                     QJsonArray{QJsonObject{{"status", ok},
                                                                            {"operation_id", QJsonValue()},
                                                                            {"document", document}}}}});
                })));
    return service;
}

void ICloudService::setWidgetKey(const std::string& key)
{
    std::lock_guard lock(d->mutex);
    d->widgetKey = key;
}

std::string ICloudService::addAccount(const std::string& appleID, const std::string& password,
                                      const std::string& fullName, bool twoStep)
{
    std::lock_guard lock(d->mutex);
    auto account = std::make_unique<Impl::Account>();
    account->appleID = appleID;
    account->password = password;
    account->fullName = fullName;
    account->twoStep = twoStep;
    account->dsid = std::to_string(d->nextDsid++);
    const std::string dsid = account->dsid;
    d->accounts[appleID] = std::move(account);
    return dsid;
}

void ICloudService::setCodeListener(CodeListener listener)
{
    std::lock_guard lock(d->mutex);
    d->codeListener = std::move(listener);
}

void ICloudService::setLocked(const std::string& appleID, bool locked)
{
    std::lock_guard lock(d->mutex);
    if (Impl::Account* a = d->account(appleID))
        a->locked = locked;
}

std::string ICloudService::securityCode(const std::string& appleID) const
{
    std::lock_guard lock(d->mutex);
    const Impl::Account* a = d->account(appleID);
    return a ? a->code : std::string();
}

void ICloudService::expireSessions(const std::string& appleID)
{
    std::lock_guard lock(d->mutex);
    std::erase_if(d->webSessions, [&appleID](const auto& entry) { return entry.second.appleID == appleID; });
}

void ICloudService::endRenewalGrace(const std::string& appleID)
{
    std::lock_guard lock(d->mutex);
    std::erase_if(d->webSessions,
                  [&appleID](const auto& entry) { return entry.second.appleID == appleID && entry.second.renewed; });
}

size_t ICloudService::liveSessions(const std::string& appleID) const
{
    std::lock_guard lock(d->mutex);
    std::set<uint64_t> sessions;
    for (const auto& [token, session] : d->webSessions) {
        if (session.appleID == appleID)
            sessions.insert(session.id);
    }
    return sessions.size();
}

std::string ICloudService::addFolder(const std::string& appleID, const std::string& path)
{
    std::lock_guard lock(d->mutex);
    Impl::Account* a = d->account(appleID);
    const FileTree::Node* node = a ? a->tree.ensureFolders(relative(path)) : nullptr;
    return node ? d->drivewsid(*a, *node) : std::string();
}

std::string ICloudService::addFile(const std::string& appleID, const std::string& path, const std::string& bytes)
{
    std::lock_guard lock(d->mutex);
    Impl::Account* a = d->account(appleID);
    if (!a)
        return {};
    const std::string rel = relative(path);
    const size_t slash = rel.rfind('/');
    const FileTree::Node* parent =
        slash == std::string::npos ? a->tree.node(a->tree.rootId()) : a->tree.ensureFolders(rel.substr(0, slash));
    if (!parent)
        return {};
    const FileTree::Node& file =
        a->tree.addFile(parent->id, slash == std::string::npos ? rel : rel.substr(slash + 1), int64_t(bytes.size()),
                        std::make_shared<const std::string>(bytes), nowStamp());
    return d->drivewsid(*a, file);
}

std::string ICloudService::addPackage(const std::string& appleID, const std::string& path, const std::string& bytes)
{
    const std::string id = addFile(appleID, path, bytes);
    std::lock_guard lock(d->mutex);
    if (Impl::Account* a = d->account(appleID); a && id.rfind(kFilePrefix, 0) == 0)
        a->packages.insert(id.substr(kFilePrefix.size()));
    return id;
}

bool ICloudService::replaceFile(const std::string& appleID, const std::string& path, const std::string& bytes)
{
    std::lock_guard lock(d->mutex);
    Impl::Account* a = d->account(appleID);
    const FileTree::Node* node = a ? a->tree.resolve(relative(path)) : nullptr;
    if (!node || node->isFolder)
        return false;
    const FileTree::Id id = node->id;
    a->tree.replaceContent(id, std::make_shared<const std::string>(bytes), nowStamp());
    ++a->etags[id];
    return true;
}

std::optional<std::string> ICloudService::contentAt(const std::string& appleID, const std::string& path) const
{
    std::lock_guard lock(d->mutex);
    const Impl::Account* a = d->account(appleID);
    return a ? a->tree.contentAt(relative(path)) : std::nullopt;
}

bool ICloudService::remove(const std::string& appleID, const std::string& path)
{
    std::lock_guard lock(d->mutex);
    Impl::Account* a = d->account(appleID);
    const FileTree::Node* node = a ? a->tree.resolve(relative(path)) : nullptr;
    if (!node || node->id == a->tree.rootId())
        return false;
    a->tree.remove(node->id);
    return true;
}

std::string ICloudService::openWebSession(const std::string& appleID)
{
    std::lock_guard lock(d->mutex);
    if (!d->account(appleID))
        return {};
    return "X-APPLE-WEBAUTH-TOKEN=v=2:t=" + d->openSession(appleID);
}

int ICloudService::peakConcurrent(DocumentCall call) const
{
    return d->peak[int(call)].load();
}

void ICloudService::setDocumentCallPause(std::chrono::milliseconds pause)
{
    d->pauseMs = pause.count();
}

void ICloudService::holdDocumentCalls(bool hold)
{
    std::lock_guard lock(d->gateMutex);
    d->gateHeld = hold;
    d->gateChanged.notify_all();
}

std::optional<ICloudEntry> ICloudService::entryAt(const std::string& appleID, const std::string& path) const
{
    std::lock_guard lock(d->mutex);
    const Impl::Account* a = d->account(appleID);
    const FileTree::Node* node = a ? a->tree.resolve(relative(path)) : nullptr;
    if (!node)
        return std::nullopt;
    return ICloudEntry{d->drivewsid(*a, *node), node->name, node->isFolder, node->size};
}

std::vector<ICloudEntry> ICloudService::children(const std::string& appleID, const std::string& folderPath) const
{
    std::lock_guard lock(d->mutex);
    std::vector<ICloudEntry> out;
    const Impl::Account* a = d->account(appleID);
    const FileTree::Node* folder = a ? a->tree.resolve(relative(folderPath)) : nullptr;
    if (!folder)
        return out;
    for (const FileTree::Node* child : a->tree.children(folder->id))
        out.push_back({d->drivewsid(*a, *child), child->name, child->isFolder, child->size});
    return out;
}

} // namespace fakecloud
