#pragma once
// What the sidebar's buttons and the sidebar tell their owners. Empty bodies: an
// owner answers only what it implements.

#include "hub/CLXCloudEntity.h"

#include <QString>

class QWidget;

// Asked by a button when the pointer enters it (show a tip) and leaves it (close it).
class CLXToolTipDelegate {
public:
    virtual ~CLXToolTipDelegate() = default;
    virtual void showToolTip(QWidget* sender, const QString& toolTip)
    {
        Q_UNUSED(sender);
        Q_UNUSED(toolTip);
    }
    virtual void toolTipViewClose() { }
};

// The sidebar's owner: told which entry was pressed, and asked for tips.
class CloudNavigationDelegate : public CLXToolTipDelegate {
public:
    virtual void cloudNavigationSwitch(const CLXCloudEntityPtr& entity, QWidget* button)
    {
        Q_UNUSED(entity);
        Q_UNUSED(button);
    }
};
