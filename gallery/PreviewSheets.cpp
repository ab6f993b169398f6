// Sheet of the preview's picture view: fitted, zoomed past the window (scrollers
// over the picture, the middle kept in view) and turned a quarter.
#include "Gallery.h"

#include "core/SkinPalette.h"
#include "ui/controls/CLXIKimageView.h"
#include "ui/controls/DesignFonts.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include <numbers>

namespace {

using namespace gallery;

// A small landscape to look at.
QImage landscape()
{
    // Draws a 200 x 120 picture: a vertical sky gradient, a sun of radius 16 at (150, 34), green
    // hills closed along the bottom edge and a white caption at the top left.
    QImage img(200, 120, QImage::Format_ARGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient sky(0, 0, 0, 120);
    sky.setColorAt(0, QColor(96, 160, 235));
    sky.setColorAt(1, QColor(200, 228, 250));
    p.fillRect(img.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 204, 64));
    p.drawEllipse(QPointF(150, 34), 16, 16);
    QPainterPath hills;
    hills.moveTo(0, 120);
    hills.lineTo(0, 80);
    hills.cubicTo(50, 55, 90, 100, 130, 78);
    hills.cubicTo(160, 62, 185, 70, 200, 76);
    hills.lineTo(200, 120);
    p.setBrush(QColor(70, 150, 90));
    p.drawPath(hills);
    p.setPen(QColor(255, 255, 255));
    p.setFont(DesignFonts::font("Helvetica Neue Bold", 14));
    p.drawText(QRectF(10, 8, 120, 20), Qt::AlignLeft | Qt::AlignVCenter, "Nubelink");
    return img;
}

// Pairs a scroll area with the picture view placed in it, so the row can hold the area while the
// shown callback works on the view.
struct Viewer {
    QScrollArea* area;
    CLXIKimageView* view;
};

// Each viewer is a 240 x 160 scroll area, the window size in the page title, with its own picture
// view inside.
Viewer viewer()
{
    auto* area = new QScrollArea;
    area->setGeometry(0, 0, 240, 160);
    auto* view = new CLXIKimageView;
    view->placeInScrollView(area);
    view->setBackgroundColor(SkinPalette("AddCloud_bg_AnimationColor"));
    return {area, view};
}

QWidget* previewView()
{
    auto* page = new Page("Preview picture view (240 x 160 window)",
                          {"fitted", "zoomed x2.83", "turned a quarter, x0.71"});
    // One picture is drawn and set on all three views.
    const QImage picture = landscape();
    Viewer fitted = viewer();
    fitted.view->setImage(picture);
    Viewer zoomed = viewer();
    zoomed.view->setImage(picture);
    Viewer turned = viewer();
    turned.view->setImage(picture);
    // Zoom and rotation are set only once the page is shown; the viewers are captured by copy,
    // which copies only their pointers.
    page->whenShown([=] {
        // The zoomed view's factor is multiplied three times by 1.414214; from a factor of 1 that
        // gives about 2.83, the figure in the title.
        fitted.view->setZoomFactor(1);
        // Three wheel steps up, as the preview window takes them.
        for (int i = 0; i < 3; ++i)
            zoomed.view->setZoomFactor(zoomed.view->zoomFactor() * 1.414214);
        // pi / 2 is a quarter turn; 0.7071068 is about 1 / sqrt(2), the title's x0.71, set after
        // the turn.
        turned.view->setRotationAngle(std::numbers::pi / 2);
        turned.view->setZoomFactor(0.7071068);
    });
    page->addRow("CLXIKimageView", {Page::holder(fitted.area, {240, 160}), Page::holder(zoomed.area, {240, 160}),
                                    Page::holder(turned.area, {240, 160})});
    return page;
}
// Registers the sheet under the key "preview-view".
Register previewSheet({"preview-view", "Preview picture view", previewView});

} // namespace
