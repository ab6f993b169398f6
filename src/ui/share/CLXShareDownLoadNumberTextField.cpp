#include "ui/share/CLXShareDownLoadNumberTextField.h"

#include "ui/login/CLXCodeTextField.h"

CLXShareDownLoadNumberTextField::CLXShareDownLoadNumberTextField(QWidget* parent) : QLineEdit(parent)
{
    setup();
}

void CLXShareDownLoadNumberTextField::setup()
{
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    m_format = new CLXInputNumberFormat(this);
    setValidator(m_format);
    // Digits only; a Latin keyboard layout is what a digits field needs.
    setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhLatinOnly);
    setReadOnly(true);
    setFocusPolicy(Qt::NoFocus);
}
