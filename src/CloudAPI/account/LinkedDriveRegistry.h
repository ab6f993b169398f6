#pragma once
// Which drive class serves each service word of a linked-drive record. Each provider
// registers a factory for its word; the session makes a drive only for the six words
// the account server links ("onedrive", "dropbox", "box", "google", "googlephoto",
// "pcloud") and only when a factory is registered for it. Any thread.

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

class BaseDrive;

class LinkedDriveRegistry {
public:
    using Factory = std::function<std::shared_ptr<BaseDrive>()>;

    static LinkedDriveRegistry& shared();

    // The service words a linked-drive record may name.
    static const QStringList& serviceWords();
    static bool isLinkedService(const QString& serviceWord);

    // Replaces any factory of the word. Words outside serviceWords() are ignored.
    void registerFactory(const QString& serviceWord, Factory factory);
    void unregisterFactory(const QString& serviceWord);
    bool hasFactory(const QString& serviceWord) const;
    // A new drive of the word's class; null for an unknown word or one without a factory.
    std::shared_ptr<BaseDrive> makeDrive(const QString& serviceWord) const;

private:
    LinkedDriveRegistry() = default;

    mutable std::mutex m_mutex;
    std::map<QString, Factory> m_factories;
};
