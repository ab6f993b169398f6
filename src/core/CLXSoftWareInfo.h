#pragma once
// What the running software is and whether this is its first run, backed by the
// software-information property list in the application folder.

#include <QString>

#include <atomic>
#include <cstdint>

// Interface language. 4 and 5 are unused; other values may still be stored and then
// count as English.
enum class LanguageType : int32_t {
    English = 0,
    Japanese = 1,
    French = 2,
    German = 3,
    Spanish = 6,
    Chinese = 7,
    Arabic = 8,
};

class CLXSoftWareInfo {
public:
    // The one instance of the run, created on first use.
    static CLXSoftWareInfo& singleton();

    // Reads the list and decides the first run. The program uses singleton(); tests build
    // their own instances to play successive launches.
    CLXSoftWareInfo();
    CLXSoftWareInfo(const CLXSoftWareInfo&) = delete;
    CLXSoftWareInfo& operator=(const CLXSoftWareInfo&) = delete;

    // Where the list lives: {application folder}/CLXSoftware-Info.plist (copied from the bundle).
    static QString plistPath();

    bool isFirstRun() const { return m_isFirstRun; }
    void setIsFirstRun(bool value) { m_isFirstRun = value; }
    QString productName() const { return m_productName; }
    QString version() const { return m_version; }
    // Null while unset; save() writes "NewVersion" only when set.
    QString newversion() const { return m_newversion; }
    void setNewversion(const QString& value) { m_newversion = value; }
    QString buildDate() const { return m_buildDate; }
    bool mustUpdate() const { return m_mustUpdate; }
    void setMustUpdate(bool value) { m_mustUpdate = value; }
    QString mustUpdateVersion() const { return m_mustUpdateVersion; }
    void setMustUpdateVersion(const QString& value) { m_mustUpdateVersion = value; }
    QString mustUpdateBuild() const { return m_mustUpdateBuild; }
    void setMustUpdateBuild(const QString& value) { m_mustUpdateBuild = value; }
    QString mustUpdateURL() const { return m_mustUpdateURL; }
    void setMustUpdateURL(const QString& value) { m_mustUpdateURL = value; }
    QString skipedVersion() const { return m_skipedVersion; }
    void setSkipedVersion(const QString& value) { m_skipedVersion = value; }
    QString systemDateFormatter() const { return m_systemDateFormatter; }
    void setSystemDateFormatter(const QString& value) { m_systemDateFormatter = value; }

    // Read from any thread (analytics), set on the main thread.
    LanguageType chooseLanguageType() const { return static_cast<LanguageType>(m_chooseLanguageType.load()); }
    // Also recomputes systemDateFormatter.
    void setChooseLanguageType(LanguageType type);
    void checkSystemDateFormatter();

    // Rewrites the list: "MustUpdate" always, "NewVersion" when set; other keys stay.
    void save();

private:
    bool m_isFirstRun = false;
    QString m_productName;
    QString m_version;
    QString m_newversion;
    QString m_buildDate;
    bool m_mustUpdate = false;
    QString m_mustUpdateVersion;
    QString m_mustUpdateBuild;
    QString m_mustUpdateURL;
    QString m_skipedVersion;
    QString m_systemDateFormatter;
    std::atomic<int32_t> m_chooseLanguageType{0};
};
