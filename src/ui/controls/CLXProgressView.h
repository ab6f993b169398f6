#pragma once
// A quota bar: a rounded track in the skin's progress colour, filled from the left
// to the used share with a colour gradient laid out over the whole width.

#include <QWidget>

class CLXProgressView : public QWidget {
    Q_OBJECT
public:
    explicit CLXProgressView(QWidget* parent = nullptr);

    // The used share in percent (0 to 100); more than 100 fills the whole track.
    double progress() const { return m_progress; }
    void setProgress(double progress);

    // Skin keys of the two ends of the fill.
    static const QString leftColorKey;  // "capacity_leftColor"
    static const QString rightColorKey; // "capacity_rightColor"

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_progress = 0;
};
