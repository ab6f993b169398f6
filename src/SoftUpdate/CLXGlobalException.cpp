/*
 * Writes one log line for an uncaught exception and waits until it is in the log, then hands over
 * to the previous terminate handler and aborts. The line holds the exception's demangled type, its
 * what() text and a backtrace. writeLog remembers the exception it wrote, guarded by a mutex, so
 * the handler does not write it again.
 */
#include "SoftUpdate/CLXGlobalException.h"

#include "SoftUpdate/CLXLogManager.h"

#include <QStringList>

#include <atomic>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <mutex>
#include <typeinfo>

#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define NUBELINK_HAVE_BACKTRACE 1
#endif

namespace {

std::terminate_handler previousHandler = nullptr;
std::mutex loggedMutex;
std::exception_ptr lastLogged;

QString demangled(const char* name)
{
    if (!name)
        return QStringLiteral("unknown");
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, freed here with std::free; on a nonzero status the
    // raw name is used.
    std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && plain ? plain.get() : name);
}

QString callStack()
{
    QStringList lines;
#ifdef NUBELINK_HAVE_BACKTRACE
    void* frames[64];
    const int count = backtrace(frames, 64);
    // backtrace_symbols returns one malloc'd block holding every string, so a single free releases
    // it.
    if (char** symbols = backtrace_symbols(frames, count)) {
        for (int i = 0; i < count; ++i)
            lines << QString::fromLocal8Bit(symbols[i]);
        std::free(symbols);
    }
#endif
    return lines.join(QLatin1Char('\n'));
}

void writeLine(const std::exception_ptr& exception)
{
    CLXLogManager& log = CLXLogManager::singleton();
    log.writeInfoLog(CLXGlobalException::describe(exception));
    // The program ends right after: the line must be in the file first.
    log.waitUntilWritten();
}

[[noreturn]] void onTerminate()
{
    static std::atomic_flag entered = ATOMIC_FLAG_INIT;
    // Only the first entry logs, so a terminate raised while logging, or from another thread,
    // skips straight to the previous handler.
    if (!entered.test_and_set()) {
        if (const std::exception_ptr exception = std::current_exception()) {
            bool logged = false;
            {
                std::lock_guard lock(loggedMutex);
                logged = lastLogged == exception;
            }
            if (!logged) {
                // A failure while logging is swallowed so that the previous handler and abort are
                // still reached.
                try {
                    writeLine(exception);
                } catch (...) {
                }
            }
        }
    }
    if (previousHandler)
        previousHandler();
    std::abort();
}

} // namespace

namespace CLXGlobalException {

void install()
{
    static std::once_flag once;
    // call_once stops a second install from saving onTerminate as its own previous handler, which
    // would make it call itself.
    std::call_once(once, [] { previousHandler = std::set_terminate(onTerminate); });
}

QString describe(const std::exception_ptr& exception)
{
    QString name = QStringLiteral("unknown");
    QString reason = QStringLiteral("unknown");
    if (exception) {
        try {
            std::rethrow_exception(exception);
        } catch (const std::exception& e) {
            name = demangled(typeid(e).name());
            reason = QString::fromUtf8(e.what());
        } catch (...) {
            // Not a std::exception: the type comes from the ABI and the reason stays "unknown".
            const std::type_info* type = abi::__cxa_current_exception_type();
            name = demangled(type ? type->name() : nullptr);
        }
    }
    return QStringLiteral("GlobalException:name:%1\nreason:%2\ncallstack:%3").arg(name, reason, callStack());
}

void writeLog(const std::exception_ptr& exception)
{
    if (!exception)
        return;
    {
        std::lock_guard lock(loggedMutex);
        lastLogged = exception;
    }
    writeLine(exception);
}

} // namespace CLXGlobalException
