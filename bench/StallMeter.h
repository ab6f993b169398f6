#pragma once
// How long the main thread stays busy in one go, for the stall benchmarks.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

// Any gap between two beats of a timer that fires at every turn is time the main thread was busy.
class StallMeter {
public:
    StallMeter()
    {
        m_beat.setInterval(0);
        QObject::connect(&m_beat, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_since.elapsed());
            m_since.restart();
        });
        m_since.start();
        m_beat.start();
    }
    qint64 longest() const { return m_longest; }

private:
    QTimer m_beat;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};
