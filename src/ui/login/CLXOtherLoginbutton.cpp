#include "ui/login/CLXOtherLoginbutton.h"

#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXContentLayers.h"
#include "ui/controls/DesignFonts.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

CLXOtherLoginbutton::CLXOtherLoginbutton(QWidget* parent) : CLXControlButton(parent)
{
    setTrackingKind(TrackingKind::Fixed);
    m_logoImageLayer = new CLXImageLayer;
    CLXLayer::layerFor(this)->addSublayer(m_logoImageLayer);
}

void CLXOtherLoginbutton::setButtonTitle(const QString& title, const QImage& logo)
{
    m_mouseType = MouseState::Exited;
    m_logo = logo;
    m_logoImageLayer->setContents(logo);
    m_buttonTitle = title;
    const QSizeF is = logo.isNull() ? QSizeF() : QSizeF(logo.size()) / logo.devicePixelRatio();
    const qreal tw = StringHelper::calcuTextBounds(title, DesignFonts::font(QStringLiteral("Helvetica Neue"), 14)).width();
    m_imageViewFrame = QRectF(std::ceil((width() - is.width() - tw - 5) * 0.5), std::ceil((height() - is.height()) * 0.5),
                              is.width(), is.height());
    m_logoImageLayer->setFrame(m_imageViewFrame);
}

void CLXOtherLoginbutton::setNormalBgColor(const QColor& normal, const QColor& enter, const QColor& down, bool isFull)
{
    m_normalBgColor = normal;
    m_enterBgColor = enter;
    m_downBgColor = down;
    m_isFull = isFull;
    update();
}

void CLXOtherLoginbutton::setState(MouseState state)
{
    m_mouseType = state;
    update();
}

void CLXOtherLoginbutton::mouseEntered()
{
    setState(MouseState::Entered);
    // The logo slides in from above on every hover.
    m_logoImageLayer->removeAllAnimations();
    auto slide = CLXAnimation::moveY(0.5f, m_imageViewFrame.height(), 0.0, 0.0f);
    slide->timingFunction = CLXTimingFunction::EaseInEaseOut;
    slide->removedOnCompletion = false;
    slide->fillMode = CLXFillMode::Forwards;
    m_logoImageLayer->addAnimation(*slide, QStringLiteral("animation"));
}

void CLXOtherLoginbutton::mouseExited()
{
    setState(MouseState::Exited);
}

void CLXOtherLoginbutton::mouseDown(QMouseEvent*, int)
{
    setState(MouseState::Down);
}

void CLXOtherLoginbutton::mouseUp(QMouseEvent* event, int clickCount)
{
    setState(MouseState::Up);
    if (isInside(event->position()) && clickCount == 1)
        sendAction();
}

void CLXOtherLoginbutton::drawContent(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r = rect();
    QPainterPath path;
    path.addRoundedRect(r, 3, 3);
    path.setFillRule(Qt::OddEvenFill);
    painter.save();
    painter.setClipPath(path);
    if (m_isFull) {
        const QColor fill = m_mouseType == MouseState::Down      ? m_downBgColor
                            : m_mouseType == MouseState::Entered ? m_enterBgColor
                                                                 : m_normalBgColor;
        painter.fillPath(path, fill);
    } else {
        // The clip keeps the inner half of a 1-point line.
        painter.setPen(QPen(SkinPalette(QStringLiteral("cancelBtn_normal_borderColor")), 1));
        painter.drawPath(path);
    }
    painter.restore();

    const QFont font = DesignFonts::font(QStringLiteral("Helvetica Neue"), 12);
    const QRectF tb = StringHelper::calcuTextBounds(m_buttonTitle, font);
    const qreal tw = tb.width(), th = tb.height();
    const qreal iw = m_imageViewFrame.width(), ih = m_imageViewFrame.height();
    const bool down = m_mouseType == MouseState::Down;
    // Design geometry (y up): the group sinks 3 points while held.
    const qreal titleX = std::ceil((r.width() - iw - tw - 5) * 0.5) + 22 + 5;
    const qreal titleY = (r.height() - std::ceil(th)) * 0.5 + (down ? 2 : -1);
    const QRectF titleRect(titleX, r.height() - titleY - std::ceil(th), std::ceil(tw), std::ceil(th));
    m_imageViewFrame = QRectF(std::ceil((r.width() - iw - std::ceil(tw) - 5) * 0.5),
                              std::ceil((r.height() - ih) * 0.5) + (down ? 3 : 0), iw, ih);
    if (m_logoImageLayer->frame() != m_imageViewFrame)
        m_logoImageLayer->setFrame(m_imageViewFrame);

    const StyledText styled = StringHelper::setTextWordStyleWithFontWithLineSpacingWithAlignmentWithColor(
        m_buttonTitle, font, 0, Qt::AlignCenter,
        SkinPalette(m_isFull ? QStringLiteral("mainView_bgColor") : QStringLiteral("text_normalColor")));
    painter.setFont(styled.font);
    painter.setPen(styled.foreground);
    painter.drawText(titleRect, styled.text, styled.textOption());
}
