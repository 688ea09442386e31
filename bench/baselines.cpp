/*
 * Finds the center of a period-p component by Newton's method, in plain long double, in GNU MPC
 * and in bare MPFR, and checks a center's period. Each Newton pass runs p orbit steps from z = d =
 * 0, carrying the derivative d beside z, then moves the estimate w by z / d. A solve ends when the
 * z of a pass is below the tolerance, or fails once the step limit is reached. The solver objects
 * allocate their numbers once and keep w after a solve, so the center is read from the object
 * afterwards.
 */
#include "baselines.h"

#include <cmath>

#include "ld_edition.h"
#include "mp_edition.h"

plain_ld_result plain_ld_solve(std::int32_t p, long double c_re, long double c_im)
{
    const long double bound = ld_edition::overflow_bound();
    const long double tolerance = ld_edition::tolerance;
    long double wx = c_re, wy = c_im;
    for (int n = 0; n < ld_edition::newton_steps; ++n) {
        long double zx = 0.0L, zy = 0.0L;
        long double dx = 0.0L, dy = 0.0L;
        for (std::int32_t j = 0; j < p; ++j) {
            // The zero products stay because IEEE arithmetic can show them: with zx = -0 and zy =
            // -1 this gives +0, where 2 * zx alone gives -0.
            const long double tx = 2.0L * zx - 0.0L * zy;
            const long double ty = 2.0L * zy + 0.0L * zx;
            // The derivative needs the z from before this step, so it comes first. For p = 2, d
            // goes 1, then 2w + 1, while z goes w, then w^2 + w.
            const long double ex = tx * dx - ty * dy;
            const long double ey = tx * dy + ty * dx;
            dx = ex + 1.0L;
            dy = ey + 0.0L;
            if (dx * dx + dy * dy > bound) return {0.0L, 0.0L, 0};
            const long double sx = zx * zx - zy * zy;
            const long double sy = zx * zy + zy * zx;
            zx = sx + wx;
            zy = sy + wy;
            if (zx * zx + zy * zy > bound) return {0.0L, 0.0L, 0};
        }
        const long double m = dx * dx + dy * dy;
        // With p = 2 and w = -0.5, d is 2 * -0.5 + 1 = 0 and the quotient below would divide by
        // zero.
        if (m == 0.0L) return {0.0L, 0.0L, 0};
        const long double qx = (zx * dx + zy * dy) / m;
        const long double qy = (zy * dx - zx * dy) / m;
        wx = wx - qx;
        wy = wy - qy;
        // The z tested belongs to the w before the correction, so the w returned is one step
        // further on.
        if (sqrtl(zx * zx + zy * zy) < tolerance) return {wx, wy, n + 1};
    }
    return {0.0L, 0.0L, 0};
}

namespace {
constexpr mpfr_prec_t bits = mpreal::precision;
constexpr mpc_rnd_t crnd = MPC_RNDNN;
constexpr mpfr_rnd_t rnd = MPFR_RNDN;
}  // namespace

mpc_newton::mpc_newton(const char* re, const char* im)
{
    // These start as NaN: w_ has no value to read until solve() sets it, and bound_ is set only by
    // the guarded solver.
    for (mpc_ptr x : {c_, w_, z_, d_, t_, q_}) mpc_init2(x, bits);
    for (mpfr_ptr x : {n_, bound_, tolerance_}) mpfr_init2(x, bits);
    mpfr_set_ld(tolerance_, mp_edition::tolerance, rnd);
    mpfr_set_str(mpc_realref(c_), re, 10, rnd);
    mpfr_set_str(mpc_imagref(c_), im, 10, rnd);
}

mpc_newton::~mpc_newton()
{
    // Both lists must match the constructor's, or a number leaks or is cleared without having been
    // initialised.
    for (mpc_ptr x : {c_, w_, z_, d_, t_, q_}) mpc_clear(x);
    for (mpfr_ptr x : {n_, bound_, tolerance_}) mpfr_clear(x);
}

void mpc_newton::start_pass()
{
    mpc_set_ui(z_, 0, crnd);
    mpc_set_ui(d_, 0, crnd);
}

bool mpc_newton::correct()
{
    mpc_div(q_, z_, d_, crnd);
    mpc_sub(w_, w_, q_, crnd);
    mpc_abs(n_, z_, rnd);
    // A comparison with NaN is false, so a pass that ended in NaN does not count as converged.
    return mpfr_less_p(n_, tolerance_);
}

int mpc_peer_solver::solve(std::int32_t p)
{
    // Restarting from c_ makes repeated calls do the same work.
    mpc_set(w_, c_, crnd);
    for (int n = 0; n < mp_edition::newton_steps; ++n) {
        start_pass();
        for (std::int32_t j = 0; j < p; ++j) {
            mpc_mul(d_, z_, d_, crnd);
            mpc_mul_2ui(d_, d_, 1, crnd);
            mpc_add_ui(d_, d_, 1, crnd);
            mpc_sqr(z_, z_, crnd);
            mpc_add(z_, z_, w_, crnd);
        }
        if (correct()) return n + 1;
    }
    return 0;
}

int mpc_guarded_solver::solve(std::int32_t p)
{
    // Read at every call, as the edition's solver makes its bound.
    mpfr_set_str(bound_, "1.e4932", 10, rnd);
    mpc_set(w_, c_, crnd);
    for (int n = 0; n < mp_edition::newton_steps; ++n) {
        start_pass();
        for (std::int32_t j = 0; j < p; ++j) {
            mpc_mul_2ui(t_, z_, 1, crnd);
            mpc_mul(d_, t_, d_, crnd);
            mpc_add_ui(d_, d_, 1, crnd);
            mpc_norm(n_, d_, rnd);
            // Leaves w_ at the last estimate, so the return value must be tested before center()
            // is used.
            if (mpfr_greater_p(n_, bound_)) return 0;
            mpc_sqr(z_, z_, crnd);
            mpc_add(z_, z_, w_, crnd);
            mpc_norm(n_, z_, rnd);
            if (mpfr_greater_p(n_, bound_)) return 0;
        }
        if (correct()) return n + 1;
    }
    return 0;
}

mpfr_solver::mpfr_solver(const char* re, const char* im)
{
    for (mpfr_ptr x : {cr_, ci_, wr_, wi_, zr_, zi_, dr_, di_, tr_, ti_, a_, b_, m_, tolerance_}) mpfr_init2(x, bits);
    mpfr_set_ld(tolerance_, mp_edition::tolerance, rnd);
    mpfr_set_str(cr_, re, 10, rnd);
    mpfr_set_str(ci_, im, 10, rnd);
}

mpfr_solver::~mpfr_solver()
{
    for (mpfr_ptr x : {cr_, ci_, wr_, wi_, zr_, zi_, dr_, di_, tr_, ti_, a_, b_, m_, tolerance_}) mpfr_clear(x);
}

int mpfr_solver::solve(std::int32_t p)
{
    mpfr_set(wr_, cr_, rnd);
    mpfr_set(wi_, ci_, rnd);
    for (int n = 0; n < mp_edition::newton_steps; ++n) {
        mpfr_set_zero(zr_, 1);
        mpfr_set_zero(zi_, 1);
        mpfr_set_zero(dr_, 1);
        mpfr_set_zero(di_, 1);
        for (std::int32_t j = 0; j < p; ++j) {
            // d = 2z d + 1: (tr + ti i)(dr + di i) with t = 2z.
            mpfr_mul_2ui(tr_, zr_, 1, rnd);
            mpfr_mul_2ui(ti_, zi_, 1, rnd);
            mpfr_mul(a_, tr_, dr_, rnd);
            mpfr_mul(b_, ti_, di_, rnd);
            // m_ holds this product because the next line overwrites di_, while dr_ must keep its
            // old value until then.
            mpfr_mul(m_, tr_, di_, rnd);
            mpfr_mul(di_, ti_, dr_, rnd);
            mpfr_add(di_, m_, di_, rnd);
            mpfr_sub(dr_, a_, b_, rnd);
            mpfr_add_ui(dr_, dr_, 1, rnd);
            // z = z^2 + w: zr^2 - zi^2 + 2 zr zi i.
            mpfr_sqr(a_, zr_, rnd);
            mpfr_sqr(b_, zi_, rnd);
            // zi_ can be overwritten now that b_ holds its square; zr_ must still be the old value
            // here.
            mpfr_mul(zi_, zr_, zi_, rnd);
            mpfr_mul_2ui(zi_, zi_, 1, rnd);
            mpfr_sub(zr_, a_, b_, rnd);
            mpfr_add(zr_, zr_, wr_, rnd);
            mpfr_add(zi_, zi_, wi_, rnd);
        }
        // q = z / d = ((zr dr + zi di) + (zi dr - zr di) i) / (dr^2 + di^2).
        mpfr_sqr(m_, dr_, rnd);
        mpfr_sqr(a_, di_, rnd);
        mpfr_add(m_, m_, a_, rnd);
        mpfr_mul(a_, zr_, dr_, rnd);
        mpfr_mul(b_, zi_, di_, rnd);
        mpfr_add(tr_, a_, b_, rnd);
        mpfr_div(tr_, tr_, m_, rnd);
        mpfr_mul(a_, zi_, dr_, rnd);
        mpfr_mul(b_, zr_, di_, rnd);
        mpfr_sub(ti_, a_, b_, rnd);
        mpfr_div(ti_, ti_, m_, rnd);
        mpfr_sub(wr_, wr_, tr_, rnd);
        mpfr_sub(wi_, wi_, ti_, rnd);
        mpfr_hypot(m_, zr_, zi_, rnd);
        if (mpfr_less_p(m_, tolerance_)) return n + 1;
    }
    return 0;
}

std::int32_t mpc_check_period(mpc_srcptr center)
{
    mpc_t z, P, t;
    mpfr_t n, m, escape, multiplier, orbit;
    for (mpc_ptr x : {z, P, t}) mpc_init2(x, bits);
    for (mpfr_ptr x : {n, m, escape, multiplier, orbit}) mpfr_init2(x, bits);
    mpfr_set_ld(escape, mp_edition::escape_bound, rnd);
    mpfr_set_ld(multiplier, mp_edition::multiplier_threshold, rnd);
    mpfr_set_ld(orbit, mp_edition::orbit_threshold, rnd);
    mpc_set_ui(z, 0, crnd);
    mpc_set_ui(P, 1, crnd);
    std::int32_t found = 0;
    // The largest period that can be reported is check_steps - 1.
    for (std::int32_t k = 1; k < mp_edition::check_steps; ++k) {
        mpc_sqr(z, z, crnd);
        mpc_add(z, z, center, crnd);
        mpc_mul_2ui(t, z, 1, crnd);
        // P takes z after its update, so its first factor is 2c and not 0. For center -1, z goes
        // -1, 0 and P goes -2, 0, so both norms are 0 at k = 2.
        mpc_mul(P, P, t, crnd);
        // norm(z) once for both of its comparisons, as one would write it.
        mpc_norm(n, z, rnd);
        // Leaves by break so that the numbers are still cleared below; found stays 0.
        if (mpfr_greater_p(n, escape)) break;
        mpc_norm(m, P, rnd);
        if (mpfr_less_p(m, multiplier)) {
            found = k;
            break;
        }
        if (mpfr_less_p(n, orbit)) {
            found = k;
            break;
        }
    }
    for (mpc_ptr x : {z, P, t}) mpc_clear(x);
    for (mpfr_ptr x : {n, m, escape, multiplier, orbit}) mpfr_clear(x);
    return found;
}
