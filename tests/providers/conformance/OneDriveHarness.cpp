// The conformance suite over OneDrive: items are named by id, listings come in pages,
// downloads follow the content call to the pre-authenticated host, uploads go through
// upload sessions of 10 MiB fragments.
#include "ConformanceSuite.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "providers/onedrive/OneDrive.h"
#include "emulator/OneDriveService.h"

namespace {

class OneDriveHarness : public conformance::ProviderHarness {
public:
    QString serviceWord() const override { return QStringLiteral("onedrive"); }

    conformance::Quirks quirks() const override
    {
        using fakecloud::OneDriveService;
        conformance::Quirks q;
        q.folderClash = conformance::Quirks::FolderClash::Renamed;
        q.renamedFolder = "New (1)";
        q.listingPageSize = 500;
        q.refusedFolderName = "Notes: 2024";
        q.listingRoutes = OneDriveService::graphPath("me/drive/(root|items/[^/]+)/children");
        q.downloadRoutes = std::string(OneDriveService::kDownloadPrefix) + "/.*";
        q.uploadChunkSize = OneDrive::kChunkSize;
        q.uploadRoutes = std::string(OneDriveService::kUploadPrefix) + "/.*|" +
                         OneDriveService::graphPath("me/drive/(root|items/[^/]+):/.*");
        // The emulated thumbnail host answers a picture of one colour, whatever the file.
        q.thumbnailShowsThePicture = false;
        // Graph accepts a copy (202) and tells its end only at the monitor, polled later.
        q.copyEndsInBackground = true;
        q.uploadTokenRoads = {
            {"session open", "POST", OneDriveService::graphPath("me/drive/(root|items/[^/]+):/[^/]+:/createUploadSession"), 1000},
            {"empty file", "PUT", OneDriveService::graphPath("me/drive/(root|items/[^/]+):/[^/]+:/content"), 0}};
        return q;
    }

    std::shared_ptr<fakecloud::ProviderEmulator> install(fakecloud::FakeCloud& cloud) override
    {
        // Copy monitors are asked often, so their reports come within the case's waits.
        OneDrive::setCopyMonitorTiming(std::chrono::milliseconds(50), std::chrono::seconds(10));
        m_service = fakecloud::OneDriveService::install(cloud);
        return m_service;
    }

    std::optional<conformance::Item> find(const std::string& path) const override
    {
        const auto entry = m_service->entryAt(path);
        if (!entry)
            return std::nullopt;
        return conformance::Item{entry->id, entry->path, entry->isFolder};
    }
    std::optional<std::string> content(const std::string& path) const override { return m_service->fileContent(path); }
    std::vector<std::string> childNames(const std::string& folderPath) const override
    {
        std::vector<std::string> names;
        for (const auto& entry : m_service->children(folderPath))
            names.push_back(entry.name);
        return names;
    }

    // The account's space is all used: uploads and copies are refused as Graph refuses them.
    void setStorageFull(bool full) override
    {
        if (full)
            m_service->setQuota(1024, 1024);
        else
            m_service->setQuota(5368709120, 0);
    }

    QString reference(const conformance::Item& item) const override { return QString::fromStdString(item.id); }
    QString folderReference(const conformance::Item& folder) const override
    {
        return QString::fromStdString(folder.id);
    }

    ~OneDriveHarness() override
    {
        OneDrive::setCopyMonitorTiming(std::chrono::seconds(1), std::chrono::minutes(10));
    }

private:
    std::shared_ptr<fakecloud::OneDriveService> m_service;
};

} // namespace

NUBELINK_CONFORMANCE_PROVIDER(OneDrive, OneDriveHarness);
