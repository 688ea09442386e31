// nucleus-find at depth: the solve of a given period (what `nucleus-find -p
// P` does) and the whole search, at components of about 1e-100, 1e-300 and
// 1e-1000 (tests/deep/components.txt: julia6, julia8, julia10), from a start
// point inside each and from a view's center 10^20 sizes away.
//
// Baselines, in the same run, each iteration running all in turn:
//   - plain Newton on MPFR at the same precision, z and dz/dc by hand, from
//     the same start point, stopping when the step is below 2^(16 - bits)|c|
//     (tests/support/mpfr_reference.h): the loop a user would write;
//   - one full-precision orbit of P steps, z only, at the same precision:
//     the floor, since no method knows the nucleus without one such orbit.
// Counters: solve_per_plain (target at most 1/2), solve_per_orbit (at most
// 4), search_per_plain (the search without a period, at most 2).
#include <benchmark/benchmark.h>
#include <mpfr.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "big_edition.h"
#include "bigreal.h"
#include "find_run.h"
#include "full_precision.h"
#include "mpfr_reference.h"
#include "perturbation.h"

namespace {

struct deep_row {
    std::string name;
    std::int32_t period = 0;
    std::string re, im;
};

// The rows of the deep table named, read from the source tree.
std::vector<deep_row> table_rows(const std::vector<std::string>& names)
{
    std::vector<deep_row> rows;
    std::ifstream in(NUCLEUS_DEEP_TABLE);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        deep_row row;
        std::string family, label, offset, size, angle, shape, inside;
        words >> row.name >> family >> label >> row.period >> offset >> size >> angle >> shape >> inside >> row.re >>
            row.im;
        for (const auto& n : names)
            if (row.name == n) rows.push_back(row);
    }
    return rows;
}

// One z-only orbit of p steps at `bits`, in place.
double orbit_seconds(const deep_row& row, mpfr_prec_t bits)
{
    mpfr_pair c(row.re.c_str(), row.im.c_str(), bits);
    mpfr_t zr, zi, a, b;
    mpfr_inits2(bits, zr, zi, a, b, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_zero(zr, 1);
    mpfr_set_zero(zi, 1);
    const auto t0 = bench_clock::now();
    for (std::int32_t k = 0; k < row.period; ++k) {
        mpfr_sqr(a, zr, MPFR_RNDN);
        mpfr_sqr(b, zi, MPFR_RNDN);
        mpfr_mul(zi, zr, zi, MPFR_RNDN);
        mpfr_mul_2ui(zi, zi, 1, MPFR_RNDN);
        mpfr_add(zi, zi, c.im, MPFR_RNDN);
        mpfr_sub(zr, a, b, MPFR_RNDN);
        mpfr_add(zr, zr, c.re, MPFR_RNDN);
    }
    const double s = seconds_between(t0, bench_clock::now());
    benchmark::DoNotOptimize(mpfr_get_d(zr, MPFR_RNDN));
    mpfr_clears(zr, zi, a, b, static_cast<mpfr_ptr>(nullptr));
    return s;
}

void deep(benchmark::State& state, const deep_row* r)
{
    const deep_row& row = *r;
    find_location given;
    given.real_word = row.re;
    given.imag_word = row.im;
    given.period = row.period;
    find_location search = given;
    search.period = 0;
    find_settings settings;
    settings.max_period = std::max(row.period, default_max_period);

    const find_report first = run_find_location(given, settings, nullptr);
    if (first.rows.size() != 1 || first.rows[0].period != std::to_string(row.period)) {
        state.SkipWithError("the solve does not reach the row's period");
        return;
    }
    const long bits = std::stol(first.rows[0].precision_bits);
    double solve = 0, plain = 0, orbit = 0, whole = 0;
    int plain_steps = 0;
    for (auto _ : state) {
        auto t0 = bench_clock::now();
        const find_report found = run_find_location(given, settings, nullptr);
        auto t1 = bench_clock::now();
        benchmark::DoNotOptimize(found.rows.size());
        solve += seconds_between(t0, t1);
        state.SetIterationTime(seconds_between(t0, t1));

        mpfr_pair c(row.re.c_str(), row.im.c_str(), bits);
        t0 = bench_clock::now();
        plain_steps = reference_nucleus(c, row.period);
        plain += seconds_between(t0, bench_clock::now());

        orbit += orbit_seconds(row, bits);

        t0 = bench_clock::now();
        const find_report walked = run_find_location(search, settings, nullptr);
        whole += seconds_between(t0, bench_clock::now());
        benchmark::DoNotOptimize(walked.rows.size());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["bits"] = static_cast<double>(bits);
    state.counters["plain_steps"] = plain_steps;
    state.counters["plain_s"] = plain / n;
    state.counters["orbit_s"] = orbit / n;
    state.counters["search_s"] = whole / n;
    state.counters["solve_per_plain"] = solve / plain;
    state.counters["solve_per_orbit"] = solve / orbit;
    state.counters["search_per_plain"] = whole / plain;
}

// A shallower level solved from a deeper level's start point inside: its
// nucleus lies far from the start (10^15 to 10^300 of its sizes here).
// Against plain Newton on MPFR from the same start at the solve's bits
// (`plain_s`, `far_per_plain`) and at the start point's (`plain_start_s`,
// `far_per_plain_start`), the bits a user reading the start point's
// digits would run at.
struct far_case {
    std::string from;
    std::int32_t period = 0;
};

void far(benchmark::State& state, const deep_row* r, std::int32_t period)
{
    const deep_row& row = *r;
    find_location given;
    given.real_word = row.re;
    given.imag_word = row.im;
    given.period = period;
    find_settings settings;
    const find_report first = run_find_location(given, settings, nullptr);
    if (first.rows.size() != 1 || first.rows[0].period != std::to_string(period)) {
        state.SkipWithError("the solve does not reach the period");
        return;
    }
    const long bits = std::stol(first.rows[0].precision_bits);
    const long start_bits = start_bits_of(row.re, row.im);
    double solve = 0, plain = 0, plain_start = 0;
    int plain_steps = 0, plain_start_steps = 0;
    for (auto _ : state) {
        auto t0 = bench_clock::now();
        const find_report found = run_find_location(given, settings, nullptr);
        auto t1 = bench_clock::now();
        benchmark::DoNotOptimize(found.rows.size());
        solve += seconds_between(t0, t1);
        state.SetIterationTime(seconds_between(t0, t1));

        mpfr_pair c(row.re.c_str(), row.im.c_str(), bits);
        t0 = bench_clock::now();
        plain_steps = reference_nucleus(c, period);
        plain += seconds_between(t0, bench_clock::now());

        mpfr_pair s(row.re.c_str(), row.im.c_str(), start_bits);
        t0 = bench_clock::now();
        plain_start_steps = reference_nucleus(s, period);
        plain_start += seconds_between(t0, bench_clock::now());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["bits"] = static_cast<double>(bits);
    state.counters["start_bits"] = static_cast<double>(start_bits);
    state.counters["plain_steps"] = plain_steps;
    state.counters["plain_start_steps"] = plain_start_steps;
    state.counters["plain_s"] = plain / n;
    state.counters["plain_start_s"] = plain_start / n;
    state.counters["far_per_plain"] = solve / plain;
    state.counters["far_per_plain_start"] = solve / plain_start;
}

// The reference orbit of a deep solve (make_reference on GNU MPFR at the
// row's bits, each value kept in long double) against the bare z-only
// orbit of the same steps: what keeping the orbit costs beyond making it
// (`reference_per_orbit`).
// With the second words of each value kept too (wide_offset.h), in the
// same iteration: `second_per_orbit`.  At the kit's widths (julia6, 496
// bits) the orbit is the kit's, as the deep solve makes it.
void reference(benchmark::State& state, const deep_row* r, mpfr_prec_t bits)
{
    const deep_row& row = *r;
    double made = 0, bare = 0, with_second = 0;
    for (auto _ : state) {
        mpfr_pair c(row.re.c_str(), row.im.c_str(), bits);
        bigreal_precision at(bits);
        bigcomplex w;
        mpfr_set(w.re().raw(), c.re, MPFR_RNDN);
        mpfr_set(w.im().raw(), c.im, MPFR_RNDN);
        // Each orbit made and freed in turn, so that neither finds the
        // memory of the other's pages.
        const auto t0 = bench_clock::now();
        {
            reference_orbit<long double> z = with_full_precision(bits, [&](auto edition) {
                using E = decltype(edition);
                return make_reference<long double, E>(full_value<E>(w), row.period, [](std::int32_t) {});
            });
            benchmark::DoNotOptimize(z.back());
        }
        const auto t1 = bench_clock::now();
        const auto t2 = bench_clock::now();
        {
            reference_second_words second;
            reference_orbit<long double> z = with_full_precision(bits, [&](auto edition) {
                using E = decltype(edition);
                return make_reference<long double, E>(full_value<E>(w), row.period, [](std::int32_t) {}, &second);
            });
            benchmark::DoNotOptimize(second.back());
            benchmark::DoNotOptimize(z.back());
        }
        const auto t3 = bench_clock::now();
        state.SetIterationTime(seconds_between(t0, t1));
        made += seconds_between(t0, t1);
        with_second += seconds_between(t2, t3);
        bare += orbit_seconds(row, bits);
    }
    state.counters["orbit_s"] = bare / static_cast<double>(state.iterations());
    state.counters["reference_per_orbit"] = made / bare;
    state.counters["second_per_orbit"] = with_second / bare;
}

const std::vector<deep_row>& rows()
{
    static const std::vector<deep_row> r =
        table_rows({"julia6.in", "julia6.far", "julia8.in", "julia8.far", "julia10.in", "julia10.far"});
    return r;
}

const std::vector<deep_row>& far_rows()
{
    static const std::vector<deep_row> r = table_rows({"julia8.in", "julia10.in", "real1000.in"});
    return r;
}

const bool registered = [] {
    // (julia8.in: 4126 and 10802 at 10^15 and 10^26 sizes; julia10.in:
    // 28280 and 102318 at 10^22 and 10^76; real1000.in, the real islands
    // nearest -2: 100, 250, 400 and 500 at 10^59, 10^150, 10^240 and
    // 10^300.)
    static const far_case far_cases[] = {{"julia8.in", 4126},    {"julia8.in", 10802},  {"julia10.in", 28280},
                                         {"julia10.in", 102318}, {"real1000.in", 100},  {"real1000.in", 250},
                                         {"real1000.in", 400},   {"real1000.in", 500}};
    for (const far_case& f : far_cases) {
        for (const deep_row& row : far_rows()) {
            if (row.name != f.from) continue;
            benchmark::RegisterBenchmark(("deep_far/" + row.name + "/" + std::to_string(f.period)).c_str(), far,
                                         &row, f.period)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(3);
        }
    }
    for (const deep_row& row : rows()) {
        if (row.name != "julia6.in" && row.name != "julia8.in" && row.name != "julia10.in") continue;
        benchmark::RegisterBenchmark(("deep_reference/" + row.name).c_str(), reference, &row,
                                     row.period > 100000 ? 3310 : row.period > 10000 ? 1071 : 496)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(row.period > 100000 ? 2 : 10);
    }
    for (const deep_row& row : rows()) {
        benchmark::RegisterBenchmark(("deep/" + row.name).c_str(), deep, &row)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(row.period > 100000 ? 1 : 3);
    }
    return true;
}();

}  // namespace
