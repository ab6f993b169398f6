#pragma once
// The demonstration: a demo user with a password made fresh at every start, and a
// linked drive of every provider the emulator speaks, each holding a few folders,
// real pictures (so that thumbnails show) and documents.

#include <string>

namespace fakecloud {

class Emulator;

struct DemoUser {
    std::string email;
    std::string password;
};

inline constexpr const char* kDemoEmail = "demo@nubelink.test";

// 20 letters and digits from the system's random source.
std::string makeDemoPassword();

// Adds the demo user and its drives to a fresh emulator; returns the credentials.
DemoUser seedDemo(Emulator& emulator);

} // namespace fakecloud
