// odu_PHDtoAPD over a full ring of 15000 logged records; the figure that
// matters is ns_per_record.
#include <benchmark/benchmark.h>

#include <vector>

#include "rv4410.h"

namespace {

void BM_PHDtoAPD(benchmark::State& state) {
  OduSensor sensors[6];
  for (uint32_t i = 0; i < 6; ++i) odu_GetDefaultSensor(i, sensors);
  sensors[5].zeroCode = 100;
  std::vector<OduPhdRecord> records(LogRingSize);
  for (uint32_t i = 0; i < LogRingSize; ++i) {
    records[i].time = static_cast<int32_t>(1700000000 + 60 * i);
    for (int ch = 0; ch < 6; ++ch)
      records[i].code[ch] = static_cast<uint16_t>((i * 13 + ch * 977) % 4096);
  }
  // A few missing values, as a real log has.
  for (uint32_t i = 0; i < LogRingSize; i += 97)
    records[i].code[i % 6] = 0x8000;
  std::vector<OduApdRecord> out(LogRingSize);

  for (auto _ : state) {
    odu_PHDtoAPD(records.data(), out.data(), 0, LogRingSize, sensors);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * LogRingSize);
  state.counters["ns_per_record"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * LogRingSize * 1e-9,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PHDtoAPD)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
