#pragma once
// A transparent, text-only button: its title in a normal, hover or pressed
// colour, either underlined or cut in the middle to at most 112 points (unless
// unLimitWidth). The cloud browser's path buttons and the sync task rows' links.

#include "ui/controls/CLXControlButton.h"
#include "ui/controls/MouseState.h"

#include <QColor>
#include <QString>

class CLXTextLinkButton : public CLXControlButton {
    Q_OBJECT
public:
    // Widest a title without underline is drawn when its width is limited.
    static constexpr qreal kLimitedWidth = 112;

    explicit CLXTextLinkButton(QWidget* parent = nullptr);

    // Title, font size and the normal, hover and pressed colours; no redraw.
    void setButtonWithTitle(const QString& title, float fontSize, const QColor& titleColor,
                            const QColor& titleEnterColor, const QColor& titleDownColor);

    QString buttonTitle() const { return m_buttonTitle; }
    void setButtonTitle(const QString& title) { m_buttonTitle = title; }
    bool unLimitWidth() const { return m_unLimitWidth; }
    // Stores and redraws.
    void setUnLimitWidth(bool value);
    bool hasUnderLine() const { return m_hasUnderLine; }
    void setHasUnderLine(bool value) { m_hasUnderLine = value; }
    float fontSize() const { return m_fontSize; }
    MouseState mouseType() const { return m_mouseType; }

    // Where the title is drawn in the button (whole points), as the last drawing
    // placed it; empty when nothing was drawn.
    QRectF titleRect() const { return m_titleRect; }

protected:
    void mouseEntered() override;
    void mouseExited() override;
    void mouseDown(QMouseEvent* event, int clickCount) override;
    void mouseUp(QMouseEvent* event, int clickCount) override;
    void drawContent(QPainter& painter) override;

private:
    QString m_buttonTitle;
    float m_fontSize = 13;
    QColor m_titleColor;
    QColor m_titleEnterColor;
    QColor m_titleDownColor;
    MouseState m_mouseType = MouseState::None;
    bool m_unLimitWidth = false;
    bool m_hasUnderLine = false;
    QRectF m_titleRect;
};
