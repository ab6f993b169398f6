#pragma once
// The user-defaults store. Keys are the program's own names, kept exactly.
// Values keep their types (a stored boolean reads back as a boolean).

#include <QString>
#include <QVariant>

class UserDefaults {
public:
    static UserDefaults& standard();

    QVariant objectForKey(const QString& key) const;
    bool contains(const QString& key) const;
    void setObject(const QString& key, const QVariant& value);
    void removeObjectForKey(const QString& key);

    QString stringForKey(const QString& key) const;
    bool boolForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;

    void synchronize();
    // Where the store lives (for tests and diagnostics).
    QString fileName() const;

private:
    UserDefaults();
    struct Impl;
    Impl* d;
};
