#pragma once
// What the file pages hand the cloud's manager for their file operations, by the
// kind of the page's cloud: request records, destination targets, batch keys and
// the cloud names of the log lines. Pure functions of the provider table's kind
// and the items; no service words.

#include "core/ProviderDescriptor.h"
#include "ui/pages/CLXPageTypes.h"

#include <QLineEdit>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace CLXFileOperations {

enum class FileOp { Share, Star, CancelStar, Download, Delete, Rename, Move, Copy };

// The kind of a drive type word; None for words the table does not hold.
ProviderKind kindOf(const QString& driveType);

// "start <verb> <cloud>" for the operation on a cloud of this kind; empty where the
// operation writes no line for that cloud.
QString logLine(ProviderKind kind, FileOp operation);

// ---- Request records, one per item
QVariantMap deleteRecord(ProviderKind kind, const CLXDriveModel& item);
QVariantMap renameRecord(ProviderKind kind, const CLXDriveModel& item, const QString& finalName);
// currentFolderID: the id of the folder the items are in.
QVariantMap moveRecord(ProviderKind kind, const CLXDriveModel& item, const QString& currentFolderID);
// Empty for a cloud that copies by transfers (copiesByTransfer).
QVariantMap copyRecord(ProviderKind kind, const CLXDriveModel& item);
// The cloud has no copy request: items are downloaded and uploaded again.
bool copiesByTransfer(ProviderKind kind);

// ---- A destination folder
// What the manager's move and copy take for the folder.
QString destinationTarget(ProviderKind kind, const CLXDriveModel& folder);
// The batch record's targetFileID and targetPath (the latter set by copies only).
QString promptTargetFileID(ProviderKind kind, const CLXDriveModel& folder);
QString promptTargetPath(ProviderKind kind, const CLXDriveModel& folder);
// base and name joined as a path ("/Docs" and "Sub" give "/Docs/Sub").
QString joinPath(const QString& base, const QString& name);

// ---- Batch keys
// Star ("_star") and unstar ("_cancelStar"): each id followed by the suffix.
QString starBatchKey(const QList<CLXDriveModelPtr>& items, bool cancel);
// Delete: one item handed in gives "<id>_delete"; a selection "<id>_..._delete".
QString deleteBatchKey(const QList<CLXDriveModelPtr>& items, bool oneItemSender);
// Move "<a>_<b>__move", copy and paste "<a><b>_copy"; an item of a path-addressed
// cloud counts by its path.
QString moveCopyBatchKey(const QList<CLXDriveModelPtr>& items, bool isMove);

// The id an item's batch reports carry: its path on a path-addressed cloud for move
// and copy, else its itemIDOrPath.
QString batchItemKey(const CLXDriveModel& item, bool moveOrCopy);

// ---- Names
// The name a rename sends: a file keeps its extension unless the typed name brings
// a known one of its own.
QString renameFinalName(const CLXDriveModel& item, const QString& typed);
// The first of base, "base 2", "base 3", ... that no folder of rows is named,
// the placeholder (wherever it stands) not counted.
QString freeFolderName(const QString& base, const QList<CLXDriveModelPtr>& rows, const CLXDriveModel* placeholder);
// A name typed in an inline edit, cleaned: blanks and tabs trimmed at both ends, the
// forbidden characters (those below and the control characters NUL, BEL, BS, TAB,
// LF, VT, FF, CR) dropped wherever they stand, then every trailing "." dropped.
QString cleanedName(const QString& typed);
// The characters a name may not hold.
const QRegularExpression& forbiddenNameCharacters();
// Puts text back into the field without those characters, the caret where it was
// among the others; false (and nothing changed) when text holds none.
bool dropForbiddenCharacters(QLineEdit* field, const QString& text);

} // namespace CLXFileOperations
