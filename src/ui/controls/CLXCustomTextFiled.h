#pragma once
// The text field of the sign-in screens. It reports typing, the Tab key and
// presses as notifications on the default centre, the field being the sender and
// the object, so a screen can check input and move the focus itself:
//   "TextFiled Change"         every change of the text while it is edited
//   "Inset_Tab", "Edit_End"    Tab, in this order; the Tab goes no further
//   "TextFiled_Mouse_Down"     a press, before editing starts
// None carries the text. Shift-Tab and Return are left to the toolkit.
//
// With needPasteboardContent set, the field takes a web address from the
// clipboard when a borderless window becomes active.
//
// A secure field (setSecureTextEntry) shows bullets, never copies, cuts to or
// drags out its text, and ignores the clipboard rule.

#include "platform/NotificationCenter.h"
#include "ui/controls/CLXCustomTextFieldCell.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>

class CLXCustomTextFiled : public QLineEdit {
    Q_OBJECT
public:
    static const QString TextFiledChange;   // "TextFiled Change"
    static const QString InsetTab;          // "Inset_Tab"
    static const QString EditEnd;           // "Edit_End"
    static const QString TextFiledMouseDown; // "TextFiled_Mouse_Down"

    explicit CLXCustomTextFiled(QWidget* parent = nullptr);
    ~CLXCustomTextFiled() override;

    bool needPasteboardContent() const { return m_needPasteboardContent; }
    void setNeedPasteboardContent(bool value) { m_needPasteboardContent = value; }

    bool isSecureTextEntry() const { return m_secure; }
    void setSecureTextEntry(bool secure);

    CLXCustomTextFieldCell& cell() { return m_cell; }
    const CLXCustomTextFieldCell& cell() const { return m_cell; }

    // The colour the editor draws its insertion point in; invalid: the toolkit's.
    QColor insertionPointColor() const { return m_insertionPointColor; }
    void setInsertionPointColor(const QColor& colour);

    bool acceptsFirstResponder() const { return true; }

    // The clipboard rule, run when a borderless window becomes active: takes the
    // clipboard's plain text when it begins with "http" (case as written), the
    // field is enabled and needPasteboardContent is set.
    void becomeKeyWindow();

    // A secure field tells the input method nothing of its text.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void post(const QString& name);
    void restartCaret();
    void useFieldStyle();

    CLXCustomTextFieldCell m_cell;
    bool m_needPasteboardContent = false;
    bool m_secure = false;
    QColor m_insertionPointColor;
    QPointer<QStyle> m_fieldStyle;
    QTimer m_caretBlink;
    bool m_caretShown = false;
    NotificationObservers m_observers;
};
