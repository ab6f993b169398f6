// Sheets of the toast, the busy indicators and the capacity bars.
#include "Gallery.h"

#include "core/SkinPalette.h"
#include "platform/Bundle.h"
#include "ui/controls/CLXAnalysisView.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXCirclLoadingView.h"
#include "ui/controls/CLXProgressView.h"
#include "ui/controls/CLXPromptView.h"
#include "ui/controls/CapacityView.h"
#include "ui/controls/LoadingView.h"
#include "ui/controls/ProgressView.h"

namespace {

using namespace gallery;

// Animations started by the work show the moment `at` seconds after they began.
void frozenAt(double at, const std::vector<std::function<void()>>& work)
{
    const double start = CLXAnimation::mediaTime();
    CLXAnimation::setMediaClock([start] { return start; });
    for (const auto& w : work)
        w();
    CLXAnimation::setMediaClock([start, at] { return start + at; });
}

QWidget* toasts()
{
    auto* page = new Page("Toast", {"460 x 40"});
    struct Kind {
        QString name;
        QString text;
        int type;
        QString fill, border, icon;
        bool spinning;
    };
    const std::vector<Kind> kinds = {
        {"Success (0)", "3 files were copied to Dropbox", 0, "prompt_success_bgView_fillColor",
         "prompt_success_bgView_borderColor", "alert_complete", false},
        {"Failure (1)", "The folder could not be created", 1, "prompt_fail_bgView_fillColor",
         "prompt_fail_bgView_borderColor", "alert_note", false},
        {"Waiting (2), icon turning", "Preparing 12 items for upload...", 2, "prompt_wait_bgView_fillColor",
         "prompt_wait_bgView_borderColor", "other_loadingcir", true},
        {"Waiting, long text", "Moving \"Holiday photos 2023 (edited copies)\" to Google Drive", 2,
         "prompt_wait_bgView_fillColor", "prompt_wait_bgView_borderColor", "other_loadingcir", true},
    };
    std::vector<std::function<void()>> moving;
    for (const Kind& k : kinds) {
        auto* toast = new CLXPromptView;
        toast->setGeometry(0, 0, 460, 40);
        toast->setFillColor(SkinPalette(k.fill), SkinPalette(k.border));
        if (k.spinning)
            moving.push_back([toast, k] { toast->setImage(Bundle::imageNamed(k.icon), true); });
        else
            toast->setImage(Bundle::imageNamed(k.icon), false);
        toast->setTitleString(k.text, k.type);
        page->addRow(k.name, {Page::holder(toast, {460, 40})});
    }
    page->whenShown([moving] { frozenAt(0.125, moving); });
    return page;
}
Register toastSheet({"toast", "Toast", toasts});

QWidget* busyIndicators()
{
    auto* page = new Page("Busy indicators", {"idle", "running"});
    std::vector<std::function<void()>> moving;

    std::vector<QWidget*> pictures;
    for (bool running : {false, true}) {
        auto* busy = new LoadingView;
        busy->setGeometry(0, 0, 200, 170);
        if (running)
            moving.push_back([busy] { busy->startAnimation(); });
        pictures.push_back(Page::holder(busy, {200, 170}));
    }
    page->addRow("LoadingView (ring below the middle)", pictures);

    std::vector<QWidget*> dots;
    for (bool running : {false, true}) {
        auto* row = new CLXCirclLoadingView;
        row->setGeometry(0, 0, 120, 40);
        if (running)
            moving.push_back([row] { row->startAnimation(); });
        dots.push_back(Page::holder(row, {120, 40}));
    }
    page->addRow("CLXCirclLoadingView (pulsing in turn)", dots);

    auto* emblem = new CLXAnalysisView;
    emblem->setGeometry(0, 0, 60, 60);
    page->addRow("CLXAnalysisView (turns from its first showing)", {nullptr, Page::holder(emblem, {60, 60})});

    struct Bar {
        QString name;
        double value;
        int light; // 0 none, 1 waiting, 2 finishing
        bool image;
    };
    const std::vector<Bar> bars = {
        {"ProgressView 0", 0, 0, false},
        {"ProgressView 35", 35, 0, false},
        {"ProgressView 80 with fill image", 80, 0, true},
        {"ProgressView waiting light", 10, 1, false},
        {"ProgressView finishing light", 10, 2, true},
    };
    for (const Bar& b : bars) {
        auto* bar = new ProgressView;
        bar->setGeometry(0, 0, 240, 6);
        bar->setLeftFillColor(SkinPalette("okBtn_enter_leftColor"));
        bar->setRightFillColor(SkinPalette("okBtn_down_rightColor"));
        bar->setDoubleValue(b.value);
        if (b.image) {
            // Fine stripes over the fill.
            QImage stripes(240, 6, QImage::Format_ARGB32);
            stripes.fill(Qt::transparent);
            for (int x = 0; x < 240; x += 6)
                for (int y = 0; y < 6; ++y)
                    stripes.setPixelColor(x + (y % 3), y, QColor(255, 255, 255, 90));
            bar->setFillimage(stripes);
        }
        if (b.light == 1)
            moving.push_back([bar] { bar->startWati(); });
        if (b.light == 2)
            moving.push_back([bar] { bar->startFinishWait(); });
        QWidget* cell = Page::holder(bar, {240, 6});
        page->addRow(b.name, {b.light ? nullptr : cell, b.light ? cell : nullptr});
    }
    page->whenShown([moving] { frozenAt(1.3, moving); });
    return page;
}
Register busySheet({"busy-indicators", "Busy indicators", busyIndicators});

QWidget* capacityBars()
{
    auto* page = new Page("Capacity bars", {"200 x 8"});
    for (double used : {0.0, 12.5, 50.0, 100.0, 180.0}) {
        auto* bar = new CLXProgressView;
        bar->setGeometry(0, 0, 200, 8);
        bar->setProgress(used);
        page->addRow(QString("CLXProgressView %1 %").arg(used), {Page::holder(bar, {200, 8})});
    }
    // A plain bar sized by its owner to the share it shows.
    struct Plain {
        QString name;
        int width;
        float percent;
        QString colour;
    };
    const std::vector<Plain> plains = {
        {"CapacityView full (1.0): both ends round", 200, 1.0f, "okBtn_normal_rightColor"},
        {"CapacityView 0.5: square right end", 100, 0.5f, "okBtn_normal_rightColor"},
        {"CapacityView 0.99, another colour", 198, 0.99f, "signin_error_color"},
    };
    for (const Plain& p : plains) {
        auto* holder = new QWidget;
        holder->setFixedSize(200, 10);
        new CapacityView(QRect(0, 0, p.width, 10), SkinPalette(p.colour), p.percent, holder);
        page->addRow(p.name, {holder});
    }
    return page;
}
Register capacitySheet({"capacity-bars", "Capacity bars", capacityBars});

} // namespace
