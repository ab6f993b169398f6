#include "ui/windows/CLXAboutWindowController.h"

#include "core/CLXSoftWareInfo.h"
#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "platform/Bundle.h"
#include "platform/Workspace.h"
#include "ui/controls/CLXLinkButton.h"
#include "ui/controls/CLXWhiteView.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/LabelImage.h"

#include <QLabel>
#include <QPixmap>
#include <QUrl>

#include <cmath>

#include <spdlog/spdlog.h>

using namespace AuxiliaryLooks;

namespace {

constexpr int kLineHeight = 20;

} // namespace

CLXAboutWindowController::CLXAboutWindowController(QWidget* parent) : CLXAuxiliaryWindow(kSize, parent)
{
    setObjectName(QStringLiteral("CLXAboutWindowController"));
    awakeFromNib();
}

void CLXAboutWindowController::awakeFromNib()
{
    QWidget* bg = bgView();
    m_titleCustomView = new QLabel(bg);
    m_titleCustomView->setObjectName(QStringLiteral("titleCustomView"));
    m_titleCustomView->setGeometry(32, 44, 64, 64);
    m_titleCustomView->setAlignment(Qt::AlignCenter);
    LabelImage::set(m_titleCustomView, Bundle::imageNamed(QStringLiteral("about_logo")));

    m_titleStr = new QLabel(bg);
    m_titleStr->setObjectName(QStringLiteral("titleStr"));
    m_titleStr->setGeometry(112, 44, 290, 40);
    setRaisedSignText(m_titleStr, LocalizedText(QStringLiteral("Menu_Product")), QStringLiteral("Helvetica Neue Light"),
                      26, 14, 14, skin("text_normalColor"), 5);

    m_subTitleVersion = makeLabel(bg, "subTitleVersion", QStringLiteral("Helvetica Neue"), 12, "text_explainColor");
    m_subTitleVersion->setGeometry(114, 86, 290, 18);
    const CLXSoftWareInfo& info = CLXSoftWareInfo::singleton();
    m_subTitleVersion->setText(
        QStringLiteral("%1 %2 %3").arg(LocalizedText(QStringLiteral("Version_id")), info.version(), info.buildDate()));

    m_lineView = new CLXWhiteView(bg);
    m_lineView->setObjectName(QStringLiteral("lineView"));
    m_lineView->setGeometry(32, 128, kSize.width() - 64, 1);
    m_lineView->setBackgroundColor(skin("line_windowColor"));

    m_supportStr = makeLabel(bg, "supportStr", QStringLiteral("Helvetica Neue"), 14, "text_normalColor");
    m_supportStr->setText(LocalizedText(QStringLiteral("about_window_1")));
    m_supportStr->setGeometry(32, 146, kSize.width() - 64, kLineHeight);
    m_honePageStr = makeLabel(bg, "honePageStr", QStringLiteral("Helvetica Neue"), 14, "text_normalColor");
    m_honePageStr->setText(LocalizedText(QStringLiteral("about_window_2")));
    m_honePageStr->setGeometry(32, 174, kSize.width() - 64, kLineHeight);

    m_bottomLable = new QLabel(bg);
    m_bottomLable->setObjectName(QStringLiteral("bottomLable"));
    m_bottomLable->setGeometry(32, 212, kSize.width() - 64, 60);
    m_bottomLable->setWordWrap(true);
    m_bottomLable->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setRaisedSignText(m_bottomLable, LocalizedText(QStringLiteral("about_window_3")), QStringLiteral("Helvetica Neue"),
                      11, 11, 3, skin("text_explainColor"), 3);

    m_suportUrlBtn = new CLXLinkButton(bg);
    m_suportUrlBtn->setObjectName(QStringLiteral("suportUrlBtn"));
    m_suportUrlBtn->setText(LocalizedText(QStringLiteral("support_url")));
    m_suportUrlBtn->setTarget(this);
    m_suportUrlBtn->setAction("supportBtnDown");
    m_homePageUrlBtn = new CLXLinkButton(bg);
    m_homePageUrlBtn->setObjectName(QStringLiteral("homePageUrlBtn"));
    m_homePageUrlBtn->setText(LocalizedText(QStringLiteral("kwp_aboutorvane_home")));
    m_homePageUrlBtn->setTarget(this);
    m_homePageUrlBtn->setAction("homeBtnDown");
    placeLink(m_supportStr, m_suportUrlBtn, QStringLiteral("about_window_1"));
    placeLink(m_honePageStr, m_homePageUrlBtn, QStringLiteral("about_window_2"));
}

// The link starts 3 points after the end of its line's text and keeps its own y.
void CLXAboutWindowController::placeLink(QLabel* line, CLXLinkButton* link, const QString& lineKey)
{
    const QFont font = DesignFonts::font(QStringLiteral("Helvetica Neue"), 14);
    const qreal measured = StringHelper::calcuTextBounds(LocalizedText(lineKey), font).width();
    link->setFont(font);
    link->setTextColor(skin("text_click_normalColor"));
    link->setNoUnderlineLink();
    const int x = line->x() + int(std::ceil(measured + 3));
    const int width = int(std::ceil(StringHelper::calcuTextBounds(link->text(), font).width())) + 4;
    link->setGeometry(x, line->y(), width, kLineHeight);
    line->resize(int(std::ceil(measured)) + 2, line->height());
}

bool CLXAboutWindowController::openSecureAddress(const QString& address)
{
    const QUrl url(address);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        spdlog::warn("A link that is not a secure web address was not opened");
        return false;
    }
    return Workspace::openURL(url);
}

void CLXAboutWindowController::supportBtnDown(QObject*)
{
    openSecureAddress(LocalizedText(QStringLiteral("sendLog_url")));
}

void CLXAboutWindowController::homeBtnDown(QObject*)
{
    openSecureAddress(LocalizedText(QStringLiteral("kwp_aboutorvane_home")));
}
