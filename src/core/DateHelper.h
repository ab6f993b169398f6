#pragma once
// Date texts exchanged with the servers and shown by the screens, and a network time
// read from a web server's Date header. Server times are UTC and are formatted and
// parsed in the fixed zone "Africa/Bamako" (UTC all year). Stateless.
//
// Formats are Unicode date patterns ("yyyy-MM-dd HH:mm:ss").

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

class DateHelper {
public:
    // The public server asked for the network time unless a caller names another.
    static constexpr const char* kDefaultTimeServer = "http://example.com/";

    // The fixed zone of server times.
    static QTimeZone fixedTimeZone();

    // Seconds since 1970 as text in the fixed zone: mode 0 "yyyy/MM/dd", 1 "yyyy-MM-dd",
    // 2 "yyyy-MM-dd HH:mm:ss", 3 "yyyy-MM-dd HH:mm", 4 "yyyy-MM-dd HH-mm", 5 "yyyyMMdd",
    // 6 "HH:mm:ss", any other "MMddyyyyHHmm".
    static QString dateFrom1970ToString(double seconds, int mode);
    static QDateTime dateFrom1970(double seconds);
    // Now, in mode 2.
    static QString toDayDateString();
    // The text read with the pattern in the zone (locale en_US); nothing when it does not fit.
    static std::optional<QDateTime> dateFromString(const QString& text, const QString& format, const QTimeZone& zone);
    // The date's Unix time plus the zone's offset at that date: the seconds that, formatted
    // in the fixed zone, read as the zone's wall-clock time. 0 for an invalid date.
    static double getTimeStampFrom1970Date(const QDateTime& date, const QTimeZone& zone);
    // Calendar days from one date to the other in the system zone (negative when earlier).
    static qint64 getDaysFrom(const QDateTime& from, const QDateTime& to);

    // The current UTC instant from the server's Date header; nothing without an answer or a
    // usable header. Blocks up to 2 s, so it refuses the main thread (nothing there).
    static std::optional<QDateTime> getUTCInternetDate(const QString& server = QLatin1String(kDefaultTimeServer));
    // That instant shifted by +8 hours.
    static std::optional<QDateTime> getBeiJingInternetDate(const QString& server = QLatin1String(kDefaultTimeServer));
};
