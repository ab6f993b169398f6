#pragma once
// The last word of an uncaught exception: one info line "GlobalException:name:…
// reason:… callstack:…" in the log, written before the program ends as it would
// have without the handler.

#include <QString>

#include <exception>

namespace CLXGlobalException {

// Installs the terminate handler for the process (once; later calls do nothing).
// It writes the line, waits until the log has it, then hands over to the handler
// that was installed before (which ends the program).
void install();

// The log line for the exception, with the call stack of the caller.
QString describe(const std::exception_ptr& exception);

// Writes the line for an exception that is about to leave the event loop; the
// terminate handler does not write it a second time.
void writeLog(const std::exception_ptr& exception);

} // namespace CLXGlobalException
