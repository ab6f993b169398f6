#pragma once
// A plain one-colour bar that fills its whole view; its owner sizes the view to
// the share it shows. The right end is square unless the bar stands for 100 %.

#include <QColor>
#include <QRect>
#include <QWidget>

class CapacityView : public QWidget {
    Q_OBJECT
public:
    // Without a colour the bar draws nothing.
    explicit CapacityView(QWidget* parent = nullptr);
    CapacityView(const QRect& frame, const QColor& fillColor, float percent, QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    QRect frameRect() const { return m_rect; }
    // 1.0 stands for full.
    float percent() const { return m_percent; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    QRect m_rect;
    float m_percent = 0;
};
