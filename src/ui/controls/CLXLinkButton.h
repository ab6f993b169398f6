#pragma once
// A hyperlink-looking button: its title (the button's own text) in the skin's
// link colour, underlined while the pointer is over it, with the pointing hand.
// It acts on the press, not the release, and drops the underline on the next turn
// of the event loop.

#include "ui/controls/CLXControlButton.h"

#include <QColor>

class CLXLinkButton : public CLXControlButton {
    Q_OBJECT
public:
    // The colour starts as the skin's "text_click_normalColor", as the forms
    // that carry these buttons set it.
    explicit CLXLinkButton(QWidget* parent = nullptr);

    // Rebuild the title with and without its underline.
    void setUnderlineLink();
    void setNoUnderlineLink();
    bool isUnderlined() const { return m_underlined; }

    // Shows at the next rebuild.
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& colour) { m_textColor = colour; }

protected:
    void mouseEntered() override;
    void mouseExited() override;
    void mouseDown(QMouseEvent* event, int clickCount) override;
    void mouseUp(QMouseEvent* event, int clickCount) override;
    void drawContent(QPainter& painter) override;

private:
    void rebuildTitle(bool underline);

    QColor m_textColor;
    // The title as last built.
    QColor m_titleColor;
    bool m_underlined = false;
};
