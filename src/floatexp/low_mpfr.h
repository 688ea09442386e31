// Conversions between GNU MPFR values and the low-precision reals of the
// perturbed orbits, each correctly rounded to nearest.
#ifndef FLOATEXP_LOW_MPFR_H
#define FLOATEXP_LOW_MPFR_H

#include <mpfr.h>

#include <cfloat>

#include "floatexp.h"
#include "lowcomplex.h"

// x rounded to the low type T.  For long double a value beyond its range
// saturates to the largest finite value of the sign and one below it
// becomes a denormal or zero (long double is only used where the values fit).
template <class T>
T low_from_mpfr(mpfr_srcptr x);

// double (the pictures' type at shallow depth): rounded as MPFR rounds,
// to infinity beyond its range and to a subnormal or zero below it.
template <>
inline double low_from_mpfr<double>(mpfr_srcptr x)
{
    if (mpfr_nan_p(x)) return 0.0;
    return mpfr_get_d(x, MPFR_RNDN);
}

template <>
inline long double low_from_mpfr<long double>(mpfr_srcptr x)
{
    if (mpfr_zero_p(x) || mpfr_nan_p(x)) return 0.0L;
    if (mpfr_inf_p(x) || mpfr_get_exp(x) > LDBL_MAX_EXP) return mpfr_signbit(x) ? -LDBL_MAX : LDBL_MAX;
    return mpfr_get_ld(x, MPFR_RNDN);
}

template <>
inline floatexp low_from_mpfr<floatexp>(mpfr_srcptr x)
{
    if (mpfr_zero_p(x) || mpfr_nan_p(x)) return floatexp();
    if (mpfr_inf_p(x)) return mpfr_signbit(x) ? -floatexp(LDBL_MAX) : floatexp(LDBL_MAX);
    long e = 0;
    const double d = mpfr_get_d_2exp(&e, x, MPFR_RNDN);  // 1/2 <= |d| < 1, or |d| = 1 after rounding up
    return floatexp::from_parts(d, e);
}

// out = x, exactly when out has 64 bits or more.
inline void low_to_mpfr(mpfr_ptr out, long double x) { mpfr_set_ld(out, x, MPFR_RNDN); }

inline void low_to_mpfr(mpfr_ptr out, const floatexp& x)
{
    mpfr_set_d(out, x.significand(), MPFR_RNDN);
    if (!x.is_zero()) mpfr_mul_2si(out, out, static_cast<long>(x.exponent()), MPFR_RNDN);
}

#endif
