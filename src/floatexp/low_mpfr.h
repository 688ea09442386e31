// Conversions between GNU MPFR values and the low-precision reals of the
// perturbed orbits, each correctly rounded to nearest.
#ifndef FLOATEXP_LOW_MPFR_H
#define FLOATEXP_LOW_MPFR_H

#include <mpfr.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "floatexp.h"
#include "lowcomplex.h"

// x rounded to the low type T.  For long double a value beyond its range
// saturates to the largest finite value of the sign and one below it
// becomes a denormal or zero (long double is only used where the values fit).
template <class T>
T low_from_mpfr(mpfr_srcptr x);

namespace low_mpfr_detail {

// x's significand rounded to nearest (ties to even) at `bits` <= 64 bits,
// as m 2^(e - 64) with m's top bit set (the low 64 - bits bits of m zero), e
// one more after a carry out.  From the limbs directly: reference orbits
// convert every step, and MPFR's general conversions cost as much as the
// step itself.
inline std::uint64_t rounded_top(mpfr_srcptr x, int bits, long& e)
{
    const mp_limb_t* d = x->_mpfr_d;
    const std::size_t n = static_cast<std::size_t>((mpfr_get_prec(x) + GMP_NUMB_BITS - 1) / GMP_NUMB_BITS);
    std::uint64_t m = d[n - 1];
    e = mpfr_get_exp(x);
    // What lies below the top 64 bits: its first bit, and whether any other.
    bool below_half = false;
    bool below_rest = false;
    if (n >= 2) {
        below_half = (d[n - 2] >> 63) != 0;
        below_rest = (d[n - 2] << 1) != 0;
        for (std::size_t i = 0; !below_rest && i + 2 < n; ++i) below_rest = d[i] != 0;
    }
    bool half, rest;
    if (bits == 64) {
        half = below_half;
        rest = below_rest;
    } else {
        const int drop = 64 - bits;
        half = ((m >> (drop - 1)) & 1) != 0;
        rest = (m & ((std::uint64_t{1} << (drop - 1)) - 1)) != 0 || below_half || below_rest;
        m &= ~((std::uint64_t{1} << drop) - 1);
    }
    const std::uint64_t unit = std::uint64_t{1} << (64 - bits);
    if (half && (rest || (m & unit) != 0)) {
        m += unit;
        if (m == 0) {
            m = std::uint64_t{1} << 63;
            ++e;
        }
    }
    return m;
}

// m 2^(e - 64) with the sign, m's top bit set, as a long double put
// together from its bits (std::ldexp costs as much as the rest of the
// conversion): the x87 format's 64-bit significand with its leading bit,
// then the sign and a 15-bit exponent biased by 16383.  The value lies in
// the normal range, 2^-16382 <= m 2^(e - 64) < 2^16384; beyond the top
// it is an infinity, as std::ldexp makes it.
inline long double long_double_of(std::uint64_t m, long e, bool negative)
{
    static_assert(LDBL_MANT_DIG == 64 && sizeof(long double) >= 10, "the 80-bit extended format");
    const long biased = e - 1 + 16383;
    if (biased >= 0x7fff) return negative ? -INFINITY : INFINITY;
    unsigned char raw[sizeof(long double)] = {};
    std::memcpy(raw, &m, 8);
    const std::uint16_t top = static_cast<std::uint16_t>(biased | (negative ? 0x8000 : 0));
    std::memcpy(raw + 8, &top, 2);
    long double out;
    std::memcpy(&out, raw, sizeof out);
    return out;
}

}  // namespace low_mpfr_detail

template <>
inline long double low_from_mpfr<long double>(mpfr_srcptr x)
{
    if (mpfr_zero_p(x) || mpfr_nan_p(x)) return 0.0L;
    if (mpfr_inf_p(x) || mpfr_get_exp(x) > LDBL_MAX_EXP) return mpfr_signbit(x) ? -LDBL_MAX : LDBL_MAX;
    static_assert(GMP_NUMB_BITS == 64 && LDBL_MANT_DIG == 64, "a limb is a long double's significand");
    // Far below the normal range the denormals round by themselves.
    if (mpfr_get_exp(x) < LDBL_MIN_EXP + 1) return mpfr_get_ld(x, MPFR_RNDN);
    long e = 0;
    const std::uint64_t m = low_mpfr_detail::rounded_top(x, 64, e);
    return low_mpfr_detail::long_double_of(m, e, mpfr_signbit(x) != 0);
}

template <>
inline double low_from_mpfr<double>(mpfr_srcptr x)
{
    if (mpfr_zero_p(x) || mpfr_nan_p(x)) return 0.0;
    if (mpfr_inf_p(x) || mpfr_get_exp(x) > DBL_MAX_EXP) return mpfr_signbit(x) ? -DBL_MAX : DBL_MAX;
    if (mpfr_get_exp(x) < DBL_MIN_EXP + 1) return mpfr_get_d(x, MPFR_RNDN);
    long e = 0;
    const std::uint64_t m = low_mpfr_detail::rounded_top(x, 53, e);
    const double v = std::ldexp(static_cast<double>(m), static_cast<int>(e - 64));
    return mpfr_signbit(x) ? -v : v;
}

template <>
inline floatexp low_from_mpfr<floatexp>(mpfr_srcptr x)
{
    if (mpfr_zero_p(x) || mpfr_nan_p(x)) return floatexp();
    if (mpfr_inf_p(x)) return mpfr_signbit(x) ? -floatexp(LDBL_MAX) : floatexp(LDBL_MAX);
    long e = 0;
    const std::uint64_t m = low_mpfr_detail::rounded_top(x, 53, e);
    const double d = static_cast<double>(m);  // exact: 53 significant bits
    return floatexp::from_parts(mpfr_signbit(x) ? -d : d, e - 64);
}

// out = x, exactly when out has 64 bits or more.
inline void low_to_mpfr(mpfr_ptr out, long double x) { mpfr_set_ld(out, x, MPFR_RNDN); }
inline void low_to_mpfr(mpfr_ptr out, double x) { mpfr_set_d(out, x, MPFR_RNDN); }

inline void low_to_mpfr(mpfr_ptr out, const floatexp& x)
{
    mpfr_set_d(out, x.significand(), MPFR_RNDN);
    if (!x.is_zero()) mpfr_mul_2si(out, out, static_cast<long>(x.exponent()), MPFR_RNDN);
}

#endif
