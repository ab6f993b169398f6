/*
 * Draws the header above the share lists and keeps its check box and sort arrows positioned. It
 * makes five arrow buttons, each one's object name set to a column identifier. layoutArrows
 * stretches each arrow from its column start to the next column start. paintEvent draws the titles
 * at the same columnX positions. A language-change notification triggers a new layout on the next
 * event-loop turn, because the title widths change with the language. setTarget and setAction
 * route arrow clicks to the owner. The select-all box goes through changeAllState to the
 * m_selectAll handler.
 */
#include "ui/share/CLXShareTableHeaderView.h"

#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "platform/NotificationCenter.h"
#include "ui/controls/CLXArrowButton.h"
#include "ui/controls/CLXCheckButton.h"
#include "ui/controls/DesignFonts.h"

#include <QPainter>
#include <QTimer>

#include <cmath>

namespace {

// Identifiers, title keys and design positions share one index per column. These identifier
// strings are what arrow() matches, and what the controller's sortKey switches on.
const char* const kIdentifiers[5] = {"name", "visits", "downLoad", "expireTime", "source"};
const char* const kTitles[5] = {"List_Header_Name_1", "List_Header_Name_6", "List_Header_Name_9", "List_Header_Name_8",
                                "List_Header_Name_5"};
// Column start positions on the 1006-pixel design width. Index 0 is never read, because columnX
// fixes the name column.
constexpr float kFractions[5] = {0, 276, 428, 564, 738};

} // namespace

qreal CLXShareTableHeaderView::columnX(int column, qreal width)
{
    // The name title always starts at 51, under the row icon, whatever the width. Other columns
    // scale with the width: column 2 at width 2012 starts at 856.
    if (column <= 0)
        return 51;
    return float(width) * kFractions[column] / 1006.0f;
}

CLXShareTableHeaderView::CLXShareTableHeaderView(QWidget* parent) : QWidget(parent)
{
    for (int i = 0; i < 5; ++i) {
        auto* arrow = new CLXArrowButton(this);
        // Placeholder geometry only. layoutArrows gives each arrow its real span.
        arrow->setGeometry(0, 0, 14, kHeight);
        arrow->setIsHightLight(true);
        arrow->setIsAscending(false);
        arrow->setObjectName(QString::fromLatin1(kIdentifiers[i]));
        m_arrows[i] = arrow;
    }
    m_checkBtn = new CLXCheckButton(this);
    m_checkBtn->setGeometry(27, int(std::ceil((kHeight - 15) * 0.5)), 15, 15);
    m_checkBtn->setTarget(this);
    m_checkBtn->setAction("changeAllState");
    // The notification only schedules the relayout, on a later event-loop turn. The header is the
    // timer's context object, so the call is dropped if the header has been deleted.
    QPointer<CLXShareTableHeaderView> self(this);
    m_languageToken = NotificationCenter::defaultCenter().addObserver(QStringLiteral("change_all_language"),
                                                                      [self](const Notification&) {
                                                                          QTimer::singleShot(0, self, [self] {
                                                                              if (self) {
                                                                                  self->layoutArrows();
                                                                                  self->update();
                                                                              }
                                                                          });
                                                                      });
}

CLXShareTableHeaderView::~CLXShareTableHeaderView()
{
    // The observer is removed here, so the notification center cannot call the lambda after this
    // header is gone.
    NotificationCenter::defaultCenter().removeObserver(m_languageToken);
}

CLXArrowButton* CLXShareTableHeaderView::arrow(const QString& identifier) const
{
    // A linear search over the five arrows by object name. An unknown identifier gives null.
    for (CLXArrowButton* a : m_arrows) {
        if (a->objectName() == identifier)
            return a;
    }
    return nullptr;
}

void CLXShareTableHeaderView::setIsMyShare(bool isMyShare)
{
    m_isMyShare = isMyShare;
    // Starred shares have no visits or download columns, so their arrows are hidden along with the
    // titles that paintEvent skips.
    visitsArrow()->setVisible(isMyShare);
    downloadArrow()->setVisible(isMyShare);
    layoutArrows();
    update();
}

void CLXShareTableHeaderView::setTarget(QObject* target)
{
    for (CLXArrowButton* a : m_arrows)
        a->setTarget(target);
}

void CLXShareTableHeaderView::setAction(const QByteArray& action)
{
    for (CLXArrowButton* a : m_arrows)
        a->setAction(action);
}

void CLXShareTableHeaderView::currentButtonClick(const QString& identifier)
{
    // An identifier that matches no arrow leaves all highlights as they were.
    if (!arrow(identifier))
        return;
    // The clicked arrow gets false and every other arrow gets true. This is the state the header
    // comment describes as showing only the sort column's arrow.
    for (CLXArrowButton* a : m_arrows)
        a->setIsHightLight(a->objectName() != identifier);
}

void CLXShareTableHeaderView::changeAllState(QObject*)
{
    // With no handler set, a click on the box changes nothing else.
    if (m_selectAll)
        m_selectAll(m_checkBtn);
}

void CLXShareTableHeaderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), SkinPalette(QStringLiteral("mainView_bgColor")));
    painter.fillRect(QRectF(0, height() - 1, width(), 1), SkinPalette(QStringLiteral("line_windowColor")));
    const QFont font = DesignFonts::font(QStringLiteral("Helvetica Neue"), 12);
    painter.setFont(font);
    painter.setPen(SkinPalette(QStringLiteral("text_normalColor")));
    for (int i = 0; i < 5; ++i) {
        // Starred shares skip the visits and downloads titles, at indexes 1 and 2.
        if (!m_isMyShare && (i == 1 || i == 2))
            continue;
        const QString title = LocalizedText(QString::fromLatin1(kTitles[i]));
        const QRectF bounds = StringHelper::calcuTextBounds(title, font);
        const qreal x = columnX(i, width());
        painter.drawText(QRectF(x, 10, bounds.width() + 1, bounds.height()), Qt::AlignLeft | Qt::AlignTop, title);
    }
}

void CLXShareTableHeaderView::resizeEvent(QResizeEvent*)
{
    layoutArrows();
}

void CLXShareTableHeaderView::layoutArrows()
{
    const QFont font = DesignFonts::font(QStringLiteral("Helvetica Neue"), 12);
    // The check box is re-centred on the current height. At kHeight 38 this gives ceil(11.5) = 12.
    m_checkBtn->setGeometry(27, int(std::ceil((height() - 15) * 0.5)), 15, 15);
    for (int i = 0; i < 5; ++i) {
        const QRectF bounds = StringHelper::calcuTextBounds(LocalizedText(QString::fromLatin1(kTitles[i])), font);
        const qreal x = columnX(i, width());
        // Starred shares: the name's arrow still reaches the visits position.
        const qreal next = i == 4 ? width() : columnX(i + 1, width());
        // For example, at width 1006 the visits arrow spans from 276 to 428, which is 152 pixels.
        // The source arrow runs to the right edge.
        m_arrows[i]->setGeometry(int(x), 0, int(next - x), kHeight);
        // The arrow is given the title's measured width plus 5. This is recomputed on every
        // layout, so a language change with a longer title moves the arrow.
        m_arrows[i]->setSpaceX(float(bounds.width() + 5));
    }
}
