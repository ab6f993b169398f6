#pragma once
// Posted on the default centre, with no object, each time a borderless window
// becomes the active (key) window.

#include <QString>

namespace WindowNotifications {
inline const QString MainWindowBecomeKeyWindow = QStringLiteral("MainWindowBecomeKeyWindow");
} // namespace WindowNotifications
