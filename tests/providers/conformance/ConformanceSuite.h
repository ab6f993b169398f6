#pragma once
// The provider conformance suite's fixture: a drive and its manager made from the
// provider's table row, linked through the emulated account server, talking to the
// provider's emulator adapter; a screen that records what the manager reports; a
// fresh local folder for transfers. Batches pass without the real one-second pause,
// but every pause asked for is kept.

#include "ProviderHarness.h"
#include "support/TestWait.h"

#include "../common/ProviderTestSupport.h"
#include "support/TestBytes.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "core/ProviderDescriptor.h"
#include "hub/CLXBaseManager.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// What a screen hears from the manager.
class ConformanceScreen : public CLXDriveDelegate {
public:
    struct Report {
        bool complete = false;
        QVariantList list;
        DriveEvent event{};
    };
    std::vector<Report> reports;
    std::vector<QVariantMap> itemSuccesses;
    std::vector<QVariantMap> itemFailures;
    std::vector<bool> itemFlags;

    void loadDriveComplete(const QVariantList& list, DriveEvent event) override { reports.push_back({true, list, event}); }
    void loadDriveDataFail(const QVariantList& list, DriveEvent event) override { reports.push_back({false, list, event}); }
    void driveBatchRequestWithSuccess(const QVariantMap& report, bool isComplete) override
    {
        itemSuccesses.push_back(report);
        itemFlags.push_back(isComplete);
    }
    void driveBatchRequestWithFail(const QVariantMap& report, bool isComplete) override
    {
        itemFailures.push_back(report);
        itemFlags.push_back(isComplete);
    }
    size_t reportsOf(DriveEvent event) const
    {
        size_t n = 0;
        for (const auto& report : reports)
            n += report.event == event ? 1 : 0;
        return n;
    }
    void clear() { *this = ConformanceScreen(); }
};

// What the search manager hears from the manager.
class ConformanceSearch : public CLXBaseManagerSearchDelegate {
public:
    std::vector<CLXDriveModelList> pages;
    std::vector<QVariant> tokens;
    int failures = 0;

    void loadDriveComplete(const CLXDriveModelList& rows, const QVariant& token,
                           const std::shared_ptr<CLXBaseManager>&) override
    {
        pages.push_back(rows);
        tokens.push_back(token);
    }
    void loadDriveDataFail() override { ++failures; }
    size_t answers() const { return pages.size() + size_t(failures); }
};

class ProviderConformance : public ProviderTestEnvironment,
                            public ::testing::WithParamInterface<conformance::HarnessMaker> {
protected:
    using Item = conformance::Item;

    void SetUp() override;
    void TearDown() override;

    // ---- Seeding (through the adapter; missing parent folders are made)
    Item seedFolder(const std::string& path);
    Item seedFile(const std::string& path, const std::string& bytes);
    // The item now at the path; fails the test when there is none.
    Item itemAt(const std::string& path) const;
    bool exists(const std::string& path) const { return harness->find(path).has_value(); }

    // ---- Through the manager, as a screen asks
    // The rows of one listing report (empty when the report is a failure).
    CLXDriveModelList listFolder(const QString& folderReference);
    static CLXDriveModelPtr rowNamed(const CLXDriveModelList& rows, const QString& name);
    // Waits for the next report of the event and hands it over.
    std::optional<ConformanceScreen::Report> waitForReport(DriveEvent event, size_t count = 1);

    // ---- Transfers
    std::shared_ptr<CLXDriveModel> localItem(const QString& localPath, const QString& parent) const;
    static bool waitForFinalState(const std::shared_ptr<DownLoadAndUploadItem>& item, int ms = testWaitBoundMs());

    // ---- A renewal while a request is held at the service
    // Once `gate` holds one request, the account call renews the token (made due), then
    // the gate opens: the request goes on with the token the service no longer takes.
    struct HeldRenewal {
        std::string sent;     // the token the held request carries
        std::string renewed;  // the drive's token after the renewal
    };
    void renewWhileHeld(const std::shared_ptr<fakecloud::FaultGate>& gate, HeldRenewal& out);

    // ---- Observations
    // Requests whose path matches the pattern.
    size_t requestCount(const std::string& pathPattern) const { return cloud.requestsTo(pathPattern).size(); }
    // Requests that reached the provider (not the account server or the analytics collector).
    std::vector<fakecloud::RecordedRequest> providerRequests() const;
    std::vector<std::chrono::milliseconds> pausesAsked() const;
    bool waitForOperateHits(size_t count) const;

    // ---- Bytes (randomBytes comes from support/TestBytes.h)
    // A real picture of that size (JPEG or PNG by the name's extension).
    static std::string pictureBytes(int width, int height, const char* format);
    static QByteArray readFile(const QString& path);
    static void writeFile(const QString& path, const std::string& bytes);
    static QByteArray bytesOf(const std::string& text) { return QByteArray(text.data(), qsizetype(text.size())); }

    std::unique_ptr<conformance::ProviderHarness> harness;
    conformance::Quirks quirks;
    const ProviderDescriptor* row = nullptr;
    std::shared_ptr<fakecloud::ProviderEmulator> emulator;
    std::shared_ptr<BaseDrive> drive;
    std::shared_ptr<CLXBaseManager> manager;
    std::shared_ptr<ConformanceScreen> screen = std::make_shared<ConformanceScreen>();
    std::string driveID;
    const std::string initialToken = "pt-conformance";

    QTemporaryDir temp;
    QString downloadDir;
    QString localDir;

private:
    struct Pauses {
        mutable std::mutex mutex;
        std::vector<std::chrono::milliseconds> asked;
    };
    std::shared_ptr<Pauses> m_pauses = std::make_shared<Pauses>();
};

// The suite, run over one provider's harness.
#define NUBELINK_CONFORMANCE_PROVIDER(Name, HarnessClass)                                                      \
    INSTANTIATE_TEST_SUITE_P(                                                                                  \
        Name, ProviderConformance,                                                                             \
        ::testing::Values(::conformance::HarnessMaker{#Name, [] { return std::make_unique<HarnessClass>(); }}), \
        [](const ::testing::TestParamInfo<::conformance::HarnessMaker>& info) { return info.param.name; })
