#include "ui/controls/CLXAnalysisView.h"

#include "platform/Bundle.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXContentLayers.h"

#include <QPainter>

#include <cmath>

CLXAnalysisView::CLXAnalysisView(QWidget* parent) : QWidget(parent) { }

CLXAnalysisView::~CLXAnalysisView()
{
    if (m_layer1)
        m_layer1->removeAllAnimations();
}

void CLXAnalysisView::build()
{
    CLXLayer* own = CLXLayer::layerFor(this);
    if (!m_layer1) {
        m_layer1 = new CLXImageLayer;
        m_layer1->setContents(Bundle::imageNamed(QStringLiteral("transfer_analyzingcir")));
        own->addSublayer(m_layer1);
        auto turn = CLXAnimation::rotation(9.223372e18f, -6.283185307179586, 1.0f);
        turn->timingFunction = CLXTimingFunction::Linear;
        m_layer1->addAnimation(*turn, QStringLiteral("1"));
    }
    if (!m_layer2) {
        m_layer2 = new CLXImageLayer;
        m_layer2->setContents(Bundle::imageNamed(QStringLiteral("transfer_analyzing")));
        own->addSublayer(m_layer2);
    }
    place();
}

void CLXAnalysisView::place()
{
    for (CLXImageLayer* layer : {m_layer1, m_layer2}) {
        if (!layer)
            continue;
        const QSizeF s = layer->contents().size();
        const QRectF frame(std::ceil((width() - s.width()) / 2), std::ceil((height() - s.height()) / 2), s.width(),
                           s.height());
        if (layer->frame() != frame)
            layer->setFrame(frame);
    }
}

void CLXAnalysisView::showEvent(QShowEvent* event)
{
    // Built and started on the way to its first drawing.
    build();
    QWidget::showEvent(event);
}

void CLXAnalysisView::resizeEvent(QResizeEvent* event)
{
    place();
    QWidget::resizeEvent(event);
}

void CLXAnalysisView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (const CLXLayer* own = CLXLayer::existingLayerFor(this))
        own->paintSublayers(painter);
}
