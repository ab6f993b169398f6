#include "ui/search/CLXContentPages.h"

#include "CloudAPI/model/CLXUserHistoryTable.h"
#include "hub/CLXCloudManager.h"
#include "hub/CLXCloudManagerContent.h"
#include "ui/controls/CLXBottomPromptView.h"
#include "ui/mainpage/CLXMainPageViewController.h"
#include "ui/search/CLXLowSearchCloudViewController.h"

namespace CLXContentPages {

void registerPageFactories()
{
    CLXMainPageSlots::setPageFactory(CLXPageKind::History, [](const CLXPageRequest&) -> QWidget* {
        auto* page = new CLXHistoryViewController(nullptr);
        page->setObjectName(CLXMainPageViewController::HistoryPage);
        return page;
    });
    CLXMainPageSlots::setPageFactory(CLXPageKind::Star, [](const CLXPageRequest&) -> QWidget* {
        auto* page = new CLXStarViewController(nullptr);
        page->setObjectName(CLXMainPageViewController::StarPage);
        return page;
    });
    CLXMainPageSlots::setPageFactory(CLXPageKind::Trash, [](const CLXPageRequest&) -> QWidget* {
        auto* page = new CLXTrashViewController(nullptr);
        page->setObjectName(CLXMainPageViewController::TrashPage);
        return page;
    });
}

} // namespace CLXContentPages

// ---------------------------------------------------------------- history and favourites

CLXContentListPage::CLXContentListPage(QObject* delegate, bool isFavourites, QWidget* parent)
    : CLXBaseViewController(delegate, parent), m_isFavourites(isFavourites)
{
    // The page is only the list's frame.
    contentBox()->hide();
    m_list = new CLXLowSearchCloudViewController(
        this, isFavourites ? OperationTypeEnum::Favourites : OperationTypeEnum::History, this);
    m_list->setGeometry(rect());
    m_observers.add(isFavourites ? CloudHubNotification::StarDriveFileSuccessed
                                 : CloudHubNotification::HistoryDriveSuccessed,
                    [this](const Notification&) { loadRecordsSuccessed(); });
    m_observers.add(isFavourites ? CloudHubNotification::StarDriveFileErrored
                                 : CloudHubNotification::HistoryDriveErrored,
                    [this](const Notification&) { loadRecordsFailed(); });
    // Entries the hub adds or drops between loads (its own observers run first) show
    // at once too; a load under way brings the whole list when it ends.
    const auto followHub = [this](const Notification&) {
        const CLXCloudManager& hub = CLXCloudManager::singleton();
        if (!(m_isFavourites ? hub.isLoadingStar() : hub.isLoadingHistory()))
            loadRecordsSuccessed();
    };
    const QStringList changes = isFavourites ? QStringList{CloudHubNotification::AddStarSuccessed,
                                                           CloudHubNotification::DeleteStarSuccessed}
                                             : QStringList{CloudHubNotification::HomePageHistoryReload,
                                                           CloudHubNotification::DeleteHistorySuccessed};
    for (const QString& change : changes)
        m_observers.add(change, followHub);
    // What the hub holds shows at once; otherwise it is asked for.
    const QList<CLXDriveModelPtr> rows = hubList();
    if (!rows.isEmpty())
        loadRecordsSuccessed();
    else
        CloudHubContent::getContentList(CLXCloudManager::singleton(),
                                        isFavourites ? ContentKind::Favorites : ContentKind::History);
}

CLXContentListPage::~CLXContentListPage()
{
    releaseData();
}

QList<CLXDriveModelPtr> CLXContentListPage::hubList() const
{
    CLXCloudManager& hub = CLXCloudManager::singleton();
    if (m_isFavourites)
        return hub.starAry();
    const auto table = hub.userTable();
    return table ? table->fileHisArray() : QList<CLXDriveModelPtr>{};
}

void CLXContentListPage::loadRecordsSuccessed()
{
    if (m_list)
        m_list->changeContentViewWithDataArr(hubList(), true);
}

void CLXContentListPage::loadRecordsFailed()
{
    if (m_list)
        m_list->changeContentViewWithDataArr(hubList(), false);
}

void CLXContentListPage::releaseData()
{
    CLXBaseViewController::releaseData();
}

void CLXContentListPage::releasePageData()
{
    if (m_list)
        m_list->releaseData();
}

void CLXContentListPage::setDisplayDelegate(CLXMainPageViewController* page)
{
    CLXBaseViewController::setDisplayDelegate(page);
    if (m_list)
        m_list->setDisplayDelegate(page);
}

void CLXContentListPage::reloadData()
{
    if (m_list)
        m_list->reload();
}

void CLXContentListPage::loadFileStarRecordsSuccessed()
{
    if (m_isFavourites)
        loadRecordsSuccessed();
}

void CLXContentListPage::resizeEvent(QResizeEvent* event)
{
    CLXBaseViewController::resizeEvent(event);
    detailCountView()->hide();
    if (m_list)
        m_list->setGeometry(rect());
}

// ---------------------------------------------------------------- trash

CLXTrashViewController::CLXTrashViewController(QObject* delegate, QWidget* parent)
    : CLXBaseViewController(delegate, parent)
{
    contentBox()->hide();
}
