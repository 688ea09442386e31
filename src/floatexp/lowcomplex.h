// lowcomplex<T>: a complex number of two low-precision reals T (long double
// or floatexp), for perturbed orbits.  The operations are the plain
// formulas, each real operation rounded by itself: no special handling of
// infinities and NaNs (std::complex's products call a library routine for
// them), since the perturbed orbits keep their values finite and test for
// the range themselves.
#ifndef FLOATEXP_LOWCOMPLEX_H
#define FLOATEXP_LOWCOMPLEX_H

#include <cmath>

#include "floatexp.h"

template <class T>
struct lowcomplex;
template <class T>
T magnitude(const lowcomplex<T>& z);

template <class T>
struct lowcomplex {
    T re{};
    T im{};

    constexpr lowcomplex() = default;
    constexpr lowcomplex(T r, T i) : re(r), im(i) {}
    explicit lowcomplex(T r) : re(r), im(0) {}

    friend lowcomplex operator+(const lowcomplex& a, const lowcomplex& b) { return {a.re + b.re, a.im + b.im}; }
    friend lowcomplex operator-(const lowcomplex& a, const lowcomplex& b) { return {a.re - b.re, a.im - b.im}; }
    friend lowcomplex operator-(const lowcomplex& a) { return {-a.re, -a.im}; }
    friend lowcomplex operator*(const lowcomplex& a, const lowcomplex& b)
    {
        return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
    }
    friend lowcomplex operator*(const T& k, const lowcomplex& z) { return {k * z.re, k * z.im}; }
    // The quotient by zero is zero; the callers test their divisors.
    friend lowcomplex operator/(const lowcomplex& a, const lowcomplex& b)
    {
        // Scaled by the larger part of b, so that the squares stay in range
        // whatever the magnitudes (they can lie far outside double's).
        const T s = magnitude(b);
        if (s == T(0)) return {};
        const T br = b.re / s;
        const T bi = b.im / s;
        const T n = br * br + bi * bi;
        return {(a.re * br + a.im * bi) / s / n, (a.im * br - a.re * bi) / s / n};
    }
    lowcomplex& operator+=(const lowcomplex& b) { return *this = *this + b; }
    lowcomplex& operator-=(const lowcomplex& b) { return *this = *this - b; }
    lowcomplex& operator*=(const lowcomplex& b) { return *this = *this * b; }

    friend bool operator==(const lowcomplex& a, const lowcomplex& b) { return a.re == b.re && a.im == b.im; }
};

// re^2 + im^2.  In long double it underflows below about 1e-2466 and
// overflows above 1e2466; magnitude() and abs() do not.
template <class T>
T norm(const lowcomplex<T>& z)
{
    return z.re * z.re + z.im * z.im;
}

// The larger of |re| and |im|: within a factor sqrt(2) of |z|, and never out
// of range.  The perturbed orbits compare sizes with it.
template <class T>
T magnitude(const lowcomplex<T>& z)
{
    using std::fabs;  // long double's; floatexp's is found by its argument
    const T a = fabs(z.re);
    const T b = fabs(z.im);
    return a > b ? a : b;
}

// |z|, scaled by the larger part so that no square leaves the range.
template <class T>
T abs(const lowcomplex<T>& z)
{
    using std::sqrt;
    const T s = magnitude(z);
    if (s == T(0)) return s;
    const T a = z.re / s;
    const T b = z.im / s;
    return s * sqrt(a * a + b * b);
}

#endif
