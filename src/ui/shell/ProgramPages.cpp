#include "ui/shell/ProgramPages.h"

#include "ui/folder/CLXLowAllCloudViewController.h"
#include "ui/home/CLXHomePageViewController.h"
#include "ui/search/CLXLowSearchCloudViewController.h"
#include "ui/share/CLXShareViewController.h"

namespace ProgramPages {

void registerPageFactories()
{
    CLXLowAllCloudViewController::registerPageFactories();
    CLXHomePageViewController::registerPageFactory();
    CLXLowSearchCloudViewController::registerPageFactories();
    CLXShareViewController::registerPageFactory();
}

} // namespace ProgramPages
