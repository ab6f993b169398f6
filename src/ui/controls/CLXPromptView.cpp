#include "ui/controls/CLXPromptView.h"

#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXContentLayers.h"
#include "ui/controls/DesignFonts.h"

#include <QPainter>
#include <QPainterPath>

#include <cfloat>

CLXPromptView::CLXPromptView(QWidget* parent) : QWidget(parent)
{
    m_loadImageLayer = new CLXImageLayer;
    CLXLayer::layerFor(this)->addSublayer(m_loadImageLayer);
}

QString CLXPromptView::titleColorKey(int promptEnum)
{
    switch (promptEnum) {
    case 0: return QStringLiteral("prompt_success_title_Color");
    case 1: return QStringLiteral("prompt_fail_title_Color");
    default: return QStringLiteral("prompt_wait_title_Color");
    }
}

void CLXPromptView::setFillColor(const QColor& fill, const QColor& border)
{
    m_fillColor = fill;
    m_borderColor = border;
}

void CLXPromptView::setImage(const QImage& image, bool isLoading)
{
    m_loadImageLayer->setContents(image);
    m_loadImageLayer->setFrame(QRectF(14, 12, 14, 14));
    if (isLoading) {
        // One full turn a second, from a full turn back to rest, for ever.
        CLXBasicAnimation spin;
        spin.keyPath = QStringLiteral("transform.rotation.z");
        spin.fromValue = 6.283185307179586;
        spin.duration = 1;
        spin.timingFunction = CLXTimingFunction::Linear;
        spin.repeatCount = FLT_MAX;
        spin.removedOnCompletion = false;
        spin.fillMode = CLXFillMode::Forwards;
        spin.createdAt = CLXAnimation::mediaTime();
        m_loadImageLayer->addAnimation(spin, QStringLiteral("rotationZ"));
    } else {
        m_loadImageLayer->removeAllAnimations();
    }
    update();
}

void CLXPromptView::setTitleString(const QString& text, int promptEnum)
{
    m_textString = text;
    m_promptEnum = promptEnum;
    update();
}

void CLXPromptView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r(rect());

    QPainterPath panel;
    panel.addRoundedRect(r, 5, 5);
    painter.save();
    painter.setClipPath(panel);
    painter.fillPath(panel, m_fillColor);
    // Clipped, so only the inner half of the line shows.
    painter.strokePath(panel, QPen(m_borderColor, 1));
    painter.restore();

    const QFont font = DesignFonts::font(QStringLiteral("Helvetica Neue"), 12);
    const QSizeF text = StringHelper::calcuTextBounds(m_textString, font).size();
    const qreal tw = text.width();
    const qreal th = text.height();

    // Icon, a 14-point gap and the text, centred together (y from the bottom edge).
    const QRectF icon((width() - 14 - 14 - tw) / 2, 12, 14, 14);
    if (m_loadImageLayer->frame() != icon)
        m_loadImageLayer->setFrame(icon);

    const qreal designY = (r.height() - th) / 2 + 2;
    painter.setFont(font);
    painter.setPen(SkinPalette(titleColorKey(m_promptEnum)));
    painter.drawText(QRectF(icon.x() + 14 + 14, height() - designY - th, tw, th),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, m_textString);

    CLXLayer::layerFor(this)->paintSublayers(painter);
}
