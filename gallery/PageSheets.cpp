// The file-list page base: the list with its count bar and a banner at rest, the
// grid over the same rows and selection with a batch banner, and names that show
// escaped.
#include "Gallery.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXPromptView.h"
#include "ui/pages/CLXBaseViewController.h"
#include "ui/pages/CLXBlankDraggableCollectionView.h"

#include <QCoreApplication>

namespace {

using namespace gallery;

// Builds one row's model with the same text as file name and display name; folders get an empty
// extension, and files take the text after the last dot, so "Budget 2024.xlsx" gives "xlsx".
CLXDriveModelPtr item(const QString& name, const QString& icon, qint64 size, const QString& date, bool isFolder = false)
{
    auto m = std::make_shared<CLXDriveModel>();
    m->setFileName(name);
    m->setDisplayName(name);
    m->setIConimage(Bundle::imageNamed(icon));
    m->setFileSize(size);
    m->setLastModifiedDateString(date);
    m->setExtension(isFolder ? QString() : name.section(u'.', -1));
    m->setIsFolder(isFolder);
    return m;
}

QList<CLXDriveModelPtr> rows()
{
    // Seven rows with the two folders first; the last two names hold a control character and a
    // line break, and the last still yields the extension "txt".
    return {
        item("Documents", "def_folder_mac", 0, "2024-03-02 09:14", true),
        item("Holiday photos", "def_folder_mac", 0, "2024-02-27 18:40", true),
        item("Quarterly report.docx", "def_word", 284160, "2024-03-01 16:05"),
        item("Budget 2024.xlsx", "def_excel", 96512, "2024-02-29 11:32"),
        item("Beach at dusk.jpg", "def_image", 3145728, "2024-02-18 20:11"),
        item(QString::fromUtf8("invoice\u202Efdp.exe"), "def_txtfiles", 4096, "2024-02-02 12:00"),
        item("two\nlines.txt", "def_txtfiles", 12, "2024-01-05 10:03"),
    };
}

// Builds a 900 x 420 page over a fresh rows() list at once, but chooses the view and runs states
// only when the sheet is shown; view is 0 for the list rows and 1 for the grid row of this sheet.
CLXBaseViewController* page(Page* sheet, int view, const std::function<void(CLXBaseViewController*)>& states)
{
    auto* p = new CLXBaseViewController(nullptr);
    p->setFixedSize(900, 420);
    p->setDataSourAryM(rows());
    sheet->whenShown([p, view, states] {
        p->setCurSelectView(view);
        // The table's row views are laid out before states act on them.
        p->itemTableView()->layoutRowViews();
        // Banners are pictured where they come to rest.
        const double scale = CLXAnimation::durationScale();
        // At zero duration the banners that states starts finish at once; the old scale is saved
        // first and put back only after one event-loop pass has let them settle.
        CLXAnimation::setDurationScale(0);
        states(p);
        QCoreApplication::processEvents();
        CLXAnimation::setDurationScale(scale);
    });
    return p;
}

// Each row gets its own CLXBaseViewController with its own models, so selections in one page do
// not reach another.
QWidget* pages()
{
    UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
    auto* sheet = new Page("File page", {"shown"});
    sheet->addRow("list: rows 3-4 selected, count bar, a one-shot banner at rest",
                  {page(sheet, 0, [](CLXBaseViewController* p) {
                      // Indexes are zero-based: {2, 3} are the third and fourth rows, the "rows
                      // 3-4" of the title.
                      p->itemTableView()->selectRowIndexes({2, 3}, false);
                      // The first argument, 7, equals the number of entries rows() returns.
                      p->showDetailCountViewWithTotalCount(7, 2, 2, QString());
                      p->loadPromtViewTitle(QStringLiteral("Renamed"), 0);
                  })});
    sheet->addRow("grid: the same rows, rows 1 and 5 selected, a batch banner in progress",
                  {page(sheet, 1, [](CLXBaseViewController* p) {
                      // {0, 4} are the first and fifth items, "Documents" and "Beach at dusk.jpg",
                      // the "rows 1 and 5" of the title.
                      p->collectionView()->setSelectionIndexes({0, 4});
                      p->showDetailCountViewWithTotalCount(7, 2, 0, QStringLiteral("3.3 MB"));
                      // The banner returned here is passed on, so the completion text is shown for
                      // that same banner.
                      auto* banner = p->loadDeletePromtViewTitle(QStringLiteral("Deleting 2 items"));
                      p->showDeleteCompleteStr(QStringLiteral("Starred 1 of 3 items"), false, banner);
                  })});
    sheet->addRow("failure banner in the list", {page(sheet, 0, [](CLXBaseViewController* p) {
                      p->showDetailCountViewWithTotalCount(7, 2, 0, QString());
                      // As in the grid row, the returned banner is handed to the failure call so
                      // its text goes to that banner.
                      auto* banner = p->loadDeletePromtViewTitle(QStringLiteral("Unstarring"));
                      p->showDeleteFailedStr(QStringLiteral("The items could not be unstarred."), banner);
                  })});
    return sheet;
}

// Registers the sheet under the key "file-page" with its title and builder.
Register pageSheet({"file-page", "File page", pages});

} // namespace
