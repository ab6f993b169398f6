/*
 * Emulates an account service over HTTP. It registers JSON API routes and HTML sign-in pages on a
 * FakeCloud, keeps users, tokens, linked drives, one-time codes and reports in memory, and lets
 * the caller set up and inspect that state through AccountServer's methods. Every route handler
 * and every setter of that state runs under Impl's mutex. Routes reach Impl through a weak
 * pointer, so a request that arrives after the server is gone gets 503 or a "Gone" page. Sign-in
 * and binding take two steps: an API call or a setter stores a code or state, then a browser page
 * (visited through openInBrowser) uses it up and posts a callback message to the program's
 * loopback port.
 */
#include "emulator/AccountServer.h"

#include "emulator/EmulatorJson.h"

#include <httplib.h>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>

namespace fakecloud {

using namespace emulatorjson;

namespace {

using Clock = std::chrono::system_clock;

// Whole seconds since the epoch on the system clock; all token and drive expiry times are compared
// in this unit.
int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count();
}

// The text of a regex capture of the route's path, or an empty string when the pattern has no such
// group; index 1 is the first parenthesised part.
std::string group(const httplib::Request& req, size_t index)
{
    return index < req.matches.size() ? std::string(req.matches[index]) : std::string();
}

// Accepts exactly 40 lowercase hex characters, the form signUpDigest produces, so /auth/register
// only takes a password that was hashed before it was sent; uppercase hex is refused.
bool isHexDigest(const std::string& text)
{
    return text.size() == 40 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The only services /drive/bind/<service> accepts; any other word gets a 422 on the service field.
const std::vector<std::string>& bindableServices()
{
    static const std::vector<std::string> words{"google", "googlephoto", "onedrive", "dropbox",
                                                "box",    "facebook",    "pcloud",   "yandex"};
    return words;
}

} // namespace

// Derives from enable_shared_from_this so routes can hold a weak pointer; that needs Impl to be
// owned by a shared_ptr before any route is registered, which the constructor ensures by calling
// registerRoutes after make_shared.
struct AccountServer::Impl : std::enable_shared_from_this<Impl> {
    struct Token {
        std::string email;
        int64_t expires = 0;
        bool refused = false;
        bool expired = false;
    };
    // digest is compared as given with the "password" field of a login, so it holds the hashed
    // form, not the plain password.
    struct User {
        std::string digest;
        std::string twoStepCode;
        Profile profile;
        std::vector<LinkedDrive> drives;
    };
    // Created by /drive/bind and erased by the binding page, which also checks that the page's
    // service matches this one.
    struct BindState {
        std::string email;
        std::string service;
    };

    // The server all routes are registered on; its advertised base address starts every address
    // handed out.
    FakeCloud* cloud = nullptr;
    mutable std::mutex mutex;
    std::map<std::string, User> users;
    std::map<std::string, Token> tokens;
    std::map<std::string, std::string> loginCodes;  // one-time code -> email
    std::map<std::string, BindState> bindStates;    // state -> flow
    // Counts /drive/<id>/refresh calls per drive id; a drive that was never refreshed has no entry
    // and refreshCount returns 0.
    std::map<std::string, int> refreshCounts;
    std::vector<QJsonObject> feedback;
    std::vector<std::string> uploads;
    std::vector<FileChangeReport> fileChanges;
    // Used by the next binding page only, which resets it; its empty fields are filled with
    // defaults there.
    std::optional<LinkedDrive> nextBinding;
    // The account the browser sign-in page treats as signed in at the provider; empty makes that
    // page answer 403.
    std::string browserUser;
    // Zero until setCallbackPort is called, and deliverCallback refuses any port at or below zero,
    // so pages then report that the application is not listening.
    int callbackPort = 0;
    FakeCloud* bindingHost = nullptr;  // none: the site's own
    CallbackStyle callbackStyle = CallbackStyle::Json;
    std::chrono::seconds tokenLifetime{std::chrono::hours(24)};
    std::chrono::seconds providerLifetime{std::chrono::hours(1)};
    // newId increments before use, so the first id handed out is "1001"; drive ids, file ids and
    // feedback ids share this one counter.
    int64_t nextId = 1000;

    // Browser visits in flight.
    std::mutex visitMutex;
    // Notified each time a browser visit ends; waitForBrowser waits on it until visitsRunning is
    // back to zero.
    std::condition_variable visitDone;
    std::vector<std::thread> visitThreads;
    int visitsRunning = 0;
    int visitsTotal = 0;

    std::string base() const { return cloud->advertisedBaseUrl(); }
    std::string newId() { return std::to_string(++nextId); }

    // Caller must hold mutex. The token is 40 random hex characters, valid from now for
    // tokenLifetime (24 hours unless changed); earlier tokens of the same user stay valid.
    std::string issueTokenLocked(const std::string& email)
    {
        const std::string token = randomHex(40);
        tokens[token] = {email, nowSeconds() + tokenLifetime.count(), false, false};
        return token;
    }

    // The signed-in user of a request, or empty with the refusal written.
    std::string authorize(const httplib::Request& req, httplib::Response& res)
    {
        // Only a header starting with exactly "Bearer " yields a token; "bearer x" or a missing
        // header gives an empty token and a 401.
        const std::string header = req.get_header_value("Authorization");
        const std::string prefix = "Bearer ";
        const std::string token = header.rfind(prefix, 0) == 0 ? header.substr(prefix.size()) : std::string();
        auto it = tokens.find(token);
        // Unknown, refused or ownerless tokens all get the same 401; only after that is expiry
        // checked, so an expired token of a real user gets the 462 field error instead.
        if (token.empty() || it == tokens.end() || it->second.refused || !users.count(it->second.email)) {
            reply(res, 401, QJsonObject{{"message", "Unauthenticated."}});
            return {};
        }
        if (it->second.expired || it->second.expires <= nowSeconds()) {
            fieldError(res, 462, "token", "The token has expired.");
            return {};
        }
        return it->second.email;
    }

    // users.at throws for an unknown email, so callers pass an email that authorize or a lookup
    // has already matched.
    QJsonObject profileJson(const std::string& email) const
    {
        const Profile& p = users.at(email).profile;
        // A picture kept on the emulator is named by its path and handed out as a full address.
        const std::string avatar = p.avatar.rfind('/', 0) == 0 ? base() + p.avatar : p.avatar;
        return QJsonObject{
            {"email", q(email)},       {"nickname", q(p.nickname)}, {"firstname", q(p.firstname)},
            {"lastname", q(p.lastname)}, {"lang", q(p.lang)},        {"avatar", q(avatar)},
            {"phone", q(p.phone)},     {"country", q(p.country)},   {"region", q(p.region)},
            {"city", q(p.city)},       {"active", p.active ? 1 : 0}, {"disable", p.disable ? 1 : 0},
            {"is_first", p.isFirst},
        };
    }

    QJsonObject signedIn(const std::string& email)
    {
        // Each sign-in issues a fresh token on top of the profile, so two logins leave two valid
        // tokens.
        QJsonObject body = profileJson(email);
        body.insert("token", q(issueTokenLocked(email)));
        return body;
    }

    // A drive without an expiry time is sent with expires_timestamp as JSON null.
    static QJsonObject driveJson(const LinkedDrive& drive)
    {
        return QJsonObject{
            {"id", q(drive.id)},       {"service", q(drive.service)}, {"name", q(drive.name)},
            {"email", q(drive.email)}, {"total", q(drive.total)},     {"used", q(drive.used)},
            {"token", q(drive.token)},
            {"expires_timestamp", drive.expiresTimestamp ? QJsonValue(qint64(*drive.expiresTimestamp)) : QJsonValue()},
        };
    }

    // A drive's place in the user's list, or the list's end().
    std::vector<LinkedDrive>::iterator driveAt(const std::string& email, const std::string& id)
    {
        // users.at requires the email to exist; the route handlers only call this with the email
        // authorize returned.
        auto& drives = users.at(email).drives;
        return std::find_if(drives.begin(), drives.end(), [&](const LinkedDrive& d) { return d.id == id; });
    }

    // The pointer points into the user's vector, so it is valid only until that vector is changed
    // by an add or erase.
    LinkedDrive* findDrive(const std::string& email, const std::string& id)
    {
        const auto it = driveAt(email, id);
        return it == users.at(email).drives.end() ? nullptr : &*it;
    }

    // Caller must hold mutex. Fills a missing id from newId and a missing token with "pt-" and 24
    // hex characters, appends the drive at the end of the list and returns the id it got.
    std::string addDriveLocked(const std::string& email, LinkedDrive drive)
    {
        if (drive.id.empty())
            drive.id = newId();
        if (drive.token.empty())
            drive.token = "pt-" + randomHex(24);
        users.at(email).drives.push_back(drive);
        return drive.id;
    }

    // As the page at `origin` hands it to the program.
    std::string callbackMessage(const std::vector<std::pair<std::string, std::string>>& pairs,
                                const std::string& origin) const
    {
        // Flat style sends the pairs unquoted after a bare GET request line and no Content-Length;
        // for example action=user, code=c1 gives "{action:user,code:c1}".
        if (callbackStyle == CallbackStyle::Flat) {
            std::string text = "{";
            for (size_t i = 0; i < pairs.size(); ++i)
                text += (i ? "," : "") + pairs[i].first + ":" + pairs[i].second;
            text += "}";
            return "GET /callback HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" + text;
        }
        // JSON style quotes every value as a string, so fields such as total and used arrive as
        // strings.
        QJsonObject object;
        for (const auto& [key, value] : pairs)
            object.insert(q(key), q(value));
        const std::string body = QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
        // As a page of the site posts it from the browser, which names the page's origin.
        return "POST / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(callbackPort) + "\r\nOrigin: " + origin +
               "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
               body;
    }

    using Handler = std::function<void(Impl&, const httplib::Request&, httplib::Response&)>;
    using UserHandler =
        std::function<void(Impl&, const std::string& email, const httplib::Request&, httplib::Response&)>;

    // A route under the API prefix, answered under the server's lock (503 once the server is gone).
    void on(const std::string& method, const std::string& path, Handler handler)
    {
        // The lambda captures a weak pointer, not Impl, so routes stored in the FakeCloud do not
        // keep Impl alive and return 503 once it is destroyed.
        std::weak_ptr<Impl> weak = weak_from_this();
        cloud->route(method, std::string(kApiPrefix) + path,
                     [weak, handler](const httplib::Request& req, httplib::Response& res) {
                         if (auto impl = weak.lock()) {
                             std::lock_guard lock(impl->mutex);
                             handler(*impl, req, res);
                         } else {
                             res.status = 503;
                         }
                     });
    }

    // A route for the signed-in user only.
    void onUser(const std::string& method, const std::string& path, UserHandler handler)
    {
        // authorize writes the 401 or 462 response itself; the user handler runs only when it
        // returned an email.
        on(method, path, [handler](Impl& impl, const httplib::Request& req, httplib::Response& res) {
            const std::string email = impl.authorize(req, res);
            if (!email.empty())
                handler(impl, email, req, res);
        });
    }

    void registerRoutes();
    void registerPages();
    void registerBindingPage(FakeCloud& host);

    // Wraps the text in a minimal HTML body; the text is inserted without escaping.
    static void page(httplib::Response& res, int status, const std::string& text)
    {
        res.status = status;
        res.set_content("<html><body>" + text + "</body></html>", "text/html");
    }
};

// ---------------------------------------------------------------------------
// Routes

void AccountServer::Impl::registerRoutes()
{
    // Checks run in this order and stop at the first failure: an email with "@", an unused email,
    // a 40-character hex password, then a matching confirmation; all failures are 422.
    on("POST", "/auth/register", [](Impl& impl, const httplib::Request& req, httplib::Response& res) {
        const QJsonObject body = jsonBody(req);
        const std::string email = s(body.value("email").toString());
        const std::string password = s(body.value("password").toString());
        if (email.find('@') == std::string::npos)
            return fieldError(res, 422, "email", "The email must be a valid email address.");
        if (impl.users.count(email))
            return fieldError(res, 422, "email", "The email has already been taken.");
        if (!isHexDigest(password))
            return fieldError(res, 422, "password", "The password format is invalid.");
        if (password != s(body.value("password_confirmation").toString()))
            return fieldError(res, 422, "password", "The password confirmation does not match.");
        User user;
        // The password is stored as sent because isHexDigest has already required it to be the
        // hashed form.
        user.digest = password;
        // A newly registered user starts inactive and marked as first-time, unlike users made by
        // addUser, whose profile is left at its defaults.
        user.profile.active = false;
        user.profile.isFirst = true;
        impl.users[email] = user;
        reply(res, 201, impl.signedIn(email));
    });

    on("POST", "/auth/login", [](Impl& impl, const httplib::Request& req, httplib::Response& res) {
        const QJsonObject body = jsonBody(req);
        const std::string email = s(body.value("email").toString());
        auto it = impl.users.find(email);
        // An unknown email and a wrong password get the same 422 message.
        if (it == impl.users.end() || it->second.digest != s(body.value("password").toString()))
            return fieldError(res, 422, "email", "These credentials do not match our records.");
        const User& user = it->second;
        // A user with a two-step code needs it in the body: a missing code and a wrong code both
        // get 402 with different messages.
        if (!user.twoStepCode.empty()) {
            if (!body.contains("code"))
                return fieldError(res, 402, "code", "Two-step verification code required.");
            if (s(body.value("code").toString()) != user.twoStepCode)
                return fieldError(res, 402, "code", "The two-step verification code is invalid.");
        }
        reply(res, 200, impl.signedIn(email));
    });

    on("POST", "/auth/login/code", [](Impl& impl, const httplib::Request& req, httplib::Response& res) {
        const std::string code = s(jsonBody(req).value("code").toString());
        auto it = impl.loginCodes.find(code);
        // The code must exist and its user must still exist; it is erased only on success, so each
        // code signs in once.
        if (code.empty() || it == impl.loginCodes.end() || !impl.users.count(it->second))
            return fieldError(res, 422, "code", "The code is invalid or has expired.");
        const std::string email = it->second;
        impl.loginCodes.erase(it);
        reply(res, 200, impl.signedIn(email));
    });

    onUser("GET", "/auth/active", [](Impl&, const std::string&, const httplib::Request&, httplib::Response& res) {
        reply(res, 200, QJsonObject{{"message", "An activation e-mail has been sent."}});
    });

    onUser("GET", "/user", [](Impl& impl, const std::string& email, const httplib::Request&, httplib::Response& res) {
        reply(res, 200, impl.profileJson(email));
    });

    onUser("POST", "/auth/auto_login",
           [](Impl& impl, const std::string&, const httplib::Request& req, httplib::Response& res) {
               const std::string url = s(jsonBody(req).value("url").toString());
               if (url.empty())
                   return fieldError(res, 422, "url", "The url field is required.");
               // The ticket is random and never checked; the redirect is the given url,
               // percent-encoded, and the auto_login page only answers "Signed in.".
               const std::string address = impl.base() + kSignInPrefix + "/auto_login?ticket=" + randomHex(16) +
                                           "&redirect=" + QUrl::toPercentEncoding(q(url)).toStdString();
               reply(res, 200, QJsonObject{{"url", q(address)}});
           });

    onUser("GET", "/drive", [](Impl& impl, const std::string& email, const httplib::Request&, httplib::Response& res) {
        QJsonArray list;
        for (const LinkedDrive& drive : impl.users.at(email).drives)
            list.append(driveJson(drive));
        replyArray(res, 200, list);
    });

    onUser("GET", "/drive/category", [](Impl&, const std::string&, const httplib::Request&, httplib::Response& res) {
        auto entry = [](const char* service, const char* name, int users, const char* category, int popular) {
            return QJsonObject{{"service", service}, {"name", name},       {"users", users},
                               {"category", category}, {"popular", popular}};
        };
        reply(res, 200,
              QJsonObject{
                  // iCloud Drive is listed like the others; the program links it itself.
                  {"popular", QJsonArray{entry("google", "Google Drive", 5300, "popular", 1),
                                         entry("dropbox", "Dropbox", 4100, "popular", 1),
                                         entry("icloud", "iCloud Drive", 3600, "popular", 1)}},
                  {"personal", QJsonArray{entry("onedrive", "OneDrive", 2900, "personal", 0),
                                          entry("pcloud", "pCloud", 800, "personal", 0),
                                          entry("googlephoto", "Google Photos", 1500, "personal", 0)}},
                  {"business", QJsonArray{entry("box", "Box", 1200, "business", 0)}},
              });
    });

    // Returns the provider page address carrying a fresh 24-hex-character state; the binding page
    // later uses that state up, so each address links one drive.
    onUser("GET", "/drive/bind/([^/]+)",
           [](Impl& impl, const std::string& email, const httplib::Request& req, httplib::Response& res) {
               const std::string service = group(req, 1);
               const auto& words = bindableServices();
               if (std::find(words.begin(), words.end(), service) == words.end())
                   return fieldError(res, 422, "service", "The selected service is invalid.");
               const std::string state = randomHex(24);
               impl.bindStates[state] = {email, service};
               // After serveBindingPagesOn the address points at that other host, so the page's
               // origin in the callback differs from this server's.
               const std::string host = impl.bindingHost ? impl.bindingHost->advertisedBaseUrl() : impl.base();
               const std::string url = host + kSignInPrefix + "/bind/" + service + "?state=" + state;
               reply(res, 200, QJsonObject{{"url", q(url)}});
           });

    onUser("DELETE", "/drive/([^/]+)",
           [](Impl& impl, const std::string& email, const httplib::Request& req, httplib::Response& res) {
               auto& drives = impl.users.at(email).drives;
               const std::string id = group(req, 1);
               const auto it = impl.driveAt(email, id);
               if (it == drives.end())
                   return fieldError(res, 404, "id", "No query results for the drive.");
               drives.erase(it);
               reply(res, 200, QJsonObject{{"id", q(id)}, {"deleted", true}});
           });

    onUser("PATCH", "/drive/([^/]+)/rename",
           [](Impl& impl, const std::string& email, const httplib::Request& req, httplib::Response& res) {
               LinkedDrive* drive = impl.findDrive(email, group(req, 1));
               if (!drive)
                   return fieldError(res, 404, "id", "No query results for the drive.");
               const std::string name = s(jsonBody(req).value("name").toString());
               if (name.empty())
                   return fieldError(res, 422, "name", "The name field is required.");
               drive->name = name;
               reply(res, 200, QJsonObject{{"id", q(drive->id)}, {"name", q(name)}});
           });

    onUser("GET", "/drive/([^/]+)/top",
           [](Impl& impl, const std::string& email, const httplib::Request& req, httplib::Response& res) {
               auto& drives = impl.users.at(email).drives;
               const std::string id = group(req, 1);
               const auto it = impl.driveAt(email, id);
               if (it == drives.end())
                   return fieldError(res, 404, "id", "No query results for the drive.");
               // Moves the drive to the front and keeps the others in order: with drives a, b, c,
               // topping c gives c, a, b.
               std::rotate(drives.begin(), it, it + 1);
               reply(res, 200, QJsonObject{{"id", q(id)}, {"top", true}});
           });

    onUser("GET", "/drive/([^/]+)/refresh",
           [](Impl& impl, const std::string& email, const httplib::Request& req, httplib::Response& res) {
               LinkedDrive* drive = impl.findDrive(email, group(req, 1));
               if (!drive)
                   return fieldError(res, 404, "id", "No query results for the drive.");
               // A refresh replaces the token and always sets an expiry of now plus
               // providerLifetime (one hour unless changed), even for a drive that had none.
               drive->token = "pt-" + randomHex(24);
               drive->expiresTimestamp = nowSeconds() + impl.providerLifetime.count();
               ++impl.refreshCounts[drive->id];
               reply(res, 200, QJsonObject{{"id", q(drive->id)},
                                           {"token", q(drive->token)},
                                           {"expires_timestamp", qint64(*drive->expiresTimestamp)}});
           });

    onUser("POST", "/common/file",
           [](Impl& impl, const std::string&, const httplib::Request& req, httplib::Response& res) {
               // The upload must be multipart with a named "file" part and a "type" part whose
               // content is "feedback"; only the file name is kept.
               if (!req.has_file("file") || req.get_file_value("file").filename.empty())
                   return fieldError(res, 422, "file", "The file field is required.");
               if (req.get_file_value("type").content != "feedback")
                   return fieldError(res, 422, "type", "The selected type is invalid.");
               const auto file = req.get_file_value("file");
               impl.uploads.push_back(file.filename);
               const std::string url = impl.base() + kApiPrefix + "/files/" + impl.newId() + "/" +
                                       QUrl::toPercentEncoding(q(file.filename)).toStdString();
               reply(res, 200, QJsonObject{{"url", q(url)}});
           });

    onUser("POST", "/feedback",
           [](Impl& impl, const std::string&, const httplib::Request& req, httplib::Response& res) {
               const QJsonObject body = jsonBody(req);
               // Only a non-empty title is required; the whole body is stored as sent.
               if (body.value("title").toString().isEmpty())
                   return fieldError(res, 422, "title", "The title field is required.");
               impl.feedback.push_back(body);
               reply(res, 200, QJsonObject{{"id", q(impl.newId())}, {"message", "Thank you for your feedback."}});
           });

    // Registers two PATCH routes, /synchronize/<drive> and /check/<drive>; word is copied into
    // each handler so every route records its own kind.
    for (const char* kind : {"synchronize", "check"}) {
        const std::string word = kind;
        onUser("PATCH", "/" + word + "/([^/]+)",
               [word](Impl& impl, const std::string& email, const httplib::Request& req, httplib::Response& res) {
                   const std::string driveId = group(req, 1);
                   if (!impl.findDrive(email, driveId))
                       return fieldError(res, 404, "id", "No query results for the drive.");
                   const QJsonObject body = jsonBody(req);
                   // A report is recorded only for a drive of the signed-in user; a missing
                   // path_id becomes an empty string and a missing is_folder false.
                   impl.fileChanges.push_back(
                       {word, driveId, s(body.value("path_id").toString()), body.value("is_folder").toBool()});
                   reply(res, 200, QJsonObject{{"message", "ok"}});
               });
    }

    // Pages register here too, after the API routes, because they also use weak_from_this.
    registerPages();
}

void AccountServer::Impl::registerPages()
{
    const std::string site = kSignInPrefix;
    // Page handlers lock the mutex themselves, not through on(), so they can release it before
    // sending the callback over the network.
    std::weak_ptr<Impl> weak = weak_from_this();
    // Browser sign-in with a Google, Facebook or Twitter account.
    cloud->route("GET", site + "/auth/([a-z]+)", [weak](const httplib::Request& req, httplib::Response& res) {
        auto impl = weak.lock();
        if (!impl)
            return page(res, 503, "Gone");
        std::string message;
        int port = 0;
        {
            std::lock_guard lock(impl->mutex);
            // Needs setBrowserSignInUser with an existing user; the provider word in the path is
            // not checked beyond being lowercase letters.
            if (impl->browserUser.empty() || !impl->users.count(impl->browserUser))
                return page(res, 403, "Nobody is signed in at the provider.");
            const std::string code = randomHex(32);
            impl->loginCodes[code] = impl->browserUser;
            // The page hands back the state the program put in its address.
            std::vector<std::pair<std::string, std::string>> pairs{{"action", "user"}, {"code", code}};
            // The state is echoed only when the page address carried a non-empty one.
            if (const std::string state = req.get_param_value("state"); !state.empty())
                pairs.emplace_back("state", state);
            message = impl->callbackMessage(pairs, impl->base());
            port = impl->callbackPort;
        }
        // Delivery runs after the lock is released, so the program that receives the callback can
        // call the API routes, which take the same mutex, without waiting on this page.
        const bool delivered = deliverCallback(port, message);
        page(res, 200, delivered ? "Signed in; you may close this window." : "The application is not listening.");
    });

    registerBindingPage(*cloud);

    cloud->route("GET", site + "/auto_login", [](const httplib::Request&, httplib::Response& res) {
        page(res, 200, "Signed in.");
    });

    // The web site's own pages the program links to.
    const std::pair<const char*, const char*> sitePages[] = {
        {"/account/password/reset", "Reset your password"},
        {"/account/password", "Change your password"},
        {"/account/email", "Confirm your e-mail address"},
        {"/terms", "Terms of use"},
        {"/privacy", "Privacy policy"},
        {"/cookies", "Cookie policy"},
    };
    // Each page is a static heading; the title is copied into the lambda because the array is
    // local.
    for (const auto& [path, title] : sitePages) {
        const std::string text = title;
        cloud->route("GET", site + path, [text](const httplib::Request&, httplib::Response& res) {
            page(res, 200, "<h1>" + text + "</h1>");
        });
    }
}

void AccountServer::Impl::registerBindingPage(FakeCloud& host)
{
    // Registered on whichever host is passed, so the own server and a host given to
    // serveBindingPagesOn can both serve it.
    std::weak_ptr<Impl> weak = weak_from_this();
    // The provider's authorisation page of a binding: the user agrees, the drive is linked.
    FakeCloud* served = &host;
    const std::string path = std::string(kSignInPrefix) + "/bind/([a-z]+)";
    host.route("GET", path, [weak, served](const httplib::Request& req, httplib::Response& res) {
        auto impl = weak.lock();
        if (!impl)
            return page(res, 503, "Gone");
        std::string message;
        int port = 0;
        {
            std::lock_guard lock(impl->mutex);
            auto it = impl->bindStates.find(req.get_param_value("state"));
            // A state from another service's bind call is refused; because the state is erased
            // right after, a second visit of the same address also gets 400.
            if (it == impl->bindStates.end() || it->second.service != group(req, 1))
                return page(res, 400, "Unknown authorisation request.");
            const BindState state = it->second;
            impl->bindStates.erase(it);
            if (!impl->users.count(state.email))
                return page(res, 400, "Unknown account.");
            // The prepared drive applies to this binding only; without one every field starts
            // empty and is filled below, and addDriveLocked then gives it a new id and token.
            LinkedDrive drive = impl->nextBinding.value_or(LinkedDrive{});
            impl->nextBinding.reset();
            drive.service = state.service;
            if (drive.name.empty())
                drive.name = state.service + " account";
            if (drive.email.empty())
                drive.email = "owner@" + state.service + ".example";
            if (!drive.expiresTimestamp)
                drive.expiresTimestamp = nowSeconds() + impl->providerLifetime.count();
            const std::string id = impl->addDriveLocked(state.email, drive);
            // Read back after adding so the callback carries the id and token that addDriveLocked
            // filled in.
            const LinkedDrive linked = *impl->findDrive(state.email, id);
            message = impl->callbackMessage({{"action", "drive"},
                                             {"id", linked.id},
                                             {"service", linked.service},
                                             {"name", linked.name},
                                             {"email", linked.email},
                                             {"total", linked.total},
                                             {"used", linked.used},
                                             {"token", linked.token},
                                             {"expires_timestamp", std::to_string(*linked.expiresTimestamp)}},
                                            served->advertisedBaseUrl());
            port = impl->callbackPort;
        }
        const bool delivered = deliverCallback(port, message);
        page(res, 200, delivered ? "The cloud is linked; you may close this window." : "The application is not listening.");
    });
}

// ---------------------------------------------------------------------------
// Public interface

AccountServer::AccountServer(FakeCloud& cloud) : d(std::make_shared<Impl>())
{
    d->cloud = &cloud;
    // Routes need weak_from_this, which only works once the shared_ptr made above owns Impl, so
    // they cannot be registered inside Impl's constructor.
    d->registerRoutes();
}

AccountServer::~AccountServer()
{
    // The threads are taken out under visitMutex and joined without it, because each visit thread
    // locks visitMutex when it ends and would otherwise block the join.
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(d->visitMutex);
        threads.swap(d->visitThreads);
    }
    for (std::thread& thread : threads)
        thread.join();
}

void AccountServer::addUser(const std::string& email, const std::string& password, const std::string& twoStepCode)
{
    std::lock_guard lock(d->mutex);
    // Creates the user if absent and keeps an existing profile and drives; the stored digest is
    // what a client has to send as "password".
    Impl::User& user = d->users[email];
    user.digest = signUpDigest(password);
    user.twoStepCode = twoStepCode;
}

void AccountServer::setProfile(const std::string& email, const Profile& profile)
{
    std::lock_guard lock(d->mutex);
    // An unknown email gets a new user with an empty digest and the given profile.
    d->users[email].profile = profile;
}

bool AccountServer::hasUser(const std::string& email) const
{
    std::lock_guard lock(d->mutex);
    return d->users.count(email) > 0;
}

std::string AccountServer::signUpDigest(const std::string& password)
{
    const QString text = q(password);
    // Hashes the UTF-8 bytes, keeping as many bytes as the text has UTF-16 units; for an ASCII
    // password that is every byte, and the result is 40 lowercase hex characters.
    const QByteArray bytes = text.toUtf8().left(text.size());
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toStdString();
}

std::string AccountServer::passwordDigest(const std::string& email) const
{
    std::lock_guard lock(d->mutex);
    auto it = d->users.find(email);
    return it == d->users.end() ? std::string() : it->second.digest;
}

void AccountServer::setTokenLifetime(std::chrono::seconds lifetime)
{
    std::lock_guard lock(d->mutex);
    d->tokenLifetime = lifetime;
}

std::string AccountServer::issueToken(const std::string& email)
{
    std::lock_guard lock(d->mutex);
    return d->issueTokenLocked(email);
}

std::vector<std::string> AccountServer::tokensOf(const std::string& email) const
{
    std::lock_guard lock(d->mutex);
    std::vector<std::string> out;
    for (const auto& [token, info] : d->tokens) {
        if (info.email == email)
            out.push_back(token);
    }
    return out;
}

std::string AccountServer::userOfToken(const std::string& token) const
{
    std::lock_guard lock(d->mutex);
    auto it = d->tokens.find(token);
    return it == d->tokens.end() ? std::string() : it->second.email;
}

bool AccountServer::isTokenValid(const std::string& token) const
{
    std::lock_guard lock(d->mutex);
    auto it = d->tokens.find(token);
    // The same checks authorize makes, folded into one answer without writing any response.
    return it != d->tokens.end() && !it->second.refused && !it->second.expired &&
           it->second.expires > nowSeconds() && d->users.count(it->second.email);
}

void AccountServer::refuseToken(const std::string& token)
{
    std::lock_guard lock(d->mutex);
    d->tokens[token].refused = true;
}

void AccountServer::expireToken(const std::string& token)
{
    std::lock_guard lock(d->mutex);
    d->tokens[token].expired = true;
}

std::string AccountServer::addLinkedDrive(const std::string& email, LinkedDrive drive)
{
    std::lock_guard lock(d->mutex);
    return d->addDriveLocked(email, std::move(drive));
}

std::vector<AccountServer::LinkedDrive> AccountServer::linkedDrives(const std::string& email) const
{
    std::lock_guard lock(d->mutex);
    auto it = d->users.find(email);
    return it == d->users.end() ? std::vector<LinkedDrive>() : it->second.drives;
}

std::optional<AccountServer::LinkedDrive> AccountServer::linkedDrive(const std::string& driveId) const
{
    std::lock_guard lock(d->mutex);
    // Searches every user and returns the first drive with that id.
    for (const auto& [email, user] : d->users) {
        for (const LinkedDrive& drive : user.drives) {
            if (drive.id == driveId)
                return drive;
        }
    }
    return std::nullopt;
}

void AccountServer::setProviderTokenLifetime(std::chrono::seconds lifetime)
{
    std::lock_guard lock(d->mutex);
    d->providerLifetime = lifetime;
}

bool AccountServer::isProviderTokenValid(const std::string& driveId, const std::string& token) const
{
    // linkedDrive takes the mutex itself, so this method must not lock it too. A drive without
    // expiry never expires; an empty token is never valid.
    const auto drive = linkedDrive(driveId);
    return drive && !token.empty() && drive->token == token &&
           (!drive->expiresTimestamp || *drive->expiresTimestamp > nowSeconds());
}

bool AccountServer::isProviderTokenValidForService(const std::string& service, const std::string& token) const
{
    if (token.empty())
        return false;
    std::lock_guard lock(d->mutex);
    for (const auto& [email, user] : d->users) {
        for (const LinkedDrive& drive : user.drives) {
            // The first drive of that service holding this token decides; a matching token whose
            // expiry has passed gives false even if another drive would match.
            if (drive.service == service && drive.token == token)
                return !drive.expiresTimestamp || *drive.expiresTimestamp > nowSeconds();
        }
    }
    return false;
}

int AccountServer::refreshCount(const std::string& driveId) const
{
    std::lock_guard lock(d->mutex);
    auto it = d->refreshCounts.find(driveId);
    return it == d->refreshCounts.end() ? 0 : it->second;
}

void AccountServer::setProviderToken(const std::string& driveId, const std::string& token,
                                     std::optional<int64_t> expires)
{
    std::lock_guard lock(d->mutex);
    // Every drive with this id, under any user, gets the token; an empty expires removes the
    // expiry so the token never lapses.
    for (auto& [email, user] : d->users) {
        for (LinkedDrive& drive : user.drives) {
            if (drive.id == driveId) {
                drive.token = token;
                drive.expiresTimestamp = expires;
            }
        }
    }
}

void AccountServer::setNextBinding(const LinkedDrive& drive)
{
    std::lock_guard lock(d->mutex);
    d->nextBinding = drive;
}

void AccountServer::serveBindingPagesOn(FakeCloud& host)
{
    // The page is registered before the lock is taken; bind addresses made from then on point at
    // the given host.
    d->registerBindingPage(host);
    std::lock_guard lock(d->mutex);
    d->bindingHost = &host;
}

void AccountServer::setCallbackPort(int port)
{
    std::lock_guard lock(d->mutex);
    d->callbackPort = port;
}

void AccountServer::setCallbackStyle(CallbackStyle style)
{
    std::lock_guard lock(d->mutex);
    d->callbackStyle = style;
}

void AccountServer::setBrowserSignInUser(const std::string& email)
{
    std::lock_guard lock(d->mutex);
    d->browserUser = email;
}

std::string AccountServer::issueLoginCode(const std::string& email)
{
    std::lock_guard lock(d->mutex);
    const std::string code = randomHex(32);
    d->loginCodes[code] = email;
    // The same kind of code the browser sign-in page hands out, redeemable once at
    // /auth/login/code.
    return code;
}

void AccountServer::openInBrowser(const std::string& url)
{
    // Only addresses of this emulator are visited: "http://host:port" + path.
    const std::string scheme = "http://";
    if (url.rfind(scheme, 0) != 0)
        return;
    const auto slash = url.find('/', scheme.size());
    const std::string hostPort = url.substr(scheme.size(), slash == std::string::npos ? std::string::npos : slash - scheme.size());
    const std::string target = slash == std::string::npos ? "/" : url.substr(slash);
    const auto colon = hostPort.rfind(':');
    const std::string host = hostPort.substr(0, colon);
    const int port = colon == std::string::npos ? 80 : std::atoi(hostPort.c_str() + colon + 1);

    std::lock_guard lock(d->visitMutex);
    // Both counters rise before the thread starts, so waitForBrowser cannot see zero before the
    // visit has ended.
    ++d->visitsRunning;
    ++d->visitsTotal;
    std::weak_ptr<Impl> weak = d;
    // The thread holds only a weak pointer; if Impl is already gone the visit still runs but
    // nothing is counted down.
    d->visitThreads.emplace_back([weak, host, port, target] {
        httplib::Client client(host, port);
        // The visit gives up after 5 seconds to connect or 15 seconds to read, so a visit always
        // ends even when the page never answers.
        client.set_connection_timeout(5, 0);
        client.set_read_timeout(15, 0);
        client.Get(target.c_str());
        if (auto impl = weak.lock()) {
            std::lock_guard lock(impl->visitMutex);
            --impl->visitsRunning;
            impl->visitDone.notify_all();
        }
    });
}

bool AccountServer::waitForBrowser(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(d->visitMutex);
    // True once every visit started so far has ended, false if some are still running when the
    // timeout passes.
    return d->visitDone.wait_for(lock, timeout, [this] { return d->visitsRunning == 0; });
}

int AccountServer::browserVisits() const
{
    std::lock_guard lock(d->visitMutex);
    return d->visitsTotal;
}

// Sends the whole message to the given port on the loopback address and closes. True only when the
// connect worked and every byte was sent; a port at or below zero gives false without a connect.
bool AccountServer::deliverCallback(int port, const std::string& message)
{
    if (port <= 0)
        return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    size_t sent = 0;
    while (ok && sent < message.size()) {
        // MSG_NOSIGNAL makes a peer that closed early fail the send instead of raising SIGPIPE; a
        // partial send loops until all bytes are out.
        const ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        ok = n > 0;
        sent += ok ? size_t(n) : 0;
    }
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
    return ok;
}

size_t AccountServer::feedbackCount() const
{
    std::lock_guard lock(d->mutex);
    return d->feedback.size();
}

std::vector<std::string> AccountServer::uploadedFileNames() const
{
    std::lock_guard lock(d->mutex);
    return d->uploads;
}

std::vector<std::string> AccountServer::fileChangeReports() const
{
    std::vector<std::string> out;
    // fileChangeRecords returns a copy under the lock, so the formatting runs unlocked; each line
    // looks like "check 1001 /docs".
    for (const FileChangeReport& report : fileChangeRecords())
        out.push_back(report.kind + " " + report.driveId + " " + report.pathId);
    return out;
}

std::vector<AccountServer::FileChangeReport> AccountServer::fileChangeRecords() const
{
    std::lock_guard lock(d->mutex);
    return d->fileChanges;
}

} // namespace fakecloud
