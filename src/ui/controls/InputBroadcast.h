#pragma once
// One application event filter that tells the whole program about the pointer and
// the Return key, through the default notification centre:
//   "Global_MouseDown"          left button pressed          object: the InputEvent
//   "mouse_Event"               left button released         userInfo {"mouseUp": InputEvent}
//   "Global_MouseMove"          pointer moved, no button     object: the InputEvent
//   "mouse_Event"               pointer dragged, left button userInfo {"mouseDrag": InputEvent}
//   "Global_Mouse_ScrollWhell"  wheel turned                 object: the InputEvent
//   "Key_Enter"                 Return or keypad Enter down  object: the InputEvent
// Other buttons and keys post nothing. Each input event is posted once, however
// many widgets it travels through.

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

struct InputEvent {
    enum class Kind { MouseDown, MouseUp, MouseMove, MouseDrag, ScrollWheel, KeyDown };
    Kind kind = Kind::MouseMove;
    QPointF globalPosition;
    // The top-level window the event happened in and the position inside it
    // (Qt's coordinates); null for key events without a window.
    QPointer<QWidget> window;
    QPointF windowPosition;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
    int key = 0;       // key events
    QPoint angleDelta; // wheel events
    unsigned long long timestamp = 0;

    // The position in a widget's own coordinates (null widget: the window position).
    QPointF positionIn(const QWidget* widget) const;
    // Whether the event's point falls on a widget that is shown (false for none).
    bool isOver(const QWidget* widget) const;
};
Q_DECLARE_METATYPE(InputEvent)

class InputBroadcast : public QObject {
    Q_OBJECT
public:
    // Installs the one filter on the running application; later calls do nothing.
    static InputBroadcast* install();
    // The installed filter, or null.
    static InputBroadcast* instance();
    // Removes and destroys the filter (tests).
    static void uninstall();

    static const QString globalMouseDown;
    static const QString globalMouseMove;
    static const QString globalMouseScrollWheel;
    static const QString mouseEvent;
    static const QString keyEnter;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit InputBroadcast(QObject* parent);
    bool isRepeat(const QEvent* event, unsigned long long timestamp, const QPointF& where, int key);
    void post(InputEvent input) const;

    const void* m_lastEvent = nullptr;
    int m_lastType = 0;
    unsigned long long m_lastTimestamp = 0;
    QPointF m_lastPosition;
    int m_lastKey = 0;
    bool m_hasLast = false;
};
