// The task service with server-run tasks: rows from server records, lists, creating,
// changing, cancelling and deleting through the emulated endpoints, and progress
// messages from the task socket.

#include "CloudAPI/account/OfflineTaskChannel.h"
#include "CloudAPI/account/WebSocketUtility.h"
#include "TaskServiceTestSupport.h"
#include "core/CLXSoftWareInfo.h"
#include "core/LocalizedText.h"
#include "platform/UserDefaults.h"
#include "emulator/TaskSocketServer.h"
#include "support/TestWait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

using namespace tasktest;

namespace {

// Turns a JSON object literal into the QVariantMap shape that entityFromRecord takes. Text that
// isn't a JSON object gives an empty map, because object() of a non-object document is empty.
QVariantMap json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object().toVariantMap();
}

// Posts a raw progress string on the notification that the socket relay also uses, under
// "taskProgressValue", so tests can drive the manager's progress handling without a socket. The
// progress tests read their results right after posting, so handling happens during the post.
void postProgress(const QString& text)
{
    NotificationCenter::defaultCenter().postNotification(OfflineTaskNotification::ProgressValue, nullptr, {},
                                                         QVariantMap{{"taskProgressValue", text}});
}

// Builds the expected display text for a UTC instant shown in the machine's own zone, so the
// expectations hold in whatever time zone the tests run in.
QString localText(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc())
        .toLocalTime()
        .toString("yyyy-MM-dd HH:mm:ss");
}

} // namespace

// A run record nests its schedule under "task", so firstID takes the run's id and secondID takes
// the schedule's id, and the name and settings come from the nested object.
TEST(TaskService, RecordsBecomeRowsWithTheirIdsAndStatusWords)
{
    const auto run = CLXOfflineTaskManager::entityFromRecord(json(R"({
        "id": "run-9", "channel": "fast", "status": "success", "size": 4096, "code_text": "",
        "count": 10, "files_count": 3, "files": [{"name": "x.jpg"}], "code": null,
        "created_at": "2019-04-08T10:20:30.000Z", "updated_at": "2019-04-08T11:00:00.000000Z",
        "task": {"name": "Photos", "id": "sched-2", "source_drive_id": "s1", "target_drive_id": "t1",
                 "execute_time": "2019-04-09T00:00:00Z", "conflict": "rename", "mode": "copy", "scope": "folder",
                 "type": "one-way", "target_path": "folder-7", "frequency": "day",
                 "source_drive": {"service": "dropbox"}, "target_drive": {"service": "google"}}})"));
    EXPECT_EQ(run->firstID, "run-9");
    EXPECT_EQ(run->secondID, "sched-2");
    EXPECT_EQ(run->offLineStatusEnum, OfflineTaskStatus::Success);
    EXPECT_EQ(run->channel, "fast");
    EXPECT_EQ(run->totalSize, 4096);
    // failedCount reads files_count and successCount is count minus files_count, so 10 − 3 = 7.
    EXPECT_EQ(run->totalCount, 10);
    EXPECT_EQ(run->failedCount, 3);
    EXPECT_EQ(run->successCount, 7);
    EXPECT_EQ(run->failedArr.size(), 1);
    EXPECT_EQ(run->errorCode, "");
    EXPECT_EQ(run->taskName, "Photos");
    // Mode "copy" reads back as syncType "1"; below, "social" gives "0" and "backup" gives "2".
    EXPECT_EQ(run->syncType, "1");
    EXPECT_EQ(run->frequency, "day");
    EXPECT_EQ(run->targetPath, "folder-7");
    EXPECT_EQ(run->sourceDriveService, "dropbox");
    EXPECT_EQ(run->targetDriveService, "google");
    // Server times, with or without fractional seconds (".000Z" or ".000000Z"), come back in local
    // time as "yyyy-MM-dd HH:mm:ss".
    EXPECT_EQ(run->taskCreated, localText(2019, 4, 8, 10, 20, 30));
    EXPECT_EQ(run->completeTime, localText(2019, 4, 8, 11, 0, 0));
    EXPECT_EQ(run->executeTime, localText(2019, 4, 9, 0, 0, 0));

    // A bare schedule record has no "task" object, so both ids take its own id and the name comes
    // from the top-level "name".
    const auto waiting = CLXOfflineTaskManager::entityFromRecord(json(R"({
        "id": "sched-5", "channel": "default", "status": "waiting", "name": "Weekly",
        "source_drive_id": "s1", "target_drive_id": "t1", "conflict": "skip", "mode": "social",
        "scope": "folder", "type": "one-way", "target_path": "", "frequency": "week",
        "created_at": "2020-01-01T00:00:00Z", "execute_time": null})"));
    EXPECT_EQ(waiting->firstID, "sched-5");
    EXPECT_EQ(waiting->secondID, "sched-5");
    EXPECT_EQ(waiting->offLineStatusEnum, OfflineTaskStatus::Waiting);
    EXPECT_EQ(waiting->taskName, "Weekly");
    EXPECT_EQ(waiting->syncType, "0");  // a social task reads back as "0"
    // A null execute_time and a missing updated_at both display as "--".
    EXPECT_EQ(waiting->executeTime, "--");
    EXPECT_EQ(waiting->completeTime, "--");

    // Server status words and the status each one maps to: "cancel" counts as a failure and
    // "paused" counts as waiting.
    const std::vector<std::pair<const char*, OfflineTaskStatus>> words{
        {"running", OfflineTaskStatus::Running}, {"waiting", OfflineTaskStatus::Waiting},
        {"success", OfflineTaskStatus::Success}, {"failed", OfflineTaskStatus::Failed},
        {"cancel", OfflineTaskStatus::Failed},   {"paused", OfflineTaskStatus::Waiting}};
    for (const auto& [word, status] : words) {
        // A record holding only an id and a status is enough for the status mapping.
        EXPECT_EQ(CLXOfflineTaskManager::entityFromRecord({{"id", "x"}, {"status", word}})->offLineStatusEnum, status)
            << word;
    }
    // This record has no id or status at all; the settings fields alone decide syncType.
    EXPECT_EQ(CLXOfflineTaskManager::entityFromRecord(json(R"({"conflict":"skip","type":"one-way","mode":"backup",
        "scope":"folder"})"))->syncType, "2");
}

TEST(TaskService, ServerTimesAreShownInLocalTime)
{
    EXPECT_EQ(CLXOfflineTaskManager::dateForm2001DateSting("2019-04-08T10:20:30.000Z"), localText(2019, 4, 8, 10, 20, 30));
    // A space-separated time without a zone is also read as UTC and gives the same text as the ISO
    // form.
    EXPECT_EQ(CLXOfflineTaskManager::dateForm2001DateSting("2019-04-08 10:20:30"), localText(2019, 4, 8, 10, 20, 30));
    EXPECT_EQ(CLXOfflineTaskManager::dateForm2001DateSting(""), "--");
    EXPECT_EQ(CLXOfflineTaskManager::dateForm2001DateSting("2019-04-08T10:20:3"), "--");  // 18 characters
    EXPECT_EQ(CLXOfflineTaskManager::dateForm2001DateSting(QVariant()), "--");
    // A null held inside a QVariant is treated like a missing value.
    EXPECT_EQ(CLXOfflineTaskManager::dateForm2001DateSting(QVariant::fromValue(nullptr)), "--");
    EXPECT_EQ(CLXOfflineTaskManager::dateForm2001DateSting("not a date at all!!"), "--");
}

// Three list requests go out together. The rows are grouped by kind, so the checks don't depend on
// which callback comes first, while rows within one kind keep the server's order.
TEST(TaskService, ListsArriveAsRowsInReplyOrder)
{
    ServiceFixture f;
    // Sets the service name the emulator reports for drive "s1". It shows up as sourceDriveService
    // on the row of the schedule that uses that drive.
    f.tasks.setDriveService("s1", "dropbox");
    const std::string waiting = f.tasks.addSchedule(QJsonObject{{"name", "Later"}, {"channel", "fast"},
                                                                {"source_drive_id", "s1"}, {"frequency", "week"}});
    const std::string daily = f.tasks.addSchedule(QJsonObject{{"name", "Daily"}, {"frequency", "day"}});
    // "Daily" is started twice. The first run stays running and the second is marked failed below,
    // so "Daily" appears as a schedule in the waiting list and as runs in the running and
    // completed lists.
    const std::string running = f.tasks.startRun(daily);
    const std::string done = f.tasks.startRun(daily);
    // files_count 4 out of count 4 gives successCount 0.
    f.tasks.updateRun(done, QJsonObject{{"status", "failed"}, {"code", "task.download.error"},
                                        {"code_text", "Download failed"}, {"count", 4}, {"files_count", 4}});

    for (auto kind : {OfflineTaskListKind::Waiting, OfflineTaskListKind::Running, OfflineTaskListKind::Completed})
        f.manager.getStatusList(kind);
    // Fails here if the three replies don't all arrive within the wait.
    ASSERT_TRUE(waitUntil([&] { return f.list->lists.size() == 3; }));

    std::map<OfflineTaskListKind, OfflineTaskEntityList> byKind;
    for (const auto& list : f.list->lists)
        byKind[list.kind] = list.entities;
    const auto& w = byKind[OfflineTaskListKind::Waiting];
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0]->firstID.toStdString(), waiting);
    EXPECT_EQ(w[0]->secondID.toStdString(), waiting);
    EXPECT_EQ(w[0]->sourceDriveService, "dropbox");
    // Both schedules are in the waiting list, in the order they were added.
    EXPECT_EQ(w[1]->firstID.toStdString(), daily);
    const auto& r = byKind[OfflineTaskListKind::Running];
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]->firstID.toStdString(), running);
    // A running row has the run id first and its schedule's id second, and takes its name from the
    // schedule.
    EXPECT_EQ(r[0]->secondID.toStdString(), daily);
    EXPECT_EQ(r[0]->offLineStatusEnum, OfflineTaskStatus::Running);
    EXPECT_EQ(r[0]->taskName, "Daily");
    const auto& c = byKind[OfflineTaskListKind::Completed];
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0]->firstID.toStdString(), done);
    EXPECT_EQ(c[0]->offLineStatusEnum, OfflineTaskStatus::Failed);
    EXPECT_EQ(c[0]->errorCode, "task.download.error");
    EXPECT_EQ(c[0]->failedText, "Download failed");
    EXPECT_EQ(c[0]->successCount, 0);
    EXPECT_TRUE(f.list->listFailures.empty());
}

// code_text may be an object keyed by language code. The row's failedText is the entry for the
// chosen UI language, and falls back to "en" when that language has no entry.
TEST(TaskService, TheServerWordsAFailureInTheLanguageTheProgramAsksIn)
{
    ServiceFixture f;
    const std::string daily = f.tasks.addSchedule(QJsonObject{{"name", "Daily"}, {"frequency", "day"}});
    const std::string done = f.tasks.startRun(daily);
    f.tasks.updateRun(done, QJsonObject{{"status", "failed"}, {"code", "task.space.insufficient"},
                                        {"code_text", QJsonObject{{"en", "No space."}, {"de", "Kein Platz."},
                                                                  {"ja", "容量不足。"}}}});
    struct Case {
        LanguageType language;
        const char* text;
    };
    // Spanish asks for English (the program's Accept-Language for it); French has no text here.
    for (const Case& c : {Case{LanguageType::German, "Kein Platz."}, Case{LanguageType::Japanese, "容量不足。"},
                          Case{LanguageType::Spanish, "No space."}, Case{LanguageType::French, "No space."},
                          Case{LanguageType::English, "No space."}}) {
        SCOPED_TRACE(c.text);
        // The language is a process-wide setting on the singleton and stays set after this test
        // ends.
        CLXSoftWareInfo::singleton().setChooseLanguageType(c.language);
        // Clears earlier replies so the wait below counts only the list from this request.
        f.list->lists.clear();
        f.manager.getStatusList(OfflineTaskListKind::Completed);
        ASSERT_TRUE(waitUntil([&] { return f.list->lists.size() == 1; }));
        ASSERT_EQ(f.list->lists[0].entities.size(), 1u);
        EXPECT_EQ(f.list->lists[0].entities[0]->failedText, QString::fromUtf8(c.text));
    }
}

TEST(TaskService, ListFailuresAndRepliesWithoutDataReportTheKind)
{
    ServiceFixture f;
    // An empty list is still a list.
    f.manager.getStatusList(OfflineTaskListKind::Running);
    ASSERT_TRUE(waitUntil([&] { return f.list->lists.size() == 1; }));
    EXPECT_TRUE(f.list->lists[0].entities.empty());

    // An HTTP 500 with an empty body on the completed list.
    f.cloud.injectFault("GET", "/account/api/task/completed", fakecloud::Fault{500, "", "application/json", 1});
    f.manager.getStatusList(OfflineTaskListKind::Completed);
    // A 200 reply holding only an "items" array is reported as a failure for its kind, just like a
    // server error.
    f.cloud.injectFault("GET", "/account/api/task/waiting",
                        fakecloud::Fault{200, R"({"items": []})", "application/json", 1});
    f.manager.getStatusList(OfflineTaskListKind::Waiting);
    ASSERT_TRUE(waitUntil([&] { return f.list->listFailures.size() == 2; }));
    // std::count is used as a truth value: each kind must appear at least once, and the two
    // failures may come in either order.
    EXPECT_TRUE(std::count(f.list->listFailures.begin(), f.list->listFailures.end(), OfflineTaskListKind::Completed));
    EXPECT_TRUE(std::count(f.list->listFailures.begin(), f.list->listFailures.end(), OfflineTaskListKind::Waiting));
}

// Creating a backup (sync_Type "2") from a drive of type "googlephoto" sends mode "social", with
// type "one-way" and conflict "skip". Each source path entry's album field is passed through, and
// the body has exactly 11 keys.
TEST(TaskService, CreatingMapsTheSettingsAndTellsTheEditor)
{
    ServiceFixture f;
    auto photos = std::make_shared<BaseDrive>();
    photos->setDriveType("googlephoto");
    // The source drive is found through the hub's getBindDrive by its id "gp".
    f.hub->drives["gp"] = photos;
    const QVariantMap settings{
        {"source_drive_id", "gp"},
        {"target_drive_id", "t1"},
        {"source_path", QVariantList{QVariantMap{{"id", "album-item"}, {"type", "all"}, {"folder", false},
                                                 {"album", "a1"}}}},
        {"target_path", ""},
        {"sync_Type", "2"},
        {"execute_time", ""},
        {"frequency", "once"},
        {"name", "Backup photos"},
        {"isCustom", false},
        {"channel", "default"},
        {"notice", true},
    };
    f.manager.createOfflineTask({settings});
    ASSERT_TRUE(waitUntil([&] { return f.editor->delivered.size() == 1; }));
    // On success the editor is given the channel that was requested.
    EXPECT_EQ(f.editor->delivered[0], "default");
    const auto posts = f.tasks.callsWith("POST");
    ASSERT_EQ(posts.size(), 1u);
    const QJsonObject body = posts[0].body;
    EXPECT_EQ(body.value("mode").toString(), "social");
    EXPECT_EQ(body.value("type").toString(), "one-way");
    EXPECT_EQ(body.value("conflict").toString(), "skip");
    EXPECT_EQ(body.value("source_path").toArray().at(0).toObject().value("album").toString(), "a1");
    EXPECT_EQ(body.keys().size(), 11);
    EXPECT_TRUE(body.value("notice").toBool());

    // Changing it later sends the plain mode again.
    const std::string scheduleID = f.tasks.addSchedule(QJsonObject{{"name", "Backup photos"}});
    // A modify names the schedule under "taskID". It reports to the list delegate as a Modify
    // change, not to the editor.
    f.manager.modifyOfflineTask({QVariantMap{{"taskID", QString::fromStdString(scheduleID)},
                                             {"sync_Type", "2"},
                                             {"name", "Backup photos"},
                                             {"frequency", "week"},
                                             {"isCustom", true},
                                             {"execute_time", "2030-01-01 08:00:00"},
                                             {"channel", "default"},
                                             {"notice", false}}});
    ASSERT_TRUE(waitUntil([&] { return f.list->changes.size() == 1; }));
    EXPECT_TRUE(f.list->changes[0].succeeded);
    EXPECT_EQ(f.list->changes[0].kind, OfflineTaskChangeKind::Modify);
    EXPECT_EQ(f.list->changes[0].taskID.toStdString(), scheduleID);
    const QJsonObject change = f.tasks.callsWith("PATCH").at(0).body;
    // The same sync_Type "2" goes out as "backup" on the PATCH, in a 9-key body.
    EXPECT_EQ(change.value("mode").toString(), "backup");
    EXPECT_EQ(change.keys().size(), 9);
}

// The emulator refuses an empty name with its own validation text, and the editor receives that
// text unchanged. The same failure is also reported to the list delegate as a failure of the
// Waiting list.
TEST(TaskService, AFailedCreateShowsTheServerTextOrTheFallback)
{
    ServiceFixture f;
    QVariantMap settings{{"source_drive_id", "s1"}, {"target_drive_id", "t1"}, {"sync_Type", "0"},
                         {"frequency", "once"}, {"name", ""}, {"channel", "fast"}};
    f.manager.createOfflineTask({settings});
    ASSERT_TRUE(waitUntil([&] { return f.editor->failed.size() == 1; }));
    EXPECT_EQ(f.editor->failed[0], "The name field is required.");
    ASSERT_EQ(f.list->listFailures.size(), 1u);
    EXPECT_EQ(f.list->listFailures[0], OfflineTaskListKind::Waiting);

    settings["name"] = "Named";
    // A refusal that names no message.
    f.cloud.injectFault("POST", "/account/api/task",
                        fakecloud::Fault{422, R"({"errors":{"name":[]}})", "application/json", 1});
    f.manager.createOfflineTask({settings});
    ASSERT_TRUE(waitUntil([&] { return f.editor->failed.size() == 2; }));
    // A 422 whose errors carry no message gives the editor the localized "Transfer_Failed_NoItems"
    // text instead.
    EXPECT_EQ(f.editor->failed[1], LocalizedText("Transfer_Failed_NoItems"));
    // Neither attempt reached taskDeliverySuccess.
    EXPECT_TRUE(f.editor->delivered.isEmpty());
}

// Cancel targets a run, Remove targets a schedule, and an unknown id fails. Every reply, whether
// it succeeds or fails, arrives as a RemoveOrCancel change that carries the id.
TEST(TaskService, CancelAndDeleteReportWithKindTen)
{
    ServiceFixture f;
    const std::string schedule = f.tasks.addSchedule(QJsonObject{{"name", "T"}, {"frequency", "day"}});
    const std::string run = f.tasks.startRun(schedule);
    f.manager.removeOrCancelOfflineTaskID(QString::fromStdString(run), OfflineTaskRemoveKind::Cancel);
    f.manager.removeOrCancelOfflineTaskID(QString::fromStdString(schedule), OfflineTaskRemoveKind::Remove);
    f.manager.removeOrCancelOfflineTaskID("missing", OfflineTaskRemoveKind::Remove);
    ASSERT_TRUE(waitUntil([&] { return f.list->changes.size() == 3; }));
    int ok = 0;
    int failed = 0;
    for (const auto& change : f.list->changes) {
        EXPECT_EQ(change.kind, OfflineTaskChangeKind::RemoveOrCancel);
        (change.succeeded ? ok : failed) += 1;
        if (!change.succeeded) {
            EXPECT_EQ(change.taskID, "missing");
        }
    }
    EXPECT_EQ(ok, 2);
    EXPECT_EQ(failed, 1);
    // A cancelled run stays on the emulator with status "cancel", which entityFromRecord maps to
    // Failed.
    EXPECT_EQ(f.tasks.run(run)->value("status").toString(), "cancel");
}

// The string "null", a missing code, a JSON null and "" all count as no error and arrive as
// progress. A known code goes to the error callback. An unknown code, text that isn't JSON, a JSON
// array and an empty string reach neither callback.
TEST(TaskService, ProgressMessagesAreSortedByTheirCode)
{
    ServiceFixture f;
    postProgress(R"({"id":"r1","current_size":512,"size":1024,"code":"null"})");
    postProgress(R"({"id":"r1","current_size":600,"size":1024})");
    postProgress(R"({"id":"r1","current_size":700,"size":1024,"code":null})");
    postProgress(R"({"id":"r1","current_size":800,"size":1024,"code":""})");
    postProgress(R"({"id":"r1","current_size":900,"size":1024,"code":"task.space.insufficient"})");
    postProgress(R"({"id":"r1","code":"task.no.such.word"})");
    postProgress("not json");
    postProgress("[1, 2, 3]");
    postProgress("");
    // Each DidOpen notification raises the opened count through openServiceSuccess.
    NotificationCenter::defaultCenter().postNotification(OfflineTaskNotification::DidOpen, nullptr, {},
                                                         QVariantMap{{"DidOpen", true}});

    ASSERT_EQ(f.list->progress.size(), 4u);
    EXPECT_EQ(f.list->progress[0].value("current_size").toLongLong(), 512);
    EXPECT_EQ(f.list->progress[0].value("id").toString(), "r1");
    // 512 of 1024 bytes gives 50.
    EXPECT_EQ(TaskProgressMessage::percent(f.list->progress[0]), 50);
    ASSERT_EQ(f.list->progressErrors.size(), 1u);
    EXPECT_EQ(f.list->progressErrors[0].code, OfflineTaskErrorCode::SpaceInsufficient);
    EXPECT_EQ(f.list->progressErrors[0].message.value("current_size").toLongLong(), 900);
    EXPECT_EQ(f.list->opened, 1);

    // The remaining error words, checked directly through offlineTaskErrorCodeForWord.
    for (const auto& [word, code] : std::vector<std::pair<QString, OfflineTaskErrorCode>>{
             {"task.token.expired", OfflineTaskErrorCode::TokenExpired},
             {"task.upload.error", OfflineTaskErrorCode::UploadError},
             {"task.download.error", OfflineTaskErrorCode::DownloadError},
             {"task.other.error", OfflineTaskErrorCode::OtherError},
             {"task.file.zero", OfflineTaskErrorCode::FileZero},
             {"task.target.nofolder", OfflineTaskErrorCode::TargetNoFolder},
             {"task.twoway.more2", OfflineTaskErrorCode::TwowayMore2}}) {
        EXPECT_EQ(offlineTaskErrorCodeForWord(word), code) << word.toStdString();
    }
}

// Numbers from the peer are clamped. Negatives become 0. current_size is capped at size (4096 →
// 1024), and current_count and files_count are capped at count (9 → 3, 8 → 3). Strings are not
// read as numbers, so "12" → 0.
TEST(TaskService, ProgressNumbersFromThePeerAreClamped)
{
    ServiceFixture f;
    postProgress(R"({"id":"r1","current_size":-5,"size":-10,"count":-1,"current_count":7,"files_count":-2})");
    postProgress(R"({"id":"r2","current_size":4096,"size":1024,"count":3,"current_count":9,"files_count":8})");
    postProgress(R"({"id":"r3","current_size":"12","size":"bogus"})");
    ASSERT_EQ(f.list->progress.size(), 3u);

    const QVariantMap& negative = f.list->progress[0];
    for (const char* key : {"current_size", "size", "count", "current_count", "files_count"})
        EXPECT_EQ(negative.value(key).toLongLong(), 0) << key;
    // A size of 0 gives 0 percent.
    EXPECT_EQ(TaskProgressMessage::percent(negative), 0);

    const QVariantMap& over = f.list->progress[1];
    EXPECT_EQ(over.value("current_size").toLongLong(), 1024);
    EXPECT_EQ(over.value("current_count").toLongLong(), 3);
    EXPECT_EQ(over.value("files_count").toLongLong(), 3);
    EXPECT_EQ(TaskProgressMessage::percent(over), 100);

    EXPECT_EQ(f.list->progress[2].value("size").toLongLong(), 0);
    EXPECT_EQ(f.list->progress[2].value("current_size").toLongLong(), 0);
    // The percentage is truncated: 1 of 3 gives 33.
    EXPECT_EQ(TaskProgressMessage::percent(QVariantMap{{"current_size", 1}, {"size", 3}}), 33);
}

namespace {

// What the hub does with the session's two task reports.
class HubRelay : public BaseDriveDelegate {
public:
    // Reposts the session's two report types on the notifications the manager observes, with the
    // reply as the notification data. Any other type is ignored.
    void driveAPIRequestWithSuccessWithType(const std::shared_ptr<BaseDrive>&, const QVariant& reply,
                                            const QString& type) override
    {
        if (type == "offlineTaskDidOpen")
            NotificationCenter::defaultCenter().postNotification(OfflineTaskNotification::DidOpen, nullptr, {}, reply);
        else if (type == "offlineTaskProgressValue")
            NotificationCenter::defaultCenter().postNotification(OfflineTaskNotification::ProgressValue, nullptr, {},
                                                                 reply);
    }
};

} // namespace

// End to end: the channel opens the emulated task socket and the ids of running tasks are
// subscribed. Progress pushed by the server then comes back through HubRelay's notifications to
// the list delegate.
TEST(TaskService, RunningTasksAreFollowedLiveOverTheTaskSocket)
{
    ServiceFixture f;
    fakecloud::TaskSocketServer socketServer;
    ASSERT_TRUE(socketServer.listen());
    Endpoints::setOverrideBase({});  // single entries from here on
    // With the override base cleared, the account API and task server addresses are read from
    // these user-default entries, which point at the two emulators.
    UserDefaults::standard().setObject("NubelinkEndpoint.accountApi",
                                       QString::fromStdString(f.cloud.baseUrl()) + "/account/api");
    UserDefaults::standard().setObject("NubelinkEndpoint.taskServer", socketServer.url());

    const std::string schedule = f.tasks.addSchedule(QJsonObject{{"name", "Live"}, {"channel", "fast"}});
    const std::string run = f.tasks.startRun(schedule);

    auto session = std::make_shared<BaseDrive>();
    // The session signs in with the same token the emulator accepts.
    session->setUserLoginToken(ServiceFixture::kToken);
    auto relay = std::make_shared<HubRelay>();
    session->setDelegate(relay);
    WebSocketUtility socket;
    OfflineTaskChannel channel(session, socket);

    // The task list's part: open on the running list, send ids on the opening.
    f.manager.getStatusList(OfflineTaskListKind::Running);
    ASSERT_TRUE(waitUntil([&] { return f.list->lists.size() == 1; }));
    const auto running = f.list->lists[0].entities;
    ASSERT_EQ(running.size(), 1u);
    channel.openConnectOfflineTask();
    ASSERT_TRUE(waitUntil([&] { return f.list->opened == 1; }));
    for (const auto& task : running) {
        // Tasks on the "local" channel are not subscribed. The one run here uses "fast", so
        // exactly one id reaches the server.
        if (task->channel != "local")
            channel.sendMsgOfflineTaskID(task->firstID);
    }
    ASSERT_TRUE(waitUntil([&] { return socketServer.subscribedIds().size() == 1; }));
    EXPECT_EQ(socketServer.subscribedIds()[0].toStdString(), run);

    // 300 of 1200 bytes gives 25 percent, and the null code makes this a progress message.
    socketServer.pushProgress(QJsonObject{{"id", QString::fromStdString(run)}, {"current_size", 300},
                                          {"size", 1200}, {"count", 3}, {"current_count", 1},
                                          {"files_count", 0}, {"code", QJsonValue()}});
    // A message with only an id and "task.token.expired" still arrives as an error, even without
    // any sizes.
    socketServer.pushProgress(QJsonObject{{"id", QString::fromStdString(run)}, {"code", "task.token.expired"}});
    ASSERT_TRUE(waitUntil([&] { return f.list->progressErrors.size() == 1; }));
    ASSERT_EQ(f.list->progress.size(), 1u);
    EXPECT_EQ(TaskProgressMessage::percent(f.list->progress[0]), 25);
    EXPECT_EQ(f.list->progressErrors[0].code, OfflineTaskErrorCode::TokenExpired);
    // Closes the socket while the channel and socketServer are still alive.
    channel.closeConnectOfflineTask();
}
