#pragma once
// Where the program keeps its files: the Application Support folder on macOS,
// the XDG data folder on Linux.

#include <QString>

namespace AppPaths {

// The user-domain Application Support directory (XDG data home on Linux).
QString applicationSupportDirectory();
// The user's Documents folder, or empty when the system names none.
QString documentsDirectory();
// The user's Downloads folder (falls back to the home folder).
QString downloadsDirectory();
// Creates the folder and its parents when nothing exists there; returns the path.
QString ensureFolder(const QString& path);
// Turns outside text (an e-mail address, a drive id, a cloud file name) into one
// safe path component: no separators, no NUL or control characters, never "." or "..".
QString safeComponent(const QString& name);

} // namespace AppPaths
