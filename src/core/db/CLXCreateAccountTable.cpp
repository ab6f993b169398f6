#include "core/db/CLXCreateAccountTable.h"

#include "core/StringExtension.h"
#include "core/TempHelper.h"
#include "core/db/SqliteDatabase.h"
#include "platform/SecretStore.h"

#include <QDir>

namespace {

const QString kCreateTable = QStringLiteral(
    "CREATE TABLE if not exists account (rowid INTEGER PRIMARY KEY AUTOINCREMENT,account_name TEXT,"
    "account_password TEXT,login_time INTEGER,is_reminder BOOLEAN)");
const QString kInsert = QStringLiteral(
    "insert into account (account_name,account_password,login_time,is_reminder) values (?,?,?,?)");
const QString kUpdate = QStringLiteral(
    "UPDATE account SET account_password = ?,login_time = ?,is_reminder = ? WHERE account_name = ?");
const QString kDeleteAccount = QStringLiteral("DELETE FROM account WHERE account_name = ?");
const QString kDeleteRow = QStringLiteral("DELETE FROM account WHERE rowid = ?");
const QString kSelect = QStringLiteral("select *from account ORDER BY login_time DESC");
const QString kClearPassword = QStringLiteral("UPDATE account SET account_password = '' WHERE rowid = ?");

// The enciphered password lives in the secret store; the table keeps only the
// name, the time and the flag, so the database file holds nothing to decipher.
QString secretKey(const QString& account)
{
    return QStringLiteral("remembered-account:") + account;
}

void keepPassword(const QString& account, const QString& stored, bool isReminder)
{
    if (isReminder)
        SecretStore::setSecret(secretKey(account), stored.toUtf8());
    else
        SecretStore::removeSecret(secretKey(account));
}

} // namespace

CLXCreateAccountTable::CLXCreateAccountTable(const QString& path)
    : m_path(path.isEmpty() ? QDir(TempHelper::getAppOrvaneConfigPath()).filePath(QStringLiteral("cloud")) : path)
{
}

CLXCreateAccountTable::~CLXCreateAccountTable() = default;

bool CLXCreateAccountTable::openDB()
{
    auto db = std::make_unique<SqliteDatabase>(m_path);
    if (!db->open())
        return false;
    m_db = std::move(db);
    return true;
}

void CLXCreateAccountTable::closeDB()
{
    m_db.reset();
}

bool CLXCreateAccountTable::createAccountTable()
{
    return m_db && m_db->executeUpdate(kCreateTable);
}

bool CLXCreateAccountTable::insertData(const QString& account, const QString& password, qint64 loginTime,
                                       bool isReminder)
{
    if (!m_db || !m_db->executeUpdate(kInsert, {account, QStringLiteral(""), loginTime, isReminder ? 1 : 0}))
        return false;
    keepPassword(account, password, isReminder);
    return true;
}

void CLXCreateAccountTable::createSqlite(const QString& account, const QString& password, qint64 loginTime,
                                         bool isReminder)
{
    if (!openDB())
        return;
    if (createAccountTable())
        insertData(account, password, loginTime, isReminder);
    closeDB();
}

void CLXCreateAccountTable::updateSqlite(const QString& account, const QString& password, qint64 loginTime,
                                         bool isReminder)
{
    if (!openDB())
        return;
    if (m_db->executeUpdate(kUpdate, {QStringLiteral(""), loginTime, isReminder ? 1 : 0, account}))
        keepPassword(account, password, isReminder);
    closeDB();
}

void CLXCreateAccountTable::deleteSqlite(const QString& account)
{
    if (!openDB())
        return;
    if (m_db->executeUpdate(kDeleteAccount, {account})) {
        SecretStore::removeSecret(secretKey(account));
        for (qsizetype i = 0; i < m_accountArray.size(); ++i) {
            if (m_accountArray.at(i).account == account) {
                m_accountArray.removeAt(i);
                break;
            }
        }
    }
    closeDB();
}

void CLXCreateAccountTable::selectAccountDatail()
{
    m_accountArray.clear();
    if (!openDB())
        return;
    QList<qint64> brokenRows;
    QList<qint64> clearedRows;
    {
        auto rs = m_db->executeQuery(kSelect);
        while (rs->next()) {
            CLXAccountEntity entity;
            if (!rs->columnIsNull(QStringLiteral("account_name")))
                entity.account = rs->stringForColumn(QStringLiteral("account_name"));
            entity.loginTime = rs->longLongIntForColumn(QStringLiteral("login_time"));
            entity.isReminder = rs->boolForColumn(QStringLiteral("is_reminder"));
            if (!entity.isReminder) {
                m_accountArray.append(entity);
                continue;
            }
            const qint64 rowid = rs->longLongIntForColumn(QStringLiteral("rowid"));
            if (entity.account.isEmpty()) {
                brokenRows.append(rowid);
                continue;
            }
            // A file written before passwords moved out of it: move the text across.
            const QString legacy = rs->columnIsNull(QStringLiteral("account_password"))
                                       ? QString()
                                       : rs->stringForColumn(QStringLiteral("account_password"));
            if (!legacy.isEmpty()) {
                SecretStore::setSecret(secretKey(entity.account), legacy.toUtf8());
                clearedRows.append(rowid);
            }
            const std::optional<QByteArray> secret = SecretStore::secret(secretKey(entity.account));
            if (!secret)
                continue; // its secret is gone: skip this row, keep the rest of the list
            const QString stored = QString::fromUtf8(*secret);
            if (stored.isEmpty()) {
                brokenRows.append(rowid);
                continue;
            }
            const std::optional<QString> plain = StringExtension::AES256DecryptWithKey(stored, entity.account);
            if (!plain || plain->isEmpty())
                continue;
            entity.password = *plain;
            m_accountArray.append(entity);
        }
    }
    // Broken rows go once the read is over, so the walk is never disturbed.
    for (qint64 rowid : brokenRows)
        m_db->executeUpdate(kDeleteRow, {rowid});
    for (qint64 rowid : clearedRows)
        m_db->executeUpdate(kClearPassword, {rowid});
    closeDB();
}
