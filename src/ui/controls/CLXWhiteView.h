#pragma once
// The most common container: a rounded, filled background with optional rules
// above and below, a frame and a rounded border. A press on it moves the window
// (the windows move by their background) unless isNOCanDraw is set; with isMove
// set it swallows presses and hover altogether.

#include <QColor>
#include <QWidget>

class CLXWhiteView : public QWidget {
    Q_OBJECT
    // Read by the borderless windows when a press reaches their background.
    Q_PROPERTY(bool mouseDownCanMoveWindow READ mouseDownCanMoveWindow)
public:
    explicit CLXWhiteView(QWidget* parent = nullptr);

    // Replace and redraw.
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& colour);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor& colour);
    // Redraws only when the value changes.
    bool isDrawFrame() const { return m_isDrawFrame; }
    void setIsDrawFrame(bool value);

    // Plain settings; the owner redraws.
    bool isHaveLine() const { return m_isHaveLine; }
    void setIsHaveLine(bool value) { m_isHaveLine = value; }
    bool isNOCanDraw() const { return m_isNOCanDraw; }
    void setIsNOCanDraw(bool value) { m_isNOCanDraw = value; }
    bool isBommt() const { return m_isBommt; }
    void setIsBommt(bool value) { m_isBommt = value; }
    bool isUpline() const { return m_isUpline; }
    void setIsUpline(bool value) { m_isUpline = value; }
    bool hasCorner() const { return m_hasCorner; }
    void setHasCorner(bool value) { m_hasCorner = value; }
    bool isMove() const { return m_isMove; }
    void setIsMove(bool value) { m_isMove = value; }
    // 5, as the forms lay these views out.
    float cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(float value) { m_cornerRadius = value; }

    bool mouseDownCanMoveWindow() const { return !m_isNOCanDraw; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QColor m_backgroundColor;
    QColor m_borderColor;
    bool m_isHaveLine = false;
    bool m_isNOCanDraw = false;
    bool m_isBommt = false;
    bool m_isUpline = false;
    bool m_isDrawFrame = false;
    bool m_hasCorner = false;
    bool m_isMove = false;
    float m_cornerRadius = 5;
};
