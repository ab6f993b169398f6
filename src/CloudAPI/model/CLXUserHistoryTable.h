#pragma once
// The signed-in user's history as the history screens show it: turns an item the
// user opened or downloaded into a history entry that the hub sends to the account
// server, and turns the server's history records into rows (fileHisArray). One
// object per sign-in; main thread only.
//
// The hub gives the object what it knows (the signed-in e-mail, the type of a linked
// drive, and where new entries go), so that this layer does not reach up into it.

#include "CloudAPI/model/CLXDriveModel.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A history entry as the client builds it.
struct CLXFilesHistoryEntity {
    QString cloudID;     // the drive id
    QString pathID;      // the item's id or path
    QString itemName;
    bool isFolder = false;
    QString serverName;  // the drive type
    QString path;
    qint64 size = 0;
    QString albumID;
    QString createTime;  // "yyyy-MM-dd HH:mm:ss", UTC
    QString userID;      // the account e-mail
    bool isSync = false;
};

class CLXUserHistoryTable {
public:
    struct HubAccess {
        std::function<QString()> currentEmail;
        // The service word of the linked drive with this id; empty when none.
        std::function<QString(const QString& driveID)> driveTypeOf;
        // Sends new history entries of one drive to the account server.
        std::function<void(const std::vector<CLXFilesHistoryEntity>& entries, const QString& driveID)> addHistory;
    };

    // initWithPath: an empty path means {configuration folder}/{e-mail}/"cloudHistory"
    // (the per-user folder is made as the path is computed).
    explicit CLXUserHistoryTable(const QString& path = QString(), HubAccess hub = {});

    const QString& databasePath() const { return m_databasePath; }

    // Records the item as history on the server; an item without an id or path is not recorded.
    void saveOperationRecords(const std::shared_ptr<CLXDriveModel>& item);
    // Rebuilds fileHisArray from the server's records (null entries skipped); an absent
    // list leaves it empty.
    void analysisHistoryRecords(const std::optional<QVariantList>& records);
    // Fills the model from one record: every known key it has (a null gives no value,
    // except "size_byte", which gives 0), then the album, cloud image, type and icons.
    static void setSingleRecord(const QVariantMap& record, CLXDriveModel& model);
    // A server time as display text: "--" for an absent text or one shorter than 19
    // characters; otherwise its first 19 characters with each "T" made a blank.
    static QString dateForm2001DateSting(const QString& text);

    // The row's cloud image, kind and icons from its drive type, folder flag and name:
    // "other_menubox" for Box; a folder gets code 12, the localised folder word as its
    // extension and its full name shown; a file its name without the extension.
    static void finishRow(CLXDriveModel& model);
    // A row's cloud image by drive type: "other_menubox" for Box, else the cloud's icon.
    static QImage cloudImageForType(const QString& driveType);

    QList<std::shared_ptr<CLXDriveModel>>& fileHisArray() { return m_fileHisArray; }
    const QList<std::shared_ptr<CLXDriveModel>>& fileHisArray() const { return m_fileHisArray; }

private:
    QString m_databasePath;
    HubAccess m_hub;
    QList<std::shared_ptr<CLXDriveModel>> m_fileHisArray;
};

// Path extension and the name without it, as the history and content rows use them
// ("report.PDF" -> "PDF" and "report"; a name without a dot has no extension).
namespace HistoryNames {
QString pathExtension(const QString& name);
QString deletingPathExtension(const QString& name);
} // namespace HistoryNames
