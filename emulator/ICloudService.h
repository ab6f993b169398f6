#pragma once
// The iCloud web services as the emulator speaks them, on a fakecloud::FakeCloud:
// the Apple ID authentication service (under the icloudAuth prefix), the set-up
// service (icloudSetup), the web address (icloudWeb, logout only), and the account's
// partition hosts named in the account-login reply: the drive service, the push
// service (heartbeat) and the account service. Accounts are Apple IDs with a password,
// optionally two-step; each has its own FileTree (document ids, root "root").
//
// Sign-in ("appleauth/auth/signin", X-Apple-Widget-Key required):
//   200 + X-Apple-Session-Token      a one-step account
//   409 + X-Apple-ID-Session-Id, scnt, X-Apple-TwoSV-Trust-Eligible: true  two-step
//   401 {"serviceErrors":[{"code":"-20101"}]}   wrong Apple ID or password
//   403 {"serviceErrors":[{"code":"-20209"}]}   locked account
// Code: PUT ".../trusteddevice/securitycode" 202 (a new code), PUT ".../verify/phone"
// 200; POST ".../trusteddevice/securitycode" {"securityCode":{"code"}} 204 +
// X-Apple-Session-Token, 400 {"service_errors":[{"code":"-21669"}]} for a wrong code,
// 401 for an unknown code session.
// Account login ("setup/ws/1/accountLogin", body {"dsWebAuthToken"}): 200 with the
// session cookies (Set-Cookie, X-APPLE-WEBAUTH-*), "dsInfo" and "webservices"; 421 for
// an unknown token. Validate ("setup/ws/1/validate"): the same reply for a live session
// cookie, else 421. Every partition call needs a live session cookie (421 otherwise)
// and the session's "dsid" where the route takes one (400 for another). The keep-alive
// (push "refreshWebAuth") renews the session: its reply sets X-APPLE-WEBAUTH-TOKEN anew.
// Drive service: retrieveItemDetailsInFolders, createFolders, deleteItems, renameItems,
// moveItems, with per-item "status" "OK" (or "NOT_FOUND" / "INVALID").
// Document service (session cookie, zone "com.apple.CloudDocs"):
//   GET  ws/{zone}/download/by_id?document_id=   {"document_id", "data_token": {"url", ...},
//        "double_etag"} ("package_token" for a package); the url is a content address of
//        its own, which names no version of the bytes it serves
//   POST ws/{zone}/upload/web {"filename", "type": "FILE", "content_type", "size"}
//        [{"document_id", "url"}]: the url takes the file as a multipart form and
//        answers {"singleFile": {"fileChecksum", "wrappingKey", "referenceChecksum",
//        "size", "receipt"}}
//   POST ws/{zone}/update/documents {"command": "add_file", "document_id", "data":
//        {"signature", "wrapping_key", "reference_signature", ...}, "path":
//        {"starting_document_id", "path"}, "allow_conflict"}: the file appears under
//        that folder; {"results": [{"document": {"document_id", "type", "etag", ...}}]}
// Content addresses (another host in the service; no cookie): GET with "Range"
// answered 206, and the upload address (POST, one use).

#include "emulator/FakeCloud.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fakecloud {

struct ICloudEntry {
    std::string drivewsid;
    std::string name; // the whole name, extension included
    bool isFolder = false;
    int64_t size = 0;
};

class ICloudService {
public:
    static std::shared_ptr<ICloudService> install(FakeCloud& cloud);
    ~ICloudService();

    static constexpr const char* kDrivePrefix = "/icloud-drivews";
    static constexpr const char* kDocumentPrefix = "/icloud-docws";
    static constexpr const char* kPushPrefix = "/icloud-push";
    static constexpr const char* kAccountPrefix = "/icloud-account";
    static constexpr const char* kContentPrefix = "/icloud-content";
    static constexpr const char* kUploadPrefix = "/icloud-upload";
    static constexpr const char* kRootDrivewsID = "FOLDER::com.apple.CloudDocs::root";

    void setWidgetKey(const std::string& key);
    // Returns the account's dsid.
    std::string addAccount(const std::string& appleID, const std::string& password, const std::string& fullName,
                           bool twoStep);
    void setLocked(const std::string& appleID, bool locked);
    // The code last sent to the account's trusted devices.
    std::string securityCode(const std::string& appleID) const;
    // Told each new code as it is sent, as a trusted device would show it (on a
    // server thread, under the service's lock: it must not call the service).
    using CodeListener = std::function<void(const std::string& appleID, const std::string& code)>;
    void setCodeListener(CodeListener listener);
    // Ends every web session of the account (its cookies are refused from then on).
    void expireSessions(const std::string& appleID);
    // The keep-alive renews a session under a new token; the token it replaced answers
    // until the grace this ends (for the account's sessions).
    void endRenewalGrace(const std::string& appleID);
    size_t liveSessions(const std::string& appleID) const;

    // Paths from the drive's root ("/A/b.txt"); the new item's drivewsid.
    std::string addFolder(const std::string& appleID, const std::string& path);
    std::string addFile(const std::string& appleID, const std::string& path, const std::string& bytes);
    // A new version of the file at the path, as another device saving it: the same
    // document, new bytes and a new etag. False when there is no such file.
    bool replaceFile(const std::string& appleID, const std::string& path, const std::string& bytes);
    // A package (a bundle the service hands out through "package_token").
    std::string addPackage(const std::string& appleID, const std::string& path, const std::string& bytes);
    std::optional<ICloudEntry> entryAt(const std::string& appleID, const std::string& path) const;
    std::optional<std::string> contentAt(const std::string& appleID, const std::string& path) const;
    // The item at the path and everything below it go; false when there is none.
    bool remove(const std::string& appleID, const std::string& path);
    std::vector<ICloudEntry> children(const std::string& appleID, const std::string& folderPath) const;

    // A web session of the account opened without a sign-in (benchmarks drive curl with
    // it): the "Cookie" text a client sends.
    std::string openWebSession(const std::string& appleID);

    // The document-service calls whose overlap is recorded: how many of a kind ran at
    // once at most, and a pause each call spends before it is answered (to widen the
    // window an overlap would show in).
    enum class DocumentCall { DownloadAddress, UploadAddressOrCommit };
    int peakConcurrent(DocumentCall call) const;
    void setDocumentCallPause(std::chrono::milliseconds pause);
    // While held, document-service calls wait (at most 30 s) before they are answered.
    void holdDocumentCalls(bool hold);

private:
    ICloudService();
    struct Impl;
    std::shared_ptr<Impl> d;
};

} // namespace fakecloud
