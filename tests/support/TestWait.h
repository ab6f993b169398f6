#pragma once
// Waits for work a test started. The bound only guards against a hang and never
// measures speed: it is generous, and NUBELINK_TEST_WAIT_SCALE multiplies it on a
// slow or busy machine (e.g. 3 under the sanitizers beside a build).
// A test that proves something does NOT happen keeps its own short bound.

#include <QTest>

#include <cstdlib>
#include <functional>
#include <utility>

inline int testWaitBoundMs()
{
    static const int bound = [] {
        double scale = 1.0;
        if (const char* text = std::getenv("NUBELINK_TEST_WAIT_SCALE")) {
            char* end = nullptr;
            const double value = std::strtod(text, &end);
            if (end != text && value > 0 && value <= 100)
                scale = value;
        }
        return int(60000 * scale);
    }();
    return bound;
}

// Runs the event loop until the condition holds; false when the bound passed first.
template <typename Condition>
[[nodiscard]] bool waitUntil(Condition&& condition)
{
    return QTest::qWaitFor(std::forward<Condition>(condition), testWaitBoundMs());
}

// The same as a plain function, with a bound of the caller's when it proves something
// does not happen.
inline bool waitFor(const std::function<bool()>& condition, int ms = testWaitBoundMs())
{
    return QTest::qWaitFor(condition, ms);
}
