/*
 * Builds three layers from bundle images (background, second image and ring) as sublayers of the
 * widget's own layer, and paints them through that layer. place recomputes their frames on every
 * resize. startAnimation replaces any ring animation with a linear rotation, and endAnimation
 * removes it.
 */
#include "ui/controls/LoadingView.h"

#include "platform/Bundle.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXContentLayers.h"

#include <QPainter>

#include <cmath>

LoadingView::LoadingView(QWidget* parent) : QWidget(parent)
{
    CLXLayer* own = CLXLayer::layerFor(this);
    const QString names[] = {QStringLiteral("other_loadingbg"), QStringLiteral("other_loadingcha"),
                             QStringLiteral("other_loadingcir")};
    CLXImageLayer** layers[] = {&m_layer1, &m_layer2, &m_layer3};
    for (int i = 0; i < 3; ++i) {
        *layers[i] = new CLXImageLayer;
        (*layers[i])->setContents(Bundle::imageNamed(names[i]));
        own->addSublayer(*layers[i]);
    }
    place();
}

void LoadingView::place()
{
    // Centred (y from the bottom edge); the ring 2 points right of and 36 points
    // below the centred place.
    const qreal W = width();
    const qreal H = height();
    auto centred = [&](CLXImageLayer* layer, qreal dx, qreal dy) {
        const QSizeF s = layer->contents().size();
        // ceil rounds frames up to whole points; for example, a 101-wide view with a 30-wide image
        // gives x = ceil(35.5) = 36.
        const QRectF frame(std::ceil((W - s.width()) / 2 + dx), std::ceil((H - s.height()) / 2 + dy), s.width(),
                           s.height());
        // The frame is set only when it changes.
        if (layer->frame() != frame)
            layer->setFrame(frame);
    };
    centred(m_layer1, 0, 0);
    centred(m_layer2, 0, 0);
    centred(m_layer3, 2, -36);
}

void LoadingView::resizeEvent(QResizeEvent* event)
{
    place();
    QWidget::resizeEvent(event);
}

void LoadingView::startAnimation()
{
    // Clearing first leaves exactly one rotation however often this is called.
    m_layer3->removeAllAnimations();
    auto turn = CLXAnimation::rotation(9.223372e18f, -6.283185307179586, 1.0f);
    turn->timingFunction = CLXTimingFunction::Linear;
    m_layer3->addAnimation(*turn, QStringLiteral("1"));
}

void LoadingView::endAnimation()
{
    m_layer3->removeAllAnimations();
}

void LoadingView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Smooth sampling for the layer images, which may be drawn transformed while the ring turns.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    CLXLayer::layerFor(this)->paintSublayers(painter);
}
