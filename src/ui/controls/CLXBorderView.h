#pragma once
// A box that is either filled (isFillView) or outlined, square or rounded.

#include <QColor>
#include <QWidget>

class CLXBorderView : public QWidget {
    Q_OBJECT
public:
    explicit CLXBorderView(QWidget* parent = nullptr);

    // Replace and redraw.
    QColor fillColor() const { return m_fillColor; }
    void setFillColor(const QColor& colour);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor& colour);
    // 0 rounds by 5 when hasCorner is set.
    float cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(float radius);

    // Plain settings; the owner redraws.
    bool isFillView() const { return m_isFillView; }
    void setIsFillView(bool value) { m_isFillView = value; }
    bool hasCorner() const { return m_hasCorner; }
    void setHasCorner(bool value) { m_hasCorner = value; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isFillView = false;
    bool m_hasCorner = false;
    float m_cornerRadius = 0;
    QColor m_fillColor;
    QColor m_borderColor;
};
