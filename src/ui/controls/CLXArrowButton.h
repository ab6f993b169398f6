#pragma once
// The sort-direction chevron of a list header: up when ascending, down when not,
// stroked in the text colour, or in the page colour (blending into the header)
// while highlighted off. A click released inside flips the direction first and
// then sends the action, so the action sees the new direction.

#include "ui/controls/CLXControlButton.h"
#include "ui/controls/MouseState.h"

#include <QString>

class CLXArrowButton : public CLXControlButton {
    Q_OBJECT
public:
    explicit CLXArrowButton(QWidget* parent = nullptr);

    bool isAscending() const { return m_isAscending; }
    void setIsAscending(bool ascending);
    // true: the chevron takes the background colour and does not stand out.
    bool isHightLight() const { return m_isHightLight; }
    void setIsHightLight(bool highLight);
    // How far right the chevron sits (rounded up to whole points).
    float spaceX() const { return m_spac; }
    void setSpaceX(float space);

    QString identifier() const { return m_identifier; }
    void setIdentifier(const QString& identifier) { m_identifier = identifier; }

    MouseState mouseType() const { return m_mouseType; }

protected:
    void mouseEntered() override;
    void mouseExited() override;
    void mouseDown(QMouseEvent* event, int clickCount) override;
    void mouseUp(QMouseEvent* event, int clickCount) override;
    void drawContent(QPainter& painter) override;

private:
    void setMouseType(MouseState state);

    QString m_identifier;
    MouseState m_mouseType = MouseState::None;
    float m_spac = 0;
    bool m_isAscending = false;
    bool m_isHightLight = false;
};
