#pragma once
// The per-user history of finished and failed transfers between this machine and a
// cloud, so that the transfer list can show completed transfers and offer failed
// ones for a retry after a restart. One SQLite file per signed-in user; every
// operation opens the database, runs its statements and closes it again.
//
// The transfer list's saves and deletes are queued to a writer of their own (one
// serial background queue): they land in the order queued, those queued together
// in one transaction, so that many transfers ending at once never hold the main
// thread on the disk. Every other operation first waits for the queued ones, so a
// read sees each write queued before it. Called on the main thread only.

#include "CloudAPI/model/CLXDriveModel.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class SqliteDatabase;

class CLXTransferHistoryTable {
public:
    static CLXTransferHistoryTable& singleton();

    // Where the signed-in account's e-mail comes from (the hub's current e-mail).
    // Until one is set the e-mail is empty.
    static void setCurrentEmailProvider(std::function<QString()> provider);

    // Recomputes the database path for the current account and refills the lists.
    void readSqliteData();
    // Stamps the completion time and stores the item, inserting or updating its row;
    // the first save gives the item its fileHistoryID.
    void saveItemToSqlite(CLXDriveModel& item);
    // The same for several items in one transaction: one write to the disk for all.
    void saveItemsToSqlite(const QList<std::shared_ptr<CLXDriveModel>>& items);
    // True when the delete statement ran.
    bool deleteSqlite(qint32 historyID);

    // Queued forms. The completion time is stamped and the row's values taken now;
    // the path is that of the last read. An item saved for the first time gets its
    // fileHistoryID on the main thread once its row is written.
    void queueSaveItems(const QList<std::shared_ptr<CLXDriveModel>>& items);
    // Deletes the item's row after every write queued before, also when the row's id
    // has not reached the item yet.
    void queueDelete(const std::shared_ptr<CLXDriveModel>& item);
    // Waits until every queued write has landed and hands new ids to their items.
    void flush();

    // The lists of the last read.
    QList<std::shared_ptr<CLXDriveModel>>& upLoadFailAryM() { return m_upLoadFailAryM; }
    QList<std::shared_ptr<CLXDriveModel>>& downLoadFailAryM() { return m_downLoadFailAryM; }
    QList<std::shared_ptr<CLXDriveModel>>& completeAryM() { return m_completeAryM; }

    // Single operations, each opening and closing the database; saveItemToSqlite covers them.
    bool insertData(CLXDriveModel& item);
    bool updateSqlite(CLXDriveModel& item);
    bool createSqliteTable();

    // Empty before the first read: the database is then private and in memory.
    const QString& databasePath() const { return m_path; }

private:
    CLXTransferHistoryTable();
    ~CLXTransferHistoryTable();
    CLXTransferHistoryTable(const CLXTransferHistoryTable&) = delete;
    CLXTransferHistoryTable& operator=(const CLXTransferHistoryTable&) = delete;

    struct Job;
    struct Writer;
    void enqueue(Job job, const std::shared_ptr<CLXDriveModel>& item);
    void applyWritten();

    bool openDB();
    void closeDB();
    bool runCreate();
    bool runInsert(CLXDriveModel& item);
    bool runUpdate(const CLXDriveModel& item);
    void runSave(CLXDriveModel& item);

    QString m_path;
    std::unique_ptr<SqliteDatabase> m_db;
    QList<std::shared_ptr<CLXDriveModel>> m_upLoadFailAryM;
    QList<std::shared_ptr<CLXDriveModel>> m_downLoadFailAryM;
    QList<std::shared_ptr<CLXDriveModel>> m_completeAryM;
    std::shared_ptr<Writer> m_writer;
    // Items with queued jobs, kept alive (and their identity unique) until those
    // jobs have run: by address, with the sequence number of their last job.
    QHash<const CLXDriveModel*, std::pair<std::shared_ptr<CLXDriveModel>, quint64>> m_inFlight;
    quint64 m_nextSequence = 1;
};
