#include "ui/controls/CLXProgressView.h"

#include "core/SkinPalette.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

const QString CLXProgressView::leftColorKey = QStringLiteral("capacity_leftColor");
const QString CLXProgressView::rightColorKey = QStringLiteral("capacity_rightColor");

CLXProgressView::CLXProgressView(QWidget* parent) : QWidget(parent) { }

void CLXProgressView::setProgress(double progress)
{
    m_progress = progress;
    update();
}

void CLXProgressView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r(rect());

    QPainterPath track;
    track.addRoundedRect(r, 3, 3);
    painter.setClipPath(track);
    painter.fillPath(track, SkinPalette(QStringLiteral("progress_bgColor")));

    // Past 100 % the strips would only be clipped away: stop at the track's end.
    const double fw = std::min(m_progress / 100 * r.width(), r.width());
    if (!(fw > 0))
        return;
    // Only the colours' red, green and blue count; alpha is always 1.
    const QColor left = SkinPalette(leftColorKey);
    const QColor right = SkinPalette(rightColorKey);
    const double viewWidth = width();
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < fw; ++i) {
        const double t = viewWidth > 0 ? i / viewWidth : 0;
        const QColor strip = QColor::fromRgbF(float(left.redF() + (right.redF() - left.redF()) * t),
                                              float(left.greenF() + (right.greenF() - left.greenF()) * t),
                                              float(left.blueF() + (right.blueF() - left.blueF()) * t), 1.0f);
        painter.setBrush(strip);
        painter.drawRoundedRect(QRectF(r.x() + i, r.y(), 3, r.height()), 3, 3);
    }
}
