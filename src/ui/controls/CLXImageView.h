#pragma once
// Picture views the screens place in their forms.
// - CLXBaseImageView: an image scaled down (never up) to fit, centred.
// - CLXImageView: the same, and a press on it can drag a window that moves by its
//   background (the top-level widget's property "movableByWindowBackground").
// - CLXTagImageView: the same as the base, with an integer tag so a screen can tell
//   several of one row apart.

#include <QImage>
#include <QPoint>
#include <QWidget>

class CLXBaseImageView : public QWidget {
    Q_OBJECT
public:
    explicit CLXBaseImageView(QWidget* parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage& image);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};

class CLXImageView : public CLXBaseImageView {
    Q_OBJECT
public:
    explicit CLXImageView(QWidget* parent = nullptr);

    // A press here may start dragging a window that moves by its background.
    bool mouseDownCanMoveWindow() const { return true; }

    // The top-level property that makes a window move by its background.
    static const char* const movableByWindowBackgroundProperty;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_dragging = false;
    QPoint m_pressGlobal;
    QPoint m_windowStart;
};

class CLXTagImageView : public CLXBaseImageView {
    Q_OBJECT
public:
    explicit CLXTagImageView(QWidget* parent = nullptr);

    int viewTag() const { return m_viewTag; }
    void setViewTag(int tag) { m_viewTag = tag; }

private:
    int m_viewTag = 0;
};
