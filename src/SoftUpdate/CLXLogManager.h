#pragma once
// The application's one log writer: plain English lines to the console and to the
// current file of a rolling set in the logs folder. Callers never pass secrets.

#include <QString>

#include <memory>

class CLXLogManager {
public:
    // The shared instance, writing to {Application Support}/LogsFolder.
    static CLXLogManager& singleton();

    // A manager of its own on the given logs folder (the folder is made when missing).
    explicit CLXLogManager(const QString& logsFolderPath);
    ~CLXLogManager(); // lines already handed over are written before it returns
    CLXLogManager(const CLXLogManager&) = delete;
    CLXLogManager& operator=(const CLXLogManager&) = delete;

    // Info and warning lines return at once; an error line returns once it is written.
    // The message is written as given (never used as a format); an empty one writes nothing.
    void writeInfoLog(const QString& message);
    void writeWarnLog(const QString& message);
    void writeErrorLog(const QString& message);
    // Returns once every line handed over so far is written.
    void waitUntilWritten();

    // The file that was current when the manager was made (empty: console only).
    QString logFilePath() const { return m_logFilePath; }
    QString logsFolderPath() const { return m_logsFolderPath; }

private:
    struct Queue;

    QString m_logFilePath;
    QString m_logsFolderPath;
    std::unique_ptr<Queue> m_queue;
};
