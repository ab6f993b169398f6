#include "core/StringHelper.h"

#include "platform/UserDefaults.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QJsonDocument>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

void useLanguage(const QString& language)
{
    UserDefaults::standard().setObject("AppleLanguages", QStringList{language});
}

} // namespace

TEST(StringHelperSize, SizeTextsPickTheUnitOnlyPast1024)
{
    useLanguage("en");
    struct Case { int64_t bytes; int reserved; const char* text; };
    const Case cases[] = {
        {0, 2, " 0B"},
        {1023, 2, " 1023B"},
        {-5, 2, " -5B"},
        {1024, 2, " 1.00 KB"},
        {1536, 0, " 2 KB"},
        {1536, 1, " 1.5 KB"},
        {1536, 3, " 1.500 KB"},
        {1536, 4, " 1.5000 KB"},
        {1536, 7, " 1.50 KB"},
        {1048576, 2, " 1024.00 KB"},
        {1048577, 2, " 1.00 MB"},
        {1073741825, 2, " 1.00 GB"},
        {1099511627776LL, 2, " 1024.00 GB"},
        {1099511627777LL, 2, " 1.00 TB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(StringHelper::getFileSizeString(c.bytes, c.reserved), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(StringHelper::Rounding(3.14159, 3, "X"), " 3.142 X");
}

TEST(StringHelperSize, GigabyteTextHasNoLeadingBlank)
{
    useLanguage("en");
    EXPECT_EQ(StringHelper::getFileSizeStringOfGB(0, 2), "0GB");
    EXPECT_EQ(StringHelper::getFileSizeStringOfGB(1LL << 29, 0), "0.50GB");
    EXPECT_EQ(StringHelper::getFileSizeStringOfGB(3LL << 30, 2), "3GB");
    useLanguage("fr");
    EXPECT_EQ(StringHelper::getFileSizeString(2048, 2), " 2.00 Ko");
}

TEST(StringHelper, DurationTexts)
{
    struct Case { int64_t ms; const char* text; };
    for (const Case& c : {Case{0, ""}, Case{999, ""}, Case{1000, "00:01"}, Case{61999, "01:01"},
                          Case{3599999, "59:59"}, Case{3600000, "01:00:00"}, Case{3723000, "01:02:03"},
                          Case{100LL * 3600000, "100:00:00"}}) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(StringHelper::getTimeString(c.ms), QString::fromLatin1(c.text));
    }
}

TEST(StringHelper, ColourParsingKeepsAlphaUndivided)
{
    const QColor red = StringHelper::getColorFromString("255,0,0,0.5");
    EXPECT_EQ(red.spec(), QColor::Rgb);
    EXPECT_DOUBLE_EQ(red.redF(), 1.0);
    EXPECT_DOUBLE_EQ(red.greenF(), 0.0);
    EXPECT_NEAR(red.alphaF(), 0.5, 1e-4);
    EXPECT_EQ(StringHelper::getColorFromString("255,0,0,1"), QColor(255, 0, 0, 255));
    EXPECT_EQ(StringHelper::getColorFromString("51,51,51,1"), QColor(51, 51, 51));
    EXPECT_EQ(StringHelper::getColorFromString(" 51, 102 ,153 , 1"), QColor(51, 102, 153));
    EXPECT_EQ(StringHelper::getColorFromString(QString()), QColor(0, 0, 0, 0));
    EXPECT_EQ(StringHelper::getColorFromString("10,20"), QColor(10, 20, 0, 0));
    EXPECT_EQ(StringHelper::getColorFromString("abc,255,x,1"), QColor(0, 255, 0, 255));
}

TEST(StringHelperChecks, EmailMatchesTheWholeText)
{
    struct Case { QString email; bool right; };
    const Case cases[] = {
        {"user@example.com", true},
        {"  first.last@my-domain.com  ", true},
        {"a_b-c@example.co", true},
        {"x@example.abcde", true},
        {"x@mail.example.com", true},                     // sub-domains
        {"first.last@eu.mail.my-domain.co.uk", true},
        {"x@a-b.c-d.example.org", true},
        {"x@mail.example.c", false},
        {"x@mail example.com", false},
        {QStringLiteral("x@\u4F8B\u5B50.com"), true},     // \w covers every script
        {"x@example.c", false},                           // one letter
        {"x@example.museum", false},                      // six letters
        {"first last@example.com", false},
        {QStringLiteral("\u00E9@example.com"), false},    // local part is ASCII only
        {"user@example.com trailing", false},
        {"user@example.com\nuser@example.com", false},
        {"", false},
        {"@example.com", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email.toStdString());
        EXPECT_EQ(StringHelper::checkEmailIsRight(c.email), c.right);
    }
}

TEST(StringHelperChecks, EmailCheckEndsOnTextsThatBacktrackHard)
{
    // Nested repetition in the pattern makes this exponential; it must still end soon.
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(StringHelper::checkEmailIsRight("a@" + QString(60, u'a') + "!"));
    EXPECT_LT(timer.elapsed(), 30000);
}

TEST(StringHelperChecks, EmailCheckAnswersTextsThatOnceBacktracked)
{
    // Wrong texts whose domain part the old nested repeat split every possible way.
    const QString run(40, u'a');
    const QString wrong[] = {
        "a@" + run + "!",
        "a@" + run + "-",
        "a@" + QString("a-").repeated(20) + "!",
        "a@" + run + "." + run + "." + run + "!",
        "a@" + run + "." + run + ".c",
        "a@" + QString("ab.").repeated(15) + "c!",
    };
    for (const QString& text : wrong) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(StringHelper::checkEmailIsRight(text));
    }
    // Long right texts are still right (the match-step budget is not what decides).
    EXPECT_TRUE(StringHelper::checkEmailIsRight("a@" + run + ".com"));
    EXPECT_TRUE(StringHelper::checkEmailIsRight("a@" + QString("ab-cd.").repeated(20) + "com"));
}

TEST(StringHelperChecks, PasswordAndLocalPartLengths)
{
    struct Case { QString password; bool right; };
    const Case cases[] = {
        {"abc123", true}, {"1a2b3c4d", true}, {QString(29, u'a') + "1", true},
        {"abcdef", false}, {"123456", false}, {"ab12c", false}, {"abc 123", false},
        {QString(30, u'a') + "1", false}, {QStringLiteral("abc12\u00E9"), false}, {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password.toStdString());
        EXPECT_EQ(StringHelper::checkPasswordIsRight(c.password), c.right);
    }

    EXPECT_TRUE(StringHelper::checkEmailIslengthMore(QString(40, u'a') + "@example.com"));
    EXPECT_FALSE(StringHelper::checkEmailIslengthMore(QString(41, u'a') + "@example.com"));
    EXPECT_TRUE(StringHelper::checkEmailIslengthShort("abcdef@example.com"));
    EXPECT_FALSE(StringHelper::checkEmailIslengthShort("abcde@example.com"));
    EXPECT_FALSE(StringHelper::checkEmailIslengthMore(QString(41, u'a')));   // no "@": the whole text
}

TEST(StringHelper, EmptinessOfAnyValue)
{
    const QVariantMap parsed = QJsonDocument::fromJson(R"({"n": null, "s": "", "t": "x", "z": 0})").toVariant().toMap();
    EXPECT_TRUE(StringHelper::stringIsNilOrEmpty(QVariant()));
    EXPECT_TRUE(StringHelper::stringIsNilOrEmpty(parsed.value("n")));
    EXPECT_TRUE(StringHelper::stringIsNilOrEmpty(parsed.value("s")));
    EXPECT_TRUE(StringHelper::stringIsNilOrEmpty(parsed.value("missing")));
    EXPECT_FALSE(StringHelper::stringIsNilOrEmpty(parsed.value("t")));
    EXPECT_FALSE(StringHelper::stringIsNilOrEmpty(parsed.value("z")));
    EXPECT_TRUE(StringHelper::stringIsNilOrEmpty(QVariant(QJsonValue())));
}

TEST(StringHelper, TrailingDotsAndHex)
{
    struct Case { QString in; QString out; };
    for (const Case& c : {Case{"name...", "name"}, Case{"na.me", "na.me"}, Case{"...", ""}, Case{"a. .", "a. "}}) {
        QString text = c.in;
        StringHelper::repleaseSuffix(text);
        EXPECT_EQ(text, c.out);
    }
    QString absent;
    StringHelper::repleaseSuffix(absent);
    EXPECT_TRUE(absent.isNull());

    EXPECT_EQ(StringHelper::dataToString(QByteArray::fromHex("00ABff")), "00abff");
}

TEST(StringHelper, StyledTexts)
{
    const QFont font("Helvetica Neue", 14);
    const StyledText a = StringHelper::setTextWordStyleWithFontWithLineSpacingWithAlignmentWithColor(
        "Title", font, 5.0f, Qt::AlignHCenter, Qt::red);
    EXPECT_EQ(a.text, "Title");
    EXPECT_EQ(a.font, font);
    EXPECT_EQ(a.foreground, QColor(Qt::red));
    EXPECT_EQ(a.background, QColor(Qt::transparent));
    EXPECT_EQ(a.lineSpacing, 5.0);
    EXPECT_EQ(a.textOption().alignment(), Qt::AlignHCenter);

    const StyledText b = StringHelper::setTextWordStyleWithFontWithAlignmentWithLineBreakModeWithColor(
        QString(), font, Qt::AlignLeft, LineBreakMode::ByTruncatingTail, Qt::blue);
    EXPECT_TRUE(b.text.isEmpty());
    EXPECT_FALSE(b.background.isValid());
    EXPECT_EQ(b.textOption().wrapMode(), QTextOption::NoWrap);
}

TEST(StringHelper, MeasuresTexts)
{
    const QFont font("Helvetica Neue", 12);
    EXPECT_EQ(StringHelper::calcuTextBounds(QString(), font), QRectF());

    const QRectF one = StringHelper::calcuTextBounds("Hello world", font);
    EXPECT_EQ(one.topLeft(), QPointF(0, 0));
    EXPECT_GT(one.width(), 0);
    EXPECT_GT(one.height(), 0);
    const QRectF two = StringHelper::calcuTextBounds("Hello\nworld", font);
    EXPECT_LT(two.width(), one.width());
    EXPECT_GT(two.height(), one.height() * 1.5);

    const QString longText = "one two three four five six seven eight nine ten";
    const float narrow = static_cast<float>(one.width());
    const QSizeF wrapped = StringHelper::calcuTextBounds(longText, font, narrow, LineBreakMode::ByWordWrapping,
                                                         Qt::AlignLeft);
    EXPECT_LE(wrapped.width(), narrow);
    EXPECT_GT(wrapped.height(), one.height() * 2);
    const QSizeF cut = StringHelper::calcuTextBounds(longText, font, narrow, LineBreakMode::ByTruncatingTail,
                                                     Qt::AlignLeft);
    EXPECT_LE(cut.width(), narrow);
    EXPECT_DOUBLE_EQ(cut.height(), one.height());
}
