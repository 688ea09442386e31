// mfloat: fixed-precision real and complex number kits.
//
// kit_real<N> holds a real number with a sign, a binary significand of
// 64 N - 16 bits in N limbs and a binary exponent of 16 bits, so that
// magnitudes from about 10^-9864 to 10^9863 are held; zero is exact.
// kit_complex<N> is two kit_real<N> values, real part first.  The kit comes
// in the widths kit_widths lists below; the 176 bits of three limbs are the
// numbers of nucleus-mp,
//     mpreal = kit_real<3>,  mpcomplex = kit_complex<3>,
// and the wider ones (240 to 1008 bits) serve the deep solves of
// nucleus-find up to the width where GNU MPFR becomes as fast
// (full_precision.h).  Every width is the same code with the limb count as
// its parameter, and gives the same bits as MPFR at its precision.
//
// All are plain value types: copy, assignment and every arithmetic
// operation, comparison and magnitude work on storage inside the values
// themselves or on the stack, so none of them touches the heap.  Only two
// rare paths do, both of the 176-bit numbers alone, which alone read and
// write text: reading a word with more than 19 significant digits (MPFR's
// own conversion) and writing at a stream precision above about 400.
//
// Storage: each value is an MPFR number through MPFR's custom interface, its
// significand in limbs inside the value.  The hot operations (sum,
// difference, product, square, doubling, negation, comparisons, norm and the
// complex operations made of them) work on those limbs directly
// (operators.h over the limb kernel, kernel.h); division, multiples other
// than 2, magnitude (mpfr_ops.cpp), text conversion (text.cpp) and the
// number format (format.cpp) call MPFR on the same storage.  Both give the
// same bits: MPFR is the reference the limb code is tested and fuzzed
// against, at every width.
//
// Rounding: every real operation is rounded once, to nearest (ties to even)
// at the width's precision.  Complex operations are written out in real
// operations, each rounded by itself:
//   (a+bi)(c+di) = (ac - bd) + (ad + bc)i
//   (a+bi)/(c+di) = ((ac + bd) + (bc - ad)i) / (c^2 + d^2)
//   norm(a+bi)    = a^2 + b^2          (two squares and a sum)
//   abs(a+bi)     = sqrt(a^2 + b^2)    (correctly rounded: the value of
//                                       MPFR's hypot, formed without it)
//
// Range, the same at every width: the smallest magnitude held is 2^-32768
// (about 7.1e-9865), the largest is (1 - 2^-p) * 2^32767 (about 7.1e9863)
// at a precision of p bits.  The range is applied to every value an
// operation hands back (each part of a complex result); the intermediate
// values inside one operation (the products inside a complex product or
// quotient, the squares inside norm and abs) are held in a far wider range
// and never overflow or underflow on their way.
//   - A result whose rounded magnitude is larger than the largest value
//     becomes the largest value of the same sign.  It saturates rather than
//     turning into an infinity, so later products and sums of such values
//     stay numbers (an infinity times a zero imaginary part would be a NaN)
//     and comparisons keep their meaning.
//   - A result whose rounded magnitude is below the smallest value becomes a
//     zero of the same sign.
//   - The kit never makes an infinity or a NaN: an infinity (of a long
//     double or an MPFR value) becomes the largest value of its sign, a NaN
//     becomes 0.
// Nothing in the kit prints, stops the program or keeps an error state;
// the range rule above is the whole story.  The wider widths keep it: the
// components whose centers they serve (sizes down to about 2^-700) have
// orbits and derivatives thousands of binary orders inside it, and with
// one rule every width is checked against the same reference.
//
// The range is applied by the kit itself after each operation, not through
// mpfr_set_emin/mpfr_set_emax, which are process-wide (per thread) and would
// change the behaviour of any other MPFR user in the process.
#ifndef MFLOAT_MFLOAT_H
#define MFLOAT_MFLOAT_H

#include <mpfr.h>

#include <cstddef>
#include <cstring>
#include <iosfwd>
#include <utility>

namespace mfloat_detail {

constexpr int limb_bits = GMP_NUMB_BITS;

// The width of n limbs: 16 bits of the lowest limb stay below the
// precision, room for the guard and rounding bits of the limb kernel.
constexpr mpfr_prec_t kit_precision(int limbs) { return static_cast<mpfr_prec_t>(limbs) * limb_bits - 16; }

// The 176 bits of nucleus-mp, the one width that reads and writes text
// (text.cpp, format.cpp): everything there is derived from these.
constexpr std::size_t limb_count = 3;
constexpr mpfr_prec_t precision = kit_precision(static_cast<int>(limb_count));

// MPFR exponents are those of x = m * 2^e with 1/2 <= m < 1.
constexpr mpfr_exp_t exp_min = -32767;
constexpr mpfr_exp_t exp_max = 32767;

// Brings a regular value outside the range back by the rule above.
void clamp_out_of_range(mpfr_ptr x);

inline void keep_in_range(mpfr_ptr x)
{
    if (mpfr_regular_p(x)) {
        const mpfr_exp_t e = mpfr_get_exp(x);
        if (e > exp_max || e < exp_min) clamp_out_of_range(x);
    }
}

constexpr mpfr_rnd_t rnd = MPFR_RNDN;

// The operators on the limbs (operators.h) read and write the parts of a
// value.
struct access;

// Marks the construction of a result that the kit writes in full (every
// field of the MPFR value and every limb) before it is read: nothing is
// written at construction.  The compilers cannot drop those first writes
// themselves, since the operands might be the very same storage.
struct unset_t {};
constexpr unset_t unset{};

}  // namespace mfloat_detail

// The limb counts of the kit, narrowest first: 176, 240, 496, 752 and 1008
// bits.  Each is compiled once in the kit's library, tested and fuzzed
// against MPFR (kit_arith, kit_arith_<bits>).  Wider ones are not compiled:
// at 20 limbs (1264 bits) an orbit step of the kit costs what GNU MPFR's
// costs, and beyond it the kit's schoolbook products lose to MPFR's
// (bench/README.md).  MFLOAT_FOR_EACH_WIDTH(X) is X(n) for each of them, for
// the declarations and definitions that every width repeats.
using kit_widths = std::integer_sequence<int, 3, 4, 8, 12, 16>;
#define MFLOAT_FOR_EACH_WIDTH(X) X(3) X(4) X(8) X(12) X(16)

template <int Limbs>
class kit_real;
template <int Limbs>
class kit_complex;

using mpreal = kit_real<3>;
using mpcomplex = kit_complex<3>;

namespace mfloat_detail {
// The kit's own operations write straight into the MPFR value of a result;
// outside the kit a value is only read (get_mpfr), so the range holds.
template <int N>
mpfr_ptr raw(kit_real<N>& x) noexcept;
template <int N>
mpfr_srcptr raw(const kit_real<N>& x) noexcept;

// Sign of a - b, zeros of either sign equal.
template <int N>
int compare(const kit_real<N>& a, const kit_real<N>& b) noexcept;
}  // namespace mfloat_detail

template <int Limbs>
class kit_real {
public:
    static constexpr int limbs = Limbs;
    static constexpr mpfr_prec_t precision = mfloat_detail::kit_precision(Limbs);

    // Zero.
    kit_real() noexcept : limbs_{} { mpfr_custom_init_set(&value_, MPFR_ZERO_KIND, 0, precision, limbs_); }

    // For the kit's own results only (see unset_t).
    explicit kit_real(mfloat_detail::unset_t) noexcept {}

    // Exact for every finite long double (64-bit significand, its exponent
    // range lies inside ours).  Infinity gives the largest value of its sign,
    // NaN gives 0.
    explicit kit_real(long double x) noexcept;

    // x rounded to nearest (ties to even) at this precision, then the range
    // rule; an infinity gives the largest value of its sign, NaN gives 0.
    explicit kit_real(mpfr_srcptr x) noexcept;

    // Conversion of a whole word; see mpreal_from_text.  The 176-bit
    // numbers only.
    kit_real(const char* text, std::size_t length) noexcept;

    kit_real(const kit_real& other) noexcept { copy_from(other); }
    kit_real& operator=(const kit_real& other) noexcept
    {
        if (this != &other) copy_from(other);
        return *this;
    }

    // The value for reading with MPFR functions (tests, printing).
    mpfr_srcptr get_mpfr() const noexcept { return &value_; }

    kit_real& operator+=(const kit_real& b) noexcept;
    kit_real& operator-=(const kit_real& b) noexcept;
    kit_real& operator*=(const kit_real& b) noexcept;
    // Division by zero gives 0, as the complex quotient by zero does.
    kit_real& operator/=(const kit_real& b) noexcept;

private:
    template <int N>
    friend mpfr_ptr mfloat_detail::raw(kit_real<N>& x) noexcept;
    friend struct mfloat_detail::access;

    // The significand lives in limbs_; value_ points at it, so a copy must
    // point its own value_ at its own limbs rather than at the source's.
    void copy_from(const kit_real& other) noexcept
    {
        value_ = other.value_;
        mpfr_custom_move(&value_, limbs_);
        std::memcpy(limbs_, other.limbs_, sizeof limbs_);
    }

    __mpfr_struct value_;
    mp_limb_t limbs_[Limbs];
};

// The text conversion is mpreal's alone (text.cpp).
template <>
kit_real<3>::kit_real(const char* text, std::size_t length) noexcept;

template <int N>
inline mpfr_ptr mfloat_detail::raw(kit_real<N>& x) noexcept
{
    return &x.value_;
}
template <int N>
inline mpfr_srcptr mfloat_detail::raw(const kit_real<N>& x) noexcept
{
    return x.get_mpfr();
}

// Converts the whole of text[0, length) by the grammar
//     [blanks or tabs] [+|-] digits-with-at-most-one-point [(E|e) [+|-] digits] [blanks or tabs]
// where the mantissa holds at least one digit ("5", "5.", ".5" and "-1.e4932"
// are numbers; "", ".", "1e", "inf", "0x1p3", "1 2" are not).  The value is
// correctly rounded at full precision, then the range rule applies (so
// "1e99999999999999999999" gives the largest value and "1e-99999" gives 0).
// A NUL inside the length is a character like any other and makes the text
// malformed; nothing after the length is read.
// Malformed text sets out to 0 and returns false; well-formed text returns
// true.
bool mpreal_from_text(mpreal& out, const char* text, std::size_t length) noexcept;

template <int N>
inline bool operator<(const kit_real<N>& a, const kit_real<N>& b) noexcept
{
    return mfloat_detail::compare(a, b) < 0;
}
template <int N>
inline bool operator>(const kit_real<N>& a, const kit_real<N>& b) noexcept
{
    return mfloat_detail::compare(a, b) > 0;
}
template <int N>
inline bool operator<=(const kit_real<N>& a, const kit_real<N>& b) noexcept
{
    return mfloat_detail::compare(a, b) <= 0;
}
template <int N>
inline bool operator>=(const kit_real<N>& a, const kit_real<N>& b) noexcept
{
    return mfloat_detail::compare(a, b) >= 0;
}
// Zeros of either sign are equal.
template <int N>
inline bool operator==(const kit_real<N>& a, const kit_real<N>& b) noexcept
{
    return mfloat_detail::compare(a, b) == 0;
}
template <int N>
inline bool operator!=(const kit_real<N>& a, const kit_real<N>& b) noexcept
{
    return !(a == b);
}

template <int N>
kit_real<N> operator+(const kit_real<N>& a, const kit_real<N>& b) noexcept;
template <int N>
kit_real<N> operator-(const kit_real<N>& a, const kit_real<N>& b) noexcept;
template <int N>
kit_real<N> operator*(const kit_real<N>& a, const kit_real<N>& b) noexcept;
template <int N>
inline kit_real<N> operator/(const kit_real<N>& a, const kit_real<N>& b) noexcept
{
    kit_real<N> r(a);
    return r /= b;
}
// Exact, a zero changes its sign too.
template <int N>
kit_real<N> operator-(const kit_real<N>& a) noexcept;

// Writes x at the stream's precision p, counted in digits after the point.
// With e the integer for which 10^e < |x| <= 10^(e+1):
//   - fixed notation when x is 0, or when e >= -4 and e < L - p - 1 (L is 65
//     for a value that is not negative, 64 for a negative one); all digits of
//     the integer part, a point and p digits;
//   - exponential notation otherwise: one digit, a point, p digits of
//     |x| / 10^e (that quotient correctly rounded), then "e", a sign and at
//     least two exponent digits;
//   - the digits after the point come from multiplying the remaining fraction
//     by 10 at full precision, each product rounded as every kit operation
//     is; the remainder then rounds the last digit half-up, the carry running
//     through nines into the integer part (raising the exponent when the
//     leading digit would become 10);
//   - trailing zeros after the point are removed, and a point left bare;
//   - a minus sign stands before a negative value; zero of either sign is
//     written "0".
// A negative precision counts as 6, as for the built-in floating types.  The
// stream's width and fill apply to the whole text as for a string; other
// format flags are not looked at.
std::ostream& operator<<(std::ostream& out, const mpreal& x);

template <int Limbs>
class kit_complex {
public:
    using real_type = kit_real<Limbs>;

    // (0, 0).
    kit_complex() noexcept = default;
    kit_complex(const real_type& re, const real_type& im) noexcept : re_(re), im_(im) {}
    // Imaginary part 0.
    explicit kit_complex(long double re) noexcept : re_(re) {}
    // For the kit's own results only (see unset_t).
    explicit kit_complex(mfloat_detail::unset_t u) noexcept : re_(u), im_(u) {}

    kit_complex(const kit_complex&) noexcept = default;
    kit_complex& operator=(const kit_complex&) noexcept = default;

    const real_type& re() const noexcept { return re_; }
    const real_type& im() const noexcept { return im_; }

    kit_complex& operator+=(const kit_complex& b) noexcept
    {
        re_ += b.re_;
        im_ += b.im_;
        return *this;
    }
    kit_complex& operator-=(const kit_complex& b) noexcept
    {
        re_ -= b.re_;
        im_ -= b.im_;
        return *this;
    }
    // Both in-place product and quotient compute from the old values, also
    // when b is this very object (z *= z).
    kit_complex& operator*=(const kit_complex& b) noexcept;
    kit_complex& operator/=(const kit_complex& b) noexcept;

private:
    template <int N>
    friend kit_complex<N> operator+(const kit_complex<N>& a, const kit_complex<N>& b) noexcept;
    template <int N>
    friend kit_complex<N> operator-(const kit_complex<N>& a, const kit_complex<N>& b) noexcept;
    template <int N>
    friend kit_complex<N> operator*(const kit_complex<N>& a, const kit_complex<N>& b) noexcept;
    template <int N>
    friend kit_complex<N> operator/(const kit_complex<N>& a, const kit_complex<N>& b) noexcept;
    template <int N>
    friend kit_complex<N> operator*(int k, const kit_complex<N>& z) noexcept;
    template <int N>
    friend kit_real<N> norm(const kit_complex<N>& z) noexcept;
    template <int N>
    friend kit_real<N> abs(const kit_complex<N>& z) noexcept;

    real_type re_;
    real_type im_;
};

template <int N>
inline kit_real<N> real(const kit_complex<N>& z) noexcept
{
    return z.re();
}
template <int N>
inline kit_real<N> imag(const kit_complex<N>& z) noexcept
{
    return z.im();
}

template <int N>
inline bool operator==(const kit_complex<N>& a, const kit_complex<N>& b) noexcept
{
    return a.re() == b.re() && a.im() == b.im();
}
template <int N>
inline bool operator!=(const kit_complex<N>& a, const kit_complex<N>& b) noexcept
{
    return !(a == b);
}

// Part by part, each part rounded once.
template <int N>
kit_complex<N> operator+(const kit_complex<N>& a, const kit_complex<N>& b) noexcept;
template <int N>
kit_complex<N> operator-(const kit_complex<N>& a, const kit_complex<N>& b) noexcept;

// (ac - bd) + (ad + bc)i, four products.  For z * z with both operands the
// same object it is a^2 - b^2 + 2ab i: the same rounded values (2ab is the
// exact double of the rounded ab, which equals ab + ba rounded) from three
// products.
template <int N>
kit_complex<N> operator*(const kit_complex<N>& a, const kit_complex<N>& b) noexcept;

template <int Limbs>
inline kit_complex<Limbs>& kit_complex<Limbs>::operator*=(const kit_complex& b) noexcept
{
    *this = *this * b;
    return *this;
}

// The quotient by the complex zero is the complex zero.
template <int N>
kit_complex<N> operator/(const kit_complex<N>& a, const kit_complex<N>& b) noexcept;

template <int Limbs>
inline kit_complex<Limbs>& kit_complex<Limbs>::operator/=(const kit_complex& b) noexcept
{
    *this = *this / b;
    return *this;
}

// k times each part, one rounding each (exact for k = 2 within the range).
template <int N>
kit_complex<N> operator*(int k, const kit_complex<N>& z) noexcept;

// re^2 + im^2: each square rounded, then the sum rounded.
template <int N>
kit_real<N> norm(const kit_complex<N>& z) noexcept;

namespace mfloat_detail {

// norm(z) against b from the exponents alone: 1 when norm(z) > b, -1 when
// norm(z) < b, 0 when they leave it open.  The larger part of z, of MPFR
// exponent top, lies in [2^(top-1), 2^top), so its rounded square, and
// with it the rounded norm, is at least 2^(2 top - 2); the norm is at most
// twice the larger rounded square, at most 2^(2 top + 1).  A bound b > 0
// lies in [2^(eb-1), 2^eb).  The range rule cannot change an answer these
// bounds settle: the lower bound is then far inside the range, and a norm
// saturated to the largest value stays above b unless b is within a factor
// two of the largest value, which is left open.
template <int N>
inline int norm_by_exponents(const kit_complex<N>& z, const kit_real<N>& b) noexcept
{
    mpfr_srcptr re = z.re().get_mpfr();
    mpfr_srcptr im = z.im().get_mpfr();
    mpfr_srcptr bound = b.get_mpfr();
    const bool re_zero = mpfr_zero_p(re);
    const bool im_zero = mpfr_zero_p(im);
    if (mpfr_zero_p(bound) || MPFR_SIGN(bound) < 0 || (re_zero && im_zero)) return 0;
    const mpfr_exp_t er = mpfr_get_exp(re);
    const mpfr_exp_t ei = mpfr_get_exp(im);
    const mpfr_exp_t top = re_zero ? ei : im_zero ? er : (er > ei ? er : ei);
    const mpfr_exp_t eb = mpfr_get_exp(bound);
    if (2 * top - 2 >= eb && eb < exp_max) return 1;
    if (2 * top + 1 < eb - 1) return -1;
    return 0;
}

// The same near the bound, where the exponents leave it open: from the
// leading limbs where they settle it, else from the norm itself.
template <int N>
int norm_near_bound(const kit_complex<N>& z, const kit_real<N>& b) noexcept;

}  // namespace mfloat_detail

// norm(z) > b and norm(z) < b, the very answers of those comparisons.  Most
// of the time the exponents of the parts settle them without a square; only
// near the bound is the norm formed.
template <int N>
inline bool norm_greater(const kit_complex<N>& z, const kit_real<N>& b) noexcept
{
    const int s = mfloat_detail::norm_by_exponents(z, b);
    return (s != 0 ? s : mfloat_detail::norm_near_bound(z, b)) > 0;
}
template <int N>
inline bool norm_less(const kit_complex<N>& z, const kit_real<N>& b) noexcept
{
    const int s = mfloat_detail::norm_by_exponents(z, b);
    return (s != 0 ? s : mfloat_detail::norm_near_bound(z, b)) < 0;
}

// sqrt(re^2 + im^2), correctly rounded, with no overflow on the way.
template <int N>
kit_real<N> abs(const kit_complex<N>& z) noexcept;

// Every width is compiled once, in the kit's library: the definitions of
// these templates are in operators.h, instantiated by one unit per width
// (operators_<bits>.cpp), and mpfr_ops.cpp, which instantiates them for
// each width of kit_widths.

#endif
