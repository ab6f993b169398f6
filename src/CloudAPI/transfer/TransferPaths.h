#pragma once
// Local paths of transfers. Names that come from a cloud never leave the folder
// the user chose: every component is reduced to one safe name, a path handed in
// whole must lie under its folder, and the folder a file lands in is checked after
// symbolic links are resolved.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

#include <optional>

class DownloadAndUploadDelegate;

namespace TransferPaths {

// The bearer token only travels encrypted, except to an emulator on this machine:
// https, or http to a loopback host.
bool bearerTokenAllowedFor(const QUrl& url);
bool isLoopbackHost(const QString& host);

// Suffix of the partial file a download grows beside its target.
inline const QString partialSuffix = QStringLiteral(".kwp-downloading");

// Where a download goes, or the reason it may not go anywhere.
struct Target {
    QString path;    // absolute, cleaned
    QString folder;  // the folder the path must stay under
    QString error;   // set when refused
    bool ok() const { return error.isEmpty(); }
};

// The item's localPath when set (it must lie under downloadPath, and no component
// below that folder may be "." or ".."), else downloadPath joined with the safe
// components of parentPath (when isParentPath is on) and fileName.
Target downloadTarget(const DownloadAndUploadDelegate& item);

// Creates the target's folder, once the deepest folder of its way that exists is
// known, links resolved, to lie under the chosen folder (nothing is made through a
// link that leads out), and checks the made folder the same way. False (with the
// reason) when it is not under the chosen folder.
bool prepareTargetFolder(const Target& target, QString& error);

// True when `path` (cleaned) is `folder` itself or lies below it.
bool isUnder(const QString& path, const QString& folder);

// Size in bytes of the file at a path; 0 when there is none or it cannot be read.
qint64 fileSizeForPath(const QString& path);

// The path itself when nothing is there, else "%@(%d)" / "%@(%d).%@" from 1 up.
QString getFilePathAlias(const QString& path);
// The same numbering, over any notion of "taken".
QString numberedFreePath(const QString& path, const std::function<bool(const QString& candidate)>& taken);

// ---- Targets held by downloads
// A download owns its target, the partial file beside it and its resume record from
// the moment it is queued until it is done, cancelled or gone, so that two downloads
// never grow one partial file: a second download that resolves to the same target is
// given the next numbered name instead ("report(1).pdf"). Owners are the items
// themselves; an item holds one target at a time. Safe from any thread.
//
// Holds for `owner` the first of path, path(1), path(2), ... that no other owner
// holds (as target, partial or record name) and that `taken` does not refuse; what
// the owner held before is let go. The path comes back cleaned.
QString holdDownloadTarget(const QString& path, const void* owner,
                           const std::function<bool(const QString& candidate)>& taken = {});
// Whether another owner holds the path as one of its names.
bool isHeldByOther(const QString& path, const void* owner);
// The target the owner holds, or empty.
QString heldDownloadTarget(const void* owner);
void releaseDownloadTarget(const void* owner);
// Where a finished download goes: the first of path, path(1), ... that is neither on
// disk nor held by another owner.
QString finalPathAlias(const QString& path, const void* owner);

// The files below a local folder, as paths relative to it ("a/b.txt"), in a stable
// order. Symbolic links are neither followed nor listed; ".DS_Store" is skipped.
QStringList walkLocalFolder(const QString& folder);

} // namespace TransferPaths
