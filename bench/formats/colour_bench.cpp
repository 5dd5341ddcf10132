// YV12 -> BGR24 conversion of one D1 picture (704 x 480), as the snapshot path
// and the picture commands convert it.
#include "media/ColorConvert.h"

#include <benchmark/benchmark.h>

#include <vector>

static void BM_ConvertYV12ToBGR24_704x480(benchmark::State& state)
{
    const int w = 704, h = 480;
    std::vector<std::uint8_t> y(w * h), u(w * h / 4), v(w * h / 4), out(w * h * 3);
    for (std::size_t i = 0; i < y.size(); ++i)
        y[i] = static_cast<std::uint8_t>(i * 7);
    for (std::size_t i = 0; i < u.size(); ++i) {
        u[i] = static_cast<std::uint8_t>(i * 3);
        v[i] = static_cast<std::uint8_t>(i * 5);
    }
    for (auto _ : state) {
        ConvertYV12ToBGR24(out.data(), w, y.data(), u.data(), v.data(), w, w / 2, w, h);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_ConvertYV12ToBGR24_704x480);

BENCHMARK_MAIN();
