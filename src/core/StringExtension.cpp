#include "core/StringExtension.h"

#include "core/DataExtension.h"
#include "platform/Base64.h"
#include "platform/Crypto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace StringExtension {

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// -1, 0 or 1: digit runs by value, everything else by UTF-16 code unit.
int numericCompare(const QString& a, const QString& b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            qsizetype ie = i;
            while (ie < a.size() && isDigit(a[ie]))
                ++ie;
            qsizetype je = j;
            while (je < b.size() && isDigit(b[je]))
                ++je;
            qsizetype is = i;
            while (is + 1 < ie && a[is] == u'0')
                ++is;
            qsizetype js = j;
            while (js + 1 < je && b[js] == u'0')
                ++js;
            const qsizetype la = ie - is;
            const qsizetype lb = je - js;
            if (la != lb)
                return la < lb ? -1 : 1;
            const int c = QStringView(a).sliced(is, la).compare(QStringView(b).sliced(js, lb));
            if (c != 0)
                return c < 0 ? -1 : 1;
            i = ie;
            j = je;
            continue;
        }
        if (a[i] != b[j])
            return a[i].unicode() < b[j].unicode() ? -1 : 1;
        ++i;
        ++j;
    }
    const bool aDone = i >= a.size();
    const bool bDone = j >= b.size();
    if (aDone && bDone)
        return 0;
    return aDone ? -1 : 1;
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

QString standardizePath(const QString& path)
{
    QString expanded = path;
    if (expanded == u"~" || expanded.startsWith(u"~/"))
        expanded = QDir::homePath() + expanded.mid(1);
    return expanded.isEmpty() ? expanded : QDir::cleanPath(expanded);
}

std::optional<std::filesystem::file_status> linkStatus(const QString& path)
{
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(QFile::encodeName(path).toStdString(), ec);
    if (ec || !std::filesystem::exists(status))
        return std::nullopt;
    return status;
}

// A link loop must end; this is the kernel's own hop limit.
constexpr int kMaxLinkHops = 40;

} // namespace

bool isVersionMajor(const QString& self, const QString& version)
{
    return !version.isEmpty() && numericCompare(self, version) > 0;
}

bool isVersionMajorEqual(const QString& self, const QString& version)
{
    return !version.isEmpty() && numericCompare(self, version) >= 0;
}

bool isVersionLess(const QString& self, const QString& version)
{
    return !version.isEmpty() && numericCompare(self, version) < 0;
}

bool isVersionAscending(const QString& self, const QString& version)
{
    return isVersionLess(self, version);
}

bool isVersionLessEqual(const QString& self, const QString& version)
{
    return !version.isEmpty() && numericCompare(self, version) <= 0;
}

bool isVersionAscendingEqual(const QString& self, const QString& version)
{
    return isVersionLessEqual(self, version);
}

bool isVersionEqual(const QString& self, const QString& version)
{
    return !version.isEmpty() && numericCompare(self, version) == 0;
}

bool contains(const QString& self, const QString& other)
{
    return !other.isEmpty() && self.contains(other);
}

bool containsString(const QString& self, const QString& other)
{
    return containsString(self, other, Qt::CaseSensitive);
}

bool containsString(const QString& self, const QString& other, Qt::CaseSensitivity options)
{
    return !other.isEmpty() && self.contains(other, options);
}

bool startWithString(const QString& self, const QString& other)
{
    return startWithString(self, other, Qt::CaseSensitive);
}

bool startWithString(const QString& self, const QString& other, Qt::CaseSensitivity options)
{
    return !other.isEmpty() && self.startsWith(other, options);
}

bool isNilOrEmpty(const QString& self)
{
    return self.isEmpty();
}

QString csha1(const QString& self)
{
    const QByteArray bytes = self.toUtf8().left(self.size());
    return QString::fromLatin1(Crypto::sha1(bytes).toHex());
}

QByteArray sha1(const QString& self)
{
    for (QChar c : self) {
        if (c.unicode() > 0x7F)
            return {};
    }
    return Crypto::sha1(self.toLatin1());
}

QString md5(const QString& self)
{
    QByteArray bytes = self.toUtf8();
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromLatin1(Crypto::md5(bytes).toHex());
}

QString MD5FromData(const QByteArray& data)
{
    return QString::fromLatin1(Crypto::md5(data).toHex());
}

QString generateGUID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QByteArray hexToBytes(const QString& self)
{
    QByteArray out;
    if (self.size() < 2)
        return out;
    out.reserve(self.size() / 2);
    for (qsizetype i = 0; i + 1 < self.size(); i += 2) {
        // Leading hex digits of the pair, like a C hex scan of two characters.
        int value = 0;
        for (qsizetype k = i; k < i + 2; ++k) {
            const int digit = hexValue(self[k]);
            if (digit < 0)
                break;
            value = value * 16 + digit;
        }
        out.append(static_cast<char>(value & 0xFF));
    }
    return out;
}

QString stringToHex(QByteArrayView bytes, qsizetype length)
{
    const qsizetype n = std::clamp<qsizetype>(length, 0, bytes.size());
    return QString::fromLatin1(bytes.first(n).toByteArray().toHex());
}

std::optional<QByteArray> toDataByEncoding(const QString& self, StringEncoding encoding)
{
    switch (encoding) {
    case StringEncoding::UTF8:
        return self.toUtf8();
    case StringEncoding::Latin1:
        for (QChar c : self) {
            if (c.unicode() > 0xFF)
                return std::nullopt;
        }
        return self.toLatin1();
    }
    return std::nullopt;
}

TextRange rangeOfString(const QString& self, const QString& other, int occurrence)
{
    if (occurrence <= 0 || other.isEmpty())
        return {};
    qsizetype at = self.indexOf(other);
    for (int n = 1; n < occurrence && at >= 0; ++n)
        at = self.indexOf(other, at + other.size());
    if (at < 0)
        return {};
    return {at, other.size()};
}

std::optional<QString> AES256EncryptWithKey(const QString& self, const QString& key)
{
    const auto cipher = DataExtension::AES256EncryptWithKey(self.toUtf8(), key);
    if (!cipher)
        return std::nullopt;
    return QString::fromLatin1(Base64::encode(*cipher));
}

std::optional<QString> AES256DecryptWithKey(const QString& self, const QString& key)
{
    const auto cipher = Base64::decode(self.toLatin1());
    if (!cipher)
        return std::nullopt;
    const auto plain = DataExtension::AES256DecryptWithKey(*cipher, key);
    if (!plain)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(*plain);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> stringByResolvingSymlinksAndAliases(const QString& self)
{
    const QString path = standardizePath(self);
    if (!path.startsWith(u'/'))
        return std::nullopt;
    QString resolved = QStringLiteral("/");
    const QStringList components = path.split(u'/', Qt::SkipEmptyParts);
    for (const QString& component : components) {
        const QString next = resolved.endsWith(u'/') ? resolved + component : resolved + u'/' + component;
        const auto step = stringByIterativelyResolvingSymlinkOrAlias(next);
        if (!step)
            return std::nullopt;
        resolved = *step;
    }
    return resolved;
}

std::optional<QString> stringByIterativelyResolvingSymlinkOrAlias(const QString& self)
{
    QString path = self;
    auto status = linkStatus(path);
    if (!status)
        return std::nullopt;
    for (int hops = 0; std::filesystem::is_symlink(*status); ++hops) {
        if (hops >= kMaxLinkHops)
            return std::nullopt;
        const auto target = stringByConditionallyResolvingSymlink(path);
        if (!target)
            return std::nullopt;
        path = *target;
        status = linkStatus(path);
        if (!status)
            return std::nullopt;
    }
    if (!std::filesystem::is_directory(*status)) {
        // No Finder aliases on this platform: nothing to follow.
        if (const auto target = stringByConditionallyResolvingAlias(path))
            path = *target;
    }
    return path;
}

QString stringByResolvingSymlink(const QString& self)
{
    return stringByConditionallyResolvingSymlink(self).value_or(self);
}

QString stringByResolvingAlias(const QString& self)
{
    return stringByConditionallyResolvingAlias(self).value_or(self);
}

std::optional<QString> stringByConditionallyResolvingSymlink(const QString& self)
{
    const auto status = linkStatus(self);
    if (!status || !std::filesystem::is_symlink(*status))
        return std::nullopt;
    std::error_code ec;
    const auto target = std::filesystem::read_symlink(QFile::encodeName(self).toStdString(), ec);
    if (ec)
        return std::nullopt;
    QString destination = QFile::decodeName(QByteArray::fromStdString(target.string()));
    if (destination.startsWith(u'/'))
        return destination;
    const QString folder = QFileInfo(self).path();
    return standardizePath(folder + u'/' + destination);
}

std::optional<QString> stringByConditionallyResolvingAlias(const QString&)
{
    return std::nullopt;
}

QString st_stringByAddingRFC3986PercentEscapesUsingEncoding(const QString& self, quint64 encoding)
{
    Q_UNUSED(encoding);
    // QUrl's encoder leaves exactly the unreserved set as is and writes upper-case hex.
    return QString::fromLatin1(QUrl::toPercentEncoding(self));
}

QString st_urlEncodedString(const QString& self)
{
    constexpr quint64 kUTF8StringEncoding = 4;
    return st_stringByAddingRFC3986PercentEscapesUsingEncoding(self, kUTF8StringEncoding);
}

} // namespace StringExtension
