// Renders every sheet offscreen into <folder>/<sheet>.png (default: build-gallery).
#include "Gallery.h"

#include "ui/controls/CLXAnimation.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/InterfaceStartup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace gallery {

// A function-local static is built on its first call. Registrations made by static objects in
// other files therefore find the vector constructed, whatever order those files initialise in.
std::vector<Sheet>& sheets()
{
    static std::vector<Sheet> all;
    return all;
}

Page::Page(const QString& title, const QStringList& columns)
{
    // A light page background with dark grey text, filled by the widget itself so the grab is
    // opaque.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(246, 247, 249));
    p.setColor(QPalette::WindowText, QColor(51, 51, 51));
    setPalette(p);
    // Grid layout: row 0 holds the heading, row 1 the column titles from column 1 on, and column 0
    // the row names that addRow writes at m_row.
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(20, 16, 20, 20);
    m_grid->setHorizontalSpacing(18);
    m_grid->setVerticalSpacing(14);
    auto* heading = new QLabel(title);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue Bold"), 16));
    // The heading spans every column plus the name column. For example, two column titles give a
    // span of 3.
    m_grid->addWidget(heading, 0, 0, 1, static_cast<int>(columns.size()) + 1);
    for (int c = 0; c < columns.size(); ++c) {
        auto* label = new QLabel(columns[c]);
        label->setTextFormat(Qt::PlainText);
        label->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue Medium"), 11));
        label->setAlignment(Qt::AlignCenter);
        m_grid->addWidget(label, 1, c + 1);
    }
}

void Page::addRow(const QString& name, const std::vector<QWidget*>& cells)
{
    auto* label = new QLabel(name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 12));
    m_grid->addWidget(label, m_row, 0, Qt::AlignVCenter | Qt::AlignLeft);
    for (size_t c = 0; c < cells.size(); ++c) {
        // A null cell is skipped, leaving its grid cell empty while the later cells keep their
        // columns.
        if (cells[c])
            m_grid->addWidget(cells[c], m_row, static_cast<int>(c) + 1, Qt::AlignCenter);
    }
    ++m_row;
}

void Page::shown()
{
    // Runs the deferred work in the order it was added. main calls this once per page, after the
    // page has become active.
    for (const auto& work : m_whenShown)
        work();
}

QWidget* Page::holder(QWidget* control, QSize size)
{
    // The box gets a fixed size, and the reparented control fills it from its top-left corner. The
    // box owns the control afterwards.
    auto* box = new QWidget;
    box->setFixedSize(size);
    control->setParent(box);
    control->setGeometry(QRect(QPoint(), size));
    return box;
}

namespace {

QPointF centreOf(QWidget* control)
{
    return QRectF(control->rect()).center();
}

// The first call returns 105000 and the next 110000. press and release both draw from it, so every
// synthetic event lies 5000 after the previous one.
ulong nextTimestamp()
{
    // Far apart, so no two presses ever make a double click.
    static ulong t = 100000;
    t += 5000;
    return t;
}

} // namespace

void enter(QWidget* control)
{
    const QPointF local = centreOf(control);
    // The enter event carries the control's centre in local, window and global coordinates. It is
    // sent straight to the control, so no real pointer moves.
    QEnterEvent e(local, control->mapTo(control->window(), local), control->mapToGlobal(local));
    QCoreApplication::sendEvent(control, &e);
}

void leave(QWidget* control)
{
    // A leave event carries no position, only its type.
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(control, &e);
}

void press(QWidget* control)
{
    const QPointF local = centreOf(control);
    QMouseEvent e(QEvent::MouseButtonPress, local, control->mapTo(control->window(), local),
                  control->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    e.setTimestamp(nextTimestamp());
    QCoreApplication::sendEvent(control, &e);
}

void release(QWidget* control)
{
    const QPointF local = centreOf(control);
    // For a release, button is LeftButton, but the buttons still held are none.
    QMouseEvent e(QEvent::MouseButtonRelease, local, control->mapTo(control->window(), local),
                  control->mapToGlobal(local), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    e.setTimestamp(nextTimestamp());
    QCoreApplication::sendEvent(control, &e);
}

} // namespace gallery

int main(int argc, char** argv)
{
    // Settings the sheets write (the interface language) go to a private folder,
    // never to the user's own.
    QTemporaryDir home(QDir::tempPath() + "/nubelink-gallery-XXXXXX");
    if (home.isValid()) {
        const QByteArray root = home.path().toUtf8();
        setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
        setenv("XDG_CACHE_HOME", (root + "/cache").constData(), 1);
    }
    QApplication app(argc, argv);
    InterfaceStartup::start();
    // The first argument names the output folder. Without one, build-gallery is used, relative to
    // the working directory.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("build-gallery");
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
        return 1;
    }
    int failed = 0;
    for (const gallery::Sheet& sheet : gallery::sheets()) {
        // The unique_ptr destroys each page at the end of its iteration, so only one sheet's
        // window is up at a time.
        std::unique_ptr<QWidget> page(sheet.build());
        page->setWindowTitle(sheet.title);
        // adjustSize gives the page its layout's size hint before it is shown and grabbed.
        page->adjustSize();
        page->show();
        page->activateWindow();
        // Let the window become active, so controls that track the pointer only in
        // the active window take their states.
        QElapsedTimer waited;
        waited.start();
        while (!page->isActiveWindow() && waited.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
        // Only Page sheets run deferred work. Widgets from other builders are grabbed as they are.
        if (auto* sheetPage = dynamic_cast<gallery::Page*>(page.get()))
            sheetPage->shown();
        QCoreApplication::processEvents();
        const QString path = folder + "/" + sheet.file + ".png";
        // A failed save is reported and counted, and the remaining sheets are still rendered. Any
        // failure makes the exit code 1.
        if (!page->grab().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failed;
        } else {
            std::printf("%s\n", qPrintable(path));
        }
    }
    return failed == 0 ? 0 : 1;
}
