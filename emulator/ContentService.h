#pragma once
// What the account server keeps for a user besides the linked drives, emulated on a
// fakecloud::FakeCloud under the account prefix ("/account/api"): history,
// favourites, share links (with the e-mail share) and starred shares. The file-change
// reports ("synchronize", "check") are the AccountServer's, shown here as well.
//
// Lists page under "data" ("limit", "page"; a page below 1 is page 1). A removal
// answers {"id": the removed entry's id}. Users and tokens are the AccountServer's:
// a request whose bearer token the AccountServer does not know is answered 401.
//
// Ids in paths are read from the raw request target one segment at a time, so an id
// holding "/", "?" or "%" is found when the client encoded it as one segment.

#include "emulator/FakeCloud.h"
#include "emulator/AccountServer.h"
#include "emulator/ProviderEmulator.h"

#include <QJsonObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fakecloud {

class ContentService {
public:
    // "history", "favorite", "share_file" (share links), "share_favorite" (starred shares).
    static constexpr const char* kHistory = "history";
    static constexpr const char* kFavorite = "favorite";
    static constexpr const char* kShare = "share_file";
    static constexpr const char* kStarredShare = "share_favorite";
    static constexpr size_t kMaxEmailRecipients = 10;

    using FileChangeReport = AccountServer::FileChangeReport;
    struct EmailShare {
        std::string shareId;
        std::vector<std::string> recipients;
    };

    ContentService(FakeCloud& cloud, AccountServer& account);
    // How the server reads an item of a linked drive (by the drive's service word and the
    // record's id or path); without one a record names the item by the last piece of it.
    using ItemLookup = std::function<std::optional<ProviderEmulator::ItemFacts>(const std::string& service,
                                                                                const std::string& idOrPath)>;
    void setItemLookup(ItemLookup lookup);
    ~ContentService();
    ContentService(const ContentService&) = delete;
    ContentService& operator=(const ContentService&) = delete;

    // ---- Seeding and inspection
    // Appends an entry as the list returns it; an entry without "id" gets a new number.
    // Returns the entry's id as text.
    std::string addEntry(const std::string& email, const std::string& kind, QJsonObject entry);
    // A record as a POST would make it (drive "service" from the user's linked drive).
    QJsonObject makeRecord(const std::string& email, const std::string& driveId, const std::string& pathId,
                           bool isFolder) const;
    std::vector<QJsonObject> entries(const std::string& email, const std::string& kind) const;
    // Empties one of the user's lists (a test's own entries instead of the demonstration's).
    void clearEntries(const std::string& email, const std::string& kind);
    std::vector<FileChangeReport> fileChangeReports() const;
    std::vector<EmailShare> emailShares() const;
    // Raw request targets (path only, as sent) of the requests the service answered.
    std::vector<std::string> rawPaths() const;

private:
    struct Impl;
    std::shared_ptr<Impl> d;
};

} // namespace fakecloud
