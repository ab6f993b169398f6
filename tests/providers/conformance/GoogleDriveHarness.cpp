// The conformance suite over Google Drive: items are named by id, a second folder of a
// taken name stands beside the first, listings come in pages, downloads go to the
// download host, uploads go through resumable sessions of 10 MiB chunks.
#include "ConformanceSuite.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "providers/google/GoogleDrive.h"
#include "emulator/GoogleDriveService.h"

namespace {

class GoogleDriveHarness : public conformance::ProviderHarness {
public:
    QString serviceWord() const override { return QStringLiteral("google"); }

    conformance::Quirks quirks() const override
    {
        using fakecloud::GoogleDriveService;
        conformance::Quirks q;
        q.folderClash = conformance::Quirks::FolderClash::Duplicated;
        q.listingPageSize = 500;
        q.listingRoutes = GoogleDriveService::apiPath("drive/v3/files");
        // Drive takes any name: the test refuses the creation itself.
        q.createFolderRoute = GoogleDriveService::apiPath("drive/v3/files");
        q.downloadRoutes = GoogleDriveService::apiPath("download/drive/v3/files/[^/]+");
        q.uploadChunkSize = GoogleDrive::kChunkSize;
        q.uploadRoutes = GoogleDriveService::apiPath("upload/drive/v3/files");
        // The emulated thumbnail host answers a square of one colour, whatever the picture.
        q.thumbnailShowsThePicture = false;
        // Chunks go to the session address with no token: the session start carries it.
        q.tokenRoads = {{"download", "GET", GoogleDriveService::apiPath("download/drive/v3/files/[^/]+"), false},
                        {"upload session start", "POST", GoogleDriveService::apiPath("upload/drive/v3/files"), true}};
        q.expiredTokenBody = R"({"error": {"code": 401, "message": "Invalid Credentials", "errors": [{"domain": )"
                             R"("global", "reason": "authError", "message": "Invalid Credentials", "locationType": )"
                             R"("header", "location": "Authorization"}]}})";
        q.uploadTokenRoads = {{"session open", "POST", GoogleDriveService::apiPath("upload/drive/v3/files"), 1000},
                              // A session gone (404) is opened anew.
                              {"session reopened", "POST", GoogleDriveService::apiPath("upload/drive/v3/files"),
                               1000, 1, "PUT", GoogleDriveService::apiPath("upload/drive/v3/files")}};
        return q;
    }

    std::shared_ptr<fakecloud::ProviderEmulator> install(fakecloud::FakeCloud& cloud) override
    {
        m_cloud = &cloud;
        m_service = fakecloud::GoogleDriveService::install(cloud);
        return m_service;
    }

    std::optional<conformance::Item> find(const std::string& path) const override
    {
        const auto entry = m_service->entryAt(path);
        if (!entry)
            return std::nullopt;
        return conformance::Item{entry->id, path, entry->mimeType == fakecloud::GoogleDriveService::kFolderType};
    }
    std::optional<std::string> content(const std::string& path) const override
    {
        const auto entry = m_service->entryAt(path);
        if (!entry)
            return std::nullopt;
        return m_service->fileContent(entry->id);
    }
    std::vector<std::string> childNames(const std::string& folderPath) const override
    {
        std::vector<std::string> names;
        const auto folder = folderPath == "/" ? std::optional<std::string>(m_service->rootId())
                                              : [&]() -> std::optional<std::string> {
            const auto entry = m_service->entryAt(folderPath);
            return entry ? std::optional<std::string>(entry->id) : std::nullopt;
        }();
        if (!folder)
            return names;
        for (const auto& entry : m_service->children(*folder))
            names.push_back(entry.name);
        return names;
    }

    void setStorageFull(bool full) override
    {
        // Session starts are refused by the account's switch, copies by the fault.
        m_service->setStorageFull(full);
        if (full)
            m_cloud->injectFault("POST", fakecloud::GoogleDriveService::apiPath("drive/v3/files/[^/]+/copy"),
                                 fakecloud::GoogleDriveService::errorFault(
                                     403, "storageQuotaExceeded", "The user's Drive storage quota has been exceeded.",
                                     1000));
        else
            m_cloud->clearFaults();
    }

    QString reference(const conformance::Item& item) const override { return QString::fromStdString(item.id); }
    QString folderReference(const conformance::Item& folder) const override
    {
        return QString::fromStdString(folder.id);
    }

private:
    fakecloud::FakeCloud* m_cloud = nullptr;
    std::shared_ptr<fakecloud::GoogleDriveService> m_service;
};

} // namespace

NUBELINK_CONFORMANCE_PROVIDER(GoogleDrive, GoogleDriveHarness);
