// The few pieces of GNU MPFR the deep reference is written with: a real
// that owns its mpfr_t, a complex number of two of them, and the complex
// operations of the formulas, each into a caller's scratch so that no loop
// allocates.  The mpfr_t is a public member because many MPFR entry points
// are macros that reach into their arguments.
#ifndef DEEP_MP_H
#define DEEP_MP_H

#include <mpfr.h>

#include <cstdint>
#include <string>

namespace deep {

constexpr mpfr_rnd_t rn = MPFR_RNDN;

struct real {
    explicit real(mpfr_prec_t bits) { mpfr_init2(v, bits); mpfr_set_zero(v, 1); }
    ~real() { mpfr_clear(v); }
    real(const real&) = delete;
    real& operator=(const real&) = delete;
    mpfr_t v;
};

struct complex {
    explicit complex(mpfr_prec_t bits) : re(bits), im(bits) {}
    real re, im;
};

// Three reals of the precision of the operations they serve.
struct scratch {
    explicit scratch(mpfr_prec_t bits) : a(bits), b(bits), c(bits) {}
    real a, b, c;
};

inline void set(complex& to, const complex& from)
{
    mpfr_set(to.re.v, from.re.v, rn);
    mpfr_set(to.im.v, from.im.v, rn);
}

inline void set_si(complex& to, long re, long im = 0)
{
    mpfr_set_si(to.re.v, re, rn);
    mpfr_set_si(to.im.v, im, rn);
}

inline void add(complex& to, const complex& x, const complex& y)
{
    mpfr_add(to.re.v, x.re.v, y.re.v, rn);
    mpfr_add(to.im.v, x.im.v, y.im.v, rn);
}

inline void sub(complex& to, const complex& x, const complex& y)
{
    mpfr_sub(to.re.v, x.re.v, y.re.v, rn);
    mpfr_sub(to.im.v, x.im.v, y.im.v, rn);
}

// to = 2 x, exactly; `to` may be x.
inline void twice(complex& to, const complex& x)
{
    mpfr_mul_2ui(to.re.v, x.re.v, 1, rn);
    mpfr_mul_2ui(to.im.v, x.im.v, 1, rn);
}

// |z| and arg z in (-pi, pi].
inline void polar(real& magnitude, real& angle, const complex& z)
{
    mpfr_hypot(magnitude.v, z.re.v, z.im.v, rn);
    mpfr_atan2(angle.v, z.im.v, z.re.v, rn);
}

inline void magnitude(real& m, const complex& z) { mpfr_hypot(m.v, z.re.v, z.im.v, rn); }

// to = x * y; `to` may be x or y.
inline void mul(complex& to, const complex& x, const complex& y, scratch& s)
{
    mpfr_mul(s.a.v, x.re.v, y.re.v, rn);
    mpfr_mul(s.b.v, x.im.v, y.im.v, rn);
    mpfr_sub(s.c.v, s.a.v, s.b.v, rn);
    mpfr_mul(s.a.v, x.re.v, y.im.v, rn);
    mpfr_mul(s.b.v, x.im.v, y.re.v, rn);
    mpfr_add(to.im.v, s.a.v, s.b.v, rn);
    mpfr_set(to.re.v, s.c.v, rn);
}

// to = x / y; `to` may be x or y.
inline void div(complex& to, const complex& x, const complex& y, scratch& s)
{
    mpfr_sqr(s.a.v, y.re.v, rn);
    mpfr_sqr(s.b.v, y.im.v, rn);
    mpfr_add(s.c.v, s.a.v, s.b.v, rn);  // |y|^2
    mpfr_mul(s.a.v, x.re.v, y.re.v, rn);
    mpfr_fma(s.a.v, x.im.v, y.im.v, s.a.v, rn);  // re(x conj y), one rounding
    mpfr_mul(s.b.v, x.im.v, y.re.v, rn);
    mpfr_fms(s.b.v, x.re.v, y.im.v, s.b.v, rn);  // -im(x conj y)
    mpfr_neg(s.b.v, s.b.v, rn);
    mpfr_div(to.re.v, s.a.v, s.c.v, rn);
    mpfr_div(to.im.v, s.b.v, s.c.v, rn);
}

// to = z^2 + c, the orbit step; `to` may be z.
inline void square_add(complex& to, const complex& z, const complex& c, scratch& s)
{
    mpfr_mul(s.a.v, z.re.v, z.im.v, rn);
    mpfr_sqr(s.b.v, z.re.v, rn);
    mpfr_sqr(s.c.v, z.im.v, rn);
    mpfr_sub(to.re.v, s.b.v, s.c.v, rn);
    mpfr_add(to.re.v, to.re.v, c.re.v, rn);
    mpfr_mul_2ui(to.im.v, s.a.v, 1, rn);
    mpfr_add(to.im.v, to.im.v, c.im.v, rn);
}

// |z|^2 into n (of any precision).
inline void norm(real& n, const complex& z, scratch& s)
{
    mpfr_sqr(s.a.v, z.re.v, rn);
    mpfr_sqr(s.b.v, z.im.v, rn);
    mpfr_add(n.v, s.a.v, s.b.v, rn);
}

inline bool finite(const complex& z) { return mpfr_number_p(z.re.v) && mpfr_number_p(z.im.v); }

// A decimal word read whole at the precision of x: false when the word is
// not entirely a decimal number.
bool parse(real& x, const std::string& word);

// x in fixed notation with `digits` after the point, rounded to nearest;
// "0" when that rounds to zero.
std::string fixed(const mpfr_t x, long digits);

// x with `digits` significant digits in scientific notation.
std::string scientific(const mpfr_t x, int digits);

}  // namespace deep

#endif
