// Sheets of the list parts: the file list with its sort header in its row looks,
// the drag picture, the folder tree in every triangle state, and the analysis list.
#include "Gallery.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "core/SkinPalette.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "ui/controls/CLXAnalysisEntity.h"
#include "ui/controls/CLXAnalysisViewController.h"
#include "ui/controls/CLXArrowButton.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXDriveListModel.h"
#include "ui/controls/CLXFolderTreeController.h"
#include "ui/controls/CLXFolderTreeModel.h"
#include "ui/controls/CLXOutlineCellView.h"
#include "ui/controls/CLXOutlineTriangleView.h"
#include "ui/controls/CLXOutlineView.h"
#include "ui/controls/CLXScrollView.h"
#include "ui/controls/CLXTableHeaderView.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>

namespace {

using namespace gallery;

CLXDriveModelPtr item(const QString& name, const QString& icon, qint64 size, const QString& date,
                      const QString& extension, bool isFolder = false)
{
    auto m = std::make_shared<CLXDriveModel>();
    m->setFileName(name);
    m->setDisplayName(name);
    m->setIConimage(Bundle::imageNamed(icon));
    m->setFileSize(size);
    m->setLastModifiedDateString(date);
    m->setExtension(extension);
    m->setIsFolder(isFolder);
    return m;
}

QList<CLXDriveModelPtr> sampleRows()
{
    return {
        item("Documents", "def_folder_mac", 0, "2024-03-02 09:14", "", true),
        item("Holiday photos", "def_folder_mac", 0, "2024-02-27 18:40", "", true),
        item("Quarterly report.docx", "def_word", 284160, "2024-03-01 16:05", "docx"),
        item("Budget 2024.xlsx", "def_excel", 96512, "2024-02-29 11:32", "xlsx"),
        item("Beach at dusk.jpg", "def_image", 3145728, "2024-02-18 20:11", "jpg"),
        item("Interview.m4a", "def_m4a", 18874368, "2024-01-30 08:47", "m4a"),
        item("Launch deck.pptx", "def_ppt", 7340032, "2024-01-22 14:26", "pptx"),
        item("Notes.txt", "def_txtfiles", 2048, "2024-01-05 10:03", "txt"),
        item("Archive.zip", "def_compress", 524288000, "2023-12-31 23:59", "zip"),
    };
}

// The column starts of the header, applied to the list's columns.
void alignColumns(CLXCustomTableView* table, const CLXTableHeaderView* header)
{
    const auto c = header->columnStarts();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setColumnWidth(0, int(c[1]));
    table->setColumnWidth(1, int(c[2] - c[1]));
    table->setColumnWidth(2, int(c[3] - c[2]));
}

// A file list as a page shows it: header on top, rows below in their looks.
QWidget* fileList(Page* page, bool search, const std::function<void(CLXCustomTableView*)>& states)
{
    auto* box = new QWidget;
    box->setFixedSize(972, 38 + 9 * 30);
    auto* header = new CLXTableHeaderView(box);
    header->setGeometry(0, 0, 972, 38);
    header->setIsSearch(search);
    auto* scroll = new CLXScrollView(box);
    scroll->setGeometry(0, 38, 972, 9 * 30);
    auto* table = new CLXCustomTableView;
    scroll->setDocumentView(table);
    scroll->setListener(table);
    auto* model = new CLXDriveListModel(table);
    table->setModel(model);
    model->setRows(sampleRows());
    alignColumns(table, header);
    page->whenShown([table, header, states] {
        alignColumns(table, header);
        table->layoutRowViews();
        states(table);
    });
    if (!search) {
        header->currentButtonClick("name");
        header->nameArrow()->setIsAscending(true);
    } else {
        header->currentButtonClick("date");
    }
    return box;
}

QWidget* lists()
{
    UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
    auto* page = new Page("List views", {"shown"});
    page->addRow("file list: row 1 under the pointer, rows 3-4 selected, sorted by name", {fileList(page, false, [](CLXCustomTableView* t) {
                     t->selectRowIndexes({3, 4}, false);
                     t->mouseMovedTo(QPointF(200, 1 * 30 + 15));
                 })});
    page->addRow("search layout: selected row under the pointer, sorted by date", {fileList(page, true, [](CLXCustomTableView* t) {
                     t->selectRowIndexes({2}, false);
                     t->mouseMovedTo(QPointF(200, 2 * 30 + 15));
                 })});

    // The drag picture of two rows with the page's count, on a checked ground.
    auto* drag = new QLabel;
    drag->setFixedSize(700, 80);
    auto* source = fileList(page, false, [](CLXCustomTableView*) {});
    source->setParent(drag);
    source->hide();
    page->whenShown([drag, source] {
        auto* table = source->findChild<CLXCustomTableView*>();
        source->resize(972, 38 + 9 * 30);
        table->resize(972, 9 * 30);
        table->layoutRowViews();
        table->selectRowIndexes({2, 3}, false);
        table->setSelectedCount(12);
        const QImage picture = table->dragImageForRowsWithIndexes({2, 3}, QPoint(120, 2 * 30 + 15));
        QPixmap ground(700, 80);
        ground.fill(QColor(236, 238, 242));
        QPainter painter(&ground);
        for (int y = 0; y < 80; y += 8)
            for (int x = (y / 8) % 2 * 8; x < 700; x += 16)
                painter.fillRect(x, y, 8, 8, QColor(222, 225, 230));
        painter.drawImage(QPointF(20, (80 - picture.height()) / 2.0), picture);
        painter.setPen(QColor(150, 150, 150));
        painter.drawRect(QRectF(20, (80 - picture.height()) / 2.0, picture.width(), picture.height()).adjusted(-0.5, -0.5, 0.5, 0.5));
        painter.end();
        drag->setPixmap(ground);
    });
    page->addRow("drag picture: rows 2-3 with the count 12 (outlined)", {drag});
    return page;
}
Register listsSheet({"list-views", "List views", lists});

// ---------------------------------------------------------------- folder tree

QWidget* folderTree()
{
    auto* page = new Page("Folder tree", {"shown"});
    auto* box = new QWidget;
    box->setFixedSize(320, 9 * 28);
    auto* scroll = new CLXScrollView(box);
    scroll->setGeometry(0, 0, 320, 9 * 28);
    scroll->setHastopBorder(true, true, true, true);
    auto* tree = new CLXOutlineView;
    scroll->setDocumentView(tree);
    scroll->setListener(tree);
    auto* model = new CLXFolderTreeModel(tree);
    auto folder = [](const QString& name) {
        auto m = item(name, "def_folder_mac", 0, "", "", true);
        return m;
    };
    const QList<CLXDriveModelPtr> roots = {folder("Documents"), folder("Photos"), folder("Music"), folder("Projects")};
    const QList<CLXDriveModelPtr> children = {folder("Invoices"), folder("Scans"), folder("Empty folder")};
    auto* controller = new CLXFolderTreeController(
        tree, model,
        [children](const CLXDriveModelPtr& f, CLXFolderTreeController::ChildrenLoaded done) {
            if (f->fileName() == "Documents")
                done(true, children);
            else if (f->fileName() == "Empty folder")
                done(true, {});
            // "Scans" keeps loading.
        },
        tree);
    model->setRoots(roots);
    page->whenShown([tree, controller, roots, children] {
        auto click = [&](const CLXDriveModelPtr& m) {
            tree->layoutRowViews();
            controller->changeDriveState(m, nullptr);
            tree->layoutRowViews();
        };
        click(roots[0]);
        click(children[2]);
        click(children[1]);
        tree->selectionModel()->select(tree->model()->index(0, 0, tree->model()->index(0, 0)),
                                       QItemSelectionModel::ClearAndSelect);
        tree->layoutRowViews();
        tree->mouseMovedTo(QPointF(150, 4 * 28 + 14));
    });
    page->addRow("Documents open: Invoices selected and closed, Scans loading, Empty folder without children; Photos under the pointer", {box});

    std::vector<QWidget*> triangles;
    for (int state : {0, 1, 2, 3}) {
        auto* t = new CLXOutlineTriangleView;
        t->setShowType(state);
        triangles.push_back(Page::holder(t, {16, 28}));
    }
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    const QStringList names = {"0 open", "1 closed", "2 loading", "3 none"};
    for (size_t i = 0; i < triangles.size(); ++i) {
        auto* cell = new QWidget;
        auto* v = new QVBoxLayout(cell);
        v->addWidget(triangles[i], 0, Qt::AlignHCenter);
        auto* label = new QLabel(names[int(i)]);
        label->setTextFormat(Qt::PlainText);
        v->addWidget(label, 0, Qt::AlignHCenter);
        layout->addWidget(cell);
    }
    page->addRow("triangle states", {row});
    return page;
}
Register treeSheet({"folder-tree", "Folder tree", folderTree});

// ---------------------------------------------------------------- analysis list

QWidget* analysisList()
{
    auto* page = new Page("Analysis list", {"one entry", "two entries", "four entries (scrolls)"});
    std::vector<QWidget*> cells;
    for (int count : {1, 2, 4}) {
        auto* frame = new QWidget;
        frame->setFixedSize(300, 300);
        frame->setAutoFillBackground(true);
        QPalette p = frame->palette();
        p.setColor(QPalette::Window, SkinPalette("mainView_bgColor"));
        frame->setPalette(p);
        auto* list = new CLXAnalysisViewController(frame);
        list->setGeometry(0, 0, 300, 0);
        for (int i = 0; i < count; ++i) {
            auto e = std::make_shared<CLXAnalysisEntity>();
            const QStringList titles = {"Analysing “Holiday photos”", "Analysing “Projects”", "Analysing “Music”",
                                        "Analysing “Scans”"};
            e->setTitleName(titles[i]);
            e->setPromptName(QString("Parsing %1 files, Total size %2 MB").arg(120 * (i + 1)).arg(3.5 * (i + 1)));
            list->loadDataItem(e);
        }
        cells.push_back(frame);
    }
    page->addRow("newest on top", cells);
    return page;
}
Register analysisSheet({"analysis-list", "Analysis list", analysisList});

} // namespace
