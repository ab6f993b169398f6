// The folder view of a cloud: a folder as tiles (one selected, one under the
// pointer with its tool bar, one busy), as rows (one hovered with its buttons, one
// busy), and the three no-data pages.
#include "Gallery.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/folder/CLXFileTableCellView.h"
#include "ui/folder/CLXLowAllCloudViewController.h"
#include "ui/pages/CLXBlankDraggableCollectionView.h"

#include <QCoreApplication>
#include <QMouseEvent>

namespace {

using namespace gallery;

CLXDriveModelPtr item(const QString& name, const QString& icon, qint64 size, const QString& date, bool isFolder = false)
{
    auto m = std::make_shared<CLXDriveModel>();
    m->setFileName(name);
    m->setDisplayName(name);
    m->setItemIDOrPath(QStringLiteral("id:") + name);
    m->setDriveType(QStringLiteral("dropbox"));
    m->setIConimage(Bundle::imageNamed(icon));
    m->setFileSize(size);
    m->setLastModifiedDateString(date);
    m->setExtension(isFolder ? QStringLiteral("Folder") : name.section(u'.', -1));
    m->setIsFolder(isFolder);
    return m;
}

QList<CLXDriveModelPtr> rows()
{
    auto busy = item("Old draft.docx", "def_word", 40960, "2024-01-12 08:30");
    busy->setIsForbiddden(true);
    auto starred = item("Budget 2024.xlsx", "def_excel", 96512, "2024-02-29 11:32");
    starred->setIsStar(true);
    return {
        item("Documents", "def_folder_mac", 0, "2024-03-02 09:14", true),
        item("Holiday photos", "def_folder_mac", 0, "2024-02-27 18:40", true),
        item("Quarterly report.docx", "def_word", 284160, "2024-03-01 16:05"),
        starred,
        item("Beach at dusk.jpg", "def_image", 3145728, "2024-02-18 20:11"),
        busy,
        item("Meeting notes with a rather long name.txt", "def_txtfiles", 2048, "2024-01-05 10:03"),
    };
}

void hover(QWidget* viewport, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), viewport->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                     {});
    QCoreApplication::sendEvent(viewport, &move);
}

CLXLowAllCloudViewController* view(Page* sheet, QSize size, const std::function<void(CLXLowAllCloudViewController*)>& states)
{
    // A drive the hub does not hold: nothing is listed; the sheet hands the rows over.
    auto* v = new CLXLowAllCloudViewController(nullptr, QStringLiteral("gallery"));
    v->setFixedSize(size);
    sheet->whenShown([v, states] {
        const double scale = CLXAnimation::durationScale();
        CLXAnimation::setDurationScale(0);
        // Rows handed over as a listing's would be: the tool bar is live.
        v->toolBarButtonIsEnabled(true);
        states(v);
        QCoreApplication::processEvents();
        CLXAnimation::setDurationScale(scale);
    });
    return v;
}

QWidget* folders()
{
    UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
    auto* sheet = new Page("Folder view", {"shown"});
    sheet->addRow("grid: tile 3 selected, tile 2 under the pointer, tile 6 busy",
                  {view(sheet, {900, 420}, [](CLXLowAllCloudViewController* v) {
                      v->showViewMode(0);
                      v->changeContentViewWithDataArr(rows(), true);
                      v->showViewMode(1);
                      auto* grid = v->collectionView();
                      grid->setSelectionIndexes({2});
                      v->changeCheckButtonState();
                      QCoreApplication::processEvents();
                      const QRect tile = grid->itemViewRect(1);
                      hover(grid->viewport(), tile.center());
                  })});
    sheet->addRow("list: row 4 hovered with its buttons, rows 1 and 3 checked, row 6 busy",
                  {view(sheet, {900, 460}, [](CLXLowAllCloudViewController* v) {
                      v->showViewMode(0);
                      v->changeContentViewWithDataArr(rows(), true);
                      v->collectionView()->setSelectionIndexes({0, 2});
                      v->itemTableView()->layoutRowViews();
                      QCoreApplication::processEvents();
                      for (auto* row : v->itemTableView()->viewport()->findChildren<CLXFileTableCellView*>()) {
                          if (row->cellRow() == 3)
                              row->mouseEntered();
                      }
                  })});
    const QSize small(440, 300);
    sheet->addRow("no-data pages: empty folder, failed listing, sign in again",
                  {view(sheet, small, [](CLXLowAllCloudViewController* v) { v->changeContentViewWithDataArr({}, true); })});
    sheet->addRow("", {view(sheet, small, [](CLXLowAllCloudViewController* v) {
                      v->loadDriveDataFail({}, DriveEvent::FolderListing);
                  })});
    sheet->addRow("", {view(sheet, small, [](CLXLowAllCloudViewController* v) {
                      v->changeContentViewWithDataArr({}, true);
                      v->configNoDataViewIsNoInternet(int(NoDataForm::SignIn));
                  })});
    return sheet;
}

Register folderSheet({"folder-view", "Folder view", folders});

} // namespace
