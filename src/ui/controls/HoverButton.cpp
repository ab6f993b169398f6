/*
 * Draws an image-only button whose picture is chosen by an integer status that the mouse hooks
 * set: entering picks hover, pressing picks pressed, and leaving or releasing goes back to normal
 * (or to 4 when disabled). Selection holds the status at 2, and every mouse hook except mouseMoved
 * returns before changing it. Moves inside a small top-left zone ask the delegate to show or close
 * a popover. m_isShowTips records whether a tip is up, and m_hasExite records whether the pointer
 * left since the last press. Enable changes go through applyEnabledLook, which resets the status
 * and opacity.
 */
#include "ui/controls/HoverButton.h"

#include "platform/UserDefaults.h"
#include "ui/controls/CLXAnimation.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

HoverButton::HoverButton(QWidget* parent) : CLXControlButton(parent)
{
    setTrackingKind(TrackingKind::VisibleRectWithMoves);
}

void HoverButton::setMouseEnteredImage(const QImage& hover, const QImage& normal, const QImage& pressed)
{
    // A status outside 1 to 4, such as the starting 0 that draws nothing, becomes 1 so the normal
    // image shows; an existing 2, 3 or 4 is kept.
    if (m_status < 1 || m_status > 4)
        m_status = 1;
    setText(QString());
    setFlat(true);
    m_mouseEnteredImage = hover;
    m_mouseExitImage = normal;
    m_mouseDownImage = pressed;
    update();
}

void HoverButton::setMouseEnteredImage(const QImage& hover, const QImage& normal, const QImage& pressed,
                                       const QImage& forBid)
{
    // Stored before delegating, because the three-image overload ends with the redraw.
    m_forBidImage = forBid;
    setMouseEnteredImage(hover, normal, pressed);
}

void HoverButton::setForBidImage(const QImage& image)
{
    if (image == m_forBidImage)
        return;
    m_forBidImage = image;
    update();
}

void HoverButton::setEnabled(bool enabled)
{
    QWidget::setEnabled(enabled);
    // Runs even when the value is unchanged; QWidget sends no EnabledChange in that case.
    applyEnabledLook();
}

void HoverButton::changeEvent(QEvent* event)
{
    // Catches enabled changes that bypass this class's setEnabled, such as a parent being
    // disabled.
    if (event->type() == QEvent::EnabledChange)
        applyEnabledLook();
    CLXControlButton::changeEvent(event);
}

void HoverButton::applyEnabledLook()
{
    m_status = restingStatus();
    // Disabled draws the normal image at half opacity; status 4 alone does not change the picture.
    setAlphaValue(isEnabled() ? 1.0 : 0.5);
    update();
}

void HoverButton::setIsSelected(bool selected)
{
    if (selected == m_isSelected)
        return;
    m_isSelected = selected;
    // Selected shows the hover image; deselecting always returns to 1.
    m_status = selected ? 2 : 1;
    update();
}

void HoverButton::setIsDrawBorder(bool draw)
{
    if (draw == m_isDrawBorder)
        return;
    m_isDrawBorder = draw;
    update();
}

void HoverButton::mouseEntered()
{
    // The button's layer animation pauses while the pointer is over it and resumes in mouseExited.
    CLXAnimation::pauseAnimation(CLXLayer::layerFor(this));
    if (m_isSelected)
        return;
    // Without a hover image the status is left alone, so the current picture stays.
    if (!m_mouseEnteredImage.isNull())
        m_status = isEnabled() ? 2 : 4;
    update();
}

void HoverButton::mouseMoved(const QPointF& position)
{
    // A 28 by 28 square inset 3 points from the top-left corner; (10, 10) is inside, (32, 5) is
    // not.
    const QRectF tipZone(3, 3, 28, 28);
    if (tipZone.contains(position)) {
        // The popover is asked for once per entry into the zone, not on every move inside it.
        if (m_isShowTips)
            return;
        m_isShowTips = true;
        if (m_hasPopover && m_delegate)
            m_delegate->showPopover(this);
    } else {
        // Every move outside the zone asks the delegate to close, even when no tip is shown.
        m_isShowTips = false;
        if (m_hasPopover && m_delegate)
            m_delegate->closePopover(this);
    }
}

void HoverButton::mouseExited()
{
    if (m_hasPopover && m_delegate) {
        m_isShowTips = false;
        m_delegate->closePopover(nullptr);
    }
    // Lets the next press show the tip again.
    m_hasExite = true;
    CLXAnimation::resumeAnimation(CLXLayer::layerFor(this));
    if (m_isSelected)
        return;
    m_status = restingStatus();
    update();
}

void HoverButton::mouseDown(QMouseEvent*, int)
{
    // A press toggles the tip: a shown tip closes; otherwise it opens only if the pointer has left
    // since the last press and the button could take focus.
    if (m_isShowTips) {
        m_isShowTips = false;
        if (m_hasPopover && m_delegate)
            m_delegate->closePopover(this);
    } else if (m_hasExite) {
        m_isShowTips = true;
        // The button must take focus the way a first responder does.
        const bool acceptsFirstResponder = isEnabled() && focusPolicy() != Qt::NoFocus;
        if (m_hasPopover && acceptsFirstResponder && m_delegate)
            m_delegate->showPopover(this);
    }
    // Cleared so repeated presses without leaving do not reopen the tip.
    m_hasExite = false;
    if (tag() == 4) {
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setObject(QStringLiteral("SkinSpot"), true);
        defaults.synchronize();
        defaults.setObject(QStringLiteral("VideoSpot"), true);
        defaults.synchronize();
    }
    if (m_isSelected)
        return;
    // A press while disabled shows status 4, not the pressed image.
    m_status = isEnabled() ? 3 : 4;
    update();
}

void HoverButton::mouseUp(QMouseEvent* event, int)
{
    if (m_isSelected)
        return;
    m_status = restingStatus();
    update();
    // The action fires only on an enabled release inside the button, so dragging out before
    // release cancels it; selected buttons returned earlier and never fire.
    if (isEnabled() && isInside(event->position()))
        sendAction();
}

void HoverButton::scrollWheel(QWheelEvent* event)
{
    // Scrolling counts as leaving: the tip closes, the animation resumes and the status resets;
    // ignoring the event lets the wheel reach the parent.
    mouseExited();
    event->ignore();
}

void HoverButton::drawContent(QPainter& painter)
{
    const QRectF r(rect());
    QPainterPath clip;
    clip.setFillRule(Qt::OddEvenFill);
    // Corners of radius 5 are clipped off every image.
    clip.addRoundedRect(r, 5, 5);
    painter.setClipPath(clip);
    QImage image;
    switch (m_status) {
    // Statuses 1 and 4 share the normal image; any other value, including 0, draws nothing.
    case 1:
    case 4: image = m_mouseExitImage; break;
    case 2: image = m_mouseEnteredImage; break;
    case 3: image = m_mouseDownImage; break;
    default: return;
    }
    if (image.isNull())
        return;
    // Centred; for example, a 24 by 24 image in a 40 by 30 button is drawn at (8, 3).
    ControlImages::drawAt(painter, image,
                          QPointF((r.width() - image.width()) / 2.0, (r.height() - image.height()) / 2.0));
}
