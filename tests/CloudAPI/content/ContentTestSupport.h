#pragma once
// The account server's content endpoints on the emulator, a signed-in user with two
// linked drives, and recorders for the clients' callbacks and broadcasts.

#include "CloudAPI/DriveResponseClassifier.h"
#include "core/Endpoints.h"
#include "core/UsageTracker.h"
#include "emulator/FakeCloud.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "emulator/AccountServer.h"
#include "emulator/ContentService.h"
#include "support/TestWait.h"

#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

// Every outcome a client reported, in order.
struct CallbackLog {
    struct Entry {
        bool success = false;
        std::shared_ptr<DriveAPIResponse> response;
    };
    std::vector<Entry> entries;
    std::atomic<size_t> reported{0};  // readable from any thread

    DriveAPICallback success()
    {
        return [this](const std::shared_ptr<DriveAPIResponse>& response) {
            entries.push_back({true, response});
            ++reported;
        };
    }
    DriveAPICallback fail()
    {
        return [this](const std::shared_ptr<DriveAPIResponse>& response) {
            entries.push_back({false, response});
            ++reported;
        };
    }
    int count(bool success) const
    {
        int n = 0;
        for (const auto& entry : entries)
            n += entry.success == success ? 1 : 0;
        return n;
    }
    size_t size() const { return entries.size(); }
};

// Broadcasts of the given names, in order.
class NotificationLog {
public:
    explicit NotificationLog(const QStringList& names)
    {
        for (const QString& name : names)
            m_observers.add(name, [this](const Notification& n) { notes.push_back(n); });
    }
    std::vector<Notification> named(const QString& name) const
    {
        std::vector<Notification> out;
        for (const auto& n : notes) {
            if (n.name == name)
                out.push_back(n);
        }
        return out;
    }
    std::vector<Notification> notes;

private:
    NotificationObservers m_observers;
};

class ContentTest : public ::testing::Test {
protected:
    static constexpr const char* kEmail = "ann@example.com";
    static constexpr const char* kApi = "/account/api";

    void SetUp() override
    {
        ASSERT_TRUE(cloud.start());
        Endpoints::setOverrideBase(QString::fromStdString(cloud.baseUrl()));
        server = std::make_unique<fakecloud::AccountServer>(cloud);
        content = std::make_unique<fakecloud::ContentService>(cloud, *server);
        server->addUser(kEmail, "secret-pw");
        fakecloud::AccountServer::LinkedDrive dropbox;
        dropbox.id = "drive-dbx";
        dropbox.service = "dropbox";
        dropbox.name = "My Dropbox";
        server->addLinkedDrive(kEmail, dropbox);
        fakecloud::AccountServer::LinkedDrive google;
        google.id = "drive-ggl";
        google.service = "google";
        google.name = "My Google";
        server->addLinkedDrive(kEmail, google);
        token = QString::fromStdString(server->issueToken(kEmail));
        UserDefaults::standard().setObject("cid", "0A:1B:2C:3D:4E:5F");
        UsageTracker::setupWithTrackingID("UA-TEST-1");
    }

    void TearDown() override
    {
        // A client pauses after its last item too: that pause reads the test's log and
        // the emulator, so both stay until every pause entered has returned.
        for (const auto& pause : pauses)
            EXPECT_TRUE(waitUntil([&] { return pause->returned.load() == pause->entered.load(); }));
        content.reset();
        server.reset();
        cloud.stop();
        Endpoints::setOverrideBase({});
    }

    template <class Client>
    std::shared_ptr<Client> makeClient()
    {
        auto client = std::make_shared<Client>();
        client->setUserLoginToken(token);
        return client;
    }

    template <typename Condition>
    static bool waitFor(Condition condition, int ms = testWaitBoundMs())
    {
        return QTest::qWaitFor(condition, ms);
    }

    std::vector<fakecloud::RecordedRequest> account(const std::string& pathPattern) const
    {
        return cloud.requestsTo(std::string(kApi) + pathPattern);
    }

    static QVariantMap bodyOf(const fakecloud::RecordedRequest& request)
    {
        return QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).toVariant().toMap();
    }

    // A history or favourite entry on the server for an item of the Dropbox drive.
    std::string seed(const char* kind, const std::string& pathId, QJsonObject extra = {})
    {
        QJsonObject record = content->makeRecord(kEmail, "drive-dbx", pathId, false);
        for (auto it = extra.begin(); it != extra.end(); ++it)
            record.insert(it.key(), it.value());
        return content->addEntry(kEmail, kind, record);
    }

    // Event hits the analytics collector received.
    std::vector<fakecloud::RecordedRequest> hits() const { return cloud.requestsTo("/analytics/collect"); }

    // A pause that, instead of sleeping, waits until the operation queued before it has
    // sent its request to `pathPattern` (and, given a log, until that request has been
    // reported): every item then travels in its own batch, in order.
    struct ArrivalPause {
        fakecloud::FakeCloud* cloud = nullptr;
        const CallbackLog* log = nullptr;
        std::string pattern;
        std::mutex mutex;
        std::vector<std::chrono::milliseconds> pauses;
        size_t arrived = 0;
        std::atomic<size_t> entered{0};
        std::atomic<size_t> returned{0};

        void operator()(std::chrono::milliseconds duration)
        {
            ++entered;
            std::lock_guard lock(mutex);
            pauses.push_back(duration);
            ++arrived;
            cloud->waitForRequests(pattern, arrived, 30s);
            const auto deadline = std::chrono::steady_clock::now() + 30s;
            while (log && log->reported.load() < arrived && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(2ms);
            ++returned;
        }
    };
    std::shared_ptr<ArrivalPause> arrivalPause(const std::string& pathPattern, const CallbackLog* log = nullptr)
    {
        auto pause = std::make_shared<ArrivalPause>();
        pause->cloud = &cloud;
        pause->log = log;
        pause->pattern = std::string(kApi) + pathPattern;
        pauses.push_back(pause);
        return pause;
    }

    fakecloud::FakeCloud cloud;
    std::vector<std::shared_ptr<ArrivalPause>> pauses;
    std::unique_ptr<fakecloud::AccountServer> server;
    std::unique_ptr<fakecloud::ContentService> content;
    QString token;
};

inline fakecloud::Fault statusFault(int status, const std::string& body)
{
    fakecloud::Fault fault;
    fault.status = status;
    fault.body = body;
    return fault;
}
