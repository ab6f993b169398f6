// The e-mail check on wrong texts that make a nested repeat backtrack, and on right
// ones of the same length. Each answer is expected well under a millisecond.
//
//   bench_email_check [--benchmark_filter=...]

#include "core/StringHelper.h"

#include <QString>

#include <benchmark/benchmark.h>

namespace {

QString wrongText(int length)
{
    return "a@" + QString(length, u'a') + "!";
}

QString wrongHyphenText(int length)
{
    return "a@" + QString("a-").repeated(length / 2) + "!";
}

QString rightText(int length)
{
    return "a@" + QString(length, u'a') + ".mail.example.com";
}

void checkText(benchmark::State& state, QString (*make)(int))
{
    const QString text = make(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(StringHelper::checkEmailIsRight(text));
}

void BM_WrongRun(benchmark::State& state)
{
    checkText(state, wrongText);
}

void BM_WrongHyphenRun(benchmark::State& state)
{
    checkText(state, wrongHyphenText);
}

void BM_RightSubDomain(benchmark::State& state)
{
    checkText(state, rightText);
}

} // namespace

BENCHMARK(BM_WrongRun)->Arg(20)->Arg(40)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WrongHyphenRun)->Arg(20)->Arg(40)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RightSubDomain)->Arg(20)->Arg(40)->Arg(200)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
