#include "platform/Workspace.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>

#include <mutex>

namespace Workspace {
namespace {
std::mutex gMutex;
Recorder gRecorder;

bool record(Action action, const QString& target)
{
    std::lock_guard lock(gMutex);
    if (!gRecorder)
        return false;
    gRecorder(action, target);
    return true;
}
} // namespace

bool openURL(const QUrl& url)
{
    if (!url.isValid())
        return false;
    if (record(Action::OpenURL, url.toString()))
        return true;
    return QDesktopServices::openUrl(url);
}

bool revealFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    if (record(Action::RevealFile, path))
        return true;
#ifdef Q_OS_MACOS
    return QProcess::startDetached("open", {"-R", path});
#else
    // File managers differ on selecting a file; showing its folder works everywhere.
    const QFileInfo info(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.isDir() ? info.absoluteFilePath() : info.absolutePath()));
#endif
}

void setRecorder(Recorder recorder)
{
    std::lock_guard lock(gMutex);
    gRecorder = std::move(recorder);
}

} // namespace Workspace
