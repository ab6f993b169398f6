#pragma once
// Trust for the service emulator's own certificate. The emulator serves some content
// hosts (those a service names as https ones) over TLS with a self-signed
// certificate made fresh for each run; the demonstration hands the program that
// certificate's file. It is trusted only while every endpoint of the program is on
// this machine, only when it names nothing but this machine, and only when it is no
// authority (basic constraints CA:FALSE), so that it can sign no certificate for
// another host: never a way to trust another host.

#include <QString>

class EmulatorTrust {
public:
    // The PEM file of the emulator's certificate (public part only).
    static constexpr const char* kEnvironmentVariable = "NUBELINK_EMULATOR_CA";

    enum class Result {
        NotAsked,            // no file named
        Trusted,             // added to the CAs of Qt's default TLS configuration
        EndpointsNotLocal,   // some endpoint is not on this machine
        UnusableCertificate, // missing, unreadable, not one valid self-signed loopback non-CA certificate
    };

    // Every endpoint's host is "localhost" or a loopback address.
    static bool endpointsAreLocal();
    static Result trustCertificateFile(const QString& path);
    // The file named by the environment variable, when there is one.
    static Result trustFromEnvironment();
};
