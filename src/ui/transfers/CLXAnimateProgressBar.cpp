/*
 * Draws a capsule-shaped progress track filled up to a percentage, and runs a light image that
 * sweeps left to right across it. setProgress stores the value and repaints; paintEvent clamps it
 * to 0..100, fills the capsule and resizes backGView to the filled width. setLoadAnimation builds
 * a looping QVariantAnimation that moves the light, held weakly in m_sweep. Stopping it in
 * removeAnimationImgView or in a later setLoadAnimation ends its life, since it is started with
 * DeleteWhenStopped. resizeEvent stretches the sweep's end point to the new width.
 */
#include "ui/transfers/CLXAnimateProgressBar.h"

#include "core/SkinPalette.h"
#include "platform/Bundle.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/LabelImage.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>

namespace {
// Width of the light label; resizeEvent keeps this width and only follows the bar's height.
constexpr int kLightWidth = 60;
}

CLXAnimateProgressBar::CLXAnimateProgressBar(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    backGView = new QWidget(this);
    backGView->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The fill holder starts 1 wide; paintEvent widens it to match the drawn fill.
    backGView->setGeometry(0, 0, 1, height());
    animationImgView = new QLabel(this);
    animationImgView->setAttribute(Qt::WA_TransparentForMouseEvents);
    animationImgView->setScaledContents(true);
    animationImgView->hide();
    setup();
}

void CLXAnimateProgressBar::setup()
{
    m_progress = 0;
    m_currentProgress = 0;
    setProgress(0);
    update();
    setLoadAnimation();
}

void CLXAnimateProgressBar::setProgress(float progress)
{
    m_progress = progress;
    m_currentProgress = progress;
    update();
}

void CLXAnimateProgressBar::reInit()
{
    backGView->resize(1, backGView->height());
    m_progress = 0;
    m_currentProgress = 0;
    setProgress(0);
}

void CLXAnimateProgressBar::setLoadAnimation()
{
    LabelImage::set(animationImgView, Bundle::imageNamed(QStringLiteral("transfer_light")));
    // One sweep at a time: a new one replaces the running one and starts from the left.
    if (m_sweep)
        m_sweep->stop();
    // The sweep time follows the global animation scale: a scale of 0 gives 0 ms, and then no
    // animation is made.
    const int ms = int(kSweepMs * CLXAnimation::durationScale());
    // Without animations the light rests on the bar, still.
    animationImgView->setGeometry(ms > 0 ? -100 : width() / 3, 0, kLightWidth, height());
    animationImgView->show();
    if (ms <= 0)
        return;
    auto* sweep = new QVariantAnimation(this);
    sweep->setStartValue(-100);
    // Running to 100 past the right edge lets the 60-wide light leave the bar completely before
    // the loop restarts at -100.
    sweep->setEndValue(width() + 100);
    sweep->setDuration(ms);
    sweep->setLoopCount(-1);
    // The lambda checks the label through a QPointer, so a sweep frame that arrives after the
    // label is destroyed moves nothing.
    QPointer<QLabel> light(animationImgView);
    connect(sweep, &QVariantAnimation::valueChanged, this, [light](const QVariant& x) {
        if (light)
            light->move(x.toInt(), 0);
    });
    m_sweep = sweep;
    // With DeleteWhenStopped, any stop deletes the animation and m_sweep, a QPointer, then reads
    // null.
    sweep->start(QAbstractAnimation::DeleteWhenStopped);
}

void CLXAnimateProgressBar::removeAnimationImgView()
{
    if (m_sweep)
        m_sweep->stop();
    animationImgView->hide();
}

bool CLXAnimateProgressBar::isSweeping() const
{
    // The state check also covers the gap between a stop and the animation's deletion.
    return m_sweep && m_sweep->state() == QAbstractAnimation::Running;
}

bool CLXAnimateProgressBar::isLightShown() const
{
    return !animationImgView->isHidden();
}

void CLXAnimateProgressBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only the height follows the bar; the width is left as paintEvent last set it.
    backGView->resize(backGView->width(), height());
    animationImgView->resize(kLightWidth, height());
    if (m_sweep)
        m_sweep->setEndValue(width() + 100);
}

void CLXAnimateProgressBar::paintEvent(QPaintEvent*)
{
    const qreal w = width();
    const qreal h = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(0, 0, w, h), h / 2, h / 2);
    painter.setClipPath(track);
    painter.fillPath(track, SkinPalette(QStringLiteral("progress_bgColor")));
    // Example: progress 45 on a 200-wide bar fills 0.45 * 200 = 90 pixels; values below 0 or above
    // 100 are clamped first.
    const qreal filled = std::clamp<qreal>(m_currentProgress, 0, 100) / 100.0 * w;
    backGView->resize(int(filled), backGView->height());
    // A zero-width fill is not drawn.
    if (int(filled) <= 0)
        return;
    QPainterPath fill;
    fill.addRoundedRect(QRectF(0, 0, int(filled), h), h / 2, h / 2);
    painter.fillPath(fill, SkinPalette(QStringLiteral("sync_progress_fill_Color")));
}
