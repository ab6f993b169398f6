#pragma once
// A four-image button that can draw a coloured bar along its right edge while it
// is held down. Its geometry has the design's bottom-left origin.

#include "ui/controls/CLXControlButton.h"

#include <QColor>
#include <QImage>

class CLXImageAndColorButton : public CLXControlButton {
    Q_OBJECT
public:
    explicit CLXImageAndColorButton(QWidget* parent = nullptr);

    // Pressed, released, normal and hover images; no redraw. The released image is
    // kept, but the released state draws the hover image.
    void mouseDownImage(const QImage& pressed, const QImage& released, const QImage& normal, const QImage& hover);
    // Colours of the edge bar; no redraw.
    void setLineNormalColor(const QColor& normal, const QColor& enter, const QColor& down);

    // 1 normal, 2 pointer inside, 3 pressed, 4 released; 0 when created.
    int buttonType() const { return m_buttonType; }
    void setButtonType(int type) { m_buttonType = type; }

    bool isFlipped() const override { return false; }

protected:
    void mouseEntered() override;
    void mouseExited() override;
    void mouseDown(QMouseEvent* event, int clickCount) override;
    void mouseUp(QMouseEvent* event, int clickCount) override;
    void drawContent(QPainter& painter) override;
    void changeEvent(QEvent* event) override;

private:
    void setState(int type);

    int m_buttonType = 0;
    QImage m_mouseDownImage;
    QImage m_mouseUpImage;
    QImage m_mouseExitedImage;
    QImage m_mouseEnteredImage;
    QColor m_lineNormalColor;
    QColor m_lineEnterColor;
    QColor m_lineDownColor;
};
