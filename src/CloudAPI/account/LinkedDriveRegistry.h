#pragma once
// Which drive class serves each service word of a linked-drive record: the drive
// factory of the word's row in the provider table. The session makes a drive only for
// the words the account server links and only when the row has a factory; a factory
// may be replaced (tests do). Any thread.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class BaseDrive;

class LinkedDriveRegistry {
public:
    using Factory = std::function<std::shared_ptr<BaseDrive>()>;

    static LinkedDriveRegistry& shared();

    // The service words a linked-drive record may name.
    static QStringList serviceWords();
    static bool isLinkedService(const QString& serviceWord);

    // Replaces any factory of the word. Words outside serviceWords() are ignored.
    void registerFactory(const QString& serviceWord, Factory factory);
    void unregisterFactory(const QString& serviceWord);
    bool hasFactory(const QString& serviceWord) const;
    // A new drive of the word's class; null for an unknown word or one without a factory.
    std::shared_ptr<BaseDrive> makeDrive(const QString& serviceWord) const;

private:
    LinkedDriveRegistry() = default;
};
