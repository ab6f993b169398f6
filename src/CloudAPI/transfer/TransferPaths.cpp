/*
 * Turns a transfer item's names into a download path under the chosen folder, makes the folders on
 * the way, and keeps a process-wide table of which download owns which target. downloadTarget only
 * computes strings. prepareTargetFolder then touches the disk and checks the result with links
 * resolved, so it works on a Target that downloadTarget produced. The holdings table maps each of
 * an owner's three names (target, partial, resume record) to that owner and back, all under one
 * mutex. numberedFreePath supplies the "(n)" naming used both when holding a target and when
 * choosing the final path.
 */
#include "CloudAPI/transfer/TransferPaths.h"

#include "CloudAPI/model/DownloadAndUploadDelegate.h"
#include "CloudAPI/transfer/ResumeRecord.h"
#include "core/CredentialSafety.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <unordered_map>

namespace TransferPaths {

namespace {

// Counts any entry as existing, a dangling link included.
bool exists(const QString& path)
{
    struct stat info {};
    // lstat: a dangling link still occupies the name.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

QStringList components(const QString& relative)
{
    return relative.split(u'/', Qt::SkipEmptyParts);
}

} // namespace

bool isLoopbackHost(const QString& host)
{
    return CredentialSafety::isLoopbackHost(host);
}

bool bearerTokenAllowedFor(const QUrl& url)
{
    return CredentialSafety::allowsCredentials(url);
}

// A plain string comparison after cleaning; no links are resolved. cleanPath drops a trailing
// slash except on "/", so the prefix is "/" for the root and "/a/" for "/a". That keeps "/ab" from
// counting as under "/a".
bool isUnder(const QString& path, const QString& folder)
{
    const QString p = QDir::cleanPath(path);
    const QString f = QDir::cleanPath(folder);
    if (f.isEmpty())
        return false;
    if (p == f)
        return true;
    const QString prefix = f.endsWith(u'/') ? f : f + u'/';
    return p.startsWith(prefix);
}

Target downloadTarget(const DownloadAndUploadDelegate& item)
{
    Target target;
    const QString downloadPath = item.downloadPath();
    const QString localPath = item.localPath();

    // With localPath set, the item names the whole path, and only the part below the folder is
    // rebuilt from safe components.
    if (!localPath.isEmpty()) {
        QString folder = downloadPath;
        QString relative;
        if (folder.isEmpty()) {
            // Only the file name is the cloud's; the folder is the caller's.
            const qsizetype slash = localPath.lastIndexOf(u'/');
            // For example, "/home/u/a.txt" gives folder "/home/u" and relative "a.txt", and
            // "/a.txt" gives folder "/". A path with no slash falls to folder "/" with the whole
            // path as its name.
            folder = slash > 0 ? localPath.left(slash) : QStringLiteral("/");
            relative = localPath.mid(slash + 1);
            if (components(folder).contains(QStringLiteral("..")) || !QDir::isAbsolutePath(folder)) {
                target.error = QStringLiteral("The download folder is not a plain absolute path.");
                return target;
            }
        } else {
            const QString cleanFolder = QDir::cleanPath(folder);
            // The raw folder is tried before the cleaned one, so a downloadPath written with a
            // trailing slash or "//" still matches localPath as given.
            if (localPath.startsWith(folder + u'/'))
                relative = localPath.mid(folder.size() + 1);
            else if (localPath.startsWith(cleanFolder + u'/'))
                relative = localPath.mid(cleanFolder.size() + 1);
            else {
                target.error = QStringLiteral("The target lies outside the download folder.");
                return target;
            }
        }
        QStringList safe;
        for (const QString& part : components(relative)) {
            // These parts are refused rather than passed to safeComponent, so a relative part
            // cannot climb out of the folder.
            if (part == QStringLiteral(".") || part == QStringLiteral("..")) {
                target.error = QStringLiteral("The target name leaves the download folder.");
                return target;
            }
            safe << AppPaths::safeComponent(part);
        }
        if (safe.isEmpty()) {
            target.error = QStringLiteral("The target has no file name.");
            return target;
        }
        target.folder = QDir::cleanPath(folder);
        target.path = QDir::cleanPath(target.folder + u'/' + safe.join(u'/'));
    } else {
        if (downloadPath.isEmpty() || !QDir::isAbsolutePath(downloadPath)) {
            target.error = QStringLiteral("No download folder was chosen.");
            return target;
        }
        target.folder = QDir::cleanPath(downloadPath);
        QStringList safe;
        // parentPath components are added only when isParentPath is on, and each is made safe the
        // same way as the file name.
        if (item.isParentPath() && !item.parentPath().isEmpty()) {
            for (const QString& part : components(item.parentPath()))
                safe << AppPaths::safeComponent(part);
        }
        safe << AppPaths::safeComponent(item.fileName());
        target.path = QDir::cleanPath(target.folder + u'/' + safe.join(u'/'));
    }
    // A last check on the finished string: the path must lie strictly below the folder and never
    // be the folder itself.
    if (!isUnder(target.path, target.folder) || target.path == target.folder) {
        target.error = QStringLiteral("The target lies outside the download folder.");
        target.path.clear();
    }
    return target;
}

bool prepareTargetFolder(const Target& target, QString& error)
{
    if (!target.ok()) {
        error = target.error;
        return false;
    }
    const QString outside = QStringLiteral("The target lies outside the download folder.");
    const QString parent = QFileInfo(target.path).path();
    // The chosen folder itself is the user's to make; below it nothing is made before
    // its deepest existing ancestor, links resolved, is known to lie under it: a link
    // in the folder that leads elsewhere would otherwise get folders made at its end.
    if (!QDir().mkpath(target.folder)) {
        error = QStringLiteral("The folder \"%1\" cannot be created.").arg(target.folder);
        return false;
    }
    const QString realFolder = QFileInfo(target.folder).canonicalFilePath();
    QString ancestor = parent;
    // Walks up from the parent to the first name that exists, stopping at the chosen folder. For
    // example, with folder /d and parent /d/a/b where only /d exists, the loop ends at /d.
    while (!exists(ancestor) && isUnder(ancestor, target.folder) && ancestor != target.folder)
        ancestor = QFileInfo(ancestor).path();
    const QString realAncestor = QFileInfo(ancestor).canonicalFilePath();
    // canonicalFilePath is empty for a name that does not resolve, such as a dangling link, so
    // that case is refused as well.
    if (realFolder.isEmpty() || realAncestor.isEmpty() || !isUnder(realAncestor, realFolder)) {
        error = outside;
        return false;
    }
    if (!QDir().mkpath(parent)) {
        error = QStringLiteral("The folder \"%1\" cannot be created.").arg(parent);
        return false;
    }
    // The folder just made is also checked with links resolved, not only the ancestor it was built
    // from.
    const QString realParent = QFileInfo(parent).canonicalFilePath();
    if (realParent.isEmpty() || !isUnder(realParent, realFolder)) {
        error = outside;
        return false;
    }
    // The file itself must not be a link that points elsewhere.
    const QFileInfo file(target.path);
    const QFileInfo partial(target.path + partialSuffix);
    // isSymLink answers for the link itself, so a dangling link at either name is caught too.
    if (file.isSymLink() || partial.isSymLink()) {
        error = QStringLiteral("The target is a symbolic link.");
        return false;
    }
    return true;
}

qint64 fileSizeForPath(const QString& path)
{
    // stat follows links, so a link to a regular file reports that file's size. Folders and other
    // kinds give 0.
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return S_ISREG(info.st_mode) ? qint64(info.st_size) : 0;
}

QString numberedFreePath(const QString& path, const std::function<bool(const QString& candidate)>& taken)
{
    // With no taken test, the path comes back unchanged.
    if (!taken || !taken(path))
        return path;
    const QFileInfo info(path);
    // A leading dot starts a name, not an extension (".profile").
    const QString extension = info.completeBaseName().isEmpty() ? QString() : info.suffix();
    const QString folder = info.path();
    const QString base = extension.isEmpty() ? path : folder + u'/' + info.completeBaseName();
    // Counts up without bound and stops at the first candidate that taken does not refuse.
    for (int n = 1;; ++n) {
        const QString candidate = extension.isEmpty()
                                      ? QStringLiteral("%1(%2)").arg(base).arg(n)
                                      : QStringLiteral("%1(%2).%3").arg(base).arg(n).arg(extension);
        if (!taken(candidate))
            return candidate;
    }
}

QString getFilePathAlias(const QString& path)
{
    return numberedFreePath(path, [](const QString& candidate) { return exists(candidate); });
}

// ---------------------------------------------------------------- held targets

namespace {

struct Holdings {
    std::mutex mutex;
    std::unordered_map<QString, const void*> byName;  // every name held, to its owner
    std::unordered_map<const void*, QString> byOwner;  // the target each owner holds
};

Holdings& holdings()
{
    // Allocated once and never freed, so the table is not destroyed at exit and calls made during
    // shutdown still find it.
    static Holdings* instance = new Holdings;
    return *instance;
}

// The names a download at `target` occupies.
std::array<QString, 3> namesOf(const QString& target)
{
    return {target, target + partialSuffix, target + ResumeRecordFiles::suffix};
}

// The caller holds h.mutex. Names held by the same owner never count as taken.
bool heldByOtherLocked(const Holdings& h, const QString& target, const void* owner)
{
    // Any of its names against any of theirs: a file called "x.kwp-downloading" meets
    // the partial file of "x".
    for (const QString& name : namesOf(target)) {
        const auto it = h.byName.find(name);
        if (it != h.byName.end() && it->second != owner)
            return true;
    }
    return false;
}

void releaseLocked(Holdings& h, const void* owner)
{
    // An owner that holds nothing leaves the table unchanged.
    const auto it = h.byOwner.find(owner);
    if (it == h.byOwner.end())
        return;
    for (const QString& name : namesOf(it->second)) {
        const auto held = h.byName.find(name);
        // Only entries still mapped to this owner are erased, so a name another owner holds is
        // left alone.
        if (held != h.byName.end() && held->second == owner)
            h.byName.erase(held);
    }
    h.byOwner.erase(it);
}

} // namespace

QString holdDownloadTarget(const QString& path, const void* owner,
                           const std::function<bool(const QString& candidate)>& taken)
{
    const QString clean = QDir::cleanPath(path);
    // An empty path or a null owner comes back cleaned, and nothing is held.
    if (clean.isEmpty() || !owner)
        return clean;
    Holdings& h = holdings();
    std::lock_guard lock(h.mutex);
    // The owner's own names do not count as taken, so holding the same path again gives it back
    // unchanged. If another owner holds "/d/x.pdf", this owner gets "/d/x(1).pdf". The choice is
    // made before the old hold is released, all under one lock.
    const QString chosen = numberedFreePath(clean, [&](const QString& candidate) {
        return heldByOtherLocked(h, candidate, owner) || (taken && taken(candidate));
    });
    releaseLocked(h, owner);
    for (const QString& name : namesOf(chosen))
        h.byName[name] = owner;
    h.byOwner[owner] = chosen;
    return chosen;
}

bool isHeldByOther(const QString& path, const void* owner)
{
    Holdings& h = holdings();
    std::lock_guard lock(h.mutex);
    return heldByOtherLocked(h, QDir::cleanPath(path), owner);
}

QString heldDownloadTarget(const void* owner)
{
    Holdings& h = holdings();
    std::lock_guard lock(h.mutex);
    const auto it = h.byOwner.find(owner);
    return it == h.byOwner.end() ? QString() : it->second;
}

void releaseDownloadTarget(const void* owner)
{
    Holdings& h = holdings();
    std::lock_guard lock(h.mutex);
    releaseLocked(h, owner);
}

QString finalPathAlias(const QString& path, const void* owner)
{
    return numberedFreePath(path, [owner](const QString& candidate) {
        // Each candidate takes the mutex separately through isHeldByOther, so no lock is held
        // across the whole search.
        return exists(candidate) || isHeldByOther(candidate, owner);
    });
}

QStringList walkLocalFolder(const QString& folder)
{
    QStringList out;
    const QDir root(folder);
    // A queue of folders relative to the root, starting with the root itself as an empty string.
    // Taking from the front makes the walk breadth first.
    QStringList pending{QString()};
    while (!pending.isEmpty()) {
        const QString relative = pending.takeFirst();
        const QDir dir(relative.isEmpty() ? folder : root.filePath(relative));
        const QFileInfoList entries =
            dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries) {
            // Links are checked before isDir, so a link to a folder is not descended into.
            if (entry.isSymLink() || entry.fileName() == QStringLiteral(".DS_Store"))
                continue;
            const QString child = relative.isEmpty() ? entry.fileName() : relative + u'/' + entry.fileName();
            if (entry.isDir())
                pending << child;
            else if (entry.isFile())
                out << child;
        }
    }
    return out;
}

} // namespace TransferPaths
