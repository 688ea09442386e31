#include "mfloat.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

using mfloat_detail::keep_in_range;
using mfloat_detail::raw;
using mfloat_detail::rnd;

namespace {

// An MPFR number with its significand on the stack, for working values
// wider than mpreal or local to one function.
template <std::size_t limbs, mpfr_prec_t prec>
struct stack_real {
    __mpfr_struct value;
    mp_limb_t limb[limbs];
    stack_real() { mpfr_custom_init_set(&value, MPFR_ZERO_KIND, 0, prec, limb); }
    stack_real(const stack_real&) = delete;
    stack_real& operator=(const stack_real&) = delete;
    mpfr_ptr get() { return &value; }
};
}  // namespace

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

mpreal::mpreal(long double x) noexcept : mpreal()
{
    if (std::isnan(x)) return;
    mpfr_set_ld(&value_, x, rnd);
    if (mpfr_inf_p(&value_)) {
        // Put the infinity one step beyond the range and let the range rule
        // saturate it, so both paths give the same largest value.
        const bool negative = mpfr_signbit(&value_);
        mpfr_set_ui_2exp(&value_, 1, mfloat_detail::exp_max + 1, rnd);
        mpfr_setsign(&value_, &value_, negative, rnd);
    }
    keep_in_range(&value_);
}

mpreal::mpreal(const char* text, std::size_t length) noexcept : mpreal()
{
    mpreal_from_text(*this, text, length);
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

mpreal operator-(const mpreal& a) noexcept
{
    mpreal r(a);
    mpfr_neg(raw(r), raw(r), rnd);
    return r;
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
    constexpr mpfr_prec_t square_precision = 2 * mfloat_detail::precision;
    constexpr mpfr_exp_t far_apart = 360;
    constexpr mpfr_prec_t sum_precision = square_precision + far_apart + 64;
    using square = stack_real<(square_precision + GMP_NUMB_BITS - 1) / GMP_NUMB_BITS, square_precision>;
    using sum = stack_real<(sum_precision + GMP_NUMB_BITS - 1) / GMP_NUMB_BITS, sum_precision>;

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

// ---------------------------------------------------------------------------
// Exact powers of ten

namespace {

// Scratch for exact values of |x| * 10^k.  |x| lies between 10^-9865 and
// 10^9864, so |k| stays below max_power; 10^k = 5^k * 2^k needs k * log2(5)
// bits, and |x| * 10^k needs 176 more.
constexpr long max_power = 9900;
constexpr std::size_t big_limbs = 364;
constexpr mpfr_prec_t big_precision = static_cast<mpfr_prec_t>(big_limbs * GMP_NUMB_BITS);
static_assert(big_precision >= 176 + 22990 + 64, "scratch too small for the exponent range");

using big_scratch = stack_real<big_limbs, big_precision>;
using work_real = stack_real<mfloat_detail::limb_count, mfloat_detail::precision>;
// Room for ten times a kit value, exactly (176 + 4 bits).
using wide_real = stack_real<3, 192>;

// 10^k exactly, for 0 <= k <= max_power, as an MPFR value whose limbs live
// in this object.  5^k comes from binary powering on limbs, each square
// exact in twice the limbs, and the factor 2^k goes into the exponent: a
// dozen squarings rather than a product of the whole scratch per 19
// decimal digits of the power.  It serves the text conversion (once per
// solve for the overflow bound 1.e4932) and those outputs that the bounds
// of bound_power_of_ten below cannot settle.
class power_of_ten {
public:
    explicit power_of_ten(long k)
    {
        mp_limb_t* r = a_;
        mp_limb_t* spare = b_;
        mp_size_t n = 1;
        r[0] = 1;
        const unsigned long u = static_cast<unsigned long>(k);
        for (int bit = u == 0 ? -1 : 63 - __builtin_clzl(u); bit >= 0; --bit) {
            if (n > 1 || r[0] != 1) {
                mpn_sqr(spare, r, n);
                n *= 2;
                if (spare[n - 1] == 0) --n;
                mp_limb_t* swap = r;
                r = spare;
                spare = swap;
            }
            if ((u >> bit) & 1u) {
                const mp_limb_t carry = mpn_mul_1(r, r, n, 5);
                if (carry != 0) r[n++] = carry;
            }
        }
        // MPFR wants the top bit of the top limb set.
        const int shift = __builtin_clzl(r[n - 1]);
        if (shift != 0) mpn_lshift(r, r, n, static_cast<unsigned>(shift));
        const mpfr_exp_t bits = static_cast<mpfr_exp_t>(n) * GMP_NUMB_BITS - shift;
        mpfr_custom_init_set(&value_, MPFR_REGULAR_KIND, bits + k,
                             static_cast<mpfr_prec_t>(n) * GMP_NUMB_BITS, r);
    }
    power_of_ten(const power_of_ten&) = delete;
    power_of_ten& operator=(const power_of_ten&) = delete;
    mpfr_srcptr get() const { return &value_; }

private:
    // 5^9900 has 22988 bits: 360 limbs; a square needs twice the limbs of
    // its root, and the multiplication by 5 one more.
    static constexpr std::size_t room = 364;
    mp_limb_t a_[room];
    mp_limb_t b_[room];
    __mpfr_struct value_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Conversion from text

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Decimal exponents beyond these bounds are certainly out of range: the
// largest value is below 10^9864 and the smallest above 10^-9865.
constexpr long long decimal_overflow = 9864;
constexpr long long decimal_underflow = -9865;

// An exponent is read with saturation at this bound, far beyond the range.
constexpr long long exponent_cap = 1000000000000000LL;

}  // namespace

bool mpreal_from_text(mpreal& out, const char* text, std::size_t length) noexcept
{
    mpfr_ptr x = raw(out);
    mpfr_set_zero(x, 1);
    if (text == nullptr) return false;

    std::size_t i = 0;
    while (i < length && is_blank(text[i])) ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    // Mantissa: digits with at most one point.
    const std::size_t mantissa_begin = i;
    std::size_t digit_count = 0;
    std::size_t integer_digits = 0;
    bool seen_point = false;
    for (; i < length; ++i) {
        if (is_digit(text[i])) {
            ++digit_count;
            if (!seen_point) ++integer_digits;
        } else if (text[i] == '.' && !seen_point) {
            seen_point = true;
        } else {
            break;
        }
    }
    const std::size_t mantissa_end = i;
    if (digit_count == 0) return false;

    long long exponent = 0;
    if (i < length && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool exponent_negative = false;
        if (i < length && (text[i] == '+' || text[i] == '-')) {
            exponent_negative = text[i] == '-';
            ++i;
        }
        if (i == length || !is_digit(text[i])) return false;
        for (; i < length && is_digit(text[i]); ++i) {
            if (exponent < exponent_cap) exponent = exponent * 10 + (text[i] - '0');
        }
        if (exponent_negative) exponent = -exponent;
    }
    while (i < length && is_blank(text[i])) ++i;
    if (i != length) return false;

    // The text is a number: its significant digits D run from the first to
    // the last non-zero digit of the mantissa.
    std::size_t first = mantissa_end;
    std::size_t last = mantissa_begin;
    long long leading_zeros = 0;
    for (std::size_t k = mantissa_begin; k < mantissa_end; ++k) {
        if (text[k] == '.' || text[k] == '0') continue;
        if (first == mantissa_end) first = k;
        last = k + 1;
    }
    if (first == mantissa_end) {
        mpfr_set_zero(x, negative ? -1 : 1);
        return true;
    }
    for (std::size_t k = mantissa_begin; k < first; ++k) leading_zeros += text[k] == '0';
    long long significant = 0;
    for (std::size_t k = first; k < last; ++k) significant += text[k] != '.';

    // value = 0.D * 10^adjusted, with 10^(adjusted-1) <= value < 10^adjusted.
    const long long adjusted = static_cast<long long>(integer_digits) - leading_zeros + exponent;
    if (adjusted - 1 >= decimal_overflow) {
        mpfr_set_ui_2exp(x, 1, mfloat_detail::exp_max + 1, rnd);
    } else if (adjusted <= decimal_underflow) {
        mpfr_set_zero(x, 1);
    } else if (significant <= 19) {
        // D fits a 64-bit integer and value = D * 10^k: form 10^|k| exactly
        // and round once, without the heap that MPFR's own reading takes.
        unsigned long d = 0;
        for (std::size_t k = first; k < last; ++k) {
            if (text[k] != '.') d = d * 10 + static_cast<unsigned long>(text[k] - '0');
        }
        const long k = static_cast<long>(adjusted - significant);
        work_real digits;
        mpfr_set_ui(digits.get(), d, rnd);  // exact: 64 bits
        // One rounding of the exact product or quotient.
        if (k >= 0) {
            const power_of_ten t(k);
            mpfr_mul(x, digits.get(), t.get(), rnd);
        } else {
            const power_of_ten t(-k);
            mpfr_div(x, digits.get(), t.get(), rnd);
        }
    } else {
        // Written as 0.D e<adjusted>, so that MPFR never sees the raw
        // exponent, which may be far outside any integer type.
        std::string normal = "0.";
        for (std::size_t k = first; k < last; ++k) {
            if (text[k] != '.') normal.push_back(text[k]);
        }
        char tail[32];
        std::snprintf(tail, sizeof tail, "e%lld", adjusted);
        normal += tail;
        mpfr_strtofr(x, normal.c_str(), nullptr, 10, rnd);
    }
    if (negative) mpfr_neg(x, x, rnd);
    keep_in_range(x);
    return true;
}

// ---------------------------------------------------------------------------
// Output

namespace {

// 10^k between two bounds of 256 bits, lo <= 10^k <= hi, for
// 0 <= k <= max_power: the same binary powering as power_of_ten, rounded
// down in one chain and up in the other.  Up to 10^110 both are exact.
using bound_real = stack_real<4, 256>;

void bound_power_of_ten(long k, bound_real& lo, bound_real& hi)
{
    mpfr_set_ui(lo.get(), 1, MPFR_RNDD);
    mpfr_set_ui(hi.get(), 1, MPFR_RNDU);
    const unsigned long u = static_cast<unsigned long>(k);
    for (int bit = u == 0 ? -1 : 63 - __builtin_clzl(u); bit >= 0; --bit) {
        mpfr_sqr(lo.get(), lo.get(), MPFR_RNDD);
        mpfr_sqr(hi.get(), hi.get(), MPFR_RNDU);
        if ((u >> bit) & 1u) {
            mpfr_mul_ui(lo.get(), lo.get(), 5, MPFR_RNDD);
            mpfr_mul_ui(hi.get(), hi.get(), 5, MPFR_RNDU);
        }
    }
    mpfr_mul_2si(lo.get(), lo.get(), k, MPFR_RNDD);  // exact
    mpfr_mul_2si(hi.get(), hi.get(), k, MPFR_RNDU);  // exact
}

// Sign of x - t for some t in [lo, hi], when all of [lo, hi] gives the same
// sign; 2 when it does not.
int sign_against(mpfr_srcptr x, mpfr_srcptr lo, mpfr_srcptr hi)
{
    if (mpfr_cmp(x, lo) < 0) return -1;
    if (mpfr_cmp(x, hi) > 0) return 1;
    if (mpfr_equal_p(lo, hi)) return mpfr_cmp(x, lo);
    return 2;
}

// Where a > 0 stands against the two powers of ten 10^e and 10^(e+1):
// below is the sign of a - 10^e, above the sign of a - 10^(e+1), both
// exact.  When y is given it receives a / 10^e, correctly rounded.
//
// Both come first from the bounds of the one power 10^(e+1) (or of
// 10^-(e+1), multiplied into a): the signs are settled unless a lies
// within the bounds' width of a power of ten, and y when both ends of its
// interval round to the same 176-bit value.  Only otherwise is the power
// built exactly.
void place_against_powers(mpfr_srcptr a, long e, int& below, int& above, mpfr_ptr y)
{
    const long m = e + 1;
    if (m > max_power) {
        below = above = -1;
        return;
    }
    if (-m > max_power) {
        below = above = 1;
        return;
    }
    wide_real ten_a;
    mpfr_mul_ui(ten_a.get(), a, 10, rnd);  // exact
    if (m >= -19 && m <= 19) {
        // The decades of the rows' coordinates and norms: 10^|m| is a
        // 64-bit integer, and every step below is exact or one rounding.
        unsigned long t = 1;
        for (long i = 0; i < (m >= 0 ? m : -m); ++i) t *= 10;
        if (m >= 0) {
            above = mpfr_cmp_ui(a, t);
            below = mpfr_cmp_ui(ten_a.get(), t);
            if (y) mpfr_div_ui(y, ten_a.get(), t, rnd);
        } else {
            bound_real s;  // 176 + 64 + 4 bits: exact
            mpfr_mul_ui(s.get(), a, t, rnd);
            above = mpfr_cmp_ui(s.get(), 1);
            mpfr_mul_ui(s.get(), s.get(), 10, rnd);
            below = mpfr_cmp_ui(s.get(), 1);
            if (y) mpfr_set(y, s.get(), rnd);
        }
        return;
    }
    bound_real lo;
    bound_real hi;
    bound_power_of_ten(m >= 0 ? m : -m, lo, hi);
    if (m >= 0) {
        // a against 10^m, 10 a against 10^m, y = 10 a / 10^m.
        above = sign_against(a, lo.get(), hi.get());
        below = sign_against(ten_a.get(), lo.get(), hi.get());
        if (above != 2 && below != 2) {
            if (!y) return;
            bound_real y_lo;
            bound_real y_hi;
            mpfr_div(y_lo.get(), ten_a.get(), hi.get(), MPFR_RNDD);
            mpfr_div(y_hi.get(), ten_a.get(), lo.get(), MPFR_RNDU);
            work_real r_lo;
            work_real r_hi;
            mpfr_set(r_lo.get(), y_lo.get(), rnd);
            mpfr_set(r_hi.get(), y_hi.get(), rnd);
            if (mpfr_equal_p(r_lo.get(), r_hi.get())) {
                mpfr_set(y, r_lo.get(), rnd);
                return;
            }
        }
        const power_of_ten t(m);
        above = mpfr_cmp(a, t.get());
        below = mpfr_cmp(ten_a.get(), t.get());
        if (y) mpfr_div(y, ten_a.get(), t.get(), rnd);
    } else {
        // a 10^-m against 1, 10 a 10^-m against 1 and y = 10 a 10^-m.
        bound_real s_lo;
        bound_real s_hi;
        mpfr_mul(s_lo.get(), a, lo.get(), MPFR_RNDD);
        mpfr_mul(s_hi.get(), a, hi.get(), MPFR_RNDU);
        above = mpfr_cmp_ui(s_hi.get(), 1) < 0 ? -1 : mpfr_cmp_ui(s_lo.get(), 1) > 0 ? 1 : 2;
        mpfr_mul(s_lo.get(), ten_a.get(), lo.get(), MPFR_RNDD);
        mpfr_mul(s_hi.get(), ten_a.get(), hi.get(), MPFR_RNDU);
        below = mpfr_cmp_ui(s_hi.get(), 1) < 0 ? -1 : mpfr_cmp_ui(s_lo.get(), 1) > 0 ? 1 : 2;
        if (above != 2 && below != 2) {
            if (!y) return;
            work_real r_lo;
            work_real r_hi;
            mpfr_set(r_lo.get(), s_lo.get(), rnd);
            mpfr_set(r_hi.get(), s_hi.get(), rnd);
            if (mpfr_equal_p(r_lo.get(), r_hi.get())) {
                mpfr_set(y, r_lo.get(), rnd);
                return;
            }
        }
        const power_of_ten t(-m);
        big_scratch s;
        mpfr_mul(s.get(), a, t.get(), rnd);  // a / 10^(e+1), exact
        above = mpfr_cmp_ui(s.get(), 1);
        mpfr_mul_ui(s.get(), s.get(), 10, rnd);  // a / 10^e, exact
        below = mpfr_cmp_ui(s.get(), 1);
        if (y) mpfr_set(y, s.get(), rnd);
    }
}

// The integer e with 10^e < a <= 10^(e+1), for a > 0, and a / 10^e
// correctly rounded into y when that e lies outside [fixed_from, fixed_to),
// the decades written in fixed notation, which do not need it.
long decimal_exponent(mpfr_srcptr a, mpfr_ptr y, long fixed_from, long fixed_to)
{
    // log10(a) from the leading bits in a double; it is off by far less
    // than one unit except next to a power of ten, where the exact
    // comparisons below move e by one.  So nearly always one power of ten
    // is built.
    long E = 0;
    const double m = mpfr_get_d_2exp(&E, a, rnd);
    const double l = std::log10(m) + static_cast<double>(E) * 0.30102999566398120;
    long e = static_cast<long>(std::ceil(l)) - 1;
    for (;;) {
        int below = 0;
        int above = 0;
        const bool fixed = e >= fixed_from && e < fixed_to;
        place_against_powers(a, e, below, above, fixed ? nullptr : y);
        if (below <= 0) {
            --e;
        } else if (above > 0) {
            ++e;
        } else {
            return e;
        }
    }
}

__extension__ typedef unsigned __int128 uint128;

// floor(f) for 0 <= f < 16, read off the significand: mpfr_get_ui would take
// a heap temporary for every digit.
unsigned long integer_part_below_16(mpfr_srcptr f)
{
    if (!mpfr_regular_p(f) || mpfr_get_exp(f) <= 0) return 0;
    const auto* m = static_cast<const mp_limb_t*>(mpfr_custom_get_significand(f));
    const std::size_t top = static_cast<std::size_t>((mpfr_get_prec(f) - 1) / GMP_NUMB_BITS);
    return static_cast<unsigned long>(m[top] >> (GMP_NUMB_BITS - mpfr_get_exp(f)));
}

// Writes the decimal digits of the integer a (0 <= a < 2^256, a integer) to
// out; returns their count (at least one digit).
std::size_t integer_digits(mpfr_srcptr a, char* out)
{
    if (mpfr_zero_p(a)) {
        out[0] = '0';
        return 1;
    }
    // a = M * 2^(E - 192), with M the three limbs of the significand.
    static_assert(GMP_NUMB_BITS == 64, "limbs of 64 bits expected");
    const auto* m = static_cast<const mp_limb_t*>(mpfr_custom_get_significand(a));
    const long shift = static_cast<long>(mpfr_get_exp(a)) - 192;
    // Bit j of M goes to bit j + shift of the result; the bits shifted out
    // on the right are 0 because a is an integer.  Limb i of the result is
    // the 64 bits of M from bit 64 i - shift on.
    auto limb_of_m = [m](long i) -> std::uint64_t { return i >= 0 && i < 3 ? m[i] : 0; };
    std::uint64_t w[4] = {0, 0, 0, 0};
    for (long i = 0; i < 4; ++i) {
        const long from = 64 * i - shift;
        const long limb = from >= 0 ? from / 64 : -((-from + 63) / 64);
        const unsigned offset = static_cast<unsigned>(from - 64 * limb);
        w[i] = limb_of_m(limb) >> offset;
        if (offset != 0) w[i] |= limb_of_m(limb + 1) << (64 - offset);
    }
    char reversed[80];
    std::size_t n = 0;
    for (;;) {
        bool nonzero = false;
        std::uint64_t remainder = 0;
        for (int i = 3; i >= 0; --i) {
            const uint128 cur = (static_cast<uint128>(remainder) << 64) | w[i];
            w[i] = static_cast<std::uint64_t>(cur / 10);
            remainder = static_cast<std::uint64_t>(cur % 10);
            nonzero = nonzero || w[i] != 0;
        }
        reversed[n++] = static_cast<char>('0' + remainder);
        if (!nonzero) break;
    }
    for (std::size_t i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
    return n;
}

// The fraction of the digit loop as an integer: f = G * 2^-Q, G in four
// limbs.  Each digit is the step f <- 10 f rounded to 176 bits (to nearest,
// ties to even, as the kit rounds every product), then the integer part
// taken off exactly; done on limbs here instead of by two MPFR calls.
class digit_fraction {
public:
    // f from a kit value, 0 <= f < 1.
    explicit digit_fraction(mpfr_srcptr f)
    {
        if (!mpfr_regular_p(f)) return;
        static_assert(mfloat_detail::limb_count == 3, "three limbs of significand expected");
        const auto* m = static_cast<const mp_limb_t*>(mpfr_custom_get_significand(f));
        for (int i = 0; i < 3; ++i) g_[i] = m[i];
        // f = M * 2^(E - 192) with M the three limbs.
        q_ = 192 - static_cast<long>(mpfr_get_exp(f));
    }

    // The next digit.
    unsigned next()
    {
        times_ten();
        const long length = bit_length();
        if (length > 176) {
            round_off(length - 176);
            // Keep G within 193 bits; the bits shifted out are zeros
            // after the rounding.
            const long over = bit_length() - 192;
            if (over > 0) {
                shift_right(static_cast<unsigned>(over));
                q_ -= over;
            }
        }
        if (q_ >= 256) return 0;
        // G < 10 * 2^Q: the digit is the (at most four) bits from Q on.
        const long limb = q_ / 64;
        const unsigned bit = static_cast<unsigned>(q_ % 64);
        std::uint64_t d = g_[limb] >> bit;
        if (bit != 0 && limb + 1 < 4) d |= g_[limb + 1] << (64 - bit);
        g_[limb] &= bit == 0 ? 0 : (std::uint64_t{1} << bit) - 1;
        for (long i = limb + 1; i < 4; ++i) g_[i] = 0;
        return static_cast<unsigned>(d);
    }

    // Whether the remaining fraction is one half or more.
    bool at_least_half() const
    {
        const long b = q_ - 1;
        if (b < 0 || b >= 256) return false;
        return (g_[b / 64] >> (b % 64)) & 1u;
    }

private:
    void times_ten()
    {
        std::uint64_t carry = 0;
        for (int i = 0; i < 4; ++i) {
            const uint128 t = static_cast<uint128>(g_[i]) * 10u + carry;
            g_[i] = static_cast<std::uint64_t>(t);
            carry = static_cast<std::uint64_t>(t >> 64);
        }
    }

    long bit_length() const
    {
        for (int i = 3; i >= 0; --i) {
            if (g_[i] != 0) return 64L * i + 64 - __builtin_clzll(g_[i]);
        }
        return 0;
    }

    // Rounds G to a multiple of 2^s, to nearest with ties to even.  G has
    // at most 197 bits here, so s <= 21 and the rounded-off bits all lie in
    // the lowest limb.
    void round_off(long s)
    {
        const std::uint64_t mask = (std::uint64_t{1} << s) - 1;
        const std::uint64_t low = g_[0] & mask;
        const std::uint64_t half = std::uint64_t{1} << (s - 1);
        const bool up = low > half || (low == half && ((g_[0] >> s) & 1u));
        g_[0] &= ~mask;
        if (up) {
            std::uint64_t add = std::uint64_t{1} << s;
            for (int i = 0; i < 4 && add != 0; ++i) {
                g_[i] += add;
                add = g_[i] < add ? 1 : 0;
            }
        }
    }

    void shift_right(unsigned t)
    {
        for (int i = 0; i < 4; ++i) {
            std::uint64_t v = g_[i] >> t;
            if (i + 1 < 4) v |= g_[i + 1] << (64 - t);
            g_[i] = v;
        }
    }

    std::uint64_t g_[4] = {0, 0, 0, 0};
    long q_ = 256;
};

// Appends p digits of the fraction f (0 <= f < 1) to out, each from
// multiplying the remaining fraction by 10 at full precision.  Returns true
// when the remainder asks to round the last digit up.
bool fraction_digits(mpfr_srcptr f, long p, char* out)
{
    digit_fraction g(f);
    for (long i = 0; i < p; ++i) out[i] = static_cast<char>('0' + g.next());
    return g.at_least_half();
}

// Adds one unit in the last place of the digits [first, last), skipping a
// point; returns true when the carry runs out of the first digit.
bool carry_into(char* first, char* last)
{
    for (char* q = last; q != first;) {
        --q;
        if (*q == '.') continue;
        if (*q == '9') {
            *q = '0';
            continue;
        }
        ++*q;
        return false;
    }
    return true;
}

// Removes trailing zeros after the point and a bare point; returns the new
// end.
char* trim_fraction(char* point, char* end)
{
    while (end > point + 1 && end[-1] == '0') --end;
    if (end == point + 1) --end;
    return end;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const mpreal& x)
{
    mpfr_srcptr v = x.get_mpfr();
    if (mpfr_nan_p(v)) return out << "nan";
    if (mpfr_inf_p(v)) return out << (mpfr_signbit(v) ? "-inf" : "inf");
    if (mpfr_zero_p(v)) return out << "0";

    long p = static_cast<long>(out.precision());
    if (p < 0) p = 6;

    const bool negative = mpfr_signbit(v);
    work_real a;
    mpfr_abs(a.get(), v, rnd);

    // y = |x| / 10^e, correctly rounded; it lies in [1, 10].  It comes with
    // the exponent, from the same power of ten, for the exponential
    // notation.
    const long L = negative ? 64 : 65;
    work_real y;
    long e = decimal_exponent(a.get(), y.get(), -4, L - p - 1);
    const bool fixed = e >= -4 && e < L - p - 1;

    // Room for a sign, a carry digit, up to 65 integer digits, the point, p
    // digits and the exponent.
    const std::size_t need = static_cast<std::size_t>(p) + 100;
    char small[512];
    std::vector<char> large;
    char* buffer = small;
    if (need > sizeof small) {
        large.resize(need);
        buffer = large.data();
    }

    char* const digits = buffer + 2;
    char* point;
    work_real f;
    if (fixed) {
        work_real ipart;
        mpfr_trunc(ipart.get(), a.get());
        mpfr_sub(f.get(), a.get(), ipart.get(), rnd);  // exact
        point = digits + integer_digits(ipart.get(), digits);
    } else {
        unsigned long lead = integer_part_below_16(y.get());
        if (lead >= 10) {
            // |x| is 10^(e+1) itself, or its quotient rounded up to 10.
            lead = 1;
            ++e;
            mpfr_set_zero(f.get(), 1);
        } else {
            mpfr_sub_ui(f.get(), y.get(), lead, rnd);  // exact
        }
        digits[0] = static_cast<char>('0' + lead);
        point = digits + 1;
    }
    *point = '.';
    char* end = point + 1 + p;
    char* first = digits;
    if (fraction_digits(f.get(), p, point + 1) && carry_into(digits, end)) {
        if (fixed) {
            *--first = '1';
        } else {
            // 9.99... carried to 10.00...: written as 1.00... one exponent up.
            digits[0] = '1';
            ++e;
        }
    }
    end = trim_fraction(point, end);
    if (!fixed) end += std::snprintf(end, 16, "e%+03ld", e);
    *end = '\0';
    if (negative) *--first = '-';
    return out << first;
}
