#include "ui/controls/CLXControlButton.h"

#include "platform/BundleImage.h"
#include "ui/controls/CLXLayer.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/TargetAction.h"

#include <spdlog/spdlog.h>

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

CLXControlButton::CLXControlButton(QWidget* parent) : QPushButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);
    setFlat(true);
    // The control font of the design's buttons: regular 13.
    setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 13));
    setAttribute(Qt::WA_Hover, false);
}

CLXControlButton::~CLXControlButton() = default;

bool CLXControlButton::sendAction()
{
    QPointer<CLXControlButton> self(this);
    bool delivered = false;
    if (!m_action.isEmpty()) {
        if (m_target) {
            delivered = TargetAction::send(m_target, m_action, this);
        } else {
            for (QWidget* w = parentWidget(); w && !delivered; w = w->parentWidget())
                delivered = TargetAction::send(w, m_action, this);
        }
        // A name that is no slot fails silently otherwise: the button would do nothing.
        if (!delivered)
            spdlog::warn("Button action {} reached no receiver", m_action.toStdString());
    }
    if (self)
        emit clicked(false);
    return delivered;
}

qreal CLXControlButton::alphaValue() const
{
    const CLXLayer* layer = CLXLayer::existingLayerFor(this);
    return layer ? layer->opacity() : 1.0;
}

void CLXControlButton::setAlphaValue(qreal alpha)
{
    CLXLayer::layerFor(this)->setOpacity(alpha);
}

void CLXControlButton::setTrackingKind(TrackingKind kind)
{
    m_trackingKind = kind;
    setMouseTracking(kind != TrackingKind::VisibleRect);
}

void CLXControlButton::scrollWheel(QWheelEvent* event)
{
    event->ignore();
}

bool CLXControlButton::isInside(const QPointF& position) const
{
    return QRectF(rect()).contains(position);
}

bool CLXControlButton::windowIsKey() const
{
    const QWidget* top = window();
    return top && top->isActiveWindow();
}

void CLXControlButton::crossFixedArea(const QPointF& position, bool inWidget)
{
    const bool inside = inWidget && m_fixedArea.contains(position);
    if (inside == m_insideFixed)
        return;
    m_insideFixed = inside;
    if (inside)
        mouseEntered();
    else
        mouseExited();
}

bool CLXControlButton::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        if (m_fixedArea.isNull())
            m_fixedArea = QRectF(rect());
        break;
    case QEvent::Enter: {
        const QPointF pos = static_cast<QEnterEvent*>(event)->position();
        if (m_trackingKind == TrackingKind::Fixed) {
            if (m_fixedArea.isNull())
                m_fixedArea = QRectF(rect());
            crossFixedArea(pos, true);
        } else if (windowIsKey()) {
            mouseEntered();
        }
        return true;
    }
    case QEvent::Leave:
        if (m_trackingKind == TrackingKind::Fixed)
            crossFixedArea({}, false);
        else if (windowIsKey())
            mouseExited();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        const int count = m_clicks.press(mouse);
        mouseDown(mouse, count);
        mouse->accept();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        mouseUp(mouse, m_clicks.clickCount());
        mouse->accept();
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_trackingKind == TrackingKind::Fixed)
            crossFixedArea(mouse->position(), isInside(mouse->position()));
        else if (m_trackingKind == TrackingKind::VisibleRectWithMoves && mouse->buttons() == Qt::NoButton
                 && windowIsKey())
            mouseMoved(mouse->position());
        mouse->accept();
        return true;
    }
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        wheel->accept();
        scrollWheel(wheel);
        return wheel->isAccepted();
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // The design's buttons take no keyboard focus and are not worked by keys.
        event->ignore();
        return false;
    default: break;
    }
    return QPushButton::event(event);
}

void CLXControlButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    drawContent(painter);
    if (const CLXLayer* layer = CLXLayer::existingLayerFor(this))
        layer->paintSublayers(painter);
}

namespace ControlImages {

void drawAt(QPainter& painter, const QImage& image, const QPointF& topLeft)
{
    if (!image.isNull())
        Bundle::drawImage(painter, QRectF(topLeft, QSizeF(image.size())), image);
}

void drawFilling(QPainter& painter, const QImage& image, const QRectF& rect)
{
    if (!image.isNull())
        Bundle::drawImage(painter, rect, image);
}

} // namespace ControlImages
