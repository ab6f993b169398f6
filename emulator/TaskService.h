#pragma once
// The account server's sync-task endpoints on a fakecloud::FakeCloud, under the
// account-server prefix ("/account/api"). Its
// model is the server's: a schedule (the task the user made; the waiting list shows
// it as a record of its own) and runs of a schedule (running and completed lists;
// each run record carries its schedule under "task").
//
// Routes (bearer token required; an unknown one is answered 401):
//   POST   task                 create a schedule from the body -> the schedule record
//   PATCH  task/<schedule id>   merge the body into the schedule -> the schedule record
//   PATCH  task/<run id>/cancel the run becomes "cancel" -> the run record
//   DELETE task/<schedule id>   -> {"id"}
//   DELETE task/completed       the finished runs go -> {"message"}
//   GET    task/waiting | task/running | task/completed -> {"data": [...]}
// Ids are read from the raw request target, one percent-decoded path segment each,
// so the calls show how the client encoded them. Install after an AccountServer on
// the same emulator to take its task routes over (the latest registration wins).

#include "emulator/FakeCloud.h"
#include "emulator/ServicePrefixes.h"

#include <QJsonObject>

#include <functional>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fakecloud {

class TaskService {
public:
    static constexpr const char* kApiPrefix = prefixes::kAccountApi;

    struct Call {
        std::string method;
        std::string target;         // the raw request target (path and query, as sent)
        std::vector<std::string> segments;  // decoded segments after the prefix
        std::string authorization;
        QJsonObject body;
        std::string rawBody;
    };

    explicit TaskService(FakeCloud& cloud, std::string prefix = kApiPrefix);
    ~TaskService();
    TaskService(const TaskService&) = delete;
    TaskService& operator=(const TaskService&) = delete;

    void acceptToken(const std::string& token);
    void refuseToken(const std::string& token);
    // Accepts, besides the tokens above, every token this says yes to (for example
    // the account server's signed-in users).
    void setTokenValidator(std::function<bool(const std::string& token)> validator);
    // Told of each schedule a client creates (on a server thread, with the service
    // locked: hand the work to another thread, call nothing of the service here).
    void setScheduleCreatedHandler(std::function<void(const QJsonObject& schedule)> handler);
    // The service word shown under "source_drive" / "target_drive" for a drive id.
    void setDriveService(const std::string& driveID, const std::string& service);

    // ---- Tasks made by the test
    // A schedule as if created with these settings; its id.
    std::string addSchedule(const QJsonObject& settings);
    // A running run of the schedule; its id.
    std::string startRun(const std::string& scheduleID);
    // Merges the fields ("status", "size", "count", "files_count", "files", "code", ...)
    // into the run. "code_text" may be given in several languages ({"en": ..., "de": ...}):
    // the server words it in the language the request accepts (Accept-Language), else
    // in English.
    void updateRun(const std::string& runID, const QJsonObject& fields);
    std::optional<QJsonObject> schedule(const std::string& id) const;
    std::optional<QJsonObject> run(const std::string& id) const;
    size_t scheduleCount() const;

    // ---- What arrived
    std::vector<Call> calls() const;
    std::vector<Call> callsWith(const std::string& method) const;
    void clearCalls();

private:
    struct State;
    std::shared_ptr<State> d;
};

} // namespace fakecloud
