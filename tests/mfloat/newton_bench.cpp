// Speed of the kit where the multi-precision edition spends its time: the
// orbit step of a Newton pass and a whole solve at a high period.
#include <benchmark/benchmark.h>

#include <cstring>

#include "mp_edition.h"
#include "solver.h"

namespace {

mpcomplex point(const char* re, const char* im)
{
    return mpcomplex(mpreal(re, std::strlen(re)), mpreal(im, std::strlen(im)));
}

// One orbit step with its derivative and both guards, as the solver makes
// it, repeated for one Newton pass at period 3275.
void newton_pass(benchmark::State& state)
{
    const mpcomplex w = point("-0.3053724787377", "0.6211969839166");
    const mpcomplex one(1.0L);
    const mpreal bound = mp_edition::overflow_bound();
    for (auto _ : state) {
        mpcomplex z(0.0L);
        mpcomplex d(0.0L);
        for (int j = 0; j < 3275; ++j) {
            d = mp_edition::twice(z) * d + one;
            if (norm(d) > bound) break;
            z = z * z + w;
            if (norm(z) > bound) break;
        }
        mpcomplex q = z / d;
        benchmark::DoNotOptimize(q);
    }
    state.SetItemsProcessed(state.iterations() * 3275);
}
BENCHMARK(newton_pass)->Unit(benchmark::kMillisecond);

void solve_3275(benchmark::State& state)
{
    const mpcomplex c = point("-0.3053724787377", "0.6211969839166");
    for (auto _ : state) {
        mpcomplex center = solve_nucleus<mp_edition>(3275, c);
        benchmark::DoNotOptimize(center);
    }
}
BENCHMARK(solve_3275)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
