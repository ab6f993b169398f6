#include "ui/transfers/TransferTableCellViews.h"

#include "core/SkinPalette.h"
#include "platform/Bundle.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/HoverButton.h"
#include "ui/transfers/CLXTransferProgressView.h"
#include "ui/controls/LabelImage.h"

#include <cmath>

namespace {

constexpr int kButton = 24;

void setImage(QLabel* label, const QString& name)
{
    LabelImage::set(label, Bundle::imageNamed(name));
}

} // namespace

// ---- Common

TransferTableCellView::TransferTableCellView(int closeTag, QWidget* parent) : QWidget(parent)
{
    resize(600, kRowHeight);
    icon = new QLabel(this);
    icon->setScaledContents(true);
    cloudiCon = new QLabel(this);
    cloudiCon->setScaledContents(true);
    titleField = makeText(QStringLiteral("text_normalColor"), 13);
    downOrUpImage = new QLabel(this);
    closeButton = makeButton(QStringLiteral("transfer_delete"));
    closeButton->setTag(closeTag);
}

QLabel* TransferTableCellView::makeText(const QString& colourKey, qreal size)
{
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), size));
    // Inside a list a label would take the view's text role: it keeps its own.
    label->setForegroundRole(QPalette::WindowText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, SkinPalette(colourKey));
    label->setPalette(palette);
    return label;
}

HoverButton* TransferTableCellView::makeButton(const QString& image)
{
    auto* button = new HoverButton(this);
    const QImage picture = Bundle::imageNamed(image);
    button->setMouseEnteredImage(picture, picture, picture);
    button->resize(kButton, kButton);
    button->hide();
    return button;
}

void TransferTableCellView::setDriveModel(const std::shared_ptr<CLXDriveModel>& item)
{
    m_driveModel = item;
}

TransferState TransferTableCellView::itemState() const
{
    return m_driveModel ? m_driveModel->state() : TransferState::Idle;
}

void TransferTableCellView::mouseEntered()
{
    // The list reports the pointer at every move: only a crossing changes the look.
    if (m_pointerOver)
        return;
    m_pointerOver = true;
    applyLook(true);
}

void TransferTableCellView::mouseExited()
{
    if (!m_pointerOver)
        return;
    m_pointerOver = false;
    applyLook(false);
}

void TransferTableCellView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutFields();
}

void TransferTableCellView::layoutFields()
{
    const int w = width();
    icon->setGeometry(20, 18, 40, 40);
    titleField->setGeometry(72, 14, std::max(40, w - 72 - 170), 20);
    cloudiCon->setGeometry(72, 42, 16, 16);
    downOrUpImage->setGeometry(w - 124, 26, kButton, kButton);
    closeButton->move(w - 44, 26);
}

// ---- Upload and download rows

void TransferProgressCellView::setFailureText(const QString& text)
{
    m_failureText = text;
    downloadFaildField->setToolTip(text);
    layoutFields();
}

TransferProgressCellView::TransferProgressCellView(int closeTag, QWidget* parent)
    : TransferTableCellView(closeTag, parent)
{
    progessField = makeText(QStringLiteral("text_explainColor"), 12);
    downloadFaildField = makeText(QStringLiteral("signin_error_color"), 12);
    timeField = makeText(QStringLiteral("signin_error_color"), 12);
    progressView = new CLXTransferProgressView(this);
    downloadFaildField->hide();
    timeField->hide();
}

void TransferProgressCellView::layoutFields()
{
    TransferTableCellView::layoutFields();
    const int w = width();
    const int textWidth = std::max(40, w - 94 - 170);
    progessField->setGeometry(94, 40, textWidth, 20);
    // The time follows the failure text; both end before the direction mark.
    const int dayWidth = int(std::ceil(DesignFonts::textSize(timeField->text(), timeField->font()).width())) + 2;
    const int room = std::max(40, w - 124 - 8 - dayWidth - 8 - 94);
    const QString shown =
        downloadFaildField->fontMetrics().elidedText(m_failureText, Qt::ElideRight, room);
    if (downloadFaildField->text() != shown)
        downloadFaildField->setText(shown);
    const int failWidth = int(std::ceil(DesignFonts::textSize(shown, downloadFaildField->font()).width()));
    downloadFaildField->setGeometry(94, 40, std::min(room, failWidth + 2), 20);
    timeField->setGeometry(94 + std::min(room, failWidth + 2) + 8, 40, dayWidth, 20);
    progressView->setGeometry(w - 76, 26, CLXTransferProgressView::kSide, CLXTransferProgressView::kSide);
}

TransferDownTableCellView::TransferDownTableCellView(QWidget* parent)
    : TransferProgressCellView(kDownloadTag, parent)
{
    setObjectName(QStringLiteral("TransferDownCell"));
    pauseButton = makeButton(QStringLiteral("transfer_pause"));
    contiuneDownLoadButton = makeButton(QStringLiteral("transfer_start"));
    reDownLoad = makeButton(QStringLiteral("transfer_refresh"));
    layoutFields();
    applyLook(false);
}

void TransferDownTableCellView::layoutFields()
{
    TransferProgressCellView::layoutFields();
    const int x = width() - 76;
    for (HoverButton* button : {pauseButton, contiuneDownLoadButton, reDownLoad}) {
        if (button)
            button->move(x, 26);
    }
}

void TransferDownTableCellView::applyLook(bool over)
{
    const TransferState state = itemState();
    closeButton->setVisible(over);
    const bool failed = state == TransferState::DownloadFailed;
    const bool paused = state == TransferState::DownloadPaused;
    pauseButton->setVisible(over && !failed && !paused);
    contiuneDownLoadButton->setVisible(over && paused);
    reDownLoad->setVisible(over && failed);
    progressView->setVisible(!over && !failed && !paused);
    timeField->setVisible(failed);
    downloadFaildField->setVisible(failed);
    setImage(downOrUpImage, failed ? QStringLiteral("transfer_down2") : QStringLiteral("transfer_down"));
}

TransferUpTableCellView::TransferUpTableCellView(QWidget* parent) : TransferProgressCellView(kUploadTag, parent)
{
    setObjectName(QStringLiteral("TransferUpCell"));
    reUpLoad = makeButton(QStringLiteral("transfer_refresh"));
    layoutFields();
    applyLook(false);
}

void TransferUpTableCellView::layoutFields()
{
    TransferProgressCellView::layoutFields();
    if (reUpLoad)
        reUpLoad->move(width() - 76, 26);
}

void TransferUpTableCellView::applyLook(bool over)
{
    const bool failed = itemState() == TransferState::UploadFailed;
    closeButton->setVisible(over);
    reUpLoad->setVisible(over && failed);
    progressView->setVisible(!over && !failed);
    timeField->setVisible(failed);
    downloadFaildField->setVisible(failed);
    setImage(downOrUpImage, failed ? QStringLiteral("transfer_up2") : QStringLiteral("transfer_up"));
}

// ---- Finished row

TransferCompleteTableCellView::TransferCompleteTableCellView(QWidget* parent)
    : TransferTableCellView(kCompleteTag, parent)
{
    setObjectName(QStringLiteral("TransferComPleteCell"));
    sizeField = makeText(QStringLiteral("text_explainColor"), 12);
    timeFiled = makeText(QStringLiteral("text_explainColor"), 12);
    completeButton = makeButton(QStringLiteral("transfer_complete"));
    findButton = makeButton(QStringLiteral("transfer_find"));
    layoutFields();
    applyLook(false);
}

void TransferCompleteTableCellView::layoutFields()
{
    TransferTableCellView::layoutFields();
    const int w = width();
    // The day ends before the direction mark on the size line; the size keeps what is
    // left of that line, so the two never overlap at any width.
    const int timeWidth = int(std::ceil(DesignFonts::textSize(timeFiled->text(), timeFiled->font()).width())) + 2;
    const int timeX = std::max(94 + 40, w - 124 - 12 - timeWidth);
    timeFiled->setGeometry(timeX, 40, timeWidth, 20);
    sizeField->setGeometry(94, 40, std::max(0, std::min(160, timeX - 12 - 94)), 20);
    if (completeButton)
        completeButton->move(w - 44, 26);
    if (findButton)
        findButton->move(w - 76, 26);
}

void TransferCompleteTableCellView::applyLook(bool over)
{
    closeButton->setVisible(over);
    completeButton->setVisible(!over);
    findButton->setVisible(over && itemState() == TransferState::Downloaded);
    setImage(downOrUpImage, itemState() == TransferState::Downloaded ? QStringLiteral("transfer_down")
                                                                      : QStringLiteral("transfer_up"));
}
