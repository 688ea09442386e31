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

// Scratch for exact values of 10^k and |x| * 10^k.  |x| lies between 10^-9865
// and 10^9864, so |k| stays below max_power; 10^k = 5^k * 2^k needs
// k * log2(5) bits, and |x| * 10^k needs 176 more.
constexpr long max_power = 9900;
constexpr std::size_t big_limbs = 364;
constexpr mpfr_prec_t big_precision = static_cast<mpfr_prec_t>(big_limbs * GMP_NUMB_BITS);
static_assert(big_precision >= 176 + 22990 + 64, "scratch too small for the exponent range");

using big_scratch = stack_real<big_limbs, big_precision>;
using work_real = stack_real<mfloat_detail::limb_count, mfloat_detail::precision>;

// t *= 10^k, exactly (t has room for every product met here).
void times_power_of_ten(mpfr_ptr t, long k)
{
    constexpr unsigned long chunk = 10000000000000000000UL;  // 10^19
    for (; k >= 19; k -= 19) mpfr_mul_ui(t, t, chunk, rnd);
    unsigned long rest = 1;
    for (; k > 0; --k) rest *= 10;
    mpfr_mul_ui(t, t, rest, rnd);
}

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
        big_scratch t;
        if (k >= 0) {
            mpfr_set_ui(t.get(), d, rnd);
            times_power_of_ten(t.get(), k);
            mpfr_set(x, t.get(), rnd);
        } else {
            work_real dividend;
            mpfr_set_ui(dividend.get(), d, rnd);  // exact: 64 bits
            mpfr_set_ui(t.get(), 1, rnd);
            times_power_of_ten(t.get(), -k);
            mpfr_div(x, dividend.get(), t.get(), rnd);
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

// Sign of a - 10^k, exactly, for a > 0.
int compare_with_power_of_ten(mpfr_srcptr a, long k, big_scratch& t)
{
    if (k > max_power) return -1;
    if (k < -max_power) return 1;
    if (k >= 0) {
        mpfr_set_ui(t.get(), 1, rnd);
        times_power_of_ten(t.get(), k);
        return mpfr_cmp(a, t.get());
    }
    mpfr_set(t.get(), a, rnd);
    times_power_of_ten(t.get(), -k);
    return mpfr_cmp_ui(t.get(), 1);
}

// The integer e with 10^e < a <= 10^(e+1), for a > 0.
long decimal_exponent(mpfr_srcptr a, big_scratch& t)
{
    // a lies in [2^(E-1), 2^E); start from the estimate and correct it.
    const long E = static_cast<long>(mpfr_get_exp(a));
    long e = static_cast<long>(std::floor(static_cast<double>(E - 1) * 0.30102999566398120));
    while (compare_with_power_of_ten(a, e, t) <= 0) --e;
    while (compare_with_power_of_ten(a, e + 1, t) > 0) ++e;
    return e;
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
    std::uint64_t w[4] = {0, 0, 0, 0};
    // Bit j of M goes to bit j + shift of the result; the bits shifted out
    // on the right are 0 because a is an integer.
    for (int j = 0; j < 192; ++j) {
        if ((m[j / 64] >> (j % 64)) & 1u) {
            const long b = j + shift;
            if (b >= 0 && b < 256) w[b / 64] |= std::uint64_t{1} << (b % 64);
        }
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

// Appends p digits of the fraction f (0 <= f < 1) to out, each from
// multiplying the remaining fraction by 10 at full precision.  Returns true
// when the remainder asks to round the last digit up.
bool fraction_digits(mpfr_ptr f, long p, char* out)
{
    for (long i = 0; i < p; ++i) {
        // f <= 1 - 2^-176, so 10 f rounds to less than 10: one digit.
        mpfr_mul_ui(f, f, 10, rnd);
        const unsigned long d = integer_part_below_16(f);
        mpfr_sub_ui(f, f, d, rnd);
        out[i] = static_cast<char>('0' + d);
    }
    return mpfr_cmp_ui_2exp(f, 1, -1) >= 0;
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

    big_scratch scratch;
    long e = decimal_exponent(a.get(), scratch);
    const long L = negative ? 64 : 65;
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
        // y = |x| / 10^e, correctly rounded; it lies in [1, 10].
        work_real y;
        if (e >= 0) {
            mpfr_set_ui(scratch.get(), 1, rnd);
            times_power_of_ten(scratch.get(), e);
            mpfr_div(y.get(), a.get(), scratch.get(), rnd);
        } else {
            mpfr_set(scratch.get(), a.get(), rnd);
            times_power_of_ten(scratch.get(), -e);
            mpfr_set(y.get(), scratch.get(), rnd);
        }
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
