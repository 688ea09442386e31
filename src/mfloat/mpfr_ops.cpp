// The operations of mpreal and mpcomplex that call MPFR on the values'
// storage: quotients, multiples other than the doubling, the magnitude, and
// the range rule for the values MPFR writes.  They are rare next to the
// orbit steps of the limb kernel (operators.cpp); each is rounded as MPFR
// rounds, at the kit's precision, and then brought into the range.
#include "mfloat_internal.h"

using mfloat_detail::keep_in_range;
using mfloat_detail::raw;
using mfloat_detail::rnd;

void mfloat_detail::clamp_out_of_range(mpfr_ptr x)
{
    const bool negative = mpfr_signbit(x);
    if (mpfr_get_exp(x) > exp_max) {
        // 2^32767 has MPFR exponent 32768; the value just below it is the
        // largest one held.
        mpfr_set_ui_2exp(x, 1, exp_max, rnd);
        mpfr_nextbelow(x);
    } else {
        mpfr_set_zero(x, 1);
    }
    mpfr_setsign(x, x, negative, rnd);
}

mpcomplex mfloat_detail::multiple_on_mpfr(int k, const mpcomplex& z) noexcept
{
    mpreal re;
    mpreal im;
    mpfr_mul_si(raw(re), raw(z.re()), k, rnd);
    mpfr_mul_si(raw(im), raw(z.im()), k, rnd);
    keep_in_range(raw(re));
    keep_in_range(raw(im));
    return mpcomplex(re, im);
}

mpreal& mpreal::operator/=(const mpreal& b) noexcept
{
    if (mpfr_zero_p(&b.value_)) {
        mpfr_set_zero(&value_, 1);
        return *this;
    }
    mpfr_div(&value_, &value_, &b.value_, rnd);
    keep_in_range(&value_);
    return *this;
}

mpcomplex operator/(const mpcomplex& a, const mpcomplex& b) noexcept
{
    mpcomplex r;
    mpfr_srcptr ar = raw(a.re_);
    mpfr_srcptr ai = raw(a.im_);
    mpfr_srcptr br = raw(b.re_);
    mpfr_srcptr bi = raw(b.im_);
    if (mpfr_zero_p(br) && mpfr_zero_p(bi)) return r;

    // den = c^2 + d^2 is never 0 here: the squares live in MPFR's wide
    // range, where even the square of the smallest held value is regular.
    mpreal den;
    mpreal t;
    mpfr_sqr(raw(den), br, rnd);
    mpfr_sqr(raw(t), bi, rnd);
    mpfr_add(raw(den), raw(den), raw(t), rnd);

    mpfr_ptr re = raw(r.re_);
    mpfr_ptr im = raw(r.im_);
    mpfr_mul(re, ar, br, rnd);
    mpfr_mul(raw(t), ai, bi, rnd);
    mpfr_add(re, re, raw(t), rnd);
    mpfr_div(re, re, raw(den), rnd);

    mpfr_mul(im, ai, br, rnd);
    mpfr_mul(raw(t), ar, bi, rnd);
    mpfr_sub(im, im, raw(t), rnd);
    mpfr_div(im, im, raw(den), rnd);

    keep_in_range(re);
    keep_in_range(im);
    return r;
}

// Correctly rounded sqrt(a^2 + b^2) without MPFR's hypot, which takes its
// working storage from the heap.  The squares are exact at twice the
// precision; when their exponents lie close together their sum is exact too
// and one rounding of its square root gives the result.  When they lie far
// apart, sqrt(a^2 + b^2) = |a| sqrt(1 + eps) with eps below 2^-360 is within
// far less than half a unit in the last place above |a|, which is then the
// correctly rounded result.
mpreal abs(const mpcomplex& z) noexcept
{
    using mfloat_detail::limbs_for;
    using mfloat_detail::stack_real;
    constexpr mpfr_prec_t square_precision = 2 * mfloat_detail::precision;
    constexpr mpfr_exp_t far_apart = 2 * mfloat_detail::precision + 8;
    constexpr mpfr_prec_t sum_precision = square_precision + far_apart + 64;
    using square = stack_real<limbs_for(square_precision), square_precision>;
    using sum = stack_real<limbs_for(sum_precision), sum_precision>;

    mpreal r;
    mpfr_srcptr a = raw(z.re_);
    mpfr_srcptr b = raw(z.im_);
    if (mpfr_zero_p(b)) {
        mpfr_abs(raw(r), a, rnd);
        return r;
    }
    if (mpfr_zero_p(a)) {
        mpfr_abs(raw(r), b, rnd);
        return r;
    }
    square a2;
    square b2;
    mpfr_sqr(a2.get(), a, rnd);  // exact
    mpfr_sqr(b2.get(), b, rnd);  // exact
    const mpfr_exp_t gap = mpfr_get_exp(a2.get()) - mpfr_get_exp(b2.get());
    if (gap > far_apart) {
        mpfr_abs(raw(r), a, rnd);
    } else if (gap < -far_apart) {
        mpfr_abs(raw(r), b, rnd);
    } else {
        sum s;
        mpfr_add(s.get(), a2.get(), b2.get(), rnd);  // exact
        mpfr_sqrt(raw(r), s.get(), rnd);
    }
    keep_in_range(raw(r));
    return r;
}
