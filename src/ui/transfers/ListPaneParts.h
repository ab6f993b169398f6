#pragma once
// What the transfer list and the task list share in their panes: the tab and
// bottom buttons in the click colours, the empty state's sentence with its link,
// and the underline that slides under the chosen tab.

#include <QPoint>
#include <QString>

#include <initializer_list>

class CLXCanClickText;
class CLXSelectedButton;
class QLabel;
class QObject;
class QWidget;

namespace ListPaneParts {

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
void slideUnderline(QWidget* owner, QWidget* line, QPoint to);

} // namespace ListPaneParts
