/*
 * Turns what is typed into a two-digit field value and, on focus, hands the field to its
 * delegate's date or time picker. Each user edit goes through rewritten, and the result replaces
 * the text only when it differs. Backspace presses set m_isDeleting, which rewritten reads to
 * decide whether to pad with a leading zero.
 */
#include "ui/sync/CLXTimeTextFeild.h"

#include "core/SkinPalette.h"
#include "ui/controls/DesignFonts.h"

#include <QKeyEvent>

#include <algorithm>

CLXTimeTextFeild::CLXTimeTextFeild(QWidget* parent) : QLineEdit(parent)
{
    setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 14));
    QPalette p = palette();
    p.setColor(QPalette::Text, SkinPalette(QStringLiteral("text_normalColor")));
    setPalette(p);
    setFrame(false);
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    connect(this, &QLineEdit::textEdited, this, &CLXTimeTextFeild::textWasEdited);
}

// Digits are kept and anything else is dropped. From three digits on, only the first two count,
// and the value is capped at maximum. For example, with maximum 59, "7" becomes "07" and "85"
// becomes "59"; with maximum 23, "123" becomes "12".
QString CLXTimeTextFeild::rewritten(const QString& typed, int maximum, bool deleting)
{
    QString digits;
    for (const QChar c : typed) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    const bool longText = digits.size() >= 3;
    const int value = std::min(longText ? digits.left(2).toInt() : digits.toInt(), maximum);
    // Padding is skipped while deleting a short text, so backspacing "07" leaves "0" rather than
    // "00". With no digits, the value is 0: "0" while deleting, otherwise "00".
    if (value >= 10 || (deleting && !longText))
        return QString::number(value);
    return QStringLiteral("0") + QString::number(value);
}

void CLXTimeTextFeild::textWasEdited(const QString& text)
{
    // In Qt, setText does not emit textEdited, so replacing the text here does not re-enter this
    // slot.
    const QString result = rewritten(text, maximum(), m_isDeleting);
    if (result != text)
        setText(result);
}

void CLXTimeTextFeild::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Backspace)
        m_isDeleting = !text().isEmpty();
    QLineEdit::keyPressEvent(event);
}

void CLXTimeTextFeild::focusInEvent(QFocusEvent* event)
{
    // Without a delegate, or when the held object does not implement CLXTimeFieldDelegate, focus
    // proceeds with no picker request.
    if (auto* d = dynamic_cast<CLXTimeFieldDelegate*>(m_timeDelegate.data())) {
        if (m_isDatePicker)
            d->pickerDateClick(this);
        else
            d->pickerTimeClick(this);
    }
    QLineEdit::focusInEvent(event);
}
