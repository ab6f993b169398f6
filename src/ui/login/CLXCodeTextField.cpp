#include "ui/login/CLXCodeTextField.h"

#include "core/SkinPalette.h"
#include "platform/NotificationCenter.h"

#include <QKeyEvent>
#include <QLocale>
#include <QPainter>

#include <cmath>

const QString CLXCodeTextField::EditCode = QStringLiteral("Edit_code");
const QString CLXCodeTextField::DeleteCode = QStringLiteral("Delete_code");
const QString CLXCodeTextField::CodeEnterKey = QStringLiteral("Code_enterKey");

CLXInputNumberFormat::CLXInputNumberFormat(QObject* parent) : QValidator(parent) {}

bool CLXInputNumberFormat::isPartialStringValid(const QString& proposed, const QString& original) const
{
    if (proposed.size() <= original.size())
        return true;
    // Whole numbers are compared exactly; other numbers by their integer part.
    bool ok = false;
    const qulonglong whole = proposed.toULongLong(&ok);
    if (ok)
        return whole <= m_max;
    const double value = QLocale::c().toDouble(proposed, &ok);
    if (!ok || !std::isfinite(value))
        return false;
    // A negative number read as unsigned is far above any max.
    if (value < 0 || proposed.trimmed().startsWith(QLatin1Char('-')))
        return false;
    const double integral = std::floor(value);
    return integral < 18446744073709551616.0 && static_cast<std::uint64_t>(integral) <= m_max;
}

QValidator::State CLXInputNumberFormat::validate(QString& input, int&) const
{
    return isPartialStringValid(input, m_original) ? Acceptable : Invalid;
}

CLXCodeTextField::CLXCodeTextField(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // Digits only; the input method is not asked for other scripts.
    setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhLatinOnly);
    m_format = new CLXInputNumberFormat(this);
    setValidator(m_format);
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { m_format->setOriginalString(text); });
    connect(this, &QLineEdit::textEdited, this, &CLXCodeTextField::textDidChange);
}

void CLXCodeTextField::postCode(const QString& name)
{
    NotificationCenter::defaultCenter().postNotification(name, this, {},
                                                         QVariantMap{{QStringLiteral("codeTag"), m_codeTag}});
}

void CLXCodeTextField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Backspace) {
        m_isDeleting = true;
        if (text().isEmpty()) {
            postCode(DeleteCode);
            m_isDeleting = false;
        }
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        NotificationCenter::defaultCenter().postNotification(CodeEnterKey, this);
    }
    QLineEdit::keyPressEvent(event);
}

void CLXCodeTextField::textDidChange(const QString& text)
{
    if (text.size() >= 2)
        setText(text.left(1));
    else if (text.size() == 1)
        postCode(EditCode);
    if (m_isDeleting) {
        postCode(DeleteCode);
        m_isDeleting = false;
    }
}

void CLXCodeBottomLine::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, event->rect().width(), 1), SkinPalette(QStringLiteral("line_windowColor")));
}
