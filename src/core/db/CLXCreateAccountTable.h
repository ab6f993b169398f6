#pragma once
// Accounts that signed in on this machine, for the sign-in view's account chooser.
// One database for all users, in the configuration folder. A remembered password is
// kept as Base64 AES-256 ciphertext under the account name, in the secret store:
// the table itself keeps the name, the sign-in time and the remember flag.

#include <QList>
#include <QString>

#include <memory>

class SqliteDatabase;

struct CLXAccountEntity {
    QString account;
    QString password;   // the deciphered password; empty when not remembered
    qint64 loginTime = 0;
    bool isReminder = false;
};

class CLXCreateAccountTable {
public:
    // Over {configuration folder}/"cloud" when path is empty.
    explicit CLXCreateAccountTable(const QString& path = QString());
    ~CLXCreateAccountTable();
    CLXCreateAccountTable(const CLXCreateAccountTable&) = delete;
    CLXCreateAccountTable& operator=(const CLXCreateAccountTable&) = delete;

    const QString& databasePath() const { return m_path; }

    // Creates the table when needed and inserts a row. `password` is the stored
    // (already enciphered) text, or empty.
    void createSqlite(const QString& account, const QString& password, qint64 loginTime, bool isReminder);
    // Updates every row of the account (the table must exist).
    void updateSqlite(const QString& account, const QString& password, qint64 loginTime, bool isReminder);
    // Deletes the account's rows and its first entry in accountArray.
    void deleteSqlite(const QString& account);
    // Refills accountArray, newest sign-in first.
    void selectAccountDatail();

    const QList<CLXAccountEntity>& accountArray() const { return m_accountArray; }

    // Single statements on the open database (used inside the operations above).
    bool insertData(const QString& account, const QString& password, qint64 loginTime, bool isReminder);
    bool createAccountTable();

private:
    bool openDB();
    void closeDB();

    QString m_path;
    std::unique_ptr<SqliteDatabase> m_db;
    QList<CLXAccountEntity> m_accountArray;
};
