#pragma once
// Opening a web address in the browser and revealing a file in the file manager.
// Tests install a recorder so nothing is really opened.

#include <QString>
#include <QUrl>

#include <functional>

namespace Workspace {

enum class Action { OpenURL, RevealFile };
using Recorder = std::function<void(Action, const QString&)>;

bool openURL(const QUrl& url);
bool revealFile(const QString& path);
// While a recorder is set, actions go to it instead of the desktop.
void setRecorder(Recorder recorder);

} // namespace Workspace
