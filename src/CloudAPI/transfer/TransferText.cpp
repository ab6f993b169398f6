/*
 * Formats transfer sizes, speeds and progress for display, rolls a folder's progress up from its
 * children, and hands finished top-level rows to the history table. applyFolderProgress and
 * endFolderWhenSettled both read the folder's childArray. The first updates the folder's figures
 * and texts; the second sets its final state once every child is done or failed. recordFinished
 * consults an optional test, installed through setKeptElsewhere, before it saves.
 */
#include "CloudAPI/transfer/TransferText.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "CloudAPI/model/CLXTransferHistoryTable.h"
#include "core/LocalizedText.h"
#include "platform/Dispatch.h"

#include <algorithm>
#include <memory>

namespace TransferText {

QString getFileSizeString(qint64 size, int reserved)
{
    const double b = double(size);
    // Below 1024 there are no decimals, and the text reads " 512" followed by the byte unit.
    // Negative sizes land here too.
    if (size < 1024)
        return QString::asprintf(" %.0f", b) + LocalizedText(QStringLiteral("Unit_B"));
    constexpr double kKiB = 1024.0;
    constexpr double kMiB = kKiB * 1024.0;
    constexpr double kGiB = kMiB * 1024.0;
    constexpr double kTiB = kGiB * 1024.0;
    // Each step moves up only past 1024 of the lower unit. Exactly 1 MiB (1,048,576 bytes) reads
    // as "1024.00 " with the KB unit, while 1536 bytes gives "1.50 " with the KB unit.
    if (b / kGiB > 1024)
        return Rounding(b / kTiB, reserved, LocalizedText(QStringLiteral("Unit_T")));
    if (b / kMiB > 1024)
        return Rounding(b / kGiB, reserved, LocalizedText(QStringLiteral("Unit_G")));
    if (b / kKiB > 1024)
        return Rounding(b / kMiB, reserved, LocalizedText(QStringLiteral("Unit_MB")));
    return Rounding(b / kKiB, reserved, LocalizedText(QStringLiteral("Unit_KB")));
}

QString Rounding(double value, int reserved, const QString& capacityUnit)
{
    // 1, 3 or 4 decimals as asked; any other count, 0 included, gives 2.
    switch (reserved) {
    case 1: return QString::asprintf("%.1f ", value) + capacityUnit;
    case 3: return QString::asprintf("%.3f ", value) + capacityUnit;
    case 4: return QString::asprintf("%.4f ", value) + capacityUnit;
    default: return QString::asprintf("%.2f ", value) + capacityUnit;
    }
}

QString speedText(quint64 bytesPerSecond)
{
    return getFileSizeString(qint64(bytesPerSecond), 2) + QStringLiteral("/s");
}

QString sizePairText(qint64 done, qint64 total)
{
    return getFileSizeString(done, 2) + u'/' + getFileSizeString(total, 2);
}

QString progressTip(int percent)
{
    QString format = LocalizedText(QStringLiteral("TransferControl_TransferingProgressTips"));
    // Every "%@" in the localized text takes the percent.
    return format.replace(QStringLiteral("%@"), QString::number(percent));
}

int wholePercent(qint64 done, qint64 total)
{
    if (total <= 0)
        return 0;
    // Truncates: 999 of 1000 gives 99, so 100 appears only when done reaches total.
    return int(double(done) * 100.0 / double(total));
}

void applyFolderProgress(DownloadAndUploadDelegate& folder, bool isDownload)
{
    const TransferState running = isDownload ? TransferState::Downloading : TransferState::Uploading;
    const TransferState done = isDownload ? TransferState::Downloaded : TransferState::Uploaded;
    quint64 speedSum = 0;
    qint64 sizeSum = 0;
    qsizetype doneCount = 0;
    const auto children = folder.childArray();
    for (const auto& child : children) {
        // Speed is summed only over children that are currently running; size is summed over all
        // of them, finished ones included.
        if (child->state() == running)
            speedSum += child->speed();
        if (child->state() == done)
            ++doneCount;
        sizeSum += child->currentSize();
    }
    // The folder's maximum speed only ever rises.
    if (qint64(speedSum) > folder.currentMaxSpeed())
        folder.setCurrentMaxSpeed(qint64(speedSum));
    const qint64 total = folder.fileSize();
    double progress = 0;
    if (total > 0)
        progress = std::min(100.0, double(sizeSum) / double(total) * 100.0);
    else if (!children.isEmpty())
        progress = double(doneCount) / double(children.size()) * 100.0;
    folder.setProgress(progress);
    folder.setCurrentSize(sizeSum);
    folder.setCurrentSizeStr(sizePairText(sizeSum, total));
    folder.setCurrentProgressStr(progressTip(int(progress)));
    folder.setSpeed(speedSum);
    folder.setSpeedStr(speedText(speedSum));
    // Remaining time keeps its old value while nothing runs. For example, 600 bytes left at a
    // speed of 200 gives 3.
    if (speedSum != 0) {
        const qint64 left = total - sizeSum;
        folder.setRemainingTime(left > 0 ? quint64(left) / speedSum : 0);
    }
}

bool endFolderWhenSettled(DownloadAndUploadDelegate& folder, bool isDownload)
{
    const TransferState done = isDownload ? TransferState::Downloaded : TransferState::Uploaded;
    const TransferState failed = isDownload ? TransferState::DownloadFailed : TransferState::UploadFailed;
    // A folder already in a final state is never changed again, and false is returned.
    if (isFinalTransferState(folder.state()))
        return false;
    const auto children = folder.childArray();
    qsizetype doneCount = 0;
    qsizetype failedCount = 0;
    for (const auto& child : children) {
        if (child->state() == done)
            ++doneCount;
        else if (child->state() == failed)
            ++failedCount;
    }
    // An empty folder, or one with any child still pending or running, is not settled.
    if (children.isEmpty() || doneCount + failedCount != children.size())
        return false;
    if (failedCount == 0) {
        folder.setState(done);
        return true;
    }
    // Files are missing: never reported as done. The reason goes first, so that whoever
    // follows the state reads it with the failure.
    folder.setFailureReason(missingFilesText(failedCount, children.size(), isDownload));
    folder.setState(failed);
    return true;
}

QString missingFilesText(qsizetype missing, qsizetype total, bool isDownload)
{
    QString key = isDownload ? QStringLiteral("TransferControl_FilesNotDownloadedTxt")
                             : QStringLiteral("TransferControl_FilesNotUploadedTxt");
    // The key with "1" appended is used whenever the total is not exactly one file.
    if (total != 1)
        key += u'1';
    QString text = LocalizedText(key);
    // The first "%d" takes the missing count and the next takes the total. A text with fewer
    // placeholders drops the values left over.
    for (const qsizetype value : {missing, total}) {
        const qsizetype at = text.indexOf(QLatin1String("%d"));
        if (at >= 0)
            text.replace(at, 2, QString::number(value));
    }
    return text;
}

} // namespace TransferText

namespace TransferHistoryWriter {

namespace {
std::function<bool(const CLXDriveModel&)>& keptElsewhere()
{
    // Empty until setKeptElsewhere installs a test. While it is empty, no row counts as kept
    // elsewhere.
    static std::function<bool(const CLXDriveModel&)> test;
    return test;
}
} // namespace

void setKeptElsewhere(std::function<bool(const CLXDriveModel& row)> test)
{
    keptElsewhere() = std::move(test);
}

void recordFinished(const std::shared_ptr<DownloadAndUploadDelegate>& item)
{
    auto row = std::dynamic_pointer_cast<CLXDriveModel>(item);
    // Only CLXDriveModel rows that are not sync rows, have no parent and are in a final state go
    // to history.
    if (!row || row->isSync() || row->parent() || !isFinalTransferState(row->state()))
        return;
    if (keptElsewhere() && keptElsewhere()(*row))
        return;
    // The lambda holds a copy of the shared pointer, so the row lives until it runs. The state is
    // checked again on the main thread because it may have changed since the call.
    Dispatch::dispatchMain([row] {
        if (isFinalTransferState(row->state()))
            CLXTransferHistoryTable::singleton().queueSaveItems({row});
    });
}

} // namespace TransferHistoryWriter
