#pragma once
// The least of the pages that lets the window run until their own screens arrive.

#include "hub/CLXCloudEntity.h"

#include <QWidget>

class QLabel;

// A page in the main view's content box.
class CLXShellPage : public QWidget {
    Q_OBJECT
public:
    explicit CLXShellPage(const QString& title, QWidget* parent = nullptr);
    void cloudDriveDetailSwitch(const CLXCloudEntityPtr& entity);
    void releaseData() {}
    QString shownTitle() const;

private:
    QLabel* m_label = nullptr;
};
