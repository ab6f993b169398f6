#pragma once
// A flat slider: a thin white track split at the knob and a small white
// rectangular knob, for dark bars (the preview's zoom slider).

#include <QRectF>
#include <QSlider>

class CLXCustomSliderCell : public QSlider {
    Q_OBJECT
public:
    explicit CLXCustomSliderCell(QWidget* parent = nullptr);
    explicit CLXCustomSliderCell(Qt::Orientation orientation, QWidget* parent = nullptr);

    // The knob of the last knob drawing.
    QRectF currentKnobRect() const { return m_currentKnobRect; }
    void setCurrentKnobRect(const QRectF& rect) { m_currentKnobRect = rect; }

    // The parts of the bar before and after the knob: 4 points thick, centred
    // across the bar, split at the knob's middle.
    QRectF beforeKnobRect(const QRectF& bar) const;
    QRectF afterKnobRect(const QRectF& bar) const;

    // Stores the 20 x 10 knob centred in the platform's knob rectangle and fills it.
    void drawKnob(QPainter& painter, const QRectF& knob);
    // Fills both parts of the bar (the platform's track is not drawn).
    void drawBarInside(QPainter& painter, const QRectF& bar);

    // The platform's knob and bar rectangles for the current value.
    QRectF platformKnobRect() const;
    QRectF platformBarRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QRectF m_currentKnobRect;
};
