#pragma once
// What the sync task editor asks of the page it was opened over (the main page).

#include <QString>

class CLXSyncAlertDelegate {
public:
    virtual ~CLXSyncAlertDelegate() = default;
    // A task was handed over: the tip names how many items were chosen.
    virtual void showSyncTransferTipViewWithCount(int count, bool isImediate) { }
    // kind 0 success, 1 warning.
    virtual void loadPromtViewTitle(const QString& text, int promptEnum) { }
    virtual void goToAddCloudView() { }
};
