/*
 * Builds and styles the widgets that the list panes share. makeFrame and makeNoData create child
 * widgets of the pane, or of the no-data box, and return them as raw pointers in plain structs, so
 * Qt parenting ties their lifetime to those parents. makeTable hands a parentless table to the
 * given scroll view. configButtons, setLabelColour and applyNoDataSubText restyle widgets that
 * already exist, using skin palette keys and localized text. layoutTabs and slideUnderline place
 * the tabs and the line under the chosen tab. The functions keep no state between calls; each one
 * works only on the widgets it is passed.
 */
#include "ui/transfers/ListPaneParts.h"

#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXBorderRectAndColorView.h"
#include "ui/controls/CLXCanClickText.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXScrollView.h"
#include "ui/controls/CLXWhiteView.h"
#include "ui/controls/CLXSelectedButton.h"
#include "ui/controls/DesignFonts.h"

#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>

#include <algorithm>
#include <cmath>

namespace ListPaneParts {

Frame makeFrame(QWidget* pane)
{
    Frame frame;
    frame.bgView = new CLXBorderRectAndColorView(pane);
    frame.bgView->setBackground(SkinPalette(QStringLiteral("mainView_bgColor")));
    frame.bgView->setRightShadow(true);
    frame.bgView->setLuCorner(false, false, false, true, 5);
    // The reference to a pointer makes each new button land in the array; Frame has no member
    // initialisers, so every field stays unset until it is assigned here.
    for (auto*& tab : frame.tabs)
        tab = new CLXSelectedButton(pane);
    frame.lineView = new CLXWhiteView(pane);
    frame.moveLineView = new CLXWhiteView(pane);
    frame.contentBox = new QWidget(pane);
    frame.contentBox->setObjectName(QStringLiteral("contentBox"));
    frame.contentBox->setAutoFillBackground(true);
    // The palette is copied, changed and set back; with autoFillBackground on, Qt fills the box
    // with the Window colour before its children paint.
    QPalette palette = frame.contentBox->palette();
    palette.setColor(QPalette::Window, SkinPalette(QStringLiteral("mainView_bgColor")));
    frame.contentBox->setPalette(palette);
    return frame;
}

NoData makeNoData(QWidget* pane, CLXCanClickTextDelegate* delegate)
{
    NoData parts;
    parts.nodataBox = new QWidget(pane);
    parts.nodataBox->setObjectName(QStringLiteral("nodataBox"));
    parts.noDataView = new CLXWhiteView(parts.nodataBox);
    parts.noDataView->setObjectName(QStringLiteral("noDataView"));
    parts.noDataView->setBackgroundColor(SkinPalette(QStringLiteral("mainView_bgColor")));
    parts.noDataView->setCornerRadius(5);
    parts.noDataView->setIsNOCanDraw(true);  // a press on it does not move the window
    parts.image = new QLabel(parts.noDataView);
    parts.image->setAlignment(Qt::AlignCenter);
    parts.title = new QLabel(parts.noDataView);
    parts.title->setTextFormat(Qt::PlainText);
    parts.title->setAlignment(Qt::AlignCenter);
    parts.title->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 14));
    parts.subText = new CLXCanClickText(parts.noDataView);
    parts.subText->setDelegate(delegate);
    return parts;
}

CLXCustomTableView* makeTable(CLXScrollView* scroll, QAbstractItemModel* model, int rowHeight, QObject* source)
{
    // This tells Qt that the scroll view paints every pixel itself, so Qt skips erasing its
    // background first.
    scroll->setAttribute(Qt::WA_OpaquePaintEvent);
    // The table is created without a parent and only gets its place through setDocumentView on the
    // next line.
    auto* table = new CLXCustomTableView;
    scroll->setDocumentView(table);
    scroll->setListener(table);
    table->setModel(model);
    table->setRowHeight(rowHeight);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setViewSource(source);
    scroll->hide();
    return table;
}

void configButtons(QObject* target, std::initializer_list<ButtonSpec> buttons)
{
    for (const auto& b : buttons) {
        // The arguments run enter, down, normal and click-normal colours. Then comes the font at
        // the spec's size, and the title localized from the Latin-1 key.
        b.button->setEnterColor(SkinPalette(QStringLiteral("text_click_enterColor")),
                                SkinPalette(QStringLiteral("text_click_downColor")),
                                SkinPalette(QStringLiteral("text_normalColor")),
                                SkinPalette(QStringLiteral("text_click_normalColor")),
                                DesignFonts::font(QStringLiteral("Helvetica Neue"), b.size),
                                LocalizedText(QString::fromLatin1(b.titleKey)));
        b.button->setTag(b.tag);
        b.button->setTarget(target);
        b.button->setAction(b.action);
    }
}

void setLabelColour(QLabel* label, const QString& key)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, SkinPalette(key));
    label->setPalette(palette);
}

void applyNoDataSubText(CLXCanClickText* text)
{
    const QString create = LocalizedText(QStringLiteral("NoData_SyncCreate"));
    QString sub = LocalizedText(QStringLiteral("NoData_SyncTips"));
    // Every "%@" becomes the link word, so the sentence contains the link text verbatim; the same
    // word is then passed as the clickable part. For example, "No tasks. %@ one" with "Create"
    // gives "No tasks. Create one".
    sub.replace(QStringLiteral("%@"), create);
    text->setAlignment(Qt::AlignCenter);
    text->setNormalString(sub, create, QString(), QString(), SkinPalette(QStringLiteral("text_explainColor")),
                          SkinPalette(QStringLiteral("text_click_normalColor")),
                          SkinPalette(QStringLiteral("text_click_enterColor")),
                          SkinPalette(QStringLiteral("text_click_downColor")),
                          DesignFonts::font(QStringLiteral("Helvetica Neue"), 12));
}

void layoutTabs(std::initializer_list<CLXSelectedButton*> tabs, int x, int y, int height, int minWidth)
{
    for (CLXSelectedButton* tab : tabs) {
        const qreal title = DesignFonts::textSize(tab->buttonTitle(), tab->titleFont()).width();
        // Each tab gets its rounded-up title width plus 20 padding, but never less than minWidth.
        // For example, a 47.3 title with minWidth 80 gives max(80, 48+20) = 80, while a 73.2 title
        // gives 94.
        const int width = std::max(minWidth, int(std::ceil(title)) + 20);
        tab->setGeometry(x, y, width, height);
        // Each tab starts where the previous one ends, so the tabs touch with no gap.
        x += width;
    }
}

void slideUnderline(QWidget* owner, QWidget* line, QPoint to, int width)
{
    // Only the position animates; the new width takes effect immediately.
    line->resize(width, line->height());
    // A hidden owner, or a duration scale of 0, gives 0 ms, so the line simply jumps to the
    // target.
    const int ms = owner->isVisible() ? int(250 * CLXAnimation::durationScale()) : 0;
    if (ms <= 0) {
        line->move(to);
        return;
    }
    // The animation is parented to the line, so it cannot outlive the line; DeleteWhenStopped
    // frees it when it ends.
    auto* slide = new QPropertyAnimation(line, "pos", line);
    slide->setDuration(ms);
    slide->setEndValue(to);
    QPointer<QWidget> kept(line);
    // When the slide finishes, the line is set exactly to `to`, and the QPointer skips this if the
    // line is already gone.
    QObject::connect(slide, &QPropertyAnimation::finished, line, [kept, to] {
        if (kept)
            kept->move(to);
    });
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace ListPaneParts
