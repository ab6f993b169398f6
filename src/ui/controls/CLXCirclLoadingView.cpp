#include "ui/controls/CLXCirclLoadingView.h"

#include "core/SkinPalette.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXLayer.h"

#include <QPainter>

#include <cfloat>

CLXCirclLoadingView::CLXCirclLoadingView(QWidget* parent) : QWidget(parent)
{
    CLXLayer* own = CLXLayer::layerFor(this);
    for (CLXLayer** dot : {&m_oneCircleLayer, &m_twoCircleLayer, &m_threeCircleLayer}) {
        *dot = new CLXLayer;
        (*dot)->setBackgroundColor(SkinPalette(QStringLiteral("text_click_enterColor")));
        (*dot)->setCornerRadius(3);
        own->addSublayer(*dot);
    }
    place();
}

void CLXCirclLoadingView::place()
{
    // Three 6-point dots with 14-point gaps, 46 points in all, centred; y 17 from
    // the bottom edge.
    const qreal x = (width() - 18 - 28) / 2.0;
    CLXLayer* dots[] = {m_oneCircleLayer, m_twoCircleLayer, m_threeCircleLayer};
    for (int i = 0; i < 3; ++i) {
        const QRectF frame(x + 20 * i, 17, 6, 6);
        if (dots[i]->frame() != frame)
            dots[i]->setFrame(frame);
    }
}

void CLXCirclLoadingView::resizeEvent(QResizeEvent* event)
{
    place();
    QWidget::resizeEvent(event);
}

void CLXCirclLoadingView::startAnimation()
{
    endAnimation();
    const double now = CLXAnimation::mediaTime();
    CLXLayer* dots[] = {m_oneCircleLayer, m_twoCircleLayer, m_threeCircleLayer};
    for (int i = 0; i < 3; ++i) {
        auto pulse = CLXAnimation::scale(0.6, 1.4, 0.4f, FLT_MAX);
        pulse->autoreverses = true;
        // Each dot starts 0.2 s after the one before.
        pulse->createdAt = now;
        pulse->beginTime = i == 0 ? 0 : now + 0.2 * i;
        dots[i]->addAnimation(*pulse, QStringLiteral("1"));
    }
}

void CLXCirclLoadingView::endAnimation()
{
    for (CLXLayer* dot : {m_oneCircleLayer, m_twoCircleLayer, m_threeCircleLayer})
        dot->removeAllAnimations();
}

void CLXCirclLoadingView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CLXLayer::layerFor(this)->paintSublayers(painter);
}
