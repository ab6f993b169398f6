#include "ui/login/CLXSecireTextField.h"

#include "core/SkinPalette.h"

#include <QKeyEvent>
#include <QPainter>

CLXSecireTextField::CLXSecireTextField(QWidget* parent) : CLXCustomTextFiled(parent)
{
    setSecureTextEntry(true);
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    placeEditingArea();
}

void CLXSecireTextField::setIsiCloudLogin(bool value)
{
    m_isiCloudLogin = value;
    placeEditingArea();
}

void CLXSecireTextField::placeEditingArea()
{
    // The text starts 4 points in on the Apple ID window, at the edge elsewhere.
    setTextMargins(m_isiCloudLogin ? 4 : 0, 0, 0, 0);
}

void CLXSecireTextField::setCursorColor(const QColor& colour)
{
    m_secureCell.setCursorColor(colour);
    cell().setCursorColor(colour);
    if (hasFocus())
        setInsertionPointColor(colour);
}

void CLXSecireTextField::resetTextColor()
{
    QPalette p = palette();
    p.setColor(QPalette::Text, SkinPalette(QStringLiteral("text_normalColor")));
    setPalette(p);
}

void CLXSecireTextField::keyPressEvent(QKeyEvent* event)
{
    // Before the edit, so the change notice finds the normal colour in place.
    if (!event->text().isEmpty() || event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete
        || event->matches(QKeySequence::Paste))
        resetTextColor();
    CLXCustomTextFiled::keyPressEvent(event);
}

void CLXSecireTextField::inputMethodEvent(QInputMethodEvent* event)
{
    resetTextColor();
    CLXCustomTextFiled::inputMethodEvent(event);
}

void CLXSecireTextField::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), SkinPalette(QStringLiteral("mainView_bgColor")));
    }
    CLXCustomTextFiled::paintEvent(event);
}
