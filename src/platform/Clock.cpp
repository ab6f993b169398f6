#include "platform/Clock.h"

#include <mutex>

namespace Clock {
namespace {
std::mutex gMutex;
std::function<QDateTime()> gSource;
} // namespace

QDateTime now()
{
    {
        std::lock_guard lock(gMutex);
        if (gSource)
            return gSource().toUTC();
    }
    return QDateTime::currentDateTimeUtc();
}

double secondsSince1970()
{
    return now().toMSecsSinceEpoch() / 1000.0;
}

void setOverride(std::function<QDateTime()> source)
{
    std::lock_guard lock(gMutex);
    gSource = std::move(source);
}

} // namespace Clock
