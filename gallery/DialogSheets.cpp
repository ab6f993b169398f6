// Sheets of the folder dialogs and the image preview: the dialog rows in their
// states, the move dialog with a cloud's folders open, the upload dialog with two
// clouds ticked and with none, and the preview loaded, failed and zoomed.
#include "Gallery.h"

#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "hub/CLXCloudManager.h"
#include "platform/Bundle.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXFolderTreeModel.h"
#include "ui/controls/CLXOutlineTriangleView.h"
#include "ui/controls/CLXOutlineView.h"
#include "ui/dialogs/CLXAlertSuperView.h"
#include "ui/dialogs/CLXAlertTableRowView.h"
#include "ui/dialogs/CLXMoveAlertViewController.h"
#include "ui/dialogs/CLXPreviewWindowController.h"
#include "ui/dialogs/CLXUploadAlertViewController.h"
#include "ui/windows/CLXUpgradeWindow.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QStandardPaths>

namespace {

using namespace gallery;

CLXDriveModelPtr folder(const QString& name, int showType = CLXOutlineTriangleView::Collapsed)
{
    auto m = std::make_shared<CLXDriveModel>();
    m->setFileName(name);
    m->setItemIDOrPath(name);
    m->setIsFolder(true);
    m->setFileTypeEnum(FileTypeCode::Folder);
    m->setIConimage(Bundle::imageNamed(QStringLiteral("def_folder_mac40")));
    m->setShowType(showType);
    return m;
}

void settle(const std::function<bool()>& done = {})
{
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    } while (done && !done() && timer.elapsed() < 10000);
}

// ---------------------------------------------------------------- rows

QWidget* rowCell(bool hover, bool selected, bool styleNone)
{
    auto* label = new QLabel;
    CLXAlertTableRowView row;
    if (styleNone)
        row.setSelectionHighlightStyle(CLXTableRowView::SelectionHighlightStyle::None);
    if (hover)
        row.mouseEntered();
    QImage image(160, 28, QImage::Format_ARGB32);
    QPainter painter(&image);
    row.drawBackgroundInRect(painter, QRectF(0, 0, 160, 28));
    if (selected)
        row.drawSelectionInRect(painter, QRectF(0, 0, 160, 28));
    painter.setPen(SkinPalette(QStringLiteral("text_normalColor")));
    painter.drawText(QRectF(10, 0, 150, 28), Qt::AlignVCenter, QStringLiteral("Photos"));
    painter.end();
    label->setPixmap(QPixmap::fromImage(image));
    return label;
}

QWidget* rows()
{
    auto* page = new Page("Dialog rows", {"plain", "hover", "selected", "selected under the pointer", "selected, style none"});
    page->addRow("CLXAlertTableRowView", {rowCell(false, false, false), rowCell(true, false, false),
                                          rowCell(false, true, false), rowCell(true, true, false),
                                          rowCell(false, true, true)});
    return page;
}
Register rowSheet({"dialog-rows", "Dialog rows", rows});

// ---------------------------------------------------------------- dialogs

// A window of the given size with an alert host; `present` opens a dialog in it and
// the picture is taken once it has landed.
QLabel* dialogCell(Page* page, QSize size, std::function<void(CLXAlertSuperView*)> present)
{
    auto* label = new QLabel;
    label->setFixedSize(size);
    page->whenShown([label, size, present] {
        const double scale = CLXAnimation::durationScale();
        CLXAnimation::setDurationScale(0);
        QWidget window;
        window.resize(size);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(232, 234, 238));
        window.setPalette(palette);
        auto* host = new CLXAlertSuperView(&window);
        host->setGeometry(window.rect());
        window.show();
        present(host);
        settle();
        label->setPixmap(window.grab());
        CLXAnimation::setDurationScale(scale);
    });
    return label;
}

QWidget* dialogs()
{
    auto* page = new Page("Folder dialogs", {"", ""});
    page->addRow("Move: a cloud's folders, Photos open and chosen; copy at the top",
                 {dialogCell(page, {640, 470},
                             [](CLXAlertSuperView* host) {
                                 auto* move = new CLXMoveAlertViewController(host);
                                 move->showMoveDestinationWith(nullptr, host, QStringLiteral("0"), {}, true,
                                                               [](const CLXDriveModelPtr&) {});
                                 const auto root = move->rootItem();
                                 root->setFileName(QStringLiteral("Dropbox"));
                                 root->setIConimage(Bundle::imageNamed(QStringLiteral("add_dropbox")));
                                 auto photos = folder(QStringLiteral("Photos"), CLXOutlineTriangleView::Expanded);
                                 CLXFolderTreeModel* model = move->treeModel();
                                 model->setChildren(model->indexOf(root.get()),
                                                    {folder(QStringLiteral("Documents")), photos,
                                                     folder(QStringLiteral("Projects"))});
                                 model->setChildren(model->indexOf(photos.get()),
                                                    {folder(QStringLiteral("Holiday"), CLXOutlineTriangleView::NoChildren)});
                                 root->setHasLoadchid(true);
                                 root->setShowType(CLXOutlineTriangleView::Expanded);
                                 move->outLineView()->expandAll();
                                 move->outLineView()->selectionModel()->select(
                                     model->indexOf(photos.get()),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                             }),
                  dialogCell(page, {640, 470}, [](CLXAlertSuperView* host) {
                      auto* copy = new CLXMoveAlertViewController(host);
                      copy->showMoveDestinationWith(nullptr, host, QStringLiteral("0"), {}, false,
                                                    [](const CLXDriveModelPtr&) {});
                      const auto root = copy->rootItem();
                      root->setFileName(QStringLiteral("Google Drive"));
                      root->setIConimage(Bundle::imageNamed(QStringLiteral("add_google")));
                      copy->treeModel()->modelChanged(root.get());
                  })});
    page->addRow("Upload: no linked cloud takes uploads",
                 {dialogCell(page, {640, 500},
                             [](CLXAlertSuperView* host) {
                                 auto* upload = new CLXUploadAlertViewController(host);
                                 upload->showUploadAlertViewWithSuperView(host, {QStringLiteral("/tmp/a.txt")}, false,
                                                                          nullptr, nullptr);
                             }),
                  nullptr});
    return page;
}
Register dialogSheet({"dialogs", "Folder dialogs", dialogs});

// ---------------------------------------------------------------- preview

QImage landscape(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(96, 160, 235));
    sky.setColorAt(1, QColor(250, 214, 170));
    p.fillRect(img.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 204, 64));
    p.drawEllipse(QPointF(size.width() * 0.7, size.height() * 0.45), size.height() * 0.12, size.height() * 0.12);
    p.setBrush(QColor(70, 150, 90));
    p.drawRect(QRectF(0, size.height() * 0.7, size.width(), size.height() * 0.3));
    return img;
}

// An image row whose large thumbnail is already in the cache fields.
CLXDriveModelPtr cachedImage(const QString& name, QSize size)
{
    auto m = std::make_shared<CLXDriveModel>();
    m->setFileName(name);
    m->setFileTypeEnum(FileTypeCode::Image);
    m->setTransferImage(Bundle::imageNamed(QStringLiteral("def_image40")));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    landscape(size).save(&buffer, "PNG");
    const QString rest = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                             .filePath(QStringLiteral("nubelink-gallery-%1").arg(name));
    QFile file(rest);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes.mid(32));
    m->setFirstImageData(bytes.left(32));
    m->setOtherImageDataPath(rest);
    return m;
}

QLabel* previewCell(Page* page, std::function<void(CLXPreviewWindowController*)> state, bool withImages = true)
{
    auto* label = new QLabel;
    label->setFixedSize(450, 320);
    page->whenShown([label, state, withImages] {
        QList<CLXDriveModelPtr> images;
        if (withImages)
            images = {cachedImage(QStringLiteral("Sunrise.jpg"), {640, 420}),
                      cachedImage(QStringLiteral("Meadow.png"), {300, 200})};
        else
            images = {std::make_shared<CLXDriveModel>()};
        if (!withImages)
            images[0]->setFileName(QStringLiteral("Beach.jpg"));
        auto* preview = new CLXPreviewWindowController(images, nullptr, images[0]);
        preview->window()->resize(900, 640);
        preview->showOver(nullptr);
        settle([preview] { return !preview->isLoading(); });
        state(preview);
        settle();
        label->setPixmap(preview->window()->grab().scaled(450, 320, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        preview->closeWindow();
        settle();
    });
    return label;
}

QWidget* previews()
{
    auto* page = new Page("Image preview (900 x 640, shown at half size)", {"", ""});
    page->addRow("loaded (1 of 2); zoomed in two steps and turned",
                 {previewCell(page, [](CLXPreviewWindowController*) {}),
                  previewCell(page, [](CLXPreviewWindowController* p) {
                      p->scaleImageViewWithZoomFactor(p->imageView()->zoomFactor(), true);
                      p->scaleImageViewWithZoomFactor(p->imageView()->zoomFactor(), true);
                      p->rotateRight();
                  })});
    page->addRow("the zoom slider open; a failed load with its retry link",
                 {previewCell(page, [](CLXPreviewWindowController* p) { p->doZoom(); }),
                  previewCell(page, [](CLXPreviewWindowController*) {}, false)});
    return page;
}
Register previewWindowSheet({"preview-window", "Image preview", previews});

} // namespace
