#pragma once
// The strips that hold a borderless window's three buttons: views that fill
// themselves with one colour (a clear colour leaves them transparent, showing
// the window's content below).
// BackGroundView serves the main window, CLXBackGroundView the dialog windows.

#include <QColor>
#include <QWidget>

class BackGroundView : public QWidget {
    Q_OBJECT
public:
    explicit BackGroundView(QWidget* parent = nullptr);

    QColor backgroundColor() const { return m_backgroundColor; }
    // Redraws when the colour differs from the current one.
    void setBackgroundColor(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_backgroundColor;
};

class CLXBackGroundView : public BackGroundView {
    Q_OBJECT
public:
    using BackGroundView::BackGroundView;
};
