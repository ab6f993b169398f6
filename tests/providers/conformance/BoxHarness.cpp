// The conformance suite over Box: items are named by id, listings and searches come in
// offset pages, a taken folder name is refused, downloads follow the content call to the
// download host, files up to the simple-upload limit go as one multipart form.
#include "ConformanceSuite.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "emulator/BoxService.h"

namespace {

class BoxHarness : public conformance::ProviderHarness {
public:
    QString serviceWord() const override { return QStringLiteral("box"); }

    conformance::Quirks quirks() const override
    {
        using fakecloud::BoxService;
        conformance::Quirks q;
        q.folderClash = conformance::Quirks::FolderClash::Refused;
        q.listingPageSize = 500;
        q.refusedFolderName = "Notes 2024 ";
        q.listingRoutes = BoxService::apiPath("folders/[^/]+/items");
        q.downloadRoutes = std::string(BoxService::kDownloadPrefix) + "/.*";
        // The suite's files stay under the simple-upload limit: one request each (the
        // chunked sessions have their own tests).
        q.uploadChunkSize = 0;
        q.uploadRoutes = BoxService::uploadPath("files/.*");
        q.uploadTokenRoads = {{"whole file", "POST", BoxService::uploadPath("files/content"), 1000}};
        // Box answers a token it no longer takes with 401 and an empty body.
        q.tokenRoads = {{"whole file upload", "POST", BoxService::uploadPath("files/content"), true}};
        return q;
    }

    std::shared_ptr<fakecloud::ProviderEmulator> install(fakecloud::FakeCloud& cloud) override
    {
        m_service = fakecloud::BoxService::install(cloud);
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

    void setStorageFull(bool full) override
    {
        if (full)
            m_service->setQuota(1024, 1024);
        else
            m_service->setQuota(10737418240, 0);
    }

    QString reference(const conformance::Item& item) const override { return QString::fromStdString(item.id); }
    QString folderReference(const conformance::Item& folder) const override
    {
        return QString::fromStdString(folder.id);
    }

    void expectRowOf(const CLXDriveModel& row, const conformance::Item& item) const override
    {
        // Folders carry the word "Folder" as their kind.
        if (item.isFolder)
            EXPECT_EQ(row.extension(), "Folder");
    }

private:
    std::shared_ptr<fakecloud::BoxService> m_service;
};

} // namespace

NUBELINK_CONFORMANCE_PROVIDER(Box, BoxHarness);
