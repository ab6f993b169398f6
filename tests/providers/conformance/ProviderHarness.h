#pragma once
// What the conformance suite needs of one provider: its emulator adapter, how to
// seed and inspect the adapter's files, how its drive names an item, and the few
// ways in which the service itself behaves differently from the others.
//
// The suite makes the drive and the manager from the provider's table row, links the
// drive through the emulated account server and runs every case against both. A
// new provider adds one harness (a subclass of ProviderHarness) in its own file of
// this folder, with the one line that runs the suite over it
// (ConformanceSuite.h):
//
//     NUBELINK_CONFORMANCE_PROVIDER(Dropbox, DropboxHarness);

#include "emulator/FakeCloud.h"
#include "emulator/ProviderEmulator.h"

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

class CLXDriveModel;

namespace conformance {

// An item of the emulated drive, as the harness found or seeded it.
struct Item {
    std::string id;    // the service's id
    std::string path;  // "/A/b.txt" below the root
    bool isFolder = false;

    std::string name() const { return path.substr(path.rfind('/') + 1); }
};

// Where a service behaves differently and the suite expects it to.
struct Quirks {
    // What a second new folder of a taken name becomes.
    enum class FolderClash {
        Renamed,     // a numbered name (renamedFolder)
        Duplicated,  // a second folder of the same name
        Refused,     // the creation fails
    };
    FolderClash folderClash = FolderClash::Refused;
    std::string renamedFolder;  // with Renamed: what a second "New" is called

    // Entries of one listing page the drive asks for; 0 when a folder comes in one reply.
    int listingPageSize = 500;
    // The provider's listing requests (a regular expression over the path).
    std::string listingRoutes;

    // The provider's download requests, those that carry the file's bytes (a regular
    // expression over the path).
    std::string downloadRoutes;

    // Uploads of more than this many bytes go in pieces of it; 0: always one request.
    int64_t uploadChunkSize = 0;
    // The provider's upload requests (a regular expression over the path).
    std::string uploadRoutes;

    // A folder name the service refuses to create (empty: it takes any name a local
    // folder can have, and the test refuses the creation call, createFolderRoute, instead).
    std::string refusedFolderName;
    std::string createFolderMethod = "POST";
    std::string createFolderRoute;

    // A token the provider refuses posts "Refresh Token Invalid" from a multi-item operation.
    bool refusedTokenNotice = true;

    // A copy is accepted at once and ends in the background: its caller hears it was
    // accepted, and a refusal comes only as the item's failure report.
    bool copyEndsInBackground = false;

    // The thumbnail host draws the picture itself, scaled (not a placeholder of one colour).
    bool thumbnailShowsThePicture = true;

    // Where a transfer carries the token, and how the service refuses one that has
    // expired: each road is answered once with `expiredToken`, and the drive renews the
    // token once and goes on. None: the provider is not run through these roads.
    struct TokenRoad {
        std::string name;
        std::string method;
        std::string route;  // a regular expression over the path
        bool upload = false;
    };
    std::vector<TokenRoad> tokenRoads;
    std::string expiredTokenBody;  // the 401 reply's body (JSON)

    // Each upload request that carries the token, and the size of a file whose upload
    // sends it (the first such request is the one held).
    struct UploadTokenRoad {
        std::string name;
        std::string method;
        std::string route;  // a regular expression over the path
        int64_t size = 0;
        int skip = 0;  // requests of the route let through before the held one
        // A request answered 404 once first, which sends the upload back to the route.
        std::string goneMethod = {};
        std::string goneRoute = {};
    };
    std::vector<UploadTokenRoad> uploadTokenRoads;
};

class ProviderHarness {
public:
    virtual ~ProviderHarness() = default;

    // The provider table's service word ("dropbox").
    virtual QString serviceWord() const = 0;
    virtual Quirks quirks() const = 0;

    // Installs the provider's routes on the emulator; the suite then sets its token validator.
    virtual std::shared_ptr<fakecloud::ProviderEmulator> install(fakecloud::FakeCloud& cloud) = 0;

    // ---- The adapter's files
    virtual std::optional<Item> find(const std::string& path) const = 0;
    virtual std::optional<std::string> content(const std::string& path) const = 0;
    // Names of the direct children ("/" for the root).
    virtual std::vector<std::string> childNames(const std::string& folderPath) const = 0;

    // ---- Faults
    // The account has no room left: uploads and copies are refused as the service refuses them.
    virtual void setStorageFull(bool full) = 0;

    // ---- How the drive names items
    // The root is "0" on every drive.
    static QString root() { return QStringLiteral("0"); }
    // The reference of an item in the operations' item lists ("itemIDOrPath", "fromItemIDOrPath").
    virtual QString reference(const Item& item) const = 0;
    // The reference of a folder as a target (new folder parent, copy and move target, upload parent).
    virtual QString folderReference(const Item& folder) const = 0;
    // What the manager's rows carry as itemIDOrPath.
    virtual QString rowID(const Item& item) const { return QString::fromStdString(item.id); }
    // Checks what else the provider's manager puts into a row of the item (the suite
    // calls it for every row whose item it knows).
    virtual void expectRowOf(const CLXDriveModel& row, const Item& item) const {}
    // One item as the file browser hands it to a delete, copy, move or rename: every key
    // some provider reads.
    virtual QVariantMap operationItem(const Item& item) const
    {
        const QString ref = reference(item);
        const QString name = QString::fromStdString(item.name());
        QVariantMap map{{QStringLiteral("itemIDOrPath"), ref},  {QStringLiteral("fromItemIDOrPath"), ref},
                        {QStringLiteral("itemID"), QString::fromStdString(item.id)},
                        {QStringLiteral("isFolder"), item.isFolder}, {QStringLiteral("fromName"), name},
                        {QStringLiteral("fromFolderName"), name}};
        const std::string parentPath = item.path.substr(0, item.path.rfind('/'));
        if (parentPath.empty())
            map.insert(QStringLiteral("fromItemParentID"), root());
        else if (const auto parent = find(parentPath))
            map.insert(QStringLiteral("fromItemParentID"), folderReference(*parent));
        return map;
    }
};

// The suite's parameter: a name for the test names and a maker.
struct HarnessMaker {
    std::string name;
    std::function<std::unique_ptr<ProviderHarness>()> make;
};
inline void PrintTo(const HarnessMaker& maker, std::ostream* os)
{
    *os << maker.name;
}

} // namespace conformance

