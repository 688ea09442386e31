// ldcomplex: a complex number made of two x87 extended reals.
//
// Every real operation in this type is a single extended-precision operation,
// rounded to nearest with a 64-bit significand, in exactly the order the
// formulas below are written.  Nothing rescales operands or guards against
// overflow: overflow and invalid operations are left to the floating-point
// environment of the program.
#ifndef LDCOMPLEX_LDCOMPLEX_H
#define LDCOMPLEX_LDCOMPLEX_H

#include <cfloat>
#include <math.h>

// The whole point of the long-double edition is the 64-bit significand of the
// x87 extended format; a platform whose long double is a double or a binary128
// would print different digits, so refuse to build there.
static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384 && LDBL_MIN_EXP == -16381,
              "ldcomplex needs long double to be the x87 80-bit extended format "
              "(64-bit significand, 15-bit exponent)");

class ldcomplex {
public:
    ldcomplex() : x(0.0L), y(0.0L) {}
    explicit ldcomplex(long double re) : x(re), y(0.0L) {}
    ldcomplex(long double re, long double im) : x(re), y(im) {}
    ldcomplex(const ldcomplex&) = default;
    ldcomplex& operator=(const ldcomplex&) = default;

    // The operations of every orbit step are defined inline below, so that
    // an orbit loop over ldcomplex compiles to the same extended operations
    // as one over bare pairs of long double, without a call per operation.
    ldcomplex& operator+=(const ldcomplex& b);
    ldcomplex& operator-=(const ldcomplex& b);
    ldcomplex& operator*=(const ldcomplex& b);
    ldcomplex& operator/=(const ldcomplex& b);

    friend long double real(const ldcomplex& z) { return z.x; }
    friend long double imag(const ldcomplex& z) { return z.y; }

private:
    long double x;  // real part
    long double y;  // imaginary part
};

// Parts, magnitude and angle.
inline long double norm(const ldcomplex& z);  // x*x + y*y, no square root
inline long double abs(const ldcomplex& z);   // sqrtl(norm(z))
long double arg(const ldcomplex& z);   // atan2l(y, x)
ldcomplex conj(const ldcomplex& z);
ldcomplex polar(long double r, long double theta);

// Arithmetic.  There are deliberately no mixed operations with a bare real:
// callers build an ldcomplex from it, so the formulas stay the complex ones.
inline ldcomplex operator-(const ldcomplex& a);
inline ldcomplex operator+(const ldcomplex& a, const ldcomplex& b);
inline ldcomplex operator-(const ldcomplex& a, const ldcomplex& b);
inline ldcomplex operator*(const ldcomplex& a, const ldcomplex& b);
inline ldcomplex operator/(const ldcomplex& a, const ldcomplex& b);

// Exact equality of both parts (so -0 == +0); ordering by magnitude.
inline int operator==(const ldcomplex& a, const ldcomplex& b);
inline int operator!=(const ldcomplex& a, const ldcomplex& b);
int operator<(const ldcomplex& a, const ldcomplex& b);
int operator<=(const ldcomplex& a, const ldcomplex& b);
int operator>(const ldcomplex& a, const ldcomplex& b);
int operator>=(const ldcomplex& a, const ldcomplex& b);

// Division by a number whose norm is zero calls this hook.  The default
// writes a message to standard output and exits with status
// divide_error_exit_status; a hook that returns leaves the quotient at
// (0, 0), or the left operand of /= unchanged.
extern void (*divide_error_hook)();
constexpr int divide_error_exit_status = 1;
void set_divide_error_hook(void (*f)());
[[noreturn]] void default_divide_error();

namespace ldcomplex_detail {
// Calls the hook, or the default report when the hook was cleared.
void call_divide_error_hook();
}  // namespace ldcomplex_detail

// Writes "(re+im)" with %g for each part; returns the characters written.
int print(const ldcomplex& z);

// Elementary functions.
ldcomplex cos(const ldcomplex& z);
ldcomplex sin(const ldcomplex& z);
ldcomplex tan(const ldcomplex& z);
ldcomplex cosh(const ldcomplex& z);
ldcomplex sinh(const ldcomplex& z);
ldcomplex tanh(const ldcomplex& z);
ldcomplex exp(const ldcomplex& z);
ldcomplex log(const ldcomplex& z);
ldcomplex pow(const ldcomplex& z, const ldcomplex& w);
ldcomplex sqrt(const ldcomplex& z);
ldcomplex sqrt_via_pow(const ldcomplex& z);
ldcomplex acos(const ldcomplex& z);
ldcomplex asin(const ldcomplex& z);
ldcomplex atan(const ldcomplex& z);

// ---------------------------------------------------------------------------
// Inline definitions

inline ldcomplex& ldcomplex::operator+=(const ldcomplex& b)
{
    x = x + b.x;
    y = y + b.y;
    return *this;
}

inline ldcomplex& ldcomplex::operator-=(const ldcomplex& b)
{
    x = x - b.x;
    y = y - b.y;
    return *this;
}

inline ldcomplex& ldcomplex::operator*=(const ldcomplex& b)
{
    // Both parts from the old values: b may be *this (z *= z).
    const long double nx = x * b.x - y * b.y;
    const long double ny = x * b.y + y * b.x;
    x = nx;
    y = ny;
    return *this;
}

inline long double norm(const ldcomplex& z)
{
    const long double x = real(z);
    const long double y = imag(z);
    return x * x + y * y;
}

inline long double abs(const ldcomplex& z)
{
    long double x = real(z);
    long double y = imag(z);
    // An empty statement that the compiler must assume changes x and y
    // (each passes through the top of the x87 stack untouched).  Without
    // it, abs after an orbit loop whose guard took norm(z) reuses a square
    // from that guard, and keeping it costs a store to memory on every
    // orbit step, a tenth of the long-double solver's time.
    __asm__("" : "+t"(x));
    __asm__("" : "+t"(y));
    return sqrtl(x * x + y * y);
}

inline ldcomplex operator-(const ldcomplex& a)
{
    ldcomplex r;
    r = ldcomplex(-real(a), -imag(a));
    return r;
}

inline ldcomplex operator+(const ldcomplex& a, const ldcomplex& b)
{
    ldcomplex r;
    r = ldcomplex(real(a) + real(b), imag(a) + imag(b));
    return r;
}

inline ldcomplex operator-(const ldcomplex& a, const ldcomplex& b)
{
    ldcomplex r;
    r = ldcomplex(real(a) - real(b), imag(a) - imag(b));
    return r;
}

inline ldcomplex operator*(const ldcomplex& a, const ldcomplex& b)
{
    ldcomplex r;
    const long double ax = real(a), ay = imag(a);
    const long double bx = real(b), by = imag(b);
    const long double rx = ax * bx - ay * by;
    const long double ry = ax * by + ay * bx;
    r = ldcomplex(rx, ry);
    return r;
}

inline ldcomplex operator/(const ldcomplex& a, const ldcomplex& b)
{
    ldcomplex r;
    const long double n = norm(b);
    if (n == 0.0L) {
        ldcomplex_detail::call_divide_error_hook();
        return r;  // (0, 0) when the hook returns
    }
    const long double ax = real(a), ay = imag(a);
    const long double bx = real(b), by = imag(b);
    const long double rx = (ax * bx + ay * by) / n;
    const long double ry = (ay * bx - ax * by) / n;
    r = ldcomplex(rx, ry);
    return r;
}

inline int operator==(const ldcomplex& a, const ldcomplex& b)
{
    return real(a) == real(b) && imag(a) == imag(b);
}

inline int operator!=(const ldcomplex& a, const ldcomplex& b)
{
    return real(a) != real(b) || imag(a) != imag(b);
}

#endif
