#pragma once
// A row of three dots that pulse in turn (the transfer list's busy sign).

#include <QWidget>

class CLXLayer;

class CLXCirclLoadingView : public QWidget {
    Q_OBJECT
public:
    explicit CLXCirclLoadingView(QWidget* parent = nullptr);

    // Restarts the three pulses (any running ones are removed first).
    void startAnimation();
    void endAnimation();

    CLXLayer* oneCircleLayer() const { return m_oneCircleLayer; }
    CLXLayer* twoCircleLayer() const { return m_twoCircleLayer; }
    CLXLayer* threeCircleLayer() const { return m_threeCircleLayer; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    CLXLayer* m_oneCircleLayer = nullptr;
    CLXLayer* m_twoCircleLayer = nullptr;
    CLXLayer* m_threeCircleLayer = nullptr;
};
