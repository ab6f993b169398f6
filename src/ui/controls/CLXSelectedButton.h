#pragma once
// A tab-like toggle: its title in the hover, pressed or exit colour, or in the
// selected colour while selected. A click selects it; only a click on an
// unselected button reports its action. The owner clears the rest of the group.

#include "ui/controls/CLXControlButton.h"
#include "ui/controls/MouseState.h"

#include <QColor>
#include <QFont>
#include <QString>

class CLXSelectedButton : public CLXControlButton {
    Q_OBJECT
public:
    explicit CLXSelectedButton(QWidget* parent = nullptr);

    // Hover, pressed, exit and selected colours, font and title; no redraw.
    void setEnterColor(const QColor& enter, const QColor& down, const QColor& exit, const QColor& select,
                       const QFont& titleFont, const QString& buttonTitle);

    QString buttonTitle() const { return m_buttonTitle; }
    // The font the title is drawn in (the widget's own before one is given).
    QFont titleFont() const { return m_hasFont ? m_font : font(); }
    // Replaces the title and redraws.
    void setButtonTitle(const QString& title);
    bool isSelect() const { return m_isSelect; }
    // Stores without redrawing.
    void setIsSelect(bool value) { m_isSelect = value; }
    MouseState mouseType() const { return m_mouseType; }

protected:
    void mouseEntered() override;
    void mouseExited() override;
    void mouseDown(QMouseEvent* event, int clickCount) override;
    void mouseUp(QMouseEvent* event, int clickCount) override;
    void drawContent(QPainter& painter) override;

private:
    QString m_buttonTitle;
    QColor m_enterColor;
    QColor m_exitColor;
    QColor m_downColor;
    QColor m_selectColor;
    QFont m_font;
    bool m_hasFont = false;
    bool m_isSelect = false;
    MouseState m_mouseType = MouseState::None;
};
