#pragma once
// The 24 by 24 point progress ring of a transfer row: a thin track circle, the
// direction image in the middle, and an arc that fills clockwise from twelve
// o'clock. At 100 the arc stops a hair short of closing, as a full circle drawn
// as an arc from the top to the top would be empty.

#include <QWidget>

class CLXTransferProgressView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double progress READ progress WRITE setProgress)
public:
    explicit CLXTransferProgressView(QWidget* parent = nullptr);

    double progress() const { return m_progress; }
    // Values above 100 count as 100.
    void setProgress(double progress);
    void reInitProgress();
    // The arc's end angle in radians (from pi/2, clockwise in the design's y-up plane).
    double fillPathAngle() const { return m_fillPathAngle; }
    void setFillPathAngle(double angle);

    bool isDownLoad() const { return m_isDownLoad; }
    void setIsDownLoad(bool isDownLoad);

    static constexpr int kSide = 24;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_progress = 0;
    double m_fillPathAngle = M_PI / 2;
    bool m_isDownLoad = false;
};
