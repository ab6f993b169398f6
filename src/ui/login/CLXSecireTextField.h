#pragma once
// The password field of the sign-in screens: bullets in place of the characters,
// and the same notifications as the e-mail field (CLXCustomTextFiled). Any edit
// gives the text its normal colour again before the change is posted, so an error
// colour the owner set goes away as the user types.

#include "ui/controls/CLXCustomTextFiled.h"

// The cell's insertion-point colour; a copy keeps the same colour.
class CLXSecureTextFieldCell : public CLXCustomTextFieldCell {};

class CLXSecireTextField : public CLXCustomTextFiled {
    Q_OBJECT
public:
    explicit CLXSecireTextField(QWidget* parent = nullptr);

    // The Apple ID window edits its text a little further right.
    bool isiCloudLogin() const { return m_isiCloudLogin; }
    void setIsiCloudLogin(bool value);

    CLXSecureTextFieldCell& secureCell() { return m_secureCell; }
    // Sets the cursor colour of the cell and of the field.
    void setCursorColor(const QColor& colour);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void resetTextColor();
    void placeEditingArea();

    CLXSecureTextFieldCell m_secureCell;
    bool m_isiCloudLogin = false;
};
