#pragma once
// A rounded-rectangle button with a centred one-line title whose fill, outline
// and title colours the owner gives for each mouse state. With clear fill and
// outline and no corner radius it serves as a text link. While disabled it
// ignores the pointer altogether.

#include "ui/controls/CLXControlButton.h"
#include "ui/controls/MouseState.h"

#include <QColor>
#include <QFont>
#include <QString>

class CLXMyDrawCommonly : public CLXControlButton {
    Q_OBJECT
public:
    explicit CLXMyDrawCommonly(QWidget* parent = nullptr);

    // The current mouse state (stands in for the base button's type).
    MouseState buttonType() const { return m_buttonType; }
    void setButtonType(MouseState state) { m_buttonType = state; }

    // Title, corner radius, outline width and font; no redraw.
    void setTitleName(const QString& title, float roundRect, int lineWidth, const QFont& font);
    // Title colours for exited, up, down and entered; no redraw.
    void WithMouseExitedtextColor(const QColor& exited, const QColor& up, const QColor& down, const QColor& entered);
    // Outline colours for exited, up, down and entered; no redraw.
    void WithMouseExitedLineColor(const QColor& exited, const QColor& up, const QColor& down, const QColor& entered);
    // Fill colours for exited, up, down and entered; no redraw.
    void WithMouseExitedfillColor(const QColor& exited, const QColor& up, const QColor& down, const QColor& entered);

    // Plain accessors; none redraws.
    QString titleName() const { return m_titleName; }
    void setTitleName(const QString& title) { m_titleName = title; }
    float darwRoundedRect() const { return m_darwRoundedRect; }
    void setDarwRoundedRect(float radius) { m_darwRoundedRect = radius; }
    int lineWidth() const { return m_lineWidth; }
    void setLineWidth(int width) { m_lineWidth = width; }
    // The title colour chosen by the last drawing.
    QColor textColor() const { return m_textColor; }

    QColor mouseDownLineColor() const { return m_mouseDownLineColor; }
    void setMouseDownLineColor(const QColor& c) { m_mouseDownLineColor = c; }
    QColor mouseUpLineColor() const { return m_mouseUpLineColor; }
    void setMouseUpLineColor(const QColor& c) { m_mouseUpLineColor = c; }
    QColor mouseEnteredLineColor() const { return m_mouseEnteredLineColor; }
    void setMouseEnteredLineColor(const QColor& c) { m_mouseEnteredLineColor = c; }
    QColor mouseExitedLineColor() const { return m_mouseExitedLineColor; }
    void setMouseExitedLineColor(const QColor& c) { m_mouseExitedLineColor = c; }
    QColor mouseDownfillColor() const { return m_mouseDownfillColor; }
    void setMouseDownfillColor(const QColor& c) { m_mouseDownfillColor = c; }
    QColor mouseUpfillColor() const { return m_mouseUpfillColor; }
    void setMouseUpfillColor(const QColor& c) { m_mouseUpfillColor = c; }
    QColor mouseEnteredfillColor() const { return m_mouseEnteredfillColor; }
    void setMouseEnteredfillColor(const QColor& c) { m_mouseEnteredfillColor = c; }
    QColor mouseExitedfillColor() const { return m_mouseExitedfillColor; }
    void setMouseExitedfillColor(const QColor& c) { m_mouseExitedfillColor = c; }
    // The square behind the rounded shape; unset means the skin's "mainView_bgColor".
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& c) { m_backgroundColor = c; }

protected:
    void mouseEntered() override;
    void mouseExited() override;
    void mouseDown(QMouseEvent* event, int clickCount) override;
    void mouseUp(QMouseEvent* event, int clickCount) override;
    void drawContent(QPainter& painter) override;

private:
    MouseState m_buttonType = MouseState::None;
    QString m_titleName;
    float m_darwRoundedRect = 0;
    QFont m_font;
    int m_lineWidth = 0;
    QColor m_mouseDowntextColor;
    QColor m_mouseUptextColor;
    QColor m_mouseEnteredtextColor;
    QColor m_mouseExitedtextColor;
    QColor m_textColor;
    QColor m_mouseDownLineColor;
    QColor m_mouseUpLineColor;
    QColor m_mouseEnteredLineColor;
    QColor m_mouseExitedLineColor;
    QColor m_mouseDownfillColor;
    QColor m_mouseUpfillColor;
    QColor m_mouseEnteredfillColor;
    QColor m_mouseExitedfillColor;
    QColor m_backgroundColor;
};
