// Sheets of the drawn text and link buttons, the text cells and fields, and the
// clickable link text, each in the states it has.
#include "Gallery.h"

#include "core/SkinPalette.h"
#include "platform/Bundle.h"
#include "ui/controls/CLXArrowButton.h"
#include "ui/controls/CLXCanClickText.h"
#include "ui/controls/CLXCenterTextFieldCell.h"
#include "ui/controls/CLXCustomTextFiled.h"
#include "ui/controls/CLXImageTextFieldCell.h"
#include "ui/controls/CLXLinkButton.h"
#include "ui/controls/CLXMyDrawCommonly.h"
#include "ui/controls/CLXSelectedButton.h"
#include "ui/controls/CLXTextLinkButton.h"
#include "ui/controls/DesignFonts.h"

#include <QCoreApplication>
#include <QPainter>

#include <memory>

namespace {

using namespace gallery;

// Column headers of the buttons sheet; every row's cells follow this order.
const QStringList kStates = {"normal", "hover", "pressed", "released", "disabled", "selected"};

// Puts a control into a named state once the page shows.
void pose(Page* page, QWidget* control, const QString& state)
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

// Gives the control a white background, so controls with transparent fill and border are seen on
// white instead of the page colour.
QWidget* whiteHolder(QWidget* control, QSize size)
{
    QWidget* box = Page::holder(control, size);
    box->setAutoFillBackground(true);
    QPalette p = box->palette();
    p.setColor(QPalette::Window, Qt::white);
    box->setPalette(p);
    return box;
}

// A link-looking CLXMyDrawCommonly, as the sign-in window configures its links.
void linkLook(CLXMyDrawCommonly* b, const QString& title)
{
    b->setTitleName(title, 0, 0, DesignFonts::font("Helvetica Neue", 13));
    const QColor normal = SkinPalette("text_click_normalColor");
    // The first two text slots get the same normal colour, and the last two get the down and enter
    // colours. Line and fill are transparent in all four slots, so only the text colour changes
    // between states.
    b->WithMouseExitedtextColor(normal, normal, SkinPalette("text_click_downColor"),
                                SkinPalette("text_click_enterColor"));
    b->WithMouseExitedLineColor(Qt::transparent, Qt::transparent, Qt::transparent, Qt::transparent);
    b->WithMouseExitedfillColor(Qt::transparent, Qt::transparent, Qt::transparent, Qt::transparent);
}

// A bordered, rounded CLXMyDrawCommonly.
void buttonLook(CLXMyDrawCommonly* b, const QString& title)
{
    b->setTitleName(title, 6, 1, DesignFonts::font("Helvetica Neue", 13));
    const QColor text = SkinPalette("text_normalColor");
    const QColor white = SkinPalette("btnTitle_hightLight_Color");
    // Text goes from the normal colour in the first two slots to the highlight colour in the last
    // two. The border and fill use cancel-button colours in the first two slots and ok-button down
    // and enter colours in the last two.
    b->WithMouseExitedtextColor(text, text, white, white);
    b->WithMouseExitedLineColor(SkinPalette("cancelBtn_normal_borderColor"), SkinPalette("cancelBtn_normal_borderColor"),
                                SkinPalette("okBtn_down_leftColor"), SkinPalette("okBtn_enter_leftColor"));
    b->WithMouseExitedfillColor(SkinPalette("cancelBtn_normal_FillColor"), SkinPalette("cancelBtn_normal_FillColor"),
                                SkinPalette("okBtn_down_leftColor"), SkinPalette("okBtn_enter_leftColor"));
}

QWidget* drawnButtons()
{
    auto* page = new Page("Drawn text and link buttons", kStates);

    // row calls make once per state column. A state missing from states gives a null cell, so the
    // columns stay aligned with kStates. Disabled controls are disabled before pose runs. The
    // selected column is never posed, because its factory sets that state itself.
    auto row = [&](const QString& name, QSize size, auto make, QStringList states = kStates) {
        std::vector<QWidget*> cells;
        // Iterates kStates, not states, so cell positions always follow the header order.
        for (const QString& state : kStates) {
            if (!states.contains(state)) {
                cells.push_back(nullptr);
                continue;
            }
            QWidget* control = make(state);
            if (state == "disabled")
                control->setEnabled(false);
            if (state != "selected")
                pose(page, control, state);
            cells.push_back(whiteHolder(control, size));
        }
        page->addRow(name, cells);
    };

    // These controls have no selected state, so that column is left empty.
    const QStringList noSelected = {"normal", "hover", "pressed", "released", "disabled"};
    row("CLXMyDrawCommonly as a link", {130, 24},
        [](const QString&) {
            auto* b = new CLXMyDrawCommonly;
            linkLook(b, "Resend code");
            return b;
        },
        noSelected);
    row("CLXMyDrawCommonly, rounded and outlined", {110, 30},
        [](const QString&) {
            auto* b = new CLXMyDrawCommonly;
            buttonLook(b, " Help \n");
            return b;
        },
        noSelected);
    row("CLXTextLinkButton", {130, 24},
        [](const QString&) {
            auto* b = new CLXTextLinkButton;
            b->setButtonWithTitle("My Drive", 13, SkinPalette("text_normalColor"), SkinPalette("text_click_enterColor"),
                                  SkinPalette("text_click_downColor"));
            return b;
        },
        noSelected);
    // The title is longer than the 130-wide cell; only the normal and hover columns are shown.
    row("CLXTextLinkButton, long title: cut to 112", {130, 24},
        [](const QString&) {
            auto* b = new CLXTextLinkButton;
            b->setButtonWithTitle("Documents of the year 2023 backup", 13, SkinPalette("text_normalColor"),
                                  SkinPalette("text_click_enterColor"), SkinPalette("text_click_downColor"));
            return b;
        },
        {"normal", "hover"});
    // Same long title in a 240-wide cell, with the link colour as the normal colour and an
    // underline.
    row("CLXTextLinkButton, long title underlined", {240, 24},
        [](const QString&) {
            auto* b = new CLXTextLinkButton;
            b->setButtonWithTitle("Documents of the year 2023 backup", 13, SkinPalette("text_click_normalColor"),
                                  SkinPalette("text_click_enterColor"), SkinPalette("text_click_downColor"));
            b->setHasUnderLine(true);
            return b;
        },
        {"normal", "hover"});
    // Only normal, hover and disabled are shown; the other columns stay empty.
    row("CLXLinkButton", {130, 24},
        [](const QString&) {
            auto* b = new CLXLinkButton;
            b->setText("Forgot password?");
            return b;
        },
        {"normal", "hover", "disabled"});
    // setIsSelect is true only in the selected column. The other three columns show the unselected
    // tab at rest, under hover and under press.
    row("CLXSelectedButton (tab)", {90, 20},
        [](const QString& state) {
            auto* b = new CLXSelectedButton;
            b->setEnterColor(SkinPalette("text_click_enterColor"), SkinPalette("text_click_downColor"),
                             SkinPalette("text_explainColor"), SkinPalette("text_click_normalColor"),
                             DesignFonts::font("Helvetica Neue Medium", 14), "Transfers");
            b->setIsSelect(state == "selected");
            return b;
        },
        {"normal", "hover", "pressed", "selected"});

    // Sort chevrons in a header strip, 14 by 38 each.
    auto header = [](bool ascending, bool highlight) {
        auto* strip = new QWidget;
        strip->setFixedSize(90, 38);
        strip->setAutoFillBackground(true);
        QPalette p = strip->palette();
        p.setColor(QPalette::Window, SkinPalette("mainView_bgColor_down"));
        strip->setPalette(p);
        // The arrow is a child of the strip at x 60, so the strip's background shows around it.
        auto* arrow = new CLXArrowButton(strip);
        arrow->setGeometry(60, 0, 14, 38);
        arrow->setIsAscending(ascending);
        arrow->setIsHightLight(highlight);
        return strip;
    };
    // The cells receive (ascending, highlight) as (false, false), (true, false) and (false, true),
    // in the order the row title lists them.
    page->addRow("CLXArrowButton: descending, ascending, not the sort column",
                 {header(false, false), header(true, false), header(false, true)});
    return page;
}
Register drawnButtonsSheet({"drawn-text-buttons", "Drawn text and link buttons", drawnButtons});

// A list row: its background, then the cell drawn in its frame.
class CellRow : public QWidget {
public:
    // CellRow owns its cell and is fixed at 260 by 30. Each paint fills the background and then
    // has the cell draw itself over the whole rect.
    CellRow(std::unique_ptr<CLXCenterTextFieldCell> cell, QColor background)
        : m_cell(std::move(cell)), m_background(background)
    {
        setFixedSize(260, 30);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), m_background);
        // The background is filled first, so the cell's text is drawn on top of it.
        m_cell->drawWithFrame(p, QRectF(rect()), this);
    }

private:
    std::unique_ptr<CLXCenterTextFieldCell> m_cell;
    QColor m_background;
};

QWidget* cellsAndFields()
{
    auto* page = new Page("Text cells and fields", {"row"});
    // The string is set before configure runs, so configure only changes how that same text is
    // drawn.
    auto textCell = [](const QString& text, auto configure) {
        auto cell = std::make_unique<CLXCenterTextFieldCell>();
        cell->setStringValue(text);
        configure(*cell);
        return cell;
    };
    const QColor white = SkinPalette("mainView_bgColor");
    page->addRow("CLXCenterTextFieldCell", {new CellRow(textCell("Annual report.pdf", [](auto&) {}), white)});
    // Highlighted rows sit on the selection colour, as a selected list row would.
    page->addRow("highlighted, light style", {new CellRow(textCell("Annual report.pdf", [](auto& c) {
                                                              c.setHighlighted(true);
                                                          }),
                                                          SkinPalette("tableView_select_color"))});
    // The dark style is drawn over the link colour, as in a focused list.
    page->addRow("highlighted, dark style (focused list)",
                 {new CellRow(textCell("Annual report.pdf",
                                       [](auto& c) {
                                           c.setHighlighted(true);
                                           c.setBackgroundStyle(CellBackgroundStyle::Dark);
                                       }),
                              SkinPalette("text_click_normalColor"))});
    page->addRow("not existing", {new CellRow(textCell("Removed item.txt", [](auto& c) { c.setIsExist(false); }), white)});
    page->addRow("right value, 13 points",
                 {new CellRow(textCell("12.4 MB",
                                       [](auto& c) {
                                           c.setIsRighVale(true);
                                           c.setFontSize(13);
                                       }),
                              white)});
    // The string is set, but the loading flag makes the cell hide it.
    page->addRow("loading (text hidden)", {new CellRow(textCell("Loading", [](auto& c) { c.setIsLoading(true); }), white)});
    page->addRow("long name cut at the tail",
                 {new CellRow(textCell("A very long file name that does not fit in its column.docx", [](auto&) {}),
                              white)});
    // The image cell is handed to CellRow, which takes a CLXCenterTextFieldCell pointer, so
    // CLXImageTextFieldCell must derive from it.
    auto image = std::make_unique<CLXImageTextFieldCell>();
    image->setImage(Bundle::imageNamed("def_folder_mac"));
    image->setStringValue("Holiday photos");
    page->addRow("CLXImageTextFieldCell", {new CellRow(std::move(image), white)});

    // Every field is 260 by 28 in a 14-point font; configure runs last, after the text and font
    // are set.
    auto field = [](const QString& text, auto configure) {
        auto* f = new CLXCustomTextFiled;
        f->setFixedSize(260, 28);
        f->setText(text);
        f->setFont(DesignFonts::font("Helvetica Neue", 14));
        configure(f);
        return f;
    };
    page->addRow("CLXCustomTextFiled", {field("name@example.com", [](auto*) {})});
    page->addRow("placeholder", {field("", [](auto* f) { f->setPlaceholderText("E-mail address"); })});
    // The partial address shows a field in the middle of being edited. Only its cursor colour is
    // changed, through the field's cell.
    auto* editing = field("name@exam", [](CLXCustomTextFiled* f) {
        f->cell().setCursorColor(SkinPalette("text_click_normalColor"));
    });
    // Focus and the caret move at the end happen once the page is shown. processEvents then
    // handles the focus change at once, instead of waiting for the next event loop pass.
    page->whenShown([editing] {
        editing->setFocus();
        editing->end(false);
        QCoreApplication::processEvents();
    });
    page->addRow("editing, caret in the cell's colour", {editing});
    // setSecureTextEntry(true) is set after the text, so the stored text stays as given and only
    // the display changes.
    page->addRow("secure", {field("correct horse battery", [](auto* f) { f->setSecureTextEntry(true); })});
    page->addRow("disabled", {field("name@example.com", [](auto* f) { f->setEnabled(false); })});
    return page;
}
Register cellsSheet({"text-cells-fields", "Text cells and fields", cellsAndFields});

QWidget* linkText()
{
    auto* page = new Page("Clickable link text", {"view (300 wide)"});
    // height is both the view's fixed height and its holder's height. configure may be empty. An
    // empty state sends no events.
    struct Variant {
        QString name;
        QString text, link1, link2;
        int height;
        std::function<void(CLXCanClickText*)> configure;
        QString state; // "", "hover", "pressed"
    };
    // link2 is empty in every variant that has only one link. The wrapped variant gets 72 of
    // height and the markup variant 48, so their text has room for more than one line.
    const std::vector<Variant> variants = {
        {"two links", "Already have an account? Sign in or Sign up", "Sign in", "Sign up", 24, {}, ""},
        {"pointer inside (hover colour)", "Already have an account? Sign in or Sign up", "Sign in", "Sign up", 24, {},
         "hover"},
        {"pressed", "Already have an account? Sign in or Sign up", "Sign in", "Sign up", 24, {}, "pressed"},
        {"underlined, centred", "No files here yet. Upload some", "Upload some", "", 24,
         [](CLXCanClickText* v) {
             v->setHasUnderLine(true);
             v->setAlignment(Qt::AlignHCenter);
         },
         ""},
        {"link twice: only the first is one", "Help is here. Ask Help again.", "Help", "", 24, {}, ""},
        {"wrapped, 5 points between lines",
         "The connection to the server was lost while the folder was loading. Check your network, then Try again.",
         "Try again", "", 72, {}, ""},
        {"one line, cut at the tail",
         "The connection to the server was lost while the folder was loading. Try again.", "connection", "", 24,
         [](CLXCanClickText* v) { v->setIsSingleLine(true); }, ""},
        {"background colour", "Link expired. Create a new link", "Create a new link", "", 24,
         [](CLXCanClickText* v) { v->setBgColor(SkinPalette("tableView_enter_color")); }, ""},
        {"text from outside stays text", "Server: <b>quota</b> <a href=\"x\">full</a>. Upgrade", "Upgrade", "", 48, {},
         ""},
    };
    for (const Variant& v : variants) {
        auto* view = new CLXCanClickText;
        view->setFixedSize(300, v.height);
        // configure runs before setNormalString, so underline, alignment, single-line mode and
        // background are already set when the text and links are applied.
        if (v.configure)
            v.configure(view);
        view->setNormalString(v.text, v.link1, v.link2, QString(), SkinPalette("text_explainColor"),
                              SkinPalette("text_click_normalColor"), SkinPalette("text_click_enterColor"),
                              SkinPalette("text_click_downColor"), DesignFonts::font("Helvetica Neue", 13));
        // hover only enters the view. pressed also sends a press to the view's viewport instead of
        // the view itself.
        if (!v.state.isEmpty()) {
            const QString state = v.state;
            page->whenShown([view, state] {
                enter(view);
                if (state == "pressed")
                    press(view->viewport());
            });
        }
        // Each variant's holder is 300 wide and as high as the variant, on white.
        page->addRow(v.name, {whiteHolder(view, {300, v.height})});
    }
    return page;
}
Register linkTextSheet({"link-text", "Clickable link text", linkText});

} // namespace
