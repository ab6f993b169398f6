#pragma once
// A progress bar in skin colours: a rounded track, a two-colour gradient fill up to
// the value, an optional image over the fill, and a light that sweeps across the
// bar while waiting (or while a transfer finishes).

#include <QColor>
#include <QImage>
#include <QProgressBar>

#include <memory>

class CLXImageLayer;

class ProgressView : public QProgressBar {
    Q_OBJECT
public:
    explicit ProgressView(QWidget* parent = nullptr);
    ~ProgressView() override;

    double doubleValue() const { return m_doubleValue; }
    void setDoubleValue(double value);
    double maxValue() const { return m_maxValue; }
    void setMaxValue(double value);

    void startWati();
    void endWait();
    void startFinishWait();
    void endFinishWait();
    // Takes the track colour and the light's image from the skin again.
    void changeSkin(QObject* sender = nullptr);

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color);
    QColor leftFillColor() const { return m_leftFillColor; }
    void setLeftFillColor(const QColor& color);
    QColor rightFillColor() const { return m_rightFillColor; }
    void setRightFillColor(const QColor& color);
    double barHeight() const { return m_height; }
    void setBarHeight(double height);
    QImage fillimage() const { return m_fillimage; }
    void setFillimage(const QImage& image);

    bool iswait() const { return m_iswait; }
    bool isTansferFinishWait() const { return m_isTansferFinishWait; }
    CLXImageLayer* lightLayer() const { return m_lightLayer; }
    CLXImageLayer* tansferFinishlightLayer() const { return m_tansferFinishlightLayer; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setUp();
    void startLight(CLXImageLayer* layer, std::unique_ptr<CLXImageLayer>& held, bool& flag);
    void endLight(CLXImageLayer* layer, std::unique_ptr<CLXImageLayer>& held, bool& flag);
    static std::unique_ptr<CLXImageLayer> makeLight();

    QColor m_backgroundColor;
    QColor m_leftFillColor;
    QColor m_rightFillColor;
    double m_height = 6;
    QImage m_fillimage;
    // The lights, each either in the view's layer (flag set) or held here.
    CLXImageLayer* m_lightLayer = nullptr;
    CLXImageLayer* m_tansferFinishlightLayer = nullptr;
    std::unique_ptr<CLXImageLayer> m_lightHeld;
    std::unique_ptr<CLXImageLayer> m_finishLightHeld;
    bool m_iswait = false;
    bool m_isTansferFinishWait = false;
    double m_doubleValue = 0;
    double m_maxValue = 100;
};
