#include "SoftUpdate/CLXLogManager.h"

#include "SoftUpdate/RollingLogFileSink.h"
#include "core/TempHelper.h"
#include "platform/Clock.h"

#include <QDir>

#include <spdlog/async_logger.h>
#include <spdlog/details/thread_pool.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <condition_variable>
#include <chrono>
#include <cstdint>

namespace {

constexpr size_t kQueueCapacity = 8192;

// Last of the sinks: counts the lines every sink before it has written, so that an
// error call can wait for its own line.
class WrittenLineCounter final : public spdlog::sinks::base_sink<std::mutex> {
public:
    void waitFor(std::uint64_t count)
    {
        std::unique_lock lock(m_countMutex);
        m_written.wait(lock, [&] { return m_count >= count; });
    }

protected:
    void sink_it_(const spdlog::details::log_msg&) override
    {
        {
            std::lock_guard lock(m_countMutex);
            ++m_count;
        }
        m_written.notify_all();
    }
    void flush_() override {}

private:
    std::mutex m_countMutex;
    std::condition_variable m_written;
    std::uint64_t m_count = 0;
};

} // namespace

struct CLXLogManager::Queue {
    std::shared_ptr<spdlog::details::thread_pool> worker;
    std::shared_ptr<spdlog::async_logger> logger;
    std::shared_ptr<WrittenLineCounter> counter;
    std::mutex postMutex; // a line's number and its place in the queue are taken together
    std::uint64_t posted = 0;

    void post(spdlog::level::level_enum level, const QString& message, bool wait)
    {
        if (message.isEmpty())
            return;
        const QByteArray text = message.toUtf8();
        const auto time = spdlog::log_clock::time_point(std::chrono::milliseconds(Clock::now().toMSecsSinceEpoch()));
        std::uint64_t number = 0;
        {
            std::lock_guard lock(postMutex);
            number = ++posted;
            // The text goes in as the payload, not as a format: "%" and "{}" stay as they are.
            logger->log(time, spdlog::source_loc{}, level, spdlog::string_view_t(text.constData(), text.size()));
        }
        if (wait)
            counter->waitFor(number);
    }
};

CLXLogManager& CLXLogManager::singleton()
{
    static CLXLogManager instance(TempHelper::getAppSupportPath() + QStringLiteral("/LogsFolder"));
    return instance;
}

CLXLogManager::CLXLogManager(const QString& logsFolderPath)
    : m_logsFolderPath(QDir::cleanPath(logsFolderPath))
    , m_queue(std::make_unique<Queue>())
{
    auto console = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    console->set_formatter(std::make_unique<LogLineFormatter>());
    auto file = std::make_shared<RollingLogFileSink>(m_logsFolderPath);
    m_logFilePath = file->currentFilePath();
    m_queue->counter = std::make_shared<WrittenLineCounter>();

    // One worker thread: lines are written one at a time, in the order of the calls.
    m_queue->worker = std::make_shared<spdlog::details::thread_pool>(kQueueCapacity, 1);
    m_queue->logger = std::make_shared<spdlog::async_logger>(
        "CLXLogManager", spdlog::sinks_init_list{console, file, m_queue->counter}, m_queue->worker,
        spdlog::async_overflow_policy::block);
    m_queue->logger->set_level(spdlog::level::trace);

    // Developer traces (spdlog's default logger) stay on the console, in the same line form.
    auto traces = std::make_shared<spdlog::logger>("", std::make_shared<spdlog::sinks::stderr_sink_mt>());
    traces->set_formatter(std::make_unique<LogLineFormatter>());
    traces->set_level(spdlog::default_logger()->level());
    spdlog::set_default_logger(std::move(traces));
}

CLXLogManager::~CLXLogManager()
{
    m_queue->logger.reset();
    m_queue->worker.reset(); // drains the queue, then joins the worker
}

void CLXLogManager::writeInfoLog(const QString& message)
{
    m_queue->post(spdlog::level::info, message, false);
}

void CLXLogManager::writeWarnLog(const QString& message)
{
    m_queue->post(spdlog::level::warn, message, false);
}

void CLXLogManager::writeErrorLog(const QString& message)
{
    m_queue->post(spdlog::level::err, message, true);
}

void CLXLogManager::waitUntilWritten()
{
    std::uint64_t last = 0;
    {
        std::lock_guard lock(m_queue->postMutex);
        last = m_queue->posted;
    }
    if (last > 0)
        m_queue->counter->waitFor(last);
}
