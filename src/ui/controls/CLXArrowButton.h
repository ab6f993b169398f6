#pragma once
// The sort-direction chevron of list headers: up or down, stroked in the text
// colour, or in the background colour (isHightLight) so it blends into a header
// that is not the active sort column. A click flips the direction before the
// action runs, so the action reads the new one.

#include "ui/controls/CLXControlButton.h"
#include "ui/controls/MouseState.h"

class CLXArrowButton : public CLXControlButton {
    Q_OBJECT
public:
    // The list headers make them 14 by 38 points.
    explicit CLXArrowButton(QWidget* parent = nullptr);

    bool isAscending() const { return m_isAscending; }
    // Store and redraw.
    void setIsAscending(bool value);
    bool isHightLight() const { return m_isHightLight; }
    void setIsHightLight(bool value);
    // The chevron's horizontal offset, rounded up to a whole point; redraws.
    void setSpaceX(float space);
    float spac() const { return m_spac; }
    MouseState mouseType() const { return m_mouseType; }

protected:
    void mouseEntered() override;
    void mouseExited() override;
    void mouseDown(QMouseEvent* event, int clickCount) override;
    void mouseUp(QMouseEvent* event, int clickCount) override;
    void drawContent(QPainter& painter) override;

private:
    MouseState m_mouseType = MouseState::None;
    float m_spac = 0;
    bool m_isAscending = false;
    bool m_isHightLight = false;
};
