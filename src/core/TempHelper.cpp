#include "core/TempHelper.h"

#include "platform/AppPaths.h"
#include "platform/Bundle.h"

QString TempHelper::getAppSupportPath()
{
    return AppPaths::ensureFolder(AppPaths::applicationSupportDirectory() + "/" + Bundle::bundleIdentifier() + "/" +
                                  Bundle::bundleName());
}
