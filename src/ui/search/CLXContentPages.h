#pragma once
// The history, favourites and trash pages of the main window. The first two embed
// one multi-cloud list (history or favourites) and hand it the hub's list each
// time the hub reports that list loaded, whoever asked, or an entry added to it or
// removed; the trash page shows nothing of its own and never asks for anything.

#include "ui/mainpage/CLXMainPageSlots.h"
#include "ui/pages/CLXBaseViewController.h"

#include <QPointer>

class CLXLowSearchCloudViewController;

namespace CLXContentPages {
// Makes the main page build these pages for their sidebar entries.
void registerPageFactories();
} // namespace CLXContentPages

// The history page (list mode 1) and, with isFavourites, the favourites page (mode 2).
class CLXContentListPage : public CLXBaseViewController {
    Q_OBJECT
public:
    CLXContentListPage(QObject* delegate, bool isFavourites, QWidget* parent = nullptr);
    ~CLXContentListPage() override;

    CLXLowSearchCloudViewController* listViewController() const { return m_list; }
    bool isFavourites() const { return m_isFavourites; }

    // The hub's list, as it is now, handed to the list.
    void loadRecordsSuccessed();
    void loadRecordsFailed();

    // CLXDetailPage
    void releaseData() override;
    void setDisplayDelegate(CLXMainPageViewController* page) override;
    void reloadData() override;
    void loadFileStarRecordsSuccessed() override;
    using CLXBaseViewController::setDisplayDelegate;

protected:
    void releasePageData() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<CLXDriveModelPtr> hubList() const;

    bool m_isFavourites = false;
    QPointer<CLXLowSearchCloudViewController> m_list;
};

class CLXHistoryViewController : public CLXContentListPage {
    Q_OBJECT
public:
    explicit CLXHistoryViewController(QObject* delegate, QWidget* parent = nullptr)
        : CLXContentListPage(delegate, false, parent)
    {
    }
    CLXLowSearchCloudViewController* historyViewController() const { return listViewController(); }
};

class CLXStarViewController : public CLXContentListPage {
    Q_OBJECT
public:
    explicit CLXStarViewController(QObject* delegate, QWidget* parent = nullptr)
        : CLXContentListPage(delegate, true, parent)
    {
    }
    CLXLowSearchCloudViewController* starViewController() const { return listViewController(); }
};

class CLXTrashViewController : public CLXBaseViewController {
    Q_OBJECT
public:
    explicit CLXTrashViewController(QObject* delegate, QWidget* parent = nullptr);
};
