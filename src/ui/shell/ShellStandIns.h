#pragma once
// The least of the sidebar, the main page and the add-cloud page that lets the
// window run until their own screens arrive.

#include "hub/CLXCloudEntity.h"
#include "platform/NotificationCenter.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QListWidget;
class CLXMainViewController;

// The sidebar: one row per linked cloud.
class CLXMainNavigationView : public QWidget {
    Q_OBJECT
public:
    explicit CLXMainNavigationView(QWidget* parent = nullptr);
    void setDelegate(CLXMainViewController* delegate) { m_delegate = delegate; }
    void addRelationCloudButton(const CLXCloudEntityPtr& entity, bool animate);
    void removeRelationCloudButton(const QString& driveID);
    QList<CLXCloudEntityPtr> entities() const { return m_entities; }
    QListWidget* list() const { return m_list; }

private:
    QPointer<CLXMainViewController> m_delegate;
    QListWidget* m_list = nullptr;
    QList<CLXCloudEntityPtr> m_entities;
};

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
