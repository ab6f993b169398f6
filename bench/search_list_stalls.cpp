// The search list receiving 10,000 hits as 100 batches of 100 (the search service's
// page size) while its grid is shown: the figure is the longest the main thread
// stays busy in one go from the first batch until every tile is in.
//
//   bench_search_list_stalls [batches] [hits per batch]
// Target on the build machine: no stall over 50 ms.

#include "CloudAPI/model/CLXDriveModel.h"
#include "hub/CLXSearchManager.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/InterfaceStartup.h"
#include "ui/pages/CLXPageListModel.h"
#include "ui/search/CLXLowSearchCloudViewController.h"

#include "StallMeter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    InterfaceStartup::start();
    CLXAnimation::setDurationScale(0);
    const int batches = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const int perBatch = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100;
    const char* clouds[] = {"dropbox", "google", "onedrive", "box", "pcloud"};

    QList<CLXDriveModelList> pages;
    for (int b = 0; b < batches; ++b) {
        CLXDriveModelList page;
        for (int i = 0; i < perBatch; ++i) {
            auto m = std::make_shared<CLXDriveModel>();
            const int n = b * perBatch + i;
            m->setFileName(QStringLiteral("Plan %1.txt").arg(n));
            m->setItemIDOrPath(QStringLiteral("id-%1").arg(n));
            m->setDriveID(QString::fromLatin1(clouds[b % 5]));
            m->setDriveType(QString::fromLatin1(clouds[b % 5]));
            m->setFileSize(1000 + n);
            page << m;
        }
        pages << page;
    }

    CLXLowSearchCloudViewController list(nullptr, OperationTypeEnum::Search);
    list.resize(1000, 700);
    list.show();
    // A drive nobody linked: the service asks no cloud and the batches come from here.
    list.searchName(QStringLiteral("Plan"), QStringLiteral("bench-none"), QStringLiteral("All Clouds"),
                    FileTypeCode::All, SearchDateCode::AnyDate);

    // The first paint of the empty page is not part of the figure.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    StallMeter meter;
    clock.restart();
    int next = 0;
    QTimer feed;
    feed.setInterval(1);
    QObject::connect(&feed, &QTimer::timeout, [&] {
        if (next < pages.size()) {
            const bool last = next == pages.size() - 1;
            CLXSearchManager::singleton().delegate()->searchDataComplete(pages.at(next++), last);
        }
    });
    feed.start();
    const int total = batches * perBatch;
    while (!(next == pages.size() && list.listModel()->models().size() == total && !list.listModel()->isFilling())) {
        if (clock.elapsed() > 600000)
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    feed.stop();
    const qint64 elapsed = clock.elapsed();
    const bool ok = list.listModel()->models().size() == total && meter.longest() <= 50;
    std::printf("search list: %d batches of %d hits, all in after %lld ms, longest stall %lld ms\n", batches,
                perBatch, static_cast<long long>(elapsed), static_cast<long long>(meter.longest()));
    return ok ? 0 : 1;
}
