#pragma once
// Folders under the application folder, file types, cloud icons and names.
// Stateless: every answer is recomputed.

#include <QString>

class TempHelper {
public:
    // {Application Support}/{bundle identifier}/{bundle name}, created when missing.
    static QString getAppSupportPath();
};
