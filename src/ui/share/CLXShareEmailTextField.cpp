/*
 * Sets up the e-mail box as a frameless plain-text field that wraps to its width with no scroll
 * bars, and posts the change notification, with the field as its object, on every text change.
 */
#include "ui/share/CLXShareEmailTextField.h"

#include "platform/NotificationCenter.h"

CLXShareEmailTextField::CLXShareEmailTextField(QWidget* parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    // With no document margin, the text sits flush with the field's edges.
    document()->setDocumentMargin(0);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        NotificationCenter::defaultCenter().postNotification(kChangeNotification, this);
    });
}
