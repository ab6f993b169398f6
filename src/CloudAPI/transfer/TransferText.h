#pragma once
// Display texts of the transfer engine. These size formats belong to the downloader
// and the uploader; the program's general size text differs from them.

#include <QString>

#include <memory>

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

} // namespace TransferText

namespace TransferHistoryWriter {

// Stores a transfer that reached a final state in the transfer-history database on
// the next turn of the main queue: top-level rows only (a file of a folder transfer
// is stored through its folder), never sync items. Main thread.
void recordFinished(const std::shared_ptr<DownloadAndUploadDelegate>& item);

} // namespace TransferHistoryWriter
