/*
 * A frameless, fixed 440×300 modal dialog with two looks built on the same widgets. awakeFromNib
 * creates every widget once and then applies the authorized look. configAuthorizedFailedView
 * restyles the widgets for failure, and configAuthorizedView restores the first look. Buttons call
 * slots here by name, through target and action. The main button runs doAuthorizedClick, which
 * asks the cloud manager to add the word bound to the entity's category. The close button runs
 * closeWindow (refresh, then close) in the first look and onlyCloseWindow in the failure look.
 * runReplacing is the entry point: it drops any earlier dialog and runs a new one modally.
 */
#include "ui/addcloud/CLXCloudAuthorizeWindowController.h"

#include "core/LocalizedText.h"
#include "core/ProviderDescriptor.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "core/TempHelper.h"
#include "hub/CLXCloudManager.h"
#include "platform/Bundle.h"
#include "ui/controls/CLXGridientButton.h"
#include "ui/controls/CLXImageAndColorButton.h"
#include "ui/controls/CLXWhiteView.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/LabelImage.h"

#include <QLabel>
#include <QPixmap>

#include <cmath>

namespace {

constexpr int kWidth = 440;
constexpr int kHeight = 300;
constexpr int kBottomHeight = 64;
constexpr int kButtonY = 18;
constexpr int kButtonHeight = 28;

// Looks up a skin colour by a Latin-1 key.
QColor skin(const char* key)
{
    return SkinPalette(QString::fromLatin1(key));
}

// Measures a title in the same 12-point font that setButtonTitle is given, so button widths fit
// their text.
qreal titleWidth(const QString& title)
{
    return StringHelper::calcuTextBounds(title, DesignFonts::font(QStringLiteral("Helvetica Neue"), 12)).width();
}

void showImage(QLabel* label, const QImage& image)
{
    LabelImage::set(label, image);
}

} // namespace

CLXCloudAuthorizeWindowController::CLXCloudAuthorizeWindowController(const CLXCloudEntityPtr& cloudEntity,
                                                                     CLXCloudAuthorizeDelegate* delegate,
                                                                     QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_cloudEntity(cloudEntity), m_delegate(delegate)
{
    setObjectName(QStringLiteral("CLXCloudAuthorizeWindowController"));
    setModal(true);
    setFixedSize(kWidth, kHeight);
    awakeFromNib();
}

void CLXCloudAuthorizeWindowController::runReplacing(QPointer<CLXCloudAuthorizeWindowController>& held,
                                                     const CLXCloudEntityPtr& cloudEntity,
                                                     CLXCloudAuthorizeDelegate* delegate, QWidget* mainWindow)
{
    if (held)
        held->deleteLater(); // may still be unwinding its own modal loop
    auto* dialog = new CLXCloudAuthorizeWindowController(cloudEntity, delegate, mainWindow);
    // `held` points at the new dialog before exec starts. A later call made while this dialog's
    // modal loop is running can then find it and replace it.
    held = dialog;
    // Centres the dialog on the main window's frame. A frame at (100, 50) sized 1000×700 puts the
    // dialog at (380, 250). Without a main window, Qt chooses the position.
    if (mainWindow) {
        const QRect frame = mainWindow->frameGeometry();
        dialog->move(frame.x() + (frame.width() - dialog->width()) / 2,
                     frame.y() + (frame.height() - dialog->height()) / 2);
    }
    // exec blocks in a nested event loop. The dialog is not deleted when it returns; it stays held
    // until a later runReplacing or its parent removes it.
    dialog->exec();
}

QString CLXCloudAuthorizeWindowController::serviceWordForCategory(qint32 category)
{
    // Returns the first row that matches the category and is bindable. Rows of the same category
    // that are not bindable are skipped, and an empty string is returned when nothing matches.
    for (const ProviderDescriptor& row : ProviderRegistry::rows()) {
        if (qint32(row.category) == category && row.bindable)
            return row.word;
    }
    return {};
}

void CLXCloudAuthorizeWindowController::awakeFromNib()
{
    m_contentView = new CLXWhiteView(this);
    m_contentView->setObjectName(QStringLiteral("contentView"));
    m_contentView->setBackgroundColor(skin("mainView_bgColor"));
    m_contentView->setBorderColor(skin("line_windowColor"));
    m_contentView->setIsDrawFrame(true);
    m_contentView->setGeometry(0, 0, kWidth, kHeight);

    m_bgImageView = new QLabel(m_contentView);
    m_bgImageView->setObjectName(QStringLiteral("bgImageView"));
    m_bgImageView->setGeometry(0, 0, kWidth, 150);
    m_bgImageView->setAlignment(Qt::AlignCenter);
    showImage(m_bgImageView, Bundle::imageNamed(QStringLiteral("add_allow")));
    m_cloudImageView = new QLabel(m_contentView);
    m_cloudImageView->setObjectName(QStringLiteral("cloudImageView"));
    // Centres the 64-point cloud image: x = (440 − 64) / 2 = 188.
    m_cloudImageView->setGeometry((kWidth - 64) / 2, 40, 64, 64);
    m_cloudImageView->setAlignment(Qt::AlignCenter);
    // A null entity is treated as category 0.
    const CloudCategory category = CloudCategory(m_cloudEntity ? m_cloudEntity->categoryCloudEnum() : 0);
    showImage(m_cloudImageView, TempHelper::getAuthorizateCloudImage(category));
    m_failedImageView = new QLabel(m_contentView);
    m_failedImageView->setObjectName(QStringLiteral("failedImageView"));
    // Puts the 24-point failure badge at (238, 84), overlapping the lower-right corner of the
    // cloud image, which spans 188–252 by 40–104.
    m_failedImageView->setGeometry((kWidth + 64) / 2 - 14, 84, 24, 24);
    m_failedImageView->setScaledContents(true);

    m_titleLabel = new QLabel(m_contentView);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue Bold"), 16));
    m_titleLabel->setGeometry(20, 150, kWidth - 40, 24);
    m_promptLabel = new QLabel(m_contentView);
    m_promptLabel->setObjectName(QStringLiteral("promptLabel"));
    m_promptLabel->setTextFormat(Qt::PlainText);
    m_promptLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_promptLabel->setWordWrap(true);
    m_promptLabel->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 12));
    m_promptLabel->setGeometry(30, 180, kWidth - 60, 52);

    m_bottomView = new QWidget(m_contentView);
    m_bottomView->setObjectName(QStringLiteral("bottomView"));
    m_bottomView->setGeometry(0, kHeight - kBottomHeight, kWidth, kBottomHeight);
    m_reauthorizeBtn = new CLXGridientButton(m_bottomView);
    m_reauthorizeBtn->setObjectName(QStringLiteral("reauthorizeBtn"));
    m_authorizedBtn = new CLXGridientButton(m_bottomView);
    m_authorizedBtn->setObjectName(QStringLiteral("authorizedBtn"));
    // The button calls the named slot on this dialog, which is why every slot takes a QObject*
    // sender.
    m_authorizedBtn->setTarget(this);
    m_authorizedBtn->setAction("doAuthorizedClick");

    m_closeButton = new CLXImageAndColorButton(m_contentView);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->mouseDownImage(
        Bundle::imageNamed(QStringLiteral("close3")), Bundle::imageNamed(QStringLiteral("close2")),
        Bundle::imageNamed(QStringLiteral("close")), Bundle::imageNamed(QStringLiteral("close2")));
    m_closeButton->setGeometry(10, 10, 16, 16);
    m_closeButton->setTarget(this);
    // The first look is applied last because it needs the bottom view's width and every button to
    // exist already.
    configAuthorizedView();
}

void CLXCloudAuthorizeWindowController::styleTexts(const QString& titleKey, const QString& promptKey)
{
    for (QLabel* label : {m_titleLabel, m_promptLabel}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, skin("text_normalColor"));
        label->setPalette(palette);
    }
    m_titleLabel->setText(LocalizedText(titleKey));
    m_promptLabel->setText(LocalizedText(promptKey));
}

void CLXCloudAuthorizeWindowController::configAuthorizedView()
{
    // Also undoes the failure look: it hides the badge and the second button, then resets the main
    // button's title and geometry.
    m_isFailedView = false;
    // In this look, closing first asks the hub to refresh the linked drives.
    m_closeButton->setAction("closeWindow");
    styleTexts(QStringLiteral("AddCloud_Authorized_Title"), QStringLiteral("AddCloud_Authorized_Describe"));
    m_failedImageView->hide();
    m_reauthorizeBtn->hide();
    const QString title = LocalizedText(QStringLiteral("AddCloud_Authorized_UnauthButton"));
    m_authorizedBtn->setIsLeftRightGridient(true, skin("okBtn_normal_leftColor"), skin("okBtn_normal_rightColor"),
                                            skin("okBtn_enter_leftColor"), skin("okBtn_enter_rightColor"),
                                            skin("okBtn_down_leftColor"), skin("okBtn_down_rightColor"),
                                            skin("okBtn_forbiden_leftColor"), skin("okBtn_forbiden_rightColor"));
    const QColor titleColour = skin("btnTitle_hightLight_Color");
    m_authorizedBtn->setButtonTitle(title, titleColour, titleColour, titleColour, titleColour, 12, false);
    m_authorizedBtn->setSpaceWithText(4);
    // A 60-point title gives a 100-point button, centred at (440 − 100) × 0.5 = 170. A 40-point
    // title gets the 96-point minimum.
    const qreal w = buttonWidth(titleWidth(title));
    m_authorizedBtn->setGeometry(int(std::ceil((m_bottomView->width() - w) * 0.5)), kButtonY, int(std::ceil(w)),
                                 kButtonHeight);
    m_authorizedBtn->show();
    m_authorizedBtn->update();
}

void CLXCloudAuthorizeWindowController::configAuthorizedFailedView()
{
    m_isFailedView = true;
    // In the failure look, closing skips the refresh.
    m_closeButton->setAction("onlyCloseWindow");
    styleTexts(QStringLiteral("AddCloud_AuthorizedFailed_Title"), QStringLiteral("AddCloud_AuthorizedFailed_Describe"));
    LabelImage::set(m_failedImageView, Bundle::imageNamed(QStringLiteral("add_alert")));
    m_failedImageView->show();

    const QString again = LocalizedText(QStringLiteral("AddCloud_ReAuthorized_AuthButton"));
    const QString cancel = LocalizedText(QStringLiteral("Button_Cancel"));
    const QColor titleColour = skin("btnTitle_hightLight_Color");
    // The main button keeps the gradient and action set in the first look; only its title changes.
    // Pressing it still runs doAuthorizedClick and starts binding again.
    m_authorizedBtn->setButtonTitle(again, titleColour, titleColour, titleColour, titleColour, 12, false);
    m_reauthorizeBtn->setIsLeftRightGridient(
        true, skin("cancelBtn_normal_FillColor"), skin("cancelBtn_normal_FillColor"), skin("cancelBtn_enter_leftColor"),
        skin("cancelBtn_enter_rightColor"), skin("cancelBtn_down_leftColor"), skin("cancelBtn_down_rightColor"),
        skin("cancelBtn_forbiden_FillColor"), skin("cancelBtn_forbiden_FillColor"));
    m_reauthorizeBtn->setButtonBorder(true, skin("cancelBtn_normal_borderColor"), Qt::transparent, Qt::transparent,
                                      skin("cancelBtn_forbiden_borderColor"), 1);
    m_reauthorizeBtn->setButtonTitle(cancel, skin("text_normalColor"), titleColour, titleColour, titleColour, 12,
                                     false);
    m_reauthorizeBtn->setTarget(this);
    // The left button, titled with the cancel text, only closes the dialog.
    m_reauthorizeBtn->setAction("onlyCloseWindow");

    // Both buttons share the width of the wider title, separated by a 12-point gap. With w = 100:
    // cancelX = ceil((440 − 200 − 12) / 2) = 114 and againX = 226. The pair then spans 114–326,
    // centred on 220.
    const qreal w = buttonWidth(std::max(titleWidth(again), titleWidth(cancel)));
    const qreal cancelX = std::ceil((m_contentView->width() - 2 * w - 12) * 0.5);
    const qreal againX = std::ceil(cancelX + 12 + w);
    m_reauthorizeBtn->setGeometry(int(cancelX), kButtonY, int(std::ceil(w)), kButtonHeight);
    m_authorizedBtn->setGeometry(int(againX), kButtonY, int(std::ceil(w)), kButtonHeight);
    m_reauthorizeBtn->show();
    m_reauthorizeBtn->update();
    m_authorizedBtn->update();
}

void CLXCloudAuthorizeWindowController::doAuthorizedClick(QObject*)
{
    // A null entity maps to category 0. An empty word makes the click do nothing.
    const QString word = serviceWordForCategory(m_cloudEntity ? m_cloudEntity->categoryCloudEnum() : 0);
    if (!word.isEmpty())
        CLXCloudManager::singleton().addCloud(word);
}

void CLXCloudAuthorizeWindowController::doReauthorizeClick(QObject*)
{
    // Closes first, then hands the same entity to the delegate, if one is set, to be chosen again.
    onlyCloseWindow();
    if (m_delegate)
        m_delegate->chooseCloud(m_cloudEntity);
}

void CLXCloudAuthorizeWindowController::onlyCloseWindow(QObject*)
{
    close();
}

void CLXCloudAuthorizeWindowController::closeWindow(QObject*)
{
    CLXCloudManager::singleton().refresh();
    close();
}
