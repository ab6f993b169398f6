// File operations in the folder view: the new folder's placeholder being named in
// the grid (last tile) and in the list (first row), a tile being renamed, the rows
// of a running delete greyed under the waiting banner; and their results: the detail
// panel (the cloud's summary, a file, a Dropbox folder), a rename waiting for the
// server, the popover about forbidden characters and the banners of a running, a
// completed and a failed batch.
#include "Gallery.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "ui/controls/CLXAnimation.h"
#include "core/LocalizedText.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXPromptView.h"
#include "ui/controls/CLXSpecialSymbolPopoverController.h"
#include "ui/folder/CLXLowAllCloudViewController.h"
#include "ui/folder/CLXSpecialCharPopover.h"
#include "ui/pages/CLXBlankDraggableCollectionView.h"
#include "ui/pages/CLXFileDetailView.h"
#include "ui/pages/CLXFileOperationTables.h"

#include <QCoreApplication>
#include <QLineEdit>

namespace {

using namespace gallery;

CLXDriveModelPtr item(const QString& name, const QString& icon, qint64 size, bool isFolder = false)
{
    auto m = std::make_shared<CLXDriveModel>();
    m->setFileName(name);
    m->setDisplayName(isFolder ? name : name.section(u'.', 0, -2));
    m->setItemIDOrPath(QStringLiteral("id:") + name);
    m->setDriveType(QStringLiteral("dropbox"));
    m->setIConimage(Bundle::imageNamed(icon));
    m->setFileSize(size);
    m->setLastModifiedDateString(QStringLiteral("2024-03-01 16:05"));
    m->setExtension(isFolder ? QStringLiteral("Folder") : name.section(u'.', -1));
    m->setIsFolder(isFolder);
    return m;
}

QList<CLXDriveModelPtr> rows()
{
    return {
        item("Documents", "def_folder_mac", 0, true),
        item("New Folder", "def_folder_mac", 0, true),
        item("Quarterly report.docx", "def_word", 284160),
        item("Budget 2024.xlsx", "def_excel", 96512),
        item("Beach at dusk.jpg", "def_image", 3145728),
    };
}

QList<CLXDriveModelPtr> holidayRows()
{
    QList<CLXDriveModelPtr> out{
        item("Holiday", "def_folder_mac", 0, true),
        item("Beach.jpg", "def_image", 3145728),
        item("Lake.png", "def_image", 1887436),
        item("Quarterly report.docx", "def_word", 284160),
        item("Budget 2024.xlsx", "def_excel", 96512),
    };
    for (const auto& m : out) {
        m->setFilePath(QStringLiteral("/") + m->fileName());
        m->setCreatedDateString(QStringLiteral("2024-02-11 09:30"));
    }
    return out;
}

CLXLowAllCloudViewController* view(Page* sheet, int mode, const std::function<void(CLXLowAllCloudViewController*)>& states,
                                   QList<CLXDriveModelPtr> (*makeRows)() = rows)
{
    // A drive the hub does not hold: nothing is listed and no request leaves.
    auto* v = new CLXLowAllCloudViewController(nullptr, QStringLiteral("gallery"));
    v->setFixedSize(900, 420);
    sheet->whenShown([v, mode, states, makeRows] {
        const double scale = CLXAnimation::durationScale();
        CLXAnimation::setDurationScale(0);
        v->toolBarButtonIsEnabled(true);
        v->showViewMode(0);
        v->changeContentViewWithDataArr(makeRows(), true);
        v->showViewMode(mode);
        v->itemTableView()->layoutRowViews();
        QCoreApplication::processEvents();
        states(v);
        QCoreApplication::processEvents();
        CLXAnimation::setDurationScale(scale);
    });
    return v;
}

QWidget* operations()
{
    UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
    auto* sheet = new Page("Folder view operations", {"shown"});
    auto newFolder = [](CLXLowAllCloudViewController* v) {
        v->createFolder(CLXActionSender::selection());
        v->itemTableView()->layoutRowViews();
        QCoreApplication::processEvents();
        v->setCreateFolderIsEditing();
    };
    sheet->addRow("grid: a new folder, last, named in place (the name taken gets a number)", {view(sheet, 1, newFolder)});
    sheet->addRow("list: a new folder, first row, named in place", {view(sheet, 0, newFolder)});
    sheet->addRow("grid: tile 3 renamed in place", {view(sheet, 1, [](CLXLowAllCloudViewController* v) {
                      v->collectionView()->setSelectionIndexes({2});
                      v->rename(CLXActionSender::selection());
                  })});
    sheet->addRow("list: rows 3 and 4 greyed while they are deleted, the waiting banner",
                  {view(sheet, 0, [](CLXLowAllCloudViewController* v) {
                      v->collectionView()->setSelectionIndexes({2, 3});
                      v->doSureDelete(CLXActionSender::selection());
                  })});
    return sheet;
}

Register operationsSheet({"folder-operations", "Folder view operations", operations});

// A batch as the file operations start it, with its first reports.
void batch(CLXLowAllCloudViewController* v, const QString& type, const QList<int>& indexes,
           const QList<std::pair<int, bool>>& reports)
{
    QList<CLXDriveModelPtr> items;
    QString key;
    for (int i : indexes) {
        items << v->dataSourAryM().at(i);
        items.last()->setIsForbiddden(true);
        key += items.last()->itemIDOrPath() + u'_';
    }
    auto model = std::make_shared<CLXBatchPromptModel>();
    model->totalCount = int(items.size());
    model->targetFileID = QStringLiteral("elsewhere");
    model->promptView = v->loadDeletePromtViewTitle(LocalizedText(QStringLiteral("MainTopTips_deleteTipsItems")));
    v->promptDic().insert(key + u'_' + type, CLXBatchEntry{model, items, v->doubleclickCount(), {}});
    const QList<CLXDriveModelPtr> all = v->dataSourAryM();
    for (const auto& [index, success] : reports) {
        // A move or copy on Dropbox reports the item's path.
        const QString id = CLXFileOperations::batchItemKey(*all.at(index), type != QLatin1String("delete"));
        const QVariantMap report{{"type", type}, {"deleteItem", id}};
        if (success)
            v->driveBatchRequestWithSuccess(report, false);
        else
            v->driveBatchRequestWithFail(report, false);
    }
}

QWidget* results()
{
    UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
    auto* sheet = new Page("Folder view results and detail panel", {"shown"});
    sheet->addRow("detail panel: nothing chosen, the cloud's summary", {view(sheet, 1, [](CLXLowAllCloudViewController* v) {
                      v->showDetailView(CLXActionSender::selection());
                  }, holidayRows)});
    sheet->addRow("detail panel: a file (list), its location, size and dates",
                  {view(sheet, 0, [](CLXLowAllCloudViewController* v) {
                      v->collectionView()->setSelectionIndexes({1});
                      v->showDetailView(CLXActionSender::selection());
                  }, holidayRows)});
    sheet->addRow("detail panel: a Dropbox folder, one row", {view(sheet, 1, [](CLXLowAllCloudViewController* v) {
                      v->showDetailView(CLXActionSender::forItem(v->dataSourAryM().first()));
                  }, holidayRows)});
    sheet->addRow("list: a rename sent, the row waits", {view(sheet, 0, [](CLXLowAllCloudViewController* v) {
                      v->rename(CLXActionSender::forItem(v->dataSourAryM().at(2)));
                      if (v->nameField())
                          v->execRename(QStringLiteral("Pond"));
                  }, holidayRows)});
    sheet->addRow("grid: a forbidden character typed, the popover under the name",
                  {view(sheet, 1, [](CLXLowAllCloudViewController* v) {
                      v->rename(CLXActionSender::forItem(v->dataSourAryM().at(1)));
                      if (QLineEdit* field = v->nameField()) {
                          field->setText(QStringLiteral("Sea"));
                          v->promptNoContainSpecialChar();
                      }
                  }, holidayRows)});
    auto* popover = new CLXSpecialCharPopover;
    // Shown here inside the sheet; in the program it is a window of its own under the field.
    popover->setWindowFlags(Qt::Widget);
    popover->content()->retranslate();
    sheet->addRow("the popover about forbidden characters", {Page::holder(popover, popover->size())});
    sheet->addRow("delete of three, one report in: progress", {view(sheet, 0, [](CLXLowAllCloudViewController* v) {
                      batch(v, "delete", {2, 3, 4}, {{2, true}});
                  }, holidayRows)});
    sheet->addRow("move of two, one failed: completed", {view(sheet, 1, [](CLXLowAllCloudViewController* v) {
                      batch(v, "move", {3, 4}, {{3, false}, {4, true}});
                  }, holidayRows)});
    sheet->addRow("copy of two, both failed", {view(sheet, 0, [](CLXLowAllCloudViewController* v) {
                      batch(v, "copy", {3, 4}, {{3, false}, {4, false}});
                  }, holidayRows)});
    return sheet;
}

Register resultsSheet({"folder-results", "Folder view results and detail panel", results});


} // namespace
