#include "ui/controls/CLXTableHeaderView.h"

#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "platform/Dispatch.h"
#include "ui/controls/CLXArrowButton.h"
#include "ui/controls/DesignFonts.h"

#include <QPainter>
#include <QPaintEvent>

namespace {

QFont titleFont()
{
    return DesignFonts::font(QStringLiteral("Helvetica Neue"), 12);
}

} // namespace

CLXTableHeaderView::CLXTableHeaderView(QWidget* parent) : QWidget(parent)
{
    auto make = [this](const char* identifier) {
        auto* arrow = new CLXArrowButton(this);
        arrow->setGeometry(0, 0, 14, headerHeight);
        arrow->setIsHightLight(true);
        arrow->setObjectName(QString::fromLatin1(identifier));
        return arrow;
    };
    m_nameArrow = make("name");
    m_timeArrow = make("date");
    m_sizeArrow = make("size");
    m_extensionArrow = make("extension");
    m_observers.add(QStringLiteral("change_all_language"), [this](const Notification&) { doChangeLanguage(); });
}

CLXTableHeaderView::~CLXTableHeaderView() = default;

void CLXTableHeaderView::setIsSearch(bool isSearch)
{
    m_isSearch = isSearch;
    m_extensionArrow->setObjectName(QStringLiteral("source"));
    layoutArrows();
    update();
}

void CLXTableHeaderView::setTarget(QObject* target)
{
    for (CLXArrowButton* arrow : {m_nameArrow, m_timeArrow, m_sizeArrow, m_extensionArrow})
        arrow->setTarget(target);
}

void CLXTableHeaderView::setAction(const QByteArray& action)
{
    for (CLXArrowButton* arrow : {m_nameArrow, m_timeArrow, m_sizeArrow, m_extensionArrow})
        arrow->setAction(action);
}

void CLXTableHeaderView::currentButtonClick(const QString& identifier)
{
    static const QStringList sortable = {QStringLiteral("name"), QStringLiteral("date"), QStringLiteral("size"),
                                         QStringLiteral("extension")};
    if (!sortable.contains(identifier))
        return;
    for (CLXArrowButton* arrow : {m_nameArrow, m_timeArrow, m_sizeArrow, m_extensionArrow})
        arrow->setIsHightLight(arrow->objectName() != identifier);
}

void CLXTableHeaderView::doChangeLanguage()
{
    QPointer<CLXTableHeaderView> self(this);
    Dispatch::dispatchMain([self] {
        if (!self)
            return;
        self->layoutArrows();
        self->update();
    });
}

std::array<float, 4> CLXTableHeaderView::columnStarts() const
{
    const float w = static_cast<float>(width());
    if (m_isSearch)
        return {38.0f, w * 410 / 972, w * 578 / 972, w * 773 / 972};
    return {38.0f, w * 475 / 972, w * 640 / 972, w * 858 / 972};
}

QString CLXTableHeaderView::title(int column) const
{
    switch (column) {
    case 0: return LocalizedText(QStringLiteral("List_Header_Name_1"));
    case 1: return LocalizedText(QStringLiteral("List_Header_Name_2"));
    case 2: return LocalizedText(QStringLiteral("List_Header_Name_3"));
    default:
        return LocalizedText(m_isSearch ? QStringLiteral("List_Header_Name_5") : QStringLiteral("List_Header_Name_4"));
    }
}

void CLXTableHeaderView::layoutArrows()
{
    const auto c = columnStarts();
    const QFont font = titleFont();
    // Name, size, date, type: each arrow from its column start to its chevron, 5
    // points after the title.
    const std::array<CLXArrowButton*, 4> arrows = {m_nameArrow, m_sizeArrow, m_timeArrow, m_extensionArrow};
    for (int i = 0; i < 4; ++i) {
        const float titleWidth = static_cast<float>(StringHelper::calcuTextBounds(title(i), font).width());
        const float end = i < 3 ? c[static_cast<size_t>(i) + 1] - titleWidth - 5 : static_cast<float>(width());
        arrows[static_cast<size_t>(i)]->setSpaceX(titleWidth + 5);
        const float w = end - c[static_cast<size_t>(i)];
        arrows[static_cast<size_t>(i)]->setGeometry(static_cast<int>(c[static_cast<size_t>(i)]), 0,
                                                    std::max(0, static_cast<int>(w)), headerHeight);
    }
}

void CLXTableHeaderView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect d = event->rect();
    painter.fillRect(d, SkinPalette(QStringLiteral("mainView_bgColor")));
    painter.fillRect(QRect(0, height() - 1, width(), 1), SkinPalette(QStringLiteral("line_windowColor")));
    const auto c = columnStarts();
    const QFont font = titleFont();
    painter.setFont(font);
    painter.setPen(SkinPalette(QStringLiteral("text_normalColor")));
    for (int i = 0; i < 4; ++i) {
        const QString text = title(i);
        const QRectF bounds = StringHelper::calcuTextBounds(text, font);
        painter.drawText(QRectF(c[static_cast<size_t>(i)], 10, bounds.width(), bounds.height()),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }
}

void CLXTableHeaderView::resizeEvent(QResizeEvent*)
{
    layoutArrows();
}

void CLXTableHeaderView::showEvent(QShowEvent*)
{
    layoutArrows();
}
