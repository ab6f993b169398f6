#pragma once
// The gallery's frame: sheets of controls laid out in a grid (one row per variant,
// one column per state), put into their states with the same events the pointer
// sends, and saved as pictures.

#include <QGridLayout>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

namespace gallery {

struct Sheet {
    QString file; // picture name without extension
    QString title;
    std::function<QWidget*()> build; // the sheet, parentless; the gallery shows and owns it
};

// Every sheet, in the order they are rendered. Areas add theirs here.
std::vector<Sheet>& sheets();
struct Register {
    explicit Register(Sheet sheet) { sheets().push_back(std::move(sheet)); }
};

// A sheet page: a title, column headings and rows with a name each.
class Page : public QWidget {
public:
    Page(const QString& title, const QStringList& columns);
    // Adds a row; cells are owned by the page. An empty cell (null) stays blank.
    void addRow(const QString& name, const std::vector<QWidget*>& cells);
    // A cell wrapper that keeps a control at its own fixed size.
    static QWidget* holder(QWidget* control, QSize size);
    // Work to do once the page shows (putting controls into their states).
    void whenShown(std::function<void()> work) { m_whenShown.push_back(std::move(work)); }
    void shown();

private:
    std::vector<std::function<void()>> m_whenShown;
    QGridLayout* m_grid;
    int m_row = 2;
};

// The pointer's events, sent straight to a control.
void enter(QWidget* control);
void leave(QWidget* control);
void press(QWidget* control);
void release(QWidget* control);

} // namespace gallery
