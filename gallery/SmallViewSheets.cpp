// Sheet of the small views: picture views, the overlay that keeps input from the
// views beneath, and the popover that names the characters a name may not hold.
#include "Gallery.h"

#include "core/SkinPalette.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "ui/controls/CLXImageView.h"
#include "ui/controls/CLXScreenClickView.h"
#include "ui/controls/CLXSpecialSymbolPopoverController.h"
#include "ui/controls/PopoverRootView.h"
#include "ui/shell/MyPopoverBackgroundView.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using namespace gallery;

// The root view without its own shape: the sheet draws the popover's frame itself.
class PlainRoot : public PopoverRootView {
public:
    using PopoverRootView::PopoverRootView;

protected:
    QString systemMinorVersion() const override { return QStringLiteral("9"); }
};

QWidget* smallViews()
{
    UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
    auto* page = new Page("Small views", {"", ""});
    // Cells: a plain one, then the one that shows the view's effect.

    auto* image = new CLXImageView;
    image->setImage(Bundle::imageNamed("other_loadingcha")); // 64 x 44 in 40 x 40
    auto* tagged = new CLXTagImageView;
    tagged->setImage(Bundle::imageNamed("search_arrow"));
    tagged->setViewTag(2);
    page->addRow("CLXImageView (scaled down to fit) / CLXTagImageView (an arrow)",
                 {Page::holder(image, {40, 40}), Page::holder(tagged, {30, 30})});

    // A list beneath, covered by the overlay: dimmed, nothing under it can be used.
    auto makeList = [] {
        auto* list = new QWidget;
        list->setFixedSize(220, 90);
        auto* layout = new QVBoxLayout(list);
        for (const char* name : {"Holiday photos", "Reports 2024.xlsx", "Notes.txt"})
            layout->addWidget(new QPushButton(name));
        return list;
    };
    QWidget* covered = makeList();
    auto* overlay = new CLXScreenClickView(covered);
    overlay->setGeometry(0, 0, 220, 90);
    overlay->setBackGroundColor(QColor(255, 255, 255, 170));
    QImage badge(220, 90, QImage::Format_ARGB32);
    badge.fill(Qt::transparent);
    const QImage icon = Bundle::imageNamed("other_loadingcha");
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            badge.setPixelColor(78 + x, 23 + y, icon.pixelColor(x, y));
    overlay->setBackgroundImage(badge);
    page->addRow("CLXScreenClickView over a list (colour, then image)", {makeList(), covered});

    // The popover: its frame with the page-coloured shape beneath the root view,
    // and the message in it.
    auto* frame = new QWidget;
    frame->setFixedSize(280, 80);
    frame->setAutoFillBackground(true);
    QPalette p = frame->palette();
    p.setColor(QPalette::Window, QColor(226, 230, 236));
    frame->setPalette(p);
    // As in a popover window: the shape beneath everything, the root view over it.
    new MyPopoverBackgroundView(QRect(0, 0, 280, 80), frame);
    auto* root = new PlainRoot(frame);
    root->setGeometry(6, 6, 268, 57);
    auto* content = new CLXSpecialSymbolPopoverController(root);
    content->setGeometry(0, 0, 268, 57);
    page->addRow("Name-characters popover (PopoverRootView, popover shape beneath)", {frame});
    return page;
}
Register smallViewSheet({"small-views", "Small views", smallViews});

} // namespace
