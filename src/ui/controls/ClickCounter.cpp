/*
 * Counts successive presses from the timestamps and global positions of the events fed to press().
 */
#include "ui/controls/ClickCounter.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

#include <algorithm>

int ClickCounter::press(const QMouseEvent* event)
{
    const QStyleHints* hints = QGuiApplication::styleHints();
    const unsigned long long now = event->timestamp();
    const QPointF pos = event->globalPosition();
    const qreal distance = (pos - m_lastGlobalPos).manhattanLength();
    const bool near = distance <= hints->mouseDoubleClickDistance();
    // With m_count at 0 the next plain press starts at 1. A timestamp earlier than the last one
    // counts as not soon.
    const bool soon = m_count > 0 && now >= m_lastTimestamp
        && now - m_lastTimestamp <= static_cast<unsigned long long>(hints->mouseDoubleClickInterval());

    if (event->type() == QEvent::MouseButtonDblClick)
        m_count = std::max(m_count, 1) + 1; // Qt has already judged time and distance
    else
        m_count = (soon && near) ? m_count + 1 : 1;
    m_lastTimestamp = now;
    m_lastGlobalPos = pos;
    return m_count;
}
