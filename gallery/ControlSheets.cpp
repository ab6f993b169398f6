// Sheets of the shared controls: image buttons, gradient buttons, the busy button
// and the file toolbar, each in every state it has.
#include "Gallery.h"

#include <algorithm>

#include "core/SkinPalette.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXDrawImageBtn.h"
#include "ui/controls/CLXGridientButton.h"
#include "ui/controls/CLXImageAndColorButton.h"
#include "ui/controls/CLXLoginButton.h"
#include "ui/controls/CLXToolBarButton.h"
#include "ui/controls/CLXToolBarView.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/HoverButton.h"

namespace {

using namespace gallery;

QImage image(const QString& name)
{
    return Bundle::imageNamed(name);
}

// The white glyph of a pressed toolbar image, without its plate.
QImage whiteGlyph(const QString& name)
{
    QImage glyph = image(name).copy(10, 4, 16, 16).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < glyph.height(); ++y)
        for (int x = 0; x < glyph.width(); ++x) {
            const QColor c = glyph.pixelColor(x, y);
            // Whiteness over the blue plate becomes the glyph's coverage.
            const int alpha = std::clamp((c.red() - 44) * 255 / (255 - 44), 0, 255);
            glyph.setPixelColor(x, y, QColor(255, 255, 255, alpha));
        }
    return glyph;
}

// Puts a control into a named state once the page shows.
void putInState(Page* page, QWidget* control, const QString& state)
{
    page->whenShown([control, state] {
        if (state == "hover" || state == "pressed" || state == "released")
            enter(control);
        if (state == "pressed" || state == "released")
            press(control);
        if (state == "released")
            release(control);
    });
}

const QStringList kImageStates = {"normal", "hover", "pressed", "released", "disabled", "selected"};

// One row per image button family, one column per state.
QWidget* imageButtons()
{
    auto* page = new Page("Image buttons", kImageStates);

    std::vector<QWidget*> hover;
    for (const QString& state : kImageStates) {
        auto* b = new HoverButton;
        b->setMouseEnteredImage(image("menu_close2"), image("menu_close"), image("menu_close3"));
        if (state == "disabled")
            b->setEnabled(false);
        if (state == "selected")
            b->setIsSelected(true);
        putInState(page, b, state);
        hover.push_back(Page::holder(b, {32, 32}));
    }
    page->addRow("HoverButton (menu_close)", hover);

    std::vector<QWidget*> toolbar;
    for (const QString& state : kImageStates) {
        if (state == "selected") {
            toolbar.push_back(nullptr);
            continue;
        }
        auto* b = new CLXToolBarButton;
        const QString base = "toolbar_share";
        b->setMouseExitedImg(image(base), image(base + "2"), image(base + "3"), image(base + "4"));
        if (state == "disabled")
            b->setEnabled(false);
        // A released button that sent its action draws normal again; keep it held
        // inside to show the released look.
        if (state == "released") {
            page->whenShown([b] {
                enter(b);
                press(b);
                b->setEnabled(false); // released without sending: the hover image stays
                release(b);
                b->setEnabled(true);
            });
        } else {
            putInState(page, b, state);
        }
        toolbar.push_back(Page::holder(b, {36, 24}));
    }
    page->addRow("CLXToolBarButton (toolbar_share)", toolbar);

    std::vector<QWidget*> draw;
    for (const QString& state : kImageStates) {
        if (state == "selected") {
            auto* b = new CLXDrawImageBtn;
            b->mouseDownImage(image("toolbar_download3"), image("toolbar_download2"), image("toolbar_download"),
                              image("toolbar_download2"));
            b->setLongTimeImage(image("toolbar_download4"));
            b->setLongTimeDown(true);
            draw.push_back(Page::holder(b, {40, 28}));
            continue;
        }
        auto* b = new CLXDrawImageBtn;
        b->mouseDownImage(image("toolbar_download3"), image("toolbar_download2"), image("toolbar_download"),
                          image("toolbar_download2"));
        if (state == "disabled")
            b->setEnabled(false);
        putInState(page, b, state);
        draw.push_back(Page::holder(b, {40, 28}));
    }
    page->addRow("CLXDrawImageBtn (selected: long press)", draw);

    std::vector<QWidget*> titled;
    for (const QString& state : kImageStates) {
        if (state == "released" || state == "selected") {
            titled.push_back(nullptr);
            continue;
        }
        auto* b = new CLXDrawImageBtn;
        const QImage plate = [] {
            QImage img(110, 44, QImage::Format_ARGB32);
            img.fill(QColor(44, 62, 80));
            return img;
        }();
        b->mouseDownImage(plate, plate, plate, plate);
        b->setText(state == "hover" ? "Next" : "Guide");
        b->setIsDFUGuide(state != "pressed");
        b->setIsEnble(state == "pressed");
        if (state == "disabled")
            b->setEnabled(false);
        putInState(page, b, state);
        titled.push_back(Page::holder(b, {110, 44}));
    }
    page->addRow("CLXDrawImageBtn titles (white / teal)", titled);

    std::vector<QWidget*> colour;
    for (const QString& state : kImageStates) {
        if (state == "selected") {
            colour.push_back(nullptr);
            continue;
        }
        auto* b = new CLXImageAndColorButton;
        b->mouseDownImage(image("toolbar_sync3"), image("toolbar_sync2"), image("toolbar_sync"),
                          image("toolbar_sync2"));
        b->setLineNormalColor(SkinPalette("okBtn_normal_leftColor"), SkinPalette("okBtn_enter_leftColor"),
                              SkinPalette("okBtn_down_leftColor"));
        if (state == "disabled")
            b->setEnabled(false);
        putInState(page, b, state);
        colour.push_back(Page::holder(b, {44, 28}));
    }
    page->addRow("CLXImageAndColorButton (bar while pressed)", colour);
    return page;
}
Register imageSheet({"image-buttons", "Image buttons", imageButtons});

const QStringList kGradientStates = {"normal", "hover", "pressed", "released", "disabled"};

void primaryLook(CLXGradientLook* b, const QString& title, float size)
{
    b->setIsLeftRightGridient(true, SkinPalette("okBtn_normal_leftColor"), SkinPalette("okBtn_normal_rightColor"),
                              SkinPalette("okBtn_enter_leftColor"), SkinPalette("okBtn_enter_rightColor"),
                              SkinPalette("okBtn_down_leftColor"), SkinPalette("okBtn_down_rightColor"),
                              SkinPalette("okBtn_forbiden_leftColor"), SkinPalette("okBtn_forbiden_rightColor"));
    const QColor t = SkinPalette("btnTitle_hightLight_Color");
    b->setButtonTitle(title, t, t, t, t, size, false);
}

void secondaryLook(CLXGradientLook* b, const QString& title, float size)
{
    b->setIsLeftRightGridient(true, SkinPalette("cancelBtn_normal_FillColor"),
                              SkinPalette("cancelBtn_normal_FillColor"), SkinPalette("cancelBtn_enter_leftColor"),
                              SkinPalette("cancelBtn_enter_rightColor"), SkinPalette("cancelBtn_down_leftColor"),
                              SkinPalette("cancelBtn_down_rightColor"), SkinPalette("cancelBtn_forbiden_FillColor"),
                              SkinPalette("cancelBtn_forbiden_FillColor"));
    b->setButtonBorder(true, SkinPalette("cancelBtn_normal_borderColor"), Qt::transparent, Qt::transparent,
                       SkinPalette("cancelBtn_forbiden_borderColor"), 1);
    const QColor hi = SkinPalette("btnTitle_hightLight_Color");
    b->setButtonTitle(title, SkinPalette("text_normalColor"), hi, hi, hi, size, false);
}

QWidget* gradientButtons()
{
    auto* page = new Page("Gradient buttons", kGradientStates);
    struct Variant {
        QString name;
        QSize size;
        std::function<void(CLXGridientButton*)> configure;
    };
    const std::vector<Variant> variants = {
        {"Primary (OK)", {96, 30}, [](CLXGridientButton* b) { primaryLook(b, "OK", 12); }},
        {"Secondary (Cancel)", {96, 30}, [](CLXGridientButton* b) { secondaryLook(b, "Cancel", 12); }},
        {"Add button",
         {120, 32},
         [](CLXGridientButton* b) {
             primaryLook(b, "New", 14);
             b->setSpaceWithText(4);
             b->setIsAddButton(true);
             b->setFont(DesignFonts::font("Helvetica Neue", 14));
         }},
        {"Add button, menu open",
         {120, 32},
         [](CLXGridientButton* b) {
             primaryLook(b, "New", 14);
             b->setIsAddButton(true);
             b->setIsOpenMenu(true);
             b->setFont(DesignFonts::font("Helvetica Neue", 14));
         }},
        {"Left image, medium title",
         {140, 32},
         [](CLXGridientButton* b) {
             primaryLook(b, "Upload", 13);
             b->setIsMediumSize(true);
             b->setHasLeftImage(true);
             b->setLeftImage(whiteGlyph("toolbar_upload3"));
             b->setSpaceWithText(6);
         }},
        {"Vertical, right-aligned, plain fill",
         {140, 32},
         [](CLXGridientButton* b) {
             secondaryLook(b, "Right", 13);
             b->setIsRightAlignment(true);
             b->setIsLeftRightGridient(false);
         }},
        {"Title too wide", {90, 30}, [](CLXGridientButton* b) { primaryLook(b, "A title far too wide to fit", 12); }},
    };
    for (const Variant& v : variants) {
        std::vector<QWidget*> cells;
        for (const QString& state : kGradientStates) {
            auto* b = new CLXGridientButton;
            b->setGeometry(QRect(QPoint(), v.size));
            v.configure(b);
            if (state == "disabled")
                b->setEnabled(false);
            putInState(page, b, state);
            cells.push_back(Page::holder(b, v.size));
        }
        page->addRow(v.name, cells);
    }
    return page;
}
Register gradientSheet({"gradient-buttons", "Gradient buttons", gradientButtons});

QWidget* busyButtons()
{
    const QStringList states = {"normal", "hover", "pressed", "disabled", "busy"};
    auto* page = new Page("Busy push button", states);
    struct Variant {
        QString name;
        QSize size;
        QString title;
        bool sendLog;
        bool square;
    };
    const std::vector<Variant> variants = {
        {"Sign In, 200 wide", {200, 40}, "Sign In", false, false},
        {"Verify, 120 wide", {120, 32}, "Verify", false, false},
        {"Send (send-log dots)", {120, 24}, "Send", true, false},
        {"OK, square corners", {140, 32}, "OK", false, true},
    };
    for (const Variant& v : variants) {
        std::vector<QWidget*> cells;
        for (const QString& state : states) {
            auto* b = new CLXLoginButton;
            b->setGeometry(QRect(QPoint(), v.size));
            primaryLook(b, v.title, 13);
            b->setIsMeduimSize(true);
            b->setHasNoCorner(v.square);
            if (state == "disabled")
                b->setEnabled(false);
            if (state == "busy") {
                page->whenShown([b, v] {
                    // Freeze the pulse part-way, so the three dots show different sizes.
                    const double start = CLXAnimation::mediaTime();
                    CLXAnimation::setMediaClock([start] { return start; });
                    if (v.sendLog)
                        b->sendlogViewloadAnimation();
                    else
                        b->loadAnimation();
                    b->setIsLogining(true);
                    CLXAnimation::setMediaClock([start] { return start + 0.5; });
                    b->update();
                });
            } else {
                putInState(page, b, state);
            }
            cells.push_back(Page::holder(b, v.size));
        }
        page->addRow(v.name, cells);
    }
    return page;
}
Register busySheet({"busy-button", "Busy push button", busyButtons});

// Answers the toolbar's actions (nothing to do in a picture).
class Sink : public QObject {
public:
    using QObject::QObject;
};

QWidget* fileToolbar()
{
    UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
    auto* page = new Page("File toolbar", {"toolbar (300 x 40)"});
    auto* sink = new Sink(page);
    struct Variant {
        QString name;
        QList<int> numbers;
        bool grid;
        QString state; // "", "disabled", "hover-first", "pressed-last"
    };
    const std::vector<Variant> variants = {
        {"Folder (6, 0, 14, 15, 8, 11), list", {6, 0, 14, 15, 8, 11}, false, ""},
        {"Same, grid view", {6, 0, 14, 15, 8, 11}, true, ""},
        {"Selection (1, 2, 3, 4, 5, 7, 9), first hovered", {1, 2, 3, 4, 5, 7, 9}, false, "hover-first"},
        {"Same, last pressed", {1, 2, 3, 4, 5, 7, 9}, false, "pressed-last"},
        {"Loading: everyday buttons disabled", {6, 0, 14, 15, 8, 16, 11}, false, "disabled"},
        {"Shares (16, 18, 21, 22), unknown 10/12/13 skipped", {16, 10, 18, 12, 21, 13, 22}, false, ""},
        {"Empty list", {}, false, ""},
    };
    for (const Variant& v : variants) {
        auto* bar = new CLXToolBarView;
        bar->setGeometry(0, 0, 300, 40);
        bar->setAutoFillBackground(true);
        QPalette p = bar->palette();
        p.setColor(QPalette::Window, Qt::white);
        bar->setPalette(p);
        bar->loadButtons(v.numbers, sink, v.grid);
        if (v.state == "disabled")
            bar->toolBarButtonIsEnabled(false);
        page->whenShown([bar, v] {
            const auto row = bar->rowButtons();
            if (row.isEmpty())
                return;
            if (v.state == "hover-first")
                enter(row.first());
            if (v.state == "pressed-last") {
                enter(row.last());
                press(row.last());
            }
        });
        page->addRow(v.name, {Page::holder(bar, {300, 40})});
    }
    return page;
}
Register toolbarSheet({"file-toolbar", "File toolbar", fileToolbar});

} // namespace
