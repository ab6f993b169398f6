// Sheets of the home page: the page with linked clouds and a history, and with no
// history; its tiles in their states (cloud and add tiles at rest and under the
// pointer, file tiles at rest, under the pointer with their bar, starred, and "more").
#include "Gallery.h"

#include "CloudAPI/BaseDrive.h"
#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "CloudAPI/model/CLXUserHistoryTable.h"
#include "core/TempHelper.h"
#include "hub/CLXCloudManager.h"
#include "platform/UserDefaults.h"
#include "providers/CloudServices.h"
#include "ui/home/CLXHomeCloudViewController.h"
#include "ui/home/CLXHomeFileViewController.h"
#include "ui/home/CLXHomePageViewController.h"
#include "ui/home/CLXHomeTileCard.h"

#include <QCoreApplication>
#include <QPainter>
#include <QRadialGradient>

namespace {

using namespace gallery;

std::shared_ptr<BaseDrive> drive(const QString& type, const QString& name, const QString& email, qint64 used,
                                 qint64 total)
{
    auto d = std::make_shared<BaseDrive>();
    d->setDriveType(type);
    d->setDriveID(type + "-home");
    d->setDisplayName(name);
    d->setDriveEmail(email);
    d->setUsedCapacity(used);
    d->setTotalCapacity(total);
    return d;
}

CLXDriveModelPtr entry(const QString& id, const QString& name, const QString& service, bool folder, const QString& day)
{
    auto row = std::make_shared<CLXDriveModel>();
    CLXUserHistoryTable::setSingleRecord({{"id", id},
                                          {"path_id", id},
                                          {"name", name},
                                          {"is_folder", folder},
                                          {"drive_id", service + "-home"},
                                          {"created_at", day + "T09:30:00.000000Z"},
                                          {"file_extension", folder ? QVariant() : QVariant(name.section('.', -1))},
                                          {"drive", QVariantMap{{"service", service}}}},
                                         *row);
    return row;
}

QImage samplePicture()
{
    QImage image(96, 96, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient background(30, 30, 96);
    background.setColorAt(0, QColor(0x9a, 0xd0, 0xf5));
    background.setColorAt(1, QColor(0x3b, 0x82, 0xd0));
    painter.fillRect(image.rect(), background);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xf4, 0xf8, 0xfc));
    painter.drawEllipse(QPointF(48, 38), 19, 19);
    painter.drawEllipse(QPointF(48, 98), 35, 33);
    painter.end();
    return TempHelper::cutImageWithImage(image);
}

void prepare(bool withHistory)
{
    UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
    CloudServices::registerAll();
    CLXCloudManager& hub = CLXCloudManager::singleton();
    hub.driveManager()->setDriveArray(
        {drive("dropbox", "Dropbox", "ann@example.com", 1'400'000'000, 2'147'483'648),
         drive("google", "Google Drive", "ann.work@example.com", 6'442'450'944, 16'106'127'360),
         drive("box", "Box", "", 0, 0)});
    auto profile = std::make_shared<LoginAuthorizationDriveEntity>();
    profile->setNickName("Ann");
    profile->setHeadImage(samplePicture());
    hub.driveManager()->setLoginEntity(profile);
    auto table = std::make_shared<CLXUserHistoryTable>(QStringLiteral("/nonexistent/gallery-history"));
    if (withHistory) {
        table->fileHisArray() = {entry("1", "Sunrise.jpg", "dropbox", false, "2026-12-13"),
                                 entry("2", "Budget 2024.csv", "google", false, "2026-12-13"),
                                 entry("3", "Holiday", "box", true, "2026-12-12"),
                                 entry("4", "Documents", "dropbox", true, "2026-12-12"),
                                 entry("5", "Meadow.png", "google", false, "2026-12-11"),
                                 entry("6", "Plan.txt", "box", false, "2026-12-11"),
                                 entry("7", "Beach.jpg", "dropbox", false, "2026-12-10"),
                                 entry("8", "Garden", "google", true, "2026-12-10"),
                                 entry("9", "Shopping list.md", "box", false, "2026-12-09"),
                                 entry("10", "Welcome.txt", "dropbox", false, "2026-12-08")};
    }
    hub.setUserTable(table);
    auto star = entry("1", "Sunrise.jpg", "dropbox", false, "2026-12-13");
    hub.starAry() = {star};
}

// Leaves the hub as the other sheets expect it.
void restore()
{
    CLXCloudManager& hub = CLXCloudManager::singleton();
    hub.driveManager()->setDriveArray({});
    hub.driveManager()->setLoginEntity(nullptr);
    hub.setUserTable(nullptr);
    hub.starAry().clear();
}

CLXHomePageViewController* homePage(bool withHistory)
{
    prepare(withHistory);
    auto* page = new CLXHomePageViewController(nullptr);
    page->resize(1010, 640);
    return page;
}

QWidget* homePageSheet()
{
    auto* sheet = new Page("Home page (1010 x 640)", {"with history", "no history"});
    auto* full = homePage(true);
    auto* empty = homePage(false);
    sheet->addRow("CLXHomePageViewController", {Page::holder(full, {1010, 640}), Page::holder(empty, {1010, 640})});
    sheet->whenShown([full, empty] {
        prepare(false);
        empty->configFrequentVisitsView();
        prepare(true);
        full->configRecentlyVisitsView();
        full->configFrequentVisitsView();
        QCoreApplication::processEvents();
        restore();
    });
    return sheet;
}
Register homePageRegister({"home-page", "Home page", homePageSheet});

QWidget* homeTilesSheet()
{
    prepare(true);
    auto* sheet = new Page("Home tiles", {"tiles"});
    auto* clouds = new CLXHomeCloudViewController;
    clouds->resize(4 * CLXHomeCloudViewController::kItemWidth, CLXHomeCloudViewController::kItemHeight + 6);
    clouds->loadDataAry(3);
    sheet->addRow("cloud tiles: Dropbox, Google Drive under the pointer,\nBox (no e-mail, no space), add",
                  {Page::holder(clouds, clouds->size())});
    auto* files = new CLXHomeFileViewController(nullptr);
    files->resize(4 * CLXHomeFileViewController::kItemWidth, CLXHomeFileViewController::kItemHeight + 6);
    files->loadDataAry(3);
    sheet->addRow("file tiles: starred picture with its menu flag,\ndocument under the pointer, folder, more under the pointer",
                  {Page::holder(files, files->size())});
    sheet->whenShown([clouds, files] {
        prepare(true);
        enter(clouds->card(1));
        files->changeStarState();
        files->card(0)->setIsOpenMenu(true);
        files->face(0)->setIsOpenMenu(true);
        enter(files->card(1));
        enter(files->face(1));
        // The pointer over "more" shows no bar.
        enter(files->card(3));
        enter(files->face(3));
        QCoreApplication::processEvents();
        restore();
    });
    return sheet;
}
Register homeTilesRegister({"home-tiles", "Home tiles", homeTilesSheet});

} // namespace
