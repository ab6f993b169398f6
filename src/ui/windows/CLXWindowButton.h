#pragma once
// The close, minimise and zoom buttons of our borderless windows, drawn by us as
// the platform draws its own: coloured discs that show their symbol on rollover
// and darken while held, grey while the window is not active.
//
// Which look a button takes (normal, rollover, pressed) comes from one
// process-wide look function, so a window can serve its three buttons with a
// shared rule (all three show their symbols while the pointer is over the strip).
// The platform's own function gives each button its look from its own state.

#include "ui/controls/CLXControlButton.h"

enum class WindowButtonKind { Close, Miniaturize, Zoom };
enum class WindowButtonLook { Normal, Rollover, Pressed };

class CLXWindowButton : public CLXControlButton {
    Q_OBJECT
public:
    using LookFunction = WindowButtonLook (*)(const CLXWindowButton*);

    // A standard button is 14 by 16 points: a 12-point disc at its bottom.
    static constexpr int kWidth = 14;
    static constexpr int kHeight = 16;

    explicit CLXWindowButton(WindowButtonKind kind, QWidget* parent = nullptr);

    WindowButtonKind kind() const { return m_kind; }
    // Held down with the pointer still over it.
    bool isHighlighted() const { return m_held && m_pointerInside; }
    // The pointer is over this button.
    bool isPointerOver() const { return m_pointerOver; }

    // The look the current look function gives.
    WindowButtonLook look() const;

    static WindowButtonLook platformLook(const CLXWindowButton* button);
    static LookFunction lookFunction();
    static void setLookFunction(LookFunction function);

protected:
    void mouseEntered() override;
    void mouseExited() override;
    void mouseDown(QMouseEvent* event, int clickCount) override;
    void mouseUp(QMouseEvent* event, int clickCount) override;
    void drawContent(QPainter& painter) override;
    bool event(QEvent* event) override;

private:
    WindowButtonKind m_kind;
    bool m_held = false;
    bool m_pointerInside = false;
    bool m_pointerOver = false;
};
