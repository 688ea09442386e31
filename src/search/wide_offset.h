// A perturbed offset carried in about twice long double's digits: each real
// a pair hi + lo of long doubles (|lo| within half a unit of hi's last
// place), the reference orbit's values kept as pairs too (their second
// words, second_word below), so that the offset eps of the perturbed orbit
//     eps_{n+1} = (2 Z_n + eps_n) eps_n + delta
// is made with an error below 2^-118 of its terms, not long double's 2^-64.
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
// in units u = 2^-64 of the inputs' first words, when nothing underflows
// (and the step of the offset, wide_step, within 2^-118 of its terms):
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
inline wide_real twice(const wide_real& x) { return {x.hi + x.hi, x.lo + x.lo}; }
inline wide_real mul(const wide_real& x, const wide_real& y)
{
    const wide_real p = wide_detail::two_prod(x.hi, y.hi);
    return wide_detail::two_sum(p.hi, p.lo + (x.hi * y.lo + x.lo * y.hi));
}

inline wide_complex add(const wide_complex& a, const wide_complex& b) { return {add(a.re, b.re), add(a.im, b.im)}; }

// The offset's step along the reference value Z (a pair, the second word
// of the orbit kept beside it): (2 Z + eps) eps + delta, each part's three
// terms summed at once.  With w = 2 Z + eps (a pair sum), each part is
// p1 +- p2 + delta: the first words of the products and of delta summed by
// two two_sums, exactly, and everything below (the products' errors, their
// cross terms, delta's second word, the two_sums' errors) summed plainly,
// six roundings of terms that are each at most about u times the first
// words.  So each part is off by at most about
//     (6 u (5 u) + 2 (4 u^2 + u^2)) (|w| |eps| + |delta|) + 6 u^2 (2|Z| + |eps|) |eps|
// (the last for w's own sum), below 2^-118 ((2|Z| + |eps|) |eps| + |delta|)
// for the complex value, with room to spare.
inline wide_complex wide_step(const wide_complex& eps, const wide_complex& Z, const wide_complex& delta)
{
    using namespace wide_detail;
    const wide_real wr = add(twice(Z.re), eps.re);
    const wide_real wi = add(twice(Z.im), eps.im);
    long double wrh, wrl, wih, wil, erh, erl, eih, eil;
    split(wr.hi, wrh, wrl);
    split(wi.hi, wih, wil);
    split(eps.re.hi, erh, erl);
    split(eps.im.hi, eih, eil);
    // a b exactly as p + e from the splits of a and b.
    const auto product = [](long double a, long double ah, long double al, long double b, long double bh,
                            long double bl) {
        const long double p = a * b;
        return wide_real{p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
    };
    const wide_real rr = product(wr.hi, wrh, wrl, eps.re.hi, erh, erl);
    const wide_real ii = product(wi.hi, wih, wil, eps.im.hi, eih, eil);
    const wide_real ri = product(wr.hi, wrh, wrl, eps.im.hi, eih, eil);
    const wide_real ir = product(wi.hi, wih, wil, eps.re.hi, erh, erl);
    const long double cross_rr = wr.hi * eps.re.lo + wr.lo * eps.re.hi;
    const long double cross_ii = wi.hi * eps.im.lo + wi.lo * eps.im.hi;
    const long double cross_ri = wr.hi * eps.im.lo + wr.lo * eps.im.hi;
    const long double cross_ir = wi.hi * eps.re.lo + wi.lo * eps.re.hi;
    const wide_real re1 = two_sum(rr.hi, -ii.hi);
    const wide_real re2 = two_sum(re1.hi, delta.re.hi);
    const long double re_low = ((rr.lo - ii.lo) + (cross_rr - cross_ii)) + (delta.re.lo + (re1.lo + re2.lo));
    const wide_real im1 = two_sum(ri.hi, ir.hi);
    const wide_real im2 = two_sum(im1.hi, delta.im.hi);
    const long double im_low = ((ri.lo + ir.lo) + (cross_ri + cross_ir)) + (delta.im.lo + (im1.lo + im2.lo));
    return {two_sum(re2.hi, re_low), two_sum(im2.hi, im_low)};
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

// Newton's method on the offset in pairs: from c0 + from (c0 the reference
// orbit's parameter, Z~ its orbit and `second` its second words), the
// offset of the nucleus of period p, z_p along the offset in pairs
// (wide_step) and its derivative in long double.  A step's error is then
// that derivative's rounding (about 2^-60 of the step) or the quadratic term,
// whichever is larger, and the steps shrink until the pairs' own rounding of
// z_p (about 2^-110 of the offset, grown with p) stops them: far from the
// nucleus one pass of the orbit in full precision so takes about twice long
// double's digits off the distance left, where Newton's method in long
// double alone takes one long double's worth.  A step below 2^-56 of the
// offset (from a start that Newton's method in long double made: the first)
// leaves an error near 2^-60 of itself, at the pairs' own, and is the last;
// `made` is false where no step gets there within `max_steps`, where the
// perturbed orbit leaves the reference's range, or a value leaves long
// double's (offsets below 2^-16000 are left alone, as the subnormals' share
// of the pairs would grow).
struct wide_newton_result {
    wide_complex delta;
    int steps = 0;
    bool made = false;
};

inline wide_newton_result wide_newton(std::int32_t p, const std::vector<lowcomplex<long double>>& Z,
                                      const reference_second_words& second, const wide_complex& from,
                                      int max_steps = 4)
{
    using C = lowcomplex<long double>;
    wide_newton_result out;
    out.delta = from;
    const auto log2_of = [](long double re, long double im) {
        const long double m = std::fabs(re) + std::fabs(im);
        return m == 0.0L ? -INFINITY : static_cast<double>(std::log2(m));
    };
    if (p < 1 || Z.size() < static_cast<std::size_t>(p) + 1 || second.size() < static_cast<std::size_t>(p) + 1)
        return out;
    if (!(log2_of(from.re.hi, from.im.hi) > -16000)) return out;
    const long double escape = 4.5L * 4.5L;
    double last_step = INFINITY;
    for (int k = 0; k < max_steps; ++k) {
        wide_complex eps = out.delta;
        C D{1.0L, 0.0L};
        for (std::int32_t n = 1; n < p; ++n) {
            const C S = Z[n] + C{eps.re.hi, eps.im.hi};
            if (!(S.re * S.re + S.im * S.im <= escape)) return out;
            D = (S + S) * D + C{1.0L, 0.0L};
            eps = wide_step(eps, wide_complex{{Z[n].re, second[n].re}, {Z[n].im, second[n].im}}, out.delta);
        }
        const wide_complex w = add(wide_complex{{Z[p].re, second[p].re}, {Z[p].im, second[p].im}}, eps);
        const C q = C{w.re.hi, w.im.hi} / D;
        if (!std::isfinite(q.re) || !std::isfinite(q.im)) return out;
        out.delta = add(out.delta, wide_complex{{-q.re, 0.0L}, {-q.im, 0.0L}});
        ++out.steps;
        const double step = log2_of(q.re, q.im);
        const double at = log2_of(out.delta.re.hi, out.delta.im.hi);
        if (!(at > -16000)) return out;
        if (step < at - 56) {
            out.made = true;
            return out;
        }
        if (!(step < last_step)) return out;  // not shrinking: not near this nucleus
        last_step = step;
    }
    return out;
}

// The longest orbit whose second words are kept (32 bytes a step beside
// the orbit's own 32): beyond it the deep solves go on as without them, so
// that a period of 10^6 stays within its memory.
constexpr std::int32_t wide_period_cap = 1 << 19;

// The fewest bits of an orbit whose second words are kept.  Below (the
// kit's widths of 240 and 496 bits) a step of the orbit costs about what
// the proof's step in pairs does (some 190 ns) and the second words a fifth
// of it more: the wide proof would save no more than it costs.  At 1071
// bits a step of the orbit on MPFR is some 500 ns, the second words 4 % of
// it.
constexpr long wide_min_bits = 700;

#endif
