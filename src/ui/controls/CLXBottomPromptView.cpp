#include "ui/controls/CLXBottomPromptView.h"

#include "core/SkinPalette.h"

#include <QPainter>
#include <QPainterPath>

CLXBottomPromptView::CLXBottomPromptView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CLXBottomPromptView"));
}

void CLXBottomPromptView::setIsCountView(bool value)
{
    m_isCountView = value;
    update();
}

void CLXBottomPromptView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const qreal w = float(width());
    const qreal h = float(height());
    // Square corners but the bottom-right one, rounded with radius 5.
    QPainterPath path;
    path.moveTo(0, h);
    path.lineTo(0, 0);
    path.lineTo(w, 0);
    path.lineTo(w, h - 8);
    path.arcTo(QRectF(w - 10, h - 10, 10, 10), 0, -90);
    path.closeSubpath();
    painter.fillPath(path, SkinPalette(m_isCountView ? QStringLiteral("mainView_bgColor")
                                                     : QStringLiteral("text_click_normalColor")));
}
