#pragma once
// Every provider the emulator speaks, one row each: the account server's service
// word, the name a linked drive of it gets, and how its adapter is installed.
// The emulator program serves them all and the demonstration links one drive of each.

#include "emulator/ProviderEmulator.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fakecloud {

class FakeCloud;

struct ProviderKind {
    std::string serviceWord;
    std::string displayName;
    std::function<std::shared_ptr<ProviderEmulator>(FakeCloud& cloud)> install;
};

const std::vector<ProviderKind>& providerKinds();

} // namespace fakecloud
