#pragma once
// A drawing layer with animatable values, as the interface's motion needs it.
//
// A layer holds model values (what the owner set) and running animations keyed by
// name; what is drawn is the presentation value: the model value with every
// running animation applied at the current time. Removing an animation shows the
// model value again. A widget's own layer (layerFor) moves and fades the widget
// itself; sublayers are drawn by their view with paintSublayers.
//
// Times follow the media clock of CLXAnimation (seconds). A layer's local time is
// (parent time - beginTime) * speed + timeOffset, the parent time of a view's
// layer being the media time; pausing sets the speed to 0.
//
// Key paths: "opacity", "transform.translation.x", "transform.translation.y",
// "transform.scale", "transform.scale.z", "transform.rotation.z" (alias
// "transform.rotation", radians, counter-clockwise in y-up geometry),
// "transform" (a QTransform in the layer's geometry) and "position" (the centre
// of the frame, QPointF).

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTransform>
#include <QVariant>

#include <memory>

class CLXAnimationBase;
class QPainter;
class QWidget;

class CLXLayer : public QObject {
    Q_OBJECT
public:
    explicit CLXLayer(QObject* parent = nullptr);
    ~CLXLayer() override;

    // The widget's own layer, made on first ask (the widget becomes layer-backed).
    static CLXLayer* layerFor(QWidget* view);
    // The widget's own layer when it has one.
    static CLXLayer* existingLayerFor(const QWidget* view);

    // The widget this layer tree belongs to (null for a free layer).
    QWidget* hostView() const;

    // Geometry: the frame in the superlayer's coordinates (for a view's layer, the
    // view's bounds). Flipped geometry has its origin at the top left; otherwise
    // y grows upwards from the bottom left, as in the design.
    QRectF frame() const { return m_frame; }
    void setFrame(const QRectF& frame);
    QRectF bounds() const { return {QPointF(), m_frame.size()}; }
    bool isGeometryFlipped() const;
    void setGeometryFlipped(bool flipped);

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    // A hidden layer draws neither itself nor its sublayers.
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);

    // Model values.
    qreal opacity() const;
    void setOpacity(qreal opacity);
    QVariant valueForKeyPath(const QString& keyPath) const;
    void setValueForKeyPath(const QString& keyPath, const QVariant& value);

    // Presentation values at the current time.
    QVariant presentationValue(const QString& keyPath) const;
    qreal presentationOpacity() const;

    // Tree.
    void addSublayer(CLXLayer* layer); // takes ownership
    QList<CLXLayer*> sublayers() const { return m_sublayers; }
    CLXLayer* superlayer() const { return m_superlayer; }
    // Detaches the layer from its superlayer; the caller owns it afterwards.
    std::unique_ptr<CLXLayer> removeFromSuperlayer();

    // Animations. Adding under a key replaces the animation under that key; the
    // layer keeps its own copy, so later changes to the argument do not reach it.
    void addAnimation(const CLXAnimationBase& animation, const QString& key);
    const CLXAnimationBase* animationForKey(const QString& key) const;
    QStringList animationKeys() const;
    void removeAnimationForKey(const QString& key);
    void removeAllAnimations();

    // Timing.
    double speed() const { return m_speed; }
    void setSpeed(double speed);
    double timeOffset() const { return m_timeOffset; }
    void setTimeOffset(double offset);
    double beginTime() const { return m_beginTime; }
    void setBeginTime(double time);
    // A time of the media clock in this layer's local time.
    double convertTimeFromMedia(double mediaTime) const;
    double localTime() const;

    // Draws the sublayers (background, corner radius, opacity and transform, then
    // their own sublayers) into the host's painter; hostHeight places y-up geometry.
    void paintSublayers(QPainter& painter) const;

    // Advances the animations: drops the ones that are over and not kept, and tells
    // the host to redraw. Called by the animation clock; tests may call it.
    void tick();
    // Whether any animation still changes with time.
    bool isAnimating() const;

signals:
    // The presentation may have changed: the host redraws.
    void changed();

protected:
    // What a layer kind draws of its own (an image, a shape) over its background,
    // in its local rectangle, before its sublayers.
    virtual void drawContents(QPainter& painter, const QRectF& local) const { Q_UNUSED(painter); Q_UNUSED(local); }
    // What drawContents shows has changed: the host redraws.
    void setNeedsDisplay();

private:
    struct Running {
        QString key;
        std::shared_ptr<CLXAnimationBase> animation;
        double start = 0; // in local time
        double scale = 1; // the duration scale in force when it was added
    };

    QVariant modelValue(const QString& keyPath) const;
    void applyAnimations(QHash<QString, QVariant>& values, double localTime) const;
    QTransform presentationTransform(qreal hostHeight) const;
    void paintInto(QPainter& painter, qreal parentHeight, bool flipped) const;
    CLXLayer* rootLayer();
    void notifyChanged();
    void applyToView();
    void startClock();

    QRectF m_frame;
    bool m_geometryFlipped = false;
    QColor m_backgroundColor;
    qreal m_cornerRadius = 0;
    bool m_hidden = false;
    QHash<QString, QVariant> m_values;
    QList<CLXLayer*> m_sublayers;
    CLXLayer* m_superlayer = nullptr;
    QList<Running> m_running;
    double m_speed = 1.0;
    double m_timeOffset = 0;
    double m_beginTime = 0;
    // A view's layer moves the view by its translation from where it stood.
    bool m_hasViewBase = false;
    QPoint m_viewBase;
};
