#pragma once
// The eye button inside a password field: every click sends the action and then
// swaps its image between "mod_icon_psd_eye" and "mod_icon_psd_eye_hover". Over the
// button the pointer is an arrow; the field around keeps its text cursor.

#include "ui/controls/CLXControlButton.h"

#include <QImage>

class CLXCustomBtn : public CLXControlButton {
    Q_OBJECT
public:
    explicit CLXCustomBtn(QWidget* parent = nullptr);

    // Flipped at every click; the owner keeps its own flag for the field.
    bool state() const { return m_state; }
    QImage image() const { return m_image; }
    void setImage(const QImage& image);

protected:
    void mouseEntered() override;
    void mouseExited() override;
    void mouseDown(QMouseEvent* event, int clickCount) override;
    void mouseUp(QMouseEvent* event, int clickCount) override;
    void drawContent(QPainter& painter) override;

private:
    bool m_state = false;
    QImage m_image;
};
