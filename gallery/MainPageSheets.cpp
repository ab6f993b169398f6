// Sheet of the main page: a search running over the results page, and the search
// bar unfolded with its file-type list open.
#include "Gallery.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "hub/CLXSearchManager.h"
#include "platform/UserDefaults.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXDrawImageBtn.h"
#include "ui/mainpage/CLXMainPageViewController.h"
#include "ui/search/CLXLowSearchCloudViewController.h"

#include <QCoreApplication>

namespace {

using namespace gallery;

const QSize kPage(900, 560);

CLXCloudEntityPtr homeEntity()
{
    return std::make_shared<CLXCloudEntity>();
}

CLXDriveModelList sampleHits()
{
    CLXDriveModelList hits;
    for (const char* path : {"/Projects/Garden/Plan.txt", "/Documents/Plan 2025.md", "/Work/Floor plan.png"}) {
        auto hit = std::make_shared<CLXDriveModel>();
        const QString p = QString::fromLatin1(path);
        hit->setFilePath(p);
        hit->setFileName(p.section('/', -1));
        hits << hit;
    }
    return hits;
}

// Lands the page's own animations at once while `work` runs, then restores them.
void instantly(const std::function<void()>& work)
{
    const double scale = CLXAnimation::durationScale();
    CLXAnimation::setDurationScale(0);
    work();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    CLXAnimation::setDurationScale(scale);
}

QWidget* mainPage()
{
    UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
    CLXLowSearchCloudViewController::registerSearchPageFactory();
    auto* page = new Page("Main page", {"a search running", "filters unfolded, file types open"});
    auto* running = new CLXMainPageViewController(nullptr, homeEntity());
    auto* filters = new CLXMainPageViewController(nullptr, homeEntity());
    page->addRow("CLXMainPageViewController", {Page::holder(running, kPage), Page::holder(filters, kPage)});
    page->whenShown([running, filters] {
        instantly([running, filters] {
            running->cloudDriveDetailSwitch(homeEntity());
            running->searchView()->searchTextFiled()->setText("Plan");
            press(running->searchView()->searchBtn());
            release(running->searchView()->searchBtn());
            QCoreApplication::processEvents();
            if (auto receiver = CLXSearchManager::singleton().delegate())
                receiver->searchDataComplete(sampleHits(), false);

            filters->cloudDriveDetailSwitch(homeEntity());
            filters->searchView()->setSearchType(1);
            filters->pullDownSearchView();
            QCoreApplication::processEvents();
            filters->pullDownSearchParameter(filters->searchView()->typePullDownBtn());
        });
    });
    return page;
}
Register mainPageSheet({"main-page", "Main page", mainPage});

} // namespace
