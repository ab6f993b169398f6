#pragma once
// The task record the sync task editor hands to the task service, built from a
// snapshot of the settings controls, a clock reading and a time zone, so that the
// same choices always give the same record. Times the user sets are wall-clock
// times of the zone; the server gets them in UTC ("yyyy-MM-dd HH:mm:ss"), converted
// by the zone's own rules (daylight saving included).

#include "ui/controls/CLXDriveListModel.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>

// What the settings step shows when OK is pressed.
struct SyncSettingsSnapshot {
    QString nameText;          // the name field, as typed
    int modeTag = 501;         // 501 one-way, 502 cumulative, 503 backup; 0 none on
    int channelCard = 2;       // 1 "fast", 2 "default", 3 "local"; 0 none selected
    bool immediately = true;   // Immediately chosen (Set time not)
    int cycleTag = 501;        // 501 once, 502 day, 503 week, 504 month; 0 none on
    QDate onceDate;            // the date field; invalid when it shows no date
    QString hour = QStringLiteral("00");
    QString minute = QStringLiteral("00");
    QString second = QStringLiteral("00");
    QString dayText;           // the day-of-month field
    int weekTag = 501;         // 501 Sunday .. 507 Saturday
    bool notice = false;
};

struct SyncSchedule {
    QString frequency = QStringLiteral("once");
    bool isCustom = false;
    QString executeTime;       // UTC, or empty
};

namespace SyncTaskRecord {

// "fast", "default" or "local".
QString channelWord(int card);
// "0", "1" or "2"; "0" for no item or another tag.
QString syncType(int modeTag);
// The mode title kept with a local task.
QString modeTitle(int modeTag);

// The localised default name, a blank and the local time as "MMddyyyyHHmm".
QString defaultName(const QDateTime& now, const QTimeZone& zone);
// The field's text unchanged, or the default name when it is empty.
QString taskName(const QString& field, const QDateTime& now, const QTimeZone& zone);

// The chosen weekday (501 Sunday .. 507 Saturday) in the Monday-to-Sunday week that
// holds today.
QDate weekdayDate(const QDate& today, int weekTag);

// Why a schedule cannot be sent.
enum class ScheduleProblem { None, NoDate };

// The schedule of the snapshot at the instant now, read in the zone. A "once" run
// at a set time needs a date: without one nothing is returned and problem says so.
std::optional<SyncSchedule> schedule(const SyncSettingsSnapshot& snapshot, const QDateTime& now,
                                     const QTimeZone& zone, ScheduleProblem* problem = nullptr);

// A local date and time of the zone as UTC text.
QString utcText(const QDate& date, const QTime& time, const QTimeZone& zone);

// A field's digits as a number (0 when there are none).
int fieldNumber(const QString& text);
// A "yyyy-M-d" date, leading zeros optional; invalid when unreadable.
QDate readDate(const QString& text);

// One element of a server task's "source_path".
QVariantMap sourceItem(const CLXDriveModel& item, const QString& sourceDriveType);
// The elements for the chosen items: a whole cloud's top folder ("0") ends the list.
QVariantList sourcePath(const QList<CLXDriveModelPtr>& selected, const QString& sourceDriveType);

struct Endpoints {
    QString sourceDriveID;
    QString targetDriveID;
    QString sourceDriveType;
    QString targetDriveType;
    QList<CLXDriveModelPtr> selected;
    CLXDriveModelPtr target;
};

// The 11 keys of a new server task.
QVariantMap serverCreate(const SyncSettingsSnapshot& snapshot, const SyncSchedule& schedule,
                         const Endpoints& endpoints, const QString& name);
// The 8 keys of a change to a scheduled task.
QVariantMap modify(const SyncSettingsSnapshot& snapshot, const SyncSchedule& schedule, const QString& taskID,
                   const QString& name);
// [the 8 keys of a local task, its LocalSyncTaskInfo]; icloud: the iCloud Drive
// shortcut (one-way sync, the default name).
QVariantList local(const SyncSettingsSnapshot& snapshot, const Endpoints& endpoints, const QString& name,
                   bool icloud);

// The analytics label of a server create or a change.
QString analyticsLabel(const SyncSettingsSnapshot& snapshot, const SyncSchedule& schedule);

} // namespace SyncTaskRecord
