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
        mpfr_sqr(t1, dr, MPFR_RNDN);
        mpfr_sqr(t2, di, MPFR_RNDN);
        mpfr_add(t3, t1, t2, MPFR_RNDN);
        mpfr_mul(t1, zr, dr, MPFR_RNDN);
        mpfr_mul(t2, zi, di, MPFR_RNDN);
        mpfr_add(qr, t1, t2, MPFR_RNDN);
        mpfr_div(qr, qr, t3, MPFR_RNDN);
        mpfr_mul(t1, zi, dr, MPFR_RNDN);
        mpfr_mul(t2, zr, di, MPFR_RNDN);
        mpfr_sub(qi, t1, t2, MPFR_RNDN);
        mpfr_div(qi, qi, t3, MPFR_RNDN);
        mpfr_sub(c.re, c.re, qr, MPFR_RNDN);
        mpfr_sub(c.im, c.im, qi, MPFR_RNDN);
        mpfr_hypot(t1, qr, qi, MPFR_RNDN);
        mpfr_hypot(t2, c.re, c.im, MPFR_RNDN);
        mpfr_mul_2si(t2, t2, 16 - bits, MPFR_RNDN);
        if (mpfr_cmp(t1, t2) <= 0) {
            steps = n + 1;
            break;
        }
    }
    mpfr_clears(zr, zi, dr, di, t1, t2, t3, ar, ai, br, bi, qr, qi, static_cast<mpfr_ptr>(nullptr));
    return steps;
}

// The least (k, p) of the point c by the definition: the orbit up to
// max_k + max_p kept, z_{j+d} = z_j read as |z_{j+d} - z_j| < 2^(-bits/2)
// (the point good to its bits; any non-zero difference of an orbit that
// is not periodic is far larger).  Returns false when no pair up to the
// bounds holds.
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
    // The least period first (the pairs with the least p), then for it
    // the least j.
    for (long d = 1; d <= max_p && !found; ++d) {
        for (long j = 0; j <= max_k && !found; ++j) {
            mpfr_sub(t1, z[j + d]->re, z[j]->re, MPFR_RNDN);
            mpfr_sub(t2, z[j + d]->im, z[j]->im, MPFR_RNDN);
            mpfr_hypot(t3, t1, t2, MPFR_RNDN);
            if (mpfr_zero_p(t3) || mpfr_get_exp(t3) < -bits / 2) {
                k_out = j;
                p_out = d;
                found = true;
            }
        }
    }
    mpfr_clears(t1, t2, t3, static_cast<mpfr_ptr>(nullptr));
    for (auto* w : z) delete w;
    return found;
}

#endif
