// The multi-cloud list: hits of several clouds in the grid and in the list, the
// empty looks of its four modes and the failure look, and the detail panel with an
// item, the search summary and the history summary.
#include "Gallery.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/pages/CLXBlankDraggableCollectionView.h"
#include "ui/pages/CLXPageListModel.h"
#include "ui/search/CLXLowSearchCloudViewController.h"

#include <QCoreApplication>

namespace {

using namespace gallery;
using List = CLXLowSearchCloudViewController;

// Builds one hit: the display name drops the last extension for files, so "Plan 2025.xlsx" shows
// "Plan 2025", while a folder keeps its whole name; the cloud type also serves as drive ID.
CLXDriveModelPtr hit(const QString& name, const QString& icon, const QString& type, qint64 size, bool isFolder = false)
{
    auto m = std::make_shared<CLXDriveModel>();
    m->setFileName(name);
    m->setDisplayName(isFolder ? name : name.section(u'.', 0, -2));
    // The ID joins cloud and name, giving "dropbox:Plan.txt" and "google:Plan.txt", so the two
    // same-named hits stay distinct.
    m->setItemIDOrPath(type + QStringLiteral(":") + name);
    m->setDriveType(type);
    m->setDriveID(type);
    m->setIConimage(Bundle::imageNamed(icon));
    m->setFileSize(size);
    m->setSreachSize(size);
    m->setCreatedDateString(QStringLiteral("2024-02-11 09:30:00"));
    m->setLastModifiedDateString(QStringLiteral("2024-03-01 16:05:00"));
    // Folders get the word "Folder" as their extension instead of an empty one.
    m->setExtension(isFolder ? QStringLiteral("Folder") : name.section(u'.', -1));
    m->setIsFolder(isFolder);
    m->setFileTypeEnum(isFolder ? FileTypeCode::Folder : FileTypeCode::Document);
    return m;
}

// Five hits from five clouds; the first two share a name and differ only in cloud and size, 2048
// against 1900 bytes.
QList<CLXDriveModelPtr> hits()
{
    return {
        hit("Plan.txt", "def_txtfiles", "dropbox", 2048),
        hit("Plan.txt", "def_txtfiles", "google", 1900),
        hit("Floor plan.png", "def_image", "onedrive", 734003),
        hit("Plans", "def_folder_mac", "box", 0, true),
        hit("Plan 2025.xlsx", "def_excel", "pcloud", 96512),
    };
}

// Each row gets its own 900 x 400 controller in the given mode; states run only once the sheet is
// shown, at zero animation duration, with five event-loop passes before the old scale is restored.
List* list(Page* sheet, OperationTypeEnum mode, const std::function<void(List*)>& states)
{
    auto* v = new List(nullptr, mode);
    v->setFixedSize(900, 400);
    sheet->whenShown([v, states] {
        const double scale = CLXAnimation::durationScale();
        CLXAnimation::setDurationScale(0);
        states(v);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        CLXAnimation::setDurationScale(scale);
    });
    return v;
}

// A search over all clouds that ended with these hits, 1 min 5 s after it started.
void searched(List* v, const QList<CLXDriveModelPtr>& rows, bool failed = false)
{
    // Starts a search for "Plan" over all clouds with no type or date filter; the rows arrive in a
    // first batch passed with false, and the run then ends with either searchDataFail or an empty
    // batch passed with true.
    v->searchName(QStringLiteral("Plan"), QStringLiteral("gallery-none"), QStringLiteral("All Clouds"),
                  FileTypeCode::All, SearchDateCode::AnyDate);
    v->searchDataComplete(rows, false);
    if (failed)
        v->searchDataFail();
    else
        v->searchDataComplete({}, true);
    // The two times lie 65 seconds apart.
    v->setSearchTimes(1000, 1065);
}

QWidget* searchSheet()
{
    UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
    auto* sheet = new Page("Multi-cloud list", {"shown"});
    sheet->addRow("search hits of five clouds, grid, two checked from two clouds",
                  {list(sheet, OperationTypeEnum::Search, [](List* v) {
                      searched(v, hits());
                      v->listModel()->finishFilling();
                      v->collectionView()->setSelectionIndexes({0, 2});
                  })});
    sheet->addRow("search hits, list", {list(sheet, OperationTypeEnum::Search, [](List* v) {
                      searched(v, hits());
                      // showViewMode(0) switches to the list, and its row views are laid out after
                      // the switch.
                      v->showViewMode(0);
                      v->itemTableView()->layoutRowViews();
                  })});
    // The same search with no rows; the next row adds the failed flag so the run ends in
    // searchDataFail.
    sheet->addRow("no hits", {list(sheet, OperationTypeEnum::Search, [](List* v) { searched(v, {}); })});
    sheet->addRow("search failed, no hits (no retry link)",
                  {list(sheet, OperationTypeEnum::Search, [](List* v) { searched(v, {}, true); })});
    // History and favourites are emptied through changeContentViewWithDataArr; going by the row
    // titles, true gives the empty look and false the failure look with its retry link.
    sheet->addRow("empty history", {list(sheet, OperationTypeEnum::History,
                                         [](List* v) { v->changeContentViewWithDataArr({}, true); })});
    sheet->addRow("history failed to load (retry link)", {list(sheet, OperationTypeEnum::History, [](List* v) {
                      v->changeContentViewWithDataArr({}, false);
                  })});
    sheet->addRow("empty favourites", {list(sheet, OperationTypeEnum::Favourites,
                                            [](List* v) { v->changeContentViewWithDataArr({}, true); })});
    // Shares mode reaches its empty look through cancelAllStarComplete rather than
    // changeContentViewWithDataArr.
    sheet->addRow("empty shares", {list(sheet, OperationTypeEnum::Shares, [](List* v) { v->cancelAllStarComplete(); })});
    sheet->addRow("panel: an item", {list(sheet, OperationTypeEnum::Search, [](List* v) {
                      searched(v, hits());
                      // hits().at(2) builds a fresh "Floor plan.png" model for the panel, equal in
                      // content to the third listed hit.
                      v->showDetailView(CLXActionSender::forItem(hits().at(2)));
                  })});
    sheet->addRow("panel: the search summary", {list(sheet, OperationTypeEnum::Search, [](List* v) {
                      searched(v, hits());
                      // With CLXActionSender::selection() the panel shows the search summary that
                      // the row title names.
                      v->showDetailView(CLXActionSender::selection());
                  })});
    // History mode switches to the list view before the hits are filled in, then opens the
    // selection panel.
    sheet->addRow("panel: the history summary", {list(sheet, OperationTypeEnum::History, [](List* v) {
                      v->showViewMode(0);
                      v->changeContentViewWithDataArr(hits(), true);
                      v->showDetailView(CLXActionSender::selection());
                  })});
    return sheet;
}
// Registers the sheet under the key "search-list".
Register searchListSheet({"search-list", "Multi-cloud list", searchSheet});

} // namespace
