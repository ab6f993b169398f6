#pragma once
// Display texts of the transfer engine. These size formats belong to the downloader
// and the uploader; the program's general size text differs from them.

#include <QString>

#include <functional>
#include <memory>

class CLXDriveModel;
class DownloadAndUploadDelegate;

namespace TransferText {

// Below 1024 bytes: a blank, the count and the byte unit (" 500B"); otherwise the
// value in the largest unit it exceeds 1024 of, joined by Rounding.
QString getFileSizeString(qint64 size, int reserved);
// 1 decimal "%.1f %@", 3 "%.3f %@", 4 "%.4f %@", any other count "%.2f %@".
QString Rounding(double value, int reserved, const QString& capacityUnit);
// "%@/s" of the size text.
QString speedText(quint64 bytesPerSecond);
// "%@/%@" of the size texts of done and total.
QString sizePairText(qint64 done, qint64 total);
// The localised percentage tip filled with the whole percentage.
QString progressTip(int percent);
// Whole part of done × 100 ÷ total; 0 while the total is unknown.
int wholePercent(qint64 done, qint64 total);

// The one rule of a folder transfer's figures, for downloads and uploads alike: its
// bytes are the sum over its files, its progress those bytes over its size (by the
// count of files done while its size is unknown), its texts follow from them, its
// speed is the sum over the files running now. Main thread.
void applyFolderProgress(DownloadAndUploadDelegate& folder, bool isDownload);

// The one rule of a folder transfer's end, for downloads and uploads alike: once every
// file of it has ended, it is done when all of them arrived, else failed with a reason
// that counts the files missing ("2 of 5 files could not be downloaded"). The files that
// arrived stay. Answers whether the folder ended now. Main thread.
bool endFolderWhenSettled(DownloadAndUploadDelegate& folder, bool isDownload);
// "<missing> of <total> files could not be downloaded" (or uploaded), localised.
QString missingFilesText(qsizetype missing, qsizetype total, bool isDownload);

} // namespace TransferText

namespace TransferHistoryWriter {

// Queues a transfer that reached a final state to the transfer-history writer on
// the next turn of the main queue: top-level rows only (a file of a folder transfer
// is stored through its folder), never sync items. Main thread.
void recordFinished(const std::shared_ptr<DownloadAndUploadDelegate>& item);
// Rows whose history someone else writes (the transfer list writes the rows it
// shows): while the test answers true for a row, recordFinished leaves it alone.
// Main thread.
void setKeptElsewhere(std::function<bool(const CLXDriveModel& row)> test);

} // namespace TransferHistoryWriter
