#include "emulator/TaskService.h"

#include "emulator/EmulatorJson.h"
#include "emulator/TreeAdapter.h"

#include <httplib.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace fakecloud {

namespace {

using namespace emulatorjson;

std::string timestamp()
{
    return s(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz000'Z'")));
}

// The schedule keys a run repeats under "task".
const char* const kScheduleKeys[] = {"name",      "id",   "source_drive_id", "target_drive_id", "execute_time",
                                     "conflict",  "mode", "scope",           "type",            "target_path",
                                     "frequency", "source_drive", "target_drive"};

// The languages of an Accept-Language value, most wanted first ("de-DE,de;q=0.9" gives
// de, de), as primary subtags in lower case.
QStringList acceptedLanguages(const std::string& header)
{
    QStringList languages;
    for (const QString& entry : q(header).split(',', Qt::SkipEmptyParts)) {
        const QString tag = entry.section(';', 0, 0).trimmed().section('-', 0, 0).toLower();
        if (!tag.isEmpty())
            languages << tag;
    }
    return languages;
}

// A failure text given in several languages ({"en": ..., "de": ...}) is worded in the
// first language the client accepts that it has, else in English.
QJsonValue wordedText(const QJsonValue& text, const QStringList& languages)
{
    if (!text.isObject())
        return text;
    const QJsonObject texts = text.toObject();
    for (const QString& language : languages) {
        if (texts.contains(language))
            return texts.value(language);
    }
    return texts.value("en");
}

} // namespace

struct TaskService::State : TokenState {
    std::set<std::string> refused;
    std::map<std::string, std::string> services;
    std::map<std::string, QJsonObject> schedules;
    std::vector<std::string> scheduleOrder;
    std::map<std::string, QJsonObject> runs;       // run id -> run (with "_schedule")
    std::vector<std::string> runOrder;
    std::vector<Call> calls;
    int nextID = 500;
    std::string prefix;

    std::function<void(const QJsonObject&)> scheduleCreated;

    std::string newID() { return std::to_string(++nextID); }

    QJsonObject driveOf(const QString& id) const
    {
        auto it = services.find(s(id));
        return QJsonObject{{"service", q(it == services.end() ? std::string() : it->second)}};
    }

    QJsonObject makeSchedule(QJsonObject settings)
    {
        const std::string id = newID();
        const QString now = q(timestamp());
        settings.insert("id", q(id));
        settings.insert("status", "waiting");
        settings.insert("source_drive", driveOf(settings.value("source_drive_id").toString()));
        settings.insert("target_drive", driveOf(settings.value("target_drive_id").toString()));
        for (const char* key : {"execute_time", "frequency", "conflict", "mode", "scope"}) {
            if (!settings.contains(key))
                settings.insert(key, QJsonValue());
        }
        settings.insert("size", 0);
        settings.insert("count", 0);
        settings.insert("files_count", 0);
        settings.insert("files", QJsonArray());
        settings.insert("code", QJsonValue());
        settings.insert("code_text", "");
        settings.insert("created_at", now);
        settings.insert("updated_at", now);
        schedules[id] = settings;
        scheduleOrder.push_back(id);
        return settings;
    }

    QJsonObject runRecord(const QJsonObject& run, const QStringList& languages = {}) const
    {
        QJsonObject record = run;
        record.insert("code_text", wordedText(record.value("code_text"), languages));
        const std::string scheduleID = s(record.take("_schedule").toString());
        QJsonObject task;
        auto it = schedules.find(scheduleID);
        if (it != schedules.end()) {
            for (const char* key : kScheduleKeys)
                task.insert(key, it->second.value(key));
        }
        record.insert("task", task);
        return record;
    }

    QJsonObject list(const std::string& which, const QStringList& languages) const
    {
        QJsonArray data;
        if (which == "waiting") {
            for (const std::string& id : scheduleOrder) {
                const QJsonObject& schedule = schedules.at(id);
                if (schedule.value("status").toString() == "waiting")
                    data.append(schedule);
            }
        } else {
            for (const std::string& id : runOrder) {
                const QJsonObject& run = runs.at(id);
                const QString status = run.value("status").toString();
                const bool running = status == "running";
                if ((which == "running") == running)
                    data.append(runRecord(run, languages));
            }
        }
        return QJsonObject{{"data", data}};
    }

    void handle(const httplib::Request& req, httplib::Response& res)
    {
        Call call;
        call.method = req.method;
        call.target = req.target;
        call.authorization = req.get_header_value("Authorization");
        call.rawBody = req.body;
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(req.body));
        call.body = document.object();
        std::string path = req.target.substr(0, req.target.find('?'));
        path = path.substr(std::min(path.size(), prefix.size() + 1));
        size_t start = 0;
        while (start <= path.size()) {
            const size_t slash = path.find('/', start);
            const std::string piece = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            call.segments.push_back(s(QUrl::fromPercentEncoding(QByteArray::fromStdString(piece))));
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
        calls.push_back(call);

        const std::string bearer = "Bearer ";
        const std::string token = call.authorization.rfind(bearer, 0) == 0 ? call.authorization.substr(bearer.size())
                                                                            : std::string();
        if (!acceptsToken(token) || refused.count(token))
            return reply(res, 401, QJsonObject{{"message", "Unauthenticated."}});

        const auto& seg = call.segments;
        const std::string& method = call.method;
        if (seg.size() == 1 && method == "POST") {
            if (!document.isObject() || call.body.value("name").toString().isEmpty())
                return fieldError(res, 422, "name", "The name field is required.");
            const QJsonObject schedule = makeSchedule(call.body);
            if (scheduleCreated)
                scheduleCreated(schedule);
            return reply(res, 200, schedule);
        }
        if (seg.size() == 2 && method == "GET" && (seg[1] == "waiting" || seg[1] == "running" || seg[1] == "completed"))
            return reply(res, 200, list(seg[1], acceptedLanguages(req.get_header_value("Accept-Language"))));
        if (seg.size() == 2 && method == "DELETE" && seg[1] == "completed") {
            std::vector<std::string> kept;
            for (const std::string& id : runOrder) {
                if (runs.at(id).value("status").toString() == "running")
                    kept.push_back(id);
                else
                    runs.erase(id);
            }
            runOrder = kept;
            return reply(res, 200, QJsonObject{{"message", "cleared"}});
        }
        if (seg.size() == 2 && method == "PATCH") {
            auto it = schedules.find(seg[1]);
            if (it == schedules.end())
                return fieldError(res, 404, "id", "No query results.");
            for (auto field = call.body.begin(); field != call.body.end(); ++field)
                it->second.insert(field.key(), field.value());
            it->second.insert("updated_at", q(timestamp()));
            return reply(res, 200, it->second);
        }
        if (seg.size() == 3 && method == "PATCH" && seg[2] == "cancel") {
            auto it = runs.find(seg[1]);
            if (it == runs.end() || it->second.value("status").toString() != "running")
                return fieldError(res, 404, "id", "No query results.");
            it->second.insert("status", "cancel");
            it->second.insert("updated_at", q(timestamp()));
            return reply(res, 200, runRecord(it->second, acceptedLanguages(req.get_header_value("Accept-Language"))));
        }
        if (seg.size() == 2 && method == "DELETE") {
            auto it = schedules.find(seg[1]);
            if (it == schedules.end())
                return fieldError(res, 404, "id", "No query results.");
            schedules.erase(it);
            scheduleOrder.erase(std::remove(scheduleOrder.begin(), scheduleOrder.end(), seg[1]), scheduleOrder.end());
            return reply(res, 200, QJsonObject{{"id", q(seg[1])}});
        }
        fieldError(res, 404, "path", "Not found.");
    }
};

TaskService::TaskService(FakeCloud& cloud, std::string prefix) : d(std::make_shared<State>())
{
    d->prefix = prefix;
    std::weak_ptr<State> weak = d;
    cloud.route("*", prefix + "/task(/.*)?", [weak](const httplib::Request& req, httplib::Response& res) {
        auto state = weak.lock();
        if (!state) {
            res.status = 503;
            return;
        }
        std::lock_guard lock(state->mutex);
        state->handle(req, res);
    });
}

TaskService::~TaskService() = default;

void TaskService::acceptToken(const std::string& token)
{
    d->addToken(token);
}

void TaskService::setTokenValidator(std::function<bool(const std::string&)> validator)
{
    d->setValidator(std::move(validator));
}

void TaskService::refuseToken(const std::string& token)
{
    std::lock_guard lock(d->mutex);
    d->refused.insert(token);
}

void TaskService::setDriveService(const std::string& driveID, const std::string& service)
{
    std::lock_guard lock(d->mutex);
    d->services[driveID] = service;
}

std::string TaskService::addSchedule(const QJsonObject& settings)
{
    std::lock_guard lock(d->mutex);
    return s(d->makeSchedule(settings).value("id").toString());
}

std::string TaskService::startRun(const std::string& scheduleID)
{
    std::lock_guard lock(d->mutex);
    auto it = d->schedules.find(scheduleID);
    if (it == d->schedules.end())
        return {};
    const std::string id = d->newID();
    const QString now = q(timestamp());
    QJsonObject run{{"id", q(id)},
                    {"_schedule", q(scheduleID)},
                    {"channel", it->second.value("channel")},
                    {"status", "running"},
                    {"size", 0},
                    {"count", 0},
                    {"files_count", 0},
                    {"files", QJsonArray()},
                    {"code", QJsonValue()},
                    {"code_text", ""},
                    {"created_at", now},
                    {"updated_at", now}};
    d->runs[id] = run;
    d->runOrder.push_back(id);
    // A schedule that runs once leaves the waiting list when it starts.
    if (it->second.value("frequency").toString() != "day" && it->second.value("frequency").toString() != "week" &&
        it->second.value("frequency").toString() != "month")
        it->second.insert("status", "started");
    return id;
}

void TaskService::setScheduleCreatedHandler(std::function<void(const QJsonObject& schedule)> handler)
{
    std::lock_guard lock(d->mutex);
    d->scheduleCreated = std::move(handler);
}

void TaskService::updateRun(const std::string& runID, const QJsonObject& fields)
{
    std::lock_guard lock(d->mutex);
    auto it = d->runs.find(runID);
    if (it == d->runs.end())
        return;
    for (auto field = fields.begin(); field != fields.end(); ++field)
        it->second.insert(field.key(), field.value());
}

std::optional<QJsonObject> TaskService::schedule(const std::string& id) const
{
    std::lock_guard lock(d->mutex);
    auto it = d->schedules.find(id);
    if (it == d->schedules.end())
        return std::nullopt;
    return it->second;
}

std::optional<QJsonObject> TaskService::run(const std::string& id) const
{
    std::lock_guard lock(d->mutex);
    auto it = d->runs.find(id);
    if (it == d->runs.end())
        return std::nullopt;
    return d->runRecord(it->second);
}

size_t TaskService::scheduleCount() const
{
    std::lock_guard lock(d->mutex);
    return d->schedules.size();
}

std::vector<TaskService::Call> TaskService::calls() const
{
    std::lock_guard lock(d->mutex);
    return d->calls;
}

std::vector<TaskService::Call> TaskService::callsWith(const std::string& method) const
{
    std::lock_guard lock(d->mutex);
    std::vector<Call> found;
    for (const Call& call : d->calls) {
        if (call.method == method)
            found.push_back(call);
    }
    return found;
}

void TaskService::clearCalls()
{
    std::lock_guard lock(d->mutex);
    d->calls.clear();
}

} // namespace fakecloud
