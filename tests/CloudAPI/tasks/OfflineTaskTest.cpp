// The task client against the emulated task endpoints: bodies, paths, kinds that
// send nothing, and how replies reach the callbacks.

#include "CloudAPI/DriveResponseClassifier.h"
#include "CloudAPI/account/OfflineTask.h"
#include "core/Endpoints.h"
#include "emulator/FakeCloud.h"
#include "platform/NotificationCenter.h"
#include "emulator/TaskService.h"
#include "support/TestWait.h"

#include <QJsonArray>
#include <QTest>
#include <gtest/gtest.h>

#include <set>

using fakecloud::FakeCloud;
using fakecloud::TaskService;

namespace {

// The token the emulated task service accepts; requests are expected to carry it as "Bearer
// account-token-1".
constexpr const char* kToken = "account-token-1";

// Counts success and failure callbacks and keeps the latest response; the callbacks capture this,
// so each Outcome must outlive its request.
struct Outcome {
    int successes = 0;
    int failures = 0;
    std::shared_ptr<DriveAPIResponse> last;
    DriveAPICallback success()
    {
        return [this](const std::shared_ptr<DriveAPIResponse>& r) {
            ++successes;
            last = r;
        };
    }
    DriveAPICallback fail()
    {
        return [this](const std::shared_ptr<DriveAPIResponse>& r) {
            ++failures;
            last = r;
        };
    }
    bool done() const { return successes + failures > 0; }
};

struct OfflineFixture {
    OfflineFixture()
    {
        EXPECT_TRUE(cloud.start());
        // Sends every client request to the emulator's base URL; the destructor resets the
        // override so it does not outlive the fixture.
        Endpoints::setOverrideBase(QString::fromStdString(cloud.baseUrl()));
        service.acceptToken(kToken);
        client->setUserLoginToken(kToken);
    }
    ~OfflineFixture() { Endpoints::setOverrideBase({}); }

    FakeCloud cloud;
    // Built on cloud, which is declared before it and so already exists.
    TaskService service{cloud};
    std::shared_ptr<OfflineTask> client = std::make_shared<OfflineTask>();
};

// The create record the task service builds: all 14 keys.
QVariantMap createRecord(const QString& syncType, const QString& frequency, bool isCustom)
{
    // The sync type picks the words, e.g. "0" gives one-way, copy, folder and skip; execute_time
    // is filled only when custom or when the frequency is not "once", so "0", "once", not custom
    // gives "".
    const SyncTaskWords words = SyncTaskWords::forSyncType(syncType);
    return QVariantMap{
        {"name", "Nightly"},
        {"source_drive_id", "11"},
        {"target_drive_id", "22"},
        {"source_path", QVariantList{QVariantMap{{"id", "f1"}, {"type", "all"}, {"folder", true}}}},
        {"target_path", ""},
        {"type", words.type},
        {"mode", words.mode},
        {"scope", words.scope},
        {"conflict", words.conflict},
        {"frequency", frequency},
        {"execute_time", isCustom || frequency != "once" ? "2030-01-02 03:04:05" : ""},
        {"isCustom", isCustom},
        {"channel", "fast"},
        {"notice", true},
    };
}

QVariantMap modifyRecord(const QString& taskID, const QString& syncType, const QString& frequency, bool isCustom)
{
    // Removes the four drive and path keys from the 14 and adds taskID, leaving 11 keys.
    QVariantMap record = createRecord(syncType, frequency, isCustom);
    for (const char* key : {"source_drive_id", "target_drive_id", "source_path", "target_path"})
        record.remove(key);
    record.insert("taskID", taskID);
    return record;
}

std::set<QString> keysOf(const QJsonObject& body)
{
    const QStringList keys = body.keys();
    return {keys.begin(), keys.end()};
}

std::set<QString> keySet(std::initializer_list<const char*> keys)
{
    std::set<QString> set;
    for (const char* key : keys)
        set.insert(key);
    return set;
}

} // namespace

TEST(TaskClient, CreateBodiesHaveTheKeysOfEachKindOfTask)
{
    // The eight keys every create body carries, whatever the kind.
    const auto common = {"name", "source_drive_id", "target_drive_id", "source_path", "target_path", "type",
                         "channel", "notice"};
    auto with = [&](std::initializer_list<const char*> more) {
        std::set<QString> keys = keySet(common);
        for (const char* key : more)
            keys.insert(key);
        return keys;
    };
    struct Case {
        QString syncType;
        QString frequency;
        bool isCustom;
        std::set<QString> keys;
        QString mode;
        QString conflict;
    };
    // Sync types 0 to 2 send mode, scope and conflict; frequency and execute_time appear only when
    // custom or not "once". Sync type "9" has empty words, so its body drops those three but still
    // sends frequency and execute_time. isCustom, which every record has, is in no expected set.
    const std::vector<Case> cases{
        {"0", "once", false, with({"mode", "scope", "conflict"}), "copy", "skip"},
        {"0", "once", true, with({"mode", "scope", "conflict", "frequency", "execute_time"}), "copy", "skip"},
        {"1", "day", false, with({"mode", "scope", "conflict", "frequency", "execute_time"}), "copy", "rename"},
        {"2", "week", true, with({"mode", "scope", "conflict", "frequency", "execute_time"}), "backup", "skip"},
        {"2", "once", false, with({"mode", "scope", "conflict"}), "backup", "skip"},
        {"9", "once", false, with({"frequency", "execute_time"}), "", ""},
    };
    OfflineFixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE((c.syncType + " " + c.frequency + (c.isCustom ? " custom" : "")).toStdString());
        // Clearing the calls makes each case see only its own POST.
        f.service.clearCalls();
        Outcome outcome;
        f.client->createOfflineTask({createRecord(c.syncType, c.frequency, c.isCustom)}, outcome.success(),
                                    outcome.fail());
        ASSERT_TRUE(waitUntil([&] { return outcome.done(); }));
        EXPECT_EQ(outcome.successes, 1);
        const auto calls = f.service.callsWith("POST");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].target, "/account/api/task");
        EXPECT_EQ(calls[0].authorization, std::string("Bearer ") + kToken);
        const QJsonObject& body = calls[0].body;
        EXPECT_EQ(keysOf(body), c.keys);
        EXPECT_EQ(body.value("target_path").toString(), "");
        EXPECT_TRUE(body.value("notice").isBool());
        EXPECT_EQ(body.value("source_path").toArray().at(0).toObject().value("type").toString(), "all");
        if (body.contains("mode")) {
            EXPECT_EQ(body.value("type").toString(), "one-way");
            EXPECT_EQ(body.value("mode").toString(), c.mode);
            EXPECT_EQ(body.value("scope").toString(), "folder");
            EXPECT_EQ(body.value("conflict").toString(), c.conflict);
        }
        if (body.contains("frequency")) {
            EXPECT_EQ(body.value("frequency").toString(), c.frequency);
            // Skipped for "9": its "once", non-custom record carries an empty execute_time.
            if (c.syncType != "9") {
                EXPECT_EQ(body.value("execute_time").toString(), "2030-01-02 03:04:05");
            }
        }
    }
}

TEST(TaskClient, ModifyBodiesCarryNoDrivesOrPathsAndEncodeTheId)
{
    // Seven keys for a modify; nine adds frequency and execute_time.
    const auto seven = keySet({"name", "type", "mode", "scope", "conflict", "channel", "notice"});
    auto nine = seven;
    nine.insert("frequency");
    nine.insert("execute_time");
    OfflineFixture f;
    // A real schedule, so that its PATCH can succeed.
    const std::string id = f.service.addSchedule(QJsonObject{{"name", "Old"}, {"frequency", "once"}});

    struct Case {
        QString syncType;
        QString frequency;
        bool isCustom;
        std::set<QString> keys;
    };
    // Unlike the create case with "9", the unknown type "7" here still sends mode, scope and
    // conflict, plus frequency and execute_time even though it is "once" and not custom.
    for (const Case& c : std::vector<Case>{{"0", "once", false, seven}, {"1", "once", true, nine},
                                           {"2", "month", false, nine}, {"7", "once", false, nine}}) {
        f.service.clearCalls();
        Outcome outcome;
        f.client->modifyOfflineTask({modifyRecord(QString::fromStdString(id), c.syncType, c.frequency, c.isCustom)},
                                    outcome.success(), outcome.fail());
        ASSERT_TRUE(waitUntil([&] { return outcome.done(); }));
        EXPECT_EQ(outcome.successes, 1);
        const auto calls = f.service.callsWith("PATCH");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].target, "/account/api/task/" + id);
        EXPECT_EQ(keysOf(calls[0].body), c.keys) << c.syncType.toStdString();
    }

    // An id that is not a plain word stays one segment.
    f.service.clearCalls();
    Outcome outcome;
    // '/', ' ' and '?' become %2F, %20 and %3F; the segments check shows the server decodes them
    // back into one id segment, which matches no schedule, hence a failure.
    f.client->modifyOfflineTask({modifyRecord("a/b c?d", "0", "once", false)}, outcome.success(), outcome.fail());
    ASSERT_TRUE(waitUntil([&] { return outcome.done(); }));
    const auto calls = f.service.callsWith("PATCH");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].target, "/account/api/task/a%2Fb%20c%3Fd");
    EXPECT_EQ(calls[0].segments, (std::vector<std::string>{"task", "a/b c?d"}));
    EXPECT_EQ(outcome.failures, 1);  // no such schedule
}

TEST(TaskClient, CancelAndDeleteUseTheirPaths)
{
    OfflineFixture f;
    const std::string scheduleID = f.service.addSchedule(QJsonObject{{"name", "T"}, {"frequency", "day"}});
    // Kind 2 cancels this run with a PATCH to its cancel path; kind 4 deletes the schedule with a
    // DELETE.
    const std::string runID = f.service.startRun(scheduleID);

    Outcome cancel;
    f.client->removeOrCancelOfflineTaskID(QString::fromStdString(runID), 2, cancel.success(), cancel.fail());
    ASSERT_TRUE(waitUntil([&] { return cancel.done(); }));
    EXPECT_EQ(cancel.successes, 1);
    EXPECT_EQ(f.service.run(runID)->value("status").toString(), "cancel");

    Outcome remove;
    f.client->removeOrCancelOfflineTaskID(QString::fromStdString(scheduleID), 4, remove.success(), remove.fail());
    ASSERT_TRUE(waitUntil([&] { return remove.done(); }));
    EXPECT_EQ(remove.successes, 1);
    EXPECT_FALSE(f.service.schedule(scheduleID).has_value());

    const auto calls = f.service.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "PATCH");
    EXPECT_EQ(calls[0].target, "/account/api/task/" + runID + "/cancel");
    EXPECT_EQ(calls[1].method, "DELETE");
    EXPECT_EQ(calls[1].target, "/account/api/task/" + scheduleID);

    // A cancel with an id that would leave its segment is encoded, not split.
    f.service.clearCalls();
    Outcome odd;
    // The slash is encoded as %2F, so the id stays inside its own segment instead of reaching the
    // completed list; no such run exists, so it fails.
    f.client->removeOrCancelOfflineTaskID("../completed", 2, odd.success(), odd.fail());
    ASSERT_TRUE(waitUntil([&] { return odd.done(); }));
    ASSERT_EQ(f.service.calls().size(), 1u);
    EXPECT_EQ(f.service.calls()[0].target, "/account/api/task/..%2Fcompleted/cancel");
    EXPECT_EQ(odd.failures, 1);
}

TEST(TaskClient, ListsAndTheClearGoToTheirEndpoints)
{
    OfflineFixture f;
    const std::string scheduleID = f.service.addSchedule(QJsonObject{{"name", "W"}});
    struct Case {
        qint32 kind;
        std::string method;
        std::string target;
    };
    // Kinds 0, 1 and 3 fetch the waiting, running and completed lists; kind 5 clears the completed
    // list with DELETE.
    for (const Case& c : std::vector<Case>{{0, "GET", "/account/api/task/waiting"},
                                           {1, "GET", "/account/api/task/running"},
                                           {3, "GET", "/account/api/task/completed"},
                                           {5, "DELETE", "/account/api/task/completed"}}) {
        f.service.clearCalls();
        Outcome outcome;
        f.client->getStatusList(c.kind, outcome.success(), outcome.fail());
        ASSERT_TRUE(waitUntil([&] { return outcome.done(); }));
        ASSERT_EQ(outcome.successes, 1);
        ASSERT_EQ(f.service.calls().size(), 1u);
        EXPECT_EQ(f.service.calls()[0].method, c.method);
        EXPECT_EQ(f.service.calls()[0].target, c.target);
        EXPECT_EQ(outcome.last->responseCode(), DriveResponseCode::Success);
        EXPECT_EQ(outcome.last->statusCode(), 200);
        // The new schedule shows up only in the waiting list, as its one entry.
        if (c.kind == 0) {
            const QVariantList data = outcome.last->content().toMap().value("data").toList();
            ASSERT_EQ(data.size(), 1);
            EXPECT_EQ(data[0].toMap().value("id").toString().toStdString(), scheduleID);
        }
    }
}

TEST(TaskClient, KindsOutsideTheTablesAndEmptyListsSendNothing)
{
    OfflineFixture f;
    Outcome outcome;
    // getStatusList and removeOrCancelOfflineTaskID each ignore the other's kinds, and -1 and 6
    // fall outside both; empty lists for create and modify send nothing either.
    for (qint32 kind : {2, 4, -1, 6})
        f.client->getStatusList(kind, outcome.success(), outcome.fail());
    for (qint32 kind : {0, 1, 3, 5})
        f.client->removeOrCancelOfflineTaskID("x", kind, outcome.success(), outcome.fail());
    f.client->createOfflineTask({}, outcome.success(), outcome.fail());
    f.client->modifyOfflineTask({}, outcome.success(), outcome.fail());
    // The pause gives any stray request time to reach the service before the empty check.
    QTest::qWait(200);
    EXPECT_TRUE(f.service.calls().empty());
    EXPECT_FALSE(outcome.done());
}

TEST(TaskClient, FailuresCarryTheServerTextAndARefusedTokenOnlyBroadcasts)
{
    OfflineFixture f;
    QVariantMap record = createRecord("0", "once", false);
    // An empty name gets a 422, and the server's text comes back as both the raw data and the
    // content.
    record["name"] = "";
    Outcome refused;
    f.client->createOfflineTask({record}, refused.success(), refused.fail());
    ASSERT_TRUE(waitUntil([&] { return refused.done(); }));
    ASSERT_EQ(refused.failures, 1);
    EXPECT_EQ(refused.last->responseCode(), DriveResponseCode::FieldErrors);
    EXPECT_EQ(refused.last->statusCode(), 422);
    EXPECT_EQ(refused.last->responseData().toByteArray(), QByteArray("The name field is required."));
    EXPECT_EQ(refused.last->content().toString(), "The name field is required.");

    int broadcasts = 0;
    NotificationObservers observers;
    observers.add(DriveNotification::UserTokenInvalid, [&](const Notification&) { ++broadcasts; });
    // Once the token is refused, the request calls neither callback; the UserTokenInvalid
    // broadcast is the only sign.
    f.service.refuseToken(kToken);
    Outcome silent;
    f.client->getStatusList(1, silent.success(), silent.fail());
    ASSERT_TRUE(waitUntil([&] { return broadcasts == 1; }));
    // The pause lets a late callback show up before checking that none came.
    QTest::qWait(50);
    EXPECT_FALSE(silent.done());
}

TEST(TaskClient, ValueTableBothWays)
{
    const auto zero = SyncTaskWords::forSyncType("0");
    EXPECT_EQ(QStringList({zero.type, zero.mode, zero.scope, zero.conflict}),
              QStringList({"one-way", "copy", "folder", "skip"}));
    const auto one = SyncTaskWords::forSyncType("1");
    EXPECT_EQ(one.conflict, "rename");
    const auto two = SyncTaskWords::forSyncType("2");
    EXPECT_EQ(two.mode, "backup");
    // A sync type outside 0 to 2 gives four empty words.
    const auto other = SyncTaskWords::forSyncType("3");
    EXPECT_TRUE(other.type.isEmpty() && other.mode.isEmpty() && other.scope.isEmpty() && other.conflict.isEmpty());

    // Arguments go conflict, type, mode, scope; an unknown mode such as "social" or all-empty
    // words map back to "0".
    EXPECT_EQ(SyncTaskWords::syncTypeFor("skip", "one-way", "copy", "folder"), "0");
    EXPECT_EQ(SyncTaskWords::syncTypeFor("rename", "one-way", "copy", "folder"), "1");
    EXPECT_EQ(SyncTaskWords::syncTypeFor("skip", "one-way", "backup", "folder"), "2");
    EXPECT_EQ(SyncTaskWords::syncTypeFor("skip", "one-way", "social", "folder"), "0");
    EXPECT_EQ(SyncTaskWords::syncTypeFor("", "", "", ""), "0");
}
