/*
 * Reads and writes the small JSON record a resumed download keeps beside its partial file, and
 * reads Content-Range values strictly. load and save both run every text field through printable:
 * on load, a record with control characters or an over-long value is refused; on save, such a
 * record's file is removed instead of written. decimal backs parseContentRange by taking only
 * plain digits. totalSize is stored as a JSON number, which is a double, so it is bounded when
 * read back.
 */
#include "CloudAPI/transfer/ResumeRecord.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>


namespace {

// A record is a few hundred bytes; anything larger is not one of ours.
constexpr qint64 kMaximumRecordSize = 16 * 1024;
// A header value kept in a record stays printable and short.
constexpr qsizetype kMaximumValidatorSize = 1024;

// False for any control byte (below 0x20, or DEL) and for values over 1024 bytes. Bytes from 0x80
// up pass, and so does an empty value.
bool printable(const QByteArray& value)
{
    for (const char c : value) {
        if (uchar(c) < 0x20 || uchar(c) == 0x7F)
            return false;
    }
    return value.size() <= kMaximumValidatorSize;
}

// Decimal digits only, no sign, no blanks, within qint64.
std::optional<qint64> decimal(QByteArrayView text)
{
    // At most 18 digits: 999,999,999,999,999,999 is below the qint64 maximum, so the running value
    // cannot overflow.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

QByteArray ResumeRecord::ifRangeValidator() const
{
    // A weak tag such as W/"x" falls through to Last-Modified, which may itself be empty.
    if (!etag.isEmpty() && !etag.startsWith("W/"))
        return etag;
    return lastModified;
}

bool ResumeRecord::validatorsDiffer(const QByteArray& replyEtag, const QByteArray& replyLastModified) const
{
    // ETags decide when both sides have one. A difference is claimed only when both sides carry
    // the same kind of validator, so a reply with neither gives false.
    if (!etag.isEmpty() && !replyEtag.isEmpty())
        return etag != replyEtag;
    if (!lastModified.isEmpty() && !replyLastModified.isEmpty())
        return lastModified != replyLastModified;
    return false;
}

std::optional<ResumeRecord> ResumeRecord::load(const QString& path)
{
    QFile file(path);
    // A file over the size limit, or one that cannot be opened (a missing one included), gives no
    // record.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaximumRecordSize)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.read(kMaximumRecordSize));
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    ResumeRecord record;
    record.etag = object.value(QStringLiteral("etag")).toString().toLatin1();
    record.lastModified = object.value(QStringLiteral("lastModified")).toString().toLatin1();
    // A missing or non-numeric "size" reads as -1. Values at or above 9.0e15 also count as
    // unknown, which keeps them within the range a double holds exactly.
    const double size = object.value(QStringLiteral("size")).toDouble(-1);
    record.totalSize = size >= 0 && size < 9.0e15 ? qint64(size) : -1;
    record.version = object.value(QStringLiteral("version")).toString().toUtf8();
    if (!printable(record.etag) || !printable(record.lastModified) || !printable(record.version))
        return std::nullopt;
    return record;
}

bool ResumeRecord::save(const QString& path) const
{
    if (isEmpty() || !printable(etag) || !printable(lastModified) || !printable(version)) {
        remove(path);
        // An empty record counts as saved once its file is gone. A record with unprintable fields
        // is removed and reported as not saved.
        return isEmpty();
    }
    QJsonObject object;
    if (!etag.isEmpty())
        object.insert(QStringLiteral("etag"), QString::fromLatin1(etag));
    if (!lastModified.isEmpty())
        object.insert(QStringLiteral("lastModified"), QString::fromLatin1(lastModified));
    if (totalSize >= 0)
        object.insert(QStringLiteral("size"), double(totalSize));
    if (!version.isEmpty())
        object.insert(QStringLiteral("version"), QString::fromUtf8(version));
    // Written beside and renamed over: a link planted at the path is replaced, not followed.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // commit renames the temporary file over the path only if every write succeeded; otherwise the
    // old record stays.
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    return file.commit();
}

void ResumeRecord::remove(const QString& path)
{
    QFile::remove(path);
}

std::optional<ContentRange> parseContentRange(const QByteArray& value)
{
    const QByteArray text = value.trimmed();
    constexpr QByteArrayView unit("bytes ");
    // At least one character must follow "bytes ", and the unit's case is ignored, so "Bytes
    // 0-99/1000" passes like "bytes 0-99/1000".
    if (text.size() <= unit.size() || QByteArrayView(text).first(unit.size()).compare(unit, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QByteArrayView rest = QByteArrayView(text).sliced(unit.size());
    const qsizetype dash = rest.indexOf('-');
    const qsizetype slash = rest.indexOf('/');
    // The dash must come before the slash, so "bytes 5/10-9" is refused.
    if (dash < 0 || slash < 0 || slash < dash)
        return std::nullopt;
    const auto first = decimal(rest.first(dash));
    const auto last = decimal(rest.sliced(dash + 1, slash - dash - 1));
    const QByteArrayView completeText = rest.sliced(slash + 1);
    if (!first || !last || *first > *last)
        return std::nullopt;
    ContentRange range;
    range.first = *first;
    range.last = *last;
    if (completeText != QByteArrayView("*")) {
        const auto complete = decimal(completeText);
        // For example, "bytes 0-99/100" gives first 0, last 99, complete 100 and length 100.
        // "bytes 0-100/100" is refused because last must be below complete.
        if (!complete || *last >= *complete)
            return std::nullopt;
        range.complete = *complete;
    }
    return range;
}
