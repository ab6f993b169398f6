#pragma once
// What every self-drawn button shares: its own press tracking (the push button's
// built-in tracking and highlight are never used), pointer crossings reported as
// entered / exited / moved, the click count of each press, a target and action,
// a tag, and an opacity for the whole view.
//
// Events reach the handlers also while the button is disabled; each control
// decides what a disabled state ignores.

#include "ui/controls/ClickCounter.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QRectF>

class QPainter;

class CLXControlButton : public QPushButton {
    Q_OBJECT
public:
    // How the control learns about the pointer crossing it.
    enum class TrackingKind {
        // Follows the visible bounds; crossings count only while the window is active.
        VisibleRect,
        // The same, with pointer movements inside.
        VisibleRectWithMoves,
        // The bounds as they are when the control is first shown, at all times.
        Fixed,
    };

    explicit CLXControlButton(QWidget* parent = nullptr);
    ~CLXControlButton() override;

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // The action is the name of a method of the target taking the sender
    // (QObject*) or nothing. Without a target the action goes to the first parent
    // widget that has such a method. clicked() is emitted as well.
    QObject* target() const { return m_target; }
    void setTarget(QObject* target) { m_target = target; }
    QByteArray action() const { return m_action; }
    void setAction(const QByteArray& action) { m_action = action; }
    // True when a receiver of the action was found.
    bool sendAction();

    // The opacity of the whole view (its layer's opacity).
    qreal alphaValue() const;
    void setAlphaValue(qreal alpha);

    // Top-left origin (true) or the design's bottom-left origin.
    virtual bool isFlipped() const { return true; }

    TrackingKind trackingKind() const { return m_trackingKind; }
    // The area a Fixed tracking kind reports crossings for (empty before the first show).
    QRectF trackingRect() const { return m_fixedArea; }

protected:
    void setTrackingKind(TrackingKind kind);

    virtual void mouseEntered() { }
    virtual void mouseExited() { }
    virtual void mouseMoved(const QPointF& position) { Q_UNUSED(position); }
    virtual void mouseDown(QMouseEvent* event, int clickCount) = 0;
    virtual void mouseUp(QMouseEvent* event, int clickCount) = 0;
    // Unhandled by default, so the view around scrolls.
    virtual void scrollWheel(QWheelEvent* event);

    // Draws the control in its whole bounds.
    virtual void drawContent(QPainter& painter) = 0;

    bool isInside(const QPointF& position) const;
    // A design y for a thing of height h measured in this view's coordinates.
    qreal qtY(qreal y, qreal h) const { return isFlipped() ? y : height() - y - h; }

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void crossFixedArea(const QPointF& position, bool inWidget);
    bool windowIsKey() const;

    int m_tag = 0;
    QPointer<QObject> m_target;
    QByteArray m_action;
    ClickCounter m_clicks;
    TrackingKind m_trackingKind = TrackingKind::VisibleRect;
    QRectF m_fixedArea;
    bool m_insideFixed = false;
};

// Image drawing the controls share.
namespace ControlImages {
// At natural size with its top-left at the point (already in Qt coordinates).
void drawAt(QPainter& painter, const QImage& image, const QPointF& topLeft);
// Scaled to fill the rectangle.
void drawFilling(QPainter& painter, const QImage& image, const QRectF& rect);
} // namespace ControlImages
