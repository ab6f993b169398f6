// Sheet of the New menu: the home page's wording and a folder page's, with an
// entry under the pointer, one pressed and one disabled.
#include "Gallery.h"

#include "platform/UserDefaults.h"
#include "ui/controls/CLXAddMenuView.h"
#include "ui/controls/DesignGeometry.h"

namespace {

using namespace gallery;

// A menu of entries 208 x 52 at x 5, stacked from the top with 14 points below
// the last (design frames, y from the bottom).
CLXAddMenuView* menuOf(const QList<int>& tags, bool home, std::vector<CLXAddItem*>& items)
{
    const int height = 17 + 52 * static_cast<int>(tags.size()) + 14;
    auto* menu = new CLXAddMenuView;
    menu->setGeometry(0, 0, 218, height);
    for (int i = 0; i < tags.size(); ++i) {
        auto* item = new CLXAddItem(menu);
        const int y = 14 + 52 * (static_cast<int>(tags.size()) - 1 - i);
        DesignGeometry::setDesignFrame(item, QRectF(5, y, 208, 52));
        item->setItemTag(tags[i]);
        item->setIsHome(home);
        items.push_back(item);
    }
    return menu;
}

QWidget* newMenu()
{
    UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
    auto* page = new Page("New menu", {"home page (2 hovered)", "folder page (1 pressed, 4 disabled)"});
    std::vector<CLXAddItem*> home;
    CLXAddMenuView* homeMenu = menuOf({2, 3, 4, 5}, true, home);
    std::vector<CLXAddItem*> folder;
    CLXAddMenuView* folderMenu = menuOf({1, 2, 3, 4, 5}, false, folder);
    folder[3]->setIsEnabled(false);
    page->whenShown([home, folder] {
        enter(home[0]);
        enter(folder[0]);
        press(folder[0]);
        enter(folder[3]);
    });
    page->addRow("CLXAddMenuView with CLXAddItem entries",
                 {Page::holder(homeMenu, homeMenu->size()), Page::holder(folderMenu, folderMenu->size())});
    return page;
}
Register newMenuSheet({"new-menu", "New menu", newMenu});

} // namespace
