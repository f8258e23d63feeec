// What a call of the screen reader manager costs when it looks for the running screen reader, as it
// does at every call (focus and status changes, volume keys held down). Goal: well under 1 ms.
#include <benchmark/benchmark.h>

#include "speech/orca_driver.h"
#include "speech/srd_manager.h"

using namespace sonavo::speech;

namespace {

// The drivers of this system, with no screen reader reachable: the common case of a sighted tester.
void BM_OutputWithoutScreenReader(benchmark::State& state)
{
    TSrdManager manager;
    manager.Load();
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.Output(QStringLiteral("Playlist 78 %"), false));
}

// The look for an Orca process of this user.
void BM_OrcaProcessRuns(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TScreenReaderDriverOrca::OrcaProcessRuns());
}

} // namespace

BENCHMARK(BM_OutputWithoutScreenReader)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OrcaProcessRuns)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
