#pragma once
// The account server and the account web site, emulated on a fakecloud::FakeCloud
// under their service prefixes ("/account/api" and "/signin").
// Users sign up and in with SHA-1 hex passwords (and a two-step code when they have
// one); account tokens expire and can be refused; each user has linked drives whose
// provider tokens expire and are refreshed; the browser pages of a sign-in and of a
// binding deliver their message to the program's callback port; file-change reports
// ("synchronize", "check") are kept. History, favourites and shares are the
// ContentService's, sync tasks the TaskService's.
//
// The "browser" is `openInBrowser`: it visits an address the way the user's browser
// would, on a background thread.

#include "emulator/FakeCloud.h"
#include "emulator/ServicePrefixes.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fakecloud {

class AccountServer {
public:
    static constexpr const char* kApiPrefix = prefixes::kAccountApi;
    static constexpr const char* kSignInPrefix = prefixes::kSignInPage;

    struct Profile {
        std::string nickname;
        std::string firstname;
        std::string lastname;
        std::string lang = "en";
        std::string avatar;  // a path ("/...") names a picture on the emulator
        std::string phone;
        std::string country;
        std::string region;
        std::string city;
        bool active = true;
        bool disable = false;
        bool isFirst = false;
    };

    struct LinkedDrive {
        std::string id;       // given when empty
        std::string service;  // "dropbox", "google", ...
        std::string name;
        std::string email;
        std::string total = "16106127360";
        std::string used = "1073741824";
        std::string token;    // given when empty
        std::optional<int64_t> expiresTimestamp;  // none: null in the reply
    };

    struct FileChangeReport {
        std::string kind;  // "synchronize" or "check"
        std::string driveId;
        std::string pathId;
        bool isFolder = false;
    };

    // How the pages write their message to the callback port. A sign-in page echoes the
    // "state" its address carries.
    enum class CallbackStyle {
        Json,      // an HTTP POST from the site's page (its Origin) whose body is a JSON object
        Flat,      // {action:user,code:...} without quotes, after the request lines
    };

    explicit AccountServer(FakeCloud& cloud);
    ~AccountServer();
    AccountServer(const AccountServer&) = delete;
    AccountServer& operator=(const AccountServer&) = delete;

    // ---- Users
    // The password is kept as the program's sign-up sends it (signUpDigest).
    void addUser(const std::string& email, const std::string& password, const std::string& twoStepCode = {});
    void setProfile(const std::string& email, const Profile& profile);
    bool hasUser(const std::string& email) const;
    std::string passwordDigest(const std::string& email) const;
    // SHA-1 hex of the password's UTF-8 bytes, cut at its length in UTF-16 units: what
    // the program sends in place of a password.
    static std::string signUpDigest(const std::string& password);

    // ---- Account tokens
    void setTokenLifetime(std::chrono::seconds lifetime);
    std::string issueToken(const std::string& email);
    std::vector<std::string> tokensOf(const std::string& email) const;
    // The email a token belongs to, or empty.
    std::string userOfToken(const std::string& token) const;
    // A token the routes would accept now (known, neither refused nor expired).
    bool isTokenValid(const std::string& token) const;
    // Further use of the token is answered 401.
    void refuseToken(const std::string& token);
    // Further use of the token is answered 462 (expired).
    void expireToken(const std::string& token);

    // ---- Linked drives
    std::string addLinkedDrive(const std::string& email, LinkedDrive drive);
    std::vector<LinkedDrive> linkedDrives(const std::string& email) const;
    std::optional<LinkedDrive> linkedDrive(const std::string& driveId) const;
    void setProviderTokenLifetime(std::chrono::seconds lifetime);
    // For provider emulators: a token the drive currently holds and that has not expired.
    bool isProviderTokenValid(const std::string& driveId, const std::string& token) const;
    // The same for a token of any drive of the service ("dropbox", ...).
    bool isProviderTokenValidForService(const std::string& service, const std::string& token) const;
    int refreshCount(const std::string& driveId) const;
    // The provider token (and expiry) the server holds for a drive, as after a refresh elsewhere.
    void setProviderToken(const std::string& driveId, const std::string& token, std::optional<int64_t> expires);
    // The record the next binding page links (id, token and expiry are given when empty).
    void setNextBinding(const LinkedDrive& drive);
    // The binding pages are served by `host` as well, and the binding reply's "url"
    // names that host: a provider's page on an origin of its own. `host` must outlive
    // the bindings that use it.
    void serveBindingPagesOn(FakeCloud& host);

    // ---- Browser pages
    void setCallbackPort(int port);
    void setCallbackStyle(CallbackStyle style);
    // Who a browser sign-in page signs in.
    void setBrowserSignInUser(const std::string& email);
    // Visits the address on a background thread, as the user's browser would.
    void openInBrowser(const std::string& url);
    // Waits until every visit started so far has finished.
    bool waitForBrowser(std::chrono::milliseconds timeout);
    int browserVisits() const;
    // Writes one message to the callback port as a page would; false when nothing listens.
    static bool deliverCallback(int port, const std::string& message);
    // A one-time code for "auth/login/code" (what a browser sign-in hands over).
    std::string issueLoginCode(const std::string& email);

    // ---- Other endpoints
    size_t feedbackCount() const;
    std::vector<std::string> uploadedFileNames() const;
    std::vector<std::string> fileChangeReports() const;  // "synchronize <drive> <path_id>"
    std::vector<FileChangeReport> fileChangeRecords() const;

private:
    struct Impl;
    std::shared_ptr<Impl> d;
};

} // namespace fakecloud
