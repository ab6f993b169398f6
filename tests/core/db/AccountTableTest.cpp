#include "core/StringExtension.h"
#include "core/TempHelper.h"
#include "core/db/CLXCreateAccountTable.h"
#include "core/db/SqliteDatabase.h"
#include "platform/SecretStore.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <mutex>

namespace {

QString cipher(const QString& password, const QString& account)
{
    return StringExtension::AES256EncryptWithKey(password, account).value_or(QString());
}

// What the sign-in view does after a successful sign-in.
void signIn(CLXCreateAccountTable& table, const QString& account, const QString& password, bool remember,
            qint64 when)
{
    const bool keep = remember && !password.isEmpty();
    const QString stored = keep ? cipher(password, account) : QString("");
    bool known = false;
    for (const auto& entity : table.accountArray())
        known = known || entity.account == account;
    if (known)
        table.updateSqlite(account, stored, when, keep);
    else
        table.createSqlite(account, stored, when, keep);
    table.selectAccountDatail();
}

int rowCount(const QString& path)
{
    SqliteDatabase db(path);
    if (!db.open())
        return -1;
    auto rs = db.executeQuery("select count(*) as n from account");
    return rs->next() ? rs->intForColumn("n") : -1;
}

// Every test starts from no remembered-accounts file: they all use the default one.
class AccountTableTest : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(CLXCreateAccountTable().databasePath()); }
};

} // namespace

TEST_F(AccountTableTest, DefaultsToCloudInTheConfigurationFolder)
{
    CLXCreateAccountTable table;
    EXPECT_EQ(table.databasePath(), QDir(TempHelper::getAppOrvaneConfigPath()).filePath("cloud"));
    EXPECT_TRUE(table.accountArray().isEmpty());
}

TEST_F(AccountTableTest, SecondSignInUpdatesTheOneRow)
{
    CLXCreateAccountTable table;
    table.selectAccountDatail();
    signIn(table, "ann@example.com", "pw-1", true, 1000);
    signIn(table, "ann@example.com", "pw-2", true, 2000);

    ASSERT_EQ(table.accountArray().size(), 1);
    const CLXAccountEntity& entity = table.accountArray().first();
    EXPECT_EQ(entity.account, "ann@example.com");
    EXPECT_EQ(entity.password, "pw-2");
    EXPECT_EQ(entity.loginTime, 2000);
    EXPECT_TRUE(entity.isReminder);
    EXPECT_EQ(rowCount(table.databasePath()), 1);

    // The file holds neither the password nor its ciphertext: that is in the secret store.
    QFile file(table.databasePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains("pw-2"));
    EXPECT_FALSE(bytes.contains(cipher("pw-2", "ann@example.com").toUtf8()));
    EXPECT_TRUE(SecretStore::secret("remembered-account:ann@example.com").has_value());
}

TEST_F(AccountTableTest, ARowWhoseSecretIsMissingIsSkippedNotTheList)
{
    CLXCreateAccountTable table;
    signIn(table, "kept@example.com", "pw-a", true, 10);
    signIn(table, "lost@example.com", "pw-b", true, 20);
    ASSERT_TRUE(SecretStore::removeSecret("remembered-account:lost@example.com"));

    table.selectAccountDatail();
    ASSERT_EQ(table.accountArray().size(), 1);
    EXPECT_EQ(table.accountArray()[0].account, "kept@example.com");
    EXPECT_EQ(table.accountArray()[0].password, "pw-a");
    EXPECT_EQ(rowCount(table.databasePath()), 2) << "the row stays; only its listing is skipped";

    table.deleteSqlite("kept@example.com");
    EXPECT_FALSE(SecretStore::secret("remembered-account:kept@example.com").has_value());
}

TEST_F(AccountTableTest, OldRowsWithCiphertextMoveItToTheSecretStore)
{
    CLXCreateAccountTable table;
    table.createSqlite("seed@example.com", "", 1, false); // makes the table
    {
        SqliteDatabase db(table.databasePath());
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(db.executeUpdate("insert into account (account_name,account_password,login_time,is_reminder) "
                                     "values (?,?,?,?)",
                                     {"old@example.com", cipher("pw", "old@example.com"), 5, 1}));
    }
    table.selectAccountDatail();
    ASSERT_EQ(table.accountArray().size(), 2);
    EXPECT_EQ(table.accountArray()[0].password, "pw");
    SqliteDatabase db(table.databasePath());
    ASSERT_TRUE(db.open());
    auto rs = db.executeQuery("select account_password from account where account_name = ?", {"old@example.com"});
    ASSERT_TRUE(rs->next());
    EXPECT_EQ(rs->stringForColumn("account_password"), "");
}

TEST_F(AccountTableTest, NotRememberedKeepsNoPasswordAndNewestComesFirst)
{
    CLXCreateAccountTable table;
    signIn(table, "old@example.com", "secret", true, 100);
    signIn(table, "plain@example.com", "secret", false, 300);
    signIn(table, "mid@example.com", "secret", true, 200);

    ASSERT_EQ(table.accountArray().size(), 3);
    EXPECT_EQ(table.accountArray()[0].account, "plain@example.com");
    EXPECT_EQ(table.accountArray()[0].password, "");
    EXPECT_FALSE(table.accountArray()[0].isReminder);
    EXPECT_EQ(table.accountArray()[1].account, "mid@example.com");
    EXPECT_EQ(table.accountArray()[2].account, "old@example.com");
    EXPECT_EQ(table.accountArray()[2].password, "secret");

    SqliteDatabase db(table.databasePath());
    ASSERT_TRUE(db.open());
    auto rs = db.executeQuery("select * from account where account_name = ?", {"plain@example.com"});
    ASSERT_TRUE(rs->next());
    EXPECT_EQ(rs->stringForColumn("account_password"), "");
    EXPECT_EQ(rs->intForColumn("is_reminder"), 0);
}

TEST_F(AccountTableTest, BrokenRowsAreDroppedOrSkipped)
{
    CLXCreateAccountTable table;
    table.createSqlite("empty@example.com", "", 10, true);        // remembered, empty text: deleted
    table.createSqlite("", cipher("pw", ""), 20, true);           // remembered, no account: deleted
    table.createSqlite("wrongkey@example.com", cipher("pw", "other"), 30, true); // kept, not listed
    table.createSqlite("garbage@example.com", "not base64!", 40, true);         // kept, not listed
    table.createSqlite("good@example.com", cipher("pw", "good@example.com"), 50, true);
    {
        SqliteDatabase db(table.databasePath());
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(db.executeUpdate("insert into account (account_name,account_password,login_time,is_reminder) "
                                     "values (?,?,?,?)",
                                     {"nullpw@example.com", QVariant(), 60, 1})); // remembered, NULL: skipped
    }
    ASSERT_EQ(rowCount(table.databasePath()), 6);

    table.selectAccountDatail();
    ASSERT_EQ(table.accountArray().size(), 1);
    EXPECT_EQ(table.accountArray()[0].account, "good@example.com");
    EXPECT_EQ(table.accountArray()[0].password, "pw");
    EXPECT_EQ(rowCount(table.databasePath()), 4);
}

TEST_F(AccountTableTest, QuotesInNamesAreStoredUpdatedAndDeleted)
{
    CLXCreateAccountTable table;
    const QString tricky = "o'brien@example.com'; DROP TABLE account; --";
    signIn(table, tricky, "pw", true, 1);
    signIn(table, "other@example.com", "pw", true, 2);
    signIn(table, tricky, "pw2", true, 3);
    ASSERT_EQ(table.accountArray().size(), 2);
    EXPECT_EQ(table.accountArray()[0].account, tricky);
    EXPECT_EQ(table.accountArray()[0].password, "pw2");

    table.deleteSqlite(tricky);
    ASSERT_EQ(table.accountArray().size(), 1);
    EXPECT_EQ(table.accountArray()[0].account, "other@example.com");
    table.selectAccountDatail();
    ASSERT_EQ(table.accountArray().size(), 1);
    EXPECT_EQ(rowCount(table.databasePath()), 1);
}

TEST_F(AccountTableTest, FileWithoutTableReadsEmptyAndIsCreatedOnFirstSave)
{
    const QString path = QDir::homePath() + "/accounts-before-sign-in";
    {
        SqliteDatabase db(path);
        ASSERT_TRUE(db.open()); // an empty file, no table
    }
    CLXCreateAccountTable table(path);
    table.selectAccountDatail();
    EXPECT_TRUE(table.accountArray().isEmpty());
    // Updating never creates the table.
    table.updateSqlite("a@example.com", "", 1, false);
    table.selectAccountDatail();
    EXPECT_TRUE(table.accountArray().isEmpty());

    table.createSqlite("a@example.com", "", 1, false);
    table.selectAccountDatail();
    ASSERT_EQ(table.accountArray().size(), 1);
}

namespace {
std::mutex g_logLock;
QStringList g_log;
void collect(QtMsgType, const QMessageLogContext&, const QString& text)
{
    std::lock_guard guard(g_logLock);
    g_log.append(text);
}
} // namespace

TEST_F(AccountTableTest, FailuresNeverLogThePassword)
{
    const QString path = QDir::homePath() + "/accounts-no-table";
    const QString stored = cipher("hunter2", "a@example.com");
    auto previous = qInstallMessageHandler(collect);
    {
        CLXCreateAccountTable table(path);
        table.updateSqlite("a@example.com", stored, 1, true); // no table: the statement fails
        CLXCreateAccountTable unopenable(QDir::homePath() + "/missing/dir/cloud");
        unopenable.createSqlite("a@example.com", stored, 1, true);
        unopenable.selectAccountDatail();
        EXPECT_TRUE(unopenable.accountArray().isEmpty());
    }
    qInstallMessageHandler(previous);
    std::lock_guard guard(g_logLock);
    EXPECT_FALSE(g_log.isEmpty());
    for (const QString& line : g_log) {
        EXPECT_FALSE(line.contains("hunter2"));
        EXPECT_FALSE(line.contains(stored));
    }
}
