#pragma once
// Checks for a newer build: downloads the update property list, compares its builds
// with the running one, records a mandatory update in the software-information store
// and tells the listener whether there is something to show.

#include "SoftUpdate/CLXUpdateInfo.h"

#include <QPointer>
#include <QString>

#include <memory>

class CLXSoftWareInfo;
class QFile;
class QNetworkAccessManager;
class QNetworkReply;

enum class UpdateCheckStatus : int {
    NoInformation = -2,  // kept for listeners; this check reports an unusable file as Nothing
    DownloadFailed = -1,
    Nothing = 0,
    ShowUpdate = 1,
};

// Told of the result of a check, once, on the main thread.
class CLXCheckUpdaterListener {
public:
    virtual ~CLXCheckUpdaterListener() = default;
    virtual void UpdaterStatus(UpdateCheckStatus status, std::shared_ptr<CLXUpdateInfo> info, bool manual) {}
};

class CLXCheckUpdater {
public:
    // manual: the user asked for the check (skipped builds are then shown too).
    explicit CLXCheckUpdater(bool manual);
    ~CLXCheckUpdater();
    CLXCheckUpdater(const CLXCheckUpdater&) = delete;
    CLXCheckUpdater& operator=(const CLXCheckUpdater&) = delete;

    // Held weakly: a listener that has gone gets nothing, and nothing is decided.
    void setListener(std::weak_ptr<CLXCheckUpdaterListener> listener);
    // Starts the download on the calling (main) thread; the result reaches the listener later.
    void checkUpdate();
    // Reads a downloaded list; always returns an object, whose fields stay unset for
    // whatever the file lacks.
    std::shared_ptr<CLXUpdateInfo> parsePlistContent(const QString& localPath) const;

    // Download completion, public so that a downloaded file can be decided on directly.
    void downloadDidFinish();
    void downloadDidFail(const QString& error);

    QString updateFileName() const { return m_updateFileName; }
    QString updateFileLocalPath() const { return m_updateFileLocalPath; }
    QString updateFileUrlPath() const { return m_updateFileUrlPath; }
    bool isManual() const { return m_isManual; }

    // Where the update property list is published: the update-information entry of the
    // endpoint table (its built-in default is the published address).
    static QString updateInformationURL();

    // A download page from the list is opened in the browser only over https (plain
    // http only for a loopback host, i.e. a local emulator); anything else is refused
    // and logged. Returns whether it was opened.
    static bool isAllowedDownloadURL(const QString& url);
    static bool openDownloadURL(const QString& url);

    // Text compared as numbers where digits run, like "9" < "10"; -1, 0 or 1.
    static int numericCompare(const QString& a, const QString& b);

private:
    void finished();

    QString m_updateFileName;
    QString m_updateFileLocalPath;
    QString m_updateFileUrlPath;
    std::weak_ptr<CLXCheckUpdaterListener> m_listener;
    bool m_isManual = false;
    CLXSoftWareInfo& m_software;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    QPointer<QNetworkReply> m_urlDown;
    std::unique_ptr<QFile> m_file;
};
