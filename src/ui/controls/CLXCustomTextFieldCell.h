#pragma once
// The cell of the sign-in text fields: it gives the field's editor its own
// insertion-point colour (the screens set the skin's "text_normalColor").

#include <QColor>

class CLXCustomTextFiled;

class CLXCustomTextFieldCell {
public:
    QColor cursorColor() const { return m_cursorColor; }
    void setCursorColor(const QColor& colour) { m_cursorColor = colour; }

    // Sets up the editor as the plain cell does; when a cursor colour is set, the
    // editor's insertion point takes it. Returns the editor.
    CLXCustomTextFiled* setUpFieldEditorAttributes(CLXCustomTextFiled* editor) const;

private:
    QColor m_cursorColor;
};
