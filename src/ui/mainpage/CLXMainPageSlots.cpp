/*
 * Keeps one process-wide table of factories and forwards each make call to the factory installed
 * for its slot. A setter replaces any earlier factory in the same slot. A make call returns null
 * if its slot was never set or holds an empty std::function.
 */
#include "ui/mainpage/CLXMainPageSlots.h"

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
    // A function-local static is built on first use, so setters called during start-up from other
    // files never find it uninitialised.
    static Factories instance;
    return instance;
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
    // An empty std::function in the map is treated like a missing entry.
    if (it != factories().pages.end() && it->second) {
        return it->second(request);
    }
    return nullptr;
}

QWidget* makeTransferList(CLXMainPageViewController* page)
{
    return factories().transferList ? factories().transferList(page) : nullptr;
}

QWidget* makeSyncTransferList(CLXMainPageViewController* page)
{
    return factories().syncTransferList ? factories().syncTransferList(page) : nullptr;
}

QWidget* makeTransferTip(CLXMainPageViewController* page)
{
    return factories().transferTip ? factories().transferTip(page) : nullptr;
}

} // namespace CLXMainPageSlots
