#include "bigreal.h"

mpfr_prec_t& bigreal_precision::slot()
{
    // Starts at 256 bits in each thread; the reference lets a bigreal_precision scope overwrite
    // and later restore it.
    thread_local mpfr_prec_t current = 256;
    return current;
}

namespace {

// Working values of one thread, grown to the precision asked for and kept,
// so that the orbit step allocates nothing once it runs.
struct scratch {
    mpfr_t a, b, c;
    // The variadic list ends at a null that must have pointer type mpfr_ptr, hence the cast.
    scratch() { mpfr_inits2(MPFR_PREC_MIN, a, b, c, static_cast<mpfr_ptr>(nullptr)); }
    ~scratch() { mpfr_clears(a, b, c, static_cast<mpfr_ptr>(nullptr)); }
    void ensure(mpfr_prec_t p)
    {
        // The precision of a stands for all three, so they must change together. mpfr_set_prec
        // discards the old value.
        if (mpfr_get_prec(a) != p) {
            mpfr_set_prec(a, p);
            mpfr_set_prec(b, p);
            mpfr_set_prec(c, p);
        }
    }
};

scratch& thread_scratch()
{
    static thread_local scratch s;
    return s;
}

}  // namespace

bigcomplex operator*(const bigcomplex& a, const bigcomplex& b)
{
    bigcomplex r;
    mpfr_ptr re = r.re().raw();
    mpfr_ptr im = r.im().raw();
    scratch& s = thread_scratch();
    s.ensure(mpfr_get_prec(re));
    // Compares addresses, not values, so z *= z takes this path but two equal objects do not.
    if (&a == &b) {
        // (x + yi)^2 = (x^2 - y^2) + 2xy i: the same rounded values as the
        // four products, 2xy being the exact double of the rounded xy.
        mpfr_sqr(s.a, a.re().get_mpfr(), MPFR_RNDN);
        mpfr_sqr(s.b, a.im().get_mpfr(), MPFR_RNDN);
        mpfr_mul(im, a.re().get_mpfr(), a.im().get_mpfr(), MPFR_RNDN);
        mpfr_mul_2ui(im, im, 1, MPFR_RNDN);
        mpfr_sub(re, s.a, s.b, MPFR_RNDN);
        return r;
    }
    mpfr_mul(s.a, a.re().get_mpfr(), b.re().get_mpfr(), MPFR_RNDN);
    mpfr_mul(s.b, a.im().get_mpfr(), b.im().get_mpfr(), MPFR_RNDN);
    mpfr_sub(re, s.a, s.b, MPFR_RNDN);
    mpfr_mul(s.a, a.re().get_mpfr(), b.im().get_mpfr(), MPFR_RNDN);
    mpfr_mul(s.b, a.im().get_mpfr(), b.re().get_mpfr(), MPFR_RNDN);
    mpfr_add(im, s.a, s.b, MPFR_RNDN);
    return r;
}

bigcomplex operator/(const bigcomplex& a, const bigcomplex& b)
{
    bigcomplex r;
    mpfr_srcptr br = b.re().get_mpfr();
    mpfr_srcptr bi = b.im().get_mpfr();
    // r was constructed as zero, which is the quotient returned here.
    if (mpfr_zero_p(br) && mpfr_zero_p(bi)) return r;
    mpfr_ptr re = r.re().raw();
    mpfr_ptr im = r.im().raw();
    scratch& s = thread_scratch();
    s.ensure(mpfr_get_prec(re));
    // s.c keeps the divisor for both parts, while s.a is free again after the sum. For
    // (1+2i)/(3+4i) it is 25, giving 11/25 and 2/25.
    mpfr_sqr(s.c, br, MPFR_RNDN);
    mpfr_sqr(s.a, bi, MPFR_RNDN);
    mpfr_add(s.c, s.c, s.a, MPFR_RNDN);
    mpfr_mul(s.a, a.re().get_mpfr(), br, MPFR_RNDN);
    mpfr_mul(s.b, a.im().get_mpfr(), bi, MPFR_RNDN);
    mpfr_add(re, s.a, s.b, MPFR_RNDN);
    mpfr_div(re, re, s.c, MPFR_RNDN);
    mpfr_mul(s.a, a.im().get_mpfr(), br, MPFR_RNDN);
    mpfr_mul(s.b, a.re().get_mpfr(), bi, MPFR_RNDN);
    mpfr_sub(im, s.a, s.b, MPFR_RNDN);
    mpfr_div(im, im, s.c, MPFR_RNDN);
    return r;
}

bigreal norm(const bigcomplex& z)
{
    bigreal r;
    scratch& s = thread_scratch();
    s.ensure(mpfr_get_prec(r.get_mpfr()));
    mpfr_sqr(s.a, z.re().get_mpfr(), MPFR_RNDN);
    mpfr_sqr(s.b, z.im().get_mpfr(), MPFR_RNDN);
    mpfr_add(r.raw(), s.a, s.b, MPFR_RNDN);
    return r;
}

bigreal abs(const bigcomplex& z)
{
    bigreal r;
    // Rounds once, and avoids overflow or underflow in the intermediate squares.
    mpfr_hypot(r.raw(), z.re().get_mpfr(), z.im().get_mpfr(), MPFR_RNDN);
    return r;
}

bigcomplex twice(const bigcomplex& z)
{
    bigcomplex r;
    mpfr_mul_2ui(r.re().raw(), z.re().get_mpfr(), 1, MPFR_RNDN);
    mpfr_mul_2ui(r.im().raw(), z.im().get_mpfr(), 1, MPFR_RNDN);
    return r;
}

void square_add(bigcomplex& z, const bigcomplex& c)
{
    mpfr_ptr x = z.re().raw();
    mpfr_ptr y = z.im().raw();
    scratch& s = thread_scratch();
    s.ensure(mpfr_get_prec(x));
    // Both squares are saved first, and y is updated before x because xy needs the old x. With z =
    // 1+2i and c = 3+4i, y becomes 4+4 = 8, then x becomes 1-4+3 = 0. c must be a different object
    // from z, since its parts are read after y changes.
    mpfr_sqr(s.a, x, MPFR_RNDN);
    mpfr_sqr(s.b, y, MPFR_RNDN);
    mpfr_mul(y, x, y, MPFR_RNDN);
    mpfr_mul_2ui(y, y, 1, MPFR_RNDN);
    mpfr_add(y, y, c.im().get_mpfr(), MPFR_RNDN);
    mpfr_sub(x, s.a, s.b, MPFR_RNDN);
    mpfr_add(x, x, c.re().get_mpfr(), MPFR_RNDN);
}

void derivative_step(bigcomplex& d, const bigcomplex& z)
{
    mpfr_ptr x = d.re().raw();
    mpfr_ptr y = d.im().raw();
    mpfr_srcptr zr = z.re().get_mpfr();
    mpfr_srcptr zi = z.im().get_mpfr();
    scratch& s = thread_scratch();
    s.ensure(mpfr_get_prec(x));
    // 2z is exact, so each product by it is the exact double of the rounded
    // product by z, and the sums of doubles the doubles of the sums.
    mpfr_mul(s.a, zr, x, MPFR_RNDN);
    mpfr_mul(s.b, zi, y, MPFR_RNDN);
    mpfr_mul(s.c, zr, y, MPFR_RNDN);
    mpfr_sub(s.a, s.a, s.b, MPFR_RNDN);
    mpfr_mul(s.b, zi, x, MPFR_RNDN);
    mpfr_add(y, s.c, s.b, MPFR_RNDN);
    mpfr_mul_2ui(y, y, 1, MPFR_RNDN);
    mpfr_mul_2ui(x, s.a, 1, MPFR_RNDN);
    mpfr_add_ui(x, x, 1, MPFR_RNDN);
    // + 0 for the imaginary part: a -0 becomes +0, as the sum would make it.
    if (mpfr_zero_p(y)) mpfr_set_zero(y, 1);
}
