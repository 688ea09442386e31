// The operations of the kit's numbers that call MPFR on the values'
// storage: conversion from an MPFR value, quotients, multiples other than
// the doubling, the magnitude, and the range rule for the values MPFR
// writes.  They are rare next to the orbit steps of the limb kernel
// (operators.h); each is rounded as MPFR rounds, at the width's
// precision, and then brought into the range.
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

template <int Limbs>
kit_real<Limbs>::kit_real(mpfr_srcptr x) noexcept : kit_real()
{
    if (mpfr_nan_p(x)) return;
    if (mpfr_inf_p(x)) {
        // One step beyond the range, for the range rule to saturate.
        mpfr_set_ui_2exp(&value_, 1, mfloat_detail::exp_max + 1, rnd);
        mpfr_setsign(&value_, &value_, mpfr_signbit(x), rnd);
    } else {
        mpfr_set(&value_, x, rnd);
    }
    keep_in_range(&value_);
}

template <int N>
kit_complex<N> mfloat_detail::multiple_on_mpfr(int k, const kit_complex<N>& z) noexcept
{
    kit_real<N> re;
    kit_real<N> im;
    mpfr_mul_si(raw(re), raw(z.re()), k, rnd);
    mpfr_mul_si(raw(im), raw(z.im()), k, rnd);
    keep_in_range(raw(re));
    keep_in_range(raw(im));
    return kit_complex<N>(re, im);
}

template <int Limbs>
kit_real<Limbs>& kit_real<Limbs>::operator/=(const kit_real& b) noexcept
{
    if (mpfr_zero_p(&b.value_)) {
        mpfr_set_zero(&value_, 1);
        return *this;
    }
    mpfr_div(&value_, &value_, &b.value_, rnd);
    keep_in_range(&value_);
    return *this;
}

template <int N>
kit_complex<N> operator/(const kit_complex<N>& a, const kit_complex<N>& b) noexcept
{
    kit_complex<N> r;
    mpfr_srcptr ar = raw(a.re_);
    mpfr_srcptr ai = raw(a.im_);
    mpfr_srcptr br = raw(b.re_);
    mpfr_srcptr bi = raw(b.im_);
    if (mpfr_zero_p(br) && mpfr_zero_p(bi)) return r;

    // den = c^2 + d^2 is never 0 here: the squares live in MPFR's wide
    // range, where even the square of the smallest held value is regular.
    kit_real<N> den;
    kit_real<N> t;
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
// precision p; when their exponents lie close together their sum is exact
// too and one rounding of its square root gives the result.  When they lie
// far apart, sqrt(a^2 + b^2) = |a| sqrt(1 + eps) with eps below 2^-(2p + 8)
// is within far less than half a unit in the last place above |a|, which is
// then the correctly rounded result.
template <int N>
kit_real<N> abs(const kit_complex<N>& z) noexcept
{
    using mfloat_detail::limbs_for;
    using mfloat_detail::stack_real;
    constexpr mpfr_prec_t square_precision = 2 * kit_real<N>::precision;
    constexpr mpfr_exp_t far_apart = 2 * kit_real<N>::precision + 8;
    constexpr mpfr_prec_t sum_precision = square_precision + far_apart + 64;
    using square = stack_real<limbs_for(square_precision), square_precision>;
    using sum = stack_real<limbs_for(sum_precision), sum_precision>;

    kit_real<N> r;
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

// Every width, compiled here once.
#define MFLOAT_INSTANTIATE(N)                                                                     \
    template kit_real<N>::kit_real(mpfr_srcptr) noexcept;                                         \
    template kit_real<N>& kit_real<N>::operator/=(const kit_real<N>&) noexcept;                   \
    template kit_complex<N> mfloat_detail::multiple_on_mpfr(int, const kit_complex<N>&) noexcept; \
    template kit_complex<N> operator/(const kit_complex<N>&, const kit_complex<N>&) noexcept;     \
    template kit_real<N> abs(const kit_complex<N>&) noexcept;
MFLOAT_FOR_EACH_WIDTH(MFLOAT_INSTANTIATE)
#undef MFLOAT_INSTANTIATE
