// The Shares screen with many own links: the time from the hub's list to the first
// painted rows, then select-all through the header's box and a sort by the name
// column, with the longest time the main thread stays busy in one go over each step.
//
//   bench_share_list_stalls [links]
// Target on the build machine: no stall over 50 ms.

#include "CloudAPI/model/CLXDriveModel.h"
#include "hub/CLXCloudManager.h"
#include "platform/Bundle.h"
#include "platform/NotificationCenter.h"
#include "ui/controls/CLXArrowButton.h"
#include "ui/controls/CLXCheckButton.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/InterfaceStartup.h"
#include "ui/share/CLXShareTableHeaderView.h"
#include "ui/share/CLXShareViewController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Runs the step, then the event loop until `until` holds; the longest gap between two
// heartbeats is the longest stall.
struct Step {
    qint64 ms = 0;
    qint64 longestStallMs = 0;
};

Step measure(const std::function<void()>& step, const std::function<bool()>& until)
{
    Step result;
    QElapsedTimer clock;
    QElapsedTimer sinceBeat;
    QTimer heartbeat;
    heartbeat.setInterval(0);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        result.longestStallMs = std::max(result.longestStallMs, sinceBeat.elapsed());
        sinceBeat.restart();
    });
    heartbeat.start();
    QCoreApplication::processEvents();
    clock.start();
    sinceBeat.start();
    QTimer::singleShot(0, step);
    while (!until() && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // One more turn for the paint that follows.
    QCoreApplication::processEvents();
    result.longestStallMs = std::max(result.longestStallMs, sinceBeat.elapsed());
    result.ms = clock.elapsed();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    InterfaceStartup::start();
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;

    QList<CLXDriveModelPtr> rows;
    rows.reserve(count);
    const QImage icon = Bundle::imageNamed(QStringLiteral("def_word"));
    for (int i = 0; i < count; ++i) {
        auto m = std::make_shared<CLXDriveModel>();
        const QString name = QStringLiteral("Report %1").arg((i * 7919) % count, 5, 10, QLatin1Char('0'));
        m->setFileName(name + QStringLiteral(".docx"));
        m->setDisplayName(name);
        m->setIConimage(icon);
        m->setHistoryID(QString::number(i + 1));
        m->setVisit(i % 97);
        m->setMaxDownload(i % 3 ? 0 : 10);
        m->setShareLink(QStringLiteral("https://share.nubelink.test/s/%1").arg(i));
        rows << m;
    }

    QWidget window;
    window.resize(1080, 640);
    auto* screen = new CLXShareViewController(nullptr, &window);
    screen->setGeometry(window.rect());
    window.show();
    QCoreApplication::processEvents();

    const Step paint = measure(
        [&] {
            CLXCloudManager::singleton().shareAry() = rows;
            NotificationCenter::defaultCenter().postNotification(CloudHubNotification::ShareDriveFileSuccessed);
        },
        [&] { return screen->cellAt(0) != nullptr; });
    const Step selectAll = measure(
        [&] {
            // What a click on the header's box does: on, then every row checked.
            CLXCheckButton* box = screen->tableHeaderView()->checkBtn();
            box->setState(1);
            screen->doSelectAll(box);
        },
        [&] { return screen->toolBarButtons().size() == 2; });
    const Step sort = measure(
        [&] {
            // What a click on the name arrow does: its direction flips, then it sends.
            CLXArrowButton* arrow = screen->tableHeaderView()->nameArrow();
            arrow->setIsAscending(!arrow->isAscending());
            screen->tableViewSortClick(arrow);
        },
        [&] { return !screen->tableHeaderView()->nameArrow()->isHightLight(); });

    std::printf("%d own links\n%-24s %10s %18s\n", count, "step", "ms", "longest stall ms");
    std::printf("%-24s %10lld %18lld\n", "first paint", static_cast<long long>(paint.ms),
                static_cast<long long>(paint.longestStallMs));
    std::printf("%-24s %10lld %18lld\n", "select all", static_cast<long long>(selectAll.ms),
                static_cast<long long>(selectAll.longestStallMs));
    std::printf("%-24s %10lld %18lld\n", "sort by name", static_cast<long long>(sort.ms),
                static_cast<long long>(sort.longestStallMs));
    const bool ok = std::max({paint.longestStallMs, selectAll.longestStallMs, sort.longestStallMs}) <= 50;
    std::printf("%s\n", ok ? "no stall over 50 ms" : "a stall went over 50 ms");
    screen->releaseData();
    delete screen;
    return ok ? 0 : 1;
}
