#include "core/DateHelper.h"

#include "platform/Clock.h"
#include "platform/Dispatch.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <unicode/locid.h>
#include <unicode/parsepos.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace {

const char kFixedZone[] = "Africa/Bamako";
const char kBasePattern[] = "yyyy-MM-dd HH:mm:ss";
const char kBasePattern12[] = "yyyy-MM-dd hh:mm:ss";
const char kEpochText[] = "1970-01-01 00:00:00";
constexpr int kTimeoutMs = 2000;

icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// The ICU zone for a Qt zone; a zone ICU does not know by name (a fixed offset such as
// "UTC+08:00") becomes a fixed-offset zone.
std::unique_ptr<icu::TimeZone> icuZone(const QTimeZone& zone)
{
    if (!zone.isValid())
        return std::unique_ptr<icu::TimeZone>(icu::TimeZone::getGMT()->clone());
    const QByteArray id = zone.id();
    std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id.constData())));
    if (!tz || *tz == icu::TimeZone::getUnknown()) {
        const int offset = zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc()));
        tz = std::make_unique<icu::SimpleTimeZone>(offset * 1000, icu::UnicodeString::fromUTF8(id.constData()));
    }
    return tz;
}

QString patternForMode(int mode)
{
    switch (mode) {
    case 0: return QStringLiteral("yyyy/MM/dd");
    case 1: return QStringLiteral("yyyy-MM-dd");
    case 2: return QStringLiteral("yyyy-MM-dd HH:mm:ss");
    case 3: return QStringLiteral("yyyy-MM-dd HH:mm");
    case 4: return QStringLiteral("yyyy-MM-dd HH-mm");
    case 5: return QStringLiteral("yyyyMMdd");
    case 6: return QStringLiteral("HH:mm:ss");
    default: return QStringLiteral("MMddyyyyHHmm");
    }
}

// ICU formatters are slow to build (a listing formats every row) and not safe to
// share between threads, so each thread keeps its own per pattern, locale and zone.
icu::SimpleDateFormat* cachedFormatter(const QString& pattern, const icu::Locale& locale, const QTimeZone& zone)
{
    using Key = std::tuple<QString, std::string, QByteArray, bool>;
    thread_local std::map<Key, std::unique_ptr<icu::SimpleDateFormat>> cache;
    Key key(pattern, std::string(locale.getName()), zone.id(), zone.isValid());
    auto it = cache.find(key);
    if (it == cache.end()) {
        UErrorCode status = U_ZERO_ERROR;
        auto formatter = std::make_unique<icu::SimpleDateFormat>(toIcu(pattern), locale, status);
        if (U_FAILURE(status))
            formatter.reset();
        else
            formatter->adoptTimeZone(icuZone(zone).release());
        it = cache.emplace(std::move(key), std::move(formatter)).first;
    }
    return it->second.get();
}

QString format(const QDateTime& date, const QString& pattern, const QTimeZone& zone)
{
    if (!date.isValid())
        return {};
    // Display texts follow the process locale, as the screens do.
    icu::SimpleDateFormat* formatter = cachedFormatter(pattern, icu::Locale::getDefault(), zone);
    if (!formatter)
        return {};
    icu::UnicodeString out;
    formatter->format(UDate(date.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

// The date of the network-time answer: "Mon, 08 Apr 2019 13:05:09 GMT" without the
// weekday and the zone name.
std::optional<QDateTime> dateFromHeader(const QByteArray& header)
{
    const QString text = QString::fromLatin1(header);
    if (text.size() < 10)
        return std::nullopt;
    // The header is GMT by definition, so it is read as UTC directly.
    return DateHelper::dateFromString(text.mid(5, text.size() - 9), QStringLiteral("dd MMM yyyy HH:mm:ss"),
                                      QTimeZone::utc());
}

std::optional<QByteArray> fetchDateHeader(const QString& server)
{
    // Waiting here would stall the loop that runs the whole program.
    if (Dispatch::isMainThread())
        return std::nullopt;

    const QUrl url(server, QUrl::TolerantMode);
    if (!url.isValid())
        return std::nullopt;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setTransferTimeout(kTimeoutMs);

    QNetworkAccessManager manager;
    QEventLoop loop;
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), &QNetworkReply::abort);
    deadline.start(kTimeoutMs);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.stop();

    // An HTTP error status still carries the server's Date; only no answer at all counts.
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return std::nullopt;
    if (!reply->hasRawHeader("Date"))
        return std::nullopt;
    return reply->rawHeader("Date");
}

} // namespace

QTimeZone DateHelper::fixedTimeZone()
{
    return QTimeZone(QByteArray(kFixedZone));
}

QDateTime DateHelper::dateFrom1970(double seconds)
{
    // The base never changes: it is read once.
    static const std::optional<QDateTime> base = [] {
        const QTimeZone zone = fixedTimeZone();
        auto read = dateFromString(QLatin1String(kEpochText), QLatin1String(kBasePattern), zone);
        return read ? read : dateFromString(QLatin1String(kEpochText), QLatin1String(kBasePattern12), zone);
    }();
    if (!base)
        return {};
    return base->addMSecs(qint64(std::llround(seconds * 1000.0)));
}

QString DateHelper::dateFrom1970ToString(double seconds, int mode)
{
    return format(dateFrom1970(seconds), patternForMode(mode), fixedTimeZone());
}

QString DateHelper::toDayDateString()
{
    return dateFrom1970ToString(Clock::secondsSince1970(), 2);
}

std::optional<QDateTime> DateHelper::dateFromString(const QString& text, const QString& format, const QTimeZone& zone)
{
    if (text.isEmpty() || format.isEmpty())
        return std::nullopt;
    icu::SimpleDateFormat* formatter = cachedFormatter(format, icu::Locale("en_US"), zone);
    if (!formatter)
        return std::nullopt;
    formatter->setLenient(false);
    const icu::UnicodeString input = toIcu(text);
    icu::ParsePosition position(0);
    const UDate parsed = formatter->parse(input, position);
    // The whole text must fit the pattern.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length())
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(parsed), QTimeZone::utc());
}

double DateHelper::getTimeStampFrom1970Date(const QDateTime& date, const QTimeZone& zone)
{
    if (!date.isValid())
        return 0;
    // The offset in force at that date: a summer date gets the summer offset.
    const int offset = zone.isValid() ? zone.offsetFromUtc(date) : 0;
    return date.toMSecsSinceEpoch() / 1000.0 + offset;
}

qint64 DateHelper::getDaysFrom(const QDateTime& from, const QDateTime& to)
{
    if (!from.isValid() || !to.isValid())
        return 0;
    const QTimeZone zone = QTimeZone::systemTimeZone();
    return from.toTimeZone(zone).date().daysTo(to.toTimeZone(zone).date());
}

std::optional<QDateTime> DateHelper::getUTCInternetDate(const QString& server)
{
    const std::optional<QByteArray> header = fetchDateHeader(server);
    if (!header)
        return std::nullopt;
    return dateFromHeader(*header);
}

std::optional<QDateTime> DateHelper::getBeiJingInternetDate(const QString& server)
{
    const std::optional<QDateTime> utc = getUTCInternetDate(server);
    if (!utc)
        return std::nullopt;
    return utc->addSecs(28800);
}
