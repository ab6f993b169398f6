#include "emulator/Providers.h"

#include "emulator/BoxService.h"
#include "emulator/DropboxService.h"
#include "emulator/GoogleDriveService.h"
#include "emulator/GooglePhotosService.h"
#include "emulator/OneDriveService.h"
#include "emulator/PCloudService.h"

namespace fakecloud {

const std::vector<ProviderKind>& providerKinds()
{
    static const std::vector<ProviderKind> kinds{
        {"dropbox", "Dropbox", [](FakeCloud& cloud) { return DropboxService::install(cloud); }},
        {"google", "Google Drive", [](FakeCloud& cloud) { return GoogleDriveService::install(cloud); }},
        {"onedrive", "OneDrive", [](FakeCloud& cloud) { return OneDriveService::install(cloud); }},
        {"googlephoto", "Google Photos", [](FakeCloud& cloud) { return GooglePhotosService::install(cloud); }},
        {"box", "Box", [](FakeCloud& cloud) { return BoxService::install(cloud); }},
        {"pcloud", "pCloud", [](FakeCloud& cloud) { return PCloudService::install(cloud); }},
    };
    return kinds;
}

} // namespace fakecloud
