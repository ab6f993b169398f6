#pragma once
// The file side of the log: lines go to the current file of a small rolling set of
// "log-XXXXXX.txt" files, which is rolled at 5 MiB or after seven days.

#include <QDateTime>
#include <QHash>
#include <QString>

#include <spdlog/formatter.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

// "yyyy/MM/dd HH:mm:ss:SSS", two blanks, the message, and a line feed unless the
// message already ends with one. The message itself is copied, never interpreted.
class LogLineFormatter final : public spdlog::formatter {
public:
    LogLineFormatter();
    void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override;
    std::unique_ptr<spdlog::formatter> clone() const override;

private:
    spdlog::pattern_formatter m_stamped;
};

class RollingLogFileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    static constexpr qint64 kMaximumFileSize = 5 * 1024 * 1024;
    static constexpr qint64 kRollingFrequencySeconds = 7 * 24 * 60 * 60;
    static constexpr int kMaximumRolledFiles = 5;

    explicit RollingLogFileSink(const QString& folderPath);
    ~RollingLogFileSink() override;
    RollingLogFileSink(const RollingLogFileSink&) = delete;
    RollingLogFileSink& operator=(const RollingLogFileSink&) = delete;

    // The file lines go to now (chosen or made on the first call); empty when the
    // folder or the file cannot be had, in which case lines reach the console only.
    QString currentFilePath();

    // "log-" followed by at least six upper-case hexadecimal digits.
    static bool isLogFileName(const QString& name);
    // Where creation times and rolled marks are kept (beside the folder, so that
    // the folder itself holds log files only).
    static QString stateFilePath(const QString& folderPath);

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;

private:
    // Creation time from Clock::now() when the file is made; files missing from the state fall back to birth, else modification, time.
    struct FileRecord {
        QDateTime created;
        bool rolled = false;
    };

    bool ensureOpen();
    void roll();
    bool isDue(const QDateTime& now) const;
    void prune();
    QString freshName() const;
    QDateTime creationDate(const QString& name) const;
    QString pathOf(const QString& name) const;
    void loadState();
    void saveState() const;

    void armTimer(const QDateTime& deadline);
    void disarmTimer();
    void timerLoop();
    void timerFired();

    QString m_folder;
    QString m_statePath;
    QHash<QString, FileRecord> m_records;
    QString m_currentName;
    QDateTime m_currentCreated;
    int m_fd = -1;

    std::mutex m_timerMutex;
    std::condition_variable m_timerCondition;
    std::optional<QDateTime> m_deadline;
    bool m_stopTimer = false;
    std::thread m_timerThread;
};
