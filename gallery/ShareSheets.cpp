// The share dialog (loading, the link of a public and of a private share, three
// e-mail rows, the settings with a pull-down open, the failure) and the Shares
// screen (both tabs, the empty and failure pages, a row's more menu, a removal's
// banner).
#include "Gallery.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "core/LocalizedText.h"
#include "hub/CLXCloudManager.h"
#include "platform/Bundle.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXCheckButton.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXDrawImageBtn.h"
#include "ui/dialogs/CLXAlertSuperView.h"
#include "ui/share/CLXShareAlertViewController.h"
#include "ui/share/CLXShareEmailTextField.h"
#include "ui/share/CLXShareViewController.h"

#include <QCoreApplication>

namespace {

using namespace gallery;

// Builds the item a share dialog opens on: fixed drive, size and history ID, an existing link, and
// password, download cap and expiry choice from the caller.
CLXDriveModelPtr share(const QString& name, const QString& icon, const QString& password, qint32 maxDownload,
                       const QString& select)
{
    auto m = std::make_shared<CLXDriveModel>();
    m->setFileName(name);
    m->setDisplayName(name.section(u'.', 0, -2));
    // The ID derives from the name, e.g. "id:Plan.txt", and the drive ID is the same for every
    // dialog item.
    m->setItemIDOrPath(QStringLiteral("id:") + name);
    m->setDriveID(QStringLiteral("gallery"));
    m->setDriveType(QStringLiteral("dropbox"));
    m->setIConimage(Bundle::imageNamed(icon));
    m->setFileSize(284160);
    m->setHistoryID(QStringLiteral("41"));
    m->setShareLink(QStringLiteral("https://share.nubelink.test/s/8f2c91ab"));
    m->setPassword(password);
    // A maxDownload of 0, an empty password and an empty expiry choice make up the public,
    // unlimited row; the private row passes "k7p2", 10 and "7 days".
    m->setMaxDownload(maxDownload);
    m->setExpireSelectTime(select);
    return m;
}

// Runs the states with animations landing at once.
void instantly(const std::function<void()>& work)
{
    const double scale = CLXAnimation::durationScale();
    CLXAnimation::setDurationScale(0);
    work();
    QCoreApplication::processEvents();
    CLXAnimation::setDurationScale(scale);
}

// The frame is built now, with an alert host filling it and the controller parented to the frame;
// states receive both only when the sheet is shown, inside instantly, so the dialog is pictured at
// rest.
QWidget* dialog(Page* sheet, const std::function<void(CLXShareAlertViewController*, CLXAlertSuperView*)>& states)
{
    auto* frame = new QWidget;
    frame->setFixedSize(700, 470);
    auto* host = new CLXAlertSuperView(frame);
    host->setGeometry(frame->rect());
    auto* controller = new CLXShareAlertViewController(frame);
    sheet->whenShown([controller, host, states] { instantly([&] { states(controller, host); }); });
    return frame;
}

QWidget* dialogs()
{
    UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
    auto* sheet = new Page("Share dialog", {"shown"});
    sheet->addRow("loading a new link", {dialog(sheet, [](CLXShareAlertViewController* d, CLXAlertSuperView* host) {
                      // No signed-in session: the request never leaves, the spinner stays.
                      d->showShareAlertViewWithSuperView(host, share("Plan.txt", "def_word", {}, 0, {}), false);
                  })});
    sheet->addRow("link: public, no limit", {dialog(sheet, [](CLXShareAlertViewController* d, CLXAlertSuperView* host) {
                      d->showShareAlertViewWithSuperView(host, share("Quarterly report.docx", "def_word", {}, 0, {}), true);
                  })});
    sheet->addRow("link: private with password, 7 days, 10 downloads",
                  {dialog(sheet, [](CLXShareAlertViewController* d, CLXAlertSuperView* host) {
                      d->showShareAlertViewWithSuperView(host, share("Beach at dusk.jpg", "def_image", "k7p2", 10, "7 days"),
                                                         true);
                  })});
    sheet->addRow("link: three e-mail rows", {dialog(sheet, [](CLXShareAlertViewController* d, CLXAlertSuperView* host) {
                      d->showShareAlertViewWithSuperView(host, share("Quarterly report.docx", "def_word", {}, 0, {}), true);
                      // Twelve addresses separated by "; " are typed into the field to fill the
                      // three rows of the title.
                      d->shareEmailInputTextField()->setPlainText(
                          "anna@example.test; ben@example.test; carla@example.test; david@example.test; "
                          "emma@example.test; felix@example.test; greta@example.test; hugo@example.test; "
                          "ida@example.test; jonas@example.test; karl@example.test; lena@example.test");
                  })});
    sheet->addRow("settings: validity pull-down open", {dialog(sheet, [](CLXShareAlertViewController* d, CLXAlertSuperView* host) {
                      d->showShareAlertViewWithSuperView(host, share("Beach at dusk.jpg", "def_image", "k7p2", 50, "3 days"),
                                                         true);
                      // The settings are opened first, and then the pull-down of the validity
                      // button is opened; this item carries 50 downloads and "3 days".
                      d->shareSetting();
                      d->pullDownShareParameter(d->settingValidTimePullDownBtn());
                  })});
    sheet->addRow("failure with retry", {dialog(sheet, [](CLXShareAlertViewController* d, CLXAlertSuperView* host) {
                      // The item is kept so the notification can carry its drive ID "gallery" and
                      // its ID "id:Budget 2024.xlsx".
                      const auto item = share("Budget 2024.xlsx", "def_excel", {}, 0, {});
                      d->showShareAlertViewWithSuperView(host, item, false);
                      // AddShareNotification is posted with isComplete false, the shown item's IDs
                      // and no sender, which puts this row's dialog into its failure look.
                      NotificationCenter::defaultCenter().postNotification(
                          CloudHubNotification::AddShareNotification, nullptr,
                          {{"isComplete", false}, {"driveID", item->driveID()}, {"itemIDOrPath", item->itemIDOrPath()}});
                  })});
    return sheet;
}

// Builds one Shares row: the name also serves as collection name and history ID and ends the link,
// while visits, downloads, download cap and expiry come from the caller.
CLXDriveModelPtr row(const QString& name, const QString& icon, qint32 visits, qint32 downloads, qint32 maxDownload,
                     const QString& expiry, const QString& service = {})
{
    auto m = std::make_shared<CLXDriveModel>();
    m->setFileName(name);
    // With a service the display name stays empty, as for "Recipes.docx" on "onedrive"; without
    // one it drops the extension, so "Budget 2024.xlsx" shows "Budget 2024".
    m->setDisplayName(service.isEmpty() ? name.section(u'.', 0, -2) : QString());
    m->setShareCollectionName(name);
    m->setShareCollectionSerVice(service);
    m->setIConimage(Bundle::imageNamed(icon));
    m->setHistoryID(name);
    m->setVisit(visits);
    m->setDownloadNumber(downloads);
    m->setMaxDownload(maxDownload);
    m->setExpireAT(expiry);
    m->setShareLink(QStringLiteral("https://share.nubelink.test/s/") + name);
    return m;
}

// Every screen of the sheet is built first (each build asks the hub for both lists,
// which a later build would clear again), then the rows are handed to those that show
// rows, then each is put into its state.
struct ScreenSlot {
    // The placeholder widget placed in the page row now; the host and the screen are created
    // inside it when the sheet is shown.
    QWidget* frame;
    // False for the two pages that must not receive the lists; their screens are released before
    // the rows are posted.
    bool withRows;
    // May be empty, as for the failure page; it is checked before the call.
    std::function<void(CLXShareViewController*)> states;
    // Null until the shown callback builds the controller.
    CLXShareViewController* screen = nullptr;
};

// Only records the slot and returns its 900 x 400 frame; no screen is built here, so all screens
// can later be built together, in row order.
QWidget* screen(std::vector<ScreenSlot>& screensToBuild, bool withRows, std::function<void(CLXShareViewController*)> states)
{
    auto* frame = new QWidget;
    frame->setFixedSize(900, 400);
    screensToBuild.push_back({frame, withRows, std::move(states)});
    return frame;
}

QWidget* screens()
{
    UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
    auto* sheet = new Page("Shares screen", {"shown"});
    // Held by a shared pointer so the shown callback keeps the slots alive after screens returns;
    // the rows append to it through the reference passed to screen.
    auto screensToBuild = std::make_shared<std::vector<ScreenSlot>>();
    sheet->addRow("my shares, two checked", {screen(*screensToBuild, true, [](CLXShareViewController* s) {
                      // Rows 0 and 2 are checked by setting the button's state and then calling
                      // the screen's check handler with that button and row; cellAt may give null,
                      // so a missing row is skipped.
                      for (int row : {0, 2}) {
                          if (auto* cell = s->cellAt(row)) {
                              cell->checkBtn()->setState(1);
                              s->shareCellCheckClick(cell->checkBtn(), row);
                          }
                      }
                  })});
    // Switches to the starred tab of the title, using the code 102 as it stands.
    sheet->addRow("starred shares", {screen(*screensToBuild, true, [](CLXShareViewController* s) { s->switchView(102); })});
    sheet->addRow("a row's more menu", {screen(*screensToBuild, true, [](CLXShareViewController* s) {
                      // Opens the more menu of the second row, if that row exists.
                      if (auto* cell = s->cellAt(1))
                          cell->more();
                  })});
    sheet->addRow("a removal's waiting banner", {screen(*screensToBuild, true, [](CLXShareViewController* s) {
                      s->loadDeletePromtViewTitle(LocalizedText(QStringLiteral("MainTopTips_cancleTips")));
                  })});
    // No states: once released, this screen keeps showing the failure page left by the refused
    // lists.
    sheet->addRow("failure page (the lists were refused)", {screen(*screensToBuild, false, {})});
    sheet->addRow("empty page", {screen(*screensToBuild, false, [](CLXShareViewController* s) {
                      // Released like the failure page, then switched to the empty look by passing
                      // false to configNoDataViewIsNoInternet.
                      s->configNoDataViewIsNoInternet(false);
                  })});
    sheet->whenShown([screensToBuild] {
        instantly([&] {
            for (ScreenSlot& entry : *screensToBuild) {
                // Every screen is built before any rows exist, as the struct's comment requires,
                // and each gets an alert host covering its whole frame.
                auto* host = new CLXAlertSuperView(entry.frame);
                host->setGeometry(entry.frame->rect());
                host->show();
                // Not signed in: both lists fail at once.
                entry.screen = new CLXShareViewController(nullptr, entry.frame);
                entry.screen->setGeometry(entry.frame->rect());
                entry.screen->show();
                // Raising the host puts it above the screen created after it, so banners and
                // alerts drawn in the host appear on top.
                host->raise();
            }
            // One event-loop pass lets the failures of both lists reach every screen before some
            // of them are released.
            QCoreApplication::processEvents();
            for (ScreenSlot& entry : *screensToBuild) {
                if (!entry.withRows)
                    entry.screen->releaseData(); // keeps the page it shows
            }
            // The hub's two lists are replaced in place: three own shares, and two starred ones
            // from other services; the second own share has 3 of 10 downloads used and an expiry.
            CLXCloudManager& hub = CLXCloudManager::singleton();
            hub.shareAry() = {row("Quarterly report.docx", "def_word", 12, 0, 0, {}),
                              row("Beach at dusk.jpg", "def_image", 9, 3, 10, "2026-12-20 09:30:00"),
                              row("Budget 2024.xlsx", "def_excel", 4, 0, 0, {})};
            hub.collectionShareAry() = {row("Team photos", "def_folder_mac", 31, 0, 0, {}, "google"),
                                        row("Recipes.docx", "def_word", 7, 0, 20, "2027-01-12 18:00:00", "onedrive")};
            // Both notifications are posted only after both lists are filled, so a screen reacting
            // to either one sees all the new data.
            NotificationCenter::defaultCenter().postNotification(CloudHubNotification::ShareDriveFileSuccessed);
            NotificationCenter::defaultCenter().postNotification(CloudHubNotification::CollectionShareDriveFileSuccessed);
            QCoreApplication::processEvents();
            // For each screen the right table's rows are laid out and events settle before its
            // states run, so the states find laid-out cells.
            for (ScreenSlot& entry : *screensToBuild) {
                entry.screen->rightTableView()->layoutRowViews();
                QCoreApplication::processEvents();
                if (entry.states)
                    entry.states(entry.screen);
            }
        });
    });
    return sheet;
}

// Two sheets come from this file: the dialog and the Shares screen.
Register dialogSheet({"share-dialog", "Share dialog", dialogs});
Register screenSheet({"share-screen", "Shares screen", screens});

} // namespace
