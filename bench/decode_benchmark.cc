// Decoder throughput: Shift_JIS list text to UTF-8, and the list reader
// (check, then every entry found and decoded) on the same bytes.
#include <benchmark/benchmark.h>

#include <string>

#include "shift_jis.h"
#include "url_list.h"

namespace {

// A list of URLs with katakana and kanji titles, CR LF line ends.
std::string sample_list(size_t lines) {
  std::string list;
  for (size_t i = 0; i < lines; ++i) {
    list += "https://www.video.example/watch?v=" + std::to_string(i * 7919) +
            "&t=\x83\x65\x83\x58\x83\x67\x93\xfa\x96\x7b\xb1\xb2\r\n";
  }
  return list;
}

void BM_DecodeShiftJis(benchmark::State& state) {
  const std::string bytes = sample_list(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    std::string text;
    benchmark::DoNotOptimize(decode_shift_jis(bytes, &text));
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeShiftJis)->Arg(1000)->Arg(100000);

void BM_ListReader(benchmark::State& state) {
  const std::string bytes = sample_list(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    const UrlList list(bytes, "youtube_url.txt");
    std::string entry;
    size_t position = 0;
    while (list.next(&position, &entry))
      benchmark::DoNotOptimize(entry.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ListReader)->Arg(1000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
