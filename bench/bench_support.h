// Pieces shared by the benchmark files.
#ifndef BENCH_BENCH_SUPPORT_H
#define BENCH_BENCH_SUPPORT_H

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "cases.h"
#include "edition_support.h"
#include "ld_edition.h"
#include "mp_edition.h"
#include "solver.h"

using bench_clock = std::chrono::steady_clock;

inline double seconds_between(bench_clock::time_point a, bench_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Mean seconds per iteration of an edition's call and of its baseline.
struct turn_times {
    double edition = 0.0;
    double baseline = 0.0;
};

// Runs the edition's call and then the baseline in every iteration, so
// that a change of machine load or clock speed falls on both alike; the
// benchmark's own (manual) time is the edition's.
template <class Edition, class Baseline>
turn_times time_in_turns(benchmark::State& state, Edition edition, Baseline baseline)
{
    turn_times t;
    for (auto _ : state) {
        const auto t0 = bench_clock::now();
        auto r = edition();
        benchmark::DoNotOptimize(r);
        const auto t1 = bench_clock::now();
        auto b = baseline();
        benchmark::DoNotOptimize(b);
        const auto t2 = bench_clock::now();
        state.SetIterationTime(seconds_between(t0, t1));
        t.edition += seconds_between(t0, t1);
        t.baseline += seconds_between(t1, t2);
    }
    t.edition /= static_cast<double>(state.iterations());
    t.baseline /= static_cast<double>(state.iterations());
    return t;
}

// The same for several baselines: mean seconds per iteration of the
// edition's call (the benchmark's manual time) and of each baseline, all run
// in turn in every iteration.
template <class Edition, class... Baselines>
std::vector<double> time_round_robin(benchmark::State& state, Edition edition, Baselines... baselines)
{
    std::vector<double> t(1 + sizeof...(Baselines), 0.0);
    for (auto _ : state) {
        auto t0 = bench_clock::now();
        auto r = edition();
        benchmark::DoNotOptimize(r);
        auto t1 = bench_clock::now();
        state.SetIterationTime(seconds_between(t0, t1));
        t[0] += seconds_between(t0, t1);
        std::size_t i = 1;
        auto run = [&](auto& baseline) {
            const auto b0 = bench_clock::now();
            auto b = baseline();
            benchmark::DoNotOptimize(b);
            t[i++] += seconds_between(b0, bench_clock::now());
        };
        (run(baselines), ...);
    }
    for (double& x : t) x /= static_cast<double>(state.iterations());
    return t;
}

// The start point as the edition's program reads it from the two words.
template <class E>
typename E::complex_type start_of(const start_point& s)
{
    return complex_from<E>(s.re, s.im);
}

// Registers fn once for every start point, as "name/p<period>"; with
// manual_time, fn reports its own iteration times.
template <class F>
void register_for_start_points(const char* name, F fn, benchmark::TimeUnit unit, bool manual_time = false)
{
    for (const start_point& s : start_points) {
        const std::string full = std::string(name) + "/" + s.name;
        benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(full.c_str(), fn, &s)->Unit(unit);
        if (manual_time) b->UseManualTime();
    }
}

// Newton steps that E's solver makes from s (the last one being the step
// whose orbit passed the tolerance); 0 when it fails.
template <class E>
int newton_steps_of(const start_point& s, const typename E::complex_type& c,
                    typename E::complex_type& center)
{
    counting<E>::reset();
    center = solve_nucleus<counting<E>>(s.period, c);
    if (center == typename E::complex_type(0.0L)) return 0;
    return static_cast<int>(counting<E>::orbit_steps / s.period);
}

#endif
