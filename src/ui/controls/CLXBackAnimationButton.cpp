/*
 * Draws a right-aligned title and keeps an arrow image in a sublayer of the button's own layer,
 * switching the image on hover and press. The hover handlers clear the image layer's animations
 * and add a half-second x move: entering slides from the model position to −5, and exiting slides
 * from −5 back to the model position. Titles, colours and images come through the two setters,
 * title first, because the arrow's frame is computed from the title's width.
 */
#include "ui/controls/CLXBackAnimationButton.h"

#include "core/StringHelper.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXContentLayers.h"
#include "ui/controls/DesignFonts.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

QFont titleFont()
{
    return DesignFonts::font(QStringLiteral("Helvetica Neue"), 14);
}

} // namespace

CLXBackAnimationButton::CLXBackAnimationButton(QWidget* parent) : CLXControlButton(parent)
{
    setTrackingKind(TrackingKind::Fixed);
    CLXLayer* own = CLXLayer::layerFor(this);
    own->setGeometryFlipped(true);
    m_imageLayer = new CLXImageLayer;
    own->addSublayer(m_imageLayer);
}

void CLXBackAnimationButton::setButtonWithTitle(const QString& title, const QColor& normal, const QColor& enter,
                                                const QColor& down)
{
    m_buttonTitle = title;
    m_titleNormalColor = normal;
    m_titleEnterColor = enter;
    m_titleDownColor = down;
    // Resets the state so the next paint uses the normal colour.
    m_mouseType = MouseState::Exited;
    update();
}

void CLXBackAnimationButton::setMouseExitedImg(const QImage& exited, const QImage& entered, const QImage& pressed)
{
    m_mouseExitedImage = exited;
    m_mouseEnteredImage = entered;
    m_mouseDownImage = pressed;
    m_imageLayer->setContents(exited);
    // Placed once, 3 points left of the title; not redone on resizing.
    const qreal tw = StringHelper::calcuTextBounds(m_buttonTitle, titleFont()).width();
    const qreal iw = exited.width();
    const qreal ih = exited.height();
    // Example: a button 100 wide and 30 high, a title 40 wide and an image 10 by 12 give x = 100 −
    // 40 − 3 − 10 = 47 and y = (30 − 12) / 2 + 2 = 11.
    m_imageLayer->setFrame(QRectF(width() - tw - 3 - iw, (height() - ih) / 2 + 2, iw, ih));
    update();
}

void CLXBackAnimationButton::mouseEntered()
{
    m_mouseType = MouseState::Entered;
    update();
    // Clearing first stops the exit slide, which has a different key and would otherwise run
    // alongside this one.
    m_imageLayer->removeAllAnimations();
    m_imageLayer->setContents(m_mouseEnteredImage);
    // Slides to −5 once with no delay; from is invalid, so it starts at the model position.
    m_imageLayer->addAnimation(*CLXAnimation::moveX(0.5f, -5, 0, 0), QStringLiteral("an1"));
}

void CLXBackAnimationButton::mouseExited()
{
    m_mouseType = MouseState::Exited;
    update();
    m_imageLayer->removeAllAnimations();
    m_imageLayer->setContents(m_mouseExitedImage);
    // From −5 back to the model position (to is invalid), once, with no delay.
    m_imageLayer->addAnimation(*CLXAnimation::moveX(0.5f, -5, QVariant(), 0, 0), QStringLiteral("an2"));
}

void CLXBackAnimationButton::mouseDown(QMouseEvent*, int)
{
    m_mouseType = MouseState::Down;
    m_imageLayer->setContents(m_mouseDownImage);
    update();
}

void CLXBackAnimationButton::mouseUp(QMouseEvent* event, int)
{
    m_mouseType = MouseState::Up;
    // The resting image comes back on every release, even with the pointer still over the button.
    m_imageLayer->setContents(m_mouseExitedImage);
    update();
    // The push button's own tracking: any release inside sends the action.
    if (isEnabled() && isInside(event->position()))
        sendAction();
}

void CLXBackAnimationButton::drawContent(QPainter& painter)
{
    if (m_buttonTitle.isEmpty())
        return;
    QColor colour;
    // Up, Exited and None all use the normal colour.
    switch (m_mouseType) {
    case MouseState::Down: colour = m_titleDownColor; break;
    case MouseState::Entered: colour = m_titleEnterColor; break;
    default: colour = m_titleNormalColor; break;
    }
    const QFont font = titleFont();
    const QSizeF size = StringHelper::calcuTextBounds(m_buttonTitle, font).size();
    painter.setFont(font);
    painter.setPen(colour);
    // Right-aligned: the text box starts at width() minus the text width and is centred
    // vertically.
    painter.drawText(QRectF(QPointF(width() - size.width(), (height() - size.height()) / 2), size),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, m_buttonTitle);
}
