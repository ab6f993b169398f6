/*
 * Starts an upload request that a provider has stored in an item, and turns that request's
 * progress and outcome into the item's state, progress, sizes, speed and folder figures. start
 * fills a Call with the item, its parent at that moment, the callbacks, the recovery and
 * acceptance hooks and the waiter of the thread that waits for a chunk. The Call keeps the
 * UpLoader alive through owner until a final report resets it. Progress arrives on the HTTP
 * client's thread and is merged into Call::latest, with at most one post to the main thread
 * pending at a time. Completion goes to succeeded or failed on the main thread; failed may recover
 * a chunk, accept a 308 chunk or pass the call on to refused.
 */
#include "CloudAPI/transfer/UpLoader.h"

#include "CloudAPI/BaseDriveAPI.h"
#include "CloudAPI/model/DownLoadAndUploadItem.h"
#include "CloudAPI/transfer/TransferText.h"
#include "core/ProviderDescriptor.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace {

// Keys in the request's progress userInfo. They hold the time in seconds of the first report and
// the byte count sent at that moment; the speed is averaged from both.
const QString kStartTimeKey = QStringLiteral("ProgressUserInfoStartTimeKey");
const QString kOffsetKey = QStringLiteral("ProgressUserInfoOffsetKey");

// On the main thread the block runs inline. From any other thread it is dispatched synchronously,
// so the caller waits; this is why the notify functions can capture their arguments by reference.
void applyOnMain(const std::function<void()>& block)
{
    if (Dispatch::isMainThread())
        block();
    else
        Dispatch::dispatchMainSync(block);
}

} // namespace

// Wakes a thread that waits for its chunk. One per thread.
struct UpLoader::ChunkWaiter {
    // Each thread gets its own waiter, made on first use. It is handed out as a shared_ptr so a
    // Call can still hold and wake it for as long as the request lives.
    static std::shared_ptr<ChunkWaiter> current()
    {
        thread_local std::shared_ptr<ChunkWaiter> waker = std::make_shared<ChunkWaiter>();
        return waker;
    }

    // The counter is bumped under the mutex; notify_all is called only after the lock is released.
    void wake()
    {
        {
            std::lock_guard guard(m_mutex);
            ++m_generation;
        }
        m_cv.notify_all();
    }

    // The predicate is checked under m_mutex before each wait and after each wake. releaseWaiter
    // clears isBigFile under that same mutex, so a clear that happens between the check and the
    // wait is never lost. A negative timeout waits with no deadline. On timeout the predicate's
    // final value is returned, so a wake that lands on the deadline still counts.
    template <class Predicate>
    bool waitUntil(Predicate done, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::unique_lock lock(m_mutex);
        while (!done()) {
            if (timeout.count() < 0) {
                m_cv.wait(lock);
            } else if (m_cv.wait_until(lock, deadline) == std::cv_status::timeout) {
                return done();
            }
        }
        return true;
    }

    // Exposed so releaseWaiter can change the item's flag while holding the lock that waitUntil
    // checks under.
    std::mutex& mutex() { return m_mutex; }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    quint64 m_generation = 0;
};

namespace {

using ThreadWaker = UpLoader::ChunkWaiter;

// Milliseconds since the epoch as fractional seconds; for example, 1500 ms gives 1.5.
double seconds(const QDateTime& time)
{
    return double(time.toMSecsSinceEpoch()) / 1000.0;
}

} // namespace

// One started request of an item.
struct UpLoader::Call {
    ItemPtr item;
    std::shared_ptr<DownloadAndUploadDelegate> parent;  // as it was at the call
    std::shared_ptr<ThreadWaker> waker;                  // the waiting thread
    UploadCompletionBlock success;
    UploadCompletionBlock fail;
    ChunkRecovery recover;
    ChunkAcceptance held;
    // start's multipart argument: isConstructingData for uploadItem and uploadChunk, always true
    // for the plain form.
    bool multipart = false;
    bool formOnly = false;  // the plain multipart form (uploadmutilPartItem)
    // Keeps the UpLoader alive while the request is in flight. Every final path ends with
    // owner.reset(), which breaks this reference.
    std::shared_ptr<UpLoader> owner;

    // The latest progress report, applied on the main thread; reports that arrive
    // while one is on its way are merged into it.
    struct Report {
        // Percent, 0 to 100.
        double progress = 0;
        qint64 size = 0;
        // -1 means the report leaves the item's currentTotalUnitSize untouched; multipart reports
        // never set it.
        qint64 unitSize = -1;
        // Empty until at least two reports let a speed be measured.
        std::optional<quint64> speed;
    };
    // Guards latest and posted, which the HTTP thread and the main thread share.
    std::mutex lock;
    Report latest;
    // True while a main-thread post that will drain latest is queued.
    bool posted = false;
};

UpLoader::UpLoader(const QString& accessToken) : m_accessToken(accessToken) {}

UpLoader::~UpLoader() = default;

QString UpLoader::getFileSizeString(qint64 size, int reserved)
{
    return TransferText::getFileSizeString(size, reserved);
}

QString UpLoader::Rounding(double value, int reserved, const QString& capacityUnit)
{
    return TransferText::Rounding(value, reserved, capacityUnit);
}

// ---- Notifications

void UpLoader::notifyUploadItemWithUploadState(const std::shared_ptr<DownloadAndUploadDelegate>& item,
                                               quint64 uploadState)
{
    // A null item is ignored. The int is cast straight to TransferState.
    if (item)
        applyOnMain([&] { item->setState(TransferState(uploadState)); });
}

void UpLoader::notifyUploadItemWithUploadProgress(const std::shared_ptr<DownloadAndUploadDelegate>& item,
                                                  double uploadProgress)
{
    if (item)
        applyOnMain([&] { item->setProgress(uploadProgress); });
}

void UpLoader::notifyUploadItemWithUploadcurrentSize(const std::shared_ptr<DownloadAndUploadDelegate>& item,
                                                     qint64 uploadcurrentSize)
{
    if (!item)
        return;
    // The texts are built on the main thread, next to the value they describe.
    applyOnMain([&] {
        item->setCurrentSize(uploadcurrentSize);
        // A file of a folder shows nothing of its own: the folder's rule makes the texts.
        if (item->parent())
            return;
        const qint64 total = item->fileSize();
        item->setCurrentSizeStr(TransferText::sizePairText(uploadcurrentSize, total));
        // The percentage is capped at 100: 1,500 of 1,000 bytes gives 150, which shows as 100, and
        // 512 of 2,048 gives 25.
        item->setCurrentProgressStr(
            TransferText::progressTip(std::min(100, TransferText::wholePercent(uploadcurrentSize, total))));
    });
}

void UpLoader::notifyUploadItemWithUploadSpeed(const std::shared_ptr<DownloadAndUploadDelegate>& item,
                                               quint64 uploadSpeed)
{
    if (!item)
        return;
    applyOnMain([&] {
        item->setSpeed(uploadSpeed);
        item->setSpeedStr(TransferText::speedText(uploadSpeed));
    });
}

// ---- The list of running items

void UpLoader::addItemTask(const ItemPtr& item)
{
    // Does nothing unless the UpLoader is owned by a shared_ptr. The locked self keeps it alive
    // until the post runs.
    auto self = weak_from_this().lock();
    if (!self)
        return;
    Dispatch::dispatchMain([self, item] {
        // Duplicates are not added, so the count stays equal to the list's length.
        if (!self->m_uploadArray.contains(item)) {
            self->m_uploadArray.append(item);
            self->m_activeuploadCount += 1;
        }
    });
}

void UpLoader::removeItemTask(const ItemPtr& item)
{
    auto self = weak_from_this().lock();
    if (!self)
        return;
    Dispatch::dispatchMain([self, item] {
        // removeOne answers false for an item that is not listed, so the count drops only for an
        // entry that was really there.
        if (self->m_uploadArray.removeOne(item))
            self->m_activeuploadCount -= 1;
    });
}

bool UpLoader::waitForChunk(const ItemPtr& item, std::chrono::milliseconds timeout)
{
    // The main thread could never be woken, so it gets false at once; so does a null item.
    if (!item || Dispatch::isMainThread())
        return false;
    // Waits on this thread's own waiter. It is the same waiter start picks when uploadItem runs on
    // this thread, or the one currentChunkWaiter gave to uploadChunk.
    return ThreadWaker::current()->waitUntil([&] { return !item->isBigFile(); }, timeout);
}

// ---- Starting

void UpLoader::uploadItem(const ItemPtr& item, UploadCompletionBlock success, UploadCompletionBlock fail)
{
    // Sends a multipart form only when the item is constructing data; formOnly is off.
    if (item)
        start(item, item->isConstructingData(), false, std::move(success), std::move(fail));
}

void UpLoader::uploadItem(const ItemPtr& item, UploadCompletionBlock success, UploadCompletionBlock fail,
                          ChunkRecovery recover)
{
    if (item)
        start(item, item->isConstructingData(), false, std::move(success), std::move(fail), std::move(recover));
}

// Call this on the thread that will wait, then pass the result to uploadChunk on the main thread.
std::shared_ptr<UpLoader::ChunkWaiter> UpLoader::currentChunkWaiter()
{
    return ThreadWaker::current();
}

void UpLoader::uploadChunk(const ItemPtr& item, const std::shared_ptr<ChunkWaiter>& waiter,
                           UploadCompletionBlock success, UploadCompletionBlock fail, ChunkRecovery recover,
                           ChunkAcceptance held)
{
    if (item)
        start(item, item->isConstructingData(), false, std::move(success), std::move(fail), std::move(recover),
              waiter, std::move(held));
}

void UpLoader::uploadmutilPartItem(const ItemPtr& item, UploadCompletionBlock success, UploadCompletionBlock fail)
{
    // Both flags are on. start then sends nothing at all unless isConstructingData is set.
    if (item)
        start(item, true, true, std::move(success), std::move(fail));
}

void UpLoader::start(const ItemPtr& item, bool multipart, bool formOnly, UploadCompletionBlock success,
                     UploadCompletionBlock fail, ChunkRecovery recover, std::shared_ptr<ChunkWaiter> waiter,
                     ChunkAcceptance held)
{
    // Without shared_ptr ownership a warning is logged and the item is left untouched.
    auto self = weak_from_this().lock();
    if (!self) {
        qWarning("UpLoader must be owned by std::shared_ptr");
        return;
    }
    auto call = std::make_shared<Call>();
    call->item = item;
    call->parent = item->parent();
    call->success = std::move(success);
    call->fail = std::move(fail);
    call->recover = std::move(recover);
    call->held = std::move(held);
    call->multipart = multipart;
    call->formOnly = formOnly;
    call->owner = self;

    // The item is listed and set to Uploading before anything is sent, including on the two
    // early-return paths below.
    addItemTask(item);
    notifyUploadItemWithUploadState(item, quint64(TransferState::Uploading));
    // A call made on the main thread without a waiter gets the main thread's waiter, which
    // waitForChunk never waits on.
    call->waker = waiter ? std::move(waiter) : ThreadWaker::current();

    const std::shared_ptr<BaseRequest> request = item->requestAPI();
    // Returns with no callback, no history and the item still listed.
    if (formOnly && !item->isConstructingData())
        return;  // nothing is started; the item stays in state 10
    // failed then sees a null request, so accepted is false, but recover may still be asked.
    if (!request) {
        // Nothing to send: reported as a failed request on the main thread.
        Dispatch::dispatchMain([call] { call->owner->failed(call, nullptr); });
        return;
    }

    // Progress arrives on the HTTP client's thread.
    RequestProgressBlock progress = [call](RequestProgress& report) {
        const ItemPtr& it = call->item;
        const qint64 sent = report.completedUnitCount;
        // toSend is never below sent; for example, a total of -1 with 300 sent gives 300.
        const qint64 toSend = std::max(report.totalUnitCount, sent);
        Call::Report r;
        // A multipart report sets only the fraction and bytes sent, and leaves unitSize at -1.
        if (call->multipart) {
            r.progress = report.fractionCompleted() * 100.0;
            r.size = sent;
        } else if (it->isPartUpload()) {
            // base holds the bytes of earlier chunks already confirmed. With 8 MiB confirmed, 2
            // MiB sent and a 20 MiB file: progress is 50, size is 10 MiB, and unitSize is 8 MiB
            // plus the chunk's total. A file size of 0 counts as 100 percent.
            const qint64 base = it->currentTotalSize();
            const qint64 total = it->fileSize();
            const double fraction = total > 0 ? double(base + sent) / double(total) : 1.0;
            r.progress = std::min(1.0, fraction) * 100.0;
            r.size = base + sent;
            r.unitSize = base + toSend;
        } else {
            r.progress = std::min(1.0, report.fractionCompleted()) * 100.0;
            r.size = sent;
            r.unitSize = toSend;
        }
        // Speed: the average since the first report of this request.
        const double now = seconds(Clock::now());
        // The first report only records the start time and offset. After that, the speed is bytes
        // since the first report over the time elapsed: 3,000,000 bytes after 1.5 s gives
        // 2,000,000 B/s. If no time has passed, the speed stays empty.
        if (!report.userInfo.contains(kStartTimeKey)) {
            report.userInfo.insert(kStartTimeKey, now);
            report.userInfo.insert(kOffsetKey, sent);
        } else {
            const double elapsed = now - report.userInfo.value(kStartTimeKey).toDouble();
            if (elapsed > 0)
                r.speed = quint64(double(sent - report.userInfo.value(kOffsetKey).toLongLong()) / elapsed);
        }
        bool post = false;
        {
            // A report without a speed keeps the pending speed. Every other field is replaced by
            // the newer report.
            std::lock_guard guard(call->lock);
            if (!r.speed)
                r.speed = call->latest.speed;
            call->latest = r;
            // Only the first report since the last drain posts. Later ones only overwrite latest
            // until the post runs.
            post = !call->posted;
            call->posted = true;
        }
        if (!post)
            return;
        // Takes the newest report and clears the pending speed, so a shown speed is not carried
        // into the next report. It also clears posted so the next report posts again.
        Dispatch::dispatchMain([call] {
            Call::Report latest;
            {
                std::lock_guard guard(call->lock);
                latest = call->latest;
                call->latest.speed.reset();
                call->posted = false;
            }
            const ItemPtr& item = call->item;
            notifyUploadItemWithUploadProgress(item, latest.progress);
            notifyUploadItemWithUploadcurrentSize(item, latest.size);
            // unitSize is negative for multipart reports, so their chunk end is left as it is.
            if (latest.unitSize >= 0)
                item->setCurrentTotalUnitSize(latest.unitSize);
            // A report without a speed also skips the max speed, the speed text and the folder's
            // figures.
            if (!latest.speed)
                return;
            if (item->currentMaxSpeed() < qint64(*latest.speed))
                item->setCurrentMaxSpeed(qint64(*latest.speed));
            notifyUploadItemWithUploadSpeed(item, *latest.speed);
            // Uses the parent captured at start, not the item's current one.
            if (const auto& parent = call->parent)
                TransferText::applyFolderProgress(*parent, false);
        });
    };

    // These capture call, so the Call lives as long as the request holds its completion blocks.
    UploadCompletionBlock onSuccess = [call](const std::shared_ptr<BaseRequest>& request) {
        call->owner->succeeded(call, request);
    };
    UploadCompletionBlock onFailure = [call](const std::shared_ptr<BaseRequest>& request) {
        call->owner->failed(call, request);
    };

    if (multipart) {
        const QString path = item->localPath();
        ConstructingBodyBlock body;
        // Only a BaseDriveAPI request can name the file part; any other request gets a plain
        // "files" part.
        const auto* api = dynamic_cast<const BaseDriveAPI*>(request.get());
        const QString partName = api ? api->multipartFileName() : QString();
        // The "files" part carries the given file name and an octet-stream type.
        if (formOnly && !partName.isEmpty()) {
            body = [path, partName](MultipartFormData& form) {
                form.appendPartWithFileURL(path, QStringLiteral("files"), partName,
                                           QStringLiteral("application/octet-stream"));
            };
        } else if (formOnly) {
            body = [path](MultipartFormData& form) { form.appendPartWithFileURL(path, QStringLiteral("files")); };
        } else if (const ProviderDescriptor* row = ProviderRegistry::find(item->constructingDataDriveName());
                   row && row->uploadForm == UploadForm::FileAttributes) {
            QJsonObject attributes{{QStringLiteral("name"), item->fileName()},
                                   {QStringLiteral("parent"), QJsonObject{{QStringLiteral("id"), item->uploadParent()}}}};
            const QByteArray json = QJsonDocument(attributes).toJson(QJsonDocument::Indented);
            // Box reads the attributes before the file and refuses the other order.
            body = [path, json](MultipartFormData& form) {
                form.appendPartWithFormData(json, QStringLiteral("attributes"));
                form.appendPartWithFileURL(path, QStringLiteral("file"));
            };
        } else {
            // Any other constructing-data upload adds no parts here.
            body = [](MultipartFormData&) {};
        }
        request->startWithCompletionBlockWithSuccess(std::move(onSuccess), std::move(body), std::move(progress),
                                                     std::move(onFailure));
    } else {
        // Requests that are not multipart are started as a plain upload with progress.
        request->startWithCompletionBlockWithSuccessUploadProgressFailure(std::move(onSuccess), std::move(progress),
                                                                          std::move(onFailure));
    }
}

// ---- Reports (main thread)

void UpLoader::releaseWaiter(const std::shared_ptr<Call>& call)
{
    // Does nothing unless isBigFile is set, so a whole-file item or a second call wakes nobody.
    if (!call->item->isBigFile())
        return;
    {
        // Cleared under the waiter's lock, so a waiter never misses it.
        std::lock_guard guard(call->waker->mutex());
        call->item->setIsBigFile(false);
    }
    // The wake comes after the lock is released.
    call->waker->wake();
}

void UpLoader::acceptChunk(const std::shared_ptr<Call>& call, bool touchParentTotal)
{
    const ItemPtr& item = call->item;
    const bool chunk = item->isBigFile();
    // The confirmed size becomes the chunk's end: the reported end, or the held amount that
    // takeHeldAmount wrote. The next chunk's progress counts on from there.
    if (chunk) {
        item->setCurrentSize(item->currentTotalUnitSize());
        item->setCurrentTotalSize(item->currentSize());
    }
    // Only when the confirmed size equals the file size does the item become Uploaded. For a 20
    // MiB file, a chunk ending at 16 MiB leaves it Uploading.
    if (item->currentTotalSize() == item->fileSize()) {
        if (item->progress() < 100.0)
            notifyUploadItemWithUploadProgress(item, 100.0);
        notifyUploadItemWithUploadState(item, quint64(TransferState::Uploaded));
    }
    // Woken after the final state is in place: the waiting thread reads it at once.
    if (chunk)
        releaseWaiter(call);
    if (const auto& parent = call->parent) {
        // succeeded passes true and the 308 path passes false.
        if (touchParentTotal)
            parent->setCurrentTotalSize(parent->currentSize());
        checkParent(parent);
    }
}

void UpLoader::succeeded(const std::shared_ptr<Call>& call, const std::shared_ptr<BaseRequest>& request)
{
    const ItemPtr& item = call->item;
    // A plain form changes no state here. It is only unlisted, then handed to the callback.
    if (call->formOnly) {
        removeItemTask(item);
        if (call->success)
            call->success(request);
    } else if (call->multipart) {
        // A multipart upload is complete on success: 100 percent, Uploaded, the waiter woken, the
        // folder checked, then the callback.
        if (item->progress() < 100.0)
            notifyUploadItemWithUploadProgress(item, 100.0);
        notifyUploadItemWithUploadState(item, quint64(TransferState::Uploaded));
        releaseWaiter(call);
        checkParent(call->parent);
        if (call->success)
            call->success(request);
        removeItemTask(item);
    } else if (!takeHeldAmount(call, request)) {
        refused(call, request);
        return;
    } else {
        acceptChunk(call, true);
        if (call->success)
            call->success(request);
        removeItemTask(item);
    }
    // recordFinished chooses which rows it stores. Resetting owner ends this call's hold on the
    // UpLoader.
    TransferHistoryWriter::recordFinished(item);
    call->owner.reset();
}

bool UpLoader::takeHeldAmount(const std::shared_ptr<Call>& call, const std::shared_ptr<BaseRequest>& request)
{
    const ItemPtr& item = call->item;
    // With no hook, a multipart call or an item that is not a chunk, there is nothing to read, so
    // the answer is true.
    if (!call->held || call->multipart || !item->isBigFile())
        return true;
    const std::optional<qint64> held = call->held(request);
    // The amount must lie within 0 and the file size. For a 10 MiB file, a reply of 12 MiB is
    // rejected, which fails the item.
    if (!held || *held < 0 || *held > item->fileSize())
        return false;
    // The amount the service holds replaces the chunk's end; acceptChunk takes it from there.
    item->setCurrentTotalUnitSize(*held);
    return true;
}

void UpLoader::failed(const std::shared_ptr<Call>& call, const std::shared_ptr<BaseRequest>& request)
{
    const ItemPtr& item = call->item;
    // Keeps the UpLoader alive for the rest of this method after owner is reset.
    auto keepAlive = call->owner;
    // A 308 reply counts as an accepted chunk, but only for requests that are not multipart.
    const bool accepted = !call->multipart && request && request->responseStatusCode() == 308;
    const bool chunk = !call->multipart && !call->formOnly && item->isBigFile();
    const bool whole = !call->formOnly && !chunk;
    // chunk or whole is the same as not formOnly. Recovery is skipped for an accepted chunk and
    // for a cancelled item.
    if (!accepted && (chunk || whole) && call->recover && item->state() != TransferState::UploadCancelled) {
        if (const std::optional<qint64> resumeAt = call->recover(request)) {
            // Not a failure: the loop goes on from where the service stands.
            item->setCurrentSize(*resumeAt);
            item->setCurrentTotalSize(*resumeAt);
            releaseWaiter(call);
            removeItemTask(item);
            call->owner.reset();
            return;
        }
    }
    // A 308 whose held amount is out of range goes to refused.
    if (accepted && takeHeldAmount(call, request)) {
        // A resumable session takes the chunk and asks for the next one.
        acceptChunk(call, false);
        if (call->success)
            call->success(request);
        removeItemTask(item);
        TransferHistoryWriter::recordFinished(item);
        call->owner.reset();
        return;
    }
    refused(call, request);
}

void UpLoader::refused(const std::shared_ptr<Call>& call, const std::shared_ptr<BaseRequest>& request)
{
    const ItemPtr& item = call->item;
    auto keepAlive = call->owner;
    // A cancelled item keeps its cancelled state instead of being marked failed.
    if (item->state() != TransferState::UploadCancelled)
        notifyUploadItemWithUploadState(item, quint64(TransferState::UploadFailed));
    // A plain form never holds a chunk waiter.
    if (!call->formOnly)
        releaseWaiter(call);
    // The folder is checked before the caller's fail callback runs.
    checkParent(call->parent);
    if (call->fail)
        call->fail(request);
    if (call->formOnly) {
        // The log text is the response body, else the error's description, else empty.
        const QString text = request ? request->responseString() : QString();
        const QString description = !text.isEmpty()                      ? text
                                    : request && request->error() ? request->error()->localizedDescription()
                                                                  : QString();
        qInfo("Request Exception: %s", qUtf8Printable(description));
    }
    removeItemTask(item);
    TransferHistoryWriter::recordFinished(item);
    call->owner.reset();
}

void UpLoader::checkParent(const std::shared_ptr<DownloadAndUploadDelegate>& parent)
{
    // Folder history is recorded only on the call where the folder actually ends.
    if (parent && TransferText::endFolderWhenSettled(*parent, false))
        TransferHistoryWriter::recordFinished(parent);
}

// ---- Cancel

void UpLoader::cancelUploadItem(const ItemPtr& item)
{
    if (!item)
        return;
    // Runs on the main thread, with the caller waiting. Items that are not Uploading are left
    // alone.
    applyOnMain([item] {
        if (item->state() != TransferState::Uploading)
            return;
        // The state is set before stop, so failed sees UploadCancelled, skips recovery, and
        // refused leaves the item cancelled.
        notifyUploadItemWithUploadState(item, quint64(TransferState::UploadCancelled));
        // The engine reports the stopped request's failure at once.
        if (const auto request = item->requestAPI())
            request->stop();
    });
}
