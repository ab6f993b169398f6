/*
 * Paints a button whose background is either a two-colour gradient or a flat fill, with a title,
 * an optional image on either side and an optional border. Each of these picks its colour from the
 * mouse state and from whether the button is enabled. The setters store the colours and repaint.
 * The mouse handlers move m_buttonType between Entered, Exited, Down and Up, and tell the
 * delegate. drawContent lays out the title and draws the layers in order: shape clip, background,
 * title, image, border.
 */
#include "ui/controls/CLXGradientLook.h"

#include "ui/controls/DesignFonts.h"

#include <QEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Gradient colours are drawn opaque; an absent one reads as black.
QColor opaque(const QColor& color)
{
    if (!color.isValid())
        return QColor(0, 0, 0);
    QColor c = color.toRgb();
    // Alpha is forced to 1.0, so a translucent colour given for a gradient is drawn fully opaque.
    c.setAlphaF(1.0);
    return c;
}

} // namespace

CLXGradientLook::CLXGradientLook(QWidget* parent) : CLXControlButton(parent)
{
    setTrackingKind(TrackingKind::VisibleRect);
}

void CLXGradientLook::setIsLeftRightGridient(bool leftRight, const QColor& leftNormal, const QColor& rightNormal,
                                             const QColor& leftEnter, const QColor& rightEnter, const QColor& leftDown,
                                             const QColor& rightDown, const QColor& leftForbidden,
                                             const QColor& rightForbidden)
{
    m_isleftRightGridient = leftRight;
    m_leftNormalBgColor = leftNormal;
    m_rightNormalBgColor = rightNormal;
    m_leftEnterBgColor = leftEnter;
    m_rightEnterBgColor = rightEnter;
    m_leftDownBgColor = leftDown;
    m_rightDownBgColor = rightDown;
    m_leftForbiddenBgColor = leftForbidden;
    m_rightForbiddenBgColor = rightForbidden;
    update();
}

void CLXGradientLook::setButtonBorder(bool hasBorder, const QColor& normal, const QColor& enter, const QColor& down,
                                      const QColor& forbidden, float lineWidth)
{
    m_hasBorder = hasBorder;
    m_normalBorderColor = normal;
    m_enterBorderColor = enter;
    m_downBorderColor = down;
    m_forbiddenBorderColor = forbidden;
    m_borderLineWidth = lineWidth;
    update();
}

void CLXGradientLook::setButtonTitle(const QString& title, const QColor& normal, const QColor& enter,
                                     const QColor& down, const QColor& forbidden, float titleSize, bool lightAnimation)
{
    m_isAnimation = lightAnimation;
    m_buttonTitle = title;
    m_normalTitleColor = normal;
    m_enterTitleColor = enter;
    m_downTitleColor = down;
    m_forbiddenTitleColor = forbidden;
    m_titleSize = titleSize;
    update();
}

void CLXGradientLook::setNormalFillColor(const QColor& normal, const QColor& enter, const QColor& down)
{
    m_normalFillColor = normal;
    m_enterFillColor = enter;
    m_downFillColor = down;
}

QRectF CLXGradientLook::calcuTextBounds(const QString& text, float size) const
{
    // A null title measures as an empty rect. The layout then treats it as zero width and zero
    // height.
    if (text.isNull())
        return {};
    const QFont font = DesignFonts::font(
        titleUsesMedium() ? QStringLiteral("Helvetica Neue Medium") : QStringLiteral("Helvetica Neue"), size);
    return {QPointF(), DesignFonts::textSize(text, font)};
}

void CLXGradientLook::setState(MouseState state)
{
    m_buttonType = state;
    update();
}

void CLXGradientLook::mouseEntered()
{
    if (!isEnabled())
        return;
    setState(MouseState::Entered);
    if (m_delegate)
        m_delegate->mouseEnterTag(tag());
}

void CLXGradientLook::mouseExited()
{
    if (!isEnabled())
        return;
    // Leaving the button reports mouseUpTag to the delegate, the same call the delegate hears on
    // release.
    setState(MouseState::Exited);
    if (m_delegate)
        m_delegate->mouseUpTag(tag());
}

void CLXGradientLook::mouseDown(QMouseEvent*, int)
{
    if (isEnabled())
        setState(MouseState::Down);
}

void CLXGradientLook::mouseUp(QMouseEvent* event, int clickCount)
{
    if (!isEnabled())
        return;
    m_buttonType = MouseState::Up;
    if (m_delegate)
        m_delegate->mouseUpTag(tag());
    update();
    // The action is sent only if the release is inside the button and the click count is one it
    // acts on. Dragging out before release cancels it.
    if (isInside(event->position()) && sendsOnClickCount(clickCount))
        sendAction();
}

void CLXGradientLook::changeEvent(QEvent* event)
{
    // Repaints on enable changes, because every colour choice in drawContent depends on isEnabled.
    if (event->type() == QEvent::EnabledChange)
        update();
    CLXControlButton::changeEvent(event);
}

int CLXGradientLook::controlFontSize() const
{
    const QFont f = font();
    // A font set in pixels is used as is. Otherwise the point size is rounded to a whole number.
    return f.pixelSize() > 0 ? f.pixelSize() : static_cast<int>(std::lround(f.pointSizeF()));
}

void CLXGradientLook::drawContent(QPainter& painter)
{
    const QRectF r(rect());
    const qreal W = r.width();
    const qreal H = r.height();
    const bool enabled = isEnabled();
    painter.setRenderHint(QPainter::Antialiasing, true);

    // Title colour of the look.
    QColor titleColor = m_normalTitleColor;
    // Order of precedence: disabled, then down, then entered. Up and exited use the normal colour.
    if (!enabled)
        titleColor = m_forbiddenTitleColor;
    else if (m_buttonType == MouseState::Down)
        titleColor = m_downTitleColor;
    else if (m_buttonType == MouseState::Entered)
        titleColor = m_enterTitleColor;

    // Title box.
    const QSizeF text = calcuTextBounds(m_buttonTitle, m_titleSize).size();
    const qreal tw = text.width();
    const qreal th = text.height();
    const qreal s = m_spaceWithText;
    const bool leftImage = m_hasLeftImage && !m_leftImage.isNull();
    const bool rightImage = m_hasRightImage && !m_rightImage.isNull();
    qreal tx = r.x();
    qreal ty = r.y();
    qreal w = W;
    // The title is laid out only when it fits with 4 spare pixels. Otherwise it fills the width
    // less a 2-pixel margin on each side.
    if (W - 4 > tw) {
        w = tw;
        if (m_hasLeftImage) {
            if (leftImage)
                tx = std::ceil((W - tw - m_leftImage.width() - s) / 2) + m_leftImage.width() + s;
        } else if (m_hasRightImage) {
            if (rightImage)
                tx = std::ceil((W - tw - m_rightImage.width() - s) / 2);
        } else {
            const QPointF origin = plainTitleOrigin(W, H, tw, th);
            tx = origin.x();
            ty = origin.y();
        }
        const int fontSize = controlFontSize();
        // At these font sizes the vertical position overrides the one worked out above. For
        // example, H 30, th 15 and size 12 give ceil(10 / 2) = 5.
        if (fontSize == 12 || fontSize == 14)
            ty = std::ceil((H - th - 5) / 2);
        else if (fontSize == 16 || fontSize == 24)
            ty = std::ceil((H - th) / 2 - 2);
    } else {
        w = W - 4;
        tx = 2;
        ty = std::ceil((H - th) / 2);
    }

    // Shape; everything after is clipped to it.
    QPainterPath shape;
    if (hasSquareShape()) {
        shape.addRect(r);
    } else {
        // A corner radius of zero, or a border width of zero, means the default of 5 or 1.
        const qreal radius = m_cornerRadius != 0 ? m_cornerRadius : 5;
        shape.addRoundedRect(r, radius, radius);
    }
    const qreal lineWidth = m_borderLineWidth != 0 ? m_borderLineWidth : 1;
    painter.setClipPath(shape);

    // Background.
    if (m_isNoGridient) {
        QColor fill = m_normalFillColor;
        if (m_buttonType == MouseState::Down)
            fill = m_downFillColor;
        else if (m_buttonType == MouseState::Entered)
            fill = m_enterFillColor;
        if (fill.isValid())
            painter.fillPath(shape, fill);
    } else if (W > 0) {
        QColor first, second;
        bool draw = true;
        if (!enabled) {
            first = m_leftForbiddenBgColor;
            second = m_rightForbiddenBgColor;
        } else if (m_buttonType == MouseState::Entered) {
            first = m_leftEnterBgColor;
            second = m_rightEnterBgColor;
        } else if (m_buttonType == MouseState::Down) {
            first = m_leftDownBgColor;
            second = m_rightDownBgColor;
        } else {
            // Only the normal state can skip the gradient, when its left colour is invalid. In the
            // other states an invalid colour paints black through opaque.
            draw = m_leftNormalBgColor.isValid();
            first = m_leftNormalBgColor;
            second = m_rightNormalBgColor;
        }
        if (draw) {
            const QPointF start = r.topLeft();
            const QPointF end = m_isleftRightGridient ? QPointF(r.x() + W, r.y()) : QPointF(r.x(), r.y() + H);
            QLinearGradient gradient(start, end);
            // The first stop is at 0.1, and PadSpread fills the first tenth solid with the first
            // colour.
            gradient.setColorAt(0.1, opaque(first));
            gradient.setColorAt(1.0, opaque(second));
            gradient.setSpread(QGradient::PadSpread);
            painter.fillPath(shape, gradient);
        }
    }

    // Title (and the add button's glyph before it).
    if (titleColor.isValid()) {
        QRectF titleRect(tx, ty, w, H);
        if (m_hasRightImage)
            titleRect = QRectF(tx - 5, (H - th) / 2 - 2, tw, th);
        else if (m_hasLeftImage)
            titleRect = QRectF(tx, leftImageTitleY(H, th), tw, th);
        else
            drawGlyph(painter, titleColor, tw, th, titleRect);
        painter.setFont(DesignFonts::font(titleUsesMedium() ? QStringLiteral("Helvetica Neue Medium")
                                                            : QStringLiteral("Helvetica Neue"),
                                          m_titleSize));
        painter.setPen(titleColor);
        painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignTop, m_buttonTitle);
    }

    // Image left or right of the title.
    if (leftImage) {
        ControlImages::drawAt(painter, m_leftImage,
                              QPointF(tx - m_leftImage.width() - s - 3, leftImageY(H, m_leftImage.height())));
    } else if (rightImage) {
        ControlImages::drawAt(painter, m_rightImage, QPointF(tx + tw + s, (H - m_rightImage.height()) / 2));
    }

    // Border, stroked inside the clip so only its inner half shows.
    if (m_hasBorder) {
        QColor border = m_normalBorderColor;
        // When disabled, the border always uses the forbidden colour. The down and entered colours
        // apply only if valid, and otherwise fall back to the normal colour.
        if (!enabled)
            border = m_forbiddenBorderColor;
        else if (m_buttonType == MouseState::Down && m_downBorderColor.isValid())
            border = m_downBorderColor;
        else if (m_buttonType == MouseState::Entered && m_enterBorderColor.isValid())
            border = m_enterBorderColor;
        if (border.isValid()) {
            QPen pen(border);
            pen.setWidthF(lineWidth);
            painter.strokePath(shape, pen);
        }
    }
}
