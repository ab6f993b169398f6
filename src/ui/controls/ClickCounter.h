#pragma once
// Click counts as the design uses them (1 for a single click, 2 for the second
// press of a double click, ...). Qt tells a double click apart but has no count,
// so a control feeds its presses here and asks the count of the press a release
// belongs to. Presses within the platform's double-click interval and distance
// of the previous one continue the series.

#include <QPointF>

class QMouseEvent;

class ClickCounter {
public:
    // Feed every MouseButtonPress and MouseButtonDblClick; returns that press's count.
    int press(const QMouseEvent* event);
    // The count of the latest press (0 before any).
    int clickCount() const { return m_count; }
    void reset() { m_count = 0; }

private:
    int m_count = 0;
    unsigned long long m_lastTimestamp = 0;
    QPointF m_lastGlobalPos;
};
