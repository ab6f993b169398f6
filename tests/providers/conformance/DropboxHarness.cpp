// The conformance suite over Dropbox: items are named by id as the rows name them, a taken folder name
// is numbered, listings come 500 to a page, downloads are one call of the content
// host, uploads go in sessions of 10 MiB chunks.
#include "ConformanceSuite.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "providers/dropbox/Dropbox.h"
#include "emulator/DropboxService.h"

namespace {

class DropboxHarness : public conformance::ProviderHarness {
public:
    QString serviceWord() const override { return QStringLiteral("dropbox"); }

    conformance::Quirks quirks() const override
    {
        using fakecloud::DropboxService;
        conformance::Quirks q;
        q.folderClash = conformance::Quirks::FolderClash::Renamed;
        q.renamedFolder = "New (1)";
        q.listingPageSize = 500;
        q.refusedFolderName = "Notes 2024 ";
        q.listingRoutes = DropboxService::apiPath("2/files/list_folder(/continue)?");
        q.downloadRoutes = DropboxService::contentPath("2/files/download");
        q.uploadChunkSize = Dropbox::kChunkSize;
        q.uploadRoutes = DropboxService::contentPath("2/files/upload_session/.*");
        q.tokenRoads = {{"download", "POST", DropboxService::contentPath("2/files/download"), false},
                        {"upload session start", "POST", DropboxService::contentPath("2/files/upload_session/start"), true},
                        {"upload chunk", "POST", DropboxService::contentPath("2/files/upload_session/finish"), true}};
        q.expiredTokenBody = R"({"error_summary": "expired_access_token/..", "error": {".tag": "expired_access_token"}})";
        q.uploadTokenRoads = {
            {"session start", "POST", DropboxService::contentPath("2/files/upload_session/start"), 1000},
            {"append", "POST", DropboxService::contentPath("2/files/upload_session/append_v2"), Dropbox::kChunkSize + 1000},
            {"finish", "POST", DropboxService::contentPath("2/files/upload_session/finish"), 1000}};
        return q;
    }

    std::shared_ptr<fakecloud::ProviderEmulator> install(fakecloud::FakeCloud& cloud) override
    {
        m_cloud = &cloud;
        m_service = fakecloud::DropboxService::install(cloud);
        return m_service;
    }

    std::optional<conformance::Item> find(const std::string& path) const override
    {
        const auto entry = m_service->entryAt(path);
        if (!entry)
            return std::nullopt;
        return conformance::Item{entry->id, entry->pathDisplay, entry->isFolder};
    }
    std::optional<std::string> content(const std::string& path) const override { return m_service->fileContent(path); }
    std::vector<std::string> childNames(const std::string& folderPath) const override
    {
        std::vector<std::string> names;
        for (const auto& entry : m_service->children(folderPath))
            names.push_back(entry.name);
        return names;
    }

    void setStorageFull(bool full) override
    {
        // Copies are refused by the account's switch, an upload's commit by the fault.
        m_service->setStorageFull(full);
        if (full)
            m_cloud->injectFault("POST", fakecloud::DropboxService::contentPath("2/files/upload_session/finish"),
                                 fakecloud::DropboxService::storageFullFault(1000));
        else
            m_cloud->clearFaults();
    }

    // As the manager's rows name items: by id ("id:..."); the drive finds their paths.
    QString reference(const conformance::Item& item) const override { return QString::fromStdString(item.id); }
    // Rows know the item's path as well as its id.
    void expectRowOf(const CLXDriveModel& row, const conformance::Item& item) const override
    {
        EXPECT_EQ(row.filePath().toStdString(), item.path);
    }
    QString folderReference(const conformance::Item& folder) const override
    {
        return QString::fromStdString(folder.id);
    }

private:
    fakecloud::FakeCloud* m_cloud = nullptr;
    std::shared_ptr<fakecloud::DropboxService> m_service;
};

} // namespace

NUBELINK_CONFORMANCE_PROVIDER(Dropbox, DropboxHarness);
