#pragma once
// The program's one source of "now", replaceable by tests.

#include <QDateTime>

#include <functional>

namespace Clock {

QDateTime now();                 // UTC
double secondsSince1970();       // now() as Unix time with fractions
void setOverride(std::function<QDateTime()> source); // empty function restores the system clock

} // namespace Clock
