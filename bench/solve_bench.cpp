// The solver and the period check of both editions, the solver against its
// baseline: a plain loop on long double pairs for the long-double edition,
// the textbook GNU MPC loop for the multi-precision one.  Each iteration runs
// the solver and then its baseline; the benchmark's time is the solver's
// alone (its CPU time covers both), and each ratio is a counter.
#include <benchmark/benchmark.h>

#include <cmath>

#include "baselines.h"
#include "bench_support.h"
#include "check.h"

namespace {

void solve_ld(benchmark::State& state, const start_point* point)
{
    const start_point& s = *point;
    const ldcomplex c = start_of<ld_edition>(s);
    ldcomplex center;
    const int steps = newton_steps_of<ld_edition>(s, c, center);
    const plain_ld_result plain = plain_ld_solve(s.period, real(c), imag(c));
    if (steps == 0 || check_period<ld_edition>(center) != s.period) {
        state.SkipWithError("the solver does not reach a center of this period");
        return;
    }
    // Same operations in the same order give the same bits; anything else
    // means the two loops do not do the same work.
    if (plain.newton_steps != steps || plain.re != real(center) || plain.im != imag(center)) {
        state.SkipWithError("the plain loop differs from the solver");
        return;
    }

    const turn_times t = time_in_turns(
        state, [&] { return solve_nucleus<ld_edition>(s.period, c); },
        [&] { return plain_ld_solve(s.period, real(c), imag(c)); });
    state.counters["newton_steps"] = steps;
    state.counters["plain_s"] = t.baseline;
    state.counters["ld_per_plain"] = t.edition / t.baseline;
}

// True when the two centers agree far beyond the 37 digits the report
// prints: both loops then converged to the same root.
bool same_center(const mpcomplex& kit, mpc_srcptr textbook)
{
    mpfr_t diff;
    mpfr_init2(diff, mpreal::precision);
    mpfr_sub(diff, real(kit).get_mpfr(), mpc_realref(textbook), MPFR_RNDN);
    const double dre = std::fabs(mpfr_get_d(diff, MPFR_RNDN));
    mpfr_sub(diff, imag(kit).get_mpfr(), mpc_imagref(textbook), MPFR_RNDN);
    const double dim = std::fabs(mpfr_get_d(diff, MPFR_RNDN));
    mpfr_clear(diff);
    return dre < 1e-45 && dim < 1e-45;
}

void solve_mp(benchmark::State& state, const start_point* point)
{
    const start_point& s = *point;
    const mpcomplex c = start_of<mp_edition>(s);
    mpcomplex center;
    const int steps = newton_steps_of<mp_edition>(s, c, center);
    mpc_solver textbook(s.re, s.im);
    const int textbook_steps = textbook.solve(s.period);
    if (steps == 0 || check_period<mp_edition>(center) != s.period) {
        state.SkipWithError("the solver does not reach a center of this period");
        return;
    }
    if (textbook_steps != steps || !same_center(center, textbook.center())) {
        state.SkipWithError("the MPC loop does not make the same Newton steps to the same center");
        return;
    }

    const turn_times t = time_in_turns(
        state, [&] { return solve_nucleus<mp_edition>(s.period, c); },
        [&] { return textbook.solve(s.period); });
    const double edition_step = t.edition / steps;
    const double textbook_step = t.baseline / steps;
    state.counters["newton_steps"] = steps;
    state.counters["step_s"] = edition_step;
    state.counters["mpc_step_s"] = textbook_step;
    state.counters["mpc_per_mp"] = textbook_step / edition_step;
}

template <class E>
void check(benchmark::State& state, const start_point* point)
{
    const start_point& s = *point;
    const typename E::complex_type center = solve_nucleus<E>(s.period, start_of<E>(s));
    if (check_period<E>(center) != s.period) {
        state.SkipWithError("the check does not confirm the period");
        return;
    }
    for (auto _ : state) {
        std::int32_t k = check_period<E>(center);
        benchmark::DoNotOptimize(k);
    }
    // One item per orbit step.
    state.SetItemsProcessed(state.iterations() * s.period);
}

// One Newton pass of the multi-precision solver written out on the kit:
// p orbit steps with both guards, then the quotient.  Where a profile of the
// kit starts.
void newton_pass_mp(benchmark::State& state, const start_point* point)
{
    const start_point& s = *point;
    const mpcomplex w = start_of<mp_edition>(s);
    const mpcomplex one(1.0L);
    const mpreal bound = mp_edition::overflow_bound();
    for (auto _ : state) {
        mpcomplex z(0.0L);
        mpcomplex d(0.0L);
        for (std::int32_t j = 0; j < s.period; ++j) {
            d = mp_edition::twice(z) * d + one;
            if (norm(d) > bound) break;
            z = z * z + w;
            if (norm(z) > bound) break;
        }
        mpcomplex q = z / d;
        benchmark::DoNotOptimize(q);
    }
    state.SetItemsProcessed(state.iterations() * s.period);
}

const bool registered = [] {
    register_for_start_points("solve_ld", solve_ld, benchmark::kMicrosecond, true);
    register_for_start_points("solve_mp", solve_mp, benchmark::kMillisecond, true);
    register_for_start_points("check_ld", check<ld_edition>, benchmark::kMicrosecond);
    register_for_start_points("check_mp", check<mp_edition>, benchmark::kMillisecond);
    benchmark::RegisterBenchmark("newton_pass_mp/p3275", newton_pass_mp, &start_points[3])
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
