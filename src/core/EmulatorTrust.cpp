#include "core/EmulatorTrust.h"

#include "core/Endpoints.h"

#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslCertificateExtension>
#include <QSslConfiguration>
#include <QUrl>

namespace {

// A certificate file is a few kilobytes; anything larger is not one.
constexpr qint64 kMaxFileSize = 64 * 1024;

bool isLocalHost(const QString& host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Its basic constraints say it is no authority, so it can vouch for nothing but itself
// (without them, a self-signed certificate may count as one).
bool isNoAuthority(const QSslCertificate& certificate)
{
    const auto extensions = certificate.extensions();
    for (const QSslCertificateExtension& extension : extensions) {
        if (extension.name() == QLatin1String("basicConstraints"))
            return extension.isSupported() && !extension.value().toMap().value(QStringLiteral("ca")).toBool();
    }
    return false;
}

// Self-signed, no authority, valid now, and every name it carries is this machine.
bool namesOnlyThisMachine(const QSslCertificate& certificate)
{
    if (certificate.isNull() || !certificate.isSelfSigned() || certificate.isBlacklisted() || !isNoAuthority(certificate))
        return false;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (now < certificate.effectiveDate() || now > certificate.expiryDate())
        return false;
    const auto names = certificate.subjectAlternativeNames();
    if (names.isEmpty())
        return false;
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        const bool dnsOrIp = it.key() == QSsl::DnsEntry || it.key() == QSsl::IpAddressEntry;
        if (!dnsOrIp || !isLocalHost(it.value()))
            return false;
    }
    return true;
}

} // namespace

bool EmulatorTrust::endpointsAreLocal()
{
    for (int i = 0; i <= int(Endpoints::Service::InstagramGraph); ++i) {
        const QUrl url(Endpoints::url(Endpoints::Service(i)));
        if (!url.isValid() || !isLocalHost(url.host()))
            return false;
    }
    return true;
}

EmulatorTrust::Result EmulatorTrust::trustCertificateFile(const QString& path)
{
    if (path.isEmpty())
        return Result::NotAsked;
    if (!endpointsAreLocal())
        return Result::EndpointsNotLocal;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize)
        return Result::UnusableCertificate;
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(file.read(kMaxFileSize), QSsl::Pem);
    if (certificates.size() != 1 || !namesOnlyThisMachine(certificates.first()))
        return Result::UnusableCertificate;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificate(certificates.first());
    QSslConfiguration::setDefaultConfiguration(config);
    return Result::Trusted;
}

EmulatorTrust::Result EmulatorTrust::trustFromEnvironment()
{
    return trustCertificateFile(qEnvironmentVariable(kEnvironmentVariable));
}
