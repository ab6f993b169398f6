#pragma once
// The shadowed panel: the frame of in-window dialogs and of the main panels. It
// draws one of four shapes, each leaving room for its shadow:
//   dialog (isAlertView)       rounded by 5 all round, inset 5, shadow below;
//   raised bottom (isOffSetY)  3 points free below;
//   right shadow (rightShadow) 4 points free on the left;
//   otherwise                  4 points free on the right;
// the last three rounding only the corners their flags name.

#include <QColor>
#include <QWidget>

class CLXBorderRectAndColorView : public QWidget {
    Q_OBJECT
public:
    explicit CLXBorderRectAndColorView(QWidget* parent = nullptr);

    // Both redraw whenever set.
    QColor background() const { return m_background; }
    void setBackground(const QColor& colour);
    QColor lineColor() const { return m_lineColor; }
    void setLineColor(const QColor& colour);

    // Plain flags; the owner redraws.
    bool isOffSetY() const { return m_isOffSetY; }
    void setIsOffSetY(bool value) { m_isOffSetY = value; }
    bool isAlertView() const { return m_isAlertView; }
    void setIsAlertView(bool value) { m_isAlertView = value; }
    bool rightShadow() const { return m_rightShadow; }
    void setRightShadow(bool value) { m_rightShadow = value; }
    // Kept for owners; drawing does not use it.
    float offsetY() const { return m_offsetY; }
    void setOffsetY(float value) { m_offsetY = value; }
    // 0 means 4.
    float blurRadius() const { return m_blurRadius; }
    void setBlurRadius(float value) { m_blurRadius = value; }

    // Left-upper, left-bottom, right-upper and right-bottom corners and their
    // radius, set together; no redraw.
    void setLuCorner(bool lu, bool lb, bool ru, bool rb, float cornerRadius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_background;
    QColor m_lineColor;
    bool m_isOffSetY = false;
    float m_offsetY = 0;
    float m_blurRadius = 0;
    bool m_luCorner = false;
    bool m_lbCorner = false;
    bool m_ruCorner = false;
    bool m_rbCorner = false;
    float m_cornerRadius = 0;
    bool m_isAlertView = false;
    bool m_rightShadow = false;
};
