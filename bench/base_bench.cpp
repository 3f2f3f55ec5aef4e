// The bare text pass every parser pays for: decode the bytes and split them into trimmed lines.
// Parser benchmarks report their speed as a ratio to this.
#include <benchmark/benchmark.h>

#include <string>

#include "base/text.h"

namespace {

std::string sample_text() {
  std::string text;
  for (int i = 0; i < 20000; ++i) {
    text += "Seat " + std::to_string(i % 6 + 1) + ": player" + std::to_string(i) +
            " ($100.00 in chips)\r\n";
    text += "player" + std::to_string(i) + ": raises $2.00 to $3.00\r\n";
  }
  return text;
}

void BM_DecodeAndSplit(benchmark::State& state) {
  const std::string bytes = sample_text();
  for (auto _ : state) {
    std::string text = quillrake::base::decode_text(bytes);
    size_t n = 0;
    for (auto line : quillrake::base::split_lines(text)) n += quillrake::base::trim(line).size();
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeAndSplit);

}  // namespace

BENCHMARK_MAIN();
