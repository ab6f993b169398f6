#pragma once
// Where secrets (passwords, account and provider tokens, cookies) are kept at rest:
// the desktop secret service when one answers, else a file that only the user can
// read. Secrets never go to the general settings file and are never logged.

#include <QByteArray>
#include <QString>

#include <optional>

namespace SecretStore {

enum class Backend { SecretService, File };

Backend backend();
bool setSecret(const QString& key, const QByteArray& value);
std::optional<QByteArray> secret(const QString& key);
bool removeSecret(const QString& key);

} // namespace SecretStore
