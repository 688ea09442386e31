// What the deep solves (search/perturbation.h) and the view of the plane
// (view/view.cpp) need of each low-precision real beyond its arithmetic:
// its significand's bits and unit roundoff, the bound of its guards, and
// its conversions to the built-in reals.  One place for each type, so that
// the stages and the picture cannot come to disagree about a type.
#ifndef FLOATEXP_LOW_TRAITS_H
#define FLOATEXP_LOW_TRAITS_H

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "floatexp.h"

template <class T>
struct low_traits;

// huge() bounds the squared magnitudes of the guards: beyond what the orbits
// and derivatives of the components a type serves reach (|dz/dc|^2 is
// about 1/size), and small enough that one more step of a run-away orbit
// (its magnitude squared, its norm squared again) stays in range, so that
// the guard trips before anything overflows.
template <>
struct low_traits<long double> {
    static constexpr int digits = LDBL_MANT_DIG;
    static long double huge() { return 0x1p8000L; }
};

template <>
struct low_traits<double> {
    static constexpr int digits = DBL_MANT_DIG;
    static double huge() { return 0x1p500; }
};

// A double significand: a double's digits.
template <>
struct low_traits<floatexp> {
    static constexpr int digits = DBL_MANT_DIG;
    static floatexp huge() { return ldexp(floatexp(1.0L), std::int64_t{1} << 40); }
};

inline long double as_long_double(long double x) { return x; }
inline long double as_long_double(double x) { return x; }
inline long double as_long_double(const floatexp& x) { return x.to_long_double(); }

inline double low_to_double(double x) { return x; }
inline double low_to_double(long double x) { return static_cast<double>(x); }
inline double low_to_double(const floatexp& x) { return x.to_double(); }

// floatexp has no infinities and no NaNs.
inline bool low_finite(double x) { return std::isfinite(x); }
inline bool low_finite(long double x) { return std::isfinite(x); }
inline bool low_finite(const floatexp&) { return true; }

// x * 2^k, exactly (while in range).
inline long double scaled(long double x, int k) { return std::ldexp(x, k); }
inline double scaled(double x, int k) { return std::ldexp(x, k); }
inline floatexp scaled(const floatexp& x, int k) { return ldexp(x, k); }

// Half a unit in the last place of 1, 2^-digits: the relative rounding
// error of one operation.
template <class T>
T unit_roundoff()
{
    return scaled(T(1.0L), -low_traits<T>::digits);
}

#endif
