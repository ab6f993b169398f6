// Sheets of the main view's chrome: the sidebar with few and many drives, its
// more-clouds popover and tips, and the account menu with the prompt bar.
#include "Gallery.h"

#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "hub/CLXCloudManager.h"
#include "core/LocalizedText.h"
#include "platform/Bundle.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/shell/CLXMainViewController.h"
#include "ui/sidebar/CLXAccountMenuViews.h"
#include "ui/sidebar/CLXDrawOneImageBtn.h"
#include "ui/sidebar/CLXMainNavigationView.h"
#include "ui/sidebar/CLXMainViewChrome.h"
#include "ui/sidebar/CLXMenuButton.h"
#include "ui/sidebar/CLXPopoverViewController.h"

#include <QCoreApplication>
#include <QLabel>

#include <memory>

namespace {

using namespace gallery;

// One sidebar drive: its label, the name of its image and a category code that is passed on
// unchanged.
struct Cloud {
    const char* name;
    const char* icon;
    int category;
};

// Eight drives; the last repeats the Dropbox image and category, a second drive of the same kind,
// and buttons are added in this order.
const Cloud kClouds[] = {
    {"Dropbox", "add_dropbox", 9},     {"Google Drive", "add_google", 8},    {"OneDrive", "add_onedrive", 10},
    {"Box", "add_box", 11},            {"pCloud", "add_pcloud", 12},         {"Google Photos", "add_googlephoto", 17},
    {"iCloud Drive", "add_icloud", 16}, {"Work Dropbox", "add_dropbox", 9},
};

// Makes the entity for kClouds[i] with drive ID "drive-i", e.g. "drive-3" for Box; i must lie
// between 0 and 7, since nothing checks it.
CLXCloudEntityPtr cloudEntity(int i)
{
    auto e = std::make_shared<CLXCloudEntity>();
    e->setName(QString::fromLatin1(kClouds[i].name));
    e->setDriveID(QStringLiteral("drive-%1").arg(i));
    e->setCategoryCloudEnum(kClouds[i].category);
    e->setImage(Bundle::imageNamed(QString::fromLatin1(kClouds[i].icon)));
    return e;
}

// A main view with drives, posed, and a part of it taken as a picture once the page is up.
QLabel* mainViewCell(Page* page, int drives, QRect part, std::function<void(CLXMainViewController*)> pose)
{
    // The label, sized to the part, is what the row holds; the main view itself exists only while
    // the shown callback runs.
    auto* label = new QLabel;
    label->setFixedSize(part.size());
    page->whenShown([label, drives, part, pose] {
        const double scale = CLXAnimation::durationScale();
        CLXAnimation::setDurationScale(0);
        // Each cell builds its own 1080 x 640 main view and shows it so it can be laid out and
        // grabbed; the unique pointer destroys it when the callback ends, after releaseData.
        auto main = std::make_unique<CLXMainViewController>(nullptr);
        main->resize(1080, 640);
        static_cast<QWidget*>(main.get())->show();
        // Adds the first drives entries of kClouds in order, so drives may be at most 8.
        for (int i = 0; i < drives; ++i)
            main->navigationView()->addRelationCloudButton(cloudEntity(i), false);
        QCoreApplication::processEvents();
        // pose runs between two event-loop passes: the first lets the added buttons lay out, the
        // second lets the pose take effect before the grab.
        pose(main.get());
        QCoreApplication::processEvents();
        // Only the part rectangle of the main view becomes the label's picture.
        label->setPixmap(main->grab(part));
        main->releaseData();
        CLXAnimation::setDurationScale(scale);
    });
    return label;
}

// Selects a sidebar entry through the navigation view's own switchView with that button.
void select(CLXMainViewController* main, QObject* button)
{
    main->navigationView()->switchView(button);
}

QWidget* sidebar()
{
    // Three unnamed columns, one for each cell of the first row.
    auto* page = new Page("Navigation sidebar", {"", "", ""});
    // The left 300 x 640 strip of the 1080 x 640 main view, the sidebar's full height.
    const QRect column(0, 0, 300, 640);
    page->addRow("No drive; three drives, the first selected, the tip of the second; eight drives, shares selected",
                 {mainViewCell(page, 0, column, [](CLXMainViewController*) {}),
                  mainViewCell(page, 3, column,
                               [](CLXMainViewController* main) {
                                   CLXMainNavigationView* nav = main->navigationView();
                                   // With three drives, button 0 is Dropbox and button 1 is Google
                                   // Drive, the drive the tip names.
                                   select(main, nav->showBtnArray()[0]);
                                   main->showToolTip(nav->showBtnArray()[1],
                                                     QStringLiteral("    Google Drive\n    ann@example.com"));
                               }),
                  mainViewCell(page, 8, column, [](CLXMainViewController* main) {
                      CLXMainNavigationView* nav = main->navigationView();
                      // With eight drives, the shares entry is selected and the more button shows
                      // the tip text it holds itself.
                      select(main, nav->shareBtn());
                      main->showToolTip(nav->moreBtn(), nav->moreBtn()->toolTipStr());
                  })});

    // The more-clouds popover of eight drives: five hidden drives and the add entry.
    auto* popoverCell = new QLabel;
    popoverCell->setFixedSize(240, 280);
    page->whenShown([popoverCell] {
        QList<CLXCloudEntityPtr> overflow;
        // Indexes 7 down to 3 are the five drives beyond the first three, Work Dropbox first and
        // Box last.
        for (int i = 7; i >= 3; --i)
            overflow << cloudEntity(i);
        // overflow[1] is kClouds index 6, iCloud Drive, the selected second row.
        overflow[1]->setIsClick(true);
        // The add entry goes last, making six rows; it is given no drive ID.
        auto add = std::make_shared<CLXCloudEntity>();
        add->setName(LocalizedText(QStringLiteral("AddCloud_Button_Content")));
        add->setImage(Bundle::imageNamed(QStringLiteral("icloud_add2")));
        add->setCategoryCloudEnum(1);
        overflow << add;
        auto* content = new CLXPopoverViewController(overflow);
        // The popover lives on this callback's stack; it is shown, grabbed and hidden before the
        // callback returns.
        CLXMoreCloudsPopover popover(content);
        popover.show();
        // One pass lays the popover out before the pointer enters rows()[2], which holds Google
        // Photos, kClouds index 5.
        QCoreApplication::processEvents();
        // The pointer over the third row: its arrow shows.
        enter(content->rows()[2]);
        QCoreApplication::processEvents();
        popoverCell->setPixmap(popover.grab());
        popover.hide();
    });
    page->addRow("More-clouds popover: the second row selected, the pointer over the third", {popoverCell});
    return page;
}

Register sidebarSheet({"sidebar", "Navigation sidebar", sidebar});

QWidget* accountMenu()
{
    auto* page = new Page("Account menu", {"", ""});
    // An unverified profile, so the prompt bar shows too.
    auto profile = [] {
        auto entity = std::make_shared<LoginAuthorizationDriveEntity>();
        entity->setNickName(QStringLiteral("Ann Example"));
        entity->setEmail(QStringLiteral("ann@example.com"));
        entity->setActive(false);
        return entity;
    };
    // The session may be null, in which case neither the profile swap nor the restore happens;
    // previous is captured here, before any callback changes the entity.
    const auto session = CLXCloudManager::singleton().driveManager();
    const auto previous = session ? session->loginEntity() : nullptr;
    // Registered before the cells, so the inactive profile is in place when they build their main
    // views, provided callbacks run in the order they were added.
    page->whenShown([session, profile] {
        if (session)
            session->setLoginEntity(profile());
    });
    page->addRow("Menu open, pointer over Help; the lock button's tip",
                 {mainViewCell(page, 3, QRect(0, 0, 420, 420),
                               [](CLXMainViewController* main) {
                                   // Opens the personal menu, then puts the pointer over
                                   // menuItems()[3], the fourth item, which the row title calls
                                   // Help.
                                   main->chrome()->enterPersonalMainView();
                                   enter(main->chrome()->menuItems()[3]);
                               }),
                  mainViewCell(page, 3, QRect(0, 400, 420, 240), [](CLXMainViewController* main) {
                      // The crop QRect(0, 400, 420, 240) ends at y 640, the bottom edge of the
                      // main view.
                      main->showToolTip(main->lockBtn(), LocalizedText(QStringLiteral("Menu_LockCloud_Tips")));
                  })});
    // QRect(0, 560, 900, 80) takes the bottom 80 points of the 640-high view, built with no
    // drives, where the prompt bar of the inactive profile sits.
    page->addRow("Prompt bar of an unverified account (bottom of the main view)",
                 {mainViewCell(page, 0, QRect(0, 560, 900, 80), [](CLXMainViewController*) {})});
    // Registered last, this callback puts back the entity captured when the sheet was built.
    page->whenShown([session, previous] {
        if (session)
            session->setLoginEntity(previous);
    });
    return page;
}

Register accountMenuSheet({"account-menu", "Account menu", accountMenu});

} // namespace
