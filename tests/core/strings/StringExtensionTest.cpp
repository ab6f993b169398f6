#include "core/StringExtension.h"

#include "core/DataExtension.h"
#include "platform/Base64.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace StringExtension;

TEST(StringExtensionVersion, ComparesDigitRunsByValue)
{
    EXPECT_TRUE(isVersionMajorEqual("10", "10"));
    EXPECT_FALSE(isVersionMajor("9", "10"));
    EXPECT_TRUE(isVersionMajor("10.10", "10.9"));
    EXPECT_TRUE(isVersionLess("2019-04-08", "2019-10-01"));
    EXPECT_TRUE(isVersionAscending("1.2", "1.10"));
    EXPECT_TRUE(isVersionLessEqual("1.2", "1.2"));
    EXPECT_TRUE(isVersionAscendingEqual("1.2", "1.3"));
    EXPECT_TRUE(isVersionEqual("1.05", "1.5"));
    EXPECT_FALSE(isVersionEqual("1.5", "1.5.0"));
    EXPECT_TRUE(isVersionMajor("1.5.0", "1.5"));
    EXPECT_TRUE(isVersionMajor("100000000000000000000001", "99999999999999999999999"));  // beyond 64 bits

    using Test = bool (*)(const QString&, const QString&);
    for (Test test : {isVersionMajor, isVersionMajorEqual, isVersionLess, isVersionAscending,
                      isVersionLessEqual, isVersionAscendingEqual, isVersionEqual}) {
        EXPECT_FALSE(test("10", QString()));
        EXPECT_FALSE(test("", QStringLiteral("")));
    }
}

TEST(StringExtension, ContainmentAndEmptiness)
{
    EXPECT_TRUE(contains("Nubelink", "bel"));
    EXPECT_FALSE(contains("Nubelink", ""));
    EXPECT_FALSE(contains("Nubelink", "BEL"));
    EXPECT_TRUE(containsString("Nubelink", "BEL", Qt::CaseInsensitive));
    EXPECT_FALSE(containsString("Nubelink", ""));
    EXPECT_TRUE(startWithString("Nubelink", "Nube"));
    EXPECT_FALSE(startWithString("Nubelink", "nube"));
    EXPECT_TRUE(startWithString("Nubelink", "nube", Qt::CaseInsensitive));
    EXPECT_FALSE(startWithString("Nubelink", "link"));
    EXPECT_TRUE(isNilOrEmpty(QString()));
    EXPECT_TRUE(isNilOrEmpty(""));
    EXPECT_FALSE(isNilOrEmpty(" "));
}

TEST(StringExtension, Digests)
{
    EXPECT_EQ(csha1("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // Non-ASCII: only as many UTF-8 bytes as UTF-16 units. "é1" is 2 units, 3 UTF-8
    // bytes (c3 a9 31): the digest covers c3 a9.
    EXPECT_EQ(csha1(QStringLiteral("\u00E91")), "bf15be717ac1b080b4f1c456692825891ff5073d");
    EXPECT_EQ(md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(md5(QString::fromUtf16(u"ab\0cd", 5)), "187ef4436122d1cc2f40dc2b92f0eba0");  // stops at the zero
    EXPECT_EQ(MD5FromData("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(MD5FromData(QByteArray("ab\0cd", 5)), "5d622b3d4d8cc07754fd386e7f29326e");
    EXPECT_EQ(sha1("abc"), QByteArray::fromHex("a9993e364706816aba3e25717850c26c9cd0d89d"));
    EXPECT_TRUE(sha1(QStringLiteral("\u00E9")).isEmpty());
}

TEST(StringExtension, GuidHexAndOccurrences)
{
    const QString guid = generateGUID();
    EXPECT_EQ(guid.size(), 36);
    EXPECT_EQ(guid, guid.toUpper());
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$").match(guid).hasMatch());
    EXPECT_NE(generateGUID(), guid);

    EXPECT_EQ(hexToBytes(""), QByteArray());
    EXPECT_EQ(hexToBytes("a"), QByteArray());
    EXPECT_EQ(hexToBytes("00fFa17"), QByteArray::fromHex("00ffa1"));   // odd last character ignored
    EXPECT_EQ(hexToBytes("zz1z"), QByteArray::fromHex("0001"));        // leading digits of each pair
    EXPECT_EQ(stringToHex(QByteArray::fromHex("00ABff10"), 3), "00abff");
    EXPECT_EQ(stringToHex(QByteArray::fromHex("01"), 9), "01");
    EXPECT_EQ(toDataByEncoding(QStringLiteral("\u00E9"), StringEncoding::Latin1), QByteArray("\xE9"));
    EXPECT_FALSE(toDataByEncoding(QStringLiteral("\u20AC"), StringEncoding::Latin1));
    EXPECT_EQ(toDataByEncoding(QStringLiteral("\u20AC"), StringEncoding::UTF8), QByteArray("\xE2\x82\xAC"));

    const QString text = "a.b.c.d";
    EXPECT_EQ(rangeOfString(text, ".", 1), (TextRange{1, 1}));
    EXPECT_EQ(rangeOfString(text, ".", 3), (TextRange{5, 1}));
    EXPECT_FALSE(rangeOfString(text, ".", 4).found());
    EXPECT_FALSE(rangeOfString(text, ".", 0).found());
    EXPECT_FALSE(rangeOfString(text, "x", 2).found());
    EXPECT_EQ(rangeOfString("aaaa", "aa", 2), (TextRange{2, 2}));    // searches after each match
}

TEST(StringExtension, AesBase64TextRoundTrip)
{
    const QString password = QStringLiteral("p\u00E4ssw\u00F6rd 42");
    for (const QString& key : {QString(), QStringLiteral("a"), QStringLiteral("someone@example.com"),
                               QStringLiteral("a-rather-long-account-name@a-long-domain.example.org")}) {
        const auto stored = AES256EncryptWithKey(password, key);
        ASSERT_TRUE(stored);
        EXPECT_EQ(AES256DecryptWithKey(*stored, key), password);
    }
    // Reference value from `openssl enc -aes-256-cbc | base64`, key "secret" zero padded.
    EXPECT_EQ(AES256EncryptWithKey("Nubelink password 1", "secret"), "bVi/iLUm9LmfQEbhir8uvRQscEBwok/ORdFhUpmGpKI=");
    EXPECT_EQ(AES256DecryptWithKey("bVi/iLUm9LmfQEbhir8uvRQscEBwok/ORdFhUpmGpKI=", "secret"), "Nubelink password 1");
    EXPECT_EQ(AES256DecryptWithKey("AqoWvGOv6k+fAMeNA1b9dw==", QStringLiteral("\u00E9")), QStringLiteral("h\u00E9llo"));

    EXPECT_FALSE(AES256DecryptWithKey("not base64!", "secret"));
    EXPECT_FALSE(AES256DecryptWithKey("bVi/iLUm9LmfQEbhir8uvQ==", "secret"));   // one block of the above: bad padding
    // Plain bytes that are not UTF-8 give nothing.
    const QString latin1Cipher = QString::fromLatin1(
        Base64::encode(*DataExtension::AES256EncryptWithKey(QByteArray("\xFF\xFE"), "k")));
    EXPECT_FALSE(AES256DecryptWithKey(latin1Cipher, "k"));
}

TEST(StringExtension, ResolvesSymlinksAlongAPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Resolve the sandbox itself first, so the expected paths hold no links.
    const QString root = *stringByResolvingSymlinksAndAliases(dir.path());
    ASSERT_TRUE(QDir().mkpath(root + "/real/sub"));
    QFile file(root + "/real/sub/file.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_EQ(::symlink("real", QFile::encodeName(root + "/rel").constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(root + "/rel/sub").constData(), QFile::encodeName(root + "/abs").constData()), 0);
    ASSERT_EQ(::symlink("loop2", QFile::encodeName(root + "/loop1").constData()), 0);
    ASSERT_EQ(::symlink("loop1", QFile::encodeName(root + "/loop2").constData()), 0);

    EXPECT_EQ(stringByResolvingSymlinksAndAliases(root + "/rel/sub/file.txt"), root + "/real/sub/file.txt");
    // An absolute target is taken as written: links inside it stay.
    EXPECT_EQ(stringByResolvingSymlinksAndAliases(root + "/abs/./file.txt"), root + "/rel/sub/file.txt");
    EXPECT_EQ(stringByResolvingSymlinksAndAliases(root + "/real/../rel"), root + "/real");
    EXPECT_FALSE(stringByResolvingSymlinksAndAliases(root + "/rel/missing"));
    EXPECT_FALSE(stringByResolvingSymlinksAndAliases("relative/path"));
    EXPECT_FALSE(stringByResolvingSymlinksAndAliases(root + "/loop1"));   // a loop ends

    EXPECT_EQ(stringByConditionallyResolvingSymlink(root + "/rel"), root + "/real");
    EXPECT_FALSE(stringByConditionallyResolvingSymlink(root + "/real"));
    EXPECT_EQ(stringByResolvingSymlink(root + "/real"), root + "/real");
    EXPECT_EQ(stringByResolvingSymlink(root + "/abs"), root + "/rel/sub");   // absolute target as written
    EXPECT_EQ(stringByResolvingAlias(root + "/real"), root + "/real");
    EXPECT_FALSE(stringByConditionallyResolvingAlias(root + "/real/sub/file.txt"));
}
