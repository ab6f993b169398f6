/*
 * Runs the share dialog for one cloud item. Every page is built once; each opening attaches the
 * root to a host view, fills the pages from the item's model, and either shows the link page
 * (editing an existing share) or asks the cloud hub for a new link and waits on the loading page.
 * A stacked widget holds the loading, link, failure and settings pages, switched by showContent.
 * Server answers arrive as notifications and are accepted only while the matching awaiting flag is
 * set; m_opening changes on each open and close so a delayed callback of an earlier opening does
 * nothing.
 */
#include "ui/share/CLXShareAlertViewController.h"

#include "core/ProviderDescriptor.h"
#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "hub/CLXCloudManager.h"
#include "hub/CLXCloudManagerContent.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/Workspace.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXBorderRectAndColorView.h"
#include "ui/controls/CLXDrawImageBtn.h"
#include "ui/controls/CLXFilpedView.h"
#include "ui/controls/CLXGridientButton.h"
#include "ui/controls/CLXLayer.h"
#include "ui/controls/CLXPromptView.h"
#include "ui/controls/CLXWhiteView.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/HoverButton.h"
#include "ui/controls/InputBroadcast.h"
#include "ui/controls/LoadingView.h"
#include "ui/dialogs/CLXAlertSuperView.h"
#include "ui/dialogs/CLXDialogButtons.h"
#include "ui/dialogs/CLXDialogSlide.h"
#include "ui/login/CLXOtherLoginbutton.h"
#include "ui/share/CLXShareDownLoadNumberTextField.h"
#include "ui/share/CLXShareEmailTextField.h"
#include "ui/controls/LabelImage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QTimer>

#include <cmath>

namespace {

// While the panel is shown its top is kept kOverhang above the root's top, and the content box
// starts 10 down inside the panel, which is 10 taller than the box.
constexpr int kOverhang = 10;
// Key present in every hub result's user info; a result notification without it is skipped by all
// three result handlers.
const QString kIsComplete = QStringLiteral("isComplete");

// Localized text for a Latin-1 key.
QString lt(const char* key)
{
    return LocalizedText(QString::fromLatin1(key));
}

// Skin colour for a Latin-1 key.
QColor skin(const char* key)
{
    return SkinPalette(QString::fromLatin1(key));
}

// The dialog's single typeface at the given point size.
QFont helvetica(qreal size)
{
    return DesignFonts::font(QStringLiteral("Helvetica Neue"), size);
}

// Width of one line of text in that typeface at the given size, used to fit labels and buttons to
// their localized titles.
qreal textWidth(const QString& text, qreal size = 14)
{
    return StringHelper::calcuTextBounds(text, helvetica(size)).width();
}

// Posts a named notification with no sender and no user info, carrying the given value as its
// object.
void post(const char* name, const QVariant& object)
{
    NotificationCenter::defaultCenter().postNotification(QString::fromLatin1(name), nullptr, {}, object);
}

// Plain-text label so model strings such as file names and passwords are never read as rich text.
QLabel* label(QWidget* parent, const QRect& frame, qreal size = 14)
{
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setGeometry(frame);
    l->setFont(helvetica(size));
    return l;
}

// Sets the label's text colour through its palette rather than a style sheet.
void colour(QLabel* l, const char* key)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, skin(key));
    l->setPalette(p);
}

// The validity options: title key and the text sent.
struct Validity {
    const char* title;
    const char* sent;
};
// Option numbers are indexes into this table and are what m_shareDateType holds; option 0 sends an
// empty text, options 1 to 4 send the texts shown.
constexpr Validity kValidity[] = {
    {"ShareSetting_Modify_ValidTime_1", ""},       {"ShareSetting_Modify_ValidTime_2", "24 hours"},
    {"ShareSetting_Modify_ValidTime_3", "3 days"}, {"ShareSetting_Modify_ValidTime_4", "7 days"},
    {"ShareSetting_Modify_ValidTime_5", "1 month"},
};
// Download limit per option; option numbers are indexes and are what m_shareDownType holds.
constexpr qint32 kLimits[] = {0, 10, 20, 30, 40, 50, 100};

// Option i uses the title key ending in i + 1, so option 3 uses
// "ShareSetting_Modify_downloadCount_4".
QString limitTitle(qint32 option)
{
    return LocalizedText(QStringLiteral("ShareSetting_Modify_downloadCount_%1").arg(option + 1));
}

} // namespace

// ---------------------------------------------------------------- texts

QString CLXShareAlertViewController::downloadLimitText(qint32 maxDownload)
{
    // A count missing from kLimits shows option 0's title.
    return limitTitle(downloadLimitOption(maxDownload));
}

qint32 CLXShareAlertViewController::downloadLimitOption(qint32 maxDownload)
{
    // The search starts at index 1, so a count of 0 and any count outside the table both give
    // option 0: 20 gives 2, 25 gives 0.
    for (qint32 i = 1; i < qint32(std::size(kLimits)); ++i) {
        if (kLimits[i] == maxDownload)
            return i;
    }
    return 0;
}

QString CLXShareAlertViewController::downloadLimitSent(qint32 option)
{
    // Out-of-range options send "0", the same text as option 0.
    return option >= 0 && option < qint32(std::size(kLimits)) ? QString::number(kLimits[option]) : QStringLiteral("0");
}

QString CLXShareAlertViewController::validitySent(qint32 option)
{
    // Out-of-range options send an empty string, like option 0.
    return option >= 0 && option < qint32(std::size(kValidity)) ? QString::fromLatin1(kValidity[option].sent)
                                                                 : QString();
}

// Reads a validity text back to an option: first the server's "max", then the sent texts of
// options 1 to 4, then every option's localized title; anything else gives nullopt. "3 days" gives
// 2.
std::optional<qint32> CLXShareAlertViewController::validityOption(const QString& text)
{
    // "max" is what the server says for no expiry.
    if (text == QLatin1String("max"))
        return 0;
    // Starts at 1 so option 0's empty sent text never matches here.
    for (qint32 i = 1; i < qint32(std::size(kValidity)); ++i) {
        if (text == QLatin1String(kValidity[i].sent))
            return i;
    }
    // Titles are compared only in the current language.
    for (qint32 i = 0; i < qint32(std::size(kValidity)); ++i) {
        if (text == LocalizedText(QString::fromLatin1(kValidity[i].title)))
            return i;
    }
    return std::nullopt;
}

// Splits on semicolons, trims each piece and drops empty ones: "a@x; ;b@y;" gives two addresses.
// Commas and spaces inside a piece stay part of it.
QStringList CLXShareAlertViewController::emailAddresses(const QString& text)
{
    QStringList addresses;
    for (const QString& piece : text.split(QLatin1Char(';'))) {
        const QString address = piece.trimmed();
        if (!address.isEmpty())
            addresses << address;
    }
    return addresses;
}

// One line of text (14 to 27 high) gives row 1 only when wider than 369, else row 0; two lines
// give 2, three give 3; any other height keeps the current row.
int CLXShareAlertViewController::emailRowsFor(int w, int h, int current)
{
    if (h >= 14 && h <= 27)
        return w > 369 ? 1 : 0;
    if (h >= 28 && h <= 41)
        return 2;
    if (h >= 42 && h <= 55)
        return 3;
    return current;
}

QUrl CLXShareAlertViewController::socialShareURL(SocialPage page, const QString& link, const QString& text)
{
    // Strict parsing plus the check below let only absolute http or https links with a host
    // produce a page address; anything else yields an empty, invalid URL that openSocial skips.
    const QUrl address(link, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    // Every query value fully percent-encoded: "&", "#", "+" and "=" stay inside their value.
    const auto value = [](const QString& v) { return QUrl::toPercentEncoding(v); };
    QByteArray encoded;
    // Twitter needs text as well as a link; with empty text no URL is made. Values are
    // percent-encoded before being appended, so fromEncoded keeps each one inside its query value.
    switch (page) {
    case SocialPage::Google: encoded = "https://plus.google.com/share?url=" + value(link); break;
    case SocialPage::Facebook: encoded = "https://www.facebook.com/sharer.php?u=" + value(link); break;
    case SocialPage::Twitter:
        if (text.isEmpty())
            return {};
        encoded = "https://twitter.com/intent/tweet?url=" + value(link) + "&text=" + value(text);
        break;
    }
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

// ---------------------------------------------------------------- building

CLXShareAlertViewController::CLXShareAlertViewController(QObject* parent) : QObject(parent)
{
    // Widgets are built once per controller; each opening only reconfigures them.
    build();
}

CLXShareAlertViewController::~CLXShareAlertViewController()
{
    // Observers go before the root so no handler runs against widgets being deleted; deleting the
    // root also deletes the detached choose view through the connection made in build.
    m_observers.removeAll();
    delete m_root.data();
}

QWidget* CLXShareAlertViewController::noDataView() const
{
    return m_noDataView;
}

QWidget* CLXShareAlertViewController::loadingBgView() const
{
    return m_loadingBgView;
}

void CLXShareAlertViewController::build()
{
    // The root has no parent until an opening attaches it to the host; pages join the stack as
    // loading, link, failure, settings.
    m_root = new QWidget;
    m_root->setObjectName(QStringLiteral("CLXShareAlertViewController"));
    m_shareAlertView = new CLXBorderRectAndColorView(m_root);
    m_shareAlertView->setIsAlertView(true);
    // The panel starts hidden at the base height; reSetShareViewFrameWithRow resizes it and the
    // content box together.
    m_shareAlertView->resize(kPanelWidth, kShareViewHeight + 10);
    m_shareAlertView->hide();
    m_contentBox = new QStackedWidget(m_shareAlertView);
    m_contentBox->setGeometry(0, 10, kPanelWidth, kShareViewHeight);

    m_loadingBgView = new CLXFilpedView;
    m_loadingView = new LoadingView(m_loadingBgView);
    // Spinner and cancel button are centred on the panel width, 60 and 90 wide.
    m_loadingView->setGeometry((kPanelWidth - 60) / 2, 110, 60, 60);
    m_loadingCancleBtn = new CLXGridientButton(m_loadingBgView);
    m_loadingCancleBtn->setGeometry((kPanelWidth - 90) / 2, 230, 90, 28);
    m_contentBox->addWidget(m_loadingBgView);

    buildLinkView();

    m_noDataView = new CLXFilpedView;
    m_noDataImageView = new QLabel(m_noDataView);
    m_noDataImageView->setGeometry((kPanelWidth - 160) / 2, 60, 160, 120);
    m_noDataImageView->setAlignment(Qt::AlignCenter);
    m_noDataTextView = new CLXCanClickText(m_noDataView);
    m_noDataTextView->setGeometry(40, 196, kPanelWidth - 80, 26);
    m_noDataCancelBtn = new CLXGridientButton(m_noDataView);
    m_noDataCancelBtn->setGeometry((kPanelWidth - 90) / 2, 250, 90, 28);
    m_contentBox->addWidget(m_noDataView);

    buildSettingView();

    // The choose view is created under the root, hidden, then detached again; it is reparented to
    // the root only while a pull-down is open, which is what isPullDownOpen reads. Its lifetime is
    // tied to the root's destroyed signal instead of to a parent.
    m_chooseView = new CLXShareParamterChooseView;
    m_chooseView->setParent(m_root);
    m_chooseView->hide();
    m_chooseView->setParent(nullptr);
    connect(m_root, &QObject::destroyed, m_chooseView, [view = m_chooseView] { delete view; });
}

void CLXShareAlertViewController::buildLinkView()
{
    // Lays out the link page at its base height; the e-mail box and the invite, settings and
    // complete buttons get their frames from reSetShareViewFrameWithRow(0) at the end, because
    // they hang from the page's bottom edge.
    m_shareView = new QWidget;
    m_shareView->resize(kPanelWidth, kShareViewHeight);
    m_shareImageView = new QLabel(m_shareView);
    m_shareImageView->setGeometry(24, 24, 40, 40);
    m_shareTitle = label(m_shareView, QRect(74, 33, kPanelWidth - 98, 22), 16);

    m_shareLinkBgView = new CLXWhiteView(m_shareView);
    m_shareLinkBgView->setGeometry(24, 78, kPanelWidth - 48, 92);
    m_shareLinkLabel = label(m_shareLinkBgView, QRect(12, 10, kPanelWidth - 48 - 150, 22));
    m_shareLinkLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_shareLinkCopyTextView = new CLXCanClickText(m_shareLinkBgView);
    m_shareLinkCopyTextView->setGeometry(kPanelWidth - 48 - 130, 8, 118, 24);
    // The detail labels (validity, limit, password), laid out from the bottom.
    m_detailBox = new QWidget(m_shareLinkBgView);
    // The box takes the link background's lower part, 36 to 90 of its 92 height, under the link
    // and copy row.
    m_detailBox->setGeometry(12, 36, kPanelWidth - 48 - 24, 54);
    m_shareInvalidTimeLabel = label(m_detailBox, QRect(0, 0, 100, 20));
    m_shareInvalidTimeContentLabel = label(m_detailBox, QRect(100, 0, 100, 20));
    m_shareDownLoadLabel = label(m_detailBox, QRect(200, 0, 100, 20));
    m_shareDownLoadContentLabel = label(m_detailBox, QRect(300, 0, 100, 20));
    m_sharePassWordLabel = label(m_detailBox, QRect(0, 28, 100, 20));
    m_sharePassWordContentLabel = label(m_detailBox, QRect(100, 28, 200, 20));

    // The social buttons' x positions are provisional; configShareView lines them up after the
    // caption's text.
    m_shareToOtherLabel = label(m_shareView, QRect(24, 186, 140, 24));
    m_googleBtn = new CLXOtherLoginbutton(m_shareView);
    m_googleBtn->setGeometry(100, 184, 100, 28);
    m_twitterBtn = new CLXOtherLoginbutton(m_shareView);
    m_twitterBtn->setGeometry(206, 184, 100, 28);
    m_faceBookBtn = new CLXOtherLoginbutton(m_shareView);
    m_faceBookBtn->setGeometry(312, 184, 100, 28);

    m_shareByEmailLabel = label(m_shareView, QRect(24, 224, 300, 20));
    m_shareEmailBorderView = new CLXWhiteView(m_shareView);
    m_shareEmailInputTextField = new CLXShareEmailTextField(m_shareEmailBorderView);
    m_shareEmailInputTextField->setFont(helvetica(12));
    m_shareInviteBtn = new CLXGridientButton(m_shareView);
    m_shareSettingBtn = new CLXGridientButton(m_shareView);
    m_shareCompleteBtn = new CLXGridientButton(m_shareView);
    m_contentBox->addWidget(m_shareView);
    reSetShareViewFrameWithRow(0);
}

void CLXShareAlertViewController::buildSettingView()
{
    m_settingView = new QWidget;
    m_settingView->resize(kPanelWidth, kShareViewHeight);
    m_settingBackBtn = new HoverButton(m_settingView);
    m_settingBackBtn->setGeometry(20, 14, 16, 16);
    m_settingImageView = new QLabel(m_settingView);
    m_settingImageView->setGeometry(24, 38, 40, 40);
    m_settingFileName = label(m_settingView, QRect(74, 38, kPanelWidth - 98, 22), 16);
    m_settingSizeLabel = label(m_settingView, QRect(74, 60, kPanelWidth - 98, 18), 12);
    m_settingLineView = new CLXWhiteView(m_settingView);
    m_settingLineView->setGeometry(24, 92, kPanelWidth - 48, 1);
    m_settingMiddleView = new CLXWhiteView(m_settingView);
    m_settingMiddleView->setGeometry(24, 100, kPanelWidth - 48, 170);

    // Builds one settings row at y in the middle view: caption on the left, a 240 x 28 bordered
    // box at x 130, and an arrow near the box's right end. Tags 101 to 103 are what
    // pullDownShareParameter turns into kinds 1 to 3.
    const auto row = [this](int y, QLabel*& caption, CLXWhiteView*& border, CLXDrawImageBtn*& arrow, int tag) {
        caption = label(m_settingMiddleView, QRect(0, y + 4, 120, 20));
        border = new CLXWhiteView(m_settingMiddleView);
        border->setGeometry(130, y, 240, 28);
        arrow = new CLXDrawImageBtn(border);
        arrow->setGeometry(214, 4, 20, 20);
        arrow->setTag(tag);
    };
    row(12, m_settingShareTypeLabel, m_settingShareTypeBorderView, m_typeArrow, 101);
    row(68, m_settingValidTimeLabel, m_settingValidTimeBorderView, m_validArrow, 102);
    row(124, m_settingDownloadLabel, m_settingDownloadBorderView, m_downArrow, 103);
    // The type row gets a description line at 42, just under its 12-to-40 box and above the next
    // row.
    m_settingShareTypeContentLabel = label(m_settingShareTypeBorderView, QRect(8, 4, 200, 20));
    m_settingShareTypeDecLabel = label(m_settingMiddleView, QRect(130, 42, kPanelWidth - 48 - 130, 18), 12);
    m_settingValidTimeContentLabel = label(m_settingValidTimeBorderView, QRect(8, 4, 200, 20));
    // The limit box holds an editable number field instead of a label.
    m_settingDownloadContentLabel = new CLXShareDownLoadNumberTextField(m_settingDownloadBorderView);
    m_settingDownloadContentLabel->setGeometry(8, 4, 200, 20);
    m_settingDownloadContentLabel->setFont(helvetica(14));

    m_okBtn = new CLXGridientButton(m_settingView);
    m_backBtn = new CLXGridientButton(m_settingView);
    // Both buttons start at x 0 and a width of 90; configSettingView sets their x and width from
    // their titles.
    m_okBtn->setGeometry(0, kShareViewHeight - 16 - 28, 90, 28);
    m_backBtn->setGeometry(0, kShareViewHeight - 16 - 28, 90, 28);
    m_contentBox->addWidget(m_settingView);
}

// ---------------------------------------------------------------- opening and closing

void CLXShareAlertViewController::showShareAlertViewWithSuperView(CLXAlertSuperView* host,
                                                                  const CLXDriveModelPtr& model, bool isEdit)
{
    // Does nothing without a host, a model or a root.
    if (!host || !model || !m_root)
        return;
    // A new value makes timers started by an earlier opening see a mismatch and return.
    ++m_opening;
    post("Enable_ChangeLanguage", QStringLiteral("close"));
    host->raise();
    CLXLayer::layerFor(host);
    m_mainView = host;
    // The root covers the whole host, so a press anywhere in it can be mapped into root
    // coordinates by golbalMouseDown.
    m_root->setParent(host);
    m_root->setGeometry(QRect(QPoint(0, 0), host->size()));
    m_root->show();
    m_isOpen = true;
    // addObserver clears earlier observers first, so reopening does not register them twice.
    addObserver();

    CLXDialogButtons::styleCancel(m_loadingCancleBtn, lt("Button_Cancel"), this);
    m_loadingCancleBtn->setAction("cancelLoading");

    m_shareAlertView->setBackground(skin("mainView_bgColor"));
    // A pull-down left open by an earlier opening goes.
    if (m_chooseView->parentWidget())
        m_chooseView->setParent(nullptr);

    // All awaiting flags are cleared so an answer to an earlier opening's request is ignored, and
    // both send buttons are enabled again.
    m_driveModel = model;
    m_isEdit = isEdit;
    m_awaitingLink = false;
    m_awaitingModify = false;
    m_awaitingEmail = false;
    m_okBtn->setEnabled(true);
    m_shareInviteBtn->setEnabled(true);
    // A link of an earlier opening never shows for this one.
    m_shareLinkLabel->clear();

    // Pages are filled before the slide: the settings state (type, validity, limit) depends on
    // m_isEdit and the model set just above.
    configShareView();
    configSettingView();
    reSetShareViewFrameWithRow(0);
    CLXDialogSlide::slideIn(m_root, m_shareAlertView, kOverhang);
    m_shareAlertView->update();
    // An existing share shows its link at once; a new share first asks the hub for a link.
    if (isEdit) {
        showContent(Content::Link);
        return;
    }
    // A new link request is public, with limit text "0" and an empty expiry, the texts options 0
    // would send for both.
    m_linkRecord = QVariantMap{
        {QStringLiteral("itemIDOrPath"), model->itemIDOrPath()},
        {QStringLiteral("isFolder"), model->isFolder()},
        {QStringLiteral("maxDownload"), QStringLiteral("0")},
        {QStringLiteral("shareExpireAt"), QString()},
        {QStringLiteral("isPublicShare"), true},
    };
    // A Google Photos item is shared through its album.
    if (const ProviderDescriptor* row = ProviderRegistry::findDriveType(model->driveType());
        row && row->kind == ProviderKind::GooglePhotos)
        m_linkRecord.insert(QStringLiteral("albumID"), model->albumID());
    // Drive ID and record are kept so getAddShareState can match the answer to this item and the
    // retry link can resend the same record.
    m_linkDriveID = model->driveID();
    requestLink();
}

void CLXShareAlertViewController::requestLink()
{
    // The awaiting flag is set before the request goes out, so an answer posted during addContent
    // is still accepted.
    showContent(Content::Loading);
    m_awaitingLink = true;
    CloudHubContent::addContent(CLXCloudManager::singleton(), QVariantList{m_linkRecord}, m_linkDriveID);
}

void CLXShareAlertViewController::addObserver()
{
    // Listens for global presses, the three hub results and edits of e-mail fields; a change
    // notification whose sender is another e-mail field is ignored.
    m_observers.removeAll();
    m_observers.add(QStringLiteral("Global_MouseDown"), [this](const Notification& n) { golbalMouseDown(n); });
    m_observers.add(CloudHubNotification::AddShareNotification, [this](const Notification& n) { getAddShareState(n); });
    m_observers.add(CloudHubNotification::ModifyShareNotification,
                    [this](const Notification& n) { modifyShareState(n); });
    m_observers.add(CloudHubNotification::ShareEmaiNotification, [this](const Notification& n) { shareEmailState(n); });
    m_observers.add(CLXShareEmailTextField::kChangeNotification, [this](const Notification& n) {
        if (n.sender == m_shareEmailInputTextField)
            changeShareEmialBorder();
    });
}

void CLXShareAlertViewController::unloadAlertView()
{
    // A second call while closed returns at once. Closing changes m_opening, drops observers and
    // clears every awaiting flag so late answers are ignored; the root is hidden and detached only
    // when the slide ends, and only if it still exists.
    if (!m_isOpen)
        return;
    m_isOpen = false;
    ++m_opening;
    post("Enable_ChangeLanguage", QStringLiteral("open"));
    m_observers.removeAll();
    m_awaitingLink = m_awaitingModify = m_awaitingEmail = false;
    m_loadingView->endAnimation();
    QPointer<QWidget> root = m_root;
    CLXDialogSlide::slideOut(m_root, m_shareAlertView, [root] {
        if (root) {
            root->hide();
            root->setParent(nullptr);
        }
    });
}

void CLXShareAlertViewController::shareComplete(QObject*)
{
    // Complete, loading cancel and plain cancel all just close the dialog.
    unloadAlertView();
}

void CLXShareAlertViewController::cancelLoading(QObject*)
{
    unloadAlertView();
}

void CLXShareAlertViewController::clickCancel(QObject*)
{
    unloadAlertView();
}

void CLXShareAlertViewController::showContent(Content content)
{
    // m_content records the page for golbalMouseDown and the delayed return after saving; only the
    // loading page runs the spinner, every other page stops it.
    m_content = content;
    switch (content) {
    case Content::Loading:
        m_contentBox->setCurrentWidget(m_loadingBgView);
        m_loadingView->startAnimation();
        return;
    case Content::Link: m_contentBox->setCurrentWidget(m_shareView); break;
    case Content::Settings: m_contentBox->setCurrentWidget(m_settingView); break;
    case Content::Failure: m_contentBox->setCurrentWidget(m_noDataView); break;
    }
    m_loadingView->endAnimation();
}

// ---------------------------------------------------------------- link view

void CLXShareAlertViewController::configShareView()
{
    congfigShareViewBtnAndLabel();
    m_shareLinkCopyTextView->setDelegate(this);
    m_shareLinkCopyTextView->setBgColor(Qt::transparent);
    m_shareLinkCopyTextView->setHasUnderLine(true);
    m_shareLinkCopyTextView->setAlignment(Qt::AlignRight);
    // The second string is the clickable part, here the whole text; textView compares a click
    // against the same localized text.
    m_shareLinkCopyTextView->setNormalString(lt("ShareSettingControl_copyURL"), lt("ShareSettingControl_copyURL"),
                                             QString(), QString(), skin("text_normalColor"),
                                             skin("text_click_normalColor"), skin("text_click_enterColor"),
                                             skin("text_click_downColor"), helvetica(14));
    colour(m_shareToOtherLabel, "text_explainColor");
    m_shareToOtherLabel->setText(lt("ShareSettingControl_shareToTip"));
    m_googleBtn->setButtonTitle(QStringLiteral("Google+"), Bundle::imageNamed(QStringLiteral("sign_googleshare")));
    m_faceBookBtn->setButtonTitle(lt("AddCloud_faceBook"), Bundle::imageNamed(QStringLiteral("sign_facebook1")));
    m_twitterBtn->setButtonTitle(lt("AddCloud_twitter"), Bundle::imageNamed(QStringLiteral("sign_twiter1")));
    // Each action name matches a handler of this controller with the same name.
    m_googleBtn->setTarget(this);
    m_googleBtn->setAction("googleShare");
    m_faceBookBtn->setTarget(this);
    m_faceBookBtn->setAction("facebookShare");
    m_twitterBtn->setTarget(this);
    m_twitterBtn->setAction("twitterShare");
    colour(m_shareByEmailLabel, "text_explainColor");
    m_shareByEmailLabel->setText(lt("ShareSettingControl_shareByEmailTip"));
    m_shareEmailBorderView->setHasCorner(true);
    m_shareEmailBorderView->setBorderColor(skin("line_windowColor"));
    m_shareEmailInputTextField->setPlaceholder(lt("ShareSettingControl_EmialTip"));
    CLXDialogButtons::styleCancel(m_shareInviteBtn, lt("ShareSettingControl_invatationTip"), this);
    m_shareInviteBtn->setAction("shareInvite");
    CLXDialogButtons::styleCancel(m_shareSettingBtn, lt("Button_ShareSettingBtn"), this);
    m_shareSettingBtn->setAction("shareSetting");
    CLXDialogButtons::styleOk(m_shareCompleteBtn, lt("Button_CompleteBtn"), this, 14);
    m_shareCompleteBtn->setAction("shareComplete");

    // The social row follows the caption's text, 6 points apart.
    const int gy = m_googleBtn->y();
    // With the caption at x 24 and 70 wide text, Google starts at 100; the next two follow 6 after
    // each previous button's right edge, and geometry().right() is x + width - 1, hence the + 1.
    const qreal gx = m_shareToOtherLabel->x() + textWidth(m_shareToOtherLabel->text()) + 6;
    m_googleBtn->move(int(gx), gy);
    m_twitterBtn->move(m_googleBtn->geometry().right() + 1 + 6, gy);
    m_faceBookBtn->move(m_twitterBtn->geometry().right() + 1 + 6, gy);

    // Both bottom buttons as wide as the wider title + 40, 20 apart, centred.
    const int b = int(std::max(textWidth(lt("Button_CompleteBtn")), textWidth(lt("Button_ShareSettingBtn")))) + 40;
    const int w = m_shareView->width();
    // For example, with w = 400 and b = 100, Complete spans 210 to 310 and Settings 90 to 190, 20
    // apart around the centre.
    m_shareCompleteBtn->setGeometry(int(std::ceil(w / 2.0 + 10)), m_shareCompleteBtn->y(), b, 28);
    m_shareSettingBtn->setGeometry(int(std::ceil(w / 2.0 - 10 - b)), m_shareSettingBtn->y(), b, 28);
    // Resets only the recorded row; the frame itself is reset by the opening's call to
    // reSetShareViewFrameWithRow(0).
    m_shareEmailRow = 0;
}

void CLXShareAlertViewController::congfigShareViewBtnAndLabel()
{
    // Refreshes the link page from the current model, at opening and after each add or modify
    // answer; the link text changes only when the model has one, since the label was cleared at
    // opening.
    m_shareLinkBgView->setHasCorner(true);
    m_shareLinkBgView->setBorderColor(skin("text_click_normalColor"));
    m_shareLinkBgView->setBackgroundColor(skin("share_link_bgColor"));
    m_shareLinkBgView->update();
    colour(m_shareLinkLabel, "text_normalColor");
    if (m_driveModel && !m_driveModel->shareLink().isEmpty())
        m_shareLinkLabel->setText(m_driveModel->shareLink());
    LabelImage::set(m_shareImageView, m_driveModel ? m_driveModel->iConimage() : QImage(), QSize(40, 40));
    colour(m_shareTitle, "text_normalColor");
    m_shareTitle->setText(m_driveModel ? m_driveModel->fileName() : QString());
    refreshLinkLabels();
}

void CLXShareAlertViewController::refreshLinkLabels()
{
    for (QLabel* l : {m_shareInvalidTimeLabel, m_shareInvalidTimeContentLabel, m_shareDownLoadLabel,
                      m_shareDownLoadContentLabel, m_sharePassWordLabel, m_sharePassWordContentLabel})
        colour(l, "text_click_normalColor");
    // Validity comes from the selected-time text (its localized title when it maps to an option,
    // else the raw text), else from the end date unless that is empty or "--", else the no-expiry
    // title.
    QString validity;
    if (m_driveModel && !m_driveModel->expireSelectTime().isEmpty()) {
        const auto option = validityOption(m_driveModel->expireSelectTime());
        validity = option ? LocalizedText(QString::fromLatin1(kValidity[*option].title))
                          : m_driveModel->expireSelectTime();
    } else if (m_driveModel && !m_driveModel->expireAT().isEmpty() && m_driveModel->expireAT() != QLatin1String("--")) {
        // A listed share names no validity, only when it ends.
        validity = m_driveModel->expireAT();
    } else {
        validity = lt("ShareSetting_Modify_ValidTime_1");
    }
    m_shareInvalidTimeLabel->setText(lt("ShareSettingControl_shareExpireTip"));
    m_shareInvalidTimeContentLabel->setText(validity);
    m_shareDownLoadLabel->setText(lt("ShareSettingControl_shareDownloadCountTxt") + QStringLiteral(":"));
    // A limit missing from kLimits shows option 0's title; no model counts as 0.
    m_shareDownLoadContentLabel->setText(downloadLimitText(m_driveModel ? m_driveModel->maxDownload() : 0));
    layoutDetailRow();
}

void CLXShareAlertViewController::layoutDetailRow()
{
    // Each label is sized to its text plus 6 and chained left to right, with an extra 6 before the
    // limit caption. A caption 80.4 wide at x 0 gets width 87 and puts the value at x 87.
    const auto place = [](QLabel* l, qreal x, qreal w) { l->setGeometry(int(x), l->y(), int(std::ceil(w)), 20); };
    const qreal e1 = textWidth(m_shareInvalidTimeLabel->text());
    const qreal e2 = textWidth(m_shareInvalidTimeContentLabel->text());
    const qreal d1 = textWidth(m_shareDownLoadLabel->text());
    const qreal d2 = textWidth(m_shareDownLoadContentLabel->text());
    const qreal x0 = m_shareInvalidTimeLabel->x();
    place(m_shareInvalidTimeLabel, x0, std::ceil(e1 + 6));
    const qreal x1 = std::ceil(x0 + e1 + 6);
    place(m_shareInvalidTimeContentLabel, x1, e2 + 6);
    const qreal x2 = std::ceil(x1 + e2 + 6 + 6);
    place(m_shareDownLoadLabel, x2, d1 + 6);
    place(m_shareDownLoadContentLabel, std::ceil(x2 + d1 + 6), d2 + 6);

    // The row sits 22 (no password) or 31 points above the box's bottom edge.
    const QString password = m_driveModel ? m_driveModel->password() : QString();
    const int boxH = m_detailBox->height();
    const bool hasPassword = !password.isEmpty();
    m_sharePassWordLabel->setVisible(hasPassword);
    m_sharePassWordContentLabel->setVisible(hasPassword);
    // Without a password the row goes to 54 - 22 - 20 + 10 = 22 for the 54-high box; with a
    // password these labels go to 0 and the password row to 26.
    const int rowY = boxH - (hasPassword ? 31 : 22) - 20 + (hasPassword ? 0 : 10);
    for (QLabel* l : {m_shareInvalidTimeLabel, m_shareInvalidTimeContentLabel, m_shareDownLoadLabel,
                      m_shareDownLoadContentLabel})
        l->move(l->x(), std::max(0, hasPassword ? 0 : rowY));
    if (hasPassword) {
        m_sharePassWordLabel->setText(lt("ShareSettingControl_sharePasswordTxt") + QStringLiteral(":"));
        const qreal p = textWidth(m_sharePassWordLabel->text());
        // Password caption fitted to its text plus 6, the value placed right after it on the same
        // line.
        m_sharePassWordLabel->setGeometry(m_sharePassWordLabel->x(), 26, int(std::ceil(p + 6)), 20);
        m_sharePassWordContentLabel->setText(password);
        m_sharePassWordContentLabel->setGeometry(m_sharePassWordLabel->geometry().right() + 1, 26,
                                                 m_sharePassWordContentLabel->width(), 20);
    }
}

void CLXShareAlertViewController::reSetShareViewFrameWithRow(int row)
{
    // Row 0 gives the base height; row n adds n times kEmailRowHeight to the panel, content box
    // and link page together.
    const int e = kEmailRowHeight * row;
    const int h = kShareViewHeight + e;
    m_shareAlertView->resize(kPanelWidth, h + 10);
    // A visible panel is held at y -kOverhang as its height changes.
    if (m_root && m_shareAlertView->isVisible())
        m_shareAlertView->move(m_shareAlertView->x(), -kOverhang);
    m_contentBox->setGeometry(0, 10, kPanelWidth, h);
    m_shareView->resize(kPanelWidth, h);
    // The e-mail box keeps its distance (56) from the view's bottom and grows upward;
    // the controls above it keep theirs from the top, so the view grows by e below them.
    const int boxH = 34 + e;
    // The box is 34 + e high with its bottom 56 above the page's bottom; the invite button stays
    // 34 high with the same bottom.
    m_shareEmailBorderView->setGeometry(24, h - 56 - boxH, kPanelWidth - 48 - 96, boxH);
    m_shareEmailInputTextField->setGeometry(6, 6, m_shareEmailBorderView->width() - 12, 20 + e);
    m_shareInviteBtn->setGeometry(kPanelWidth - 24 - 88, h - 56 - 34, 88, 34);
    // Records the row so changeShareEmialBorder can keep it for out-of-band heights and the page
    // can be resized to it again later.
    m_shareEmailRow = row;
    const int w = m_shareView->width();
    // Complete and Settings sit 16 above the bottom; Settings keeps the x set by configShareView.
    m_shareCompleteBtn->move(int(std::ceil(w / 2.0 + 10)), h - 16 - 28);
    m_shareSettingBtn->move(m_shareSettingBtn->x(), h - 16 - 28);
}

void CLXShareAlertViewController::changeShareEmialBorder()
{
    // Measures the field's text wrapped at 498 in 12-point type; heights under 14 or of 56 and
    // more leave the frame as it is, otherwise emailRowsFor picks the row.
    const QSizeF size = StringHelper::calcuTextBounds(m_shareEmailInputTextField->stringValue(), helvetica(12), 498,
                                                      LineBreakMode::ByWordWrapping, Qt::AlignLeft);
    const int h = int(size.height());
    if (h < 14 || h >= 56)
        return;
    reSetShareViewFrameWithRow(emailRowsFor(int(size.width()), h, m_shareEmailRow));
}

void CLXShareAlertViewController::configNoDataView()
{
    // The failure message ends in the retry phrase, which is its clickable part; textView resends
    // the link request when it is clicked.
    m_noDataTextView->setNormalString(lt("NOData_Failed") + QStringLiteral(" ") + lt("NOData_Failed_Retry"),
                                      lt("NOData_Failed_Retry"), QString(), QString(), skin("text_normalColor"),
                                      skin("text_click_normalColor"), skin("text_click_enterColor"),
                                      skin("text_click_downColor"), helvetica(14));
    m_noDataTextView->setAlignment(Qt::AlignHCenter);
    m_noDataTextView->setDelegate(this);
    const QImage picture = Bundle::imageNamed(QStringLiteral("nodata_failed"));
    LabelImage::set(m_noDataImageView, picture);
    CLXDialogButtons::styleCancel(m_noDataCancelBtn, lt("Button_Cancel"), this);
    m_noDataCancelBtn->setAction("cancelLoading");
}

// ---------------------------------------------------------------- results

void CLXShareAlertViewController::getAddShareState(const Notification& notification)
{
    // Results without the completion key, or arriving when no link is awaited, are skipped.
    const QVariantMap& info = notification.userInfo;
    if (!info.contains(kIsComplete) || !m_awaitingLink)
        return;
    // Only the outcome for the item this opening asked about.
    if (info.value(QStringLiteral("driveID")).toString() != m_linkDriveID
        || info.value(QStringLiteral("itemIDOrPath")).toString()
               != m_linkRecord.value(QStringLiteral("itemIDOrPath")).toString())
        return;
    // The flag is cleared before handling, so a second answer for the same request is ignored.
    m_awaitingLink = false;
    if (!info.value(kIsComplete).toBool()) {
        configNoDataView();
        showContent(Content::Failure);
        return;
    }
    // An answer without a model keeps the opened one, and the link page shows its fields.
    const auto share = notification.object.value<CLXDriveModelPtr>();
    if (share) {
        // Name and picture stay the item's (the server names some items by their id);
        // the share's own fields are what is new.
        if (!m_driveModel->fileName().isEmpty()) {
            share->setFileName(m_driveModel->fileName());
            share->setDisplayName(m_driveModel->displayName().isEmpty() ? m_driveModel->fileName()
                                                                        : m_driveModel->displayName());
        }
        if (!m_driveModel->iConimage().isNull())
            share->setIConimage(m_driveModel->iConimage());
        // The share model replaces the opened one, so later copy, invite, social and save actions
        // act on the share.
        m_driveModel = share;
    }
    congfigShareViewBtnAndLabel();
    showContent(Content::Link);
}

void CLXShareAlertViewController::modifyShareState(const Notification& notification)
{
    const QVariantMap& info = notification.userInfo;
    if (!info.contains(kIsComplete) || !m_awaitingModify)
        return;
    // The flag is cleared and Save enabled again whether the change succeeded or failed.
    m_awaitingModify = false;
    m_okBtn->setEnabled(true);
    const bool ok = info.value(kIsComplete).toBool();
    if (ok && m_driveModel && m_shareType == 1)
        m_driveModel->setPassword(QString()); // a public link has no password
    if (ok) {
        // What was saved is the share's own now.
        m_validityTouched = false;
        m_limitTouched = false;
    }
    showTipView(lt(ok ? "ShareSettingException_Modify_Success" : "ShareSettingException_Modify_Error"), true, ok,
                m_saveSettingpromptView, m_settingView);
    congfigShareViewBtnAndLabel();
    // The return to the link page waits kReturnDelayMs so the result toast can be seen; it is
    // dropped if the dialog closed or reopened meanwhile (m_opening differs) or the settings page
    // is no longer shown.
    const quint64 opening = m_opening;
    QPointer<CLXShareAlertViewController> self(this);
    QTimer::singleShot(kReturnDelayMs, this, [self, opening] {
        if (!self || self->m_opening != opening || self->m_content != Content::Settings)
            return;
        self->reSetShareViewFrameWithRow(self->m_shareEmailRow);
        self->showContent(Content::Link);
    });
}

void CLXShareAlertViewController::shareEmailState(const Notification& notification)
{
    const QVariantMap& info = notification.userInfo;
    if (!info.contains(kIsComplete) || !m_awaitingEmail)
        return;
    m_awaitingEmail = false;
    m_shareInviteBtn->setEnabled(true);
    // On success the invite toast turns into a success toast; the field is left as typed.
    if (info.value(kIsComplete).toBool()) {
        showTipView(lt("ShareSettingException_Invate_Success"), true, true, m_invitePromptView, m_shareView);
        return;
    }
    // A server error text replaces the generic failure message when present.
    const QString error = info.value(QStringLiteral("error")).toString();
    showTipView(error.isEmpty() ? lt("ShareSettingException_Invate_Error") : error, true, false, m_invitePromptView,
                m_shareView);
}

// ---------------------------------------------------------------- link actions

bool CLXShareAlertViewController::textView(CLXCanClickText* view, const QString& link, int)
{
    // The copy link copies; the retry link on the failure page resends the stored record, only
    // while the dialog is open. Any click returns true.
    if (view == m_shareLinkCopyTextView && link == lt("ShareSettingControl_copyURL"))
        copyLink();
    else if (view == m_noDataTextView && link == lt("NOData_Failed_Retry") && m_isOpen)
        requestLink(); // the same record again, album included
    return true;
}

void CLXShareAlertViewController::copyLink()
{
    // An earlier copy toast is deleted before a new one is made, so copy toasts don't stack.
    delete m_copypromptView.data();
    m_copypromptView = makeToast(m_shareView);
    const QString text = lt("ShareSetting_CopyLink_Success");
    showTipView(text, false, false, m_copypromptView, m_shareView);
    const QString link = m_driveModel ? m_driveModel->shareLink() : QString();
    // Success is judged by reading the clipboard back; with no link nothing is copied and the
    // toast ends in its failed style.
    bool copied = false;
    if (!link.isEmpty()) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(link);
        copied = clipboard->text() == link;
    }
    showTipView(text, true, copied, m_copypromptView, m_shareView);
}

void CLXShareAlertViewController::shareInvite(QObject*)
{
    // Only one invitation is in flight at a time; the button also stays disabled until
    // shareEmailState runs.
    if (m_awaitingEmail || !m_driveModel)
        return;
    delete m_invitePromptView.data();
    m_invitePromptView = makeToast(m_shareView);
    const QStringList addresses = emailAddresses(m_shareEmailInputTextField->stringValue());
    // One to ten addresses are accepted; otherwise the warning shows in its waiting style, then
    // its failed style, and nothing is sent.
    if (addresses.isEmpty() || addresses.size() > 10) {
        showTipView(lt("ShareSettingException_Invate_Addresses"), false, false, m_invitePromptView, m_shareView);
        showTipView(lt("ShareSettingException_Invate_Addresses"), true, false, m_invitePromptView, m_shareView);
        return;
    }
    showTipView(lt("ShareSettingException_Invate_Tips"), false, false, m_invitePromptView, m_shareView);
    m_awaitingEmail = true;
    m_shareInviteBtn->setEnabled(false);
    CloudHubContent::sendEmailShare(CLXCloudManager::singleton(), m_driveModel, addresses);
}

void CLXShareAlertViewController::openSocial(SocialPage page)
{
    if (!m_driveModel)
        return;
    // The file name becomes the tweet text; a link that socialShareURL rejects opens nothing.
    const QUrl url = socialShareURL(page, m_driveModel->shareLink(), m_driveModel->fileName());
    if (url.isValid())
        Workspace::openURL(url);
}

void CLXShareAlertViewController::googleShare(QObject*)
{
    openSocial(SocialPage::Google);
}

void CLXShareAlertViewController::facebookShare(QObject*)
{
    openSocial(SocialPage::Facebook);
}

void CLXShareAlertViewController::twitterShare(QObject*)
{
    openSocial(SocialPage::Twitter);
}

// ---------------------------------------------------------------- toasts

CLXPromptView* CLXShareAlertViewController::makeToast(QWidget* in)
{
    // A 360 x 36 toast centred on the given view's width, 20 from its top; it has no parent until
    // showTipView gives it one. In a 400 wide view its x is 20.
    auto* toast = new CLXPromptView;
    toast->setGeometry(int(std::ceil((in->width() - 360) * 0.5)), 20, 360, 36);
    return toast;
}

void CLXShareAlertViewController::showTipView(const QString& text, bool isComplete, bool isSuccessed,
                                              CLXPromptView* view, QWidget* superView)
{
    // The waiting style attaches the toast to superView and keeps it; a result style restyles it
    // in place and deletes it after kToastLifeMs. The title's second argument is 2 while waiting,
    // 0 on success and 1 on failure.
    if (!view)
        return;
    if (!isComplete) {
        view->setFillColor(skin("prompt_wait_bgView_fillColor"), skin("prompt_wait_bgView_borderColor"));
        view->setImage(Bundle::imageNamed(QStringLiteral("detail_loading")), true);
        view->setTitleString(text, 2);
        view->setParent(superView);
        view->show();
        view->raise();
        return;
    }
    if (isSuccessed) {
        view->setFillColor(skin("prompt_wait_bgView_fillColor"), skin("prompt_wait_bgView_borderColor"));
        view->setImage(Bundle::imageNamed(QStringLiteral("alert_complete")), false);
        view->setTitleString(text, 0);
    } else {
        view->setFillColor(skin("prompt_fail_bgView_fillColor"), skin("prompt_fail_bgView_borderColor"));
        view->setImage(Bundle::imageNamed(QStringLiteral("alert_note")), false);
        view->setTitleString(text, 1);
    }
    // The timer lives on the toast and checks the pointer, so a toast already deleted elsewhere is
    // not deleted again.
    QPointer<CLXPromptView> guard(view);
    QTimer::singleShot(kToastLifeMs, view, [guard] {
        if (guard)
            guard->deleteLater();
    });
}

// ---------------------------------------------------------------- settings view

void CLXShareAlertViewController::configSettingView()
{
    m_settingBackBtn->setMouseEnteredImage(Bundle::imageNamed(QStringLiteral("share_back2")),
                                           Bundle::imageNamed(QStringLiteral("share_back")),
                                           Bundle::imageNamed(QStringLiteral("share_back3")),
                                           Bundle::imageNamed(QStringLiteral("share_back4")));
    m_settingBackBtn->setTarget(this);
    m_settingBackBtn->setAction("backShareView");
    // The model is read without a null check; the only caller shown runs it after
    // showShareAlertViewWithSuperView has checked the model.
    const CLXDriveModelPtr& m = m_driveModel;
    colour(m_settingFileName, "text_normalColor");
    m_settingFileName->setText(m->fileName());
    LabelImage::set(m_settingImageView, m->iConimage(), QSize(40, 40));
    colour(m_settingSizeLabel, "text_explainColor");
    m_settingSizeLabel->setText(QStringLiteral("%1:    %2").arg(lt("List_Header_Name_2"),
                                                               StringHelper::getFileSizeString(m->fileSize(), 2)));
    m_settingLineView->setBackgroundColor(skin("line_windowColor"));
    for (QLabel* l : {m_settingShareTypeLabel, m_settingValidTimeLabel, m_settingDownloadLabel})
        colour(l, "text_explainColor");
    m_settingShareTypeLabel->setText(lt("ShareSettingControl_shareTypeTxt"));
    m_settingValidTimeLabel->setText(lt("ShareSettingControl_shareLimitTimeTxt"));
    m_settingDownloadLabel->setText(lt("ShareSettingControl_shareDownloadCountTxt"));
    for (CLXWhiteView* border : {m_settingShareTypeBorderView, m_settingValidTimeBorderView, m_settingDownloadBorderView}) {
        border->setHasCorner(true);
        border->setCornerRadius(3);
        border->setBorderColor(skin("line_windowColor"));
    }
    for (QLabel* l : {m_settingShareTypeContentLabel, m_settingShareTypeDecLabel, m_settingValidTimeContentLabel})
        colour(l, "text_normalColor");

    // Share type.
    m_shareType = (!m_isEdit || m->password().isEmpty()) ? 1 : 0;
    // A new share is public (1); an edited one is private (0) only when it has a password.
    m_settingShareTypeContentLabel->setText(lt(m_shareType ? "ShareSetting_Modify_Public" : "ShareSetting_Modify_Private"));
    m_settingShareTypeDecLabel->setText(lt(m_shareType ? "ShareSetting_PublicTips" : "ShareSetting_PrivateTips"));
    // Validity: the option the share's text names, else (a listed share) when it ends.
    m_validityTouched = false;
    // Validity starts at option 0 and untouched, so Save leaves the share's expiry out unless the
    // user picks an option.
    m_shareDateType = 0;
    QString validity = lt("ShareSetting_Modify_ValidTime_1");
    if (m_isEdit && !m->expireSelectTime().isEmpty()) {
        const auto option = validityOption(m->expireSelectTime());
        // A text matching no option keeps option 0 but shows the raw text.
        m_shareDateType = option.value_or(0);
        validity = option ? LocalizedText(QString::fromLatin1(kValidity[*option].title)) : m->expireSelectTime();
    } else if (m_isEdit && !m->expireAT().isEmpty() && m->expireAT() != QLatin1String("--")) {
        validity = m->expireAT();
    }
    m_settingValidTimeContentLabel->setText(validity);
    // Download limit.
    m_limitTouched = false;
    // Editing maps the share's limit to its option (0 for counts not in the table); the field
    // shows the number itself for a non-zero limit, else option 0's title.
    m_shareDownType = m_isEdit ? downloadLimitOption(m->maxDownload()) : 0;
    m_settingDownloadContentLabel->setText(m_isEdit && m->maxDownload() != 0 ? QString::number(m->maxDownload())
                                                                             : lt("ShareSetting_Modify_downloadCount_1"));
    QPalette p = m_settingDownloadContentLabel->palette();
    // The number field draws its text in the skin colour on a transparent base, so the row's
    // bordered box shows through.
    p.setColor(QPalette::Text, skin("text_normalColor"));
    p.setColor(QPalette::Base, Qt::transparent);
    m_settingDownloadContentLabel->setPalette(p);

    for (CLXDrawImageBtn* arrow : {m_typeArrow, m_validArrow, m_downArrow}) {
        arrow->mouseDownImage(Bundle::imageNamed(QStringLiteral("search_arrow3")),
                              Bundle::imageNamed(QStringLiteral("search_arrow2")),
                              Bundle::imageNamed(QStringLiteral("search_arrow1")),
                              Bundle::imageNamed(QStringLiteral("search_arrow2")));
        arrow->setTarget(this);
        arrow->setAction("pullDownShareParameter");
    }
    CLXDialogButtons::styleOk(m_okBtn, lt("Button_Save"), this, 14);
    m_okBtn->setAction("clickOk");
    CLXDialogButtons::styleCancel(m_backBtn, lt("Login_AuthCode_BackBtn"), this);
    m_backBtn->setAction("clickBack");
    // Save and Back share one width: the wider of the Save and Cancel titles plus 40, centred 20
    // apart.
    const int b = int(std::max(textWidth(lt("Button_Save")), textWidth(lt("Button_Cancel")))) + 40;
    const int w = m_settingView->width();
    m_okBtn->setGeometry(int(std::ceil(w / 2.0 + 10)), m_okBtn->y(), b, 28);
    m_backBtn->setGeometry(int(std::ceil(w / 2.0 - 10 - b)), m_backBtn->y(), b, 28);
    m_chooseView->setTarget(this);
    m_chooseView->setAction("chooseSearchParameter");
    // Lists built for an earlier item must not show its marks.
    m_chooseView->setTypeAry({});
    // Clearing the kept lists makes each congfig builder rebuild its list with this opening's
    // marks.
    m_chooseView->setTimeAry({});
    m_chooseView->setdownloadLimitAry({});
}

void CLXShareAlertViewController::shareSetting(QObject*)
{
    // Drops the page to the base height, and records row 0 in m_shareEmailRow, before showing
    // settings.
    reSetShareViewFrameWithRow(0);
    showContent(Content::Settings);
}

void CLXShareAlertViewController::backShareView(QObject*)
{
    // An open pull-down slides shut before leaving settings.
    if (m_chooseView->parentWidget())
        closePullDown(m_pullDownIndex);
    // Resizes for the recorded e-mail row before the link page shows.
    reSetShareViewFrameWithRow(m_shareEmailRow);
    showContent(Content::Link);
}

void CLXShareAlertViewController::clickBack(QObject* sender)
{
    backShareView(sender);
}

void CLXShareAlertViewController::congfigTypeAryM(CLXShareParamterList& list) const
{
    // Reuses the list kept in the choose view after a pick in this opening; otherwise builds
    // Public then Private and marks the one matching the share.
    if (!m_chooseView->typeDataArr().isEmpty()) {
        list += m_chooseView->typeDataArr();
        return;
    }
    const bool isPublic = !m_isEdit || m_driveModel->password().isEmpty();
    for (qint32 type : {1, 0}) {
        auto item = std::make_shared<CLXShareParamterItem>();
        item->shareType = type;
        item->title = lt(type ? "ShareSetting_Modify_Public" : "ShareSetting_Modify_Private");
        item->isSelected = (type == 1) == isPublic;
        list << item;
    }
}

void CLXShareAlertViewController::congfigDateTypeAryM(CLXShareParamterList& list) const
{
    // Reuses the kept list if any; otherwise builds options 4 down to 0.
    if (!m_chooseView->timeDataArr().isEmpty()) {
        list += m_chooseView->timeDataArr();
        return;
    }
    for (qint32 option = 4; option >= 0; --option) {
        auto item = std::make_shared<CLXShareParamterItem>();
        item->dateType = option;
        item->title = LocalizedText(QString::fromLatin1(kValidity[option].title));
        // For a new share, or an edit without selected-time text, option 0 is marked; for an edit
        // whose text maps to an option, that option is marked; an edit whose text maps to none
        // marks nothing.
        item->isSelected = option == m_shareDateType && (m_isEdit ? !m_driveModel->expireSelectTime().isEmpty()
                                                                          ? validityOption(m_driveModel->expireSelectTime()).has_value()
                                                                          : option == 0
                                                                    : option == 0);
        list << item;
    }
}

void CLXShareAlertViewController::congfigDownTypeAryM(CLXShareParamterList& list) const
{
    if (!m_chooseView->downDataArr().isEmpty()) {
        list += m_chooseView->downDataArr();
        return;
    }
    // The mark follows the share's own limit; picks made in this opening live in the kept list
    // instead.
    const qint32 marked = m_isEdit ? downloadLimitOption(m_driveModel->maxDownload()) : 0;
    for (qint32 option = 6; option >= 0; --option) {
        auto item = std::make_shared<CLXShareParamterItem>();
        item->downType = option;
        item->title = limitTitle(option);
        item->isSelected = option == marked;
        list << item;
    }
}

void CLXShareAlertViewController::chooseSearchParameter(QObject* sender)
{
    // Acts only with a kind set by pullDownShareParameter; a sender that isn't an item just closes
    // the panel.
    const int kind = m_pullDownIndex;
    if (kind < 1 || kind > 3)
        return;
    if (auto* item = qobject_cast<CLXShareParamterItem*>(sender)) {
        CLXShareParamterList* kept = nullptr;
        // Updates the row's text and value; validity and limit also set their touched flag so
        // changeRecord sends them.
        if (kind == 1) {
            m_settingShareTypeContentLabel->setText(item->title);
            m_shareType = item->shareType;
            kept = &m_chooseView->typeDataArr();
        } else if (kind == 2) {
            m_settingValidTimeContentLabel->setText(item->title);
            m_shareDateType = item->dateType;
            m_validityTouched = true;
            kept = &m_chooseView->timeDataArr();
        } else {
            m_settingDownloadContentLabel->setText(item->title);
            m_shareDownType = item->downType;
            m_limitTouched = true;
            kept = &m_chooseView->downDataArr();
        }
        const QString chosen = item->title;
        // Re-marks the kept list by title, so the next opening of this pull-down shows the latest
        // pick.
        for (const auto& option : *kept)
            option->isSelected = option->title == chosen;
    }
    closePullDown(kind);
    // The type description follows the current type even when the panel closed without a pick.
    if (kind == 1)
        m_settingShareTypeDecLabel->setText(lt(m_shareType != 0 ? "ShareSetting_PublicTips" : "ShareSetting_PrivateTips"));
}

QVariantMap CLXShareAlertViewController::changeRecord() const
{
    // isResetPassword is always sent as true; isPublicShare follows the chosen type.
    QVariantMap record{
        {QStringLiteral("collectionOrShareID"), m_driveModel ? m_driveModel->historyID() : QString()},
        {QStringLiteral("isPublicShare"), m_shareType == 1},
        {QStringLiteral("isResetPassword"), true},
    };
    // An untouched limit keeps the share's own; an untouched validity is not sent at all.
    record.insert(QStringLiteral("maxDownload"), m_limitTouched || !m_driveModel
                                                     ? downloadLimitSent(m_shareDownType)
                                                     : QString::number(m_driveModel->maxDownload()));
    if (m_validityTouched)
        record.insert(QStringLiteral("shareExpireAt"), validitySent(m_shareDateType));
    // The album ID goes with the change only when the model has one.
    if (m_driveModel && !m_driveModel->albumID().isEmpty())
        record.insert(QStringLiteral("albumID"), m_driveModel->albumID());
    return record;
}

void CLXShareAlertViewController::clickOk(QObject*)
{
    // Ignored while a change is pending or without a model; modifyShareState turns the waiting
    // toast into the result and enables Save again.
    if (m_awaitingModify || !m_driveModel)
        return;
    const QVariantMap record = changeRecord();
    m_saveSettingpromptView = makeToast(m_settingView);
    showTipView(lt("ShareSettingException_Modify_Tips"), false, false, m_saveSettingpromptView, m_settingView);
    m_awaitingModify = true;
    m_okBtn->setEnabled(false);
    CloudHubContent::modifyShare(CLXCloudManager::singleton(), QVariantList{record}, m_driveModel);
}

// ---------------------------------------------------------------- pull-down

bool CLXShareAlertViewController::isPullDownOpen() const
{
    // The choose view has a parent only while open: build, each opening and closePullDown's finish
    // detach it.
    return m_chooseView->parentWidget() != nullptr;
}

CLXWhiteView* CLXShareAlertViewController::anchorFor(int kind) const
{
    // Kinds 1 to 3 are the type, validity and limit rows; anything else has no anchor.
    switch (kind) {
    case 1: return m_settingShareTypeBorderView;
    case 2: return m_settingValidTimeBorderView;
    case 3: return m_settingDownloadBorderView;
    default: return nullptr;
    }
}

// The anchor's frame in the dialog's view.
QRect CLXShareAlertViewController::panelAnchorRect(int kind) const
{
    CLXWhiteView* anchor = anchorFor(kind);
    if (!anchor)
        return {};
    // Maps the row box's origin into root coordinates, the space the choose view is placed in once
    // parented to the root.
    return QRect(anchor->mapTo(m_root, QPoint(0, 0)), anchor->size());
}

void CLXShareAlertViewController::slidePanel(const QRect& to, std::function<void()> done)
{
    // The duration is kPullDownMs times the global scale, rounded; a result of 0 or less jumps
    // straight to the end and calls done at once.
    const int ms = int(std::lround(kPullDownMs * CLXAnimation::durationScale()));
    if (ms <= 0) {
        m_chooseView->setGeometry(to);
        if (done)
            done();
        return;
    }
    // The animation is parented to the panel and deletes itself when stopped; done runs when it
    // finishes.
    auto* animation = new QPropertyAnimation(m_chooseView, "geometry", m_chooseView);
    animation->setDuration(ms);
    animation->setStartValue(m_chooseView->geometry());
    animation->setEndValue(to);
    connect(animation, &QPropertyAnimation::finished, this, [done] {
        if (done)
            done();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void CLXShareAlertViewController::pullDownShareParameter(QObject* sender)
{
    // Any arrow click while open only closes the panel, whichever arrow it was.
    if (isPullDownOpen()) {
        closePullDown(m_pullDownIndex);
        return;
    }
    auto* arrow = qobject_cast<CLXControlButton*>(sender);
    const int tag = arrow ? arrow->tag() : 0;
    // Only the three settings arrows (tags 101 to 103) open a panel; they become kinds 1, 2 and 3.
    if (tag < 101 || tag > 103)
        return;
    const int kind = tag - 100;
    m_pullDownIndex = kind;
    CLXShareParamterList list;
    if (kind == 1)
        congfigTypeAryM(list);
    else if (kind == 2)
        congfigDateTypeAryM(list);
    else
        congfigDownTypeAryM(list);
    const QRect anchor = panelAnchorRect(kind);
    // All three panels use the type box's width plus 10.
    const int w = m_settingShareTypeBorderView->width() + 10;
    // A strip 1 high whose top lies 5 above the anchor's bottom edge, growing downward.
    const int top = anchor.bottom() + 1 - 5;
    // Reparenting to the root is what opens the panel in isPullDownOpen's sense; the list is set
    // while it is still 1 high.
    m_chooseView->setParent(m_root);
    m_chooseView->setGeometry(anchor.x(), top, w, 1);
    if (kind == 1)
        m_chooseView->setTypeAry(list);
    else if (kind == 2)
        m_chooseView->setTimeAry(list);
    else
        m_chooseView->setdownloadLimitAry(list);
    m_chooseView->show();
    m_chooseView->raise();
    const int n = int(list.size());
    // The anchor's border is highlighted while open; closePullDown restores the line colour when
    // its slide ends.
    anchorFor(kind)->setBorderColor(skin("text_click_normalColor"));
    // Full height is one kRowHeight per item plus kMargin, so the seven limit options take 7 ×
    // kRowHeight + kMargin.
    const int h = CLXShareParamterChooseView::kRowHeight * n + CLXShareParamterChooseView::kMargin;
    // The rows were laid out for the full height; they show as the panel opens.
    m_chooseView->setGeometry(anchor.x(), top, w, 1);
    slidePanel(QRect(anchor.x(), top, w, h), {});
}

void CLXShareAlertViewController::closePullDown(int kind)
{
    // Returns unless kind has an anchor and the panel is open.
    CLXWhiteView* anchor = anchorFor(kind);
    if (!anchor || !isPullDownOpen())
        return;
    const QRect a = panelAnchorRect(kind);
    const int w = m_settingShareTypeBorderView->width() + 10;
    QPointer<CLXWhiteView> guardAnchor(anchor);
    QPointer<CLXShareParamterChooseView> panel(m_chooseView);
    // Slides to a 1-high strip at the anchor's bottom edge, then restores the border and detaches
    // the panel; both pointers are checked in case either was deleted before the slide ends.
    slidePanel(QRect(m_chooseView->x(), a.bottom() + 1, w, 1), [guardAnchor, panel] {
        if (guardAnchor)
            guardAnchor->setBorderColor(SkinPalette(QStringLiteral("line_windowColor")));
        if (panel && panel->parentWidget()) {
            panel->hide();
            panel->setParent(nullptr);
        }
    });
}

void CLXShareAlertViewController::golbalMouseDown(const Notification& notification)
{
    // Closes an open pull-down for a press inside the dialog panel on the settings page but
    // outside the pull-down; presses elsewhere, on other pages or on the pull-down itself are left
    // alone.
    if (!notification.object.canConvert<InputEvent>() || !m_root)
        return;
    const InputEvent event = notification.object.value<InputEvent>();
    // The press in the dialog's own view, wherever that view sits in the window.
    const QPoint at = m_root->mapFromGlobal(event.globalPosition.toPoint());
    if (!m_shareAlertView->geometry().contains(at))
        return;
    if (m_content != Content::Settings)
        return;
    if (!isPullDownOpen() || m_chooseView->geometry().contains(at))
        return;
    closePullDown(m_pullDownIndex);
}
