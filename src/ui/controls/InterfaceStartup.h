#pragma once
// What the interface needs before its first window: the bundled fonts and the
// application-wide input broadcast.

namespace InterfaceStartup {

// Call once the QApplication exists.
void start();

} // namespace InterfaceStartup
