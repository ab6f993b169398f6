#pragma once
// A four-image button (pressed, released, normal, hover) with an optional
// long-press image that replaces every state image, and an optional large centred
// title in white or teal.

#include "ui/controls/CLXControlButton.h"
#include "ui/controls/MouseState.h"

#include <QImage>

class CLXDrawImageBtn : public CLXControlButton {
    Q_OBJECT
public:
    explicit CLXDrawImageBtn(QWidget* parent = nullptr);

    // Pressed, released, normal and hover images; no redraw.
    void mouseDownImage(const QImage& pressed, const QImage& released, const QImage& normal, const QImage& hover);

    bool isDFUGuide() const { return m_isDFUGuide; }
    void setIsDFUGuide(bool value) { m_isDFUGuide = value; }
    bool isEnble() const { return m_isEnble; }
    void setIsEnble(bool value) { m_isEnble = value; }
    bool longTimeDown() const { return m_longTimeDown; }
    void setLongTimeDown(bool value) { m_longTimeDown = value; }
    QImage longTimeImage() const { return m_longTimeImage; }
    void setLongTimeImage(const QImage& image) { m_longTimeImage = image; }

    MouseState buttonType() const { return m_buttonType; }

protected:
    void mouseEntered() override;
    void mouseExited() override;
    void mouseDown(QMouseEvent* event, int clickCount) override;
    void mouseUp(QMouseEvent* event, int clickCount) override;
    void drawContent(QPainter& painter) override;
    void changeEvent(QEvent* event) override;

private:
    void setState(MouseState state);

    MouseState m_buttonType = MouseState::None;
    QImage m_mouseDownImage;
    QImage m_mouseUpImage;
    QImage m_mouseExitedImage;
    QImage m_mouseEnteredImage;
    bool m_isDFUGuide = false;
    bool m_isEnble = false;
    bool m_longTimeDown = false;
    QImage m_longTimeImage;
};
