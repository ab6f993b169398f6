#pragma once
// Moves files from a cloud to this machine for the drive that owns it. The reply
// body streams into a partial file beside the target (target + ".kwp-downloading"),
// an interrupted download continues from the partial file's size with `Range`,
// and the finished file is moved into place under a free name.
//
// Threads: every list, table, count and item change belongs to the main thread.
// Each download has its own HTTP session on the downloader thread
// ("downloaderQueue"), which receives the reply and appends each piece to the
// partial file as it arrives, in arrival order; the main thread is told of the
// bytes written and applies them to the item.
//
// Safety: the token goes only to https addresses (or plain http on loopback), and
// never across a redirect to another origin. A reply outside 200-299 never becomes
// a file: the item fails and the partial file is left as it was.
//
// Targets: an item holds its target and partial file from its start (or from its
// queueing, TransferPaths::holdDownloadTarget) until it is done or cancelled; a target
// another download holds is numbered on. A file the cloud does not hand out as it is
// (item isDownloadable false) fails at once without a request.
//
// Resume: the first reply's validator (ETag, else Last-Modified), the file's version
// where the item names a reply header for it (or the version the item knows itself),
// and the file's total size are kept
// beside the partial (target + ".kwp-resume"), and a resume sends them
// back with If-Range, so that a changed file comes back whole (200, written from
// zero). A 206 is appended only when its Content-Range is well formed, starts at the
// partial's size, names the body it carries, and gives the recorded total size (or
// the item's own size), validators and version; any other 206 starts over from zero, as does
// 416.
//
// Always owned by std::shared_ptr (std::make_shared): a running download keeps its
// downloader alive until it completes.

#include "CloudAPI/TransportError.h"
#include "CloudAPI/transfer/TransferPaths.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class DownLoadAndUploadItem;
class ProviderRetryPolicy;

// Called once per request started with it, on the main thread: the first value is
// always empty, the second the error or nothing.
using DownloadCompletionHandler =
    std::function<void(const QVariant& response, const std::optional<TransportError>& error)>;

class DownLoader : public std::enable_shared_from_this<DownLoader> {
public:
    using ItemPtr = std::shared_ptr<DownLoadAndUploadItem>;

    // Error domain of local file failures (write, move, open); the code is errno.
    static const QString POSIXErrorDomain;
    // Error domain of replies outside 200-299; the code is the HTTP status.
    static const QString HTTPStatusErrorDomain;
    // Error domain of targets refused because they would leave the chosen folder.
    static const QString TargetPathErrorDomain;
    // Error domain of files the cloud lists but hands out only as an export.
    static const QString NotDownloadableErrorDomain;

    // Asked on the main thread when a reply refuses (401) the token a download carried,
    // with the refusal's body (its first 16 KiB) that may say why: `done` (any thread,
    // exactly once) gets the token to send the same request again with, or an empty
    // text to let the download fail. Once per download.
    using TokenRenewal = std::function<void(const QString& refusedToken, const QByteArray& refusal,
                                            std::function<void(const QString& token)> done)>;

    explicit DownLoader(const QString& accessToken);
    ~DownLoader();
    DownLoader(const DownLoader&) = delete;
    DownLoader& operator=(const DownLoader&) = delete;

    QString accessToken() const;
    // Any thread: the token the downloads started after it carry (a drive whose token
    // was renewed hands the new one to the downloaders it replaced, whose transfers
    // still run).
    void setAccessToken(const QString& token);
    // Main thread; for the downloads started after it.
    void setTokenRenewal(TokenRenewal renewal) { m_tokenRenewal = std::move(renewal); }
    // Main thread; for the downloads started after it. A reply the policy calls transient
    // (429, 5xx and the like) is asked for again with the shared back-off, the pause the
    // service named honoured, continuing from the partial file.
    void setRetryPolicy(std::shared_ptr<const ProviderRetryPolicy> policy) { m_retryPolicy = std::move(policy); }

    // Handing over: queued on the main thread, state 1, started at once.
    void downloadItem(const ItemPtr& item, DownloadCompletionHandler completionHandler);
    void downloadItem(const ItemPtr& item);
    void downloadItems(const QList<ItemPtr>& items);

    // Posted to the main thread; they return at once.
    void pauseDownloadItem(const ItemPtr& item);
    void resumeDownloadItem(const ItemPtr& item);
    void cancelDownloadItem(const ItemPtr& item);
    void pauseAllDownloadItems();
    void resumeAllDownloadItems();
    void cancelAllDownloadItems();

    void setDownloadMaxCount(qint64 count) { m_downloadMaxCount = count; }
    void setSyncDownloadMaxCount(qint64 count) { m_syncDownloadMaxCount = count; }
    qint64 downloadMaxCount() const { return m_downloadMaxCount; }
    qint64 syncDownloadMaxCount() const { return m_syncDownloadMaxCount; }

    // Drops the item's request entry of its kind and lowers that count by one.
    void removeDownloadTaskForItem(const ItemPtr& item);
    // Starts, without a completion callback, every item of that list in state 1.
    void startNextTaskIfAllow(bool isSync);

    static qint64 fileSizeForPath(const QString& path) { return TransferPaths::fileSizeForPath(path); }
    static QString getFilePathAlias(const QString& path) { return TransferPaths::getFilePathAlias(path); }

    // The only way the downloader changes an item. On the main thread they apply at
    // once; from another thread they run on the main thread while the caller waits,
    // except the speed, which is applied 0.8 s later without waiting.
    static void notifyDownloadItemWithDownloadState(const std::shared_ptr<DownLoadAndUploadItem>& item,
                                                    quint64 downloadState);
    static void notifyDownloadItemWithDownloadProgress(const std::shared_ptr<DownLoadAndUploadItem>& item,
                                                       double downloadProgress);
    static void notifyDownloadItemWithDownloadCurrentSize(const std::shared_ptr<DownLoadAndUploadItem>& item,
                                                          qint64 downloadCurrentSize);
    static void notifyDownloadItemWithDownloadSpeed(const std::shared_ptr<DownLoadAndUploadItem>& item,
                                                    quint64 downloadSpeed);
    static void notifyDownloadItemWithDownloadRemainingTime(const std::shared_ptr<DownLoadAndUploadItem>& item,
                                                            quint64 downloadRemainingTime);
    static void notifyDownloadItemWithDownloadError(const std::shared_ptr<DownLoadAndUploadItem>& item,
                                                    const std::optional<TransportError>& downloadError);

    static QString getFileSizeString(qint64 size, int reserved);
    static QString Rounding(double value, int reserved, const QString& capacityUnit);

    // ---- Lists and counts (main thread)
    const QList<ItemPtr>& downloadArray() const { return m_downloadArray; }
    const QList<ItemPtr>& syncDownloadArray() const { return m_syncDownloadArray; }
    qint64 activedownloadCount() const { return m_activedownloadCount; }
    qint64 syncActivedownloadCount() const { return m_syncActivedownloadCount; }
    bool hasRunningRequestForItem(const ItemPtr& item) const;
    // The item is in one of this downloader's lists (running, paused or failed here).
    bool holdsItem(const ItemPtr& item) const;

    // Test hook: called on the downloader thread before each write to a partial file;
    // a non-zero errno makes that write fail with it (a full disk without a full disk).
    using WriteFault = std::function<int(const QString& partialPath)>;
    static void setWriteFaultForTesting(WriteFault fault);

    struct Task;

private:
    class Session;
    void handOver(const ItemPtr& item, DownloadCompletionHandler completionHandler);
    void startDownload(const ItemPtr& item, DownloadCompletionHandler completionHandler);
    void completeTask(const std::shared_ptr<Task>& task, std::optional<TransportError> error);
    void handleErrorForItem(const std::optional<TransportError>& error, const ItemPtr& item);
    bool moveIntoPlace(const std::shared_ptr<Task>& task);
    void checkParent(const std::shared_ptr<Task>& task);
    void replyStep(const std::shared_ptr<Task>& task, qint64 expectedLength, qint64 offset);
    void progressStep(const std::shared_ptr<Task>& task, qint64 bytes);
    static void cancelRequest(const std::shared_ptr<Task>& task);
    void pauseOnMain(const ItemPtr& item);
    void resumeOnMain(const ItemPtr& item);
    void cancelOnMain(const ItemPtr& item);
    // Removes a cancelled download's partial file and its resume record.
    static void discardPartial(const QString& partialPath, const QString& recordPath);
    std::shared_ptr<Task> taskForItem(const ItemPtr& item) const;
    void removeFromList(const ItemPtr& item);

    mutable std::mutex m_tokenMutex;
    QString m_accessToken;
    TokenRenewal m_tokenRenewal;
    std::shared_ptr<const ProviderRetryPolicy> m_retryPolicy;
    QList<ItemPtr> m_downloadArray;
    QHash<const DownLoadAndUploadItem*, std::shared_ptr<Task>> m_downloadtask;
    qint64 m_downloadMaxCount = 5;
    qint64 m_activedownloadCount = 0;
    QList<ItemPtr> m_syncDownloadArray;
    QHash<const DownLoadAndUploadItem*, std::shared_ptr<Task>> m_syncDownloadtask;
    qint64 m_syncDownloadMaxCount = 5;
    qint64 m_syncActivedownloadCount = 0;
};
