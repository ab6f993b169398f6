// The folder view's detail panel (the cloud's summary, a file, a Dropbox folder),
// the ends of its inline edits (a rename waiting for the server, the popover about
// forbidden characters) and the banners of a running, a completed and a failed batch.
#include "Gallery.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "core/LocalizedText.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXSpecialSymbolPopoverController.h"
#include "ui/folder/CLXLowAllCloudViewController.h"
#include "ui/folder/CLXSpecialCharPopover.h"
#include "ui/pages/CLXBlankDraggableCollectionView.h"
#include "ui/pages/CLXFileDetailView.h"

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
    m->setFilePath(QStringLiteral("/") + name);
    m->setDriveType(QStringLiteral("dropbox"));
    m->setIConimage(Bundle::imageNamed(icon));
    m->setFileSize(size);
    m->setCreatedDateString(QStringLiteral("2024-02-11 09:30"));
    m->setLastModifiedDateString(QStringLiteral("2024-03-01 16:05"));
    m->setExtension(isFolder ? QStringLiteral("Folder") : name.section(u'.', -1));
    m->setIsFolder(isFolder);
    return m;
}

QList<CLXDriveModelPtr> rows()
{
    return {
        item("Holiday", "def_folder_mac", 0, true),
        item("Beach.jpg", "def_image", 3145728),
        item("Lake.png", "def_image", 1887436),
        item("Quarterly report.docx", "def_word", 284160),
        item("Budget 2024.xlsx", "def_excel", 96512),
    };
}

CLXLowAllCloudViewController* view(Page* sheet, int mode, const std::function<void(CLXLowAllCloudViewController*)>& states)
{
    // A drive the hub does not hold: nothing is listed and no request leaves.
    auto* v = new CLXLowAllCloudViewController(nullptr, QStringLiteral("gallery"));
    v->setFixedSize(900, 420);
    sheet->whenShown([v, mode, states] {
        const double scale = CLXAnimation::durationScale();
        CLXAnimation::setDurationScale(0);
        v->toolBarButtonIsEnabled(true);
        v->showViewMode(0);
        v->changeContentViewWithDataArr(rows(), true);
        v->showViewMode(mode);
        v->itemTableView()->layoutRowViews();
        QCoreApplication::processEvents();
        states(v);
        QCoreApplication::processEvents();
        CLXAnimation::setDurationScale(scale);
    });
    return v;
}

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
    v->promptDic().insert(key + u'_' + type, CLXBatchEntry{model, items, v->doubleclickCount()});
    const QList<CLXDriveModelPtr> all = v->dataSourAryM();
    for (const auto& [index, success] : reports) {
        const QVariantMap report{{"type", type}, {"deleteItem", all.at(index)->itemIDOrPath()}};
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
                  })});
    sheet->addRow("detail panel: a file (list), its location, size and dates",
                  {view(sheet, 0, [](CLXLowAllCloudViewController* v) {
                      v->collectionView()->setSelectionIndexes({1});
                      v->showDetailView(CLXActionSender::selection());
                  })});
    sheet->addRow("detail panel: a Dropbox folder, one row", {view(sheet, 1, [](CLXLowAllCloudViewController* v) {
                      v->showDetailView(CLXActionSender::forItem(v->dataSourAryM().first()));
                  })});
    sheet->addRow("list: a rename sent, the row waits", {view(sheet, 0, [](CLXLowAllCloudViewController* v) {
                      v->rename(CLXActionSender::forItem(v->dataSourAryM().at(2)));
                      if (v->nameField())
                          v->execRename(QStringLiteral("Pond"));
                  })});
    sheet->addRow("grid: a forbidden character typed, the popover under the name",
                  {view(sheet, 1, [](CLXLowAllCloudViewController* v) {
                      v->rename(CLXActionSender::forItem(v->dataSourAryM().at(1)));
                      if (QLineEdit* field = v->nameField()) {
                          field->setText(QStringLiteral("Sea"));
                          v->promptNoContainSpecialChar();
                      }
                  })});
    auto* popover = new CLXSpecialCharPopover;
    // Shown here inside the sheet; in the program it is a window of its own under the field.
    popover->setWindowFlags(Qt::Widget);
    popover->content()->retranslate();
    sheet->addRow("the popover about forbidden characters", {Page::holder(popover, popover->size())});
    sheet->addRow("delete of three, one report in: progress", {view(sheet, 0, [](CLXLowAllCloudViewController* v) {
                      batch(v, "delete", {2, 3, 4}, {{2, true}});
                  })});
    sheet->addRow("move of two, one failed: completed", {view(sheet, 1, [](CLXLowAllCloudViewController* v) {
                      batch(v, "move", {3, 4}, {{3, false}, {4, true}});
                  })});
    sheet->addRow("copy of two, both failed", {view(sheet, 0, [](CLXLowAllCloudViewController* v) {
                      batch(v, "copy", {3, 4}, {{3, false}, {4, false}});
                  })});
    return sheet;
}

Register resultsSheet({"folder-results", "Folder view results and detail panel", results});

} // namespace
