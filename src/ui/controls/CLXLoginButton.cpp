#include "ui/controls/CLXLoginButton.h"

#include "ui/controls/CLXAnimation.h"

#include <cmath>

CLXLoginButton::CLXLoginButton(QWidget* parent) : CLXGradientLook(parent) { }

QPointF CLXLoginButton::plainTitleOrigin(qreal width, qreal height, qreal tw, qreal th) const
{
    return {std::ceil((width - tw) / 2), std::ceil((height - th) / 2 - 1)};
}

void CLXLoginButton::loadAnimation()
{
    const qreal W = width();
    const qreal H = height();
    if (W > 140)
        startDots((W - 46) / 2, 20, (H - 6) / 2);
    else
        startDots((W - 34) / 2, 14, (H - 6) / 2);
}

void CLXLoginButton::sendlogViewloadAnimation()
{
    startDots((width() - 46) / 2, 20, 8);
}

void CLXLoginButton::startDots(qreal firstX, qreal step, qreal y)
{
    // The title goes at the next draw.
    m_buttonTitle = QString();
    CLXLayer* layer = CLXLayer::layerFor(this);
    layer->setGeometryFlipped(isFlipped());
    endAnimation();

    CLXLayer** dots[] = {&m_oneCircleLayer, &m_twoCircleLayer, &m_threeCircleLayer};
    for (int i = 0; i < 3; ++i) {
        auto* dot = new CLXLayer;
        dot->setFrame(QRectF(firstX + step * i, y, 6, 6));
        dot->setBackgroundColor(Qt::white);
        dot->setCornerRadius(3);
        layer->addSublayer(dot);
        *dots[i] = dot;
    }
    for (int i = 0; i < 3; ++i) {
        auto pulse = CLXAnimation::scale(0.6, 1.4, 0.4f, CLXAnimation::repeatForever);
        pulse->autoreverses = true;
        const double now = CLXAnimation::mediaTime();
        pulse->createdAt = now;
        pulse->beginTime = now + 0.2 * i;
        (*dots[i])->addAnimation(*pulse, QStringLiteral("1"));
    }
}

void CLXLoginButton::endAnimation()
{
    for (CLXLayer** dot : {&m_oneCircleLayer, &m_twoCircleLayer, &m_threeCircleLayer}) {
        if (!*dot)
            continue;
        (*dot)->removeAllAnimations();
        delete *dot;
        *dot = nullptr;
    }
}
