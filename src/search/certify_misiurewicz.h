// The proof that a printed Misiurewicz point is there: a disc around it
// that holds exactly one point of preperiod k and period p, both least.
//
// Theorem.  Let s(c) = z_{k-1+p}(c) + z_{k-1}(c), k >= 2, the function the
// solve runs on (misiurewicz.h), and D = D(c1, R).  If, over D,
//   (a) the Krawczyk test of certify.h holds for s: with Y = 1/s~'(c1),
//       kappa = sup |1 - Y s'| < 1/2 and |Y s(c1)| <= (1 - kappa) r <= R;
//   (b) z_{k-1}(c) != 0;
//   (c) z_{k+p/q}(c) != z_k(c) for every prime q of p,
// then s has exactly one root c* in D, within r of c1, and c* has least
// preperiod k and least period p; no other point of preperiod k and period
// p lies in D.  Why: z_{k+p} - z_k = (z_{k-1+p} - z_{k-1}) s, so s(c*) = 0
// makes z_{k+p} = z_k (preperiod at most k, period dividing p).  Were
// z_{j+p} = z_j for some j < k, then z_{k-1+p} = z_{k-1}, which with s = 0
// gives z_{k-1} = 0, against (b): the preperiod is k.  A period d properly
// dividing p divides some p/q, and z_{k+d} = z_k would give
// z_{k+p/q} = z_k, against (c).  Conversely every point of preperiod
// exactly k and period p in D is a root of s (z_{k+p} = z_k and
// z_{k-1+p} != z_{k-1}), so it is c*.
//
// How the bounds are made: as for a nucleus (certify.h), with the orbit at
// c0 = c1 itself (no offset): Z^_n made in MPFR at `bits`, rounded to
// nearest at each real operation, kept as Z~_n in floatexp; K_n bounds
// |z_n(c) - Z^_n| over D (K_1 = R, K_{n+1} = 2 A_n K_n + K_n^2 + R + u_n),
// K0_n the same at c1 (R = 0), G_n = K_n + 2t|Z~_n| bounds |z_n(c) - Z~_n|,
// and F_n |z_n'(c) - D~_n| with D~ the derivative carried in floatexp; all
// in umag (every operation rounded up).  s~ and s~' are the sums of the
// kept values at k-1+p and k-1, their own rounding counted.  The printed
// decimal is compared exactly by certify_printed.
#ifndef FINDER_CERTIFY_MISIUREWICZ_H
#define FINDER_CERTIFY_MISIUREWICZ_H

#include <mpfr.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bigreal.h"
#include "certify.h"
#include "floatexp.h"
#include "low_mpfr.h"
#include "lowcomplex.h"
#include "misiurewicz.h"

// The proof for preperiod k and period p around c1 (its orbit made at
// `bits`, at least c1's own precision) on the disc of radius R, as a
// nucleus_certificate (offset 0) for certify_printed.
inline nucleus_certificate prove_misiurewicz(std::int32_t k, std::int32_t p, const bigcomplex& c1, long bits,
                                             const umag& R)
{
    using T = floatexp;
    using C = lowcomplex<T>;
    nucleus_certificate out;
    out.made = true;
    out.R = R;
    out.c0 = c1;
    {
        bigreal_precision at(64);
        out.offset = bigcomplex();
    }
    if (k < 2 || p < 1) {
        out.reason = "no Misiurewicz point has preperiod " + std::to_string(k);
        return out;
    }
    const std::int32_t m = k - 1 + p;
    const mpfr_prec_t prec =
        std::max<mpfr_prec_t>({static_cast<mpfr_prec_t>(bits), mpfr_get_prec(c1.re().get_mpfr()),
                               mpfr_get_prec(c1.im().get_mpfr())});
    const umag t = umag::power_of_two(1 - low_traits<T>::digits);
    const umag one_t = umag::of(1.0) + t;
    const umag u8 = umag::power_of_two(3 - prec);
    const umag s16 = umag::power_of_two(4 - low_traits<T>::digits);
    const umag one = umag::of(1.0);
    const umag floor_term = umag::power_of_two(-32000);

    // The orbit in full at the steps the tests read: k - 1, k, k + p/q, m
    // (the kept Z~ are 53 bits only, far too coarse for s(c1)).
    const std::vector<std::int32_t> primes = misiurewicz_detail::primes_of(p);
    std::vector<std::int32_t> kept{k - 1, k, m};
    for (std::int32_t q : primes) kept.push_back(k + p / q);
    std::vector<mpfr_t> full_re(kept.size()), full_im(kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) mpfr_inits2(prec, full_re[i], full_im[i], static_cast<mpfr_ptr>(nullptr));
    const auto index_of = [&](std::int32_t n) {
        return static_cast<std::size_t>(std::find(kept.begin(), kept.end(), n) - kept.begin());
    };
    const auto full_of = [&](std::int32_t n) { return std::make_pair(full_re[index_of(n)], full_im[index_of(n)]); };
    // D~, F, K0 and K at the steps kept (by their place in `kept`).
    std::vector<C> D(kept.size());
    std::vector<umag> F(kept.size()), K0(kept.size()), Kd(kept.size());
    mpfr_t cr, ci, x, y, a, b;
    mpfr_inits2(prec, cr, ci, x, y, a, b, static_cast<mpfr_ptr>(nullptr));
    mpfr_set(cr, c1.re().get_mpfr(), MPFR_RNDN);  // exact: prec is enough
    mpfr_set(ci, c1.im().get_mpfr(), MPFR_RNDN);
    mpfr_set(x, cr, MPFR_RNDN);
    mpfr_set(y, ci, MPFR_RNDN);
    umag K = R, k0;
    umag A1;
    C Dn{T(1.0), T(0.0)};
    umag Fn;
    const C unit{T(1.0), T(0.0)};
    for (std::int32_t n = 1;; ++n) {
        const C z{low_from_mpfr<T>(x), low_from_mpfr<T>(y)};
        const umag B = umag_abs(z);
        const umag A = B * one_t;
        if (n == 1) A1 = A;
        const umag G = K + t.twice() * B;  // |z_n(c) - Z~_n| over the disc
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (kept[i] != n) continue;
            mpfr_set(full_re[i], x, MPFR_RNDN);
            mpfr_set(full_im[i], y, MPFR_RNDN);
            D[i] = Dn;
            F[i] = Fn;
            K0[i] = k0;
            Kd[i] = K;
        }
        if (n == m) break;
        // Z^_{n+1} = x^2 - y^2 + cr, 2xy + ci, each operation to nearest:
        // within 4u (|Z^|^2 + |c|) of the exact step, below u_n.
        const umag rounding = u8 * (A.square() + A1) + floor_term;
        K = K.twice() * A + K.square() + R + rounding;
        k0 = k0.twice() * A + k0.square() + rounding;
        const umag Dm = umag_abs(Dn.re) + umag_abs(Dn.im);
        Fn = A.twice() * Fn + G.twice() * (Dm + Fn) + s16 * (A.twice() * Dm + one);
        Dn = (z + z) * Dn + unit;
        mpfr_mul(a, x, x, MPFR_RNDN);
        mpfr_mul(b, y, y, MPFR_RNDN);
        mpfr_sub(a, a, b, MPFR_RNDN);
        mpfr_mul(b, x, y, MPFR_RNDN);
        mpfr_mul_2ui(b, b, 1, MPFR_RNDN);
        mpfr_add(x, a, cr, MPFR_RNDN);
        mpfr_add(y, b, ci, MPFR_RNDN);
    }
    // |re + i im| of a sum or difference of kept values, to nearest (a
    // relative 2^-prec each part), bounded above and below by a margin of
    // 2^-40 (prec >= 64).
    const auto magnitude = [&](mpfr_srcptr ar, mpfr_srcptr ai, mpfr_srcptr br, mpfr_srcptr bi, int sign, bool upper) {
        if (sign > 0) mpfr_add(a, ar, br, MPFR_RNDN), mpfr_add(b, ai, bi, MPFR_RNDN);
        else mpfr_sub(a, ar, br, MPFR_RNDN), mpfr_sub(b, ai, bi, MPFR_RNDN);
        mpfr_hypot(a, a, b, upper ? MPFR_RNDU : MPFR_RNDD);
        if (mpfr_zero_p(a)) return umag();
        long e = 0;
        const double d = mpfr_get_d_2exp(&e, a, upper ? MPFR_RNDU : MPFR_RNDD);
        const umag v = umag::of(d) * umag::power_of_two(e);
        return upper ? v * (umag::of(1.0) + umag::power_of_two(-40)) : v.lower();
    };
    const auto [lo_re, lo_im] = full_of(k - 1);
    const auto [k_re, k_im] = full_of(k);
    const auto [m_re, m_im] = full_of(m);
    mpfr_set_ui(x, 0, MPFR_RNDN);
    const umag z_lo = magnitude(lo_re, lo_im, x, x, 1, false);
    const umag s_full = magnitude(m_re, m_im, lo_re, lo_im, 1, true);
    std::vector<umag> gaps;
    for (std::int32_t q : primes) {
        const auto [j_re, j_im] = full_of(k + p / q);
        gaps.push_back(magnitude(j_re, j_im, k_re, k_im, -1, false));
    }
    for (std::size_t i = 0; i < kept.size(); ++i) mpfr_clears(full_re[i], full_im[i], static_cast<mpfr_ptr>(nullptr));
    mpfr_clears(cr, ci, x, y, a, b, static_cast<mpfr_ptr>(nullptr));

    // (b) the preperiod.
    if (!(Kd[index_of(k - 1)] < z_lo)) {
        out.reason = "z_" + std::to_string(k - 1) + " may vanish in the disc (a nucleus, or a preperiod below " +
                     std::to_string(k) + "?)";
        return out;
    }
    // (c) the period.
    for (std::size_t i = 0; i < primes.size(); ++i) {
        const std::int32_t q = primes[i];
        const std::int32_t j = k + p / q;
        if (!(Kd[index_of(j)] + Kd[index_of(k)] < gaps[i])) {
            out.reason = "z_" + std::to_string(j) + " - z_" + std::to_string(k) +
                         " may vanish in the disc (period " + std::to_string(p / q) + "?)";
            return out;
        }
    }
    // (a) the contraction for s.
    const std::size_t lo = index_of(k - 1), top = index_of(m);
    const C ds = D[top] + D[lo];
    const umag ds_lower = umag_abs(ds).lower();  // the sum's rounding inside lower()'s margin
    if (ds_lower.zero()) {
        out.reason = "the derivative vanishes";
        return out;
    }
    const umag dsum = umag_abs(D[top]) + umag_abs(D[lo]);
    const umag kappa = (F[top] + F[lo] + t * dsum) / ds_lower;
    if (!(kappa < umag::of(0.5))) {
        out.reason = "no contraction on the disc";
        return out;
    }
    const umag s_at = s_full + K0[top] + K0[lo];
    const umag one_minus = umag::of(1.0 - as_double(kappa)).lower();
    out.r = (s_at / ds_lower) / one_minus;
    if (!(out.r <= R)) {
        out.reason = "the Newton step leaves the disc";
        return out;
    }
    out.proved = true;
    return out;
}

#endif
