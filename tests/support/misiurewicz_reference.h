// An independent reference for Misiurewicz points: plain Newton's method on
// f(c) = z_{k+p}(c) - z_k(c), written directly in GNU MPFR calls, its own
// orbit code, and its own check of the least preperiod and period by the
// definition (the whole orbit kept, every j < k and every proper divisor of
// p tried).  It shares nothing with the program's stages; the tests start
// it from the program's answer, at twice the program's bits, where plain
// Newton converges at once, and the benchmarks run it as the loop a user
// would write.
#ifndef TESTS_SUPPORT_MISIUREWICZ_REFERENCE_H
#define TESTS_SUPPORT_MISIUREWICZ_REFERENCE_H

#include <mpfr.h>

#include <cmath>
#include <vector>

#include "mpfr_reference.h"

// Newton's method from c (updated in place) on z_{k+p} - z_k at c's
// precision; the Newton steps made, or -1 when `max_steps` ran out.  Stops
// when the step is below 2^(16 - bits) |c|.
inline int reference_misiurewicz(mpfr_pair& c, long k, long p, int max_steps = 100)
{
    const mpfr_prec_t bits = mpfr_get_prec(c.re);
    mpfr_t zr, zi, dr, di, t1, t2, t3, ar, ai, br, bi, qr, qi;
    mpfr_inits2(bits, zr, zi, dr, di, t1, t2, t3, ar, ai, br, bi, qr, qi, static_cast<mpfr_ptr>(nullptr));
    int steps = -1;
    for (int n = 0; n < max_steps; ++n) {
        mpfr_set_zero(zr, 1);
        mpfr_set_zero(zi, 1);
        mpfr_set_zero(dr, 1);
        mpfr_set_zero(di, 1);
        for (long j = 1; j <= k + p; ++j) {
            // d <- 2 z d + 1
            mpfr_mul(t1, zr, dr, MPFR_RNDN);
            mpfr_mul(t2, zi, di, MPFR_RNDN);
            mpfr_sub(t3, t1, t2, MPFR_RNDN);
            mpfr_mul(t1, zr, di, MPFR_RNDN);
            mpfr_mul(t2, zi, dr, MPFR_RNDN);
            mpfr_add(t1, t1, t2, MPFR_RNDN);
            mpfr_mul_2ui(dr, t3, 1, MPFR_RNDN);
            mpfr_add_ui(dr, dr, 1, MPFR_RNDN);
            mpfr_mul_2ui(di, t1, 1, MPFR_RNDN);
            // z <- z^2 + c
            mpfr_sqr(t1, zr, MPFR_RNDN);
            mpfr_sqr(t2, zi, MPFR_RNDN);
            mpfr_mul(t3, zr, zi, MPFR_RNDN);
            mpfr_sub(zr, t1, t2, MPFR_RNDN);
            mpfr_add(zr, zr, c.re, MPFR_RNDN);
            mpfr_mul_2ui(zi, t3, 1, MPFR_RNDN);
            mpfr_add(zi, zi, c.im, MPFR_RNDN);
            if (j == k) {
                // (a, b) <- (z_k, dz_k)
                mpfr_set(ar, zr, MPFR_RNDN);
                mpfr_set(ai, zi, MPFR_RNDN);
                mpfr_set(br, dr, MPFR_RNDN);
                mpfr_set(bi, di, MPFR_RNDN);
            }
        }
        // f = z - a, f' = d - b, q = f / f'
        mpfr_sub(zr, zr, ar, MPFR_RNDN);
        mpfr_sub(zi, zi, ai, MPFR_RNDN);
        mpfr_sub(dr, dr, br, MPFR_RNDN);
        mpfr_sub(di, di, bi, MPFR_RNDN);
        if (reference_newton_step(c, zr, zi, dr, di, t1, t2, t3, qr, qi)) {
            steps = n + 1;
            break;
        }
    }
    mpfr_clears(zr, zi, dr, di, t1, t2, t3, ar, ai, br, bi, qr, qi, static_cast<mpfr_ptr>(nullptr));
    return steps;
}

// Whether z_{a} = z_{b} at the point, read as |z_a - z_b| < 2^(-bits/2)
// (the point good to its bits; a non-zero difference of an orbit that is
// not periodic is far larger).
inline bool reference_same(const mpfr_pair& a, const mpfr_pair& b, mpfr_t t1, mpfr_t t2, mpfr_t t3)
{
    const mpfr_prec_t bits = mpfr_get_prec(t1);
    mpfr_sub(t1, a.re, b.re, MPFR_RNDN);
    mpfr_sub(t2, a.im, b.im, MPFR_RNDN);
    mpfr_hypot(t3, t1, t2, MPFR_RNDN);
    return mpfr_zero_p(t3) || mpfr_get_exp(t3) < -bits / 2;
}

// The least (k, p) of the point c by the definition: the orbit up to
// max_k + max_p kept, and the least period d, then for it the least j,
// with z_{j+d} = z_j.  Returns false when no pair up to the bounds holds.
// Where that scan would be long it is cut short by the orbit's forward
// invariance (z_{j+d} = z_j gives z_{j+1+d} = z_{j+1}): the pair (k, p)
// holds, (k - 1, p) does not, and no proper divisor d of p has
// z_{k+d} = z_k; then (k, p) is least.
inline bool reference_least_pair(const mpfr_pair& c, long max_k, long max_p, long& k_out, long& p_out)
{
    const mpfr_prec_t bits = mpfr_get_prec(c.re);
    std::vector<mpfr_pair*> z;
    z.push_back(new mpfr_pair(bits));
    mpfr_t t1, t2, t3;
    mpfr_inits2(bits, t1, t2, t3, static_cast<mpfr_ptr>(nullptr));
    for (long j = 1; j <= max_k + max_p; ++j) {
        const mpfr_pair& w = *z.back();
        auto* next = new mpfr_pair(bits);
        mpfr_sqr(t1, w.re, MPFR_RNDN);
        mpfr_sqr(t2, w.im, MPFR_RNDN);
        mpfr_mul(t3, w.re, w.im, MPFR_RNDN);
        mpfr_sub(next->re, t1, t2, MPFR_RNDN);
        mpfr_add(next->re, next->re, c.re, MPFR_RNDN);
        mpfr_mul_2ui(next->im, t3, 1, MPFR_RNDN);
        mpfr_add(next->im, next->im, c.im, MPFR_RNDN);
        z.push_back(next);
    }
    bool found = false;
    if ((max_k + 1) * max_p <= 100000) {
        for (long d = 1; d <= max_p && !found; ++d) {
            for (long j = 0; j <= max_k && !found; ++j) {
                if (reference_same(*z[j + d], *z[j], t1, t2, t3)) {
                    k_out = j;
                    p_out = d;
                    found = true;
                }
            }
        }
    } else {
        // The pair asked for is (max_k, max_p) here.
        const long k = max_k, p = max_p;
        found = reference_same(*z[k + p], *z[k], t1, t2, t3) && !reference_same(*z[k - 1 + p], *z[k - 1], t1, t2, t3);
        for (long d = 1; d < p && found; ++d)
            if (p % d == 0 && reference_same(*z[k + d], *z[k], t1, t2, t3)) found = false;
        k_out = k;
        p_out = p;
    }
    mpfr_clears(t1, t2, t3, static_cast<mpfr_ptr>(nullptr));
    for (auto* w : z) delete w;
    return found;
}

// The real root near -1.5437 of c^3 + 2c^2 + 2c + 2, whose roots are the
// points of preperiod 3 and period 1 (z_3 + z_2 = c (c^3 + 2c^2 + 2c + 2)),
// by Newton on the polynomial at the precision of x.
inline void reference_cubic_root(mpfr_t x)
{
    mpfr_prec_t bits = mpfr_get_prec(x);
    mpfr_t f, d, t;
    mpfr_inits2(bits, f, d, t, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_d(x, -1.5, MPFR_RNDN);
    for (int n = 0; n < 40; ++n) {
        // f = ((x + 2) x + 2) x + 2, d = (3x + 4) x + 2
        mpfr_add_ui(f, x, 2, MPFR_RNDN);
        mpfr_mul(f, f, x, MPFR_RNDN);
        mpfr_add_ui(f, f, 2, MPFR_RNDN);
        mpfr_mul(f, f, x, MPFR_RNDN);
        mpfr_add_ui(f, f, 2, MPFR_RNDN);
        mpfr_mul_ui(d, x, 3, MPFR_RNDN);
        mpfr_add_ui(d, d, 4, MPFR_RNDN);
        mpfr_mul(d, d, x, MPFR_RNDN);
        mpfr_add_ui(d, d, 2, MPFR_RNDN);
        mpfr_div(t, f, d, MPFR_RNDN);
        mpfr_sub(x, x, t, MPFR_RNDN);
    }
    mpfr_clears(f, d, t, static_cast<mpfr_ptr>(nullptr));
}

#endif
