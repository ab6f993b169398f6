#include "core/db/SqliteDatabase.h"
#include "support/MessageCapture.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

QString scratchPath(const QString& name)
{
    const QString dir = QDir::homePath() + "/sqlite";
    QDir().mkpath(dir);
    return dir + "/" + name;
}

} // namespace

TEST(SqliteDatabase, EmptyPathIsPrivateAndInMemory)
{
    const QStringList before = QDir(QDir::homePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    {
        SqliteDatabase db;
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(db.executeUpdate("CREATE TABLE t (v TEXT)"));
        ASSERT_TRUE(db.executeUpdate("INSERT INTO t (v) VALUES (?)", {"x"}));
        auto rs = db.executeQuery("SELECT count(*) AS n FROM t");
        ASSERT_TRUE(rs->next());
        EXPECT_EQ(rs->intForColumn("n"), 1);

        SqliteDatabase other;
        ASSERT_TRUE(other.open());
        EXPECT_FALSE(other.executeQuery("SELECT * FROM t")->next());
    }
    EXPECT_EQ(QDir(QDir::homePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

TEST(SqliteDatabase, ValuesAreBoundNeverSpliced)
{
    SqliteDatabase db(scratchPath("bind.db"));
    ASSERT_TRUE(db.open());
    ASSERT_TRUE(db.executeUpdate("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, n INTEGER, flag BOOLEAN, "
                                 "blob BLOB, real REAL)"));
    const QString hostile = "x'); DROP TABLE t; --";
    const QByteArray bytes("\x00\x01\xff", 3);
    ASSERT_TRUE(db.executeUpdate("INSERT INTO t (name, n, flag, blob, real) VALUES (?,?,?,?,?)",
                                 {hostile, qint64(1) << 40, true, bytes, 2.5}));
    EXPECT_EQ(db.lastInsertRowId(), 1);
    // Absent values: a null variant is NULL, a null text is the empty text.
    ASSERT_TRUE(db.executeUpdate("INSERT INTO t (name, n, flag, blob) VALUES (?,?,?,?)",
                                 {QString(), QVariant(), false, QByteArray()}));

    auto rs = db.executeQuery("SELECT * FROM t WHERE name = ? ORDER BY id", {hostile});
    ASSERT_TRUE(rs->next());
    EXPECT_EQ(rs->stringForColumn("NAME"), hostile); // names match in any case
    EXPECT_EQ(rs->longLongIntForColumn("n"), qint64(1) << 40);
    EXPECT_TRUE(rs->boolForColumn("flag"));
    EXPECT_EQ(rs->dataForColumn("blob"), bytes);
    EXPECT_FALSE(rs->columnIsNull("real"));
    EXPECT_TRUE(rs->columnIsNull("no_such_column"));
    EXPECT_FALSE(rs->next());

    rs = db.executeQuery("SELECT * FROM t WHERE id = ?", {2});
    ASSERT_TRUE(rs->next());
    EXPECT_FALSE(rs->columnIsNull("name"));
    EXPECT_TRUE(rs->stringForColumn("name").isEmpty());
    EXPECT_FALSE(rs->stringForColumn("name").isNull());
    EXPECT_TRUE(rs->columnIsNull("n"));
    EXPECT_EQ(rs->intForColumn("n"), 0);
    EXPECT_TRUE(rs->columnIsNull("blob"));
    EXPECT_TRUE(rs->dataForColumn("blob").isNull());
}

TEST(SqliteDatabase, FailuresAnswerFalseAndOpenFailureIsLogged)
{
    MessageCapture capture;
    SqliteDatabase missing(QDir::homePath() + "/no/such/folder/x.db");
    EXPECT_FALSE(missing.open());
    EXPECT_FALSE(missing.isOpen());
    EXPECT_TRUE(capture.lines().contains("error opening!: 14")); // SQLITE_CANTOPEN
    EXPECT_FALSE(missing.executeUpdate("CREATE TABLE t (v)"));
    EXPECT_FALSE(missing.executeQuery("SELECT 1")->next());

    SqliteDatabase db;
    ASSERT_TRUE(db.open());
    EXPECT_FALSE(db.executeUpdate("INSERT INTO nowhere VALUES (1)"));
    ASSERT_TRUE(db.executeUpdate("CREATE TABLE t (v)"));
    EXPECT_FALSE(db.executeUpdate("INSERT INTO t (v) VALUES (?)", {})); // too few values
    EXPECT_FALSE(db.executeUpdate("INSERT INTO t (v) VALUES (?)", {1, 2}));
    EXPECT_FALSE(db.executeQuery("SELECT * FROM nowhere")->next());
}

TEST(SqliteDatabase, ResultSetOutlivingCloseStaysUsable)
{
    const QString path = scratchPath("close.db");
    auto db = std::make_unique<SqliteDatabase>(path);
    ASSERT_TRUE(db->open());
    ASSERT_TRUE(db->executeUpdate("CREATE TABLE t (v TEXT)"));
    ASSERT_TRUE(db->executeUpdate("INSERT INTO t VALUES ('a')"));
    ASSERT_TRUE(db->executeUpdate("INSERT INTO t VALUES ('b')"));
    auto rs = db->executeQuery("SELECT v FROM t ORDER BY v");
    ASSERT_TRUE(rs->next());
    db.reset();
    EXPECT_EQ(rs->stringForColumn("v"), "a");
    ASSERT_TRUE(rs->next());
    EXPECT_EQ(rs->stringForColumn("v"), "b");
    EXPECT_FALSE(rs->next());
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST(SqliteDatabase, AFreshFileReadsItsMissingTablesAsEmptyWithoutErrorLines)
{
    MessageCapture capture;
    SqliteDatabase db(scratchPath("fresh.db"));
    ASSERT_TRUE(db.open());
    // What a first run does before anything was written: quiet and empty.
    EXPECT_FALSE(db.executeQuery("select *from account")->next());
    EXPECT_FALSE(db.executeQuery("select *from history ORDER BY transfer_time DESC")->next());
    EXPECT_TRUE(db.executeUpdate("DELETE FROM history WHERE history_id = ?", {3}));
    EXPECT_TRUE(db.executeUpdate("  update DriveImage set type = ? where id = ?", {1, 2}));
    EXPECT_TRUE(capture.lines().isEmpty()) << capture.lines().join('\n').toStdString();

    // Real errors keep their line: a row added to no table is lost, bad SQL is a fault.
    EXPECT_FALSE(db.executeUpdate("INSERT INTO account (account_name) VALUES (?)", {"a"}));
    EXPECT_FALSE(db.executeQuery("SELEC 1")->next());
    EXPECT_FALSE(db.executeUpdate("DELETE FROM"));
    const QStringList lines = capture.lines();
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], "DB Error: 1 \"no such table: account\"");
    EXPECT_TRUE(lines[1].startsWith("DB Error: 1 "));
    EXPECT_TRUE(lines[2].startsWith("DB Error: 1 "));
}
