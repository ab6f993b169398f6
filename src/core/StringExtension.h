#pragma once
// Operations on texts: numeric version comparison, containment, digests, GUIDs,
// hexadecimal, AES-256 Base64 encryption and resolution of links along a path.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

namespace StringExtension {

// A range in UTF-16 code units; `location == notFound` marks "no range".
struct TextRange {
    static constexpr qsizetype notFound = -1;
    qsizetype location = notFound;
    qsizetype length = 0;
    bool found() const { return location != notFound; }
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// Numeric comparison: digit runs compare by value, other characters one by one.
// Every test answers false for an empty (or null) argument.
bool isVersionMajor(const QString& self, const QString& version);         // self >  version
bool isVersionMajorEqual(const QString& self, const QString& version);    // self >= version
bool isVersionLess(const QString& self, const QString& version);          // self <  version
bool isVersionAscending(const QString& self, const QString& version);     // self <  version
bool isVersionLessEqual(const QString& self, const QString& version);     // self <= version
bool isVersionAscendingEqual(const QString& self, const QString& version);// self <= version
bool isVersionEqual(const QString& self, const QString& version);         // self == version

// An empty argument is never found.
bool contains(const QString& self, const QString& other);
bool containsString(const QString& self, const QString& other);
bool containsString(const QString& self, const QString& other, Qt::CaseSensitivity options);
bool startWithString(const QString& self, const QString& other);
bool startWithString(const QString& self, const QString& other, Qt::CaseSensitivity options);
// Covers both the instance and the class form: null or empty.
bool isNilOrEmpty(const QString& self);

// SHA-1 hex of the first length() bytes of the UTF-8 form (40 lower-case digits).
QString csha1(const QString& self);
// SHA-1 of the ASCII bytes, 20 raw bytes; empty for a text that is not ASCII.
QByteArray sha1(const QString& self);
// MD5 hex (32 lower-case digits) of the UTF-8 bytes up to the first zero byte.
QString md5(const QString& self);
// MD5 hex of all the bytes.
QString MD5FromData(const QByteArray& data);
// A new random UUID, upper case, 36 characters.
QString generateGUID();

QByteArray hexToBytes(const QString& self);
QString stringToHex(QByteArrayView bytes, qsizetype length);

enum class StringEncoding { UTF8, Latin1 };
// Nothing when the text cannot be represented in the encoding.
std::optional<QByteArray> toDataByEncoding(const QString& self, StringEncoding encoding);

TextRange rangeOfString(const QString& self, const QString& other, int occurrence);

// Standard Base64 of the AES-256 ciphertext of the UTF-8 bytes, and back. Nothing
// when the Base64, the decryption or the UTF-8 decoding fails.
std::optional<QString> AES256EncryptWithKey(const QString& self, const QString& key);
std::optional<QString> AES256DecryptWithKey(const QString& self, const QString& key);

// Link resolution along an absolute path. Linux has no Finder aliases, so the alias
// steps never find one.
std::optional<QString> stringByResolvingSymlinksAndAliases(const QString& self);
std::optional<QString> stringByIterativelyResolvingSymlinkOrAlias(const QString& self);
QString stringByResolvingSymlink(const QString& self);
QString stringByResolvingAlias(const QString& self);
std::optional<QString> stringByConditionallyResolvingSymlink(const QString& self);
std::optional<QString> stringByConditionallyResolvingAlias(const QString& self);

// Percent-encoding of the UTF-8 bytes: every byte outside the RFC 3986 unreserved set
// (A-Z a-z 0-9 "-._~") becomes "%" and two upper-case hex digits. The encoding
// argument is not consulted: the text is always encoded as UTF-8.
QString st_stringByAddingRFC3986PercentEscapesUsingEncoding(const QString& self, quint64 encoding);
QString st_urlEncodedString(const QString& self);

} // namespace StringExtension
