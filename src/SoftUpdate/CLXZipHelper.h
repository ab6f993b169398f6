#pragma once
// Writes ZIP archives through minizip: one file, or every regular file below a folder.

#include <QString>

#include <minizip/zip.h>

class CLXZipHelper {
public:
    // Packs the file or folder at localPath into a new archive at zipPath (replacing any
    // file there). Nothing at localPath: nothing is done and true is returned.
    // False when the archive writer failed (created, opened, written or closed); the
    // unfinished archive is then removed so that no caller mistakes it for a good one.
    static bool zipByPath(const QString& zipPath, const QString& localPath);

    // Adds every regular file below folderPath (any depth) to the open archive, named
    // by its path relative to baseFolder with "/" separators. Paths containing
    // ".DS_Store", folders, links and devices are left out. False on a writer error.
    static bool recuZip(zipFile zip, const QString& folderPath, const QString& baseFolder);

private:
    static bool addEntry(zipFile zip, const QString& filePath, const QString& entryName);
};
