// The operators of the kit's numbers on the limb kernel, at every width.
//
// Sums, differences, products, squares, doublings, comparisons, the norm and
// the complex operations made of them load their operands from the values'
// limbs, run the kernel (kernel.h) and store each result by the range rule:
// at these widths MPFR's general entry points (special values, a precision
// dispatch, the thread-local exponent range and flags) cost more than the
// arithmetic itself.  Each real operation is rounded once, and the range
// rule applies only to the values handed back, as MPFR does with the kit's
// clamp after it.  Quotients, square roots, other multiples and the range
// rule on MPFR values are in mpfr_ops.cpp.
//
// Only the units operators_<bits>.cpp include this file, each instantiating
// one width with MFLOAT_INSTANTIATE: the widths compile side by side rather
// than one after another in a single unit, on which a clean build waited.
#ifndef MFLOAT_OPERATORS_H
#define MFLOAT_OPERATORS_H

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "kernel.h"
#include "mfloat_internal.h"

namespace mfloat_detail {

// The numbers of a width in the kernel: its limbs and its precision.
template <int N>
using kernel = limb_kernel<N, kit_precision(N)>;
static_assert(kernel<3>::limb_bits == limb_bits && kernel<3>::n_limbs * limb_bits == storage_bits,
              "the kernel's limbs are the value's limbs");
template <int N>
using num = typename kernel<N>::num;
using limb = kernel<3>::limb;

// The parts of a value for the kernel.
struct access {
    template <int N>
    static num<N> load(const kit_real<N>& x)
    {
        using kit = kernel<N>;
        num<N> r;
        r.neg = MPFR_SIGN(&x.value_) < 0;
        // A zero's exponent field is MPFR's marker; only m[N-1] == 0 tells
        // a zero here, so the exponent is never looked at for one.
        r.e = mpfr_custom_get_exp(&x.value_);
        MFLOAT_UNROLL
        for (int i = 0; i < N - 1; ++i) r.m[i] = x.limbs_[i];
        r.m[N - 1] = mpfr_zero_p(&x.value_) ? 0 : x.limbs_[N - 1];
        kit::check(r);
        return r;
    }

    // Stores x by the range rule.
    template <int N>
    static void store(kit_real<N>& out, const num<N>& x)
    {
        using kit = kernel<N>;
        constexpr mpfr_prec_t precision = kit_real<N>::precision;
        kit::check(x);
        const int sign = x.neg ? -1 : 1;
        const auto offset = static_cast<unsigned long>(x.e - exp_min);
        if (!kit::is_zero(x) && offset <= static_cast<unsigned long>(exp_max - exp_min)) {
            MFLOAT_UNROLL
            for (int i = 0; i < N; ++i) out.limbs_[i] = x.m[i];
            mpfr_custom_init_set(&out.value_, sign * MPFR_REGULAR_KIND, x.e, precision, out.limbs_);
        } else if (kit::is_zero(x) || x.e < exp_min) {
            MFLOAT_UNROLL
            for (int i = 0; i < N; ++i) out.limbs_[i] = 0;
            mpfr_custom_init_set(&out.value_, sign * MPFR_ZERO_KIND, 0, precision, out.limbs_);
        } else {
            // The largest value: every bit of the precision set.
            MFLOAT_UNROLL
            for (int i = 0; i < N; ++i) out.limbs_[i] = ~limb{0};
            out.limbs_[0] &= kit::pad_mask;
            mpfr_custom_init_set(&out.value_, sign * MPFR_REGULAR_KIND, exp_max, precision, out.limbs_);
        }
    }

    template <int N>
    static void flip_sign(kit_real<N>& x)
    {
        MPFR_SIGN(&x.value_) = -MPFR_SIGN(&x.value_);
    }
};

namespace {

template <int N>
inline num<N> load(const kit_real<N>& x)
{
    return access::load(x);
}
template <int N>
inline void store(kit_real<N>& out, const num<N>& x)
{
    access::store(out, x);
}

// Where the leading limbs settle norm(z) against b.
enum class settled { less, greater, open };

// Near the bound: norm(z) / b from the leading limbs in double precision.
// Rounding the limbs to doubles, the two squares and the sum, and the kit's
// own roundings at 176 bits or more, move that ratio by less than 2^-48;
// outside [1 - 2^-40, 1 + 2^-40] it settles the comparison.  b lies far
// inside the range here, so the exact norm near it is neither flushed nor
// saturated.
template <int N>
settled by_leading_limbs(const num<N>& re, const num<N>& im, long top, const num<N>& b)
{
    using kit = kernel<N>;
    if (b.e < exp_min + 8 || b.e > exp_max - 8) return settled::open;
    double q = 0.0;
    for (const num<N>* x : {&re, &im}) {
        if (kit::is_zero(*x) || x->e - top < -400) continue;  // far below 2^-800 of the norm
        const double v = std::ldexp(static_cast<double>(x->m[N - 1]), static_cast<int>(x->e - top) - limb_bits);
        q += v * v;
    }
    // norm / b = q 2^(2 top) / (b.m 2^(eb - 64)), |2 top - eb| small here.
    const double ratio =
        std::ldexp(q, static_cast<int>(2 * top - b.e) + limb_bits) / static_cast<double>(b.m[N - 1]);
    if (ratio > 1.0 + 0x1p-40) return settled::greater;
    if (ratio < 1.0 - 0x1p-40) return settled::less;
    return settled::open;
}

}  // namespace

template <int N>
int compare(const kit_real<N>& x, const kit_real<N>& y) noexcept
{
    using kit = kernel<N>;
    const num<N> a = load(x);
    const num<N> b = load(y);
    if (kit::is_zero(a)) {
        if (kit::is_zero(b)) return 0;
        return b.neg ? 1 : -1;
    }
    if (kit::is_zero(b) || a.neg != b.neg) return a.neg ? -1 : 1;
    const int m = kit::compare_magnitudes(a, b);
    return a.neg ? -m : m;
}

template <int N>
int norm_near_bound(const kit_complex<N>& z, const kit_real<N>& bound) noexcept
{
    using kit = kernel<N>;
    const num<N> re = load(z.re());
    const num<N> im = load(z.im());
    const num<N> b = load(bound);
    if (!kit::is_zero(b) && !b.neg && !(kit::is_zero(re) && kit::is_zero(im))) {
        const long top = kit::is_zero(re) ? im.e : kit::is_zero(im) ? re.e : (re.e > im.e ? re.e : im.e);
        const settled s = by_leading_limbs<N>(re, im, top, b);
        if (s == settled::greater) return 1;
        if (s == settled::less) return -1;
    }
    kit_real<N> n(unset);
    store(n, kit::norm_of(re, im));
    return compare(n, bound);
}

}  // namespace mfloat_detail

using mfloat_detail::access;
using mfloat_detail::kernel;
using mfloat_detail::num;

template <int Limbs>
kit_real<Limbs>::kit_real(long double x) noexcept : kit_real()
{
    using kit = kernel<Limbs>;
#if defined(__x86_64__) && LDBL_MANT_DIG == 64
    // The x87 extended format: a 64-bit significand with its leading bit
    // explicit, a 15-bit biased exponent and the sign.  The stages make
    // their thresholds from long doubles at every step, so the conversion
    // reads the bits rather than going through MPFR.
    std::uint64_t m;
    std::uint16_t top;
    std::memcpy(&m, &x, sizeof m);
    std::memcpy(&top, reinterpret_cast<const unsigned char*>(&x) + sizeof m, sizeof top);
    const bool negative = (top >> 15) != 0;
    const int biased = top & 0x7fff;
    num<Limbs> v{};
    v.neg = negative;
    if (biased == 0x7fff) {
        if ((m << 1) != 0) return;  // NaN: 0
        v.m[kit::n_limbs - 1] = kit::high_bit;
        v.e = mfloat_detail::exp_max + 1;  // infinity: saturates to the largest value
    } else if (m != 0) {
        // x = m 2^(biased - 16383 - 63), denormals (biased 0) with the
        // exponent of biased 1; normalised, 0.m' 2^e.
        const int shift = __builtin_clzll(m);
        v.m[kit::n_limbs - 1] = m << shift;
        v.e = static_cast<long>(biased == 0 ? 1 : biased) - 16383 + 1 - shift;
    }
    access::store(*this, v);
#else
    if (std::isnan(x)) return;
    mpfr_set_ld(&value_, x, mfloat_detail::rnd);
    if (mpfr_inf_p(&value_)) {
        // Put the infinity one step beyond the range and let the range rule
        // saturate it, so both paths give the same largest value.
        const bool negative = mpfr_signbit(&value_);
        mpfr_set_ui_2exp(&value_, 1, mfloat_detail::exp_max + 1, mfloat_detail::rnd);
        mpfr_setsign(&value_, &value_, negative, mfloat_detail::rnd);
    }
    mfloat_detail::keep_in_range(&value_);
#endif
}

template <int Limbs>
kit_real<Limbs>& kit_real<Limbs>::operator+=(const kit_real& b) noexcept
{
    const num<Limbs> y = access::load(b);
    access::store(*this, kernel<Limbs>::add(access::load(*this), y, y.neg));
    return *this;
}

template <int Limbs>
kit_real<Limbs>& kit_real<Limbs>::operator-=(const kit_real& b) noexcept
{
    const num<Limbs> y = access::load(b);
    access::store(*this, kernel<Limbs>::add(access::load(*this), y, !y.neg));
    return *this;
}

template <int Limbs>
kit_real<Limbs>& kit_real<Limbs>::operator*=(const kit_real& b) noexcept
{
    access::store(*this, kernel<Limbs>::mul(access::load(*this), access::load(b)));
    return *this;
}

template <int N>
kit_real<N> operator+(const kit_real<N>& a, const kit_real<N>& b) noexcept
{
    const num<N> y = access::load(b);
    kit_real<N> r(mfloat_detail::unset);
    access::store(r, kernel<N>::add(access::load(a), y, y.neg));
    return r;
}

template <int N>
kit_real<N> operator-(const kit_real<N>& a, const kit_real<N>& b) noexcept
{
    const num<N> y = access::load(b);
    kit_real<N> r(mfloat_detail::unset);
    access::store(r, kernel<N>::add(access::load(a), y, !y.neg));
    return r;
}

template <int N>
kit_real<N> operator*(const kit_real<N>& a, const kit_real<N>& b) noexcept
{
    kit_real<N> r(mfloat_detail::unset);
    access::store(r, kernel<N>::mul(access::load(a), access::load(b)));
    return r;
}

template <int N>
kit_real<N> operator-(const kit_real<N>& a) noexcept
{
    kit_real<N> r(a);
    access::flip_sign(r);
    return r;
}

// Each part's operands are loaded just before its sum: with all four loaded
// first they outnumber the registers across the first sum and are spilled.
template <int N>
kit_complex<N> operator+(const kit_complex<N>& a, const kit_complex<N>& b) noexcept
{
    using kit = kernel<N>;
    kit_complex<N> r(mfloat_detail::unset);
    const num<N> br = access::load(b.re_);
    access::store(r.re_, kit::add(access::load(a.re_), br, br.neg));
    const num<N> bi = access::load(b.im_);
    access::store(r.im_, kit::add(access::load(a.im_), bi, bi.neg));
    return r;
}

template <int N>
kit_complex<N> operator-(const kit_complex<N>& a, const kit_complex<N>& b) noexcept
{
    using kit = kernel<N>;
    kit_complex<N> r(mfloat_detail::unset);
    const num<N> br = access::load(b.re_);
    access::store(r.re_, kit::add(access::load(a.re_), br, !br.neg));
    const num<N> bi = access::load(b.im_);
    access::store(r.im_, kit::add(access::load(a.im_), bi, !bi.neg));
    return r;
}

template <int N>
kit_complex<N> operator*(const kit_complex<N>& a, const kit_complex<N>& b) noexcept
{
    using kit = kernel<N>;
    kit_complex<N> r(mfloat_detail::unset);
    const num<N> ar = access::load(a.re_);
    const num<N> ai = access::load(a.im_);
    if (&a == &b) {
        const num<N> im2 = kit::sqr(ai);
        access::store(r.re_, kit::add(kit::sqr(ar), im2, !im2.neg));
        access::store(r.im_, kit::twice(kit::mul(ar, ai)));
    } else {
        const num<N> br = access::load(b.re_);
        const num<N> bi = access::load(b.im_);
        const num<N> t = kit::mul(ai, bi);
        access::store(r.re_, kit::add(kit::mul(ar, br), t, !t.neg));
        const num<N> u = kit::mul(ai, br);
        access::store(r.im_, kit::add(kit::mul(ar, bi), u, u.neg));
    }
    return r;
}

template <int N>
kit_complex<N> operator*(int k, const kit_complex<N>& z) noexcept
{
    using kit = kernel<N>;
    // One result object for both paths, so that the compilers return it in
    // place.  The doubling of every orbit step is an exponent change on the
    // limbs; any other factor is rare and goes through MPFR.
    kit_complex<N> r(mfloat_detail::unset);
    if (k == 2) {
        access::store(r.re_, kit::twice(access::load(z.re_)));
        access::store(r.im_, kit::twice(access::load(z.im_)));
    } else {
        r = mfloat_detail::multiple_on_mpfr(k, z);
    }
    return r;
}

template <int N>
kit_real<N> norm(const kit_complex<N>& z) noexcept
{
    kit_real<N> r(mfloat_detail::unset);
    access::store(r, kernel<N>::norm_of(access::load(z.re_), access::load(z.im_)));
    return r;
}

// The operators of width N, compiled once, in the unit of that width.
#define MFLOAT_INSTANTIATE(N)                                                                        \
    template kit_real<N>::kit_real(long double) noexcept;                                            \
    template kit_real<N>& kit_real<N>::operator+=(const kit_real<N>&) noexcept;                      \
    template kit_real<N>& kit_real<N>::operator-=(const kit_real<N>&) noexcept;                      \
    template kit_real<N>& kit_real<N>::operator*=(const kit_real<N>&) noexcept;                      \
    template int mfloat_detail::compare(const kit_real<N>&, const kit_real<N>&) noexcept;            \
    template int mfloat_detail::norm_near_bound(const kit_complex<N>&, const kit_real<N>&) noexcept; \
    template kit_real<N> operator+(const kit_real<N>&, const kit_real<N>&) noexcept;                 \
    template kit_real<N> operator-(const kit_real<N>&, const kit_real<N>&) noexcept;                 \
    template kit_real<N> operator*(const kit_real<N>&, const kit_real<N>&) noexcept;                 \
    template kit_real<N> operator-(const kit_real<N>&) noexcept;                                     \
    template kit_complex<N> operator+(const kit_complex<N>&, const kit_complex<N>&) noexcept;        \
    template kit_complex<N> operator-(const kit_complex<N>&, const kit_complex<N>&) noexcept;        \
    template kit_complex<N> operator*(const kit_complex<N>&, const kit_complex<N>&) noexcept;        \
    template kit_complex<N> operator*(int, const kit_complex<N>&) noexcept;                          \
    template kit_real<N> norm(const kit_complex<N>&) noexcept;

#endif
