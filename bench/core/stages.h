// The benchmarks of the core's stages, one file for each unit, registered by
// main.cpp: those that take a ListPair are timed on each size of list files,
// the hostile runs on lists made in memory. Each checks its stage once on its
// real data before timing it.
#ifndef TESSARIN_BENCH_CORE_STAGES_H_
#define TESSARIN_BENCH_CORE_STAGES_H_

#include <benchmark/benchmark.h>

#include "list_pair.h"

namespace tessarin::bench {

// list_file_bench.cpp
void BM_Read(benchmark::State& state, ListPair* lists);
void BM_Decode(benchmark::State& state, ListPair* lists);
void BM_Load(benchmark::State& state, ListPair* lists);
void BM_Encode(benchmark::State& state, ListPair* lists);
void BM_Save(benchmark::State& state, ListPair* lists);

// normalize_bench.cpp
void BM_Normalise(benchmark::State& state, ListPair* lists);

// classify_bench.cpp
void BM_SearchSetup(benchmark::State& state, ListPair* lists);
void BM_FindExpected(benchmark::State& state, ListPair* lists);
void BM_Classify(benchmark::State& state, ListPair* lists);
void BM_NestedScan(benchmark::State& state, ListPair* lists);

// report_bench.cpp
void BM_Report(benchmark::State& state, ListPair* lists);

// process_bench.cpp
void BM_WholeRun(benchmark::State& state, ListPair* lists);
void BM_WholeRunReport(benchmark::State& state, ListPair* lists);
void BM_HostileBoundedRun(benchmark::State& state);
void BM_HostileBoundedRunReport(benchmark::State& state);
void BM_HostileInsideRun(benchmark::State& state);
void BM_HostileInsideRunReport(benchmark::State& state);

}  // namespace tessarin::bench

#endif  // TESSARIN_BENCH_CORE_STAGES_H_
