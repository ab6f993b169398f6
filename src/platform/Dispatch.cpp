#include "platform/Dispatch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

namespace {

// Waiting blocks park pool threads, so the pool grows well past the core count,
// as the system's own queues do, instead of starving queued work.
QThreadPool& pool()
{
    static QThreadPool* instance = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::max(64, QThread::idealThreadCount() * 8));
        p->setExpiryTimeout(10000);
        return p;
    }();
    return *instance;
}

thread_local const SerialQueue* tCurrentQueue = nullptr;

QObject* mainContext()
{
    return QCoreApplication::instance();
}

} // namespace

namespace Dispatch {

bool isMainThread()
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void dispatchMain(DispatchBlock block)
{
    if (!block)
        return;
    auto* ctx = mainContext();
    if (!ctx)
        return; // No event loop: the program is shutting down.
    QMetaObject::invokeMethod(ctx, std::move(block), Qt::QueuedConnection);
}

void dispatchMainSync(const DispatchBlock& block)
{
    if (!block)
        return;
    if (isMainThread()) {
        block();
        return;
    }
    auto* ctx = mainContext();
    if (!ctx)
        return;
    QMetaObject::invokeMethod(ctx, block, Qt::BlockingQueuedConnection);
}

void dispatchAfter(std::chrono::milliseconds delay, DispatchBlock block)
{
    if (!block)
        return;
    auto arm = [delay, block = std::move(block)]() mutable {
        QTimer::singleShot(delay, mainContext(), std::move(block));
    };
    if (isMainThread())
        arm();
    else
        dispatchMain(std::move(arm));
}

void dispatchGlobal(DispatchBlock block)
{
    if (!block)
        return;
    pool().start(std::move(block));
}

void dispatchGlobalAfter(std::chrono::milliseconds delay, DispatchBlock block)
{
    dispatchAfter(delay, [block = std::move(block)]() mutable { dispatchGlobal(std::move(block)); });
}

} // namespace Dispatch

std::shared_ptr<SerialQueue> SerialQueue::create(const QString& label)
{
    return std::shared_ptr<SerialQueue>(new SerialQueue(label));
}

SerialQueue::SerialQueue(QString label) : m_label(std::move(label)) {}

SerialQueue::~SerialQueue() = default;

void SerialQueue::async(DispatchBlock block)
{
    if (!block)
        return;
    std::lock_guard lock(m_mutex);
    m_blocks.push_back(std::move(block));
    if (m_running)
        return;
    m_running = true;
    // The drain job keeps the queue alive until its blocks have run.
    pool().start([self = shared_from_this()] { self->drain(); });
}

void SerialQueue::drain()
{
    const SerialQueue* previous = tCurrentQueue;
    tCurrentQueue = this;
    for (;;) {
        DispatchBlock block;
        {
            std::lock_guard lock(m_mutex);
            if (m_blocks.empty()) {
                m_running = false;
                break;
            }
            block = std::move(m_blocks.front());
            m_blocks.pop_front();
        }
        block();
    }
    tCurrentQueue = previous;
}

void SerialQueue::sync(const DispatchBlock& block)
{
    if (!block)
        return;
    if (isCurrent()) {
        block();
        return;
    }
    Semaphore done;
    async([&] {
        block();
        done.signal();
    });
    done.wait();
}

bool SerialQueue::isCurrent() const
{
    return tCurrentQueue == this;
}

std::shared_ptr<OperationQueue> OperationQueue::create(const QString& label, int maxConcurrentOperationCount)
{
    return std::shared_ptr<OperationQueue>(new OperationQueue(label, maxConcurrentOperationCount));
}

OperationQueue::OperationQueue(QString label, int max) : m_label(std::move(label)), m_max(std::max(1, max)) {}

void OperationQueue::setMaxConcurrentOperationCount(int count)
{
    std::unique_lock lock(m_mutex);
    m_max = std::max(1, count);
    startMore(lock);
}

int OperationQueue::maxConcurrentOperationCount() const
{
    std::lock_guard lock(m_mutex);
    return m_max;
}

std::shared_ptr<Operation> OperationQueue::addOperationWithBlock(DispatchBlock block)
{
    auto op = std::make_shared<Operation>(std::move(block));
    std::unique_lock lock(m_mutex);
    m_pending.push_back(op);
    startMore(lock);
    return op;
}

void OperationQueue::startMore(std::unique_lock<std::mutex>&)
{
    while (m_running < m_max && !m_pending.empty()) {
        auto op = std::move(m_pending.front());
        m_pending.pop_front();
        ++m_running;
        pool().start([self = shared_from_this(), op] {
            if (!op->isCancelled() && op->m_block)
                op->m_block();
            op->m_block = nullptr;
            op->m_finished = true;
            std::unique_lock lock(self->m_mutex);
            --self->m_running;
            self->startMore(lock);
            if (self->m_running == 0 && self->m_pending.empty())
                self->m_idle.notify_all();
        });
    }
}

void OperationQueue::cancelAllOperations()
{
    std::lock_guard lock(m_mutex);
    for (auto& op : m_pending)
        op->cancel();
}

int OperationQueue::operationCount() const
{
    std::lock_guard lock(m_mutex);
    return m_running + static_cast<int>(m_pending.size());
}

bool OperationQueue::waitUntilAllOperationsAreFinished()
{
    if (Dispatch::isMainThread())
        return false;
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_running == 0 && m_pending.empty(); });
    return true;
}

void Semaphore::signal()
{
    std::lock_guard lock(m_mutex);
    ++m_count;
    m_cv.notify_one();
}

bool Semaphore::wait(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    auto ready = [this] { return m_count > 0; };
    if (timeout.count() < 0)
        m_cv.wait(lock, ready);
    else if (!m_cv.wait_for(lock, timeout, ready))
        return false;
    --m_count;
    return true;
}

void ReplyWait::finish()
{
    std::lock_guard lock(m_mutex);
    m_finished = true;
    m_cv.notify_all();
}

bool ReplyWait::isFinished() const
{
    std::lock_guard lock(m_mutex);
    return m_finished;
}

ReplyWait::Result ReplyWait::wait(std::chrono::milliseconds timeout)
{
    if (Dispatch::isMainThread())
        return Result::RefusedOnMainThread;
    std::unique_lock lock(m_mutex);
    auto ready = [this] { return m_finished; };
    if (timeout.count() < 0)
        m_cv.wait(lock, ready);
    else if (!m_cv.wait_for(lock, timeout, ready))
        return Result::TimedOut;
    return Result::Finished;
}
