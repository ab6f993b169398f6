#include "hub/iCloudLinkStore.h"

#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"

#include <QVariantList>
#include <QVariantMap>

QString iCloudLinkStore::secretKey(const QString& email, const QString& appleID)
{
    return QStringLiteral("iCloudLinkStore\n") + email + QLatin1Char('\n') + appleID;
}

QStringList iCloudLinkStore::appleIDs(const QString& email)
{
    QStringList ids;
    if (email.isEmpty())
        return ids;
    const QVariant value = UserDefaults::standard().objectForKey(email);
    if (value.metaType().id() != QMetaType::QVariantList)
        return ids;
    for (const QVariant& entry : value.toList()) {
        if (entry.metaType().id() != QMetaType::QVariantMap)
            continue;
        const QVariantMap links = entry.toMap();
        for (auto it = links.begin(); it != links.end(); ++it)
            ids.append(it.key());
    }
    return ids;
}

std::optional<QByteArray> iCloudLinkStore::cookies(const QString& email, const QString& appleID)
{
    if (email.isEmpty() || appleID.isEmpty() || !appleIDs(email).contains(appleID))
        return std::nullopt;
    return SecretStore::secret(secretKey(email, appleID));
}

bool iCloudLinkStore::saveCookies(const QString& email, const QString& appleID, const QByteArray& cookies)
{
    if (email.isEmpty() || appleID.isEmpty())
        return false;
    if (!SecretStore::setSecret(secretKey(email, appleID), cookies))
        return false;
    if (appleIDs(email).contains(appleID))
        return true;
    QVariantList list = UserDefaults::standard().objectForKey(email).toList();
    list.append(QVariantMap{{appleID, secretKey(email, appleID)}});
    UserDefaults::standard().setObject(email, list);
    UserDefaults::standard().synchronize();
    return true;
}

void iCloudLinkStore::removeAppleID(const QString& email, const QString& appleID)
{
    if (email.isEmpty() || appleID.isEmpty())
        return;
    SecretStore::removeSecret(secretKey(email, appleID));
    const QVariant value = UserDefaults::standard().objectForKey(email);
    if (value.metaType().id() != QMetaType::QVariantList)
        return;
    QVariantList kept;
    for (const QVariant& entry : value.toList()) {
        QVariantMap links = entry.toMap();
        links.remove(appleID);
        if (!links.isEmpty())
            kept.append(links);
    }
    UserDefaults::standard().setObject(email, kept);
    UserDefaults::standard().synchronize();
}
