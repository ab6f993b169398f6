/*
 * Builds what the task service receives from a snapshot of the sync settings. It maps the channel
 * and mode tags to words and titles, and names tasks with a local time stamp. It turns the
 * schedule fields into a UTC execute time and a frequency. Callers run schedule first and pass its
 * result to serverCreate, modify and analyticsLabel. A local task is instead built by local with
 * no schedule.
 */
#include "ui/sync/SyncTaskRecord.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "core/LocalizedText.h"
#include "core/ProviderDescriptor.h"
#include "hub/CLXOfflineTaskManager.h"

#include <algorithm>

namespace SyncTaskRecord {

namespace K = SyncTaskSettingsKey;

// Card 1 gives "fast" and 2 gives "default"; any other card gives "local".
QString channelWord(int card)
{
    switch (card) {
    case 1: return QStringLiteral("fast");
    case 2: return QStringLiteral("default");
    default: return QStringLiteral("local");
    }
}

// Mode tag 502 maps to "1" and 503 to "2"; anything else to "0".
QString syncType(int modeTag)
{
    switch (modeTag) {
    case 502: return QStringLiteral("1");
    case 503: return QStringLiteral("2");
    default: return QStringLiteral("0");
    }
}

QString modeTitle(int modeTag)
{
    switch (modeTag) {
    case 502: return QStringLiteral("One-way Cumulative Sync");
    case 503: return QStringLiteral("One-way Backup Sync");
    default: return QStringLiteral("One-way Sync");
    }
}

// The stamp uses the given zone. When the date-time cannot be formatted, the name is the localized
// base alone.
QString defaultName(const QDateTime& now, const QTimeZone& zone)
{
    const QString base = LocalizedText(QStringLiteral("SyncFileTaskControl_TaskName"));
    const QString stamp = now.toTimeZone(zone).toString(QStringLiteral("MMddyyyyHHmm"));
    return stamp.isEmpty() ? base : base + QLatin1Char(' ') + stamp;
}

QString taskName(const QString& field, const QDateTime& now, const QTimeZone& zone)
{
    return field.isEmpty() ? defaultName(now, zone) : field;
}

// Returns a day of today's Monday-based week, which can be earlier than today. For a Wednesday,
// Monday is two days back. Tag 504 then gives offset 2, the Wednesday itself, and 501 gives 6, the
// Sunday. Tags outside 501–507 clamp to Monday or Saturday.
QDate weekdayDate(const QDate& today, int weekTag)
{
    if (!today.isValid())
        return {};
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    // Sunday (501) closes the week; Monday (502) opens it.
    const int offset = weekTag == 501 ? 6 : std::clamp(weekTag - 502, 0, 5);
    return monday.addDays(offset);
}

// Reads leading digits only and stops at the first non-digit. For example, "12a" gives 12, while
// "x5" and "" give 0. The cap keeps very long digit runs from overflowing.
int fieldNumber(const QString& text)
{
    int value = 0;
    for (const QChar c : text) {
        if (!c.isDigit())
            break;
        value = std::min(value * 10 + c.digitValue(), 1000000);
    }
    return value;
}

// Expects three dash-separated integers, year first. Other shapes give an invalid date, and so do
// impossible values such as month 13, through QDate.
QDate readDate(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('-'));
    if (parts.size() != 3)
        return {};
    bool ok[3] = {};
    const int y = parts[0].toInt(&ok[0]);
    const int m = parts[1].toInt(&ok[1]);
    const int d = parts[2].toInt(&ok[2]);
    if (!ok[0] || !ok[1] || !ok[2])
        return {};
    return QDate(y, m, d);
}

// The wall-clock time is read in the given zone and then written as UTC.
QString utcText(const QDate& date, const QTime& time, const QTimeZone& zone)
{
    return QDateTime(date, time, zone).toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A nullopt result is returned only for a once-run without a valid date; callers show the NoDate
// warning for it. Running immediately, or an unknown cycle tag, returns the default schedule with
// no execute time set.
std::optional<SyncSchedule> schedule(const SyncSettingsSnapshot& s, const QDateTime& now, const QTimeZone& zone,
                                     ScheduleProblem* problem)
{
    if (problem)
        *problem = ScheduleProblem::None;
    SyncSchedule result;
    if (s.immediately)
        return result;
    const QDate today = now.toTimeZone(zone).date();
    QDate date;
    switch (s.cycleTag) {
    case 501:
        if (!s.onceDate.isValid()) {
            if (problem)
                *problem = ScheduleProblem::NoDate;
            return std::nullopt;
        }
        date = s.onceDate;
        break;
    case 502:
        date = today;
        result.frequency = QStringLiteral("day");
        break;
    case 503:
        date = weekdayDate(today, s.weekTag);
        result.frequency = QStringLiteral("week");
        break;
    // The day is clamped to the current month: "31" in a 30-day month gives 30, and an empty field
    // gives 1.
    case 504: {
        // A day past the month's end runs on its last day.
        const int day = std::clamp(fieldNumber(s.dayText), 1, today.daysInMonth());
        date = QDate(today.year(), today.month(), day);
        result.frequency = QStringLiteral("month");
        break;
    }
    default:
        return result;
    }
    // Each time field is capped separately, so hour "99" becomes 23 and an empty minute becomes 0.
    const QTime time(std::min(fieldNumber(s.hour), 23), std::min(fieldNumber(s.minute), 59),
                     std::min(fieldNumber(s.second), 59));
    result.isCustom = true;
    result.executeTime = utcText(date, time, zone);
    return result;
}

QVariantMap sourceItem(const CLXDriveModel& item, const QString& sourceDriveType)
{
    const ProviderDescriptor* row = ProviderRegistry::find(sourceDriveType);
    const bool social = row && row->socialSource;
    QVariantMap map;
    map.insert(QStringLiteral("id"), item.itemIDOrPath());
    map.insert(QStringLiteral("type"), QStringLiteral("all"));
    // Rows count as folders unless the source is a social source and the row is not a folder. The
    // album is sent only when set.
    map.insert(QStringLiteral("folder"), item.fileTypeEnum() == FileTypeCode::Folder || !social);
    if (!item.albumID().isNull())
        map.insert(QStringLiteral("album"), item.albumID());
    return map;
}

QVariantList sourcePath(const QList<CLXDriveModelPtr>& selected, const QString& sourceDriveType)
{
    QVariantList list;
    for (const auto& item : selected) {
        if (!item)
            continue;
        // A row whose ID is "0" ends the list, so it and any rows after it are left out.
        if (item->itemIDOrPath() == QLatin1String("0"))
            break;
        list << sourceItem(*item, sourceDriveType);
    }
    return list;
}

QVariantMap serverCreate(const SyncSettingsSnapshot& s, const SyncSchedule& schedule, const Endpoints& e,
                         const QString& name)
{
    QVariantMap record;
    record.insert(K::sourceDriveID, e.sourceDriveID);
    record.insert(K::targetDriveID, e.targetDriveID);
    record.insert(K::sourcePath, sourcePath(e.selected, e.sourceDriveType));
    const QString targetID = e.target ? e.target->itemIDOrPath() : QString();
    // A target ID of "0" is sent as an empty target path.
    record.insert(K::targetPath, targetID == QLatin1String("0") ? QString() : targetID);
    record.insert(K::syncType, syncType(s.modeTag));
    record.insert(K::executeTime, schedule.executeTime);
    record.insert(K::frequency, schedule.frequency);
    record.insert(K::name, name);
    record.insert(K::isCustom, schedule.isCustom);
    record.insert(K::channel, channelWord(s.channelCard));
    record.insert(K::notice, s.notice);
    return record;
}

// A change carries no drives or paths, only the task ID with the name, mode, channel, schedule and
// notice.
QVariantMap modify(const SyncSettingsSnapshot& s, const SyncSchedule& schedule, const QString& taskID,
                   const QString& name)
{
    QVariantMap record;
    record.insert(K::name, name);
    record.insert(K::channel, channelWord(s.channelCard));
    record.insert(K::taskID, taskID);
    record.insert(K::syncType, syncType(s.modeTag));
    record.insert(K::frequency, schedule.frequency);
    record.insert(K::executeTime, schedule.executeTime);
    record.insert(K::isCustom, schedule.isCustom);
    record.insert(K::notice, s.notice);
    return record;
}

// Unlike serverCreate, the local request keeps the selected rows and the target as model objects
// rather than ID maps. It sends no schedule, and the second list element describes the drive types
// and mode title.
QVariantList local(const SyncSettingsSnapshot& s, const Endpoints& e, const QString& name, bool icloud)
{
    // iCloud always uses tag 501, so its sync type is "0" and its title is "One-way Sync".
    const int modeTag = icloud ? 501 : s.modeTag;
    QVariantList items;
    for (const auto& item : e.selected)
        items << QVariant::fromValue(item);
    QVariantMap record;
    record.insert(K::sourceDriveID, e.sourceDriveID);
    record.insert(K::targetDriveID, e.targetDriveID);
    record.insert(K::sourcePath, items);
    record.insert(K::targetPath, QVariant::fromValue(e.target));
    record.insert(K::syncType, syncType(modeTag));
    record.insert(K::executeTime, QString());
    record.insert(K::name, name);
    record.insert(K::channel, QStringLiteral("local"));
    QVariantMap info;
    info.insert(K::sourceType, e.sourceDriveType);
    info.insert(K::targetType, e.targetDriveType);
    info.insert(K::syncTypeName, modeTitle(modeTag));
    return {record, info};
}

// A scheduled label reads like "One-way Backup Sync---week " followed by the execute time. An
// immediate one reads "One-way Sync---Immediately". "---notification" is appended when notice is
// on.
QString analyticsLabel(const SyncSettingsSnapshot& s, const SyncSchedule& schedule)
{
    QString label = s.immediately ? QStringLiteral("%1---Immediately").arg(modeTitle(s.modeTag))
                                  : QStringLiteral("%1---%2 %3").arg(modeTitle(s.modeTag), schedule.frequency,
                                                                     schedule.executeTime);
    if (s.notice)
        label += QStringLiteral("---notification");
    return label;
}

} // namespace SyncTaskRecord
