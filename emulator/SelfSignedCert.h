#pragma once
// A throw-away certificate for the emulator's HTTPS mode, made in memory so that
// nothing about it is trusted by any client that has not been told about it.

#include <string>

namespace fakecloud {

struct PemPair {
    std::string certPem;
    std::string keyPem;
};

// RSA-2048, self-signed, valid for a day, names 127.0.0.1 and localhost.
// Empty texts when OpenSSL fails.
PemPair makeSelfSignedCertificate();

} // namespace fakecloud
