#pragma once
// An emulator with the account server and a signed-in user, for provider drives:
// linked drives whose tokens the account server renews, recorders for drive
// callbacks, per-item reports and notices, and the usage hits the collector got.

#include "CloudAPI/BaseDrive.h"
#include "CloudAPI/BaseDriveAPI.h"
#include "CloudAPI/DriveResponseClassifier.h"
#include "core/Endpoints.h"
#include "core/UsageTracker.h"
#include "emulator/FakeCloud.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "emulator/AccountServer.h"
#include "hub/CLXDriveDelegate.h"
#include "support/TestWait.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

// Each callback of a drive operation, in arrival order.
struct CallbackRecorder {
    struct Call {
        bool success = false;
        std::shared_ptr<DriveAPIResponse> response;
        bool onMainThread = false;
    };
    std::shared_ptr<std::vector<Call>> calls = std::make_shared<std::vector<Call>>();

    DriveAPICallback success() const
    {
        auto list = calls;
        return [list](const std::shared_ptr<DriveAPIResponse>& r) {
            list->push_back({true, r, QThread::currentThread() == QCoreApplication::instance()->thread()});
        };
    }
    DriveAPICallback fail() const
    {
        auto list = calls;
        return [list](const std::shared_ptr<DriveAPIResponse>& r) {
            list->push_back({false, r, QThread::currentThread() == QCoreApplication::instance()->thread()});
        };
    }
    size_t count() const { return calls->size(); }
    int successes() const
    {
        int n = 0;
        for (const auto& c : *calls)
            n += c.success ? 1 : 0;
        return n;
    }
    int failures() const { return int(calls->size()) - successes(); }
    const Call& last() const { return calls->back(); }
    bool waitFor(size_t n, int ms = testWaitBoundMs()) const
    {
        return QTest::qWaitFor([&] { return calls->size() >= n; }, ms);
    }
};

// The shared retry back-off, shortened for one test and restored after it.
class ScopedRetryBackoff {
public:
    ScopedRetryBackoff(std::chrono::milliseconds first, std::chrono::milliseconds longest, int retries)
        : m_usual(BaseDriveAPI::retryBackoff())
    {
        BaseDriveAPI::setRetryBackoff({first, longest, retries});
    }
    ~ScopedRetryBackoff() { BaseDriveAPI::setRetryBackoff(m_usual); }
    ScopedRetryBackoff(const ScopedRetryBackoff&) = delete;
    ScopedRetryBackoff& operator=(const ScopedRetryBackoff&) = delete;

private:
    BaseDriveAPI::RetryBackoff m_usual;
};

// The per-item reports of multi-item operations.
class ReportRecorder : public BaseDriveDelegate {
public:
    std::vector<QVariantMap> successes;
    std::vector<QVariantMap> failures;
    std::vector<bool> flags;

    void driveBatchAPIRequestWithSuccess(const QVariantMap& report, bool isComplete) override
    {
        successes.push_back(report);
        flags.push_back(isComplete);
    }
    void driveBatchAPIRequestWithFail(const QVariantMap& report, bool isComplete) override
    {
        failures.push_back(report);
        flags.push_back(isComplete);
    }
};

// A screen that records what a manager reports to its delegate.
class ManagerScreen : public CLXDriveDelegate {
public:
    struct Report {
        bool complete = false;
        QVariantList list;
        DriveEvent event{};
    };
    std::vector<Report> reports;

    void loadDriveComplete(const QVariantList& list, DriveEvent event) override { reports.push_back({true, list, event}); }
    void loadDriveDataFail(const QVariantList& list, DriveEvent event) override { reports.push_back({false, list, event}); }
    bool waitFor(size_t n) const
    {
        return waitUntil([&] { return reports.size() >= n; });
    }
};

class ProviderTestEnvironment : public ::testing::Test {
protected:
    // The service's threads may still be answering a request that asks the account
    // server (a token check): they end before the account server goes.
    ~ProviderTestEnvironment() override { cloud.stop(); }

    void SetUp() override
    {
        ASSERT_TRUE(cloud.start());
        Endpoints::setOverrideBase(QString::fromStdString(cloud.baseUrl()));
        account = std::make_unique<fakecloud::AccountServer>(cloud);
        account->addUser(email, "5baa61e4c9b93f3f0682250b6cf8331b7ee68fd8");
        loginToken = account->issueToken(email);
        UsageTracker::setupWithTrackingID("UA-TEST-1");
        observers.add(DriveNotification::RefreshTokenInvalid,
                      [this](const Notification& n) { tokenNotices.push_back(n.sender); });
    }
    void TearDown() override
    {
        observers.removeAll();
        Clock::setOverride({});
        Endpoints::setOverrideBase({});
    }

    // A linked drive of the user whose provider token expires in `lifetime` (none: null).
    std::string linkDrive(const std::string& service, const std::string& token,
                          std::optional<std::chrono::seconds> lifetime = std::chrono::hours(1))
    {
        fakecloud::AccountServer::LinkedDrive drive;
        drive.service = service;
        drive.name = service + " drive";
        drive.token = token;
        if (lifetime)
            drive.expiresTimestamp = QDateTime::currentSecsSinceEpoch() + lifetime->count();
        return account->addLinkedDrive(email, drive);
    }

    // The drive as the account session sets it up.
    void prepare(BaseDrive& drive, const std::string& driveID, const std::string& token,
                 std::optional<QDateTime> expiry) const
    {
        drive.setUserLoginToken(QString::fromStdString(loginToken));
        drive.setDriveID(QString::fromStdString(driveID));
        drive.setAccessToken(QString::fromStdString(token));
        drive.setExpirationDate(expiry ? *expiry : QDateTime());
    }

    std::vector<fakecloud::RecordedRequest> refreshRequests() const { return cloud.requestsTo(".*/refresh"); }

    // The file-change reports the account server got: {"path_id", "is_folder"} bodies.
    std::vector<QJsonObject> fileChanges() const
    {
        std::vector<QJsonObject> out;
        for (const auto& request : cloud.requestsTo(".*/account/api/synchronize/.*"))
            out.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object());
        return out;
    }
    bool waitForFileChanges(size_t count) const
    {
        return waitUntil([&] { return account->fileChangeReports().size() >= count; });
    }

    // Usage hits of the "Cloud Operate" category.
    std::vector<fakecloud::RecordedRequest> operateHits() const
    {
        std::vector<fakecloud::RecordedRequest> out;
        for (const auto& hit : cloud.requestsTo("/analytics/collect")) {
            if (hit.param("ec") == "Cloud Operate")
                out.push_back(hit);
        }
        return out;
    }

    fakecloud::FakeCloud cloud;
    std::unique_ptr<fakecloud::AccountServer> account;
    std::string email = "owner@example.com";
    std::string loginToken;
    NotificationObservers observers;
    std::vector<const void*> tokenNotices;
};
