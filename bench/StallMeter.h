#pragma once
// What the interface benchmarks share: a meter of the main thread's longest busy
// stretch, and a manager whose every listing is one large folder, answered at once.

#include "CloudAPI/model/CLXDriveModel.h"
#include "hub/CLXBaseManager.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

class LargeFolderManager : public CLXBaseManager {
public:
    CLXDriveModelList rows;
    void recursiveDirectoryContentsDicsFor(const QString&, bool, const std::weak_ptr<CLXDriveDelegate>& receiver) override
    {
        notifyListingComplete(receiver, rows);
    }
};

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
