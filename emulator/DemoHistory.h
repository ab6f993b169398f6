#pragma once
// The demonstration's account content besides the drives: the demo user's picture,
// served by the emulator and named in the profile, and a history of about a dozen
// items the user opened over the last days in Dropbox, Google Drive and Box
// (folders, documents and pictures of the demo trees), two of them also favourites.

#include "emulator/AccountServer.h"

#include <string>

namespace fakecloud {

class Emulator;

// The picture's path on the emulator.
inline constexpr const char* kDemoAvatarPath = "/demo/avatar.png";

// Call after the demo drives are linked and seeded; sets the profile again with its picture.
void seedDemoHistory(Emulator& emulator, const std::string& email, AccountServer::Profile profile);

} // namespace fakecloud
