// Sheets of the transfer list: its rows in their states, the progress ring, the
// clear-all question and the tip bubble, and the whole pane with items in it.
#include "Gallery.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "core/LocalizedText.h"
#include "core/StringHelper.h"
#include "core/TempHelper.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXSelectedButton.h"
#include "ui/transfers/CLXTransferPopoverController.h"
#include "ui/transfers/CLXTransferProgressView.h"
#include "ui/transfers/CLXTransferTipShadowsView.h"
#include "ui/transfers/CLXTransferViewController.h"
#include "ui/transfers/TransferTableCellViews.h"

#include <QDateTime>

namespace {

using namespace gallery;

std::shared_ptr<CLXDriveModel> item(const QString& name, TransferState state, double progress, bool isDownLoad,
                                    bool isFolder = false)
{
    auto model = std::make_shared<CLXDriveModel>();
    model->setFileName(name);
    model->setState(state);
    model->setProgress(progress);
    model->setIsDownLoad(isDownLoad);
    model->setIsFolder(isFolder);
    model->setDriveType(QStringLiteral("dropbox"));
    model->setFileSize(1536000);
    model->setCompleteInterval(QDateTime::currentSecsSinceEpoch());
    model->setCurrentProgressStr(progress > 0 ? QStringLiteral("%1%").arg(int(progress))
                                              : LocalizedText(QStringLiteral("transfer_waiting")));
    return model;
}

// A row filled the way the list fills it.
QWidget* row(TransferTableCellView* cell, const std::shared_ptr<CLXDriveModel>& model, bool over)
{
    // Sizes the cell to 560 by kRowHeight before it is filled; Page::holder later fixes the box to
    // the same size, so the cell fills its grid cell exactly.
    cell->resize(560, TransferTableCellView::kRowHeight);
    cell->setDriveModel(model);
    cell->titleField->setText(model->fileName());
    cell->icon->setPixmap(QPixmap::fromImage(TempHelper::loadFileImage(
        model->isFolder() ? FileTypeCode::Folder : TempHelper::getFileFormatWithExtension(model->fileName().section('.', -1)))));
    cell->cloudiCon->setPixmap(QPixmap::fromImage(TempHelper::getCloudRowImage(model->driveType())));
    // qobject_cast picks the branch from the cell's actual type. A cell that is neither a progress
    // cell nor a complete cell gets only the title, the file icon and the cloud image set above.
    if (auto* progress = qobject_cast<TransferProgressCellView*>(cell)) {
        progress->progessField->setText(model->currentProgressStr());
        progress->progressView->setIsDownLoad(model->isDownLoad());
        progress->progressView->setProgress(model->progress());
        progress->downloadFaildField->setText(LocalizedText(QStringLiteral("TransferControl_TransferingFailedTxt")));
        progress->timeField->setText(LocalizedText(QStringLiteral("Date_Today")));
        // The progress text is shown only while isFinalTransferState is false for the model's
        // state. The failure text is set either way, and its visibility is not touched here.
        const bool failed = isFinalTransferState(model->state());
        progress->progessField->setVisible(!failed);
    } else if (auto* done = qobject_cast<TransferCompleteTableCellView*>(cell)) {
        // The size is formatted with two decimal places from the model's byte count, which item
        // sets to 1536000 for every row.
        done->sizeField->setText(StringHelper::getFileSizeString(model->fileSize(), 2));
        done->timeFiled->setText(LocalizedText(QStringLiteral("Date_Today")));
    }
    // Called last, after every field is filled. over is true for the page's second column and
    // false for the first.
    cell->applyLook(over);
    return Page::holder(cell, {560, TransferTableCellView::kRowHeight});
}

QWidget* rows()
{
    // The two column titles match the two cells each case adds below, with the away look first.
    auto* page = new Page("Transfer rows", {"pointer away", "pointer over"});
    struct Case {
        QString name;
        std::function<TransferTableCellView*()> make;
        std::shared_ptr<CLXDriveModel> model;
    };
    // make returns a new cell on each call, because a widget can sit in only one holder. The two
    // cells of a case share one model object.
    const std::vector<Case> cases = {
        {"Download, running", [] { return new TransferDownTableCellView; },
         item("Holiday photos", TransferState::Downloading, 42, true, true)},
        {"Download, waiting", [] { return new TransferDownTableCellView; },
         item("report.pdf", TransferState::DownloadWaiting, 0, true)},
        {"Download, paused", [] { return new TransferDownTableCellView; },
         item("video.mp4", TransferState::DownloadPaused, 63, true)},
        {"Download, failed", [] { return new TransferDownTableCellView; },
         item("notes.txt", TransferState::DownloadFailed, 0, true)},
        {"Upload, running", [] { return new TransferUpTableCellView; },
         item("budget.xlsx", TransferState::Uploading, 80, false)},
        {"Upload, failed", [] { return new TransferUpTableCellView; },
         item("slides.key", TransferState::UploadFailed, 0, false)},
        {"Finished download", [] { return new TransferCompleteTableCellView; },
         item("report.pdf", TransferState::Downloaded, 0, true)},
        {"Finished upload", [] { return new TransferCompleteTableCellView; },
         item("budget.xlsx", TransferState::Uploaded, 0, false)},
    };
    // The cells go in column order: row(..., false) under "pointer away", row(..., true) under
    // "pointer over".
    for (const Case& c : cases)
        page->addRow(c.name, {row(c.make(), c.model, false), row(c.make(), c.model, true)});
    return page;
}

QWidget* rings()
{
    // The column titles are the progress values passed below. The last value, 150, lies beyond
    // 100, so the sheet shows how the ring draws a value above full.
    auto* page = new Page("Progress ring", {"0", "25", "50", "75", "100", "150"});
    // Two rows, download first and then upload. Each has one 24 by 24 ring per value, in the order
    // of the column titles.
    for (const bool down : {true, false}) {
        std::vector<QWidget*> cells;
        for (const double p : {0.0, 25.0, 50.0, 75.0, 100.0, 150.0}) {
            auto* ring = new CLXTransferProgressView;
            ring->setIsDownLoad(down);
            ring->setProgress(p);
            cells.push_back(Page::holder(ring, {24, 24}));
        }
        page->addRow(down ? "Download" : "Upload", cells);
    }
    return page;
}

QWidget* popoverAndTip()
{
    auto* page = new Page("Clear-all question and tip bubble", {"look"});
    // The question is boxed at its own kWidth and kHeight constants rather than at a size chosen
    // here.
    auto* question = new CLXTransferPopoverController;
    page->addRow("Clear-all question", {Page::holder(question, {CLXTransferPopoverController::kWidth,
                                                                 CLXTransferPopoverController::kHeight})});
    auto* tip = new CLXTransferTipShadowsView;
    tip->resize(320, 60);
    // Every "%d" in the localized tip text becomes "3", so the bubble shows a count of three.
    tip->setShowString(LocalizedText(QStringLiteral("TransferControl_DownLoadTips1")).replace("%d", "3"));
    page->addRow("Tip bubble", {Page::holder(tip, {320, 60})});
    return page;
}

// A pane on its download tab: one running, one waiting and one paused download, or the
// three paused (the bottom button then offers to resume them).
CLXTransferViewController* downloadPane(bool allPaused)
{
    // All three items go in as Idle. Their states are set afterwards through downLoadAryM, which
    // must hold them at indexes 0 to 2 in the order given.
    auto* list = new CLXTransferViewController;
    list->resize(760, 420);
    list->addNewDownloadAry(TransferItems{item("Holiday photos", TransferState::Idle, 0, true, true),
                             item("report.pdf", TransferState::Idle, 0, true),
                             item("video.mp4", TransferState::Idle, 0, true)});
    const auto& downloads = list->downLoadAryM();
    // With allPaused the three end up DownloadPaused. Otherwise they are Downloading at 42,
    // DownloadWaiting at 0 and DownloadPaused at 63, one of each state.
    downloads[0]->setState(allPaused ? TransferState::DownloadPaused : TransferState::Downloading);
    downloads[0]->setProgress(42);
    downloads[0]->setCurrentProgressStr(QStringLiteral("42%"));
    downloads[1]->setState(allPaused ? TransferState::DownloadPaused : TransferState::DownloadWaiting);
    downloads[2]->setState(TransferState::DownloadPaused);
    downloads[2]->setProgress(63);
    downloads[2]->setCurrentProgressStr(QStringLiteral("63%"));
    // Switches the pane to the tab behind downLoadBtn, so the picture shows the three downloads.
    list->switchView(list->downLoadBtn);
    return list;
}

QWidget* pane()
{
    auto* page = new Page("Transfer list", {"downloads", "paused downloads", "empty uploads"});
    // This pane gets no items at all. It is only sized to match the other two cells of the row.
    auto* empty = new CLXTransferViewController;
    empty->resize(760, 420);
    page->addRow("Pane", {Page::holder(downloadPane(false), {760, 420}), Page::holder(downloadPane(true), {760, 420}),
                          Page::holder(empty, {760, 420})});
    return page;
}

// Each Register names a sheet by file name and title and gives the builder that main calls through
// sheets() to render it.
Register rowSheet({"transfer-rows", "Transfer rows", rows});
Register ringSheet({"transfer-ring", "Progress ring", rings});
Register popoverSheet({"transfer-popover-tip", "Clear-all question and tip bubble", popoverAndTip});
Register paneSheet({"transfer-list", "Transfer list", pane});

} // namespace
