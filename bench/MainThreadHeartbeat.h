#pragma once
// What the list benchmarks share: a home of their own (nothing touches the user's
// settings or history), and a heartbeat timer on the main thread whose gaps are the
// time the main thread stayed busy in one go.

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

// HOME and the XDG folders under a temporary folder, for as long as it lives.
struct BenchHome {
    BenchHome()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("HOME", dir.path().toUtf8().constData(), 1);
        setenv("XDG_DATA_HOME", (dir.path() + "/data").toUtf8().constData(), 1);
        setenv("XDG_CONFIG_HOME", (dir.path() + "/config").toUtf8().constData(), 1);
    }
    QTemporaryDir dir;
};

class MainThreadHeartbeat {
public:
    MainThreadHeartbeat()
    {
        m_gaps.reserve(1 << 20);
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 gap = m_sinceBeat.elapsed();
            m_gaps.push_back(gap);
            if (gap > 50)
                m_stalls.emplace_back(m_run.elapsed(), gap);
            m_sinceBeat.restart();
        });
    }
    void start()
    {
        m_run.start();
        m_sinceBeat.start();
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    qint64 elapsed() const { return m_run.elapsed(); }
    qint64 longest() const { return m_gaps.empty() ? 0 : *std::max_element(m_gaps.begin(), m_gaps.end()); }
    qint64 percentile(double p) const
    {
        if (m_gaps.empty())
            return 0;
        std::vector<qint64> sorted = m_gaps;
        std::sort(sorted.begin(), sorted.end());
        return sorted[size_t(double(sorted.size() - 1) * p)];
    }
    // Each gap over 50 ms and when it ended, then the target.
    void printStalls() const
    {
        for (const auto& [when, gap] : m_stalls)
            std::printf("stall of %lld ms ending at %lld ms\n", static_cast<long long>(gap),
                        static_cast<long long>(when));
        std::printf("target: no stall over 50 ms\n");
    }

private:
    QTimer m_timer;
    QElapsedTimer m_run;
    QElapsedTimer m_sinceBeat;
    std::vector<qint64> m_gaps;
    std::vector<std::pair<qint64, qint64>> m_stalls;
};
