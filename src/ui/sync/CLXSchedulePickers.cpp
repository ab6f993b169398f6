/*
 * Builds the two schedule popups and paints their cells. The time picker puts three
 * CLXCustomTableView columns over two string models: one holds 24 hour numbers, and one holds 60
 * numbers shared by the minute and second lists. It acts as the tables' listener and row source,
 * and a click reads the number's text from the model and reports it. The day picker lays out
 * weekday labels and 42 CLXMonthButton cells once, then fills their titles from dayGrid; a click
 * on a numbered cell reports its title. Both look up the delegate by dynamic_cast on each click,
 * so a destroyed delegate, or one without CLXSchedulePickerDelegate, hears nothing.
 */
#include "ui/sync/CLXSchedulePickers.h"

#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXTableRowView.h"
#include "ui/controls/DesignFonts.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStringListModel>

namespace {

// Zero-padded to two digits: count 3 gives "00", "01", "02".
QStringList twoDigitNumbers(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    return list;
}

void drawCentred(QPainter& p, const QRect& bounds, const QString& text, const QColor& colour)
{
    p.setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 12));
    p.setPen(colour);
    p.drawText(bounds, Qt::AlignCenter, text);
}

} // namespace

void CLXTimePickerCellView::setNumberString(const QString& text)
{
    m_numberString = text;
    update();
}

void CLXTimePickerCellView::paintEvent(QPaintEvent*)
{
    // A cell with no number draws nothing, as viewForRow gives when its view is not a table.
    if (m_numberString.isEmpty())
        return;
    QPainter p(this);
    drawCentred(p, rect(), m_numberString, SkinPalette(QStringLiteral("text_normalColor")));
}

CLXTimePickerPopViewController::CLXTimePickerPopViewController(double hourNumber, double minNumber,
                                                               double secondNumber, QWidget* parent)
    : QWidget(parent), m_numbers{hourNumber, minNumber, secondNumber}
{
    // Five rows of 32 pixels, so each list shows five numbers at a time.
    resize(180, 5 * rowHeight);
    m_hours = new QStringListModel(twoDigitNumbers(24), this);
    // One model serves both the minute and the second lists.
    m_minSecs = new QStringListModel(twoDigitNumbers(60), this);
    for (int i = 0; i < 3; ++i) {
        auto* list = new CLXCustomTableView(this);
        list->setModel(i == 0 ? m_hours : m_minSecs);
        list->setRowHeight(rowHeight);
        list->horizontalHeader()->hide();
        list->verticalHeader()->hide();
        list->horizontalHeader()->setStretchLastSection(true);
        list->setFocusPolicy(Qt::NoFocus);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setListener(this);
        list->setViewSource(this);
        m_lists[i] = list;
    }
    placeLists();
}

void CLXTimePickerPopViewController::placeLists()
{
    // Each list takes a third of the width: 180 gives three columns of 60.
    const int w = width() / 3;
    for (int i = 0; i < 3; ++i) {
        CLXCustomTableView* list = m_lists[i];
        list->setGeometry(i * w, 0, w, height());
        const int rows = list->model()->rowCount();
        // The double is truncated, so 7.9 selects row 7.
        const int number = int(m_numbers[i]);
        // A number outside the list selects nothing.
        list->clearSelection();
        if (number >= 0 && number < rows)
            list->selectRow(number);
        // Scrolled so the selected row is the third of five visible: number 10 scrolls to 256
        // pixels, making row 8 the top. Numbers 0 and 1 clamp to 0 and sit in the first or second
        // row.
        list->verticalScrollBar()->setValue(std::max(0, (number - 2) * rowHeight));
    }
}

void CLXTimePickerPopViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Placed again on each showing from m_numbers, which only the constructor sets; clicks do not
    // change it, so a reopened popup shows the first numbers again.
    placeLists();
}

QWidget* CLXTimePickerPopViewController::viewForRow(QWidget* view, const QModelIndex& index, QWidget* reusable)
{
    // A reused cell is kept only if it is a time cell.
    auto* cell = qobject_cast<CLXTimePickerCellView*>(reusable);
    if (!cell)
        cell = new CLXTimePickerCellView;
    auto* list = qobject_cast<CLXCustomTableView*>(view);
    cell->setNumberString(list ? list->model()->data(index).toString() : QString());
    return cell;
}

std::unique_ptr<CLXTableRowView> CLXTimePickerPopViewController::rowViewForRow(QWidget*, const QModelIndex&)
{
    return std::make_unique<CLXTableRowView>();
}

void CLXTimePickerPopViewController::tableViewSingleClick(CLXCustomTableView* tableView, qint64 row)
{
    auto* d = dynamic_cast<CLXSchedulePickerDelegate*>(m_delegate.data());
    // Position of the clicked list in m_lists; a table not among them gives 3 and is rejected
    // below.
    const int which = int(std::find(m_lists.begin(), m_lists.end(), tableView) - m_lists.begin());
    if (!d || which > 2 || row < 0 || row >= tableView->model()->rowCount())
        return;
    // The model's text is reported, so row 5 of the minute list sends "05"; nothing closes the
    // popup.
    const QString number = tableView->model()->index(int(row), 0).data().toString();
    if (which == 0)
        d->chooseHourNumberWithNumber(number);
    else if (which == 1)
        d->chooseMinmutesNumberWithNumber(number);
    else
        d->chooseSecondsNumberWithNumber(number);
}

CLXMonthButton::CLXMonthButton(QWidget* parent) : QAbstractButton(parent) { }

void CLXMonthButton::enterEvent(QEnterEvent*)
{
    m_entered = true;
    update();
}

void CLXMonthButton::leaveEvent(QEvent*)
{
    m_entered = false;
    update();
}

void CLXMonthButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_buttonTitle.isEmpty()) {
        // Today's cell keeps its colour under the pointer, and hover colours only other days; a
        // blank cell draws just its bottom line.
        const char* key = m_isCurDate ? "text_click_downColor"
                          : m_entered ? "text_click_normalColor"
                                      : "text_normalColor";
        drawCentred(p, rect(), m_buttonTitle, SkinPalette(QLatin1String(key)));
    }
    p.setPen(SkinPalette(QStringLiteral("line_windowColor")));
    p.drawLine(0, height() - 1, width(), height() - 1);
}

CLXMonthPickerPopViewController::CLXMonthPickerPopViewController(const QDate& today, Qt::DayOfWeek firstDay,
                                                                 QWidget* parent)
    : QWidget(parent), m_today(today), m_firstDay(firstDay)
{
    // Cells of 30 pixels under a 24-pixel header, with a 5-pixel margin: 220 by 214 pixels.
    constexpr int cell = 30;
    constexpr int header = 24;
    resize(7 * cell + 10, header + 6 * cell + 10);
    for (int k = 0; k < 7; ++k) {
        // Week0 is Sunday; the header follows the first weekday.
        const int weekday = (int(firstDay) - 1 + k) % 7 + 1;
        auto* label = new QLabel(this);
        label->setAlignment(Qt::AlignCenter);
        label->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 11));
        // weekday % 7 turns Qt's Sunday (7) into 0 and leaves Monday at 1. With Sunday first,
        // column 0 reads Week0 and column 1 reads Week1. Only two characters of each name are
        // shown.
        label->setText(LocalizedText(QStringLiteral("SyncFileTaskControl_Week%1").arg(weekday % 7)).left(2));
        label->setGeometry(5 + k * cell, 5, cell, header - 4);
    }
    for (int i = 0; i < 42; ++i) {
        auto* button = new CLXMonthButton(this);
        button->setObjectName(QStringLiteral("c%1").arg(i + 1));
        button->setGeometry(5 + (i % 7) * cell, header + 5 + (i / 7) * cell, cell, cell);
        // Each button passes itself so the slot can read its title.
        connect(button, &QAbstractButton::clicked, this, [this, button] { dayButtonClicked(button); });
        m_days[i] = button;
    }
    layoutCalendar();
}

std::array<int, 42> CLXMonthPickerPopViewController::dayGrid(const QDate& today, Qt::DayOfWeek firstDay)
{
    std::array<int, 42> grid{};
    // An invalid date gives 42 zeros, leaving every cell blank.
    if (!today.isValid())
        return grid;
    const QDate first(today.year(), today.month(), 1);
    // Column of the 1st. A month starting on Wednesday (3) with Sunday (7) first gives -4, wrapped
    // to 3, so day 1 sits in the fourth cell. The last index is at most 6 + 30 = 36, inside the 42
    // cells.
    int column = first.dayOfWeek() - int(firstDay);
    if (column < 0)
        column += 7;
    for (int day = 1; day <= today.daysInMonth(); ++day)
        grid[column + day - 1] = day;
    return grid;
}

void CLXMonthPickerPopViewController::layoutCalendar()
{
    const auto grid = dayGrid(m_today, m_firstDay);
    for (int i = 0; i < 42; ++i) {
        // The setters do not repaint, hence the update; with a valid date only the cell holding
        // today's day is marked.
        m_days[i]->setButtonTitle(grid[i] ? QString::number(grid[i]) : QString());
        m_days[i]->setIsCurDate(grid[i] == m_today.day());
        m_days[i]->update();
    }
}

void CLXMonthPickerPopViewController::dayButtonClicked(CLXMonthButton* button)
{
    // Blank cells report nothing; a numbered one sends its title, such as "15".
    if (!button || button->buttonTitle().isEmpty())
        return;
    if (auto* d = dynamic_cast<CLXSchedulePickerDelegate*>(m_delegate.data()))
        d->chooseDateNumberWithNumber(button->buttonTitle());
}
