#pragma once
// The back button of the two-step code view: a title at its right edge and an
// arrow image left of it that slides 5 points to the left while the pointer is
// over the button. A release inside sends the action.

#include "ui/controls/CLXControlButton.h"
#include "ui/controls/MouseState.h"

#include <QColor>
#include <QImage>

class CLXImageLayer;

class CLXBackAnimationButton : public CLXControlButton {
    Q_OBJECT
public:
    explicit CLXBackAnimationButton(QWidget* parent = nullptr);

    void setButtonWithTitle(const QString& title, const QColor& normal, const QColor& enter, const QColor& down);
    // Set the title first: the arrow is placed left of it.
    void setMouseExitedImg(const QImage& exited, const QImage& entered, const QImage& pressed);

    QString buttonTitle() const { return m_buttonTitle; }
    MouseState mouseType() const { return m_mouseType; }
    CLXImageLayer* imageLayer() const { return m_imageLayer; }

protected:
    void mouseEntered() override;
    void mouseExited() override;
    void mouseDown(QMouseEvent* event, int clickCount) override;
    void mouseUp(QMouseEvent* event, int clickCount) override;
    void drawContent(QPainter& painter) override;

private:
    MouseState m_mouseType = MouseState::None;
    QImage m_mouseExitedImage;
    QImage m_mouseEnteredImage;
    QImage m_mouseDownImage;
    QString m_buttonTitle;
    QColor m_titleNormalColor;
    QColor m_titleEnterColor;
    QColor m_titleDownColor;
    CLXImageLayer* m_imageLayer = nullptr;
};
