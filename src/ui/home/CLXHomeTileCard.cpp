/*
 * Draws the rounded card behind a home tile and sinks or raises it through a layer animation.
 * Entering sinks the card by kHoverShift, and leaving raises it unless the menu flag holds it
 * down. Clearing the flag always raises it. Each mouse event records a state, and strongShadow
 * reads that state to pick the shadow. Mouse events are then ignored, so presses and releases
 * still reach the view underneath.
 */
#include "ui/home/CLXHomeTileCard.h"

#include "core/SkinPalette.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXLayer.h"
#include "ui/controls/DrawnShadow.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Length of each sink or raise animation, in seconds.
constexpr double kShiftSeconds = 0.3;

} // namespace

CLXHomeTileCard::CLXHomeTileCard(bool alwaysShadowed, QWidget* parent) : QWidget(parent), m_alwaysShadowed(alwaysShadowed)
{
}

bool CLXHomeTileCard::strongShadow() const
{
    // The pointer counts as on the card while it is inside or pressing.
    const bool pointed = m_mouseType == MouseState::Entered || m_mouseType == MouseState::Down;
    if (m_alwaysShadowed)
        return pointed;
    // For the file card, a release (Up) or an open menu also keeps the strong shadow. Because that
    // card draws no shadow unless it is strong, its shadow stays after a click until the pointer
    // leaves.
    return pointed || m_mouseType == MouseState::Up || m_isOpenMenu;
}

int CLXHomeTileCard::shift() const
{
    // A card that has never been animated has no layer and reports no shift.
    const CLXLayer* layer = CLXLayer::existingLayerFor(this);
    if (!layer)
        return 0;
    // The presentation value is the animated one in flight, negated because the translation grows
    // upwards: a value of -3.0 reads as a shift of 3.
    return int(std::lround(-layer->presentationValue(QStringLiteral("transform.translation.y")).toDouble()));
}

// moveTo(3) asks for a translation of -3; moveTo(0) sends no target of its own, so the layer's
// model value applies.
void CLXHomeTileCard::moveTo(int shift)
{
    // The layer's translation grows upwards: a sinking card moves to a negative value,
    // and a card at rest goes back to its own (model) value.
    CLXAnimation::animationMouseEnteredExitedWithView(this, shift ? QVariant() : QVariant(-kHoverShift),
                                                      shift ? QVariant(-shift) : QVariant(), kShiftSeconds);
}

void CLXHomeTileCard::setIsOpenMenu(bool open)
{
    m_isOpenMenu = open;
    // This raises the card even while the pointer is still over it.
    if (!open)
        moveTo(0);
    update();
}

void CLXHomeTileCard::setState(MouseState state)
{
    m_mouseType = state;
    update();
}

void CLXHomeTileCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The 5-point inset on every side leaves the shadow room to spread inside the widget's own
    // rectangle; corners have radius 3.
    card.addRoundedRect(QRectF(rect()).adjusted(5, 5, -5, -5), 3, 3);
    const bool strong = strongShadow();
    // The cloud card always draws a shadow, the weaker one at rest; the file card draws one only
    // when it is strong.
    if (strong || m_alwaysShadowed) {
        // The design's offsets point down (y up): (0, -2) strong, (0, -1) resting.
        DrawnShadow::draw(painter, card, SkinPalette(QStringLiteral("shadow_Color")), QPointF(0, strong ? 2 : 1),
                          strong ? 5 : 3);
    }
    // Filled after the shadow so the panel covers the shadow's inner part.
    painter.fillPath(card, SkinPalette(QStringLiteral("mainView_bgColor")));
}

void CLXHomeTileCard::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    setState(MouseState::Entered);
    moveTo(kHoverShift);
}

void CLXHomeTileCard::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setState(MouseState::Exited);
    if (!m_isOpenMenu)
        moveTo(0);
}

void CLXHomeTileCard::mousePressEvent(QMouseEvent* event)
{
    setState(MouseState::Down);
    // Ignoring lets the press travel on to the parent, which decides between click and double
    // click.
    event->ignore();
}

void CLXHomeTileCard::mouseDoubleClickEvent(QMouseEvent* event)
{
    setState(MouseState::Down);
    event->ignore();
}

void CLXHomeTileCard::mouseReleaseEvent(QMouseEvent* event)
{
    setState(MouseState::Up);
    event->ignore();
}
