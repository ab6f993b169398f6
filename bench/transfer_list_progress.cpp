// 2,000 transfers progressing at once with the transfer list open on their tab: the
// engine's progress reports (each item's progress and text, item after item, on the
// main thread as the engine makes them) until every item is done and has moved to
// the finished list. Measured: the longest time the main thread stays busy in one
// go, the 99th percentile of those gaps, and how many change reports the list got;
// after the run, that every finished item has its row in the history database (under
// the temporary folder, so TMPDIR chooses the disk it is written to).
//
//   bench_transfer_list_progress [transfers] [seconds]
// Target on the build machine: no stall over 50 ms.

#include "CloudAPI/model/CLXDriveModel.h"
#include "CloudAPI/model/CLXTransferHistoryTable.h"
#include "core/Endpoints.h"
#include "platform/AppPaths.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXSelectedButton.h"
#include "ui/controls/InterfaceStartup.h"
#include "ui/transfers/CLXTransferViewController.h"
#include "ui/transfers/TransferListModel.h"

#include "MainThreadHeartbeat.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    // Nothing of this run may touch the user's own history.
    BenchHome home;
    QApplication app(argc, argv);
    InterfaceStartup::start();
    Endpoints::setOverrideBase(QStringLiteral("http://127.0.0.1:9"));
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const double seconds = argc > 2 ? std::max(1.0, std::atof(argv[2])) : 10.0;

    QWidget window;
    window.resize(1000, 700);
    auto* list = new CLXTransferViewController(&window);
    list->setGeometry(window.rect());
    window.show();
    list->switchView(list->downLoadBtn);

    TransferItems items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto item = std::make_shared<CLXDriveModel>();
        item->setFileName(QStringLiteral("Photo %1.jpg").arg(i, 5, 10, QLatin1Char('0')));
        item->setDriveType(QStringLiteral("dropbox"));
        item->setFileSize(4 << 20);
        items << item;
    }
    list->addNewDownloadAry(items);
    for (const auto& item : items)
        item->setState(TransferState::Downloading);

    // The list open and painted before the transfers move.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents();

    int reports = 0;
    QObject::connect(list->transferCenter(), &TransferCenter::itemsChanged, [&reports] { ++reports; });

    MainThreadHeartbeat heartbeat;

    // The engine: every 5 ms a slice of the items report new bytes (progress and
    // text), round the whole set; an item at 100 ends (state 6) and moves.
    const int ticks = int(seconds * 1000 / 5);
    const int perTick = std::max(1, count * 100 / ticks + 1);
    int cursor = 0;
    int finished = 0;
    std::vector<int> percent(count, 0);
    QTimer engine;
    engine.setInterval(5);
    QObject::connect(&engine, &QTimer::timeout, [&] {
        for (int n = 0; n < perTick && finished < count; ++n) {
            const int i = cursor;
            cursor = (cursor + 1) % count;
            if (percent[i] >= 100)
                continue;
            percent[i] += 1;
            items[i]->setProgress(percent[i]);
            items[i]->setCurrentProgressStr(QStringLiteral("%1%").arg(percent[i]));
            if (percent[i] == 100) {
                items[i]->setState(TransferState::Downloaded);
                ++finished;
            }
        }
    });

    heartbeat.start();
    engine.start();
    while (heartbeat.elapsed() < seconds * 1000 * 4 && (finished < count || !list->downLoadAryM().isEmpty()))
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Let the last finishing steps and reports land.
    QElapsedTimer tail;
    tail.start();
    while (tail.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    engine.stop();
    heartbeat.stop();
    const qint64 total = heartbeat.elapsed();

    // Outside the measured run: the history as a new list would read it.
    CLXTransferHistoryTable& history = CLXTransferHistoryTable::singleton();
    history.readSqliteData();
    const int historyRows = int(history.completeAryM().size());

    const qint64 longest = heartbeat.longest();
    const qint64 p99 = heartbeat.percentile(0.99);
    std::printf("%-12s %10s %12s %12s %10s %14s %12s %12s\n", "transfers", "run ms", "longest ms", "p99 gap ms",
                "reports", "progress sets", "finished", "history rows");
    std::printf("%-12d %10lld %12lld %12lld %10d %14lld %12d %12d\n", count, static_cast<long long>(total),
                static_cast<long long>(longest), static_cast<long long>(p99), reports,
                static_cast<long long>(count) * 100 * 2, int(list->completeAryM().size()), historyRows);
    heartbeat.printStalls();
    return list->completeAryM().size() == count && historyRows == count ? 0 : 1;
}
