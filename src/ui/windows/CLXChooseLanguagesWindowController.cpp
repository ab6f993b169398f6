#include "ui/windows/CLXChooseLanguagesWindowController.h"

#include "core/CLXSoftWareInfo.h"
#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "ui/controls/CLXGridientButton.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/LabelImage.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

using namespace AuxiliaryLooks;

namespace {

const QString kChangeLanguageImage = QStringLiteral("change_languageImage");
constexpr int kTileWidth = 64;
constexpr int kTileHeight = 44;
constexpr int kTileGap = 16;
constexpr int kTileTop = 108;

} // namespace

// ---------------------------------------------------------------------------
// Tile

CLXLanguageImageView::CLXLanguageImageView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
}

void CLXLanguageImageView::setImage(const QImage& image)
{
    m_image = image;
    update();
}

void CLXLanguageImageView::setChangeEnteredImageAndDownImage(const QString& stem, const QString& category)
{
    m_mouseEnteredImage = Bundle::imageNamed(stem + QLatin1Char('1'));
    m_mouseDownImage = Bundle::imageNamed(stem + QLatin1Char('2'));
    m_category = category;
    update();
}

void CLXLanguageImageView::setIsClicked(bool value)
{
    if (m_isClicked == value)
        return;
    m_isClicked = value;
    update();
}

void CLXLanguageImageView::setIsEntered(bool value)
{
    if (m_isEntered == value)
        return;
    m_isEntered = value;
    update();
}

void CLXLanguageImageView::enterEvent(QEnterEvent*)
{
    setIsEntered(true);
}

void CLXLanguageImageView::leaveEvent(QEvent*)
{
    setIsEntered(false);
}

void CLXLanguageImageView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setIsClicked(true);
    NotificationCenter::defaultCenter().postNotification(kChangeLanguageImage, nullptr, {}, m_category);
}

void CLXLanguageImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area(rect());
    if (!m_image.isNull())
        painter.drawImage(area, m_image);
    // The overlays cover the tile, the chosen one on top of the hover one.
    if (m_isEntered && !m_mouseEnteredImage.isNull())
        painter.drawImage(area, m_mouseEnteredImage);
    if (m_isClicked && !m_mouseDownImage.isNull())
        painter.drawImage(area, m_mouseDownImage);
}

// ---------------------------------------------------------------------------
// Window

const std::vector<CLXChooseLanguagesWindowController::Tile>& CLXChooseLanguagesWindowController::tiles()
{
    static const std::vector<Tile> rows = {
        {"English", "Language_id_1", "en", 0}, {"Japanese", "Language_id_2", "ja", 1},
        {"German", "Language_id_3", "de", 3},  {"French", "Language_id_4", "fr", 2},
        {"Spanish", "Language_id_7", "es", 6}, {"chese", "Language_id_9", "", -1},
        {"Arabic", "Language_id_8", "ar", 8}};
    return rows;
}

CLXChooseLanguagesWindowController::CLXChooseLanguagesWindowController(QWidget* parent)
    : CLXAuxiliaryWindow(kSize, parent)
{
    setObjectName(QStringLiteral("CLXChooseLanguagesWindowController"));
    awakeFromNib();
}

CLXLanguageImageView* CLXChooseLanguagesWindowController::tileView(const QString& category) const
{
    for (CLXLanguageImageView* tile : m_tiles)
        if (tile->category() == category)
            return tile;
    return nullptr;
}

QLabel* CLXChooseLanguagesWindowController::tileLabel(const QString& category) const
{
    for (size_t i = 0; i < m_tiles.size(); ++i)
        if (m_tiles[i]->category() == category)
            return m_labels[i];
    return nullptr;
}

void CLXChooseLanguagesWindowController::awakeFromNib()
{
    m_observers.add(kChangeLanguageImage, [this](const Notification& n) { doChangeLanguage(n); });
    QWidget* bg = bgView();

    m_bgImageVIew = new QLabel(bg);
    m_bgImageVIew->setObjectName(QStringLiteral("bgImageVIew"));
    m_bgImageVIew->setGeometry(0, 0, kSize.width(), kSize.height());
    m_bgImageVIew->setScaledContents(true);
    LabelImage::set(m_bgImageVIew, Bundle::imageNamed(QStringLiteral("bg")));
    m_bgImageVIew->lower();
    m_bgImageVIew->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_saveBtn = new CLXGridientButton(bg);
    m_saveBtn->setObjectName(QStringLiteral("saveBtn"));
    styleSecondaryButton(m_saveBtn, LocalizedText(QStringLiteral("ChooseLanguage_Button")), 12);
    m_saveBtn->setTarget(this);
    m_saveBtn->setAction("defaultSettings");
    m_saveBtn->setGeometry((kSize.width() - 100) / 2, kSize.height() - 62, 100, 28);

    m_optTextField = makeLabel(bg, "optTextField", QStringLiteral("Helvetica Neue"), 18, "text_normalColor");
    m_optTextField->setAlignment(Qt::AlignCenter);
    m_optTextField->setGeometry(20, 48, kSize.width() - 40, 28);
    m_optTextField->setText(LocalizedText(QStringLiteral("ChooseLanguage_Title")));

    // The Chinese tile has no string table: it and its label stay hidden.
    int shown = 0;
    for (const Tile& row : tiles())
        shown += QString::fromLatin1(row.code).isEmpty() ? 0 : 1;
    int x = (kSize.width() - shown * kTileWidth - (shown - 1) * kTileGap) / 2;
    for (const Tile& row : tiles()) {
        const QString code = QString::fromLatin1(row.code);
        auto* tile = new CLXLanguageImageView(bg);
        tile->setObjectName(QStringLiteral("tile_%1").arg(QLatin1String(row.category)));
        tile->setImage(Bundle::imageNamed(QStringLiteral("language_flag_%1").arg(code.isEmpty() ? "zh" : code)));
        tile->setChangeEnteredImageAndDownImage(QStringLiteral("language_background"), QLatin1String(row.category));
        auto* label = makeLabel(bg, "tileLabel", QStringLiteral("Helvetica Neue"), 12, "text_normalColor");
        label->setObjectName(QStringLiteral("label_%1").arg(QLatin1String(row.category)));
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setText(LocalizedText(QLatin1String(row.labelKey)));
        if (code.isEmpty()) {
            tile->hide();
            label->hide();
        } else {
            tile->setGeometry(x, kTileTop, kTileWidth, kTileHeight);
            label->setGeometry(x - kTileGap / 2, kTileTop + kTileHeight + 8, kTileWidth + kTileGap, 18);
            x += kTileWidth + kTileGap;
        }
        m_tiles.push_back(tile);
        m_labels.push_back(label);
    }

    // Preselection: the current language's tile, English for any value without a tile.
    const int current = int(CLXSoftWareInfo::singleton().chooseLanguageType());
    m_langStr = QStringLiteral("en");
    for (const Tile& row : tiles())
        if (row.languageType == current && *row.code)
            m_langStr = QLatin1String(row.code);
    for (size_t i = 0; i < tiles().size(); ++i)
        if (QLatin1String(tiles()[i].code) == m_langStr)
            m_tiles[i]->setIsClicked(true);
    m_isSave = false;
}

void CLXChooseLanguagesWindowController::doChangeLanguage(const Notification& notification)
{
    m_isSave = false;
    const QString category = notification.object.toString();
    const Tile* chosen = nullptr;
    for (const Tile& row : tiles())
        if (category == QLatin1String(row.category) && *row.code)
            chosen = &row;
    if (!chosen)
        return;
    for (CLXLanguageImageView* tile : m_tiles)
        tile->setIsClicked(tile->category() == category);
    if (int(CLXSoftWareInfo::singleton().chooseLanguageType()) != chosen->languageType) {
        m_isSave = true;
        m_langStr = QLatin1String(chosen->code);
    }
}

void CLXChooseLanguagesWindowController::defaultSettings(QObject*)
{
    if (m_isSave) {
        int type = 0;
        for (const Tile& row : tiles())
            if (m_langStr == QLatin1String(row.code))
                type = row.languageType;
        CLXSoftWareInfo::singleton().setChooseLanguageType(LanguageType(type));
        UserDefaults& defaults = UserDefaults::standard();
        defaults.removeObjectForKey(QStringLiteral("moveToApplicationsFolderAlertSuppress"));
        defaults.removeObjectForKey(QStringLiteral("AppleLanguages"));
        defaults.setObject(QStringLiteral("AppleLanguages"), QStringList{m_langStr});
        defaults.synchronize();
        m_optTextField->setText(LocalizedText(QStringLiteral("ChooseLanguage_Title")));
        m_isSave = false;
        NotificationCenter::defaultCenter().postNotification(QStringLiteral("change_all_language"));
    }
    closeWindow();
}
