// The property-list reader on lists from outside: well-formed ones in both forms, and
// broken or hostile ones (NUL characters, dates the library cannot hold, bad tables).

#include "PropertyListBytes.h"

#include "SoftUpdate/PropertyListReader.h"

#include <QDateTime>
#include <QVariantMap>
#include <gtest/gtest.h>

using plisttest::BinaryList;
using plisttest::binaryUpdateList;
using plisttest::xmlUpdateList;

namespace {

QVariantMap productOf(const QVariant& root)
{
    return root.toMap().value("mac").toMap().value("update").toMap().value("product").toMap();
}

QByteArray xmlDate(const char* text)
{
    return QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>when</key><date>") + text +
           "</date><key>other</key><string>kept</string></dict></plist>";
}

QByteArray binaryDate(double seconds)
{
    BinaryList list;
    const int when = list.date(seconds);
    const int other = list.string(u"kept");
    return list.bytes(list.dict(std::vector<std::pair<std::u16string, int>>{{u"when", when}, {u"other", other}}));
}

} // namespace

TEST(PropertyListReader, ReadsHandWrittenBinaryAndXmlLists)
{
    const std::u16string longVersion = u"2.0.1 (build with a rather long name) \u00E9\u65E5";
    for (const QByteArray& data : {binaryUpdateList(u"build", u"20190501", longVersion),
                                   xmlUpdateList("build", "20190501", QString::fromStdU16String(longVersion).toStdString())}) {
        SCOPED_TRACE(data.left(8).toStdString());
        const QVariantMap product = productOf(PropertyListReader::read(data));
        EXPECT_EQ(product.value("build"), QVariant(QString("20190501")));
        EXPECT_EQ(product.value("min"), QVariant(QString("20180101")));
        EXPECT_EQ(product.value("version"), QVariant(QString::fromStdU16String(longVersion)));
    }
}

TEST(PropertyListReader, RefusesAnyListWhoseStringsOrKeysHoldANul)
{
    using namespace std::string_literals;
    const std::u16string nulText(u"2019\0" u"0501", 9);
    const std::u16string nulWide(u"\u00E9t\u00E9\0" u"x", 5);
    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"XML string", xmlUpdateList("build", "2019\0" "0501"s, "2.0")},
        {"XML key", xmlUpdateList("bu\0ild"s, "20190501", "2.0")},
        {"binary ASCII string", binaryUpdateList(u"build", nulText, u"2.0")},
        {"binary ASCII key", binaryUpdateList(std::u16string(u"bu\0ild", 6), u"20190501", u"2.0")},
        {"binary UTF-16 string", binaryUpdateList(u"build", u"20190501", nulWide)},
        {"binary UTF-16 key", binaryUpdateList(nulWide, u"20190501", u"2.0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.data.contains('\0') || c.data.startsWith("bplist00"));
        EXPECT_FALSE(PropertyListReader::read(c.data).isValid());
    }
}

TEST(PropertyListReader, DatesOutsideTheLibrarysRangeAreUnreadable)
{
    const QDateTime epoch(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    struct Case {
        const char* name;
        QByteArray data;
        QDateTime expected;  // invalid: unreadable
    };
    const Case cases[] = {
        {"XML 2019", xmlDate("2019-04-08T12:30:15Z"), QDateTime(QDate(2019, 4, 8), QTime(12, 30, 15), Qt::UTC)},
        {"XML 1950", xmlDate("1950-06-01T00:00:00Z"), QDateTime(QDate(1950, 6, 1), QTime(0, 0), Qt::UTC)},
        {"XML 1900", xmlDate("1900-01-01T00:00:00Z"), {}},
        {"XML 2100", xmlDate("2100-01-01T00:00:00Z"), {}},
        {"binary 2019", binaryDate(576419415.0), epoch.addSecs(576419415)},
        {"binary 1800", binaryDate(-6.3e9), {}},
        {"binary 2300", binaryDate(9.4e9), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariantMap root = PropertyListReader::read(c.data).toMap();
        EXPECT_EQ(root.value("other"), QVariant(QString("kept")));
        const QVariant when = root.value("when");
        if (c.expected.isValid()) {
            EXPECT_EQ(when.toDateTime(), c.expected);
        } else {
            EXPECT_FALSE(when.isValid()) << when.toDateTime().toString(Qt::ISODate).toStdString();
            EXPECT_TRUE(root.contains("when"));
        }
    }
}

TEST(PropertyListReader, BinaryListsWithBrokenTablesAreNotLists)
{
    const QByteArray good = binaryUpdateList(u"build", u"20190501", u"2.0");
    ASSERT_TRUE(PropertyListReader::read(good).isValid());

    auto withTrailerByte = [&](int fromEnd, char value) {
        QByteArray data = good;
        data[data.size() - fromEnd] = value;
        return data;
    };
    const QByteArray broken[] = {
        good.left(good.size() - 1),             // trailer cut short
        good.left(20),                          // almost nothing
        withTrailerByte(32 - 6, 0),             // offset size 0
        withTrailerByte(32 - 6, 9),             // offset size 9
        withTrailerByte(1, char(0xF0)),         // offset table beyond the end
        withTrailerByte(17, 0x7F),              // far more objects than the table holds
        QByteArray("bplist00"),
    };
    for (const QByteArray& data : broken)
        EXPECT_FALSE(PropertyListReader::read(data).isValid()) << data.toHex().toStdString();

    // A string object whose length runs past the table.
    BinaryList list;
    const int text = list.string(u"abc");
    QByteArray data = list.bytes(text);
    data[8] = char(0x5E);  // claims 14 ASCII characters
    EXPECT_FALSE(PropertyListReader::read(data).isValid());
}
