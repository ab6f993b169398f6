/*
 * Lays out a row of text tabs for the categories passed in, with a 62-point underline marking the
 * chosen tab. The constructor makes a CLXSelectedButton per name and measures its localised title.
 * placeTabs then positions the tabs that exist in the fixed known order, centred with 50-point
 * gaps, and records the underline x for each position. The first tab present among popular and
 * personal starts selected. A language-change notification schedules doChangeLanguage, which
 * measures again, places the tabs again and sends the selected tab back through buttonMouseDown. A
 * click also reaches buttonMouseDown, which updates the selection, slides the underline and tells
 * the delegate.
 */
#include "ui/addcloud/CLXCloudCategoryView.h"

#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXSelectedButton.h"
#include "ui/controls/CLXWhiteView.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/DesignGeometry.h"

#include <QPropertyAnimation>
#include <QTimer>

#include <cmath>

namespace {

// Indexed by position in knownCategories; the two lists must stay in the same order.
const QStringList kTitleKeys = {
    QStringLiteral("AddCloud_Classify_Popular"), QStringLiteral("AddCloud_Classify_Personal"),
    QStringLiteral("AddCloud_Classify_App"),     QStringLiteral("AddCloud_Classify_Business"),
    QStringLiteral("AddCloud_Classify_Other"),   QStringLiteral("AddCloud_Classify_My")};
// A known tab's tag is 101 plus its position, so tag − 101 indexes m_lineX.
constexpr int kFirstTag = 101;
constexpr int kGap = 50;

QFont tabFont()
{
    return DesignFonts::font(QStringLiteral("Helvetica Neue"), 14);
}

qreal exactWidth(const QString& title)
{
    return StringHelper::calcuTextBounds(title, tabFont()).width();
}

// Spacing counts whole points; the tab itself keeps the fraction so its title is never cut.
int categoryTitleWidth(const QString& title)
{
    return int(exactWidth(title));
}

} // namespace

const QStringList& CLXCloudCategoryView::knownCategories()
{
    static const QStringList names = {QStringLiteral("popular"),     QStringLiteral("personal"),
                                      QStringLiteral("application"), QStringLiteral("business"),
                                      QStringLiteral("other"),       QStringLiteral("mycloud")};
    return names;
}

CLXCloudCategoryView::CLXCloudCategoryView(const QStringList& categories, int width, QWidget* parent)
    : QWidget(parent), m_categories(categories)
{
    setObjectName(QStringLiteral("CLXCloudCategoryView"));
    resize(width, 40);
    awakeFromNib();
}

CLXCloudCategoryView::~CLXCloudCategoryView() = default;

void CLXCloudCategoryView::awakeFromNib()
{
    m_observers.add(QStringLiteral("change_all_language"),
                    [this](const Notification&) { QTimer::singleShot(0, this, [this] { doChangeLanguage(); }); });
    const int count = int(m_categories.size());
    // o starts at the width minus the gaps between tabs, and each tab's width is then taken off.
    // Half of what remains is the left margin. Width 600 with three tabs of 60, 70 and 80 gives
    // 600 − 100 − 210 = 290, so the margin is 145.
    int o = width() - kGap * (count - 1);
    for (const QString& name : std::as_const(m_categories)) {
        const int position = int(knownCategories().indexOf(name));
        // An unknown name gets an empty title and no tag. placeTabs looks tabs up only by known
        // names, so this tab stays at the origin and never moves the underline.
        const QString title = position >= 0 ? LocalizedText(kTitleKeys[position]) : QString();
        auto* button = new CLXSelectedButton(this);
        button->setEnterColor(SkinPalette(QStringLiteral("text_click_enterColor")),
                              SkinPalette(QStringLiteral("text_click_downColor")),
                              SkinPalette(QStringLiteral("text_normalColor")),
                              SkinPalette(QStringLiteral("text_click_normalColor")), tabFont(), title);
        const int w = categoryTitleWidth(title);
        button->setGeometry(0, 0, w, 20);
        button->setTarget(this);
        button->setAction("buttonMouseDown");
        if (position >= 0) {
            button->setTag(kFirstTag + position);
            // Widths for positions 0–4 are stored here. Position 5 is set after the loop, from
            // whether a mycloud tab exists.
            if (position < 5)
                m_widths[position] = w;
        }
        m_titleBtnDic.insert(name, button);
        o -= w;
    }
    m_widths[5] = m_titleBtnDic.contains(QStringLiteral("mycloud")) ? categoryTitleWidth(LocalizedText(kTitleKeys[5])) : 0;
    m_selectLineView = new CLXWhiteView(this);
    m_selectLineView->setObjectName(QStringLiteral("selectLineView"));
    m_selectLineView->setBackgroundColor(SkinPalette(QStringLiteral("text_click_normalColor")));
    m_selectLineView->setCornerRadius(0);
    DesignGeometry::setDesignFrame(m_selectLineView, QRectF(0, 0, kLineWidth, 3));
    placeTabs(o / 2, m_widths);

    // A tab counts as present when its underline x is at least 1, since placeTabs leaves absent
    // positions at 0.
    const QString first = m_lineX[0] >= 1 ? QStringLiteral("popular")
        : m_lineX[1] >= 1                 ? QStringLiteral("personal")
                                          : QString();
    if (!first.isEmpty()) {
        DesignGeometry::setDesignFrame(m_selectLineView,
                                       QRectF(m_lineX[first == QLatin1String("popular") ? 0 : 1], 0, kLineWidth, 3));
        m_titleBtnDic.value(first)->setIsSelect(true);
    }
    m_selectLineView->raise();
}

void CLXCloudCategoryView::placeTabs(int margin, const int widths[6])
{
    int x = margin;
    for (int position = 0; position < 6; ++position) {
        CLXSelectedButton* button = m_titleBtnDic.value(knownCategories()[position]);
        if (button) {
            DesignGeometry::setDesignFrame(button, QRectF(x, 16, std::ceil(exactWidth(button->buttonTitle())), 20));
            // Centres the underline under the tab. At x = 145 with width 60: 145 + (60 − 62) / 2 =
            // 144.
            m_lineX[position] = int(x + (widths[position] - kLineWidth) / 2.0);
            button->show();
        } else {
            m_lineX[position] = 0;
        }
        // A zero width adds no gap, so absent positions take no room.
        if (widths[position] >= 1)
            x += widths[position] + kGap;
    }
}

void CLXCloudCategoryView::doChangeLanguage()
{
    int widths[6];
    int sum = 0;
    for (int position = 0; position < 6; ++position) {
        const bool counts = position == 5 || m_titleBtnDic.contains(knownCategories()[position]);
        widths[position] = counts ? categoryTitleWidth(LocalizedText(kTitleKeys[position])) : 0;
        sum += widths[position];
        if (CLXSelectedButton* button = m_titleBtnDic.value(knownCategories()[position]))
            button->setButtonTitle(LocalizedText(kTitleKeys[position]));
    }
    // The same centring as in awakeFromNib, computed from the newly measured widths.
    const int margin = int((width() - kGap * (int(m_categories.size()) - 1) - sum) * 0.5);
    std::copy(widths, widths + 6, m_widths);
    placeTabs(margin, m_widths);
    CLXSelectedButton* selected = nullptr;
    for (const auto& button : std::as_const(m_titleBtnDic)) {
        if (button && button->isSelect())
            selected = button;
    }
    // Sending the selected tab through buttonMouseDown again moves the underline to its new x and
    // tells the delegate once more.
    if (selected)
        buttonMouseDown(selected);
}

void CLXCloudCategoryView::buttonMouseDown(QObject* sender)
{
    auto* chosen = qobject_cast<CLXSelectedButton*>(sender);
    if (!chosen)
        return;
    const int tag = chosen->tag();
    // A tab without a known tag changes neither the selection nor the underline, but the delegate
    // still hears about it.
    if (tag >= kFirstTag && tag < kFirstTag + 6) {
        for (const auto& button : std::as_const(m_titleBtnDic)) {
            if (!button || button->tag() < kFirstTag || button->tag() >= kFirstTag + 6)
                continue;
            button->setIsSelect(button == chosen);
            button->update();
        }
        lineAnimationMoveX(m_lineX[tag - kFirstTag]);
    }
    if (m_delegate)
        m_delegate->cloudCategory(chosen);
}

void CLXCloudCategoryView::lineAnimationMoveX(int x)
{
    const QRect from = m_selectLineView->geometry();
    const QRect to(x, from.y(), from.width(), from.height());
    // Parented to the line view, so the animation is deleted along with it.
    auto* slide = new QPropertyAnimation(m_selectLineView, "geometry", m_selectLineView);
    slide->setDuration(int(200 * CLXAnimation::durationScale()));
    slide->setStartValue(from);
    slide->setEndValue(to);
    // A duration scale that yields zero or less makes the underline jump at once. The animation,
    // never started, is deleted here.
    if (slide->duration() <= 0) {
        m_selectLineView->setGeometry(to);
        delete slide;
        return;
    }
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}
