#include "emulator/Providers.h"

#include "emulator/DropboxService.h"

namespace fakecloud {

const std::vector<ProviderKind>& providerKinds()
{
    static const std::vector<ProviderKind> kinds{
        {"dropbox", "Dropbox", [](FakeCloud& cloud) { return DropboxService::install(cloud); }},
    };
    return kinds;
}

} // namespace fakecloud
