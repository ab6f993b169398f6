#include "ui/search/CLXSearchDetailPanel.h"

#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "platform/Bundle.h"
#include "platform/NotificationCenter.h"
#include "ui/controls/CLXToolBarButton.h"
#include "ui/controls/DesignFonts.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace CLXSearchDetailRows {

QString elapsedText(qint64 start, qint64 end)
{
    const qint64 d = end - start;
    if (end <= 0 || d <= 0)
        return QStringLiteral("--");
    auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (d <= 3599)
        return two(d / 60) + QLatin1Char(':') + two(d % 60);
    return two(d / 3600) + QLatin1Char(':') + two((d % 3600) / 60) + QLatin1Char(':') + two(d % 60);
}

QString fileTypeKey(FileTypeCode type)
{
    switch (type) {
    case FileTypeCode::All: return QStringLiteral("SearchControl_Type1");
    case FileTypeCode::Video: return QStringLiteral("SearchControl_Type2");
    case FileTypeCode::Document: return QStringLiteral("SearchControl_Type3");
    case FileTypeCode::Image: return QStringLiteral("SearchControl_Type4");
    case FileTypeCode::Folder: return QStringLiteral("SearchControl_Type5");
    case FileTypeCode::Audio: return QStringLiteral("SearchControl_Type6");
    default: return {};
    }
}

QString dateKey(SearchDateCode date)
{
    switch (date) {
    case SearchDateCode::AnyDate: return QStringLiteral("SearchControl_Time1");
    case SearchDateCode::Today: return QStringLiteral("SearchControl_Time2");
    case SearchDateCode::Yesterday: return QStringLiteral("SearchControl_Time3");
    case SearchDateCode::Within7Days: return QStringLiteral("SearchControl_Time4");
    case SearchDateCode::Within30Days: return QStringLiteral("SearchControl_Time5");
    }
    return {};
}

namespace {

QString orDashes(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("--") : text;
}

QString localizedOrEmpty(const QString& key)
{
    return key.isEmpty() ? QString() : LocalizedText(key);
}

} // namespace

CLXDetailContent forItem(const CLXDriveModel& item)
{
    CLXDetailContent c;
    c.icon = item.iConimage();
    c.title = item.fileName();
    const qint64 size = item.sreachSize();
    c.rows = {
        {QStringLiteral("DetailView_Information_Detail6"), orDashes(item.extension())},
        {QStringLiteral("List_Header_Name_2"),
         size == 0 ? QStringLiteral("--") : StringHelper::getFileSizeString(size, 2)},
        {QStringLiteral("DetailView_Information_CreateTime"), orDashes(item.createdDateString())},
        {QStringLiteral("DetailView_Information_ModifyTime"), orDashes(item.lastModifiedDateString())},
    };
    return c;
}

CLXDetailContent forSummary(const CLXSearchSummary& s)
{
    CLXDetailContent c;
    const auto& rows = s.rows;
    if (s.mode == 0) {
        c.imageName = QStringLiteral("other_search");
        c.title = LocalizedText(QStringLiteral("DetailView_Information_Search"));
        int files = 0;
        for (const auto& r : rows)
            files += r && !r->isFolder() ? 1 : 0;
        c.rows = {
            {QStringLiteral("DetailView_Information_Detail5"), orDashes(s.searchStr)},
            {QStringLiteral("SearchControl_Type"), localizedOrEmpty(fileTypeKey(s.searchFileType))},
            {QStringLiteral("DetailView_Information_Detail7"), localizedOrEmpty(dateKey(s.searchDateType))},
            {QStringLiteral("DetailView_Information_Detail8"), elapsedText(s.searchStartTime, s.searchEndTime)},
            {QStringLiteral("DetailView_Information_Detail1"), QString::number(rows.size())},
            {QStringLiteral("DetailView_Information_Detail3"), QString::number(files)},
        };
        return c;
    }
    const bool history = s.mode == 1;
    c.imageName = history ? QStringLiteral("other_history") : QStringLiteral("other_star");
    c.title = LocalizedText(history ? QStringLiteral("DetailView_Information_History")
                                    : QStringLiteral("DetailView_Information_Favorite"));
    int folders = 0;
    QString newest;
    for (const auto& r : rows) {
        if (!r)
            continue;
        folders += r->fileTypeEnum() == FileTypeCode::Folder ? 1 : 0;
        newest = std::max(newest, r->createdDateString());
    }
    c.rows = {
        {QStringLiteral("DetailView_Information_Detail1"), QString::number(rows.size())},
        {QStringLiteral("DetailView_Information_Detail2"), QString::number(folders)},
        {QStringLiteral("DetailView_Information_Detail3"), QString::number(rows.size() - folders)},
        {QStringLiteral("DetailView_Information_Detail4"), rows.isEmpty() ? QStringLiteral("--") : orDashes(newest)},
    };
    return c;
}

} // namespace CLXSearchDetailRows

// ---------------------------------------------------------------- the panel

namespace {
constexpr int labelX = 20;
constexpr int firstRowY = 170;
constexpr int rowStep = 30;
constexpr int valueRight = 20;
} // namespace

CLXSearchDetailPanel::CLXSearchDetailPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rightContentView"));
    m_detailImageView = new QLabel(this);
    m_detailImageView->setAlignment(Qt::AlignCenter);
    m_detailTitle = new QLabel(this);
    m_detailTitle->setTextFormat(Qt::PlainText);
    m_detailTitle->setAlignment(Qt::AlignCenter);
    m_detailTitle->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 14));
    for (int i = 0; i < rowCount; ++i) {
        auto* label = new QLabel(this);
        auto* value = new QLabel(this);
        for (QLabel* l : {label, value}) {
            l->setTextFormat(Qt::PlainText);
            l->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 12));
        }
        value->setWordWrap(false);
        m_labels << label;
        m_values << value;
    }
    m_closeDetailBtn = new CLXToolBarButton(this);
    m_closeDetailBtn->setMouseExitedImg(Bundle::imageNamed(QStringLiteral("detail_close")),
                                        Bundle::imageNamed(QStringLiteral("detail_close2")),
                                        Bundle::imageNamed(QStringLiteral("detail_close3")),
                                        Bundle::imageNamed(QStringLiteral("detail_close4")));
    m_closeDetailBtn->setTarget(this);
    m_closeDetailBtn->setAction("hideFileDetailView");
    m_closeDetailBtn->setGeometry(panelWidth - 32, 12, 20, 20);
    hide();
}

void CLXSearchDetailPanel::open(const std::shared_ptr<CLXDriveModel>& item)
{
    if (m_isShow)
        return;
    m_isShow = true;
    m_item = item;
    NotificationCenter::defaultCenter().postNotification(QStringLiteral("Enable_ChangeLanguage"), nullptr, {},
                                                         QStringLiteral("close"));
    show();
    raise();
}

void CLXSearchDetailPanel::hideFileDetailView()
{
    if (!m_isShow)
        return;
    m_isShow = false;
    hide();
    NotificationCenter::defaultCenter().postNotification(QStringLiteral("Enable_ChangeLanguage"), nullptr, {},
                                                         QStringLiteral("open"));
    emit closed();
}

void CLXSearchDetailPanel::placeIn(const QRect& page, int top)
{
    setGeometry(page.right() + 1 - panelWidth, top, panelWidth, std::max(0, page.height() - top));
}

void CLXSearchDetailPanel::fill(const std::shared_ptr<CLXDriveModel>& item, const CLXSearchSummary& summary)
{
    m_item = item;
    const CLXDetailContent c = item ? CLXSearchDetailRows::forItem(*item) : CLXSearchDetailRows::forSummary(summary);
    QImage picture = c.imageName.isEmpty() ? c.icon : Bundle::imageNamed(c.imageName);
    if (!picture.isNull())
        picture = picture.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_detailImageView->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
    m_detailTitle->setText(c.title);
    const QColor labelColour = SkinPalette(QStringLiteral("text_explainColor"));
    const QColor valueColour = SkinPalette(QStringLiteral("text_normalColor"));
    for (int i = 0; i < rowCount; ++i) {
        const bool used = i < c.rows.size();
        m_labels[i]->setVisible(used);
        m_values[i]->setVisible(used);
        QPalette lp = m_labels[i]->palette();
        lp.setColor(QPalette::WindowText, labelColour);
        m_labels[i]->setPalette(lp);
        QPalette vp = m_values[i]->palette();
        vp.setColor(QPalette::WindowText, valueColour);
        m_values[i]->setPalette(vp);
        if (used) {
            m_labels[i]->setText(LocalizedText(c.rows[i].labelKey) + QLatin1Char(':'));
            m_values[i]->setText(c.rows[i].value);
        }
    }
    QPalette tp = m_detailTitle->palette();
    tp.setColor(QPalette::WindowText, valueColour);
    m_detailTitle->setPalette(tp);
    layoutRows();
}

void CLXSearchDetailPanel::layoutRows()
{
    m_detailImageView->setGeometry(0, 40, panelWidth, 96);
    m_detailTitle->setGeometry(10, 138, panelWidth - 20, 22);
    const QFont font = DesignFonts::font(QStringLiteral("Helvetica Neue"), 12);
    for (int i = 0; i < rowCount; ++i) {
        const int y = firstRowY + i * rowStep;
        const int w = int(std::ceil(StringHelper::calcuTextBounds(m_labels[i]->text(), font).width()));
        m_labels[i]->setGeometry(labelX, y, w + 2, 20);
        const int valueX = int(std::ceil(labelX + w + 5.0));
        m_values[i]->setGeometry(valueX, y, std::max(0, panelWidth - valueRight - valueX), 20);
    }
}

void CLXSearchDetailPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), SkinPalette(QStringLiteral("mainView_bgColor")));
    painter.setPen(SkinPalette(QStringLiteral("line_windowColor")));
    painter.drawLine(0, 0, 0, height());
}
