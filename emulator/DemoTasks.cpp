#include "emulator/DemoTasks.h"

#include "emulator/Emulator.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

#include <map>

namespace fakecloud {

namespace {

QString serverTime(const QDateTime& utc)
{
    return utc.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz000'Z'"));
}

// Moves runs forward while a client follows them on the task socket: one file a
// step, pushed as the task server pushes progress, then the run is done.
class DemoRunMover : public QObject {
public:
    static constexpr int kStepMs = 1500;

    explicit DemoRunMover(Emulator& emulator) : m_emulator(emulator)
    {
        m_timer.setInterval(kStepMs);
        connect(&m_timer, &QTimer::timeout, this, [this] { step(); });
        m_timer.start();
    }

    void follow(const std::string& runID, qint64 size, int count)
    {
        m_runs[runID] = Run{size, count, 0};
        m_emulator.tasks().updateRun(runID, QJsonObject{{"size", size}, {"count", count}});
    }

    // A schedule made to run now (no time of its own, or a time already come).
    void scheduleCreated(const QJsonObject& schedule)
    {
        const QString when = schedule.value("execute_time").toString();
        QDateTime at = QDateTime::fromString(when, Qt::ISODate);
        if (!at.isValid()) {
            at = QDateTime::fromString(when, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            at.setTimeSpec(Qt::UTC);
        }
        const bool now = when.isEmpty() || (at.isValid() && at <= QDateTime::currentDateTimeUtc().addSecs(90));
        if (!now)
            return;
        const std::string run = m_emulator.tasks().startRun(schedule.value("id").toString().toStdString());
        if (!run.empty())
            follow(run, 6 * 1024 * 1024, 6);
    }

private:
    struct Run {
        qint64 size;
        int count;
        int done;
    };

    void step()
    {
        const QStringList followed = m_emulator.taskSocket().subscribedIds();
        for (auto it = m_runs.begin(); it != m_runs.end();) {
            Run& run = it->second;
            const QString id = QString::fromStdString(it->first);
            // A run cancelled (or ended) on the server moves no further.
            const auto record = m_emulator.tasks().run(it->first);
            if (!record || record->value("status").toString() != QLatin1String("running")) {
                it = m_runs.erase(it);
                continue;
            }
            if (!followed.contains(id)) {
                ++it;
                continue;
            }
            run.done += 1;
            const qint64 current = run.done >= run.count ? run.size : run.size * run.done / run.count;
            m_emulator.taskSocket().pushProgress(QJsonObject{{"id", id},
                                                             {"current_size", current},
                                                             {"size", run.size},
                                                             {"count", run.count},
                                                             {"current_count", run.done},
                                                             {"files_count", 0},
                                                             {"code", QJsonValue()}});
            if (run.done < run.count) {
                ++it;
                continue;
            }
            m_emulator.tasks().updateRun(it->first, QJsonObject{{"status", "success"},
                                                                {"updated_at", serverTime(QDateTime::currentDateTimeUtc())}});
            it = m_runs.erase(it);
        }
    }

    Emulator& m_emulator;
    QTimer m_timer;
    std::map<std::string, Run> m_runs;
};

std::string driveOf(Emulator& emulator, const std::string& email, const std::string& service)
{
    for (const auto& drive : emulator.account().linkedDrives(email)) {
        if (drive.service == service)
            return drive.id;
    }
    return {};
}

} // namespace

void seedDemoTasks(Emulator& emulator)
{
    const std::string email = "demo@nubelink.test";
    const QString source = QString::fromStdString(driveOf(emulator, email, "dropbox"));
    const QString target = QString::fromStdString(driveOf(emulator, email, "google"));
    if (source.isEmpty() || target.isEmpty())
        return;
    TaskService& tasks = emulator.tasks();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto schedule = [&](const QString& name, const QString& channel, const QString& frequency,
                              const QDateTime& at, const QString& syncType) {
        return tasks.addSchedule(QJsonObject{{"name", name},
                                             {"source_drive_id", source},
                                             {"target_drive_id", target},
                                             {"source_path", QJsonArray{"/Photos"}},
                                             {"target_path", "/Backups"},
                                             {"channel", channel},
                                             {"frequency", frequency},
                                             {"execute_time", serverTime(at)},
                                             {"sync_Type", syncType},
                                             {"notice", false}});
    };
    const std::string weekly = schedule("Weekly photo backup", "fast", "week", now.addDays(3), "2");
    const std::string daily = schedule("Documents to Drive", "default", "day", now.addSecs(6 * 3600), "0");

    const auto finished = [&](const std::string& of, const QJsonObject& fields, int hoursAgo) {
        const std::string run = tasks.startRun(of);
        QJsonObject all = fields;
        all.insert("created_at", serverTime(now.addSecs(-hoursAgo * 3600)));
        all.insert("updated_at", serverTime(now.addSecs(-hoursAgo * 3600 + 420)));
        tasks.updateRun(run, all);
    };
    // The server words its failure texts in the language the client asks in.
    finished(daily, QJsonObject{{"status", "success"}, {"count", 12}, {"size", 3 * 1024 * 1024}}, 26);
    finished(weekly,
             QJsonObject{{"status", "success"},
                         {"count", 40},
                         {"size", 80 * 1024 * 1024},
                         {"files_count", 3},
                         {"files", QJsonArray{QJsonObject{{"name", "IMG_0042.HEIC"}}, QJsonObject{{"name", "IMG_0043.HEIC"}},
                                              QJsonObject{{"name", "Holiday video.mov"}}}},
                         {"code", "task.upload.error"},
                         {"code_text", QJsonObject{{"en", "3 files could not be written to the target."},
                                                   {"de", "3 Dateien nicht ins Ziel geschrieben."},
                                                   {"fr", "3 fichiers non écrits dans la cible."},
                                                   {"es", "3 archivos no escritos en el destino."},
                                                   {"ja", "3 個のファイルを書き込めませんでした。"},
                                                   {"ar", "تعذّرت كتابة 3 ملفات في الهدف."}}}},
             50);
    finished(daily,
             QJsonObject{{"status", "failed"},
                         {"count", 8},
                         {"files_count", 8},
                         {"files", QJsonArray{QJsonObject{{"name", "Budget 2024.csv"}}, QJsonObject{{"name", "Plan.txt"}}}},
                         {"code", "task.space.insufficient"},
                         {"code_text", QJsonObject{{"en", "Not enough space on the target drive."},
                                                   {"de", "Zu wenig Speicherplatz auf dem Ziel."},
                                                   {"fr", "Espace insuffisant sur la cible."},
                                                   {"es", "Espacio insuficiente en el destino."},
                                                   {"ja", "ターゲットの空き容量が不足しています。"},
                                                   {"ar", "لا توجد مساحة كافية على الهدف."}}}},
             74);

    auto mover = std::make_shared<DemoRunMover>(emulator);
    // The weekly backup is running now, slowly.
    mover->follow(tasks.startRun(weekly), 48 * 1024 * 1024, 24);
    QPointer<DemoRunMover> weak(mover.get());
    tasks.setScheduleCreatedHandler([weak](const QJsonObject& created) {
        // A server thread: the mover works on its own (it outlives the server's threads).
        if (!weak)
            return;
        QMetaObject::invokeMethod(
            weak.data(), [weak, created] {
                if (weak)
                    weak->scheduleCreated(created);
            },
            Qt::QueuedConnection);
    });
    emulator.attach(mover);
}

} // namespace fakecloud
