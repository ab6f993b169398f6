#pragma once
// Queues and waits used across the program. The main queue is the Qt event loop
// of the main thread; background work runs on one shared, growable thread pool.

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

using DispatchBlock = std::function<void()>;

namespace Dispatch {

bool isMainThread();

// Runs the block on the main thread's event loop, later, in posting order.
void dispatchMain(DispatchBlock block);
// Runs the block on the main thread and returns when it has run (directly when
// already on the main thread).
void dispatchMainSync(const DispatchBlock& block);
// Runs the block on the main thread after the delay.
void dispatchAfter(std::chrono::milliseconds delay, DispatchBlock block);
// Runs the block on the concurrent pool.
void dispatchGlobal(DispatchBlock block);
// Runs the block on the concurrent pool after the delay.
void dispatchGlobalAfter(std::chrono::milliseconds delay, DispatchBlock block);

} // namespace Dispatch

// Blocks run one at a time, in the order they were added, on pool threads.
class SerialQueue : public std::enable_shared_from_this<SerialQueue> {
public:
    static std::shared_ptr<SerialQueue> create(const QString& label);
    ~SerialQueue();

    const QString& label() const { return m_label; }
    void async(DispatchBlock block);
    // Returns when the block has run. Calling it from the queue's own block deadlocks
    // in any queue system; here it runs the block inline instead.
    void sync(const DispatchBlock& block);
    bool isCurrent() const;

private:
    explicit SerialQueue(QString label);
    void drain();

    QString m_label;
    std::mutex m_mutex;
    std::deque<DispatchBlock> m_blocks;
    bool m_running = false;
};

class Operation {
public:
    explicit Operation(DispatchBlock block) : m_block(std::move(block)) {}
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }
    bool isFinished() const { return m_finished; }

private:
    friend class OperationQueue;
    DispatchBlock m_block;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_finished{false};
};

// At most maxConcurrentOperationCount operations run at once, started in FIFO order.
class OperationQueue : public std::enable_shared_from_this<OperationQueue> {
public:
    static std::shared_ptr<OperationQueue> create(const QString& label, int maxConcurrentOperationCount = 1);

    void setMaxConcurrentOperationCount(int count);
    int maxConcurrentOperationCount() const;
    std::shared_ptr<Operation> addOperationWithBlock(DispatchBlock block);
    void cancelAllOperations();
    // Number of operations queued or running.
    int operationCount() const;
    // Blocks until no operation is queued or running. Refused on the main thread.
    bool waitUntilAllOperationsAreFinished();

private:
    explicit OperationQueue(QString label, int max);
    void startMore(std::unique_lock<std::mutex>& lock);

    QString m_label;
    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    std::deque<std::shared_ptr<Operation>> m_pending;
    int m_running = 0;
    int m_max;
};

class Semaphore {
public:
    explicit Semaphore(int initial = 0) : m_count(initial) {}
    void signal();
    // Waits for a signal; a negative timeout waits for ever. False on time-out.
    bool wait(std::chrono::milliseconds timeout = std::chrono::milliseconds(-1));

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_count;
};

// How a worker thread waits for a reply that is delivered on the main queue.
// Waiting on the main thread would stall the very loop that delivers the reply,
// so the wait refuses to run there.
class ReplyWait {
public:
    enum class Result { Finished, TimedOut, RefusedOnMainThread };

    void finish();
    bool isFinished() const;
    Result wait(std::chrono::milliseconds timeout = std::chrono::milliseconds(-1));

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_finished = false;
};
