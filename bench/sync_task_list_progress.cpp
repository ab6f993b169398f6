// A local sync task of 5,000 small files with the task list open on its running
// tab: the reports the task service makes for each file (progress steps, then done)
// in the download phase and again in the upload phase, on the main thread as the
// drives make them, until the task has moved to the completed list. The task
// service's own transfers are replaced by this engine, so the figures are the
// list's. Measured: the longest time the main thread stays busy in one go and the
// 99th percentile of those gaps.
//
//   bench_sync_task_list_progress [files] [seconds]
// Target on the build machine: no stall over 50 ms.

#include "CloudAPI/model/DownLoadAndUploadItem.h"
#include "core/Endpoints.h"
#include "hub/CLXOfflineTaskManager.h"
#include "ui/controls/CLXSelectedButton.h"
#include "ui/controls/InterfaceStartup.h"
#include "ui/transfers/CLXSyncTransferViewController.h"

#include "MainThreadHeartbeat.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    BenchHome home;
    QApplication app(argc, argv);
    InterfaceStartup::start();
    Endpoints::setOverrideBase(QStringLiteral("http://127.0.0.1:9"));
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;
    const double seconds = argc > 2 ? std::max(1.0, std::atof(argv[2])) : 10.0;

    CLXOfflineTaskManager service;
    QWidget window;
    window.resize(420, 720);
    auto* list = new CLXSyncTransferViewController(&service, &window);
    list->setGeometry(0, 0, 380, 720);
    window.show();
    list->switchView(list->syncListBtn);

    auto task = std::make_shared<CLXOfflineTaskEntity>();
    task->firstID = QStringLiteral("BENCH");
    task->channel = QStringLiteral("local");
    task->taskName = QStringLiteral("5,000 small files");
    task->isShow = true;
    list->addNewLocalSyncTask(task);
    std::vector<std::shared_ptr<DownLoadAndUploadItem>> items;
    for (int i = 0; i < count; ++i) {
        auto item = std::make_shared<DownLoadAndUploadItem>();
        item->setFileName(QStringLiteral("note %1.txt").arg(i));
        item->setFileSize(2048);
        items.push_back(item);
        task->retArray.push_back(item);
    }
    task->totalCount = count;

    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents();

    MainThreadHeartbeat heartbeat;

    // The engine: every 5 ms a slice of the files report (4 progress steps of 25 %,
    // then done); downloads first, then, once the list started the upload phase
    // (every item back at 0), the uploads.
    constexpr int kSteps = 5;
    const int ticks = int(seconds * 1000 / 5);
    const int perTick = std::max(1, count * kSteps * 2 / ticks + 1);
    std::vector<int> step(count, 0);
    int cursor = 0;
    bool uploading = false;
    int ended = 0;
    int reports = 0;
    QTimer engine;
    engine.setInterval(5);
    QObject::connect(&engine, &QTimer::timeout, [&] {
        for (int n = 0; n < perTick; ++n) {
            const int i = cursor;
            cursor = (cursor + 1) % count;
            if (step[i] >= kSteps)
                continue;
            step[i] += 1;
            ++reports;
            if (step[i] < kSteps) {
                items[size_t(i)]->setProgress(25.0 * step[i]);
                list->localTaskProgressSuccess(items[size_t(i)], 0, !uploading);
            } else {
                list->localTaskProgressSuccess(items[size_t(i)], 1, !uploading);
                ++ended;
            }
        }
        if (!uploading && ended == count) {
            uploading = true;
            ended = 0;
            std::fill(step.begin(), step.end(), 0);
        }
    });

    heartbeat.start();
    engine.start();
    while (heartbeat.elapsed() < seconds * 1000 * 4 && list->syncCompleteAryM().empty())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    QElapsedTimer tail;
    tail.start();
    while (tail.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    engine.stop();
    heartbeat.stop();
    const qint64 total = heartbeat.elapsed();
    const qint64 longest = heartbeat.longest();
    const qint64 p99 = heartbeat.percentile(0.99);
    const bool done = !list->syncCompleteAryM().empty() && task->offLineStatusEnum == OfflineTaskStatus::Success;
    std::printf("%-8s %10s %12s %12s %10s %10s\n", "files", "run ms", "longest ms", "p99 gap ms", "reports", "done");
    std::printf("%-8d %10lld %12lld %12lld %10d %10s\n", count, static_cast<long long>(total),
                static_cast<long long>(longest), static_cast<long long>(p99), reports, done ? "yes" : "no");
    heartbeat.printStalls();
    return done ? 0 : 1;
}
