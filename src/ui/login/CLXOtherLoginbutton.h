#pragma once
// The button of a sign-in through another account (Google, Facebook, Twitter):
// a logo and a title side by side as one centred group in a rounded outline, or
// in a filled shape (isFull). The logo slides in from above each time the pointer
// enters; logo and title sink 3 points while the button is held.

#include "ui/controls/CLXControlButton.h"
#include "ui/controls/MouseState.h"

#include <QColor>
#include <QImage>

class CLXImageLayer;

class CLXOtherLoginbutton : public CLXControlButton {
    Q_OBJECT
public:
    explicit CLXOtherLoginbutton(QWidget* parent = nullptr);

    // State back to exited; the logo is placed beside the measured title. No redraw.
    void setButtonTitle(const QString& title, const QImage& logo);
    // Fills of the filled variant (normal, pointer inside, held); redraws.
    void setNormalBgColor(const QColor& normal, const QColor& enter, const QColor& down, bool isFull);

    bool isFull() const { return m_isFull; }
    void setIsFull(bool value) { m_isFull = value; }
    QString buttonTitle() const { return m_buttonTitle; }
    MouseState mouseType() const { return m_mouseType; }
    // The logo's frame in the button (design coordinates, y up).
    QRectF imageViewFrame() const { return m_imageViewFrame; }
    CLXImageLayer* logoImageLayer() const { return m_logoImageLayer; }

protected:
    void mouseEntered() override;
    void mouseExited() override;
    void mouseDown(QMouseEvent* event, int clickCount) override;
    void mouseUp(QMouseEvent* event, int clickCount) override;
    void drawContent(QPainter& painter) override;

private:
    void setState(MouseState state);

    QString m_buttonTitle;
    QImage m_logo;
    QRectF m_imageViewFrame{0, 0, 22, 22};
    CLXImageLayer* m_logoImageLayer = nullptr;
    MouseState m_mouseType = MouseState::None;
    bool m_isFull = false;
    QColor m_normalBgColor, m_enterBgColor, m_downBgColor;
};
