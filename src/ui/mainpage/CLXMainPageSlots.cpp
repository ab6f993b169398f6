#include "ui/mainpage/CLXMainPageSlots.h"

#include "ui/mainpage/CLXMainPageStandIns.h"
#include "ui/mainpage/CLXMainPageViewController.h"

#include <map>

namespace {

struct Factories {
    std::map<CLXPageKind, CLXMainPageSlots::PageFactory> pages;
    CLXMainPageSlots::ViewFactory transferList;
    CLXMainPageSlots::ViewFactory syncTransferList;
    CLXMainPageSlots::ViewFactory transferTip;
};

Factories& factories()
{
    static Factories instance;
    return instance;
}

QString standInTitle(CLXPageKind kind)
{
    switch (kind) {
    case CLXPageKind::Home: return QStringLiteral("Account_Detail_Page");
    case CLXPageKind::History: return QStringLiteral("Account_History_Page");
    case CLXPageKind::Share: return QStringLiteral("Account_Share_Page");
    case CLXPageKind::Star: return QStringLiteral("Account_Star_Page");
    case CLXPageKind::Trash: return QStringLiteral("Account_Trash_Page");
    case CLXPageKind::Search: return QStringLiteral("Account_Search_Page");
    default: return {};
    }
}

} // namespace

namespace CLXMainPageSlots {

void setPageFactory(CLXPageKind kind, PageFactory factory)
{
    factories().pages[kind] = std::move(factory);
}

void setTransferListFactory(ViewFactory factory)
{
    factories().transferList = std::move(factory);
}

void setSyncTransferListFactory(ViewFactory factory)
{
    factories().syncTransferList = std::move(factory);
}

void setTransferTipFactory(ViewFactory factory)
{
    factories().transferTip = std::move(factory);
}

QWidget* makePage(const CLXPageRequest& request)
{
    const auto it = factories().pages.find(request.kind);
    if (it != factories().pages.end() && it->second) {
        if (QWidget* page = it->second(request))
            return page;
    }
    switch (request.kind) {
    case CLXPageKind::CloudFolder:
    case CLXPageKind::SearchedFolder: return new CLXStandInFolderPage(request);
    default: return new CLXStandInPage(request, standInTitle(request.kind));
    }
}

QWidget* makeTransferList(CLXMainPageViewController* page)
{
    if (factories().transferList) {
        if (QWidget* panel = factories().transferList(page))
            return panel;
    }
    return new CLXStandInListPanel(QStringLiteral("CLXTransferViewController"));
}

QWidget* makeSyncTransferList(CLXMainPageViewController* page)
{
    if (factories().syncTransferList) {
        if (QWidget* panel = factories().syncTransferList(page))
            return panel;
    }
    return new CLXStandInListPanel(QStringLiteral("CLXSyncTransferViewController"));
}

QWidget* makeTransferTip(CLXMainPageViewController* page)
{
    if (factories().transferTip) {
        if (QWidget* tip = factories().transferTip(page))
            return tip;
    }
    return new CLXStandInTransferTip(page);
}

} // namespace CLXMainPageSlots
