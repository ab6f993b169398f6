/*
 * Turns application-wide mouse, wheel and Return-key events into notifications. One filter object
 * installed on qApp sees each event at every object it passes through. isRepeat drops those later
 * steps by remembering the previous event's address, type, timestamp, position and key.
 * eventFilter then fills an InputEvent with the global and window positions and hands it to post,
 * which picks the notification name by kind. The filter never consumes an event. install needs a
 * running QApplication; uninstall deletes the filter, and the QPointer then reads null for
 * instance and for a later install.
 */
#include "ui/controls/InputBroadcast.h"

#include "platform/NotificationCenter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWindow>

const QString InputBroadcast::globalMouseDown = QStringLiteral("Global_MouseDown");
const QString InputBroadcast::globalMouseMove = QStringLiteral("Global_MouseMove");
const QString InputBroadcast::globalMouseScrollWheel = QStringLiteral("Global_Mouse_ScrollWhell");
const QString InputBroadcast::mouseEvent = QStringLiteral("mouse_Event");
const QString InputBroadcast::keyEnter = QStringLiteral("Key_Enter");

namespace {

QPointer<InputBroadcast>& installed()
{
    // A guarded pointer, so it reads null once the filter is deleted by uninstall or together with
    // its parent, qApp.
    static QPointer<InputBroadcast> filter;
    return filter;
}

QWidget* topLevelOf(QObject* watched)
{
    // Events can reach a QWindow before any widget; that window is matched to the top-level widget
    // owning its handle, and any other object gives null.
    if (auto* widget = qobject_cast<QWidget*>(watched))
        return widget->window();
    if (auto* window = qobject_cast<QWindow*>(watched)) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->windowHandle() == window)
                return top;
        }
    }
    return nullptr;
}

} // namespace

QPointF InputEvent::positionIn(const QWidget* widget) const
{
    if (!widget)
        return windowPosition;
    return widget->mapFromGlobal(globalPosition);
}

bool InputEvent::isOver(const QWidget* widget) const
{
    // The global position is rounded to whole pixels before the hit test.
    return widget && widget->isVisible() && widget->rect().contains(widget->mapFromGlobal(globalPosition.toPoint()));
}

InputBroadcast::InputBroadcast(QObject* parent) : QObject(parent) { }

InputBroadcast* InputBroadcast::install()
{
    auto& filter = installed();
    // With no application, nothing is installed and null is returned.
    if (!filter && qApp) {
        filter = new InputBroadcast(qApp);
        qApp->installEventFilter(filter);
    }
    return filter;
}

InputBroadcast* InputBroadcast::instance()
{
    return installed();
}

void InputBroadcast::uninstall()
{
    auto& filter = installed();
    if (filter) {
        qApp->removeEventFilter(filter);
        delete filter.data();
    }
}

bool InputBroadcast::isRepeat(const QEvent* event, unsigned long long timestamp, const QPointF& where, int key)
{
    // An event travels from the window to the widget and on to its parents; the
    // filter sees each step. Key events keep their object on the way, mouse events
    // are copied but keep their time and place. Events made without a time (0)
    // only count as the same when they are the same object.
    const bool sameEvent = m_hasLast && m_lastType == event->type()
        && (m_lastEvent == event
            || (timestamp != 0 && m_lastTimestamp == timestamp && m_lastPosition == where && m_lastKey == key));
    // Every event is recorded, repeats included, so each copy along the path is compared with the
    // step just before it.
    m_hasLast = true;
    m_lastEvent = event;
    m_lastType = event->type();
    m_lastTimestamp = timestamp;
    m_lastPosition = where;
    m_lastKey = key;
    return sameEvent;
}

bool InputBroadcast::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        if (isRepeat(event, mouse->timestamp(), mouse->globalPosition(), 0))
            break;
        InputEvent input;
        input.globalPosition = mouse->globalPosition();
        input.button = mouse->button();
        input.buttons = mouse->buttons();
        input.modifiers = mouse->modifiers();
        input.timestamp = mouse->timestamp();
        if (event->type() == QEvent::MouseMove) {
            // No button down means a move; the left button (with or without others) means a drag;
            // other buttons alone post nothing.
            if (mouse->buttons() == Qt::NoButton)
                input.kind = InputEvent::Kind::MouseMove;
            else if (mouse->buttons() & Qt::LeftButton)
                input.kind = InputEvent::Kind::MouseDrag;
            else
                break;
        } else {
            // Only the left button posts; a double-click press is posted as another MouseDown.
            if (mouse->button() != Qt::LeftButton)
                break;
            input.kind =
                event->type() == QEvent::MouseButtonRelease ? InputEvent::Kind::MouseUp : InputEvent::Kind::MouseDown;
        }
        input.window = topLevelOf(watched);
        // Without a known window, the window position falls back to the global one.
        input.windowPosition = input.window ? input.window->mapFromGlobal(input.globalPosition) : input.globalPosition;
        post(input);
        break;
    }
    case QEvent::Wheel: {
        const auto* wheel = static_cast<const QWheelEvent*>(event);
        if (isRepeat(event, wheel->timestamp(), wheel->globalPosition(), 0))
            break;
        InputEvent input;
        input.kind = InputEvent::Kind::ScrollWheel;
        input.globalPosition = wheel->globalPosition();
        input.buttons = wheel->buttons();
        input.modifiers = wheel->modifiers();
        input.angleDelta = wheel->angleDelta();
        input.timestamp = wheel->timestamp();
        input.window = topLevelOf(watched);
        input.windowPosition = input.window ? input.window->mapFromGlobal(input.globalPosition) : input.globalPosition;
        post(input);
        break;
    }
    // Releases post nothing but still replace the remembered event, so the next press is compared
    // with this release rather than an older press.
    case QEvent::KeyRelease: isRepeat(event, static_cast<const QKeyEvent*>(event)->timestamp(), {}, 0); break;
    case QEvent::KeyPress: {
        const auto* key = static_cast<const QKeyEvent*>(event);
        // The key code is part of the identity, so two keys pressed with the same timestamp are
        // both seen.
        if (isRepeat(event, key->timestamp(), {}, key->key()))
            break;
        // The repeat check runs first, so other keys are recorded even though only Return and
        // keypad Enter post.
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            break;
        InputEvent input;
        input.kind = InputEvent::Kind::KeyDown;
        input.key = key->key();
        input.modifiers = key->modifiers();
        input.timestamp = key->timestamp();
        // Key events get no window position; the window may be null.
        input.window = topLevelOf(watched);
        post(input);
        break;
    }
    default: break;
    }
    // Returning false lets every event continue to its target.
    return false;
}

void InputBroadcast::post(InputEvent input) const
{
    auto& center = NotificationCenter::defaultCenter();
    const QVariant value = QVariant::fromValue(input);
    // Down, move, wheel and key pass the value as the notification's object; up and drag share one
    // name and are told apart by their userInfo key.
    switch (input.kind) {
    case InputEvent::Kind::MouseDown: center.postNotification(globalMouseDown, this, {}, value); break;
    case InputEvent::Kind::MouseUp:
        center.postNotification(mouseEvent, this, {{QStringLiteral("mouseUp"), value}});
        break;
    case InputEvent::Kind::MouseMove: center.postNotification(globalMouseMove, this, {}, value); break;
    case InputEvent::Kind::MouseDrag:
        center.postNotification(mouseEvent, this, {{QStringLiteral("mouseDrag"), value}});
        break;
    case InputEvent::Kind::ScrollWheel: center.postNotification(globalMouseScrollWheel, this, {}, value); break;
    case InputEvent::Kind::KeyDown: center.postNotification(keyEnter, this, {}, value); break;
    }
}
