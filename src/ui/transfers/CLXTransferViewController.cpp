/*
 * Runs the transfer pane: three lists of transfer items (uploads, downloads, finished) from a
 * TransferCenter, each with its own model, scroll view and table. Only the selected tab's table is
 * shown, and an empty list shows the no-data picture instead. Changes to the center's lists are
 * merged into one refresh per event-loop turn, which rewrites the bottom count, the clear-all
 * title and the pause-all title. Row buttons call slots here by name; each slot finds its item
 * through the button's parent cell and hands the work to the center. A language notification
 * relabels everything on the main thread.
 */
#include "ui/transfers/CLXTransferViewController.h"

#include "CloudAPI/transfer/TransferText.h"
#include "core/DateHelper.h"
#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "core/TempHelper.h"
#include "hub/CLXCloudManager.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/Workspace.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXBorderRectAndColorView.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXScrollView.h"
#include "ui/controls/CLXSelectedButton.h"
#include "ui/controls/CLXTableRowView.h"
#include "ui/controls/CLXWhiteView.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/HoverButton.h"
#include "ui/dialogs/CLXAlertSuperView.h"
#include "ui/dialogs/CLXAlertViewController.h"
#include "ui/transfers/CLXTransferProgressView.h"
#include "ui/transfers/ListPaneParts.h"
#include "ui/transfers/TransferListModel.h"
#include "ui/transfers/TransferTableCellViews.h"
#include "ui/controls/LabelImage.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QRegion>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const QString kLanguageChanged = QStringLiteral("change_all_language");

QFont bodyFont(qreal size = 12)
{
    return DesignFonts::font(QStringLiteral("Helvetica Neue"), size);
}

// Width of a bottom button: its title in Helvetica Neue 12, whole points, plus 10.
int titleWidth(const CLXSelectedButton* button)
{
    // The width is truncated to whole points before the 10 is added: a title 52.7 wide gives 62.
    return int(StringHelper::calcuTextBounds(button->buttonTitle(), bodyFont()).width()) + 10;
}

// The height the text view needs to show all its lines at a width: its own text, with
// the fonts and line spacing it is shown in.
int wrappedTextHeight(const QTextEdit* view, int width)
{
    // The clone is measured so the shown view's own text width is never changed by this probe.
    const std::unique_ptr<QTextDocument> document(view->document()->clone());
    const int frame = view->frameWidth();
    // The frame is drawn on both sides, so a 520-wide view with a 1-point frame wraps at 518; the
    // width is at least 1 even for a zero or negative width.
    document->setTextWidth(std::max(1, width - 2 * frame));
    return int(std::ceil(document->size().height())) + 2 * frame;
}

// "Date_Today", "Date_Yesterday" or the day as yyyy/MM/dd.
QString dayText(qint64 completeInterval)
{
    // An item that has just ended is drawn before the history (written off the main
    // thread) has stamped its time: it ended today, not in 1970.
    if (completeInterval <= 0)
        return LocalizedText(QStringLiteral("Date_Today"));
    // Whole days between the stamp and now, as DateHelper counts them, decide the label; two or
    // more days gives a date such as 2023/04/09.
    const QDateTime when = QDateTime::fromSecsSinceEpoch(completeInterval);
    const qint64 days = DateHelper::getDaysFrom(when, QDateTime::currentDateTime());
    if (days == 0)
        return LocalizedText(QStringLiteral("Date_Today"));
    if (days == 1)
        return LocalizedText(QStringLiteral("Date_Yesterday"));
    return when.toString(QStringLiteral("yyyy/MM/dd"));
}

} // namespace

QString CLXTransferViewController::progressText(const CLXDriveModel& item)
{
    // A file inside a folder transfer shows its folder's text.
    const auto parent = item.parent();
    // Both the text and the percent come from the parent folder when there is one, so every file
    // of a folder transfer shows the same figure.
    const QString bound = parent ? parent->currentProgressStr() : item.currentProgressStr();
    const double progress = parent ? parent->progress() : item.progress();
    switch (item.state()) {
    case TransferState::DownloadPaused:
        return LocalizedText(QStringLiteral("transfer_paused"));
    case TransferState::Downloading:
    case TransferState::Uploading:
        // The engine writes its text only when the whole percent grows: bytes already
        // flowing below the first percent, or again after a pause, show the percent.
        if (bound.isEmpty() || bound == LocalizedText(QStringLiteral("transfer_waiting"))
            || bound == LocalizedText(QStringLiteral("transfer_paused")))
            return TransferText::progressTip(int(std::clamp(progress, 0.0, 100.0)));
        return bound;
    default:
        return bound;
    }
}

CLXTransferViewController::CLXTransferViewController(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CLXTransferViewController"));
    resize(860, 600);
    // The center has to exist before the loop below, because each list model is built on it.
    m_center = new TransferCenter(this);

    const ListPaneParts::Frame frame = ListPaneParts::makeFrame(this);
    bgView = frame.bgView;
    upLoadBtn = frame.tabs[0];
    downLoadBtn = frame.tabs[1];
    completeBtn = frame.tabs[2];
    lineView = frame.lineView;
    moveLineView = frame.moveLineView;
    contentBox = frame.contentBox;
    bottomLineView = new CLXWhiteView(this);
    bottomTitle = new QLabel(this);
    bottomTitle->setTextFormat(Qt::PlainText);
    bottomTitle->setFont(bodyFont());
    pauseBtn = new CLXSelectedButton(this);
    deleteBtn = new CLXSelectedButton(this);

    for (int kind = 0; kind < 3; ++kind) {
        // The index is also the TransferListKind and the tab number: 0 upload, 1 download, 2
        // finished, matching m_transferType.
        m_models[kind] = new TransferListModel(m_center, TransferListKind(kind), this);
        m_scrollViews[kind] = new CLXScrollView(contentBox);
        m_tables[kind] = ListPaneParts::makeTable(m_scrollViews[kind], m_models[kind], TransferTableCellView::kRowHeight,
                                                  this);
    }

    const ListPaneParts::NoData noData = ListPaneParts::makeNoData(this, this);
    nodataBox = noData.nodataBox;
    noDataView = noData.noDataView;
    noDataImgView = noData.image;
    noDataTitle = noData.title;
    noDataSubTextView = noData.subText;

    m_alertViewController = new CLXAlertViewController(this);
    configBtnAndTextFiled();

    // The count and the shown list follow every change of the lists, once a turn.
    connect(m_center, &TransferCenter::itemsInserted, this, &CLXTransferViewController::scheduleListRefresh);
    connect(m_center, &TransferCenter::itemsRemoved, this, &CLXTransferViewController::scheduleListRefresh);
    connect(m_center, &TransferCenter::itemFinished, this, &CLXTransferViewController::scheduleListRefresh);
    // The pause-all button names what a press would do for the downloads as they stand.
    connect(m_center, &TransferCenter::itemsChanged, this, &CLXTransferViewController::followDownloadStates);

    // The user's failed and finished transfers of earlier runs.
    m_center->readHistory();
    m_transferType = 0;
    refreshTab();
    configBottomTitle();
    // The first tab shown is uploads, and the pause-all button appears only on the downloads tab.
    pauseBtn->hide();

    m_observers.add(kLanguageChanged, [this](const Notification&) {
        // The notification may arrive on another thread; the guarded pointer skips the work if the
        // pane is gone by the time the main thread runs it.
        QPointer<CLXTransferViewController> self(this);
        Dispatch::dispatchMain([self] {
            if (self)
                self->doChangeLanguage();
        });
    });
    layoutViews();
}

CLXTransferViewController* CLXTransferViewController::fromHub()
{
    // Null when the hub holds no pane, or holds a widget that is not this class.
    return qobject_cast<CLXTransferViewController*>(CLXCloudManager::singleton().transferViewController());
}

void CLXTransferViewController::setAllCloudDic(CLXPageDictionary* pages)
{
    // A null table clears the lookup rather than leaving one that points at an old table.
    if (!pages) {
        setFolderViewLookup({});
        return;
    }
    // The lambda keeps the raw table pointer, so the table must outlive the pane. Pages that are
    // not TransferFolderView come back as null.
    setFolderViewLookup([pages](const QString& driveID) -> TransferFolderView* {
        return dynamic_cast<TransferFolderView*>(pages->value(driveID).data());
    });
}

CLXTransferViewController::~CLXTransferViewController()
{
    // Observers are dropped first so no later language notice queues work for this pane.
    m_observers.removeAll();
    if (m_devPopover)
        delete m_devPopover.data();
}

void CLXTransferViewController::configBtnAndTextFiled()
{
    ListPaneParts::configButtons(this, {
        {upLoadBtn, "TransferControl_Transfer1", 14, kUploadTab, "switchView"},
        {downLoadBtn, "TransferControl_Transfer2", 14, kDownloadTab, "switchView"},
        {completeBtn, "TransferControl_Transfer3", 14, kCompleteTab, "switchView"},
        {pauseBtn, "TransferControl_StopAllTransferingTxt", 12, kPauseTag, "pauseAll"},
        {deleteBtn, "TransferControl_CleanAllCompleteTxt", 12, kDeleteTag, "deleteAll"},
    });
    ListPaneParts::setLabelColour(bottomTitle, QStringLiteral("text_disableColor"));
    moveLineView->setBackgroundColor(SkinPalette(QStringLiteral("text_click_normalColor")));
    moveLineView->setCornerRadius(0);
    bottomLineView->setBackgroundColor(SkinPalette(QStringLiteral("line_windowColor")));
    lineView->setBackgroundColor(SkinPalette(QStringLiteral("line_windowColor")));
    noDataTitle->setText(LocalizedText(QStringLiteral("NoData_Transfer_title")));
    ListPaneParts::setLabelColour(noDataTitle, QStringLiteral("text_normalColor"));
    ListPaneParts::applyNoDataSubText(noDataSubTextView);
    // The upload tab starts selected, matching m_transferType 0.
    upLoadBtn->setIsSelect(true);
    upLoadBtn->update();
}

void CLXTransferViewController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutViews();
}

void CLXTransferViewController::layoutViews()
{
    const int w = width();
    const int h = height();
    bgView->setGeometry(rect());
    // The pane's corners are rounded, radius 5.
    QPainterPath corners;
    corners.addRoundedRect(QRectF(rect()), 5, 5);
    // The mask clips children too, so rows and the bottom bar never paint past the rounded
    // corners.
    setMask(QRegion(corners.toFillPolygon().toPolygon()));
    ListPaneParts::layoutTabs({upLoadBtn, downLoadBtn, completeBtn}, 20, 0, kTabBarHeight - 2, 90);
    const CLXSelectedButton* shown = m_transferType == 1 ? downLoadBtn : m_transferType == 2 ? completeBtn : upLoadBtn;
    // The underline is placed under the current tab on every layout; switchView slides it there
    // when a tab is chosen.
    moveLineView->setGeometry(shown->x(), kTabBarHeight - 2, shown->width(), 2);
    lineView->setGeometry(0, kTabBarHeight, w, 1);
    // Content is what lies between the tab bar with its 1-point line and the bottom bar. At a
    // height of 600 that is 600 - 44 - 1 - 40 = 515, and it never goes below 0.
    const QRect content(0, kTabBarHeight + 1, w, std::max(0, h - kTabBarHeight - 1 - kBottomBarHeight));
    contentBox->setGeometry(content);
    for (CLXScrollView* scroll : m_scrollViews)
        scroll->setGeometry(contentBox->rect());
    nodataBox->setGeometry(content);
    noDataView->setGeometry(nodataBox->rect());
    const int middle = content.height() / 2;
    // With content 515 high, middle is 257: the picture takes 147 to 247 and the title starts at
    // 257.
    noDataImgView->setGeometry(0, middle - 110, w, 100);
    noDataTitle->setGeometry(0, middle, w, 24);
    // Wrapped inside the pane, 20 points from each edge at most 520 wide.
    const int subWidth = std::max(40, std::min(520, w - 40));
    noDataSubTextView->setGeometry((w - subWidth) / 2, middle + 30, subWidth,
                                   std::max(44, wrappedTextHeight(noDataSubTextView, subWidth)));
    bottomLineView->setGeometry(0, h - kBottomBarHeight, w, 1);
    bottomTitle->setGeometry(20, h - kBottomBarHeight + 10, std::max(60, w / 2), 20);
    // Only the height changes here; the x and width come from configBottomTitle below, which
    // measures the current title.
    deleteBtn->setGeometry(deleteBtn->x(), h - kBottomBarHeight + 8, deleteBtn->width(), 24);
    configBottomTitle();
}

// ---- Bottom bar and tabs

void CLXTransferViewController::scheduleListRefresh()
{
    // Any number of change signals in one turn queue a single refresh.
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        // The flag is cleared before the refresh runs, so a change made during it queues one more
        // refresh rather than being lost.
        m_refreshQueued = false;
        configBottomTitle();
        refreshTab();
    });
}

void CLXTransferViewController::configBottomTitle()
{
    const auto n = quint64(m_center->list(TransferListKind(m_transferType)).size());
    // Counts of 0 and 1 use the singular key. Both placeholder forms are filled, whichever the
    // text holds.
    const QString key = n < 2 ? QStringLiteral("TransferControl_CompleteCountTxt")
                              : QStringLiteral("TransferControl_CompleteCountTxt1");
    const QString count = LocalizedText(key).replace(QStringLiteral("%lu"), QString::number(n))
                              .replace(QStringLiteral("%@"), QString::number(n));
    // Only real changes: each repaint also repaints the shadowed panel beneath.
    if (bottomTitle->text() != count)
        bottomTitle->setText(count);
    const QString title = LocalizedText(m_transferType == 2 ? QStringLiteral("TransferControl_CleanAllCompleteTxt")
                                                            : QStringLiteral("TransferControl_CleanAllTransferingTxt"));
    if (deleteBtn->buttonTitle() != title)
        deleteBtn->setButtonTitle(title);
    const int w = width();
    const int deleteWidth = titleWidth(deleteBtn);
    // The button is right-aligned 8 points from the edge: at width 860 with a 62-wide title it
    // sits at x 790.
    deleteBtn->setGeometry(int(std::ceil(w - deleteWidth - 8.0)), deleteBtn->y(), deleteWidth, deleteBtn->height());
    followDownloadStates();
    placePauseButton();
}

// The pause-all title follows the download states, and the button is placed again after each
// update.
void CLXTransferViewController::followDownloadStates()
{
    // "Resume all" only while downloads are paused and none runs or waits: with any
    // running beside paused ones, a press pauses those first.
    bool paused = false;
    for (const TransferItem& item : m_center->downLoadAryM()) {
        switch (item->state()) {
        case TransferState::DownloadPaused:
            paused = true;
            break;
        case TransferState::Idle:
        case TransferState::DownloadWaiting:
        case TransferState::DownloadAnalyzing:
        case TransferState::Downloading:
            // One running, waiting, analyzing or idle download is enough to decide; the rest are
            // not looked at.
            showPauseAllAs(false);
            return;
        default:
            break;
        }
    }
    // An empty list, or one holding only finished or failed items, offers "pause all".
    showPauseAllAs(paused);
}

void CLXTransferViewController::showPauseAllAs(bool resume)
{
    // The flag is stored even when the title is unchanged, since pauseAll and doChangeLanguage
    // read it.
    m_hasPauseAll = resume;
    const QString title = LocalizedText(resume ? QStringLiteral("TransferControl_StartAllTransferingTxt")
                                               : QStringLiteral("TransferControl_StopAllTransferingTxt"));
    // The button is placed again only when its title, and so its width, really changed.
    if (pauseBtn->buttonTitle() == title)
        return;
    pauseBtn->setButtonTitle(title);
    placePauseButton();
}

void CLXTransferViewController::placePauseButton()
{
    const int deleteWidth = titleWidth(deleteBtn);
    const int pauseWidth = titleWidth(pauseBtn);
    // The pause button sits just left of the delete button: width 860, delete 62 and pause 80 put
    // it at x 710.
    pauseBtn->setGeometry(int(std::ceil(width() - deleteWidth - pauseWidth - 8.0)), deleteBtn->y(), pauseWidth,
                          deleteBtn->height());
}

void CLXTransferViewController::refreshTab()
{
    const int shown = m_transferType;
    // Emptiness is judged on the shown list only; the other two stay hidden whatever they hold.
    const bool empty = m_center->list(TransferListKind(shown)).isEmpty();
    for (int kind = 0; kind < 3; ++kind)
        m_scrollViews[kind]->setVisible(kind == shown && !empty);
    nodataBox->setVisible(empty);
    if (empty) {
        // Each tab's empty picture says which way its transfers go.
        static const char* const pictures[] = {"transfer_nodata", "transfer_nodata_down", "transfer_nodata_done"};
        LabelImage::set(noDataImgView, Bundle::imageNamed(QLatin1String(pictures[shown])));
        // Raised so the no-data box covers the scroll views, which share its rectangle.
        nodataBox->raise();
    }
    else
        m_tables[shown]->layoutRowViews();
}

void CLXTransferViewController::doChangeLanguage()
{
    // The count and clear-all titles are rewritten first; placePauseButton then measures the new
    // delete title.
    configBottomTitle();
    upLoadBtn->setButtonTitle(LocalizedText(QStringLiteral("TransferControl_Transfer1")));
    downLoadBtn->setButtonTitle(LocalizedText(QStringLiteral("TransferControl_Transfer2")));
    completeBtn->setButtonTitle(LocalizedText(QStringLiteral("TransferControl_Transfer3")));
    noDataTitle->setText(LocalizedText(QStringLiteral("NoData_Transfer_title")));
    ListPaneParts::applyNoDataSubText(noDataSubTextView);
    pauseBtn->setButtonTitle(LocalizedText(m_hasPauseAll ? QStringLiteral("TransferControl_StartAllTransferingTxt")
                                                         : QStringLiteral("TransferControl_StopAllTransferingTxt")));
    placePauseButton();
    // The tabs take the widths of their new titles; the rows write their days and
    // progress texts again in the new language.
    layoutViews();
    for (TransferListModel* model : m_models)
        model->refreshAll();
}

// ---- Rows

std::unique_ptr<CLXTableRowView> CLXTransferViewController::rowViewForRow(QWidget*, const QModelIndex&)
{
    // Rows carry no selection highlight; a row's state is shown by its cell alone.
    auto row = std::make_unique<CLXTableRowView>();
    row->setIdentifier(QStringLiteral("rowView"));
    row->setSelectionHighlightStyle(CLXTableRowView::SelectionHighlightStyle::None);
    row->setIsTransferView(true);
    return row;
}

QWidget* CLXTransferViewController::viewForRow(QWidget* view, const QModelIndex& index, QWidget* reusable)
{
    int kind = -1;
    // The table that is asking is matched against the three tables; an unknown view leaves kind at
    // -1 and no cell is made.
    for (int k = 0; k < 3; ++k)
        kind = m_tables[k] == view ? k : kind;
    const auto* model = kind >= 0 ? m_models[kind] : nullptr;
    const TransferItem item = model ? model->itemAt(index.row()) : nullptr;
    if (!item)
        return nullptr;
    TransferTableCellView* cell = nullptr;
    switch (TransferListKind(kind)) {
    case TransferListKind::Upload:
        // A reusable view of another row type fails the cast, so a new cell is made instead.
        cell = qobject_cast<TransferUpTableCellView*>(reusable);
        if (!cell) {
            auto* up = new TransferUpTableCellView;
            // Buttons call the slot of that name on this pane; the slot finds the row through the
            // button's parent.
            up->reUpLoad->setTarget(this);
            up->reUpLoad->setAction("reUpLoadTask");
            cell = up;
        }
        break;
    case TransferListKind::Download:
        cell = qobject_cast<TransferDownTableCellView*>(reusable);
        if (!cell) {
            auto* down = new TransferDownTableCellView;
            down->reDownLoad->setTarget(this);
            down->reDownLoad->setAction("reDownLoadTask");
            down->pauseButton->setTarget(this);
            down->pauseButton->setAction("pauseTask");
            down->contiuneDownLoadButton->setTarget(this);
            down->contiuneDownLoadButton->setAction("contiuneDownLoaTask");
            cell = down;
        }
        break;
    case TransferListKind::Complete:
        cell = qobject_cast<TransferCompleteTableCellView*>(reusable);
        if (!cell) {
            auto* done = new TransferCompleteTableCellView;
            done->findButton->setTarget(this);
            done->findButton->setAction("findTask");
            cell = done;
        }
        break;
    }
    // Only new cells are wired; a reused cell already carries these links.
    if (cell != reusable) {
        cell->closeButton->setTarget(this);
        cell->closeButton->setAction("closeTask");
    }
    fillRow(cell, item);
    return cell;
}

void CLXTransferViewController::fillRow(TransferTableCellView* cell, const TransferItem& item)
{
    // Stored on the cell so the row-action slots can get the item back through itemOf.
    cell->setDriveModel(item);
    cell->titleField->setText(item->fileName());
    QImage icon = item->transferImage();
    if (icon.isNull())
        icon = item->isFolder() ? TempHelper::loadFileImage(FileTypeCode::Folder)
                                : TempHelper::loadFileImage(TempHelper::getFileFormatWithExtension(
                                      item->fileName().section(u'.', -1).toLower()));
    LabelImage::set(cell->icon, icon);
    LabelImage::set(cell->cloudiCon, TempHelper::getCloudRowImage(item->driveType()));
    const QString day = dayText(item->completeInterval());
    const TransferState state = item->state();

    if (auto* done = qobject_cast<TransferCompleteTableCellView*>(cell)) {
        done->timeFiled->setText(day);
        done->sizeField->setText(StringHelper::getFileSizeString(item->fileSize(), 2));
        // The time and size are rewritten on every fill, so the fields are laid out again for
        // their new widths.
        done->layoutFields();
    } else if (auto* row = qobject_cast<TransferProgressCellView*>(cell)) {
        // The row follows the item, or the folder the item belongs to.
        const auto source = item->parent();
        row->progessField->setText(progressText(*item));
        row->progressView->setIsDownLoad(item->isDownLoad());
        row->progressView->setProgress(source ? source->progress() : item->progress());
        row->timeField->setText(day);
        // A failed row swaps its progress text for the failure text and shows the day it failed.
        const bool failed = state == TransferState::UploadFailed || state == TransferState::DownloadFailed;
        row->progessField->setVisible(!failed);
        if (failed) {
            // The drive's reason when it has one (a taken name), else the plain failure.
            const QString reason = item->failureReason();
            row->setFailureText(
                reason.isEmpty() ? LocalizedText(QStringLiteral("TransferControl_TransferingFailedTxt")) : reason);
        }
        row->downloadFaildField->setVisible(failed);
        row->timeField->setVisible(failed);
        if (failed)
            row->progressView->hide();
    }
    // A reused cell takes the hover look of where the pointer is now, not of the row it showed
    // before.
    cell->applyLook(cell->isPointerOver());
    cell->update();
}

TransferTableCellView* CLXTransferViewController::cellFor(const CLXDriveModel* item) const
{
    const int kind = m_transferType;
    // Only the shown list is searched, so items of hidden tabs give null, as do items missing from
    // the model.
    const int row = m_models[kind]->rowOf(item);
    if (row < 0)
        return nullptr;
    return qobject_cast<TransferTableCellView*>(m_tables[kind]->viewAtRow(row));
}

// ---- Row actions

TransferItem CLXTransferViewController::itemOf(QObject* sender)
{
    auto* button = qobject_cast<QWidget*>(sender);
    // The button must be a direct child of its cell; otherwise no item is found and the slot does
    // nothing.
    auto* row = button ? qobject_cast<TransferTableCellView*>(button->parentWidget()) : nullptr;
    return row ? row->getDriveModel() : nullptr;
}

void CLXTransferViewController::closeTask(QObject* sender)
{
    const TransferItem item = itemOf(sender);
    auto* button = qobject_cast<HoverButton*>(sender);
    if (!item || !button)
        return;
    // The button's tag picks the list to remove from; any tag other than upload or download means
    // the finished list.
    const TransferListKind kind = button->tag() == TransferTableCellView::kUploadTag ? TransferListKind::Upload
        : button->tag() == TransferTableCellView::kDownloadTag                          ? TransferListKind::Download
                                                                                        : TransferListKind::Complete;
    m_center->removeItem(kind, item);
}

void CLXTransferViewController::reUpLoadTask(QObject* sender)
{
    if (const TransferItem item = itemOf(sender)) {
        // A false result from the center shows the missing-file alert.
        if (!m_center->retryUpload(item))
            showMissingFileAlert();
    }
}

void CLXTransferViewController::reDownLoadTask(QObject* sender)
{
    if (const TransferItem item = itemOf(sender))
        m_center->retryDownload(item);
}

void CLXTransferViewController::pauseTask(QObject* sender)
{
    if (const TransferItem item = itemOf(sender))
        m_center->pauseDownload(item);
}

void CLXTransferViewController::contiuneDownLoaTask(QObject* sender)
{
    if (const TransferItem item = itemOf(sender))
        m_center->resumeDownload(item);
}

void CLXTransferViewController::findTask(QObject* sender)
{
    const TransferItem item = itemOf(sender);
    if (!item)
        return;
    // The file is checked for first, since it may have been moved or deleted after the transfer
    // finished.
    if (QFileInfo::exists(item->localPath()))
        Workspace::revealFile(item->localPath());
    else
        showMissingFileAlert();
}

void CLXTransferViewController::showMissingFileAlert()
{
    CLXAlertSuperView* host = nullptr;
    // The nearest ancestor with a free host is used; with none, no alert is shown.
    for (QWidget* w = parentWidget(); w && !host; w = w->parentWidget())
        host = CLXAlertSuperView::takeFreeHost(w);
    if (!host)
        return;
    m_alertViewController->showAlertTextWithAlertSubTextWithAlertButtonWithSuperView(
        LocalizedText(QStringLiteral("CWTitle_FileNotExist")), LocalizedText(QStringLiteral("CWTip_FileNotExist")),
        LocalizedText(QStringLiteral("Button_Yes")), host);
}

bool CLXTransferViewController::textView(CLXCanClickText*, const QString&, int)
{
    // Returning true consumes every link click, and nothing is opened.
    return true;
}

// ---- Tabs and bottom buttons

void CLXTransferViewController::switchView(QObject* sender)
{
    auto* chosen = qobject_cast<CLXSelectedButton*>(sender);
    const int tag = chosen ? chosen->tag() : 0;
    // A sender that is not a tab button, or has another tag, only refreshes the current tab.
    if (tag >= kUploadTab && tag <= kCompleteTab) {
        for (CLXSelectedButton* tab : {upLoadBtn, downLoadBtn, completeBtn}) {
            tab->setIsSelect(tab == chosen);
            tab->update();
        }
        // The underline slides to the chosen tab and rests exactly there.
        ListPaneParts::slideUnderline(this, moveLineView, QPoint(chosen->x(), moveLineView->y()), chosen->width());
        pauseBtn->setVisible(tag == kDownloadTab);
        // Tags 101 to 103 map to m_transferType 0 to 2.
        m_transferType = tag - kUploadTab;
    }
    refreshTab();
    configBottomTitle();
}

void CLXTransferViewController::pauseAll(QObject*)
{
    pauseBtn->setIsSelect(false);
    if (m_hasPauseAll) {
        // Resuming sets the button at once, since the rows start again only on a later turn.
        m_center->resumeAllDownloads();
        // The rows run again on a later turn; the button offers to pause them already.
        showPauseAllAs(false);
    } else {
        // Pauses take effect at once: the button follows what they left.
        m_center->pauseAllDownloads(m_transferType == 1);
        followDownloadStates();
    }
}

void CLXTransferViewController::deleteAll(QObject*)
{
    deleteBtn->setIsSelect(false);
    deleteBtn->update();
    // A second press while the confirmation is open closes it.
    if (m_devPopover && m_devPopover->isShown()) {
        m_devPopover->close();
        return;
    }
    // Any older popover is deleted before a new one is made; the guarded pointer then reads null.
    if (m_devPopover)
        delete m_devPopover.data();
    m_devPopover = new CLXTransferPopover(this);
    m_devPopover->contentViewController()->setDelegate(this);
    m_devPopover->showRelativeToRect(deleteBtn);
}

void CLXTransferViewController::sureToDeleteAllTask(QObject*)
{
    if (m_devPopover)
        m_devPopover->close();
    // Only the shown list is cleared; the count and view are then redrawn at once rather than on
    // the queued turn.
    m_center->clearList(TransferListKind(m_transferType));
    configBottomTitle();
    refreshTab();
}

void CLXTransferViewController::cancelToDeleteAllTask(QObject*)
{
    // Cancelling only closes the confirmation; the list is left as it was.
    if (m_devPopover)
        m_devPopover->close();
}
