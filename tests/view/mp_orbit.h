// Plain GNU MPFR computations that the picture's tests and benchmark hold
// the renderer against: nuclei by Newton's method, the lowest period in a
// disc by the ball method, a component's size, the reference orbit rounded
// to a low type, and a pixel's escape step by iterating z <- z^2 + c
// directly at c = c0 + d in full precision.  Header-only, with no code of
// the renderer in it.
#ifndef TESTS_VIEW_MP_ORBIT_H
#define TESTS_VIEW_MP_ORBIT_H

#include <mpfr.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "floatexp.h"
#include "low_mpfr.h"
#include "lowcomplex.h"

class mp_real {
public:
    explicit mp_real(mpfr_prec_t precision) { mpfr_init2(v_, precision); }
    mp_real(const mp_real& o) : mp_real(mpfr_get_prec(o.v_)) { mpfr_set(v_, o.v_, MPFR_RNDN); }
    mp_real& operator=(const mp_real& o)
    {
        if (this != &o) {
            mpfr_set_prec(v_, mpfr_get_prec(o.v_));
            mpfr_set(v_, o.v_, MPFR_RNDN);
        }
        return *this;
    }
    ~mp_real() { mpfr_clear(v_); }
    mpfr_ptr get() { return v_; }
    mpfr_srcptr get() const { return v_; }
    operator mpfr_ptr() { return v_; }
    operator mpfr_srcptr() const { return v_; }

private:
    mpfr_t v_;
};

struct mp_complex {
    mp_real re;
    mp_real im;
    explicit mp_complex(mpfr_prec_t precision) : re(precision), im(precision) {}
    mp_complex(mpfr_prec_t precision, const char* r, const char* i) : mp_complex(precision)
    {
        mpfr_set_str(re, r, 10, MPFR_RNDN);
        mpfr_set_str(im, i, 10, MPFR_RNDN);
    }
    mpfr_prec_t precision() const { return mpfr_get_prec(re); }
};

// The widest exponent range, once per program: deep derivatives and sizes
// lie far outside the default one.
inline void mp_wide_range()
{
    mpfr_set_emin(mpfr_get_emin_min());
    mpfr_set_emax(mpfr_get_emax_max());
}

// z <- z^2 + c, with t as scratch.
inline void mp_square_add(mp_complex& z, const mp_complex& c, mp_real& t)
{
    mpfr_mul(t, z.re, z.im, MPFR_RNDN);
    mpfr_sqr(z.re, z.re, MPFR_RNDN);
    mpfr_sqr(z.im, z.im, MPFR_RNDN);
    mpfr_sub(z.re, z.re, z.im, MPFR_RNDN);
    mpfr_add(z.re, z.re, c.re, MPFR_RNDN);
    mpfr_mul_2ui(z.im, t, 1, MPFR_RNDN);
    mpfr_add(z.im, z.im, c.im, MPFR_RNDN);
}

// out = a * b (out distinct from a and b).
inline void mp_mul(mp_complex& out, const mp_complex& a, const mp_complex& b, mp_real& t)
{
    mpfr_mul(out.re, a.re, b.re, MPFR_RNDN);
    mpfr_mul(t, a.im, b.im, MPFR_RNDN);
    mpfr_sub(out.re, out.re, t, MPFR_RNDN);
    mpfr_mul(out.im, a.re, b.im, MPFR_RNDN);
    mpfr_mul(t, a.im, b.re, MPFR_RNDN);
    mpfr_add(out.im, out.im, t, MPFR_RNDN);
}

// out = a / b (out distinct from a and b).
inline void mp_div(mp_complex& out, const mp_complex& a, const mp_complex& b)
{
    const mpfr_prec_t p = out.precision();
    mp_real n(p), t(p);
    mpfr_sqr(n, b.re, MPFR_RNDN);
    mpfr_sqr(t, b.im, MPFR_RNDN);
    mpfr_add(n, n, t, MPFR_RNDN);
    mpfr_mul(out.re, a.re, b.re, MPFR_RNDN);
    mpfr_mul(t, a.im, b.im, MPFR_RNDN);
    mpfr_add(out.re, out.re, t, MPFR_RNDN);
    mpfr_div(out.re, out.re, n, MPFR_RNDN);
    mpfr_mul(out.im, a.im, b.re, MPFR_RNDN);
    mpfr_mul(t, a.re, b.im, MPFR_RNDN);
    mpfr_sub(out.im, out.im, t, MPFR_RNDN);
    mpfr_div(out.im, out.im, n, MPFR_RNDN);
}

// The larger part's binary exponent, a rough log2 |z|; very negative for 0.
inline long mp_log2_size(const mp_complex& z)
{
    long e = -(1L << 40);
    if (!mpfr_zero_p(z.re)) e = std::max<long>(e, mpfr_get_exp(z.re));
    if (!mpfr_zero_p(z.im)) e = std::max<long>(e, mpfr_get_exp(z.im));
    return e;
}

// The nucleus of the given period by Newton's method from c (updated in
// place at c's precision), z_p(c) = 0 with z_0 = 0.  True when the steps
// have shrunk below the precision.
inline bool mp_newton_nucleus(mp_complex& c, std::int64_t period, int max_steps = 200)
{
    const mpfr_prec_t p = c.precision();
    mp_complex z(p), dz(p), next(p), step(p);
    mp_real t(p);
    for (int s = 0; s < max_steps; ++s) {
        mpfr_set_zero(z.re, 1);
        mpfr_set_zero(z.im, 1);
        mpfr_set_zero(dz.re, 1);
        mpfr_set_zero(dz.im, 1);
        for (std::int64_t k = 0; k < period; ++k) {
            // dz <- 2 z dz + 1, then z <- z^2 + c
            mp_mul(next, z, dz, t);
            mpfr_mul_2ui(dz.re, next.re, 1, MPFR_RNDN);
            mpfr_add_ui(dz.re, dz.re, 1, MPFR_RNDN);
            mpfr_mul_2ui(dz.im, next.im, 1, MPFR_RNDN);
            mp_square_add(z, c, t);
        }
        mp_div(step, z, dz);
        mpfr_sub(c.re, c.re, step.re, MPFR_RNDN);
        mpfr_sub(c.im, c.im, step.im, MPFR_RNDN);
        if (mpfr_zero_p(step.re) && mpfr_zero_p(step.im)) return true;
        if (mp_log2_size(step) < mp_log2_size(c) - static_cast<long>(p) + 4) return true;
    }
    return false;
}

// The least k >= 1 with |z_k| <= 2^-bits at c: c's period when c is a
// nucleus computed to more than `bits` bits; 0 when none up to `limit`.
inline std::int64_t mp_period_at(const mp_complex& c, std::int64_t limit, long bits)
{
    const mpfr_prec_t p = c.precision();
    mp_complex z(p);
    mp_real t(p);
    mpfr_set_zero(z.re, 1);
    mpfr_set_zero(z.im, 1);
    for (std::int64_t k = 1; k <= limit; ++k) {
        mp_square_add(z, c, t);
        if (mp_log2_size(z) < -bits) return k;
    }
    return 0;
}

// The lowest period of a nucleus within the disc |c' - c| < radius, by the
// ball method: the orbit of the disc as a center and a radius bound,
// r <- 2 |z| r + r^2 + radius, until the ball holds 0.  0 when not within
// `limit` steps or when the ball has grown past 2.
inline std::int64_t mp_ball_period(const mp_complex& c, double radius, std::int64_t limit)
{
    const mpfr_prec_t p = c.precision();
    mp_complex z(p);
    mp_real t(p), az(64), r(64), r0(64), u(64);
    mpfr_set_zero(z.re, 1);
    mpfr_set_zero(z.im, 1);
    mpfr_set_d(r0, radius, MPFR_RNDU);
    mpfr_set_zero(r, 1);
    for (std::int64_t k = 1; k <= limit; ++k) {
        // r <- 2|z| r + r^2 + radius, rounded up; |z| of the old z.
        mpfr_hypot(az, z.re, z.im, MPFR_RNDU);
        mpfr_mul(u, az, r, MPFR_RNDU);
        mpfr_mul_2ui(u, u, 1, MPFR_RNDU);
        mpfr_sqr(az, r, MPFR_RNDU);
        mpfr_add(u, u, az, MPFR_RNDU);
        mpfr_add(r, u, r0, MPFR_RNDU);
        mp_square_add(z, c, t);
        mpfr_hypot(az, z.re, z.im, MPFR_RNDD);
        if (mpfr_cmp(az, r) <= 0) return k;
        if (mpfr_cmp_ui(r, 2) > 0) return 0;
    }
    return 0;
}

// The scale of the small copy of the set around a nucleus of the given
// period: s = 1 / (a b) with a = prod_{k=1}^{p-1} 2 z_k (half the second
// z-derivative of z_p) and b = dz_p/dc.  Near the nucleus, c = c0 + s m
// maps the set's own m to the copy; |s| is the component's size.  Computed
// at 64 bits, enough for framing.
inline mp_complex mp_copy_scale(const mp_complex& nucleus, std::int64_t period)
{
    const mpfr_prec_t p = nucleus.precision();
    mp_complex z(p), a(64), b(64), next(64), two_z(64), one(64);
    mp_real t(p), t64(64);
    mpfr_set_zero(z.re, 1);
    mpfr_set_zero(z.im, 1);
    mpfr_set_ui(a.re, 1, MPFR_RNDN);
    mpfr_set_zero(a.im, 1);
    mpfr_set_zero(b.re, 1);
    mpfr_set_zero(b.im, 1);
    for (std::int64_t k = 0; k < period; ++k) {
        // b <- 2 z b + 1; a <- a 2 z for k >= 1; z <- z^2 + c
        mpfr_mul_2ui(two_z.re, z.re, 1, MPFR_RNDN);
        mpfr_mul_2ui(two_z.im, z.im, 1, MPFR_RNDN);
        mp_mul(next, two_z, b, t64);
        mpfr_add_ui(b.re, next.re, 1, MPFR_RNDN);
        mpfr_set(b.im, next.im, MPFR_RNDN);
        if (k >= 1) {
            mp_mul(next, a, two_z, t64);
            mpfr_set(a.re, next.re, MPFR_RNDN);
            mpfr_set(a.im, next.im, MPFR_RNDN);
        }
        mp_square_add(z, nucleus, t);
    }
    mp_mul(next, a, b, t64);
    mpfr_set_ui(one.re, 1, MPFR_RNDN);
    mpfr_set_zero(one.im, 1);
    mp_complex s(64);
    mp_div(s, one, next);
    return s;
}

// x rounded to the low type.
template <class T>
T mp_to_low(mpfr_srcptr x)
{
    return low_from_mpfr<T>(x);
}
template <>
inline double mp_to_low<double>(mpfr_srcptr x)
{
    return mpfr_get_d(x, MPFR_RNDN);
}

inline void low_into_mpfr(mpfr_ptr out, double x) { mpfr_set_d(out, x, MPFR_RNDN); }
inline void low_into_mpfr(mpfr_ptr out, long double x) { low_to_mpfr(out, x); }
inline void low_into_mpfr(mpfr_ptr out, const floatexp& x) { low_to_mpfr(out, x); }

// Z_0 = 0, ..., Z_{p-1} at the nucleus, each rounded to T.
template <class T>
std::vector<lowcomplex<T>> mp_reference_orbit(const mp_complex& nucleus, std::int64_t period)
{
    const mpfr_prec_t p = nucleus.precision();
    mp_complex z(p);
    mp_real t(p);
    mpfr_set_zero(z.re, 1);
    mpfr_set_zero(z.im, 1);
    std::vector<lowcomplex<T>> orbit;
    orbit.reserve(static_cast<std::size_t>(period));
    for (std::int64_t k = 0; k < period; ++k) {
        orbit.emplace_back(mp_to_low<T>(z.re), mp_to_low<T>(z.im));
        mp_square_add(z, nucleus, t);
    }
    return orbit;
}

// a + d exactly, at the given precision (which must hold every bit of both).
template <class T>
mp_complex mp_offset(const mp_complex& a, const lowcomplex<T>& d, mpfr_prec_t precision)
{
    mp_complex c(precision);
    mp_real x(precision);
    int inexact = 0;
    low_into_mpfr(x, d.re);
    inexact |= mpfr_add(c.re, a.re, x, MPFR_RNDN);
    low_into_mpfr(x, d.im);
    inexact |= mpfr_add(c.im, a.im, x, MPFR_RNDN);
    if (inexact != 0) throw std::runtime_error("mp_offset: the precision does not hold c0 + d exactly");
    return c;
}

// The first n with |z_n| > bailout for z_0 = 0, z <- z^2 + c at c's
// precision; -1 when none up to max_iterations.
inline std::int64_t mp_escape_step(const mp_complex& c, double bailout, std::int64_t max_iterations)
{
    const mpfr_prec_t p = c.precision();
    mp_complex z(p);
    mp_real t(p), n(p), b(53);
    mpfr_set_d(b, bailout * bailout, MPFR_RNDN);
    mpfr_set_zero(z.re, 1);
    mpfr_set_zero(z.im, 1);
    for (std::int64_t k = 1; k <= max_iterations; ++k) {
        mp_square_add(z, c, t);
        mpfr_sqr(n, z.re, MPFR_RNDN);
        mpfr_sqr(t, z.im, MPFR_RNDN);
        mpfr_add(n, n, t, MPFR_RNDN);
        if (mpfr_cmp(n, b) > 0) return k;
    }
    return -1;
}

// The escape step of c as mp_escape_step finds it, and the distance
// estimate there, 2 |z_n| log |z_n| / |dz_n/dc| (dz_0 = 0, dz <- 2 z dz + 1
// before each step), in units of `unit`; 0 when none up to the limit.
struct mp_distance {
    std::int64_t step = -1;
    double distance = 0.0;
};
inline mp_distance mp_distance_estimate(const mp_complex& c, double bailout, std::int64_t max_iterations, mpfr_srcptr unit)
{
    const mpfr_prec_t p = c.precision();
    mp_complex z(p), dz(p), next(p);
    mp_real t(p), n(p), b(53);
    mpfr_set_d(b, bailout * bailout, MPFR_RNDN);
    mpfr_set_zero(z.re, 1);
    mpfr_set_zero(z.im, 1);
    mpfr_set_zero(dz.re, 1);
    mpfr_set_zero(dz.im, 1);
    for (std::int64_t k = 1; k <= max_iterations; ++k) {
        mp_mul(next, z, dz, t);
        mpfr_mul_2ui(dz.re, next.re, 1, MPFR_RNDN);
        mpfr_add_ui(dz.re, dz.re, 1, MPFR_RNDN);
        mpfr_mul_2ui(dz.im, next.im, 1, MPFR_RNDN);
        mp_square_add(z, c, t);
        mpfr_sqr(n, z.re, MPFR_RNDN);
        mpfr_sqr(t, z.im, MPFR_RNDN);
        mpfr_add(n, n, t, MPFR_RNDN);
        if (mpfr_cmp(n, b) > 0) {
            // sqrt(n) log(n) / |dz| / unit
            mp_real l(p), a(p);
            mpfr_log(l, n, MPFR_RNDN);
            mpfr_sqrt(n, n, MPFR_RNDN);
            mpfr_mul(l, l, n, MPFR_RNDN);
            mpfr_hypot(a, dz.re, dz.im, MPFR_RNDN);
            mpfr_div(l, l, a, MPFR_RNDN);
            mpfr_div(l, l, unit, MPFR_RNDN);
            return {k, mpfr_get_d(l, MPFR_RNDN)};
        }
    }
    return {};
}

// The escape step at c0 + d when it is settled there: when it stays the
// same with d moved by `nudge` along and across.  Near the set's finest
// structure the step of a pixel depends on every bit of its offset; there
// no low-precision orbit, stepped or merged, can be expected to find the
// exact step of c0 + d, and the caller learns that from an empty answer.
template <class T>
std::optional<std::int64_t> mp_settled_escape_step(const mp_complex& c0, const lowcomplex<T>& d, mpfr_prec_t precision,
                                                   double bailout, std::int64_t max_iterations, const T& nudge)
{
    const std::int64_t step = mp_escape_step(mp_offset(c0, d, precision), bailout, max_iterations);
    mp_real x(precision), y(precision), n(precision);
    low_into_mpfr(x, d.re);
    low_into_mpfr(y, d.im);
    low_into_mpfr(n, nudge);
    const int moves[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& k : moves) {
        mp_complex c(precision);
        mpfr_mul_si(c.re, n, k[0], MPFR_RNDN);
        mpfr_add(c.re, c.re, x, MPFR_RNDN);
        mpfr_add(c.re, c.re, c0.re, MPFR_RNDN);
        mpfr_mul_si(c.im, n, k[1], MPFR_RNDN);
        mpfr_add(c.im, c.im, y, MPFR_RNDN);
        mpfr_add(c.im, c.im, c0.im, MPFR_RNDN);
        if (mp_escape_step(c, bailout, max_iterations) != step) return std::nullopt;
    }
    return step;
}

#endif
