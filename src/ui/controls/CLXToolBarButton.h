#pragma once
// A four-image button (normal, hover, pressed, disabled) that remembers where in
// its window it was last clicked, so that its owner can open a menu there. It
// tracks the pointer over the bounds it had when first shown.

#include "ui/controls/CLXControlButton.h"
#include "ui/controls/MouseState.h"

#include <QImage>
#include <QPointF>

class CLXToolBarButton : public CLXControlButton {
    Q_OBJECT
public:
    explicit CLXToolBarButton(QWidget* parent = nullptr);

    void setMouseExitedImg(const QImage& normal, const QImage& hover, const QImage& pressed, const QImage& disabled);
    // Any value but 0 shows the "toolbar_img" set, 0 the "toolbar_sort" set.
    void setSwitchBtnState(int state);
    int switchBtnState() const { return m_switchBtnState; }

    QImage mouseExitedImage() const { return m_mouseExitedImage; }
    void setMouseExitedImage(const QImage& image) { m_mouseExitedImage = image; }
    QImage mouseEnteredImage() const { return m_mouseEnteredImage; }
    QImage mouseDownImage() const { return m_mouseDownImage; }
    QImage mouseDisableImage() const { return m_mouseDisableImage; }

    // Where the last click that sent the action was, in the window's coordinates.
    QPointF curEventPoint() const { return m_curEventPoint; }
    void setCurEventPoint(const QPointF& point) { m_curEventPoint = point; }

    MouseState mouseType() const { return m_mouseType; }

protected:
    void mouseEntered() override;
    void mouseExited() override;
    void mouseDown(QMouseEvent* event, int clickCount) override;
    void mouseUp(QMouseEvent* event, int clickCount) override;
    void drawContent(QPainter& painter) override;
    void changeEvent(QEvent* event) override;

private:
    void setState(MouseState state);

    MouseState m_mouseType = MouseState::None;
    QPointF m_curEventPoint;
    QImage m_mouseExitedImage;
    QImage m_mouseEnteredImage;
    QImage m_mouseDownImage;
    QImage m_mouseDisableImage;
    int m_switchBtnState = 0;
};
