#pragma once
// What the transfer list and the task list share in their panes: the tab and
// bottom buttons in the click colours, the empty state's sentence with its link,
// and the underline that slides under the chosen tab.

#include <QPoint>
#include <QString>

#include <initializer_list>

class CLXBorderRectAndColorView;
class CLXCanClickText;
class CLXCanClickTextDelegate;
class CLXCustomTableView;
class CLXScrollView;
class CLXSelectedButton;
class CLXWhiteView;
class QAbstractItemModel;
class QLabel;
class QObject;
class QWidget;

namespace ListPaneParts {

// The shadowed panel, the three tabs, the lines under them and the content area
// (opaque in the page colour, so changing rows never repaint the costly shadow).
struct Frame {
    CLXBorderRectAndColorView* bgView;
    CLXSelectedButton* tabs[3];
    CLXWhiteView* lineView;
    CLXWhiteView* moveLineView;
    QWidget* contentBox;
};
Frame makeFrame(QWidget* pane);

// The empty state: a box over the list holding the view with an image, a title
// and the sentence with its link (told to delegate).
struct NoData {
    QWidget* nodataBox;
    CLXWhiteView* noDataView;
    QLabel* image;
    QLabel* title;
    CLXCanClickText* subText;
};
NoData makeNoData(QWidget* pane, CLXCanClickTextDelegate* delegate);

// A list of the pane: the table in its scroll view, rows from source, hidden.
CLXCustomTableView* makeTable(CLXScrollView* scroll, QAbstractItemModel* model, int rowHeight, QObject* source);

struct ButtonSpec {
    CLXSelectedButton* button;
    const char* titleKey;
    qreal size;
    int tag;
    const char* action;
};

// Title, click colours, tag and action (sent to target) of each button.
void configButtons(QObject* target, std::initializer_list<ButtonSpec> buttons);
void setLabelColour(QLabel* label, const QString& key);
// "NoData_SyncTips" around the "NoData_SyncCreate" link, centred.
void applyNoDataSubText(CLXCanClickText* text);
// Slides line to `to` (at once while owner is hidden or animations are instant),
// resting exactly there.
void slideUnderline(QWidget* owner, QWidget* line, QPoint to, int width);
// Lays the tabs out side by side from x at y: each at least minWidth wide and wide
// enough for its title in every language (a longer word would be cut at both ends).
void layoutTabs(std::initializer_list<CLXSelectedButton*> tabs, int x, int y, int height, int minWidth);

} // namespace ListPaneParts
