// A list of 100,000 drive rows, as a folder of that size shows it: the time from
// handing the rows to the list to its first painted rows, the time until every
// row is in, and the longest the main thread stays busy in one go while the rows
// come in and the list is scrolled page by page to the end. Two kinds of rows:
// painted by the item delegate, rows with a cell view of a few labels, as the
// file pages make them, and the file page itself (its list, grid, selection and
// thumbnail requests over the same rows).
//
//   bench_list_first_paint [rows]
// Targets on the build machine: first paint under 200 ms, no stall over 50 ms.

#include "CloudAPI/model/CLXDriveModel.h"
#include "platform/Bundle.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXDriveListModel.h"
#include "ui/controls/CLXScrollView.h"
#include "ui/controls/InterfaceStartup.h"
#include "ui/pages/CLXBaseViewController.h"
#include "ui/pages/CLXPageListModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Rows as a page shows them: the icon, the name and two columns of text.
class RowCell : public QWidget {
public:
    explicit RowCell(QWidget* parent = nullptr) : QWidget(parent)
    {
        icon = new QLabel(this);
        icon->setGeometry(10, 5, 20, 20);
        icon->setScaledContents(true);
        name = new QLabel(this);
        name->setGeometry(38, 0, 400, 30);
        name->setTextFormat(Qt::PlainText);
        size = new QLabel(this);
        size->setGeometry(480, 0, 120, 30);
        date = new QLabel(this);
        date->setGeometry(640, 0, 160, 30);
    }
    QLabel *icon, *name, *size, *date;
};

class CellSource : public QObject, public CLXTableViewSource {
public:
    QPixmap folderIcon = QPixmap::fromImage(Bundle::imageNamed("def_folder_mac"));
    QPixmap fileIcon = QPixmap::fromImage(Bundle::imageNamed("def_txtfiles"));
    QWidget* viewForRow(QWidget*, const QModelIndex& index, QWidget* reusable) override
    {
        auto* cell = dynamic_cast<RowCell*>(reusable);
        if (!cell)
            cell = new RowCell;
        const bool folder = index.data(CLXDriveListModel::IsFolderRole).toBool();
        cell->icon->setPixmap(folder ? folderIcon : fileIcon);
        cell->name->setText(index.data().toString());
        cell->size->setText(index.siblingAtColumn(CLXDriveListModel::SizeColumn).data().toString());
        cell->date->setText(index.siblingAtColumn(CLXDriveListModel::DateColumn).data().toString());
        return cell;
    }
};

// The list that notes when it first painted rows.
class TimedTable : public CLXCustomTableView {
public:
    QElapsedTimer* clock = nullptr;
    qint64 firstPaintMs = -1;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        CLXCustomTableView::paintEvent(event);
        if (firstPaintMs < 0 && clock && model() && model()->rowCount() > 0)
            firstPaintMs = clock->elapsed();
    }
};

// Answers the list's visible-rows reports as a page would (counting them).
class PageStandIn : public QObject, public CLXTableViewListener, public CLXImageRefreshCollectionListener {
public:
    int reports = 0;
    void loadingCollectionThumbnilImage(CLXRowRange, CLXRowRange) override { ++reports; }
};

// Notes when a view first painted rows.
class FirstPaint : public QObject {
public:
    QElapsedTimer* clock = nullptr;
    const QAbstractItemModel* model = nullptr;
    qint64 firstPaintMs = -1;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && firstPaintMs < 0 && clock && clock->isValid() && model
            && model->rowCount() > 0)
            firstPaintMs = clock->elapsed();
        return QObject::eventFilter(watched, event);
    }
};

struct Result {
    qint64 firstPaintMs = -1;
    qint64 filledMs = -1;
    qint64 scrolledMs = -1;
    qint64 longestStallMs = 0;
    int steps = 0;
    int reports = 0;
};

enum class Mode { Delegate, CellViews, FilePage };

Result run(const QList<CLXDriveModelPtr>& rows, Mode mode)
{
    QWidget window;
    window.resize(1000, 700);
    CLXCustomTableView* table = nullptr;
    CLXDriveListModel* model = nullptr;
    TimedTable* timed = nullptr;
    CLXBaseViewController* filePage = nullptr;
    CellSource source;
    PageStandIn page;
    FirstPaint firstPaint;
    if (mode == Mode::FilePage) {
        filePage = new CLXBaseViewController(nullptr, &window);
        filePage->setGeometry(0, 0, 1000, 700);
        table = filePage->itemTableView();
        model = filePage->listModel();
        firstPaint.model = model;
        table->viewport()->installEventFilter(&firstPaint);
    } else {
        auto* scroll = new CLXScrollView(&window);
        scroll->setGeometry(0, 0, 1000, 700);
        timed = new TimedTable;
        table = timed;
        scroll->setDocumentView(table);
        scroll->setListener(table);
        model = new CLXDriveListModel(table);
        table->setModel(model);
        if (mode == Mode::CellViews)
            table->setViewSource(&source);
        table->setListener(&page);
    }
    window.show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200)
        QCoreApplication::processEvents();

    Result result;
    QElapsedTimer clock;
    if (timed)
        timed->clock = &clock;
    firstPaint.clock = &clock;
    bool filled = false;
    QObject::connect(model, &CLXDriveListModel::filled, [&] {
        filled = true;
        result.filledMs = clock.elapsed();
    });

    // The heartbeat: any gap between two beats is time the main thread was busy.
    QElapsedTimer sinceBeat;
    QTimer heartbeat;
    heartbeat.setInterval(0);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        result.longestStallMs = std::max(result.longestStallMs, sinceBeat.elapsed());
        sinceBeat.restart();
    });

    // One page further at every turn of the event loop, starting while the rows
    // still come in.
    QTimer scroller;
    scroller.setInterval(0);
    bool done = false;
    QObject::connect(&scroller, &QTimer::timeout, [&] {
        QScrollBar* bar = table->verticalScrollBar();
        if (filled && bar->value() >= bar->maximum()) {
            result.scrolledMs = clock.elapsed();
            done = true;
            return;
        }
        bar->setValue(bar->value() + bar->pageStep());
        ++result.steps;
    });

    clock.start();
    sinceBeat.start();
    heartbeat.start();
    // What a page does with a new listing: hand the rows over, then ask for the
    // thumbnails of what shows.
    if (filePage) {
        filePage->setDataSourAryM(rows);
    } else {
        model->setRows(rows);
        table->setRefresh(true);
        table->showVisibleRextPhoto();
    }
    scroller.start();
    while (!done && clock.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    heartbeat.stop();
    scroller.stop();
    result.firstPaintMs = timed ? timed->firstPaintMs : firstPaint.firstPaintMs;
    result.reports = page.reports;
    if (filePage)
        filePage->releaseData();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    InterfaceStartup::start();
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;

    QElapsedTimer making;
    making.start();
    QList<CLXDriveModelPtr> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto m = std::make_shared<CLXDriveModel>();
        m->setFileName(QStringLiteral("Photo %1.jpg").arg(i, 6, 10, QLatin1Char('0')));
        m->setFileSize(1024LL * (i % 5000 + 1));
        m->setLastModifiedDateString(QStringLiteral("2024-03-%1 10:%2").arg(i % 28 + 1).arg(i % 60));
        m->setExtension(QStringLiteral("jpg"));
        m->setIsFolder(i % 50 == 0);
        rows << m;
    }
    std::printf("%d rows made in %lld ms (not part of the figures)\n", count, static_cast<long long>(making.elapsed()));
    std::printf("%-22s %16s %14s %22s %12s %12s\n", "rows", "first paint ms", "all in ms", "longest stall ms",
                "at end ms", "page steps");
    bool ok = true;
    for (Mode mode : {Mode::Delegate, Mode::CellViews, Mode::FilePage}) {
        const Result r = run(rows, mode);
        const char* name = mode == Mode::Delegate    ? "painted by delegate"
                           : mode == Mode::CellViews ? "with cell views"
                                                     : "file page";
        std::printf("%-22s %16lld %14lld %22lld %12lld %12d\n", name,
                    static_cast<long long>(r.firstPaintMs), static_cast<long long>(r.filledMs),
                    static_cast<long long>(r.longestStallMs), static_cast<long long>(r.scrolledMs), r.steps);
        ok = ok && r.firstPaintMs >= 0 && r.scrolledMs >= 0;
    }
    std::printf("targets: first paint under 200 ms, no stall over 50 ms\n");
    return ok ? 0 : 1;
}
