// The last word of an uncaught exception: its line in the log, then the end the
// program would have had anyway.
#include "SoftUpdate/CLXGlobalException.h"
#include "SoftUpdate/CLXLogManager.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

struct NotAStdException {
    int code = 7;
};

std::exception_ptr thrown(const std::function<void()>& thrower)
{
    try {
        thrower();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

void throwUncaught()
{
    throw std::runtime_error("nobody caught me");
}

// Leaves a function that may not throw: std::terminate, as for an uncaught exception.
void callWithoutCatching(void (*work)()) noexcept
{
    work();
}

QString logText()
{
    QFile file(CLXLogManager::singleton().logFilePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

TEST(GlobalException, TheLineNamesTheExceptionItsReasonAndTheCallStack)
{
    struct Case {
        std::function<void()> thrower;
        QString name;
        QString reason;
    };
    const Case cases[] = {
        {[] { throw std::runtime_error("disk gone"); }, "std::runtime_error", "disk gone"},
        {[] { throw std::out_of_range("row 9"); }, "std::out_of_range", "row 9"},
        {[] { throw NotAStdException{}; }, "(anonymous namespace)::NotAStdException", "unknown"},
    };
    for (const Case& c : cases) {
        const QString line = CLXGlobalException::describe(thrown(c.thrower));
        EXPECT_TRUE(line.startsWith(QStringLiteral("GlobalException:name:%1\nreason:%2\ncallstack:").arg(c.name, c.reason)))
            << line.toStdString();
        // At least this test's own frame.
        EXPECT_GT(line.section(QStringLiteral("callstack:"), 1).count(QLatin1Char('\n')), 0);
    }
}

TEST(GlobalException, AnExceptionLeavingTheEventLoopIsLoggedBeforeItGoesOn)
{
    CLXGlobalException::writeLog(thrown([] { throw std::logic_error("left a slot"); }));
    // In the file when the call returns: the program may end right after.
    EXPECT_TRUE(logText().contains("GlobalException:name:std::logic_error")) << logText().toStdString();
    EXPECT_TRUE(logText().contains("reason:left a slot"));
}

TEST(GlobalExceptionDeathTest, AnUncaughtExceptionIsLoggedAndTheProgramStillEnds)
{
    // A fresh process: the log's writer thread must be its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            CLXGlobalException::install();
            callWithoutCatching(&throwUncaught);
        },
        "GlobalException:name:std::runtime_error.reason:nobody caught me.callstack:");
}
