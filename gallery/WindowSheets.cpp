// Sheets of the borderless windows (their chrome in each state, the content
// background) and of the panels and backgrounds.
#include "Gallery.h"

#include "core/SkinPalette.h"
#include "ui/controls/CLXBorderRectAndColorView.h"
#include "ui/controls/CLXBorderView.h"
#include "ui/controls/CLXCustomView.h"
#include "ui/controls/CLXFilpedView.h"
#include "ui/controls/CLXLineView.h"
#include "ui/controls/CLXShadowView.h"
#include "ui/controls/CLXWhiteView.h"
#include "ui/controls/DesignFonts.h"
#include "ui/windows/CLXNoTitleBarContentView.h"
#include "ui/windows/CLXNoTitleBarWindow.h"
#include "ui/windows/CLXUpgradeWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>

#include <memory>

namespace {

using namespace gallery;

// One size serves both the window's geometry and the snapshot label, so each grab fills its label
// exactly.
const QSize kWindowSize(300, 180);

// Polls events in slices of up to 20 ms until the window is active, giving up after 2000 ms
// without reporting it. A final processEvents pass runs either way, so events queued by the
// activation are handled before the caller goes on.
void waitActive(QWidget* window)
{
    QElapsedTimer waited;
    waited.start();
    while (!window->isActiveWindow() && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
}

// A little content, so the pictures read as windows.
void furnish(QWidget* content, const QString& text)
{
    // Plain text, so the label is never read as rich text. Its colour comes from the skin's
    // "text_normalColor".
    auto* label = new QLabel(text, content);
    label->setTextFormat(Qt::PlainText);
    label->setFont(DesignFonts::font("Helvetica Neue Medium", 14));
    label->setStyleSheet(QString("color: %1").arg(SkinPalette("text_normalColor").name()));
    label->setGeometry(20, 60, 260, 24);
    // Both the label and this framed panel are children of content, so they go when the window
    // goes.
    auto* panel = new CLXWhiteView(content);
    panel->setIsDrawFrame(true);
    panel->setGeometry(20, 95, 260, 60);
}

// The pointer's events, as the gallery sends them, with a global position.
void pressOn(QWidget* control)
{
    // Unlike gallery::press, this sends only a press with a fixed timestamp and never a release.
    // The control is therefore pictured while it is held down.
    const QPointF local = QRectF(control->rect()).center();
    QMouseEvent e(QEvent::MouseButtonPress, local, control->mapTo(control->window(), local),
                  control->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    e.setTimestamp(1);
    QCoreApplication::sendEvent(control, &e);
}

// A cell that shows a picture of a window taken once the page is up.
QLabel* snapshotCell(Page* page, QSize size, std::function<std::unique_ptr<QWidget>()> make,
                     std::function<void(QWidget*)> pose)
{
    // Only the label's size is fixed here. Its picture is set later, by the work handed to
    // whenShown.
    auto* label = new QLabel;
    label->setFixedSize(size);
    // The window is made only when this work runs. It is owned by the unique_ptr and destroyed
    // when the lambda returns, after its picture has been copied into the label.
    page->whenShown([page, label, make, pose] {
        std::unique_ptr<QWidget> window = make();
        window->show();
        window->activateWindow();
        // The window must be active before it is posed, so controls that react to the pointer only
        // in the active window take the hover and press states.
        waitActive(window.get());
        pose(window.get());
        QCoreApplication::processEvents();
        // grab renders the posed window into a pixmap, which the label keeps after the window is
        // gone.
        label->setPixmap(window->grab());
        QCoreApplication::processEvents();
        // Let the page take the active state back for the sheets that follow.
        page->activateWindow();
        waitActive(page);
    });
    return label;
}

std::unique_ptr<QWidget> mainWindow(bool zoomShown, int tracking)
{
    // Every main window is placed at 40,40 with the shared size, so the snapshots line up.
    auto window = std::make_unique<CLXNoTitleBarWindow>(QRect(QPoint(40, 40), kWindowSize));
    furnish(window->contentView(), "Main window");
    // The zoom button is shown only when asked for. Otherwise the window keeps its default strip.
    if (zoomShown)
        window->maxButton()->show();
    // Only values above 2 reach setTrackingArea. The callers pass 2 to leave the window's own
    // setting, or 3 for the row titled three-button rectangle.
    if (tracking > 2)
        window->setTrackingArea(tracking);
    return window;
}

QWidget* windows()
{
    auto* page = new Page("Borderless windows", {"picture"});
    page->addRow("Main window, active",
                 {snapshotCell(page, kWindowSize, [] { return mainWindow(false, 2); }, [](QWidget*) {})});
    page->addRow("Pointer over the strip (rollover)",
                 {snapshotCell(page, kWindowSize, [] { return mainWindow(false, 2); },
                               [](QWidget* w) { enter(static_cast<CLXNoTitleBarWindow*>(w)->closeButton()); })});
    page->addRow("Zoom shown, three-button rectangle, minimise held",
                 {snapshotCell(page, kWindowSize, [] { return mainWindow(true, 3); },
                               [](QWidget* w) {
                                   // The static_cast holds because this cell's make returns the
                                   // CLXNoTitleBarWindow built by mainWindow.
                                   auto* window = static_cast<CLXNoTitleBarWindow*>(w);
                                   enter(window->maxButton());
                                   // The zoom button is hovered first and then minimise gets a
                                   // press with no release, so both states appear in one picture.
                                   pressOn(window->minButton());
                               })});
    page->addRow("Inactive window",
                 {snapshotCell(page, kWindowSize, [] { return mainWindow(true, 3); },
                               [](QWidget* w) {
                                   // A second small window at 500,500 takes the active state. It
                                   // exists only while this pose runs.
                                   auto other = std::make_unique<QWidget>();
                                   other->setGeometry(500, 500, 50, 50);
                                   other->show();
                                   other->activateWindow();
                                   QElapsedTimer waited;
                                   waited.start();
                                   // Waits up to 2000 ms for the posed window to lose its active
                                   // state, in 20 ms event slices.
                                   while (w->isActiveWindow() && waited.elapsed() < 2000)
                                       QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                                   // update queues a repaint, so the inactive look is painted
                                   // during the processEvents pass before the grab.
                                   w->update();
                                   QCoreApplication::processEvents();
                               })});
    page->addRow("Dialog window, close button hovered",
                 {snapshotCell(page, kWindowSize,
                               [] {
                                   // The dialog window is built as its own type to call its
                                   // members, then handed over as a unique_ptr<QWidget> by
                                   // release.
                                   auto window = std::make_unique<CLXUpgradeWindow>(QRect(QPoint(40, 40), kWindowSize));
                                   furnish(window->contentView(), "Software update");
                                   return std::unique_ptr<QWidget>(window.release());
                               },
                               [](QWidget* w) { enter(static_cast<CLXUpgradeWindow*>(w)->closeButton()); })});
    page->addRow("Preview window (flat background, clear strip)",
                 {snapshotCell(page, kWindowSize,
                               [] {
                                   auto window = std::make_unique<CLXUpgradeWindow>(QRect(QPoint(40, 40), kWindowSize));
                                   // The static_cast depends on contentView returning a
                                   // CLXNoTitleBarContentView for this window.
                                   static_cast<CLXNoTitleBarContentView*>(window->contentView())->setIsPreview(true);
                                   // The strip is made transparent and both buttons are hidden.
                                   // furnish is not called, so the content stays empty.
                                   window->maxAndminView()->setBackgroundColor(Qt::transparent);
                                   window->minButton()->hide();
                                   window->maxButton()->hide();
                                   return std::unique_ptr<QWidget>(window.release());
                               },
                               [](QWidget*) {})});
    return page;
}
Register windowSheet({"borderless-windows", "Borderless windows", windows});

// Panels sit on a mid grey so fills, rules and shadows all show.
QWidget* onGrey(QWidget* panel, QSize size)
{
    // The box is 20 pixels wider and taller than the panel, leaving a 10-pixel grey margin on each
    // side. Reparenting the panel makes the box its owner.
    auto* box = new QWidget;
    box->setFixedSize(size + QSize(20, 20));
    box->setAutoFillBackground(true);
    QPalette p = box->palette();
    p.setColor(QPalette::Window, QColor(214, 217, 222));
    box->setPalette(p);
    panel->setParent(box);
    panel->setGeometry(QRect(QPoint(10, 10), size));
    return box;
}

QWidget* panels()
{
    // Most panels use 150 by 80. The circle view gets 40 by 40 and the line views 150 by 2.
    const QSize size(150, 80);
    // The three column titles are empty, because each row's own title names its three variants in
    // order.
    auto* page = new Page("Panels and backgrounds", {"", "", ""});

    // Each helper lambda makes a fresh view, lets configure set it up, and then places it on grey
    // at size, which it captures by reference.
    auto shadowed = [&](auto configure) {
        auto* v = new CLXBorderRectAndColorView;
        configure(v);
        return onGrey(v, size);
    };
    // The three lambdas match the three parts of the row title, in order.
    page->addRow("CLXBorderRectAndColorView: dialog, raised bottom, right shadow",
                 {shadowed([](CLXBorderRectAndColorView* v) { v->setIsAlertView(true); }),
                  shadowed([](CLXBorderRectAndColorView* v) {
                      v->setIsOffSetY(true);
                      v->setLuCorner(true, false, true, false, 5);
                  }),
                  shadowed([](CLXBorderRectAndColorView* v) {
                      v->setRightShadow(true);
                      v->setLuCorner(false, false, false, true, 5);
                  })});
    page->addRow("CLXBorderRectAndColorView: default (left corners), outlined, blur 12",
                 {shadowed([](CLXBorderRectAndColorView* v) { v->setLuCorner(true, true, false, false, 5); }),
                  shadowed([](CLXBorderRectAndColorView* v) {
                      v->setIsAlertView(true);
                      v->setLineColor(SkinPalette("text_click_normalColor"));
                  }),
                  shadowed([](CLXBorderRectAndColorView* v) {
                      v->setIsAlertView(true);
                      v->setBlurRadius(12);
                  })});

    auto white = [&](auto configure) {
        auto* v = new CLXWhiteView;
        configure(v);
        return onGrey(v, size);
    };
    page->addRow("CLXWhiteView: plain, rules above and below, frame",
                 {white([](CLXWhiteView*) {}),
                  white([](CLXWhiteView* v) {
                      v->setIsUpline(true);
                      v->setIsBommt(true);
                      v->setCornerRadius(0);
                  }),
                  white([](CLXWhiteView* v) { v->setIsDrawFrame(true); })});
    page->addRow("CLXWhiteView: rounded border, blue border, thin rule",
                 {white([](CLXWhiteView* v) { v->setHasCorner(true); }),
                  white([](CLXWhiteView* v) {
                      v->setHasCorner(true);
                      v->setBorderColor(SkinPalette("text_click_normalColor"));
                  }),
                  white([](CLXWhiteView* v) {
                      v->setIsHaveLine(true);
                      v->setCornerRadius(0);
                  })});

    auto border = [&](auto configure) {
        auto* v = new CLXBorderView;
        configure(v);
        return onGrey(v, size);
    };
    page->addRow("CLXBorderView: outline, rounded outline, rounded fill",
                 {border([](CLXBorderView*) {}), border([](CLXBorderView* v) { v->setHasCorner(true); }),
                  border([](CLXBorderView* v) {
                      v->setIsFillView(true);
                      v->setHasCorner(true);
                      v->setCornerRadius(12);
                      v->setFillColor(SkinPalette("tableView_select_color"));
                  })});

    // These three views are shown with their default settings.
    page->addRow("CLXShadowView, CLXShadowBgView (menu), CLXFilpedView",
                 {onGrey(new CLXShadowView, size), onGrey(new CLXShadowBgView, size),
                  onGrey(new CLXFilpedView, size)});

    // Unlike the other helpers, custom takes the size as an argument, so the circle view can be
    // square.
    auto custom = [&](auto configure, QSize s) {
        auto* v = new CLXCustomView;
        configure(v);
        return onGrey(v, s);
    };
    page->addRow("CLXCustomView: sync editor, preview bar, circle",
                 {custom([](CLXCustomView* v) { v->setIsSyncView(true); }, size),
                  custom([](CLXCustomView* v) { v->setIsPreview(true); }, size),
                  custom([](CLXCustomView* v) { v->setIsCircleView(true); }, QSize(40, 40))});

    auto line = [&](auto configure) {
        auto* v = new CLXLineView;
        configure(v);
        // Lines are placed at 150 by 2, which gives the grey box a size of 170 by 22.
        return onGrey(v, {150, 2});
    };
    page->addRow("CLXLineView: window, text, blue",
                 {line([](CLXLineView*) {}), line([](CLXLineView* v) { v->setIsTextLine(true); }),
                  line([](CLXLineView* v) { v->setIsBuleLine(true); })});
    return page;
}
Register panelSheet({"panels", "Panels and backgrounds", panels});

} // namespace
