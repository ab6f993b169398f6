#pragma once
// The demonstration's share links: three of the demo user's own on two of its drives
// (public; private with a password; seven days with a limit of ten and three
// downloads) and two links of another user that the demo user starred.

#include <string>

namespace fakecloud {

class Emulator;

void seedDemoShares(Emulator& emulator, const std::string& email);

} // namespace fakecloud
