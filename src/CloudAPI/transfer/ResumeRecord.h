#pragma once
// What a resumed download must know about the file its partial file was cut from:
// the first reply's validator (ETag, Last-Modified), the service's version of the file
// where its replies name one, and the file's total size. It is
// kept in a small file beside the partial (target + ".kwp-resume"), so that a resume
// asks the server with If-Range for the same file and refuses a tail of another one.

#include <QByteArray>
#include <QString>

#include <optional>

namespace ResumeRecordFiles {
// Suffix of the record beside a download's target.
inline const QString suffix = QStringLiteral(".kwp-resume");
} // namespace ResumeRecordFiles

struct ResumeRecord {
    QByteArray etag;          // as the server sent it, quotes included; empty when none
    QByteArray lastModified;  // the HTTP date as sent; empty when none
    qint64 totalSize = -1;    // bytes of the whole file; -1 when unknown
    QByteArray version;       // the service's own name of the file's version (a revision); empty when none

    bool isEmpty() const { return etag.isEmpty() && lastModified.isEmpty() && totalSize < 0 && version.isEmpty(); }

    // The value for If-Range: the ETag unless it is weak (a weak tag may not be used
    // there), else Last-Modified; empty when there is none.
    QByteArray ifRangeValidator() const;

    // True when a reply's validators say it is another version of the file: an ETag
    // (or, without ETags on both sides, a Last-Modified) that differs from the record.
    bool validatorsDiffer(const QByteArray& replyEtag, const QByteArray& replyLastModified) const;
    // True when the record names a version and the reply names another one, or none.
    bool versionDiffers(const QByteArray& replyVersion) const { return !version.isEmpty() && replyVersion != version; }

    // Nothing when the file is missing or unreadable; a record that cannot be read is
    // as good as none.
    static std::optional<ResumeRecord> load(const QString& path);
    // Replaces the file atomically; an empty record removes it. False when it could not
    // be written.
    bool save(const QString& path) const;
    static void remove(const QString& path);
};

// One range of a 206 reply: "bytes first-last/complete", complete -1 for "*".
struct ContentRange {
    qint64 first = 0;
    qint64 last = 0;
    qint64 complete = -1;
    qint64 length() const { return last - first + 1; }
};

// Strict reading of a Content-Range value: the unit "bytes" (any case), one space,
// decimal first and last positions, "/", and the complete length or "*"; nothing
// before or after. first <= last, and last < complete when it is known.
std::optional<ContentRange> parseContentRange(const QByteArray& value);
