#pragma once
// The motion of the sign-in screen:
//  - CLXOtherLoginAnimationView: the waiting picture of a sign-in in the browser, a
//    ring turning over a logo while 5 to 10 dots fly out to both sides and fade.
//  - CLXVerifySuccessAnimationView: a ring, then a check mark, drawn stroke by
//    stroke (after a sign-up, and after the logs were sent).
//  - CLXLoginAnimationButton: an image button that rests at 80 %, grows under the
//    pointer, shrinks while held and bounces when released.

#include "ui/controls/CLXControlButton.h"
#include "ui/controls/MouseState.h"

#include <QPointer>
#include <QWidget>

#include <array>

class CLXImageLayer;
class CLXLayer;
class CLXShapeLayer;

class CLXOtherLoginAnimationView : public QWidget {
    Q_OBJECT
public:
    explicit CLXOtherLoginAnimationView(QWidget* parent = nullptr);
    ~CLXOtherLoginAnimationView() override;

    void startAnimation();
    void endAnimation();
    // One dot's flight along a cubic curve from (cp1x, cp1y) to the end point,
    // fading out over 3 s, starting beginTime seconds from now.
    void keyframeAniamtion(double cp1x, double cp1y, double cp2x, double cp2y, float endPointX, float endPointY,
                           float beginTime, CLXLayer* layer);

    CLXImageLayer* logoImageLayer() const { return m_logoImageLayer; }
    CLXImageLayer* circleImageLayer() const { return m_circleImageLayer; }
    // The dots of the last start that are on screen.
    QList<CLXImageLayer*> dotLayers() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    CLXImageLayer* m_logoImageLayer = nullptr;
    CLXImageLayer* m_circleImageLayer = nullptr;
    // yuandianLayer1 to yuandianLayer10; kept until the next start replaces them.
    std::array<CLXImageLayer*, 10> m_dots{};
};

class CLXVerifySuccessAnimationView : public QWidget {
    Q_OBJECT
public:
    explicit CLXVerifySuccessAnimationView(QWidget* parent = nullptr);
    ~CLXVerifySuccessAnimationView() override;

    void startAniamtion();

    CLXShapeLayer* circleLayer() const { return m_circleLayer; }
    CLXShapeLayer* checkLayer() const { return m_checkLayer; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawCheck();

    CLXShapeLayer* m_circleLayer = nullptr;
    CLXShapeLayer* m_checkLayer = nullptr;
    int m_generation = 0;
};

class CLXLoginAnimationButton : public CLXControlButton {
    Q_OBJECT
public:
    explicit CLXLoginAnimationButton(QWidget* parent = nullptr);

    // Meant to be called once: the image, centred at its own size.
    void setImageName(const QString& name);

    MouseState mouseState() const { return m_mouseState; }
    CLXImageLayer* subLayer() const { return m_subLayer; }

protected:
    void mouseEntered() override;
    void mouseExited() override;
    void mouseDown(QMouseEvent* event, int clickCount) override;
    void mouseUp(QMouseEvent* event, int clickCount) override;
    void drawContent(QPainter& painter) override;

private:
    void setState(MouseState state);

    MouseState m_mouseState = MouseState::None;
    CLXImageLayer* m_subLayer = nullptr;
};
