/*
 * Installs the global exception handler when the application object is built, and logs any
 * exception that leaves an event handler before rethrowing it.
 */
#include "ui/shell/CLXApplication.h"

#include "SoftUpdate/CLXGlobalException.h"

CLXApplication::CLXApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    CLXGlobalException::install();
}

bool CLXApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        CLXGlobalException::writeLog(std::current_exception());
        // The bare throw rethrows the same exception object, so callers see exactly what they
        // would have seen without the log entry.
        throw;
    }
}
