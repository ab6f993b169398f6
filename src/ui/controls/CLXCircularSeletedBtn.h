#pragma once
// A round radio button: a ring, and a dot that grows in when the button is pressed.
// The choice itself is the owner's: in its action it selects this button and
// clears the others of the group. A selected button ignores presses.

#include "ui/controls/CLXControlButton.h"

class CLXLayer;

class CLXCircularSeletedBtn : public CLXControlButton {
    Q_OBJECT
public:
    explicit CLXCircularSeletedBtn(QWidget* parent = nullptr);

    bool isSelected() const { return m_isSelected; }
    // Stores the flag and redraws; the dot shows or hides at that drawing.
    void setIsSelected(bool selected);

    // The 8 x 8 dot.
    CLXLayer* backgroundLayer() const { return m_backgroundLayer; }

protected:
    void mouseDown(QMouseEvent* event, int clickCount) override;
    void mouseUp(QMouseEvent* event, int clickCount) override;
    void drawContent(QPainter& painter) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Asks for a drawing that also brings the dot in line with the selection.
    void setNeedsDisplay();

    CLXLayer* m_backgroundLayer = nullptr;
    bool m_isSelected = false;
    bool m_displayPending = false;
};
