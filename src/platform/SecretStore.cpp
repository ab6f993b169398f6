#include "platform/SecretStore.h"

#include "platform/AppPaths.h"
#include "platform/Bundle.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <mutex>

#ifdef NUBELINK_HAVE_LIBSECRET
// glib names a struct field "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")
#endif

namespace SecretStore {
namespace {

std::mutex gMutex;

QString secretsFile()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/" +
                           Bundle::bundleIdentifier();
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder + "/secrets.json";
}

QJsonObject readFile()
{
    QFile file(secretsFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool writeFile(const QJsonObject& obj)
{
    QSaveFile file(secretsFile());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Owner-only before any byte is written.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(QJsonDocument(obj).toJson(QJsonDocument::Compact));
    return file.commit();
}

#ifdef NUBELINK_HAVE_LIBSECRET
const SecretSchema* schema()
{
    static const SecretSchema s = {
        "com.nubelink.desktop.Secret", SECRET_SCHEMA_NONE,
        {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

bool serviceAnswers()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    GError* error = nullptr;
    gchar* value = secret_password_lookup_sync(schema(), nullptr, &error, "key", "__probe__", nullptr);
    if (value)
        secret_password_free(value);
    const bool ok = error == nullptr;
    if (error)
        g_error_free(error);
    return ok;
}
#endif

} // namespace

Backend backend()
{
    static const Backend chosen = [] {
        if (qgetenv("NUBELINK_SECRET_BACKEND") == "file")
            return Backend::File;
#ifdef NUBELINK_HAVE_LIBSECRET
        if (serviceAnswers())
            return Backend::SecretService;
#endif
        return Backend::File;
    }();
    return chosen;
}

bool setSecret(const QString& key, const QByteArray& value)
{
    if (key.isEmpty())
        return false;
#ifdef NUBELINK_HAVE_LIBSECRET
    if (backend() == Backend::SecretService) {
        GError* error = nullptr;
        const QByteArray k = key.toUtf8();
        const QByteArray v = value.toBase64();
        const QByteArray label = "Nubelink: " + k;
        const bool ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(), v.constData(),
                                                   nullptr, &error, "key", k.constData(), nullptr);
        if (error)
            g_error_free(error);
        return ok;
    }
#endif
    std::lock_guard lock(gMutex);
    QJsonObject obj = readFile();
    obj.insert(key, QString::fromLatin1(value.toBase64()));
    return writeFile(obj);
}

std::optional<QByteArray> secret(const QString& key)
{
    if (key.isEmpty())
        return std::nullopt;
#ifdef NUBELINK_HAVE_LIBSECRET
    if (backend() == Backend::SecretService) {
        GError* error = nullptr;
        const QByteArray k = key.toUtf8();
        gchar* value = secret_password_lookup_sync(schema(), nullptr, &error, "key", k.constData(), nullptr);
        if (error)
            g_error_free(error);
        if (!value)
            return std::nullopt;
        QByteArray out = QByteArray::fromBase64(QByteArray(value));
        secret_password_free(value);
        return out;
    }
#endif
    std::lock_guard lock(gMutex);
    const QJsonObject obj = readFile();
    if (!obj.contains(key))
        return std::nullopt;
    return QByteArray::fromBase64(obj.value(key).toString().toLatin1());
}

bool removeSecret(const QString& key)
{
#ifdef NUBELINK_HAVE_LIBSECRET
    if (backend() == Backend::SecretService) {
        GError* error = nullptr;
        const QByteArray k = key.toUtf8();
        secret_password_clear_sync(schema(), nullptr, &error, "key", k.constData(), nullptr);
        const bool ok = error == nullptr;
        if (error)
            g_error_free(error);
        return ok;
    }
#endif
    std::lock_guard lock(gMutex);
    QJsonObject obj = readFile();
    if (!obj.contains(key))
        return true;
    obj.remove(key);
    return writeFile(obj);
}

} // namespace SecretStore
