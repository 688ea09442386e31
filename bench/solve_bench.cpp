// The solver and the period check of both editions against their
// baselines: a plain loop on long double pairs for the long-double solver;
// for the multi-precision one the peer's GNU MPC loop, the MPC loop with our
// guards and the bare MPFR loop, and the same check written on MPC.  Each
// iteration runs ours and then each baseline; the benchmark's time is ours
// alone (its CPU time covers all), and each ratio is a counter.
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
bool same_center(const mpcomplex& kit, mpfr_srcptr re, mpfr_srcptr im)
{
    mpfr_t diff;
    mpfr_init2(diff, mpreal::precision);
    mpfr_sub(diff, kit.re().get_mpfr(), re, MPFR_RNDN);
    const double dre = std::fabs(mpfr_get_d(diff, MPFR_RNDN));
    mpfr_sub(diff, kit.im().get_mpfr(), im, MPFR_RNDN);
    const double dim = std::fabs(mpfr_get_d(diff, MPFR_RNDN));
    mpfr_clear(diff);
    return dre < 1e-45 && dim < 1e-45;
}

// Nanoseconds per orbit step of a Newton pass.
double ns_per_step(double seconds, int newton_steps, std::int32_t period)
{
    return seconds * 1e9 / (static_cast<double>(newton_steps) * period);
}

// The solver against the three baselines, in turns in every iteration:
// the peer's MPC loop (no guards), the MPC loop with our guards, and the
// kit's own formulas on bare MPFR calls.  Before timing, each baseline must
// make the same Newton steps to the same center (the MPFR loop to the very
// same bits).
void solve_mp(benchmark::State& state, const start_point* point)
{
    const start_point& s = *point;
    const mpcomplex c = start_of<mp_edition>(s);
    mpcomplex center;
    const int steps = newton_steps_of<mp_edition>(s, c, center);
    mpc_peer_solver peer(s.re, s.im);
    mpc_guarded_solver guarded(s.re, s.im);
    mpfr_solver bare(s.re, s.im);
    const int peer_steps = peer.solve(s.period);
    const int guarded_steps = guarded.solve(s.period);
    const int bare_steps = bare.solve(s.period);
    if (steps == 0 || check_period<mp_edition>(center) != s.period) {
        state.SkipWithError("the solver does not reach a center of this period");
        return;
    }
    if (peer_steps != steps || !same_center(center, mpc_realref(peer.center()), mpc_imagref(peer.center())) ||
        guarded_steps != steps ||
        !same_center(center, mpc_realref(guarded.center()), mpc_imagref(guarded.center()))) {
        state.SkipWithError("an MPC loop does not make the same Newton steps to the same center");
        return;
    }
    if (bare_steps != steps || !mpfr_equal_p(bare.center_re(), center.re().get_mpfr()) ||
        !mpfr_equal_p(bare.center_im(), center.im().get_mpfr())) {
        state.SkipWithError("the bare MPFR loop does not give the solver's very bits");
        return;
    }

    const std::vector<double> t = time_round_robin(
        state, [&] { return solve_nucleus<mp_edition>(s.period, c); }, [&] { return peer.solve(s.period); },
        [&] { return guarded.solve(s.period); }, [&] { return bare.solve(s.period); });
    const double ours = ns_per_step(t[0], steps, s.period);
    state.counters["newton_steps"] = steps;
    state.counters["step_ns"] = ours;
    state.counters["peer_mpc_step_ns"] = ns_per_step(t[1], steps, s.period);
    state.counters["guarded_mpc_step_ns"] = ns_per_step(t[2], steps, s.period);
    state.counters["mpfr_step_ns"] = ns_per_step(t[3], steps, s.period);
    state.counters["mp_per_peer_mpc"] = t[0] / t[1];
    state.counters["mp_per_guarded_mpc"] = t[0] / t[2];
    state.counters["mp_per_mpfr"] = t[0] / t[3];
}

void check_ld(benchmark::State& state, const start_point* point)
{
    const start_point& s = *point;
    const ldcomplex center = solve_nucleus<ld_edition>(s.period, start_of<ld_edition>(s));
    if (check_period<ld_edition>(center) != s.period) {
        state.SkipWithError("the check does not confirm the period");
        return;
    }
    for (auto _ : state) {
        std::int32_t k = check_period<ld_edition>(center);
        benchmark::DoNotOptimize(k);
    }
    // One item per orbit step.
    state.SetItemsProcessed(state.iterations() * s.period);
}

// The check at the center against the same check written on GNU MPC, in
// turns; per orbit step, the check's steps being the period found.
void check_mp(benchmark::State& state, const start_point* point)
{
    const start_point& s = *point;
    const mpcomplex center = solve_nucleus<mp_edition>(s.period, start_of<mp_edition>(s));
    mpc_t textbook_center;
    mpc_init2(textbook_center, mpreal::precision);
    mpfr_set(mpc_realref(textbook_center), center.re().get_mpfr(), MPFR_RNDN);
    mpfr_set(mpc_imagref(textbook_center), center.im().get_mpfr(), MPFR_RNDN);
    if (check_period<mp_edition>(center) != s.period || mpc_check_period(textbook_center) != s.period) {
        state.SkipWithError("a check does not confirm the period");
        mpc_clear(textbook_center);
        return;
    }
    const std::vector<double> t = time_round_robin(
        state, [&] { return check_period<mp_edition>(center); },
        [&] { return mpc_check_period(textbook_center); });
    mpc_clear(textbook_center);
    state.counters["step_ns"] = t[0] * 1e9 / s.period;
    state.counters["mpc_step_ns"] = t[1] * 1e9 / s.period;
    state.counters["mp_per_mpc"] = t[0] / t[1];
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
            if (mp_edition::norm_greater(d, bound)) break;
            z = z * z + w;
            if (mp_edition::norm_greater(z, bound)) break;
        }
        mpcomplex q = z / d;
        benchmark::DoNotOptimize(q);
    }
    state.SetItemsProcessed(state.iterations() * s.period);
}

const bool registered = [] {
    register_for_start_points("solve_ld", solve_ld, benchmark::kMicrosecond, true);
    register_for_start_points("solve_mp", solve_mp, benchmark::kMillisecond, true);
    register_for_start_points("check_ld", check_ld, benchmark::kMicrosecond);
    register_for_start_points("check_mp", check_mp, benchmark::kMillisecond, true);
    benchmark::RegisterBenchmark("newton_pass_mp/p3275", newton_pass_mp, &start_points[3])
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
