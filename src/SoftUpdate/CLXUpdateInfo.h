#pragma once
// The result of one update check: the published build and its release notes.

#include <QList>
#include <QString>
#include <QStringList>

// One language's release note.
struct CLXUpdateLogDetail {
    QString language;        // language code of the note, e.g. "en"
    QStringList updateLogs;  // the note's lines
    QString updateUrl;       // the download page for that language
};

struct CLXUpdateInfo {
    QString buildDate;     // the published build, "yyyyMMdd"
    QString minBuildDate;  // the lowest build that may still be used
    QString version;       // the published version text
    QList<CLXUpdateLogDetail> updateLogArray;  // empty when the list carries no notes
    bool isMustUpdate = false;  // the running build is below minBuildDate
    bool isauto = false;        // true for a background check
};
