#pragma once
// The popups of the sync schedule: the time picker (three lists, hours 00-23,
// minutes and seconds 00-59; a click reports the number and the popup stays) and
// the day-of-month picker (the current month as a grid of six weeks; a click
// reports the day). Both show the local calendar.

#include "ui/controls/CLXTableViewListener.h"

#include <QAbstractButton>
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

class CLXCustomTableView;
class QStringListModel;

class CLXSchedulePickerDelegate {
public:
    virtual ~CLXSchedulePickerDelegate() = default;
    virtual void chooseHourNumberWithNumber(const QString& number) { }
    virtual void chooseMinmutesNumberWithNumber(const QString& number) { }
    virtual void chooseSecondsNumberWithNumber(const QString& number) { }
    virtual void chooseDateNumberWithNumber(const QString& number) { }
};

// One number of a time list, drawn centred.
class CLXTimePickerCellView : public QWidget {
    Q_OBJECT
public:
    explicit CLXTimePickerCellView(QWidget* parent = nullptr) : QWidget(parent) { }
    QString numberString() const { return m_numberString; }
    void setNumberString(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_numberString;
};

class CLXTimePickerPopViewController : public QWidget, public CLXTableViewListener, public CLXTableViewSource {
    Q_OBJECT
public:
    // The numbers shown selected (the third visible row) when it opens.
    CLXTimePickerPopViewController(double hourNumber, double minNumber, double secondNumber,
                                   QWidget* parent = nullptr);

    void setDelegate(QObject* delegate) { m_delegate = delegate; }
    CLXCustomTableView* hourListView() const { return m_lists[0]; }
    CLXCustomTableView* minuteListView() const { return m_lists[1]; }
    CLXCustomTableView* secondListView() const { return m_lists[2]; }
    static constexpr int rowHeight = 32;

    void tableViewSingleClick(CLXCustomTableView* tableView, qint64 row) override;
    QWidget* viewForRow(QWidget* view, const QModelIndex& index, QWidget* reusable) override;
    std::unique_ptr<CLXTableRowView> rowViewForRow(QWidget* view, const QModelIndex& index) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void placeLists();

    std::array<CLXCustomTableView*, 3> m_lists{};
    std::array<double, 3> m_numbers{};
    QStringListModel* m_hours;
    QStringListModel* m_minSecs;
    QPointer<QObject> m_delegate;
};

// A day of the month grid: its number, today in the accent colour, a line below.
class CLXMonthButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CLXMonthButton(QWidget* parent = nullptr);
    QString buttonTitle() const { return m_buttonTitle; }
    void setButtonTitle(const QString& title) { m_buttonTitle = title; }
    bool isCurDate() const { return m_isCurDate; }
    void setIsCurDate(bool value) { m_isCurDate = value; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_buttonTitle;
    bool m_isCurDate = false;
    bool m_entered = false;
};

class CLXMonthPickerPopViewController : public QWidget {
    Q_OBJECT
public:
    // today: the local date the grid shows the month of; firstDay: the calendar's
    // first weekday (the grid's first column).
    CLXMonthPickerPopViewController(const QDate& today, Qt::DayOfWeek firstDay, QWidget* parent = nullptr);

    void setDelegate(QObject* delegate) { m_delegate = delegate; }
    // The 42 cells, row by row: the day number or 0 for a blank cell.
    static std::array<int, 42> dayGrid(const QDate& today, Qt::DayOfWeek firstDay);
    CLXMonthButton* button(int row, int column) const { return m_days[row * 7 + column]; }
    void layoutCalendar();

public slots:
    void dayButtonClicked(CLXMonthButton* button);

private:
    QDate m_today;
    Qt::DayOfWeek m_firstDay;
    std::array<CLXMonthButton*, 42> m_days{};
    QPointer<QObject> m_delegate;
};
