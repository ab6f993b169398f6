/*
 * Implements StringHelper's stateless helpers and StyledText::textOption. Size texts go through
 * getFileSizeString, which picks a binary unit and hands the quotient to Rounding for the
 * decimals. The e-mail and password checks run ICU patterns through matchesWhole, which requires
 * the whole text to match within a step budget. Colour parsing reads each comma-separated part
 * with leadingNumber. No state is kept between calls, so the methods can be called in any order.
 */
#include "core/StringHelper.h"

#include "core/LocalizedText.h"

#include <QFontMetricsF>
#include <QJsonValue>
#include <QRegularExpression>
#include <QStringList>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Binary units: each step is 1024 times the last, so kGiB is 1073741824 bytes.
constexpr double kKiB = 1024.0;
constexpr double kMiB = kKiB * 1024.0;
constexpr double kGiB = kMiB * 1024.0;
constexpr double kTiB = kGiB * 1024.0;

// A last guard against a pattern that backtracks on some failing input: past this
// budget of ICU match steps the text counts as not matching.
constexpr int32_t kRegexTimeLimit = 1000;

// True only when the pattern matches the entire text, not just part of it. A pattern that fails to
// compile gives false, and so does a match that leaves an error status, such as one that runs past
// the time limit.
bool matchesWhole(const char16_t* pattern, const QString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString input(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
    icu::RegexMatcher matcher(icu::UnicodeString(pattern), input, 0, status);
    if (U_FAILURE(status))
        return false;
    matcher.setTimeLimit(kRegexTimeLimit, status);
    const UBool matched = matcher.matches(status);
    return U_SUCCESS(status) && matched;
}

// The leading number of a text, like a C float scan: 0 when there is none.
double leadingNumber(const QString& text)
{
    // Static, so the pattern compiles once. Group 1 takes the sign, digits, optional fraction and
    // exponent after leading blanks, so " 12.5px" reads 12.5 and "abc" reads 0.
    static const QRegularExpression number(QStringLiteral(R"(^\s*([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?))"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const double value = match.captured(1).toDouble(&ok);
    // A capture the parser rejects, or one that overflows such as "1e999", reads as 0 rather than
    // infinity.
    return ok && std::isfinite(value) ? value : 0;
}

QString localPart(const QString& email)
{
    const qsizetype at = email.indexOf(u'@');
    // Without an '@', the whole text counts as the local part.
    return at < 0 ? email : email.left(at);
}

} // namespace

QTextOption StyledText::textOption() const
{
    QTextOption option(alignment);
    // Only the two wrapping modes wrap; clipping and every truncating mode become NoWrap.
    option.setWrapMode(lineBreakMode == LineBreakMode::ByWordWrapping   ? QTextOption::WordWrap
                       : lineBreakMode == LineBreakMode::ByCharWrapping ? QTextOption::WrapAnywhere
                                                                        : QTextOption::NoWrap);
    return option;
}

bool StringHelper::stringIsNilOrEmpty(const QVariant& value)
{
    // Only these cases count as empty. Any other type, an integer 0 or an empty QByteArray
    // included, answers false.
    if (!value.isValid())
        return true;
    switch (value.typeId()) {
    case QMetaType::Nullptr:
        return true;
    case QMetaType::QString:
        return value.toString().isEmpty();
    case QMetaType::QJsonValue: {
        const QJsonValue json = value.toJsonValue();
        return json.isNull() || json.isUndefined() || (json.isString() && json.toString().isEmpty());
    }
    default:
        return false;
    }
}

QString StringHelper::getFileSizeString(int64_t size, int reserved)
{
    const auto b = static_cast<double>(size);
    // Below 1024, the byte count is printed as an integer with a leading space and no space before
    // the unit, unlike Rounding's output.
    if (size < 1024)
        return QString::asprintf(" %.0f", b) + LocalizedText(QStringLiteral("Unit_B"));
    // Each test compares the quotient in the next smaller unit with 1024, so a unit is chosen only
    // above 1024 of the one below. For example, 1048576 bytes is exactly 1024 KiB, not above it,
    // so it prints " 1024.00 " plus the KB unit at the default precision, while 1536 bytes prints
    // " 1.50 ".
    if (b / kGiB > 1024)
        return Rounding(b / kTiB, reserved, LocalizedText(QStringLiteral("Unit_T")));
    if (b / kMiB > 1024)
        return Rounding(b / kGiB, reserved, LocalizedText(QStringLiteral("Unit_G")));
    if (b / kKiB > 1024)
        return Rounding(b / kMiB, reserved, LocalizedText(QStringLiteral("Unit_MB")));
    return Rounding(b / kKiB, reserved, LocalizedText(QStringLiteral("Unit_KB")));
}

QString StringHelper::getFileSizeStringOfGB(int64_t size, int /*reserved*/)
{
    const double x = static_cast<double>(size) / kGiB;
    // Values strictly between 0 and 1 keep two decimals, so 536870912 bytes shows "0.50".
    // Everything else rounds to a whole number, so 0 gives "0".
    const QString number = (x > 0 && x < 1) ? QString::asprintf("%.2f", x) : QString::asprintf("%.0f", x);
    return number + LocalizedText(QStringLiteral("Unit_G"));
}

QString StringHelper::Rounding(double value, int reserved, const QString& capacityUnit)
{
    QString number;
    // Precisions 0, 1, 3 and 4 are honoured; 2 and any other value, negatives included, fall to
    // two decimals.
    switch (reserved) {
    case 0: number = QString::asprintf(" %.0f", value); break;
    case 1: number = QString::asprintf(" %.1f", value); break;
    case 3: number = QString::asprintf(" %.3f", value); break;
    case 4: number = QString::asprintf(" %.4f", value); break;
    default: number = QString::asprintf(" %.2f", value); break;
    }
    return number + u' ' + capacityUnit;
}

QString StringHelper::getTimeString(int64_t milliseconds)
{
    // Anything under one second, negatives included, gives an empty text.
    if (milliseconds < 1000)
        return {};
    // Hours are not wrapped at 24. For example, 3723000 ms is 1 h, 2 min, 3 s and prints
    // "01:02:03", while 65000 ms drops the hour field and prints "01:05".
    const auto hours = static_cast<long long>(milliseconds / 3600000);
    const int64_t rest = milliseconds % 3600000;
    const auto minutes = static_cast<long long>(rest / 60000);
    const auto seconds = static_cast<long long>(rest % 60000 / 1000);
    if (hours == 0)
        return QString::asprintf("%02lld:%02lld", minutes, seconds);
    return QString::asprintf("%02lld:%02lld:%02lld", hours, minutes, seconds);
}

QColor StringHelper::getColorFromString(const QString& value)
{
    const QStringList parts = value.split(u',');
    // A missing part reads as 0, so "255,128,0" has alpha 0 and is fully transparent. Colour
    // channels are divided by 255 and then clamped, so 300 becomes 1.0; alpha is only clamped.
    auto part = [&](int i) { return i < parts.size() ? leadingNumber(parts[i]) : 0.0; };
    auto unit = [](double v) { return std::clamp(v, 0.0, 1.0); };
    return QColor::fromRgbF(static_cast<float>(unit(part(0) / 255.0)), static_cast<float>(unit(part(1) / 255.0)),
                            static_cast<float>(unit(part(2) / 255.0)), static_cast<float>(unit(part(3))));
}

bool StringHelper::checkEmailIsRight(const QString& email)
{
    // The domain's word runs are possessive: a run never has to be split again to
    // find the dot, so a wrong text fails at once instead of backtracking.
    return matchesWhole(u"^\\s*([A-Za-z0-9_-]+(\\.\\w+)*@(\\w++[-]?)+(\\.(\\w++[-]?)+)*\\.+\\w{2,5})\\s*$", email);
}

bool StringHelper::checkEmailIslengthMore(const QString& email)
{
    // True while the part before '@' has at most 40 UTF-16 code units.
    return localPart(email).size() < 41;
}

bool StringHelper::checkEmailIslengthShort(const QString& email)
{
    // True only when the part before '@' has six or more code units.
    return localPart(email).size() > 5;
}

bool StringHelper::checkPasswordIsRight(const QString& password)
{
    // The two lookaheads demand at least one digit and one ASCII letter, and the body allows only
    // those, 6 to 30 of them. So "abc123" passes, while "abcdef" and "abc_123" fail.
    return matchesWhole(u"^(?=.*[0-9])(?=.*[a-zA-Z])([a-zA-Z0-9]{6,30})$", password);
}

StyledText StringHelper::setTextWordStyleWithFontWithLineSpacingWithAlignmentWithColor(
    const QString& text, const QFont& font, float lineSpacing, Qt::Alignment alignment, const QColor& color)
{
    StyledText styled;
    styled.text = text;
    styled.font = font;
    styled.foreground = color;
    // This variant sets a transparent background and keeps the word-wrapping default; the other
    // leaves the background invalid and line spacing 0.
    styled.background = QColor(Qt::transparent);
    styled.alignment = alignment;
    styled.lineSpacing = lineSpacing;
    return styled;
}

StyledText StringHelper::setTextWordStyleWithFontWithAlignmentWithLineBreakModeWithColor(
    const QString& text, const QFont& font, Qt::Alignment alignment, LineBreakMode lineBreakMode, const QColor& color)
{
    StyledText styled;
    styled.text = text;
    styled.font = font;
    styled.foreground = color;
    styled.alignment = alignment;
    styled.lineBreakMode = lineBreakMode;
    return styled;
}

QRectF StringHelper::calcuTextBounds(const QString& text, const QFont& font)
{
    // A null text gives an empty rectangle. With flags 0, line breaks inside the text still start
    // new lines, and the height covers all of them.
    if (text.isNull())
        return {};
    const QSizeF size = QFontMetricsF(font).size(0, text);
    return {0, 0, size.width(), size.height()};
}

QSizeF StringHelper::calcuTextBounds(const QString& text, const QFont& font, float maxWidth, LineBreakMode linBreak,
                                     Qt::Alignment alignment)
{
    const QFontMetricsF metrics(font);
    // A negative maxWidth is taken as 0.
    const qreal width = std::max<qreal>(0, maxWidth);
    int flags = static_cast<int>(alignment & Qt::AlignHorizontal_Mask);
    switch (linBreak) {
    case LineBreakMode::ByWordWrapping: flags |= Qt::TextWordWrap; break;
    case LineBreakMode::ByCharWrapping: flags |= Qt::TextWrapAnywhere; break;
    default: {
        // Clipping and truncation keep each paragraph on one line, cut to the width.
        const QSizeF size = metrics.size(0, text);
        return {std::min(size.width(), width), size.height()};
    }
    }
    // The very tall container lets wrapped text grow downward without limit, so only the width
    // constrains the layout.
    const QRectF container(0, 0, width, std::numeric_limits<int>::max() / 2.0);
    return metrics.boundingRect(container, flags, text).size();
}

void StringHelper::repleaseSuffix(QString& text)
{
    // Removes every trailing dot, so "name..." becomes "name" and "..." becomes empty.
    while (text.endsWith(u'.'))
        text.chop(1);
}

QString StringHelper::dataToString(const QByteArray& data)
{
    return QString::fromLatin1(data.toHex());
}
