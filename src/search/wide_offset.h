// A perturbed offset carried in about twice long double's digits: each real
// a pair hi + lo of long doubles (|lo| within half a unit of hi's last
// place), the reference orbit's values kept as pairs too (their second
// words, second_word below), so that the offset eps of the perturbed orbit
//     eps_{n+1} = (2 Z_n + eps_n) eps_n + delta
// is made with an error near 2^-120 of its terms, not long double's 2^-64.
// It serves the proof of a deep solve's center (certify.h, prove_wide),
// which along such an offset bounds the residual z_p(c1) far below long
// double's rounding of it: one pass along the orbit of the round then both
// moves the center by a Newton step and proves it, where long double alone
// would need the orbit of the center itself.
//
// The arithmetic is the classical error-free one: two_sum (Knuth) and
// two_prod (Dekker's product with Veltkamp's split at 32 bits, exact for
// the 64-bit significand), with no fused operation and no contraction (the
// project's strict floating point).  What each operation of a pair leaves,
// in units u = 2^-64 of the inputs' first words, when nothing underflows:
//   sum:      |add(x, y) - (x + y)| <= 3 u^2 (|x.hi| + |y.hi|)
//             (x.lo + y.lo and its sum with two_sum's error, each rounded
//             once, the last two_sum exact);
//   product:  |mul(x, y) - x y| <= 8 u^2 |x.hi| |y.hi|
//             (x.lo y.lo dropped, the two cross products, their sum and its
//             sum with two_prod's error, each rounded once).
// Where a value falls below long double's normal range an operation is off
// by at most half its least subnormal more (2^-16446), which the proof
// counts per step.  The values here stay far above 2^-16000 (the callers
// keep to offsets of that size), and far below the top of the range.
#ifndef FINDER_WIDE_OFFSET_H
#define FINDER_WIDE_OFFSET_H

#include <mpfr.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "low_mpfr.h"
#include "lowcomplex.h"

struct wide_real {
    long double hi = 0.0L;
    long double lo = 0.0L;
};

struct wide_complex {
    wide_real re, im;
};

namespace wide_detail {

// s + e = a + b exactly.
inline wide_real two_sum(long double a, long double b)
{
    const long double s = a + b;
    const long double bb = s - a;
    const long double e = (a - (s - bb)) + (b - bb);
    return {s, e};
}

// hi + lo = a, each of 32 significant bits at most (Veltkamp).
inline void split(long double a, long double& hi, long double& lo)
{
    const long double c = 4294967297.0L * a;  // 2^32 + 1
    hi = c - (c - a);
    lo = a - hi;
}

// p + e = a b exactly (Dekker).
inline wide_real two_prod(long double a, long double b)
{
    const long double p = a * b;
    long double ah, al, bh, bl;
    split(a, ah, al);
    split(b, bh, bl);
    const long double e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
    return {p, e};
}

}  // namespace wide_detail

inline wide_real add(const wide_real& x, const wide_real& y)
{
    const wide_real s = wide_detail::two_sum(x.hi, y.hi);
    return wide_detail::two_sum(s.hi, s.lo + (x.lo + y.lo));
}
inline wide_real negated(const wide_real& x) { return {-x.hi, -x.lo}; }
inline wide_real twice(const wide_real& x) { return {x.hi + x.hi, x.lo + x.lo}; }
inline wide_real mul(const wide_real& x, const wide_real& y)
{
    const wide_real p = wide_detail::two_prod(x.hi, y.hi);
    return wide_detail::two_sum(p.hi, p.lo + (x.hi * y.lo + x.lo * y.hi));
}

inline wide_complex add(const wide_complex& a, const wide_complex& b) { return {add(a.re, b.re), add(a.im, b.im)}; }

// The offset's step along the reference value Z (a pair, the second word
// of the orbit kept beside it): (2 Z + eps) eps + delta.
inline wide_complex wide_step(const wide_complex& eps, const wide_complex& Z, const wide_complex& delta)
{
    const wide_real wr = add(twice(Z.re), eps.re);
    const wide_real wi = add(twice(Z.im), eps.im);
    const wide_real re = add(mul(wr, eps.re), negated(mul(wi, eps.im)));
    const wide_real im = add(mul(wr, eps.im), mul(wi, eps.re));
    return {add(re, delta.re), add(im, delta.im)};
}

// The second words of a reference orbit: for each value Z^ of the full
// orbit kept as Z~ (its nearest long double), lo with
// |Z^ - Z~ - lo| < 2^-127 |Z^| in each part (and lo = 0 where Z^ is exactly
// Z~); the proof takes it as 2^-125 |Z~| for the complex value.
using reference_second_words = std::vector<lowcomplex<long double>>;

namespace wide_detail {

// The part of x below its nearest long double, from the limb below the top
// one: x = (top + L / 2^64) 2^(e - 64) + tail with 0 <= tail < 2^(e - 128),
// and the nearest rounds top up or leaves it; what is left is L 2^(e - 128)
// or (L - 2^64) 2^(e - 128), within 2^(e - 128) <= 2^-127 |x| of the exact
// remainder.  Below long double's normal range (far beneath the values of
// a long double orbit) through MPFR.
inline long double second_word(mpfr_srcptr x)
{
    if (!mpfr_regular_p(x)) return 0.0L;
    const mpfr_exp_t e = mpfr_get_exp(x);
    const std::size_t n = static_cast<std::size_t>((mpfr_get_prec(x) + GMP_NUMB_BITS - 1) / GMP_NUMB_BITS);
    if (n < 2) return 0.0L;  // 64 bits or fewer: the long double is exact
    if (e - 128 < LDBL_MIN_EXP + 64 || e > LDBL_MAX_EXP - 2) {
        mpfr_t rest;
        mpfr_init2(rest, mpfr_get_prec(x));
        mpfr_set_ld(rest, low_from_mpfr<long double>(x), MPFR_RNDN);
        mpfr_sub(rest, x, rest, MPFR_RNDN);  // exact
        const long double out = mpfr_get_ld(rest, MPFR_RNDN);
        mpfr_clear(rest);
        return out;
    }
    const mp_limb_t* d = x->_mpfr_d;
    const std::uint64_t top = d[n - 1];
    const std::uint64_t below = d[n - 2];
    bool rest = false;
    for (std::size_t i = 0; !rest && i + 2 < n; ++i) rest = d[i] != 0;
    const std::uint64_t half = std::uint64_t{1} << 63;
    const bool up = below > half || (below == half && (rest || (top & 1) != 0));
    const bool negative = mpfr_signbit(x) != 0;
    if (!up) {
        if (below == 0) return 0.0L;
        const int z = __builtin_clzll(below);
        return low_mpfr_detail::long_double_of(below << z, static_cast<long>(e - 64 - z), negative);
    }
    // 2^64 - below, above 0 and at most 2^63.
    const std::uint64_t m = ~below + 1;
    const int z = __builtin_clzll(m);
    return low_mpfr_detail::long_double_of(m << z, static_cast<long>(e - 64 - z), !negative);
}

}  // namespace wide_detail

// The second words of a value of a full-precision edition.
template <class C>
lowcomplex<long double> second_words_of(const C& z)
{
    return {wide_detail::second_word(z.re().get_mpfr()), wide_detail::second_word(z.im().get_mpfr())};
}

// The longest orbit whose second words are kept (32 bytes a step beside
// the orbit's own 32): beyond it the deep solves go on as without them, so
// that a period of 10^6 stays within its memory.
constexpr std::int32_t wide_period_cap = 1 << 19;

#endif
