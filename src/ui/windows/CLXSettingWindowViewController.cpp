#include "ui/windows/CLXSettingWindowViewController.h"

#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "platform/AppPaths.h"
#include "platform/Bundle.h"
#include "ui/controls/CLXBorderView.h"
#include "ui/controls/CLXCircularSeletedBtn.h"
#include "ui/controls/CLXGridientButton.h"
#include "ui/controls/CLXOpenPanel.h"
#include "ui/controls/DesignFonts.h"
#include "ui/windows/CLXNoTitleBarContentView.h"
#include "ui/controls/LabelImage.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QPixmap>

#include <cmath>

using namespace AuxiliaryLooks;

namespace {

constexpr int kGroupWidth = 420;
constexpr int kButtonY = 432;

} // namespace

CLXSettingWindowViewController::CLXSettingWindowViewController(QWidget* parent) : CLXAuxiliaryWindow(kSize, parent)
{
    setObjectName(QStringLiteral("CLXSettingWindowViewController"));
    awakeFromNib();
}

CLXBorderView* CLXSettingWindowViewController::group(const char* name, const QRect& frame)
{
    auto* box = new CLXBorderView(bgView());
    box->setObjectName(QLatin1String(name));
    box->setGeometry(frame);
    return box;
}

void CLXSettingWindowViewController::awakeFromNib()
{
    QWidget* bg = bgView();
    const QString plain = QStringLiteral("Helvetica Neue");
    const QString medium = QStringLiteral("Helvetica Neue Medium");
    m_settingWindowTitle = makeLabel(bg, "settingWindowTitle", medium, 16, nullptr);
    m_settingWindowTitle->setGeometry(30, 30, kGroupWidth, 24);

    auto switchIn = [](QWidget* parent, const char* name, int y) {
        auto* toggle = new QCheckBox(parent);
        toggle->setObjectName(QLatin1String(name));
        toggle->setGeometry(kGroupWidth - 40, y, 24, 20);
        return toggle;
    };
    auto smallButton = [](QWidget* parent, const char* name, const QRect& frame) {
        auto* button = new CLXGridientButton(parent);
        button->setObjectName(QLatin1String(name));
        button->setGeometry(frame);
        return button;
    };

    m_loginSettingView = group("loginSettingView", QRect(30, 64, kGroupWidth, 106));
    m_loginSettingTitle = makeLabel(m_loginSettingView, "loginSettingTitle", medium, 13, nullptr);
    m_loginSettingTitle->setGeometry(14, 8, 300, 18);
    m_autoLoginText = makeLabel(m_loginSettingView, "autoLoginText", plain, 12, nullptr);
    m_autoLoginText->setGeometry(14, 32, 300, 20);
    m_autoLoginButton = switchIn(m_loginSettingView, "autoLoginButton", 32);
    m_clearLoginText = makeLabel(m_loginSettingView, "clearLoginText", plain, 12, nullptr);
    m_clearLoginText->setGeometry(14, 56, 300, 20);
    m_clearLoginButton = smallButton(m_loginSettingView, "clearLoginButton", QRect(kGroupWidth - 94, 54, 80, 22));
    m_lockLoginText = makeLabel(m_loginSettingView, "lockLoginText", plain, 12, nullptr);
    m_lockLoginText->setGeometry(14, 80, 300, 20);
    m_lockLoginButton = switchIn(m_loginSettingView, "lockLoginButton", 80);

    m_downloadView = group("downloadView", QRect(30, 180, kGroupWidth, 112));
    m_downloadSettingTitle = makeLabel(m_downloadView, "downloadSettingTitle", medium, 13, nullptr);
    m_downloadSettingTitle->setGeometry(14, 8, 300, 18);
    m_selectSaveFileBtn = new CLXCircularSeletedBtn(m_downloadView);
    m_selectSaveFileBtn->setObjectName(QStringLiteral("selectSaveFileBtn"));
    m_selectSaveFileBtn->setGeometry(14, 34, 16, 16);
    m_selectSaveFileBtn->setTag(1);
    m_saveFileLabel = makeLabel(m_downloadView, "saveFileLabel", plain, 12, nullptr);
    m_saveFileLabel->setGeometry(38, 32, 300, 20);
    m_selectPathBorderView = new CLXBorderView(m_downloadView);
    m_selectPathBorderView->setObjectName(QStringLiteral("selectPathBorderView"));
    m_selectPathBorderView->setGeometry(38, 54, 270, 26);
    m_selectImageView = new QLabel(m_selectPathBorderView);
    m_selectImageView->setObjectName(QStringLiteral("selectImageView"));
    m_selectImageView->setGeometry(4, 3, 20, 20);
    m_selectImageView->setScaledContents(true);
    m_selectedPathText = makeLabel(m_selectPathBorderView, "selectedPathText", plain, 12, nullptr);
    m_selectedPathText->setGeometry(28, 3, 236, 20);
    m_selectedPathText->setText(AppPaths::downloadsDirectory());
    m_selectPathButton = smallButton(m_downloadView, "selectPathButton", QRect(kGroupWidth - 100, 54, 86, 26));
    m_alwaysAskBtn = new CLXCircularSeletedBtn(m_downloadView);
    m_alwaysAskBtn->setObjectName(QStringLiteral("alwaysAskBtn"));
    m_alwaysAskBtn->setGeometry(14, 88, 16, 16);
    m_alwaysAskBtn->setTag(2);
    m_alwaysAskLabel = makeLabel(m_downloadView, "alwaysAskLabel", plain, 12, nullptr);
    m_alwaysAskLabel->setGeometry(38, 86, 300, 20);

    m_clearCacheView = group("clearCacheView", QRect(30, 302, kGroupWidth, 56));
    m_clearCacheSettingTitle = makeLabel(m_clearCacheView, "clearCacheSettingTitle", medium, 13, nullptr);
    m_clearCacheSettingTitle->setGeometry(14, 8, 300, 18);
    m_clearCacheLabel = makeLabel(m_clearCacheView, "clearCacheLabel", plain, 12, nullptr);
    m_clearCacheLabel->setGeometry(14, 30, 300, 20);
    m_clearCacheButton = smallButton(m_clearCacheView, "clearCacheButton", QRect(kGroupWidth - 94, 16, 80, 24));

    m_othersView = group("othersView", QRect(30, 366, kGroupWidth, 56));
    m_othersSettingTitle = makeLabel(m_othersView, "othersSettingTitle", medium, 13, nullptr);
    m_othersSettingTitle->setGeometry(14, 8, 300, 18);
    m_othersLabel = makeLabel(m_othersView, "othersLabel", plain, 12, nullptr);
    m_othersLabel->setGeometry(14, 30, 300, 20);
    m_otherSwitchButton = switchIn(m_othersView, "otherSwitchButton", 30);

    m_cancelButton = smallButton(bg, "cancelButton", QRect(0, kButtonY, 80, 26));
    m_saveButton = smallButton(bg, "saveButton", QRect(0, kButtonY, 80, 26));

    // The handlers; those of the sign-in controls and the switch do nothing.
    const std::pair<CLXControlButton*, const char*> actions[] = {
        {m_selectSaveFileBtn, "doDownloadPathSelect"}, {m_alwaysAskBtn, "doDownloadPathSelect"},
        {m_selectPathButton, "doSelectPathButtonClick"}, {m_cancelButton, "doCancelButtonClick"},
        {m_saveButton, "doSaveButtonClick"},           {m_clearLoginButton, "doLoginClearButtonClick"},
        {m_clearCacheButton, "doAccountButtonClick"}};
    for (const auto& [button, action] : actions) {
        button->setTarget(this);
        button->setAction(action);
    }
    connect(m_autoLoginButton, &QCheckBox::clicked, this, [this] { doAutoLoginButtonClick(); });
    connect(m_lockLoginButton, &QCheckBox::clicked, this, [this] { doAutoLoginButtonClick(); });
    connect(m_otherSwitchButton, &QCheckBox::clicked, this, [this] { doSwitchButtonClick(); });
    configSettingViewStyle();
}

int CLXSettingWindowViewController::buttonWidth(const QString& cancelTitle, const QString& saveTitle)
{
    const QFont font = DesignFonts::font(QStringLiteral("Helvetica Neue"), 14);
    const qreal widest = std::max(StringHelper::calcuTextBounds(cancelTitle, font).width(),
                                  StringHelper::calcuTextBounds(saveTitle, font).width());
    return int(std::ceil(std::max<qreal>(widest + 40, 80)));
}

void CLXSettingWindowViewController::configSettingViewStyle()
{
    const std::tuple<QLabel*, const char*, const char*> texts[] = {
        {m_settingWindowTitle, "SettingControl_Title", "text_normalColor"},
        {m_loginSettingTitle, "SettingControl_Login", "text_normalColor"},
        {m_autoLoginText, "SettingControl_Login1", "text_explainColor"},
        {m_clearLoginText, "SettingControl_Login2", "text_explainColor"},
        {m_lockLoginText, "lockLogin_Text", "text_explainColor"},
        {m_downloadSettingTitle, "SettingControl_Download", "text_normalColor"},
        {m_saveFileLabel, "SettingControl_Download1", "text_explainColor"},
        {m_alwaysAskLabel, "SettingControl_Download2", "text_explainColor"},
        {m_clearCacheSettingTitle, "SettingControl_Cache", "text_normalColor"},
        {m_othersSettingTitle, "SettingControl_Others", "text_normalColor"},
        {m_othersLabel, "SettingControl_ToolBar", "text_explainColor"}};
    for (const auto& [label, key, colour] : texts) {
        label->setText(LocalizedText(QLatin1String(key)));
        setTextColour(label, skin(colour));
    }
    setTextColour(m_selectedPathText, skin("text_explainColor"));
    // Nothing measures the cache.
    m_clearCacheLabel->setText(formatted(LocalizedText(QStringLiteral("SettingControl_Cache1")), {QStringLiteral("136KB")}));
    setTextColour(m_clearCacheLabel, skin("text_explainColor"));
    LabelImage::set(m_selectImageView, Bundle::imageNamed(QStringLiteral("def_folder_mac40")));

    for (CLXBorderView* box : {m_loginSettingView, m_downloadView, m_clearCacheView, m_othersView}) {
        box->setHasCorner(true);
        box->setCornerRadius(3);
        box->setIsFillView(true);
        box->setFillColor(skin("AddCloud_bg_AnimationColor"));
    }
    m_alwaysAskBtn->setIsSelected(true);
    m_selectSaveFileBtn->setIsSelected(false);
    m_selectPathBorderView->setHasCorner(true);
    m_selectPathBorderView->setCornerRadius(5);
    m_selectPathBorderView->setIsFillView(false);

    styleSecondaryButton(m_clearLoginButton, LocalizedText(QStringLiteral("ButtonTitle_Clear")), 14);
    styleSecondaryButton(m_selectPathButton, LocalizedText(QStringLiteral("Button_Select")), 14);
    styleSecondaryButton(m_clearCacheButton, LocalizedText(QStringLiteral("ButtonTitle_Clear")), 14);
    stylePrimaryButton(m_saveButton, LocalizedText(QStringLiteral("Button_Save")), 14);
    styleSecondaryButton(m_cancelButton, LocalizedText(QStringLiteral("Button_Cancel")), 14);

    // Cancel and Save share one width and sit centred with 15 points between them.
    const int w = buttonWidth(m_cancelButton->buttonTitle(), m_saveButton->buttonTitle());
    const int cancelX = int(std::ceil((bgView()->width() - 2.0 * w - 15) / 2));
    m_cancelButton->setGeometry(cancelX, m_cancelButton->y(), w, 26);
    m_saveButton->setGeometry(cancelX + w + 15, m_cancelButton->y(), w, 26);
}

void CLXSettingWindowViewController::doDownloadPathSelect(QObject* sender)
{
    auto* pressed = qobject_cast<CLXControlButton*>(sender);
    const bool saveToFolder = pressed && pressed->tag() == 1;
    m_selectSaveFileBtn->setIsSelected(saveToFolder);
    m_alwaysAskBtn->setIsSelected(!saveToFolder);
}

void CLXSettingWindowViewController::doSelectPathButtonClick(QObject*)
{
    if (m_openPanel)
        return;
    // Files and folders alike, several at once.
    auto* panel = new CLXOpenPanel(this, true);
    m_openPanel = panel;
    panel->setObjectName(QStringLiteral("openPanel"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    connect(panel, &QDialog::accepted, this, [this, panel] { pathsChosen(panel->selectedFiles()); });
    m_openPanel->open();
}

void CLXSettingWindowViewController::pathsChosen(const QStringList& paths)
{
    if (!paths.isEmpty())
        m_selectedPathText->setText(paths.first());
}
