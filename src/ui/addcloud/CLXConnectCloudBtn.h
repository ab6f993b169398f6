#pragma once
// The connect button of a catalogue tile: a filled rounded rectangle with its
// centred caption. It draws the same way in every pointer state.

#include "ui/controls/MouseState.h"

#include <QPushButton>
#include <QRectF>

class CLXConnectCloudBtn : public QPushButton {
    Q_OBJECT
public:
    explicit CLXConnectCloudBtn(QWidget* parent = nullptr);
    // (0, 0) and the size of the text in the regular face at that size; zero for a null text.
    static QRectF calcuTextBounds(const QString& text, qreal fontSize);
    // Where the caption goes in a button of that size.
    static QRectF captionRect(qreal width, qreal height, const QSizeF& textSize);
    MouseState buttonType() const { return m_buttonType; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MouseState m_buttonType = MouseState::None;
};
