#pragma once
// Builds the feedback archive: writes a section of facts about the software and the
// machine into the log, gathers the log files and the software-information property
// list into a temporary folder and zips it into "LogFile.zip" in the temporary folder.

#include <QString>
#include <QStringList>
#include <QVariantMap>

class CLXLogManager;

class CLXSendLogFile {
public:
    // Creates the gathering folder when missing.
    explicit CLXSendLogFile(CLXLogManager& logHandle);
    CLXSendLogFile();  // on the shared log manager

    // The whole job, on the caller's thread. False when the archive writer failed (the
    // gathering folder then stays and no archive is left). Otherwise the caller checks
    // whether a file exists at sendLogZipPath: there is none when nothing could be gathered.
    bool sendLogFile();
    // Copies the log files of the logs folder into "LogsFolder" below the gathering folder.
    void copyLogFileToFolder();

    QString sendLogZipPath() const { return m_sendLogZipPath; }
    QString logFolderPath() const { return m_logFolderPath; }

    // The lines of the facts section, for the given application information dictionary.
    static QStringList factLines(const QVariantMap& infoDictionary);

private:
    QString m_logFolderPath;
    QString m_sendLogZipPath;
    CLXLogManager& m_logHandle;
};
