// Name folding and code-unit comparison run inside every sort of the school's lists.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "utils/text.h"

namespace {

// Accented Latin, ß, Œ and Cyrillic put multi-byte UTF-8 into both benchmarks; the list is built
// once, on first use.
const std::vector<std::string>& names() {
    static const std::vector<std::string> n = {"Ángel Pérez", "Straße",     "João Gonçalves", "Ñandú",
                                               "Zoë Müller",  "Physics 2B", "Œuvre",          "Лекция"};
    return n;
}

void BM_ToUpper(benchmark::State& state) {
    for (auto _ : state) {
        // One iteration folds all eight names, and DoNotOptimize keeps the unused results from
        // being removed.
        for (const auto& n : names()) benchmark::DoNotOptimize(morvalen::text::toUpper(n));
    }
}
BENCHMARK(BM_ToUpper);

void BM_CompareUtf16(benchmark::State& state) {
    for (auto _ : state) {
        const auto& n = names();
        // Starts at 1 to compare neighbours: seven comparisons an iteration.
        for (std::size_t i = 1; i < n.size(); ++i)
            benchmark::DoNotOptimize(morvalen::text::compareUtf16(n[i - 1], n[i]));
    }
}
BENCHMARK(BM_CompareUtf16);

}  // namespace
