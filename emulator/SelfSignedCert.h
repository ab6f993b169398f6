#pragma once
// A throw-away certificate for the emulator's HTTPS mode, made in memory so that
// nothing about it is trusted by any client that has not been told about it.

#include <string>

namespace fakecloud {

struct PemPair {
    std::string certPem;
    std::string keyPem;
};

// What a certificate says. The defaults are the emulator's own: self-signed, naming
// 127.0.0.1 and localhost, and no authority (CA:FALSE), so a client that trusts it
// trusts no certificate it signs.
struct CertificateSpec {
    std::string commonName = "127.0.0.1";
    std::string altNames = "IP:127.0.0.1,DNS:localhost";
    std::string basicConstraints = "critical,CA:FALSE";  // empty: no such extension
    const PemPair* issuer = nullptr;                      // none: self-signed
};

// RSA-2048, valid for a day. Empty texts when OpenSSL fails.
PemPair makeCertificate(const CertificateSpec& spec);
PemPair makeSelfSignedCertificate();

} // namespace fakecloud
