// Elementary functions of ldcomplex, built on the extended real functions of
// the C math library and on the arithmetic of the type itself.
//
// Each library value is fetched into a local, in a fixed order, before the
// products are formed, so that any floating-point exception the library
// raises comes from the same call every time.
#include "ldcomplex.h"

#include <math.h>

using ldcomplex_detail::call_divide_error_hook;

ldcomplex cos(const ldcomplex& z)
{
    ldcomplex r;
    const long double x = real(z), y = imag(z);
    const long double c = cosl(x);
    const long double ch = coshl(y);
    const long double s = sinl(x);
    const long double sh = sinhl(y);
    r = ldcomplex(ch * c, sh * -s);
    return r;
}

ldcomplex sin(const ldcomplex& z)
{
    ldcomplex r;
    const long double x = real(z), y = imag(z);
    const long double s = sinl(x);
    const long double ch = coshl(y);
    const long double c = cosl(x);
    const long double sh = sinhl(y);
    r = ldcomplex(ch * s, sh * c);
    return r;
}

ldcomplex tan(const ldcomplex& z)
{
    ldcomplex r;
    const ldcomplex c = cos(z);
    const ldcomplex s = sin(z);
    r = s / c;
    return r;
}

ldcomplex cosh(const ldcomplex& z)
{
    ldcomplex r;
    const long double x = real(z), y = imag(z);
    const long double c = cosl(y);
    const long double ch = coshl(x);
    const long double s = sinl(y);
    const long double sh = sinhl(x);
    r = ldcomplex(ch * c, sh * s);
    return r;
}

ldcomplex sinh(const ldcomplex& z)
{
    ldcomplex r;
    const long double x = real(z), y = imag(z);
    const long double c = cosl(y);
    const long double sh = sinhl(x);
    const long double s = sinl(y);
    const long double ch = coshl(x);
    r = ldcomplex(sh * c, ch * s);
    return r;
}

ldcomplex tanh(const ldcomplex& z)
{
    ldcomplex r;
    const ldcomplex c = cosh(z);
    const ldcomplex s = sinh(z);
    r = s / c;
    return r;
}

ldcomplex exp(const ldcomplex& z)
{
    ldcomplex r;
    const long double e = expl(real(z));
    const long double c = cosl(imag(z));
    const long double s = sinl(imag(z));
    r = ldcomplex(c * e, s * e);
    return r;
}

ldcomplex log(const ldcomplex& z)
{
    ldcomplex r;
    const long double m = abs(z);
    // "Not greater than zero" rather than "equal to zero": a NaN magnitude
    // has no logarithm either.
    if (!(m > 0.0L)) {
        call_divide_error_hook();
        return r;
    }
    const long double re = logl(m);
    const long double im = atan2l(imag(z), real(z));
    r = ldcomplex(re, im);
    return r;
}

ldcomplex pow(const ldcomplex& z, const ldcomplex& w)
{
    ldcomplex r;
    if (real(w) == 0.0L && imag(w) == 0.0L) {
        r = ldcomplex(1.0L, 0.0L);  // z to the power 0 is 1, even for z = 0
        return r;
    }
    if (real(z) == 0.0L && imag(z) == 0.0L) {
        call_divide_error_hook();  // zero has no logarithm
        return r;
    }
    r = exp(log(z) * w);
    return r;
}

ldcomplex sqrt_via_pow(const ldcomplex& z)
{
    ldcomplex r;
    r = pow(z, ldcomplex(0.5L, 0.0L));
    return r;
}

ldcomplex sqrt(const ldcomplex& z)
{
    ldcomplex r;
    const long double x = real(z), y = imag(z);
    const long double m = abs(z);
    if (x == 0.0L && y == 0.0L) {
        // The half-angle formulas would divide 0 by 0 here.  The root of zero
        // is zero; keep the sign of the imaginary part, as the other branches
        // do for the two sides of the cut.
        r = ldcomplex(0.0L, y);
        return r;
    }
    // Halving the sum that cannot cancel keeps the result accurate on both
    // sides of the imaginary axis.
    if (x > 0.0L) {
        const long double t = y / (x + m);
        const long double s = sqrtl((x + m) * 0.5L);
        r = ldcomplex(s, 0.0L) * ldcomplex(1.0L, t);
    } else if (y >= 0.0L) {
        const long double t = y / (m - x);
        const long double s = sqrtl((m - x) * 0.5L);
        r = ldcomplex(s, 0.0L) * ldcomplex(t, 1.0L);
    } else {
        const long double t = y / (m - x);
        const long double s = -sqrtl((m - x) * 0.5L);
        r = ldcomplex(s, 0.0L) * ldcomplex(t, 1.0L);
    }
    return r;
}

ldcomplex acos(const ldcomplex& z)
{
    ldcomplex r;
    const ldcomplex i(0.0L, 1.0L);
    const ldcomplex zz = z * z;
    const ldcomplex d = ldcomplex(1.0L) - zz;
    const ldcomplex s = sqrt_via_pow(d);
    const ldcomplex is = i * s;
    const ldcomplex u = z + is;
    const ldcomplex l = log(u);
    const ldcomplex mi = -i;
    r = mi * l;
    return r;
}

ldcomplex asin(const ldcomplex& z)
{
    ldcomplex r;
    const ldcomplex i(0.0L, 1.0L);
    const ldcomplex zz = z * z;
    const ldcomplex d = ldcomplex(1.0L) - zz;
    const ldcomplex s = sqrt_via_pow(d);
    const ldcomplex iz = i * z;
    const ldcomplex u = iz + s;
    const ldcomplex l = log(u);
    const ldcomplex mi = -i;
    r = mi * l;
    return r;
}

ldcomplex atan(const ldcomplex& z)
{
    ldcomplex r;
    const ldcomplex i(0.0L, 1.0L);
    const ldcomplex iz = i * z;
    const ldcomplex den = ldcomplex(1.0L) - iz;
    const ldcomplex iz2 = i * z;
    const ldcomplex num = ldcomplex(1.0L) + iz2;
    const ldcomplex q = num / den;
    const ldcomplex l = log(q);
    const ldcomplex f = ldcomplex(-0.5L, 0.0L) * i;
    r = f * l;
    return r;
}
