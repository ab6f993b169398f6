// The conformance suite over pCloud: items are named by numeric id, a folder comes in
// one reply, a taken folder name is refused (2004), downloads and thumbnails come from
// the content host over https (the secure door, trusted for the test), uploads go in
// one multipart request.
#include "ConformanceSuite.h"

#include "emulator/PCloudService.h"

#include <QSslCertificate>
#include <QSslConfiguration>

namespace {

class PCloudHarness : public conformance::ProviderHarness {
public:
    QString serviceWord() const override { return QStringLiteral("pcloud"); }

    conformance::Quirks quirks() const override
    {
        using fakecloud::PCloudService;
        conformance::Quirks q;
        q.folderClash = conformance::Quirks::FolderClash::Refused;
        q.listingPageSize = 0;
        q.refusedFolderName = "Notes\\2024";
        q.listingRoutes = PCloudService::apiPath("listfolder");
        q.downloadRoutes = std::string(PCloudService::kContentPrefix) + "/.*";
        q.uploadChunkSize = 0;
        q.uploadRoutes = PCloudService::apiPath("uploadfile");
        q.uploadTokenRoads = {{"uploadfile", "POST", PCloudService::apiPath("uploadfile"), 1000}};
        return q;
    }

    std::shared_ptr<fakecloud::ProviderEmulator> install(fakecloud::FakeCloud& cloud) override
    {
        m_service = fakecloud::PCloudService::install(cloud);
        // The content host's certificate is trusted as a real host's would be.
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.addCaCertificates(QSslCertificate::fromData(QByteArray::fromStdString(cloud.secureCertificatePem())));
        QSslConfiguration::setDefaultConfiguration(config);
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

private:
    std::shared_ptr<fakecloud::PCloudService> m_service;
};

} // namespace

NUBELINK_CONFORMANCE_PROVIDER(PCloud, PCloudHarness);
