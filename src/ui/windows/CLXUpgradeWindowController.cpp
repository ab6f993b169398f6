#include "ui/windows/CLXUpgradeWindowController.h"

#include "SoftUpdate/CLXCheckUpdater.h"
#include "core/CLXSoftWareInfo.h"
#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "ui/controls/CLXBorderView.h"
#include "ui/controls/CLXGridientButton.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/LabelImage.h"

#include <QLabel>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <cmath>

using namespace AuxiliaryLooks;

namespace {

constexpr int kButtonTop = 318;
constexpr int kButtonHeight = 28;

qreal titleWidth(const QString& title)
{
    return StringHelper::calcuTextBounds(title, DesignFonts::font(QStringLiteral("Helvetica Neue"), 12)).width();
}

// Appends one paragraph as plain text: its font, colour, line spacing and alignment.
void appendParagraph(QTextCursor& cursor, const QString& text, qreal size, qreal lineSpacing, Qt::Alignment align,
                     bool first)
{
    QTextBlockFormat block;
    block.setAlignment(align);
    block.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
    block.setBottomMargin(lineSpacing / 2);
    QTextCharFormat chars;
    chars.setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), size));
    chars.setForeground(skin("text_normalColor"));
    if (first) {
        cursor.setBlockFormat(block);
        cursor.setBlockCharFormat(chars);
    } else {
        cursor.insertBlock(block, chars);
    }
    cursor.insertText(text, chars);
}

} // namespace

CLXUpgradeWindowController::CLXUpgradeWindowController(QWidget* parent) : CLXAuxiliaryWindow(kSize, parent)
{
    setObjectName(QStringLiteral("CLXUpgradeWindowController"));
    awakeFromNib();
}

CLXUpgradeWindowController::CLXUpgradeWindowController(std::shared_ptr<CLXUpdateInfo> info, QWidget* parent)
    : CLXAuxiliaryWindow(kSize, parent), m_updateInfo(std::move(info))
{
    setObjectName(QStringLiteral("CLXUpgradeWindowController"));
    awakeFromNib();
}

void CLXUpgradeWindowController::awakeFromNib()
{
    QWidget* bg = bgView();
    m_middleView = new CLXBorderView(bg);
    m_middleView->setObjectName(QStringLiteral("middleView"));
    m_middleView->setGeometry(30, 120, kSize.width() - 60, 180);
    m_middleView->setHasCorner(true);
    m_UpdateTextView = new QTextEdit(m_middleView);
    m_UpdateTextView->setObjectName(QStringLiteral("UpdateTextView"));
    m_UpdateTextView->setReadOnly(true);
    m_UpdateTextView->setAcceptRichText(false);
    m_UpdateTextView->setFrameShape(QFrame::NoFrame);
    m_UpdateTextView->setGeometry(m_middleView->rect().adjusted(1, 1, -1, -1));

    m_btnSkipUpdate = new CLXGridientButton(bg);
    m_btnSkipUpdate->setObjectName(QStringLiteral("btnSkipUpdate"));
    m_btnRemindLater = new CLXGridientButton(bg);
    m_btnRemindLater->setObjectName(QStringLiteral("btnRemindLater"));
    m_btnUpdateNow = new CLXGridientButton(bg);
    m_btnUpdateNow->setObjectName(QStringLiteral("btnUpdateNow"));
    m_btnUpdateNow->setGeometry(0, kButtonTop, 100, kButtonHeight);
    for (CLXGridientButton* b : {m_btnSkipUpdate, m_btnRemindLater})
        b->setGeometry(0, kButtonTop, 100, kButtonHeight);

    // Looks, actions and the row's layout.
    styleSecondaryButton(m_btnSkipUpdate, LocalizedText(QStringLiteral("Update_Window_Button1")), 12);
    styleSecondaryButton(m_btnRemindLater, LocalizedText(QStringLiteral("Update_Window_Button2")), 12);
    stylePrimaryButton(m_btnUpdateNow, LocalizedText(QStringLiteral("Update_Window_Button3")), 12);
    const std::pair<CLXGridientButton*, const char*> actions[] = {
        {m_btnSkipUpdate, "onSkipVersion"}, {m_btnRemindLater, "onRemindLater"}, {m_btnUpdateNow, "onUpdateNow"}};
    for (const auto& [button, action] : actions) {
        button->setTarget(this);
        button->setAction(action);
    }
    layoutButtons();

    QPalette palette = m_UpdateTextView->palette();
    palette.setColor(QPalette::Base, skin("alert_bgColor"));
    m_UpdateTextView->setPalette(palette);
    m_UpdateTextView->viewport()->setAutoFillBackground(true);
    for (CLXGridientButton* b : {m_btnSkipUpdate, m_btnRemindLater, m_btnUpdateNow})
        b->hide();

    m_logoIconImgView = new QLabel(bg);
    m_logoIconImgView->setObjectName(QStringLiteral("logoIconImgView"));
    m_logoIconImgView->setGeometry(30, 40, 64, 64);
    m_logoIconImgView->setAlignment(Qt::AlignCenter);
    LabelImage::set(m_logoIconImgView, Bundle::imageNamed(QStringLiteral("update_logo")));

    const CLXSoftWareInfo& info = CLXSoftWareInfo::singleton();
    m_lbCurrVersion = makeLabel(bg, "lbCurrVersion", QStringLiteral("Helvetica Neue"), 12, "text_explainColor");
    m_lbCurrVersion->setGeometry(112, 84, kSize.width() - 142, 18);
    m_lbCurrVersion->setText(
        QStringLiteral("%1 %2.%3").arg(LocalizedText(QStringLiteral("Version_id")), info.version(), info.buildDate()));

    m_mainTitle = new QLabel(bg);
    m_mainTitle->setObjectName(QStringLiteral("mainTitle"));
    m_mainTitle->setGeometry(110, 40, kSize.width() - 140, 40);
    setRaisedSignText(m_mainTitle, LocalizedText(QStringLiteral("Menu_Product")),
                      QStringLiteral("Helvetica Neue Light"), 26, 14, 14, skin("text_normalColor"), 5);

    if (m_updateInfo) {
        updaterStatus(1, m_updateInfo);
    } else {
        m_UpdateTextView->clear();
        QTextCursor cursor(m_UpdateTextView->document());
        appendParagraph(cursor, LocalizedText(QStringLiteral("UpdateWindow_id_9")), 12, 8, Qt::AlignLeft, true);
    }
}

int CLXUpgradeWindowController::buttonPadding()
{
    const LanguageType type = CLXSoftWareInfo::singleton().chooseLanguageType();
    return (type == LanguageType::English || type == LanguageType::Arabic) ? 38 : 30;
}

// Right to left: update now ends at the box's right edge, remind me later 10 points
// before it, skip alone at the box's left edge.
void CLXUpgradeWindowController::layoutButtons()
{
    const qreal p = buttonPadding();
    const qreal y = std::ceil(m_btnUpdateNow->y());
    const QRect box = m_middleView->geometry();
    const qreal nowWidth = titleWidth(m_btnUpdateNow->buttonTitle());
    const qreal remindWidth = titleWidth(m_btnRemindLater->buttonTitle());
    const qreal skipWidth = titleWidth(m_btnSkipUpdate->buttonTitle());
    const qreal nowX = std::ceil(box.x() + box.width() - nowWidth - p);
    m_btnUpdateNow->setGeometry(int(nowX), int(y), int(std::ceil(nowWidth + p)), m_btnUpdateNow->height());
    const qreal remindX = std::ceil(nowX - p - remindWidth - 10);
    m_btnRemindLater->setGeometry(int(remindX), int(y), int(std::ceil(remindWidth + p)), m_btnRemindLater->height());
    m_btnSkipUpdate->setGeometry(box.x(), int(y), int(std::ceil(skipWidth + p)), m_btnSkipUpdate->height());
}

void CLXUpgradeWindowController::resetPosition(const std::shared_ptr<CLXUpdateInfo>& info, int status)
{
    switch (status) {
    case 1: {
        const bool must = info && info->isMustUpdate;
        m_btnUpdateNow->show();
        m_btnSkipUpdate->setVisible(!must);
        m_btnRemindLater->setVisible(!must);
        break;
    }
    case -1:
    case -2:
    case -9:
        for (CLXGridientButton* b : {m_btnSkipUpdate, m_btnRemindLater, m_btnUpdateNow})
            b->hide();
        break;
    default:
        break;
    }
}

std::optional<CLXUpdateLogDetail> CLXUpgradeWindowController::chosenLogDetail(const CLXUpdateInfo& info)
{
    const QStringList languages =
        UserDefaults::standard().objectForKey(QStringLiteral("AppleLanguages")).toStringList();
    const QString language =
        (!languages.isEmpty() && !languages.first().isEmpty()) ? languages.first() : QStringLiteral("en");
    for (const CLXUpdateLogDetail& detail : info.updateLogArray)
        if (detail.language == language)
            return detail;
    if (!info.updateLogArray.isEmpty())
        return info.updateLogArray.first();
    return std::nullopt;
}

void CLXUpgradeWindowController::showOneLine(const QString& key)
{
    const CLXSoftWareInfo& software = CLXSoftWareInfo::singleton();
    // Right-aligned in Arabic; the release notes stay left-aligned in every language.
    const Qt::Alignment align = Qt::AlignAbsolute |
                                (software.chooseLanguageType() == LanguageType::Arabic ? Qt::AlignRight : Qt::AlignLeft);
    m_UpdateTextView->clear();
    QTextCursor cursor(m_UpdateTextView->document());
    appendParagraph(cursor, formatted(LocalizedText(key), {software.productName()}), 12, 8, align,
                    true);
}

void CLXUpgradeWindowController::updaterStatus(int status, std::shared_ptr<CLXUpdateInfo> info)
{
    m_updateInfo = std::move(info);
    resetPosition(m_updateInfo, status);
    if (status == 0) {
        showOneLine(QStringLiteral("Update_Window_Text1"));
        return;
    }
    if (status != 1) {
        showOneLine(QStringLiteral("UpdateWindow_id_10"));
        return;
    }
    const CLXSoftWareInfo& software = CLXSoftWareInfo::singleton();
    m_UpdateTextView->clear();
    QTextCursor cursor(m_UpdateTextView->document());
    appendParagraph(cursor, formatted(LocalizedText(QStringLiteral("Update_Window_Text2")), {software.productName()}),
                    14, 10, Qt::AlignLeft | Qt::AlignAbsolute, true);
    const QStringList build = m_updateInfo ? QStringList{m_updateInfo->version, m_updateInfo->buildDate} : QStringList();
    appendParagraph(cursor, formatted(LocalizedText(QStringLiteral("Update_Window_Text3")), build), 12, 10,
                    Qt::AlignLeft | Qt::AlignAbsolute, false);
    if (m_updateInfo)
        if (const auto detail = chosenLogDetail(*m_updateInfo))
            for (const QString& line : detail->updateLogs)
                appendParagraph(cursor, line, 12, 8, Qt::AlignLeft | Qt::AlignAbsolute, false);
    m_UpdateTextView->moveCursor(QTextCursor::Start);
}

void CLXUpgradeWindowController::onSkipVersion(QObject*)
{
    if (m_updateInfo) {
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setObject(QStringLiteral("skip_version"), m_updateInfo->version);
        defaults.setObject(QStringLiteral("skip_build_date"), m_updateInfo->buildDate);
        defaults.synchronize();
    }
    CLXAuxiliaryWindow::closeWindow();
}

void CLXUpgradeWindowController::onRemindLater(QObject*)
{
    CLXAuxiliaryWindow::closeWindow();
}

void CLXUpgradeWindowController::onUpdateNow(QObject*)
{
    // The note's own page when it has one that may be opened, else the general page.
    if (m_updateInfo)
        if (const auto detail = chosenLogDetail(*m_updateInfo))
            if (!detail->updateUrl.isEmpty() && CLXCheckUpdater::openDownloadURL(detail->updateUrl))
                return;
    CLXCheckUpdater::openDownloadURL(LocalizedText(QStringLiteral("SP_Download_Url")));
}

void CLXUpgradeWindowController::closeWindow(QObject*)
{
    CLXAuxiliaryWindow::closeWindow();
    if (CLXSoftWareInfo::singleton().mustUpdate() && m_delegate)
        m_delegate->closeWindow();
}
