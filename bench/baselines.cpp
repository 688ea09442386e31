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
            const long double tx = 2.0L * zx - 0.0L * zy;
            const long double ty = 2.0L * zy + 0.0L * zx;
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
        if (m == 0.0L) return {0.0L, 0.0L, 0};
        const long double qx = (zx * dx + zy * dy) / m;
        const long double qy = (zy * dx - zx * dy) / m;
        wx = wx - qx;
        wy = wy - qy;
        if (sqrtl(zx * zx + zy * zy) < tolerance) return {wx, wy, n + 1};
    }
    return {0.0L, 0.0L, 0};
}

namespace {
constexpr mpfr_prec_t bits = mpreal::precision;
constexpr mpc_rnd_t crnd = MPC_RNDNN;
constexpr mpfr_rnd_t rnd = MPFR_RNDN;
}  // namespace

mpc_solver::mpc_solver(const char* re, const char* im)
{
    for (mpc_ptr x : {c_, w_, z_, d_, t_, q_}) mpc_init2(x, bits);
    for (mpfr_ptr x : {n_, bound_, tolerance_}) mpfr_init2(x, bits);
    mpfr_set_ld(tolerance_, mp_edition::tolerance, rnd);
    mpfr_set_str(mpc_realref(c_), re, 10, rnd);
    mpfr_set_str(mpc_imagref(c_), im, 10, rnd);
}

mpc_solver::~mpc_solver()
{
    for (mpc_ptr x : {c_, w_, z_, d_, t_, q_}) mpc_clear(x);
    for (mpfr_ptr x : {n_, bound_, tolerance_}) mpfr_clear(x);
}

int mpc_solver::solve(std::int32_t p)
{
    // Read at every call, as the edition's solver makes its bound.
    mpfr_set_str(bound_, "1.e4932", 10, rnd);
    mpc_set(w_, c_, crnd);
    for (int n = 0; n < mp_edition::newton_steps; ++n) {
        mpc_set_ui(z_, 0, crnd);
        mpc_set_ui(d_, 0, crnd);
        for (std::int32_t j = 0; j < p; ++j) {
            mpc_mul_2ui(t_, z_, 1, crnd);
            mpc_mul(d_, t_, d_, crnd);
            mpc_add_ui(d_, d_, 1, crnd);
            mpc_norm(n_, d_, rnd);
            if (mpfr_greater_p(n_, bound_)) return 0;
            mpc_sqr(z_, z_, crnd);
            mpc_add(z_, z_, w_, crnd);
            mpc_norm(n_, z_, rnd);
            if (mpfr_greater_p(n_, bound_)) return 0;
        }
        mpc_div(q_, z_, d_, crnd);
        mpc_sub(w_, w_, q_, crnd);
        mpc_abs(n_, z_, rnd);
        if (mpfr_less_p(n_, tolerance_)) return n + 1;
    }
    return 0;
}
