// One delete batch of 10,000 items in a folder view listing 100,000 rows, its
// results arriving one report per main-queue block as a manager forwards them:
// every report matched to the batch and counted, its row taken out of the list and
// the grid in place, the banner counting. Measured: the time from the first report
// to the last row gone, and the longest the main thread stays busy in one go.
//
//   bench_folder_batch_results [rows] [deleted] [list|grid]
// Reports arrive 20 per turn of the event loop.
// Targets on the build machine: no stall over 50 ms, under 2 s in all.

#include "CloudAPI/model/CLXDriveModel.h"
#include "hub/CLXDriveDelegate.h"
#include "platform/Dispatch.h"
#include "ui/controls/CLXPromptView.h"
#include "ui/controls/InterfaceStartup.h"
#include "ui/folder/CLXLowAllCloudViewController.h"
#include "ui/pages/CLXPageListModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    InterfaceStartup::start();
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const int deleted = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, count) : 10000;
    const bool grid = argc > 3 && std::strcmp(argv[3], "grid") == 0;

    QList<CLXDriveModelPtr> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto m = std::make_shared<CLXDriveModel>();
        m->setItemIDOrPath(QStringLiteral("f%1").arg(i));
        m->setFileName(QStringLiteral("Photo %1.jpg").arg(i, 6, 10, QLatin1Char('0')));
        m->setFileSize(1024LL * (i % 5000 + 1));
        m->setDriveType(QStringLiteral("pcloud"));
        m->setIsFolder(i % 50 == 0);
        rows << m;
    }

    QWidget window;
    window.resize(1200, 800);
    // No cloud behind the view: the listing and the reports are handed in.
    auto* view = new CLXLowAllCloudViewController(nullptr, QStringLiteral("bench"), &window);
    view->setGeometry(window.rect());
    view->showViewMode(grid ? 1 : 0);
    window.show();
    view->loadDriveComplete(DriveResultList::fromRows(CLXDriveModelList(rows.cbegin(), rows.cend())),
                            DriveEvent::FolderListing);
    QElapsedTimer settle;
    settle.start();
    while ((view->dataSourAryM().size() != count || view->listModel()->isFilling()) && settle.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    // Every tenth row (spread over the folder) in one batch, as a delete of the selection starts it.
    QList<CLXDriveModelPtr> items;
    QString key;
    const int step = std::max(1, count / deleted);
    for (int i = 0; i < count && items.size() < deleted; i += step) {
        items << rows[i];
        rows[i]->setIsForbiddden(true);
        key += rows[i]->itemIDOrPath() + u'_';
    }
    key += QStringLiteral("_delete");
    auto model = std::make_shared<CLXBatchPromptModel>();
    model->totalCount = int(items.size());
    model->promptView = view->loadDeletePromtViewTitle(QStringLiteral("Deleting"));
    view->promptDic().insert(key, CLXBatchEntry{model, items, view->doubleclickCount(), {}});

    QElapsedTimer clock;
    QElapsedTimer sinceBeat;
    qint64 longestStallMs = 0;
    QTimer heartbeat;
    heartbeat.setInterval(0);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        longestStallMs = std::max(longestStallMs, sinceBeat.elapsed());
        sinceBeat.restart();
    });
    clock.start();
    sinceBeat.start();
    heartbeat.start();
    // The reports as requests finish: a few at every turn of the event loop, each its
    // own block on the main queue.
    constexpr int perTurn = 20;
    qsizetype sent = 0;
    QTimer feeder;
    feeder.setInterval(0);
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        for (int n = 0; n < perTurn && sent < items.size(); ++n, ++sent) {
            const QVariantMap report{{QStringLiteral("type"), QStringLiteral("delete")},
                                     {QStringLiteral("deleteItem"), items[sent]->itemIDOrPath()}};
            Dispatch::dispatchMain([view, report] { view->driveBatchRequestWithSuccess(report, false); });
        }
        if (sent == items.size())
            feeder.stop();
    });
    feeder.start();
    const qsizetype expected = count - items.size();
    while ((view->dataSourAryM().size() != expected || model->currutCount != items.size()) && clock.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    const qint64 allMs = clock.elapsed();
    heartbeat.stop();
    const bool ok = view->dataSourAryM().size() == expected && view->listModel()->rowCount() == expected
                    && model->currutCount == items.size();
    std::printf("%-6s %8s %8s %14s %18s %8s\n", "view", "rows", "deleted", "all gone ms", "longest stall ms", "counted");
    std::printf("%-6s %8d %8lld %14lld %18lld %8d\n", grid ? "grid" : "list", count,
                static_cast<long long>(items.size()), static_cast<long long>(allMs),
                static_cast<long long>(longestStallMs), model->currutCount);
    std::printf("targets: no stall over 50 ms, under 2000 ms in all\n");
    view->releaseData();
    delete view;
    return ok ? 0 : 1;
}
