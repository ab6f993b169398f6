#pragma once
// A rounded background (radius 5) for content laid out from the top left.

#include <QWidget>

class CLXFilpedView : public QWidget {
    Q_OBJECT
public:
    explicit CLXFilpedView(QWidget* parent = nullptr);

    // Its coordinates grow downwards, as every Qt widget's do.
    bool isFlipped() const { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;
};
