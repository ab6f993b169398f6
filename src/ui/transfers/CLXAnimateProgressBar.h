#pragma once
// The bar of a running sync task: a capsule track filled as far as the task's
// progress, and a light that sweeps across it while the task is still analysed.
// The sweep is an animation of the light's position scaled like every animation;
// at the instant scale of tests it never runs (the light just shows).

#include <QPointer>
#include <QWidget>

class QLabel;
class QVariantAnimation;

class CLXAnimateProgressBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(float progress READ progress WRITE setProgress)
public:
    static constexpr int kSweepMs = 2000;

    explicit CLXAnimateProgressBar(QWidget* parent = nullptr);

    // Progress and drawn value 0, then the light starts.
    void setup();
    // Percent, 0 to 100; drawn at once.
    void setProgress(float progress);
    void setProgressWithOutAnimation(float progress) { setProgress(progress); }
    float progress() const { return m_progress; }
    float currentProgress() const { return m_currentProgress; }
    // The filled part to width 1, progress 0.
    void reInit();
    // Shows the light and (re)starts its sweep from the left.
    void setLoadAnimation();
    // Stops the sweep and hides the light.
    void removeAnimationImgView();
    bool isSweeping() const;
    bool isLightShown() const;

    // Holder of the filled part: as wide as the fill.
    QWidget* backGView = nullptr;
    // The light.
    QLabel* animationImgView = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    float m_progress = 0;
    float m_currentProgress = 0;
    QPointer<QVariantAnimation> m_sweep;
};
