/*
 * Formatted lines go to one open file descriptor inside the log folder. ensureOpen either adopts
 * the newest log file there or makes a fresh one. roll closes the file and marks it rolled in
 * m_records, which is saved as JSON beside the folder so creation times and rolled marks survive
 * restarts. A background thread sleeps until the current file's seven-day deadline and rolls it
 * then. All file state is guarded by the base sink's mutex_; the timer's own mutex is only ever
 * taken after it, never before.
 */
#include "SoftUpdate/RollingLogFileSink.h"

#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 7 days × 86,400 s × 1000 = 604,800,000 ms.
constexpr qint64 kRollingFrequencyMs = RollingLogFileSink::kRollingFrequencySeconds * 1000;
// The timer re-reads the wall clock at least this often, so time spent asleep counts.
constexpr qint64 kTimerRecheckMs = 60 * 60 * 1000;

// Loops because write() may take only part of the buffer. Interrupted calls are retried; any other
// error drops the rest of the line.
void writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return; // nothing is reported to the callers of the log
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
}

} // namespace

// The empty end-of-line string keeps spdlog from adding its own ending, so format() alone decides
// whether a '\n' follows.
LogLineFormatter::LogLineFormatter()
    : m_stamped("%Y/%m/%d %H:%M:%S:%e  %v", spdlog::pattern_time_type::local, "")
{
}

void LogLineFormatter::format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest)
{
    m_stamped.format(msg, dest);
    if (dest.size() == 0 || dest.data()[dest.size() - 1] != '\n')
        dest.push_back('\n');
}

// The pattern is fixed and there is no other state, so a new instance is an exact copy.
std::unique_ptr<spdlog::formatter> LogLineFormatter::clone() const
{
    return std::make_unique<LogLineFormatter>();
}

// Records are loaded before the timer thread starts, and the thread starts last, once every member
// it reads exists.
RollingLogFileSink::RollingLogFileSink(const QString& folderPath)
    : m_folder(QDir::cleanPath(folderPath))
    , m_statePath(stateFilePath(folderPath))
{
    formatter_ = std::make_unique<LogLineFormatter>();
    loadState();
    m_timerThread = std::thread([this] { timerLoop(); });
}

// The thread is stopped and joined before the descriptor is closed, so a late timerFired() never
// touches a closed file.
RollingLogFileSink::~RollingLogFileSink()
{
    {
        std::lock_guard lock(m_timerMutex);
        m_stopTimer = true;
    }
    m_timerCondition.notify_all();
    m_timerThread.join();
    if (m_fd >= 0)
        ::close(m_fd);
}

// Takes mutex_ because ensureOpen() may create the file and change the shared state, as sink_it_
// does.
QString RollingLogFileSink::currentFilePath()
{
    std::lock_guard lock(mutex_);
    return ensureOpen() ? pathOf(m_currentName) : QString();
}

// Only characters 4 to 9 are checked, so "log-0A1B2C.txt" passes and "log-0a1b2c.txt" fails.
bool RollingLogFileSink::isLogFileName(const QString& name)
{
    static const QString kDigits = QStringLiteral("0123456789ABCDEF");
    if (!name.startsWith(QLatin1String("log-")) || name.size() <= 9)
        return false;
    for (int i = 4; i < 10; ++i) {
        if (!kDigits.contains(name.at(i)))
            return false;
    }
    return true;
}

// A trailing separator is dropped first, so "/x/logs/" gives "/x/logs.logstate.json", never a file
// inside the folder.
QString RollingLogFileSink::stateFilePath(const QString& folderPath)
{
    return QDir::cleanPath(folderPath) + QStringLiteral(".logstate.json");
}

void RollingLogFileSink::sink_it_(const spdlog::details::log_msg& msg)
{
    if (!ensureOpen())
        return;
    // Checked before writing so that no line lands in a file that is already overdue. After
    // roll(), ensureOpen() makes a fresh file because the old one is now marked rolled.
    if (isDue(Clock::now())) {
        roll();
        if (!ensureOpen())
            return;
    }
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    writeAll(m_fd, line.data(), line.size());
    // Checked after the write, so the line that crosses the limit stays whole here.
    struct stat info {};
    if (::fstat(m_fd, &info) == 0 && info.st_size >= kMaximumFileSize)
        roll();
}

void RollingLogFileSink::flush_()
{
    // Every line is handed to the system as it is written; nothing is held back.
}

// Returns false with m_fd still -1 when the folder cannot be made or the file cannot be opened;
// the caller then drops the line. Every file it opens gets a deadline of creation plus seven days.
bool RollingLogFileSink::ensureOpen()
{
    if (m_fd >= 0)
        return true;
    if (m_folder.isEmpty() || !QDir().mkpath(m_folder))
        return false;

    const QDateTime now = Clock::now();
    QString newest;
    QDateTime newestCreated;
    // A link named like a log file would write wherever it points: never adopt one.
    const QStringList names = QDir(m_folder).entryList(QDir::Files | QDir::NoSymLinks, QDir::NoSort);
    for (const QString& name : names) {
        if (!isLogFileName(name))
            continue;
        const QDateTime created = creationDate(name);
        if (newest.isEmpty() || created > newestCreated) {
            newest = name;
            newestCreated = created;
        }
    }

    QString chosen;
    QDateTime chosenCreated;
    if (!newest.isEmpty()) {
        const bool rolled = m_records.value(newest).rolled;
        const qint64 size = QFileInfo(pathOf(newest)).size();
        // A file created 10 days ago is not reused even when small. It is marked rolled here so
        // that a later scan never adopts it again.
        if (!rolled && size < kMaximumFileSize && newestCreated.msecsTo(now) < kRollingFrequencyMs) {
            chosen = newest;
            chosenCreated = newestCreated;
        } else if (!rolled) {
            m_records.insert(newest, FileRecord{newestCreated, true});
            saveState();
        }
    }

    const bool made = chosen.isEmpty();
    if (made) {
        chosen = freshName();
        chosenCreated = now;
    }
    const QByteArray path = QFile::encodeName(pathOf(chosen));
    // O_APPEND makes every write land at the end, even in an adopted file that already holds
    // lines.
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;

    m_fd = fd;
    m_currentName = chosen;
    m_currentCreated = chosenCreated;
    // Pruning runs only when a file is made, so the set grows by at most one file between prunes.
    if (made) {
        m_records.insert(chosen, FileRecord{chosenCreated, false});
        prune();
        saveState();
    }
    armTimer(m_currentCreated.addSecs(kRollingFrequencySeconds));
    return true;
}

// Does nothing when no file is open. The next ensureOpen() makes a new file because this one is
// now recorded as rolled.
void RollingLogFileSink::roll()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
    m_records.insert(m_currentName, FileRecord{m_currentCreated, true});
    saveState();
    m_currentName.clear();
    disarmTimer();
}

bool RollingLogFileSink::isDue(const QDateTime& now) const
{
    return m_currentCreated.msecsTo(now) >= kRollingFrequencyMs;
}

// Keeps the current file plus at most kMaximumRolledFiles others, dropping the oldest by creation
// time.
void RollingLogFileSink::prune()
{
    struct Entry {
        QString name;
        QDateTime created;
    };
    std::vector<Entry> others;
    const QStringList names = QDir(m_folder).entryList(QDir::Files, QDir::NoSort);
    for (const QString& name : names) {
        // The current file is left out by name, so equal time stamps can never cost it.
        if (isLogFileName(name) && name != m_currentName)
            others.push_back({name, creationDate(name)});
    }
    std::stable_sort(others.begin(), others.end(),
                     [](const Entry& a, const Entry& b) { return a.created > b.created; });
    // With 7 other files sorted newest first, indexes 5 and 6 are removed and 6 files remain in
    // all.
    for (size_t i = kMaximumRolledFiles; i < others.size(); ++i)
        QFile::remove(pathOf(others[i].name)); // a file that has gone already is fine

    // Forget files that are no longer there.
    for (auto it = m_records.begin(); it != m_records.end();) {
        if (QFileInfo::exists(pathOf(it.key())))
            ++it;
        else
            it = m_records.erase(it);
    }
}

// The first six characters of an upper-case UUID are hexadecimal digits, so the name passes
// isLogFileName(). The loop redraws until the name is unused.
QString RollingLogFileSink::freshName() const
{
    QString name;
    do {
        const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        name = QStringLiteral("log-%1.txt").arg(uuid.left(6));
    } while (QFileInfo::exists(pathOf(name)));
    return name;
}

// The recorded time comes first because it is kept in the state file. File-system times are the
// fallback, turned to UTC so that they compare with recorded ones.
QDateTime RollingLogFileSink::creationDate(const QString& name) const
{
    const auto record = m_records.constFind(name);
    if (record != m_records.cend() && record->created.isValid())
        return record->created;
    const QFileInfo info(pathOf(name));
    const QDateTime birth = info.birthTime();
    return (birth.isValid() ? birth : info.lastModified()).toUTC();
}

QString RollingLogFileSink::pathOf(const QString& name) const
{
    return m_folder + QLatin1Char('/') + name;
}

// A missing or unreadable file, or one that is not JSON, leaves the records empty. Entries with
// bad names or dates are skipped, and a missing "rolled" reads as false.
void RollingLogFileSink::loadState()
{
    QFile file(m_statePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject files = QJsonDocument::fromJson(file.readAll()).object().value("files").toObject();
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        const QDateTime created = QDateTime::fromString(entry.value("created").toString(), Qt::ISODateWithMs);
        if (!isLogFileName(it.key()) || !created.isValid())
            continue;
        m_records.insert(it.key(), FileRecord{created.toUTC(), entry.value("rolled").toBool()});
    }
}

// QSaveFile replaces the state file only on commit. A failure is silent and keeps the old
// contents.
void RollingLogFileSink::saveState() const
{
    QJsonObject files;
    for (auto it = m_records.cbegin(); it != m_records.cend(); ++it) {
        files.insert(it.key(), QJsonObject{{"created", it->created.toUTC().toString(Qt::ISODateWithMs)},
                                           {"rolled", it->rolled}});
    }
    QSaveFile file(m_statePath);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(QJsonObject{{"files", files}}).toJson(QJsonDocument::Compact));
    file.commit();
}

// The notify wakes timerLoop so it recomputes its wait against the new deadline.
void RollingLogFileSink::armTimer(const QDateTime& deadline)
{
    {
        std::lock_guard lock(m_timerMutex);
        m_deadline = deadline;
    }
    m_timerCondition.notify_all();
}

void RollingLogFileSink::disarmTimer()
{
    std::lock_guard lock(m_timerMutex);
    m_deadline.reset();
}

// Waits at most an hour at a time, so a deadline passed while the machine slept is noticed within
// an hour of waking.
void RollingLogFileSink::timerLoop()
{
    std::unique_lock lock(m_timerMutex);
    while (!m_stopTimer) {
        if (!m_deadline) {
            m_timerCondition.wait(lock);
            continue;
        }
        const qint64 remaining = Clock::now().msecsTo(*m_deadline);
        if (remaining > 0) {
            m_timerCondition.wait_for(lock, std::chrono::milliseconds(std::min(remaining, kTimerRecheckMs)));
            continue;
        }
        // The deadline is cleared before the lock is released so the same deadline cannot fire
        // twice. The lock is released because timerFired() takes mutex_, and holding the timer
        // lock while taking it would reverse the order used by sink_it_.
        m_deadline.reset();
        lock.unlock();
        timerFired(); // takes the sink's lock, which is always taken before the timer's
        lock.lock();
    }
}

// No file is open when the sink rolled or failed to open. If the clock shows the file is not yet
// due (for example after the clock was set back), the same deadline is armed again.
void RollingLogFileSink::timerFired()
{
    std::lock_guard lock(mutex_);
    if (m_fd < 0)
        return;
    if (isDue(Clock::now()))
        roll();
    else
        armTimer(m_currentCreated.addSecs(kRollingFrequencySeconds));
}
