#include "ui/sidebar/CLXMenuButton.h"

#include "core/SkinPalette.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXContentLayers.h"
#include "ui/sidebar/SidebarDelegates.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {

void scaleMenuLayer(CLXLayer* layer, double from, double to, float seconds, const QString& key)
{
    layer->addAnimation(*CLXAnimation::scale(from, to, seconds, 0), key);
}

} // namespace

CLXMenuButton::CLXMenuButton(QWidget* parent) : CLXControlButton(parent)
{
    CLXLayer::layerFor(this)->setGeometryFlipped(true);
}

void CLXMenuButton::setNormalImageName(const QString& normalName, const QString& clickName)
{
    m_normalImageName = normalName;
    m_clickImageName = clickName;
    CLXLayer* own = CLXLayer::layerFor(this);
    delete m_backgroundLayer;
    delete m_subLayer;
    m_subLayer = new CLXLayer;
    m_myLayer2 = new CLXImageLayer;
    m_myLayer2->setContents(Bundle::imageNamed(normalName));
    m_subLayer->addSublayer(m_myLayer2);
    // The icon rests at 80 %.
    scaleMenuLayer(m_subLayer, 1.0, 0.8, 0.1f, QStringLiteral("down"));
    m_backgroundLayer = new CLXLayer;
    m_backgroundLayer->setBackgroundColor(SkinPalette(QStringLiteral("tableView_select_color")));
    m_backgroundLayer->setCornerRadius(46);
    own->addSublayer(m_backgroundLayer);
    own->addSublayer(m_subLayer);
    scaleMenuLayer(m_backgroundLayer, 0, 0.1, 0.1f, QStringLiteral("enter"));
    m_backgroundLayer->setHidden(true);
    layoutLayers();
    setNeedsDisplay();
}

void CLXMenuButton::layoutLayers()
{
    if (!m_subLayer)
        return;
    const qreal w = width();
    const qreal h = height();
    m_backgroundLayer->setFrame(QRectF(-20, -20, w + 40, h + 40));
    m_subLayer->setFrame(QRectF((w - 36) / 2, (h - 36) / 2, 36, 36));
    m_myLayer2->setFrame(QRectF(0, 0, 36, 36));
}

void CLXMenuButton::resizeEvent(QResizeEvent* event)
{
    layoutLayers();
    CLXControlButton::resizeEvent(event);
}

void CLXMenuButton::setNeedsDisplay()
{
    m_displayPending = true;
    update();
}

bool CLXMenuButton::event(QEvent* event)
{
    // The sidebar answers the pointer in a background window too; the base follows it
    // only while the window is active.
    const bool crossing = event->type() == QEvent::Enter || event->type() == QEvent::Leave;
    if (crossing && window() && !window()->isActiveWindow()) {
        if (event->type() == QEvent::Enter)
            mouseEntered();
        else
            mouseExited();
        return true;
    }
    return CLXControlButton::event(event);
}

void CLXMenuButton::mouseEntered()
{
    m_pointerInside = true;
    if (isEnabled() && !m_isClick && m_subLayer) {
        scaleMenuLayer(m_subLayer, 0.8, 1.0, 0.2f, QStringLiteral("down"));
        setNeedsDisplay();
    }
    QPointer<CLXMenuButton> self(this);
    Dispatch::dispatchMain([self] {
        if (!self || !self->m_pointerInside)
            return;
        self->setNeedsDisplay();
        if (self->m_delegate)
            self->m_delegate->showToolTip(self, self->m_toolTipStr);
    });
}

void CLXMenuButton::mouseDown(QMouseEvent*, int)
{
    if (!isEnabled() || m_isClick || !m_subLayer)
        return;
    m_isDown = true;
    m_backgroundLayer->removeAllAnimations();
    m_subLayer->removeAllAnimations();
    scaleMenuLayer(m_subLayer, 1.0, m_isUnlockBtn ? 0.8 : 0.6, 0.1f, QStringLiteral("enter1"));
    if (!m_isUnlockBtn) {
        QPointer<CLXMenuButton> self(this);
        Dispatch::dispatchAfter(std::chrono::milliseconds(100), [self] {
            if (!self || !self->m_subLayer)
                return;
            scaleMenuLayer(self->m_backgroundLayer, 0, 1.0, 0.3f, QStringLiteral("enter"));
            self->m_backgroundLayer->setHidden(false);
            scaleMenuLayer(self->m_subLayer, 0.4, 0.8, 0.1f, QStringLiteral("enter1"));
        });
    }
    setNeedsDisplay();
}

void CLXMenuButton::mouseUp(QMouseEvent* event, int clickCount)
{
    if (!isEnabled() || m_isClick)
        return;
    setNeedsDisplay();
    if (clickCount == 1 && isInside(event->position()))
        sendAction();
}

void CLXMenuButton::mouseExited()
{
    m_pointerInside = false;
    if (isEnabled() && !m_isClick && !m_isDown && m_subLayer) {
        scaleMenuLayer(m_subLayer, 1.0, 0.8, 0.2f, QStringLiteral("down"));
        setNeedsDisplay();
    }
    m_isDown = false;
    if (m_delegate)
        m_delegate->toolTipViewClose();
    setNeedsDisplay();
}

void CLXMenuButton::drawContent(QPainter& painter)
{
    painter.fillRect(rect(), m_backgroundColor.isValid() ? m_backgroundColor : QColor(Qt::transparent));
    if (!m_displayPending || !m_subLayer)
        return;
    // Only drawings the button asked for change the layers; the layers' own
    // redraws leave them alone.
    m_displayPending = false;
    if (m_isClick) {
        if (m_backgroundLayer->isHidden()) {
            // Selected in code rather than pressed: no press animation will bring the
            // disc to full size, so it shows at full size at once.
            if (!m_isDown)
                m_backgroundLayer->removeAnimationForKey(QStringLiteral("enter"));
            m_backgroundLayer->setHidden(false);
        }
        m_myLayer2->setContents(Bundle::imageNamed(m_clickImageName));
    } else {
        m_myLayer2->setContents(Bundle::imageNamed(m_normalImageName));
        if (!m_backgroundLayer->isHidden()) {
            scaleMenuLayer(m_backgroundLayer, 0, 0.1, 0.1f, QStringLiteral("enter"));
            m_backgroundLayer->setHidden(true);
        }
    }
}
