#pragma once
// An image-only button with a normal, a hover and a pressed image. It can stay
// selected (hover look, presses ignored) and can ask its delegate to show or close
// a tip popover while the pointer rests near its top-left corner.

#include "ui/controls/CLXControlButton.h"

#include <QImage>

class HoverButton;

// Hooks for owners that want a tip popover; the empty bodies do nothing.
class HoverButtonDelegate {
public:
    virtual ~HoverButtonDelegate() = default;
    virtual void showPopover(HoverButton* sender) { Q_UNUSED(sender); }
    // sender is null when the pointer left the button.
    virtual void closePopover(HoverButton* sender) { Q_UNUSED(sender); }
};

class HoverButton : public CLXControlButton {
    Q_OBJECT
public:
    explicit HoverButton(QWidget* parent = nullptr);

    // Hover, normal and pressed (and disabled) images. Makes the button a borderless
    // image-only button with no title, and a status of 1 unless it has one already.
    void setMouseEnteredImage(const QImage& hover, const QImage& normal, const QImage& pressed);
    void setMouseEnteredImage(const QImage& hover, const QImage& normal, const QImage& pressed, const QImage& forBid);

    // Plain accessors (no redraw).
    QImage MouseEnteredImage() const { return m_mouseEnteredImage; }
    void setMouseEnteredImage(const QImage& image) { m_mouseEnteredImage = image; }
    QImage MouseExitImage() const { return m_mouseExitImage; }
    void setMouseExitImage(const QImage& image) { m_mouseExitImage = image; }
    QImage MouseDownImage() const { return m_mouseDownImage; }
    void setMouseDownImage(const QImage& image) { m_mouseDownImage = image; }

    // Kept for owners; drawing never uses it (disabled is the normal image at half opacity).
    QImage forBidImage() const { return m_forBidImage; }
    void setForBidImage(const QImage& image);

    // Passes the flag on, sets status 1 or 4 and the opacity 1.0 or 0.5, even when
    // the value does not change.
    void setEnabled(bool enabled);

    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool selected);
    bool isDrawBorder() const { return m_isDrawBorder; }
    void setIsDrawBorder(bool draw);

    // 1 normal, 2 hover (and selected), 3 pressed, 4 disabled; 0 draws nothing.
    int status() const { return m_status; }
    void setStatus(int status) { m_status = status; }

    bool hasPopover() const { return m_hasPopover; }
    void setHasPopover(bool has) { m_hasPopover = has; }
    HoverButtonDelegate* delegate() const { return m_delegate; }
    void setDelegate(HoverButtonDelegate* delegate) { m_delegate = delegate; }
    bool isShowTips() const { return m_isShowTips; }
    void setIsShowTips(bool show) { m_isShowTips = show; }
    bool hasExite() const { return m_hasExite; }

    // Kept for owners.
    bool hasSpot() const { return m_hasSpot; }
    void setHasSpot(bool has) { m_hasSpot = has; }
    bool isDrawRectLine() const { return m_isDrawRectLine; }
    void setIsDrawRectLine(bool draw) { m_isDrawRectLine = draw; }
    int switchBtnState() const { return m_switchBtnState; }
    void setSwitchBtnState(int state) { m_switchBtnState = state; }

protected:
    void mouseEntered() override;
    void mouseExited() override;
    void mouseMoved(const QPointF& position) override;
    void mouseDown(QMouseEvent* event, int clickCount) override;
    void mouseUp(QMouseEvent* event, int clickCount) override;
    void scrollWheel(QWheelEvent* event) override;
    void drawContent(QPainter& painter) override;
    void changeEvent(QEvent* event) override;

private:
    void applyEnabledLook();
    int restingStatus() const { return isEnabled() ? 1 : 4; }

    QImage m_mouseExitImage;
    QImage m_mouseEnteredImage;
    QImage m_mouseDownImage;
    QImage m_forBidImage;
    bool m_isSelected = false;
    bool m_isDrawBorder = false;
    int m_status = 0;
    bool m_hasPopover = false;
    HoverButtonDelegate* m_delegate = nullptr;
    bool m_isShowTips = false;
    bool m_hasExite = false;
    bool m_hasSpot = false;
    bool m_isDrawRectLine = false;
    int m_switchBtnState = 0;
};
