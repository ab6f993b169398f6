#pragma once
// The busy picture of the list screens: a background image, a second image over
// it and a ring below the middle that turns while busy.

#include <QWidget>

class CLXImageLayer;

class LoadingView : public QWidget {
    Q_OBJECT
public:
    explicit LoadingView(QWidget* parent = nullptr);

    // The ring turns once a second, without end; starting again restarts cleanly.
    void startAnimation();
    void endAnimation();

    CLXImageLayer* layer1() const { return m_layer1; }
    CLXImageLayer* layer2() const { return m_layer2; }
    CLXImageLayer* layer3() const { return m_layer3; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    CLXImageLayer* m_layer1 = nullptr;
    CLXImageLayer* m_layer2 = nullptr;
    CLXImageLayer* m_layer3 = nullptr;
};
