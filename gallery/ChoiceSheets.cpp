// Sheets of the choice controls: check boxes, radio buttons, pop-ups, the slider,
// the back button and the password field's eye button, in each of their states.
#include "Gallery.h"

#include "core/SkinPalette.h"
#include "platform/Bundle.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXBackAnimationButton.h"
#include "ui/controls/CLXCheckButton.h"
#include "ui/controls/CLXContentLayers.h"
#include "ui/controls/CLXCircularSeletedBtn.h"
#include "ui/controls/CLXCustomBtn.h"
#include "ui/controls/CLXCustomPopBtn.h"
#include "ui/controls/CLXCustomSliderCell.h"

#include <QLineEdit>

namespace {

using namespace gallery;

// Animations added by the work show the moment `at` seconds after they began:
// the clock stops there.
void frozenAt(double at, const std::vector<std::function<void()>>& work)
{
    const double start = CLXAnimation::mediaTime();
    CLXAnimation::setMediaClock([start] { return start; });
    for (const auto& w : work)
        w();
    CLXAnimation::setMediaClock([start, at] { return start + at; });
}

// Animations added by the work land on their end values at once.
void instantly(const std::function<void()>& work)
{
    const double scale = CLXAnimation::durationScale();
    CLXAnimation::setDurationScale(0);
    work();
    CLXAnimation::setDurationScale(scale);
}

QWidget* plate(QWidget* control, QSize size, const QColor& colour)
{
    QWidget* box = Page::holder(control, size);
    box->setAutoFillBackground(true);
    QPalette p = box->palette();
    p.setColor(QPalette::Window, colour);
    box->setPalette(p);
    return box;
}

QWidget* choiceControls()
{
    auto* page = new Page("Choice controls", {"off / normal", "on / hover", "mixed / pressed", "disabled", "moving"});
    // Everything that moves is caught at the same moment, once the page shows.
    std::vector<std::function<void()>> moving;

    // Check boxes: off, on, mixed, disabled on, and the mark half drawn in.
    std::vector<QWidget*> checks;
    for (int column = 0; column < 5; ++column) {
        auto* box = new CLXCheckButton;
        if (column == 1)
            box->setState(1);
        if (column == 2)
            box->setState(-1);
        if (column == 3) {
            box->setState(1);
            box->setEnabled(false);
        }
        if (column == 4) {
            moving.push_back([box] { box->setState(1); });
        } else if (box->checkLayer()) {
            box->checkLayer()->removeAllAnimations(); // the mark fully drawn
        }
        checks.push_back(Page::holder(box, {16, 16}));
    }
    page->addRow("CLXCheckButton (moving: mark drawing in)", checks);

    // Radio buttons: unselected, selected, pressed (dot growing), disabled.
    std::vector<QWidget*> radios;
    for (int column = 0; column < 5; ++column) {
        if (column == 2) {
            radios.push_back(nullptr);
            continue;
        }
        auto* radio = new CLXCircularSeletedBtn;
        if (column == 1 || column == 3)
            radio->setIsSelected(true);
        if (column == 3)
            radio->setEnabled(false);
        if (column == 4) {
            radio->setIsSelected(true);
            moving.push_back([radio] {
                auto grow = CLXAnimation::scale(0.0, 1.0, 0.3f, 0);
                radio->backgroundLayer()->addAnimation(*grow, "enter");
            });
        }
        radios.push_back(Page::holder(radio, {16, 16}));
    }
    page->addRow("CLXCircularSeletedBtn (moving: dot growing)", radios);

    // Pop-ups dressed as the sync task editor dresses them.
    auto popUp = [](const QString& title) {
        auto* pop = new CLXCustomPopBtn;
        pop->setHasMinWidth(true);
        pop->setMinWidth(140);
        pop->setBtnHeight(24);
        pop->setTitleSpaceWidth(8);
        pop->setArrowSpace(10);
        pop->setFontSize(12);
        pop->setHasBorder(true);
        pop->setArrowImage(Bundle::imageNamed("search_arrow"));
        pop->setTitleColor(SkinPalette("text_normalColor"));
        pop->addItem("Once");
        pop->addItem("Every day");
        pop->addItem("Every week, on the same weekday");
        pop->setTitle(title);
        return pop;
    };
    std::vector<QWidget*> pops;
    pops.push_back(Page::holder(popUp("Once"), {140, 24}));
    CLXCustomPopBtn* wide = popUp("Every week, on the same weekday");
    pops.push_back(Page::holder(wide, wide->size()));
    CLXCustomPopBtn* alert = popUp("Every day");
    alert->setIsAlertView(true);
    alert->setHasBorder(false);
    pops.push_back(Page::holder(alert, alert->size()));
    CLXCustomPopBtn* locked = popUp("Once");
    locked->setIsOnewaySync(true);
    locked->setTitleColor(SkinPalette("text_disableColor"));
    locked->setTitle("Once");
    pops.push_back(Page::holder(locked, {140, 24}));
    page->addRow("CLXCustomPopBtn (short, long, dialog style, locked)", pops);

    // The back button: normal, hover (arrow slid), pressed.
    std::vector<QWidget*> backs;
    for (int column = 0; column < 3; ++column) {
        auto* back = new CLXBackAnimationButton;
        back->setGeometry(0, 0, 90, 24);
        back->setButtonWithTitle("Back", SkinPalette("text_explainColor"), SkinPalette("text_click_enterColor"),
                                 SkinPalette("text_click_downColor"));
        back->setMouseExitedImg(Bundle::imageNamed("sign_back1"), Bundle::imageNamed("sign_back2"),
                                Bundle::imageNamed("sign_back3"));
        if (column >= 1)
            page->whenShown([back] { instantly([back] { enter(back); }); });
        if (column == 2)
            page->whenShown([back] { press(back); });
        backs.push_back(Page::holder(back, {90, 24}));
    }
    page->addRow("CLXBackAnimationButton", backs);

    // The eye button inside a password field: hidden, then shown after a click.
    std::vector<QWidget*> eyes;
    for (int column = 0; column < 2; ++column) {
        auto* field = new QLineEdit;
        field->setEchoMode(column == 0 ? QLineEdit::Password : QLineEdit::Normal);
        field->setText("secret");
        field->setTextMargins(0, 0, 24, 0);
        auto* eye = new CLXCustomBtn(field);
        eye->setGeometry(150, 4, 20, 20);
        eye->setImage(Bundle::imageNamed("mod_icon_psd_eye"));
        if (column == 1)
            page->whenShown([eye] { press(eye); });
        eyes.push_back(Page::holder(field, {176, 28}));
    }
    page->addRow("CLXCustomBtn (eye in a password field)", eyes);

    // The flat slider on a dark bar.
    std::vector<QWidget*> sliders;
    for (int value : {0, 40, 100}) {
        auto* slider = new CLXCustomSliderCell(Qt::Horizontal);
        slider->setRange(0, 100);
        slider->setValue(value);
        sliders.push_back(plate(slider, {150, 24}, QColor(52, 56, 64)));
    }
    auto* upright = new CLXCustomSliderCell(Qt::Vertical);
    upright->setRange(0, 100);
    upright->setValue(70);
    sliders.push_back(plate(upright, {24, 70}, QColor(52, 56, 64)));
    page->addRow("CLXCustomSliderCell (0, 40, 100, vertical)", sliders);
    page->whenShown([moving] { frozenAt(0.15, moving); });
    return page;
}
Register choiceSheet({"choice-controls", "Choice controls", choiceControls});

} // namespace
