#pragma once
// Stateless text helpers: empty tests, size and duration texts, colour parsing,
// e-mail and password checks, styled texts and text measuring.

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTextOption>
#include <QVariant>

#include <cstdint>

// How a text that does not fit its width is broken or cut (the numbers of the
// platform this design came from).
enum class LineBreakMode {
    ByWordWrapping = 0,
    ByCharWrapping = 1,
    ByClipping = 2,
    ByTruncatingHead = 3,
    ByTruncatingTail = 4,
    ByTruncatingMiddle = 5,
};

// A text with one style over its whole length, ready for a QLabel or QPainter.
struct StyledText {
    QString text;
    QFont font;
    QColor foreground;
    QColor background;          // invalid when the style sets none
    Qt::Alignment alignment = Qt::AlignLeft;
    qreal lineSpacing = 0;      // extra space between lines, in pixels
    LineBreakMode lineBreakMode = LineBreakMode::ByWordWrapping;

    // Alignment and wrapping for QPainter::drawText(QRectF, QString, QTextOption).
    QTextOption textOption() const;
};

class StringHelper {
public:
    // Absent (invalid variant), a JSON null, or an empty text.
    static bool stringIsNilOrEmpty(const QVariant& value);

    static QString getFileSizeString(int64_t size, int reserved);
    static QString getFileSizeStringOfGB(int64_t size, int reserved);
    static QString Rounding(double value, int reserved, const QString& capacityUnit);
    static QString getTimeString(int64_t milliseconds);

    // "r,g,b,a": red, green, blue 0-255, alpha 0-1; missing parts read as 0.
    static QColor getColorFromString(const QString& value);

    static bool checkEmailIsRight(const QString& email);
    static bool checkEmailIslengthMore(const QString& email);
    static bool checkEmailIslengthShort(const QString& email);
    static bool checkPasswordIsRight(const QString& password);

    // Clear background, colour, font, alignment and line spacing.
    static StyledText setTextWordStyleWithFontWithLineSpacingWithAlignmentWithColor(
        const QString& text, const QFont& font, float lineSpacing, Qt::Alignment alignment, const QColor& color);
    // Font, colour, alignment and line-break mode.
    static StyledText setTextWordStyleWithFontWithAlignmentWithLineBreakModeWithColor(
        const QString& text, const QFont& font, Qt::Alignment alignment, LineBreakMode lineBreakMode,
        const QColor& color);

    // (0, 0, width, height) of the text on unwrapped lines; zero for a null text.
    static QRectF calcuTextBounds(const QString& text, const QFont& font);
    // Size the text takes laid out within maxWidth.
    static QSizeF calcuTextBounds(const QString& text, const QFont& font, float maxWidth, LineBreakMode linBreak,
                                  Qt::Alignment alignment);

    // Strips trailing "." characters in place.
    static void repleaseSuffix(QString& text);
    // Lower-case hexadecimal.
    static QString dataToString(const QByteArray& data);
};
