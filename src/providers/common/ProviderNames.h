#pragma once
// Name rules shared by the provider request classes.

#include <QString>

namespace ProviderNames {

// A file name made safe for a cloud path: blanks and tabs trimmed at both ends;
// every \ ? / * | < > : and double quote and the control characters NUL, BEL, BS,
// TAB, LF, VT, FF and CR removed; then one trailing "." dropped.
QString cleanFileName(const QString& name);

// The last path component ("b.txt" of "/A/b.txt"); the whole text when it has no "/".
QString lastPathComponent(const QString& path);
// The path without its last component ("/A" of "/A/b.txt", "/" of "/b.txt", "" of "b").
QString deletingLastPathComponent(const QString& path);
// `parent` and `name` joined by one "/" (a trailing "/" of the parent is not doubled).
QString appendingPathComponent(const QString& parent, const QString& name);
// The extension of the last component, without its dot; "" when there is none.
QString pathExtension(const QString& path);
// The last component without its extension.
QString deletingPathExtension(const QString& name);
// The name a listing shows for an item: a folder's whole name, a file's without its extension.
QString displayName(const QString& name, bool isFolder);

} // namespace ProviderNames
