#include "ui/windows/CLXSendLogWindowController.h"

#include "CloudAPI/DriveAPIResponse.h"
#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "CloudAPI/model/CLXDriveModel.h"
#include "SoftUpdate/CLXLogManager.h"
#include "SoftUpdate/CLXSendLogFile.h"
#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "core/TempHelper.h"
#include "hub/CLXCloudManager.h"
#include "platform/AppPaths.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/Workspace.h"
#include "ui/controls/CLXBorderView.h"
#include "ui/controls/CLXGridientButton.h"
#include "ui/controls/CLXLoginButton.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/DesignGeometry.h"
#include "ui/controls/HoverButton.h"
#include "ui/login/CLXSignInAnimations.h"
#include "ui/transfers/CLXTransferProgressView.h"
#include "ui/windows/CLXNoTitleBarContentView.h"
#include "ui/controls/LabelImage.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

#include <spdlog/spdlog.h>

using namespace AuxiliaryLooks;

namespace {

const QString kArchiveFolder = QStringLiteral("OrvaneSendLogs");
const QString kArchiveName = QStringLiteral("LogFile.zip");
constexpr int kMaxTitle = 254;
constexpr int kMinDescription = 11;
constexpr int kMaxDescription = 40000;

// A link (or anything that is not a plain folder) in the way is removed, never followed.
bool clearForFolder(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        return QFile::remove(path);
    return true;
}

} // namespace

// One send: the replies it waits for, the addresses gathered and whether the user
// stopped it. It lives on in the callbacks when the window closes during the send.
struct CLXSendLogWindowController::Send {
    int total = 0;
    int reported = 0;
    QStringList urls;
    bool stopped = false;
    QString title;
    QString description;
};

// ---------------------------------------------------------------------------
// Row view

CLXSendLogTableCellView::CLXSendLogTableCellView(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(CLXSendLogWindowController::kRowHeight);
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("icon"));
    m_icon->setGeometry(8, 10, 40, 40);
    m_icon->setScaledContents(true);
    m_titleField = makeLabel(this, "titleField", QStringLiteral("Helvetica Neue"), 12, "text_normalColor");
    m_titleField->setGeometry(56, 20, 210, 20);
    m_closeButton = new HoverButton(this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    const QImage remove = Bundle::imageNamed(QStringLiteral("transfer_delete"));
    m_closeButton->setMouseEnteredImage(remove, remove, remove);
    m_closeButton->setTag(101);
    m_closeButton->setGeometry(280, 20, 20, 20);
    m_progressView = new CLXTransferProgressView(this);
    m_progressView->setObjectName(QStringLiteral("progressView"));
    m_progressView->setGeometry(278, 18, CLXTransferProgressView::kSide, CLXTransferProgressView::kSide);
    m_completeImageView = new QLabel(this);
    m_completeImageView->setObjectName(QStringLiteral("completeImageView"));
    m_completeImageView->setGeometry(280, 20, 20, 20);
    m_completeImageView->setScaledContents(true);
    LabelImage::set(m_completeImageView, Bundle::imageNamed(QStringLiteral("transfer_complete")));
}

void CLXSendLogTableCellView::setDriveModel(std::shared_ptr<CLXDriveModel> model)
{
    m_driveModel = std::move(model);
    hiddenButton();
}

void CLXSendLogTableCellView::hiddenButton()
{
    if (!m_driveModel)
        return;
    switch (m_driveModel->state()) {
    case TransferState::Idle:
        m_closeButton->show();
        m_progressView->hide();
        m_completeImageView->hide();
        break;
    case TransferState::UploadWaiting:
        m_closeButton->hide();
        m_progressView->show();
        m_completeImageView->hide();
        break;
    case TransferState::Uploaded:
    case TransferState::UploadFailed: {
        const bool done = m_driveModel->state() == TransferState::Uploaded;
        m_closeButton->hide();
        m_progressView->hide();
        LabelImage::set(m_completeImageView,
            Bundle::imageNamed(done ? QStringLiteral("transfer_complete") : QStringLiteral("transfer_completeerror")));
        m_completeImageView->setProperty("markImage", done ? "transfer_complete" : "transfer_completeerror");
        m_completeImageView->show();
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Window

CLXSendLogWindowController::CLXSendLogWindowController(QWidget* parent) : CLXAuxiliaryWindow(kLoadSize, parent)
{
    setObjectName(QStringLiteral("CLXSendLogWindowController"));
    loadWindow();
}

CLXSendLogWindowController::~CLXSendLogWindowController() = default;

void CLXSendLogWindowController::loadWindow()
{
    QWidget* bg = bgView();
    const int w = kLoadSize.width();

    m_titleStr = makeLabel(bg, "titleStr", QStringLiteral("Helvetica Neue Medium"), 18, "text_normalColor");
    m_titleStr->setText(LocalizedText(QStringLiteral("FeedBackControl_Title")));
    m_titleStr->setGeometry(24, 34, w - 48, 26);
    m_subTitleStr = makeLabel(bg, "subTitleStr", QStringLiteral("Helvetica Neue"), 12, "text_explainColor");
    m_subTitleStr->setText(LocalizedText(QStringLiteral("FeedBackControl_Description")));
    m_subTitleStr->setWordWrap(true);
    m_subTitleStr->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The description takes the lines its language needs; what follows keeps a gap
    // below it (the detail box gives up the height), so the subject never touches it.
    const int descriptionHeight = int(std::ceil(
        QFontMetricsF(m_subTitleStr->font())
            .boundingRect(QRectF(0, 0, w - 48, 1000), Qt::TextWordWrap, m_subTitleStr->text())
            .height()));
    m_subTitleStr->setGeometry(24, 62, w - 48, std::max(34, descriptionHeight));
    const int shift = std::clamp(62 + descriptionHeight + 8 - 100, 0, 40);

    m_middleTitleStr = makeLabel(bg, "middleTitleStr", QStringLiteral("Helvetica Neue"), 12, "text_normalColor");
    m_middleTitleStr->setText(LocalizedText(QStringLiteral("Log_id_8")));
    m_middleTitleStr->setGeometry(24, 100 + shift, w - 48, 18);
    m_titleDottedLineView = new CLXBorderView(bg);
    m_titleDottedLineView->setObjectName(QStringLiteral("titleDottedLineView"));
    m_titleDottedLineView->setHasCorner(true);
    m_titleDottedLineView->setGeometry(24, 120 + shift, w - 48, 28);
    m_inputTitleStr = new QLineEdit(m_titleDottedLineView);
    m_inputTitleStr->setObjectName(QStringLiteral("inputTitleStr"));
    m_inputTitleStr->setFrame(false);
    m_inputTitleStr->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 12));
    m_inputTitleStr->setPlaceholderText(LocalizedText(QStringLiteral("FeedBackControl_ThemeTitle")));
    m_inputTitleStr->setGeometry(6, 2, w - 60, 24);
    setTextColour(m_inputTitleStr, skin("text_normalColor"));

    m_bottomTextStr = makeLabel(bg, "bottomTextStr", QStringLiteral("Helvetica Neue"), 12, "text_normalColor");
    m_bottomTextStr->setText(LocalizedText(QStringLiteral("Log_id_2")));
    m_bottomTextStr->setGeometry(24, 156 + shift, w - 48, 18);
    m_dottedLineView = new CLXBorderView(bg);
    m_dottedLineView->setObjectName(QStringLiteral("dottedLineView"));
    m_dottedLineView->setHasCorner(true);
    m_dottedLineView->setGeometry(24, 176 + shift, w - 48, 110 - shift);
    m_inputSubTiltleStr = new QPlainTextEdit(m_dottedLineView);
    m_inputSubTiltleStr->setObjectName(QStringLiteral("inputSubTiltleStr"));
    m_inputSubTiltleStr->setFrameShape(QFrame::NoFrame);
    m_inputSubTiltleStr->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 12));
    m_inputSubTiltleStr->setPlaceholderText(LocalizedText(QStringLiteral("FeedBackControl_ThemeDetail")));
    m_inputSubTiltleStr->setGeometry(2, 2, w - 52, 106 - shift);
    setTextColour(m_inputSubTiltleStr, skin("text_normalColor"));

    // The add link: the whole text is the link.
    m_bottomTextViewTitle = new QWidget(bg);
    m_bottomTextViewTitle->setObjectName(QStringLiteral("bottomTextViewTitle"));
    m_botTextView = new QLabel(m_bottomTextViewTitle);
    m_botTextView->setObjectName(QStringLiteral("botTextView"));
    m_botTextView->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 12));
    m_botTextView->setTextFormat(Qt::RichText);
    m_botTextView->setText(QStringLiteral("<a href=\"add\" style=\"color:%1; text-decoration:none;\">%2</a>")
                               .arg(skin("text_click_downColor").name(),
                                    LocalizedText(QStringLiteral("FeedBackControl_UploadSreenTips")).toHtmlEscaped()));
    m_botTextView->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(m_botTextView, &QLabel::linkActivated, this, [this] { textViewClickedOnLink(); });
    m_bottomSubtitle = makeLabel(bg, "bottomSubtitle", QStringLiteral("Helvetica Neue"), 11, "text_explainColor");
    m_bottomSubtitle->setText(LocalizedText(QStringLiteral("FeedBackControl_UploadWarnTips")));

    // The bottom panel: the error line, the button bar and the attachment list.
    m_bottomButtonView = new QWidget(bg);
    m_bottomButtonView->setObjectName(QStringLiteral("bottomButtonView"));
    m_bottomAllButtonView = new QWidget(m_bottomButtonView);
    m_bottomAllButtonView->setObjectName(QStringLiteral("bottomAllButtonView"));
    m_canCelBtn = new CLXGridientButton(m_bottomAllButtonView);
    m_canCelBtn->setObjectName(QStringLiteral("canCelBtn"));
    styleSecondaryButton(m_canCelBtn, LocalizedText(QStringLiteral("Button_Cancel")), 12);
    m_canCelBtn->setTarget(this);
    m_canCelBtn->setAction("canCel");
    m_sendLogBtn = new CLXLoginButton(m_bottomAllButtonView);
    m_sendLogBtn->setObjectName(QStringLiteral("sendLogBtn"));
    m_sendLogBtn->setTarget(this);
    m_sendLogBtn->setAction("sendLog");
    styleSubmit();
    const QFont font12 = DesignFonts::font(QStringLiteral("Helvetica Neue"), 12);
    const int buttonWidth =
        int(std::max(StringHelper::calcuTextBounds(LocalizedText(QStringLiteral("Log_id_3")), font12).width(),
                     StringHelper::calcuTextBounds(LocalizedText(QStringLiteral("Button_Cancel")), font12).width())) +
        40;
    m_bottomAllButtonView->setGeometry(0, 0, w, 28);
    m_sendLogBtn->setGeometry(w / 2 + 5, 1, buttonWidth, 26);
    m_canCelBtn->setGeometry(w / 2 - 5 - buttonWidth, 1, buttonWidth, 26);
    m_errorString = makeLabel(m_bottomButtonView, "errorString", QStringLiteral("Helvetica Neue"), 11,
                              "signin_error_color");
    m_errorString->setAlignment(Qt::AlignCenter);
    m_errorString->resize(w, 14);
    m_errorString->hide();

    m_tableViewScrollView = new QScrollArea(m_bottomButtonView);
    m_tableViewScrollView->setObjectName(QStringLiteral("tableViewScrollView"));
    m_tableViewScrollView->setFrameShape(QFrame::NoFrame);
    m_tableViewScrollView->setWidgetResizable(true);
    m_tableViewScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_itemTableView = new QWidget;
    m_itemTableView->setObjectName(QStringLiteral("itemTableView"));
    m_rowsLayout = new QVBoxLayout(m_itemTableView);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    m_rowsLayout->addStretch(1);
    m_tableViewScrollView->setWidget(m_itemTableView);
    m_tableViewScrollView->viewport()->setAutoFillBackground(false);
    m_itemTableView->setAutoFillBackground(false);

    // The success panel, shown over everything once the feedback is sent.
    m_successView = new QWidget(bg);
    m_successView->setObjectName(QStringLiteral("successView"));
    m_successView->setAutoFillBackground(true);
    QPalette panel = m_successView->palette();
    panel.setColor(QPalette::Window, skin("mainView_bgColor"));
    m_successView->setPalette(panel);
    m_successView->hide();
    m_completeAnimation = new CLXVerifySuccessAnimationView(m_successView);
    m_completeTitleStr = makeLabel(m_successView, "completeTitleStr", QStringLiteral("Helvetica Neue Medium"), 18,
                                   "text_normalColor");
    m_completeTitleStr->setAlignment(Qt::AlignCenter);
    m_completeSubTitleStr = makeLabel(m_successView, "completeSubTitleStr", QStringLiteral("Helvetica Neue"), 12,
                                      "text_explainColor");
    m_completeSubTitleStr->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_completeSubTitleStr->setWordWrap(true);
    m_closeBtn = new CLXGridientButton(m_successView);
    m_closeBtn->setObjectName(QStringLiteral("closeBtn"));

    applyLayout(Layout::Load);
    maxAndminView()->raise();
    sendFileLogToUs();
}

void CLXSendLogWindowController::styleSubmit()
{
    m_sendLogBtn->endAnimation();
    m_sendLogBtn->setIsLogining(false);
    stylePrimaryButton(m_sendLogBtn, LocalizedText(QStringLiteral("Button_Submit")), 12);
    m_sendLogBtn->setCornerRadius(3);
    m_sendLogBtn->setSpaceWithText(4);
    m_sendLogBtn->update();
}

void CLXSendLogWindowController::setWindowSize(QSize size)
{
    const QRect old = geometry();
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setGeometry(old.x(), old.y() + old.height() - size.height(), size.width(), size.height());
    setFixedSize(size);
}

// The positions of the bottom part for the number of rows (origin bottom-left).
void CLXSendLogWindowController::applyLayout(Layout change)
{
    const int rows = int(m_dataSourceAry.size());
    const int w = kLoadSize.width();
    int height = 444, linkY = 102, hintY = 125, panelY = 56, panelHeight = 46, barY = 14;
    QRect list(14, 43, 320, 0);
    if (change == Layout::Load || rows == 0) {
        linkY = 102;
        hintY = change == Layout::Load ? 125 : 85;
        panelY = change == Layout::Load ? 56 : 20;
        height = 444;
        if (change != Layout::Load)
            panelHeight = 82;  // the panel sits lower; the bar keeps its place in it
    } else if (rows == 1) {
        height = 484;
        linkY = 142;
        panelY = change == Layout::Added ? 20 : 30;
        list = change == Layout::Added ? QRect(14, 43, 320, 70) : QRect(14, 30, 320, 70);
        panelHeight = list.y() + list.height();
    } else {
        height = 544;
        linkY = 202;
        hintY = 185;
        panelY = change == Layout::Added ? 20 : 30;
        barY = change == Layout::Added ? 14 : 10;
        list = QRect(14, 43, 320, 120);
        panelHeight = 160;
    }
    if (change != Layout::Load)
        setWindowSize(QSize(w, height));
    else
        resize(w, height);
    QWidget* bg = bgView();
    bg->setGeometry(rect());
    DesignGeometry::setDesignFrame(m_bottomTextViewTitle, QRectF(23, linkY, w - 36, 20));
    m_botTextView->setGeometry(0, 0, m_bottomTextViewTitle->width(), 20);
    DesignGeometry::setDesignFrame(m_bottomSubtitle, QRectF(27, hintY, w - 44, 16));
    DesignGeometry::setDesignFrame(m_bottomButtonView, QRectF(0, panelY, w, panelHeight));
    DesignGeometry::setDesignFrame(m_bottomAllButtonView, QRectF(0, barY, w, 28));
    if (list.height() > 0) {
        DesignGeometry::setDesignFrame(m_tableViewScrollView, list);
        m_tableViewScrollView->show();
    } else {
        m_tableViewScrollView->hide();
    }
    if (m_errorString->isVisible())
        DesignGeometry::setDesignFrame(m_errorString, QRectF(0, 4, w, 14));
    else
        DesignGeometry::setDesignFrame(
            m_errorString, QRectF(0, m_sendLogBtn->y() - m_sendLogBtn->height() - 6, w, 14));
    if (m_successView->isVisible())
        m_successView->setGeometry(bg->rect());
}

void CLXSendLogWindowController::showError(const QString& key)
{
    m_errorString->setText(LocalizedText(key));
    m_errorString->show();
    m_errorString->raise();
    DesignGeometry::setDesignFrame(m_errorString, QRectF(0, 4, kLoadSize.width(), 14));
}

// ---- The log archive

QString CLXSendLogWindowController::placeArchive(const QString& zipPath, const QString& documents)
{
    if (zipPath.isEmpty() || !QFileInfo(zipPath).isFile() || documents.isEmpty())
        return {};
    const QString folder = QDir(documents).filePath(kArchiveFolder);
    if (!clearForFolder(folder) || !QDir().mkpath(folder))
        return {};
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString target = QDir(folder).filePath(kArchiveName);
    const QFileInfo existing(target);
    if ((existing.exists() || existing.isSymLink()) && !QFile::remove(target))
        return {};
    if (!QFile::rename(zipPath, target))
        return {};
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

void CLXSendLogWindowController::sendFileLogToUs()
{
    QPointer<CLXSendLogWindowController> self(this);
    Dispatch::dispatchGlobal([self] {
        QString placed;
        try {
            CLXSendLogFile packer;
            packer.sendLogFile();
            placed = placeArchive(packer.sendLogZipPath(), AppPaths::documentsDirectory());
        } catch (const std::exception&) {
            CLXLogManager::singleton().writeInfoLog(QStringLiteral("Send Log-File failed!"));
        }
        Dispatch::dispatchMain([self, placed] {
            if (!self)
                return;
            self->m_archiveStepDone = true;
            if (placed.isEmpty())
                return;
            Workspace::revealFile(placed);
            self->m_sendLogPath = placed;
            self->appendRow(placed);
        });
    });
}

// ---- Attachments

void CLXSendLogWindowController::textViewClickedOnLink()
{
    if (m_openPanel)
        return;
    m_openPanel = new QFileDialog(this);
    m_openPanel->setObjectName(QStringLiteral("openPanel"));
    m_openPanel->setFileMode(QFileDialog::ExistingFiles);
    m_openPanel->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_openPanel, &QFileDialog::filesSelected, this, [this](const QStringList& files) { addItemsDelay(files); });
    m_openPanel->open();
}

void CLXSendLogWindowController::addItemsDelay(const QStringList& paths)
{
    m_errorString->hide();
    if (m_dataSourceAry.size() > 4 || paths.size() > 4) {
        showError(QStringLiteral("FeedBackControl_UploadWarnTips"));
        return;
    }
    qint64 total = 0;
    for (const QString& path : paths)
        total += QFileInfo(path).size();  // links followed
    if (float(total) / 1024 / 1024 > 2) {
        showError(QStringLiteral("FeedBackControl_UploadWarnTips"));
        return;
    }
    for (const QString& path : paths)
        appendRow(path);
}

void CLXSendLogWindowController::appendRow(const QString& path)
{
    ++m_allFileCount;
    auto row = std::make_shared<CLXDriveModel>();
    row->setLocalPath(path);
    const FileTypeCode type = TempHelper::getFileFormatWithExtension(QFileInfo(path).suffix());
    row->setFileTypeEnum(type);
    row->setTransferImage(TempHelper::loadFileTransferImage(type));
    m_dataSourceAry.push_back(row);
    if (m_dataSourceAry.size() <= 2)
        applyLayout(Layout::Added);
    reloadData();
}

void CLXSendLogWindowController::closeTask(QObject* sender)
{
    auto* button = qobject_cast<QWidget*>(sender);
    auto* cell = button ? qobject_cast<CLXSendLogTableCellView*>(button->parentWidget()) : nullptr;
    if (!cell)
        return;
    const auto model = cell->getDriveModel();
    const auto found = std::find(m_dataSourceAry.begin(), m_dataSourceAry.end(), model);
    if (found == m_dataSourceAry.end())
        return;
    m_dataSourceAry.erase(found);
    --m_allFileCount;
    --m_successCount;
    if (m_dataSourceAry.size() <= 2)
        applyLayout(Layout::Removed);
    reloadData();
}

void CLXSendLogWindowController::reloadData()
{
    while (m_rowViews.size() > m_dataSourceAry.size()) {
        delete m_rowViews.back();
        m_rowViews.pop_back();
    }
    while (m_rowViews.size() < m_dataSourceAry.size()) {
        auto* cell = new CLXSendLogTableCellView(m_itemTableView);
        cell->setObjectName(QStringLiteral("SendCell"));
        cell->closeButton()->setTarget(this);
        cell->closeButton()->setAction("closeTask");
        m_rowsLayout->insertWidget(int(m_rowViews.size()), cell);
        m_rowViews.push_back(cell);
    }
    for (size_t i = 0; i < m_dataSourceAry.size(); ++i) {
        const auto& row = m_dataSourceAry[i];
        CLXSendLogTableCellView* cell = m_rowViews[i];
        cell->titleField()->setText(QFileInfo(row->localPath()).fileName());
        if (!row->transferImage().isNull())
            LabelImage::set(cell->icon(), row->transferImage());
        cell->setDriveModel(row);
        cell->progressView()->setProgress(row->progress());
        cell->show();
    }
}

// ---- Sending

void CLXSendLogWindowController::sendLog(QObject*)
{
    if (m_send)
        return;  // a send is under way
    m_errorString->hide();
    m_urlAry.clear();
    m_successCount = 0;
    m_isStopSend = false;

    const QString title = m_inputTitleStr->text();
    const QString description = m_inputSubTiltleStr->toPlainText();
    // Lengths in UTF-16 units; a title of 255 or a description of 10 is refused too.
    if (title.isEmpty()) {
        showError(QStringLiteral("FeedBackControl_SubmitNullErrorTip"));
        return;
    }
    if (description.isEmpty()) {
        showError(QStringLiteral("FeedBackControl_DescriptionNullErrorTip"));
        return;
    }
    if (title.size() > kMaxTitle) {
        showError(QStringLiteral("FeedBackControl_SubmitTitleErrorTip"));
        return;
    }
    if (description.size() < kMinDescription || description.size() > kMaxDescription) {
        showError(QStringLiteral("FeedBackControl_SubmitDescriptErrorTip"));
        return;
    }

    m_sendLogBtn->setButtonTitle(QString());
    m_sendLogBtn->sendlogViewloadAnimation();
    m_sendLogBtn->setIsLogining(true);
    m_sendLogBtn->update();
    m_isCloseWindow = true;

    auto send = std::make_shared<Send>();
    send->total = int(m_dataSourceAry.size());
    send->title = title;
    send->description = description;
    m_send = send;
    auto session = CLXCloudManager::singleton().driveManager();
    QPointer<CLXSendLogWindowController> self(this);
    if (!session) {
        feedbackFailed();
        return;
    }
    for (const auto& row : m_dataSourceAry) {
        row->setState(TransferState::UploadWaiting);
        row->setProgress(0);
    }
    reloadData();
    for (const auto& row : std::vector(m_dataSourceAry)) {
        session->sendLogWithUploadFile(
            row, QStringLiteral("feedback"),
            [self, send, row](const std::shared_ptr<DriveAPIResponse>& reply) {
                const QVariantMap content = reply ? reply->content().toMap() : QVariantMap();
                uploadReported(send, row, true, content.value(QStringLiteral("url")).toString(), self);
            },
            [self](RequestProgress&) {
                if (self)
                    for (size_t i = 0; i < self->m_rowViews.size() && i < self->m_dataSourceAry.size(); ++i)
                        self->m_rowViews[i]->progressView()->setProgress(self->m_dataSourceAry[i]->progress());
            },
            [self, send, row](const std::shared_ptr<DriveAPIResponse>&) {
                uploadReported(send, row, false, {}, self);
            });
    }
    if (m_dataSourceAry.empty())
        sendFeedbackIfComplete(send, self);
}

void CLXSendLogWindowController::uploadReported(const std::shared_ptr<Send>& send,
                                                const std::shared_ptr<CLXDriveModel>& row, bool ok, const QString& url,
                                                QPointer<CLXSendLogWindowController> window)
{
    if (send->stopped)
        return;
    if (ok && !url.isEmpty())
        send->urls.append(url);
    ++send->reported;
    // A window that has closed (or started another send) shows nothing of this one.
    if (window && window->m_send != send)
        window = nullptr;
    if (window) {
        window->m_urlAry = send->urls;
        row->setState(ok ? TransferState::Uploaded : TransferState::UploadFailed);
        ++window->m_successCount;
        window->reloadData();
    }
    sendFeedbackIfComplete(send, window);
}

void CLXSendLogWindowController::sendFeedbackIfComplete(const std::shared_ptr<Send>& send,
                                                        QPointer<CLXSendLogWindowController> window)
{
    if (send->stopped || send->reported < send->total)
        return;
    auto session = CLXCloudManager::singleton().driveManager();
    if (window) {
        // The fields as they are now.
        send->title = window->m_inputTitleStr->text();
        send->description = window->m_inputSubTiltleStr->toPlainText();
    }
    if (!session) {
        if (window)
            window->feedbackFailed();
        return;
    }
    session->sendLogWithTitle(
        send->title, send->description, send->urls,
        [window, send](const std::shared_ptr<DriveAPIResponse>&) {
            if (window && !send->stopped && window->m_send == send)
                window->feedbackSent();
        },
        [window, send](const std::shared_ptr<DriveAPIResponse>&) {
            if (window && !send->stopped && window->m_send == send)
                window->feedbackFailed();
        });
}

void CLXSendLogWindowController::feedbackSent()
{
    m_send.reset();
    m_completeTitleStr->setText(LocalizedText(QStringLiteral("FeedBackControl_Success_Title")));
    m_completeSubTitleStr->setText(LocalizedText(QStringLiteral("FeedBackControl_Success_Descript")));
    styleSecondaryButton(m_closeBtn, LocalizedText(QStringLiteral("Button_Close")), 12);
    m_closeBtn->setTarget(this);
    m_closeBtn->setAction("closeWindow");
    QWidget* bg = bgView();
    m_successView->setGeometry(bg->rect());
    const int w = bg->width();
    m_completeAnimation->setGeometry((w - 120) / 2, 70, 120, 120);
    m_completeTitleStr->setGeometry(20, 200, w - 40, 26);
    m_completeSubTitleStr->setGeometry(30, 232, w - 60, 50);
    m_closeBtn->setGeometry((w - 100) / 2, bg->height() - 70, 100, 26);
    m_successView->show();
    m_successView->raise();
    maxAndminView()->raise();
    m_completeAnimation->startAniamtion();
}

void CLXSendLogWindowController::feedbackFailed()
{
    m_send.reset();
    m_canCelBtn->show();
    m_sendLogBtn->show();
    styleSubmit();
    showError(QStringLiteral("FeedBackControl_ErrorTip"));
}

void CLXSendLogWindowController::canCel(QObject*)
{
    if (!m_isCloseWindow) {
        closeWindow();
        return;
    }
    m_isCloseWindow = false;
    for (const auto& row : m_dataSourceAry)
        row->setState(TransferState::Idle);
    reloadData();
    m_isStopSend = true;
    if (m_send) {
        m_send->stopped = true;
        m_send.reset();
    }
    styleSubmit();
}

void CLXSendLogWindowController::windowWillClose()
{
    // A send under way goes on without the window; nothing of it is shown.
    m_send.reset();
    if (m_openPanel)
        m_openPanel->close();
}
