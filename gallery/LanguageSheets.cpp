// Sheet of the texts that grow most in translation, in every language: the transfer
// list's tab bar (completed tab shown) and the home page's and a folder page's New
// menus. Each cell is a picture taken while its language is set.
#include "Gallery.h"

#include "platform/UserDefaults.h"
#include "ui/controls/CLXAddMenuView.h"
#include "ui/controls/CLXSelectedButton.h"
#include "ui/controls/DesignGeometry.h"
#include "ui/transfers/CLXTransferViewController.h"

#include <QLabel>

namespace {

using namespace gallery;

QLabel* pictureOf(QWidget* widget)
{
    auto* label = new QLabel;
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setPixmap(widget->grab());
    label->resize(widget->size());
    return label;
}

QWidget* menuPicture(const QList<int>& tags, bool home)
{
    const int height = 17 + 52 * int(tags.size()) + 14;
    CLXAddMenuView menu;
    menu.setGeometry(0, 0, 218, height);
    for (int i = 0; i < tags.size(); ++i) {
        auto* item = new CLXAddItem(&menu);
        DesignGeometry::setDesignFrame(item, QRectF(5, 14 + 52 * (int(tags.size()) - 1 - i), 208, 52));
        item->setItemTag(tags[i]);
        item->setIsHome(home);
    }
    return Page::holder(pictureOf(&menu), menu.size());
}

QWidget* tabsPicture()
{
    CLXTransferViewController pane;
    pane.resize(420, 160);
    pane.switchView(pane.completeBtn);
    QLabel* picture = pictureOf(&pane);
    return Page::holder(picture, {420, 60});
}

QWidget* languages()
{
    auto* page = new Page("Texts in every language", {"transfer tabs", "New menu (home)", "New menu (folder)"});
    for (const char* code : {"en", "ja", "fr", "de", "es", "ar"}) {
        UserDefaults::standard().setObject("AppleLanguages", QStringList({QString::fromLatin1(code)}));
        page->addRow(QString::fromLatin1(code), {tabsPicture(), menuPicture({2, 3, 4, 5}, true),
                                                 menuPicture({1, 2, 3, 4, 5}, false)});
    }
    UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
    return page;
}
Register languagesSheet({"languages", "Texts in every language", languages});

} // namespace
