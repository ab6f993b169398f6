// Trust in the emulator's certificate: only a current self-signed certificate that
// names this machine alone and is no authority, so that nothing it signs is trusted.
#include "core/EmulatorTrust.h"
#include "core/Endpoints.h"
#include "emulator/SelfSignedCert.h"
#include "support/TestWait.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using fakecloud::CertificateSpec;
using fakecloud::PemPair;

// Each its own name: a store finds an issuer by name.
PemPair makeCertificate(const std::string& altNames, const std::string& basicConstraints,
                        const PemPair* issuer = nullptr)
{
    static int count = 0;
    return fakecloud::makeCertificate(
        CertificateSpec{"probe " + std::to_string(++count), altNames, basicConstraints, issuer});
}

QByteArray bytes(const std::string& text)
{
    return QByteArray::fromStdString(text);
}

constexpr const char* kLoopbackNames = "DNS:localhost,IP:127.0.0.1";

class EmulatorTrustTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Endpoints::setOverrideBase("http://127.0.0.1:9");
        usual = QSslConfiguration::defaultConfiguration();
    }
    void TearDown() override
    {
        QSslConfiguration::setDefaultConfiguration(usual);
        Endpoints::setOverrideBase({});
    }

    QString write(const QString& name, const QByteArray& pem)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pem);
        return path;
    }

    // Whether a client with the program's default TLS settings completes a handshake
    // with a server on this machine that shows `chain` (its first certificate the
    // leaf, whose key is `key`) for the host name `peerName`.
    bool handshakeVerifies(const QList<QSslCertificate>& chain, const QByteArray& key, const QString& peerName)
    {
        QSslServer server;
        QSslConfiguration serverConfig = QSslConfiguration::defaultConfiguration();
        serverConfig.setLocalCertificateChain(chain);
        serverConfig.setPrivateKey(QSslKey(key, QSsl::Rsa));
        serverConfig.setPeerVerifyMode(QSslSocket::VerifyNone);
        server.setSslConfiguration(serverConfig);
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));

        QSslSocket client;
        bool encrypted = false;
        bool refused = false;
        QObject::connect(&client, &QSslSocket::encrypted, [&] { encrypted = true; });
        QObject::connect(&client, &QSslSocket::sslErrors, [&](const QList<QSslError>&) { refused = true; });
        QObject::connect(&client, &QSslSocket::errorOccurred, [&](QAbstractSocket::SocketError) { refused = true; });
        client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.serverPort(), peerName);
        EXPECT_TRUE(waitUntil([&] { return encrypted || refused; }));
        return encrypted && !refused;
    }

    QTemporaryDir dir;
    QSslConfiguration usual;
};

} // namespace

TEST_F(EmulatorTrustTest, OnlyASelfSignedLoopbackCertificateThatIsNoAuthorityIsTrusted)
{
    struct Case {
        const char* name;
        const char* altNames;
        const char* basicConstraints;  // "": none
        EmulatorTrust::Result expected;
    };
    const Case cases[] = {
        {"authority", kLoopbackNames, "critical,CA:TRUE", EmulatorTrust::Result::UnusableCertificate},
        // Without basic constraints a self-signed certificate may act as an authority.
        {"unconstrained", kLoopbackNames, "", EmulatorTrust::Result::UnusableCertificate},
        {"other host", "DNS:localhost,DNS:www.googleapis.com", "critical,CA:FALSE",
         EmulatorTrust::Result::UnusableCertificate},
        {"emulator", kLoopbackNames, "critical,CA:FALSE", EmulatorTrust::Result::Trusted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PemPair pem = makeCertificate(c.altNames, c.basicConstraints);
        ASSERT_FALSE(pem.certPem.empty());
        EXPECT_EQ(EmulatorTrust::trustCertificateFile(write(c.name, bytes(pem.certPem))), c.expected);
    }
    // What the emulator serves is what the program trusts.
    EXPECT_EQ(EmulatorTrust::trustCertificateFile(write("served", bytes(fakecloud::makeSelfSignedCertificate().certPem))),
              EmulatorTrust::Result::Trusted);
}

TEST_F(EmulatorTrustTest, TheTrustedCertificateVouchesForThisMachineAndSignsForNoOtherHost)
{
    const PemPair authority = makeCertificate(kLoopbackNames, "critical,CA:TRUE");
    const PemPair emulator = makeCertificate(kLoopbackNames, "critical,CA:FALSE");
    ASSERT_FALSE(authority.certPem.empty());
    ASSERT_FALSE(emulator.certPem.empty());
    EmulatorTrust::trustCertificateFile(write("authority.pem", bytes(authority.certPem)));
    ASSERT_EQ(EmulatorTrust::trustCertificateFile(write("emulator.pem", bytes(emulator.certPem))),
              EmulatorTrust::Result::Trusted);

    const QSslCertificate emulatorCert(bytes(emulator.certPem));
    EXPECT_TRUE(handshakeVerifies({emulatorCert}, bytes(emulator.keyPem), QStringLiteral("localhost")));
    EXPECT_TRUE(handshakeVerifies({emulatorCert}, bytes(emulator.keyPem), QStringLiteral("127.0.0.1")));
    EXPECT_FALSE(handshakeVerifies({emulatorCert}, bytes(emulator.keyPem), QStringLiteral("www.googleapis.com")));

    // A certificate for another host, signed by either of them, does not verify.
    for (const PemPair* signer : {&authority, &emulator}) {
        SCOPED_TRACE(signer == &authority ? "signed by a loopback authority" : "signed by the emulator's certificate");
        const PemPair leaf = makeCertificate("DNS:www.googleapis.com", "critical,CA:FALSE", signer);
        ASSERT_FALSE(leaf.certPem.empty());
        EXPECT_FALSE(handshakeVerifies({QSslCertificate(bytes(leaf.certPem)), QSslCertificate(bytes(signer->certPem))},
                                       bytes(leaf.keyPem), QStringLiteral("www.googleapis.com")));
    }
}
