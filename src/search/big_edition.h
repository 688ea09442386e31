// The edition of GNU MPFR numbers at the working precision of the thread
// (bigreal.h): the full-precision arithmetic of components deeper than the
// kit's fixed widths.  It serves the deep solves of nucleus-find: their
// reference orbits, the walk of a deep start point's orbit, and the plain
// Newton they fall back to.  Its range is MPFR's, so its guards only trip
// on orbits that truly run away.
#ifndef FINDER_BIG_EDITION_H
#define FINDER_BIG_EDITION_H

#include <mpfr.h>

#include <cstdint>

#include "bigreal.h"
#include "thresholds.h"

namespace big_edition_detail {

// How norm(z) compares with b > 0 where the exponents of the parts settle
// it: -1 below, 1 above, 0 when they do not (then the norm is formed).
// With e the larger exponent of the parts (MPFR's: |x| < 2^e) and eb b's,
// 2^(2e - 2) <= |z|^2 < 2^(2e + 1) and 2^(eb - 1) <= b < 2^eb; a bit of
// margin on the side below keeps the rounded norm there too, so that the
// answer is the very one of the norm formed.
inline int norm_by_exponents(const bigcomplex& z, const bigreal& b)
{
    mpfr_srcptr x = z.re().get_mpfr();
    mpfr_srcptr y = z.im().get_mpfr();
    mpfr_srcptr bound = b.get_mpfr();
    if (!mpfr_regular_p(bound) || mpfr_sgn(bound) < 0) return 0;
    if (!(mpfr_regular_p(x) || mpfr_zero_p(x)) || !(mpfr_regular_p(y) || mpfr_zero_p(y))) return 0;
    if (mpfr_zero_p(x) && mpfr_zero_p(y)) return -1;
    mpfr_exp_t e = mpfr_zero_p(x) ? mpfr_get_exp(y) : mpfr_get_exp(x);
    if (!mpfr_zero_p(y) && mpfr_get_exp(y) > e) e = mpfr_get_exp(y);
    const mpfr_exp_t eb = mpfr_get_exp(bound);
    if (2 * e + 1 <= eb - 2) return -1;
    if (2 * e - 2 >= eb) return 1;
    return 0;
}

}  // namespace big_edition_detail

struct big_edition {
    using real_type = bigreal;
    using complex_type = bigcomplex;

    static constexpr std::int32_t newton_steps = 64;
    // Unused: the deep solves stop by rules relative to the component.
    static constexpr long double tolerance = 0.0L;
    // 2^(2^24): beyond any orbit that has not escaped, far inside MPFR's range.
    static real_type overflow_bound()
    {
        real_type b;
        mpfr_set_ui_2exp(b.raw(), 1, 1L << 24, MPFR_RNDN);
        return b;
    }
    static void report_orbit_too_big() {}
    static void report_out_of_steps() {}

    static constexpr std::int32_t check_steps = 1000000;
    static constexpr long double escape_bound = thresholds::escape_bound;
    static constexpr long double multiplier_threshold = thresholds::multiplier_threshold;
    static constexpr long double orbit_threshold = thresholds::orbit_threshold;

    static complex_type twice(const complex_type& z) { return ::twice(z); }
    // As the kit's: the exponents settle most comparisons without a square.
    static bool norm_greater(const complex_type& z, const real_type& b)
    {
        const int s = big_edition_detail::norm_by_exponents(z, b);
        return s != 0 ? s > 0 : norm(z) > b;
    }
    static bool norm_less(const complex_type& z, const real_type& b)
    {
        const int s = big_edition_detail::norm_by_exponents(z, b);
        return s != 0 ? s < 0 : norm(z) < b;
    }

    static long double to_long_double(const real_type& x) { return mpfr_get_ld(x.get_mpfr(), MPFR_RNDN); }
    static real_type epsilon()
    {
        real_type e;
        mpfr_set_ui_2exp(e.raw(), 1, -bigreal_precision::current(), MPFR_RNDN);
        return e;
    }
    // MPFR's range is wide enough that nothing here overflows.
    static void clear_faults() {}
    static bool faults() { return false; }
};

#endif
