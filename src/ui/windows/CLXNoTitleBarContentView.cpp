#include "ui/windows/CLXNoTitleBarContentView.h"

#include "core/SkinPalette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

CLXNoTitleBarContentView::CLXNoTitleBarContentView(QWidget* parent) : QWidget(parent) { }

void CLXNoTitleBarContentView::setIsPreview(bool value)
{
    m_isPreview = value;
    update();
}

float CLXNoTitleBarContentView::getColorFromColorString(const QString& key, int index)
{
    // Read from the table's text, so the alpha is the number as written.
    const QStringList parts = SkinPaletteValue(key).split(QLatin1Char(','));
    if (index < 0 || index > 3 || index >= parts.size())
        return 0;
    const float value = parts[index].trimmed().toFloat();
    return index < 3 ? value / 255.0f : value;
}

void CLXNoTitleBarContentView::paintEvent(QPaintEvent*)
{
    auto colourOf = [](const QString& key) {
        return QColor::fromRgbF(getColorFromColorString(key, 0), getColorFromColorString(key, 1),
                                getColorFromColorString(key, 2), getColorFromColorString(key, 3));
    };
    const QString bottomKey = m_isPreview ? QStringLiteral("AddCloud_bg_AnimationColor")
                                          : QStringLiteral("mainView_bgColor_down");
    const QString topKey = m_isPreview ? QStringLiteral("AddCloud_bg_AnimationColor")
                                       : QStringLiteral("mainView_bgColor");
    const qreal w = width();
    const qreal h = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, w, h), 5, 5);
    painter.setClipPath(rounded);
    // The design's gradient runs from the bottom edge (y 0) up to the top.
    const qreal x = std::floor(w / 2);
    QLinearGradient gradient(QPointF(x, h), QPointF(x, 0));
    gradient.setColorAt(0, colourOf(bottomKey));
    gradient.setColorAt(1, colourOf(topKey));
    gradient.setSpread(QGradient::PadSpread);
    painter.fillRect(QRectF(0, 0, w, h), gradient);
}
